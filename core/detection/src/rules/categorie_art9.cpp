#include "detection/rules/categorie_art9.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "blocchi.h"
#include "prefiltro/prefiltro.h"
#include "rules/posti_di_inizio.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/errore.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::categorie_art9 {

namespace {

// Pieces this short are mostly punctuation or a stray particle left between two identifiers.
constexpr std::size_t MINIMO_ALFANUMERICI = 3;
constexpr std::size_t MASSIMO_ABBREVIAZIONE = 3;

// Bytes of context before a biometric label, and before or after a cue, that its guards see.
constexpr std::size_t FINESTRA_TECNICA = 40;
constexpr std::size_t FINESTRA_GUARDIA = 60;
// Below this many bytes searching each pattern over the whole text costs less than finding the
// places where they may begin.
constexpr std::size_t MINIMO_PER_I_POSTI = 4096;
// A phrase holds the words of index 0 to 7; one that ends this close to its start is none.
constexpr std::size_t ULTIMO_INDICE_DI_FRASE = 7;
constexpr std::size_t FRASE_TROPPO_CORTA = 2;
// Fragments nest one level deep (a union name made of acronyms); the bound stops a fragment that
// names itself.
constexpr int PROFONDITA_FRAMMENTI = 4;

// The political cues name three leaders: a surname inside a party's official name, a surname
// matched on its own, and the stem of the adjective made from a surname.
constexpr std::string_view COGNOME_A = "Salvini";
constexpr std::string_view COGNOME_B = "Trump";
constexpr std::string_view RADICE_AGGETTIVO_C = "berlusconian";

struct Frammento {
  std::string_view nome;
  std::string_view testo;
};

struct VoceScritta {
  EntityCategory categoria;
  bool estesa;
  std::string_view cue;
  std::string_view non_dopo_un;  // empty: no guard
  std::string_view non_prima_di;
};

struct RigaEtichettata {
  std::string_view frammento;
  EntityCategory categoria;
};

#include "categorie_art9_tabelle.inc"

struct Candidato {
  std::size_t inizio;
  std::size_t fine;
  EntityCategory categoria;
};

struct Taglio {
  std::size_t inizio;
  std::size_t fine;
};

// [inizio, fine) without the characters that are not letters or digits at either end.
Taglio rifila(std::string_view testo, std::size_t inizio, std::size_t fine) {
  while (inizio < fine) {
    std::size_t lunghezza = 0;
    if (unicode::lettera_o_cifra(utf8::decodifica(testo, inizio, &lunghezza))) break;
    inizio += lunghezza;
  }
  while (fine > inizio) {
    const std::size_t precedente = utf8::arretra(testo, fine);
    if (unicode::lettera_o_cifra(utf8::decodifica(testo, precedente))) break;
    fine = precedente;
  }
  return {inizio, fine};
}

// True when the "." at `punto` closes a run of one to three letters ("art.", "sig.").
bool chiude_abbreviazione(std::string_view testo, std::size_t punto) {
  std::size_t lettere = 0;
  std::size_t pos = punto;
  while (pos > 0 && lettere <= MASSIMO_ABBREVIAZIONE) {
    const std::size_t precedente = utf8::arretra(testo, pos);
    if (!unicode::lettera(utf8::decodifica(testo, precedente))) break;
    ++lettere;
    pos = precedente;
  }
  return lettere >= 1 && lettere <= MASSIMO_ABBREVIAZIONE;
}

// Blanks around a line break that a wrap inside a sentence may leave; a longer run is layout.
constexpr std::size_t SPAZI_ATTORNO_AL_CAPO = 16;

bool spazio_orizzontale(char c) {
  return c == ' ' || c == '\t';
}

// Longest first word of a line that is looked at to tell the rest of a sentence from a field.
constexpr std::size_t PRIMA_PAROLA_MASSIMA = 32;

bool dopo_una_parola(char32_t c) {
  constexpr std::u32string_view SEGNI = U" \t\r\n,.;!?)'\u2019";
  return SEGNI.find(c) != std::u32string_view::npos;
}

// Whether the line starting at `inizio` goes on with a plain word: letters (and apostrophes)
// followed by a blank or a punctuation mark, and no key ("password: ...", "api_key=...", an
// address, a path or a command's option is no continuation of a sentence).
bool riga_con_parola(std::string_view testo, std::size_t inizio) {
  std::size_t pos = inizio;
  std::size_t lunghezza = 0;
  char32_t c = 0;
  while (pos < testo.size() && pos - inizio <= PRIMA_PAROLA_MASSIMA) {
    c = utf8::decodifica(testo, pos, &lunghezza);
    if (!unicode::lettera(c) && c != U'\'' && c != 0x2019) break;
    pos += lunghezza;
  }
  if (pos >= testo.size()) return true;
  if (!dopo_una_parola(utf8::decodifica(testo, pos))) return false;
  while (pos < testo.size() && pos - inizio <= PRIMA_PAROLA_MASSIMA && spazio_orizzontale(testo[pos])) ++pos;
  return pos >= testo.size() || (testo[pos] != ':' && testo[pos] != '=');
}

// Whether the LF at `a_capo` only wraps a sentence: a word (or a comma) ends the line, and the next
// line, not blank, goes on with a plain word in small letters. A text laid out by a PDF
// writer or a scanner breaks its lines wherever the width ends, often inside a phrase ("affetto da
// asma" / "bronchiale").
bool a_capo_dentro_la_frase(std::string_view testo, std::size_t a_capo) {
  std::size_t dopo = a_capo + 1;
  while (dopo < testo.size() && dopo - a_capo <= SPAZI_ATTORNO_AL_CAPO && spazio_orizzontale(testo[dopo]))
    ++dopo;
  if (dopo >= testo.size() || !unicode::minuscola(utf8::decodifica(testo, dopo))) return false;
  if (!riga_con_parola(testo, dopo)) return false;
  std::size_t prima = a_capo;
  if (prima > 0 && testo[prima - 1] == '\r') --prima;
  while (prima > 0 && a_capo - prima < SPAZI_ATTORNO_AL_CAPO && spazio_orizzontale(testo[prima - 1])) --prima;
  if (prima == 0) return false;
  const char32_t ultimo = utf8::decodifica(testo, utf8::arretra(testo, prima));
  return ultimo == U',' || unicode::lettera_o_cifra(ultimo);
}

// True when the zone that reaches `pos` ends there: at a LF that ends a line (not one that wraps a
// sentence), a ";" or a "." that ends a sentence.
bool chiude_la_zona(std::string_view testo, std::size_t pos) {
  const char c = testo[pos];
  if (c == ';') return true;
  if (c == '\n') return !a_capo_dentro_la_frase(testo, pos);
  if (c != '.') return false;
  const bool fine_frase = pos + 1 == testo.size() || unicode::spazio(utf8::decodifica(testo, pos + 1));
  return fine_frase && !chiude_abbreviazione(testo, pos);
}

// The end of a zone, found only as far as a walk inside it asks: a phrase of eight words must not
// read a whole line that has no full stop.
class ZonaPigra {
 public:
  ZonaPigra(std::string_view testo, std::size_t inizio) : testo_(testo), passo_(inizio) {}

