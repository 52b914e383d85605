/*
 * Checks how a command given by name and JSON text is looked up, has its arguments decoded, runs
 * its handler and answers through a callback. Some commands answer on the calling thread and
 * others from a worker, so the fixture has one way of calling for each. Decoding comes before the
 * handler, which is why faulty arguments are reported even for commands that are still
 * placeholders. Several tests swap in a handler of their own to see the decoded arguments, to
 * throw, or to hold two workers at once.
 */
#include "desktop/dispatcher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "argomenti_prova.h"
#include "cartella_temporanea.h"

namespace mirvessa::desktop {
namespace {

using prova::argomenti;

// Shared by all the tests below. A fresh set of objects is built for each test, so a handler
// replaced in one does not carry over to another.
class Comandi : public testing::Test {
 protected:
  // Storage unavailable: no data directory.
  Applicazione applicazione_{std::nullopt, std::nullopt};
  Runtime runtime_;
  // Declared last because it is built from the two members above, and is therefore destroyed
  // before them.
  Dispatcher dispatcher_{applicazione_, runtime_};

  // The answer of a call that answers on this thread.
  Risposta chiama(std::string_view nome, std::string_view testo) {
    // The callback writes to this local by reference, so the call is only for answers given before
    // invoca returns. For a command that runs on a worker, use attendi.
    std::optional<Risposta> risposta;
    dispatcher_.invoca(nome, argomenti(testo), [&risposta](Risposta r) { risposta = std::move(r); });
    if (!risposta) throw std::runtime_error("nessuna risposta sul thread chiamante");
    return *risposta;
  }

