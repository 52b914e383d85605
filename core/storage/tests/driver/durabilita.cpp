// Driver for the durability check: creates the key file and saves the settings once in the data
// directory given as argument, so that a system-call trace can show each step.
#include <cstdio>
#include <cstdlib>

#include "storage/chiave_locale.h"
#include "storage/preferenze.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("uso: storage_durabilita <directory dati>\n", stderr);
    return 2;
  }
  const std::filesystem::path dati = argv[1];
  const auto chiave = mirvessa::storage::load_or_create_key_file(dati);
  if (!chiave) {
    std::fprintf(stderr, "%s\n", chiave.error().testo().c_str());
    return 1;
  }
  const auto salvate = mirvessa::storage::preferenze::salva(
      dati / mirvessa::storage::preferenze::FILE_PREFERENZE, chiave->chiave, {});
  if (!salvate) {
    std::fprintf(stderr, "%s\n", salvate.error().testo().c_str());
    return 1;
  }
  return EXIT_SUCCESS;
}
