#include "storage/chiave_locale.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

#include "dati_cifrati.h"
#include "file_posix/descrittore.h"
#include "file_posix/lettura.h"
#include "file_posix/sostituzione.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"
#include "storage/base64.h"

namespace mirvessa::storage {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view DATI_GIA_PRESENTI =
    "dati cifrati già presenti con un'altra chiave: nessuna nuova chiave creata "
    "(ripristinare il portachiavi o il file local.key)";

// Wipes a key held on the stack on every path out of a function.
class ChiaveTemporanea {
 public:
  ChiaveTemporanea() = default;
  ChiaveTemporanea(const ChiaveTemporanea&) = delete;  // a second copy would escape the wipe
  ChiaveTemporanea& operator=(const ChiaveTemporanea&) = delete;
  ~ChiaveTemporanea() { crypto::azzera(valore); }
  crypto::Chiave valore{};
};

struct ChiaveDecodificata {
  enum class Esito : std::uint8_t { Valida, Base64NonValido, LunghezzaErrata };
  Esito esito = Esito::Valida;
  ChiaveTemporanea chiave;
  std::string errore_base64;
};

void decodifica_chiave(std::string_view testo, ChiaveDecodificata& risultato) {
  auto byte = decodifica_base64(testo);
  if (!byte) {
    risultato.esito = ChiaveDecodificata::Esito::Base64NonValido;
    risultato.errore_base64 = std::move(byte.error());
    return;
  }
  if (byte->size() != crypto::LUNGHEZZA_CHIAVE) {
    risultato.esito = ChiaveDecodificata::Esito::LunghezzaErrata;
  } else {
    std::copy(byte->begin(), byte->end(), risultato.chiave.valore.begin());
    risultato.esito = ChiaveDecodificata::Esito::Valida;
  }
  crypto::azzera(*byte);
}

// File-only mode: set, valid Unicode, not blank, and not exactly "0" as written.
bool modalita_solo_file() {
  const char* valore = std::getenv(std::string(VARIABILE_SOLO_FILE).c_str());
  if (valore == nullptr) return false;
  const std::string_view testo(valore);
  if (!utf8::valido(testo)) return false;
  if (unicode::senza_spazi_ai_bordi(testo).empty()) return false;
  return testo != "0";
}

constexpr std::string_view PREFISSO_TEMPORANEO = ".local.key.";
constexpr std::string_view SUFFISSO_TEMPORANEO = ".tmp";

std::expected<ChiaveLocale, StorageError> decodifica_file_chiave(const TestoSegreto& contenuto) {
  if (!utf8::valido(contenuto.vista())) {
    return std::unexpected(StorageError::chiave_non_disponibile(
        "Impossibile leggere il file della chiave: il contenuto non è testo UTF-8"));
  }
  ChiaveDecodificata decodificata;
  decodifica_chiave(unicode::senza_spazi_ai_bordi(contenuto.vista()), decodificata);
  switch (decodificata.esito) {
    case ChiaveDecodificata::Esito::Base64NonValido:
      return std::unexpected(
          StorageError::cifratura("Decodifica base64 fallita: " + decodificata.errore_base64));
    case ChiaveDecodificata::Esito::LunghezzaErrata:
      return std::unexpected(StorageError::cifratura("Chiave con lunghezza errata nel file"));
    case ChiaveDecodificata::Esito::Valida:
      break;
  }
  return ChiaveLocale(decodificata.chiave.valore, KeySource::FileLocale);
}

std::expected<std::optional<ChiaveLocale>, StorageError> non_usabile(const fs::path& percorso,
                                                                     std::string_view causa) {
  return std::unexpected(StorageError::chiave_non_disponibile(
      fmt::format("Impossibile leggere il file della chiave: {} {}; non viene usato né sostituito",
                  percorso.string(), causa)));
}

// A key file must be the user's own regular file, read by nobody else: one that others may read
// or write is closed to them (with a warning), anything else is refused and left as it is.
std::expected<void, StorageError> controlla_file_chiave(const file_posix::FileRegolare& aperto,
                                                        const fs::path& percorso) {
  struct stat info {};
  if (::fstat(aperto.file.fd(), &info) != 0) {
    return std::unexpected(StorageError::chiave_non_disponibile("Impossibile leggere il file della chiave: " +
                                                                file_posix::testo_errore(errno)));
  }
  if (info.st_uid != ::geteuid()) {
    return std::unexpected(
        non_usabile(percorso, fmt::format("appartiene a un altro utente (uid {})", info.st_uid)).error());
  }
  if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    if (::fchmod(aperto.file.fd(), 0600) != 0) {
      return std::unexpected(StorageError::chiave_non_disponibile(
          fmt::format("il file della chiave {} è accessibile ad altri utenti (permessi {:04o}) e non è "
                      "stato possibile renderlo privato: {}",
                      percorso.string(), info.st_mode & 07777, file_posix::testo_errore(errno))));
    }
    std::fputs(fmt::format("il file della chiave {} era accessibile ad altri utenti (permessi {:04o}): ora "
                           "ha i permessi 0600\n",
                           percorso.string(), info.st_mode & 07777)
                   .c_str(),
               stderr);
  }
  return {};
}

