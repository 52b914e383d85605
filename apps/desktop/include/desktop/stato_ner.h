// The managed state that keeps one recogniser session across commands, so that consecutive
// commands with the same runtime and model reuse one running recogniser process.
//
// Safe from any thread. Lock order: this state's lock, then the session's own.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "detection/sessione_ner.h"

namespace mirvessa::desktop {

// What a kept session was created for.
struct ChiaveNer {
  std::string interprete;
  std::string script;
  std::string modello;

  bool operator==(const ChiaveNer&) const = default;
};

class StatoNer {
 public:
  StatoNer() = default;
  // Holds a mutex and the session of the running recogniser: one per program.
  StatoNer(const StatoNer&) = delete;
  StatoNer& operator=(const StatoNer&) = delete;

  // The kept session when its key equals `chiave`; otherwise the kept one (if any) is stopped
  // and let go, and a new session without process is kept for `chiave`.
  std::shared_ptr<detection::SessioneNer> sessione_per(const ChiaveNer& chiave,
                                                       std::chrono::nanoseconds limite_richiesta,
                                                       std::chrono::nanoseconds limite_avvio);

  // Stops the kept session's process and forgets the session (at program exit).
  void ferma();

 private:
  std::mutex mutex_;
  std::optional<std::pair<ChiaveNer, std::shared_ptr<detection::SessioneNer>>> coppia_;
};

}  // namespace mirvessa::desktop
