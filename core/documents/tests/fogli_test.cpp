/*
 * Checks how spreadsheet workbooks become plain text, from five formats built in memory by the
 * helpers in prova. Cells are described as FoglioProva values, turned into workbook bytes, then
 * read through carica_foglio, or through load when a real file path matters. The tests compare the
 * exact text, the gaps recorded in copertura and the errors returned, so a change to separators,
 * headings or messages shows up here. The last two tests call the number formatter and the cell
 * reference parser directly.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "documents/documento.h"
#include "fogli/fogli.h"
#include "fogli_di_prova.h"
#include "lettori.h"

namespace mirvessa::documents {
namespace {

using prova::Booleano;
using prova::Data;
using prova::Errore;
using prova::FoglioProva;
using prova::Formato;
using prova::Numero;
using prova::Testo;

constexpr Formato TUTTI[] = {Formato::Xlsx, Formato::Xlsm, Formato::Xls, Formato::Xlsb, Formato::Ods};
// Used by the damaged sheet test for formats in which one broken sheet leaves the later ones
// readable. Ods behaves differently and is checked separately there.
constexpr Formato CON_FOGLI_MOLTO_NASCOSTI[] = {Formato::Xlsx, Formato::Xls, Formato::Xlsb};

// The bytes never touch the disk: the extension only shapes the name handed to carica_foglio.
Esito carica(Formato formato, const std::vector<FoglioProva>& fogli) {
  return carica_foglio(prova::cartella(formato, fogli), std::string("prova.") + prova::estensione(formato));
}

// Folding the error into the string lets a failed load appear as a readable text mismatch, instead
// of dereferencing a result that holds no document.
std::string testo_o_errore(const Esito& esito) {
  return esito ? esito->text : "errore: " + esito.error().dettaglio();
}

// The expected text is shared by all formats, so a reader that trims, pads or formats numbers
// differently fails under its own extension. Unlike most tests here, this one goes through load
// and a file on disk.
TEST(Fogli, StessoTestoInOgniFormato) {
  // Cell positions are zero-based row and column. Dati spans columns 0 to 2, so its rows carry two
  // tabs even when only the first cell is filled. Row 4 has no cells and leaves no line, and the
  // spaces around "fine" are trimmed.
  const std::vector<FoglioProva> fogli = {
      {"Dati",
       0,
       {{0, 0, Testo{"abc"}},
        {0, 2, Numero{42}},
        {1, 0, Numero{3.0}},
        {2, 0, Numero{0.1}},
        {3, 0, Numero{1e21}},
        {5, 0, Testo{"  fine  "}}}},
      {"Vuoto", 0, {}},
      {"Spostato", 0, {{4, 2, Testo{"x"}}, {5, 3, Numero{7}}}},
  };
  // Vuoto gets no heading because it has no cells. Spostato starts at its first used cell, not at
  // A1: rows 4 to 5 and columns 2 to 3 give "x", tab, newline, tab, "7".
  const std::string atteso =
      "=== Foglio «Dati» ===\nabc\t\t42\n3\t\t\n0.1\t\t\n1000000000000000000000\t\t\nfine\t\t\n\n"
      "=== Foglio «Spostato» ===\nx\t\n\t7";
  for (const Formato formato : TUTTI) {
    const prova::FileDiProva file(std::string("cartella.") + prova::estensione(formato),
                                  prova::cartella(formato, fogli));
    const auto caricato = load(file.percorso());
    // The assertion has to come before the dereferences below; it ends the whole test, so formats
    // later in the list are not tried after a failed load.
    ASSERT_TRUE(caricato) << prova::estensione(formato) << ": " << caricato.error().dettaglio();
    EXPECT_EQ(caricato->text, atteso) << prova::estensione(formato);
    EXPECT_EQ(caricato->format, DocumentFormat::FoglioDiCalcolo);
    EXPECT_TRUE(caricato->pages_estimated);
    EXPECT_EQ(caricato->copertura.esito(), Copertura::Esito::Completa);
    EXPECT_TRUE(caricato->avvisi.empty());
  }
}

TEST(Fogli, DateBooleaniErroriPerFormato) {
  // Data carries both a serial number and an ISO string, and Errore both a code and its text,
  // since the formats store these values differently.
  const std::vector<FoglioProva> fogli = {{"Valori",
                                           0,
                                           {{0, 0, Data{45292.5, "2024-01-01T12:00:00"}},
                                            {0, 1, Booleano{true}},
                                            {0, 2, Booleano{false}},
                                            {0, 3, Errore{0x07, "#DIV/0!"}}}}};
  for (const Formato formato : TUTTI) {
    // Serial 45292 is 1 January 2024 and .5 is noon. The non-ODS formats are expected to yield the
    // raw serial, not a converted date, while ODS yields its ISO string.
    const std::string data = formato == Formato::Ods ? "2024-01-01T12:00:00" : "45292.5";
    EXPECT_EQ(testo_o_errore(carica(formato, fogli)),
              "=== Foglio «Valori» ===\n" + data + "\ttrue\tfalse\t#DIV/0!")
        << prova::estensione(formato);
  }
}

TEST(Fogli, FogliNascostiSegnatiNellIntestazioneSenzaAvvisi) {
  // The second field is the visibility state. States 1 and 2 must produce the same heading note,
  // and the content of hidden sheets is still extracted.
  const std::vector<FoglioProva> fogli = {
      {"Pubblico", 0, {{0, 0, Testo{"a"}}}},
      {"Stipendi", 1, {{0, 0, Numero{1500}}}},
      {"Segreto", 2, {{0, 0, Testo{"b"}}}},
  };
  const std::string atteso =
      "=== Foglio «Pubblico» ===\na\n\n=== Foglio «Stipendi» (nascosto nel programma di origine) "
      "===\n1500\n\n"
      "=== Foglio «Segreto» (nascosto nel programma di origine) ===\nb";
  for (const Formato formato : TUTTI) {
    const auto caricato = carica(formato, fogli);
    EXPECT_EQ(testo_o_errore(caricato), atteso) << prova::estensione(formato);
    // EXPECT_EQ does not stop the test, so a failed load can reach this point and must not be
    // dereferenced.
    if (caricato) {
      EXPECT_TRUE(caricato->avvisi.empty());
    }
  }
}

// ODS bytes under an .xlsx name must still be read as ODS, which rules out choosing the reader by
// extension.
TEST(Fogli, IlTipoVieneDalContenutoNonDalNome) {
  const prova::FileDiProva file("in_realta_ods.xlsx",
                                prova::cartella(Formato::Ods, {{"Foglio", 0, {{0, 0, Testo{"ods"}}}}}));
  const auto caricato = load(file.percorso());
  EXPECT_EQ(testo_o_errore(caricato), "=== Foglio «Foglio» ===\nods");
}

TEST(Fogli, FoglioDanneggiatoDiventaLacunaGliAltriSiLeggono) {
  // The trailing true marks the second sheet as damaged. Its heading must vanish from the text
  // along with its cells, leaving the recorded gap as the sign that it existed.
  const std::vector<FoglioProva> fogli = {
      {"Primo", 0, {{0, 0, Testo{"uno"}}}},
      {"Rotto", 0, {{0, 0, Testo{"due"}}, {1, 0, Testo{"ancora"}}}, true},
      {"Terzo", 0, {{0, 0, Testo{"tre"}}}},
  };
  for (const Formato formato : CON_FOGLI_MOLTO_NASCOSTI) {
    const auto caricato = carica(formato, fogli);
    ASSERT_TRUE(caricato) << prova::estensione(formato);
    EXPECT_EQ(caricato->text, "=== Foglio «Primo» ===\nuno\n\n=== Foglio «Terzo» ===\ntre")
        << prova::estensione(formato);
    // The size is asserted first because the next line takes element 0 by reference.
    ASSERT_EQ(caricato->copertura.lacune().size(), 1u);
    const Lacuna& lacuna = caricato->copertura.lacune()[0];
    EXPECT_EQ(lacuna.tipo, TipoLacuna::parte_illegibile);
    EXPECT_EQ(lacuna.dove, "foglio «Rotto»");
    EXPECT_EQ(
        lacuna.motivo,
        "questo foglio non si è lasciato aprire: il file potrebbe essere danneggiato, o usare una funzione "
        "che non so leggere");
  }
  // In ODS every table is part of one content part: the damaged one hides what comes after it.
  const auto ods = carica(Formato::Ods, fogli);
  ASSERT_TRUE(ods);
  EXPECT_EQ(ods->text, "=== Foglio «Primo» ===\nuno");
  // One gap is expected, naming the damaged sheet; the loss of Terzo gets no entry of its own.
  ASSERT_EQ(ods->copertura.lacune().size(), 1u);
  EXPECT_EQ(ods->copertura.lacune()[0].dove, "foglio «Rotto»");
}

// The limit counts the cells of the used rectangle, blanks included, and cuts on whole rows.
// Reaching 2000000 exactly is allowed; the first row that would go beyond it is dropped and
// reading stops.
TEST(Fogli, LimiteDelleCelle) {
  const std::string interruzione =
      "=== Lettura interrotta: il file supera 2000000 celle. Le righe successive NON sono state analizzate. "
      "===";
  // Two filled cells span 2000 rows by 1000 columns, exactly 2000000 cells. The empty rows between
  // them count towards the limit but write no lines.
  const FoglioProva grande = {"Grande", 0, {{0, 0, Numero{1}}, {1999, 999, Numero{2}}}};
  const std::string prima_riga_grande = "1" + std::string(999, '\t');
  struct Caso {
    const char* nome;
    std::vector<FoglioProva> fogli;
    std::string atteso;
    bool interrotto;
  };
  // In the second case Piccolo uses 1 cell, so 1999 rows of Grande bring the total to 1999001 and
  // the last row would make 2000001. In the third, Quasi takes 399999 rows by 5 columns, 1999995
  // cells, and the ten of Dieci would make 2000005; its heading is already written, so it stays
  // with no row beneath it.
  const Caso casi[] = {
      {"esattamente 2000000 celle",
       {grande},
       "=== Foglio «Grande» ===\n" + prima_riga_grande + "\n" + std::string(999, '\t') + "2",
       false},
      {"una cella prima: l'ultima riga resta fuori e il terzo foglio non si legge",
       {{"Piccolo", 0, {{0, 0, Numero{1}}}}, grande, {"Terzo", 0, {{0, 0, Testo{"t"}}}}},
       "=== Foglio «Piccolo» ===\n1\n\n=== Foglio «Grande» ===\n" + prima_riga_grande + "\n\n" + interruzione,
       true},
      {"la riga di dieci celle che passa il limite cade intera",
       {{"Quasi", 0, {{0, 0, Testo{"a"}}, {399998, 4, Testo{"e"}}}},
        {"Dieci", 0, {{0, 0, Testo{"a"}}, {0, 9, Testo{"j"}}}}},
       "=== Foglio «Quasi» ===\na\t\t\t\t\n\t\t\t\te\n\n=== Foglio «Dieci» ===\n\n" + interruzione,
       true},
  };
  for (const Caso& caso : casi) {
    const auto caricato = carica(Formato::Xlsx, caso.fogli);
    ASSERT_TRUE(caricato) << caso.nome;
    EXPECT_EQ(caricato->text, caso.atteso) << caso.nome;
    if (caso.interrotto) {
      ASSERT_EQ(caricato->copertura.lacune().size(), 1u) << caso.nome;
      // Comparing the dumped JSON pins the field names and their order as well as the values.
      EXPECT_EQ(
          to_json(caricato->copertura.lacune()[0]).dump(),
          "{\"tipo\":\"lettura_troncata\",\"dove\":\"righe successive\",\"motivo\":\"il file supera 2000000 "
          "celle e la lettura si è fermata lì\"}");
    } else {
      EXPECT_EQ(caricato->copertura.esito(), Copertura::Esito::Completa) << caso.nome;
    }
  }
}

// A declared or repeated extent of 1048576 rows by 16384 columns is over 17 billion cells. If it
// counted towards the used range, the cell limit would cut the reading short, so complete coverage
// shows that only filled cells set the range.
TEST(Fogli, DimensioneERigheVuoteRipetuteNonAllarganoLIntervallo) {
  const std::vector<FoglioProva> fogli = {{"D", 0, {{0, 0, Testo{"x"}}}}};
  const std::string xlsx = prova::zip_con(prova::voci_xlsx(fogli, "<dimension ref=\"A1:XFD1048576\"/>"));
  const std::string ods = prova::zip_con(
      prova::voci_ods(fogli,
                      "<table:table-row table:number-rows-repeated=\"1048576\"><table:table-cell "
                      "table:number-columns-repeated=\"16384\"/></table:table-row>"));
  // Both packages are passed under the same .xlsx name, since the content decides the reader.
  for (const std::string& byte : {xlsx, ods}) {
    const auto caricato = carica_foglio(byte, "d.xlsx");
    ASSERT_TRUE(caricato);
    EXPECT_EQ(caricato->text, "=== Foglio «D» ===\nx");
    EXPECT_EQ(caricato->copertura.esito(), Copertura::Esito::Completa);
  }
}

TEST(Fogli, RipetizioniOdsScritteRigaPerRiga) {
  // The row repeats twice and its first cell twice, giving two identical lines of three columns.
  // The text:s element with a count of 2 becomes two spaces, and the annotation's text must stay
  // out of the cell.
  const std::string contenuto =
      "<office:document-content><office:body><office:spreadsheet><table:table table:name=\"R\">"
      "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
      "table:number-columns-repeated=\"2\" "
      "office:value-type=\"float\" office:value=\"5\"/><table:table-cell office:value-type=\"string\">"
      "<text:p>a<text:s text:c=\"2\"/>b</text:p><office:annotation><text:p>nota</text:p></office:annotation>"
      "</table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
      "</office:document-content>";
  const auto caricato =
      carica_foglio(prova::zip_con({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                    {"content.xml", contenuto}}),
                    "r.ods");
  EXPECT_EQ(testo_o_errore(caricato), "=== Foglio «R» ===\n5\t5\ta  b\n5\t5\ta  b");
}

TEST(Fogli, TestoEstrattoOltre200MB) {
  // One shared string of 1 MiB in 201 cells: a small file, 201 MiB of text.
  prova::Voci voci = prova::voci_xlsx({{"Grande", 0, {{0, 0, Testo{"x"}}}}});
  std::string righe;
  for (int riga = 1; riga <= 201; ++riga) {
    righe += "<row r=\"" + std::to_string(riga) + "\"><c r=\"A" + std::to_string(riga) +
             "\" t=\"s\"><v>0</v></c></row>";
  }
  // Both parts are replaced together because every cell refers to shared string 0; the other parts
  // stay as generated, so the package still opens as a workbook.
  for (auto& [nome, dati] : voci) {
    if (nome == "xl/sharedStrings.xml") dati = "<sst><si><t>" + std::string(1 << 20, 'x') + "</t></si></sst>";
    if (nome == "xl/worksheets/sheet1.xml")
      dati = "<worksheet><sheetData>" + righe + "</sheetData></worksheet>";
  }
  const auto caricato = carica_foglio(prova::zip_con(voci), "grande.xlsx");
  ASSERT_FALSE(caricato);
  EXPECT_EQ(caricato.error(), DocumentError::safety_limit("il testo estratto supera 200 MB"));
}

TEST(Fogli, CartelleIlleggibili) {
  // This record is placed in the otherwise ordinary stream of the last case, which must then be
  // reported as encrypted.
  std::string cifrata_filepass;
  prova::record_biff(cifrata_filepass, 0x002F, std::string(6, '\0'));
  struct Caso {
    const char* nome;
    std::string byte;
    std::string dettaglio;
  };
  const Caso casi[] = {
      {"testo", "non sono un foglio",
       "Il foglio di calcolo non si apre (prova.xlsx): formato non riconosciuto"},
      {"zip senza cartella", prova::zip_con({{"a.txt", "a"}}),
       "Il foglio di calcolo non si apre (prova.xlsx): pacchetto zip senza cartella di lavoro"},
      {"xls del 1995", prova::ole2_con("Book", "vecchio"),
       "Il foglio di calcolo non si apre (prova.xlsx): cartella di lavoro anteriore a Excel 97"},
      {"xls cifrato", prova::ole2_con("Workbook", prova::flusso_xls({{"A", 0, {}}}, cifrata_filepass)),
       "Il foglio di calcolo non si apre (prova.xlsx): cartella di lavoro cifrata"},
  };
  for (const Caso& caso : casi) {
    // The directory is passed on purpose: the expected messages quote just the file name.
    const auto caricato = carica_foglio(caso.byte, "/tmp/prova.xlsx");
    ASSERT_FALSE(caricato) << caso.nome;
    EXPECT_EQ(caricato.error().tipo(), DocumentError::Tipo::Unreadable) << caso.nome;
    EXPECT_EQ(caricato.error().dettaglio(), caso.dettaglio) << caso.nome;
  }
  // A ZIP bomb is refused by the package reader with its own limit, not as an unreadable file.
  const std::string bomba = prova::zip_a_mano({{"xl/workbook.xml", "x", 0, prova::crc_di("x"), 300u << 20}});
  const auto caricato = carica_foglio(bomba, "bomba.xlsx");
  ASSERT_FALSE(caricato);
  EXPECT_EQ(caricato.error(),
            DocumentError::safety_limit("il contenuto decompresso dichiarato supera 200 MB"));
}

// Sheets without cells produce no headings, and a workbook with nothing to show is a no_text
// error, not a successful empty document.
TEST(Fogli, SoloCelleVuoteNessunTesto) {
  for (const Formato formato : TUTTI) {
    const auto caricato = carica(formato, {{"Vuoto", 0, {}}, {"Anche", 0, {}}});
    ASSERT_FALSE(caricato) << prova::estensione(formato);
    EXPECT_EQ(caricato.error(), DocumentError::no_text());
  }
}

TEST(Fogli, TestiCondivisiXlsContinuatiInPiuRecord) {
  // The second string has 16 characters and cannot fit in one 12-byte record, so the reader has to
  // resume it in the next one without losing or adding characters.
  const std::vector<FoglioProva> fogli = {
      {"S", 0, {{0, 0, Testo{"Mario Rossi"}}, {1, 0, Testo{"via Garibaldi 12"}}, {2, 0, Testo{"Milano"}}}}};
  // Records cut every 12 bytes split the strings in the middle of their characters.
  const auto caricato = carica_foglio(prova::ole2_con("Workbook", prova::flusso_xls(fogli, "", 12)), "s.xls");
  EXPECT_EQ(testo_o_errore(caricato), "=== Foglio «S» ===\nMario Rossi\nvia Garibaldi 12\nMilano");
}

TEST(Fogli, NumeriSenzaEsponenteNeParteFrazionariaVuota) {
  struct Caso {
    double valore;
    const char* atteso;
  };
  // Very large and very small values must be written out in full digits, whole numbers must lose
  // the ".0", and negative zero must lose its sign.
  const Caso casi[] = {
      {3.0, "3"},
      {0.1, "0.1"},
      {1e21, "1000000000000000000000"},
      {45292.5, "45292.5"},
      {-2.5, "-2.5"},
      {1e-7, "0.0000001"},
      {123456789012.0, "123456789012"},
      {0.0, "0"},
      {-0.0, "0"},
      {1.5e300 / 1e300, "1.5"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(fogli::testo_numero(caso.valore), caso.atteso) << caso.valore;
}

TEST(Fogli, RiferimentiDiCella) {
  struct Caso {
    const char* testo;
    std::optional<std::uint64_t> colonna;
    std::optional<std::uint64_t> riga;
  };
  // Letters are base 26 with A as 1, then shifted to zero-based: ALL is 1*676 + 12*26 + 12 = 1000,
  // so column 999. Rows shift too, which makes A0 invalid. A bare column such as B is accepted
  // without a row, while a bare row, trailing characters or an overlong column are rejected.
  const Caso casi[] = {
      {"A1", 0, 0},
      {"C5", 2, 4},
      {"ALL2000", 999, 1999},
      {"XFD1048576", 16383, 1048575},
      {"B", 1, std::nullopt},
      {"12", std::nullopt, std::nullopt},
      {"A0", std::nullopt, std::nullopt},
      {"A1x", std::nullopt, std::nullopt},
      {"ZZZZZZZZ1", std::nullopt, std::nullopt},
  };
  for (const Caso& caso : casi) {
    const auto letto = fogli::riferimento(caso.testo);
    EXPECT_EQ(letto.has_value(), caso.colonna.has_value()) << caso.testo;
    // Both sides are tested because a presence mismatch, already reported above, would otherwise
    // dereference an empty optional.
    if (letto && caso.colonna) {
      EXPECT_EQ(letto->colonna, *caso.colonna) << caso.testo;
      EXPECT_EQ(letto->riga, caso.riga) << caso.testo;
    }
  }
}

}  // namespace
}  // namespace mirvessa::documents
