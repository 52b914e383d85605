// Quoted titles, where no person is looked for, and the outlets a text names.
#include <algorithm>

#include "analisi.h"

namespace mirvessa::ner::lettura {

// The tokens of the line that stand in a quoted title, where no person is looked for: a quoted
// stretch on an attribution line ("-- Anna Neri, \"La vita di Mario\""), after a word that names
// a work ("il film \"Mario e Luigi\"") or that reads as a title. A single quoted word right beside a name is
// a nickname, not a title ("-- \"Doc\" Emmett Brown", "-- Alberto \"Willer\"").
void Analisi::titoli_citati(std::vector<Gettone>& g, std::vector<bool>& citato) {
  citato.assign(g.size(), false);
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
      nuova_testata(std::move(chiave_testata));
    }
    if (titolo_citato)
      for (std::size_t k = a; k < b; ++k) citato[k] = true;
    a = b;
  }
}

}  // namespace mirvessa::ner::lettura
