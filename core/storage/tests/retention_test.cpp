/*
 * Exercises how the document store keeps and applies its retention policy, and the JSON forms of
 * the types involved. The choice is stored as text in the impostazione table, a run deletes
 * expired documents, adds a row to registro_retention when it deleted something, and stores its
 * own time, and the summary reads those traces back. The tests pass the current time in as a
 * number, so expiry does not depend on the real clock. They reach past the store's interface with
 * raw SQL to plant values that the setters would refuse, then check both the returned verdict and
 * what is left in the tables.
 */
#include "storage/retention.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archivio_temporaneo.h"
#include "storage/document_store.h"
#include "storage/rfc3339.h"

namespace mirvessa::storage {
namespace {

using prova::documento_minimo;

// The same instant in two forms: midnight at +01:00 is 23:00 UTC of the day before, so 1735689600
// - 3600 = 1735686000. ScadenzaAlSecondo asserts that the two agree before it relies on them, so
// change them together.
constexpr const char* CREATO_IL = "2025-01-01T00:00:00+01:00";
constexpr std::int64_t CREAZIONE = 1735686000;
// 7 * 86400 seconds, the length of the shortest policy used here.
constexpr std::int64_t SETTE_GIORNI = 604800;

class RetentionTest : public prova::ArchivioTemporaneo {
 protected:
  // Takes the creation date as free text, because some tests need dates that cannot be read. A
  // failed ASSERT leaves this helper, not the calling test, which then goes on without the
  // document.
  void salva_creato(const std::string& id, const std::string& creato_il) {
    StoredDocument documento = documento_minimo(id);
    documento.creato_il = creato_il;
    ASSERT_TRUE(archivio().salva(documento).has_value());
  }

  // Counts a failed load as absence, whatever the error was.
  bool presente(const std::string& id) { return archivio().carica(id).has_value(); }

