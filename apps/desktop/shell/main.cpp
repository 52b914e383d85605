// The desktop program: builds the shell, the managed states and the dispatcher, then runs the
// window until it closes.
#include <glib.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "desktop/avvio.h"
#include "desktop/contesto.h"
#include "desktop/dispatcher.h"
#include "desktop/runtime.h"
#include "risorse_pagina.h"
#include "shell.h"

namespace {

using namespace mirvessa;
using namespace mirvessa::desktop;

std::optional<std::filesystem::path> cartella_risorse() {
  std::error_code errore;
  const std::filesystem::path eseguibile = std::filesystem::read_symlink("/proc/self/exe", errore);
  if (errore) return std::nullopt;
  const std::filesystem::path risorse = eseguibile.parent_path().parent_path() / "share" / "mirvessa";
  if (!std::filesystem::is_directory(risorse, errore)) return std::nullopt;
  return risorse;
}

// Takes the program's own flags out of the command line before GTK reads the rest.
bool togli_automazione([[maybe_unused]] int& argc, [[maybe_unused]] char** argv) {
  bool automazione = false;
#ifdef MIRVESSA_AUTOMAZIONE
  int restanti = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--automation") {
      automazione = true;
      continue;
    }
    argv[restanti++] = argv[i];
  }
  argc = restanti;
#endif
  return automazione;
}

[[noreturn]] void run(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const bool automazione = togli_automazione(argc, argv);
  int stato = 0;
  {
    shell::Costruttore costruttore;
    costruttore.registra_apri_url().registra_dialoghi();
    // The states exist, and storage has done its work, before any window.
    Applicazione applicazione(cartella_risorse(),
                              std::filesystem::path(g_get_user_data_dir()) / IDENTIFICATORE,
                              OrigineDati::da_ambiente());
    costruttore.gestisci(applicazione);
    auto runtime = std::make_unique<Runtime>();
    Dispatcher dispatcher(applicazione, *runtime);
    costruttore.preparazione(prepara).gestore_comandi(dispatcher);
    ContestoApplicazione contesto =
        costruisci_contesto([] { return contesto_applicazione(shell::risorse_pagina()); });
    auto programma = costruttore.automazione(automazione).costruisci(argc, argv, std::move(contesto));
    stato = programma->esegui(all_evento);
    programma.reset();
    // The workers finish their tasks while the dispatcher they call into still exists.
    runtime.reset();
  }
  std::exit(stato);
}

}  // namespace

int main(int argc, char** argv) {
  run(argc, argv);
}
