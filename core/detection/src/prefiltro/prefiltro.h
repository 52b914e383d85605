// The prefilter: whether a pattern can match a text at all, told from the pattern's source and
// the text's words before any search. A unit of its own, apart from the recognisers, which ask it:
//   - `tutte_filtrate(p, testo)`: the matches of `p`, or none without a search when the words of
//     the text rule every match out (`prefiltro_di(p).puo_combaciare(*indice_di(testo))` asks the
//     question alone);
//   - `indice_di(testo)`: which words, word beginnings, infixes and digits a text holds, built once
//     per scan (`AmbitoIndice`) and shared by every recogniser of it;
//   - `lettura_pattern.h`: the syntax tree of a source, for the readers that ask other things of it
//     (the start strings of the anchored search, in rules/posti_di_inizio).
// Nothing else of the folder is reached from outside it.
//
// Long pattern tables (the special-category cues, the labelled fields, the clinical forms) are
// each searched over the whole text, and most of them never match: the cost is the number of
// patterns times the text length. `Prefiltro` reads from a pattern's source the word beginnings
// that every match must contain (for "\b(?:della|nella)\s+comunit..." one of "della", "nella",
// and "comunit"); `IndiceParole` holds the words of a text once, so asking whether a pattern can
// match costs a few binary searches. The test is only ever a necessary condition: a pattern that
// may match is searched as before, so the findings do not change.
//
// Words here are maximal runs of ASCII letters and digits, compared in lower case. A source with
// a construct the reader does not know gives no condition (the pattern is always searched).
//
// Pure; a `Prefiltro` is immutable and may be shared between threads; one `IndiceParole` per text.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/pattern.h"

namespace mirvessa::detection::prefiltro {

class IndiceParole {
 public:
  // Requires valid UTF-8. Keeps a view of `testo`, which must outlive the index, and its distinct
  // words in lower case in a string of its own.
  explicit IndiceParole(std::string_view testo);

  IndiceParole(const IndiceParole&) = delete;  // the word views point into the index's own string
  IndiceParole& operator=(const IndiceParole&) = delete;

  // An index that rules nothing out.
  static std::shared_ptr<const IndiceParole> senza_indice();

  // True when a word of the text starts with `inizio` (lower-case ASCII letters and digits), and
  // always when the text holds a character that case folding or lower-casing turns into an ASCII
  // letter (U+0130, U+017F, U+212A): words would then not be what a pattern sees.
  bool ha_parola_che_inizia(std::string_view inizio) const;
  // True when `parola` (lower-case ASCII letters and digits) is itself a word of the text; same
  // exception.
  bool ha_parola(std::string_view parola) const;
  // True when the lower-case text holds `infisso` (lower case ASCII) anywhere; same exception.
  bool contiene(std::string_view infisso) const;
  // True when a word of the text holds `parola` (lower-case ASCII letters) right after an ASCII
  // digit: where a run of letters inside a word of letters and digits may begin other than at the
  // word's start. Same exception.
  bool ha_dopo_una_cifra(std::string_view parola) const;
  // True when the text holds an ASCII digit or a numeric character; same exception.
  bool ha_cifre() const;
  // False only when the text holds no byte `primo` (from 0xC0 up: the first byte of a character
  // of two bytes or more); an index that rules nothing out holds every one.
  bool ha_primo_byte(unsigned char primo) const { return (primi_alti_[primo / 64] >> (primo % 64) & 1) != 0; }

 private:
  IndiceParole() = default;

  // False when a run of three bytes of `infisso` stands in no word; true otherwise, also when
  // `infisso` is shorter or holds a byte that is not a lower-case letter or a digit.
  bool terne_nelle_parole(std::string_view infisso) const;
  // False when the words rule out `infisso`, which holds a byte that is no ASCII letter or digit,
  // anywhere in the lower-case text; true otherwise.
  bool parti_nelle_parole(std::string_view infisso) const;

