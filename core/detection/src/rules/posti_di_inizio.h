// The places where many patterns may begin, found in one walk over the text.
//
// A table of patterns that each open with keywords ("\b(?:era|sono)\s+...") is searched in full
// once per pattern. `inizi_letterali` reads from a pattern source the strings that every match
// begins with; `PostiDiInizio` walks the text once for all patterns of a table and gives, for
// each, the places where one of its strings stands, to be tried with `tutte_dove`.
//
// Pure; a `PostiDiInizio` is built once per table and may be shared between threads.
#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "prefiltro/prefiltro.h"
#include "rules/ricerca_ancorata.h"

namespace mirvessa::detection::rules::ancorata {

// In the strings of `InizioLetterale`: a run of one or more white-space characters.
inline constexpr char SPAZI = '\x01';

// A string a match may begin with, read as (?i) reads it: lower case, SPAZI for white space.
// `a_inizio_di_parola`: the match also begins after no ASCII word character (the pattern opens
// with \b before a word character).
struct InizioLetterale {
  std::string testo;
  bool a_inizio_di_parola = false;
  auto operator<=>(const InizioLetterale&) const = default;
};

// The strings, none empty and none beginning with white space, one of which begins every match of
// `sorgente` (as `pattern::Pattern::compila` takes it); nullopt when some match may begin
// otherwise as far as the reader can tell, or when the source holds a construct it does not know.
std::optional<std::vector<InizioLetterale>> inizi_letterali(std::string_view sorgente);

// How the character at `pos` reads against the strings of `inizi_letterali`: SPAZI for white
// space; an ASCII character or a Latin-1 letter in lower case, "s" for U+017F, "k" for U+212A;
// general punctuation as it stands; empty for a character no string holds. Under (?i) the
// character matches exactly the characters of the strings that read the same.
// Requires a character boundary before the end of valid UTF-8.
std::string come_in_un_inizio(std::string_view testo, std::size_t pos);

class PostiDiInizio {
 public:
  explicit PostiDiInizio(std::span<const std::string> sorgenti);

  // Whether the pattern of that index had its strings read; one that did not gets no places and
  // is to be searched in full.
  bool ancorabile(std::size_t modello) const { return inizi_di(modello).has_value(); }

  // For each pattern, in order, the places of `testo` where one of its strings begins; only for
  // the patterns `cercati` marks (one flag per pattern), the others get none. The walk follows
  // the strings of those patterns only: it costs little when few are asked for.
  std::vector<std::vector<std::size_t>> posti(std::string_view testo, const std::vector<bool>& cercati) const;
  // The same places; the walk leaves out the strings that `parole`, the index of `testo`, shows
  // the text cannot hold.
  std::vector<std::vector<std::size_t>> posti(std::string_view testo, const std::vector<bool>& cercati,
                                              const prefiltro::IndiceParole& parole) const;

 private:
  using Tabella = std::array<std::uint32_t, 256>;  // the child for each byte, 0 for none
  static constexpr std::uint32_t PASSO_PER_PASSO = UINT32_MAX;
  struct Nodo {
    std::vector<std::pair<unsigned char, std::uint32_t>> figli;
    std::vector<std::uint32_t> modelli;  // the patterns one of whose strings ends here
  };
  // The tree as the walk reads it: a node of one child holds it, one of more a table; the patterns
  // of the node are `modelli[primo_modello, fine_modelli)`.
  struct NodoLetto {
    std::uint32_t figlio_o_tabella = 0;
    std::uint32_t primo_modello = 0;
    std::uint32_t fine_modelli = 0;
    unsigned char byte = 0;  // the byte of the only child
    bool con_tabella = false;
  };
  struct Albero {
    std::vector<Nodo> nodi{1};
    std::vector<NodoLetto> letti;
    std::vector<Tabella> tabelle;
    std::vector<std::uint32_t> modelli;
    std::array<bool, 256> primi{};  // whether a walk can leave the root at a text byte
    // Where a walk is after two ASCII characters read as the bytes a and b (index 128 * a + b):
    // 0 when none can pass them, PASSO_PER_PASSO when one can but is to be followed from the root
    // (a string ends at the first of them), the node after both otherwise.
    std::vector<std::uint32_t> dopo_coppia = std::vector<std::uint32_t>(128 * 128);
    // The same bytes as `primi` for the walk sixteen bytes at a time: the ASCII ones, whether
    // those from 0xC0 up, and whether every ASCII one is a word character.
    std::vector<unsigned char> primi_ascii;
    bool primi_alti = false;
    bool primi_di_parola = true;
    // The first bytes of the strings that begin with an ASCII byte, each without repeats: up to
    // three of them, up to the first white space, and none from 0x80 on.
    std::vector<std::string> prefissi;
  };

  static void aggiungi(Albero& albero, std::string_view testo, std::uint32_t modello);
  static void prepara(Albero& albero);
  static bool puo_partire(const Albero& albero, std::string_view testo, std::size_t pos);
  template <class Segna>
  static void cammina(const Albero& albero, std::string_view testo, std::size_t pos, Segna& segna);
  template <class Guarda>
  static std::size_t guarda_a_blocchi(const Albero& a_inizio, const Albero& ovunque, std::string_view testo,
                                      Guarda& guarda);
  std::vector<std::vector<std::size_t>> posti_con(std::string_view testo, const std::vector<bool>& cercati,
                                                  const prefiltro::IndiceParole* parole) const;

  // The strings of a pattern, read the first time they are needed: a text leaves few patterns
  // possible, and reading them all would cost more than a walk over a short text.
  const std::optional<std::vector<InizioLetterale>>& inizi_di(std::size_t modello) const;

  struct Inizi {
    std::once_flag letti;
    std::optional<std::vector<InizioLetterale>> inizi;
  };
  std::vector<std::string> sorgenti_;
  std::unique_ptr<Inizi[]> inizi_;
};

}  // namespace mirvessa::detection::rules::ancorata
