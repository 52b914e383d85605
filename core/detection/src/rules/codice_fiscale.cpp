#include "detection/rules/codice_fiscale.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include <fmt/format.h>

#include "blocchi.h"
#include "detection/rules/contesto.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::codice_fiscale {

namespace {

// Up to three separators between two characters of the code: what typing, layout and OCR put
// between its groups.
constexpr std::string_view SEPARATORE = "[ \\x{a0}\\t.\\-/\\r\\n]{0,3}";

std::string costruisci_cf_regex() {
  const std::string s(SEPARATORE);
  return "(?i)\\b(?:[A-Z]" + s + "){6}(?:[0-9A-Z]" + s + "){2}[A-Z]" + s + "(?:[0-9A-Z]" + s + "){2}[A-Z]" +
         s + "(?:[0-9A-Z]" + s + "){3}[A-Z]\\b";
}

const pattern::Pattern& cf_regex() {
  static const pattern::Pattern CF_REGEX = pattern::Pattern::fisso(costruisci_cf_regex());
  return CF_REGEX;
}

// CF_REGEX_STRETTA, ^[A-Z]{6}\d{2}[A-Z]\d{2}[A-Z]\d{3}[A-Z]$, checked by hand: validation must not
// depend on a search that could hit a limit. It is only ever applied to compacted, upper-cased
// candidates, which hold no digits outside ASCII, so ASCII digits stand for \d.
bool ben_formato(std::string_view candidato) {
  constexpr std::string_view FORMA = "LLLLLLDDLDDLDDDL";
  if (candidato.size() != FORMA.size()) return false;
  for (std::size_t i = 0; i < FORMA.size(); ++i) {
    const char c = candidato[i];
    const bool ok = FORMA[i] == 'L' ? (c >= 'A' && c <= 'Z') : (c >= '0' && c <= '9');
    if (!ok) return false;
  }
  return true;
}

// Conversion values of the characters at odd places of the published algorithm (counted from 1),
// indexed by letter (A..Z); the digits 0..9 use the values of A..J.
constexpr std::array<std::uint8_t, 26> PARITY_TABLE = {
    1, 0, 5, 7, 9, 13, 15, 17, 19, 21, 2, 4, 18, 20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23,
};

constexpr std::array<std::size_t, 7> POSIZIONI_CIFRA = {6, 7, 9, 10, 12, 13, 14};
constexpr std::array<std::size_t, 9> POSIZIONI_LETTERA = {0, 1, 2, 3, 4, 5, 8, 11, 15};
constexpr std::string_view LETTERE_MESE = "ABCDEHLMPRST";

constexpr std::size_t LIMITE_OMOCODIA = 7;
constexpr std::size_t LIMITE_CONFUSIONI = 3;

// OCR digit read at a letter position -> the letter it stands for.
std::optional<char32_t> lettera_da_confusione(char32_t c) {
  switch (c) {
    case U'0':
      return U'O';
    case U'1':
      return U'I';
    case U'2':
      return U'Z';
    case U'5':
      return U'S';
    case U'6':
      return U'G';
    case U'8':
      return U'B';
    default:
      return std::nullopt;
  }
}

std::u32string caratteri(std::string_view testo) {
  std::u32string risultato;
  for (std::size_t pos = 0; pos < testo.size();) {
    std::size_t lunghezza = 0;
    risultato.push_back(utf8::decodifica(testo, pos, &lunghezza));
    pos += lunghezza;
  }
  return risultato;
}

std::string in_utf8(std::u32string_view caratteri) {
  std::string risultato;
  for (const char32_t c : caratteri) utf8::aggiungi(risultato, c);
  return risultato;
}

bool mese_valido(std::string_view candidato) {
  return candidato.size() >= 9 && LETTERE_MESE.find(candidato[8]) != std::string_view::npos;
}

bool cifra_ascii(char32_t c) {
  return c >= U'0' && c <= U'9';
}

// One repair of the digit positions (and, for OCR confusions, of the letter positions); true
// when it made between one and `limite` replacements and gives a valid code.
bool riparazione_riesce(std::u32string caratteri_cf, std::optional<char> (*cifra_da)(char32_t),
                        bool anche_lettere, std::size_t limite) {
  std::size_t sostituzioni = 0;
  for (const std::size_t i : POSIZIONI_CIFRA) {
    if (cifra_ascii(caratteri_cf[i])) continue;
    if (const std::optional<char> cifra = cifra_da(caratteri_cf[i])) {
      caratteri_cf[i] = static_cast<char32_t>(*cifra);
      ++sostituzioni;
    }
  }
  if (anche_lettere) {
    for (const std::size_t i : POSIZIONI_LETTERA) {
      if (const std::optional<char32_t> lettera = lettera_da_confusione(caratteri_cf[i])) {
        caratteri_cf[i] = *lettera;
        ++sostituzioni;
      }
    }
  }
  if (sostituzioni == 0 || sostituzioni > limite) return false;
  const std::string riparato = in_utf8(caratteri_cf);
  return ben_formato(riparato) && mese_valido(riparato) && validate_cf_checksum(riparato);
}

bool ha_separatori(std::string_view testo) {
  return testo.find_first_of(" \t\r\n.-/") != std::string_view::npos ||
         testo.find("\xC2\xA0") != std::string_view::npos;
}

// Upper case as unicode::maiuscolo gives it; ASCII (nearly every candidate) without the library.
std::string in_maiuscolo(std::string testo) {
  const bool ascii =
      std::all_of(testo.begin(), testo.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) return unicode::maiuscolo(testo);
  for (char& c : testo) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return testo;
}

// The refusal below for an ASCII candidate, read straight from the text: it has separators, and
// the seventh character that is not one is no digit, so the compacted form cannot be well formed.
// False for anything else, which the full test decides.
bool sciolto_con_separatori_ascii(std::string_view scritto) {
  bool separato = false;
  std::size_t caratteri = 0;
  char settimo = 0;
  for (const char c : scritto) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '-' || c == '.' || c == '/') {
      separato = true;
      continue;
    }
    if (caratteri++ == 6) settimo = c;
  }
  return separato && !(settimo >= '0' && settimo <= '9');
}

}  // namespace

