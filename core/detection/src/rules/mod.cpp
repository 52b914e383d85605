// The rule engine's run: the recognisers in their fixed order (the findings collected in a
// `Raccolta`), the second run on the folded copy and its merge, then stitching and the merge with
// structure detection. The folding itself is in piegatura.cpp, the ranking of overlapping findings
// in sovrapposizioni.h, the compact findings in raccolta.cpp.
#include <algorithm>
#include <cstdint>
#include <set>
#include <span>
#include <tuple>
#include <utility>

#include "detection/detection.h"
#include "detection/rules/categorie_art9.h"
#include "detection/rules/codice_fiscale.h"
#include "detection/strutture.h"
#include "fini_di_riga.h"
#include "prefiltro/prefiltro.h"
#include "rules/cap.h"
#include "rules/carta_credito.h"
#include "rules/dati_particolari.h"
#include "rules/della_scansione.h"
#include "rules/documento_identita.h"
#include "rules/email.h"
#include "rules/iban.h"
#include "rules/identificativi_persona.h"
#include "rules/nascita.h"
#include "rules/nome_introdotto.h"
#include "rules/partita_iva.h"
#include "rules/piegatura.h"
#include "rules/raccolta.h"
#include "rules/relazione.h"
#include "rules/ricucitura.h"
#include "rules/segreti.h"
#include "rules/targa.h"
#include "rules/tecnici.h"
#include "rules/telefono.h"
#include "rules/via.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection {

