#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cartella_di_prova.h"
#include "export/documento.h"
#include "export/file.h"

namespace mirvessa::export_ {
namespace {

namespace fs = std::filesystem;
using prova::CartellaDiProva;
using prova::leggi;
using prova::nomi_in;

// The size of one write: the limit of the failing write below lets the first one through.
constexpr std::size_t BLOCCO_SCRITTURA = 8192;

TEST(BlocchiDaTesto, Tabella) {
  struct Caso {
    std::string testo;
    std::vector<Blocco> attesi;
  };
  const Caso casi[] = {
      {"# T\n## S\n### U\n###x\n#### y",
       {Titolo{1, "T"}, Titolo{2, "S"}, Titolo{3, "U"}, Paragrafo{"###x"}, Paragrafo{"#### y"}}},
      {"- a\r\n* b\r\n\u2022 c", {Elenco{{"a", "b", "c"}}}},
      {"- a\n\n- b", {Elenco{{"a"}}, Elenco{{"b"}}}},
      {"  - item  ", {Elenco{{"item"}}}},
      // A line feed ends a paragraph; blank lines only separate.
      {"a\nb\n\n\nc\n# H", {Paragrafo{"a"}, Paragrafo{"b"}, Paragrafo{"c"}, Titolo{1, "H"}}},
      {"-", {Paragrafo{"-"}}},
      {" \n\t\n", {}},
      // The markers and the trim know every White_Space character, not only ASCII.
      {"\u00a0#  Titolo\u3000\r\n\u2028", {Titolo{1, "Titolo"}}},
      {"uno\r\ndue\n- voce\ntre", {Paragrafo{"uno"}, Paragrafo{"due"}, Elenco{{"voce"}}, Paragrafo{"tre"}}},
      {"#\n\u2022x", {Paragrafo{"#"}, Paragrafo{"\u2022x"}}},
      // Tab rows: the first is the header, cells are trimmed, short rows are filled up at their end.
      {"Nome\tRuolo\tSede\nAnna \t Titolare\nBruno\tSocio\tMilano\tsocio dal 2019\nfine",
       {Tabella{{"Nome", "Ruolo", "Sede", ""},
                {{"Anna", "Titolare", "", ""}, {"Bruno", "Socio", "Milano", "socio dal 2019"}}},
        Paragrafo{"fine"}}},
      // Filling up never more than doubles a table: one wide row among narrow ones stays ragged.
      {"1\t2\t3\t4\t5\t6\t7\t8\t9\t10\nx\ty\nz\tw",
       {Tabella{{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, {{"x", "y"}, {"z", "w"}}}}},
      {"1\t2\t3\t4\t5\t6\t7\t8\t9\t10\nx\ty\tz\tw",
       {Tabella{{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
                {{"x", "y", "z", "w", "", "", "", "", "", ""}}}}},
      // Empty first and last cells keep their column, also with CR LF line ends.
      {"\tQ1\tQ2\r\nRicavi\t10\t\r\nCosti\t\t5\r\nTotale\t\t\r\n",
       {Tabella{{"", "Q1", "Q2"}, {{"Ricavi", "10", ""}, {"Costi", "", "5"}, {"Totale", "", ""}}}}},
      // One tab line alone is a paragraph; tabs only before the content are indentation.
      {"Firma:\tData:\n\n\tPrimo capoverso.\n\tSecondo capoverso.",
       {Paragrafo{"Firma:\tData:"}, Paragrafo{"Primo capoverso."}, Paragrafo{"Secondo capoverso."}}},
      {"Elenco soci\t\t\nNome\tQuota\nAnna\t10",
       {Paragrafo{"Elenco soci"}, Tabella{{"Nome", "Quota"}, {{"Anna", "10"}}}}},
      // A blank line (tabs alone included) or a line without a tab ends a table; the cells of a
      // row are text, markers and all.
      {"a\tb\n- c\t# d\n\t \t\n## Voci\n- x\ty\ne\tf\ng\th\nfine",
       {Tabella{{"a", "b"}, {{"- c", "# d"}}}, Titolo{2, "Voci"}, Elenco{{"x\ty"}},
        Tabella{{"e", "f"}, {{"g", "h"}}}, Paragrafo{"fine"}}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(blocchi_da_testo(caso.testo), caso.attesi) << caso.testo;
}

TEST(ExportError, Testi) {
  EXPECT_EQ(ExportError::scrittura("disco pieno").testo(), "Scrittura del file fallita: disco pieno");
  EXPECT_EQ(ExportError::vuoto().testo(), "Il documento non contiene nulla da esportare");
  EXPECT_EQ(ExportError::interno("x").testo(), "Errore interno di esportazione: x");
}

TEST(Documento, ConMarchioSostituisceOToglie) {
  const Documento base{"t", {Paragrafo{"p"}}, std::nullopt};
  const Documento con = base.con_marchio(std::string("png"));
  EXPECT_EQ(con.marchio, std::optional<std::string>("png"));
  EXPECT_EQ(Documento(con).con_marchio(std::nullopt).marchio, std::nullopt);
  EXPECT_EQ(base.marchio, std::nullopt);
}

// Nothing to export touches nothing: no file appears and an existing one keeps its bytes.
TEST(Esporta, DocumentoVuotoNonToccaFile) {
  CartellaDiProva cartella;
  const fs::path esistente = cartella.percorso() / "c.pdf";
  std::ofstream(esistente) << "prima";
  for (const FormatoDocumento formato : {FormatoDocumento::Pdf, FormatoDocumento::Docx}) {
    for (const fs::path& bersaglio : {cartella.percorso() / "nuovo", esistente}) {
      auto esito = esporta(Documento{"Titolo", {}, std::nullopt}, formato, bersaglio);
      ASSERT_FALSE(esito);
      EXPECT_EQ(esito.error().testo(), "Il documento non contiene nulla da esportare");
    }
  }
  EXPECT_EQ(nomi_in(cartella.percorso()), std::vector<std::string>{"c.pdf"});
  EXPECT_EQ(leggi(esistente), "prima");
}

TEST(EsportaTesto, ScriveIByteComeSono) {
  CartellaDiProva cartella;
  const fs::path file = cartella.percorso() / "t.txt";
  struct Caso {
    std::string testo;
  };
  const Caso casi[] = {{"  ciao  "}, {"riga\r\naltra\n"}, {"già scritto \u20ac"}};
  for (const Caso& caso : casi) {
    ASSERT_TRUE(esporta_testo(caso.testo, file));
    EXPECT_EQ(leggi(file), caso.testo);
  }
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0666) & ~prova::umask_corrente());
  EXPECT_EQ(nomi_in(cartella.percorso()), std::vector<std::string>{"t.txt"});

  for (const std::string_view vuoto : {"", "   ", "\u00a0\n\t\u3000"}) {
    auto esito = esporta_testo(vuoto, cartella.percorso() / "vuoto.txt");
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().tipo(), ExportError::Tipo::Vuoto);
  }
  EXPECT_EQ(nomi_in(cartella.percorso()), std::vector<std::string>{"t.txt"});
}

// The temporary file beside a target whose name has the longest length allowed is still a valid name.
TEST(EsportaTesto, NomeLunghissimo) {
  CartellaDiProva cartella;
  const fs::path file = cartella.percorso() / (std::string(251, 'n') + ".txt");
  ASSERT_TRUE(esporta_testo("ciao", file));
  EXPECT_EQ(leggi(file), "ciao");
  EXPECT_EQ(nomi_in(cartella.percorso()).size(), 1u);
}

TEST(EsportaTesto, CartellaMancante) {
  CartellaDiProva cartella;
  auto esito = esporta_testo("ciao", cartella.percorso() / "manca" / "t.txt");
  ASSERT_FALSE(esito);
  EXPECT_EQ(esito.error().tipo(), ExportError::Tipo::Scrittura);
  EXPECT_TRUE(esito.error().testo().starts_with("Scrittura del file fallita: ")) << esito.error().testo();
}

// A write that fails part-way (the file-size limit of a child process: the write gets EFBIG)
// leaves the earlier file byte for byte and no temporary file.
TEST(ScriviFile, FallimentoAMetaLasciaIlFileDiPrima) {
  CartellaDiProva cartella;
  const fs::path file = cartella.percorso() / "relazione.txt";
  std::ofstream(file) << "contenuto di prima";
  const std::string nuovo(3 * BLOCCO_SCRITTURA, 'x');

  int tubo[2];
  ASSERT_EQ(::pipe(tubo), 0);
  const pid_t figlio = ::fork();
  ASSERT_GE(figlio, 0);
  if (figlio == 0) {
    ::close(tubo[0]);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limite{BLOCCO_SCRITTURA + 100, BLOCCO_SCRITTURA + 100};
    ::setrlimit(RLIMIT_FSIZE, &limite);
    auto esito = esporta_testo(nuovo, file);
    const std::string risposta = esito ? "riuscito" : esito.error().testo();
    ::write(tubo[1], risposta.data(), risposta.size());
    ::_exit(0);
  }
  ::close(tubo[1]);
  std::string risposta;
  char blocco[256];
  for (ssize_t letti; (letti = ::read(tubo[0], blocco, sizeof blocco)) > 0;) risposta.append(blocco, letti);
  ::close(tubo[0]);
  int stato = 0;
  ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);

  EXPECT_TRUE(risposta.starts_with("Scrittura del file fallita: ")) << risposta;
  EXPECT_EQ(leggi(file), "contenuto di prima");
  EXPECT_EQ(nomi_in(cartella.percorso()), std::vector<std::string>{"relazione.txt"});
}

// A target that cannot be replaced (a directory) keeps everything as it was.
TEST(ScriviFile, BersaglioNonSostituibile) {
  CartellaDiProva cartella;
  fs::create_directory(cartella.percorso() / "cartella");
  auto esito = scrivi_file(cartella.percorso() / "cartella", "dati");
  ASSERT_FALSE(esito);
  EXPECT_TRUE(esito.error().testo().starts_with("Scrittura del file fallita: "));
  EXPECT_EQ(nomi_in(cartella.percorso()), std::vector<std::string>{"cartella"});
}

}  // namespace
}  // namespace mirvessa::export_
