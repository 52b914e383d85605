#include "rules/prefiltro.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::prefiltro {

namespace {

// Beyond this many strings a set of exact strings is dropped: it would cost more than it saves.
constexpr std::size_t MASSIMO_STRINGHE = 64;
// Patterns nest a few groups deep; a deeper one is read as giving no condition.
constexpr int PROFONDITA_MASSIMA = 64;

// Code points that match an ASCII letter under case-insensitive matching (long s, Kelvin sign).
constexpr char32_t S_LUNGA = 0x017F;
constexpr char32_t KELVIN = 0x212A;

constexpr bool alfanumerico(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

constexpr char minuscola(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether a code point can match an ASCII letter or digit, also under case-insensitive matching.
bool puo_essere_alfanumerico(char32_t c) {
  if (c < 0x80) return alfanumerico(static_cast<char>(c));
  return c == S_LUNGA || c == KELVIN;
}

bool intervallo_con_alfanumerici(char32_t da, char32_t a) {
  const auto tocca = [&](char32_t inizio, char32_t fine) { return da <= fine && inizio <= a; };
  return tocca(U'0', U'9') || tocca(U'A', U'Z') || tocca(U'a', U'z') || tocca(S_LUNGA, S_LUNGA) ||
         tocca(KELVIN, KELVIN);
}

struct Nodo {
  enum class Tipo : std::uint8_t {
    Carattere,    // one literal character
    Classe,       // one character of a set
    Asserzione,   // zero width, says nothing useful here
    Confine,      // \b
    Alternativa,  // figli are the branches (each a Sequenza)
    Sequenza,
    Ripetizione,  // figli[0] repeated minimo..massimo times
  };
  Tipo tipo = Tipo::Asserzione;
  char ascii = 0;           // Carattere: the ASCII character in lower case; 0 for any other
  bool non_alnum = false;   // Carattere, Classe: never an ASCII letter or digit
  bool solo_cifre = false;  // Classe: only decimal digits
  std::size_t minimo = 1;
  std::size_t massimo = 1;  // SIZE_MAX: no upper bound
  std::vector<Nodo> figli;
};

// A reader of the pattern syntax the recognisers use. Anything it does not know makes the whole
// source give no condition (`fallito`).
class Lettore {
 public:
  explicit Lettore(std::string_view sorgente) : s_(sorgente) {}

  std::optional<Nodo> leggi() {
    Nodo radice = alternativa(0);
    if (fallito_ || pos_ != s_.size()) return std::nullopt;
    return radice;
  }

 private:
  bool fine() const { return pos_ >= s_.size(); }
  char corrente() const { return s_[pos_]; }

  Nodo fallisci() {
    fallito_ = true;
    pos_ = s_.size();
    return Nodo{};
  }

  Nodo alternativa(int profondita) {
    Nodo nodo;
    nodo.tipo = Nodo::Tipo::Alternativa;
    if (profondita > PROFONDITA_MASSIMA) return fallisci();
    nodo.figli.push_back(sequenza(profondita));
    while (!fallito_ && !fine() && corrente() == '|') {
      ++pos_;
      nodo.figli.push_back(sequenza(profondita));
    }
    return nodo;
  }

  Nodo sequenza(int profondita) {
    Nodo nodo;
    nodo.tipo = Nodo::Tipo::Sequenza;
    while (!fallito_ && !fine() && corrente() != '|' && corrente() != ')') {
      Nodo elemento = atomo(profondita);
      if (fallito_) break;
      ripetizione(elemento);
      nodo.figli.push_back(std::move(elemento));
    }
    return nodo;
  }

  static Nodo carattere(char32_t c) {
    Nodo nodo;
    nodo.tipo = Nodo::Tipo::Carattere;
    nodo.ascii = c < 0x80 ? minuscola(static_cast<char>(c)) : 0;
    nodo.non_alnum = !puo_essere_alfanumerico(c);
    return nodo;
  }

  static Nodo classe(bool non_alnum, bool solo_cifre = false) {
    Nodo nodo;
    nodo.tipo = Nodo::Tipo::Classe;
    nodo.non_alnum = non_alnum;
    nodo.solo_cifre = solo_cifre;
    return nodo;
  }

  static Nodo asserzione() { return Nodo{}; }

  static Nodo confine() {
    Nodo nodo;
    nodo.tipo = Nodo::Tipo::Confine;
    return nodo;
  }

  // A group body up to its ")" as one Alternativa node.
  Nodo gruppo(int profondita) {
    Nodo corpo = alternativa(profondita + 1);
    if (fallito_ || fine() || corrente() != ')') return fallisci();
    ++pos_;
    return corpo;
  }

  Nodo atomo(int profondita) {
    const char c = corrente();
    switch (c) {
      case '(':
        return parentesi(profondita);
      case '[':
        return classe_tra_parentesi();
      case '\\':
        return escape();
      case '.':
        ++pos_;
        return classe(false);
      case '^':
      case '$':
        ++pos_;
        return asserzione();
      case '*':
      case '+':
      case '?':
        return fallisci();
      case '{':
        if (quantificatore_valido()) return fallisci();
        ++pos_;
        return carattere(U'{');
      default:
        break;
    }
    std::size_t lunghezza = 1;
    const char32_t cp = utf8::decodifica(s_, pos_, &lunghezza);
    pos_ += lunghezza;
    return carattere(cp);
  }

  Nodo parentesi(int profondita) {
    ++pos_;  // "("
    if (fine() || corrente() != '?') return gruppo(profondita);
    ++pos_;
    if (fine()) return fallisci();
    const char tipo = corrente();
    if (tipo == '#') {
      const std::size_t chiusa = s_.find(')', pos_);
      if (chiusa == std::string_view::npos) return fallisci();
      pos_ = chiusa + 1;
      return asserzione();
    }
    if (tipo == ':' || tipo == '>' || tipo == '|') {
      ++pos_;
      return gruppo(profondita);
    }
    if (tipo == '=' || tipo == '!') {
      ++pos_;
      gruppo(profondita);
      return asserzione();
    }
    if (tipo == '<' && pos_ + 1 < s_.size() && (s_[pos_ + 1] == '=' || s_[pos_ + 1] == '!')) {
      pos_ += 2;
      gruppo(profondita);
      return asserzione();
    }
    // Named groups: (?P<n>...), (?<n>...), (?'n'...).
    if (tipo == 'P' || tipo == '<' || tipo == '\'') {
      if (tipo == 'P') {
        ++pos_;
        if (fine() || corrente() != '<') return fallisci();
      }
      const char chiusura = corrente() == '\'' ? '\'' : '>';
      const std::size_t chiusa = s_.find(chiusura, pos_ + 1);
      if (chiusa == std::string_view::npos) return fallisci();
      pos_ = chiusa + 1;
      return gruppo(profondita);
    }
    // Option letters: (?i) (?-i) (?i:...) (?-i:...). Extended mode (x) changes what spaces mean
    // and is not read; nor is anything else after "(?".
    std::size_t cursore = pos_;
    constexpr std::string_view OPZIONI = "imsnUJ-^";
    while (cursore < s_.size() && OPZIONI.find(s_[cursore]) != std::string_view::npos) ++cursore;
    if (cursore == pos_ || cursore >= s_.size()) return fallisci();
    if (s_[cursore] == ')') {
      pos_ = cursore + 1;
      return asserzione();
    }
    if (s_[cursore] == ':') {
      pos_ = cursore + 1;
      return gruppo(profondita);
    }
    return fallisci();
  }

  // Past a property escape \p{..}, \pX, \P{..} or \PX; false when its braces do not close.
  bool salta_proprieta() {
    pos_ += 2;
    if (!fine() && corrente() == '{') {
      const std::size_t chiusa = s_.find('}', pos_);
      if (chiusa == std::string_view::npos) return false;
      pos_ = chiusa + 1;
    } else if (!fine()) {
      ++pos_;
    }
    return true;
  }

  // One code point written as an escape inside or outside a class; nullopt for anything that is
  // not a single known character.
  std::optional<char32_t> carattere_di_escape() {
    const char e = s_[pos_ + 1];
    // \t \n \r \f \e \a
    constexpr std::string_view LETTERE_DI_CONTROLLO = "tnrfea";
    constexpr char32_t CONTROLLI[] = {U'\t', U'\n', U'\r', U'\f', U'\x1B', U'\a'};
    if (const std::size_t i = LETTERE_DI_CONTROLLO.find(e); i != std::string_view::npos) {
      pos_ += 2;
      return CONTROLLI[i];
    }
    switch (e) {
      case 'x': {
        pos_ += 2;
        std::size_t inizio = pos_;
        std::size_t fine_cifre = pos_;
        if (!fine() && corrente() == '{') {
          const std::size_t chiusa = s_.find('}', pos_);
          if (chiusa == std::string_view::npos) return std::nullopt;
          inizio = pos_ + 1;
          fine_cifre = chiusa;
          pos_ = chiusa + 1;
        } else {
          while (fine_cifre < s_.size() && fine_cifre < inizio + 2 &&
                 std::isxdigit(static_cast<unsigned char>(s_[fine_cifre]))) {
            ++fine_cifre;
          }
          pos_ = fine_cifre;
        }
        if (fine_cifre == inizio || fine_cifre - inizio > 6) return std::nullopt;
        char32_t valore = 0;
        for (std::size_t i = inizio; i < fine_cifre; ++i) {
          const char h = s_[i];
          if (!std::isxdigit(static_cast<unsigned char>(h))) return std::nullopt;
          valore = valore * 16 +
                   static_cast<char32_t>(std::isdigit(static_cast<unsigned char>(h))
                                             ? h - '0'
                                             : std::tolower(static_cast<unsigned char>(h)) - 'a' + 10);
        }
        return valore;
      }
      default:
        break;
    }
    // An escaped ASCII punctuation character stands for itself.
    if (static_cast<unsigned char>(e) < 0x80 && !alfanumerico(e) && e > 0x20) {
      pos_ += 2;
      return static_cast<char32_t>(e);
    }
    return std::nullopt;
  }

  Nodo escape() {
    if (pos_ + 1 >= s_.size()) return fallisci();
    const char e = s_[pos_ + 1];
    switch (e) {
      case 'b':
        pos_ += 2;
        return confine();
      case 'B':
      case 'A':
      case 'z':
      case 'Z':
      case 'G':
      case 'E':
        pos_ += 2;
        return asserzione();
      case 's':
      case 'h':
      case 'v':
      case 'W':
      case 'R':
        pos_ += 2;
        return classe(true);
      case 'd':
        pos_ += 2;
        return classe(false, true);
      case 'S':
      case 'H':
      case 'V':
      case 'D':
      case 'w':
      case 'N':
        pos_ += 2;
        return classe(false);
      case 'p':
      case 'P':
        if (!salta_proprieta()) return fallisci();
        return classe(false);
      case 'Q': {
        // Quoted text: a sequence of literal characters.
        const std::size_t chiusa = s_.find("\\E", pos_ + 2);
        const std::size_t fine_testo = chiusa == std::string_view::npos ? s_.size() : chiusa;
        Nodo sequenza;
        sequenza.tipo = Nodo::Tipo::Sequenza;
        for (std::size_t i = pos_ + 2; i < fine_testo;) {
          std::size_t lunghezza = 1;
          sequenza.figli.push_back(carattere(utf8::decodifica(s_, i, &lunghezza)));
          i += lunghezza;
        }
        pos_ = chiusa == std::string_view::npos ? s_.size() : chiusa + 2;
        Nodo gruppo;
        gruppo.tipo = Nodo::Tipo::Alternativa;
        gruppo.figli.push_back(std::move(sequenza));
        return gruppo;
      }
      case 'c':
        if (pos_ + 2 >= s_.size()) return fallisci();
        pos_ += 3;
        return classe(true);  // a control character
      default:
        break;
    }
    const std::optional<char32_t> c = carattere_di_escape();
    if (!c) return fallisci();
    return carattere(*c);
  }

  Nodo classe_tra_parentesi() {
    ++pos_;  // "["
    bool negata = false;
    if (!fine() && corrente() == '^') {
      negata = true;
      ++pos_;
    }
    bool non_alnum = true;
    bool solo_cifre = true;
    bool primo = true;
    while (!fine()) {
      if (corrente() == ']' && !primo) break;
      primo = false;
      // POSIX classes such as [:alpha:].
      if (corrente() == '[' && pos_ + 1 < s_.size() &&
          (s_[pos_ + 1] == ':' || s_[pos_ + 1] == '.' || s_[pos_ + 1] == '=')) {
        const std::size_t chiusa = s_.find(std::string{s_[pos_ + 1], ']'}, pos_ + 2);
        if (chiusa == std::string_view::npos) return fallisci();
        pos_ = chiusa + 2;
        non_alnum = false;
        solo_cifre = false;
        continue;
      }
      std::optional<char32_t> da;
      if (corrente() == '\\') {
        if (pos_ + 1 >= s_.size()) return fallisci();
        const char e = s_[pos_ + 1];
        if (e == 's' || e == 'h' || e == 'v' || e == 'W' || e == 'R') {
          pos_ += 2;
          solo_cifre = false;
          continue;
        }
        if (e == 'd') {
          pos_ += 2;
          non_alnum = false;
          continue;
        }
        if (e == 'S' || e == 'H' || e == 'V' || e == 'D' || e == 'w' || e == 'N') {
          pos_ += 2;
          non_alnum = false;
          solo_cifre = false;
          continue;
        }
        if (e == 'p' || e == 'P') {
          if (!salta_proprieta()) return fallisci();
          non_alnum = false;
          solo_cifre = false;
          continue;
        }
        if (e == 'Q' || e == 'E' || e == 'c') return fallisci();
        if (e == 'b') {
          pos_ += 2;
          da = U'\b';
        } else {
          da = carattere_di_escape();
          if (!da) return fallisci();
        }
      } else {
        std::size_t lunghezza = 1;
        da = utf8::decodifica(s_, pos_, &lunghezza);
        pos_ += lunghezza;
      }
      char32_t a = *da;
      // A range "x-y" (a "-" before "]" is literal).
      if (pos_ + 1 < s_.size() && corrente() == '-' && s_[pos_ + 1] != ']') {
        ++pos_;
        if (corrente() == '\\') {
          if (pos_ + 1 >= s_.size()) return fallisci();
          const std::optional<char32_t> c = carattere_di_escape();
          if (!c) return fallisci();
          a = *c;
        } else {
          std::size_t lunghezza = 1;
          a = utf8::decodifica(s_, pos_, &lunghezza);
          pos_ += lunghezza;
        }
        if (a < *da) return fallisci();
      }
      if (intervallo_con_alfanumerici(*da, a)) non_alnum = false;
      if (*da < U'0' || a > U'9') solo_cifre = false;
    }
    if (fine()) return fallisci();
    ++pos_;  // "]"
    return classe(non_alnum && !negata, solo_cifre && !negata);
  }

  // Whether a valid {n}, {n,} or {n,m} starts at the current position.
  bool quantificatore_valido() const {
    std::size_t p = pos_ + 1;
    const auto cifre = [&] {
      const std::size_t inizio = p;
      while (p < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p]))) ++p;
      return p > inizio;
    };
    if (!cifre()) return false;
    if (p < s_.size() && s_[p] == ',') {
      ++p;
      cifre();
    }
    return p < s_.size() && s_[p] == '}';
  }

