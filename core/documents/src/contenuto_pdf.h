// Page content read into operations where it lies, by the rules of the PDF library's own content
// parser, without an allocation per operation: tokens are read off the text, operands are values
// over it (a string with escapes or a hexadecimal one, and a name with "#" codes, are decoded into
// a buffer the reader keeps), and the memory of one operation serves the next.
//
// The rules are those of qpdf 11, token by token: white space is NUL, space, tab, line feed,
// form feed, carriage return and vertical tab; a comment runs to the end of its line; a word is an
// operator; a bad token (a stray ")" or ">", a hexadecimal string with another character, an
// unterminated string, a name holding "#00"), a brace or a stray closing token is a null, and so is
// an object after more than five of them without four good tokens between; nesting past 500 levels
// is a null; the end of the text ends the content, inside an array or a dictionary too; an integer
// past 64 bits makes the content unreadable at the point where it stands. Dictionaries are read
// empty: operations read none of their entries. After the operator "ID" and the character that
// follows it, an inline image's data runs to where the library's own search for "EI" says
// (`dati_immagine_in_linea`), and is one operand of no kind the readers know.
//
// Valid C++17: the qpdf-facing code includes it. Not thread-safe: one reader per walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "modello_pdf.h"

namespace mirvessa::documents::pdf {

// The value of a real number's text as the C library reads it in the "C" locale, whatever the
// program's locale: the window runs in the user's, where the decimal point may be a comma, and a
// reading that follows it takes 0.5 for 0.
double reale_nel_locale_c(std::string_view testo);

class LettoreContenuto {
 public:
  enum class Esito { letto, illeggibile };

  // Calls `visita` for every operation of `testo` in order until it returns false; `illeggibile`
  // when the content cannot be parsed (the operations before the fault were visited).
  Esito per_ogni_operazione(std::string_view testo, const std::function<bool(const Operazione&)>& visita);

 private:
  enum class Tipo : unsigned char {
    cattivo,
    chiude_array,
    apre_array,
    graffa,
    chiude_dizionario,
    apre_dizionario,
    intero,
    nome,
    reale,
    stringa,
    nullo,
    booleano,
    parola,
    fine,
  };
  // Bytes of a token's value: in the text, or in `decodificati_` (a string with escapes, a
  // hexadecimal string, a name with "#" codes).
  struct Byte {
    std::size_t inizio = 0;
    std::size_t lunghezza = 0;
    bool decodificati = false;
  };
  struct Token {
    Tipo tipo = Tipo::fine;
    std::size_t inizio = 0;  // in the text
    std::size_t fine = 0;
    Byte valore;  // nome, stringa
  };
  // An operand or an element as it is read, before its bytes are views.
  struct Letto {
    Valore::Tipo tipo = Valore::Tipo::altro;
    float numero = 0;
    Byte byte;
    std::size_t primo_elemento = 0;  // array: its elements in `elementi_letti_`
    std::size_t elementi = 0;
  };
  enum class Oggetto { operatore, operando, fine, troppo_grande };

  Token token();
  Oggetto oggetto();
  bool numero_di(const Token& t, Letto& letto);
  void aggiungi_operando(const Letto& letto);
  std::string_view vista(const Byte& byte) const;
  void reimposta_operazione();

  std::string_view testo_;
  std::size_t pos_ = 0;
  std::string decodificati_;
  std::vector<unsigned char> aperti_;  // per open level: 1 a dictionary, 0 an array
  // The object just read: the operator's word, or the operand.
  std::size_t inizio_parola_ = 0;
  std::size_t fine_parola_ = 0;
  Letto oggetto_letto_;
  // The operation being gathered.
  std::vector<Letto> operandi_letti_;
  std::vector<Letto> elementi_letti_;
  std::size_t numero_operandi_ = 0;
  bool scartati_tutti_numeri_ = true;
  // What the visit sees.
  std::vector<Operando> operandi_;
  std::vector<Valore> elementi_;
};

}  // namespace mirvessa::documents::pdf
