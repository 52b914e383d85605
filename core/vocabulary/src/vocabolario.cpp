#include "vocabulary/vocabolario.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "shared_types/unicode.h"
#include "vocabulary/normalizza.h"

namespace mirvessa::vocabolario {

namespace {

constexpr std::array<std::string_view, 5> NOMI_PROVENIENZA = {"Manuale", "ImportTxt", "ImportCsv",
                                                              "ImportDocx", "DaRevisione"};
constexpr std::array<std::string_view, 2> NOMI_MODALITA = {"Esatta", "Normalizzata"};

// Fields in declaration order, which is also the JSON order.
constexpr std::string_view CAMPI_VOCE[] = {
    "id",     "termine",   "alias",         "categoria",   "lingua",   "priorita",      "note",
    "attivo", "creato_il", "modificato_il", "provenienza", "modalita", "parola_intera", "rilevamenti"};
constexpr std::size_t NOTE_VOCE = 6;
constexpr std::size_t RICHIESTI_VOCE[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13};
constexpr std::string_view CAMPI_NUOVA_VOCE[] = {"termine",  "alias", "categoria",     "lingua",
                                                 "priorita", "note",  "parola_intera", "provenienza"};
constexpr std::size_t NOTE_NUOVA_VOCE = 5;
constexpr std::size_t RICHIESTI_NUOVA_VOCE[] = {0, 1, 2, 3, 4, 6, 7};
constexpr std::string_view CAMPI_VOCABOLARIO[] = {"schema_version", "voci"};
constexpr std::size_t RICHIESTI_VOCABOLARIO[] = {0, 1};

// Enumerations travel only as their variant name.
std::expected<std::size_t, json::JsonError> leggi_nome(const json::Valore& valore,
                                                       std::span<const std::string_view> nomi) {
  if (valore.tipo() != json::Tipo::Stringa)
    return std::unexpected(json::tipo_non_valido(valore, "variant identifier"));
  return json::leggi_variante(valore, nomi);
}

std::expected<EntityCategory, json::JsonError> leggi_categoria_per_nome(const json::Valore& valore) {
  if (valore.tipo() != json::Tipo::Stringa)
    return std::unexpected(json::tipo_non_valido(valore, "variant identifier"));
  return leggi_categoria(valore);
}

std::expected<Provenienza, json::JsonError> leggi_provenienza(const json::Valore& valore) {
  auto indice = leggi_nome(valore, NOMI_PROVENIENZA);
  if (!indice) return std::unexpected(std::move(indice.error()));
  return static_cast<Provenienza>(*indice);
}

std::expected<ModalitaConfronto, json::JsonError> leggi_modalita(const json::Valore& valore) {
  auto indice = leggi_nome(valore, NOMI_MODALITA);
  if (!indice) return std::unexpected(std::move(indice.error()));
  return static_cast<ModalitaConfronto>(*indice);
}

std::expected<std::int32_t, json::JsonError> leggi_i32(const json::Valore& valore) {
  auto letto = json::leggi_i64(valore);
  if (!letto) return std::unexpected(std::move(letto.error()));
  if (*letto < std::numeric_limits<std::int32_t>::min() || *letto > std::numeric_limits<std::int32_t>::max())
    return std::unexpected(json::valore_non_valido(valore, "i32"));
  return static_cast<std::int32_t>(*letto);
}

// Reads field after field, in the order of the calls, keeping the first failure.
class Lettura {
 public:
  explicit Lettura(const json::Campi& campi) : campi_(campi) {}

  template <typename T, typename Lettore>
  Lettura& campo(T& destinazione, std::size_t indice, Lettore&& leggi) {
    if (errore_) return *this;
    auto letto = leggi(*campi_.opzionale(indice));
    if (letto) {
      destinazione = std::move(*letto);
    } else {
      errore_.emplace(std::move(letto.error()));
    }
    return *this;
  }
  // A note: absent or null give none.
  Lettura& nota(std::optional<std::string>& destinazione, std::size_t indice) {
    if (errore_) return *this;
    auto letta = json::leggi_stringa_opzionale(campi_.opzionale(indice));
    if (letta) {
      destinazione = std::move(*letta);
    } else {
      errore_.emplace(std::move(letta.error()));
    }
    return *this;
  }

  std::optional<json::JsonError>& errore() { return errore_; }

