#include "rules/via.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "blocchi.h"
#include "prefiltro/prefiltro.h"
#include "rules/ricerca_ancorata.h"
#include "rules/spazi_occupati.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::via {

namespace {

constexpr std::array<std::string_view, 32> PAROLE_DI_ARRESTO = {
    "presso",    "c/o",      "cap",   "tel",       "fiscale",     "entro",       "dopo",     "prima",
    "circa",     "telefono", "cell",  "email",     "pec",         "codice",      "cf",       "partita",
    "iva",       "nato",     "nata",  "residente", "domiciliato", "domiciliata", "recapito", "comune",
    "provincia", "citta",    "città", "e",         "ed",          "il",          "la",       "che",
};

constexpr std::array<std::string_view, 38> PAROLE_DI_COLLEGAMENTO = {
    "del",    "dello",     "della",    "dei",      "degli",    "delle",    "di",         "da",
    "dal",    "dalla",     "d'",       "al",       "alla",     "ai",       "alle",       "a",
    "in",     "san",       "santa",    "santo",    "sant'",    "santi",    "monsignor",  "don",
    "padre",  "beato",     "beata",    "papa",     "re",       "generale", "colonnello", "capitano",
    "dottor", "professor", "avvocato", "ingegner", "fratelli", "f.lli",
};

constexpr std::array<std::string_view, 4> SEGNI_DI_NUMERO = {"n", "nr", "num", "civico"};

constexpr std::array<std::string_view, 5> ESTENSIONI = {"sc", "int", "scala", "piano", "interno"};

// The walk after a street-type word looks at this many words at most.
constexpr std::size_t MASSIMO_PAROLE = 9;
constexpr std::size_t CARATTERI_MINIMI_NOME_MINUSCOLO = 3;

// The street-type words, in the order the pattern tries them.
constexpr std::array<std::string_view, 30> TIPI_DI_STRADA = {
    "viale",    "v.le",   "vicolo",   "piazzale",  "piazza",
    "p.zza",    "p.za",   "p.le",     "lungomare", "circonvallazione",
    "contrada", "c.da",   "frazione", "fraz.",     "localita",
    "località", "loc.",   "traversa", "galleria",  "riviera",
    "salita",   "strada", "str.",     "borgo",     "largo",
    "corso",    "c.so",   "calle",    "via",       "v.",
};

}  // namespace

std::string sorgente_comune_dopo_cap() {
  return R"(\b\d{5}[ \x{a0}\t]+(\p{Lu}[\p{L}']*(?:[ \x{a0}\t\-]+(?:di|del|della|dei|sul|sulla|in|d')?[ \x{a0}\t]*\p{Lu}[\p{L}']*){0,3})(?:[ \x{a0}\t]*[(\[]?([A-Z]{2})[)\]]?)?)";
}

std::string sorgente_strada() {
  std::string alternative;
  for (const std::string_view tipo : TIPI_DI_STRADA) {
    if (!alternative.empty()) alternative += '|';
    alternative += pattern::escape(tipo);
  }
  return R"((?i)\b(?:)" + alternative + R"()[ \x{a0}\t])";
}

namespace {

// A street-type word and the one blank after it.
const pattern::Pattern& strada() {
  static const pattern::Pattern STRADA = pattern::Pattern::fisso(sorgente_strada());
  return STRADA;
}

const pattern::Pattern& strada_ancorata() {
  static const pattern::Pattern STRADA_ANCORATA = ancorata::ancora(sorgente_strada());
  return STRADA_ANCORATA;
}

// A street-type word and the characters (?i) reads as its letters: an ASCII letter in either case,
// "s" also as U+017F (which the walk reads as "s"), "à" also as "À" (read as LETTERA_A_GRAVE), and
// "." as it stands. No other character reads as one of them.
constexpr unsigned char LETTERA_A_GRAVE = 0xE0;
constexpr std::size_t LUNGHEZZA_MASSIMA_TIPO = 16;  // "circonvallazione"

// The street-type words as the walk reads them, grouped by first character and length.
struct FormeDeiTipi {
  std::vector<std::string> forme;  // in order of first character and length
  // The forms of each first character and length: forme[da, a).
  std::array<std::array<std::pair<std::uint8_t, std::uint8_t>, LUNGHEZZA_MASSIMA_TIPO + 1>, 256>
      per_primo_e_lunghezza{};
  std::bitset<256 * 256> coppie;  // the first two characters, 256 * first + second
  // For the forms of ASCII letters and full stops, the lengths (one bit each) of those that begin
  // with each two such characters.
  std::array<std::uint32_t, 27 * 27> lunghezze_ascii{};

