/*
 * Keeps exports out of the program's own folders: cartelle_riservate collects them as they are at
 * that moment, and destinazione_riservata tests a destination against the list, giving the reason
 * for a refusal or nullopt.
 */
#include "desktop/destinazioni.h"

#include "desktop/applicazione.h"
#include "file_posix/descrittore.h"
#include "file_posix/percorso.h"

namespace mirvessa::desktop {

namespace fs = std::filesystem;

std::vector<fs::path> cartelle_riservate(Applicazione& applicazione) {
  std::vector<fs::path> cartelle;
  const auto aggiungi = [&cartelle](const std::optional<fs::path>& cartella) {
    // An empty name is no directory (storage never opened it); resolved, it would be the working one.
    if (cartella && !cartella->empty()) cartelle.push_back(*cartella);
  };
  aggiungi(applicazione.cartella_dati());
  aggiungi(applicazione.cartella_dati_applicazione());
  // Without a register the callback does not run and the list is simply shorter.
  applicazione.sessioni().con_registro(
      [&aggiungi](RegistroAudit& registro) { aggiungi(registro.cartella()); });
  return cartelle;
}

std::optional<std::string_view> destinazione_riservata(const std::vector<fs::path>& riservate,
                                                       const fs::path& destinazione) {
  // Tested first, since system calls stop at a NUL and would open another path than the one
  // compared.
  if (file_posix::con_nul(destinazione)) return CAUSA_NOME_CON_NUL;
  for (const fs::path& cartella : riservate) {
    if (file_posix::dentro(destinazione, cartella)) return CAUSA_DESTINAZIONE_RISERVATA;
  }
  return std::nullopt;
}

}  // namespace mirvessa::desktop
