// Searching a pattern only at the places where one of its matches can begin.
//
// A pattern that starts with a word boundary or a Unicode class gets no fast start-byte scan
// from PCRE2, so a search over a long text tries it at nearly every byte. The recognisers that
// know a cheap necessary condition for the start of a match (a keyword there, a digit close
// after it) walk the text with that condition and try the pattern anchored at each place it
// allows. The matches are those of `prefiltro::tutte_filtrate` on the whole text, in the same
// order: an anchored attempt at a place finds what the free search finds when it starts there,
// and the free search from a place tries each later place in turn.
//
// Pure; the patterns are immutable and the helpers keep no state between calls.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "blocchi.h"
#include "prefiltro/prefiltro.h"
#include "shared_types/pattern.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::ancorata {

// `sorgente` tied to the start of the search: \G(?:sorgente). Same groups, same matches at a place.
pattern::Pattern ancora(std::string_view sorgente);

// An ASCII letter, digit or "_": a word character whatever the pattern's options.
inline bool byte_di_parola(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
         byte == '_';
}

// False when the character before `pos` is surely a word character, so that no \b can stand at
// `pos` before a word character; true otherwise (also when the character is not ASCII).
inline bool puo_iniziare_parola(std::string_view testo, std::size_t pos) {
  return pos == 0 || !byte_di_parola(static_cast<unsigned char>(testo[pos - 1]));
}

inline bool cifra_ascii(unsigned char byte) {
  return byte >= '0' && byte <= '9';
}

// The ASCII word characters among 16 bytes, one bit each.
inline unsigned maschera_di_parola(blocchi::Sedici blocco) {
  return (blocco.tra('0', '9') | blocco.tra('A', 'Z') | blocco.tra('a', 'z') | blocco.uguali('_')).bit();
}

// The offset of the first of the sixteen bytes at `byte` that is an ASCII digit or at least
// `soglia`, or 16: the walks that look for digits skip the rest of a text this way.
inline std::size_t prima_cifra_o_da(const unsigned char* byte, unsigned char soglia) {
  const auto blocco = blocchi::Sedici::leggi(reinterpret_cast<const char*>(byte));
  return (blocco.tra('0', '9') | blocco.almeno(soglia)).primo();
}

// The first place at or after `pos` that holds an ASCII digit or a byte at least `soglia`, or the
// text's length; sixteen bytes at a time, then byte by byte near the end.
inline std::size_t prossima_cifra_o_da(std::string_view testo, std::size_t pos, unsigned char soglia) {
  constexpr std::size_t BLOCCO = 16;
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const std::size_t primo = prima_cifra_o_da(byte + pos, soglia);
    if (primo < BLOCCO) return pos + primo;
  }
  while (pos < testo.size() && !cifra_ascii(byte[pos]) && byte[pos] < soglia) ++pos;
  return std::min(pos, testo.size());
}

// Case-insensitive keywords as a pattern under (?i) sees them: ASCII letters in either case, "s"
// also as U+017F, "k" also as U+212A, and a lower-case Latin-1 letter also as its capital.
// A keyword's first four bytes (fewer when shorter) with the case bits of its letters and a mask
// of the bytes it has; a zero mask where they are not all ASCII. `esclusa` tells from them alone,
// where it can, that the keyword does not begin at a place.
struct PrimiQuattro {
  std::uint32_t valore = 0;
  std::uint32_t minuscole = 0;
  std::uint32_t maschera = 0;

  explicit PrimiQuattro(std::string_view parola = {});
  bool esclusa(std::string_view testo, std::size_t pos) const {
    constexpr std::uint32_t ALTI = 0x80808080U;  // the high bit of each of four bytes
    if (maschera == 0 || pos + sizeof(std::uint32_t) > testo.size()) return false;
    std::uint32_t letti = 0;
    std::memcpy(&letti, testo.data() + pos, sizeof(letti));
    // Bytes that are all ASCII and differ from the keyword's first ones rule it out; any other
    // byte there may still be a long s or a Kelvin sign.
    return (letti & maschera & ALTI) == 0 && ((letti | minuscole) & maschera) != valore;
  }
};

