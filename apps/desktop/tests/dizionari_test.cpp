/*
 * Builds signed dictionary packs on the fly, writes them to a temporary directory and checks what
 * the application loads, lists and activates. Loading tests run one load with standard error
 * captured and compare the text with the expected lines, so wording and line order are part of
 * what is checked. Selection tests go through the command dispatcher and imitate a restart by
 * building a second application on the same data directory. The environment variables that steer
 * loading are set by the fixture and overridden for a narrower scope where a case needs it. The
 * last test drives the selection state directly, without files.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "banco_comandi.h"
#include "cartella_temporanea.h"
#include "desktop/avvio.h"
#include "pacchetti_di_prova.h"
#include "storage/preferenze.h"

namespace mirvessa::desktop {
namespace {

namespace fs = std::filesystem;
namespace prova_pacchetti = dictionaries::prova;
using storage::prova::CartellaTemporanea;

// Sets (or unsets) the variables for the life of the object, then puts them back.
class VariabiliDiProva {
 public:
  // An empty optional means "unset this variable", which differs from setting it to an empty text.
  // Each previous value is recorded before the change, so the destructor can tell a variable that
  // was absent from one that was set.
  VariabiliDiProva(std::initializer_list<std::pair<const char*, std::optional<std::string>>> valori) {
    for (const auto& [nome, valore] : valori) {
      const char* prima = std::getenv(nome);
      // The old value is copied into a string because the pointer from getenv may stop being valid
      // once setenv changes the same variable.
      salvate_.emplace_back(nome, prima ? std::optional<std::string>(prima) : std::nullopt);
      valore ? ::setenv(nome, valore->c_str(), 1) : ::unsetenv(nome);
    }
  }
  // A copy would restore the same variables a second time, at the end of its own life, and could
  // undo changes made in between.
  VariabiliDiProva(const VariabiliDiProva&) = delete;
  VariabiliDiProva& operator=(const VariabiliDiProva&) = delete;
  ~VariabiliDiProva() {
    // Values go back in listing order, so a name belongs in one object's list once. Nested objects
    // work because the inner one is destroyed first and gives back the outer one's value.
    for (const auto& [nome, valore] : salvate_)
      valore ? ::setenv(nome.c_str(), valore->c_str(), 1) : ::unsetenv(nome.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> salvate_;
};

// The description is inserted as raw JSON, not as text: the default carries its own quotes, "7"
// produces a number, and an empty argument leaves the whole member out. The regex and category are
// fixed, so each content made here has exactly one pattern.
std::string contenuto(std::string_view id, std::string_view nome, std::string_view descrizione = R"("x")") {
  const std::string membro = descrizione.empty() ? "" : fmt::format(R"("description":{},)", descrizione);
  return fmt::format(
      R"({{"id":"{}","name":"{}","version":"1","language":"it",{})"
      R"("patterns":[{{"id":"p","label":"L","category":"Farmaco","regex":"QQZ","confidence":"Low"}}]}})",
      id, nome, membro);
}

std::string pacchetto(std::string testo_contenuto) {
  return prova_pacchetti::testo_pacchetto(prova_pacchetti::pacchetto_di_prova(std::move(testo_contenuto)));
}

// The packs built in these tests are accepted because their public key is put in the trusted list;
// an application built without these settings would not have it from here.
ImpostazioniEsecuzione con_chiave_di_prova() {
  ImpostazioniEsecuzione impostazioni;
  impostazioni.chiavi_pacchetti_fidate.push_back(prova_pacchetti::chiave_pubblica_di_prova());
  return impostazioni;
}

// This is the whole output of a load that ends with nothing loaded and no pack reported. The
// recognizer line below follows the count line, not this warning, so the two endings are not
// interchangeable.
constexpr std::string_view NESSUNO =
    "ATTENZIONE: nessun dizionario caricato. L'analisi userà solo le regole deterministiche, il vocabolario "
    "personale e il NER.\n";
constexpr std::string_view RICONOSCITORE = "riconoscimento nomi: non previsto in questo ambiente\n";

// Member order matters: the variables are initialised from cartella(), which reads radice_, so
// radice_ has to be declared first. Destruction runs the other way, and the environment is
// restored before the temporary directory object goes.
class CaricamentoDizionari : public testing::Test {
 protected:
  // The members, application included, are already built when this body creates the directory.
  // That works because the tests read packs only through a later call to carica.
  CaricamentoDizionari() { fs::create_directory(cartella()); }

  fs::path cartella() const { return radice_.percorso() / "pacchetti"; }
  void scrivi(const std::string& nome, const std::string& testo) const {
    // The temporary stream is closed at the end of the statement, so the bytes are on file before
    // a load starts. Opening it also truncates, which lets a test reuse one name for several
    // contents.
    std::ofstream(cartella() / nome, std::ios::binary) << testo;
  }
  // The standard error of one load, and the loaded dictionaries.
  std::string carica(Applicazione& applicazione) const {
    testing::internal::CaptureStderr();
    applicazione.dizionari().carica(applicazione);
    return testing::internal::GetCapturedStderr();
  }

  CartellaTemporanea radice_;
  // The key and recognizer variables are unset so that values from the machine running the tests
  // cannot change the output, which is compared exactly.
  VariabiliDiProva variabili_{{"MIRVESSA_DICTIONARIES_DIR", cartella().string()},
                              {"MIRVESSA_DICTIONARIES_KEY", std::nullopt},
                              {"MIRVESSA_NER_PYTHON", std::nullopt},
                              {"MIRVESSA_NER_SCRIPT", std::nullopt}};
  Applicazione applicazione_{std::nullopt, std::nullopt, {}, con_chiave_di_prova()};
};

// Every file holds a valid signed pack, so only the name decides. The plain .json file is reported
// as unsigned, while the .txt file, the upper-case suffix, the bare .json name and the directory
// are passed over without a line.
TEST_F(CaricamentoDizionari, SoloIPacchettiDellaCartella) {
  scrivi("a.json", pacchetto(contenuto("a", "A")));
  scrivi("b.pkg.json", pacchetto(contenuto("b", "B")));
  scrivi("c.txt", pacchetto(contenuto("c", "C")));
  scrivi("B.PKG.JSON", pacchetto(contenuto("d", "D")));
  // For std::filesystem a name that is just a leading dot and letters has no extension, which sets
  // this file apart from a.json.
  scrivi(".json", pacchetto(contenuto("e", "E")));
  fs::create_directory(cartella() / "f.pkg.json");
  EXPECT_EQ(carica(applicazione_), fmt::format("dizionario non firmato ignorato in build di release: {}\n"
                                               "dizionari caricati: 1\n{}",
                                               (cartella() / "a.json").string(), RICONOSCITORE));
  const std::vector<DictionaryInfo> elenco = applicazione_.dizionari().elenca();
  ASSERT_EQ(elenco.size(), 1u);
  // The final false is the enabled flag: a load on its own activates nothing, since the selection
  // is restored when the states are set up.
  EXPECT_EQ(elenco[0], (DictionaryInfo{"b", "B", "1", "x", "it", 1, false}));
}

// All rows write the same file and load into the same application. The row that succeeds is
// followed by rows expecting a count of zero, so a load has to replace the earlier dictionaries
// even when it finds no usable pack.
TEST_F(CaricamentoDizionari, UnaRigaPerPacchettoScartato) {
  const std::string buono = contenuto("d", "D");
  dictionaries::pacchetto::PacchettoDizionario non_firmato = prova_pacchetti::pacchetto_di_prova(buono);
  // Only the signature is removed and the content stays good, so the refusal can come from nothing
  // else.
  non_firmato.firma.clear();
  const std::string cifrato =
      prova_pacchetti::testo_pacchetto(prova_pacchetti::cifrato(prova_pacchetti::pacchetto_di_prova(buono)));
  const std::string chiave_di_prova(prova_pacchetti::CHIAVE_APERTURA_DI_PROVA);
  struct Caso {
    std::string testo;
    std::optional<std::string> chiave;  // MIRVESSA_DICTIONARIES_KEY
    std::string atteso;                 // the line's start after the path and "): ", or "" for no line
    bool caricato;
  };
  // An unfinished JSON text and a well-formed {} behind 16,777,216 spaces give the same line. In
  // the key rows, a space before and a newline after the key are tolerated, but a key missing its
  // first character is refused. The last row puts the byte 0xFF, which cannot occur in UTF-8,
  // before a good pack: the file is dropped with no line of its own.
  const Caso casi[] = {
      {"{", std::nullopt, "pacchetto non interpretabile", false},
      {std::string(16u << 20, ' ') + "{}", std::nullopt, "pacchetto non interpretabile", false},
      {prova_pacchetti::testo_pacchetto(non_firmato), std::nullopt,
       "dizionario RIFIUTATO: Il dizionario non è firmato e questa versione di Mirvessa accetta solo "
       "dizionari "
       "firmati",
       false},
      {cifrato, std::nullopt,
       "dizionario RIFIUTATO: Questo dizionario non è apribile da questa versione dell'applicazione (nessuna "
       "chiave di apertura disponibile).",
       false},
      {cifrato, std::string(64, '0'),
       "dizionario RIFIUTATO: Questo dizionario non è apribile da questa versione dell'applicazione (nessuna "
       "chiave di apertura disponibile).",
       false},
      {cifrato, " " + chiave_di_prova + "\n", "", true},
      {cifrato, chiave_di_prova.substr(1), "dizionario RIFIUTATO: Questo dizionario non è apribile", false},
      {pacchetto(R"({"id":"d","name":"N","version":"1","language":"it","description":"","patterns":[)"
                 R"({"id":"p","label":"L","category":"nome","regex":"x","confidence":"Low"}]})"),
       std::nullopt,
       "dizionario ignorato: dizionario 'd', pattern 'p': la categoria 'nome' non esiste nella tassonomia",
       false},
      {"\xff" + pacchetto(buono), std::nullopt, "", false},
  };
  const std::string percorso = (cartella() / "x.pkg.json").string();
  for (const Caso& caso : casi) {
    scrivi("x.pkg.json", caso.testo);
    // This override lasts for one iteration, so a row without a key really runs without one,
    // whatever the row before it used.
    VariabiliDiProva chiave{{"MIRVESSA_DICTIONARIES_KEY", caso.chiave}};
    const std::string uscita = carica(applicazione_);
    const std::string coda =
        caso.caricato ? fmt::format("dizionari caricati: 1\n{}", RICONOSCITORE) : std::string(NESSUNO);
    // This has to be an assertion that stops the test: if the output were shorter than the
    // expected ending, the subtraction below would wrap around.
    ASSERT_TRUE(uscita.ends_with(coda)) << caso.atteso << ": " << uscita;
    const std::string riga = uscita.substr(0, uscita.size() - coda.size());
    if (caso.atteso.empty()) {
      EXPECT_EQ(riga, "") << uscita;
    } else {
      // "<what> (<path>): <text>" with the path put in after the first word group.
      const std::size_t due_punti = caso.atteso.find(": ");
      // For "dizionario RIFIUTATO: Il ..." the separator is at index 20, so the path goes between
      // "RIFIUTATO" and the colon. "pacchetto non interpretabile" has no separator: find returns
      // npos, substr keeps the whole text and nothing is added after the closing bracket.
      const std::string inizio = caso.atteso.substr(0, due_punti) + " (" + percorso + ")";
      EXPECT_TRUE(
          riga.starts_with(inizio + (due_punti == std::string::npos ? "" : caso.atteso.substr(due_punti))))
          << riga;
      // The table holds only the start of each message, so the newline count is what proves that
      // no second line was written for the pack.
      EXPECT_EQ(std::ranges::count(riga, '\n'), 1) << riga;
    }
    EXPECT_EQ(applicazione_.dizionari().numero_caricati(), caso.caricato ? 1u : 0u) << caso.atteso;
  }
}

// A good pack sits in the fixture's directory throughout, so an empty result shows that a bad
// choice of directory does not fall back to it.
TEST_F(CaricamentoDizionari, CartellaMancanteOVuota) {
  scrivi("b.pkg.json", pacchetto(contenuto("b", "B")));
  // Gives the loop a path that exists but is not a directory, next to one that does not exist at
  // all.
  scrivi("file", "");
  for (const std::string& scelta :
       {std::string(), (cartella() / "file").string(), (cartella() / "no").string()}) {
    VariabiliDiProva variabile{{"MIRVESSA_DICTIONARIES_DIR", scelta}};
    EXPECT_EQ(carica(applicazione_), NESSUNO) << scelta;
    EXPECT_EQ(applicazione_.dizionari().numero_caricati(), 0u);
  }
  // Without the variable, "dictionaries" in the resources, which here is that directory.
  VariabiliDiProva senza{{"MIRVESSA_DICTIONARIES_DIR", std::nullopt}};
  // Built before the rename on purpose: the load still finds the packs, so the directory is looked
  // up when loading and not when the application is constructed.
  Applicazione con_risorse(radice_.percorso(), std::nullopt, {}, con_chiave_di_prova());
  fs::rename(cartella(), radice_.percorso() / "dictionaries");
  EXPECT_EQ(carica(con_risorse), fmt::format("dizionari caricati: 1\n{}", RICONOSCITORE));
  // The fixture's application was built without a resources directory, so with the variable unset
  // it has nowhere to look.
  EXPECT_EQ(carica(applicazione_), NESSUNO);
}

// The file names run in a different order from the dictionary names, so the list can only pass if
// it is sorted by name. Two packs share the id "x" and both must stay, since ids are not used to
// merge dictionaries.
TEST_F(CaricamentoDizionari, OrdinePerNomeEDescrizioni) {
  // A content in the array form has no "description" member; a numeric one does not compile.
  scrivi("1.pkg.json", pacchetto(R"(["b","beta","1","it","nascosta",[["p","L","Farmaco","QQZ","Low"]]])"));
  scrivi("2.pkg.json", pacchetto(contenuto("a", "Alpha")));
  scrivi("3.pkg.json", pacchetto(contenuto("x", "alpha", R"("Codici")")));
  scrivi("4.pkg.json", pacchetto(contenuto("x", "gamma")));
  scrivi("5.pkg.json", pacchetto(contenuto("n", "numerica", "7")));
  // Column 73 is where the 7 stands: the members before it take 10, 18, 14 and 16 characters, and
  // "description": takes 14 more, which makes 72. Reordering or renaming members in contenuto
  // moves this number.
  EXPECT_EQ(
      carica(applicazione_),
      fmt::format("dizionario ignorato ({}): dizionario '(sconosciuto)': JSON non valido — invalid type: "
                  "integer, expected a string at line 1 column 73\n"
                  "dizionari caricati: 4\n{}",
                  (cartella() / "5.pkg.json").string(), RICONOSCITORE));
  std::vector<std::tuple<std::string, std::string, std::string>> visti;
  for (const DictionaryInfo& informazioni : applicazione_.dizionari().elenca())
    visti.emplace_back(informazioni.name, informazioni.id, informazioni.description);
  // The array-form pack carries "nascosta" as its fifth element, yet its listed description has to
  // be empty.
  EXPECT_EQ(visti,
            (std::vector<std::tuple<std::string, std::string, std::string>>{
                {"Alpha", "a", "x"}, {"alpha", "x", "Codici"}, {"beta", "b", ""}, {"gamma", "x", "x"}}));
}

// The selection commands, with packs a (name A) and b (name B) in the directory and a restart
// being a new application whose states are set up. The retention schedule is left out: its
// first pass runs on a thread of its own and would write to the standard error these tests read.
class SelezioneDizionari : public CaricamentoDizionari {
 protected:
  SelezioneDizionari() {
    scrivi("a.pkg.json", pacchetto(contenuto("a", "A")));
    scrivi("b.pkg.json", pacchetto(contenuto("b", "B")));
  }

  // The load messages of a start are captured and thrown away. Googletest allows one standard
  // error capture at a time, so this must not be called while a test has its own capture open.
  std::unique_ptr<prova::Banco> avvia(const OrigineDati& dati) {
    auto banco = std::make_unique<prova::Banco>(dati, con_chiave_di_prova());
    testing::internal::CaptureStderr();
    prepara_stati(banco->applicazione);
    testing::internal::GetCapturedStderr();
    return banco;
  }
  // Each call points to the same data directory, which is what makes a second call behave as a
  // restart that sees the saved settings.
  std::unique_ptr<prova::Banco> avvia() { return avvia(portachiavi_.in(radice_.percorso() / "dati")); }

  // Reads the settings through storage, not the selection in memory, so a test can see where the
  // two differ. The result is empty when no settings can be read.
  std::optional<std::vector<std::string>> salvati(prova::Banco& banco) {
    const auto preferenze = banco.applicazione.storage().preferenze();
    if (!preferenze) return std::nullopt;
    return preferenze->dizionari_attivi;
  }
  // Writes the settings behind the command's back, which allows ids the command would have
  // filtered out. The path and key are dereferenced unchecked, so the bench needs a data directory
  // and a local key. Other settings go back to their defaults.
  void salva(prova::Banco& banco, std::vector<std::string> ids) {
    storage::preferenze::Preferenze preferenze;
    preferenze.dizionari_attivi = std::move(ids);
    const StorageState& storage = banco.applicazione.storage();
    ASSERT_TRUE(storage::preferenze::salva(*storage.preferences_path(), *storage.key(), preferenze));
  }

  prova::PortachiaviIrraggiungibile portachiavi_;
};

// The two arguments are the bare JSON words true or false, placed without quotes.
std::string elenco(std::string_view a, std::string_view b) {
  return fmt::format(
      R"([{{"id":"a","name":"A","version":"1","description":"x","language":"it","pattern_count":1,"enabled":{}}},)"
      R"({{"id":"b","name":"B","version":"1","description":"x","language":"it","pattern_count":1,"enabled":{}}}])",
      a, b);
}

TEST_F(SelezioneDizionari, ScelteSalvateERiavvio) {
  auto banco = avvia();
  // No settings yet: every loaded dictionary is active, in the loaded order.
  EXPECT_EQ(banco->applicazione.dizionari().attivi(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(banco->chiama("list_dictionaries", "{}"), elenco("true", "true"));

  testing::internal::CaptureStderr();
  // The unknown id "x" is removed, while the repeated "b" is kept in the answer, in the file and
  // after a restart.
  EXPECT_EQ(banco->chiama("set_active_dictionaries", R"({"ids":["b","x","b"]})"), R"(["b","b"])");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(banco->chiama("list_dictionaries", "{}"), elenco("false", "true"));
  EXPECT_EQ(salvati(*banco), (std::vector<std::string>{"b", "b"}));
  EXPECT_EQ(avvia()->applicazione.dizionari().attivi(), (std::vector<std::string>{"b", "b"}));

  // An empty selection is a choice in its own right: after a restart it must still mean none
  // active, unlike missing settings, which mean all.
  EXPECT_EQ(banco->chiama("set_active_dictionaries", R"({"ids":[]})"), "[]");
  EXPECT_EQ(banco->chiama("list_dictionaries", "{}"), elenco("false", "false"));
  EXPECT_EQ(avvia()->chiama("list_dictionaries", "{}"), elenco("false", "false"));

  // Saved ids of dictionaries that are gone are dropped at start and stay in the file.
  salva(*banco, {"z", "a", "z"});
  auto riavviato = avvia();
  EXPECT_EQ(riavviato->applicazione.dizionari().attivi(), std::vector<std::string>{"a"});
  EXPECT_EQ(salvati(*riavviato), (std::vector<std::string>{"z", "a", "z"}));

  // Unreadable settings: the defaults with the new selection replace them.
  std::ofstream(*banco->applicazione.storage().preferences_path(), std::ios::trunc) << "non cifrato";
  testing::internal::CaptureStderr();
  EXPECT_EQ(banco->chiama("set_active_dictionaries", R"({"ids":["a"]})"), R"(["a"])");
  EXPECT_TRUE(testing::internal::GetCapturedStderr().starts_with("preferenze illeggibili"));
  // The whole settings object is compared, so the other fields have to be at their defaults as
  // well.
  storage::preferenze::Preferenze attese;
  attese.dizionari_attivi = {"a"};
  EXPECT_EQ(banco->applicazione.storage().preferenze(), attese);
}

// Without a local key the selection still works for the current run. The command succeeds and the
// list changes, the failed save shows only on standard error, and the next start has every
// dictionary active again.
TEST_F(SelezioneDizionari, SenzaChiaveLocale) {
  auto banco = avvia(portachiavi_.in(std::nullopt));
  EXPECT_EQ(banco->applicazione.dizionari().attivi(), (std::vector<std::string>{"a", "b"}));
  testing::internal::CaptureStderr();
  EXPECT_EQ(banco->chiama("set_active_dictionaries", R"({"ids":["a","q"]})"), R"(["a"])");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "impossibile salvare la selezione dei dizionari: Chiave locale non disponibile.\n");
  EXPECT_EQ(banco->chiama("list_dictionaries", "{}"), elenco("true", "false"));
  EXPECT_EQ(avvia(portachiavi_.in(std::nullopt))->applicazione.dizionari().attivi(),
            (std::vector<std::string>{"a", "b"}));
}

// Two loaded dictionaries share the id "b", so the defaults list it twice. Saved ids keep their
// own order and repeats and lose only those not loaded: b, x, b becomes b, b.
TEST(DictionaryState, RipristinoDellaSelezione) {
  DictionaryState stato;
  stato.imposta_caricati({prova_pacchetti::caricato_di_prova("b", {}),
                          prova_pacchetti::caricato_di_prova("a", {}),
                          prova_pacchetti::caricato_di_prova("b", {})});
  struct Caso {
    std::optional<std::vector<std::string>> salvati;
    std::vector<std::string> attivi;
  };
  const Caso casi[] = {
      {std::nullopt, {"b", "a", "b"}},
      {std::vector<std::string>{}, {}},
      {std::vector<std::string>{"b", "x", "b"}, {"b", "b"}},
      {std::vector<std::string>{"a", "z"}, {"a"}},
  };
  for (const Caso& caso : casi) {
    // Gives each row the same starting point, so that no row can pass on what the previous one
    // left behind.
    stato.imposta_attivi({"q"});
    stato.ripristina_selezione(caso.salvati);
    EXPECT_EQ(stato.attivi(), caso.attivi);
  }
}

}  // namespace
}  // namespace mirvessa::desktop
