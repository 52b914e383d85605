#define PCRE2_CODE_UNIT_WIDTH 8
#include "shared_types/pattern.h"

#include <pcre2.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <mutex>

#include <fmt/format.h>

#include "shared_types/errore.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::pattern {

namespace {

// Limits of one search. The match limit bounds backtracking work, the depth limit the nesting
// of backtracking points, the heap limit (KiB) the memory the interpreter may take for them; the
// JIT stack bounds the compiled matcher the same way.
constexpr std::uint32_t LIMITE_MATCH = 10'000'000;
constexpr std::uint32_t LIMITE_PROFONDITA = 1'000'000;
constexpr std::uint32_t LIMITE_HEAP_KIB = 128 * 1024;
constexpr std::size_t JIT_STACK_INIZIALE = 32 * 1024;
constexpr std::size_t JIT_STACK_MASSIMO = 8 * 1024 * 1024;

std::atomic<std::uint32_t> limite_match{LIMITE_MATCH};
std::atomic<std::uint32_t> limite_profondita{LIMITE_PROFONDITA};

constexpr std::uint32_t OPZIONI = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_CIRCUMFLEX;
constexpr std::uint32_t OPZIONI_ASCII = PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_CIRCUMFLEX;

struct CodeDeleter {
  void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct CompileContextDeleter {
  void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct JitStackDeleter {
  void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};

using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

using TabellaNomi = std::vector<std::pair<std::string, std::uint32_t>>;

std::string messaggio_pcre2(int codice) {
  PCRE2_UCHAR buffer[256];
  const int lunghezza = pcre2_get_error_message(codice, buffer, sizeof buffer);
  if (lunghezza < 0) return fmt::format("errore PCRE2 {}", codice);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(lunghezza));
}

// A JIT stack must not be shared by two searches running at once, so each thread has its own
// stack and the match context that carries it and the limits.
pcre2_match_context* contesto_del_thread() {
  struct ContestoThread {
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> stack{
        pcre2_jit_stack_create(JIT_STACK_INIZIALE, JIT_STACK_MASSIMO, nullptr)};
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> contesto{pcre2_match_context_create(nullptr)};
    ContestoThread() {
      if (!stack || !contesto) invariante_violata("memoria esaurita creando il contesto di ricerca");
      pcre2_jit_stack_assign(contesto.get(), nullptr, stack.get());
      pcre2_set_heap_limit(contesto.get(), LIMITE_HEAP_KIB);
    }
  };
  thread_local ContestoThread locale;
  pcre2_set_match_limit(locale.contesto.get(), limite_match.load(std::memory_order_relaxed));
  pcre2_set_depth_limit(locale.contesto.get(), limite_profondita.load(std::memory_order_relaxed));
  return locale.contesto.get();
}

bool limite_superato(int codice) {
  return codice == PCRE2_ERROR_MATCHLIMIT || codice == PCRE2_ERROR_DEPTHLIMIT ||
         codice == PCRE2_ERROR_HEAPLIMIT || codice == PCRE2_ERROR_JIT_STACKLIMIT;
}

// Word characters, white space and word boundaries as the patterns mean them: Unicode's
// regular-expression definitions, not PCRE2's. Under UCP PCRE2 takes \w as letters, every number
// and "_" (so "²", "①" and "½" are word characters and a combining mark is not) and \s also as
// U+180E. A footnote mark glued to an identifier would then hide its \b. The classes are spelled
// out once, when a pattern is compiled, so every pattern follows the same definitions.
constexpr std::string_view CLASSE_PAROLA = R"(\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\p{Join_Control})";
constexpr std::string_view SPAZIO = R"(\p{White_Space})";
constexpr std::string_view NON_SPAZIO = R"(\P{White_Space})";

// A pattern rewritten for compilation, with the source offset of every byte (for error offsets).
struct Riscritto {
  std::string testo;
  std::vector<std::size_t> origine;

