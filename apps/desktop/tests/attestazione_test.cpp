// The attestation command through the dispatcher: its files, refusals and the organisation logo.
#include "desktop/attestazione.h"
#include "desktop/logo.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <fmt/format.h>

#include "attestazione/attestazione.h"
#include "attestazione/documento.h"
#include "banco_comandi.h"
#include "crypto/hex.h"
#include "documents/documento.h"
#include "immagini_di_prova.h"
#include "storage/base64.h"
#include "vocabolario_prova.h"

namespace mirvessa::desktop {
namespace {

namespace fs = std::filesystem;

// Adjacent raw strings, joined into one JSON array of three entities: two validated CodiceFiscale
// and one rejected, unvalidated Email. The signature test expects 2 and 2, 1 and 0, and a total of
// 3 and 2, so a rejected entity still counts as an occurrence.
constexpr std::string_view ENTITA =
    R"([{"id":"a","category":"CodiceFiscale","original_value":"x","start":0,"end":1,"source":"DeterministicRule",)"
    R"("confidence":"High","deterministically_validated":true,"review_status":"Pending","placeholder":null},)"
    R"({"id":"b","category":"CodiceFiscale","original_value":"x","start":2,"end":3,"source":"DeterministicRule",)"
    R"("confidence":"High","deterministically_validated":true,"review_status":"Pending","placeholder":null},)"
    R"({"id":"c","category":"Email","original_value":"x","start":4,"end":5,"source":"DeterministicRule",)"
    R"("confidence":"High","deterministically_validated":false,"review_status":"Rejected","placeholder":null}])";

// Returns the raw bytes. A file that does not open gives an empty string, so it is the later parse
// or comparison that fails.
std::string leggi(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void scrivi(const fs::path& file, std::string_view testo) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << testo;
}

// False stands both for an archive that does not open and for an entry that is not there, so the
// tests that expect no image first assert that the command succeeded.
bool voce_zip(const fs::path& file, const char* nome) {
  int errore = 0;
  zip_t* archivio = zip_open(file.c_str(), ZIP_RDONLY, &errore);
  if (archivio == nullptr) return false;
  const bool trovata = zip_name_locate(archivio, nome, 0) >= 0;
  zip_close(archivio);
  return trovata;
}

// Gives an empty string for a block that is neither paragraph nor heading, such as a table, so a
// wrong index fails the expectation instead of throwing as std::get would.
std::string testo_blocco(const export_::Blocco& blocco) {
  if (const auto* p = std::get_if<export_::Paragrafo>(&blocco)) return p->testo;
  if (const auto* t = std::get_if<export_::Titolo>(&blocco)) return t->testo;
  return {};
}

// Each test gets a new bench, and a document already written in the directory where its outputs
// go. The command is called by name with JSON text, so the reading of its arguments is exercised
// too.
class ComandoAttestazione : public testing::Test {
 protected:
  explicit ComandoAttestazione(ImpostazioniEsecuzione impostazioni = {})
      : banco_(dati_.origine(), std::move(impostazioni)) {
    // The signature test hashes this same text, so the two literals must change together.
    scrivi(documento_, "Contratto di prova.");
  }

  // An empty `documento` means the fixture's contract. The doubled braces are fmt escapes for
  // single ones. Paths go into the JSON as they are, so they must hold no quote or backslash.
  Risposta crea(const fs::path& attestazione, std::string_view formato = "pdf",
                const fs::path& documento = {}) {
    return banco_.chiama(
        "crea_attestazione",
        fmt::format(R"({{"percorsoDocumento":"{}","percorsoAttestazione":"{}","formato":"{}",)"
                    R"("daOcr":false,"revisionato":false,"entities":{}}})",
                    (documento.empty() ? documento_ : documento).string(), attestazione.string(), formato,
                    ENTITA));
  }

