// The application context: the constant configuration the desktop shell is started with (the
// program's identity, its one window, the page it shows, the shell services the page may call).
// It is data compiled into the program; start-up builds it once, on a thread of its own with a
// large stack, before the shell exists.
//
// Pure data; `contesto_applicazione` is safe from any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvessa::desktop {

inline constexpr std::string_view NOME_APPLICAZIONE = "Mirvessa";
inline constexpr std::string_view VERSIONE = "0.5.0";
// Names the per-user application data directory (audit log, unpacked recogniser runtime).
inline constexpr std::string_view IDENTIFICATORE = "it.mirvessa.Mirvessa";
inline constexpr std::string_view DESCRIZIONE =
    "Mirvessa — protegge i dati personali prima di inviarli a un sistema AI";

// The content-security policy of every HTML response: scripts, styles, fonts and connections
// only from the program's own origin (and the command channel), images also as data: addresses.
inline constexpr std::string_view POLITICA_CONTENUTI =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: asset:; font-src 'self' data:; connect-src 'self' ipc:; "
    "object-src 'none'; base-uri 'self'; form-action 'none'; frame-ancestors 'none'";

// The default window icon: 32 x 32 pixels of raw RGBA, rows top to bottom.
inline constexpr std::size_t LATO_ICONA = 32;

struct FinestraConfigurata {
  std::string etichetta;
  std::string titolo;
  std::string pagina;  // a path of the asset table
  int larghezza = 0, altezza = 0;
  int larghezza_minima = 0, altezza_minima = 0;
  bool decorata = true;             // false: the page draws its own title bar
  bool trascinamento_file = false;  // files dropped on the window reach the page as paths
  std::string_view icona;           // LATO_ICONA x LATO_ICONA RGBA pixels
};

// One embedded file, served under its absolute path from the site root: a raw brotli stream
// that decompresses to `dimensione` bytes. The bytes live as long as the program.
struct Risorsa {
  std::string_view percorso;
  std::string_view compresso;
  std::size_t dimensione = 0;
};

// What a request of the page is answered with.
struct RispostaPagina {
  const Risorsa* risorsa;
  std::string_view tipo;      // the Content-Type
  std::string_view politica;  // the Content-Security-Policy; empty but for HTML
};

struct ContestoApplicazione {
  std::string nome;
  std::string versione;
  std::string identificatore;
  std::string descrizione;
  FinestraConfigurata finestra;
  std::string politica;
  // The shell services each window may call, by its label.
  std::vector<std::pair<std::string, std::vector<std::string>>> permessi;
  std::span<const Risorsa> risorse;

  // nullptr when the path is not in the table.
  const Risorsa* risorsa(std::string_view percorso) const;

  // The file that answers `percorso` (query and fragment ignored): the path itself, else with
  // ".html" or "/index.html" appended, else the root page; nullopt only without a root page.
  std::optional<RispostaPagina> risolvi(std::string_view percorso) const;

  // Whether the window `etichetta` may call the shell service `nome`; the refusal is the text
  // the page's promise rejects with.
  std::expected<void, std::string> servizio_concesso(std::string_view etichetta, std::string_view nome) const;
};

// The media type served for a file, by its extension.
std::string_view tipo_di(std::string_view percorso);

// The context of this version of the program, serving `risorse` (the built page's table).
std::expected<ContestoApplicazione, std::string> contesto_applicazione(std::span<const Risorsa> risorse);

inline constexpr std::size_t PILA_CONTESTO = 8u * 1024 * 1024;

// Runs `costruisci` on a thread of its own with an 8 MiB stack and waits for it. When the
// thread cannot be made, or `costruisci` fails (an error or an exception), one line goes to
// standard error and the process ends with status 101.
void costruisci_su_thread(const std::function<std::expected<void, std::string>()>& costruisci);

// The context built by `genera` through `costruisci_su_thread`.
ContestoApplicazione costruisci_contesto(
    const std::function<std::expected<ContestoApplicazione, std::string>()>& genera);

}  // namespace mirvessa::desktop