  // Whether `pos` lies before the end of the zone.
  bool contiene(std::size_t pos) {
    while (!chiusa_ && passo_ <= pos) {
      if (passo_ >= testo_.size()) {
        chiudi(testo_.size());
      } else if (chiude_la_zona(testo_, passo_)) {
        chiudi(passo_);
      } else {
        passo_ = utf8::avanza(testo_, passo_);
      }
    }
    return chiusa_ ? pos < fine_ : true;
  }

 private:
  void chiudi(std::size_t fine) {
    chiusa_ = true;
    fine_ = fine;
  }

  std::string_view testo_;
  std::size_t passo_;  // the next position the end may be at
  bool chiusa_ = false;
  std::size_t fine_ = 0;
};

bool in_tabella(std::span<const std::string_view> tabella, std::string_view parola) {
  return std::find(tabella.begin(), tabella.end(), parola) != tabella.end();
}

std::string frammento_dei_leader(std::string_view nome) {
  if (nome == "COGNOME_A") return std::string(COGNOME_A);
  if (nome == "COGNOME_B") return std::string(COGNOME_B);
  if (nome == "AGGETTIVO_C") return std::string(RADICE_AGGETTIVO_C) + "[oa]";
  return {};
}

// The pattern with every {NAME} replaced by its fragment; a brace holding digits is a repetition
// count and stays.
std::string con_frammenti(std::string_view scritto, int profondita = 0) {
  if (profondita > PROFONDITA_FRAMMENTI) invariante_violata("frammenti del lessico annidati troppo a fondo");
  std::string risultato;
  risultato.reserve(scritto.size());
  std::size_t pos = 0;
  while (pos < scritto.size()) {
    const std::size_t graffa = scritto.find('{', pos);
    if (graffa == std::string_view::npos) break;
    const std::size_t chiusa = scritto.find('}', graffa);
    const std::string_view nome = chiusa == std::string_view::npos
                                      ? std::string_view{}
                                      : scritto.substr(graffa + 1, chiusa - graffa - 1);
    const bool e_un_nome = !nome.empty() && std::all_of(nome.begin(), nome.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || c == '_';
    });
    if (!e_un_nome) {
      risultato.append(scritto.substr(pos, graffa + 1 - pos));
      pos = graffa + 1;
      continue;
    }
    risultato.append(scritto.substr(pos, graffa - pos));
    const auto trovato = std::find_if(std::begin(FRAMMENTI), std::end(FRAMMENTI),
                                      [&](const Frammento& f) { return f.nome == nome; });
    if (trovato != std::end(FRAMMENTI)) {
      risultato += con_frammenti(trovato->testo, profondita + 1);
    } else {
      const std::string leader = frammento_dei_leader(nome);
      if (leader.empty()) invariante_violata(fmt::format("frammento sconosciuto del lessico: {}", nome));
      risultato += leader;
    }
    pos = chiusa + 1;
  }
  risultato.append(scritto.substr(pos));
  return risultato;
}

