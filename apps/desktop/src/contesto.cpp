#include "desktop/contesto.h"

#include <pthread.h>

#include <exception>
#include <optional>

#include <fmt/format.h>

#include "desktop/avvio.h"

namespace mirvessa::desktop {

namespace {

// The interface is not built yet: the page says so and shows the storage state, fetched through
// the command channel as every later screen will do.
constexpr std::string_view PAGINA = R"(<!doctype html>
<html lang="it"><head><meta charset="utf-8"><title>Mirvessa</title>
<style>body{font-family:sans-serif;margin:3em;color:#222}code{background:#eee;padding:.2em}</style></head>
<body><h1>Mirvessa</h1>
<p id="avviso">L'interfaccia di Mirvessa non è ancora stata realizzata in questa versione.</p>
<p>Stato dell'archivio locale: <code id="stato">in lettura…</code></p>
<script>
window.mirvessa = {
  invoke: (cmd, args) => window.webkit.messageHandlers.invoke.postMessage({cmd, args: args || {}}),
  servizio: (cmd, args) => window.webkit.messageHandlers.servizi.postMessage({cmd, args: args || {}}),
};
window.mirvessa.invoke("storage_status").then(
  (r) => { document.getElementById("stato").textContent = JSON.stringify(r); },
  (e) => { document.getElementById("stato").textContent = "errore: " + e.message; });
</script></body></html>
)";

struct Lavoro {
  const std::function<std::expected<void, std::string>()>* costruisci;
  std::expected<void, std::string> esito;
};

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

const Risorsa* ContestoApplicazione::risorsa(std::string_view percorso) const {
  for (const Risorsa& voce : risorse) {
    if (voce.percorso == percorso) return &voce;
  }
  return nullptr;
}

std::expected<ContestoApplicazione, std::string> contesto_applicazione() {
  ContestoApplicazione contesto;
  contesto.nome = NOME_APPLICAZIONE;
  contesto.versione = VERSIONE;
  contesto.identificatore = IDENTIFICATORE;
  contesto.finestra = FinestraConfigurata{.etichetta = "main",
                                          .titolo = std::string(NOME_APPLICAZIONE),
                                          .pagina = "index.html",
                                          .larghezza = 1440,
                                          .altezza = 900,
                                          .larghezza_minima = 1280,
                                          .altezza_minima = 720};
  contesto.risorse.push_back(Risorsa{"/index.html", "text/html; charset=utf-8", std::string(PAGINA)});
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
  pthread_attr_destroy(&attributi);
  if (!creato) esci_per_errore("impossibile creare un thread con una pila di 8 MiB");
  pthread_join(thread, nullptr);
  if (!lavoro.esito) {
    esci_per_errore(fmt::format("il contesto dell'applicazione è fallito durante la sua creazione: {}",
                                lavoro.esito.error()));
  }
}

ContestoApplicazione costruisci_contesto(
    const std::function<std::expected<ContestoApplicazione, std::string>()>& genera) {
  std::optional<ContestoApplicazione> contesto;
  costruisci_su_thread([&]() -> std::expected<void, std::string> {
    auto generato = genera();
    if (!generato) return std::unexpected(std::move(generato.error()));
    contesto = std::move(*generato);
    return {};
  });
  return std::move(*contesto);
}

}  // namespace mirvessa::desktop
