/*
 * Fills a key with random bytes, hands it from one owner to the next and wipes the bytes left
 * behind, on a move as on destruction.
 */
#include "crypto/segreto.h"

#include "casuale.h"

namespace mirvessa::crypto::segreto {

ChiaveSegreta ChiaveSegreta::genera() {
  ChiaveSegreta chiave;
  interno::riempi_casuale(chiave.byte_);
  return chiave;
}

ChiaveSegreta::ChiaveSegreta(ChiaveSegreta&& altra) noexcept : byte_(altra.byte_) {
  // Copying the array leaves the source intact, so it is wiped here.
  altra.azzera();
}

ChiaveSegreta& ChiaveSegreta::operator=(ChiaveSegreta&& altra) noexcept {
  // Without this test a self-assignment would wipe the key it should keep.
  if (this != &altra) {
    byte_ = altra.byte_;
    altra.azzera();
  }
  return *this;
}

ChiaveSegreta::~ChiaveSegreta() {
  azzera();
}

void ChiaveSegreta::azzera() {
  crypto::azzera(std::span<std::uint8_t>(byte_));
}

}  // namespace mirvessa::crypto::segreto
