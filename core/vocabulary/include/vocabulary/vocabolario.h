// The user's personal vocabulary: terms that are always personal data, each with its aliases,
// category, priority, matching mode and whole-word flag. The desktop application keeps it
// encrypted in "vocabolario.enc" and loads it afresh for every command, detection run and final
// check; this module holds the records, their JSON forms, the editing operations and the scan,
// and never touches a file.
//
// JSON (compact, keys in declaration order):
//   Vocabolario      {"schema_version", "voci"}
//   VoceVocabolario  {"id", "termine", "alias", "categoria", "lingua", "priorita", "note",
//                     "attivo", "creato_il", "modificato_il", "provenienza", "modalita",
//                     "parola_intera", "rilevamenti"}
//   NuovaVoce        {"termine", "alias", "categoria", "lingua", "priorita", "note",
//                     "parola_intera", "provenienza"}
// Reading: every key required except "note" (absent or null: no note); a repeated key is
// refused, unknown keys are skipped; a record may also be an array of its values in field order
// (2, 14 and 8 values). Enumerations are their variant names. Error texts never quote the input.
//
// Plain data; the functions are pure and safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared_types/entity.h"
#include "shared_types/json.h"

namespace mirvessa::vocabulary {

// Where an entry came from; nothing here depends on it.
enum class Provenienza : std::uint8_t { Manuale, ImportTxt, ImportCsv, ImportDocx, DaRevisione };
// How an entry is matched: byte for byte, or after `normalizza` of form and text.
enum class ModalitaConfronto : std::uint8_t { Esatta, Normalizzata };

std::string_view nome_variante(Provenienza valore);
std::string_view nome_variante(ModalitaConfronto valore);
std::span<const std::string_view> varianti_json(Provenienza);
std::span<const std::string_view> varianti_json(ModalitaConfronto);

struct VoceVocabolario {
  std::string id;       // compared byte for byte
  std::string termine;  // as given: neither trimmed nor normalised
  std::vector<std::string> alias;
  EntityCategory categoria = EntityCategory::Nome;
  std::string lingua;  // carried, not interpreted
  std::int32_t priorita = 0;
  std::optional<std::string> note;
  bool attivo = true;
  std::string creato_il;
  std::string modificato_il;
  Provenienza provenienza = Provenienza::Manuale;
  ModalitaConfronto modalita = ModalitaConfronto::Normalizzata;
  bool parola_intera = false;
  std::uint64_t rilevamenti = 0;  // never changed by the scan

  bool operator==(const VoceVocabolario&) const = default;
};

constexpr auto campi_json(json::Di<VoceVocabolario>) {
  using V = VoceVocabolario;
  return json::tabella<V>(
      "struct VoceVocabolario", json::campo("id", &V::id), json::campo("termine", &V::termine),
      json::campo("alias", &V::alias),
      json::campo<json::SoloNome<EntityCategory>>("categoria", &V::categoria),
      json::campo("lingua", &V::lingua), json::campo("priorita", &V::priorita), json::campo("note", &V::note),
      json::campo("attivo", &V::attivo), json::campo("creato_il", &V::creato_il),
      json::campo("modificato_il", &V::modificato_il),
      json::campo<json::SoloNome<Provenienza>>("provenienza", &V::provenienza),
      json::campo<json::SoloNome<ModalitaConfronto>>("modalita", &V::modalita),
      json::campo("parola_intera", &V::parola_intera), json::campo("rilevamenti", &V::rilevamenti));
}

// A new entry as the user interface describes it, before the add command gives it its id,
// time stamps, state and mode.
struct NuovaVoce {
  std::string termine;
  std::vector<std::string> alias;
  EntityCategory categoria = EntityCategory::Nome;
  std::string lingua;
  std::int32_t priorita = 0;
  std::optional<std::string> note;
  bool parola_intera = false;
  Provenienza provenienza = Provenienza::Manuale;

