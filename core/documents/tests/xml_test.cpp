/*
 * Checks the XML reading used for Office parts: text by paragraph, flat name and value pairs,
 * attributes of chosen elements, character references and the event reader. The functions treat
 * broken input differently: `paragrafi` returns nothing at all, while `coppie` and `attributi_di`
 * return what came before the error. Entities declared in a DTD are not expanded; text holding a
 * reference that cannot be resolved stays as written.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "documents/ooxml.h"
#include "documents/xml.h"

namespace mirvessa::documents::ooxml {
namespace {

using Paragrafi = std::optional<std::vector<std::string>>;
using Coppie = std::vector<std::pair<std::string, std::string>>;

// The `t` element adds one level to the `p` elements, so 999 gives a depth of 1000, which is
// accepted, and 1000 gives 1001, which is refused.
std::string annidati(std::size_t livelli) {
  std::string xml;
  for (std::size_t i = 0; i < livelli; ++i) xml += "<p>";
  xml += "<t>fondo</t>";
  for (std::size_t i = 0; i < livelli; ++i) xml += "</p>";
  return xml;
}

TEST(Paragrafi, TestiDeiRunUnitiPerParagrafo) {
  struct Caso {
    const char* nome;
    std::string xml;
    Paragrafi atteso;
  };
  // A break counts as one space and spaces are not merged, so `Ciao`, the break and ` mondo` give
  // two spaces. Paragraphs with no text or only blanks are dropped. In the case with `]` inside
  // the DTD, a search for the first `]>` would stop within the comment. In the last case the `>`
  // is inside a quoted value, so the tag never ends.
  const Caso casi[] = {
      {"a capo tra due run", "<p><r><t>Ciao</t></r><r><br/><t> mondo</t></r></p>",
       std::vector<std::string>{"Ciao  mondo"}},
      {"elemento non chiuso", "<p><r><t>Ciao</t></r>", std::nullopt},
      {"chiusura sbagliata", "<p><t>Ciao</r></p>", std::nullopt},
      {"chiusura senza apertura", "<p><t>Ciao</t></p></p>", std::nullopt},
      {"testo fuori da un elemento di testo", "<p>fuori<t>dentro</t> ancora</p>",
       std::vector<std::string>{"dentro"}},
      {"prefissi e paragrafi vuoti",
       "<w:body><w:p><w:r><w:t>uno</w:t></w:r></w:p><w:p/><w:p><w:t> "
       "</w:t></w:p><w:p><w:t>due</w:t></w:p></w:body>",
       std::vector<std::string>{"uno", "due"}},
      {"riferimenti e CDATA", "<p><t>&lt;a&gt; &amp; &#232;</t><t><![CDATA[<b>]]></t></p>",
       std::vector<std::string>{"<a> & è<b>"}},
      {"riferimento sconosciuto resta com'è", "<p><t>&amp; &e;</t></p>",
       std::vector<std::string>{"&amp; &e;"}},
      {"commenti, istruzioni e dichiarazione saltati",
       "<?xml version=\"1.0\"?><!-- <p><t>no</t></p> --><!DOCTYPE p><p><?pi x?><t>sì</t></p>",
       std::vector<std::string>{"sì"}},
      {"entità del DTD non espansa", "<!DOCTYPE a [<!ENTITY e \"x\">]><p><t>&e;</t></p>",
       std::vector<std::string>{"&e;"}},
      {"sottoinsieme interno con ] nei commenti e nelle stringhe",
       "<!DOCTYPE a [<!-- ]> --><!ENTITY e \"]>\">]><p><t>ok</t></p>", std::vector<std::string>{"ok"}},
      {"1000 livelli", annidati(999), std::vector<std::string>{"fondo"}},
      {"oltre 1000 livelli", annidati(1000), std::nullopt},
      {"markup rotto", "<p><t>a</t><</p>", std::nullopt},
      {"commento non chiuso", "<p><t>a</t></p><!--", std::nullopt},
      {"tag non chiuso", "<p><t a=\"x>\"", std::nullopt},
  };
  for (const Caso& caso : casi) EXPECT_EQ(paragrafi(caso.xml, "p", "t"), caso.atteso) << caso.nome;
}

TEST(Paragrafi, LaBombaDiEntitaNonSiEspande) {
  std::string dtd = "<!DOCTYPE bomba [<!ENTITY lol0 \"lol\">";
  // Each entity holds ten of the one before, so expanding lol9 would give 1,000,000,000 copies of
  // `lol`, about 3 GB.
  for (int i = 1; i < 10; ++i) {
    dtd += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) dtd += "&lol" + std::to_string(i - 1) + ";";
    dtd += "\">";
  }
  dtd += "]>";
  const auto letti = paragrafi(dtd + "<p><t>&lol9;</t></p>", "p", "t");
  EXPECT_EQ(letti, (std::vector<std::string>{"&lol9;"}));
  // Attribute values and element text are both checked, since either could hold the reference.
  EXPECT_EQ(coppie(dtd + "<a x=\"&lol9;\">&lol9;</a>"), (Coppie{{"x", "&lol9;"}, {"a", "&lol9;"}}));
}

TEST(Coppie, AttributiETestiInOrdine) {
  struct Caso {
    const char* nome;
    std::string xml;
    Coppie atteso;
  };
  // Attributes come before the element's text, names lose their prefix and values are trimmed.
  // Text in an RDF list is filed under the property around it, so both items carry `subject`. A
  // repeated, badly named or unquoted attribute is skipped without losing the ones after it. One
  // bad reference leaves the whole text raw: `&#x41;` is not turned into A beside `&#0;`.
  const Caso casi[] = {
      {"attributo e testo", "<a x=\" 1 \">v</a>", {{"x", "1"}, {"a", "v"}}},
      {"dichiarazione di spazio dei nomi",
       "<cp:coreProperties "
       "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:creator>Anna</dc:creator></cp:coreProperties>",
       {{"dc", "http://purl.org/dc/elements/1.1/"}, {"creator", "Anna"}}},
      {"lista RDF sotto il nome della proprietà",
       "<dc:subject><rdf:Bag><rdf:li>uno</rdf:li><rdf:li> due </rdf:li></rdf:Bag></dc:subject>",
       {{"subject", "uno"}, {"subject", "due"}}},
      {"valori vuoti saltati", "<a x=\"  \" y=''>  \n </a>", {}},
      {"testo senza elemento aperto", "fuori<a/>", {}},
      {"attributi rifiutati saltati, elemento tenuto",
       "<a x=\"1\" x=\"2\" 9z=\"3\" y=4 w='5'>t</a>",
       {{"x", "1"}, {"w", "5"}, {"a", "t"}}},
      {"errore di lettura: quel che c'era prima",
       "<a k=\"1\">uno</b><a k=\"2\">due</a>",
       {{"k", "1"}, {"a", "uno"}}},
      {"riferimenti nei valori",
       "<a t=\"&quot;A&amp;B&quot;\">&#x41;&#0;</a>",
       {{"t", "\"A&B\""}, {"a", "&#x41;&#0;"}}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(coppie(caso.xml), caso.atteso) << caso.nome;
}

// Each text repeats its element's name: a long name over many short texts must not make the list grow
// with the square of the input.
TEST(Coppie, NomeLungoSuMoltiTestiBrevi) {
  // The input is about 200,000 bytes: a name of 100,000 and 20,000 pieces of 5 bytes. Repeating
  // the name for each text would produce about 2 GB.
  std::string xml = "<" + std::string(100'000, 'n') + ">";
  for (int i = 0; i < 20'000; ++i) xml += "x<b/>";
  const Coppie trovate = coppie(xml);
  std::size_t prodotti = 0;
  for (const auto& [nome, valore] : trovate) prodotti += nome.size() + valore.size();
  ASSERT_FALSE(trovate.empty());
  // The limit cuts the list short, not the names: the first pair is complete.
  EXPECT_EQ(trovate.front(), (std::pair<std::string, std::string>{std::string(100'000, 'n'), "x"}));
  EXPECT_LE(prodotti, LIMITE_COPPIE_PER_BYTE * xml.size() + LIMITE_COPPIE_BASE);
}

TEST(AttributiDi, ElementiPerNomeLocale) {
  // Elements match without their prefix, so `pr:Relationship` is found, but attribute names keep
  // theirs, as `r:Target` shows. The first of two equal attributes wins, one without a value is
  // skipped, and elements after the root has closed are still read.
  const std::string xml =
      "<Relationships><Relationship Id=\"rId1\" r:Target=\"a&amp;b.xml\"/><Other Id=\"x\"/>"
      "<pr:Relationship Id=\"rId2\" Id=\"doppio\" bad/></Relationships><Relationship Id=\"dopo\"/>";
  const std::vector<ListaAttributi> atteso = {
      {{"Id", "rId1"}, {"r:Target", "a&b.xml"}},
      {{"Id", "rId2"}},
      {{"Id", "dopo"}},
  };
  EXPECT_EQ(attributi_di(xml, "Relationship"), atteso);
  // A read error ends the walk with what was collected.
  EXPECT_EQ(attributi_di("<a k=\"1\"/></b><a k=\"2\"/>", "a"), (std::vector<ListaAttributi>{{{"k", "1"}}}));
  EXPECT_TRUE(attributi_di("", "a").empty());
}

TEST(RiferimentiXml, SoloPredefinitiECaratteriXml) {
  struct Caso {
    const char* testo;
    std::optional<std::string> atteso;
  };
  // One reference that cannot be resolved, or a bare ampersand, makes the whole call return
  // nothing. Zero, the surrogate D800 and values above 10FFFF are not XML characters, and `nbsp`
  // is not among the five names XML predefines.
  const Caso casi[] = {
      {"&lt;&gt;&amp;&quot;&apos;", "<>&\"'"},
      {"&#233;&#xE8;&#x1F600;", "éè\U0001F600"},
      {"&#0;", std::nullopt},
      {"&#xD800;", std::nullopt},
      {"&#x110000;", std::nullopt},
      {"&nbsp;", std::nullopt},
      {"a & b", std::nullopt},
      {"&#;", std::nullopt},
      {"senza riferimenti", "senza riferimenti"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(xml::risolvi_riferimenti(caso.testo), caso.atteso) << caso.testo;
  // Here the failed resolution shows as raw text: `&x;` is unknown, so `&amp;` stays too. The lone
  // E8 byte is not valid UTF-8 and becomes U+FFFD in both functions.
  EXPECT_EQ(testo_di("caff\xE8 &amp; &x;"), "caff\uFFFD &amp; &x;");
  EXPECT_EQ(valore_attr({"k", "caff\xE8 &amp;"}), "caff\uFFFD &");
}

TEST(LettoreXml, EventiEProfondita) {
  xml::Lettore lettore("<a x='1'><b/>t<![CDATA[c]]></a>");
  struct Atteso {
    xml::Evento evento;
    const char* contenuto;
    std::size_t profondita;
  };
  // The depth is the one after the event: an opening tag already counts itself, a closing tag no
  // longer does, and an empty element leaves it unchanged. The end event is listed twice because
  // asking again must repeat it.
  const Atteso attesi[] = {
      {xml::Evento::Inizio, "a", 1},   {xml::Evento::Vuoto, "b", 1}, {xml::Evento::Testo, "t", 1},
      {xml::Evento::CData, "c", 1},    {xml::Evento::Fine, "a", 0},  {xml::Evento::FineTesto, "", 0},
      {xml::Evento::FineTesto, "", 0},
  };
  for (const Atteso& atteso : attesi) {
    // The call to `prossimo` must come first, as content and depth describe the event it has just
    // returned.
    EXPECT_EQ(lettore.prossimo(), atteso.evento);
    EXPECT_EQ(lettore.contenuto(), atteso.contenuto);
    EXPECT_EQ(lettore.profondita(), atteso.profondita);
  }
}

}  // namespace
}  // namespace mirvessa::documents::ooxml
