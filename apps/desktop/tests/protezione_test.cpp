/*
 * Sends protect_text, restore_response and discard_session to a test bench as JSON text and
 * compares the replies, error texts and audit entries exactly. A fixture supplies two benches, one
 * that holds a local key and one that has none. Most tests first protect one fixed sentence, then
 * hand the session id, the encrypted mapping or both back to the restore or discard command. The
 * bench collects its audit entries in a shared list, so a test that checks only later entries
 * clears the list after this setup.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "banco_comandi.h"
#include "cartella_temporanea.h"
#include "crypto/crypto.h"
#include "desktop/dispatcher.h"
#include "storage/preferenze.h"

namespace mirvessa::desktop {
namespace {

using prova::Registrazioni;
using J = json::Ordinato;

// The name fills the first 11 bytes, which is why the entity below runs from start 0 to end 11:
// the end is exclusive. Changing this sentence means changing those offsets too.
constexpr std::string_view TESTO = "Mario Rossi abita a Roma";
constexpr std::string_view ENTITA =
    R"([{"id":"e1","category":"NomeCompleto","original_value":"Mario Rossi","start":0,"end":11,)"
    R"("source":"DeterministicRule","confidence":"High","deterministically_validated":false,)"
    R"("review_status":"Confirmed","placeholder":null}])";

// The pieces are pasted in without JSON escaping, which works because neither the sentence nor the
// modes used here contain quotes or backslashes. ENTITA is already a JSON array and so gets no
// quotes around it. Doubled braces are how fmt writes a literal one.
std::string argomenti_protect(std::string_view modo) {
  return fmt::format(R"({{"text":"{}","entities":{},"mode":"{}"}})", TESTO, ENTITA, modo);
}

// Builds the object through the JSON library because the values can hold characters that need
// escaping, such as the line feed in a blank mapping. Without a mapping the key is left out
// altogether, not sent as null.
std::string argomenti_restore(std::string_view risposta, std::string_view id_sessione,
                              std::optional<std::string_view> mapping_cifrato) {
  J argomenti = J::object();
  argomenti["responseText"] = risposta;
  argomenti["sessionId"] = id_sessione;
  if (mapping_cifrato) argomenti["mappingCifrato"] = *mapping_cifrato;
  return argomenti.dump();
}

// Declaration order matters: the benches are built from the keychain and the folder path, so those
// two must come first. Destruction runs in reverse, so the folder outlives the benches that use
// it.
class Protezione : public testing::Test {
 protected:
  storage::prova::CartellaTemporanea cartella_;
  prova::PortachiaviIrraggiungibile portachiavi_;
  prova::Banco banco_{portachiavi_.in(cartella_.percorso() / "dati")};
  // With no data folder given this bench has no local key, so pseudonymisation is refused and an
  // encrypted mapping cannot be opened.
  prova::Banco senza_chiave_{portachiavi_.in(std::nullopt)};

  // protect_text in pseudonymisation mode: (session id, mapping_cifrato).
  std::pair<std::string, std::string> protetto() {
    // Opens a new session and leaves one "mapping_creato" entry in the bench's list, which callers
    // clear when they compare the list afterwards.
    const J risposta = banco_.chiama_json("protect_text", argomenti_protect("pseudonymize"));
    return {risposta.at("session_id").get<std::string>(), risposta.at("mapping_cifrato").get<std::string>()};
  }
  // A session id is a uuid, a dot and a token. Audit entries about sessions carry only the part
  // before the dot, so the token stays out of them.
  static std::string uuid_di(const std::string& id) { return id.substr(0, id.find('.')); }
};

TEST_F(Protezione, ModalitaNonRiconosciute) {
  // The mode is matched exactly: another case, an empty text or a trailing space is refused, and
  // the message quotes the mode as it was received.
  for (const char* modo : {"Pseudonymize", "", "ANONYMIZE", "pseudonymize "}) {
    const Risposta risposta = banco_.chiama("protect_text", argomenti_protect(modo));
    EXPECT_EQ(risposta, Risposta(std::unexpected(fmt::format(
                            "Modalità '{}' non riconosciuta. Usa 'pseudonymize' o 'anonymize'.", modo))));
  }
  EXPECT_TRUE(banco_.registro->empty());
}

TEST_F(Protezione, AnonimizzazioneSenzaSessioneNeChiave) {
  // Anonymising keeps nothing to restore from: the placeholder has no number, session and mapping
  // are null, and no key is needed, so both benches must give the same reply.
  for (prova::Banco* banco : {&banco_, &senza_chiave_}) {
    const Risposta risposta = banco->chiama("protect_text", argomenti_protect("anonymize"));
    EXPECT_EQ(risposta, Risposta(R"({"protected_text":"[PERSONA] abita a Roma","session_id":null,)"
                                 R"("mapping_cifrato":null})"));
    EXPECT_TRUE(banco->registro->empty());
  }
}

TEST_F(Protezione, PseudonimizzazioneDaSessioneEMappingPersistente) {
  const J risposta = banco_.chiama_json("protect_text", argomenti_protect("pseudonymize"));
  EXPECT_EQ(risposta.at("protected_text"), "[PERSONA_1] abita a Roma");
  const std::string id = risposta.at("session_id").get<std::string>();
  EXPECT_TRUE(prova::forma_id_sessione(id)) << id;
  EXPECT_EQ(*banco_.registro, (Registrazioni{{"mapping_creato", uuid_di(id)}}));

  const crypto::Chiave* chiave = banco_.applicazione.storage().key();
  ASSERT_NE(chiave, nullptr);
  // Decrypting with the bench's own key shows what is really stored: the numbered placeholder
  // beside the original value, enough to restore without the session.
  auto chiaro =
      storage::preferenze::decifra_stringa(*chiave, risposta.at("mapping_cifrato").get<std::string>());
  ASSERT_TRUE(chiaro.has_value()) << chiaro.error().testo();
  EXPECT_EQ(*chiaro, R"({"mappings":[{"placeholder":"[PERSONA_1]","original_value":"Mario Rossi"}]})");
  EXPECT_TRUE(banco_.applicazione.sessioni().e_utilizzabile(id));
}

TEST_F(Protezione, PseudonimizzazioneSenzaChiaveLocale) {
  EXPECT_EQ(
      senza_chiave_.chiama("protect_text", argomenti_protect("pseudonymize")),
      Risposta(std::unexpected(std::string(
          "Chiave locale non disponibile: il mapping non potrebbe essere ripristinato dopo la chiusura."))));
  // The refusal comes before any mapping is recorded, so no audit entry is left behind.
  EXPECT_TRUE(senza_chiave_.registro->empty());
}

TEST_F(Protezione, RipristinoDallaSessione) {
  const auto [id, mapping_cifrato] = protetto();
  banco_.registro->clear();
  const std::string ripristinata = "Caro Mario Rossi, a presto";
  // A missing mapping and one made only of white space count the same: both fall back to the
  // session held in memory.
  for (const std::optional<std::string_view> persistente :
       {std::optional<std::string_view>(), std::optional<std::string_view>("  \n")}) {
    EXPECT_EQ(
        banco_.chiama("restore_response", argomenti_restore("Caro [PERSONA_1], a presto", id, persistente)),
        Risposta(R"({"status":"ok","restored_text":"Caro Mario Rossi, a presto",)"
                 R"("placeholders_in_mapping":1,"placeholders_restored":1,"missing_placeholders":[],)"
                 R"("altered_placeholders":[]})"));
  }
  // A text in which a placeholder was really put back is entered among the approved restored
  // texts; the last check of this test shows the opposite case.
  EXPECT_TRUE(banco_.applicazione.ai().ripristinati().e_approvato(ripristinata));
  EXPECT_EQ(*banco_.registro,
            (Registrazioni{{"ripristino_riuscito", uuid_di(id)}, {"ripristino_riuscito", uuid_di(id)}}));

  // Nothing put back: "ok", the placeholder missing, and the answer is not entered.
  EXPECT_EQ(banco_.chiama("restore_response", argomenti_restore("Nessun segnaposto qui", id, std::nullopt)),
            Risposta(R"({"status":"ok","restored_text":"Nessun segnaposto qui","placeholders_in_mapping":1,)"
                     R"("placeholders_restored":0,"missing_placeholders":["[PERSONA_1]"],)"
                     R"("altered_placeholders":[]})"));
  EXPECT_FALSE(banco_.applicazione.ai().ripristinati().e_approvato("Nessun segnaposto qui"));
}

TEST_F(Protezione, RipristinoDalMappingPersistente) {
  const auto [id, mapping_cifrato] = protetto();
  banco_.registro->clear();
  // The session id is not looked at: as after a restart, any text will do.
  for (const std::string& sessione : {std::string("inventata"), id}) {
    const J risposta = banco_.chiama_json("restore_response",
                                          argomenti_restore("Caro [PERSONA_1]", sessione, mapping_cifrato));
    EXPECT_EQ(risposta.at("status"), "ok");
    EXPECT_EQ(risposta.at("restored_text"), "Caro Mario Rossi");
  }
  // When the persistent mapping does the work, the entry is given the encrypted mapping itself and
  // not the uuid, since the session id played no part.
  EXPECT_EQ(*banco_.registro, (Registrazioni{{"ripristino_riuscito", mapping_cifrato},
                                             {"ripristino_riuscito", mapping_cifrato}}));
  EXPECT_TRUE(banco_.applicazione.ai().ripristinati().e_approvato("Caro Mario Rossi"));
}

TEST_F(Protezione, MappingPersistenteNonUsabile) {
  const auto [id, mapping_cifrato] = protetto();
  const crypto::Chiave* chiave = banco_.applicazione.storage().key();
  ASSERT_NE(chiave, nullptr);
  // Encrypted with a fresh key but otherwise a valid mapping. Its original value is "X", so a
  // restore that wrongly used it would give "Caro X" instead of the session's name.
  const std::string di_altra_chiave = *storage::preferenze::cifra_stringa(
      crypto::generate_key(), R"({"mappings":[{"placeholder":"[PERSONA_1]","original_value":"X"}]})");
  // The right key but the wrong content: it decrypts, yet holds no mappings, which separates
  // mapping_corrupt from decryption_error.
  const std::string non_mapping = *storage::preferenze::cifra_stringa(*chiave, R"({"altro":[1,2]})");
  const std::string riga_chiave =
      "mapping persistente non utilizzabile (decryption_error): Il mapping è stato cifrato con una chiave "
      "diversa da quella di questo dispositivo. Il ripristino è possibile solo sul computer che ha protetto "
      "il "
      "documento.\n";
  const std::string riga_corrotto =
      "mapping persistente non utilizzabile (mapping_corrupt): Il mapping è stato decifrato ma il contenuto "
      "non "
      "è leggibile: il file è stato alterato o si è danneggiato.\n";
  const std::string riga_senza_chiave =
      "mapping persistente non utilizzabile (local_key_unavailable): La chiave di questo dispositivo non è "
      "disponibile: il portachiavi di sistema non è raggiungibile. I dati non sono persi — riprovare dopo "
      "aver "
      "sbloccato la sessione.\n";
  struct Caso {
    prova::Banco* banco;
    std::string persistente;
    bool sessione_valida;
    std::string stato;
    std::string riga;
  };
  // An unusable mapping is reported on standard error in every case. With a valid session the
  // restore still succeeds from memory and answers "ok"; without one the status names what was
  // wrong with the mapping, not session_not_found. Text that is not base64 counts as a decryption
  // error.
  const Caso casi[] = {
      {&banco_, di_altra_chiave, true, "ok", riga_chiave},
      {&banco_, di_altra_chiave, false, "decryption_error", riga_chiave},
      {&banco_, "non.base64!", false, "decryption_error", riga_chiave},
      {&banco_, non_mapping, false, "mapping_corrupt", riga_corrotto},
      {&banco_, non_mapping, true, "ok", riga_corrotto},
      {&senza_chiave_, mapping_cifrato, false, "local_key_unavailable", riga_senza_chiave},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.stato + " " + caso.riga);
    caso.banco->registro->clear();
    testing::internal::CaptureStderr();
    // The added "x" spoils the token and leaves the uuid intact, so the session exists but cannot
    // be used with this id.
    const J risposta = caso.banco->chiama_json(
        "restore_response",
        argomenti_restore("Caro [PERSONA_1]", caso.sessione_valida ? id : id + "x", caso.persistente));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), caso.riga);
    EXPECT_EQ(risposta.at("status"), caso.stato);
    if (caso.sessione_valida) {
      EXPECT_EQ(risposta.at("restored_text"), "Caro Mario Rossi");
      EXPECT_EQ(*caso.banco->registro, (Registrazioni{{"ripristino_riuscito", uuid_di(id)}}));
      continue;
    }
    // Parsing and dumping the expected text brings it to the same spacing as the reply, while key
    // order still counts in the comparison.
    EXPECT_EQ(risposta.dump(), J::parse(R"({"status":")" + caso.stato +
                                        R"(","restored_text":null,"placeholders_in_mapping":0,)"
                                        R"("placeholders_restored":0,"missing_placeholders":[],)"
                                        R"("altered_placeholders":[]})")
                                   .dump());
    EXPECT_EQ(*caso.banco->registro, (Registrazioni{{"ripristino_errore", caso.persistente}}));
  }
}

TEST_F(Protezione, StatiDellaSessione) {
  auto [id, mapping_cifrato] = protetto();
  struct Caso {
    std::string sessione;
    std::string stato;
  };
  // The uuid without its token, an empty id and an id with an extra dot at the end get the same
  // status as an unknown session.
  const Caso casi[] = {
      {uuid_di(id), "session_not_found"}, {"", "session_not_found"}, {id + ".", "session_not_found"}};
  for (const Caso& caso : casi) {
    const J risposta =
        banco_.chiama_json("restore_response", argomenti_restore("[PERSONA_1]", caso.sessione, {}));
    EXPECT_EQ(risposta.at("status"), caso.stato) << caso.sessione;
    EXPECT_TRUE(risposta.at("restored_text").is_null());
  }
  EXPECT_EQ(banco_.chiama("discard_session", fmt::format(R"({{"sessionId":"{}"}})", id)), Risposta("null"));
  EXPECT_EQ(banco_.chiama_json("restore_response", argomenti_restore("[PERSONA_1]", id, {})).at("status"),
            "session_not_found");
}

TEST_F(Protezione, ScartoDellaSessione) {
  const auto [id, mapping_cifrato] = protetto();
  std::string token_sbagliato = id;
  // Swaps the last character for one that is certain to differ: "0" becomes "1", anything else
  // becomes "0". The length and the uuid stay as they were.
  token_sbagliato.back() = token_sbagliato.back() == '0' ? '1' : '0';
  banco_.registro->clear();
  const Risposta non_trovata(std::unexpected(std::string("Sessione non trovata.")));
  EXPECT_EQ(banco_.chiama("discard_session", fmt::format(R"({{"sessionId":"{}"}})", token_sbagliato)),
            non_trovata);
  EXPECT_EQ(banco_.chiama("discard_session", fmt::format(R"({{"sessionId":"{}"}})", id)), Risposta("null"));
  EXPECT_EQ(banco_.chiama("discard_session", fmt::format(R"({{"sessionId":"{}"}})", id)), non_trovata);
  // The wrong token is refused without removing the session, or the second call could not succeed.
  // A refused discard is still recorded under the uuid, also when the session is already gone.
  EXPECT_EQ(*banco_.registro, (Registrazioni{{"eliminazione_negata", uuid_di(id)},
                                             {"mapping_eliminato", uuid_di(id)},
                                             {"eliminazione_negata", uuid_di(id)}}));
}

}  // namespace
}  // namespace mirvessa::desktop
