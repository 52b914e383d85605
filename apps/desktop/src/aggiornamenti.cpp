/*
 * Looks for an update and downloads its package, as two commands that share the manifest fetch and
 * the evaluation in `valuta`. The check answers with a description of the offer, or with the
 * reason there is none, and remembers the sequence it saw. The download takes nothing from an
 * earlier check: it fetches and evaluates the manifest anew, streams the package into a temporary
 * file while hashing it, and moves it into the updates folder only after verification. The
 * sequence is the only state kept between runs, and it goes through `StorageState`.
 */
#include "desktop/aggiornamenti.h"

#include <cstdio>
#include <optional>

#include <fmt/format.h>

#include "crypto/capacita.h"
#include "crypto/hex.h"
#include "desktop/applicazione.h"
#include "desktop/orologio.h"
#include "documents/decodifica.h"
#include "file_posix/sostituzione.h"
#include "storage/preferenze.h"

namespace mirvessa::desktop {
namespace {

// Shown after the prefix "rete non raggiungibile: ", so it is worded as the tail of a sentence.
constexpr std::string_view NON_CONFIGURATO = "indirizzo degli aggiornamenti non configurato";
constexpr std::string_view DALLO_STORE =
    "installazione dal Microsoft Store: gli aggiornamenti arrivano da lì";
constexpr std::string_view VERSIONE_ILLEGGIBILE = "versione installata non interpretabile";

struct Frase {
  std::uint16_t stato;
  std::string_view testo;
};

// The standard reason phrases of HTTP.
constexpr Frase FRASI[] = {
    {100, "Continue"},
    {101, "Switching Protocols"},
    {200, "OK"},
    {201, "Created"},
    {202, "Accepted"},
    {203, "Non-Authoritative Information"},
    {204, "No Content"},
    {205, "Reset Content"},
    {206, "Partial Content"},
    {300, "Multiple Choices"},
    {301, "Moved Permanently"},
    {302, "Found"},
    {303, "See Other"},
    {304, "Not Modified"},
    {305, "Use Proxy"},
    {307, "Temporary Redirect"},
    {308, "Permanent Redirect"},
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
};

// Both ends count: 200 and 299 pass, while 304 is a failure even though it reports no error.
bool riuscito(std::uint16_t stato) {
  return stato >= 200 && stato <= 299;
}

std::expected<updater::Versione, std::string> installata() {
  auto versione = updater::Versione::interpreta(VERSIONE_INSTALLATA);
  if (!versione) return std::unexpected(std::string(VERSIONE_ILLEGGIBILE));
  return *versione;
}

// The manifest's body as sent, or the text of the step that failed. `controlla` examines the
// status and words a failed read as an interrupted one; the download's fetch does neither.
std::expected<updater::ManifestFirmato, std::string> documento_da(const ImpostazioniEsecuzione& impostazioni,
                                                                  std::string_view url, bool controlla) {
  // An empty address means none was configured; it is answered before a client is built, under the
  // same prefix as a network failure.
  if (url.empty()) return std::unexpected(fmt::format("rete non raggiungibile: {}", NON_CONFIGURATO));
  auto client = cliente(impostazioni);
  if (!client) return std::unexpected(client.error());
  http::Richiesta richiesta;
  richiesta.url = std::string(url);
  const auto risposta = client->invia(richiesta);
  // The result has two levels. This outer error means that no response came at all; `corpo`
  // further down fails on its own when the response arrived but its body did not.
  if (!risposta) return std::unexpected(fmt::format("rete non raggiungibile: {}", risposta.error().testo));
  // Examined before the body, so that an error page that is also cut short or too long is still
  // reported by its status.
  if (controlla && !riuscito(risposta->stato)) {
    return std::unexpected(fmt::format("origine ha risposto {}", stato_con_frase(risposta->stato)));
  }
  if (!risposta->corpo) {
    // Raised by the limit `cliente` sets on the body. It is tested ahead of `controlla` so that
    // both callers give the same text for it.
    if (risposta->corpo.error().tipo == http::ErroreTrasporto::Tipo::CorpoTroppoGrande) {
      return std::unexpected(std::string("manifest oltre la dimensione ammessa"));
    }
    if (controlla)
      return std::unexpected(fmt::format("lettura interrotta: {}", risposta->corpo.error().testo));
    return std::unexpected(risposta->corpo.error().testo);
  }
  auto letto = updater::ManifestFirmato::leggi(*risposta->corpo);
  if (!letto) return std::unexpected(fmt::format("manifest illeggibile: {}", letto.error().testo()));
  // The value inside `letto` is not moved implicitly on return; without the explicit move the
  // whole manifest would be copied.
  return std::move(*letto);
}

// The single place where a manifest is accepted or refused, so that the two commands cannot drift
// apart on keys, channel or platform. The version returned is the one on offer, not the installed
// one.
std::expected<updater::Versione, updater::ErroreAggiornamento> valuta(
    const ImpostazioniEsecuzione& impostazioni, const updater::ManifestFirmato& documento,
    const updater::Versione& versione, std::uint64_t sequenza_vista, std::uint64_t adesso) {
  return updater::valuta_aggiornamento_completo(documento, impostazioni.chiavi_aggiornamenti_fidate, versione,
                                                updater::Canale::Stabile, PIATTAFORMA, sequenza_vista, {},
                                                adesso);
}

}  // namespace

// Windows paths ignore case, so ASCII letters are lowered before the search. The backslashes on
// both sides demand a whole folder name: "C:\Program Files\WindowsApps\X\a.exe" matches,
// "C:\WindowsAppsOld\a.exe" does not.
bool installata_dallo_store(std::string_view percorso_eseguibile) {
  std::string minuscolo = documents::da_utf8(percorso_eseguibile);
  for (char& c : minuscolo) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return minuscolo.find("\\windowsapps\\") != std::string::npos;
}

// The link names the running executable whatever the working directory or the command line say.
// When it cannot be read the answer is false, and the check goes on to the network.
bool installata_dallo_store() {
  std::error_code errore;
  const auto eseguibile = std::filesystem::read_symlink("/proc/self/exe", errore);
  return !errore && installata_dallo_store(eseguibile.native());
}

// Creates the folder on demand, open to its owner alone (0700), so callers can write into the
// returned path straight away.
std::expected<std::filesystem::path, std::string> cartella_scaricamenti(const Applicazione& applicazione) {
  const auto& dati = applicazione.cartella_dati_applicazione();
  if (!dati) return std::unexpected(std::string("Cartella dei dati dell'applicazione non disponibile."));
  const std::filesystem::path cartella = *dati / "aggiornamenti";
  if (auto creata = file_posix::crea_cartelle(cartella, 0700); !creata)
    return std::unexpected(creata.error().testo());
  return cartella;
}

// Turns the last segment of the address into a single path component. Characters outside the list
// are dropped, not replaced: "a/pkg%201.deb?x=1" gives "pkg201.debx1". No slash can survive, so
// the file stays inside the folder it is joined to.
std::string nome_file(std::string_view url) {
  const std::size_t barra = url.rfind('/');
  const std::string_view ultima = barra == std::string_view::npos ? url : url.substr(barra + 1);
  std::string nome;
  for (const char c : ultima) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_') {
      nome.push_back(c);
    }
  }
  // An address ending in a slash leaves nothing, and a leading dot would give a hidden file or
  // "..": both take the default name.
  if (nome.empty() || nome.front() == '.') return std::string(NOME_PREDEFINITO);
  return nome;
}

