// Whether a phone word stands before a number: the context test of `sembra_un_telefono`, read
// over the bytes before the number without building the comparison form of the window where it
// can.
#include "rules/telefono.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "blocchi.h"
#include "detection/rules/contesto.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::telefono {

namespace {

// The words of `contesto::sembra_un_telefono`: one of them in the comparison form of the
// characters before a number makes it a phone number.
using contesto::FINESTRA_TELEFONO;
using contesto::PAROLE_TELEFONO;

// A word that holds another word of the list adds nothing to "one of them stands there"; the
// words left hold no white space, so the runs of white space the comparison form joins never
// meet them.
constexpr bool contiene_un_altra(std::size_t indice) {
  for (std::size_t altra = 0; altra < PAROLE_TELEFONO.size(); ++altra) {
    if (altra != indice && PAROLE_TELEFONO[indice].find(PAROLE_TELEFONO[altra]) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// The words that hold no other, by first byte: those beginning with byte b are
// PAROLE_TELEFONO[parole[inizio[b] .. inizio[b + 1])].
// `corta[b]`: one of them is b alone; `seconde[b]`: bit c - 'a' for each lower-case ASCII letter c
// that follows b in one of them (all the longer ones go on with such a letter).
struct ParolePerPrimoByte {
  std::array<std::uint8_t, 257> inizio{};
  std::array<std::uint8_t, PAROLE_TELEFONO.size()> parole{};
  std::array<bool, 256> corta{};
  std::array<std::uint32_t, 256> seconde{};
};

constexpr ParolePerPrimoByte PAROLE_PER_PRIMO_BYTE = [] {
  ParolePerPrimoByte indice;
  for (std::size_t i = 0; i < PAROLE_TELEFONO.size(); ++i) {
    if (!contiene_un_altra(i)) ++indice.inizio[static_cast<unsigned char>(PAROLE_TELEFONO[i][0]) + 1];
  }
  for (std::size_t b = 0; b < 256; ++b) indice.inizio[b + 1] += indice.inizio[b];
  std::array<std::uint8_t, 256> riempite{};
  for (std::size_t i = 0; i < PAROLE_TELEFONO.size(); ++i) {
    if (contiene_un_altra(i)) continue;
    const auto primo = static_cast<unsigned char>(PAROLE_TELEFONO[i][0]);
    indice.parole[indice.inizio[primo] + riempite[primo]++] = static_cast<std::uint8_t>(i);
    const std::string_view parola = PAROLE_TELEFONO[i];
    if (parola.size() == 1) {
      indice.corta[primo] = true;
    } else if (parola[1] >= 'a' && parola[1] <= 'z') {
      indice.seconde[primo] |= std::uint32_t{1} << (parola[1] - 'a');
    } else {
      throw "a word goes on with no lower-case letter";  // stops the constant evaluation
    }
  }
  return indice;
}();

// The bytes a word may begin with: the first letters (lower case) of the longer words, the
// one-byte words, and the letters the longer words go on with.
struct LettereDelleParole {
  std::array<unsigned char, 26> prime{};
  std::size_t quante_prime = 0;
  std::array<unsigned char, 26> seconde{};
  std::size_t quante_seconde = 0;
  std::array<unsigned char, 26> corte{};
  std::size_t quante_corte = 0;
};

constexpr LettereDelleParole LETTERE_DELLE_PAROLE = [] {
  LettereDelleParole lettere;
  std::uint32_t seconde = 0;
  for (std::size_t b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    if (PAROLE_PER_PRIMO_BYTE.corta[b]) {
      // Compared as it stands: a letter would need its capital too.
      if ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z') throw "a one-byte word is a letter";
      lettere.corte[lettere.quante_corte++] = byte;
    }
    if (PAROLE_PER_PRIMO_BYTE.seconde[b] != 0) {
      if (byte < 'a' || byte > 'z') throw "a longer word begins with no lower-case letter";
      lettere.prime[lettere.quante_prime++] = byte;
    }
    seconde |= PAROLE_PER_PRIMO_BYTE.seconde[b];
  }
  for (std::size_t c = 0; c < 26; ++c) {
    if ((seconde >> c & 1) != 0)
      lettere.seconde[lettere.quante_seconde++] = static_cast<unsigned char>('a' + c);
  }
  return lettere;
}();

using blocchi::Sedici;

// The bytes of `blocco` equal to one of `lettere[0 .. sizeof...(I))`, compared one letter after
// the other without a loop.
template <std::size_t... I>
Sedici una_di(const Sedici& blocco, const std::array<unsigned char, 26>& lettere, std::index_sequence<I...>) {
  return (blocco.uguali(lettere[I]) | ...);
}

// The sixteen bytes at `byte` where `parola_di_telefono_prima` has something to look at, bit i
// for byte i: a byte beyond ASCII, a one-byte word, or the first letter of a longer word (in
// either case) before a letter such a word goes on with. Reads seventeen bytes.
std::uint32_t da_guardare(const unsigned char* byte) {
  const Sedici blocco = Sedici::leggi(reinterpret_cast<const char*>(byte));
  // ASCII letters in lower case; other bytes are compared with letters only, so that what they
  // turn into does not matter.
  const Sedici letto = blocco | 0x20;
  const Sedici letto_dopo = Sedici::leggi(reinterpret_cast<const char*>(byte + 1)) | 0x20;
  constexpr const LettereDelleParole& lettere = LETTERE_DELLE_PAROLE;
  const Sedici prima = una_di(letto, lettere.prime, std::make_index_sequence<lettere.quante_prime>{});
  const Sedici seconda =
      una_di(letto_dopo, lettere.seconde, std::make_index_sequence<lettere.quante_seconde>{});
  // The high bit of a byte from 0x80 up is its own mark.
  Sedici maschera = (prima & seconda) | blocco;
  for (std::size_t i = 0; i < lettere.quante_corte; ++i) maschera |= blocco.uguali(lettere.corte[i]);
  return maschera.bit();
}

constexpr bool senza_spazi_ne_maiuscole(std::size_t indice) {
  for (const char c : PAROLE_TELEFONO[indice]) {
    if (c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 'A' && c <= 'Z') ||
        static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

static_assert([] {
  for (std::size_t i = 0; i < PAROLE_TELEFONO.size(); ++i) {
    if (!contiene_un_altra(i) && !senza_spazi_ne_maiuscole(i)) return false;
  }
  return true;
}());

// How a character beyond ASCII stands in the comparison form as far as ASCII words go.
enum class Lettura : std::uint8_t {
  Ignota,  // not yet read
  Spazio,  // white space: one " " with its neighbours
  Opaca,   // a lower case with no ASCII byte: no word goes through it
  Altra,   // a lower case holding ASCII bytes (U+0130, U+212A) or none at all
};

Lettura lettura_di(std::string_view carattere, char32_t c) {
  if (unicode::spazio(c)) return Lettura::Spazio;
  const std::string minuscolo = unicode::minuscolo(carattere);
  if (minuscolo.empty()) return Lettura::Altra;
  for (const char byte : minuscolo) {
    if (static_cast<unsigned char>(byte) < 0x80) return Lettura::Altra;
  }
  return Lettura::Opaca;
}

// `lettura_di`, kept for the characters below U+3100 once read: a window holds few distinct ones,
// and reading one costs a trip through ICU.
Lettura lettura_memorizzata(std::string_view carattere, char32_t c) {
  constexpr char32_t MEMORIZZATI = 0x3100;
  static std::array<std::atomic<std::uint8_t>, MEMORIZZATI> memoria{};
  if (c >= MEMORIZZATI) return lettura_di(carattere, c);
  auto letta = static_cast<Lettura>(memoria[c].load(std::memory_order_relaxed));
  if (letta == Lettura::Ignota) {
    letta = lettura_di(carattere, c);
    memoria[c].store(static_cast<std::uint8_t>(letta), std::memory_order_relaxed);
  }
  return letta;
}

// Whether one of PAROLE_TELEFONO stands in the comparison form of the FINESTRA_TELEFONO characters
// before `inizio`; nullopt when the window holds a character that `Lettura::Altra` reads. The
// words that hold no other are ASCII without white space or capitals: one stands in the form
// exactly where its characters stand in the text, ASCII ones, read without case.
std::optional<bool> parola_di_telefono_prima(std::string_view testo, std::size_t inizio) {
  // `contesto::prima_di`: back over FINESTRA_TELEFONO first bytes of characters, or to the start;
  // eight bytes at a time while the count stays below.
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  std::size_t da = inizio;
  std::size_t contati = 0;
  constexpr std::uint64_t ALTI = 0x8080808080808080ULL;
  while (da >= sizeof(std::uint64_t)) {
    std::uint64_t otto;
    std::memcpy(&otto, byte + da - sizeof(otto), sizeof(otto));
    // A continuation byte is 10xxxxxx: its top bit set, the next one clear. The multiplication
    // adds up the eight ones in the top byte.
    constexpr std::uint64_t UNI = 0x0101010101010101ULL;
    const auto continuazioni = static_cast<std::size_t>(((otto & ~(otto << 1) & ALTI) >> 7) * UNI >> 56);
    const std::size_t primi = sizeof(otto) - continuazioni;
    if (contati + primi >= FINESTRA_TELEFONO) break;
    contati += primi;
    da -= sizeof(otto);
  }
  while (da > 0 && contati < FINESTRA_TELEFONO) {
    --da;
    if (!utf8::continuazione(byte[da])) ++contati;
  }

  const ParolePerPrimoByte& indice = PAROLE_PER_PRIMO_BYTE;
  const auto minuscola = [](unsigned char b) {
    return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b - 'A' + 'a') : b;
  };
  // What the character at `pos` shows: a word beginning there (true), a character that leaves the
  // form unsure (nullopt), or neither (false); `dopo` is set past the character.
  const auto guarda = [&](std::size_t pos, std::size_t& dopo) -> std::optional<bool> {
    const unsigned char primo = byte[pos];
    if (primo >= 0x80) {
      std::size_t n = 0;
      const char32_t c = utf8::decodifica(testo, pos, &n);
      dopo = pos + n;
      if (lettura_memorizzata(testo.substr(pos, n), c) == Lettura::Altra) return std::nullopt;
      return false;
    }
    dopo = pos + 1;
    const unsigned char letto = minuscola(primo);
    if (indice.corta[letto]) return true;
    // The byte after, read as a lower-case letter, must go on one of the words.
    const unsigned secondo = pos + 1 < inizio ? minuscola(byte[pos + 1]) - unsigned{'a'} : 32;
    if (secondo >= 26 || (indice.seconde[letto] >> secondo & 1) == 0) return false;
    for (std::size_t k = indice.inizio[letto]; k < indice.inizio[letto + 1]; ++k) {
      const std::string_view parola = PAROLE_TELEFONO[indice.parole[k]];
      if (parola.size() > inizio - pos) continue;
      std::size_t uguali = 1;  // the first byte is the one looked up
      while (uguali < parola.size() &&
             minuscola(byte[pos + uguali]) == static_cast<unsigned char>(parola[uguali])) {
        ++uguali;
      }
      if (uguali == parola.size()) return true;
    }
    return false;
  };
  constexpr std::size_t BLOCCO = 16;
  for (std::size_t pos = da; pos < inizio;) {
    if (pos + BLOCCO <= inizio && pos + BLOCCO < testo.size()) {
      // Sixteen bytes at a time; the bytes not looked at are ASCII, so each byte looked at is the
      // first of a character unless a character looked at before holds it.
      std::size_t dopo = pos;
      for (std::uint32_t maschera = da_guardare(byte + pos); maschera != 0; maschera &= maschera - 1) {
        const std::size_t qui = pos + static_cast<std::size_t>(std::countr_zero(maschera));
        if (qui < dopo) continue;
        const std::optional<bool> esito = guarda(qui, dopo);
        if (!esito || *esito) return esito;
      }
      pos = std::max(pos + BLOCCO, dopo);
      continue;
    }
    std::size_t dopo = pos;
    const std::optional<bool> esito = guarda(pos, dopo);
    if (!esito || *esito) return esito;
    pos = dopo;
  }
  return false;
}

// Every match starts with "(", "+" or a digit (ASCII, or from U+0660, the first other decimal
// digit, up); the look-ahead gives PCRE2 a start-byte table.
}  // namespace

bool sembra_un_telefono(std::string_view testo, std::size_t inizio, std::string_view candidato) {
  if (candidato.starts_with('+')) return true;
  if (const std::optional<bool> parola = parola_di_telefono_prima(testo, inizio)) return *parola;
  return contesto::sembra_un_telefono(testo, inizio, candidato);
}

}  // namespace mirvessa::detection::rules::telefono
