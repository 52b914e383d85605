/*
 * Runs the mirvessa-scan program through the shell and checks what a caller can observe: exit
 * status, standard output and standard error. Most tests go through one helper that writes the
 * input to a temporary file, runs the command with both streams redirected to files, and returns
 * their contents with the exit code. The last test builds its own commands because it needs
 * control over arguments and redirections. The path of the program and the folder of expected data
 * come from the macros MIRVESSA_SCAN and MIRVESSA_DETECTION_DATA_DIR, which must be defined when
 * this is compiled.
 */
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

struct Esecuzione {
  std::string uscita;
  std::string errori;
  // Stays -1 when there is no normal exit status to report, so a check for 0 fails.
  int codice = -1;
};

// Reads raw bytes, so comparisons are exact. A file that cannot be opened gives an empty string,
// not an error.
std::string leggi(const std::filesystem::path& percorso) {
  std::ifstream file(percorso, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Runs the tool with `ingresso` on standard input (or as the file argument).
Esecuzione esegui(const std::string& ingresso, const std::string& opzioni = "", bool come_file = false) {
  // The process id keeps test processes running at the same time apart; calls within one process
  // reuse the same folder, so they must not overlap.
  const auto cartella =
      std::filesystem::temp_directory_path() / ("mirvessa_scan_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(cartella);
  const auto file_ingresso = cartella / "ingresso.txt";
  const auto file_uscita = cartella / "uscita.txt";
  const auto file_errori = cartella / "errori.txt";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command reads it.
  std::ofstream(file_ingresso, std::ios::binary) << ingresso;
  // Paths are in single quotes, so they must not contain one; `opzioni` is left unquoted so the
  // shell splits "--limite-match 5" into two arguments.
  const std::string comando =
      std::string("'") + MIRVESSA_SCAN + "' " + opzioni + " " +
      (come_file ? "'" + file_ingresso.string() + "'" : "< '" + file_ingresso.string() + "'") + " > '" +
      file_uscita.string() + "' 2> '" + file_errori.string() + "'";
  const int stato = std::system(comando.c_str());
  // Both files must be read before the folder is removed below.
  Esecuzione esito{leggi(file_uscita), leggi(file_errori), WIFEXITED(stato) ? WEXITSTATUS(stato) : -1};
  std::filesystem::remove_all(cartella);
  return esito;
}

TEST(MirvessaScan, StampaUnaRigaPerRisultato) {
  const Esecuzione esito = esegui("CF: RSSMRA85T10A562S");
  EXPECT_EQ(esito.codice, 0);
  EXPECT_EQ(esito.errori, "");
  // Must be an ASSERT, since calling back() on an empty string is undefined.
  ASSERT_FALSE(esito.uscita.empty());
  EXPECT_EQ(esito.uscita.back(), '\n');
  // The first newline is also the last character, so there is exactly one line.
  EXPECT_EQ(esito.uscita.find('\n'), esito.uscita.size() - 1) << esito.uscita;
  // "CF: " takes bytes 0 to 3 and the code is 16 characters long, so it starts at 4 and the
  // exclusive end is 4 + 16 = 20.
  EXPECT_NE(esito.uscita.find("\"start\":4,\"end\":20"), std::string::npos) << esito.uscita;
  EXPECT_NE(esito.uscita.find("\"placeholder\":\"[CODICE_FISCALE_1]\""), std::string::npos) << esito.uscita;
}

// The letter of the engine's end-to-end test: the tool prints exactly its checked findings.
TEST(MirvessaScan, LetteraCompleta) {
  const std::filesystem::path cartella = MIRVESSA_DETECTION_DATA_DIR;
  const Esecuzione esito = esegui(leggi(cartella / "lettera_completa.txt"), "", true);
  EXPECT_EQ(esito.codice, 0);
  EXPECT_EQ(esito.errori, "");
  // Compared byte for byte, so field order, line order and the final newline all count.
  EXPECT_EQ(esito.uscita, leggi(cartella / "lettera_completa.jsonl"));
}

TEST(MirvessaScan, LeggeIlFileIndicato) {
  const Esecuzione esito = esegui("CF: RSSMRA85T10A562S", "", true);
  EXPECT_EQ(esito.codice, 0);
  EXPECT_NE(esito.uscita.find("\"category\":\"CodiceFiscale\""), std::string::npos) << esito.uscita;
}

TEST(MirvessaScan, RifiutaUtf8NonValido) {
  // The byte 0xFF cannot occur in valid UTF-8, so the error is at offset 0.
  const Esecuzione esito = esegui("\xFF", "", true);
  EXPECT_NE(esito.codice, 0);
  EXPECT_EQ(esito.uscita, "");
  EXPECT_EQ(esito.errori, "Testo non valido: sequenza UTF-8 non valida al byte 0\n");
}

TEST(MirvessaScan, LimiteDiCalcoloSuperato) {
  // A code that the other tests find comes before the long run of letters, yet the output must be
  // empty: an interrupted analysis prints no partial results.
  const Esecuzione esito = esegui("CF: RSSMRA85T10A562S " + std::string(2000, 'A'), "--limite-match 5");
  EXPECT_NE(esito.codice, 0);
  EXPECT_EQ(esito.uscita, "");
  EXPECT_EQ(esito.errori, "Analisi interrotta: un'espressione di ricerca ha superato il limite di calcolo\n");
}

// The command line as a user types it: a directory, "-", --help, and a full disk.
TEST(MirvessaScan, ArgomentiEdErrori) {
  const auto cartella =
      std::filesystem::temp_directory_path() / ("mirvessa_scan_argomenti_" + std::to_string(::getpid()));
  std::filesystem::create_directories(cartella);
  const std::string ingresso = (cartella / "ingresso.txt").string();
  std::ofstream(ingresso, std::ios::binary) << "CF: RSSMRA85T10A562S";
  const std::string uscita = (cartella / "uscita.txt").string();
  const std::string errori = (cartella / "errori.txt").string();

  struct Caso {
    const char* nome;
    std::string argomenti;  // and redirections; standard output goes to `uscita` unless redirected
    bool riuscito;
    // In both expected texts an empty string means the stream must be empty; otherwise only the
    // beginning is compared, which leaves the system's own error wording free to vary.
    std::string uscita_iniziale;  // start of standard output
    std::string errori_attesi;    // start of standard error
  };
  const Caso casi[] = {
      {"una directory", "'" + cartella.string() + "'", false, "",
       "Impossibile leggere il file " + cartella.string() + ": è una directory\n"},
      {"un file mancante", "'" + (cartella / "assente").string() + "'", false, "",
       "Impossibile leggere il file " + (cartella / "assente").string() + ": No such file"},
      {"trattino per lo standard input", "- < '" + ingresso + "'", true, "{\"id\":", ""},
      {"aiuto", "--help", true, "uso: mirvessa-scan", ""},
      {"opzione sconosciuta", "--boh", false, "", "uso: mirvessa-scan"},
      {"disco pieno", "'" + ingresso + "' > /dev/full", false, "", "Impossibile scrivere i risultati: "},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    // The full-disk case does not write this file, so without the removal it would read the output
    // left by an earlier case. Once removed, it reads as empty.
    std::filesystem::remove(uscita);
    const std::string comando =
        std::string("'") + MIRVESSA_SCAN + "' " + caso.argomenti +
        (caso.argomenti.find(" > ") == std::string::npos ? " > '" + uscita + "'" : "") + " 2> '" + errori +
        "'";
    const int stato = std::system(comando.c_str());
    ASSERT_TRUE(WIFEXITED(stato));
    EXPECT_EQ(WEXITSTATUS(stato) == 0, caso.riuscito) << WEXITSTATUS(stato);
    const std::string scritto = leggi(uscita);
    const std::string diagnostica = leggi(errori);
    EXPECT_TRUE(scritto.starts_with(caso.uscita_iniziale)) << scritto;
    // Every string starts with the empty string, so the check above proves nothing here and an
    // exact comparison is needed.
    if (caso.uscita_iniziale.empty()) {
      EXPECT_EQ(scritto, "");
    }
    EXPECT_TRUE(diagnostica.starts_with(caso.errori_attesi)) << diagnostica;
    if (caso.errori_attesi.empty()) {
      EXPECT_EQ(diagnostica, "");
    }
  }
  std::filesystem::remove_all(cartella);
}

}  // namespace
