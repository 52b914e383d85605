#include "rules/ricerca_ancorata.h"

#include <cctype>

#include "shared_types/unicode.h"

namespace mirvessa::detection::rules::ancorata {

namespace {

constexpr std::string_view S_LUNGA = "\xC5\xBF";     // U+017F, folds to "s"
constexpr std::string_view KELVIN = "\xE2\x84\xAA";  // U+212A, folds to "k"
constexpr unsigned char LATINO_1 = 0xC3;             // lead byte of U+00C0..U+00FF
constexpr unsigned char DISTANZA_MAIUSCOLA = 0x20;   // "à" C3 A0, "À" C3 80
constexpr unsigned char ASCII = 0x80;

bool lettera_minuscola(unsigned char byte) {
  return byte >= 'a' && byte <= 'z';
}

unsigned char in_minuscolo(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + DISTANZA_MAIUSCOLA) : byte;
}

// The end of `parola` read caselessly at `pos`, or npos.
std::size_t corrisponde(std::string_view testo, std::size_t pos, std::string_view parola) {
  for (std::size_t i = 0; i < parola.size();) {
    if (pos >= testo.size()) return std::string_view::npos;
    const auto atteso = static_cast<unsigned char>(parola[i]);
    const auto letto = static_cast<unsigned char>(testo[pos]);
    if (lettera_minuscola(atteso)) {
      if (in_minuscolo(letto) == atteso) {
        ++pos;
      } else if (atteso == 's' && testo.substr(pos, S_LUNGA.size()) == S_LUNGA) {
        pos += S_LUNGA.size();
      } else if (atteso == 'k' && testo.substr(pos, KELVIN.size()) == KELVIN) {
        pos += KELVIN.size();
      } else {
        return std::string_view::npos;
      }
      ++i;
      continue;
    }
    if (atteso == LATINO_1 && i + 1 < parola.size()) {
      const auto seconda = static_cast<unsigned char>(parola[i + 1]);
      if (letto != LATINO_1 || pos + 1 >= testo.size()) return std::string_view::npos;
      const auto letta = static_cast<unsigned char>(testo[pos + 1]);
      if (letta != seconda && letta + DISTANZA_MAIUSCOLA != seconda) return std::string_view::npos;
      pos += 2;
      i += 2;
      continue;
    }
    if (letto != atteso) return std::string_view::npos;
    ++pos;
    ++i;
  }
  return pos;
}

}  // namespace

pattern::Pattern ancora(std::string_view sorgente) {
  return pattern::Pattern::fisso("\\G(?:" + std::string(sorgente) + ")");
}

ParoleIniziali::ParoleIniziali(std::span<const std::string_view> parole, bool a_inizio_di_parola)
    : a_inizio_di_parola_(a_inizio_di_parola) {
  for (const std::string_view parola : parole) {
    const std::size_t indice = parole_.size();
    parole_.emplace_back(parola);
    const auto primo = static_cast<unsigned char>(parola.front());
    per_primo_byte_[primo].push_back(indice);
    if (lettera_minuscola(primo)) per_primo_byte_[primo - DISTANZA_MAIUSCOLA].push_back(indice);
    if (primo == 's') per_primo_byte_[static_cast<unsigned char>(S_LUNGA.front())].push_back(indice);
    if (primo == 'k') per_primo_byte_[static_cast<unsigned char>(KELVIN.front())].push_back(indice);
    if (parola.size() < 2) {
      coppie_.fill(true);  // a one-byte keyword: every pair may begin it
    } else if (primo < ASCII && static_cast<unsigned char>(parola[1]) < ASCII) {
      coppie_[ASCII * primo + static_cast<unsigned char>(parola[1])] = true;
    }
  }
  for (std::size_t byte = 0; byte < primi_.size(); ++byte) primi_[byte] = !per_primo_byte_[byte].empty();
}

std::size_t ParoleIniziali::fine_della_parola(std::string_view testo, std::size_t pos) const {
  if (pos >= testo.size()) return std::string_view::npos;
  for (const std::size_t indice : per_primo_byte_[static_cast<unsigned char>(testo[pos])]) {
    const std::size_t fine = corrisponde(testo, pos, parole_[indice]);
    if (fine != std::string_view::npos) return fine;
  }
  return std::string_view::npos;
}