namespace {

using rules::RisultatoRegola;
using Esito = std::expected<void, pattern::PatternError>;

using rules::Compatta;

using rules::INTERA;
using rules::Raccolta;

// One step of the sequence: runs its recognisers on the text and appends its findings to the
// run's (some steps also read the findings so far).
using Passo = Esito (*)(std::string_view testo, Raccolta& trovate);

template <RisultatoRegola (*trova)(std::string_view)>
Esito accoda(std::string_view testo, Raccolta& trovate) {
  RisultatoRegola nuove = trova(testo);
  if (!nuove) return std::unexpected(std::move(nuove.error()));
  trovate.aggiungi(std::move(*nuove));
  return {};
}

// A recogniser that hands its findings over compact.
template <rules::RisultatoCompatto (*trova)(std::string_view)>
Esito accoda_compatte(std::string_view testo, Raccolta& trovate) {
  rules::RisultatoCompatto nuove = trova(testo);
  if (!nuove) return std::unexpected(std::move(nuove.error()));
  trovate.aggiungi(std::move(*nuove));
  return {};
}

// Phrase findings are cut at the identifiers found before them, which keep their own spans.
template <RisultatoRegola (*trova)(std::string_view)>
Esito accoda_ritagliate(std::string_view testo, Raccolta& trovate) {
  RisultatoRegola nuove = trova(testo);
  if (!nuove) return std::unexpected(std::move(nuove.error()));
  if (nuove->empty()) return {};
  const std::vector<pattern::Intervallo> ostacoli = trovate.tratti();
  trovate.aggiungi(rules::categorie_art9::ritaglia_attorno(std::move(*nuove), std::span(ostacoli), testo));
  return {};
}

// A recogniser that reads the spans of the findings so far (and cuts its own at them).
template <RisultatoRegola (*trova)(std::string_view, std::span<const pattern::Intervallo>)>
Esito accoda_dopo(std::string_view testo, Raccolta& trovate) {
  const std::vector<pattern::Intervallo> prima = trovate.tratti();
  RisultatoRegola nuove = trova(testo, prima);
  if (!nuove) return std::unexpected(std::move(nuove.error()));
  trovate.aggiungi(std::move(*nuove));
  return {};
}

// The secrets remove the findings a certain one overlaps, and are appended after them.
Esito accoda_segreti(std::string_view testo, Raccolta& trovate) {
  auto unite = rules::segreti::unisci_segreti(testo, trovate.tratti());
  if (!unite) return std::unexpected(std::move(unite.error()));
  if (std::find(unite->tolte.begin(), unite->tolte.end(), true) != unite->tolte.end())
    trovate.togli(unite->tolte);
  trovate.aggiungi(std::move(unite->aggiunte));
  return {};
}

// The recognisers in their fixed order. The order is part of the result: the stable sorts keep
// findings that rank equal in the order the steps produced them.
constexpr Passo PASSI[] = {
    accoda_compatte<rules::codice_fiscale::find_codice_fiscale_compatte>,          // 1 codice fiscale
    accoda_compatte<rules::partita_iva::find_partita_iva_compatte>,                // 2 partita IVA
    accoda_compatte<rules::iban::find_iban_compatte>,                              // 3 IBAN
    accoda_compatte<rules::email::find_email_compatte>,                            // 4 e-mail
    accoda_compatte<rules::email::find_pec_compatte>,                              // 5 PEC
    accoda_compatte<rules::telefono::find_telefono_compatte>,                      // 6 phone numbers
    accoda_compatte<rules::cap::find_cap_compatte>,                                // 7 CAP
    accoda_compatte<rules::carta_credito::find_carta_credito_compatte>,            // 8 payment cards
    accoda<rules::nascita::find_dati_nascita>,                                     // 9 birth data
    accoda_compatte<rules::documento_identita::find_documento_identita_compatte>,  // 10 identity documents
    accoda_compatte<rules::relazione::find_relazione_compatte>,                    // 11 relationships
    accoda_compatte<rules::targa::find_targa_compatte>,                            // 12 vehicle plates
    accoda_compatte<rules::tecnici::find_tecnici_compatte>,                        // 13 technical identifiers
    accoda_compatte<rules::identificativi_persona::find_identificativi_persona_compatte>,  // 14 labelled
                                                                                           // personal
                                                                                           // identifiers
    // 15 particular and health data (cut at what was found before them)
    accoda_ritagliate<rules::dati_particolari::find_dati_particolari>,
    accoda<rules::via::find_indirizzo>,                                      // 16 street addresses
    accoda_compatte<rules::nome_introdotto::find_nome_introdotto_compatte>,  // 17 introduced names
    // 18 special categories (cut at what was found before them)
    accoda_dopo<rules::categorie_art9::find_categorie_art9_fuori_da>,
    accoda_segreti,  // 19 secrets (remove what a certain one overlaps)
};

// The sequence on one text.
std::expected<TrovateCompatte, pattern::PatternError> sequenza_su_testo(std::string_view testo) {
  Raccolta trovate(testo);
  {
    // The recognisers share one index of the words of the text, and what they work out once for
    // all of them; the ranking needs neither.
    const rules::FineDellaScansione fine;
    const prefiltro::AmbitoIndice ambito(testo);
    const AmbitoRighe righe(testo);
    for (const Passo passo : PASSI) {
      if (Esito esito = passo(testo, trovate); !esito) return std::unexpected(std::move(esito.error()));
    }
  }
  // No sort by start first: the ranking breaks its ties on the start, so findings it cannot tell
  // apart start together and a stable sort by start would leave them in the order they came.
  return std::move(trovate).risolte();
}

// The run on the text and the run on its folded copy, merged: a finding of the folded copy is
// taken, mapped back onto the text, only where the run on the text did not see the same
// characters. Both runs stay compact; only the findings taken are built whole.
std::expected<TrovateCompatte, pattern::PatternError> sequenza_con_piegatura(std::string_view testo) {
  auto sul_testo = sequenza_su_testo(testo);
  if (!sul_testo) return sul_testo;
  std::vector<DetectedEntity> nuove;
  {
    // The folded copy is made once the run on the text is over: the two never need memory at once.
    const TestoNormalizzato piegato = normalizza_per_controllo(testo);
    auto sul_piegato = sequenza_su_testo(piegato.testo);
    if (!sul_piegato) return sul_piegato;
    // The run on the text is sorted by start: looked up there, only the few findings taken from
    // the folded run need a set of their own.
    const std::span<const Compatta> del_testo = sul_testo->elenco();
    const auto nel_testo = [del_testo](std::size_t inizio, std::size_t fine, EntityCategory categoria) {
      auto c = std::lower_bound(del_testo.begin(), del_testo.end(), inizio,
                                [](const Compatta& t, std::size_t pos) { return t.inizio < pos; });
      for (; c != del_testo.end() && c->inizio == inizio; ++c) {
        if (c->fine == fine && c->categoria == categoria) return true;
      }
      return false;
    };
    std::set<std::tuple<std::size_t, std::size_t, EntityCategory>> prese;
    const std::span<const Compatta> piegate = sul_piegato->elenco();
    for (std::size_t i = 0; i < piegate.size(); ++i) {
      const Compatta& c = piegate[i];
      const std::size_t inizio = piegato.inizio(c.inizio);
      std::size_t fine = c.fine > c.inizio ? piegato.fine(c.fine - 1) : inizio;
      fine = std::max(fine, inizio);
      const std::string_view scritto = testo.substr(inizio, fine - inizio);
      // A compact finding's value is the folded text over its span; one held whole has its own.
      std::optional<DetectedEntity> intera;
      std::string_view valore;
      if (c.prefisso == INTERA) {
        intera = (*sul_piegato)[i];
        valore = intera->original_value;
      } else {
        valore = std::string_view(piegato.testo).substr(c.inizio, c.fine - c.inizio);
      }
      // The same characters were already seen by the run on the text itself.
      if (scritto == valore) continue;
      if (nel_testo(inizio, fine, c.categoria) || !prese.emplace(inizio, fine, c.categoria).second) continue;
      DetectedEntity f = intera ? std::move(*intera) : (*sul_piegato)[i];
      f.original_value = std::string(scritto);
      f.start = inizio;
      f.end = fine;
      nuove.push_back(std::move(f));
    }
  }
  // As in the single run, the ranking needs no sort by start first.
  return std::move(*sul_testo).unite_a(std::move(nuove));
}

// Most texts hold nothing to fold; finding that out needs no maps.
std::expected<TrovateCompatte, pattern::PatternError> sequenza_completa(std::string_view testo) {
  return rules::da_piegare(testo) ? sequenza_con_piegatura(testo) : sequenza_su_testo(testo);
}

}  // namespace

