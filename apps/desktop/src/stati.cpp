#include "desktop/stati.h"

#include <algorithm>

#include "crypto/capacita.h"
#include "crypto/hex.h"
#include "shared_types/unicode.h"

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

std::optional<std::string> Approvati::impronta(std::string_view testo) {
  const std::string_view pulito = unicode::senza_spazi_ai_bordi(testo);
  if (pulito.empty()) return std::nullopt;
  return crypto::hex_di(crypto::capacita::digest_di(pulito));
}

void Approvati::approva(std::string_view testo) {
  std::optional<std::string> valore = impronta(testo);
  if (!valore) return;
  std::lock_guard blocco(mutex_);
  if (std::ranges::find(impronte_, *valore) != impronte_.end()) return;
  impronte_.push_back(std::move(*valore));
  if (impronte_.size() > CAPIENZA) impronte_.pop_front();
}

bool Approvati::e_approvato(std::string_view testo) {
  const std::optional<std::string> valore = impronta(testo);
  if (!valore) return false;
  std::lock_guard blocco(mutex_);
  return std::ranges::find(impronte_, *valore) != impronte_.end();
}

namespace retention {
void avvia_pianificazione(Applicazione&) {
  // The retention pass comes with the retention commands; until then nothing is scheduled.
}
}  // namespace retention

}  // namespace mirvessa::desktop
