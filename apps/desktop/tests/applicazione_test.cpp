/*
 * Drives the desktop program's start-up and its local storage through their public entry points,
 * from turning a time into text to stopping the recogniser on exit. Most storage tests set
 * environment variables through a scoped helper, build a StorageState on a temporary directory and
 * compare its JSON status as exact text. Several then build a second StorageState on the same
 * directory, so what the first one left on disk (key file, database, settings) is what the second
 * must cope with. The start-up tests go one level higher: they build an Applicazione, run its
 * preparation step and read what it prints on stderr, or expect the process to end with code 101.
 * Environment, stderr and the working files are process-wide or shared state, so the order of the
 * steps inside a test matters.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <pthread.h>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cartella_temporanea.h"
#include "danni_file.h"
#include "desktop/avvio.h"
#include "desktop/contesto.h"
#include "desktop/orologio.h"
#include "desktop/riconoscitore.h"
#include "desktop/storage_state.h"
#include "riconoscitore_finto.h"
#include "shared_types/json.h"
#include "storage/preferenze.h"
#include "vocabulary/vocabolario.h"

namespace mirvessa::desktop {
namespace {

namespace fs = std::filesystem;
using storage::prova::CartellaTemporanea;

// The cases sit on the edges of the calendar rules. 951'782'400 is 11016 days of 86'400 seconds:
// 10957 days reach 2000-01-01, and 31 + 28 more reach 29 February, which exists because 2000 is
// divisible by 400. 2100 is not a leap year, so its case stops at the last second of 28 February.
// Times before 1970 are expected to clamp to the epoch.
TEST(Orologio, CalendarioCivile) {
  struct Caso {
    std::int64_t secondi;
    const char* atteso;
  };
  // Checked against `date -u -d @N +%Y-%m-%dT%H:%M:%SZ`.
  const Caso casi[] = {
      {0, "1970-01-01T00:00:00Z"},
      {86'399, "1970-01-01T23:59:59Z"},
      {951'782'400, "2000-02-29T00:00:00Z"},
      {1'709'210'096, "2024-02-29T12:34:56Z"},
      {4'107'542'399, "2100-02-28T23:59:59Z"},
      {-1, "1970-01-01T00:00:00Z"},
      {-86'400 * 400LL, "1970-01-01T00:00:00Z"},
  };
  for (const Caso& caso : casi) {
    const std::chrono::system_clock::time_point quando{std::chrono::seconds(caso.secondi)};
    EXPECT_EQ(adesso_iso(quando), caso.atteso) << caso.secondi;
    // Clamping matters here because the result is unsigned: a plain cast of -1 would give a huge
    // number instead of 0.
    EXPECT_EQ(adesso_unix(quando), caso.secondi < 0 ? 0u : static_cast<std::uint64_t>(caso.secondi));
  }
  // A leap-second-free walk across many 400-year cycles lands on the right weekday-free date.
  EXPECT_EQ(iso_di(253'402'300'799), "9999-12-31T23:59:59Z");
}

// An in-memory key store, so that the key can come from "the keychain" without a Secret Service.
class PortachiaviInMemoria final : public storage::Portachiavi {
 public:
  // Keyed by "servizio/utente". It lives outside the entries handed out by apri, so a secret
  // written during one StorageState is found by the next one given the same key store.
  std::map<std::string, std::string> voci;

  std::expected<std::unique_ptr<storage::VocePortachiavi>, std::string> apri(
      std::string_view servizio, std::string_view utente) override {
    // operator[] creates an empty string for a pair not seen before, so opening an entry succeeds
    // even when no secret was ever stored; the absence shows up only in leggi.
    return std::make_unique<Voce>(voci[std::string(servizio) + "/" + std::string(utente)]);
  }

 private:
  class Voce final : public storage::VocePortachiavi {
   public:
    // Takes a non-const reference, since scrivi has to change the string in the map and not a
    // copy.
    explicit Voce(std::string& segreto) : segreto_(segreto) {}
    std::expected<storage::TestoSegreto, storage::ErroreLetturaPortachiavi> leggi() override {
      // An empty string stands for "no entry", which has its own error type. On a fresh map the
      // storage gets VoceAssente first and must still end up available with the key source
      // "keychain".
      if (segreto_.empty()) {
        return std::unexpected(
            storage::ErroreLetturaPortachiavi{storage::ErroreLetturaPortachiavi::Tipo::VoceAssente, {}});
      }
      return storage::TestoSegreto(segreto_);
    }
    std::expected<void, std::string> scrivi(std::string_view segreto) override {
      segreto_ = segreto;
      return {};
    }

   private:
    // Refers to a value inside voci. std::map does not move its elements when others are added, so
    // the reference stays good as long as the key store outlives the entry.
    std::string& segreto_;
  };
};

// Environment of one test, put back as it was afterwards.
class Ambiente {
 public:
  // In each pair nullopt means "unset", which differs from an empty string. A name must appear
  // only once in a list: the old values are put back in the order they were saved, so a repeated
  // name would end with the value set by its first pair.
  explicit Ambiente(std::initializer_list<std::pair<const char*, std::optional<std::string>>> valori) {
    for (const auto& [nome, valore] : valori) {
      const char* prima = std::getenv(nome);
      // The old value is copied into a string before the change below, because the pointer from
      // getenv may no longer be valid after setenv.
      salvati_.emplace_back(nome, prima ? std::optional<std::string>(prima) : std::nullopt);
      valore ? ::setenv(nome, valore->c_str(), 1) : ::unsetenv(nome);
    }
  }
  ~Ambiente() {
    for (const auto& [nome, valore] : salvati_)
      valore ? ::setenv(nome.c_str(), valore->c_str(), 1) : ::unsetenv(nome.c_str());
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> salvati_;
};

// Gives the status as text, so comparisons with it also fix the order of the fields and the
// spelling of null.
std::string stato_di(StorageState& storage) {
  return json::scrivi(storage.stato());
}

// The mask keeps the permission bits and drops the file type that stat puts in the same number: a
// directory with st_mode 040700 gives 0700.
unsigned modo_di(const fs::path& percorso) {
  struct stat informazioni {};
  ::stat(percorso.c_str(), &informazioni);
  return informazioni.st_mode & 07777;
}

TEST(Storage, CartellaDatiNonDisponibile) {
  CartellaTemporanea cartella;
  // A regular file where a directory is wanted: neither the path itself nor a path below it can be
  // created as a directory, which gives two of the failing cases.
  const fs::path file = cartella.percorso() / "un-file";
  std::ofstream(file) << "x";
  struct Caso {
    std::optional<std::string> dati;
    std::optional<std::string> casa;
    std::string inizio_errore;
  };
  const Caso casi[] = {
      {std::nullopt, std::nullopt, "Impossibile determinare la cartella dati dell'applicazione."},
      // Empty is a value of its own: HOME (here usable) is not consulted.
      {"", cartella.percorso().string(), "Impossibile creare la cartella dati: "},
      {file.string(), std::nullopt, "Impossibile creare la cartella dati: "},
      {(file / "sotto").string(), std::nullopt, "Impossibile creare la cartella dati: "},
  };
  for (const Caso& caso : casi) {
    // Built inside the loop, so its destructor restores the environment before the next case sets
    // its own values.
    Ambiente ambiente(
        {{"MIRVESSA_DATA_DIR", caso.dati}, {"HOME", caso.casa}, {"MIRVESSA_CHIAVE_SOLO_FILE", "1"}});
    StorageState storage(OrigineDati::da_ambiente());
    EXPECT_EQ(storage.key_source(), "nessuna");
    ASSERT_TRUE(storage.error().has_value());
    EXPECT_TRUE(storage.error()->starts_with(caso.inizio_errore)) << *storage.error();
    // A prefix ending in ": " must be followed by a reason, so the message has to be strictly
    // longer than it. The prefix ending in a full stop is already the whole message; taking 1 off
    // its size lets an equal length pass, as n > n - 1.
    EXPECT_GT(storage.error()->size(),
              caso.inizio_errore.size() - (caso.inizio_errore.back() == '.' ? 1 : 0));
    EXPECT_EQ(storage.key(), nullptr);
    EXPECT_FALSE(storage.preferences_path().has_value());
    // Only the beginning is compared, since the rest of the error depends on the path and on the
    // reason for the failure.
    const std::string atteso_inizio = R"({"available":false,"key_source":"nessuna","error":")";
    EXPECT_TRUE(stato_di(storage).starts_with(atteso_inizio)) << stato_di(storage);
  }
  EXPECT_FALSE(fs::exists(cartella.percorso() / ".local")) << "HOME consulted for an empty MIRVESSA_DATA_DIR";
  // With both variables unset the message has no variable part, so the whole status can be
  // compared, including the closing null warning.
  Ambiente senza({{"MIRVESSA_DATA_DIR", std::nullopt}, {"HOME", std::nullopt}});
  StorageState storage(OrigineDati::da_ambiente());
  EXPECT_EQ(
      stato_di(storage),
      R"({"available":false,"key_source":"nessuna","error":"Impossibile determinare la cartella dati dell'applicazione.","warning":null})");
}

TEST(Storage, CartellaNuovaCreataConChiaveEDatabase) {
  CartellaTemporanea cartella;
  // Three levels that do not exist yet, so the storage has to create the parents as well as the
  // directory itself.
  const fs::path dati = cartella.percorso() / "a" / "b" / "dati";
  Ambiente ambiente({{"MIRVESSA_DATA_DIR", dati.string()}, {"MIRVESSA_CHIAVE_SOLO_FILE", "1"}});
  StorageState storage(OrigineDati::da_ambiente());
  EXPECT_EQ(stato_di(storage),
            R"({"available":true,"key_source":"file-locale","error":null,"warning":null})");
  // The parents it made too: other users do not even list what lies in them.
  for (const fs::path& creata : {cartella.percorso() / "a", cartella.percorso() / "a" / "b", dati})
    EXPECT_EQ(modo_di(creata), 0700u) << creata;
  EXPECT_TRUE(fs::exists(dati / "local.key"));
  EXPECT_TRUE(fs::exists(dati / "documenti.db"));
  EXPECT_EQ(storage.preferences_path(), dati / "preferenze.enc");
  EXPECT_EQ(storage.vocabulary_path(), dati / "vocabolario.enc");
  EXPECT_EQ(storage.logo_path(), dati / "logo-marchio.json");
  EXPECT_EQ(storage.updates_path(), dati / "aggiornamenti.enc");
  EXPECT_EQ(storage.cartella_dati(), dati);

  // An existing directory is used as it is.
  fs::permissions(dati, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
  // Built while the first state is still alive, so both have the same directory open at once.
  StorageState di_nuovo(OrigineDati::da_ambiente());
  EXPECT_EQ(stato_di(di_nuovo),
            R"({"available":true,"key_source":"file-locale","error":null,"warning":null})");
  // The permissions set just above are 0700 + 0040 + 0010 = 0750. They must survive: tightening to
  // 0700 is for directories the storage creates itself.
  EXPECT_EQ(modo_di(dati), 0750u);
  ASSERT_NE(di_nuovo.key(), nullptr);
  // Equal keys show that the second state read the existing key and did not generate another,
  // which could not open what was encrypted before.
  EXPECT_EQ(*di_nuovo.key(), *storage.key());
}

TEST(Storage, ChiaveDalPortachiaviEDatabaseDanneggiato) {
  CartellaTemporanea cartella;
  PortachiaviInMemoria portachiavi;
  // Unset explicitly, because a value inherited from the shell running the tests could force the
  // file key and bypass the key store.
  Ambiente ambiente({{"MIRVESSA_CHIAVE_SOLO_FILE", std::nullopt}});
  StorageState storage(OrigineDati{cartella.percorso(), &portachiavi});
  EXPECT_EQ(stato_di(storage), R"({"available":true,"key_source":"keychain","error":null,"warning":null})");
  EXPECT_FALSE(fs::exists(cartella.percorso() / "local.key"));

  // Replaces the database with 4096 bytes that lack the SQLite header, while the key in the key
  // store stays intact. The failure is thus one of the database alone.
  std::ofstream(cartella.percorso() / "documenti.db", std::ios::trunc) << std::string(4096, 'x');
  StorageState danneggiato(OrigineDati{cartella.percorso(), &portachiavi});
  const json::Ordinato stato = danneggiato.stato();
  EXPECT_EQ(stato["available"], false);
  EXPECT_EQ(stato["key_source"], "keychain");
  ASSERT_TRUE(stato["error"].is_string());
  EXPECT_TRUE(stato["error"].get<std::string>().starts_with("Errore nel database: ")) << stato["error"];
  // The key and the paths stay: settings work without the document store.
  EXPECT_NE(danneggiato.key(), nullptr);
  EXPECT_TRUE(danneggiato.preferences_path().has_value());
  // The lambda reports whether it was given a store; with the database refused the answer must be
  // false.
  EXPECT_FALSE(danneggiato.con_store([](storage::DocumentStore* store) { return store != nullptr; }));
}

// A well-formed key that is not the archive's: storage is unavailable with the message, and the
// key is not kept, so that nothing (document, settings file, mapping) is encrypted under it.
TEST(Storage, ChiaveCheNonCorrispondeAllArchivio) {
  CartellaTemporanea cartella;
  const fs::path dati = cartella.percorso() / "dati";
  Ambiente ambiente({{"MIRVESSA_DATA_DIR", dati.string()}, {"MIRVESSA_CHIAVE_SOLO_FILE", "1"}});
  // One saved document gives the archive content encrypted under the first key, and is compared
  // field by field at the end to show that nothing was lost.
  storage::StoredDocument documento;
  documento.id = "d1";
  documento.nome = "Mario Rossi";
  documento.creato_il = documento.modificato_il = "2025-01-01T00:00:00Z";
  {
    // The inner block closes this storage before the key and database files are read below, so the
    // saved bytes are the settled state of the archive.
    StorageState storage(OrigineDati::da_ambiente());
    ASSERT_TRUE(storage.con_store([&](storage::DocumentStore* store) { return store->salva(documento); }));
  }
  const std::string chiave_giusta = storage::prova::contenuto_di(dati / "local.key");
  const std::string archivio = storage::prova::contenuto_di(dati / "documenti.db");
  // trunc empties the file first, so it holds this key alone with no remains of the old one.
  std::ofstream(dati / "local.key", std::ios::trunc) << "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

  StorageState rifiutata(OrigineDati::da_ambiente());
  EXPECT_EQ(
      stato_di(rifiutata),
      R"({"available":false,"key_source":"file-locale","error":"Errore di cifratura: la chiave locale non )"
      R"(corrisponde a quella dell'archivio dei documenti, che resta chiuso e non viene modificato. Ripristina )"
      R"(la chiave con cui l'archivio è stato creato, oppure sposta altrove documenti.db per cominciarne uno )"
      R"(nuovo","warning":null})");
  EXPECT_EQ(rifiutata.key(), nullptr);
  // Reading preferences, saving the vocabulary and remembering a sequence number each need the
  // key, so each must fail. The checks after them make sure that the two writes left no file
  // behind.
  EXPECT_FALSE(rifiutata.preferenze().has_value());
  EXPECT_FALSE(rifiutata.salva_vocabolario({}).has_value());
  EXPECT_FALSE(rifiutata.ricorda_sequenza(7).has_value());
  EXPECT_FALSE(fs::exists(dati / "vocabolario.enc"));
  EXPECT_FALSE(fs::exists(dati / "aggiornamenti.enc"));
  // Byte-for-byte equality: the refused start must not have touched the archive, or the right key
  // might no longer open it.
  EXPECT_EQ(storage::prova::contenuto_di(dati / "documenti.db"), archivio);

  std::ofstream(dati / "local.key", std::ios::trunc) << chiave_giusta;
  StorageState giusta(OrigineDati::da_ambiente());
  EXPECT_EQ(stato_di(giusta), R"({"available":true,"key_source":"file-locale","error":null,"warning":null})");
  const auto elenco = giusta.con_store([](storage::DocumentStore* store) { return store->elenca(); });
  ASSERT_TRUE(elenco.has_value());
  EXPECT_EQ(elenco->documenti, std::vector<storage::StoredDocument>{documento});
}

TEST(Avvio, PreferenzeERegistroDiAudit) {
  CartellaTemporanea cartella;
  const fs::path dati = cartella.percorso() / "dati";
  Ambiente ambiente({{"MIRVESSA_CHIAVE_SOLO_FILE", "1"}, {"MIRVESSA_DICTIONARIES_DIR", std::nullopt}});
  {
    // The first run writes preferences encrypted with its own storage key and reads them back in
    // silence. The block then ends, so this run is gone before the file is spoiled for the next
    // one.
    Applicazione prima(std::nullopt, cartella.percorso() / "app", OrigineDati{dati});
    storage::preferenze::Preferenze preferenze;
    preferenze.dizionari_attivi = {"comuni"};
    ASSERT_TRUE(
        storage::preferenze::salva(*prima.storage().preferences_path(), *prima.storage().key(), preferenze));
    testing::internal::CaptureStderr();
    EXPECT_EQ(prima.storage().preferenze(), preferenze);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  // Plain text in place of the encrypted content: the key is right but the format is not
  // recognised, which must lead to the default preferences and a message, not to a failed start.
  std::ofstream(dati / "preferenze.enc", std::ios::trunc) << "non cifrato";
  Applicazione applicazione(std::nullopt, cartella.percorso() / "app", OrigineDati{dati});
  testing::internal::CaptureStderr();
  prepara_stati(applicazione);
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "ATTENZIONE: nessun dizionario caricato. L'analisi userà solo le regole deterministiche, il "
      "vocabolario personale e il NER.\n"
      "preferenze illeggibili, si riparte dai valori predefiniti: Preferenze corrotte o manomesse: Formato "
      "del file non riconosciuto\n");
  // The first run had "comuni" active; after the fall-back to defaults no dictionary may be
  // active.
  EXPECT_TRUE(applicazione.dizionari().attivi().empty());
  EXPECT_TRUE(applicazione.sessioni().ha_registro());
  EXPECT_TRUE(fs::is_directory(cartella.percorso() / "app"));

  // With no directory given there is no place for the audit register, yet the preparation must
  // still run to its end.
  Applicazione senza_cartella(std::nullopt, std::nullopt);
  testing::internal::CaptureStderr();
  prepara_stati(senza_cartella);
  // Read with the text expected above, this fixes the order of the messages: audit register, then
  // dictionaries, then preferences.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "cartella dati non disponibile per il registro di audit: la cartella dei dati dell'utente non è "
            "nota\n"
            "ATTENZIONE: nessun dizionario caricato. L'analisi userà solo le regole deterministiche, il "
            "vocabolario personale e il NER.\n");
}

TEST(Avvio, IndirizziApribili) {
  struct Caso {
    const char* url;
    std::optional<std::string> aperto;  // what goes to the desktop, nullopt when refused
  };
  const Caso casi[] = {
      {"https://example.org", "https://example.org"},
      {"http://example.org/a", "http://example.org/a"},
      {"mailto:a@b.it", "mailto:a@b.it"},
      {"tel:+390612345", "tel:+390612345"},
      // Schemes are case-insensitive; the rest of the address is left as it is.
      {"HTTPS://Example.org/A", "https://Example.org/A"},
      {"Http://x", "http://x"},
      {"MAILTO:A@B.IT", "mailto:A@B.IT"},
      {"TeL:1", "tel:1"},
      {"file:///x", std::nullopt},
      {"FILE:///x", std::nullopt},
      {"ftp://x", std::nullopt},
      {"javascript:alert(1)", std::nullopt},
      {"JavaScript:alert(1)", std::nullopt},
      {"https:x", std::nullopt},
      {"https://", std::nullopt},
      {"HTTPS://", std::nullopt},
      {" https://x", std::nullopt},
      {"", std::nullopt},
  };
  for (const Caso& caso : casi) EXPECT_EQ(url_apribile(caso.url), caso.aperto) << caso.url;
}

TEST(AvvioDeathTest, ContestoCheFallisceEsceCon101) {
  // The code under test starts a thread. In the "threadsafe" style googletest runs the test binary
  // again for each death check instead of continuing in a plain fork, which is unreliable once
  // threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(costruisci_su_thread([]() -> std::expected<void, std::string> {
                return std::unexpected(std::string("risorse mancanti"));
              }),
              testing::ExitedWithCode(101),
              "^il contesto dell'applicazione è fallito durante la sua creazione: risorse mancanti\n$");
  // An exception thrown on the other thread would call std::terminate if it left the thread
  // function, so it has to be caught there and end in the same message and exit code as a returned
  // error.
  EXPECT_EXIT(
      costruisci_su_thread([]() -> std::expected<void, std::string> { throw std::runtime_error("rotto"); }),
      testing::ExitedWithCode(101), "creazione: rotto\n$");
  // The same failure path reached through costruisci_contesto, whose function returns a value on
  // success.
  EXPECT_EXIT(costruisci_contesto([]() -> std::expected<ContestoApplicazione, std::string> {
                return std::unexpected(std::string("tabella assente"));
              }),
              testing::ExitedWithCode(101), "^il contesto dell'applicazione .*: tabella assente\n$");
}

TEST(Avvio, ContestoSuUnThreadConPilaGrande) {
  // The third field is the length of the content, 6 for "<html>" without the terminating zero.
  // Being static, the table stays alive after the lambda has returned.
  static constexpr Risorsa TABELLA[] = {{"/index.html", "<html>", 6}};
  std::size_t pila = 0;
  const pthread_t principale = pthread_self();
  bool altro_thread = false;
  const ContestoApplicazione contesto =
      costruisci_contesto([&]() -> std::expected<ContestoApplicazione, std::string> {
        // Runs on the thread that builds the context and reports back through the captured
        // variables. They are read only after costruisci_contesto has returned the value this
        // lambda produces.
        pthread_attr_t attributi;
        // A GNU extension that fills in the attributes of a running thread; they must be destroyed
        // afterwards.
        pthread_getattr_np(pthread_self(), &attributi);
        pthread_attr_getstacksize(&attributi, &pila);
        pthread_attr_destroy(&attributi);
        altro_thread = !pthread_equal(principale, pthread_self());
        return contesto_applicazione(TABELLA);
      });
  // At least, not exactly: the system may give a thread a larger stack than was asked for.
  EXPECT_GE(pila, PILA_CONTESTO);
  EXPECT_TRUE(altro_thread);
  EXPECT_EQ(contesto.nome, "Mirvessa");
  EXPECT_EQ(contesto.versione, "0.5.0");
  EXPECT_EQ(contesto.finestra.titolo, "Mirvessa");
  EXPECT_EQ(std::pair(contesto.finestra.larghezza, contesto.finestra.altezza), std::pair(1440, 900));
  EXPECT_EQ(std::pair(contesto.finestra.larghezza_minima, contesto.finestra.altezza_minima),
            std::pair(1280, 720));
  // The window's page is in the table; nothing else is served.
  const Risorsa* pagina = contesto.risorsa("/" + contesto.finestra.pagina);
  ASSERT_NE(pagina, nullptr);
  EXPECT_TRUE(tipo_di(pagina->percorso).starts_with("text/html"));
  // Lookup is by exact path: a trailing slash or a ".." is not normalised into an entry of the
  // table, so both give null.
  EXPECT_EQ(contesto.risorsa("/index.html/"), nullptr);
  EXPECT_EQ(contesto.risorsa("/../index.html"), nullptr);
}

TEST(Avvio, UscitaFermaIlRiconoscitore) {
  detection::prova::RiconoscitoreFinto finto;
  // Set before the provider is built, so that the recogniser it starts is the fake script, whose
  // process ids finto can list.
  Ambiente ambiente({{"MIRVESSA_NER_PYTHON", detection::prova::PYTHON},
                     {"MIRVESSA_NER_SCRIPT", detection::prova::SCRIPT_FINTO},
                     {"MIRVESSA_DEV_NER_MODEL", std::nullopt}});
  CartellaTemporanea cartella;
  Applicazione applicazione(std::nullopt, cartella.percorso());
  const ProviderNer provider = build_ner_provider(applicazione);
  ASSERT_TRUE(provider.provider->detect("Abito a Roma").has_value());
  // ASSERT and not EXPECT, because the next line reads element 0.
  ASSERT_EQ(finto.avvii().size(), 1u);
  const pid_t pid = finto.avvii()[0];
  EXPECT_TRUE(detection::prova::esiste(pid));
  // Only the exit event stops it.
  all_evento(applicazione, EventoEsecuzione::Pronto);
  EXPECT_TRUE(detection::prova::esiste(pid));
  all_evento(applicazione, EventoEsecuzione::Uscita);
  // Checked at once, with no waiting: all_evento must have finished stopping the process by the
  // time it returns.
  EXPECT_FALSE(detection::prova::esiste(pid));
}

}  // namespace
}  // namespace mirvessa::desktop
