/*
 * Tells which special-category topics a text still touches. The placeholders are read first: a
 * label listed in TABELLA_ETICHETTE marks its topic, and the placeholder is cut out so that its
 * letters cannot match a keyword. The remaining text then goes through one compiled pattern per
 * topic not yet marked.
 */
#include "leak_scanner/argomenti.h"

#include <algorithm>
#include <array>
#include <string>

#include "segnaposto.h"
#include "shared_types/pattern.h"

namespace mirvessa::leak_scanner::argomenti {

namespace {
#include "argomenti_tabelle.inc"

const std::vector<pattern::Pattern>& espressioni_compilate() {
  // Compiled on the first call, an initialisation that C++ runs once even with several threads.
  // The patterns keep the order of TABELLA_ESPRESSIONI, so one index serves the table, the
  // patterns and notati.
  static const std::vector<pattern::Pattern> COMPILATE = [] {
    std::vector<pattern::Pattern> compilate;
    for (const Espressione& voce : TABELLA_ESPRESSIONI) {
      std::string sorgente = "(?i)\\b(?:";
      for (std::size_t i = 0; i < voce.alternative.size(); ++i) {
        if (i > 0) sorgente += '|';
        sorgente += voce.alternative[i];
      }
      sorgente += ")\\b";
      compilate.push_back(pattern::Pattern::fisso(sorgente));
    }
    return compilate;
  }();
  return COMPILATE;
}

}  // namespace

const std::span<const Espressione> ESPRESSIONI = TABELLA_ESPRESSIONI;
const std::span<const EtichettaArgomento> ETICHETTE_ARGOMENTO = TABELLA_ETICHETTE;

std::vector<std::string> argomenti_particolari(std::string_view testo) {
  const auto& compilate = espressioni_compilate();
  std::array<bool, std::size(TABELLA_ESPRESSIONI)> notati{};
  const auto nota = [&](std::string_view argomento) {
    for (std::size_t i = 0; i < notati.size(); ++i) {
      if (TABELLA_ESPRESSIONI[i].argomento == argomento) notati[i] = true;
    }
  };

  std::string oscurato;
  oscurato.reserve(testo.size());
  std::size_t copiato = 0;
  auto segnaposti = segnaposto().tutte(testo);
  // Without the placeholders found, their letters cannot be told from words: every topic counts.
  if (!segnaposti) notati.fill(true);
  for (const pattern::Match& m : segnaposti.value_or(std::vector<pattern::Match>{})) {
    oscurato.append(testo.substr(copiato, m.start() - copiato));
    // One blank is enough, as no offsets are reported from this copy. It keeps the words on either
    // side apart, so they cannot fuse into one.
    oscurato.push_back(' ');
    copiato = m.end();
    const std::string_view interno = testo.substr(m.start() + 1, m.end() - m.start() - 2);
    // A label may itself hold "_", so the cut is at the last one: "A_B_12" gives "A_B".
    const std::string_view etichetta = interno.substr(0, interno.rfind('_'));
    for (const EtichettaArgomento& voce : TABELLA_ETICHETTE) {
      if (voce.etichetta == etichetta) nota(voce.argomento);
    }
  }
  oscurato.append(testo.substr(copiato));

  std::vector<std::string> risultato;
  for (std::size_t i = 0; i < notati.size(); ++i) {
    if (!notati[i]) notati[i] = compilate[i].trova(oscurato).value_or(true);
    if (notati[i]) risultato.emplace_back(TABELLA_ESPRESSIONI[i].argomento);
  }
  return risultato;
}

}  // namespace mirvessa::leak_scanner::argomenti
