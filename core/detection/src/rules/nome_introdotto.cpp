#include "rules/nome_introdotto.h"

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "blocchi.h"
#include "detection/rules/contesto.h"
#include "prefiltro/prefiltro.h"
#include "rules/intervalli.h"
#include "rules/otto_byte.h"
#include "rules/ricerca_ancorata.h"
#include "rules/segreti_controlli.h"
#include "shared_types/errore.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::nome_introdotto {

namespace {

#include "nome_introdotto_tabelle.inc"

using pattern::Intervallo;
using pattern::Pattern;
using pattern::PatternError;
template <typename T>
using Esito = std::expected<T, PatternError>;

// Words read after an introducer, words kept of them, and words passed over before the name.
constexpr std::size_t PAROLE_LETTE = 7;
constexpr std::size_t PAROLE_RACCOLTE = 4;
constexpr std::size_t PAROLE_SALTATE = 2;
constexpr std::size_t LETTERE_MINIME = 2;

// Trailing characters ignored by the stripped form of a word, by the title test (which keeps the
// full stop), by the stop-word test and by a signature.
constexpr std::string_view CODA_DELLA_FORMA = ",.\"):;";
constexpr std::string_view CODA_DEL_TITOLO = ",\"):;";
constexpr std::string_view CODA_DELL_ARRESTO = ",.):;";
constexpr std::string_view CODA_DELLA_FIRMA = ".,";

template <const std::string_view& SORGENTE>
const Pattern& compilato() {
  static const Pattern P = Pattern::fisso(SORGENTE);
  return P;
}

char minuscola_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A word table for membership tests, kept as a hash table: a word looked up costs one pass over
// its bytes and, most of the time, one empty cell (most words looked up are in no table).
class Insieme {
 public:
  explicit Insieme(std::span<const std::string_view> voci) {
    std::size_t celle = 16;
    while (celle < 4 * voci.size()) celle *= 2;
    celle_.assign(celle, VUOTA);
    for (const std::string_view voce : voci) {
      if (contiene(voce)) continue;
      voci_.push_back(voce);
      std::size_t cella = cella_di(codice(voce, uguale));
      while (celle_[cella] != VUOTA) cella = (cella + 1) & (celle_.size() - 1);
      celle_[cella] = static_cast<std::uint32_t>(voci_.size() - 1);
    }
  }
  bool contiene(std::string_view parola) const { return cerca(parola, uguale); }
  // Whether `parola`, of ASCII bytes, is an entry with its capitals lower-cased; nullopt for a
  // word with a byte from 0x80 up.
  std::optional<bool> contiene_minuscola_ascii(std::string_view parola) const {
    std::uint32_t codice = BASE;
    unsigned char alti = 0;
    for (const char c : parola) {
      alti |= static_cast<unsigned char>(c);
      codice = passo(codice, minuscola_ascii(c));
    }
    if (alti >= 0x80) return std::nullopt;
    return trova(parola, codice, minuscola_ascii);
  }

 private:
  static constexpr std::uint32_t VUOTA = UINT32_MAX;

  static char uguale(char c) { return c; }

  // FNV-1a over the bytes as `leggi` reads them.
  static constexpr std::uint32_t BASE = 2166136261U;
  static std::uint32_t passo(std::uint32_t codice, char c) {
    return (codice ^ static_cast<unsigned char>(c)) * 16777619U;
  }
  template <class Leggi>
  static std::uint32_t codice(std::string_view parola, Leggi leggi) {
    std::uint32_t codice = BASE;
    for (const char c : parola) codice = passo(codice, leggi(c));
    return codice;
  }
  std::size_t cella_di(std::uint32_t codice) const { return (codice ^ (codice >> 16)) & (celle_.size() - 1); }

  template <class Leggi>
  bool cerca(std::string_view parola, Leggi leggi) const {
    return trova(parola, codice(parola, leggi), leggi);
  }
  // `codice` is the code of `parola` as `leggi` reads it.
  template <class Leggi>
  bool trova(std::string_view parola, std::uint32_t codice, Leggi leggi) const {
    for (std::size_t cella = cella_di(codice);; cella = (cella + 1) & (celle_.size() - 1)) {
      const std::uint32_t voce = celle_[cella];
      if (voce == VUOTA) return false;
      const std::string_view letta = voci_[voce];
      if (letta.size() == parola.size() && std::equal(letta.begin(), letta.end(), parola.begin(),
                                                      [&](char a, char b) { return a == leggi(b); })) {
        return true;
      }
    }
  }

  std::vector<std::string_view> voci_;
  std::vector<std::uint32_t> celle_;  // indices into voci_, VUOTA where none
};

template <const auto& TABELLA>
const Insieme& insieme() {
  static const Insieme I{TABELLA};
  return I;
}

// The introducers read backwards from their last byte, so that the longest one ending at a
// position is found in one walk of a few bytes instead of one comparison per entry.
class AlberoDelleIntroduzioni {
 public:
  explicit AlberoDelleIntroduzioni(std::span<const std::string_view> voci) : nodi_(1) {
    for (const std::string_view voce : voci) {
      std::uint32_t nodo = 0;
      for (auto byte = voce.rbegin(); byte != voce.rend(); ++byte) {
        const std::optional<std::uint32_t> esistente = figlio(nodo, static_cast<unsigned char>(*byte));
        if (esistente) {
          nodo = *esistente;
          continue;
        }
        nodi_.emplace_back();
        const auto nuovo = static_cast<std::uint32_t>(nodi_.size() - 1);
        nodi_[nodo].figli.emplace_back(static_cast<unsigned char>(*byte), nuovo);
        nodo = nuovo;
      }
      // Of two equal entries the first stays.
      if (!nodi_[nodo].voce) nodi_[nodo].voce = voce;
    }
    for (Nodo& nodo : nodi_) {
      if (nodo.figli.size() <= FIGLI_IN_LISTA) continue;
      nodo.riga = righe_.size();
      righe_.emplace_back();
      for (const auto& [chiave, indice] : nodo.figli) righe_.back()[chiave] = indice;
    }
  }

  // `testo` is a string or a `TestoMinuscolo`.
  template <class Testo>
  std::optional<std::string_view> finisce_a(const Testo& testo, std::size_t pos) const {
    std::optional<std::string_view> trovata;
    std::uint32_t nodo = 0;
    for (std::size_t i = std::min(pos, testo.size()); i > 0; --i) {
      const std::optional<std::uint32_t> successivo = figlio(nodo, static_cast<unsigned char>(testo[i - 1]));
      if (!successivo) break;
      nodo = *successivo;
      if (nodi_[nodo].voce) trovata = nodi_[nodo].voce;
    }
    return trovata;
  }

 private:
  // A node with more children than this (the root, the common last letters) finds a child in a
  // row indexed by the byte instead of in its list.
  static constexpr std::size_t FIGLI_IN_LISTA = 4;
  static constexpr std::size_t SENZA_RIGA = SIZE_MAX;

  struct Nodo {
    std::vector<std::pair<unsigned char, std::uint32_t>> figli;
    std::optional<std::string_view> voce;
    std::size_t riga = SENZA_RIGA;
  };

  std::optional<std::uint32_t> figlio(std::uint32_t nodo, unsigned char byte) const {
    const Nodo& n = nodi_[nodo];
    if (n.riga != SENZA_RIGA) {
      // The root is nobody's child, so 0 stands for no child.
      const std::uint32_t indice = righe_[n.riga][byte];
      if (indice == 0) return std::nullopt;
      return indice;
    }
    for (const auto& [chiave, indice] : n.figli) {
      if (chiave == byte) return indice;
    }
    return std::nullopt;
  }

