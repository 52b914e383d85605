// Person names as formal documents write them: court decisions, minutes of councils and boards,
// attendance lists, parliamentary records. There the surname comes first and in capitals ("GATTI
// Angelo", "GATTI ANGELO"), a title may stand between surname and given name ("MARTINI Dott.ssa
// Morena"), an initial goes with a surname no list holds ("G.Andreassi"), a redaction mark stands
// for the given name ("[OMISSIS] Rubini"), and rows of office or caption words in capitals name
// no one ("SETTORE AFFARI GENERALI").
#include <algorithm>
#include <array>
#include <string_view>

#include "analisi.h"

namespace mirvessa::ner::lettura {

namespace {

// The heads of the names of bodies whose members are named by a role: "Camera dei deputati",
// "Collegio dei revisori", "Conferenza dei capigruppo".
constexpr std::array<std::string_view, 16> CORPI = {
    "camera",   "consiglio", "collegio", "conferenza",   "ordine",      "albo",      "elenco",   "giunta",
    "comitato", "assemblea", "gruppo",   "associazione", "federazione", "sindacato", "consulta", "registro"};

// Whether a row ends where an item of a list ends: at the end of the piece or before a punctuation
// mark.
bool fine_di_voce(const std::vector<Gettone>& g, std::size_t fine) {
  return fine >= g.size() || g[fine].separatore != Separatore::Spazio;
}

// Whether a row begins where an item of a list begins: at the start of the piece or after a
// punctuation mark ("Presenti: ROSSI Mario, ...").
bool inizio_di_voce(const std::vector<Gettone>& g, std::size_t primo) {
  return g[primo].separatore == Separatore::Inizio || g[primo].separatore == Separatore::Virgola ||
         g[primo].separatore == Separatore::Altro;
}

}  // namespace

// A word that may be a surname in a formal document: capitalised, no word of the rules' lists, no
// given name, no ordinary word unless a listed surname and `anche_comune`, no place alone unless
// `anche_luogo` (a surname in capitals before a given name: "POLLONE Lidia").
bool Analisi::cognome_formale(Gettone& parola, bool anche_comune, bool anche_luogo) {
  if (!maiuscolo_o_iniziale(parola) || parola.fine - parola.inizio < 3 || regole(parola) != 0) return false;
  if (cognome(parola)) return anche_comune || !comune(parola);
  const std::uint8_t escluse = NOME | NOME_ESTERO | (anche_luogo ? 0 : LUOGO);
  return !comune(parola) && (classi(parola) & escluse) == 0;
}

// Whether the text right before token `indice` closes a redaction mark: "[OMISSIS]",
// "[#OMISSIS#]", "[...]", "[***]".
bool Analisi::dopo_omissis(std::vector<Gettone>& g, std::size_t indice) {
  if (indice == 0) return false;
  const std::size_t da = g[indice - 1].fine;
  const std::string_view tra = testo_.substr(da, g[indice].inizio - da);
  const std::size_t chiusa = tra.find(']');
  if (chiusa == std::string_view::npos || tra.find_first_not_of(" \t", chiusa + 1) != std::string_view::npos)
    return false;
  if (chiave(g[indice - 1]) == "omissis") return true;
  // A mark of dots, stars or hashes stands right before the word: "[...] Rubini" (not "[2022]").
  const std::string_view segno = tra.substr(0, chiusa);
  const std::size_t aperta = segno.rfind('[');
  return aperta != std::string_view::npos && aperta + 1 < segno.size() &&
         segno.find_first_not_of(".*#_x", aperta + 1) == std::string_view::npos;
}

// The persons of the row [primo, fine) with no cue before it in the shapes of a formal document.
// Returns whether the row was read so, persons found or not (a caption names no one).
bool Analisi::persone_formali(std::vector<Gettone>& g, std::size_t primo, std::size_t fine,
                              std::vector<Intervallo>& nomi) {
  const std::size_t parole = fine - primo;
  // A surname right after a redaction mark that stands for the given name.
  if (parole <= 2 && dopo_omissis(g, primo) && cognome_formale(g[primo], false, false) &&
      (parole == 1 || cognome_formale(g[primo + 1], false, false) || nome(g[primo + 1]))) {
    nomi.push_back({primo, fine});
    return true;
  }
  // Initials and one word that is no ordinary word nor place: "G.Andreassi", "V. Berta"; a short
  // word with a full stop after it is an abbreviation ("D.Lgs."), an "S." a saint's, "P.S." and
  // "N.B." open a note.
  std::size_t iniziali = primo;
  while (iniziali < fine && iniziali - primo < 2 && iniziale_puntata(g[iniziali])) ++iniziali;
  std::string lettere;
  for (std::size_t k = primo; k < iniziali; ++k) lettere += chiave(g[k]);
  if (iniziali > primo && iniziali + 1 == fine && lettere != "s" && lettere != "ps" && lettere != "nb") {
    Gettone& parola = g[iniziali];
    const bool abbreviazione = parola.punto_dopo && parola.fine - parola.inizio <= 4;
    if (!abbreviazione && !cognome(parola) && parola.forma == Forma::Iniziale &&
        (cognome_formale(parola, false, false) ||
         ((classi(parola) & (NOME_ESTERO | LUOGO | PAROLA)) == NOME_ESTERO && regole(parola) == 0))) {
      nomi.push_back({primo, fine});
      return true;
    }
    return false;
  }
  if (parole < 2 || parole > 3 || g[primo].forma != Forma::Maiuscola || particella(g[primo])) return false;
  // Surname in capitals, then one or two given names: "TIRELLI Franco", "GATTI ANGELO", "ROSSI
  // Maria Grazia". A given name that is an ordinary word too ("Franco", "Angelo") needs a listed
  // surname before it, and in capitals throughout an item of a list of its own.
  const bool tutto_maiuscolo = std::all_of(g.begin() + static_cast<std::ptrdiff_t>(primo),
                                           g.begin() + static_cast<std::ptrdiff_t>(fine),
                                           [](const Gettone& t) { return t.forma == Forma::Maiuscola; });
  bool dati_comuni = false;
  for (std::size_t k = primo + 1; k < fine; ++k) {
    if ((classi(g[k]) & NOME) == 0 || regole(g[k]) != 0) return false;
    if (!tutto_maiuscolo && g[k].forma != Forma::Iniziale) return false;
    dati_comuni = dati_comuni || comune(g[k]);
  }
  if (nome(g[primo])) return false;
  const bool voce = inizio_di_voce(g, primo) && fine_di_voce(g, fine);
  const bool listato = cognome(g[primo]);
  if (tutto_maiuscolo ? !(listato && voce) : !cognome_formale(g[primo], voce, true)) return false;
  if (!tutto_maiuscolo && dati_comuni && !listato) return false;
  if (luogo_di_piu_parole(g, primo, fine)) return false;
  nomi.push_back({primo, fine});
  return true;
}

// A surname in capitals before a title and the name found after it are one name: "MARTINI
// Dott.ssa Morena", "ZANFORLIN Dott. Carlo"; so is a listed surname written as a name is, at the
// start of an item of a list ("Martini dott.ssa Morena, ..."). `nomi` in any order.
void Analisi::cognomi_prima_dei_titoli(std::vector<Gettone>& g, std::vector<Intervallo>& nomi) {
  std::vector<bool> in_un_nome(g.size(), false);
  for (const Intervallo& n : nomi)
    for (std::size_t k = n.primo; k < n.ultimo; ++k) in_un_nome[k] = true;
  for (Intervallo& n : nomi) {
    const Separatore dopo_titolo = g[n.primo].separatore;
    if (n.primo < 2 || (dopo_titolo != Separatore::Spazio && dopo_titolo != Separatore::Punto) ||
        !titolo(g, n.primo - 1))
      continue;
    // "dott.ssa" is two tokens, "dott." one.
    std::size_t inizio_titolo = n.primo - 1;
    if (g[inizio_titolo].separatore == Separatore::PuntoAttaccato && titolo(g, inizio_titolo - 1))
      --inizio_titolo;
    if (inizio_titolo == 0 || g[inizio_titolo].separatore != Separatore::Spazio) continue;
    const std::size_t cognome_a = inizio_titolo - 1;
    Gettone& parola = g[cognome_a];
    if (in_un_nome[cognome_a] || parola.elisione ||
        !cognome_formale(parola, parola.forma == Forma::Maiuscola, false))
      continue;
    const bool in_maiuscolo = parola.forma == Forma::Maiuscola && !nome(parola);
    const bool listato =
        parola.forma == Forma::Iniziale && cognome(parola) && !nome(parola) && inizio_di_voce(g, cognome_a);
    if (!in_maiuscolo && !listato) continue;
    for (std::size_t k = cognome_a; k < n.primo; ++k) in_un_nome[k] = true;
    n.primo = cognome_a;
  }
}

// Whether the role at `indice` is part of the name of a body, after its head and "dei", "degli" or
// "delle": "Camera dei deputati", "Collegio dei revisori", "Conferenza dei capigruppo". No name
// follows it there.
bool Analisi::ruolo_di_un_corpo(std::vector<Gettone>& g, std::size_t indice) {
  if (indice < 2 || g[indice].separatore != Separatore::Spazio ||
      g[indice - 1].separatore != Separatore::Spazio)
    return false;
  const std::string& preposizione = chiave(g[indice - 1]);
  if (preposizione != "dei" && preposizione != "degli" && preposizione != "delle") return false;
  const std::string& testa = chiave(g[indice - 2]);
  return std::find(CORPI.begin(), CORPI.end(), testa) != CORPI.end();
}

// Whether a name is a surname in capitals, one or two words, then written words from a capital
// on: "TIRELLI Franco", "MARTINI Dott.ssa Morena". Such a name is one finding as it stands.
bool Analisi::cognome_in_testa(std::vector<Gettone>& g, Intervallo nome) {
  std::size_t scritte = nome.primo;
  while (scritte < nome.ultimo && g[scritte].forma == Forma::Maiuscola) ++scritte;
  if (scritte == nome.primo || scritte - nome.primo > 2 || scritte == nome.ultimo ||
      g[scritte].forma != Forma::Iniziale || particella(g[scritte]))
    return false;
  // An acronym before a name is an organisation's: "AC Siena", "L'AC Milan".
  for (std::size_t k = nome.primo; k < scritte; ++k) {
    const std::string& parola = chiave(g[k]);
    const std::size_t apostrofo = parola.rfind('\'');
    if (parola.size() - (apostrofo == std::string::npos ? 0 : apostrofo + 1) < 3) return false;
  }
  return std::none_of(g.begin() + static_cast<std::ptrdiff_t>(scritte),
                      g.begin() + static_cast<std::ptrdiff_t>(nome.ultimo),
                      [](const Gettone& t) { return t.forma == Forma::Maiuscola; });
}

}  // namespace mirvessa::ner::lettura