  void aggiungi(std::string_view pezzo, std::size_t da) {
    testo.append(pezzo);
    origine.insert(origine.end(), pezzo.size(), da);
  }
};

std::string parola_positiva() {
  return fmt::format("[{}]", CLASSE_PAROLA);
}
std::string parola_negativa() {
  return fmt::format("[^{}]", CLASSE_PAROLA);
}

// The length of an escape that starts at `pos` (a backslash), as a unit that is copied whole.
std::size_t lunghezza_escape(std::string_view sorgente, std::size_t pos) {
  if (pos + 1 >= sorgente.size()) return sorgente.size() - pos;
  // \cX takes the next character too, whatever it is (also a backslash or "]").
  if (sorgente[pos + 1] == 'c' && pos + 2 < sorgente.size()) return 3;
  return 2;
}

// Quoted text \Q...\E from `pos` (its backslash), copied as it stands; returns the offset after it.
std::size_t copia_citazione(std::string_view sorgente, std::size_t pos, Riscritto& uscita) {
  const std::size_t chiusa = sorgente.find("\\E", pos + 2);
  const std::size_t fine = chiusa == std::string_view::npos ? sorgente.size() : chiusa + 2;
  uscita.aggiungi(sorgente.substr(pos, fine - pos), pos);
  return fine;
}

// A bracket class from `pos` (its "[") to its closing "]"; returns the offset after it. A \W
// inside cannot stay inside: a negated class does not nest, so the class becomes an alternative
// (or, negated, a look-ahead in front of the word class).
std::size_t riscrivi_classe(std::string_view sorgente, std::size_t pos, Riscritto& uscita) {
  const std::size_t inizio = pos;
  ++pos;
  const bool negata = pos < sorgente.size() && sorgente[pos] == '^';
  if (negata) ++pos;
  Riscritto corpo;
  bool con_non_parola = false;
  bool primo = true;
  while (pos < sorgente.size()) {
    const char c = sorgente[pos];
    if (c == ']' && !primo) break;
    primo = false;
    if (c == '\\' && pos + 1 < sorgente.size()) {
      const char dopo = sorgente[pos + 1];
      if (dopo == 'Q') {
        pos = copia_citazione(sorgente, pos, corpo);
        continue;
      }
      if (dopo == 'w') {
        corpo.aggiungi(CLASSE_PAROLA, pos);
      } else if (dopo == 'W') {
        con_non_parola = true;
      } else if (dopo == 's') {
        corpo.aggiungi(SPAZIO, pos);
      } else if (dopo == 'S') {
        corpo.aggiungi(NON_SPAZIO, pos);
      } else {
        const std::size_t n = lunghezza_escape(sorgente, pos);
        corpo.aggiungi(sorgente.substr(pos, n), pos);
        pos += n;
        continue;
      }
      pos += 2;
      continue;
    }
    // A POSIX class such as [:alpha:] ends at its own ":]".
    if (c == '[' && pos + 1 < sorgente.size() &&
        (sorgente[pos + 1] == ':' || sorgente[pos + 1] == '.' || sorgente[pos + 1] == '=')) {
      const char marca = sorgente[pos + 1];
      const std::size_t chiusa = sorgente.find(std::string{marca, ']'}, pos + 2);
      if (chiusa != std::string_view::npos) {
        corpo.aggiungi(sorgente.substr(pos, chiusa + 2 - pos), pos);
        pos = chiusa + 2;
        continue;
      }
    }
    corpo.aggiungi(sorgente.substr(pos, 1), pos);
    ++pos;
  }
  // An unclosed class: copied as it stands, so PCRE2 reports it at the right place.
  if (pos >= sorgente.size()) {
    uscita.aggiungi(sorgente.substr(inizio), inizio);
    return sorgente.size();
  }
  const std::size_t fine = pos + 1;
  if (!con_non_parola) {
    uscita.aggiungi(negata ? "[^" : "[", inizio);
    uscita.testo += corpo.testo;
    uscita.origine.insert(uscita.origine.end(), corpo.origine.begin(), corpo.origine.end());
    uscita.aggiungi("]", pos);
    return fine;
  }
  const auto aggiungi_corpo = [&](std::string_view apertura) {
    uscita.aggiungi(apertura, inizio);
    uscita.testo += corpo.testo;
    uscita.origine.insert(uscita.origine.end(), corpo.origine.begin(), corpo.origine.end());
    uscita.aggiungi("]", pos);
  };
  if (!negata) {
    // [x\W]: x or a non-word character.
    if (corpo.testo.empty()) {
      uscita.aggiungi(parola_negativa(), inizio);
    } else {
      uscita.aggiungi("(?:", inizio);
      aggiungi_corpo("[");
      uscita.aggiungi(fmt::format("|{})", parola_negativa()), pos);
    }
  } else {
    // [^x\W]: a word character that is not x.
    if (corpo.testo.empty()) {
      uscita.aggiungi(parola_positiva(), inizio);
    } else {
      uscita.aggiungi("(?:(?!", inizio);
      aggiungi_corpo("[");
      uscita.aggiungi(fmt::format("){})", parola_positiva()), pos);
    }
  }
  return fine;
}

bool lettera_ascii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}

// Whether the pattern sets extended mode somewhere ("(?x", "(?ix:", ...): blanks and comments then
// sit between a \b and its neighbours, so no neighbour can be read from the next byte.
bool con_modo_esteso(std::string_view sorgente) {
  for (std::size_t pos = sorgente.find("(?"); pos != std::string_view::npos;
       pos = sorgente.find("(?", pos + 2)) {
    for (std::size_t i = pos + 2; i < sorgente.size() && sorgente[i] != ')' && sorgente[i] != ':'; ++i) {
      if (sorgente[i] == 'x') return true;
      if (!lettera_ascii(sorgente[i]) && sorgente[i] != '-' && sorgente[i] != '^') break;
    }
  }
  return false;
}

// Reading a pattern's source around a \b, to tell when the character on one side is surely a
// word character: then the boundary needs only the other side. A boundary written that way is one
// look-around instead of two alternatives of two, and PCRE2 keeps its fast search for what
// follows. Only shapes that are sure are read: anything else keeps the full boundary.
namespace vicini {

constexpr int PROFONDITA_MASSIMA = 4;

// After an atom at `pos`: the offset after a quantifier that takes it at least once ("+", "{2}",
// "{1,3}", with a lazy or possessive mark), the offset itself when none follows, or npos when a
// quantifier lets the atom go ("?", "*", "{0,2}") or cannot be read.
std::size_t dopo_quantificatore(std::string_view s, std::size_t pos) {
  if (pos >= s.size()) return pos;
  std::size_t fine = pos;
  if (s[pos] == '?' || s[pos] == '*') return std::string_view::npos;
  if (s[pos] == '+') {
    fine = pos + 1;
  } else if (s[pos] == '{') {
    std::size_t i = pos + 1;
    std::size_t minimo = 0;
    const std::size_t inizio_cifre = i;
    while (i < s.size() && cifra_ascii(s[i])) minimo = minimo * 10 + static_cast<std::size_t>(s[i++] - '0');
    if (i == inizio_cifre || minimo == 0 || i >= s.size()) return std::string_view::npos;
    if (s[i] == ',') {
      ++i;
      while (i < s.size() && cifra_ascii(s[i])) ++i;
    }
    if (i >= s.size() || s[i] != '}') return std::string_view::npos;
    fine = i + 1;
  } else {
    return pos;
  }
  if (fine < s.size() && (s[fine] == '?' || s[fine] == '+')) ++fine;
  return fine;
}

// The end of a bracket class at `pos` ("[") that holds only ASCII letters and digits, single or
// in ranges of one kind ("A-Z", "0-9"), or npos.
std::size_t fine_classe_di_parola(std::string_view s, std::size_t pos) {
  std::size_t i = pos + 1;
  if (i >= s.size() || s[i] == ']') return std::string_view::npos;
  while (i < s.size() && s[i] != ']') {
    const char c = s[i];
    if (!lettera_ascii(c) && !cifra_ascii(c)) return std::string_view::npos;
    if (i + 2 < s.size() && s[i + 1] == '-' && s[i + 2] != ']') {
      const char fino = s[i + 2];
      const bool stesso_tipo = (cifra_ascii(c) && cifra_ascii(fino)) ||
                               (c >= 'a' && c <= 'z' && fino >= 'a' && fino <= 'z') ||
                               (c >= 'A' && c <= 'Z' && fino >= 'A' && fino <= 'Z');
      if (!stesso_tipo || fino < c) return std::string_view::npos;
      i += 3;
      continue;
    }
    ++i;
  }
  return i < s.size() ? i + 1 : std::string_view::npos;
}

// The end of the literal character at `pos` when it is a word character in every case form (an
// ASCII letter or digit, or a character with the Alphabetic property), or npos.
std::size_t fine_letterale_di_parola(std::string_view s, std::size_t pos) {
  const char c = s[pos];
  if (lettera_ascii(c) || cifra_ascii(c)) return pos + 1;
  if (static_cast<unsigned char>(c) < 0x80) return std::string_view::npos;
  std::size_t lunghezza = 0;
  const char32_t carattere = utf8::decodifica(s, pos, &lunghezza);
  if (lunghezza == 0 || !unicode::alfabetico(carattere)) return std::string_view::npos;
  return pos + lunghezza;
}

// The offset after the escape at `pos` (its backslash), a quoted run \Q...\E taken whole; npos
// when the quote is not closed.
std::size_t dopo_escape(std::string_view s, std::size_t pos) {
  if (pos + 1 < s.size() && s[pos + 1] == 'Q') {
    const std::size_t chiusa = s.find("\\E", pos + 2);
    return chiusa == std::string_view::npos ? std::string_view::npos : chiusa + 2;
  }
  return pos + lunghezza_escape(s, pos);
}

// The end of a bracket class at `pos` ("["), whatever it holds, or npos.
std::size_t fine_classe(std::string_view s, std::size_t pos) {
  std::size_t i = pos + 1;
  if (i < s.size() && s[i] == '^') ++i;
  if (i < s.size() && s[i] == ']') ++i;
  while (i < s.size() && s[i] != ']') {
    if (s[i] == '\\') {
      i = dopo_escape(s, i);
      if (i == std::string_view::npos) return std::string_view::npos;
      continue;
    }
    if (s[i] == '[' && i + 1 < s.size() && (s[i + 1] == ':' || s[i + 1] == '.' || s[i + 1] == '=')) {
      const std::size_t chiusa = s.find(std::string{s[i + 1], ']'}, i + 2);
      if (chiusa != std::string_view::npos) {
        i = chiusa + 2;
        continue;
      }
    }
    ++i;
  }
  return i < s.size() ? i + 1 : std::string_view::npos;
}

bool inizia_con_parola(std::string_view s, std::size_t pos, int profondita);

// A group at `pos` ("(") all of whose branches begin with a word character: the offset after it,
// or npos. Plain, non-capturing, named and option-setting groups ("(?i:") are read.
std::size_t fine_gruppo_di_parola(std::string_view s, std::size_t pos, int profondita) {
  if (profondita > PROFONDITA_MASSIMA) return std::string_view::npos;
  std::size_t corpo = pos + 1;
  if (corpo < s.size() && s[corpo] == '?') {
    std::size_t i = corpo + 1;
    if (i < s.size() && (s[i] == 'P' || s[i] == '<')) {
      if (s[i] == 'P') ++i;
      if (i >= s.size() || s[i] != '<' || i + 1 >= s.size() || !lettera_ascii(s[i + 1])) {
        return std::string_view::npos;
      }
      const std::size_t chiusa = s.find('>', i);
      if (chiusa == std::string_view::npos) return std::string_view::npos;
      corpo = chiusa + 1;
    } else {
      while (i < s.size() && (lettera_ascii(s[i]) || s[i] == '-')) ++i;
      if (i >= s.size() || s[i] != ':') return std::string_view::npos;
      corpo = i + 1;
    }
  }
  if (!inizia_con_parola(s, corpo, profondita + 1)) return std::string_view::npos;
  int livello = 0;
  std::size_t i = corpo;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\\') {
      i = dopo_escape(s, i);
      if (i == std::string_view::npos) return std::string_view::npos;
      continue;
    }
    if (c == '[') {
      i = fine_classe(s, i);
      if (i == std::string_view::npos) return std::string_view::npos;
      continue;
    }
    if (c == '(') {
      if (s.substr(i, 3) == "(?#") return std::string_view::npos;
      ++livello;
    } else if (c == ')') {
      if (livello == 0) return i + 1;
      --livello;
    } else if (c == '|' && livello == 0) {
      if (!inizia_con_parola(s, i + 1, profondita + 1)) return std::string_view::npos;
    }
    ++i;
  }
  return std::string_view::npos;
}

