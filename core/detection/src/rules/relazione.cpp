#include "rules/relazione.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "blocchi.h"
#include "detection/rules/contesto.h"
#include "prefiltro/prefiltro.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::relazione {

namespace {

constexpr std::size_t CONTESTO_PRIMA = 90;
constexpr std::size_t CONTESTO_DOPO = 20;

constexpr std::array<std::string_view, 32> PAROLE_DI_RUOLO{
    "coniuge",  "moglie",  "marito",    "convivente", "compagno", "compagna", "madre",  "padre",
    "genitore", "figlio",  "figlia",    "fratello",   "sorella",  "nonno",    "nonna",  "nipote",
    "zio",      "zia",     "cugino",    "cugina",     "suocero",  "suocera",  "genero", "nuora",
    "cognato",  "cognata", "familiare", "famigliare", "parente",  "affine",   "tutore", "curatore",
};

constexpr std::array<std::string_view, 12> ESPRESSIONI_DI_CONTESTO{
    "contatto emergenza",    "contatto di emergenza", "in caso di emergenza", "reperibilita", "reperibilità",
    "riferimento familiare", "da avvisare",           "avvisare in caso",     "beneficiario", "a carico",
    "nucleo familiare",      "convivente con",
};

const pattern::Pattern& etichettato() {
  // The blanks around the optional colon as one run and then, after a colon, another: written as
  // two runs with nothing required between them, every failed attempt would try each way of
  // splitting a long run of blanks, and a few thousand of them exhaust the search limit.
  static const pattern::Pattern ETICHETTATO = pattern::Pattern::fisso(
      R"((?i)\b(?:relazione|parentela|grado\s+di\s+parentela|legame|rapporto)\s*(?::\s*)?([a-zàèéìòù]{3,30})\b)");
  return ETICHETTATO;
}

const pattern::Pattern& etichettato_ancorato() {
  static const pattern::Pattern ETICHETTATO_ANCORATO = ancorata::ancora(etichettato().sorgente());
  return ETICHETTATO_ANCORATO;
}

// The words that open the pattern above.
constexpr std::array<std::string_view, 5> ETICHETTE = {"relazione", "parentela", "grado", "legame",
                                                       "rapporto"};

// The words the labels above end with, which the announced word may follow with nothing between.
constexpr std::array<std::string_view, 4> FINALI_DI_ETICHETTA = {"relazione", "parentela", "legame",
                                                                 "rapporto"};

std::size_t prossima_etichetta(std::string_view testo, std::size_t da) {
  static const ancorata::ParoleIniziali PAROLE(ETICHETTE, true);
  return PAROLE.prossima(testo, da);
}

struct Candidato {
  std::size_t inizio;
  std::size_t fine;
};

// The shortest and the longest role word, in bytes.
constexpr std::size_t RUOLO_PIU_CORTO = 3;
constexpr std::size_t RUOLO_PIU_LUNGO = 10;

// Whether a role word has this first byte (lower case) and this length: most words share
// neither with one.
bool inizio_di_ruolo(unsigned char prima, std::size_t lunghezza) {
  static constexpr auto INIZI = [] {
    std::array<std::array<bool, RUOLO_PIU_LUNGO + 1>, 128> inizi{};
    for (const std::string_view ruolo : PAROLE_DI_RUOLO)
      inizi[static_cast<unsigned char>(ruolo[0])][ruolo.size()] = true;
    return inizi;
  }();
  return prima < INIZI.size() && lunghezza <= RUOLO_PIU_LUNGO && INIZI[prima][lunghezza];
}

// The role words by first letter and length, as indices into PAROLE_DI_RUOLO: a word meets only
// the few that share both with it, mostly none.
constexpr std::size_t RUOLI_PER_INIZIO = 4;
struct RuoliDaUnInizio {
  std::uint8_t quanti = 0;
  std::array<std::uint8_t, RUOLI_PER_INIZIO> ruoli{};
};
constexpr auto RUOLI_PER_LETTERA_E_LUNGHEZZA = [] {
  std::array<std::array<RuoliDaUnInizio, RUOLO_PIU_LUNGO + 1>, 26> tabella{};
  for (std::size_t i = 0; i < PAROLE_DI_RUOLO.size(); ++i) {
    RuoliDaUnInizio& stessi = tabella[PAROLE_DI_RUOLO[i][0] - 'a'][PAROLE_DI_RUOLO[i].size()];
    stessi.ruoli.at(stessi.quanti++) = static_cast<std::uint8_t>(i);
  }
  return tabella;
}();

// For each first letter, a bit for each length some role word with it has.
constexpr auto LUNGHEZZE_PER_LETTERA = [] {
  std::array<std::uint16_t, 26> lunghezze{};
  for (const std::string_view ruolo : PAROLE_DI_RUOLO)
    lunghezze[ruolo[0] - 'a'] = static_cast<std::uint16_t>(lunghezze[ruolo[0] - 'a'] | 1U << ruolo.size());
  return lunghezze;
}();

// Whether a role word opens with this ASCII letter (in either case) and has this length: for
// most words of a text none does.
inline bool forse_ruolo_ascii(char prima, std::size_t lunghezza) {
  return lunghezza <= RUOLO_PIU_LUNGO &&
         ((LUNGHEZZE_PER_LETTERA[static_cast<unsigned char>(prima | 0x20) - 'a'] >> lunghezza) & 1U) != 0;
}

// `e_parola_di_ruolo` for a word of ASCII letters only.
bool ruolo_ascii(std::string_view parola) {
  if (!forse_ruolo_ascii(parola[0], parola.size())) return false;
  const std::size_t prima = static_cast<unsigned char>(parola[0] | 0x20) - 'a';
  const RuoliDaUnInizio& stessi = RUOLI_PER_LETTERA_E_LUNGHEZZA[prima][parola.size()];
  for (std::uint8_t k = 0; k < stessi.quanti; ++k) {
    const std::string_view ruolo = PAROLE_DI_RUOLO[stessi.ruoli[k]];
    if (std::equal(parola.begin(), parola.end(), ruolo.begin(),
                   [](char c, char r) { return static_cast<char>(c | 0x20) == r; })) {
      return true;
    }
  }
  return false;
}

bool e_parola_di_ruolo(std::string_view parola) {
  // An ASCII word lower-cases byte by byte; only other words need the full Unicode rules.
  if (std::all_of(parola.begin(), parola.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    if (parola.size() < RUOLO_PIU_CORTO || parola.size() > RUOLO_PIU_LUNGO) return false;
    std::array<char, RUOLO_PIU_LUNGO> minuscola{};
    std::transform(parola.begin(), parola.end(), minuscola.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    const std::string_view chiave(minuscola.data(), parola.size());
    if (!inizio_di_ruolo(static_cast<unsigned char>(chiave[0]), chiave.size())) return false;
    return std::find(PAROLE_DI_RUOLO.begin(), PAROLE_DI_RUOLO.end(), chiave) != PAROLE_DI_RUOLO.end();
  }
  const std::string minuscola = unicode::minuscolo(parola);
  return std::find(PAROLE_DI_RUOLO.begin(), PAROLE_DI_RUOLO.end(), minuscola) != PAROLE_DI_RUOLO.end();
}

bool lettera_ascii(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

using blocchi::Sedici;

// The ASCII letters among sixteen bytes: with 0x20 set, exactly they fall in "a".."z".
Sedici lettere_in(Sedici blocco) {
  return (blocco | 0x20).tra('a', 'z');
}

bool lettera_o_non_ascii(unsigned char byte) {
  return lettera_ascii(byte) || byte >= 0x80;
}

// The first place at or after `pos` that holds an ASCII letter or a byte from 0x80 up, or the
// text's length; sixteen bytes at a time, then byte by byte near the end.
std::size_t prossima_lettera_o_non_ascii(std::string_view testo, std::size_t pos) {
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const Sedici blocco = Sedici::leggi(testo.data() + pos);
    // The high bit of a byte from 0x80 up is its own mark.
    const std::size_t primo = (lettere_in(blocco) | blocco).primo();
    if (primo < BLOCCO) return pos + primo;
  }
  while (pos < testo.size() && !lettera_o_non_ascii(byte[pos])) ++pos;
  return pos;
}

// The end of the run of ASCII letters from `pos` on.
std::size_t fine_delle_lettere(std::string_view testo, std::size_t pos) {
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const auto lettere =
        static_cast<std::size_t>(std::countr_one(lettere_in(Sedici::leggi(testo.data() + pos)).bit()));
    if (lettere < BLOCCO) return pos + lettere;
  }
  while (pos < testo.size() && lettera_ascii(byte[pos])) ++pos;
  return pos;
}

// The bytes of the text that `intorno` reads.
pattern::Intervallo estremi_dell_intorno(std::string_view testo, std::size_t inizio, std::size_t fine) {
  const std::string_view prima = contesto::prima_di(testo, inizio, CONTESTO_PRIMA);
  std::size_t a = fine;
  for (std::size_t contati = 0; a < testo.size() && contati < CONTESTO_DOPO; ++contati)
    a = utf8::avanza(testo, a);
  return {inizio - prima.size(), a};
}

// A run of ASCII letters other than "i" and "k" from each expression of context. Lower-casing
// gives such a letter only from the same letter in either case (the only other characters that
// lower-case to ASCII letters give "i" and "k"), one character for one: a context whose lower
// case holds an expression holds its run as ASCII letters in either case.
constexpr std::array<std::string_view, ESPRESSIONI_DI_CONTESTO.size()> PEZZI_DELLE_ESPRESSIONI{
    "emergenza", "emergenza", "emergenza", "reper", "reper",  "fam",
    "sare",      "sare",      "benef",     "car",   "nucleo", "conv",
};
static_assert([] {
  for (std::size_t i = 0; i < ESPRESSIONI_DI_CONTESTO.size(); ++i) {
    const std::string_view pezzo = PEZZI_DELLE_ESPRESSIONI[i];
    if (pezzo.empty() || ESPRESSIONI_DI_CONTESTO[i].find(pezzo) == std::string_view::npos) return false;
    for (const char c : pezzo) {
      if (c < 'a' || c > 'z' || c == 'i' || c == 'k') return false;
    }
  }
  return true;
}());

// False when no expression can stand in the context of [inizio, fine): it lacks every run above.
bool forse_in_contesto(std::string_view testo, std::size_t inizio, std::size_t fine) {
  const auto [da, a] = estremi_dell_intorno(testo, inizio, fine);
  std::string minuscola(testo.substr(da, a - da));
  for (char& c : minuscola) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return std::any_of(PEZZI_DELLE_ESPRESSIONI.begin(), PEZZI_DELLE_ESPRESSIONI.end(),
                     [&](std::string_view pezzo) { return minuscola.find(pezzo) != std::string::npos; });
}

// Sixty-four bytes at a time, the words of ASCII letters between ASCII bytes that are no letters.
constexpr std::size_t FINESTRA = 64;

// The role words among the words that lie wholly in the sixty-four bytes from `pos` and before
// the first byte from 0x80 up among them, appended to `parole`; returns where the walk goes on:
// the start of the first word it leaves (one that reaches that byte or the end of the window), or
// the byte, or the end of the window. Requires `pos + FINESTRA <= testo.size()` and `pos` at no
// letter's end: at the start, after a byte that is no ASCII letter, or at a byte from 0x80 up.
std::size_t ruoli_nella_finestra(std::string_view testo, std::size_t pos,
                                 std::vector<pattern::Intervallo>& parole) {
  // With 0x20 set, exactly the ASCII letters fall in "a".."z".
  auto [lettere, alti] = blocchi::segnati_nei_64(
      testo.data() + pos, [](blocchi::Sedici byte) { return (byte | 0x20).tra('a', 'z'); },
      [](blocchi::Sedici byte) { return byte; });
  const std::size_t limite = alti == 0 ? FINESTRA : static_cast<std::size_t>(std::countr_zero(alti));
  if (limite < FINESTRA) lettere &= (std::uint64_t{1} << limite) - 1;
  while (lettere != 0) {
    const auto inizio = static_cast<std::size_t>(std::countr_zero(lettere));
    const std::size_t fine = inizio + static_cast<std::size_t>(std::countr_one(lettere >> inizio));
    // A word that reaches the limit may go on past it.
    if (fine >= limite) return pos + inizio;
    if (forse_ruolo_ascii(testo[pos + inizio], fine - inizio) &&
        ruolo_ascii(testo.substr(pos + inizio, fine - inizio)))
      parole.push_back({pos + inizio, pos + fine});
    lettere &= ~((std::uint64_t{1} << fine) - 1);
  }
  return pos + limite;
}

bool in_contesto(std::string_view testo, std::size_t inizio, std::size_t fine) {
  if (!forse_in_contesto(testo, inizio, fine)) return false;
  const std::string finestra = intorno(testo, inizio, fine);
  return std::any_of(
      ESPRESSIONI_DI_CONTESTO.begin(), ESPRESSIONI_DI_CONTESTO.end(),
      [&](std::string_view espressione) { return finestra.find(espressione) != std::string::npos; });
}

}  // namespace

bool minuscola_forse_ascii(char32_t c) {
  // Lower-cased in full, U+0130 becomes "i" and a combining dot; the Kelvin sign becomes "k".
  return c < 0x80 || c == 0x0130 || c == 0x212A;
}

std::span<const std::string_view> parole_di_ruolo() {
  return PAROLE_DI_RUOLO;
}

std::span<const std::string_view> espressioni_di_contesto() {
  return ESPRESSIONI_DI_CONTESTO;
}

std::string intorno(std::string_view testo, std::size_t inizio, std::size_t fine) {
  const auto [da, a] = estremi_dell_intorno(testo, inizio, fine);
  std::string spaziato;
  spaziato.reserve(a - da);
  for (std::size_t pos = da; pos < a;) {
    std::size_t lunghezza = 0;
    if (unicode::spazio(utf8::decodifica(testo, pos, &lunghezza))) {
      spaziato.push_back(' ');
    } else {
      spaziato.append(testo.substr(pos, lunghezza));
    }
    pos += lunghezza;
  }
  return unicode::minuscolo(spaziato);
}

std::vector<pattern::Intervallo> parole_di_ruolo_in(std::string_view testo) {
  std::vector<pattern::Intervallo> parole;
  const std::size_t n = testo.size();
  // Most words outside ASCII hold a letter that lower-cases to one outside ASCII too: they are
  // no role word, and knowing it spares lower-casing them.
  bool ascii = true;
  bool forse_di_ruolo = true;
  // The letter outside ASCII at `pos`, its length then, or 0 when the character is no letter.
  const auto lettera_non_ascii = [&](std::size_t pos) -> std::size_t {
    // U+00C0 to U+00FF ("à", "é"): letters but "×" and "÷", and none lower-cases to ASCII.
    if (static_cast<unsigned char>(testo[pos]) == 0xC3) {
      const auto seconda = static_cast<unsigned char>(testo[pos + 1]);
      if (seconda == 0x97 || seconda == 0xB7) return 0;
      ascii = false;
      forse_di_ruolo = false;
      return 2;
    }
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
    if (!unicode::lettera(c)) return 0;
    ascii = false;
    forse_di_ruolo = forse_di_ruolo && minuscola_forse_ascii(c);
    return lunghezza;
  };
  for (std::size_t pos = 0; pos < n;) {
    // Most words are ASCII letters between ASCII bytes: a window of them at once, then the one
    // it leaves (beside a byte from 0x80 up, or cut by the window's end) as it comes.
    if (pos + FINESTRA <= n) {
      pos = ruoli_nella_finestra(testo, pos, parole);
      if (pos >= n) break;
    }
    pos = prossima_lettera_o_non_ascii(testo, pos);
    if (pos >= n) break;
    const auto primo = static_cast<unsigned char>(testo[pos]);
    const std::size_t inizio = pos;
    ascii = true;
    forse_di_ruolo = true;
    if (primo < 0x80) {
      if (!lettera_ascii(primo)) {
        ++pos;
        continue;
      }
      ++pos;
    } else {
      const std::size_t lunghezza = lettera_non_ascii(pos);
      if (lunghezza == 0) {
        pos = utf8::avanza(testo, pos);
        continue;
      }
      pos += lunghezza;
    }
    for (;;) {
      pos = fine_delle_lettere(testo, pos);
      if (pos >= n || static_cast<unsigned char>(testo[pos]) < 0x80) break;
      const std::size_t lunghezza = lettera_non_ascii(pos);
      if (lunghezza == 0) break;
      pos += lunghezza;
    }
    const std::string_view parola = testo.substr(inizio, pos - inizio);
    if (ascii ? ruolo_ascii(parola) : forse_di_ruolo && e_parola_di_ruolo(parola))
      parole.push_back({inizio, pos});
  }
  return parole;
}

RisultatoCompatto find_relazione_compatte(std::string_view testo) {
  // A role word, found by the walk or announced by a label, is a run of ASCII letters (the only
  // other letter that lower-cases to ASCII, U+212A, makes the index rule nothing out) after no
  // letter, or glued to the label that announces it. So an indexed word starts with it, or with
  // a label and it, or holds it right after a digit (the only other byte of a word that is no
  // letter). A text without one has nothing to report; its labels are searched still, for the
  // search limit.
  const std::shared_ptr<const prefiltro::IndiceParole> indice = prefiltro::indice_di(testo);
  if (std::none_of(PAROLE_DI_RUOLO.begin(), PAROLE_DI_RUOLO.end(), [&](std::string_view ruolo) {
        return indice->ha_parola_che_inizia(ruolo) || indice->ha_dopo_una_cifra(ruolo) ||
               std::any_of(FINALI_DI_ETICHETTA.begin(), FINALI_DI_ETICHETTA.end(),
                           [&](std::string_view finale) {
                             return indice->ha_parola_che_inizia(std::string(finale) + std::string(ruolo));
                           });
      })) {
    auto annunci = ancorata::tutte_dove(etichettato(), etichettato_ancorato(), testo, prossima_etichetta);
    if (!annunci) return std::unexpected(std::move(annunci.error()));
    return Compatte{};
  }

  const std::vector<pattern::Intervallo> parole = parole_di_ruolo_in(testo);

  std::vector<Candidato> candidati;
  auto annunci = ancorata::tutte_dove(etichettato(), etichettato_ancorato(), testo, prossima_etichetta);
  if (!annunci) return std::unexpected(std::move(annunci.error()));
  for (const pattern::Match& m : *annunci) {
    const pattern::Intervallo parola = *m.gruppo(1);
    if (e_parola_di_ruolo(testo.substr(parola.inizio, parola.fine - parola.inizio))) {
      candidati.push_back({parola.inizio, parola.fine});
    }
  }

  // The role words are in text order and the announced ones are in text order too, so one cursor
  // finds the only announced word a word could overlap. Words in context never overlap each other.
  const std::size_t annunciati = candidati.size();
  std::size_t prossimo_annunciato = 0;
  for (const pattern::Intervallo& parola : parole) {
    while (prossimo_annunciato < annunciati && candidati[prossimo_annunciato].fine <= parola.inizio) {
      ++prossimo_annunciato;
    }
    const bool annunciato =
        prossimo_annunciato < annunciati && candidati[prossimo_annunciato].inizio < parola.fine;
    if (!annunciato && in_contesto(testo, parola.inizio, parola.fine))
      candidati.push_back({parola.inizio, parola.fine});
  }

  Compatte trovate;
  trovate.elenco().reserve(candidati.size());
  for (const Candidato& c : candidati) {
    trovate.aggiungi_senza_segnaposto(c.inizio, c.fine, "relazione", trovate.size(), EntityCategory::Ruolo,
                                      ConfidenceLevel::Medium, false);
  }
  return trovate;
}

RisultatoRegola find_relazione(std::string_view testo) {
  RisultatoCompatto trovate = find_relazione_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

}  // namespace mirvessa::detection::rules::relazione
