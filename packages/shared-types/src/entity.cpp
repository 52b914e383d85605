#include "shared_types/entity.h"

#include <array>
#include <string>

#include "shared_types/utf8.h"

namespace mirvessa {
namespace {

struct VoceCategoria {
  std::string_view nome;
  std::string_view etichetta;
};

// Index order and names are formats: keep this table exactly as it is.
constexpr std::array<VoceCategoria, NUMERO_CATEGORIE> CATEGORIE = {{
    {"Nome", "PERSONA"},
    {"Cognome", "PERSONA"},
    {"NomeCompleto", "PERSONA"},
    {"Eta", "ETA"},
    {"Genere", "GENERE"},
    {"DataNascita", "DATA_NASCITA"},
    {"LuogoNascita", "LUOGO_NASCITA"},
    {"Nazionalita", "NAZIONALITA"},
    {"Indirizzo", "INDIRIZZO"},
    {"Via", "INDIRIZZO"},
    {"NumeroCivico", "INDIRIZZO"},
    {"Cap", "CAP"},
    {"Citta", "CITTA"},
    {"Provincia", "PROVINCIA"},
    {"Telefono", "TELEFONO"},
    {"Cellulare", "TELEFONO"},
    {"Fax", "TELEFONO"},
    {"Email", "EMAIL"},
    {"Pec", "EMAIL"},
    {"CodiceFiscale", "CODICE_FISCALE"},
    {"PartitaIva", "PARTITA_IVA"},
    {"CodiceSdi", "CODICE_SDI"},
    {"Rea", "REA"},
    {"Targa", "TARGA"},
    {"Patente", "PATENTE"},
    {"CartaIdentita", "CARTA_IDENTITA"},
    {"Passaporto", "PASSAPORTO"},
    {"TesseraSanitaria", "TESSERA_SANITARIA"},
    {"NumeroProtocollo", "NUMERO_PROTOCOLLO"},
    {"NumeroPratica", "NUMERO_PRATICA"},
    {"Iban", "IBAN"},
    {"ContoCorrente", "CONTO_CORRENTE"},
    {"CartaCredito", "CARTA_CREDITO"},
    {"Importo", "IMPORTO"},
    {"Stipendio", "STIPENDIO"},
    {"Reddito", "REDDITO"},
    {"CoordinateBancarie", "COORDINATE_BANCARIE"},
    {"Assegno", "ASSEGNO"},
    {"Azienda", "AZIENDA"},
    {"Ente", "ENTE"},
    {"DatoreLavoro", "DATORE_LAVORO"},
    {"Cliente", "CLIENTE"},
    {"Fornitore", "FORNITORE"},
    {"Ruolo", "RUOLO"},
    {"Matricola", "MATRICOLA"},
    {"SedeAziendale", "SEDE_AZIENDALE"},
    {"Patologia", "PATOLOGIA"},
    {"Diagnosi", "DIAGNOSI"},
    {"Farmaco", "FARMACO"},
    {"Trattamento", "TRATTAMENTO"},
    {"StrutturaSanitaria", "STRUTTURA_SANITARIA"},
    {"Medico", "MEDICO"},
    {"CartellaClinica", "CARTELLA_CLINICA"},
    {"IndirizzoIp", "INDIRIZZO_IP"},
    {"Password", "PASSWORD"},
    {"Token", "TOKEN"},
    {"ApiKey", "API_KEY"},
    {"Secret", "SECRET"},
    {"UrlPrivato", "URL_PRIVATO"},
    {"Hostname", "HOSTNAME"},
    {"IdentificativoDispositivo", "IDENTIFICATIVO_DISPOSITIVO"},
    {"NumeroProcedimento", "NUMERO_PROCEDIMENTO"},
    {"NumeroSentenza", "NUMERO_SENTENZA"},
    {"Repertorio", "REPERTORIO"},
    {"RiferimentoCatastale", "RIFERIMENTO_CATASTALE"},
    {"Foglio", "FOGLIO"},
    {"Particella", "PARTICELLA"},
    {"Subalterno", "SUBALTERNO"},
    {"NumeroContratto", "NUMERO_CONTRATTO"},
    {"OrigineEtnica", "ORIGINE_ETNICA"},
    {"ConvinzioneReligiosa", "CONVINZIONE_RELIGIOSA"},
    {"OpinionePolitica", "OPINIONE_POLITICA"},
    {"AppartenenzaSindacale", "APPARTENENZA_SINDACALE"},
    {"VitaSessuale", "VITA_SESSUALE"},
    {"DatoGenetico", "DATO_GENETICO"},
    {"DatoBiometrico", "DATO_BIOMETRICO"},
    {"CondannaPenale", "CONDANNA_PENALE"},
}};

constexpr auto NOMI_CATEGORIE = [] {
  std::array<std::string_view, NUMERO_CATEGORIE> nomi{};
  for (std::size_t i = 0; i < NUMERO_CATEGORIE; ++i) nomi[i] = CATEGORIE[i].nome;
  return nomi;
}();

constexpr std::array<std::string_view, 6> NOMI_SORGENTI = {
    "DeterministicRule", "GenericNer", "PersonalVocabulary", "Dictionary", "Contextual", "ManualReview"};
constexpr std::array<std::string_view, 3> NOMI_CONFIDENZE = {"Low", "Medium", "High"};
constexpr std::array<std::string_view, 4> NOMI_REVISIONI = {"Pending", "Confirmed", "Rejected", "Edited"};

// JSON keys of a finding, in declaration order.
constexpr std::array<std::string_view, 10> CAMPI_ENTITY = {"id",
                                                           "category",
                                                           "original_value",
                                                           "start",
                                                           "end",
                                                           "source",
                                                           "confidence",
                                                           "deterministically_validated",
                                                           "review_status",
                                                           "placeholder"};
constexpr std::array<std::size_t, 9> CAMPI_RICHIESTI = {0, 1, 2, 3, 4, 5, 6, 7, 8};

template <typename E, std::size_t N>
std::expected<E, json::JsonError> leggi_enum(const json::Valore& valore,
                                             const std::array<std::string_view, N>& nomi) {
  auto indice = json::leggi_variante(valore, nomi);
  if (!indice) return std::unexpected(indice.error());
  return static_cast<E>(*indice);
}

}  // namespace

std::string_view placeholder_label(EntityCategory categoria) {
  return CATEGORIE[static_cast<std::size_t>(categoria)].etichetta;
}

std::string_view nome_variante(EntityCategory valore) {
  return NOMI_CATEGORIE[static_cast<std::size_t>(valore)];
}
std::string_view nome_variante(DetectionSource valore) {
  return NOMI_SORGENTI[static_cast<std::size_t>(valore)];
}
std::string_view nome_variante(ConfidenceLevel valore) {
  return NOMI_CONFIDENZE[static_cast<std::size_t>(valore)];
}
std::string_view nome_variante(ReviewStatus valore) {
  return NOMI_REVISIONI[static_cast<std::size_t>(valore)];
}

std::span<const std::string_view> nomi_categorie() {
  return NOMI_CATEGORIE;
}
std::span<const std::string_view> nomi_sorgenti() {
  return NOMI_SORGENTI;
}
std::span<const std::string_view> nomi_confidenze() {
  return NOMI_CONFIDENZE;
}
std::span<const std::string_view> nomi_revisioni() {
  return NOMI_REVISIONI;
}

json::Ordinato to_json(const DetectedEntity& e) {
  json::Ordinato oggetto = json::Ordinato::object();
  oggetto["id"] = e.id;
  oggetto["category"] = nome_variante(e.category);
  oggetto["original_value"] = e.original_value;
  oggetto["start"] = static_cast<std::uint64_t>(e.start);
  oggetto["end"] = static_cast<std::uint64_t>(e.end);
  oggetto["source"] = nome_variante(e.source);
  oggetto["confidence"] = nome_variante(e.confidence);
  oggetto["deterministically_validated"] = e.deterministically_validated;
  oggetto["review_status"] = nome_variante(e.review_status);
  oggetto["placeholder"] = e.placeholder ? json::Ordinato(*e.placeholder) : json::Ordinato(nullptr);
  return oggetto;
}

json::Ordinato to_json(std::span<const DetectedEntity> entita) {
  json::Ordinato lista = json::Ordinato::array();
  for (const DetectedEntity& e : entita) lista.push_back(to_json(e));
  return lista;
}

std::string scrivi_json(const DetectedEntity& entita) {
  // Written straight, without the generic tree: a scan can have a finding every few bytes. The
  // bytes are those of json::scrivi(to_json(entita)) (compact, keys in declaration order, UTF-8
  // kept, control characters escaped as that writer does); a text that is not valid UTF-8 goes
  // through it to fail the same way.
  const bool valido = utf8::valido(entita.id) && utf8::valido(entita.original_value) &&
                      (!entita.placeholder || utf8::valido(*entita.placeholder));
  if (!valido) return json::scrivi(to_json(entita));
  std::string uscita;
  uscita.reserve(160 + entita.id.size() + entita.original_value.size());
  const auto stringa = [&uscita](std::string_view testo) {
    uscita.push_back('"');
    for (const char c : testo) {
      switch (c) {
        case '"':
          uscita += "\\\"";
          break;
        case '\\':
          uscita += "\\\\";
          break;
        case '\b':
          uscita += "\\b";
          break;
        case '\f':
          uscita += "\\f";
          break;
        case '\n':
          uscita += "\\n";
          break;
        case '\r':
          uscita += "\\r";
          break;
        case '\t':
          uscita += "\\t";
          break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            constexpr std::string_view CIFRE = "0123456789abcdef";
            uscita += "\\u00";
            uscita.push_back(CIFRE[static_cast<unsigned char>(c) >> 4]);
            uscita.push_back(CIFRE[static_cast<unsigned char>(c) & 0xF]);
          } else {
            uscita.push_back(c);
          }
      }
    }
    uscita.push_back('"');
  };
  uscita += "{\"id\":";
  stringa(entita.id);
  uscita += ",\"category\":\"";
  uscita += nome_variante(entita.category);
  uscita += "\",\"original_value\":";
  stringa(entita.original_value);
  uscita += ",\"start\":";
  uscita += std::to_string(entita.start);
  uscita += ",\"end\":";
  uscita += std::to_string(entita.end);
  uscita += ",\"source\":\"";
  uscita += nome_variante(entita.source);
  uscita += "\",\"confidence\":\"";
  uscita += nome_variante(entita.confidence);
  uscita += "\",\"deterministically_validated\":";
  uscita += entita.deterministically_validated ? "true" : "false";
  uscita += ",\"review_status\":\"";
  uscita += nome_variante(entita.review_status);
  uscita += "\",\"placeholder\":";
  if (entita.placeholder) {
    stringa(*entita.placeholder);
  } else {
    uscita += "null";
  }
  uscita.push_back('}');
  return uscita;
}
std::string scrivi_json(std::span<const DetectedEntity> entita) {
  return json::scrivi(to_json(entita));
}

