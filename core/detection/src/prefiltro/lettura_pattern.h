// The syntax of a pattern source, read once for the readers that ask things of it.
//
// The prefilter (`prefiltro`) asks which words every match needs, the anchored search
// (`ancorata::inizi_letterali`, in rules/posti_di_inizio.h) which strings every match begins
// with. Both walk the same syntax (the subset of PCRE2 the recognisers write); `leggi` reads it
// into a flat tree, and each of them answers its own questions over that tree. A construct one of them does
// not know is marked in `Albero::costrutti`, so that it can give no answer, as it would have on reading the
// source.
//
// Pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace mirvessa::detection::prefiltro::lettura {

// Groups nest a few deep in the recognisers' patterns; a deeper source is not read.
inline constexpr int PROFONDITA_MASSIMA = 64;
// A repetition with no upper bound; written bounds are read up to 1,000,000.
inline constexpr std::uint32_t SENZA_LIMITE = UINT32_MAX;

struct Nodo {
  enum class Tipo : std::uint8_t {
    Carattere,    // `codice`
    Qualsiasi,    // "."
    Escape,       // a class written as an escape (\d, \s, \w, \p{..}, ...): `lettera` says which
    Controllo,    // \cX
    Classe,       // [...]: the members `membri[primo, primo + quanti)`; `negata`
    Vuoto,        // zero width and saying nothing: ^ $ \B \A \z \Z \G \E, options, comments,
                  // look-arounds (their bodies are read, and left out of the tree)
    Confine,      // \b
    Citazione,    // \Q...\E: the children, each a Carattere
    Alternativa,  // a group or the whole source: the children are its branches, each a Sequenza
    Sequenza,
    Ripetizione,  // the only child repeated `minimo`..`massimo` times (or SENZA_LIMITE)
  };
  Tipo tipo = Tipo::Vuoto;
  char lettera = 0;
  bool negata = false;
  char32_t codice = 0;
  std::uint32_t primo = 0;  // children in `Albero::figli`, or members in `Albero::membri`
  std::uint32_t quanti = 0;
  std::uint32_t minimo = 1;
  std::uint32_t massimo = 1;
};

// A member of a bracketed class.
struct Membro {
  enum class Tipo : std::uint8_t {
    Carattere,   // `da`
    Intervallo,  // `da`-`a`, as written (possibly reversed)
    Escape,      // `lettera`: one of "shvWRdSHVDwNpP"
    Posix,       // [:alpha:] and the like
  };
  Tipo tipo = Tipo::Carattere;
  char lettera = 0;
  char32_t da = 0;
  char32_t a = 0;
};

// Constructs only some readers know, one bit each in `Albero::costrutti`.
enum Costrutto : std::uint32_t {
  X_SENZA_GRAFFE = 1U << 0U,       // \xHH without braces, in or out of a class
  CITAZIONE = 1U << 1U,            // \Q...\E
  CONTROLLO = 1U << 2U,            // \cX
  ESCAPE_X_O_C = 1U << 3U,         // \X or \C out of a class
  INTERVALLO_ROVESCIO = 1U << 4U,  // [z-a]
  SOTTOLINEATO = 1U << 5U,         // "\_", in or out of a class
};

struct Albero {
  std::vector<Nodo> nodi;
  std::vector<std::uint32_t> figli;  // the children of the nodes, each node's together
  std::vector<Membro> membri;
  std::uint32_t radice = 0;  // an Alternativa
  std::uint32_t costrutti = 0;
  int profondita = 0;  // the deepest nesting of groups

  const Nodo& nodo(std::uint32_t indice) const { return nodi[indice]; }
  const std::uint32_t* figli_di(const Nodo& n) const { return figli.data() + n.primo; }
};

// The tree of `sorgente` as `pattern::Pattern::compila` takes it; nullopt when it holds something
// the reader does not know or is malformed (extended mode, backreferences, groups nested deeper
// than `PROFONDITA_MASSIMA`, ...).
std::optional<Albero> leggi(std::string_view sorgente);

}  // namespace mirvessa::detection::prefiltro::lettura