// Connection and whole exchange share one time limit, because a manifest is small. The body limit
// is what later shows up as `CorpoTroppoGrande` in `documento_da`.
std::expected<http::Cliente, std::string> cliente(const ImpostazioniEsecuzione& impostazioni) {
  http::Impostazioni client;
  client.connessione = impostazioni.tempi.manifest;
  client.totale = impostazioni.tempi.manifest;
  client.user_agent = std::string(USER_AGENT);
  client.limite_corpo = MANIFEST_MASSIMO;
  return http::Cliente::crea(client);
}

// A package's duration depends on its size and on the line, so the total is left at zero and an
// inactivity limit is set instead, which the manifest's client does not do.
std::expected<http::Cliente, std::string> cliente_per_pacchetto(const ImpostazioniEsecuzione& impostazioni) {
  http::Impostazioni client;
  client.connessione = impostazioni.tempi.connessione_pacchetto;
  client.totale = std::chrono::milliseconds{0};
  client.inattivita = impostazioni.tempi.inattivita_pacchetto;
  client.user_agent = std::string(USER_AGENT);
  // The receiver below counts the bytes against the announced size itself.
  client.limite_corpo = PACCHETTO_MASSIMO + 1;
  return http::Cliente::crea(client);
}

// A code missing from the table is shown as the bare number: 404 gives "404 Not Found", 599 gives
// "599".
std::string stato_con_frase(std::uint16_t stato) {
  for (const Frase& frase : FRASI) {
    if (frase.stato == stato) return fmt::format("{} {}", stato, frase.testo);
  }
  return fmt::format("{}", stato);
}

