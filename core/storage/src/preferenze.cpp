#include "storage/preferenze.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include <fmt/format.h>

#include "file_posix/descrittore.h"
#include "file_posix/lettura.h"
#include "file_posix/sostituzione.h"
#include "shared_types/utf8.h"
#include "storage/base64.h"

namespace mirvessa::storage::preferenze {
namespace fs = std::filesystem;
using file_posix::ErroreFile;
using file_posix::Passo;

namespace {

constexpr char SEPARATORE = '.';

// The two readers of the form differ only in their wording: strings in lower case, files
// capitalised (and with their own text for the missing full stop).
struct Messaggi {
  std::string_view formato;
  std::string_view nonce_non_decodificabile;
  std::string_view nonce_lunghezza;
  std::string_view contenuto_non_decodificabile;
  std::string_view decifratura;
  std::string_view non_utf8;
};

constexpr Messaggi MESSAGGI_STRINGA = {
    "formato non riconosciuto",       "nonce non decodificabile: ", "nonce di lunghezza errata",
    "contenuto non decodificabile: ", "decifratura fallita",        "contenuto non UTF-8: ",
};

constexpr Messaggi MESSAGGI_FILE = {
    "Formato del file non riconosciuto", "Nonce non decodificabile: ", "Nonce di lunghezza errata",
    "Contenuto non decodificabile: ",    "Decifratura fallita",        "Contenuto non UTF-8: ",
};

std::string descrizione_non_utf8(std::size_t posizione) {
  return fmt::format("sequenza non valida al byte {}", posizione);
}

std::expected<std::string, PreferenzeError> decifra(const crypto::Chiave& chiave, std::string_view cifrato,
                                                    const Messaggi& messaggi) {
  const std::size_t punto = cifrato.find(SEPARATORE);
  if (punto == std::string_view::npos)
    return std::unexpected(PreferenzeError::corrotto(std::string(messaggi.formato)));

  auto nonce = decodifica_base64(cifrato.substr(0, punto));
  if (!nonce) {
    return std::unexpected(
        PreferenzeError::corrotto(fmt::format("{}{}", messaggi.nonce_non_decodificabile, nonce.error())));
  }
  if (nonce->size() != crypto::LUNGHEZZA_NONCE) {
    return std::unexpected(PreferenzeError::corrotto(std::string(messaggi.nonce_lunghezza)));
  }

  auto contenuto = decodifica_base64(cifrato.substr(punto + 1));
  if (!contenuto) {
    return std::unexpected(PreferenzeError::corrotto(
        fmt::format("{}{}", messaggi.contenuto_non_decodificabile, contenuto.error())));
  }

  crypto::EncryptedPayload payload{.ciphertext = std::move(*contenuto), .nonce = {}};
  std::copy(nonce->begin(), nonce->end(), payload.nonce.begin());
  auto chiaro = crypto::decrypt(chiave, payload);
  if (!chiaro) return std::unexpected(PreferenzeError::cifratura(std::string(messaggi.decifratura)));

  std::string testo(chiaro->begin(), chiaro->end());
  crypto::azzera(*chiaro);
  if (const auto errato = utf8::primo_byte_non_valido(testo)) {
    crypto::azzera(testo);
    return std::unexpected(
        PreferenzeError::corrotto(fmt::format("{}{}", messaggi.non_utf8, descrizione_non_utf8(*errato))));
  }
  return testo;
}

// The final name of `percorso`; "dati" for a path without one.
std::string nome_del_file(const fs::path& percorso) {
  const fs::path nome = percorso.filename();
  return nome.empty() || nome == "." || nome == ".." ? std::string("dati") : nome.string();
}

// The directory that holds the file at `percorso` (the working directory for a bare name).
fs::path directory_di(const fs::path& percorso) {
  return percorso.has_parent_path() ? percorso.parent_path() : fs::path(".");
}

}  // namespace

std::string PreferenzeError::testo() const {
  switch (tipo_) {
    case Tipo::Lettura:
      return "Errore nella lettura delle preferenze: " + dettaglio_;
    case Tipo::Scrittura:
      return "Errore nella scrittura delle preferenze: " + dettaglio_;
    case Tipo::Cifratura:
      return "Errore di cifratura/de-cifratura: " + dettaglio_;
    case Tipo::Corrotto:
      return "Preferenze corrotte o manomesse: " + dettaglio_;
  }
  return dettaglio_;
}

std::expected<std::string, PreferenzeError> cifra_stringa(const crypto::Chiave& chiave,
                                                          std::string_view testo) {
  const crypto::EncryptedPayload payload = crypto::encrypt(chiave, testo);
  std::string forma = codifica_base64(payload.nonce);
  forma += SEPARATORE;
  forma += codifica_base64(payload.ciphertext);
  return forma;
}

std::expected<std::string, PreferenzeError> decifra_stringa(const crypto::Chiave& chiave,
                                                            std::string_view cifrato) {
  return decifra(chiave, cifrato, MESSAGGI_STRINGA);
}

std::expected<void, PreferenzeError> scrivi_cifrato(const fs::path& percorso, const crypto::Chiave& chiave,
                                                    std::string_view contenuto) {
  const std::string forma = *cifra_stringa(chiave, contenuto);

  if (percorso.empty() || !percorso.has_relative_path()) {
    return std::unexpected(PreferenzeError::scrittura("Il percorso non ha una directory"));
  }
  const fs::path directory = directory_di(percorso);
  if (auto creata = file_posix::crea_cartelle(directory, 0700); !creata) {
    return std::unexpected(
        PreferenzeError::scrittura("Impossibile creare la directory: " + creata.error().testo()));
  }

  const auto temporaneo_fallito = [](const ErroreFile& errore) {
    return std::unexpected(PreferenzeError::scrittura("Scrittura del temporaneo fallita: " + errore.testo()));
  };
  // A new file under a name of its own, mode 0600 from its creation on: two writers never share
  // a temporary file, and nothing planted beside the target is followed or reused.
  auto nuovo = file_posix::FileNuovo::crea(percorso, 0600);
  if (!nuovo) return temporaneo_fallito(nuovo.error());
  // The umask may have taken bits off: the file is the owner's to read and write.
  if (::fchmod(nuovo->fd(), 0600) != 0) {
    return std::unexpected(
        PreferenzeError::scrittura("Impossibile impostare i permessi: " + file_posix::testo_errore(errno)));
  }
  if (auto scritto = nuovo->scrivi(forma); !scritto) return temporaneo_fallito(scritto.error());
  if (auto messo = nuovo->metti_al_posto(); !messo) {
    if (messo.error().passo() == Passo::Scrittura) return temporaneo_fallito(messo.error());
    return std::unexpected(
        PreferenzeError::scrittura("Impossibile completare la scrittura: " + messo.error().testo()));
  }
  // Earlier versions wrote through one fixed name, reused by their next save: one left by a
  // failed save goes now.
  ::unlink((directory / fmt::format(".{}.tmp", nome_del_file(percorso))).c_str());
  return {};
}

std::expected<file_posix::BloccoFile, PreferenzeError> blocca(const fs::path& percorso) {
  const fs::path directory = directory_di(percorso);
  if (auto creata = file_posix::crea_cartelle(directory, 0700); !creata) {
    return std::unexpected(
        PreferenzeError::scrittura("Impossibile creare la directory: " + creata.error().testo()));
  }
  auto blocco = file_posix::BloccoFile::prendi(directory / fmt::format(".{}.lock", nome_del_file(percorso)));
  if (!blocco) {
    return std::unexpected(
        PreferenzeError::scrittura("Impossibile bloccare il file: " + blocco.error().testo()));
  }
  return std::move(*blocco);
}

std::expected<std::optional<std::string>, PreferenzeError> leggi_cifrato(const fs::path& percorso,
                                                                         const crypto::Chiave& chiave) {
  // Only a name that surely does not exist is "no file": a file that cannot be read must not
  // turn into defaults that the next save writes over it.
  auto letto = file_posix::leggi_intero(percorso, {.segui_collegamenti = false, .massimo = std::nullopt});
  if (!letto) {
    if (letto.error().codice() == ENOENT) return std::nullopt;
    return std::unexpected(PreferenzeError::lettura("Lettura fallita: " + letto.error().testo()));
  }
  if (const auto errato = utf8::primo_byte_non_valido(*letto)) {
    return std::unexpected(PreferenzeError::lettura(
        fmt::format("Lettura fallita: il file non è testo UTF-8 ({})", descrizione_non_utf8(*errato))));
  }
  auto testo = decifra(chiave, *letto, MESSAGGI_FILE);
  if (!testo) return std::unexpected(std::move(testo.error()));
  return std::optional<std::string>(std::move(*testo));
}

namespace dettaglio {

std::expected<bool, PreferenzeError> carica_valore(const fs::path& percorso, const crypto::Chiave& chiave,
                                                   const LettoreJson& leggi) {
  auto letto = leggi_cifrato(percorso, chiave);
  if (!letto) return std::unexpected(std::move(letto.error()));
  if (!*letto) return false;
  auto valore = json::analizza(**letto);
  crypto::azzera(**letto);
  // The reader's text gives cause, line and column only: the content itself is never quoted.
  if (!valore)
    return std::unexpected(
        PreferenzeError::corrotto("Contenuto non interpretabile: " + valore.error().testo()));
  auto esito = leggi(*valore);
  // The tree may hold stored API keys; it does not outlive the reading.
  valore->azzera();
  if (!esito) {
    return std::unexpected(
        PreferenzeError::corrotto("Contenuto non interpretabile: " + esito.error().testo()));
  }
  return true;
}

std::expected<void, PreferenzeError> salva_valore(const fs::path& percorso, const crypto::Chiave& chiave,
                                                  const json::Ordinato& valore) {
  // A record built from outside data may hold text that is not UTF-8: an error, not a stop.
  std::optional<std::string> testo = json::scrivi_se_utf8(valore);
  if (!testo) {
    return std::unexpected(PreferenzeError::scrittura("Serializzazione fallita: testo non UTF-8 nel record"));
  }
  auto esito = scrivi_cifrato(percorso, chiave, *testo);
  crypto::azzera(*testo);
  return esito;
}

}  // namespace dettaglio

}  // namespace mirvessa::storage::preferenze
