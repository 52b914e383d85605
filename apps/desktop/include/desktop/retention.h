// The retention side of the desktop: the application of the stored policy that spares the
// document in use (`RetentionState`, stati.h), the pass the schedule runs, and the three
// commands that read, change and preview the policy. The store does the deleting.
//
// The lock of `RetentionState` is always released before the store's lock is taken. Safe from
// any thread; the commands run on the main thread, the pass on the schedule's thread.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "desktop/dispatcher.h"
#include "storage/retention.h"

namespace mirvessa::desktop::retention {

// The stored policy applied now, sparing the document last marked in use. The error is
// "Archivio locale non disponibile." or the store's text.
std::expected<storage::EsitoRetention, std::string> applica(StorageState& storage, RetentionState& stato);

// One pass of the schedule: `applica`, and the line it prints on standard error, if any
// ("conservazione: cancellati N documenti scaduti", "conservazione: passata non riuscita: ...").
std::optional<std::string> passata(StorageState& storage, RetentionState& stato);

// {} -> the stored policy with the allowed periods and the summary of past runs;
// {politica} -> the outcome of the application that follows the change;
// {giorni} -> how many documents a policy of that many days would delete now.
Esito leggi_retention(Applicazione& applicazione, const Argomenti& argomenti);
Esito imposta_retention(Applicazione& applicazione, const Argomenti& argomenti);
Esito anteprima_retention(Applicazione& applicazione, const Argomenti& argomenti);

}  // namespace mirvessa::desktop::retention
