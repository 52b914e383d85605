// The user's personal vocabulary: terms that are always personal data, kept encrypted in
// "vocabolario.enc" (StorageState::vocabolario reads it) and searched by every detection run.
//
// JSON (compact, keys in declaration order):
//   Vocabolario      {"schema_version", "voci"}
//   VoceVocabolario  {"id", "termine", "alias", "categoria", "lingua", "priorita", "note",
//                     "attivo", "creato_il", "modificato_il", "provenienza", "modalita",
//                     "parola_intera", "rilevamenti"}
// Reading: every key required except "note" (absent or null: no note); a repeated key is
// refused, unknown keys are skipped; a record may also be an array of its values in field order
// (2 and 14 values). Enumerations are their variant names.
//
// Plain data; pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/entity.h"
#include "shared_types/json.h"

namespace mirvessa::desktop {

// Where an entry came from.
enum class Provenienza : std::uint8_t { Manuale, ImportTxt, ImportCsv, ImportDocx, DaRevisione };
// How an entry is matched.
enum class ModalitaConfronto : std::uint8_t { Esatta, Normalizzata };

std::string_view nome_variante(Provenienza valore);
std::string_view nome_variante(ModalitaConfronto valore);

struct VoceVocabolario {
  std::string id;
  std::string termine;
  std::vector<std::string> alias;
  EntityCategory categoria = EntityCategory::Nome;
  std::string lingua;
  std::int32_t priorita = 0;
  std::optional<std::string> note;
  bool attivo = true;
  std::string creato_il;
  std::string modificato_il;
  Provenienza provenienza = Provenienza::Manuale;
  ModalitaConfronto modalita = ModalitaConfronto::Normalizzata;
  bool parola_intera = false;
  std::uint64_t rilevamenti = 0;

  json::Ordinato a_json() const;
  static std::expected<VoceVocabolario, json::JsonError> da_json(const json::Valore& valore);

  bool operator==(const VoceVocabolario&) const = default;
};

struct Vocabolario {
  std::uint32_t schema_version = 1;
  std::vector<VoceVocabolario> voci;  // in the user's order

  // The entries whose `attivo` is true, in stored order; they point into `voci`.
  std::vector<std::reference_wrapper<const VoceVocabolario>> attive() const;

  // The active entries' terms and aliases in the text: exact, case-sensitive occurrences,
  // leftmost first, an occurrence overlapping an earlier one skipped; sorted by start, with the
  // entry's category and source PersonalVocabulary. Never fails.
  std::vector<DetectedEntity> scan(std::string_view testo) const;

  json::Ordinato a_json() const;
  static std::expected<Vocabolario, json::JsonError> da_json(const json::Valore& valore);

  bool operator==(const Vocabolario&) const = default;
};

}  // namespace mirvessa::desktop
