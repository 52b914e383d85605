// The encrypted document store: the user's documents kept between runs in one SQLite database
// (`documenti.db` in the data directory), with the retention and re-reading settings in the
// same file.
//
// The name and the seven texts of a document are stored in the encrypted text form (Base64 of
// the 12-byte nonce, ".", Base64 of ciphertext and tag) under the local key; the metadata that
// the list view sorts and shows stays in clear. Every value reaches SQLite as a bound parameter.
//
// The store is bound to the key it was first opened with: its settings keep a known text
// encrypted under that key, and a later open with another key is refused before anything is
// written, so that documents are never saved under a key that cannot read the others.
//
// A damaged file is refused at opening (its structure is checked first). Damage that SQLite reports
// later (SQLITE_CORRUPT or SQLITE_NOTADB, at any statement) is noted: `danno` then tells the
// caller, which stops using the store, and the store itself refuses every further write.
//
// One DocumentStore per run, opened at start-up. Not thread-safe: the caller serialises every
// call under its own lock (the connection is opened without SQLite's per-connection mutex).
// Not copyable: owns the connection and the key, which is wiped when the store is dropped.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crypto/crypto.h"
#include "shared_types/json.h"
#include "storage/retention.h"
#include "storage/storage_error.h"

struct sqlite3;

namespace mirvessa::storage {

// JSON: the variant name ("InRevisione"). Database and display: the text ("in-revisione").
enum class DocumentStatus : std::uint8_t {
  Originale,
  InRevisione,
  Protetto,
  Ripristinato,
  Archiviato,
  ErroreRecuperabile,
};

std::string_view nome_variante(DocumentStatus stato);
std::span<const std::string_view> varianti_json(DocumentStatus);
std::string_view testo_database(DocumentStatus stato);
// Exact, case-sensitive match of a database text.
std::optional<DocumentStatus> stato_da_testo_database(std::string_view testo);

struct StoredDocument {
  std::string id;
  std::string nome;
  DocumentStatus stato = DocumentStatus::Originale;
  std::string creato_il;      // RFC 3339 text as the user interface sent it; read by the retention
  std::string modificato_il;  // orders the list, compared as text
  std::string lingua_analisi;
  std::vector<std::string> dizionari;
  std::uint64_t num_pagine = 0;
  bool pagine_stimate = false;  // num_pagine is an estimate
  std::optional<std::string> testo_originale;
  std::optional<std::string> testo_protetto;
  std::optional<std::string> risposta_ai;
  std::optional<std::string> testo_ripristinato;
  std::optional<std::string> entita_json;      // composed by the user interface; never parsed here
  std::optional<std::string> mapping_json;     // same
  std::optional<std::string> esito_leak_json;  // same

  bool operator==(const StoredDocument&) const = default;
};

// JSON: the sixteen keys in declaration order, absent texts as null. On reading the nine keys
// from "id" to "pagine_stimate" are required, a missing optional text is absent; or an array of
// exactly sixteen values in field order.
constexpr auto campi_json(json::Di<StoredDocument>) {
  using D = StoredDocument;
  return json::tabella<D>(
      "struct StoredDocument", json::campo("id", &D::id), json::campo("nome", &D::nome),
      json::campo("stato", &D::stato), json::campo("creato_il", &D::creato_il),
      json::campo("modificato_il", &D::modificato_il), json::campo("lingua_analisi", &D::lingua_analisi),
      json::campo("dizionari", &D::dizionari), json::campo("num_pagine", &D::num_pagine),
      json::campo("pagine_stimate", &D::pagine_stimate), json::campo("testo_originale", &D::testo_originale),
      json::campo("testo_protetto", &D::testo_protetto), json::campo("risposta_ai", &D::risposta_ai),
      json::campo("testo_ripristinato", &D::testo_ripristinato), json::campo("entita_json", &D::entita_json),
      json::campo("mapping_json", &D::mapping_json), json::campo("esito_leak_json", &D::esito_leak_json));
}

// A failure met while reading query results: SQLite's own (stepping, a column of another type)
// or a row that could not be turned into a document, which carries the display text of its
// cause (a StorageError, the JSON reader's error or a plain message).
class ErroreSqlite {
 public:
  static ErroreSqlite sqlite(std::string testo) { return {false, std::move(testo)}; }
  static ErroreSqlite conversione_riga(std::string testo_causa) { return {true, std::move(testo_causa)}; }

  bool conversione() const { return conversione_; }
  const std::string& testo() const { return testo_; }

 private:
  ErroreSqlite(bool conversione, std::string testo) : conversione_(conversione), testo_(std::move(testo)) {}
  bool conversione_;
  std::string testo_;
};

// A row-conversion failure becomes Cifratura "<contesto>: <cause>", any other Database
// "<contesto>: <SQLite text>".
StorageError classifica_errore(const ErroreSqlite& errore, std::string_view contesto);

// A stored row that a listing could not turn into a document.
struct RigaIlleggibile {
  std::string id;             // as stored; empty when the id itself is not readable text
  std::string modificato_il;  // likewise
  std::string causa;  // the display text of the failure ("Errore di cifratura: Decrittazione fallita")

