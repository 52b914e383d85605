/*
 * Takes packs through the loader's steps and compares the outcome, often the whole error text,
 * with tables of cases. The pack usually starts freshly signed with the test key; a case then
 * spoils something and checks which step objects and with what words. Reading comes first, then
 * opening, then verifying: the signature covers the opened content, so an encrypted pack must be
 * decrypted before its signature can hold. The signed bytes, the fingerprint and the message texts
 * are pinned literally, so a change to one of them shows up here.
 */
#include "dictionaries/pacchetto.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "dictionaries/dizionario.h"
#include "pacchetti_di_prova.h"

namespace mirvessa::dictionaries::pacchetto {
namespace {

using prova::chiave_pubblica_di_prova;
using prova::pacchetto_di_prova;

// A dictionary with no patterns is enough for signing and reading. A case below overwrites byte 1,
// the quote after the brace, so that byte must not already be an apostrophe.
constexpr std::string_view CONTENUTO =
    R"({"id":"d","name":"Prova","version":"1","language":"it","description":"x","patterns":[]})";

// Expected whenever the signature is well formed but no given key confirms it, an empty list of
// keys included.
const std::string FIRMA_NON_VALIDA =
    "La firma non è valida per questo contenuto: il file potrebbe essere stato alterato o firmato da una "
    "chiave "
    "non autorizzata";

// Fixes the running version at 0.5.0 and refuses unsigned packs, so that cases differ only in the
// pack and the trusted keys.
std::expected<void, PacchettoError> verifica(const PacchettoDizionario& pacchetto,
                                             std::vector<crypto::firma::ChiavePubblica> chiavi = {
                                                 chiave_pubblica_di_prova()}) {
  return verifica_pacchetto(pacchetto, chiavi, "0.5.0", /*accetta_non_firmati=*/false);
}

// Turns success into "ok" so that one string comparison covers both outcomes and a failure prints
// the message received.
std::string testo_errore(const std::expected<void, PacchettoError>& esito) {
  return esito ? "ok" : esito.error().testo();
}

TEST(Pacchetto, ImprontaEVersioni) {
  // The fingerprint is sixteen lower-case hex digits, for empty content too. Packs carry it inside
  // their signed manifest, so another algorithm would make existing packs fail verification.
  EXPECT_EQ(impronta_contenuto(""), "cbf29ce484222325");
  EXPECT_EQ(impronta_contenuto("a"), "af63dc4c8601ec8c");

  struct Caso {
    const char* minima;
    bool sufficiente;
  };
  // Versions compare as three numbers, and a part that is missing or unreadable counts as 0. So
  // "abc" asks for 0.0.0 and "1" for 1.0.0, while blanks around a part and a leading plus are
  // accepted. 4294967295 still fits 32 bits and is too high for 0.5.0; 4294967296 does not fit,
  // becomes 0 and passes.
  const Caso casi[] = {
      {"0.5", true},  {"0.5.0", true}, {"0.4.99.7", true},       {"0.5.0-beta", true},
      {"abc", true},  {"+0.+5", true}, {"0.5.4294967296", true}, {"0.5.1", false},
      {"0.6", false}, {"1", false},    {" 0 . 6 ", false},       {"0.5.4294967295", false},
  };
  for (const Caso& caso : casi)
    EXPECT_EQ(versione_sufficiente("0.5.0", caso.minima), caso.sufficiente) << caso.minima;
  // A fourth part is ignored; a negative number, an empty part and a lone sign each give 0.
  EXPECT_EQ(parti("1.2.3.4"), (std::array<std::uint32_t, 3>{1, 2, 3}));
  EXPECT_EQ(parti("-1..+"), (std::array<std::uint32_t, 3>{0, 0, 0}));
}

TEST(Pacchetto, VerificaNellOrdineDeiControlli) {
  struct Caso {
    const char* descrizione;
    std::function<void(PacchettoDizionario&)> cambia;
    std::string atteso;  // "ok", the whole text, or its start when it ends with ": "
  };
  // The expected text shows which check speaks first when several would fail. A signature made
  // only of blanks counts as unsigned, whereas a good one followed by a newline is malformed. The
  // manifest changes leave the signature well formed but no longer matching; an empty note differs
  // from an absent one because the latter is signed as null.
  const Caso casi[] = {
      {"intatto", [](PacchettoDizionario&) {}, "ok"},
      {"formato 2 con tutto il resto sbagliato",
       [](PacchettoDizionario& p) {
         // Spoils version, content and signature as well, so the format message proves that the
         // format is checked before them.
         p.manifest.versione_formato = 2;
         p.manifest.app_minima = "9";
         p.contenuto += " ";
         p.firma.clear();
       },
       "Formato del pacchetto non supportato: trovato 2, atteso 1"},
      {"troppo nuovo e alterato",
       [](PacchettoDizionario& p) {
         // The leading blank does not stop the comparison, but the message quotes the value as
         // written, hence the two spaces in the expected text.
         p.manifest.app_minima = " 0.6";
         p.contenuto += " ";
       },
       "Questo dizionario richiede Mirvessa  0.6 o successivo (versione corrente 0.5.0)"},
      {"impronta in maiuscolo",
       [](PacchettoDizionario& p) {
         // The fingerprint is compared with its case. Changing the manifest also breaks the
         // signature, so this message shows that the fingerprint is checked before the signature
         // is.
         for (char& c : p.manifest.impronta_contenuto) c = static_cast<char>(std::toupper(c));
       },
       "Il contenuto del dizionario non corrisponde a quello dichiarato: il file è stato alterato"},
      {"firma vuota", [](PacchettoDizionario& p) { p.firma = " \t"; },
       "Il dizionario non è firmato e questa versione di Mirvessa accetta solo dizionari firmati"},
      {"firma seguita da un a capo", [](PacchettoDizionario& p) { p.firma += "\n"; }, "Firma malformata: "},
      {"settore cambiato", [](PacchettoDizionario& p) { p.manifest.settore = "finanza"; }, FIRMA_NON_VALIDA},
      {"licenza cambiata", [](PacchettoDizionario& p) { p.manifest.licenza += "."; }, FIRMA_NON_VALIDA},
      {"pubblicazione cambiata", [](PacchettoDizionario& p) { p.manifest.pubblicato_il = "2026-02-01"; },
       FIRMA_NON_VALIDA},
      {"canale cambiato", [](PacchettoDizionario& p) { p.manifest.canale = Canale::Beta; }, FIRMA_NON_VALIDA},
      {"note vuota invece di assente", [](PacchettoDizionario& p) { p.manifest.note = ""; },
       FIRMA_NON_VALIDA},
      {"un byte del contenuto",
       [](PacchettoDizionario& p) {
         p.contenuto[1] = '\'';
         // Redone so that the altered content passes the fingerprint check and only the signature
         // can reveal the change.
         p.manifest.impronta_contenuto = impronta_contenuto(p.contenuto);
       },
       FIRMA_NON_VALIDA},
  };
  for (const Caso& caso : casi) {
    // Signed anew for each case and changed afterwards, so the signature covers the intact values
    // and no case inherits another's change.
    PacchettoDizionario pacchetto = pacchetto_di_prova(std::string(CONTENUTO));
    caso.cambia(pacchetto);
    const std::string ottenuto = testo_errore(verifica(pacchetto));
    if (caso.atteso.ends_with(": ")) {
      EXPECT_TRUE(ottenuto.starts_with(caso.atteso)) << caso.descrizione << ": " << ottenuto;
    } else {
      EXPECT_EQ(ottenuto, caso.atteso) << caso.descrizione;
    }
  }
}

TEST(Pacchetto, ChiaviFidateEPacchettiNonFirmati) {
  const PacchettoDizionario firmato = pacchetto_di_prova(std::string(CONTENUTO));
  const crypto::firma::ChiavePubblica altra =
      *trentadue_byte_da_hex("1979e11eb5e8963ab8c607df33acc3c465bd53749c8488e79862e1e235a48769");
  EXPECT_EQ(testo_errore(verifica(firmato, {})), FIRMA_NON_VALIDA);
  EXPECT_EQ(testo_errore(verifica(firmato, {altra})), FIRMA_NON_VALIDA);
  // A key that does not match is no final answer: the next one is tried.
  EXPECT_EQ(testo_errore(verifica(firmato, {altra, chiave_pubblica_di_prova()})), "ok");
  // The error of the last key tried: here one that is no point of the curve.
  crypto::firma::ChiavePubblica non_punto{};
  non_punto.fill(0xff);
  const auto esito = verifica(firmato, {chiave_pubblica_di_prova(), non_punto});
  EXPECT_TRUE(esito);
  // With the unusable key alone, the underlying signature error must remain reachable through the
  // pack error, not just its text.
  const auto rifiutato = verifica_pacchetto(firmato, std::vector{non_punto}, "0.5.0", false);
  ASSERT_FALSE(rifiutato);
  EXPECT_EQ(rifiutato.error().errore_firma()->tipo(), crypto::firma::FirmaError::Tipo::ChiaveNonValida);

  PacchettoDizionario non_firmato = firmato;
  non_firmato.firma = "  ";
  // An unsigned pack needs no trusted key once the flag allows it.
  EXPECT_TRUE(verifica_pacchetto(non_firmato, {}, "0.5.0", /*accetta_non_firmati=*/true));
}

TEST(Pacchetto, ByteFirmati) {
  ManifestPacchetto manifest = prova::manifest_di_prova("c");
  // Mixes characters that JSON escapes (quote, backslash, 0x01, newline) with ones that must stay
  // raw (0x7f, slash, è).
  manifest.id = "a\"b\\c\x01\x7f/è\n";
  const auto firmati = contenuto_da_firmare(manifest, "c");
  ASSERT_TRUE(firmati);
  // The signed bytes are the compact manifest in fixed field order, a zero byte, then the content.
  // Any other escaping, order or spacing would invalidate signatures already made. The 0x7f sits
  // in an ordinary literal because raw ones do not interpret escapes, and the zero byte is built
  // by count because a C string would end at it.
  const std::string atteso =
      R"({"versione_formato":1,"id":"a\"b\\c\u0001)"
      "\x7f"
      R"(/è\n","nome":"Prova","versione":"1.0","lingua":"it","settore":"sanità","pubblicato_il":"2026-01-31",)"
      R"("app_minima":"0.5.0","canale":"Stable","impronta_contenuto":")" +
      impronta_contenuto("c") + R"(","licenza":"uso interno","note":null})" + std::string(1, '\0') + "c";
  EXPECT_EQ(std::string(firmati->begin(), firmati->end()), atteso);

  // A note given as null reads as an absent one, so both sign alike.
  PacchettoDizionario firmato = pacchetto_di_prova(std::string(CONTENUTO));
  std::string testo = prova::testo_pacchetto(firmato);
  // Inserts the null just before the brace that closes the manifest, which works because the
  // content field follows it directly in the written text.
  const std::string con_null = testo.substr(0, testo.find(R"(},"contenuto")")) + R"(,"note":null)" +
                               testo.substr(testo.find(R"(},"contenuto")"));
  const auto letto = leggi_pacchetto(con_null);
  ASSERT_TRUE(letto) << letto.error().testo();
  EXPECT_EQ(*letto, firmato);
  EXPECT_TRUE(verifica(*letto));
}

