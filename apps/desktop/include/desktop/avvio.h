// Start-up and shutdown pieces of the program that need no window: the setup hook, the
// run-event callback, the fatal exit, and the check of the addresses the page may ask the
// desktop to open. The shell calls the hook and the callback on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/applicazione.h"
#include "desktop/contesto.h"

namespace mirvessa::desktop {

// The states' part of the setup hook: opens the audit log in the application data directory,
// loads the dictionaries, reads the saved settings and restores the active dictionaries. Each
// failure is one line on standard error; the start goes on. The developer tools call it alone,
// so that no retention pass runs before their command.
void prepara_stati(Applicazione& applicazione);

// The setup hook: `prepara_stati`, then the retention schedule starts.
void prepara(Applicazione& applicazione);

// The events the shell reports while it runs: its loop has started, the process is about to end.
enum class EventoEsecuzione : std::uint8_t { Pronto, Uscita };

// The run-event callback: on `Uscita` stops the retention schedule and the running recogniser,
// if any; other events are ignored.
void all_evento(Applicazione& applicazione, EventoEsecuzione evento);

// The end of the program on a fault it cannot run past: one line, status 101.
[[noreturn]] void esci_per_errore(std::string_view riga);

// The address as it may be handed to the desktop: only mailto:, tel:, http:// and https://
// (schemes compared without regard to case, and written in lower case), else nullopt.
std::optional<std::string> url_apribile(std::string_view url);

}  // namespace mirvessa::desktop