class ParoleIniziali {
 public:
  // Requires keywords in lower case.
  ParoleIniziali(std::span<const std::string_view> parole, bool a_inizio_di_parola);

  // The first place at or after `da` where a keyword begins (after no ASCII word character when
  // asked for), or npos.
  std::size_t prossima(std::string_view testo, std::size_t da) const;
  // The end of the keyword that begins at `pos`, or npos when none does (the first in list order).
  std::size_t fine_della_parola(std::string_view testo, std::size_t pos) const;

 private:
  bool puo_cominciare(std::string_view testo, std::size_t pos) const;
  std::size_t prossima_a_inizio(std::string_view testo, std::size_t da) const;

  std::vector<std::string> parole_;
  // For each byte of the text, the keywords that can begin with it, in list order.
  std::array<std::vector<std::size_t>, 256> per_primo_byte_{};
  std::array<bool, 256> primi_{};
  // The first two bytes of the keywords in lower case, when both are ASCII (index 128 * a + b):
  // a cheap refusal before the keywords are compared.
  std::array<bool, 128 * 128> coppie_{};
  std::vector<PrimiQuattro> quattro_;
  bool a_inizio_di_parola_;
  // What the walk over word starts may skip: no keyword begins with an ASCII byte that is not a
  // word character, and, when `primi_non_ascii_` is false, none with a byte from 0x80 up.
  bool primi_di_parola_ = true;
  bool primi_non_ascii_ = false;
};

inline constexpr unsigned char PRIMO_DI_PIU_BYTE = 0xC0;  // bytes 0x80 to 0xBF continue a character
inline constexpr unsigned char LATINO_1 = 0xC3;           // lead byte of U+00C0..U+00FF
inline constexpr unsigned char PUNTEGGIATURA = 0xE2;      // with 0x80: U+2000..U+203F (quotes, dashes)
inline constexpr unsigned char SECONDO_DI_PUNTEGGIATURA = 0x80;

// Whether a decimal digit or another numeric character begins a word at `pos`. Two frequent
// ranges hold no numeric character and are not decoded: the Latin-1 letters U+00C0..U+00FF (lead
// byte C3) and the punctuation U+2000..U+203F (E2 80).
inline bool cifra_a_inizio(std::string_view testo, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(testo[pos]);
  if (cifra_ascii(byte)) return puo_iniziare_parola(testo, pos);
  if (byte < PRIMO_DI_PIU_BYTE || byte == LATINO_1) return false;
  if (byte == PUNTEGGIATURA && pos + 1 < testo.size() &&
      static_cast<unsigned char>(testo[pos + 1]) == SECONDO_DI_PUNTEGGIATURA) {
    return false;
  }
  return unicode::numerico(utf8::decodifica(testo, pos)) && puo_iniziare_parola(testo, pos);
}

// The first place at or after `da` that holds a decimal digit (an ASCII one, or any numeric
// character) after no ASCII word character, or npos: where a pattern that opens with \b\d may match.
std::size_t prossima_cifra_a_inizio(std::string_view testo, std::size_t da);

// The length of U+017F or U+212A at `pos` (the two characters that (?i) reads as ASCII
// letters), or 0. Requires pos <= testo.size().
std::size_t lettera_piegata(std::string_view testo, std::size_t pos);

// The places, in order, where a short code of letters then digits may begin: a letter (as
// (?i)[A-Z] reads it) after no ASCII word character, with a digit one, two or three characters on
// ("CA12345", "A1B", "AB 123"), a blank or hyphen before a third-place digit. Where a character
// that is not ASCII makes the shape unsure, the place is kept.
std::vector<std::size_t> posti_di_sigla(std::string_view testo);

// A `prossimo` for `tutte_dove` over places computed beforehand (in order); `posti` must outlive it.
inline auto dai_posti(const std::vector<std::size_t>& posti) {
  return [&posti](std::string_view, std::size_t da) {
    const auto dopo = std::lower_bound(posti.begin(), posti.end(), da);
    return dopo == posti.end() ? std::string_view::npos : *dopo;
  };
}

// The number of ASCII digits from `pos` on.
std::size_t cifre_da(std::string_view testo, std::size_t pos);

