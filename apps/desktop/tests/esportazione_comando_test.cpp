// The export command through the dispatcher, down to the files the export component writes.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "banco_comandi.h"
#include "documents/documento.h"
#include "riconoscitore_finto.h"
#include "storage/retention.h"
#include "vocabolario_prova.h"

namespace mirvessa::desktop {
namespace {

namespace fs = std::filesystem;

// The doubled backslash leaves a backslash and an n in the string, which the JSON parser turns
// into a newline. A real newline here would make the command's arguments invalid JSON.
constexpr std::string_view TESTO = "# Sintesi\\n- primo punto\\n- secondo punto\\nUn paragrafo semplice.";

// The paragraphs of word/document.xml as "style|text".
std::vector<std::string> paragrafi_docx(const fs::path& file) {
  // An archive that does not open, or has no such entry, yields an empty list, so the caller's
  // comparison fails with a readable difference.
  int errore = 0;
  zip_t* archivio = zip_open(file.c_str(), ZIP_RDONLY, &errore);
  if (archivio == nullptr) return {};
  zip_stat_t info;
  std::string xml;
  if (zip_stat(archivio, "word/document.xml", 0, &info) == 0) {
    // The size is the uncompressed one, so a single read can fill the whole buffer.
    xml.resize(info.size);
    zip_file_t* voce = zip_fopen(archivio, "word/document.xml", 0);
    zip_fread(voce, xml.data(), xml.size());
    zip_fclose(voce);
  }
  zip_close(archivio);
  // The style group is optional, and a paragraph without one comes out as "|text". The pattern
  // follows the exact markup of the writer and takes only the first run of a paragraph; XML
  // entities in the text are not decoded.
  static const std::regex PARAGRAFO(
      R"re(<w:p>(?:<w:pPr><w:pStyle w:val="(\w+)"/></w:pPr>)?<w:r><w:t xml:space="preserve">([^<]*)</w:t>)re");
  std::vector<std::string> paragrafi;
  for (std::sregex_iterator i(xml.begin(), xml.end(), PARAGRAFO), fine; i != fine; ++i) {
    paragrafi.push_back((*i)[1].str() + "|" + (*i)[2].str());
  }
  return paragrafi;
}

// The bench is built from dati_, so dati_ has to be declared before it. Exports land in the same
// directory that holds the test data.
class ComandoEsportazione : public testing::Test {
 protected:
  // The bench already exists when these variables are set, so they reach only code that reads the
  // environment later.
  void SetUp() override {
    ::setenv("MIRVESSA_NER_PYTHON", detection::prova::PYTHON.c_str(), 1);
    ::setenv("MIRVESSA_NER_SCRIPT", detection::prova::SCRIPT_FINTO.c_str(), 1);
    // Under the default policy every clean text waits for a review first.
    ASSERT_TRUE(banco_.applicazione.storage().con_store([](storage::DocumentStore* store) {
      // A missing store makes the lambda return false, and set-up then stops here instead of in a
      // later, less clear failure.
      return store != nullptr && store->imposta_politica_rilettura(storage::PoliticaRilettura::QuandoServe);
    }));
  }
  // The recognizer is stopped while the bench is still alive and before its variables are removed.
  void TearDown() override {
    banco_.applicazione.stato_ner().ferma();
    ::unsetenv("MIRVESSA_NER_PYTHON");
    ::unsetenv("MIRVESSA_NER_SCRIPT");
  }

  // The text and path go into the JSON without escaping, so both must already be valid inside a
  // JSON string.
  Risposta esporta(std::string_view formato, const fs::path& percorso) {
    return banco_.chiama("export_document",
                         fmt::format(R"({{"text":"{}","title":"Prova","format":"{}","path":"{}"}})", TESTO,
                                     formato, percorso.string()));
  }