  void ripetizione(Nodo& elemento) {
    if (fine()) return;
    std::size_t minimo = 0;
    std::size_t massimo = 0;
    const char c = corrente();
    if (c == '?') {
      minimo = 0;
      massimo = 1;
      ++pos_;
    } else if (c == '*') {
      minimo = 0;
      massimo = SIZE_MAX;
      ++pos_;
    } else if (c == '+') {
      minimo = 1;
      massimo = SIZE_MAX;
      ++pos_;
    } else if (c == '{' && quantificatore_valido()) {
      ++pos_;
      const auto numero = [&] {
        std::size_t n = 0;
        while (!fine() && std::isdigit(static_cast<unsigned char>(corrente()))) {
          n = std::min<std::size_t>(n * 10 + static_cast<std::size_t>(corrente() - '0'), 1'000'000);
          ++pos_;
        }
        return n;
      };
      minimo = numero();
      massimo = minimo;
      if (corrente() == ',') {
        ++pos_;
        massimo = std::isdigit(static_cast<unsigned char>(corrente())) ? numero() : SIZE_MAX;
      }
      ++pos_;  // "}"
    } else {
      return;
    }
    if (!fine() && (corrente() == '?' || corrente() == '+')) ++pos_;
    if (!fine() && (corrente() == '?' || corrente() == '*' || corrente() == '+')) {
      fallisci();
      return;
    }
    if (elemento.tipo == Nodo::Tipo::Asserzione || elemento.tipo == Nodo::Tipo::Confine) {
      // A repeated assertion: zero repetitions are possible, so it says nothing.
      if (minimo == 0) elemento = asserzione();
      return;
    }
    Nodo ripetuto;
    ripetuto.tipo = Nodo::Tipo::Ripetizione;
    ripetuto.minimo = minimo;
    ripetuto.massimo = massimo;
    ripetuto.figli.push_back(std::move(elemento));
    elemento = std::move(ripetuto);
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool fallito_ = false;
};

bool larghezza_zero(const Nodo& n) {
  return n.tipo == Nodo::Tipo::Asserzione || n.tipo == Nodo::Tipo::Confine;
}

// `prima`: when the next character is an ASCII letter or digit, the one before it is not (or
// there is none). Returns the same for the position after `n`.
bool dopo(const Nodo& n, bool prima) {
  switch (n.tipo) {
    case Nodo::Tipo::Carattere:
    case Nodo::Tipo::Classe:
      return n.non_alnum;
    case Nodo::Tipo::Asserzione:
      return prima;
    case Nodo::Tipo::Confine:
      // \b before a word character means a non-word character (never an ASCII letter or digit)
      // or the start before it.
      return true;
    case Nodo::Tipo::Sequenza: {
      bool stato = prima;
      for (const Nodo& figlio : n.figli) stato = dopo(figlio, stato);
      return stato;
    }
    case Nodo::Tipo::Alternativa: {
      bool tutti = true;
      for (const Nodo& ramo : n.figli) tutti = dopo(ramo, prima) && tutti;
      return tutti;
    }
    case Nodo::Tipo::Ripetizione: {
      const Nodo& figlio = n.figli[0];
      // The function is monotone, so its iterates settle after two steps.
      const bool una = dopo(figlio, prima);
      bool stato = n.massimo > 1 ? una && dopo(figlio, una) : una;
      if (n.minimo == 0) stato = stato && prima;
      return stato;
    }
  }
  return false;
}

using Stringhe = std::vector<std::string>;

std::optional<Stringhe> prodotto(const Stringhe& a, const Stringhe& b) {
  if (a.size() * b.size() > MASSIMO_STRINGHE) return std::nullopt;
  Stringhe risultato;
  risultato.reserve(a.size() * b.size());
  for (const std::string& x : a) {
    for (const std::string& y : b) risultato.push_back(x + y);
  }
  return risultato;
}

// Every string the node can match, when they are few and all ASCII (lower case).
std::optional<Stringhe> esatte(const Nodo& n) {
  switch (n.tipo) {
    case Nodo::Tipo::Carattere:
      if (n.ascii == 0) return std::nullopt;
      return Stringhe{std::string(1, n.ascii)};
    case Nodo::Tipo::Classe:
      return std::nullopt;
    case Nodo::Tipo::Asserzione:
    case Nodo::Tipo::Confine:
      return Stringhe{std::string()};
    case Nodo::Tipo::Sequenza: {
      Stringhe risultato{std::string()};
      for (const Nodo& figlio : n.figli) {
        const std::optional<Stringhe> parte = esatte(figlio);
        if (!parte) return std::nullopt;
        std::optional<Stringhe> unito = prodotto(risultato, *parte);
        if (!unito) return std::nullopt;
        risultato = std::move(*unito);
      }
      return risultato;
    }
    case Nodo::Tipo::Alternativa: {
      Stringhe risultato;
      for (const Nodo& ramo : n.figli) {
        const std::optional<Stringhe> parte = esatte(ramo);
        if (!parte) return std::nullopt;
        risultato.insert(risultato.end(), parte->begin(), parte->end());
        if (risultato.size() > MASSIMO_STRINGHE) return std::nullopt;
      }
      return risultato;
    }
    case Nodo::Tipo::Ripetizione: {
      const std::optional<Stringhe> una = esatte(n.figli[0]);
      if (!una) return std::nullopt;
      if (n.massimo == 1) {
        Stringhe risultato = *una;
        if (n.minimo == 0) risultato.emplace_back();
        return risultato;
      }
      if (n.minimo != n.massimo || n.minimo > 8) return std::nullopt;
      Stringhe risultato{std::string()};
      for (std::size_t i = 0; i < n.minimo; ++i) {
        std::optional<Stringhe> unito = prodotto(risultato, *una);
        if (!unito) return std::nullopt;
        risultato = std::move(*unito);
      }
      return risultato;
    }
  }
  return std::nullopt;
}

// Strings shorter than this found anywhere in a text say too little to be worth a search.
constexpr std::size_t MINIMO_INFISSO = 2;

Condizione foglia(Voce voce) {
  Condizione c;
  c.tipo = Condizione::Tipo::Voce;
  c.voce = std::move(voce);
  return c;
}

Condizione di_tipo(Condizione::Tipo tipo, std::vector<Condizione> parti) {
  if (parti.size() == 1) return std::move(parti[0]);
  Condizione c;
  c.tipo = tipo;
  c.parti = std::move(parti);
  return c;
}

// The strings where `prima` holds start a word: their beginnings are looked up among the words.
// Any other string is searched for anywhere in the text. Nullopt when a string is empty or too
// short to search for.
std::optional<Condizione> condizione_di(const Stringhe& stringhe, bool prima) {
  std::vector<Voce> voci;
  for (const std::string& s : stringhe) {
    const std::string_view inizio = inizio_alfanumerico(s);
    if (prima && !inizio.empty()) {
      voci.push_back({Voce::Tipo::InizioDiParola, std::string(inizio)});
    } else if (s.size() >= MINIMO_INFISSO) {
      voci.push_back({Voce::Tipo::Infisso, s});
    } else {
      return std::nullopt;
    }
  }
  std::sort(voci.begin(), voci.end());
  voci.erase(std::unique(voci.begin(), voci.end()), voci.end());
  std::vector<Condizione> parti;
  for (Voce& v : voci) parti.push_back(foglia(std::move(v)));
  return di_tipo(Condizione::Tipo::Una, std::move(parti));
}

// Conditions every match of the node meets (all of them).
std::vector<Condizione> condizioni_del_nodo(const Nodo& n, bool prima);

std::vector<Condizione> condizioni_di_sequenza(const Nodo& n, bool prima) {
  std::vector<Condizione> risultato;
  bool stato = prima;
  std::optional<Stringhe> corsa;  // exact strings of consecutive children
  bool prima_della_corsa = false;
  const auto chiudi = [&] {
    if (corsa) {
      if (std::optional<Condizione> c = condizione_di(*corsa, prima_della_corsa))
        risultato.push_back(std::move(*c));
    }
    corsa.reset();
  };
  for (const Nodo& figlio : n.figli) {
    if (larghezza_zero(figlio)) {
      stato = dopo(figlio, stato);
      continue;
    }
    if (std::optional<Stringhe> parte = esatte(figlio)) {
      std::optional<Stringhe> unito = corsa ? prodotto(*corsa, *parte) : std::nullopt;
      if (unito) {
        corsa = std::move(unito);
      } else {
        chiudi();
        corsa = std::move(parte);
        prima_della_corsa = stato;
      }
    } else {
      chiudi();
      for (Condizione& c : condizioni_del_nodo(figlio, stato)) risultato.push_back(std::move(c));
    }
    stato = dopo(figlio, stato);
  }
  chiudi();
  return risultato;
}

std::vector<Condizione> condizioni_del_nodo(const Nodo& n, bool prima) {
  switch (n.tipo) {
    case Nodo::Tipo::Sequenza:
      return condizioni_di_sequenza(n, prima);
    case Nodo::Tipo::Alternativa: {
      if (n.figli.size() == 1) return condizioni_del_nodo(n.figli[0], prima);
      // A match takes one of the branches: one of their conditions holds.
      std::vector<Condizione> rami;
      for (const Nodo& ramo : n.figli) {
        std::vector<Condizione> del_ramo = condizioni_del_nodo(ramo, prima);
        if (del_ramo.empty()) return {};
        rami.push_back(di_tipo(Condizione::Tipo::Tutte, std::move(del_ramo)));
      }
      std::vector<Condizione> risultato;
      risultato.push_back(di_tipo(Condizione::Tipo::Una, std::move(rami)));
      return risultato;
    }
    case Nodo::Tipo::Ripetizione:
      if (n.minimo == 0) return {};
      return condizioni_del_nodo(n.figli[0], prima);
    case Nodo::Tipo::Classe: {
      if (!n.solo_cifre) return {};
      std::vector<Condizione> risultato;
      risultato.push_back(foglia({Voce::Tipo::Cifra, {}}));
      return risultato;
    }
    default:
      return {};
  }
}

// How costly a condition is to check: strings searched for in the text count most.
std::size_t costo(const Condizione& c) {
  if (c.tipo == Condizione::Tipo::Voce) return c.voce.tipo == Voce::Tipo::Infisso ? 8 : 1;
  std::size_t somma = 0;
  for (const Condizione& parte : c.parti) somma += costo(parte);
  return somma;
}

// Cheap parts first, so a failing cheap test spares the costly ones.
void ordina(Condizione& c) {
  for (Condizione& parte : c.parti) ordina(parte);
  std::stable_sort(c.parti.begin(), c.parti.end(),
                   [](const Condizione& a, const Condizione& b) { return costo(a) < costo(b); });
}

bool vale(const Condizione& c, const IndiceParole& indice) {
  switch (c.tipo) {
    case Condizione::Tipo::Voce:
      switch (c.voce.tipo) {
        case Voce::Tipo::InizioDiParola:
          return indice.ha_parola_che_inizia(c.voce.testo);
        case Voce::Tipo::Infisso:
          return indice.contiene(c.voce.testo);
        case Voce::Tipo::Cifra:
          return indice.ha_cifre();
      }
      return true;
    case Condizione::Tipo::Tutte:
      return std::all_of(c.parti.begin(), c.parti.end(),
                         [&](const Condizione& p) { return vale(p, indice); });
    case Condizione::Tipo::Una:
      return std::any_of(c.parti.begin(), c.parti.end(),
                         [&](const Condizione& p) { return vale(p, indice); });
  }
  return true;
}

std::string scritta(const Condizione& c) {
  switch (c.tipo) {
    case Condizione::Tipo::Voce:
      switch (c.voce.tipo) {
        case Voce::Tipo::InizioDiParola:
          return c.voce.testo;
        case Voce::Tipo::Infisso:
          return "*" + c.voce.testo + "*";
        case Voce::Tipo::Cifra:
          return "\\d";
      }
      return {};
    case Condizione::Tipo::Tutte:
    case Condizione::Tipo::Una: {
      std::string risultato = "(";
      for (std::size_t i = 0; i < c.parti.size(); ++i) {
        if (i > 0) risultato += c.tipo == Condizione::Tipo::Tutte ? " & " : " | ";
        risultato += scritta(c.parti[i]);
      }
      return risultato + ")";
    }
  }
  return {};
}

}  // namespace