// `libero` over `testo` as `prefiltro::tutte_filtrate` finds it, trying `ancorato` (the same
// source under `ancora`) only at the places `prossimo(testo, da)` gives: the first place at or
// after `da` where a match may begin, or npos. Every place where a match begins must be given.
template <class Prossimo>
std::expected<std::vector<pattern::Match>, pattern::PatternError> tutte_dove(const pattern::Pattern& libero,
                                                                             const pattern::Pattern& ancorato,
                                                                             std::string_view testo,
                                                                             Prossimo&& prossimo) {
  std::vector<pattern::Match> trovate;
  if (!prefiltro::prefiltro_di(libero).puo_combaciare(*prefiltro::indice_di(testo))) return trovate;
  std::size_t da = 0;
  while (da <= testo.size()) {
    const std::size_t posto = prossimo(testo, da);
    if (posto == std::string_view::npos || posto > testo.size()) break;
    auto trovato = ancorato.cerca(testo, posto);
    if (!trovato) return std::unexpected(std::move(trovato.error()));
    if (!trovato->has_value()) {
      da = posto < testo.size() ? utf8::avanza(testo, posto) : testo.size() + 1;
      continue;
    }
    pattern::Match& m = **trovato;
    if (m.end() > m.start()) {
      da = m.end();
    } else {
      da = m.end() < testo.size() ? utf8::avanza(testo, m.end()) : testo.size() + 1;
    }
    trovate.push_back(std::move(m));
  }
  return trovate;
}

// `tutte_dove` over the places `posti_di(testo)` gives. The places are walked for, and the
// anchored pattern (`ancorato()`) compiled, only once the words of the text leave a match possible
// (most texts rule the pattern out at once).
template <class Ancorato, class PostiDi>
std::expected<std::vector<pattern::Match>, pattern::PatternError> tutte_sui_posti(
    const pattern::Pattern& libero, Ancorato ancorato, std::string_view testo, PostiDi posti_di) {
  if (!prefiltro::prefiltro_di(libero).puo_combaciare(*prefiltro::indice_di(testo))) {
    return std::vector<pattern::Match>{};
  }
  const std::vector<std::size_t> posti = posti_di(testo);
  return tutte_dove(libero, ancorato(), testo, dai_posti(posti));
}

// ---- Many keywords in one pass.

// Keywords found together: for each of them (lower case), the places in order where it begins
// as `ParoleIniziali` reads it (after no ASCII word character when asked for), that is the
// places that `ParoleIniziali({parola}, a_inizio_di_parola).prossima` gives one by one, found for
// every keyword in a single walk over the text. Built once, used for many texts.
class PostiDelleParole {
 public:
  PostiDelleParole(std::span<const std::string_view> parole, bool a_inizio_di_parola);

  // One list per keyword, in the order given.
  std::vector<std::vector<std::size_t>> in(std::string_view testo) const;
  // The same for the keywords marked in `cercate` (one mark per keyword); the others' lists stay
  // empty, and with none marked the text is not read.
  std::vector<std::vector<std::size_t>> in(std::string_view testo, const std::vector<bool>& cercate) const;

 private:
  std::vector<std::string> parole_;
  std::array<std::vector<std::size_t>, 256> per_primo_byte_{};  // as in `ParoleIniziali`
  std::array<std::vector<std::size_t>, 256> corte_{};           // the one-byte keywords by byte
  // The keywords whose first two bytes are the ASCII pair a b are per_coppia_[inizio_coppia_[k]
  // .. inizio_coppia_[k + 1]) with k = 128 * a + b.
  std::vector<std::uint32_t> inizio_coppia_;
  std::vector<std::uint32_t> per_coppia_;
  // Cheap refusals before the tables above: bytes that begin no keyword, pairs that open none.
  std::array<bool, 256> primi_{};
  std::vector<char> coppie_;
  std::vector<PrimiQuattro> quattro_;
  bool a_inizio_di_parola_;

  std::vector<char> terne_che_aprono(const std::vector<char>& da_cercare) const;
};

// The places of `posti` (each list in order) merged into one list in order, without repeats.
std::vector<std::size_t> unione_dei_posti(std::span<const std::vector<std::size_t>* const> posti);

}  // namespace mirvessa::detection::rules::ancorata
