// Cues before a row of capitalised words: titles, greetings, attribution marks, lines of
// dialogue and the words that join authors.
#include <algorithm>

#include "analisi.h"

namespace mirvessa::ner::lettura {

bool Analisi::titolo(std::vector<Gettone>& g, std::size_t i) {
  if (di(g[i], R_TITOLO)) return true;
  return di(g[i], R_FINALE_TITOLO) && g[i].separatore == Separatore::PuntoAttaccato && i > 0 &&
         (di(g[i - 1], R_TITOLO) || di(g[i - 1], R_SALUTO));
}

bool Analisi::saluto(std::vector<Gettone>& g, std::size_t i) {
  if (!g[i].inizio_frase && !(i > 0 && di(g[i - 1], R_SALUTO))) return false;
  return di(g[i], R_SALUTO);
}

// Whether the row [primo, ultimo) after an attribution mark reads as the name of the author: one
// to four capitalised words with their particles, none a caption, title or place alone, either
// none an ordinary word or one of them a listed name ("-- Woody Allen", "-- Altan"; not
// "-- Proverbio cinese", "-- Radio Deejay").
// Whether the row [primo, ultimo) of one or two words opens its line as the speaker of a line of
// dialogue: a colon right after it, then a quotation or a dash ("Rossi: \"Certo.\"", "Anna:  - No.").
bool Analisi::battuta(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo) {
  if (primo != 0 || ultimo - primo > 2 || g[0].riga_di_attribuzione) return false;
  // A speaker named by a role, a word the lists do not know with the ending of one
  // ("Centralinista", "Ascoltatrice"), is no person.
  if (ultimo - primo == 1 && !nome(g[0]) && !cognome(g[0])) {
    const std::string& parola = chiave(g[0]);
    for (std::string_view finale : FINALI_DI_RUOLO)
      if (parola.size() > finale.size() + 2 && parola.ends_with(finale)) return false;
  }
  for (std::size_t pos = g[0].inizio; pos > 0; --pos) {
    const char prima = testo_[pos - 1];
    if (prima == '\n') break;
    if (prima != ' ' && prima != '\t') return false;
  }
  std::size_t pos = g[ultimo - 1].fine;
  if (pos >= testo_.size() || testo_[pos] != ':') return false;
  ++pos;
  const std::size_t dopo_i_blank = testo_.find_first_not_of(" \t", pos);
  if (dopo_i_blank == pos || dopo_i_blank == std::string_view::npos) return false;
  const std::string_view resto = testo_.substr(dopo_i_blank);
  return resto.starts_with('"') || resto.starts_with("- ") || resto.starts_with("``") ||
         resto.starts_with("\u201C") || resto.starts_with("\u00AB") || resto.starts_with("\u2013 ") ||
         resto.starts_with("\u2014 ");
}

// Whether "e", "ed", "and" or "&" joins the capitalised word at `indice` to a capitalised word
// before it ("Anna Neri e Luca Bianchi", "Neri & Bianchi").
bool Analisi::congiunzione_prima(std::vector<Gettone>& g, std::size_t indice) {
  if (indice >= g.size() || indice == 0 || !maiuscolo_o_iniziale(g[indice])) return false;
  if (g[indice].separatore == Separatore::Altro) {
    const std::string_view tra = testo_.substr(g[indice - 1].fine, g[indice].inizio - g[indice - 1].fine);
    return maiuscolo_o_iniziale(g[indice - 1]) && tra.size() <= 5 &&
           tra.find('&') != std::string_view::npos && tra.find_first_not_of(" \t&") == std::string_view::npos;
  }
  if (indice < 2 || g[indice].separatore != Separatore::Spazio ||
      g[indice - 1].separatore != Separatore::Spazio)
    return false;
  const std::string& parola = chiave(g[indice - 1]);
  return (parola == "e" || parola == "ed" || parola == "and" || parola == "und") &&
         g[indice - 1].forma == Forma::Minuscola && maiuscolo_o_iniziale(g[indice - 2]);
}

// With `senza_comuni`, for a row in the middle of the line ("-- Scheda di Anna Neri"), no word may
// be an ordinary one, a listed name or not ("di Forza Italia"). With `fine_libera` the row may go
// on with lower-case words ("disse Neri a Bianchi").
bool Analisi::fila_di_attribuzione(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo,
                                   bool senza_comuni, bool fine_libera) {
  if (ultimo - primo > 4) return false;
  // The name ends the line, a punctuation mark or another name after "e" ends it: "-- Spedita per
  // e-mail" is a sentence, "-- Anna Neri e Luca Bianchi" two authors.
  if (!fine_libera && ultimo < g.size() && g[ultimo].separatore == Separatore::Spazio &&
      !congiunzione_prima(g, ultimo + 1))
    return false;
  // An abbreviation ("-- Rev. Henry Ward Beecher") or a saint ("-- Sant'Agostino") is no author;
  // after a verb of saying the full stop ends the sentence ("disse Neri. Poi...").
  if (ultimo - primo == 1 && g[primo].punto_dopo && ultimo < g.size() && !fine_libera) return false;
  if (chiave(g[primo]).starts_with("sant'") || (primo > 0 && chiave(g[primo - 1]) == "s")) return false;
  bool comuni = false;
  bool noti = false;
  std::size_t parole = 0;
  std::size_t unica = primo;
  for (std::size_t i = primo; i < ultimo; ++i) {
    // A particle joins a name's parts ("Leonardo da Vinci", "Anna Neri di Valverde"), not a
    // caption to a name ("Signature di Marco Costantini").
    if (particella(g[i]) && i > primo) {
      if (!nome(g[i - 1]) && !cognome(g[i - 1]) && (i - 1 == primo || comune(g[i - 1]))) return false;
      continue;
    }
    // "H. de Montherbant"
    if (particella(g[i]) && i == primo && i > 0 && iniziale_puntata(g[i - 1]) && i + 1 < ultimo) continue;
    // Initials inside or after the name: "Anna M. Neri", "Simone C.", "Malcolm X".
    if (i > primo && (iniziale_puntata(g[i]) || (i + 1 == ultimo && g[i].forma == Forma::Lettera))) continue;
    if (g[i].forma != Forma::Iniziale && g[i].forma != Forma::Maiuscola) return false;
    if (di(g[i], static_cast<Regola>(R_STRUTTURA | R_TITOLO | R_SALUTO | R_BLOCCO | R_CONNETTIVO)))
      return false;
    const bool listato = nome(g[i]) || cognome(g[i]);
    // A place is no author, unless it is the surname after a listed given name ("-- Ezio
    // Greggio").
    if (!listato && (classi(g[i]) & LUOGO) != 0 && !(i > primo && parole == 1 && nome(g[primo])))
      return false;
    comuni = comuni || comune(g[i]);
    noti = noti || listato;
    if (parole++ == 0) unica = i;
  }
  // One word alone: no ordinary word, unless right after the mark it is a listed surname or name
  // ("-- Campanile").
  if (parole == 1)
    return (!comuni || (!senza_comuni && (cognome(g[unica]) || nome(g[unica])))) &&
           g[unica].forma == Forma::Iniziale && g[unica].fine - g[unica].inizio >= 3 &&
           !coppia_col_trattino(chiave(g[unica]));
  return !comuni || (noti && !senza_comuni);
}

}  // namespace mirvessa::ner::lettura