  // Values come back as optional text, so expected rows are written as strings. Ordering by id
  // gives the rows in a fixed order for whole-table comparison.
  std::vector<std::vector<std::optional<std::string>>> registro() {
    return righe("SELECT eseguito_il, cancellati, politica_giorni FROM registro_retention ORDER BY id");
  }
};

// Checks the default of 30 days both through the store and in the table, which shows that it is
// written as a row and not merely assumed when reading.
TEST_F(RetentionTest, PoliticaDiUnArchivioNuovo) {
  EXPECT_EQ(archivio().retention().value(), Retention::per_giorni(30));
  EXPECT_EQ(impostazione("retention_giorni"), "30");
  // Reopening keeps the stored choice rather than writing the default again.
  ASSERT_TRUE(archivio().imposta_retention(Retention::mai()).has_value());
  riapri();
  EXPECT_EQ(archivio().retention().value(), Retention::mai());
}

// The counterpart of the new archive: with a document stored and the settings emptied, reopening
// must leave the policy unchosen instead of writing 30. Otherwise old documents would be deleted
// under a period that nobody picked.
TEST_F(RetentionTest, UnArchivioConDocumentiESenzaSceltaAttendeLUtente) {
  salva_creato("vecchio", "2000-01-01T00:00:00Z");
  sql("DELETE FROM impostazione");  // as if made before any choice was recorded
  riapri();

  EXPECT_EQ(archivio().retention().value(), Retention::non_scelta());
  // Whole rows are compared before and after, so a changed column would show as well as a missing
  // document. The document dates from 2000 and is far past even 365 days at CREAZIONE, so it
  // survives because no policy is chosen, not because of its age.
  const auto prima = righe("SELECT * FROM documento");
  auto esito = archivio().applica_retention(CREAZIONE, {});
  ASSERT_TRUE(esito.has_value()) << esito.error().testo();
  // The values are positional: policy, deleted, not assessable, protected and skipped, compacted.
  EXPECT_EQ(*esito, (EsitoRetention{Retention::non_scelta(), 0, 0, 0, true}));
  EXPECT_EQ(righe("SELECT * FROM documento"), prima);
  // Only the key's check value, which the opening wrote back.
  EXPECT_TRUE(righe("SELECT * FROM impostazione WHERE chiave <> 'verifica_chiave'").empty());
  EXPECT_TRUE(registro().empty());
}

// The stored text is read as a number and then held against the permitted periods: "+30" and "030"
// both give 30, while 31 is a good number but not a permitted period. Unusable text gives
// non_scelta, not an error and not the default. 4294967326 is 2^32 + 30, which would pass for 30
// if it were cut to 32 bits.
TEST_F(RetentionTest, ValoriMemorizzati) {
  struct Caso {
    const char* valore;
    Retention attesa;
  };
  const Caso casi[] = {
      {"30", Retention::per_giorni(30)},   {"+30", Retention::per_giorni(30)},
      {"030", Retention::per_giorni(30)},  {"7", Retention::per_giorni(7)},
      {"365", Retention::per_giorni(365)}, {"mai", Retention::mai()},
      {"31", Retention::non_scelta()},     {"30 ", Retention::non_scelta()},
      {"mai ", Retention::non_scelta()},   {"MAI", Retention::non_scelta()},
      {"", Retention::non_scelta()},       {"++30", Retention::non_scelta()},
      {"-30", Retention::non_scelta()},    {"4294967326", Retention::non_scelta()},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.valore);
    sql(std::string("UPDATE impostazione SET valore = '") + caso.valore +
        "' WHERE chiave = 'retention_giorni'");
    EXPECT_EQ(archivio().retention().value(), caso.attesa);
  }
  // A missing row reads the same as unusable text. The archive is not reopened in between, and
  // reading alone does not bring the default back.
  sql("DELETE FROM impostazione WHERE chiave = 'retention_giorni'");
  EXPECT_EQ(archivio().retention().value(), Retention::non_scelta());
}

// A refused choice must leave the stored value as it was; an accepted one must be written as its
// plain text and read back equal.
TEST_F(RetentionTest, ImpostaRetention) {
  struct Caso {
    Retention politica;
    std::optional<std::string> errore;
    std::string memorizzato;
  };
  const Caso casi[] = {
      {Retention::per_giorni(15), "Errore nel database: durata di conservazione non ammessa: 15 giorni",
       "30"},
      {Retention::per_giorni(0), "Errore nel database: durata di conservazione non ammessa: 0 giorni", "30"},
      {Retention::non_scelta(), "Errore nel database: la conservazione va scelta esplicitamente", "30"},
      {Retention::mai(), std::nullopt, "mai"},
      {Retention::per_giorni(90), std::nullopt, "90"},
      {Retention::per_giorni(7), std::nullopt, "7"},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.memorizzato);
    // Each case starts again from 30. The accepted cases store something else, so finding "30"
    // afterwards proves that a refused call wrote nothing.
    sql("UPDATE impostazione SET valore = '30' WHERE chiave = 'retention_giorni'");
    auto esito = archivio().imposta_retention(caso.politica);
    if (caso.errore) {
      ASSERT_FALSE(esito.has_value());
      EXPECT_EQ(esito.error().testo(), *caso.errore);
    } else {
      ASSERT_TRUE(esito.has_value()) << esito.error().testo();
      EXPECT_EQ(archivio().retention().value(), caso.politica);
    }
    EXPECT_EQ(impostazione("retention_giorni"), caso.memorizzato);
  }
}

