// The engine built once per test binary from Debian's Italian model.
#pragma once

#include <gtest/gtest.h>

#include "ocr/motore.h"

namespace mirvessa::ocr::prova {

inline const Motore& motore() {
  static const Motore istanza = [] {
    auto motore = Motore::nuovo(MIRVESSA_TESSDATA_SVILUPPO);
    if (!motore) throw std::runtime_error(motore.error().testo());
    return std::move(*motore);
  }();
  return istanza;
}

}  // namespace mirvessa::ocr::prova
