/*
 * Wipes buffers through OPENSSL_cleanse; strings and vectors are emptied only afterwards, since
 * clearing first would leave a size of zero to wipe.
 */
#include <openssl/crypto.h>

#include "crypto/crypto.h"

namespace mirvessa::crypto {

void azzera(std::span<std::uint8_t> byte) {
  if (!byte.empty()) OPENSSL_cleanse(byte.data(), byte.size());
}

void azzera(std::string& testo) {
  if (!testo.empty()) OPENSSL_cleanse(testo.data(), testo.size());
  testo.clear();
}

void azzera(std::vector<std::uint8_t>& byte) {
  azzera(std::span<std::uint8_t>(byte));
  byte.clear();
}

}  // namespace mirvessa::crypto
