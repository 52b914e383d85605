// mirvessa-invoke <command> ['<json arguments>'] [--risorse <dir>]
//
// Runs one command of the program without a window: the managed states and the setup hook as
// the program builds them (data directory from MIRVESSA_DATA_DIR or HOME), then the command
// through the dispatcher, waiting for an asynchronous one. Prints the compact JSON result, or
// the error as a JSON string. Exit status: 0 success, 1 command error, 2 bad usage.
#include <glib.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/avvio.h"
#include "desktop/dispatcher.h"
#include "shared_types/json.h"

namespace {

int uso() {
  std::fputs("uso: mirvessa-invoke <comando> ['<argomenti JSON>'] [--risorse <cartella>]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  using namespace mirvessa;
  std::optional<std::string> nome;
  std::optional<std::string> testo_argomenti;
  std::optional<std::filesystem::path> risorse;
  for (int i = 1; i < argc; ++i) {
    const std::string_view parola = argv[i];
    if (parola == "--risorse") {
      if (++i >= argc) return uso();
      risorse = argv[i];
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
  desktop::Applicazione applicazione(risorse, dati_applicazione, desktop::OrigineDati::da_ambiente());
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