bool ParoleIniziali::puo_cominciare(std::string_view testo, std::size_t pos) const {
  const auto primo = static_cast<unsigned char>(testo[pos]);
  if (!primi_[primo]) return false;
  if (primo < ASCII && pos + 1 < testo.size()) {
    const auto secondo = static_cast<unsigned char>(testo[pos + 1]);
    if (secondo < ASCII && !coppie_[ASCII * in_minuscolo(primo) + in_minuscolo(secondo)]) return false;
  }
  return fine_della_parola(testo, pos) != std::string_view::npos;
}

std::size_t ParoleIniziali::prossima(std::string_view testo, std::size_t da) const {
  if (!a_inizio_di_parola_) {
    for (std::size_t pos = da; pos < testo.size(); ++pos) {
      if (puo_cominciare(testo, pos)) return pos;
    }
    return std::string_view::npos;
  }
  std::size_t pos = da;
  if (pos < testo.size() && !puo_iniziare_parola(testo, pos)) {
    while (pos < testo.size() && byte_di_parola(static_cast<unsigned char>(testo[pos]))) ++pos;
  }
  while (pos < testo.size()) {
    // Here the byte before `pos` is no ASCII word character.
    if (puo_cominciare(testo, pos)) return pos;
    if (byte_di_parola(static_cast<unsigned char>(testo[pos]))) {
      // The rest of an ASCII word follows a word character: no keyword after \b begins there.
      while (pos < testo.size() && byte_di_parola(static_cast<unsigned char>(testo[pos]))) ++pos;
    } else {
      ++pos;
    }
  }
  return std::string_view::npos;
}

std::size_t prossima_cifra_a_inizio(std::string_view testo, std::size_t da) {
  constexpr unsigned char PRIMO_DI_PIU_BYTE = 0xC0;
  for (std::size_t pos = da; pos < testo.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    const bool cifra =
        cifra_ascii(byte) || (byte >= PRIMO_DI_PIU_BYTE && unicode::numerico(utf8::decodifica(testo, pos)));
    if (cifra && puo_iniziare_parola(testo, pos)) return pos;
  }
  return std::string_view::npos;
}

namespace {

// The length of U+017F or U+212A at `pos` (the two characters that (?i) reads as ASCII
// letters), or 0.
std::size_t lettera_piegata(std::string_view testo, std::size_t pos) {
  if (testo.substr(pos, S_LUNGA.size()) == S_LUNGA) return S_LUNGA.size();
  if (testo.substr(pos, KELVIN.size()) == KELVIN) return KELVIN.size();
  return 0;
}

bool lettera_ascii(unsigned char byte) {
  return lettera_minuscola(in_minuscolo(byte));
}

bool forma_di_sigla(std::string_view testo, std::size_t inizio) {
  const auto byte = [&](std::size_t pos) -> unsigned char {
    return pos < testo.size() ? static_cast<unsigned char>(testo[pos]) : 0;
  };
  if (byte(inizio) >= ASCII) return true;
  const unsigned char primo = byte(inizio + 1);
  if (primo >= ASCII || cifra_ascii(primo)) return true;
  if (!lettera_ascii(primo)) return false;
  const unsigned char secondo = byte(inizio + 2);
  if (secondo >= ASCII || cifra_ascii(secondo)) return true;
  if (secondo != ' ' && secondo != '-') return false;
  const unsigned char terzo = byte(inizio + 3);
  return terzo >= ASCII || cifra_ascii(terzo);
}

}  // namespace

std::vector<std::size_t> posti_di_sigla(std::string_view testo) {
  constexpr std::size_t DISTANZA_MASSIMA = 3;
  std::vector<std::size_t> posti;
  // Every code holds a decimal digit.
  if (!prefiltro::indice_di(testo)->ha_cifre()) return posti;
  std::size_t controllato = 0;  // places before this one are decided
  // A code has a digit, or a byte that is not ASCII, one to three bytes after its start.
  for (std::size_t pos = 1; pos < testo.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (!cifra_ascii(byte) && byte < ASCII) continue;
    for (std::size_t inizio = std::max(controllato, pos >= DISTANZA_MASSIMA ? pos - DISTANZA_MASSIMA : 0);
         inizio < pos; ++inizio) {
      const auto primo = static_cast<unsigned char>(testo[inizio]);
      if (!lettera_ascii(primo) && lettera_piegata(testo, inizio) == 0) continue;
      if (puo_iniziare_parola(testo, inizio) && forma_di_sigla(testo, inizio)) posti.push_back(inizio);
    }
    controllato = pos;
  }
  return posti;
}

