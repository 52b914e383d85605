/*
 * Follows a document's properties from their source to the lines added after the extracted text.
 * da_ooxml and da_pdf turn Office XML parts, or a PDF's Info entries and XMP packet, into ordered
 * label and value pairs; blocco tidies the pairs into an optional headed block, and accoda joins
 * that block to the text. The two extraction tests compare the raw pairs first and the finished
 * block second, which shows the stage where a difference arises.
 */
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "documents/metadati.h"

namespace mirvessa::documents::metadati {
namespace {

using namespace std::string_literals;
using Coppie = std::vector<Coppia>;

TEST(Blocco, RigheNormalizzateSenzaRipetizioni) {
  struct Caso {
    const char* nome;
    Coppie coppie;
    std::optional<std::string> atteso;
  };
  // Values are trimmed and their inner whitespace runs, no-break space included, shrink to one
  // space before rows are compared. A row is a repeat only when label and value both match, so
  // Anna survives under two labels. Values that end up empty drop out, and with no rows left the
  // result is nullopt, not a bare heading.
  const Caso casi[] = {
      {"stesso autore con spazi",
       {{"Autore", "Anna Verdi"}, {"Autore", "  Anna Verdi  "}},
       "[Metadati del documento]\nAutore: Anna Verdi"},
      {"valore di soli spazi e a capo", {{"Titolo", " \n \n "}}, std::nullopt},
      {"nessuna coppia", {}, std::nullopt},
      {"spazi interni ridotti a uno",
       {{"Titolo", "Relazione\n\tsu\u00A0Roma"}, {"Azienda", "ACME"}},
       "[Metadati del documento]\nTitolo: Relazione su Roma\nAzienda: ACME"},
      {"stesso valore, etichette diverse",
       {{"Autore", "Anna"}, {"Ultima modifica di", "Anna"}},
       "[Metadati del documento]\nAutore: Anna\nUltima modifica di: Anna"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(blocco(INTESTAZIONE_DOCUMENTO, caso.coppie), caso.atteso) << caso.nome;
  }
}

TEST(Accoda, RigaVuotaSoloDopoUnTesto) {
  const std::optional<std::string> b = "[Metadati del documento]\nAutore: Anna Verdi";
  struct Caso {
    std::string testo;
    std::optional<std::string> blocco;
    std::string atteso;
  };
  // Text made of whitespace alone gets no blank line but keeps its own characters: " \n" is
  // followed at once by the block.
  const Caso casi[] = {
      {"", b, *b},
      {"testo", b, "testo\n\n" + *b},
      {" \n", b, " \n" + *b},
      {"testo", std::nullopt, "testo"},
  };
  // Taken by value because accoda changes its first argument in place.
  for (Caso caso : casi) {
    accoda(caso.testo, caso.blocco);
    EXPECT_EQ(caso.testo, caso.atteso);
  }
}

TEST(StringaPdf, MarcheELatin1) {
  struct Caso {
    std::string byte;
    std::string atteso;
  };
  // FE FF selects big-endian UTF-16 and EF BB BF selects UTF-8; bytes without a mark read as
  // Latin-1, so a lone FE is þ. An odd last byte in UTF-16 is dropped. The s suffix keeps the zero
  // bytes, which would end a plain literal.
  const Caso casi[] = {
      {"\xFE\xFF\x00\xE8"s, "è"},
      {"\xE8", "è"},
      {"\xEF\xBB\xBF"
       "caff\xC3\xA8",
       "caffè"},
      {"\xEF\xBB\xBF"
       "\xFF",
       "\uFFFD"},
      {"\xFE\xFF\x00\x41\x00"s, "A"},
      {"\xFE", "þ"},
      {"", ""},
  };
  for (const Caso& caso : casi) EXPECT_EQ(stringa_pdf(caso.byte), caso.atteso);
}

TEST(DaOoxml, ProprietaCoreEdEstese) {
  const std::string core =
      "<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Contratto</dc:title><dc:creator>Anna "
      "Verdi</dc:creator>"
      "<cp:lastModifiedBy>Luca Bianchi</cp:lastModifiedBy><dc:creator>Anna Verdi</dc:creator>"
      "<dc:creator>Marco Neri</dc:creator><cp:revision>3</cp:revision></cp:coreProperties>";
  const std::string app = "<Properties><Manager>Paola</Manager><Company>ACME S.p.A.</Company></Properties>";
  const Coppie coppie = da_ooxml(core, app);
  // Pairs come out by property, not by position: Marco Neri follows lastModifiedBy in the XML yet
  // precedes it here. The repeated author stays, since removing duplicates is left to blocco.
  const Coppie attese = {{"Autore", "Anna Verdi"}, {"Autore", "Anna Verdi"},
                         {"Autore", "Marco Neri"}, {"Ultima modifica di", "Luca Bianchi"},
                         {"Titolo", "Contratto"},  {"Azienda", "ACME S.p.A."},
                         {"Responsabile", "Paola"}};
  EXPECT_EQ(coppie, attese);
  EXPECT_EQ(
      blocco(INTESTAZIONE_DOCUMENTO, coppie),
      "[Metadati del documento]\nAutore: Anna Verdi\nAutore: Marco Neri\nUltima modifica di: Luca Bianchi\n"
      "Titolo: Contratto\nAzienda: ACME S.p.A.\nResponsabile: Paola");
  EXPECT_TRUE(da_ooxml(std::nullopt, std::nullopt).empty());
  EXPECT_EQ(da_ooxml(std::nullopt, app).front(), (Coppia{"Azienda", "ACME S.p.A."}));
}

class PdfFinto : public ModelloPdf {
 public:
  std::map<std::string, std::string, std::less<>> info;
  std::optional<std::string> xmp;

  std::optional<std::string> stringa_info(std::string_view chiave) const override {
    const auto trovata = info.find(chiave);
    if (trovata == info.end()) return std::nullopt;
    return trovata->second;
  }
  std::optional<std::string> flusso_metadati() const override { return xmp; }
};

std::string pacchetto_xmp(std::string_view descrizione) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description xmlns:dc=\"http://purl.org/dc/elements/1.1/\" pdf:Producer=\"Stampatore\">" +
         std::string(descrizione) + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

TEST(DaPdf, InfoPrimaPoiXmp) {
  PdfFinto pdf;
  pdf.info = {
      {"Author", "Anna Verdi"}, {"Title", "\xFE\xFF\x00R\x00\xE8"s}, {"Keywords", ""}, {"Trapped", "x"}};
  pdf.xmp = pacchetto_xmp(
      "<dc:creator><rdf:Seq><rdf:li>  Anna Verdi  </rdf:li></rdf:Seq></dc:creator>"
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Relazione</rdf:li></rdf:Alt></dc:title>"
      "<dc:subject><rdf:Bag><rdf:li>privacy</rdf:li></rdf:Bag></dc:subject>");
  const Coppie coppie = da_pdf(pdf);
  // The Info pairs come first, in an order the map cannot supply, as it sorts Keywords before
  // Title. The empty Keywords entry still gives a pair, Trapped gives none, and the XMP author
  // arrives already trimmed.
  const Coppie attese = {{"Autore", "Anna Verdi"},     {"Titolo", "Rè"},
                         {"Parole chiave", ""},        {"Autore", "Anna Verdi"},
                         {"Produttore", "Stampatore"}, {"Titolo", "Relazione"},
                         {"Parole chiave", "privacy"}};
  EXPECT_EQ(coppie, attese);
  EXPECT_EQ(
      blocco(INTESTAZIONE_DOCUMENTO, coppie),
      "[Metadati del documento]\nAutore: Anna Verdi\nTitolo: Rè\nProduttore: Stampatore\nTitolo: Relazione\n"
      "Parole chiave: privacy");
}

TEST(DaPdf, PacchettoXmpTroppoGrandeIgnorato) {
  PdfFinto pdf;
  pdf.info = {{"Author", "Anna Verdi"}};
  const std::string base = pacchetto_xmp("<dc:title>Relazione</dc:title>");
  const auto con_lunghezza = [&](std::size_t lunghezza) {
    // The padding goes after the packet, so the XML is the same at both sizes. lunghezza must be
    // at least base.size(), or the unsigned subtraction wraps.
    return base + std::string(lunghezza - base.size(), ' ');
  };

  pdf.xmp = con_lunghezza(LIMITE_XMP);
  EXPECT_EQ(da_pdf(pdf),
            (Coppie{{"Autore", "Anna Verdi"}, {"Produttore", "Stampatore"}, {"Titolo", "Relazione"}}));
  // One byte past the limit discards the whole packet, Producer included; the Info pairs remain.
  pdf.xmp = con_lunghezza(LIMITE_XMP + 1);
  EXPECT_EQ(da_pdf(pdf), (Coppie{{"Autore", "Anna Verdi"}}));
}

}  // namespace
}  // namespace mirvessa::documents::metadati
