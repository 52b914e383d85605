#include "vocabulary/normalizza.h"

#include <algorithm>
#include <array>

#include "shared_types/unicode.h"
#include "shared_types/utf8.h"
#include "tabelle.h"

namespace mirvessa::vocabulary {

namespace {

// The folds of the accent table by code point, from U+00C0; 0 where the table has none.
constexpr std::array<char, 0x40> PIEGHE = [] {
  std::array<char, 0x40> pieghe{};
  for (const auto& [carattere, lettera] : tabelle::PIEGHE_ACCENTI) pieghe[carattere - 0xC0] = lettera;
  return pieghe;
}();

// The single character that `carattere` becomes in steps that give one (dashes, apostrophes,
// accent folds), or 0.
char sostituto(char32_t carattere) {
  switch (carattere) {
    case U'\u2013':
    case U'\u2014':
    case U'\u2212':
      return '-';
    case U'\u2018':
    case U'\u2019':
    case U'\u02BC':
      return '\'';
    default:
      break;
  }
  if (carattere >= 0xC0 && carattere < 0xC0 + PIEGHE.size()) return PIEGHE[carattere - 0xC0];
  return 0;
}

}  // namespace

TestoNormalizzato normalizza_con_mappa(std::string_view testo) {
  TestoNormalizzato risultato;
  risultato.testo.reserve(testo.size());
  risultato.mappa.reserve(testo.size());
  bool dopo_spazio = false;
  const auto aggiungi = [&risultato](std::string_view byte, std::size_t origine) {
    risultato.testo.append(byte);
    risultato.mappa.insert(risultato.mappa.end(), byte.size(), origine);
  };
  std::size_t posizione = 0;
  while (posizione < testo.size()) {
    std::size_t lunghezza = 0;
    const char32_t carattere = utf8::decodifica(testo, posizione, &lunghezza);
    if (unicode::spazio(carattere)) {
      if (!dopo_spazio) aggiungi(" ", posizione);
      dopo_spazio = true;
    } else if (carattere < 0x80) {
      const char minuscolo = carattere >= 'A' && carattere <= 'Z' ? static_cast<char>(carattere - 'A' + 'a')
                                                                  : static_cast<char>(carattere);
      aggiungi(std::string_view(&minuscolo, 1), posizione);
      dopo_spazio = false;
    } else if (const char unico = sostituto(carattere); unico != 0) {
      aggiungi(std::string_view(&unico, 1), posizione);
      dopo_spazio = false;
    } else {
      // One character at a time: the full mapping of the character alone, never its context.
      aggiungi(unicode::minuscolo(testo.substr(posizione, lunghezza)), posizione);
      dopo_spazio = false;
    }
    posizione += lunghezza;
  }
  return risultato;
}

std::string normalizza(std::string_view testo) {
  const TestoNormalizzato normalizzato = normalizza_con_mappa(testo);
  return std::string(unicode::senza_spazi_ai_bordi(normalizzato.testo));
}

}  // namespace mirvessa::vocabulary