  // The declaration order matters: banco_ and uscite_ are built from dati_, and documento_ from
  // uscite_. On destruction the bench goes before the data it was opened on.
  prova::DatiDiProva dati_;
  prova::Banco banco_;
  fs::path uscite_ = dati_.cartella();
  fs::path documento_ = uscite_ / "contratto.txt";
};

TEST_F(ComandoAttestazione, FileDatiAccantoEFirmaVerificabile) {
  struct Caso {
    std::string leggibile;
    std::string dati;
  };
  // The data file takes the readable one's name with the last extension replaced by .json, so
  // "a.b.pdf" gives "a.b.json". For "x.json" that would be the same file, and .json is appended
  // instead. The first two cases share "a.json", so the second call must succeed with that file
  // already there.
  const Caso casi[] = {
      {"a.pdf", "a.json"}, {"a", "a.json"}, {"a.b.pdf", "a.b.json"}, {"x.json", "x.json.json"}};
  for (const Caso& caso : casi) {
    const auto risposta = crea(uscite_ / caso.leggibile);
    ASSERT_TRUE(risposta) << risposta.error();
    EXPECT_EQ(*risposta, json::scrivi(json::Ordinato((uscite_ / caso.dati).string()))) << caso.leggibile;
    EXPECT_TRUE(fs::exists(uscite_ / caso.leggibile));
  }

  const auto salvato = json::Ordinato::parse(leggi(uscite_ / "a.json"));
  const auto& contenuto = salvato["contenuto"];
  EXPECT_EQ(contenuto["nome_documento"], "contratto.txt");
  EXPECT_EQ(contenuto["impronta_documento"],
            attestazione::impronta(crypto::firma::byte_di("Contratto di prova.")));
  EXPECT_EQ(contenuto["totale_occorrenze"], 3);
  EXPECT_EQ(contenuto["provenienza"], "TestoDelDocumento");
  // The same key, the same identity and public key at every call.
  const auto altro = json::Ordinato::parse(leggi(uscite_ / "a.b.json"));
  EXPECT_EQ(altro["contenuto"]["installazione"], contenuto["installazione"]);
  EXPECT_EQ(altro["chiave_pubblica"], salvato["chiave_pubblica"]);
  EXPECT_EQ(contenuto["installazione"],
            attestazione::impronta_installazione(*banco_.applicazione.storage().key()));

  crypto::firma::ChiavePubblica pubblica{};
  const std::string hex = salvato["chiave_pubblica"];
  // Two hex digits make one byte: for i = 1 the characters at 2 and 3 are read.
  for (std::size_t i = 0; i < pubblica.size(); ++i)
    pubblica[i] = std::stoi(hex.substr(2 * i, 2), nullptr, 16);
  namespace f = crypto::firma;
  // The signature is checked over the compact dump of the parsed `contenuto`, so parsing must keep
  // the key order of the file: different bytes would not verify.
  EXPECT_TRUE(f::verifica(f::ContestoFirma::Attestazioni, pubblica, f::byte_di(contenuto.dump()),
                          salvato["firma"].get<std::string>()));

  // The readable PDF holds the category table as the intake reads it back.
  const auto letto = documents::load(uscite_ / "a.pdf");
  ASSERT_TRUE(letto) << letto.error().testo();
  // Each row holds the label, the occurrences and those with a check digit. The total is 2 + 1 = 3
  // and 2 + 0 = 2.
  for (const char* riga : {"Codice fiscale | 2 | 2", "Indirizzo email | 1 | 0", "Totale | 3 | 2"}) {
    EXPECT_NE(letto->text.find(riga), std::string::npos) << riga << "\n" << letto->text;
  }
}

TEST_F(ComandoAttestazione, Rifiuti) {
  // The format name is case-sensitive, and an unknown one is refused before either file is
  // written.
  EXPECT_EQ(crea(uscite_ / "p.pdf", "PDF"), Risposta(std::unexpected("Formato non riconosciuto: PDF")));
  EXPECT_FALSE(fs::exists(uscite_ / "p.pdf"));
  EXPECT_FALSE(fs::exists(uscite_ / "p.json"));

  EXPECT_EQ(crea(uscite_ / "q.pdf", "pdf", uscite_ / "assente.txt"),
            Risposta(std::unexpected("Non riesco a rileggere il documento per calcolarne l'impronta.")));

  // A directory where the data file goes: the readable attestation stays.
  fs::create_directory(uscite_ / "d.json");
  const auto risposta = crea(uscite_ / "d.pdf");
  ASSERT_FALSE(risposta);
  EXPECT_TRUE(
      risposta.error().starts_with("Attestazione salvata, ma il file dati accanto non si è scritto: "))
      << risposta.error();
  EXPECT_TRUE(fs::exists(uscite_ / "d.pdf"));

  // The data file never replaces the analysed document.
  const fs::path documento_json = uscite_ / "doc.json";
  scrivi(documento_json, "{}");
  // "doc.pdf" would normally put its data in "doc.json", which here is the document itself, so the
  // name falls back to "doc.json.json".
  ASSERT_TRUE(crea(uscite_ / "doc.pdf", "pdf", documento_json));
  EXPECT_EQ(leggi(documento_json), "{}");
  EXPECT_TRUE(fs::exists(uscite_ / "doc.json.json"));
}

// An attestation path with a NUL byte would have its data file written over its own PDF ("a.pdf"
// for both): it is refused before either is written.
TEST_F(ComandoAttestazione, PercorsoConCarattereNullo) {
  // The whole directory listing is compared before and after, so a file written under an
  // unexpected name would show too.
  const auto prima = std::set<fs::path>(fs::directory_iterator(uscite_), fs::directory_iterator());
  const Risposta risposta = banco_.chiama(
      "crea_attestazione",
      fmt::format(R"({{"percorsoDocumento":"{}","percorsoAttestazione":"{}\u0000.x","formato":"pdf",)"
                  R"("daOcr":false,"revisionato":false,"entities":{}}})",
                  documento_.string(), (uscite_ / "a.pdf").string(), ENTITA));
  EXPECT_EQ(risposta, Risposta(std::unexpected(std::string(
                          "Attestazione non scritta: il percorso contiene un carattere nullo, che un nome di "
                          "file non può contenere. Scegli un altro nome: non è stato scritto nulla."))));
  EXPECT_EQ(std::set<fs::path>(fs::directory_iterator(uscite_), fs::directory_iterator()), prima);
}

// An empty OrigineDati leaves the application without storage, and so without a key to sign with.
TEST(ComandoAttestazioneSenzaArchivio, NienteScritto) {
  prova::Banco banco{OrigineDati{}};
  const fs::path cartella = fs::path(testing::TempDir()) / "attestazione_senza_archivio";
  // The directory name is the same at every run, so leftovers would spoil the checks that nothing
  // was written.
  fs::remove_all(cartella);
  fs::create_directories(cartella);
  scrivi(cartella / "c.txt", "x");
  const auto chiama = [&](const fs::path& documento) {
    return banco.chiama(
        "crea_attestazione",
        fmt::format(R"({{"percorsoDocumento":"{}","percorsoAttestazione":"{}","formato":"pdf",)"
                    R"("daOcr":true,"revisionato":true,"entities":[]}})",
                    documento.string(), (cartella / "a.pdf").string()));
  };
  // The file is read first, even with no store.
  EXPECT_EQ(chiama(cartella / "assente.txt"),
            Risposta(std::unexpected("Non riesco a rileggere il documento per calcolarne l'impronta.")));
  EXPECT_EQ(chiama(cartella / "c.txt"),
            Risposta(std::unexpected(
                "L'archivio locale non è disponibile: senza, l'attestazione non può essere firmata.")));
  EXPECT_FALSE(fs::exists(cartella / "a.pdf"));
  EXPECT_FALSE(fs::exists(cartella / "a.json"));
}

// Fills the attestation by hand and looks at the blocks made from it. Nothing here verifies the
// signature, so any text does for it and for the key.
TEST(DocumentoAttestazione, BlocchiETabelle) {
  attestazione::Attestazione att;
  // The table is expected to print VitaSessuale under its own name, while the other two categories
  // get a readable label.
  att.contenuto.categorie = {{"CodiceFiscale", 2, 2}, {"Email", 1, 0}, {"VitaSessuale", 1, 0}};
  att.contenuto.totale_occorrenze = 4;
  att.contenuto.quando = "2025-03-05T09:07:44Z";
  att.firma = "f";
  att.chiave_pubblica = "k";
  const auto doc = attestazione::documento(att);
  EXPECT_EQ(doc.titolo, "Attestazione di protezione dei dati personali");
  // Asserted, not just expected, because the indices used below go up to 12 and would run past a
  // shorter list.
  ASSERT_EQ(doc.blocchi.size(), 16u);
  EXPECT_FALSE(doc.marchio);
  const auto& conteggi = std::get<export_::Tabella>(doc.blocchi[5]);
  EXPECT_EQ(conteggi.intestazione,
            (std::vector<std::string>{"Categoria", "Occorrenze", "Con cifra di controllo"}));
  EXPECT_EQ(conteggi.righe, (std::vector<std::vector<std::string>>{{"Codice fiscale", "2", "2"},
                                                                   {"Indirizzo email", "1", "0"},
                                                                   {"VitaSessuale", "1", "0"},
                                                                   {"Totale", "4", "2"}}));
  const auto& documento = std::get<export_::Tabella>(doc.blocchi[2]);
  EXPECT_EQ(documento.intestazione, (std::vector<std::string>{"", ""}));
  // From 2025-03-05T09:07:44Z: the month in words, the day without its zero, the hour with it, the
  // seconds dropped.
  EXPECT_EQ(documento.righe[2], (std::vector<std::string>{"Data e ora", "5 marzo 2025, ore 09:07 (UTC)"}));
  EXPECT_EQ(std::get<export_::Tabella>(doc.blocchi[12]).intestazione,
            (std::vector<std::string>{"", ""}));
  for (const std::size_t titolo : {1u, 4u, 8u, 11u}) {
    EXPECT_EQ(std::get<export_::Titolo>(doc.blocchi[titolo]).livello, 2);
  }
  EXPECT_TRUE(testo_blocco(doc.blocchi[9]).starts_with("Testo estratto dal documento."));
  // The origin and the rereading flag were left at their defaults, which read as text taken from
  // the document and not reread.
  EXPECT_EQ(testo_blocco(doc.blocchi[10]),
            "Rilettura da parte di una persona: No — il testo proveniva direttamente dal documento e non ha "
            "richiesto rilettura.");

  att.contenuto.categorie.clear();
  att.contenuto.totale_occorrenze = 0;
  att.contenuto.provenienza = attestazione::Provenienza::RiconoscimentoOttico;
  att.contenuto.revisionato_da_persona = true;
  const auto ocr = attestazione::documento(att);
  EXPECT_EQ(std::get<export_::Tabella>(ocr.blocchi[5]).righe,
            (std::vector<std::vector<std::string>>{{"Totale", "0", "0"}}));
  EXPECT_TRUE(
      testo_blocco(ocr.blocchi[9]).starts_with("Testo letto da una scansione con riconoscimento ottico."));
  EXPECT_TRUE(testo_blocco(ocr.blocchi[10]).starts_with("Rilettura da parte di una persona: Sì — "));
}

class AttestazioneConMarchio : public ComandoAttestazione {
 protected:
  // con_marchio is static because it runs before the base class is built, when no member exists
  // yet.
  AttestazioneConMarchio() : ComandoAttestazione(con_marchio()) {}

