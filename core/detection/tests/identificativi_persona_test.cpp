#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "prefiltro/prefiltro.h"
#include "rules/identificativi_persona.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::identificativi_persona {
namespace {

using prova::TrovataAttesa;
constexpr auto MATRICOLA = EntityCategory::Matricola;
constexpr auto CONTO = EntityCategory::ContoCorrente;

TEST(IdentificativiPersona, RegoleFisseEPoiEtichetteDiCodice) {
  const auto lista = regole();
  ASSERT_EQ(lista.size(), 146u);
  ASSERT_EQ(compilate().size(), lista.size());
  EXPECT_EQ(lista[0].frammento, "matricola");
  EXPECT_EQ(compilate()[0].sorgente(), R"((?i)\bmatricola\b)");
  EXPECT_EQ(compilate()[1].sorgente(), R"((?i)\bcodice\s+dipendente\b)");
  EXPECT_EQ(lista[23].frammento, "vaglia");
  EXPECT_EQ(lista[24].frammento, "attendee id");
  EXPECT_EQ(lista[145].frammento, "worker number");
  for (std::size_t i = 24; i < lista.size(); ++i) {
    EXPECT_EQ(lista[i].categoria, MATRICOLA) << lista[i].frammento;
    EXPECT_FALSE(lista[i].valori_puntati) << lista[i].frammento;
    const std::string& sorgente = compilate()[i].sorgente();
    EXPECT_TRUE(sorgente.starts_with(R"((?i)\b)") && sorgente.ends_with(R"(\b)")) << sorgente;
  }
}

TEST(IdentificativiPersonaDeathTest, RegolaNonCompilabileFermaIlProgramma) {
  EXPECT_DEATH(compila_regola(R"(codice\s+()"), "regola .* non valida: ");
}

TEST(IdentificativiPersona, PezziDiCodice) {
  struct Caso {
    std::string gruppo;
    bool pezzo;
  };
  const Caso casi[] = {
      {"AB", true}, {"56", true}, {"x1", true}, {"ÀÉ", true}, {"٣٤", true}, {"Ab", false}, {"rossa", false},
  };
  for (const Caso& caso : casi) EXPECT_EQ(e_pezzo_di_codice(caso.gruppo), caso.pezzo) << caso.gruppo;
}

TEST(IdentificativiPersona, RicercaNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<TrovataAttesa> attese;
  };
  const Caso casi[] = {
      {"Matricola: 12345", {{11, 16, MATRICOLA}}},
      // "n." is too short once its dot is trimmed
      {"Matricola n. 12345", {{13, 18, MATRICOLA}}},
      {"Matricola: [MATRICOLA_1]", {}},
      {"Matricola: n. [MATRICOLA_1] 12345", {}},
      {"Matricola:\n12345", {}},
      {"Matricola:" + std::string(54, ' ') + "12345", {{64, 69, MATRICOLA}}},
      {"Matricola:" + std::string(59, ' ') + "12345", {}},
      // neighbouring groups join the value when they read as pieces of a code
      {"Codice cliente: AB 1234 56", {{16, 26, EntityCategory::Cliente}}},
      {"Matricola: 1234 rossa", {{11, 15, MATRICOLA}}},
      {"Matricola: 1234 ABCDEFGHIJKL", {{11, 28, MATRICOLA}}},
      {"Matricola: 1234 ABCDEFGHIJKLM", {{11, 15, MATRICOLA}}},
      // dotted values only where the rule allows them
      {"Username: anna.verdi", {{10, 20, MATRICOLA}}},
      {"Username: anna", {}},
      {"Codice cliente: anna.verdi", {}},
      {"PNR: X7Y8Z9", {{5, 11, EntityCategory::NumeroPratica}}},
      {"Assegno n. 1234567", {{11, 18, EntityCategory::Assegno}}},
      {"Employee ID: E-00123", {{13, 20, MATRICOLA}}},
      // profile links and masked numbers need no label
      {"Carta ****1234", {{6, 14, CONTO}}},
      {"xx 1234", {{0, 7, CONTO}}},
      {"Maxx 1234 e •••\t5678", {{2, 9, CONTO}, {12, 26, CONTO}}},
      {"x 1234, xx12345", {}},
      {"conto ****1234 e xx 5678 e \u2022\u2022\u2022\u2022 9012 e x* 3456",
       {{6, 14, CONTO}, {17, 24, CONTO}, {27, 44, CONTO}, {47, 54, CONTO}}},
      // a long run of mask characters costs no more than its length
      {std::string(200'000, '*') + "1234", {{0, 200'004, CONTO}}},
      {std::string(200'000, 'x'), {}},
      {"https://example.org/in/anna-verdi", {{0, 33, EntityCategory::UrlPrivato}}},
      // the value overlaps the masked number: the label gives up, the later run is not tried
      {"Matricola: xx 1234 e 56789", {{11, 18, CONTO}}},
      // rule order, not text order
      {"PNR: X7Y8Z9, Matricola: 12345", {{24, 29, MATRICOLA}, {5, 11, EntityCategory::NumeroPratica}}},
  };
  for (const Caso& caso : casi) {
    prova::verifica_senza_segnaposto(caso.testo, find_identificativi_persona(caso.testo), caso.attese,
                                     "idpers", ConfidenceLevel::High);
  }
}

// The labels as a text spells them: case changed, "s" and "k" as U+017F and U+212A, blanks of
// other kinds, word characters glued before and after.
std::string etichetta_scritta(std::mt19937& caso, std::string_view frammento) {
  std::string semplice;
  for (std::size_t i = 0; i < frammento.size(); ++i) {
    const std::string_view resto = frammento.substr(i);
    if (resto.starts_with(R"(\s+)") || resto.starts_with(R"(\s*)")) {
      if (resto[2] == '+' || caso() % 2 == 0) semplice += ' ';
      i += 2;
    } else if (resto.starts_with(R"(\.?)")) {
      if (caso() % 2 == 0) semplice += '.';
      i += 2;
    } else if (resto.starts_with("[aÃ ]")) {
      semplice += caso() % 2 == 0 ? "a" : "Ã ";
      i += 4;
    } else {
      semplice += frammento[i];
    }
  }
  const char* const spazi[] = {" ", "  ", "\t", "\n", "\xC2\xA0", "\xE2\x80\x83", ""};
  const char* const attaccati[] = {"", "", "", "x", "9", "_", "\xC3\xA9", "(", ".", "-"};
  std::string scritta = attaccati[caso() % std::size(attaccati)];
  for (const char c : semplice) {
    const unsigned scelta = caso() % 16;
    if (c == ' ') {
      scritta += spazi[scelta % std::size(spazi)];
    } else if (c == 's' && scelta == 0) {
      scritta += "\xC5\xBF";
    } else if (c == 'k' && scelta == 0) {
      scritta += "\xE2\x84\xAA";
    } else if (c >= 'a' && c <= 'z' && scelta < 5) {
      scritta += static_cast<char>(c - 'a' + 'A');
    } else {
      scritta += c;
    }
  }
  return scritta + attaccati[caso() % std::size(attaccati)];
}

// The labels found at the places where they may begin are those of a search over the whole text.
void etichette_come_nel_testo_intero(const std::string& testo) {
  const auto trovate = etichette_nel_testo(testo);
  ASSERT_TRUE(trovate.has_value()) << testo;
  ASSERT_EQ(trovate->size(), regole().size());
  for (std::size_t i = 0; i < regole().size(); ++i) {
    const auto attese = compilate()[i].tutte(testo);
    ASSERT_TRUE(attese.has_value());
    ASSERT_EQ((*trovate)[i].size(), attese->size()) << regole()[i].frammento << " in «" << testo << "»";
    for (std::size_t m = 0; m < attese->size(); ++m) {
      EXPECT_EQ((*trovate)[i][m].start(), (*attese)[m].start()) << testo;
      EXPECT_EQ((*trovate)[i][m].end(), (*attese)[m].end()) << testo;
    }
  }
}

TEST(IdentificativiPersona, EtichetteAiPostiComeNelTestoIntero) {
  std::mt19937 caso(7201);
  const char* const riempitivi[] = {" ",        ": ",  "\n",  " 12345 ", "codice ",        "carta ",
                                    "n. ",      "cod", "id ", "numero ", "perch\xC3\xA9 ", "citt\xC3\xA0",
                                    "\xC3\x89", "x"};
  for (int giro = 0; giro < 300; ++giro) {
    std::string testo;
    const int pezzi = 1 + static_cast<int>(caso() % 12);
    for (int i = 0; i < pezzi; ++i) {
      if (caso() % 2 == 0) {
        testo += etichetta_scritta(caso, regole()[caso() % regole().size()].frammento);
      } else {
        testo += riempitivi[caso() % std::size(riempitivi)];
      }
    }
    // Once with an index that rules nothing out, once with the words of the text.
    for (const bool con_indice : {false, true}) {
      std::optional<prefiltro::AmbitoIndice> ambito;
      if (con_indice) ambito.emplace(testo);
      ASSERT_NO_FATAL_FAILURE(etichette_come_nel_testo_intero(testo));
    }
  }
}

// The same on longer texts, where the word starts are walked sixty-four bytes at a time: labels
// that begin at every offset of those bytes, with U+017F for their "s" and blanks of other kinds.
TEST(IdentificativiPersona, EtichetteAiPostiNeiTestiLunghi) {
  std::mt19937 caso(7202);
  const std::string_view etichette[] = {"staff id", "social security no", "codice cliente", "user id", "pnr"};
  for (int giro = 0; giro < 600; ++giro) {
    std::string testo(caso() % 140, 'x');
    for (std::size_t i = 0; i < testo.size(); i += 1 + caso() % 7) testo[i] = ' ';
    std::string etichetta = etichetta_scritta(caso, etichette[caso() % std::size(etichette)]);
    if (etichetta.front() == 's' && caso() % 2 == 0) etichetta.replace(0, 1, "\xC5\xBF");
    testo += etichetta + ": A12345 " + std::string(caso() % 70, 'y');
    const prefiltro::AmbitoIndice ambito(testo);
    ASSERT_NO_FATAL_FAILURE(etichette_come_nel_testo_intero(testo));
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::identificativi_persona
