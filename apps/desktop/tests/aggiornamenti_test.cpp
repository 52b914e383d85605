// Signed updates and the organisation logo against loopback servers of the test.
#include "desktop/aggiornamenti.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "banco_comandi.h"
#include "crypto/capacita.h"
#include "crypto/hex.h"
#include "desktop/logo.h"
#include "http/server_di_prova.h"
#include "immagini_di_prova.h"
#include "storage/base64.h"
#include "vocabolario_prova.h"

namespace mirvessa::desktop {
namespace {

namespace fs = std::filesystem;
namespace f = crypto::firma;
using http::prova::Server;
using Scritta = http::prova::Risposta;

// A fixed seed makes the signing key the same in each run; impostazioni_di_prova trusts its public
// half, so documents signed here verify.
const f::Seme SEME_DI_PROVA = [] {
  f::Seme seme{};
  for (std::size_t i = 0; i < seme.size(); ++i) seme[i] = static_cast<std::uint8_t>(0x40 + i);
  return seme;
}();

ImpostazioniEsecuzione impostazioni_di_prova() {
  ImpostazioniEsecuzione impostazioni;
  impostazioni.chiavi_aggiornamenti_fidate = {f::chiave_pubblica_da_privata(SEME_DI_PROVA)};
  // The waits are cut to 1.5 seconds so that the servers' stalls of 4 seconds exceed them without
  // slowing the tests much.
  impostazioni.tempi.manifest = std::chrono::milliseconds{1'500};
  impostazioni.tempi.connessione_pacchetto = std::chrono::milliseconds{1'500};
  impostazioni.tempi.inattivita_pacchetto = std::chrono::milliseconds{1'500};
  impostazioni.tempi.logo = std::chrono::milliseconds{1'500};
  return impostazioni;
}

updater::ManifestAggiornamento manifest(std::string url, std::uint64_t sequenza = 0,
                                        std::string_view pacchetto = "abc") {
  updater::ManifestAggiornamento m;
  m.sequenza = sequenza;
  m.versione = "0.6.0";
  m.canale = updater::Canale::Stabile;
  m.piattaforma = "linux-x86_64";
  m.url = std::move(url);
  // Digest and size are both taken from pacchetto, so by default only a download of exactly "abc"
  // matches the manifest.
  m.impronta = crypto::hex_di(crypto::capacita::digest_di(pacchetto));
  m.dimensione = pacchetto.size();
  m.note = "n";
  return m;
}

// The signed document as the server publishes it, padded with spaces to `lunghezza` bytes.
std::string documento(const updater::ManifestAggiornamento& m, std::size_t lunghezza = 0) {
  // The same string is embedded and signed, so the signature covers the very bytes the document
  // carries. The padding comes after the closing brace and leaves the JSON valid.
  const std::string firmati = *updater::contenuto_firmato(m);
  std::string testo =
      fmt::format(R"({{"manifest":{},"firma":"{}"}})", firmati,
                  f::firma(f::ContestoFirma::Aggiornamenti, SEME_DI_PROVA, f::byte_di(firmati)));
  if (testo.size() < lunghezza) testo.append(lunghezza - testo.size(), ' ');
  return testo;
}

std::string leggi(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Aggiornamenti, ValoriDiBuild) {
  // What a build that names nothing does: no address, the one built-in key, the standard waits.
  const ImpostazioniEsecuzione predefinite;
  EXPECT_EQ(predefinite.manifest_aggiornamenti, "");
  EXPECT_EQ(predefinite.base_marchi, "");
  EXPECT_EQ(predefinite.chiavi_aggiornamenti_fidate.size(), 1u);
  EXPECT_EQ(predefinite.tempi.manifest, std::chrono::seconds(10));
  EXPECT_EQ(predefinite.tempi.connessione_pacchetto, std::chrono::seconds(10));
  EXPECT_EQ(predefinite.tempi.inattivita_pacchetto, std::chrono::seconds(60));
  EXPECT_EQ(predefinite.tempi.logo, std::chrono::seconds(8));
}

TEST(Aggiornamenti, NomiDiFileEStore) {
  struct Caso {
    std::string_view url;
    std::string_view nome;
  };
  // The name is what follows the last slash, without characters such as "?", "=" or "ï". Nothing
  // after the slash, or a leading dot, gives the fixed fallback name.
  constexpr Caso casi[] = {
      {"https://h/x/pkg-0.6.0_amd64.deb", "pkg-0.6.0_amd64.deb"},
      {"https://h/pkg.deb?x=1", "pkg.debx1"},
      {"https://h/x/", "mirvessa-aggiornamento"},
      {"https://h/.hidden", "mirvessa-aggiornamento"},
      {"https://h/naïve.deb", "nave.deb"},
      {"senza-barre", "senza-barre"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(nome_file(caso.url), caso.nome) << caso.url;
  EXPECT_TRUE(installata_dallo_store("C:\\Program Files\\WindowsApps\\m.exe"));
  // The store folder is recognised whatever the case, but a path with forward slashes doesn't
  // count.
  EXPECT_TRUE(installata_dallo_store("C:\\PROGRAM FILES\\WINDOWSAPPS\\M.EXE"));
  EXPECT_FALSE(installata_dallo_store("/opt/windowsapps/m"));
  EXPECT_FALSE(installata_dallo_store());
  EXPECT_EQ(stato_con_frase(404), "404 Not Found");
  EXPECT_EQ(stato_con_frase(301), "301 Moved Permanently");
  // A status without a known phrase is shown as the bare number.
  EXPECT_EQ(stato_con_frase(299), "299");
}

TEST(Aggiornamenti, ControlloDelManifest) {
  const auto impostazioni = impostazioni_di_prova();
  const auto m = manifest("http://127.0.0.1:1/p.deb");
  // One answer stalls before it starts and the other after ten bytes, so both the wait for the
  // response and the reading of its body run into the time limit.
  Scritta stallo(200, documento(m));
  stallo.attesa_prima = std::chrono::milliseconds{4'000};
  Scritta a_meta(200, documento(m));
  a_meta.pausa_dopo_byte = 10;
  a_meta.pausa = std::chrono::milliseconds{4'000};
  // The redirect points to a server with a valid manifest, so following it would succeed and show
  // up in its list of requests.
  Server altrove({Scritta(200, documento(m))});
  Scritta rimando(301);
  rimando.intestazioni = {{"Location", altrove.base() + "/stabile.json"}};
  // The answers are used in this order, one for each check below. Adding or moving a check means
  // changing this list too.
  Server server({Scritta(200, documento(m, 65'536)), Scritta(200, documento(m, 65'537)), Scritta(404, "no"),
                 rimando, Scritta(200, "<html>"), stallo, a_meta});
  const std::string url = server.base() + "/stabile.json";
  // 65,536 bytes are the largest document accepted; the next answer is one byte longer and is
  // refused.
  const auto esito = controlla_da(impostazioni, url, 0, 1000);
  EXPECT_TRUE(esito.disponibile) << esito.motivo;
  EXPECT_EQ(json::testo_json(esito),
            R"({"disponibile":true,"versione":"0.6.0","note":"n","dimensione":3,"motivo":""})");
  EXPECT_EQ(controlla_da(impostazioni, url, 0, 1000).motivo, "manifest oltre la dimensione ammessa");
  EXPECT_EQ(controlla_da(impostazioni, url, 0, 1000).motivo, "origine ha risposto 404 Not Found");
  EXPECT_EQ(controlla_da(impostazioni, url, 0, 1000).motivo, "origine ha risposto 301 Moved Permanently");
  // The 301 was reported as an error and its target never contacted.
  EXPECT_TRUE(altrove.richieste().empty());
  EXPECT_TRUE(controlla_da(impostazioni, url, 0, 1000).motivo.starts_with("manifest illeggibile: "));
  EXPECT_TRUE(controlla_da(impostazioni, url, 0, 1000).motivo.starts_with("rete non raggiungibile: "));
  const std::string interrotto = controlla_da(impostazioni, url, 0, 1000).motivo;
  // An interruption in the body may surface while reading or already as a network failure, so
  // either text is accepted.
  EXPECT_TRUE(interrotto.starts_with("lettura interrotta: ") ||
              interrotto.starts_with("rete non raggiungibile: "))
      << interrotto;
  EXPECT_EQ(server.richieste().front().intestazione("User-Agent"), "Mirvessa/0.5.0");

  // Without an address the check fails with its own reason.
  EXPECT_EQ(controlla_da(impostazioni, "", 0, 1000).motivo,
            "rete non raggiungibile: indirizzo degli aggiornamenti non configurato");
}

// Runs the commands through a bench on the data directory in dati_. A test calls usa with the
// address of its server before chiama, as banco_ is null until then.
class ComandiAggiornamento : public testing::Test {
 protected:
  void usa(const std::string& base) {
    auto impostazioni = impostazioni_di_prova();
    impostazioni.manifest_aggiornamenti = base + "/stabile.json";
    banco_ = std::make_unique<prova::Banco>(dati_.origine(), std::move(impostazioni));
  }
  Risposta chiama(std::string_view nome) { return banco_->chiama(nome, "{}"); }

  prova::DatiDiProva dati_;
  std::unique_ptr<prova::Banco> banco_;
};

TEST_F(ComandiAggiornamento, SequenzaRicordata) {
  // Serves only to give the manifest a package address; the check itself doesn't download the
  // package.
  Server server({});
  const auto dodici = manifest(server.base() + "/p.deb", 12);
  Server pubblica(
      {Scritta(200, documento(dodici)), Scritta(200, documento(dodici)), Scritta(200, documento(dodici))});
  usa(pubblica.base());
  EXPECT_EQ(chiama("controlla_aggiornamenti"),
            Risposta(R"({"disponibile":true,"versione":"0.6.0","note":"n","dimensione":3,"motivo":""})"));
  // An accepted manifest leaves its sequence in the storage, which is why the identical document
  // is refused next: 12 is not above 12.
  EXPECT_EQ(banco_->applicazione.storage().sequenza_vista(), 12u);
  const auto di_nuovo = json::Ordinato::parse(*chiama("controlla_aggiornamenti"));
  EXPECT_EQ(di_nuovo["disponibile"], false);
  EXPECT_TRUE(di_nuovo["motivo"].get<std::string>().starts_with(
      "L'aggiornamento proposto ha numero 12, ma ne è già stato accettato uno con numero 12."));
  // The stored sequence never goes down.
  EXPECT_TRUE(banco_->applicazione.storage().ricorda_sequenza(5));
  EXPECT_EQ(banco_->applicazione.storage().sequenza_vista(), 12u);
}

TEST_F(ComandiAggiornamento, SequenzaZeroNonScrittaESenzaChiave) {
  Server pubblica({Scritta(200, documento(manifest("http://127.0.0.1:1/p.deb", 0)))});
  usa(pubblica.base());
  EXPECT_EQ(json::Ordinato::parse(*chiama("controlla_aggiornamenti"))["disponibile"], true);
  // Sequence 0 is accepted but not recorded, so the updates file is not created.
  EXPECT_FALSE(fs::exists(*banco_->applicazione.storage().updates_path()));

  auto impostazioni = impostazioni_di_prova();
  Server sette({Scritta(200, documento(manifest("http://127.0.0.1:1/p.deb", 7)))});
  impostazioni.manifest_aggiornamenti = sette.base() + "/stabile.json";
  // An OrigineDati without a directory makes the StorageState constructor stop before it loads a
  // key. The sequence 7 then can't be saved, yet the update is still offered and the failure only
  // goes to stderr.
  prova::Banco senza_chiave(OrigineDati{}, std::move(impostazioni));
  testing::internal::CaptureStderr();
  const auto risposta = senza_chiave.chiama("controlla_aggiornamenti", "{}");
  const std::string errore = testing::internal::GetCapturedStderr();
  EXPECT_EQ(json::Ordinato::parse(*risposta)["disponibile"], true);
  EXPECT_NE(errore.find("sequenza dell'aggiornamento non registrata: Chiave locale non disponibile.\n"),
            std::string::npos)
      << errore;
}

TEST_F(ComandiAggiornamento, Scaricamento) {
  Scritta stallo(200, "abc");
  stallo.attesa_prima = std::chrono::milliseconds{4'000};
  Scritta a_meta(200, "abc");
  a_meta.pausa_dopo_byte = 1;
  a_meta.pausa = std::chrono::milliseconds{4'000};
  // The server answers one connection at a time: each stall has a server of its own.
  Server pacchetti({Scritta(200, "abc"), Scritta(200, "abd"), Scritta(200, "abcdef"), Scritta(404)});
  Server lento({stallo});
  Server interrotto({a_meta});
  const auto m = manifest(pacchetti.base() + "/dir/p.deb");
  Server pubblica({Scritta(200, documento(m))});
  usa(pubblica.base());
  const auto cartella = fs::path(testing::TempDir()) / "agg_dati_app";
  // Clears what an earlier run may have left, since the count of files at the end depends on it.
  fs::remove_all(cartella);
  // The bench has no application data directory: the download folder is refused.
  EXPECT_EQ(chiama("scarica_aggiornamento"),
            Risposta(std::unexpected("Cartella dei dati dell'applicazione non disponibile.")));

  const auto destinazione = cartella / "aggiornamenti" / "p.deb";
  const auto impostazioni = impostazioni_di_prova();
  fs::create_directories(destinazione.parent_path());
  // The first download succeeds and leaves "abc" at the target; the failures that follow must not
  // replace it.
  EXPECT_TRUE(scarica_e_verifica(impostazioni, m, destinazione));
  EXPECT_EQ(leggi(destinazione), "abc");
  const auto rifiuto = scarica_e_verifica(impostazioni, m, destinazione);
  ASSERT_FALSE(rifiuto);
  EXPECT_TRUE(
      rifiuto.error().starts_with("il file scaricato non corrisponde a quanto firmato: Il file scaricato non "
                                  "corrisponde a quello firmato (attesa "))
      << rifiuto.error();
  // The body has six bytes but the message says 4: reading stops at the first byte beyond the
  // signed size of 3.
  EXPECT_EQ(
      scarica_e_verifica(impostazioni, m, destinazione).error(),
      "il file scaricato non corrisponde a quanto firmato: Il file scaricato ha dimensione 4 invece di 3.");
  // Only the address changes in this copy, so size and digest would still match if the stalled
  // server answered in time.
  auto altrove = m;
  altrove.url = lento.base() + "/p.deb";
  EXPECT_TRUE(scarica_e_verifica(impostazioni, altrove, destinazione)
                  .error()
                  .starts_with("scaricamento non riuscito: "));
  altrove.url = interrotto.base() + "/p.deb";
  const std::string a_meta_testo = scarica_e_verifica(impostazioni, altrove, destinazione).error();
  EXPECT_TRUE(a_meta_testo.starts_with("scaricamento interrotto: ")) << a_meta_testo;
  EXPECT_EQ(scarica_e_verifica(impostazioni, m, destinazione).error(), "origine ha risposto 404 Not Found");
  // Nothing unverified reached the target, and no temporary file is left.
  EXPECT_EQ(leggi(destinazione), "abc");
  EXPECT_EQ(std::distance(fs::directory_iterator(destinazione.parent_path()), fs::directory_iterator()), 1);

  auto enorme = m;
  enorme.dimensione = PACCHETTO_MASSIMO + 1;
  const auto richieste = pacchetti.richieste().size();
  // The signed size alone is enough to refuse the package, and the unchanged number of requests
  // shows that nothing was asked of the server.
  EXPECT_EQ(scarica_e_verifica(impostazioni, enorme, destinazione).error(),
            "pacchetto oltre la dimensione ammessa");
  EXPECT_EQ(pacchetti.richieste().size(), richieste);
  // At exactly the limit the request is sent, so the error is now the server's 404 and not the
  // size.
  enorme.dimensione = PACCHETTO_MASSIMO;
  EXPECT_EQ(scarica_e_verifica(impostazioni, enorme, destinazione).error(),
            "origine ha risposto 404 Not Found");
}

TEST(Aggiornamenti, ManifestDelloScaricamento) {
  const auto impostazioni = impostazioni_di_prova();
  const auto m = manifest("http://127.0.0.1:1/p.deb", 12);
  // Both answers have status 404 and differ only in the body, so the results depend on the
  // content: the signed document passes, the plain text fails as unreadable.
  Server server({Scritta(404, documento(m)), Scritta(404, "non json")});
  // Any status's body is read, and the replay check is off.
  EXPECT_TRUE(manifest_da(impostazioni, server.base() + "/stabile.json", 1000));
  EXPECT_TRUE(manifest_da(impostazioni, server.base() + "/stabile.json", 1000)
                  .error()
                  .starts_with("manifest illeggibile: "));
}

// The logo: a PNG of the given size in bytes (a real 1 x 1 image, padded after its end).
std::string png_lungo(std::size_t lunghezza) {
  std::string png = export_::prova::png(1, 1);
  png.resize(lunghezza, '\0');
  return png;
}

// Each call of usa builds a new bench on the same dati_, so the cached logo outlives the bench and
// a change of brand can be tested against it.
class LogoDelMarchio : public testing::Test {
 protected:
  void usa(const std::string& base, std::string_view marchio = "a") {
    auto impostazioni = impostazioni_di_prova();
    impostazioni.base_marchi = base;
    impostazioni.marchio = MarchioConfigurato{std::string(marchio), "Studio Alfa", "#A1B2C3"};
    banco_ = std::make_unique<prova::Banco>(dati_.origine(), std::move(impostazioni));
  }
  Risposta logo() { return banco_->chiama("logo_marchio", "{}"); }
  // Reads the cache file from disk, so the tests see what was stored and not just what the command
  // returned.
  std::string cache() { return leggi(*banco_->applicazione.storage().logo_path()); }

  prova::DatiDiProva dati_;
  std::unique_ptr<prova::Banco> banco_;
};

TEST_F(LogoDelMarchio, PrimaRichiestaRivalidazioneECache) {
  const std::string png = export_::prova::png(2, 2);
  const std::string base64 = storage::codifica_base64(f::byte_di(png));
  Scritta con_tag(200, png);
  con_tag.intestazioni = {{"ETag", "\"v1\""}};
  Scritta gif(200, "GIF89a....");
  // Seven answers for the seven calls of logo() below, in order. The two long images lie one byte
  // above the limit and exactly on it.
  Server server({con_tag, Scritta(304), gif, Scritta(200, ""),
                 Scritta(200, png_lungo(logo::LOGO_MASSIMO + 1)), Scritta(200, png_lungo(logo::LOGO_MASSIMO)),
                 Scritta(301)});
  usa(server.base());
  const std::string url = "\"data:image/png;base64," + base64 + "\"";
  EXPECT_EQ(logo(), Risposta(url));
  EXPECT_EQ(cache(), R"({"id_marchio":"a","etag":"\"v1\"","tipo":"image/png","base64":")" + base64 + "\"}");
  EXPECT_EQ(server.richieste()[0].riga, "GET /api/v1/brands/a/logo HTTP/1.1");
  EXPECT_EQ(server.richieste()[0].intestazione("User-Agent"), "Mirvessa/0.5.0");
  // With nothing cached there is no tag to send, so the first request is unconditional.
  EXPECT_FALSE(server.richieste()[0].intestazione("If-None-Match"));

  EXPECT_EQ(logo(), Risposta(url));  // 304
  // The cached tag goes back with its quotes, and the 304 lets the cached image answer.
  EXPECT_EQ(server.richieste()[1].intestazione("If-None-Match"), "\"v1\"");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(logo(), Risposta(url)) << i;  // GIF, empty, too long
  // None of the three rejected bodies changed the cache; image and tag are still those of the
  // first answer.
  EXPECT_EQ(cache(), R"({"id_marchio":"a","etag":"\"v1\"","tipo":"image/png","base64":")" + base64 + "\"}");
  // The largest logo is accepted; without an ETag the tag is forgotten.
  EXPECT_TRUE(logo()->starts_with("\"data:image/png;base64,"));
  EXPECT_NE(cache().find(R"("etag":null)"), std::string::npos);
  const auto prima = cache();
  EXPECT_TRUE(logo());  // 301: a failed fetch, the cache answers
  EXPECT_EQ(cache(), prima);
  // The last accepted logo came without an ETag, so the request after it carries no condition.
  EXPECT_FALSE(server.richieste().back().intestazione("If-None-Match"));
}

TEST_F(LogoDelMarchio, AltroMarchioEtagNonVisibileESenzaMarchio) {
  const std::string png = export_::prova::png(2, 2);
  Scritta tag_strano(200, png);
  // The tag contains bytes outside ASCII. The logo is accepted all the same, but the tag is stored
  // as null.
  tag_strano.intestazioni = {{"ETag", "\"v\xc3\xa8\""}};
  Server server({tag_strano, Scritta(500), Scritta(304)});
  usa(server.base());
  EXPECT_TRUE(logo());
  EXPECT_NE(cache().find(R"("etag":null)"), std::string::npos);

  // A cache of brand "a" is neither used nor revalidated for brand "b".
  usa(server.base(), "b");
  // The server answers 500 here. A cached logo of the same brand would be shown in its place, but
  // the file belongs to "a", so the result is null.
  EXPECT_EQ(logo(), Risposta("null"));
  EXPECT_FALSE(server.richieste().back().intestazione("If-None-Match"));
  EXPECT_EQ(logo(), Risposta("null"));  // 304 without a cache of its own

  prova::Banco senza(dati_.origine(), impostazioni_di_prova());
  // Counted before the calls, to show that without a configured brand no request goes out.
  const auto richieste = server.richieste().size();
  EXPECT_EQ(senza.chiama("logo_marchio", "{}"), Risposta("null"));
  EXPECT_EQ(senza.chiama("leggi_marchio", "{}"), Risposta("null"));
  EXPECT_EQ(server.richieste().size(), richieste);
  // The earlier bench, set up for "b", still returns its configured name and colour, though it has
  // no logo.
  EXPECT_EQ(banco_->chiama("leggi_marchio", "{}"), Risposta(R"({"name":"Studio Alfa","color":"#A1B2C3"})"));
}

}  // namespace
}  // namespace mirvessa::desktop
