// What the passes of the introduced-names recogniser share: the lower-cased text read without a
// copy, the word tables as hash sets, the small readers of words, blanks and lines, and the
// result they fill in turn. The passes themselves, one file each: names after an introducer
// (nome_introdotto_introduzioni.cpp), signatures and names in titles (nome_introdotto_firme.cpp),
// chat speakers and list items (nome_introdotto_righe.cpp); nome_introdotto.cpp runs them.
//
// Internal to the recogniser. Requires valid UTF-8. Pure.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fini_di_riga.h"
#include "rules/intervalli.h"
#include "rules/nome_introdotto.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/pattern.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::nome_introdotto {

using pattern::Intervallo;
using pattern::Pattern;
using pattern::PatternError;
template <typename T>
using Esito = std::expected<T, PatternError>;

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

inline char minuscola_ascii(char c) {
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

inline bool blank_ascii(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// U+00C0-U+00DE but U+00D7 lower-case to the character 0x20 further on; the rest of Latin-1 is
// lower case already or caseless. `seguente` is the byte after a lead byte 0xC2 or 0xC3.
inline char latino_minuscolo(unsigned char primo, unsigned char seguente) {
  if (primo == 0xC3 && seguente <= 0x9E && seguente != 0x97) seguente += 0x20;
  return static_cast<char>(seguente);
}

// The run of characters that are not ASCII blanks around `pos`: the unit the library lower-cases.
std::pair<std::size_t, std::size_t> pezzo_tra_blank(std::string_view testo, std::size_t pos);
// The lower-case text, as `unicode::minuscolo` gives it (see nome_introdotto_testo.cpp).
std::string minuscolo_del_testo(std::string_view testo);
// The first place at or after `pos` that holds a byte from 0xC4 up, or the text's length.
std::size_t oltre_il_latino(std::string_view testo, std::size_t pos);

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

inline std::string_view senza_in_coda(std::string_view parola, std::string_view caratteri) {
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
inline bool in_minuscolo(const Insieme& tabella, std::string_view parola) {
  const std::optional<bool> ascii = tabella.contiene_minuscola_ascii(parola);
  if (ascii) return *ascii;
  return tabella.contiene(Minuscola{parola}.vista());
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
inline bool spazio_non_ascii(std::string_view testo, std::size_t pos, std::size_t* lunghezza) {
  static const FinoALatino SPAZI{unicode::spazio};
  if (const std::optional<bool> latino = SPAZI.a(testo, pos, lunghezza)) return *latino;
  return unicode::spazio(utf8::decodifica(testo, pos, lunghezza));
}

// unicode::spazio of the character at `pos`.
inline bool spazio_a(std::string_view testo, std::size_t pos, std::size_t* lunghezza = nullptr) {
  const auto byte = static_cast<unsigned char>(testo[pos]);
  if (byte < 0x80) {
    if (lunghezza != nullptr) *lunghezza = 1;
    return unicode::spazio_ascii(byte);
  }
  return spazio_non_ascii(testo, pos, lunghezza);
}

inline std::size_t dopo_il_carattere(std::string_view testo, std::size_t pos) {
  return static_cast<unsigned char>(testo[pos]) < 0x80 ? pos + 1 : utf8::avanza(testo, pos);
}

inline std::size_t fine_della_parola(std::string_view testo, std::size_t pos) {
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

inline std::size_t dopo_gli_spazi(std::string_view testo, std::size_t pos) {
  while (pos < testo.size() && spazio_a(testo, pos)) pos = dopo_il_carattere(testo, pos);
  return pos;
}

inline Intervallo senza_spazi(std::string_view testo, Intervallo span) {
  const std::string_view pezzo =
      unicode::senza_spazi_ai_bordi(testo.substr(span.inizio, span.fine - span.inizio));
  const auto inizio = static_cast<std::size_t>(pezzo.data() - testo.data());
  return {inizio, inizio + pezzo.size()};
}

inline std::string_view senza_spazi_in_coda(std::string_view testo) {
  while (!testo.empty()) {
    const std::size_t ultimo = utf8::arretra(testo, testo.size());
    if (!unicode::spazio(utf8::decodifica(testo, ultimo))) break;
    testo = testo.substr(0, ultimo);
  }
  return testo;
}

// A signature span: white space trimmed, then the trailing full stops and commas, then an
// apostrophe that writes a final accent ("Salvador Dali'").
inline Intervallo rifilato_per_firma(std::string_view testo, Intervallo span) {
  const Intervallo rifilato = senza_spazi(testo, span);
  std::string_view resto =
      senza_in_coda(testo.substr(rifilato.inizio, rifilato.fine - rifilato.inizio), CODA_DELLA_FIRMA);
  if (resto.ends_with('\'')) resto.remove_suffix(1);
  return {rifilato.inizio, rifilato.inizio + resto.size()};
}

inline std::string_view pezzo(std::string_view testo, Intervallo span) {
  return testo.substr(span.inizio, span.fine - span.inizio);
}

inline bool sovrapposti(Intervallo a, Intervallo b) {
  return a.inizio < b.fine && b.inizio < a.fine;
}

// The line [inizio, next LF or end).
inline Intervallo riga_da(std::string_view testo, std::size_t inizio) {
  const std::size_t lf = testo.find('\n', inizio);
  return {inizio, lf == std::string_view::npos ? testo.size() : lf};
}

inline bool vuota(std::string_view riga) {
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

// Calls `per_riga(inizio, fine, in_riga)` for each line of `testo` that holds `segno`, in order:
// the line is [inizio, fine) and its first `segno` stands at `in_riga`. Stops at the first error.
template <typename PerRiga>
Esito<void> ogni_riga_con(std::string_view testo, char segno, PerRiga per_riga) {
  CursoreRighe righe(testo);
  for (std::size_t in_riga = testo.find(segno); in_riga != std::string_view::npos;) {
    const std::size_t a_capo_prima = righe.a_capo_fino_a(in_riga);
    const std::size_t inizio = a_capo_prima == std::string_view::npos ? 0 : a_capo_prima + 1;
    const std::size_t fine = std::min(righe.a_capo_da(in_riga), testo.size());
    if (Esito<void> esito = per_riga(inizio, fine, in_riga); !esito) return esito;
    in_riga = fine == testo.size() ? std::string_view::npos : testo.find(segno, fine + 1);
  }
  return {};
}

// `prefiltro::tutte_filtrate(libero, testo)` for a pattern whose matches all begin at the start of
// a line, a multi-line "^" and blanks: `ancorato` (the same source under `ancora`) is tried only
// at the starts of the lines where `puo_seguire(testo, pos)` lets a match go on at `pos`, past
// the blanks.
template <class PuoSeguire>
Esito<std::vector<pattern::Match>> dagli_inizi_di_riga(const Pattern& libero, const Pattern& ancorato,
                                                       std::string_view testo, PuoSeguire puo_seguire) {
  CursoreRighe righe(testo);
  const auto prossimo = [&](std::string_view testo, std::size_t da) {
    // The first line start at or after `da`.
    std::size_t inizio = da;
    if (inizio > 0 && testo[inizio - 1] != '\n') {
      const std::size_t a_capo = righe.a_capo_da(inizio);
      if (a_capo == std::string_view::npos) return std::string_view::npos;
      inizio = a_capo + 1;
    }
    while (inizio < testo.size()) {
      std::size_t dopo_i_blank = inizio;
      while (dopo_i_blank < testo.size() && (testo[dopo_i_blank] == ' ' || testo[dopo_i_blank] == '\t')) {
        ++dopo_i_blank;
      }
      if (dopo_i_blank < testo.size() && puo_seguire(testo, dopo_i_blank)) return inizio;
      const std::size_t a_capo = righe.a_capo_da(dopo_i_blank);
      if (a_capo == std::string_view::npos) break;
      inizio = a_capo + 1;
    }
    return std::string_view::npos;
  };
  return ancorata::tutte_dove(libero, ancorato, testo, prossimo);
}

// The passes, each adding what it finds: names after an introducer and signatures to `risultato`;
// chat speakers and list items to `di_riga` (the items only where `occupati` holds no earlier
// one).
Esito<void> nomi_introdotti(std::string_view testo, const TestoMinuscolo& minuscolo, Risultato& risultato);
Esito<void> firme(std::string_view testo, Risultato& risultato);
Esito<void> parlanti(std::string_view testo, std::vector<Intervallo>& di_riga);
Esito<void> voci_di_elenco(std::string_view testo, std::vector<Intervallo>& di_riga, Occupati& occupati);

}  // namespace mirvessa::detection::rules::nome_introdotto
