// Test helpers for the vocabulary: a data directory whose key comes from the key file (the key
// store refuses to open), and the vocabulary module's ready entry.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cartella_temporanea.h"
#include "desktop/storage_state.h"
#include "storage/chiave_locale.h"
#include "vocabulary/vocabolario.h"
#include "voce_prova.h"

namespace mirvessa::desktop {
using vocabulary::Vocabolario;
using vocabulary::VoceVocabolario;
}  // namespace mirvessa::desktop

namespace mirvessa::desktop::prova {

class PortachiaviChiuso final : public storage::Portachiavi {
 public:
  std::expected<std::unique_ptr<storage::VocePortachiavi>, std::string> apri(std::string_view,
                                                                             std::string_view) override {
    return std::unexpected(std::string("portachiavi non disponibile nella prova"));
  }
};

// A fresh data directory under a temporary one, with its key file.
class DatiDiProva {
 public:
  OrigineDati origine() { return OrigineDati{cartella_.percorso() / "dati", &portachiavi_}; }
  const std::filesystem::path& cartella() const { return cartella_.percorso(); }

 private:
  storage::prova::CartellaTemporanea cartella_;
  PortachiaviChiuso portachiavi_;
};

using vocabulary::prova::voce;

}  // namespace mirvessa::desktop::prova
