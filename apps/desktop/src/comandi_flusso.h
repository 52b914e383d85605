// Handlers of the workflow commands named in the command table (comandi.cpp).
#pragma once

#include "desktop/dispatcher.h"

namespace mirvessa::desktop::comandi_flusso {

// {text, entities, mode} -> {"protected_text","session_id","mapping_cifrato"}.
Esito protect_text(Applicazione& applicazione, const Argomenti& argomenti);
// {responseText, sessionId, mappingCifrato?} -> the restore outcome; never an error.
Esito restore_response(Applicazione& applicazione, const Argomenti& argomenti);
// {sessionId} -> null, or "Sessione non trovata.".
Esito discard_session(Applicazione& applicazione, const Argomenti& argomenti);

// The stored-document commands: the store under its lock, one store operation each.
Esito save_document(Applicazione& applicazione, const Argomenti& argomenti);
Esito list_documents(Applicazione& applicazione, const Argomenti& argomenti);
Esito open_stored_document(Applicazione& applicazione, const Argomenti& argomenti);
Esito delete_stored_document(Applicazione& applicazione, const Argomenti& argomenti);
Esito rename_stored_document(Applicazione& applicazione, const Argomenti& argomenti);

}  // namespace mirvessa::desktop::comandi_flusso
