/*
 * Sends generated PDFs through load and checks the text, the coverage gaps, the page count and the
 * warnings that come back, then tests two inner pieces directly: the walk over content streams and
 * the detector of text lying under dark boxes. FilePdf puts the bytes on disk because load takes a
 * path, while sospette and the walk tests stay in memory. The walk is measured against qpdf's own
 * parser by writing both results in one notation, and the detector against tables of small
 * drawings. One test changes the process-wide numeric locale and must put it back for those that
 * follow.
 */
#include <unistd.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <zlib.h>
#include <clocale>

#include "../src/modello_pdf.h"
#include "documents/documento.h"
#include "documents/pdf.h"
#include "documents/redazione.h"
#include "pdf_di_prova.h"
#include "pdf_ostili.h"

namespace mirvessa::documents {
namespace {

using prova::Pagina;
using prova::Pdf;
using prova::scrivi;

// The same document encrypted by qpdf with an empty user password.
std::string cifrato(const std::string& byte) {
  QPDF documento;
  // qpdf reads from this memory without taking a copy, so byte has to outlive documento.
  documento.processMemoryFile("prova", byte.data(), byte.size());
  QPDFWriter scrittore(documento);
  scrittore.setOutputMemory();
  // The empty first argument is the user password, which lets a reader open the file without
  // asking; the owner password is set but never needed here.
  scrittore.setR6EncryptionParameters("", "proprietario", true, true, true, true, true, true, qpdf_r3p_full,
                                      true);
  scrittore.write();
  // The buffer exists only after write(), and its bytes are copied into the returned string before
  // the shared pointer lets go of them.
  auto buffer = scrittore.getBufferSharedPointer();
  return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// Owns a temporary folder with one PDF in it, removed on destruction. The tests call carica() on a
// temporary, so the file is already gone when they look at the result; this works because carica
// returns the document by value.
class FilePdf {
 public:
  explicit FilePdf(const std::string& byte) {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string rather than
    // a literal or a path.
    std::string modello = (std::filesystem::temp_directory_path() / "pdf-XXXXXX").string();
    cartella_ = ::mkdtemp(modello.data());
    percorso_ = cartella_ / "documento.pdf";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before carica can read it.
    std::ofstream(percorso_, std::ios::binary) << byte;
  }
  ~FilePdf() { std::filesystem::remove_all(cartella_); }
  std::expected<LoadedDocument, DocumentError> carica() const { return load(percorso_); }

 private:
  std::filesystem::path cartella_;
  std::filesystem::path percorso_;
};

// The detector tests take 6 units a glyph for this font at size 12, so the eleven characters run
// from x = 72 to x = 138. The boxes in the Redazione cases are placed around that span.
const std::string TESTO = "BT /F1 12 Tf 72 700 Td (Mario Rossi) Tj ET";
// A grey square painted with path operators: no image object is involved, yet a page with marks
// and no text is reported as image only.
const std::string IMMAGINE = "q 100 0 0 100 0 0 cm 0.5 g 0 0 1 1 re f Q";
constexpr std::string_view SOLO_IMMAGINE = "questa pagina è un'immagine e non contiene testo da estrarre";

std::string lacune(const LoadedDocument& documento) {
  return to_json(documento.copertura).dump();
}
// Doubled braces are literal ones to fmt. The values go in without JSON escaping and the key order
// is fixed, because the result is compared as text with the dump of the coverage.
std::string lacuna(int pagina, std::string_view tipo, std::string_view motivo) {
  return fmt::format(R"({{"tipo":"{}","dove":"pagina {}","motivo":"{}"}})", tipo, pagina, motivo);
}

TEST(Pdf, PagineEProprieta) {
  const std::string immagine3 =
      scrivi({.pagine = {{IMMAGINE}, {IMMAGINE}, {IMMAGINE}}, .info = "/Author (Anna Verdi)"});
  // No page has text, but the Author entry alone is enough for a document: the block becomes the
  // whole text and the three pages become gaps.
  const auto scansione = FilePdf(immagine3).carica();
  ASSERT_TRUE(scansione) << scansione.error().testo();
  EXPECT_EQ(scansione->text, "[Metadati del documento]\nAutore: Anna Verdi");
  EXPECT_EQ(lacune(*scansione), fmt::format(R"({{"esito":"parziale","lacune":[{},{},{}]}})",
                                            lacuna(1, "pagina_solo_immagine", SOLO_IMMAGINE),
                                            lacuna(2, "pagina_solo_immagine", SOLO_IMMAGINE),
                                            lacuna(3, "pagina_solo_immagine", SOLO_IMMAGINE)));
  EXPECT_EQ(scansione->pages, 3u);
  EXPECT_FALSE(scansione->pages_estimated);
  EXPECT_EQ(scansione->format, DocumentFormat::Pdf);

  // The same kind of pages without properties, and a file without pages, leave nothing to return,
  // so both end in no_text.
  for (const std::string& senza_testo : {scrivi({.pagine = {{IMMAGINE}, {IMMAGINE}}}), scrivi({})}) {
    const auto vuoto = FilePdf(senza_testo).carica();
    ASSERT_FALSE(vuoto);
    EXPECT_EQ(vuoto.error(), DocumentError::no_text());
  }

  const auto misto = FilePdf(scrivi({.pagine = {{TESTO}, {IMMAGINE}}})).carica();
  ASSERT_TRUE(misto) << misto.error().testo();
  EXPECT_EQ(misto->text, "Mario Rossi");
  EXPECT_EQ(lacune(*misto), fmt::format(R"({{"esito":"parziale","lacune":[{}]}})",
                                        lacuna(2, "pagina_solo_immagine", SOLO_IMMAGINE)));
  EXPECT_EQ(misto->pages, 2u);

  // An empty text object drawn before a scan does not make the page a text page.
  const std::string vuoti[] = {"BT /F1 12 Tf 14.4 TL ET " + IMMAGINE, "BT () Tj [()] TJ ET"};
  for (const std::string& contenuto : vuoti) {
    const auto pagine = FilePdf(scrivi({.pagine = {{TESTO}, {contenuto}}})).carica();
    ASSERT_TRUE(pagine);
    // The second string does use Tj and TJ, but with empty strings; what counts is whether
    // characters are shown, not whether text operators occur.
    EXPECT_EQ(lacune(*pagine), fmt::format(R"({{"esito":"parziale","lacune":[{}]}})",
                                           lacuna(2, "pagina_solo_immagine", SOLO_IMMAGINE)))
        << contenuto;
  }

  const std::string xmp =
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>Relazione</dc:title></rdf:Description></rdf:RDF></x:xmpmeta>)";
  const auto proprieta =
      FilePdf(scrivi({.pagine = {{TESTO}}, .info = "/Title (Contratto)", .xmp = xmp})).carica();
  ASSERT_TRUE(proprieta);
  // The block follows the page text after a blank line. Both titles stay because their values
  // differ, with the Info entry before the XMP one.
  EXPECT_EQ(proprieta->text, "Mario Rossi\n\n[Metadati del documento]\nTitolo: Contratto\nTitolo: Relazione");
  EXPECT_EQ(to_json(proprieta->copertura).dump(), R"({"esito":"completa"})");

  std::string enorme = xmp;
  // The spaces go in front of the packet and bring it to 4,194,305 bytes, one more than 4 MiB. The
  // packet is then left out without failing the load, and the Info title remains.
  enorme.insert(enorme.find("<x:xmpmeta") + 0, std::string(4'194'305 - xmp.size(), ' '));
  ASSERT_EQ(enorme.size(), 4'194'305u);
  const auto ignorato =
      FilePdf(scrivi({.pagine = {{TESTO}}, .info = "/Title (Contratto)", .xmp = enorme})).carica();
  ASSERT_TRUE(ignorato);
  EXPECT_EQ(ignorato->text, "Mario Rossi\n\n[Metadati del documento]\nTitolo: Contratto");
}

TEST(Pdf, Password) {
  // These bytes are no readable PDF, but they mention /Encrypt, and that makes the error
  // password_protected rather than Unreadable.
  const auto protetto = FilePdf("%PDF-1.7\nrovinato /Encrypt 5 0 R").carica();
  ASSERT_FALSE(protetto);
  EXPECT_EQ(protetto.error().testo().substr(0, 64),
            DocumentError::password_protected().testo().substr(0, 64));
  EXPECT_EQ(protetto.error(), DocumentError::password_protected());

  // Encryption with an empty user password is no obstacle: page text and Info entries both come
  // back decrypted.
  const auto aperto =
      FilePdf(cifrato(scrivi({.pagine = {{TESTO}}, .info = "/Author (Anna Verdi)"}))).carica();
  ASSERT_TRUE(aperto) << aperto.error().testo();
  EXPECT_EQ(aperto->text, "Mario Rossi\n\n[Metadati del documento]\nAutore: Anna Verdi");

  const auto illeggibile = FilePdf("questo non è un PDF").carica();
  ASSERT_FALSE(illeggibile);
  EXPECT_EQ(illeggibile.error().tipo(), DocumentError::Tipo::Unreadable);
  // Bytes that are no PDF at all still give a hint about scans, added at the end of the technical
  // detail.
  EXPECT_TRUE(illeggibile.error().dettaglio().ends_with("(potrebbe essere un PDF scansionato senza testo)"));
}

TEST(Pdf, ContenutoOltreIlLimite) {
  // 65 MiB of spaces compress to a few kilobytes; the page is cut, the others are read.
  Pagina bomba{std::string(65u << 20, ' ') + TESTO};
  // Without compression the 68,157,440 spaces would be written to disk as they are. The text comes
  // after them, so the single "Mario Rossi" in the result is the first page's.
  bomba.compresso = true;
  const auto documento = FilePdf(scrivi({.pagine = {{TESTO}, bomba}})).carica();
  ASSERT_TRUE(documento) << documento.error().testo();
  EXPECT_EQ(documento->text, "Mario Rossi");
  EXPECT_EQ(lacune(*documento), fmt::format(R"({{"esito":"parziale","lacune":[{}]}})",
                                            lacuna(2, "parte_illegibile",
                                                   "il contenuto della pagina non si è lasciato leggere")));
}

// A page tree that cannot be read whole: the pages that could be listed are read, and a gap names
// the tree; without text, the error carries that gap for the reading by OCR.
TEST(Pdf, AlberoDellePagineDanneggiato) {
  const Lacuna albero{TipoLacuna::parte_illegibile, "elenco delle pagine",
                      "l'elenco delle pagine del documento è danneggiato: le pagine che non vi compaiono non "
                      "sono state lette"};
  const auto con_anello = FilePdf(prova::albero_con_anello("Mario Rossi")).carica();
  ASSERT_TRUE(con_anello) << con_anello.error().testo();
  EXPECT_EQ(con_anello->text, "Mario Rossi");
  // The tree declares /Count 2, but its second child is the root itself; pages counts the one page
  // that could be listed.
  EXPECT_EQ(con_anello->pages, 1u);
  EXPECT_EQ(con_anello->copertura, Copertura::da({albero}));

  const auto scansione = FilePdf(prova::albero_con_anello("")).carica();
  ASSERT_FALSE(scansione);
  // A sound file without text ends in no_text; here the damaged tree makes it Unreadable, since
  // unlisted pages might have held some.
  EXPECT_EQ(scansione.error().tipo(), DocumentError::Tipo::Unreadable);
  EXPECT_EQ(scansione.error().lacune(), std::vector<Lacuna>{albero});
}

// Pages that share one content stream: it is decoded and walked once, every page gets its text.
// Contents that are not shared count against one limit for the whole document.
TEST(Pdf, ContenutoCondivisoEUnLimitePerDocumento) {
  const std::string riempitivo(60u << 20, ' ');
  // Charged to each page, 60 MiB over 30 pages would come to 1,800 MiB; charged once, it fits and
  // the coverage is complete.
  const auto condiviso =
      FilePdf(prova::pagine_con_flusso_condiviso(30, TESTO + riempitivo + " 0 g 70 690 120 30 re f"))
          .carica();
  ASSERT_TRUE(condiviso) << condiviso.error().testo();
  EXPECT_EQ(condiviso->pages, 30u);
  EXPECT_EQ(condiviso->copertura.esito(), Copertura::Esito::Completa);
  std::size_t volte = 0;
  // Each search resumes one byte after the previous match, so the loop ends when find returns
  // npos.
  for (std::size_t pos = 0; (pos = condiviso->text.find("Mario Rossi", pos)) != std::string::npos; ++pos)
    ++volte;
  EXPECT_EQ(volte, 30u);
  // Sharing the walk must not merge its findings: the black box covers the text on each page, so
  // each page has its own warning.
  EXPECT_EQ(condiviso->avvisi.size(), 30u);

  // Five pages of 60 MB each: the fifth passes 256 MB and is not read.
  Pdf cinque;
  for (int i = 1; i <= 5; ++i) {
    // The text stands before the padding here, so a missing "Pagina 5" means the page was not read
    // at all, rather than cut short. Four pages take 240 MiB and the fifth would make 300.
    Pagina pagina{fmt::format("BT /F1 12 Tf 72 700 Td (Pagina {}) Tj ET", i) + riempitivo};
    pagina.compresso = true;
    cinque.pagine.push_back(std::move(pagina));
  }
  const auto oltre = FilePdf(scrivi(cinque)).carica();
  ASSERT_TRUE(oltre) << oltre.error().testo();
  EXPECT_NE(oltre->text.find("Pagina 4"), std::string::npos);
  EXPECT_EQ(oltre->text.find("Pagina 5"), std::string::npos);
  EXPECT_EQ(
      lacune(*oltre),
      fmt::format(R"({{"esito":"parziale","lacune":[{}]}})",
                  lacuna(5, "parte_illegibile",
                         "le pagine precedenti hanno raggiunto il limite di contenuto che si legge in un "
                         "documento")));
}

std::vector<redazione::PaginaSospetta> sospette(const Pdf& pdf) {
  // Kept in a named string declared before documento, because qpdf goes on reading from it until
  // the document is destroyed.
  const std::string byte = scrivi(pdf);
  QPDF documento;
  documento.setSuppressWarnings(true);
  documento.processMemoryFile("prova", byte.data(), byte.size());
  return redazione::pagine_con_testo_coperto(documento);
}

// An operand as the walks see it: its kind and value, an array with its elements.
std::string descritto(QPDFObjectHandle oggetto, bool con_elementi) {
  // The letters i and r keep 5 and 5. apart. Both kinds are narrowed to float before printing,
  // since the two descriptions are compared character by character and 9223372036854775807 must
  // come out in the same rounded form on both sides.
  if (oggetto.isInteger()) return fmt::format("i{}", static_cast<float>(oggetto.getIntValue()));
  if (oggetto.isReal()) return fmt::format("r{}", static_cast<float>(oggetto.getNumericValue()));
  if (oggetto.isString()) return "s" + oggetto.getStringValue();
  if (oggetto.isName()) return "n" + oggetto.getName();
  if (!oggetto.isArray()) return "?";
  std::string testo = "[";
  if (con_elementi) {
    // Nested arrays are described without their elements, as the walk gives one level only: [1
    // [2]] becomes "[i1,[],]".
    for (QPDFObjectHandle elemento : oggetto.aitems()) testo += descritto(elemento, false) + ",";
  }
  return testo + "]";
}

std::string descritto(const pdf::Valore& valore) {
  switch (valore.tipo) {
    case pdf::Valore::Tipo::intero:
      return fmt::format("i{}", valore.numero);
    case pdf::Valore::Tipo::reale:
      return fmt::format("r{}", valore.numero);
    case pdf::Valore::Tipo::stringa:
      return "s" + std::string(valore.byte);
    case pdf::Valore::Tipo::nome:
      return "n" + std::string(valore.byte);
    case pdf::Valore::Tipo::array:
      // Left open on purpose: operazioni_della_passata adds the elements and the closing bracket,
      // or just the bracket for a nested array.
      return "[";
    case pdf::Valore::Tipo::altro:
      return "?";
  }
  return {};
}

// The operations of `contenuto` as the library's own content parser gives them, one per line;
// "illeggibile" when it fails.
std::string operazioni_della_libreria(const std::string& contenuto) {
  // Operands precede their operator in a content stream, so they collect here until an operator
  // arrives, which writes the line and resets both fields. A line reads operator, colon, operands,
  // then # and their number.
  class Descrittore : public QPDFObjectHandle::ParserCallbacks {
   public:
    void handleObject(QPDFObjectHandle oggetto) override {
      if (oggetto.isOperator()) {
        testo += fmt::format("{}:{}#{}\n", oggetto.getOperatorValue(), operandi, numero);
        operandi.clear();
        numero = 0;
      } else if (++numero <= pdf::OPERANDI_TENUTI) {
        // numero goes on rising past OPERANDI_TENUTI while the text stops growing, so the line
        // shows the true number of operands beside those kept.
        operandi += descritto(oggetto, true) + " ";
      }
    }
    // Operands still waiting at the end of the content have no operator and are dropped.
    void handleEOF() override {}
    std::string testo;
    std::string operandi;
    std::size_t numero = 0;
  };
  QPDF documento;
  documento.setSuppressWarnings(true);
  // The stream made below needs a document to belong to, even one without pages.
  documento.emptyPDF();
  Descrittore descrittore;
  try {
    QPDFObjectHandle::parseContentStream(QPDFObjectHandle::newStream(&documento, contenuto), &descrittore);
  } catch (const std::exception&) {
    // One failure replaces the operations already collected, just as a false result does on the
    // walk's side.
    return "illeggibile";
  }
  return descrittore.testo;
}

// The same through the walk the intake and the redaction detector use.
std::string operazioni_della_passata(const std::string& contenuto) {
  QPDF documento;
  documento.emptyPDF();
  pdf::Pagine pagine(documento);
  std::string testo;
  const bool letto = pagine.per_ogni_operazione(contenuto, [&](const pdf::Operazione& operazione) {
    testo += std::string(operazione.operatore) + ":";
    for (const pdf::Operando& operando : operazione.operandi) {
      testo += descritto(operando);
      if (operando.tipo == pdf::Valore::Tipo::array) {
        for (const pdf::Valore& elemento : operando.elementi) {
          testo += descritto(elemento) + (elemento.tipo == pdf::Valore::Tipo::array ? "]," : ",");
        }
        testo += "]";
      }
      testo += " ";
    }
    // Counted by the walk itself, so it can exceed the number of operands listed before it.
    testo += fmt::format("#{}\n", operazione.numero_operandi);
    return true;
  });
  return letto ? testo : "illeggibile";
}

// The walk parses content without copying it, by the rules of the library's own parser: the
// operations come out the same, malformed content included.
TEST(Pdf, IstruzioniComeLeLeggeLaLibreria) {
  // 501 arrays one inside the other, followed by two operators, check where both parsers pick up
  // again after very deep nesting.
  const std::string profondo = std::string(501, '[') + "(a)" + std::string(501, ']') + " Tj (b) Tj";
  // No expected output is written down: the library's result is the reference, so a new case needs
  // only its content. The string with zero, vertical tab and form feed gives its length, 7,
  // because the zero byte would otherwise end it.
  const std::string contenuti[] = {
      "BT /F1 12 Tf 72 700 Td (Mario Rossi) Tj ET",
      "[(Ma) -120 (rio) 3.5 [1]] TJ 0 0 1 rg 1 2 3 4 re f",
      "] >> } { (a) Tj",
      "[ ) ) ) ) ) ) ) (x) ] Tj (y) Tj",
      "[ ) ) ) ) (x) (y) (z) (w) ) ) ) ) (v) ] Tj",
      profondo,
      "BI /W 1 /H 1 /BPC 8 /CS /G ID \x80 EI (b) Tj",
      "BI /W 1 ID",
      "(a) Tj [1 2",
      "(a) Tj << /A [1 (x)",
      "99999999999999999999 0 Td (a) Tj",
      "<4D6172696F> Tj /A#20B Do <4g> Tj",
      "/OC << /Type /OCG /Nome >> BDC (x) Tj EMC",
      "(non chiusa Tj",
      "(a (annidata) \\) b) Tj",
      "true false null 1 0 R Do",
      "% commento\n(a) Tj % fine",
      ".5 -.25 +7 --3 1e5 cm",
      "5. +.5 -0 . + - 1.2.3 007 9223372036854775807 -9223372036854775808 "
      "0.0000000000000000000000000000000000000000000001 cm",
      "/A#41 /B#4 /C# /E##41 /F#4g /D Do",
      "(a\\101\\1\\12x\\7777\\q) Tj (c\\\r\nd) Tj (e\rf\r\ng) Tj (\\) Tj",
      "<41 4> Tj <> Tj < 4 1\n> Tj",
      std::string("q\0Q\vq\fQ", 7),
      "[(a) 1 [2 [3]] << /K [4] >> /N true null] TJ",
      ") (a) Tj > (b) Tj",
      "(a) Tj %fine senza a capo",
  };
  for (const std::string& contenuto : contenuti) {
    EXPECT_EQ(operazioni_della_passata(contenuto), operazioni_della_libreria(contenuto)) << contenuto;
  }
}

TEST(Redazione, AvvisoSullaPagina) {
  // The box spans x 70 to 190 and y 690 to 720, around the whole text, and is painted after it.
  const auto documento = FilePdf(scrivi({.pagine = {{TESTO + " 0 g 70 690 120 30 re f"}}})).carica();
  ASSERT_TRUE(documento);
  ASSERT_EQ(documento->avvisi.size(), 1u);
  EXPECT_EQ(to_json(documento->avvisi[0]).dump(),
            json::Ordinato(
                {{"tipo", "redazione_grafica_non_sicura"},
                 {"dove", "pagina 1"},
                 {"messaggio",
                  "Pagina 1: 1 frammento/i di testo si trovano sotto un'area opaca scura (riquadro nero). Il "
                  "testo è stato estratto e verrà protetto, ma il file PDF ORIGINALE non è sicuro da "
                  "condividere: il riquadro nero copre il testo alla vista senza rimuoverlo, e basta "
                  "selezionarlo e copiarlo per leggerlo."}})
                .dump());
}

// A fragment is reported when a dark, nearly opaque rectangle painted after it covers more than
// half of it. Grey 0.2 counts as dark and 0.5 does not; opacity 0.9 counts as opaque and 0.5 does
// not; a pattern, whose colour is not known, never counts here. Selecting DeviceRGB resets the
// colour to black, even after 1 g.
TEST(Redazione, Casi) {
  const std::string gs = "<< /Font << /F1 3 0 R >> /ExtGState << /G1 << /ca 0.5 >> /G9 << /ca 0.9 >> >> >>";
  // Three sides of an upright rectangle around the text; filling closes the path. Repeated points,
  // along the sides or at the closing corner, are tolerated. A rhombus, a crossed path, a path on
  // two corners only, or a sixth point at a new position such as 70 700 is not taken as a
  // rectangle.
  const std::string quadrato = "70 690 m 140 690 l 140 720 l 70 720 l";
  struct Caso {
    const char* nome;
    std::string contenuto;
    std::size_t frammenti;  // 0: no page reported
    bool per_riferimento = false;
  };
  // Traces for the less plain rows: a box from x = 60 to 105 covers 33 of the text's 66 units,
  // exactly half, and is not reported, while one to 116 covers 44 and is. In the TJ row, 6000
  // thousandths at size 12 move back 72 units, more than the 66 advanced, so no width is left to
  // cover. A Q without its q is ignored, and a matched pair brings back the black in force before
  // 1 g.
  const Caso casi[] = {
      {"riquadro dopo il testo", TESTO + " 0 g 70 690 120 30 re f", 1},
      {"riquadro prima del testo", "0 g 70 690 120 30 re f " + TESTO, 0},
      {"grigio 0.5", TESTO + " 0.5 g 70 690 120 30 re f", 0},
      {"grigio 0.2", TESTO + " 0.2 g 70 690 120 30 re f", 1},
      {"ca 0.5", TESTO + " /G1 gs 0 g 70 690 120 30 re f", 0},
      {"ca 0.9", TESTO + " /G9 gs 0 g 70 690 120 30 re f", 1},
      {"ca 0.5 da risorse per riferimento", TESTO + " /G1 gs 0 g 70 690 120 30 re f", 1, true},
      {"metà sinistra: 48 campioni", TESTO + " 0 g 60 690 45 30 re f", 0},
      {"due terzi: 64 campioni", TESTO + " 0 g 60 690 56 30 re f", 1},
      {"0 0 0 rg", TESTO + " 0 0 0 rg 70 690 120 30 re f", 1},
      {"0 0 0 1 k", TESTO + " 0 0 0 1 k 70 690 120 30 re f", 1},
      {"DeviceRGB cs", TESTO + " 1 g /DeviceRGB cs 70 690 120 30 re f", 1},
      {"1 1 1 rg", TESTO + " 1 1 1 rg 70 690 120 30 re f", 0},
      {"pattern", TESTO + " /Pattern cs /P1 scn 70 690 120 30 re f", 0},
      {"m e tre l", TESTO + " 0 g " + quadrato + " f", 1},
      {"m e quattro l", TESTO + " 0 g " + quadrato + " 70 690 l f", 1},
      {"rombo", TESTO + " 0 g 105 680 m 150 705 l 105 730 l 60 705 l f", 0},
      {"sei punti", TESTO + " 0 g " + quadrato + " 70 690 l 70 700 l f", 0},
      {"sei punti, chiusura ripetuta", TESTO + " 0 g " + quadrato + " 70 690 l 70 690 l h f", 1},
      {"punti ripetuti lungo i lati",
       TESTO + " 0 g 70 690 m 140 690 l 140 690 l 140 720 l 70 720 l 70 720 l f", 1},
      {"sei punti accanto al testo",
       TESTO + " 0 g 300 690 m 370 690 l 370 720 l 300 720 l 300 690 l 300 690 l f", 0},
      {"farfalla", TESTO + " 0 g 70 690 m 140 720 l 140 690 l 70 720 l f", 0},
      {"due angoli soli", TESTO + " 0 g 70 690 m 140 690 l 70 690 l 140 690 l f", 0},
      {"TJ negativo", "BT /F1 12 Tf 72 700 Td [(Mario Rossi) 6000] TJ ET 0 g 70 690 120 30 re f", 0},
      {"solo spazi", "BT /F1 12 Tf 72 700 Td (     ) Tj ET 0 g 70 690 120 30 re f", 0},
      {"stringa vuota", "BT /F1 12 Tf 72 700 Td () Tj ET 0 g 70 690 120 30 re f", 0},
      {"corpo 0", "BT /F1 0 Tf 72 700 Td (Mario Rossi) Tj ET 0 g 70 690 120 30 re f", 0},
      {"Q senza q", "Q " + TESTO + " Q 0 g 70 690 120 30 re f", 1},
      {"q Q ripristina il nero", TESTO + " q 1 g Q 70 690 120 30 re f", 1},
      {"due frammenti", TESTO + " BT 72 650 Td (Anna Verdi) Tj ET 0 g 0 0 612 792 re f", 2},
  };
  for (const Caso& caso : casi) {
    // Filled by position: content, resources, then the flag that moves the resources to an object
    // of their own.
    Pagina pagina{caso.contenuto, gs, caso.per_riferimento};
    const auto trovate = sospette({.pagine = {pagina}});
    if (caso.frammenti == 0) {
      EXPECT_TRUE(trovate.empty()) << caso.nome;
    } else {
      // The pair holds the page number, counted from 1, and the number of covered text operations:
      // two Tj under one box over the whole page give {1, 2}.
      EXPECT_EQ(trovate, (std::vector<redazione::PaginaSospetta>{{1, caso.frammenti}})) << caso.nome;
    }
  }

  // A composite font counts two bytes per glyph: 10 bytes at size 12 are 30 units wide, so a box
  // to x = 100 covers them and not the 60 units of a simple font.
  const std::string dieci = "BT /F1 12 Tf 72 700 Td (ABCDEFGHIJ) Tj ET 0 g 70 690 32 30 re f";
  EXPECT_TRUE(sospette({.pagine = {{dieci}}}).empty());
  // The box ends at x = 102. Ten bytes in a composite font are five glyphs, from 72 to 102, and
  // lie wholly under it; in a simple font they reach 132, so only half is covered.
  EXPECT_EQ(sospette({.pagine = {{dieci}}, .font = "<< /Type /Font /Subtype /Type0 /BaseFont /Prova >>"}),
            (std::vector<redazione::PaginaSospetta>{{1, 1}}));
  EXPECT_TRUE(sospette({}).empty());
}

// The window runs in the user's locale, where the decimal point may be a comma: the real numbers
// of a page and of its graphics states read as they are written all the same (a reading by the
// locale took a grey 0.5 for black and an opacity 0.9 for none).
TEST(Redazione, NumeriRealiNelLocaleDellUtente) {
  const char* con_virgola = nullptr;
  // Locale names differ between systems, so the first one installed is used, and with none the
  // test is skipped.
  for (const char* nome : {"it_IT.UTF-8", "it_IT.utf8", "de_DE.UTF-8", "fr_FR.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, nome) != nullptr) {
      con_virgola = nome;
      break;
    }
  }
  if (con_virgola == nullptr) GTEST_SKIP() << "nessun locale con la virgola decimale installato";
  // Declared only once the locale has changed, so that its destructor restores "C" on each way
  // out, including the early return of a failed ASSERT.
  struct RipristinaLocale {
    ~RipristinaLocale() { std::setlocale(LC_NUMERIC, "C"); }
  } ripristino;
  // Without a comma here the cases below would pass whatever way the numbers were read.
  ASSERT_EQ(std::string_view(std::localeconv()->decimal_point), ",");

  const std::string gs = "<< /Font << /F1 3 0 R >> /ExtGState << /G1 << /ca 0.5 >> /G9 << /ca 0.9 >> >> >>";
  // Read up to the point, 0.5 and 0.95 would become 0: the light boxes would turn black and be
  // reported, and the 0.9 opacity would vanish and hide a box that must be reported. The last row
  // uses fractions in the text position, the size and the box together.
  const std::pair<std::string, std::size_t> casi[] = {
      {TESTO + " 0.5 g 70 690 120 30 re f", 0},
      {TESTO + " 0.95 0.95 0.95 rg 70 690 120 30 re f", 0},
      {TESTO + " /G1 gs 0 g 70 690 120 30 re f", 0},
      {TESTO + " /G9 gs 0 g 70 690 120 30 re f", 1},
      {"BT /F1 12.5 Tf 72.5 700.5 Td (Mario Rossi) Tj ET 0 g 70.5 690.5 120.5 30.5 re f", 1},
  };
  for (const auto& [contenuto, frammenti] : casi) {
    const auto trovate = sospette({.pagine = {{contenuto, gs}}});
    // Checks only whether the page is reported; the fragment counts are the previous test's
    // concern.
    EXPECT_EQ(trovate.size(), frammenti == 0 ? 0u : 1u) << contenuto << " in " << con_virgola;
  }
}

TEST(Redazione, Mul) {
  const redazione::Matrice scala = {2, 0, 0, 2, 0, 0};
  const redazione::Matrice sposta = {1, 0, 0, 1, 10, 20};
  // mul applies its first matrix first. Scaling then moving leaves the shift at 10, 20; moving
  // then scaling doubles it to 20, 40. Swapping the arguments would therefore misplace text and
  // boxes.
  EXPECT_EQ(redazione::mul(scala, sposta), (redazione::Matrice{2, 0, 0, 2, 10, 20}));
  EXPECT_EQ(redazione::mul(sposta, scala), (redazione::Matrice{2, 0, 0, 2, 20, 40}));
}

}  // namespace
}  // namespace mirvessa::documents
