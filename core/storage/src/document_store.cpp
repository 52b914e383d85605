#include "storage/document_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>

#include <fmt/format.h>

#include "crypto/capacita.h"
#include "file_posix/descrittore.h"
#include "shared_types/utf8.h"
#include "sqlite_risorse.h"
#include "storage/base64.h"

namespace mirvessa::storage {
namespace {

constexpr int BUSY_TIMEOUT_MS = 5000;

// The known text of the key check value (the setting CHIAVE_VERIFICA), encrypted under the key
// the store is bound to.
constexpr std::string_view TESTO_VERIFICA = "mirvessa: chiave dell'archivio dei documenti";

// Rows a listing's warning names one by one; the others are counted.
constexpr std::size_t RIGHE_NOMINATE = 5;

// Column layout of `documento`: the clear metadata the list needs, then the encrypted name and
// the seven encrypted texts (NULL when absent). The selects and the insert name the sixteen
// columns in this order; leggi_documento_da_row reads them by these indices.
constexpr const char* SQL_CREA_DOCUMENTO =
    "CREATE TABLE IF NOT EXISTS documento ("
    " id TEXT PRIMARY KEY,"
    " stato TEXT NOT NULL,"
    " creato_il TEXT NOT NULL,"
    " modificato_il TEXT NOT NULL,"
    " lingua_analisi TEXT NOT NULL,"
    " dizionari TEXT NOT NULL,"
    " num_pagine INTEGER NOT NULL,"
    " pagine_stimate INTEGER NOT NULL,"
    " nome_cifrato TEXT NOT NULL,"
    " testo_originale_cifrato TEXT,"
    " testo_protetto_cifrato TEXT,"
    " risposta_ai_cifrata TEXT,"
    " testo_ripristinato_cifrato TEXT,"
    " entita_cifrate TEXT,"
    " mapping_cifrato TEXT,"
    " esito_leak_cifrato TEXT"
    ")";

#define MIRVESSA_COLONNE_DOCUMENTO                                                               \
  "id, stato, creato_il, modificato_il, lingua_analisi, dizionari, num_pagine, pagine_stimate, " \
  "nome_cifrato, testo_originale_cifrato, testo_protetto_cifrato, risposta_ai_cifrata, "         \
  "testo_ripristinato_cifrato, entita_cifrate, mapping_cifrato, esito_leak_cifrato"

constexpr std::string_view SQL_SALVA = "INSERT OR REPLACE INTO documento (" MIRVESSA_COLONNE_DOCUMENTO
                                       ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
                                       "?14, ?15, ?16)";
constexpr std::string_view SQL_CARICA = "SELECT " MIRVESSA_COLONNE_DOCUMENTO " FROM documento WHERE id = ?1";
constexpr std::string_view SQL_ELENCA =
    "SELECT " MIRVESSA_COLONNE_DOCUMENTO " FROM documento ORDER BY modificato_il DESC";
constexpr std::string_view SQL_ELIMINA = "DELETE FROM documento WHERE id = ?1";
constexpr std::string_view SQL_RINOMINA = "UPDATE documento SET nome_cifrato = ?1 WHERE id = ?2";
constexpr std::string_view SQL_NOMI = "SELECT nome_cifrato FROM documento";
// At most one problem: the first one is enough to refuse the file.
constexpr std::string_view SQL_VERIFICA_INTEGRITA = "PRAGMA quick_check(1)";

#undef MIRVESSA_COLONNE_DOCUMENTO

enum Colonna : int {
  ID,
  STATO,
  CREATO_IL,
  MODIFICATO_IL,
  LINGUA_ANALISI,
  DIZIONARI,
  NUM_PAGINE,
  PAGINE_STIMATE,
  NOME_CIFRATO,
  PRIMA_CIFRATA,  // then the seven optional encrypted texts, in field order
};
constexpr int NUMERO_OPZIONALI = 7;

// The seven optional texts in field order (also the order of their columns).
template <typename Documento>
auto testi_opzionali(Documento& d) {
  return std::array{&d.testo_originale, &d.testo_protetto, &d.risposta_ai,    &d.testo_ripristinato,
                    &d.entita_json,     &d.mapping_json,   &d.esito_leak_json};
}

// Names SQLite opens without a file of that name: nothing to create beforehand.
bool nome_speciale(const std::filesystem::path& percorso) {
  return percorso.empty() || percorso == ":memory:";
}

// The database holds personal data (even encrypted, its metadata is the user's): make sure a
// new file is private before SQLite writes anything into it. SQLite gives its journal the same
// mode. An existing file is left as it is; any failure is left for SQLite to report.
void crea_file_privato(const std::filesystem::path& percorso) {
  if (nome_speciale(percorso)) return;
  (void)file_posix::apri(percorso, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
}

std::string cifra_con_chiave(const crypto::Chiave& chiave, std::string_view testo) {
  const crypto::EncryptedPayload cifrato = crypto::encrypt(chiave, testo);
  return codifica_base64(cifrato.nonce) + "." + codifica_base64(cifrato.ciphertext);
}

// A text of SQLite or of the database shown on one line: every control character (line breaks
// included) becomes a space.
std::string su_una_riga(std::string testo) {
  for (char& c : testo) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return testo;
}

StorageError archivio_danneggiato(std::string_view testo) {
  return StorageError::database(fmt::format(
      "l'archivio è danneggiato e non viene più usato in questa esecuzione, perché nulla vi sia scritto: {}",
      su_una_riga(std::string(testo))));
}

// A column as text when it is readable text, else empty: enough to name a row that does not read.
std::string testo_o_vuoto(sqlite3_stmt* riga, int colonna) {
  auto testo = sqlite::colonna_testo(riga, colonna);
  return testo ? std::move(*testo) : std::string();
}

}  // namespace

// --- encrypted text form ---------------------------------------------------------------------

std::expected<std::string, StorageError> decifra_con_chiave(const crypto::Chiave& chiave,
                                                            std::string_view testo) {
  const std::size_t punto = testo.find('.');
  if (punto == std::string_view::npos) return std::unexpected(StorageError::cifratura("Formato non valido"));

  auto nonce = decodifica_base64(testo.substr(0, punto));
  if (!nonce) return std::unexpected(StorageError::cifratura("Decodifica nonce fallita: " + nonce.error()));
  if (nonce->size() != crypto::LUNGHEZZA_NONCE) {
    return std::unexpected(StorageError::cifratura("Nonce con lunghezza errata"));
  }
  auto ciphertext = decodifica_base64(testo.substr(punto + 1));
  if (!ciphertext) {
    return std::unexpected(StorageError::cifratura("Decodifica ciphertext fallita: " + ciphertext.error()));
  }

  crypto::EncryptedPayload cifrato;
  cifrato.ciphertext = std::move(*ciphertext);
  std::memcpy(cifrato.nonce.data(), nonce->data(), crypto::LUNGHEZZA_NONCE);
  auto chiaro = crypto::decrypt(chiave, cifrato);
  if (!chiaro) return std::unexpected(StorageError::cifratura("Decrittazione fallita"));

  std::string risultato(chiaro->begin(), chiaro->end());
  crypto::azzera(*chiaro);
  if (const auto errato = utf8::primo_byte_non_valido(risultato)) {
    crypto::azzera(risultato);
    return std::unexpected(StorageError::cifratura(
        fmt::format("Conversione UTF-8 fallita: sequenza non valida dal byte {}", *errato)));
  }
  return risultato;
}

std::string DocumentStore::cifra_stringa(std::string_view testo) const {
  return cifra_con_chiave(chiave_, testo);
}

std::expected<std::string, StorageError> DocumentStore::decifra_stringa(std::string_view testo) const {
  return decifra_con_chiave(chiave_, testo);
}

crypto::Chiave DocumentStore::deriva_segreto(std::span<const std::uint8_t> etichetta) const {
  std::vector<std::uint8_t> ingresso(etichetta.begin(), etichetta.end());
  ingresso.insert(ingresso.end(), chiave_.begin(), chiave_.end());
  const crypto::capacita::Digest digest = crypto::capacita::digest_di(ingresso);
  crypto::azzera(ingresso);  // it holds a copy of the key
  return digest;
}

crypto::Chiave DocumentStore::deriva_segreto(std::string_view etichetta) const {
  return deriva_segreto(std::span(reinterpret_cast<const std::uint8_t*>(etichetta.data()), etichetta.size()));
}

// --- errors and rows -------------------------------------------------------------------------

StorageError classifica_errore(const ErroreSqlite& errore, std::string_view contesto) {
  const std::string dettaglio = fmt::format("{}: {}", contesto, errore.testo());
  return errore.conversione() ? StorageError::cifratura(dettaglio) : StorageError::database(dettaglio);
}

std::expected<StoredDocument, ErroreSqlite> leggi_documento_da_row(sqlite3_stmt* riga,
                                                                   const crypto::Chiave& chiave) {
  StoredDocument d;
  std::string stato;
  std::string dizionari;
  std::string nome_cifrato;
  std::string* testi[] = {&d.id, &stato, &d.creato_il, &d.modificato_il, &d.lingua_analisi, &dizionari};
  for (int colonna = ID; colonna <= DIZIONARI; ++colonna) {
    auto testo = sqlite::colonna_testo(riga, colonna);
    if (!testo) return std::unexpected(std::move(testo.error()));
    *testi[colonna] = std::move(*testo);
  }
  auto num_pagine = sqlite::colonna_intero(riga, NUM_PAGINE);
  if (!num_pagine) return std::unexpected(std::move(num_pagine.error()));
  auto pagine_stimate = sqlite::colonna_intero(riga, PAGINE_STIMATE);
  if (!pagine_stimate) return std::unexpected(std::move(pagine_stimate.error()));
  auto nome = sqlite::colonna_testo(riga, NOME_CIFRATO);
  if (!nome) return std::unexpected(std::move(nome.error()));
  std::optional<std::string> cifrati[NUMERO_OPZIONALI];
  for (int i = 0; i < NUMERO_OPZIONALI; ++i) {
    auto testo = sqlite::colonna_testo_opzionale(riga, PRIMA_CIFRATA + i);
    if (!testo) return std::unexpected(std::move(testo.error()));
    cifrati[i] = std::move(*testo);
  }

  auto nome_chiaro = decifra_con_chiave(chiave, *nome);
  if (!nome_chiaro) return std::unexpected(ErroreSqlite::conversione_riga(nome_chiaro.error().testo()));
  d.nome = std::move(*nome_chiaro);
  for (int i = 0; i < NUMERO_OPZIONALI; ++i) {
    if (!cifrati[i]) continue;
    auto chiaro = decifra_con_chiave(chiave, *cifrati[i]);
    if (!chiaro) return std::unexpected(ErroreSqlite::conversione_riga(chiaro.error().testo()));
    *testi_opzionali(d)[i] = std::move(*chiaro);
  }

  // The reader's messages name the cause and position only, never the column's content.
  auto valore = json::analizza(dizionari);
  if (!valore) return std::unexpected(ErroreSqlite::conversione_riga(valore.error().testo()));
  auto lista = json::leggi_lista_stringhe(*valore);
  if (!lista) return std::unexpected(ErroreSqlite::conversione_riga(lista.error().testo()));
  d.dizionari = std::move(*lista);

  const auto stato_letto = stato_da_testo_database(stato);
  if (!stato_letto) return std::unexpected(ErroreSqlite::conversione_riga("Stato sconosciuto: " + stato));
  d.stato = *stato_letto;

  // Stored as a signed 64-bit integer; the conversion back is the inverse of the one in salva.
  d.num_pagine = static_cast<std::uint64_t>(*num_pagine);
  d.pagine_stimate = *pagine_stimate != 0;
  return d;
}

// --- opening checks --------------------------------------------------------------------------

namespace {

// The file's structure as SQLite sees it: pages, cells and records that hold together.
std::expected<void, StorageError> verifica_integrita(sqlite3* connessione) {
  constexpr std::string_view CONTESTO = "verifica dell'integrità fallita";
  auto statement = sqlite::prepara(connessione, SQL_VERIFICA_INTEGRITA);
  if (!statement) return std::unexpected(sqlite::err_db(CONTESTO, statement.error()));
  auto passo = sqlite::avanza(statement->get());
  if (!passo) return std::unexpected(sqlite::err_db(CONTESTO, passo.error()));
  if (*passo == sqlite::Passo::Fine) return {};
  auto esito = sqlite::colonna_testo(statement->get(), 0);
  if (!esito) return std::unexpected(sqlite::err_db(CONTESTO, esito.error().testo()));
  if (*esito == "ok") return {};
  return std::unexpected(archivio_danneggiato(*esito));
}

StorageError chiave_non_corrispondente(const std::filesystem::path& percorso) {
  return StorageError::cifratura(fmt::format(
      "la chiave locale non corrisponde a quella dell'archivio dei documenti, che resta chiuso e non "
      "viene modificato. Ripristina la chiave con cui l'archivio è stato creato, oppure sposta altrove "
      "{} per cominciarne uno nuovo",
      percorso.filename().string()));
}

// How many documents the store holds and how many of their names the key opens.
struct LetturaNomi {
  std::uint64_t documenti = 0;
  std::uint64_t leggibili = 0;
};

std::expected<LetturaNomi, StorageError> leggi_nomi(sqlite3* connessione, const crypto::Chiave& chiave) {
  constexpr std::string_view CONTESTO = "lettura dei documenti per la verifica della chiave fallita";
  auto statement = sqlite::prepara(connessione, SQL_NOMI);
  if (!statement) return std::unexpected(sqlite::err_db(CONTESTO, statement.error()));
  LetturaNomi lettura;
  while (true) {
    auto passo = sqlite::avanza(statement->get());
    if (!passo) return std::unexpected(sqlite::err_db(CONTESTO, passo.error()));
    if (*passo == sqlite::Passo::Fine) return lettura;
    ++lettura.documenti;
    auto nome = sqlite::colonna_testo(statement->get(), 0);
    if (!nome) continue;
    auto chiaro = decifra_con_chiave(chiave, *nome);
    if (!chiaro) continue;
    crypto::azzera(*chiaro);
    ++lettura.leggibili;
  }
}

// Binds the store to the key, or refuses the key (see DocumentStore::apri). A store without a
// check value was written before the check existed, or is new: the key that reads most of its
// names is taken as the store's own, so that even a store where some documents were saved under
// a wrong key gets bound to the key of the majority; a tie goes to the key that opens it first.
std::expected<void, StorageError> verifica_chiave(sqlite3* connessione, const crypto::Chiave& chiave,
                                                  const std::filesystem::path& percorso) {
  auto verifica = leggi_impostazione(connessione, CHIAVE_VERIFICA);
  if (!verifica) {
    return std::unexpected(sqlite::err_db("lettura della verifica della chiave fallita", verifica.error()));
  }
  if (*verifica) {
    auto chiaro = decifra_con_chiave(chiave, **verifica);
    if (chiaro && *chiaro == TESTO_VERIFICA) return {};
    return std::unexpected(chiave_non_corrispondente(percorso));
  }

  auto nomi = leggi_nomi(connessione, chiave);
  if (!nomi) return std::unexpected(std::move(nomi.error()));
  if (nomi->documenti != 0 && nomi->leggibili * 2 < nomi->documenti) {
    return std::unexpected(chiave_non_corrispondente(percorso));
  }
  if (auto fatto =
          scrivi_impostazione(connessione, CHIAVE_VERIFICA, cifra_con_chiave(chiave, TESTO_VERIFICA));
      !fatto) {
    return std::unexpected(sqlite::err_db("scrittura della verifica della chiave fallita", fatto.error()));
  }
  return {};
}

}  // namespace

// --- lifetime --------------------------------------------------------------------------------

void DocumentStore::ChiudiConnessione::operator()(sqlite3* connessione) const {
  sqlite::dimentica(connessione);
  sqlite3_close_v2(connessione);
}

DocumentStore::DocumentStore(std::unique_ptr<sqlite3, ChiudiConnessione> connessione,
                             const crypto::Chiave& chiave)
    : connessione_(std::move(connessione)), chiave_(chiave) {}

DocumentStore::DocumentStore(DocumentStore&& altro) noexcept
    : connessione_(std::move(altro.connessione_)), chiave_(altro.chiave_) {
  crypto::azzera(altro.chiave_);
}

DocumentStore& DocumentStore::operator=(DocumentStore&& altro) noexcept {
  if (this != &altro) {
    connessione_ = std::move(altro.connessione_);
    chiave_ = altro.chiave_;
    crypto::azzera(altro.chiave_);
  }
  return *this;
}

DocumentStore::~DocumentStore() {
  crypto::azzera(chiave_);
}

std::expected<DocumentStore, StorageError> DocumentStore::apri(const std::filesystem::path& percorso,
                                                               const crypto::Chiave& chiave) {
  crea_file_privato(percorso);
  sqlite3* grezza = nullptr;
  const int esito = sqlite3_open_v2(
      percorso.c_str(), &grezza, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  std::unique_ptr<sqlite3, ChiudiConnessione> connessione(grezza);
  if (esito != SQLITE_OK) {
    return std::unexpected(
        StorageError::database("Impossibile aprire il database: " + sqlite::testo_errore(connessione.get())));
  }
  sqlite3_busy_timeout(connessione.get(), BUSY_TIMEOUT_MS);

  if (auto fatto = sqlite::esegui(connessione.get(), "PRAGMA secure_delete = 1"); !fatto) {
    return std::unexpected(StorageError::database("Impossibile attivare secure_delete: " + fatto.error()));
  }
  // A damaged file is refused before anything is written into it.
  if (auto integro = verifica_integrita(connessione.get()); !integro) return std::unexpected(integro.error());

  // One transaction from the schema to the key check: two processes opening a new store at once
  // cannot both see it empty and both decide, and a refused key leaves nothing written.
  sqlite::Transazione transazione(connessione.get());
  if (auto fatto = transazione.inizia(); !fatto) {
    return std::unexpected(sqlite::err_db("apertura transazione di inizializzazione fallita", fatto.error()));
  }
  if (auto fatto = sqlite::esegui(connessione.get(), SQL_CREA_DOCUMENTO); !fatto) {
    return std::unexpected(StorageError::database("Creazione schema fallita: " + fatto.error()));
  }
  if (auto fatto = inizializza(connessione.get()); !fatto) return std::unexpected(std::move(fatto.error()));
  if (auto fatto = verifica_chiave(connessione.get(), chiave, percorso); !fatto) {
    return std::unexpected(std::move(fatto.error()));
  }
  if (auto fatto = transazione.conferma(); !fatto) {
    return std::unexpected(sqlite::err_db("commit inizializzazione fallito", fatto.error()));
  }
  return DocumentStore(std::move(connessione), chiave);
}

std::optional<StorageError> DocumentStore::danno() const {
  if (!connessione_) return std::nullopt;
  auto testo = sqlite::danno(connessione_.get());
  if (!testo) return std::nullopt;
  return archivio_danneggiato(*testo);
}

std::expected<void, StorageError> DocumentStore::scrivibile() const {
  if (auto errore = danno()) return std::unexpected(std::move(*errore));
  return {};
}

// --- documents -------------------------------------------------------------------------------

std::expected<void, StorageError> DocumentStore::salva(const StoredDocument& d) {
  if (auto fatto = scrivibile(); !fatto) return fatto;
  const std::string nome_cifrato = cifra_stringa(d.nome);
  std::optional<std::string> cifrati[NUMERO_OPZIONALI];
  for (int i = 0; i < NUMERO_OPZIONALI; ++i) {
    if (const auto& testo = *testi_opzionali(d)[i]) cifrati[i] = cifra_stringa(*testo);
  }

  // The JSON writer stops the program on text that is not UTF-8; a caller's bad list is an error.
  for (const std::string& dizionario : d.dizionari) {
    if (const auto errato = utf8::primo_byte_non_valido(dizionario)) {
      return std::unexpected(StorageError::database(
          fmt::format("Serializzazione dizionari fallita: testo non UTF-8 dal byte {}", *errato)));
    }
  }
  const std::string dizionari = json::scrivi(json::Ordinato(d.dizionari));

  const std::int64_t num_pagine = static_cast<std::int64_t>(d.num_pagine);
  const sqlite::Parametro valori[] = {
      d.id,
      testo_database(d.stato),
      d.creato_il,
      d.modificato_il,
      d.lingua_analisi,
      dizionari,
      num_pagine,
      std::int64_t{d.pagine_stimate ? 1 : 0},
      nome_cifrato,
      sqlite::testo_o_null(cifrati[0]),
      sqlite::testo_o_null(cifrati[1]),
      sqlite::testo_o_null(cifrati[2]),
      sqlite::testo_o_null(cifrati[3]),
      sqlite::testo_o_null(cifrati[4]),
      sqlite::testo_o_null(cifrati[5]),
      sqlite::testo_o_null(cifrati[6]),
  };
  if (auto fatto = sqlite::esegui_con(connessione_.get(), SQL_SALVA, valori); !fatto) {
    return std::unexpected(StorageError::database("Salvataggio documento fallito: " + fatto.error()));
  }
  return {};
}

std::expected<StoredDocument, StorageError> DocumentStore::carica(std::string_view id) {
  constexpr std::string_view CONTESTO = "lettura del documento";
  auto statement = sqlite::prepara(connessione_.get(), SQL_CARICA);
  if (!statement) {
    return std::unexpected(StorageError::database("Preparazione query carica fallita: " + statement.error()));
  }
  sqlite3_stmt* s = statement->get();
  std::expected<sqlite::Passo, std::string> passo;
  if (auto legato = sqlite::lega_testo(s, 1, id); !legato) {
    passo = std::unexpected(std::move(legato.error()));
  } else {
    passo = sqlite::avanza(s);
  }
  if (!passo) return std::unexpected(classifica_errore(ErroreSqlite::sqlite(passo.error()), CONTESTO));
  if (*passo == sqlite::Passo::Fine) return std::unexpected(StorageError::non_trovato(std::string(id)));
  auto documento = leggi_documento_da_row(s, chiave_);
  if (!documento) return std::unexpected(classifica_errore(documento.error(), CONTESTO));
  return std::move(*documento);
}

std::expected<ElencoDocumenti, StorageError> DocumentStore::elenca() {
  constexpr std::string_view CONTESTO = "lettura di una riga dell'elenco";
  auto statement = sqlite::prepara(connessione_.get(), SQL_ELENCA);
  if (!statement) {
    return std::unexpected(StorageError::database("Preparazione query elenco fallita: " + statement.error()));
  }
  sqlite3_stmt* s = statement->get();
  ElencoDocumenti elenco;
  while (true) {
    auto passo = sqlite::avanza(s);
    if (!passo) return std::unexpected(classifica_errore(ErroreSqlite::sqlite(passo.error()), CONTESTO));
    if (*passo == sqlite::Passo::Fine) return elenco;
    auto documento = leggi_documento_da_row(s, chiave_);
    if (documento) {
      elenco.documenti.push_back(std::move(*documento));
    } else {
      elenco.illeggibili.push_back(
          {testo_o_vuoto(s, ID), testo_o_vuoto(s, MODIFICATO_IL), documento.error().testo()});
    }
  }
}

std::optional<std::string> avviso_illeggibili(std::span<const RigaIlleggibile> righe) {
  if (righe.empty()) return std::nullopt;
  std::string avviso =
      righe.size() == 1
          ? std::string("Un documento salvato non si legge e non compare nell'elenco: ")
          : fmt::format("{} documenti salvati non si leggono e non compaiono nell'elenco: ", righe.size());
  const std::size_t nominate = std::min(righe.size(), RIGHE_NOMINATE);
  for (std::size_t i = 0; i < nominate; ++i) {
    const RigaIlleggibile& riga = righe[i];
    if (i > 0) avviso += "; ";
    avviso += riga.id.empty() ? std::string("un documento senza identificativo leggibile")
                              : fmt::format("«{}»", riga.id);
    if (!riga.modificato_il.empty()) avviso += fmt::format(" (modificato il {})", riga.modificato_il);
    avviso += ": " + riga.causa;
  }
  if (righe.size() > nominate) avviso += fmt::format("; e altri {}", righe.size() - nominate);
  return su_una_riga(std::move(avviso));
}

std::expected<void, StorageError> DocumentStore::elimina(std::string_view id) {
  if (auto fatto = scrivibile(); !fatto) return fatto;
  const sqlite::Parametro valori[] = {id};
  if (auto fatto = sqlite::esegui_con(connessione_.get(), SQL_ELIMINA, valori); !fatto) {
    return std::unexpected(StorageError::database("Eliminazione documento fallita: " + fatto.error()));
  }
  return {};
}

std::expected<void, StorageError> DocumentStore::rinomina(std::string_view id, std::string_view nome) {
  if (auto fatto = scrivibile(); !fatto) return fatto;
  const std::string nome_cifrato = cifra_stringa(nome);
  const sqlite::Parametro valori[] = {nome_cifrato, id};
  if (auto fatto = sqlite::esegui_con(connessione_.get(), SQL_RINOMINA, valori); !fatto) {
    return std::unexpected(StorageError::database("Aggiornamento nome fallito: " + fatto.error()));
  }
  return {};
}

}  // namespace mirvessa::storage