  // Requires two lower-case ASCII letters or full stops.
  static std::size_t indice_ascii(unsigned char carattere) { return INDICI_ASCII[carattere & 0x7F]; }
  bool lunghezza_ascii(unsigned char primo, unsigned char secondo, std::size_t lunghezza) const {
    return (lunghezze_ascii[27 * indice_ascii(primo) + indice_ascii(secondo)] >> lunghezza & 1) != 0;
  }

  // "a" to "z" as 0 to 25, "." as 26.
  static constexpr std::array<std::uint8_t, 128> INDICI_ASCII = [] {
    std::array<std::uint8_t, 128> indici{};
    for (char c = 'a'; c <= 'z'; ++c)
      indici[static_cast<unsigned char>(c)] = static_cast<std::uint8_t>(c - 'a');
    indici['.'] = 26;
    return indici;
  }();

  bool coppia(unsigned char primo, unsigned char secondo) const { return coppie[256 * primo + secondo]; }
  // Whether the `lunghezza` characters whose first is `primo` and whose others `letto(i)` gives
  // are one of the forms. Requires 0 < lunghezza <= LUNGHEZZA_MASSIMA_TIPO.
  template <class Letto>
  bool forma(unsigned char primo, std::size_t lunghezza, Letto letto) const {
    const auto [da, a] = per_primo_e_lunghezza[primo][lunghezza];
    for (std::size_t indice = da; indice < a; ++indice) {
      const std::string& candidata = forme[indice];
      std::size_t uguali = 1;
      while (uguali < lunghezza && static_cast<unsigned char>(candidata[uguali]) == letto(uguali)) ++uguali;
      if (uguali == lunghezza) return true;
    }
    return false;
  }
};

const FormeDeiTipi& forme_dei_tipi() {
  static const FormeDeiTipi FORME = [] {
    FormeDeiTipi forme;
    for (const std::string_view tipo : TIPI_DI_STRADA) {
      std::string forma;
      for (std::size_t pos = 0; pos < tipo.size(); ++pos) {
        if (tipo.substr(pos, 2) == "\u00E0") {
          forma.push_back(static_cast<char>(LETTERA_A_GRAVE));
          ++pos;
        } else {
          forma.push_back(tipo[pos]);
        }
      }
      // Every type is two characters or more; the second of a shorter one would be the string's end.
      const auto secondo = static_cast<unsigned char>(forma.size() > 1 ? forma[1] : '\0');
      forme.coppie[256 * static_cast<unsigned char>(forma[0]) + secondo] = true;
      if (std::all_of(forma.begin(), forma.end(),
                      [](char c) { return c == '.' || (c >= 'a' && c <= 'z'); })) {
        const std::size_t coppia = 27 * FormeDeiTipi::indice_ascii(static_cast<unsigned char>(forma[0])) +
                                   FormeDeiTipi::indice_ascii(secondo);
        forme.lunghezze_ascii[coppia] |= std::uint32_t{1} << forma.size();
      }
      forme.forme.push_back(std::move(forma));
    }
    const auto chiave = [](const std::string& forma) {
      return std::pair{static_cast<unsigned char>(forma[0]), forma.size()};
    };
    std::stable_sort(forme.forme.begin(), forme.forme.end(),
                     [&](const std::string& a, const std::string& b) { return chiave(a) < chiave(b); });
    for (std::size_t indice = 0; indice < forme.forme.size(); ++indice) {
      const auto [primo, lunghezza] = chiave(forme.forme[indice]);
      auto& [da, a] = forme.per_primo_e_lunghezza[primo][lunghezza];
      if (da == a) da = static_cast<std::uint8_t>(indice);
      a = static_cast<std::uint8_t>(indice + 1);
    }
    return forme;
  }();
  return FORME;
}

// Whether a street-type word followed by a blank, as the pattern reads both, begins at `pos`. The
// characters of the words are never blanks, so the word is the whole run of its characters from
// `pos`.
bool tipo_e_spazio(std::string_view testo, std::size_t pos) {
  const auto byte_a = [&](std::size_t p) {
    return p < testo.size() ? static_cast<unsigned char>(testo[p]) : 0;
  };
  const FormeDeiTipi& forme = forme_dei_tipi();
  std::array<unsigned char, LUNGHEZZA_MASSIMA_TIPO> letta;
  std::size_t lunghezza = 0;
  while (true) {
    const unsigned char byte = byte_a(pos);
    unsigned char carattere = 0;
    std::size_t passo = 1;
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
      carattere = byte | 0x20;
    } else if (byte == '.') {
      carattere = '.';
    } else if (byte == 0xC5 && byte_a(pos + 1) == 0xBF) {
      carattere = 's';
      passo = 2;
    } else if (byte == 0xC3 && (byte_a(pos + 1) == 0xA0 || byte_a(pos + 1) == 0x80)) {
      carattere = LETTERA_A_GRAVE;
      passo = 2;
    } else {
      break;
    }
    if (lunghezza == LUNGHEZZA_MASSIMA_TIPO) return false;
    letta[lunghezza++] = carattere;
    pos += passo;
    if (lunghezza == 2 && !forme.coppia(letta[0], letta[1])) return false;
  }
  const unsigned char dopo = byte_a(pos);
  if (!(dopo == ' ' || dopo == '\t' || (dopo == 0xC2 && byte_a(pos + 1) == 0xA0))) return false;
  return lunghezza > 0 && forme.forma(letta[0], lunghezza, [&](std::size_t i) { return letta[i]; });
}

}  // namespace

