#include "detection/da_scansione.h"

#include <algorithm>
#include <array>

#include "detection/detection.h"
#include "detection/rules/codice_fiscale.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::da_scansione {

namespace {

constexpr std::size_t LUNGHEZZA_CODICE = 16;
constexpr std::size_t SPAZIO_MASSIMO = 6;  // gap characters between label and value
constexpr std::size_t SEPARATORI_INTERNI_MASSIMI = 4;

bool spazio_tra_etichetta_e_valore(char32_t c) {
  switch (c) {
    case U'\t':
    case U'\n':
    case U'\r':
    case U' ':
    case U'"':
    case U'-':
    case U'.':
    case U':':
    case U'=':
    case U'\u00A0':
    case U'\u00BB':
    case U'\u2013':
      return true;
    default:
      return false;
  }
}

bool separatore_interno(char32_t c) {
  return c != U'\n' && c != U'\r' && spazio_tra_etichetta_e_valore(c);
}

bool alfanumerico(char32_t c) {
  return unicode::alfabetico(c) || unicode::numerico(c);
}

bool ascii_alfanumerico(char32_t c) {
  return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

std::vector<std::string> costruisci_etichette() {
  static constexpr std::array<std::string_view, 3> PRIME = {"codice", "cod", "c"};
  static constexpr std::array<std::string_view, 5> SEPARATORI = {"", " ", ".", ". ", ".  "};
  static constexpr std::array<std::string_view, 3> SECONDE = {"fiscale", "fisc", "f"};
  std::vector<std::string> elenco;
  for (const std::string_view prima : PRIME) {
    for (const std::string_view separatore : SEPARATORI) {
      for (const std::string_view seconda : SECONDE) {
        // "cfiscale" and "cfisc" would read inside ordinary words.
        if (prima == "c" && separatore.empty() && seconda != "f") continue;
        std::string etichetta = std::string(prima) + std::string(separatore) + std::string(seconda);
        elenco.push_back(etichetta);
        elenco.push_back(etichetta + ".");
      }
    }
  }
  std::sort(elenco.begin(), elenco.end());
  elenco.erase(std::unique(elenco.begin(), elenco.end()), elenco.end());
  std::stable_sort(elenco.begin(), elenco.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return elenco;
}

// The value after a label occurrence ending at `fine`: its span, or nothing.
std::optional<std::pair<std::size_t, std::size_t>> valore_dopo(std::string_view testo, std::size_t fine) {
  std::size_t pos = fine;
  std::size_t spazi = 0;
  while (true) {
    if (pos >= testo.size()) return std::nullopt;
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
    if (alfanumerico(c)) break;
    if (!spazio_tra_etichetta_e_valore(c) || ++spazi > SPAZIO_MASSIMO) return std::nullopt;
    pos += lunghezza;
  }
  if (spazi == 0) return std::nullopt;
  const std::size_t inizio_valore = pos;
  std::size_t raccolti = 0;
  std::size_t separatori = 0;
  while (raccolti < LUNGHEZZA_CODICE) {
    if (pos >= testo.size()) return std::nullopt;
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
    if (ascii_alfanumerico(c)) {
      ++raccolti;
    } else if (!separatore_interno(c) || ++separatori > SEPARATORI_INTERNI_MASSIMI) {
      return std::nullopt;
    }
    pos += lunghezza;
  }
  if (pos < testo.size() && ascii_alfanumerico(static_cast<unsigned char>(testo[pos]))) {
    return std::nullopt;
  }
  return std::pair{inizio_valore, pos};
}

bool si_sovrappone(const std::vector<DetectedEntity>& elenco, std::size_t inizio, std::size_t fine) {
  return std::any_of(elenco.begin(), elenco.end(),
                     [&](const DetectedEntity& e) { return inizio < e.end && e.start < fine; });
}

}  // namespace

const std::vector<std::string>& etichette() {
  static const std::vector<std::string> elenco = costruisci_etichette();
  return elenco;
}

std::vector<DetectedEntity> codici_fiscali_annunciati(std::string_view testo) {
  std::string copia(testo);
  for (char& c : copia) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  std::vector<DetectedEntity> trovate;
  for (const std::string& etichetta : etichette()) {
    for (std::size_t da = 0;;) {
      const std::size_t s = copia.find(etichetta, da);
      if (s == std::string::npos) break;
      const std::size_t e = s + etichetta.size();
      da = e;
      if (e >= testo.size()) continue;
      if (s > 0 && alfanumerico(utf8::decodifica(testo, utf8::arretra(testo, s)))) continue;
      if (alfanumerico(utf8::decodifica(testo, e))) continue;
      const auto valore = valore_dopo(testo, e);
      if (!valore) continue;
      const auto [inizio, fine] = *valore;
      std::string compatto;
      for (std::size_t i = inizio; i < fine; ++i) {
        const char c = testo[i];
        if (ascii_alfanumerico(static_cast<unsigned char>(c))) {
          compatto.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
      }
      if (rules::codice_fiscale::come_validato(compatto) == 3) continue;
      const bool doppia = std::any_of(trovate.begin(), trovate.end(), [&](const DetectedEntity& t) {
        return t.start == inizio && t.end == fine;
      });
      if (doppia) continue;
      const std::size_t k = trovate.size();
      DetectedEntity trovata;
      trovata.id = "cf_etichetta_" + std::to_string(k);
      trovata.category = EntityCategory::CodiceFiscale;
      trovata.original_value = std::string(testo.substr(inizio, fine - inizio));
      trovata.start = inizio;
      trovata.end = fine;
      trovata.source = DetectionSource::DeterministicRule;
      trovata.confidence = ConfidenceLevel::High;
      trovata.deterministically_validated = true;
      trovata.review_status = ReviewStatus::Pending;
      trovata.placeholder = "[CODICE_FISCALE_" + std::to_string(k + 1) + "]";
      trovate.push_back(std::move(trovata));
    }
  }
  return trovate;
}

rules::RisultatoRegola scan_da_scansione(std::string_view testo) {
  auto risultato = scan_deterministic(testo);
  if (!risultato) return risultato;
  bool aggiunte = false;
  for (DetectedEntity& annunciato : codici_fiscali_annunciati(testo)) {
    if (si_sovrappone(*risultato, annunciato.start, annunciato.end)) continue;
    risultato->push_back(std::move(annunciato));
    aggiunte = true;
  }
  if (aggiunte) {
    std::stable_sort(risultato->begin(), risultato->end(),
                     [](const DetectedEntity& a, const DetectedEntity& b) { return a.start < b.start; });
  }
  return risultato;
}

}  // namespace mirvessa::detection::da_scansione