  std::vector<Nodo> nodi_;
  std::vector<std::array<std::uint32_t, 256>> righe_;
};

const AlberoDelleIntroduzioni& albero_delle_introduzioni() {
  static const AlberoDelleIntroduzioni ALBERO{introduzioni()};
  return ALBERO;
}

// Every introducer has at least this many bytes.
constexpr std::size_t CODA_DI_INTRODUZIONE = 3;

template <class Testo>
std::size_t chiave_di_coda(const Testo& testo, std::size_t fine) {
  const auto byte = [&](std::size_t indietro) { return static_cast<unsigned char>(testo[fine - indietro]); };
  return (byte(3) * 961U + byte(2) * 31U + byte(1)) & 0xFFFFU;
}

// The last three bytes of every introducer, hashed: most positions of a text end in none of them,
// and are passed over without walking the tree.
const std::bitset<65536>& code_delle_introduzioni() {
  static const std::bitset<65536> CODE = [] {
    std::bitset<65536> code;
    for (const std::string_view voce : introduzioni()) {
      if (voce.size() < CODA_DI_INTRODUZIONE) invariante_violata("introduzione troppo corta");
      code.set(chiave_di_coda(voce, voce.size()));
    }
    return code;
  }();
  return CODE;
}

// The eight bytes of a text before `fine`, the first in the lowest byte. Requires fine >= 8.
std::uint64_t otto_prima_di(std::string_view testo, std::size_t fine) {
  std::uint64_t otto = 0;
  std::memcpy(&otto, testo.data() + fine - sizeof otto, sizeof otto);
  if constexpr (std::endian::native == std::endian::big) otto = __builtin_bswap64(otto);
  return otto;
}

// Eight bytes with their ASCII capitals in lower case and every other byte as it is.
std::uint64_t in_minuscolo_ascii(std::uint64_t otto) {
  // The bytes are compared without their high bit, and those that had it are then left out.
  const std::uint64_t sette_bit = otto & ~otto_byte::BIT_ALTI;
  const std::uint64_t maiuscole =
      otto_byte::almeno(sette_bit, 'A') & ~otto_byte::almeno(sette_bit, 'Z' + 1) & ~otto;
  return otto | (maiuscole >> 2);
}

// The last bytes of the introducers, up to eight of them: an introducer ends at a position of the
// lower-cased text only where the bytes before it are its last ones. The eight bytes before a
// trigger, where they lie in no piece kept aside, are read at once and compared, hashed, with
// these tails: most positions end in none of the last three bytes, read as they stand in any
// case; most of the rest (common words end in "ente", "ato", "ome") in no introducer's longer
// tail, and are passed over without walking the tree.
class CodeLunghe {
 public:
  explicit CodeLunghe(std::span<const std::string_view> voci) {
    for (const std::string_view voce : voci) {
      // The eight bytes read are compared in their ASCII lower case; a byte of an entry that is
      // not ASCII could be missed.
      if (!std::all_of(voce.begin(), voce.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; }) ||
          voce.size() < CODA_DI_INTRODUZIONE) {
        utilizzabili_ = false;
        return;
      }
      const std::size_t lunghezza = std::min(voce.size(), sizeof(std::uint64_t));
      std::uint64_t coda = 0;
      for (std::size_t i = 0; i < lunghezza; ++i) {
        coda |= std::uint64_t{static_cast<unsigned char>(voce[voce.size() - lunghezza + i])} << (8 * i);
      }
      celle_.set(cella(lunghezza, coda));
      // The last three bytes with each of their letters in either case.
      const std::uint64_t tre = coda >> (8 * (lunghezza - CODA_DI_INTRODUZIONE));
      for (unsigned maiuscole = 0; maiuscole < (1U << CODA_DI_INTRODUZIONE); ++maiuscole) {
        std::uint64_t variante = tre;
        for (std::size_t i = 0; i < CODA_DI_INTRODUZIONE; ++i) {
          const auto byte = static_cast<unsigned char>(tre >> (8 * i));
          if ((maiuscole >> i & 1U) != 0 && byte >= 'a' && byte <= 'z')
            variante -= std::uint64_t{'a' - 'A'} << (8 * i);
        }
        celle_.set(cella(0, variante));
      }
    }
  }

  // Whether the tails can be used: every introducer is ASCII.
  bool utilizzabili() const { return utilizzabili_; }

  // False when no introducer can end after `otto`, the eight bytes before a position as
  // `otto_prima_di` reads them.
  bool forse(std::uint64_t otto) const {
    constexpr std::size_t BIT = 8 * sizeof otto;
    if (!celle_[cella(0, otto >> (BIT - 8 * CODA_DI_INTRODUZIONE))]) return false;
    const std::uint64_t minuscolo = in_minuscolo_ascii(otto);
    for (std::size_t lunghezza = CODA_DI_INTRODUZIONE; lunghezza < sizeof otto; ++lunghezza) {
      if (celle_[cella(lunghezza, minuscolo >> (BIT - 8 * lunghezza))]) return true;
    }
    return celle_[cella(sizeof otto, minuscolo)];
  }

 private:
  // Length 0 stands for the last three bytes of every entry, whatever its length. Below 65536.
  static std::size_t cella(std::size_t lunghezza, std::uint64_t coda) {
    return static_cast<std::size_t>(((coda ^ (std::uint64_t{lunghezza} << 59)) * 0x9E3779B97F4A7C15ULL) >>
                                    48);
  }

  std::bitset<65536> celle_;
  bool utilizzabili_ = true;
};

const CodeLunghe& code_lunghe() {
  static const CodeLunghe CODE{introduzioni()};
  return CODE;
}

bool blank_ascii(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// U+00C0-U+00DE but U+00D7 lower-case to the character 0x20 further on; the rest of Latin-1 is
// lower case already or caseless. `seguente` is the byte after a lead byte 0xC2 or 0xC3.
char latino_minuscolo(unsigned char primo, unsigned char seguente) {
  if (primo == 0xC3 && seguente <= 0x9E && seguente != 0x97) seguente += 0x20;
  return static_cast<char>(seguente);
}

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

// The lower-case text of `minuscolo_del_testo`, read byte by byte without a copy of the whole
// text: ASCII and Latin-1 by the table, and the lower case of the pieces between ASCII blanks
// that hold any other character kept aside. When one of those pieces changes length the bytes
// after it move, and the whole copy is made instead.
class TestoMinuscolo {
 public:
  explicit TestoMinuscolo(std::string_view testo) : testo_(testo) {
    for (std::size_t pos = oltre_il_latino(testo, 0); pos < testo.size(); pos = oltre_il_latino(testo, pos)) {
      const auto [inizio, fine] = pezzo_tra_blank(testo, pos);
      std::string pezzo = unicode::minuscolo(testo.substr(inizio, fine - inizio));
      if (pezzo.size() != fine - inizio) {
        // The whole lower-case text as one piece.
        pezzi_.clear();
        std::string intero = minuscolo_del_testo(testo);
        dimensione_ = intero.size();
        pezzi_.push_back({0, dimensione_, std::move(intero)});
        return;
      }
      pezzi_.push_back({inizio, fine, std::move(pezzo)});
      pos = fine;
    }
    dimensione_ = testo.size();
  }
  TestoMinuscolo(const TestoMinuscolo&) = delete;
  TestoMinuscolo& operator=(const TestoMinuscolo&) = delete;

  std::size_t size() const { return dimensione_; }

  // Requires i < size().
  char operator[](std::size_t i) const {
    if (!pezzi_.empty()) {
      // The pieces are read near one place at a time, moving forwards: the last one seen is kept.
      while (vicino_ < pezzi_.size() && pezzi_[vicino_].fine <= i) ++vicino_;
      while (vicino_ > 0 && pezzi_[vicino_ - 1].fine > i) --vicino_;
      if (vicino_ < pezzi_.size() && pezzi_[vicino_].inizio <= i) {
        const Pezzo& pezzo = pezzi_[vicino_];
        return pezzo.minuscolo[i - pezzo.inizio];
      }
    }
    return fuori_dai_pezzi(i);
  }

  // The pieces kept aside, in the order of the text, as [inizio, fine) of the text.
  std::size_t pezzi() const { return pezzi_.size(); }
  Intervallo pezzo(std::size_t indice) const { return {pezzi_[indice].inizio, pezzi_[indice].fine}; }

  // `(*this)[i]` for a byte that lies in no piece.
  char fuori_dai_pezzi(std::size_t i) const {
    const auto byte = static_cast<unsigned char>(testo_[i]);
    if (byte < 0x80) return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : testo_[i];
    // Out of the pieces, a byte after 0xC3 is the second of a Latin-1 letter.
    if (i > 0 && static_cast<unsigned char>(testo_[i - 1]) == 0xC3) return latino_minuscolo(0xC3, byte);
    return testo_[i];
  }

  // As `utf8::confine` on the lower-case text.
  bool confine(std::size_t pos) const {
    if (pos == 0 || pos == size()) return true;
    if (pos > size()) return false;
    return !utf8::continuazione(static_cast<unsigned char>((*this)[pos]));
  }

 private:
  struct Pezzo {
    std::size_t inizio;
    std::size_t fine;
    std::string minuscolo;
  };

  std::string_view testo_;
  std::vector<Pezzo> pezzi_;
  std::size_t dimensione_ = 0;
  // Where the last byte read was found; one object serves one call, on one thread.
  mutable std::size_t vicino_ = 0;
};

// A `TestoMinuscolo` read only where no piece lies, without looking for one.
class FuoriDaiPezzi {
 public:
  explicit FuoriDaiPezzi(const TestoMinuscolo& minuscolo) : minuscolo_(minuscolo) {}

  std::size_t size() const { return minuscolo_.size(); }
  char operator[](std::size_t i) const { return minuscolo_.fuori_dai_pezzi(i); }
  bool confine(std::size_t pos) const {
    if (pos == 0 || pos == size()) return true;
    if (pos > size()) return false;
    return !utf8::continuazione(static_cast<unsigned char>((*this)[pos]));
  }

 private:
  const TestoMinuscolo& minuscolo_;
};

std::string_view senza_in_coda(std::string_view parola, std::string_view caratteri) {
  while (!parola.empty() && std::find(caratteri.begin(), caratteri.end(), parola.back()) != caratteri.end()) {
    parola.remove_suffix(1);
  }
  return parola;
}

// The lower case of a word, as `unicode::minuscolo` gives it, for a look-up in a word table: a
// short word of ASCII and Latin-1 letters is lower-cased by the table into a buffer of its own,
// any other by the library.
class Minuscola {
 public:
  explicit Minuscola(std::string_view parola) {
    if (parola.size() <= buffer_.size()) {
      std::size_t i = 0;
      while (i < parola.size()) {
        const auto byte = static_cast<unsigned char>(parola[i]);
        if (byte < 0x80) {
          buffer_[i] = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : parola[i];
          ++i;
          continue;
        }
        if ((byte != 0xC2 && byte != 0xC3) || i + 1 == parola.size() ||
            !utf8::continuazione(static_cast<unsigned char>(parola[i + 1]))) {
          break;
        }
        buffer_[i] = parola[i];
        buffer_[i + 1] = latino_minuscolo(byte, static_cast<unsigned char>(parola[i + 1]));
        i += 2;
      }
      if (i == parola.size()) {
        vista_ = std::string_view{buffer_.data(), i};
        return;
      }
    }
    copia_ = unicode::minuscolo(parola);
    vista_ = copia_;
  }
  // The view points into the object itself.
  Minuscola(const Minuscola&) = delete;
  Minuscola& operator=(const Minuscola&) = delete;

  std::string_view vista() const { return vista_; }

 private:
  std::array<char, 32> buffer_;
  std::string copia_;
  std::string_view vista_;
};

// Whether the lower case of `parola` is in the table; a word of ASCII bytes, whose lower case is
// its ASCII one, is looked up without a copy.
bool in_minuscolo(const Insieme& tabella, std::string_view parola) {
  const std::optional<bool> ascii = tabella.contiene_minuscola_ascii(parola);
  if (ascii) return *ascii;
  return tabella.contiene(Minuscola{parola}.vista());
}

bool particella(std::string_view forma) {
  return in_minuscolo(insieme<PARTICELLE>(), forma);
}

// A question about the characters up to U+00FF answered by a table: ASCII and Latin-1 make most of
// a text, and the library looks each character up on its own.
class FinoALatino {
 public:
  explicit FinoALatino(bool (*domanda)(char32_t c)) {
    for (char32_t c = 0; c < risposte_.size(); ++c) risposte_[c] = domanda(c);
  }
  // `domanda` for the character at `pos`, with its length, or nullopt when it is past U+00FF.
  // Requires a character boundary of valid UTF-8.
  std::optional<bool> a(std::string_view testo, std::size_t pos, std::size_t* lunghezza) const {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (byte < 0x80) {
      if (lunghezza != nullptr) *lunghezza = 1;
      return risposte_[byte];
    }
    if (byte > 0xC3) return std::nullopt;
    if (lunghezza != nullptr) *lunghezza = 2;
    return risposte_[((byte & 0x1FU) << 6) | (static_cast<unsigned char>(testo[pos + 1]) & 0x3FU)];
  }

 private:
  std::array<bool, 0x100> risposte_{};
};

// unicode::spazio of a character from 0x80 up at `pos`, with its length.
bool spazio_non_ascii(std::string_view testo, std::size_t pos, std::size_t* lunghezza) {
  static const FinoALatino SPAZI{unicode::spazio};
  if (const std::optional<bool> latino = SPAZI.a(testo, pos, lunghezza)) return *latino;
  return unicode::spazio(utf8::decodifica(testo, pos, lunghezza));
}

// unicode::spazio of the character at `pos`.
bool spazio_a(std::string_view testo, std::size_t pos, std::size_t* lunghezza = nullptr) {
  const auto byte = static_cast<unsigned char>(testo[pos]);
  if (byte < 0x80) {
    if (lunghezza != nullptr) *lunghezza = 1;
    return unicode::spazio_ascii(byte);
  }
  return spazio_non_ascii(testo, pos, lunghezza);
}

// The letters of `testo`, counted up to `bastano`.
std::size_t conta_lettere(std::string_view testo, std::size_t bastano) {
  std::size_t lettere = 0;
  for (std::size_t pos = 0; pos < testo.size() && lettere < bastano;) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (byte < 0x80) {
      if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) ++lettere;
      ++pos;
      continue;
    }
    static const FinoALatino LETTERE{unicode::alfabetico};
    std::size_t lunghezza = 0;
    const std::optional<bool> latina = LETTERE.a(testo, pos, &lunghezza);
    if (latina ? *latina : unicode::alfabetico(utf8::decodifica(testo, pos, &lunghezza))) ++lettere;
    pos += lunghezza;
  }
  return lettere;
}