bool validate_cf_checksum(std::string_view candidato) {
  if (candidato.size() != 16) return false;
  unsigned somma = 0;
  for (std::size_t i = 0; i < 15; ++i) {
    const char c = candidato[i];
    unsigned valore = 0;
    if (c >= '0' && c <= '9') {
      valore = static_cast<unsigned>(c - '0');
    } else if (c >= 'A' && c <= 'Z') {
      valore = static_cast<unsigned>(c - 'A');
    } else {
      return false;
    }
    somma += i % 2 == 0 ? PARITY_TABLE[valore] : valore;
  }
  return candidato[15] == static_cast<char>('A' + somma % 26);
}

std::optional<char> cifra_da_omocodia(char32_t carattere) {
  constexpr std::string_view OMOCODIA = "LMNPQRSTUV";
  if (carattere > 0x7F) return std::nullopt;
  const std::size_t indice = OMOCODIA.find(static_cast<char>(carattere));
  if (indice == std::string_view::npos) return std::nullopt;
  return static_cast<char>('0' + indice);
}

std::optional<char> cifra_da_confusione(char32_t carattere) {
  switch (carattere) {
    case U'B':
      return '8';
    case U'D':
      return '0';
    case U'G':
      return '6';
    case U'I':
      return '1';
    case U'L':
      return '1';
    case U'O':
      return '0';
    case U'Q':
      return '0';
    case U'S':
      return '5';
    case U'T':
      return '7';
    case U'Z':
      return '2';
    default:
      return std::nullopt;
  }
}

std::string in_cifre_da_omocodia(std::string_view candidato) {
  std::u32string caratteri_cf = caratteri(candidato);
  for (const std::size_t i : POSIZIONI_CIFRA) {
    if (i >= caratteri_cf.size()) break;
    if (const std::optional<char> cifra = cifra_da_omocodia(caratteri_cf[i])) {
      caratteri_cf[i] = static_cast<char32_t>(*cifra);
    }
  }
  return in_utf8(caratteri_cf);
}

