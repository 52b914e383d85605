/*
 * Loads documents through carica_documento and checks the JSON answer: the text, the page count,
 * whether OCR was used and which gaps remain. The OCR engine reaches the loader through a supplier
 * that counts the requests, so a test can pass the real engine or a lasting failure, and can see
 * that a readable text document does not ask for one. Most inputs are built in code and written to
 * a temporary directory; the others are prepared scans. The first tests cover the choice of the
 * model directory, the single engine of an application and the names of files and formats.
 */
#include "desktop/carica_documento.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <thread>

#include "cartella_temporanea.h"
#include "desktop/ocr_locale.h"
#include "fogli_di_prova.h"
#include "pdf_ostili.h"
#include "scansione_di_prova.h"
#include "senza_perdite_fontconfig.h"

namespace mirvessa::desktop {
namespace {

namespace fs = std::filesystem;
using ocr::prova::PaginaDiProva;
using storage::prova::CartellaTemporanea;

// Builds the engine on first use and shares it among the tests. It is static, like the failure
// below, because the supplier hands out a reference that must stay valid.
const ocr_locale::EsitoMotore& motore_di_prova() {
  static const ocr_locale::EsitoMotore motore = ocr_locale::costruisci(fs::path(MIRVESSA_TESSDATA_SVILUPPO));
  return motore;
}

const ocr_locale::EsitoMotore& senza_motore() {
  static const ocr_locale::EsitoMotore assente = std::unexpected(std::string(ocr_locale::NON_INSTALLATO));
  return assente;
}

fs::path scansione(std::string_view nome) {
  return fs::path(MIRVESSA_SCANSIONI_DI_PROVA) / nome;
}

// The sources have an order: an explicit directory, then "ocr" under the resources, then the
// development location. The explicit one is taken without looking for the model, while the other
// two count only if they hold it.
TEST(OcrLocale, Regole) {
  CartellaTemporanea cartella;
  const fs::path vuota = cartella.percorso() / "vuota";
  const fs::path risorse = cartella.percorso() / "risorse";
  fs::create_directories(vuota);
  fs::create_directories(risorse / "ocr");
  const fs::path debian = MIRVESSA_TESSDATA_SVILUPPO;
  const std::string vuota_testo = vuota.string();

  // Blanks alone count as no value, so the choice falls to the development location, returned in
  // canonical form.
  EXPECT_EQ(ocr_locale::cartella_modelli("   ", std::nullopt, debian), fs::canonical(debian));
  EXPECT_EQ(ocr_locale::cartella_modelli(vuota_testo.c_str(), std::nullopt, debian), vuota);
  // The outer blanks are kept and the directory need not exist: the value is not trimmed.
  EXPECT_EQ(ocr_locale::cartella_modelli(" /x ", std::nullopt, debian), fs::path(" /x "));
  // A lone 0xFF byte is not valid UTF-8, and such a value is treated as not set.
  EXPECT_EQ(ocr_locale::cartella_modelli("\xff", std::nullopt, debian), fs::canonical(debian));
  // A resource "ocr" directory without the model is passed over, and then holding it is taken.
  EXPECT_EQ(ocr_locale::cartella_modelli(nullptr, risorse, vuota), std::nullopt);
  // One byte is enough: the choice of the directory goes by the file's name, not by its content.
  ocr::prova::scrivi_file(risorse / "ocr" / "ita.traineddata", "x");
  EXPECT_EQ(ocr_locale::cartella_modelli(nullptr, risorse, debian), risorse / "ocr");
  EXPECT_EQ(ocr_locale::cartella_modelli(nullptr, std::nullopt, cartella.percorso() / "manca"), std::nullopt);
  // Resources that hold only the name recogniser leave the development location in use.
  const fs::path solo_ner = cartella.percorso() / "solo_ner";
  fs::create_directories(solo_ner / "ner");
  EXPECT_EQ(ocr_locale::cartella_modelli(nullptr, solo_ner, debian), fs::canonical(debian));

  // The two failures stay apart: no directory at all means not installed, while a directory
  // without the model gives the file's name and the path.
  const auto senza = ocr_locale::costruisci(std::nullopt);
  ASSERT_FALSE(senza.has_value());
  EXPECT_EQ(senza.error(), "il riconoscimento del testo nelle scansioni non è installato");
  const auto vuota_motore = ocr_locale::costruisci(vuota);
  ASSERT_FALSE(vuota_motore.has_value());
  EXPECT_EQ(vuota_motore.error(),
            "Il riconoscimento del testo nelle scansioni non è disponibile: manca ita.traineddata in " +
                vuota_testo);
  EXPECT_TRUE(motore_di_prova().has_value()) << motore_di_prova().error();
}

// Eight threads ask one application for its engine, and all must get the same address; a second
// address would mean a second engine.
TEST(OcrLocale, UnaSolaCellaAncheInConcorrenza) {
  const Applicazione applicazione(std::nullopt, std::nullopt);
  // Sized before the threads start, so each writes only its own slot and no lock is needed. The
  // slots are read after the joins.
  std::vector<const ocr_locale::EsitoMotore*> visti(8);
  std::vector<std::thread> thread;
  for (std::size_t i = 0; i < visti.size(); ++i)
    thread.emplace_back([&, i] { visti[i] = &ocr_locale::motore(applicazione); });
  for (auto& t : thread) t.join();
  EXPECT_EQ(std::set(visti.begin(), visti.end()).size(), 1u);
}

TEST(CaricaDocumento, NomeEFormato) {
  struct Caso {
    const char* percorso;
    std::string nome;
  };
  // Paths without a usable last part ("/" and "/tmp/..") give "documento", and a trailing slash is
  // ignored. The byte 0xFF becomes U+FFFD, three bytes in UTF-8, so the name is valid text for the
  // JSON answer.
  const Caso casi[] = {{"/", "documento"},
                       {"/tmp/..", "documento"},
                       {"/tmp/lettera.txt", "lettera.txt"},
                       {"relativo.pdf", "relativo.pdf"},
                       {"/tmp/cartella/", "cartella"},
                       {"/tmp/\xff.txt", "\xEF\xBF\xBD.txt"}};
  for (const Caso& caso : casi) EXPECT_EQ(nome_file(caso.percorso), caso.nome) << caso.percorso;
  EXPECT_EQ(nome_formato(documents::DocumentFormat::FoglioDiCalcolo), "fogliodicalcolo");
  EXPECT_EQ(nome_formato(documents::DocumentFormat::Immagine), "immagine");
  EXPECT_EQ(INTESTAZIONE_OCR.size(), 54u);
}

class Caricamento : public testing::Test {
 protected:
  // Counts how often the engine was asked for.
  FornitoreMotore fornitore(const ocr_locale::EsitoMotore& (*da)()) {
    // The return type is spelled out because the lambda would otherwise return a copy. It captures
    // `this` to count, so the supplier must not outlive the fixture.
    return [this, da]() -> const ocr_locale::EsitoMotore& {
      ++richieste_;
      return da();
    };
  }
  fs::path file(std::string_view nome, std::string_view contenuto) {
    const fs::path percorso = cartella_.percorso() / nome;
    ocr::prova::scrivi_file(percorso, contenuto);
    return percorso;
  }

