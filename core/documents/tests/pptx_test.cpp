/*
 * Checks how a PPTX package becomes one plain text with slide headings, notes, comments and
 * metadata. The helpers write small XML parts as strings and gather them as name and content
 * pairs; the pairs are zipped in memory and handed to the loader, and the result is compared with
 * a literal text. Where a test needs headers that the archive writer would not produce, such as an
 * encrypted entry, it builds the archive byte by byte instead. The last test skips the package and
 * calls the comment functions directly.
 */
#include "documents/pptx.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zip_di_prova.h"

namespace mirvessa::documents {
namespace {

using prova::Voci;

// The `r` prefix is needed by the `r:id` attributes of the slide list, `a` by the paragraphs and
// `p` by the root elements.
constexpr std::string_view NS =
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
    "xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// Texts go in unescaped, so a caller that wants an ampersand must write `&amp;`. An empty list
// gives an empty string, which is how the tests make a slide without text.
std::string paragrafi_a(const std::vector<std::string>& testi) {
  std::string xml;
  for (const std::string& testo : testi) xml += "<a:p><a:r><a:t>" + testo + "</a:t></a:r></a:p>";
  return xml;
}

// `attributi` is pasted into the root tag as written, for example `show="0"`, and the separating
// space is added only when there is something to paste.
std::string slide(const std::vector<std::string>& testi, std::string_view attributi = "") {
  return "<p:sld " + std::string(NS) + (attributi.empty() ? "" : " ") + std::string(attributi) +
         "><p:cSld><p:spTree><p:sp><p:txBody>" + paragrafi_a(testi) +
         "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
}

// No shape is marked as a slide number placeholder, so a page number in these notes can be told
// from real text only by its content.
std::string note(const std::vector<std::string>& testi) {
  return "<p:notes " + std::string(NS) + "><p:cSld><p:spTree><p:sp><p:txBody>" + paragrafi_a(testi) +
         "</p:txBody></p:sp></p:spTree></p:cSld></p:notes>";
}

// The presentation part listing these slide parts (names under ppt/slides/), with its relationships.
Voci presentazione(const std::vector<std::string>& slide_elencate) {
  std::string elenco;
  std::vector<std::pair<std::string, std::string>> relazioni;
  // The ids must agree with `prova::relazioni`, which numbers its entries from rId1 in list order.
  // With slide3.xml first, both sides give it rId1, and its target `slides/slide3.xml` is relative
  // to `ppt/`. Adding a relationship of another kind before these would shift the numbers and
  // break the link.
  for (std::size_t i = 0; i < slide_elencate.size(); ++i) {
    elenco += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rId" + std::to_string(i + 1) + "\"/>";
    relazioni.emplace_back("slide", "slides/" + slide_elencate[i]);
  }
  return {{"ppt/presentation.xml", "<p:presentation " + std::string(NS) + "><p:sldIdLst>" + elenco +
                                       "</p:sldIdLst></p:presentation>"},
          {"ppt/_rels/presentation.xml.rels", prova::relazioni(relazioni)}};
}

// `a` is taken by value, so the caller's list stays unchanged. Names are not checked for
// duplicates.
Voci unisci(Voci a, const Voci& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::expected<LoadedDocument, DocumentError> carica(const Voci& voci) {
  return pptx::carica(prova::zip_con(voci));
}

// A failed load becomes a string too, so a comparison in a test fails with the error's own words
// instead of reading a missing value.
std::string testo(const Voci& voci) {
  const auto caricato = carica(voci);
  return caricato ? caricato->text
                  : "errore: " + caricato.error().testo() + " " + caricato.error().dettaglio();
}

// The number in a heading is the position in the presentation's list, not the one in the file
// name: with the order 3, 1, 2 the text of slide3.xml stands under Slide 1. A slide missing from
// the list follows the listed ones and takes the next number, so slide7.xml becomes Slide 4.
// Without a presentation part the file numbers decide: 2 comes before 10, which neither a text
// sort nor the archive order would give, and slideX.xml is no slide.
TEST(Pptx, OrdineDellaPresentazioneENumeriPerPosizione) {
  const Voci slide_tre = {{"ppt/slides/slide1.xml", slide({"Prima"})},
                          {"ppt/slides/slide2.xml", slide({"Seconda"})},
                          {"ppt/slides/slide3.xml", slide({"Terza"})}};
  struct Caso {
    const char* nome;
    Voci voci;
    std::string atteso;
  };
  const Caso casi[] = {
      {"elenco 3, 1, 2", unisci(presentazione({"slide3.xml", "slide1.xml", "slide2.xml"}), slide_tre),
       "=== Slide 1 ===\nTerza\n\n=== Slide 2 ===\nPrima\n\n=== Slide 3 ===\nSeconda"},
      {"slide7 non elencata dopo le tre elencate",
       unisci(unisci(presentazione({"slide1.xml", "slide2.xml", "slide3.xml"}), slide_tre),
              {{"ppt/slides/slide7.xml", slide({"Settima"})}}),
       "=== Slide 1 ===\nPrima\n\n=== Slide 2 ===\nSeconda\n\n=== Slide 3 ===\nTerza\n\n"
       "=== Slide 4 (presente nel file ma non nell'elenco delle slide) ===\nSettima"},
      {"senza presentazione: ordine numerico, nessuna nota nell'intestazione",
       {{"ppt/slides/slide10.xml", slide({"Dieci"})},
        {"ppt/slides/slide2.xml", slide({"Due"})},
        {"ppt/slides/slideX.xml", slide({"non una slide"})}},
       "=== Slide 1 ===\nDue\n\n=== Slide 2 ===\nDieci"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(testo(caso.voci), caso.atteso) << caso.nome;
  // The text alone does not show the page count, so the first case is loaded again to check that
  // three slides give three exact pages.
  const auto caricato = carica(casi[0].voci);
  ASSERT_TRUE(caricato);
  EXPECT_EQ(caricato->pages, 3u);
  EXPECT_FALSE(caricato->pages_estimated);
  EXPECT_EQ(caricato->format, DocumentFormat::Pptx);
}

// A hidden slide is still read in full; it differs by a mark in its heading and by one warning. Of
// the values tried, `0` hides the slide while `false` and `1` leave it visible.
TEST(Pptx, SlideNascostaLettaEAvvisata) {
  struct Caso {
    const char* show;
    bool nascosta;
  };
  const Caso casi[] = {{"0", true}, {"false", false}, {"1", false}};
  for (const Caso& caso : casi) {
    // The first slide has no `show` attribute and so also checks that a slide is visible by
    // default.
    const auto caricato =
        carica({{"ppt/slides/slide1.xml", slide({"Uno"})},
                {"ppt/slides/slide2.xml", slide({"Due"}, "show=\"" + std::string(caso.show) + "\"")}});
    ASSERT_TRUE(caricato) << caso.show;
    if (!caso.nascosta) {
      EXPECT_EQ(caricato->text, "=== Slide 1 ===\nUno\n\n=== Slide 2 ===\nDue") << caso.show;
      EXPECT_TRUE(caricato->avvisi.empty()) << caso.show;
      continue;
    }
    EXPECT_EQ(caricato->text,
              "=== Slide 1 ===\nUno\n\n=== Slide 2 (nascosta nel programma di origine) ===\nDue");
    ASSERT_EQ(caricato->avvisi.size(), 1u);
    // The whole JSON is compared, so a change to a key, to the key order or to the wording shown
    // to the user fails here.
    EXPECT_EQ(
        to_json(caricato->avvisi[0]).dump(),
        "{\"tipo\":\"contenuto_nascosto\",\"dove\":\"slide 2\",\"messaggio\":\"La slide 2 è nascosta nella "
        "presentazione: il suo testo è stato letto e verrà protetto, ma chi apre il file originale può "
        "mostrarla.\"}");
  }
}

TEST(Pptx, NoteCommentiSmartArtEContenutoScollegato) {
  // The bare numbers test one rule from several sides: 12 and 3 in notes are dropped as page
  // numbers, while 7 in the SmartArt stays. Slide 2 has nothing but such a number in its notes, so
  // even the notes heading is left out. Author ids come from two parts, `0` from the older list
  // and `{A1}` from the newer one; `9` is in neither, so that comment is printed without a name.
  const Voci voci = {
      {"ppt/slides/slide1.xml", slide({"Titolo"})},
      {"ppt/slides/_rels/slide1.xml.rels", prova::relazioni({{"notesSlide", "../notesSlides/notesSlide1.xml"},
                                                             {"comments", "../comments/comment1.xml"},
                                                             {"diagramData", "../diagrams/data1.xml"}})},
      {"ppt/notesSlides/notesSlide1.xml", note({"Dire il nome del cliente", "12"})},
      {"ppt/comments/comment1.xml",
       "<p:cmLst " + std::string(NS) +
           "><p:cm authorId=\"0\"><p:text>Controllare &amp; correggere</p:text></p:cm>"
           "<p:cm authorId=\"9\"><p:text>Sconosciuto</p:text></p:cm></p:cmLst>"},
      {"ppt/diagrams/data1.xml", "<dgm:dataModel xmlns:dgm=\"d\" xmlns:a=\"a\"><dgm:ptLst><dgm:pt><dgm:t>" +
                                     paragrafi_a({"Fase uno", "7"}) +
                                     "</dgm:t></dgm:pt></dgm:ptLst></dgm:dataModel>"},
      {"ppt/slides/slide2.xml", slide({"Seconda"})},
      {"ppt/slides/_rels/slide2.xml.rels",
       prova::relazioni({{"notesSlide", "../notesSlides/notesSlide2.xml"}})},
      {"ppt/notesSlides/notesSlide2.xml", note({"12"})},
      {"ppt/notesSlides/notesSlide9.xml", note({"Nota orfana", "3"})},
      {"ppt/commentAuthors.xml", "<p:cmAuthorLst " + std::string(NS) +
                                     "><p:cmAuthor id=\"0\" name=\"Anna\" initials=\"A\"/></p:cmAuthorLst>"},
      {"ppt/authors.xml",
       "<p188:authorLst xmlns:p188=\"p\"><p188:author id=\"{A1}\" name=\"Bruno Neri\"/></p188:authorLst>"},
      {"ppt/comments/modernComment_1.xml",
       "<p188:cmLst xmlns:p188=\"p\" xmlns:a=\"a\"><p188:cm id=\"{C}\" authorId=\"{A1}\"><p188:txBody>" +
           paragrafi_a({"Nuovo", "formato"}) + "</p188:txBody></p188:cm></p188:cmLst>"},
  };
  EXPECT_EQ(
      testo(voci),
      "=== Slide 1 ===\nTitolo\n[Note del relatore]\nDire il nome del cliente\n[Commento di Anna] "
      "Controllare & "
      "correggere\n[Commento] Sconosciuto\n[Testo SmartArt]\nFase uno\n7\n\n=== Slide 2 ===\nSeconda\n\n"
      "=== Testo presente nel file ma non collegato a una slide ===\nNota orfana\n"
      "[Commento di Bruno Neri] Nuovo formato\n\n"
      "[Metadati del documento]\nAutore dei commenti: Anna\nAutore dei commenti: Bruno Neri");
}

// The dropped number need not match the slide: 12 goes away although this is slide 1. Four digits
// are kept as content.
TEST(Pptx, NumeroDiPaginaNelleNote) {
  struct Caso {
    const char* nota;
    const char* atteso;
  };
  const Caso casi[] = {{"12", "=== Slide 1 ===\nS"},
                       {"1234", "=== Slide 1 ===\nS\n[Note del relatore]\n1234"}};
  for (const Caso& caso : casi) {
    EXPECT_EQ(testo({{"ppt/slides/slide1.xml", slide({"S"})},
                     {"ppt/slides/_rels/slide1.xml.rels",
                      prova::relazioni({{"notesSlide", "../notesSlides/n.xml"}})},
                     {"ppt/notesSlides/n.xml", note({caso.nota})}}),
              caso.atteso)
        << caso.nota;
  }
}

TEST(Pptx, RelazioneEsternaMaiLetta) {
  std::string relazioni = prova::relazioni({{"notesSlide", "../notesSlides/notesSlide1.xml"}});
  // The first `/>` closes the single Relationship element, since the XML declaration before it
  // ends in `?>`. The attribute therefore lands inside the right tag.
  relazioni.insert(relazioni.find("/>"), " TargetMode=\"External\"");
  // The part exists, so it is still found, but only as text linked to no slide.
  EXPECT_EQ(testo({{"ppt/slides/slide1.xml", slide({"S"})},
                   {"ppt/slides/_rels/slide1.xml.rels", relazioni},
                   {"ppt/notesSlides/notesSlide1.xml", note({"fuori"})}}),
            "=== Slide 1 ===\nS\n\n=== Testo presente nel file ma non collegato a una slide ===\nfuori");
}

// A broken part does not fail the load. Slide 1 keeps its heading with nothing under it, so slide
// 2 keeps its number, and the readable half of the broken slide, `rotto`, is not printed.
TEST(Pptx, PartiMalformateDiventanoLacune) {
  const auto caricato = carica({
      {"ppt/slides/slide1.xml", "<p:sld " + std::string(NS) + "><a:p><a:t>rotto</a:p></p:sld>"},
      {"ppt/slides/_rels/slide1.xml.rels", prova::relazioni({{"notesSlide", "../notesSlides/n.xml"},
                                                             {"comments", "../comments/c.xml"},
                                                             {"diagramData", "../diagrams/data1.xml"}})},
      {"ppt/notesSlides/n.xml", "<p:notes><a:p>"},
      {"ppt/comments/c.xml", "<p:cmLst><p:cm><p:text>x</p:cm>"},
      {"ppt/diagrams/data1.xml", "<dgm:dataModel>"},
      {"ppt/slides/slide2.xml", slide({"Buona"})},
  });
  ASSERT_TRUE(caricato);
  EXPECT_EQ(caricato->text, "=== Slide 1 ===\n\n=== Slide 2 ===\nBuona");
  std::vector<std::string> dove;
  for (const Lacuna& lacuna : caricato->copertura.lacune())
    dove.push_back(lacuna.dove + ": " + lacuna.motivo);
  // Order matters in this comparison: the slide's own gap comes first, then its notes, then its
  // comments.
  EXPECT_EQ(dove,
            (std::vector<std::string>{"slide 1: il contenuto della slide non si è lasciato leggere",
                                      "note della slide 1: le note non si sono lasciate leggere",
                                      "commenti della slide 1: i commenti non si sono lasciati leggere"}));
}

TEST(Pptx, SenzaSlideSenzaTestoEPagine) {
  const std::string titolo =
      "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Bilancio "
      "Rossi</dc:title></cp:coreProperties>";
  // The presentation part exists but lists nothing, and there is no slide file either. This is an
  // unreadable document, distinct from slides without text below.
  const auto nessuna = carica({{"ppt/presentation.xml", "<p:presentation/>"}});
  ASSERT_FALSE(nessuna);
  EXPECT_EQ(nessuna.error(), DocumentError::unreadable("nessuna slide nel pacchetto"));

  // A title in the metadata is enough for the load to succeed. The heading of the empty slide is
  // then left out.
  EXPECT_EQ(testo({{"ppt/slides/slide1.xml", slide({})}, {"docProps/core.xml", titolo}}),
            "[Metadati del documento]\nTitolo: Bilancio Rossi");
  const auto vuota = carica({{"ppt/slides/slide1.xml", slide({})}});
  ASSERT_FALSE(vuota);
  EXPECT_EQ(vuota.error(), DocumentError::no_text());

  // The second listed slide is in the directory but cannot be opened: it is encrypted.
  const Voci voci =
      unisci(presentazione({"slide1.xml", "slide2.xml", "slide3.xml"}),
             {{"ppt/slides/slide1.xml", slide({"Uno"})}, {"ppt/slides/slide3.xml", slide({"Tre"})}});
  // This entry must come first, because the flag bytes patched below are found by position. Its
  // CRC and size are true, so the encryption flag is what keeps it from being opened.
  std::vector<prova::VoceGrezza> grezze = {{"ppt/slides/slide2.xml", "xx", 0, prova::crc_di("xx"), 2}};
  for (const auto& [nome, dati] : voci) {
    grezze.push_back({nome, dati, 0, prova::crc_di(dati), static_cast<std::uint32_t>(dati.size())});
  }
  std::string byte = prova::zip_a_mano(grezze);
  // The flags follow the 4-byte signature and a 2-byte version in a local header, hence offset 6.
  // A directory entry has two version fields, hence 8. Bit 0 means encrypted, and both copies are
  // set so that the headers agree.
  byte[6] = 1;                            // flags of the first local header
  byte[byte.find("PK\x01\x02") + 8] = 1;  // and of its directory entry
  const auto caricato = pptx::carica(byte);
  ASSERT_TRUE(caricato) << caricato.error().testo() << caricato.error().dettaglio();
  EXPECT_EQ(caricato->text, "=== Slide 1 ===\nUno\n\n=== Slide 3 ===\nTre");
  // The unreadable slide still counts as a page, and slide 3 keeps its number.
  EXPECT_EQ(caricato->pages, 3u);
}

TEST(Pptx, LimitiDelPacchetto) {
  // 31 MiB is 32,505,856 bytes, above 30 MB whether a MB is counted as 1,000,000 or 1,048,576
  // bytes.
  const std::string zeri = prova::deflate_di_zeri(31);
  const auto voce_grande = [&](std::string nome) {
    return prova::VoceGrezza{std::move(nome), zeri, 8, 0, 31u << 20};
  };
  const auto in_chiaro = [](std::string nome, std::string dati) {
    // CRC and size are taken before the braces below, which are evaluated left to right and would
    // move `dati` away first.
    const auto crc = prova::crc_di(dati);
    const auto dimensione = static_cast<std::uint32_t>(dati.size());
    return prova::VoceGrezza{std::move(nome), std::move(dati), 0, crc, dimensione};
  };
  // A slide part over the limit ends the load.
  const auto grande = pptx::carica(prova::zip_a_mano({voce_grande("ppt/slides/slide1.xml")}));
  ASSERT_FALSE(grande);
  EXPECT_EQ(grande.error(), DocumentError::safety_limit("una parte interna supera 30 MB decompressa"));
  // The same on a slide's relationship part only costs the slide its notes.
  const auto relazioni = pptx::carica(prova::zip_a_mano({in_chiaro("ppt/slides/slide1.xml", slide({"Resta"})),
                                                         voce_grande("ppt/slides/_rels/slide1.xml.rels")}));
  ASSERT_TRUE(relazioni);
  EXPECT_EQ(relazioni->text, "=== Slide 1 ===\nResta");
}

// Both comment forms are read: a plain `p:text`, trimmed, and a body of paragraphs, joined by a
// space. A missing author id becomes an empty string, and a comment without text gives no entry.
// The run holding the unknown reference is left out whole, while the next one in the same
// paragraph is kept.
TEST(Pptx, CommentiERighe) {
  const auto commenti = pptx::commenti_da(
      "<p:cmLst><p:cm authorId=\"3\"><p:text>  vecchio  </p:text></p:cm><p:cm><p:txBody><a:p><a:t>senza</a:t>"
      "</a:p><a:p><a:t>autore &bogus;</a:t><a:t>fine</a:t></a:p></p:txBody></p:cm><p:cm "
      "authorId=\"1\"/></p:cmLst>");
  ASSERT_TRUE(commenti);
  EXPECT_EQ(*commenti, (std::vector<pptx::Commento>{{"3", "vecchio"}, {"", "senza fine"}}));
  // Mismatched tags give no value at all, not the comments read so far.
  EXPECT_FALSE(pptx::commenti_da("<p:cmLst><p:cm></p:text>"));
  const std::unordered_map<std::string, std::string> autori = {{"3", "Anna"}};
  EXPECT_EQ(pptx::commento_riga(autori, "3", "testo"), "[Commento di Anna] testo");
  EXPECT_EQ(pptx::commento_riga(autori, "4", "testo"), "[Commento] testo");
}

}  // namespace
}  // namespace mirvessa::documents
