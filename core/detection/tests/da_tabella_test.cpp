/*
 * Checks how delimited text becomes findings: the separator is guessed, the text is cut into cells
 * with their byte ranges, a header row is looked for, and its columns give a category to the cells
 * below. Cells that are empty markers or implausible for their column are left out, and what
 * remains is merged with the findings of the rules. The tests cover the whole path on one small
 * table and then each decision apart. Ranges refer to the original text, so they must hold even
 * where a cell's cleaned text differs from it.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detection/da_tabella.h"
#include "non_dati.h"
#include "tabelle_intestazione.h"

namespace mirvessa::detection::da_tabella {
namespace {

using enum EntityCategory;

// The header takes bytes 0 to 18 with its line feed, so the first data row starts at 19 and the
// second at 46. The last cell has no "@" and must not be reported as an e-mail.
constexpr std::string_view TABELLA =
    "Nome;Cognome;Email\nAnna;Verdi;anna@example.it\nLuca;Neri;senza-chiocciola\n";

TEST(DaTabella, CelleRigheEVirgolette) {
  const auto righe = celle(TABELLA, ';');
  ASSERT_EQ(righe.size(), 3u);  // no empty row after the final line feed
  EXPECT_EQ(righe[1][2], (Cella{"anna@example.it", 30, 45}));

  // The second cell opens with the quote at byte 6. Its range, 7 to 20, lies inside the outer
  // quotes and spans 13 bytes, while the text has 11 because each doubled quote is read as one.
  const auto virgolette = celle("\"a;b\";\"dice \"\"ciao\"\"\"\rx;y", ';');
  ASSERT_EQ(virgolette.size(), 2u);  // a lone CR ends a row
  ASSERT_EQ(virgolette[0].size(), 2u);
  EXPECT_EQ(virgolette[0][0].testo, "a;b");
  EXPECT_EQ(virgolette[0][1].testo, "dice \"ciao\"");
  EXPECT_EQ(virgolette[0][1].inizio, 7u);
  EXPECT_EQ(virgolette[0][1].fine, 20u);
  EXPECT_EQ(virgolette[1][0].testo, "x");

  EXPECT_TRUE(celle("", ';').empty());
  // A CR LF pair ends one row, not two; in the next check, blank lines do count as rows.
  EXPECT_EQ(celle("a\r\nb", ';').size(), 2u);
  EXPECT_EQ(celle("\n\n", ';').size(), 2u);
  // The text is trimmed but the range is not: 0 to 3 still covers the blanks around "a".
  EXPECT_EQ(celle(" a ;b", ';')[0][0], (Cella{"a", 0, 3}));
}

TEST(DaTabella, IntestazioneEColonneClassificate) {
  const auto dati = dati_e_intestazione_con(TABELLA, ';', 1);
  ASSERT_TRUE(dati.has_value());
  EXPECT_EQ(dati->intestazioni, (std::vector<Intervallo>{{0, 4}, {5, 12}, {13, 18}}));
  struct Attesa {
    std::string id;
    EntityCategory categoria;
    std::size_t inizio, fine;
  };
  // The id holds row and column, counted from 0 with the header as row 0. Six data cells give five
  // findings, since "senza-chiocciola" is not plausible in an e-mail column.
  const std::vector<Attesa> attese = {
      {"tab-1-0", Nome, 19, 23}, {"tab-1-1", Cognome, 24, 29}, {"tab-1-2", Email, 30, 45},
      {"tab-2-0", Nome, 46, 50}, {"tab-2-1", Cognome, 51, 55},
  };
  ASSERT_EQ(dati->trovate.size(), attese.size());
  for (std::size_t i = 0; i < attese.size(); ++i) {
    const DetectedEntity& e = dati->trovate[i];
    EXPECT_EQ(e.id, attese[i].id);
    EXPECT_EQ(e.category, attese[i].categoria);
    EXPECT_EQ(e.start, attese[i].inizio);
    EXPECT_EQ(e.end, attese[i].fine);
    EXPECT_EQ(e.original_value, TABELLA.substr(e.start, e.end - e.start));
    EXPECT_EQ(e.confidence, ConfidenceLevel::High);
    // A column title is evidence about a cell, not a check of its value, so these findings are of
    // high confidence yet not marked as validated.
    EXPECT_FALSE(e.deterministically_validated);
    EXPECT_FALSE(e.placeholder.has_value());
  }
}

TEST(DaTabella, ScanUnisceRegoleECelle) {
  const auto trovate = scan_da_tabella(TABELLA);
  ASSERT_TRUE(trovate.has_value());
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  for (const DetectedEntity& e : *trovate) spans.emplace_back(e.start, e.end);
  // Findings come in text order. Bytes 30 to 45 are found both by the rules and as a cell, and
  // appear once.
  EXPECT_EQ(spans, (std::vector<std::pair<std::size_t, std::size_t>>{
                       {19, 23}, {24, 29}, {30, 45}, {46, 50}, {51, 55}}));
  const DetectedEntity& email = (*trovate)[2];
  EXPECT_EQ(email.id, "email_0");  // the rule finding stays, the cell is dropped
  EXPECT_TRUE(email.deterministically_validated);
}

TEST(DaTabella, VirgoletteDoppieNelValoreOriginale) {
  const std::string testo = "Nome;Cognome\n\"Anna \"\"Nina\"\"\";Verdi\nLuca;Neri\n";
  const auto dati = dati_e_intestazione_con(testo, ';', 1);
  ASSERT_TRUE(dati.has_value());
  ASSERT_FALSE(dati->trovate.empty());
  // The value is the raw slice with its quotes still doubled, unlike Cella::testo, so it agrees
  // with the range in the text.
  EXPECT_EQ(dati->trovate[0].original_value, "Anna \"\"Nina\"\"");
}

TEST(DaTabella, SeparatoreProbabile) {
  struct Caso {
    std::string_view testo;
    std::optional<char> separatore;
  };
  // Blank rows count in the total, so the first text has the separator in 3 of 4 rows and the
  // second in 4 of 5. With equal scores ';' wins over ','; in the fourth text each row has two
  // commas and one semicolon, and the comma wins. A single row is never enough.
  const Caso casi[] = {
      {"A;B\n1;2\n\n3;4", std::nullopt},  // 3 of 4 rows: 75 %
      {"A;B\n1;2\n\n3;4\n5;6", ';'},      // 4 of 5: 80 %
      {"a;b,c\nd;e,f\ng;h,i", ';'},       // equal scores: the earlier candidate
      {"a,b,c;d\ne,f,g;h", ','},          // a strictly higher score
      {"a\tb\nc\td", '\t'},
      {"a|b\nc|d", '|'},
      {"una riga sola", std::nullopt},
      {"a;b", std::nullopt},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(separatore_probabile(caso.testo), caso.separatore) << caso.testo;
  }
}

TEST(DaTabella, ClassificazioneDelleIntestazioni) {
  struct Caso {
    std::string_view testo;
    bool stretto;
    std::optional<EntityCategory> classe;
  };
  // The strict form turns down a known title with a qualifier that may not concern a person, as in
  // "Indirizzo di spedizione", which the loose form accepts. "Nome azienda" is refused by both.
  // "CITTÀ" has no class because normalizza reduces it to "citt".
  const Caso casi[] = {
      {"Indirizzo di spedizione", true, std::nullopt},
      {"Indirizzo di spedizione", false, Indirizzo},
      {"Nome utente", true, std::nullopt},
      {"Codice utente", true, std::nullopt},
      {"Nome azienda", true, std::nullopt},
      {"Nome azienda", false, std::nullopt},
      {"Telefono ufficio 2", true, Telefono},
      {"Città", true, Citta},
      {"CITTÀ", true, std::nullopt},
      {"CodiceFiscale", true, CodiceFiscale},
      {"codice_fiscale", true, CodiceFiscale},
      {"C.F.", true, CodiceFiscale},
      {"Data di nascita (gg/mm/aaaa)", true, DataNascita},
      {"Tipo documento", true, std::nullopt},
      {"Nominativo cliente", true, NomeCompleto},
      {"Cognome e nome", true, NomeCompleto},
      {"E-mail", true, Email},
      {"dataNascita", true, DataNascita},
      {"", true, std::nullopt},
      {"Descrizione", true, std::nullopt},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(classifica(caso.testo, caso.stretto), caso.classe) << caso.testo << " " << caso.stretto;
  }
}

TEST(DaTabella, Normalizzazione) {
  struct Caso {
    std::string_view testo, forma;
  };
  // Small accented letters lose their accent, but other non-ASCII characters act as separators,
  // and separators at the ends are dropped: "CITTÀ" gives "citt". A word is split where a capital
  // follows a small letter, not where it follows a digit, so "a1B" stays whole.
  const Caso casi[] = {
      {"Città", "citta"},
      {"CITTÀ", "citt"},
      {"dataNascita", "data nascita"},
      {"data_nascita", "data nascita"},
      {"  C.F.  ", "c f"},
      {"CodiceFISCALE", "codice fiscale"},
      {"a1B", "a1b"},
      {"Perché", "perche"},
      {"Ωmega", "mega"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(normalizza(caso.testo), caso.forma) << caso.testo;
}

TEST(DaTabella, QualeRigaEIntestazione) {
  struct Caso {
    std::string testo;
    bool intestazione;
  };
  // The header may stand below other rows, as on the second row here, but needs at least one row
  // after it. Titles must also look like titles: in the third text two of three cells hold digits,
  // which rules the row out.
  const Caso casi[] = {
      {"Nome;Descrizione\nAnna;Verdi\nLuca;Neri", false},  // only a bare "Nome"
      {"Nome;Cognome\nAnna;Verdi\nLuca;Neri", true},
      {"Telefono 1;Telefono 2;Note\n02 1234567;02 7654321;x\na;b;c", false},  // digits in most cells
      {"Telefono;3331234567\nAnna;02 1234567", false},               // an unclassified cell holding a phone
      {"x;y\nx;y\nx;y\nx;y\nx;y\nNome;Cognome\nAnna;Verdi", false},  // sixth row
      {"x;y\nNome;Cognome\nAnna;Verdi", true},
      {"Nome;Cognome", false},  // the last row is never a header
  };
  for (const Caso& caso : casi) {
    const auto dati = dati_e_intestazione_con(caso.testo, ';', 1);
    ASSERT_TRUE(dati.has_value());
    // A table without a header is not an error: the result has a value and its intestazioni are
    // empty.
    EXPECT_EQ(!dati->intestazioni.empty(), caso.intestazione) << caso.testo;
  }
}

TEST(DaTabella, FiltriDelleCelle) {
  for (const std::string_view vuota :
       {"-", "N/A", "n.d.", "---", "null", "[PERSONA_1]", " x ", "SI", "None"}) {
    EXPECT_TRUE(da_saltare(vuota)) << vuota;
  }
  // A placeholder needs its number: "[PERSONA]" counts as ordinary text, "[PERSONA_1]" is skipped.
  for (const std::string_view piena : {"Anna", "12", "[PERSONA]"}) EXPECT_FALSE(da_saltare(piena)) << piena;
  EXPECT_TRUE(e_solo_segnaposto("[PERSONA_1], [PERSONA_2]"));
  EXPECT_TRUE(e_solo_segnaposto(" [EMAIL_3] / [TELEFONO_1] - "));
  EXPECT_FALSE(e_solo_segnaposto("[PERSONA]"));
  EXPECT_FALSE(e_solo_segnaposto("[PERSONA_1] Anna"));
  // Empty text holds no placeholder, so it does not count as made only of them.
  EXPECT_FALSE(e_solo_segnaposto(""));
  EXPECT_FALSE(plausibile_in_colonna(Telefono, "123"));
  EXPECT_TRUE(plausibile_in_colonna(Telefono, "02 123456"));
  EXPECT_FALSE(plausibile_in_colonna(Email, "anna"));
  EXPECT_FALSE(plausibile_in_colonna(DataNascita, "marzo 1"));
  // A surname column sets no demand that "x" fails; a lone letter is stopped by da_saltare
  // instead, so both filters are needed.
  EXPECT_TRUE(plausibile_in_colonna(Cognome, "x"));
}

TEST(DaTabella, ContaDelleTabelle) {
  // These sizes change with every entry added or removed, so an edit of a table must update its
  // number here. They notice a lost row, not a misspelt one.
  EXPECT_EQ(std::size(tabelle::PAROLE_ESCLUSE), 49u);
  EXPECT_EQ(std::size(tabelle::FRASI_DI_INTESTAZIONE), 136u);
  EXPECT_EQ(std::size(tabelle::QUALIFICATORI_DI_PERSONA), 79u);
  EXPECT_EQ(std::size(tabelle::QUALIFICATORI_GENERICI), 40u);
  EXPECT_EQ(std::size(tabelle::CATEGORIE_DI_DATO), 17u);
  EXPECT_EQ(std::size(strutture::tabelle::NON_DATI), 69u);
}

}  // namespace
}  // namespace mirvessa::detection::da_tabella