Voce voce(std::string_view modello, EntityCategory categoria, bool estesa) {
  // Compiled when a text first makes the cue possible.
  const std::string sorgente = "(?i)" + oltre_gli_a_capo(con_frammenti(modello));
  return Voce{std::nullopt, std::nullopt, pattern::Pattern::fisso(sorgente), categoria, estesa};
}

void non_dopo_un(Voce& v, std::string_view guardia) {
  v.non_dopo_un = pattern::Pattern::fisso(fmt::format("(?i){}$", guardia));
}

void non_prima_di(Voce& v, std::string_view guardia) {
  v.non_prima_di = pattern::Pattern::fisso(fmt::format("(?i)^{}", guardia));
}

const pattern::Pattern& prima_tecnica() {
  static const pattern::Pattern PRIMA_TECNICA_REGEX = [] {
    auto compilato = pattern::Pattern::compila(PRIMA_TECNICA);
    if (!compilato) invariante_violata("etichetta valida");
    return std::move(*compilato);
  }();
  return PRIMA_TECNICA_REGEX;
}

// An upper-case letter as a field label starts with one.
bool maiuscola_di_campo(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= 0x00C0 && unicode::maiuscola(c));
}

bool segno_prima_di_campo(char32_t c) {
  constexpr std::u32string_view SEGNI = U"!(*,-./:;?|\u2022";
  return SEGNI.find(c) != std::u32string_view::npos;
}

// A label written in lower case counts only where a field starts: at the start of the text, or
// after white space that follows a list mark or punctuation.
bool etichetta_in_posizione(std::string_view testo, std::size_t inizio) {
  if (inizio == 0 || maiuscola_di_campo(utf8::decodifica(testo, inizio))) return true;
  std::size_t pos = utf8::arretra(testo, inizio);
  if (!unicode::spazio(utf8::decodifica(testo, pos))) return false;
  while (pos > 0) {
    const std::size_t precedente = utf8::arretra(testo, pos);
    const char32_t c = utf8::decodifica(testo, precedente);
    if (!unicode::spazio(c)) return segno_prima_di_campo(c);
    pos = precedente;
  }
  return true;
}

std::string_view finestra_prima(std::string_view testo, std::size_t pos, std::size_t byte) {
  const std::size_t inizio = utf8::confine_successivo(testo, pos > byte ? pos - byte : 0);
  return testo.substr(inizio, pos - inizio);
}

std::string_view finestra_dopo(std::string_view testo, std::size_t pos, std::size_t byte) {
  const std::size_t fine = utf8::confine_precedente(testo, std::min(testo.size(), pos + byte));
  return testo.substr(pos, fine - pos);
}

// A cue glued to a word by a hyphen ("gay-friendly") is part of another word.
bool attaccata_con_trattino(std::string_view testo, std::size_t inizio, std::size_t fine) {
  const bool trattino_prima = inizio > 0 && testo[inizio - 1] == '-';
  const bool trattino_dopo = fine < testo.size() && testo[fine] == '-';
  if (!trattino_prima && !trattino_dopo) return false;
  if (inizio > 0) {
    const std::size_t primo = utf8::arretra(testo, inizio);
    if (primo > 0 && unicode::lettera(utf8::decodifica(testo, utf8::arretra(testo, primo)))) return true;
  }
  if (fine < testo.size()) {
    const std::size_t secondo = utf8::avanza(testo, fine);
    if (secondo < testo.size() && unicode::lettera(utf8::decodifica(testo, secondo))) return true;
  }
  return false;
}

// Overlapping candidates become one span with the category of the longest of them (the first
// one on equal lengths).
std::vector<Candidato> fondi(std::vector<Candidato> candidati) {
  std::stable_sort(candidati.begin(), candidati.end(), [](const Candidato& a, const Candidato& b) {
    if (a.inizio != b.inizio) return a.inizio < b.inizio;
    return a.fine - a.inizio > b.fine - b.inizio;
  });
  std::vector<Candidato> fusi;
  std::size_t lunghezza_della_categoria = 0;
  for (const Candidato& c : candidati) {
    if (!fusi.empty() && c.inizio < fusi.back().fine) {
      Candidato& ultimo = fusi.back();
      ultimo.fine = std::max(ultimo.fine, c.fine);
      if (c.fine - c.inizio > lunghezza_della_categoria) {
        ultimo.categoria = c.categoria;
        lunghezza_della_categoria = c.fine - c.inizio;
      }
      continue;
    }
    fusi.push_back(c);
    lunghezza_della_categoria = c.fine - c.inizio;
  }
  return fusi;
}

using Esito = std::expected<void, pattern::PatternError>;

// The labelled fields, then the cues, as one list of patterns: one walk over the text finds the
// places where each of them may begin.
// The anchored form of a pattern is compiled the first time it is searched: most texts leave
// few patterns possible.
struct Ancorata {
  std::once_flag compilata;
  std::optional<pattern::Pattern> espressione;
};

struct Ricerche {
  std::vector<std::string> sorgenti;
  std::vector<prefiltro::Prefiltro> filtri;  // the word beginnings each pattern needs
  std::vector<const pattern::Pattern*> libere;
  ancorata::PostiDiInizio posti;
  std::unique_ptr<Ancorata[]> ancorate;
  std::size_t del_gene = std::string_view::npos;  // the cue of `CUE_DEL_GENE`, when the lexicon has it