std::vector<std::size_t> posti_dei_tipi(std::string_view testo) {
  std::vector<std::size_t> posti;
  // Only the first letters of the words (and the first byte of U+017F) may begin one; of those,
  // only the letters of the words the text may hold. A street-type word stands after a boundary
  // and before a blank, so each of its runs of ASCII letters (between full stops, or before "à")
  // is a whole word of the text.
  const std::shared_ptr<const prefiltro::IndiceParole> indice = prefiltro::indice_di(testo);
  std::array<bool, 256> primi{};
  for (const std::string_view tipo : TIPI_DI_STRADA) {
    bool possibile = true;
    for (std::size_t da = 0; da < tipo.size() && possibile;) {
      const std::string_view parte = prefiltro::inizio_alfanumerico(tipo.substr(da));
      if (parte.empty()) {
        ++da;
        continue;
      }
      possibile = indice->ha_parola(parte);
      da += parte.size();
    }
    if (!possibile) continue;
    const auto primo = static_cast<unsigned char>(tipo[0]);
    primi[primo] = true;
    primi[primo & ~0x20] = true;
  }
  primi[0xC5] = true;
  const auto prova = [&](std::size_t pos) {
    if (tipo_e_spazio(testo, pos)) posti.push_back(pos);
  };
  std::size_t pos = 0;
  // Sixty-four places at a time: a first letter after no ASCII word character. Most such places
  // begin a word of other letters or of another length, which the run of the words' bytes from
  // there tells at once (no word is longer than sixteen bytes; a run that goes on past the
  // sixty-four is read on over the next sixteen). A word of ASCII letters and full stops only is
  // as long in characters as in bytes and is compared where it stands. In one that holds other
  // bytes the first of them decides: U+00A0 is a blank after the ASCII word before it, U+017F may
  // go on the word and "à" or "À" may end "località" (the word is then read in full); any other
  // ends the word with no blank after it.
  using blocchi::Sedici;
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  constexpr std::size_t PASSO = 64;
  constexpr std::size_t PRIMA_DELLA_A_GRAVE = 7;  // "localit"
  const FormeDeiTipi& forme = forme_dei_tipi();
  const auto byte_a = [&](std::size_t p) {
    return p < testo.size() ? static_cast<unsigned char>(testo[p]) : 0;
  };
  // Whether the ASCII word of `lunghezza` letters and full stops at `inizio` is a street-type word.
  const auto parola_ascii = [&](std::size_t inizio, std::size_t lunghezza) {
    if (lunghezza < 2 || lunghezza > LUNGHEZZA_MASSIMA_TIPO) return false;
    const auto primo = static_cast<unsigned char>(testo[inizio] | 0x20);
    if (!forme.lunghezza_ascii(primo, static_cast<unsigned char>(testo[inizio + 1] | 0x20), lunghezza)) {
      return false;
    }
    // Here the word is ASCII letters and full stops, which "| 0x20" reads as the words are written.
    return forme.forma(primo, lunghezza,
                       [&](std::size_t i) { return static_cast<unsigned char>(testo[inizio + i] | 0x20); });
  };
  const auto lettera = [](Sedici blocco) { return (blocco | 0x20).tra('a', 'z'); };
  const auto alto = [](Sedici blocco) { return blocco.almeno(0x80); };
  const auto di_parola_ascii = [&](Sedici blocco) {
    return lettera(blocco) | blocco.tra('0', '9') | blocco.uguali('_');
  };
  const auto lettera_o_alto = [&](Sedici blocco) { return lettera(blocco) | alto(blocco); };
  const auto della_parola_di_tipo = [&](Sedici blocco) {
    return lettera_o_alto(blocco) | blocco.uguali('.');
  };
  // The bytes of the sixteen at `da` that a street-type word may hold, and those from 0x80 up.
  const auto della_e_alti = [&](std::size_t da, std::uint64_t& della, std::uint64_t& alti) {
    const Sedici blocco = Sedici::leggi(testo.data() + da);
    della = della_parola_di_tipo(blocco).bit();
    alti = alto(blocco).bit();
  };
  std::uint64_t riporto = 0;  // whether the byte before the sixty-four is an ASCII word character
  for (; pos + PASSO + BLOCCO <= testo.size(); pos += PASSO) {
    // ASCII word characters; bytes a street-type word may hold (any from 0x80 up); bytes from 0x80 up.
    const auto [di_parola, lettere_o_alti, della_parola, alti] = blocchi::segnati_nei_64(
        testo.data() + pos, di_parola_ascii, lettera_o_alto, della_parola_di_tipo, alto);
    std::uint64_t candidati = lettere_o_alti & ~((di_parola << 1) | riporto);
    riporto = di_parola >> (PASSO - 1);
    const std::uint64_t fuori_della_parola = ~della_parola;
    for (; candidati != 0; candidati &= candidati - 1) {
      const auto scostamento = static_cast<unsigned>(__builtin_ctzll(candidati));
      const std::size_t inizio = pos + scostamento;
      if (!primi[static_cast<unsigned char>(testo[inizio])]) continue;
      // The bytes from `inizio` on, and where the run of the words' bytes ends: in the rest of the
      // sixty-four, or else in the next sixteen after them.
      std::uint64_t fuori = fuori_della_parola >> scostamento;
      std::uint64_t alti_da_qui = alti >> scostamento;
      if (fuori == 0 && scostamento > 0) {
        std::uint64_t della_dopo = 0;
        std::uint64_t alti_dopo = 0;
        della_e_alti(pos + PASSO, della_dopo, alti_dopo);
        fuori = ~della_dopo << (PASSO - scostamento);
        alti_da_qui |= alti_dopo << (PASSO - scostamento);
      }
      const std::uint64_t nella_parola = (fuori & -fuori) - 1;  // all ones when `fuori` is 0
      const std::uint64_t alti_nella_parola = alti_da_qui & nella_parola;
      if (alti_nella_parola == 0) {
        // A run of ASCII bytes past those read is longer than any word.
        if (fuori == 0) continue;
        const auto lunghezza = static_cast<std::size_t>(__builtin_ctzll(fuori));
        const unsigned char dopo = byte_a(inizio + lunghezza);
        if ((dopo == ' ' || dopo == '\t') && parola_ascii(inizio, lunghezza)) posti.push_back(inizio);
        continue;
      }
      const std::size_t prima_dell_alto = static_cast<std::size_t>(__builtin_ctzll(alti_nella_parola));
      const unsigned char byte_alto = byte_a(inizio + prima_dell_alto);
      const unsigned char seguente = byte_a(inizio + prima_dell_alto + 1);
      if (byte_alto == 0xC2 && seguente == 0xA0) {
        if (parola_ascii(inizio, prima_dell_alto)) posti.push_back(inizio);
      } else if ((byte_alto == 0xC5 && seguente == 0xBF) ||
                 (byte_alto == 0xC3 && (seguente == 0xA0 || seguente == 0x80) &&
                  prima_dell_alto == PRIMA_DELLA_A_GRAVE)) {
        prova(inizio);
      }
    }
  }
  for (; pos < testo.size(); ++pos) {
    if (primi[static_cast<unsigned char>(testo[pos])] && ancorata::puo_iniziare_parola(testo, pos))
      prova(pos);
  }
  return posti;
}