namespace {

// Whether a candidate can pass one of the tests of come_validato: sixteen bytes, each digit place a
// digit or a letter one of the repairs turns into one, each letter place a letter or a digit the
// OCR repair turns into one, the month place a month letter or such a digit. No repair touches a
// character that is not ASCII, and every test ends on the well-formed shape.
bool forse_validabile(std::string_view candidato) {
  constexpr std::string_view LETTERE_PER_CIFRE = "LMNPQRSTUVBDGIOZ";  // omocodia and OCR
  constexpr std::string_view CIFRE_PER_LETTERE = "012568";            // OCR
  constexpr std::string_view CIFRE_PER_MESI = "58";                   // "S" and "B"
  if (candidato.size() != 16) return false;
  const auto lettera = [](char c) { return c >= 'A' && c <= 'Z'; };
  for (const std::size_t i : POSIZIONI_CIFRA) {
    const char c = candidato[i];
    if (!(c >= '0' && c <= '9') && LETTERE_PER_CIFRE.find(c) == std::string_view::npos) return false;
  }
  for (const std::size_t i : POSIZIONI_LETTERA) {
    const char c = candidato[i];
    if (!lettera(c) && CIFRE_PER_LETTERE.find(c) == std::string_view::npos) return false;
  }
  return LETTERE_MESE.find(candidato[8]) != std::string_view::npos ||
         CIFRE_PER_MESI.find(candidato[8]) != std::string_view::npos;
}

}  // namespace

std::uint8_t come_validato(std::string_view candidato) {
  if (!forse_validabile(candidato)) return 3;
  if (validate_cf_checksum(candidato)) {
    const std::string in_cifre = in_cifre_da_omocodia(candidato);
    if (ben_formato(in_cifre) && mese_valido(in_cifre)) return 0;
  }
  const std::u32string caratteri_cf = caratteri(candidato);
  if (caratteri_cf.size() != 16) return 3;
  if (riparazione_riesce(caratteri_cf, cifra_da_omocodia, false, LIMITE_OMOCODIA)) return 1;
  if (riparazione_riesce(caratteri_cf, cifra_da_confusione, true, LIMITE_CONFUSIONI)) return 2;
  return 3;
}

// Where a kept code can start. A kept candidate either reads as a well-formed code once its
// separators are gone, so its seventh character is an ASCII digit and its first character stands
// where the six letters before that digit begin, or it has no separators: sixteen characters in a
// row, each an ASCII letter or digit or a non-ASCII character (a case variant such as the long s).
constexpr std::size_t CARATTERI_DEL_CODICE = 16;
constexpr std::size_t LETTERE_DI_TESTA = 6;
constexpr std::size_t MASSIMO_SEPARATORI = 3;
constexpr std::size_t MASSIMO_ARRETRAMENTO = 64;

namespace {

// A text is read in blocks of 64 bytes, a class of bytes as bits: bit i for byte `da + i`.
constexpr std::size_t BLOCCO = 64;

bool separatore_ascii(char c) {
  return c == ' ' || c == '\t' || c == '.' || c == '-' || c == '/' || c == '\r' || c == '\n';
}

bool di_serie(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 || ancorata::cifra_ascii(b) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::uint64_t bit_di_cifre(std::string_view testo, std::size_t da) {
  return blocchi::bit_dei_64(testo, da, [](blocchi::Sedici byte) { return byte.tra('0', '9'); });
}

// The bits of the bytes that `di_serie` admits.
std::uint64_t bit_di_serie(std::string_view testo, std::size_t da) {
  // The high bit of a byte from 0x80 up is its own mask.
  return blocchi::bit_dei_64(testo, da, [](blocchi::Sedici byte) {
    return byte.tra('0', '9') | (byte | 0x20).tra('a', 'z') | byte;
  });
}

}  // namespace

class InizioPossibile {
  struct Blocco {
    std::size_t da = SIZE_MAX;
    std::uint64_t bit = 0;
  };

 public:
  explicit InizioPossibile(std::string_view testo)
      : testo_(testo), testa_(prossima_testa(0)), serie_(prossima_serie(0)) {}