  const pattern::Pattern& ancorata(std::size_t ricerca) const {
    Ancorata& a = ancorate[ricerca];
    std::call_once(a.compilata, [&] { a.espressione = ancorata::ancora(sorgenti[ricerca]); });
    return *a.espressione;
  }
};

// A variant written after the gene it is in ("BRCA1 c.68_69delAG", "CFTR Phe508Del"). Its matches
// begin with no literal string, so its places are found on their own: an ASCII capital after no
// ASCII word character, then one to seven ASCII capitals or digits and white space.
constexpr std::string_view CUE_DEL_GENE =
    R"_x_(\b(?-i:[A-Z][A-Z0-9]{1,7})\s+(?-i:[cpg])\.[A-Za-z0-9_>*+:-]{2,}|\b(?-i:[A-Z][A-Z0-9]{1,7})\s+(?-i:[A-Z][a-z]{2}\d+[A-Z][a-z]{2})\b)_x_";
constexpr std::size_t MINIMO_NOME_DI_GENE = 2;
constexpr std::size_t MASSIMO_NOME_DI_GENE = 8;
// The bytes around a gene's name: up to the blank they may begin white space, as may any byte from
// the first that is not ASCII.
constexpr unsigned char ULTIMO_SPAZIO_ASCII = ' ';
constexpr unsigned char PRIMO_NON_ASCII = 0x80;

bool maiuscola_ascii(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z';
}

// Where the gene's name that stands at `pos`, which holds an ASCII capital, ends, or 0 when none
// stands there: its run of ASCII capitals and digits is two to eight long and followed by a byte
// that may begin white space (one of ASCII or the first byte of a longer character).
std::size_t fine_del_nome_di_gene(std::string_view testo, std::size_t pos) {
  std::size_t fine = pos + 1;
  while (fine < testo.size() && fine - pos <= MASSIMO_NOME_DI_GENE) {
    const auto byte = static_cast<unsigned char>(testo[fine]);
    if (!maiuscola_ascii(byte) && !ancorata::cifra_ascii(byte)) break;
    ++fine;
  }
  const std::size_t lunghezza = fine - pos;
  if (lunghezza < MINIMO_NOME_DI_GENE || lunghezza > MASSIMO_NOME_DI_GENE || fine >= testo.size()) return 0;
  const auto dopo = static_cast<unsigned char>(testo[fine]);
  return dopo <= ULTIMO_SPAZIO_ASCII || dopo >= PRIMO_NON_ASCII ? fine : 0;
}

// White space after a gene's name that an attempt of `CUE_DEL_GENE` reads: a failed attempt over
// this few bytes takes a few thousand steps at most, far below the search's limit, so leaving
// it out changes no result and no error.
constexpr std::size_t SPAZI_LETTI_SICURI = 4096;

// Whether a variant may be written after the gene's name that ends at `fine`: past the white
// space (the bytes up to the blank, for any of them \s may take), "c.", "p." or "g.", or a capital
// and two small letters ("Phe508Del"). White space outside ASCII, or a long run, is not read.
bool variante_dopo_il_nome(std::string_view testo, std::size_t fine) {
  const auto byte = [&](std::size_t i) -> unsigned char {
    return i < testo.size() ? static_cast<unsigned char>(testo[i]) : 0;
  };
  std::size_t pos = fine;
  while (pos < testo.size() && byte(pos) <= ULTIMO_SPAZIO_ASCII) ++pos;
  if (byte(pos) >= PRIMO_NON_ASCII || pos - fine > SPAZI_LETTI_SICURI) return true;
  const unsigned char primo = byte(pos);
  const auto minuscola = [](unsigned char b) { return b >= 'a' && b <= 'z'; };
  if (primo == 'c' || primo == 'p' || primo == 'g') return byte(pos + 1) == '.';
  return maiuscola_ascii(primo) && minuscola(byte(pos + 1)) && minuscola(byte(pos + 2));
}

// The places, in order, where a match of `CUE_DEL_GENE` may begin; ASCII capitals are looked for
// sixteen bytes at a time.
std::vector<std::size_t> posti_del_gene(std::string_view testo) {
  std::vector<std::size_t> posti;
  const auto guarda = [&](std::size_t pos) {
    if (!ancorata::puo_iniziare_parola(testo, pos)) return;
    if (const std::size_t fine = fine_del_nome_di_gene(testo, pos);
        fine != 0 && variante_dopo_il_nome(testo, fine))
      posti.push_back(pos);
  };
  std::size_t pos = 0;
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const blocchi::Sedici blocco = blocchi::Sedici::leggi(testo.data() + pos);
    for (unsigned candidati = blocco.tra('A', 'Z').bit(); candidati != 0; candidati &= candidati - 1) {
      guarda(pos + static_cast<std::size_t>(__builtin_ctz(candidati)));
    }
  }
  for (; pos < testo.size(); ++pos) {
    if (maiuscola_ascii(static_cast<unsigned char>(testo[pos]))) guarda(pos);
  }
  return posti;
}

