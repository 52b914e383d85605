// The rules over the tokens of one line (or piece of a line), and the passes over the whole
// text that follow. One Analisi per text; not shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gettoni.h"
#include "ner/lessico.h"
#include "ner/riconoscitore.h"
#include "parole_delle_regole.h"

namespace mirvessa::ner::lettura {

// What stands right before a row of capitalised words and vouches for a name there.
enum class Spunto : std::uint8_t {
  Nessuno,
  Titolo,        // "dott. Rossi", "sig.ra Anna Neri"
  Saluto,        // "Caro Marco" at the start of a sentence
  Attribuzione,  // "-- Anna Neri" at the start of a line
  Verbo,         // "disse Neri": a verb of saying
  Parentela,     // "mia moglie Anna", "lo zio Pino": a word of kinship
  Ruolo,         // "il ministro Neri", "il Sindaco di Valverde Anna Neri": a role or an office
  Apposizione,   // "Neri, il garzone,", "il garzone, Neri,", "Abbondio detto Zampalesta": see apposizioni.cpp
};

struct Intervallo {
  std::size_t primo = 0;  // token indices, last exclusive
  std::size_t ultimo = 0;
};

// Where the lone capitalised word of a key stands across the text, for personaggi.cpp.
struct Personaggio {
  std::uint32_t persona = 0;  // where a person acts or is spoken to
  std::uint32_t cosa = 0;     // after an article
  std::uint32_t luogo = 0;    // after a preposition
  bool di_luogo = false;      // a listed place that is a given name too
};
// Where the lone capitalised word of a key stands across the text.
struct Indizi {
  std::uint32_t prima = 0;       // after "con", "secondo", "mentre"...
  std::uint32_t dopo = 0;        // before "ha", "disse", "si"...
  std::uint32_t di_persona = 0;  // after "di" and a noun of what a person does ("la morte di")
  std::uint32_t prosa = 0;       // after another lower-case word or a comma
  std::uint32_t luogo = 0;       // after a preposition of place
  std::uint32_t cosa = 0;        // after an article
  std::uint32_t trovata = 0;     // found alone as a person by the rules of its row ("disse Okafor")
};
struct Candidato {
  std::size_t inizio = 0;
  std::size_t fine = 0;
  std::string chiave;
  bool di_cognome = false;   // `chiave` must be the surname of a full name, not any of its words
  bool ignota = false;       // a word no list knows: enough that running text has it twice alone
  bool indiziata = false;    // enough that the text puts its word where persons stand
  bool personaggio = false;  // enough that the text puts its word where a person acts, again and again
};

// One addition of the rules of a line to what the text as a whole collects (see Registro): its
// kind, its key and, for the kinds with more, their place in the Registro's list of that kind. A
// text of many lines makes many additions: each is kept small.
struct Aggiunta {
  enum class Tipo : std::uint8_t {
    Entita,       // Registro::entita[indice]
    PezzoNoto,    // chiave
    CognomeNoto,  // chiave
    Candidato,    // Registro::candidati[indice]
    InProsa,      // chiave
    Indizi,       // chiave, Registro::indizi[indice] added to its counts
    Personaggio,  // chiave, Registro::personaggi[indice] added to its counts, its di_luogo set
    Accanto,      // chiave, Registro::seconde[indice]
    Testata,      // chiave
  };
  Tipo tipo = Tipo::Entita;
  std::size_t indice = 0;
  std::string chiave;
};

// A finding as a line's rules added it.
struct EntitaRegistrata {
  std::string_view etichetta;
  std::size_t inizio = 0;
  std::size_t fine = 0;
};

// A line of a text as its analysis went: the bytes [inizio, fine) before its line break (or the
// end), the attribution state it began with and ended with, and the additions of its rules,
// aggiunte [prima_aggiunta, dopo_aggiunte) of the Registro.
struct RigaRegistrata {
  std::size_t inizio = 0;
  std::size_t fine = 0;
  std::size_t prima_aggiunta = 0;
  std::size_t dopo_aggiunte = 0;
  bool attribuzione_prima = false;
  bool parole_in_riga = false;
  bool riga_di_attribuzione = false;
  std::uint16_t limiti = 0;    // Analisi::limiti() all along the line
  bool stessi_limiti = false;  // false when a collection became full within the line
};

// What the analysis of one text leaves, line by line, for the next text.
struct Registro {
  std::string testo;
  std::vector<RigaRegistrata> righe;
  std::vector<Aggiunta> aggiunte;
  // What the additions of those kinds carry.
  std::vector<EntitaRegistrata> entita;
  std::vector<Candidato> candidati;
  std::vector<Indizi> indizi;
  std::vector<Personaggio> personaggi;
  std::vector<std::string> seconde;
};

class Analisi {
 public:
  Analisi(const Lessico& lessico, std::string_view testo) : lessico_(lessico), testo_(testo) {}

