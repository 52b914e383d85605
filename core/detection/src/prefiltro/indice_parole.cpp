// The words of a text as the prefilter asks about them, and the one index of the scan under way.
#include "prefiltro/prefiltro.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "blocchi.h"
#include "detection/rules/regola.h"
#include "prefiltro/alfanumerici.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::prefiltro {

std::string_view inizio_alfanumerico(std::string_view parola) {
  std::size_t fine = 0;
  while (fine < parola.size() && alfanumerico(parola[fine])) ++fine;
  return parola.substr(0, fine);
}

namespace {

bool uguali_in_minuscolo(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return minuscola(x) == minuscola(y); });
}

// Whether `infisso` stands anywhere in `testo` once the text is lower-cased byte by byte. A byte
// of `infisso` that is not a lower-case letter is what the text's byte itself must be (or, for an
// upper-case letter, a byte that never matches): the search goes from one of those to the next
// and compares the rest there.
bool contiene_in_minuscolo(std::string_view testo, std::string_view infisso) {
  std::size_t perno = infisso.size();
  for (std::size_t i = 0; i < infisso.size(); ++i) {
    if (infisso[i] >= 'a' && infisso[i] <= 'z') continue;
    // Blanks and common punctuation stand everywhere: a rarer byte is a better guide.
    const bool frequente = infisso[i] == ' ' || infisso[i] == '.' || infisso[i] == ',';
    if (perno == infisso.size() || !frequente) perno = i;
    if (!frequente) break;
  }
  if (infisso.empty() || infisso.size() > testo.size()) return infisso.empty();
  if (perno == infisso.size()) {
    for (std::size_t inizio = 0; inizio + infisso.size() <= testo.size(); ++inizio) {
      if (uguali_in_minuscolo(testo.substr(inizio, infisso.size()), infisso)) return true;
    }
    return false;
  }
  if (infisso.size() == 1) return testo.find(infisso[perno]) != std::string_view::npos;
  // Sixteen starts at a time, the pivot's byte and one other byte of the infix read together: a
  // frequent pivot ("." in "reg.") stands everywhere, the two bytes at their distance in few places.
  // Of the other byte, a letter is read in either case, any other byte as it is, as
  // uguali_in_minuscolo compares them.
  const std::size_t lunghezza = infisso.size();
  const std::size_t ultimo = testo.size() - lunghezza;  // the last start
  const std::size_t altro = perno == 0 ? 1 : 0;
  const char atteso = minuscola(infisso[altro]);
  const bool lettera = atteso >= 'a' && atteso <= 'z';
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  std::size_t inizio = 0;
  for (; inizio + BLOCCO <= ultimo + 1; inizio += BLOCCO) {
    unsigned candidati = blocchi::Sedici::leggi(testo.data() + inizio + perno)
                             .uguali(static_cast<unsigned char>(infisso[perno]))
                             .bit();
    if (candidati == 0) continue;
    const blocchi::Sedici secondi = blocchi::Sedici::leggi(testo.data() + inizio + altro);
    candidati &= (lettera ? (secondi | 0x20) : secondi).uguali(static_cast<unsigned char>(atteso)).bit();
    for (; candidati != 0; candidati &= candidati - 1) {
      const std::size_t da = inizio + static_cast<std::size_t>(std::countr_zero(candidati));
      if (uguali_in_minuscolo(testo.substr(da, lunghezza), infisso)) return true;
    }
  }
  for (; inizio <= ultimo; ++inizio) {
    if (testo[inizio + perno] == infisso[perno] &&
        uguali_in_minuscolo(testo.substr(inizio, lunghezza), infisso))
      return true;
  }
  return false;
}

// Bytes as the index reads them: the lower case of an ASCII letter, an ASCII digit as it is, and
// zero for every other byte (no word holds it).
constexpr std::array<char, 256> BYTE_DI_PAROLA = [] {
  std::array<char, 256> tabella{};
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    const auto c = static_cast<char>(byte);
    if (alfanumerico(c)) tabella[byte] = minuscola(c);
  }
  return tabella;
}();

char byte_di_parola(char c) {
  return BYTE_DI_PAROLA[static_cast<unsigned char>(c)];
}

constexpr std::size_t BYTE_DELLA_CHIAVE = 16;

