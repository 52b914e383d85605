// The export component: what the user takes out of the program, written into a file of its own.
//
// A caller builds a `Documento` (with `blocchi_da_testo` or block by block), optionally attaches a
// brand image with `con_marchio`, then calls `esporta` once, which writes the document as PDF or
// DOCX (a `FormatoDocumento`); or it calls `esporta_testo` with the text alone. Every writer
// builds the whole file in memory and puts it in place with `scrivi_file` (export/file.h),
// so a refused or failing export leaves an existing target as it was.
//
// No state is kept between calls: every function is safe from any thread. Two calls writing the
// same path at once are not coordinated. Texts must be valid UTF-8.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mirvessa::export_ {

// A heading. Levels 1 to 3 are meaningful: every writer treats 0 as 1 and above 3 as 3.
struct Titolo {
  std::uint8_t livello = 1;
  std::string testo;
  bool operator==(const Titolo&) const = default;
};

struct Paragrafo {
  std::string testo;
  bool operator==(const Paragrafo&) const = default;
};

// A bullet list, one item per string; it may be empty.
struct Elenco {
  std::vector<std::string> voci;
  bool operator==(const Elenco&) const = default;
};

// A table. Rows may have different numbers of cells.
struct Tabella {
  std::vector<std::string> intestazione;
  std::vector<std::vector<std::string>> righe;
  bool operator==(const Tabella&) const = default;
};

using Blocco = std::variant<Titolo, Paragrafo, Elenco, Tabella>;

// A plain value: the writers only read it.
struct Documento {
  std::string titolo;                  // written first, even when empty
  std::vector<Blocco> blocchi;         // empty: nothing to export
  std::optional<std::string> marchio;  // raw bytes of a PNG or JPEG brand image

  // Replaces the brand image (nullopt clears it) and returns the document.
  [[nodiscard]] Documento con_marchio(std::optional<std::string> immagine) &&;
  [[nodiscard]] Documento con_marchio(std::optional<std::string> immagine) const&;
};

// The only error of the component; `testo()` is the complete Italian message.
class ExportError {
 public:
  enum class Tipo : std::uint8_t { Scrittura, Vuoto, Interno };

  static ExportError scrittura(std::string dettaglio) { return {Tipo::Scrittura, std::move(dettaglio)}; }
  static ExportError vuoto() { return {Tipo::Vuoto, {}}; }
  static ExportError interno(std::string dettaglio) { return {Tipo::Interno, std::move(dettaglio)}; }

  Tipo tipo() const { return tipo_; }
  // The text of the underlying failure; empty for `Vuoto`.
  const std::string& dettaglio() const { return dettaglio_; }
  // "Scrittura del file fallita: …", "Il documento non contiene nulla da esportare" or
  // "Errore interno di esportazione: …".
  std::string testo() const;

 private:
  ExportError(Tipo tipo, std::string dettaglio) : tipo_(tipo), dettaglio_(std::move(dettaglio)) {}
  Tipo tipo_;
  std::string dettaglio_;
};

// The light markup, line by line (lines end at a line feed and are trimmed of white space; blank
// ones only separate): headings ("# ", "## ", "### "), lists of consecutive items ("- ", "* ",
// "• "), tables, and every other line a paragraph of its own. A table is a run of two or more
// lines of cells separated by tabs, the first with a tab inside its content (a tab before or after
// it alone is indentation, but marks an empty first or last cell in the rows that follow); its
// first line is the header, each cell is trimmed, and a row with fewer cells than the widest is
// filled up at its end with empty ones (unless that would more than double the table's cells).
// Never fails; a text without content gives no block.
std::vector<Blocco> blocchi_da_testo(std::string_view testo);

// The file formats of a document.
enum class FormatoDocumento : std::uint8_t { Docx, Pdf };

// Writes the document in `formato` (esporta_docx, esporta_pdf). A document without blocks is
// `Vuoto` before any file is touched.
std::expected<void, ExportError> esporta(const Documento& documento, FormatoDocumento formato,
                                         const std::filesystem::path& percorso);

// Writes the text byte for byte (no byte-order mark, line ends unchanged). A text that is blank
// after trimming white space is `Vuoto`, and no file is touched.
std::expected<void, ExportError> esporta_testo(std::string_view testo, const std::filesystem::path& percorso);

// The DOCX writer; reached through `esporta`, which has already refused an empty document.
std::expected<void, ExportError> esporta_docx(const Documento& documento,
                                              const std::filesystem::path& percorso);

}  // namespace mirvessa::export_