std::size_t dopo_il_carattere(std::string_view testo, std::size_t pos) {
  return static_cast<unsigned char>(testo[pos]) < 0x80 ? pos + 1 : utf8::avanza(testo, pos);
}

std::size_t fine_della_parola(std::string_view testo, std::size_t pos) {
  while (pos < testo.size()) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (byte >= 0x80) {
      std::size_t lunghezza = 0;
      if (spazio_a(testo, pos, &lunghezza)) break;
      pos += lunghezza;
    } else if (unicode::spazio_ascii(byte)) {
      break;
    } else {
      ++pos;
    }
  }
  return pos;
}

std::size_t dopo_gli_spazi(std::string_view testo, std::size_t pos) {
  while (pos < testo.size() && spazio_a(testo, pos)) pos = dopo_il_carattere(testo, pos);
  return pos;
}

Intervallo senza_spazi(std::string_view testo, Intervallo span) {
  const std::string_view pezzo =
      unicode::senza_spazi_ai_bordi(testo.substr(span.inizio, span.fine - span.inizio));
  const auto inizio = static_cast<std::size_t>(pezzo.data() - testo.data());
  return {inizio, inizio + pezzo.size()};
}

std::string_view senza_spazi_in_coda(std::string_view testo) {
  while (!testo.empty()) {
    const std::size_t ultimo = utf8::arretra(testo, testo.size());
    if (!unicode::spazio(utf8::decodifica(testo, ultimo))) break;
    testo = testo.substr(0, ultimo);
  }
  return testo;
}

// A signature span: white space trimmed, then the trailing full stops and commas, then an
// apostrophe that writes a final accent ("Salvador Dali'").
Intervallo rifilato_per_firma(std::string_view testo, Intervallo span) {
  const Intervallo rifilato = senza_spazi(testo, span);
  std::string_view resto =
      senza_in_coda(testo.substr(rifilato.inizio, rifilato.fine - rifilato.inizio), CODA_DELLA_FIRMA);
  if (resto.ends_with('\'')) resto.remove_suffix(1);
  return {rifilato.inizio, rifilato.inizio + resto.size()};
}

std::string_view pezzo(std::string_view testo, Intervallo span) {
  return testo.substr(span.inizio, span.fine - span.inizio);
}

bool sovrapposti(Intervallo a, Intervallo b) {
  return a.inizio < b.fine && b.inizio < a.fine;
}

// The line [inizio, next LF or end).
Intervallo riga_da(std::string_view testo, std::size_t inizio) {
  const std::size_t lf = testo.find('\n', inizio);
  return {inizio, lf == std::string_view::npos ? testo.size() : lf};
}

bool vuota(std::string_view riga) {
  return unicode::senza_spazi_ai_bordi(riga).empty();
}

// The entities of one call and the spans they cover.
struct Risultato {
  Compatte entita;
  Occupati coperti;

  void aggiungi_se_libero(Intervallo span, std::string_view prefisso, ConfidenceLevel confidenza) {
    if (coperti.sovrappone(span.inizio, span.fine)) return;
    coperti.aggiungi(span.inizio, span.fine);
    entita.aggiungi_senza_segnaposto(span.inizio, span.fine, prefisso, entita.size(),
                                     EntityCategory::NomeCompleto, confidenza, false);
  }
};

// ---- Pass 1: names after an introducer.

bool carattere_di_innesco(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == U' ' || c == U'-' || c == U':' || c == 0x2013 || unicode::spazio(c);
}

bool di_separazione(char32_t c) {
  return unicode::spazio(c) || c == U'-' || c == U'.' || c == U':' || c == U'_' || c == 0x2013;
}

std::size_t parole_minime(std::string_view introduzione) {
  constexpr std::string_view BASTA_UNA[] = {"nome", "cognome", "nominativo", "nome e cognome",
                                            "cognome e nome"};
  return std::find(std::begin(BASTA_UNA), std::end(BASTA_UNA), introduzione) != std::end(BASTA_UNA) ? 1 : 2;
}

// Up to seven words from `pos`, the last one being the word before the first line break; read
// one at a time, since most names are refused at their first word.
class ParoleDopo {
 public:
  ParoleDopo(std::string_view testo, std::size_t pos) : testo_(testo), pos_(pos) {}

  std::optional<Intervallo> prossima() {
    if (finite_ || pos_ >= testo_.size() || lette_ == PAROLE_LETTE) return std::nullopt;
    const std::size_t fine = fine_della_parola(testo_, pos_);
    const Intervallo parola{pos_, fine};
    pos_ = dopo_gli_spazi(testo_, fine);
    ++lette_;
    finite_ = testo_.substr(fine, pos_ - fine).find_first_of("\r\n") != std::string_view::npos;
    return parola;
  }

 private:
  std::string_view testo_;
  std::size_t pos_;
  std::size_t lette_ = 0;
  bool finite_ = false;
};

struct Raccolta {
  Intervallo parola;
  std::size_t fine_forma;    // end of the stripped form
  bool particella_o_titolo;  // the stripped form a particle, or the word a title
};