  CartellaTemporanea cartella_;
  int richieste_ = 0;
};

TEST_F(Caricamento, SenzaOcr) {
  const auto testo = carica_documento(file("nota.txt", "Ciao Mario\n").string(), fornitore(motore_di_prova));
  ASSERT_TRUE(testo.has_value()) << testo.error();
  EXPECT_EQ(json::scrivi(*testo),
            R"({"text":"Ciao Mario","file_name":"nota.txt","format":"txt","pages":1,"percorso":")" +
                (cartella_.percorso() / "nota.txt").string() +
                R"(","da_ocr":false,"pages_estimated":true,"copertura":{"esito":"completa"},"avvisi":[]})");

  namespace fogli = documents::prova;
  const std::string conti =
      file("conti.xlsx",
           fogli::cartella(fogli::Formato::Xlsx, {{"Conti", 0, {{0, 0, fogli::Testo{"Rossi"}}}}}))
          .string();
  const auto foglio = carica_documento(conti, fornitore(motore_di_prova));
  ASSERT_TRUE(foglio.has_value()) << foglio.error();
  // The expected text comes from documents::load on the same file: this checks that it is passed
  // on unchanged, without fixing how a sheet is laid out as text.
  const auto atteso = documents::load(conti);
  ASSERT_TRUE(atteso.has_value());
  EXPECT_EQ((*foglio)["format"], "fogliodicalcolo");
  EXPECT_EQ((*foglio)["da_ocr"], false);
  EXPECT_EQ((*foglio)["text"], atteso->text);

