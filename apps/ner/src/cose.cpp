// Things, places and bodies named like persons: a row after a noun that says what it names ("la
// scala Zorbetti", "l'uragano Zelda", "il santuario di Minerva", "la squadra Zorbetti"), and a place
// that is a given name too before a word of the place's ("Valverde Centro").
#include <array>

#include "analisi.h"

namespace mirvessa::ner::lettura {

namespace {

// Nouns right before a row that is then the name of a thing all through the text, never a
// person's: scales, storms, diseases and ships named after someone or with a given name ("la scala
// Zorbetti", "l'uragano Zelda"); also right before the noun and a comma ("Zelda, l'uragano che").
constexpr std::array<std::string_view, 14> COSE_COL_NOME = {
    "scala",    "uragano", "ciclone", "tifone",    "tempesta", "perturbazione", "virus",
    "sindrome", "morbo",   "nave",    "traghetto", "yacht",    "veliero",       "piroscafo"};
// Nouns of firms and teams right before a row that is then their name; a person's name elsewhere.
constexpr std::array<std::string_view, 18> ENTI_COL_NOME = {
    "squadra",     "club",    "gruppo",    "azienda",   "società",   "ditta",
    "marca",       "marchio", "compagnia", "holding",   "scuderia",  "consorzio",
    "cooperativa", "agenzia", "impresa",   "industria", "industrie", "editrice"};
// Nouns of places and buildings before "di" and a row that is then their name, or the saint or
// god they are named after, not a person in the text: "il santuario di Minerva", "la città di
// Valverde".
constexpr std::array<std::string_view, 24> LUOGHI_DI = {
    "santuario", "tempio", "basilica",  "chiesa",     "cattedrale", "duomo",   "convento",  "monastero",
    "abbazia",   "pieve",  "oratorio",  "parrocchia", "cappella",   "città",   "provincia", "regione",
    "comune",    "paese",  "villaggio", "isola",      "quartiere",  "diocesi", "valle",     "lago"};
// The masculine articles, alone or joined to a preposition.
constexpr std::array<std::string_view, 14> MASCHILI = {
    "il", "lo", "del", "dello", "al", "allo", "dal", "dallo", "nel", "nello", "sul", "sullo", "col", "pel"};
constexpr std::array<std::string_view, 7> DI = {"di", "de", "del", "della", "dello", "dei", "degli"};

}  // namespace

// Keeps the row [primo, fine) as the name of a thing of the text: a person found with that name is
// the thing (see risultato).
void Analisi::nome_di_cosa(std::vector<Gettone>& g, std::size_t primo, std::size_t fine) {
  if (fine - primo > MASSIMO_PAROLE_NOME || testate_.size() >= MASSIMO_CANDIDATI) return;
  std::string chiave_cosa;
  for (std::size_t k = primo; k < fine; ++k) {
    if (k > primo) chiave_cosa.push_back(' ');
    chiave_cosa.append(chiave(g[k]));
  }
  nuova_testata(std::move(chiave_cosa));
}

// Whether the row [primo, fine) names a thing, a body or a place by the noun or the article before
// it, or by the noun of a thing after it and a comma.
bool Analisi::cosa_col_nome(std::vector<Gettone>& g, std::size_t primo, std::size_t fine) {
  if (fine + 1 < g.size() && g[fine].separatore == Separatore::Virgola && g[fine].forma == Forma::Minuscola) {
    const bool eliso = articolo_eliso(g[fine]);
    const std::size_t nome_cosa = eliso ? fine : fine + 1;
    if ((eliso || di(g[fine], R_ARTICOLO)) && g[nome_cosa].forma == Forma::Minuscola &&
        in(chiave(g[nome_cosa]), COSE_COL_NOME)) {
      nome_di_cosa(g, primo, fine);
      return true;
    }
  }
  // The noun opening the row, as a heading writes it: "Uragano Zelda: ..." ("la Scala" is a
  // theatre too).
  if (fine - primo == 2 && g[primo].forma == Forma::Iniziale && chiave(g[primo]) != "scala" &&
      in(chiave(g[primo]), COSE_COL_NOME)) {
    nome_di_cosa(g, primo + 1, fine);
    return true;
  }
  if (fine - primo == 1 && nome_dopo_l_eliso(g[primo])) return true;
  if (primo == 0 || g[primo].separatore != Separatore::Spazio || g[primo].elisione) return false;
  Gettone& prima = g[primo - 1];
  if (prima.forma != Forma::Minuscola) return false;
  if (fine - primo == 1 && nome_dopo_articolo(g, primo)) return true;
  if (in(chiave(prima), COSE_COL_NOME)) {
    nome_di_cosa(g, primo, fine);
    return true;
  }
  // A person may stand after the noun of a team as its member or coach: "ha lasciato la squadra
  // Anna Neri".
  if (in(chiave(prima), ENTI_COL_NOME))
    return !(primo + 1 < g.size() && g[primo + 1].separatore == Separatore::Spazio &&
             maiuscolo_o_iniziale(g[primo + 1]) && (classi(g[primo]) & NOME) != 0);
  return primo >= 2 && in(chiave(prima), DI) && prima.separatore == Separatore::Spazio &&
         g[primo - 2].forma == Forma::Minuscola && in(chiave(g[primo - 2]), LUOGHI_DI);
}

// Whether the word is a given name, no surname, right after an elided article joined to a
// preposition ("dell'Zelda", "all'Zelda", "nell'Zelda"): a thing, a faith or a place.
bool Analisi::nome_dopo_l_eliso(Gettone& parola) {
  if (!parola.elisione || parola.forma != Forma::Iniziale || !nome(parola) || cognome(parola)) return false;
  const std::optional<std::size_t> apostrofo = prima_dell_apostrofo(parola);
  if (!apostrofo) return false;
  const std::size_t pos = *apostrofo;
  // "l'" alone goes before a woman's name in colloquial prose ("l'Anna"), joined to a preposition
  // hardly ever.
  return pos >= 3 && (testo_[pos - 1] == 'l' || testo_[pos - 1] == 'L') &&
         lettera_ascii(static_cast<unsigned char>(testo_[pos - 2])) &&
         lettera_ascii(static_cast<unsigned char>(testo_[pos - 3]));
}

// Whether the given name alone at `primo`, no surname, reads after the article before it as a place
// or a thing: a place that is a given name too after any article ("della Valverde"), any given name
// after a masculine one ("il Zelda" is a team, a work or a place; older prose's article goes before
// a surname).
bool Analisi::nome_dopo_articolo(std::vector<Gettone>& g, std::size_t primo) {
  Gettone& parola = g[primo];
  if (!nome(parola) || cognome(parola) || parola.forma != Forma::Iniziale) return false;
  const std::string& articolo = chiave(g[primo - 1]);
  if (in(articolo, MASCHILI)) return true;
  return (classi(parola) & LUOGO) != 0 && di(g[primo - 1], static_cast<Regola>(R_ARTICOLO | R_ARTICOLATA));
}

// Whether the word alone at `indice` is a listed place after an article, a preposition joined to
// one, an elided one or "in" ("della Valverde", "in Valverde"; not "scrisse a Valverde", a surname
// too), or a given name after a masculine article: the place or the thing, even where the text has
// a full name of that word.
bool Analisi::luogo_dopo_articolo(std::vector<Gettone>& g, std::size_t indice) {
  Gettone& parola = g[indice];
  if (indice == 0 || parola.forma != Forma::Iniziale) return false;
  if (parola.separatore == Separatore::Spazio && nome_dopo_articolo(g, indice)) return true;
  if ((classi(parola) & LUOGO) == 0) return false;
  if (parola.elisione) return true;
  if (parola.separatore != Separatore::Spazio || g[indice - 1].forma != Forma::Minuscola) return false;
  return di(g[indice - 1], static_cast<Regola>(R_ARTICOLO | R_ARTICOLATA)) || chiave(g[indice - 1]) == "in";
}

// Whether the word after the place at `da` that is a given name too reads as a word of the place's
// or of a thing named after it, the place after a preposition, an article or a capitalised word, or
// at the start of a sentence: an ordinary word, a word of the rules' lists, a short one, one in
// capitals, or any word after "in" or "a" ("di Valverde Centro", "Valverde TPL", "in Valverde
// Zorbix"; not "ucciso Giustino Zorbetti").
bool Analisi::luogo_con_altro(std::vector<Gettone>& g, std::size_t da, Gettone& parola) {
  const bool unito = da > 0 && g[da].separatore == Separatore::Spazio;
  const bool articolo =
      unito && di(g[da - 1], static_cast<Regola>(R_PREPOSIZIONE | R_ARTICOLATA | R_ARTICOLO));
  const bool preposizione = g[da].elisione || articolo;
  const bool dopo_maiuscola = unito && maiuscolo_o_iniziale(g[da - 1]);
  if (!preposizione && !g[da].inizio_frase && !dopo_maiuscola) return false;
  if (comune(parola) || regole(parola) != 0 || parola.fine - parola.inizio <= 3 ||
      parola.forma == Forma::Maiuscola)
    return true;
  if (!articolo || g[da].elisione) return false;
  const std::string& prima = chiave(g[da - 1]);
  return prima == "in" || prima == "a" || prima == "ad";
}

}  // namespace mirvessa::ner::lettura