// A word ending in a full stop, "?" or "!" (before closing quotes or brackets) ends its sentence,
// and the name with it: the next capitalised word begins another sentence. A title abbreviation
// does not; an initial is never collected as a name word, so it never gets here.
bool chiude_la_frase(std::string_view parola) {
  const std::string_view resto = senza_in_coda(parola, "\")");
  return !resto.empty() && std::string_view(".?!").find(resto.back()) != std::string_view::npos &&
         !e_titolo(parola);
}

// The name read from `inizio`, if it has at least `minimo` words that are neither particles nor
// titles.
Esito<std::optional<Intervallo>> nome_da(std::string_view testo, std::size_t inizio, std::size_t minimo) {
  ParoleDopo parole{testo, inizio};
  std::vector<Raccolta> raccolte;
  std::size_t saltate = 0;
  for (std::size_t i = 0;; ++i) {
    const std::optional<Intervallo> letta = parole.prossima();
    if (!letta) break;
    const std::string_view parola = pezzo(testo, *letta);
    const std::string_view forma = senza_in_coda(parola, CODA_DELLA_FORMA);
    if (forma.empty()) break;
    const std::size_t lettere = conta_lettere(forma, LETTERE_MINIME);
    if (raccolte.empty() && saltate < PAROLE_SALTATE && (lettere < LETTERE_MINIME || parola.ends_with(':'))) {
      ++saltate;
      continue;
    }
    if (lettere < LETTERE_MINIME) break;
    const std::size_t fine_forma = letta->inizio + forma.size();
    if (i == 0 && e_titolo(parola)) {
      raccolte.push_back({*letta, fine_forma, true});
      continue;
    }
    if (e_arresto(forma)) break;
    if (!raccolte.empty() && particella(forma)) {
      raccolte.push_back({*letta, fine_forma, true});
      if (chiude_la_frase(parola)) break;
      continue;
    }
    // The pattern opens with a capital letter: a word that opens with any other ASCII byte is
    // refused without the search.
    const auto primo = static_cast<unsigned char>(forma.front());
    if (primo < 0x80 && !(primo >= 'A' && primo <= 'Z')) break;
    const Esito<bool> di_nome = compilato<PAROLA_DI_NOME>().trova(forma);
    if (!di_nome) return std::unexpected(di_nome.error());
    if (!*di_nome) break;
    raccolte.push_back({*letta, fine_forma, particella(forma) || e_titolo(parola)});
    if (parola.ends_with(',') || parola.ends_with(';') || raccolte.size() == PAROLE_RACCOLTE ||
        chiude_la_frase(parola)) {
      break;
    }
  }
  while (!raccolte.empty() && raccolte.back().particella_o_titolo) raccolte.pop_back();
  const auto vere = static_cast<std::size_t>(std::count_if(
      raccolte.begin(), raccolte.end(), [](const Raccolta& r) { return !r.particella_o_titolo; }));
  if (raccolte.empty() || vere < minimo) return std::nullopt;
  return Intervallo{raccolte.front().parola.inizio, raccolte.back().fine_forma};
}

// The name introduced by an introducer ending at `pos`, a trigger character.
// `Minuscolo` is a `TestoMinuscolo` or a `FuoriDaiPezzi`.
template <class Minuscolo>
Esito<std::optional<Intervallo>> introdotto_a(std::string_view testo, const Minuscolo& minuscolo,
                                              std::size_t pos) {
  if (!minuscolo.confine(pos)) return std::nullopt;
  const std::optional<std::string_view> introduzione = albero_delle_introduzioni().finisce_a(minuscolo, pos);
  if (!introduzione) return std::nullopt;
  const std::size_t inizio = pos - introduzione->size();
  if (!utf8::confine(testo, inizio)) return std::nullopt;
  // An introducer that ends a longer word ("pronome") introduces nothing.
  if (inizio > 0 && unicode::lettera_o_cifra(utf8::decodifica(testo, utf8::arretra(testo, inizio)))) {
    return std::nullopt;
  }
  std::size_t dopo = pos;
  while (dopo < testo.size()) {
    std::size_t lunghezza = 0;
    if (!di_separazione(utf8::decodifica(testo, dopo, &lunghezza))) break;
    dopo += lunghezza;
  }
  const std::string_view separatori = testo.substr(pos, dopo - pos);
  if (separatori.find("\n\n") != std::string_view::npos ||
      separatori.find("\r\n\r\n") != std::string_view::npos) {
    return std::nullopt;
  }
  return nome_da(testo, dopo, parole_minime(*introduzione));
}

// Calls `prova(pos)` at every trigger character of `testo` where `forse(pos)` lets an introducer
// end, in order, until it fails; `forse` is asked first, at every trigger. Every character is
// looked at from its first byte: a text is valid UTF-8, so these are the ASCII bytes and the bytes
// from 0xC0 up.
template <class Forse, class Prova>
Esito<void> per_ogni_innesco(std::string_view testo, Forse&& forse, Prova&& prova) {
  static const std::array<bool, 0x100> INNESCO_LATINO = [] {
    std::array<bool, 0x100> innesco{};
    for (char32_t c = 0; c < innesco.size(); ++c) innesco[c] = carattere_di_innesco(c);
    return innesco;
  }();
  const auto innesco_a = [&](std::size_t pos, std::size_t* lunghezza) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (byte < 0x80) return INNESCO_LATINO[byte];
    if (byte > 0xC3) return carattere_di_innesco(utf8::decodifica(testo, pos, lunghezza));
    // ASCII and Latin-1 by the table.
    if (lunghezza != nullptr) *lunghezza = 2;
    return INNESCO_LATINO[((byte & 0x1FU) << 6) | (static_cast<unsigned char>(testo[pos + 1]) & 0x3FU)];
  };
  std::size_t pos = 0;
  // Sixteen bytes at a time: the ASCII triggers (blanks from 0x09 to 0x0D, ' ', '-', ':') and the
  // first bytes of characters that are not ASCII, which are read first.
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const auto blocco = blocchi::Sedici::leggi(testo.data() + pos);
    const unsigned ascii =
        (blocco.tra(0x09, 0x0D) | blocco.uguali(' ') | blocco.uguali('-') | blocco.uguali(':')).bit();
    const unsigned alti = blocco.almeno(0xC0).bit();
    for (unsigned candidati = ascii | alti; candidati != 0; candidati &= candidati - 1) {
      const std::size_t posto = pos + static_cast<std::size_t>(__builtin_ctz(candidati));
      if (((ascii >> (posto - pos)) & 1U) == 0 && !innesco_a(posto, nullptr)) continue;
      if (!forse(posto)) continue;
      if (Esito<void> esito = prova(posto); !esito) return esito;
    }
  }
  // The scalar walk goes on from a character's first byte.
  while (pos < testo.size() && utf8::continuazione(static_cast<unsigned char>(testo[pos]))) ++pos;
  while (pos < testo.size()) {
    std::size_t lunghezza = 1;
    if (innesco_a(pos, &lunghezza) && forse(pos)) {
      if (Esito<void> esito = prova(pos); !esito) return esito;
    }
    pos += lunghezza;
  }
  return {};
}

Esito<void> nomi_introdotti(std::string_view testo, const TestoMinuscolo& minuscolo, Risultato& risultato) {
  const std::bitset<65536>& code = code_delle_introduzioni();
  const CodeLunghe& lunghe = code_lunghe();
  // The bytes the tree of the introducers and the boundary test read, [pos - FINESTRA, pos]: the
  // longest introducer and the byte before it.
  static const std::size_t FINESTRA = [] {
    std::size_t lunghezza = 0;
    for (const std::string_view voce : introduzioni()) lunghezza = std::max(lunghezza, voce.size());
    return lunghezza + 1;
  }();
  // The lower-case bytes before a trigger are read straight from the text when they lie in no
  // piece kept aside, which is almost everywhere.
  const FuoriDaiPezzi fuori{minuscolo};
  const auto cerca_a = [&](const auto& letto, std::size_t pos) -> Esito<void> {
    const Esito<std::optional<Intervallo>> nome = introdotto_a(testo, letto, pos);
    if (!nome) return std::unexpected(nome.error());
    if (*nome) risultato.aggiungi_se_libero(**nome, "nome_intro", ConfidenceLevel::High);
    return {};
  };
  if (minuscolo.pezzi() == 0 && lunghe.utilizzabili()) {
    // No piece at all: every position reads the text.
    return per_ogni_innesco(
        testo,
        [&](std::size_t pos) {
          if (pos >= sizeof(std::uint64_t)) return lunghe.forse(otto_prima_di(testo, pos));
          return pos >= CODA_DI_INTRODUZIONE && code[chiave_di_coda(fuori, pos)];
        },
        [&](std::size_t pos) { return cerca_a(fuori, pos); });
  }
  // `pezzo` is the first piece that ends after the three bytes of the tail.
  std::size_t pezzo = 0;
  return per_ogni_innesco(
      testo,
      [&](std::size_t pos) {
        if (pos < CODA_DI_INTRODUZIONE) return false;
        const std::size_t da = pos - CODA_DI_INTRODUZIONE;
        while (pezzo < minuscolo.pezzi() && minuscolo.pezzo(pezzo).fine <= da) ++pezzo;
        const bool coda_libera = pezzo == minuscolo.pezzi() || minuscolo.pezzo(pezzo).inizio >= pos;
        // The pieces before `pezzo` end by `da`; the last of them, maybe by the eight bytes before it.
        if (coda_libera && pos >= sizeof(std::uint64_t) && lunghe.utilizzabili() &&
            (pezzo == 0 || minuscolo.pezzo(pezzo - 1).fine + sizeof(std::uint64_t) <= pos)) {
          return lunghe.forse(otto_prima_di(testo, pos));
        }
        return code[coda_libera ? chiave_di_coda(fuori, pos) : chiave_di_coda(minuscolo, pos)];
      },
      [&](std::size_t pos) {
        // `pezzo` is where the test of this position left it.
        const bool libera = (pezzo == minuscolo.pezzi() || minuscolo.pezzo(pezzo).inizio > pos) &&
                            (pezzo == 0 || minuscolo.pezzo(pezzo - 1).fine + FINESTRA <= pos);
        return libera ? cerca_a(fuori, pos) : cerca_a(minuscolo, pos);
      });
}