  struct Errore {
    std::string percorso;
    std::string inizio;
  };
  // The bytes of a PDF scan under a .bin name: the refusal names "bin", so the extension decides
  // and not the content.
  const std::string scan_bin =
      file("scan.bin", ocr::prova::leggi_file(scansione("scansione_bt_vuoto.pdf"))).string();
  // Items in braces are evaluated from left to right, so "rotto.xlsx" is written before
  // documents::load reads it for the expected message.
  const Errore errori[] = {
      {"/", documents::DocumentError::cannot_open(documents::DocumentError::Causa::cartella, "").testo()},
      {file("spazi.txt", " \n\t ").string(), documents::DocumentError::no_text().testo()},
      {scan_bin, documents::DocumentError::unsupported("bin").testo()},
      {file("rotto.xlsx", "PK").string(),
       documents::load(cartella_.percorso() / "rotto.xlsx").error().testo()},
  };
  for (const Errore& errore : errori) {
    const auto esito = carica_documento(errore.percorso, fornitore(motore_di_prova));
    ASSERT_FALSE(esito.has_value()) << errore.percorso;
    EXPECT_EQ(esito.error(), errore.inizio);
  }
  // Covers the two good loads and the four refusals above. It stands before the truncated PDF, for
  // which OCR may be tried.
  EXPECT_EQ(richieste_, 0);

  // A damaged text PDF, in which OCR finds nothing either, is not reported as a failed scan.
  const auto troncato = carica_documento(
      file("troncato.pdf", ocr::prova::leggi_file(scansione("testo.pdf")).substr(0, 200)).string(),
      fornitore(motore_di_prova));
  ASSERT_FALSE(troncato.has_value());
  EXPECT_EQ(troncato.error(), documents::DocumentError::unreadable("").testo());
}

TEST_F(Caricamento, ImmagineLeggibile) {
  const fs::path percorso = cartella_.percorso() / "foto.png";
  ocr::prova::scrivi_png(ocr::prova::superficie(ocr::prova::IBAN, 10).get(), percorso);
  const auto esito = carica_documento(percorso.string(), fornitore(motore_di_prova));
  ASSERT_TRUE(esito.has_value()) << esito.error();
  const std::string testo = (*esito)["text"];
  // The heading opens the answer even though an image has no text of its own to set apart; a PDF
  // without a text layer gets none.
  EXPECT_TRUE(testo.starts_with(INTESTAZIONE_OCR)) << testo;
  EXPECT_NE(testo.find(ocr::prova::IBAN), std::string::npos) << testo;
  EXPECT_EQ((*esito)["format"], "immagine");
  EXPECT_EQ((*esito)["da_ocr"], true);
  EXPECT_EQ(json::scrivi((*esito)["copertura"]), R"({"esito":"completa"})");
}