  // The answer of any call, waiting for a worker when needed.
  Risposta attendi(std::string_view nome, std::string_view testo) {
    // Shared with the callback, so the promise stays alive if the answer comes after the wait
    // below has given up.
    auto promessa = std::make_shared<std::promise<Risposta>>();
    auto futuro = promessa->get_future();
    dispatcher_.invoca(nome, argomenti(testo), [promessa](Risposta r) { promessa->set_value(std::move(r)); });
    // Turns a lost answer into a failed test after ten seconds instead of a hang.
    if (futuro.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
      throw std::runtime_error("scaduta");
    return futuro.get();
  }
};

TEST_F(Comandi, TabellaCompleta) {
  // These totals are fixed by hand and must be updated when a command is added or changes its way
  // of running. The set of names must reach the same 40, which rules out duplicates.
  EXPECT_EQ(comandi().size(), 40u);
  std::set<std::string_view> nomi;
  std::size_t asincroni = 0;
  for (const Comando& comando : comandi()) {
    nomi.insert(comando.nome);
    if (comando.esecuzione == Esecuzione::Asincrona) ++asincroni;
    for (const Argomento& argomento : comando.argomenti) {
      // Compares two conditions, so it works both ways: mappingCifrato of restore_response must be
      // optional text, and no other argument may be.
      EXPECT_EQ(argomento.tipo == TipoArgomento::TestoOpzionale,
                comando.nome == "restore_response" && argomento.chiave == "mappingCifrato");
    }
  }
  EXPECT_EQ(nomi.size(), 40u);
  EXPECT_EQ(asincroni, 9u);
}

// Runs through the faults in the order they are met: unknown name, missing key, wrong type, then
// the placeholder handler. Reaching the placeholder's message proves that the arguments were
// accepted.
TEST_F(Comandi, ErroriDelDispatcher) {
  struct Caso {
    const char* nome;
    const char* argomenti;
    std::string errore;  // the answer begins with it
  };
  const std::string non_disponibile = "Comando non ancora disponibile in questa versione: ";
  // Names must match exactly, so a capital letter or a trailing space makes a command unknown. An
  // array in place of the object counts as a missing key, while extra keys are ignored. For giorni
  // the limit is that of 32 bits: 4294967295 is accepted and reaches the placeholder, 4294967296
  // is refused. An empty object is enough for voce to get past decoding, whereas a string is not.
  const Caso casi[] = {
      {"Load_document", "{}", "Command Load_document not found"},
      {"load_document ", "{}", "Command load_document  not found"},
      {"", "{}", "Command  not found"},
      {"load_document", "{}",
       "invalid args `path` for command `load_document`: command load_document missing required key path"},
      {"load_document", R"({"path":42})",
       "invalid args `path` for command `load_document`: invalid type: integer, expected a string at line 1 "
       "column "
       "10"},
      {"load_document", R"({"path":null})",
       "invalid args `path` for command `load_document`: invalid type: null"},
      {"load_document", "[]",
       "invalid args `path` for command `load_document`: command load_document missing"},
      {"load_document", R"({"path":"/percorso/inesistente/x","altro":[1,2]})", "Mirvessa apre documenti"},
      {"protect_text", "{}",
       "invalid args `text` for command `protect_text`: command protect_text missing required"},
      {"protect_text", R"({"text":"a","entities":{},"mode":"x"})",
       "invalid args `entities` for command `protect_text`: invalid type: map, expected a sequence"},
      {"protect_text", R"({"text":"a","entities":[]})",
       "invalid args `mode` for command `protect_text`: command protect_text missing required key mode"},
      {"anteprima_retention", R"({"giorni":4294967296})",
       "invalid args `giorni` for command `anteprima_retention`: "},
      {"anteprima_retention", R"({"giorni":-1})",
       "invalid args `giorni` for command `anteprima_retention`: "},
      {"anteprima_retention", R"({"giorni":4294967295})", non_disponibile + "anteprima_retention"},
      {"suggest_vocabulary_terms", R"({"text":"a","max":1.5})", "invalid args `max` for command"},
      {"set_vocabulary_term_enabled", R"({"id":"a","enabled":"si"})",
       "invalid args `enabled` for command `set_vocabulary_term_enabled`: invalid type: string, expected a "
       "boolean"},
      {"add_vocabulary_term", R"({"voce":"x"})",
       "invalid args `voce` for command `add_vocabulary_term`: invalid type: string, expected struct "
       "NuovaVoce"},
      {"add_vocabulary_term", R"({"voce":{}})", non_disponibile + "add_vocabulary_term"},
      {"set_active_dictionaries", R"({"ids":["a",1]})",
       "invalid args `ids` for command `set_active_dictionaries`: "},
      {"restore_response", R"({"responseText":"a","sessionId":"s","mappingCifrato":7})",
       "invalid args `mappingCifrato` for command `restore_response`: invalid type: integer, expected a "
       "string"},
      {"detect_entities", R"({"text":7})",
       "invalid args `text` for command `detect_entities`: invalid type: integer, expected a string"},
      {"export_document", R"({"text":"x","title":"t","format":"testo","path":"/tmp/x"})",
       non_disponibile + "export_document"},
  };
  for (const Caso& caso : casi) {
    // Calls that fail while decoding also answer on this thread, otherwise chiama would throw.
    const Risposta risposta = chiama(caso.nome, caso.argomenti);
    ASSERT_FALSE(risposta.has_value()) << caso.nome << " " << caso.argomenti;
    // Only the beginning is compared, which lets a case leave out the tail of a long message.
    EXPECT_TRUE(risposta.error().starts_with(caso.errore))
        << caso.nome << " " << caso.argomenti << "\n  " << risposta.error();
  }
  // A name outside the table is not recognised; a known one is.
  EXPECT_FALSE(dispatcher_.invoca("nessuno", argomenti("{}"), [](Risposta) {}));
  EXPECT_TRUE(dispatcher_.invoca("storage_status", argomenti("{}"), [](Risposta) {}));
}

// A null under a required key is a value of the wrong JSON type, not a missing key: the fault
// is the JSON reader's type fault, whatever the argument's type (only `mappingCifrato` takes null).
TEST_F(Comandi, NullSottoUnaChiaveRichiesta) {
  struct Caso {
    const char* nome;
    const char* argomenti;
    const char* errore;
  };
  // The column is that of the last letter of null, counted from 1. In {"path":null} the value
  // fills columns 9 to 12, so 12 is reported; in the restore_response case it fills 33 to 36.
  // Reformatting the JSON of a case therefore changes the message it must expect.
  const Caso casi[] = {
      {"load_document", R"({"path":null})",
       "invalid args `path` for command `load_document`: invalid type: null, expected a string at line 1 "
       "column 12"},
      {"set_vocabulary_term_enabled", R"({"id":"a","enabled":null})",
       "invalid args `enabled` for command `set_vocabulary_term_enabled`: invalid type: null, expected a "
       "boolean at "
       "line 1 column 24"},
      {"anteprima_retention", R"({"giorni":null})",
       "invalid args `giorni` for command `anteprima_retention`: invalid type: null, expected u32 at line 1 "
       "column "
       "14"},
      {"suggest_vocabulary_terms", R"({"text":"a","max":null})",
       "invalid args `max` for command `suggest_vocabulary_terms`: invalid type: null, expected u64 at line "
       "1 "
       "column 22"},
      {"set_active_dictionaries", R"({"ids":null})",
       "invalid args `ids` for command `set_active_dictionaries`: invalid type: null, expected a sequence at "
       "line 1 "
       "column 11"},
      {"protect_text", R"({"text":"a","entities":null,"mode":"x"})",
       "invalid args `entities` for command `protect_text`: invalid type: null, expected a sequence at line "
       "1 column "
       "27"},
      {"check_scan_freshness", R"({"text":"a","coverage":null})",
       "invalid args `coverage` for command `check_scan_freshness`: invalid type: null, expected struct "
       "CoperturaScansione at line 1 column 27"},
      {"save_document", R"({"doc":null})",
       "invalid args `doc` for command `save_document`: invalid type: null, expected struct StoredDocument "
       "at line "
       "1 column 11"},
      {"imposta_retention", R"({"politica":null})",
       "invalid args `politica` for command `imposta_retention`: invalid type: null, expected internally "
       "tagged "
       "enum Retention at line 1 column 16"},
      {"imposta_politica_rilettura", R"({"politica":null})",
       "invalid args `politica` for command `imposta_politica_rilettura`: invalid type: null, expected a "
       "variant "
       "name at line 1 column 16"},
      {"add_vocabulary_term", R"({"voce":null})",
       "invalid args `voce` for command `add_vocabulary_term`: invalid type: null, expected struct NuovaVoce "
       "at "
       "line 1 column 12"},
      {"restore_response", R"({"responseText":"a","sessionId":null})",
       "invalid args `sessionId` for command `restore_response`: invalid type: null, expected a string at "
       "line 1 "
       "column 36"},
  };
  for (const Caso& caso : casi) {
    // Compares the entire message, unlike the test above, so position and expected type are both
    // covered.
    EXPECT_EQ(chiama(caso.nome, caso.argomenti), Risposta(std::unexpected(std::string(caso.errore))))
        << caso.nome << " " << caso.argomenti;
  }
  // Goes through attendi, which works whichever thread the answer comes from.
  EXPECT_EQ(
      attendi("ai_invia", R"({"richiesta":null})"),
      Risposta(std::unexpected(std::string("invalid args `richiesta` for command `ai_invia`: invalid type: "
                                           "null, expected struct RichiestaChat at line 1 column 17"))));
}

TEST_F(Comandi, StorageStatusSenzaArchivio) {
  // Missing storage is reported inside a successful answer, so the caller can read the reason. The
  // unknown key in the arguments has no effect.
  const Risposta risposta = chiama("storage_status", R"({"ignorato":true})");
  ASSERT_TRUE(risposta.has_value()) << risposta.error();
  EXPECT_EQ(
      *risposta,
      R"({"available":false,"key_source":"nessuna","error":"Impossibile determinare la cartella dati dell'applicazione."})");
}

TEST_F(Comandi, MappingCifratoOpzionale) {
  std::vector<std::optional<std::string>> ricevuti;
  // Replaces the handler but keeps the table's entry, so the arguments are still decoded and
  // checked before this code runs.
  dispatcher_.sostituisci("restore_response",
                          [&ricevuti](Applicazione&, const Argomenti& argomenti) -> Esito {
                            // Arguments are fetched by position. Index 2 is mappingCifrato, and
                            // its type must be the optional string even when the key is present.
                            EXPECT_EQ(argomenti.get<std::string>(0), "risposta");
                            EXPECT_EQ(argomenti.get<std::string>(1), "s1");
                            ricevuti.push_back(argomenti.get<std::optional<std::string>>(2));
                            return json::Ordinato(nullptr);
                          });
  // A missing key and an explicit null both arrive as std::nullopt; only a string arrives as a
  // value.
  for (const char* testo : {R"({"responseText":"risposta","sessionId":"s1"})",
                            R"({"responseText":"risposta","sessionId":"s1","mappingCifrato":null})",
                            R"({"responseText":"risposta","sessionId":"s1","mappingCifrato":"abc"})"}) {
    const Risposta risposta = chiama("restore_response", testo);
    ASSERT_TRUE(risposta.has_value()) << risposta.error();
    EXPECT_EQ(*risposta, "null");
  }
  EXPECT_EQ(ricevuti, (std::vector<std::optional<std::string>>{std::nullopt, std::nullopt, "abc"}));
}

// An exception thrown by a handler becomes an ordinary error answer, both on the calling thread
// and for a command awaited through attendi.
TEST_F(Comandi, GestoreCheLanciaNonFermaIlServizio) {
  dispatcher_.sostituisci(
      "list_documents", [](Applicazione&, const Argomenti&) -> Esito { throw std::runtime_error("guasto"); });
  // Throws something not derived from std::exception, which has no what() to quote, so the answer
  // falls back to a fixed text.
  dispatcher_.sostituisci("ai_stato", [](Applicazione&, const Argomenti&) -> Esito { throw 42; });
  EXPECT_EQ(chiama("list_documents", "{}"), Risposta(std::unexpected(std::string("Errore interno: guasto"))));
  EXPECT_EQ(attendi("ai_stato", "{}"),
            Risposta(std::unexpected(std::string("Errore interno: eccezione sconosciuta"))));
  // The same dispatcher must still serve commands after the two failures.
  const Risposta stato = chiama("storage_status", "{}");
  ASSERT_TRUE(stato.has_value());
  EXPECT_TRUE(stato->starts_with(R"({"available":false)"));
}

TEST_F(Comandi, AsincroniInVoloInsieme) {
  // Both ai_modelli calls are held on their workers until both have started: each must get
  // its own reply, and the main-thread command answers meanwhile.
  std::mutex mutex;
  std::condition_variable segnale;
  int in_corso = 0;
  dispatcher_.sostituisci("ai_modelli", [&](Applicazione&, const Argomenti& argomenti) -> Esito {
    std::unique_lock blocco(mutex);
    ++in_corso;
    segnale.notify_all();
    // Waiting releases the mutex, which lets the second call in to raise the counter. That second
    // call finds it already at 2 and does not wait. If the calls ran one after the other, the
    // first would time out and return the error instead of blocking for good.
    if (!segnale.wait_for(blocco, std::chrono::seconds(10), [&] { return in_corso >= 2; })) {
      return std::unexpected(std::string("non in parallelo"));
    }
    return json::Ordinato(argomenti.get<std::string>(0));
  });
  std::vector<std::shared_ptr<std::promise<Risposta>>> promesse;
  for (const char* fornitore : {R"({"fornitore":"uno"})", R"({"fornitore":"due"})"}) {
    // The callback holds its own share of the promise, so it does not depend on the vector, which
    // may move its elements as it grows.
    auto promessa = promesse.emplace_back(std::make_shared<std::promise<Risposta>>());
    EXPECT_TRUE(dispatcher_.invoca("ai_modelli", argomenti(fornitore),
                                   [promessa](Risposta r) { promessa->set_value(std::move(r)); }));
  }
  // Asked before the two answers are collected, to show that a command on this thread does not
  // wait for the workers.
  const Risposta stato = chiama("storage_status", "{}");
  EXPECT_TRUE(stato.has_value());
  std::vector<std::string> risposte;
  for (auto& promessa : promesse) {
    // Collected in the order of the calls, so the comparison below holds whichever worker finishes
    // first, and an answer delivered to the wrong callback would show up as a swap.
    auto futuro = promessa->get_future();
    ASSERT_EQ(futuro.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const Risposta risposta = futuro.get();
    ASSERT_TRUE(risposta.has_value()) << risposta.error();
    risposte.push_back(*risposta);
  }
  EXPECT_EQ(risposte, (std::vector<std::string>{R"("uno")", R"("due")"}));

  // The placeholders answer from the workers too, each call once.
  const Risposta primo = attendi("ai_stato", "{}");
  // Here a missing mappingCifrato is a fault, unlike in restore_response, where the same key may
  // be left out.
  const Risposta secondo = attendi("estendi_protezione", R"({"testo":"a","entita":[]})");
  EXPECT_EQ(primo.error(), "Comando non ancora disponibile in questa versione: ai_stato");
  EXPECT_EQ(
      secondo.error(),
      "invalid args `mappingCifrato` for command `estendi_protezione`: command estendi_protezione missing "
      "required key mappingCifrato");
}

}  // namespace
}  // namespace mirvessa::desktop