// The first sixteen bytes of a word in lower case, zero past its end: words hold no zero byte, so
// two words of up to sixteen bytes are the same word when their keys are equal, and keys compared
// as big-endian numbers compare as their words.
struct Chiave {
  std::uint64_t primi = 0;
  std::uint64_t secondi = 0;
  bool operator==(const Chiave&) const = default;
};

// Eight bytes from `p` (only `quanti` of them when fewer, the rest zero), the first in the lowest.
std::uint64_t otto_da(const char* p, std::size_t quanti = 8) {
  std::uint64_t otto = 0;
  if (quanti >= 8) {
    std::memcpy(&otto, p, 8);
  } else {
    std::memcpy(&otto, p, quanti);
  }
  if constexpr (std::endian::native == std::endian::big) otto = std::byteswap(otto);
  return otto;
}

// For a word of `n` bytes (sixteen for a longer one), the bits of a key's two halves it fills.
constexpr std::array<Chiave, BYTE_DELLA_CHIAVE + 1> BIT_DELLA_CHIAVE = [] {
  std::array<Chiave, BYTE_DELLA_CHIAVE + 1> bit{};
  const auto primi = [](std::size_t n) {
    return n >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
  };
  for (std::size_t n = 0; n <= BYTE_DELLA_CHIAVE; ++n) bit[n] = {primi(n), n <= 8 ? 0 : primi(n - 8)};
  return bit;
}();

// Setting bit 0x20 lower-cases an ASCII letter and leaves a digit as it is.
constexpr std::uint64_t MINUSCOLE = 0x2020202020202020ULL;

// Requires sixteen bytes readable from `parola`, whatever its length.
Chiave chiave_di(const char* parola, std::size_t lunghezza) {
  const Chiave& bit = BIT_DELLA_CHIAVE[std::min(lunghezza, BYTE_DELLA_CHIAVE)];
  return {(otto_da(parola) | MINUSCOLE) & bit.primi, (otto_da(parola + 8) | MINUSCOLE) & bit.secondi};
}

// The hash of a word as the text holds it, or as it is written in lower case: the same for both.
std::uint64_t impronta_di(const Chiave& chiave, const char* parola, std::size_t lunghezza) {
  constexpr std::uint64_t MOLTIPLICATORE = 0x9E3779B97F4A7C15ULL;
  std::uint64_t impronta = (chiave.primi ^ std::rotl(chiave.secondi * MOLTIPLICATORE, 29)) * MOLTIPLICATORE;
  for (std::size_t da = BYTE_DELLA_CHIAVE; da < lunghezza; da += 8) {
    impronta = (impronta ^ (otto_da(parola + da, lunghezza - da) | MINUSCOLE)) * MOLTIPLICATORE;
  }
  return impronta;
}

// The distinct words of a text in lower case, each written once in a block of their own as it is
// first met. A long text repeats a few thousand words hundreds of thousands of times: a word of
// the text is looked up in an open-addressing table by its key, without a copy.
class InsiemeDiParole {
 public:
  InsiemeDiParole() { cresci(); }

  // `parola` as it stands in the text (ASCII letters and digits), `chiave` its key.
  void inserisci(std::string_view parola, const Chiave& chiave) {
    const std::uint64_t impronta = impronta_di(chiave, parola.data(), parola.size());
    for (std::size_t i = impronta >> spostamento_;; i = (i + 1) & maschera_) {
      const Cella& cella = celle_[i];
      // A free cell's key is zero, a word's never is.
      if (cella.chiave == chiave) {
        if (cella.lunghezza == parola.size() &&
            (parola.size() <= BYTE_DELLA_CHIAVE || resto_uguale(cella, parola))) {
          return;
        }
      } else if (cella.lunghezza == 0) {
        aggiungi(parola, chiave, impronta, i);
        return;
      }
    }
  }