  // The first offset at or after `pos` from which the search can be resumed without missing a
  // kept code or changing which candidates are found: no kept code starts before it, and the
  // character before it is an ASCII character that is not a word character (so the word boundary
  // at the start of a search holds there as it does in the whole text), or it is `pos` itself.
  std::size_t da(std::size_t pos) {
    if (testa_ < pos) testa_ = prossima_testa(pos);
    if (serie_ < pos) serie_ = prossima_serie(pos);
    std::size_t limite = std::min({testa_, serie_, testo_.size()});
    if (limite <= pos) return pos;
    // Back to the start of the word; a very long one is not worth the walk.
    const std::size_t fondo =
        std::max(pos, limite > MASSIMO_ARRETRAMENTO ? limite - MASSIMO_ARRETRAMENTO : 0);
    while (limite > fondo && !separa_parole(testo_[limite - 1])) --limite;
    if (limite > pos && separa_parole(testo_[limite - 1])) return limite;
    return pos;
  }

 private:
  static bool separa_parole(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x80 && !di_serie(c) && c != '_';
  }
  // The start of the first well-formed code that can begin at or after `pos`: after each digit
  // that opens a tail, where the six letters before it begin. Codes whose digits come later begin
  // later, since a head holds no digit.
  std::size_t prossima_testa(std::size_t pos) {
    for (std::size_t cifra = prossimo(prime_cifre_, pos, &InizioPossibile::prime_cifre); cifra != SIZE_MAX;
         cifra = prossimo(prime_cifre_, cifra + 1, &InizioPossibile::prime_cifre)) {
      const std::size_t inizio = inizio_della_testa(cifra);
      if (inizio != SIZE_MAX && inizio >= pos && apre_la_coda(cifra)) return inizio;
    }
    return SIZE_MAX;
  }
  // Where the first character of a code stands when its seventh is at `pos`: six characters
  // before, up to three separators apart, each an ASCII letter or a character that is not ASCII
  // (which may be a case variant of one). Separators are no letters, so the pattern reads the six
  // one way only, and backwards they read the same. SIZE_MAX when the six are not there.
  std::size_t inizio_della_testa(std::size_t pos) const {
    for (std::size_t lettere = 0; lettere < LETTERE_DI_TESTA; ++lettere) {
      for (std::size_t separatori = 0;; ++separatori) {
        std::size_t lunghezza = 0;
        if (pos >= 1 && separatore_ascii(testo_[pos - 1])) {
          lunghezza = 1;
        } else if (pos >= 2 && testo_.substr(pos - 2, 2) == "\u00a0") {
          lunghezza = 2;
        } else {
          break;
        }
        if (separatori == MASSIMO_SEPARATORI) return SIZE_MAX;
        pos -= lunghezza;
      }
      if (pos == 0) return SIZE_MAX;
      --pos;
      const auto byte = static_cast<unsigned char>(testo_[pos]);
      if (byte < 0x80) {
        if (!((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z')) return SIZE_MAX;
      } else {
        while (pos > 0 && (static_cast<unsigned char>(testo_[pos]) & 0xC0) == 0x80) --pos;
      }
    }
    return pos;
  }
  // Whether the ten characters from the digit at `pos`, read as a candidate reads them (up to
  // three separators between two of them), can be the tail of a well-formed code: digits where
  // its digits stand ("DD?DD?DDD?"), no ASCII digit where its letters stand. A well-formed code
  // holds ASCII digits at its digit places, and at its letter places characters that upper-case
  // to ASCII letters.
  bool apre_la_coda(std::size_t pos) const {
    constexpr std::string_view CODA = "DDLDDLDDDL";
    for (std::size_t i = 0; i < CODA.size(); ++i) {
      if (i > 0) {
        std::size_t separatori = 0;
        while (separatori <= MASSIMO_SEPARATORI && pos < testo_.size()) {
          if (separatore_ascii(testo_[pos])) {
            ++pos;
          } else if (testo_.substr(pos, 2) == "\u00a0") {
            pos += 2;
          } else {
            break;
          }
          ++separatori;
        }
        if (separatori > MASSIMO_SEPARATORI) return false;
      }
      if (pos >= testo_.size()) return false;
      const bool cifra = ancorata::cifra_ascii(static_cast<unsigned char>(testo_[pos]));
      if (cifra != (CODA[i] == 'D')) return false;
      pos = utf8::avanza(testo_, pos);
    }
    return true;
  }
  // The ASCII digits that follow no ASCII digit: a head holds none.
  std::uint64_t prime_cifre(std::size_t da) {
    const std::uint64_t cifre = bit_di_cifre(testo_, da);
    const bool dopo_cifra = da > 0 && ancorata::cifra_ascii(static_cast<unsigned char>(testo_[da - 1]));
    return cifre & ~(cifre << 1 | std::uint64_t{dopo_cifra});
  }
  // The starts of the runs of sixteen run bytes; such a run may go on into the next block, whose
  // bits are kept for the block after this one.
  std::uint64_t inizi_di_serie(std::size_t da) {
    const auto di_serie = [&](std::size_t inizio) -> std::uint64_t {
      if (inizio >= testo_.size()) return 0;
      if (serie_seguenti_.da != inizio) serie_seguenti_ = {inizio, bit_di_serie(testo_, inizio)};
      return serie_seguenti_.bit;
    };
    std::uint64_t bassi = di_serie(da);
    std::uint64_t alti = di_serie(da + BLOCCO);
    // Runs of two, four, eight, sixteen bytes.
    for (unsigned passo = 1; passo < CARATTERI_DEL_CODICE; passo *= 2) {
      bassi &= bassi >> passo | alti << (64 - passo);
      alti &= alti >> passo;
    }
    return bassi;
  }
  // The first position at or after `pos` whose bit `bit_da` sets, read one block at a time; the
  // block last read is kept in `ultimo`.
  std::size_t prossimo(Blocco& ultimo, std::size_t pos,
                       std::uint64_t (InizioPossibile::*bit_da)(std::size_t)) {
    for (std::size_t da = pos / BLOCCO * BLOCCO; da < testo_.size(); da += BLOCCO) {
      if (ultimo.da != da) ultimo = {da, (this->*bit_da)(da)};
      const std::uint64_t dopo = da < pos ? ultimo.bit >> (pos - da) << (pos - da) : ultimo.bit;
      if (dopo != 0) return da + static_cast<std::size_t>(std::countr_zero(dopo));
    }
    return SIZE_MAX;
  }
  // The start of the first run of sixteen run bytes at or after `pos`.
  std::size_t prossima_serie(std::size_t pos) {
    return prossimo(inizi_di_serie_, pos, &InizioPossibile::inizi_di_serie);
  }

  std::string_view testo_;
  Blocco prime_cifre_;
  Blocco inizi_di_serie_;
  Blocco serie_seguenti_;  // the run bytes of the block last read by `inizi_di_serie`
  std::size_t testa_;
  std::size_t serie_;
};

RisultatoCompatto find_codice_fiscale_compatte(std::string_view testo) {
  Compatte trovati;
  InizioPossibile inizio_possibile(testo);
  std::size_t pos = 0;
  while (pos < testo.size()) {
    pos = inizio_possibile.da(pos);
    // The remainder is a text of its own: a word boundary always holds at its start.
    auto esito = cf_regex().cerca(testo.substr(pos));
    if (!esito) return std::unexpected(std::move(esito.error()));
    if (!esito->has_value()) break;
    const std::size_t inizio = pos + (*esito)->start();
    const std::size_t fine = pos + (*esito)->end();
    const std::string_view scritto = testo.substr(inizio, fine - inizio);

    if (sciolto_con_separatori_ascii(scritto)) {
      pos = utf8::avanza(testo, inizio);
      continue;
    }
    const std::string compatto = in_maiuscolo(contesto::senza_separatori(scritto));
    const bool stretto = ben_formato(compatto);
    // A loose candidate with separators is refused whatever its check letter says, so the
    // (costly) validation runs only for the others.
    const bool sciolto_con_separatori = !stretto && ha_separatori(scritto);
    const std::uint8_t tipo = sciolto_con_separatori ? 3 : come_validato(compatto);
    const bool rifiutato = sciolto_con_separatori || (tipo == 3 && !stretto);
    if (rifiutato) {
      // The next candidate may begin inside this one.
      pos = utf8::avanza(testo, inizio);
      continue;
    }
    trovati.aggiungi(inizio, fine, "cf", trovati.size(), EntityCategory::CodiceFiscale, ConfidenceLevel::High,
                     tipo != 3);
    pos = fine;
  }
  return trovati;
}

RisultatoRegola find_codice_fiscale(std::string_view testo) {
  RisultatoCompatto trovati = find_codice_fiscale_compatte(testo);
  if (!trovati) return std::unexpected(std::move(trovati.error()));
  return std::move(*trovati).intere(testo);
}

}  // namespace mirvessa::detection::rules::codice_fiscale
