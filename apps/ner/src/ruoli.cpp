// Roles and offices before a name: "il ministro Neri", "l'assessore Bianchi", "il Presidente del
// Consiglio Anna Neri", "il sindaco di Valverde Anna Neri".
#include <algorithm>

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
  if (prima_minuscola(primo, 1) && prima_minuscola(primo - 1, 1) && particella(g[primo - 1]) &&
      this->ruolo(g[primo - 2])) {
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
  for (std::size_t k = da + 1; istituzione && k < fine; ++k) {
    if (g[k].forma == Forma::Iniziale && nome(g[k]) && !g[k].elisione && (classi(g[k]) & LUOGO) == 0 &&
        !particella(g[k - 1]) && !particella(g[k])) {
      ruolo = true;
      return k;
    }
  }
  return primo;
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
