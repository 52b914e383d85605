#include "detection/rules/categorie_art9.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::categorie_art9 {

namespace {

// Pieces this short are mostly punctuation or a stray particle left between two identifiers.
constexpr std::size_t MINIMO_ALFANUMERICI = 3;
constexpr std::size_t MASSIMO_ABBREVIAZIONE = 3;

struct Taglio {
  std::size_t inizio;
  std::size_t fine;
};

// [inizio, fine) without the characters that are not letters or digits at either end.
Taglio rifila(std::string_view testo, std::size_t inizio, std::size_t fine) {
  while (inizio < fine) {
    std::size_t lunghezza = 0;
    if (unicode::lettera_o_cifra(utf8::decodifica(testo, inizio, &lunghezza))) break;
    inizio += lunghezza;
  }
  while (fine > inizio) {
    const std::size_t precedente = utf8::arretra(testo, fine);
    if (unicode::lettera_o_cifra(utf8::decodifica(testo, precedente))) break;
    fine = precedente;
  }
  return {inizio, fine};
}

std::size_t conta_alfanumerici(std::string_view pezzo) {
  std::size_t conta = 0;
  for (std::size_t pos = 0; pos < pezzo.size();) {
    std::size_t lunghezza = 0;
    if (unicode::lettera_o_cifra(utf8::decodifica(pezzo, pos, &lunghezza))) ++conta;
    pos += lunghezza;
  }
  return conta;
}

// True when the "." at `punto` closes a run of one to three letters ("art.", "sig.").
bool chiude_abbreviazione(std::string_view testo, std::size_t punto) {
  std::size_t lettere = 0;
  std::size_t pos = punto;
  while (pos > 0 && lettere <= MASSIMO_ABBREVIAZIONE) {
    const std::size_t precedente = utf8::arretra(testo, pos);
    if (!unicode::lettera(utf8::decodifica(testo, precedente))) break;
    ++lettere;
    pos = precedente;
  }
  return lettere >= 1 && lettere <= MASSIMO_ABBREVIAZIONE;
}

}  // namespace

std::vector<DetectedEntity> ritaglia_attorno(std::vector<DetectedEntity> da_tagliare,
                                             const std::vector<DetectedEntity>& ostacoli,
                                             std::string_view testo) {
  std::vector<DetectedEntity> risultato;
  risultato.reserve(da_tagliare.size());
  std::vector<Taglio> tagli;
  for (DetectedEntity& z : da_tagliare) {
    tagli.clear();
    for (const DetectedEntity& ostacolo : ostacoli) {
      if (ostacolo.start < z.end && z.start < ostacolo.end) {
        tagli.push_back({std::max(ostacolo.start, z.start), std::min(ostacolo.end, z.end)});
      }
    }
    if (tagli.empty()) {
      risultato.push_back(std::move(z));
      continue;
    }
    std::sort(tagli.begin(), tagli.end(), [](const Taglio& a, const Taglio& b) {
      return a.inizio != b.inizio ? a.inizio < b.inizio : a.fine < b.fine;
    });
    std::vector<Taglio> spazi_liberi;
    std::size_t cursore = z.start;
    for (const Taglio& taglio : tagli) {
      if (cursore < taglio.inizio) spazi_liberi.push_back({cursore, taglio.inizio});
      cursore = std::max(cursore, taglio.fine);
    }
    if (cursore < z.end) spazi_liberi.push_back({cursore, z.end});

    for (std::size_t numero = 0; numero < spazi_liberi.size(); ++numero) {
      const Taglio pezzo = rifila(testo, spazi_liberi[numero].inizio, spazi_liberi[numero].fine);
      const std::string_view valore = testo.substr(pezzo.inizio, pezzo.fine - pezzo.inizio);
      if (conta_alfanumerici(valore) < MINIMO_ALFANUMERICI) continue;
      DetectedEntity parte;
      parte.id = fmt::format("{}_{}", z.id, numero);
      parte.category = z.category;
      parte.original_value = std::string(valore);
      parte.start = pezzo.inizio;
      parte.end = pezzo.fine;
      parte.source = DetectionSource::DeterministicRule;
      parte.confidence = ConfidenceLevel::Medium;
      parte.deterministically_validated = false;
      parte.review_status = ReviewStatus::Pending;
      parte.placeholder = std::nullopt;
      risultato.push_back(std::move(parte));
    }
  }
  return risultato;
}

std::size_t fine_zona(std::string_view testo, std::size_t pos) {
  while (pos < testo.size()) {
    const char c = testo[pos];
    if (c == '\n' || c == ';') return pos;
    if (c == '.') {
      const bool fine_frase = pos + 1 == testo.size() || unicode::spazio(utf8::decodifica(testo, pos + 1));
      if (fine_frase && !chiude_abbreviazione(testo, pos)) return pos;
    }
    pos = utf8::avanza(testo, pos);
  }
  return testo.size();
}

}  // namespace mirvessa::detection::rules::categorie_art9
