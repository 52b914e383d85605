#include "pseudonymization/pseudonymize.h"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <utility>

#include "nome_interno.h"
#include "pseudonymization/placeholder.h"
#include "shared_types/sostituzione.h"

namespace mirvessa::pseudonymization {
namespace {

template <typename A>
struct HashCoppia {
  std::size_t operator()(const std::pair<A, std::string>& coppia) const {
    const std::size_t primo = std::hash<A>{}(coppia.first);
    return primo ^
           (std::hash<std::string>{}(coppia.second) + 0x9e3779b97f4a7c15ULL + (primo << 6) + (primo >> 2));
  }
};

// (label, value) -> placeholder of the continued mapping.
using TabellaRiuso =
    std::unordered_map<std::pair<std::string, std::string>, std::string, HashCoppia<std::string>>;
// (category, value) -> placeholder used in this call.
using TabellaChiamata =
    std::unordered_map<std::pair<std::uint8_t, std::string>, std::string, HashCoppia<std::uint8_t>>;

}  // namespace

RisultatoPseudonimi pseudonymize_da(std::string_view testo, std::span<const DetectedEntity> entita,
                                    const EntityMapping& mapping) {
  RisultatoPseudonimi risultato{{}, mapping};

  PlaceholderGenerator generatore;
  generatore.parti_da(mapping);

  TabellaRiuso riuso;
  for (const MappingEntry& voce : mapping.mappings) {
    const interno::Parti parti = interno::parti_di(voce.placeholder);
    riuso.insert_or_assign({std::string(parti.etichetta), voce.original_value}, voce.placeholder);
  }
  // What a new placeholder may not be: in the text as passed in (placeholders written by this call
  // do not count) or inside a value already mapped.
  NomiPresenti presenti(testo);
  for (const MappingEntry& voce : mapping.mappings) presenti.aggiungi(voce.original_value);

  const std::vector<DetectedEntity> preparate = sostituzione::prepara_sostituzioni(testo, entita);
  // The findings by end, descending, equal ends in the order of preparation; sorted as pointers, so
  // that no finding is moved.
  std::vector<const DetectedEntity*> per_fine;
  per_fine.reserve(preparate.size());
  for (const DetectedEntity& finding : preparate) per_fine.push_back(&finding);
  std::stable_sort(per_fine.begin(), per_fine.end(),
                   [](const DetectedEntity* a, const DetectedEntity* b) { return a->end > b->end; });

  // The placeholders are chosen from the end of the text towards its start; the text is then
  // written once, from the start. `lunghezza` is the length the text would have with the
  // replacements so far made in place, which the guard below reads.
  struct Sostituzione {
    std::size_t inizio;
    std::size_t fine;
    std::string placeholder;
  };
  std::vector<Sostituzione> sostituzioni;
  std::size_t lunghezza = testo.size();
  TabellaChiamata chiamata;
  for (const DetectedEntity* da_sostituire : per_fine) {
    const DetectedEntity& finding = *da_sostituire;
    if (finding.start >= lunghezza || finding.end > lunghezza || finding.start >= finding.end ||
        finding.end > testo.size()) {
      continue;
    }
    // The bytes replaced, not the finding's own value: span preparation may have widened the
    // span to character boundaries, and restore must put back exactly what was taken out.
    const std::string valore(testo.substr(finding.start, finding.end - finding.start));
    std::pair<std::uint8_t, std::string> chiave_chiamata{static_cast<std::uint8_t>(finding.category), valore};

    std::string placeholder;
    if (const auto trovato = chiamata.find(chiave_chiamata); trovato != chiamata.end()) {
      placeholder = trovato->second;
    } else if (const auto riusato = riuso.find({std::string(placeholder_label(finding.category)), valore});
               riusato != riuso.end()) {
      placeholder = riusato->second;
      chiamata.emplace(std::move(chiave_chiamata), placeholder);
    } else {
      placeholder = generatore.generate_placeholder_libero(finding.category, presenti, valore);
      risultato.mapping.mappings.push_back({placeholder, valore});
      presenti.aggiungi(valore);
      chiamata.emplace(std::move(chiave_chiamata), placeholder);
    }
    lunghezza = lunghezza - (finding.end - finding.start) + placeholder.size();
    sostituzioni.push_back({finding.start, finding.end, std::move(placeholder)});
  }

  // Prepared spans lie apart, so each replacement leaves the places of the others as they were.
  const bool separate = std::adjacent_find(sostituzioni.begin(), sostituzioni.end(),
                                           [](const Sostituzione& dopo, const Sostituzione& prima) {
                                             return prima.fine > dopo.inizio;
                                           }) == sostituzioni.end();
  std::string& riscritto = risultato.testo;
  if (!separate) {
    // Not reached with prepared spans; replaced in place one after the other, as they were chosen.
    riscritto = std::string(testo);
    for (const Sostituzione& s : sostituzioni) riscritto.replace(s.inizio, s.fine - s.inizio, s.placeholder);
    return risultato;
  }
  riscritto.reserve(lunghezza);
  std::size_t copiato = 0;
  for (auto s = sostituzioni.rbegin(); s != sostituzioni.rend(); ++s) {
    riscritto.append(testo.substr(copiato, s->inizio - copiato));
    riscritto.append(s->placeholder);
    copiato = s->fine;
  }
  riscritto.append(testo.substr(copiato));
  return risultato;
}

RisultatoPseudonimi pseudonymize(std::string_view testo, std::span<const DetectedEntity> entita) {
  return pseudonymize_da(testo, entita, EntityMapping{});
}

RisultatoPseudonimi estendi_pseudonimi(std::string_view testo, std::span<const DetectedEntity> entita,
                                       const EntityMapping& mapping) {
  return pseudonymize_da(testo, entita, mapping);
}

}  // namespace mirvessa::pseudonymization
