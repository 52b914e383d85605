// The desktop webview shell of the program: a GTK 3 window holding a WebKitGTK view that shows
// the embedded page from the mirvessa://app/ scheme. The page calls the back-end commands
// through the "invoke" message handler and the shell's own services (window buttons and drag,
// dialogs, opening addresses, revealing files, the clipboard) through "servizi", each admitted
// by the context's permission table for the view's window; files dragged onto the view reach
// the page through the one entry point its bridge installs.
//
// Everything here runs on the main thread, the one that called `Costruttore::costruisci`.
#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/applicazione.h"
#include "desktop/avvio.h"
#include "desktop/contesto.h"
#include "desktop/dispatcher.h"
#include "shared_types/json.h"

namespace mirvessa::shell {

// One owner for each GObject and each GLib string the shell takes.
template <typename T>
struct Unref {
  void operator()(T* oggetto) const { g_object_unref(oggetto); }
};
template <typename T>
using Rif = std::unique_ptr<T, Unref<T>>;
using Testo = std::unique_ptr<char, decltype(&g_free)>;

// Which shell services the page may reach.
struct Facolta {
  bool apri_url = false;  // openUrl, revealFile
  bool dialoghi = false;  // dialogOpen, dialogSave, dialogMessage, dialogConfirm
};

using Preparazione = std::function<void(desktop::Applicazione&)>;
using CallbackEvento = std::function<void(desktop::Applicazione&, desktop::EventoEsecuzione)>;

class Programma;

// Collects what the shell is built with, in the order start-up hands it over.
class Costruttore {
 public:
  Costruttore& registra_apri_url();
  Costruttore& registra_dialoghi();
  // The managed states, created by the caller in their order; they must outlive the program.
  Costruttore& gestisci(desktop::Applicazione& applicazione);
  Costruttore& preparazione(Preparazione preparazione);
  Costruttore& gestore_comandi(desktop::Dispatcher& dispatcher);
  // Test builds: lets WebKitWebDriver drive the view.
  Costruttore& automazione(bool attiva);
  // Where the web view keeps its own storage and cache: inside the program's data directory,
  // whatever the XDG variables say; none (nothing kept on disk) without one.
  Costruttore& cartella_dati(std::optional<std::filesystem::path> cartella);

  // Opens the display (apri_schermo), builds the web context, the view and the window from
  // `contesto`, then calls the setup hook; the page is loaded only after it, so no command comes
  // first.
  std::unique_ptr<Programma> costruisci(int& argc, char**& argv, desktop::ContestoApplicazione contesto);

 private:
  Facolta facolta_;
  desktop::Applicazione* applicazione_ = nullptr;
  desktop::Dispatcher* dispatcher_ = nullptr;
  Preparazione preparazione_;
  bool automazione_ = false;
  std::optional<std::filesystem::path> cartella_dati_;
};

// Opens the display for GTK (again: nothing more when it is open). When it cannot be opened the
// process ends with one line and status 101; called before the data directory is created, so
// that a start outside a graphical session leaves nothing behind.
void apri_schermo(int& argc, char**& argv);

class Programma {
 public:
  struct Stato;
  explicit Programma(std::unique_ptr<Stato> stato);
  // Owns the window and the web context.
  Programma(const Programma&) = delete;
  Programma& operator=(const Programma&) = delete;
  ~Programma();

  // Runs the event loop until the window is gone, calling `evento` with each run event after
  // the shell's own handling of it (`Uscita` last); returns the exit status.
  int esegui(const CallbackEvento& evento);

 private:
  std::unique_ptr<Stato> stato_;
};

// The last press of the primary button on the page, which a window move starts from.
struct Pressione {
  int x = 0, y = 0;   // root coordinates
  guint32 tempo = 0;  // 0: none yet
};

// A message window with one button, for a start that opens no main window; returns once it is
// closed. Nothing when the display cannot be opened.
void mostra_avviso(int& argc, char**& argv, std::string_view testo);

// One call of a shell service: its JSON result, or the error text the page's promise rejects with.
desktop::Risposta servizio(const Facolta& facolta, GtkWindow* padre, const std::string& nome,
                           const json::Valore& argomenti, const Pressione& pressione = {});

#ifdef MIRVESSA_AUTOMAZIONE
// Test builds only: answers the desktop dialogs from `cartella`/risposte, one line per dialog
// ("accetta" with tab-separated paths for a file chooser, or "annulla"), and appends one line
// describing each dialog to `cartella`/visti and each text written to the clipboard to
// `cartella`/appunti.
void rispondi_dialoghi_da(const std::string& cartella);
#endif

}  // namespace mirvessa::shell
