/*
 * Decides whether a signed update announcement may be installed, and whether a downloaded package
 * is the one it announced. The announcement is first written out again in canonical form and its
 * signature checked; the later tests then read fields that the signature covers, and the first
 * failure returns its own error type with a message for the user. Acceptance gives back the
 * offered version. Nothing is remembered between calls: the highest sequence number, the withdrawn
 * keys and the time are passed in. The package check is a separate step, which compares size and
 * hash with the same announcement.
 */
#include "updater/updater.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <fmt/format.h>

#include "crypto/capacita.h"
#include "crypto/hex.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::updater {
namespace {

using Tipo = ErroreAggiornamento::Tipo;

// The position in this array is the numeric value of Canale. testo_canale indexes with it and
// TestoCanale::leggi casts it back, so the order must follow the enum.
constexpr std::array<std::string_view, 4> TESTI_CANALE{"beta-privata", "beta-pubblica", "stabile", "partner"};

constexpr std::string_view NESSUNA_CHIAVE = "nessuna chiave autorizzata la riconosce";

bool cifre_decimali(std::string_view parte) {
  return !parte.empty() &&
         std::all_of(parte.begin(), parte.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A single "+" is removed first, so "+7" is 7, while "++7" keeps a sign and fails the digit test,
// and a lone "+" leaves nothing. With only digits left, from_chars can fail just on overflow:
// 4294967295 is accepted and 4294967296 is not.
std::optional<std::uint32_t> numero_di_versione(std::string_view parte) {
  if (!parte.empty() && parte.front() == '+') parte.remove_prefix(1);
  if (!cifre_decimali(parte)) return std::nullopt;
  std::uint32_t valore = 0;
  const auto [fine, esito] = std::from_chars(parte.data(), parte.data() + parte.size(), valore);
  if (esito != std::errc() || fine != parte.data() + parte.size()) return std::nullopt;
  return valore;
}

// Folds A to Z by hand, so the result does not depend on the locale. Texts of different length are
// unequal at once, which also keeps the index within b.
bool uguali_senza_maiuscole(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto minuscola = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (minuscola(a[i]) != minuscola(b[i])) return false;
  }
  return true;
}

}  // namespace

std::string_view testo_canale(Canale canale) {
  return TESTI_CANALE[static_cast<std::size_t>(canale)];
}

std::expected<Canale, json::JsonError> TestoCanale::leggi(const json::Valore& valore) {
  if (valore.tipo() != json::Tipo::Stringa) return std::unexpected(json::tipo_non_valido(valore, "a string"));
  for (std::size_t i = 0; i < TESTI_CANALE.size(); ++i) {
    if (valore.come_stringa() == TESTI_CANALE[i]) return static_cast<Canale>(i);
  }
  return std::unexpected(
      json::valore_non_valido(valore, "one of `beta-privata`, `beta-pubblica`, `stabile`, `partner`"));
}

// Invalid UTF-8 is refused before the white space is trimmed. Leading zeros do not matter, so "
// 1.02.3 " gives 1.2.3.
std::optional<Versione> Versione::interpreta(std::string_view testo) {
  if (!utf8::valido(testo)) return std::nullopt;
  const std::string_view nudo = unicode::senza_spazi_ai_bordi(testo);
  std::array<std::uint32_t, 3> numeri{};
  std::size_t inizio = 0;
  for (std::size_t parte = 0; parte < numeri.size(); ++parte) {
    const std::size_t punto = nudo.find('.', inizio);
    if ((parte < 2) != (punto != std::string_view::npos)) return std::nullopt;
    const auto numero =
        numero_di_versione(nudo.substr(inizio, punto == std::string_view::npos ? punto : punto - inizio));
    if (!numero) return std::nullopt;
    numeri[parte] = *numero;
    // After the last part punto is npos and this wraps to 0, but the loop ends before the value is
    // used.
    inizio = punto + 1;
  }
  return Versione{numeri[0], numeri[1], numeri[2]};
}

std::string Versione::testo() const {
  return fmt::format("{}.{}.{}", major, minor, patch);
}

std::expected<ManifestFirmato, json::JsonError> ManifestFirmato::leggi(std::string_view testo) {
  return json::leggi_testo<ManifestFirmato>(testo);
}

// The fields and their order come from the campi_json table of ManifestAggiornamento. Renaming,
// moving or adding one there changes these bytes, and signatures made over the earlier form no
// longer match.
std::expected<std::string, std::string> contenuto_firmato(const ManifestAggiornamento& m) {
  // nlohmann's compact writer escapes exactly the quotation mark, the backslash and the control
  // characters (\b \t \n \f \r, the rest as \u00xx in lower case) and keeps everything else,
  // the solidus and non-ASCII text included, as its UTF-8 bytes.
  auto testo = json::scrivi_se_utf8(json::a_json(m));
  if (!testo) return std::unexpected(std::string("un testo non è UTF-8 valido"));
  return std::move(*testo);
}

std::expected<Versione, ErroreAggiornamento> valuta_aggiornamento_completo(
    const ManifestFirmato& firmato, std::span<const crypto::firma::ChiavePubblica> chiavi,
    const Versione& installata, Canale richiesto, std::string_view piattaforma,
    std::uint64_t sequenza_massima, std::span<const std::string> chiavi_ritirate,
    std::optional<std::uint64_t> adesso) {
  const ManifestAggiornamento& m = firmato.manifest;
  const auto rifiuta = [](Tipo tipo, std::string testo) {
    return std::unexpected(ErroreAggiornamento(tipo, std::move(testo)));
  };

  // Comes first because text that is not valid UTF-8 has no canonical bytes to check a signature
  // against.
  const auto firmati = contenuto_firmato(m);
  if (!firmati)
    return rifiuta(Tipo::ManifestNonInterpretabile,
                   fmt::format("Manifest non interpretabile: {}", firmati.error()));

  namespace f = crypto::firma;
  bool verificata = false;
  // One matching key is enough. With an empty key list the loop never runs and the announcement is
  // refused.
  for (const f::ChiavePubblica& chiave : chiavi) {
    if (f::verifica(f::ContestoFirma::Aggiornamenti, chiave, f::byte_di(*firmati), firmato.firma)) {
      verificata = true;
      break;
    }
  }
  if (!verificata) {
    return rifiuta(
        Tipo::FirmaNonValida,
        fmt::format("La firma dell'aggiornamento non è valida ({}). L'aggiornamento non viene installato.",
                    NESSUNA_CHIAVE));
  }
  // The key id is part of the signed content, so it is read after the signature has been verified.
  // An empty id skips this test.
  if (!m.id_chiave.empty() &&
      std::find(chiavi_ritirate.begin(), chiavi_ritirate.end(), m.id_chiave) != chiavi_ritirate.end()) {
    return rifiuta(
        Tipo::ChiaveRitirata,
        fmt::format("L'aggiornamento è firmato con la chiave {}, che è stata ritirata.", m.id_chiave));
  }
  // An equal number is refused too: after 5 has been accepted, 5 is turned away and 6 passes. The
  // new maximum is not stored here, because this function just receives the number.
  if (sequenza_massima != 0 && sequenza_massima >= m.sequenza) {
    return rifiuta(
        Tipo::SequenzaGiaVista,
        fmt::format("L'aggiornamento proposto ha numero {}, ma ne è già stato accettato uno con numero {}. "
                    "Non viene installato: potrebbe essere un annuncio vecchio riproposto, che non contiene "
                    "le revoche decise nel frattempo.",
                    m.sequenza, sequenza_massima));
  }
  // The announcement still holds in the second given by scade_il: with 1000 it passes at 1000 and
  // is refused at 1001.
  if (adesso && m.scade_il != 0 && m.scade_il < *adesso) {
    return rifiuta(Tipo::Scaduto,
                   fmt::format("L'annuncio di aggiornamento è scaduto ({}, adesso {}). Non viene installato.",
                               m.scade_il, *adesso));
  }
  if (m.piattaforma != piattaforma) {
    return rifiuta(
        Tipo::PiattaformaDiversa,
        fmt::format("L'aggiornamento è per {}, questa installazione è {}.", m.piattaforma, piattaforma));
  }
  if (m.canale != richiesto) {
    return rifiuta(Tipo::CanaleDiverso,
                   fmt::format("L'aggiornamento appartiene al canale {} ma è stato richiesto {}.",
                               testo_canale(m.canale), testo_canale(richiesto)));
  }
  const auto offerta = Versione::interpreta(m.versione);
  if (!offerta) {
    return rifiuta(Tipo::VersioneNonInterpretabile,
                   fmt::format("Numero di versione non interpretabile: {}", m.versione));
  }
  for (const std::string& revocata : m.revocate) {
    // Compares numbers, not text, so a withdrawn "+1.02.3" also stops 1.2.3. An entry that cannot
    // be interpreted gives an empty optional, which does not equal the offered version, and is
    // passed over.
    if (Versione::interpreta(revocata) == offerta) {
      return rifiuta(
          Tipo::VersioneRitirata,
          fmt::format("La versione {} è stata ritirata e non può essere installata.", offerta->testo()));
    }
  }
  // Compares major, then minor, then patch as numbers, so 1.10.0 is later than 1.9.9. Together
  // with the equality test below, this leaves only strictly newer versions to be returned.
  if (*offerta < installata) {
    return rifiuta(
        Tipo::VersionePrecedente,
        fmt::format("L'aggiornamento proposto ({}) è precedente alla versione installata ({}). Non viene "
                    "installato: una versione precedente potrebbe contenere difetti già corretti.",
                    offerta->testo(), installata.testo()));
  }
  if (*offerta == installata) {
    return rifiuta(Tipo::GiaInstallata, fmt::format("La versione {} è già installata.", offerta->testo()));
  }
  return *offerta;
}

std::expected<void, ErroreAggiornamento> verifica_pacchetto(std::span<const std::uint8_t> byte,
                                                            const ManifestAggiornamento& manifest) {
  // A wrong size makes the hash pointless, so it is not computed. The empty text is not looked at,
  // because the other overload refuses on size first.
  if (byte.size() != manifest.dimensione) return verifica_pacchetto(byte.size(), "", manifest);
  return verifica_pacchetto(byte.size(), crypto::hex_di(crypto::capacita::digest_di(byte)), manifest);
}

std::expected<void, ErroreAggiornamento> verifica_pacchetto(std::uint64_t dimensione,
                                                            std::string_view impronta_hex,
                                                            const ManifestAggiornamento& manifest) {
  if (dimensione != manifest.dimensione) {
    return std::unexpected(ErroreAggiornamento(
        Tipo::DimensioneDiversa,
        fmt::format("Il file scaricato ha dimensione {} invece di {}.", dimensione, manifest.dimensione)));
  }
  // Trimming is limited to valid UTF-8; other text is compared as it stands. The message below
  // quotes the announced hash untrimmed, exactly as received.
  const std::string_view attesa =
      utf8::valido(manifest.impronta) ? unicode::senza_spazi_ai_bordi(manifest.impronta) : manifest.impronta;
  if (!uguali_senza_maiuscole(attesa, impronta_hex)) {
    return std::unexpected(ErroreAggiornamento(
        Tipo::ImprontaDiversa,
        fmt::format("Il file scaricato non corrisponde a quello firmato (attesa {}, calcolata {}). "
                    "Non viene installato.",
                    manifest.impronta, impronta_hex)));
  }
  return {};
}

}  // namespace mirvessa::updater
