// The readable attestation: a signed `Attestazione` as the export's `Documento`, with fixed
// Italian texts. The command attaches the logo.
//
// Pure; safe from any thread.
#pragma once

#include "attestazione/attestazione.h"
#include "export/documento.h"

namespace mirvessa::attestazione {

inline constexpr std::string_view TITOLO_DOCUMENTO = "Attestazione di protezione dei dati personali";

// The title and the sixteen blocks, headings of level 2, no brand image.
export_::Documento documento(const Attestazione& attestazione);

}  // namespace mirvessa::attestazione