// Whether every match of what stands at `pos` takes a word character first.
bool inizia_con_parola(std::string_view s, std::size_t pos, int profondita) {
  if (pos >= s.size() || profondita > PROFONDITA_MASSIMA) return false;
  std::size_t fine = std::string_view::npos;
  if (s[pos] == '\\') {
    if (pos + 1 < s.size() && (s[pos + 1] == 'd' || s[pos + 1] == 'w')) fine = pos + 2;
  } else if (s[pos] == '[') {
    fine = fine_classe_di_parola(s, pos);
  } else if (s[pos] == '(') {
    fine = fine_gruppo_di_parola(s, pos, profondita);
  } else {
    fine = fine_letterale_di_parola(s, pos);
  }
  return fine != std::string_view::npos && dopo_quantificatore(s, fine) != std::string_view::npos;
}

// The end of the escape at `pos` (its backslash) with everything it takes: "\x2E", "\x{2E}",
// "\pL", "\p{Lu}", "\g{-1}", "\k<nome>", "\12". Its letters and digits are no literal characters.
std::size_t fine_escape_intera(std::string_view s, std::size_t pos) {
  if (pos + 1 >= s.size()) return s.size();
  const char tipo = s[pos + 1];
  std::size_t i = pos + 2;
  const auto fino_a = [&](char chiusa) {
    const std::size_t trovata = s.find(chiusa, i);
    return trovata == std::string_view::npos ? s.size() : trovata + 1;
  };
  if (i < s.size() && s[i] == '{' && std::string_view("xoNpPgk").find(tipo) != std::string_view::npos) {
    return fino_a('}');
  }
  switch (tipo) {
    case 'x':
      for (int cifre = 0; cifre < 2 && i < s.size() && std::isxdigit(static_cast<unsigned char>(s[i]));
           ++cifre)
        ++i;
      return i;
    case 'p':
    case 'P':
      return std::min(s.size(), i + 1);
    case 'c':
      return std::min(s.size(), i + 1);
    case 'g':
    case 'k':
      if (i < s.size() && s[i] == '<') return fino_a('>');
      if (i < s.size() && s[i] == '\'') {
        ++i;
        return fino_a('\'');
      }
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      while (i < s.size() && cifra_ascii(s[i])) ++i;
      return i;
    default:
      if (cifra_ascii(tipo)) {
        while (i < s.size() && cifra_ascii(s[i])) ++i;
      }
      return i;
  }
}

}  // namespace vicini

