/*
 * These tests pin down how an update announcement is parsed, turned into signed bytes, judged and
 * matched against its downloaded package, and how the updater's state is written and read back.
 * The evaluation tests share one path: manifest() builds an acceptable announcement, a test
 * changes fields, firmato() signs the result, valuta() judges it against fixed installation data,
 * and errore() turns the outcome into text. Changes must come before signing unless a broken
 * signature is the point of the case. Expected messages are compared in full, so rewording one in
 * the updater means changing it here too.
 */
#include "updater/updater.h"

#include <gtest/gtest.h>

#include "crypto/capacita.h"
#include "crypto/hex.h"

namespace mirvessa::updater {
namespace {

namespace f = crypto::firma;

// A computed seed keeps the key pair the same on every run: byte i is i * 7 + 3, giving 3, 10, 17
// and so on.
const f::Seme SEME_DI_PROVA = [] {
  f::Seme seme{};
  for (std::size_t i = 0; i < seme.size(); ++i) seme[i] = static_cast<std::uint8_t>(i * 7 + 3);
  return seme;
}();
// Derived from the seed above, so it must stay below it: constants of one source file are
// initialised in order of definition.
const f::ChiavePubblica CHIAVE_DI_PROVA = f::chiave_pubblica_da_privata(SEME_DI_PROVA);
// The version cases are chosen around this value: 0.4.9 is older, 0.5.0 equal, 0.6.0 newer.
const Versione INSTALLATA{0, 5, 0};

// The baseline passes every check made by valuta() with its default arguments, so a refusal in a
// test comes from the field that test changed. Sequence, expiry, key id and revocations keep their
// defaults. The size of 3 is also what the package test relies on for "abc".
ManifestAggiornamento manifest(std::string versione = "0.6.0") {
  ManifestAggiornamento m;
  m.versione = std::move(versione);
  m.canale = Canale::Stabile;
  m.piattaforma = "linux-x86_64";
  m.url = "http://127.0.0.1:1/p.deb";
  m.impronta = "ab";
  m.dimensione = 3;
  m.note = "n";
  return m;
}

// Signs the canonical bytes of the manifest as it is at the time of the call, under the update
// context. A field changed in the returned document no longer matches the signature.
ManifestFirmato firmato(const ManifestAggiornamento& m) {
  return {m, f::firma(f::ContestoFirma::Aggiornamenti, SEME_DI_PROVA, f::byte_di(*contenuto_firmato(m)))};
}

// By default nothing has been accepted before (sequence 0), no key is withdrawn and there is no
// current time, which leaves expiry out of the judgement.
std::expected<Versione, ErroreAggiornamento> valuta(const ManifestFirmato& doc, std::uint64_t sequenza = 0,
                                                    std::vector<std::string> ritirate = {},
                                                    std::optional<std::uint64_t> adesso = std::nullopt) {
  return valuta_aggiornamento_completo(doc, std::span(&CHIAVE_DI_PROVA, 1), INSTALLATA, Canale::Stabile,
                                       "linux-x86_64", sequenza, ritirate, adesso);
}

// Gives success and failure one textual form, so a single comparison covers both, and an
// unexpected acceptance shows its version in the test output.
std::string errore(const std::expected<Versione, ErroreAggiornamento>& esito) {
  return esito ? "accettato " + esito->testo() : esito.error().testo();
}

TEST(Versione, Interpreta) {
  // White space at the ends, one leading plus sign and leading zeros do not change the version
  // read.
  for (const char* buona : {" 1.2.3\n", "+1.02.3", "1.2.3"}) {
    EXPECT_EQ(Versione::interpreta(buona), (Versione{1, 2, 3})) << buona;
  }
  // The largest 32-bit value is still accepted; one more, 4294967296, is among the refused texts
  // below.
  EXPECT_EQ(Versione::interpreta("4294967295.0.0"), (Versione{4294967295u, 0, 0}));
  for (const char* cattiva : {"1.2", "1.2.3.4", "1.2.3.", "1.2.3-beta", "1. 2.3", "v1.2.3", "4294967296.0.0",
                              "1..3", "++1.2.3", "", "1.2.3 x"}) {
    EXPECT_FALSE(Versione::interpreta(cattiva)) << cattiva;
  }
  // The text is rebuilt from the parsed numbers, so the leading zeros of the input are lost.
  EXPECT_EQ(Versione::interpreta("01.002.3")->testo(), "1.2.3");
}

TEST(Manifest, ByteFirmatiEValoriPredefiniti) {
  // Sequence, issue time, expiry, key id and revocations are left out here and must still read
  // successfully. Reading does not verify the signature either: "00" is accepted at this stage.
  const auto letto = ManifestFirmato::leggi(
      R"({"manifest":{"versione":"0.6.0","canale":"stabile","piattaforma":"linux-x86_64","url":"http://127.0.0.1:1/p.deb","impronta":"ab","dimensione":3,"note":"n"},"firma":"00"})");
  ASSERT_TRUE(letto) << letto.error().testo();
  // The omitted fields reappear with their defaults, in a fixed key order and without spaces.
  // Signatures cover exactly these bytes, so a change of order, default or spacing would
  // invalidate existing ones.
  EXPECT_EQ(
      *contenuto_firmato(letto->manifest),
      R"({"sequenza":0,"emesso_il":"","scade_il":0,"id_chiave":"","versione":"0.6.0","canale":"stabile",)"
      R"("piattaforma":"linux-x86_64","url":"http://127.0.0.1:1/p.deb","impronta":"ab","dimensione":3,)"
      R"("note":"n","revocate":[]})");
  ManifestAggiornamento speciale = manifest();
  speciale.note = "a/b \"c\" \\ \t\x01 — è";
  EXPECT_NE(contenuto_firmato(speciale)->find(R"("note":"a/b \"c\" \\ \t\u0001 — è")"), std::string::npos);

  // In order: version missing, channel name in the wrong case, negative size, repeated key,
  // signature missing, and an empty manifest with text after the document.
  for (
      const char* rotto : {
          R"({"manifest":{"canale":"stabile","piattaforma":"p","url":"u","impronta":"i","dimensione":3,"note":"n"},"firma":""})",
          R"({"manifest":{"versione":"1","canale":"Stabile","piattaforma":"p","url":"u","impronta":"i","dimensione":3,"note":"n"},"firma":""})",
          R"({"manifest":{"versione":"1","canale":"stabile","piattaforma":"p","url":"u","impronta":"i","dimensione":-3,"note":"n"},"firma":""})",
          R"({"manifest":{"versione":"1","versione":"2","canale":"stabile","piattaforma":"p","url":"u","impronta":"i","dimensione":3,"note":"n"},"firma":""})",
          R"({"manifest":{"versione":"1","canale":"stabile","piattaforma":"p","url":"u","impronta":"i","dimensione":3,"note":"n"}})",
          R"({"manifest":{}, "firma":""} x)",
      }) {
    EXPECT_FALSE(ManifestFirmato::leggi(rotto)) << rotto;
  }
}

TEST(Valutazione, FirmaRitiriSequenzaScadenza) {
  EXPECT_EQ(errore(valuta(firmato(manifest()))), "accettato 0.6.0");
  // The signature itself is good, but with an empty key list no key can recognise it.
  EXPECT_EQ(errore(valuta_aggiornamento_completo(firmato(manifest()), {}, INSTALLATA, Canale::Stabile,
                                                 "linux-x86_64", 0, {}, std::nullopt)),
            "La firma dell'aggiornamento non è valida (nessuna chiave autorizzata la riconosce). "
            "L'aggiornamento non "
            "viene installato.");

  // Reordered, re-spaced, with an extra key: the same canonical bytes, still verified.
  const ManifestFirmato originale = firmato(manifest());
  // Verification works on bytes rebuilt from the parsed fields, not on the text received, so
  // layout, key order and unknown keys have no effect.
  const auto riordinato = ManifestFirmato::leggi(
      R"({ "firma" : ")" + originale.firma +
      R"(", "altro": 1, "manifest" : { "note":"n", "dimensione":3, "impronta":"ab", "url":"http://127.0.0.1:1/p.deb",
      "piattaforma":"linux-x86_64", "canale":"stabile", "versione":"0.6.0", "nuovo": [] } })");
  ASSERT_TRUE(riordinato);
  EXPECT_EQ(errore(valuta(*riordinato)), "accettato 0.6.0");
  ManifestFirmato alterato = originale;
  alterato.manifest.note = "m";
  EXPECT_EQ(valuta(alterato).error().tipo(), ErroreAggiornamento::Tipo::FirmaNonValida);
  ManifestFirmato malformato = originale;
  // The signature text is taken strictly: even a trailing newline makes it invalid, whereas the
  // package digest below tolerates one.
  malformato.firma += "\n";
  EXPECT_EQ(valuta(malformato).error().tipo(), ErroreAggiornamento::Tipo::FirmaNonValida);

  ManifestAggiornamento sette = manifest();
  // The sequence must exceed the highest one already accepted: with 7 seen, 7 is refused and 8
  // passes.
  sette.sequenza = 7;
  EXPECT_EQ(
      errore(valuta(firmato(sette), 7)),
      "L'aggiornamento proposto ha numero 7, ma ne è già stato accettato uno con numero 7. Non viene "
      "installato: "
      "potrebbe essere un annuncio vecchio riproposto, che non contiene le revoche decise nel frattempo.");
  sette.sequenza = 8;
  EXPECT_TRUE(valuta(firmato(sette), 7));
  // Zero against zero is accepted, unlike 7 against 7, so an unnumbered announcement passes while
  // no numbered one has been seen.
  EXPECT_TRUE(valuta(firmato(manifest()), 0));

  ManifestAggiornamento scade = manifest();
  // The expiry instant itself is still valid: 1000 passes at 1000 and fails at 1001. Without a
  // current time the same manifest is accepted.
  scade.scade_il = 1000;
  EXPECT_TRUE(valuta(firmato(scade), 0, {}, 1000));
  EXPECT_EQ(errore(valuta(firmato(scade), 0, {}, 1001)),
            "L'annuncio di aggiornamento è scaduto (1000, adesso 1001). Non viene installato.");
  EXPECT_TRUE(valuta(firmato(scade), 0, {}, std::nullopt));

  ManifestAggiornamento chiave = manifest();
  // A withdrawn key id is refused even though the signature verifies.
  chiave.id_chiave = "k1";
  EXPECT_EQ(errore(valuta(firmato(chiave), 0, {"k1"})),
            "L'aggiornamento è firmato con la chiave k1, che è stata ritirata.");
  // An announcement without a key id is not caught by an empty entry in the withdrawn list.
  EXPECT_TRUE(valuta(firmato(manifest()), 0, {""}));
}

TEST(Valutazione, PiattaformaCanaleVersioni) {
  ManifestAggiornamento m = manifest();
  // Several fields are wrong at once, and repairing them one by one shows the order of the checks:
  // platform, then channel, then version syntax.
  m.piattaforma = "linux-arm64";
  m.canale = Canale::BetaPubblica;
  EXPECT_EQ(errore(valuta(firmato(m))),
            "L'aggiornamento è per linux-arm64, questa installazione è linux-x86_64.");
  m.piattaforma = "linux-x86_64";
  m.versione = "boh";
  EXPECT_EQ(errore(valuta(firmato(m))),
            "L'aggiornamento appartiene al canale beta-pubblica ma è stato richiesto stabile.");
  m.canale = Canale::Stabile;
  EXPECT_EQ(errore(valuta(firmato(m))), "Numero di versione non interpretabile: boh");

  struct Caso {
    std::string versione;
    std::string atteso;
  };
  // Components compare as numbers: 0.10.0 is newer than 0.5.0, although it would sort before it as
  // text.
  const Caso casi[] = {
      {"0.5.0", "La versione 0.5.0 è già installata."},
      {"0.4.9",
       "L'aggiornamento proposto (0.4.9) è precedente alla versione installata (0.5.0). Non viene "
       "installato: "
       "una versione precedente potrebbe contenere difetti già corretti."},
      {"0.10.0", "accettato 0.10.0"},
      {"1.0.0", "accettato 1.0.0"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(errore(valuta(firmato(manifest(caso.versione)))), caso.atteso);

  ManifestAggiornamento revocata = manifest("1.2.3");
  // Revocations match by parsed version, so "01.2.3" withdraws 1.2.3, and the unreadable entry "x"
  // does not stop the search.
  revocata.revocate = {"x", "01.2.3"};
  EXPECT_EQ(errore(valuta(firmato(revocata))),
            "La versione 1.2.3 è stata ritirata e non può essere installata.");
}

TEST(Pacchetto, DimensionePrimaDellImpronta) {
  ManifestAggiornamento m = manifest();
  // The digest of "abc" in upper case with a trailing newline: neither difference prevents the
  // match.
  m.impronta = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\n";
  const auto byte = [](std::string_view t) { return f::byte_di(t); };
  EXPECT_TRUE(verifica_pacchetto(byte("abc"), m));
  // Two bytes against the declared three: the size is reported, although the digest would differ
  // as well.
  EXPECT_EQ(verifica_pacchetto(byte("ab"), m).error().testo(),
            "Il file scaricato ha dimensione 2 invece di 3.");
  // The length is right, so the digest decides. The message quotes the expected digest as the
  // manifest holds it, newline included.
  EXPECT_EQ(verifica_pacchetto(byte("abd"), m).error().testo(),
            "Il file scaricato non corrisponde a quello firmato (attesa "
            "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD\n, calcolata " +
                crypto::hex_di(crypto::capacita::digest_di("abd")) + "). Non viene installato.");
}

TEST(Stato, AndataERitorno) {
  EXPECT_EQ(json::testo_json(StatoAggiornamenti{12}), R"({"sequenza_massima_vista":12})");
  EXPECT_EQ(json::leggi<StatoAggiornamenti>(*json::analizza(R"({"sequenza_massima_vista":12})"))
                ->sequenza_massima_vista,
            12u);
  // A missing counter is an error and is not read as zero.
  EXPECT_FALSE(json::leggi<StatoAggiornamenti>(*json::analizza("{}")));
}

}  // namespace
}  // namespace mirvessa::updater
