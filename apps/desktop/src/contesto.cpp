/*
 * Describes the application to the shell (names, window, content policy, permitted services,
 * embedded resources) and answers two questions from that description: which resource serves a
 * path, and whether a window may call a service. contesto_applicazione fills the description from
 * constants and the given resources. costruisci_contesto runs such a generator on a thread with a
 * stack of chosen size and waits for it, so the caller sees an ordinary synchronous call. A failed
 * build ends in esci_per_errore instead of returning an error.
 */
#include "desktop/contesto.h"

#include <pthread.h>

#include <exception>
#include <iterator>
#include <optional>

#include <fmt/format.h>

#include "desktop/avvio.h"
#include "icona_finestra.h"

namespace mirvessa::desktop {

namespace {

// The shell services the window `main` may call; no other window may call any.
constexpr std::string_view SERVIZI_DI_MAIN[] = {
    "openUrl",       "revealFile",      "dialogOpen",         "dialogSave",
    "dialogMessage", "dialogConfirm",   "windowMinimise",     "windowToggleMaximise",
    "windowClose",   "windowStartDrag", "clipboardWriteText",
};

// Matched on the end of the path, so the order is free: "dati.json" does not end in ".js", nor
// "a.woff2" in ".woff".
constexpr std::pair<std::string_view, std::string_view> TIPI[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".png", "image/png"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".svg", "image/svg+xml"},
    {".json", "application/json"},
};

// What the calling thread and the new one share. It lives on the caller's stack, which is sound
// only because the caller joins before leaving.
struct Lavoro {
  // Borrowed from the caller of costruisci_su_thread, not owned.
  const std::function<std::expected<void, std::string>()>* costruisci;
  std::expected<void, std::string> esito;
};

// Thread entry point with the signature pthread_create asks for. Exceptions are turned into an
// error text here, since one that left a thread's function would end the process without that
// text.
void* esegui(void* dato) {
  auto* lavoro = static_cast<Lavoro*>(dato);
  try {
    lavoro->esito = (*lavoro->costruisci)();
  } catch (const std::exception& eccezione) {
    lavoro->esito = std::unexpected(std::string(eccezione.what()));
  } catch (...) {
    lavoro->esito = std::unexpected(std::string("eccezione sconosciuta"));
  }
  return nullptr;
}

}  // namespace

// Exact, case-sensitive match on the whole path; the pointer leads into the borrowed `risorse` and
// is null when nothing matches.
const Risorsa* ContestoApplicazione::risorsa(std::string_view percorso) const {
  for (const Risorsa& voce : risorse) {
    if (voce.percorso == percorso) return &voce;
  }
  return nullptr;
}

// Tries the path itself, then with each ending, then the window's page, and keeps the first hit.
// "/guida?x=1" becomes "/guida", then "/guida.html", "/guida/index.html" and at last
// "/index.html". An unknown path therefore gets the page; nullopt is left for when the page is
// absent too.
std::optional<RispostaPagina> ContestoApplicazione::risolvi(std::string_view percorso) const {
  percorso = percorso.substr(0, percorso.find_first_of("?#"));
  const Risorsa* trovata = risorsa(percorso);
  for (const std::string_view coda : {".html", "/index.html"}) {
    if (trovata == nullptr) trovata = risorsa(fmt::format("{}{}", percorso, coda));
  }
  if (trovata == nullptr) trovata = risorsa(fmt::format("/{}", finestra.pagina));
  if (trovata == nullptr) return std::nullopt;
  // Typed by the resource found, not by the path asked for: an unknown "/x.js" answered with the
  // page goes out as HTML, with the policy attached.
  const std::string_view tipo = tipo_di(trovata->percorso);
  return RispostaPagina{trovata, tipo, tipo.starts_with("text/html") ? std::string_view(politica) : ""};
}

