#include "rules/ricucitura.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include <fmt/format.h>

#include "detection/pagine_grandi.h"
#include "detection/rules/codice_fiscale.h"
#include "fini_di_riga.h"
#include "prefiltro/prefiltro.h"
#include "rules/carta_credito.h"
#include "rules/della_scansione.h"
#include "rules/email.h"
#include "rules/iban.h"
#include "rules/intervalli.h"
#include "rules/partita_iva.h"
#include "rules/ricucitura_interno.h"

namespace mirvessa::detection::rules::ricucitura {

Attraversamento giunture_dentro(const Vista& vista, std::size_t inizio, std::size_t fine) {
  Attraversamento risultato;
  for (auto giuntura = prima_giuntura_dopo(vista, inizio);
       giuntura != vista.giunture.end() && giuntura->first < fine; ++giuntura) {
    risultato.giuntura = true;
    risultato.con_trattino = risultato.con_trattino || giuntura->second;
  }
  return risultato;
}

TenuteValidate::TenuteValidate(const std::vector<DetectedEntity>& tenute) {
  for (const DetectedEntity& t : tenute) {
    if (t.deterministically_validated) intervalli_.emplace_back(t.start, t.end);
  }
  ordina();
}

TenuteValidate::TenuteValidate(std::span<const Compatta> tenute) {
  for (const Compatta& t : tenute) {
    if (t.validata) intervalli_.emplace_back(t.inizio, t.fine);
  }
  ordina();
}

void TenuteValidate::ordina() {
  std::sort(intervalli_.begin(), intervalli_.end());
  fine_massima_.reserve(intervalli_.size());
  for (const auto& [inizio, fine] : intervalli_) {
    fine_massima_.push_back(fine_massima_.empty() ? fine : std::max(fine_massima_.back(), fine));
  }
}

bool TenuteValidate::coprono(std::size_t inizio, std::size_t fine) const {
  // Those starting at or before the span's start (and before its end) cover it when they reach
  // past its start: the running maximum of the ends answers for all of them at once.
  const std::size_t limite = std::min(inizio + 1, fine);
  const auto primo_dentro =
      std::lower_bound(intervalli_.begin(), intervalli_.end(), std::make_pair(limite, std::size_t{0}));
  const std::size_t prima = static_cast<std::size_t>(primo_dentro - intervalli_.begin());
  if (prima > 0 && fine_massima_[prima - 1] > inizio) return true;
  // Those starting inside it cover it only when they run past its end.
  for (auto t = std::upper_bound(intervalli_.begin(), intervalli_.end(), std::make_pair(inizio, SIZE_MAX));
       t != intervalli_.end() && t->first < fine; ++t) {
    if (t->second > fine) return true;
  }
  return false;
}

Vista costruisci_vista(std::string_view testo) {
  Vista vista;
  vista.testo.reserve(testo.size());
  // The view of a long text is as long, and read over and over.
  consiglia_pagine_grandi(vista.testo.data(), testo.size());
  std::size_t copiato_fino = 0;  // the text before it is already in the view
  // Every removed sequence holds one line break: only the text around each break is looked at.
  CursoreRighe righe(testo);
  std::size_t prossimo_lf = righe.a_capo_da(0);
  std::size_t prossimo_cr = testo.find('\r');
  if (righe.contati() && prossimo_cr == std::string_view::npos) {
    // Without a CR, a sequence per line feed at most: the joints are stored without growing.
    vista.giunture.reserve(righe.quanti());
    vista.mappa.riserva(righe.quanti());
  }
  while (prossimo_lf != std::string_view::npos || prossimo_cr != std::string_view::npos) {
    const std::size_t a_capo = std::min(prossimo_lf, prossimo_cr);
    if (a_capo == prossimo_lf) {
      prossimo_lf = righe.a_capo_da(a_capo + 1);
    } else {
      prossimo_cr = testo.find('\r', a_capo + 1);
    }
    if (a_capo < copiato_fino) continue;
    // The sequence starts after an ASCII letter or digit, with the blanks before the break and the
    // hyphen before them; a character before it that is none of these means there is none.
    std::size_t pos = a_capo;
    while (pos > copiato_fino && spazio_o_tab(testo[pos - 1])) --pos;
    if (pos > copiato_fino && testo[pos - 1] == '-') --pos;
    if (pos == copiato_fino || !alfanumerico_ascii(testo[pos - 1])) continue;
    const auto sequenza = sequenza_di_a_capo(testo, pos);
    if (!sequenza) continue;
    const std::size_t dopo = pos + sequenza->first;
    if (dopo >= testo.size() || !alfanumerico_ascii(testo[dopo])) continue;
    vista.testo.append(testo.substr(copiato_fino, pos - copiato_fino));
    vista.giunture.emplace_back(vista.testo.size(), sequenza->second);
    vista.mappa.devia(vista.testo.size(), pos, sequenza->first, 0);
    copiato_fino = dopo;
  }
  vista.testo.append(testo.substr(copiato_fino));
  vista.mappa.chiudi(vista.testo.size(), testo.size());
  return vista;
}

namespace {

using Trova = RisultatoCompatto (*)(std::string_view);

bool sempre(std::string_view) {
  return true;
}

// A validated IBAN or card holds ASCII digits and a validated address an "@": a text without them
// cannot give one, so those recognisers are not run on it.
bool con_chiocciola(std::string_view letta) {
  return letta.find('@') != std::string_view::npos;
}

// Runs `riconoscitori` on the stretches of the view read back to back, or on the whole view when
// they cover most of it, and appends their validated candidates with offsets of the view.
std::expected<void, pattern::PatternError> cerca_nei_tratti(std::string_view v,
                                                            std::span<const Tratto> tratti,
                                                            std::span<const Trova> riconoscitori,
                                                            bool (*serve)(std::string_view),
                                                            std::vector<Compatta>& candidate) {
  if (tratti.empty()) return {};
  std::string ridotta;
  std::vector<std::size_t> inizi_ridotti;  // where each stretch starts in `ridotta`
  std::size_t coperti = 0;
  for (const Tratto& t : tratti) coperti += t.fine - t.inizio;
  const bool intera = coperti > v.size() / 4 * 3;
  if (!intera) {
    ridotta.reserve(coperti);
    for (const Tratto& t : tratti) {
      inizi_ridotti.push_back(ridotta.size());
      ridotta.append(v.substr(t.inizio, t.fine - t.inizio));
    }
  }
  const std::string_view letta = intera ? v : std::string_view(ridotta);
  if (!serve(letta)) return {};
  // The recognisers share one index of the words of what they read, and what they work out once.
  const FineDellaScansione fine;
  const prefiltro::AmbitoIndice ambito(letta);
  for (const Trova trova : riconoscitori) {
    RisultatoCompatto trovate = trova(letta);
    if (!trovate) return std::unexpected(std::move(trovate.error()));
    for (Compatta c : trovate->elenco()) {
      if (!c.validata) continue;
      if (!intera) {
        // Back to offsets of the view: a candidate lies inside one stretch.
        const std::size_t k =
            static_cast<std::size_t>(std::upper_bound(inizi_ridotti.begin(), inizi_ridotti.end(), c.inizio) -
                                     inizi_ridotti.begin()) -
            1;
        c.inizio = c.inizio - inizi_ridotti[k] + tratti[k].inizio;
        c.fine = c.fine - inizi_ridotti[k] + tratti[k].inizio;
      }
      candidate.push_back(c);
    }
  }
  return {};
}

template <typename Tenute>
RisultatoRegola ricuciti(std::string_view testo, const Tenute& tenute_dal_motore) {
  std::vector<DetectedEntity> ricucite;
  // One search per character: find_first_of tests the text a byte at a time.
  if (testo.find('\n') == std::string_view::npos && testo.find('\r') == std::string_view::npos)
    return ricucite;
  const Vista vista = costruisci_vista(testo);
  if (vista.giunture.empty()) return ricucite;
  const Tratti tratti = tratti_da_cercare(vista);
  // Only the validated candidates are kept, with offsets of the view, recogniser by recogniser in
  // this order.
  std::vector<Compatta> candidate;
  constexpr Trova CODICI[] = {codice_fiscale::find_codice_fiscale_compatte};
  constexpr Trova IBAN[] = {iban::find_iban_compatte};
  constexpr Trova PARTITE_IVA[] = {partita_iva::find_partita_iva_compatte};
  constexpr Trova CARTE[] = {carta_credito::find_carta_credito_compatte};
  constexpr Trova INDIRIZZI[] = {email::find_email_compatte, email::find_pec_compatte};
  struct Lettura {
    const std::vector<Tratto>& tratti;
    std::span<const Trova> riconoscitori;
    bool (*serve)(std::string_view);
  };
  for (const Lettura& lettura : {
           Lettura{tratti.codici_fiscali, CODICI, sempre},
           Lettura{tratti.iban, IBAN, ha_cifra_ascii},
           Lettura{tratti.partite_iva, PARTITE_IVA, sempre},
           Lettura{tratti.carte, CARTE, ha_cifra_ascii},
           Lettura{tratti.indirizzi, INDIRIZZI, con_chiocciola},
       }) {
    auto esito =
        cerca_nei_tratti(vista.testo, lettura.tratti, lettura.riconoscitori, lettura.serve, candidate);
    if (!esito) return std::unexpected(std::move(esito.error()));
  }

  const TenuteValidate tenute(tenute_dal_motore);
  Occupati gia_ricucite;
  for (const Compatta& c : candidate) {
    const auto [attraversa, con_trattino] = giunture_dentro(vista, c.inizio, c.fine);
    if (!attraversa) continue;
    const bool indirizzo = c.categoria == EntityCategory::Email || c.categoria == EntityCategory::Pec;
    // The candidate's value is the view's text over its span.
    if (indirizzo && contiene_spazio(std::string_view(vista.testo).substr(c.inizio, c.fine - c.inizio)))
      continue;
    if (!con_trattino) {
      if (c.categoria == EntityCategory::CartaCredito && !etichetta_prima(vista, c, ETICHETTE_CARTA))
        continue;
      if (c.categoria == EntityCategory::PartitaIva && !etichetta_prima(vista, c, ETICHETTE_PARTITA_IVA))
        continue;
    }

    const std::size_t inizio = vista.inizio(c.inizio);
    std::size_t fine = c.fine == 0 ? vista.fine(0) : vista.fine(c.fine - 1);
    fine = std::max(fine, inizio);

    if (tenute.coprono(inizio, fine) || gia_ricucite.sovrappone(inizio, fine)) continue;
    gia_ricucite.aggiungi(inizio, fine);

    DetectedEntity e;
    e.id = fmt::format("ricucito-{}-{}", inizio, fine);
    e.category = c.categoria;
    e.original_value = std::string(testo.substr(inizio, fine - inizio));
    e.start = inizio;
    e.end = fine;
    e.source = DetectionSource::DeterministicRule;
    e.confidence = c.confidenza;
    e.deterministically_validated = true;
    e.review_status = ReviewStatus::Pending;
    ricucite.push_back(std::move(e));
  }
  return ricucite;
}

}  // namespace

RisultatoRegola dati_ricuciti(std::string_view testo, const std::vector<DetectedEntity>& tenute) {
  return ricuciti(testo, tenute);
}

RisultatoRegola dati_ricuciti_compatte(std::string_view testo, std::span<const Compatta> tenute) {
  return ricuciti(testo, tenute);
}

}  // namespace mirvessa::detection::rules::ricucitura
