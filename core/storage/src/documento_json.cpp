// DocumentStatus names, in JSON and in the database.
#include <array>
#include <cstddef>

#include "storage/document_store.h"

namespace mirvessa::storage {
namespace {

// Indexed by the numeric value of DocumentStatus, like TESTI_STATI below, so both tables must list
// the statuses in the enum's order: value 2 gives "Protetto" here and "protetto" there.
constexpr std::array<std::string_view, 6> NOMI_STATI = {
    "Originale", "InRevisione", "Protetto", "Ripristinato", "Archiviato", "ErroreRecuperabile",
};
constexpr std::array<std::string_view, 6> TESTI_STATI = {
    "originale", "in-revisione", "protetto", "ripristinato", "archiviato", "errore-recuperabile",
};

}  // namespace

std::string_view nome_variante(DocumentStatus stato) {
  return NOMI_STATI[static_cast<std::size_t>(stato)];
}

std::span<const std::string_view> varianti_json(DocumentStatus) {
  return NOMI_STATI;
}

std::string_view testo_database(DocumentStatus stato) {
  return TESTI_STATI[static_cast<std::size_t>(stato)];
}

// Exact, case-sensitive search whose index becomes the status: "in-revisione" sits at 1 and gives
// value 1, while the JSON form "InRevisione" matches nothing and gives nullopt.
std::optional<DocumentStatus> stato_da_testo_database(std::string_view testo) {
  for (std::size_t i = 0; i < TESTI_STATI.size(); ++i) {
    if (TESTI_STATI[i] == testo) return static_cast<DocumentStatus>(i);
  }
  return std::nullopt;
}

}  // namespace mirvessa::storage
