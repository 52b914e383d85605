#include "rules/relazione.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "detection/rules/contesto.h"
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
  static const pattern::Pattern ETICHETTATO = pattern::Pattern::fisso(
      R"((?i)\b(?:relazione|parentela|grado\s+di\s+parentela|legame|rapporto)\s*:?\s*([a-zàèéìòù]{3,30})\b)");
  return ETICHETTATO;
}

struct Candidato {
  std::size_t inizio;
  std::size_t fine;
};

bool e_parola_di_ruolo(std::string_view parola) {
  const bool ascii =
      std::all_of(parola.begin(), parola.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii) {
    const std::string minuscola = unicode::minuscolo(parola);
    return std::find(PAROLE_DI_RUOLO.begin(), PAROLE_DI_RUOLO.end(), minuscola) != PAROLE_DI_RUOLO.end();
  }
  // Most words of a text are ASCII: compare them without building their lower-case form.
  const auto minuscola = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::any_of(PAROLE_DI_RUOLO.begin(), PAROLE_DI_RUOLO.end(), [&](std::string_view ruolo) {
    return std::equal(parola.begin(), parola.end(), ruolo.begin(), ruolo.end(),
                      [&](char a, char b) { return minuscola(a) == b; });
  });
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

  auto annunci = etichettato().tutte(testo);
  if (!annunci) return std::unexpected(std::move(annunci.error()));
  for (const pattern::Match& m : *annunci) {
    const pattern::Intervallo parola = *m.gruppo(1);
    if (e_parola_di_ruolo(testo.substr(parola.inizio, parola.fine - parola.inizio))) {
      candidati.push_back({parola.inizio, parola.fine});
    }
  }

  for (std::size_t pos = 0; pos < testo.size();) {
    std::size_t lunghezza = 0;
    if (!unicode::lettera(utf8::decodifica(testo, pos, &lunghezza))) {
      pos += lunghezza;
      continue;
    }
    const std::size_t inizio = pos;
    while (pos < testo.size() && unicode::lettera(utf8::decodifica(testo, pos, &lunghezza))) pos += lunghezza;
    if (!e_parola_di_ruolo(testo.substr(inizio, pos - inizio))) continue;
    const bool annunciato = std::any_of(candidati.begin(), candidati.end(), [&](const Candidato& c) {
      return c.inizio < pos && inizio < c.fine;
    });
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
