#include "detection/strutture.h"

#include <algorithm>
#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <utility>

#include "detection/rules/categorie_art9.h"
#include "per_inizio.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::strutture {

namespace {

bool si_sovrappongono(const DetectedEntity& a, const DetectedEntity& b) {
  return a.start < b.end && b.start < a.end;
}

std::size_t lunghezza(const DetectedEntity& e) {
  return e.end - e.start;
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

// The kept findings of `regole` (those not `sostituite`) merged with `altre` (sorted by start) in
// `regole`, as a stable merge of the two lists in this order gives them. The merge fills `regole`
// from its start: a kept finding whose slot is needed before its turn waits in a queue, so that
// no second list of them all doubles the peak on a text dense with findings, and a finding that
// keeps its slot is not moved. The queue holds no more than the fewer of the two lists.
void unisci_in_posto(std::vector<DetectedEntity>& regole, std::vector<bool> sostituite,
                     std::vector<DetectedEntity>& altre) {
  const std::size_t originali = regole.size();
  const auto tenute = static_cast<std::size_t>(std::count(sostituite.begin(), sostituite.end(), false));
  const std::size_t finale = tenute + altre.size();
  if (finale > originali) {
    regole.reserve(finale);
    regole.resize(finale);
  }
  std::deque<DetectedEntity> in_attesa;  // kept findings moved out of their slots, in order
  std::size_t letta = 0;                 // slots before it are taken, waiting or written over
  std::size_t prossima_altra = 0;
  // A kept finding still in slot `posto`, which is about to be written, joins the queue.
  const auto libera = [&](std::size_t posto) {
    if (posto >= originali || posto < letta || sostituite[posto]) return;
    in_attesa.push_back(std::move(regole[posto]));
    letta = posto + 1;
  };
  for (std::size_t posto = 0; posto < finale; ++posto) {
    const bool con_attesa = !in_attesa.empty();
    if (!con_attesa) {
      while (letta < originali && sostituite[letta]) ++letta;
    }
    const DetectedEntity* tenuta = con_attesa          ? &in_attesa.front()
                                   : letta < originali ? &regole[letta]
                                                       : nullptr;
    const bool dalle_altre =
        prossima_altra < altre.size() && (tenuta == nullptr || prima(altre[prossima_altra], *tenuta));
    if (dalle_altre) {
      libera(posto);
      regole[posto] = std::move(altre[prossima_altra++]);
    } else if (con_attesa) {
      // The slot's own finding may join the queue behind its front: a deque keeps the front
      // where it is.
      libera(posto);
      regole[posto] = std::move(in_attesa.front());
      in_attesa.pop_front();
    } else {
      // The first kept finding not yet taken stands in this slot or after it.
      if (letta != posto) regole[posto] = std::move(regole[letta]);
      letta = letta + 1;
    }
  }
  regole.resize(finale);
}

}  // namespace

std::vector<DetectedEntity> integra(std::string_view testo, std::vector<DetectedEntity> regole,
                                    std::vector<DetectedEntity> ulteriori) {
  if (ulteriori.empty()) return regole;
  // The rule findings usually come sorted already; a stable sort of a sorted list changes
  // nothing but still takes a copy of it.
  if (!per_inizio(regole)) ordina_per_inizio(regole);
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

  std::vector<DetectedEntity> altre = std::move(tenute);
  if (!sporgenti.empty()) {
    // Cut around what stays: the kept rule findings and the winners.
    std::vector<pattern::Intervallo> ostacoli;
    ostacoli.reserve(regole.size() + altre.size());
    for (std::size_t i = 0; i < regole.size(); ++i) {
      if (!sostituita[i]) ostacoli.push_back({regole[i].start, regole[i].end});
    }
    for (const DetectedEntity& s : altre) ostacoli.push_back({s.start, s.end});
    std::vector<DetectedEntity> pezzi = rules::categorie_art9::ritaglia_attorno(
        std::move(sporgenti), std::span<const pattern::Intervallo>(ostacoli), testo);
    for (DetectedEntity& pezzo : pezzi) altre.push_back(std::move(pezzo));
  }
  if (!per_inizio(altre)) ordina_per_inizio(altre);
  std::vector<DetectedEntity> risultato = std::move(regole);
  unisci_in_posto(risultato, std::move(sostituita), altre);
  return risultato;
}

namespace {

bool alfanumerico_per_ritaglio(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9')) return true;
  return (c >= 0xAA && unicode::alfabetico(c)) || (c >= 0xB2 && unicode::numerico(c));
}

// Labels sorted by start then end, with the longest length, so that the labels overlapping a
// finding are found by bisection.
struct EtichetteOrdinate {
  std::vector<Intervallo> elenco;
  std::size_t piu_lunga = 0;

