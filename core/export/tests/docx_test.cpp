/*
 * Exports small documents to DOCX and checks the package by reading it back. The fixture's scrivi
 * calls esporta on a file in a scratch directory and returns the parts in memory. From there the
 * tests compare the body as a flat list of strings, the names and order of the parts, the size
 * given to the brand image, and the treatment of characters that XML rejects. The last test also
 * opens the same file with documents::load, so the export is checked against a second reader.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "cartella_di_prova.h"
#include "documents/documento.h"
#include "docx_letto.h"
#include "export/documento.h"
#include "immagini_di_prova.h"

namespace mirvessa::export_ {
namespace {

namespace fs = std::filesystem;
using prova::CartellaDiProva;
using prova::corpo;
using prova::DocxLetto;
using prova::leggi_docx;

class EsportaDocx : public testing::Test {
 protected:
  // Each call writes over the same path, but earlier results stay usable because they hold their
  // own bytes. EXPECT is used since ASSERT needs a function that returns void.
  DocxLetto scrivi(const Documento& documento) {
    EXPECT_TRUE(esporta(documento, FormatoDocumento::Docx, file_)) << "esportazione fallita";
    return leggi_docx(file_);
  }

  // Must stay declared before file_, whose initializer reads it: members are initialized in
  // declaration order.
  CartellaDiProva cartella_;
  fs::path file_ = cartella_.percorso() / "uscita.docx";
};

TEST_F(EsportaDocx, Corpo) {
  struct Caso {
    std::string titolo;
    std::vector<Blocco> blocchi;
    std::vector<std::string> corpo;
  };
  // The title comes first as Heading1, even when empty. Heading levels are held between 1 and 3,
  // so 0 gives Heading1 and 7 gives Heading3. A blank header row, no-break space included, is
  // dropped, and a table with no rows besides vanishes, as does an empty list. Rows keep their own
  // lengths: under two headers, three cells stay three, and a row without cells gets one empty
  // cell.
  const Caso casi[] = {
      {"", {Paragrafo{"testo"}}, {"Heading1|", "|testo"}},
      {"T",
       {Titolo{0, "zero"}, Titolo{2, "due"}, Titolo{7, "sette"}},
       {"Heading1|T", "Heading1|zero", "Heading2|due", "Heading3|sette"}},
      {"T", {Tabella{{"", " "}, {}}, Elenco{}, Paragrafo{"p"}}, {"Heading1|T", "|p"}},
      {"T", {Tabella{{"", "\u00a0"}, {{"a", "b"}}}}, {"Heading1|T", "table", "row:|a;|b"}},
      {"T",
       {Tabella{{"A", ""}, {{"a", "", "c"}, {}}}},
       {"Heading1|T", "table", "row:|A;|", "row:|a;|;|c", "row:|"}},
      {"T", {Elenco{{"uno", ""}}}, {"Heading1|T", "|\u2022 uno", "|\u2022 "}},
      {"<&>", {Paragrafo{"a < b && \"c\" \u20ac\t\r\n"}}, {"Heading1|<&>", "|a < b && \"c\" \u20ac\t\r\n"}},
  };
  for (const Caso& caso : casi) {
    const DocxLetto letto = scrivi({caso.titolo, caso.blocchi, std::nullopt});
    EXPECT_EQ(corpo(letto.parte("word/document.xml")), caso.corpo) << caso.titolo;
  }
}

TEST_F(EsportaDocx, PartiDelPacchetto) {
  // The comparisons below are between vectors, so the order in the archive counts as well as the
  // names; the image comes last.
  const std::vector<std::string> senza_immagine = {"[Content_Types].xml", "_rels/.rels", "word/document.xml",
                                                   "word/_rels/document.xml.rels", "word/styles.xml"};
  std::vector<std::string> con_immagine = senza_immagine;
  con_immagine.push_back("word/media/image1.png");
  const auto nomi = [](const DocxLetto& letto) {
    std::vector<std::string> risultato;
    for (const auto& parte : letto.parti) risultato.push_back(parte.first);
    return risultato;
  };

  const Documento documento{"T", {Paragrafo{"p"}}, std::nullopt};
  const DocxLetto semplice = scrivi(documento);
  EXPECT_EQ(nomi(semplice), senza_immagine);
  EXPECT_EQ(semplice.parte("word/document.xml").find("<w:drawing>"), std::string::npos);
  EXPECT_EQ(semplice.parte("word/_rels/document.xml.rels").find("image"), std::string::npos);

  const DocxLetto marchiato = scrivi(documento.con_marchio(prova::jpeg(48, 24)));
  EXPECT_EQ(nomi(marchiato), con_immagine);
  // The brand went in as a JPEG and must be stored as a PNG, here 8 bits deep with colour type 2,
  // RGB.
  EXPECT_EQ(prova::formato_png(marchiato.parte("word/media/image1.png")), (prova::Formato{8, 2}));
  EXPECT_NE(marchiato.parte("word/_rels/document.xml.rels").find(R"(Target="media/image1.png")"),
            std::string::npos);
  EXPECT_EQ(corpo(marchiato.parte("word/document.xml")),
            (std::vector<std::string>{"picture", "Heading1|T", "|p"}));

  // The default parts are the same bytes whatever the document.
  const DocxLetto altro = scrivi({"Altro", {Titolo{1, "x"}}, std::nullopt});
  for (const char* fisso : {"[Content_Types].xml", "_rels/.rels", "word/styles.xml"}) {
    EXPECT_EQ(altro.parte(fisso), semplice.parte(fisso)) << fisso;
  }
  EXPECT_NE(semplice.parte("word/styles.xml").find(R"(w:styleId="Heading3")"), std::string::npos);
}

TEST_F(EsportaDocx, EstensioneDelMarchio) {
  struct Caso {
    std::string immagine;
    const char* estensione;  // none: no picture
  };
  // The first three images are drawn at the given size. The last three are refused, and the export
  // must still succeed, only without the picture: scrivi expects success in each case.
  const Caso casi[] = {
      {prova::png(96, 96), R"(<wp:extent cx="648000" cy="648000"/>)"},
      {prova::png(600, 120), R"(<wp:extent cx="1620000" cy="324000"/>)"},
      {prova::png(48, 24), R"(<wp:extent cx="457200" cy="228600"/>)"},
      {std::string(524'289, '\x89'), nullptr},
      {"GIF89a\x01\x00\x01\x00", nullptr},
      {prova::png(6001, 10), nullptr},
  };
  for (const Caso& caso : casi) {
    const DocxLetto letto = scrivi(Documento{"T", {Paragrafo{"p"}}, std::nullopt}.con_marchio(caso.immagine));
    const std::string& xml = letto.parte("word/document.xml");
    if (caso.estensione == nullptr) {
      EXPECT_FALSE(letto.ha("word/media/image1.png"));
      EXPECT_EQ(xml.find("<wp:extent"), std::string::npos);
    } else {
      EXPECT_NE(xml.find(caso.estensione), std::string::npos) << caso.estensione;
    }
  }
}

// Characters XML 1.0 forbids become spaces, so the package stays readable.
TEST_F(EsportaDocx, CaratteriVietatiInXml) {
  // The literals are split because a hex escape takes every hex digit after it: "\x0cdue" would
  // swallow the d. The closing three bytes are U+FFFE in UTF-8 and become one space, not three.
  const DocxLetto letto = scrivi({"Titolo\x01",
                                  {Paragrafo{"uno\x0c"
                                             "due\x01tre\xef\xbf\xbe"}},
                                  std::nullopt});
  for (const auto& [nome, contenuto] : letto.parti) {
    if (nome.ends_with(".xml") || nome.ends_with(".rels")) {
      EXPECT_TRUE(prova::xml_valido(contenuto)) << nome;
    }
  }
  EXPECT_EQ(corpo(letto.parte("word/document.xml")),
            (std::vector<std::string>{"Heading1|Titolo ", "|uno due tre "}));

  const auto caricato = documents::load(file_);
  // Stops here on failure, since the next line reads through the result.
  ASSERT_TRUE(caricato) << caricato.error().testo();
  EXPECT_NE(caricato->text.find("uno due tre"), std::string::npos) << caricato->text;
}

}  // namespace
}  // namespace mirvessa::export_
