/*
 * Turns a path into loaded text or into an error a user can read. `load` refuses an empty path and
 * a directory, then the extension alone picks the reader, the whole file is read into memory and
 * its bytes go to that reader. Failures travel back as `DocumentError` values; an Unreadable one
 * gets the format attached on the way out, so that `testo` can name the kind of file. The plain
 * text and CSV readers live here too, with the names and JSON forms of warnings, gaps and
 * coverage. Calls share nothing but constant tables.
 */
#include <algorithm>
#include <array>
#include <cerrno>

#include <fmt/format.h>

#include "documents/decodifica.h"
#include "documents/documento.h"
#include "documents/immagini.h"
#include "documents/pptx.h"
#include "file_posix/errore.h"
#include "file_posix/lettura.h"
#include "lettori.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::documents {

namespace {

// `estensione` must be lower case and without the dot: `format_from_path` lowers the file's
// extension and then compares exactly.
struct Estensione {
  std::string_view estensione;
  DocumentFormat formato;
};

// The size must match the rows. A count too high would leave an entry with an empty extension, and
// that would match a name ending in a dot, such as "nota.".
constexpr std::array<Estensione, 19> ESTENSIONI = {{
    {"txt", DocumentFormat::Txt},
    {"docx", DocumentFormat::Docx},
    {"pdf", DocumentFormat::Pdf},
    {"eml", DocumentFormat::Eml},
    {"csv", DocumentFormat::Csv},
    {"tsv", DocumentFormat::Csv},
    {"xlsx", DocumentFormat::FoglioDiCalcolo},
    {"xlsm", DocumentFormat::FoglioDiCalcolo},
    {"xlsb", DocumentFormat::FoglioDiCalcolo},
    {"xls", DocumentFormat::FoglioDiCalcolo},
    {"ods", DocumentFormat::FoglioDiCalcolo},
    {"pptx", DocumentFormat::Pptx},
    {"png", DocumentFormat::Immagine},
    {"jpg", DocumentFormat::Immagine},
    {"jpeg", DocumentFormat::Immagine},
    {"tif", DocumentFormat::Immagine},
    {"tiff", DocumentFormat::Immagine},
    {"bmp", DocumentFormat::Immagine},
    {"webp", DocumentFormat::Immagine},
}};

// Also lower case without the dot. A match changes only the advice in the message; the error is
// Unsupported either way. For "dati.tar.gz" the last extension, "gz", is the one looked up.
constexpr std::array<std::string_view, 9> ARCHIVI = {"7z",  "gz",  "xz",  "zip", "rar",
                                                     "tar", "tgz", "bz2", "cab"};

// Takes the place of the extension in the Unsupported error when the name has none or when it is
// not valid UTF-8.
constexpr std::string_view NESSUNA = "nessuna";

// The file as the unreadable message names it.
std::string_view nome_del_file(std::optional<DocumentFormat> formato) {
  // An error that never passed through `load` may carry no format; it gets the PDF wording.
  if (!formato) return "Questo PDF";
  switch (*formato) {
    case DocumentFormat::Docx:
      return "Questo documento Word";
    case DocumentFormat::Pptx:
      return "Questo file di presentazione";
    case DocumentFormat::FoglioDiCalcolo:
      return "Questo foglio di calcolo";
    case DocumentFormat::Immagine:
      return "Questo file immagine";
    case DocumentFormat::Eml:
      return "Questo messaggio";
    case DocumentFormat::Txt:
    case DocumentFormat::Csv:
      return "Questo file";
    // Leaves the switch for the shared return below, which also covers a value outside the enum.
    // There is no default label, so a compiler that checks enum switches can point out a format
    // added later.
    case DocumentFormat::Pdf:
      break;
  }
  return "Questo PDF";
}

// The length behind the page estimate comes separately from the text because the two callers
// measure differently: plain text counts the decoded bytes before trimming, CSV after it.
LoadedDocument testo_caricato(std::string_view testo, std::uint64_t lunghezza_stimata,
                              DocumentFormat formato) {
  LoadedDocument documento;
  // Copied because the view points into a string local to the caller, gone once the caller
  // returns.
  documento.text = std::string(testo);
  documento.pages = stima_pagine(lunghezza_stimata);
  documento.pages_estimated = true;
  documento.format = formato;
  return documento;
}

}  // namespace

