/*
 * Brings the application up and down: it loads the state, then starts the retention schedule, and
 * stops the background work on exit. An audit log that does not open or an instance lock that
 * cannot be tried is reported on stderr without preventing startup; the fatal exit is a separate
 * helper.
 */
#include "desktop/avvio.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

namespace mirvessa::desktop {

void prepara_stati(Applicazione& applicazione) {
  if (const auto& cartella = applicazione.cartella_dati_applicazione(); !cartella) {
    std::fputs(
        "cartella dati non disponibile per il registro di audit: la cartella dei dati dell'utente non è "
        "nota\n",
        stderr);
  } else if (auto registro = RegistroAudit::apri(*cartella); !registro) {
    std::fputs(fmt::format("registro di audit non aperto: {}\n", registro.error()).c_str(), stderr);
  } else {
    applicazione.sessioni().imposta_registro(std::move(*registro));
  }
  applicazione.dizionari().carica(applicazione);
  const auto preferenze = applicazione.storage().preferenze();
  // Without available preferences the selection is passed as nullopt, which stays distinct from a
  // saved but empty list.
  applicazione.dizionari().ripristina_selezione(
      preferenze ? std::optional<std::vector<std::string>>(preferenze->dizionari_attivi) : std::nullopt);
}

void prepara_memoria() {
#if defined(__GLIBC__)
  ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(MMAP_SOGLIA));
#endif
}

void prepara(Applicazione& applicazione) {
  prepara_stati(applicazione);
  retention::avvia_pianificazione(applicazione);
}

void all_evento(Applicazione& applicazione, EventoEsecuzione evento) {
  if (evento != EventoEsecuzione::Uscita) return;
  applicazione.retention().ferma();
  applicazione.stato_ner().ferma();
}

// The flag is true only when the lock is already held elsewhere; if it cannot be tried at all,
// startup goes on without one.
IstanzaUnica IstanzaUnica::prendi(const std::optional<std::filesystem::path>& cartella_dati) {
  if (!cartella_dati || cartella_dati->empty()) return IstanzaUnica(std::nullopt, false);
  // A directory that cannot be made is the storage's to report.
  if (!crea_cartella_dati(*cartella_dati)) return IstanzaUnica(std::nullopt, false);
  auto blocco = file_posix::BloccoFile::prova(*cartella_dati / FILE_ISTANZA);
  if (!blocco) {
    std::fputs(fmt::format("avvio senza il blocco dell'istanza: {}\n", blocco.error().testo()).c_str(),
               stderr);
    return IstanzaUnica(std::nullopt, false);
  }
  if (!*blocco) return IstanzaUnica(std::nullopt, true);
  return IstanzaUnica(std::move(*blocco), false);
}

void esci_per_errore(std::string_view riga) {
  std::fputs(fmt::format("{}\n", riga).c_str(), stderr);
  std::fflush(stderr);
  // _Exit runs no destructors or atexit handlers and need not flush streams, hence the explicit
  // flush before it.
  std::_Exit(101);
}

// Accepts four schemes, only with something after them, and rewrites the scheme in lower case:
// TEL:123 becomes tel:123, while a bare tel: gives nullopt.
std::optional<std::string> url_apribile(std::string_view url) {
  // Schemes are ASCII: only A-Z fold, so no other byte of the address can take part in a match.
  const auto minuscola = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::string_view prefisso : {"mailto:", "tel:", "http://", "https://"}) {
    if (url.size() <= prefisso.size()) continue;
    bool uguale = true;
    for (std::size_t i = 0; i < prefisso.size() && uguale; ++i) uguale = minuscola(url[i]) == prefisso[i];
    if (uguale) return fmt::format("{}{}", prefisso, url.substr(prefisso.size()));
  }
  return std::nullopt;
}

}  // namespace mirvessa::desktop