  bool operator==(const RigaIlleggibile&) const = default;
};

struct ElencoDocumenti {
  std::vector<StoredDocument> documenti;     // newest `modificato_il` first
  std::vector<RigaIlleggibile> illeggibili;  // in the same order
};

// One Italian line that names the rows a listing left out (at most a few by name, then how many
// more), without line breaks; nothing when there are none.
std::optional<std::string> avviso_illeggibili(std::span<const RigaIlleggibile> righe);

class DocumentStore {
 public:
  // Opens (creating it with mode 0600 when missing) the database at `percorso`, turns on
  // secure_delete, checks the file's structure (PRAGMA quick_check), creates the tables when
  // missing, records the default retention policy in a new, empty store and checks the key.
  // Does not create missing directories.
  //
  // The key check: a store that keeps a check value opens only with the key that made it. A
  // store without one (new, or written before the check existed) gets it now, under this key,
  // when it holds no documents or when the key reads the names of at least half of its
  // documents; otherwise the key is refused. A refused key fails with Cifratura (no other
  // failure of apri is Cifratura) and leaves the file as it was.
  static std::expected<DocumentStore, StorageError> apri(const std::filesystem::path& percorso,
                                                         const crypto::Chiave& chiave);

  DocumentStore(DocumentStore&& altro) noexcept;
  DocumentStore& operator=(DocumentStore&& altro) noexcept;
  DocumentStore(const DocumentStore&) = delete;  // one owner for the connection and the key
  DocumentStore& operator=(const DocumentStore&) = delete;
  ~DocumentStore();

  // Replaces the whole row of the document's id: an optional text the document lacks becomes
  // NULL. Fresh nonces on every save.
  std::expected<void, StorageError> salva(const StoredDocument& documento);
  // NonTrovato with the id when there is no such document.
  std::expected<StoredDocument, StorageError> carica(std::string_view id);
  // Every document that reads, newest `modificato_il` first; a row that does not decrypt or
  // decode is left out and named in `illeggibili`. Only a failure of the query itself (SQLite's
  // own, such as a damaged file) fails the whole list.
  std::expected<ElencoDocumenti, StorageError> elenca();
  // An unknown id succeeds and changes nothing.
  std::expected<void, StorageError> elimina(std::string_view id);
  // An unknown id succeeds and changes nothing; `modificato_il` is left as it is.
  std::expected<void, StorageError> rinomina(std::string_view id, std::string_view nome);

  // The encrypted text form of `testo` under the store's key.
  std::string cifra_stringa(std::string_view testo) const;
  // Every failure is Cifratura.
  std::expected<std::string, StorageError> decifra_stringa(std::string_view testo) const;
  // SHA-256 of the label's bytes followed by the key. A secret: the caller wipes it.
  crypto::Chiave deriva_segreto(std::span<const std::uint8_t> etichetta) const;
  crypto::Chiave deriva_segreto(std::string_view etichetta) const;

  // The damage SQLite reported on the file since the store was opened, as the Database error
  // that the user reads; nothing while the file is sound.
  std::optional<StorageError> danno() const;

  // --- retention and re-reading settings -------------------------------------------------
  // All failures are Database.

  std::expected<Retention, StorageError> retention();
  // NonScelta and day counts outside GIORNI_AMMESSI are refused; nothing is written then.
  std::expected<void, StorageError> imposta_retention(const Retention& politica);
  // Documents older than `giorni` days at `ora` (Unix seconds), except the protected ids.
  std::expected<ElencoScaduti, StorageError> scaduti(std::uint32_t giorni, std::int64_t ora,
                                                     std::span<const std::string> protetti);
  std::expected<std::uint64_t, StorageError> anteprima_retention(std::uint32_t giorni, std::int64_t ora,
                                                                 std::span<const std::string> protetti);
  // Under a day-count policy: deletes the expired documents, logs the run when it deleted
  // something and records `ora` as the last run, in one transaction; then compacts the file
  // when something was deleted. Under NonScelta or Mai it writes nothing.
  std::expected<EsitoRetention, StorageError> applica_retention(std::int64_t ora,
                                                                std::span<const std::string> protetti);
  std::expected<RiepilogoRetention, StorageError> riepilogo_retention();
  std::expected<PoliticaRilettura, StorageError> politica_rilettura();
  // Returns the policy in force before the change.
  std::expected<PoliticaRilettura, StorageError> imposta_politica_rilettura(PoliticaRilettura politica);

 private:
  struct ChiudiConnessione {
    void operator()(sqlite3* connessione) const;
  };

  DocumentStore(std::unique_ptr<sqlite3, ChiudiConnessione> connessione, const crypto::Chiave& chiave);

  // The danno() error when the file is damaged: every write checks it first.
  std::expected<void, StorageError> scrivibile() const;

  std::unique_ptr<sqlite3, ChiudiConnessione> connessione_;
  crypto::Chiave chiave_{};
};

}  // namespace mirvessa::storage