TEST(Pacchetto, Lettura) {
  const PacchettoDizionario firmato = pacchetto_di_prova(std::string(CONTENUTO));
  const std::string testo = prova::testo_pacchetto(firmato);
  struct Caso {
    std::string testo;
    std::string errore;  // empty: read; else a part of the reader's message
  };
  // A manifest may also be an array in field order. All twelve entries are needed, the null note
  // included: the case with eleven is refused.
  const std::string manifest_array =
      R"([1,"i","n","v","l","s","p","0.5","Partner","0000000000000000","lic",null])";
  // Unknown fields are ignored and the encrypted flag may be left out, but not given as null. As
  // an array the pack takes three or four entries, not five. Repeated fields, a channel in the
  // wrong case and text after the object are errors.
  const Caso casi[] = {
      {testo, ""},
      {R"({"manifest":)" + manifest_array + R"(,"contenuto":"{}","firma":"","extra":1})", ""},
      {"[" + manifest_array + R"(,"{}",""])", ""},
      {"[" + manifest_array + R"(,"{}","",true])", ""},
      {"[" + manifest_array + R"(,"{}","",true,1])", "struct PacchettoDizionario"},
      {R"({"manifest":[1,"i","n","v","l","s","p","0.5","Stable","0","lic"],"contenuto":"","firma":""})",
       "struct ManifestPacchetto"},
      {R"({"manifest":)" + manifest_array + R"(,"contenuto":{},"firma":""})", "a string"},
      {R"({"manifest":)" + manifest_array + R"(,"contenuto":"","firma":"","cifrato":null})", "a boolean"},
      {R"({"manifest":)" + manifest_array + R"(,"contenuto":""})", "missing field `firma`"},
      {R"({"manifest":)" + manifest_array + R"(,"contenuto":"","firma":"","firma":""})",
       "duplicate field `firma`"},
      {R"({"manifest":[1,"i","n","v","l","s","p","0.5","stable","0","lic",null],"contenuto":"","firma":""})",
       "variant"},
      {testo + "{}", "trailing"},
  };
  for (const Caso& caso : casi) {
    const auto letto = leggi_pacchetto(caso.testo);
    if (caso.errore.empty()) {
      // The streamed message is evaluated only on failure, so error() is not called on a pack that
      // was read.
      EXPECT_TRUE(letto) << caso.testo << ": " << letto.error().testo();
    } else {
      ASSERT_FALSE(letto) << caso.testo;
      EXPECT_NE(letto.error().testo().find(caso.errore), std::string::npos) << letto.error().testo();
    }
  }
  EXPECT_EQ(leggi_pacchetto(testo), firmato);
}