// Calls `per_riga(inizio, fine, in_riga)` for each line of `testo` that holds `segno`, in order:
// the line is [inizio, fine) and its first `segno` stands at `in_riga`. Stops at the first error.
template <typename PerRiga>
Esito<void> ogni_riga_con(std::string_view testo, char segno, PerRiga per_riga) {
  for (std::size_t in_riga = testo.find(segno); in_riga != std::string_view::npos;) {
    const std::size_t a_capo_prima = testo.rfind('\n', in_riga);
    const std::size_t inizio = a_capo_prima == std::string_view::npos ? 0 : a_capo_prima + 1;
    const std::size_t fine = std::min(testo.find('\n', in_riga), testo.size());
    if (Esito<void> esito = per_riga(inizio, fine, in_riga); !esito) return esito;
    in_riga = fine == testo.size() ? std::string_view::npos : testo.find(segno, fine + 1);
  }
  return {};
}

// `prefiltro::tutte_filtrate(p, testo)` for a pattern whose matches hold `segno` and no line feed:
// only the lines holding it are searched, each up to its end, which the pattern's "$" and
// look-aheads see as they see the line feed; with `possibile`, only the lines it lets through (it
// must let through every line that holds a match).
Esito<std::vector<pattern::Match>> nelle_righe_con(const Pattern& p, std::string_view testo, char segno,
                                                   bool (*possibile)(std::string_view riga) = nullptr) {
  std::vector<pattern::Match> trovate;
  if (!prefiltro::prefiltro_di(p).puo_combaciare(*prefiltro::indice_di(testo))) return trovate;
  auto esito =
      ogni_riga_con(testo, segno, [&](std::size_t inizio, std::size_t fine, std::size_t) -> Esito<void> {
        if (possibile != nullptr && !possibile(testo.substr(inizio, fine - inizio))) return {};
        const std::string_view fino_a_fine_riga = testo.substr(0, fine);
        for (std::size_t da = inizio; da <= fine;) {
          auto trovata = p.cerca(fino_a_fine_riga, da);
          if (!trovata) return std::unexpected(std::move(trovata.error()));
          if (!*trovata) break;
          da = (*trovata)->end() > (*trovata)->start() ? (*trovata)->end()
                                                       : utf8::avanza(testo, (*trovata)->end());
          trovate.push_back(std::move(**trovata));
        }
        return {};
      });
  if (!esito) return std::unexpected(std::move(esito.error()));
  return trovate;
}

// `nelle_righe_con(p, testo, segno, possibile)` for a pattern that opens with a multi-line "^": on
// the lines searched up to their end, "^" holds only at the start of the line, so a line holds at
// most one match, found by one attempt there of `ancorato` (the same source under `ancora`).
// `possibile` is given the line and the place in it of its first `segno`.
Esito<std::vector<pattern::Match>> all_inizio_delle_righe_con(const Pattern& p, const Pattern& ancorato,
                                                              std::string_view testo, char segno,
                                                              bool (*possibile)(std::string_view riga,
                                                                                std::size_t segno_in_riga)) {
  std::vector<pattern::Match> trovate;
  if (!prefiltro::prefiltro_di(p).puo_combaciare(*prefiltro::indice_di(testo))) return trovate;
  auto esito = ogni_riga_con(testo, segno,
                             [&](std::size_t inizio, std::size_t fine, std::size_t in_riga) -> Esito<void> {
                               if (!possibile(testo.substr(inizio, fine - inizio), in_riga - inizio))
                                 return {};
                               auto trovata = ancorato.cerca(testo.substr(0, fine), inizio);
                               if (!trovata) return std::unexpected(std::move(trovata.error()));
                               if (*trovata) trovate.push_back(std::move(**trovata));
                               return {};
                             });
  if (!esito) return std::unexpected(std::move(esito.error()));
  return trovate;
}

// Whether a line can hold a name before an address in brackets: an "@" in it follows a "<" or a
// "(" and at least one character that is no white space, bracket or "@", as the pattern's
// "[<(][^<>()\s@]+@" reads them (a character outside ASCII may be white space, and is passed).
bool con_indirizzo_tra_parentesi(std::string_view riga) {
  for (std::size_t chiocciola = riga.find('@'); chiocciola != std::string_view::npos;
       chiocciola = riga.find('@', chiocciola + 1)) {
    for (std::size_t pos = chiocciola; pos > 0; --pos) {
      const char c = riga[pos - 1];
      if (c == '<' || c == '(') {
        if (pos < chiocciola) return true;
        break;
      }
      if (c == '>' || c == ')' || c == '@' || c == ' ' || (c >= '\t' && c <= '\r')) break;
    }
  }
  return false;
}

// What every title word starts with ("r\xC3" for "résumé" in either case).
constexpr std::array<std::string_view, 24> INIZI_DEL_TITOLO{
    "form",    "summary", "report",  "interview", "note",       "record",    "file",     "profile",
    "letter",  "scheda",  "modulo",  "verbale",   "pratica",    "fascicolo", "cartella", "referto",
    "lettera", "dossier", "profilo", "colloquio", "curriculum", "resume",    "r\xC3",    "cv"};

const segreti::CercaDaInizi& nome_nel_titolo() {
  static const segreti::CercaDaInizi NOME{NOME_NEL_TITOLO, INIZI_DEL_TITOLO};
  return NOME;
}

// Where a title word may end: before blanks and tabs that lead to a dash or a line break, or
// before the white space that "curriculum" has ahead of "vitae"; npos when `pos` starts neither,
// or when no title word that a line break may follow can end there. An en or em dash is read
// from its first byte.
std::size_t fine_di_titolo_prima_di(std::string_view testo, std::size_t pos) {
  // Before a line break the pattern takes only these words ("curriculum" before "vitae" is found
  // from the "v"): their last bytes, in either case, are the only ones a title ends with there.
  static constexpr std::array<bool, 256> FINI_PRIMA_DI_A_CAPO = [] {
    std::array<bool, 256> fini{};
    for (const std::string_view parola : {"curriculum", "vitae", "resume", "r\xC3\xA9sum\xC3\xA9", "cv"}) {
      const auto ultimo = static_cast<unsigned char>(parola.back());
      fini[ultimo] = true;
      // An ASCII letter, or the second byte of a Latin-1 one, in capitals.
      if (ultimo >= 'a' && ultimo <= 'z') fini[ultimo - 'a' + 'A'] = true;
      if (ultimo >= 0xA0 && ultimo <= 0xBE) fini[ultimo - 0x20] = true;
    }
    return fini;
  }();
  const char c = testo[pos];
  const bool trattino = c == '-' || (c == '\xE2' && pos + 2 < testo.size() && testo[pos + 1] == '\x80' &&
                                     (testo[pos + 2] == '\x93' || testo[pos + 2] == '\x94'));
  if (trattino || c == '\n' || c == '\r') {
    while (pos > 0 && (testo[pos - 1] == ' ' || testo[pos - 1] == '\t')) --pos;
    if (!trattino && (pos == 0 || !FINI_PRIMA_DI_A_CAPO[static_cast<unsigned char>(testo[pos - 1])])) {
      return std::string_view::npos;
    }
    return pos;
  }
  if ((c == 'v' || c == 'V') && pos + 2 < testo.size() && (testo[pos + 1] | 0x20) == 'i' &&
      (testo[pos + 2] | 0x20) == 't' &&
      contesto::uguali_senza_maiuscole_ascii(testo.substr(pos, 5), "vitae")) {
    // Any white space (every byte of one that is not ASCII is passed over).
    while (pos > 0 && (blank_ascii(testo[pos - 1]) || testo[pos - 1] == '\v' || testo[pos - 1] == '\f' ||
                       static_cast<unsigned char>(testo[pos - 1]) >= 0x80)) {
      --pos;
    }
    return pos;
  }
  return std::string_view::npos;
}

