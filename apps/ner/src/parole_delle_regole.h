// The rules' own word lists (roles, titles, greetings, particles, connectives...) and the bits
// that say which of them a lower-case word is in. Read-only once built; safe from any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace mirvessa::ner::lettura {

// Titles and honorifics written before a name; the name after them is taken whatever it is
// (unless the title is written out and an ordinary word follows: see persone_della_fila).
inline constexpr std::array<std::string_view, 52> TITOLI = {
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
inline constexpr std::array<std::string_view, 24> TITOLI_PER_ESTESO = {
    "dottor",    "dottore",    "dottoressa", "signor",     "signore",    "signora",
    "signorina", "avvocato",   "avvocata",   "professor",  "professore", "professoressa",
    "ingegnere", "architetto", "geometra",   "ragioniere", "ragioniera", "notaio",
    "onorevole", "senatore",   "mister",     "madame",     "monsieur",   "miss"};
// Ranks, offices and titles of nobility or religion, which stand before a name as titles do
// ("Padre Pio", "Regina Elisabetta", "Tenente Colombo"), but only written out: a full stop after
// one ends its sentence. "Conte" is none of them, being a common surname too; "donna" is the
// older prose's title of a lady ("donna Ester").
inline constexpr std::array<std::string_view, 35> TITOLI_DI_RANGO = {
    "lord",        "lady",        "baron",     "barone",      "baronessa",  "duca",     "duchessa",
    "marchese",    "marchesa",    "principe",  "principessa", "re",         "regina",   "imperatore",
    "imperatrice", "papa",        "cardinale", "monsignore",  "padre",      "frate",    "madre",
    "generale",    "tenente",     "capitano",  "capitan",     "colonnello", "sergente", "maresciallo",
    "brigadiere",  "commissario", "ispettore", "mago",        "maestro",    "master",   "donna"};
// The endings of a title written with a full stop inside: "dott.ssa", "sig.ra", "gent.mo".
inline constexpr std::array<std::string_view, 7> FINALI_DI_TITOLO = {"ssa", "ra", "na", "mo",
                                                                     "ma",  "ri", "re"};
// Greetings that open a letter or a message; a name right after one is taken.
inline constexpr std::array<std::string_view, 23> SALUTI = {
    "caro",      "cara",       "cari",         "care",         "carissimo", "carissima",
    "gentile",   "gentili",    "gentilissimo", "gentilissima", "gent",      "egregio",
    "egregia",   "egregi",     "egr",          "ciao",         "salve",     "buongiorno",
    "buonasera", "buonanotte", "grazie",       "spettabile",   "spett"};
// Words after which a capitalised name names a street, a building or an institution.
inline constexpr std::array<std::string_view, 48> BLOCCHI = {
    "via",    "viale",      "piazza",     "piazzale", "piazzetta",   "corso",      "largo",    "vicolo",
    "strada", "contrada",   "località",   "localita", "lungomare",   "borgo",      "san",      "santa",
    "santo",  "sant",       "santi",      "ospedale", "policlinico", "clinica",    "liceo",    "istituto",
    "scuola", "università", "universita", "teatro",   "stadio",      "chiesa",     "basilica", "fondazione",
    "premio", "aeroporto",  "stazione",   "hotel",    "albergo",     "ristorante", "banca",    "museo",
    "parco",  "ponte",      "palazzo",    "torre",    "villa",       "galleria",   "cappella", "monte"};
// Words that may stand inside a surname before its capitalised part ("De Santis", "van Dijk").
inline constexpr std::array<std::string_view, 30> PARTICELLE = {
    "de",  "di",  "del", "della", "dello", "dei", "degli", "da",  "dal", "dalla",
    "van", "von", "der", "den",   "du",    "dos", "das",   "do",  "el",  "al",
    "ben", "bin", "ibn", "la",    "le",    "lo",  "li",    "mac", "mc",  "ter"};
// Words that end a row of capitalised words even when written in capitals ("MARIO ROSSI E ...").
inline constexpr std::array<std::string_view, 26> CONNETTIVI = {
    "e",   "ed", "o", "od", "tra", "fra", "il", "gli",  "i",    "un",   "uno",       "una", "per",
    "con", "su", "a", "ad", "in",  "che", "è",  "nato", "nata", "nati", "residente", "and", "und"};
// Words before a place ("a Roma", "da Bari", "dell'Aquila").
inline constexpr std::array<std::string_view, 27> PREPOSIZIONI_LUOGO = {
    "a",    "ad",  "in",    "da",   "di",   "per",   "verso",  "presso", "tra",
    "fra",  "dal", "dalla", "dai",  "nel",  "nella", "sul",    "sulla",  "su",
    "dell", "all", "dall",  "nell", "sull", "d",     "vicino", "oltre",  "fino"};
// Words before a quoted title that name what it is the title of: a quoted stretch after one of
// them names a work or a broadcaster, not a person ("il film \"Per salvare Olivia\"",
// "l'emittente radiofonica \"Radio Zeta\"").
inline constexpr std::array<std::string_view, 34> OPERE = {
    "film",        "libro",      "romanzo",   "racconto", "canzone",  "sigla",       "trasmissione",
    "programma",   "rubrica",    "emittente", "radio",    "rivista",  "giornale",    "quotidiano",
    "settimanale", "spettacolo", "show",      "serie",    "telefilm", "cartone",     "album",
    "disco",       "commedia",   "opera",     "poesia",   "saggio",   "articolo",    "titolo",
    "testata",     "fumetto",    "brano",     "singolo",  "tv",       "telegiornale"};
// The words of OPERE that name a broadcaster, a paper or a programme: a name-shaped quoted row
// after one is that outlet's name, and is no person anywhere in the text ("l'emittente
// \"Ciccio Riccio\""). A film or a book is left out: many are titled with a real person's name.
inline constexpr std::array<std::string_view, 12> TESTATE = {
    "emittente", "radio",     "rivista", "giornale",     "quotidiano", "settimanale",
    "testata",   "programma", "rubrica", "trasmissione", "tv",         "telegiornale"};
// The articles.
inline constexpr std::array<std::string_view, 9> ARTICOLI = {"il", "lo", "la",  "i",  "gli",
                                                             "le", "un", "uno", "una"};
// Words before the name of an author on an attribution line ("-- Scheda di Anna Neri", "-- Mafalda,
// by Quino").
inline constexpr std::array<std::string_view, 6> PREPOSIZIONI_D_AUTORE = {"di", "da",  "by",
                                                                          "of", "von", "par"};
// Prepositions joined to an article, before which a capitalised word names a thing or a place
// more often than a person ("del Cavaliere", "dal Paradiso").
inline constexpr std::array<std::string_view, 20> ARTICOLATE = {
    "del",  "dello", "della", "dei",   "degli", "delle", "al",    "allo",  "alla", "ai",
    "agli", "alle",  "dal",   "dallo", "dalla", "dai",   "dagli", "dalle", "nel",  "sul"};
// Verbs of saying, after which a capitalised word is who speaks ("disse Nasrudin", "risponde
// Weiss"); the past forms also as plain text writes them without their accent ("domando'").
// Verbs of naming are not among them: pets and things are named too ("il cane si chiamava Bau").
inline constexpr std::array<std::string_view, 36> VERBI_DI_NOME = {
    "disse",    "dice",     "diceva",     "dissero",   "rispose",  "risponde", "rispondeva", "chiese",
    "chiede",   "chiedeva", "domandò",    "domando",   "esclamò",  "esclamo",  "aggiunse",   "replicò",
    "replico",  "urlò",     "gridò",      "sussurrò",  "scrisse",  "mormorò",  "soggiunse",  "riprese",
    "ribatté",  "ribatte",  "spiega",     "spiegò",    "dichiara", "dichiarò", "afferma",    "affermò",
    "commenta", "commentò", "sottolinea", "sottolineò"};
// Words of kinship and company, after which a given name is the relative's even when it is an
// ordinary word too ("mia moglie Marina", "lo zio Pino", "suo cugino Carlton").
inline constexpr std::array<std::string_view, 30> PARENTELE = {
    "moglie",   "marito",  "figlio",  "figlia",  "figli",   "fratello",  "sorella",   "fratelli",
    "cugino",   "cugina",  "zio",     "zia",     "nonno",   "nonna",     "nipote",    "nipotino",
    "nipotina", "suocero", "suocera", "cognato", "cognata", "fidanzato", "fidanzata", "compagno",
    "compagna", "amico",   "amica",   "mamma",   "babbo",   "papà"};
// Feasts, which several given names also are ("Natale", "Pasqua", "Assunta"): alone such a word
// is the feast, as an ordinary word would be ("la Messa di Pasqua").
inline constexpr std::array<std::string_view, 16> FESTE = {
    "natale",     "pasqua",    "pasquetta",  "epifania",   "befana",  "ferragosto", "capodanno", "carnevale",
    "ognissanti", "quaresima", "pentecoste", "ascensione", "assunta", "immacolata", "avvento",   "vigilia"};
// Endings of Italian nouns of a role or a trade ("centralinista", "ascoltatrice", "cantante").
inline constexpr std::array<std::string_view, 11> FINALI_DI_RUOLO = {
    "ista", "iste", "isti", "trice", "tore", "tori", "ante", "ente", "iere", "iera", "aio"};
// Legal forms after an organisation's name, compared without regard to letter case.
inline constexpr std::array<std::string_view, 22> FORME_SOCIETARIE = {
    "s.r.l.s.", "s.r.l.", "s.p.a.", "s.n.c.", "s.a.s.", "s.a.p.a.", "s.c.a.r.l.", "s.c.r.l.",
    "s.c.p.a.", "s.s.",   "srls",   "srl",    "spa",    "snc",      "sas",        "scarl",
    "onlus",    "inc.",   "ltd",    "gmbh",   "llc",    "s.a."};

// Works and undertakings often named after a person or a place ("il ponte Morandi", "il treno Roma
// - Bari", "l'operazione Mani Pulite", "magnitudo Richter"): a row right after one is that thing's
// name there, while the same word elsewhere in the text may still be a person's.
inline constexpr std::array<std::string_view, 6> COSE_CON_NOME = {"magnitudo", "treno",      "ponte",
                                                                 "viadotto",  "operazione", "missione"};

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
  R_COSA = 524288,  // a thing called by a capitalised name
};

// The rules' lists `parola` (lower case) is in, as bits of Regola.
std::uint32_t regole_di(std::string_view parola);

// Whether `parola` is one of a rule's own short lists (those too small to be bits of Regola).
template <std::size_t N>
bool in(std::string_view parola, const std::array<std::string_view, N>& lista) {
  return std::find(lista.begin(), lista.end(), parola) != lista.end();
}

}  // namespace mirvessa::ner::lettura
