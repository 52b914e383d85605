/*
 * Judges by shape alone whether a text can be the value of a category. valore_della_categoria
 * picks a predicate for each group of categories, and these count characters, digits, letters or
 * words. The checks on names, addresses, companies and secrets also ask
 * prima_parola_e_un_non_dato, which compares the first word with the NON_DATI list once both have
 * gone through forma_di_confronto. That list and the date pattern are built on first use and then
 * shared by later calls.
 */
#include "detection/valore_della_categoria.h"

#include <string>
#include <vector>

#include "non_dati.h"
#include "parole.h"
#include "shared_types/pattern.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::strutture {

namespace {

using namespace tabelle;

// Walks by decoded character, so a space that takes several bytes in UTF-8 is seen whole.
bool ha_spazi(std::string_view valore) {
  for (std::size_t pos = 0; pos < valore.size();) {
    std::size_t lunghezza = 0;
    if (unicode::spazio(utf8::decodifica(valore, pos, &lunghezza))) return true;
    pos += lunghezza;
  }
  return false;
}

// Counts ASCII digits only. Going byte by byte is enough, since the bytes of a multibyte UTF-8
// character are all 0x80 or above.
std::size_t conta_cifre(std::string_view valore) {
  std::size_t cifre = 0;
  for (const char c : valore) cifre += (c >= '0' && c <= '9') ? 1 : 0;
  return cifre;
}

// Counts characters, not bytes: the two bytes of "è" add one.
std::size_t conta_alfabetici(std::string_view valore) {
  std::size_t alfabetici = 0;
  for (std::size_t pos = 0; pos < valore.size();) {
    std::size_t lunghezza = 0;
    alfabetici += unicode::alfabetico(utf8::decodifica(valore, pos, &lunghezza)) ? 1 : 0;
    pos += lunghezza;
  }
  return alfabetici;
}

bool ascii_alfanumerico(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Lower case, then "," and "." off both ends, then white space off both ends.
std::string forma_di_confronto(std::string_view parola) {
  const std::string minuscola = unicode::minuscolo(parola);
  // A view into minuscola, which has to stay alive until the return makes its own copy. "N.D.,"
  // ends as "n.d": only the ends are trimmed, so the inner period stays.
  std::string_view resto = minuscola;
  while (!resto.empty() && (resto.front() == ',' || resto.front() == '.')) resto.remove_prefix(1);
  while (!resto.empty() && (resto.back() == ',' || resto.back() == '.')) resto.remove_suffix(1);
  return std::string(unicode::senza_spazi_ai_bordi(resto));
}

const std::vector<std::string>& non_dati_di_confronto() {
  // The entries take the same form as the words compared with them; otherwise an entry that ends
  // in a period could never match.
  static const std::vector<std::string> forme = [] {
    std::vector<std::string> risultato;
    for (const std::string_view parola : NON_DATI) risultato.push_back(forma_di_confronto(parola));
    return risultato;
  }();
  return forme;
}

// The month names go in twice, on either side of the middle piece; the static keeps the pattern
// from being built again at each call.
const pattern::Pattern& valore_data() {
  static const pattern::Pattern p = pattern::Pattern::fisso(
      std::string(VALORE_DATA_INIZIO) + std::string(MESI) + std::string(VALORE_DATA_MEZZO) +
      std::string(MESI) + std::string(VALORE_DATA_FINE));
  return p;
}

// Needs two words or more, one of them with at least three letters: "12 B" is refused because no
// word is long enough.
bool indirizzo(std::string_view valore) {
  const auto elenco = parole(valore);
  if (elenco.size() < 2 || utf8::conta_caratteri(valore) > 100) return false;
  bool parola_lunga = false;
  for (const std::string_view parola : elenco) parola_lunga = parola_lunga || conta_alfabetici(parola) >= 3;
  return parola_lunga && !prima_parola_e_un_non_dato(valore);
}

// Digits are counted apart from separators, so "+39 333 1234567" counts 12 and passes. One letter
// or non-ASCII byte refuses the whole value.
bool telefono(std::string_view valore) {
  const std::size_t cifre = conta_cifre(valore);
  if (cifre < 6 || cifre > 15) return false;
  for (const char c : valore) {
    const bool ammesso = (c >= '0' && c <= '9') || c == ' ' || c == '(' || c == ')' || c == '+' || c == '-' ||
                         c == '.' || c == '/';
    if (!ammesso) return false;
  }
  return true;
}

// Checks the shape only and computes no check digit. Separators do not count towards the seven:
// "AB-12.3" has five letters and digits and is refused.
bool codice(std::string_view valore) {
  if (valore.empty() || conta_cifre(valore) == 0) return false;
  std::size_t alfanumerici = 0;
  for (const char c : valore) {
    if (ascii_alfanumerico(c)) {
      ++alfanumerici;
    } else if (c != ' ' && c != '-' && c != '.') {
      return false;
    }
  }
  return alfanumerici >= 7;
}

bool azienda(std::string_view valore) {
  const auto elenco = parole(valore);
  return !elenco.empty() && elenco.size() <= 8 && utf8::conta_caratteri(valore) <= 100 &&
         conta_alfabetici(valore) > 0 && !prima_parola_e_un_non_dato(valore);
}

// True for an empty text as well; segreto has already refused anything under four characters
// before it asks.
bool solo_mascheramento(std::string_view valore) {
  for (std::size_t pos = 0; pos < valore.size();) {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(valore, pos, &lunghezza);
    const bool maschera = c == U'#' || c == U'*' || c == U'-' || c == U'.' || c == U'X' || c == U'x' ||
                          c == U'\u2022' || c == U'\u00B7';
    if (!maschera) return false;
    pos += lunghezza;
  }
  return true;
}

bool segreto(std::string_view valore) {
  const std::size_t lunghezza = utf8::conta_caratteri(valore);
  if (lunghezza < 4 || lunghezza > 300 || prima_parola_e_un_non_dato(valore)) return false;
  if (parole(valore).size() > 5 || solo_mascheramento(valore)) return false;
  // A value such as "${DB_PASS}" points to where a secret is kept and is not the secret. The test
  // looks at the start alone, whatever follows.
  for (const std::string_view inizio : {"${", "{{", "%(", "$", "<", "env:", "process.env"}) {
    if (valore.starts_with(inizio)) return false;
  }
  return true;
}

bool biometrico(std::string_view valore) {
  return utf8::conta_caratteri(valore) >= 8 && conta_cifre(valore) >= 2 && !ha_spazi(valore);
}

}  // namespace

bool valore_della_categoria(EntityCategory categoria, std::string_view valore) {
  using enum EntityCategory;
  switch (categoria) {
    case Nome:
    case Cognome:
    case NomeCompleto:
    case LuogoNascita:
    case Citta:
    case Provincia:
      return sembra_parole_di_nome(valore);
    case DataNascita: {
      // A pattern-limit hit on a short anchored value cannot be told from "no date": the value
      // is then refused, which keeps it out of the findings rather than inventing one.
      const auto esito = valore_data().trova(valore);
      return esito && *esito;
    }
    case Indirizzo:
    case Via:
      return indirizzo(valore);
    case Cap:
      // Five bytes and five ASCII digits together mean that every byte is a digit.
      return valore.size() == 5 && conta_cifre(valore) == 5;
    case Telefono:
    case Cellulare:
    case Fax:
      return telefono(valore);
    case Email:
    case Pec:
      return valore.find('@') != std::string_view::npos && !ha_spazi(valore);
    case CodiceFiscale:
    case PartitaIva:
    case CodiceSdi:
    case Iban:
    case CartaCredito:
      return codice(valore);
    case Azienda:
    case Cliente:
      return azienda(valore);
    case Password:
    case Token:
    case ApiKey:
    case Secret:
      return segreto(valore);
    case DatoBiometrico:
      return biometrico(valore);
    // A category without a case above has all its values refused, so a new one needs its own case
    // to be accepted.
    default:
      return false;
  }
}

bool sembra_parole_di_nome(std::string_view valore) {
  const auto elenco = parole(valore);
  if (elenco.empty() || elenco.size() > 4 || utf8::conta_caratteri(valore) > 60) return false;
  for (const std::string_view parola : elenco) {
    for (std::size_t pos = 0; pos < parola.size();) {
      std::size_t lunghezza = 0;
      const char32_t c = utf8::decodifica(parola, pos, &lunghezza);
      const bool alfabetico = unicode::alfabetico(c);
      // Only a letter may open a word; the apostrophes, hyphen and period are accepted from the
      // second character on, as in "D'Angelo".
      if (pos == 0 && !alfabetico) return false;
      if (!alfabetico && c != U'\'' && c != U'\u2019' && c != U'-' && c != U'.') return false;
      pos += lunghezza;
    }
  }
  return !prima_parola_e_un_non_dato(valore);
}

// True when there are no words at all, so a caller that needs one must check for it separately.
bool tutte_maiuscole_iniziali(std::string_view valore) {
  for (const std::string_view parola : parole(valore)) {
    if (!unicode::maiuscola(utf8::decodifica(parola, 0))) return false;
  }
  return true;
}

// A value with no words counts as a non-datum, which makes the checks that negate this answer
// refuse it. The comparison is of the whole first word, not of a prefix.
bool prima_parola_e_un_non_dato(std::string_view valore) {
  const auto elenco = parole(valore);
  if (elenco.empty()) return true;
  const std::string prima = forma_di_confronto(elenco.front());
  for (const std::string& non_dato : non_dati_di_confronto()) {
    if (prima == non_dato) return true;
  }
  return false;
}

}  // namespace mirvessa::detection::strutture