  explicit EtichetteOrdinate(std::vector<Intervallo> etichette) : elenco(std::move(etichette)) {
    std::sort(elenco.begin(), elenco.end(), [](const Intervallo& a, const Intervallo& b) {
      return a.inizio != b.inizio ? a.inizio < b.inizio : a.fine < b.fine;
    });
    for (const Intervallo& e : elenco) piu_lunga = std::max(piu_lunga, e.fine - e.inizio);
  }
};

// The spans of `trovata` left between the labels that overlap it, trimmed; nullopt when no label
// overlaps it (or it is validated), so that it stays whole.
std::optional<std::vector<Intervallo>> spazi_tra_etichette(std::string_view testo,
                                                           const DetectedEntity& trovata,
                                                           const EtichetteOrdinate& etichette) {
  if (trovata.deterministically_validated) return std::nullopt;
  const auto fine_ricerca = std::partition_point(etichette.elenco.begin(), etichette.elenco.end(),
                                                 [&](const Intervallo& e) { return e.inizio < trovata.end; });
  const auto inizio_ricerca = std::partition_point(
      etichette.elenco.begin(), fine_ricerca,
      [&](const Intervallo& e) { return e.inizio + etichette.piu_lunga <= trovata.start; });
  std::vector<Intervallo> sovrapposte;
  for (auto it = inizio_ricerca; it != fine_ricerca; ++it) {
    if (it->fine > trovata.start) sovrapposte.push_back(*it);
  }
  if (sovrapposte.empty()) return std::nullopt;
  std::vector<Intervallo> spazi;
  std::size_t cursore = trovata.start;
  for (const Intervallo& e : sovrapposte) {
    const std::size_t inizio_etichetta = std::clamp(e.inizio, trovata.start, trovata.end);
    if (inizio_etichetta > cursore) spazi.push_back({cursore, inizio_etichetta});
    cursore = std::max(cursore, std::min(e.fine, trovata.end));
  }
  if (cursore < trovata.end) spazi.push_back({cursore, trovata.end});
  std::vector<Intervallo> ritagliati;
  for (Intervallo spazio : spazi) {
    while (spazio.inizio < spazio.fine &&
           !alfanumerico_per_ritaglio(utf8::decodifica(testo, spazio.inizio))) {
      spazio.inizio = utf8::avanza(testo, spazio.inizio);
    }
    while (spazio.fine > spazio.inizio &&
           !alfanumerico_per_ritaglio(utf8::decodifica(testo, utf8::arretra(testo, spazio.fine)))) {
      spazio.fine = utf8::arretra(testo, spazio.fine);
    }
    if (spazio.inizio < spazio.fine) ritagliati.push_back(spazio);
  }
  return ritagliati;
}

// The pieces of `trovata` outside the labels, appended to `pezzi`; `trovata` itself when whole.
void ritaglia_in(std::string_view testo, DetectedEntity&& trovata, const EtichetteOrdinate& etichette,
                 std::vector<DetectedEntity>& pezzi) {
  const std::optional<std::vector<Intervallo>> spazi = spazi_tra_etichette(testo, trovata, etichette);
  if (!spazi) {
    pezzi.push_back(std::move(trovata));
    return;
  }
  for (const Intervallo spazio : *spazi) {
    DetectedEntity pezzo = trovata;
    pezzo.start = spazio.inizio;
    pezzo.end = spazio.fine;
    pezzo.original_value = std::string(testo.substr(spazio.inizio, spazio.fine - spazio.inizio));
    pezzo.id = trovata.id + "-" + std::to_string(spazio.inizio);
    pezzi.push_back(std::move(pezzo));
  }
}

// The index of the first rule finding that a label cuts (see spazi_tra_etichette), or the size of
// the list. Rule findings sorted by start, the usual case, are walked with the labels in one
// sweep instead of two bisections each: the first label that can reach a finding only moves on.
std::size_t prima_tagliata(std::string_view testo, const std::vector<DetectedEntity>& regole,
                           const EtichetteOrdinate& etichette) {
  if (!per_inizio(regole)) {
    for (std::size_t i = 0; i < regole.size(); ++i) {
      if (spazi_tra_etichette(testo, regole[i], etichette)) return i;
    }
    return regole.size();
  }
  const std::vector<Intervallo>& elenco = etichette.elenco;
  std::size_t prima_utile = 0;
  for (std::size_t i = 0; i < regole.size(); ++i) {
    const DetectedEntity& trovata = regole[i];
    while (prima_utile < elenco.size() && elenco[prima_utile].inizio + etichette.piu_lunga <= trovata.start) {
      ++prima_utile;
    }
    if (trovata.deterministically_validated) continue;
    for (std::size_t e = prima_utile; e < elenco.size() && elenco[e].inizio < trovata.end; ++e) {
      if (elenco[e].fine > trovata.start) return i;
    }
  }
  return regole.size();
}

}  // namespace

std::vector<DetectedEntity> ritaglia_sulle_etichette(std::string_view testo, const DetectedEntity& trovata,
                                                     const std::vector<Intervallo>& etichette) {
  std::vector<DetectedEntity> pezzi;
  ritaglia_in(testo, DetectedEntity(trovata), EtichetteOrdinate(etichette), pezzi);
  return pezzi;
}

rules::RisultatoRegola aggiungi_strutture(std::string_view testo, std::vector<DetectedEntity> regole) {
  auto strutture = strutture_del_testo(testo);
  if (!strutture) return std::unexpected(std::move(strutture.error()));
  return aggiungi_strutture(testo, std::move(regole), std::move(*strutture));
}

rules::RisultatoRegola aggiungi_strutture(std::string_view testo, std::vector<DetectedEntity> regole,
                                          Strutture strutture) {
  if (!strutture.etichette.empty()) {
    const EtichetteOrdinate etichette(std::move(strutture.etichette));
    // Most rule findings touch no label: the list is built anew only from the first one cut.
    const std::size_t prima = prima_tagliata(testo, regole, etichette);
    if (prima < regole.size()) {
      std::vector<DetectedEntity> ritagliate;
      ritagliate.reserve(regole.size());
      for (std::size_t i = 0; i < prima; ++i) ritagliate.push_back(std::move(regole[i]));
      for (std::size_t i = prima; i < regole.size(); ++i) {
        ritaglia_in(testo, std::move(regole[i]), etichette, ritagliate);
      }
      regole = std::move(ritagliate);
    }
  }
  return integra(testo, std::move(regole), std::move(strutture.trovate));
}

}  // namespace mirvessa::detection::strutture
