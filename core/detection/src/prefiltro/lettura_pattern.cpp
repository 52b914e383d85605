/*
 * Reads the source of a regular expression into a tree, in one recursive descent from left to
 * right, or gives nothing when it meets syntax it does not read. An alternative reads sequences, a
 * sequence reads atoms with their quantifiers, and a group leads back to an alternative one level
 * deeper. Nodes lie in a flat vector and name their children, or the members of a class, by first
 * index and count. All steps share the read position, a stack of pending children and a failure
 * flag, which moves the position to the end so that the open loops stop. Constructs that need
 * notice are recorded as flags on the tree.
 */
#include "prefiltro/lettura_pattern.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "shared_types/utf8.h"

namespace mirvessa::detection::prefiltro::lettura {

namespace {

constexpr bool alfanumerico(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Serves for one reading: leggi() moves the tree out. The source is held as a view, so its text
// must outlive the reader.
class Lettore {
 public:
  explicit Lettore(std::string_view sorgente) : s_(sorgente) {
    // A node or two for every byte of the source at most.
    albero_.nodi.reserve(s_.size() + 2);
    albero_.figli.reserve(s_.size() + 2);
  }

  // Both tests are needed. A failure leaves the position at the end, as a success does, and a
  // stray ")" stops the outermost alternative early without a failure: "a)b" ends at position 1 of
  // 3.
  std::optional<Albero> leggi() {
    albero_.radice = alternativa(0);
    if (fallito_ || pos_ != s_.size()) return std::nullopt;
    return std::move(albero_);
  }

 private:
  bool fine() const { return pos_ >= s_.size(); }
  // Requires !fine(): the position is not checked here.
  char corrente() const { return s_[pos_]; }

  // Nodes are handed around by index, since a reference into `nodi` may not survive the next push.
  std::uint32_t nuovo(Nodo nodo) {
    albero_.nodi.push_back(nodo);
    return static_cast<std::uint32_t>(albero_.nodi.size() - 1);
  }

  std::uint32_t nuovo(Nodo::Tipo tipo) {
    Nodo nodo;
    nodo.tipo = tipo;
    return nuovo(nodo);
  }

  // Still returns the index of a real node, so callers can pass it on without a test of their own;
  // leggi() throws the whole tree away afterwards.
  std::uint32_t fallisci() {
    fallito_ = true;
    pos_ = s_.size();
    return nuovo(Nodo::Tipo::Vuoto);
  }

  // The children pushed on `pila_` from `da` on become those of `nodo`.
  void chiudi(std::uint32_t nodo, std::size_t da) {
    // This reference holds because only `figli` grows below, not `nodi`.
    Nodo& n = albero_.nodi[nodo];
    // Nested nodes have already closed and written their own children, so each node's children end
    // up side by side. For "ab|c", `figli` receives the nodes of a and b, then that of c, then the
    // two sequences: the alternative has primo 3 and quanti 2.
    n.primo = static_cast<std::uint32_t>(albero_.figli.size());
    n.quanti = static_cast<std::uint32_t>(pila_.size() - da);
    albero_.figli.insert(albero_.figli.end(), pila_.begin() + static_cast<std::ptrdiff_t>(da), pila_.end());
    pila_.resize(da);
  }

  std::uint32_t carattere(char32_t c) {
    Nodo nodo;
    nodo.tipo = Nodo::Tipo::Carattere;
    nodo.codice = c;
    return nuovo(nodo);
  }

  std::uint32_t escape_di_classe(char lettera) {
    Nodo nodo;
    nodo.tipo = Nodo::Tipo::Escape;
    nodo.lettera = lettera;
    return nuovo(nodo);
  }

  std::uint32_t alternativa(int profondita) {
    // The limit bounds the recursion, since each nested group passes through here with a depth one
    // greater.
    if (profondita > PROFONDITA_MASSIMA) return fallisci();
    albero_.profondita = std::max(albero_.profondita, profondita);
    const std::uint32_t nodo = nuovo(Nodo::Tipo::Alternativa);
    const std::size_t da = pila_.size();
    pila_.push_back(sequenza(profondita));
    // A branch may be empty: "a|" gives a second sequence without children.
    while (!fallito_ && !fine() && corrente() == '|') {
      ++pos_;
      pila_.push_back(sequenza(profondita));
    }
    chiudi(nodo, da);
    return nodo;
  }

  // Stops before "|" or ")" without consuming it: the alternative takes the first, the group the
  // second.
  std::uint32_t sequenza(int profondita) {
    const std::uint32_t nodo = nuovo(Nodo::Tipo::Sequenza);
    const std::size_t da = pila_.size();
    while (!fallito_ && !fine() && corrente() != '|' && corrente() != ')') {
      const std::uint32_t elemento = atomo(profondita);
      if (fallito_) break;
      pila_.push_back(ripetizione(elemento));
    }
    chiudi(nodo, da);
    return nodo;
  }

  // A group body up to its ")".
  std::uint32_t gruppo(int profondita) {
    const std::uint32_t corpo = alternativa(profondita + 1);
    if (fallito_ || fine() || corrente() != ')') return fallisci();
    ++pos_;
    return corpo;
  }

  // Requires a current character, which sequenza() has checked.
  std::uint32_t atomo(int profondita) {
    switch (corrente()) {
      case '(':
        return parentesi(profondita);
      case '[':
        return classe();
      case '\\':
        return escape();
      case '.':
        ++pos_;
        return nuovo(Nodo::Tipo::Qualsiasi);
      // Anchors match a position and no text, hence an empty node.
      case '^':
      case '$':
        ++pos_;
        return nuovo(Nodo::Tipo::Vuoto);
      case '*':
      // A quantifier here has nothing before it to repeat, as in "*a" or "(+a)".
      case '+':
      case '?':
        return fallisci();
      case '{':
        // "{2}" in this place would be a quantifier without an element, while the brace of "{a" is
        // an ordinary character.
        if (quantificatore_valido()) return fallisci();
        ++pos_;
        return carattere(U'{');
      default:
        break;
    }
    if (static_cast<unsigned char>(corrente()) < 0x80) return carattere(static_cast<char32_t>(s_[pos_++]));
    std::size_t lunghezza = 1;
    const char32_t c = utf8::decodifica(s_, pos_, &lunghezza);
    pos_ += lunghezza;
    return carattere(c);
  }

  std::uint32_t parentesi(int profondita) {
    ++pos_;  // "("
    if (fine() || corrente() != '?') return gruppo(profondita);
    ++pos_;
    if (fine()) return fallisci();
    const char tipo = corrente();
    if (tipo == '#') {
      const std::size_t chiusa = s_.find(')', pos_);
      if (chiusa == std::string_view::npos) return fallisci();
      pos_ = chiusa + 1;
      return nuovo(Nodo::Tipo::Vuoto);
    }
    // Non-capturing, atomic and branch-reset groups all give the same tree as a plain group.
    if (tipo == ':' || tipo == '>' || tipo == '|') {
      ++pos_;
      return gruppo(profondita);
    }
    // Look-arounds consume nothing.
    if (tipo == '=' || tipo == '!') {
      ++pos_;
      // The body is read all the same, to move past it and to fail on what cannot be read inside.
      // Its nodes stay in the vector, but no parent refers to them.
      gruppo(profondita);
      return nuovo(Nodo::Tipo::Vuoto);
    }
    // Comes before the named groups, which also begin with "<".
    if (tipo == '<' && pos_ + 1 < s_.size() && (s_[pos_ + 1] == '=' || s_[pos_ + 1] == '!')) {
      pos_ += 2;
      gruppo(profondita);
      return nuovo(Nodo::Tipo::Vuoto);
    }
    // Named groups: (?P<n>...), (?<n>...), (?'n'...).
    if (tipo == 'P' || tipo == '<' || tipo == '\'') {
      if (tipo == 'P') {
        ++pos_;
        // Only "(?P<" opens a named group; "(?P=n)" and "(?P>n)" end the reading.
        if (fine() || corrente() != '<') return fallisci();
      }
      const char chiusura = corrente() == '\'' ? '\'' : '>';
      const std::size_t chiusa = s_.find(chiusura, pos_ + 1);
      if (chiusa == std::string_view::npos) return fallisci();
      // The name is skipped and not kept in the tree.
      pos_ = chiusa + 1;
      return gruppo(profondita);
    }
    // Option letters: (?i) (?-i) (?i:...) (?-i:...). Extended mode (x) changes what spaces mean
    // and is not read; nor is anything else after "(?".
    std::size_t cursore = pos_;
    constexpr std::string_view OPZIONI = "imsnUJ-^";
    while (cursore < s_.size() && OPZIONI.find(s_[cursore]) != std::string_view::npos) ++cursore;
    // No option letter at all, as in "(?R)" or "(?1)", or a source that ends among the letters.
    if (cursore == pos_ || cursore >= s_.size()) return fallisci();
    if (s_[cursore] == ')') {
      pos_ = cursore + 1;
      return nuovo(Nodo::Tipo::Vuoto);
    }
    if (s_[cursore] == ':') {
      pos_ = cursore + 1;
      return gruppo(profondita);
    }
    return fallisci();
  }

  // Past a property escape \p{..}, \pX, \P{..} or \PX; false when its braces do not close.
  bool salta_proprieta() {
    // Past the backslash and the "p" or "P". Without braces the name is a single byte, so \pL
    // takes three in all.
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
    // Requires the position on the backslash and a byte after it. When the result is nullopt the
    // position may have moved already, so callers must fail rather than try another reading.
    const char e = s_[pos_ + 1];
    // \t \n \r \f \e \a
    constexpr std::string_view LETTERE_DI_CONTROLLO = "tnrfea";
    // In the same order as the letters above: "e", at index 4, gives U+001B.
    constexpr char32_t CONTROLLI[] = {U'\t', U'\n', U'\r', U'\f', U'\x1B', U'\a'};
    if (const std::size_t i = LETTERE_DI_CONTROLLO.find(e); i != std::string_view::npos) {
      pos_ += 2;
      return CONTROLLI[i];
    }
    if (e == 'x') {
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
        // Without braces at most two digits belong to the escape: \x4A7 is U+004A followed by a
        // "7".
        albero_.costrutti |= X_SENZA_GRAFFE;
        while (fine_cifre < s_.size() && fine_cifre < inizio + 2 &&
               std::isxdigit(static_cast<unsigned char>(s_[fine_cifre]))) {
          ++fine_cifre;
        }
        pos_ = fine_cifre;
      }
      // Refuses an escape without digits; six digits at most keep the value within 24 bits.
      if (fine_cifre == inizio || fine_cifre - inizio > 6) return std::nullopt;
      char32_t valore = 0;
      for (std::size_t i = inizio; i < fine_cifre; ++i) {
        const auto h = static_cast<unsigned char>(s_[i]);
        if (!std::isxdigit(h)) return std::nullopt;
        // For \x{4a}: 4, then 4 * 16 + 10 = 74.
        valore = valore * 16 + static_cast<char32_t>(std::isdigit(h) ? h - '0' : std::tolower(h) - 'a' + 10);
      }
      return valore;
    }
    // An escaped ASCII punctuation character stands for itself.
    if (static_cast<unsigned char>(e) < 0x80 && !alfanumerico(e) && e > 0x20) {
      if (e == '_') albero_.costrutti |= SOTTOLINEATO;
      pos_ += 2;
      return static_cast<char32_t>(e);
    }
    // Left here are digits (back-references among them), letters without a meaning above, blanks
    // and bytes beyond ASCII.
    return std::nullopt;
  }

  std::uint32_t escape() {
    if (pos_ + 1 >= s_.size()) return fallisci();
    const char e = s_[pos_ + 1];
    // Zero-width escapes, and an \E that closes no quotation. \b is taken before them because it
    // has a node type of its own.
    constexpr std::string_view ZERO = "BAzZGE";
    constexpr std::string_view CLASSI = "shvWRdSHVDwN";
    if (e == 'b') {
      pos_ += 2;
      return nuovo(Nodo::Tipo::Confine);
    }
    if (ZERO.find(e) != std::string_view::npos) {
      pos_ += 2;
      return nuovo(Nodo::Tipo::Vuoto);
    }
    if (CLASSI.find(e) != std::string_view::npos || e == 'X' || e == 'C') {
      if (e == 'X' || e == 'C') albero_.costrutti |= ESCAPE_X_O_C;
      pos_ += 2;
      return escape_di_classe(e);
    }
    if (e == 'p' || e == 'P') {
      if (!salta_proprieta()) return fallisci();
      // Only the letter is kept, not the name of the property.
      return escape_di_classe(e);
    }
    if (e == 'Q') {
      // Quoted text: a sequence of literal characters.
      albero_.costrutti |= CITAZIONE;
      const std::size_t chiusa = s_.find("\\E", pos_ + 2);
      // A quotation that is never closed runs to the end of the source. Nothing inside is special:
      // \Q.*\E gives the two characters "." and "*".
      const std::size_t fine_testo = chiusa == std::string_view::npos ? s_.size() : chiusa;
      const std::uint32_t nodo = nuovo(Nodo::Tipo::Citazione);
      const std::size_t da = pila_.size();
      for (std::size_t i = pos_ + 2; i < fine_testo;) {
        std::size_t lunghezza = 1;
        pila_.push_back(carattere(utf8::decodifica(s_, i, &lunghezza)));
        i += lunghezza;
      }
      chiudi(nodo, da);
      pos_ = chiusa == std::string_view::npos ? s_.size() : chiusa + 2;
      return nodo;
    }
    if (e == 'c') {
      if (pos_ + 2 >= s_.size()) return fallisci();
      albero_.costrutti |= CONTROLLO;
      // The character after \c is skipped and its code is not kept in the node.
      pos_ += 3;
      return nuovo(Nodo::Tipo::Controllo);
    }
    const std::optional<char32_t> c = carattere_di_escape();
    if (!c) return fallisci();
    return carattere(*c);
  }

  std::uint32_t classe() {
    ++pos_;  // "["
    Nodo nodo;
    nodo.tipo = Nodo::Tipo::Classe;
    if (!fine() && corrente() == '^') {
      nodo.negata = true;
      ++pos_;
    }
    // For a class, `primo` and `quanti` count in `membri`, not in `figli`.
    nodo.primo = static_cast<std::uint32_t>(albero_.membri.size());
    bool primo = true;
    while (!fine()) {
      // A "]" in first place is a member: "[]a]" holds "]" and "a", and "[^]a]" excludes them.
      if (corrente() == ']' && !primo) break;
      primo = false;
      // POSIX classes such as [:alpha:].
      if (corrente() == '[' && pos_ + 1 < s_.size() &&
          (s_[pos_ + 1] == ':' || s_[pos_ + 1] == '.' || s_[pos_ + 1] == '=')) {
        // The braces build a string of two characters, such as ":]". Parentheses would select the
        // constructor that takes a count and a character.
        const std::size_t chiusa = s_.find(std::string{s_[pos_ + 1], ']'}, pos_ + 2);
        if (chiusa == std::string_view::npos) return fallisci();
        pos_ = chiusa + 2;
        albero_.membri.push_back({Membro::Tipo::Posix});
        continue;
      }
      char32_t da = 0;
      if (corrente() == '\\') {
        if (pos_ + 1 >= s_.size()) return fallisci();
        const char e = s_[pos_ + 1];
        if (std::string_view("shvWRdSHVDwN").find(e) != std::string_view::npos) {
          pos_ += 2;
          // Skips the range test below, so in "[\w-z]" the "-" and the "z" are members of their
          // own.
          albero_.membri.push_back({Membro::Tipo::Escape, e});
          continue;
        }
        if (e == 'p' || e == 'P') {
          if (!salta_proprieta()) return fallisci();
          albero_.membri.push_back({Membro::Tipo::Escape, e});
          continue;
        }
        if (e == 'Q' || e == 'E' || e == 'c') return fallisci();
        // Inside a class \b is the backspace, not a word boundary; carattere_di_escape() would
        // refuse it.
        if (e == 'b') {
          pos_ += 2;
          da = U'\b';
        } else {
          const std::optional<char32_t> c = carattere_di_escape();
          if (!c) return fallisci();
          da = *c;
        }
      } else {
        std::size_t lunghezza = 1;
        da = utf8::decodifica(s_, pos_, &lunghezza);
        pos_ += lunghezza;
      }
      // A range "x-y" (a "-" before "]" is literal).
      if (pos_ + 1 < s_.size() && corrente() == '-' && s_[pos_ + 1] != ']') {
        ++pos_;
        char32_t a = 0;
        if (corrente() == '\\') {
          if (pos_ + 1 >= s_.size()) return fallisci();
          // The end of a range must be one character: "[a-\d]" fails here.
          const std::optional<char32_t> c = carattere_di_escape();
          if (!c) return fallisci();
          a = *c;
        } else {
          std::size_t lunghezza = 1;
          a = utf8::decodifica(s_, pos_, &lunghezza);
          pos_ += lunghezza;
        }
        // A reversed range such as "[z-a]" is flagged and still stored as written, with its first
        // bound above its second.
        if (a < da) albero_.costrutti |= INTERVALLO_ROVESCIO;
        albero_.membri.push_back({Membro::Tipo::Intervallo, 0, da, a});
        continue;
      }
      albero_.membri.push_back({Membro::Tipo::Carattere, 0, da, da});
    }
    // The loop ends at the closing "]" or at the end of the source; the second means the class was
    // never closed.
    if (fine()) return fallisci();
    ++pos_;  // "]"
    nodo.quanti = static_cast<std::uint32_t>(albero_.membri.size() - nodo.primo);
    return nuovo(nodo);
  }

  // Whether a valid {n}, {n,} or {n,m} starts at the current position.
  bool quantificatore_valido() const {
    // Looks ahead with a cursor of its own, so the position stays on the brace. At least one digit
    // must follow it: "{,3}" is not a quantifier here.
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

  // Returns the element itself when no quantifier follows, otherwise a new node with the element
  // as its only child.
  std::uint32_t ripetizione(std::uint32_t elemento) {
    if (fine()) return elemento;
    std::uint32_t minimo = 0;
    std::uint32_t massimo = 0;
    const char c = corrente();
    if (c == '?') {
      massimo = 1;
      ++pos_;
    } else if (c == '*') {
      massimo = SENZA_LIMITE;
      ++pos_;
    } else if (c == '+') {
      minimo = 1;
      massimo = SENZA_LIMITE;
      ++pos_;
    } else if (c == '{' && quantificatore_valido()) {
      // quantificatore_valido() has already found the closing "}", so the unchecked corrente()
      // calls below stay inside the source.
      ++pos_;
      const auto numero = [&] {
        constexpr std::uint32_t MASSIMO_SCRITTO = 1'000'000;
        std::uint32_t n = 0;
        while (!fine() && std::isdigit(static_cast<unsigned char>(corrente()))) {
          // Capped at each digit, so the product cannot overflow 32 bits: {5000000} is read as
          // 1000000.
          n = std::min<std::uint32_t>(n * 10 + static_cast<std::uint32_t>(corrente() - '0'), MASSIMO_SCRITTO);
          ++pos_;
        }
        return n;
      };
      minimo = numero();
      massimo = minimo;
      if (corrente() == ',') {
        ++pos_;
        // {3} gives 3 and 3, {3,} has no upper limit, {2,5} gives 2 and 5.
        massimo = std::isdigit(static_cast<unsigned char>(corrente())) ? numero() : SENZA_LIMITE;
      }
      ++pos_;  // "}"
    } else {
      return elemento;
    }
    // A lazy "?" or possessive "+" leaves the two bounds as they are, so it is passed over.
    if (!fine() && (corrente() == '?' || corrente() == '+')) ++pos_;
    // A further sign, as in "a?*", has nothing to repeat. A second brace, as in "a{2}{3}", is
    // refused by atomo() instead.
    if (!fine() && (corrente() == '?' || corrente() == '*' || corrente() == '+')) return fallisci();
    Nodo ripetuto;
    ripetuto.tipo = Nodo::Tipo::Ripetizione;
    ripetuto.minimo = minimo;
    ripetuto.massimo = massimo;
    // The single child goes straight into `figli`, without `pila_`, which still holds the earlier
    // elements of the open sequence.
    ripetuto.primo = static_cast<std::uint32_t>(albero_.figli.size());
    ripetuto.quanti = 1;
    albero_.figli.push_back(elemento);
    return nuovo(ripetuto);
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  // Once set it is not cleared.
  bool fallito_ = false;
  Albero albero_;
  std::vector<std::uint32_t> pila_;  // children of the nodes being read
};

}  // namespace

std::optional<Albero> leggi(std::string_view sorgente) {
  return Lettore(sorgente).leggi();
}

}  // namespace mirvessa::detection::prefiltro::lettura
