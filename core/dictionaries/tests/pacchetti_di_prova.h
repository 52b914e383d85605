// The test key pair and opening key, and packs built from them as a publisher would: the
// manifest's fingerprint of the content, the signature over the manifest and the content, the
// content encrypted on request. Only tests may trust these keys.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crypto/crypto.h"
#include "crypto/firma.h"
#include "dictionaries/dizionario.h"
#include "dictionaries/pacchetto.h"
#include "shared_types/json.h"

namespace mirvessa::dictionaries::prova {

inline constexpr std::string_view SEME_DI_PROVA =
    "3a05c8459f9ee3b9a4a4e6e6d0db1d7fae941c68ac53c37f2383c6fb50a8f0b6";
inline constexpr std::string_view CHIAVE_PUBBLICA_DI_PROVA =
    "98bce710005c5aa0b3858a18188d8ff96f2389e9698e06cab6c665a13dffd03b";
inline constexpr std::string_view CHIAVE_APERTURA_DI_PROVA =
    "676958a0340cd7dfd803d0beb3f2f0eb68fc8c4ab5e3f8cdeec1d2a1e64e30a1";

inline crypto::firma::ChiavePubblica chiave_pubblica_di_prova() {
  return *pacchetto::trentadue_byte_da_hex(CHIAVE_PUBBLICA_DI_PROVA);
}
inline crypto::Chiave chiave_apertura_di_prova() {
  return *pacchetto::trentadue_byte_da_hex(CHIAVE_APERTURA_DI_PROVA);
}

struct PatternDiProva {
  std::string regex;
  EntityCategory categoria;
};

// A compiled dictionary whose patterns are named "p", Medium, and its description as the loader
// would give it (the name is the id).
inline std::pair<DictionaryInfo, Dictionary> caricato_di_prova(std::string id,
                                                               const std::vector<PatternDiProva>& patterns) {
  DictionarySource sorgente;
  sorgente.id = id;
  sorgente.name = id;
  sorgente.version = "1";
  sorgente.language = "it";
  for (const PatternDiProva& pattern : patterns) {
    sorgente.patterns.push_back(
        {"p", "etichetta", std::string(nome_variante(pattern.categoria)), pattern.regex, "Medium", {}});
  }
  auto dizionario = Dictionary::from_source(std::move(sorgente));
  if (!dizionario) throw std::runtime_error(dizionario.error().testo());
  DictionaryInfo informazioni{dizionario->id,
                              dizionario->name,
                              dizionario->version,
                              "",
                              dizionario->language,
                              dizionario->patterns.size(),
                              false};
  return {std::move(informazioni), std::move(*dizionario)};
}

inline pacchetto::ManifestPacchetto manifest_di_prova(std::string_view contenuto) {
  pacchetto::ManifestPacchetto manifest;
  manifest.id = "prova";
  manifest.nome = "Prova";
  manifest.versione = "1.0";
  manifest.lingua = "it";
  manifest.settore = "sanità";
  manifest.pubblicato_il = "2026-01-31";
  manifest.app_minima = "0.5.0";
  manifest.impronta_contenuto = pacchetto::impronta_contenuto(contenuto);
  manifest.licenza = "uso interno";
  return manifest;
}

// The signature of the manifest and the content with the test key.
inline std::string firma_di_prova(const pacchetto::ManifestPacchetto& manifest, std::string_view contenuto) {
  const crypto::firma::Seme seme = *pacchetto::trentadue_byte_da_hex(SEME_DI_PROVA);
  return crypto::firma::firma(crypto::firma::ContestoFirma::Dizionari, seme,
                              *pacchetto::contenuto_da_firmare(manifest, contenuto));
}

// A pack of `contenuto` signed with the test key.
inline pacchetto::PacchettoDizionario pacchetto_di_prova(std::string contenuto) {
  pacchetto::PacchettoDizionario pacchetto;
  pacchetto.manifest = manifest_di_prova(contenuto);
  pacchetto.firma = firma_di_prova(pacchetto.manifest, contenuto);
  pacchetto.contenuto = std::move(contenuto);
  return pacchetto;
}

// The pack with its content encrypted under the test opening key (the signature is unchanged:
// it covers the opened content).
inline pacchetto::PacchettoDizionario cifrato(pacchetto::PacchettoDizionario pacchetto) {
  const crypto::EncryptedPayload involucro = crypto::encrypt(chiave_apertura_di_prova(), pacchetto.contenuto);
  json::Ordinato oggetto = json::Ordinato::object();
  oggetto["ciphertext"] = involucro.ciphertext;
  oggetto["nonce"] = involucro.nonce;
  pacchetto.contenuto = json::scrivi(oggetto);
  pacchetto.cifrato = true;
  return pacchetto;
}

// The pack file's text.
inline std::string testo_pacchetto(const pacchetto::PacchettoDizionario& pacchetto) {
  const pacchetto::ManifestPacchetto& m = pacchetto.manifest;
  constexpr std::string_view CANALI[] = {"Stable", "Beta", "Partner"};
  json::Ordinato manifest = json::Ordinato::object();
  manifest["versione_formato"] = m.versione_formato;
  manifest["id"] = m.id;
  manifest["nome"] = m.nome;
  manifest["versione"] = m.versione;
  manifest["lingua"] = m.lingua;
  manifest["settore"] = m.settore;
  manifest["pubblicato_il"] = m.pubblicato_il;
  manifest["app_minima"] = m.app_minima;
  manifest["canale"] = CANALI[static_cast<std::size_t>(m.canale)];
  manifest["impronta_contenuto"] = m.impronta_contenuto;
  manifest["licenza"] = m.licenza;
  if (m.note) manifest["note"] = *m.note;
  json::Ordinato oggetto = json::Ordinato::object();
  oggetto["manifest"] = std::move(manifest);
  oggetto["contenuto"] = pacchetto.contenuto;
  oggetto["firma"] = pacchetto.firma;
  oggetto["cifrato"] = pacchetto.cifrato;
  return json::scrivi(oggetto);
}

}  // namespace mirvessa::dictionaries::prova
