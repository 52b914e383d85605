// The PDF case of `documents::load`: the text of every page, the document's properties, a gap for
// every page without text, warnings about text under black boxes, and password protection.
//
// Call from one thread per document (qpdf objects are not shared).
#pragma once

#include <vector>

#include "documents/documento.h"

class QPDF;

namespace mirvessa::documents::pdf {

// At most one gap per page, in page order: content unreadable (or past the size cap), content not
// parsable, or no text shown (only a text-showing operator with a non-empty string counts).
std::vector<Lacuna> pagine_senza_testo(QPDF& documento);

}  // namespace mirvessa::documents::pdf
