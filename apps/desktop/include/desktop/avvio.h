// Start-up and shutdown pieces of the program that need no window: the setup hook, the
// run-event callback, the fatal exit, and the check of the addresses the page may ask the
// desktop to open. The shell calls the hook and the callback on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/applicazione.h"
#include "desktop/contesto.h"
#include "file_posix/blocco.h"

namespace mirvessa::desktop {

// The states' part of the setup hook: opens the audit log in the application data directory,
// loads the dictionaries, reads the saved settings and restores the active dictionaries. Each
// failure is one line on standard error; the start goes on. The developer tools call it alone,
// so that no retention pass runs before their command.
void prepara_stati(Applicazione& applicazione);

// Every block from MMAP_SOGLIA bytes up (a document's text, a scan's tables) is mapped on its own
// and given back to the system when freed. glibc would raise that threshold to the size of each
// such block freed, so that after the arguments' text is let go the scan's tables of the same
// order would be carved out of the heap and held there: megabytes more at the peak. Called first
// thing in main, before any block is taken.
inline constexpr std::size_t MMAP_SOGLIA = std::size_t{128} << 10;
void prepara_memoria();

// The setup hook: `prepara_stati`, then the retention schedule starts.
void prepara(Applicazione& applicazione);

// The events the shell reports while it runs: its loop has started, the process is about to end.
enum class EventoEsecuzione : std::uint8_t { Pronto, Uscita };

// The run-event callback: on `Uscita` stops the retention schedule and the running recogniser,
// if any; other events are ignored.
void all_evento(Applicazione& applicazione, EventoEsecuzione evento);

// The end of the program on a fault it cannot run past: one line, status 101.
[[noreturn]] void esci_per_errore(std::string_view riga);

// One program per data directory: a second one would read and write the same store and settings
// beside the first, each unaware of the other's changes.
inline constexpr std::string_view FILE_ISTANZA = "istanza.lock";
inline constexpr std::string_view GIA_APERTO =
    "Mirvessa è già aperto su questi dati: usa la finestra già aperta.";

// The lock on FILE_ISTANZA of the data directory, held while the value lives. Not copyable: it
// owns the lock.
class IstanzaUnica {
 public:
  // Creates the data directory when it is missing (as storage would, mode 0700) and takes the
  // lock without waiting. Without a data directory, or when the lock cannot be taken for another
  // reason (one line on standard error), there is nothing to guard and the start goes on.
  static IstanzaUnica prendi(const std::optional<std::filesystem::path>& cartella_dati);

  // Another program holds the lock: this one must not run on the same data.
  bool gia_aperta() const { return gia_aperta_; }

 private:
  IstanzaUnica(std::optional<file_posix::BloccoFile> blocco, bool gia_aperta)
      : blocco_(std::move(blocco)), gia_aperta_(gia_aperta) {}
  std::optional<file_posix::BloccoFile> blocco_;
  bool gia_aperta_;
};

// The address as it may be handed to the desktop: only mailto:, tel:, http:// and https://
// (schemes compared without regard to case, and written in lower case), else nullopt.
std::optional<std::string> url_apribile(std::string_view url);

}  // namespace mirvessa::desktop
