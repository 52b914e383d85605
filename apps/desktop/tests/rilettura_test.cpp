/*
 * Checks the rereading policy, "sempre" or "quando_serve": how the commands read and change it,
 * which changes leave an audit record, and how it alters the result of the final check. The
 * fixture's bench keeps its database and its audit log in separate directories on disk, so the
 * tests can read the records back and change the stored setting through a second SQLite
 * connection. The last test takes away the data directory, then the audit log, and compares what
 * still works.
 */
#include "desktop/rilettura.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "banco_comandi.h"
#include "cartella_temporanea.h"
#include "desktop/controllo_finale.h"
#include "desktop/registro_audit.h"

namespace mirvessa::desktop {
namespace {

namespace fs = std::filesystem;
using storage::prova::CartellaTemporanea;

// A recogniser that finds nothing, so that the final check judges the text alone.
class NerMuto final : public detection::NerProvider {
 public:
  std::string model_id() const override { return "muto"; }
  std::string license() const override { return "n/a"; }
  bool is_distributable() const override { return true; }
  bool is_available() const override { return true; }
  // An empty list is a successful result, distinct from the error that this type can also hold.
  detection::RisultatoNer detect(std::string_view) const override { return std::vector<DetectedEntity>{}; }
};

ProviderNer ner_muto(Applicazione&) {
  // The second value is the notice: none here, so the recogniser is not reported as absent or
  // unusable.
  return ProviderNer{std::make_unique<NerMuto>(), std::nullopt};
}

class Rilettura : public testing::Test {
 protected:
  fs::path dati() const { return cartella_.percorso() / "dati"; }
  fs::path log() const { return cartella_.percorso() / "log"; }

  // The records of the audit log, as read back.
  json::Ordinato record() { return (*registro_audit::leggi_cartella(log()))["righe"]; }

  // A value written into the store's settings table behind its back.
  void imposta_a_mano(const std::string& valore) {
    sqlite3* connessione = nullptr;
    ASSERT_EQ(sqlite3_open((dati() / "documenti.db").c_str(), &connessione), SQLITE_OK);
    sqlite3_stmt* istruzione = nullptr;
    // Works whether or not the setting already has a row, so a test can call it before or after
    // the command.
    ASSERT_EQ(sqlite3_prepare_v2(connessione,
                                 "INSERT OR REPLACE INTO impostazione (chiave, valore) "
                                 "VALUES ('rilettura_prima_dell_uscita', ?1)",
                                 -1, &istruzione, nullptr),
              SQLITE_OK);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text. Parameters are numbered from 1.
    sqlite3_bind_text(istruzione, 1, valore.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(istruzione), SQLITE_DONE);
    // The statement goes first, because sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(istruzione);
    sqlite3_close(connessione);
  }

  CartellaTemporanea cartella_;
  prova::PortachiaviIrraggiungibile portachiavi_;
  // Must stay after cartella_ and portachiavi_: its initialiser uses both, through dati() and
  // log() too.
  prova::Banco banco_{portachiavi_.in(dati()), {}, prova::RegistroDelBanco::su_file(log())};
};

TEST_F(Rilettura, OgniCambioLasciaUnRecord) {
  const std::string sempre = R"({"disponibile":true,"politica":"sempre","predefinita":"sempre"})";
  const std::string quando_serve = R"({"disponibile":true,"politica":"quando_serve","predefinita":"sempre"})";
  EXPECT_EQ(banco_.chiama("leggi_politica_rilettura", "{}"), Risposta(sempre));
  struct Caso {
    std::optional<std::string> a_mano;
    const char* politica;
    std::string atteso;
    std::size_t record;
  };
  // record is the running total. The first row changes the default and gives 1; repeating the
  // value adds nothing. "boh" is read as "sempre", so choosing "sempre" over it is no change in
  // effect and the total stays 1. The last two rows are real changes, giving 2 and 3.
  const Caso casi[] = {
      {std::nullopt, "quando_serve", quando_serve, 1},
      {std::nullopt, "quando_serve", quando_serve, 1},
      {"boh", "sempre", sempre, 1},
      {std::nullopt, "quando_serve", quando_serve, 2},
      {std::nullopt, "sempre", sempre, 3},
  };
  for (const Caso& caso : casi) {
    if (caso.a_mano) {
      imposta_a_mano(*caso.a_mano);
      // An unknown stored value must read as the default instead of failing.
      EXPECT_EQ(banco_.chiama("leggi_politica_rilettura", "{}"), Risposta(sempre));
    }
    EXPECT_EQ(
        banco_.chiama("imposta_politica_rilettura", fmt::format(R"({{"politica":"{}"}})", caso.politica)),
        Risposta(caso.atteso))
        << caso.politica;
    EXPECT_EQ(banco_.chiama("leggi_politica_rilettura", "{}"), Risposta(caso.atteso));
    EXPECT_EQ(record().size(), caso.record) << caso.politica;
  }
  const json::Ordinato primo = record()[0];
  EXPECT_EQ(primo["evento"], "politica_rilettura_cambiata");
  EXPECT_EQ(primo["mapping"], "-");
  EXPECT_EQ(primo["valore"], "quando_serve");
  // Records come back oldest first, so index 2 is the change made by the last row.
  EXPECT_EQ(record()[2]["valore"], "sempre");
}

TEST_F(Rilettura, LaPoliticaGuidaIlControlloFinale) {
  struct Caso {
    const char* politica;
    std::optional<MotivoRevisione> motivo;
  };
  // Text and recogniser are the same in both rows, so the difference in the reason can only come
  // from the policy.
  const Caso casi[] = {{"quando_serve", std::nullopt}, {"sempre", MotivoRevisione::Politica}};
  for (const Caso& caso : casi) {
    ASSERT_TRUE(
        banco_.chiama("imposta_politica_rilettura", fmt::format(R"({{"politica":"{}"}})", caso.politica)));
    const LeakScanSummary sommario = scan_leak(banco_.applicazione, "buongiorno", ner_muto);
    EXPECT_EQ(sommario.motivo_revisione(), caso.motivo) << caso.politica;
  }
}

TEST_F(Rilettura, SenzaArchivioOSenzaRegistro) {
  prova::Banco senza_dati(portachiavi_.in(std::nullopt));
  // Without an archive reading still answers, with the default and disponibile false, while
  // setting is an error.
  EXPECT_EQ(senza_dati.chiama("leggi_politica_rilettura", "{}"),
            Risposta(R"({"disponibile":false,"politica":"sempre","predefinita":"sempre"})"));
  EXPECT_EQ(senza_dati.chiama("imposta_politica_rilettura", R"({"politica":"quando_serve"})"),
            Risposta(std::unexpected(std::string("Archivio locale non disponibile."))));

  // A data directory of its own makes this bench start from the default policy, apart from
  // banco_'s database.
  prova::Banco senza_registro(portachiavi_.in(cartella_.percorso() / "altri-dati"), {},
                              prova::RegistroDelBanco::nessuno());
  testing::internal::CaptureStderr();
  // The change must succeed even though it cannot be recorded; the lost record is reported only on
  // standard error.
  EXPECT_EQ(senza_registro.chiama("imposta_politica_rilettura", R"({"politica":"quando_serve"})"),
            Risposta(R"({"disponibile":true,"politica":"quando_serve","predefinita":"sempre"})"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "politica di rilettura cambiata ma registro di audit non disponibile\n");
}

}  // namespace
}  // namespace mirvessa::desktop