// Fixes the boundary to the second. With seven days, a document created at 1735686000 is kept at
// 1736290800 and deleted at 1736290801, so its age must exceed the period, not just reach it.
TEST_F(RetentionTest, ScadenzaAlSecondo) {
  ASSERT_EQ(secondi_unix_rfc3339(CREATO_IL), CREAZIONE);
  ASSERT_TRUE(archivio().imposta_retention(Retention::per_giorni(7)).has_value());

  salva_creato("d1", CREATO_IL);
  auto esatto = archivio().applica_retention(CREAZIONE + SETTE_GIORNI, {});
  ASSERT_TRUE(esatto.has_value()) << esatto.error().testo();
  EXPECT_EQ(*esatto, (EsitoRetention{Retention::per_giorni(7), 0, 0, 0, true}));
  EXPECT_TRUE(presente("d1"));
  // A run that deletes nothing adds no log row, yet its time is still stored as the last
  // execution.
  EXPECT_TRUE(registro().empty());
  EXPECT_EQ(impostazione("retention_ultima_esecuzione"), "1736290800");

  // The preview counts the document that the next run will delete, but neither removes it nor
  // moves the last execution time, which still shows the earlier run.
  EXPECT_EQ(archivio().anteprima_retention(7, CREAZIONE + SETTE_GIORNI + 1, {}).value(), 1u);
  EXPECT_TRUE(presente("d1"));
  EXPECT_EQ(impostazione("retention_ultima_esecuzione"), "1736290800");

  auto oltre = archivio().applica_retention(CREAZIONE + SETTE_GIORNI + 1, {});
  ASSERT_TRUE(oltre.has_value()) << oltre.error().testo();
  EXPECT_EQ(*oltre, (EsitoRetention{Retention::per_giorni(7), 1, 0, 0, true}));
  EXPECT_FALSE(presente("d1"));
  // Time of the run, documents deleted, days of the policy. The earlier empty run has left no row
  // before this one.
  const std::vector<std::vector<std::optional<std::string>>> attese = {{"1736290801", "1", "7"}};
  EXPECT_EQ(registro(), attese);
  EXPECT_EQ(impostazione("retention_ultima_esecuzione"), "1736290801");
}

// Five documents, one for each way a date can fall. "aperto" and "scaduto" share the same expired
// date, so protection alone separates them; "parola" and "vuoto" have no readable date and are
// kept; "futuro" has simply not expired.
TEST_F(RetentionTest, ProtettiEDateIlleggibiliRestano) {
  ASSERT_TRUE(archivio().imposta_retention(Retention::per_giorni(7)).has_value());
  salva_creato("aperto", CREATO_IL);
  salva_creato("scaduto", CREATO_IL);
  salva_creato("parola", "parola");
  salva_creato("vuoto", "");
  salva_creato("futuro", "2030-01-01T00:00:00Z");
  const std::vector<std::string> protetti = {"aperto"};

  // The listing comes before the run because the run deletes what it lists. Expected are one id, 2
  // unreadable dates and 1 protected document; "futuro" enters none of the three.
  auto elenco = archivio().scaduti(7, CREAZIONE + SETTE_GIORNI + 1, protetti);
  ASSERT_TRUE(elenco.has_value());
  EXPECT_EQ(*elenco, (ElencoScaduti{{"scaduto"}, 2, 1}));

  auto esito = archivio().applica_retention(CREAZIONE + SETTE_GIORNI + 1, protetti);
  ASSERT_TRUE(esito.has_value()) << esito.error().testo();
  EXPECT_EQ(*esito, (EsitoRetention{Retention::per_giorni(7), 1, 2, 1, true}));
  for (const char* id : {"aperto", "parola", "vuoto", "futuro"}) EXPECT_TRUE(presente(id)) << id;
  EXPECT_FALSE(presente("scaduto"));
}

// The document is from 1990 and would be expired under each of the day periods, so its survival is
// due to the policy.
TEST_F(RetentionTest, MaiNonCancellaNulla) {
  ASSERT_TRUE(archivio().imposta_retention(Retention::mai()).has_value());
  salva_creato("d1", "1990-01-01T00:00:00Z");
  auto esito = archivio().applica_retention(CREAZIONE, {});
  ASSERT_TRUE(esito.has_value());
  EXPECT_EQ(*esito, (EsitoRetention{Retention::mai(), 0, 0, 0, true}));
  EXPECT_TRUE(presente("d1"));
  // Under this policy even the time of the run is not stored, unlike a day policy that finds
  // nothing to delete.
  EXPECT_EQ(impostazione("retention_ultima_esecuzione"), std::nullopt);
}

