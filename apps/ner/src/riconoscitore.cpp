#include "ner/riconoscitore.h"

#include <cstdint>
#include <string>
#include <vector>

#include "analisi.h"

namespace mirvessa::ner {

using namespace lettura;

std::optional<std::vector<Entita>> riconosci(const Lessico& lessico, std::string_view testo) {
  Analisi analisi(lessico, testo);
  std::vector<Gettone> gettoni;
  gettoni.reserve(256);
  // What has been seen since the last token of the line.
  bool spazio = false;
  std::size_t spazi = 0;
  bool punto = false;
  bool virgola = false;
  bool altro = false;
  bool fine_frase = true;
  bool parentesi = false;
  bool parentesi_chiusa = false;
  // The line: where it begins, whether a word was met on it, whether it is an attribution line
  // or goes on with one, and the quoted stretches opened on it.
  std::size_t inizio_riga = 0;
  bool riga_nuova = true;
  bool parole_in_riga = false;
  bool riga_di_attribuzione = false;
  bool attribuzione_prima = false;
  bool tra_virgolette = false;
  std::uint16_t citazioni = 0;
  auto chiudi_pezzo = [&] {
    analisi.pezzo(gettoni);
    gettoni.clear();
  };
  for (std::size_t pos = 0; pos < testo.size();) {
    const Carattere c = leggi(testo, pos);
    if (!c.lettera) {
      if (fine_riga(c.codice)) {
        chiudi_pezzo();
        inizio_riga = pos + c.lunghezza;
        attribuzione_prima = parole_in_riga && riga_di_attribuzione;
        riga_nuova = true;
        parole_in_riga = riga_di_attribuzione = tra_virgolette = false;
        citazioni = 0;
        fine_frase = true;
        spazio = punto = virgola = altro = parentesi = parentesi_chiusa = false;
        spazi = 0;
      } else if (apostrofo(c.codice) && !gettoni.empty() && gettoni.back().fine == pos &&
                 gettoni.back().accento) {
        // An accent written as an apostrophe is part of its word: "Andre' Gide" is one row.
      } else if (c.spazio) {
        spazio = true;
        ++spazi;
      } else if (c.codice == U'.') {
        if (!gettoni.empty() && gettoni.back().fine == pos) gettoni.back().punto_dopo = true;
        punto = true;
      } else if (c.codice == U',') {
        virgola = true;
      } else {
        altro = true;
        if (c.codice == U'!' || c.codice == U'?' || c.codice == U';' || c.codice == U':') fine_frase = true;
        if (c.codice == U'(') parentesi = true;
        if (c.codice == U')') parentesi_chiusa = true;
        // A straight quote closes the stretch it opened; otherwise it opens one when a word
        // follows it, and is the end of a quotation begun on an earlier line when none does.
        const bool apre =
            c.codice == U'\u201C' || c.codice == U'\u00AB' ||
            (c.codice == U'"' && !tra_virgolette && pos + 1 < testo.size() && leggi(testo, pos + 1).lettera);
        if (apre && !tra_virgolette) {
          tra_virgolette = true;
          ++citazioni;
        } else if (c.codice == U'"' || c.codice == U'\u201D' || c.codice == U'\u00BB') {
          tra_virgolette = false;
        }
      }
      pos += c.lunghezza;
      continue;
    }
    // A word: letters, with apostrophes and hyphens between letters.
    Gettone gettone;
    gettone.inizio = pos;
    std::size_t fine = pos;
    while (fine < testo.size()) {
      // A run of ASCII letters, most of every word, without reading each as a character.
      while (fine < testo.size() && lettera_ascii(static_cast<unsigned char>(testo[fine]))) ++fine;
      if (fine == testo.size()) break;
      const Carattere dentro = leggi(testo, fine);
      if (dentro.lettera) {
        fine += dentro.lunghezza;
        continue;
      }
      if ((apostrofo(dentro.codice) || dentro.codice == U'-') && fine + dentro.lunghezza < testo.size() &&
          leggi(testo, fine + dentro.lunghezza).lettera) {
        fine += dentro.lunghezza;
        continue;
      }
      break;
    }
    gettone.fine = fine;
    if (fine < testo.size()) {
      const Carattere dopo = leggi(testo, fine);
      // An apostrophe that closes a word opened by a quotation mark ("`Zuse'") closes the quote.
      const bool citata = pos > 0 && (testo[pos - 1] == '`' || testo[pos - 1] == '\'' ||
                                      (pos >= 3 && testo.substr(pos - 3, 3) == "\u2018"));
      gettone.accento =
          !citata && apostrofo(dopo.codice) &&
          (fine + dopo.lunghezza >= testo.size() || !leggi(testo, fine + dopo.lunghezza).lettera);
    }
    descrivi(testo, gettone);
    if (gettoni.empty()) {
      gettone.separatore = Separatore::Inizio;
    } else if (altro) {
      gettone.separatore = Separatore::Altro;
    } else if (virgola) {
      gettone.separatore = punto ? Separatore::Altro : Separatore::Virgola;
    } else if (punto) {
      gettone.separatore = spazio ? Separatore::Punto : Separatore::PuntoAttaccato;
    } else {
      // Three blanks or more part the columns of a table, not the words of a name.
      gettone.separatore = spazi >= 3 ? Separatore::Altro : Separatore::Spazio;
    }
    // A full stop ends a sentence unless it closes an abbreviation or an initial.
    if (punto && spazio && !gettoni.empty()) {
      Gettone& prima = gettoni.back();
      const std::string parola = minuscolo(testo.substr(prima.inizio, prima.fine - prima.inizio));
      const std::uint32_t regole = regole_di(parola);
      if (prima.forma != Forma::Lettera &&
          ((regole & (R_TITOLO | R_FINALE_TITOLO)) == 0 || (regole & R_PER_ESTESO) != 0))
        fine_frase = true;
    }
    gettone.inizio_frase = fine_frase;
    if (riga_nuova) {
      // An attribution line ("-- Anna Neri, \"Titolo\""), or an indented line right after one that
      // goes on with it.
      const std::string_view prima = testo.substr(inizio_riga, pos - inizio_riga);
      gettone.attribuzione = segno_di_attribuzione(prima);
      riga_di_attribuzione = gettone.attribuzione ||
                             (attribuzione_prima && !prima.empty() && (prima[0] == ' ' || prima[0] == '\t'));
      riga_nuova = false;
    }
    parole_in_riga = true;
    gettone.riga_di_attribuzione = riga_di_attribuzione;
    gettone.parentesi_prima = parentesi && !spazio;
    gettone.parentesi_chiusa_prima = parentesi_chiusa;
    gettone.dentro_parentesi = pos > 0 && testo[pos - 1] == '(';
    gettone.citazione = tra_virgolette ? citazioni : 0;
    gettone.dopo_accento = !gettoni.empty() && gettoni.back().accento;
    gettoni.push_back(std::move(gettone));
    spazio = punto = virgola = altro = parentesi = parentesi_chiusa = fine_frase = false;
    spazi = 0;
    pos = fine;
    if (gettoni.size() >= MASSIMO_GETTONI_PEZZO) chiudi_pezzo();
  }
  chiudi_pezzo();
  return analisi.risultato();
}

}  // namespace mirvessa::ner