std::string_view inizio_alfanumerico(std::string_view parola) {
  std::size_t fine = 0;
  while (fine < parola.size() && alfanumerico(parola[fine])) ++fine;
  return parola.substr(0, fine);
}

namespace {

constexpr std::uint64_t FNV_BASE = 14695981039346656037ull;
constexpr std::uint64_t FNV_PRIMO = 1099511628211ull;

bool uguali_in_minuscolo(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return minuscola(x) == minuscola(y); });
}

// Whether `infisso` stands anywhere in `testo` once the text is lower-cased byte by byte. A byte
// of `infisso` that is not a lower-case letter is what the text's byte itself must be (or, for an
// upper-case letter, a byte that never matches): the search goes from one of those to the next
// and compares the rest there.
bool contiene_in_minuscolo(std::string_view testo, std::string_view infisso) {
  std::size_t perno = infisso.size();
  for (std::size_t i = 0; i < infisso.size(); ++i) {
    if (infisso[i] >= 'a' && infisso[i] <= 'z') continue;
    // Blanks and common punctuation stand everywhere: a rarer byte is a better guide.
    const bool frequente = infisso[i] == ' ' || infisso[i] == '.' || infisso[i] == ',';
    if (perno == infisso.size() || !frequente) perno = i;
    if (!frequente) break;
  }
  if (infisso.empty() || infisso.size() > testo.size()) return infisso.empty();
  if (perno == infisso.size()) {
    for (std::size_t inizio = 0; inizio + infisso.size() <= testo.size(); ++inizio) {
      if (uguali_in_minuscolo(testo.substr(inizio, infisso.size()), infisso)) return true;
    }
    return false;
  }
  for (std::size_t pos = testo.find(infisso[perno], perno); pos != std::string_view::npos;
       pos = testo.find(infisso[perno], pos + 1)) {
    const std::size_t inizio = pos - perno;
    if (inizio + infisso.size() > testo.size()) return false;
    if (uguali_in_minuscolo(testo.substr(inizio, infisso.size()), infisso)) return true;
  }
  return false;
}