std::vector<std::string> sorgenti_delle_ricerche() {
  std::vector<std::string> sorgenti;
  for (const Etichettata& riga : etichettate()) sorgenti.push_back(riga.espressione.sorgente());
  for (const Voce& v : lessico()) sorgenti.push_back(v.espressione.sorgente());
  return sorgenti;
}

const Ricerche& ricerche() {
  // Never destroyed: taking the table apart at exit would cost more than a scan of a short text.
  static const Ricerche& RICERCHE = *new Ricerche([] {
    std::vector<std::string> sorgenti = sorgenti_delle_ricerche();
    ancorata::PostiDiInizio posti(sorgenti);
    Ricerche r{std::move(sorgenti), {}, {}, std::move(posti), nullptr};
    for (const std::string& sorgente : r.sorgenti) r.filtri.push_back(prefiltro::Prefiltro::di(sorgente));
    for (const Etichettata& riga : etichettate()) r.libere.push_back(&riga.espressione);
    for (const Voce& v : lessico()) r.libere.push_back(&v.espressione);
    r.ancorate = std::make_unique<Ancorata[]>(r.sorgenti.size());
    const auto del_gene = std::find(r.sorgenti.begin(), r.sorgenti.end(), "(?i)" + std::string(CUE_DEL_GENE));
    if (del_gene != r.sorgenti.end()) r.del_gene = static_cast<std::size_t>(del_gene - r.sorgenti.begin());
    return r;
  }());
  return RICERCHE;
}

// The index in `ricerche()` of the first cue.
std::size_t primo_del_lessico() {
  return etichettate().size();
}

// What a scan of one text knows before the patterns are searched: which of them the words of the
// text leave possible, and the places where each of those may begin.
struct Ambito {
  std::vector<bool> cercati;
  bool ai_posti = false;  // whether the patterns are tried at their places
  std::vector<std::vector<std::size_t>> posti;
};

// The matches of one pattern as a search over the whole text finds them: tried only at the places
// where one may begin, when its beginnings are known.
std::expected<std::vector<pattern::Match>, pattern::PatternError> corrispondenze(std::size_t ricerca,
                                                                                 std::string_view testo,
                                                                                 const Ambito& ambito) {
  const std::vector<std::vector<std::size_t>>& posti = ambito.posti;
  const Ricerche& r = ricerche();
  if (ambito.ai_posti && ricerca == r.del_gene) {
    const std::vector<std::size_t> del_gene = posti_del_gene(testo);
    return ancorata::tutte_dove(*r.libere[ricerca], r.ancorata(ricerca), testo,
                                ancorata::dai_posti(del_gene));
  }
  if (!ambito.ai_posti || !r.posti.ancorabile(ricerca)) return r.libere[ricerca]->tutte(testo);
  return ancorata::tutte_dove(*r.libere[ricerca], r.ancorata(ricerca), testo,
                              ancorata::dai_posti(posti[ricerca]));
}

Esito candidati_etichettati(std::string_view testo, const Ambito& ambito, std::vector<Candidato>& candidati) {
  for (std::size_t indice = 0; indice < etichettate().size(); ++indice) {
    if (!ambito.cercati[indice]) continue;
    const Etichettata& riga = etichettate()[indice];
    auto corrispondenze_della_riga = corrispondenze(indice, testo, ambito);
    if (!corrispondenze_della_riga) return std::unexpected(std::move(corrispondenze_della_riga.error()));
    for (const pattern::Match& m : *corrispondenze_della_riga) {
      if (!etichetta_in_posizione(testo, m.start())) continue;
      if (riga.categoria == EntityCategory::DatoBiometrico) {
        auto tecnica = prima_tecnica().trova(finestra_prima(testo, m.start(), FINESTRA_TECNICA));
        if (!tecnica) return std::unexpected(std::move(tecnica.error()));
        if (*tecnica) continue;
      }
      const std::optional<pattern::Intervallo> valore = frase_dopo(testo, m.end());
      if (!valore) continue;
      const std::size_t fine = taglia_alla_virgola(testo, valore->inizio, valore->fine);
      if (fine > valore->inizio) candidati.push_back({valore->inizio, fine, riga.categoria});
    }
  }
  return {};
}

// Whether a guard rejects the match [inizio, fine).
std::expected<bool, pattern::PatternError> respinta(const Voce& v, std::string_view testo, std::size_t inizio,
                                                    std::size_t fine) {
  if (v.non_dopo_un) {
    auto prima = v.non_dopo_un->trova(finestra_prima(testo, inizio, FINESTRA_GUARDIA));
    if (!prima || *prima) return prima;
  }
  if (v.non_prima_di) return v.non_prima_di->trova(finestra_dopo(testo, fine, FINESTRA_GUARDIA));
  return false;
}

