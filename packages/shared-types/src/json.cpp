/*
 * Writes JSON in compact form and parses it into a tree of Valore nodes with error positions. One
 * way of writing hands a checked tree to the library; the other escapes strings straight into a
 * buffer, eight bytes at a time where it can, and has measuring counterparts that must agree with
 * it byte for byte. For reading, analizza rejects invalid UTF-8 first, then Analizzatore builds
 * the tree and records where each value ended. The leggi functions and Campi then turn nodes into
 * typed values, or into a JsonError that carries such a position.
 */
#include "shared_types/json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

#include <fmt/format.h>

#include "shared_types/errore.h"
#include "shared_types/utf8.h"

namespace mirvessa::json {

namespace {

// Object keys are checked as well as string values; numbers, booleans and null always pass. The
// recursion goes as deep as the tree.
bool stringhe_utf8(const Ordinato& valore) {
  if (valore.is_string()) return utf8::valido(valore.get_ref<const std::string&>());
  if (valore.is_object()) {
    for (const auto& [chiave, figlio] : valore.items()) {
      if (!utf8::valido(chiave) || !stringhe_utf8(figlio)) return false;
    }
  } else if (valore.is_array()) {
    for (const auto& figlio : valore) {
      if (!stringhe_utf8(figlio)) return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> scrivi_se_utf8(const Ordinato& valore) {
  // Checked before writing: a write stopped half-way would free a partial copy of the text.
  if (!stringhe_utf8(valore)) return std::nullopt;
  // The strict handler makes the library throw on bad UTF-8 instead of replacing it; an exception
  // from the library becomes nullopt like a failed check.
  try {
    return valore.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
}

std::string scrivi(const Ordinato& valore) {
  auto testo = scrivi_se_utf8(valore);
  // A tree that cannot be written counts as a broken invariant, not as an error for the caller.
  // The dereference below relies on this call not returning.
  if (!testo) invariante_violata("serializzazione fallita");
  return std::move(*testo);
}

namespace {

// How the direct writer treats each byte of a string: copied as it is, escaped, or the lead of a
// multi-byte character whose sequence is checked.
enum class Byte : unsigned char { Copia, Escape, Multiplo };

constexpr std::array<Byte, 256> CLASSI_DEI_BYTE = [] {
  // Zero-initialised entries are Copia, the first enumerator, so only the other two classes are
  // set. 0x7F is therefore copied as it is.
  std::array<Byte, 256> classi{};
  for (std::size_t b = 0; b < 0x20; ++b) classi[b] = Byte::Escape;
  classi['"'] = Byte::Escape;
  classi['\\'] = Byte::Escape;
  for (std::size_t b = 0x80; b < 0x100; ++b) classi[b] = Byte::Multiplo;
  return classi;
}();

// The bytes escaped as a backslash and one character; the other escaped ones take "\u00XX".
constexpr std::array<bool, 256> ESCAPE_BREVE = [] {
  // Must list the same characters as the short cases of escape_di: misura_stringa counts with this
  // table what that function writes.
  std::array<bool, 256> brevi{};
  for (const char c : {'"', '\\', '\b', '\f', '\n', '\r', '\t'}) brevi[static_cast<unsigned char>(c)] = true;
  return brevi;
}();

// Multiplying UNI by a byte value repeats it in all eight bytes: UNI * 0x20 is 0x2020202020202020.
// ALTI picks the top bit of each byte.
constexpr std::uint64_t UNI = 0x0101010101010101ull;
constexpr std::uint64_t ALTI = 0x8080808080808080ull;

// True when none of the eight bytes is below 0x20, a quote or a backslash: bytes a JSON string
// holds as they are. A byte below 0x80 minus 0x20 borrows, and sets its top bit, only when it is
// below 0x20 itself.
bool letti_come_sono(std::uint64_t otto) {
  // Non-zero exactly when some byte of `v` is zero. A borrow may also flag the byte above a zero
  // one, which does no harm because the result is only compared with zero.
  const auto con_zero = [](std::uint64_t v) { return (v - UNI) & ~v & ALTI; };
  // The exclusive or turns a quote or a backslash into a zero byte. In the first term 0x1F - 0x20
  // gives 0xFF, top bit set, while 0x41 - 0x20 gives 0x21; `~otto` drops bytes that already had
  // the top bit, such as 0xFF.
  return (((otto - UNI * 0x20) & ~otto & ALTI) | con_zero(otto ^ (UNI * '"')) |
          con_zero(otto ^ (UNI * '\\'))) == 0;
}

// The same, and none above 0x7F either: bytes the writer copies without looking at them.
bool da_copiare(std::uint64_t otto) {
  return (otto & ALTI) == 0 && letti_come_sono(otto);
}

// The escape of `b`, a byte of class Escape, written from `p`; the end of what was written.
char* escape_di(char* p, unsigned char b) {
  *p++ = '\\';
  switch (b) {
    case '"':
    case '\\':
      *p++ = static_cast<char>(b);
      break;
    case '\b':
      *p++ = 'b';
      break;
    case '\f':
      *p++ = 'f';
      break;
    case '\n':
      *p++ = 'n';
      break;
    case '\r':
      *p++ = 'r';
      break;
    case '\t':
      *p++ = 't';
      break;
    default: {
      constexpr std::string_view CIFRE = "0123456789abcdef";
      *p++ = 'u';
      *p++ = '0';
      *p++ = '0';
      *p++ = CIFRE[b >> 4];
      *p++ = CIFRE[b & 0xF];
    }
  }
  return p;
}

// The bytes of `testo` escaped, without the quotes, from `p`: at most MASSIMO_STRINGA_PER_BYTE per
// byte; nullptr when `testo` is not valid UTF-8.
char* corpo_di_stringa(char* p, std::string_view testo) {
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  const std::size_t n = testo.size();
  std::size_t i = 0;
  while (i < n) {
    // Eight bytes that are all copied as they are go in one step.
    while (n - i >= 8) {
      std::uint64_t otto = 0;
      std::memcpy(&otto, byte + i, 8);
      // One special byte is enough to leave the fast loop. The code below handles the single
      // character at `i`, then the outer loop tries whole words again.
      if (!da_copiare(otto)) break;
      std::memcpy(p, &otto, 8);
      p += 8;
      i += 8;
    }
    if (i == n) break;
    // With 11 plain bytes the first step copies 0 to 7 and leaves 3. The word read next covers
    // bytes 3 to 10; `p` moves by 3 and the word is written from `p - 8`, putting bytes 3 to 7
    // over themselves. Texts shorter than eight bytes have no such word and go byte by byte.
    if (n >= 8 && n - i < 8) {
      // When the last eight bytes are all plain, those of them already read stand unchanged at
      // the end of the output: the tail goes in one more step, over them.
      std::uint64_t ultimi = 0;
      std::memcpy(&ultimi, byte + n - 8, 8);
      if (da_copiare(ultimi)) {
        p += n - i;
        std::memcpy(p - 8, &ultimi, 8);
        break;
      }
    }
    const unsigned char b = byte[i];
    switch (CLASSI_DEI_BYTE[b]) {
      case Byte::Copia:
        *p++ = static_cast<char>(b);
        ++i;
        break;
      case Byte::Escape:
        p = escape_di(p, b);
        ++i;
        break;
      case Byte::Multiplo: {
        // The whole sequence is checked before any of it is copied, with the bytes left as the
        // limit, so a character cut off by the end of the text is refused.
        const std::size_t lunghezza = utf8::sequenza_valida(byte + i, n - i);
        if (lunghezza == 0) return nullptr;
        for (std::size_t k = 0; k < lunghezza; ++k) *p++ = static_cast<char>(byte[i + k]);
        i += lunghezza;
        break;
      }
    }
  }
  return p;
}

// The bytes of `testo`, known to be valid UTF-8, escaped as corpo_di_stringa escapes them: with
// no sequence to check, eight bytes go in one step whatever their top bits.
char* corpo_di_stringa_valida(char* p, std::string_view testo) {
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  const std::size_t n = testo.size();
  std::size_t i = 0;
  while (i < n) {
    // Accepts words with top bits set, which corpo_di_stringa has to leave to its sequence check;
    // text full of accented letters gains most.
    while (n - i >= 8) {
      std::uint64_t otto = 0;
      std::memcpy(&otto, byte + i, 8);
      if (!letti_come_sono(otto)) break;
      std::memcpy(p, &otto, 8);
      p += 8;
      i += 8;
    }
    if (i == n) break;
    const unsigned char b = byte[i++];
    // Copia and Multiplo are treated alike here: the bytes of a multi-byte character, continuation
    // bytes included, pass through one at a time.
    if (CLASSI_DEI_BYTE[b] != Byte::Escape) {
      *p++ = static_cast<char>(b);
      continue;
    }
    p = escape_di(p, b);
  }
  return p;
}

// A long text is escaped a slice at a time, so that the room kept for its escapes stays small.
constexpr std::size_t FETTA = std::size_t{1} << 16;

}  // namespace

// Returns the first position from `da` that holds a quote, a backslash or a byte below 0x20, or
// the size of the text. Bytes from 0x80 up count as plain. `da` must not be past the end, or the
// unsigned subtraction in the loop wraps around.
std::size_t fine_dei_byte_semplici(std::string_view testo, std::size_t da) {
  std::size_t fine = da;
  for (std::uint64_t otto = 0; testo.size() - fine >= 8; fine += 8) {
    std::memcpy(&otto, testo.data() + fine, 8);
    if (!letti_come_sono(otto)) break;
  }
  // Finds the exact byte inside the word that stopped the loop above, or walks the last bytes,
  // fewer than eight.
  while (fine < testo.size()) {
    const auto b = static_cast<unsigned char>(testo[fine]);
    if (b == '"' || b == '\\' || b < 0x20) break;
    ++fine;
  }
  return fine;
}

// The caller provides room for two quotes and MASSIMO_STRINGA_PER_BYTE bytes for each byte of
// `testo`. On nullptr part of the string has already been written and must be discarded.
char* stringa_json(char* p, std::string_view testo) {
  *p++ = '"';
  p = corpo_di_stringa(p, testo);
  if (p == nullptr) return nullptr;
  *p++ = '"';
  return p;
}

// On false `uscita` is unchanged, because the check comes before the opening quote.
bool accoda_stringa(std::string& uscita, std::string_view testo) {
  // Checked first, in one pass that skips runs of ASCII: the slices then need no check.
  if (!utf8::valido(testo)) return false;
  uscita += '"';
  for (std::size_t inizio = 0; inizio < testo.size();) {
    // Cut before a byte that begins a character: a sequence is never split.
    std::size_t fine = std::min(testo.size(), inizio + FETTA);
    // If byte 65536 is the third of a three-byte character, the first slice ends at 65534 and the
    // character opens the next one.
    while (fine < testo.size() && fine > inizio && (static_cast<unsigned char>(testo[fine]) & 0xC0) == 0x80)
      --fine;
    // Were there nothing but continuation bytes back to `inizio`, the cut would be made
    // regardless, so that the loop always moves forward.
    if (fine == inizio) fine = std::min(testo.size(), inizio + FETTA);
    const std::string_view fetta = testo.substr(inizio, fine - inizio);
    const std::size_t scritti = uscita.size();
    // Room for the worst case of this slice is added and then cut back to what was written,
    // keeping the slices already in place.
    uscita.resize_and_overwrite(
        scritti + MASSIMO_STRINGA_PER_BYTE * fetta.size(), [&](char* dati, std::size_t) {
          return static_cast<std::size_t>(corpo_di_stringa_valida(dati + scritti, fetta) - dati);
        });
    inizio = fine;
  }
  uscita += '"';
  return true;
}

// The length, quotes included, of what stringa_json writes for the same text; nullopt where that
// returns nullptr.
std::optional<std::size_t> misura_stringa(std::string_view testo) {
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  const std::size_t n = testo.size();
  // Starts with the two quotes. Each byte of the text is counted once by the `n` added at the end,
  // so the loop adds only the extra bytes of escapes: "a" and a line feed give 2 + 2 + 1 = 5, a
  // lone 0x01 gives 2 + 1 + 5 = 8.
  std::size_t misura = 2;
  std::size_t i = 0;
  while (i < n) {
    while (n - i >= 8) {
      std::uint64_t otto = 0;
      std::memcpy(&otto, byte + i, 8);
      if (!da_copiare(otto)) break;
      i += 8;
    }
    if (i == n) break;
    const unsigned char b = byte[i];
    switch (CLASSI_DEI_BYTE[b]) {
      case Byte::Copia:
        ++i;
        break;
      case Byte::Escape:
        // "\u00XX" for a control character without a short escape, else a backslash and one.
        misura += ESCAPE_BREVE[b] ? 1 : 5;
        ++i;
        break;
      case Byte::Multiplo: {
        const std::size_t lunghezza = utf8::sequenza_valida(byte + i, n - i);
        if (lunghezza == 0) return std::nullopt;
        i += lunghezza;
        break;
      }
    }
  }
  return misura + n;
}

namespace {

// The digits of an unsigned number into `cifre`; their end.
char* cifre_di(std::array<char, 20>& cifre, std::uint64_t valore) {
  // Twenty characters hold the largest 64-bit value, so the conversion cannot fail.
  return std::to_chars(cifre.data(), cifre.data() + cifre.size(), valore).ptr;
}

}  // namespace

// Must count exactly the digits that Scrittura::numero writes, since the buffer is sized from this
// total.
void Misura::numero(std::uint64_t valore) {
  std::array<char, 20> cifre{};
  dimensione_ += static_cast<std::size_t>(cifre_di(cifre, valore) - cifre.data());
}

void Scrittura::numero(std::uint64_t valore) {
  // The 20 is the most digits the value can take, not the room left: enough room for its digits
  // must already have been measured.
  p_ = std::to_chars(p_, p_ + 20, valore).ptr;
}

namespace {

// The bytes the library's compact form gives a number: integers in decimal, a finite double in
// its shortest form that reads back the same (its own routine, "0.1", "1e+300", "-0.0"), others
// null.
std::string_view testo_del_numero(std::array<char, 64>& spazio, const Ordinato& numero) {
  char* const inizio = spazio.data();
  char* const limite = spazio.data() + spazio.size();
  char* fine = inizio;
  // The unsigned test comes first because the library's is_number_integer is true for unsigned
  // numbers too; a value above the int64_t maximum would otherwise come out negative.
  if (numero.is_number_unsigned()) {
    fine = std::to_chars(inizio, limite, numero.get<std::uint64_t>()).ptr;
  } else if (numero.is_number_integer()) {
    fine = std::to_chars(inizio, limite, numero.get<std::int64_t>()).ptr;
  } else {
    const double valore = numero.get<double>();
    // JSON has no form for infinities and NaN. This view points to a literal, the one at the end
    // to `spazio`, which must outlive it.
    if (!std::isfinite(valore)) return "null";
    fine = nlohmann::detail::to_chars(inizio, limite, valore);
  }
  return {inizio, static_cast<std::size_t>(fine - inizio)};
}

// The compact form of a tree, through `uscita` (a Misura or a Scrittura), walked with a stack of
// its open arrays and objects instead of recursion; false when a string or key is not UTF-8.
template <typename Uscita>
bool scrivi_albero(const Ordinato& radice, Uscita& uscita) {
  // An array or object whose opening bracket is already written; `prossimo` is the index of the
  // child to write next.
  struct Aperto {
    const Ordinato* nodo;
    std::size_t prossimo;
  };
  std::vector<Aperto> aperti;
  // Writes a value, or opens it: a non-empty array or object goes on the stack.
  const auto inizia = [&](const Ordinato& valore) -> bool {
    switch (valore.type()) {
      case Ordinato::value_t::null:
        uscita.byte("null");
        return true;
      case Ordinato::value_t::boolean:
        uscita.byte(valore.get<bool>() ? "true" : "false");
        return true;
      case Ordinato::value_t::number_integer:
      case Ordinato::value_t::number_unsigned:
      case Ordinato::value_t::number_float: {
        std::array<char, 64> spazio{};
        uscita.byte(testo_del_numero(spazio, valore));
        return true;
      }
      case Ordinato::value_t::string:
        return uscita.stringa(valore.get_ref<const std::string&>());
      case Ordinato::value_t::array:
      case Ordinato::value_t::object: {
        const std::string_view parentesi = valore.is_array() ? "[]" : "{}";
        // Empty containers are closed at once and never reach the stack.
        if (valore.empty()) {
          uscita.byte(parentesi);
        } else {
          uscita.byte(parentesi.substr(0, 1));
          aperti.push_back({&valore, 0});
        }
        return true;
      }
      case Ordinato::value_t::binary:
      case Ordinato::value_t::discarded:
        break;
    }
    // Values no record holds: the library writes them.
    uscita.byte(valore.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict));
    return true;
  };
  if (!inizia(radice)) return false;
  while (!aperti.empty()) {
    Aperto& cima = aperti.back();
    const Ordinato& nodo = *cima.nodo;
    // Advanced before the child is opened: inizia may push onto `aperti` and move its storage,
    // after which `cima` no longer refers to anything valid. `nodo` stays good because it refers
    // to the tree itself.
    const std::size_t indice = cima.prossimo++;
    // For [1,[2]] the outer array writes its bracket, 1 and a comma, then the inner one goes on
    // top and is finished before the outer one is looked at again and closed.
    if (nodo.is_array()) {
      const auto& elementi = nodo.get_ref<const Ordinato::array_t&>();
      if (indice == elementi.size()) {
        uscita.byte("]");
        aperti.pop_back();
        continue;
      }
      if (indice > 0) uscita.byte(",");
      if (!inizia(elementi[indice])) return false;
    } else {
      const auto& membri = nodo.get_ref<const Ordinato::object_t&>();
      if (indice == membri.size()) {
        uscita.byte("}");
        aperti.pop_back();
        continue;
      }
      if (indice > 0) uscita.byte(",");
      // Members are reached by position, so the object type needs random-access iterators; they
      // come out in the order the object stores them.
      const auto& [chiave, figlio] = *(membri.begin() + static_cast<std::ptrdiff_t>(indice));
      if (!uscita.stringa(chiave)) return false;
      uscita.byte(":");
      if (!inizia(figlio)) return false;
    }
  }
  return true;
}

}  // namespace

std::string scrivi_a_misura(const Ordinato& valore) {
  // The callback is generic so that the same walk can feed a Misura or a Scrittura; the measured
  // length and the written bytes then follow from one piece of code.
  auto testo = a_misura([&valore](auto& uscita) { return scrivi_albero(valore, uscita); });
  if (!testo) invariante_violata("serializzazione fallita");
  return std::move(*testo);
}

// The message is built from `causa_` because `causa` has been moved from by then; `causa_` must
// therefore be declared before `testo_` in the class.
JsonError::JsonError(std::string causa, Posizione posizione)
    : causa_(std::move(causa)),
      posizione_(posizione),
      testo_(fmt::format("{} at line {} column {}", causa_, posizione.riga, posizione.colonna)) {}

// The wording used for the found value in error messages; a number is called floating point or
// integer according to its stored class.
std::string_view Valore::descrizione() const {
  switch (tipo_) {
    case Tipo::Null:
      return "null";
    case Tipo::Bool:
      return "boolean";
    case Tipo::Numero:
      return classe_ == Classe::Float ? "floating point" : "integer";
    case Tipo::Stringa:
      return "string";
    case Tipo::Array:
      return "sequence";
    case Tipo::Oggetto:
      return "map";
  }
  return "value";
}

namespace {

// Writing through a volatile pointer keeps the compiler from dropping stores to memory that is not
// read again. The string is cleared last, since the loop needs its old size.
void azzera_stringa(std::string& testo) {
  volatile char* byte = testo.data();
  for (std::size_t i = 0; i < testo.size(); ++i) byte[i] = 0;
  testo.clear();
}

}  // namespace

// A compact array has no nodes for its elements, so one is built on the spot, with the same fields
// the parser fills for an unsigned number. The result is a copy, even for an ordinary array.
// `indice` is not checked.
Valore Valore::elemento(std::size_t indice) const {
  if (!compatto_) return elementi_[indice];
  Valore numero;
  numero.tipo_ = Tipo::Numero;
  numero.classe_ = Classe::Unsigned;
  numero.u64_ = byte_[indice];
  numero.double_ = static_cast<double>(byte_[indice]);
  // Only the first element's own position is kept; later ones report at the array's end.
  numero.fine_ = indice == 0 ? fine_primo_ : fine_;
  return numero;
}

// Overwrites strings, object keys and compact bytes through the whole tree. Elements and members
// stay in place, with their strings emptied.
void Valore::azzera() {
  azzera_stringa(stringa_);
  volatile std::uint8_t* byte = byte_.data();
  for (std::size_t i = 0; i < byte_.size(); ++i) byte[i] = 0;
  byte_.clear();
  for (Valore& elemento : elementi_) elemento.azzera();
  for (auto& [chiave, contenuto] : membri_) {
    azzera_stringa(chiave);
    contenuto.azzera();
  }
}

// Recursive-descent parser over a text already known to be valid UTF-8. Nesting is bounded,
// so hostile input cannot exhaust the stack.
class Analizzatore {
 public:
  // Keeps a view, so the text must outlive the parser. One instance reads one document, as the
  // position is not reset.
  explicit Analizzatore(std::string_view testo) : testo_(testo) {}

  std::expected<Valore, JsonError> documento() {
    salta_spazi();
    Valore radice;
    if (auto esito = valore(radice, 0); !esito) return std::unexpected(esito.error());
    salta_spazi();
    if (pos_ < testo_.size()) {
      // The offending character is consumed before the error is made, here and throughout the
      // parser, so that the reported column includes it: an x that opens a new line is at column
      // 1, not 0.
      avanza();
      return std::unexpected(errore("trailing characters"));
    }
    return radice;
  }

 private:
  // Counts open arrays and objects: 128 nested levels are accepted and the opening of the 129th is
  // refused.
  static constexpr std::size_t PROFONDITA_MASSIMA = 128;

  using Esito = std::expected<void, JsonError>;

  JsonError errore(std::string causa) const { return JsonError(std::move(causa), posizione_); }

  bool fine() const { return pos_ >= testo_.size(); }
  char corrente() const { return testo_[pos_]; }

  // Moves the offset and the line and column together, and must not be called at the end of the
  // text. Columns count bytes, so an accented letter of two bytes adds two.
  void avanza() {
    if (testo_[pos_] == '\n') {
      ++posizione_.riga;
      posizione_.colonna = 0;
    } else {
      ++posizione_.colonna;
    }
    ++pos_;
  }

  void salta_spazi() {
    while (!fine()) {
      const char c = corrente();
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      avanza();
    }
  }

  // Stops at the first byte that differs. What follows a complete word is left to the caller: in
  // nullx the x is found later, as trailing characters or a missing separator.
  Esito letterale(std::string_view parola) {
    for (const char atteso : parola) {
      if (fine()) return std::unexpected(errore("EOF while parsing a value"));
      if (corrente() != atteso) {
        avanza();
        return std::unexpected(errore("expected ident"));
      }
      avanza();
    }
    return {};
  }

  // Chooses the reader by the first byte, which is enough to tell the JSON types apart. Requires
  // whitespace already skipped and a fresh `destinazione`; after an error that node may be half
  // filled.
  Esito valore(Valore& destinazione, std::size_t profondita) {
    if (fine()) return std::unexpected(errore("EOF while parsing a value"));
    const char c = corrente();
    switch (c) {
      case 'n':
        if (auto e = letterale("null"); !e) return e;
        destinazione.tipo_ = Tipo::Null;
        break;
      case 't':
        if (auto e = letterale("true"); !e) return e;
        destinazione.tipo_ = Tipo::Bool;
        destinazione.bool_ = true;
        break;
      case 'f':
        if (auto e = letterale("false"); !e) return e;
        destinazione.tipo_ = Tipo::Bool;
        destinazione.bool_ = false;
        break;
      case '"':
        destinazione.tipo_ = Tipo::Stringa;
        if (auto e = stringa(destinazione.stringa_); !e) return e;
        break;
      case '[':
        if (profondita >= PROFONDITA_MASSIMA) return std::unexpected(errore("recursion limit exceeded"));
        if (auto e = lista(destinazione, profondita + 1); !e) return e;
        break;
      case '{':
        if (profondita >= PROFONDITA_MASSIMA) return std::unexpected(errore("recursion limit exceeded"));
        if (auto e = oggetto(destinazione, profondita + 1); !e) return e;
        break;
      default:
        if (c == '-' || (c >= '0' && c <= '9')) {
          if (auto e = numero(destinazione); !e) return e;
          break;
        }
        avanza();
        return std::unexpected(errore("expected value"));
    }
    // Set once the value is complete, so it marks the place just after its last byte; the type
    // errors of the leggi functions report this position.
    destinazione.fine_ = posizione_;
    return {};
  }

  // Reads an array of small unsigned literals straight into bytes. Gives up (false) at the first
  // thing of another shape, at any fault and for short arrays; the caller then reads the array
  // again from its start the ordinary way, so every error and position is the ordinary one.
  bool lista_di_byte(Valore& destinazione) {
    // Writes straight into the destination and moves the read position, and undoes neither on
    // false: lista restores both.
    std::vector<std::uint8_t>& byte = destinazione.byte_;
    avanza();  // '['
    salta_spazi();
    while (true) {
      if (fine() || !cifra(corrente())) return false;
      unsigned valore = 0;
      // A zero ends the number at once, so 01 is rejected by the digit test below and gets its
      // error from the ordinary path.
      if (corrente() == '0') {
        avanza();
      } else {
        // Three digits cannot overflow; for 1234 the loop stops at 123 and the test below sees the
        // 4. A value such as 256 is valid JSON, but goes the ordinary way.
        for (int cifre = 0; cifre < 3 && !fine() && cifra(corrente()); ++cifre) {
          valore = valore * 10 + static_cast<unsigned>(corrente() - '0');
          avanza();
        }
      }
      if (valore > 255) return false;
      if (!fine() && (cifra(corrente()) || corrente() == '.' || corrente() == 'e' || corrente() == 'E'))
        return false;
      byte.push_back(static_cast<std::uint8_t>(valore));
      if (byte.size() == 1) destinazione.fine_primo_ = posizione_;
      salta_spazi();
      if (fine()) return false;
      const char c = corrente();
      avanza();
      if (c == ']') break;
      if (c != ',') return false;
      salta_spazi();
    }
    // Short arrays keep ordinary nodes, which Campi::di needs when it points at the elements of a
    // record written as an array.
    if (byte.size() < Valore::ELEMENTI_BYTE_COMPATTI) return false;
    byte.shrink_to_fit();
    destinazione.compatto_ = true;
    return true;
  }

  Esito lista(Valore& destinazione, std::size_t profondita) {
    destinazione.tipo_ = Tipo::Array;
    // Offset and position are saved together and must be restored together, or later errors would
    // name the wrong place.
    const std::size_t inizio = pos_;
    const Posizione posizione_inizio = posizione_;
    if (lista_di_byte(destinazione)) return {};
    pos_ = inizio;
    posizione_ = posizione_inizio;
    // Swapping with an empty vector drops the bytes read so far and their storage too, so an
    // ordinary array carries no leftovers of the attempt.
    std::vector<std::uint8_t>().swap(destinazione.byte_);
    avanza();  // '['
    salta_spazi();
    if (fine()) return std::unexpected(errore("EOF while parsing a list"));
    if (corrente() == ']') {
      avanza();
      return {};
    }
    while (true) {
      // The element is parsed in place. The reference stays valid during the recursion because the
      // nested calls append to their own vectors, not to this one.
      destinazione.elementi_.emplace_back();
      if (auto e = valore(destinazione.elementi_.back(), profondita); !e) return e;
      salta_spazi();
      if (fine()) return std::unexpected(errore("EOF while parsing a list"));
      const char c = corrente();
      avanza();
      if (c == ']') return {};
      if (c != ',') return std::unexpected(errore("expected `,` or `]`"));
      salta_spazi();
      if (fine()) return std::unexpected(errore("EOF while parsing a value"));
      // A closing bracket can be met here only after a comma, as the empty array was handled
      // above.
      if (corrente() == ']') {
        avanza();
        return std::unexpected(errore("trailing comma"));
      }
    }
  }

  // Members keep the order of the text and repeated keys are all stored; Campi::di refuses a
  // repeat of the fields it knows.
  Esito oggetto(Valore& destinazione, std::size_t profondita) {
    destinazione.tipo_ = Tipo::Oggetto;
    avanza();  // '{'
    salta_spazi();
    if (fine()) return std::unexpected(errore("EOF while parsing an object"));
    if (corrente() == '}') {
      avanza();
      return {};
    }
    while (true) {
      if (fine()) return std::unexpected(errore("EOF while parsing an object"));
      if (corrente() != '"') {
        avanza();
        // The byte just consumed decides the message: a closing brace here can only follow a
        // comma, since the empty object has already returned.
        return std::unexpected(errore(corrente_era_chiusura() ? "trailing comma" : "key must be a string"));
      }
      // Joins the object only when both key and value have been read.
      Valore::Membro membro;
      if (auto e = stringa(membro.first); !e) return e;
      salta_spazi();
      if (fine()) return std::unexpected(errore("EOF while parsing an object"));
      if (corrente() != ':') {
        avanza();
        return std::unexpected(errore("expected `:`"));
      }
      avanza();
      salta_spazi();
      if (auto e = valore(membro.second, profondita); !e) return e;
      destinazione.membri_.push_back(std::move(membro));
      salta_spazi();
      if (fine()) return std::unexpected(errore("EOF while parsing an object"));
      const char c = corrente();
      avanza();
      if (c == '}') return {};
      if (c != ',') return std::unexpected(errore("expected `,` or `}`"));
      salta_spazi();
    }
  }

  bool corrente_era_chiusura() const { return pos_ > 0 && testo_[pos_ - 1] == '}'; }

  // Reads exactly four digits of either case, most significant first: 00e8 gives 0xE8. The result
  // is at most 0xFFFF.
  std::expected<std::uint32_t, JsonError> quattro_esadecimali() {
    std::uint32_t valore = 0;
    for (int k = 0; k < 4; ++k) {
      if (fine()) return std::unexpected(errore("EOF while parsing a string"));
      const char c = corrente();
      avanza();
      std::uint32_t cifra = 0;
      if (c >= '0' && c <= '9') {
        cifra = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        cifra = static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        cifra = static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return std::unexpected(errore("invalid escape"));
      }
      valore = valore * 16 + cifra;
    }
    return valore;
  }

  // Bytes up to the closing quote: an upper bound of the decoded length, since every escape is
  // at least as long as what it stands for.
  std::size_t lunghezza_grezza() const {
    // Called with `pos_` on the opening quote. A backslash skips two bytes so that an escaped
    // quote does not end the count; that jump can pass the end of the text, hence the minimum
    // below.
    std::size_t fine_stringa = pos_ + 1;
    while (fine_stringa < testo_.size() && testo_[fine_stringa] != '"') {
      fine_stringa += testo_[fine_stringa] == '\\' ? 2 : 1;
    }
    return std::min(fine_stringa, testo_.size()) - (pos_ + 1);
  }

  Esito stringa(std::string& destinazione) {
    // Sized once: a growing buffer would free copies of the text (a secret, say) that wiping
    // the tree cannot reach.
    destinazione.reserve(lunghezza_grezza());
    avanza();  // opening quote
    while (true) {
      if (fine()) return std::unexpected(errore("EOF while parsing a string"));
      const auto c = static_cast<unsigned char>(corrente());
      if (c == '"') {
        avanza();
        return {};
      }
      // A raw line feed or tab inside a string is an error; JSON wants them escaped.
      if (c < 0x20) {
        avanza();
        return std::unexpected(errore("control character (\\u0000-\\u001F) found while parsing a string"));
      }
      if (c != '\\') {
        // The plain bytes up to the next quote, backslash or control character at once: none of
        // them is a line feed, so each moves the column by one.
        const std::size_t fine_corsa = fine_dei_byte_semplici(testo_, pos_ + 1);
        // The current byte is already known to be plain, so the search began one byte later and
        // the run is never empty: the loop always advances.
        destinazione.append(testo_, pos_, fine_corsa - pos_);
        posizione_.colonna += fine_corsa - pos_;
        pos_ = fine_corsa;
        continue;
      }
      avanza();
      if (fine()) return std::unexpected(errore("EOF while parsing a string"));
      const char escape = corrente();
      avanza();
      switch (escape) {
        case '"':
          destinazione += '"';
          break;
        case '\\':
          destinazione += '\\';
          break;
        case '/':
          destinazione += '/';
          break;
        case 'b':
          destinazione += '\b';
          break;
        case 'f':
          destinazione += '\f';
          break;
        case 'n':
          destinazione += '\n';
          break;
        case 'r':
          destinazione += '\r';
          break;
        case 't':
          destinazione += '\t';
          break;
        case 'u': {
          auto alto = quattro_esadecimali();
          if (!alto) return std::unexpected(alto.error());
          char32_t carattere = *alto;
          // A low surrogate cannot come first: it has a meaning only after a high one.
          if (*alto >= 0xDC00 && *alto <= 0xDFFF) {
            return std::unexpected(errore("lone leading surrogate in hex escape"));
          }
          if (*alto >= 0xD800 && *alto <= 0xDBFF) {
            if (pos_ + 1 >= testo_.size() || testo_[pos_] != '\\' || testo_[pos_ + 1] != 'u') {
              return std::unexpected(errore("unexpected end of hex escape"));
            }
            avanza();
            avanza();
            auto basso = quattro_esadecimali();
            if (!basso) return std::unexpected(basso.error());
            if (*basso < 0xDC00 || *basso > 0xDFFF) {
              return std::unexpected(errore("lone leading surrogate in hex escape"));
            }
            carattere = 0x10000 + ((*alto - 0xD800) << 10) + (*basso - 0xDC00);
          }
          // Surrogates have been refused or joined by now, so `carattere` is a scalar value, as
          // aggiungi requires.
          utf8::aggiungi(destinazione, carattere);
          break;
        }
        default:
          return std::unexpected(errore("invalid escape"));
      }
    }
  }

  static bool cifra(char c) { return c >= '0' && c <= '9'; }

  // First checks the grammar of JSON numbers byte by byte, then converts the stretch found. The
  // check comes first because from_chars alone would accept forms JSON forbids, such as 01.
  Esito numero(Valore& destinazione) {
    const std::size_t inizio = pos_;
    bool negativo = false;
    bool frazionario = false;
    if (corrente() == '-') {
      negativo = true;
      avanza();
    }
    if (fine()) return std::unexpected(errore("EOF while parsing a value"));
    // After a leading zero only a fraction, an exponent or the end of the number may follow.
    if (corrente() == '0') {
      avanza();
      if (!fine() && cifra(corrente())) {
        avanza();
        return std::unexpected(errore("invalid number"));
      }
    } else if (cifra(corrente())) {
      while (!fine() && cifra(corrente())) avanza();
    } else {
      avanza();
      return std::unexpected(errore("invalid number"));
    }
    if (!fine() && corrente() == '.') {
      // A fraction or an exponent makes the number a double even when its value is whole: 1.0 and
      // 1e2 are not read as integers.
      frazionario = true;
      avanza();
      if (fine()) return std::unexpected(errore("EOF while parsing a value"));
      if (!cifra(corrente())) {
        avanza();
        return std::unexpected(errore("invalid number"));
      }
      while (!fine() && cifra(corrente())) avanza();
    }
    if (!fine() && (corrente() == 'e' || corrente() == 'E')) {
      frazionario = true;
      avanza();
      if (!fine() && (corrente() == '+' || corrente() == '-')) avanza();
      if (fine()) return std::unexpected(errore("EOF while parsing a value"));
      if (!cifra(corrente())) {
        avanza();
        return std::unexpected(errore("invalid number"));
      }
      while (!fine() && cifra(corrente())) avanza();
    }
    const std::string_view letterale = testo_.substr(inizio, pos_ - inizio);
    destinazione.tipo_ = Tipo::Numero;
    const char* primo = letterale.data();
    const char* ultimo = letterale.data() + letterale.size();
    // Integers are kept exactly when they fit. 18446744073709551616 does not fit 64 bits and falls
    // through to the double below, so leggi_u64 then reports a floating point value.
    if (!frazionario && !negativo) {
      std::uint64_t u = 0;
      if (std::from_chars(primo, ultimo, u).ec == std::errc{}) {
        destinazione.classe_ = Valore::Classe::Unsigned;
        destinazione.u64_ = u;
        destinazione.double_ = static_cast<double>(u);
        return {};
      }
    }
    // Any integer with a minus sign that fits int64_t takes this class, -0 included; a smaller one
    // becomes a double.
    if (!frazionario && negativo) {
      std::int64_t i = 0;
      if (std::from_chars(primo, ultimo, i).ec == std::errc{}) {
        destinazione.classe_ = Valore::Classe::Negative;
        destinazione.i64_ = i;
        destinazione.double_ = static_cast<double>(i);
        return {};
      }
    }
    double d = 0;
    const auto esito = std::from_chars(primo, ultimo, d);
    // A literal such as 1e400 is refused rather than stored as infinity.
    if (esito.ec != std::errc{} || !std::isfinite(d)) return std::unexpected(errore("number out of range"));
    destinazione.classe_ = Valore::Classe::Float;
    destinazione.double_ = d;
    return {};
  }

  std::string_view testo_;
  std::size_t pos_ = 0;
  Posizione posizione_;
};

// The check comes before parsing because the parser and the walks over its strings take valid
// UTF-8 for granted.
std::expected<Valore, JsonError> analizza(std::string_view testo) {
  if (const auto cattivo = utf8::primo_byte_non_valido(testo)) {
    Posizione posizione;
    // Counts up to and including the bad byte, in the parser's own way: lines by line feeds,
    // columns by bytes.
    for (std::size_t i = 0; i <= *cattivo && i < testo.size(); ++i) {
      if (testo[i] == '\n' && i < *cattivo) {
        ++posizione.riga;
        posizione.colonna = 0;
      } else {
        ++posizione.colonna;
      }
    }
    return std::unexpected(JsonError("invalid UTF-8", posizione));
  }
  return Analizzatore(testo).documento();
}

JsonError tipo_non_valido(const Valore& valore, std::string_view atteso) {
  return JsonError(fmt::format("invalid type: {}, expected {}", valore.descrizione(), atteso), valore.fine());
}

// For a value of an acceptable kind whose content does not fit, such as 300 for a u8; a value of
// the wrong kind gets tipo_non_valido instead.
JsonError valore_non_valido(const Valore& valore, std::string_view atteso) {
  return JsonError(fmt::format("invalid value: {}, expected {}", valore.descrizione(), atteso),
                   valore.fine());
}

JsonError lunghezza_non_valida(const Valore& valore, std::size_t trovata, std::string_view attesa) {
  return JsonError(fmt::format("invalid length {}, expected {}", trovata, attesa), valore.fine());
}

std::expected<std::string, JsonError> leggi_stringa(const Valore& valore) {
  if (valore.tipo() != Tipo::Stringa) return std::unexpected(tipo_non_valido(valore, "a string"));
  return valore.come_stringa();
}

std::expected<bool, JsonError> leggi_bool(const Valore& valore) {
  if (valore.tipo() != Tipo::Bool) return std::unexpected(tipo_non_valido(valore, "a boolean"));
  return valore.come_bool();
}

namespace {

// For a u8, 300 and -5 are invalid values because they are integers out of range, while 1.5 or a
// string is an invalid type. `nome` appears in the message as what was expected.
std::expected<std::uint64_t, JsonError> senza_segno_fino_a(const Valore& valore, std::uint64_t massimo,
                                                           std::string_view nome) {
  if (valore.intero_senza_segno()) {
    if (valore.come_u64() > massimo) return std::unexpected(valore_non_valido(valore, nome));
    return valore.come_u64();
  }
  if (valore.intero_negativo()) return std::unexpected(valore_non_valido(valore, nome));
  return std::unexpected(tipo_non_valido(valore, nome));
}

}  // namespace

std::expected<std::uint64_t, JsonError> leggi_u64(const Valore& valore) {
  return senza_segno_fino_a(valore, std::numeric_limits<std::uint64_t>::max(), "u64");
}

std::expected<std::uint32_t, JsonError> leggi_u32(const Valore& valore) {
  auto letto = senza_segno_fino_a(valore, std::numeric_limits<std::uint32_t>::max(), "u32");
  if (!letto) return std::unexpected(letto.error());
  return static_cast<std::uint32_t>(*letto);
}

std::expected<std::uint8_t, JsonError> leggi_u8(const Valore& valore) {
  auto letto = senza_segno_fino_a(valore, std::numeric_limits<std::uint8_t>::max(), "u8");
  if (!letto) return std::unexpected(letto.error());
  return static_cast<std::uint8_t>(*letto);
}

// The parser stores integers without a minus sign as unsigned, so both classes must be accepted;
// 9223372036854775808 is one above the limit and is refused.
std::expected<std::int64_t, JsonError> leggi_i64(const Valore& valore) {
  if (valore.intero_negativo()) return valore.come_i64();
  if (valore.intero_senza_segno()) {
    if (valore.come_u64() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::unexpected(valore_non_valido(valore, "i64"));
    }
    return static_cast<std::int64_t>(valore.come_u64());
  }
  return std::unexpected(tipo_non_valido(valore, "i64"));
}

std::expected<std::optional<std::string>, JsonError> leggi_stringa_opzionale(const Valore* valore) {
  // A missing field and an explicit null both read as no value; anything else must be a string.
  if (valore == nullptr || valore->nullo()) return std::optional<std::string>{};
  auto letta = leggi_stringa(*valore);
  if (!letta) return std::unexpected(letta.error());
  return std::optional<std::string>(std::move(*letta));
}

namespace {

// Lists the accepted names for an error message, with a wording that depends on whether there are
// none, one, two or more.
std::string elenco_varianti(std::span<const std::string_view> nomi) {
  if (nomi.empty()) return "there are no variants";
  if (nomi.size() == 1) return fmt::format("expected `{}`", nomi[0]);
  if (nomi.size() == 2) return fmt::format("expected `{}` or `{}`", nomi[0], nomi[1]);
  std::string testo = "expected one of ";
  for (std::size_t i = 0; i < nomi.size(); ++i) {
    if (i > 0) testo += ", ";
    testo += fmt::format("`{}`", nomi[i]);
  }
  return testo;
}

// At most 40 characters of a name taken from the input, cut on a character boundary.
std::string_view taglia_nome(std::string_view nome) {
  // Counts characters, not bytes, so 40 accented letters of two bytes keep 80 bytes. Long input
  // names thus cannot swell the error message.
  std::size_t pos = 0;
  for (int caratteri = 0; caratteri < 40 && pos < nome.size(); ++caratteri) pos = utf8::avanza(nome, pos);
  return nome.substr(0, pos);
}

// Returns the position in `nomi`, compared exactly, case included. `dove` only supplies the
// position for the error.
std::expected<std::size_t, JsonError> cerca_variante(const std::string& nome, const Valore& dove,
                                                     std::span<const std::string_view> nomi) {
  for (std::size_t i = 0; i < nomi.size(); ++i) {
    if (nomi[i] == nome) return i;
  }
  return std::unexpected(JsonError(
      fmt::format("unknown variant `{}`, {}", taglia_nome(nome), elenco_varianti(nomi)), dove.fine()));
}

}  // namespace

// A variant may be written as "High" or as {"High": null}; both give the same index. In the second
// form the name is checked before its content, so an unknown name is the error reported first.
std::expected<std::size_t, JsonError> leggi_variante(const Valore& valore,
                                                     std::span<const std::string_view> nomi) {
  if (valore.tipo() == Tipo::Stringa) return cerca_variante(valore.come_stringa(), valore, nomi);
  if (valore.tipo() == Tipo::Oggetto) {
    if (valore.membri().size() != 1) {
      return std::unexpected(tipo_non_valido(valore, "a variant name or a map with a single key"));
    }
    const auto& [nome, contenuto] = valore.membri().front();
    auto indice = cerca_variante(nome, contenuto, nomi);
    if (!indice) return indice;
    if (!contenuto.nullo()) return std::unexpected(tipo_non_valido(contenuto, "unit variant"));
    return indice;
  }
  return std::unexpected(tipo_non_valido(valore, "a variant name"));
}

std::expected<std::vector<std::string>, JsonError> leggi_lista_stringhe(const Valore& valore) {
  return leggi_lista<std::string>(valore, leggi_stringa);
}

// Finds the fields of a record by name in an object or, when allowed, by position in an array. The
// result holds pointers into `valore`, which must outlive it and stay unchanged. Keys not in
// `nomi` are ignored, and absent fields stay null until richiesto or verifica_presenti looks at
// them.
std::expected<Campi, JsonError> Campi::di(const Valore& valore, std::string_view nome_struct,
                                          std::span<const std::string_view> nomi, bool array_ammesso) {
  Campi campi;
  campi.nomi_ = nomi;
  campi.fine_ = valore.fine();
  campi.valori_.assign(nomi.size(), nullptr);
  if (valore.tipo() == Tipo::Oggetto) {
    for (const auto& [chiave, contenuto] : valore.membri()) {
      for (std::size_t i = 0; i < nomi.size(); ++i) {
        if (nomi[i] != chiave) continue;
        // A filled slot means the key was already seen; the repeat is refused, whatever the two
        // values are.
        if (campi.valori_[i] != nullptr) {
          return std::unexpected(JsonError(fmt::format("duplicate field `{}`", nomi[i]), contenuto.fine()));
        }
        campi.valori_[i] = &contenuto;
        break;
      }
    }
    return campi;
  }
  if (valore.tipo() == Tipo::Array && array_ammesso) {
    // A byte array is longer than any record, so it always fails here on its length.
    if (valore.dimensione() != nomi.size() || valore.byte() != nullptr) {
      return std::unexpected(lunghezza_non_valida(
          valore, valore.dimensione(), fmt::format("{} with {} elements", nome_struct, nomi.size())));
    }
    // In the array form the order of `nomi` is the order of the elements.
    for (std::size_t i = 0; i < nomi.size(); ++i) campi.valori_[i] = &valore.elementi()[i];
    return campi;
  }
  return std::unexpected(tipo_non_valido(valore, nome_struct));
}

// Reports the first missing field in the order of `indici`, at the end of the record. The indices
// must be valid positions in `nomi_`.
std::expected<void, JsonError> Campi::verifica_presenti(std::span<const std::size_t> indici) const {
  for (const std::size_t i : indici) {
    if (valori_[i] == nullptr)
      return std::unexpected(JsonError(fmt::format("missing field `{}`", nomi_[i]), fine_));
  }
  return {};
}

// Returns a reference into the parsed tree, not a copy. A field that is present but null counts as
// present here.
std::expected<std::reference_wrapper<const Valore>, JsonError> Campi::richiesto(std::size_t indice) const {
  if (valori_[indice] == nullptr) {
    return std::unexpected(JsonError(fmt::format("missing field `{}`", nomi_[indice]), fine_));
  }
  return std::cref(*valori_[indice]);
}

// Read as int64_t first, then narrowed: 2147483648 is refused as i32, while a number beyond
// int64_t keeps the error that names i64.
std::expected<std::int32_t, JsonError> Codifica<std::int32_t>::leggi(const Valore& valore) {
  auto letto = leggi_i64(valore);
  if (!letto) return std::unexpected(std::move(letto.error()));
  if (*letto < std::numeric_limits<std::int32_t>::min() || *letto > std::numeric_limits<std::int32_t>::max())
    return std::unexpected(valore_non_valido(valore, "i32"));
  return static_cast<std::int32_t>(*letto);
}

}  // namespace mirvessa::json
