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
// exist keep their mode. The error is the system's text.
std::expected<void, std::string> crea_directory_privata(const std::filesystem::path& directory);

// Reads the whole file. The buffer never leaves copies of its bytes behind when it grows, so a
// caller reading a secret can wipe the result and be done. The error is the system's text.
std::expected<std::string, std::string> leggi_file_intero(const std::filesystem::path& percorso);

// Writes all of `testo` to `descrittore`, then fsyncs it. The error is the system's text.
std::expected<void, std::string> scrivi_tutto(int descrittore, std::string_view testo);

}  // namespace mirvessa::storage::interno