// A TIFF of several pages is read page by page; past the intake's page limit the rest stays a gap.
TEST_F(Caricamento, TiffDiPiuPagine) {
  const auto iban = ocr::prova::testo_rgb(ocr::prova::IBAN, 10);
  const auto email = ocr::prova::testo_rgb(ocr::prova::EMAIL, 10);
  std::vector<ocr::prova::ImmagineRgb> oltre_cento{iban};
  // The IBAN is on page 1 and 100 blank pages follow, 101 in all: one more than the limit, so only
  // page 101 becomes a gap.
  oltre_cento.resize(101, ocr::prova::bianca(8, 8));
  struct Caso {
    const char* nome;
    std::vector<ocr::prova::ImmagineRgb> pagine;
    std::vector<std::string_view> testi;
    std::string copertura;
  };
  const Caso casi[] = {
      {"due_pagine.tif", {iban, email}, {ocr::prova::IBAN, ocr::prova::EMAIL}, R"({"esito":"completa"})"},
      {"oltre_cento.tif",
       oltre_cento,
       {ocr::prova::IBAN},
       R"({"esito":"parziale","lacune":[{"tipo":"lettura_troncata","dove":"pagina 101","motivo":"il file ha )"
       R"(101 pagine: se ne leggono al massimo 100"}]})"},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const auto letto =
        carica_documento(file(caso.nome, ocr::prova::tiff(caso.pagine)).string(), fornitore(motore_di_prova));
    ASSERT_TRUE(letto.has_value()) << letto.error();
    const std::string testo = (*letto)["text"];
    EXPECT_TRUE(testo.starts_with(INTESTAZIONE_OCR)) << testo;
    for (const std::string_view atteso : caso.testi)
      EXPECT_NE(testo.find(atteso), std::string::npos) << testo;
    EXPECT_EQ((*letto)["format"], "immagine");
    // This is the number of pages in the file, 101 in the second case, not the 100 that were read.
    // It is a real count, hence not estimated.
    EXPECT_EQ((*letto)["pages"], caso.pagine.size());
    EXPECT_EQ((*letto)["pages_estimated"], false);
    EXPECT_EQ((*letto)["da_ocr"], true);
    EXPECT_EQ(json::scrivi((*letto)["copertura"]), caso.copertura);
  }
}

// Page 1 has text, pages 2 and 3 only an image, and page 4 a content that cannot be read. With the
// engine the images become text and their gaps go; without it the load still succeeds on page 1
// and keeps all three gaps.
TEST_F(Caricamento, PdfConPagineScansionate) {
  PaginaDiProva testo{{}, {}, {"Pagina di testo con il contratto"}};
  PaginaDiProva illeggibile{{}, {}, {"Testo nascosto"}};
  illeggibile.contenuto_illeggibile = true;
  const auto iban = ocr::prova::grigia_flate(ocr::prova::testo_rgb(ocr::prova::IBAN, 10));
  const auto email = ocr::prova::grigia_flate(ocr::prova::testo_rgb(ocr::prova::EMAIL, 10));
  const std::string percorso =
      file("misto.pdf", ocr::prova::pdf({testo, {{iban}}, {{email}}, illeggibile})).string();

  const auto letto = carica_documento(percorso, fornitore(motore_di_prova));
  ASSERT_TRUE(letto.has_value()) << letto.error();
  const std::string testo_letto = (*letto)["text"];
  // The heading divides the text: before it what the PDF itself holds, after it what OCR read. The
  // searches for the IBAN and the email start from it, so an earlier match would not count.
  const auto intestazione = testo_letto.find(INTESTAZIONE_OCR);
  ASSERT_NE(intestazione, std::string::npos) << testo_letto;
  EXPECT_NE(testo_letto.substr(0, intestazione).find("Pagina di testo con il contratto"), std::string::npos);
  EXPECT_NE(testo_letto.find(ocr::prova::IBAN, intestazione), std::string::npos) << testo_letto;
  EXPECT_NE(testo_letto.find(ocr::prova::EMAIL, intestazione), std::string::npos) << testo_letto;
  EXPECT_EQ((*letto)["da_ocr"], true);
  ASSERT_EQ((*letto)["copertura"]["lacune"].size(), 1u);
  EXPECT_EQ((*letto)["copertura"]["lacune"][0]["tipo"], "parte_illegibile");

  const auto senza = carica_documento(percorso, fornitore(senza_motore));
  ASSERT_TRUE(senza.has_value()) << senza.error();
  EXPECT_EQ((*senza)["text"].get<std::string>().find(INTESTAZIONE_OCR), std::string::npos);
  EXPECT_EQ((*senza)["da_ocr"], false);
  const auto& lacune = (*senza)["copertura"]["lacune"];
  ASSERT_EQ(lacune.size(), 3u);
  EXPECT_EQ(lacune[0]["tipo"], "pagina_solo_immagine");
  EXPECT_EQ(lacune[1]["tipo"], "pagina_solo_immagine");
  EXPECT_EQ(lacune[2]["tipo"], "parte_illegibile");
}

