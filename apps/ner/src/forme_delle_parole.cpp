// What the text around a token says of it: a capital inside it, an ending after a slash, the
// end of its line, a quotation mark beside it.
#include <algorithm>

#include "analisi.h"

namespace mirvessa::ner::lettura {

// Whether a capital stands after the first letter of the word: "PiErre", "McDonald".
bool Analisi::maiuscola_dentro(const Gettone& gettone) const {
  for (std::size_t pos = utf8::avanza(testo_, gettone.inizio); pos < gettone.fine;) {
    const Carattere c = leggi(testo_, pos);
    if (c.maiuscola) return true;
    pos += c.lunghezza;
  }
  return false;
}

// Whether only blanks stand between byte `pos` and the end of its line.
bool Analisi::fine_riga_dopo(std::size_t pos) const {
  while (pos < testo_.size()) {
    const Carattere c = leggi(testo_, pos);
    if (fine_riga(c.codice)) return true;
    if (!c.spazio) return false;
    pos += c.lunghezza;
  }
  return true;
}

// Whether a slash and an ending of one or two lower-case letters follow the word: "Benvenuto/a",
// "Caro/i" (not "Nicolò/come").
bool Analisi::desinenza_dopo(const Gettone& gettone) const {
  const auto minuscola = [this](std::size_t pos) {
    return pos < testo_.size() && testo_[pos] >= 'a' && testo_[pos] <= 'z';
  };
  const std::size_t dopo = gettone.fine;
  if (dopo >= testo_.size() || testo_[dopo] != '/' || !minuscola(dopo + 1)) return false;
  const std::size_t oltre = minuscola(dopo + 2) ? dopo + 3 : dopo + 2;
  return oltre >= testo_.size() || !leggi(testo_, oltre).lettera;
}

// Whether only a quotation mark and blanks stand between the bytes `fine` and `inizio`.
bool Analisi::accanto(std::size_t fine, std::size_t inizio) const {
  if (inizio < fine || inizio - fine > 8) return false;
  const std::string_view tra = testo_.substr(fine, inizio - fine);
  std::size_t virgolette = 0;
  for (std::size_t pos = 0; pos < tra.size();) {
    const Carattere c = leggi(tra, pos);
    if (c.codice == U'"' || c.codice == U'\u201C' || c.codice == U'\u201D' || c.codice == U'\u00AB' ||
        c.codice == U'\u00BB') {
      ++virgolette;
    } else if (!c.spazio) {
      return false;
    }
    pos += c.lunghezza;
  }
  return virgolette == 1;
}

// Where the word elided before `gettone` ends: the offset of its apostrophe, straight or curly
// ("l'antico", "dell’Anna"), or nothing.
std::optional<std::size_t> Analisi::prima_dell_apostrofo(const Gettone& gettone) const {
  const std::size_t pos = gettone.inizio;
  if (pos >= 3 && testo_.substr(pos - 3, 3) == "\u2019") return pos - 3;
  if (pos >= 1 && testo_[pos - 1] == '\'') return pos - 1;
  return std::nullopt;
}

}  // namespace mirvessa::ner::lettura