  // Finds the names of the tokens of one line; adds them to the result.
  void pezzo(std::vector<Gettone>& gettoni);
  // Names vouched for by a full name elsewhere in the text; then the result, in text order.
  std::optional<std::vector<Entita>> risultato();

  // Every later addition to what the text collects is noted in `registro` too.
  void registra(Registro* registro) { registro_ = registro; }
  // Makes the additions [da, a) of `precedente` again, in their order, as the rules of a line
  // made them.
  void ripeti(const Registro& precedente, std::size_t da, std::size_t a);
  // Which collections are full, one bit each, and whether the findings are too many: all the
  // rules read of what the text collects while they add to it. Within a line where these stay
  // the same, its additions are those its bytes give, whatever the lines before it added.
  std::uint16_t limiti() const;
  // Whether `aggiunte` more additions, of any kind, fill no collection that is not full yet.
  bool limiti_lontani(std::size_t aggiunte) const;

 private:
  const std::string& chiave(Gettone& gettone) {
    if (gettone.chiave.empty())
      gettone.chiave = minuscolo(testo_.substr(gettone.inizio, gettone.fine - gettone.inizio));
    return gettone.chiave;
  }
  std::uint8_t classi(Gettone& gettone) {
    if (gettone.classi < 0) {
      // Plain-text Italian writes a final accent as an apostrophe: "Toto'" is Totò, "Sara'" sarà.
      const std::uint8_t accentata = gettone.accento ? lessico_.classi(con_accento(chiave(gettone))) : 0;
      gettone.classi = accentata != 0 ? accentata : lessico_.classi(chiave(gettone));
    }
    return static_cast<std::uint8_t>(gettone.classi);
  }
  std::uint32_t regole(Gettone& gettone) {
    if (gettone.regole < 0) gettone.regole = static_cast<std::int32_t>(regole_di(chiave(gettone)));
    return static_cast<std::uint32_t>(gettone.regole);
  }
  bool di(Gettone& gettone, Regola regola) { return (regole(gettone) & regola) != 0; }
  bool maiuscolo_o_iniziale(const Gettone& gettone) const {
    return gettone.forma == Forma::Iniziale || gettone.forma == Forma::Maiuscola;
  }
  bool iniziale_puntata(const Gettone& gettone) const {
    return gettone.forma == Forma::Lettera && gettone.punto_dopo;
  }
  // A Roman number as a name's ordinal: "II", "XVI", and "I", "V", "X" with no full stop after.
  bool numero_di_regno(Gettone& gettone);
  // A word that is common in ordinary Italian or in a document's captions.
  bool comune(Gettone& gettone) {
    return (classi(gettone) & PAROLA) != 0 ||
           di(gettone, static_cast<Regola>(R_STRUTTURA | R_TITOLO | R_SALUTO | R_BLOCCO | R_FESTA));
  }
  bool nome(Gettone& gettone) {
    return gettone.forma != Forma::Lettera && (classi(gettone) & (NOME | NOME_ESTERO)) != 0 &&
           chiave(gettone).size() >= 2;
  }
  bool cognome(Gettone& gettone) {
    return gettone.forma != Forma::Lettera && (classi(gettone) & COGNOME) != 0;
  }
  bool forte(Gettone& gettone) { return nome(gettone) && !comune(gettone); }
  bool particella(Gettone& gettone) { return di(gettone, R_PARTICELLA); }
  bool ruolo(Gettone& gettone) { return (classi(gettone) & RUOLO) != 0; }
  // A word no list of names, places or words knows, nor the rules' own lists (the first word of a
  // place of several words, alone, is no place: "Bellaria" of "Bellaria Igea Marina").
  bool ignota(Gettone& gettone) {
    return (classi(gettone) & ~(RUOLO | INIZIO_LUOGO)) == 0 && regole(gettone) == 0;
  }

