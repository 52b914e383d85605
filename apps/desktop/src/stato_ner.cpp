#include "desktop/stato_ner.h"

namespace mirvessa::desktop {

std::shared_ptr<detection::SessioneNer> StatoNer::sessione_per(const ChiaveNer& chiave,
                                                               std::chrono::nanoseconds limite_richiesta,
                                                               std::chrono::nanoseconds limite_avvio) {
  std::lock_guard lucchetto(mutex_);
  if (coppia_ && coppia_->first == chiave) return coppia_->second;
  // The old process is stopped before its replacement is kept, so two never run side by side.
  if (coppia_) coppia_->second->ferma();
  coppia_.reset();
  auto sessione = std::make_shared<detection::SessioneNer>(chiave.interprete, chiave.script, chiave.modello,
                                                           limite_richiesta, limite_avvio);
  coppia_.emplace(chiave, sessione);
  return sessione;
}

void StatoNer::ferma() {
  std::lock_guard lucchetto(mutex_);
  if (coppia_) coppia_->second->ferma();
  coppia_.reset();
}

}  // namespace mirvessa::desktop
