/*
 * Gives the variants of a finding their names and labels, and writes a finding as compact JSON
 * without building a tree. The variant tables are turned at compile time into ready-made stretches
 * of JSON, one per category and one per combination of source, confidence, validation and review
 * status. Writing reserves an upper bound, copies stretches, numbers and escaped strings one after
 * the other, then trims to the real length. A separate measure adds up the same pieces to give the
 * exact length, so a change to the format has to be made in both.
 */
#include "shared_types/entity.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "shared_types/utf8.h"

namespace mirvessa {
namespace {

// `nome` is what the JSON holds; `etichetta` is the placeholder label, which several categories
// may share: Nome, Cognome and NomeCompleto all give PERSONA.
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

// Derived from CATEGORIE so that the two cannot drift apart; a contiguous array of names is what
// nomi_categorie hands out as a span.
constexpr auto NOMI_CATEGORIE = [] {
  std::array<std::string_view, NUMERO_CATEGORIE> nomi{};
  for (std::size_t i = 0; i < NUMERO_CATEGORIE; ++i) nomi[i] = CATEGORIE[i].nome;
  return nomi;
}();

// These three tables are indexed by the numeric value of the enumerator, so the position of a name
// must match its enum.
constexpr std::array<std::string_view, 6> NOMI_SORGENTI = {
    "DeterministicRule", "GenericNer", "PersonalVocabulary", "Dictionary", "Contextual", "ManualReview"};
constexpr std::array<std::string_view, 3> NOMI_CONFIDENZE = {"Low", "Medium", "High"};
constexpr std::array<std::string_view, 4> NOMI_REVISIONI = {"Pending", "Confirmed", "Rejected", "Edited"};

}  // namespace

// The index is not checked: the value must be one of the NUMERO_CATEGORIE categories. The view
// points to static storage.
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

// The spans cover static arrays and stay valid for the whole run; the position of a name in them
// is the numeric value of its variant.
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

namespace {

// Returns the end of what was written, as the other writers here do, so that calls chain through
// `p`. The caller guarantees the room.
char* testo_fisso(char* p, std::string_view testo) {
  std::memcpy(p, testo.data(), testo.size());
  return p + testo.size();
}

// With a 64-bit size_t the limit is 19 + 1 = 20 digits, the length of the largest value, so the
// conversion cannot run out of room and its error code is not looked at.
char* numero(char* p, std::size_t valore) {
  return std::to_chars(p, p + std::numeric_limits<std::size_t>::digits10 + 1, valore).ptr;
}

// A stretch of the JSON of a finding that depends only on its variants, padded so that it is
// copied in one step of fixed size: the bytes past its length are written over by what follows.
template <std::size_t N>
struct Tratto {
  std::array<char, N> byte{};
  std::size_t lunghezza = 0;

