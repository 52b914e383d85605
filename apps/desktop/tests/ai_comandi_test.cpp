/*
 * Runs the AI commands through the dispatcher, as the interface would, against local HTTP servers
 * with scripted answers, and checks both the reply and what reached the server or the keys file.
 * The fixture keeps one data folder for the whole test, so a second application built on it finds
 * the keys the first one saved. Chat requests pass only if their texts were approved earlier in
 * the same application, so the tests approve them before sending. The last test leaves the network
 * aside and extends an encrypted mapping with new entities.
 */
#include "desktop/ai_comandi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "argomenti_prova.h"
#include "banco_comandi.h"
#include "cartella_temporanea.h"
#include "crypto/capacita.h"
#include "crypto/hex.h"
#include "desktop/ai_chiavi.h"
#include "http/server_di_prova.h"
#include "shared_types/utf8.h"
#include "storage/preferenze.h"

namespace mirvessa::desktop {
namespace {

using J = json::Ordinato;
using http::prova::Server;

// The messages are compared whole, so a change of wording in a command must be repeated here.
constexpr std::string_view NON_APPROVATO =
    "Questo testo non ha superato il controllo finale in questa sessione: ripetilo prima di inviare.";
constexpr std::string_view SENZA_CHIAVE = "Collega la chiave API di un fornitore per usare la chat.";
constexpr std::string_view TROPPO_LUNGA =
    "La conversazione è troppo lunga: avviane una nuova o accorcia il documento.";
constexpr std::string_view TROPPE_RICHIESTE =
    "Troppe richieste in poco tempo, oppure credito esaurito sul tuo account del fornitore. Riprova fra "
    "poco.";
constexpr std::string_view MAPPING_ILLEGGIBILE =
    "Il mapping del documento non si legge: ripeti la protezione.";

std::string chiusa() {
  return fmt::format("http://127.0.0.1:{}", http::prova::porta_chiusa());
}

// Every provider at a loopback base (a closed port unless given), with short time-outs.
ImpostazioniEsecuzione locali(std::string openai, std::string google = chiusa()) {
  ImpostazioniEsecuzione impostazioni;
  impostazioni.endpoint_ai = {std::move(openai), chiusa(), std::move(google)};
  // Both values sit between the two delays used below: a server that waits 250 ms must still be
  // heard in RimuoviESalvataggiSovrapposti, and one that waits 3,000 ms must run out of time in
  // SalvaChiave.
  impostazioni.tempi_ai = {std::chrono::milliseconds(500), std::chrono::milliseconds(400)};
  return impostazioni;
}

// The answer of an asynchronous command.
Risposta attendi(prova::Banco& banco, std::string_view nome, const J& argomenti) {
  // The promise is shared with the callback, because the wait can end first: if the answer comes
  // after the 20 seconds, the callback still writes to a live promise although this function has
  // returned. On time-out the result is the error "attesa", which no expected message equals, so
  // the test fails instead of hanging.
  auto promessa = std::make_shared<std::promise<Risposta>>();
  auto futuro = promessa->get_future();
  banco.dispatcher.invoca(nome, prova::argomenti(argomenti.dump()),
                          [promessa](Risposta r) { promessa->set_value(std::move(r)); });
  if (futuro.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    return std::unexpected("attesa");
  return futuro.get();
}

std::unexpected<std::string> fallisce(std::string_view testo) {
  return std::unexpected(std::string(testo));
}

// Call banco() before the other helpers, since they dereference banco_. Calling it again destroys
// the application and builds a new one in the same folder: approvals held in memory start afresh,
// while the saved keys remain.
class ComandiAi : public testing::Test {
 protected:
  prova::Banco& banco(ImpostazioniEsecuzione impostazioni) {
    return banco_.emplace(portachiavi_.in(cartella_.percorso() / "dati"), std::move(impostazioni));
  }
  std::filesystem::path file_chiavi() { return *banco_->applicazione.storage().ai_keys_path(); }
  // Writes straight to the keys file, so no provider is asked to verify the key. It loads the set
  // first and saves it whole, which keeps the keys of the other providers. The assertions end only
  // this helper, not the test that calls it, so a failure here is reported and the test goes on.
  void metti_chiave(std::string_view codice, std::string_view chiave) {
    auto chiavi = ai_chiavi::carica(file_chiavi(), *banco_->applicazione.storage().key());
    ASSERT_TRUE(chiavi.has_value());
    chiavi->imposta(codice, chiave);
    ASSERT_TRUE(ai_chiavi::salva(file_chiavi(), *banco_->applicazione.storage().key(), *chiavi).has_value());
  }
  std::optional<std::string> chiave_salvata(std::string_view codice) {
    auto chiavi = ai_chiavi::carica(file_chiavi(), *banco_->applicazione.storage().key());
    // Kept apart from nullopt, so that a test expecting a removed key cannot pass because the file
    // failed to load.
    if (!chiavi) return "illeggibile";
    auto chiave = chiavi->prendi(codice);
    return chiave ? std::optional<std::string>(chiave->valore()) : std::nullopt;
  }

  storage::prova::CartellaTemporanea cartella_;
  prova::PortachiaviIrraggiungibile portachiavi_;
  // Declared last, so it is destroyed first, while the folder and portachiavi_ still exist.
  std::optional<prova::Banco> banco_;
};

// Builds the arguments of ai_invia, whose fields sit one level down under "richiesta", unlike the
// flat arguments of the other commands used here. Nothing is checked or trimmed, so that tests can
// pass blank models, unknown roles and texts that were not approved.
J richiesta(std::string fornitore, std::string modello, std::string documento, J storico,
            std::string messaggio) {
  J corpo = J::object();
  corpo["fornitore"] = std::move(fornitore);
  corpo["modello"] = std::move(modello);
  corpo["documento_protetto"] = std::move(documento);
  corpo["storico"] = std::move(storico);
  corpo["messaggio_protetto"] = std::move(messaggio);
  J argomenti = J::object();
  argomenti["richiesta"] = std::move(corpo);
  return argomenti;
}

// Roles alternate, starting from the user. The text "t" is not approved in these tests, so a
// history that passes the length check is stopped by the approval check, which shows how far the
// request got.
J storico_di(std::size_t quanti) {
  J storico = J::array();
  for (std::size_t i = 0; i < quanti; ++i)
    storico.push_back(J{{"ruolo", i % 2 == 0 ? "utente" : "assistente"}, {"testo", "t"}});
  return storico;
}

// Each row fails at one check, and several rows break a later rule too, which fixes the order.
// Length comes before approval, the provider before the blank message, the model before approval,
// and the missing key last. The message " approvato\n" gets as far as the key because approval
// ignores the blanks around it. A text that is only under review is refused like one never seen.
TEST_F(ComandiAi, InviaControlliSenzaRichieste) {
  Server server({});
  prova::Banco& b = banco(locali(server.base()));
  b.applicazione.ai().approvati().approva("approvato");
  b.applicazione.ai().in_revisione().approva("in attesa");
  // Sizes the rows at the edge of the limit of 2,000,000 characters for document, history and
  // message together. With substr(3) the sum is 999,997 + 1,000,000 + 4 = 2,000,001, one too many;
  // with substr(4) it is exactly 2,000,000, which passes the length check and stops at approval.
  const std::string mille(1'000'000, 'x');
  struct Caso {
    J argomenti;
    std::string_view atteso;
  } casi[] = {
      {richiesta("openai", "m", "", storico_di(201), "ciao"), TROPPO_LUNGA},
      {richiesta("openai", "m", "", storico_di(200), "ciao"), NON_APPROVATO},
      {richiesta("openai", "m", mille.substr(3), J::array({J{{"ruolo", "utente"}, {"testo", mille}}}),
                 "ciao"),
       TROPPO_LUNGA},
      {richiesta("openai", "m", mille.substr(4), J::array({J{{"ruolo", "utente"}, {"testo", mille}}}),
                 "ciao"),
       NON_APPROVATO},
      {richiesta("openai", "m", "", J::array({J{{"ruolo", "Utente"}, {"testo", "approvato"}}}), "approvato"),
       "Conversazione non valida."},
      {richiesta("OpenAI", "m", "", J::array(), ""), "Fornitore non riconosciuto."},
      {richiesta("openai", "  ", "", J::array(), "mai visto"), "Scegli un modello."},
      {richiesta("openai", "m", "", J::array(), "  "), "Scrivi un messaggio."},
      {richiesta("openai", "m", "", J::array(), "mai visto"), NON_APPROVATO},
      {richiesta("openai", "m", "", J::array(), "in attesa"), NON_APPROVATO},
      {richiesta("openai", "m", "mai visto", J::array(), "approvato"), NON_APPROVATO},
      {richiesta("openai", "m", "", J::array(), " approvato\n"), SENZA_CHIAVE},
  };
  for (const Caso& caso : casi)
    EXPECT_EQ(attendi(b, "ai_invia", caso.argomenti), fallisce(caso.atteso))
        << caso.argomenti.dump().substr(0, 200);

  // Without a data directory (also the case without the local key) the keys have no path.
  prova::Banco senza_dati(portachiavi_.in(std::nullopt), locali(server.base()));
  // Approvals belong to one application, so the text must be approved again here; otherwise the
  // request would stop at NON_APPROVATO before the path of the keys is needed.
  senza_dati.applicazione.ai().approvati().approva("approvato");
  EXPECT_EQ(attendi(senza_dati, "ai_invia", richiesta("openai", "m", "", J::array(), "approvato")),
            fallisce("Percorso delle chiavi salvate non disponibile."));
  // Covers both applications, as they share this server: a refused request must send nothing out.
  EXPECT_TRUE(server.richieste().empty());
}

TEST_F(ComandiAi, InviaAOpenAi) {
  http::prova::Risposta risposta(
      200, R"({"choices":[{"finish_reason":"stop","message":{"content":"Ciao [PERSONA_1]"}}],)"
           R"("usage":{"prompt_tokens":12,"completion_tokens":3}})");
  http::prova::Risposta seconda(200,
                                R"({"choices":[{"finish_reason":"stop","message":{"content":"Bene"}}]})");
  Server server({risposta, seconda, http::prova::Risposta(429, "{}")});
  prova::Banco& b = banco(locali(server.base()));
  metti_chiave("openai", "sk-1");
  // The three texts sent by the user in this test. The answers are left out on purpose: the
  // command itself must approve them.
  for (const char* testo : {"Il documento di [PERSONA_1]", "Chi è?", "E poi?"})
    b.applicazione.ai().approvati().approva(testo);

  const J primo = richiesta("openai", " m ", "Il documento di [PERSONA_1]", J::array(), "Chi è?");
  EXPECT_EQ(attendi(b, "ai_invia", primo),
            Risposta(R"({"testo_protetto":"Ciao [PERSONA_1]","token_ingresso":12,"token_uscita":3})"));
  ASSERT_EQ(server.richieste().size(), 1u);
  const J corpo = J::parse(server.richieste()[0].corpo);
  EXPECT_EQ(corpo.at("max_completion_tokens"), 4096);
  // The model was given as " m " and goes out trimmed.
  EXPECT_EQ(corpo.at("model"), "m");
  const std::string sistema = corpo.at("messages").at(0).at("content");
  EXPECT_EQ(corpo.at("messages").at(0).at("role"), "system");
  EXPECT_EQ(sistema, ai_comandi::ISTRUZIONI_ASSISTENTE);
  // Length in bytes and digest pin the exact instructions, as the comparison above would still
  // hold if the constant were edited. A deliberate change of the text needs both values updated.
  EXPECT_EQ(sistema.size(), 1361u);
  EXPECT_EQ(crypto::hex_di(crypto::capacita::digest_di(sistema)),
            "34084c3ac134801a2d54ad0d0ed39c6514ae03daeab1417cf239a8dc693a144c");
  // The system instructions and one user message: the document has no message of its own but
  // travels inside the first user message, together with the question.
  EXPECT_EQ(corpo.at("messages").size(), 2u);
  EXPECT_NE(corpo.at("messages").at(1).at("content").get<std::string>().find("Il documento di [PERSONA_1]"),
            std::string::npos);

  // The answer was approved: the next turn carries it and passes; the document stays in the
  // first user message only.
  const J storico = J::array({J{{"ruolo", "utente"}, {"testo", "Chi è?"}},
                              J{{"ruolo", "assistente"}, {"testo", "Ciao [PERSONA_1]"}}});
  // This answer has no "usage" field, so both token counts come back as null rather than zero.
  EXPECT_EQ(
      attendi(b, "ai_invia", richiesta("openai", "m", "Il documento di [PERSONA_1]", storico, "E poi?")),
      Risposta(R"({"testo_protetto":"Bene","token_ingresso":null,"token_uscita":null})"));
  ASSERT_EQ(server.richieste().size(), 2u);
  const J messaggi = J::parse(server.richieste()[1].corpo).at("messages");
  // System, the first question, the earlier answer and the new question. The last two are compared
  // whole, which shows that the document was not added to them again.
  ASSERT_EQ(messaggi.size(), 4u);
  EXPECT_EQ(messaggi.at(2).at("content"), "Ciao [PERSONA_1]");
  EXPECT_EQ(messaggi.at(3).at("content"), "E poi?");

  EXPECT_EQ(attendi(b, "ai_invia", primo), fallisce(TROPPE_RICHIESTE));
}

TEST_F(ComandiAi, StatoSenzaChiavi) {
  prova::Banco& b = banco(locali(chiusa()));
  const Risposta stato = attendi(b, "ai_stato", J::object());
  ASSERT_TRUE(stato.has_value()) << stato.error();
  for (const auto& fornitore : J::parse(*stato)) EXPECT_EQ(fornitore.at("collegata"), false);
  // Asking for the state before a key was ever saved must not leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(file_chiavi()));
}

// Separates the two ways a verification can go wrong. If the provider does not answer in time, the
// key is kept, with a warning and the default models. If it answers 401, the new key is thrown
// away and the one already in the file stays.
TEST_F(ComandiAi, SalvaChiave) {
  http::prova::Risposta ferma(200, R"({"data":[]})");
  ferma.attesa_prima = std::chrono::milliseconds(3'000);
  {
    Server server({ferma});
    prova::Banco& b = banco(locali(server.base()));
    EXPECT_EQ(attendi(b, "ai_salva_chiave", J{{"fornitore", "openai"}, {"chiave", " sk-x "}}),
              Risposta(R"({"codice":"openai","collegata":true,"verificata":false,)"
                       R"("modelli":["gpt-4o-mini","gpt-4o"],"avviso":"Chiave salvata ma non verificata: )"
                       R"(Il fornitore ci ha messo troppo a rispondere. Riprova."})"));
    EXPECT_EQ(chiave_salvata("openai"), "sk-x");
  }
  // Built on the same folder, so "sk-x" from the block above is the saved key that the refusals
  // below must leave in place.
  Server rifiuta({http::prova::Risposta(401, R"({"error":{"message":"no"}})")});
  prova::Banco& b = banco(locali(rifiuta.base()));
  EXPECT_EQ(attendi(b, "ai_salva_chiave", J{{"fornitore", "openai"}, {"chiave", "sk-nuova"}}),
            fallisce("Il fornitore ha rifiutato la chiave. Controlla di averla copiata per intero e che sia "
                     "ancora valida."));
  EXPECT_EQ(attendi(b, "ai_salva_chiave", J{{"fornitore", "openai"}, {"chiave", "ab cd"}}),
            fallisce("La chiave non può contenere spazi o a capo: incolla solo la chiave."));
  // Only "sk-nuova" reached the server: the key with a space was refused before any request.
  EXPECT_EQ(rifiuta.richieste().size(), 1u);
  EXPECT_EQ(chiave_salvata("openai"), "sk-x");
}

// The default list stands in only when the provider cannot be reached. A 429 is an answer, so it
// comes back as an error, and without a saved key the command fails before sending anything.
TEST_F(ComandiAi, Modelli) {
  Server troppe({http::prova::Risposta(429, "{}")});
  prova::Banco& b = banco(locali(troppe.base()));
  EXPECT_EQ(attendi(b, "ai_modelli", J{{"fornitore", "openai"}}), fallisce(SENZA_CHIAVE));
  EXPECT_TRUE(troppe.richieste().empty());
  metti_chiave("openai", "sk-1");
  EXPECT_EQ(attendi(b, "ai_modelli", J{{"fornitore", "openai"}}), fallisce(TROPPE_RICHIESTE));

  // The saved key is still in the folder, so this application gets past the key check and fails on
  // the closed port instead.
  banco(locali(chiusa()));
  EXPECT_EQ(
      attendi(*banco_, "ai_modelli", J{{"fornitore", "openai"}}),
      Risposta(R"({"modelli":["gpt-4o-mini","gpt-4o"],"origine":"predefiniti",)"
               R"("avviso":"Impossibile leggere l'elenco dal fornitore, uso i modelli predefiniti."})"));
}

TEST_F(ComandiAi, RimuoviESalvataggiSovrapposti) {
  // Each server holds its verification long enough for the other to be in flight too.
  http::prova::Risposta lenta(200, R"({"data":[{"id":"gpt-5"}]})");
  lenta.attesa_prima = std::chrono::milliseconds(250);
  http::prova::Risposta lenta_google(
      200,
      R"({"models":[{"name":"models/gemini-2.5-pro","supportedGenerationMethods":["generateContent"]}]})");
  lenta_google.attesa_prima = std::chrono::milliseconds(250);
  Server openai({lenta});
  Server google({lenta_google});
  prova::Banco& b = banco(locali(openai.base(), google.base()));
  // attendi would wait for each answer and so run the saves one after the other. Here both
  // commands start before either is awaited. They change the same file, so if both loaded it
  // before either saved, the later save would drop the other's key; the two checks after the loop
  // would show that.
  std::vector<std::future<Risposta>> promesse;
  for (const char* fornitore : {"openai", "google"}) {
    auto promessa = std::make_shared<std::promise<Risposta>>();
    promesse.push_back(promessa->get_future());
    const J argomenti{{"fornitore", fornitore}, {"chiave", std::string("k-") + fornitore}};
    b.dispatcher.invoca("ai_salva_chiave", prova::argomenti(argomenti.dump()),
                        [promessa](Risposta r) { promessa->set_value(std::move(r)); });
  }
  for (auto& promessa : promesse) {
    ASSERT_EQ(promessa.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const Risposta risposta = promessa.get();
    EXPECT_TRUE(risposta.has_value()) << risposta.error();
  }
  EXPECT_EQ(chiave_salvata("openai"), "k-openai");
  EXPECT_EQ(chiave_salvata("google"), "k-google");

  const std::string prima = storage::prova::contenuto_di(file_chiavi());
  // Provider codes are case-sensitive, so "OPENAI" matches no key: the command still succeeds and
  // the first provider stays connected. The file is written again all the same, and its bytes
  // differ although the keys do not.
  const Risposta stato = attendi(b, "ai_rimuovi_chiave", J{{"fornitore", "OPENAI"}});
  ASSERT_TRUE(stato.has_value()) << stato.error();
  EXPECT_EQ(J::parse(*stato).at(0).at("collegata"), true);
  EXPECT_NE(storage::prova::contenuto_di(file_chiavi()), prima);
  ASSERT_TRUE(attendi(b, "ai_rimuovi_chiave", J{{"fornitore", "openai"}}).has_value());
  EXPECT_EQ(chiave_salvata("openai"), std::nullopt);
  EXPECT_EQ(chiave_salvata("google"), "k-google");
}

// A keys file that no longer reads is no dead end: the commands that change the keys set it
// aside and start from no keys, so that connecting the providers again, as the message says,
// works; reading the keys keeps giving the message.
TEST_F(ComandiAi, FileDelleChiaviDanneggiato) {
  struct Caso {
    const char* comando;
    J argomenti;
    std::vector<std::string> collegate;  // after the command
  };
  const Caso casi[] = {
      {"ai_salva_chiave", J{{"fornitore", "anthropic"}, {"chiave", "sk-nuova"}}, {"anthropic"}},
      {"ai_rimuovi_chiave", J{{"fornitore", "openai"}}, {}},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.comando);
    prova::Banco& b = banco(locali(chiusa()));
    metti_chiave("openai", "sk-vecchia");
    std::string danneggiato = storage::prova::contenuto_di(file_chiavi());
    // One flipped bit in the middle is enough to make the whole file unreadable.
    danneggiato[danneggiato.size() / 2] ^= 0x01;
    storage::prova::scrivi_file(file_chiavi(), danneggiato);
    EXPECT_EQ(attendi(b, "ai_stato", J::object()),
              fallisce("Le chiavi salvate non si leggono: ricollega i fornitori."));

    const Risposta risposta = attendi(b, caso.comando, caso.argomenti);
    // Saving succeeds even though the closed port allows no verification, as in SalvaChiave when
    // the provider is silent.
    ASSERT_TRUE(risposta.has_value()) << risposta.error();
    std::filesystem::path da_parte = file_chiavi();
    da_parte += ".danneggiato";
    // The copy must hold the damaged bytes unchanged, under the same name with a suffix added.
    EXPECT_EQ(storage::prova::contenuto_di(da_parte), danneggiato);
    const Risposta stato = attendi(b, "ai_stato", J::object());
    ASSERT_TRUE(stato.has_value()) << stato.error();
    std::vector<std::string> collegate;
    for (const auto& fornitore : J::parse(*stato))
      if (fornitore.at("collegata") == true) collegate.push_back(fornitore.at("codice"));
    // Only what the command itself stored is connected: the old "openai" key is not recovered from
    // the damaged file.
    EXPECT_EQ(collegate, caso.collegate);
    // Clears both files, so that the next case cannot find the copy set aside by this one and take
    // it for its own.
    std::filesystem::remove(da_parte);
    std::filesystem::remove(file_chiavi());
  }
}

// A confirmed entity as the interface sends it. The span runs from inizio up to but not including
// fine: "Mario Rossi" at the start of a text is 0 to 11. All entities share the id "e", and the
// placeholder is null because the command assigns it.
J entita(std::string_view valore, std::size_t inizio, std::size_t fine) {
  return J{{"id", "e"},
           {"category", "NomeCompleto"},
           {"original_value", valore},
           {"start", inizio},
           {"end", fine},
           {"source", "ManualReview"},
           {"confidence", "High"},
           {"deterministically_validated", false},
           {"review_status", "Confirmed"},
           {"placeholder", nullptr}};
}

// Starts from a mapping made by protect_text, in which "Mario Rossi" is [PERSONA_1], and extends
// it to a new text. A known name must keep its placeholder and a new one gets the next number, so
// that texts protected at different times agree.
TEST_F(ComandiAi, EstendiProtezione) {
  prova::Banco& b = banco(locali(chiusa()));
  const J protetto = b.chiama_json("protect_text", J{{"text", "Mario Rossi"},
                                                     {"entities", J::array({entita("Mario Rossi", 0, 11)})},
                                                     {"mode", "pseudonymize"}}
                                                       .dump());
  const std::string mapping = protetto.at("mapping_cifrato");
  const auto estendi = [&](std::string testo, J elenco, std::string cifrato) {
    // The argument is named mappingCifrato, while the answers of both commands call the same value
    // mapping_cifrato.
    return attendi(
        b, "estendi_protezione",
        J{{"testo", std::move(testo)}, {"entita", std::move(elenco)}, {"mappingCifrato", cifrato}});
  };

  // Damaged, made under another key, or decrypting to JSON that is no mapping.
  std::string alterato = mapping;
  char& carattere = alterato[alterato.size() / 2];
  // Chooses between two letters so that the text is sure to change, whatever character stood
  // there.
  carattere = carattere == 'A' ? 'B' : 'A';
  const crypto::Chiave altra = crypto::generate_key();
  const crypto::Chiave& nostra = *b.applicazione.storage().key();
  for (const std::string& cifrato :
       {alterato, *storage::preferenze::cifra_stringa(altra, R"({"mappings":[]})"),
        *storage::preferenze::cifra_stringa(nostra, R"({"altro":1})")}) {
    EXPECT_EQ(estendi("Ciao", J::array(), cifrato), fallisce(MAPPING_ILLEGGIBILE));
  }

  const std::string testo = "Ciao Mario Rossi e Anna Bianchi";
  const J nuove = J::array({entita("Mario Rossi", 5, 16), entita("Anna Bianchi", 19, 31)});
  const Risposta prima = estendi(testo, nuove, mapping);
  const Risposta seconda = estendi(testo, nuove, mapping);
  ASSERT_TRUE(prima.has_value()) << prima.error();
  ASSERT_TRUE(seconda.has_value()) << seconda.error();
  const J uno = J::parse(*prima);
  const J due = J::parse(*seconda);
  EXPECT_EQ(uno.at("testo_protetto"), "Ciao [PERSONA_1] e [PERSONA_2]");
  // The same input is encrypted to different text each time, so the two results can be compared
  // only once decrypted. Their equal content shows that placeholders are assigned the same way on
  // each run.
  EXPECT_NE(uno.at("mapping_cifrato"), due.at("mapping_cifrato"));
  EXPECT_EQ(storage::preferenze::decifra_stringa(nostra, uno.at("mapping_cifrato").get<std::string>()),
            storage::preferenze::decifra_stringa(nostra, due.at("mapping_cifrato").get<std::string>()));

  // Spans from the interface are not trusted.
  const std::string accentato = "Così è Niccolò";
  // In turn: a span past the end, one that ends before it starts, one that cuts a character, and
  // two that overlap. Counted in bytes, "ì" takes 3 and 4, so a span starting at 4 begins in its
  // middle. The command must still succeed in each case and return valid UTF-8.
  const J malformate[] = {
      J::array({entita("x", 40, 45)}),
      J::array({entita("x", 9, 3)}),
      J::array({entita("x", 4, 6)}),
      J::array({entita("x", 0, 8), entita("x", 5, 12)}),
  };
  for (const J& elenco : malformate) {
    const Risposta risposta = estendi(accentato, elenco, mapping);
    ASSERT_TRUE(risposta.has_value()) << risposta.error();
    EXPECT_TRUE(utf8::valido(J::parse(*risposta).at("testo_protetto").get<std::string>())) << elenco.dump();
  }
}

}  // namespace
}  // namespace mirvessa::desktop