  bool operator==(const NuovaVoce&) const = default;
};

constexpr auto campi_json(json::Di<NuovaVoce>) {
  using N = NuovaVoce;
  return json::tabella<N>("struct NuovaVoce", json::campo("termine", &N::termine),
                          json::campo("alias", &N::alias),
                          json::campo<json::SoloNome<EntityCategory>>("categoria", &N::categoria),
                          json::campo("lingua", &N::lingua), json::campo("priorita", &N::priorita),
                          json::campo("note", &N::note), json::campo("parola_intera", &N::parola_intera),
                          json::campo<json::SoloNome<Provenienza>>("provenienza", &N::provenienza));
}

// The refusal of an editing operation.
class VocabolarioError {
 public:
  enum class Tipo : std::uint8_t { TermineVuoto, TermineDuplicato, VoceNonTrovata, FormatoNonValido };

  static VocabolarioError termine_vuoto() { return {Tipo::TermineVuoto, {}}; }
  // `termine`: the term of the entry already present, as stored.
  static VocabolarioError termine_duplicato(std::string termine) {
    return {Tipo::TermineDuplicato, std::move(termine)};
  }
  static VocabolarioError voce_non_trovata(std::string id) { return {Tipo::VoceNonTrovata, std::move(id)}; }
  static VocabolarioError formato_non_valido(std::string dettaglio) {
    return {Tipo::FormatoNonValido, std::move(dettaglio)};
  }

  Tipo tipo() const { return tipo_; }
  const std::string& dettaglio() const { return dettaglio_; }

  // "il termine non può essere vuoto", "il termine '…' è già presente nel vocabolario",
  // "voce con id '…' non trovata", "formato non valido: …".
  std::string testo() const;

  bool operator==(const VocabolarioError&) const = default;

 private:
  VocabolarioError(Tipo tipo, std::string dettaglio) : tipo_(tipo), dettaglio_(std::move(dettaglio)) {}

  Tipo tipo_;
  std::string dettaglio_;
};

struct Vocabolario {
  std::uint32_t schema_version = 1;   // kept as read; nothing checks or migrates it
  std::vector<VoceVocabolario> voci;  // in the user's order

  // Appends `voce` as given. Refused: a term blank after trimming white space (TermineVuoto), a
  // term whose `normalizza` equals that of another entry's term or alias (TermineDuplicato with
  // that entry's term). Only the new term is checked: not its aliases, not its id.
  std::expected<void, VocabolarioError> aggiungi(VoceVocabolario voce);
  // Replaces the first entry whose id is `id`, in place, by `voce` with that id; nothing of the
  // old entry survives. Checked in order: unknown id, blank term, duplicate of another entry.
  std::expected<void, VocabolarioError> modifica(std::string_view id, VoceVocabolario voce);
  // Removes the first entry whose id is `id`.
  std::expected<void, VocabolarioError> elimina(std::string_view id);
  // Sets `attivo` of the first entry whose id is `id`; `modificato_il` stays as it was.
  std::expected<void, VocabolarioError> imposta_attivo(std::string_view id, bool attivo);

  // The entries whose `attivo` is true, in stored order; they point into `voci`.
  std::vector<std::reference_wrapper<const VoceVocabolario>> attive() const;

  // The active entries' terms and aliases in `testo` (valid UTF-8), at most one finding on any
  // byte: of overlapping occurrences the longer wins, then the higher `priorita`, then the
  // smaller id. Findings sorted by start, with ids "voc_<entry id>_<k>", k counting the
  // findings in the order they were accepted (the longest has 0); source PersonalVocabulary,
  // confidence High. Never fails.
  std::vector<DetectedEntity> scan(std::string_view testo) const;

  bool operator==(const Vocabolario&) const = default;
};

constexpr auto campi_json(json::Di<Vocabolario>) {
  return json::tabella<Vocabolario>("struct Vocabolario",
                                    json::campo("schema_version", &Vocabolario::schema_version),
                                    json::campo("voci", &Vocabolario::voci));
}

// True when [inizio, fine) of `testo` stands as a whole word: no letter or digit (Alphabetic, or
// general category Nd, Nl, No) just before it nor just after it. Requires character boundaries
// with inizio <= fine <= testo.size().
bool confini_di_parola_validi(std::string_view testo, std::size_t inizio, std::size_t fine);

}  // namespace mirvessa::vocabulary
