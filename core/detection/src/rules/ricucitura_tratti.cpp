// The stretches of the re-joined view that each recogniser reads again: around every joint a
// candidate of its kind may cross, cut at bytes that no candidate holds.
#include "rules/ricucitura_interno.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "blocchi.h"
#include "detection/rules/codice_fiscale.h"
#include "detection/rules/contesto.h"
#include "rules/della_scansione.h"
#include "rules/intervalli.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"
namespace mirvessa::detection::rules::ricucitura {

namespace {

// Bytes that no candidate of the six recognisers holds (their patterns read letters, digits,
// blanks, line breaks, no-break spaces and ". - / _ % + @") and that are no word character: no
// search runs through one, and next to one the word boundaries are those at the edge of a text.
// The patterns of obfuscated addresses read more, but what they find is never validated.
constexpr std::array<bool, 256> BARRIERE = [] {
  std::array<bool, 256> barriere{};
  for (int b = 0; b < 0x20; ++b) barriere[b] = b != '\t' && b != '\n' && b != '\v' && b != '\f' && b != '\r';
  for (const char c : std::string_view(",;:!?\"'#$&*<=>\\^`|~\x7f"))
    barriere[static_cast<unsigned char>(c)] = true;
  return barriere;
}();

bool barriera(char c) {
  return BARRIERE[static_cast<unsigned char>(c)];
}

bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}

bool maiuscola_o_cifra(char c) {
  return cifra_ascii(c) || (c >= 'A' && c <= 'Z');
}

// The ASCII letters and digits among the sixteen bytes at `byte`, one bit each, lowest first.
unsigned alfanumerici_del_blocco(const char* byte) {
  const auto blocco = blocchi::Sedici::leggi(byte);
  // With the bit of lower case set, a capital reads as its small letter and no other byte as one.
  return ((blocco | 0x20).tra('a', 'z') | blocco.tra('0', '9')).bit();
}

// The characters other than ASCII ones that caseless matching may read as ASCII letters: the long
// s, the Kelvin sign, the dotted and the dotless i.
constexpr std::array<std::string_view, 4> VARIANTI_DI_LETTERE{"\u017f", "\u212a", "\u0130", "\u0131"};

// Whether a validated tax code without separators can cross the joint at `giuntura`. Such a code
// is a whole word of sixteen characters: its pattern needs a word boundary on both sides, and the
// search restarts inside a word only right after a refused candidate, which would have had to end
// inside the same run. So through the joint it is the run of ASCII letters and digits, unless a
// character that reads as a letter goes on from it; any other character next to the run either
// ends the word or makes it one no code can be.
bool codice_senza_separatori_possibile(std::string_view v, std::size_t giuntura) {
  // The run through the joint, or enough of it to know it is longer than a code.
  std::size_t inizio = giuntura;
  std::size_t fine = giuntura;
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  if (giuntura >= BLOCCO + 1 && giuntura + BLOCCO + 1 <= v.size()) {
    const auto prima = static_cast<std::uint16_t>(alfanumerici_del_blocco(v.data() + giuntura - BLOCCO));
    const auto dopo = static_cast<std::uint16_t>(alfanumerici_del_blocco(v.data() + giuntura));
    std::size_t indietro = static_cast<std::size_t>(std::countl_one(prima));
    if (indietro == BLOCCO && alfanumerico_ascii(v[giuntura - BLOCCO - 1])) ++indietro;
    std::size_t avanti = static_cast<std::size_t>(std::countr_one(dopo));
    if (avanti == BLOCCO && alfanumerico_ascii(v[giuntura + BLOCCO])) ++avanti;
    if (indietro + avanti > CARATTERI_DEL_CODICE) return false;
    inizio = giuntura - indietro;
    fine = giuntura + avanti;
  } else {
    while (inizio > 0 && giuntura - inizio <= CARATTERI_DEL_CODICE && alfanumerico_ascii(v[inizio - 1]))
      --inizio;
    while (fine < v.size() && fine - inizio <= CARATTERI_DEL_CODICE && alfanumerico_ascii(v[fine])) ++fine;
    if (fine - inizio > CARATTERI_DEL_CODICE) return false;
  }
  // The variants are not ASCII.
  const bool non_ascii_accanto = (inizio > 0 && static_cast<unsigned char>(v[inizio - 1]) >= 0x80) ||
                                 (fine < v.size() && static_cast<unsigned char>(v[fine]) >= 0x80);
  const std::string_view prima = v.substr(0, inizio);
  const std::string_view dopo = v.substr(fine);
  if (non_ascii_accanto &&
      std::any_of(VARIANTI_DI_LETTERE.begin(), VARIANTI_DI_LETTERE.end(),
                  [&](std::string_view c) { return prima.ends_with(c) || dopo.starts_with(c); })) {
    return true;
  }
  if (fine - inizio != CARATTERI_DEL_CODICE) return false;
  std::string parola(v.substr(inizio, fine - inizio));
  for (char& c : parola) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return codice_fiscale::come_validato(parola) != 3;
}

constexpr Classe SEPARATORI_ASCII = classe_di(" \t.-/\r\n", false);

bool separatore_ascii(char c) {
  return SEPARATORI_ASCII[static_cast<unsigned char>(c)];
}

// Up to three separators (the run a tax code or an IBAN may have between two of its characters)
// from `pos` forward: the offset after them, or nullopt when there are more.
std::optional<std::size_t> dopo_i_separatori(std::string_view v, std::size_t pos) {
  for (int contati = 0; pos < v.size(); ++contati) {
    std::size_t lunghezza = 0;
    if (separatore_ascii(v[pos])) {
      lunghezza = 1;
    } else if (v[pos] == '\xC2' && pos + 1 < v.size() && v[pos + 1] == '\xA0') {  // U+00A0
      lunghezza = 2;
    } else {
      break;
    }
    if (contati == 3) return std::nullopt;
    pos += lunghezza;
  }
  return pos;
}

// The same run backwards from `pos`: the offset where it begins.
std::optional<std::size_t> prima_dei_separatori(std::string_view v, std::size_t pos) {
  for (int contati = 0; pos > 0; ++contati) {
    std::size_t lunghezza = 0;
    if (separatore_ascii(v[pos - 1])) {
      lunghezza = 1;
    } else if (v[pos - 1] == '\xA0' && pos >= 2 && v[pos - 2] == '\xC2') {  // U+00A0
      lunghezza = 2;
    } else {
      break;
    }
    if (contati == 3) return std::nullopt;
    pos -= lunghezza;
  }
  return pos;
}

// Where the tail of a well-formed tax code ends when its seventh character is the ASCII digit at
// `pos`: ten characters up to three separators apart, ASCII digits where the code's digits stand
// ("DDLDDLDDDL") and no ASCII digit where its letters stand. No separator is one of its characters,
// so the pattern can read them only one way. Nullopt when no well-formed code has its seventh
// character there.
std::optional<std::size_t> fine_della_coda(std::string_view v, std::size_t pos) {
  constexpr std::string_view CODA = "DDLDDLDDDL";
  for (std::size_t i = 0; i < CODA.size(); ++i) {
    if (i > 0) {
      const std::optional<std::size_t> dopo = dopo_i_separatori(v, pos);
      if (!dopo) return std::nullopt;
      pos = *dopo;
    }
    if (pos >= v.size() || cifra_ascii(v[pos]) != (CODA[i] == 'D')) return std::nullopt;
    pos = utf8::avanza(v, pos);
  }
  return pos;
}

// Where the first character of that code stands: six characters before the seventh, up to three
// separators apart, each an ASCII letter or a character that is not ASCII (which may be a case
// variant of one). Read backwards as the pattern reads them forwards, one way only. Nullopt when
// the six are not there.
std::optional<std::size_t> inizio_della_testa(std::string_view v, std::size_t pos) {
  constexpr int LETTERE_DI_TESTA = 6;
  for (int i = 0; i < LETTERE_DI_TESTA; ++i) {
    const std::optional<std::size_t> prima = prima_dei_separatori(v, pos);
    if (!prima || *prima == 0) return std::nullopt;
    pos = *prima - 1;
    const auto byte = static_cast<unsigned char>(v[pos]);
    if (byte < 0x80) {
      if (!((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z')) return std::nullopt;
    } else {
      while (pos > 0 && (static_cast<unsigned char>(v[pos]) & 0xC0) == 0x80) --pos;
    }
  }
  return pos;
}

// Whether the ASCII digit at `pos` can be the first check digit of an Italian IBAN: another ASCII
// digit after it and "IT" before it, up to three separators apart (a character that is not ASCII
// may be a case variant of either letter). Returns where the "I" starts.
std::optional<std::size_t> inizio_di_iban_italiano(std::string_view v, std::size_t pos) {
  const std::optional<std::size_t> seconda = dopo_i_separatori(v, pos + 1);
  if (!seconda || *seconda >= v.size() || !cifra_ascii(v[*seconda])) return std::nullopt;
  std::optional<std::size_t> lettera = prima_dei_separatori(v, pos);
  for (const char attesa : {'t', 'i'}) {
    if (!lettera || *lettera == 0) return std::nullopt;
    std::size_t inizio = *lettera - 1;
    if (static_cast<unsigned char>(v[inizio]) < 0x80) {
      if ((v[inizio] | 0x20) != attesa) return std::nullopt;
    } else {
      while (inizio > 0 && (static_cast<unsigned char>(v[inizio]) & 0xC0) == 0x80) --inizio;
    }
    if (attesa == 'i') return inizio;
    lettera = prima_dei_separatori(v, inizio);
  }
  return std::nullopt;
}

// Where an Italian IBAN starting at `inizio` ends: its pattern reads 27 characters ("IT", two
// digits, a letter, 22 letters or digits), up to three separators between two of them, and no
// separator is one of its characters, so the pattern can read them only one way. A character that
// is not ASCII may be a case variant of a letter and is read as one. Nullopt when no IBAN can start
// there.
std::optional<std::size_t> fine_di_iban_italiano(std::string_view v, std::size_t inizio) {
  constexpr std::string_view FORMA = "ITDDLAAAAAAAAAAAAAAAAAAAAAA";
  std::size_t pos = inizio;
  for (std::size_t i = 0; i < FORMA.size(); ++i) {
    if (i > 0) {
      const std::optional<std::size_t> dopo = dopo_i_separatori(v, pos);
      if (!dopo) return std::nullopt;
      pos = *dopo;
    }
    if (pos >= v.size()) return std::nullopt;
    const char c = v[pos];
    if (static_cast<unsigned char>(c) < 0x80) {
      const char minuscola = static_cast<char>(c | 0x20);
      const bool lettera = minuscola >= 'a' && minuscola <= 'z';
      const bool ok = FORMA[i] == 'D'   ? cifra_ascii(c)
                      : FORMA[i] == 'L' ? lettera
                      : FORMA[i] == 'A' ? lettera || cifra_ascii(c)
                                        : minuscola == (FORMA[i] | 0x20);
      if (!ok) return std::nullopt;
    } else if (FORMA[i] == 'D' || static_cast<unsigned char>(c) >= 0xF0) {
      return std::nullopt;  // no digit, and no letter's case variant, is so long
    }
    pos = utf8::avanza(v, pos);
  }
  return pos;
}

// How far a candidate can reach, in bytes: a tax code from its seventh character back to its start
// (six characters of up to three bytes, six runs of up to three two-byte separators) and on to its
// end (ten characters, seven of them ASCII digits, nine runs); an Italian IBAN from its start (27
// characters, 26 runs); a foreign IBAN (two letters, two digits of up to four bytes, nine groups of
// four after a no-break space); a card number of free groups (six digits of up to four bytes, then
// eight groups of six after three separators); a VAT number with its "IT".
constexpr std::size_t CODICE_PRIMA_DELLA_CIFRA = 6 * 3 + 6 * 3 * 2;
constexpr std::size_t CODICE_DALLA_CIFRA = 7 + 3 * 3 + 9 * 3 * 2;
constexpr std::size_t LUNGHEZZA_IBAN = 27 * 3 + 26 * 3 * 2;
constexpr std::size_t LUNGHEZZA_IBAN_ESTERO = 2 + 2 * 4 + 9 * (2 + 4);
constexpr std::size_t LUNGHEZZA_CARTA = 6 * 4 + 8 * (3 + 6 * 4);
constexpr std::size_t LUNGHEZZA_PARTITA_IVA = 13;
// The digits of a card number at least.
constexpr std::size_t CIFRE_DI_CARTA = 13;
// The context the labels before a candidate are looked for in: fifty characters of up to four bytes.
constexpr std::size_t MARGINE_ETICHETTA = 4 * FINESTRA_ETICHETTA;

// The first ASCII digit at or after `pos`, or the length of `v`, sixteen bytes at a time (0xFF
// stands in no UTF-8 text).
std::size_t prossima_cifra(std::string_view v, std::size_t pos) {
  return ancorata::prossima_cifra_o_da(v, pos, 0xFF);
}

// The barriers around joints asked for in text order, found by walking the view from the joints;
// over all the questions no byte is walked more than a few times.
class Barriere {
 public:
  explicit Barriere(std::string_view v) : v_(v) {}

  // From the barrier before `giuntura` (or the start of the view) to right after the one after it
  // (or the end of the view).
  Tratto attorno(std::size_t giuntura) {
    if (!cercata_ || giuntura > dopo_) {
      // The barrier after the previous joint, if any, bounds the walk back.
      const std::size_t fondo = cercata_ ? dopo_ : 0;
      std::size_t pos = giuntura;
      while (pos > fondo && !barriera(v_[pos - 1])) --pos;
      prima_ = pos > 0 && barriera(v_[pos - 1]) ? pos - 1 : 0;
      pos = giuntura;
      while (pos < v_.size() && !barriera(v_[pos])) ++pos;
      dopo_ = pos;
      cercata_ = true;
    }
    return {prima_, dopo_ < v_.size() ? dopo_ + 1 : v_.size()};
  }

  // The last barrier at or before `pos`, or 0 when there is none; `pos` never decreases from one
  // question to the next.
  std::size_t ultima_fino_a(std::size_t pos) {
    std::size_t trovata = ultima_;
    for (std::size_t i = pos + 1; i > chiesta_ + 1; --i) {
      if (barriera(v_[i - 1])) {
        trovata = i - 1;
        break;
      }
    }
    chiesta_ = pos;
    ultima_ = trovata;
    return trovata;
  }

 private:
  std::string_view v_;
  std::size_t prima_ = 0;
  bool cercata_ = false;     // whether a joint was asked for
  std::size_t dopo_ = 0;     // the barrier at or after the last joint, or the view length
  std::size_t chiesta_ = 0;  // the last position asked to ultima_fino_a
  std::size_t ultima_ = 0;   // its answer
};

// The places where the labels a stitched card or VAT number needs could stand, found in the view as
// the questions come. The label test reads the lower case of the text before the candidate: an ASCII
// letter lower-cases to itself in lower case, and the only other characters whose lower case holds
// an ASCII letter are the dotted capital I ("i" and a combining dot) and the Kelvin sign ("k"); so
// each label's characters are looked for in ASCII in either case, an "i" also as the dotted capital.
// That finds every place the test can find, and maybe more.
class EtichetteVicine {
 public:
  EtichetteVicine(std::string_view v, std::span<const std::string_view> etichette)
      : v_(v), etichette_(etichette) {
    for (const std::string_view etichetta : etichette) {
      const char c = etichetta.front();
      iniziali_[static_cast<unsigned char>(c)] = true;
      if (c >= 'a' && c <= 'z') iniziali_[static_cast<unsigned char>(c - 'a' + 'A')] = true;
      if (c == 'i') iniziali_[0xC4] = true;  // the dotted capital I
    }
  }

  // Whether a label lies within [da, a); neither bound decreases from one question to the next.
  bool dentro(std::size_t da, std::size_t a) {
    for (std::size_t pos = std::max(letto_, da); pos < a; ++pos) {
      if (!iniziali_[static_cast<unsigned char>(v_[pos])]) continue;
      for (const std::string_view etichetta : etichette_) {
        if (const std::optional<std::size_t> fine = etichetta_a(pos, etichetta))
          trovate_.emplace_back(pos, *fine);
      }
    }
    letto_ = std::max(letto_, a);
    for (auto t = trovate_.rbegin(); t != trovate_.rend() && t->first >= da; ++t) {
      if (t->second <= a) return true;
    }
    return false;
  }

 private:
  std::optional<std::size_t> etichetta_a(std::size_t pos, std::string_view etichetta) const {
    for (const char atteso : etichetta) {
      if (pos >= v_.size()) return std::nullopt;
      const char c = v_[pos];
      if (c == atteso || (atteso >= 'a' && atteso <= 'z' && c == atteso - 'a' + 'A')) {
        ++pos;
      } else if (atteso == 'i' && v_.substr(pos, 2) == "\u0130") {
        pos += 2;
      } else {
        return std::nullopt;
      }
    }
    return pos;
  }

  std::string_view v_;
  std::span<const std::string_view> etichette_;
  std::array<bool, 256> iniziali_{};                          // the bytes a label can start with
  std::size_t letto_ = 0;                                     // every place before it was looked at
  std::vector<std::pair<std::size_t, std::size_t>> trovate_;  // the labels' spans, by start
};

// Bytes an address without obfuscation is made of: ASCII letters and digits and "._%+-@".
constexpr Classe DI_INDIRIZZO = classe_di("._%+-@", true);

bool di_indirizzo(char c) {
  return DI_INDIRIZZO[static_cast<unsigned char>(c)];
}

bool chiocciola(char c) {
  return c == '@';
}

// Bytes a card number is made of: ASCII digits, its separators, and the bytes of characters that are
// not ASCII, which may be digits; of them, those that start a character may be one of its digits.
bool di_carta(char c) {
  return cifra_ascii(c) || c == ' ' || c == '\t' || c == '-' || static_cast<unsigned char>(c) >= 0x80;
}

bool forse_cifra(char c) {
  return cifra_ascii(c) || static_cast<unsigned char>(c) >= 0xC0;
}

// The bytes a VAT number is made of: ASCII digits and the capitals that pass for digits. A table:
// the runs through every joint are read byte by byte.
constexpr Classe DI_PARTITA_IVA = classe_di("0123456789OIDQLZSGTB", false);

bool di_partita_iva(char c) {
  return DI_PARTITA_IVA[static_cast<unsigned char>(c)];
}

// The runs of bytes of one kind through the joints asked for in text order, each with a count of
// its bytes of a second kind; no byte is read more than twice.
template <bool (*della_serie)(char), bool (*contato)(char)>
class Serie {
 public:
  explicit Serie(std::string_view v) : v_(v) {}

  // Of the run through `giuntura`, where both bytes around it belong to a run.
  std::size_t contati(std::size_t giuntura) {
    if (giuntura >= fine_) {
      std::size_t inizio = giuntura;
      while (inizio > fine_ && della_serie(v_[inizio - 1])) --inizio;
      std::size_t fine = giuntura;
      while (fine < v_.size() && della_serie(v_[fine])) ++fine;
      contati_ =
          static_cast<std::size_t>(std::count_if(v_.begin() + static_cast<std::ptrdiff_t>(inizio),
                                                 v_.begin() + static_cast<std::ptrdiff_t>(fine), contato));
      fine_ = fine;
    }
    return contati_;
  }

 private:
  std::string_view v_;
  std::size_t fine_ = 0;  // where the last run read ends
  std::size_t contati_ = 0;
};

// Whether a foreign IBAN can start before `giuntura` near enough to reach past it: two capitals, then
// an ASCII digit or a character that is not ASCII, where a word can start.
bool inizio_estero_prima(std::string_view v, std::size_t giuntura) {
  for (std::size_t inizio = giuntura > LUNGHEZZA_IBAN_ESTERO ? giuntura - LUNGHEZZA_IBAN_ESTERO : 0;
       inizio < giuntura && inizio + 2 < v.size(); ++inizio) {
    if (v[inizio] >= 'A' && v[inizio] <= 'Z' && v[inizio + 1] >= 'A' && v[inizio + 1] <= 'Z' &&
        forse_cifra(v[inizio + 2]) && ancorata::puo_iniziare_parola(v, inizio)) {
      return true;
    }
  }
  return false;
}

// Whether the byte at `pos` can be part of an address the plain pattern reads: an address byte, or a
// blank, a tab or a byte of a no-break space right before or after an "@".
bool nell_indirizzo(std::string_view v, std::size_t pos) {
  const char c = v[pos];
  if (di_indirizzo(c)) return true;
  std::size_t lunghezza = 0;
  std::size_t inizio = pos;
  if (c == ' ' || c == '\t') {
    lunghezza = 1;
  } else if (v.substr(pos, 2) == "\u00a0") {
    lunghezza = 2;
  } else if (pos > 0 && v.substr(pos - 1, 2) == "\u00a0") {
    lunghezza = 2;
    inizio = pos - 1;
  } else {
    return false;
  }
  return (inizio > 0 && v[inizio - 1] == '@') ||
         (inizio + lunghezza < v.size() && v[inizio + lunghezza] == '@');
}

// What the address recognisers have to read for an address through `giuntura`. The matches of the
// plain pattern, which alone are validated, are made of the bytes above; the search for one reads
// back to the byte before its local part or to the end of the match before it, so a run of those
// bytes gives the same matches on its own as in the whole view. The run is taken with the
// character on either side of it, and with the forty characters before it when an "<" stands right
// before it (a message identifier in a header field), back to a character of no such run.
// The run is read once for all the joints inside it: lines of one address each make one run of the
// whole view, and reading it again from every joint would cost the square of the text.
class TrattiDiIndirizzo {
 public:
  explicit TrattiDiIndirizzo(std::string_view v) : v_(v) {}

  Tratto attorno(std::size_t giuntura) {
    // Every byte of [inizio_, fine_) is in an address and neither byte beyond is: from any joint
    // in [inizio_, fine_] the walks below stop at the same two ends.
    if (letto_ && inizio_ <= giuntura && giuntura <= fine_) return tratto_;
    constexpr std::size_t FINESTRA_INTESTAZIONE = 40;
    std::size_t inizio = giuntura;
    while (inizio > 0 && nell_indirizzo(v_, inizio - 1)) --inizio;
    std::size_t fine = giuntura;
    while (fine < v_.size() && nell_indirizzo(v_, fine)) ++fine;
    letto_ = true;
    inizio_ = inizio;
    fine_ = fine;
    if (inizio > 0 && v_[inizio - 1] == '<') {
      for (std::size_t contati = 0; inizio > 0 && contati < FINESTRA_INTESTAZIONE; ++contati) {
        inizio = utf8::arretra(v_, inizio);
      }
      while (inizio > 0 && nell_indirizzo(v_, inizio - 1)) --inizio;
    }
    tratto_ = {inizio > 0 ? utf8::arretra(v_, inizio) : 0,
               fine < v_.size() ? utf8::avanza(v_, fine) : v_.size()};
    return tratto_;
  }

 private:
  std::string_view v_;
  bool letto_ = false;
  std::size_t inizio_ = 0;  // the last run read
  std::size_t fine_ = 0;
  Tratto tratto_{};
};

// Sorted by start, the stretches that overlap or touch made one.
std::vector<Tratto> uniti(std::vector<Tratto> tratti) {
  // Widened stretches may reach back past earlier ones.
  std::sort(tratti.begin(), tratti.end(),
            [](const Tratto& a, const Tratto& b) { return a.inizio < b.inizio; });
  std::vector<Tratto> risultato;
  for (const Tratto& t : tratti) {
    if (!risultato.empty() && t.inizio <= risultato.back().fine) {
      risultato.back().fine = std::max(risultato.back().fine, t.fine);
    } else {
      risultato.push_back(t);
    }
  }
  return risultato;
}

}  // namespace

Tratti tratti_da_cercare(const Vista& vista) {
  const std::string_view v = vista.testo;
  struct Codice {
    std::size_t cifra;  // its seventh character
    Tratto tratto;
  };
  // Whether a joint lies strictly inside [inizio, fine).
  const auto con_giuntura = [&](std::size_t inizio, std::size_t fine) {
    const auto dopo = prima_giuntura_dopo(vista, inizio);
    return dopo != vista.giunture.end() && dopo->first < fine;
  };
  std::vector<Codice> codici;         // where a well-formed tax code can stand across a joint
  std::vector<Tratto> iban_italiani;  // where an Italian IBAN can
  for (std::size_t pos = prossima_cifra(v, 0); pos < v.size(); pos = prossima_cifra(v, pos + 1)) {
    // Before either digit stands a separator or a letter.
    if (pos > 0 && cifra_ascii(v[pos - 1])) continue;
    if (const auto fine = fine_della_coda(v, pos)) {
      const auto inizio = inizio_della_testa(v, pos);
      if (inizio && con_giuntura(*inizio, *fine)) codici.push_back({pos, {*inizio, *fine}});
    }
    if (const auto inizio = inizio_di_iban_italiano(v, pos)) {
      const auto fine = fine_di_iban_italiano(v, *inizio);
      if (fine && con_giuntura(*inizio, *fine)) iban_italiani.push_back({*inizio, *fine});
    }
  }

  Tratti tratti;
  std::size_t prossimo_codice = 0;
  std::size_t prossimo_iban = 0;
  Barriere barriere(v);
  Serie<di_indirizzo, chiocciola> indirizzi(v);
  TrattiDiIndirizzo tratti_di_indirizzo(v);
  Serie<di_carta, forse_cifra> carte(v);
  Serie<di_partita_iva, di_partita_iva> partite_iva(v);
  EtichetteVicine etichette_carta(v, ETICHETTE_CARTA);
  EtichetteVicine etichette_partita_iva(v, ETICHETTE_PARTITA_IVA);
  const auto etichetta_entro = [](EtichetteVicine& etichette, std::size_t giuntura, std::size_t portata) {
    const std::size_t prima = portata + MARGINE_ETICHETTA;
    return etichette.dentro(giuntura > prima ? giuntura - prima : 0, giuntura);
  };
  for (const auto& [giuntura, trattino] : vista.giunture) {
    // A candidate crossing the joint holds the two characters that meet there, and the joint
    // strictly inside. Each kind is read where one of its kind can cross.
    const char prima = v[giuntura - 1];
    const char dopo = v[giuntura];

    // A validated tax code with separators is well formed: it spans one of the places found above.
    bool codice = false;
    while (prossimo_codice < codici.size() && codici[prossimo_codice].cifra + CODICE_DALLA_CIFRA < giuntura) {
      ++prossimo_codice;
    }
    for (std::size_t k = prossimo_codice;
         !codice && k < codici.size() && codici[k].cifra < giuntura + CODICE_PRIMA_DELLA_CIFRA; ++k) {
      codice = codici[k].tratto.inizio < giuntura && giuntura < codici[k].tratto.fine;
    }
    if (codice || codice_senza_separatori_possibile(v, giuntura))
      tratti.codici_fiscali.push_back(barriere.attorno(giuntura));

    // An Italian IBAN spans one of its places; a foreign one reads only capitals and digits.
    while (prossimo_iban < iban_italiani.size() &&
           iban_italiani[prossimo_iban].inizio + LUNGHEZZA_IBAN < giuntura) {
      ++prossimo_iban;
    }
    bool iban = maiuscola_o_cifra(prima) && maiuscola_o_cifra(dopo) && inizio_estero_prima(v, giuntura);
    for (std::size_t k = prossimo_iban;
         !iban && k < iban_italiani.size() && iban_italiani[k].inizio < giuntura; ++k) {
      iban = iban_italiani[k].fine > giuntura;
    }
    if (iban) tratti.iban.push_back(barriere.attorno(giuntura));

    // A VAT number is a whole run of its bytes, and a card holds at least thirteen digits; across a
    // plain break either is kept only with one of its labels before it.
    if (di_partita_iva(prima) && di_partita_iva(dopo)) {
      const std::size_t lunghezza = partite_iva.contati(giuntura);
      if ((lunghezza == LUNGHEZZA_PARTITA_IVA - 2 || lunghezza == LUNGHEZZA_PARTITA_IVA) &&
          (trattino || etichetta_entro(etichette_partita_iva, giuntura, LUNGHEZZA_PARTITA_IVA))) {
        tratti.partite_iva.push_back(barriere.attorno(giuntura));
      }
    }
    if (cifra_ascii(prima) && cifra_ascii(dopo) && carte.contati(giuntura) >= CIFRE_DI_CARTA &&
        (trattino || etichetta_entro(etichette_carta, giuntura, LUNGHEZZA_CARTA))) {
      // The words that announce a card are read before the candidate, which can start right after
      // the barrier before the joint.
      Tratto tratto = barriere.attorno(giuntura);
      if (tratto.inizio > 0) {
        const std::size_t primo = tratto.inizio + 1;
        tratto.inizio = primo <= MARGINE_ETICHETTA ? 0 : barriere.ultima_fino_a(primo - MARGINE_ETICHETTA);
      }
      tratti.carte.push_back(tratto);
    }

    // A validated address crossing the joint has no blank: it lies in the run of address bytes
    // through the joint, with its "@".
    if (indirizzi.contati(giuntura) > 0) tratti.indirizzi.push_back(tratti_di_indirizzo.attorno(giuntura));
  }

  for (std::vector<Tratto>* lista :
       {&tratti.codici_fiscali, &tratti.iban, &tratti.partite_iva, &tratti.carte, &tratti.indirizzi}) {
    *lista = uniti(std::move(*lista));
  }
  return tratti;
}

}  // namespace mirvessa::detection::rules::ricucitura