std::expected<std::string, DocumentError> leggi_file(const std::filesystem::path& percorso) {
  // A FIFO or a device is refused before any byte is read (one would block for ever, another never
  // end); a regular file is read whole, to the size it had when it was opened.
  auto letto = file_posix::leggi_intero(percorso);
  if (letto) return std::move(*letto);
  // From here `letto` holds an error. The code chooses the cause, which decides the message in
  // `testo`; the system's own text is kept beside it as detail.
  const int codice = letto.error().codice();
  const auto causa = codice == EACCES || codice == EPERM ? DocumentError::Causa::permesso
                     : codice == EISDIR                  ? DocumentError::Causa::cartella
                                                         : DocumentError::Causa::altra;
  return std::unexpected(DocumentError::cannot_open(causa, letto.error().testo()));
}

// The `nome` overloads return views of string literals, valid for the whole run. The return after
// each switch is reached only by a value outside the enum.
std::string_view nome(DocumentFormat formato) {
  switch (formato) {
    case DocumentFormat::Txt:
      return "Txt";
    case DocumentFormat::Docx:
      return "Docx";
    case DocumentFormat::Pdf:
      return "Pdf";
    case DocumentFormat::Eml:
      return "Eml";
    case DocumentFormat::Csv:
      return "Csv";
    case DocumentFormat::FoglioDiCalcolo:
      return "FoglioDiCalcolo";
    case DocumentFormat::Pptx:
      return "Pptx";
    case DocumentFormat::Immagine:
      return "Immagine";
  }
  return "Txt";
}

std::string_view nome(TipoAvviso tipo) {
  switch (tipo) {
    case TipoAvviso::redazione_grafica_non_sicura:
      return "redazione_grafica_non_sicura";
    case TipoAvviso::posizione_gps:
      return "posizione_gps";
    case TipoAvviso::contenuto_nascosto:
      return "contenuto_nascosto";
  }
  return "contenuto_nascosto";
}

// `to_json` writes these strings out as "tipo", so renaming one changes what readers of the JSON
// receive.
std::string_view nome(TipoLacuna tipo) {
  switch (tipo) {
    case TipoLacuna::pagina_solo_immagine:
      return "pagina_solo_immagine";
    case TipoLacuna::parte_illegibile:
      return "parte_illegibile";
    case TipoLacuna::lettura_troncata:
      return "lettura_troncata";
  }
  return "parte_illegibile";
}