// Covers a scan that is read, the same scan without an engine, blank pages, and a page with
// neither text nor image. Unlike the mixed PDF, the last three have nothing to return, so the load
// fails, each with its own message.
TEST_F(Caricamento, ScansioneSenzaTesto) {
  const auto iban = ocr::prova::grigia_flate(ocr::prova::testo_rgb(ocr::prova::IBAN, 10));
  const auto email = ocr::prova::rgb_jpeg(ocr::prova::testo_rgb(ocr::prova::EMAIL, 10));
  // The upper-case extension must still be recognised as a PDF, while the answer keeps the name as
  // written.
  const std::string percorso = file("SCAN.PDF", ocr::prova::pdf({{{iban}}, {{email}}})).string();

  const auto letto = carica_documento(percorso, fornitore(motore_di_prova));
  ASSERT_TRUE(letto.has_value()) << letto.error();
  const std::string testo = (*letto)["text"];
  // With no text layer there is nothing to separate from the OCR text, so the heading is not
  // added.
  EXPECT_EQ(testo.find(INTESTAZIONE_OCR), std::string::npos);
  EXPECT_NE(testo.find(ocr::prova::IBAN), std::string::npos) << testo;
  EXPECT_NE(testo.find(ocr::prova::EMAIL), std::string::npos) << testo;
  EXPECT_EQ((*letto)["file_name"], "SCAN.PDF");
  EXPECT_EQ((*letto)["format"], "pdf");
  EXPECT_EQ((*letto)["pages"], 2);
  EXPECT_EQ((*letto)["pages_estimated"], true);
  EXPECT_EQ((*letto)["da_ocr"], true);
  EXPECT_EQ(json::scrivi((*letto)["copertura"]), R"({"esito":"completa"})");
  EXPECT_EQ(json::scrivi((*letto)["avvisi"]), "[]");

  const auto senza = carica_documento(percorso, fornitore(senza_motore));
  EXPECT_EQ(senza.error(), SCANSIONE_SENZA_OCR);

  const auto bianca = ocr::prova::grigia_flate(ocr::prova::bianca(200, 100));
  const auto vuote = carica_documento(file("bianche.pdf", ocr::prova::pdf({{{bianca}}, {{bianca}}})).string(),
                                      fornitore(motore_di_prova));
  EXPECT_EQ(vuote.error(), SCANSIONE_SENZA_TESTO);

  const auto senza_immagini =
      carica_documento(file("nulla.pdf", ocr::prova::pdf({{}})).string(), fornitore(motore_di_prova));
  EXPECT_EQ(senza_immagini.error(), "Questo PDF non contiene né testo né immagini da leggere.");
}