Riscritto riscrivi(std::string_view sorgente) {
  const std::string parola = parola_positiva();
  const std::string non_parola = parola_negativa();
  // Beside a character that is surely a word character a boundary is one look-around.
  const bool vicini_leggibili = !con_modo_esteso(sorgente);
  // The offset right after the last atom read that is surely a word character (with a quantifier
  // that takes it at least once), and the end of the last escape, whose characters are none.
  std::size_t fine_di_parola = std::string_view::npos;
  std::size_t fine_escape = 0;
  const std::string non_dopo_parola = fmt::format("(?<!{})", parola);
  const std::string non_prima_di_parola = fmt::format("(?!{})", parola);
  // \b: a word character on exactly one side; \B: on both sides or on neither. "Followed by a
  // word character" is written (?!(?!...)): PCRE2 derives no start-byte table through a positive
  // look-ahead on a property class, and without one it tries the pattern at every byte.
  const std::string seguita = fmt::format("(?!(?!{}))", parola);
  const std::string confine = fmt::format("(?:(?<={0})(?!{0})|(?<!{0}){1})", parola, seguita);
  const std::string non_confine = fmt::format("(?:(?<={0}){1}|(?<!{0})(?!{0}))", parola, seguita);
  Riscritto uscita;
  uscita.testo.reserve(sorgente.size() * 2);
  uscita.origine.reserve(sorgente.size() * 2);
  std::size_t pos = 0;
  while (pos < sorgente.size()) {
    const char c = sorgente[pos];
    if (c == '[') {
      const bool di_parola = vicini::fine_classe_di_parola(sorgente, pos) != std::string_view::npos;
      pos = riscrivi_classe(sorgente, pos, uscita);
      if (di_parola) fine_di_parola = vicini::dopo_quantificatore(sorgente, pos);
      continue;
    }
    if (c == '(' && sorgente.substr(pos, 3) == "(?#") {
      const std::size_t chiusa = sorgente.find(')', pos);
      const std::size_t fine = chiusa == std::string_view::npos ? sorgente.size() : chiusa + 1;
      uscita.aggiungi(sorgente.substr(pos, fine - pos), pos);
      pos = fine;
      continue;
    }
    if (c != '\\' || pos + 1 >= sorgente.size()) {
      if (pos >= fine_escape) {
        const std::size_t fine = vicini::fine_letterale_di_parola(sorgente, pos);
        if (fine != std::string_view::npos) fine_di_parola = vicini::dopo_quantificatore(sorgente, fine);
      }
      uscita.aggiungi(sorgente.substr(pos, 1), pos);
      ++pos;
      continue;
    }
    fine_escape = vicini::fine_escape_intera(sorgente, pos);
    switch (sorgente[pos + 1]) {
      case 'w':
        uscita.aggiungi(parola, pos);
        fine_di_parola = vicini::dopo_quantificatore(sorgente, pos + 2);
        break;
      case 'W':
        uscita.aggiungi(non_parola, pos);
        break;
      case 's':
        uscita.aggiungi(SPAZIO, pos);
        break;
      case 'S':
        uscita.aggiungi(NON_SPAZIO, pos);
        break;
      case 'b':
        if (vicini_leggibili && vicini::inizia_con_parola(sorgente, pos + 2, 0)) {
          uscita.aggiungi(non_dopo_parola, pos);
        } else if (vicini_leggibili && fine_di_parola == pos) {
          uscita.aggiungi(non_prima_di_parola, pos);
        } else {
          uscita.aggiungi(confine, pos);
        }
        break;
      case 'B':
        uscita.aggiungi(non_confine, pos);
        break;
      case 'Q':
        pos = copia_citazione(sorgente, pos, uscita);
        continue;
      case 'd':
        uscita.aggiungi(sorgente.substr(pos, 2), pos);
        fine_di_parola = vicini::dopo_quantificatore(sorgente, pos + 2);
        break;
      default: {
        const std::size_t n = lunghezza_escape(sorgente, pos);
        uscita.aggiungi(sorgente.substr(pos, n), pos);
        pos += n;
        continue;
      }
    }
    pos += 2;
  }
  return uscita;
}

}  // namespace