Esito candidati_del_lessico(std::string_view testo, const Ambito& ambito, std::vector<Candidato>& candidati) {
  for (std::size_t indice = 0; indice < lessico().size(); ++indice) {
    if (!ambito.cercati[primo_del_lessico() + indice]) continue;
    const Voce& v = lessico()[indice];
    auto corrispondenze_della_voce = corrispondenze(primo_del_lessico() + indice, testo, ambito);
    if (!corrispondenze_della_voce) return std::unexpected(std::move(corrispondenze_della_voce.error()));
    for (const pattern::Match& m : *corrispondenze_della_voce) {
      auto rifiuto = respinta(v, testo, m.start(), m.end());
      if (!rifiuto) return std::unexpected(std::move(rifiuto.error()));
      if (*rifiuto || attaccata_con_trattino(testo, m.start(), m.end())) continue;
      std::size_t fine = m.end();
      if (v.estesa) {
        if (const std::optional<pattern::Intervallo> frase = frase_dopo(testo, fine)) {
          fine = std::max(fine, taglia_alla_virgola(testo, frase->inizio, frase->fine));
        }
      }
      candidati.push_back({m.start(), fine, v.categoria});
    }
  }
  return {};
}

// Calls `fai` with each maximal run of characters that are not white space.
template <typename Funzione>
void per_ogni_pezzo(std::string_view testo, Funzione fai) {
  std::size_t pos = 0;
  while (pos < testo.size()) {
    std::size_t lunghezza = 0;
    if (unicode::spazio(utf8::decodifica(testo, pos, &lunghezza))) {
      pos += lunghezza;
      continue;
    }
    const std::size_t inizio = pos;
    while (pos < testo.size() && !unicode::spazio(utf8::decodifica(testo, pos, &lunghezza))) pos += lunghezza;
    fai(testo.substr(inizio, pos - inizio));
  }
}

}  // namespace

const std::vector<Voce>& lessico() {
  static const std::vector<Voce> LESSICO = [] {
    std::vector<Voce> voci;
    voci.reserve(std::size(VOCI));
    for (const VoceScritta& scritta : VOCI) {
      Voce v = voce(scritta.cue, scritta.categoria, scritta.estesa);
      if (!scritta.non_dopo_un.empty()) non_dopo_un(v, scritta.non_dopo_un);
      if (!scritta.non_prima_di.empty()) non_prima_di(v, scritta.non_prima_di);
      voci.push_back(std::move(v));
    }
    return voci;
  }();
  return LESSICO;
}

const std::vector<Etichettata>& etichettate() {
  static const std::vector<Etichettata> ETICHETTATE = [] {
    std::vector<Etichettata> righe;
    righe.reserve(std::size(RIGHE_ETICHETTATE));
    for (const RigaEtichettata& riga : RIGHE_ETICHETTATE) {
      // Compiled when a text first makes the row possible.
      righe.push_back(
          {pattern::Pattern::fisso(fmt::format(
               R"((?i)\b(?:{})\w{{0,3}}(?:[ \t]+[\w'’]+){{0,4}}?(?:[ \t]*\([^)\n]{{1,40}}\))?[ \t]*[:=][ \t]*)",
               riga.frammento)),
           riga.categoria});
    }
    return righe;
  }();
  return ETICHETTATE;
}

std::span<const std::string_view> parole_di_fine_frase() {
  return PAROLE_DI_FINE_FRASE;
}

std::span<const std::string_view> congiunzioni() {
  return CONGIUNZIONI;
}

std::span<const std::string_view> parole_dopo_la_virgola() {
  return PAROLE_DOPO_LA_VIRGOLA;
}

std::optional<pattern::Intervallo> frase_con_parole(std::string_view testo, std::size_t pos,
                                                    const ParoleDellaFrase& parole) {
  const auto di_parola = [&](char32_t c) {
    return unicode::lettera_o_cifra(c) || c == U'\'' || (parole.apostrofo_tipografico && c == 0x2019);
  };
  ZonaPigra zona(testo, pos);
  std::size_t fine_frase = pos;
  std::size_t indice = 0;
  std::size_t cursore = pos;
  while (zona.contiene(cursore)) {
    std::size_t lunghezza = 0;
    if (!di_parola(utf8::decodifica(testo, cursore, &lunghezza))) {
      cursore += lunghezza;
      continue;
    }
    const std::size_t inizio_parola = cursore;
    while (zona.contiene(cursore) && di_parola(utf8::decodifica(testo, cursore, &lunghezza))) {
      cursore += lunghezza;
    }
    const std::string parola = unicode::minuscolo(testo.substr(inizio_parola, cursore - inizio_parola));
    if (indice > 0 && in_tabella(parole.di_fine, parola)) break;
    if (!in_tabella(parole.di_unione, parola)) {
      fine_frase = cursore;
      if (indice >= ULTIMO_INDICE_DI_FRASE) break;
    }
    ++indice;
  }
  if (fine_frase - pos <= FRASE_TROPPO_CORTA) return std::nullopt;
  return pattern::Intervallo{pos, fine_frase};
}

std::optional<pattern::Intervallo> frase_dopo(std::string_view testo, std::size_t pos) {
  return frase_con_parole(testo, pos, {PAROLE_DI_FINE_FRASE, CONGIUNZIONI, true});
}

