#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "prefiltro/lettura_pattern.h"

namespace mirvessa::detection::prefiltro::lettura {
namespace {

std::string codice(char32_t c) {
  if (c >= 0x21 && c < 0x7F) return std::string(1, static_cast<char>(c));
  return "U+" + std::to_string(static_cast<std::uint32_t>(c));
}

std::string limite(std::uint32_t n) {
  return n == SENZA_LIMITE ? "inf" : std::to_string(n);
}

// The tree in words: a character as it stands (or U+n), "." any, "\x" a class escape, "^" for a
// zero-width item, "\b", "[..]" a class (members as chars, "a-z" ranges, "\x", ":" for POSIX),
// "Q(..)" quoted text, "(a|b)" a group's branches, "{m,n}" a repetition after its item.
std::string scritto(const Albero& albero, std::uint32_t indice) {
  const Nodo& n = albero.nodo(indice);
  const std::uint32_t* figli = albero.figli_di(n);
  std::string s;
  switch (n.tipo) {
    case Nodo::Tipo::Carattere:
      return codice(n.codice);
    case Nodo::Tipo::Qualsiasi:
      return ".";
    case Nodo::Tipo::Escape:
      return std::string("\\") + n.lettera;
    case Nodo::Tipo::Controllo:
      return "\\c";
    case Nodo::Tipo::Vuoto:
      return "^";
    case Nodo::Tipo::Confine:
      return "\\b";
    case Nodo::Tipo::Classe:
      s = n.negata ? "[^" : "[";
      for (std::uint32_t i = 0; i < n.quanti; ++i) {
        const Membro& m = albero.membri[n.primo + i];
        switch (m.tipo) {
          case Membro::Tipo::Carattere:
            s += codice(m.da);
            break;
          case Membro::Tipo::Intervallo:
            s += codice(m.da) + "-" + codice(m.a);
            break;
          case Membro::Tipo::Escape:
            s += std::string("\\") + m.lettera;
            break;
          case Membro::Tipo::Posix:
            s += ":";
            break;
        }
      }
      return s + "]";
    case Nodo::Tipo::Citazione:
    case Nodo::Tipo::Sequenza:
      for (std::uint32_t i = 0; i < n.quanti; ++i) s += scritto(albero, figli[i]);
      return n.tipo == Nodo::Tipo::Citazione ? "Q(" + s + ")" : s;
    case Nodo::Tipo::Alternativa:
      s = "(";
      for (std::uint32_t i = 0; i < n.quanti; ++i) s += (i > 0 ? "|" : "") + scritto(albero, figli[i]);
      return s + ")";
    case Nodo::Tipo::Ripetizione:
      return scritto(albero, figli[0]) + "{" + limite(n.minimo) + "," + limite(n.massimo) + "}";
  }
  return "?";
}

TEST(LetturaPattern, AlberoDellaSorgente) {
  struct Caso {
    std::string_view sorgente;
    std::string_view albero;  // empty: not read
    std::uint32_t costrutti = 0;
  };
  const Caso casi[] = {
      {R"((?i)\b(?:della|nella)\s+comunit[àa]\b)", R"((^\b(della|nella)\s{1,inf}comunit[U+224a]\b))"},
      {R"(a|b|)", "(a|b|)"},
      // Quantifiers, lazy and possessive forms; a brace that opens no quantifier is a character.
      {R"(x?y*?z++w{2}v{1,3}u{2,}t{,2})", "(x{0,1}y{0,inf}z{1,inf}w{2,2}v{1,3}u{2,inf}t{,2})"},
      // Zero-width items; look-around bodies are read and left out.
      {R"(^(?=ab)(?<!c)\B\A\z\Z\G(?#note)(?-i)x$)", "(^^^^^^^^^^x^)"},
      // Named and other groups.
      {R"((?P<a>x)(?<b>y)(?'c'z)(?>w)(?|v)(?i:u))", "((x)(y)(z)(w)(v)(u))"},
      // Escapes: classes, characters, properties.
      {R"(\d\w\s\S\h\v\R\N\p{L}\PL\t\x{41}\x{e0}\.)", R"((\d\w\s\S\h\v\R\N\p\PU+9AU+224.))"},
      // Classes: negation, ranges, escapes, POSIX, a leading "]" and a trailing "-".
      {R"([^a-z\d[:alpha:]\b]x[]a-]y[\x{e0}-\x{ff}])", R"(([^a-z\d:U+8]x[]a-]y[U+224-U+255]))"},
      // Constructs only some readers take.
      {R"(\xe0)", "(U+224)", X_SENZA_GRAFFE},
      {R"([\x41-\x5a])", "([A-Z])", X_SENZA_GRAFFE},
      {R"(\Qa.b\E)", "(Q(a.b))", CITAZIONE},
      {R"(\cA)", R"((\c))", CONTROLLO},
      {R"(\X)", R"((\X))", ESCAPE_X_O_C},
      {R"([z-a])", "([z-a])", INTERVALLO_ROVESCIO},
      {R"(a\_)", "(a_)", SOTTOLINEATO},
      // Not read: malformed, or beyond the syntax the recognisers use.
      {R"((?x)a b)", ""},
      {R"(\1)", ""},
      {R"(a**)", ""},
      {R"(*a)", ""},
      {R"({2})", ""},
      {R"((a)", ""},
      {R"(a))", ""},
      {R"([a)", ""},
      {R"(\p{L)", ""},
      {R"(\)", ""},
      {R"([\Q])", ""},
      {R"(\xZ)", ""},
  };
  for (const Caso& caso : casi) {
    const std::optional<Albero> albero = leggi(caso.sorgente);
    if (caso.albero.empty()) {
      EXPECT_FALSE(albero.has_value()) << caso.sorgente;
      continue;
    }
    ASSERT_TRUE(albero.has_value()) << caso.sorgente;
    EXPECT_EQ(scritto(*albero, albero->radice), caso.albero) << caso.sorgente;
    EXPECT_EQ(albero->costrutti, caso.costrutti) << caso.sorgente;
  }
}

TEST(LetturaPattern, GruppiTroppoAnnidati) {
  const auto annidati = [](int quanti) {
    return std::string(static_cast<std::size_t>(quanti), '(') + "a" +
           std::string(static_cast<std::size_t>(quanti), ')');
  };
  const std::optional<Albero> al_limite = leggi(annidati(PROFONDITA_MASSIMA));
  ASSERT_TRUE(al_limite.has_value());
  EXPECT_EQ(al_limite->profondita, PROFONDITA_MASSIMA);
  EXPECT_FALSE(leggi(annidati(PROFONDITA_MASSIMA + 1)).has_value());
}

}  // namespace
}  // namespace mirvessa::detection::prefiltro::lettura
