// Test helpers for the vocabulary: a data directory whose key comes from the key file (the key
// store refuses to open), and a ready entry.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cartella_temporanea.h"
#include "desktop/storage_state.h"
#include "desktop/vocabolario.h"
#include "storage/chiave_locale.h"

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

inline VoceVocabolario voce(std::string id, std::string termine,
                            EntityCategory categoria = EntityCategory::Nome,
                            std::vector<std::string> alias = {}, bool attivo = true) {
  VoceVocabolario risultato;
  risultato.id = std::move(id);
  risultato.termine = std::move(termine);
  risultato.alias = std::move(alias);
  risultato.categoria = categoria;
  risultato.lingua = "it";
  risultato.attivo = attivo;
  risultato.creato_il = "2026-01-02T03:04:05Z";
  risultato.modificato_il = "2026-01-02T03:04:05Z";
  return risultato;
}

}  // namespace mirvessa::desktop::prova
