/*
 * Sends commands by name with JSON text to a test bench and compares the answer, either JSON or an
 * error message, with the expected one. The fixture gives each test its own temporary folder, so
 * no vocabulary carries over from one test to the next. The first test follows one entry from
 * adding through update, switching off and deletion, and each step relies on the state left by the
 * one before. The others put the vocabulary out of reach or damage the arguments, and check which
 * error comes first and that the file keeps its bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "banco_comandi.h"
#include "cartella_temporanea.h"
#include "crypto/crypto.h"
#include "desktop/orologio.h"
#include "storage/preferenze.h"
#include "vocabolario_prova.h"

namespace mirvessa::desktop {
namespace {

using storage::prova::contenuto_di;
using storage::prova::scrivi_file;

// Leaves out "note" on purpose: the added entry must come back with "note":null, which shows that
// the field is optional.
constexpr std::string_view NUOVA =
    R"({"voce":{"termine":"Progetto Aurora","alias":["Aurora"],"categoria":"Azienda","lingua":"it",)"
    R"("priorita":2,"parola_intera":true,"provenienza":"DaRevisione"}})";

// The six commands with arguments that reach the vocabulary.
struct Chiamata {
  const char* nome;
  const char* argomenti;
};
// Each argument text has to parse, because the tests that loop over this table expect one shared
// error from all six commands. A missing field would bring an argument error instead and hide the
// check on the file or the key.
constexpr Chiamata TUTTE[] = {
    {"list_vocabulary", "{}"},
    {"add_vocabulary_term",
     R"({"voce":{"termine":"Neri","alias":[],"categoria":"Cognome","lingua":"it","priorita":0,)"
     R"("parola_intera":false,"provenienza":"Manuale"}})"},
    {"update_vocabulary_term",
     R"({"voce":{"id":"a","termine":"Neri","alias":[],"categoria":"Cognome","lingua":"it","priorita":0,)"
     R"("attivo":true,"creato_il":"x","modificato_il":"y","provenienza":"Manuale","modalita":"Esatta",)"
     R"("parola_intera":false,"rilevamenti":0}})"},
    {"delete_vocabulary_term", R"({"id":"a"})"},
    {"set_vocabulary_term_enabled", R"({"id":"a","enabled":false})"},
    {"suggest_vocabulary_terms", R"({"text":"Paolo Neri","max":3})"},
};

class ComandiVocabolario : public testing::Test {
 protected:
  Risposta chiama(std::string_view nome, std::string_view testo) { return banco_.chiama(nome, testo); }
  json::Ordinato elenco() { return banco_.chiama_json("list_vocabulary", "{}"); }
  // Dereferences the path unchecked, so it suits only a bench opened on a data directory, as
  // banco_ is.
  const std::filesystem::path& file() { return *banco_.applicazione.storage().vocabulary_path(); }

  // The order of these members matters: they are built from top to bottom, and banco_ needs both
  // the folder and portachiavi_ when it is built. Destruction runs the other way, so the bench
  // goes before the folder it works in.
  storage::prova::CartellaTemporanea cartella_;
  prova::PortachiaviIrraggiungibile portachiavi_;
  prova::Banco banco_{portachiavi_.in(cartella_.percorso() / "dati")};
  const Risposta nulla_{"null"};
};

// Compares the id with a pattern: x stands for a lowercase hex digit, v for one of 8, 9, a or b,
// and other characters for themselves. Thus index 14 must be '4', index 19 is the v, and an
// uppercase id is refused.
bool forma_uuid(std::string_view id) {
  constexpr std::string_view MODELLO = "xxxxxxxx-xxxx-4xxx-vxxx-xxxxxxxxxxxx";
  // Equal lengths keep MODELLO[i] in range in the loop and refuse an empty or a longer id at once.
  if (id.size() != MODELLO.size()) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const bool esadecimale = (id[i] >= '0' && id[i] <= '9') || (id[i] >= 'a' && id[i] <= 'f');
    const bool buono = MODELLO[i] == 'x'   ? esadecimale
                       : MODELLO[i] == 'v' ? std::string_view("89ab").find(id[i]) != std::string_view::npos
                                           : id[i] == MODELLO[i];
    if (!buono) return false;
  }
  return true;
}

TEST_F(ComandiVocabolario, AggiuntaElencoEModifica) {
  // A fresh data directory: the empty vocabulary, and no file made for it.
  EXPECT_EQ(chiama("list_vocabulary", "{}"), Risposta(R"({"schema_version":1,"voci":[]})"));
  EXPECT_FALSE(std::filesystem::exists(file()));

  // Read before the command, and again after it, so that the stamp must fall between the two
  // readings; no fixed time is needed.
  const std::string prima_di_aggiungere = adesso_iso();
  const json::Ordinato aggiunta = banco_.chiama_json("add_vocabulary_term", NUOVA);
  const std::string id = aggiunta["id"];
  EXPECT_TRUE(forma_uuid(id)) << id;
  EXPECT_EQ(aggiunta["creato_il"], aggiunta["modificato_il"]);
  // The time stamps' text form sorts as the times do.
  EXPECT_LE(prima_di_aggiungere, std::string(aggiunta["creato_il"]));
  EXPECT_LE(std::string(aggiunta["creato_il"]), adesso_iso());
  // The id and the stamps differ on each run, so they are removed before the comparison. Comparing
  // written text also pins the order of the keys and the values filled in by the command: attivo
  // true, modalita "Normalizzata", rilevamenti 0.
  json::Ordinato attesa = aggiunta;
  attesa.erase("id");
  attesa.erase("creato_il");
  attesa.erase("modificato_il");
  EXPECT_EQ(json::scrivi(attesa),
            R"({"termine":"Progetto Aurora","alias":["Aurora"],"categoria":"Azienda","lingua":"it",)"
            R"("priorita":2,"note":null,"attivo":true,"provenienza":"DaRevisione","modalita":"Normalizzata",)"
            R"("parola_intera":true,"rilevamenti":0})");
  EXPECT_EQ(elenco(),
            json::Ordinato::parse(R"({"schema_version":1,"voci":[)" + json::scrivi(aggiunta) + "]}"));

  // Refused changes leave the file byte for byte.
  const std::string scritto = contenuto_di(file());
  // "AURORA" clashes with the alias "Aurora", not with the term, so the duplicate check covers
  // aliases and ignores case. The message names the term of the entry already stored, not the one
  // sent.
  const Risposta doppione = chiama(
      "add_vocabulary_term",
      R"({"voce":{"termine":"AURORA","alias":[],"categoria":"Nome","lingua":"it","priorita":0,"note":"n",)"
      R"("parola_intera":false,"provenienza":"Manuale"}})");
  EXPECT_EQ(
      doppione,
      Risposta(std::unexpected(std::string("il termine 'Progetto Aurora' è già presente nel vocabolario"))));
  // An entry may also come as an array with its values in field order, here all eight. A term made
  // only of spaces counts as empty.
  EXPECT_EQ(chiama("add_vocabulary_term", R"({"voce":["  ",[],"Nome","it",0,null,false,"Manuale"]})"),
            Risposta(std::unexpected(std::string("il termine non può essere vuoto"))));
  EXPECT_EQ(contenuto_di(file()), scritto);

  // An update stores the entry as sent, but for the time of the change.
  json::Ordinato cambiata = aggiunta;
  cambiata["termine"] = "Progetto Borea";
  cambiata["creato_il"] = "2001-02-03T04:05:06Z";
  cambiata["modificato_il"] = "2001-02-03T04:05:06Z";
  cambiata["rilevamenti"] = 42;
  cambiata["modalita"] = "Esatta";
  cambiata["note"] = "rinominato";
  const std::string prima_di_cambiare = adesso_iso();
  EXPECT_EQ(chiama("update_vocabulary_term", R"({"voce":)" + json::scrivi(cambiata) + "}"), nulla_);
  // The new stamp is checked against the two clock readings, then set to the value that was sent,
  // so that one comparison covers all the other fields, creato_il and rilevamenti included.
  json::Ordinato letta = elenco()["voci"][0];
  EXPECT_LE(prima_di_cambiare, std::string(letta["modificato_il"]));
  EXPECT_LE(std::string(letta["modificato_il"]), adesso_iso());
  letta["modificato_il"] = "2001-02-03T04:05:06Z";
  EXPECT_EQ(letta, cambiata);

  // Carries two errors at once, an unknown id and an empty term. The answer names the id, which
  // fixes the order in which they are reported.
  json::Ordinato ignota = cambiata;
  ignota["id"] = "zz";
  ignota["termine"] = "";
  const std::string cambiato = contenuto_di(file());
  EXPECT_EQ(chiama("update_vocabulary_term", R"({"voce":)" + json::scrivi(ignota) + "}"),
            Risposta(std::unexpected(std::string("voce con id 'zz' non trovata"))));
  EXPECT_EQ(contenuto_di(file()), cambiato);

  // Enabling changes nothing else; the suggestions leave out what the vocabulary knows.
  const std::string prima = json::scrivi(elenco());
  EXPECT_EQ(chiama("set_vocabulary_term_enabled", fmt::format(R"({{"id":"{}","enabled":false}})", id)),
            nulla_);
  json::Ordinato spenta = elenco();
  EXPECT_EQ(spenta["voci"][0]["attivo"], false);
  spenta["voci"][0]["attivo"] = true;
  EXPECT_EQ(json::scrivi(spenta), prima);
  // The stored entry is still switched off here, since only the local copy was set back. Its term
  // is left out all the same, and just "Torino" remains; a max of 0 gives an empty list, not an
  // error.
  EXPECT_EQ(chiama("suggest_vocabulary_terms", R"({"text":"Il Progetto Borea di Torino","max":5})"),
            Risposta(R"([{"termine":"Torino","occorrenze":1}])"));
  EXPECT_EQ(chiama("suggest_vocabulary_terms", R"({"text":"Il Progetto Borea di Torino","max":0})"),
            Risposta("[]"));

  // Both commands get the same text, so the delete also receives an "enabled" key it has no use
  // for; it still answers about the id.
  for (const char* nome : {"delete_vocabulary_term", "set_vocabulary_term_enabled"}) {
    EXPECT_EQ(chiama(nome, R"({"id":"ZZ","enabled":true})"),
              Risposta(std::unexpected(std::string("voce con id 'ZZ' non trovata"))))
        << nome;
  }
  EXPECT_EQ(chiama("delete_vocabulary_term", fmt::format(R"({{"id":"{}"}})", id)), nulla_);
  EXPECT_EQ(chiama("list_vocabulary", "{}"), Risposta(R"({"schema_version":1,"voci":[]})"));
}

TEST_F(ComandiVocabolario, FileIlleggibile) {
  // A key made just for this test, so a file written with it is well formed but can't be decrypted
  // by the bench.
  const crypto::Chiave altra = crypto::generate_key();
  vocabulary::Vocabolario altrove;
  altrove.voci = {prova::voce("a", "Neri")};
  struct Caso {
    const char* nome;
    std::function<void()> prepara;
    std::string errore;
  };
  // The two cases fail at different stages: the first file has the right format and fails at
  // decryption, the second is refused for its format. Each prepara overwrites the file of the case
  // before.
  const Caso casi[] = {
      {"altra chiave", [&] { ASSERT_TRUE(storage::preferenze::salva_json(file(), altra, altrove)); },
       "Errore di cifratura/de-cifratura: Decifratura fallita"},
      {"altri byte", [&] { scrivi_file(file(), "non cifrato"); },
       "Preferenze corrotte o manomesse: Formato del file non riconosciuto"},
  };
  for (const Caso& caso : casi) {
    std::filesystem::create_directories(file().parent_path());
    caso.prepara();
    // Read before the commands run and compared after all six: a command that changes the
    // vocabulary must not replace an unreadable file with a new one.
    const std::string byte = contenuto_di(file());
    for (const Chiamata& chiamata : TUTTE) {
      EXPECT_EQ(chiama(chiamata.nome, chiamata.argomenti), Risposta(std::unexpected(caso.errore)))
          << caso.nome << ": " << chiamata.nome;
    }
    EXPECT_EQ(contenuto_di(file()), byte) << caso.nome;
  }
}

TEST_F(ComandiVocabolario, SenzaChiave) {
  // A separate bench, built from a default OrigineDati instead of the fixture's folder; all six
  // commands must give the same answer on it.
  prova::Banco senza_chiave{OrigineDati{}};
  for (const Chiamata& chiamata : TUTTE) {
    EXPECT_EQ(senza_chiave.chiama(chiamata.nome, chiamata.argomenti),
              Risposta(std::unexpected(std::string("Chiave locale non disponibile."))))
        << chiamata.nome;
  }
}

// Malformed arguments are refused before the file is read: a damaged file would answer otherwise.
TEST_F(ComandiVocabolario, ArgomentiRifiutati) {
  std::filesystem::create_directories(file().parent_path());
  scrivi_file(file(), "non cifrato");
  struct Caso {
    const char* nome;
    const char* argomenti;
    const char* errore;  // the answer begins with it
  };
  // Objects are refused for the first required field missing: with only id and termine, that is
  // alias. Arrays are refused by length, 7 values for 8 and 13 for 14. For max only the prefix is
  // pinned, so the reason after it may vary.
  const Caso casi[] = {
      {"add_vocabulary_term",
       R"({"voce":{"termine":"x","alias":[],"categoria":"Nome","lingua":"it","priorita":0,"provenienza":"Manuale"}})",
       "invalid args `voce` for command `add_vocabulary_term`: missing field `parola_intera`"},
      {"add_vocabulary_term", R"({"voce":["x",[],"Nome","it",0,null,false]})",
       "invalid args `voce` for command `add_vocabulary_term`: invalid length 7, expected struct NuovaVoce "
       "with 8 "
       "elements"},
      {"update_vocabulary_term", R"({"voce":{"id":"a","termine":"x"}})",
       "invalid args `voce` for command `update_vocabulary_term`: missing field `alias`"},
      {"update_vocabulary_term",
       R"({"voce":["a","x",[],"Nome","it",0,null,true,"c","m","Manuale","Esatta",false]})",
       "invalid args `voce` for command `update_vocabulary_term`: invalid length 13, expected struct "
       "VoceVocabolario with 14 elements"},
      {"suggest_vocabulary_terms", R"({"text":"Paolo","max":-1})",
       "invalid args `max` for command `suggest_vocabulary_terms`: "},
  };
  for (const Caso& caso : casi) {
    const Risposta risposta = chiama(caso.nome, caso.argomenti);
    // Stops the test if a command succeeds, because error() may be read only from a refused
    // answer.
    ASSERT_FALSE(risposta) << caso.argomenti;
    EXPECT_TRUE(risposta.error().starts_with(caso.errore)) << risposta.error();
  }
}

}  // namespace
}  // namespace mirvessa::desktop
