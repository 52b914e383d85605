#include "fini_di_riga.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "contratto_di_prova.h"
#include "detection/detection.h"
#include "detection/strutture.h"
#include "rules/nome_introdotto.h"
#include "rules/ricucitura.h"

namespace mirvessa::detection {
namespace {

// Texts whose lines meet the edges of the table: line feeds at the start and at the end, in a row,
// alone, at the edges of the blocks of sixteen and sixty-four bytes the table is built from, CR and
// LF mixed, none at all.
std::vector<std::string> testi_di_prova() {
  std::vector<std::string> testi = {
      "",
      "\n",
      "\n\n\n\n",
      "abc",
      "a\nb",
      "\nabc\n",
      "ab\r\ncd\r\n\r\nef\rgh\n\r",
      "Cordiali saluti\n\nMario Rossi\n",
  };
  std::string blocchi(200, 'x');
  for (const std::size_t a_capo : {0, 15, 16, 17, 63, 64, 65, 127, 128, 199}) blocchi[a_capo] = '\n';
  testi.push_back(blocchi);
  // More line feeds than the table takes: the text is searched.
  testi.push_back(std::string(300, '\n') + "fine");
  return testi;
}

// Every question, forward, backward and in a random order, answered as find and rfind answer it.
void verifica_cursore(std::string_view testo, std::string_view caso) {
  std::vector<std::size_t> ordine;
  for (std::size_t pos = 0; pos <= testo.size() + 2; ++pos) ordine.push_back(pos);
  std::vector<std::size_t> tutti = ordine;
  tutti.insert(tutti.end(), ordine.rbegin(), ordine.rend());
  std::mt19937 caso_casuale(7);
  std::shuffle(ordine.begin(), ordine.end(), caso_casuale);
  tutti.insert(tutti.end(), ordine.begin(), ordine.end());
  CursoreRighe avanti(testo);
  CursoreRighe indietro(testo);
  for (const std::size_t pos : tutti) {
    EXPECT_EQ(avanti.a_capo_da(pos), testo.find('\n', pos)) << caso << " da " << pos;
    EXPECT_EQ(indietro.a_capo_fino_a(pos), testo.rfind('\n', pos)) << caso << " fino a " << pos;
  }
}

TEST(FiniDiRiga, ComeLaRicercaNelTesto) {
  for (const std::string& testo : testi_di_prova()) {
    verifica_cursore(testo, "senza ambito");
    {
      const AmbitoRighe ambito(testo);
      verifica_cursore(testo, "nell'ambito");
      // An inner scope on the same text, and one on another text, leave the table to the outer one.
      { const AmbitoRighe stesso(testo); }
      const std::string altro = "altro\ntesto";
      { const AmbitoRighe diverso(altro); }
      verifica_cursore(testo, "dopo gli ambiti interni");
    }
    // A part of the scope's text reads the scope's table from its own start.
    const std::string intorno = "prima\n" + testo + "\ndopo";
    const AmbitoRighe ambito(intorno);
    verifica_cursore(std::string_view(intorno).substr(6, testo.size()), "parte dell'ambito");
    verifica_cursore(std::string_view(intorno).substr(3), "coda dell'ambito");
  }
}

// The steps that walk lines give with the table what they give searching the text.
TEST(FiniDiRiga, StessiRisultatiDeiPassiSulleRighe) {
  std::vector<std::string> testi = testi_di_prova();
  testi.push_back(
      "Nome;Cognome;Codice fiscale\nMario;Rossi;RSSMRA85T10A562S\nLuigi;Bianchi;BNCLGU80A01H501U\n");
  testi.push_back(
      "Nome;Cognome\r\nMario;Rossi\r\nLuigi;Bianchi\r\n\r\nNome: Anna\r\nEmail: anna.verdi@example.it");
  testi.push_back("Partecipanti:\n- Mario Rossi\n- Anna Verdi, avvocato\n\nROSSI MARIO\nVERDI ANNA\n");
  testi.push_back("Mario: ciao\nAnna: ciao Mario\nMario: a domani\n");
  testi.push_back("IBAN IT60X05428\n11101000000123456 carta 4111 1111\n1111 1111 e RSSMRA85T1\n0A562S\n");
  testi.push_back(prova::contratto_di_pagine(3));
  for (const std::string& testo : testi) {
    const auto vista_senza = rules::ricucitura::costruisci_vista(testo);
    const auto strutture_senza = strutture::strutture_del_testo(testo);
    const auto nomi_senza = rules::nome_introdotto::find_nome_introdotto(testo);
    const AmbitoRighe ambito(testo);
    const auto vista = rules::ricucitura::costruisci_vista(testo);
    EXPECT_EQ(vista.testo, vista_senza.testo) << testo;
    EXPECT_EQ(vista.giunture, vista_senza.giunture) << testo;
    for (std::size_t i = 0; i <= vista.testo.size(); ++i) {
      EXPECT_EQ(vista.inizio(i), vista_senza.inizio(i)) << testo << " a " << i;
      EXPECT_EQ(vista.fine(i), vista_senza.fine(i)) << testo << " a " << i;
    }
    const auto strutture = strutture::strutture_del_testo(testo);
    ASSERT_TRUE(strutture.has_value() && strutture_senza.has_value());
    EXPECT_EQ(strutture->trovate, strutture_senza->trovate) << testo;
    EXPECT_EQ(strutture->etichette, strutture_senza->etichette) << testo;
    const auto nomi = rules::nome_introdotto::find_nome_introdotto(testo);
    ASSERT_TRUE(nomi.has_value() && nomi_senza.has_value());
    EXPECT_EQ(*nomi, *nomi_senza) << testo;
  }
}

}  // namespace
}  // namespace mirvessa::detection
