// The command table. A command's handler is named in its row; a row with nullptr answers that
// the command is not available in this version.
#include "desktop/dispatcher.h"

#include "desktop/carica_documento.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <array>

#include "comandi_dizionari.h"
#include "comandi_flusso.h"
#include "comandi_vocabolario.h"
#include "desktop/aggiornamenti.h"
#include "desktop/ai_comandi.h"
#include "desktop/attestazione.h"
#include "desktop/controllo_finale.h"
#include "desktop/esportazione.h"
#include "desktop/logo.h"
#include "desktop/registro_audit.h"
#include "desktop/retention.h"
#include "desktop/rilettura.h"
#include "desktop/rilevamento.h"

namespace mirvessa::desktop {

namespace {

using T = TipoArgomento;
using E = Esecuzione;

// The answer is whatever the storage object reports at the time of the call. list_documents hands
// its warning, or the lack of one, to that same object, so a listing run earlier can bear on what
// is answered here.
Esito storage_status(Applicazione& applicazione, const Argomenti&) {
  return applicazione.storage().stato();
}

// Takes its arguments by value, unlike the handlers around it that take a const reference: it has
// to own the text to be able to destroy it before returning. It also returns a Risposta instead of
// an Esito, which is why its row fills the fifth column and leaves the fourth null.
Risposta scan_leak_comando(Applicazione& applicazione, Argomenti argomenti) {
  // The scan has to finish before the block below, which moves the arguments away and destroys
  // them. A reference to the text kept from here would dangle after that block.
  const LeakScanSummary sommario = scan_leak(applicazione, argomenti.get<std::string>(0));
  // The text is let go, and what the scan freed goes back to the system, before the answer is
  // written: the findings hold copies of what they found.
  { const Argomenti finiti = std::move(argomenti); }
#if defined(__GLIBC__)
  ::malloc_trim(0);
#endif
  // Only the summary may be used from here on, since argomenti has been moved from.
  return scrivi_json(sommario);
}

// Adapts a plain function to the handler signature by wrapping its result in a JSON value; no
// error is produced at this level.
Esito conferma_revisione_argomenti_comando(Applicazione& applicazione, const Argomenti& argomenti) {
  return json::Ordinato(conferma_revisione_argomenti(applicazione, argomenti.get<std::string>(0)));
}

// Indexes 0 to 3 follow the order of A_EXPORT: text, title, format, path. All four are strings, so
// reordering the array without changing these calls would still compile and would swap the values
// silently.
Esito export_document_comando(Applicazione& applicazione, const Argomenti& argomenti) {
  // The final check and the writers are locals that end with this call, so export_document must
  // not keep a reference to either.
  ControlloFinaleDelProgramma controllo(applicazione);
  ScrittoriDelProgramma scrittori;
  return export_document(applicazione, controllo, scrittori, argomenti.get<std::string>(0),
                         argomenti.get<std::string>(1), argomenti.get<std::string>(2),
                         argomenti.get<std::string>(3));
}

// C++ has no zero-length arrays, so this one holds a single dummy entry that exists only to be cut
// off by the span below.
constexpr Argomento NESSUNO[] = {{"", T::Testo}};
// first(0) turns the one-entry array into a span of size 0, so the dummy is never seen as an
// argument of a command.
constexpr std::span<const Argomento> SENZA_ARGOMENTI = std::span(NESSUNO).first(0);

// In these arrays the position of an entry is the index its handler passes to get, and the kind
// must suit the type asked for there. With A_RENAME, for example, rename_stored_document reads the
// id at 0 and the name at 1.
constexpr Argomento A_PATH[] = {{"path", T::Testo}};
constexpr Argomento A_TEXT[] = {{"text", T::Testo}};
constexpr Argomento A_FRESCHEZZA[] = {{"text", T::Testo}, {"coverage", T::Copertura}};
// The mode is declared as free text: protect_text itself refuses anything but "anonymize" and
// "pseudonymize".
constexpr Argomento A_PROTECT[] = {{"text", T::Testo}, {"entities", T::Entita}, {"mode", T::Testo}};
// The mapping is optional because restore_response falls back on the live session when it is
// absent or blank.
constexpr Argomento A_RESTORE[] = {
    {"responseText", T::Testo}, {"sessionId", T::Testo}, {"mappingCifrato", T::TestoOpzionale}};
constexpr Argomento A_SESSION[] = {{"sessionId", T::Testo}};
constexpr Argomento A_DOC[] = {{"doc", T::Documento}};
// Shared by three rows, two for stored documents and one for vocabulary terms, so a change here
// reaches all of them.
constexpr Argomento A_ID[] = {{"id", T::Testo}};
constexpr Argomento A_RENAME[] = {{"id", T::Testo}, {"name", T::Testo}};
constexpr Argomento A_EXPORT[] = {
    {"text", T::Testo}, {"title", T::Testo}, {"format", T::Testo}, {"path", T::Testo}};
constexpr Argomento A_PROTECTED[] = {{"protectedText", T::Testo}};
constexpr Argomento A_ATTESTAZIONE[] = {{"percorsoDocumento", T::Testo}, {"percorsoAttestazione", T::Testo},
                                        {"formato", T::Testo},           {"daOcr", T::Flag},
                                        {"revisionato", T::Flag},        {"entities", T::Entita}};
constexpr Argomento A_IDS[] = {{"ids", T::ListaTesti}};
constexpr Argomento A_NUOVA_VOCE[] = {{"voce", T::NuovaVoce}};
constexpr Argomento A_VOCE[] = {{"voce", T::VoceVocabolario}};
constexpr Argomento A_ABILITA[] = {{"id", T::Testo}, {"enabled", T::Flag}};
constexpr Argomento A_SUGGERISCI[] = {{"text", T::Testo}, {"max", T::Conteggio}};
constexpr Argomento A_RETENTION[] = {{"politica", T::Retention}};
constexpr Argomento A_GIORNI[] = {{"giorni", T::U32}};
constexpr Argomento A_RILETTURA[] = {{"politica", T::PoliticaRilettura}};
constexpr Argomento A_DESTINAZIONE[] = {{"destinazione", T::Testo}};
// The one entry with a third value, a type name that accompanies the Record kind.
constexpr Argomento A_RICHIESTA[] = {{"richiesta", T::Record, "struct RichiestaChat"}};
// Here the encrypted mapping is plain text, not optional as it is in A_RESTORE.
constexpr Argomento A_ESTENDI[] = {{"testo", T::Testo}, {"entita", T::Entita}, {"mappingCifrato", T::Testo}};
constexpr Argomento A_FORNITORE[] = {{"fornitore", T::Testo}};
constexpr Argomento A_CHIAVE[] = {{"fornitore", T::Testo}, {"chiave", T::Testo}};

// The size must grow with the rows: a 42nd row under the size 41 does not compile, while a size
// larger than the number of rows compiles and leaves default-filled rows at the end. A handler
// that returns an Esito goes in the fourth column; detect_entities and scan_leak have nullptr
// there and their function in the fifth.
const std::array<Comando, 41> TABELLA = {{
    {"load_document", E::Principale, A_PATH, load_document},
    {"detect_entities", E::Principale, A_TEXT, nullptr, detect_entities},
    {"check_scan_freshness", E::Principale, A_FRESCHEZZA, check_scan_freshness},
    {"protect_text", E::Principale, A_PROTECT, comandi_flusso::protect_text},
    {"restore_response", E::Principale, A_RESTORE, comandi_flusso::restore_response},
    {"discard_session", E::Principale, A_SESSION, comandi_flusso::discard_session},
    {"save_document", E::Principale, A_DOC, comandi_flusso::save_document},
    {"list_documents", E::Principale, SENZA_ARGOMENTI, comandi_flusso::list_documents},
    {"open_stored_document", E::Principale, A_ID, comandi_flusso::open_stored_document},
    {"delete_stored_document", E::Principale, A_ID, comandi_flusso::delete_stored_document},
    {"rename_stored_document", E::Principale, A_RENAME, comandi_flusso::rename_stored_document},
    {"storage_status", E::Principale, SENZA_ARGOMENTI, storage_status},
    {"export_document", E::Principale, A_EXPORT, export_document_comando},
    {"scan_leak", E::Principale, A_PROTECTED, nullptr, scan_leak_comando},
    {"conferma_revisione_argomenti", E::Principale, A_PROTECTED, conferma_revisione_argomenti_comando},
    {"crea_attestazione", E::Principale, A_ATTESTAZIONE, crea_attestazione},
    {"list_dictionaries", E::Principale, SENZA_ARGOMENTI, comandi_dizionari::list_dictionaries},
    {"set_active_dictionaries", E::Principale, A_IDS, comandi_dizionari::set_active_dictionaries},
    {"list_vocabulary", E::Principale, SENZA_ARGOMENTI, comandi_vocabolario::list_vocabulary},
    {"add_vocabulary_term", E::Principale, A_NUOVA_VOCE, comandi_vocabolario::add_vocabulary_term},
    {"update_vocabulary_term", E::Principale, A_VOCE, comandi_vocabolario::update_vocabulary_term},
    {"delete_vocabulary_term", E::Principale, A_ID, comandi_vocabolario::delete_vocabulary_term},
    {"set_vocabulary_term_enabled", E::Principale, A_ABILITA,
     comandi_vocabolario::set_vocabulary_term_enabled},
    {"suggest_vocabulary_terms", E::Principale, A_SUGGERISCI, comandi_vocabolario::suggest_vocabulary_terms},
    {"leggi_retention", E::Principale, SENZA_ARGOMENTI, retention::leggi_retention},
    {"imposta_retention", E::Principale, A_RETENTION, retention::imposta_retention},
    {"anteprima_retention", E::Principale, A_GIORNI, retention::anteprima_retention},
    {"leggi_politica_rilettura", E::Principale, SENZA_ARGOMENTI, rilettura::leggi_politica_rilettura},
    {"imposta_politica_rilettura", E::Principale, A_RILETTURA, rilettura::imposta_politica_rilettura},
    {"leggi_registro_audit", E::Principale, SENZA_ARGOMENTI, registro_audit::leggi_registro_audit},
    {"esporta_registro_audit", E::Principale, A_DESTINAZIONE, registro_audit::esporta_registro_audit},
    {"logo_marchio", E::Asincrona, SENZA_ARGOMENTI, logo_marchio},
    {"controlla_aggiornamenti", E::Asincrona, SENZA_ARGOMENTI, controlla_aggiornamenti},
    {"scarica_aggiornamento", E::Asincrona, SENZA_ARGOMENTI, scarica_aggiornamento},
    {"ai_invia", E::Asincrona, A_RICHIESTA, ai_comandi::ai_invia},
    {"estendi_protezione", E::Asincrona, A_ESTENDI, ai_comandi::estendi_protezione},
    {"ai_modelli", E::Asincrona, A_FORNITORE, ai_comandi::ai_modelli},
    {"ai_salva_chiave", E::Asincrona, A_CHIAVE, ai_comandi::ai_salva_chiave},
    {"ai_rimuovi_chiave", E::Asincrona, A_FORNITORE, ai_comandi::ai_rimuovi_chiave},
    {"ai_stato", E::Asincrona, SENZA_ARGOMENTI, ai_comandi::ai_stato},
    {"leggi_marchio", E::Principale, SENZA_ARGOMENTI, leggi_marchio},
}};

}  // namespace

// The span views the table itself without copying it. The table has static storage, so the view
// may be kept for as long as the program runs.
std::span<const Comando> comandi() {
  return TABELLA;
}

}  // namespace mirvessa::desktop
