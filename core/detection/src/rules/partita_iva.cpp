#include "rules/partita_iva.h"

#include <string>

#include <fmt/format.h>

#include "detection/rules/codice_fiscale.h"

namespace mirvessa::detection::rules::partita_iva {

namespace {

// Case-sensitive on purpose: lower-case letters are words, not misread digits.
const pattern::Pattern& pi_regex() {
  static const pattern::Pattern PI_REGEX = pattern::Pattern::fisso(R"(\b[0-9OIDQLZSGTB]{11}\b)");
  return PI_REGEX;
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
  auto corrispondenze = pi_regex().tutte(testo);
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  std::vector<DetectedEntity> trovate;
  for (const pattern::Match& m : *corrispondenze) {
    const std::string_view candidato = testo.substr(m.start(), m.end() - m.start());
    const bool validato = validate_pi_checksum(candidato) ||
                          (candidato.size() == 11 && piva_valida_anche_se_letta_male(candidato));
    trovate.push_back(nuova_regola(testo, m.start(), m.end(), "pi", trovate.size(),
                                   EntityCategory::PartitaIva, ConfidenceLevel::High, validato));
  }
  return trovate;
}

}  // namespace mirvessa::detection::rules::partita_iva
