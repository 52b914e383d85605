#include "detection/strutture.h"

#include <algorithm>
#include <utility>

#include "detection/rules/categorie_art9.h"

namespace mirvessa::detection::strutture {

namespace {

bool si_sovrappongono(const DetectedEntity& a, const DetectedEntity& b) {
  return a.start < b.end && b.start < a.end;
}

std::size_t lunghezza(const DetectedEntity& e) {
  return e.end - e.start;
}

void ordina_per_inizio(std::vector<DetectedEntity>& entita) {
  std::stable_sort(entita.begin(), entita.end(),
                   [](const DetectedEntity& a, const DetectedEntity& b) { return a.start < b.start; });
}

// Whether the further finding `s` beats the rule finding `r`, one of its `candidati` overlapping it.
bool batte(const DetectedEntity& s, const DetectedEntity& r, std::size_t candidati) {
  if (r.deterministically_validated) {
    return s.deterministically_validated && s.start < r.start && r.end <= s.end &&
           lunghezza(r) < lunghezza(s);
  }
  if (s.deterministically_validated) return true;
  if (candidati != 1) return false;
  if (!(s.start <= r.start && r.end <= s.end)) return false;
  if (lunghezza(r) < lunghezza(s)) return true;
  // A full name found by the rules says more than a bare first name found by its place.
  const bool differiscono = r.category != s.category && !(r.category == EntityCategory::NomeCompleto &&
                                                          s.category == EntityCategory::Nome);
  return differiscono;
}

}  // namespace

std::vector<DetectedEntity> integra(std::string_view testo, std::vector<DetectedEntity> regole,
                                    std::vector<DetectedEntity> ulteriori) {
  if (ulteriori.empty()) return regole;
  ordina_per_inizio(regole);
  std::size_t piu_lunga = 0;
  for (const DetectedEntity& r : regole) piu_lunga = std::max(piu_lunga, lunghezza(r));
  std::vector<bool> sostituita(regole.size(), false);
  std::vector<DetectedEntity> tenute;
  std::vector<DetectedEntity> sporgenti;
  std::vector<std::size_t> candidati;

  for (DetectedEntity& s : ulteriori) {
    // Only rule findings starting before s ends and ending (at the latest) after s starts can
    // overlap it; with the list sorted by start both bounds are bisections.
    const auto fine_ricerca = std::partition_point(regole.begin(), regole.end(),
                                                   [&](const DetectedEntity& r) { return r.start < s.end; });
    const auto inizio_ricerca =
        std::partition_point(regole.begin(), fine_ricerca,
                             [&](const DetectedEntity& r) { return r.start + piu_lunga <= s.start; });
    candidati.clear();
    for (auto it = inizio_ricerca; it != fine_ricerca; ++it) {
      const std::size_t indice = static_cast<std::size_t>(it - regole.begin());
      if (!sostituita[indice] && si_sovrappongono(*it, s)) candidati.push_back(indice);
    }
    const bool vince = std::all_of(candidati.begin(), candidati.end(), [&](std::size_t indice) {
      return batte(s, regole[indice], candidati.size());
    });
    if (!vince) continue;
    for (const std::size_t indice : candidati) {
      sostituita[indice] = true;
      if (regole[indice].start < s.start || regole[indice].end > s.end) sporgenti.push_back(regole[indice]);
    }
    tenute.push_back(std::move(s));
  }

  std::vector<DetectedEntity> risultato;
  risultato.reserve(regole.size() + tenute.size());
  for (std::size_t i = 0; i < regole.size(); ++i) {
    if (!sostituita[i]) risultato.push_back(std::move(regole[i]));
  }
  for (DetectedEntity& s : tenute) risultato.push_back(std::move(s));
  if (!sporgenti.empty()) {
    std::vector<DetectedEntity> pezzi =
        rules::categorie_art9::ritaglia_attorno(std::move(sporgenti), risultato, testo);
    for (DetectedEntity& pezzo : pezzi) risultato.push_back(std::move(pezzo));
  }
  ordina_per_inizio(risultato);
  return risultato;
}

rules::RisultatoRegola aggiungi_strutture(std::string_view /*testo*/, std::vector<DetectedEntity> regole) {
  return regole;
}

}  // namespace mirvessa::detection::strutture
