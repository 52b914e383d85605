/*
 * Converts the personal vocabulary to and from JSON and finds its terms in a text. Reading is
 * strict and stops at the first bad field, in the order of the tables below, while writing puts
 * the fields in that same order. scan passes the terms and aliases of the active entries to the
 * shared search for literals.
 */
#include "desktop/vocabolario.h"

#include <array>
#include <limits>
#include <utility>

#include "desktop/storage_state.h"
#include "letterali.h"
#include "storage/preferenze.h"

namespace mirvessa::desktop {

namespace {

// The position in this table is the numeric value of the Provenienza, used in both directions, so
// the order must follow the enumeration. The same holds for NOMI_MODALITA.
constexpr std::array<std::string_view, 5> NOMI_PROVENIENZA = {"Manuale", "ImportTxt", "ImportCsv",
                                                              "ImportDocx", "DaRevisione"};
constexpr std::array<std::string_view, 2> NOMI_MODALITA = {"Esatta", "Normalizzata"};

// Fields in declaration order, which is also the JSON order.
constexpr std::string_view CAMPI_VOCE[] = {
    "id",     "termine",   "alias",         "categoria",   "lingua",   "priorita",      "note",
    "attivo", "creato_il", "modificato_il", "provenienza", "modalita", "parola_intera", "rilevamenti"};
constexpr std::size_t NOTE = 6;
// Indices into CAMPI_VOCE that must be present. Index 6, the note, is left out because it may be
// missing. Inserting a field shifts these numbers and the ones passed to campo in da_json.
constexpr std::size_t RICHIESTI_VOCE[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13};
constexpr std::string_view CAMPI_VOCABOLARIO[] = {"schema_version", "voci"};
constexpr std::size_t RICHIESTI_VOCABOLARIO[] = {0, 1};

// Enumerations travel only as their variant name.
std::expected<std::size_t, json::JsonError> leggi_nome(const json::Valore& valore,
                                                       std::span<const std::string_view> nomi) {
  // The type is checked first so that a value that is not a string gets its own error; the result
  // is the position of the name in nomi.
  if (valore.tipo() != json::Tipo::Stringa)
    return std::unexpected(json::tipo_non_valido(valore, "variant identifier"));
  return json::leggi_variante(valore, nomi);
}

std::expected<std::int32_t, json::JsonError> leggi_i32(const json::Valore& valore) {
  auto letto = json::leggi_i64(valore);
  if (!letto) return std::unexpected(std::move(letto.error()));
  // The value is read as 64 bits and then narrowed, so 2147483648 is refused instead of wrapping
  // round to a negative number.
  if (*letto < std::numeric_limits<std::int32_t>::min() || *letto > std::numeric_limits<std::int32_t>::max())
    return std::unexpected(json::valore_non_valido(valore, "i32"));
  return static_cast<std::int32_t>(*letto);
}

// Reads into `destinazione`; the first failure is kept in `errore`.
template <typename T, typename Lettore>
bool leggi_in(T& destinazione, const json::Valore& valore, Lettore&& leggi,
              std::optional<json::JsonError>& errore) {
  auto letto = leggi(valore);
  if (!letto) {
    errore.emplace(std::move(letto.error()));
    return false;
  }
  destinazione = std::move(*letto);
  return true;
}

}  // namespace

std::string_view nome_variante(Provenienza valore) {
  // at() throws std::out_of_range for a value beyond the table instead of reading past its end.
  return NOMI_PROVENIENZA.at(static_cast<std::size_t>(valore));
}

std::string_view nome_variante(ModalitaConfronto valore) {
  return NOMI_MODALITA.at(static_cast<std::size_t>(valore));
}

json::Ordinato VoceVocabolario::a_json() const {
  json::Ordinato oggetto = json::Ordinato::object();
  oggetto["id"] = id;
  oggetto["termine"] = termine;
  oggetto["alias"] = alias;
  oggetto["categoria"] = nome_variante(categoria);
  oggetto["lingua"] = lingua;
  oggetto["priorita"] = priorita;
  // An absent note is written as null, so the key is in the output either way.
  oggetto["note"] = note ? json::Ordinato(*note) : json::Ordinato(nullptr);
  oggetto["attivo"] = attivo;
  oggetto["creato_il"] = creato_il;
  oggetto["modificato_il"] = modificato_il;
  oggetto["provenienza"] = nome_variante(provenienza);
  oggetto["modalita"] = nome_variante(modalita);
  oggetto["parola_intera"] = parola_intera;
  oggetto["rilevamenti"] = rilevamenti;
  return oggetto;
}

std::expected<VoceVocabolario, json::JsonError> VoceVocabolario::da_json(const json::Valore& valore) {
  auto campi = json::Campi::di(valore, "struct VoceVocabolario", CAMPI_VOCE);
  if (!campi) return std::unexpected(std::move(campi.error()));
  if (auto presenti = campi->verifica_presenti(RICHIESTI_VOCE); !presenti)
    return std::unexpected(std::move(presenti.error()));
  // Dereferences without a check, which holds only for the indices in RICHIESTI_VOCE that were
  // verified just above. The note must go through opzionale directly.
  const auto campo = [&campi](std::size_t indice) -> const json::Valore& {
    return *campi->opzionale(indice);
  };

  VoceVocabolario voce;
  std::optional<json::JsonError> errore;
  // The two enumerations are read as table positions and cast only after all the reads have
  // succeeded.
  std::size_t provenienza = 0;
  std::size_t modalita = 0;
  const auto categoria = [](const json::Valore& v) -> std::expected<EntityCategory, json::JsonError> {
    if (v.tipo() != json::Tipo::Stringa)
      return std::unexpected(json::tipo_non_valido(v, "variant identifier"));
    return leggi_categoria(v);
  };
  const auto provenienze = [](const json::Valore& v) { return leggi_nome(v, NOMI_PROVENIENZA); };
  const auto modalita_confronto = [](const json::Valore& v) { return leggi_nome(v, NOMI_MODALITA); };
  const bool letta = leggi_in(voce.id, campo(0), json::leggi_stringa, errore) &&
                     leggi_in(voce.termine, campo(1), json::leggi_stringa, errore) &&
                     leggi_in(voce.alias, campo(2), json::leggi_lista_stringhe, errore) &&
                     leggi_in(voce.categoria, campo(3), categoria, errore) &&
                     leggi_in(voce.lingua, campo(4), json::leggi_stringa, errore) &&
                     leggi_in(voce.priorita, campo(5), leggi_i32, errore);
  if (!letta) return std::unexpected(std::move(*errore));
  // The note sits between the two chains so that errors still come up in field order: a bad note
  // is reported before a bad "attivo".
  auto note = json::leggi_stringa_opzionale(campi->opzionale(NOTE));
  if (!note) return std::unexpected(std::move(note.error()));
  voce.note = std::move(*note);
  const bool resto = leggi_in(voce.attivo, campo(7), json::leggi_bool, errore) &&
                     leggi_in(voce.creato_il, campo(8), json::leggi_stringa, errore) &&
                     leggi_in(voce.modificato_il, campo(9), json::leggi_stringa, errore) &&
                     leggi_in(provenienza, campo(10), provenienze, errore) &&
                     leggi_in(modalita, campo(11), modalita_confronto, errore) &&
                     leggi_in(voce.parola_intera, campo(12), json::leggi_bool, errore) &&
                     leggi_in(voce.rilevamenti, campo(13), json::leggi_u64, errore);
  if (!resto) return std::unexpected(std::move(*errore));
  voce.provenienza = static_cast<Provenienza>(provenienza);
  voce.modalita = static_cast<ModalitaConfronto>(modalita);
  return voce;
}

// The references point into voci, so the result must not be used after voci changes or the
// vocabulary is destroyed.
std::vector<std::reference_wrapper<const VoceVocabolario>> Vocabolario::attive() const {
  std::vector<std::reference_wrapper<const VoceVocabolario>> risultato;
  for (const VoceVocabolario& voce : voci) {
    if (voce.attivo) risultato.emplace_back(voce);
  }
  return risultato;
}

std::vector<DetectedEntity> Vocabolario::scan(std::string_view testo) const {
  std::vector<std::string> prefissi;
  std::vector<Letterale> termini;
  const auto attive_ora = attive();
  prefissi.reserve(attive_ora.size());
  // All prefixes are built before the first Letterale takes one, so prefissi no longer grows by
  // then. An entry with id "7" has the prefix "voc_7_".
  for (const VoceVocabolario& voce : attive_ora) prefissi.push_back("voc_" + voce.id + "_");
  for (std::size_t i = 0; i < attive_ora.size(); ++i) {
    const VoceVocabolario& voce = attive_ora[i];
    termini.push_back({voce.termine, voce.categoria, prefissi[i]});
    // Aliases carry the category and prefix of their entry. An entry with two aliases therefore
    // adds three literals that share one prefix.
    for (const std::string& alias : voce.alias) termini.push_back({alias, voce.categoria, prefissi[i]});
  }
  return trova_letterali(testo, termini, DetectionSource::PersonalVocabulary, ConfidenceLevel::High);
}

json::Ordinato Vocabolario::a_json() const {
  json::Ordinato oggetto = json::Ordinato::object();
  oggetto["schema_version"] = schema_version;
  json::Ordinato elenco = json::Ordinato::array();
  // Inactive entries are written as well; only scan leaves them out.
  for (const VoceVocabolario& voce : voci) elenco.push_back(voce.a_json());
  oggetto["voci"] = std::move(elenco);
  return oggetto;
}

std::expected<Vocabolario, json::JsonError> Vocabolario::da_json(const json::Valore& valore) {
  auto campi = json::Campi::di(valore, "struct Vocabolario", CAMPI_VOCABOLARIO);
  if (!campi) return std::unexpected(std::move(campi.error()));
  if (auto presenti = campi->verifica_presenti(RICHIESTI_VOCABOLARIO); !presenti)
    return std::unexpected(std::move(presenti.error()));
  Vocabolario vocabolario;
  // The version is read as an unsigned 32-bit number and stored unchanged. Both fields were
  // verified as present, so the dereferences here and for the entries hold.
  auto schema = json::leggi_u32(*campi->opzionale(0));
  if (!schema) return std::unexpected(std::move(schema.error()));
  vocabolario.schema_version = *schema;
  // One invalid entry makes the whole vocabulary fail, so no partial list is returned.
  auto voci = json::leggi_lista<VoceVocabolario>(*campi->opzionale(1), VoceVocabolario::da_json);
  if (!voci) return std::unexpected(std::move(voci.error()));
  vocabolario.voci = std::move(*voci);
  return vocabolario;
}

std::expected<Vocabolario, std::string> StorageState::vocabolario() const {
  if (!key_) return std::unexpected(std::string("Chiave locale non disponibile."));
  if (!vocabulary_path_) return std::unexpected(std::string("Percorso del vocabolario non disponibile."));
  auto letto = storage::preferenze::carica_json<Vocabolario>(*vocabulary_path_, key_->byte());
  if (!letto) return std::unexpected(letto.error().testo());
  if (!*letto) return Vocabolario{};
  return std::move(**letto);
}

}  // namespace mirvessa::desktop
