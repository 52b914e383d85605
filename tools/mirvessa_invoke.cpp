// mirvessa-invoke <command> ['<json arguments>'] [--risorse <dir>] [--chiave-pacchetti-fidata <hex>]
//                 [--marchio '<json brand>'] [--manifest-aggiornamenti <url>]
//                 [--chiave-aggiornamenti-fidata <hex>] [--base-marchi <url>]
//                 [--base-ai <provider>=<url>]...
//
// Runs one command of the program without a window: the managed states and the setup hook as
// the program builds them (data directory from MIRVESSA_DATA_DIR or HOME), then the command
// through the dispatcher, waiting for an asynchronous one. Prints the compact JSON result, or
// the error as a JSON string. Exit status: 0 success, 1 command error, 2 bad usage.
//
// --chiave-pacchetti-fidata (64 hex digits, may be repeated) trusts one more dictionary-pack
// signing key for this run, after the built-in one.
//
// --marchio '{"id":…,"name":…,"color":…|null}' sets the organisation brand for the run (an empty
// id: no brand), in place of the one compiled in. --manifest-aggiornamenti URL and --base-marchi URL
// name where the update manifest and the brand's logo come from; --chiave-aggiornamenti-fidata HEX
// (repeatable) gives the update keys for the run in place of the built-in one.
//
// --base-ai openai=http://127.0.0.1:8080 sends that provider's requests to another base (scheme
// and host, no trailing "/"; plain http only to a loopback host), for this run; repeatable.
#include <glib.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "crypto/hex.h"
#include "ai_chat/cliente.h"
#include "desktop/avvio.h"
#include "desktop/dispatcher.h"
#include "desktop/impostazioni.h"
#include "dictionaries/pacchetto.h"
#include "shared_types/json.h"

