// The files the user chooses for the program to write (an export, an attestation, the audit
// log's copy) never land on the program's own data: the data directory (document store, key
// file, settings files), the application data directory and the audit log's directory.
//
// A destination counts as inside when it resolves there after its symbolic links, a name that
// does not exist yet included (file_posix::dentro). Safe from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace mirvessa::desktop {

class Applicazione;

// What the refusal says, after the command's own prefix ("Esportazione non riuscita: ",
// "Attestazione non scritta: ").
inline constexpr std::string_view CAUSA_DESTINAZIONE_RISERVATA =
    "la destinazione è fra i dati di Mirvessa (archivio dei documenti, chiave, impostazioni o registro di "
    "audit). Scegli un'altra cartella: non è stato scritto nulla.";

// What the refusal of a path with a NUL byte says: the system would write under the name up to it.
inline constexpr std::string_view CAUSA_NOME_CON_NUL =
    "il percorso contiene un carattere nullo, che un nome di file non può contenere. Scegli un altro nome: "
    "non è stato scritto nulla.";

// The directories of the program's own data that the platform names: the data directory, the
// application data directory, the audit log's directory (each only when known).
std::vector<std::filesystem::path> cartelle_riservate(Applicazione& applicazione);

// CAUSA_NOME_CON_NUL when `destinazione` holds a NUL byte, CAUSA_DESTINAZIONE_RISERVATA when it
// lies in one of `riservate`, else none.
std::optional<std::string_view> destinazione_riservata(const std::vector<std::filesystem::path>& riservate,
                                                       const std::filesystem::path& destinazione);

}  // namespace mirvessa::desktop
