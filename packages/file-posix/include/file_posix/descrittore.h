// POSIX file operations for every module of the program: the one owner of a file descriptor,
// opening, writing all of a buffer, and making names durable in their directory.
//
// Free functions act on the file system only and keep no state: safe from any thread. A
// Descrittore belongs to one thread at a time.
#pragma once

#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string_view>

#include "file_posix/errore.h"

namespace mirvessa::file_posix {

// One file descriptor, closed exactly once: when dropped, or by chiudi().
class Descrittore {
 public:
  Descrittore() = default;
  // Takes ownership of `fd` (a negative value: none).
  explicit Descrittore(int fd) : fd_(fd) {}
  Descrittore(Descrittore&& altro) noexcept : fd_(altro.rilascia()) {}
  Descrittore& operator=(Descrittore&& altro) noexcept;
  Descrittore(const Descrittore&) = delete;  // two owners would close it twice
  Descrittore& operator=(const Descrittore&) = delete;
  ~Descrittore() { (void)chiudi(); }

  int fd() const { return fd_; }
  bool valido() const { return fd_ >= 0; }
  // Closes now: 0, or the errno of a failed close (the descriptor is gone either way).
  int chiudi();
  // Gives the descriptor up without closing it.
  int rilascia();

 private:
  int fd_ = -1;
};

// True when `percorso` holds a NUL byte: every function of this layer that takes a path refuses
// it with ErroreFile::NOME_CON_NUL before any system call, which would see a shorter path.
bool con_nul(const std::filesystem::path& percorso);

// open(2) with O_CLOEXEC added, retried when a signal interrupts it.
std::expected<Descrittore, ErroreFile> apri(const std::filesystem::path& percorso, int flag, mode_t modo = 0);

// Writes every byte of `byte`, retrying short and interrupted writes. The error's step is
// Scrittura. Nothing is fsynced: see sincronizza.
std::expected<void, ErroreFile> scrivi_tutto(int fd, std::string_view byte);

// fsync(2); the error's step is Scrittura.
std::expected<void, ErroreFile> sincronizza(int fd);

// fsyncs the directory itself (empty: the working directory), so that a name created, renamed
// or removed in it survives a power loss. The error's step is Sincronizzazione.
std::expected<void, ErroreFile> sincronizza_cartella(const std::filesystem::path& cartella);

// Creates `cartella` and every missing ancestor with mode `modo` (before the umask);
// directories that exist keep theirs. Each one it creates is made durable in its parent, so a
// file written in it afterwards cannot outlive a power loss without its directory. An existing
// name that is not a directory is ENOTDIR.
std::expected<void, ErroreFile> crea_cartelle(const std::filesystem::path& cartella, mode_t modo);

}  // namespace mirvessa::file_posix