TEST(Pacchetto, Apertura) {
  const PacchettoDizionario chiaro = pacchetto_di_prova(std::string(CONTENUTO));
  const PacchettoDizionario cifrato = prova::cifrato(chiaro);
  const crypto::Chiave giusta = prova::chiave_apertura_di_prova();
  crypto::Chiave sbagliata = giusta;
  // One flipped bit keeps the key's length valid, so only decryption itself can refuse it.
  sbagliata[0] ^= 1;

  PacchettoDizionario non_cifrato = chiaro;
  // A pack that is not encrypted opens with or without a key and stays unchanged.
  EXPECT_TRUE(decifra_pacchetto(non_cifrato, nullptr));
  EXPECT_TRUE(decifra_pacchetto(non_cifrato, &giusta));
  EXPECT_EQ(non_cifrato, chiaro);

  PacchettoDizionario involucro_rotto = cifrato;
  involucro_rotto.contenuto = R"({"ciphertext":[1],"nonce":[1,2]})";
  PacchettoDizionario non_testo = chiaro;
  non_testo.cifrato = true;
  // Properly encrypted bytes that are not UTF-8: decryption succeeds and the check of the opened
  // text has to refuse them.
  const crypto::EncryptedPayload binario = crypto::encrypt(giusta, std::string_view("\xff\xfe"));
  non_testo.contenuto =
      json::scrivi(json::Ordinato{{"ciphertext", binario.ciphertext}, {"nonce", binario.nonce}});

  struct Caso {
    const PacchettoDizionario* pacchetto;
    const crypto::Chiave* chiave;
    std::string dettaglio;
  };
  const Caso casi[] = {
      {&cifrato, nullptr, "(nessuna chiave di apertura disponibile)"},
      {&cifrato, &sbagliata, "(chiave non corrispondente)"},
      {&involucro_rotto, &giusta, "(involucro illeggibile: "},
      {&non_testo, &giusta, "(contenuto non testuale)"},
  };
  for (const Caso& caso : casi) {
    // Opening works in place, so each case gets a copy to compare with the untouched pack: a
    // failed opening must leave it as it was.
    PacchettoDizionario pacchetto = *caso.pacchetto;
    const auto esito = decifra_pacchetto(pacchetto, caso.chiave);
    ASSERT_FALSE(esito) << caso.dettaglio;
    EXPECT_EQ(esito.error().tipo(), PacchettoError::Tipo::NonApribile);
    const std::string testo = esito.error().testo();
    EXPECT_TRUE(testo.starts_with("Questo dizionario non è apribile da questa versione dell'applicazione " +
                                  caso.dettaglio))
        << testo;
    EXPECT_TRUE(
        testo.ends_with("I dizionari sono legati alla versione per cui sono stati pubblicati: aggiorna "
                        "Mirvessa, oppure scarica i "
                        "dizionari corrispondenti a questa versione."));
    EXPECT_EQ(pacchetto, *caso.pacchetto);
  }

  PacchettoDizionario aperto = cifrato;
  ASSERT_TRUE(decifra_pacchetto(aperto, &giusta));
  EXPECT_EQ(aperto, chiaro);
  // The signature was made before encryption and holds again once the content is opened.
  EXPECT_TRUE(verifica(aperto));
}

// The packs of the command-line tests, signed once with the test key: they must keep verifying.
TEST(Pacchetto, FileDiProva) {
  for (const char* nome : {"d.pkg.json", "cifrato/d.pkg.json"}) {
    // Binary mode keeps line ends as stored.
    std::ifstream file(std::string(MIRVESSA_TEST_DATA_DIR) + "/" + nome, std::ios::binary);
    const std::string testo{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto pacchetto = leggi_pacchetto(testo);
    ASSERT_TRUE(pacchetto) << nome;
    const crypto::Chiave apertura = prova::chiave_apertura_di_prova();
    // The same call serves both files, since the key is simply not needed for the plain one.
    ASSERT_TRUE(decifra_pacchetto(*pacchetto, &apertura)) << nome;
    EXPECT_EQ(testo_errore(verifica(*pacchetto)), "ok") << nome;
    EXPECT_TRUE(Dictionary::from_json(pacchetto->contenuto)) << nome;
  }
}

}  // namespace
}  // namespace mirvessa::dictionaries::pacchetto
