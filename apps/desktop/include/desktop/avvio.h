// Start-up and shutdown pieces of the program that need no window: the setup hook, the exit
// handling, the build of the application context on a thread with a large stack, and the
// check of the addresses the page may ask the desktop to open.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "desktop/applicazione.h"

namespace mirvessa::desktop {

inline constexpr std::string_view NOME_APPLICAZIONE = "Mirvessa";
inline constexpr std::string_view VERSIONE = "0.5.0";
inline constexpr std::string_view IDENTIFICATORE = "it.mirvessa.Mirvessa";

// The setup hook: opens the audit log in the application data directory, loads the
// dictionaries, reads the saved settings and restores the active dictionaries, starts the
// retention schedule. Each failure is one line on standard error; the start goes on.
void prepara(Applicazione& applicazione);

// The exit event: stops the running recogniser, if any.
void all_uscita(Applicazione& applicazione);

inline constexpr std::size_t PILA_CONTESTO = 8u * 1024 * 1024;

// Runs `costruisci` on a thread of its own with an 8 MiB stack and waits for it. When the
// thread cannot be made, or `costruisci` fails (an error or an exception), one line goes to
// standard error and the process ends with status 101.
void costruisci_su_thread(const std::function<std::expected<void, std::string>()>& costruisci);

// The end of the program on a fault it cannot run past: one line, status 101.
[[noreturn]] void esci_per_errore(std::string_view riga);

// Only mailto:, tel:, http:// and https:// addresses may be handed to the desktop.
bool url_apribile(std::string_view url);

}  // namespace mirvessa::desktop
