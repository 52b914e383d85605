/*
 * Opens and checks dictionary packages. A package is read from JSON, its content is decrypted in
 * place if needed, and then its format, required application version, content fingerprint and
 * signature are checked in that order. The checks work on the content as it stands, so decryption
 * has to come before them. Failures travel as PacchettoError values, whose message is built from
 * up to two texts or taken from the signature error.
 */
#include "dictionaries/pacchetto.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <fmt/format.h>

#include "crypto/hex.h"
#include "crypto/payload_json.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::dictionaries::pacchetto {
namespace {

constexpr std::string_view NOMI_CANALI[] = {"Stable", "Beta", "Partner"};

// Reads one component of a version. Blanks around it and a single leading "+" are allowed, so " +7
// " gives 7; empty text, any other character or a value beyond 32 bits gives 0, so "12beta" gives
// 0 and not 12.
std::uint32_t pezzo(std::string_view testo) {
  testo = unicode::senza_spazi_ai_bordi(testo);
  if (testo.starts_with('+')) testo.remove_prefix(1);
  if (testo.empty()) return 0;
  std::uint64_t valore = 0;
  for (const char c : testo) {
    if (c < '0' || c > '9') return 0;
    valore = valore * 10 + static_cast<std::uint64_t>(c - '0');
    // Checked after each digit: the value is at most 32 bits wide before the next multiplication
    // by ten, so the 64-bit sum cannot wrap however long the text is.
    if (valore > 0xFFFF'FFFFu) return 0;
  }
  return static_cast<std::uint32_t>(valore);
}

}  // namespace

// The unnamed argument only selects the overload; its value is not used.
std::span<const std::string_view> varianti_json(Canale) {
  return NOMI_CANALI;
}

std::expected<PacchettoDizionario, json::JsonError> leggi_pacchetto(std::string_view testo) {
  return json::leggi_testo<PacchettoDizionario>(testo);
}

PacchettoError PacchettoError::non_interpretabile(std::string dettaglio) {
  return {Tipo::NonInterpretabile, std::move(dettaglio)};
}
// Both numbers are stored as text because the kinds of error share the same two string members.
PacchettoError PacchettoError::formato_non_supportato(std::uint32_t trovato, std::uint32_t atteso) {
  return {Tipo::FormatoNonSupportato, fmt::format("{}", trovato), fmt::format("{}", atteso)};
}
PacchettoError PacchettoError::versione_insufficiente(std::string richiesta, std::string corrente) {
  return {Tipo::VersioneInsufficiente, std::move(richiesta), std::move(corrente)};
}
PacchettoError PacchettoError::contenuto_alterato() {
  return {Tipo::ContenutoAlterato};
}
// The nested error is set after construction and supplies the whole message in testo().
PacchettoError PacchettoError::firma(crypto::firma::FirmaError errore) {
  PacchettoError risultato(Tipo::Firma);
  risultato.errore_firma_ = std::move(errore);
  return risultato;
}
PacchettoError PacchettoError::non_apribile(std::string dettaglio) {
  return {Tipo::NonApribile, std::move(dettaglio)};
}
PacchettoError PacchettoError::non_firmato() {
  return {Tipo::NonFirmato};
}

std::string PacchettoError::testo() const {
  switch (tipo_) {
    case Tipo::NonInterpretabile:
      return fmt::format("Pacchetto non interpretabile: {}", primo_);
    case Tipo::FormatoNonSupportato:
      return fmt::format("Formato del pacchetto non supportato: trovato {}, atteso {}", primo_, secondo_);
    case Tipo::VersioneInsufficiente:
      return fmt::format("Questo dizionario richiede Mirvessa {} o successivo (versione corrente {})", primo_,
                         secondo_);
    case Tipo::ContenutoAlterato:
      return "Il contenuto del dizionario non corrisponde a quello dichiarato: il file è stato alterato";
    case Tipo::Firma:
      return errore_firma_ ? errore_firma_->testo() : std::string();
    case Tipo::NonApribile:
      return fmt::format(
          "Questo dizionario non è apribile da questa versione dell'applicazione ({}). I dizionari sono "
          "legati "
          "alla versione per cui sono stati pubblicati: aggiorna Mirvessa, oppure scarica i dizionari "
          "corrispondenti a questa versione.",
          primo_);
    case Tipo::NonFirmato:
      return "Il dizionario non è firmato e questa versione di Mirvessa accetta solo dizionari firmati";
  }
  return {};
}

// Replaces the content with its plain text and clears `cifrato`, so a second call does nothing.
// The package is changed only at the end: on any failure it keeps its encrypted content. A null
// key is an error only if the package is encrypted.
std::expected<void, PacchettoError> decifra_pacchetto(PacchettoDizionario& pacchetto,
                                                      const crypto::Chiave* chiave) {
  if (!pacchetto.cifrato) return {};
  if (chiave == nullptr)
    return std::unexpected(PacchettoError::non_apribile("nessuna chiave di apertura disponibile"));
  auto involucro = crypto::leggi_encrypted_payload(pacchetto.contenuto);
  if (!involucro) {
    return std::unexpected(
        PacchettoError::non_apribile(fmt::format("involucro illeggibile: {}", involucro.error().testo())));
  }
  auto chiaro = crypto::decrypt(*chiave, *involucro);
  if (!chiaro) return std::unexpected(PacchettoError::non_apribile("chiave non corrispondente"));
  std::string testo(chiaro->begin(), chiaro->end());
  // The plain text now lives in `testo`, so the decrypted buffer is wiped at once; if the text
  // turns out not to be UTF-8, that copy is wiped as well.
  crypto::azzera(*chiaro);
  if (!utf8::valido(testo)) {
    crypto::azzera(testo);
    return std::unexpected(PacchettoError::non_apribile("contenuto non testuale"));
  }
  pacchetto.contenuto = std::move(testo);
  pacchetto.cifrato = false;
  return {};
}

// Returns the first failure found. A package without a signature is accepted only if the caller
// allows it, and only after the format, version and fingerprint checks have passed.
std::expected<void, PacchettoError> verifica_pacchetto(
    const PacchettoDizionario& pacchetto, std::span<const crypto::firma::ChiavePubblica> chiavi_fidate,
    std::string_view versione_corrente, bool accetta_non_firmati) {
  const ManifestPacchetto& manifest = pacchetto.manifest;
  if (manifest.versione_formato != VERSIONE_FORMATO) {
    return std::unexpected(
        PacchettoError::formato_non_supportato(manifest.versione_formato, VERSIONE_FORMATO));
  }
  if (!versione_sufficiente(versione_corrente, manifest.app_minima)) {
    return std::unexpected(
        PacchettoError::versione_insufficiente(manifest.app_minima, std::string(versione_corrente)));
  }
  if (impronta_contenuto(pacchetto.contenuto) != manifest.impronta_contenuto)
    return std::unexpected(PacchettoError::contenuto_alterato());
  // A signature made only of blanks counts as missing. One that is present must verify even when
  // unsigned packages are accepted.
  if (unicode::senza_spazi_ai_bordi(pacchetto.firma).empty()) {
    if (accetta_non_firmati) return {};
    return std::unexpected(PacchettoError::non_firmato());
  }
  auto firmati = contenuto_da_firmare(manifest, pacchetto.contenuto);
  if (!firmati) return std::unexpected(std::move(firmati.error()));
  // This is the error reported when the list of keys is empty; otherwise the error of the last key
  // tried takes its place.
  crypto::firma::FirmaError ultimo = crypto::firma::FirmaError::firma_non_valida();
  for (const crypto::firma::ChiavePubblica& chiave : chiavi_fidate) {
    auto verificata =
        crypto::firma::verifica(crypto::firma::ContestoFirma::Dizionari, chiave, *firmati, pacchetto.firma);
    // One matching key is enough, so several keys can be valid side by side.
    if (verificata) return {};
    ultimo = std::move(verificata.error());
  }
  return std::unexpected(PacchettoError::firma(std::move(ultimo)));
}

// Builds the signed bytes: the manifest as JSON, a zero byte, then the content. A change in how
// the manifest is written out, even in key order, changes these bytes and makes existing
// signatures fail.
std::expected<std::vector<std::uint8_t>, PacchettoError> contenuto_da_firmare(
    const ManifestPacchetto& manifest, std::string_view contenuto) {
  const std::optional<std::string> testo = json::scrivi_se_utf8(json::a_json(manifest));
  if (!testo) {
    return std::unexpected(
        PacchettoError::non_interpretabile("manifest non serializzabile: un testo non è UTF-8 valido"));
  }
  std::vector<std::uint8_t> firmati;
  firmati.reserve(testo->size() + 1 + contenuto.size());
  firmati.insert(firmati.end(), testo->begin(), testo->end());
  // JSON text holds no raw zero byte, so the first one marks the border. Without it, "ab" with "c"
  // and "a" with "bc" would give the same bytes.
  firmati.push_back(0x00);
  firmati.insert(firmati.end(), contenuto.begin(), contenuto.end());
  return firmati;
}

std::optional<std::array<std::uint8_t, 32>> trentadue_byte_da_hex(std::string_view hex) {
  std::array<std::uint8_t, 32> byte{};
  // Exactly 64 digits are required, so the copy below fills the array and cannot run past it.
  if (hex.size() != 2 * byte.size()) return std::nullopt;
  const std::optional<std::vector<std::uint8_t>> letti = crypto::da_hex(hex);
  if (!letti) return std::nullopt;
  std::copy(letti->begin(), letti->end(), byte.begin());
  return byte;
}

// 64-bit FNV-1a over the bytes, written as 16 lowercase hex digits with leading zeros. The
// manifest's value is compared as text, so it must have the same form.
std::string impronta_contenuto(std::string_view contenuto) {
  std::uint64_t impronta = 0xcbf29ce484222325ULL;
  for (const char c : contenuto) {
    // Through unsigned char, because a negative char would be sign-extended and flip the upper
    // bits too.
    impronta ^= static_cast<unsigned char>(c);
    impronta *= 0x100000001b3ULL;
  }
  return fmt::format("{:016x}", impronta);
}

std::array<std::uint32_t, 3> parti(std::string_view versione) {
  std::array<std::uint32_t, 3> risultato{};
  std::size_t inizio = 0;
  for (std::size_t indice = 0; indice < risultato.size(); ++indice) {
    if (inizio > versione.size()) break;
    const std::size_t punto = versione.find('.', inizio);
    const std::size_t fine = punto == std::string_view::npos ? versione.size() : punto;
    risultato[indice] = pezzo(versione.substr(inizio, fine - inizio));
    if (punto == std::string_view::npos) break;
    inizio = punto + 1;
  }
  return risultato;
}

bool versione_sufficiente(std::string_view corrente, std::string_view minima) {
  // Arrays compare number by number from the left, so "1.10" satisfies "1.9", which a comparison
  // as text would refuse. An empty minimum is {0, 0, 0} and accepts any version.
  return parti(corrente) >= parti(minima);
}

}  // namespace mirvessa::dictionaries::pacchetto
