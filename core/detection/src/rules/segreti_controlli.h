// Tests on a candidate secret value, shared by the token, entropy and labelled passes of the
// secrets recogniser: they tell real secrets from template placeholders, field descriptions,
// identifiers, file names, paths and URLs that stand where a secret could stand.
//
// A character is a Unicode scalar value; "ASCII letter" and "ASCII digit" mean A-Z, a-z and 0-9.
// Every function requires valid UTF-8. Pure; safe from any thread (the patterns and the word
// table are built once, on first use).
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rules/posti_di_inizio.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::rules::segreti {

// A test that runs a pattern: the only error is a search that hit its computation limit.
using Verifica = std::expected<bool, pattern::PatternError>;

// A fixed pattern of the secrets recogniser; one that does not compile stops the program.
pattern::Pattern compila_segreto(std::string_view sorgente);

// The words that are never a password, lower case, in table order.
std::span<const std::string_view> parole_mai_password();

// A placeholder, not a real secret: blank; starting with "$", "%", "<", "[" or "{"; three or more
// equal characters; a call ("()" inside or "(" last); beginning with "your" or "inserisci" in
// any case. The value is judged trimmed of white space.
bool e_segnaposto(std::string_view valore);

// Plausible as a password: 3 or more characters, not a placeholder, not a word of the table.
// In prose (introduced by "è" or "is") it also needs mixed case, a symbol or an ASCII digit.
bool valida_password(std::string_view valore, bool prosa);

// The whole value is a UUID in the 8-4-4-4-12 hexadecimal form, either case.
Verifica e_uuid(std::string_view valore);

// The whole value has the shape of an IBAN or of a codice fiscale (upper case, no check).
Verifica e_iban_o_cf(std::string_view valore);

// The value looks like a URL, a path, a "www." host or a file name with an extension.
Verifica sembra_percorso_o_url(std::string_view valore);

// ---- Searching a keyword pattern only where a keyword starts.

// Under (?i) the long s (U+017F) and the Kelvin sign (U+212A) match ASCII letters, so in a text
// holding one a keyword need not start with ASCII letters.
bool piega_su_ascii(std::string_view testo);

// A case-insensitive pattern whose every match starts with one of `inizi`, searched by trying it,
// anchored, only where one of them starts: the same matches, without trying the pattern's
// alternatives at every letter of the text.
class CercaDaInizi {
 public:
  CercaDaInizi(std::string_view sorgente, std::span<const std::string_view> inizi);
  const pattern::Pattern& intero() const { return intero_; }
  // As `intero().cerca(testo, da)`; `piega` is `piega_su_ascii(testo)`, found once per text.
  std::expected<std::optional<pattern::Match>, pattern::PatternError> cerca(std::string_view testo,
                                                                            std::size_t da, bool piega) const;
  // As `prefiltro::tutte_filtrate(intero(), testo)`.
  std::expected<std::vector<pattern::Match>, pattern::PatternError> tutte(std::string_view testo) const;

  // What every match starts with, as given.
  std::span<const std::string> inizi() const { return parole_; }
  // As `cerca` and `tutte` on a text without U+017F or U+212A, given where the keywords begin
  // in it (`PostiDiInizio::di(inizi())`).
  std::expected<std::optional<pattern::Match>, pattern::PatternError> cerca_dai_posti(
      std::string_view testo, std::size_t da, const std::vector<std::size_t>& posti) const;
  std::expected<std::vector<pattern::Match>, pattern::PatternError> tutte_dai_posti(
      std::string_view testo, const std::vector<std::size_t>& posti) const;

 private:
  pattern::Pattern intero_;
  pattern::Pattern ancorato_;
  ancorata::ParoleIniziali inizi_;
  std::vector<std::string> parole_;
};

// The places of a text where the keywords of the secrets' searches begin, as `ParoleIniziali`
// reads them (not only at word starts), found for all of them in one walk over the text rather
// than once per search.
class PostiDiInizio {
 public:
  // Looks for the keywords in `cercate` only (each one of the secrets' keywords): a search that
  // may match the text must have its keywords there; one that cannot finds no places.
  PostiDiInizio(std::string_view testo, std::span<const std::string_view> cercate);
  // Where one of `inizi` begins, in order; each must be one of the secrets' keywords.
  std::vector<std::size_t> di(std::span<const std::string> inizi) const;
  std::vector<std::size_t> di(std::span<const std::string_view> inizi) const;

 private:
  std::vector<std::vector<std::size_t>> per_parola_;  // in the order of the keyword table
};

bool lettera_e_cifra(std::string_view valore);    // an ASCII digit and an ASCII letter
bool ha_cifra(std::string_view valore);           // an ASCII digit
bool cifra_o_maiuscola(std::string_view valore);  // an ASCII digit or an ASCII upper-case letter

}  // namespace mirvessa::detection::rules::segreti
