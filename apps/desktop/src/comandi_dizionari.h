// Handlers of the dictionary selection commands named in the command table (comandi.cpp).
#pragma once

#include "desktop/dispatcher.h"

namespace mirvessa::desktop::comandi_dizionari {

// {} -> [{"id","name","version","description","language","pattern_count","enabled"}…] in the
// loaded order; never an error.
Esito list_dictionaries(Applicazione& applicazione, const Argomenti& argomenti);
// {ids} -> the ids kept (those of loaded dictionaries, in the given order, repeats kept), made
// active and saved in the settings; a failed save is only a line on standard error. Never an error.
Esito set_active_dictionaries(Applicazione& applicazione, const Argomenti& argomenti);

}  // namespace mirvessa::desktop::comandi_dizionari
