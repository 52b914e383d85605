#include "rules/relazione.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "detection/rules/contesto.h"
#include "rules/prefiltro.h"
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

// No label holds "k" or "s" (which (?i) also reads in U+212A and U+017F) or a character outside
// ASCII: a label begins only where its ASCII letters stand, in either case.
constexpr bool solo_ascii_senza_k_ne_s(std::string_view parola) {
  for (const char c : parola) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == 'k' || c == 's') return false;
  }
  return true;
}
static_assert(std::all_of(ETICHETTE.begin(), ETICHETTE.end(), solo_ascii_senza_k_ne_s));

bool comincia_un_etichetta(std::string_view testo, std::size_t pos) {
  static constexpr auto PRIME = [] {
    std::array<bool, 256> prime{};
    for (const std::string_view etichetta : ETICHETTE) {
      const auto prima = static_cast<unsigned char>(etichetta.front());
      prime[prima] = true;
      prime[prima - 'a' + 'A'] = true;
    }
    return prime;
  }();
  if (!PRIME[static_cast<unsigned char>(testo[pos])]) return false;
  return std::any_of(ETICHETTE.begin(), ETICHETTE.end(), [&](std::string_view etichetta) {
    if (testo.size() - pos < etichetta.size()) return false;
    for (std::size_t i = 0; i < etichetta.size(); ++i) {
      const char c = testo[pos + i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != etichetta[i]) return false;
    }
    return true;
  });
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

// `e_parola_di_ruolo` for a word of ASCII letters only.
bool ruolo_ascii(std::string_view parola) {
  if (!inizio_di_ruolo(static_cast<unsigned char>(parola[0]) | 0x20, parola.size())) return false;
  return std::any_of(PAROLE_DI_RUOLO.begin(), PAROLE_DI_RUOLO.end(), [&](std::string_view ruolo) {
    return ruolo.size() == parola.size() &&
           std::equal(parola.begin(), parola.end(), ruolo.begin(),
                      [](char c, char r) { return static_cast<char>(c | 0x20) == r; });
  });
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

bool in_contesto(std::string_view testo, std::size_t inizio, std::size_t fine) {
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
  const std::string_view prima = contesto::prima_di(testo, inizio, CONTESTO_PRIMA);
  const std::size_t da = inizio - prima.size();
  std::size_t a = fine;
  for (std::size_t contati = 0; a < testo.size() && contati < CONTESTO_DOPO; ++contati)
    a = utf8::avanza(testo, a);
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

RisultatoRegola find_relazione(std::string_view testo) {
  // A role word, found by the walk or announced by a label, is a run of ASCII letters (the only
  // other letter that lower-cases to ASCII, U+212A, makes the index rule nothing out) after no
  // letter, or glued to the label that announces it. So an indexed word starts with it, or with
  // a label and it, or (after digits) holds it. A text without one has nothing to report; its
  // labels are searched still, for the search limit.
  const std::shared_ptr<const prefiltro::IndiceParole> indice = prefiltro::indice_di(testo);
  const bool cifre = indice->ha_cifre();
  if (std::none_of(PAROLE_DI_RUOLO.begin(), PAROLE_DI_RUOLO.end(), [&](std::string_view ruolo) {
        return indice->ha_parola_che_inizia(ruolo) || (cifre && indice->contiene(ruolo)) ||
               std::any_of(FINALI_DI_ETICHETTA.begin(), FINALI_DI_ETICHETTA.end(),
                           [&](std::string_view finale) {
                             return indice->ha_parola_che_inizia(std::string(finale) + std::string(ruolo));
                           });
      })) {
    auto annunci = ancorata::tutte_dove(etichettato(), etichettato_ancorato(), testo, prossima_etichetta);
    if (!annunci) return std::unexpected(std::move(annunci.error()));
    return std::vector<DetectedEntity>{};
  }

  // One walk over the words finds the role words and the places where a label may begin.
  std::vector<Candidato> parole;
  std::vector<std::size_t> posti_di_etichetta;
  const std::size_t n = testo.size();
  // A label starts after no ASCII word character: at the start of a word or after a letter
  // outside ASCII.
  const auto etichetta_da = [&](std::size_t da) {
    if (comincia_un_etichetta(testo, da)) posti_di_etichetta.push_back(da);
  };
  // Most words outside ASCII hold a letter that lower-cases to one outside ASCII too: they are
  // no role word, and knowing it spares lower-casing them.
  bool ascii = true;
  bool forse_di_ruolo = true;
  // The letter outside ASCII at `pos`, its length then, or 0 when the character is no letter.
  const auto lettera_non_ascii = [&](std::size_t pos) -> std::size_t {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
    if (!unicode::lettera(c)) return 0;
    ascii = false;
    forse_di_ruolo = forse_di_ruolo && minuscola_forse_ascii(c);
    return lunghezza;
  };
  for (std::size_t pos = 0; pos < n;) {
    const auto primo = static_cast<unsigned char>(testo[pos]);
    const std::size_t inizio = pos;
    ascii = true;
    forse_di_ruolo = true;
    if (primo < 0x80) {
      if (!lettera_ascii(primo)) {
        ++pos;
        continue;
      }
      if (ancorata::puo_iniziare_parola(testo, pos)) etichetta_da(pos);
      ++pos;
    } else {
      const std::size_t lunghezza = lettera_non_ascii(pos);
      if (lunghezza == 0) {
        pos = utf8::avanza(testo, pos);
        continue;
      }
      pos += lunghezza;
      if (pos < n && lettera_ascii(static_cast<unsigned char>(testo[pos]))) etichetta_da(pos);
    }
    for (;;) {
      while (pos < n && lettera_ascii(static_cast<unsigned char>(testo[pos]))) ++pos;
      if (pos >= n || static_cast<unsigned char>(testo[pos]) < 0x80) break;
      const std::size_t lunghezza = lettera_non_ascii(pos);
      if (lunghezza == 0) break;
      pos += lunghezza;
      if (pos < n && lettera_ascii(static_cast<unsigned char>(testo[pos]))) etichetta_da(pos);
    }
    const std::string_view parola = testo.substr(inizio, pos - inizio);
    if (ascii ? ruolo_ascii(parola) : forse_di_ruolo && e_parola_di_ruolo(parola))
      parole.push_back({inizio, pos});
  }

  std::vector<Candidato> candidati;
  auto annunci = ancorata::tutte_dove(etichettato(), etichettato_ancorato(), testo,
                                      ancorata::dai_posti(posti_di_etichetta));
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
  for (const Candidato& parola : parole) {
    while (prossimo_annunciato < annunciati && candidati[prossimo_annunciato].fine <= parola.inizio) {
      ++prossimo_annunciato;
    }
    const bool annunciato =
        prossimo_annunciato < annunciati && candidati[prossimo_annunciato].inizio < parola.fine;
    if (!annunciato && in_contesto(testo, parola.inizio, parola.fine)) candidati.push_back(parola);
  }

  std::vector<DetectedEntity> trovate;
  trovate.reserve(candidati.size());
  for (const Candidato& c : candidati) {
    DetectedEntity e = nuova_regola(testo, c.inizio, c.fine, "relazione", trovate.size(),
                                    EntityCategory::Ruolo, ConfidenceLevel::Medium, false);
    e.placeholder.reset();
    trovate.push_back(std::move(e));
  }
  return trovate;
}

}  // namespace mirvessa::detection::rules::relazione
