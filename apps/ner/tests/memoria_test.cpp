// A text read after another of the same length, with the earlier one's analysis kept: the
// findings are those of the text read alone, whichever bytes differ and wherever they stand.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "detection/maiuscolo.h"
#include "ner/riconoscitore.h"
#include "trovate.h"

namespace mirvessa::ner {
namespace {

using namespace prova;

std::string leggi_file(const std::string& percorso) {
  std::ifstream file(percorso, std::ios::binary);
  std::ostringstream contenuto;
  contenuto << file.rdbuf();
  return contenuto.str();
}

// The lines of the recogniser's own annotated sentences, without the marks around the names.
const std::vector<std::string>& righe_di_prova() {
  static const std::vector<std::string> RIGHE = [] {
    std::vector<std::string> righe;
    for (const char* nome : {"/frasi_annotate.txt", "/sviluppo_annotato.txt"}) {
      std::istringstream testo(leggi_file(std::string(MIRVESSA_NER_DATI) + "/../tests/data" + nome));
      for (std::string riga; std::getline(testo, riga);) {
        if (riga.empty() || riga[0] == '#') continue;
        for (const std::string_view segno : {"[[", "]]"})
          for (std::size_t pos; (pos = riga.find(segno)) != std::string::npos;) riga.erase(pos, segno.size());
        righe.push_back(riga);
      }
    }
    return righe;
  }();
  return RIGHE;
}

// A text of `quante` lines drawn at random, with every kind of line break, indentation,
// attribution marks, lines of capitals and blank lines between them.
std::string testo_a_caso(std::mt19937& caso, std::size_t quante) {
  const std::vector<std::string>& righe = righe_di_prova();
  constexpr std::string_view A_CAPO[] = {"\n", "\n", "\n", "\r\n", "\r", "\u2028", "\n\n"};
  constexpr std::string_view APERTURE[] = {"", "", "", "", "  ", "\t", "-- ", "\u2014 ", "    ", "Rossi: "};
  std::string testo;
  for (std::size_t k = 0; k < quante; ++k) {
    std::string riga = righe[caso() % righe.size()];
    if (caso() % 9 == 0)
      for (char& c : riga)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    testo += APERTURE[caso() % std::size(APERTURE)];
    testo += riga;
    testo += A_CAPO[caso() % std::size(A_CAPO)];
  }
  return testo;
}

// `testo` with a few of its ASCII bytes changed into other ASCII bytes the rules look at: letters
// of either case, blanks, line breaks, quotes, punctuation. The length stays the same.
std::string cambiato(std::mt19937& caso, std::string testo, std::size_t cambi) {
  constexpr std::string_view BYTE = "aAeEiIlLoOrRsSzZ \t\n\r\"'():.,;-&/[]0123";
  for (std::size_t k = 0; k < cambi && !testo.empty(); ++k) {
    const std::size_t pos = caso() % testo.size();
    if (static_cast<unsigned char>(testo[pos]) >= 0x80) continue;
    testo[pos] = BYTE[caso() % BYTE.size()];
  }
  return testo;
}

// `testo` with a few words written in capitals, or in lower case, as they stand.
std::string parole_cambiate(std::mt19937& caso, std::string testo, std::size_t cambi) {
  for (std::size_t k = 0; k < cambi && !testo.empty(); ++k) {
    std::size_t pos = caso() % testo.size();
    const bool maiuscole = caso() % 2 == 0;
    for (; pos < testo.size() && ((testo[pos] | 0x20) >= 'a' && (testo[pos] | 0x20) <= 'z'); ++pos) {
      char& c = testo[pos];
      c = static_cast<char>(maiuscole ? (c & ~0x20) : (c | 0x20));
    }
  }
  return testo;
}

void verifica_dopo(std::string_view prima, std::string_view dopo, const std::string& come) {
  const auto prima_trovate = riconosci(lessico(), prima);
  const auto dopo_trovate = riconosci(lessico(), dopo);
  Memoria memoria;
  ASSERT_EQ(riconosci(lessico(), std::string(prima), memoria), prima_trovate) << come;
  EXPECT_EQ(riconosci(lessico(), std::string(dopo), memoria), dopo_trovate) << come;
  // Once read against, the memory is empty: the next text is read alone, and kept.
  EXPECT_EQ(riconosci(lessico(), std::string(dopo), memoria), dopo_trovate) << come;
  // And back, the first text read against the second.
  EXPECT_EQ(riconosci(lessico(), std::string(prima), memoria), prima_trovate) << come << " indietro";
}

TEST(Memoria, UgualeAlTestoLettoDaSolo) {
  std::mt19937 caso(20261218);
  for (int giro = 0; giro < 400; ++giro) {
    const std::string testo = testo_a_caso(caso, 5 + caso() % 120);
    const std::string come = "giro " + std::to_string(giro);
    if (const std::optional<std::string> riscritto = detection::riscrivi_maiuscole(testo))
      verifica_dopo(testo, *riscritto, come + " maiuscole");
    verifica_dopo(testo, cambiato(caso, testo, 1 + caso() % 6), come + " byte");
    verifica_dopo(testo, parole_cambiate(caso, testo, 1 + caso() % 6), come + " parole");
    verifica_dopo(testo, testo, come + " uguale");
  }
}

TEST(Memoria, TestiDiversiOLunghezzeDiverse) {
  std::mt19937 caso(7);
  const std::string primo = testo_a_caso(caso, 80);
  const std::string secondo = testo_a_caso(caso, 80);
  verifica_dopo(primo, secondo, "altro testo");
  verifica_dopo(primo, primo.substr(0, primo.size() - 1), "più corto");
  verifica_dopo(primo, primo + "\n", "più lungo");
  verifica_dopo("", "", "vuoti");
  // A line after a run of blanks longer than what is compared before each line.
  std::string blank = "Disse Rossi: \"Certo.\"\n" + std::string(200, ' ') + "Neri: \"No.\"\nRossi rispose.\n";
  std::string blank_cambiato = blank;
  blank_cambiato[0] = 'd';
  verifica_dopo(blank, blank_cambiato, "blank");
}

// Past the limit of the words remembered for the whole text, a line adds no more of them: here
// the surname alone stops being found part-way through the text, and words written in capitals
// before that point (no longer such words) move the point.
TEST(Memoria, OltreILimiteDeiCandidati) {
  std::string testo = "Il signor Mario Zorbetti firma.\n";
  for (std::size_t k = 0; testo.size() < 45 * MASSIMO_CANDIDATI; ++k)
    testo += k % 2 == 0 ? "la pratica del Tribunale resta aperta\n" : "ne parla Zorbetti in aula\n";
  const auto trovate = riconosci(lessico(), testo);
  ASSERT_TRUE(trovate);
  ASSERT_LT(trovate->back().fine, testo.size() / 2);
  std::string prima_cambiata = testo;
  for (std::size_t k = 0, pos = 0; k < 200; ++k, pos += 14) {
    pos = testo.find("parla Zorbetti", pos);
    prima_cambiata.replace(pos, 14, "parla ZORBETTI");
  }
  std::string dopo_cambiata = testo;
  dopo_cambiata.replace(testo.rfind("Zorbetti"), 8, "ZORBETTI");
  verifica_dopo(testo, prima_cambiata, "cambio all'inizio");
  verifica_dopo(prima_cambiata, testo, "cambio tolto");
  verifica_dopo(testo, dopo_cambiata, "cambio alla fine");
}

}  // namespace
}  // namespace mirvessa::ner