// nullopt only when local.key surely does not exist; a file that is there but unreadable or
// broken is an error, so that it is never replaced.
std::expected<std::optional<ChiaveLocale>, StorageError> leggi_file_chiave(const fs::path& percorso) {
  const file_posix::OpzioniLettura opzioni{.segui_collegamenti = false, .massimo = std::nullopt};
  auto aperto = file_posix::apri_regolare(percorso, opzioni);
  if (!aperto) {
    if (aperto.error().codice() == ENOENT) return std::nullopt;
    // Not followed: a link would let another file, anyone's, stand for the key.
    if (aperto.error().codice() == ELOOP) return non_usabile(percorso, "è un collegamento simbolico");
    if (aperto.error().non_regolare() || aperto.error().codice() == EISDIR)
      return non_usabile(percorso, "non è un file regolare");
    return std::unexpected(StorageError::chiave_non_disponibile("Impossibile leggere il file della chiave: " +
                                                                aperto.error().testo()));
  }
  if (auto controllato = controlla_file_chiave(*aperto, percorso); !controllato)
    return std::unexpected(std::move(controllato.error()));
  auto letto = file_posix::leggi_intero(percorso, opzioni);
  if (!letto) {
    return std::unexpected(StorageError::chiave_non_disponibile("Impossibile leggere il file della chiave: " +
                                                                letto.error().testo()));
  }
  const TestoSegreto contenuto(std::move(*letto));
  auto chiave = decodifica_file_chiave(contenuto);
  if (!chiave) return std::unexpected(std::move(chiave.error()));
  return std::optional<ChiaveLocale>(std::move(*chiave));
}

// The name of a temporary carries its writer's pid: `.local.key.<pid>.<random>.tmp`.
std::optional<pid_t> pid_del_temporaneo(std::string_view nome) {
  const std::string_view centro = nome.substr(
      PREFISSO_TEMPORANEO.size(), nome.size() - PREFISSO_TEMPORANEO.size() - SUFFISSO_TEMPORANEO.size());
  const std::size_t punto = centro.find('.');
  if (punto == 0 || punto == std::string_view::npos || punto > 9) return std::nullopt;
  pid_t pid = 0;
  for (const char cifra : centro.substr(0, punto)) {
    if (cifra < '0' || cifra > '9') return std::nullopt;
    pid = pid * 10 + (cifra - '0');
  }
  if (pid <= 0) return std::nullopt;
  return pid;
}

