/*
 * Exercises how a start finds or creates the encryption key, through load_or_create_key with a
 * fake key store and load_or_create_key_file directly on a temporary directory. The tests are
 * mostly tables of cases: a loop prepares the directory, the fake and MIRVESSA_CHIAVE_SOLO_FILE,
 * makes the call, then compares the key, its source, the error text and what was left on disk.
 * Together they pin an order of preference: an existing local.key wins over the entry, a missing
 * or unreachable entry leads to a new key, and a new key is refused when encrypted data is already
 * there. The fixture restores the environment variable, which is state shared by the whole
 * process.
 */
#include "storage/chiave_locale.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "cartella_temporanea.h"
#include "storage/base64.h"
#include "storage/preferenze.h"

namespace mirvessa::storage {
namespace {
namespace fs = std::filesystem;

using prova::CartellaTemporanea;

using prova::contenuto_di;
using prova::modo_di;
using prova::scrivi_file;

// Collects bare file names into a sorted set, so that two listings compare equal whatever order
// the file system returns them in. The iterator throws if the directory does not exist, so call it
// on one that does.
std::set<std::string> nomi_in(const fs::path& directory) {
  std::set<std::string> nomi;
  for (const auto& voce : fs::directory_iterator(directory)) nomi.insert(voce.path().filename().string());
  return nomi;
}

// Builds a key whose bytes all equal `riempimento`. Tests give different fill bytes to the file
// and to the entry, so the key that comes back shows which of the two was read.
crypto::Chiave chiave_di(std::uint8_t riempimento) {
  crypto::Chiave chiave;
  chiave.fill(riempimento);
  return chiave;
}

// Encodes `lunghezza` equal bytes. Lengths 31, 32 and 33 all encode to 44 characters, differing
// just in padding (two, one and no = signs), so a key of the wrong length can be told only after
// decoding it.
std::string base64_di(std::size_t lunghezza, std::uint8_t riempimento) {
  const std::vector<std::uint8_t> byte(lunghezza, riempimento);
  return codifica_base64(byte);
}

// A documenti.db with the store's table and `righe` documents in it.
void crea_database(const fs::path& percorso, bool con_tabella, int righe) {
  // The ASSERT macros below return from the enclosing function without a value, which is why this
  // helper has to return void. `righe` must be 0 when `con_tabella` is false, since the inserts
  // name the `documento` table.
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(percorso.c_str(), &database), SQLITE_OK);
  if (con_tabella) {
    ASSERT_EQ(
        sqlite3_exec(database, "CREATE TABLE documento (id TEXT PRIMARY KEY, nome_cifrato TEXT NOT NULL)",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
  } else {
    // An unrelated table still makes SQLite write a real database file, so this case is a readable
    // database that lacks `documento`, not an empty file.
    ASSERT_EQ(sqlite3_exec(database, "CREATE TABLE impostazione (chiave TEXT)", nullptr, nullptr, nullptr),
              SQLITE_OK);
  }
  for (int riga = 0; riga < righe; ++riga) {
    // The row number goes into the id ('d0', 'd1' and so on) because id is the primary key and a
    // repeated value would make the insert fail.
    const std::string inserimento =
        "INSERT INTO documento VALUES ('d" + std::to_string(riga) + "', 'AAAAAAAAAAAAAAAA.AAAA')";
    ASSERT_EQ(sqlite3_exec(database, inserimento.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  // Closed before the code under test runs, so that it opens the file with no other connection on
  // it.
  sqlite3_close(database);
}

// The key store of the tests: answers as configured and records what it was asked.
class PortachiaviFinto final : public Portachiavi {
 public:
  // What the next reading of the entry answers: no such entry, a failure other than absence, or
  // the text in `segreto`. A write that stores its text moves this to Segreto.
  enum class Lettura { VoceAssente, Errore, Segreto };

  bool apertura_riuscita = true;
  Lettura lettura = Lettura::VoceAssente;
  std::string segreto;  // the entry's text when `lettura` is Segreto; what was written otherwise
  bool scrittura_accettata = true;
  bool conserva_anche_se_rifiutata = false;  // a refused write that stored the entry all the same

  // Calls are counted on entry, before the configured outcome is applied, so refused openings,
  // failed readings and rejected writes count too.
  int aperture = 0;
  int letture = 0;
  int scritture = 0;
  std::string servizio_aperto;
  std::string utente_aperto;

  // False means the key store was not even opened, which is stronger than finding that nothing was
  // read or written.
  bool toccato() const { return aperture + letture + scritture > 0; }

  // Records the service and user names before it can fail, then hands out an entry tied to this
  // object. The fake must outlive the entries it returns.
  std::expected<std::unique_ptr<VocePortachiavi>, std::string> apri(std::string_view servizio,
                                                                    std::string_view utente) override {
    ++aperture;
    servizio_aperto = servizio;
    utente_aperto = utente;
    if (!apertura_riuscita) return std::unexpected(std::string("portachiavi non disponibile"));
    return std::make_unique<Voce>(*this);
  }

 private:
  // Keeps no state of its own: it works on the fake by reference, so changing `lettura` or
  // `segreto` from a test affects the next call, and a write made through one entry is seen by an
  // entry opened later.
  class Voce final : public VocePortachiavi {
   public:
    explicit Voce(PortachiaviFinto& negozio) : negozio_(negozio) {}
    std::expected<TestoSegreto, ErroreLetturaPortachiavi> leggi() override {
      ++negozio_.letture;
      // The first two answers return from inside the switch; Segreto breaks out of it and reaches
      // the return of the stored text.
      switch (negozio_.lettura) {
        case Lettura::VoceAssente:
          return std::unexpected(ErroreLetturaPortachiavi{ErroreLetturaPortachiavi::Tipo::VoceAssente, {}});
        case Lettura::Errore:
          return std::unexpected(
              ErroreLetturaPortachiavi{ErroreLetturaPortachiavi::Tipo::Altro, "collezione bloccata"});
        case Lettura::Segreto:
          break;
      }
      return TestoSegreto(negozio_.segreto);
    }
    std::expected<void, std::string> scrivi(std::string_view segreto) override {
      ++negozio_.scritture;
      // Storing and reporting are decided separately. With `scrittura_accettata` false and
      // `conserva_anche_se_rifiutata` true the text is kept, `lettura` becomes Segreto, and the
      // caller still gets an error. With both false, neither field changes.
      if (negozio_.scrittura_accettata || negozio_.conserva_anche_se_rifiutata) {
        negozio_.segreto = segreto;
        negozio_.lettura = Lettura::Segreto;
      }
      if (!negozio_.scrittura_accettata) return std::unexpected(std::string("scrittura rifiutata"));
      return {};
    }

   private:
    PortachiaviFinto& negozio_;
  };
};

// Every test starts with MIRVESSA_CHIAVE_SOLO_FILE unset and leaves it as it found it.
class ChiaveLocaleTest : public ::testing::Test {
 protected:
  // The value is copied into a std::string before the variable is unset, because the pointer from
  // getenv may not survive a change to the environment.
  void SetUp() override {
    if (const char* valore = std::getenv("MIRVESSA_CHIAVE_SOLO_FILE")) precedente_ = valore;
    ::unsetenv("MIRVESSA_CHIAVE_SOLO_FILE");
  }
  // An empty optional means the variable was unset at the start, which differs from being set to
  // an empty text; the two are put back differently. Without this step a value set by one test
  // would reach the next one in the same process.
  void TearDown() override {
    if (precedente_) {
      ::setenv("MIRVESSA_CHIAVE_SOLO_FILE", precedente_->c_str(), 1);
    } else {
      ::unsetenv("MIRVESSA_CHIAVE_SOLO_FILE");
    }
  }
  static void solo_file(const char* valore) { ::setenv("MIRVESSA_CHIAVE_SOLO_FILE", valore, 1); }

  // GoogleTest builds a new fixture object for each test, so this directory starts empty every
  // time and goes away with the fixture. Tests that loop over cases often make a further directory
  // per case.
  CartellaTemporanea cartella_;
  const fs::path& dati() const { return cartella_.percorso(); }
  fs::path file_chiave() const { return dati() / "local.key"; }

 private:
  std::optional<std::string> precedente_;
};

// Fixes the exact label texts, so that changing one shows up here.
TEST_F(ChiaveLocaleTest, EtichetteDellaSorgente) {
  EXPECT_EQ(etichetta(KeySource::Keychain), "keychain");
  EXPECT_EQ(etichetta(KeySource::FileLocale), "file-locale");
}

// The variable forces the key file unless it is unset, blank (Unicode spaces included), exactly
// "0", or not valid UTF-8. Words such as "no" and "false" therefore switch it on. So does " 0":
// surrounding spaces matter when comparing with "0", although a value made up of spaces alone
// counts as blank.
TEST_F(ChiaveLocaleTest, VariabileSoloFile) {
  struct Caso {
    const char* valore;  // nullptr: unset
    bool solo_file;
  };
  const Caso casi[] = {
      {nullptr, false}, {"", false},  {"  ", false}, {"\t\u00A0\u3000", false}, {"0", false},
      {"\xFF", false},  {"1", true},  {"sì", true},  {"false", true},           {"00", true},
      {" 0", true},     {"0 ", true}, {"no", true},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.valore ? std::string("\"") + caso.valore + "\"" : std::string("non impostata"));
    // A directory for each case: a local.key left by a case that uses the file would otherwise be
    // found by a later one and change its source.
    const CartellaTemporanea cartella;
    if (caso.valore) {
      solo_file(caso.valore);
    } else {
      ::unsetenv("MIRVESSA_CHIAVE_SOLO_FILE");
    }
    PortachiaviFinto portachiavi;
    const auto chiave = load_or_create_key(cartella.percorso(), portachiavi);
    ASSERT_TRUE(chiave) << chiave.error().testo();
    if (caso.solo_file) {
      EXPECT_FALSE(portachiavi.toccato());
      EXPECT_EQ(chiave->sorgente, KeySource::FileLocale);
      EXPECT_TRUE(fs::exists(cartella.percorso() / "local.key"));
    } else {
      // The fake's defaults are an absent entry and an accepted write, so this start creates a new
      // key in the key store, under exactly this service and user name.
      EXPECT_EQ(portachiavi.aperture, 1);
      EXPECT_EQ(portachiavi.servizio_aperto, "mirvessa");
      EXPECT_EQ(portachiavi.utente_aperto, "local-encryption-key");
      EXPECT_EQ(chiave->sorgente, KeySource::Keychain);
    }
  }
}

// One start for each state of the key store, in a directory with no key file and no data. An
// absent entry is the one state that causes a write. If the store cannot be opened or read, or
// refuses the write, the key goes to local.key. An entry that is present but malformed is an error
// and is not replaced, since a new key would make data saved under the old one unreadable.
TEST_F(ChiaveLocaleTest, AvviiConIlPortachiavi) {
  const std::string valida = base64_di(32, 0x5A);
  using L = PortachiaviFinto::Lettura;
  struct Caso {
    const char* nome;
    bool apertura_riuscita;
    L lettura;
    std::string segreto;
    bool scrittura_accettata;
    std::optional<KeySource> sorgente;  // nullopt: ChiaveNonDisponibile with `errore`
    std::string errore;                 // the displayed text, or its start when it ends with ": "
    int scritture;
    bool file_creato;
  };
  const Caso casi[] = {
      {"nessuna voce, scrittura accettata", true, L::VoceAssente, "", true, KeySource::Keychain, "", 1,
       false},
      {"nessuna voce, scrittura rifiutata", true, L::VoceAssente, "", false, KeySource::FileLocale, "", 1,
       true},
      {"voce valida", true, L::Segreto, valida, true, KeySource::Keychain, "", 0, false},
      {"voce con a capo", true, L::Segreto, valida + "\n", true, std::nullopt,
       "Impossibile accedere alla chiave: Decodifica base64 fallita: ", 0, false},
      {"voce con spazio iniziale", true, L::Segreto, " " + valida, true, std::nullopt,
       "Impossibile accedere alla chiave: Decodifica base64 fallita: ", 0, false},
      {"voce di 31 byte", true, L::Segreto, base64_di(31, 1), true, std::nullopt,
       "Impossibile accedere alla chiave: Chiave con lunghezza errata", 0, false},
      {"voce di 33 byte", true, L::Segreto, base64_di(33, 1), true, std::nullopt,
       "Impossibile accedere alla chiave: Chiave con lunghezza errata", 0, false},
      {"lettura fallita", true, L::Errore, "", true, KeySource::FileLocale, "", 0, true},
      {"apertura fallita", false, L::Segreto, valida, true, KeySource::FileLocale, "", 0, true},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const CartellaTemporanea cartella;
    PortachiaviFinto portachiavi;
    portachiavi.apertura_riuscita = caso.apertura_riuscita;
    portachiavi.lettura = caso.lettura;
    portachiavi.segreto = caso.segreto;
    portachiavi.scrittura_accettata = caso.scrittura_accettata;

    const auto chiave = load_or_create_key(cartella.percorso(), portachiavi);
    const fs::path file = cartella.percorso() / "local.key";
    EXPECT_EQ(portachiavi.scritture, caso.scritture);
    EXPECT_EQ(fs::exists(file), caso.file_creato);
    // A case without a source expects an error. Texts ending in ": " are compared as a prefix,
    // because what follows is detail from the decoder that the table does not fix.
    if (!caso.sorgente) {
      ASSERT_FALSE(chiave);
      EXPECT_EQ(chiave.error().tipo(), StorageError::Tipo::ChiaveNonDisponibile);
      if (caso.errore.ends_with(": ")) {
        EXPECT_TRUE(chiave.error().testo().starts_with(caso.errore)) << chiave.error().testo();
      } else {
        EXPECT_EQ(chiave.error().testo(), caso.errore);
      }
      EXPECT_EQ(portachiavi.segreto, caso.segreto);  // the entry is left as it was
      continue;
    }
    ASSERT_TRUE(chiave) << chiave.error().testo();
    EXPECT_EQ(chiave->sorgente, *caso.sorgente);
    // After an accepted write the entry must hold the returned key itself: 32 bytes make 44
    // characters with padding and no line break. In the other successful cases the fake's text
    // must be just as the case set it.
    if (caso.scritture > 0 && caso.scrittura_accettata) {
      ASSERT_EQ(portachiavi.segreto.size(), 44u);
      EXPECT_EQ(portachiavi.segreto, codifica_base64(chiave->chiave));
    } else {
      EXPECT_EQ(portachiavi.segreto, caso.segreto);
    }
    // The opening must have succeeded as well: "apertura fallita" also configures the valid text,
    // but it is never read, and the key that comes back is a new one.
    if (caso.segreto == valida && caso.apertura_riuscita) {
      EXPECT_EQ(chiave->chiave, chiave_di(0x5A));
    }
    if (caso.file_creato) {
      EXPECT_EQ(modo_di(file), 0600u);
      // The next start under the same conditions finds the same key.
      const auto di_nuovo = load_or_create_key(cartella.percorso(), portachiavi);
      ASSERT_TRUE(di_nuovo);
      EXPECT_EQ(di_nuovo->chiave, chiave->chiave);
      EXPECT_EQ(di_nuovo->sorgente, KeySource::FileLocale);
    }
  }
}

// The same fake serves both starts, so the entry written by the first is what the second reads.
// The write count staying at 1 shows that the second start did not replace it.
TEST_F(ChiaveLocaleTest, VoceCreataERitrovata) {
  PortachiaviFinto portachiavi;
  const auto prima = load_or_create_key(dati(), portachiavi);
  ASSERT_TRUE(prima);
  const auto seconda = load_or_create_key(dati(), portachiavi);
  ASSERT_TRUE(seconda);
  EXPECT_EQ(seconda->sorgente, KeySource::Keychain);
  EXPECT_EQ(seconda->chiave, prima->chiave);
  EXPECT_EQ(portachiavi.scritture, 1);
}

// Settings saved under the key of one start are read at every later start, whatever the key
// store answers by then.
TEST_F(ChiaveLocaleTest, IlFileDellaChiaveResta) {
  using L = PortachiaviFinto::Lettura;
  struct Caso {
    const char* nome;
    L lettura_primo;
    bool scrittura_accettata;
    bool conserva_anche_se_rifiutata;
  };
  const Caso casi[] = {
      {"portachiavi bloccato al secondo avvio", L::VoceAssente, true, false},
      {"scrittura conservata ma segnalata fallita", L::VoceAssente, false, true},
  };
  // In the first case the entry gets one key, then the locked second start puts a different key in
  // local.key. In the second case the first start creates local.key while the store also keeps an
  // entry. Both end with a readable entry and a key file, and the file has to win, or the settings
  // saved in between could not be read.
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const CartellaTemporanea cartella;
    const fs::path& dati_avvio = cartella.percorso();
    const fs::path impostazioni = dati_avvio / preferenze::FILE_PREFERENZE;
    PortachiaviFinto portachiavi;
    portachiavi.lettura = caso.lettura_primo;
    portachiavi.scrittura_accettata = caso.scrittura_accettata;
    portachiavi.conserva_anche_se_rifiutata = caso.conserva_anche_se_rifiutata;

    const auto primo = load_or_create_key(dati_avvio, portachiavi);
    ASSERT_TRUE(primo) << primo.error().testo();
    // Of the two cases just the first has its write accepted, so this flag also picks out the case
    // whose key store is locked at the second start.
    const bool bloccato_al_secondo = caso.scrittura_accettata;
    // Taken after the first start and before the override below. The first start's write has by
    // then moved `lettura` from VoceAssente to Segreto, so restoring this value brings the stored
    // entry back, not its absence.
    const L lettura_dopo_il_primo = portachiavi.lettura;
    if (bloccato_al_secondo) portachiavi.lettura = L::Errore;

    const auto secondo = load_or_create_key(dati_avvio, portachiavi);
    ASSERT_TRUE(secondo) << secondo.error().testo();
    // Saved under the key of the second start, the one in use when the key store misbehaves.
    // Reading this back at the third start tells whether the key has changed.
    preferenze::Preferenze scelte;
    scelte.tema = "scuro";
    ASSERT_TRUE(preferenze::salva(impostazioni, secondo->chiave, scelte));

    portachiavi.lettura = lettura_dopo_il_primo;  // readable again, holding its own entry
    const auto terzo = load_or_create_key(dati_avvio, portachiavi);
    ASSERT_TRUE(terzo) << terzo.error().testo();
    EXPECT_EQ(terzo->sorgente, KeySource::FileLocale);
    const auto lette = preferenze::carica(impostazioni, terzo->chiave);
    // Two checks because the result is layered: the first rules out an error, the second an empty
    // optional inside a successful result.
    ASSERT_TRUE(lette) << lette.error().testo();
    ASSERT_TRUE(*lette);
    EXPECT_EQ((*lette)->tema, "scuro");
  }
}

// A broken key file stays an error, even with a usable entry in the key store.
TEST_F(ChiaveLocaleTest, FileDellaChiaveGuastoConVoceValida) {
  // The entry holds a usable key, so falling back to it would succeed and hide the damage. The
  // text of the file is compared afterwards to show that it was not overwritten.
  scrivi_file(file_chiave(), "non è una chiave");
  PortachiaviFinto portachiavi;
  portachiavi.lettura = PortachiaviFinto::Lettura::Segreto;
  portachiavi.segreto = base64_di(32, 0x22);
  const auto chiave = load_or_create_key(dati(), portachiavi);
  ASSERT_FALSE(chiave);
  EXPECT_EQ(contenuto_di(file_chiave()), "non è una chiave");
}

// An absent entry would normally lead to a new key being written to the store. With local.key in
// place its key (0x11 bytes) is returned instead, and it is not copied into the key store.
TEST_F(ChiaveLocaleTest, NessunaVoceMaFileDellaChiavePresente) {
  scrivi_file(file_chiave(), base64_di(32, 0x11));
  PortachiaviFinto portachiavi;
  const auto chiave = load_or_create_key(dati(), portachiavi);
  ASSERT_TRUE(chiave) << chiave.error().testo();
  EXPECT_EQ(chiave->sorgente, KeySource::FileLocale);
  EXPECT_EQ(chiave->chiave, chiave_di(0x11));
  EXPECT_EQ(portachiavi.scritture, 0);
}

// A key is never created over data encrypted under another one.
TEST_F(ChiaveLocaleTest, DatiCifratiGiaPresenti) {
  const std::string rifiuto =
      "Impossibile accedere alla chiave: dati cifrati già presenti con un'altra chiave: nessuna nuova chiave "
      "creata "
      "(ripristinare il portachiavi o il file local.key)";
  // What the data directory holds before the start. The three database states without a document
  // row are separate because they are judged differently: an empty table and a missing table count
  // as no data, an unreadable file counts as data.
  enum class Dati {
    Nessuno,
    Documento,
    DatabaseVuoto,
    DatabaseSenzaTabella,
    DatabaseIlleggibile,
    Preferenze,
    Vocabolario
  };
  // Three ways to reach the point where a new key would be made: the entry cannot be read, the
  // variable forces the file, or the entry is absent and the store would accept a new one.
  enum class Avvio { LetturaFallita, SoloFile, VoceAssenteScritturaAccettata };
  struct Caso {
    const char* nome;
    Dati dati;
    Avvio avvio;
    bool rifiutato;
  };
  const Caso casi[] = {
      {"documento, portachiavi bloccato", Dati::Documento, Avvio::LetturaFallita, true},
      {"preferenze, portachiavi bloccato", Dati::Preferenze, Avvio::LetturaFallita, true},
      {"vocabolario, solo file", Dati::Vocabolario, Avvio::SoloFile, true},
      {"preferenze, voce assente", Dati::Preferenze, Avvio::VoceAssenteScritturaAccettata, true},
      {"documento, voce assente", Dati::Documento, Avvio::VoceAssenteScritturaAccettata, true},
      {"database illeggibile, solo file", Dati::DatabaseIlleggibile, Avvio::SoloFile, true},
      {"directory vuota, portachiavi bloccato", Dati::Nessuno, Avvio::LetturaFallita, false},
      {"database senza documenti, portachiavi bloccato", Dati::DatabaseVuoto, Avvio::LetturaFallita, false},
      {"database senza tabella, solo file", Dati::DatabaseSenzaTabella, Avvio::SoloFile, false},
      {"database senza documenti, voce assente", Dati::DatabaseVuoto, Avvio::VoceAssenteScritturaAccettata,
       false},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const CartellaTemporanea cartella;
    const fs::path& directory = cartella.percorso();
    switch (caso.dati) {
      case Dati::Nessuno:
        break;
      case Dati::Documento:
        crea_database(directory / "documenti.db", true, 1);
        break;
      case Dati::DatabaseVuoto:
        crea_database(directory / "documenti.db", true, 0);
        break;
      case Dati::DatabaseSenzaTabella:
        crea_database(directory / "documenti.db", false, 0);
        break;
      case Dati::DatabaseIlleggibile:
        // Filled with 'x', the file has no SQLite header, so its documents cannot be counted. The
        // start has to assume there may be some and refuse.
        scrivi_file(directory / "documenti.db", std::string(4096, 'x'));
        break;
      case Dati::Preferenze:
        scrivi_file(directory / "preferenze.enc", "AAAAAAAAAAAAAAAA.AAAA");
        break;
      case Dati::Vocabolario:
        scrivi_file(directory / "vocabolario.enc", "AAAAAAAAAAAAAAAA.AAAA");
        break;
    }
    // Listed before the call so that a refusal can be shown to add or remove no names, neither a
    // key file nor a leftover temporary or journal file.
    const std::set<std::string> nomi_prima = nomi_in(directory);
    PortachiaviFinto portachiavi;
    // SoloFile also ends up with VoceAssente here, which has no effect, since in that mode the key
    // store is not consulted.
    portachiavi.lettura = caso.avvio == Avvio::LetturaFallita ? PortachiaviFinto::Lettura::Errore
                                                              : PortachiaviFinto::Lettura::VoceAssente;
    // Set or cleared explicitly for each case, because the variable belongs to the process and
    // would otherwise carry over from the case before.
    if (caso.avvio == Avvio::SoloFile) {
      solo_file("1");
    } else {
      ::unsetenv("MIRVESSA_CHIAVE_SOLO_FILE");
    }

    const auto chiave = load_or_create_key(directory, portachiavi);
    if (caso.rifiutato) {
      ASSERT_FALSE(chiave);
      EXPECT_EQ(chiave.error().tipo(), StorageError::Tipo::ChiaveNonDisponibile);
      EXPECT_EQ(chiave.error().testo(), rifiuto);
      EXPECT_EQ(nomi_in(directory), nomi_prima);
    } else {
      ASSERT_TRUE(chiave) << chiave.error().testo();
      // When the store accepts the new key, that is its one home: the source is Keychain and no
      // local.key may appear. The other accepted cases expect the opposite.
      const bool in_portachiavi = caso.avvio == Avvio::VoceAssenteScritturaAccettata;
      EXPECT_EQ(chiave->sorgente, in_portachiavi ? KeySource::Keychain : KeySource::FileLocale);
      EXPECT_EQ(fs::exists(directory / "local.key"), !in_portachiavi);
    }
    // One write is expected just for the empty database with an absent entry. Documents or
    // settings with an absent entry must give 0, so the check for existing data has to come before
    // the write to the store.
    EXPECT_EQ(portachiavi.scritture,
              caso.dati == Dati::DatabaseVuoto && caso.avvio == Avvio::VoceAssenteScritturaAccettata ? 1 : 0);

    // The same failure with the key file in place: its key, whatever the data.
    if (caso.avvio != Avvio::VoceAssenteScritturaAccettata) {
      // In the accepted cases the call above has already created local.key with a new key.
      // Replacing its text with 0x22 bytes shows that the key returned now is read from the file
      // and not remembered.
      scrivi_file(directory / "local.key", base64_di(32, 0x22));
      const auto dal_file = load_or_create_key(directory, portachiavi);
      ASSERT_TRUE(dal_file) << dal_file.error().testo();
      EXPECT_EQ(dal_file->chiave, chiave_di(0x22));
      EXPECT_EQ(dal_file->sorgente, KeySource::FileLocale);
    }
    ::unsetenv("MIRVESSA_CHIAVE_SOLO_FILE");
  }
}

// The file is read more leniently than the entry: white space around the text, Unicode spaces
// included, is dropped, whereas an entry ending in a line break is refused. After that the
// decoding is strict. Cutting the 44 characters to 43 removes the = sign and fails to decode,
// while an empty file decodes to zero bytes and so fails on length. Bytes that are not UTF-8 fail
// earlier, as a file that cannot be read, with a different error type.
TEST_F(ChiaveLocaleTest, FileDellaChiave) {
  const std::string valida = base64_di(32, 0x33);
  struct Caso {
    const char* nome;
    std::string contenuto;
    std::optional<StorageError::Tipo> errore;  // nullopt: the key 0x33...
    std::string testo;                         // the displayed text, or its start when it ends with ": "
  };
  const Caso casi[] = {
      {"a capo finale", valida + "\n", std::nullopt, ""},
      {"spazi ai bordi", "  " + valida + " \r\n\t", std::nullopt, ""},
      {"spazi Unicode ai bordi", "\u00A0" + valida + "\u2028", std::nullopt, ""},
      {"43 caratteri senza =", valida.substr(0, 43), StorageError::Tipo::Cifratura,
       "Errore di cifratura: Decodifica base64 fallita: "},
      {"31 byte", base64_di(31, 0x33), StorageError::Tipo::Cifratura,
       "Errore di cifratura: Chiave con lunghezza errata nel file"},
      {"vuoto", "", StorageError::Tipo::Cifratura,
       "Errore di cifratura: Chiave con lunghezza errata nel file"},
      {"non UTF-8", valida + "\xFF", StorageError::Tipo::ChiaveNonDisponibile,
       "Impossibile accedere alla chiave: Impossibile leggere il file della chiave: "},
  };
  solo_file("1");
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    scrivi_file(file_chiave(), caso.contenuto);
    // Both entry points must agree on each content. The variable set above sends
    // load_or_create_key to the file as well, so the fake it receives plays no part in the result.
    for (const bool solo_file_diretto : {true, false}) {
      const auto chiave = solo_file_diretto ? load_or_create_key_file(dati()) : [&] {
        PortachiaviFinto portachiavi;
        return load_or_create_key(dati(), portachiavi);
      }();
      if (!caso.errore) {
        ASSERT_TRUE(chiave) << chiave.error().testo();
        EXPECT_EQ(chiave->chiave, chiave_di(0x33));
        EXPECT_EQ(chiave->sorgente, KeySource::FileLocale);
      } else {
        ASSERT_FALSE(chiave);
        EXPECT_EQ(chiave.error().tipo(), *caso.errore);
        if (caso.testo.ends_with(": ")) {
          EXPECT_TRUE(chiave.error().testo().starts_with(caso.testo)) << chiave.error().testo();
        } else {
          EXPECT_EQ(chiave.error().testo(), caso.testo);
        }
      }
      // An existing key file is never rewritten, whatever its state.
      EXPECT_EQ(contenuto_di(file_chiave()), caso.contenuto);
    }
  }
}

// A key file others may read or write is made private, with a warning; one that is not the
// user's own regular file is refused and left as it is.
TEST_F(ChiaveLocaleTest, PermessiEProprietarioDelFileDellaChiave) {
  solo_file("1");
  const std::string valida = base64_di(32, 0x33);
  const std::string percorso = file_chiave().string();
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    std::string avviso;  // on standard error
    std::string errore;  // empty: the key is read
    // Permission bits expected after the call. A refused file must keep the bits it had, such as
    // 0644 for the one owned by another user; an accepted one ends at 0600. Not compared for the
    // symbolic link.
    mode_t modo_dopo;
  };
  // Returns the preparation step for a regular file with the given bits. `modo` is captured by
  // value because the parameter is gone by the time the step runs; the rest is captured by
  // reference and lives until the test ends. The explicit chmod makes the result independent of
  // the umask.
  const auto file_con_modo = [&](mode_t modo) {
    return [&, modo] {
      scrivi_file(file_chiave(), valida);
      ASSERT_EQ(::chmod(percorso.c_str(), modo), 0);
    };
  };
  const std::string resta = "; non viene usato né sostituito";
  const std::string prefisso = "Impossibile accedere alla chiave: Impossibile leggere il file della chiave: ";
  const Caso casi[] = {
      {"privato", file_con_modo(0600), "", "", 0600},
      {"leggibile da tutti", file_con_modo(0644),
       "il file della chiave " + percorso +
           " era accessibile ad altri utenti (permessi 0644): ora ha i "
           "permessi 0600\n",
       "", 0600},
      {"scrivibile dal gruppo", file_con_modo(0620),
       "il file della chiave " + percorso +
           " era accessibile ad altri utenti (permessi 0620): ora ha i "
           "permessi 0600\n",
       "", 0600},
      {"di un altro utente",
       [&] {
         // Changing a file's owner takes privileges such as root's, so this case needs the test to
         // run with them. The offset gives an owner other than the current user: for uid 0 the
         // file goes to 4242. The group argument of -1 leaves the group alone.
         file_con_modo(0644)();
         ASSERT_EQ(::chown(percorso.c_str(), ::geteuid() + 4242, static_cast<gid_t>(-1)), 0);
       },
       "",
       prefisso + percorso + " appartiene a un altro utente (uid " + std::to_string(::geteuid() + 4242) +
           ")" + resta,
       0644},
      {"cartella",
       [&] {
         fs::create_directory(file_chiave());
         ASSERT_EQ(::chmod(percorso.c_str(), 0755), 0);
       },
       "", prefisso + percorso + " non è un file regolare" + resta, 0755},
      {"FIFO", [&] { ASSERT_EQ(::mkfifo(percorso.c_str(), 0600), 0); }, "",
       prefisso + percorso + " non è un file regolare" + resta, 0600},
      {"collegamento a una chiave",
       [&] {
         // The link points to a valid key that belongs to the user, so the refusal can come only
         // from local.key being a link. The target is relative and resolves in the link's own
         // directory.
         scrivi_file(dati() / "altra.key", valida);
         fs::create_symlink("altra.key", file_chiave());
       },
       "", prefisso + percorso + " è un collegamento simbolico" + resta, 0},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    // The previous case may have left a file, a directory, a FIFO or a link under this name.
    // remove_all copes with all of these, and removes a link without touching its target, which is
    // why altra.key is removed separately.
    fs::remove_all(file_chiave());
    fs::remove_all(dati() / "altra.key");
    caso.prepara();
    // Capturing starts after the preparation, so the comparison covers just what the call prints.
    // An empty `avviso` therefore also checks that no warning is given.
    testing::internal::CaptureStderr();
    // In the FIFO case this call has to refuse without waiting: an ordinary blocking open for
    // reading would hang until a writer appeared, and there is none.
    const auto chiave = load_or_create_key_file(dati());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), caso.avviso);
    if (caso.errore.empty()) {
      ASSERT_TRUE(chiave) << chiave.error().testo();
      EXPECT_EQ(chiave->chiave, chiave_di(0x33));
    } else {
      ASSERT_FALSE(chiave);
      EXPECT_EQ(chiave.error().testo(), caso.errore);
    }
    // lstat looks at the path itself, so a link is seen as a link. Its own permission bits say
    // nothing about access on Linux, hence the exclusion below.
    struct stat info {};
    ASSERT_EQ(::lstat(percorso.c_str(), &info), 0);
    if (!S_ISLNK(info.st_mode)) {
      EXPECT_EQ(info.st_mode & 07777, caso.modo_dopo);
    }
  }
}

