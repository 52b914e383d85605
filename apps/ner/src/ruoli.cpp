// Roles and offices before a name: "il ministro Neri", "l'assessore Bianchi", "il Presidente del
// Consiglio Anna Neri", "il sindaco di Valverde Anna Neri".
#include <algorithm>
#include <array>

#include "analisi.h"

namespace mirvessa::ner::lettura {

// The first word of the name in the row [primo, fine) past the roles that open it ("Ministro
// Neri") and the place or institution after them ("Sindaco di Valverde Anna Neri", "Presidente del
// Consiglio Anna Neri"), or past the place after a role written before the row ("il sindaco di
// Valverde Anna Neri"): there a name begins only at a listed given name. `ruolo` tells whether a
// role stands before what is returned; `fine` when the row is the place alone ("il sindaco di
// Valverde, Anna Neri").
std::size_t Analisi::dopo_i_ruoli(std::vector<Gettone>& g, std::size_t primo, std::size_t fine, bool& ruolo) {
  const auto prima_minuscola = [&g](std::size_t indice, std::size_t quante) {
    return indice >= quante && g[indice].separatore == Separatore::Spazio &&
           g[indice - quante].forma == Forma::Minuscola;
  };
  ruolo = prima_minuscola(primo, 1) && !g[primo].elisione && this->ruolo(g[primo - 1]) &&
          !ruolo_di_un_corpo(g, primo - 1);
  if (ruolo) return primo;
  std::size_t da = primo;
  bool istituzione = false;
  // The office's preposition before the row, or elided on its first word: "il sindaco di
  // Valverde Anna Neri", "il ministro dell'Ambiente Zorzetti".
  const bool elisa = prima_minuscola(primo, 1) && g[primo].elisione && this->ruolo(g[primo - 1]);
  if (elisa || (prima_minuscola(primo, 1) && prima_minuscola(primo - 1, 1) && particella(g[primo - 1]) &&
                this->ruolo(g[primo - 2]))) {
    if (fine - primo == 1) return (classi(g[primo]) & LUOGO) != 0 ? fine : primo;
    istituzione = true;
  } else {
    while (da + 1 < fine && g[da].forma != Forma::Minuscola && this->ruolo(g[da]) && !nome(g[da]) &&
           !cognome(g[da]))
      ++da;
    if (da == primo) return primo;
    ruolo = !particella(g[da]) && !g[da].elisione;
    if (ruolo) return da;
    istituzione = true;
  }
  // The office's one word and then a name: "il Ministro della Cultura Zorzetti", "il ministro
  // dell'Ambiente Zorzetti", "il vescovo di Antrodoco Ruthel"; else the first given name after it.
  // The office's word is an ordinary word or a place of one word, not a building's or a
  // museum's, whose name follows it ("del Museo Zorbelli"), nor a place of two words.
  const std::size_t corpo = particella(g[da]) && !g[da].elisione ? da + 1 : da;
  const bool di_un_ufficio = corpo < fine && (comune(g[corpo]) || (classi(g[corpo]) & LUOGO) != 0) &&
                             !di(g[corpo], R_BLOCCO) && !luogo_di_piu_parole(g, corpo, corpo + 2);
  if (istituzione && di_un_ufficio && corpo + 1 < fine && nome_dopo_l_ufficio(g, corpo + 1, fine)) {
    ruolo = true;
    return corpo + 1;
  }
  for (std::size_t k = da + 1; istituzione && k < fine; ++k) {
    if (g[k].forma == Forma::Iniziale && nome(g[k]) && !g[k].elisione && (classi(g[k]) & LUOGO) == 0 &&
        !particella(g[k - 1]) && !particella(g[k])) {
      ruolo = true;
      return k;
    }
  }
  return primo;
}

namespace {

// Prepositions that join an office to what it governs: "il ministro della sanità", "il presidente
// della Repubblica", "l'assessore alla cultura".
constexpr std::array<std::string_view, 21> PREPOSIZIONI_D_UFFICIO = {
    "di",   "del",   "dello", "della", "dei", "degli", "delle", "dell", "d",    "al",  "allo",
    "alla", "ai",    "agli",  "alle",  "all", "per",   "presso", "e",    "ed", "nella"};

}  // namespace

// Whether the row [primo, fine) after an office reads as a person's name: capitalised words, none
// an ordinary word or a place only; one word alone a listed name that is no place, or a word no
// list knows of four letters or more ("il Ministro della Cultura Zorzetti", not "del comune
// Aprilia", "del Consiglio Superiore").
bool Analisi::nome_dopo_l_ufficio(std::vector<Gettone>& g, std::size_t primo, std::size_t fine) {
  for (std::size_t k = primo; k < fine; ++k) {
    Gettone& parola = g[k];
    if (particella(parola) && k > primo && k + 1 < fine) continue;
    if (parola.forma != Forma::Iniziale || parola.elisione) return false;
    const bool di_nome = nome(parola) || cognome(parola);
    if (!di_nome && (comune(parola) || (classi(parola) & LUOGO) != 0 || regole(parola) != 0)) return false;
  }
  if (fine - primo != 1) return fine > primo;
  Gettone& parola = g[primo];
  if ((classi(parola) & LUOGO) != 0) return false;
  return nome(parola) || cognome(parola) || (ignota(parola) && parola.fine - parola.inizio >= 4);
}

// Whether a role stands before the row [primo, fine) with the office it holds between them, and
// the row reads as a person's name: "il ministro sloveno della sanità Neri", "il presidente della
// Repubblica lettone, Anna Neri", "l'assessora alla scuola e alla cultura Anna Neri", "il
// centravanti olandese Neri". Walking back from the row: a comma right before it, then up to eight
// words: prepositions of an office, a word after one ("della sanità", "della Repubblica"), a
// lower-case word after the role or after a capitalised word (an adjective: "lettone"); no other
// sign, no verb of saying. The word right before the row is no preposition: after one the row is
// what the office governs ("il sindaco di Valverde", "a Valverde").
bool Analisi::ruolo_con_complemento(std::vector<Gettone>& g, std::size_t primo, std::size_t fine) {
  if (primo < 2 || (g[primo].separatore != Separatore::Spazio && g[primo].separatore != Separatore::Virgola) ||
      g[primo].elisione)
    return false;
  const auto preposizione = [&](Gettone& parola) {
    return parola.forma == Forma::Minuscola &&
           (in(chiave(parola), PREPOSIZIONI_D_UFFICIO) ||
            di(parola, static_cast<Regola>(R_PREPOSIZIONE | R_ARTICOLATA | R_ARTICOLO)));
  };
  if (preposizione(g[primo - 1])) return false;
  if (!nome_dopo_l_ufficio(g, primo, fine)) return false;
  std::size_t j = primo - 1;
  for (std::size_t passi = 0; passi < 8; ++passi) {
    Gettone& parola = g[j];
    const bool minuscola = parola.forma == Forma::Minuscola;
    if (minuscola && ruolo(parola) && j + 1 < primo && !ruolo_di_un_corpo(g, j)) return true;
    if (j == 0 || parola.inizio_frase || di(parola, R_VERBO) || parola.separatore != Separatore::Spazio)
      return false;
    Gettone& prima = g[j - 1];
    const bool dopo_preposizione = preposizione(prima);
    if (minuscola) {
      const bool aggettivo = prima.forma == Forma::Iniziale || ruolo(prima);
      if (!in(chiave(parola), PREPOSIZIONI_D_UFFICIO) && !dopo_preposizione && !aggettivo) return false;
    } else if (parola.forma != Forma::Iniziale || !(dopo_preposizione || parola.elisione)) {
      return false;
    }
    --j;
  }
  return false;
}

// The name after a role: the whole row of up to three capitalised words, even ordinary words
// ("il ministro Profumo"), unless it is a place alone or a caption.
bool Analisi::dopo_un_ruolo(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo,
                            std::vector<Intervallo>& nomi) {
  if (ultimo - primo > 3) return false;
  bool listato = false;
  for (std::size_t i = primo; i < ultimo; ++i) {
    if (!maiuscolo_o_iniziale(g[i]) && !(i + 1 < ultimo && (particella(g[i]) || iniziale_puntata(g[i]))))
      return false;
    if (di(g[i], static_cast<Regola>(R_STRUTTURA | R_TITOLO | R_BLOCCO | R_FESTA | R_CONNETTIVO)) &&
        !particella(g[i]))
      return false;
    listato = listato || nome(g[i]) || cognome(g[i]);
  }
  if (g[primo].forma == Forma::Maiuscola && g[primo].fine - g[primo].inizio <= 3) return false;
  // A particle or an article alone is no name: "nuovo indagato La polizia".
  if (ultimo - primo == 1 && particella(g[primo])) return false;
  if (fila_di_ufficio(g, primo, ultimo)) return false;
  // After a role written with a capital, an ordinary word alone that no list gives as a name
  // qualifies the office: "i Consiglieri Comunali", "il Curatore Fallimentare".
  if (ultimo - primo == 1 && !listato && comune(g[primo]) && primo > 0 &&
      g[primo - 1].forma != Forma::Minuscola && ruolo(g[primo - 1]))
    return false;
  // An ordinary word or a place after the name is not part of it: "lo sfidante Neri Sabato".
  while (ultimo - primo >= 2 && listato && !nome(g[primo]) && !particella(g[ultimo - 2]) &&
         !nome(g[ultimo - 1]) && !cognome(g[ultimo - 1]) &&
         (comune(g[ultimo - 1]) || (classi(g[ultimo - 1]) & LUOGO) != 0))
    --ultimo;
  if (ultimo - primo == 1 && (classi(g[primo]) & LUOGO) != 0 && !listato) return false;
  nomi.push_back({primo, ultimo});
  return true;
}

// Older prose names a person by the article and the surname ("il Zorbetti", "la Kovalenko"):
// one capitalised word in the middle of a sentence right after an article, no ordinary word,
// place or word of the rules' lists, where a verb of saying stands before the article or right
// after the word ("rispose il Zorbetti", "la Kovalenko disse"). Without the verb, companies, teams
// and unions take the article as well.
bool Analisi::dopo_articolo(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo) {
  if (ultimo - primo != 1 || primo == 0 || g[primo].inizio_frase || g[primo].elisione ||
      g[primo].separatore != Separatore::Spazio || g[primo].forma != Forma::Iniziale ||
      g[primo - 1].forma != Forma::Minuscola || g[primo].fine - g[primo].inizio < 3)
    return false;
  const std::string& articolo = chiave(g[primo - 1]);
  if (articolo != "il" && articolo != "lo" && articolo != "la")
    return false;
  if (comune(g[primo]) || (classi(g[primo]) & LUOGO) != 0 || regole(g[primo]) != 0) return false;
  const bool verbo_prima = primo >= 2 && g[primo - 1].separatore == Separatore::Spazio &&
                           g[primo - 2].forma == Forma::Minuscola && di(g[primo - 2], R_VERBO);
  const bool verbo_dopo = ultimo < g.size() && g[ultimo].separatore == Separatore::Spazio &&
                          g[ultimo].forma == Forma::Minuscola && di(g[ultimo], R_VERBO);
  return verbo_prima || verbo_dopo;
}

}  // namespace mirvessa::ner::lettura
