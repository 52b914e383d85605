/*
 * Fills a buffer from getrandom, looping because a call may return fewer bytes than asked or be
 * interrupted by a signal; each round continues after the bytes already written.
 */
#include "casuale.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>

#include "shared_types/errore.h"

namespace mirvessa::crypto::interno {

void riempi_casuale(std::span<std::uint8_t> byte) {
  std::size_t riempiti = 0;
  while (riempiti < byte.size()) {
    const ssize_t letti = getrandom(byte.data() + riempiti, byte.size() - riempiti, 0);
    if (letti < 0) {
      if (errno == EINTR) continue;
      invariante_violata("sorgente casuale del sistema non disponibile");
    }
    riempiti += static_cast<std::size_t>(letti);
  }
}

}  // namespace mirvessa::crypto::interno