// The message depends on `tipo_`, then on the cause or the format. `dettaglio_` is shown only for
// Unsupported and SafetyLimit, so the system's text of a CannotOpen does not reach the user here.
std::string DocumentError::testo() const {
  switch (tipo_) {
    case Tipo::Unsupported: {
      // Only valid UTF-8 is lowered; other bytes are compared as they are. "ZIP" becomes "zip" and
      // matches, while the message still prints ".ZIP" as the file has it.
      const std::string minuscola = utf8::valido(dettaglio_) ? unicode::minuscolo(dettaglio_) : dettaglio_;
      if (std::find(ARCHIVI.begin(), ARCHIVI.end(), minuscola) != ARCHIVI.end()) {
        return fmt::format(
            "Questo file è un archivio compresso (.{}): Mirvessa non apre gli archivi, perché contengono "
            "altri "
            "file di cui non può garantire la lettura. Estrai i file dall'archivio, poi aprili uno per "
            "volta.",
            dettaglio_);
      }
      return fmt::format(
          "Mirvessa apre documenti .txt, .docx, .pptx, .pdf, fogli di calcolo, elenchi .csv, messaggi .eml e "
          "immagini (png, jpg, tiff, bmp, webp). Questo file è .{}: aprilo nel programma che l'ha creato e "
          "salvalo come PDF o Word.",
          dettaglio_);
    }
    case Tipo::CannotOpen:
      switch (causa_) {
        case Causa::permesso:
          return "Non hai il permesso di leggere questo file. Chiedi a chi lo gestisce di darti l'accesso, "
                 "oppure copialo in una cartella tua e riprova.";
        case Causa::cartella:
          return "Questo percorso è una cartella, non un file. Apri uno dei documenti che contiene.";
        case Causa::nessun_percorso:
          return "Non è stato indicato nessun file da aprire. Scegli un documento e riprova.";
        case Causa::altra:
          break;
      }
      return "Non sono riuscito ad aprire questo file. Controlla che non sia protetto da password e che non "
             "sia "
             "stato spostato o rinominato mentre era aperto.";
    case Tipo::Unreadable:
      // A file that does not decode is no known scan: the advice about scans is for images only,
      // and not for bytes that are no image at all.
      if (estraneo_) {
        return "Questo file non si lascia leggere: il suo contenuto non è del tipo che dice il suo nome. Aprilo "
               "nel programma che l'ha creato e salvalo di nuovo nel formato giusto.";
      }
      // An empty `formato_` is unequal to every format, so an error without one falls to the
      // general text below.
      if (formato_ == DocumentFormat::Immagine) {
        return fmt::format(
            "{} non si lascia leggere: il file potrebbe essere danneggiato, o non essere del tipo che dice il "
            "suo nome. Se è una scansione o una fotografia, acquisiscila di nuovo o salvala a risoluzione più "
            "alta in PNG o JPEG.",
            nome_del_file(formato_));
      }
      return fmt::format(
          "{} non si lascia leggere: il file potrebbe essere danneggiato, o non essere del tipo che dice il suo "
          "nome. Aprilo nel programma che l'ha creato e salvalo di nuovo; se viene da un programma gestionale, "
          "riesportalo in Word o in testo semplice.",
          nome_del_file(formato_));
    case Tipo::NoText:
      return "Questo documento non contiene testo da proteggere. Se è una scansione, Mirvessa prova a "
             "riconoscerne il testo da sola: se non ci è riuscita, la pagina è probabilmente troppo storta o "
             "troppo poco nitida.";
    case Tipo::EmptyEmail:
      return "Questo messaggio non contiene né testo né destinatari da proteggere. Se lo hai esportato da un "
             "programma di posta, riesportalo scegliendo «messaggio completo» e non «solo intestazioni».";
    case Tipo::PasswordProtected:
      return "Questo PDF è protetto da password e Mirvessa non può leggerlo. Aprilo nel programma che usi di "
             "solito, togli la protezione (oppure stampalo in un nuovo PDF) e riprova.";
    case Tipo::SafetyLimit:
      return fmt::format(
          "Questo file supera i limiti di sicurezza ({}) e non è stato aperto. Se è un file legittimo, prova "
          "a "
          "dividerlo o a salvarlo di nuovo con meno contenuto.",
          dettaglio_);
  }
  return dettaglio_;
}

Copertura Copertura::da(std::vector<Lacuna> lacune) {
  Copertura copertura;
  copertura.lacune_ = std::move(lacune);
  return copertura;
}

json::Ordinato to_json(const Avviso& avviso) {
  return json::Ordinato{{"tipo", nome(avviso.tipo)}, {"dove", avviso.dove}, {"messaggio", avviso.messaggio}};
}

// The explanation goes under "motivo" here, while a warning has it under "messaggio".
json::Ordinato to_json(const Lacuna& lacuna) {
  return json::Ordinato{{"tipo", nome(lacuna.tipo)}, {"dove", lacuna.dove}, {"motivo", lacuna.motivo}};
}

// Complete coverage has no "lacune" key at all, so a consumer must look at "esito" before reaching
// for the list.
json::Ordinato to_json(const Copertura& copertura) {
  if (copertura.esito() == Copertura::Esito::Completa) return json::Ordinato{{"esito", "completa"}};
  // Made an array from the start, so that an empty list would be written as [] and not as null.
  json::Ordinato lacune = json::Ordinato::array();
  for (const Lacuna& lacuna : copertura.lacune()) lacune.push_back(to_json(lacuna));
  return json::Ordinato{{"esito", "parziale"}, {"lacune", std::move(lacune)}};
}

// Keeps the case and looks only at the last path component, so a dot in a folder name does not
// count. "Atto.PDF" gives "PDF"; "nota." gives an empty string, which is not the same as no
// extension.
std::optional<std::string> estensione_di(const std::filesystem::path& percorso) {
  const std::string nome_file = percorso.filename().string();
  const auto punto = nome_file.rfind('.');
  // A dot in first place marks a hidden file, not an extension: ".profilo" has none.
  if (punto == std::string::npos || punto == 0) return std::nullopt;
  return nome_file.substr(punto + 1);
}

