#include "desktop/avvio.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <fmt/format.h>

namespace mirvessa::desktop {

void prepara(Applicazione& applicazione) {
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
  applicazione.dizionari().ripristina_selezione(
      preferenze ? std::optional<std::vector<std::string>>(preferenze->dizionari_attivi) : std::nullopt);
  retention::avvia_pianificazione(applicazione);
}

void all_uscita(Applicazione& applicazione) {
  applicazione.stato_ner().ferma();
}

void esci_per_errore(std::string_view riga) {
  std::fputs(fmt::format("{}\n", riga).c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(101);
}

namespace {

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

bool url_apribile(std::string_view url) {
  for (std::string_view prefisso : {"mailto:", "tel:", "http://", "https://"}) {
    if (url.size() > prefisso.size() && url.substr(0, prefisso.size()) == prefisso) return true;
  }
  return false;
}

}  // namespace mirvessa::desktop
