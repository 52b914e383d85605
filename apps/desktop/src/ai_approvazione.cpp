/*
 * Remembers which texts were approved by keeping their digests, not the texts. Spaces at the edges
 * are trimmed before hashing, so they make no difference, and a blank text is never approved. The
 * mutex guards the list alone; hashing happens outside it.
 */
#include "desktop/ai_approvazione.h"

#include <algorithm>

#include "crypto/capacita.h"
#include "crypto/hex.h"
#include "shared_types/unicode.h"

namespace mirvessa::desktop {

std::string impronta(std::string_view testo) {
  return crypto::hex_di(crypto::capacita::digest_di(testo));
}

std::optional<std::string> Approvati::impronta(std::string_view testo) {
  const std::string_view pulito = unicode::senza_spazi_ai_bordi(testo);
  if (pulito.empty()) return std::nullopt;
  return desktop::impronta(pulito);
}

void Approvati::approva(std::string_view testo) {
  std::optional<std::string> valore = impronta(testo);
  if (!valore) return;
  std::lock_guard blocco(mutex_);
  if (std::ranges::find(impronte_, *valore) != impronte_.end()) return;
  impronte_.push_back(std::move(*valore));
  // The oldest digest leaves first. Approving a text again does not renew its place, because the
  // duplicate returns above.
  if (impronte_.size() > CAPIENZA) impronte_.pop_front();
}

bool Approvati::e_approvato(std::string_view testo) {
  const std::optional<std::string> valore = impronta(testo);
  if (!valore) return false;
  std::lock_guard blocco(mutex_);
  return std::ranges::find(impronte_, *valore) != impronte_.end();
}

std::optional<std::size_t> Approvati::primo_non_approvato(std::span<const std::string_view> testi) {
  for (std::size_t i = 0; i < testi.size(); ++i) {
    if (!e_approvato(testi[i])) return i;
  }
  return std::nullopt;
}

}  // namespace mirvessa::desktop