  // The words in order, as views into this set.
  std::vector<std::string_view> parole() const {
    struct Voce {
      Chiave in_ordine;  // the key's halves as big-endian numbers
      std::string_view parola;
    };
    const auto in_ordine = [](std::uint64_t otto) {
      return std::endian::native == std::endian::little ? std::byteswap(otto) : otto;
    };
    std::vector<Voce> voci;
    voci.reserve(usate_);
    for (const Cella& cella : celle_) {
      if (cella.lunghezza == 0) continue;
      voci.push_back({{in_ordine(cella.chiave.primi), in_ordine(cella.chiave.secondi)},
                      std::string_view(scritte_).substr(cella.inizio, cella.lunghezza)});
    }
    std::sort(voci.begin(), voci.end(), [](const Voce& a, const Voce& b) {
      if (a.in_ordine.primi != b.in_ordine.primi) return a.in_ordine.primi < b.in_ordine.primi;
      if (a.in_ordine.secondi != b.in_ordine.secondi) return a.in_ordine.secondi < b.in_ordine.secondi;
      // The same first sixteen bytes (or the same word): what follows them decides.
      const auto resto = [](std::string_view parola) {
        return parola.substr(std::min(parola.size(), BYTE_DELLA_CHIAVE));
      };
      return resto(a.parola) < resto(b.parola);
    });
    std::vector<std::string_view> tutte;
    tutte.reserve(voci.size());
    for (const Voce& voce : voci) tutte.push_back(voce.parola);
    return tutte;
  }

 private:
  struct Cella {
    Chiave chiave;
    std::uint32_t inizio = 0;
    std::uint32_t lunghezza = 0;  // zero for a free cell: words are never empty
  };

  // A word not in the set, `libera` the free cell where its search ended.
  void aggiungi(std::string_view parola, const Chiave& chiave, std::uint64_t impronta, std::size_t libera) {
    if (2 * (usate_ + 1) > celle_.size()) {
      cresci();
      libera = impronta >> spostamento_;
      while (celle_[libera].lunghezza != 0) libera = (libera + 1) & maschera_;
    }
    celle_[libera] = {chiave, static_cast<std::uint32_t>(scritte_.size()),
                      static_cast<std::uint32_t>(parola.size())};
    for (const char c : parola) scritte_.push_back(byte_di_parola(c));
    ++usate_;
  }

  // For a cell and a word of more than sixteen bytes, equal keys and lengths: whether the rest of
  // their bytes are the same.
  bool resto_uguale(const Cella& cella, std::string_view parola) const {
    const char* scritta = scritte_.data() + cella.inizio;
    for (std::size_t i = BYTE_DELLA_CHIAVE; i < parola.size(); ++i) {
      if (byte_di_parola(parola[i]) != scritta[i]) return false;
    }
    return true;
  }

  void cresci() {
    std::vector<Cella> vecchie(std::max<std::size_t>(CELLE_INIZIALI, 2 * celle_.size()));
    vecchie.swap(celle_);
    // The cell of a word is the top bits of its hash.
    spostamento_ = 64 - static_cast<unsigned>(std::countr_zero(celle_.size()));
    maschera_ = celle_.size() - 1;
    for (const Cella& cella : vecchie) {
      if (cella.lunghezza == 0) continue;
      std::size_t i =
          impronta_di(cella.chiave, scritte_.data() + cella.inizio, cella.lunghezza) >> spostamento_;
      while (celle_[i].lunghezza != 0) i = (i + 1) & maschera_;
      celle_[i] = cella;
    }
  }

  static constexpr std::size_t CELLE_INIZIALI = 1024;
  std::vector<Cella> celle_;
  unsigned spostamento_ = 0;
  std::size_t maschera_ = 0;
  std::string scritte_;
  std::size_t usate_ = 0;
};

// The words of a text are read 64 bytes at a time.
constexpr std::size_t BLOCCO_DI_PAROLE = 64;

// Bit i set when byte `da + i` of `testo` is an ASCII letter or digit; none past the end.
std::uint64_t byte_di_parole(std::string_view testo, std::size_t da) {
  return blocchi::bit_dei_64(
      testo, da, [](blocchi::Sedici byte) { return (byte | 0x20).tra('a', 'z') | byte.tra('0', '9'); });
}