  bool titolo(std::vector<Gettone>& gettoni, std::size_t indice);
  bool saluto(std::vector<Gettone>& gettoni, std::size_t indice);
  std::size_t forma_societaria(std::size_t pos) const;
  std::size_t fine_della_fila(std::vector<Gettone>& g, std::size_t i, std::size_t& forma);
  std::size_t organizzazione(std::vector<Gettone>& g, std::size_t primo, std::size_t fine, std::size_t forma,
                             std::vector<bool>& occupato);
  std::optional<Spunto> spunto_della_fila(std::vector<Gettone>& g, std::size_t primo, std::size_t fine);
  void togli_cose(std::vector<Gettone>& g, std::size_t primo, Spunto spunto, std::size_t prima,
                  std::vector<Intervallo>& nomi);
  void vicini_di_nomi(std::vector<Gettone>& g, std::vector<Intervallo>& nomi,
                      std::vector<Intervallo>& file_senza_nome);
  void candidati_soli(std::vector<Gettone>& g, const std::vector<Intervallo>& file_senza_nome);
  void cognomi_soli(std::vector<Gettone>& g, std::vector<Intervallo>& nomi,
                    const std::vector<Intervallo>& file_senza_nome);
  void accanto_a_un_altra(std::vector<Gettone>& g, std::size_t i);
  void parola_sola(std::vector<Gettone>& g, std::size_t i, bool apre, std::vector<Intervallo>& nomi);
  bool dopo_l_articolo_maschile(std::vector<Gettone>& g, std::size_t i);
  bool dopo_l_articolata_maschile(std::vector<Gettone>& g, std::size_t i);
  bool cifra_dopo(std::size_t pos) const;
  void conta_il_posto(std::vector<Gettone>& g, std::size_t i, Indizi& indizi);
  std::uint32_t dopo_un_soggetto(std::vector<Gettone>& g, std::size_t i);
  bool indiziata(const std::string& chiave) const;
  bool indiziata_da_sola(const std::string& chiave) const;
  void dopo_titolo_o_saluto(std::vector<Gettone>& g, std::size_t iniziali, std::size_t primo,
                            std::size_t ultimo, Spunto spunto, std::vector<Intervallo>& nomi);
  void nomi_nella_fila(std::vector<Gettone>& g, std::size_t iniziali, std::size_t primo, std::size_t ultimo,
                       std::vector<Intervallo>& nomi);
  std::size_t dopo_i_ruoli(std::vector<Gettone>& g, std::size_t primo, std::size_t fine, bool& ruolo);
  bool nome_dopo_l_ufficio(std::vector<Gettone>& g, std::size_t primo, std::size_t fine);
  bool ruolo_con_complemento(std::vector<Gettone>& g, std::size_t primo, std::size_t fine);
  bool dopo_un_ruolo(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo,
                     std::vector<Intervallo>& nomi);
  bool in_prosa(std::vector<Gettone>& g, std::size_t indice);
  bool dopo_articolo(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo);
  bool non_latina(const Gettone& gettone) const {
    return scrittura_non_latina(leggi(testo_, gettone.inizio).codice);
  }
  void in_altra_scrittura(std::vector<Gettone>& g, std::vector<Intervallo>& nomi);
  // apposizioni.cpp
  bool nome_di_persona(Gettone& gettone);
  bool articolo_eliso(const Gettone& gettone) const;
  std::optional<std::size_t> prima_dell_apostrofo(const Gettone& gettone) const;
  bool articolo_e_persona(std::vector<Gettone>& g, std::size_t da, std::size_t& fine);
  bool apposizione(std::vector<Gettone>& g, std::size_t primo, std::size_t fine);
  bool soprannome(std::vector<Gettone>& g, std::size_t primo, std::size_t fine);
  std::size_t inizio_apposizione(std::vector<Gettone>& g, std::size_t primo, std::size_t fine);
  void altra_scrittura_dopo_spunti(std::vector<Gettone>& g, std::vector<Intervallo>& nomi);
  bool parola_breve(const Gettone& gettone) const;
  bool cosa_prima(std::vector<Gettone>& g, std::size_t da);
  bool luogo_di_piu_parole(std::vector<Gettone>& g, std::size_t da, std::size_t fine);
  bool particella_e_cognome(std::vector<Gettone>& g, std::size_t primo);
  void cognome_da_solo(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo,
                       std::vector<Intervallo>& nomi);
  // Formal documents (forme_formali.cpp).
  bool cognome_formale(Gettone& parola, bool anche_comune, bool anche_luogo);
  bool dopo_omissis(std::vector<Gettone>& g, std::size_t indice);
  bool iniziali_e_cognome(std::vector<Gettone>& g, std::size_t primo, std::size_t fine);
  bool cognome_e_nomi(std::vector<Gettone>& g, std::size_t primo, std::size_t fine);
  bool oratore(std::vector<Gettone>& g, std::size_t primo, std::size_t fine);
  std::size_t senza_coda_di_tabella(std::vector<Gettone>& g, std::size_t primo, std::size_t fine);
  bool persone_formali(std::vector<Gettone>& g, std::size_t primo, std::size_t fine,
                       std::vector<Intervallo>& nomi);
  void cognomi_prima_dei_titoli(std::vector<Gettone>& g, std::vector<Intervallo>& nomi);
  bool cognome_in_testa(std::vector<Gettone>& g, Intervallo nome);
  bool ruolo_di_un_corpo(std::vector<Gettone>& g, std::size_t indice);
  bool fila_di_ufficio(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo);
  void persone_della_fila(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo, Spunto spunto,
                          std::vector<Intervallo>& nomi);
  bool fila_di_attribuzione(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo, bool senza_comuni,
                            bool fine_libera = false);
  // Marks in `citato`, one flag a token, those of a quoted title.
  void titoli_citati(std::vector<Gettone>& g, std::vector<bool>& citato);
  bool coppia_col_trattino(std::string_view chiave) const;
  bool congiunzione_prima(std::vector<Gettone>& g, std::size_t indice);
  bool battuta(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo);
  bool accanto(std::size_t fine, std::size_t inizio) const;
  bool desinenza_dopo(const Gettone& gettone) const;
  bool maiuscola_dentro(const Gettone& gettone) const;
  bool fine_riga_dopo(std::size_t pos) const;
  bool nome_pieno(std::vector<Gettone>& g, std::size_t da, std::size_t a, std::size_t& fine);
  // enti.cpp
  std::string_view ente_dopo_di(std::vector<Gettone>& g, std::size_t primo, std::size_t fine);
  bool ente_tra_parentesi(std::vector<Gettone>& g, std::size_t primo, std::size_t fine,
                          const std::vector<Intervallo>& nomi);
  bool fila_di_ente(std::vector<Gettone>& g, std::size_t primo, std::size_t fine,
                    const std::vector<Intervallo>& nomi, std::vector<bool>& occupato);
  // personaggi.cpp
  bool nome_di_personaggio(std::vector<Gettone>& g, std::size_t primo, std::size_t ultimo);
  void personaggi(std::vector<Gettone>& g, std::vector<Intervallo>& nomi, std::vector<Intervallo>& file_senza_nome);
  void conta_personaggio(std::vector<Gettone>& g, std::size_t i);
  bool personaggio(const std::string& chiave) const;
  // cose.cpp
  bool luogo_con_altro(std::vector<Gettone>& g, std::size_t da, Gettone& parola);
  bool cosa_col_nome(std::vector<Gettone>& g, std::size_t primo, std::size_t fine);
  void nome_di_cosa(std::vector<Gettone>& g, std::size_t primo, std::size_t fine);
  bool nome_dopo_articolo(std::vector<Gettone>& g, std::size_t primo);
  bool nome_dopo_l_eliso(Gettone& parola);
  bool luogo_dopo_articolo(std::vector<Gettone>& g, std::size_t indice);
  void luoghi(std::vector<Gettone>& gettoni, const std::vector<bool>& occupato);
  void aggiungi(std::string_view etichetta, std::size_t inizio, std::size_t fine);
  void aggiungi_persona(std::vector<Gettone>& gettoni, Intervallo nome);
  // The additions to what the text collects, each noted in registro_ when there is one.
  void nuovo_pezzo_noto(const std::string& chiave);
  void nuovo_cognome_noto(const std::string& chiave);
  void nuovo_candidato(Candidato candidato);
  void conta_in_prosa(const std::string& chiave);
  void somma_indizi(const std::string& chiave, const Indizi& indizi);
  void somma_personaggio(const std::string& chiave, const Personaggio& personaggio);
  void nuovo_accanto(const std::string& prima, const std::string& dopo);
  void nuova_testata(std::string chiave);