// `nome_nel_titolo().tutte(testo)`. Every match begins, after a word boundary, with a title
// word that ends where `fine_di_titolo_prima_di` puts an end, so the places to try are the
// word starts a few bytes before those ends, not every byte of the text. The title words begin
// with ASCII letters and hold ASCII letters and Latin-1 ones; in a text holding a long s or a
// Kelvin sign, which (?i) reads as ASCII letters, the whole search is made.
Esito<std::vector<pattern::Match>> nomi_nei_titoli(std::string_view testo) {
  if (segreti::piega_su_ascii(testo)) return nome_nel_titolo().tutte(testo);
  static const ancorata::ParoleIniziali INIZI{INIZI_DEL_TITOLO, false};
  static const Pattern ANCORATO = ancorata::ancora(NOME_NEL_TITOLO);
  // More bytes than any title word takes in such a text.
  static const std::size_t PIU_LUNGO = [] {
    std::size_t lunghezza = 0;
    for (const std::string_view inizio : INIZI_DEL_TITOLO) lunghezza = std::max(lunghezza, inizio.size());
    return 3 * lunghezza;
  }();
  const auto di_parola = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
  };
  // The bytes `fine_di_titolo_prima_di` looks at.
  static constexpr std::array<bool, 256> PRIMI = [] {
    std::array<bool, 256> primi{};
    for (const unsigned char byte : {'-', '\n', '\r', 'v', 'V', '\xE2'}) primi[byte] = true;
    return primi;
  }();
  std::vector<std::size_t> posti;
  const auto guarda = [&](std::size_t pos) {
    const std::size_t fine = fine_di_titolo_prima_di(testo, pos);
    if (fine == std::string_view::npos) return;
    const std::size_t limite = fine - std::min(fine, PIU_LUNGO);
    std::size_t inizio = fine;
    while (inizio > limite && di_parola(testo[inizio - 1])) --inizio;
    // Inside the letters, a boundary stands only after a byte that is not ASCII.
    for (std::size_t posto = inizio; posto < fine; ++posto) {
      if (ancorata::puo_iniziare_parola(testo, posto) &&
          INIZI.fine_della_parola(testo, posto) != std::string_view::npos) {
        posti.push_back(posto);
      }
    }
  };
  std::size_t pos = 0;
  // The bytes of PRIMI, sixteen at a time.
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const auto blocco = blocchi::Sedici::leggi(testo.data() + pos);
    auto candidati = (blocco.uguali('-') | blocco.uguali('\n') | blocco.uguali('\r') | blocco.uguali('v') |
                      blocco.uguali('V') | blocco.uguali(0xE2))
                         .bit();
    while (candidati != 0) {
      guarda(pos + static_cast<std::size_t>(__builtin_ctz(candidati)));
      candidati &= candidati - 1;
    }
  }
  for (; pos < testo.size(); ++pos) {
    if (PRIMI[static_cast<unsigned char>(testo[pos])]) guarda(pos);
  }
  std::sort(posti.begin(), posti.end());
  posti.erase(std::unique(posti.begin(), posti.end()), posti.end());
  return ancorata::tutte_dove(nome_nel_titolo().intero(), ANCORATO, testo, ancorata::dai_posti(posti));
}

// ---- Pass 2: signatures.

// The marks that open an attribution line: "-- " and "- " with their space, the dashes U+2014 and
// U+2013 with or without one.
constexpr std::array<std::string_view, 4> SEGNI_DI_ATTRIBUZIONE{"-- ", "- ", "\u2014", "\u2013"};

// Whether the last non-blank line before the line feed `a_capo` ends a sentence or a quotation
// (".", "!", "?", a closing quote or parenthesis): what an attribution follows, unlike a list's
// heading ("Note:", "Partecipanti") or items.
bool frase_chiusa_prima(std::string_view testo, std::size_t a_capo) {
  std::string_view prima = unicode::senza_spazi_ai_bordi(testo.substr(0, a_capo));
  const std::size_t inizio = prima.find_last_of('\n');
  if (inizio != std::string_view::npos) prima = unicode::senza_spazi_ai_bordi(prima.substr(inizio + 1));
  if (prima.empty()) return false;
  return prima.ends_with('.') || prima.ends_with('!') || prima.ends_with('?') || prima.ends_with('"') ||
         prima.ends_with(')') || prima.ends_with("\u00BB") || prima.ends_with("\u201D");
}

// `span`, the last line that begins after the line feed `a_capo`, less an attribution mark at
// its start and the blanks after it; `span` itself when none stands there or nothing follows it.
// A "- " counts only after a closed sentence: under a list's heading or item it opens one more
// item.
Intervallo dopo_il_segno_di_attribuzione(std::string_view testo, Intervallo span, std::size_t a_capo) {
  const std::string_view riga = pezzo(testo, span);
  for (std::string_view segno : SEGNI_DI_ATTRIBUZIONE) {
    if (!riga.starts_with(segno)) continue;
    if (segno == "- " && !frase_chiusa_prima(testo, a_capo)) return span;
    std::size_t inizio = span.inizio + segno.size();
    while (inizio < span.fine && (testo[inizio] == ' ' || testo[inizio] == '\t')) ++inizio;
    return inizio < span.fine ? Intervallo{inizio, span.fine} : span;
  }
  return span;
}

// Where the last sentence of `testo` begins: after its last line feed or its last ".", "!", "?"
// that is no initial's full stop on the last line ("-- H. G. Wells" is one line, not "Wells").
std::size_t fine_dell_ultima_frase(std::string_view testo) {
  const std::size_t fine_frase = testo.find_last_of("\n.!?");
  auto di_iniziale = [&](std::size_t punto) {
    const auto lettera = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
    return testo[punto] == '.' && punto >= 1 && testo[punto - 1] >= 'A' && testo[punto - 1] <= 'Z' &&
           (punto == 1 || !lettera(testo[punto - 2]));
  };
  std::size_t prima = fine_frase;
  while (prima != std::string_view::npos && prima > 0 && di_iniziale(prima))
    prima = testo.find_last_of("\n.!?", prima - 1);
  return prima != std::string_view::npos && testo[prima] == '\n' ? prima : fine_frase;
}

// Appends `span` when it reads as a name and, if `controlla` is set, overlaps no earlier candidate.
Esito<void> candida_firma(std::string_view testo, Intervallo span, bool controlla,
                          std::vector<Intervallo>& candidati) {
  const Esito<bool> nome = sembra_un_nome_in_firma(pezzo(testo, span));
  if (!nome) return std::unexpected(nome.error());
  if (!*nome) return {};
  if (controlla && std::any_of(candidati.begin(), candidati.end(),
                               [&](Intervallo altro) { return sovrapposti(altro, span); })) {
    return {};
  }
  candidati.push_back(span);
  return {};
}

// The first words of the closing formulas, as they stand after the blanks that open the line of
// every match of CHIUSURA; of two that begin alike, the longer first.
constexpr std::array<std::string_view, 19> INIZI_DELLA_CHIUSURA{"cordialita",   "cordialit\xC3\xA0",
                                                                "cordialmente", "cordiali",
                                                                "distinti",     "saluti",
                                                                "un",           "a",
                                                                "grazie",       "in",
                                                                "best",         "kind",
                                                                "warm",         "regards",
                                                                "sincerely",    "yours",
                                                                "many",         "thank",
                                                                "cheers"};

// `prefiltro::tutte_filtrate(libero, testo)` for a pattern whose matches all begin at the start of
// a line, a multi-line "^" and blanks: `ancorato` (the same source under `ancora`) is tried only
// at the starts of the lines where `puo_seguire(testo, pos)` lets a match go on at `pos`, past
// the blanks.
template <class PuoSeguire>
Esito<std::vector<pattern::Match>> dagli_inizi_di_riga(const Pattern& libero, const Pattern& ancorato,
                                                       std::string_view testo, PuoSeguire puo_seguire) {
  const auto prossimo = [&](std::string_view testo, std::size_t da) {
    // The first line start at or after `da`.
    std::size_t inizio = da;
    if (inizio > 0 && testo[inizio - 1] != '\n') {
      const std::size_t a_capo = testo.find('\n', inizio);
      if (a_capo == std::string_view::npos) return std::string_view::npos;
      inizio = a_capo + 1;
    }
    while (inizio < testo.size()) {
      std::size_t dopo_i_blank = inizio;
      while (dopo_i_blank < testo.size() && (testo[dopo_i_blank] == ' ' || testo[dopo_i_blank] == '\t')) {
        ++dopo_i_blank;
      }
      if (dopo_i_blank < testo.size() && puo_seguire(testo, dopo_i_blank)) return inizio;
      const std::size_t a_capo = testo.find('\n', dopo_i_blank);
      if (a_capo == std::string_view::npos) break;
      inizio = a_capo + 1;
    }
    return std::string_view::npos;
  };
  return ancorata::tutte_dove(libero, ancorato, testo, prossimo);
}

