/*
 * Runs the recogniser's passes over one text and merges what they find, and builds once the tables
 * they share. Introduced names and signatures go straight into one result; chat speakers and list
 * items are gathered apart and offered to it last. A span is refused when it overlaps one already
 * taken, so the order of the passes is their priority. The first error ends the run.
 */
#include "rules/nome_introdotto.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "detection/rules/contesto.h"
#include "rules/nome_introdotto_interno.h"

namespace mirvessa::detection::rules::nome_introdotto {

namespace {

#include "nome_introdotto_tabelle.inc"

}  // namespace

const Tabelle& tabelle() {
  // Filled by position: all seven members have one type, so a swapped pair would still compile.
  static const Tabelle TABELLE{INTRODUZIONI_FISSE, PARTICELLE,       TITOLI,           PAROLE_DI_UFFICIO,
                               QUALIFICHE,         NON_NOMI_DI_CHAT, PAROLE_DI_ARRESTO};
  return TABELLE;
}

std::span<const std::string_view> introduzioni() {
  static const std::vector<std::string_view> INTRODUZIONI = [] {
    std::vector<std::string_view> voci(std::begin(INTRODUZIONI_FISSE), std::end(INTRODUZIONI_FISSE));
    for (const std::string_view etichetta : contesto::etichette(contesto::ClasseTrigger::Persona)) {
      const bool presente = std::any_of(voci.begin(), voci.end(), [&](std::string_view voce) {
        return contesto::uguali_senza_maiuscole_ascii(voce, etichetta);
      });
      if (!presente) voci.push_back(etichetta);
    }
    // Sizes are in bytes: "nome e cognome" (14) goes before "paziente" (8).
    std::stable_sort(voci.begin(), voci.end(),
                     [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    return voci;
  }();
  return INTRODUZIONI;
}

RisultatoCompatto find_nome_introdotto_compatte(std::string_view testo) {
  // Positions of the lower-cased text stand for positions of the text only while both have the
  // same length; otherwise nothing is looked for.
  const TestoMinuscolo minuscolo{testo};
  // A Kelvin sign, three bytes, lower-cases to a one-byte "k" and would shift every later offset.
  // The empty result is a success, not an error.
  if (minuscolo.size() != testo.size()) return Compatte{};

  Risultato risultato;
  if (Esito<void> esito = nomi_introdotti(testo, minuscolo, risultato); !esito)
    return std::unexpected(esito.error());
  if (Esito<void> esito = firme(testo, risultato); !esito) return std::unexpected(esito.error());

  std::vector<Intervallo> di_riga;
  if (Esito<void> esito = parlanti(testo, di_riga); !esito) return std::unexpected(esito.error());
  // Chat speakers stand on lines of their own, so they never overlap one another.
  Occupati occupati;
  // Holds speakers only; overlaps with earlier passes are settled in the last loop.
  for (const Intervallo span : di_riga) occupati.aggiungi(span.inizio, span.fine);
  if (Esito<void> esito = voci_di_elenco(testo, di_riga, occupati); !esito)
    return std::unexpected(esito.error());
  for (const Intervallo span : di_riga) {
    // After two introduced names and one signature, the first span added here is numbered 3.
    risultato.aggiungi_se_libero(span, "nome_riga", ConfidenceLevel::Medium);
  }
  return std::move(risultato.entita);
}

RisultatoRegola find_nome_introdotto(std::string_view testo) {
  RisultatoCompatto trovate = find_nome_introdotto_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

}  // namespace mirvessa::detection::rules::nome_introdotto
