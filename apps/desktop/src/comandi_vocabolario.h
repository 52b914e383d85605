// Handlers of the personal-vocabulary commands named in the command table (comandi.cpp). Each
// loads "vocabolario.enc" afresh, applies at most one change and, after an accepted change,
// writes the whole vocabulary back; nothing stays in memory between calls. A failed load
// answers its text before any change, so a damaged file is never overwritten.
//
// Main thread only: no lock guards the file, the commands' running one at a time does. A second
// process on the same data directory (the development tool beside a running program) can lose
// one of two overlapping changes.
#pragma once

#include "desktop/dispatcher.h"

namespace mirvessa::desktop::comandi_vocabolario {

// {} -> the whole vocabulary {"schema_version","voci"}.
Esito list_vocabulary(Applicazione& applicazione, const Argomenti& argomenti);
// {voce: NuovaVoce} -> the new entry: fresh id, both time stamps now, active, Normalizzata, 0.
Esito add_vocabulary_term(Applicazione& applicazione, const Argomenti& argomenti);
// {voce: VoceVocabolario} -> null; the entry as sent, `modificato_il` now.
Esito update_vocabulary_term(Applicazione& applicazione, const Argomenti& argomenti);
// {id} -> null.
Esito delete_vocabulary_term(Applicazione& applicazione, const Argomenti& argomenti);
// {id, enabled} -> null.
Esito set_vocabulary_term_enabled(Applicazione& applicazione, const Argomenti& argomenti);
// {text, max} -> [{"termine","occorrenze"}...]; nothing is saved.
Esito suggest_vocabulary_terms(Applicazione& applicazione, const Argomenti& argomenti);

}  // namespace mirvessa::desktop::comandi_vocabolario