namespace {

// A house number as one whole word.
const pattern::Pattern& civico() {
  static const pattern::Pattern CIVICO = pattern::Pattern::fisso(
      R"((?i)^(?:n\.?[ \x{a0}\t]*)?(?:\d{1,4}(?:[/\-]?[a-z])?(?:[ \x{a0}\t]*(?:bis|ter|quater))?|snc)$)");
  return CIVICO;
}

// Whether the whole word is a house number as `civico` reads it. For a word of ASCII characters
// but blanks the pattern comes down to: "n", and "." after it, at most once each, then "snc", or
// one to four digits (all of the word's run: a fifth would be left over) and what may follow them,
// "bis", "ter" or "quater" after a letter at most, itself after "/" or "-" at most. A word with
// other characters (a blank, a digit of another script, U+017F or U+212A, which (?i) reads as
// letters) is left to the pattern, and so is every word while the pattern limits are lowered for a
// test (the pattern has a few paths only and never comes near the default ones).
std::expected<bool, pattern::PatternError> e_un_civico(std::string_view parola) {
  if (!pattern::limiti_predefiniti() || std::any_of(parola.begin(), parola.end(), [](char c) {
        return c == ' ' || c == '\t' || static_cast<unsigned char>(c) >= 0x80;
      })) {
    return civico().trova(parola);
  }
  const std::string minuscola = unicode::minuscolo(parola);
  std::string_view letto = minuscola;
  if (letto.starts_with('n')) {
    letto.remove_prefix(1);
    if (letto.starts_with('.')) letto.remove_prefix(1);
  }
  if (letto == "snc") return true;
  const std::size_t cifre = ancorata::cifre_da(letto, 0);
  constexpr std::size_t CIFRE_MASSIME = 4;
  if (cifre == 0 || cifre > CIFRE_MASSIME) return false;
  letto.remove_prefix(cifre);
  const auto aggiunta = [](std::string_view coda) {
    return coda.empty() || coda == "bis" || coda == "ter" || coda == "quater";
  };
  if (aggiunta(letto)) return true;
  if (letto.starts_with('/') || letto.starts_with('-')) letto.remove_prefix(1);
  return !letto.empty() && letto[0] >= 'a' && letto[0] <= 'z' && aggiunta(letto.substr(1));
}

// Case-sensitive: the town is one to four capitalised words, then an optional province.
const pattern::Pattern& comune_dopo_cap() {
  static const pattern::Pattern COMUNE_DOPO_CAP = pattern::Pattern::fisso(sorgente_comune_dopo_cap());
  return COMUNE_DOPO_CAP;
}

const pattern::Pattern& comune_dopo_cap_ancorato() {
  static const pattern::Pattern COMUNE_DOPO_CAP_ANCORATO = ancorata::ancora(comune_dopo_cap().sorgente());
  return COMUNE_DOPO_CAP_ANCORATO;
}

bool byte_non_ascii(std::string_view testo, std::size_t pos) {
  return pos < testo.size() && static_cast<unsigned char>(testo[pos]) >= 0x80;
}

const pattern::Pattern& indirizzo_britannico() {
  static const pattern::Pattern INDIRIZZO_BRITANNICO = pattern::Pattern::fisso(
      R"(\b\d{1,4}[A-Za-z]?\s+(?:[A-Z][a-z]+\s+){1,3}(?:Lane|Road|Street|Avenue|Close|Drive|Way|Grove|Place|Crescent|Court|Gardens|Terrace|Hill|Row|Square|Mews|Walk|Rise|Parade|Green)\b(?:,\s*[A-Z][a-z]+(?:\s[A-Z][a-z]+){0,2})?(?:,?\s+[A-Z]{1,2}\d[A-Z\d]?\s*\d[A-Z]{2}\b)?)");
  return INDIRIZZO_BRITANNICO;
}

const pattern::Pattern& indirizzo_britannico_ancorato() {
  static const pattern::Pattern INDIRIZZO_BRITANNICO_ANCORATO =
      ancorata::ancora(indirizzo_britannico().sorgente());
  return INDIRIZZO_BRITANNICO_ANCORATO;
}

bool lettera_ascii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where a house number of one to four digits, perhaps with a letter, then a blank may begin.
std::size_t prossimo_numero_britannico(std::string_view testo, std::size_t da) {
  constexpr std::size_t CIFRE_MASSIME = 4;
  for (std::size_t pos = ancorata::prossima_cifra_a_inizio(testo, da); pos != std::string_view::npos;
       pos = ancorata::prossima_cifra_a_inizio(testo, pos + 1)) {
    const std::size_t cifre = ancorata::cifre_da(testo, pos);
    if (cifre == 0) return pos;
    if (cifre > CIFRE_MASSIME) continue;
    std::size_t dopo = pos + cifre;
    if (dopo < testo.size() && lettera_ascii(testo[dopo])) ++dopo;
    if (dopo >= testo.size()) continue;
    if (unicode::spazio_ascii(static_cast<unsigned char>(testo[dopo])) || byte_non_ascii(testo, dopo))
      return pos;
  }
  return std::string_view::npos;
}

bool una_di(std::span<const std::string_view> parole, std::string_view chiave) {
  return std::find(parole.begin(), parole.end(), chiave) != parole.end();
}

// Streets may overlap each other; a later candidate overlaps one of them exactly when it overlaps
// their union, whose pieces are disjoint. Requires the streets in order of their start.
SpaziOccupati unione_delle_vie(const std::vector<DetectedEntity>& vie) {
  SpaziOccupati occupati;
  std::optional<std::pair<std::size_t, std::size_t>> pezzo;
  for (const DetectedEntity& via : vie) {
    if (pezzo && via.start <= pezzo->second) {
      pezzo->second = std::max(pezzo->second, via.end);
      continue;
    }
    if (pezzo) occupati.prendi(pezzo->first, pezzo->second);
    pezzo = std::pair{via.start, via.end};
  }
  if (pezzo) occupati.prendi(pezzo->first, pezzo->second);
  return occupati;
}

void aggiungi(std::vector<DetectedEntity>& trovate, std::string_view testo, std::size_t inizio,
              std::size_t fine, std::string_view prefisso, EntityCategory categoria) {
  DetectedEntity e =
      nuova_regola(testo, inizio, fine, prefisso, trovate.size(), categoria, ConfidenceLevel::High, false);
  e.placeholder.reset();
  trovate.push_back(std::move(e));
}

struct Parola {
  std::size_t inizio;
  std::string_view scritta;
};

// The next word after a street-type word from `pos` on its line, or nullopt at the end of the line
// or of the text; `pos` is left after the word. The walk reads only as many words as it needs.
std::optional<Parola> parola_dopo(std::string_view testo, std::size_t& pos) {
  std::size_t lunghezza = 0;
  while (pos < testo.size()) {
    if (testo[pos] == '\n' || testo[pos] == '\r') return std::nullopt;
    if (!unicode::spazio_a(testo, pos, &lunghezza)) break;
    pos += lunghezza;
  }
  if (pos >= testo.size()) return std::nullopt;
  const std::size_t inizio = pos;
  while (pos < testo.size() && !unicode::spazio_a(testo, pos, &lunghezza)) pos += lunghezza;
  return Parola{inizio, testo.substr(inizio, pos - inizio)};
}

bool da_togliere_in_fondo(char c) {
  return c == ',' || c == '.' || c == '"' || c == ')' || c == ':' || c == ';' || c == ']';
}

bool da_togliere_in_testa(char c) {
  return c == '"' || c == '(' || c == '[';
}

bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}

