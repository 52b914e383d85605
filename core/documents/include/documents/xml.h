// A small XML pull reader for the parts of office packages and XMP packets.
//
// Events: start, end and empty elements, text and CDATA. Comments, processing instructions and the
// document type declaration (with any internal subset) are skipped; no DTD is ever loaded and no
// entity is expanded here: text and attribute values are handed out raw, and `risolvi_riferimenti`
// resolves only the five predefined entities and numeric character references on request, so no
// reference can read a file or make a text grow.
//
// Read errors: an end tag that does not match the open element, an end tag with nothing open,
// markup that is malformed or not closed, nesting deeper than PROFONDITA_MASSIMA. Elements still open
// at the end are not an error of the reader (`profondita()` tells the caller). The nesting is kept on
// an explicit stack, never by recursion.
//
// Attributes of a start or empty element are read one by one with `prossimo_attributo`; a malformed
// or repeated attribute is reported as rejected and skipped, and the element stays.
//
// Works on any bytes; names are compared as raw bytes. Borrows the text: every view it returns
// points into it. One reader per thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::documents::xml {

inline constexpr std::size_t PROFONDITA_MASSIMA = 1000;

enum class Evento : unsigned char { Inizio, Fine, Vuoto, Testo, CData, FineTesto, Errore };

struct Attributo {
  std::string_view chiave;  // as written, with any prefix
  std::string_view grezzo;  // the value between the quotes, references unresolved
};

enum class EsitoAttributo : unsigned char { Letto, Rifiutato, Finiti };

class Lettore {
 public:
  explicit Lettore(std::string_view testo) : testo_(testo) {}

  // The next event. After FineTesto or Errore every call returns the same again.
  Evento prossimo();

  // Start, end, empty: the qualified name. Text: the raw text. CDATA: its content.
  std::string_view contenuto() const { return contenuto_; }
  // Open elements after the current event.
  std::size_t profondita() const { return aperti_.size(); }
  // Byte offset just past the current event (0 before the first); what follows starts a new event.
  std::size_t posizione() const { return pos_; }

  // The next attribute of the current start or empty element.
  EsitoAttributo prossimo_attributo(Attributo& attributo);

 private:
  Evento errore();
  // Reads the markup at pos_; nullopt when it was skipped (comment, instruction, declaration).
  std::optional<Evento> markup();
  bool salta_fino(std::string_view fine);
  bool salta_doctype();

  std::string_view testo_;
  std::size_t pos_ = 0;
  std::string_view contenuto_;
  std::vector<std::string_view> aperti_;
  std::string_view attributi_;                  // rest of the current tag's attribute area
  std::vector<std::string_view> chiavi_lette_;  // keys of the current tag read so far
  Evento ultimo_ = Evento::FineTesto;
  bool finito_ = false;
};

// The part of a qualified name after its last ':' (the whole name without one).
std::string_view nome_locale(std::string_view nome);

// Resolves &lt; &gt; &amp; &quot; &apos; and &#N; / &#xH; (XML characters only) in a valid UTF-8
// text; nullopt when a reference is undefined or malformed.
std::optional<std::string> risolvi_riferimenti(std::string_view testo);

}  // namespace mirvessa::documents::xml
