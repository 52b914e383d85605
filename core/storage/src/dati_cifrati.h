// Tells whether the data directory holds data encrypted under some key, so that a new key is
// never created over it.
#pragma once

#include <filesystem>

namespace mirvessa::storage::interno {

// True when "documenti.db" holds at least one row in `documento`, or the directory holds an
// ".enc" file. A database that exists but cannot be read counts as holding data: what cannot be
// ruled out must not be overwritten with a new key. A missing directory holds nothing.
bool dati_cifrati_presenti(const std::filesystem::path& directory_dati);

}  // namespace mirvessa::storage::interno
