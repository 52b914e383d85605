// File-system helpers shared by the settings files and the key file: private directories,
// whole-file reads into buffers that can be wiped, and the system's error texts.
//
// Pure functions of the file system; safe from any thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace mirvessa::storage::interno {

// The operating system's text for an errno value.
std::string testo_errore_sistema(int codice);

// Creates `directory` and every missing ancestor with mode 0700; directories that already
// exist keep their mode. Each directory it creates is made durable in its parent (fsync), so a
// file written in it afterwards cannot outlive a power loss without its directory. The error is
// the system's text.
std::expected<void, std::string> crea_directory_privata(const std::filesystem::path& directory);

// fsyncs the directory itself, so that a name created, renamed or linked in it survives a power
// loss. The error is the system's text.
std::expected<void, std::string> sincronizza_directory(const std::filesystem::path& directory);

// Why a file could not be read: `codice` is the errno value (ENOENT only when the name surely
// does not exist), 0 when the name is not a regular file.
struct ErroreLettura {
  int codice = 0;
  std::string testo;  // the system's text, or "non è un file regolare"
};

// Reads the whole regular file. It is opened without blocking and without following a symbolic
// link, and anything but a regular file (a FIFO, a device, a directory) is refused at once. The
// buffer never leaves copies of its bytes behind when it grows, so a caller reading a secret can
// wipe the result and be done.
std::expected<std::string, ErroreLettura> leggi_file_intero(const std::filesystem::path& percorso);

// Writes all of `testo` to `descrittore`, then fsyncs it. The error is the system's text.
std::expected<void, std::string> scrivi_tutto(int descrittore, std::string_view testo);

}  // namespace mirvessa::storage::interno
