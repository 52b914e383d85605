/*
 * Checks the text that carica_docx draws from a Word package, part by part: body, headers and
 * footers, comments, notes, deleted revisions and properties, in that order. Most packages are
 * assembled in memory from XML fragments, so a case shows exactly the markup it depends on; the
 * last test loads stored files through load instead. testo_di reduces a load to one string for the
 * table-driven cases, and the tests on errors, limits and page counts look at the full result. The
 * expected strings fix the line breaks, the tabs and the block headings as well as the words.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "documents/ooxml.h"
#include "lettori.h"
#include "zip_di_prova.h"

namespace mirvessa::documents {
namespace {

using prova::paragrafo;
using prova::parte_w;
using prova::Voci;

// The dc:creator value comes out as the "Autore:" line of the metadata block when this is stored
// as docProps/core.xml.
const std::string NOTE_CON_AUTORE =
    "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<dc:creator>Anna Verdi</dc:creator></cp:coreProperties>";

// A failed load becomes a string beginning with "errore: ", which no expected text here starts
// with, so the comparison fails and prints the reason.
std::string testo_di(const std::string& byte) {
  const auto caricato = carica_docx(byte);
  if (!caricato) return "errore: " + caricato.error().dettaglio();
  return caricato->text;
}

// A paragraph whose single run is marked as deleted. The text goes into the XML unescaped, so
// callers must pass text without markup characters.
std::string eliminato(std::string_view testo) {
  return "<w:p><w:del w:id=\"1\" w:author=\"Luca\"><w:r><w:delText xml:space=\"preserve\">" +
         std::string(testo) + "</w:delText></w:r></w:del></w:p>";
}

// The inner element is w:footnote whatever the root is; the endnote cases use it as well, with
// "endnotes" as the root.
std::string note(std::string_view radice, std::string_view contenuto) {
  return parte_w(radice, "<w:footnote w:id=\"1\">" + std::string(contenuto) + "</w:footnote>");
}

TEST(Docx, RigheComeLeMostraWord) {
  // The w:tab inside w:tabs defines a tab stop and must add no character, while the one in the run
  // becomes a tab. w:br and w:cr become line breaks. The last line is pieced together across two
  // runs: "1", "0", the hyphen and "2" give "10-2".
  const std::string run_con_tab =
      "<w:p><w:pPr><w:tabs><w:tab w:val=\"left\" w:pos=\"2000\"/></w:tabs></w:pPr><w:r><w:t>Nome</w:t>"
      "<w:tab/><w:t>Mario</w:t><w:br/><w:t>via Roma</w:t><w:cr/><w:t>1</w:t></w:r><w:r><w:t>0</w:t>"
      "<w:noBreakHyphen/><w:t>2</w:t></w:r></w:p>";
  // Paragraphs within a cell are joined by a space ("Mario Rossi") but runs within a paragraph by
  // nothing. In the third row the empty first cell still yields its tab and the line break in the
  // second turns into a space, hence "\ta b".
  const std::string tabella =
      "<w:tbl><w:tr><w:tc>" + paragrafo({"Nome"}) + "</w:tc><w:tc>" + paragrafo({"Codice ", "fiscale"}) +
      "</w:tc></w:tr><w:tr><w:tc>" + paragrafo({"Mario"}) + paragrafo({"Rossi"}) + "</w:tc><w:tc>" +
      paragrafo({"RSSMRA85T1", "0H501O"}) + "</w:tc></w:tr><w:tr><w:tc>" + paragrafo({""}) +
      "</w:tc><w:tc><w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  struct Caso {
    const char* nome;
    std::string byte;
    std::string atteso;
  };
  // Blank paragraphs leave no empty line, whereas repeated lines are all kept. For the drawing,
  // the text of mc:Choice is taken and that of mc:Fallback is left out; reading both would give
  // the text box twice.
  const Caso casi[] = {
      {"un paragrafo per riga", prova::docx(paragrafo({"uno"}) + paragrafo({"due"})), "uno\ndue"},
      {"run di una parola uniti come scritti",
       prova::docx(paragrafo({"Codice fiscale RSSMRA85T1", "0H501O del sig. Ma", "rio Rossi."})),
       "Codice fiscale RSSMRA85T10H501O del sig. Mario Rossi."},
      {"ripetizioni restano tutte",
       prova::docx(paragrafo({"Firma del cliente: ______"}) + paragrafo({"12"}) +
                   paragrafo({"Firma del cliente: ______"}) + paragrafo({"12"})),
       "Firma del cliente: ______\n12\nFirma del cliente: ______\n12"},
      {"tabulazione, a capo e trattino unificatore nei run", prova::docx(run_con_tab),
       "Nome\tMario\nvia Roma\n10-2"},
      {"righe di tabella con celle separate da tabulazione", prova::docx(paragrafo({"Prima"}) + tabella),
       "Prima\nNome\tCodice fiscale\nMario Rossi\tRSSMRA85T10H501O\n\ta b"},
      {"paragrafi vuoti e run cancellato con w:t",
       prova::docx(paragrafo({"resta", ""}) + paragrafo({" "}) +
                   "<w:p><w:del><w:r><w:t>nascosto</w:t></w:r></w:del></w:p>" + paragrafo({"fine"})),
       "resta\nfine"},
      {"tabella, casella di testo, controllo di contenuto",
       prova::docx(
           "<w:tbl><w:tr><w:tc>" + paragrafo({"cella"}) + "</w:tc></w:tr></w:tbl><w:sdt><w:sdtContent>" +
           paragrafo({"campo"}) +
           "</w:sdtContent></w:sdt><w:p><w:r><mc:AlternateContent xmlns:mc=\"m\"><mc:Choice><w:drawing>"
           "<w:txbxContent>" +
           paragrafo({"casella"}) + "</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict>" +
           paragrafo({"copia"}) + "</w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>"),
       "cella\ncampo\ncasella"},
      {"riferimenti risolti nei run", prova::docx(paragrafo({"Rossi &amp; figli &#232;"})),
       "Rossi & figli è"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(testo_di(caso.byte), caso.atteso) << caso.nome;
}

TEST(Docx, OrdineCorpoTestateCommentiNoteMetadati) {
  const std::string corpo = paragrafo({"Alfa corpo"}) +
                            "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
                            "<w:footerReference w:type=\"default\" r:id=\"rId2\"/></w:sectPr>";
  // Listed in a different order from the expected text, so the output order has to come from the
  // kind of part. The footnotes have no relationship here and are still read.
  const Voci altre = {
      {"word/_rels/document.xml.rels",
       prova::relazioni(
           {{"header", "header1.xml"}, {"footer", "footer1.xml"}, {"comments", "comments.xml"}})},
      {"word/comments.xml",
       parte_w("comments", "<w:comment w:id=\"0\">" + paragrafo({"Delta commento"}) + "</w:comment>")},
      {"word/footer1.xml", parte_w("ftr", paragrafo({"Gamma piede"}))},
      {"word/footnotes.xml", note("footnotes", paragrafo({"Epsilon nota"}))},
      {"word/header1.xml", parte_w("hdr", paragrafo({"Beta testata"}))},
      {"docProps/core.xml", NOTE_CON_AUTORE},
  };
  EXPECT_EQ(
      testo_di(prova::docx(corpo, altre)),
      "Alfa corpo\nBeta testata\nGamma piede\nDelta commento\nEpsilon nota\n\n[Metadati del documento]\n"
      "Autore: Anna Verdi");
}

TEST(Docx, TestataCitataDaDueSezioniLettaUnaVolta) {
  // Used both in a paragraph's properties and at the end of the body, so two sections refer to the
  // same header part. Its "12" must appear once.
  const std::string sezione = "<w:sectPr><w:headerReference r:id=\"rId1\"/></w:sectPr>";
  const Voci altre = {
      {"word/_rels/document.xml.rels", prova::relazioni({{"header", "header1.xml"}})},
      {"word/header1.xml", parte_w("hdr", paragrafo({"12"}))},
  };
  EXPECT_EQ(testo_di(prova::docx("<w:p><w:pPr>" + sezione + "</w:pPr></w:p>" + sezione, altre)), "12");
}

TEST(Docx, TestoEliminatoNelleRevisioni) {
  struct Caso {
    const char* nome;
    std::string byte;
    std::string atteso;
  };
  // Deleted text is gathered under its own heading after the visible text, body first and then
  // notes. A document holding nothing but deleted text still loads, without blank lines before the
  // heading. Endnotes that cannot be parsed add nothing to the block and do not make the load
  // fail.
  const Caso casi[] = {
      {"solo testo eliminato", prova::docx(eliminato("Mario Rossi")),
       "[Testo eliminato nelle revisioni]\nMario Rossi"},
      {"dopo il testo, paragrafo per paragrafo",
       prova::docx(paragrafo({"Gentile"}) + eliminato("Mario Rossi") + eliminato("via Roma 1"),
                   {{"word/footnotes.xml", note("footnotes", eliminato("nota tolta"))}}),
       "Gentile\n\n[Testo eliminato nelle revisioni]\nMario Rossi\nvia Roma 1\nnota tolta"},
      {"note mal formate: nessun testo eliminato da lì",
       prova::docx(eliminato("Mario Rossi"),
                   {{"word/endnotes.xml", "<w:endnotes><w:delText>x</w:endnotes>"}}),
       "[Testo eliminato nelle revisioni]\nMario Rossi"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(testo_di(caso.byte), caso.atteso) << caso.nome;
}

TEST(Docx, PassaggioDelleNote) {
  // The last w:t contains &x;, a reference that XML does not define. The w:t before it holds
  // &amp;lt;, which shows whether references are resolved once or twice.
  const std::string note_a_mano =
      "<w:footnotes " + std::string(prova::NS_W) +
      "><w:footnote><w:p><w:tbl><w:tr><w:tc><w:r><w:tab/><w:t xml:space=\"preserve\">Epsilon</w:t><w:t/>"
      "<w:t></w:t><w:t>&amp;lt;</w:t><w:t>&lt;b&gt; &quot;c&quot; &apos;d&apos; &amp; &x;</w:t>"
      "</w:r></w:tc></w:tr></w:tbl></w:p></w:footnote></w:footnotes>";
  const Voci altre = {
      {"word/footnotes.xml", note_a_mano},
      {"word/endnotes.xml", note("endnotes", paragrafo({"Zeta finale"}))},
  };
  // On the normal path the tab turns into a space and &amp;lt; is resolved once, to &lt;. The
  // element with the undefined &x; keeps all its references as written.
  EXPECT_EQ(testo_di(prova::docx(paragrafo({"Corpo"}), altre)),
            "Corpo\n Epsilon&lt;&lt;b&gt; &quot;c&quot; &apos;d&apos; &amp; &x;\nZeta finale");
  // Notes that are not well-formed XML are still scanned for their text elements, as one line.
  const Voci mal_formate = {
      {"word/footnotes.xml",
       note_a_mano.substr(0, note_a_mano.size() - std::string("</w:footnotes>").size())},
      {"word/endnotes.xml", note("endnotes", paragrafo({"Zeta finale"}))},
  };
  // Cutting off the closing root tag leads to the scan, which gives a different result: elements
  // are joined by a space, the tab is lost, and the known references are resolved while &x; alone
  // stays as written. The endnotes are read as before.
  EXPECT_EQ(testo_di(prova::docx(paragrafo({"Corpo"}), mal_formate)),
            "Corpo\nEpsilon &lt; <b> \"c\" 'd' & &x;\nZeta finale");
  // A notes part that is not UTF-8 adds nothing.
  EXPECT_EQ(testo_di(prova::docx(paragrafo({"Corpo"}),
                                 {{"word/footnotes.xml", note("footnotes", paragrafo({"caff\xE8"}))}})),
            "Corpo");
}

TEST(Docx, PacchettoOltreIlLimiteDiVoci) {
  Voci voci = prova::voci_docx(paragrafo({"Alfa corpo"}) + eliminato("Mario Rossi"),
                               {{"docProps/core.xml", NOTE_CON_AUTORE}});
  // Pads the package with empty parts up to 5,001 entries, one above the limit.
  for (int i = 0; voci.size() < 5001; ++i)
    voci.emplace_back("customXml/item" + std::to_string(i) + ".xml", "");
  const auto oltre = carica_docx(prova::zip_con(voci));
  ASSERT_TRUE(oltre.has_value());
  EXPECT_EQ(oltre->text, "Alfa corpo");
  // Above the limit the body is still returned, but the deleted text and the properties are
  // skipped, and the gap has to be reported in copertura instead of failing the load.
  EXPECT_EQ(oltre->copertura, Copertura::da({{TipoLacuna::lettura_troncata,
                                              "testo eliminato nelle revisioni e proprietà del documento",
                                              "il file contiene 5001 parti interne (il limite è 5000)"}}));
  // Removes one filler part, leaving exactly 5,000 entries: the limit itself is still accepted,
  // and the two blocks come back.
  voci.pop_back();
  EXPECT_EQ(
      testo_di(prova::zip_con(voci)),
      "Alfa corpo\n\n[Testo eliminato nelle revisioni]\nMario Rossi\n\n[Metadati del documento]\nAutore: "
      "Anna Verdi");
}

TEST(Docx, Errori) {
  // A document part of a little over 30 MiB that claims a few bytes.
  prova::VoceGrezza enorme = prova::deflata(
      "word/document.xml", parte_w("document", paragrafo({std::string(ooxml::LIMITE_PARTE, 'a')})));
  // Set after compression, so the entry declares 100 bytes while its data inflates to more than
  // the limit. The expected error therefore depends on the real inflated size and not on the
  // declared one.
  enorme.dichiarata = 100;
  struct Caso {
    const char* nome;
    std::string byte;
    DocumentError::Tipo tipo;
    std::string dettaglio;
  };
  // A malformed header makes the whole load fail, unlike malformed notes. The oversized part is a
  // SafetyLimit and not an Unreadable error, and the blank document gives NoText with an empty
  // detail.
  const Caso casi[] = {
      {"non è uno zip", "PK\x03\x04 non proprio", DocumentError::Tipo::Unreadable,
       "pacchetto zip non valido"},
      {"senza documento", prova::zip_con({{"word/altro.xml", "<a/>"}}), DocumentError::Tipo::Unreadable,
       "parte principale del documento assente"},
      {"documento mal formato", prova::zip_con({{"word/document.xml", "<w:document><w:body></w:document>"}}),
       DocumentError::Tipo::Unreadable, "parte XML del documento non ben formata"},
      {"testata mal formata",
       prova::docx("<w:sectPr><w:headerReference r:id=\"rId1\"/></w:sectPr>",
                   {{"word/_rels/document.xml.rels", prova::relazioni({{"header", "header1.xml"}})},
                    {"word/header1.xml", "<w:hdr><w:p></w:hdr>"}}),
       DocumentError::Tipo::Unreadable, "parte XML del documento non ben formata"},
      {"documento oltre 30 MB", prova::zip_a_mano({enorme}), DocumentError::Tipo::SafetyLimit,
       "una parte interna supera 30 MB decompressa"},
      {"solo spazi", prova::docx(paragrafo({"  ", "\t"})), DocumentError::Tipo::NoText, ""},
  };
  for (const Caso& caso : casi) {
    const auto caricato = carica_docx(caso.byte);
    // ASSERT and not EXPECT, because the lines after it read error(), which needs a failed result.
    ASSERT_FALSE(caricato.has_value()) << caso.nome;
    EXPECT_EQ(caricato.error().tipo(), caso.tipo) << caso.nome;
    EXPECT_EQ(caricato.error().dettaglio(), caso.dettaglio) << caso.nome;
  }
}

TEST(Docx, DocumentoPrincipaleDalleRelazioniEPagine) {
  const std::string tremila(3000, 'a');
  // The main part has an unusual path and is reached through the package relationships; the
  // leading slash makes the target relative to the package root.
  const Voci voci = {
      {"_rels/.rels", prova::relazioni({{"officeDocument", "/testo/principale.xml"}})},
      {"testo/principale.xml",
       parte_w("document", "<w:body>" + paragrafo({tremila}) + paragrafo({"b"}) + "</w:body>")},
  };
  const auto caricato = carica_docx(prova::zip_con(voci));
  ASSERT_TRUE(caricato.has_value()) << caricato.error().dettaglio();
  EXPECT_EQ(caricato->text, tremila + "\nb");
  // 3,000 letters, a line break and "b" make 3,002, just over one page of 3,000.
  EXPECT_EQ(caricato->pages, 2u);
  EXPECT_TRUE(caricato->pages_estimated);
  EXPECT_EQ(caricato->format, DocumentFormat::Docx);
  EXPECT_EQ(caricato->copertura.esito(), Copertura::Esito::Completa);
  EXPECT_TRUE(caricato->avvisi.empty());
}

// Files written by python-docx (tests/data/genera_docx.py): the text is what a reader of the
// document sees, line for line, before the properties block.
TEST(Docx, FileDiUnProduttore) {
  struct Caso {
    const char* file;
    std::string atteso;
  };
  const Caso casi[] = {
      {"lettera_python_docx.docx",
       "Gentile cliente,\nCodice fiscale: RSSMRA85T10H501O\nIBAN: IT60X0542811101000000123456\nResidente a "
       "Milano\nCodice fiscale RSSMRA85T10H501O del sig. Mario Rossi.\nData:\t10/12/2024\nVia Roma 1\n20121 "
       "Milano\nResto della lettera, con i saluti di Giulia Bianchi\nFirma del cliente: ______\nFirma del "
       "cliente: ______"},
      {"tabella_python_docx.docx",
       "Elenco dei clienti\nNome\tCodice fiscale\tTelefono\nMario Rossi\tRSSMRA85T10H501O\t347 123 "
       "4567\nAnna Verdi\tVRDNNA90A41F205X\t333 765 4321\nFine elenco."},
  };
  for (const Caso& caso : casi) {
    const auto caricato = load(std::filesystem::path(MIRVESSA_TEST_DATA_DIR) / caso.file);
    ASSERT_TRUE(caricato.has_value()) << caso.file;
    const std::string& testo = caricato->text;
    // Cuts the text before the metadata block, so the expected strings need not contain the
    // properties. If there is no such block, find returns npos and the whole text is compared.
    EXPECT_EQ(testo.substr(0, testo.find("\n\n[Metadati del documento]")), caso.atteso) << caso.file;
    EXPECT_EQ(caricato->copertura.esito(), Copertura::Esito::Completa) << caso.file;
  }
}

}  // namespace
}  // namespace mirvessa::documents