// Each word of `testo`, a maximal run of ASCII letters and digits, with its key, in text order.
template <typename Fai>
void per_ogni_parola(std::string_view testo, Fai&& fai) {
  const auto parola = [&](std::size_t inizio, std::size_t fine) {
    const std::string_view vista(testo.data() + inizio, fine - inizio);
    if (testo.size() - inizio >= BYTE_DELLA_CHIAVE) {
      fai(vista, chiave_di(vista.data(), vista.size()));
      return;
    }
    // Near the end of the text the key is read from a copy, not past the end.
    std::array<char, BYTE_DELLA_CHIAVE> copia{};
    std::memcpy(copia.data(), vista.data(), vista.size());
    fai(vista, chiave_di(copia.data(), vista.size()));
  };
  std::uint64_t prima = 0;  // bit 0: whether the byte before the block is a word byte
  std::size_t aperta = 0;   // where the word that goes on past the block began, if `prima`
  for (std::size_t da = 0; da < testo.size(); da += BLOCCO_DI_PAROLE) {
    const std::uint64_t bit = byte_di_parole(testo, da);
    const std::uint64_t precedenti = bit << 1 | prima;
    std::uint64_t inizi = bit & ~precedenti;
    std::uint64_t fini = ~bit & precedenti;
    // Words begin and end in turn; one may have begun in an earlier block.
    if (prima != 0 && fini != 0) {
      parola(aperta, da + static_cast<std::size_t>(std::countr_zero(fini)));
      fini &= fini - 1;
    }
    for (; inizi != 0; inizi &= inizi - 1) {
      const std::size_t inizio = da + static_cast<std::size_t>(std::countr_zero(inizi));
      if (fini == 0) {
        aperta = inizio;
        break;
      }
      parola(inizio, da + static_cast<std::size_t>(std::countr_zero(fini)));
      fini &= fini - 1;
    }
    prima = bit >> 63;
  }
  if (prima != 0) parola(aperta, testo.size());
}

// The runs of three bytes of a word (lower-case letters and digits), each as a number below
// TERNE (six bits a byte), given to `fai` in turn.
constexpr unsigned BIT_DI_BYTE = 6;
constexpr std::size_t TERNE = std::size_t{1} << (3 * BIT_DI_BYTE);

// The 36 bytes of the words numbered in six bits.
constexpr std::array<std::uint8_t, 256> NUMERO_NELLE_TERNE = [] {
  std::array<std::uint8_t, 256> numeri{};
  for (unsigned c = '0'; c <= '9'; ++c) numeri[c] = static_cast<std::uint8_t>(c - '0');
  for (unsigned c = 'a'; c <= 'z'; ++c) numeri[c] = static_cast<std::uint8_t>(c - 'a' + 10);
  return numeri;
}();

template <typename Fai>
void per_ogni_terna(std::string_view parola, Fai&& fai) {
  std::size_t terna = 0;
  for (std::size_t i = 0; i < parola.size(); ++i) {
    terna = (terna << BIT_DI_BYTE | NUMERO_NELLE_TERNE[static_cast<unsigned char>(parola[i])]) & (TERNE - 1);
    if (i >= 2) fai(terna);
  }
}

// Whether the character whose UTF-8 form starts at `pos` can be numeric. Two frequent ranges hold
// no numeric character and are skipped undecoded: the Latin-1 letters U+00C0..U+00FF (lead byte
// C3: the accented vowels of Italian) and the punctuation U+2000..U+203F (E2 80: quotes, dashes).
bool forse_numerico(std::string_view testo, std::size_t pos, std::size_t& lunghezza) {
  const auto primo = static_cast<unsigned char>(testo[pos]);
  if (primo == 0xC3 && pos + 1 < testo.size()) {
    lunghezza = 2;
    return false;
  }
  if (primo == 0xE2 && pos + 2 < testo.size() && static_cast<unsigned char>(testo[pos + 1]) == 0x80) {
    lunghezza = 3;
    return false;
  }
  return unicode::numerico(utf8::decodifica(testo, pos, &lunghezza));
}

// The bytes from 0xC0 up that `testo` holds, one bit each. A block of sixteen bytes is looked at
// once for each distinct such byte in it: Latin text repeats one or two, mostly none.
std::array<std::uint64_t, 4> primi_alti_di(std::string_view testo) {
  std::array<std::uint64_t, 4> primi{};
  const auto segna = [&](unsigned char byte) { primi[byte / 64] |= std::uint64_t{1} << (byte % 64); };
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  std::size_t pos = 0;
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const blocchi::Sedici blocco = blocchi::Sedici::leggi(testo.data() + pos);
    for (unsigned alti = blocco.almeno(0xC0).bit(); alti != 0;) {
      const auto byte =
          static_cast<unsigned char>(testo[pos + static_cast<std::size_t>(std::countr_zero(alti))]);
      segna(byte);
      alti &= ~blocco.uguali(byte).bit();
    }
  }
  for (; pos < testo.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (byte >= 0xC0) segna(byte);
  }
  return primi;
}

}  // namespace

