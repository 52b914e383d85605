/*
 * Builds, signs and writes the attestation record. `componi` reduces the findings to counts per
 * category, `firma` signs the compact JSON of that content, and `scrivi_indentato` writes the
 * signed record for saving. The signature covers the exact bytes of `scrivi_compatto`, so whoever
 * verifies a record must rebuild that form from its content. The installation identity is derived
 * separately from the device key and reaches the content as plain text.
 */
#include "attestazione/attestazione.h"

#include <algorithm>
#include <array>
#include <map>

#include <fmt/format.h>

#include "crypto/hex.h"
#include "shared_types/json.h"
#include "shared_types/utf8.h"

namespace mirvessa::attestazione {
namespace {

// Six bytes make twelve hex digits, exactly the three groups of four cut in
// `identita_da_derivati`; the two must change together.
constexpr std::size_t BYTE_IDENTITA = 6;

constexpr std::string_view ERRORE_UTF8 =
    "Serializzazione dell'attestazione fallita: un testo non è UTF-8 valido.";

// Covers every text field of the content; the other fields are numbers, a flag and an enum. A text
// field added to `Contenuto` has to be added here too, or the writers will receive it unchecked.
bool testi_validi(const Contenuto& c) {
  return utf8::valido(c.nome_documento) && utf8::valido(c.impronta_documento) && utf8::valido(c.quando) &&
         utf8::valido(c.installazione) &&
         std::all_of(c.categorie.begin(), c.categorie.end(),
                     [](const ConteggioCategoria& voce) { return utf8::valido(voce.categoria); });
}

struct NomeLeggibile {
  std::string_view categoria;
  std::string_view italiano;
};

// The keys must equal the category variant names exactly. The size is written out: an extra row
// without raising it does not compile, while a removed row without lowering it leaves an empty
// pair at the end.
constexpr std::array<NomeLeggibile, 21> NOMI_LEGGIBILI{{
    {"CodiceFiscale", "Codice fiscale"},
    {"PartitaIva", "Partita IVA"},
    {"Iban", "IBAN"},
    {"CartaCredito", "Carta di credito"},
    {"Email", "Indirizzo email"},
    {"Pec", "Indirizzo PEC"},
    {"Telefono", "Numero di telefono"},
    {"Cellulare", "Numero di cellulare"},
    {"Fax", "Numero di fax"},
    {"Nome", "Nome"},
    {"Cognome", "Cognome"},
    {"NomeCompleto", "Nome e cognome"},
    {"DataNascita", "Data di nascita"},
    {"LuogoNascita", "Luogo di nascita"},
    {"Indirizzo", "Indirizzo"},
    {"Cap", "CAP"},
    {"Citta", "Città"},
    {"Provincia", "Provincia"},
    {"CodiceSdi", "Codice destinatario SDI"},
    {"Targa", "Targa"},
    {"Patente", "Patente"},
}};

}  // namespace

// The parameter only selects the overload. The array is static, so the returned span stays valid,
// and its names must match those of `nome_variante`.
std::span<const std::string_view> varianti_json(Provenienza) {
  static constexpr std::string_view NOMI[] = {"TestoDelDocumento", "RiconoscimentoOttico"};
  return NOMI;
}

std::string_view nome_variante(Provenienza provenienza) {
  return provenienza == Provenienza::RiconoscimentoOttico ? "RiconoscimentoOttico" : "TestoDelDocumento";
}

Contenuto componi(std::string_view nome_documento, std::string_view impronta_documento,
                  std::string_view quando, Provenienza provenienza, std::span<const DetectedEntity> entita,
                  bool revisionato, std::string_view installazione) {
  // std::string's ordering is the byte order the record asks for.
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>, std::less<>> conteggi;
  for (const DetectedEntity& e : entita) {
    // A category seen for the first time starts at zero for both counts. The qualified call names
    // the function for categories, not this namespace's one for `Provenienza`.
    auto& [quante, verificate] = conteggi[std::string(mirvessa::nome_variante(e.category))];
    ++quante;
    if (e.deterministically_validated) ++verificate;
  }
  Contenuto contenuto;
  contenuto.nome_documento = nome_documento;
  contenuto.impronta_documento = impronta_documento;
  contenuto.quando = quando;
  contenuto.provenienza = provenienza;
  // The map yields categories in ascending order, so the order of the findings does not affect the
  // signed bytes. Two Email findings and one validated CodiceFiscale give CodiceFiscale 1 (1
  // verified), then Email 2 (0 verified), with a total of 3. With no findings the list is empty
  // and the total 0.
  for (const auto& [categoria, conti] : conteggi) {
    contenuto.categorie.push_back({categoria, conti.first, conti.second});
    contenuto.totale_occorrenze += conti.first;
  }
  contenuto.revisionato_da_persona = revisionato;
  contenuto.installazione = installazione;
  return contenuto;
}

std::string impronta(std::span<const std::uint8_t> byte) {
  return impronta(crypto::capacita::digest_di(byte));
}

std::string impronta(const crypto::capacita::Digest& digest) {
  return crypto::hex_di(digest);
}

std::pair<crypto::firma::Seme, std::string> identita_da_derivati(
    const crypto::firma::Seme& seme, const crypto::capacita::Digest& digest_identita) {
  // For example, digest bytes 0a 1b 2c 3d 4e 5f become "0a1b-2c3d-4e5f"; the rest of the digest is
  // unused.
  const std::string esadecimale = crypto::hex_di(std::span(digest_identita).first<BYTE_IDENTITA>());
  return {seme, fmt::format("{}-{}-{}", esadecimale.substr(0, 4), esadecimale.substr(4, 4),
                            esadecimale.substr(8, 4))};
}

std::string impronta_installazione(const crypto::Chiave& chiave_dispositivo) {
  // The same derivation as the store's: SHA-256 of the label followed by the device key.
  const auto derivato = [&chiave_dispositivo](std::string_view etichetta) {
    crypto::capacita::Sha256Incrementale sha;
    sha.aggiorna(etichetta);
    sha.aggiorna(std::span<const std::uint8_t>(chiave_dispositivo));
    return sha.concludi();
  };
  // Two labels over the same key give two unrelated digests, so the identity printed in records
  // shows no part of the signing seed.
  crypto::capacita::Digest seme = derivato(ETICHETTA_FIRMA);
  crypto::capacita::Digest identita = derivato(ETICHETTA_IDENTITA);
  auto [seme_passato, testo] = identita_da_derivati(seme, identita);
  // The pair returned above holds a second copy of the seed, so both are wiped. The identity text
  // has already been built and does not depend on these buffers.
  crypto::azzera(seme);
  crypto::azzera(seme_passato);
  crypto::azzera(identita);
  return testo;
}

std::expected<Attestazione, std::string> firma(const Contenuto& contenuto, const crypto::firma::Seme& seme) {
  // Writing comes first because it is the step that can fail: with invalid UTF-8 nothing gets
  // signed. A change in field order or in the compact writer changes these bytes, and signatures
  // made earlier no longer match.
  auto compatto = scrivi_compatto(contenuto);
  if (!compatto) return std::unexpected(compatto.error());
  namespace f = crypto::firma;
  Attestazione attestazione;
  attestazione.contenuto = contenuto;
  attestazione.firma = f::firma(f::ContestoFirma::Attestazioni, seme, f::byte_di(*compatto));
  attestazione.chiave_pubblica = crypto::hex_di(f::chiave_pubblica_da_privata(seme));
  return attestazione;
}

std::string_view nome_leggibile(std::string_view categoria) {
  for (const NomeLeggibile& voce : NOMI_LEGGIBILI) {
    if (voce.categoria == categoria) return voce.italiano;
  }
  // This view points at the caller's text, which must outlive it, whereas the names from the table
  // are constants.
  return categoria;
}

// Both forms are the shared JSON writer's: compact, or indented by two spaces a level. Its
// escaping is the one the record asks for (the quotation mark, the backslash and the control
// characters; the solidus and non-ASCII text stay as their UTF-8 bytes), it writes "[]" for an
// empty array and no final newline.
std::expected<std::string, std::string> scrivi_compatto(const Contenuto& contenuto) {
  if (!testi_validi(contenuto)) return std::unexpected(std::string(ERRORE_UTF8));
  return json::testo_json(contenuto);
}

std::expected<std::string, std::string> scrivi_indentato(const Attestazione& attestazione) {
  // `firma` fills these two with hex digits, but the record is a plain struct that any caller can
  // fill, so they are checked as well.
  if (!testi_validi(attestazione.contenuto) || !utf8::valido(attestazione.firma) ||
      !utf8::valido(attestazione.chiave_pubblica)) {
    return std::unexpected(std::string(ERRORE_UTF8));
  }
  return json::a_json(attestazione).dump(2);
}

}  // namespace mirvessa::attestazione
