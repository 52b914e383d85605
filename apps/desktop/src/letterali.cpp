/*
 * Finds fixed terms in a text by exact byte comparison and returns entities in text order that do
 * not overlap. It gathers every occurrence of every term, sorts them by start, then keeps in one
 * pass those that begin at or after the end of the last one kept.
 */
#include "letterali.h"

#include <algorithm>
#include <cstddef>

#include <fmt/format.h>

namespace mirvessa::desktop {

std::vector<DetectedEntity> trova_letterali(std::string_view testo, std::span<const Letterale> termini,
                                            DetectionSource sorgente, ConfidenceLevel confidenza) {
  struct Occorrenza {
    std::size_t inizio;
    std::size_t fine;
    std::size_t termine;
  };
  std::vector<Occorrenza> occorrenze;
  for (std::size_t indice = 0; indice < termini.size(); ++indice) {
    const std::string_view cercato = termini[indice].testo;
    if (cercato.empty()) continue;
    // Every start, overlapping ones too: an occurrence hidden by another term's earlier hit may
    // still have a later sibling that is free.
    for (std::size_t pos = testo.find(cercato); pos != std::string_view::npos;
         pos = testo.find(cercato, pos + 1)) {
      occorrenze.push_back({pos, pos + cercato.size(), indice});
    }
  }
  // At the same start the earlier term wins, not the longer one: with "ab" listed before "abc",
  // the text "abc" gives "ab".
  std::ranges::stable_sort(occorrenze, [](const Occorrenza& a, const Occorrenza& b) {
    return a.inizio != b.inizio ? a.inizio < b.inizio : a.termine < b.termine;
  });

  std::vector<DetectedEntity> trovate;
  std::size_t fine_occupata = 0;
  for (const Occorrenza& occorrenza : occorrenze) {
    // For "aa" in "aaaa" the hits start at 0, 1 and 2; those at 0 and 2 are kept.
    if (!trovate.empty() && occorrenza.inizio < fine_occupata) continue;
    const Letterale& termine = termini[occorrenza.termine];
    DetectedEntity entita;
    // The number is the count kept so far, shared by all terms.
    entita.id = fmt::format("{}{}", termine.prefisso_id, trovate.size());
    entita.category = termine.categoria;
    entita.original_value = std::string(testo.substr(occorrenza.inizio, occorrenza.fine - occorrenza.inizio));
    entita.start = occorrenza.inizio;
    entita.end = occorrenza.fine;
    entita.source = sorgente;
    entita.confidence = confidenza;
    trovate.push_back(std::move(entita));
    fine_occupata = occorrenza.fine;
  }
  return trovate;
}

}  // namespace mirvessa::desktop
