// The AI assistant's state: the three sets of fingerprints of the texts that passed the final
// check (or a confirmed review), that a restore put back, and that wait for a review, together
// with the one provider client of the run.
//
// A set keeps fingerprints only, never the texts, and lives in memory for the run: after a
// restart every text must pass the final check again. Each set has its own lock, held for one
// search or one search and insertion, never across a request and never with another lock; the
// fingerprint is computed before the lock is taken.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ai_chat/cliente.h"
#include "desktop/impostazioni.h"

namespace mirvessa::desktop {

// The SHA-256 of exactly the bytes of `testo` (nothing trimmed), as 64 lower-case hex digits.
std::string impronta(std::string_view testo);

// A bounded list of text fingerprints (of the trimmed text), oldest first.
class Approvati {
 public:
  static constexpr std::size_t CAPIENZA = 256;

  Approvati() = default;
  Approvati(const Approvati&) = delete;
  Approvati& operator=(const Approvati&) = delete;

  // A blank text, or one already present, changes nothing (an old entry keeps its place);
  // beyond the capacity the oldest goes.
  void approva(std::string_view testo);
  bool e_approvato(std::string_view testo);
  // The position of the first text that is not approved; none when all are (or there are none).
  // Each text is checked under the lock by itself.
  std::optional<std::size_t> primo_non_approvato(std::span<const std::string_view> testi);

  // The fingerprint of the trimmed text; none for a blank one.
  static std::optional<std::string> impronta(std::string_view testo);

 private:
  std::mutex mutex_;
  std::deque<std::string> impronte_;
};

class AiState {
 public:
  // The client of the bases and time-outs of the run-time settings.
  explicit AiState(const ImpostazioniEsecuzione& impostazioni)
      : cliente_(ai_chat::ClienteAi::con_endpoint(impostazioni.endpoint_ai, impostazioni.tempi_ai)) {}
  AiState(const AiState&) = delete;
  AiState& operator=(const AiState&) = delete;

  // Immutable and safe from any thread.
  const ai_chat::ClienteAi& cliente() const { return cliente_; }
  // Texts that may be sent: passed the final check, released by a review, or answers received.
  Approvati& approvati() { return approvati_; }
  // Answers put back by the restore command: export writes them without a new final check.
  Approvati& ripristinati() { return ripristinati_; }
  // Texts that passed the final check on condition of a review.
  Approvati& in_revisione() { return in_revisione_; }

 private:
  ai_chat::ClienteAi cliente_;
  Approvati approvati_;
  Approvati ripristinati_;
  Approvati in_revisione_;
};

}  // namespace mirvessa::desktop
