// Numbering of placeholders: "[" + label + "_" + N + "]", N counted per placeholder label from 1,
// so categories sharing a label ("PERSONA" for Nome, Cognome, NomeCompleto) share one count.
//
// Lives for one pseudonymisation call; not thread-safe (owned by that call).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pseudonymization/mapping.h"
#include "shared_types/entity.h"

namespace mirvessa::pseudonymization {

// Candidates tested against the text before one is handed out untested.
inline constexpr std::size_t MASSIMO_CANDIDATI_LIBERI = 10'000;

// The inner names of placeholders ("PERSONA_12") that occur in some texts, each text read once:
// a candidate is taken when one of them holds its inner name as a substring, so PERSONA_12 takes
// number 1 and number 12 of PERSONA (and PERSONA_012 takes neither). A lookup costs one hash probe
// once a label has been asked for.
//
// The first text is borrowed (it must outlive the object); later ones are copied.
class NomiPresenti {
 public:
  explicit NomiPresenti(std::string_view testo);
  // One more text, copied.
  void aggiungi(std::string_view testo);
  // Whether some text read holds etichetta + "_" + numero (in decimal).
  bool presente(std::string_view etichetta, std::uint64_t numero);

 private:
  // A "_" followed by a digit: where it is and in which text.
  struct Traccia {
    std::size_t testo;
    std::size_t trattino;
  };
  struct PerEtichetta {
    std::unordered_set<std::uint64_t> numeri;
    std::size_t tracce_lette = 0;
  };
  void leggi(std::size_t indice);
  std::string_view testo(std::size_t indice) const { return indice == 0 ? primo_ : altri_[indice - 1]; }

  std::string_view primo_;
  std::vector<std::string> altri_;
  std::vector<Traccia> tracce_;
  std::unordered_map<std::string, PerEtichetta> etichette_;
};

class PlaceholderGenerator {
 public:
  // The next number of the category's label; numbers are never reused.
  std::string generate_placeholder(EntityCategory categoria);

  // The next placeholder that occurs in `testo` neither whole nor as its inner name
  // (PERSONA_12 in the text rules out [PERSONA_1] too). Rejected numbers stay used; after
  // MASSIMO_CANDIDATI_LIBERI rejections the following candidate is returned untested.
  std::string generate_placeholder_libero(EntityCategory categoria, std::string_view testo);

  // The same against every text `presenti` has read (the text and the original values already
  // mapped) and against `valore_nuovo`: restore would otherwise rewrite a value it has just put
  // back.
  std::string generate_placeholder_libero(EntityCategory categoria, NomiPresenti& presenti,
                                          std::string_view valore_nuovo);

  // Raises each label's count to the highest number the mapping uses for it. Entries that are
  // not "label_number" (number: digits, optionally after one "+", within 64 bits) change nothing.
  void parti_da(const EntityMapping& mapping);

 private:
  // The next number of the label's count.
  std::uint64_t prossimo(std::string_view etichetta);

  std::unordered_map<std::string, std::uint64_t> contatori_;
};

}  // namespace mirvessa::pseudonymization