// Judges by the name only, without touching the file. No extension, invalid UTF-8 and an extension
// outside the table all give nullopt.
std::optional<DocumentFormat> format_from_path(const std::filesystem::path& percorso) {
  const auto estensione = estensione_di(percorso);
  if (!estensione || !utf8::valido(*estensione)) return std::nullopt;
  const std::string minuscola = unicode::minuscolo(*estensione);
  for (const Estensione& voce : ESTENSIONI) {
    if (voce.estensione == minuscola) return voce.formato;
  }
  return std::nullopt;
}

Esito lettore_mancante() {
  return std::unexpected(DocumentError::unreadable("lettore non ancora disponibile"));
}

// Text that is only white space counts as no text. `testo` is a view into `decodificato`, which
// must therefore live until the copy is made.
Esito carica_testo(std::string_view byte) {
  const std::string decodificato = decodifica_testo(byte);
  const std::string_view testo = unicode::senza_spazi_ai_bordi(decodificato);
  if (testo.empty()) return std::unexpected(DocumentError::no_text());
  // With 3000 decoded bytes, 1000 of them blank at the edges, the pages are estimated from 3000;
  // `carica_csv` would use 2000.
  return testo_caricato(testo, decodificato.size(), DocumentFormat::Txt);
}

Esito carica_csv(std::string_view byte) {
  const std::string decodificato = decodifica_csv(byte);
  const std::string_view testo = unicode::senza_spazi_ai_bordi(decodificato);
  if (testo.empty()) return std::unexpected(DocumentError::no_text());
  return testo_caricato(testo, testo.size(), DocumentFormat::Csv);
}

namespace {

// The format is settled before the file is opened, so an unsupported extension costs no read, and
// a missing "x.zip" is reported as unsupported, not as unopenable.
std::expected<LoadedDocument, DocumentError> leggi_e_dispatch(const std::filesystem::path& percorso) {
  const auto formato = format_from_path(percorso);
  if (!formato) {
    const auto estensione = estensione_di(percorso);
    const bool leggibile = estensione && utf8::valido(*estensione);
    return std::unexpected(DocumentError::unsupported(leggibile ? *estensione : std::string(NESSUNA)));
  }
  // The readers borrow these bytes as views and the string dies on return, so a loaded document
  // must own whatever it keeps.
  const auto byte = leggi_file(percorso);
  if (!byte) return std::unexpected(byte.error());

  // One line per format.
  switch (*formato) {
    case DocumentFormat::Txt:
      return carica_testo(*byte);
    case DocumentFormat::Csv:
      return carica_csv(*byte);
    case DocumentFormat::Docx:
      return carica_docx(*byte);
    case DocumentFormat::FoglioDiCalcolo:
      return carica_foglio(*byte, percorso);
    case DocumentFormat::Eml:
      return carica_email(*byte);
    case DocumentFormat::Pdf:
      return carica_pdf(*byte, percorso);
    case DocumentFormat::Pptx:
      return pptx::carica(*byte);
    case DocumentFormat::Immagine:
      return immagini::carica(*byte);
  }
  return lettore_mancante();
}

}  // namespace

std::expected<LoadedDocument, DocumentError> load(const std::filesystem::path& percorso) {
  if (percorso.empty()) {
    return std::unexpected(
        DocumentError::cannot_open(DocumentError::Causa::nessun_percorso, "percorso vuoto"));
  }
  // Comes before the extension is looked at, so a folder called "atti.pdf" or "atti.zip" is
  // reported as a folder. The overload with an error code does not throw on a failed lookup: it
  // gives false, and the later steps report the problem.
  if (std::error_code errore; std::filesystem::is_directory(percorso, errore)) {
    return std::unexpected(
        DocumentError::cannot_open(DocumentError::Causa::cartella, file_posix::testo_errore(EISDIR)));
  }
  auto letto = leggi_e_dispatch(percorso);
  // Readers do not need to know which format they were chosen for: it is added here, to Unreadable
  // errors only. Others pass through unchanged.
  if (!letto && letto.error().tipo() == DocumentError::Tipo::Unreadable) {
    if (const auto formato = format_from_path(percorso)) {
      return std::unexpected(std::move(letto.error()).nel_formato(*formato));
    }
  }
  return letto;
}

}  // namespace mirvessa::documents
