// The places where a drug with its dose may begin, read from the digits of its dose backwards.
#include "rules/dati_particolari.h"

#include <array>
#include <cstdint>
#include <vector>

#include "blocchi.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::dati_particolari {

namespace {

// The bytes from a place to where its unit would start below which a place that no unit follows
// is left out: a failed attempt of the drug pattern over so few takes a few thousand steps at
// most (its repetitions are of classes that do not overlap), far below the search's limit, so
// leaving it out changes no result and no error.
constexpr std::size_t LETTURA_SICURA = 4096;

constexpr unsigned char ASCII = 0x80;  // the first byte that is not an ASCII character

// Whether a dose's unit may follow a run of digits that ends at `pos`, as the drug pattern reads
// it: "[.,]" and digits, ASCII white space, then "m", "u" (either case) or a byte outside ASCII
// (a micro sign, a digit or white space outside ASCII); `letto` is where the unit would start.
bool unita_dopo(std::string_view testo, std::size_t pos, std::size_t& letto) {
  const auto byte = [&](std::size_t i) -> unsigned char {
    return i < testo.size() ? static_cast<unsigned char>(testo[i]) : 0;
  };
  if (byte(pos) == '.' || byte(pos) == ',') {
    // A decimal part is taken whole; without one no unit can start at the mark.
    letto = pos + 1;
    if (byte(pos + 1) >= ASCII) return true;
    if (!ancorata::cifra_ascii(byte(pos + 1))) return false;
    for (++pos; ancorata::cifra_ascii(byte(pos));) ++pos;
  }
  while (unicode::spazio_ascii(byte(pos))) ++pos;
  letto = pos;
  const unsigned char primo = byte(pos);
  return primo == 'm' || primo == 'M' || primo == 'u' || primo == 'U' || primo >= ASCII;
}

}  // namespace

