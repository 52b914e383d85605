/*
 * Turns dictionary sources into compiled patterns and finds their matches in a text. JSON is
 * parsed and read into a source, whose categories and expressions are checked before a Dictionary
 * comes out; a DictionarySet then keeps dictionaries sorted by id. A scan searches a normalised
 * text, maps the match offsets back to the input and lets overlapping candidates compete for their
 * place. Bad dictionaries come back as DictionaryError values, which hold a kind and text parts
 * and build their message on demand.
 */
#include "dictionaries/dizionario.h"

#include <re2/re2.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "dictionaries/tolleranza.h"
#include "shared_types/utf8.h"

namespace mirvessa::dictionaries {
namespace {

// --- compiling and scanning ----------------------------------------------------------------

std::optional<EntityCategory> categoria_esatta(std::string_view nome) {
  // The position in the list becomes the enum value, so nomi_categorie() must follow the
  // enumerators' order, counting from zero. The comparison is exact: "nome", or "Eta " with its
  // trailing blank, finds nothing.
  const std::span<const std::string_view> nomi = nomi_categorie();
  const auto trovato = std::ranges::find(nomi, nome);
  if (trovato == nomi.end()) return std::nullopt;
  return static_cast<EntityCategory>(trovato - nomi.begin());
}

// An unknown level is not an error: "low", "HIGH" and "" give Medium.
ConfidenceLevel confidenza_di(std::string_view testo) {
  if (testo == "Low") return ConfidenceLevel::Low;
  if (testo == "High") return ConfidenceLevel::High;
  return ConfidenceLevel::Medium;
}

// Calls `trovato(inizio, fine)` for each match of the expression, left to right, with the span
// of group 1 when it took part and of the whole match otherwise. An empty match where the
// previous match ended is skipped, as every leftmost-first engine does.
template <class Trovato>
void per_ogni_match(const re2::RE2& espressione, std::string_view testo, Trovato&& trovato) {
  // RE2 reports the groups of a match in a text without storage as null: give it storage.
  if (testo.data() == nullptr) testo = std::string_view("", 0);
  // Group 0, the whole match, is fetched in any case and group 1 if the expression has one; later
  // groups are ignored, so two places in `parti` are enough.
  const int gruppi = std::min(espressione.NumberOfCapturingGroups(), 1) + 1;
  const re2::StringPiece corpo(testo.data(), testo.size());
  re2::StringPiece parti[2];
  std::optional<std::size_t> fine_precedente;
  std::size_t pos = 0;
  // `pos` may equal the size, so an empty match at the very end is still found. For "x*" on "axx"
  // the loop reports [0, 0), skips the repeat at 0, reports [1, 3) and stops at the empty match at
  // 3.
  while (pos <= testo.size()) {
    // The whole text is passed with a start offset, not a cut-off tail, so that "^" and "\b" still
    // see what precedes `pos`.
    if (!espressione.Match(corpo, pos, testo.size(), re2::RE2::UNANCHORED, parti, gruppi)) return;
    const std::size_t inizio = static_cast<std::size_t>(parti[0].data() - testo.data());
    const std::size_t fine = inizio + parti[0].size();
    if (inizio == fine && fine_precedente == fine) {
      if (fine >= testo.size()) return;
      // Searching again from the same place would give the same empty match for ever; the step is
      // a whole character, so the search does not resume inside a UTF-8 sequence.
      pos = utf8::avanza(testo, fine);
      continue;
    }
    // Null data means that the group took no part; a group that matched empty text points into the
    // text and is reported as an empty span.
    if (gruppi == 2 && parti[1].data() != nullptr) {
      const std::size_t inizio_gruppo = static_cast<std::size_t>(parti[1].data() - testo.data());
      trovato(inizio_gruppo, inizio_gruppo + parti[1].size());
    } else {
      trovato(inizio, fine);
    }
    // The search resumes after the whole match, not after the group: "(x)?\d+" on "x3" reports
    // only "x" but goes on behind the "3".
    fine_precedente = fine;
    pos = fine;
  }
}

// Ranks candidates for the overlap contest: higher confidence, then greater length, then smaller
// id. It relies on the enumerators rising from Low to High. Ids compare as text, so one ending in
// "_10" comes before one ending in "_2".
bool precede(const DetectedEntity& a, const DetectedEntity& b) {
  if (a.confidence != b.confidence) return a.confidence > b.confidence;
  const std::size_t lunghezza_a = a.end - a.start;
  const std::size_t lunghezza_b = b.end - b.start;
  if (lunghezza_a != lunghezza_b) return lunghezza_a > lunghezza_b;
  return a.id < b.id;
}

// The spans kept so far, no two overlapping, in (start, end) order. Along that order the ends
// never decrease, so [a, b) overlaps a kept span exactly when the last one starting before b
// ends after a.
class SpanTenuti {
 public:
  bool libero(std::size_t inizio, std::size_t fine) const {
    // {fine, 0} sorts before any span starting at `fine`, so spans that merely touch do not clash.
    // With [0, 5) kept, [5, 9) is free because 5 <= 5, while [3, 10) is not because 5 > 3.
    auto dopo = spans_.lower_bound({fine, 0});
    return dopo == spans_.begin() || std::prev(dopo)->second <= inizio;
  }
  void aggiungi(std::size_t inizio, std::size_t fine) { spans_.emplace(inizio, fine); }

