// The commands of the re-reading policy: whether every protected text must be re-read before
// it leaves the program ("sempre") or only when the final check finds a reason
// ("quando_serve"). The policy lives in the document store; `in_vigore` (controllo_finale.h)
// is what the final check reads.
//
// Main-thread commands. A change is audited while the store's lock is held, so the log's lock
// is taken inside the store's, and changes are audited in the order they were stored.
#pragma once

#include "desktop/dispatcher.h"
#include "shared_types/json.h"
#include "storage/retention.h"

namespace mirvessa::desktop::rilettura {

// {"disponibile","politica","predefinita"}: the store's availability and the policy in force
// ("sempre" whenever it cannot be read). Never fails.
json::Ordinato stato(StorageState& storage);

// Stores `politica`; when it differs from the policy in force before, the audit log records the
// change (a line on standard error when no log is open). Gives `stato` after the change, or
// "Archivio locale non disponibile." / the store's text.
std::expected<json::Ordinato, std::string> imposta(Applicazione& applicazione,
                                                   storage::PoliticaRilettura politica);

// The commands: {} -> `stato`; {politica} -> `imposta`.
Esito leggi_politica_rilettura(Applicazione& applicazione, const Argomenti& argomenti);
Esito imposta_politica_rilettura(Applicazione& applicazione, const Argomenti& argomenti);

}  // namespace mirvessa::desktop::rilettura