// `prefiltro::tutte_filtrate(compilato<CHIUSURA>(), testo)`: after the blanks that open its line,
// every match has the first word of a formula, which white space or the end of the formula
// follows, so no ASCII letter, digit or "_".
Esito<std::vector<pattern::Match>> chiusure_del_testo(std::string_view testo) {
  static const ancorata::ParoleIniziali INIZI{INIZI_DELLA_CHIUSURA, false};
  static const Pattern ANCORATO = ancorata::ancora(CHIUSURA);
  return dagli_inizi_di_riga(
      compilato<CHIUSURA>(), ANCORATO, testo, [](std::string_view testo, std::size_t pos) {
        const std::size_t fine = INIZI.fine_della_parola(testo, pos);
        return fine != std::string_view::npos &&
               (fine == testo.size() || !ancorata::byte_di_parola(static_cast<unsigned char>(testo[fine])));
      });
}

Esito<void> firme(std::string_view testo, Risultato& risultato) {
  std::vector<Intervallo> candidati;

  auto chiusure = chiusure_del_testo(testo);
  if (!chiusure) return std::unexpected(chiusure.error());
  for (const pattern::Match& m : *chiusure) {
    const std::size_t lf = testo.find('\n', m.end());
    if (lf == std::string_view::npos) continue;
    Intervallo riga = riga_da(testo, lf + 1);
    if (vuota(pezzo(testo, riga))) {
      if (riga.fine == testo.size()) continue;
      riga = riga_da(testo, riga.fine + 1);
      if (vuota(pezzo(testo, riga))) continue;
    }
    if (Esito<void> esito = candida_firma(testo, rifilato_per_firma(testo, riga), false, candidati); !esito) {
      return esito;
    }
  }

  for (const Pattern* p : {&compilato<NOME_PRIMA_DI_INDIRIZZO>(), &compilato<NOME_NEL_TITOLO>()}) {
    auto corrispondenze =
        p == &compilato<NOME_PRIMA_DI_INDIRIZZO>()
            ? nelle_righe_con(compilato<NOME_PRIMA_DI_INDIRIZZO>(), testo, '@', con_indirizzo_tra_parentesi)
            : nomi_nei_titoli(testo);
    if (!corrispondenze) return std::unexpected(corrispondenze.error());
    for (const pattern::Match& m : *corrispondenze) {
      const std::optional<Intervallo> nome = m.gruppo("n");
      if (!nome) continue;
      if (Esito<void> esito = candida_firma(testo, senza_spazi(testo, *nome), true, candidati); !esito)
        return esito;
    }
  }

  // The last sentence of the text; when it is the whole last line, after an attribution mark
  // ("-- Anna Neri", "— Anna Neri").
  const std::string_view fino_alla_fine = senza_spazi_in_coda(testo);
  const std::size_t fine_frase = fine_dell_ultima_frase(fino_alla_fine);
  if (fine_frase != std::string_view::npos) {
    Intervallo frase = rifilato_per_firma(testo, {fine_frase + 1, fino_alla_fine.size()});
    if (testo[fine_frase] == '\n') frase = dopo_il_segno_di_attribuzione(testo, frase, fine_frase);
    if (Esito<void> esito = candida_firma(testo, frase, true, candidati); !esito) return esito;
  }

  for (const Intervallo candidato : candidati) {
    risultato.aggiungi_se_libero(candidato, "nome_firma", ConfidenceLevel::Medium);
  }
  return {};
}

// ---- Pass 3: chat speakers.

enum class TipoDiRiga : std::uint8_t { Data, Ora, Rientro, Niente };

struct Parlante {
  Intervallo span;
  TipoDiRiga tipo;
};

// Whether `riga` holds a blank or a tab right before a capital letter (ASCII, or any character that
// is not ASCII). A name in a signature has one: its last word, a capital and small letters, follows
// one, as RIGA_NOME reads it.
bool blank_prima_di_maiuscola(std::string_view riga) {
  for (std::size_t blank = riga.find_first_of(" \t");
       blank != std::string_view::npos && blank + 1 < riga.size();
       blank = riga.find_first_of(" \t", blank + 1)) {
    const auto dopo = static_cast<unsigned char>(riga[blank + 1]);
    if (dopo >= 0x80 || (dopo >= 'A' && dopo <= 'Z')) return true;
  }
  return false;
}

// Whether a line can give a speaker, `due_punti` being its first colon. The name stands before
// that colon, after the blanks that open the line and, maybe, a date or a time: one in brackets,
// or a date of digits (ASCII or not) and "." or "/". Without one, the name has to read as a name of two or
// three words, the last a capital after a blank or tab; a lone word heads a line only after a date.
bool puo_dare_un_parlante(std::string_view riga, std::size_t due_punti) {
  std::size_t inizio = 0;
  while (inizio < due_punti && (riga[inizio] == ' ' || riga[inizio] == '\t')) ++inizio;
  if (inizio == due_punti) return true;
  const auto byte = [&](std::size_t dopo) {
    return inizio + dopo < riga.size() ? static_cast<unsigned char>(riga[inizio + dopo]) : 0;
  };
  if (byte(0) == '[' || byte(0) >= 0x80) return true;
  // A date opens with one or two digits and "." or "/" (a byte from 0x80 up may be a digit).
  const auto dopo_il_giorno = [](unsigned char b) { return b == '.' || b == '/' || b >= 0x80; };
  if (ancorata::cifra_ascii(byte(0)) &&
      (dopo_il_giorno(byte(1)) || (ancorata::cifra_ascii(byte(1)) && dopo_il_giorno(byte(2))))) {
    return true;
  }
  return blank_prima_di_maiuscola(riga.substr(inizio, due_punti - inizio));
}

Esito<void> parlanti(std::string_view testo, std::vector<Intervallo>& di_riga) {
  static const Pattern ANCORATA = ancorata::ancora(RIGA_DI_CHAT);
  auto righe =
      all_inizio_delle_righe_con(compilato<RIGA_DI_CHAT>(), ANCORATA, testo, ':', puo_dare_un_parlante);
  if (!righe) return std::unexpected(righe.error());
  std::vector<Parlante> candidati;
  for (const pattern::Match& m : *righe) {
    const std::optional<Intervallo> gruppo = m.gruppo("n");
    if (!gruppo) continue;
    const std::string_view nome = senza_spazi_in_coda(pezzo(testo, *gruppo));
    if (nome.empty() || nome.front() == ' ' || nome.front() == '\t') continue;
    TipoDiRiga tipo = TipoDiRiga::Niente;
    if (m.gruppo("data")) {
      tipo = TipoDiRiga::Data;
    } else if (m.gruppo("ora")) {
      tipo = TipoDiRiga::Ora;
    } else if (const std::optional<Intervallo> rientro = m.gruppo("rientro");
               rientro && rientro->fine > rientro->inizio) {
      tipo = TipoDiRiga::Rientro;
    }
    // A lone word heads a line as a speaker only when it is no system word; only after a date
    // does it matter. (The name is at most sixty characters: a search that is left out could not
    // have reached the match limit.)
    bool rifiutato = true;
    if (tipo == TipoDiRiga::Data) {
      const Esito<bool> una_parola = compilato<UNA_PAROLA_DI_NOME>().trova(nome);
      if (!una_parola) return std::unexpected(una_parola.error());
      if (*una_parola) {
        const std::string minuscolo = unicode::minuscolo(nome);
        rifiutato = insieme<NON_NOMI_DI_CHAT>().contiene(minuscolo) ||
                    insieme<PAROLE_DI_UFFICIO>().contiene(minuscolo) || e_arresto(nome);
      }
    }
    const Esito<bool> in_firma = sembra_un_nome_in_firma(nome);
    if (!in_firma) return std::unexpected(in_firma.error());
    if (*in_firma || (tipo == TipoDiRiga::Data && !rifiutato)) {
      candidati.push_back({{gruppo->inizio, gruppo->inizio + nome.size()}, tipo});
    }
  }

  const auto timbrata = [](const Parlante& p) {
    return p.tipo == TipoDiRiga::Data || p.tipo == TipoDiRiga::Ora;
  };
  const bool trascrizione_timbrata = std::any_of(candidati.begin(), candidati.end(), timbrata);
  std::unordered_map<std::string_view, std::size_t> ripetizioni;
  for (const Parlante& p : candidati) ++ripetizioni[pezzo(testo, p.span)];
  for (const Parlante& p : candidati) {
    if (timbrata(p) || trascrizione_timbrata || ripetizioni[pezzo(testo, p.span)] >= 2)
      di_riga.push_back(p.span);
  }
  return {};
}

// ---- Pass 4: list items.

bool riga_di_elenco(std::string_view riga) {
  for (const std::string_view segno : {"*", "-", "·", "–", "•", "▪"}) {
    if (riga.starts_with(segno)) return true;
  }
  std::size_t cifre = 0;
  while (cifre < riga.size() && cifre < 3 && riga[cifre] >= '0' && riga[cifre] <= '9') ++cifre;
  return (cifre == 1 || cifre == 2) && cifre < riga.size() && (riga[cifre] == '.' || riga[cifre] == ')');
}

// Whether the lines above a list item end, past other items and at most one blank line, in a
// heading that announces people. The outcome of every line walked is kept, so that the items of
// one long list walk their common lines once.
class IntestazioniDiPersone {
 public:
  explicit IntestazioniDiPersone(std::string_view testo) : testo_(testo) {}