// A digit glued to anything else ("12a", "n.12", "A1").
bool cifre_miste(std::string_view nucleo) {
  return std::any_of(nucleo.begin(), nucleo.end(), cifra_ascii) &&
         !std::all_of(nucleo.begin(), nucleo.end(), cifra_ascii);
}

bool inizia_maiuscola(std::string_view nucleo) {
  const char32_t c = utf8::decodifica(nucleo, 0);
  return (c >= U'A' && c <= U'Z') || (c >= 0x00C0 && unicode::maiuscola(c));
}

bool solo_lettere(std::string_view nucleo) {
  for (std::size_t pos = 0; pos < nucleo.size();) {
    std::size_t lunghezza = 0;
    if (!unicode::lettera(utf8::decodifica(nucleo, pos, &lunghezza))) return false;
    pos += lunghezza;
  }
  return true;
}

// Where the street that begins with `tipo` ends, or nullopt when the words after the street-type
// word do not make an address: a street name needs a capitalised word, or one lower-case word
// and a house number after it.
std::expected<std::optional<std::size_t>, pattern::PatternError> fine_della_via(std::string_view testo,
                                                                                const pattern::Match& tipo) {
  std::size_t fine = tipo.end();
  bool nome_maiuscolo = false;
  std::size_t parole_del_nome = 0;
  bool dopo_il_numero = false;
  std::size_t pos = tipo.end();
  for (std::size_t lette = 0; lette < MASSIMO_PAROLE; ++lette) {
    const std::optional<Parola> dopo = parola_dopo(testo, pos);
    if (!dopo) break;
    const Parola& parola = *dopo;
    std::string_view nucleo = parola.scritta;
    while (!nucleo.empty() && da_togliere_in_fondo(nucleo.back())) nucleo.remove_suffix(1);
    if (nucleo.empty()) break;
    const std::size_t fine_parola = parola.inizio + nucleo.size();
    while (!nucleo.empty() && da_togliere_in_testa(nucleo.front())) nucleo.remove_prefix(1);
    if (nucleo.empty()) break;
    const std::string chiave = unicode::minuscolo(nucleo);
    if (una_di(PAROLE_DI_ARRESTO, chiave)) break;

    // Before a capitalised name, a house number may only follow a lower-case name, and markers
    // or extensions count only once a number has been seen ("via roma n. 12" is no address).
    bool solo_il_civico = false;
    if (!nome_maiuscolo) {
      if (cifre_miste(nucleo)) break;
      solo_il_civico = !dopo_il_numero;
    }
    if (!solo_il_civico) {
      if (una_di(SEGNI_DI_NUMERO, chiave)) continue;
      if (una_di(ESTENSIONI, chiave)) {
        fine = fine_parola;
        continue;
      }
    }
    if (nome_maiuscolo || parole_del_nome > 0) {
      auto numero = e_un_civico(nucleo);
      if (!numero) return std::unexpected(std::move(numero.error()));
      if (*numero) {
        dopo_il_numero = true;
        fine = fine_parola;
        continue;
      }
    }
    if (dopo_il_numero) break;
    if (una_di(PAROLE_DI_COLLEGAMENTO, chiave)) {
      fine = fine_parola;
      continue;
    }
    const bool chiusa_dalla_virgola = parola.scritta.ends_with(',') || parola.scritta.ends_with(';');
    if (inizia_maiuscola(nucleo)) {
      ++parole_del_nome;
      nome_maiuscolo = true;
      fine = fine_parola;
      if (chiusa_dalla_virgola) break;
      continue;
    }
    if (!solo_lettere(nucleo) || utf8::conta_caratteri(nucleo) < CARATTERI_MINIMI_NOME_MINUSCOLO ||
        parole_del_nome > 0) {
      break;
    }
    parole_del_nome = 1;
    fine = fine_parola;
    if (chiusa_dalla_virgola) break;
  }
  if (nome_maiuscolo || (dopo_il_numero && parole_del_nome > 0)) return fine;
  return std::nullopt;
}