std::expected<EntityCategory, json::JsonError> leggi_categoria(const json::Valore& valore) {
  return leggi_enum<EntityCategory>(valore, NOMI_CATEGORIE);
}
std::expected<DetectionSource, json::JsonError> leggi_sorgente(const json::Valore& valore) {
  return leggi_enum<DetectionSource>(valore, NOMI_SORGENTI);
}
std::expected<ConfidenceLevel, json::JsonError> leggi_confidenza(const json::Valore& valore) {
  return leggi_enum<ConfidenceLevel>(valore, NOMI_CONFIDENZE);
}
std::expected<ReviewStatus, json::JsonError> leggi_revisione(const json::Valore& valore) {
  return leggi_enum<ReviewStatus>(valore, NOMI_REVISIONI);
}

std::expected<EntityCategory, json::JsonError> leggi_categoria_da_testo(std::string_view testo) {
  auto valore = json::analizza(testo);
  if (!valore) return std::unexpected(valore.error());
  return leggi_categoria(*valore);
}

std::expected<DetectedEntity, json::JsonError> leggi_entity(const json::Valore& valore) {
  auto campi = json::Campi::di(valore, "struct DetectedEntity", CAMPI_ENTITY);
  if (!campi) return std::unexpected(campi.error());
  if (auto presenti = campi->verifica_presenti(CAMPI_RICHIESTI); !presenti)
    return std::unexpected(presenti.error());
  const auto campo = [&](std::size_t i) -> const json::Valore& { return *campi->opzionale(i); };

  DetectedEntity e;
  auto id = json::leggi_stringa(campo(0));
  if (!id) return std::unexpected(id.error());
  e.id = std::move(*id);
  auto categoria = leggi_categoria(campo(1));
  if (!categoria) return std::unexpected(categoria.error());
  e.category = *categoria;
  auto valore_originale = json::leggi_stringa(campo(2));
  if (!valore_originale) return std::unexpected(valore_originale.error());
  e.original_value = std::move(*valore_originale);
  auto inizio = json::leggi_u64(campo(3));
  if (!inizio) return std::unexpected(inizio.error());
  e.start = *inizio;
  auto fine = json::leggi_u64(campo(4));
  if (!fine) return std::unexpected(fine.error());
  e.end = *fine;
  auto sorgente = leggi_sorgente(campo(5));
  if (!sorgente) return std::unexpected(sorgente.error());
  e.source = *sorgente;
  auto confidenza = leggi_confidenza(campo(6));
  if (!confidenza) return std::unexpected(confidenza.error());
  e.confidence = *confidenza;
  auto validato = json::leggi_bool(campo(7));
  if (!validato) return std::unexpected(validato.error());
  e.deterministically_validated = *validato;
  auto revisione = leggi_revisione(campo(8));
  if (!revisione) return std::unexpected(revisione.error());
  e.review_status = *revisione;
  auto segnaposto = json::leggi_stringa_opzionale(campi->opzionale(9));
  if (!segnaposto) return std::unexpected(segnaposto.error());
  e.placeholder = std::move(*segnaposto);
  return e;
}

std::expected<std::vector<DetectedEntity>, json::JsonError> leggi_entities(const json::Valore& valore) {
  return json::leggi_lista<DetectedEntity>(valore, leggi_entity);
}

}  // namespace mirvessa