std::size_t taglia_alla_virgola(std::string_view testo, std::size_t inizio, std::size_t fine) {
  for (std::size_t virgola = testo.find(',', inizio); virgola < fine;
       virgola = testo.find(',', virgola + 1)) {
    std::string_view dopo = testo.substr(virgola + 1, fine - virgola - 1);
    std::size_t pos = 0;
    std::size_t lunghezza = 0;
    while (pos < dopo.size() && unicode::spazio(utf8::decodifica(dopo, pos, &lunghezza))) pos += lunghezza;
    dopo.remove_prefix(pos);
    pos = 0;
    while (pos < dopo.size()) {
      const char32_t c = utf8::decodifica(dopo, pos, &lunghezza);
      if (!unicode::lettera_o_cifra(c) && c != U'.') break;
      pos += lunghezza;
    }
    std::string prima_parola = unicode::minuscolo(dopo.substr(0, pos));
    while (!prima_parola.empty() && prima_parola.back() == '.') prima_parola.pop_back();
    if (in_tabella(PAROLE_DOPO_LA_VIRGOLA, prima_parola)) return virgola;

    std::size_t parole_piene = 0;
    per_ogni_pezzo(dopo.substr(0, dopo.find(',')), [&](std::string_view pezzo) {
      if (!in_tabella(CONGIUNZIONI, unicode::minuscolo(pezzo))) ++parole_piene;
    });
    if (parole_piene > 2) return virgola;
  }
  return fine;
}

RisultatoRegola find_categorie_art9(std::string_view testo, const std::vector<DetectedEntity>& trovate) {
  return find_categorie_art9_fuori_da(testo, tratti_di(trovate));
}

RisultatoRegola find_categorie_art9_fuori_da(std::string_view testo,
                                             std::span<const pattern::Intervallo> trovate) {
  std::vector<Candidato> candidati;
  const std::shared_ptr<const prefiltro::IndiceParole> indice = prefiltro::indice_di(testo);
  const prefiltro::IndiceParole& parole = *indice;
  const Ricerche& r = ricerche();
  Ambito ambito;
  ambito.cercati.reserve(r.filtri.size());
  for (const prefiltro::Prefiltro& filtro : r.filtri) ambito.cercati.push_back(filtro.puo_combaciare(parole));
  ambito.ai_posti = testo.size() >= MINIMO_PER_I_POSTI;
  if (ambito.ai_posti) ambito.posti = r.posti.posti(testo, ambito.cercati, parole);
  if (Esito esito = candidati_etichettati(testo, ambito, candidati); !esito) {
    return std::unexpected(std::move(esito.error()));
  }
  if (Esito esito = candidati_del_lessico(testo, ambito, candidati); !esito) {
    return std::unexpected(std::move(esito.error()));
  }
  const std::vector<Candidato> fusi = fondi(std::move(candidati));
  std::vector<DetectedEntity> entita;
  entita.reserve(fusi.size());
  for (const Candidato& c : fusi) {
    DetectedEntity e = nuova_regola(testo, c.inizio, c.fine, "art9", entita.size(), c.categoria,
                                    ConfidenceLevel::Medium, false);
    e.placeholder = std::nullopt;
    entita.push_back(std::move(e));
  }
  return ritaglia_attorno(std::move(entita), trovate, testo);
}

std::size_t conta_alfanumerici(std::string_view pezzo) {
  std::size_t conta = 0;
  for (std::size_t pos = 0; pos < pezzo.size();) {
    std::size_t lunghezza = 0;
    if (unicode::lettera_o_cifra(utf8::decodifica(pezzo, pos, &lunghezza))) ++conta;
    pos += lunghezza;
  }
  return conta;
}

namespace {

// The obstacles as disjoint spans in text order: cutting at their union leaves the same pieces as
// cutting at each of them, and each entity finds its own in a binary search. Spans that touch are
// one; an empty obstacle stays a span of its own since it still splits an entity around it.
std::vector<Taglio> unione_degli_ostacoli(std::span<const pattern::Intervallo> ostacoli) {
  std::vector<Taglio> tutti;
  tutti.reserve(ostacoli.size());
  for (const pattern::Intervallo& ostacolo : ostacoli) tutti.push_back({ostacolo.inizio, ostacolo.fine});
  std::sort(tutti.begin(), tutti.end(), [](const Taglio& a, const Taglio& b) {
    return a.inizio != b.inizio ? a.inizio < b.inizio : a.fine < b.fine;
  });
  std::vector<Taglio> unione;
  for (const Taglio& t : tutti) {
    if (!unione.empty() && t.inizio <= unione.back().fine) {
      unione.back().fine = std::max(unione.back().fine, t.fine);
    } else {
      unione.push_back(t);
    }
  }
  return unione;
}

bool tocca_un_ostacolo(const DetectedEntity& z, std::span<const pattern::Intervallo> ostacoli) {
  return std::any_of(ostacoli.begin(), ostacoli.end(), [&](const pattern::Intervallo& ostacolo) {
    return ostacolo.inizio < z.end && z.start < ostacolo.fine;
  });
}

// The stretches of `z` outside the obstacles; nullopt when no obstacle overlaps it.
std::optional<std::vector<Taglio>> spazi_liberi_di(const DetectedEntity& z, const std::vector<Taglio>& unione,
                                                   std::span<const pattern::Intervallo> ostacoli) {
  // An empty entity overlaps only an obstacle around it, which the union may have joined from
  // two that merely touch there; it keeps no piece either way.
  if (z.start >= z.end) {
    if (!tocca_un_ostacolo(z, ostacoli)) return std::nullopt;
    return std::vector<Taglio>{};
  }
  // The union's ends grow strictly, so the first span ending after the entity's start is the
  // first that can overlap it.
  auto taglio =
      std::partition_point(unione.begin(), unione.end(), [&](const Taglio& t) { return t.fine <= z.start; });
  if (taglio == unione.end() || taglio->inizio >= z.end) return std::nullopt;
  std::vector<Taglio> spazi;
  std::size_t cursore = z.start;
  for (; taglio != unione.end() && taglio->inizio < z.end; ++taglio) {
    const std::size_t inizio = std::max(taglio->inizio, z.start);
    if (cursore < inizio) spazi.push_back({cursore, inizio});
    cursore = std::max(cursore, std::min(taglio->fine, z.end));
  }
  if (cursore < z.end) spazi.push_back({cursore, z.end});
  return spazi;
}

}  // namespace

