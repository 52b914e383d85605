#include "rules/iban.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "detection/rules/codice_fiscale.h"
#include "detection/rules/contesto.h"
#include "rules/intervalli.h"
#include "rules/prefiltro.h"
#include "shared_types/unicode.h"

namespace mirvessa::detection::rules::iban {

namespace {

// Lengths of the IBAN registry (ISO 13616), in lookup order.
constexpr std::array<std::pair<std::string_view, std::size_t>, 64> LUNGHEZZE_PAESE{{
    {"AD", 24}, {"AE", 23}, {"AL", 28}, {"AT", 20}, {"BA", 20}, {"BE", 16}, {"BG", 22}, {"BH", 22},
    {"BR", 29}, {"CH", 21}, {"CY", 28}, {"CZ", 24}, {"DE", 22}, {"DK", 18}, {"EE", 20}, {"ES", 24},
    {"FI", 18}, {"FO", 18}, {"FR", 27}, {"GB", 22}, {"GE", 22}, {"GI", 23}, {"GL", 18}, {"GR", 27},
    {"HR", 21}, {"HU", 28}, {"IE", 22}, {"IL", 23}, {"IS", 26}, {"JO", 30}, {"KW", 30}, {"KZ", 20},
    {"LB", 28}, {"LI", 21}, {"LT", 20}, {"LU", 20}, {"LV", 21}, {"MC", 27}, {"MD", 24}, {"ME", 22},
    {"MK", 19}, {"MR", 27}, {"MT", 31}, {"MU", 30}, {"NL", 18}, {"NO", 15}, {"PK", 24}, {"PL", 28},
    {"PS", 29}, {"PT", 25}, {"QA", 29}, {"RO", 24}, {"RS", 22}, {"SA", 24}, {"SE", 24}, {"SI", 19},
    {"SK", 24}, {"SM", 27}, {"TN", 24}, {"TR", 26}, {"UA", 29}, {"VA", 22}, {"VG", 24}, {"XK", 20},
}};

constexpr std::size_t LUNGHEZZA_IBAN_ITALIANO = 27;

const pattern::Pattern& iban_regex() {
  static const pattern::Pattern IBAN_REGEX = pattern::Pattern::fisso(sorgente_iban_regex());
  return IBAN_REGEX;
}

const pattern::Pattern& iban_estero() {
  static const pattern::Pattern IBAN_ESTERO =
      pattern::Pattern::fisso(R"(\b[A-Z]{2}\d{2}(?:[ \x{a0}]?[A-Z0-9]{1,4}){3,9}\b)");
  return IBAN_ESTERO;
}

bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}
bool maiuscola_ascii(char c) {
  return c >= 'A' && c <= 'Z';
}
bool alfanumerico_ascii(char c) {
  return cifra_ascii(c) || maiuscola_ascii(c) || (c >= 'a' && c <= 'z');
}

// ISO 7064 mod 97-10 over the rearranged form (first four characters moved to the end), the
// remainder kept digit by digit so any length fits; nullopt when a character is neither an ASCII
// digit nor an upper-case ASCII letter.
std::optional<int> resto_mod97(std::string_view compatto) {
  if (compatto.size() < 4) return std::nullopt;
  int resto = 0;
  auto aggiungi = [&resto](char c) {
    if (cifra_ascii(c)) {
      resto = (resto * 10 + (c - '0')) % 97;
      return true;
    }
    if (maiuscola_ascii(c)) {
      resto = (resto * 100 + (c - 55)) % 97;
      return true;
    }
    return false;
  };
  for (const char c : compatto.substr(4)) {
    if (!aggiungi(c)) return std::nullopt;
  }
  for (const char c : compatto.substr(0, 4)) {
    if (!aggiungi(c)) return std::nullopt;
  }
  return resto;
}

DetectedEntity nuova_iban(std::string_view testo, std::size_t inizio, std::size_t fine, bool validato,
                          std::size_t n) {
  return nuova_regola(testo, inizio, fine, "iban", n, EntityCategory::Iban, ConfidenceLevel::High, validato);
}

// A full stop closing a sentence inside the candidate means it runs on into the next sentence.
bool contiene_fine_frase(std::string_view candidato) {
  for (std::size_t i = 0; i + 1 < candidato.size(); ++i) {
    if (candidato[i] == '.' &&
        (candidato[i + 1] == ' ' || candidato[i + 1] == '\n' || candidato[i + 1] == '\r')) {
      return true;
    }
  }
  return false;
}

// Check digits, bank and branch codes are digits in an Italian IBAN; OCR reads some of them as
// letters. The CIN (position 4) and the account number may hold letters and are left alone.
bool valida_dopo_riparazione(std::string compatto) {
  bool riparato = false;
  for (std::size_t pos = 2; pos <= 14; ++pos) {
    if (pos == 4 || cifra_ascii(compatto[pos])) continue;
    if (const auto cifra = codice_fiscale::cifra_da_confusione(static_cast<unsigned char>(compatto[pos]))) {
      compatto[pos] = *cifra;
      riparato = true;
    }
  }
  return riparato && validate_iban_checksum(compatto);
}

}  // namespace

