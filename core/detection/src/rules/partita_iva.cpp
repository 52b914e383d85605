#include "rules/partita_iva.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "detection/rules/codice_fiscale.h"
#include "rules/prefiltro.h"

namespace mirvessa::detection::rules::partita_iva {

namespace {

// Case-sensitive on purpose: lower-case letters are words, not misread digits.
const pattern::Pattern& pi_regex() {
  static const pattern::Pattern PI_REGEX = pattern::Pattern::fisso(R"(\b[0-9OIDQLZSGTB]{11}\b)");
  return PI_REGEX;
}

// The invoice form "IT" + eleven digits: as one word it is thirteen characters long, so the run
// above never sees it; the candidate is the eleven digits.
const pattern::Pattern& pi_con_prefisso_regex() {
  static const pattern::Pattern PI_CON_PREFISSO = pattern::Pattern::fisso(R"(\bIT([0-9]{11})\b)");
  return PI_CON_PREFISSO;
}

bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool validate_pi_checksum(std::string_view candidato) {
  if (candidato.size() != 11) return false;
  for (const char c : candidato) {
    if (!cifra_ascii(c)) return false;
  }
  int somma = 0;
  for (std::size_t i = 0; i < 10; ++i) {
    const int cifra = candidato[i] - '0';
    if (i % 2 == 0) {
      somma += cifra;
    } else {
      const int doppio = cifra * 2;
      somma += doppio > 9 ? doppio - 9 : doppio;
    }
  }
  const int resto = somma % 10;
  const int attesa = resto == 0 ? 0 : 10 - resto;
  return candidato[10] - '0' == attesa;
}

bool piva_valida_anche_se_letta_male(std::string_view candidato) {
  std::string letta(candidato);
  for (char& c : letta) {
    if (const auto cifra = codice_fiscale::cifra_da_confusione(static_cast<unsigned char>(c))) c = *cifra;
  }
  if (letta == candidato) return false;
  return validate_pi_checksum(letta);
}

RisultatoRegola find_partita_iva(std::string_view testo) {
  auto corrispondenze = prefiltro::tutte_filtrate(pi_regex(), testo);
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  auto con_prefisso = prefiltro::tutte_filtrate(pi_con_prefisso_regex(), testo);
  if (!con_prefisso) return std::unexpected(std::move(con_prefisso.error()));
  // Both kinds of candidate are whole words of different lengths, so they never overlap; they are
  // numbered together in text order.
  std::vector<pattern::Intervallo> candidati;
  candidati.reserve(corrispondenze->size() + con_prefisso->size());
  for (const pattern::Match& m : *corrispondenze) candidati.push_back({m.start(), m.end()});
  for (const pattern::Match& m : *con_prefisso) candidati.push_back(*m.gruppo(1));
  std::sort(candidati.begin(), candidati.end(),
            [](const pattern::Intervallo& a, const pattern::Intervallo& b) { return a.inizio < b.inizio; });
  std::vector<DetectedEntity> trovate;
  trovate.reserve(candidati.size());
  for (const pattern::Intervallo& c : candidati) {
    const std::string_view candidato = testo.substr(c.inizio, c.fine - c.inizio);
    const bool validato = validate_pi_checksum(candidato) ||
                          (candidato.size() == 11 && piva_valida_anche_se_letta_male(candidato));
    trovate.push_back(nuova_regola(testo, c.inizio, c.fine, "pi", trovate.size(), EntityCategory::PartitaIva,
                                   ConfidenceLevel::High, validato));
  }
  return trovate;
}

}  // namespace mirvessa::detection::rules::partita_iva