// Scans laid out by a producer that opens an empty text object on the page, and its text PDF.
TEST_F(Caricamento, ScansioniProdotte) {
  const auto letto =
      carica_documento(scansione("scansione_bt_vuoto.pdf").string(), fornitore(motore_di_prova));
  ASSERT_TRUE(letto.has_value()) << letto.error();
  const std::string testo = (*letto)["text"];
  // The empty text object gives this answer the form of a mixed PDF: the heading is there, and the
  // recognised values come after it.
  const auto intestazione = testo.find(INTESTAZIONE_OCR);
  ASSERT_NE(intestazione, std::string::npos) << testo;
  for (std::string_view valore :
       {ocr::prova::CODICE_FISCALE_SCANSIONI, ocr::prova::IBAN, ocr::prova::EMAIL_SCANSIONI})
    EXPECT_NE(testo.find(valore, intestazione), std::string::npos) << testo;
  EXPECT_EQ((*letto)["da_ocr"], true);
  EXPECT_EQ(json::scrivi((*letto)["copertura"]), R"({"esito":"completa"})");

  const auto lab = carica_documento(scansione("scansione_lab.pdf").string(), fornitore(motore_di_prova));
  ASSERT_TRUE(lab.has_value()) << lab.error();
  // The engine is available, but the image's colour space is not supported, so the page stays a
  // gap with that reason and the load still succeeds.
  EXPECT_EQ((*lab)["da_ocr"], false);
  EXPECT_EQ(
      json::scrivi((*lab)["copertura"]),
      R"({"esito":"parziale","lacune":[{"tipo":"pagina_solo_immagine","dove":"pagina 1","motivo":"spazio colore non supportato"}]})");

  // The count starts again here, so that the last check speaks only of the text PDF and not of the
  // scans above.
  richieste_ = 0;
  const auto testo_pdf = carica_documento(scansione("testo.pdf").string(), fornitore(motore_di_prova));
  ASSERT_TRUE(testo_pdf.has_value()) << testo_pdf.error();
  EXPECT_NE((*testo_pdf)["text"].get<std::string>().find("CSTGPP68H05A662K"), std::string::npos);
  EXPECT_EQ((*testo_pdf)["da_ocr"], false);
  EXPECT_EQ(json::scrivi((*testo_pdf)["copertura"]), R"({"esito":"completa"})");
  EXPECT_EQ(richieste_, 0);
}

// A scan without a text layer whose pages are not all readable: the pages read give the text, each
// other page keeps its gap with the reason, and the page count is the document's.
TEST_F(Caricamento, ScansioneConPagineNonLette) {
  // An image whose declared filter is not supported. Its data are 8 rows of 1 byte, as 8 pixels of
  // 1 bit fill a byte.
  const ocr::prova::ImmagineDiPagina fax{
      "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray /BitsPerComponent 1 "
      "/Filter /CCITTFaxDecode >>",
      std::string(8, '\0')};
  const auto iban = ocr::prova::rgb_jpeg(ocr::prova::testo_rgb(ocr::prova::IBAN, 10));
  const std::string motivo = "codifica dell'immagine non supportata (CCITTFaxDecode)";
  struct Caso {
    const char* nome;
    std::vector<PaginaDiProva> pagine;
    std::vector<std::string> lacune;
  };
  // The unreadable page comes last, then first and last, to show that a gap carries the page's
  // number in the document: 1 and 3 in the second case, not 1 and 2.
  const Caso casi[] = {
      {"jpeg_fax.pdf", {{{iban}}, {{fax}}}, {"pagina 2"}},
      {"fax_jpeg_fax.pdf", {{{fax}}, {{iban}}, {{fax}}}, {"pagina 1", "pagina 3"}},
  };
  for (const Caso& caso : casi) {
    const auto letto =
        carica_documento(file(caso.nome, ocr::prova::pdf(caso.pagine)).string(), fornitore(motore_di_prova));
    ASSERT_TRUE(letto.has_value()) << letto.error();
    EXPECT_NE((*letto)["text"].get<std::string>().find(ocr::prova::IBAN), std::string::npos) << caso.nome;
    EXPECT_EQ((*letto)["pages"], caso.pagine.size()) << caso.nome;
    EXPECT_EQ((*letto)["da_ocr"], true) << caso.nome;
    EXPECT_EQ((*letto)["copertura"]["esito"], "parziale") << caso.nome;
    const auto& lacune = (*letto)["copertura"]["lacune"];
    ASSERT_EQ(lacune.size(), caso.lacune.size()) << caso.nome;
    for (std::size_t i = 0; i < lacune.size(); ++i) {
      EXPECT_EQ(lacune[i]["tipo"], "pagina_solo_immagine") << caso.nome;
      EXPECT_EQ(lacune[i]["dove"], caso.lacune[i]) << caso.nome;
      EXPECT_EQ(lacune[i]["motivo"], motivo) << caso.nome;
    }
  }
}