// Two levels of the path are missing. Both must be created with mode 0700, not just the last, and
// the key file with 0600.
TEST_F(ChiaveLocaleTest, FileCreatoInUnaDirectoryMancante) {
  solo_file("1");
  const fs::path directory = dati() / "share" / "mirvessa";
  PortachiaviFinto portachiavi;
  const auto chiave = load_or_create_key(directory, portachiavi);
  ASSERT_TRUE(chiave) << chiave.error().testo();
  EXPECT_FALSE(portachiavi.toccato());
  EXPECT_EQ(chiave->sorgente, KeySource::FileLocale);
  EXPECT_EQ(modo_di(dati() / "share"), 0700u);
  EXPECT_EQ(modo_di(directory), 0700u);
  EXPECT_EQ(modo_di(directory / "local.key"), 0600u);
  // Finding local.key alone also shows that no temporary file was left behind by the writing.
  EXPECT_EQ(nomi_in(directory), std::set<std::string>{"local.key"});
  const std::string contenuto = contenuto_di(directory / "local.key");
  ASSERT_EQ(contenuto.size(), 44u);
  const auto decodificata = decodifica_base64(contenuto);
  ASSERT_TRUE(decodificata);
  // The four-iterator form of std::equal compares lengths too, so a decoded text shorter or longer
  // than the key fails instead of being read past its end.
  EXPECT_TRUE(
      std::equal(decodificata->begin(), decodificata->end(), chiave->chiave.begin(), chiave->chiave.end()));

  // Every later start reads it back and leaves it as it is.
  const auto di_nuovo = load_or_create_key_file(directory);
  ASSERT_TRUE(di_nuovo);
  EXPECT_EQ(di_nuovo->chiave, chiave->chiave);
  EXPECT_EQ(contenuto_di(directory / "local.key"), contenuto);
}