// The places where a drug with its dose may begin: a letter after no ASCII word character in
// one or two runs of letters and hyphens, then white space and a digit, as in "Tachipirina 500
// mg", where a unit may follow the digits. Letters and digits outside ASCII are taken in the
// widest sense, so the places hold the start of every match. What precedes a run of digits is
// read backwards from it up to the run before it: the state of that walk depends only on the
// characters since the last digit, so each run of digits is followed alone.
std::vector<std::size_t> posti_di_farmaco(std::string_view testo) {
  constexpr unsigned char CONTINUAZIONE = 0xC0;  // bytes from 0x80 up to this one continue a character
  enum class Stato : std::uint8_t {
    Nulla,
    Cifra,        // at a digit
    SpazioDopo,   // in the white space before a digit
    Parola,       // in the letters before that white space
    SpazioTra,    // in the white space before those letters
    PrimaParola,  // in the letters before that white space
  };
  enum class Classe : std::uint8_t { Cifra, Spazio, Lettera, Trattino, Altro };
  const auto classe_di = [](char32_t c) {
    if (unicode::numerico(c)) return Classe::Cifra;
    if (unicode::spazio(c)) return Classe::Spazio;
    if (unicode::lettera(c)) return Classe::Lettera;
    return Classe::Altro;
  };
  // The characters of one or two bytes outside ASCII (accented letters, the no-break space) are
  // classed once.
  constexpr char32_t PRIMI_DUE_BYTE = 0x800;
  static const std::array<Classe, PRIMI_DUE_BYTE> CLASSI_BREVI = [&] {
    std::array<Classe, PRIMI_DUE_BYTE> classi{};
    for (char32_t c = 0; c < PRIMI_DUE_BYTE; ++c) classi[c] = classe_di(c);
    return classi;
  }();
  static const std::array<Classe, ASCII> CLASSI_ASCII = [] {
    std::array<Classe, ASCII> classi{};
    for (unsigned char byte = 0; byte < ASCII; ++byte) {
      Classe classe = Classe::Altro;
      if (byte >= '0' && byte <= '9') {
        classe = Classe::Cifra;
      } else if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
        classe = Classe::Lettera;
      } else if (byte == '-') {
        classe = Classe::Trattino;
      } else if (unicode::spazio(byte)) {
        classe = Classe::Spazio;
      }
      classi[byte] = classe;
    }
    return classi;
  }();
  // The class of the character that starts at `pos` (a byte that continues one is not read).
  const auto classe_a = [&](std::size_t pos) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (byte < ASCII) return CLASSI_ASCII[byte];
    const char32_t c = utf8::decodifica(testo, pos);
    return c < PRIMI_DUE_BYTE ? CLASSI_BREVI[c] : classe_di(c);
  };
  const auto continua = [&](std::size_t pos) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    return byte >= ASCII && byte < CONTINUAZIONE;
  };
  // The end of the run of digits that begins at `pos`: ASCII digits, and the bytes that continue
  // a character, are passed over without a class.
  const auto fine_delle_cifre = [&](std::size_t pos) {
    do {
      ++pos;
      while (pos < testo.size() &&
             (continua(pos) || ancorata::cifra_ascii(static_cast<unsigned char>(testo[pos]))))
        ++pos;
    } while (pos < testo.size() && static_cast<unsigned char>(testo[pos]) >= CONTINUAZIONE &&
             classe_a(pos) == Classe::Cifra);
    return pos;
  };
  // One step of the walk backwards, from the state after the character to the right.
  const auto passo = [](Stato stato, Classe classe) {
    const bool di_parola = classe == Classe::Lettera || classe == Classe::Trattino;
    switch (stato) {
      case Stato::Cifra:
      case Stato::SpazioDopo:
        if (classe == Classe::Spazio) return Stato::SpazioDopo;
        if (stato == Stato::SpazioDopo && di_parola) return Stato::Parola;
        break;
      case Stato::Parola:
      case Stato::SpazioTra:
        if (classe == Classe::Spazio) return Stato::SpazioTra;
        if (di_parola) return stato == Stato::Parola ? Stato::Parola : Stato::PrimaParola;
        break;
      case Stato::PrimaParola:
        if (di_parola) return Stato::PrimaParola;
        break;
      case Stato::Nulla:
        break;
    }
    return classe == Classe::Cifra ? Stato::Cifra : Stato::Nulla;
  };
  std::vector<std::size_t> posti;
  // Follows the character at `pos`, where a run of digits may begin after a character that is
  // none; returns where the characters still to be looked at begin.
  const auto dalla_cifra = [&](std::size_t pos) {
    if (classe_a(pos) != Classe::Cifra) return pos + 1;
    const std::size_t inizio = pos;
    const std::size_t fine = fine_delle_cifre(pos);
    std::size_t letto = fine;
    const bool con_unita = unita_dopo(testo, fine, letto);
    const std::size_t primo_posto = posti.size();
    Stato stato = Stato::Cifra;
    for (std::size_t indietro = inizio; indietro > 0;) {
      --indietro;
      if (continua(indietro)) continue;
      const Classe classe = classe_a(indietro);
      stato = passo(stato, classe);
      if (stato == Stato::Nulla || stato == Stato::Cifra) break;
      const bool in_parola = stato == Stato::Parola || stato == Stato::PrimaParola;
      if (in_parola && classe == Classe::Lettera && ancorata::puo_iniziare_parola(testo, indietro) &&
          (con_unita || letto - indietro > LETTURA_SICURA)) {
        posti.push_back(indietro);
      }
    }
    std::reverse(posti.begin() + static_cast<std::ptrdiff_t>(primo_posto), posti.end());
    return fine;
  };
  // A run of digits begins at an ASCII digit after a byte that is none, or at the first byte of
  // a longer character; not at a Latin-1 letter (lead byte C3), among which there is no digit.
  constexpr unsigned char LATINO_1 = 0xC3;
  const auto puo_iniziare = [&](std::size_t pos) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (ancorata::cifra_ascii(byte)) {
      return pos == 0 || !ancorata::cifra_ascii(static_cast<unsigned char>(testo[pos - 1]));
    }
    return byte >= CONTINUAZIONE && byte != LATINO_1;
  };
  std::size_t pos = 0;  // the places before it are looked at
  std::size_t blocco = 0;
  // Thirty-two bytes at a time: most hold no digit and no byte outside ASCII.
  constexpr std::size_t META = blocchi::BYTE_DEL_BLOCCO;
  constexpr std::size_t BLOCCO = 2 * META;
  const auto primi_di_piu_byte = [](blocchi::Sedici byte) {
    return byte.almeno(CONTINUAZIONE).bit() & ~byte.uguali(LATINO_1).bit();
  };
  std::uint32_t riporto = 0;  // whether the byte before the block is an ASCII digit
  for (; blocco + BLOCCO <= testo.size(); blocco += BLOCCO) {
    const auto prima = blocchi::Sedici::leggi(testo.data() + blocco);
    const auto seconda = blocchi::Sedici::leggi(testo.data() + blocco + META);
    const std::uint32_t cifre = prima.tra('0', '9').bit() | seconda.tra('0', '9').bit() << META;
    std::uint32_t candidati = cifre & ~((cifre << 1) | riporto);
    riporto = cifre >> (BLOCCO - 1);
    if ((prima.bit() | seconda.bit()) != 0) {
      candidati |= primi_di_piu_byte(prima) | primi_di_piu_byte(seconda) << META;
    }
    for (; candidati != 0; candidati &= candidati - 1) {
      // A run of digits that went past the last block has been followed to its end.
      const std::size_t posto = blocco + static_cast<std::size_t>(__builtin_ctz(candidati));
      if (posto >= pos) pos = dalla_cifra(posto);
    }
  }
  for (pos = std::max(pos, blocco); pos < testo.size();) {
    pos = puo_iniziare(pos) ? dalla_cifra(pos) : pos + 1;
  }
  return posti;
}

}  // namespace mirvessa::detection::rules::dati_particolari
