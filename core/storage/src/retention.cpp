// Retention and re-reading settings of the document store, on the store's connection.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>

#include <fmt/format.h>

#include "sqlite_risorse.h"
#include "storage/document_store.h"
#include "storage/rfc3339.h"

namespace mirvessa::storage {
namespace {

// Layout of the settings table and of the deletion log. Keys of `impostazione`:
//   retention_giorni             "7", "30", "90", "365" or "mai"
//   retention_ultima_esecuzione  decimal Unix seconds of the last run under a day-count policy
//   rilettura_prima_dell_uscita  "sempre" or "quando_serve"
//   verifica_chiave              a known text in the encrypted text form under the store's key
//                                (CHIAVE_VERIFICA, written and checked by DocumentStore::apri)
constexpr const char* SQL_CREA_TABELLE =
    "CREATE TABLE IF NOT EXISTS impostazione ("
    " chiave TEXT PRIMARY KEY,"
    " valore TEXT NOT NULL"
    ");"
    "CREATE TABLE IF NOT EXISTS registro_retention ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " eseguito_il INTEGER NOT NULL,"
    " cancellati INTEGER NOT NULL,"
    " politica_giorni INTEGER NOT NULL"
    ");";

constexpr std::string_view CHIAVE_RETENTION = "retention_giorni";
constexpr std::string_view CHIAVE_ULTIMA_ESECUZIONE = "retention_ultima_esecuzione";
constexpr std::string_view CHIAVE_RILETTURA = "rilettura_prima_dell_uscita";
// Not a number, so it can't be confused with a day count; retention() compares against it before
// trying to parse digits.
constexpr std::string_view VALORE_MAI = "mai";

constexpr std::string_view SQL_LEGGI_IMPOSTAZIONE = "SELECT valore FROM impostazione WHERE chiave = ?1";
// Replaces the value when the key is already there, so repeated saves keep one row per key.
constexpr std::string_view SQL_SCRIVI_IMPOSTAZIONE =
    "INSERT INTO impostazione (chiave, valore) VALUES (?1, ?2) "
    "ON CONFLICT(chiave) DO UPDATE SET valore = excluded.valore";
// Deliberately without an ON CONFLICT clause: inizializza uses it after finding no policy, and a
// row that has appeared since then makes the insert fail on the primary key instead of being
// overwritten.
constexpr std::string_view SQL_SCRIVI_PREDEFINITA =
    "INSERT INTO impostazione (chiave, valore) VALUES (?1, ?2)";
constexpr std::string_view SQL_CONTA_DOCUMENTI = "SELECT COUNT(*) FROM documento";
constexpr std::string_view SQL_DATE_DOCUMENTI = "SELECT id, creato_il FROM documento";
constexpr std::string_view SQL_CANCELLA = "DELETE FROM documento WHERE id = ?1";
constexpr std::string_view SQL_REGISTRA =
    "INSERT INTO registro_retention (eseguito_il, cancellati, politica_giorni) VALUES (?1, ?2, ?3)";
// On an empty log SUM and MAX are both NULL: the sum becomes 0, while the time stays NULL so that
// leggi_registro can report that no deletion has taken place.
constexpr std::string_view SQL_RIEPILOGO =
    "SELECT COALESCE(SUM(cancellati), 0), MAX(eseguito_il) FROM registro_retention";

constexpr std::array<std::string_view, 3> NOMI_TIPI = {"non_scelta", "giorni", "mai"};
// nome_politica indexes this by enumerator value, so the order must follow PoliticaRilettura. The
// same words are stored in the database: after a change of "quando_serve", rows already saved with
// it would be read as Sempre.
constexpr std::array<std::string_view, 2> NOMI_RILETTURA = {"sempre", "quando_serve"};

using sqlite::err_db;

// Binds the key as ?1 and the value as ?2, the order that both the upsert and the plain insert
// expect.
std::expected<void, std::string> scrivi(sqlite3* connessione, std::string_view sql, std::string_view chiave,
                                        std::string_view valore) {
  const sqlite::Parametro valori[] = {chiave, valore};
  return sqlite::esegui_con(connessione, sql, valori);
}

// Digits only after at most one leading sign; `segno_meno` admits "-" as well as "+".
bool solo_cifre_con_segno(std::string_view testo, bool segno_meno) {
  if (!testo.empty() && (testo.front() == '+' || (segno_meno && testo.front() == '-')))
    testo.remove_prefix(1);
  // An empty text or a lone sign fails here, so leggi_decimale can look at the first character
  // without checking for emptiness.
  return !testo.empty() &&
         std::all_of(testo.begin(), testo.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Strict decimal parser for stored settings: the whole text must be a number that fits `Intero`.
// As std::uint32_t, "30" and "+30" give 30, while "-5", "30 " and "4294967296" give nullopt; as
// std::int64_t, "-5" is accepted.
template <typename Intero>
std::optional<Intero> leggi_decimale(std::string_view testo) {
  if (!solo_cifre_con_segno(testo, std::is_signed_v<Intero>)) return std::nullopt;
  // std::from_chars takes a minus sign for signed types but never a plus, so the plus is removed
  // first.
  if (testo.front() == '+') testo.remove_prefix(1);
  Intero valore{};
  const auto [fine, errore] = std::from_chars(testo.data(), testo.data() + testo.size(), valore);
  // Overflow shows up only in the error code; the digits themselves have already passed the check
  // above.
  if (errore != std::errc() || fine != testo.data() + testo.size()) return std::nullopt;
  return valore;
}

bool giorni_ammessi(std::uint32_t giorni) {
  return std::ranges::find(GIORNI_AMMESSI, giorni) != std::end(GIORNI_AMMESSI);
}

// COUNT(*) yields exactly one row even for an empty table, so only a failed step is checked, not
// the end of the rows.
std::expected<std::int64_t, std::string> conta_documenti(sqlite3* connessione) {
  auto statement = sqlite::prepara(connessione, SQL_CONTA_DOCUMENTI);
  if (!statement) return std::unexpected(std::move(statement.error()));
  if (auto passo = sqlite::avanza(statement->get()); !passo) return std::unexpected(std::move(passo.error()));
  auto numero = sqlite::colonna_intero(statement->get(), 0);
  if (!numero) return std::unexpected(numero.error().testo());
  return *numero;
}

// Sum of the deletions (a negative sum counts as none) and time of the last one.
std::expected<RiepilogoRetention, std::string> leggi_registro(sqlite3* connessione) {
  auto statement = sqlite::prepara(connessione, SQL_RIEPILOGO);
  if (!statement) return std::unexpected(std::move(statement.error()));
  sqlite3_stmt* s = statement->get();
  // An aggregate without GROUP BY gives one row even when the log is empty, so the columns can be
  // read after a single step.
  if (auto passo = sqlite::avanza(s); !passo) return std::unexpected(std::move(passo.error()));
  auto somma = sqlite::colonna_intero(s, 0);
  if (!somma) return std::unexpected(somma.error().testo());
  auto massimo = sqlite::colonna_intero_opzionale(s, 1);
  if (!massimo) return std::unexpected(massimo.error().testo());
  RiepilogoRetention riepilogo;
  riepilogo.totale_cancellati = *somma > 0 ? static_cast<std::uint64_t>(*somma) : 0;
  riepilogo.ultima_cancellazione = *massimo;
  return riepilogo;
}

}  // namespace

// --- JSON ------------------------------------------------------------------------------------

std::string_view nome_politica(PoliticaRilettura politica) {
  return NOMI_RILETTURA[static_cast<std::size_t>(politica)];
}

std::span<const std::string_view> varianti_json(PoliticaRilettura) {
  return NOMI_RILETTURA;
}

std::span<const std::string_view> varianti_json(Retention::Tipo) {
  return NOMI_TIPI;
}

}  // namespace mirvessa::storage

namespace mirvessa::json {

using storage::Retention;

// The day count is written only for Giorni; for the other kinds the field is left out, just as the
// reader takes 0 for them without looking for one.
Ordinato Codifica<Retention>::scrivi(const Retention& retention) {
  Ordinato oggetto = Ordinato::object();
  oggetto["tipo"] = a_json(retention.tipo);
  if (retention.tipo == Retention::Tipo::Giorni) oggetto["giorni"] = retention.giorni;
  return oggetto;
}

// Accepts two shapes: an array holding the kind and, for Giorni, the day count after it, or a
// value read by field names. Whether the number of days is an allowed one is not decided here;
// imposta_retention checks that before storing it.
std::expected<Retention, JsonError> Codifica<Retention>::leggi(const Valore& valore) {
  Retention::Tipo tipo = Retention::Tipo::NonScelta;
  if (valore.tipo() == Tipo::Array) {
    if (valore.elementi().empty()) return std::unexpected(JsonError("missing field `tipo`", valore.fine()));
    auto letto = SoloNome<Retention::Tipo>::leggi(valore.elementi().front());
    if (!letto) return std::unexpected(std::move(letto.error()));
    tipo = *letto;
    // The length must match exactly: ["giorni", 30] has the two elements required, while ["mai",
    // 30] is refused for having one too many.
    const std::size_t attesi = tipo == Retention::Tipo::Giorni ? 2 : 1;
    if (valore.elementi().size() != attesi) {
      return std::unexpected(lunghezza_non_valida(valore, valore.elementi().size(),
                                                  fmt::format("tagged variant with {} elements", attesi)));
    }
    if (tipo != Retention::Tipo::Giorni) return Retention{tipo, 0};
    auto giorni = leggi_u32(valore.elementi()[1]);
    if (!giorni) return std::unexpected(giorni.error());
    return Retention::per_giorni(*giorni);
  }
  // The value is read twice: first for the kind alone, then for the day count only when the kind
  // is Giorni, so the other kinds don't need that field.
  auto etichetta = json::leggi<storage::EtichettaRetention>(valore);
  if (!etichetta) return std::unexpected(std::move(etichetta.error()));
  if (etichetta->tipo != Retention::Tipo::Giorni) return Retention{etichetta->tipo, 0};
  auto giorni = json::leggi<storage::GiorniRetention>(valore);
  if (!giorni) return std::unexpected(std::move(giorni.error()));
  return Retention::per_giorni(giorni->giorni);
}

}  // namespace mirvessa::json

namespace mirvessa::storage {

// --- store operations ------------------------------------------------------------------------

std::expected<std::optional<std::string>, std::string> leggi_impostazione(sqlite3* connessione,
                                                                          std::string_view chiave) {
  // Keeps three outcomes apart: an error when the database fails, nullopt when the key has no row,
  // and the text otherwise. Callers rely on this to fall back to defaults only for a missing
  // setting, not for a failed read.
  auto statement = sqlite::prepara(connessione, SQL_LEGGI_IMPOSTAZIONE);
  if (!statement) return std::unexpected(std::move(statement.error()));
  sqlite3_stmt* s = statement->get();
  if (auto legato = sqlite::lega_testo(s, 1, chiave); !legato)
    return std::unexpected(std::move(legato.error()));
  auto passo = sqlite::avanza(s);
  if (!passo) return std::unexpected(std::move(passo.error()));
  if (*passo == sqlite::Passo::Fine) return std::nullopt;
  auto valore = sqlite::colonna_testo(s, 0);
  if (!valore) return std::unexpected(valore.error().testo());
  return std::move(*valore);
}

std::expected<void, std::string> scrivi_impostazione(sqlite3* connessione, std::string_view chiave,
                                                     std::string_view valore) {
  return scrivi(connessione, SQL_SCRIVI_IMPOSTAZIONE, chiave, valore);
}

// The tables must exist before the policy is read. The default is written only when no policy row
// exists and there are no documents, so reopening a store leaves an earlier choice alone.
std::expected<void, StorageError> inizializza(sqlite3* connessione) {
  if (auto fatto = sqlite::esegui(connessione, SQL_CREA_TABELLE); !fatto) {
    return std::unexpected(err_db("creazione tabelle retention fallita", fatto.error()));
  }
  auto politica = leggi_impostazione(connessione, CHIAVE_RETENTION);
  if (!politica) return std::unexpected(err_db("lettura politica fallita", politica.error()));
  // The presence of the row is enough, whatever its text: an unreadable value is kept here and
  // treated as no choice by retention().
  if (*politica) return {};

  auto conteggio = conta_documenti(connessione);
  if (!conteggio) return std::unexpected(err_db("conteggio documenti fallito", conteggio.error()));
  // A store that already holds documents waits for an explicit choice.
  if (*conteggio != 0) return {};

  if (auto fatto =
          scrivi(connessione, SQL_SCRIVI_PREDEFINITA, CHIAVE_RETENTION, std::to_string(GIORNI_PREDEFINITI));
      !fatto) {
    return std::unexpected(err_db("scrittura politica predefinita fallita", fatto.error()));
  }
  return {};
}

// Turns the stored text into a policy: no row gives non_scelta, "mai" gives mai, and a number
// counts only if it is in GIORNI_AMMESSI. applica_retention calls this inside its transaction, so
// it must not open one of its own.
std::expected<Retention, StorageError> DocumentStore::retention() {
  auto valore = leggi_impostazione(connessione_.get(), CHIAVE_RETENTION);
  if (!valore) return std::unexpected(err_db("lettura politica fallita", valore.error()));
  if (!*valore) return Retention::non_scelta();
  if (**valore == VALORE_MAI) return Retention::mai();
  const auto giorni = leggi_decimale<std::uint32_t>(**valore);
  // An unreadable stored value counts as no choice: nothing is deleted until the user chooses.
  if (giorni && giorni_ammessi(*giorni)) return Retention::per_giorni(*giorni);
  return Retention::non_scelta();
}

std::expected<void, StorageError> DocumentStore::imposta_retention(const Retention& politica) {
  if (auto fatto = scrivibile(); !fatto) return fatto;
  std::string valore;
  switch (politica.tipo) {
    case Retention::Tipo::NonScelta:
      // "Not chosen" is a state to read, not to save: once a choice is stored, this method can
      // replace it but not take it back.
      return std::unexpected(StorageError::database("la conservazione va scelta esplicitamente"));
    case Retention::Tipo::Giorni:
      // The same test as in retention(), so a day count accepted here is also recognised when read
      // back.
      if (!giorni_ammessi(politica.giorni)) {
        return std::unexpected(StorageError::database(
            fmt::format("durata di conservazione non ammessa: {} giorni", politica.giorni)));
      }
      valore = std::to_string(politica.giorni);
      break;
    case Retention::Tipo::Mai:
      valore = VALORE_MAI;
      break;
  }
  if (auto fatto = scrivi_impostazione(connessione_.get(), CHIAVE_RETENTION, valore); !fatto) {
    return std::unexpected(err_db("salvataggio politica fallito", fatto.error()));
  }
  return {};
}

// Shared by the preview and the real run, so both apply the same rules. It only reads: expired ids
// go into the list, and documents with an unreadable date or under protection are just counted.
// `ora` is in Unix seconds, and `protetti` holds document ids.
std::expected<ElencoScaduti, StorageError> DocumentStore::scaduti(std::uint32_t giorni, std::int64_t ora,
                                                                  std::span<const std::string> protetti) {
  auto statement = sqlite::prepara(connessione_.get(), SQL_DATE_DOCUMENTI);
  if (!statement) return std::unexpected(err_db("preparazione query retention fallita", statement.error()));
  constexpr std::string_view CONTESTO_RIGA = "lettura riga retention fallita";
  // At most 2^32 days: far from overflowing once added to a four-digit year's timestamp.
  const std::int64_t durata = std::int64_t{giorni} * SECONDI_AL_GIORNO;

  ElencoScaduti elenco;
  while (true) {
    auto passo = sqlite::avanza(statement->get());
    if (!passo) return std::unexpected(err_db(CONTESTO_RIGA, passo.error()));
    if (*passo == sqlite::Passo::Fine) return elenco;
    auto id = sqlite::colonna_testo(statement->get(), 0);
    if (!id) return std::unexpected(err_db(CONTESTO_RIGA, id.error().testo()));
    auto creato_il = sqlite::colonna_testo(statement->get(), 1);
    if (!creato_il) return std::unexpected(err_db(CONTESTO_RIGA, creato_il.error().testo()));

    const auto creazione = secondi_unix_rfc3339(*creato_il);
    // Without a valid date the age is unknown, so the document is kept. This comes before the
    // protection check: a protected document with a bad date counts only as non_valutabili.
    if (!creazione) {
      ++elenco.non_valutabili;
      continue;
    }
    // Expired strictly after the whole period; a document dated in the future is kept.
    if (ora <= *creazione + durata) continue;
    // Reached only by documents already expired, so protetti_saltati counts those that protection
    // really saved, not every id in `protetti`. The search is linear for each expired document.
    if (std::ranges::find(protetti, *id) != protetti.end()) {
      ++elenco.protetti_saltati;
      continue;
    }
    elenco.id.push_back(std::move(*id));
  }
}

// Takes the day count as an argument instead of reading the stored policy, so a duration can be
// tried before it is saved. It needs no write access and opens no transaction; documents added or
// removed afterwards can make the real run delete a different number.
std::expected<std::uint64_t, StorageError> DocumentStore::anteprima_retention(
    std::uint32_t giorni, std::int64_t ora, std::span<const std::string> protetti) {
  auto elenco = scaduti(giorni, ora, protetti);
  if (!elenco) return std::unexpected(std::move(elenco.error()));
  return elenco->id.size();
}

// Runs the stored policy once: lock, read policy, collect ids, delete, log, note the time, commit,
// then compact. The deletions, their log row and the run time belong to one transaction, so they
// take effect together at conferma.
std::expected<EsitoRetention, StorageError> DocumentStore::applica_retention(
    std::int64_t ora, std::span<const std::string> protetti) {
  if (auto fatto = scrivibile(); !fatto) return std::unexpected(std::move(fatto.error()));
  sqlite3* connessione = connessione_.get();
  sqlite::Transazione transazione(connessione);
  if (auto fatto = transazione.inizia(); !fatto) {
    return std::unexpected(err_db("apertura transazione retention fallita", fatto.error()));
  }
  // The policy and the expired documents are read under the transaction's lock: what another
  // connection changed before it is seen, and nothing can change between reading and deleting.
  auto politica = retention();
  if (!politica) return std::unexpected(std::move(politica.error()));
  EsitoRetention esito;
  esito.politica = *politica;
  // Without a day count there is nothing to expire: the result carries only the policy, and
  // neither the log nor the last-run time is touched.
  if (politica->tipo != Retention::Tipo::Giorni) return esito;

  auto elenco = scaduti(politica->giorni, ora, protetti);
  if (!elenco) return std::unexpected(std::move(elenco.error()));
  // A log row is written only when something was deleted. That is why MAX(eseguito_il) gives the
  // last deletion and not the last run.
  if (!elenco->id.empty()) {
    for (const std::string& id : elenco->id) {
      const sqlite::Parametro valori[] = {id};
      if (auto fatto = sqlite::esegui_con(connessione, SQL_CANCELLA, valori); !fatto) {
        return std::unexpected(err_db("cancellazione per retention fallita", fatto.error()));
      }
    }
    // One row for the whole run, in the order of SQL_REGISTRA: time, number deleted, policy in
    // days. Three expired documents under a 30-day policy add a row with 3 and 30.
    const sqlite::Parametro valori[] = {ora, static_cast<std::int64_t>(elenco->id.size()),
                                        std::int64_t{politica->giorni}};
    auto registrato = sqlite::esegui_con(connessione, SQL_REGISTRA, valori);
    if (!registrato)
      return std::unexpected(err_db("scrittura registro retention fallita", registrato.error()));
  }
  // Written even when nothing expired, so that a run without deletions still counts as done. It
  // stays before the commit to be saved together with the deletions.
  if (auto fatto = scrivi_impostazione(connessione, CHIAVE_ULTIMA_ESECUZIONE, std::to_string(ora)); !fatto) {
    return std::unexpected(err_db("scrittura ultima esecuzione fallita", fatto.error()));
  }
  if (auto fatto = transazione.conferma(); !fatto) {
    return std::unexpected(err_db("commit retention fallito", fatto.error()));
  }

  // SQLite refuses VACUUM inside a transaction, so this waits for the commit. By then the
  // deletions are final: a failed compaction is reported through `compattato` and does not turn
  // the run into an error.
  if (!elenco->id.empty()) {
    // secure_delete has already overwritten the deleted rows in place; VACUUM also gives the
    // freed pages back, so the file no longer holds them at all.
    esito.compattato = sqlite::esegui(connessione, "VACUUM").has_value();
    (void)sqlite::esegui(connessione, "PRAGMA wal_checkpoint(TRUNCATE)");
  }
  esito.cancellati = elenco->id.size();
  esito.non_valutabili = elenco->non_valutabili;
  esito.protetti_saltati = elenco->protetti_saltati;
  return esito;
}

// Joins two sources: the log gives the total and the last deletion, the settings table gives the
// last run. After a run that deletes nothing, ultima_esecuzione moves forward while
// ultima_cancellazione stays where it was.
std::expected<RiepilogoRetention, StorageError> DocumentStore::riepilogo_retention() {
  auto registro = leggi_registro(connessione_.get());
  if (!registro) return std::unexpected(err_db("lettura registro fallita", registro.error()));
  RiepilogoRetention riepilogo = *registro;

  auto ultima = leggi_impostazione(connessione_.get(), CHIAVE_ULTIMA_ESECUZIONE);
  if (!ultima) return std::unexpected(err_db("lettura ultima esecuzione fallita", ultima.error()));
  // A stored time that is not a whole decimal number gives nullopt, not an error, so the rest of
  // the summary is still returned.
  if (*ultima) riepilogo.ultima_esecuzione = leggi_decimale<std::int64_t>(**ultima);
  return riepilogo;
}

// Only the exact stored name of QuandoServe selects it; a missing row or any other text gives
// Sempre. A failed read is still an error and does not pass for the default.
std::expected<PoliticaRilettura, StorageError> DocumentStore::politica_rilettura() {
  auto valore = leggi_impostazione(connessione_.get(), CHIAVE_RILETTURA);
  if (!valore) return std::unexpected(err_db("lettura politica di rilettura fallita", valore.error()));
  if (*valore && **valore == nome_politica(PoliticaRilettura::QuandoServe))
    return PoliticaRilettura::QuandoServe;
  return PoliticaRilettura::Sempre;
}

std::expected<PoliticaRilettura, StorageError> DocumentStore::imposta_politica_rilettura(
    PoliticaRilettura politica) {
  if (auto fatto = scrivibile(); !fatto) return std::unexpected(std::move(fatto.error()));
  // Read before the write because the method returns the policy that was in force until now;
  // afterwards it would return the new one. If this read fails, nothing is written.
  auto precedente = politica_rilettura();
  if (!precedente) return std::unexpected(std::move(precedente.error()));
  if (auto fatto = scrivi_impostazione(connessione_.get(), CHIAVE_RILETTURA, nome_politica(politica));
      !fatto) {
    return std::unexpected(err_db("salvataggio politica di rilettura fallito", fatto.error()));
  }
  return *precedente;
}

}  // namespace mirvessa::storage