 private:
  const json::Campi& campi_;
  std::optional<json::JsonError> errore_;
};

bool vuoto_senza_spazi(std::string_view termine) {
  return unicode::senza_spazi_ai_bordi(termine).empty();
}

// The first entry other than `escluso` whose term or alias normalises to `normalizzato`.
const VoceVocabolario* gia_presente(const std::vector<VoceVocabolario>& voci, const std::string& normalizzato,
                                    const VoceVocabolario* escluso) {
  for (const VoceVocabolario& voce : voci) {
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
  return NOMI_PROVENIENZA.at(static_cast<std::size_t>(valore));
}

std::string_view nome_variante(ModalitaConfronto valore) {
  return NOMI_MODALITA.at(static_cast<std::size_t>(valore));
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
  return dettaglio_;
}

json::Ordinato VoceVocabolario::a_json() const {
  json::Ordinato oggetto = json::Ordinato::object();
  oggetto["id"] = id;
  oggetto["termine"] = termine;
  oggetto["alias"] = alias;
  oggetto["categoria"] = nome_variante(categoria);
  oggetto["lingua"] = lingua;
  oggetto["priorita"] = priorita;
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
  VoceVocabolario voce;
  Lettura lettura(*campi);
  lettura.campo(voce.id, 0, json::leggi_stringa)
      .campo(voce.termine, 1, json::leggi_stringa)
      .campo(voce.alias, 2, json::leggi_lista_stringhe)
      .campo(voce.categoria, 3, leggi_categoria_per_nome)
      .campo(voce.lingua, 4, json::leggi_stringa)
      .campo(voce.priorita, 5, leggi_i32)
      .nota(voce.note, NOTE_VOCE)
      .campo(voce.attivo, 7, json::leggi_bool)
      .campo(voce.creato_il, 8, json::leggi_stringa)
      .campo(voce.modificato_il, 9, json::leggi_stringa)
      .campo(voce.provenienza, 10, leggi_provenienza)
      .campo(voce.modalita, 11, leggi_modalita)
      .campo(voce.parola_intera, 12, json::leggi_bool)
      .campo(voce.rilevamenti, 13, json::leggi_u64);
  if (lettura.errore()) return std::unexpected(std::move(*lettura.errore()));
  return voce;
}

json::Ordinato NuovaVoce::a_json() const {
  json::Ordinato oggetto = json::Ordinato::object();
  oggetto["termine"] = termine;
  oggetto["alias"] = alias;
  oggetto["categoria"] = nome_variante(categoria);
  oggetto["lingua"] = lingua;
  oggetto["priorita"] = priorita;
  oggetto["note"] = note ? json::Ordinato(*note) : json::Ordinato(nullptr);
  oggetto["parola_intera"] = parola_intera;
  oggetto["provenienza"] = nome_variante(provenienza);
  return oggetto;
}

std::expected<NuovaVoce, json::JsonError> NuovaVoce::da_json(const json::Valore& valore) {
  auto campi = json::Campi::di(valore, "struct NuovaVoce", CAMPI_NUOVA_VOCE);
  if (!campi) return std::unexpected(std::move(campi.error()));
  if (auto presenti = campi->verifica_presenti(RICHIESTI_NUOVA_VOCE); !presenti)
    return std::unexpected(std::move(presenti.error()));
  NuovaVoce voce;
  Lettura lettura(*campi);
  lettura.campo(voce.termine, 0, json::leggi_stringa)
      .campo(voce.alias, 1, json::leggi_lista_stringhe)
      .campo(voce.categoria, 2, leggi_categoria_per_nome)
      .campo(voce.lingua, 3, json::leggi_stringa)
      .campo(voce.priorita, 4, leggi_i32)
      .nota(voce.note, NOTE_NUOVA_VOCE)
      .campo(voce.parola_intera, 6, json::leggi_bool)
      .campo(voce.provenienza, 7, leggi_provenienza);
  if (lettura.errore()) return std::unexpected(std::move(*lettura.errore()));
  return voce;
}

std::expected<void, VocabolarioError> Vocabolario::aggiungi(VoceVocabolario voce) {
  if (vuoto_senza_spazi(voce.termine)) return std::unexpected(VocabolarioError::termine_vuoto());
  if (const VoceVocabolario* presente = gia_presente(voci, normalizza(voce.termine), nullptr))
    return std::unexpected(VocabolarioError::termine_duplicato(presente->termine));
  voci.push_back(std::move(voce));
  return {};
}

std::expected<void, VocabolarioError> Vocabolario::modifica(std::string_view id, VoceVocabolario voce) {
  const auto trovata = std::ranges::find(voci, id, &VoceVocabolario::id);
  if (trovata == voci.end()) return std::unexpected(VocabolarioError::voce_non_trovata(std::string(id)));
  if (vuoto_senza_spazi(voce.termine)) return std::unexpected(VocabolarioError::termine_vuoto());
  if (const VoceVocabolario* presente = gia_presente(voci, normalizza(voce.termine), &*trovata))
    return std::unexpected(VocabolarioError::termine_duplicato(presente->termine));
  voce.id = std::string(id);
  *trovata = std::move(voce);
  return {};
}

std::expected<void, VocabolarioError> Vocabolario::elimina(std::string_view id) {
  const auto trovata = std::ranges::find(voci, id, &VoceVocabolario::id);
  if (trovata == voci.end()) return std::unexpected(VocabolarioError::voce_non_trovata(std::string(id)));
  voci.erase(trovata);
  return {};
}

std::expected<void, VocabolarioError> Vocabolario::imposta_attivo(std::string_view id, bool attivo) {
  const auto trovata = std::ranges::find(voci, id, &VoceVocabolario::id);
  if (trovata == voci.end()) return std::unexpected(VocabolarioError::voce_non_trovata(std::string(id)));
  trovata->attivo = attivo;
  return {};
}

std::vector<std::reference_wrapper<const VoceVocabolario>> Vocabolario::attive() const {
  std::vector<std::reference_wrapper<const VoceVocabolario>> risultato;
  for (const VoceVocabolario& voce : voci) {
    if (voce.attivo) risultato.emplace_back(voce);
  }
  return risultato;
}

json::Ordinato Vocabolario::a_json() const {
  json::Ordinato oggetto = json::Ordinato::object();
  oggetto["schema_version"] = schema_version;
  json::Ordinato elenco = json::Ordinato::array();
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
  auto schema = json::leggi_u32(*campi->opzionale(0));
  if (!schema) return std::unexpected(std::move(schema.error()));
  vocabolario.schema_version = *schema;
  auto voci = json::leggi_lista<VoceVocabolario>(*campi->opzionale(1), VoceVocabolario::da_json);
  if (!voci) return std::unexpected(std::move(voci.error()));
  vocabolario.voci = std::move(*voci);
  return vocabolario;
}

}  // namespace mirvessa::vocabolario
