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

// Initials and one word that is no ordinary word nor place: "G.Andreassi", "V. Berta"; a short
// word with a full stop after it is an abbreviation ("D.Lgs."), an "S." a saint's, "P.S." and
// "N.B." open a note. A listed surname after initials is read by persone_della_fila.
bool Analisi::iniziali_e_cognome(std::vector<Gettone>& g, std::size_t primo, std::size_t fine) {
  std::size_t iniziali = primo;
  while (iniziali < fine && iniziali - primo < 2 && iniziale_puntata(g[iniziali])) ++iniziali;
  if (iniziali == primo || iniziali + 1 != fine) return false;
  std::string lettere;
  for (std::size_t k = primo; k < iniziali; ++k) lettere += chiave(g[k]);
  if (lettere == "s" || lettere == "ps" || lettere == "nb") return false;
  Gettone& parola = g[iniziali];
  const bool abbreviazione = parola.punto_dopo && parola.fine - parola.inizio <= 4;
  if (abbreviazione || cognome(parola) || parola.forma != Forma::Iniziale) return false;
  return cognome_formale(parola, false, false) ||
         ((classi(parola) & (NOME_ESTERO | LUOGO | PAROLA)) == NOME_ESTERO && regole(parola) == 0);
}

// Surname in capitals, then one or two given names: "TIRELLI Franco", "GATTI ANGELO", "ROSSI
// Maria Grazia", "DALLA LIBERA ORNELLA". A given name that is an ordinary word too ("Franco",
// "Marco") needs a listed surname or a long one before it; in capitals throughout, the row is an
// item of a list of its own. After a particle, the surname may be a given name too ("DE LUCA").
bool Analisi::cognome_e_nomi(std::vector<Gettone>& g, std::size_t primo, std::size_t fine) {
  if (g[primo].forma != Forma::Maiuscola || fine - primo < 2) return false;
  const bool con_particella = particella(g[primo]);
  const std::size_t cognome_a = con_particella ? primo + 1 : primo;
  if (fine - cognome_a < 2 || fine - cognome_a > 3 || g[cognome_a].forma != Forma::Maiuscola ||
      (!con_particella && nome(g[cognome_a])))
    return false;
  const bool tutto_maiuscolo = std::all_of(g.begin() + static_cast<std::ptrdiff_t>(primo),
                                           g.begin() + static_cast<std::ptrdiff_t>(fine),
                                           [](const Gettone& t) { return t.forma == Forma::Maiuscola; });
  bool dati_comuni = false;
  for (std::size_t k = cognome_a + 1; k < fine; ++k) {
    if ((classi(g[k]) & NOME) == 0 || regole(g[k]) != 0) return false;
    if (!tutto_maiuscolo && g[k].forma != Forma::Iniziale) return false;
    dati_comuni = dati_comuni || comune(g[k]);
  }
  // A role after the row in a table ends the item too: "ROSSI MARIO Sindaco".
  const bool voce = inizio_di_voce(g, primo) &&
                    (fine_di_voce(g, fine) || (maiuscolo_o_iniziale(g[fine]) && ruolo(g[fine])));
  Gettone& parola = g[cognome_a];
  const bool listato = cognome(parola) || (con_particella && parola.fine - parola.inizio >= 3 &&
                                           regole(parola) == 0 && (classi(parola) & LUOGO) == 0);
  if (con_particella    ? !(listato && voce)
      : tutto_maiuscolo ? !(listato && voce)
                        : !cognome_formale(parola, voce, true))
    return false;
  if (!tutto_maiuscolo && dati_comuni && !listato && parola.fine - parola.inizio < 5) return false;
  return !luogo_di_piu_parole(g, primo, fine);
}

