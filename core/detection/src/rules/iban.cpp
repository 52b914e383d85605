#include "rules/iban.h"

#include <algorithm>
#include <array>
#include <expected>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "blocchi.h"
#include "detection/rules/codice_fiscale.h"
#include "detection/rules/contesto.h"
#include "prefiltro/prefiltro.h"
#include "rules/intervalli.h"
#include "rules/ricerca_ancorata.h"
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

const pattern::Pattern& iban_ancorata() {
  static const pattern::Pattern IBAN_ANCORATA = ancorata::ancora(sorgente_iban_regex());
  return IBAN_ANCORATA;
}

const pattern::Pattern& iban_estero() {
  static const pattern::Pattern IBAN_ESTERO = pattern::Pattern::fisso(sorgente_iban_estero());
  return IBAN_ESTERO;
}

const pattern::Pattern& iban_estero_ancorata() {
  static const pattern::Pattern IBAN_ESTERO_ANCORATA = ancorata::ancora(sorgente_iban_estero());
  return IBAN_ESTERO_ANCORATA;
}

bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}
bool maiuscola_ascii(char c) {
  return c >= 'A' && c <= 'Z';
}

// The separators of the Italian form other than U+00A0: none is a cased letter, so (?i) adds none.
bool separatore_ascii(char c) {
  return c == ' ' || c == '\t' || c == '.' || c == '-' || c == '/' || c == '\r' || c == '\n';
}

