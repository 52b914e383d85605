// The attestation command: fingerprints the analysed file, signs the record with the key
// derived from the device key, writes the readable attestation (PDF or DOCX, with the cached
// organisation logo when a brand is in force) and the signed record beside it.
//
// Call on the main thread (a synchronous command); the store's lock is held only for the two
// derivations.
#pragma once

#include <filesystem>

#include "desktop/dispatcher.h"

namespace mirvessa::desktop {

// {percorsoDocumento, percorsoAttestazione, formato, daOcr, revisionato, entities} -> the path of
// the data file, or the Italian text of the first step that failed. A `percorsoDocumento` that is
// no regular file (a FIFO, a device) cannot be read; either file landing among the program's own
// data (destinazioni.h) is refused after the format check, "Attestazione non scritta: " and the
// cause, before anything is written.
Esito crea_attestazione(Applicazione& applicazione, const Argomenti& argomenti);

// The data file beside a readable attestation: the file name's extension replaced by "json" (or
// ".json" appended); one more ".json" when that would name the attestation itself or the analysed
// document.
std::filesystem::path percorso_dati(const std::filesystem::path& attestazione,
                                    const std::filesystem::path& documento);

}  // namespace mirvessa::desktop