std::size_t cifre_da(std::string_view testo, std::size_t pos) {
  std::size_t fine = pos;
  while (fine < testo.size() && cifra_ascii(static_cast<unsigned char>(testo[fine]))) ++fine;
  return fine - pos;
}

}  // namespace mirvessa::detection::rules::ancorata

// ---------------------------------------------------------------------------------------------
// The places where many patterns may begin.

namespace mirvessa::detection::rules::ancorata {

namespace {

// Beyond this many strings a pattern's beginnings stop growing: what is read so far still
// begins every match, and longer strings would cost more to hold than they save.
constexpr std::size_t MASSIMO_INIZI = 64;
// Patterns nest a few groups deep; a deeper one is read as giving no beginnings.
constexpr int PROFONDITA_INIZI = 32;
// A class of more characters than this is not spelled out.
constexpr std::size_t MASSIMO_MEMBRI = 16;
// Strings stop growing at this many bytes: a longer one rarely rules out more places.
constexpr std::size_t MASSIMA_LUNGHEZZA = 12;

constexpr char32_t PRIMA_MAIUSCOLA_LATINA = 0x00C0;
constexpr char32_t ULTIMA_MAIUSCOLA_LATINA = 0x00DE;
constexpr char32_t PRIMA_MINUSCOLA_LATINA = 0x00E0;
constexpr char32_t ULTIMA_MINUSCOLA_LATINA = 0x00FE;
constexpr char32_t PER = 0x00D7;
constexpr char32_t DIVISO = 0x00F7;
// Under (?i) "å" also matches the Angstrom sign U+212B: a string does not hold it.
constexpr char32_t A_CON_ANELLO = 0x00E5;
constexpr char32_t S_LUNGA_CP = 0x017F;
constexpr char32_t KELVIN_CP = 0x212A;
constexpr char32_t PRIMO_ASCII_VISIBILE = 0x21;
constexpr char32_t ULTIMO_ASCII_VISIBILE = 0x7E;
// General punctuation (dashes, typographic quotes): no character there has a case.
constexpr char32_t PRIMA_PUNTEGGIATURA = 0x2010;
constexpr char32_t ULTIMA_PUNTEGGIATURA = 0x205E;

// A character as a string of beginnings holds it: up to three bytes.
struct Forma {
  std::array<char, 3> byte{};
  std::uint8_t lunghezza = 0;
  std::string_view vista() const { return {byte.data(), lunghezza}; }
};

// What a text byte below 0x80 is in a string of beginnings: SPAZI for white space, 0 for a byte
// no string holds, the byte in lower case otherwise.
constexpr std::array<unsigned char, ASCII> LETTURA_ASCII = [] {
  std::array<unsigned char, ASCII> tabella{};
  for (std::size_t byte = 0; byte < tabella.size(); ++byte) {
    if (byte == ' ' || (byte >= '\t' && byte <= '\r')) {
      tabella[byte] = static_cast<unsigned char>(SPAZI);
    } else if (byte >= PRIMO_ASCII_VISIBILE && byte <= ULTIMO_ASCII_VISIBILE) {
      tabella[byte] = byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + DISTANZA_MAIUSCOLA)
                                                 : static_cast<unsigned char>(byte);
    }
  }
  return tabella;
}();

// The form of a character that is not white space; empty when no string holds it.
Forma forma_di(char32_t c) {
  Forma forma;
  if (c < ASCII) {
    if (c >= PRIMO_ASCII_VISIBILE && c <= ULTIMO_ASCII_VISIBILE) {
      forma.byte[0] = static_cast<char>(LETTURA_ASCII[c]);
      forma.lunghezza = 1;
    }
    return forma;
  }
  if (c == S_LUNGA_CP || c == KELVIN_CP) {
    forma.byte[0] = c == S_LUNGA_CP ? 's' : 'k';
    forma.lunghezza = 1;
    return forma;
  }
  if (c >= PRIMA_MAIUSCOLA_LATINA && c <= ULTIMA_MAIUSCOLA_LATINA && c != PER) c += DISTANZA_MAIUSCOLA;
  const bool latina =
      c >= PRIMA_MINUSCOLA_LATINA && c <= ULTIMA_MINUSCOLA_LATINA && c != DIVISO && c != A_CON_ANELLO;
  const bool punteggiatura = c >= PRIMA_PUNTEGGIATURA && c <= ULTIMA_PUNTEGGIATURA && !unicode::spazio(c);
  if (!latina && !punteggiatura) return forma;
  std::string codifica;
  utf8::aggiungi(codifica, c);
  std::copy(codifica.begin(), codifica.end(), forma.byte.begin());
  forma.lunghezza = static_cast<std::uint8_t>(codifica.size());
  return forma;
}

// A string being read: `completo` while the match so far is exactly `testo`, so that what
// follows may extend it; `confine` when a \b stands before its first character.
struct Pezzo {
  std::string testo;
  bool completo = true;
  bool confine = false;
  auto operator<=>(const Pezzo&) const = default;
};
using Pezzi = std::vector<Pezzo>;

// What zero-width items and empty repetitions leave: the empty string, complete.
Pezzi nulla() {
  return {Pezzo{}};
}

// What an item the strings cannot spell leaves: they stop before it.
Pezzi ignoto() {
  return {Pezzo{"", false, false}};
}

Pezzi spazi() {
  return {Pezzo{std::string(1, SPAZI)}};
}

void normalizza(Pezzi& pezzi) {
  std::sort(pezzi.begin(), pezzi.end());
  pezzi.erase(std::unique(pezzi.begin(), pezzi.end()), pezzi.end());
}

// `testo` followed by `dopo`; where a run of white space meets another they are one run.
std::string unisci(std::string_view testo, std::string_view dopo) {
  std::string unito(testo);
  if (!unito.empty() && unito.back() == SPAZI && !dopo.empty() && dopo.front() == SPAZI)
    dopo.remove_prefix(1);
  unito.append(dopo);
  return unito;
}

Pezzi concatena(const Pezzi& prima, const Pezzi& dopo) {
  const auto completi = static_cast<std::size_t>(
      std::count_if(prima.begin(), prima.end(), [](const Pezzo& p) { return p.completo; }));
  const bool troppi = completi * dopo.size() > MASSIMO_INIZI;
  Pezzi uniti;
  for (const Pezzo& a : prima) {
    if (!a.completo || troppi || a.testo.size() >= MASSIMA_LUNGHEZZA) {
      uniti.push_back({a.testo, false, a.confine});
      continue;
    }
    for (const Pezzo& b : dopo) {
      uniti.push_back({unisci(a.testo, b.testo), b.completo, a.confine || (a.testo.empty() && b.confine)});
    }
  }
  normalizza(uniti);
  return uniti;
}

Pezzi ripeti(Pezzi pezzi, std::size_t minimo, std::size_t massimo) {
  if (massimo == 0) return nulla();
  // A run of white space repeated is still one run.
  const bool solo_spazi = pezzi.size() == 1 && pezzi[0].completo && pezzi[0].testo == std::string(1, SPAZI);
  if (massimo > 1 && !solo_spazi) {
    for (Pezzo& p : pezzi) p.completo = false;
  }
  if (minimo == 0) pezzi.push_back(Pezzo{});
  normalizza(pezzi);
  return pezzi;
}

Pezzi letterale(char32_t c) {
  if (unicode::spazio(c)) return spazi();
  const Forma forma = forma_di(c);
  if (forma.lunghezza == 0) return ignoto();
  return {Pezzo{std::string(forma.vista())}};
}

// A reader of the pattern syntax the recognisers use, for the strings a match begins with.
// Anything it does not know makes the whole source give none (`fallito_`).
class LettoreInizi {
 public:
  explicit LettoreInizi(std::string_view sorgente) : s_(sorgente) {}

