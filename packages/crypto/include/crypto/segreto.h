// `ChiaveSegreta`: a 32-byte AES-256 key that wipes itself, held by the protection sessions.
//
// One owner: not copyable (a copy would be a second, unwiped place for the key); moving hands
// the key over and wipes the source. Safe to read from several threads; not to move concurrently.
#pragma once

#include "crypto/crypto.h"

namespace mirvessa::crypto::segreto {

class ChiaveSegreta {
 public:
  // 32 bytes from the operating system's random source.
  static ChiaveSegreta genera();

  ChiaveSegreta(const ChiaveSegreta&) = delete;
  ChiaveSegreta& operator=(const ChiaveSegreta&) = delete;
  ChiaveSegreta(ChiaveSegreta&& altra) noexcept;
  ChiaveSegreta& operator=(ChiaveSegreta&& altra) noexcept;
  ~ChiaveSegreta();

  // The key bytes, for encrypt/decrypt. Do not copy them out.
  const Chiave& byte() const { return byte_; }

  // Overwrites the 32 bytes with zeros now (the destructor does it too).
  void azzera();

 private:
  ChiaveSegreta() = default;
  Chiave byte_{};
};

}  // namespace mirvessa::crypto::segreto
