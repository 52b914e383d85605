#include "rules/partita_iva.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "detection/rules/codice_fiscale.h"
#include "rules/ricerca_ancorata.h"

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

const pattern::Pattern& pi_ancorata() {
  static const pattern::Pattern ANCORATA = ancorata::ancora(pi_regex().sorgente());
  return ANCORATA;
}

const pattern::Pattern& pi_con_prefisso_ancorata() {
  static const pattern::Pattern ANCORATA = ancorata::ancora(pi_con_prefisso_regex().sorgente());
  return ANCORATA;
}

bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}

constexpr std::size_t LUNGHEZZA = 11;
constexpr std::string_view PREFISSO = "IT";

// The bytes of the run's class: ASCII digits and the upper-case letters that pass for digits.
constexpr std::array<bool, 256> DELLA_SERIE = [] {
  std::array<bool, 256> della_serie{};
  for (const char c : std::string_view("0123456789OIDQLZSGTB"))
    della_serie[static_cast<unsigned char>(c)] = true;
  return della_serie;
}();

}  // namespace

// Every character either pattern takes is a byte of the class, and a word boundary around a match
// means no word character, so no byte of the class, on either side: a match is a whole run of the
// class's bytes, eleven long for the plain form, thirteen and opening with "IT" for the other. A
// run glued to an ASCII word character cannot match; one next to a character that is not ASCII
// is left to the pattern, which knows whether that character is a word character.
//
// A run of eleven bytes or more holds a place whose offset is a multiple of eleven: the walk looks
// at those places only, and reads the whole run around one that holds a byte of the class.
PostiDelleSerie posti_delle_serie(std::string_view testo) {
  PostiDelleSerie posti;
  const std::size_t n = testo.size();
  const auto della_serie = [&](std::size_t pos) {
    return DELLA_SERIE[static_cast<unsigned char>(testo[pos])];
  };
  std::size_t pos = 0;
  while (pos < n) {
    if (!della_serie(pos)) {
      pos += LUNGHEZZA;
      continue;
    }
    // The run read before ended at a byte outside the class, before this place.
    std::size_t inizio = pos;
    while (inizio > 0 && della_serie(inizio - 1)) --inizio;
    std::size_t fine = pos + 1;
    while (fine < n && della_serie(fine)) ++fine;
    pos = (fine / LUNGHEZZA + 1) * LUNGHEZZA;
    const std::size_t lunghezza = fine - inizio;
    if (lunghezza != LUNGHEZZA && lunghezza != PREFISSO.size() + LUNGHEZZA) continue;
    if (!ancorata::puo_iniziare_parola(testo, inizio)) continue;
    if (fine < n && ancorata::byte_di_parola(static_cast<unsigned char>(testo[fine]))) continue;
    if (lunghezza == LUNGHEZZA) {
      posti.semplici.push_back(inizio);
    } else if (testo.substr(inizio, PREFISSO.size()) == PREFISSO) {
      posti.con_prefisso.push_back(inizio);
    }
  }
  return posti;
}

std::string sorgente_pi() {
  return pi_regex().sorgente();
}

std::string sorgente_pi_con_prefisso() {
  return pi_con_prefisso_regex().sorgente();
}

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

RisultatoCompatto find_partita_iva_compatte(std::string_view testo) {
  const PostiDelleSerie posti = posti_delle_serie(testo);
  auto corrispondenze =
      ancorata::tutte_dove(pi_regex(), pi_ancorata(), testo, ancorata::dai_posti(posti.semplici));
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  auto con_prefisso = ancorata::tutte_dove(pi_con_prefisso_regex(), pi_con_prefisso_ancorata(), testo,
                                           ancorata::dai_posti(posti.con_prefisso));
  if (!con_prefisso) return std::unexpected(std::move(con_prefisso.error()));
  // Both kinds of candidate are whole words of different lengths, so they never overlap; they are
  // numbered together in text order.
  std::vector<pattern::Intervallo> candidati;
  candidati.reserve(corrispondenze->size() + con_prefisso->size());
  for (const pattern::Match& m : *corrispondenze) candidati.push_back({m.start(), m.end()});
  for (const pattern::Match& m : *con_prefisso) candidati.push_back(*m.gruppo(1));
  std::sort(candidati.begin(), candidati.end(),
            [](const pattern::Intervallo& a, const pattern::Intervallo& b) { return a.inizio < b.inizio; });
  Compatte trovate;
  trovate.elenco().reserve(candidati.size());
  for (const pattern::Intervallo& c : candidati) {
    const std::string_view candidato = testo.substr(c.inizio, c.fine - c.inizio);
    const bool validato = validate_pi_checksum(candidato) ||
                          (candidato.size() == 11 && piva_valida_anche_se_letta_male(candidato));
    trovate.aggiungi(c.inizio, c.fine, "pi", trovate.size(), EntityCategory::PartitaIva,
                     ConfidenceLevel::High, validato);
  }
  return trovate;
}

RisultatoRegola find_partita_iva(std::string_view testo) {
  RisultatoCompatto trovate = find_partita_iva_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

}  // namespace mirvessa::detection::rules::partita_iva
