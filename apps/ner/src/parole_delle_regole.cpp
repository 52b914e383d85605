/*
 * Answers which of the rules' word lists a lower-case word is in, as a bit mask. The lists are
 * folded into one hash map on the first call, so later questions cost a single lookup however many
 * lists there are.
 */
#include "parole_delle_regole.h"

#include <unordered_map>

#include "detection/generic_ner.h"

namespace mirvessa::ner::lettura {

namespace {

const std::unordered_map<std::string_view, std::uint32_t>& parole_delle_regole() {
  static const std::unordered_map<std::string_view, std::uint32_t> MAPPA = [] {
    std::unordered_map<std::string_view, std::uint32_t> mappa;
    auto segna = [&mappa](const auto& lista, std::uint32_t regola) {
      // Bits add up across lists: "miss" is in TITOLI and TITOLI_PER_ESTESO, so it gets at least 1
      // | 1024 = 1025.
      for (std::string_view parola : lista) mappa[parola] |= regola;
    };
    segna(TITOLI, R_TITOLO);
    segna(TITOLI_DI_RANGO, static_cast<Regola>(R_TITOLO | R_PER_ESTESO | R_RANGO));
    segna(TITOLI_PER_ESTESO, R_PER_ESTESO);
    segna(ARTICOLATE, R_ARTICOLATA);
    segna(VERBI_DI_NOME, R_VERBO);
    segna(FESTE, R_FESTA);
    segna(PARENTELE, R_PARENTELA);
    segna(FINALI_DI_TITOLO, R_FINALE_TITOLO);
    segna(SALUTI, R_SALUTO);
    segna(BLOCCHI, R_BLOCCO);
    segna(PARTICELLE, R_PARTICELLA);
    segna(CONNETTIVI, R_CONNETTIVO);
    segna(PREPOSIZIONI_LUOGO, R_PREPOSIZIONE);
    segna(detection::PAROLE_DI_STRUTTURA, R_STRUTTURA);
    segna(OPERE, R_OPERA);
    segna(TESTATE, R_TESTATA);
    segna(PREPOSIZIONI_D_AUTORE, R_AUTORE);
    segna(ARTICOLI, R_ARTICOLO);
    segna(COSE_CON_NOME, R_COSA);
    return mappa;
  }();
  return MAPPA;
}

}  // namespace

std::uint32_t regole_di(std::string_view parola) {
  const auto& mappa = parole_delle_regole();
  const auto trovata = mappa.find(parola);
  // A word in no list gives 0, so every bit test on it fails.
  return trovata == mappa.end() ? 0 : trovata->second;
}

}  // namespace mirvessa::ner::lettura
