/*
 * Creates the signed attestation of a document and writes it twice: a readable file in the
 * requested format and a JSON data file beside it. The command hashes the document, derives the
 * signing seed and identity from the local store, then composes and signs the content. Both
 * destinations are checked before either is written, and the readable file goes first. Both
 * outputs come from the same signed value. Derived secrets sit in guards that wipe them on early
 * returns too.
 */
#include "desktop/attestazione.h"

#include <sys/stat.h>

#include <chrono>

#include "attestazione/attestazione.h"
#include "attestazione/data.h"
#include "attestazione/documento.h"
#include "desktop/applicazione.h"
#include "desktop/destinazioni.h"
#include "desktop/esportazione.h"
#include "desktop/logo.h"
#include "documents/decodifica.h"
#include "export/file.h"
#include "file_posix/lettura.h"

namespace mirvessa::desktop {
namespace {

constexpr std::string_view ERRORE_LETTURA = "Non riesco a rileggere il documento per calcolarne l'impronta.";
constexpr std::string_view ERRORE_ARCHIVIO =
    "L'archivio locale non è disponibile: senza, l'attestazione non può essere firmata.";
constexpr std::string_view ERRORE_FORMATO = "Formato non riconosciuto: ";
constexpr std::string_view ERRORE_DESTINAZIONE = "Attestazione non scritta: ";
constexpr std::string_view ERRORE_FILE_DATI =
    "Attestazione salvata, ma il file dati accanto non si è scritto: ";

// The SHA-256 of the file, read in pieces: the path comes from the interface and may name a file
// of any size, or something that is no file at all (a FIFO, a device), which is refused at once.
std::optional<crypto::capacita::Digest> impronta_del_file(const std::filesystem::path& percorso) {
  auto file = file_posix::apri_regolare(percorso);
  if (!file) return std::nullopt;
  crypto::capacita::Sha256Incrementale sha;
  const auto letto =
      file_posix::leggi_a_pezzi(*file, [&sha](std::string_view pezzo) { sha.aggiorna(pezzo); });
  // A read that breaks off midway gives no digest, because the hash of a partial read would not
  // identify the document.
  if (!letto) return std::nullopt;
  return sha.concludi();
}

// Equal paths match without touching the disk; otherwise device and inode are compared, which also
// catches symbolic and hard links. A path that cannot be examined, such as a file not yet created,
// counts as different.
bool stesso_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a == b) return true;
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The seed and the identity digest, wiped when dropped.
struct Derivati {
  crypto::firma::Seme seme{};
  crypto::capacita::Digest identita{};
  Derivati() = default;
  Derivati(const Derivati&) = delete;
  Derivati& operator=(const Derivati&) = delete;
  ~Derivati() {
    crypto::azzera(seme);
    crypto::azzera(identita);
  }
};

}  // namespace

// Swaps the extension for json: x/atto.pdf gives x/atto.json. If that would land on the
// attestation itself or on the document, the suffix is appended instead, giving x/atto.json.json.
std::filesystem::path percorso_dati(const std::filesystem::path& attestazione,
                                    const std::filesystem::path& documento) {
  std::filesystem::path dati = attestazione;
  dati.replace_extension("json");
  if (stesso_file(dati, attestazione) || stesso_file(dati, documento)) dati += ".json";
  return dati;
}

Esito crea_attestazione(Applicazione& applicazione, const Argomenti& argomenti) {
  namespace a = attestazione;
  const std::filesystem::path percorso_documento = argomenti.get<std::string>(0);
  const std::filesystem::path percorso_attestazione = argomenti.get<std::string>(1);
  const std::string& formato = argomenti.get<std::string>(2);
  const bool da_ocr = argomenti.get<bool>(3);
  const bool revisionato = argomenti.get<bool>(4);
  const auto& entita = argomenti.get<std::vector<DetectedEntity>>(5);

  std::string nome_documento = documents::da_utf8(percorso_documento.filename().native());
  // A path ending in a separator has an empty file name, so the attestation falls back to a
  // generic one.
  if (nome_documento.empty()) nome_documento = "documento";

  const auto digest = impronta_del_file(percorso_documento);
  if (!digest) return std::unexpected(std::string(ERRORE_LETTURA));
  const std::string impronta_documento = a::impronta(*digest);

  Derivati derivati;
  // The callback can receive a null store; the secrets then keep their initial zeros and the
  // command stops before signing.
  const bool derivato = applicazione.storage().con_store([&derivati](storage::DocumentStore* store) {
    if (store == nullptr) return false;
    derivati.seme = store->deriva_segreto(a::ETICHETTA_FIRMA);
    derivati.identita = store->deriva_segreto(a::ETICHETTA_IDENTITA);
    return true;
  });
  if (!derivato) return std::unexpected(std::string(ERRORE_ARCHIVIO));
  auto [seme, installazione] = a::identita_da_derivati(derivati.seme, derivati.identita);
  // The seed unpacked above is a separate object from the one in derivati, so it needs its own
  // wipe.
  struct AzzeraSeme {
    crypto::firma::Seme& seme;
    ~AzzeraSeme() { crypto::azzera(seme); }
  } azzera_seme{seme};

  const auto quando =
      a::quando_di(std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()));
  if (!quando) return std::unexpected(quando.error());

  const a::Contenuto contenuto =
      a::componi(nome_documento, impronta_documento, *quando,
                 da_ocr ? a::Provenienza::RiconoscimentoOttico : a::Provenienza::TestoDelDocumento, entita,
                 revisionato, installazione);
  auto firmata = a::firma(contenuto, seme);
  if (!firmata) return std::unexpected(firmata.error());

  const std::optional<export_::FormatoDocumento> formato_file = formato_documento(formato);
  if (!formato_file) return std::unexpected(std::string(ERRORE_FORMATO) + formato);
  const std::filesystem::path dati = percorso_dati(percorso_attestazione, percorso_documento);
  const std::vector<std::filesystem::path> riservate = cartelle_riservate(applicazione);
  // Neither file is written if one of the two destinations is reserved, so a refusal leaves no
  // attestation without its data.
  for (const std::filesystem::path& destinazione : {percorso_attestazione, dati}) {
    if (auto causa = destinazione_riservata(riservate, destinazione))
      return std::unexpected(std::string(ERRORE_DESTINAZIONE) + std::string(*causa));
  }

  std::optional<std::string> logo;
  const auto& percorso_logo = applicazione.storage().logo_path();
  const auto& marchio = applicazione.impostazioni().marchio;
  // The logo is optional: no path, no brand, an empty id or nothing in the cache leaves it unset,
  // and the attestation is written without it.
  if (percorso_logo && marchio && !marchio->id.empty()) {
    if (auto byte = logo::dalla_cache(*percorso_logo, marchio->id))
      logo = std::string(byte->begin(), byte->end());
  }

  const export_::Documento leggibile = a::documento(*firmata).con_marchio(std::move(logo));
  if (auto scritto = export_::esporta(leggibile, *formato_file, percorso_attestazione); !scritto) {
    return std::unexpected(scritto.error().testo());
  }

  const auto indentato = a::scrivi_indentato(*firmata);
  if (!indentato) return std::unexpected(indentato.error());
  // The readable file is already on disk here, so this failure has its own text saying that the
  // first half succeeded.
  if (auto scritto = export_::scrivi_file(dati, *indentato); !scritto) {
    return std::unexpected(std::string(ERRORE_FILE_DATI) + scritto.error().dettaglio());
  }
  return json::Ordinato(dati.string());
}

}  // namespace mirvessa::desktop
