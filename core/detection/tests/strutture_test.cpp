/*
 * Checks how key lines, JSON, XML, SQL, separated tables, name lists and HTML tables turn into
 * findings, and how findings are cut around the labels found with them. Findings carry byte ranges
 * with an excluded end, and structure ids are built from the source and that range, so comparing
 * ids also checks positions. Small helpers reduce findings to id, category and value for the
 * tables of cases. The tests go from the single readers up to the full scan, where structure
 * findings meet those of the rules. The final test lowers the pattern limits and has to put them
 * back.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "detection/detection.h"
#include "detection/strutture.h"

namespace mirvessa::detection::strutture {
namespace {

using enum EntityCategory;

// The id holds the range: "chiave-24-29" stands for bytes 24 to 28, with 29 excluded.
struct Attesa {
  std::string id;
  EntityCategory categoria;
  std::string valore;
};

// Compares in order, since the order of the findings is part of what is tested. The sizes are
// asserted first because the loop indexes both lists.
void verifica(std::string_view testo, const std::vector<DetectedEntity>& trovate,
              const std::vector<Attesa>& attese) {
  ASSERT_EQ(trovate.size(), attese.size()) << testo;
  for (std::size_t i = 0; i < attese.size(); ++i) {
    EXPECT_EQ(trovate[i].id, attese[i].id) << testo;
    EXPECT_EQ(trovate[i].category, attese[i].categoria) << testo;
    EXPECT_EQ(trovate[i].original_value, attese[i].valore) << testo;
    // The value must be the very bytes of its range, not a cleaned or unescaped copy.
    EXPECT_EQ(trovate[i].original_value, testo.substr(trovate[i].start, trovate[i].end - trovate[i].start));
  }
}

// Reduces the findings to what the tables compare and drops the key ranges, so tests of the keys
// call dati_chiave_valore themselves.
std::vector<Attesa> chiave_valore(std::string_view testo) {
  auto dati = dati_chiave_valore(testo);
  EXPECT_TRUE(dati.has_value());
  std::vector<Attesa> risultato;
  for (const DetectedEntity& e : dati->trovate) risultato.push_back({e.id, e.category, e.original_value});
  return risultato;
}

// JSON and XML values are read before the key lines, so the pairs come out of text order: the
// overlap test and the confirmation of a lone first name still see all the earlier ones.
TEST(ChiaveValore, CoppieFuoriDallOrdineDelTesto) {
  const std::string json =
      "Nome: Anna\n{\"cognome\": \"Verdi\", \"citta\": \"Roma\"}\nCognome: Rossi\n\"citta\": \"Roma\"\n";
  auto dati = dati_chiave_valore(json);
  ASSERT_TRUE(dati.has_value());
  // The three quoted pairs come first, the last of them outside the braces, and the key lines
  // follow. "Anna" is accepted because the surname "Verdi" was read earlier, though it stands
  // later in the text.
  verifica(json, dati->trovate,
           {{"chiave-24-29", Cognome, "Verdi"},
            {"chiave-42-46", Citta, "Roma"},
            {"chiave-74-78", Citta, "Roma"},
            {"chiave-6-10", Nome, "Anna"},
            {"chiave-58-63", Cognome, "Rossi"}});
  // One key range for each finding, in the same order and without the quotes: {13, 20} is the bare
  // word cognome.
  EXPECT_EQ(dati->chiavi, (std::vector<Intervallo>{{13, 20}, {33, 38}, {65, 70}, {0, 4}, {49, 56}}));

  const std::string xml = "Nome: Anna\n<cognome>Verdi</cognome>\nNome: Luca\n";
  // The one surname tag confirms both first names, the one before it and the one after.
  EXPECT_EQ(chiave_valore(xml).size(), 3u);
  EXPECT_TRUE(chiave_valore("Nome: Anna\nNome: Luca\n").empty());  // lone first names, unconfirmed
}

TEST(ChiaveValore, IstruzioniSql) {
  const std::string insert =
      "INSERT INTO clienti (nome, cognome, email) VALUES ('Carla', 'Neri', NULL), ('Paolo', 'Gialli', NULL);";
  auto dati = dati_chiave_valore(insert);
  ASSERT_TRUE(dati.has_value());
  // "Carla" is missing because no pair was read before it, while "Paolo" follows "Neri" and is
  // accepted. The NULL values give nothing.
  verifica(insert, dati->trovate,
           {{"chiave-61-65", Cognome, "Neri"},
            {"chiave-77-82", Nome, "Paolo"},
            {"chiave-86-92", Cognome, "Gialli"}});
  // Each finding brings the range of its column name, so {27, 34} appears twice, once for the
  // surname in each row.
  EXPECT_EQ(dati->chiavi, (std::vector<Intervallo>{{27, 34}, {21, 25}, {27, 34}}));

  const std::string update = "UPDATE utenti SET cognome = 'Neri', telefono = '02 1234567' WHERE id = 4";
  dati = dati_chiave_valore(update);
  ASSERT_TRUE(dati.has_value());
  // Both assignments are found, while the WHERE condition adds neither a finding nor a key.
  verifica(update, dati->trovate,
           {{"chiave-29-33", Cognome, "Neri"}, {"chiave-48-58", Telefono, "02 1234567"}});
  EXPECT_EQ(dati->chiavi, (std::vector<Intervallo>{{18, 25}, {36, 44}}));

  auto coppie = coppie_sql(
      "INSERT INTO t (`nome`, [cognome], \"citta\") VALUES ('D''Angelo', 'Neri', 'Roma', 'extra')");
  ASSERT_TRUE(coppie.has_value());
  ASSERT_EQ(coppie->size(), 3u);  // the fourth value has no column
  EXPECT_EQ((*coppie)[0].colonna, "nome");
  // The quotes around column names are removed, but a doubled apostrophe inside a value stays as
  // written.
  EXPECT_EQ((*coppie)[0].valore, "D''Angelo");
  EXPECT_EQ((*coppie)[1].colonna, "cognome");
  EXPECT_EQ((*coppie)[2].colonna, "citta");

  auto istruzioni = istruzioni_sql("x INSERT INTO a (b) VALUES (1); y\nINSERT INTO c (d) VALUES (2)\n\nz");
  ASSERT_TRUE(istruzioni.has_value());
  // The first statement runs from 2 to 31 with its semicolon. The second has none and ends at 62,
  // before the blank line.
  EXPECT_EQ(*istruzioni, (std::vector<Intervallo>{{2, 31}, {34, 62}}));

  // The keywords in any case, "s" also as U+017F, which the case-blind pattern reads as one.
  struct Caso {
    std::string testo;
    std::size_t coppie;
  };
  const Caso casi[] = {
      {"insert into t (nome) values ('Ada');", 1},
      {"InSeRt INTO t (nome) VALUES ('Ada');", 1},
      {"IN\u017fERT INTO t (nome) VALUES ('Ada');", 1},
      {"inserto t (nome) values ('Ada');", 0},
      {"uPdAtE t SET nome = 'Ada'", 1},
      {"updates t SET nome = 'Ada'", 0},
  };
  for (const Caso& caso : casi) {
    auto lette = coppie_sql(caso.testo);
    ASSERT_TRUE(lette.has_value());
    EXPECT_EQ(lette->size(), caso.coppie) << caso.testo;
  }
}

TEST(ChiaveValore, JsonXmlERighe) {
  struct Caso {
    std::string testo;
    std::vector<Attesa> attese;
  };
  // Runs of blanks separate several pairs on one line. A lone "Carla" is dropped, yet "Carla
  // Maria" stands without support. A surname needs its capital, and a closing tag must match the
  // opening one. After a surname the comment is cut off, whereas a password followed by a second
  // word is refused whole.
  const Caso casi[] = {
      {"Nome: Carla    Cognome: Neri    Tel: 02 1234567",
       {{"chiave-24-28", Cognome, "Neri"}, {"chiave-37-47", Telefono, "02 1234567"}}},
      {"Nome: [PERSONA_1]", {}},
      {"Cognome: neri", {}},
      {"Nome: Carla Maria", {{"chiave-6-17", Nome, "Carla Maria"}}},
      {R"({"cognome": "Neri"})", {{"chiave-13-17", Cognome, "Neri"}}},
      {"<ns:cognome>Neri</ns:cognome>", {{"chiave-12-16", Cognome, "Neri"}}},
      {"<cognome>Neri</nome>", {}},
      {"\"cognome\": \"Neri\"", {{"chiave-12-16", Cognome, "Neri"}}},  // JSON and line: once
      {"password: due parole", {}},
      {"Cognome: Neri # commento", {{"chiave-9-13", Cognome, "Neri"}}},
      {"password: Abc123 #x", {}},
      {"nessun segno di chiave qui", {}},
  };
  for (const Caso& caso : casi) {
    const auto trovate = chiave_valore(caso.testo);
    ASSERT_EQ(trovate.size(), caso.attese.size()) << caso.testo;
    for (std::size_t i = 0; i < trovate.size(); ++i) {
      EXPECT_EQ(trovate[i].id, caso.attese[i].id) << caso.testo;
      EXPECT_EQ(trovate[i].categoria, caso.attese[i].categoria) << caso.testo;
      EXPECT_EQ(trovate[i].valore, caso.attese[i].valore) << caso.testo;
    }
  }
  // An earlier pair of another category nearby lets the doubtful first name out.
  const auto coppia = chiave_valore("Cognome: Neri\nNome: Carla");
  ASSERT_EQ(coppia.size(), 2u);
  EXPECT_EQ(coppia[1].valore, "Carla");
}

TEST(ChiaveValore, ValoriSql) {
  const auto quotato = valore_sql("'D''Angelo', x", 0);
  ASSERT_TRUE(quotato.has_value());
  // The opening quote is byte 0, so the value covers 1 to 10 with the doubled apostrophe inside,
  // and reading goes on at 11, past the closing quote.
  EXPECT_EQ(quotato->valore, (Intervallo{1, 10}));
  EXPECT_EQ(quotato->dopo, 11u);
  // A quote that is not closed gives no value, instead of one that runs to the end of the text.
  EXPECT_FALSE(valore_sql("'aperto", 0).has_value());
  const auto nudo = valore_sql("42  , 7", 0);
  ASSERT_TRUE(nudo.has_value());
  EXPECT_EQ(nudo->valore, (Intervallo{0, 2}));
  // The blanks after a bare value belong to neither side: the value ends at 2 and reading goes on
  // at the comma, byte 4.
  EXPECT_EQ(nudo->dopo, 4u);
  // Nothing stands before the comma, so there is no value, not an empty one.
  EXPECT_FALSE(valore_sql(", 7", 0).has_value());
  // The no-break space takes two bytes, so one blank more brings the position to 3. With nothing
  // but blanks the result is the length of the text.
  EXPECT_EQ(salta_spazi(" \u00a0x", 0), 3u);
  EXPECT_EQ(salta_spazi("  ", 0), 2u);
}

// The label ranges are copied out when a pointer is given, and most callers leave it null.
std::vector<Attesa> strutture(std::string_view testo, std::vector<Intervallo>* etichette = nullptr) {
  auto dati = strutture_del_testo(testo);
  EXPECT_TRUE(dati.has_value());
  if (etichette) *etichette = dati->etichette;
  std::vector<Attesa> risultato;
  for (const DetectedEntity& e : dati->trovate) risultato.push_back({e.id, e.category, e.original_value});
  return risultato;
}

// Takes findings already reduced to Attesa, so positions are checked through the ids alone.
void verifica_attese(std::string_view testo, const std::vector<Attesa>& trovate,
                     const std::vector<Attesa>& attese) {
  ASSERT_EQ(trovate.size(), attese.size()) << testo;
  for (std::size_t i = 0; i < trovate.size(); ++i) {
    EXPECT_EQ(trovate[i].id, attese[i].id) << testo;
    EXPECT_EQ(trovate[i].categoria, attese[i].categoria) << testo;
    EXPECT_EQ(trovate[i].valore, attese[i].valore) << testo;
  }
}

TEST(StruttureDelTesto, ModuloVerticaleEBlocchi) {
  std::vector<Intervallo> etichette;
  const std::string modulo = "Nome;Anna\nCognome;Verdi\nTelefono;02 1234567";
  verifica_attese(modulo, strutture(modulo, &etichette),
                  {{"tabella-5-9", Nome, "Anna"},
                   {"tabella-18-23", Cognome, "Verdi"},
                   {"tabella-33-43", Telefono, "02 1234567"}});
  // The label cells come first, then the separators that follow them. With {4, 5} in the list the
  // ";" after "Nome" counts as label as well.
  EXPECT_EQ(etichette, (std::vector<Intervallo>{{0, 4}, {10, 17}, {24, 32}, {4, 5}, {17, 18}, {32, 33}}));
  // The pieces leave out the line breaks at 9 and 23 and put CRLF in their place, which must not
  // change the count.
  EXPECT_EQ(
      strutture(modulo.substr(0, 9) + "\r\n" + modulo.substr(10, 13) + "\r\n" + modulo.substr(24)).size(),
      3u);

  struct Caso {
    std::string testo;
    std::size_t trovate;
  };
  // The counts are the data cells below the header: two rows of three columns make 6, and the
  // header itself adds none.
  const Caso casi[] = {
      {"Nome;Cognome;Citta\nAnna;Verdi;Roma\nLuca;Neri;Milano", 6},
      {"Nome;Cognome;Citta\nAnna;Verdi;Roma", 3},
      {"Nome;Cognome;Citta", 0},                   // a single line is no block
      {"Nome,Cognome\nAnna,Verdi\nLuca,Neri", 0},  // "," needs three cells
      {"Nome,Cognome,Citta\nAnna,Verdi,Roma\nLuca,Neri,Milano", 6},
      {"Nome\tCognome\nAnna\tVerdi\tx\nLuca\tNeri", 0},                  // TAB joins only equal counts
      {"Nome;Cognome;\nAnna;Verdi\nLuca;Neri", 4},                       // one cell fewer after a final ";"
      {"INSERT INTO t (a) VALUES (1);\n\nNome;Cognome\nAnna;Verdi", 2},  // a block after it
      {"INSERT INTO t (a) VALUES (1)\nNome;Cognome\nAnna;Verdi", 0},     // the statement runs on
      // Lines without a separator passed over before, between and after blocks, CRLF or not.
      {"Premessa\r\n\r\naltro\r\nNome;Cognome\r\nAnna;Verdi\r\ntesto\nNome;Cognome\nLuca;Neri", 4},
      {"Nome;Cognome\nAnna;Verdi\n\nfine\n", 2},
  };
  for (const Caso& caso : casi) EXPECT_EQ(strutture(caso.testo).size(), caso.trovate) << caso.testo;
}

// The first separator of a block and the first "<" of the text are looked for together, sixteen
// bytes at a time: a block is found wherever its first separator falls, by a "<" or not, before
// or after a block's edge, at the text's end.
TEST(StruttureDelTesto, BlocchiDopoOgniPremessa) {
  // One table for each separator, two of them without a final line break and the third with CRLF
  // inside.
  const std::string tabelle[] = {
      "Nome;Cognome;Citta\nAnna;Verdi;Roma", "Nome\tCognome\tCitta\nAnna\tVerdi\tRoma",
      "Nome|Cognome|Citta\r\nAnna|Verdi|Roma", "Nome,Cognome,Citta\nAnna,Verdi,Roma"};
  for (const std::string& tabella : tabelle) {
    const std::size_t attese = strutture(tabella).size();
    // Fixes the count for the bare table, so the comparisons below cannot agree on zero.
    ASSERT_EQ(attese, 3u) << tabella;
    // Up to 40 bytes of premise move the first separator through more than two steps of sixteen
    // bytes. The "<" falls on bytes 1, 4, 7 and so on, so it often comes before the separator.
    for (std::size_t lunghezza = 0; lunghezza <= 40; ++lunghezza) {
      std::string premessa;
      for (std::size_t i = 0; i < lunghezza; ++i) premessa += i % 3 == 1 ? '<' : 'x';
      for (const char* fine_riga : {"\n", "\r\n"}) {
        const std::string testo = premessa + fine_riga + tabella;
        EXPECT_EQ(strutture(testo).size(), attese) << testo;
      }
      // The same filler after the table must neither join the block nor hide it.
      EXPECT_EQ(strutture(tabella + "\n" + premessa).size(), attese) << premessa;
    }
  }
}

TEST(StruttureDelTesto, ElenchiDiNomiEHtml) {
  // The second name ends at 21, before the comma, so the address after it stays out of the value.
  const std::string elenco = "VERDI Anna\nNERI Paolo, via Roma 1\n";
  verifica_attese(
      elenco, strutture(elenco),
      {{"elenco-0-10", NomeCompleto, "VERDI Anna"}, {"elenco-11-21", NomeCompleto, "NERI Paolo"}});
  // A list needs two lines of names, and an empty line beside a single name does not make up for
  // the second.
  EXPECT_TRUE(strutture("VERDI Anna\n").empty());
  EXPECT_TRUE(strutture("\nNERI Paolo, via Roma 1\n").empty());
  // The second line does not count as a person, which leaves one name, too few for a list.
  EXPECT_EQ(strutture("VERDI Anna\nINPS Milano\n").size(), 0u);
  // Where the lines of a list may begin: bullets and numbers, an apostrophe or an accented capital
  // in the surname, a long run of blanks or capitals, a tab after the surname; a capital followed
  // by a small letter, or capitals followed by a digit, begin none.
  struct CasoElenco {
    std::string testo;
    std::size_t trovate;
  };
  const CasoElenco elenchi[] = {
      {"- VERDI Anna\n* NERI Paolo\n", 2},
      {"1. VERDI Anna\n12) NERI Paolo\n", 2},
      {"\u2022 VERDI Anna\n\u2013 NERI Paolo\n", 2},
      {"D'ANGELO Anna\nNERI Paolo\n", 2},
      {"\u00c8RBA Anna\nNERI Paolo\n", 2},
      {std::string(70, ' ') + "VERDI Anna\n\t NERI Paolo;\r\n", 2},
      {"VERDI\tAnna\nNERI Paolo\n", 2},
      {std::string(70, 'A') + " Anna\nNERI Paolo\n", 2},
      {"RSSMRA85T10H501O\nVRDNNA80A41H501X\n", 0},
      {"Verdi Anna\nNERI Paolo\n", 0},
      {"VERDI Anna\nnota: NERI Paolo\n", 0},
  };
  for (const CasoElenco& caso : elenchi) EXPECT_EQ(strutture(caso.testo).size(), caso.trovate) << caso.testo;

  const std::string html = "<table><tr><th>Cognome</th></tr><tr><td><b>VERDI</b></td></tr></table>";
  // The value starts at 43, after the inner tag, so a replacement of the range leaves the markup
  // whole.
  verifica_attese(html, strutture(html), {{"html-43-48", Cognome, "VERDI"}});
  struct Caso {
    std::string testo;
    std::size_t trovate;
  };
  // Cells of type th make a header even for one column. A first row of td cells needs more: one
  // label alone is not enough, an unknown "Note" spoils the row, and an empty cell does not. A
  // data cell beyond the header, such as "oltre", is passed over, and a value must fit its column,
  // so "Tavolo" is no first name.
  const Caso casi[] = {
      {"<table><tr><td>Cognome</td></tr><tr><td>VERDI</td></tr></table>", 0},
      {"<table><tr><th>Cognome</th></tr><tr><td><b>VERDI</b> <i>Anna</i></td></tr></table>", 0},
      {"<table><tr><th>Cognome</th></tr><tr><td>&nbsp;</td></tr></table>", 0},
      {"<table><tr><th>Nome</th></tr><tr><td>Tavolo</td></tr></table>", 0},
      {"<table><tr><td>Nome</td><td>Cognome</td></tr><tr><td>Anna</td><td>Verdi</td></tr></table>", 2},
      {"<table><tr><td>Nome</td><td>Cognome</td><td>Note</td></tr><tr><td>Anna</td><td>Verdi</td></tr></"
       "table>",
       0},
      {"<table><tr><td>Nome</td><td>Cognome</td><td></td></tr><tr><td>Anna</td><td>Verdi</td><td>x</td></"
       "tr></table>",
       2},
      {"<tr><th>Cognome</th></tr><tr><td>Verdi</td><td>oltre</td></tr>", 1},
      {"<table><tr><th>Prodotto</th></tr></table><table><tr><th>Cognome</th></tr><tr><td>Verdi</td></tr></"
       "table>",
       1},
  };
  for (const Caso& caso : casi) EXPECT_EQ(strutture(caso.testo).size(), caso.trovate) << caso.testo;
  EXPECT_TRUE(strutture("testo semplice senza strutture").empty());
}

TEST(StruttureDelTesto, TestoDellaCella) {
  const std::string cella = " <b> VERDI </b> ";
  // Outer blanks, tags and the blanks inside them are all left out: bytes 0 to 4 come before
  // "VERDI".
  EXPECT_EQ(testo_della_cella(cella, {0, cella.size()}), (Intervallo{5, 10}));
  // Two pieces of text with tags between them have no single clean range, so the cell gives
  // nothing. The same holds for an entity, for blanks and for a tag that is cut short.
  EXPECT_FALSE(testo_della_cella("<b>VERDI</b> <i>Anna</i>", {0, 24}).has_value());
  EXPECT_FALSE(testo_della_cella("&nbsp;", {0, 6}).has_value());
  EXPECT_FALSE(testo_della_cella("  ", {0, 2}).has_value());
  EXPECT_FALSE(testo_della_cella("<b", {0, 2}).has_value());
}

// Builds a finding whose value is cut from the text by its range, so the two agree from the start.
// The flag validata decides whether the finding may be cut.
DetectedEntity trovata(std::string id, std::size_t inizio, std::size_t fine, std::string_view testo,
                       bool validata) {
  DetectedEntity e;
  e.id = std::move(id);
  e.category = NomeCompleto;
  e.start = inizio;
  e.end = fine;
  e.original_value = std::string(testo.substr(inizio, fine - inizio));
  e.deterministically_validated = validata;
  return e;
}

TEST(RitagliaSulleEtichette, PezziFuoriDalleEtichette) {
  const std::string testo = "Nome: Carla Neri";
  // The label takes bytes 0 to 4, and the colon and blank left at the front are trimmed, so the
  // piece starts at 6. The new start is added to the id, which keeps several pieces of one finding
  // apart.
  const auto pezzi = ritaglia_sulle_etichette(testo, trovata("r", 0, 16, testo, false), {{0, 4}});
  ASSERT_EQ(pezzi.size(), 1u);
  EXPECT_EQ(pezzi[0].id, "r-6");
  EXPECT_EQ(pezzi[0].start, 6u);
  EXPECT_EQ(pezzi[0].end, 16u);
  EXPECT_EQ(pezzi[0].original_value, "Carla Neri");

  // A finding already validated is passed on whole and keeps its id, even though it overlaps the
  // label.
  const auto validata = ritaglia_sulle_etichette(testo, trovata("v", 0, 16, testo, true), {{0, 4}});
  ASSERT_EQ(validata.size(), 1u);
  EXPECT_EQ(validata[0].id, "v");
  // Bytes 1 to 3 lie inside the label, so no piece is left.
  EXPECT_TRUE(ritaglia_sulle_etichette(testo, trovata("d", 1, 3, testo, false), {{0, 4}}).empty());
  // The two labels split the range in two, and the trimming works at both ends: ": Carla; "
  // becomes "Carla".
  const auto due = ritaglia_sulle_etichette(
      "ab: Carla; cd: Neri", trovata("x", 0, 19, "ab: Carla; cd: Neri", false), {{0, 2}, {11, 13}});
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].original_value, "Carla");
  EXPECT_EQ(due[1].original_value, "Neri");
}

TEST(AggiungiStrutture, AttraversoIlMotore) {
  auto citta = scan_deterministic("Città: Milano");
  ASSERT_TRUE(citta.has_value());
  ASSERT_EQ(citta->size(), 1u);
  // The structure id passes through the whole scan unchanged. "Città" takes six bytes, so with the
  // colon and the blank the value starts at 8.
  EXPECT_EQ((*citta)[0].id, "chiave-8-14");
  EXPECT_EQ((*citta)[0].category, Citta);
  EXPECT_EQ((*citta)[0].confidence, ConfidenceLevel::High);
  EXPECT_FALSE((*citta)[0].deterministically_validated);

  // The key-value finding "Nome" of the same span loses to the rule's full name.
  auto nome = scan_deterministic("Nome: Carla Neri");
  ASSERT_TRUE(nome.has_value());
  ASSERT_EQ(nome->size(), 1u);
  EXPECT_EQ((*nome)[0].id, "nome_intro_0");
  EXPECT_EQ((*nome)[0].category, NomeCompleto);
  EXPECT_EQ((*nome)[0].start, 6u);
  EXPECT_EQ((*nome)[0].end, 16u);

  auto cf = scan_deterministic("Codice fiscale: RSSMRA85T10A562S");
  ASSERT_TRUE(cf.has_value());
  ASSERT_EQ(cf->size(), 1u);
  // The tax code has a label in front too, but just one finding is left, and it has the id of the
  // rule. Its range starts at 16, after the label.
  EXPECT_EQ((*cf)[0].id, "cf_0");
  EXPECT_EQ((*cf)[0].start, 16u);
  EXPECT_EQ((*cf)[0].end, 32u);
}

// Going over the limit must come back as an error, because an empty list would read as a text
// without findings.
TEST(AggiungiStrutture, TabellaHtmlApertaSuperaIlLimite) {
  // A huge table that never closes makes the lazy patterns work hard: the limit is an error.
  std::string html = "<table><tr><th>Cognome</th></tr>";
  // Each turn adds 13 bytes and closes neither the cell nor the row, so the table grows to about
  // 260,000 bytes.
  for (int i = 0; i < 20000; ++i) html += "<tr><td>Verdi";
  pattern::imposta_limiti_per_test(100000, 100000);
  auto esito = strutture_del_testo(html);
  // Called with zeros before the first assertion, so an ASSERT that ends the test early cannot
  // leave the low limits to the tests after it.
  pattern::imposta_limiti_per_test(0, 0);
  ASSERT_FALSE(esito.has_value());
  EXPECT_EQ(esito.error().tipo(), pattern::PatternError::Tipo::LimiteSuperato);
}

}  // namespace
}  // namespace mirvessa::detection::strutture
