// The managed states that the commands share, apart from the storage (storage_state.h) and the
// recogniser (stato_ner.h). Each guards its data with its own lock; none of them is copyable,
// since there is one of each per program.
//
// Several of them are held here in the form that start-up needs now. The AI assistant's state is
// in ai_approvazione.h.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "desktop/ai_approvazione.h"
#include "desktop/sessioni.h"
#include "dictionaries/dizionario.h"
#include "pseudonymization/mapping.h"
#include "shared_types/entity.h"
#include "storage/chiave_locale.h"

namespace mirvessa::desktop {

// What the audit log records about a mapping or session, and the changes of the user's choices
// that the log must show.
enum class EventoAudit {
  MappingCreato,
  RipristinoRiuscito,
  RipristinoNegato,
  RipristinoErrore,
  MappingEliminato,
  EliminazioneNegata,
  MappingScaduto,
  RevisioneArgomentiConfermata,
  PoliticaRiletturaCambiata,
};

// The name the log writes for an event ("mapping_creato", ...).
std::string_view nome_evento(EventoAudit evento);
// The outcome the log writes beside it: "ok", "negato" or "errore".
std::string_view esito_evento(EventoAudit evento);

// The hash-chained audit log of the mappings and sessions. It is an interface so that the
// commands that write to it can be tested with a recording log.
class RegistroAudit {
 public:
  virtual ~RegistroAudit() = default;

  // Opens the file log kept in `cartella` (registro_audit.h), creating the directory. The error
  // is the system's text for the start-up line.
  static std::expected<std::unique_ptr<RegistroAudit>, std::string> apri(
      const std::filesystem::path& cartella);

  // The directory of the log's files; none for a log that keeps no files.
  virtual std::optional<std::filesystem::path> cartella() const { return std::nullopt; }

  // One record of `evento` about a mapping or session, named by the first 8 bytes of the SHA-256
  // of `identificativo`. A failed write goes to standard error and never reaches the caller.
  virtual void registra(EventoAudit evento, std::string_view identificativo) = 0;

  // One record with the given mapping field, the topic list (the key is written whenever a list
  // is given, also an empty one) and an optional value. The error is the input/output error.
  virtual std::expected<void, std::string> scrivi(EventoAudit evento, std::string_view mapping,
                                                  const std::optional<std::vector<std::string>>& argomenti,
                                                  const std::optional<std::string>& valore) = 0;

  // The record of a change of the re-reading policy ("-" as mapping, the new policy as value).
  // A failed write goes to standard error and never reaches the caller.
  void registra_politica_rilettura(std::string_view valore);
};

// The protection sessions (sessioni.h) and the cell of the audit log, which every writer of
// audit records takes from here.
class SessionState {
 public:
  static constexpr std::chrono::seconds DURATA_SESSIONE{86'400};

  explicit SessionState(OrologioMonotono orologio = std::chrono::steady_clock::now);
  SessionState(const SessionState&) = delete;
  SessionState& operator=(const SessionState&) = delete;
  ~SessionState();

  // Puts an opened log in the empty cell; a log offered when one is already there is dropped.
  void imposta_registro(std::unique_ptr<RegistroAudit> registro);
  bool ha_registro();
  // Runs `uso` on the log under the cell's lock; false, without running it, when no log was opened.
  template <class Uso>
  bool con_registro(Uso&& uso) {
    std::lock_guard blocco(mutex_registro_);
    if (!registro_) return false;
    uso(*registro_);
    return true;
  }
  // One record about `identificativo`; nothing when no log was opened.
  void registra(EventoAudit evento, std::string_view identificativo);

  // A new session holding `mapping`, whose entries are wiped when this returns, whatever the
  // outcome. Sessions older than their lifetime are removed first ("mapping_scaduto" each),
  // then the new one is recorded ("mapping_creato"). Gives the session id, wiped when dropped.
  std::expected<storage::TestoSegreto, std::string> crea(pseudonymization::EntityMapping& mapping);
  // The clear mapping of a live session; the caller wipes it after use (azzera_mapping). The
  // session stays and can be used again. Records "ripristino_riuscito", "ripristino_negato",
  // "mapping_scaduto" (the session is then removed) or "ripristino_errore".
  std::expected<pseudonymization::EntityMapping, ErroreSessione> ripristina(std::string_view id_sessione);
  // True when a session exists under the identifier and the token matches, whatever its age.
  // Records nothing and removes nothing.
  bool e_utilizzabile(std::string_view id_sessione);
  // Removes the session, whatever its age ("mapping_eliminato"); false, with
  // "eliminazione_negata", when there is none under the identifier or the token does not match.
  bool elimina(std::string_view id_sessione);

 private:
  using Mappa = std::unordered_map<std::string, std::unique_ptr<SessioneProtezione>, HashIdentificativo,
                                   std::equal_to<>>;

  // The token check, with the map's lock held: an unknown identifier costs the same digest
  // work as a wrong token for a known one.
  bool verifica(std::string_view identificativo, std::string_view token) const;
  bool scaduta(const SessioneProtezione& sessione, std::chrono::steady_clock::time_point ora) const;

  OrologioMonotono orologio_;
  std::mutex mutex_registro_;
  std::unique_ptr<RegistroAudit> registro_;
  // Lock order: the sessions, then the log (the purge writes its records under the map's lock).
  std::mutex mutex_sessioni_;
  Mappa sessioni_;
};

using dictionaries::Dictionary;
using dictionaries::DictionaryInfo;
using dictionaries::DictionarySet;

class Applicazione;

class DictionaryState {
 public:
  DictionaryState() = default;
  DictionaryState(const DictionaryState&) = delete;
  DictionaryState& operator=(const DictionaryState&) = delete;