 private:
  std::set<std::pair<std::size_t, std::size_t>> spans_;
};

}  // namespace

// No id can be relied on when the JSON is unreadable, so a fixed text takes its place. testo()
// reads `parti_` by position, so a factory must fill the parts in the order its message uses.
DictionaryError DictionaryError::json_non_valido(std::string dettaglio) {
  return {Tipo::JsonNonValido, {"(sconosciuto)", std::move(dettaglio)}};
}

DictionaryError DictionaryError::categoria_sconosciuta(std::string dizionario, std::string pattern,
                                                       std::string categoria) {
  return {Tipo::CategoriaSconosciuta, {std::move(dizionario), std::move(pattern), std::move(categoria)}};
}

DictionaryError DictionaryError::regex_non_compilabile(std::string dizionario, std::string pattern,
                                                       std::string dettaglio) {
  return {Tipo::RegexNonCompilabile, {std::move(dizionario), std::move(pattern), std::move(dettaglio)}};
}

DictionaryError DictionaryError::caricato_due_volte(std::string dizionario) {
  return {Tipo::CaricatoDueVolte, {std::move(dizionario)}};
}

std::string DictionaryError::testo() const {
  switch (tipo_) {
    case Tipo::JsonNonValido:
      return fmt::format("dizionario '{}': JSON non valido \u2014 {}", parti_[0], parti_[1]);
    case Tipo::CategoriaSconosciuta:
      return fmt::format("dizionario '{}', pattern '{}': la categoria '{}' non esiste nella tassonomia",
                         parti_[0], parti_[1], parti_[2]);
    case Tipo::RegexNonCompilabile:
      return fmt::format("dizionario '{}', pattern '{}': regex non compilabile \u2014 {}", parti_[0],
                         parti_[1], parti_[2]);
    case Tipo::CaricatoDueVolte:
      return fmt::format("il dizionario '{}' è stato caricato due volte", parti_[0]);
  }
  return {};
}

std::expected<Dictionary, DictionaryError> Dictionary::from_json(std::string_view testo) {
  auto valore = json::analizza(testo);
  if (!valore) return std::unexpected(DictionaryError::json_non_valido(valore.error().testo()));
  auto sorgente = json::leggi<DictionarySource>(*valore);
  if (!sorgente) return std::unexpected(DictionaryError::json_non_valido(sorgente.error().testo()));
  return from_source(std::move(*sorgente));
}

// Stops at the first pattern that fails; no partly filled dictionary is returned.
std::expected<Dictionary, DictionaryError> Dictionary::from_source(DictionarySource sorgente) {
  Dictionary dizionario;
  dizionario.patterns.reserve(sorgente.patterns.size());
  for (PatternSource& pattern : sorgente.patterns) {
    const std::optional<EntityCategory> categoria = categoria_esatta(pattern.category);
    if (!categoria) {
      return std::unexpected(DictionaryError::categoria_sconosciuta(sorgente.id, std::move(pattern.id),
                                                                    std::move(pattern.category)));
    }
    re2::RE2::Options opzioni;
    // Errors reach the caller as values; RE2 would otherwise also print them.
    opzioni.set_log_errors(false);
    // RE2 objects cannot be copied or moved, so the pattern holds its expression through a shared
    // pointer.
    auto espressione =
        std::make_shared<const re2::RE2>(tolleranza::senza_distinzione_di_maiuscole(pattern.regex), opzioni);
    if (!espressione->ok()) {
      return std::unexpected(
          DictionaryError::regex_non_compilabile(sorgente.id, std::move(pattern.id), espressione->error()));
    }
    dizionario.patterns.push_back(CompiledPattern{std::move(pattern.id), std::move(pattern.label),
                                                  std::move(espressione), confidenza_di(pattern.confidence),
                                                  *categoria});
  }
  // The id is moved only now, because the error paths in the loop still need it.
  dizionario.id = std::move(sorgente.id);
  dizionario.name = std::move(sorgente.name);
  dizionario.version = std::move(sorgente.version);
  dizionario.language = std::move(sorgente.language);
  dizionario.context_cues = std::move(sorgente.context_cues);
  return dizionario;
}

std::expected<void, DictionaryError> DictionarySet::aggiungi(Dictionary dizionario) {
  const auto uguale = [&dizionario](const Dictionary& presente) { return presente.id == dizionario.id; };
  if (std::ranges::any_of(dizionari_, uguale))
    return std::unexpected(DictionaryError::caricato_due_volte(dizionario.id));
  // The duplicate check comes first, so a refused dictionary leaves the set as it was. Inserting
  // at the upper bound keeps the id order that this search itself depends on.
  const auto posto = std::ranges::upper_bound(dizionari_, dizionario.id, {}, &Dictionary::id);
  dizionari_.insert(posto, std::move(dizionario));
  return {};
}

// The views point into the stored dictionaries and must not outlive them or a change to the set.
std::vector<std::string_view> DictionarySet::ids() const {
  std::vector<std::string_view> risultato;
  risultato.reserve(dizionari_.size());
  for (const Dictionary& dizionario : dizionari_) risultato.emplace_back(dizionario.id);
  return risultato;
}

std::vector<DetectedEntity> DictionarySet::scan(std::string_view testo) const {
  if (dizionari_.empty()) return {};
  const tolleranza::TestoNormalizzato normalizzato = tolleranza::normalizza(testo);
  const bool cambiato = normalizzato.testo != testo;
  const std::string_view cercato = cambiato ? std::string_view(normalizzato.testo) : testo;
  const auto posizione = [&](std::size_t pos) {
    // The map has an extra last entry, so a match ending at the end of the text can be looked up
    // too. In "Rif. .... 12345" the digits are found at [5, 10) and mapped to [10, 15).
    return cambiato ? static_cast<std::size_t>(normalizzato.mappa[pos]) : pos;
  };

  std::vector<DetectedEntity> candidate;
  for (const Dictionary& dizionario : dizionari_) {
    for (std::size_t indice = 0; indice < dizionario.patterns.size(); ++indice) {
      const CompiledPattern& pattern = dizionario.patterns[indice];
      std::size_t numero = 0;
      per_ogni_match(*pattern.espressione, cercato, [&](std::size_t inizio, std::size_t fine) {
        DetectedEntity entita;
        // The pattern's index keeps ids distinct when two patterns of a dictionary share an id;
        // `numero` restarts for each pattern.
        entita.id = fmt::format("dict_{}_{}_{}_{}", dizionario.id, pattern.id, indice, numero++);
        entita.category = pattern.category;
        entita.start = posizione(inizio);
        entita.end = posizione(fine);
        // Cut from the input, not from the normalised text, so the value keeps the original blanks
        // and leaders.
        entita.original_value = std::string(testo.substr(entita.start, entita.end - entita.start));
        entita.source = DetectionSource::Dictionary;
        entita.confidence = pattern.confidence;
        entita.deterministically_validated = false;
        entita.review_status = ReviewStatus::Pending;
        candidate.push_back(std::move(entita));
      });
    }
  }

  // Taking candidates from strongest to weakest means that a kept span is never displaced later; a
  // weaker one that overlaps it is dropped whole, not shortened.
  std::ranges::stable_sort(candidate, precede);
  std::vector<DetectedEntity> tenute;
  SpanTenuti occupati;
  for (DetectedEntity& entita : candidate) {
    if (!occupati.libero(entita.start, entita.end)) continue;
    occupati.aggiungi(entita.start, entita.end);
    tenute.push_back(std::move(entita));
  }
  // Back from rank order to text order.
  std::ranges::stable_sort(tenute, {}, &DetectedEntity::start);
  return tenute;
}

}  // namespace mirvessa::dictionaries
