/*
 * Keeps the list of vocabulary entries consistent while it is edited, and gives its enums and
 * errors their text. Adding and modifying first refuse a blank term, then one whose normalised
 * form equals a term or alias of another entry. Every edit makes its checks before touching
 * `voci`, so a refused call leaves the list as it was. Entries are found by exact id and keep
 * their order, with new ones at the end.
 */
#include "vocabulary/vocabolario.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "shared_types/unicode.h"
#include "vocabulary/normalizza.h"

namespace mirvessa::vocabulary {

namespace {

// Indexed by the numeric value of the enumerator, so the order here must follow the enum.
// `varianti_json` hands out the same table.
constexpr std::array<std::string_view, 5> NOMI_PROVENIENZA = {"Manuale", "ImportTxt", "ImportCsv",
                                                              "ImportDocx", "DaRevisione"};
constexpr std::array<std::string_view, 2> NOMI_MODALITA = {"Esatta", "Normalizzata"};

bool vuoto_senza_spazi(std::string_view termine) {
  return unicode::senza_spazi_ai_bordi(termine).empty();
}

// The first entry other than `escluso` whose term or alias normalises to `normalizzato`.
const VoceVocabolario* gia_presente(const std::vector<VoceVocabolario>& voci, const std::string& normalizzato,
                                    const VoceVocabolario* escluso) {
  for (const VoceVocabolario& voce : voci) {
    // Exclusion is by address, not by id or content: the caller must pass a pointer to the element
    // inside `voci`, or null to compare with all entries.
    if (&voce == escluso) continue;
    if (normalizza(voce.termine) == normalizzato) return &voce;
    for (const std::string& alias : voce.alias) {
      if (normalizza(alias) == normalizzato) return &voce;
    }
  }
  return nullptr;
}

}  // namespace

std::string_view nome_variante(Provenienza valore) {
  // `at` throws std::out_of_range for a value with no name in the table.
  return NOMI_PROVENIENZA.at(static_cast<std::size_t>(valore));
}

std::string_view nome_variante(ModalitaConfronto valore) {
  return NOMI_MODALITA.at(static_cast<std::size_t>(valore));
}

// The unnamed parameter only selects the overload; its value is not read.
std::span<const std::string_view> varianti_json(Provenienza) {
  return NOMI_PROVENIENZA;
}

std::span<const std::string_view> varianti_json(ModalitaConfronto) {
  return NOMI_MODALITA;
}

std::string VocabolarioError::testo() const {
  switch (tipo_) {
    case Tipo::TermineVuoto:
      return "il termine non può essere vuoto";
    case Tipo::TermineDuplicato:
      return fmt::format("il termine '{}' è già presente nel vocabolario", dettaglio_);
    case Tipo::VoceNonTrovata:
      return fmt::format("voce con id '{}' non trovata", dettaglio_);
    case Tipo::FormatoNonValido:
      return fmt::format("formato non valido: {}", dettaglio_);
  }
  // Reached only if `tipo_` holds a value outside the cases above.
  return dettaglio_;
}

std::expected<void, VocabolarioError> Vocabolario::aggiungi(VoceVocabolario voce) {
  if (vuoto_senza_spazi(voce.termine)) return std::unexpected(VocabolarioError::termine_vuoto());
  // The error carries the stored entry's term, even when one of its aliases matched. The aliases
  // of the new entry are not compared.
  if (const VoceVocabolario* presente = gia_presente(voci, normalizza(voce.termine), nullptr))
    return std::unexpected(VocabolarioError::termine_duplicato(presente->termine));
  voci.push_back(std::move(voce));
  return {};
}

std::expected<void, VocabolarioError> Vocabolario::modifica(std::string_view id, VoceVocabolario voce) {
  const auto trovata = std::ranges::find(voci, id, &VoceVocabolario::id);
  if (trovata == voci.end()) return std::unexpected(VocabolarioError::voce_non_trovata(std::string(id)));
  if (vuoto_senza_spazi(voce.termine)) return std::unexpected(VocabolarioError::termine_vuoto());
  // The entry being replaced is left out, so it can keep its own term or change only its case or
  // accents.
  if (const VoceVocabolario* presente = gia_presente(voci, normalizza(voce.termine), &*trovata))
    return std::unexpected(VocabolarioError::termine_duplicato(presente->termine));
  // The id asked for wins over the one in `voce`. It is copied before the old entry is
  // overwritten, so `id` may even be a view of that entry's id.
  voce.id = std::string(id);
  *trovata = std::move(voce);
  return {};
}

std::expected<void, VocabolarioError> Vocabolario::elimina(std::string_view id) {
  const auto trovata = std::ranges::find(voci, id, &VoceVocabolario::id);
  if (trovata == voci.end()) return std::unexpected(VocabolarioError::voce_non_trovata(std::string(id)));
  // Later entries move down one place, which invalidates references to them, those returned by
  // `attive` included.
  voci.erase(trovata);
  return {};
}

std::expected<void, VocabolarioError> Vocabolario::imposta_attivo(std::string_view id, bool attivo) {
  const auto trovata = std::ranges::find(voci, id, &VoceVocabolario::id);
  if (trovata == voci.end()) return std::unexpected(VocabolarioError::voce_non_trovata(std::string(id)));
  trovata->attivo = attivo;
  return {};
}

// The result refers to the elements of `voci` without owning them: it must not be used after
// entries are added or removed, and it does not follow later changes of `attivo`.
std::vector<std::reference_wrapper<const VoceVocabolario>> Vocabolario::attive() const {
  std::vector<std::reference_wrapper<const VoceVocabolario>> risultato;
  for (const VoceVocabolario& voce : voci) {
    if (voce.attivo) risultato.emplace_back(voce);
  }
  return risultato;
}

}  // namespace mirvessa::vocabulary