  std::optional<Pezzi> leggi() {
    Pezzi pezzi = alternativa(0);
    if (fallito_ || pos_ != s_.size()) return std::nullopt;
    return pezzi;
  }

 private:
  bool fine() const { return pos_ >= s_.size(); }
  char corrente() const { return s_[pos_]; }

  Pezzi fallisci() {
    fallito_ = true;
    pos_ = s_.size();
    return {};
  }

  Pezzi alternativa(int profondita) {
    if (profondita > PROFONDITA_INIZI) return fallisci();
    Pezzi pezzi = sequenza(profondita);
    while (!fallito_ && !fine() && corrente() == '|') {
      ++pos_;
      Pezzi altri = sequenza(profondita);
      pezzi.insert(pezzi.end(), altri.begin(), altri.end());
    }
    normalizza(pezzi);
    return pezzi;
  }

  Pezzi sequenza(int profondita) {
    Pezzi pezzi = nulla();
    while (!fallito_ && !fine() && corrente() != '|' && corrente() != ')') {
      Pezzi elemento = atomo(profondita);
      if (fallito_) break;
      elemento = ripetizione(std::move(elemento));
      if (fallito_) break;
      // Once no string may grow the rest of the sequence is only read through.
      if (std::any_of(pezzi.begin(), pezzi.end(), [](const Pezzo& p) { return p.completo; })) {
        pezzi = concatena(pezzi, elemento);
      }
    }
    return pezzi;
  }

