// The persons of a row of capitalised words.
#include <algorithm>
#include <array>

#include "analisi.h"
#include "detection/generic_ner.h"

namespace mirvessa::ner::lettura {

// Whether tokens [da, a) begin with given names followed by a surname; `fine` is then the token
// after the name.
bool Analisi::nome_pieno(std::vector<Gettone>& g, std::size_t da, std::size_t a, std::size_t& fine) {
  std::size_t dati = 0;
  bool uno_forte = false;
  while (da + dati < a && dati < 3 && !particella(g[da + dati]) && nome(g[da + dati])) {
    // A given name that is also a place ("Italia", "Virginia") vouches for no word after it.
    uno_forte = uno_forte || (forte(g[da + dati]) && (classi(g[da + dati]) & LUOGO) == 0);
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
  // A particle written with a capital is part of the surname: "Mario Di Trani".
  const bool provenienza = cognome_da < a && cognome_da > da + dati && !cognome(g[cognome_da]) &&
                           (classi(g[cognome_da]) & LUOGO) != 0 &&
                           g[cognome_da - 1].forma == Forma::Minuscola;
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
    // A given name that is an ordinary word too goes with a word no list knows as its surname:
    // "Rosa Kovalenko"; not at the start of a sentence, where an ordinary word is capitalised too.
    const bool cognome_ignoto = !g[da].inizio_frase && cognome_da == da + dati &&
                                parola.forma == Forma::Iniziale && ignota(parola) &&
                                parola.fine - parola.inizio >= 3 && !maiuscola_dentro(parola);
    if (tutto_maiuscolo ? !(uno_forte && noto) : !(uno_forte || noto || cognome_ignoto)) return false;
    if (!noto && (classi(parola) & LUOGO) != 0 && comune(parola)) return false;
    // A place that is a given name too, before a word of the place's, is no person: see cose.cpp.
    if (!noto && dati == 1 && (classi(g[da]) & LUOGO) != 0 && luogo_con_altro(g, da, parola)) return false;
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
    if (!cognome(ultimo) && (classi(g[da]) & LUOGO) != 0 && luogo_con_altro(g, da, ultimo)) return false;
    fine = da + dati;
    return true;
  }
  return false;
}

bool Analisi::numero_di_regno(Gettone& gettone) {
  if (gettone.forma == Forma::Lettera) {
    const std::string& lettera = chiave(gettone);
    return !gettone.punto_dopo && (lettera == "i" || lettera == "v" || lettera == "x");
  }
  return gettone.forma == Forma::Maiuscola && detection::numero_romano(chiave(gettone));
}

namespace {

// Participles of naming: what they name may be a pet, a thing or a character ("un cane chiamato
// Zorvan Kowalczuk").
constexpr std::array<std::string_view, 12> NOMINATI = {
    "chiamato",   "chiamata",   "chiamati",   "chiamate",    "denominato",  "denominata",
    "intitolato", "intitolata", "battezzato", "battezzata", "ribattezzato", "ribattezzata"};

}  // namespace

// Whether the lower-case word before the row at `da` says the row names a thing: a noun after an
// article that is no role and no kinship ("il linguaggio Zorvan Wirth"; not "il rapper Zorvan
// Kowalczuk", "il fratello Pegrin Wasilewski"), or a participle of naming.
bool Analisi::cosa_prima(std::vector<Gettone>& g, std::size_t da) {
  if (da < 2 || g[da - 1].separatore != Separatore::Spazio) return false;
  Gettone& nome_comune = g[da - 1];
  if (in(chiave(nome_comune), NOMINATI)) return true;
  const bool dopo_articolo = nome_comune.elisione ||
                             (g[da - 2].forma == Forma::Minuscola &&
                              di(g[da - 2], static_cast<Regola>(R_ARTICOLO | R_ARTICOLATA)));
  return dopo_articolo && !ruolo(nome_comune) && !di(nome_comune, R_PARENTELA);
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
  // The row of an apposition has been read as a name already.
  if (spunto == Spunto::Apposizione) {
    nomi.push_back({inizio_apposizione(g, primo, ultimo), ultimo});
    return;
  }
  if (spunto == Spunto::Ruolo && dopo_un_ruolo(g, primo, ultimo, nomi)) return;
  if (spunto == Spunto::Nessuno && dopo_articolo(g, primo, ultimo)) {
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
    dopo_titolo_o_saluto(g, iniziali, primo, ultimo, spunto, nomi);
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
  const std::size_t prima = nomi.size();
  nomi_nella_fila(g, iniziali, primo, ultimo, nomi);
  if (nomi.size() == prima && spunto == Spunto::Nessuno && iniziali == primo)
    cognome_da_solo(g, primo, ultimo, nomi);
}

// Whether the word at `indice` stands in running text: not at the start of a sentence, with
// lower-case words on both sides, no preposition before it ("a Kharkiv", "per Zalando"), no list
// or quotation around it ("Oca, Lupa, Civetta"). A word no list knows said twice there is a
// person's more often than a thing's.
bool Analisi::in_prosa(std::vector<Gettone>& g, std::size_t indice) {
  const std::size_t dopo = indice + 1;
  return indice > 0 && !g[indice].inizio_frase && !g[indice].elisione && g[indice].citazione == 0 &&
         g[indice].separatore == Separatore::Spazio && g[indice - 1].forma == Forma::Minuscola &&
         !di(g[indice - 1], static_cast<Regola>(R_PREPOSIZIONE | R_BLOCCO | R_ARTICOLO | R_ARTICOLATA)) &&
         dopo < g.size() && g[dopo].separatore == Separatore::Spazio && g[dopo].forma == Forma::Minuscola;
}

// Whether tokens [da, fine) are a listed place, their keys joined by single spaces.
bool Analisi::luogo_di_piu_parole(std::vector<Gettone>& g, std::size_t da, std::size_t fine) {
  if (fine - da < 2 || (classi(g[da]) & INIZIO_LUOGO) == 0) return false;
  std::string chiave_luogo = chiave(g[da]);
  for (std::size_t k = da + 1; k < fine; ++k) {
    chiave_luogo += ' ';
    chiave_luogo += chiave(g[k]);
  }
  return (lessico_.classi(chiave_luogo) & LUOGO) != 0;
}

// A surname alone in the middle of a sentence: a capitalised particle and a word that is no place
// ("De Gasperi", "Di Pietro"), or a listed surname that is no ordinary word, place or given name
// ("Giolitti"); not after an article, which makes it a thing ("la Ferrari"), nor at the start of
// a sentence, where any word is capitalised.
// A capitalised particle and a word that is no place nor given name ("De Zorbettis"), in the middle
// of a sentence; "De", which is no Italian word alone, also at its start and in capitals ("DE
// ZORBETTIS").
bool Analisi::particella_e_cognome(std::vector<Gettone>& g, std::size_t primo) {
  Gettone& parola = g[primo];
  Gettone& dopo = g[primo + 1];
  if (parola.elisione || !particella(parola) || di(parola, R_ARTICOLO) || dopo.fine - dopo.inizio < 3 ||
      (classi(dopo) & LUOGO) != 0 || nome(dopo))
    return false;
  if (parola.forma == Forma::Iniziale && dopo.forma == Forma::Iniziale && !parola.inizio_frase) return true;
  const bool maiuscole = parola.forma == Forma::Maiuscola && dopo.forma == Forma::Maiuscola;
  return chiave(parola) == "de" && (maiuscole || (parola.forma == Forma::Iniziale && dopo.forma == Forma::Iniziale));
}

void Analisi::cognome_da_solo(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo,
                              std::vector<Intervallo>& nomi) {
  Gettone& parola = g[primo];
  if (primo > 0 && g[primo].separatore == Separatore::Spazio &&
      di(g[primo - 1], static_cast<Regola>(R_ARTICOLO | R_ARTICOLATA)))
    return;
  if (ultimo - primo == 2 && particella_e_cognome(g, primo)) {
    nomi.push_back({primo, ultimo});
    return;
  }
  if (parola.inizio_frase || parola.elisione || parola.forma != Forma::Iniziale) return;
  if (ultimo - primo != 1 || parola.fine - parola.inizio < 4 || maiuscola_dentro(parola)) return;
  // A plural word before a surname that ends as a plural does agrees with it as with a noun: "gli
  // antichi Galli", "questi Ricci".
  const bool plurale = primo > 0 && g[primo - 1].forma == Forma::Minuscola &&
                       chiave(g[primo - 1]).size() >= 4 && chiave(g[primo - 1]).ends_with('i') &&
                       chiave(parola).ends_with('i') &&
                       !di(g[primo - 1], static_cast<Regola>(R_PREPOSIZIONE | R_CONNETTIVO));
  if (!plurale && cognome(parola) && !comune(parola) && (classi(parola) & (LUOGO | NOME | NOME_ESTERO)) == 0)
    nomi.push_back({primo, ultimo});
}

// The name after a title or a greeting: the row from the initials at `iniziali` (its first word
// at `primo`), up to four words.
void Analisi::dopo_titolo_o_saluto(std::vector<Gettone>& g, std::size_t iniziali, std::size_t primo,
                                   std::size_t ultimo, Spunto spunto, std::vector<Intervallo>& nomi) {
  // A title written out before an ordinary word or a nationality names no one: "Professore
  // Inglese", "Professore Ordinario". An abbreviated one ("sig. Sole") is a name's.
  // Written in lower case inside a sentence, the title is running prose's and the capital of the
  // word after it is a name's: "l'onorevole Pietra", "il signor Vicini"; an office after it is no
  // name ("signor Presidente").
  const bool per_esteso = spunto == Spunto::Titolo && iniziali > 0 && !g[iniziali - 1].punto_dopo;
  const bool titolo_nella_prosa = per_esteso && g[iniziali - 1].forma == Forma::Minuscola &&
                                  !g[primo].inizio_frase && !ruolo(g[primo]) && regole(g[primo]) == 0;
  if (per_esteso && !titolo_nella_prosa && primo == iniziali && comune(g[primo]) && !nome(g[primo]) &&
      !cognome(g[primo]))
    return;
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
    nuovo_cognome_noto(chiave(g[primo]));
}

// The persons of a row with no cue before it, its first word at `primo` after the initials that
// open it at `iniziali`.
void Analisi::nomi_nella_fila(std::vector<Gettone>& g, std::size_t iniziali, std::size_t primo,
                              std::size_t ultimo, std::vector<Intervallo>& nomi) {
  // A listed place of several words holds no name: "Bellaria Igea Marina".
  if (luogo_di_piu_parole(g, primo, ultimo)) return;
  for (std::size_t da = primo; da < ultimo;) {
    // Given names and the regnal number that ends the row: "Arduino Tancredi II", "Adalberto I";
    // the number vouches for a given name that is an ordinary word too ("Costante IX").
    std::size_t dati = 0;
    while (da + dati + 1 < ultimo && dati < 2 && g[da + dati].forma == Forma::Iniziale && nome(g[da + dati]))
      ++dati;
    if (dati > 0 && da + dati + 1 == ultimo && numero_di_regno(g[da + dati])) {
      nomi.push_back({da == primo ? iniziali : da, ultimo});
      break;
    }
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
      // A listed place of several words is no person: "Costa Rica", "Santa Margherita Ligure".
      if (luogo_di_piu_parole(g, da, fine)) {
        da = fine;
        continue;
      }
      nomi.push_back({da == primo ? iniziali : da, fine});
      da = fine;
      continue;
    }
    // A word no list knows before a listed surname or foreign given name, the whole row, in the
    // middle of running prose: a given name of another language, "Zorvan Kowalczuk", "Pegrin Wasilewski"
    // (not a listed place of two words, nor after an article or a thing's noun, which make the row
    // a thing's name: "il linguaggio Zorvan Wirth"; nor before a number, a model's: "Zorvan
    // Newton 200").
    if (da == primo && da + 2 == ultimo && !g[da].inizio_frase && g[da].forma == Forma::Iniziale &&
        !cifra_dopo(g[da + 1].fine) &&
        g[da + 1].forma == Forma::Iniziale && ignota(g[da]) && g[da].fine - g[da].inizio >= 3 &&
        !maiuscola_dentro(g[da]) && !maiuscola_dentro(g[da + 1]) &&
        (classi(g[da + 1]) & (COGNOME | NOME_ESTERO)) != 0 && !comune(g[da + 1]) &&
        (classi(g[da + 1]) & LUOGO) == 0 && da > 0 &&
        (g[da].separatore == Separatore::Virgola ||
         (g[da].separatore == Separatore::Spazio && g[da - 1].forma == Forma::Minuscola &&
          !di(g[da - 1], static_cast<Regola>(R_ARTICOLO | R_ARTICOLATA | R_BLOCCO)) &&
          !cosa_prima(g, da))) &&
        !luogo_di_piu_parole(g, da, ultimo)) {
      nomi.push_back({iniziali, ultimo});
      break;
    }
    // Surname then given name, as in lists and forms: "Rossi Mario", "ROSSI Mario", and in the
    // middle of a sentence a surname no list knows before an Italian given name ("c'è Caviani
    // Enrico").
    if (da + 2 == ultimo && forte(g[da + 1]) && g[da + 1].forma == Forma::Iniziale &&
        maiuscolo_o_iniziale(g[da]) && !particella(g[da]) &&
        (cognome(g[da]) || (g[da].forma == Forma::Maiuscola && !comune(g[da]) && !numero_di_regno(g[da])) ||
         (g[da].forma == Forma::Iniziale && !g[da].inizio_frase && classi(g[da]) == 0 && regole(g[da]) == 0 &&
          g[da].fine - g[da].inizio >= 3 && (classi(g[da + 1]) & NOME) != 0))) {
      if (!luogo_di_piu_parole(g, da, da + 2)) nomi.push_back({da, da + 2});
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
  if (registro_ != nullptr) {
    Aggiunta& aggiunta = registro_->aggiunte.emplace_back();
    aggiunta.tipo = Aggiunta::Tipo::Entita;
    aggiunta.indice = registro_->entita.size();
    registro_->entita.push_back({etichetta, inizio, fine});
  }
}

void Analisi::aggiungi_persona(std::vector<Gettone>& g, Intervallo nome) {
  bool maiuscola = false;
  bool iniziale = false;
  for (std::size_t i = nome.primo; i < nome.ultimo; ++i) {
    maiuscola = maiuscola || g[i].forma == Forma::Maiuscola;
    iniziale = iniziale || g[i].forma == Forma::Iniziale;
    if (nome.ultimo - nome.primo >= 2 && !particella(g[i]) && pezzi_noti_.size() < MASSIMO_CANDIDATI)
      nuovo_pezzo_noto(chiave(g[i]));
  }
  if (nome.ultimo - nome.primo >= 2 && g[nome.ultimo - 1].forma != Forma::Lettera &&
      cognomi_noti_.size() < MASSIMO_CANDIDATI)
    nuovo_cognome_noto(chiave(g[nome.ultimo - 1]));
  // A regnal number after a given name, or after the one word of a name, is the name's: "Gregorio
  // XVII", "Arduino Tancredi II", "Folco VII" (after a surname it is a generation's, "Kelvin
  // Throop III", and stays out, as the annotated quotations want).
  if (nome.ultimo - nome.primo >= 2 && g[nome.ultimo - 1].forma == Forma::Maiuscola &&
      g[nome.ultimo - 2].forma == Forma::Iniziale &&
      (this->nome(g[nome.ultimo - 2]) || nome.ultimo - nome.primo == 2) && numero_di_regno(g[nome.ultimo - 1])) {
    maiuscola = false;
    for (std::size_t i = nome.primo; i + 1 < nome.ultimo; ++i)
      maiuscola = maiuscola || g[i].forma == Forma::Maiuscola;
  }
  if (maiuscola && iniziale && !cognome_in_testa(g, nome)) {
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

}  // namespace mirvessa::ner::lettura