  const Lessico& lessico_;
  std::string_view testo_;
  std::vector<Entita> entita_;
  bool troppe_ = false;
  // Words of full names found so far, and lone words that would be names beside one of them.
  std::unordered_set<std::string> pezzi_noti_;
  std::unordered_set<std::string> cognomi_noti_;
  std::vector<Candidato> candidati_;
  // How many times each word no list knows stands alone in running text.
  std::unordered_map<std::string, std::uint32_t> in_prosa_;
  std::unordered_map<std::string, Indizi> indizi_;
  std::unordered_map<std::string, Personaggio> personaggi_;
  // Lone words joined by a comma or "e" ("Okafor e Zarkovane"), each pair once per place.
  std::vector<std::pair<std::string, std::string>> accanto_;
  // The keys of accanto_ beside a word the text places where persons stand; filled on first use.
  mutable std::unordered_set<std::string> vicine_;
  mutable bool vicine_pronte_ = false;
  // The names of outlets and of things (storms, scales, ships) given in the text, their words' keys
  // joined by single spaces.
  std::unordered_set<std::string> testate_;
  // The scratch lists of `pezzo`, kept between lines for their room.
  std::vector<bool> occupato_;
  std::vector<bool> citato_;
  std::vector<Intervallo> nomi_;
  std::vector<Intervallo> file_senza_nome_;
  Registro* registro_ = nullptr;
};

}  // namespace mirvessa::ner::lettura