PatternError::PatternError(Tipo tipo, std::string dettaglio)
    : tipo_(tipo), dettaglio_(std::move(dettaglio)) {}

std::string PatternError::testo() const {
  switch (tipo_) {
    case Tipo::LimiteSuperato:
      return "Analisi interrotta: un'espressione di ricerca ha superato il limite di calcolo";
    case Tipo::Interno:
      break;
  }
  return "Analisi interrotta: errore interno della ricerca: " + dettaglio_;
}

Match::Match(Intervallo intero, std::span<const std::optional<Intervallo>> gruppi,
             std::shared_ptr<const void> nomi)
    : intero_(intero) {
  if (gruppi.empty() && !nomi) return;
  gruppi_ = std::make_unique<Gruppi>();
  gruppi_->numero = gruppi.size();
  gruppi_->nomi = std::move(nomi);
  for (std::size_t i = 0; i < gruppi.size(); ++i) {
    if (i < Gruppi::NEL_BLOCCO) {
      gruppi_->primi[i] = gruppi[i];
    } else {
      gruppi_->altri.push_back(gruppi[i]);
    }
  }
}

Match::Match(const Match& altra)
    : intero_(altra.intero_), gruppi_(altra.gruppi_ ? std::make_unique<Gruppi>(*altra.gruppi_) : nullptr) {}

