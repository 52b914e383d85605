// A lock across processes: flock(2) on a file kept for that purpose only, held as long as the
// BloccoFile lives. Two BloccoFile on one file exclude each other in one process too, so the
// lock also serialises threads.
//
// Not copyable: it owns the descriptor that holds the lock.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>

#include "file_posix/descrittore.h"
#include "file_posix/errore.h"

namespace mirvessa::file_posix {

class BloccoFile {
 public:
  // Waits until the lock on `percorso` (created, mode 0600, when missing) is held.
  static std::expected<BloccoFile, ErroreFile> prendi(const std::filesystem::path& percorso);
  // The lock when it is free at once; none when another holder has it.
  static std::expected<std::optional<BloccoFile>, ErroreFile> prova(const std::filesystem::path& percorso);

  BloccoFile(BloccoFile&&) noexcept = default;
  BloccoFile& operator=(BloccoFile&&) noexcept = default;

 private:
  explicit BloccoFile(Descrittore file) : file_(std::move(file)) {}
  Descrittore file_;
};

}  // namespace mirvessa::file_posix