// The distinct words of a text. A long text repeats a few thousand words hundreds of thousands of
// times: an open-addressing table of views, hashed while the word is read, costs one probe per word.
// Bytes as the index reads them: the lower case of an ASCII letter, an ASCII digit as it is, and
// zero for every other byte (no word holds it).
constexpr std::array<char, 256> BYTE_DI_PAROLA = [] {
  std::array<char, 256> tabella{};
  for (unsigned byte = 0; byte < 0x80; ++byte) {
    const auto c = static_cast<char>(byte);
    if (alfanumerico(c)) tabella[byte] = minuscola(c);
  }
  return tabella;
}();

char byte_di_parola(char c) {
  return BYTE_DI_PAROLA[static_cast<unsigned char>(c)];
}

// The distinct words of a text in lower case, each written once in a block of their own as it is
// first met; a word of the text is looked up by the lower case of its bytes, without a copy.
class InsiemeDiParole {
 public:
  // `parola` as it stands in the text (ASCII letters and digits), `impronta` that of its lower case.
  void inserisci(std::string_view parola, std::uint64_t impronta) {
    if (2 * (usate_ + 1) > celle_.size()) cresci();
    const std::size_t maschera = celle_.size() - 1;
    for (std::size_t i = impronta & maschera;; i = (i + 1) & maschera) {
      Cella& cella = celle_[i];
      if (cella.lunghezza == 0) {
        cella = {impronta, static_cast<std::uint32_t>(scritte_.size()),
                 static_cast<std::uint32_t>(parola.size())};
        for (const char c : parola) scritte_.push_back(byte_di_parola(c));
        ++usate_;
        return;
      }
      if (cella.impronta == impronta && uguale(cella, parola)) return;
    }
  }

