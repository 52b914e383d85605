#include "ner/riconoscitore.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "detection/generic_ner.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::ner {

namespace {

// --- word lists of the rules (lower case, without the full stop of an abbreviation) ----------

// Titles and honorifics written before a name; the name after them is taken whatever it is
// (unless the title is written out and an ordinary word follows: see persone_della_fila).
constexpr std::array<std::string_view, 52> TITOLI = {
    "dott",          "dottor",     "dottore",    "dottoressa", "dr",         "drssa",     "dssa",
    "sig",           "sigg",       "sigra",      "signor",     "signore",    "signora",   "signorina",
    "avv",           "avvocato",   "avvocata",   "prof",       "profssa",    "professor", "professore",
    "professoressa", "ing",        "ingegnere",  "arch",       "architetto", "geom",      "geometra",
    "rag",           "ragioniere", "ragioniera", "notaio",     "on",         "onorevole", "sen",
    "senatore",      "cav",        "comm",       "mons",       "don",        "suor",      "mr",
    "mrs",           "ms",         "miss",       "sir",        "mister",     "madame",    "monsieur",
    "herr",          "frau",       "dottssa"};
// The titles of TITOLI that are whole words, not abbreviations: a full stop after one ends its
// sentence ("Grazie, signora. Lei dove va?").
constexpr std::array<std::string_view, 24> TITOLI_PER_ESTESO = {
    "dottor",    "dottore",    "dottoressa", "signor",     "signore",    "signora",
    "signorina", "avvocato",   "avvocata",   "professor",  "professore", "professoressa",
    "ingegnere", "architetto", "geometra",   "ragioniere", "ragioniera", "notaio",
    "onorevole", "senatore",   "mister",     "madame",     "monsieur",   "miss"};
// Ranks, offices and titles of nobility or religion, which stand before a name as titles do
// ("Padre Pio", "Regina Elisabetta", "Tenente Colombo"), but only written out: a full stop after
// one ends its sentence. "Conte" is none of them, being a common surname too.
constexpr std::array<std::string_view, 34> TITOLI_DI_RANGO = {
    "lord",        "lady",        "baron",     "barone",      "baronessa",  "duca",     "duchessa",
    "marchese",    "marchesa",    "principe",  "principessa", "re",         "regina",   "imperatore",
    "imperatrice", "papa",        "cardinale", "monsignore",  "padre",      "frate",    "madre",
    "generale",    "tenente",     "capitano",  "capitan",     "colonnello", "sergente", "maresciallo",
    "brigadiere",  "commissario", "ispettore", "mago",        "maestro",    "master"};
// The endings of a title written with a full stop inside: "dott.ssa", "sig.ra", "gent.mo".
constexpr std::array<std::string_view, 7> FINALI_DI_TITOLO = {"ssa", "ra", "na", "mo", "ma", "ri", "re"};
// Greetings that open a letter or a message; a name right after one is taken.
constexpr std::array<std::string_view, 23> SALUTI = {
    "caro",      "cara",       "cari",         "care",         "carissimo", "carissima",
    "gentile",   "gentili",    "gentilissimo", "gentilissima", "gent",      "egregio",
    "egregia",   "egregi",     "egr",          "ciao",         "salve",     "buongiorno",
    "buonasera", "buonanotte", "grazie",       "spettabile",   "spett"};
// Words after which a capitalised name names a street, a building or an institution.
constexpr std::array<std::string_view, 48> BLOCCHI = {
    "via",    "viale",      "piazza",     "piazzale", "piazzetta",   "corso",      "largo",    "vicolo",
    "strada", "contrada",   "località",   "localita", "lungomare",   "borgo",      "san",      "santa",
    "santo",  "sant",       "santi",      "ospedale", "policlinico", "clinica",    "liceo",    "istituto",
    "scuola", "università", "universita", "teatro",   "stadio",      "chiesa",     "basilica", "fondazione",
    "premio", "aeroporto",  "stazione",   "hotel",    "albergo",     "ristorante", "banca",    "museo",
    "parco",  "ponte",      "palazzo",    "torre",    "villa",       "galleria",   "cappella", "monte"};
// Words that may stand inside a surname before its capitalised part ("De Santis", "van Dijk").
constexpr std::array<std::string_view, 30> PARTICELLE = {
    "de",  "di",  "del", "della", "dello", "dei", "degli", "da",  "dal", "dalla",
    "van", "von", "der", "den",   "du",    "dos", "das",   "do",  "el",  "al",
    "ben", "bin", "ibn", "la",    "le",    "lo",  "li",    "mac", "mc",  "ter"};
// Words that end a row of capitalised words even when written in capitals ("MARIO ROSSI E ...").
constexpr std::array<std::string_view, 26> CONNETTIVI = {
    "e",   "ed", "o", "od", "tra", "fra", "il", "gli",  "i",    "un",   "uno",       "una", "per",
    "con", "su", "a", "ad", "in",  "che", "è",  "nato", "nata", "nati", "residente", "and", "und"};
// Words before a place ("a Roma", "da Bari", "dell'Aquila").
constexpr std::array<std::string_view, 27> PREPOSIZIONI_LUOGO = {
    "a",    "ad",  "in",    "da",   "di",   "per",   "verso",  "presso", "tra",
    "fra",  "dal", "dalla", "dai",  "nel",  "nella", "sul",    "sulla",  "su",
    "dell", "all", "dall",  "nell", "sull", "d",     "vicino", "oltre",  "fino"};
// Words before a quoted title that name what it is the title of: a quoted stretch after one of
// them names a work or a broadcaster, not a person ("il film \"Per salvare Olivia\"",
// "l'emittente radiofonica \"Radio Zeta\"").
constexpr std::array<std::string_view, 34> OPERE = {
    "film",        "libro",      "romanzo",   "racconto", "canzone",  "sigla",       "trasmissione",
    "programma",   "rubrica",    "emittente", "radio",    "rivista",  "giornale",    "quotidiano",
    "settimanale", "spettacolo", "show",      "serie",    "telefilm", "cartone",     "album",
    "disco",       "commedia",   "opera",     "poesia",   "saggio",   "articolo",    "titolo",
    "testata",     "fumetto",    "brano",     "singolo",  "tv",       "telegiornale"};
// The words of OPERE that name a broadcaster, a paper or a programme: a name-shaped quoted row
// after one is that outlet's name, and is no person anywhere in the text ("l'emittente
// \"Ciccio Riccio\""). A film or a book is left out: many are titled with a real person's name.
constexpr std::array<std::string_view, 12> TESTATE = {
    "emittente", "radio",     "rivista", "giornale",     "quotidiano", "settimanale",
    "testata",   "programma", "rubrica", "trasmissione", "tv",         "telegiornale"};
// The articles.
constexpr std::array<std::string_view, 9> ARTICOLI = {"il", "lo", "la", "i", "gli", "le", "un", "uno", "una"};
// Words before the name of an author on an attribution line ("-- Scheda di Anna Neri", "-- Mafalda,
// by Quino").
constexpr std::array<std::string_view, 6> PREPOSIZIONI_D_AUTORE = {"di", "da", "by", "of", "von", "par"};
// Prepositions joined to an article, before which a capitalised word names a thing or a place
// more often than a person ("del Cavaliere", "dal Paradiso").
constexpr std::array<std::string_view, 20> ARTICOLATE = {
    "del",  "dello", "della", "dei",   "degli", "delle", "al",    "allo",  "alla", "ai",
    "agli", "alle",  "dal",   "dallo", "dalla", "dai",   "dagli", "dalle", "nel",  "sul"};
// Verbs of saying, after which a capitalised word is who speaks ("disse Nasrudin", "risponde
// Weiss"); the past forms also as plain text writes them without their accent ("domando'").
// Verbs of naming are not among them: pets and things are named too ("il cane si chiamava Bau").
constexpr std::array<std::string_view, 21> VERBI_DI_NOME = {
    "disse",    "dice",    "diceva",   "dissero", "rispose", "risponde", "rispondeva",
    "chiese",   "chiede",  "chiedeva", "domandò", "domando", "esclamò",  "esclamo",
    "aggiunse", "replicò", "replico",  "urlò",    "gridò",   "sussurrò", "scrisse"};
// Words of kinship and company, after which a given name is the relative's even when it is an
// ordinary word too ("mia moglie Marina", "lo zio Pino", "suo cugino Carlton").
constexpr std::array<std::string_view, 30> PARENTELE = {
    "moglie",   "marito",  "figlio",  "figlia",  "figli",   "fratello",  "sorella",   "fratelli",
    "cugino",   "cugina",  "zio",     "zia",     "nonno",   "nonna",     "nipote",    "nipotino",
    "nipotina", "suocero", "suocera", "cognato", "cognata", "fidanzato", "fidanzata", "compagno",
    "compagna", "amico",   "amica",   "mamma",   "babbo",   "papà"};
// Feasts, which several given names also are ("Natale", "Pasqua", "Assunta"): alone such a word
// is the feast, as an ordinary word would be ("la Messa di Pasqua").
constexpr std::array<std::string_view, 16> FESTE = {
    "natale",     "pasqua",    "pasquetta",  "epifania",   "befana",  "ferragosto", "capodanno", "carnevale",
    "ognissanti", "quaresima", "pentecoste", "ascensione", "assunta", "immacolata", "avvento",   "vigilia"};
// Endings of Italian nouns of a role or a trade ("centralinista", "ascoltatrice", "cantante").
constexpr std::array<std::string_view, 11> FINALI_DI_RUOLO = {"ista", "iste", "isti", "trice", "tore", "tori",
                                                              "ante", "ente", "iere", "iera",  "aio"};
// Legal forms after an organisation's name, compared without regard to letter case.
constexpr std::array<std::string_view, 22> FORME_SOCIETARIE = {
    "s.r.l.s.", "s.r.l.", "s.p.a.", "s.n.c.", "s.a.s.", "s.a.p.a.", "s.c.a.r.l.", "s.c.r.l.",
    "s.c.p.a.", "s.s.",   "srls",   "srl",    "spa",    "snc",      "sas",        "scarl",
    "onlus",    "inc.",   "ltd",    "gmbh",   "llc",    "s.a."};

// --- tokens ------------------------------------------------------------------------------

enum class Forma : std::uint8_t {
  Minuscola,  // starts with a lower-case letter ("rosa", "de")
  Iniziale,   // a capital then lower-case letters ("Rosa", "McDonald", "D'Angelo")
  Maiuscola,  // two or more letters, all capitals ("ROSSI")
  Lettera,    // one capital letter ("L" of "L. Ferrari")
};

// What stands between a token and the one before it in the same line.
enum class Separatore : std::uint8_t {
  Inizio,          // nothing: the first token of the line
  Spazio,          // spaces only
  Punto,           // a full stop and spaces ("Dott. Ferrari")
  PuntoAttaccato,  // a full stop alone ("dott.ssa")
  Virgola,         // a comma and spaces
  Altro,           // anything else
};

struct Gettone {
  std::size_t inizio = 0;  // the word, after an elided article ("l'avv" -> "avv")
  std::size_t fine = 0;
  Forma forma = Forma::Minuscola;
  Separatore separatore = Separatore::Inizio;
  bool inizio_frase = false;            // first word of its sentence
  bool punto_dopo = false;              // a full stop right after it
  bool parentesi_prima = false;         // an opening parenthesis right before it
  bool elisione = false;                // an elided article or preposition before it ("dell'", "l'")
  bool attribuzione = false;            // first of its line, after an attribution mark ("-- Anna Neri")
  bool riga_di_attribuzione = false;    // on such a line, or on an indented line that goes on with it
  bool parentesi_chiusa_prima = false;  // a closing parenthesis between it and the word before
  bool dentro_parentesi = false;        // right after an opening parenthesis, blanks or none before it
  std::uint16_t citazione = 0;          // the quoted stretch of its line it stands in, counted from 1
  bool dopo_accento = false;            // the word before it ends in an accent apostrophe ("Andre' Gide")
  bool accento = false;                 // an apostrophe right after it that stands for an accent ("Toto'")
  std::string chiave;                   // lower case, apostrophes as U+0027
  std::int16_t classi = -1;             // of the word lists; -1 until looked up
  std::int32_t regole = -1;             // of the rules' own word lists (Regola); -1 until looked up
};

// The rules' own word lists a word belongs to.
enum Regola : std::uint32_t {
  R_TITOLO = 1,
  R_FINALE_TITOLO = 2,
  R_SALUTO = 4,
  R_BLOCCO = 8,
  R_PARTICELLA = 16,
  R_CONNETTIVO = 32,
  R_PREPOSIZIONE = 64,
  R_STRUTTURA = 128,
  R_OPERA = 256,
  R_AUTORE = 512,
  R_ARTICOLATA = 2048,  // a preposition joined to an article ("del", "alla")
  R_PER_ESTESO = 1024,
  R_VERBO = 4096,
  R_FESTA = 8192,
  R_PARENTELA = 16384,
  R_PARTICELLA_ITALIANA = 32768,  // a title written out, whose full stop ends a sentence
  R_TESTATA = 65536,
  R_RANGO = 131072,  // a rank, an office or a title of nobility or religion
  R_ARTICOLO = 262144,
};

const std::unordered_map<std::string_view, std::uint32_t>& parole_delle_regole() {
  static const std::unordered_map<std::string_view, std::uint32_t> MAPPA = [] {
    std::unordered_map<std::string_view, std::uint32_t> mappa;
    auto segna = [&mappa](const auto& lista, std::uint32_t regola) {
      for (std::string_view parola : lista) mappa[parola] |= regola;
    };
    segna(TITOLI, R_TITOLO);
    segna(TITOLI_DI_RANGO, static_cast<Regola>(R_TITOLO | R_PER_ESTESO | R_RANGO));
    segna(TITOLI_PER_ESTESO, R_PER_ESTESO);
    segna(ARTICOLATE, R_ARTICOLATA);
    segna(VERBI_DI_NOME, R_VERBO);
    segna(FESTE, R_FESTA);
    segna(PARENTELE, R_PARENTELA);
    segna(FINALI_DI_TITOLO, R_FINALE_TITOLO);
    segna(SALUTI, R_SALUTO);
    segna(BLOCCHI, R_BLOCCO);
    segna(PARTICELLE, R_PARTICELLA);
    segna(CONNETTIVI, R_CONNETTIVO);
    segna(PREPOSIZIONI_LUOGO, R_PREPOSIZIONE);
    segna(detection::PAROLE_DI_STRUTTURA, R_STRUTTURA);
    segna(OPERE, R_OPERA);
    segna(TESTATE, R_TESTATA);
    segna(PREPOSIZIONI_D_AUTORE, R_AUTORE);
    segna(ARTICOLI, R_ARTICOLO);
    return mappa;
  }();
  return MAPPA;
}

std::uint32_t regole_di(std::string_view parola) {
  const auto& mappa = parole_delle_regole();
  const auto trovata = mappa.find(parola);
  return trovata == mappa.end() ? 0 : trovata->second;
}

bool lettera_ascii(unsigned char c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

struct Carattere {
  char32_t codice = 0;
  std::size_t lunghezza = 1;
  bool lettera = false;
  bool maiuscola = false;
  bool minuscola = false;
  bool spazio = false;
};

// The character at `pos` beyond ASCII.
[[gnu::noinline]] Carattere leggi_oltre_ascii(std::string_view testo, std::size_t pos) {
  Carattere c;
  c.codice = utf8::decodifica(testo, pos, &c.lunghezza);
  if (c.lunghezza == 0) c.lunghezza = 1;
  c.lettera = unicode::lettera(c.codice);
  c.maiuscola = c.lettera && unicode::maiuscola(c.codice);
  c.minuscola = c.lettera && unicode::minuscola(c.codice);
  c.spazio =
      !c.lettera && unicode::spazio(c.codice) && c.codice != 0x2028 && c.codice != 0x2029 && c.codice != 0x85;
  return c;
}

// The character at `pos`: ASCII read in place, as most of every text is.
[[gnu::always_inline]] inline Carattere leggi(std::string_view testo, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(testo[pos]);
  if (byte >= 0x80) return leggi_oltre_ascii(testo, pos);
  Carattere c;
  c.codice = byte;
  c.lettera = lettera_ascii(byte);
  c.maiuscola = byte >= 'A' && byte <= 'Z';
  c.minuscola = byte >= 'a' && byte <= 'z';
  c.spazio = byte == ' ' || byte == '\t' || byte == '\f' || byte == '\v';
  return c;
}

bool apostrofo(char32_t c) {
  return c == U'\'' || c == U'\u2019';
}
bool fine_riga(char32_t c) {
  return c == U'\n' || c == U'\r' || c == 0x2028 || c == 0x2029 || c == 0x85;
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

// --- the rules over one line (or piece of a line) ---------------------------------------------

// What stands right before a row of capitalised words and vouches for a name there.
enum class Spunto : std::uint8_t {
  Nessuno,
  Titolo,        // "dott. Rossi", "sig.ra Anna Neri"
  Saluto,        // "Caro Marco" at the start of a sentence
  Attribuzione,  // "-- Anna Neri" at the start of a line
  Verbo,         // "disse Neri": a verb of saying
  Parentela,     // "mia moglie Anna", "lo zio Pino": a word of kinship
};

struct Intervallo {
  std::size_t primo = 0;  // token indices, last exclusive
  std::size_t ultimo = 0;
};

class Analisi {
 public:
  Analisi(const Lessico& lessico, std::string_view testo) : lessico_(lessico), testo_(testo) {}

  // Finds the names of the tokens of one line; adds them to the result.
  void pezzo(std::vector<Gettone>& gettoni);
  // Names vouched for by a full name elsewhere in the text; then the result, in text order.
  std::optional<std::vector<Entita>> risultato();

 private:
  struct Candidato {
    std::size_t inizio = 0;
    std::size_t fine = 0;
    std::string chiave;
    bool di_cognome = false;  // `chiave` must be the surname of a full name, not any of its words
  };

  const std::string& chiave(Gettone& gettone) {
    if (gettone.chiave.empty())
      gettone.chiave = minuscolo(testo_.substr(gettone.inizio, gettone.fine - gettone.inizio));
    return gettone.chiave;
  }
  std::uint8_t classi(Gettone& gettone) {
    if (gettone.classi < 0) {
      // Plain-text Italian writes a final accent as an apostrophe: "Toto'" is Totò, "Sara'" sarà.
      const std::uint8_t accentata = gettone.accento ? lessico_.classi(con_accento(chiave(gettone))) : 0;
      gettone.classi = accentata != 0 ? accentata : lessico_.classi(chiave(gettone));
    }
    return static_cast<std::uint8_t>(gettone.classi);
  }
  std::uint32_t regole(Gettone& gettone) {
    if (gettone.regole < 0) gettone.regole = static_cast<std::int32_t>(regole_di(chiave(gettone)));
    return static_cast<std::uint32_t>(gettone.regole);
  }
  bool di(Gettone& gettone, Regola regola) { return (regole(gettone) & regola) != 0; }
  bool maiuscolo_o_iniziale(const Gettone& gettone) const {
    return gettone.forma == Forma::Iniziale || gettone.forma == Forma::Maiuscola;
  }
  bool iniziale_puntata(const Gettone& gettone) const {
    return gettone.forma == Forma::Lettera && gettone.punto_dopo;
  }
  // A word that is common in ordinary Italian or in a document's captions.
  bool comune(Gettone& gettone) {
    return (classi(gettone) & PAROLA) != 0 ||
           di(gettone, static_cast<Regola>(R_STRUTTURA | R_TITOLO | R_SALUTO | R_BLOCCO | R_FESTA));
  }
  bool nome(Gettone& gettone) {
    return gettone.forma != Forma::Lettera && (classi(gettone) & (NOME | NOME_ESTERO)) != 0 &&
           chiave(gettone).size() >= 2;
  }
  bool cognome(Gettone& gettone) {
    return gettone.forma != Forma::Lettera && (classi(gettone) & COGNOME) != 0;
  }
  bool forte(Gettone& gettone) { return nome(gettone) && !comune(gettone); }
  bool particella(Gettone& gettone) { return di(gettone, R_PARTICELLA); }

  bool titolo(std::vector<Gettone>& gettoni, std::size_t indice);
  bool saluto(std::vector<Gettone>& gettoni, std::size_t indice);
  std::size_t forma_societaria(std::size_t pos) const;
  void persone_della_fila(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo, Spunto spunto,
                          std::vector<Intervallo>& nomi);
  bool fila_di_attribuzione(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo, bool senza_comuni,
                            bool fine_libera = false);
  std::vector<bool> titoli_citati(std::vector<Gettone>& g);
  bool coppia_col_trattino(std::string_view chiave) const;
  bool congiunzione_prima(std::vector<Gettone>& g, std::size_t indice);
  bool battuta(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo);
  bool accanto(std::size_t fine, std::size_t inizio) const;
  bool desinenza_dopo(const Gettone& gettone) const;
  bool maiuscola_dentro(const Gettone& gettone) const;
  bool fine_riga_dopo(std::size_t pos) const;
  bool nome_pieno(std::vector<Gettone>& g, std::size_t da, std::size_t a, std::size_t& fine);
  void luoghi(std::vector<Gettone>& gettoni, const std::vector<bool>& occupato);
  void aggiungi(std::string_view etichetta, std::size_t inizio, std::size_t fine);
  void aggiungi_persona(std::vector<Gettone>& gettoni, Intervallo nome);

  const Lessico& lessico_;
  std::string_view testo_;
  std::vector<Entita> entita_;
  bool troppe_ = false;
  // Words of full names found so far, and lone words that would be names beside one of them.
  std::unordered_set<std::string> pezzi_noti_;
  std::unordered_set<std::string> cognomi_noti_;
  std::vector<Candidato> candidati_;
  // The names of outlets given in the text, their words' keys joined by single spaces.
  std::unordered_set<std::string> testate_;
};

bool Analisi::titolo(std::vector<Gettone>& g, std::size_t i) {
  if (di(g[i], R_TITOLO)) return true;
  return di(g[i], R_FINALE_TITOLO) && g[i].separatore == Separatore::PuntoAttaccato && i > 0 &&
         (di(g[i - 1], R_TITOLO) || di(g[i - 1], R_SALUTO));
}

bool Analisi::saluto(std::vector<Gettone>& g, std::size_t i) {
  if (!g[i].inizio_frase && !(i > 0 && di(g[i - 1], R_SALUTO))) return false;
  return di(g[i], R_SALUTO);
}

// Bytes of a legal form at `pos` ("S.r.l.", "spa"), 0 when none stands there.
std::size_t Analisi::forma_societaria(std::size_t pos) const {
  for (std::string_view forma : FORME_SOCIETARIE) {
    if (pos + forma.size() > testo_.size()) continue;
    bool uguale = true;
    for (std::size_t i = 0; i < forma.size() && uguale; ++i) {
      const char c = testo_[pos + i];
      uguale = (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) == forma[i];
    }
    if (!uguale) continue;
    const std::size_t dopo = pos + forma.size();
    if (dopo < testo_.size() && (lettera_ascii(static_cast<unsigned char>(testo_[dopo])) ||
                                 static_cast<unsigned char>(testo_[dopo]) >= 0x80))
      continue;
    return forma.size();
  }
  return 0;
}

// Whether a capital stands after the first letter of the word: "PiErre", "McDonald".
bool Analisi::maiuscola_dentro(const Gettone& gettone) const {
  for (std::size_t pos = utf8::avanza(testo_, gettone.inizio); pos < gettone.fine;) {
    const Carattere c = leggi(testo_, pos);
    if (c.maiuscola) return true;
    pos += c.lunghezza;
  }
  return false;
}

// Whether only blanks stand between byte `pos` and the end of its line.
bool Analisi::fine_riga_dopo(std::size_t pos) const {
  while (pos < testo_.size()) {
    const Carattere c = leggi(testo_, pos);
    if (fine_riga(c.codice)) return true;
    if (!c.spazio) return false;
    pos += c.lunghezza;
  }
  return true;
}

// Whether a slash and an ending of one or two lower-case letters follow the word: "Benvenuto/a",
// "Caro/i" (not "Nicolò/come").
bool Analisi::desinenza_dopo(const Gettone& gettone) const {
  const auto minuscola = [this](std::size_t pos) {
    return pos < testo_.size() && testo_[pos] >= 'a' && testo_[pos] <= 'z';
  };
  const std::size_t dopo = gettone.fine;
  if (dopo >= testo_.size() || testo_[dopo] != '/' || !minuscola(dopo + 1)) return false;
  const std::size_t oltre = minuscola(dopo + 2) ? dopo + 3 : dopo + 2;
  return oltre >= testo_.size() || !leggi(testo_, oltre).lettera;
}

// Whether tokens [da, a) begin with given names followed by a surname; `fine` is then the token
// after the name.
bool Analisi::nome_pieno(std::vector<Gettone>& g, std::size_t da, std::size_t a, std::size_t& fine) {
  std::size_t dati = 0;
  bool uno_forte = false;
  while (da + dati < a && dati < 3 && !particella(g[da + dati]) && nome(g[da + dati])) {
    uno_forte = uno_forte || forte(g[da + dati]);
    ++dati;
  }
  if (dati == 0) return false;
  const bool tutto_maiuscolo =
      std::all_of(g.begin() + static_cast<std::ptrdiff_t>(da), g.begin() + static_cast<std::ptrdiff_t>(a),
                  [](const Gettone& t) { return t.forma == Forma::Maiuscola; });
  std::size_t cognome_da = da + dati;
  // Particles and middle initials before the surname: "Luca De Santis", "John F. Kennedy".
  while (cognome_da + 1 < a && (particella(g[cognome_da]) || iniziale_puntata(g[cognome_da]))) ++cognome_da;
  // "di" or "da" before a place tells where a person comes from: "Maria Antonietta di Ostuni".
  const bool provenienza = cognome_da < a && cognome_da > da + dati && !cognome(g[cognome_da]) &&
                           (classi(g[cognome_da]) & LUOGO) != 0;
  if (cognome_da < a && !provenienza) {
    Gettone& parola = g[cognome_da];
    if (!maiuscolo_o_iniziale(parola)) return false;
    const bool noto = cognome(parola);
    // A capitalised particle that ends the row is the surname: "Lucio Dalla".
    const bool particella_finale = particella(parola) && parola.forma == Forma::Iniziale &&
                                   cognome_da + 1 == a && cognome_da > da + dati - 1 &&
                                   (classi(parola) & (NOME | NOME_ESTERO | COGNOME)) != 0;
    if ((di(parola, R_STRUTTURA) && !particella_finale) || di(parola, R_TITOLO) ||
        (di(parola, R_BLOCCO) && !noto))
      return false;
    // A name that is also an ordinary word needs a listed surname beside it; a name in
    // capitals too (a heading in capitals is full of ordinary words).
    if (tutto_maiuscolo ? !(uno_forte && noto) : !(uno_forte || noto)) return false;
    if (!noto && (classi(parola) & LUOGO) != 0 && comune(parola)) return false;
    fine = cognome_da + 1;
    // A word no list gives as a surname, then a listed surname that ends the row: the name runs to
    // the surname ("Julia Neutro Roberts").
    if (!noto && fine + 1 == a && g[fine].forma == parola.forma && cognome(g[fine]) && !nome(g[fine]) &&
        !particella(g[fine]))
      ++fine;
    return true;
  }
  if (dati >= 2) {
    Gettone& ultimo = g[da + dati - 1];
    if (!(forte(g[da]) || cognome(ultimo))) return false;
    if (tutto_maiuscolo && !cognome(ultimo)) return false;
    fine = da + dati;
    return true;
  }
  return false;
}

// Whether the row [primo, ultimo) after an attribution mark reads as the name of the author: one
// to four capitalised words with their particles, none a caption, title or place alone, either
// none an ordinary word or one of them a listed name ("-- Woody Allen", "-- Altan"; not
// "-- Proverbio cinese", "-- Radio Deejay").
// Whether the row [primo, ultimo) of one or two words opens its line as the speaker of a line of
// dialogue: a colon right after it, then a quotation or a dash ("Rossi: \"Certo.\"", "Anna:  - No.").
bool Analisi::battuta(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo) {
  if (primo != 0 || ultimo - primo > 2 || g[0].riga_di_attribuzione) return false;
  // A speaker named by a role, a word the lists do not know with the ending of one
  // ("Centralinista", "Ascoltatrice"), is no person.
  if (ultimo - primo == 1 && !nome(g[0]) && !cognome(g[0])) {
    const std::string& parola = chiave(g[0]);
    for (std::string_view finale : FINALI_DI_RUOLO)
      if (parola.size() > finale.size() + 2 && parola.ends_with(finale)) return false;
  }
  for (std::size_t pos = g[0].inizio; pos > 0; --pos) {
    const char prima = testo_[pos - 1];
    if (prima == '\n') break;
    if (prima != ' ' && prima != '\t') return false;
  }
  std::size_t pos = g[ultimo - 1].fine;
  if (pos >= testo_.size() || testo_[pos] != ':') return false;
  ++pos;
  const std::size_t dopo_i_blank = testo_.find_first_not_of(" \t", pos);
  if (dopo_i_blank == pos || dopo_i_blank == std::string_view::npos) return false;
  const std::string_view resto = testo_.substr(dopo_i_blank);
  return resto.starts_with('"') || resto.starts_with("- ") || resto.starts_with("``") ||
         resto.starts_with("\u201C") || resto.starts_with("\u00AB") || resto.starts_with("\u2013 ") ||
         resto.starts_with("\u2014 ");
}

// Whether "e", "ed", "and" or "&" joins the capitalised word at `indice` to a capitalised word
// before it ("Anna Neri e Luca Bianchi", "Neri & Bianchi").
bool Analisi::congiunzione_prima(std::vector<Gettone>& g, std::size_t indice) {
  if (indice >= g.size() || indice == 0 || !maiuscolo_o_iniziale(g[indice])) return false;
  if (g[indice].separatore == Separatore::Altro) {
    const std::string_view tra = testo_.substr(g[indice - 1].fine, g[indice].inizio - g[indice - 1].fine);
    return maiuscolo_o_iniziale(g[indice - 1]) && tra.size() <= 5 &&
           tra.find('&') != std::string_view::npos && tra.find_first_not_of(" \t&") == std::string_view::npos;
  }
  if (indice < 2 || g[indice].separatore != Separatore::Spazio ||
      g[indice - 1].separatore != Separatore::Spazio)
    return false;
  const std::string& parola = chiave(g[indice - 1]);
  return (parola == "e" || parola == "ed" || parola == "and" || parola == "und") &&
         g[indice - 1].forma == Forma::Minuscola && maiuscolo_o_iniziale(g[indice - 2]);
}

// Whether a word joined by a hyphen joins two names or words the lists know: "Battisti-Mogol",
// "Italia-Inghilterra" ("Lao-Tze" is one name).
bool Analisi::coppia_col_trattino(std::string_view chiave) const {
  const std::size_t trattino = chiave.find('-');
  if (trattino == std::string_view::npos) return false;
  for (std::string_view parte : {chiave.substr(0, trattino), chiave.substr(trattino + 1)}) {
    if ((lessico_.classi(parte) & (COGNOME | LUOGO | PAROLA)) != 0) return true;
  }
  return false;
}

// With `senza_comuni`, for a row in the middle of the line ("-- Scheda di Anna Neri"), no word may
// be an ordinary one, a listed name or not ("di Forza Italia"). With `fine_libera` the row may go
// on with lower-case words ("disse Neri a Bianchi").
bool Analisi::fila_di_attribuzione(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo,
                                   bool senza_comuni, bool fine_libera) {
  if (ultimo - primo > 4) return false;
  // The name ends the line, a punctuation mark or another name after "e" ends it: "-- Spedita per
  // e-mail" is a sentence, "-- Anna Neri e Luca Bianchi" two authors.
  if (!fine_libera && ultimo < g.size() && g[ultimo].separatore == Separatore::Spazio &&
      !congiunzione_prima(g, ultimo + 1))
    return false;
  // An abbreviation ("-- Rev. Henry Ward Beecher") or a saint ("-- Sant'Agostino") is no author.
  if (ultimo - primo == 1 && g[primo].punto_dopo && ultimo < g.size()) return false;
  if (chiave(g[primo]).starts_with("sant'") || (primo > 0 && chiave(g[primo - 1]) == "s")) return false;
  bool comuni = false;
  bool noti = false;
  std::size_t parole = 0;
  std::size_t unica = primo;
  for (std::size_t i = primo; i < ultimo; ++i) {
    // A particle joins a name's parts ("Leonardo da Vinci", "Anna Neri di Valverde"), not a
    // caption to a name ("Signature di Marco Costantini").
    if (particella(g[i]) && i > primo) {
      if (!nome(g[i - 1]) && !cognome(g[i - 1]) && (i - 1 == primo || comune(g[i - 1]))) return false;
      continue;
    }
    // "H. de Montherbant"
    if (particella(g[i]) && i == primo && i > 0 && iniziale_puntata(g[i - 1]) && i + 1 < ultimo) continue;
    // Initials inside or after the name: "Anna M. Neri", "Simone C.", "Malcolm X".
    if (i > primo && (iniziale_puntata(g[i]) || (i + 1 == ultimo && g[i].forma == Forma::Lettera))) continue;
    if (g[i].forma != Forma::Iniziale && g[i].forma != Forma::Maiuscola) return false;
    if (di(g[i], static_cast<Regola>(R_STRUTTURA | R_TITOLO | R_SALUTO | R_BLOCCO | R_CONNETTIVO)))
      return false;
    const bool listato = nome(g[i]) || cognome(g[i]);
    // A place is no author, unless it is the surname after a listed given name ("-- Ezio
    // Greggio").
    if (!listato && (classi(g[i]) & LUOGO) != 0 && !(i > primo && parole == 1 && nome(g[primo])))
      return false;
    comuni = comuni || comune(g[i]);
    noti = noti || listato;
    if (parole++ == 0) unica = i;
  }
  // One word alone: no ordinary word, unless right after the mark it is a listed surname or name
  // ("-- Campanile").
  if (parole == 1)
    return (!comuni || (!senza_comuni && (cognome(g[unica]) || nome(g[unica])))) &&
           g[unica].forma == Forma::Iniziale && g[unica].fine - g[unica].inizio >= 3 &&
           !coppia_col_trattino(chiave(g[unica]));
  return !comuni || (noti && !senza_comuni);
}

void Analisi::persone_della_fila(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo,
                                 Spunto spunto, std::vector<Intervallo>& nomi) {
  // A connective that opens a sentence is no part of a name: "Per Natale", "E Mario Rossi" (after
  // an attribution mark it is the author's, or the name of no person: "-- Ed Howe", "-- Il Post").
  if (spunto != Spunto::Attribuzione && primo + 1 < ultimo && g[primo].forma == Forma::Iniziale &&
      di(g[primo], R_CONNETTIVO))
    ++primo;
  // Right after the mark, "Da" or "By" opens the author's name: "-- Da Rodari".
  if (spunto == Spunto::Attribuzione && g[primo].attribuzione && primo + 1 < ultimo &&
      g[primo].forma == Forma::Iniziale && di(g[primo], R_AUTORE) && !particella(g[primo + 1])) {
    ++primo;
    g[primo].attribuzione = true;
  }
  // After a verb of saying, a row of up to three words none of which is an ordinary word:
  // "disse Nasrudin", "risponde Weiss".
  if (spunto == Spunto::Verbo && ultimo - primo <= 3 && fila_di_attribuzione(g, primo, ultimo, true, true)) {
    nomi.push_back({primo, ultimo});
    return;
  }
  // After a word of kinship, a given name alone even when it is an ordinary word, or a word no
  // list knows: "mia moglie Marina", "suo cugino Carlton" (not "il fratello Maggiore").
  if (spunto == Spunto::Parentela && ultimo - primo == 1 && g[primo].forma == Forma::Iniziale &&
      g[primo].fine - g[primo].inizio >= 3 &&
      !di(g[primo], static_cast<Regola>(R_STRUTTURA | R_TITOLO | R_FESTA)) &&
      (nome(g[primo]) || (!comune(g[primo]) && (classi(g[primo]) & LUOGO) == 0))) {
    nomi.push_back({primo, ultimo});
    return;
  }
  // Initials before a name belong to it: "L. Ferrari", "G. B. Vico", "J. Paul Getty".
  const std::size_t iniziali = primo;
  while (primo < ultimo && iniziale_puntata(g[primo])) ++primo;
  if (primo >= ultimo) return;
  // More than three initials are an abbreviation ("P.P.P.S."), not a name's.
  if (primo - iniziali > 3) return;
  if (di(g[primo], R_BLOCCO)) return;
  if (spunto == Spunto::Titolo || (spunto == Spunto::Saluto && (nome(g[primo]) || cognome(g[primo])))) {
    // A title written out before an ordinary word or a nationality names no one: "Professore
    // Inglese", "Professore Ordinario". An abbreviated one ("sig. Sole") is a name's.
    const bool per_esteso = spunto == Spunto::Titolo && iniziali > 0 && !g[iniziali - 1].punto_dopo;
    if (per_esteso && primo == iniziali && comune(g[primo]) && !nome(g[primo]) && !cognome(g[primo])) return;
    const std::size_t fine = std::min(ultimo, primo + 4);
    // Right after an attribution mark, a title that is also a given name of another language, and
    // no rank, is the author's given name: "-- Don Marquis".
    const bool titolo_di_nome = spunto == Spunto::Titolo && iniziali > 0 && g[iniziali - 1].attribuzione &&
                                !g[iniziali - 1].punto_dopo && !di(g[iniziali - 1], R_RANGO) &&
                                (classi(g[iniziali - 1]) & (NOME | NOME_ESTERO)) == NOME_ESTERO;
    // "Dott. ROSSI" alone is a surname in capitals: kept, the capitals pass reads it again.
    nomi.push_back({titolo_di_nome ? iniziali - 1 : iniziali, fine});
    // A surname alone after a title (not a rank, which goes before given names too: "Regina
    // Elisabetta") vouches for a word before it elsewhere: "Signor Gandhi" for "Mahatma Gandhi".
    if (spunto == Spunto::Titolo && fine == primo + 1 && iniziali == primo && primo > 0 &&
        !di(g[primo - 1], R_RANGO) && g[primo].forma == Forma::Iniziale &&
        cognomi_noti_.size() < MASSIMO_CANDIDATI)
      cognomi_noti_.insert(chiave(g[primo]));
    return;
  }
  // Initials and a listed surname: "L. Ferrari", "M. ROSSI"; an "S." before a given name is a
  // saint's ("S. Agostino").
  if (primo - iniziali == 1 && chiave(g[iniziali]) == "s" && nome(g[primo])) return;
  // After an attribution mark the whole row is the author's name when it reads as one: "-- Anna
  // Maria Neri Bianchi (1900-1990)", "-- H. de Montherbant".
  if (spunto == Spunto::Attribuzione &&
      fila_di_attribuzione(g, primo, ultimo, !g[iniziali].attribuzione && !g[iniziali].dentro_parentesi)) {
    nomi.push_back({iniziali, ultimo});
    return;
  }
  if (primo > iniziali) {
    // Particles may stand between the initials and the surname: "M. De Luca".
    std::size_t cognome_da = primo;
    while (cognome_da + 1 < ultimo && particella(g[cognome_da])) ++cognome_da;
    if (!particella(g[cognome_da]) && cognome(g[cognome_da]) &&
        (cognome_da + 1 == ultimo || !nome(g[cognome_da]))) {
      std::size_t fine = cognome_da + 1;
      if (fine < ultimo && cognome(g[fine]) && !nome(g[fine])) ++fine;
      nomi.push_back({iniziali, fine});
      return;
    }
  }
  for (std::size_t da = primo; da < ultimo;) {
    // A word after a street's, a building's or a saint's word names no person: "Festival di San
    // Remo", "Odio S. Valentino".
    if (da > primo &&
        (di(g[da - 1], R_BLOCCO) || (iniziale_puntata(g[da - 1]) && chiave(g[da - 1]) == "s"))) {
      ++da;
      continue;
    }
    std::size_t fine = 0;
    if (nome_pieno(g, da, ultimo, fine)) {
      // An ordinary word before a name of two words is not part of it ("Secondo Giacomo Rossi").
      std::size_t dopo = 0;
      if (fine - da >= 3 && !forte(g[da]) && nome_pieno(g, da + 1, fine, dopo) && dopo == fine) ++da;
      // Initials after it belong to it too: "Simone C."
      while (fine < ultimo && iniziale_puntata(g[fine])) ++fine;
      // A given name that is an ordinary word, its surname and then one more ordinary word are a
      // heading's, not a name: "La Prima Guerra Mondiale".
      if (fine < ultimo && !forte(g[da]) && maiuscolo_o_iniziale(g[fine]) && comune(g[fine]) &&
          !nome(g[fine]) && !cognome(g[fine])) {
        da = fine;
        continue;
      }
      nomi.push_back({da == primo ? iniziali : da, fine});
      da = fine;
      continue;
    }
    // Surname then given name, as in lists and forms: "Rossi Mario", "ROSSI Mario", and in the
    // middle of a sentence a surname no list knows before an Italian given name ("c'è Caviani
    // Enrico").
    if (da + 2 == ultimo && forte(g[da + 1]) && g[da + 1].forma == Forma::Iniziale &&
        maiuscolo_o_iniziale(g[da]) && !particella(g[da]) &&
        (cognome(g[da]) || (g[da].forma == Forma::Maiuscola && !comune(g[da])) ||
         (g[da].forma == Forma::Iniziale && !g[da].inizio_frase && classi(g[da]) == 0 && regole(g[da]) == 0 &&
          g[da].fine - g[da].inizio >= 3 && (classi(g[da + 1]) & NOME) != 0))) {
      nomi.push_back({da, da + 2});
      break;
    }
    // A given name of Italian use alone, when it is no ordinary word and no place, written as a
    // name is, with no capital after its first letter ("il PiErre" is no Pierre), nor with another
    // ending after a slash, as an ordinary word is ("Benvenuto/a"). After a capitalised particle it
    // is a surname with it: "De Luca".
    if (g[da].forma == Forma::Iniziale && forte(g[da]) && (classi(g[da]) & (NOME | LUOGO)) == NOME &&
        g[da].fine - g[da].inizio >= 3 && !desinenza_dopo(g[da]) && !maiuscola_dentro(g[da])) {
      const bool di_cognome = da > primo && particella(g[da - 1]) && g[da - 1].forma != Forma::Minuscola;
      nomi.push_back({di_cognome ? da - 1 : da, da + 1});
    }
    ++da;
  }
}

void Analisi::aggiungi(std::string_view etichetta, std::size_t inizio, std::size_t fine) {
  if (entita_.size() >= MASSIMO_ENTITA) {
    troppe_ = true;
    return;
  }
  entita_.push_back({etichetta, inizio, fine, std::string(testo_.substr(inizio, fine - inizio))});
}

void Analisi::aggiungi_persona(std::vector<Gettone>& g, Intervallo nome) {
  bool maiuscola = false;
  bool iniziale = false;
  for (std::size_t i = nome.primo; i < nome.ultimo; ++i) {
    maiuscola = maiuscola || g[i].forma == Forma::Maiuscola;
    iniziale = iniziale || g[i].forma == Forma::Iniziale;
    if (nome.ultimo - nome.primo >= 2 && !particella(g[i]) && pezzi_noti_.size() < MASSIMO_CANDIDATI)
      pezzi_noti_.insert(chiave(g[i]));
  }
  if (nome.ultimo - nome.primo >= 2 && g[nome.ultimo - 1].forma != Forma::Lettera &&
      cognomi_noti_.size() < MASSIMO_CANDIDATI)
    cognomi_noti_.insert(chiave(g[nome.ultimo - 1]));
  if (maiuscola && iniziale) {
    // A name that mixes a word in capitals with written ones ("ROSSI Mario") does not pass
    // the check of a name's capitals that every finding goes through: its written part does.
    std::size_t primo = nome.primo;
    while (primo < nome.ultimo && g[primo].forma == Forma::Maiuscola) ++primo;
    std::size_t ultimo = primo;
    while (ultimo < nome.ultimo && g[ultimo].forma != Forma::Maiuscola) ++ultimo;
    if (ultimo == primo || g[ultimo - 1].fine - g[primo].inizio < 3) return;
    nome = {primo, ultimo};
  }
  aggiungi("PER", g[nome.primo].inizio, g[nome.ultimo - 1].fine);
}

void Analisi::luoghi(std::vector<Gettone>& g, const std::vector<bool>& occupato) {
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (occupato[i] || !maiuscolo_o_iniziale(g[i])) continue;
    if (g[i].forma == Forma::Maiuscola && g[i].fine - g[i].inizio < 4) continue;
    if (i > 0 && g[i].separatore == Separatore::Spazio && di(g[i - 1], R_BLOCCO)) continue;
    // The longest listed place from here, over at most four words.
    std::string chiave_luogo = chiave(g[i]);
    std::size_t fine = 0;
    std::uint8_t classe = classi(g[i]);
    if (classe & LUOGO) fine = i + 1;
    for (std::size_t j = i + 1; j < g.size() && j < i + 4 && (classe & INIZIO_LUOGO); ++j) {
      if (occupato[j] || g[j].separatore != Separatore::Spazio) break;
      chiave_luogo += ' ';
      chiave_luogo += chiave(g[j]);
      const std::uint8_t piu_lungo = lessico_.classi(chiave_luogo);
      if (piu_lungo & LUOGO) fine = j + 1;
      if (piu_lungo == 0 && !maiuscolo_o_iniziale(g[j]) && !particella(g[j])) break;
    }
    if (fine == 0) continue;
    if (fine == i + 1) {
      // A surname alone is no person, so a place that is also one ("Torino") stays a place.
      const bool ambiguo = comune(g[i]) || (classi(g[i]) & (NOME | NOME_ESTERO)) != 0;
      const bool preposizione =
          g[i].elisione || g[i].parentesi_prima ||
          (i > 0 && g[i].separatore == Separatore::Spazio && di(g[i - 1], R_PREPOSIZIONE));
      if (ambiguo && !preposizione) continue;
    }
    aggiungi("LOC", g[i].inizio, g[fine - 1].fine);
    i = fine - 1;
  }
}

// Whether only a quotation mark and blanks stand between the bytes `fine` and `inizio`.
bool Analisi::accanto(std::size_t fine, std::size_t inizio) const {
  if (inizio < fine || inizio - fine > 8) return false;
  const std::string_view tra = testo_.substr(fine, inizio - fine);
  std::size_t virgolette = 0;
  for (std::size_t pos = 0; pos < tra.size();) {
    const Carattere c = leggi(tra, pos);
    if (c.codice == U'"' || c.codice == U'\u201C' || c.codice == U'\u201D' || c.codice == U'\u00AB' ||
        c.codice == U'\u00BB') {
      ++virgolette;
    } else if (!c.spazio) {
      return false;
    }
    pos += c.lunghezza;
  }
  return virgolette == 1;
}

// The tokens of the line that stand in a quoted title, where no person is looked for: a quoted
// stretch on an attribution line ("-- Anna Neri, \"La vita di Mario\""), after a word that names
// a work ("il film \"Mario e Luigi\"") or that reads as a title. A single quoted word right beside a name is
// a nickname, not a title ("-- \"Doc\" Emmett Brown", "-- Alberto \"Willer\"").
std::vector<bool> Analisi::titoli_citati(std::vector<Gettone>& g) {
  std::vector<bool> citato(g.size(), false);
  for (std::size_t a = 0; a < g.size();) {
    if (g[a].citazione == 0) {
      ++a;
      continue;
    }
    std::size_t b = a + 1;
    while (b < g.size() && g[b].citazione == g[a].citazione) ++b;
    bool titolo_citato = false;
    if (g[a].riga_di_attribuzione) {
      const bool soprannome =
          b - a == 1 && ((b < g.size() && maiuscolo_o_iniziale(g[b]) && accanto(g[a].fine, g[b].inizio)) ||
                         (a > 0 && maiuscolo_o_iniziale(g[a - 1]) && accanto(g[a - 1].fine, g[a].inizio)));
      titolo_citato = !soprannome;
    }
    if (a > 0 && di(g[a - 1], R_OPERA)) titolo_citato = true;
    // A quoted row of capitalised words with an ordinary word among them is a title, as a name
    // holds none: "\"Prima Guerra Mondiale\"", "\"WILLY UOMO\"" (not "\"Anna Neri\"").
    if (!titolo_citato && b - a >= 2) {
      bool maiuscole = true;
      bool ordinaria = false;
      bool ordinaria_o_cognome = false;
      bool nome_italiano = false;
      for (std::size_t k = a; k < b; ++k) {
        maiuscole = maiuscole && g[k].forma != Forma::Minuscola;
        const bool parola = comune(g[k]) && (classi(g[k]) & NOME) == 0;
        ordinaria = ordinaria || (parola && !cognome(g[k]));
        ordinaria_o_cognome = ordinaria_o_cognome || parola;
        nome_italiano = nome_italiano || (forte(g[k]) && (classi(g[k]) & NOME) != 0);
      }
      // Without an Italian given name, a surname that is also an ordinary word counts as one
      // ("TWO MAI LAI").
      titolo_citato = maiuscole && (ordinaria || (ordinaria_o_cognome && !nome_italiano));
    }
    if (a > 1 && g[a - 1].forma == Forma::Minuscola && g[a - 1].separatore == Separatore::Spazio &&
        di(g[a - 2], R_OPERA))
      titolo_citato = true;
    const bool di_testata = (a > 0 && di(g[a - 1], R_TESTATA)) ||
                            (a > 1 && g[a - 1].forma == Forma::Minuscola &&
                             g[a - 1].separatore == Separatore::Spazio && di(g[a - 2], R_TESTATA));
    if (di_testata && b - a >= 2 && b - a <= MASSIMO_PAROLE_NOME && testate_.size() < MASSIMO_CANDIDATI &&
        std::all_of(g.begin() + static_cast<std::ptrdiff_t>(a), g.begin() + static_cast<std::ptrdiff_t>(b),
                    [this](const Gettone& t) { return maiuscolo_o_iniziale(t); })) {
      std::string chiave_testata;
      for (std::size_t k = a; k < b; ++k) {
        if (k > a) chiave_testata.push_back(' ');
        chiave_testata.append(chiave(g[k]));
      }
      testate_.insert(std::move(chiave_testata));
    }
    if (titolo_citato)
      for (std::size_t k = a; k < b; ++k) citato[k] = true;
    a = b;
  }
  return citato;
}

void Analisi::pezzo(std::vector<Gettone>& g) {
  if (g.empty() || troppe_) return;
  std::vector<bool> occupato(g.size(), false);
  std::vector<Intervallo> nomi;
  std::vector<Intervallo> file_senza_nome;
  // An aside in parentheses right after the attribution mark comes before the author:
  // "-- (Forse) Anna Neri".
  if (g[0].attribuzione && g[0].dentro_parentesi) {
    for (std::size_t k = 1; k < g.size() && k <= 3; ++k) {
      if (!g[k].parentesi_chiusa_prima) continue;
      g[k].attribuzione = true;
      break;
    }
  }
  const std::vector<bool> citato = titoli_citati(g);
  for (std::size_t i = 0; i < g.size();) {
    const bool inizio_fila = maiuscolo_o_iniziale(g[i]) || iniziale_puntata(g[i]);
    if (!inizio_fila || citato[i] || titolo(g, i) || saluto(g, i)) {
      ++i;
      continue;
    }
    // The row of capitalised words from i: joined by single spaces, with particles and
    // initials inside; a connective in capitals, a title or a legal form ends it.
    std::size_t fine = i + 1;
    std::size_t forma = 0;
    while (fine < g.size()) {
      Gettone& dopo = g[fine];
      const bool unito =
          dopo.separatore == Separatore::Spazio ||
          ((dopo.separatore == Separatore::Punto || dopo.separatore == Separatore::PuntoAttaccato) &&
           iniziale_puntata(g[fine - 1]));
      if (!unito) break;
      // A word said twice is a call, not one name: "Alice Alice".
      if (dopo.forma != Forma::Lettera && chiave(dopo) == chiave(g[fine - 1])) break;
      if (dopo.forma != Forma::Iniziale && (forma = forma_societaria(dopo.inizio)) != 0) break;
      // A word that ends in an accent apostrophe joins the next when it is a name's: "Andre'
      // Gide", "de' Medici", not "So' Simone".
      if (dopo.dopo_accento && comune(g[fine - 1]) && !particella(g[fine - 1])) break;
      if (maiuscolo_o_iniziale(dopo) || iniziale_puntata(dopo)) {
        if (!iniziale_puntata(dopo) && (di(dopo, R_CONNETTIVO) || titolo(g, fine))) break;
        ++fine;
        continue;
      }
      if (particella(dopo) && fine + 1 < g.size() && g[fine + 1].separatore == Separatore::Spazio &&
          maiuscolo_o_iniziale(g[fine + 1])) {
        fine += 2;
        continue;
      }
      break;
    }
    if (forma == 0 && fine < g.size() && g[fine].separatore == Separatore::Spazio &&
        g[fine].forma == Forma::Minuscola)
      forma = forma_societaria(g[fine].inizio);
    // A capital alone that ends an attribution line right after the author's name is part of it:
    // "-- Malcolm X" (after a rank, which opens no row, it is an ordinal: "-- Papa Pio X").
    if (forma == 0 && g[i].attribuzione && fine + 1 == g.size() && g[fine].forma == Forma::Lettera &&
        !g[fine].punto_dopo && g[fine].separatore == Separatore::Spazio && fine_riga_dopo(g[fine].fine))
      ++fine;
    const std::size_t primo = i;
    i = fine;

    if (forma != 0) {
      const std::size_t inizio_org = g[std::max(primo, fine > 4 ? fine - 4 : primo)].inizio;
      const std::size_t separato = g[fine - 1].fine + 1;
      aggiungi("ORG", inizio_org, separato + forma);
      for (std::size_t k = primo; k < fine; ++k) occupato[k] = true;
      // The tokens of the legal form itself.
      while (i < g.size() && g[i].inizio < separato + forma) occupato[i++] = true;
      continue;
    }
    if (fine - primo > MASSIMO_PAROLE_NOME) continue;

    bool da_titolo = false;
    bool da_saluto = false;
    if (primo > 0 &&
        (g[primo].separatore == Separatore::Spazio || g[primo].separatore == Separatore::Punto)) {
      // Not after a full stop when the title is written out ("il Papa. Magari", "Grazie,
      // signora. Siamo"), nor on a word with an elided preposition ("la Regina d'Olanda").
      da_titolo = titolo(g, primo - 1) && !g[primo].elisione &&
                  !(g[primo].separatore == Separatore::Punto && di(g[primo - 1], R_PER_ESTESO));
      da_saluto = g[primo].separatore == Separatore::Spazio && saluto(g, primo - 1);
      if (g[primo].separatore == Separatore::Punto && !da_titolo) da_saluto = false;
    }
    if (primo > 0 && g[primo].separatore == Separatore::Spazio && di(g[primo - 1], R_BLOCCO)) continue;
    const std::size_t prima = nomi.size();
    // On an attribution line, the author's name also stands after "di", "da", "by" ("-- Scheda
    // di Anna Neri") and in parentheses ("-- Il Mago (Anna Neri)").
    const bool d_autore = g[primo].riga_di_attribuzione &&
                          (g[primo].dentro_parentesi || congiunzione_prima(g, primo) ||
                           (primo > 0 && g[primo].separatore == Separatore::Spazio &&
                            di(g[primo - 1], R_AUTORE) && !(primo > 1 && di(g[primo - 2], R_TITOLO))));
    const bool dopo_un_verbo =
        primo > 0 && g[primo].separatore == Separatore::Spazio && di(g[primo - 1], R_VERBO);
    const bool dopo_parentela = primo > 0 && g[primo].separatore == Separatore::Spazio &&
                                g[primo - 1].forma == Forma::Minuscola && di(g[primo - 1], R_PARENTELA);
    const Spunto spunto = g[primo].attribuzione || d_autore || battuta(g, primo, fine) ? Spunto::Attribuzione
                          : da_titolo                                                  ? Spunto::Titolo
                          : da_saluto                                                  ? Spunto::Saluto
                          : dopo_un_verbo                                              ? Spunto::Verbo
                          : dopo_parentela                                             ? Spunto::Parentela
                                                                                       : Spunto::Nessuno;
    persone_della_fila(g, primo, fine, spunto, nomi);
    // On an attribution line the comma after the author's name opens the source: a row there with
    // no cue is a person only when its last word is a listed surname ("-- Tom Duff, Bell Labs").
    bool dopo_l_autore = false;
    if (spunto == Spunto::Nessuno && nomi.size() > prima && g[primo].riga_di_attribuzione &&
        g[primo].separatore == Separatore::Virgola) {
      for (std::size_t k = 0; k < prima && !dopo_l_autore; ++k)
        dopo_l_autore = nomi[k].ultimo == primo && g[nomi[k].primo].attribuzione;
    }
    // After an article, a given name of another language only and a word no list knows name a
    // thing or a place, as a person's name takes no article: "la Royal Accademy", "il Bell Labs"
    // (not "la Mary Smith", with a listed surname).
    const bool dopo_articolo = spunto == Spunto::Nessuno && nomi.size() > prima && primo > 0 &&
                               g[primo].separatore == Separatore::Spazio &&
                               g[primo - 1].forma == Forma::Minuscola && di(g[primo - 1], R_ARTICOLO);
    if (dopo_l_autore || dopo_articolo) {
      std::size_t tenuti = prima;
      for (std::size_t k = prima; k < nomi.size(); ++k) {
        const Intervallo n = nomi[k];
        const bool cosa =
            (dopo_l_autore && !cognome(g[n.ultimo - 1])) ||
            (dopo_articolo && n.primo == primo && n.ultimo == primo + 2 &&
             (classi(g[primo]) & (NOME | NOME_ESTERO | COGNOME)) == NOME_ESTERO && classi(g[primo + 1]) == 0);
        if (!cosa) nomi[tenuti++] = n;
      }
      nomi.resize(tenuti);
    }
    if (nomi.size() == prima) file_senza_nome.push_back({primo, fine});
  }

  // A row that is a name only beside another: "Rosa e Mario Rossi", "Rossi, Bianchi e Mario
  // Verdi" once one of them is a full name.
  auto persona_a = [&](std::size_t indice) {
    for (const Intervallo& n : nomi)
      if (n.primo == indice || n.ultimo == indice + 1) return true;
    return false;
  };
  for (bool cambiato = true; cambiato;) {
    cambiato = false;
    for (auto fila = file_senza_nome.begin(); fila != file_senza_nome.end();) {
      bool vicino = false;
      const std::size_t dopo = fila->ultimo;
      if (dopo < g.size() && g[dopo].separatore == Separatore::Virgola && persona_a(dopo)) vicino = true;
      if (dopo + 1 < g.size() && g[dopo].separatore == Separatore::Spazio &&
          (chiave(g[dopo]) == "e" || chiave(g[dopo]) == "ed") &&
          g[dopo + 1].separatore == Separatore::Spazio && persona_a(dopo + 1))
        vicino = true;
      // On an attribution line the comma after the author opens the source, not another author
      // ("-- Anna Neri, Cavalli Marci"): authors are joined by "e" or "&".
      if (fila->primo > 0 && g[fila->primo].separatore == Separatore::Virgola && persona_a(fila->primo - 1) &&
          !g[fila->primo].riga_di_attribuzione)
        vicino = true;
      if (fila->primo > 1 && g[fila->primo].separatore == Separatore::Spazio &&
          (chiave(g[fila->primo - 1]) == "e" || chiave(g[fila->primo - 1]) == "ed") &&
          persona_a(fila->primo - 2))
        vicino = true;
      // Not after a preposition: "cacciato dal Paradiso, Adamo", "il compleanno del Cavaliere, Silvio".
      if (fila->primo > 0 && g[fila->primo].separatore == Separatore::Spazio &&
          di(g[fila->primo - 1], R_ARTICOLATA))
        vicino = false;
      const bool di_nome = fila->ultimo - fila->primo <= 3 && g[fila->primo].forma == Forma::Iniziale &&
                           (nome(g[fila->primo]) || cognome(g[fila->primo]));
      if (vicino && di_nome) {
        nomi.push_back(*fila);
        fila = file_senza_nome.erase(fila);
        cambiato = true;
      } else {
        ++fila;
      }
    }
  }
  std::sort(nomi.begin(), nomi.end(),
            [](const Intervallo& a, const Intervallo& b) { return a.primo < b.primo; });
  for (const Intervallo& n : nomi)
    for (std::size_t k = n.primo; k < n.ultimo; ++k) occupato[k] = true;

  // Lone words that a full name elsewhere in the text may vouch for.
  for (const Intervallo& fila : file_senza_nome) {
    if (candidati_.size() >= MASSIMO_CANDIDATI) break;
    // A word unknown to the lists before the surname of a full name found elsewhere is that
    // person's given name: "Carcarlo Pravettoni" beside "C. Pravettoni" (an ordinary word may open
    // the row: "Ritorna Carcarlo Pravettoni").
    std::size_t da = fila.primo;
    if (fila.ultimo - fila.primo == 3 && comune(g[da])) ++da;
    if (fila.ultimo - da == 2 && g[da].forma == Forma::Iniziale && g[da + 1].forma == Forma::Iniziale &&
        !comune(g[da]) && !comune(g[da + 1]) && (classi(g[da]) & LUOGO) == 0) {
      candidati_.push_back({g[da].inizio, g[da + 1].fine, chiave(g[da + 1]), true});
      continue;
    }
    if (fila.ultimo - fila.primo != 1 || g[fila.primo].forma != Forma::Iniziale) continue;
    Gettone& parola = g[fila.primo];
    if (nome(parola) || cognome(parola)) candidati_.push_back({parola.inizio, parola.fine, chiave(parola)});
  }
  for (const Intervallo& n : nomi) aggiungi_persona(g, n);
  luoghi(g, occupato);
}

std::optional<std::vector<Entita>> Analisi::risultato() {
  if (troppe_) return std::nullopt;
  std::sort(entita_.begin(), entita_.end(),
            [](const Entita& a, const Entita& b) { return a.inizio < b.inizio; });
  std::vector<Entita> aggiunte;
  for (const Candidato& candidato : candidati_) {
    if (!(candidato.di_cognome ? cognomi_noti_ : pezzi_noti_).contains(candidato.chiave)) continue;
    // A place found on the same word gives way to the person.
    auto sopra = std::lower_bound(entita_.begin(), entita_.end(), candidato.inizio,
                                  [](const Entita& e, std::size_t pos) { return e.inizio < pos; });
    if (sopra != entita_.end() && sopra->inizio == candidato.inizio) {
      if (sopra->etichetta != "LOC") continue;
      sopra->etichetta = "PER";
      sopra->fine = std::max(sopra->fine, candidato.fine);
      sopra->testo = std::string(testo_.substr(sopra->inizio, sopra->fine - sopra->inizio));
      continue;
    }
    if (entita_.size() + aggiunte.size() >= MASSIMO_ENTITA) return std::nullopt;
    aggiunte.push_back({"PER", candidato.inizio, candidato.fine,
                        std::string(testo_.substr(candidato.inizio, candidato.fine - candidato.inizio))});
  }
  if (!aggiunte.empty()) {
    entita_.insert(entita_.end(), std::make_move_iterator(aggiunte.begin()),
                   std::make_move_iterator(aggiunte.end()));
    std::sort(entita_.begin(), entita_.end(),
              [](const Entita& a, const Entita& b) { return a.inizio < b.inizio; });
  }
  // Rows of one piece never overlap; an organisation and a place of the same word may. A person
  // named as an outlet of the text is the outlet.
  std::vector<Entita> senza_sovrapposte;
  for (Entita& e : entita_) {
    if (!senza_sovrapposte.empty() && e.inizio < senza_sovrapposte.back().fine) continue;
    if (!testate_.empty() && e.etichetta == "PER" && testate_.contains(parole_in_minuscolo(e.testo)))
      continue;
    senza_sovrapposte.push_back(std::move(e));
  }
  return senza_sovrapposte;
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

}  // namespace

std::optional<std::vector<Entita>> riconosci(const Lessico& lessico, std::string_view testo) {
  Analisi analisi(lessico, testo);
  std::vector<Gettone> gettoni;
  gettoni.reserve(256);
  // What has been seen since the last token of the line.
  bool spazio = false;
  std::size_t spazi = 0;
  bool punto = false;
  bool virgola = false;
  bool altro = false;
  bool fine_frase = true;
  bool parentesi = false;
  bool parentesi_chiusa = false;
  // The line: where it begins, whether a word was met on it, whether it is an attribution line
  // or goes on with one, and the quoted stretches opened on it.
  std::size_t inizio_riga = 0;
  bool riga_nuova = true;
  bool parole_in_riga = false;
  bool riga_di_attribuzione = false;
  bool attribuzione_prima = false;
  bool tra_virgolette = false;
  std::uint16_t citazioni = 0;
  auto chiudi_pezzo = [&] {
    analisi.pezzo(gettoni);
    gettoni.clear();
  };
  for (std::size_t pos = 0; pos < testo.size();) {
    const Carattere c = leggi(testo, pos);
    if (!c.lettera) {
      if (fine_riga(c.codice)) {
        chiudi_pezzo();
        inizio_riga = pos + c.lunghezza;
        attribuzione_prima = parole_in_riga && riga_di_attribuzione;
        riga_nuova = true;
        parole_in_riga = riga_di_attribuzione = tra_virgolette = false;
        citazioni = 0;
        fine_frase = true;
        spazio = punto = virgola = altro = parentesi = parentesi_chiusa = false;
        spazi = 0;
      } else if (apostrofo(c.codice) && !gettoni.empty() && gettoni.back().fine == pos &&
                 gettoni.back().accento) {
        // An accent written as an apostrophe is part of its word: "Andre' Gide" is one row.
      } else if (c.spazio) {
        spazio = true;
        ++spazi;
      } else if (c.codice == U'.') {
        if (!gettoni.empty() && gettoni.back().fine == pos) gettoni.back().punto_dopo = true;
        punto = true;
      } else if (c.codice == U',') {
        virgola = true;
      } else {
        altro = true;
        if (c.codice == U'!' || c.codice == U'?' || c.codice == U';' || c.codice == U':') fine_frase = true;
        if (c.codice == U'(') parentesi = true;
        if (c.codice == U')') parentesi_chiusa = true;
        // A straight quote closes the stretch it opened; otherwise it opens one when a word
        // follows it, and is the end of a quotation begun on an earlier line when none does.
        const bool apre =
            c.codice == U'\u201C' || c.codice == U'\u00AB' ||
            (c.codice == U'"' && !tra_virgolette && pos + 1 < testo.size() && leggi(testo, pos + 1).lettera);
        if (apre && !tra_virgolette) {
          tra_virgolette = true;
          ++citazioni;
        } else if (c.codice == U'"' || c.codice == U'\u201D' || c.codice == U'\u00BB') {
          tra_virgolette = false;
        }
      }
      pos += c.lunghezza;
      continue;
    }
    // A word: letters, with apostrophes and hyphens between letters.
    Gettone gettone;
    gettone.inizio = pos;
    std::size_t fine = pos;
    while (fine < testo.size()) {
      const Carattere dentro = leggi(testo, fine);
      if (dentro.lettera) {
        fine += dentro.lunghezza;
        continue;
      }
      if ((apostrofo(dentro.codice) || dentro.codice == U'-') && fine + dentro.lunghezza < testo.size() &&
          leggi(testo, fine + dentro.lunghezza).lettera) {
        fine += dentro.lunghezza;
        continue;
      }
      break;
    }
    gettone.fine = fine;
    if (fine < testo.size()) {
      const Carattere dopo = leggi(testo, fine);
      // An apostrophe that closes a word opened by a quotation mark ("`Zuse'") closes the quote.
      const bool citata = pos > 0 && (testo[pos - 1] == '`' || testo[pos - 1] == '\'' ||
                                      (pos >= 3 && testo.substr(pos - 3, 3) == "\u2018"));
      gettone.accento =
          !citata && apostrofo(dopo.codice) &&
          (fine + dopo.lunghezza >= testo.size() || !leggi(testo, fine + dopo.lunghezza).lettera);
    }
    descrivi(testo, gettone);
    if (gettoni.empty()) {
      gettone.separatore = Separatore::Inizio;
    } else if (altro) {
      gettone.separatore = Separatore::Altro;
    } else if (virgola) {
      gettone.separatore = punto ? Separatore::Altro : Separatore::Virgola;
    } else if (punto) {
      gettone.separatore = spazio ? Separatore::Punto : Separatore::PuntoAttaccato;
    } else {
      // Three blanks or more part the columns of a table, not the words of a name.
      gettone.separatore = spazi >= 3 ? Separatore::Altro : Separatore::Spazio;
    }
    // A full stop ends a sentence unless it closes an abbreviation or an initial.
    if (punto && spazio && !gettoni.empty()) {
      Gettone& prima = gettoni.back();
      const std::string parola = minuscolo(testo.substr(prima.inizio, prima.fine - prima.inizio));
      const std::uint32_t regole = regole_di(parola);
      if (prima.forma != Forma::Lettera &&
          ((regole & (R_TITOLO | R_FINALE_TITOLO)) == 0 || (regole & R_PER_ESTESO) != 0))
        fine_frase = true;
    }
    gettone.inizio_frase = fine_frase;
    if (riga_nuova) {
      // An attribution line ("-- Anna Neri, \"Titolo\""), or an indented line right after one that
      // goes on with it.
      const std::string_view prima = testo.substr(inizio_riga, pos - inizio_riga);
      gettone.attribuzione = segno_di_attribuzione(prima);
      riga_di_attribuzione = gettone.attribuzione ||
                             (attribuzione_prima && !prima.empty() && (prima[0] == ' ' || prima[0] == '\t'));
      riga_nuova = false;
    }
    parole_in_riga = true;
    gettone.riga_di_attribuzione = riga_di_attribuzione;
    gettone.parentesi_prima = parentesi && !spazio;
    gettone.parentesi_chiusa_prima = parentesi_chiusa;
    gettone.dentro_parentesi = pos > 0 && testo[pos - 1] == '(';
    gettone.citazione = tra_virgolette ? citazioni : 0;
    gettone.dopo_accento = !gettoni.empty() && gettoni.back().accento;
    gettoni.push_back(std::move(gettone));
    spazio = punto = virgola = altro = parentesi = parentesi_chiusa = fine_frase = false;
    spazi = 0;
    pos = fine;
    if (gettoni.size() >= MASSIMO_GETTONI_PEZZO) chiudi_pezzo();
  }
  chiudi_pezzo();
  return analisi.risultato();
}

}  // namespace mirvessa::ner
