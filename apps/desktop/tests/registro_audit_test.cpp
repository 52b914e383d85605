/*
 * Exercises a hash-chained audit log on real files in temporary folders. A record is one JSON line
 * with a running number, the hash of the record before it and its own hash; a writer picks the
 * chain up from what is on disk, and a full file is moved to a numbered archive before the next
 * record. Helpers write genuine records, then the tests cut, alter, move or fill the files and
 * check both the verdict of the verification and how the next record links on. The closing tests
 * read and export the log through the bench's commands.
 */
#include "desktop/registro_audit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "banco_comandi.h"
#include "cartella_temporanea.h"
#include "shared_types/json.h"

namespace mirvessa::desktop {
namespace {

namespace fs = std::filesystem;
using registro_audit::calcola_hash;
using registro_audit::PREV_INIZIALE;
using storage::prova::CartellaTemporanea;
using storage::prova::contenuto_di;
using storage::prova::scrivi_file;

// Archives add a number to this name, from ".1", the newest, to ".4", the oldest.
const std::string CORRENTE = "registro-audit.jsonl";

// Splits at line feeds and keeps empty lines in the middle. A final line feed adds no empty entry,
// and a last line without one is still returned: "a\n" gives one line, "a\nb" gives two.
std::vector<std::string> righe_di(const fs::path& file) {
  std::vector<std::string> righe;
  std::string contenuto = contenuto_di(file);
  std::size_t inizio = 0;
  while (inizio < contenuto.size()) {
    const std::size_t a_capo = contenuto.find('\n', inizio);
    righe.push_back(contenuto.substr(inizio, a_capo - inizio));
    // Needed to end the loop: npos + 1 wraps to 0, and the search would begin again from the start
    // of the file.
    if (a_capo == std::string::npos) break;
    inizio = a_capo + 1;
  }
  return righe;
}

// The inverse of righe_di for a file whose last line is terminated; it adds a line feed after the
// last line too.
std::string unisci(const std::vector<std::string>& righe) {
  std::string testo;
  for (const std::string& riga : righe) testo += riga + "\n";
  return testo;
}

// Turns a failed opening into an exception, which GoogleTest reports as a failure of the running
// test with the error text.
std::unique_ptr<RegistroAudit> apri(const fs::path& cartella) {
  auto registro = RegistroAudit::apri(cartella);
  if (!registro) throw std::runtime_error(registro.error());
  return std::move(*registro);
}

// `quanti` records of event 0 written into the log of `cartella`.
void scrivi_record(const fs::path& cartella, int quanti) {
  // The log is opened here and closed on return, so a second call on the same folder has to resume
  // the chain from the files.
  auto registro = apri(cartella);
  for (int i = 0; i < quanti; ++i)
    registro->registra(EventoAudit::MappingCreato, "sess-" + std::to_string(i));
}

// Expects a current file with at least one line, the last being valid JSON: back() on an empty
// list is undefined, and a torn line makes the parse throw.
json::Ordinato ultimo_record(const fs::path& cartella) {
  return json::Ordinato::parse(righe_di(cartella / CORRENTE).back());
}

// Reads the folder afresh on each call and returns only the verdict, so a test can ask again after
// changing the files.
json::Ordinato verifica_di(const fs::path& cartella) {
  auto letto = registro_audit::leggi_cartella(cartella);
  if (!letto) throw std::runtime_error(letto.error());
  return (*letto)["verifica"];
}

TEST(RegistroAudit, HashDellaCatena) {
  const std::string zeri(PREV_INIZIALE);
  // A fixed digest pins the exact text that is hashed. A change in field order or layout shows up
  // here, and would also make logs already on disk fail their verification.
  EXPECT_EQ(calcola_hash(zeri, 1, "2025-01-31T09:05:07Z", "mapping_creato", "0123456789abcdef", "ok",
                         std::nullopt, std::nullopt),
            "76c4329949c31f7027a3a28b55fea82aa692f72d5e1e9410ddf844b5981875d1");
  // Absent parts contribute nothing: a topic T without value hashes as a value T without topics.
  const std::string atteso = "46fd4bb4e1db639315fafc9511cc2b93e4af6f659718fc98e48782703c5fffae";
  EXPECT_EQ(calcola_hash(zeri, 1, "x", "e", "-", "ok", "T", std::nullopt), atteso);
  EXPECT_EQ(calcola_hash(zeri, 1, "x", "e", "-", "ok", std::nullopt, "T"), atteso);
}

// These texts go into the written records and into their hashes, so they are part of the file
// format and not mere labels.
TEST(RegistroAudit, NomiEdEsitiDegliEventi) {
  struct Caso {
    EventoAudit evento;
    const char* nome;
    const char* esito;
  };
  const Caso casi[] = {
      {EventoAudit::MappingCreato, "mapping_creato", "ok"},
      {EventoAudit::RipristinoRiuscito, "ripristino_riuscito", "ok"},
      {EventoAudit::RipristinoNegato, "ripristino_negato", "negato"},
      {EventoAudit::RipristinoErrore, "ripristino_errore", "errore"},
      {EventoAudit::MappingEliminato, "mapping_eliminato", "ok"},
      {EventoAudit::EliminazioneNegata, "eliminazione_negata", "negato"},
      {EventoAudit::MappingScaduto, "mapping_scaduto", "ok"},
      {EventoAudit::RevisioneArgomentiConfermata, "revisione_argomenti_confermata", "ok"},
      {EventoAudit::PoliticaRiletturaCambiata, "politica_rilettura_cambiata", "ok"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(nome_evento(caso.evento), caso.nome);
    EXPECT_EQ(esito_evento(caso.evento), caso.esito) << caso.nome;
  }
}

TEST(RegistroAudit, TestoDelTempo) {
  using namespace std::chrono;
  struct Caso {
    sys_time<nanoseconds> quando;
    const char* atteso;
  };
  // Whole seconds get no fraction, and trailing zeros are dropped: 120 ms becomes ".12". Before
  // 1970 the seconds are rounded down, so the fraction still counts forwards from 23:59:59.
  const Caso casi[] = {
      {sys_days{2025y / 1 / 31} + 9h + 5min + 7s, "2025-01-31T09:05:07Z"},
      {sys_days{2025y / 1 / 31} + 9h + 5min + 7s + 120ms, "2025-01-31T09:05:07.12Z"},
      {sys_days{1969y / 12 / 31} + 23h + 59min + 59s + 1ns, "1969-12-31T23:59:59.000000001Z"},
  };
  for (const Caso& caso : casi) {
    // The clock's own resolution applies, so the case of one nanosecond can hold only where the
    // system clock counts nanoseconds.
    EXPECT_EQ(registro_audit::testo_ts(time_point_cast<system_clock::duration>(caso.quando)), caso.atteso);
  }
}

TEST(RegistroAudit, PrimiRecordDiUnaCartellaVuota) {
  CartellaTemporanea cartella;
  // Neither of the two folders exists yet: opening creates both, with the access rights checked at
  // the end.
  auto registro = apri(cartella.percorso() / "nuova" / "log");
  ASSERT_TRUE(
      registro->scrivi(EventoAudit::RipristinoNegato, "0123456789abcdef", std::nullopt, std::nullopt));
  // registra takes the plain identifier and stores a 16-digit hexadecimal form of it, while scrivi
  // is handed the text meant for the mapping field, such as "-" where no mapping is concerned.
  registro->registra(EventoAudit::MappingCreato, "sess-1");
  ASSERT_TRUE(registro->scrivi(EventoAudit::RevisioneArgomentiConfermata, "-", std::vector<std::string>{},
                               std::nullopt));
  registro->registra_politica_rilettura("quando_serve");
  EXPECT_EQ(registro->cartella(), cartella.percorso() / "nuova" / "log");

  const std::vector<std::string> righe = righe_di(cartella.percorso() / "nuova" / "log" / CORRENTE);
  ASSERT_EQ(righe.size(), 4u);
  std::vector<json::Ordinato> record;
  for (const std::string& riga : righe) record.push_back(json::Ordinato::parse(riga));
  // Keys are written in alphabetical order, and topics and value are left out when absent. The
  // order matters to whoever compares lines byte by byte.
  std::vector<std::string> chiavi;
  for (const auto& [chiave, valore] : record[0].items()) chiavi.push_back(chiave);
  EXPECT_EQ(chiavi, (std::vector<std::string>{"esito", "evento", "hash", "mapping", "n", "prev", "ts"}));
  EXPECT_EQ(record[0]["n"], 1);
  EXPECT_EQ(record[0]["prev"], std::string(PREV_INIZIALE));
  EXPECT_EQ(record[0]["esito"], "negato");
  EXPECT_EQ(record[1]["n"], 2);
  // The link of the chain: a record's "prev" repeats the hash of the record before it. The first
  // has none before it and uses the fixed initial value.
  EXPECT_EQ(record[1]["prev"], record[0]["hash"]);
  EXPECT_EQ(record[1]["mapping"], "abe633f3a47a2758");
  // The plain session identifier must not appear anywhere in the line, not just be missing from
  // the mapping field.
  EXPECT_EQ(righe[1].find("sess-1"), std::string::npos);
  // An empty topic list is written and hashed as the empty text.
  EXPECT_TRUE(
      righe[2].starts_with(R"({"argomenti":[],"esito":"ok","evento":"revisione_argomenti_confermata",)"))
      << righe[2];
  EXPECT_EQ(record[2]["hash"],
            calcola_hash(record[2]["prev"].get<std::string>(), 3, record[2]["ts"].get<std::string>(),
                         "revisione_argomenti_confermata", "-", "ok", "", std::nullopt));
  EXPECT_TRUE(righe[3].starts_with(R"({"esito":"ok","evento":"politica_rilettura_cambiata",)")) << righe[3];
  // The policy is stored under "valore", which sorts last and therefore closes the line.
  EXPECT_TRUE(righe[3].ends_with(R"(,"valore":"quando_serve"})")) << righe[3];
  // Only the owner may read or write the log file, and only the owner may enter the folders
  // created for it.
  EXPECT_EQ(storage::prova::modo_di(cartella.percorso() / "nuova" / "log" / CORRENTE), 0600u);
  EXPECT_EQ(storage::prova::modo_di(cartella.percorso() / "nuova"), 0700u);
  EXPECT_EQ(storage::prova::modo_di(cartella.percorso() / "nuova" / "log"), 0700u);
  EXPECT_EQ(verifica_di(cartella.percorso() / "nuova" / "log"),
            json::Ordinato::parse(R"({"righe":4,"integra":true,"prima_riga_rotta":null})"));
}

TEST(RegistroAudit, RotazionePrimaDellaScrittura) {
  CartellaTemporanea modello;
  scrivi_record(modello.percorso(), 1);
  const std::string record = righe_di(modello.percorso() / CORRENTE).front();
  const std::string hash = json::Ordinato::parse(record)["hash"];
  // A current file of `dimensione` bytes whose last line is `record`.
  const auto riempito = [&record](std::size_t dimensione) {
    // The filler, its line feed, the record and its line feed add up to exactly the wanted size,
    // hence the 2 subtracted. The filler is not JSON, which does no harm here because the chain
    // resumes from the last line.
    return std::string(dimensione - record.size() - 2, 'p') + "\n" + record + "\n";
  };
  struct Caso {
    std::size_t dimensione;
    bool archivi;
    bool ruota;
  };
  // The size is checked before writing. At 524288 bytes the file is moved away; at 524287 it is
  // not, even though the new record then takes it past the limit.
  const Caso casi[] = {{524'288, false, true}, {524'287, false, false}, {524'288, true, true}};
  for (const Caso& caso : casi) {
    CartellaTemporanea cartella;
    const fs::path& dir = cartella.percorso();
    const std::string corrente = riempito(caso.dimensione);
    scrivi_file(dir / CORRENTE, corrente);
    if (caso.archivi) {
      // Each archive holds its own number, so after the rotation its content tells where it came
      // from.
      for (int numero = 1; numero <= 4; ++numero)
        scrivi_file(dir / (CORRENTE + "." + std::to_string(numero)), std::to_string(numero) + "\n");
    }
    scrivi_record(dir, 1);
    const json::Ordinato nuovo = ultimo_record(dir);
    // Rotation does not restart the chain: the new file's first record is number 2 and links to
    // the last record of the archived file.
    EXPECT_EQ(nuovo["n"], 2) << caso.dimensione;
    EXPECT_EQ(nuovo["prev"], hash) << caso.dimensione;
    if (!caso.ruota) {
      EXPECT_EQ(fs::file_size(dir / CORRENTE), caso.dimensione + righe_di(dir / CORRENTE).back().size() + 1);
      EXPECT_FALSE(fs::exists(dir / (CORRENTE + ".1")));
      continue;
    }
    EXPECT_EQ(righe_di(dir / CORRENTE).size(), 1u) << caso.dimensione;
    EXPECT_EQ(contenuto_di(dir / (CORRENTE + ".1")), corrente);
    // Archives move up by one: what was ".1" is now ".2", and so on. The former ".4" is dropped,
    // since no fifth archive is kept.
    if (caso.archivi) {
      EXPECT_EQ(contenuto_di(dir / (CORRENTE + ".2")), "1\n");
      EXPECT_EQ(contenuto_di(dir / (CORRENTE + ".3")), "2\n");
      EXPECT_EQ(contenuto_di(dir / (CORRENTE + ".4")), "3\n");
    }
    EXPECT_FALSE(fs::exists(dir / (CORRENTE + ".5")));
  }
}

// A failed write is reported on standard error and leaves the chain where it was.
TEST(RegistroAudit, ScritturaFallita) {
  CartellaTemporanea cartella;
  const fs::path& dir = cartella.percorso();
  scrivi_record(dir, 1);
  const json::Ordinato primo = ultimo_record(dir);
  std::string pieno = contenuto_di(dir / CORRENTE);
  // Fills the file to exactly 524288 bytes, so the next write has to rotate first. The genuine
  // record stays last and remains the point to resume from.
  pieno.insert(0, std::string(524'288 - pieno.size() - 1, 'p') + "\n");
  scrivi_file(dir / CORRENTE, pieno);
  // The oldest archive cannot be removed by the rotation.
  fs::create_directories(dir / (CORRENTE + ".4") / "dentro");

  auto registro = apri(dir);
  testing::internal::CaptureStderr();
  registro->registra(EventoAudit::MappingCreato, "s");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "registro di audit non scritto: è una cartella\n");
  // The rotation fails before anything is appended, so the full file must be unchanged to the
  // byte.
  EXPECT_EQ(contenuto_di(dir / CORRENTE), pieno);

  fs::remove_all(dir / (CORRENTE + ".4"));
  // The same open log is used again once the obstacle is gone. The failed attempt used up no
  // number, so this record is 2 and links to the first.
  registro->registra(EventoAudit::MappingCreato, "s");
  const json::Ordinato nuovo = ultimo_record(dir);
  EXPECT_EQ(nuovo["n"], 2);
  EXPECT_EQ(nuovo["prev"], primo["hash"]);
  EXPECT_EQ(contenuto_di(dir / (CORRENTE + ".1")), pieno);
}

// A record whose write stops at any byte: with the write refused past that size (a disk that
// fills up) the record is taken back whole and the failure reported; with the process killed there
// (the file size limit's signal) its part stays, and the next writer, already running or started
// afterwards, cuts it off and goes on from the last whole record. The log verifies throughout.
TEST(RegistroAudit, ScritturaInterrottaInOgniByte) {
  CartellaTemporanea modello;
  scrivi_record(modello.percorso(), 2);
  const std::string prima = contenuto_di(modello.percorso() / CORRENTE);
  const std::string hash_secondo = ultimo_record(modello.percorso())["hash"];
  // The three verdicts met below. The key "coda_incompleta" appears only when there is a torn
  // tail, and a torn tail does not make the chain broken.
  const auto intero = json::Ordinato::parse(R"({"righe":2,"integra":true,"prima_riga_rotta":null})");
  const auto intero_con_tre = json::Ordinato::parse(R"({"righe":3,"integra":true,"prima_riga_rotta":null})");
  const auto con_coda =
      json::Ordinato::parse(R"({"righe":2,"integra":true,"prima_riga_rotta":null,"coda_incompleta":true})");

  struct Caso {
    const char* nome;
    bool ucciso;
  };
  for (const Caso caso : {Caso{"disco pieno", false}, Caso{"processo ucciso", true}}) {
    bool intero_scritto = false;
    // Allows one more byte in each round until the whole record fits, so the write is stopped at
    // every possible point. The bound of 4096 only keeps the loop finite; the check after it fails
    // if the record never fitted.
    for (std::size_t scritti = 0; !intero_scritto && scritti < 4096; ++scritti) {
      SCOPED_TRACE(testing::Message() << caso.nome << ", " << scritti << " byte");
      CartellaTemporanea cartella;
      const fs::path& dir = cartella.percorso();
      scrivi_file(dir / CORRENTE, prima);
      // Opened before the other process writes, this one plays the writer already running: it has
      // to notice a tail it did not leave itself.
      auto gia_aperto = apri(dir);

      // Carries the child's error text back, since what the child sees in its own memory does not
      // reach the parent.
      int canale[2];
      ASSERT_EQ(::pipe(canale), 0);
      const pid_t figlio = ::fork();
      if (figlio == 0) {
        ::close(canale[0]);
        auto registro = RegistroAudit::apri(dir);
        // The default action of SIGXFSZ also dumps core, which would leave a core file behind for
        // the many rounds that end in a kill.
        const rlimit nessun_core{0, 0};
        ::setrlimit(RLIMIT_CORE, &nessun_core);
        // With the signal ignored, a write past the limit fails with an error, as on a full disk;
        // with its default action, the process dies at that point.
        std::signal(SIGXFSZ, caso.ucciso ? SIG_DFL : SIG_IGN);
        // The limit applies to the size of the whole file, so the two existing records are counted
        // in and only the given number of new bytes can be added. It does not apply to the pipe.
        const rlim_t limite = prima.size() + scritti;
        const rlimit massimo{limite, limite};
        ::setrlimit(RLIMIT_FSIZE, &massimo);
        const auto esito = (*registro)->scrivi(EventoAudit::MappingCreato, "abc", std::nullopt, std::nullopt);
        // An empty text stands for success. The child then leaves through _exit, so it runs
        // neither the remaining tests nor the destructors of objects copied by fork.
        const std::string errore = esito ? "" : esito.error();
        (void)!::write(canale[1], errore.data(), errore.size());
        ::_exit(0);
      }
      ::close(canale[1]);
      std::string errore;
      char blocco[256];
      // The read ends only when no write end is open any more, which is why the parent closed its
      // own first. A killed child closes its end too and sends nothing.
      for (ssize_t n; (n = ::read(canale[0], blocco, sizeof blocco)) > 0;) errore.append(blocco, n);
      ::close(canale[0]);
      int stato = 0;
      ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);

      const std::string dopo = contenuto_di(dir / CORRENTE);
      // The file has grown and ends in a line feed: the record is complete, and this way of
      // stopping has been tried at every byte.
      intero_scritto = dopo.size() > prima.size() && dopo.ends_with('\n');
      if (intero_scritto) {
        EXPECT_TRUE(WIFEXITED(stato));
        EXPECT_EQ(verifica_di(dir)["righe"], 3);
        break;
      }
      // Killed before its line feed only: the record is whole, and the next one follows it.
      const bool manca_a_capo = caso.ucciso && dopo.size() > prima.size() && dopo.ends_with('}');
      if (caso.ucciso) {
        ASSERT_TRUE(WIFSIGNALED(stato) && WTERMSIG(stato) == SIGXFSZ);
        EXPECT_EQ(dopo.size(), prima.size() + scritti);
        // No byte written leaves two whole records, a record lacking only its line feed counts as
        // the third, and anything between is an incomplete tail.
        const json::Ordinato& attesa = scritti == 0 ? intero : manca_a_capo ? intero_con_tre : con_coda;
        EXPECT_EQ(verifica_di(dir), attesa);
      } else {
        ASSERT_TRUE(WIFEXITED(stato));
        EXPECT_EQ(errore, "file troppo grande");
        // After a refused write the bytes that did get through are removed again, so the file
        // equals its earlier content, whatever the limit was.
        EXPECT_EQ(dopo, prima);
      }

      testing::internal::CaptureStderr();
      gia_aperto->registra(EventoAudit::MappingCreato, "dopo");
      const std::string avviso = testing::internal::GetCapturedStderr();
      // A warning is due only when something was cut off: the process was killed, at least one
      // byte was written, and the record was not whole.
      EXPECT_EQ(avviso.empty(), !caso.ucciso || scritti == 0 || manca_a_capo) << avviso;
      const json::Ordinato nuovo = ultimo_record(dir);
      // A whole record keeps its place as number 3, so the next is 4. A torn one is removed and
      // its number is used again, linked to the second record.
      EXPECT_EQ(nuovo["n"], manca_a_capo ? 4 : 3);
      if (!manca_a_capo) {
        EXPECT_EQ(nuovo["prev"], hash_secondo);
      }
      EXPECT_EQ(verifica_di(dir)["righe"], manca_a_capo ? 4 : 3);
      EXPECT_EQ(verifica_di(dir)["integra"], true);
      EXPECT_FALSE(verifica_di(dir).contains("coda_incompleta"));
    }
    // Fails if the bound was reached first, in which case the later stopping points would have
    // gone untested.
    EXPECT_TRUE(intero_scritto) << caso.nome;
  }
}

// A last line without its line feed left by an earlier run is cut off when the log is opened,
// with one line on standard error, and reading reports it as an incomplete tail, not a break.
TEST(RegistroAudit, CodaIncompletaAllApertura) {
  CartellaTemporanea cartella;
  const fs::path& dir = cartella.percorso();
  scrivi_record(dir, 2);
  const std::string prima = contenuto_di(dir / CORRENTE);
  // The torn part may end inside a character: it is not read as text.
  scrivi_file(dir / CORRENTE, prima + "{\"esito\":\"ok\",\"evento\":\"mapping_cre\xc3");
  // Reading alone reports the tail and leaves the file as it is; the cut happens at the opening
  // further down.
  EXPECT_EQ(
      verifica_di(dir),
      json::Ordinato::parse(R"({"righe":2,"integra":true,"prima_riga_rotta":null,"coda_incompleta":true})"));
  EXPECT_EQ(registro_audit::leggi_cartella(dir)->at("righe").size(), 2u);

  testing::internal::CaptureStderr();
  auto registro = apri(dir);
  // The 36 bytes are 35 plain characters and the lone first byte of a two-byte character, so the
  // count is in bytes.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "registro di audit: l'ultima riga di " + (dir / CORRENTE).string() +
                " era incompleta (36 byte senza fine riga, resto di una scrittura interrotta) ed è stata "
                "tolta; la catena riprende dall'ultimo record intero\n");
  // The tail is gone as soon as the log is open, before any record has been written.
  EXPECT_EQ(contenuto_di(dir / CORRENTE), prima);
  EXPECT_EQ(verifica_di(dir), json::Ordinato::parse(R"({"righe":2,"integra":true,"prima_riga_rotta":null})"));
}

TEST(RegistroAudit, RipresaDellaCatena) {
  CartellaTemporanea modello;
  scrivi_record(modello.percorso(), 2);
  const std::string ultimo = righe_di(modello.percorso() / CORRENTE).back();
  const std::string hash = json::Ordinato::parse(ultimo)["hash"];
  struct File {
    std::string nome;
    std::string contenuto;
  };
  // The files to lay out, then the "prev" and the number that the next record must carry.
  struct Caso {
    const char* nome;
    std::vector<File> file;
    std::string prev;
    int n;
  };
  // Blank lines, empty files and a last line that is not UTF-8 are passed over, if need be back
  // into older archives: the genuine record has number 2, so the next is 3. A last line that is
  // not JSON starts the chain again at 1. Hash and number are taken separately: a negative number
  // counts as none yet keeps the hash "abc", while a hash that is not text gives the initial value
  // yet 41 is still followed by 42.
  const Caso casi[] = {
      {"solo .1", {{CORRENTE + ".1", ultimo + "\n\n  \n"}}, hash, 3},
      {"ultima riga non JSON", {{CORRENTE, ultimo + "\n{\"hash\":\"ab\n"}}, std::string(PREV_INIZIALE), 1},
      {"n negativo", {{CORRENTE, "{\"hash\":\"abc\",\"n\":-3}\n"}}, "abc", 1},
      {"hash non stringa", {{CORRENTE, "{\"hash\":7,\"n\":41}\n"}}, std::string(PREV_INIZIALE), 42},
      {"riga non UTF-8 dopo", {{CORRENTE, ultimo + "\n\xff\xfe\n"}}, hash, 3},
      // A rotation that ended before the first line of the new current file.
      {"corrente vuoto accanto a .1", {{CORRENTE + ".1", ultimo + "\n"}, {CORRENTE, ""}}, hash, 3},
      {"corrente di righe vuote", {{CORRENTE + ".1", ultimo + "\n"}, {CORRENTE, "\n  \n"}}, hash, 3},
      {"corrente e .1 vuoti",
       {{CORRENTE + ".2", ultimo + "\n"}, {CORRENTE + ".1", ""}, {CORRENTE, ""}},
       hash,
       3},
  };
  for (const Caso& caso : casi) {
    CartellaTemporanea cartella;
    for (const File& file : caso.file) scrivi_file(cartella.percorso() / file.nome, file.contenuto);
    scrivi_record(cartella.percorso(), 1);
    const json::Ordinato nuovo = ultimo_record(cartella.percorso());
    EXPECT_EQ(nuovo["prev"], caso.prev) << caso.nome;
    EXPECT_EQ(nuovo["n"], caso.n) << caso.nome;
    // Checked only where the files hold nothing but genuine records. Their first one is number 2,
    // with its predecessor missing, and still passes: the oldest record present may link to one
    // already dropped by rotation.
    if (caso.file.size() > 1) {
      EXPECT_EQ(registro_audit::leggi_cartella(cartella.percorso())->at("verifica").at("integra"), true)
          << caso.nome;
    }
  }
}

// Two kinds of concurrency: four threads share one open log, and two processes each open their own
// on the same folder.
TEST(RegistroAudit, ScrittoriConcorrenti) {
  CartellaTemporanea cartella;
  {
    // The inner block closes this log once its threads have been joined, before any process is
    // forked below.
    auto registro = apri(cartella.percorso());
    std::vector<std::thread> fili;
    for (int filo = 0; filo < 4; ++filo) {
      fili.emplace_back([&registro] {
        for (int i = 0; i < 50; ++i) registro->registra(EventoAudit::MappingCreato, "s");
      });
    }
    for (std::thread& filo : fili) filo.join();
  }
  CartellaTemporanea processi;
  std::vector<pid_t> figli;
  for (int processo = 0; processo < 2; ++processo) {
    const pid_t figlio = ::fork();
    ASSERT_GE(figlio, 0);
    if (figlio == 0) {
      // The child writes its share and leaves at once, so that it does not carry on with the test
      // as a second copy.
      scrivi_record(processi.percorso(), 50);
      ::_exit(0);
    }
    figli.push_back(figlio);
  }
  for (pid_t figlio : figli) {
    int stato = 0;
    ASSERT_EQ(::waitpid(figlio, &stato, 0), figlio);
    EXPECT_TRUE(WIFEXITED(stato) && WEXITSTATUS(stato) == 0);
  }

  struct Caso {
    const fs::path& cartella;
    int righe;
  };
  // Four threads with 50 records make 200 lines, two processes with 50 make 100.
  const Caso casi[] = {{cartella.percorso(), 200}, {processi.percorso(), 100}};
  for (const Caso& caso : casi) {
    const std::vector<std::string> righe = righe_di(caso.cartella / CORRENTE);
    ASSERT_EQ(righe.size(), static_cast<std::size_t>(caso.righe));
    // Line i carries number i + 1, so none is lost, repeated or out of order. Between processes
    // this can hold only if a writer takes up what the other has just written.
    for (int i = 0; i < caso.righe; ++i) EXPECT_EQ(json::Ordinato::parse(righe[i])["n"], i + 1);
    EXPECT_EQ(verifica_di(caso.cartella)["integra"], true);
  }
}

TEST(RegistroAudit, VerificaDellaCatena) {
  CartellaTemporanea modello;
  scrivi_record(modello.percorso(), 10);
  const std::vector<std::string> dieci = righe_di(modello.percorso() / CORRENTE);
  using Modifica = std::function<void(std::vector<std::string>&)>;
  struct Caso {
    const char* nome;
    Modifica modifica;
    int righe;
    std::optional<int> rotta;
  };
  // Edits one line in place. The assertion inside leaves only this lambda and not the test, but it
  // still marks the test as failed.
  const auto sostituisci = [](std::string& riga, const std::string& da, const std::string& a) {
    const std::size_t dove = riga.find(da);
    ASSERT_NE(dove, std::string::npos) << riga;
    riga.replace(dove, da.size(), a);
  };
  const Caso casi[] = {
      {"integro", [](auto&) {}, 10, std::nullopt},
      {"esito alterato", [&](auto& r) { sostituisci(r[4], R"("esito":"ok")", R"("esito":"oK")"); }, 10, 5},
      {"record tolto", [](auto& r) { r.erase(r.begin() + 4); }, 9, 5},
      {"record scambiati", [](auto& r) { std::swap(r[3], r[4]); }, 10, 4},
      {"riga tagliata", [](auto& r) { r[6].resize(r[6].size() / 2); }, 10, 7},
      {"riga vuota in mezzo", [](auto& r) { r.insert(r.begin() + 3, " \t"); }, 10, std::nullopt},
  };
  for (const Caso& caso : casi) {
    CartellaTemporanea cartella;
    std::vector<std::string> righe = dieci;
    caso.modifica(righe);
    scrivi_file(cartella.percorso() / CORRENTE, unisci(righe));
    auto letto = registro_audit::leggi_cartella(cartella.percorso());
    ASSERT_TRUE(letto) << letto.error();
    // The expected break is null for an intact chain, otherwise the number of the first bad line;
    // the rest of the file is still read and counted.
    const json::Ordinato atteso = {
        {"righe", caso.righe},
        {"integra", !caso.rotta},
        {"prima_riga_rotta", caso.rotta ? json::Ordinato(*caso.rotta) : json::Ordinato()}};
    EXPECT_EQ((*letto)["verifica"], atteso) << caso.nome;
    EXPECT_EQ((*letto)["righe"].size(), static_cast<std::size_t>(caso.righe)) << caso.nome;
  }

  // The cut line is listed in its place as unreadable; the others come back as written.
  CartellaTemporanea tagliata;
  std::vector<std::string> righe = dieci;
  righe[6].resize(righe[6].size() / 2);
  scrivi_file(tagliata.percorso() / CORRENTE, unisci(righe));
  const json::Ordinato letto = *registro_audit::leggi_cartella(tagliata.percorso());
  EXPECT_EQ(letto["righe"][6], json::Ordinato::parse(R"({"riga_illeggibile":true})"));
  // Writing a read record out again gives the original bytes, so key order and values survive the
  // round trip.
  EXPECT_EQ(json::scrivi(letto["righe"][7]), dieci[7]);
}

TEST(RegistroAudit, LetturaDiCasiParticolari) {
  CartellaTemporanea vuota;
  // A folder without any log is not an error: it reads as zero lines and an intact chain.
  EXPECT_EQ(json::scrivi(*registro_audit::leggi_cartella(vuota.percorso())),
            R"({"righe":[],"verifica":{"righe":0,"integra":true,"prima_riga_rotta":null}})");

  // Topics that are not strings hash as the empty text.
  struct Caso {
    std::vector<std::string> argomenti;
    bool integra;
  };
  // The topics in the file are replaced with [1] after the hash was made. The hash of "salute" no
  // longer matches the empty text now assumed; the hash of a single empty topic already was that
  // of the empty text, so it still does.
  const Caso casi[] = {{{"salute"}, false}, {{""}, true}};
  for (const Caso& caso : casi) {
    CartellaTemporanea cartella;
    ASSERT_TRUE(apri(cartella.percorso())
                    ->scrivi(EventoAudit::RevisioneArgomentiConfermata, "-", caso.argomenti, std::nullopt));
    std::string riga = righe_di(cartella.percorso() / CORRENTE).front();
    const std::string scritto = json::scrivi(json::Ordinato(caso.argomenti));
    // Replaces the topics inside the raw line, leaving the stored hash and the remaining text
    // untouched.
    riga.replace(riga.find(scritto), scritto.size(), "[1]");
    scrivi_file(cartella.percorso() / CORRENTE, riga + "\n");
    EXPECT_EQ(verifica_di(cartella.percorso())["integra"], caso.integra) << scritto;
  }

  // Across an archive and the current file, the chain links.
  CartellaTemporanea due_file;
  scrivi_record(due_file.percorso(), 3);
  // Puts the files as a rotation would: no current file, and the chain to be resumed from ".1".
  fs::rename(due_file.percorso() / CORRENTE, due_file.percorso() / (CORRENTE + ".1"));
  scrivi_record(due_file.percorso(), 2);
  EXPECT_EQ(verifica_di(due_file.percorso()),
            json::Ordinato::parse(R"({"righe":5,"integra":true,"prima_riga_rotta":null})"));
  // Files are listed from oldest to newest, the order in which the chain has to be followed.
  EXPECT_EQ(registro_audit::file_in_ordine(due_file.percorso()),
            (std::vector<fs::path>{due_file.percorso() / (CORRENTE + ".1"), due_file.percorso() / CORRENTE}));

  CartellaTemporanea non_utf8;
  // The second line is terminated but is not valid UTF-8, as 0x28 cannot follow 0xc3. This makes
  // the whole reading fail, unlike a line with broken JSON or a torn tail, which are only
  // reported.
  scrivi_file(non_utf8.percorso() / CORRENTE, "{\"n\":1}\n\xc3\x28\n");
  auto letto = registro_audit::leggi_cartella(non_utf8.percorso());
  ASSERT_FALSE(letto);
  EXPECT_TRUE(letto.error().starts_with("Registro di audit non leggibile: ")) << letto.error();
}

// The folder must be declared before the bench, because log() uses its path while the bench is
// being built. The bench has no local key: reading and exporting the log need none.
class EsportazioneRegistro : public testing::Test {
 protected:
  fs::path log() const { return cartella_.percorso() / "log"; }

  CartellaTemporanea cartella_;
  prova::PortachiaviIrraggiungibile portachiavi_;
  prova::Banco banco_{portachiavi_.in(std::nullopt), {}, prova::RegistroDelBanco::su_file(log())};
};

TEST_F(EsportazioneRegistro, CopiaRigaPerRiga) {
  scrivi_record(log(), 3);
  std::vector<std::string> righe = righe_di(log() / CORRENTE);
  // A mixed file: a carriage return after the first line, a blank line in the middle and no line
  // feed at the end.
  scrivi_file(log() / CORRENTE, righe[0] + "\r\n" + righe[1] + "\n\n" + righe[2]);
  const fs::path copia = cartella_.percorso() / "copia.jsonl";
  // The destination already exists, so the export has to replace its content completely.
  scrivi_file(copia, "vecchio contenuto più lungo della copia?");
  // The reply is the number of lines copied, 4 with the blank one. The path goes into the JSON
  // unescaped, which relies on its having no quotes or backslashes.
  EXPECT_EQ(banco_.chiama("esporta_registro_audit", R"({"destinazione":")" + copia.string() + "\"}"),
            Risposta("4"));
  // The copy drops the carriage return, keeps the blank line and ends the last line with a line
  // feed.
  EXPECT_EQ(contenuto_di(copia), righe[0] + "\n" + righe[1] + "\n\n" + righe[2] + "\n");
  // Verification counts 3 where the export counted 4, because it skips the blank line. The last
  // record is whole, so its missing line feed is not an incomplete tail.
  EXPECT_EQ(banco_.chiama_json("leggi_registro_audit", "{}")["verifica"],
            json::Ordinato::parse(R"({"righe":3,"integra":true,"prima_riga_rotta":null})"));
  // Nothing left beside the copy.
  std::size_t voci = 0;
  for ([[maybe_unused]] const auto& voce : fs::directory_iterator(cartella_.percorso())) ++voci;
  // The two entries are the log folder and the copy; a leftover temporary file would make a third.
  EXPECT_EQ(voci, 2u);
}

TEST_F(EsportazioneRegistro, MaiSulRegistroStesso) {
  scrivi_record(log(), 2);
  const std::string prima = contenuto_di(log() / CORRENTE);
  // One file exists and the other does not: an archive name is refused even while it is free,
  // since a copy placed there would be read as part of the log.
  for (const std::string& nome : {CORRENTE, CORRENTE + ".2"}) {
    const Risposta risposta =
        banco_.chiama("esporta_registro_audit", R"({"destinazione":")" + (log() / nome).string() + "\"}");
    EXPECT_EQ(risposta, Risposta(std::unexpected(std::string(
                            "Esportazione non riuscita: la destinazione è un file del registro di audit"))))
        << nome;
  }
  EXPECT_EQ(contenuto_di(log() / CORRENTE), prima);
  EXPECT_FALSE(fs::exists(log() / (CORRENTE + ".2")));
}

TEST_F(EsportazioneRegistro, DestinazioneConCarattereNullo) {
  scrivi_record(log(), 1);
  // The JSON escape becomes a real null character inside the path. System calls end a name at that
  // character, so without the refusal the file "copia" would be created instead of the name asked
  // for.
  const Risposta risposta =
      banco_.chiama("esporta_registro_audit",
                    R"({"destinazione":")" + (cartella_.percorso() / "copia").string() + R"(\u0000.x"})");
  EXPECT_EQ(risposta,
            Risposta(std::unexpected(std::string(
                "Esportazione non riuscita: il percorso contiene un carattere nullo, che un nome di "
                "file non può contenere. Scegli un altro nome: non è stato scritto nulla."))));
  // Looks for the shortened name, the one that a cut path would have produced.
  EXPECT_FALSE(fs::exists(cartella_.percorso() / "copia"));
}

TEST_F(EsportazioneRegistro, SenzaRegistro) {
  struct Caso {
    prova::RegistroDelBanco scelta;
  };
  const Caso casi[] = {{prova::RegistroDelBanco::nessuno()}, {prova::RegistroDelBanco::finto()}};
  const fs::path copia = cartella_.percorso() / "copia.jsonl";
  const Risposta non_disponibile(std::unexpected(std::string("Registro di audit non disponibile.")));
  for (const Caso& caso : casi) {
    prova::Banco banco(portachiavi_.in(std::nullopt), {}, caso.scelta);
    EXPECT_EQ(banco.chiama("leggi_registro_audit", "{}"), non_disponibile);
    EXPECT_EQ(banco.chiama("esporta_registro_audit", R"({"destinazione":")" + copia.string() + "\"}"),
              non_disponibile);
    // The refusal comes before the destination is touched, so not even an empty file is left.
    EXPECT_FALSE(fs::exists(copia));
  }
}

}  // namespace
}  // namespace mirvessa::desktop
