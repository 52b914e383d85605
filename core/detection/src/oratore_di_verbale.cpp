#include "oratore_di_verbale.h"

#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection {
namespace {

// The longest group in parentheses after a speaker ("(Misto)", "(Gruppo misto)") that is looked at.
constexpr std::size_t MASSIMO_GRUPPO = 40;

bool parola_in_maiuscolo(std::string_view parola) {
  std::size_t lettere = 0;
  for (std::size_t pos = 0; pos < parola.size();) {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(parola, pos, &lunghezza);
    pos += lunghezza;
    if (!unicode::maiuscola(c)) return false;
    ++lettere;
  }
  return lettere >= 4;
}

// Whether nothing but blanks stands between the start of the text, a line or a sentence and `pos`.
bool apre(std::string_view testo, std::size_t pos) {
  while (pos > 0 && (testo[pos - 1] == ' ' || testo[pos - 1] == '\t')) --pos;
  if (pos == 0) return true;
  const char prima = testo[pos - 1];
  return prima == '\n' || prima == '\r' || ((prima == '.' || prima == '!' || prima == '?') && pos < testo.size() &&
                                            (testo[pos] == ' ' || testo[pos] == '\t'));
}

// Whether a full stop, a blank and a capital follow `pos`.
bool punto_e_maiuscola(std::string_view testo, std::size_t pos) {
  if (pos + 2 >= testo.size() || testo[pos] != '.' || (testo[pos + 1] != ' ' && testo[pos + 1] != '\n'))
    return false;
  std::size_t lunghezza = 0;
  return unicode::maiuscola(utf8::decodifica(testo, pos + 2, &lunghezza));
}

}  // namespace

bool oratore_di_verbale(std::string_view testo, std::size_t inizio, std::size_t fine) {
  if (inizio >= fine || fine > testo.size() || !parola_in_maiuscolo(testo.substr(inizio, fine - inizio)) ||
      !apre(testo, inizio))
    return false;
  if (punto_e_maiuscola(testo, fine)) return true;
  if (testo.substr(fine, 2) != " (") return false;
  // Only the bytes a group may take are looked at: a text full of "NOME (" stays linear.
  const std::string_view gruppo = testo.substr(fine + 2, MASSIMO_GRUPPO);
  const std::size_t chiusa = gruppo.find(')');
  return chiusa != std::string_view::npos && gruppo.substr(0, chiusa).find_first_of("(\n") == std::string_view::npos &&
         punto_e_maiuscola(testo, fine + 2 + chiusa + 1);
}

}  // namespace mirvessa::detection
