// The records of the retention policy and of the re-reading policy that the document store
// keeps in its settings table (the operations are methods of DocumentStore, document_store.h).
//
// Plain data; pure functions; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/json.h"

namespace mirvessa::storage {

// Day counts that a retention policy may use.
inline constexpr std::uint32_t GIORNI_AMMESSI[] = {7, 30, 90, 365};
inline constexpr std::uint32_t GIORNI_PREDEFINITI = 30;
inline constexpr std::int64_t SECONDI_AL_GIORNO = 86400;

// How long stored documents are kept. JSON: an object tagged by "tipo" ("non_scelta", "giorni",
// "mai"); "giorni" carries a second key "giorni" with the day count.
struct Retention {
  enum class Tipo : std::uint8_t { NonScelta, Giorni, Mai };

  Tipo tipo = Tipo::NonScelta;
  std::uint32_t giorni = 0;  // meaningful only for Giorni

  static Retention non_scelta() { return {}; }
  static Retention per_giorni(std::uint32_t numero) { return {Tipo::Giorni, numero}; }
  static Retention mai() { return {Tipo::Mai, 0}; }

  bool operator==(const Retention&) const = default;
};

// The outcome of one application of the policy.
struct EsitoRetention {
  Retention politica;                  // in force when the run started
  std::uint64_t cancellati = 0;        // documents deleted
  std::uint64_t non_valutabili = 0;    // creation date unreadable: age unknown, never deleted
  std::uint64_t protetti_saltati = 0;  // expired but kept because protected
  bool compattato = true;              // compacted after deleting, or nothing deleted

  bool operator==(const EsitoRetention&) const = default;
};

// The documents whose time is up, in table-scan order, with the documents left alone.
struct ElencoScaduti {
  std::vector<std::string> id;
  std::uint64_t non_valutabili = 0;
  std::uint64_t protetti_saltati = 0;

  bool operator==(const ElencoScaduti&) const = default;
};

// Summary of past runs for the status view.
struct RiepilogoRetention {
  std::uint64_t totale_cancellati = 0;
  std::optional<std::int64_t> ultima_esecuzione;     // last run under a day-count policy
  std::optional<std::int64_t> ultima_cancellazione;  // last run that deleted something

  bool operator==(const RiepilogoRetention&) const = default;
};

// Whether a final review is always required before a text leaves the program. The stored value
// and the JSON form are both "sempre" / "quando_serve".
enum class PoliticaRilettura : std::uint8_t { Sempre, QuandoServe };

std::string_view nome_politica(PoliticaRilettura politica);

std::span<const std::string_view> varianti_json(PoliticaRilettura);
std::span<const std::string_view> varianti_json(Retention::Tipo);

// The day count of a Retention tagged "giorni", as its object form carries it.
struct GiorniRetention {
  std::uint32_t giorni = 0;
};

constexpr auto campi_json(json::Di<GiorniRetention>) {
  return json::tabella<GiorniRetention>("struct variant Retention::Giorni",
                                        json::Forma{.array_ammesso = false},
                                        json::campo("giorni", &GiorniRetention::giorni));
}

// The tag of a Retention in its object form.
struct EtichettaRetention {
  Retention::Tipo tipo = Retention::Tipo::NonScelta;
};

constexpr auto campi_json(json::Di<EtichettaRetention>) {
  return json::tabella<EtichettaRetention>(
      "internally tagged enum Retention", json::Forma{.array_ammesso = false},
      json::campo<json::SoloNome<Retention::Tipo>>("tipo", &EtichettaRetention::tipo));
}

constexpr auto campi_json(json::Di<EsitoRetention>) {
  using E = EsitoRetention;
  return json::tabella<E>(
      "struct EsitoRetention", json::campo("politica", &E::politica),
      json::campo("cancellati", &E::cancellati), json::campo("non_valutabili", &E::non_valutabili),
      json::campo("protetti_saltati", &E::protetti_saltati), json::campo("compattato", &E::compattato));
}

}  // namespace mirvessa::storage

namespace mirvessa::json {

// A Retention is an internally tagged enumeration, not a record: {"tipo":"giorni","giorni":7},
// {"tipo":"mai"}. On reading "tipo" may stand anywhere and other keys are skipped; an array
// whose first element is the tag is also accepted. The day count is not checked against
// GIORNI_AMMESSI here.
template <>
struct Codifica<storage::Retention> {
  static std::expected<storage::Retention, JsonError> leggi(const Valore& valore);
  static Ordinato scrivi(const storage::Retention& retention);
};

}  // namespace mirvessa::json