  static ImpostazioniEsecuzione con_marchio() {
    ImpostazioniEsecuzione impostazioni;
    impostazioni.marchio = MarchioConfigurato{"a", "Studio Alfa", {}};
    return impostazioni;
  }

  // Writes the logo straight into the storage's cache file, as the base64 of a 600 by 120 PNG
  // tagged with a brand. It replaces the previous cache, so a test can change the brand between
  // two commands on the same bench.
  void metti_in_cache(std::string_view marchio) {
    const std::string png = export_::prova::png(600, 120);
    const std::vector<std::uint8_t> byte(png.begin(), png.end());
    const LogoInCache logo{std::string(marchio), std::nullopt, "image/png", storage::codifica_base64(byte)};
    scrivi(*banco_.applicazione.storage().logo_path(), json::testo_json(logo));
  }
};

TEST_F(AttestazioneConMarchio, IlLogoInCacheEntraNeiDocumenti) {
  metti_in_cache("a");
  ASSERT_TRUE(crea(uscite_ / "m.pdf"));
  // The image dictionary of a PDF states the width in clear, and 600 is the width of the cached
  // PNG.
  EXPECT_NE(leggi(uscite_ / "m.pdf").find("/Width 600"), std::string::npos);
  ASSERT_TRUE(crea(uscite_ / "m.docx", "docx"));
  EXPECT_TRUE(voce_zip(uscite_ / "m.docx", "word/media/image1.png"));

  // A cache of another brand brings no image.
  metti_in_cache("b");
  // The same bench drew the logo of "a" above, so this passes only if the cache is looked up again
  // for the new command.
  ASSERT_TRUE(crea(uscite_ / "n.docx", "docx"));
  EXPECT_FALSE(voce_zip(uscite_ / "n.docx", "word/media/image1.png"));
}

// Caches the logo of "a" with no brand configured: a cached file alone must not bring an image
// into the document.
TEST_F(ComandoAttestazione, SenzaMarchioNessunaImmagine) {
  const std::string png = export_::prova::png(600, 120);
  const LogoInCache logo{"a", std::nullopt, "image/png",
                         storage::codifica_base64(std::vector<std::uint8_t>(png.begin(), png.end()))};
  scrivi(*banco_.applicazione.storage().logo_path(), json::testo_json(logo));
  ASSERT_TRUE(crea(uscite_ / "s.docx", "docx"));
  EXPECT_FALSE(voce_zip(uscite_ / "s.docx", "word/media/image1.png"));
}

}  // namespace
}  // namespace mirvessa::desktop