namespace {

int uso() {
  std::fputs(
      "uso: mirvessa-invoke <comando> ['<argomenti JSON>'] [--risorse <cartella>] "
      "[--chiave-pacchetti-fidata <64 cifre esadecimali>] [--marchio '<marchio JSON>']\n"
      "  [--manifest-aggiornamenti <url>] [--chiave-aggiornamenti-fidata <64 cifre esadecimali>] "
      "[--base-marchi <url>] [--base-ai <fornitore>=<indirizzo>]...\n",
      stderr);
  return 2;
}

// {"id": text, "name": text, "color": text or null}; an empty id is no brand. Nothing when the
// value is malformed or the id holds characters an address may not carry.
std::optional<std::optional<mirvessa::desktop::MarchioConfigurato>> leggi_marchio(std::string_view testo) {
  using namespace mirvessa;
  const auto valore = json::analizza(testo);
  if (!valore || valore->tipo() != json::Tipo::Oggetto) return std::nullopt;
  desktop::MarchioConfigurato marchio;
  bool id = false;
  bool nome = false;
  for (const auto& [chiave, campo] : valore->membri()) {
    if (chiave == "id" && campo.tipo() == json::Tipo::Stringa) {
      marchio.id = campo.come_stringa();
      id = true;
    } else if (chiave == "name" && campo.tipo() == json::Tipo::Stringa) {
      marchio.name = campo.come_stringa();
      nome = true;
    } else if (chiave == "color" && campo.tipo() == json::Tipo::Stringa) {
      marchio.color = campo.come_stringa();
    } else if (chiave != "color" || !campo.nullo()) {
      return std::nullopt;
    }
  }
  if (!id || !nome) return std::nullopt;
  if (marchio.id.empty()) return std::optional<desktop::MarchioConfigurato>();
  if (!desktop::id_marchio_valido(marchio.id)) return std::nullopt;
  return std::optional<desktop::MarchioConfigurato>(std::move(marchio));
}

// "<provider code>=<base>" into the base of that provider; false for anything else.
bool imposta_base_ai(std::string_view testo, mirvessa::ai_chat::Endpoint& endpoint) {
  using mirvessa::ai_chat::Fornitore;
  const std::size_t uguale = testo.find('=');
  if (uguale == std::string_view::npos || uguale + 1 == testo.size()) return false;
  const std::optional<Fornitore> fornitore = Fornitore::da_codice(testo.substr(0, uguale));
  if (!fornitore) return false;
  std::string& base = *fornitore == Fornitore::OpenAi      ? endpoint.openai
                      : *fornitore == Fornitore::Anthropic ? endpoint.anthropic
                                                           : endpoint.google;
  base = std::string(testo.substr(uguale + 1));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  using namespace mirvessa;
  std::optional<std::string> nome;
  std::optional<std::string> testo_argomenti;
  std::optional<std::filesystem::path> risorse;
  desktop::ImpostazioniEsecuzione impostazioni;
  bool chiavi_date = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view parola = argv[i];
    if (parola == "--risorse") {
      if (++i >= argc) return uso();
      risorse = argv[i];
    } else if (parola == "--chiave-pacchetti-fidata") {
      if (++i >= argc) return uso();
      const auto chiave = dictionaries::pacchetto::trentadue_byte_da_hex(argv[i]);
      if (!chiave) return uso();
      impostazioni.chiavi_pacchetti_fidate.push_back(*chiave);
    } else if (parola == "--marchio") {
      if (++i >= argc) return uso();
      auto marchio = leggi_marchio(argv[i]);
      if (!marchio) {
        std::fputs(
            "--marchio vuole {\"id\":…,\"name\":…,\"color\":…} con un id di lettere, cifre, '.', '_' o '-'\n",
            stderr);
        return 2;
      }
      impostazioni.marchio = std::move(*marchio);
    } else if (parola == "--manifest-aggiornamenti" || parola == "--base-marchi") {
      if (++i >= argc) return uso();
      (parola == "--base-marchi" ? impostazioni.base_marchi : impostazioni.manifest_aggiornamenti) = argv[i];
    } else if (parola == "--chiave-aggiornamenti-fidata") {
      if (++i >= argc) return uso();
      const auto byte = crypto::da_hex(argv[i]);
      if (!byte || byte->size() != crypto::firma::LUNGHEZZA_CHIAVE_PUBBLICA) {
        std::fputs("--chiave-aggiornamenti-fidata vuole 64 cifre esadecimali\n", stderr);
        return 2;
      }
      if (!chiavi_date) impostazioni.chiavi_aggiornamenti_fidate.clear();
      chiavi_date = true;
      crypto::firma::ChiavePubblica chiave{};
      std::copy(byte->begin(), byte->end(), chiave.begin());
      impostazioni.chiavi_aggiornamenti_fidate.push_back(chiave);
    } else if (parola == "--base-ai") {
      if (++i >= argc) return uso();
      if (!imposta_base_ai(argv[i], impostazioni.endpoint_ai)) {
        std::fputs("--base-ai vuole <fornitore>=<indirizzo>, con fornitore openai, anthropic o google\n",
                   stderr);
        return 2;
      }
    } else if (!nome) {
      nome = parola;
    } else if (!testo_argomenti) {
      testo_argomenti = parola;
    } else {
      return uso();
    }
  }
  if (!nome) return uso();
  auto argomenti = json::analizza(testo_argomenti.value_or("{}"));
  if (!argomenti) {
    std::fputs(("argomenti JSON non validi: " + argomenti.error().testo() + "\n").c_str(), stderr);
    return 2;
  }

  const std::filesystem::path dati_applicazione =
      std::filesystem::path(g_get_user_data_dir()) / desktop::IDENTIFICATORE;
  desktop::Applicazione applicazione(risorse, dati_applicazione, desktop::OrigineDati::da_ambiente(),
                                     std::move(impostazioni));
  // The states as at start-up, without the retention schedule: no pass runs before the command.
  desktop::prepara_stati(applicazione);
  desktop::Runtime runtime;
  desktop::Dispatcher dispatcher(applicazione, runtime);
  auto promessa = std::make_shared<std::promise<desktop::Risposta>>();
  auto futuro = promessa->get_future();
  dispatcher.invoca(*nome, *argomenti,
                    [promessa](desktop::Risposta risposta) { promessa->set_value(std::move(risposta)); });
  const desktop::Risposta risposta = futuro.get();
  desktop::all_evento(applicazione, desktop::EventoEsecuzione::Uscita);
  if (risposta) {
    std::puts(risposta->c_str());
    return 0;
  }
  std::puts(json::scrivi(json::Ordinato(risposta.error())).c_str());
  return 1;
}
