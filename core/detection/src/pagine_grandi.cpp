#include "detection/pagine_grandi.h"

#include <sys/mman.h>

#include <cstdint>

namespace mirvessa::detection {

namespace {

constexpr std::uintptr_t PAGINA_GRANDE = std::uintptr_t{2} << 20;

}  // namespace

void consiglia_pagine_grandi(char* inizio, std::size_t byte) {
  const auto da = (reinterpret_cast<std::uintptr_t>(inizio) + PAGINA_GRANDE - 1) & ~(PAGINA_GRANDE - 1);
  const auto a = (reinterpret_cast<std::uintptr_t>(inizio) + byte) & ~(PAGINA_GRANDE - 1);
  if (inizio == nullptr || a <= da) return;
  // Only advice: a kernel without huge pages refuses it, and the buffer works as before.
  (void)::madvise(reinterpret_cast<void*>(da), a - da, MADV_HUGEPAGE);
}

}  // namespace mirvessa::detection
