// A ready vocabulary entry for the tests: active, Normalizzata, not whole-word.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vocabulary/vocabolario.h"

namespace mirvessa::vocabulary::prova {

// Builds a vocabulary entry in memory from an id, a term and an optional category, aliases and
// active flag. Language and both timestamps are fixed, so they do not vary between runs; fields
// not set here keep what default construction of `VoceVocabolario` gives them.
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

}  // namespace mirvessa::vocabulary::prova
