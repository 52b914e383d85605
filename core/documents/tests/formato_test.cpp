/*
 * Checks how a path becomes a document or a refusal. The extension picks a format, load opens the
 * path and passes its bytes to that format's reader, and a failure comes back as a DocumentError.
 * The tests look at the error's kind, its detail and its full Italian sentence, so a change of
 * wording has to be made here too. Several tests run a table of rows through one loop and name the
 * failing row by its path or file name. The closing tests fix the JSON forms of coverage, gaps and
 * warnings, and which details may enter a message.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "documents/documento.h"
#include "shared_types/json.h"
#include "zip_di_prova.h"

namespace mirvessa::documents {
namespace {

// The whole sentence for a name without a usable extension: the word nessuna stands where the
// extension would be, after the dot.
constexpr std::string_view GENERICO_NESSUNA =
    "Mirvessa apre documenti .txt, .docx, .pptx, .pdf, fogli di calcolo, elenchi .csv, messaggi .eml e "
    "immagini "
    "(png, jpg, tiff, bmp, webp). Questo file è .nessuna: aprilo nel programma che l'ha creato e salvalo "
    "come "
    "PDF o Word.";
// Archives get a sentence of their own. The extension appears in it as the path spells it, here in
// capitals.
constexpr std::string_view ARCHIVIO_ZIP =
    "Questo file è un archivio compresso (.ZIP): Mirvessa non apre gli archivi, perché contengono altri file "
    "di "
    "cui non può garantire la lettura. Estrai i file dall'archivio, poi aprili uno per volta.";
// Shared by the CannotOpen rows that have no more precise explanation and by the last test, which
// builds the error directly.
constexpr std::string_view NON_APERTO =
    "Non sono riuscito ad aprire questo file. Controlla che non sia protetto da password e che non sia stato "
    "spostato o rinominato mentre era aperto.";

// Letter case does not matter and the last dot decides, so archivio.tar.txt is Txt. A leading dot
// starts no extension (.bashrc), but a later one does (.config.txt). A dot in a directory name
// does not count, and neither an empty extension nor one with an invalid byte matches a format.
TEST(FormatoDaPercorso, EstensioneDelNome) {
  struct Caso {
    const char* percorso;
    std::optional<DocumentFormat> atteso;
  };
  const Caso casi[] = {
      {"report.PDF", DocumentFormat::Pdf},
      {"a.tsv", DocumentFormat::Csv},
      {"elenco.csv", DocumentFormat::Csv},
      {"/home/anna/lettera.Docx", DocumentFormat::Docx},
      {"note.txt", DocumentFormat::Txt},
      {"mail.eml", DocumentFormat::Eml},
      {"conti.xlsm", DocumentFormat::FoglioDiCalcolo},
      {"conti.ods", DocumentFormat::FoglioDiCalcolo},
      {"slide.pptx", DocumentFormat::Pptx},
      {"foto.JPEG", DocumentFormat::Immagine},
      {"scansione.tif", DocumentFormat::Immagine},
      {"archivio.tar.txt", DocumentFormat::Txt},
      {".config.txt", DocumentFormat::Txt},
      {"README", std::nullopt},
      {".bashrc", std::nullopt},
      {"nome.", std::nullopt},
      {"cartella.txt/documento", std::nullopt},
      {"vecchio.doc", std::nullopt},
      {"strano.t\xFFxt", std::nullopt},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(format_from_path(caso.percorso), caso.atteso) << caso.percorso;
  }
}

TEST(FormatoDaPercorso, NomiDeiFormati) {
  EXPECT_EQ(nome(DocumentFormat::Txt), "Txt");
  EXPECT_EQ(nome(DocumentFormat::FoglioDiCalcolo), "FoglioDiCalcolo");
  EXPECT_EQ(nome(DocumentFormat::Immagine), "Immagine");
}

// Files with an unsupported name are refused before they are opened: none of these exists.
TEST(Load, EstensioniNonSupportate) {
  struct Caso {
    const char* percorso;
    const char* payload;
    std::string_view messaggio;  // empty: not checked
  };
  // The detail keeps the extension's own case (ZIP, tgz). A name without a dot, or with only a
  // leading one, yields nessuna, and so does an extension that is not valid text. A name ending in
  // a dot yields an empty string instead, so the two cases must not be merged.
  const Caso casi[] = {
      {"/nessun/posto/README", "nessuna", GENERICO_NESSUNA},
      {"/nessun/posto/.bashrc", "nessuna", GENERICO_NESSUNA},
      {"/nessun/posto/nome.", "", ""},
      {"/nessun/posto/archivio.ZIP", "ZIP", ARCHIVIO_ZIP},
      {"/nessun/posto/copia.tgz", "tgz", ""},
      {"/nessun/posto/vecchio.doc", "doc", ""},
      {"/nessun/posto/strano.\xFF", "nessuna", GENERICO_NESSUNA},
  };
  for (const Caso& caso : casi) {
    const auto caricato = load(caso.percorso);
    // Stops the test here because error() may not be called on a result that holds a document.
    ASSERT_FALSE(caricato.has_value()) << caso.percorso;
    EXPECT_EQ(caricato.error().tipo(), DocumentError::Tipo::Unsupported) << caso.percorso;
    EXPECT_EQ(caricato.error().dettaglio(), caso.payload) << caso.percorso;
    if (!caso.messaggio.empty()) {
      EXPECT_EQ(caricato.error().testo(), caso.messaggio) << caso.percorso;
    }
  }
  // An empty extension goes into the generic sentence as it is, leaving nothing between the dot
  // and the colon. The table above skips this text.
  EXPECT_EQ(
      DocumentError::unsupported("").testo(),
      "Mirvessa apre documenti .txt, .docx, .pptx, .pdf, fogli di calcolo, elenchi .csv, messaggi .eml e "
      "immagini (png, jpg, tiff, bmp, webp). Questo file è .: aprilo nel programma che l'ha creato e "
      "salvalo come PDF o Word.");
  // The archive wording depends on the extension and is chosen whatever its case. With doc, which
  // is unsupported but no archive, the generic sentence comes back.
  EXPECT_TRUE(
      DocumentError::unsupported("7Z").testo().starts_with("Questo file è un archivio compresso (.7Z)"));
  EXPECT_TRUE(DocumentError::unsupported("doc").testo().starts_with("Mirvessa apre documenti"));
}

TEST(Load, FileCheNonSiApre) {
  // The other entries are created beside this file, so it has to stay alive until the loop has
  // finished.
  const prova::FileDiProva cartella("c.txt", "x");
  const std::filesystem::path accanto = cartella.percorso().parent_path();
  const prova::FileDiProva vietato("vietato.txt", "x");
  // With no permission bits left, an ordinary user's attempt to read fails, which must give the
  // permission message and not the general one.
  std::filesystem::permissions(vietato.percorso(), std::filesystem::perms::none);
  // Two directories, one with a supported extension and one with none: both must be reported as
  // folders. The second shows that the folder check comes before the refusal of unknown
  // extensions, which would have given Unsupported.
  std::filesystem::create_directory(accanto / "sotto.txt");
  std::filesystem::create_directory(accanto / "senza_estensione");
  // Names that are no regular file: an endless device and a FIFO without a writer would fill the
  // memory or block for ever if they were read.
  std::filesystem::create_symlink("/dev/zero", accanto / "zero.txt");
  std::filesystem::create_symlink("/dev/urandom", accanto / "casuale.pdf");
  // An assertion, because a FIFO that was not created would look like the missing file, give the
  // same message and let its row pass without testing anything.
  ASSERT_EQ(::mkfifo((accanto / "tubo.csv").c_str(), 0600), 0);
  const std::string cartella_msg =
      "Questo percorso è una cartella, non un file. Apri uno dei documenti che contiene.";
  struct Caso {
    std::filesystem::path percorso;
    std::string messaggio;
    // Rows that leave this out get false and run for every user.
    bool solo_senza_privilegi = false;
  };
  const Caso casi[] = {
      {accanto / "manca.txt", std::string(NON_APERTO)},
      {accanto / "zero.txt", std::string(NON_APERTO)},
      {accanto / "casuale.pdf", std::string(NON_APERTO)},
      {accanto / "tubo.csv", std::string(NON_APERTO)},
      {accanto / "sotto.txt", cartella_msg},
      {accanto / "senza_estensione", cartella_msg},
      {"", "Non è stato indicato nessun file da aprire. Scegli un documento e riprova."},
      // The superuser reads a file whatever its mode.
      {vietato.percorso(),
       "Non hai il permesso di leggere questo file. Chiedi a chi lo gestisce di darti l'accesso, oppure "
       "copialo "
       "in una cartella tua e riprova.",
       true},
  };
  for (const Caso& caso : casi) {
    if (caso.solo_senza_privilegi && ::geteuid() == 0) continue;
    const auto caricato = load(caso.percorso);
    ASSERT_FALSE(caricato.has_value()) << caso.percorso;
    EXPECT_EQ(caricato.error().tipo(), DocumentError::Tipo::CannotOpen) << caso.percorso;
    EXPECT_EQ(caricato.error().testo(), caso.messaggio) << caso.percorso;
    // The detail is diagnostic text, so it only has to be present; its wording is left free.
    EXPECT_FALSE(caricato.error().dettaglio().empty()) << caso.percorso;
  }
}

// A damaged file is named for what it is in the message; only an image is told about scans.
TEST(Load, IlleggibileSecondoIlFormato) {
  // Begins with a space because each row puts its own subject in front, such as "Questo foglio di
  // calcolo". The advice that follows differs between documents and images.
  const std::string danneggiato =
      " non si lascia leggere: il file potrebbe essere danneggiato, o non essere del tipo che dice il suo nome.";
  const std::string resto = danneggiato +
                            " Aprilo nel programma che l'ha creato e salvalo di nuovo; se viene da un programma "
                            "gestionale, riesportalo in Word o in testo semplice.";
  struct Caso {
    const char* nome;
    std::string byte;
    std::string atteso;
  };
  const std::string immagine =
      danneggiato + " Se è una scansione o una fotografia, acquisiscila di nuovo o salvala a risoluzione più alta "
                    "in PNG o JPEG.";
  // Used when the bytes belong to another kind of file. It gives no advice on scanning, since a
  // better picture would not help.
  const std::string estraneo =
      "Questo file non si lascia leggere: il suo contenuto non è del tipo che dice il suo nome. Aprilo nel "
      "programma che l'ha creato e salvalo di nuovo nel formato giusto.";
  // The eight bytes of the PNG signature plus the nine of " troncato" make 17. The signature is
  // what makes this a damaged image and not a foreign file.
  const std::string png_troncato("\x89PNG\r\n\x1a\n troncato", 17);
  // The first three rows and the last carry the same bytes, a ZIP signature with nothing usable
  // after it. Under an Office name that is a damaged document; under .png it is foreign content.
  const Caso casi[] = {
      {"rotto.docx", "PK\x03\x04 troncato", "Questo documento Word" + resto},
      {"rotto.pptx", "PK\x03\x04 troncato", "Questo file di presentazione" + resto},
      {"rotto.xlsx", "PK\x03\x04 troncato", "Questo foglio di calcolo" + resto},
      {"rotto.png", png_troncato, "Questo file immagine" + immagine},
      {"caso.png", "PK\x03\x04 troncato", estraneo},
  };
  for (const Caso& caso : casi) {
    const prova::FileDiProva file(caso.nome, caso.byte);
    const auto caricato = load(file.percorso());
    ASSERT_FALSE(caricato.has_value()) << caso.nome;
    EXPECT_EQ(caricato.error().tipo(), DocumentError::Tipo::Unreadable) << caso.nome;
    EXPECT_EQ(caricato.error().testo(), caso.atteso) << caso.nome;
    // Checks the advice in both directions: the word must be found in the row that ends with the
    // image text and be absent from the others.
    const bool consiglio = caricato.error().testo().find("scansione") != std::string::npos;
    EXPECT_EQ(consiglio, caso.atteso.ends_with(immagine)) << caso.nome;
  }
  // Built from a detail alone, the error speaks of a PDF.
  EXPECT_EQ(DocumentError::unreadable("x").testo(), "Questo PDF" + resto);
}

// The same plain word is stored under three names, so the different outcomes come from the reader
// chosen by the extension. The mail reader takes it as text, while the other two reject it, each
// with its own detail. A row without testo expects a failure.
TEST(Load, OgniFormatoArrivaAlSuoLettore) {
  struct Caso {
    const char* nome;
    std::optional<std::string> testo;
    std::string dettaglio;
  };
  const Caso casi[] = {
      {"a.eml", "contenuto", ""},
      {"a.xlsx", std::nullopt, "Il foglio di calcolo non si apre (a.xlsx): formato non riconosciuto"},
      {"a.pptx", std::nullopt, "pacchetto zip non valido"},
  };
  for (const Caso& caso : casi) {
    const prova::FileDiProva file(caso.nome, "contenuto");
    const auto caricato = load(file.percorso());
    if (caso.testo) {
      ASSERT_TRUE(caricato.has_value()) << caso.nome;
      EXPECT_EQ(caricato->text, *caso.testo);
      continue;
    }
    ASSERT_FALSE(caricato.has_value()) << caso.nome;
    EXPECT_EQ(caricato.error().tipo(), DocumentError::Tipo::Unreadable);
    EXPECT_EQ(caricato.error().dettaglio(), caso.dettaglio);
  }
}

TEST(Load, TestoEDocxDalDisco) {
  const prova::FileDiProva testo("Lettera.TXT", "  Gentile Anna Verdi,\n");
  const auto caricato = load(testo.percorso());
  // The streamed error() is evaluated only when the assertion fails, that is, when there is an
  // error to read.
  ASSERT_TRUE(caricato.has_value()) << caricato.error().testo();
  // Spaces and line ends around the text are removed, and the capital extension still selects Txt.
  EXPECT_EQ(caricato->text, "Gentile Anna Verdi,");
  EXPECT_EQ(caricato->format, DocumentFormat::Txt);
  EXPECT_TRUE(caricato->avvisi.empty());
  EXPECT_EQ(caricato->copertura.esito(), Copertura::Esito::Completa);

  const prova::FileDiProva docx("contratto.docx", prova::docx(prova::paragrafo({"Anna Verdi"})));
  const auto letto = load(docx.percorso());
  ASSERT_TRUE(letto.has_value()) << letto.error().testo();
  EXPECT_EQ(letto->text, "Anna Verdi");
  EXPECT_EQ(letto->format, DocumentFormat::Docx);
  // The page count of a DOCX is marked as an estimate, here one page for a single short paragraph.
  EXPECT_EQ(letto->pages, 1u);
  EXPECT_TRUE(letto->pages_estimated);

  // A supported file that holds nothing but white space is an error of its own kind, not a
  // document with empty text.
  const prova::FileDiProva vuoto("vuoto.csv", " \n\t");
  const auto senza_testo = load(vuoto.percorso());
  ASSERT_FALSE(senza_testo.has_value());
  EXPECT_EQ(senza_testo.error().tipo(), DocumentError::Tipo::NoText);
}

TEST(FormeJson, CoperturaAvvisiLacune) {
  // Without gaps the lacune key is left out altogether. One gap is enough to turn the outcome to
  // parziale.
  EXPECT_EQ(json::scrivi(to_json(Copertura::da({}))), R"({"esito":"completa"})");
  const Copertura parziale = Copertura::da({{TipoLacuna::lettura_troncata, "foglio «Dati»", "troppe celle"}});
  EXPECT_EQ(parziale.esito(), Copertura::Esito::Parziale);
  EXPECT_EQ(
      json::scrivi(to_json(parziale)),
      R"({"esito":"parziale","lacune":[{"tipo":"lettura_troncata","dove":"foglio «Dati»","motivo":"troppe celle"}]})");
  EXPECT_EQ(json::scrivi(to_json(Avviso{TipoAvviso::posizione_gps, "immagine", "Contiene la posizione."})),
            R"({"tipo":"posizione_gps","dove":"immagine","messaggio":"Contiene la posizione."})");
  // These names are the values written under tipo in the JSON above, so they must match the
  // enumerators letter by letter.
  EXPECT_EQ(nome(TipoAvviso::redazione_grafica_non_sicura), "redazione_grafica_non_sicura");
  EXPECT_EQ(nome(TipoLacuna::pagina_solo_immagine), "pagina_solo_immagine");
}

TEST(DocumentErrorTesto, LimiteDiSicurezzaConIlSuoDettaglio) {
  // Here the detail does enter the message, in parentheses, so whoever raises a safety limit must
  // write it as text for the user.
  EXPECT_EQ(
      DocumentError::safety_limit("il file contiene 5001 parti interne (il limite è 5000)").testo(),
      "Questo file supera i limiti di sicurezza (il file contiene 5001 parti interne (il limite è 5000)) e "
      "non è stato aperto. Se è un file legittimo, prova a dividerlo o a salvarlo di nuovo con meno "
      "contenuto.");
  // The details of CannotOpen and Unreadable are diagnostics, never part of the message.
  EXPECT_EQ(DocumentError::unreadable("dettaglio").testo().find("dettaglio"), std::string::npos);
  EXPECT_EQ(DocumentError::cannot_open("dettaglio").testo(), NON_APERTO);
}

}  // namespace
}  // namespace mirvessa::documents
