// mirvessa-invoke <command> ['<json arguments>'] [--risorse <dir>] [--chiave-pacchetti-fidata <hex>]
//
// Runs one command of the program without a window: the managed states and the setup hook as
// the program builds them (data directory from MIRVESSA_DATA_DIR or HOME), then the command
// through the dispatcher, waiting for an asynchronous one. Prints the compact JSON result, or
// the error as a JSON string. Exit status: 0 success, 1 command error, 2 bad usage.
// --chiave-pacchetti-fidata (64 hex digits, may be repeated) trusts one more dictionary-pack
// signing key for this run, after the built-in one.
#include <glib.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "desktop/avvio.h"
#include "desktop/dispatcher.h"
#include "dictionaries/pacchetto.h"
#include "shared_types/json.h"

namespace {

int uso() {
  std::fputs(
      "uso: mirvessa-invoke <comando> ['<argomenti JSON>'] [--risorse <cartella>] "
      "[--chiave-pacchetti-fidata <64 cifre esadecimali>]\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  using namespace mirvessa;
  std::optional<std::string> nome;
  std::optional<std::string> testo_argomenti;
  std::optional<std::filesystem::path> risorse;
  desktop::ImpostazioniEsecuzione impostazioni;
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
