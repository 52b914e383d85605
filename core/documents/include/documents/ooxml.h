// Office packages (DOCX, PPTX): ZIP archives of XML parts.
//
// `Pacchetto` is the one safe way into a package held in memory. It enforces the limits against
// decompression bombs: the entries in the directory, the sum of the sizes the directory declares,
// the decompressed size of one part (no read ever produces more than LIMITE_PARTE + 1 bytes, whatever
// the directory claims) and the bytes decompressed in all. A limit gives DocumentError::SafetyLimit.
//
// The XML helpers below turn parts into paragraphs, attribute lists and name/value pairs; they work
// on any text and never fail (malformed XML gives absent or what was read before the error).
//
// A Pacchetto borrows the caller's bytes and must not outlive them; it is movable, not copyable
// (it owns the archive handle), and used by one thread at a time. The free functions are pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "documents/documento.h"
#include "documents/xml.h"

struct zip;

namespace mirvessa::documents::ooxml {

inline constexpr std::uint64_t LIMITE_VOCI = 5000;
inline constexpr std::uint64_t LIMITE_DICHIARATO = 209'715'200;  // 200 MiB
inline constexpr std::uint64_t LIMITE_PARTE = 31'457'280;        // 30 MiB
inline constexpr std::uint64_t LIMITE_TOTALE = 209'715'200;      // 200 MiB

class Pacchetto {
 public:
  // Reads the directory and checks the entry count and the declared sizes.
  static std::expected<Pacchetto, DocumentError> apri(std::string_view byte);

  // Reads the directory only: no entry-count or declared-size test. Every read is still capped per
  // part and in total. For readers that must get a document's text out of a package with many parts.
  static std::expected<Pacchetto, DocumentError> apri_senza_limiti_di_indice(std::string_view byte);

  // The part with exactly this entry name as text (lossy UTF-8); nullopt when there is no such
  // entry or it cannot be opened (nothing counted then).
  std::expected<std::optional<std::string>, DocumentError> leggi(std::string_view nome);
  // The same, as the part's raw bytes.
  std::expected<std::optional<std::string>, DocumentError> leggi_byte(std::string_view nome);

  // Every entry name (raw bytes), in directory order.
  std::vector<std::string> nomi() const;

  // Decompressed bytes read so far through leggi.
  std::uint64_t letti() const { return letti_; }

 private:
  struct ChiudiZip {
    void operator()(zip* archivio) const;
  };
  explicit Pacchetto(std::unique_ptr<zip, ChiudiZip> archivio) : archivio_(std::move(archivio)) {}
  static std::expected<Pacchetto, DocumentError> apri_archivio(std::string_view byte);
  void indicizza();

  std::unique_ptr<zip, ChiudiZip> archivio_;
  // Raw entry name -> first index with it. The archive's own lookup compares names after guessing
  // their encoding, which would not match names that are not UTF-8 byte for byte.
  std::unordered_map<std::string, std::uint64_t> indici_;
  std::uint64_t letti_ = 0;
};

// Paragraph texts: the text runs (elements named `testo`) inside each `paragrafo` element joined,
// a space for each "br", trimmed, empty ones dropped. Absent when the XML is malformed or unbalanced.
std::optional<std::vector<std::string>> paragrafi(std::string_view xml, std::string_view paragrafo,
                                                  std::string_view testo);

// (key as written, value) of an element's attributes.
using ListaAttributi = std::vector<std::pair<std::string, std::string>>;

// One list per start or empty element with this local name, in document order (up to a read error).
std::vector<ListaAttributi> attributi_di(std::string_view xml, std::string_view elemento);

// The value of the attribute with exactly this key (the first one); nullopt when there is none.
std::optional<std::string> valore_di(const ListaAttributi& attributi, std::string_view chiave);

// An attribute's value, lossy UTF-8 with references resolved (as written when they cannot be).
std::string valore_attr(const xml::Attributo& attributo);
// A text node's raw text, the same way.
std::string testo_di(std::string_view grezzo);

// (local name, trimmed value) of every non-empty attribute and every non-empty text, a text under the
// innermost open element that is not an RDF list container (Seq, Bag, Alt, li). In document order,
// up to a read error, and up to LIMITE_COPPIE_PER_BYTE bytes of names and values per input byte
// plus LIMITE_COPPIE_BASE (the walk stops there as at a read error).
inline constexpr std::size_t LIMITE_COPPIE_PER_BYTE = 4;
inline constexpr std::size_t LIMITE_COPPIE_BASE = 4096;
std::vector<std::pair<std::string, std::string>> coppie(std::string_view xml);

// The relationship part of a part: "word/document.xml" -> "word/_rels/document.xml.rels".
std::string percorso_relazioni(std::string_view parte);

// The package path that a relationship target names, seen from the part `base` that holds it.
std::string risolvi(std::string_view base, std::string_view destinazione);

}  // namespace mirvessa::documents::ooxml
