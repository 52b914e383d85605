// Whether an update announcement may be offered and installed.
//
// The update server publishes one signed document per channel (`ManifestFirmato`): the
// announcement and an Ed25519 signature over a canonical re-serialisation of it (the compact
// JSON of its twelve fields in declaration order), so the received text's key order, spacing
// and unknown keys do not matter. This module does no input or output: bytes, records and the
// current time in, a verdict out.
//
// Pure; safe from any thread.
#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/firma.h"
#include "shared_types/json.h"

namespace mirvessa::updater {

enum class Canale : std::uint8_t { BetaPrivata, BetaPubblica, Stabile, Partner };
// "beta-privata", "beta-pubblica", "stabile", "partner".
std::string_view testo_canale(Canale canale);

struct Versione {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;

  // The text without White_Space at its ends, three full-stop-separated unsigned decimal numbers
  // of at most 4,294,967,295, each one or more digits after an optional single "+". Nothing else.
  static std::optional<Versione> interpreta(std::string_view testo);
  // "1.2.3".
  std::string testo() const;

  auto operator<=>(const Versione&) const = default;
};

struct ManifestAggiornamento {
  std::uint64_t sequenza = 0;
  std::string emesso_il;
  std::uint64_t scade_il = 0;  // Unix seconds; 0: never expires
  std::string id_chiave;
  std::string versione;
  Canale canale = Canale::Stabile;
  std::string piattaforma;
  std::string url;
  std::string impronta;  // SHA-256 of the package, hexadecimal
  std::uint64_t dimensione = 0;
  std::string note;
  std::vector<std::string> revocate;
};

// A channel as its text ("stabile"): a string, else "invalid type: …, expected a string"; an
// unknown text "invalid value: …, expected one of `beta-privata`, …".
struct TestoCanale {
  static std::expected<Canale, json::JsonError> leggi(const json::Valore& valore);
  static json::Ordinato scrivi(Canale canale) { return testo_canale(canale); }
};

// The twelve fields, an object only: "versione" to "note" required, the others at their defaults
// when missing. Written in this order, they are the signed content (contenuto_firmato).
constexpr auto campi_json(json::Di<ManifestAggiornamento>) {
  using M = ManifestAggiornamento;
  return json::tabella<M>(
      "struct ManifestAggiornamento", json::Forma{.array_ammesso = false},
      json::facoltativo("sequenza", &M::sequenza), json::facoltativo("emesso_il", &M::emesso_il),
      json::facoltativo("scade_il", &M::scade_il), json::facoltativo("id_chiave", &M::id_chiave),
      json::campo("versione", &M::versione), json::campo<TestoCanale>("canale", &M::canale),
      json::campo("piattaforma", &M::piattaforma), json::campo("url", &M::url),
      json::campo("impronta", &M::impronta), json::campo("dimensione", &M::dimensione),
      json::campo("note", &M::note), json::facoltativo("revocate", &M::revocate));
}

struct ManifestFirmato {
  ManifestAggiornamento manifest;
  std::string firma;

  // The whole document: UTF-8 JSON, only white space after the object.
  static std::expected<ManifestFirmato, json::JsonError> leggi(std::string_view testo);
};

constexpr auto campi_json(json::Di<ManifestFirmato>) {
  return json::tabella<ManifestFirmato>("struct ManifestFirmato", json::Forma{.array_ammesso = false},
                                        json::campo("manifest", &ManifestFirmato::manifest),
                                        json::campo("firma", &ManifestFirmato::firma));
}

// The anti-replay memory: the highest accepted sequence number ("aggiornamenti.enc").
struct StatoAggiornamenti {
  std::uint64_t sequenza_massima_vista = 0;
};

constexpr auto campi_json(json::Di<StatoAggiornamenti>) {
  return json::tabella<StatoAggiornamenti>(
      "struct StatoAggiornamenti",
      json::campo("sequenza_massima_vista", &StatoAggiornamenti::sequenza_massima_vista));
}

class ErroreAggiornamento {
 public:
  enum class Tipo : std::uint8_t {
    FirmaNonValida,
    SequenzaGiaVista,
    Scaduto,
    ChiaveRitirata,
    VersioneNonInterpretabile,
    VersionePrecedente,
    GiaInstallata,
    CanaleDiverso,
    PiattaformaDiversa,
    VersioneRitirata,
    ImprontaDiversa,
    DimensioneDiversa,
    ManifestNonInterpretabile,
  };

  ErroreAggiornamento(Tipo tipo, std::string testo) : tipo_(tipo), testo_(std::move(testo)) {}

  Tipo tipo() const { return tipo_; }
  // The message for the user, its values in place.
  const std::string& testo() const { return testo_; }

 private:
  Tipo tipo_;
  std::string testo_;
};

// The canonical signed bytes of the announcement, or the writer's error text.
std::expected<std::string, std::string> contenuto_firmato(const ManifestAggiornamento& manifest);

// The ten checks in order; the first refusal ends them. `adesso` (Unix seconds) absent skips the
// expiry check; `sequenza_massima` 0 turns the replay check off.
std::expected<Versione, ErroreAggiornamento> valuta_aggiornamento_completo(
    const ManifestFirmato& firmato, std::span<const crypto::firma::ChiavePubblica> chiavi,
    const Versione& installata, Canale richiesto, std::string_view piattaforma,
    std::uint64_t sequenza_massima, std::span<const std::string> chiavi_ritirate,
    std::optional<std::uint64_t> adesso);

// Size first, then the SHA-256 against `impronta` (trimmed, ASCII case ignored).
std::expected<void, ErroreAggiornamento> verifica_pacchetto(std::span<const std::uint8_t> byte,
                                                            const ManifestAggiornamento& manifest);
// The same for a package already hashed as it arrived.
std::expected<void, ErroreAggiornamento> verifica_pacchetto(std::uint64_t dimensione,
                                                            std::string_view impronta_hex,
                                                            const ManifestAggiornamento& manifest);

}  // namespace mirvessa::updater