  // The words, in no particular order, as views into this set.
  std::vector<std::string_view> parole() const {
    std::vector<std::string_view> tutte;
    tutte.reserve(usate_);
    for (const Cella& cella : celle_) {
      if (cella.lunghezza != 0)
        tutte.push_back(std::string_view(scritte_).substr(cella.inizio, cella.lunghezza));
    }
    return tutte;
  }

 private:
  struct Cella {
    std::uint64_t impronta = 0;
    std::uint32_t inizio = 0;
    std::uint32_t lunghezza = 0;  // zero for a free cell: words are never empty
  };

  bool uguale(const Cella& cella, std::string_view parola) const {
    if (cella.lunghezza != parola.size()) return false;
    const char* scritta = scritte_.data() + cella.inizio;
    for (std::size_t i = 0; i < parola.size(); ++i) {
      if (byte_di_parola(parola[i]) != scritta[i]) return false;
    }
    return true;
  }

  void cresci() {
    std::vector<Cella> vecchie(std::max<std::size_t>(CELLE_INIZIALI, 2 * celle_.size()));
    vecchie.swap(celle_);
    const std::size_t maschera = celle_.size() - 1;
    for (const Cella& cella : vecchie) {
      if (cella.lunghezza == 0) continue;
      std::size_t i = cella.impronta & maschera;
      while (celle_[i].lunghezza != 0) i = (i + 1) & maschera;
      celle_[i] = cella;
    }
  }