RisultatoRegola scan_deterministic_su_testo(std::string_view testo) {
  auto risolte = sequenza_su_testo(testo);
  if (!risolte) return std::unexpected(std::move(risolte.error()));
  return std::move(*risolte).intere();
}

RisultatoRegola scan_deterministic_regole(std::string_view testo) {
  auto risolte = sequenza_completa(testo);
  if (!risolte) return std::unexpected(std::move(risolte.error()));
  return std::move(*risolte).intere();
}

std::expected<TrovateCompatte, pattern::PatternError> scan_deterministic_compatte(std::string_view testo) {
  // The stitching and the structures walk the lines of the text as the recognisers do.
  const AmbitoRighe righe(testo);
  auto risolte = sequenza_completa(testo);
  if (!risolte) return risolte;
  // Stitching and structures mostly find nothing: then the findings stay compact, as they are.
  RisultatoRegola ricucite = rules::ricucitura::dati_ricuciti_compatte(testo, risolte->elenco());
  if (!ricucite) return std::unexpected(std::move(ricucite.error()));
  if (!ricucite->empty()) {
    std::vector<DetectedEntity> unite =
        strutture::integra(testo, std::move(*risolte).intere(), std::move(*ricucite));
    RisultatoRegola completa = strutture::aggiungi_strutture(testo, std::move(unite));
    if (!completa) return std::unexpected(std::move(completa.error()));
    return TrovateCompatte(std::move(*completa));
  }
  auto strutture = strutture::strutture_del_testo(testo);
  if (!strutture) return std::unexpected(std::move(strutture.error()));
  if (strutture->trovate.empty() && strutture->etichette.empty()) return risolte;
  RisultatoRegola completa =
      strutture::aggiungi_strutture(testo, std::move(*risolte).intere(), std::move(*strutture));
  if (!completa) return std::unexpected(std::move(completa.error()));
  return TrovateCompatte(std::move(*completa));
}

RisultatoRegola scan_deterministic(std::string_view testo) {
  auto trovate = scan_deterministic_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere();
}

}  // namespace mirvessa::detection