  // Loads, opens and verifies the packs of MIRVESSA_DICTIONARIES_DIR (or of "dictionaries" in
  // the resource directory), compiles them and keeps them sorted by name, with the trusted keys
  // of the run-time settings and the opening key of MIRVESSA_DICTIONARIES_KEY. Every skipped
  // pack, the count and the state of the name recogniser are lines on standard error; never
  // fails the caller. Touches the loaded list only, under its lock, at the end.
  void carica(Applicazione& applicazione);
  // The active list from the saved ids (none: no settings could be read, and every loaded id
  // becomes active, in the loaded order): saved ids of loaded dictionaries, in saved order,
  // repeats kept. Takes one lock at a time and writes nothing back.
  void ripristina_selezione(const std::optional<std::vector<std::string>>& salvati);

  // The loaded dictionaries' descriptions, in the loaded order, `enabled` when their id is active.
  std::vector<DictionaryInfo> elenca();
  // Makes active the ids that name a loaded dictionary, in the given order, repeats kept, and
  // gives them. One lock at a time.
  std::vector<std::string> scegli(const std::vector<std::string>& ids);

  std::vector<std::string> attivi();
  std::size_t numero_caricati();

  // Replaces the loaded packs (the loader does it once at start; tests put stand-ins in by hand).
  void imposta_caricati(std::vector<std::pair<DictionaryInfo, Dictionary>> caricati);
  // Replaces the active list with the ids as given.
  void imposta_attivi(std::vector<std::string> attivi);

  // Runs `uso(caricati, attivi)` with both locks held, taken in their order and released in the
  // reverse one.
  template <class Uso>
  decltype(auto) con_caricati_e_attivi(Uso&& uso) {
    std::lock_guard blocco_caricati(mutex_caricati_);
    std::lock_guard blocco_attivi(mutex_attivi_);
    return std::forward<Uso>(uso)(std::as_const(caricati_), std::as_const(attivi_));
  }

 private:
  // Lock order when both are needed: the loaded packs, then the active ids.
  std::mutex mutex_caricati_;
  std::vector<std::pair<DictionaryInfo, Dictionary>> caricati_;
  std::mutex mutex_attivi_;
  std::vector<std::string> attivi_;
};

class RetentionState {
 public:
  static constexpr std::chrono::seconds PAUSA{3'600};

  RetentionState() = default;
  RetentionState(const RetentionState&) = delete;
  RetentionState& operator=(const RetentionState&) = delete;
  // Stops the schedule: its thread must not outlive the states it works on.
  ~RetentionState() { ferma(); }

  // The document open in the interface, which the retention pass must not delete.
  void segnala_in_uso(std::string_view id);
  std::optional<std::string> in_uso();

  // Starts the thread that runs `passata` at once, then PAUSA after the end of each run, until
  // `ferma`. A second call while it runs does nothing. The error is the system's text.
  std::expected<void, std::string> avvia(std::function<void()> passata);
  // Wakes the waiting thread and joins it (a run in progress ends first). Idempotent.
  void ferma();

 private:
  std::mutex mutex_;
  std::optional<std::string> in_uso_;
  // The schedule's own lock, never held while a run works.
  std::mutex mutex_pianificazione_;
  std::condition_variable sveglia_;
  bool fermata_ = false;
  std::mutex mutex_filo_;
  std::thread filo_;
};

namespace retention {
// Starts the retention thread of the application (retention.h: a pass at once, then hourly;
// each pass's line on standard error) and returns at once. A thread that cannot be created
// ends the program ("failed to spawn thread: ...").
void avvia_pianificazione(Applicazione& applicazione);
}  // namespace retention

}  // namespace mirvessa::desktop
