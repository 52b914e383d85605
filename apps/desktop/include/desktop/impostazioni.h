// The run-time settings: the developer options that reach the managed states. The program runs
// with the compiled-in build settings; only the developer tools and the tests fill the record
// with other values. Later options are fields of this record, never globals of their own.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "crypto/firma.h"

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

// The Ed25519 public keys whose signature a dictionary pack may carry: the project's one key.
// Its private half is kept outside the repository.
std::vector<crypto::firma::ChiavePubblica> chiavi_pacchetti_di_build();

// The update manifest's address (MIRVESSA_UPDATE_MANIFEST_URL) and the vendor service's base
// address for the logo (MIRVESSA_VENDOR_BASE_URL); empty when the build names none, and then
// nothing is ever requested.
std::string manifest_aggiornamenti_di_build();
std::string base_marchi_di_build();

// The public key that signs the update announcements of this program.
crypto::firma::ChiavePubblica chiave_aggiornamenti_di_build();

// How long the update and logo requests may take.
struct TempiDiRete {
  std::chrono::milliseconds manifest{10'000};               // the whole manifest request
  std::chrono::milliseconds connessione_pacchetto{10'000};  // connecting for the package
  std::chrono::milliseconds inattivita_pacchetto{60'000};   // the longest wait for a byte of it
  std::chrono::milliseconds logo{8'000};                    // the whole logo request
};

struct ImpostazioniEsecuzione {
  std::optional<MarchioConfigurato> marchio = marchio_di_build();
  // Tried in order; the tests and the developer tools add their own.
  std::vector<crypto::firma::ChiavePubblica> chiavi_pacchetti_fidate = chiavi_pacchetti_di_build();
  std::string manifest_aggiornamenti = manifest_aggiornamenti_di_build();
  std::vector<crypto::firma::ChiavePubblica> chiavi_aggiornamenti_fidate = {chiave_aggiornamenti_di_build()};
  std::string base_marchi = base_marchi_di_build();
  TempiDiRete tempi;

  // The AI client: the providers' bases and its time-outs (the developer tool and the tests
  // point them at a loopback server and shorten the waits).
  ai_chat::Endpoint endpoint_ai;
  ai_chat::Tempi tempi_ai;
};

}  // namespace mirvessa::desktop
