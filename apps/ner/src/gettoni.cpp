#include "gettoni.h"

namespace mirvessa::ner::lettura {

namespace {

void classifica(Carattere& c) {
  c.lettera = unicode::lettera(c.codice);
  c.maiuscola = c.lettera && unicode::maiuscola(c.codice);
  c.minuscola = c.lettera && unicode::minuscola(c.codice);
  c.spazio =
      !c.lettera && unicode::spazio(c.codice) && c.codice != 0x2028 && c.codice != 0x2029 && c.codice != 0x85;
}

// The classes of every code point a two-byte sequence gives, as `classifica` finds them: the
// accented letters of Italian and of the other European languages are looked up, not asked of
// the Unicode tables one at a time.
constexpr char32_t OLTRE_DUE_BYTE = 0x800;
struct ClassiDueByte {
  std::uint8_t bit[OLTRE_DUE_BYTE];
};
constexpr std::uint8_t B_LETTERA = 1, B_MAIUSCOLA = 2, B_MINUSCOLA = 4, B_SPAZIO = 8;

const ClassiDueByte& classi_due_byte() {
  static const ClassiDueByte TABELLA = [] {
    ClassiDueByte tabella{};
    for (char32_t codice = 0; codice < OLTRE_DUE_BYTE; ++codice) {
      Carattere c;
      c.codice = codice;
      classifica(c);
      tabella.bit[codice] =
          static_cast<std::uint8_t>((c.lettera ? B_LETTERA : 0) | (c.maiuscola ? B_MAIUSCOLA : 0) |
                                    (c.minuscola ? B_MINUSCOLA : 0) | (c.spazio ? B_SPAZIO : 0));
    }
    return tabella;
  }();
  return TABELLA;
}

}  // namespace

// The character at `pos` beyond ASCII.
[[gnu::noinline]] Carattere leggi_oltre_ascii(std::string_view testo, std::size_t pos) {
  Carattere c;
  c.codice = utf8::decodifica(testo, pos, &c.lunghezza);
  if (c.lunghezza == 0) c.lunghezza = 1;
  if (c.lunghezza == 2) {
    const std::uint8_t bit = classi_due_byte().bit[c.codice];
    c.lettera = (bit & B_LETTERA) != 0;
    c.maiuscola = (bit & B_MAIUSCOLA) != 0;
    c.minuscola = (bit & B_MINUSCOLA) != 0;
    c.spazio = (bit & B_SPAZIO) != 0;
    return c;
  }
  classifica(c);
  return c;
}

std::string minuscolo(std::string_view parola) {
  std::string chiave;
  bool ascii = true;
  for (char c : parola) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    chiave.resize(parola.size());
    for (std::size_t i = 0; i < parola.size(); ++i) {
      const char c = parola[i];
      chiave[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    return chiave;
  }
  // The lists write the apostrophe as U+0027; texts often as U+2019.
  const std::string minuscole = unicode::minuscolo(parola);
  constexpr std::string_view DESTRO = "\u2019";
  std::string_view resto = minuscole;
  for (std::size_t pos; (pos = resto.find(DESTRO)) != std::string_view::npos;) {
    chiave.append(resto.substr(0, pos));
    chiave.push_back('\'');
    resto.remove_prefix(pos + DESTRO.size());
  }
  chiave.append(resto);
  return chiave;
}

// The words of `testo` (runs without blanks) in lower case, joined by single spaces, as the keys of
// tokens are.
std::string parole_in_minuscolo(std::string_view testo) {
  std::string chiave_parole;
  for (std::size_t pos = 0; pos < testo.size();) {
    const std::size_t inizio = testo.find_first_not_of(" \t", pos);
    if (inizio == std::string_view::npos) break;
    std::size_t fine = testo.find_first_of(" \t", inizio);
    if (fine == std::string_view::npos) fine = testo.size();
    if (!chiave_parole.empty()) chiave_parole.push_back(' ');
    chiave_parole.append(minuscolo(testo.substr(inizio, fine - inizio)));
    pos = fine;
  }
  return chiave_parole;
}

// `chiave` with its last letter, a vowel, accented as plain text drops it ("sara" -> "sarà").
std::string con_accento(std::string_view chiave) {
  constexpr std::string_view VOCALI = "aeiou";
  constexpr std::string_view ACCENTATE[] = {"\u00e0", "\u00e8", "\u00ec", "\u00f2", "\u00f9"};
  if (chiave.empty()) return std::string(chiave);
  const std::size_t vocale = VOCALI.find(chiave.back());
  if (vocale == std::string_view::npos) return std::string(chiave);
  std::string accentata(chiave.substr(0, chiave.size() - 1));
  accentata.append(ACCENTATE[vocale]);
  return accentata;
}

// The shape of a word and, for a word with an apostrophe, where its name part begins.
void descrivi(std::string_view testo, Gettone& gettone) {
  std::string_view parola = testo.substr(gettone.inizio, gettone.fine - gettone.inizio);
  // A word of ASCII letters and hyphens, most of every text, in one look at each byte: no
  // apostrophe to part it, and every letter one byte.
  std::size_t minuscole_ascii = 0;
  std::size_t lettere_ascii = 0;
  bool semplice = true;
  for (const char carattere : parola) {
    const auto byte = static_cast<unsigned char>(carattere);
    if (lettera_ascii(byte)) {
      ++lettere_ascii;
      minuscole_ascii += byte >= 'a';
    } else if (byte != '-') {
      semplice = false;
      break;
    }
  }
  if (semplice && lettere_ascii > 0) {
    if (!(parola[0] >= 'A' && parola[0] <= 'Z')) {
      gettone.forma = Forma::Minuscola;
    } else if (minuscole_ascii > 0) {
      gettone.forma = Forma::Iniziale;
    } else {
      gettone.forma = lettere_ascii == 1 ? Forma::Lettera : Forma::Maiuscola;
    }
    return;
  }
  // An elided article or preposition before a word ("l'avvocato", "dell'Aquila") is not part of
  // it; one written with a capital before a capital ("D'Angelo", "Dell'Acqua", "L'Aquila") is.
  for (std::size_t pos = 0; pos < parola.size();) {
    const Carattere c = leggi(parola, pos);
    if (apostrofo(c.codice)) {
      const std::size_t dopo = pos + c.lunghezza;
      const Carattere primo = leggi(parola, 0);
      const Carattere seguente = leggi(parola, dopo);
      if (seguente.minuscola || primo.minuscola) {
        gettone.inizio += dopo;
        gettone.elisione = true;
        parola = parola.substr(dopo);
      }
      break;
    }
    pos += c.lunghezza;
  }
  std::size_t minuscole = 0;
  std::size_t lettere = 0;
  bool prima_maiuscola = false;
  for (std::size_t pos = 0; pos < parola.size();) {
    const Carattere c = leggi(parola, pos);
    if (c.lettera) {
      if (lettere == 0) prima_maiuscola = c.maiuscola;
      ++lettere;
      minuscole += c.minuscola;
    }
    pos += c.lunghezza;
  }
  if (!prima_maiuscola) {
    gettone.forma = Forma::Minuscola;
  } else if (minuscole > 0) {
    gettone.forma = Forma::Iniziale;
  } else {
    gettone.forma = lettere == 1 ? Forma::Lettera : Forma::Maiuscola;
  }
}

// Whether what opens a line before its first word is an attribution mark: "--", U+2014 or U+2013
// between blanks.
bool segno_di_attribuzione(std::string_view prima) {
  while (!prima.empty() && (prima.front() == ' ' || prima.front() == '\t')) prima.remove_prefix(1);
  // What opens the first word may stand after the mark: "-- \"Titolo\"", "-- (Forse) Anna Neri".
  for (bool tolto = true; tolto;) {
    tolto = false;
    while (!prima.empty() && (prima.back() == ' ' || prima.back() == '\t')) prima.remove_suffix(1);
    for (std::string_view apertura : {"\"", "(", "[", "`", "'", "\u201C", "\u00AB"}) {
      if (prima.size() > apertura.size() && prima.ends_with(apertura)) {
        prima.remove_suffix(apertura.size());
        tolto = true;
      }
    }
  }
  return prima == "--" || prima == "\u2014" || prima == "\u2013";
}

}  // namespace mirvessa::ner::lettura
