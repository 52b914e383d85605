/*
 * Turns a text into a ranked list of capitalised names that the vocabulary does not yet cover. The
 * text is cut into words, and neighbouring words that qualify are gathered into runs. Each run
 * yields its sequences of one to four words, counted under their normalised key so that case and
 * accent variants add up. Sequences contained in a known term or alias are dropped, and the rest
 * is sorted and cut to the requested maximum. Offsets are bytes into the caller's text throughout.
 */
#include "vocabulary/suggerimenti.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>

#include "shared_types/unicode.h"
#include "shared_types/utf8.h"
#include "tabelle.h"
#include "vocabulary/normalizza.h"

namespace mirvessa::vocabulary {

namespace {

constexpr std::size_t CARATTERI_MINIMI = 3;
constexpr std::size_t PAROLE_MASSIME = 4;

// A word as the half-open byte range [inizio, fine) of the text: in "Paolo Neri" the second word
// is 6 to 10. `testo` is a view, so the text must outlive it.
struct Parola {
  std::string_view testo;
  std::size_t inizio;
  std::size_t fine;
};

bool di_parola(char32_t carattere) {
  return unicode::alfabetico(carattere) || unicode::numerico(carattere) || carattere == U'-' ||
         carattere == U'\'';
}

// Maximal runs of letters, digits, "-" and "'"; every other character separates.
std::vector<Parola> parole(std::string_view testo) {
  std::vector<Parola> risultato;
  std::size_t posizione = 0;
  // A flag beside the start rather than an optional: g++ 12 cannot see the optional set and
  // warns at -O2.
  bool in_parola = false;
  std::size_t inizio = 0;
  while (posizione < testo.size()) {
    std::size_t lunghezza = 0;
    const char32_t carattere = utf8::decodifica(testo, posizione, &lunghezza);
    if (di_parola(carattere)) {
      if (!in_parola) inizio = posizione;
      in_parola = true;
    } else if (in_parola) {
      risultato.push_back({testo.substr(inizio, posizione - inizio), inizio, posizione});
      in_parola = false;
    }
    posizione += lunghezza;
  }
  // A word that reaches the end of the text has no separator after it to close it.
  if (in_parola) risultato.push_back({testo.substr(inizio), inizio, testo.size()});
  return risultato;
}

// Compares byte for byte, so the word must be normalised first, as `qualifica` does.
bool parola_di_arresto(std::string_view normalizzata) {
  return std::ranges::find(tabelle::PAROLE_DI_ARRESTO, normalizzata) != std::end(tabelle::PAROLE_DI_ARRESTO);
}

bool qualifica(std::string_view parola) {
  const char32_t prima = utf8::decodifica(parola, 0);
  // Only the first character counts, so "-Neri" and "'Rosa" fail on their leading mark.
  const bool maiuscola = (prima >= U'A' && prima <= U'Z') || (prima >= 0xC0 && unicode::maiuscola(prima));
  return maiuscola && utf8::conta_caratteri(parola) >= CARATTERI_MINIMI &&
         !parola_di_arresto(normalizza(parola));
}

// Only plain spaces between two words keep them in one run.
bool solo_spazi(std::string_view separatore) {
  return !separatore.empty() && separatore.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

std::vector<Candidato> estrai_candidati(const Vocabolario& vocabolario, std::string_view testo,
                                        std::uint64_t max) {
  std::vector<std::string> note;
  for (const VoceVocabolario& voce : vocabolario.voci) {
    note.push_back(normalizza(voce.termine));
    for (const std::string& alias : voce.alias) note.push_back(normalizza(alias));
  }
  // Plain substring search: a known "paolo neri" also covers "paolo" and "neri", while a known
  // "neri" does not cover "paolo neri".
  const auto coperta = [&note](std::string_view chiave) {
    return std::ranges::any_of(
        note, [chiave](const std::string& nota) { return nota.find(chiave) != std::string::npos; });
  };

  // Normalised key -> (first spelling, count).
  std::unordered_map<std::string, std::pair<std::string, std::uint64_t>> conteggi;
  const auto conta_sequenze = [&](std::span<const Parola> serie) {
    for (std::size_t prima = 0; prima < serie.size(); ++prima) {
      // With five words the starts give 4 + 4 + 3 + 2 + 1 = 14 sequences.
      const std::size_t oltre = std::min(serie.size(), prima + PAROLE_MASSIME);
      for (std::size_t ultima = prima; ultima < oltre; ++ultima) {
        const std::string_view span =
            testo.substr(serie[prima].inizio, serie[ultima].fine - serie[prima].inizio);
        std::string chiave = normalizza(span);
        if (utf8::conta_caratteri(chiave) < CARATTERI_MINIMI || coperta(chiave)) continue;
        // `try_emplace` leaves an existing entry alone, so the first spelling met stays as display
        // text and only the count grows.
        const auto voce = conteggi.try_emplace(std::move(chiave), std::string(span), 0).first;
        ++voce->second.second;
      }
    }
  };

  const std::vector<Parola> tutte = parole(testo);
  std::vector<Parola> serie;
  for (std::size_t indice = 0; indice < tutte.size(); ++indice) {
    const Parola& parola = tutte[indice];
    if (!qualifica(parola.testo)) {
      // A word that does not qualify ends the run and is left out, so no sequence bridges it.
      conta_sequenze(serie);
      serie.clear();
      continue;
    }
    // After a comma or a line break the run ends too, but this word then opens the next one.
    if (!serie.empty() && !solo_spazi(testo.substr(serie.back().fine, parola.inizio - serie.back().fine))) {
      conta_sequenze(serie);
      serie.clear();
    }
    serie.push_back(parola);
  }
  // The run still open at the end of the text is counted here; without this, names in last
  // position would be lost.
  conta_sequenze(serie);

  std::vector<Candidato> candidati;
  candidati.reserve(conteggi.size());
  for (auto& [chiave, valore] : conteggi) candidati.push_back({std::move(valore.first), valore.second});
  // The map has no fixed order; count first, then the bytes of the term, makes the result
  // repeatable.
  std::ranges::sort(candidati, [](const Candidato& a, const Candidato& b) {
    if (a.occorrenze != b.occorrenze) return a.occorrenze > b.occorrenze;
    return a.termine < b.termine;
  });
  if (candidati.size() > max) candidati.resize(static_cast<std::size_t>(max));
  return candidati;
}

}  // namespace mirvessa::vocabulary
