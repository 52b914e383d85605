#include "rules/relazione.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "detection/rules/contesto.h"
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

bool e_parola_di_ruolo(std::string_view parola) {
  // An ASCII word lower-cases byte by byte; only other words need the full Unicode rules.
  if (std::all_of(parola.begin(), parola.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    if (parola.size() < RUOLO_PIU_CORTO || parola.size() > RUOLO_PIU_LUNGO) return false;
    std::array<char, RUOLO_PIU_LUNGO> minuscola{};
    std::transform(parola.begin(), parola.end(), minuscola.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    const std::string_view chiave(minuscola.data(), parola.size());
    // Most words share neither first letter nor length with a role word.
    static const auto INIZI = [] {
      std::array<std::array<bool, RUOLO_PIU_LUNGO + 1>, 128> inizi{};
      for (const std::string_view ruolo : PAROLE_DI_RUOLO)
        inizi[static_cast<unsigned char>(ruolo[0])][ruolo.size()] = true;
      return inizi;
    }();
    if (!INIZI[static_cast<unsigned char>(chiave[0])][chiave.size()]) return false;
    return std::find(PAROLE_DI_RUOLO.begin(), PAROLE_DI_RUOLO.end(), chiave) != PAROLE_DI_RUOLO.end();
  }
  const std::string minuscola = unicode::minuscolo(parola);
  return std::find(PAROLE_DI_RUOLO.begin(), PAROLE_DI_RUOLO.end(), minuscola) != PAROLE_DI_RUOLO.end();
}

// Whether the character at `pos` is a letter, and its length.
bool lettera_in(std::string_view testo, std::size_t pos, std::size_t& lunghezza) {
  const auto byte = static_cast<unsigned char>(testo[pos]);
  if (byte < 0x80) {
    lunghezza = 1;
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
  }
  return unicode::lettera(utf8::decodifica(testo, pos, &lunghezza));
}

bool in_contesto(std::string_view testo, std::size_t inizio, std::size_t fine) {
  const std::string finestra = intorno(testo, inizio, fine);
  return std::any_of(
      ESPRESSIONI_DI_CONTESTO.begin(), ESPRESSIONI_DI_CONTESTO.end(),
      [&](std::string_view espressione) { return finestra.find(espressione) != std::string::npos; });
}

}  // namespace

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
  std::vector<Candidato> candidati;

  auto annunci = ancorata::tutte_dove(etichettato(), etichettato_ancorato(), testo, prossima_etichetta);
  if (!annunci) return std::unexpected(std::move(annunci.error()));
  for (const pattern::Match& m : *annunci) {
    const pattern::Intervallo parola = *m.gruppo(1);
    if (e_parola_di_ruolo(testo.substr(parola.inizio, parola.fine - parola.inizio))) {
      candidati.push_back({parola.inizio, parola.fine});
    }
  }

  // Words are visited in text order and the announced ones are in text order too, so one cursor
  // finds the only announced word a word could overlap. Words in context never overlap each other.
  const std::size_t annunciati = candidati.size();
  std::size_t prossimo_annunciato = 0;
  for (std::size_t pos = 0; pos < testo.size();) {
    std::size_t lunghezza = 0;
    if (!lettera_in(testo, pos, lunghezza)) {
      pos += lunghezza;
      continue;
    }
    const std::size_t inizio = pos;
    while (pos < testo.size() && lettera_in(testo, pos, lunghezza)) pos += lunghezza;
    if (!e_parola_di_ruolo(testo.substr(inizio, pos - inizio))) continue;
    while (prossimo_annunciato < annunciati && candidati[prossimo_annunciato].fine <= inizio) {
      ++prossimo_annunciato;
    }
    const bool annunciato = prossimo_annunciato < annunciati && candidati[prossimo_annunciato].inizio < pos;
    if (!annunciato && in_contesto(testo, inizio, pos)) candidati.push_back({inizio, pos});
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
