// Where a path really leads: symbolic links followed as the kernel follows them to open or
// create the file, so that a check on the result holds for the file a write would reach.
//
// Pure functions of the file system; safe from any thread.
#pragma once

#include <filesystem>

namespace mirvessa::file_posix {

// The absolute path with every symbolic link resolved, a dangling one included (its target is
// where a new file would be created). The names from the first one that does not exist on are
// kept as written, with "." and ".." applied to them by name.
std::filesystem::path risolto(const std::filesystem::path& percorso);

// True when `percorso` resolved is `cartella` resolved or lies inside it. Existing ancestors are
// compared by identity (device and inode) as well, so another spelling of the same directory,
// such as a bind mount, is caught too.
bool dentro(const std::filesystem::path& percorso, const std::filesystem::path& cartella);

}  // namespace mirvessa::file_posix