  static constexpr std::size_t CELLE_INIZIALI = 1024;
  std::vector<Cella> celle_;
  std::string scritte_;
  std::size_t usate_ = 0;
};

// Whether the character whose UTF-8 form starts at `pos` can be numeric. Two frequent ranges hold
// no numeric character and are skipped undecoded: the Latin-1 letters U+00C0..U+00FF (lead byte
// C3: the accented vowels of Italian) and the punctuation U+2000..U+203F (E2 80: quotes, dashes).
bool forse_numerico(std::string_view testo, std::size_t pos, std::size_t& lunghezza) {
  const auto primo = static_cast<unsigned char>(testo[pos]);
  if (primo == 0xC3 && pos + 1 < testo.size()) {
    lunghezza = 2;
    return false;
  }
  if (primo == 0xE2 && pos + 2 < testo.size() && static_cast<unsigned char>(testo[pos + 1]) == 0x80) {
    lunghezza = 3;
    return false;
  }
  return unicode::numerico(utf8::decodifica(testo, pos, &lunghezza));
}

}  // namespace

IndiceParole::IndiceParole(std::string_view testo) {
  ha_cifre_ = std::any_of(testo.begin(), testo.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Byte forms of U+0130, U+017F and U+212A.
  for (const std::string_view forma :
       {std::string_view("\xC4\xB0"), std::string_view("\xC5\xBF"), std::string_view("\xE2\x84\xAA")}) {
    if (testo.find(forma) != std::string_view::npos) {
      tutto_possibile_ = true;
      return;
    }
  }
  testo_ = testo;
  InsiemeDiParole viste;
  std::size_t pos = 0;
  while (pos < testo.size()) {
    if (static_cast<unsigned char>(testo[pos]) >= 0x80) {
      // Once a digit is known, the bytes of other characters are only stepped over.
      std::size_t lunghezza = 1;
      if (!ha_cifre_ && forse_numerico(testo, pos, lunghezza)) ha_cifre_ = true;
      pos += lunghezza;
      continue;
    }
    if (byte_di_parola(testo[pos]) == 0) {
      ++pos;
      continue;
    }
    const std::size_t inizio = pos;
    std::uint64_t impronta = FNV_BASE;
    for (char c = 0; pos < testo.size() && (c = byte_di_parola(testo[pos])) != 0; ++pos) {
      impronta = (impronta ^ static_cast<unsigned char>(c)) * FNV_PRIMO;
    }
    viste.inserisci(testo.substr(inizio, pos - inizio), impronta);
  }
  parole_ = viste.parole();
  std::sort(parole_.begin(), parole_.end());
  std::size_t lunghezza = 0;
  for (const std::string_view parola : parole_) lunghezza += parola.size() + 1;
  parole_unite_.reserve(lunghezza);
  for (const std::string_view parola : parole_) {
    parole_unite_.append(parola);
    parole_unite_.push_back(' ');
  }
  // The views move from the set, which goes, to the words kept.
  std::size_t da = 0;
  for (std::string_view& parola : parole_) {
    parola = std::string_view(parole_unite_).substr(da, parola.size());
    da += parola.size() + 1;
  }
}

std::shared_ptr<const IndiceParole> IndiceParole::senza_indice() {
  std::shared_ptr<IndiceParole> indice(new IndiceParole());
  indice->tutto_possibile_ = true;
  return indice;
}

bool IndiceParole::ha_parola_che_inizia(std::string_view inizio) const {
  if (tutto_possibile_) return true;
  const auto trovata = std::lower_bound(parole_.begin(), parole_.end(), inizio);
  return trovata != parole_.end() && trovata->starts_with(inizio);
}

bool IndiceParole::contiene(std::string_view infisso) const {
  if (tutto_possibile_) return true;
  // Letters and digits only: inside one word, so the distinct words are enough to look at.
  const bool una_parola = std::all_of(infisso.begin(), infisso.end(), alfanumerico);
  return una_parola ? parole_unite_.find(infisso) != std::string::npos
                    : contiene_in_minuscolo(testo_, infisso);
}

bool IndiceParole::ha_cifre() const {
  return tutto_possibile_ || ha_cifre_;
}

Prefiltro Prefiltro::di(std::string_view sorgente) {
  Prefiltro filtro;
  Lettore lettore(sorgente);
  const std::optional<Nodo> radice = lettore.leggi();
  if (!radice) return filtro;
  std::vector<Condizione> parti = condizioni_del_nodo(*radice, false);
  if (parti.empty()) return filtro;
  filtro.condizione_ = di_tipo(Condizione::Tipo::Tutte, std::move(parti));
  ordina(*filtro.condizione_);
  return filtro;
}

bool Prefiltro::puo_combaciare(const IndiceParole& indice) const {
  return !condizione_ || vale(*condizione_, indice);
}

std::string Prefiltro::scritta() const {
  return condizione_ ? prefiltro::scritta(*condizione_) : std::string();
}

namespace {

struct IndiceDelThread {
  std::string_view testo;
  std::shared_ptr<const IndiceParole> indice;  // built on first use
  bool attivo = false;
};

IndiceDelThread& indice_del_thread() {
  thread_local IndiceDelThread corrente;
  return corrente;
}

}  // namespace

std::shared_ptr<const IndiceParole> indice_di(std::string_view testo) {
  IndiceDelThread& corrente = indice_del_thread();
  const bool stesso_testo =
      corrente.attivo && corrente.testo.data() == testo.data() && corrente.testo.size() == testo.size();
  if (!stesso_testo) {
    // A recogniser called on its own: indexing the text for one of its patterns would cost more
    // than it saves, so nothing is ruled out.
    static const std::shared_ptr<const IndiceParole> SENZA_INDICE = IndiceParole::senza_indice();
    return SENZA_INDICE;
  }
  if (!corrente.indice) corrente.indice = std::make_shared<const IndiceParole>(testo);
  return corrente.indice;
}

AmbitoIndice::AmbitoIndice(std::string_view testo) {
  IndiceDelThread& corrente = indice_del_thread();
  testo_precedente_ = corrente.testo;
  indice_precedente_ = std::move(corrente.indice);
  attivo_precedente_ = corrente.attivo;
  corrente.testo = testo;
  corrente.indice.reset();
  corrente.attivo = true;
}

AmbitoIndice::~AmbitoIndice() {
  IndiceDelThread& corrente = indice_del_thread();
  corrente.testo = testo_precedente_;
  corrente.indice = std::move(indice_precedente_);
  corrente.attivo = attivo_precedente_;
}

const Prefiltro& prefiltro_di(const pattern::Pattern& p) {
  static std::mutex guardia;
  // Never erased, so references stay valid; node-based, so insertions do not move them.
  static std::unordered_map<std::string, Prefiltro> letti;
  const std::lock_guard<std::mutex> blocco(guardia);
  auto trovato = letti.find(p.sorgente());
  if (trovato == letti.end()) trovato = letti.emplace(p.sorgente(), Prefiltro::di(p.sorgente())).first;
  return trovato->second;
}

std::expected<std::vector<pattern::Match>, pattern::PatternError> tutte_filtrate(const pattern::Pattern& p,
                                                                                 std::string_view testo) {
  if (!prefiltro_di(p).puo_combaciare(*indice_di(testo))) return std::vector<pattern::Match>{};
  return p.tutte(testo);
}

}  // namespace mirvessa::detection::rules::prefiltro