// A key file whose state cannot be determined is not the same as a missing one: creating a key
// then could replace one that exists. The start must report a reading error and change nothing.
TEST_F(ChiaveLocaleTest, FileDellaChiaveIrraggiungibile) {
  // A link to itself makes stat fail with ELOOP; a data "directory" that is a file gives ENOTDIR.
  fs::create_symlink("local.key", file_chiave());
  scrivi_file(dati() / "un_file", "x");
  const fs::path directory_file = dati() / "un_file";
  const std::pair<fs::path, const char*> casi[] = {
      {dati(), "collegamento a se stesso"},
      {directory_file, "directory che è un file"},
  };
  for (const auto& [directory, nome] : casi) {
    SCOPED_TRACE(nome);
    // With the entry unreadable, load_or_create_key falls back to the file and must end in the
    // same error as the direct call.
    for (const bool passa_dal_portachiavi : {false, true}) {
      PortachiaviFinto portachiavi;
      portachiavi.lettura = PortachiaviFinto::Lettura::Errore;
      const auto chiave = passa_dal_portachiavi ? load_or_create_key(directory, portachiavi)
                                                : load_or_create_key_file(directory);
      ASSERT_FALSE(chiave);
      EXPECT_EQ(chiave.error().tipo(), StorageError::Tipo::ChiaveNonDisponibile);
      EXPECT_TRUE(chiave.error().testo().starts_with(
          "Impossibile accedere alla chiave: Impossibile leggere il file della chiave: "))
          << chiave.error().testo();
    }
  }
  // The link must still be there and still point to itself; writing a new key by renaming a file
  // over it would have replaced it.
  EXPECT_TRUE(fs::is_symlink(file_chiave()));
  EXPECT_EQ(fs::read_symlink(file_chiave()), "local.key");
  EXPECT_EQ(nomi_in(dati()), (std::set<std::string>{"local.key", "un_file"}));

  // No entry in the key store and an unreachable key file: the entry is not written either.
  PortachiaviFinto portachiavi;
  // This new fake has an absent entry and would accept a write, so an error with 0 writes shows
  // that the key file is examined before anything goes into the store.
  const auto chiave = load_or_create_key(dati(), portachiavi);
  ASSERT_FALSE(chiave);
  EXPECT_EQ(portachiavi.scritture, 0);
}

// Unlike the unreachable file above, looking up the key through the dangling link reports that
// nothing exists, so the start goes on to create it. It then fails at the directory, because the
// link's name is already taken, and the error speaks of creating and not of reading.
TEST_F(ChiaveLocaleTest, LaDirectoryNonPuoEssereCreata) {
  solo_file("1");
  // A dangling link where a directory should be: the key file surely does not exist, and the
  // directory cannot be made.
  fs::create_symlink(dati() / "altrove", dati() / "collegamento");
  const auto chiave = load_or_create_key_file(dati() / "collegamento" / "mirvessa");
  ASSERT_FALSE(chiave);
  EXPECT_EQ(chiave.error().tipo(), StorageError::Tipo::ChiaveNonDisponibile);
  EXPECT_TRUE(chiave.error().testo().starts_with(
      "Impossibile accedere alla chiave: Impossibile creare la directory: "))
      << chiave.error().testo();
  // The failed attempt must not have followed the link and made its target.
  EXPECT_FALSE(fs::exists(dati() / "altrove"));
}

}  // namespace
}  // namespace mirvessa::storage
