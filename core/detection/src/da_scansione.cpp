#include "detection/da_scansione.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <utility>

#include "detection/detection.h"
#include "detection/rules/codice_fiscale.h"
#include "rules/intervalli.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"
#include "span_di_ingresso.h"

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

// The labels as a tree of their bytes, so that the text is read once for all of them: from each
// position of the text the path of the bytes that follow (capitals read as small letters, as the
// labels are written) passes through every label that occurs there.
class AlberoDelleEtichette {
 public:
  AlberoDelleEtichette() {
    nuovo_nodo();
    const std::vector<std::string>& elenco = etichette();
    for (std::size_t indice = 0; indice < elenco.size(); ++indice) {
      std::uint16_t nodo = 0;
      for (const char c : elenco[indice]) {
        const auto byte = static_cast<unsigned char>(c);
        if (figli_[nodo][byte] == 0) {
          const std::uint16_t nuovo = nuovo_nodo();
          figli_[nodo][byte] = nuovo;
        }
        nodo = figli_[nodo][byte];
      }
      etichette_[nodo] = static_cast<std::int16_t>(indice);
    }
  }

  // The node after `nodo` by a byte of the text; 0 (the root, no one's child) for none.
  std::uint16_t figlio(std::uint16_t nodo, char c) const {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) return 0;
    if (byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
    return figli_[nodo][byte];
  }
  // The index in etichette() of the label that ends at the node, or -1.
  std::int16_t etichetta(std::uint16_t nodo) const { return etichette_[nodo]; }

 private:
  std::uint16_t nuovo_nodo() {
    figli_.emplace_back();
    figli_.back().fill(0);
    etichette_.push_back(-1);
    return static_cast<std::uint16_t>(figli_.size() - 1);
  }

  std::vector<std::array<std::uint16_t, 128>> figli_;
  std::vector<std::int16_t> etichette_;
};

const AlberoDelleEtichette& albero_delle_etichette() {
  static const AlberoDelleEtichette albero;
  return albero;
}

}  // namespace

const std::vector<std::string>& etichette() {
  static const std::vector<std::string> elenco = costruisci_etichette();
  return elenco;
}

std::vector<DetectedEntity> codici_fiscali_annunciati(std::string_view testo) {
  const AlberoDelleEtichette& albero = albero_delle_etichette();
  // The search of a label alone goes on from the end of its last occurrence, read or not: an
  // occurrence that starts inside the previous one of the same label is not one.
  std::vector<std::size_t> cercata_da(etichette().size(), 0);
  struct Annunciato {
    std::size_t etichetta;
    std::size_t inizio;
    std::size_t fine;
  };
  std::vector<Annunciato> annunciati;
  for (std::size_t s = 0; s < testo.size(); ++s) {
    std::uint16_t nodo = 0;
    for (std::size_t e = s; e < testo.size();) {
      nodo = albero.figlio(nodo, testo[e]);
      if (nodo == 0) break;
      ++e;
      const std::int16_t indice = albero.etichetta(nodo);
      if (indice < 0) continue;
      const auto etichetta = static_cast<std::size_t>(indice);
      if (s < cercata_da[etichetta]) continue;
      cercata_da[etichetta] = e;
      if (e >= testo.size()) continue;
      if (s > 0 && alfanumerico(utf8::decodifica(testo, utf8::arretra(testo, s)))) continue;
      if (alfanumerico(utf8::decodifica(testo, e))) continue;
      const auto valore = valore_dopo(testo, e);
      if (!valore) continue;
      std::string compatto;
      for (std::size_t i = valore->first; i < valore->second; ++i) {
        const char c = testo[i];
        if (ascii_alfanumerico(static_cast<unsigned char>(c))) {
          compatto.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
        }
      }
      if (rules::codice_fiscale::come_validato(compatto) == 3) continue;
      annunciati.push_back({etichetta, valore->first, valore->second});
    }
  }
  // Label by label, each left to right; a value already announced by an earlier label or
  // occurrence is taken once.
  std::ranges::stable_sort(annunciati, {}, &Annunciato::etichetta);
  std::set<std::pair<std::size_t, std::size_t>> presi;
  std::vector<DetectedEntity> trovate;
  for (const auto& [etichetta, inizio, fine] : annunciati) {
    if (!presi.emplace(inizio, fine).second) continue;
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
  return trovate;
}

rules::RisultatoRegola scan_da_scansione(std::string_view testo) {
  auto risultato = scan_deterministic(testo);
  if (!risultato) return risultato;
  std::vector<DetectedEntity> annunciati = codici_fiscali_annunciati(testo);
  if (annunciati.empty()) return risultato;
  // A labelled value is kept when it overlaps no rule finding and no labelled value kept before it.
  const SpanDiIngresso delle_regole(*risultato);
  rules::Occupati presi;
  bool aggiunte = false;
  for (DetectedEntity& annunciato : annunciati) {
    if (delle_regole.sovrappone(annunciato.start, annunciato.end) ||
        presi.sovrappone(annunciato.start, annunciato.end))
      continue;
    presi.aggiungi(annunciato.start, annunciato.end);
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
