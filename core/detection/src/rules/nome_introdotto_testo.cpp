// The lower case of a text as the recogniser reads it, made once per text.
#include "rules/nome_introdotto_interno.h"

#include "blocchi.h"

namespace mirvessa::detection::rules::nome_introdotto {

namespace {

// Appends the lower case of testo[da, end) piece by piece.
void aggiungi_minuscolo(std::string& uscita, std::string_view testo, std::size_t da) {
  for (std::size_t pos = da; pos < testo.size();) {
    if (blank_ascii(testo[pos])) {
      uscita.push_back(testo[pos++]);
      continue;
    }
    std::size_t fine = pos;
    while (fine < testo.size() && !blank_ascii(testo[fine])) ++fine;
    const std::string_view pezzo = testo.substr(pos, fine - pos);
    // ASCII and Latin-1 only: no lead byte above 0xC3.
    const bool semplice =
        std::all_of(pezzo.begin(), pezzo.end(), [](char c) { return static_cast<unsigned char>(c) < 0xC4; });
    if (semplice) {
      for (std::size_t i = 0; i < pezzo.size(); ++i) {
        const auto byte = static_cast<unsigned char>(pezzo[i]);
        if (byte < 0x80) {
          uscita.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : pezzo[i]);
        } else {
          uscita.push_back(pezzo[i]);
          uscita.push_back(latino_minuscolo(byte, static_cast<unsigned char>(pezzo[++i])));
        }
      }
    } else {
      uscita += unicode::minuscolo(pezzo);
    }
    pos = fine;
  }
}

// The run of characters that are not ASCII blanks around `pos`: the unit the library lower-cases.
}  // namespace

std::pair<std::size_t, std::size_t> pezzo_tra_blank(std::string_view testo, std::size_t pos) {
  std::size_t inizio = pos;
  while (inizio > 0 && !blank_ascii(testo[inizio - 1])) --inizio;
  std::size_t fine = pos;
  while (fine < testo.size() && !blank_ascii(testo[fine])) ++fine;
  return {inizio, fine};
}

// The lower-case text, as `unicode::minuscolo` gives it, made in place: ASCII and Latin-1 by a
// table, every other piece between ASCII blanks by the library. Only the final sigma looks at
// its neighbours, and never past a blank, which is neither a cased letter nor ignored by casing.
// From the first piece that changes length on, the pieces are appended instead.
std::string minuscolo_del_testo(std::string_view testo) {
  std::string risultato(testo);
  for (std::size_t pos = 0; pos < risultato.size();) {
    const auto byte = static_cast<unsigned char>(risultato[pos]);
    if (byte < 0x80) {
      if (byte >= 'A' && byte <= 'Z') risultato[pos] = static_cast<char>(byte - 'A' + 'a');
      ++pos;
      continue;
    }
    if (byte == 0xC2 || byte == 0xC3) {
      risultato[pos + 1] = latino_minuscolo(byte, static_cast<unsigned char>(risultato[pos + 1]));
      pos += 2;
      continue;
    }
    const auto [inizio, fine] = pezzo_tra_blank(testo, pos);
    const std::string pezzo = unicode::minuscolo(testo.substr(inizio, fine - inizio));
    if (pezzo.size() != fine - inizio) {
      risultato.resize(inizio);
      risultato += pezzo;
      aggiungi_minuscolo(risultato, testo, fine);
      return risultato;
    }
    risultato.replace(inizio, pezzo.size(), pezzo);
    pos = fine;
  }
  return risultato;
}

// The first place at or after `pos` that holds a byte from 0xC4 up, or the text's length: in
// valid UTF-8, the first byte of a character that is neither ASCII nor Latin-1. Sixteen bytes at
// a time.
std::size_t oltre_il_latino(std::string_view testo, std::size_t pos) {
  constexpr unsigned char PRIMO_OLTRE = 0xC4;
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const std::size_t primo = blocchi::Sedici::leggi(testo.data() + pos).almeno(PRIMO_OLTRE).primo();
    if (primo < BLOCCO) return pos + primo;
  }
  while (pos < testo.size() && byte[pos] < PRIMO_OLTRE) ++pos;
  return pos;
}

}  // namespace mirvessa::detection::rules::nome_introdotto
