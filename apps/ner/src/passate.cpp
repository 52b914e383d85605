// The pass over one line and the passes over the whole text that follow it.
#include <algorithm>

#include "analisi.h"

namespace mirvessa::ner::lettura {

void Analisi::pezzo(std::vector<Gettone>& g) {
  if (g.empty() || troppe_) return;
  // The line's scratch lists keep their room from one line to the next.
  std::vector<bool>& occupato = occupato_;
  occupato.assign(g.size(), false);
  std::vector<Intervallo>& nomi = nomi_;
  nomi.clear();
  std::vector<Intervallo>& file_senza_nome = file_senza_nome_;
  file_senza_nome.clear();
  // An aside in parentheses right after the attribution mark comes before the author:
  // "-- (Forse) Anna Neri".
  if (g[0].attribuzione && g[0].dentro_parentesi) {
    for (std::size_t k = 1; k < g.size() && k <= 3; ++k) {
      if (!g[k].parentesi_chiusa_prima) continue;
      g[k].attribuzione = true;
      break;
    }
  }
  std::vector<bool>& citato = citato_;
  titoli_citati(g, citato);
  for (std::size_t i = 0; i < g.size();) {
    const bool inizio_fila = maiuscolo_o_iniziale(g[i]) || iniziale_puntata(g[i]);
    if (!inizio_fila || citato[i] || titolo(g, i) || saluto(g, i)) {
      ++i;
      continue;
    }
    std::size_t forma = 0;
    const std::size_t primo = i;
    const std::size_t fine = fine_della_fila(g, i, forma);
    i = fine;
    if (forma != 0) {
      i = organizzazione(g, primo, fine, forma, occupato);
      continue;
    }
    if (fine - primo > MASSIMO_PAROLE_NOME || fila_di_ente(g, primo, fine, nomi, occupato)) continue;
    if (primo > 0 && g[primo].separatore == Separatore::Spazio && g[primo - 1].forma == Forma::Minuscola &&
        di(g[primo - 1], R_COSA))
      continue;
    std::optional<Spunto> spunto = spunto_della_fila(g, primo, fine);
    if (!spunto) continue;
    std::size_t da = primo;
    if (*spunto == Spunto::Nessuno) {
      bool ruolo = false;
      da = dopo_i_ruoli(g, primo, fine, ruolo);
      if (da >= fine) continue;
      if (!ruolo && da == primo) ruolo = ruolo_con_complemento(g, primo, fine);
      if (ruolo) spunto = Spunto::Ruolo;
    }
    if ((*spunto == Spunto::Nessuno || *spunto == Spunto::Verbo) && persone_formali(g, da, fine, nomi))
      continue;
    const std::size_t prima = nomi.size();
    persone_della_fila(g, da, fine, *spunto, nomi);
    togli_cose(g, da, *spunto, prima, nomi);
    if (nomi.size() == prima) file_senza_nome.push_back({da, fine});
  }
  cognomi_prima_dei_titoli(g, nomi);
  vicini_di_nomi(g, nomi, file_senza_nome);
  personaggi(g, nomi, file_senza_nome);
  in_altra_scrittura(g, nomi);
  altra_scrittura_dopo_spunti(g, nomi);
  std::sort(nomi.begin(), nomi.end(),
            [](const Intervallo& a, const Intervallo& b) { return a.primo < b.primo; });
  for (const Intervallo& n : nomi)
    for (std::size_t k = n.primo; k < n.ultimo; ++k) occupato[k] = true;
  candidati_soli(g, file_senza_nome);
  cognomi_soli(g, nomi, file_senza_nome);
  for (const Intervallo& n : nomi) aggiungi_persona(g, n);
  luoghi(g, occupato);
}

// The row of capitalised words from `i`: joined by single spaces, with particles and initials
// inside; a connective in capitals, a title or a legal form ends it. Returns the token after it;
// `forma` is the bytes of the legal form that ends it, 0 when none does.
std::size_t Analisi::fine_della_fila(std::vector<Gettone>& g, std::size_t i, std::size_t& forma) {
  std::size_t fine = i + 1;
  forma = 0;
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
    // A Roman number after a written word ends the row: "Folco VII di Valverde"; of one letter,
    // after a given name that is no place: "Adalberto I" (not "in Estonia I giudici").
    if (g[fine - 1].forma == Forma::Iniziale && numero_di_regno(dopo) &&
        (dopo.forma == Forma::Maiuscola || (nome(g[fine - 1]) && (classi(g[fine - 1]) & LUOGO) == 0))) {
      ++fine;
      break;
    }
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
  // "-- Malcolm X" (a regnal number after a given name has joined the row already: "-- Papa Pio X").
  if (forma == 0 && g[i].attribuzione && fine + 1 == g.size() && g[fine].forma == Forma::Lettera &&
      !g[fine].punto_dopo && g[fine].separatore == Separatore::Spazio && fine_riga_dopo(g[fine].fine))
    ++fine;
  return fine;
}

// An organisation: up to four words before the legal form `forma` that ends the row [primo,
// fine), and the form itself. Returns the first token after the form.
std::size_t Analisi::organizzazione(std::vector<Gettone>& g, std::size_t primo, std::size_t fine,
                                    std::size_t forma, std::vector<bool>& occupato) {
  std::size_t i = fine;
  const std::size_t inizio_org = g[std::max(primo, fine > 4 ? fine - 4 : primo)].inizio;
  const std::size_t separato = g[fine - 1].fine + 1;
  aggiungi("ORG", inizio_org, separato + forma);
  for (std::size_t k = primo; k < fine; ++k) occupato[k] = true;
  // The tokens of the legal form itself.
  while (i < g.size() && g[i].inizio < separato + forma) occupato[i++] = true;
  return i;
}

// The cue before the row [primo, fine); nothing when the row names a street, a building or an
// institution.
std::optional<Spunto> Analisi::spunto_della_fila(std::vector<Gettone>& g, std::size_t primo,
                                                 std::size_t fine) {
  bool da_titolo = false;
  bool da_saluto = false;
  if (primo > 0 && (g[primo].separatore == Separatore::Spazio || g[primo].separatore == Separatore::Punto)) {
    // Not after a full stop when the title is written out ("il Papa. Magari", "Grazie,
    // signora. Siamo"), nor on a word with an elided preposition ("la Regina d'Olanda").
    da_titolo = titolo(g, primo - 1) && !g[primo].elisione &&
                !(g[primo].separatore == Separatore::Punto && di(g[primo - 1], R_PER_ESTESO));
    da_saluto = g[primo].separatore == Separatore::Spazio && saluto(g, primo - 1);
    if (g[primo].separatore == Separatore::Punto && !da_titolo) da_saluto = false;
  }
  if ((primo > 0 && g[primo].separatore == Separatore::Spazio && di(g[primo - 1], R_BLOCCO)) ||
      cosa_col_nome(g, primo, fine))
    return std::nullopt;
  // On an attribution line, the author's name also stands after "di", "da", "by" ("-- Scheda
  // di Anna Neri") and in parentheses ("-- Il Mago (Anna Neri)"); after a title or a role "di"
  // says whose or of what the office is ("-- citando un agente di Valverde").
  const bool d_autore = g[primo].riga_di_attribuzione &&
                        (g[primo].dentro_parentesi || congiunzione_prima(g, primo) ||
                         (primo > 0 && g[primo].separatore == Separatore::Spazio &&
                          di(g[primo - 1], R_AUTORE) &&
                          !(primo > 1 && (di(g[primo - 2], R_TITOLO) || ruolo(g[primo - 2])))));
  // Who speaks stands after a verb of saying or right before it ("Neri rispose"), not at the
  // start of a sentence, where an ordinary word may stand before one too.
  const bool dopo_un_verbo =
      (primo > 0 && g[primo].separatore == Separatore::Spazio && di(g[primo - 1], R_VERBO)) ||
      (!g[primo].inizio_frase && fine < g.size() && g[fine].separatore == Separatore::Spazio &&
       g[fine].forma == Forma::Minuscola && di(g[fine], R_VERBO));
  const bool dopo_parentela = primo > 0 && g[primo].separatore == Separatore::Spazio &&
                              g[primo - 1].forma == Forma::Minuscola && di(g[primo - 1], R_PARENTELA);
  return g[primo].attribuzione || d_autore || battuta(g, primo, fine) ? Spunto::Attribuzione
         : da_titolo                                                  ? Spunto::Titolo
         : da_saluto                                                  ? Spunto::Saluto
         : dopo_un_verbo                                              ? Spunto::Verbo
         : dopo_parentela                                             ? Spunto::Parentela
         : apposizione(g, primo, fine)                                ? Spunto::Apposizione
                                                                      : Spunto::Nessuno;
}

// Takes back the persons found from `prima` on in the row that opens at `primo` when its place
// says they name a thing.
void Analisi::togli_cose(std::vector<Gettone>& g, std::size_t primo, Spunto spunto, std::size_t prima,
                         std::vector<Intervallo>& nomi) {
  // On an attribution line the comma after the author's name opens the source: a row there with
  // no cue is a person only when its last word is a listed surname ("-- Tom Duff, Bell Labs").
  bool dopo_l_autore = false;
  if (spunto == Spunto::Nessuno && nomi.size() > prima && g[primo].riga_di_attribuzione &&
      g[primo].separatore == Separatore::Virgola) {
    for (std::size_t k = 0; k < prima && !dopo_l_autore; ++k)
      dopo_l_autore = nomi[k].ultimo == primo && g[nomi[k].primo].attribuzione;
  }
  // After an article, alone or joined to a preposition, a given name of another language only and
  // a word no list gives as a surname name a thing or a place, as a person's name takes no
  // article: "la Royal Accademy", "il Bell Labs", "della Zelda Zorbair" (not "la Mary Smith", with
  // a listed surname).
  const bool dopo_articolo = spunto == Spunto::Nessuno && nomi.size() > prima && primo > 0 &&
                             g[primo].separatore == Separatore::Spazio &&
                             g[primo - 1].forma == Forma::Minuscola &&
                             di(g[primo - 1], static_cast<Regola>(R_ARTICOLO | R_ARTICOLATA));
  if (dopo_l_autore || dopo_articolo) {
    std::size_t tenuti = prima;
    for (std::size_t k = prima; k < nomi.size(); ++k) {
      const Intervallo n = nomi[k];
      const bool cosa = (dopo_l_autore && !cognome(g[n.ultimo - 1])) ||
                        (dopo_articolo && n.primo == primo && n.ultimo == primo + 2 &&
                         (classi(g[primo]) & (NOME | NOME_ESTERO | COGNOME)) == NOME_ESTERO &&
                         (classi(g[primo + 1]) & COGNOME) == 0);
      if (!cosa) nomi[tenuti++] = n;
    }
    nomi.resize(tenuti);
  }
}

// A row that is a name only beside another: "Rosa e Mario Rossi", "Rossi, Bianchi e Mario
// Verdi" once one of them is a full name.
void Analisi::vicini_di_nomi(std::vector<Gettone>& g, std::vector<Intervallo>& nomi,
                             std::vector<Intervallo>& file_senza_nome) {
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
      // Nor a place after a word that leads to one: "il giudice di Valverde, Anna Neri".
      if (fila->primo > 0 && g[fila->primo].separatore == Separatore::Spazio &&
          g[fila->primo - 1].forma == Forma::Minuscola && di(g[fila->primo - 1], R_PREPOSIZIONE) &&
          (classi(g[fila->primo]) & LUOGO) != 0)
        vicino = false;
      // A word no list knows, alone, in a list of names: "Neri, Kovalenko e Bianchi".
      const bool ignota_sola = fila->ultimo - fila->primo == 1 && !g[fila->primo].inizio_frase &&
                               ignota(g[fila->primo]) && g[fila->primo].fine - g[fila->primo].inizio >= 3;
      const bool di_nome = fila->ultimo - fila->primo <= 3 && g[fila->primo].forma == Forma::Iniziale &&
                           (nome(g[fila->primo]) || cognome(g[fila->primo]) || ignota_sola);
      if (vicino && di_nome) {
        // Such a word still counts as said in running text, as it would alone (see candidati_soli).
        Gettone& parola = g[fila->primo];
        if (ignota_sola && parola.fine - parola.inizio >= 6 && in_prosa(g, fila->primo) &&
            in_prosa_.size() < MASSIMO_CANDIDATI)
          conta_in_prosa(chiave(parola));
        nomi.push_back(*fila);
        fila = file_senza_nome.erase(fila);
        cambiato = true;
      } else {
        ++fila;
      }
    }
  }
}