// Refuses by default: a label without an entry in `permessi` may call nothing. The first entry
// with the label decides, and the two error texts tell an unlisted service from an unlisted
// window.
std::expected<void, std::string> ContestoApplicazione::servizio_concesso(std::string_view etichetta,
                                                                         std::string_view nome) const {
  for (const auto& [finestra_concessa, servizi] : permessi) {
    if (finestra_concessa != etichetta) continue;
    for (const std::string& servizio : servizi) {
      if (servizio == nome) return {};
    }
    return std::unexpected(fmt::format("Servizio {} non disponibile", nome));
  }
  return std::unexpected(fmt::format("Servizio {} non consentito alla finestra {}", nome, etichetta));
}

std::string_view tipo_di(std::string_view percorso) {
  for (const auto& [estensione, tipo] : TIPI) {
    if (percorso.ends_with(estensione)) return tipo;
  }
  return "application/octet-stream";
}

// No path here fails; the expected return type is the one costruisci_contesto wants from its
// generator.
std::expected<ContestoApplicazione, std::string> contesto_applicazione(std::span<const Risorsa> risorse) {
  ContestoApplicazione contesto;
  contesto.nome = NOME_APPLICAZIONE;
  contesto.versione = VERSIONE;
  contesto.identificatore = IDENTIFICATORE;
  contesto.descrizione = DESCRIZIONE;
  contesto.finestra = FinestraConfigurata{.etichetta = "main",
                                          .titolo = std::string(NOME_APPLICAZIONE),
                                          .pagina = "index.html",
                                          .larghezza = 1440,
                                          .altezza = 900,
                                          .larghezza_minima = 1280,
                                          .altezza_minima = 720,
                                          .decorata = false,
                                          .trascinamento_file = true,
                                          .icona = ICONA_FINESTRA};
  contesto.politica = POLITICA_CONTENUTI;
  // The label must equal finestra.etichetta above, or servizio_concesso would refuse every service
  // to the window.
  contesto.permessi.emplace_back(
      "main", std::vector<std::string>(std::begin(SERVIZI_DI_MAIN), std::end(SERVIZI_DI_MAIN)));
  // Only a view is stored: the resources must outlive the context and each answer of risolvi.
  contesto.risorse = risorse;
  return contesto;
}

void costruisci_su_thread(const std::function<std::expected<void, std::string>()>& costruisci) {
  Lavoro lavoro{&costruisci, {}};
  pthread_attr_t attributi;
  if (pthread_attr_init(&attributi) != 0)
    esci_per_errore("impossibile creare un thread con una pila di 8 MiB");
  pthread_t thread;
  const bool creato = pthread_attr_setstacksize(&attributi, PILA_CONTESTO) == 0 &&
                      pthread_create(&thread, &attributi, esegui, &lavoro) == 0;
  // Destroying the attributes does not affect a thread already created with them.
  pthread_attr_destroy(&attributi);
  if (!creato) esci_per_errore("impossibile creare un thread con una pila di 8 MiB");
  // The join comes before any reading of `lavoro`: until then the other thread may still be
  // writing `esito`.
  pthread_join(thread, nullptr);
  if (!lavoro.esito) {
    esci_per_errore(fmt::format("il contesto dell'applicazione è fallito durante la sua creazione: {}",
                                lavoro.esito.error()));
  }
}

ContestoApplicazione costruisci_contesto(
    const std::function<std::expected<ContestoApplicazione, std::string>()>& genera) {
  // Empty until the generator succeeds, so the type needs no default value here; the other thread
  // fills it while this one waits in the join, hence no lock.
  std::optional<ContestoApplicazione> contesto;
  costruisci_su_thread([&]() -> std::expected<void, std::string> {
    auto generato = genera();
    if (!generato) return std::unexpected(std::move(generato.error()));
    contesto = std::move(*generato);
    return {};
  });
  // Relies on esci_per_errore not returning: after a failed generation `contesto` would be empty.
  return std::move(*contesto);
}

}  // namespace mirvessa::desktop