// Does not fail: each obstacle becomes `motivo` in an otherwise untouched result. The clock and
// the last seen sequence come in as arguments, so the outcome depends on nothing read here.
EsitoControllo controlla_da(const ImpostazioniEsecuzione& impostazioni, std::string_view url,
                            std::uint64_t sequenza_vista, std::uint64_t adesso) {
  EsitoControllo esito;
  // Parsed before the fetch, so that an unreadable installed version costs no network request.
  const auto versione = installata();
  if (!versione) {
    esito.motivo = versione.error();
    return esito;
  }
  const auto documento = documento_da(impostazioni, url, true);
  if (!documento) {
    esito.motivo = documento.error();
    return esito;
  }
  const auto offerta = valuta(impostazioni, *documento, *versione, sequenza_vista, adesso);
  if (!offerta) {
    esito.motivo = offerta.error().testo();
    return esito;
  }
  // From here on the manifest has been accepted by `valuta`; notes, size and sequence of a refused
  // one never reach the page.
  esito.disponibile = true;
  esito.versione = offerta->testo();
  esito.note = documento->manifest.note;
  esito.dimensione = documento->manifest.dimensione;
  esito.sequenza = documento->manifest.sequenza;
  return esito;
}

// The download's counterpart of `controlla_da`: the same steps, but an obstacle is an error, and
// the whole manifest is handed over because its address, size and digest drive the transfer.
std::expected<updater::ManifestAggiornamento, std::string> manifest_da(
    const ImpostazioniEsecuzione& impostazioni, std::string_view url, std::uint64_t adesso) {
  const auto versione = installata();
  if (!versione) return std::unexpected(versione.error());
  auto documento = documento_da(impostazioni, url, false);
  if (!documento) return std::unexpected(documento.error());
  const auto offerta = valuta(impostazioni, *documento, *versione, 0, adesso);
  if (!offerta) return std::unexpected(offerta.error().testo());
  return std::move(documento->manifest);
}

// Expects a manifest that `manifest_da` has accepted, since everything received is measured
// against it. The order of the checks after the transfer matters: own write failure, transport
// failure, status, interrupted body, then size and digest.
std::expected<void, std::string> scarica_e_verifica(const ImpostazioniEsecuzione& impostazioni,
                                                    const updater::ManifestAggiornamento& manifest,
                                                    const std::filesystem::path& destinazione) {
  // Refused before any client or file exists. It also bounds the `dimensione + 1` used further
  // down.
  if (manifest.dimensione > PACCHETTO_MASSIMO) {
    return std::unexpected(std::string("pacchetto oltre la dimensione ammessa"));
  }
  auto client = cliente_per_pacchetto(impostazioni);
  if (!client) return std::unexpected(client.error());
  // The package is written beside its destination and put in place only once it is verified.
  auto temporaneo = file_posix::FileNuovo::crea(destinazione, 0600);
  if (!temporaneo)
    return std::unexpected(fmt::format("scrittura non riuscita: {}", temporaneo.error().testo()));

  crypto::capacita::Sha256Incrementale sha;
  std::uint64_t ricevuti = 0;
  bool oltre = false;
  std::optional<file_posix::ErroreFile> errore_di_scrittura;
  // Returning false stops the transfer. The two variables it sets record why, because the client's
  // result alone could not tell a deliberate stop from a network failure. With 1000 bytes
  // announced and 900 received, a piece of 100 is taken; one more byte sets `oltre`, and that
  // piece is neither counted, hashed nor written.
  const http::Ricevitore ricevitore = [&](std::string_view pezzo) {
    // Past the announced size the transfer stops at its first extra byte.
    if (ricevuti + pezzo.size() > manifest.dimensione) {
      oltre = true;
      return false;
    }
    ricevuti += pezzo.size();
    sha.aggiorna(pezzo);
    if (auto scritto = temporaneo->scrivi(pezzo); !scritto) errore_di_scrittura = scritto.error();
    return !errore_di_scrittura;
  };
  http::Richiesta richiesta;
  richiesta.url = manifest.url;
  const auto risposta = client->invia(richiesta, ricevitore);
  // Comes first because a failed write is what stopped the transfer; otherwise a full disk could
  // be reported as a failed download.
  if (errore_di_scrittura) {
    return std::unexpected(fmt::format("scrittura non riuscita: {}", errore_di_scrittura->testo()));
  }
  // With `oltre` set, a missing response is the receiver's own stop and is left to the
  // verification below. After this line `risposta` can be empty only in that case, hence the
  // guards in the next tests.
  if (!risposta && !oltre)
    return std::unexpected(fmt::format("scaricamento non riuscito: {}", risposta.error().testo));
  if (risposta && !riuscito(risposta->stato)) {
    return std::unexpected(fmt::format("origine ha risposto {}", stato_con_frase(risposta->stato)));
  }
  if (!oltre && risposta && !risposta->corpo) {
    return std::unexpected(fmt::format("scaricamento interrotto: {}", risposta->corpo.error().testo));
  }
  // After an overrun the hash covers only part of the data, so no digest is passed and the size is
  // given as one byte more than announced, which cannot match. Otherwise the real count and the
  // finished hash are judged.
  const auto verificato =
      oltre ? updater::verifica_pacchetto(manifest.dimensione + 1, "", manifest)
            : updater::verifica_pacchetto(ricevuti, crypto::hex_di(sha.concludi()), manifest);
  if (!verificato) {
    return std::unexpected(
        fmt::format("il file scaricato non corrisponde a quanto firmato: {}", verificato.error().testo()));
  }
  // The last step: every earlier return leaves the destination as it was.
  if (auto messo = temporaneo->metti_al_posto(); !messo) {
    return std::unexpected(fmt::format("scrittura non riuscita: {}", messo.error().testo()));
  }
  return {};
}

