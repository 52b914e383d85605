// Finds PDF pages where text lies under a dark opaque box drawn after it: the text looks blacked
// out but can still be selected and copied, so the original file is not safe to share. It only
// reports; it changes nothing.
//
// Pure over the parsed document; call from one thread per document (qpdf objects are not shared).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class QPDF;

namespace mirvessa::documents::redazione {

struct PaginaSospetta {
  std::uint32_t pagina;   // counted from 1
  std::size_t frammenti;  // text pieces found covered, at least 1

  bool operator==(const PaginaSospetta&) const = default;
};

// [a b c d e f]: (x, y) -> (a·x + c·y + e, b·x + d·y + f).
using Matrice = std::array<float, 6>;

// m1 × m2: first m1, then m2.
Matrice mul(const Matrice& m1, const Matrice& m2);

// In page order; pages whose content cannot be read are skipped. Never fails.
std::vector<PaginaSospetta> pagine_con_testo_coperto(QPDF& documento);

}  // namespace mirvessa::documents::redazione
