#include "desktop/stati.h"

#include <algorithm>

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

std::expected<std::unique_ptr<RegistroAudit>, std::string> RegistroAudit::apri(const std::filesystem::path&) {
  // The log itself is not part of this version: start-up runs on without one, as it does
  // when the log cannot be opened.
  return std::unexpected(std::string("il registro di audit non è disponibile in questa versione"));
}

void SessionState::imposta_registro(std::unique_ptr<RegistroAudit> registro) {
  std::lock_guard blocco(mutex_registro_);
  if (!registro_) registro_ = std::move(registro);
}

bool SessionState::ha_registro() {
  std::lock_guard blocco(mutex_registro_);
  return registro_ != nullptr;
}

void DictionaryState::carica(Applicazione&) {
  // No dictionary pack ships with this version, so there is nothing to load or verify.
}

void DictionaryState::ripristina_selezione(const std::optional<std::vector<std::string>>& salvati) {
  std::scoped_lock blocco(mutex_caricati_, mutex_attivi_);
  attivi_.clear();
  if (!salvati) return;
  for (const std::string& id : *salvati) {
    const bool caricato =
        std::ranges::any_of(caricati_, [&id](const auto& coppia) { return coppia.first.id == id; });
    if (caricato && std::ranges::find(attivi_, id) == attivi_.end()) attivi_.push_back(id);
  }
}

std::vector<std::string> DictionaryState::attivi() {
  std::lock_guard blocco(mutex_attivi_);
  return attivi_;
}

std::size_t DictionaryState::numero_caricati() {
  std::lock_guard blocco(mutex_caricati_);
  return caricati_.size();
}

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
  in_uso_.emplace(id);
}

std::optional<std::string> RetentionState::in_uso() {
  std::lock_guard blocco(mutex_);
  return in_uso_;
}

namespace retention {
void avvia_pianificazione(Applicazione&) {
  // The retention pass comes with the retention commands; until then nothing is scheduled.
}
}  // namespace retention

}  // namespace mirvessa::desktop