// Gives 0, the lowest floor, when the key, the path or a readable state is missing. It takes no
// lock itself, so `ricorda_sequenza` can call it while holding both of its own.
std::uint64_t StorageState::sequenza_vista() const {
  if (!key_ || !updates_path_) return 0;
  const auto letto =
      storage::preferenze::carica_json<updater::StatoAggiornamenti>(*updates_path_, key_->byte());
  if (!letto || !*letto) return 0;
  return (*letto)->sequenza_massima_vista;
}

// Only ever raises the stored number: with 7 stored, 5 and 7 write nothing and 9 replaces it. The
// mutex orders threads of this process, the lock on the file orders processes.
std::expected<void, std::string> StorageState::ricorda_sequenza(std::uint64_t sequenza) {
  std::lock_guard blocco(mutex_aggiornamenti_);
  if (!key_ || !updates_path_) {
    // There is nothing to record for 0, so the missing key or path is not an error.
    if (sequenza == 0) return {};
    if (!key_) return std::unexpected(std::string("Chiave locale non disponibile."));
    return std::unexpected(std::string("Percorso dello stato aggiornamenti non disponibile."));
  }
  // Another process checking at the same time must not lower what this one stores.
  auto bloccato = storage::preferenze::blocca(*updates_path_);
  if (!bloccato) return std::unexpected(bloccato.error().testo());
  // Read again under the lock, because the value the check started from may have been overtaken
  // meanwhile.
  if (sequenza_vista() >= sequenza) return {};
  auto salvato =
      storage::preferenze::salva_json(*updates_path_, key_->byte(), updater::StatoAggiornamenti{sequenza});
  if (!salvato) return std::unexpected(salvato.error().testo());
  return {};
}

Esito controlla_aggiornamenti(Applicazione& applicazione, const Argomenti&) {
  // A Store installation is answered without touching the network or the stored sequence.
  if (installata_dallo_store()) {
    EsitoControllo esito;
    esito.motivo = DALLO_STORE;
    return json::a_json(esito);
  }
  const ImpostazioniEsecuzione& impostazioni = applicazione.impostazioni();
  StorageState& storage = applicazione.storage();
  const EsitoControllo esito = controlla_da(impostazioni, impostazioni.manifest_aggiornamenti,
                                            storage.sequenza_vista(), adesso_unix());
  if (esito.disponibile && esito.sequenza != 0) {
    // A failure here is only logged: the offer is valid all the same and still reaches the page.
    if (auto ricordata = storage.ricorda_sequenza(esito.sequenza); !ricordata) {
      std::fprintf(stderr, "sequenza dell'aggiornamento non registrata: %s\n", ricordata.error().c_str());
    }
  }
  return json::a_json(esito);
}

// The page's arguments are ignored, so it cannot choose the address or the version. The folder is
// created only once the manifest is accepted, and the answer is the path of the verified file.
Esito scarica_aggiornamento(Applicazione& applicazione, const Argomenti&) {
  const ImpostazioniEsecuzione& impostazioni = applicazione.impostazioni();
  auto manifest = manifest_da(impostazioni, impostazioni.manifest_aggiornamenti, adesso_unix());
  if (!manifest) return std::unexpected(manifest.error());
  auto cartella = cartella_scaricamenti(applicazione);
  if (!cartella) return std::unexpected(cartella.error());
  const std::filesystem::path destinazione = *cartella / nome_file(manifest->url);
  if (auto scaricato = scarica_e_verifica(impostazioni, *manifest, destinazione); !scaricato) {
    return std::unexpected(scaricato.error());
  }
  return json::Ordinato(documents::da_utf8(destinazione.native()));
}

}  // namespace mirvessa::desktop