std::vector<pattern::Intervallo> tratti_di(const std::vector<DetectedEntity>& trovate) {
  std::vector<pattern::Intervallo> tratti;
  tratti.reserve(trovate.size());
  for (const DetectedEntity& e : trovate) tratti.push_back({e.start, e.end});
  return tratti;
}

std::vector<DetectedEntity> ritaglia_attorno(std::vector<DetectedEntity> da_tagliare,
                                             const std::vector<DetectedEntity>& ostacoli,
                                             std::string_view testo) {
  return ritaglia_attorno(std::move(da_tagliare), std::span<const pattern::Intervallo>(tratti_di(ostacoli)),
                          testo);
}

std::vector<DetectedEntity> ritaglia_attorno(std::vector<DetectedEntity> da_tagliare,
                                             std::span<const pattern::Intervallo> ostacoli,
                                             std::string_view testo) {
  std::vector<DetectedEntity> risultato;
  risultato.reserve(da_tagliare.size());
  // Nothing to cut, or nothing to cut at: the union of the obstacles would only be sorted.
  if (ostacoli.empty() || da_tagliare.empty()) {
    for (DetectedEntity& z : da_tagliare) risultato.push_back(std::move(z));
    return risultato;
  }
  const std::vector<Taglio> unione = unione_degli_ostacoli(ostacoli);
  for (DetectedEntity& z : da_tagliare) {
    const std::optional<std::vector<Taglio>> spazi_liberi = spazi_liberi_di(z, unione, ostacoli);
    if (!spazi_liberi) {
      risultato.push_back(std::move(z));
      continue;
    }
    for (std::size_t numero = 0; numero < spazi_liberi->size(); ++numero) {
      const Taglio pezzo = rifila(testo, (*spazi_liberi)[numero].inizio, (*spazi_liberi)[numero].fine);
      const std::string_view valore = testo.substr(pezzo.inizio, pezzo.fine - pezzo.inizio);
      if (conta_alfanumerici(valore) < MINIMO_ALFANUMERICI) continue;
      DetectedEntity parte;
      parte.id = fmt::format("{}_{}", z.id, numero);
      parte.category = z.category;
      parte.original_value = std::string(valore);
      parte.start = pezzo.inizio;
      parte.end = pezzo.fine;
      parte.source = DetectionSource::DeterministicRule;
      parte.confidence = ConfidenceLevel::Medium;
      parte.deterministically_validated = false;
      parte.review_status = ReviewStatus::Pending;
      parte.placeholder = std::nullopt;
      risultato.push_back(std::move(parte));
    }
  }
  return risultato;
}

std::string oltre_gli_a_capo(std::string_view sorgente) {
  // The classes as the lexicon writes them; one bounded by a tab or a bar stays inside its cell.
  constexpr std::string_view CLASSI[] = {R"([^\n.;])", R"([^.;\n])", R"([^,;\n])"};
  constexpr std::string_view A_CAPO_NELLA_FRASE =
      R"((?-i:(?<=[\pL\pN,]|[\pL\pN,][ \t\r]|[\pL\pN,][ \t]\r)\n)"
      R"((?=[ \t]{0,16}[[:lower:]][\pL'’]{0,31}(?:[ \t\r\n,.;!?)'’]|$))(?![ \t]{0,16}[\pL'’]+[ \t]*[:=])))";
  std::string risultato;
  risultato.reserve(sorgente.size());
  std::size_t pos = 0;
  while (pos < sorgente.size()) {
    const auto classe = std::find_if(std::begin(CLASSI), std::end(CLASSI),
                                     [&](std::string_view c) { return sorgente.substr(pos).starts_with(c); });
    const bool escape = pos > 0 && sorgente[pos - 1] == '\\';
    if (classe == std::end(CLASSI) || escape) {
      risultato += sorgente[pos++];
      continue;
    }
    risultato += "(?:";
    risultato += *classe;
    risultato += '|';
    risultato += A_CAPO_NELLA_FRASE;
    risultato += ')';
    pos += classe->size();
  }
  return risultato;
}

std::size_t fine_zona(std::string_view testo, std::size_t pos) {
  while (pos < testo.size()) {
    if (chiude_la_zona(testo, pos)) return pos;
    pos = utf8::avanza(testo, pos);
  }
  return testo.size();
}

}  // namespace mirvessa::detection::rules::categorie_art9
