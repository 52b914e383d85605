/*
 * Reads a PDF content stream and hands the caller one operation at a time, an operator with the
 * operands before it. Tokens are cut from the text, built into objects and gathered as operands
 * until an operator arrives. Until then values are kept as offsets, into the text or into a shared
 * buffer of decoded bytes, because that buffer can move as it grows. They become views just before
 * the visitor is called, and the buffers are cleared after it returns, so what the visitor
 * receives holds only during its call.
 */
#include "contenuto_pdf.h"

#include <locale.h>
#include <array>
#include <charconv>
#include <clocale>
#include <cstdlib>

namespace mirvessa::documents::pdf {

namespace {

// Nesting of arrays and dictionaries past which the library's parser gives a null.
constexpr std::size_t ANNIDAMENTO_MASSIMO = 500;

enum Classe : unsigned char { REGOLARE = 0, SPAZIO = 1, DELIMITATORE = 2 };

constexpr std::array<unsigned char, 256> CLASSI = [] {
  std::array<unsigned char, 256> classi{};
  // The length is given because the list starts with a NUL, at which a string view built from the
  // bare literal would end, leaving the table empty of white space.
  for (const unsigned char c : std::string_view("\0 \t\n\f\r\v", 7)) classi[c] = SPAZIO;
  for (const unsigned char c : std::string_view("()<>[]{}/%")) classi[c] = DELIMITATORE;
  return classi;
}();

bool spazio(char c) {
  // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
  return CLASSI[static_cast<unsigned char>(c)] == SPAZIO;
}
// True for white space as well as for the delimiters proper: it answers whether a run of regular
// characters ends here. To tell the two apart, test `spazio` first.
bool delimitatore(char c) {
  return CLASSI[static_cast<unsigned char>(c)] != REGOLARE;
}

// The value of a hexadecimal digit in either case, or -1 for any other character, so callers test
// the sign before using it.
int esadecimale(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool cifra(char c) {
  return c >= '0' && c <= '9';
}

// What a run of regular characters that starts like a number is: an integer is [+-]?[0-9]+, a real
// [+-]?([0-9]+\.[0-9]* | \.[0-9]+), anything else a word.
enum class Numero { intero, reale, parola };
// Requires a non-empty run, since the first character is read without a test. "-12" is an integer,
// "4." and "-.5" are reals; "+", "." and "1-2" are words.
Numero forma_del_numero(std::string_view corsa) {
  std::size_t i = 0;
  if (corsa[i] == '+' || corsa[i] == '-') ++i;
  std::size_t cifre = 0;
  while (i < corsa.size() && cifra(corsa[i])) ++i, ++cifre;
  if (i == corsa.size()) return cifre > 0 ? Numero::intero : Numero::parola;
  if (corsa[i] != '.') return Numero::parola;
  ++i;
  std::size_t decimali = 0;
  while (i < corsa.size() && cifra(corsa[i])) ++i, ++decimali;
  if (i != corsa.size() || cifre + decimali == 0) return Numero::parola;
  return Numero::reale;
}

}  // namespace

// Parses a number the same way whatever locale the process has set, so "1.5" never depends on a
// decimal comma. The fast path must consume the whole text; otherwise strtod decides.
double reale_nel_locale_c(std::string_view testo) {
  std::string_view cifre = testo;
  // from_chars refuses a leading plus sign. It is dropped only before a digit or a point, so that
  // "+-5" does not turn into -5.
  if (cifre.size() > 1 && cifre[0] == '+' && (cifra(cifre[1]) || cifre[1] == '.')) cifre.remove_prefix(1);
  double valore = 0;
  const auto [fine, errore] = std::from_chars(cifre.data(), cifre.data() + cifre.size(), valore);
  if (errore == std::errc{} && fine == cifre.data() + cifre.size()) return valore;
  // What from_chars does not take whole (a value out of range, blanks, a hexadecimal float):
  // strtod itself, in the "C" locale.
  static const locale_t C = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  // strtod needs a terminating NUL, which a view into the content does not have.
  const std::string chiuso(testo);
  return strtod_l(chiuso.c_str(), nullptr, C);
}

// Skips white space and comments from `pos_`, then classifies one token by its first character.
// Each return goes through `chiudi`, which moves `pos_` past the token; at the end of the text it
// gives `Tipo::fine` again on every call.
LettoreContenuto::Token LettoreContenuto::token() {
  const std::string_view t = testo_;
  const std::size_t n = t.size();
  std::size_t p = pos_;
  for (;;) {
    while (p < n && spazio(t[p])) ++p;
    if (p >= n || t[p] != '%') break;
    while (p < n && t[p] != '\r' && t[p] != '\n') ++p;
  }
  Token letto;
  letto.inizio = p;
  const auto chiudi = [&](Tipo tipo, std::size_t fine) {
    letto.tipo = tipo;
    letto.fine = fine;
    pos_ = fine;
    return letto;
  };
  if (p >= n) return chiudi(Tipo::fine, n);

  switch (t[p]) {
    case '(': {
      // Without an escape or a carriage return the value is the text between the parentheses.
      int livello = 1;
      std::size_t i = p + 1;
      for (; i < n; ++i) {
        const char c = t[i];
        if (c == '\\' || c == '\r') break;
        if (c == '(') {
          ++livello;
        } else if (c == ')' && --livello == 0) {
          // Balanced inner parentheses belong to the value: for "(a(b)c)" the level goes 1, 2, 1,
          // 0 and the value is the five bytes "a(b)c", taken from the text without a copy.
          letto.valore = {p + 1, i - p - 1, false};
          return chiudi(Tipo::stringa, i + 1);
        }
      }
      if (i >= n) return chiudi(Tipo::cattivo, n);
      // The slow path goes on from the same position and nesting level, copying what was already
      // scanned. `base` marks where this value starts in the shared buffer, and a string that
      // turns out bad is cut back to it.
      const std::size_t base = decodificati_.size();
      decodificati_.append(t.substr(p + 1, i - p - 1));
      // A carriage return, alone or before a line feed, reads as a line feed; a backslash before an
      // end of line joins the lines; \ddd is a byte in octal (one to three digits).
      while (i < n) {
        const char c = t[i++];
        if (c == '\\') {
          if (i >= n) break;
          const char dopo = t[i++];
          if (dopo >= '0' && dopo <= '7') {
            // At most three digits are taken: "\1234" is the byte 0123 followed by the character
            // "4". A code above one byte wraps, so "\777" (511) becomes 255.
            int codice = dopo - '0';
            int cifre = 1;
            while (cifre < 3 && i < n && t[i] >= '0' && t[i] <= '7') {
              codice = codice * 8 + (t[i++] - '0');
              ++cifre;
            }
            if (cifre < 3 && i >= n) break;
            decodificati_ += static_cast<char>(codice % 256);
            continue;
          }
          switch (dopo) {
            case 'n':
              decodificati_ += '\n';
              break;
            case 'r':
              decodificati_ += '\r';
              break;
            case 't':
              decodificati_ += '\t';
              break;
            case 'b':
              decodificati_ += '\b';
              break;
            case 'f':
              decodificati_ += '\f';
              break;
            case '\n':
              break;
            case '\r':
              if (i >= n) {
                decodificati_.resize(base);
                return chiudi(Tipo::cattivo, n);
              }
              if (t[i] == '\n') ++i;
              break;
            // Any other escaped character stands for itself without its backslash. An escaped
            // parenthesis therefore enters the value without changing the nesting level.
            default:
              decodificati_ += dopo;
              break;
          }
        } else if (c == '(') {
          ++livello;
          decodificati_ += c;
        } else if (c == ')') {
          if (--livello == 0) {
            // `i` is already past the closing parenthesis here, unlike in the fast path, so it is
            // the token's end as it stands.
            letto.valore = {base, decodificati_.size() - base, true};
            return chiudi(Tipo::stringa, i);
          }
          decodificati_ += c;
        } else if (c == '\r') {
          decodificati_ += '\n';
          if (i >= n) break;
          if (t[i] == '\n') ++i;
        } else {
          decodificati_ += c;
        }
      }
      decodificati_.resize(base);
      return chiudi(Tipo::cattivo, n);
    }
    case '<': {
      if (p + 1 < n && t[p + 1] == '<') return chiudi(Tipo::apre_dizionario, p + 2);
      const std::size_t base = decodificati_.size();
      // The pending high digit, -1 when none is waiting. "<4A5>" gives the bytes 4A and 50.
      int alto = -1;
      for (std::size_t i = p + 1; i < n; ++i) {
        const char c = t[i];
        if (const int valore = esadecimale(c); valore >= 0) {
          if (alto < 0) {
            alto = valore;
          } else {
            decodificati_ += static_cast<char>((alto << 4) | valore);
            alto = -1;
          }
        } else if (c == '>') {
          // An odd count of digits has an implied trailing 0.
          if (alto >= 0) decodificati_ += static_cast<char>(alto << 4);
          letto.valore = {base, decodificati_.size() - base, true};
          return chiudi(Tipo::stringa, i + 1);
        } else if (!spazio(c)) {
          // The token ends just after the offending character, so the rest of the string is read
          // as new tokens.
          decodificati_.resize(base);
          return chiudi(Tipo::cattivo, i + 1);
        }
      }
      decodificati_.resize(base);
      return chiudi(Tipo::cattivo, n);
    }
    case '>':
      if (p + 1 < n && t[p + 1] == '>') return chiudi(Tipo::chiude_dizionario, p + 2);
      return chiudi(Tipo::cattivo, p + 1);
    case ')':
      return chiudi(Tipo::cattivo, p + 1);
    case '[':
      return chiudi(Tipo::apre_array, p + 1);
    case ']':
      return chiudi(Tipo::chiude_array, p + 1);
    case '{':
    case '}':
      return chiudi(Tipo::graffa, p + 1);
    case '/': {
      std::size_t i = p + 1;
      while (i < n && !delimitatore(t[i]) && t[i] != '#') ++i;
      // A name keeps its leading slash in its value, here and in the decoded form below: "/A#42"
      // becomes "/AB".
      if (i >= n || t[i] != '#') {
        letto.valore = {p, i - p, false};
        return chiudi(Tipo::nome, i);
      }
      // "#" and two hexadecimal digits is that byte; a "#" without them is kept as a NUL (and the
      // one digit that followed it), as the library marks it; "#00" stays written and makes the
      // name a bad token.
      const std::size_t base = decodificati_.size();
      decodificati_.append(t.substr(p, i - p));
      bool cattivo = false;
      while (i < n && !delimitatore(t[i])) {
        if (t[i] != '#') {
          decodificati_ += t[i++];
          continue;
        }
        ++i;
        const int primo = i < n ? esadecimale(t[i]) : -1;
        // The character after the "#" is not consumed, so the next turn reads it normally, even
        // when it is another "#" or the delimiter that ends the name.
        if (primo < 0) {
          decodificati_ += '\0';
          continue;
        }
        const char cifra_alta = t[i++];
        const int secondo = i < n ? esadecimale(t[i]) : -1;
        if (secondo < 0) {
          decodificati_ += '\0';
          decodificati_ += cifra_alta;
          continue;
        }
        ++i;
        const int codice = (primo << 4) | secondo;
        if (codice == 0) {
          decodificati_ += "#00";
          cattivo = true;
        } else {
          decodificati_ += static_cast<char>(codice);
        }
      }
      if (cattivo) {
        decodificati_.resize(base);
        return chiudi(Tipo::cattivo, i);
      }
      letto.valore = {base, decodificati_.size() - base, true};
      return chiudi(Tipo::nome, i);
    }
    default:
      break;
  }
  std::size_t i = p;
  while (i < n && !delimitatore(t[i])) ++i;
  const std::string_view corsa = t.substr(p, i - p);
  // The run has at least one character: white space and comments were skipped above and every
  // other delimiter has its own case in the switch.
  const char primo = corsa.front();
  if (cifra(primo) || primo == '+' || primo == '-' || primo == '.') {
    switch (forma_del_numero(corsa)) {
      case Numero::intero:
        return chiudi(Tipo::intero, i);
      case Numero::reale:
        return chiudi(Tipo::reale, i);
      case Numero::parola:
        return chiudi(Tipo::parola, i);
    }
  }
  if (corsa == "true" || corsa == "false") return chiudi(Tipo::booleano, i);
  if (corsa == "null") return chiudi(Tipo::nullo, i);
  return chiudi(Tipo::parola, i);
}

// Converts an integer or real token, the only two kinds it may be given. Both end up as float, so
// large integers lose precision. False means an integer out of range, such as 9223372036854775808.
bool LettoreContenuto::numero_di(const Token& t, Letto& letto) {
  const std::string_view testo = testo_.substr(t.inizio, t.fine - t.inizio);
  if (t.tipo == Tipo::reale) {
    letto.tipo = Valore::Tipo::reale;
    letto.numero = static_cast<float>(reale_nel_locale_c(testo));
    return true;
  }
  // strtoll's reading: an integer past 64 bits is an error, which makes the content unreadable.
  std::string_view cifre = testo;
  // from_chars takes a minus sign but not a plus. What is left is known to be digits, so only the
  // range can make the conversion fail.
  if (cifre.front() == '+') cifre.remove_prefix(1);
  long long valore = 0;
  const auto [fine, errore] = std::from_chars(cifre.data(), cifre.data() + cifre.size(), valore);
  if (errore != std::errc{} || fine != cifre.data() + cifre.size()) return false;
  letto.tipo = Valore::Tipo::intero;
  letto.numero = static_cast<float>(valore);
  return true;
}

// Reads tokens until one complete object or one operator is found at the outermost level.
// `aperti_` holds the open containers, 1 for a dictionary and 0 for an array, in place of
// recursion. The result is left in `oggetto_letto_`, or in the bounds of the word for an operator.
LettoreContenuto::Oggetto LettoreContenuto::oggetto() {
  aperti_.clear();
  int cattivi = 0;
  int buoni = 0;
  // The elements of an outermost array are gathered from here; any other object leaves none.
  const std::size_t elementi_prima = elementi_letti_.size();
  for (;;) {
    const Token t = token();
    // What the token does to the nesting: stands alone outside any container, is an item inside
    // one, opens one, or closes the innermost.
    enum class Passo { cima, dentro, aperto, chiuso };
    Passo passo = aperti_.empty() ? Passo::cima : Passo::dentro;
    bool cattivo = false;
    bool parola = false;
    Letto letto;
    switch (t.tipo) {
      case Tipo::fine:
        // A container still open at the end of the text is dropped with the elements it had
        // gathered.
        elementi_letti_.resize(elementi_prima);
        return Oggetto::fine;
      case Tipo::chiude_array:
      case Tipo::chiude_dizionario: {
        const unsigned char dizionario = t.tipo == Tipo::chiude_dizionario ? 1 : 0;
        if (!aperti_.empty() && aperti_.back() == dizionario) {
          passo = Passo::chiuso;
        } else {
          // A closing mark that does not match the innermost container closes nothing. It counts
          // as a bad token and leaves a value of no kind in its place.
          cattivo = true;
        }
        break;
      }
      case Tipo::apre_array:
      case Tipo::apre_dizionario:
        // Opening one container too many abandons the whole object, which becomes a single operand
        // of no kind; the tokens after it are read as new objects.
        if (aperti_.size() >= ANNIDAMENTO_MASSIMO) {
          cattivo = true;
          passo = Passo::cima;
        } else {
          aperti_.push_back(t.tipo == Tipo::apre_dizionario ? 1 : 0);
          passo = Passo::aperto;
        }
        break;
      case Tipo::booleano:
      case Tipo::nullo:
        break;
      case Tipo::intero:
      case Tipo::reale:
        if (!numero_di(t, letto)) return Oggetto::troppo_grande;
        break;
      case Tipo::nome:
        letto.tipo = Valore::Tipo::nome;
        letto.byte = t.valore;
        break;
      case Tipo::stringa:
        letto.tipo = Valore::Tipo::stringa;
        letto.byte = t.valore;
        break;
      case Tipo::parola:
        parola = true;
        break;
      case Tipo::cattivo:
      case Tipo::graffa:
        cattivo = true;
        break;
    }
    // Bad tokens are tolerated until the sixth, at which the object is given up as a value of no
    // kind. Four good tokens in a row clear the count, so scattered errors in a long array do not
    // add up.
    if (cattivo) {
      ++cattivi;
      buoni = 0;
    } else if (++buoni > 3) {
      buoni = 0;
      cattivi = 0;
    }
    if (cattivi > 5) {
      passo = Passo::cima;
      letto = Letto{};
      parola = false;
    }
    // Only direct items of an outermost array are kept. "[1 [2 3] 4]" gathers three elements: 1,
    // an array without its contents, and 4. Dictionary contents are parsed for their nesting and
    // discarded.
    const bool nell_array_esterno = aperti_.size() == 1 && aperti_[0] == 0;
    switch (passo) {
      case Passo::cima:
        // Matters when an object is abandoned halfway: its elements must not stay behind to be
        // counted with the next array.
        elementi_letti_.resize(elementi_prima);
        if (parola) {
          inizio_parola_ = t.inizio;
          fine_parola_ = t.fine;
          return Oggetto::operatore;
        }
        oggetto_letto_ = letto;
        return Oggetto::operando;
      case Passo::dentro:
        // A word inside an array is an element of no kind the readers know.
        if (nell_array_esterno) elementi_letti_.push_back(letto);
        break;
      case Passo::aperto:
        break;
      case Passo::chiuso: {
        const bool dizionario = aperti_.back() == 1;
        aperti_.pop_back();
        Letto composto;
        composto.tipo = dizionario ? Valore::Tipo::altro : Valore::Tipo::array;
        if (aperti_.empty()) {
          if (!dizionario) {
            // The array is recorded as a range of `elementi_letti_`, since its elements were the
            // last ones added.
            composto.primo_elemento = elementi_prima;
            composto.elementi = elementi_letti_.size() - elementi_prima;
          }
          oggetto_letto_ = composto;
          return Oggetto::operando;
        }
        if (aperti_.size() == 1 && aperti_[0] == 0) elementi_letti_.push_back(composto);
        break;
      }
    }
  }
}

// Counts every operand but stores only the first OPERANDI_TENUTI, so a long run of operands does
// not use memory without bound. For the others it remembers only whether all were numbers.
void LettoreContenuto::aggiungi_operando(const Letto& letto) {
  ++numero_operandi_;
  if (operandi_letti_.size() < OPERANDI_TENUTI) {
    operandi_letti_.push_back(letto);
    return;
  }
  if (letto.tipo != Valore::Tipo::intero && letto.tipo != Valore::Tipo::reale) scartati_tutti_numeri_ = false;
  // An array not kept leaves its elements behind: they are the last gathered.
  if (letto.tipo == Valore::Tipo::array) elementi_letti_.resize(letto.primo_elemento);
}

// Call it only when no more bytes will be decoded for this operation: growth of `decodificati_`
// can move the buffer and leave earlier views dangling.
std::string_view LettoreContenuto::vista(const Byte& byte) const {
  return (byte.decodificati ? std::string_view(decodificati_) : testo_).substr(byte.inizio, byte.lunghezza);
}

// Operands, elements and decoded bytes must be cleared together, because the first two hold
// offsets into the others.
void LettoreContenuto::reimposta_operazione() {
  operandi_letti_.clear();
  elementi_letti_.clear();
  numero_operandi_ = 0;
  scartati_tutti_numeri_ = true;
  decodificati_.clear();
}

// Returns `letto` at the end of the text and also when the visitor stops the reading.
// `illeggibile` can come after operations have already been visited, so a caller must not take
// earlier calls as proof of success. Operands with no operator after them are dropped.
LettoreContenuto::Esito LettoreContenuto::per_ogni_operazione(
    std::string_view testo, const std::function<bool(const Operazione&)>& visita) {
  testo_ = testo;
  pos_ = 0;
  reimposta_operazione();
  const auto valore_di = [this](const Letto& letto) {
    Valore valore;
    valore.tipo = letto.tipo;
    valore.numero = letto.numero;
    if (letto.tipo == Valore::Tipo::stringa || letto.tipo == Valore::Tipo::nome)
      valore.byte = vista(letto.byte);
    return valore;
  };
  for (;;) {
    switch (oggetto()) {
      case Oggetto::fine:
        return Esito::letto;
      case Oggetto::troppo_grande:
        return Esito::illeggibile;
      case Oggetto::operando:
        aggiungi_operando(oggetto_letto_);
        break;
      case Oggetto::operatore: {
        const std::string_view parola = testo_.substr(inizio_parola_, fine_parola_ - inizio_parola_);
        // Elements are filled before operands because each operand's span points into `elementi_`,
        // which must not be resized after that.
        elementi_.resize(elementi_letti_.size());
        for (std::size_t i = 0; i < elementi_letti_.size(); ++i) elementi_[i] = valore_di(elementi_letti_[i]);
        operandi_.resize(operandi_letti_.size());
        for (std::size_t i = 0; i < operandi_letti_.size(); ++i) {
          const Letto& letto = operandi_letti_[i];
          static_cast<Valore&>(operandi_[i]) = valore_di(letto);
          operandi_[i].elementi = {elementi_.data() + letto.primo_elemento,
                                   letto.tipo == Valore::Tipo::array ? letto.elementi : 0};
        }
        Operazione operazione;
        operazione.operatore = parola;
        operazione.operandi = {operandi_.data(), operandi_.size()};
        operazione.numero_operandi = numero_operandi_;
        operazione.scartati_tutti_numeri = scartati_tutti_numeri_;
        if (!visita(operazione)) return Esito::letto;
        // Must come before the inline image is handled: its data is added below as the first
        // operand of the operator that follows. `parola` survives the reset because it points into
        // the text, not into the decoded bytes.
        reimposta_operazione();
        if (parola != "ID") break;
        // The image's data, past the character after "ID", is the next operand.
        if (pos_ < testo_.size()) ++pos_;
        const DatiImmagine dati = dati_immagine_in_linea(testo_, pos_);
        if (dati.esito == DatiImmagine::Esito::errore) return Esito::illeggibile;
        // Jumps over the image data as a whole, so its raw bytes are never cut into tokens.
        pos_ = dati.fine;
        if (dati.esito == DatiImmagine::Esito::trovati) aggiungi_operando(Letto{});
        break;
      }
    }
  }
}

}  // namespace mirvessa::documents::pdf
