#include "rules/cap.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "detection/rules/contesto.h"
#include "prefiltro/prefiltro.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::cap {

namespace {

// Five ASCII digits are five bytes; a run of other Unicode decimal digits is longer.
constexpr std::size_t LUNGHEZZA_CAP = 5;

const pattern::Pattern& cap_regex() {
  // \d under Unicode is a property, for which PCRE2 builds no start-byte table; the look-ahead
  // (ASCII digits, and from U+0660, the first other decimal digit, up) gives it one.
  static const pattern::Pattern CAP_REGEX =
      pattern::Pattern::fisso(R"((?=[0-9\x{660}-\x{10FFFF}])\b\d{5}\b)");
  return CAP_REGEX;
}

const pattern::Pattern& cap_ancorato() {
  static const pattern::Pattern ANCORATO =
      pattern::Pattern::fisso(fmt::format(R"(\G(?:{}))", cap_regex().sorgente()));
  return ANCORATO;
}

bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}

bool parola_ascii(char c) {
  return cifra_ascii(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// Bytes from 0xD9 up start the characters from U+0640 up, among them every decimal digit but the
// ASCII ones; continuation bytes never stand where a character starts.
bool forse_cifra(unsigned char b) {
  return (b >= '0' && b <= '9') || b >= 0xD9;
}

// Five ASCII digits between two non-word characters: the only ASCII run the pattern matches.
bool cinque_cifre(std::string_view, const SerieDiCifre& serie) {
  return serie.fine - serie.inizio == LUNGHEZZA_CAP && !serie.parola_dopo;
}

}  // namespace

std::optional<SerieDiCifre> prossima_serie_di_cifre(std::string_view testo, std::size_t& pos) {
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  const std::size_t n = testo.size();
  // Straight to the first byte that can start a digit.
  pos = ancorata::prossima_cifra_o_da(testo, pos, 0xD9);
  if (pos < n) {
    SerieDiCifre serie;
    serie.inizio = pos;
    bool solo_ascii = true;
    while (pos < n && forse_cifra(byte[pos])) {
      if (byte[pos] < 0x80) {
        ++pos;
      } else {
        solo_ascii = false;
        pos = utf8::avanza(testo, pos);
      }
    }
    serie.fine = pos;
    const bool prima_ascii = serie.inizio == 0 || byte[serie.inizio - 1] < 0x80;
    const bool dopo_ascii = serie.fine == n || byte[serie.fine] < 0x80;
    serie.ascii = solo_ascii && prima_ascii && dopo_ascii;
    if (serie.ascii) {
      serie.parola_prima = serie.inizio > 0 && parola_ascii(testo[serie.inizio - 1]);
      serie.parola_dopo = serie.fine < n && parola_ascii(testo[serie.fine]);
    }
    return serie;
  }
  return std::nullopt;
}

std::expected<std::vector<std::vector<pattern::Match>>, pattern::PatternError> tutte_dalle_cifre(
    std::span<const RicercaDalleCifre> ricerche, std::string_view testo) {
  struct Stato {
    std::vector<pattern::Match> trovate;
    std::size_t pos = 0;  // where the previous match ended
    std::optional<pattern::PatternError> errore;
  };
  std::vector<Stato> stati(ricerche.size());
  if (ricerche.empty()) return std::vector<std::vector<pattern::Match>>{};
  // One search at one place; a search that met an error tries no more.
  const auto prova_a = [&](std::size_t k, std::size_t inizio) {
    Stato& stato = stati[k];
    auto esito = ricerche[k].ancorato.cerca(testo, inizio);
    if (!esito) {
      stato.errore = std::move(esito.error());
    } else if (esito->has_value()) {
      stato.pos = (*esito)->end();
      stato.trovate.push_back(std::move(**esito));
    }
  };
  std::size_t letto = 0;
  for (std::optional<SerieDiCifre> serie = prossima_serie_di_cifre(testo, letto); serie;
       serie = prossima_serie_di_cifre(testo, letto)) {
    const SerieDiCifre& s = *serie;
    for (std::size_t k = 0; k < ricerche.size(); ++k) {
      const Stato& stato = stati[k];
      if (stato.errore) continue;
      if (s.ascii) {
        // Inside the run the character before is a digit: no word boundary.
        if (s.inizio >= stato.pos && !s.parola_prima && ricerche[k].prova(testo, s)) prova_a(k, s.inizio);
        continue;
      }
      for (std::size_t inizio = std::max(s.inizio, stato.pos); inizio < s.fine && !stato.errore;
           inizio = utf8::avanza(testo, inizio)) {
        if (inizio >= stato.pos) prova_a(k, inizio);
      }
    }
  }
  std::vector<std::vector<pattern::Match>> tutte;
  tutte.reserve(stati.size());
  for (Stato& stato : stati) {
    // The error of the first search that met one, as searching them one after the other would give.
    if (stato.errore) return std::unexpected(std::move(*stato.errore));
    tutte.push_back(std::move(stato.trovate));
  }
  return tutte;
}

std::expected<std::vector<pattern::Match>, pattern::PatternError> tutte_dalle_cifre(
    const pattern::Pattern& ancorato, std::string_view testo,
    bool (*prova)(std::string_view testo, const SerieDiCifre& serie)) {
  const RicercaDalleCifre ricerca{ancorato, prova};
  auto tutte = tutte_dalle_cifre(std::span(&ricerca, 1), testo);
  if (!tutte) return std::unexpected(std::move(tutte.error()));
  return std::move(tutte->front());
}

RisultatoCompatto find_cap_compatte(std::string_view testo) {
  std::vector<pattern::Match> vuote;
  auto candidati = prefiltro::prefiltro_di(cap_regex()).puo_combaciare(*prefiltro::indice_di(testo))
                       ? tutte_dalle_cifre(cap_ancorato(), testo, cinque_cifre)
                       : std::move(vuote);
  if (!candidati) return std::unexpected(std::move(candidati.error()));
  Compatte trovate;
  contesto::RigheDeiCap righe(testo);
  for (const pattern::Match& m : *candidati) {
    if (m.end() - m.start() != LUNGHEZZA_CAP) continue;
    if (!contesto::sembra_un_cap(testo, m.start(), m.end(), righe)) continue;
    trovate.aggiungi(m.start(), m.end(), "cap", trovate.size(), EntityCategory::Cap, ConfidenceLevel::High,
                     false);
  }
  return trovate;
}

RisultatoRegola find_cap(std::string_view testo) {
  RisultatoCompatto trovate = find_cap_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

}  // namespace mirvessa::detection::rules::cap
