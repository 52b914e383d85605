// The name recogniser of the program mirvessa-ner: person, place and organisation names found in
// an Italian text with word lists and rules, not with a statistical model.
//
// A person is a given name with a surname ("Mario Rossi", "Luca De Santis", "Rossi Mario",
// "ROSSI Mario"), initials with a listed surname ("L. Ferrari", "G. B. Vico"), a name or surname
// after a title, a rank or an office ("dott.ssa Giulia Bianchi", "sig. Esposito", "Tenente
// Colombo", the title left out) or after a greeting at the start of a sentence ("Caro Marco"), a
// given name that is no ordinary word ("Giorgio"), and a name that is an ordinary word ("Rosa",
// "Gentile") only when such a cue, a surname beside it, a neighbour in a list of names ("Rosa e
// Mario Rossi"), a word of kinship ("mia moglie Marina") or the same word in a full name
// elsewhere in the text vouches for it. Words no list knows are a person's where the place says
// so: the author after an attribution mark at the start of a line ("-- Woody Allen", "-- Scheda
// di C. Pravettoni", "-- Ziche e Minoggio"), the speaker of a line of dialogue ("Rossi: \"...\""),
// the one who speaks after a verb of saying ("disse Nasrudin"). No person is looked for in a
// quoted title: on an attribution line, after a word that names a work ("il film \"...\""), or a
// quoted row of capitalised words with an ordinary word in it; a row of capitalised words that
// the text quotes as the name of a broadcaster, a paper or a programme ("l'emittente \"Ciccio
// Riccio\"") is no person anywhere in that text. A name never crosses a line break,
// a sentence end or three blanks; a surname in capitals beside a written given name ("ROSSI
// Mario") gives "Mario": no finding that mixes the two passes the check of a name's capitals that
// every finding goes through.
// The words around a row vouch for it too: a role or an office before it ("il ministro Neri",
// "il Sindaco di Valverde Anna Neri", the place of the office left out), a verb of saying right
// after it ("Neri rispose"), a full name elsewhere in the text that ends with it, a list of names
// it stands in. A listed surname that is no ordinary word, place or given name is a person alone in
// the middle of a sentence, as a capitalised particle and a word are ("De Gasperi"); a word no
// list knows, or a listed name that is an ordinary word too, is one alone when the text writes it
// twice with a capital in the middle of a sentence. A listed place of several words is no person
// ("Costa Rica"). A short run of words of another script in parentheses right after a name found
// is that name ("Ahmed Karim (أحمد كريم)").
// Places are the listed ones (municipalities, provinces, regions, countries, the commonest
// foreign cities); an organisation is a name followed by a legal form ("Rossi S.r.l.").
//
// Pure; safe from any thread. A Memoria is one caller's: not shared between threads.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ner/lessico.h"

namespace mirvessa::ner {

// Tokens the rules look at together at most; a longer line is taken in pieces of this size.
inline constexpr std::size_t MASSIMO_GETTONI_PEZZO = 4096;
// Capitalised words in a row that can still be a name; a longer row is a heading, not a name.
inline constexpr std::size_t MASSIMO_PAROLE_NOME = 6;
// Findings of one text; a text with more is refused (see `riconosci`).
inline constexpr std::size_t MASSIMO_ENTITA = 200000;
// Distinct words remembered for the check against full names found elsewhere in the text.
inline constexpr std::size_t MASSIMO_CANDIDATI = 65536;

struct Entita {
  std::string_view etichetta;  // "PER", "LOC" or "ORG"
  std::size_t inizio = 0;      // byte offsets into the text, end exclusive
  std::size_t fine = 0;
  std::string testo;  // the text's bytes between the offsets

  bool operator==(const Entita&) const = default;
};

// The names of `testo`, in text order, never overlapping. nullopt when the text holds more than
// MASSIMO_ENTITA of them. Requires valid UTF-8.
std::optional<std::vector<Entita>> riconosci(const Lessico& lessico, std::string_view testo);

namespace lettura {
struct Registro;
}

// What the analysis of the last text leaves for the next one: the text and, line by line, what
// the rules of each line added to what the whole text collects. A text of the same length reads
// again only its lines whose bytes, or the bytes around them the rules look at, differ from the
// last text's; the other lines' additions are made again as they were, and the memory is then
// empty (a text is read against another once). The findings are those of `riconosci` on the text
// alone, whatever text came before.
class Memoria {
 public:
  Memoria();
  ~Memoria();
  Memoria(Memoria&&) noexcept;
  Memoria& operator=(Memoria&&) noexcept;

  // Forgets the last text.
  void dimentica();

 private:
  friend std::optional<std::vector<Entita>> riconosci(const Lessico& lessico, std::string testo,
                                                      Memoria& memoria);
  std::unique_ptr<lettura::Registro> registro_;
};

// The same findings as `riconosci(lessico, testo)`; `memoria` holds the last text's analysis
// before the call and, after it, this one's (the text is kept there) unless this one was read
// against the last.
std::optional<std::vector<Entita>> riconosci(const Lessico& lessico, std::string testo, Memoria& memoria);

}  // namespace mirvessa::ner