Match& Match::operator=(const Match& altra) {
  if (this != &altra) *this = Match(altra);
  return *this;
}

std::optional<Intervallo> Match::gruppo(std::size_t numero) const {
  if (numero == 0) return intero_;
  if (!gruppi_ || numero > gruppi_->numero) return std::nullopt;
  return numero <= Gruppi::NEL_BLOCCO ? gruppi_->primi[numero - 1]
                                      : gruppi_->altri[numero - 1 - Gruppi::NEL_BLOCCO];
}

std::optional<Intervallo> Match::gruppo(std::string_view nome) const {
  if (!gruppi_ || !gruppi_->nomi) return std::nullopt;
  const auto& nomi = *static_cast<const TabellaNomi*>(gruppi_->nomi.get());
  for (const auto& [testo_nome, numero] : nomi) {
    if (testo_nome == nome) return gruppo(numero);
  }
  return std::nullopt;
}

namespace {

// The compiled form of a pattern.
struct Compilato {
  std::unique_ptr<pcre2_code, CodeDeleter> codice;
  std::shared_ptr<const TabellaNomi> nomi;
  std::uint32_t numero_gruppi = 0;
};

std::expected<Compilato, std::string> compila_sorgente(std::string_view sorgente, Classi classi);

}  // namespace

// A pattern is compiled, and JIT-compiled, on its first search: a program holds hundreds of fixed
// patterns, most of which a given text never needs. A pattern from `compila` is compiled at once
// (its errors are the caller's to see) and JIT-compiled on its first search. Either step runs once,
// whichever thread searches first.
struct Pattern::Impl {
  std::string sorgente;
  mutable std::once_flag pronto;
  mutable std::unique_ptr<pcre2_code, CodeDeleter> codice;
  mutable std::shared_ptr<const TabellaNomi> nomi;

  void prepara() const {
    std::call_once(pronto, [this] {
      if (!codice) {
        auto compilato = compila_sorgente(sorgente, classi);
        if (!compilato) {
          invariante_violata(
              fmt::format("espressione fissa non compilabile: {}: {}", compilato.error(), sorgente));
        }
        codice = std::move(compilato->codice);
        nomi = std::move(compilato->nomi);
        numero_gruppi = compilato->numero_gruppi;
      }
      // Without JIT (a platform that lacks it) the interpreter gives the same matches, only slower.
      jit = pcre2_jit_compile(codice.get(), PCRE2_JIT_COMPLETE) == 0;
    });
  }

  // One search from `da`, its groups left in `dati`: whether it matched, or the error.
  std::expected<bool, PatternError> esegui(pcre2_match_data* dati, std::string_view testo,
                                           std::size_t da) const {
    // The engine's entry points validate the text once; checking it again on every search would
    // make a loop of searches quadratic. A JIT-compiled pattern is searched through the JIT's own
    // entry point: pcre2_match would check its arguments and then call it with the same ones, a
    // tenth of a short anchored search.
    const auto soggetto = reinterpret_cast<PCRE2_SPTR>(testo.data());
    const int esito = jit ? pcre2_jit_match(codice.get(), soggetto, testo.size(), da, PCRE2_NO_UTF_CHECK,
                                            dati, contesto_del_thread())
                          : pcre2_match(codice.get(), soggetto, testo.size(), da, PCRE2_NO_UTF_CHECK, dati,
                                        contesto_del_thread());
    if (esito == PCRE2_ERROR_NOMATCH) return false;
    if (esito < 0) {
      if (limite_superato(esito)) {
        return std::unexpected(PatternError(PatternError::Tipo::LimiteSuperato, messaggio_pcre2(esito)));
      }
      return std::unexpected(PatternError(PatternError::Tipo::Interno, messaggio_pcre2(esito)));
    }
    return true;
  }

