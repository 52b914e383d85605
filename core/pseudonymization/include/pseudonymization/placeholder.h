// Numbering of placeholders: "[" + label + "_" + N + "]", N counted per placeholder label from 1,
// so categories sharing a label ("PERSONA" for Nome, Cognome, NomeCompleto) share one count.
//
// Lives for one pseudonymisation call; not thread-safe (owned by that call).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "pseudonymization/mapping.h"
#include "shared_types/entity.h"

namespace mirvessa::pseudonymization {

// Candidates tested against the text before one is handed out untested.
inline constexpr std::size_t MASSIMO_CANDIDATI_LIBERI = 10'000;

class PlaceholderGenerator {
 public:
  // The next number of the category's label; numbers are never reused.
  std::string generate_placeholder(EntityCategory categoria);

  // The next placeholder that occurs in `testo` neither whole nor as its inner name
  // (PERSONA_12 in the text rules out [PERSONA_1] too). Rejected numbers stay used; after
  // MASSIMO_CANDIDATI_LIBERI rejections the following candidate is returned untested.
  std::string generate_placeholder_libero(EntityCategory categoria, std::string_view testo);

  // The same, and the candidate also occurs in no original value of `gia_mappati` nor in
  // `valore_nuovo`: restore would otherwise rewrite a value it has just put back.
  std::string generate_placeholder_libero(EntityCategory categoria, std::string_view testo,
                                          std::span<const MappingEntry> gia_mappati,
                                          std::string_view valore_nuovo);

  // Raises each label's count to the highest number the mapping uses for it. Entries that are
  // not "label_number" (number: digits, optionally after one "+", within 64 bits) change nothing.
  void parti_da(const EntityMapping& mapping);

 private:
  std::unordered_map<std::string, std::uint64_t> contatori_;
};

}  // namespace mirvessa::pseudonymization