  constexpr void aggiungi(std::string_view testo) {
    for (const char c : testo) byte[lunghezza++] = c;  // past N: not a constant, no build
  }
  // Needs N free bytes from `p`, not just `lunghezza`.
  char* scrivi(char* p) const {
    std::memcpy(p, byte.data(), N);
    return p + lunghezza;
  }
};

// From the end of the id to the start of the original value, for each category.
constexpr std::size_t TRATTO_CATEGORIA = 64;
// The longest name, IdentificativoDispositivo, takes 13 + 25 + 19 = 57 of the 64 bytes. A longer
// name that does not fit stops the build, and TRATTO_CATEGORIA must then grow.
constexpr auto TRATTI_CATEGORIA = [] {
  std::array<Tratto<TRATTO_CATEGORIA>, NUMERO_CATEGORIE> tratti{};
  for (std::size_t i = 0; i < NUMERO_CATEGORIE; ++i) {
    tratti[i].aggiungi(",\"category\":\"");
    tratti[i].aggiungi(NOMI_CATEGORIE[i]);
    tratti[i].aggiungi("\",\"original_value\":");
  }
  return tratti;
}();

// From the end of the span to the placeholder, for each source, confidence, validation and
// review status.
constexpr std::size_t TRATTO_STATO = 144;
// 6 * 3 * 2 * 4 = 144 combinations; that this equals TRATTO_STATO, a width in bytes, is a
// coincidence.
constexpr std::size_t NUMERO_STATI =
    NOMI_SORGENTI.size() * NOMI_CONFIDENZE.size() * 2 * NOMI_REVISIONI.size();
// Mixed-radix index, shared by the code that fills the table and the code that reads it. Source 1,
// confidence 2, validated, review 3 gives ((1 * 3 + 2) * 2 + 1) * 4 + 3 = 47.
constexpr std::size_t indice_di_stato(std::size_t sorgente, std::size_t confidenza, bool validata,
                                      std::size_t revisione) {
  return ((sorgente * NOMI_CONFIDENZE.size() + confidenza) * 2 + (validata ? 1 : 0)) * NOMI_REVISIONI.size() +
         revisione;
}
// The longest combination (PersonalVocabulary, Medium, false, Confirmed) takes 131 of the 144
// bytes.
constexpr auto TRATTI_STATO = [] {
  std::array<Tratto<TRATTO_STATO>, NUMERO_STATI> tratti{};
  for (std::size_t sorgente = 0; sorgente < NOMI_SORGENTI.size(); ++sorgente) {
    for (std::size_t confidenza = 0; confidenza < NOMI_CONFIDENZE.size(); ++confidenza) {
      for (const bool validata : {false, true}) {
        for (std::size_t revisione = 0; revisione < NOMI_REVISIONI.size(); ++revisione) {
          Tratto<TRATTO_STATO>& t = tratti[indice_di_stato(sorgente, confidenza, validata, revisione)];
          t.aggiungi(",\"source\":\"");
          t.aggiungi(NOMI_SORGENTI[sorgente]);
          t.aggiungi("\",\"confidence\":\"");
          t.aggiungi(NOMI_CONFIDENZE[confidenza]);
          t.aggiungi("\",\"deterministically_validated\":");
          t.aggiungi(validata ? "true" : "false");
          t.aggiungi(",\"review_status\":\"");
          t.aggiungi(NOMI_REVISIONI[revisione]);
          t.aggiungi("\",\"placeholder\":");
        }
      }
    }
  }
  return tratti;
}();

// The JSON of the finding from `p`, at most `massimo_json(entita)` bytes written; nullptr when one
// of its strings is not valid UTF-8.
char* json_diretto(char* p, const DetectedEntity& entita) {
  p = testo_fisso(p, "{\"id\":");
  p = json::stringa_json(p, entita.id);
  // The bytes already written are simply abandoned: accoda_json cuts the string back to its old
  // length.
  if (p == nullptr) return nullptr;
  p = TRATTI_CATEGORIA[static_cast<std::size_t>(entita.category)].scrivi(p);
  p = json::stringa_json(p, entita.original_value);
  if (p == nullptr) return nullptr;
  p = testo_fisso(p, ",\"start\":");
  p = numero(p, entita.start);
  p = testo_fisso(p, ",\"end\":");
  p = numero(p, entita.end);
  // The padding of this stretch can reach past the closing brace when the placeholder is short;
  // massimo_json counts the full width, so it still lands inside the buffer.
  p = TRATTI_STATO[indice_di_stato(
                       static_cast<std::size_t>(entita.source), static_cast<std::size_t>(entita.confidence),
                       entita.deterministically_validated, static_cast<std::size_t>(entita.review_status))]
          .scrivi(p);
  // An absent placeholder becomes null, while an empty one becomes an empty string.
  if (entita.placeholder) {
    p = json::stringa_json(p, *entita.placeholder);
    if (p == nullptr) return nullptr;
  } else {
    p = testo_fisso(p, "null");
  }
  *p++ = '}';
  return p;
}

// Bytes written past the start, at most: the fixed stretches with their padding, the two
// numbers, the quotes of the three strings and 6 bytes for each of their bytes.
std::size_t massimo_json(const DetectedEntity& entita) {
  // With a 64-bit size_t this is 6 + 64 + 16 + 40 + 144 + 5 + 6 = 281 bytes. Any text added to
  // json_diretto must be added here too, or the writer can run past its buffer.
  constexpr std::size_t FISSO = std::string_view("{\"id\":").size() + TRATTO_CATEGORIA +
                                std::string_view(",\"start\":,\"end\":").size() +
                                2 * (std::numeric_limits<std::size_t>::digits10 + 1) + TRATTO_STATO +
                                std::string_view("null}").size() + 3 * 2;
  return FISSO + 6 * (entita.id.size() + entita.original_value.size() +
                      (entita.placeholder ? entita.placeholder->size() : 0));
}

}  // namespace

void accoda_json(std::string& uscita, const DetectedEntity& entita) {
  // Written straight, without the generic tree: a scan can have a finding every few bytes. The
  // bytes are those of json::testo_json(entita) (compact, keys in declaration order, UTF-8
  // kept, control characters escaped as that writer does); a text that is not valid UTF-8 goes
  // through it to fail the same way.
  const std::size_t prima = uscita.size();
  // Set inside the callback, whose own return value can only be a length.
  bool valido = true;
  // Keeps the `prima` bytes already in the string and hands over the new room without filling it
  // first. The callback must not throw.
  uscita.resize_and_overwrite(prima + massimo_json(entita), [&](char* dati, std::size_t) {
    char* const fine = json_diretto(dati + prima, entita);
    valido = fine != nullptr;
    // Returning `prima` on failure leaves the string as it was before the call.
    return valido ? static_cast<std::size_t>(fine - dati) : prima;
  });
  if (!valido) uscita += json::testo_json(entita);
}

// An upper bound for reserving room, often far above the real length; misura_json gives the exact
// one.
std::size_t spazio_json(const DetectedEntity& entita) {
  return massimo_json(entita);
}

// The exact number of bytes accoda_json appends, or nullopt when one of the strings is not valid
// UTF-8.
std::optional<std::size_t> misura_json(const DetectedEntity& entita) {
  const auto cifre = [](std::size_t valore) {
    // Starts at one because zero still takes a digit; 105 is divided twice and gives 3.
    std::size_t n = 1;
    for (; valore >= 10; valore /= 10) ++n;
    return n;
  };
  const std::optional<std::size_t> id = json::misura_stringa(entita.id);
  const std::optional<std::size_t> valore = json::misura_stringa(entita.original_value);
  // 4 is the length of null, written when there is no placeholder.
  const std::optional<std::size_t> segnaposto =
      entita.placeholder ? json::misura_stringa(*entita.placeholder) : std::optional<std::size_t>(4);
  if (!id || !valore || !segnaposto) return std::nullopt;
  const std::size_t stato =
      TRATTI_STATO[indice_di_stato(
                       static_cast<std::size_t>(entita.source), static_cast<std::size_t>(entita.confidence),
                       entita.deterministically_validated, static_cast<std::size_t>(entita.review_status))]
          .lunghezza;
  // The quotes of the strings are already inside the measures of misura_stringa, and the literal
  // includes the closing brace.
  return std::string_view("{\"id\":,\"start\":,\"end\":}").size() + *id +
         TRATTI_CATEGORIA[static_cast<std::size_t>(entita.category)].lunghezza + *valore +
         cifre(entita.start) + cifre(entita.end) + stato + *segnaposto;
}

std::string scrivi_json(const DetectedEntity& entita) {
  std::string uscita;
  accoda_json(uscita, entita);
  return uscita;
}
}  // namespace mirvessa