  Pezzi gruppo(int profondita) {
    Pezzi corpo = alternativa(profondita + 1);
    if (fallito_ || fine() || corrente() != ')') return fallisci();
    ++pos_;
    return corpo;
  }

  Pezzi atomo(int profondita) {
    switch (corrente()) {
      case '(':
        return parentesi(profondita);
      case '[':
        return classe();
      case '\\':
        return escape();
      case '.':
        ++pos_;
        return ignoto();
      case '^':
      case '$':
        ++pos_;
        return nulla();
      case '*':
      case '+':
      case '?':
        return fallisci();
      case '{':
        if (quantificatore_valido()) return fallisci();
        ++pos_;
        return letterale(U'{');
      default:
        break;
    }
    std::size_t lunghezza = 1;
    const char32_t c = utf8::decodifica(s_, pos_, &lunghezza);
    pos_ += lunghezza;
    return letterale(c);
  }

  Pezzi parentesi(int profondita) {
    ++pos_;  // "("
    if (fine()) return fallisci();
    if (corrente() != '?') return gruppo(profondita);
    ++pos_;
    if (fine()) return fallisci();
    const char tipo = corrente();
    if (tipo == '#') {
      const std::size_t chiusa = s_.find(')', pos_);
      if (chiusa == std::string_view::npos) return fallisci();
      pos_ = chiusa + 1;
      return nulla();
    }
    if (tipo == ':' || tipo == '>' || tipo == '|') {
      ++pos_;
      return gruppo(profondita);
    }
    // Look-arounds consume nothing.
    if (tipo == '=' || tipo == '!') {
      ++pos_;
      gruppo(profondita);
      return nulla();
    }
    if (tipo == '<' && pos_ + 1 < s_.size() && (s_[pos_ + 1] == '=' || s_[pos_ + 1] == '!')) {
      pos_ += 2;
      gruppo(profondita);
      return nulla();
    }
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
    // Option letters; the strings are read caselessly whatever (?i) says. Extended mode is not read.
    std::size_t cursore = pos_;
    constexpr std::string_view OPZIONI = "imsnUJ-^";
    while (cursore < s_.size() && OPZIONI.find(s_[cursore]) != std::string_view::npos) ++cursore;
    if (cursore == pos_ || cursore >= s_.size()) return fallisci();
    if (s_[cursore] == ')') {
      pos_ = cursore + 1;
      return nulla();
    }
    if (s_[cursore] == ':') {
      pos_ = cursore + 1;
      return gruppo(profondita);
    }
    return fallisci();
  }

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

  // One code point written as an escape; nullopt for anything that is not a single known one.
  std::optional<char32_t> carattere_di_escape() {
    const char e = s_[pos_ + 1];
    constexpr std::string_view LETTERE_DI_CONTROLLO = "tnrfea";
    constexpr char32_t CONTROLLI[] = {U'\t', U'\n', U'\r', U'\f', U'\x1B', U'\a'};
    if (const std::size_t i = LETTERE_DI_CONTROLLO.find(e); i != std::string_view::npos) {
      pos_ += 2;
      return CONTROLLI[i];
    }
    if (e == 'x') {
      pos_ += 2;
      if (fine() || corrente() != '{') return std::nullopt;
      const std::size_t chiusa = s_.find('}', pos_);
      if (chiusa == std::string_view::npos || chiusa == pos_ + 1 || chiusa - pos_ - 1 > 6)
        return std::nullopt;
      char32_t valore = 0;
      for (std::size_t i = pos_ + 1; i < chiusa; ++i) {
        const auto h = static_cast<unsigned char>(s_[i]);
        if (!std::isxdigit(h)) return std::nullopt;
        valore = valore * 16 + static_cast<char32_t>(std::isdigit(h) ? h - '0' : std::tolower(h) - 'a' + 10);
      }
      pos_ = chiusa + 1;
      return valore;
    }
    // An escaped ASCII punctuation character stands for itself.
    const auto byte = static_cast<unsigned char>(e);
    if (byte > ' ' && byte < ASCII && !byte_di_parola(byte)) {
      pos_ += 2;
      return static_cast<char32_t>(byte);
    }
    return std::nullopt;
  }