  // One search from `da`; nullopt when nothing matches.
  std::expected<std::optional<Match>, PatternError> cerca(pcre2_match_data* dati, std::string_view testo,
                                                          std::size_t da) const {
    auto esito = esegui(dati, testo, da);
    if (!esito) return std::unexpected(std::move(esito.error()));
    if (!*esito) return std::nullopt;
    const std::uint32_t coppie = pcre2_get_ovector_count(dati);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(dati);
    // \K can put the start after the end; a match is still a span.
    const Intervallo intero{std::min(ovector[0], ovector[1]), ovector[1]};
    const std::size_t numero = std::min(coppie, numero_gruppi + 1) - 1;
    // Most patterns have few groups: they are gathered on the stack.
    constexpr std::size_t SULLO_STACK = 16;
    std::array<std::optional<Intervallo>, SULLO_STACK> vicini;
    std::vector<std::optional<Intervallo>> lontani;
    if (numero > SULLO_STACK) lontani.resize(numero);
    const std::span<std::optional<Intervallo>> gruppi =
        numero > SULLO_STACK ? std::span(lontani) : std::span(vicini).first(numero);
    for (std::size_t i = 1; i <= numero; ++i) {
      if (ovector[2 * i] == PCRE2_UNSET) continue;
      gruppi[i - 1] = Intervallo{ovector[2 * i], ovector[2 * i + 1]};
    }
    return Match(intero, gruppi, nomi);
  }

  // The match data of a search: the thread's own block when it has room for every group (most
  // patterns), a new block otherwise. `proprio` keeps the new one alive for the search.
  pcre2_match_data* dati_per_ricerca(MatchData& proprio) const {
    constexpr std::uint32_t COPPIE_DEL_THREAD = 32;
    if (numero_gruppi < COPPIE_DEL_THREAD) {
      thread_local const MatchData DATI_DEL_THREAD(pcre2_match_data_create(COPPIE_DEL_THREAD, nullptr));
      if (!DATI_DEL_THREAD) invariante_violata("memoria esaurita creando i dati di una ricerca");
      return DATI_DEL_THREAD.get();
    }
    proprio.reset(pcre2_match_data_create_from_pattern(codice.get(), nullptr));
    if (!proprio) invariante_violata("memoria esaurita creando i dati di una ricerca");
    return proprio.get();
  }

  mutable std::uint32_t numero_gruppi = 0;  // capturing groups, group 0 not counted
  mutable bool jit = false;                 // the JIT compiled it
  Classi classi = Classi::Unicode;
};

namespace {

// Whether a compiled pattern is anchored (by \G, \A or ^) and PCRE2 knows a code unit every
// match needs after its first.
bool ancorato_con_unita_richiesta(const pcre2_code* codice) {
  std::uint32_t opzioni = 0;
  std::uint32_t tipo_ultima = 0;
  pcre2_pattern_info(codice, PCRE2_INFO_ALLOPTIONS, &opzioni);
  pcre2_pattern_info(codice, PCRE2_INFO_LASTCODETYPE, &tipo_ultima);
  return (opzioni & PCRE2_ANCHORED) != 0 && tipo_ultima != 0;
}

std::expected<Compilato, std::string> compila_sorgente(std::string_view sorgente, Classi classi) {
  std::unique_ptr<pcre2_compile_context, CompileContextDeleter> contesto(
      pcre2_compile_context_create(nullptr));
  if (!contesto) return std::unexpected(std::string("memoria esaurita"));
  pcre2_set_newline(contesto.get(), PCRE2_NEWLINE_LF);

  // Byte patterns keep PCRE2's own ASCII classes; only Unicode ones get the classes spelled out.
  const bool unicode = classi == Classi::Unicode;
  const Riscritto riscritto = unicode ? riscrivi(sorgente) : Riscritto{};
  const std::string_view compilato = unicode ? std::string_view(riscritto.testo) : sorgente;
  int codice_errore = 0;
  PCRE2_SIZE offset_errore = 0;
  const std::uint32_t opzioni = unicode ? OPZIONI : OPZIONI_ASCII;
  pcre2_code* codice = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(compilato.data()), compilato.size(),
                                     opzioni, &codice_errore, &offset_errore, contesto.get());
  if (codice != nullptr && ancorato_con_unita_richiesta(codice)) {
    // A pattern tied to the start of its search (\G) is tried at one place, and the recognisers
    // try it at place after place of a text. Before each attempt PCRE2 looks for a code unit every
    // match holds (the "." of an address) from there up to the end of the text, or its first
    // half-million code units: over a text without one, every attempt reads the rest of the text.
    // Without the start optimisations the attempt only reads what the pattern does; the matches
    // are the same (no pattern here uses backtracking verbs or callouts).
    pcre2_code_free(codice);
    codice = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(compilato.data()), compilato.size(),
                           opzioni | PCRE2_NO_START_OPTIMIZE, &codice_errore, &offset_errore, contesto.get());
  }
  if (codice == nullptr) {
    // The offset PCRE2 gives is into the rewritten text; the caller knows only its own.
    std::size_t posizione = std::min<std::size_t>(offset_errore, sorgente.size());
    if (unicode) {
      posizione =
          offset_errore < riscritto.origine.size() ? riscritto.origine[offset_errore] : sorgente.size();
    }
    return std::unexpected(fmt::format("{} (posizione {})", messaggio_pcre2(codice_errore), posizione));
  }
  Compilato risultato;
  risultato.codice.reset(codice);
  pcre2_pattern_info(codice, PCRE2_INFO_CAPTURECOUNT, &risultato.numero_gruppi);

  std::uint32_t quanti = 0;
  std::uint32_t dimensione_voce = 0;
  PCRE2_SPTR tabella = nullptr;
  pcre2_pattern_info(codice, PCRE2_INFO_NAMECOUNT, &quanti);
  pcre2_pattern_info(codice, PCRE2_INFO_NAMEENTRYSIZE, &dimensione_voce);
  pcre2_pattern_info(codice, PCRE2_INFO_NAMETABLE, &tabella);
  // Without names the matches share no table: copying them then touches no reference count.
  if (quanti == 0) return risultato;
  auto nomi = std::make_shared<TabellaNomi>();
  for (std::uint32_t i = 0; i < quanti; ++i) {
    PCRE2_SPTR voce = tabella + static_cast<std::size_t>(i) * dimensione_voce;
    const std::uint32_t numero = (static_cast<std::uint32_t>(voce[0]) << 8) | voce[1];
    nomi->emplace_back(reinterpret_cast<const char*>(voce + 2), numero);
  }
  risultato.nomi = std::move(nomi);
  return risultato;
}

}  // namespace