// A short run of words of another script in parentheses right after a name found is the same
// name as that script writes it: "Ahmed Karim (أحمد كريم)", "Ivan Petrov (Иван Петров)".
void Analisi::in_altra_scrittura(std::vector<Gettone>& g, std::vector<Intervallo>& nomi) {
  const std::size_t trovati = nomi.size();
  for (std::size_t n = 0; n < trovati; ++n) {
    const std::size_t primo = nomi[n].ultimo;
    if (primo >= g.size() || !g[primo].dentro_parentesi || !non_latina(g[primo])) continue;
    std::size_t fine = primo + 1;
    while (fine < g.size() && fine - primo < 4 && g[fine].separatore == Separatore::Spazio &&
           non_latina(g[fine]))
      ++fine;
    const std::size_t dopo = testo_.find_first_not_of(" \t", g[fine - 1].fine);
    if (dopo != std::string_view::npos && testo_[dopo] == ')') nomi.push_back({primo, fine});
  }
}

// Lone words of the rows with no name that a full name elsewhere in the text may vouch for.
void Analisi::candidati_soli(std::vector<Gettone>& g, const std::vector<Intervallo>& file_senza_nome) {
  for (const Intervallo& fila : file_senza_nome) {
    if (candidati_.size() >= MASSIMO_CANDIDATI) break;
    // A word unknown to the lists before the surname of a full name found elsewhere is that
    // person's given name: "Carcarlo Pravettoni" beside "C. Pravettoni" (an ordinary word may open
    // the row: "Ritorna Carcarlo Pravettoni").
    std::size_t da = fila.primo;
    if (fila.ultimo - fila.primo == 3 && comune(g[da])) ++da;
    if (fila.ultimo - da == 2 && g[da].forma == Forma::Iniziale && g[da + 1].forma == Forma::Iniziale &&
        !comune(g[da]) && !comune(g[da + 1]) && (classi(g[da]) & LUOGO) == 0) {
      nuovo_candidato({g[da].inizio, g[da + 1].fine, chiave(g[da + 1]), true});
      continue;
    }
    // An ordinary word that opens the sentence is no part of the word after it: "Oggi Kovalenko".
    da = fila.primo;
    if (fila.ultimo - da == 2 && g[da].inizio_frase && comune(g[da]) && !nome(g[da]) && !cognome(g[da])) ++da;
    if (fila.ultimo - da != 1 || g[da].forma != Forma::Iniziale) continue;
    Gettone& parola = g[da];
    // A place or a thing by the article before it stays one beside a full name of its word.
    if (luogo_dopo_articolo(g, da)) continue;
    // A word no list knows is vouched for only as the surname of a full name: "Kovalenko" after
    // "Ivan Kovalenko".
    if (nome(parola) || cognome(parola)) {
      // A listed name that is an ordinary word too, written twice with a capital in running
      // text, is the name there: the heroine "Alba" of a novel.
      const bool di_prosa = (classi(parola) & LUOGO) == 0 && parola.fine - parola.inizio >= 4;
      nuovo_candidato({parola.inizio, parola.fine, chiave(parola), false, di_prosa});
      const bool a_meta_frase =
          da > 0 && !parola.inizio_frase && !parola.elisione && parola.citazione == 0 &&
          g[da - 1].forma == Forma::Minuscola &&
          !di(g[da - 1], static_cast<Regola>(R_PREPOSIZIONE | R_BLOCCO | R_ARTICOLO | R_ARTICOLATA));
      if (di_prosa && a_meta_frase && in_prosa_.size() < MASSIMO_CANDIDATI) conta_in_prosa(chiave(parola));
    } else if (ignota(parola) && parola.fine - parola.inizio >= 3) {
      nuovo_candidato({parola.inizio, parola.fine, chiave(parola), true, true});
      if (parola.fine - parola.inizio >= 6 && in_prosa(g, da) && in_prosa_.size() < MASSIMO_CANDIDATI)
        conta_in_prosa(chiave(parola));
    }
  }
}

