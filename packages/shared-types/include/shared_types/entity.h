// The finding model: `DetectedEntity`, its four enums and their JSON form.
//
// Every detector reports its findings as DetectedEntity; the record crosses the command
// boundary as JSON (compact, keys in declaration order). The index order of EntityCategory
// (0..76) and the byte order of the variant names are formats other modules rely on.
//
// Plain data; pure functions; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/json.h"

namespace mirvessa {

enum class EntityCategory : std::uint8_t {
  Nome,
  Cognome,
  NomeCompleto,
  Eta,
  Genere,
  DataNascita,
  LuogoNascita,
  Nazionalita,
  Indirizzo,
  Via,
  NumeroCivico,
  Cap,
  Citta,
  Provincia,
  Telefono,
  Cellulare,
  Fax,
  Email,
  Pec,
  CodiceFiscale,
  PartitaIva,
  CodiceSdi,
  Rea,
  Targa,
  Patente,
  CartaIdentita,
  Passaporto,
  TesseraSanitaria,
  NumeroProtocollo,
  NumeroPratica,
  Iban,
  ContoCorrente,
  CartaCredito,
  Importo,
  Stipendio,
  Reddito,
  CoordinateBancarie,
  Assegno,
  Azienda,
  Ente,
  DatoreLavoro,
  Cliente,
  Fornitore,
  Ruolo,
  Matricola,
  SedeAziendale,
  Patologia,
  Diagnosi,
  Farmaco,
  Trattamento,
  StrutturaSanitaria,
  Medico,
  CartellaClinica,
  IndirizzoIp,
  Password,
  Token,
  ApiKey,
  Secret,
  UrlPrivato,
  Hostname,
  IdentificativoDispositivo,
  NumeroProcedimento,
  NumeroSentenza,
  Repertorio,
  RiferimentoCatastale,
  Foglio,
  Particella,
  Subalterno,
  NumeroContratto,
  OrigineEtnica,
  ConvinzioneReligiosa,
  OpinionePolitica,
  AppartenenzaSindacale,
  VitaSessuale,
  DatoGenetico,
  DatoBiometrico,
  CondannaPenale,
};
inline constexpr std::size_t NUMERO_CATEGORIE = 77;

enum class DetectionSource : std::uint8_t {
  DeterministicRule,
  GenericNer,
  PersonalVocabulary,
  Dictionary,
  Contextual,
  ManualReview,
};

enum class ConfidenceLevel : std::uint8_t { Low, Medium, High };

enum class ReviewStatus : std::uint8_t { Pending, Confirmed, Rejected, Edited };

// Placeholder label of a category ("PERSONA", "TELEFONO", ...): upper-case ASCII, static.
std::string_view placeholder_label(EntityCategory categoria);

// Variant names, exactly as they travel in JSON.
std::string_view nome_variante(EntityCategory valore);
std::string_view nome_variante(DetectionSource valore);
std::string_view nome_variante(ConfidenceLevel valore);
std::string_view nome_variante(ReviewStatus valore);

// All variant names of each enum, in index order.
std::span<const std::string_view> nomi_categorie();
std::span<const std::string_view> nomi_sorgenti();
std::span<const std::string_view> nomi_confidenze();
std::span<const std::string_view> nomi_revisioni();

struct DetectedEntity {
  std::string id;
  EntityCategory category = EntityCategory::Nome;
  std::string original_value;
  std::size_t start = 0;  // byte offset into the UTF-8 text
  std::size_t end = 0;    // byte offset, exclusive
  DetectionSource source = DetectionSource::DeterministicRule;
  ConfidenceLevel confidence = ConfidenceLevel::Low;
  bool deterministically_validated = false;
  ReviewStatus review_status = ReviewStatus::Pending;
  std::optional<std::string> placeholder;

  bool operator==(const DetectedEntity&) const = default;
};

// The JSON form: an object with the ten keys in declaration order (`placeholder` null when
// absent), or on reading a 10-element array; enumerations are their variant names, read also as
// {"Variant":null}. json::a_json / json::leggi<DetectedEntity> / json::leggi<std::vector<…>>.
inline std::span<const std::string_view> varianti_json(EntityCategory) {
  return nomi_categorie();
}
inline std::span<const std::string_view> varianti_json(DetectionSource) {
  return nomi_sorgenti();
}
inline std::span<const std::string_view> varianti_json(ConfidenceLevel) {
  return nomi_confidenze();
}
inline std::span<const std::string_view> varianti_json(ReviewStatus) {
  return nomi_revisioni();
}

constexpr auto campi_json(json::Di<DetectedEntity>) {
  using E = DetectedEntity;
  return json::tabella<E>(
      "struct DetectedEntity", json::campo("id", &E::id), json::campo("category", &E::category),
      json::campo("original_value", &E::original_value), json::campo("start", &E::start),
      json::campo("end", &E::end), json::campo("source", &E::source),
      json::campo("confidence", &E::confidence),
      json::campo("deterministically_validated", &E::deterministically_validated),
      json::campo("review_status", &E::review_status), json::campo("placeholder", &E::placeholder));
}

// The bytes of json::testo_json(entita), written straight without the generic tree: a scan can
// have a finding every few bytes.
std::string scrivi_json(const DetectedEntity& entita);
// Appends the bytes of scrivi_json(entita) to `uscita`, for a writer of many findings.
void accoda_json(std::string& uscita, const DetectedEntity& entita);
// How many bytes accoda_json appends for `entita`; nullopt when one of its strings is not valid
// UTF-8. A writer of many findings that takes room for all of them once keeps, past their sum, the
// largest `spazio_json` of one of them: the room accoda_json asks for before it writes.
std::optional<std::size_t> misura_json(const DetectedEntity& entita);
std::size_t spazio_json(const DetectedEntity& entita);

}  // namespace mirvessa