std::expected<Pattern, std::string> Pattern::compila(std::string_view sorgente, Classi classi) {
  auto compilato = compila_sorgente(sorgente, classi);
  if (!compilato) return std::unexpected(std::move(compilato.error()));
  auto impl = std::make_shared<Impl>();
  impl->sorgente = std::string(sorgente);
  impl->classi = classi;
  impl->codice = std::move(compilato->codice);
  impl->nomi = std::move(compilato->nomi);
  impl->numero_gruppi = compilato->numero_gruppi;
  return Pattern(std::move(impl));
}

Pattern Pattern::fisso(std::string_view sorgente, Classi classi) {
  auto impl = std::make_shared<Impl>();
  impl->sorgente = std::string(sorgente);
  impl->classi = classi;
  return Pattern(std::move(impl));
}

std::expected<std::optional<Match>, PatternError> Pattern::cerca(std::string_view testo,
                                                                 std::size_t da) const {
  if (da > testo.size()) return std::nullopt;
  impl_->prepara();
  MatchData proprio;
  return impl_->cerca(impl_->dati_per_ricerca(proprio), testo, da);
}

std::expected<bool, PatternError> Pattern::trova(std::string_view testo) const {
  // The same search as `cerca`, without building the match.
  impl_->prepara();
  MatchData proprio;
  auto esito = impl_->esegui(impl_->dati_per_ricerca(proprio), testo, 0);
  if (!esito) return std::unexpected(std::move(esito.error()));
  return *esito;
}

std::expected<std::vector<Match>, PatternError> Pattern::tutte(std::string_view testo) const {
  std::vector<Match> risultato;
  impl_->prepara();
  MatchData proprio;
  pcre2_match_data* dati = impl_->dati_per_ricerca(proprio);
  std::size_t da = 0;
  while (da <= testo.size()) {
    auto trovato = impl_->cerca(dati, testo, da);
    if (!trovato) return std::unexpected(std::move(trovato.error()));
    if (!trovato->has_value()) break;
    Match& m = **trovato;
    if (m.end() > m.start()) {
      da = m.end();
    } else if (m.end() < testo.size()) {
      da = impl_->classi == Classi::Unicode ? utf8::avanza(testo, m.end()) : m.end() + 1;
    } else {
      da = testo.size() + 1;
    }
    risultato.push_back(std::move(m));
  }
  return risultato;
}

const std::string& Pattern::sorgente() const {
  return impl_->sorgente;
}

std::string escape(std::string_view testo) {
  std::string risultato;
  risultato.reserve(testo.size() * 2);
  for (const char c : testo) {
    const bool punteggiatura = c > 0x20 && c < 0x7F && !std::isalnum(static_cast<unsigned char>(c));
    if (punteggiatura) risultato.push_back('\\');
    risultato.push_back(c);
  }
  return risultato;
}

void imposta_limiti_per_test(std::uint32_t match, std::uint32_t profondita) {
  limite_match.store(match == 0 ? LIMITE_MATCH : match, std::memory_order_relaxed);
  limite_profondita.store(profondita == 0 ? LIMITE_PROFONDITA : profondita, std::memory_order_relaxed);
}

bool limiti_predefiniti() {
  return limite_match.load(std::memory_order_relaxed) == LIMITE_MATCH &&
         limite_profondita.load(std::memory_order_relaxed) == LIMITE_PROFONDITA;
}

}  // namespace mirvessa::pattern