// Whether an ASCII digit stands at `pos` after at most three separators of the Italian form. No
// separator is a digit, so the separators before the digit are the run that starts at `pos`.
bool cifra_dopo_separatori(std::string_view testo, std::size_t pos) {
  constexpr std::string_view SPAZIO_UNIFICATORE = "\u00A0";
  constexpr int MASSIMO_SEPARATORI = 3;
  for (int separatori = 0; pos < testo.size(); ++separatori) {
    if (cifra_ascii(testo[pos])) return true;
    if (separatori == MASSIMO_SEPARATORI) return false;
    if (separatore_ascii(testo[pos])) {
      ++pos;
    } else if (testo.substr(pos, SPAZIO_UNIFICATORE.size()) == SPAZIO_UNIFICATORE) {
      pos += SPAZIO_UNIFICATORE.size();
    } else {
      return false;
    }
  }
  return false;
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

void nuova_iban(Compatte& trovate, std::size_t inizio, std::size_t fine, bool validato) {
  trovate.aggiungi(inizio, fine, "iban", trovate.size(), EntityCategory::Iban, ConfidenceLevel::High,
                   validato);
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

std::vector<std::size_t> posti_italiani(std::string_view testo) {
  constexpr std::size_t PREFISSO = 2;
  const auto in_minuscolo = [&](std::size_t pos) { return static_cast<unsigned char>(testo[pos] | 0x20); };
  std::vector<std::size_t> posti;
  // (?i) reads "I" and "T" as ASCII letters only: no other character folds to them.
  const auto prova = [&](std::size_t inizio) {
    if (ancorata::puo_iniziare_parola(testo, inizio) && cifra_dopo_separatori(testo, inizio + PREFISSO))
      posti.push_back(inizio);
  };
  std::size_t pos = 0;
  // Sixteen places at a time, each with the byte after it: an "i" before a "t" is rare.
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  for (; pos + BLOCCO + 1 <= testo.size(); pos += BLOCCO) {
    const auto primi = blocchi::Sedici::leggi(testo.data() + pos) | 0x20;
    const auto secondi = blocchi::Sedici::leggi(testo.data() + pos + 1) | 0x20;
    for (unsigned candidati = (primi.uguali('i') & secondi.uguali('t')).bit(); candidati != 0;
         candidati &= candidati - 1) {
      prova(pos + static_cast<std::size_t>(__builtin_ctz(candidati)));
    }
  }
  for (; pos + 1 < testo.size(); ++pos) {
    if (in_minuscolo(pos) == 'i' && in_minuscolo(pos + 1) == 't') prova(pos);
  }
  return posti;
}

namespace {

// Whether the groups of the foreign pattern, `(?:[ \x{a0}]?[A-Z0-9]{1,4}){3,9}\b`, can match from
// `pos`. A group ends with a capital or a digit and \b holds after one only before a character that
// is no word character, so the match ends where a run of capitals and digits does, and it holds
// the runs up to there, each after one blank: it can end after a run when the runs so far hold at
// least three characters and fit nine groups of four. Past a character that is not ASCII the
// boundary is left to the pattern. Without this, a run glued to a lower-case word ("IT60X0542…56che",
// a stitched line) made the pattern try every way of cutting the run into groups.
bool gruppi_esteri_possibili(std::string_view testo, std::size_t pos) {
  constexpr std::size_t GRUPPI = 9;
  constexpr std::size_t PER_GRUPPO = 4;
  constexpr std::size_t MINIMO = 3;
  constexpr std::string_view SPAZIO_UNIFICATORE = "\u00A0";
  std::size_t caratteri = 0;
  std::size_t gruppi_minimi = 0;
  while (true) {
    if (pos < testo.size() && testo[pos] == ' ') {
      ++pos;
    } else if (testo.substr(pos, SPAZIO_UNIFICATORE.size()) == SPAZIO_UNIFICATORE) {
      pos += SPAZIO_UNIFICATORE.size();
    }
    std::size_t serie = 0;
    while (pos < testo.size() && caratteri + serie <= GRUPPI * PER_GRUPPO &&
           (cifra_ascii(testo[pos]) || maiuscola_ascii(testo[pos]))) {
      ++pos;
      ++serie;
    }
    if (serie == 0) return false;
    caratteri += serie;
    gruppi_minimi += (serie + PER_GRUPPO - 1) / PER_GRUPPO;
    if (gruppi_minimi > GRUPPI) return false;
    if (pos >= testo.size()) return caratteri >= MINIMO;
    const auto dopo = static_cast<unsigned char>(testo[pos]);
    const bool confine = dopo >= 0x80 || !(alfanumerico_ascii(testo[pos]) || testo[pos] == '_');
    if (confine && caratteri >= MINIMO) return true;
    if (testo[pos] != ' ' && !testo.substr(pos).starts_with(SPAZIO_UNIFICATORE)) return false;
  }
}

}  // namespace

std::vector<std::size_t> posti_esteri(std::string_view testo) {
  constexpr std::size_t LETTERE_PAESE = 2;
  // A \d is an ASCII digit or a character that is not ASCII, whose first byte is from 0xC0 up.
  constexpr unsigned char PRIMO_DI_PIU_BYTE = 0xC0;
  const auto byte_a = [&](std::size_t pos) { return static_cast<unsigned char>(testo[pos]); };
  const auto forse_cifra = [&](std::size_t pos) {
    return pos < testo.size() && (cifra_ascii(testo[pos]) || byte_a(pos) >= PRIMO_DI_PIU_BYTE);
  };
  std::vector<std::size_t> posti;
  const auto prova = [&](std::size_t inizio) {
    if (!ancorata::puo_iniziare_parola(testo, inizio)) return;
    // Past a digit that is not ASCII the shape is left to the pattern.
    const std::size_t cifra = inizio + LETTERE_PAESE;
    if (!cifra_ascii(testo[cifra])) {
      posti.push_back(inizio);
    } else if (forse_cifra(cifra + 1) &&
               (!cifra_ascii(testo[cifra + 1]) || gruppi_esteri_possibili(testo, cifra + 2))) {
      posti.push_back(inizio);
    }
  };
  const auto candidato = [&](std::size_t pos) {
    return maiuscola_ascii(testo[pos]) && maiuscola_ascii(testo[pos + 1]) && forse_cifra(pos + LETTERE_PAESE);
  };
  std::size_t pos = 0;
  // Sixteen places at a time, each with the two bytes after it: two capitals before a digit.
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  const auto carica = [&](std::size_t da) { return blocchi::Sedici::leggi(testo.data() + da); };
  const auto maiuscole = [](blocchi::Sedici blocco) { return blocco.tra('A', 'Z'); };
  const auto forse_cifre = [](blocchi::Sedici blocco) {
    return blocco.tra('0', '9') | blocco.almeno(PRIMO_DI_PIU_BYTE);
  };
  for (; pos + BLOCCO + LETTERE_PAESE <= testo.size(); pos += BLOCCO) {
    const blocchi::Sedici forme =
        maiuscole(carica(pos)) & maiuscole(carica(pos + 1)) & forse_cifre(carica(pos + LETTERE_PAESE));
    for (unsigned candidati = forme.bit(); candidati != 0; candidati &= candidati - 1) {
      prova(pos + static_cast<std::size_t>(__builtin_ctz(candidati)));
    }
  }
  for (; pos + LETTERE_PAESE < testo.size(); ++pos) {
    if (candidato(pos)) prova(pos);
  }
  return posti;
}

std::string sorgente_iban_estero() {
  return R"(\b[A-Z]{2}\d{2}(?:[ \x{a0}]?[A-Z0-9]{1,4}){3,9}\b)";
}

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

RisultatoCompatto find_iban_compatte(std::string_view testo) {
  Compatte trovate;
  Occupati occupati;

  auto italiani = ancorata::tutte_sui_posti(iban_regex(), iban_ancorata, testo, posti_italiani);
  if (!italiani) return std::unexpected(std::move(italiani.error()));
  for (const pattern::Match& m : *italiani) {
    const std::string_view candidato = testo.substr(m.start(), m.end() - m.start());
    if (contiene_fine_frase(candidato)) continue;
    const std::string compatto = unicode::maiuscolo(contesto::senza_separatori(candidato));
    bool validato = validate_iban_checksum(compatto);
    if (!validato && compatto.size() == LUNGHEZZA_IBAN_ITALIANO) validato = valida_dopo_riparazione(compatto);
    occupati.aggiungi(m.start(), m.end());
    nuova_iban(trovate, m.start(), m.end(), validato);
  }

  auto esteri = ancorata::tutte_sui_posti(iban_estero(), iban_estero_ancorata, testo, posti_esteri);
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
    nuova_iban(trovate, m.start(), fine, true);
  }
  return trovate;
}

RisultatoRegola find_iban(std::string_view testo) {
  RisultatoCompatto trovate = find_iban_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

}  // namespace mirvessa::detection::rules::iban
