/*
 * Checks which texts are accepted as the value of a given category, with a table run through
 * valore_della_categoria and direct calls to three word-level predicates. The table judges a
 * complete value, while the direct calls isolate single word rules. The cases share no state, so
 * their order does not matter.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "detection/valore_della_categoria.h"

namespace mirvessa::detection::strutture {
namespace {

using enum EntityCategory;

TEST(ValoreDellaCategoria, FormaPerCategoria) {
  struct Caso {
    EntityCategory categoria;
    std::string_view valore;
    bool accettato;
  };
  // The entire text must fit, so "20121" passes as Cap but fails with a trailing blank. Near
  // misses mark the limits: Telefono takes the 11 digits of "+39 02 1234567" and refuses 5 or 16.
  // CodiceFiscale needs no exact layout: "IT60 X054" passes, while letters alone fail.
  const Caso casi[] = {
      {Cap, "20121", true},
      {Cap, "20121 ", false},
      {Cap, "2012", false},
      {Cap, "201211", false},
      {Telefono, "+39 02 1234567", true},
      {Telefono, "12345", false},
      {Telefono, "1234567890123456", false},
      {Telefono, "02-1234567 int. 5", false},
      {Fax, "(02) 123.456", true},
      {DataNascita, "01/02/1980", true},
      {DataNascita, "1 gen 1980", true},
      {DataNascita, "12 marzo del 1975", true},
      {DataNascita, "March 3, 1980", true},
      {DataNascita, "1980-02-01T10:00:00Z", true},
      {DataNascita, "19800201", true},
      {DataNascita, "1° gennaio 1980", false},
      {DataNascita, "nato il 01/02/1980", false},
      {DatoBiometrico, "ab12cd34", true},
      {DatoBiometrico, "ab1cdefg", false},
      {DatoBiometrico, "ab12 cd34", false},
      {Azienda, "Alfa S.r.l.", true},
      {Azienda, "12345", false},
      {Azienda, "uno due tre quattro cinque sei sette otto nove", false},
      {Nome, "Maria Luisa", true},
      {Nome, "D'Angelo", true},
      {Nome, "Jean-Luc", true},
      {Nome, "N.D.", false},
      {Nome, "nessuno", false},
      {Nome, "Anna Maria Luisa Teresa Rossi", false},
      {Nome, "Anna Maria 3", false},
      {Citta, "Reggio nell’Emilia", true},
      {CodiceFiscale, "IT60 X054", true},
      {CodiceFiscale, "RSSMRA85T10A562S", true},
      {CodiceFiscale, "ABCDEFGH", false},
      {CodiceFiscale, "12-34", false},
      {Email, "a@b", true},
      {Email, "a @b", false},
      {Indirizzo, "Via Roma 1", true},
      {Indirizzo, "Roma", false},
      {Indirizzo, "vedi sopra", false},
      {Password, "Segreto123", true},
      {Password, "********", false},
      {Password, "x-x-x-", false},
      {Password, "${X}", false},
      {Password, "process.env.PWD", false},
      {Password, "non disponibile", false},
      {Password, "abc", false},
      {Password, "uno due tre quattro cinque sei", false},
      {Targa, "AB 123 CD", false},
      {Importo, "100", false},
      {CondannaPenale, "furto", false},
      {Nome, "", false},
      {Cap, "", false},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the guillemets make an empty value or
  // a trailing blank visible in the message.
  for (const Caso& caso : casi) {
    EXPECT_EQ(valore_della_categoria(caso.categoria, caso.valore), caso.accettato)
        << nome_variante(caso.categoria) << " «" << caso.valore << "»";
  }
}

TEST(ValoreDellaCategoria, ParoleDiServizio) {
  EXPECT_TRUE(prima_parola_e_un_non_dato(""));
  EXPECT_TRUE(prima_parola_e_un_non_dato("   "));
  EXPECT_TRUE(prima_parola_e_un_non_dato("N.D."));
  EXPECT_TRUE(prima_parola_e_un_non_dato("n/d"));
  // Punctuation stuck to the first word must not hide it.
  EXPECT_TRUE(prima_parola_e_un_non_dato("Vedi, allegato"));
  EXPECT_FALSE(prima_parola_e_un_non_dato("Anna Verdi"));
  // Empty text is vacuously true here, so this check alone cannot rule out a missing value.
  EXPECT_TRUE(tutte_maiuscole_iniziali(""));
  // "É" takes two bytes in UTF-8, so an ASCII-only capital test would fail here.
  EXPECT_TRUE(tutte_maiuscole_iniziali("Anna Élise"));
  EXPECT_FALSE(tutte_maiuscole_iniziali("Anna verdi"));
  EXPECT_TRUE(sembra_parole_di_nome("Anna"));
  // An apostrophe may join parts, as in "D'Angelo" above, but not open the text.
  EXPECT_FALSE(sembra_parole_di_nome("'Anna"));
}

}  // namespace
}  // namespace mirvessa::detection::strutture