// The speaker of a record of a debate: a surname in capitals that opens the line or the sentence,
// with a full stop after it or after the group in parentheses: "ZANCHETTA. Signor Presidente",
// "ZANCHETTA (Misto). Grazie", "DE ZANCHI. Chiedo di parlare". Not a role ("PRESIDENTE."), a
// caption ("PREMESSO.") nor a place, as a dateline is ("VALVERDE. Ieri").
bool Analisi::oratore(std::vector<Gettone>& g, std::size_t primo, std::size_t fine) {
  bool apre = primo == 0 && g[0].separatore == Separatore::Inizio;
  if (primo > 0 && g[primo].inizio_frase) {
    const std::string_view prima = testo_.substr(g[primo - 1].fine, g[primo].inizio - g[primo - 1].fine);
    const std::size_t segno = prima.find_last_not_of(" \t");
    apre = segno != std::string_view::npos &&
           (prima[segno] == '.' || prima[segno] == '!' || prima[segno] == '?');
  }
  if (!apre || fine - primo > 2 || fine >= g.size() || !maiuscolo_o_iniziale(g[fine])) return false;
  for (std::size_t k = primo; k < fine; ++k) {
    if (g[k].forma != Forma::Maiuscola) return false;
    if (k == primo && fine - primo == 2 && particella(g[k])) continue;
    if (ruolo(g[k]) || (classi(g[k]) & LUOGO) != 0 || g[k].fine - g[k].inizio < 4 ||
        !cognome_formale(g[k], true, false))
      return false;
  }
  if (g[fine - 1].punto_dopo) return true;
  const std::size_t da = g[fine - 1].fine;
  const std::string_view dopo = testo_.substr(da, std::min<std::size_t>(testo_.size() - da, 40));
  const std::size_t chiusa = dopo.find(')');
  return dopo.starts_with(" (") && chiusa != std::string_view::npos && dopo.substr(chiusa).starts_with(").");
}

// Role words and a lone capital that end a row of a table are no part of the name before them:
// "ROSSI Mario Consigliere X". Returns the end of the row without them.
std::size_t Analisi::senza_coda_di_tabella(std::vector<Gettone>& g, std::size_t primo, std::size_t fine) {
  std::size_t ultimo = fine;
  if (ultimo - primo > 2 && g[ultimo - 1].forma == Forma::Lettera && !g[ultimo - 1].punto_dopo) --ultimo;
  while (ultimo - primo > 1 && maiuscolo_o_iniziale(g[ultimo - 1]) && ruolo(g[ultimo - 1]) &&
         !nome(g[ultimo - 1]) && !cognome(g[ultimo - 1]))
    --ultimo;
  return ultimo - primo >= 2 && ultimo < fine ? ultimo : fine;
}

// The persons of the row [primo, fine) in the shapes of a formal document, after no cue or a verb
// of saying. Returns whether the row was read so.
bool Analisi::persone_formali(std::vector<Gettone>& g, std::size_t primo, std::size_t fine,
                              std::vector<Intervallo>& nomi) {
  const std::size_t senza_coda = senza_coda_di_tabella(g, primo, fine);
  const std::size_t parole = senza_coda - primo;
  // A surname right after a redaction mark that stands for the given name; one in capitals after a
  // role ("il consigliere BERTOLDI chiede"; not an acronym: "il presidente dell'ONU").
  const bool dopo_segno = parole <= 2 && dopo_omissis(g, primo) && cognome_formale(g[primo], false, false) &&
                          (parole == 1 || cognome_formale(g[primo + 1], false, false) || nome(g[primo + 1]));
  const bool dopo_ruolo = parole == 1 && primo > 0 && g[primo].forma == Forma::Maiuscola &&
                          !g[primo].elisione && g[primo].fine - g[primo].inizio >= 4 &&
                          g[primo].separatore == Separatore::Spazio &&
                          g[primo - 1].forma == Forma::Minuscola && ruolo(g[primo - 1]) &&
                          !ruolo_di_un_corpo(g, primo - 1) && cognome_formale(g[primo], true, false);
  if (dopo_segno || dopo_ruolo || iniziali_e_cognome(g, primo, senza_coda) ||
      cognome_e_nomi(g, primo, senza_coda) || oratore(g, primo, senza_coda)) {
    nomi.push_back({primo, senza_coda});
    return true;
  }
  if (senza_coda == fine) return false;
  persone_della_fila(g, primo, senza_coda, Spunto::Nessuno, nomi);
  return true;
}

// A surname in capitals before a title and the name found after it are one name: "MARTINI
// Dott.ssa Morena", "ZANFORLIN Dott. Carlo"; so is a listed surname written as a name is, at the
// start of an item of a list ("Martini dott.ssa Morena, ..."). `nomi` in any order.
void Analisi::cognomi_prima_dei_titoli(std::vector<Gettone>& g, std::vector<Intervallo>& nomi) {
  // Most lines hold no name.
  if (nomi.empty()) return;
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

// Whether the row [primo, ultimo) names an office, not a person: two ordinary words or more that
// no list gives as names ("Direttore UOC Risorse Umane", "Responsabile Settore Affari Generali").
bool Analisi::fila_di_ufficio(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo) {
  std::size_t comuni = 0;
  for (std::size_t k = primo; k < ultimo; ++k)
    if (comune(g[k]) && !nome(g[k]) && !cognome(g[k])) ++comuni;
  return comuni >= 2;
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