  Esito<bool> sopra(std::size_t inizio_riga) {
    std::vector<std::pair<std::size_t, std::size_t>> percorse;  // (line start, blank lines seen)
    std::size_t vuote = 0;
    std::size_t pos = inizio_riga;
    bool esito = false;
    while (pos > 0) {
      const std::size_t lf = pos - 1;
      const std::size_t inizio = lf == 0 ? 0 : testo_.rfind('\n', lf - 1) + 1;
      if (const auto noto = esiti_[vuote].find(inizio); noto != esiti_[vuote].end()) {
        esito = noto->second;
        break;
      }
      percorse.emplace_back(inizio, vuote);
      const std::string_view riga = unicode::senza_spazi_ai_bordi(testo_.substr(inizio, lf - inizio));
      if (riga.empty()) {
        if (++vuote == 2) break;
      } else if (!riga_di_elenco(riga)) {
        const Esito<bool> intestazione = compilato<INTESTAZIONE_DI_PERSONE>().trova(riga);
        if (!intestazione) return std::unexpected(intestazione.error());
        esito = *intestazione;
        break;
      }
      pos = inizio;
    }
    for (const auto& [inizio, vuote_viste] : percorse) esiti_[vuote_viste][inizio] = esito;
    return esito;
  }

 private:
  std::string_view testo_;
  std::unordered_map<std::size_t, bool> esiti_[2];
};

Esito<void> voci_di_elenco(std::string_view testo, std::vector<Intervallo>& di_riga, Occupati& occupati) {
  // After the blanks that open its line, an item has a hyphen or an asterisk and a blank or tab,
  // or one or two digits and "." or ")", or another bullet: the first byte of one, or of a digit
  // that is not ASCII, is from 0x80 up (and so is passed, as is any byte from 0x80 up where the
  // digits may go on).
  static const Pattern ANCORATA = ancorata::ancora(VOCE_DI_ELENCO);
  auto voci = dagli_inizi_di_riga(
      compilato<VOCE_DI_ELENCO>(), ANCORATA, testo, [](std::string_view testo, std::size_t pos) {
        const auto byte = [&](std::size_t dopo) {
          return pos + dopo < testo.size() ? static_cast<unsigned char>(testo[pos + dopo]) : 0;
        };
        const auto chiude = [](unsigned char b) { return b == '.' || b == ')' || b >= 0x80; };
        if (byte(0) == '-' || byte(0) == '*') return byte(1) == ' ' || byte(1) == '\t';
        if (ancorata::cifra_ascii(byte(0)))
          return chiude(byte(1)) || (ancorata::cifra_ascii(byte(1)) && chiude(byte(2)));
        return byte(0) >= 0x80;
      });
  if (!voci) return std::unexpected(voci.error());
  IntestazioniDiPersone intestazioni{testo};
  for (const pattern::Match& m : *voci) {
    const std::optional<Intervallo> gruppo = m.gruppo("n");
    const std::optional<Intervallo> separatore = m.gruppo("seg");
    if (!gruppo || !separatore) continue;
    const std::string_view nome = senza_spazi_in_coda(pezzo(testo, *gruppo));
    const Esito<bool> in_firma = sembra_un_nome_in_firma(nome);
    if (!in_firma) return std::unexpected(in_firma.error());
    if (!*in_firma) continue;

    bool accettata = false;
    if (pezzo(testo, *separatore) == ",") {
      std::size_t inizio = separatore->fine;
      while (inizio < testo.size() && (testo[inizio] == ' ' || testo[inizio] == '\t')) ++inizio;
      std::size_t fine = inizio;
      while (fine < testo.size() && testo[fine] != ',' && !spazio_a(testo, fine))
        fine = utf8::avanza(testo, fine);
      const std::string ruolo = unicode::minuscolo(testo.substr(inizio, fine - inizio));
      accettata = insieme<QUALIFICHE>().contiene(ruolo) || insieme<INTRODUZIONI_FISSE>().contiene(ruolo);
    }
    if (!accettata) {
      const Esito<bool> intestata = intestazioni.sopra(m.start());
      if (!intestata) return std::unexpected(intestata.error());
      accettata = *intestata;
    }
    const Intervallo span{gruppo->inizio, gruppo->inizio + nome.size()};
    if (accettata && !occupati.sovrappone(span.inizio, span.fine)) {
      occupati.aggiungi(span.inizio, span.fine);
      di_riga.push_back(span);
    }
  }
  return {};
}

}  // namespace

const Tabelle& tabelle() {
  static const Tabelle TABELLE{INTRODUZIONI_FISSE, PARTICELLE,       TITOLI,           PAROLE_DI_UFFICIO,
                               QUALIFICHE,         NON_NOMI_DI_CHAT, PAROLE_DI_ARRESTO};
  return TABELLE;
}

std::span<const std::string_view> introduzioni() {
  static const std::vector<std::string_view> INTRODUZIONI = [] {
    std::vector<std::string_view> voci(std::begin(INTRODUZIONI_FISSE), std::end(INTRODUZIONI_FISSE));
    for (const std::string_view etichetta : contesto::etichette(contesto::ClasseTrigger::Persona)) {
      const bool presente = std::any_of(voci.begin(), voci.end(), [&](std::string_view voce) {
        return contesto::uguali_senza_maiuscole_ascii(voce, etichetta);
      });
      if (!presente) voci.push_back(etichetta);
    }
    std::stable_sort(voci.begin(), voci.end(),
                     [](std::string_view a, std::string_view b) { return a.size() > b.size(); });
    return voci;
  }();
  return INTRODUZIONI;
}

std::optional<std::string_view> introduzione_che_finisce_a(std::string_view minuscolo, std::size_t pos) {
  return albero_delle_introduzioni().finisce_a(minuscolo, pos);
}

bool e_arresto(std::string_view parola) {
  const std::string_view resto = senza_in_coda(parola, CODA_DELL_ARRESTO);
  return !resto.empty() && in_minuscolo(insieme<PAROLE_DI_ARRESTO>(), resto);
}

bool e_titolo(std::string_view parola) {
  // Every title holds a full stop, and lower-casing makes one of no other character: a word
  // without one is no title.
  static const bool CON_PUNTO =
      std::all_of(std::begin(TITOLI), std::end(TITOLI),
                  [](std::string_view titolo) { return titolo.find('.') != std::string_view::npos; });
  if (CON_PUNTO && parola.find('.') == std::string_view::npos) return false;
  const Insieme& titoli = insieme<TITOLI>();
  return in_minuscolo(titoli, senza_in_coda(parola, CODA_DELLA_FORMA)) ||
         in_minuscolo(titoli, senza_in_coda(parola, CODA_DEL_TITOLO));
}

std::expected<bool, PatternError> sembra_un_nome_in_firma(std::string_view riga) {
  const std::string_view resto = senza_in_coda(unicode::senza_spazi_ai_bordi(riga), CODA_DELLA_FIRMA);
  // Only a short line is refused without the search: its search could not have reached the match
  // limit.
  constexpr std::size_t RIGA_CORTA = 1024;
  if (resto.size() <= RIGA_CORTA && !blank_prima_di_maiuscola(resto)) return false;
  const Esito<bool> intera = compilato<RIGA_NOME>().trova(resto);
  if (!intera || !*intera) return intera;
  for (std::size_t pos = dopo_gli_spazi(resto, 0); pos < resto.size();) {
    const std::size_t fine = fine_della_parola(resto, pos);
    const std::string_view parola = senza_in_coda(resto.substr(pos, fine - pos), CODA_DELLA_FIRMA);
    if (in_minuscolo(insieme<PAROLE_DI_UFFICIO>(), parola) || e_arresto(parola)) return false;
    pos = dopo_gli_spazi(resto, fine);
  }
  return true;
}

RisultatoCompatto find_nome_introdotto_compatte(std::string_view testo) {
  // Positions of the lower-cased text stand for positions of the text only while both have the
  // same length; otherwise nothing is looked for.
  const TestoMinuscolo minuscolo{testo};
  if (minuscolo.size() != testo.size()) return Compatte{};

  Risultato risultato;
  if (Esito<void> esito = nomi_introdotti(testo, minuscolo, risultato); !esito)
    return std::unexpected(esito.error());
  if (Esito<void> esito = firme(testo, risultato); !esito) return std::unexpected(esito.error());

  std::vector<Intervallo> di_riga;
  if (Esito<void> esito = parlanti(testo, di_riga); !esito) return std::unexpected(esito.error());
  // Chat speakers stand on lines of their own, so they never overlap one another.
  Occupati occupati;
  for (const Intervallo span : di_riga) occupati.aggiungi(span.inizio, span.fine);
  if (Esito<void> esito = voci_di_elenco(testo, di_riga, occupati); !esito)
    return std::unexpected(esito.error());
  for (const Intervallo span : di_riga) {
    risultato.aggiungi_se_libero(span, "nome_riga", ConfidenceLevel::Medium);
  }
  return std::move(risultato.entita);
}

RisultatoRegola find_nome_introdotto(std::string_view testo) {
  RisultatoCompatto trovate = find_nome_introdotto_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

}  // namespace mirvessa::detection::rules::nome_introdotto
