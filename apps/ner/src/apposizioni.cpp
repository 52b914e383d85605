// Names joined to a noun that says who the person is: an apposition with an article and a noun of
// a trade, an office or kinship ("Zorbino, il garzone, ...", "il garzone, Zorbino, ..."), a
// nickname ("Zorbino, detto il Rosso", "Abbondio detto Zampalesta"), and a name written in another
// script right after a title or a role ("il sig. Олег Петров", "la dott.ssa 王芳").
#include <algorithm>
#include <array>

#include "analisi.h"

namespace mirvessa::ner::lettura {

namespace {

// Nouns of a person's trade, state or place in a household that the list of roles leaves out,
// as older prose and news use them in an apposition.
constexpr std::array<std::string_view, 62> PERSONE_COMUNI = {
    "garzone", "garzona",    "servo",     "serva",        "servitore", "cameriere",   "cameriera",
    "cuoco",   "cuoca",      "contadino", "contadina",    "oste",      "ostessa",     "fabbro",
    "sarto",   "sarta",      "fornaio",   "mugnaio",      "pastore",   "pescatore",   "marinaio",
    "soldato", "padrone",    "padrona",   "ragazzo",      "ragazza",   "bambino",     "bambina",
    "vedova",  "vedovo",     "vecchio",   "vecchia",      "studente",  "studentessa", "operaio",
    "operaia", "impiegato",  "impiegata", "commerciante", "cantante",  "autista",     "guardia",
    "custode", "portinaio",  "portinaia", "balia",        "fattore",   "mercante",    "nobile",
    "conte",   "contessa",   "giovane",   "uomo",         "donna",     "signore",     "signora",
    "dottore", "dottoressa", "maestra",   "bracciante",   "vicino",    "vicina"};
// Words before a nickname ("Abbondio detto Zampalesta", "soprannominato Lupo"); "detto" is also the
// past of "dire" ("ha detto Neri"), which names who speaks as well.
constexpr std::array<std::string_view, 6> SOPRANNOMI = {"detto",          "detta", "soprannominato",
                                                        "soprannominata", "alias", "vulgo"};
// Words that take an article's place before the noun of an apposition ("Neri, suo fratello,").
constexpr std::array<std::string_view, 16> DETERMINANTI = {"il",   "lo",     "la",     "un",  "uno", "una",
                                                           "suo",  "sua",    "mio",    "mia", "tuo", "tua",
                                                           "loro", "nostro", "nostra", "quel"};
// Endings of nouns of a trade that name persons only ("giornalista", "direttrice"); "-tore" and
// "-iere" name things as well ("il motore", "il quartiere").
constexpr std::array<std::string_view, 2> FINALI_DI_PERSONA = {"ista", "trice"};

// Whether a letter stands three times in a row, as in a cry ("Nooo", "Miiii"), never in a name.
bool lettera_ripetuta(std::string_view parola) {
  for (std::size_t i = 2; i < parola.size(); ++i)
    if (parola[i] == parola[i - 1] && parola[i] == parola[i - 2]) return true;
  return false;
}

}  // namespace

// Whether the lower-case word is a noun of a person: a role, an office, a rank, a word of kinship
// or a trade.
bool Analisi::nome_di_persona(Gettone& gettone) {
  if (gettone.forma != Forma::Minuscola) return false;
  if (ruolo(gettone) || di(gettone, static_cast<Regola>(R_PARENTELA | R_RANGO))) return true;
  const std::string& parola = chiave(gettone);
  if (in(parola, PERSONE_COMUNI)) return true;
  for (std::string_view finale : FINALI_DI_PERSONA)
    if (parola.size() >= finale.size() + 3 && parola.ends_with(finale)) return true;
  return false;
}

// Whether an elided article stands right before the word: "l'antico", "un'amica".
bool Analisi::articolo_eliso(const Gettone& gettone) const {
  if (!gettone.elisione) return false;
  const std::optional<std::size_t> apostrofo = prima_dell_apostrofo(gettone);
  if (!apostrofo) return false;
  const std::size_t pos = *apostrofo;
  const bool l = pos >= 1 && (testo_[pos - 1] == 'l' || testo_[pos - 1] == 'L');
  const bool un = pos >= 2 && testo_.substr(pos - 2, 2) == "un";
  const std::size_t inizio = l ? pos - 1 : un ? pos - 2 : pos;
  if (inizio == pos) return false;
  return inizio == 0 || !lettera_ascii(static_cast<unsigned char>(testo_[inizio - 1]));
}

// Whether tokens from `da` read as the article and noun of an apposition, an adjective or two
// between them ("il garzone", "l'anziano segretario", "sua sorella"); `fine` is then the token
// after the noun.
bool Analisi::articolo_e_persona(std::vector<Gettone>& g, std::size_t da, std::size_t& fine) {
  if (da >= g.size() || g[da].forma != Forma::Minuscola) return false;
  std::size_t k = da;
  if (!articolo_eliso(g[da])) {
    if (!in(chiave(g[da]), DETERMINANTI)) return false;
    ++k;
  }
  for (const std::size_t ultima = std::min(g.size(), k + 3); k < ultima; ++k) {
    if (k > da && g[k].separatore != Separatore::Spazio) return false;
    if (g[k].forma != Forma::Minuscola) return false;
    if (nome_di_persona(g[k])) {
      fine = k + 1;
      return true;
    }
    if (di(g[k], static_cast<Regola>(R_PREPOSIZIONE | R_ARTICOLATA | R_CONNETTIVO | R_VERBO))) return false;
  }
  return false;
}

// Whether the row [primo, fine) is a person by an apposition beside it: "Zorbino, il garzone",
// "il garzone, Zorbino", "Zorbino, detto il Rosso", or a nickname after "detto" or
// "soprannominato". The row reads as a name, of no ordinary word, place or role.
bool Analisi::apposizione(std::vector<Gettone>& g, std::size_t primo, std::size_t fine) {
  primo = inizio_apposizione(g, primo, fine);
  if (fine - primo > 3) return false;
  for (std::size_t k = primo; k < fine; ++k)
    if (ruolo(g[k]) || g[k].citazione != 0 || lettera_ripetuta(chiave(g[k]))) return false;
  if (soprannome(g, primo, fine)) return true;
  // After a preposition or an article the row is a place or a thing the clause after the comma
  // does not describe ("in Valverde, il sindaco ...", "della Zorbix, la nota azienda"),
  // unless it opens with a given name ("il lavoro di Anna Zorbetti, la scrittrice").
  const bool dopo_preposizione =
      (primo > 0 && g[primo].separatore == Separatore::Spazio &&
       di(g[primo - 1], static_cast<Regola>(R_PREPOSIZIONE | R_ARTICOLATA | R_ARTICOLO | R_AUTORE))) ||
      (g[primo].elisione && !articolo_eliso(g[primo]));
  if (dopo_preposizione && !(fine - primo >= 2 && nome(g[primo]))) return false;
  // A place alone, and a gerund that opens the sentence ("Concludendo, il relatore ...").
  if (fine - primo == 1 && (((classi(g[primo]) & LUOGO) != 0 && !nome(g[primo])) ||
                            chiave(g[primo]).ends_with("ando") || chiave(g[primo]).ends_with("endo")))
    return false;
  std::size_t dopo = 0;
  bool accanto_a_persona = false;
  if (fine < g.size() && g[fine].separatore == Separatore::Virgola)
    accanto_a_persona = articolo_e_persona(g, fine, dopo) ||
                        (g[fine].forma == Forma::Minuscola && in(chiave(g[fine]), SOPRANNOMI) &&
                         fine + 1 < g.size() && g[fine + 1].separatore == Separatore::Spazio);
  // Before the row: the noun, a comma, the row; the article no more than four words back.
  if (!accanto_a_persona && primo >= 2 && g[primo].separatore == Separatore::Virgola &&
      nome_di_persona(g[primo - 1])) {
    for (std::size_t da = primo - 1; da + 4 >= primo && !accanto_a_persona; --da) {
      accanto_a_persona = articolo_e_persona(g, da, dopo) && dopo == primo;
      if (da == 0 || (g[da].separatore != Separatore::Spazio && !articolo_eliso(g[da]))) break;
    }
  }
  return accanto_a_persona && fila_di_attribuzione(g, primo, fine, true, true);
}

// The first word of the name in a row of an apposition: past an ordinary word that opens the
// sentence, a surname as well or not ("Ieri Zorbino, il garzone,", "Ma Zorbino, ...").
std::size_t Analisi::inizio_apposizione(std::vector<Gettone>& g, std::size_t primo, std::size_t fine) {
  const bool apre = fine - primo >= 2 && g[primo].inizio_frase && comune(g[primo]) && !nome(g[primo]);
  return apre ? primo + 1 : primo;
}

// A nickname: the row after "soprannominato", or after "detto" that follows a name ("Abbondio detto
// Zampalesta": capitalised there, an ordinary word is the nickname); after "detto" elsewhere, who
// speaks, when no word of the row is an ordinary one ("ha detto Zorbini").
bool Analisi::soprannome(std::vector<Gettone>& g, std::size_t primo, std::size_t fine) {
  if (primo == 0 || g[primo].separatore != Separatore::Spazio || g[primo - 1].forma != Forma::Minuscola ||
      !in(chiave(g[primo - 1]), SOPRANNOMI))
    return false;
  const std::string& parola = chiave(g[primo - 1]);
  const bool dopo_un_nome = primo >= 2 && g[primo - 1].separatore == Separatore::Spazio &&
                            g[primo - 2].forma == Forma::Iniziale && !g[primo - 2].inizio_frase;
  if (!dopo_un_nome && (parola == "detto" || parola == "detta")) {
    // A full stop after one word ends the sentence there, not an abbreviation: "ha detto Zorbini."
    Gettone& unica = g[primo];
    if (fine - primo == 1 && unica.punto_dopo && unica.forma == Forma::Iniziale &&
        unica.fine - unica.inizio >= 5 && !comune(unica) && (classi(unica) & LUOGO) == 0 &&
        regole(unica) == 0)
      return true;
    return fila_di_attribuzione(g, primo, fine, true, true);
  }
  for (std::size_t k = primo; k < fine; ++k) {
    if (g[k].forma != Forma::Iniziale || (classi(g[k]) & LUOGO) != 0 ||
        di(g[k], static_cast<Regola>(R_STRUTTURA | R_TITOLO | R_BLOCCO | R_CONNETTIVO | R_FESTA)))
      return false;
  }
  return g[primo].fine - g[primo].inizio >= 3;
}

// A short run of words of a script with no capitals (Arabic, Hebrew, Han, Devanagari...) right
// after a title, a role or a word of kinship is a name as that script writes it: "la dott.ssa
// 王芳", "il ministro محمد علي". A script with capitals makes a row of its own.
void Analisi::altra_scrittura_dopo_spunti(std::vector<Gettone>& g, std::vector<Intervallo>& nomi) {
  for (std::size_t i = 1; i < g.size(); ++i) {
    Gettone& parola = g[i];
    // Most words are ASCII: their first byte says so before any decoding.
    if (static_cast<unsigned char>(testo_[parola.inizio]) < 0x80 || parola.forma != Forma::Minuscola ||
        !non_latina(parola))
      continue;
    const bool unito = parola.separatore == Separatore::Spazio || parola.separatore == Separatore::Punto;
    if (!unito || !(titolo(g, i - 1) || nome_di_persona(g[i - 1]))) continue;
    if (parola.separatore == Separatore::Punto && !titolo(g, i - 1)) continue;
    std::size_t fine = i;
    while (fine < g.size() && fine - i < 3 && (fine == i || g[fine].separatore == Separatore::Spazio) &&
           g[fine].forma == Forma::Minuscola && non_latina(g[fine]) && parola_breve(g[fine]))
      ++fine;
    if (fine == i) continue;
    nomi.push_back({i, fine});
    i = fine;
  }
}

// Whether a word of another script is short enough to be a name's: a few signs of Han, kana or
// Hangul, which write a whole name in two to four; a word of other scripts.
bool Analisi::parola_breve(const Gettone& gettone) const {
  std::size_t segni = 0;
  bool ideogrammi = false;
  for (std::size_t pos = gettone.inizio; pos < gettone.fine;) {
    const Carattere c = leggi(testo_, pos);
    ideogrammi = ideogrammi || c.codice >= 0x3040;
    ++segni;
    pos += c.lunghezza;
  }
  return segni <= (ideogrammi ? 4u : 16u);
}

}  // namespace mirvessa::ner::lettura
