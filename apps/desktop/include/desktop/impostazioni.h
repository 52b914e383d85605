// The run-time settings: the developer options that reach the managed states. The program runs
// with the compiled-in build settings; only the developer tools and the tests fill the record
// with other values. Later options are fields of this record, never globals of their own.
#pragma once

#include <optional>
#include <string>

#include "ai_chat/cliente.h"

namespace mirvessa::desktop {

// The organisation brand in force: its id (the path of its logo on the vendor's server), the name
// shown in place of the product's and an optional colour. An empty id means no brand.
struct MarchioConfigurato {
  std::string id;
  std::string name;
  std::optional<std::string> color;
};

// True when `id` may name a brand: one or more of A-Z, a-z, 0-9, ".", "_", "-" (the id goes
// into an address unescaped).
bool id_marchio_valido(const std::string& id);

// The brand compiled into the program (MIRVESSA_BRAND_ID, _NAME, _COLOR); none when the id is
// empty.
std::optional<MarchioConfigurato> marchio_di_build();

struct ImpostazioniEsecuzione {
  std::optional<MarchioConfigurato> marchio = marchio_di_build();

  // The AI client: the providers' bases and its time-outs (the developer tool and the tests
  // point them at a loopback server and shorten the waits).
  ai_chat::Endpoint endpoint_ai;
  ai_chat::Tempi tempi_ai;
};

}  // namespace mirvessa::desktop
