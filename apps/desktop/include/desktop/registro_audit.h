// The audit log on disk: JSON lines in "registro-audit.jsonl" of the application data directory,
// with at most four archives beside it, each record chained to the one before by a SHA-256 hash.
// `RegistroAudit::apri` (stati.h) opens it; this header gives what its reader shares with
// the writer, and the two commands that read and copy the log.
//
// Record layout (one compact object per line, keys in byte order):
//   argomenti? esito evento hash mapping n prev ts valore?
// The hash covers, each followed by 0x1F: prev, n, ts, evento, mapping, esito, then the topics
// joined by "|" and the value, each only when the record has it.
//
// The writer serialises its records with its own mutex inside the process and with an exclusive
// lock on LOCK_FILE across processes, held from the rotation check to the file's fsync. The
// reader and the export take no lock. Everything here is safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/dispatcher.h"
#include "shared_types/json.h"

namespace mirvessa::desktop::registro_audit {

inline constexpr std::string_view NOME_FILE = "registro-audit.jsonl";
inline constexpr std::string_view LOCK_FILE = ".registro-audit.lock";
inline constexpr std::uint64_t DIMENSIONE_MASSIMA = 524'288;  // rotation before a write at this size
inline constexpr unsigned ARCHIVI = 4;                        // NOME_FILE.1 (newest) .. NOME_FILE.4
inline constexpr std::string_view PREV_INIZIALE =
    "0000000000000000000000000000000000000000000000000000000000000000";

// The chain hash of a record's fields, as 64 lower-case hexadecimal characters.
std::string calcola_hash(std::string_view prev, std::uint64_t n, std::string_view ts, std::string_view evento,
                         std::string_view mapping, std::string_view esito,
                         std::optional<std::string_view> argomenti_uniti,
                         std::optional<std::string_view> valore);

// The log files of `cartella` that exist, oldest first: .4, .3, .2, .1, then the current file.
std::vector<std::filesystem::path> file_in_ordine(const std::filesystem::path& cartella);

// The "ts" of a record: UTC, seconds, then the nanoseconds without trailing zeros unless they
// are 0, then "Z"; "ts-non-disponibile" for a year outside 0 to 9999.
std::string testo_ts(std::chrono::system_clock::time_point quando);

// {"righe":[...],"verifica":{"righe","integra","prima_riga_rotta"}} of the files of `cartella`.
// The error is "Registro di audit non leggibile: ..." (a file that cannot be read, bytes that
// are not UTF-8).
std::expected<json::Ordinato, std::string> leggi_cartella(const std::filesystem::path& cartella);

// Copies every line of the log files, oldest first, into `destinazione` (each line ended by one
// line feed); gives the number of lines written. The copy is written beside the destination and
// renamed into place, so a failure leaves an existing destination as it was. A destination that
// is one of the log's own files, or that lies in one of `riservate` (cartelle_riservate), is
// refused before anything is touched. Errors begin with "Esportazione non riuscita: ".
std::expected<std::uint64_t, std::string> esporta(const std::filesystem::path& cartella,
                                                  const std::filesystem::path& destinazione,
                                                  const std::vector<std::filesystem::path>& riservate = {});

// The commands: {} -> the record of `leggi_cartella`; {destinazione} -> the number of lines.
// Both answer "Registro di audit non disponibile." when no log with files was opened.
Esito leggi_registro_audit(Applicazione& applicazione, const Argomenti& argomenti);
Esito esporta_registro_audit(Applicazione& applicazione, const Argomenti& argomenti);

}  // namespace mirvessa::desktop::registro_audit
