/*
 * Rewrites a text in one pass so that filler runs become a single space, recording for each output
 * byte where it came from. Characters outside a run are copied; a run is first measured to its end
 * and then replaced or copied, depending on what it holds. A helper makes patterns ignore case by
 * default.
 */
#include "dictionaries/tolleranza.h"

#include <cstddef>
#include <optional>

#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::dictionaries::tolleranza {
namespace {

bool a_capo(char32_t c) {
  return c == U'\n' || c == U'\r';
}

bool di_guida(char32_t c) {
  return c == U'.' || c == U'_' || c == U'\u00B7' || c == U'\u2022' || c == U'\u2026';
}

bool bianco(char32_t c) {
  return !a_capo(c) && unicode::spazio(c);
}

bool alfanumerico(char32_t c) {
  return unicode::alfabetico(c) || unicode::numerico(c);
}

}  // namespace

TestoNormalizzato normalizza(std::string_view testo) {
  TestoNormalizzato risultato;
  risultato.testo.reserve(testo.size());
  risultato.mappa.reserve(testo.size() + 1);
  // Text and map must grow together, one entry per byte, or later offsets would shift.
  const auto copia = [&](std::size_t inizio, std::size_t lunghezza) {
    risultato.testo.append(testo.substr(inizio, lunghezza));
    for (std::size_t k = 0; k < lunghezza; ++k) risultato.mappa.push_back(inizio + k);
  };

  std::optional<char32_t> precedente;
  std::size_t pos = 0;
  while (pos < testo.size()) {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
    const bool guida = di_guida(c);
    // A leader right after a letter or digit is copied, so the stop of "Rif." survives: "Rif....
    // 1" becomes "Rif. 1", where only the later dots belong to the run.
    if (a_capo(c) || (!guida && !bianco(c)) || (guida && precedente && alfanumerico(*precedente))) {
      copia(pos, lunghezza);
      precedente = c;
      pos += lunghezza;
      continue;
    }
    // The run of blanks and leader characters that starts here. Without two leaders in a row
    // anywhere in it, no later start inside it has them either: each of its characters is copied
    // up to the last leader, and only the blanks after that may still form a run of blanks.
    std::size_t fine = pos;
    std::size_t dopo_ultima_guida = pos;
    std::size_t bianchi_finali = 0;
    bool guida_prima = false;
    bool guide_di_fila = false;
    char32_t ultimo = c;
    while (fine < testo.size()) {
      std::size_t passo = 0;
      const char32_t d = utf8::decodifica(testo, fine, &passo);
      if (di_guida(d)) {
        guide_di_fila = guide_di_fila || guida_prima;
        guida_prima = true;
        dopo_ultima_guida = fine + passo;
        bianchi_finali = 0;
      } else if (bianco(d)) {
        guida_prima = false;
        ++bianchi_finali;
      } else {
        break;
      }
      ultimo = d;
      fine += passo;
    }
    // Two adjacent leaders turn the whole run into one space, mapped to the run's start.
    if (guide_di_fila) {
      risultato.testo.push_back(' ');
      risultato.mappa.push_back(pos);
    } else {
      copia(pos, dopo_ultima_guida - pos);
      // A single blank is copied as it is, so a lone tab stays a tab; two or more become one
      // space.
      if (bianchi_finali >= 2) {
        risultato.testo.push_back(' ');
        risultato.mappa.push_back(dopo_ultima_guida);
      } else {
        copia(dopo_ultima_guida, fine - dopo_ultima_guida);
      }
    }
    precedente = ultimo;
    pos = fine;
  }
  // Lets a match's end offset equal to the output size be mapped.
  risultato.mappa.push_back(testo.size());
  return risultato;
}

std::string senza_distinzione_di_maiuscole(std::string_view pattern) {
  // "(?-i)ABC" holds neither form and gets the prefix, but its own flag comes later and wins, so
  // it stays case-sensitive.
  if (pattern.find("(?i)") != std::string_view::npos || pattern.find("(?i-") != std::string_view::npos)
    return std::string(pattern);
  std::string risultato = "(?i)";
  risultato.append(pattern);
  return risultato;
}

}  // namespace mirvessa::dictionaries::tolleranza