std::optional<std::vector<Entita>> Analisi::risultato() {
  if (troppe_) return std::nullopt;
  std::sort(entita_.begin(), entita_.end(),
            [](const Entita& a, const Entita& b) { return a.inizio < b.inizio; });
  std::vector<Entita> aggiunte;
  for (const Candidato& candidato : candidati_) {
    const auto volte = candidato.ignota ? in_prosa_.find(candidato.chiave) : in_prosa_.end();
    const bool ripetuta = volte != in_prosa_.end() && volte->second >= 2;
    if (!ripetuta && !(candidato.indiziata && indiziata(candidato.chiave)) &&
        !(candidato.personaggio && personaggio(candidato.chiave)) &&
        !(candidato.di_cognome ? cognomi_noti_ : pezzi_noti_).contains(candidato.chiave))
      continue;
    // A place found on the same word gives way to the person, unless only a given name of a full
    // name vouches for it: "Italia Zorbetti" is a person, "in Italia" the country.
    auto sopra = std::lower_bound(entita_.begin(), entita_.end(), candidato.inizio,
                                  [](const Entita& e, std::size_t pos) { return e.inizio < pos; });
    if (sopra != entita_.end() && sopra->inizio == candidato.inizio) {
      if (sopra->etichetta != "LOC") continue;
      if (!candidato.di_cognome && !ripetuta && !cognomi_noti_.contains(candidato.chiave)) continue;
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

}  // namespace mirvessa::ner::lettura