  std::string_view testo_;
  std::vector<std::string_view> parole_;  // distinct, sorted, views into `parole_unite_`
  std::string parole_unite_;              // the distinct words, each followed by a space
  // The first bytes of the words, and the first two of those of two bytes or more, one bit each:
  // most questions are answered there, without a search among the words.
  std::array<std::uint64_t, 4> primi_{};
  std::vector<std::uint64_t> coppie_;  // 65536 bits, or none for an index that rules nothing out
  // The runs of three bytes inside the words, one bit each: most infixes asked for stand in no
  // word, and one of their runs is then missing.
  std::vector<std::uint64_t> terne_;
  bool ha_cifre_ = false;
  bool tutto_possibile_ = false;
  // The bytes from 0xC0 up the text holds, one bit each (those below are never set).
  std::array<std::uint64_t, 4> primi_alti_{};
};

// One thing a match needs from the text.
struct Voce {
  enum class Tipo : std::uint8_t { InizioDiParola, Infisso, Cifra };
  Tipo tipo = Tipo::Cifra;
  std::string testo;  // lower case; empty for Cifra
  auto operator<=>(const Voce&) const = default;
};
// A condition on the words of a text: one thing, all of some conditions or one of them.
struct Condizione {
  enum class Tipo : std::uint8_t { Voce, Tutte, Una };
  Tipo tipo = Tipo::Voce;
  Voce voce;                      // Tipo::Voce
  std::vector<Condizione> parti;  // Tutte, Una
};

// The condition is all of the parts the source's pieces give, in turn. A source is read when a
// text first asks about it, and its parts are worked out only as far as texts ask: most texts
// rule a pattern out at its first words, and tables of hundreds of patterns are asked about by
// every text.
// Copies share what has been worked out; safe from any thread.
class Prefiltro {
 public:
  // The condition read from a pattern source as `pattern::Pattern::compila` takes it.
  static Prefiltro di(std::string_view sorgente);

  // False only when no match of the pattern can exist in the indexed text.
  bool puo_combaciare(const IndiceParole& indice) const;

  // The condition in words, for tests: a word beginning as it stands, a string to find anywhere
  // as "*string*", a digit as "\\d", "(a & b)" for all of them, "(a | b)" for one; empty when
  // the source gives no condition.
  std::string scritta() const;

  struct Lettura;  // the source and the parts worked out so far

 private:
  std::shared_ptr<Lettura> lettura_;  // null only for a filter built empty, which rules nothing out
};

// The index of `testo`: the one of the `AmbitoIndice` alive on this thread when it is for this
// very text (same bytes at the same address), otherwise one that rules nothing out.
std::shared_ptr<const IndiceParole> indice_di(std::string_view testo);

// The same index when the `AmbitoIndice` alive on this thread is for this very text; null
// otherwise, and outside one: whether `testo` is the text of the scan under way.
std::shared_ptr<const IndiceParole> indice_dell_ambito(std::string_view testo);

// Whether `testo` holds `forma`, the UTF-8 form of a character beyond ASCII: a search, unless the
// scan under way has already indexed this very text and it holds no byte that begins `forma`.
bool contiene_carattere(std::string_view testo, std::string_view forma);

// While it lives, `indice_di` on this thread hands out one index of `testo`, built on first use:
// the recognisers of one scan share it. `testo` must outlive it and stay unchanged.
class AmbitoIndice {
 public:
  explicit AmbitoIndice(std::string_view testo);
  ~AmbitoIndice();
  AmbitoIndice(const AmbitoIndice&) = delete;  // restores the previous scope on destruction
  AmbitoIndice& operator=(const AmbitoIndice&) = delete;

 private:
  std::string_view testo_precedente_;
  std::shared_ptr<const IndiceParole> indice_precedente_;
  bool attivo_precedente_ = false;
};

// The condition of a pattern, one filter per source; safe from any thread.
const Prefiltro& prefiltro_di(const pattern::Pattern& p);

// `p.tutte(testo)`, or no match without a search when the words of `testo` rule every match out.
std::expected<std::vector<pattern::Match>, pattern::PatternError> tutte_filtrate(const pattern::Pattern& p,
                                                                                 std::string_view testo);

// The beginning of `parola` (lower case) made of ASCII letters and digits, as the index keeps
// words; empty when `parola` does not start with one.
std::string_view inizio_alfanumerico(std::string_view parola);

}  // namespace mirvessa::detection::prefiltro