bool attaccato_prima(std::string_view testo, std::size_t pos) {
  if (pos == 0) return false;
  const char32_t c = utf8::decodifica(testo, utf8::arretra(testo, pos));
  return unicode::alfabetico(c) || unicode::numerico(c) || c == U'\'';
}

}  // namespace

// Checks the ASCII form only: a character that is not ASCII might be a digit or a blank of
// another kind, so it lets the pattern decide.
std::vector<std::size_t> posti_dei_cap(std::string_view testo) {
  constexpr std::size_t CIFRE_CAP = 5;
  std::vector<std::size_t> posti;
  const auto byte_a = [&](std::size_t p) {
    return p < testo.size() ? static_cast<unsigned char>(testo[p]) : 0;
  };
  // `pos` holds an ASCII digit after none, or a first byte of several but 0xC3.
  const auto guarda = [&](std::size_t pos) {
    if (!ancorata::puo_iniziare_parola(testo, pos)) return;
    if (byte_a(pos) >= 0x80) {
      if (ancorata::cifra_a_inizio(testo, pos)) posti.push_back(pos);
      return;
    }
    std::size_t cifre = 1;
    while (cifre <= CIFRE_CAP && ancorata::cifra_ascii(byte_a(pos + cifre))) ++cifre;
    if (cifre < CIFRE_CAP && byte_non_ascii(testo, pos + cifre)) {
      posti.push_back(pos);
    } else if (cifre == CIFRE_CAP && pos + cifre < testo.size()) {
      const char dopo = testo[pos + cifre];
      if (dopo == ' ' || dopo == '\t' || byte_non_ascii(testo, pos + cifre)) posti.push_back(pos);
    }
  };
  std::size_t pos = 0;
  // Sixty-four bytes at a time: most texts hold few digits.
  constexpr std::size_t PASSO = 64;
  const auto cifra = [](blocchi::Sedici blocco) { return blocco.tra('0', '9'); };
  const auto alto = [](blocchi::Sedici blocco) {
    return blocco.almeno(ancorata::PRIMO_DI_PIU_BYTE).tranne(blocco.uguali(ancorata::LATINO_1));
  };
  std::uint64_t riporto = 0;  // whether the byte before the sixty-four is an ASCII digit
  for (; pos + PASSO <= testo.size(); pos += PASSO) {
    const auto [cifre, alti] = blocchi::segnati_nei_64(testo.data() + pos, cifra, alto);
    for (std::uint64_t candidati = (cifre & ~((cifre << 1) | riporto)) | alti; candidati != 0;
         candidati &= candidati - 1) {
      guarda(pos + static_cast<std::size_t>(__builtin_ctzll(candidati)));
    }
    riporto = cifre >> (PASSO - 1);
  }
  for (; pos < testo.size(); ++pos) {
    const unsigned char qui = byte_a(pos);
    const bool cifra_dopo_altro =
        ancorata::cifra_ascii(qui) && (pos == 0 || !ancorata::cifra_ascii(byte_a(pos - 1)));
    if (cifra_dopo_altro || (qui >= ancorata::PRIMO_DI_PIU_BYTE && qui != ancorata::LATINO_1)) guarda(pos);
  }
  return posti;
}

