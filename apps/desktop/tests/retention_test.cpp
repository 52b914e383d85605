/*
 * Exercises document retention through the command bench: reading and setting the policy,
 * previewing a deletion, running one pass, and the background schedule. The fixture keeps one
 * bench with a data directory and one without, so the same calls can be checked for success and
 * for the missing archive error. Documents dated 2020 go straight into the store as expired
 * material, and the tests compare the commands' answers with what is left. The schedule test uses
 * no fixture and builds its own state and applications.
 */
#include "desktop/retention.h"

#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "archivio_temporaneo.h"
#include "banco_comandi.h"
#include "cartella_temporanea.h"
#include "desktop/avvio.h"

namespace mirvessa::desktop {
namespace {

using storage::prova::CartellaTemporanea;

class Conservazione : public testing::Test {
 protected:
  // Stored straight into the store, so that nothing marks it in use.
  void salva_vecchio(const std::string& id) {
    storage::StoredDocument documento = storage::prova::documento_minimo(id);
    documento.creato_il = "2020-01-01T00:00:00Z";
    ASSERT_TRUE(applicazione_.storage().con_store(
        [&documento](storage::DocumentStore* store) { return store->salva(documento).has_value(); }));
  }
  std::size_t documenti() { return banco_.chiama_json("list_documents", "{}").size(); }

  // Declaration order is construction order: both benches are built from the keychain, banco_ also
  // from the directory, and applicazione_ refers into banco_.
  CartellaTemporanea cartella_;
  prova::PortachiaviIrraggiungibile portachiavi_;
  prova::Banco banco_{portachiavi_.in(cartella_.percorso())};
  prova::Banco senza_dati_{portachiavi_.in(std::nullopt)};
  Applicazione& applicazione_ = banco_.applicazione;
};

TEST_F(Conservazione, LetturaEScelta) {
  EXPECT_EQ(
      banco_.chiama("leggi_retention", "{}"),
      Risposta(
          R"({"disponibile":true,"politica":{"tipo":"giorni","giorni":30},"giorni_ammessi":[7,30,90,365],)"
          R"("giorni_predefiniti":30,"totale_cancellati":0,"ultima_esecuzione":null,)"
          R"("ultima_cancellazione":null})"));
  struct Caso {
    const char* politica;
    Risposta atteso;
    const char* in_vigore;
  };
  // The rows share one store, and in_vigore is the policy read back after each. 14 is not among 7,
  // 30, 90 and 365, so the refusal must leave 30 in force; only the last row changes it.
  const Caso casi[] = {
      {R"({"tipo":"giorni","giorni":14})",
       std::unexpected(std::string("Errore nel database: durata di conservazione non ammessa: 14 giorni")),
       R"({"tipo":"giorni","giorni":30})"},
      {R"({"tipo":"non_scelta"})",
       std::unexpected(std::string("Errore nel database: la conservazione va scelta esplicitamente")),
       R"({"tipo":"giorni","giorni":30})"},
      {R"({"tipo":"mai"})",
       R"({"politica":{"tipo":"mai"},"cancellati":0,"non_valutabili":0,"protetti_saltati":0,"compattato":true})",
       R"({"tipo":"mai"})"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(banco_.chiama("imposta_retention", fmt::format(R"({{"politica":{}}})", caso.politica)),
              caso.atteso)
        << caso.politica;
    EXPECT_EQ(banco_.chiama_json("leggi_retention", "{}")["politica"], json::Ordinato::parse(caso.in_vigore))
        << caso.politica;
  }
  const Risposta non_disponibile(std::unexpected(std::string("Archivio locale non disponibile.")));
  EXPECT_EQ(senza_dati_.chiama("leggi_retention", "{}"), non_disponibile);
  EXPECT_EQ(senza_dati_.chiama("imposta_retention", R"({"politica":{"tipo":"mai"}})"), non_disponibile);
}

TEST_F(Conservazione, IlDocumentoInUsoRestaSempre) {
  for (const char* id : {"a", "b", "c", "in-uso"}) salva_vecchio(id);
  applicazione_.retention().segnala_in_uso("in-uso");
  // The preview deletes nothing and takes periods that a policy may not have.
  EXPECT_EQ(banco_.chiama("anteprima_retention", R"({"giorni":1})"), Risposta("3"));
  // 100000 days is about 273 years, so even the 2020 documents are too recent and the count is 0.
  EXPECT_EQ(banco_.chiama("anteprima_retention", R"({"giorni":100000})"), Risposta("0"));
  EXPECT_EQ(documenti(), 4u);
  // Setting a policy also applies it at once: of the four documents three go, and the one in use
  // is counted in protetti_saltati.
  EXPECT_EQ(banco_.chiama("imposta_retention", R"({"politica":{"tipo":"giorni","giorni":7}})"),
            Risposta(R"({"politica":{"tipo":"giorni","giorni":7},"cancellati":3,"non_valutabili":0,)"
                     R"("protetti_saltati":1,"compattato":true})"));
  EXPECT_EQ(banco_.chiama_json("list_documents", "{}")[0]["id"], "in-uso");
  EXPECT_EQ(banco_.chiama_json("leggi_retention", "{}")["totale_cancellati"], 3);
}

TEST_F(Conservazione, Passata) {
  struct Caso {
    prova::Banco& banco;
    int vecchi;
    std::optional<std::string> riga;
  };
  // Order matters: the first row empties the store, so the second has nothing to delete and must
  // give no line at all.
  const Caso casi[] = {
      {banco_, 3, "conservazione: cancellati 3 documenti scaduti"},
      {banco_, 0, std::nullopt},
      {senza_dati_, 0, "conservazione: passata non riuscita: Archivio locale non disponibile."},
  };
  for (const Caso& caso : casi) {
    // salva_vecchio writes to banco_ whichever bench the row names, so a row for senza_dati_ needs
    // vecchi at 0.
    for (int i = 0; i < caso.vecchi; ++i) salva_vecchio("vecchio-" + std::to_string(i));
    Applicazione& applicazione = caso.banco.applicazione;
    EXPECT_EQ(retention::passata(applicazione.storage(), applicazione.retention()), caso.riga);
  }
  EXPECT_EQ(documenti(), 0u);
}

TEST(Pianificazione, UnaPassataSubitoPoiFerma) {
  RetentionState stato;
  int passate = 0;
  std::promise<void> prima;
  ASSERT_TRUE(stato.avvia([&] {
    // A promise can be set once; a second set_value would throw, hence the test on the first run.
    if (++passate == 1) prima.set_value();
  }));
  // Without this wait the stop could come before the first run, and passate might still be 0.
  prima.get_future().wait();
  // The thread now waits an hour: the stop wakes it, and no second run starts.
  stato.ferma();
  stato.ferma();
  EXPECT_EQ(passate, 1);

  // The application stops its schedule when it goes, and on the exit event.
  testing::internal::CaptureStderr();
  // Each turn destroys its application before the capture is read. The first relies on the
  // destructor alone, the second sends the exit event first, and each must leave exactly one line.
  for (bool uscita : {false, true}) {
    Applicazione applicazione(std::nullopt, std::nullopt);
    retention::avvia_pianificazione(applicazione);
    if (uscita) all_evento(applicazione, EventoEsecuzione::Uscita);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "conservazione: passata non riuscita: Archivio locale non disponibile.\n"
            "conservazione: passata non riuscita: Archivio locale non disponibile.\n");
}

}  // namespace
}  // namespace mirvessa::desktop