// The deletions, the log row and the last execution time stand or fall together. The replacement
// table keeps the same columns, but its CHECK wants a negative time, so inserting 1736290801
// fails.
TEST_F(RetentionTest, UnErroreNellaTransazioneNonLasciaNulla) {
  ASSERT_TRUE(archivio().imposta_retention(Retention::per_giorni(7)).has_value());
  salva_creato("d1", CREATO_IL);
  // A log that refuses every row makes the run fail after its deletions.
  sql("DROP TABLE registro_retention;"
      "CREATE TABLE registro_retention (id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " eseguito_il INTEGER NOT NULL CHECK (eseguito_il < 0), cancellati INTEGER NOT NULL,"
      " politica_giorni INTEGER NOT NULL)");

  auto esito = archivio().applica_retention(CREAZIONE + SETTE_GIORNI + 1, {});
  ASSERT_FALSE(esito.has_value());
  // rfind with position 0 tests for a prefix; whatever follows it is left open.
  EXPECT_EQ(esito.error().testo().rfind("Errore nel database: scrittura registro retention fallita: ", 0), 0u)
      << esito.error().testo();
  // The document is back, so the deletion was rolled back along with the failed log row.
  EXPECT_TRUE(presente("d1"));
  EXPECT_EQ(impostazione("retention_ultima_esecuzione"), std::nullopt);
  // The connection is usable again afterwards.
  EXPECT_TRUE(archivio().salva(documento_minimo("d2")).has_value());
}

// The summary adds up over several runs, and it equals a default value as long as nothing has run.
TEST_F(RetentionTest, Riepilogo) {
  EXPECT_EQ(archivio().riepilogo_retention().value(), RiepilogoRetention{});

  ASSERT_TRUE(archivio().imposta_retention(Retention::per_giorni(7)).has_value());
  // This date is 31 days before the epoch, -2678400. Seven days later is -2073600, so the small
  // clock values 1000 and 2000 are already past expiry.
  for (const char* id : {"a", "b", "c"}) salva_creato(id, "1969-12-01T00:00:00Z");
  EXPECT_EQ(archivio().applica_retention(1000, {})->cancellati, 3u);
  for (const char* id : {"d", "e"}) salva_creato(id, "1969-12-01T00:00:00Z");
  EXPECT_EQ(archivio().applica_retention(2000, {})->cancellati, 2u);
  // 3 + 2 = 5 deletions over both runs, and the times are those of the later one.
  EXPECT_EQ(archivio().riepilogo_retention().value(), (RiepilogoRetention{5, 2000, 2000}));

  struct Caso {
    const char* valore;
    std::optional<std::int64_t> ultima_esecuzione;
  };
  // A sign is accepted, so a time before 1970 can be read, but a second sign, a trailing space or
  // a word gives no time at all. The summary itself still succeeds.
  const Caso casi[] = {
      {"-5", -5}, {"+7", 7}, {"7 ", std::nullopt}, {"+-7", std::nullopt}, {"abc", std::nullopt}};
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.valore);
    sql(std::string("UPDATE impostazione SET valore = '") + caso.valore +
        "' WHERE chiave = 'retention_ultima_esecuzione'");
    EXPECT_EQ(archivio().riepilogo_retention()->ultima_esecuzione, caso.ultima_esecuzione);
  }
}

// The setter returns the policy that was in force before the call, so the second call gives back
// what the first one stored.
TEST_F(RetentionTest, PoliticaDiRilettura) {
  EXPECT_EQ(archivio().politica_rilettura().value(), PoliticaRilettura::Sempre);
  EXPECT_EQ(archivio().imposta_politica_rilettura(PoliticaRilettura::QuandoServe).value(),
            PoliticaRilettura::Sempre);
  EXPECT_EQ(archivio().politica_rilettura().value(), PoliticaRilettura::QuandoServe);
  EXPECT_EQ(impostazione("rilettura_prima_dell_uscita"), "quando_serve");
  EXPECT_EQ(archivio().imposta_politica_rilettura(PoliticaRilettura::Sempre).value(),
            PoliticaRilettura::QuandoServe);
  EXPECT_EQ(impostazione("rilettura_prima_dell_uscita"), "sempre");

  // The match is exact. Wrong case, a trailing space or an empty text falls back to Sempre, the
  // same value a new archive starts with.
  for (const char* valore : {"Quando_serve", "quando_serve ", ""}) {
    sql(std::string("UPDATE impostazione SET valore = '") + valore +
        "' WHERE chiave = 'rilettura_prima_dell_uscita'");
    EXPECT_EQ(archivio().politica_rilettura().value(), PoliticaRilettura::Sempre) << valore;
  }
}