IndiceParole::IndiceParole(std::string_view testo) {
  ha_cifre_ = rules::ha_cifra_ascii(testo);
  primi_alti_ = primi_alti_di(testo);
  // Byte forms of U+0130, U+017F and U+212A.
  for (const std::string_view forma :
       {std::string_view("\xC4\xB0"), std::string_view("\xC5\xBF"), std::string_view("\xE2\x84\xAA")}) {
    if (ha_primo_byte(static_cast<unsigned char>(forma[0])) && testo.find(forma) != std::string_view::npos) {
      tutto_possibile_ = true;
      return;
    }
  }
  testo_ = testo;
  // Without an ASCII digit, one among the other characters: the walk goes from one character
  // beyond ASCII to the next.
  for (std::size_t pos = 0; !ha_cifre_;) {
    pos = utf8::fine_ascii(testo, pos);
    if (pos >= testo.size()) break;
    std::size_t lunghezza = 1;
    ha_cifre_ = forse_numerico(testo, pos, lunghezza);
    pos += lunghezza;
  }
  InsiemeDiParole viste;
  per_ogni_parola(testo,
                  [&](std::string_view parola, const Chiave& chiave) { viste.inserisci(parola, chiave); });
  parole_ = viste.parole();
  std::size_t lunghezza = 0;
  for (const std::string_view parola : parole_) lunghezza += parola.size() + 1;
  parole_unite_.reserve(lunghezza);
  for (const std::string_view parola : parole_) {
    parole_unite_.append(parola);
    parole_unite_.push_back(' ');
  }
  // The views move from the set, which goes, to the words kept.
  std::size_t da = 0;
  coppie_.assign(65536 / 64, 0);
  terne_.assign((TERNE + 63) / 64, 0);
  for (std::string_view& parola : parole_) {
    parola = std::string_view(parole_unite_).substr(da, parola.size());
    da += parola.size() + 1;
    const auto primo = static_cast<unsigned char>(parola[0]);
    primi_[primo / 64] |= std::uint64_t{1} << (primo % 64);
    if (parola.size() >= 2) {
      const std::size_t coppia = primo * 256U + static_cast<unsigned char>(parola[1]);
      coppie_[coppia / 64] |= std::uint64_t{1} << (coppia % 64);
    }
    per_ogni_terna(parola,
                   [&](std::size_t terna) { terne_[terna / 64] |= std::uint64_t{1} << (terna % 64); });
  }
}

bool IndiceParole::terne_nelle_parole(std::string_view infisso) const {
  const auto minuscola_o_cifra = [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); };
  if (!std::all_of(infisso.begin(), infisso.end(), minuscola_o_cifra)) return true;
  bool tutte = true;
  per_ogni_terna(infisso,
                 [&](std::size_t terna) { tutte = tutte && (terne_[terna / 64] >> (terna % 64) & 1) != 0; });
  return tutte;
}

std::shared_ptr<const IndiceParole> IndiceParole::senza_indice() {
  std::shared_ptr<IndiceParole> indice(new IndiceParole());
  indice->tutto_possibile_ = true;
  indice->primi_alti_.fill(~std::uint64_t{0});
  return indice;
}

bool IndiceParole::ha_parola_che_inizia(std::string_view inizio) const {
  if (tutto_possibile_) return true;
  if (!inizio.empty()) {
    const auto primo = static_cast<unsigned char>(inizio[0]);
    if ((primi_[primo / 64] >> (primo % 64) & 1) == 0) return false;
    if (inizio.size() >= 2) {
      const std::size_t coppia = primo * 256U + static_cast<unsigned char>(inizio[1]);
      if ((coppie_[coppia / 64] >> (coppia % 64) & 1) == 0) return false;
    }
  }
  const auto trovata = std::lower_bound(parole_.begin(), parole_.end(), inizio);
  return trovata != parole_.end() && trovata->starts_with(inizio);
}

bool IndiceParole::ha_parola(std::string_view parola) const {
  return tutto_possibile_ || std::binary_search(parole_.begin(), parole_.end(), parola);
}

