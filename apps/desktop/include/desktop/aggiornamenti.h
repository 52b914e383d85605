// Signed updates: the check of the stable channel's manifest and the download of the package it
// names into the folder "aggiornamenti" of the application's local data directory. Installing it
// is not the program's job.
//
// The manifest's address, the authorised keys and the time-outs come from the run-time settings;
// a build that names no manifest address never requests anything. Both commands run on the
// runtime's workers and take none of the storage state's locks but the sequence's own.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "desktop/dispatcher.h"
#include "desktop/impostazioni.h"
#include "http/http.h"
#include "updater/updater.h"

namespace mirvessa::desktop {

inline constexpr std::string_view VERSIONE_INSTALLATA = "0.5.0";
inline constexpr std::string_view PIATTAFORMA = "linux-x86_64";
inline constexpr std::string_view USER_AGENT = "Mirvessa/0.5.0";
inline constexpr std::size_t MANIFEST_MASSIMO = 65'536;
inline constexpr std::uint64_t PACCHETTO_MASSIMO = 536'870'912;
inline constexpr std::string_view NOME_PREDEFINITO = "mirvessa-aggiornamento";

// What the check answers; `sequenza` stays in the back end.
struct EsitoControllo {
  bool disponibile = false;
  std::string versione;
  std::string note;
  std::uint64_t dimensione = 0;
  std::string motivo;
  std::uint64_t sequenza = 0;
};

constexpr auto campi_json(json::Di<EsitoControllo>) {
  using E = EsitoControllo;
  return json::tabella<E>("struct EsitoControllo", json::campo("disponibile", &E::disponibile),
                          json::campo("versione", &E::versione), json::campo("note", &E::note),
                          json::campo("dimensione", &E::dimensione), json::campo("motivo", &E::motivo));
}

// True when the executable's path, lower-cased, holds "\windowsapps\" (a Windows store
// installation; never on Linux).
bool installata_dallo_store(std::string_view percorso_eseguibile);
bool installata_dallo_store();

// The folder for downloads, created (with its parents) when missing.
std::expected<std::filesystem::path, std::string> cartella_scaricamenti(const Applicazione& applicazione);

// The last part of the address, keeping only ASCII letters, digits, "-", "." and "_";
// "mirvessa-aggiornamento" when that is empty or begins with ".".
std::string nome_file(std::string_view url);

// The manifest's client (overall time-out) and the package's (connect and read-idle time-outs,
// no overall limit); both send the User-Agent and follow no redirect.
std::expected<http::Cliente, std::string> cliente(const ImpostazioniEsecuzione& impostazioni);
std::expected<http::Cliente, std::string> cliente_per_pacchetto(const ImpostazioniEsecuzione& impostazioni);

// The check against the manifest at `url`, with the highest accepted sequence `sequenza_vista`.
EsitoControllo controlla_da(const ImpostazioniEsecuzione& impostazioni, std::string_view url,
                            std::uint64_t sequenza_vista, std::uint64_t adesso);
// The manifest for the download: any status's body is read, and the replay check is off.
std::expected<updater::ManifestAggiornamento, std::string> manifest_da(
    const ImpostazioniEsecuzione& impostazioni, std::string_view url, std::uint64_t adesso);
// Downloads the package into a temporary file beside `destinazione`, hashing it as it arrives,
// and renames it over `destinazione` only once its size and SHA-256 are the announced ones.
std::expected<void, std::string> scarica_e_verifica(const ImpostazioniEsecuzione& impostazioni,
                                                    const updater::ManifestAggiornamento& manifest,
                                                    const std::filesystem::path& destinazione);

// "404 Not Found", "301 Moved Permanently"; the number alone for a status without a standard
// reason phrase.
std::string stato_con_frase(std::uint16_t stato);

// The commands: {} -> EsitoControllo (never an error); {} -> the path of the stored package.
Esito controlla_aggiornamenti(Applicazione& applicazione, const Argomenti& argomenti);
Esito scarica_aggiornamento(Applicazione& applicazione, const Argomenti& argomenti);

}  // namespace mirvessa::desktop
