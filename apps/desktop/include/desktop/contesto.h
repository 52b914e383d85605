// The application context: the constant configuration the desktop shell is started with (the
// program's identity, its one window, the page it shows). It is data compiled into the program;
// start-up builds it once, on a thread of its own with a large stack, before the shell exists.
//
// Pure data; `contesto_applicazione` is safe from any thread.
#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::desktop {

inline constexpr std::string_view NOME_APPLICAZIONE = "Mirvessa";
inline constexpr std::string_view VERSIONE = "0.5.0";
// Names the per-user application data directory (audit log, unpacked recogniser runtime).
inline constexpr std::string_view IDENTIFICATORE = "it.mirvessa.Mirvessa";

struct FinestraConfigurata {
  std::string etichetta;
  std::string titolo;
  std::string pagina;  // a path of the asset table
  int larghezza = 0, altezza = 0;
  int larghezza_minima = 0, altezza_minima = 0;
};

// One embedded file, served under its absolute path from the site root.
struct Risorsa {
  std::string percorso;
  std::string tipo;  // the Content-Type it is served with
  std::string contenuto;
};

struct ContestoApplicazione {
  std::string nome;
  std::string versione;
  std::string identificatore;
  FinestraConfigurata finestra;
  std::vector<Risorsa> risorse;

  // nullptr when the path is not in the table.
  const Risorsa* risorsa(std::string_view percorso) const;
};

// The context of this version of the program.
std::expected<ContestoApplicazione, std::string> contesto_applicazione();

inline constexpr std::size_t PILA_CONTESTO = 8u * 1024 * 1024;

// Runs `costruisci` on a thread of its own with an 8 MiB stack and waits for it. When the
// thread cannot be made, or `costruisci` fails (an error or an exception), one line goes to
// standard error and the process ends with status 101.
void costruisci_su_thread(const std::function<std::expected<void, std::string>()>& costruisci);

// The context built by `genera` through `costruisci_su_thread`.
ContestoApplicazione costruisci_contesto(
    const std::function<std::expected<ContestoApplicazione, std::string>()>& genera = contesto_applicazione);

}  // namespace mirvessa::desktop
