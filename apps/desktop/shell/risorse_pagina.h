// The asset table of the built page, generated at build time into a library of its own that only
// the program links: the tests build their contexts from tables of their own.
#pragma once

#include <span>

#include "desktop/contesto.h"

namespace mirvessa::shell {

std::span<const desktop::Risorsa> risorse_pagina();

}  // namespace mirvessa::shell
