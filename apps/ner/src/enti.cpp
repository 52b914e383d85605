// Bodies and places named by the noun of what belongs to them before "di" or a preposition joined
// to an article: "il portiere del Zorbello", "l'amministratore di Valtrix", "la polizia di Valmora".
// Such a row is a team's, a firm's, an outlet's or a place's name, not a person's: a person takes
// no trainer, shareholders or police of their own.
#include <algorithm>
#include <array>

#include "analisi.h"

namespace mirvessa::ner::lettura {

namespace {

// Nouns of the members, heads and goods of a team, a firm, a party or an outlet.
constexpr std::array<std::string_view, 42> DI_UN_ENTE = {
    "allenatore",    "allenatori",   "portiere",     "giocatore",     "giocatori",  "calciatore",
    "calciatori",    "attaccante",   "centrocampista", "tifosi",    "tifoseria",
    "panchina",      "maglia",       "presidente",   "vicepresidente", "dirigenza", "dirigente",
    "dirigenti",     "amministratore", "azionisti",  "titoli",        "azioni",     "filiale",
    "stabilimento",  "stabilimenti", "clienti",       "dipendenti", "vertici",
    "redattore",     "redazione",    "caporedattore", "fotografo",    "corrispondente", "lettori",
    "leader",        "militanti",    "iscritti",     "sito",          "ceo",        "fondatore",
    "abbonati",      "bilancio"};
// Nouns of the bodies and buildings of a place.
constexpr std::array<std::string_view, 24> DI_UN_LUOGO = {
    "polizia",   "provincia", "comuni",   "rimessa",   "rimesse",  "deposito",
    "stazione",  "stazioni",  "metropolitana", "prigione", "carcere", "moschea", "costellazione",
    "capitale",  "abitanti", "periferia",  "aeroporto", "porto",    "contea",
    "distretto", "governatore", "prefettura", "questura", "procura"};
constexpr std::array<std::string_view, 12> DI_E_ARTICOLATE = {
    "di", "del", "dello", "della", "dei", "degli", "delle", "dal", "dallo", "dalla", "al", "alla"};

}  // namespace

// The label of the row [primo, fine) of one or two words when the noun of an outlet right before it,
// or a noun and a preposition, say it names a body ("ORG") or a place ("LOC"); empty otherwise.
std::string_view Analisi::ente_dopo_di(std::vector<Gettone>& g, std::size_t primo, std::size_t fine) {
  if (fine - primo > 2 || primo < 2 || g[primo].separatore != Separatore::Spazio || g[primo].elisione)
    return {};
  // Right after the noun of an outlet with its article, or "di stampa": "la rivista Zorbix",
  // "l'agenzia di stampa Zorbix" (not "avrei rivista Ada", a verb's).
  Gettone& subito_prima = g[primo - 1];
  const bool con_articolo = articolo_eliso(subito_prima) ||
                            (subito_prima.separatore == Separatore::Spazio &&
                             di(g[primo - 2], static_cast<Regola>(R_ARTICOLO | R_ARTICOLATA)));
  if (subito_prima.forma == Forma::Minuscola &&
      ((di(subito_prima, R_TESTATA) && con_articolo) ||
       (chiave(subito_prima) == "stampa" && subito_prima.separatore == Separatore::Spazio &&
        chiave(g[primo - 2]) == "di")))
    return "ORG";
  Gettone& di_ = g[primo - 1];
  Gettone& nome_prima = g[primo - 2];
  if (di_.forma != Forma::Minuscola || di_.separatore != Separatore::Spazio ||
      nome_prima.forma != Forma::Minuscola || !in(chiave(di_), DI_E_ARTICOLATE))
    return {};
  // "al", "alla" read as "of" only after a member: "il portiere alla Zorbello"; a place's noun
  // before them is where one goes.
  const bool articolata_di = chiave(di_).starts_with("d");
  if (in(chiave(nome_prima), DI_UN_ENTE)) return "ORG";
  if (articolata_di && in(chiave(nome_prima), DI_UN_LUOGO)) return "LOC";
  return {};
}

// Whether the row [primo, fine) of one or two words stands alone in parentheses right after a
// person's full name found in the line: that person's team, firm or party, as news write it
// ("Dario Zotti (Zorbix)").
bool Analisi::ente_tra_parentesi(std::vector<Gettone>& g, std::size_t primo, std::size_t fine,
                                 const std::vector<Intervallo>& nomi) {
  // On an attribution line the parentheses give the author's other name: "-- Anna Neri (Zelda)".
  if (fine - primo > 2 || primo == 0 || !g[primo].dentro_parentesi || g[primo].riga_di_attribuzione ||
      non_latina(g[primo]))
    return false;
  const std::size_t dopo = testo_.find_first_not_of(" \t", g[fine - 1].fine);
  if (dopo == std::string_view::npos || testo_[dopo] != ')') return false;
  return std::any_of(nomi.begin(), nomi.end(),
                     [&](const Intervallo& n) { return n.ultimo == primo && n.ultimo - n.primo >= 2; });
}

// Keeps the row [primo, fine) as a body or a place by the noun before it, its name then a thing's
// all through the text, or as a body by the full name before it in parentheses. Returns whether it
// did.
bool Analisi::fila_di_ente(std::vector<Gettone>& g, std::size_t primo, std::size_t fine,
                           const std::vector<Intervallo>& nomi, std::vector<bool>& occupato) {
  const std::string_view etichetta = ente_dopo_di(g, primo, fine);
  // A firm in parentheses may bear its owner's name, a person elsewhere: "Anna Zorbix (Zorbix)".
  const bool tra_parentesi = etichetta.empty() && ente_tra_parentesi(g, primo, fine, nomi);
  if (etichetta.empty() && !tra_parentesi) return false;
  aggiungi(tra_parentesi ? "ORG" : etichetta, g[primo].inizio, g[fine - 1].fine);
  if (!tra_parentesi) nome_di_cosa(g, primo, fine);
  for (std::size_t k = primo; k < fine; ++k) occupato[k] = true;
  return true;
}

}  // namespace mirvessa::ner::lettura
