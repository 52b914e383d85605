// Reading regular files: a path the user names may be a FIFO that never delivers, or a device
// that never ends (/dev/zero, /dev/urandom). Such names are refused at once, before any byte is
// read, and a regular file is read no further than the size it had when it was opened.
//
// Pure functions of the file system; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "file_posix/descrittore.h"
#include "file_posix/errore.h"

namespace mirvessa::file_posix {

// A regular file open for reading, with the size fstat gave right after opening.
struct FileRegolare {
  Descrittore file;
  std::uint64_t dimensione = 0;
};

struct OpzioniLettura {
  // false: a symbolic link as the last name is refused (ELOOP) instead of followed.
  bool segui_collegamenti = true;
  // A file larger than this is refused with EFBIG before anything is read.
  std::optional<std::uint64_t> massimo;
};

// Opens without blocking (a FIFO opens at once, a device's driver is not waited for) and refuses
// anything but a regular file with ErroreFile::NON_REGOLARE; a directory is EISDIR.
std::expected<FileRegolare, ErroreFile> apri_regolare(const std::filesystem::path& percorso,
                                                      const OpzioniLettura& opzioni = {});

// Reads `file` from the start to the size it had when opened, handing each block to `pezzo` in
// order: a file that grows meanwhile is read to that size, one that shrinks to its new end. The
// error's step is Lettura.
std::expected<void, ErroreFile> leggi_a_pezzi(FileRegolare& file,
                                              const std::function<void(std::string_view)>& pezzo);

// The whole regular file, read as leggi_a_pezzi reads it, into a buffer allocated once: it
// never leaves copies of the bytes behind by growing, so a caller reading a secret can wipe the
// result and be done. Memory that cannot be had for the size is ENOMEM.
std::expected<std::string, ErroreFile> leggi_intero(const std::filesystem::path& percorso,
                                                    const OpzioniLettura& opzioni = {});

}  // namespace mirvessa::file_posix
