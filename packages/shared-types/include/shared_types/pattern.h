// Regular expressions over UTF-8 text, on PCRE2 with JIT.
//
// Options: UTF | UCP (Unicode \d and properties) | DOLLAR_ENDONLY | ALT_CIRCUMFLEX, newline LF.
// Requires valid UTF-8 (and start offsets on character boundaries): the program's entry points
// validate every text once, so searches do not check it again.
// Positions are byte offsets into the searched text. Searching a sub-text "as a text of its own"
// means passing that sub-text (a string_view of it) as `testo`: \b and ^ then cannot look behind it.
// Every search has an explicit match and depth limit; hitting one is an error the caller sees,
// never a silent "no match".
//
// Writing patterns: a code point is \x{XXXX}. \w \d \s \b are Unicode classes with the Unicode
// regular-expression meanings, not PCRE2's own: \w is Alphabetic, Mark, Decimal_Number,
// Connector_Punctuation and Join_Control (so "e\x{301}" is one word and "²", "①", "½" are not word
// characters); \d is Decimal_Number; \s is White_Space (U+180E is not); \b stands between a \w and
// a non-\w character. The wrapper spells \w \W \s \S \b \B out as explicit classes (\b, \B as
// look-arounds) when it compiles a pattern; POSIX classes such as [:alpha:] keep PCRE2's meaning.
// Under (?i) PCRE2 does not fold \p{Lu} or \p{Ll}; where a pattern means "any cased letter" write
// [\p{Lu}\p{Ll}\p{Lt}].
//
// A Pattern is immutable after compilation and may be searched from several threads at once.
// Fixed patterns are compiled once: `static const Pattern P = Pattern::fisso(R"(...)");`
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvessa::pattern {

class PatternError {
 public:
  enum class Tipo : std::uint8_t { LimiteSuperato, Interno };

  explicit PatternError(Tipo tipo, std::string dettaglio = {});
  Tipo tipo() const { return tipo_; }
  // LimiteSuperato: "Analisi interrotta: un'espressione di ricerca ha superato il limite di calcolo".
  std::string testo() const;

 private:
  Tipo tipo_;
  std::string dettaglio_;
};

struct Intervallo {
  std::size_t inizio = 0;
  std::size_t fine = 0;
  bool operator==(const Intervallo&) const = default;
};

// One match: group 0 is the whole match; a group that did not take part is nullopt.
class Match {
 public:
  // `intero` is group 0, `gruppi` the capturing groups from 1 on, `nomi` the name table of the
  // pattern (none when it names no group).
  Match(Intervallo intero, std::span<const std::optional<Intervallo>> gruppi,
        std::shared_ptr<const void> nomi);
  Match(const Match& altra);
  Match& operator=(const Match& altra);
  Match(Match&&) noexcept = default;
  Match& operator=(Match&&) noexcept = default;
  ~Match() = default;

  std::size_t start() const { return intero_.inizio; }
  std::size_t end() const { return intero_.fine; }
  std::size_t numero_gruppi() const { return gruppi_ ? gruppi_->numero + 1 : 1; }
  std::optional<Intervallo> gruppo(std::size_t numero) const;
  std::optional<Intervallo> gruppo(std::string_view nome) const;  // named group (?P<nome>...)

 private:
  // The capturing groups from 1 on, the first few in the block itself: one block per match.
  struct Gruppi {
    static constexpr std::size_t NEL_BLOCCO = 4;
    std::array<std::optional<Intervallo>, NEL_BLOCCO> primi{};
    std::vector<std::optional<Intervallo>> altri;
    std::size_t numero = 0;
    std::shared_ptr<const void> nomi;
  };
  // Group 0 apart: most patterns capture nothing else, and their matches, a few words each, need
  // no block of their own (texts of a million phone numbers hold a million of them at once).
  Intervallo intero_;
  std::unique_ptr<Gruppi> gruppi_;  // none when the pattern captures nothing
};

// The meaning of the character classes of a pattern. `Unicode` is the default described above.
// `Ascii` searches bytes with PCRE2's default tables: \d is 0-9, \w an ASCII letter, digit or "_",
// \s ASCII white space, every byte from 0x80 up is a non-word character for \b, and (?i) folds
// ASCII letters only. The text need not be UTF-8; offsets are bytes either way, and after an empty
// match the search goes on one byte further.
enum class Classi : std::uint8_t { Unicode, Ascii };

class Pattern {
 public:
  // Compiles a pattern; the error text names the cause and the offset.
  static std::expected<Pattern, std::string> compila(std::string_view sorgente,
                                                     Classi classi = Classi::Unicode);
  // A fixed pattern: a compile failure is a programming fault and stops the program.
  static Pattern fisso(std::string_view sorgente, Classi classi = Classi::Unicode);

  // Leftmost match starting at or after `da` (a byte offset on a character boundary; the text
  // before it is still seen by \b and look-behind-free anchors like a normal search).
  std::expected<std::optional<Match>, PatternError> cerca(std::string_view testo, std::size_t da = 0) const;
  // True when the pattern matches somewhere in the text.
  std::expected<bool, PatternError> trova(std::string_view testo) const;
  // Successive non-overlapping matches, left to right; after an empty match the search goes on
  // one character further.
  std::expected<std::vector<Match>, PatternError> tutte(std::string_view testo) const;

  const std::string& sorgente() const;

 private:
  struct Impl;
  explicit Pattern(std::shared_ptr<const Impl> impl) : impl_(std::move(impl)) {}
  std::shared_ptr<const Impl> impl_;
};

// The pattern text that matches `testo` literally: every ASCII punctuation character escaped.
std::string escape(std::string_view testo);

// Test setting: lowers the match and depth limits of every later search (0 restores the defaults).
void imposta_limiti_per_test(std::uint32_t limite_match, std::uint32_t limite_profondita);
// Whether the match and depth limits are the defaults: a caller that reads a pattern of a few
// paths without searching it (no such search comes near the defaults) searches it when they are not.
bool limiti_predefiniti();

}  // namespace mirvessa::pattern
