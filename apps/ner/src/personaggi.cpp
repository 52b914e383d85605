// The characters of a novel: who speaks after the dash that closes a line of speech ("— Vieni, —
// ripeté Obix"), who is spoken to ("Che ne dici, Obix?"), and a word the lists give as an ordinary
// word, a place or nothing that the text, again and again, puts where a person acts ("Obix scese",
// "guardò Obix", "Augusta ritornò"). A verb there need not be listed: its place and its shape say
// what it is.
#include <algorithm>
#include <array>

#include "analisi.h"

namespace mirvessa::ner::lettura {

namespace {

// Endings of the forms of a verb that tell who spoke or acted: the past ("ripeté", "osservò",
// "finì", "disse", "chiese", "rispose", "fece"), the imperfect ("pensava", "taceva", "diceva").
constexpr std::array<std::string_view, 12> FINALI_DI_VERBO = {
    "\u00F2", "\u00EC", "\u00E9", "\u00E8", "sse", "ese", "ose", "ava", "eva", "iva", "ice", "ece"};

// Endings of the forms of a verb whose object a capitalised word after it is: the first person
// of a narrator ("guardavo Obix", "sposassi Obix"). Not the infinitive: firms are bought and
// sold in the news ("acquisire Zorbatel").
constexpr std::array<std::string_view, 5> FINALI_DI_VERBO_PRIMA = {"avo", "evo", "ivo", "assi", "essi"};

bool forma_di_verbo_prima(std::string_view chiave) {
  return chiave.size() >= 5 && std::any_of(FINALI_DI_VERBO_PRIMA.begin(), FINALI_DI_VERBO_PRIMA.end(),
                                           [chiave](std::string_view finale) { return chiave.ends_with(finale); });
}

bool forma_di_verbo(std::string_view chiave) {
  return chiave.size() >= 4 && std::any_of(FINALI_DI_VERBO.begin(), FINALI_DI_VERBO.end(),
                                           [chiave](std::string_view finale) { return chiave.ends_with(finale); });
}

// Whether `testo` before `pos`, past the blanks, ends with a dash or a closing quotation mark.
bool dopo_una_battuta(std::string_view testo, std::size_t pos) {
  while (pos > 0 && (testo[pos - 1] == ' ' || testo[pos - 1] == '\t')) --pos;
  const std::string_view prima = testo.substr(0, pos);
  return prima.ends_with("\u2014") || prima.ends_with("\u2013") || prima.ends_with("\u00BB") ||
         prima.ends_with("\u201D");
}

// The first character after the blanks from `pos`, 0 at the end.
char dopo(std::string_view testo, std::size_t pos) {
  const std::size_t da = testo.find_first_not_of(" \t", pos);
  return da == std::string_view::npos ? '\0' : testo[da];
}

}  // namespace

// Whether the row [primo, ultimo) may be a character's name: capitalised words, the first a listed
// name or surname, a word of kinship or a title ("Zio Obix"), or a word no list knows; never a place
// or an ordinary word alone.
bool Analisi::nome_di_personaggio(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo) {
  if (ultimo - primo > 3) return false;
  for (std::size_t k = primo; k < ultimo; ++k)
    if (g[k].forma != Forma::Iniziale || g[k].fine - g[k].inizio < 3) return false;
  Gettone& prima = g[primo];
  if (di(prima, static_cast<Regola>(R_STRUTTURA | R_BLOCCO | R_FESTA | R_CONNETTIVO))) return false;
  if (ultimo - primo > 1 && di(prima, static_cast<Regola>(R_PARENTELA | R_TITOLO))) return true;
  if ((classi(prima) & LUOGO) != 0) return false;
  return nome(prima) || cognome(prima) || ignota(prima);
}

// The rows with no name that dialogue gives as a character's: after a verb right after the dash
// that closes a line of speech, or alone between a comma and a question or an exclamation mark.
void Analisi::personaggi(std::vector<Gettone>& g, std::vector<Intervallo>& nomi,
                         std::vector<Intervallo>& file_senza_nome) {
  for (auto fila = file_senza_nome.begin(); fila != file_senza_nome.end();) {
    const std::size_t primo = fila->primo;
    bool parla = false;
    if (primo > 0 && g[primo].separatore == Separatore::Spazio) {
      Gettone& verbo = g[primo - 1];
      parla = verbo.forma == Forma::Minuscola && (di(verbo, R_VERBO) || (regole(verbo) == 0 && forma_di_verbo(chiave(verbo)))) &&
              dopo_una_battuta(testo_, verbo.inizio);
    }
    const char poi = dopo(testo_, g[fila->ultimo - 1].fine);
    // Called by a line of speech, not the last of a list of capitalised words ("Pena, Gioia, Lutto?").
    const bool chiamato = fila->ultimo - primo == 1 && g[primo].separatore == Separatore::Virgola &&
                          g[primo - 1].forma == Forma::Minuscola && (poi == '?' || poi == '!');
    if ((parla || chiamato) && nome_di_personaggio(g, primo, fila->ultimo)) {
      nomi.push_back(*fila);
      fila = file_senza_nome.erase(fila);
    } else {
      // An ordinary word that opens the sentence is no part of the word after it: "Poi Obix".
      std::size_t i = primo;
      if (fila->ultimo - i == 2 && g[i].inizio_frase && comune(g[i]) && !nome(g[i]) && !cognome(g[i])) ++i;
      if (fila->ultimo - i == 1 && candidati_.size() < MASSIMO_CANDIDATI) conta_personaggio(g, i);
      ++fila;
    }
  }
}

// Counts where the lone word at `i` of a row with no name stands, when the lists give it as an
// ordinary word only, as a place that is a given name too, or not at all; a candidate where no
// article or preposition stands before it.
void Analisi::conta_personaggio(std::vector<Gettone>& g, std::size_t i) {
  Gettone& parola = g[i];
  // A final accent written as an apostrophe marks an ordinary word: "Perche'", "Pero'".
  if (parola.forma != Forma::Iniziale || parola.fine - parola.inizio < 4 || regole(parola) != 0 ||
      parola.accento || maiuscola_dentro(parola) || personaggi_.size() >= MASSIMO_CANDIDATI)
    return;
  const std::uint8_t classe = classi(parola);
  const bool parola_comune = (classe & (NOME | NOME_ESTERO | COGNOME | LUOGO)) == 0 && (classe & PAROLA) != 0;
  const bool luogo_di_nome = (classe & LUOGO) != 0 && (classe & (NOME | NOME_ESTERO)) != 0 &&
                             (classe & PAROLA) == 0;
  // Any word opens a sentence with a capital: there only a word no list knows may be a name.
  if (!(ignota(parola) || ((parola_comune || luogo_di_nome) && !parola.inizio_frase))) return;
  // The counts are added to the key's once, on every way out.
  Personaggio posti;
  posti.di_luogo = luogo_di_nome;
  const bool unita = i > 0 && parola.separatore == Separatore::Spazio;
  if (parola.elisione || (unita && di(g[i - 1], static_cast<Regola>(R_ARTICOLO | R_ARTICOLATA | R_BLOCCO)))) {
    ++posti.cosa;
    somma_personaggio(chiave(parola), posti);
    return;
  }
  // "di" before a place tells where; before anything else it says no more than whose: "amico di Obix".
  if (unita && di(g[i - 1], R_PREPOSIZIONE)) {
    if (luogo_di_nome || chiave(g[i - 1]) != "di") ++posti.luogo;
    if (luogo_di_nome) {
      somma_personaggio(chiave(parola), posti);
      return;
    }
  }
  // Acting: a verb right after it, of any form, or a verb's form right before it ("guardò Obix").
  const bool agisce =
      dopo_un_soggetto(g, i) != 0 ||
      (i + 1 < g.size() && g[i + 1].separatore == Separatore::Spazio && g[i + 1].forma == Forma::Minuscola &&
       regole(g[i + 1]) == 0 && forma_di_verbo(chiave(g[i + 1]))) ||
      (unita && g[i - 1].forma == Forma::Minuscola && regole(g[i - 1]) == 0 &&
       (forma_di_verbo(chiave(g[i - 1])) || forma_di_verbo_prima(chiave(g[i - 1]))));
  const char poi = dopo(testo_, parola.fine);
  // Bodies and things are called too ("Pronto, Polizia?"): an ordinary word is no one called.
  const bool chiamato = !parola_comune && parola.separatore == Separatore::Virgola &&
                        g[i - 1].forma == Forma::Minuscola && (poi == '?' || poi == '!');
  if (agisce || chiamato) ++posti.persona;
  somma_personaggio(chiave(parola), posti);
  nuovo_candidato({parola.inizio, parola.fine, chiave(parola), false, false, false, true});
}

// Whether the text puts the word of `chiave` where a person acts at least twice, never after an
// article and seldom after a preposition ("Obix scese ... guardò Obix ... Obix disse"; not "il Governo
// decise ... il Governo ha").
bool Analisi::personaggio(const std::string& chiave) const {
  const auto trovato = personaggi_.find(chiave);
  if (trovato == personaggi_.end()) return false;
  const Personaggio& posti = trovato->second;
  // A place that is a given name too acts in the news as a country does ("Virginia ha votato"): it
  // needs a third time, and never a preposition or an article before it.
  if (posti.di_luogo) return posti.persona >= 3 && posti.cosa == 0 && posti.luogo == 0;
  return posti.persona >= 2 && posti.cosa == 0 && posti.luogo * 2 <= posti.persona;
}

}  // namespace mirvessa::ner::lettura