bool processo_vivo(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Writing a temporary takes far less than this: one older is left over by a start that ended
// before it could move it, whatever its name says.
constexpr std::int64_t ETA_TEMPORANEO_ABBANDONATO_S = 60;

bool temporaneo_abbandonato(const fs::path& percorso, std::string_view nome) {
  struct stat info {};
  if (::lstat(percorso.c_str(), &info) != 0) return false;
  if (static_cast<std::int64_t>(::time(nullptr)) - static_cast<std::int64_t>(info.st_mtime) >
      ETA_TEMPORANEO_ABBANDONATO_S) {
    return true;
  }
  const std::optional<pid_t> pid = pid_del_temporaneo(nome);
  return pid && !processo_vivo(*pid);
}

// A start that crashed while creating the key leaves its temporary file, which holds key
// material: only names of that exact shape are removed, nothing else in the directory, and only
// when no living start can still be about to move it into place.
void rimuovi_temporanei_della_chiave(const fs::path& directory_dati) {
  std::error_code errore;
  fs::directory_iterator voce(directory_dati, errore);
  for (const fs::directory_iterator fine; !errore && voce != fine; voce.increment(errore)) {
    const std::string nome = voce->path().filename().native();
    if (nome.size() <= PREFISSO_TEMPORANEO.size() + SUFFISSO_TEMPORANEO.size() ||
        !nome.starts_with(PREFISSO_TEMPORANEO) || !nome.ends_with(SUFFISSO_TEMPORANEO)) {
      continue;
    }
    if (temporaneo_abbandonato(voce->path(), nome)) ::unlink(voce->path().c_str());
  }
}

// Writes `chiave` as the new local.key. The caller has checked that no encrypted data exists.
std::expected<ChiaveLocale, StorageError> crea_file_chiave(const fs::path& directory_dati,
                                                           const fs::path& percorso,
                                                           const crypto::Chiave& chiave) {
  const TestoSegreto testo(codifica_base64(chiave));

  if (auto creata = file_posix::crea_cartelle(directory_dati, 0700); !creata) {
    return std::unexpected(
        StorageError::chiave_non_disponibile("Impossibile creare la directory: " + creata.error().testo()));
  }

  const auto non_scritto = [](const file_posix::ErroreFile& errore) {
    return std::unexpected(
        StorageError::chiave_non_disponibile("Impossibile scrivere il file della chiave: " + errore.testo()));
  };
  // A file of its own, put in place only if no local.key is there yet: a reader never sees a
  // partial key, and nothing planted beside it is followed or reused.
  auto nuovo = file_posix::FileNuovo::crea(percorso, 0600);
  if (!nuovo) return non_scritto(nuovo.error());
  if (auto scritto = nuovo->scrivi(testo.vista()); !scritto) return non_scritto(scritto.error());
  // Data may be written under this key at once: its name is made durable before it is used.
  if (auto messo = nuovo->metti_al_posto(file_posix::FileNuovo::Modo::SenzaSostituire); !messo) {
    // Another start created the key in the meantime: that one is the key.
    if (messo.error().codice() == EEXIST && messo.error().passo() == file_posix::Passo::Sostituzione) {
      auto esistente = leggi_file_chiave(percorso);
      if (!esistente) return std::unexpected(std::move(esistente.error()));
      if (*esistente) return std::move(**esistente);
    }
    return non_scritto(messo.error());
  }
  // The file is in place already; when this fails it stays, and the next start reads it.
  if (::fchmod(nuovo->fd(), 0600) != 0) {
    return std::unexpected(StorageError::chiave_non_disponibile("Impossibile impostare i permessi: " +
                                                                file_posix::testo_errore(errno)));
  }
  return ChiaveLocale(chiave, KeySource::FileLocale);
}

// A new key for local.key, unless data encrypted under another key is present.
std::expected<ChiaveLocale, StorageError> crea_file_chiave_nuova(const fs::path& directory_dati,
                                                                 const fs::path& percorso) {
  if (interno::dati_cifrati_presenti(directory_dati)) {
    return std::unexpected(StorageError::chiave_non_disponibile(std::string(DATI_GIA_PRESENTI)));
  }
  ChiaveTemporanea chiave;
  chiave.valore = crypto::generate_key();
  return crea_file_chiave(directory_dati, percorso, chiave.valore);
}

}  // namespace