// A scan whose pages the intake could not all read (a page tree with a loop, a content past the
// cap) is read by OCR on the pages that can be listed, and the intake's gaps stay in the answer.
TEST_F(Caricamento, ScansioneConPartiNonLetteDallIntake) {
  const auto rgb = ocr::prova::testo_rgb(ocr::prova::IBAN, 10);
  const std::string immagine =
      documents::prova::immagine_jpeg(rgb.larghezza, rgb.altezza, ocr::prova::jpeg(rgb));
  // Scales the image to 500 by 100 points with its lower left corner at 36, 600. q and Q keep that
  // matrix from reaching what follows.
  const std::string disegno = "q 500 0 0 100 36 600 cm /Im0 Do Q\n";
  struct Caso {
    const char* nome;
    std::string byte;
    std::string lacuna;
  };
  // In the second case the drawing comes first and 65 << 20 = 68,157,440 blanks follow. They mean
  // nothing in a content stream but take it past the cap, while the image can still be found and
  // read by OCR.
  const Caso casi[] = {
      {"anello.pdf", documents::prova::albero_con_anello("", immagine),
       R"({"tipo":"parte_illegibile","dove":"elenco delle pagine","motivo":"l'elenco delle pagine del documento )"
       R"(è danneggiato: le pagine che non vi compaiono non sono state lette"})"},
      {"oltre_il_limite.pdf",
       documents::prova::pagine_con_flusso_condiviso(1, disegno + std::string(65u << 20, ' '), immagine),
       R"({"tipo":"parte_illegibile","dove":"pagina 1","motivo":"il contenuto della pagina non si è lasciato )"
       R"(leggere"})"},
  };
  for (const Caso& caso : casi) {
    const auto letto = carica_documento(file(caso.nome, caso.byte).string(), fornitore(motore_di_prova));
    ASSERT_TRUE(letto.has_value()) << caso.nome << ": " << letto.error();
    EXPECT_NE((*letto)["text"].get<std::string>().find(ocr::prova::IBAN), std::string::npos) << caso.nome;
    EXPECT_EQ((*letto)["pages"], 1) << caso.nome;
    // The gap stays although the IBAN was found: OCR reads the images, not the part that the
    // intake could not read.
    EXPECT_EQ(json::scrivi((*letto)["copertura"]), R"({"esito":"parziale","lacune":[)" + caso.lacuna + "]}")
        << caso.nome;
  }
  // Without any image the page that was not read is not reported as a PDF with nothing to read.
  const auto senza_immagini = carica_documento(
      file("vuota_oltre.pdf", documents::prova::pagine_con_flusso_condiviso(1, std::string(65u << 20, ' ')))
          .string(),
      fornitore(motore_di_prova));
  // The content was not read, so the PDF counts as unreadable. "nulla.pdf" above, whose page could
  // be read and was empty, gets the message about neither text nor images.
  ASSERT_FALSE(senza_immagini.has_value());
  EXPECT_EQ(senza_immagini.error(), documents::DocumentError::unreadable("").testo());
}

}  // namespace
}  // namespace mirvessa::desktop