std::span<const std::string_view> parole_di_arresto() {
  return PAROLE_DI_ARRESTO;
}
std::span<const std::string_view> parole_di_collegamento() {
  return PAROLE_DI_COLLEGAMENTO;
}
std::span<const std::string_view> segni_di_numero() {
  return SEGNI_DI_NUMERO;
}
std::span<const std::string_view> estensioni() {
  return ESTENSIONI;
}

RisultatoRegola find_indirizzo(std::string_view testo) {
  std::vector<DetectedEntity> trovate;

  // The search goes on after the street-type word, not after the address, so a street-type word
  // inside an address starts an address of its own; the engine keeps one of the two.
  auto tipi = ancorata::tutte_sui_posti(strada(), strada_ancorata, testo, posti_dei_tipi);
  if (!tipi) return std::unexpected(std::move(tipi.error()));
  for (const pattern::Match& tipo : *tipi) {
    if (attaccato_prima(testo, tipo.start())) continue;
    auto fine = fine_della_via(testo, tipo);
    if (!fine) return std::unexpected(std::move(fine.error()));
    if (*fine) aggiungi(trovate, testo, tipo.start(), **fine, "indirizzo", EntityCategory::Indirizzo);
  }

  SpaziOccupati occupati = unione_delle_vie(trovate);
  auto comuni = ancorata::tutte_sui_posti(comune_dopo_cap(), comune_dopo_cap_ancorato, testo, posti_dei_cap);
  if (!comuni) return std::unexpected(std::move(comuni.error()));
  for (const pattern::Match& m : *comuni) {
    const pattern::Intervallo nome = *m.gruppo(1);
    if (una_di(PAROLE_DI_ARRESTO, unicode::minuscolo(testo.substr(nome.inizio, nome.fine - nome.inizio)))) {
      continue;
    }
    // The province belongs to the town; the CAP does not.
    if (!occupati.libero(nome.inizio, m.end())) continue;
    occupati.prendi(nome.inizio, m.end());
    aggiungi(trovate, testo, nome.inizio, m.end(), "comune", EntityCategory::Citta);
  }

  auto britannici = ancorata::tutte_dove(indirizzo_britannico(), indirizzo_britannico_ancorato(), testo,
                                         prossimo_numero_britannico);
  if (!britannici) return std::unexpected(std::move(britannici.error()));
  for (const pattern::Match& m : *britannici) {
    if (!occupati.libero(m.start(), m.end())) continue;
    occupati.prendi(m.start(), m.end());
    aggiungi(trovate, testo, m.start(), m.end(), "via", EntityCategory::Indirizzo);
  }
  return trovate;
}

}  // namespace mirvessa::detection::rules::via