std::string_view etichetta(KeySource sorgente) {
  switch (sorgente) {
    case KeySource::Keychain:
      return "keychain";
    case KeySource::FileLocale:
      return "file-locale";
  }
  return "file-locale";
}

std::expected<ChiaveLocale, StorageError> load_or_create_key_file(const fs::path& directory_dati) {
  rimuovi_temporanei_della_chiave(directory_dati);
  const fs::path percorso = directory_dati / FILE_CHIAVE;
  auto esistente = leggi_file_chiave(percorso);
  if (!esistente) return std::unexpected(std::move(esistente.error()));
  if (*esistente) return std::move(**esistente);
  return crea_file_chiave_nuova(directory_dati, percorso);
}

std::expected<ChiaveLocale, StorageError> load_or_create_key(const fs::path& directory_dati,
                                                             Portachiavi& portachiavi) {
  if (modalita_solo_file()) return load_or_create_key_file(directory_dati);

  // A key file, once there, is the key: the data of any start that used it is under it, while a
  // key-store entry may come back after a start that found the store locked (or after a write
  // that stored the entry and still reported a failure), and holds another key.
  rimuovi_temporanei_della_chiave(directory_dati);
  const fs::path percorso = directory_dati / FILE_CHIAVE;
  auto esistente = leggi_file_chiave(percorso);
  if (!esistente) return std::unexpected(std::move(esistente.error()));
  if (*esistente) return std::move(**esistente);

  auto voce = portachiavi.apri(SERVIZIO_PORTACHIAVI, UTENTE_PORTACHIAVI);
  if (!voce || !*voce) return crea_file_chiave_nuova(directory_dati, percorso);

  auto segreto = (*voce)->leggi();
  if (segreto) {
    // Decoded as stored, untrimmed: an entry is never rewritten, so it must be exactly right.
    ChiaveDecodificata decodificata;
    decodifica_chiave(segreto->vista(), decodificata);
    switch (decodificata.esito) {
      case ChiaveDecodificata::Esito::Base64NonValido:
        return std::unexpected(
            StorageError::chiave_non_disponibile("Decodifica base64 fallita: " + decodificata.errore_base64));
      case ChiaveDecodificata::Esito::LunghezzaErrata:
        return std::unexpected(StorageError::chiave_non_disponibile("Chiave con lunghezza errata"));
      case ChiaveDecodificata::Esito::Valida:
        break;
    }
    return ChiaveLocale(decodificata.chiave.valore, KeySource::Keychain);
  }
  if (segreto.error().tipo != ErroreLetturaPortachiavi::Tipo::VoceAssente) {
    return crea_file_chiave_nuova(directory_dati, percorso);
  }

  if (interno::dati_cifrati_presenti(directory_dati)) {
    return std::unexpected(StorageError::chiave_non_disponibile(std::string(DATI_GIA_PRESENTI)));
  }
  ChiaveTemporanea chiave;
  chiave.valore = crypto::generate_key();
  const TestoSegreto testo(codifica_base64(chiave.valore));
  // A refused write is not reported: the same key goes to the key file, which from then on is
  // the key even if the store did keep the entry.
  if (!(*voce)->scrivi(testo.vista())) return crea_file_chiave(directory_dati, percorso, chiave.valore);
  return ChiaveLocale(chiave.valore, KeySource::Keychain);
}

std::expected<ChiaveLocale, StorageError> load_or_create_key(const fs::path& directory_dati) {
  // File-only mode must not even reach the system key store.
  if (modalita_solo_file()) return load_or_create_key_file(directory_dati);
  const std::unique_ptr<Portachiavi> portachiavi = portachiavi_di_sistema();
  return load_or_create_key(directory_dati, *portachiavi);
}

}  // namespace mirvessa::storage
