// Context tests shared by the recognisers: what stands before or around a candidate, the
// separators stripped from a candidate, and the built-in table of labels that announce a datum.
//
// Positions are byte offsets into `testo`, on character boundaries; windows are counted in
// characters, never bytes. Every function requires valid UTF-8. Pure; safe from any thread (the
// label table is built once, on first use).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::detection::rules::contesto {

// Comparison form: full Unicode lower case, every run of White_Space as one " " (nothing trimmed).
std::string per_confronto(std::string_view testo);

// The last `n` characters before `pos` (the whole prefix when shorter); ends exactly at `pos`.
// Requires n >= 1.
std::string_view prima_di(std::string_view testo, std::size_t pos, std::size_t n);

// The line holding `pos`: from after the last LF before it to the first LF at or after it
// (exclusive). A CR before the LF stays in the line.
std::string_view riga_attorno(std::string_view testo, std::size_t pos);

// True when one of `etichette` (in comparison form) occurs as a word in the comparison form of the
// `n` characters before `pos`. A label ending in a non-alphanumeric character (":" or ".") is not
// checked on its right side.
bool annunciato_come(std::string_view testo, std::size_t pos, std::size_t n,
                     std::span<const std::string_view> etichette);

// The words that make a digit run a phone number when one of them stands in the comparison form
// of the FINESTRA_TELEFONO characters before it (all ASCII).
inline constexpr std::array<std::string_view, 25> PAROLE_TELEFONO = {
    "tel",     "telefono", "telefonico",   "telefonica", "cell",       "cellulare",  "mobile",
    "fax",     "recapito", "numero verde", "contatto",   "contattare", "phone",      "numero",
    "@",       "chiamare", "chiamando",    "chiama",     "rispond",    "centralino", "segreteria",
    "contact", "call",     "whatsapp",     "sms",
};
inline constexpr std::size_t FINESTRA_TELEFONO = 120;

// Whether the context makes the digit run `candidato`, starting at `inizio`, a phone number.
bool sembra_un_telefono(std::string_view testo, std::size_t inizio, std::string_view candidato);

// Whether the five-digit candidate [inizio, fine) stands where a CAP stands in an address.
bool sembra_un_cap(std::string_view testo, std::size_t inizio, std::size_t fine);

// The line of each CAP candidate of one text, and what the test asks of the line as a whole (an
// address word in it or on the lines above, capitals, where its line-start marks end), each
// worked out once per line however many candidates it holds: on a text of one long line the
// test then costs what the candidate's own surroundings cost. Cheapest for candidates that
// come in increasing order; any order gives the same answers.
class RigheDeiCap {
 public:
  explicit RigheDeiCap(std::string_view testo) : testo_(testo) {}

  // The line around `pos`, as `riga_attorno` gives it.
  std::string_view riga(std::size_t pos);
  // Of the line last given by `riga`:
  bool con_indirizzo();          // its comparison form holds an address word
  bool con_maiuscole();          // it holds a capital (A to Z, or from U+00C0 an Uppercase letter)
  bool indirizzo_sopra();        // one of the two non-blank lines above it holds an address word
  std::size_t fine_dei_segni();  // where its run of line-start marks and white space ends

 private:
  std::string_view testo_;
  std::size_t inizio_ = 0;
  std::size_t fine_ = 0;
  bool trovata_ = false;
  signed char indirizzo_ = -1;
  signed char maiuscole_ = -1;
  signed char sopra_ = -1;
  std::size_t segni_ = SIZE_MAX;
};

// `sembra_un_cap` with the lines of the text's candidates kept in `righe`.
bool sembra_un_cap(std::string_view testo, std::size_t inizio, std::size_t fine, RigheDeiCap& righe);

// Byte equality with ASCII letters compared without case.
bool uguali_senza_maiuscole_ascii(std::string_view a, std::string_view b);

// `testo` without space, tab, LF, CR, "-", ".", "/" and U+00A0.
std::string senza_separatori(std::string_view testo);

// Classes of the trigger table; the value is the class's one-byte code.
enum class ClasseTrigger : std::uint8_t {
  Persona = 0,
  Codice = 1,
  Salute = 2,
  Importo = 3,
  Data = 4,
  Contatto = 5,
  Riferimento = 6,
};

// The labels of one class, in table order, leaving out the rows marked too common ("RISCHIOSO").
// The views point into the built-in table and live for the whole process.
std::vector<std::string_view> etichette(ClasseTrigger classe);

// A label as a pattern fragment for running text: meta characters escaped, each space as \s+,
// \b on a side whose outer character is alphanumeric. "" gives "".
std::string per_espressione(std::string_view etichetta);

}  // namespace mirvessa::detection::rules::contesto
