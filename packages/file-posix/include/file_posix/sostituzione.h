// Putting a new file in place whole: a reader of the destination sees the old file or the new
// one, never a part, and a failure or a killed process leaves the old file as it was.
//
// The bytes go to a file beside the destination that has no name while it is written
// (O_TMPFILE), so a process killed before the end leaves nothing behind. It is linked under a
// temporary name only to be renamed over the destination at once. Where the file system has no
// unnamed files, the temporary is created under its name (exclusively, never following a link).
//
// Temporary names: "." + the destination's name + "." + the writer's pid + "." + 16 hex digits +
// ".tmp" ("dati" for a path without a final name), the name cut so that the whole stays within
// 255 bytes. Every new file cleans its
// directory of the temporaries that writers gone (or stopped for over an hour) left there.
//
// A FileNuovo belongs to one thread; the free functions are safe from any thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string_view>

#include "file_posix/descrittore.h"
#include "file_posix/errore.h"

namespace mirvessa::file_posix {

class FileNuovo {
 public:
  enum class Modo {
    Sostituisci,      // rename over the destination, whatever is there
    SenzaSostituire,  // only if nothing has the destination's name yet; else EEXIST
  };

  // A new, empty file in the destination's directory (the working directory when the path has
  // none), with the permission bits `permessi` before the umask. The error's step is Apertura.
  static std::expected<FileNuovo, ErroreFile> crea(const std::filesystem::path& destinazione,
                                                   mode_t permessi);

  FileNuovo(FileNuovo&& altro) noexcept;
  FileNuovo(const FileNuovo&) = delete;  // one owner puts the file in place or removes it
  FileNuovo& operator=(const FileNuovo&) = delete;
  FileNuovo& operator=(FileNuovo&&) = delete;
  // A file never put in place leaves no name behind.
  ~FileNuovo();

  // The open file, for fchmod and the like; still open after metti_al_posto.
  int fd() const { return file_.fd(); }

  // scrivi_tutto on the new file.
  std::expected<void, ErroreFile> scrivi(std::string_view byte) { return scrivi_tutto(file_.fd(), byte); }

  // fsyncs the file (step Scrittura), puts it at the destination (Sostituzione) and fsyncs the
  // directory (Sincronizzazione). After a failure before the last step the destination is as it
  // was and no temporary name is left; after a failure of the last step the new file is in place.
  std::expected<void, ErroreFile> metti_al_posto(Modo modo = Modo::Sostituisci);

 private:
  FileNuovo(std::filesystem::path destinazione, Descrittore file, std::filesystem::path temporaneo)
      : destinazione_(std::move(destinazione)), file_(std::move(file)), temporaneo_(std::move(temporaneo)) {}

  std::filesystem::path destinazione_;
  Descrittore file_;
  // The temporary name while the file has one and is not in place; empty otherwise.
  std::filesystem::path temporaneo_;
  bool anonimo_ = false;
  bool al_posto_ = false;
};

// FileNuovo::crea, scrivi, metti_al_posto(Sostituisci): `contenuto` replaces the destination.
std::expected<void, ErroreFile> sostituisci(const std::filesystem::path& destinazione,
                                            std::string_view contenuto, mode_t permessi);

// How long a temporary may stay unchanged before it counts as abandoned whoever wrote it.
inline constexpr std::chrono::seconds ETA_TEMPORANEO_ABBANDONATO{3600};

// Removes from `cartella` the regular files of this user named as this layer names its
// temporaries whose writer is no longer running or that were last written over
// ETA_TEMPORANEO_ABBANDONATO ago, and, once that old, the ".<name>.<16 hex digits>.tmp" that the
// exports of earlier versions wrote. Nothing else is touched; failures are ignored.
void rimuovi_temporanei_abbandonati(const std::filesystem::path& cartella);

}  // namespace mirvessa::file_posix