// Reading accepts keys in any order, ignores unknown ones and also takes an array form. It is
// wider than imposta_retention: 15 days can be read here, although storing it is refused there.
// 4294967296 is 2^32, one more than 32 unsigned bits can hold. A repeated key is refused even when
// both values agree.
TEST(RetentionJson, Tabella) {
  struct Caso {
    const char* testo;
    std::optional<Retention> attesa;
  };
  const Caso casi[] = {
      {R"({"tipo":"giorni","giorni":7})", Retention::per_giorni(7)},
      {R"({"giorni":15,"altro":[1],"tipo":"giorni"})", Retention::per_giorni(15)},
      {R"({"tipo":"mai"})", Retention::mai()},
      {R"({"tipo":"non_scelta","giorni":"ignorato"})", Retention::non_scelta()},
      {R"(["giorni",90])", Retention::per_giorni(90)},
      {R"(["mai"])", Retention::mai()},
      {R"({"tipo":"sempre"})", std::nullopt},
      {R"({"tipo":"Giorni","giorni":7})", std::nullopt},
      {R"({"giorni":7})", std::nullopt},
      {R"({"tipo":"giorni"})", std::nullopt},
      {R"({"tipo":"giorni","giorni":7,"giorni":30})", std::nullopt},
      {R"({"tipo":"mai","tipo":"mai"})", std::nullopt},
      {R"({"tipo":"giorni","giorni":4294967296})", std::nullopt},
      {R"({"tipo":"giorni","giorni":-7})", std::nullopt},
      {R"({"tipo":"giorni","giorni":"7"})", std::nullopt},
      {R"([])", std::nullopt},
      {R"("mai")", std::nullopt},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.testo);
    // Parsing is asserted separately because each text is well-formed JSON. A refusal further down
    // therefore comes from the conversion to Retention, not from the syntax.
    auto valore = json::analizza(caso.testo);
    ASSERT_TRUE(valore.has_value());
    auto letta = json::leggi<Retention>(*valore);
    if (caso.attesa) {
      ASSERT_TRUE(letta.has_value()) << letta.error().testo();
      EXPECT_EQ(*letta, *caso.attesa);
    } else {
      EXPECT_FALSE(letta.has_value());
    }
  }

  // The number of days is written for the day kind alone; the other two kinds carry just their
  // name.
  EXPECT_EQ(json::testo_json(Retention::per_giorni(7)), R"({"tipo":"giorni","giorni":7})");
  EXPECT_EQ(json::testo_json(Retention::mai()), R"({"tipo":"mai"})");
  EXPECT_EQ(json::testo_json(Retention::non_scelta()), R"({"tipo":"non_scelta"})");
  // The counts 3, 1 and 2 all differ, so two swapped fields would show.
  EXPECT_EQ(json::testo_json(EsitoRetention{Retention::per_giorni(30), 3, 1, 2, false}),
            R"({"politica":{"tipo":"giorni","giorni":30},"cancellati":3,"non_valutabili":1,)"
            R"("protetti_saltati":2,"compattato":false})");
}

// A name with the wrong case is an error here, whereas the same text in the database quietly reads
// as Sempre.
TEST(PoliticaRiletturaJson, NomiComeStringhe) {
  EXPECT_EQ(json::testo_json(PoliticaRilettura::QuandoServe), R"("quando_serve")");
  EXPECT_EQ(json::testo_json(PoliticaRilettura::Sempre), R"("sempre")");
  EXPECT_EQ(json::leggi<PoliticaRilettura>(*json::analizza(R"("quando_serve")")).value(),
            PoliticaRilettura::QuandoServe);
  EXPECT_FALSE(json::leggi<PoliticaRilettura>(*json::analizza(R"("Quando_serve")")).has_value());
}

}  // namespace
}  // namespace mirvessa::storage
