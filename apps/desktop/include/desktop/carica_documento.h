// The command that loads the document the user picked: the intake's text, coverage and warnings,
// with the text of scanned pages and images read by OCR.
//
// Runs on the main thread; keeps nothing between calls.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "desktop/dispatcher.h"
#include "desktop/ocr_locale.h"
#include "documents/documento.h"

namespace mirvessa::desktop {

// Put before recognised text appended to a document's own text; 54 bytes.
inline constexpr std::string_view INTESTAZIONE_OCR =
    "\n\n=== Testo riconosciuto dalle pagine scansionate ===\n";

inline constexpr std::string_view SCANSIONE_SENZA_OCR =
    "Questo PDF sembra una scansione, e il riconoscimento del testo nelle scansioni non è installato in "
    "questa "
    "copia di Mirvessa. Scrivici e te lo mandiamo.";
inline constexpr std::string_view SCANSIONE_SENZA_TESTO =
    "Ho letto la scansione ma non ci ho trovato testo riconoscibile. Se il documento è scritto a mano, "
    "Mirvessa "
    "non lo legge.";

// The path's last component, invalid UTF-8 replaced; "documento" for a root or a path ending in "..".
std::string nome_file(const std::filesystem::path& percorso);

// "txt", "docx", "pdf", "eml", "csv", "fogliodicalcolo", "pptx", "immagine".
std::string nome_formato(documents::DocumentFormat formato);

// Asked only when OCR is needed.
using FornitoreMotore = std::function<const ocr_locale::EsitoMotore&()>;

// {"text","file_name","format","pages","percorso","da_ocr","pages_estimated","copertura","avvisi"},
// or the Italian error text.
Esito carica_documento(const std::string& percorso, const FornitoreMotore& motore);

// The table's handler: argument "path"; the engine is the process-wide one.
Esito load_document(Applicazione& applicazione, const Argomenti& argomenti);

}  // namespace mirvessa::desktop
