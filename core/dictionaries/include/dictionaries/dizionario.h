// Thematic dictionaries: named lists of regular-expression patterns, each bound to one category
// of personal data and one confidence level.
//
// A dictionary arrives as the JSON text of a `DictionarySource` (the content of a pack, see
// pacchetto.h), is compiled once into a `Dictionary` when its pack is loaded, and is then
// copied into the `DictionarySet` of every detection run, which scans the text with all of its
// dictionaries at once:
//
//   DictionarySet insieme;
//   for (const Dictionary& attivo : attivi) (void)insieme.aggiungi(attivo);  // copies share the programs
//   std::vector<DetectedEntity> trovate = insieme.scan(testo);
//
// Patterns are RE2 expressions (UTF-8, leftmost-first alternatives; `\d`, `\w`, `\b` are ASCII,
// `\p{L}` and `\p{N}` cover every script). Matching is case-insensitive unless the pattern says
// otherwise (tolleranza.h). The scan also runs over the tolerant form of the text, so a pattern
// written for single blanks finds runs of blanks and leader characters too.
//
// A `Dictionary` never changes after compilation: copies, scans and `ids` may run on any number
// of threads at once. A `DictionarySet` is plain data, not shared between threads.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/entity.h"
#include "shared_types/json.h"

namespace re2 {
class RE2;
}

namespace mirvessa::dictionaries {

// --- sources -------------------------------------------------------------------------------
// Each record is read from a JSON object (unknown keys ignored at every level, a repeated key or
// a null refused) or from an array of its values in field order, the last, optional field
// possibly left out.

struct ContextCueSource {
  std::string phrase;
  std::string category;  // any text: cues are kept, never consulted
  std::uint64_t window = 0;
};

struct PatternSource {
  std::string id;
  std::string label;
  std::string category;               // the variant name of an EntityCategory
  std::string regex;                  // before the case-insensitive form is applied
  std::string confidence;             // "Low", "High"; any other text is Medium
  std::vector<std::string> examples;  // optional
};

struct DictionarySource {
  std::string id;
  std::string name;
  std::string version;
  std::string language;
  std::string description;
  std::vector<PatternSource> patterns;
  std::vector<ContextCueSource> context_cues;  // optional
};

constexpr auto campi_json(json::Di<ContextCueSource>) {
  using C = ContextCueSource;
  return json::tabella<C>("struct ContextCueSource", json::campo("phrase", &C::phrase),
                          json::campo("category", &C::category), json::campo("window", &C::window));
}

constexpr auto campi_json(json::Di<PatternSource>) {
  using P = PatternSource;
  return json::tabella<P>(
      "struct PatternSource", json::Forma{.ultimo_omettibile = true}, json::campo("id", &P::id),
      json::campo("label", &P::label), json::campo("category", &P::category), json::campo("regex", &P::regex),
      json::campo("confidence", &P::confidence), json::facoltativo("examples", &P::examples));
}

constexpr auto campi_json(json::Di<DictionarySource>) {
  using D = DictionarySource;
  return json::tabella<D>("struct DictionarySource", json::Forma{.ultimo_omettibile = true},
                          json::campo("id", &D::id), json::campo("name", &D::name),
                          json::campo("version", &D::version), json::campo("language", &D::language),
                          json::campo("description", &D::description), json::campo("patterns", &D::patterns),
                          json::facoltativo("context_cues", &D::context_cues));
}

// --- errors --------------------------------------------------------------------------------

class DictionaryError {
 public:
  enum class Tipo : std::uint8_t {
    JsonNonValido,
    CategoriaSconosciuta,
    RegexNonCompilabile,
    CaricatoDueVolte
  };

  static DictionaryError json_non_valido(std::string dettaglio);
  static DictionaryError categoria_sconosciuta(std::string dizionario, std::string pattern,
                                               std::string categoria);
  static DictionaryError regex_non_compilabile(std::string dizionario, std::string pattern,
                                               std::string dettaglio);
  static DictionaryError caricato_due_volte(std::string dizionario);

  Tipo tipo() const { return tipo_; }
  // "dizionario '(sconosciuto)': JSON non valido — …", "dizionario 'd', pattern 'p': la categoria
  // 'x' non esiste nella tassonomia", "dizionario 'd', pattern 'p': regex non compilabile — …",
  // "il dizionario 'd' è stato caricato due volte".
  std::string testo() const;

  bool operator==(const DictionaryError&) const = default;

 private:
  DictionaryError(Tipo tipo, std::vector<std::string> parti) : tipo_(tipo), parti_(std::move(parti)) {}
  Tipo tipo_;
  std::vector<std::string> parti_;  // the carried texts, in the order of the display text
};

// --- compiled dictionaries -----------------------------------------------------------------

struct CompiledPattern {
  std::string id;
  std::string label;
  std::shared_ptr<const re2::RE2> espressione;  // shared by every copy; never null
  ConfidenceLevel confidence = ConfidenceLevel::Medium;
  EntityCategory category = EntityCategory::Nome;
};

struct Dictionary {
  std::string id;
  std::string name;
  std::string version;
  std::string language;
  std::vector<CompiledPattern> patterns;  // in source order
  std::vector<ContextCueSource> context_cues;

  // Reads the source (JsonNonValido), then compiles it as `from_source`.
  static std::expected<Dictionary, DictionaryError> from_json(std::string_view testo);
  // Compiles the patterns in order; the first unknown category (CategoriaSconosciuta) or
  // expression that does not compile (RegexNonCompilabile) ends it.
  static std::expected<Dictionary, DictionaryError> from_source(DictionarySource sorgente);
};

// The dictionaries of one detection run: ascending byte order of id, each id at most once.
class DictionarySet {
 public:
  // Takes the dictionary over; one whose id is already in the set is refused and dropped.
  std::expected<void, DictionaryError> aggiungi(Dictionary dizionario);
  // The ids in set order; they point into the set.
  std::vector<std::string_view> ids() const;
  // Every match of every pattern, as findings with source Dictionary and ids
  // "dict_<dictionary>_<pattern>_<pattern index>_<match index>"; the span is group 1 when it
  // took part, else the whole match. Overlaps are resolved across the whole set (higher
  // confidence, then the longer span, then the smaller id wins); sorted by start. Byte offsets
  // into `testo`, end exclusive. Requires valid UTF-8.
  std::vector<DetectedEntity> scan(std::string_view testo) const;

 private:
  std::vector<Dictionary> dizionari_;
};

// --- what the interface sees ---------------------------------------------------------------

// One loaded dictionary as listed to the user; `enabled` is computed at each listing.
struct DictionaryInfo {
  std::string id;
  std::string name;
  std::string version;
  std::string description;
  std::string language;
  std::uint64_t pattern_count = 0;
  bool enabled = false;

  bool operator==(const DictionaryInfo&) const = default;
};

// {"id","name","version","description","language","pattern_count","enabled"}.
constexpr auto campi_json(json::Di<DictionaryInfo>) {
  using I = DictionaryInfo;
  return json::tabella<I>("struct DictionaryInfo", json::campo("id", &I::id), json::campo("name", &I::name),
                          json::campo("version", &I::version), json::campo("description", &I::description),
                          json::campo("language", &I::language),
                          json::campo("pattern_count", &I::pattern_count),
                          json::campo("enabled", &I::enabled));
}

}  // namespace mirvessa::dictionaries
