/*
 * Holds the shared state behind the desktop commands: names and outcomes of audit events, the
 * audit registry, the dictionaries and the retention thread. Each piece of state has its own
 * mutex, and the getters return copies or plain values, so callers hold no lock afterwards. The
 * retention thread repeats its pass from avvia until ferma wakes and joins it.
 */
#include "desktop/stati.h"

#include <algorithm>
#include <system_error>

namespace mirvessa::desktop {

std::string_view nome_evento(EventoAudit evento) {
  switch (evento) {
    case EventoAudit::MappingCreato:
      return "mapping_creato";
    case EventoAudit::RipristinoRiuscito:
      return "ripristino_riuscito";
    case EventoAudit::RipristinoNegato:
      return "ripristino_negato";
    case EventoAudit::RipristinoErrore:
      return "ripristino_errore";
    case EventoAudit::MappingEliminato:
      return "mapping_eliminato";
    case EventoAudit::EliminazioneNegata:
      return "eliminazione_negata";
    case EventoAudit::MappingScaduto:
      return "mapping_scaduto";
    case EventoAudit::RevisioneArgomentiConfermata:
      return "revisione_argomenti_confermata";
    case EventoAudit::PoliticaRiletturaCambiata:
      return "politica_rilettura_cambiata";
  }
  return "";
}

// Events not listed count as "ok", expiry included, so a new kind of failure has to be added here
// by hand.
std::string_view esito_evento(EventoAudit evento) {
  switch (evento) {
    case EventoAudit::RipristinoNegato:
    case EventoAudit::EliminazioneNegata:
      return "negato";
    case EventoAudit::RipristinoErrore:
      return "errore";
    default:
      return "ok";
  }
}

void SessionState::imposta_registro(std::unique_ptr<RegistroAudit> registro) {
  std::lock_guard blocco(mutex_registro_);
  // The first registry stays; one passed later is destroyed with the parameter.
  if (!registro_) registro_ = std::move(registro);
}

bool SessionState::ha_registro() {
  std::lock_guard blocco(mutex_registro_);
  return registro_ != nullptr;
}

std::vector<std::string> DictionaryState::attivi() {
  std::lock_guard blocco(mutex_attivi_);
  return attivi_;
}

std::size_t DictionaryState::numero_caricati() {
  std::lock_guard blocco(mutex_caricati_);
  return caricati_.size();
}

// Loaded and active dictionaries have separate mutexes, so a reader between the two setters can
// see one new and the other old.
void DictionaryState::imposta_caricati(std::vector<std::pair<DictionaryInfo, Dictionary>> caricati) {
  std::lock_guard blocco(mutex_caricati_);
  caricati_ = std::move(caricati);
}

void DictionaryState::imposta_attivi(std::vector<std::string> attivi) {
  std::lock_guard blocco(mutex_attivi_);
  attivi_ = std::move(attivi);
}

void RetentionState::segnala_in_uso(std::string_view id) {
  std::lock_guard blocco(mutex_);
  // Only the latest identifier is remembered, as emplace replaces the previous one.
  in_uso_.emplace(id);
}

std::optional<std::string> RetentionState::in_uso() {
  std::lock_guard blocco(mutex_);
  return in_uso_;
}

std::expected<void, std::string> RetentionState::avvia(std::function<void()> passata) {
  std::lock_guard blocco_filo(mutex_filo_);
  // A second start while the thread exists does nothing, and the new passata is dropped.
  if (filo_.joinable()) return {};
  {
    std::lock_guard blocco(mutex_pianificazione_);
    // Cleared so that the thread can be started again after an earlier ferma.
    fermata_ = false;
  }
  try {
    filo_ = std::thread([this, passata = std::move(passata)] {
      // The first run comes at once, even when the stop is already asked for.
      for (;;) {
        // Runs without a lock. An exception leaving it would end the process, and it must not call
        // ferma, which would make the thread join itself.
        passata();
        std::unique_lock blocco(mutex_pianificazione_);
        // Returns true as soon as fermata_ is set, and false after a full PAUSA, which leads to
        // the next pass.
        if (sveglia_.wait_for(blocco, PAUSA, [this] { return fermata_; })) return;
      }
    });
  } catch (const std::system_error& errore) {
    return std::unexpected(errore.code().message());
  }
  return {};
}

void RetentionState::ferma() {
  {
    std::lock_guard blocco(mutex_pianificazione_);
    fermata_ = true;
  }
  sveglia_.notify_all();
  std::lock_guard blocco_filo(mutex_filo_);
  if (filo_.joinable()) filo_.join();
}

}  // namespace mirvessa::desktop