bool IndiceParole::parti_nelle_parole(std::string_view infisso) const {
  // A byte of the infix that is no ASCII letter or digit is that very byte of the text, so each
  // run of letters and digits of the infix stands in a word: as the whole word between two such
  // bytes, at its start after one, at its end before one.
  for (std::size_t pos = 0; pos < infisso.size();) {
    if (!alfanumerico(infisso[pos])) {
      ++pos;
      continue;
    }
    const std::size_t inizio = pos;
    while (pos < infisso.size() && alfanumerico(infisso[pos])) ++pos;
    const std::string_view parte = infisso.substr(inizio, pos - inizio);
    const bool dopo_un_altro = inizio > 0;
    const bool prima_di_un_altro = pos < infisso.size();
    bool nelle_parole = true;
    if (dopo_un_altro && prima_di_un_altro) {
      nelle_parole = ha_parola(parte);
    } else if (dopo_un_altro) {
      nelle_parole = ha_parola_che_inizia(parte);
    } else {
      nelle_parole = terne_nelle_parole(parte) && parole_unite_.find(parte) != std::string::npos;
    }
    if (!nelle_parole) return false;
  }
  return true;
}

bool IndiceParole::contiene(std::string_view infisso) const {
  if (tutto_possibile_) return true;
  // Letters and digits only: inside one word, so the distinct words are enough to look at.
  const bool una_parola = std::all_of(infisso.begin(), infisso.end(), alfanumerico);
  if (!una_parola) return parti_nelle_parole(infisso) && contiene_in_minuscolo(testo_, infisso);
  return terne_nelle_parole(infisso) && parole_unite_.find(infisso) != std::string::npos;
}

bool IndiceParole::ha_dopo_una_cifra(std::string_view parola) const {
  if (tutto_possibile_) return true;
  if (parola.empty() || !terne_nelle_parole(parola)) return false;
  // The words stand in `parole_unite_` one after the other, each followed by a space.
  for (std::size_t pos = parole_unite_.find(parola, 1); pos != std::string::npos;
       pos = parole_unite_.find(parola, pos + 1)) {
    const char prima = parole_unite_[pos - 1];
    if (prima >= '0' && prima <= '9') return true;
  }
  return false;
}

bool IndiceParole::ha_cifre() const {
  return tutto_possibile_ || ha_cifre_;
}

namespace {

struct IndiceDelThread {
  std::string_view testo;
  std::shared_ptr<const IndiceParole> indice;  // built on first use
  bool attivo = false;
};

IndiceDelThread& indice_del_thread() {
  thread_local IndiceDelThread corrente;
  return corrente;
}

}  // namespace

std::shared_ptr<const IndiceParole> indice_dell_ambito(std::string_view testo) {
  IndiceDelThread& corrente = indice_del_thread();
  const bool stesso_testo =
      corrente.attivo && corrente.testo.data() == testo.data() && corrente.testo.size() == testo.size();
  if (!stesso_testo) return nullptr;
  if (!corrente.indice) corrente.indice = std::make_shared<const IndiceParole>(testo);
  return corrente.indice;
}

std::shared_ptr<const IndiceParole> indice_di(std::string_view testo) {
  if (std::shared_ptr<const IndiceParole> indice = indice_dell_ambito(testo)) return indice;
  // A recogniser called on its own: indexing the text for one of its patterns would cost more
  // than it saves, so nothing is ruled out.
  static const std::shared_ptr<const IndiceParole> SENZA_INDICE = IndiceParole::senza_indice();
  return SENZA_INDICE;
}

bool contiene_carattere(std::string_view testo, std::string_view forma) {
  // Only an index already built is asked: building one for this would cost more than the search.
  const IndiceDelThread& corrente = indice_del_thread();
  const bool indicizzato = corrente.attivo && corrente.indice && corrente.testo.data() == testo.data() &&
                           corrente.testo.size() == testo.size();
  if (indicizzato && !forma.empty() && !corrente.indice->ha_primo_byte(static_cast<unsigned char>(forma[0])))
    return false;
  return testo.find(forma) != std::string_view::npos;
}

AmbitoIndice::AmbitoIndice(std::string_view testo) {
  IndiceDelThread& corrente = indice_del_thread();
  testo_precedente_ = corrente.testo;
  indice_precedente_ = std::move(corrente.indice);
  attivo_precedente_ = corrente.attivo;
  corrente.testo = testo;
  corrente.indice.reset();
  corrente.attivo = true;
}

AmbitoIndice::~AmbitoIndice() {
  IndiceDelThread& corrente = indice_del_thread();
  corrente.testo = testo_precedente_;
  corrente.indice = std::move(indice_precedente_);
  corrente.attivo = attivo_precedente_;
}

}  // namespace mirvessa::detection::prefiltro
