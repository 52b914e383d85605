// The desktop program: builds the shell, the managed states and the dispatcher, then runs the
// window until it closes.
#include <glib.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "desktop/avvio.h"
#include "desktop/contesto.h"
#include "desktop/dispatcher.h"
#include "desktop/impostazioni.h"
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

// The test build's own flags, taken out of the command line before GTK reads the rest:
// --automation, and --base-ai <fornitore>=<indirizzo> (repeatable), which sends that AI
// provider's requests to another base, such as a loopback server of the tests.
struct OpzioniDiProva {
  bool automazione = false;
  ImpostazioniEsecuzione impostazioni;
};

OpzioniDiProva togli_opzioni_di_prova([[maybe_unused]] int& argc, [[maybe_unused]] char** argv) {
  OpzioniDiProva opzioni;
#ifdef MIRVESSA_AUTOMAZIONE
  int restanti = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argomento(argv[i]);
    if (argomento == "--automation") {
      opzioni.automazione = true;
      continue;
    }
    if (argomento == "--base-ai") {
      if (i + 1 == argc || !opzioni.impostazioni.endpoint_ai.imposta(argv[i + 1])) {
        std::fputs("--base-ai vuole <fornitore>=<indirizzo>, con fornitore openai, anthropic o google\n",
                   stderr);
        std::exit(2);
      }
      ++i;
      continue;
    }
    argv[restanti++] = argv[i];
  }
  argc = restanti;
#endif
  return opzioni;
}

[[noreturn]] void run(int argc, char** argv) {
  prepara_memoria();
  ::signal(SIGPIPE, SIG_IGN);
  OpzioniDiProva opzioni = togli_opzioni_di_prova(argc, argv);
  const OrigineDati origine = OrigineDati::da_ambiente();
  // A start outside a graphical session must create no data directory, key file or store: a key
  // made then would decide where the key lives for every later start. Without a data directory
  // the display comes first; with one, the instance lock does, so that a second start is told
  // that the program is open even from a console.
  std::error_code errore;
  if (!origine.cartella || origine.cartella->empty() ||
      !std::filesystem::is_directory(*origine.cartella, errore)) {
    shell::apri_schermo(argc, argv);
  }
  // Held until the process ends, before the states touch the data.
  const IstanzaUnica istanza = IstanzaUnica::prendi(origine.cartella);
  if (istanza.gia_aperta()) {
    std::fputs(fmt::format("{}\n", GIA_APERTO).c_str(), stderr);
    shell::mostra_avviso(argc, argv, GIA_APERTO);
    std::exit(0);
  }
  shell::apri_schermo(argc, argv);
  int stato = 0;
  {
    shell::Costruttore costruttore;
    costruttore.registra_apri_url().registra_dialoghi().cartella_dati(origine.cartella);
    // The states exist, and storage has done its work, before any window.
    Applicazione applicazione(cartella_risorse(),
                              std::filesystem::path(g_get_user_data_dir()) / IDENTIFICATORE, origine,
                              std::move(opzioni.impostazioni));
    costruttore.gestisci(applicazione);
    auto runtime = std::make_unique<Runtime>();
    Dispatcher dispatcher(applicazione, *runtime);
    costruttore.preparazione(prepara).gestore_comandi(dispatcher);
    ContestoApplicazione contesto =
        costruisci_contesto([] { return contesto_applicazione(shell::risorse_pagina()); });
    auto programma = costruttore.automazione(opzioni.automazione).costruisci(argc, argv, std::move(contesto));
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
