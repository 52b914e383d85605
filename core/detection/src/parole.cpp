/*
 * Splits a text into words in one pass from left to right, with `inizio` at npos while no word is
 * open.
 */
#include "parole.h"

#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection {

std::vector<std::string_view> parole(std::string_view testo) {
  std::vector<std::string_view> risultato;
  std::size_t pos = 0;
  std::size_t inizio = std::string_view::npos;
  while (pos < testo.size()) {
    std::size_t lunghezza = 0;
    const bool spazio = unicode::spazio(utf8::decodifica(testo, pos, &lunghezza));
    if (spazio && inizio != std::string_view::npos) {
      risultato.push_back(testo.substr(inizio, pos - inizio));
      inizio = std::string_view::npos;
    } else if (!spazio && inizio == std::string_view::npos) {
      inizio = pos;
    }
    pos += lunghezza;
  }
  // A word that runs to the end of the text has no blank to close it: in "a b", "b" is added here.
  if (inizio != std::string_view::npos) risultato.push_back(testo.substr(inizio));
  return risultato;
}

}  // namespace mirvessa::detection