  prova::DatiDiProva dati_;
  prova::Banco banco_{dati_.origine()};
  fs::path uscite_ = dati_.cartella();
};

TEST_F(ComandoEsportazione, TreFormati) {
  const fs::path pdf = uscite_ / "p.pdf";
  EXPECT_EQ(esporta("pdf", pdf), Risposta("null"));
  const auto letto = documents::load(pdf);
  ASSERT_TRUE(letto) << letto.error().testo();
  // The heading and list marks of the source must have become plain headings and bullets. Only the
  // presence of each line is checked, not its position.
  for (const char* riga :
       {"Prova", "Sintesi", "\u2022 primo punto", "\u2022 secondo punto", "Un paragrafo semplice."}) {
    EXPECT_NE(letto->text.find(riga), std::string::npos) << riga << "\n" << letto->text;
  }

  const fs::path docx = uscite_ / "p.docx";
  EXPECT_EQ(esporta("docx", docx), Risposta("null"));
  EXPECT_EQ(paragrafi_docx(docx),
            (std::vector<std::string>{"Heading1|Prova", "Heading1|Sintesi", "|\u2022 primo punto",
                                      "|\u2022 secondo punto", "|Un paragrafo semplice."}));

  const fs::path testo = uscite_ / "p.txt";
  // The plain text format writes the source as it is, with its marks and without the title.
  EXPECT_EQ(esporta("testo", testo), Risposta("null"));
  std::ifstream letto_testo(testo, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(letto_testo), {}),
            "# Sintesi\n- primo punto\n- secondo punto\nUn paragrafo semplice.");
}

// Format names are case-sensitive, and a refused one leaves no file behind. A missing parent
// directory is an error too: the export does not create it. Only the start of that message is
// compared.
TEST_F(ComandoEsportazione, Errori) {
  const fs::path pdf = uscite_ / "x.pdf";
  EXPECT_EQ(esporta("PDF", pdf), Risposta(std::unexpected("Formato di esportazione non riconosciuto: PDF")));
  EXPECT_FALSE(fs::exists(pdf));

  const Risposta mancante = esporta("pdf", uscite_ / "manca" / "x.pdf");
  ASSERT_FALSE(mancante);
  EXPECT_TRUE(mancante.error().starts_with("Scrittura del file fallita: ")) << mancante.error();
}

// A destination with a NUL byte, the one byte no file name can hold, is refused before anything
// is written: the system would write under the name up to it.
TEST_F(ComandoEsportazione, DestinazioneConCarattereNullo) {
  const std::string rifiuto =
      "Esportazione non riuscita: il percorso contiene un carattere nullo, che un nome di file non può "
      "contenere. Scegli un altro nome: non è stato scritto nulla.";
  // The JSON parser turns this escape into a real NUL, giving a path of x.pdf, NUL, .txt. A C file
  // call would stop at x.pdf, the name the directory comparison would then reveal.
  const std::string con_nul = (uscite_ / "x.pdf").string() + "\\u0000.txt";
  const auto prima = std::set<fs::path>(fs::directory_iterator(uscite_), fs::directory_iterator());
  struct Caso {
    const char* comando;
    std::string argomenti;
  };
  // "txt" is not a recognised format either, so the first row also shows that the path is refused
  // before the format is looked at.
  const Caso casi[] = {
      {"export_document",
       fmt::format(R"({{"text":"{}","title":"Prova","format":"txt","path":"{}"}})", TESTO, con_nul)},
      {"export_document",
       fmt::format(R"({{"text":"{}","title":"Prova","format":"pdf","path":"{}"}})", TESTO, con_nul)},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.argomenti);
    const Risposta risposta = banco_.chiama(caso.comando, caso.argomenti);
    EXPECT_EQ(risposta, Risposta(std::unexpected(rifiuto)));
    EXPECT_EQ(std::set<fs::path>(fs::directory_iterator(uscite_), fs::directory_iterator()), prima);
  }
}

}  // namespace
}  // namespace mirvessa::desktop