  Pezzi escape() {
    if (pos_ + 1 >= s_.size()) return fallisci();
    const char e = s_[pos_ + 1];
    constexpr std::string_view ZERO = "BAzZGE";
    constexpr std::string_view CLASSI = "hvWRdSHVDwNXC";
    if (e == 'b') {
      pos_ += 2;
      return {Pezzo{"", true, true}};
    }
    if (ZERO.find(e) != std::string_view::npos) {
      pos_ += 2;
      return nulla();
    }
    if (e == 's') {
      pos_ += 2;
      return spazi();
    }
    if (CLASSI.find(e) != std::string_view::npos) {
      pos_ += 2;
      return ignoto();
    }
    if (e == 'p' || e == 'P') {
      if (!salta_proprieta()) return fallisci();
      return ignoto();
    }
    const std::optional<char32_t> c = carattere_di_escape();
    if (!c) return fallisci();
    return letterale(*c);
  }

  Pezzi classe() {
    ++pos_;  // "["
    bool ignota = false;
    if (!fine() && corrente() == '^') {
      ignota = true;
      ++pos_;
    }
    std::vector<char32_t> membri;
    bool primo = true;
    while (!fine()) {
      if (corrente() == ']' && !primo) break;
      primo = false;
      if (corrente() == '[' && pos_ + 1 < s_.size() &&
          (s_[pos_ + 1] == ':' || s_[pos_ + 1] == '.' || s_[pos_ + 1] == '=')) {
        const std::size_t chiusa = s_.find(std::string{s_[pos_ + 1], ']'}, pos_ + 2);
        if (chiusa == std::string_view::npos) return fallisci();
        pos_ = chiusa + 2;
        ignota = true;
        continue;
      }
      char32_t da = 0;
      if (corrente() == '\\') {
        if (pos_ + 1 >= s_.size()) return fallisci();
        const char e = s_[pos_ + 1];
        if (std::string_view("shvWRdSHVDwN").find(e) != std::string_view::npos) {
          pos_ += 2;
          ignota = true;
          continue;
        }
        if (e == 'p' || e == 'P') {
          if (!salta_proprieta()) return fallisci();
          ignota = true;
          continue;
        }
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
      // A range "x-y" is not spelled out (a "-" before "]" is literal).
      if (pos_ + 1 < s_.size() && corrente() == '-' && s_[pos_ + 1] != ']') {
        ++pos_;
        if (corrente() == '\\') {
          if (pos_ + 1 >= s_.size() || !carattere_di_escape()) return fallisci();
        } else {
          std::size_t lunghezza = 1;
          utf8::decodifica(s_, pos_, &lunghezza);
          pos_ += lunghezza;
        }
        ignota = true;
        continue;
      }
      membri.push_back(da);
    }
    if (fine()) return fallisci();
    ++pos_;  // "]"
    if (ignota || membri.size() > MASSIMO_MEMBRI) return ignoto();
    Pezzi pezzi;
    for (const char32_t c : membri) {
      const Pezzi uno = letterale(c);
      pezzi.insert(pezzi.end(), uno.begin(), uno.end());
    }
    normalizza(pezzi);
    return pezzi;
  }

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

  Pezzi ripetizione(Pezzi elemento) {
    if (fine()) return elemento;
    std::size_t minimo = 0;
    std::size_t massimo = 0;
    const char c = corrente();
    if (c == '?') {
      massimo = 1;
      ++pos_;
    } else if (c == '*') {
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
      return elemento;
    }
    if (!fine() && (corrente() == '?' || corrente() == '+')) ++pos_;
    if (!fine() && (corrente() == '?' || corrente() == '*' || corrente() == '+')) return fallisci();
    return ripeti(std::move(elemento), minimo, massimo);
  }

  std::string_view s_;
  std::size_t pos_ = 0;
  bool fallito_ = false;
};

}  // namespace

std::optional<std::vector<InizioLetterale>> inizi_letterali(std::string_view sorgente) {
  const std::optional<Pezzi> pezzi = LettoreInizi(sorgente).leggi();
  if (!pezzi) return std::nullopt;
  std::vector<InizioLetterale> inizi;
  for (const Pezzo& pezzo : *pezzi) {
    // A match that may begin inside a run of white space could begin at any place of the run.
    if (pezzo.testo.empty() || pezzo.testo.front() == SPAZI) return std::nullopt;
    // A \b before a word character: an ASCII one, or a Latin-1 letter (lead byte 0xC3).
    const auto primo = static_cast<unsigned char>(pezzo.testo.front());
    inizi.push_back({pezzo.testo, pezzo.confine && (byte_di_parola(primo) || primo == LATINO_1)});
  }
  // A string that another one begins, with the same condition on what precedes it, adds nothing.
  std::sort(inizi.begin(), inizi.end());
  std::vector<InizioLetterale> necessari;
  for (const InizioLetterale& inizio : inizi) {
    const bool coperto = std::any_of(necessari.begin(), necessari.end(), [&](const InizioLetterale& corto) {
      return inizio.testo.starts_with(corto.testo) &&
             (!corto.a_inizio_di_parola || inizio.a_inizio_di_parola);
    });
    if (!coperto) necessari.push_back(inizio);
  }
  return necessari;
}

std::string come_in_un_inizio(std::string_view testo, std::size_t pos) {
  const char32_t c = utf8::decodifica(testo, pos);
  if (unicode::spazio(c)) return std::string(1, SPAZI);
  return std::string(forma_di(c).vista());
}

PostiDiInizio::PostiDiInizio(std::span<const std::string> sorgenti) : ancorabili_(sorgenti.size(), false) {
  for (std::size_t modello = 0; modello < sorgenti.size(); ++modello) {
    const std::optional<std::vector<InizioLetterale>> inizi = inizi_letterali(sorgenti[modello]);
    if (!inizi) continue;
    ancorabili_[modello] = true;
    for (const InizioLetterale& inizio : *inizi) {
      aggiungi(inizio.a_inizio_di_parola ? a_inizio_ : ovunque_, inizio.testo,
               static_cast<std::uint32_t>(modello));
    }
  }
  // A node of many children looks them up in a table of its own.
  constexpr std::size_t MOLTI_FIGLI = 4;
  for (Albero* albero : {&a_inizio_, &ovunque_}) {
    for (Nodo& nodo : albero->nodi) {
      if (nodo.figli.size() <= MOLTI_FIGLI) continue;
      Tabella& tabella = albero->tabelle.emplace_back();
      tabella.fill(0);
      for (const auto& [byte, figlio] : nodo.figli) tabella[byte] = figlio;
      nodo.tabella = static_cast<std::uint32_t>(albero->tabelle.size());
    }
  }
  for (Albero* albero : {&a_inizio_, &ovunque_}) {
    // A character of several bytes may read as white space, "s", "k" or a byte from 0x80 on.
    bool piu_byte = albero->radice[static_cast<unsigned char>(SPAZI)] != 0 || albero->radice['s'] != 0 ||
                    albero->radice['k'] != 0;
    for (std::size_t byte = ASCII; byte < albero->radice.size(); ++byte)
      piu_byte |= albero->radice[byte] != 0;
    for (std::size_t byte = 0; byte < albero->primi.size(); ++byte) {
      constexpr std::size_t PRIMO_INIZIALE = 0xC0;  // bytes 0x80 to 0xBF continue a character
      albero->primi[byte] = byte < ASCII
                                ? LETTURA_ASCII[byte] != 0 && albero->radice[LETTURA_ASCII[byte]] != 0
                                : byte >= PRIMO_INIZIALE && piu_byte;
    }
  }
}

std::uint32_t PostiDiInizio::figlio(const Albero& albero, std::uint32_t nodo, unsigned char byte) {
  if (nodo == 0) return albero.radice[byte];
  const Nodo& n = albero.nodi[nodo];
  if (n.tabella != 0) return albero.tabelle[n.tabella - 1][byte];
  for (const auto& [letto, figlio] : n.figli) {
    if (letto == byte) return figlio;
  }
  return 0;
}

void PostiDiInizio::aggiungi(Albero& albero, std::string_view testo, std::uint32_t modello) {
  std::uint32_t nodo = 0;
  for (const char c : testo) {
    const auto byte = static_cast<unsigned char>(c);
    std::uint32_t prossimo = figlio(albero, nodo, byte);
    if (prossimo == 0) {
      prossimo = static_cast<std::uint32_t>(albero.nodi.size());
      albero.nodi.emplace_back();
      if (nodo == 0) {
        albero.radice[byte] = prossimo;
      } else {
        albero.nodi[nodo].figli.emplace_back(byte, prossimo);
      }
    }
    nodo = prossimo;
  }
  std::vector<std::uint32_t>& modelli = albero.nodi[nodo].modelli;
  if (std::find(modelli.begin(), modelli.end(), modello) == modelli.end()) modelli.push_back(modello);
}

// Follows the strings of `albero` from `pos` as far as the text allows, calling `segna(modello,
// pos)` for each pattern one of whose strings ends on the way. A run of white space is read whole:
// in a string it is followed by a character that is not white space, or by nothing.
template <class Segna>
void PostiDiInizio::cammina(const Albero& albero, std::string_view testo, std::size_t pos, Segna& segna) {
  std::uint32_t nodo = 0;
  std::size_t cursore = pos;
  // What the character at `cursore` reads as; `lunghezza` gets its bytes.
  Forma forma;
  std::size_t lunghezza = 1;
  const auto leggi = [&] {
    const auto byte = static_cast<unsigned char>(testo[cursore]);
    if (byte < ASCII) {
      lunghezza = 1;
      forma.byte[0] = static_cast<char>(LETTURA_ASCII[byte]);
      forma.lunghezza = LETTURA_ASCII[byte] != 0 ? 1 : 0;
      return;
    }
    const char32_t c = utf8::decodifica(testo, cursore, &lunghezza);
    if (unicode::spazio(c)) {
      forma.byte[0] = SPAZI;
      forma.lunghezza = 1;
    } else {
      forma = forma_di(c);
    }
  };
  while (cursore < testo.size()) {
    leggi();
    if (forma.lunghezza == 0) return;
    for (std::uint8_t i = 0; i < forma.lunghezza; ++i) {
      nodo = figlio(albero, nodo, static_cast<unsigned char>(forma.byte[i]));
      if (nodo == 0) return;
    }
    cursore += lunghezza;
    if (forma.byte[0] == SPAZI) {
      while (cursore < testo.size()) {
        leggi();
        if (forma.lunghezza == 0 || forma.byte[0] != SPAZI) break;
        cursore += lunghezza;
      }
    }
    for (const std::uint32_t modello : albero.nodi[nodo].modelli) segna(modello, pos);
  }
}

std::vector<std::vector<std::size_t>> PostiDiInizio::posti(std::string_view testo,
                                                           const std::vector<bool>& cercati) const {
  std::vector<std::vector<std::size_t>> posti(ancorabili_.size());
  bool qualcuno = false;
  for (std::size_t modello = 0; modello < ancorabili_.size(); ++modello) {
    qualcuno = qualcuno || (ancorabili_[modello] && cercati[modello]);
  }
  if (!qualcuno) return posti;
  auto segna = [&](std::uint32_t modello, std::size_t pos) {
    if (!cercati[modello]) return;
    std::vector<std::size_t>& suoi = posti[modello];
    if (suoi.empty() || suoi.back() != pos) suoi.push_back(pos);
  };
  std::size_t pos = 0;
  while (pos < testo.size()) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (ovunque_.primi[byte]) cammina(ovunque_, testo, pos, segna);
    if (!byte_di_parola(byte)) {
      if (a_inizio_.primi[byte] && puo_iniziare_parola(testo, pos)) cammina(a_inizio_, testo, pos, segna);
      ++pos;
      continue;
    }
    // A word of ASCII word characters: the strings tried after no word character only at its
    // start, the others wherever they may begin.
    if (a_inizio_.primi[byte] && puo_iniziare_parola(testo, pos)) cammina(a_inizio_, testo, pos, segna);
    for (++pos; pos < testo.size() && byte_di_parola(static_cast<unsigned char>(testo[pos])); ++pos) {
      if (ovunque_.primi[static_cast<unsigned char>(testo[pos])]) cammina(ovunque_, testo, pos, segna);
    }
  }
  return posti;
}

}  // namespace mirvessa::detection::rules::ancorata