std::string sorgente_iban_regex() {
  constexpr std::string_view S = R"([ \x{a0}\t.\-/\r\n]{0,3})";
  return fmt::format(
      R"((?i)\bIT{0}(?:[0-9]{0}){{2}}[A-Z]{0}(?:[0-9A-Z]{0}){{10}}(?:[A-Z0-9]{0}){{11}}[A-Z0-9]\b)", S);
}

std::optional<std::size_t> lunghezza_iban_estero(std::string_view paese) {
  for (const auto& [codice, lunghezza] : LUNGHEZZE_PAESE) {
    if (codice == paese) return lunghezza;
  }
  return std::nullopt;
}

bool validate_iban_checksum(std::string_view candidato) {
  std::string compatto;
  compatto.reserve(candidato.size());
  for (const char c : candidato) {
    if (c != ' ' && c != '-') compatto.push_back(c);
  }
  if (compatto.size() != LUNGHEZZA_IBAN_ITALIANO || !compatto.starts_with("IT")) return false;
  return resto_mod97(compatto) == 1;
}

RisultatoRegola find_iban(std::string_view testo) {
  std::vector<DetectedEntity> trovate;
  Occupati occupati;

  auto italiani = prefiltro::tutte_filtrate(iban_regex(), testo);
  if (!italiani) return std::unexpected(std::move(italiani.error()));
  for (const pattern::Match& m : *italiani) {
    const std::string_view candidato = testo.substr(m.start(), m.end() - m.start());
    if (contiene_fine_frase(candidato)) continue;
    const std::string compatto = unicode::maiuscolo(contesto::senza_separatori(candidato));
    bool validato = validate_iban_checksum(compatto);
    if (!validato && compatto.size() == LUNGHEZZA_IBAN_ITALIANO) validato = valida_dopo_riparazione(compatto);
    occupati.aggiungi(m.start(), m.end());
    trovate.push_back(nuova_iban(testo, m.start(), m.end(), validato, trovate.size()));
  }

  auto esteri = prefiltro::tutte_filtrate(iban_estero(), testo);
  if (!esteri) return std::unexpected(std::move(esteri.error()));
  for (const pattern::Match& m : *esteri) {
    if (occupati.sovrappone(m.start(), m.end())) continue;
    const std::optional<std::size_t> lunghezza = lunghezza_iban_estero(testo.substr(m.start(), 2));
    if (!lunghezza) continue;
    // The match may run on into groups of the following text: keep only the country's length.
    std::string raccolti;
    std::size_t fine = m.start();
    for (std::size_t pos = m.start(); pos < m.end() && raccolti.size() < *lunghezza; ++pos) {
      if (alfanumerico_ascii(testo[pos])) {
        raccolti.push_back(testo[pos]);
        fine = pos + 1;
      }
    }
    if (raccolti.size() < *lunghezza) continue;
    if (resto_mod97(raccolti) != 1) continue;
    occupati.aggiungi(m.start(), fine);
    trovate.push_back(nuova_iban(testo, m.start(), fine, true, trovate.size()));
  }
  return trovate;
}

}  // namespace mirvessa::detection::rules::iban
