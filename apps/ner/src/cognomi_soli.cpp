// Lone surnames and given names of running prose that no list vouches for ("secondo Kovalenko",
// "Kovalenko ha detto", "con Okafor"): the places a word stands in across the whole text tell
// whether it is a person's. And a listed ordinary word or place that the text gives elsewhere as
// the surname of a full name ("Luca Pietra ... ha detto Pietra").
#include <algorithm>
#include <array>

#include "analisi.h"

namespace mirvessa::ner::lettura {

namespace {

// Words before which a capitalised word is the subject or partner of an act more often than a
// place or a thing: "con Kovalenko", "secondo Okafor", "che Okafor ha detto", "mentre Okafor".
constexpr std::array<std::string_view, 14> PRIMA_DI_UNA_PERSONA = {"con",    "secondo", "che",   "tra", "fra",
                                                                   "contro", "mentre",  "anche", "e",   "ma",
                                                                   "quando", "come",    "sia",   "né"};

// Words right after a subject that acts or speaks: auxiliaries, the clitics that open a verb
// ("Okafor gli disse", "Okafor si fermò"), verbs of saying and of common acts.
constexpr std::array<std::string_view, 52> DOPO_UNA_PERSONA = {
    "ha",     "aveva",   "avrebbe", "avesse",   "abbia",    "ebbe",     "era",     "fu",       "è",
    "sarà",   "sarebbe", "non",     "si",       "lo",       "gli",      "le",      "mi",       "ci",
    "vi",     "ne",      "sta",     "stava",    "disse",    "dice",     "diceva",  "rispose",  "chiese",
    "pensò",  "guardò",  "fece",    "sembrava", "afferma",  "dichiara", "spiega",  "aggiunge", "sostiene",
    "scrive", "scrisse", "parla",   "parlò",    "vince",    "rimase",   "viene",   "venne",    "andò",
    "tornò",  "entrò",   "stesso",  "stessa",   "racconta", "ricorda",  "continua"};

// Nouns of what a person says, does, has or undergoes, after which "di" and a capitalised word
// name whose it is: "la morte di Okafor", "le dichiarazioni di Okafor", "la moglie di Okafor".
constexpr std::array<std::string_view, 58> COSE_DI_UNA_PERSONA = {
    "morte",      "nascita",     "scomparsa",  "funerali",  "dichiarazioni", "dichiarazione", "parole",
    "parola",     "discorso",    "intervista", "lettera",   "lettere",       "decisione",     "volontà",
    "voce",       "favore",      "difesa",     "arresto",   "dimissioni",    "nomina",        "elezione",
    "rielezione", "candidatura", "vittoria",   "sconfitta", "gol",           "rete",          "regime",
    "esercito",   "truppe",      "opera",      "opere",     "libro",         "romanzo",       "biografia",
    "ritratto",   "pensiero",    "idee",       "memorie",   "diario",        "testamento",    "testimonianza",
    "omicidio",   "assassinio",  "uccisione",  "condanna",  "assoluzione",   "avvocato",      "portavoce",
    "amico",      "amici",       "vedova",     "erede",     "successore",    "predecessore",  "allievo",
    "allievi",    "seguaci"};

// Nouns of a political act or body named after its maker or head.
constexpr std::array<std::string_view, 14> ATTI_DI_UNA_PERSONA = {
    "piano",    "progetto",  "interpellanza", "interpellanze", "mozione",  "emendamento", "gabinetto",
    "ministero", "relazione", "proposta",     "lodo",          "dottrina", "governo",     "giunta"};

// Prepositions joined to a masculine singular article.
constexpr std::array<std::string_view, 11> ARTICOLATE_MASCHILI = {"del", "dello", "dal", "dallo", "al", "allo",
                                                                 "nel", "nello", "col", "sul",   "sullo"};

// Words before a family's name: "la famiglia Okafor", "in casa Okafor", "il clan Okafor".
constexpr std::array<std::string_view, 6> FAMIGLIE = {"famiglia", "famiglie", "casa",
                                                      "clan",     "dinastia", "coniugi"};

// Endings of Italian surnames that the plural of an ordinary word rarely has ("Bortolazzini",
// "Zanfretti", "Brovanchi"; "Zarcuso" is none): Italian places are listed, so a word no list knows
// with one of them names a family. Plural nouns of "-zione" and "-sione" end in "-oni" too and are
// left out.
constexpr std::array<std::string_view, 20> FINALI_DI_COGNOME = {
    "ini",  "elli", "etti", "otti",  "atti",  "itti", "ucci", "acci", "azzi", "ozzi",
    "uzzi", "oni",  "ardi", "aldi", "enghi", "anghi", "ighi", "ieri", "chi",  "iani"};

bool forma_di_cognome(std::string_view chiave) {
  if (chiave.ends_with("zioni") || chiave.ends_with("sioni") || chiave.ends_with("gioni")) return false;
  return std::any_of(FINALI_DI_COGNOME.begin(), FINALI_DI_COGNOME.end(), [chiave](std::string_view finale) {
    return chiave.size() > finale.size() + 2 && chiave.ends_with(finale);
  });
}

}  // namespace

// The lone words of the rows with no name: each a candidate, and what stands around it counted
// for its key; the lone words of `nomi` found by the rules of their rows vouch for their keys.
void Analisi::cognomi_soli(std::vector<Gettone>& g, std::vector<Intervallo>& nomi,
                           const std::vector<Intervallo>& file_senza_nome) {
  for (const Intervallo& nome : nomi) {
    if (indizi_.size() >= MASSIMO_CANDIDATI) break;
    if (nome.ultimo - nome.primo == 1 && g[nome.primo].forma == Forma::Iniziale) {
      Indizi trovata;
      trovata.trovata = 1;
      somma_indizi(chiave(g[nome.primo]), trovata);
    }
  }
  for (const Intervallo& fila : file_senza_nome) {
    if (candidati_.size() >= MASSIMO_CANDIDATI || indizi_.size() >= MASSIMO_CANDIDATI) break;
    // An ordinary word that opens the sentence is no part of the word after it: "Poi Okafor".
    std::size_t i = fila.primo;
    if (fila.ultimo - i == 2 && g[i].inizio_frase && comune(g[i]) && !nome(g[i]) && !cognome(g[i])) ++i;
    if (fila.ultimo - i == 1) parola_sola(g, i, i > fila.primo, nomi);
  }
}

// The lone capitalised word at `i` of a row with no name; `apre` when an ordinary word opens the
// sentence before it.
void Analisi::parola_sola(std::vector<Gettone>& g, std::size_t i, bool apre, std::vector<Intervallo>& nomi) {
  Gettone& parola = g[i];
  if (parola.forma != Forma::Iniziale || parola.fine - parola.inizio < 4 || maiuscola_dentro(parola) ||
      parola.citazione != 0)
    return;
  // A full stop and a lower-case word after it make it an abbreviation: "Esercitaz. di Analisi".
  if (parola.punto_dopo && i + 1 < g.size() && g[i + 1].forma == Forma::Minuscola) return;
  const std::uint8_t classe = classi(parola);
  const bool dopo_una_cosa =
      parola.elisione || (i > 0 && g[i].separatore == Separatore::Spazio &&
                          di(g[i - 1], static_cast<Regola>(R_ARTICOLO | R_ARTICOLATA | R_BLOCCO)));
  if ((comune(parola) || (classe & LUOGO) != 0) && (classe & (NOME | NOME_ESTERO | COGNOME)) == 0) {
    // An ordinary word or a place is a person only as the surname of a full name of the text.
    if (!dopo_una_cosa) nuovo_candidato({parola.inizio, parola.fine, chiave(parola), true});
    return;
  }
  // Older prose writes a surname after "il" ("il Bernasconi rispose", "l'Ercolani"): a listed
  // surname that is nothing else is a person there; a firm or a team takes "la", and a number
  // after the word makes it a model ("il Bernasconi 500").
  // So is a word no list knows with an Italian surname's ending after a preposition joined to
  // "il" ("del Bortolazzini", "dal Zanfretti"); after "il" alone it may be a team's.
  const bool solo_cognome =
      cognome(parola) && (classe & ~(COGNOME | RUOLO | INIZIO_LUOGO)) == 0 && regole(parola) == 0;
  const bool ignota_di_cognome = ignota(parola) && forma_di_cognome(chiave(parola));
  if ((solo_cognome || ignota_di_cognome) && !parola.inizio_frase && !cifra_dopo(parola.fine) &&
      ((solo_cognome && dopo_l_articolo_maschile(g, i)) ||
       (ignota_di_cognome && dopo_l_articolata_maschile(g, i)))) {
    nomi.push_back({i, i + 1});
    return;
  }
  // A word no list knows, or a surname or a foreign given name that is nothing else.
  const bool sola =
      ignota(parola) || (regole(parola) == 0 && (classe & ~(COGNOME | NOME_ESTERO | RUOLO | INIZIO_LUOGO)) == 0);
  if (!sola) return;
  // A plan, a bill or a cabinet takes the name of the person who made or leads it: "il progetto
  // Zarkovane", "le interpellanze Okafor", "il gabinetto Brovatsky". A word that ends in an
  // accented vowel there is a thing's coined name ("il progetto Ecocittà").
  if (!dopo_una_cosa && i > 0 && g[i].separatore == Separatore::Spazio && g[i - 1].forma == Forma::Minuscola &&
      in(chiave(g[i - 1]), ATTI_DI_UNA_PERSONA) && !cifra_dopo(parola.fine) &&
      static_cast<unsigned char>(chiave(parola).back()) < 0x80) {
    nomi.push_back({i, i + 1});
    return;
  }
  accanto_a_un_altra(g, i);
  Indizi indizi;
  if (dopo_una_cosa)
    ++indizi.cosa;
  else if (apre)
    indizi.dopo += dopo_un_soggetto(g, i);
  else
    conta_il_posto(g, i, indizi);
  somma_indizi(chiave(parola), indizi);
  nuovo_candidato({parola.inizio, parola.fine, chiave(parola), true, false, true});
}

// Notes the lone word at `i` beside the lone word before it in a list: "Okafor, Zarkovane",
// "Okafor e Zarkovane".
void Analisi::accanto_a_un_altra(std::vector<Gettone>& g, std::size_t i) {
  // On an attribution line the comma after the author opens the source ("-- Anna Neri, Tesi").
  if (accanto_.size() >= MASSIMO_CANDIDATI || i == 0 || g[i].riga_di_attribuzione) return;
  std::size_t prima = i - 1;
  if (g[i].separatore == Separatore::Spazio && (chiave(g[prima]) == "e" || chiave(g[prima]) == "ed") &&
      g[prima].forma == Forma::Minuscola && prima > 0 && g[prima].separatore == Separatore::Spazio)
    --prima;
  else if (g[i].separatore != Separatore::Virgola)
    return;
  Gettone& altra = g[prima];
  const bool sola = altra.forma == Forma::Iniziale && (prima == 0 || !maiuscolo_o_iniziale(g[prima - 1]) ||
                                                       g[prima].separatore != Separatore::Spazio);
  if (!sola || chiave(altra) == chiave(g[i])) return;
  nuovo_accanto(chiave(altra), chiave(g[i]));
}

// Whether a digit follows the blanks after `pos`.
bool Analisi::cifra_dopo(std::size_t pos) const {
  const std::size_t dopo = testo_.find_first_not_of(" \t", pos);
  return dopo != std::string_view::npos && testo_[dopo] >= '0' && testo_[dopo] <= '9';
}

// Whether a preposition joined to "il" or "lo" stands right before the word at `i`: "del", "dal".
bool Analisi::dopo_l_articolata_maschile(std::vector<Gettone>& g, std::size_t i) {
  return i > 0 && g[i].separatore == Separatore::Spazio && g[i - 1].forma == Forma::Minuscola &&
         in(chiave(g[i - 1]), ARTICOLATE_MASCHILI);
}

// Whether "il", "lo" or an elided "l'" stands right before the word at `i`.
bool Analisi::dopo_l_articolo_maschile(std::vector<Gettone>& g, std::size_t i) {
  if (g[i].elisione) {
    const std::size_t inizio = g[i].inizio;
    for (std::string_view apostrofo : {std::string_view("'"), std::string_view("\u2019")}) {
      const std::size_t l =
          inizio >= apostrofo.size() + 1 ? inizio - apostrofo.size() - 1 : std::string_view::npos;
      if (l == std::string_view::npos || testo_.substr(l + 1, apostrofo.size()) != apostrofo ||
          (testo_[l] != 'l' && testo_[l] != 'L'))
        continue;
      // The byte before "l'" opens no word: "dell'" and "all'" are no articles.
      const auto prima = static_cast<unsigned char>(l == 0 ? ' ' : testo_[l - 1]);
      return prima < 0x80 && !lettera_ascii(prima);
    }
    return false;
  }
  return i > 0 && g[i].separatore == Separatore::Spazio && g[i - 1].forma == Forma::Minuscola &&
         (chiave(g[i - 1]) == "il" || chiave(g[i - 1]) == "lo");
}

// What the place of the lone word at `i`, in no article's place, says of it.
void Analisi::conta_il_posto(std::vector<Gettone>& g, std::size_t i, Indizi& indizi) {
  if (g[i].inizio_frase) {
    indizi.dopo += dopo_un_soggetto(g, i);
    return;
  }
  if (g[i].separatore == Separatore::Virgola) {
    ++indizi.prosa;
    indizi.dopo += dopo_un_soggetto(g, i);
    return;
  }
  if (g[i].separatore != Separatore::Spazio || g[i - 1].forma != Forma::Minuscola) return;
  const std::string& prima = chiave(g[i - 1]);
  // "e" joins like to like: after a capitalised word it says no more than that word does ("tra
  // Valverde e Okafor"); a person there is read by the rows beside names.
  const bool tra_maiuscole = (prima == "e" || prima == "ed") && i > 1 && maiuscolo_o_iniziale(g[i - 2]);
  if (tra_maiuscole) {
    // Nothing to count before it.
  } else if (in(prima, FAMIGLIE)) {
    ++indizi.di_persona;
  } else if (prima == "di" && i > 1 && g[i - 1].separatore == Separatore::Spazio &&
             g[i - 2].forma == Forma::Minuscola &&
             (in(chiave(g[i - 2]), COSE_DI_UNA_PERSONA) || di(g[i - 2], R_PARENTELA))) {
    ++indizi.di_persona;
  } else if (in(prima, PRIMA_DI_UNA_PERSONA)) {
    ++indizi.prima;
  } else if (di(g[i - 1], static_cast<Regola>(R_PREPOSIZIONE | R_PARTICELLA))) {
    ++indizi.luogo;
  } else {
    ++indizi.prosa;
  }
  indizi.dopo += dopo_un_soggetto(g, i);
}

// 1 when a word of acting or saying follows the word at `i`: "Okafor ha", "Okafor gli disse"; or
// when it opens a sentence before a colon and the capital of what it says, as who speaks in an
// interview or a record does: "Okafor: Sì, ...".
std::uint32_t Analisi::dopo_un_soggetto(std::vector<Gettone>& g, std::size_t i) {
  const std::size_t dopo = i + 1;
  if (g[i].inizio_frase && dopo < g.size() && g[dopo].separatore == Separatore::Altro &&
      g[dopo].forma == Forma::Iniziale) {
    const std::string_view tra = testo_.substr(g[i].fine, g[dopo].inizio - g[i].fine);
    if (tra.size() >= 2 && tra[0] == ':' && tra.find_first_not_of(" \t", 1) == std::string_view::npos) return 1;
  }
  return dopo < g.size() && g[dopo].separatore == Separatore::Spazio && g[dopo].forma == Forma::Minuscola &&
                 (in(chiave(g[dopo]), DOPO_UNA_PERSONA) || di(g[dopo], R_VERBO))
             ? 1
             : 0;
}

// Whether the text as a whole places the word of `chiave` where persons stand: before and after
// a person's word ("con Okafor ... Okafor disse"), twice before a verb, or three times in a
// person's place or in running prose; never after an article ("la Zorvanka ha vinto") nor more
// often after a preposition of place than in a person's place. Words before it alone are not
// enough: pets and teams are "con" and "anche" too. A word with the ending of an Italian surname
// needs only to stand once in the middle of a sentence, after no article; a word found alone as a
// person elsewhere ("disse Okafor") needs no more.
bool Analisi::indiziata(const std::string& chiave) const {
  if (indiziata_da_sola(chiave)) return true;
  // Beside such a word in a list, a lone word after no article is a person too: "Okafor e Zarkovane".
  if (!vicine_pronte_) {
    vicine_pronte_ = true;
    for (const auto& [prima, dopo] : accanto_) {
      if (indiziata_da_sola(prima)) vicine_.insert(dopo);
      if (indiziata_da_sola(dopo)) vicine_.insert(prima);
    }
  }
  const auto trovati = indizi_.find(chiave);
  return vicine_.contains(chiave) && trovati != indizi_.end() && trovati->second.cosa == 0 &&
         trovati->second.luogo == 0;
}

bool Analisi::indiziata_da_sola(const std::string& chiave) const {
  const auto trovati = indizi_.find(chiave);
  if (trovati == indizi_.end()) return false;
  const Indizi& indizi = trovati->second;
  const std::uint32_t persona = indizi.prima + indizi.dopo + indizi.di_persona;
  if (indizi.trovata > 0 && indizi.luogo <= persona + indizi.trovata) return true;
  if (indizi.cosa > 0) return false;
  if (indizi.di_persona > 0 && indizi.luogo <= persona) return true;
  // With the ending of an Italian surname, once in the middle of a sentence is enough.
  if (persona + indizi.prosa + indizi.luogo > 0 && forma_di_cognome(chiave)) return true;
  if (indizi.luogo > persona) return false;
  return (indizi.prima > 0 && indizi.dopo > 0) || indizi.dopo >= 2 || persona + indizi.prosa >= 3;
}

}  // namespace mirvessa::ner::lettura
