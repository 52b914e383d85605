#include "propagazione_ricerca.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "shared_types/pattern.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::propagazione {

namespace {

// A pattern source of this many bytes or fewer always compiles: PCRE2 refuses a compiled pattern
// past 65,535 code units, and no letter, escaped character or separator of a form takes more than
// six of them per byte of source (the shortest source that fails is about 12,700 bytes of
// single letters joined by blanks). A longer one is compiled to know.
constexpr std::size_t SORGENTE_SEMPRE_COMPILABILE = 4096;

bool compilabile(const Forma& forma) {
  const std::string sorgente = pattern_di(forma);
  return sorgente.size() <= SORGENTE_SEMPRE_COMPILABILE || pattern::Pattern::compila(sorgente).has_value();
}

// The text and the forms are read as symbols: a run of spaces and tabs is one symbol (a form's
// "[ \t]+" takes it whole, since a form's words begin and end with other characters), "." and "_"
// are themselves, and every other character of a form stands for the class of the characters its
// caseless pattern matches. A text character no form can match is ALTRO.
using Simbolo = std::uint32_t;
constexpr Simbolo ALTRO = 0;
constexpr Simbolo SPAZI = 1;
constexpr Simbolo PUNTO = 2;
constexpr Simbolo TRATTINO_BASSO = 3;
constexpr Simbolo PRIMA_CLASSE = 4;

constexpr bool spazio_o_tab(char32_t c) {
  return c == U' ' || c == U'\t';
}

// The characters of the forms' words, each once.
std::vector<char32_t> caratteri_delle_forme(std::span<const Forma> forme) {
  std::unordered_set<char32_t> visti;
  for (const Forma& forma : forme) {
    for (const std::string& parola : forma.parole) {
      for (std::size_t pos = 0; pos < parola.size();) {
        std::size_t lunghezza = 0;
        visti.insert(utf8::decodifica(parola, pos, &lunghezza));
        pos += lunghezza;
      }
    }
  }
  std::vector<char32_t> caratteri(visti.begin(), visti.end());
  std::ranges::sort(caratteri);
  return caratteri;
}

// Every ASCII character, then the others of the text, each once, in the order they first appear.
std::vector<char32_t> caratteri_del_testo(std::string_view testo) {
  std::vector<char32_t> caratteri(128);
  for (char32_t c = 0; c < 128; ++c) caratteri[c] = c;
  std::unordered_set<char32_t> visti;
  for (std::size_t pos = utf8::fine_ascii(testo, 0); pos < testo.size(); pos = utf8::fine_ascii(testo, pos)) {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
    if (visti.insert(c).second) caratteri.push_back(c);
    pos += lunghezza;
  }
  return caratteri;
}

// The symbol of each character of the text and of the forms.
class Alfabeto {
 public:
  // Nothing when the one pass cannot stand for the patterns: a text character that PCRE2 finds
  // equal to two form characters which it does not find equal to the same characters, or a
  // form character that is a blank, "." or "_".
  static std::optional<Alfabeto> per(std::string_view testo, std::span<const Forma> forme) {
    Alfabeto alfabeto;
    alfabeto.ascii_.fill(ALTRO);
    alfabeto.ascii_['.'] = PUNTO;
    alfabeto.ascii_['_'] = TRATTINO_BASSO;
    alfabeto.ascii_[' '] = SPAZI;
    alfabeto.ascii_['\t'] = SPAZI;

    const std::vector<char32_t> del_testo = caratteri_del_testo(testo);
    std::string tutti;
    std::vector<std::size_t> inizi;
    for (const char32_t c : del_testo) {
      inizi.push_back(tutti.size());
      utf8::aggiungi(tutti, c);
    }
    std::unordered_map<char32_t, Simbolo> classe_del_testo;
    std::map<std::vector<char32_t>, Simbolo> classi;
    for (const char32_t c : caratteri_delle_forme(forme)) {
      if (spazio_o_tab(c) || c == U'.' || c == U'_') return std::nullopt;
      std::string carattere;
      utf8::aggiungi(carattere, c);
      const auto solo = pattern::Pattern::compila("(?i)" + pattern::escape(carattere));
      if (!solo) return std::nullopt;
      const auto trovati = solo->tutte(tutti);
      if (!trovati) return std::nullopt;
      std::vector<char32_t> uguali;
      for (const pattern::Match& m : *trovati) {
        const auto dove = std::ranges::lower_bound(inizi, m.start());
        if (dove == inizi.end() || *dove != m.start()) return std::nullopt;
        const auto indice = static_cast<std::size_t>(dove - inizi.begin());
        const std::size_t fine = indice + 1 < inizi.size() ? inizi[indice + 1] : tutti.size();
        if (m.end() != fine) return std::nullopt;
        uguali.push_back(del_testo[indice]);
      }
      const auto [classe, nuova] = classi.try_emplace(uguali, alfabeto.numero_);
      if (nuova) ++alfabeto.numero_;
      alfabeto.delle_forme_.emplace(c, classe->second);
      for (const char32_t uguale : uguali) {
        if (spazio_o_tab(uguale) || uguale == U'.' || uguale == U'_') return std::nullopt;
        const auto [gia, inserito] = classe_del_testo.try_emplace(uguale, classe->second);
        if (!inserito && gia->second != classe->second) return std::nullopt;
      }
    }
    for (const auto& [c, classe] : classe_del_testo) {
      if (c < 128) {
        alfabeto.ascii_[c] = classe;
      } else {
        alfabeto.altri_.emplace(c, classe);
      }
    }
    return alfabeto;
  }

  Simbolo del_testo(char32_t c) const {
    if (c < 128) return ascii_[c];
    const auto trovato = altri_.find(c);
    return trovato == altri_.end() ? ALTRO : trovato->second;
  }

  // The symbols of a form, its separators included.
  std::vector<Simbolo> della_forma(const Forma& forma) const {
    const Simbolo tra = forma.separatore == Separatore::Punto           ? PUNTO
                        : forma.separatore == Separatore::TrattinoBasso ? TRATTINO_BASSO
                                                                        : SPAZI;
    std::vector<Simbolo> simboli;
    for (std::size_t i = 0; i < forma.parole.size(); ++i) {
      if (i > 0) simboli.push_back(tra);
      const std::string& parola = forma.parole[i];
      for (std::size_t pos = 0; pos < parola.size();) {
        std::size_t lunghezza = 0;
        simboli.push_back(delle_forme_.at(utf8::decodifica(parola, pos, &lunghezza)));
        pos += lunghezza;
      }
    }
    return simboli;
  }

  Simbolo numero() const { return numero_; }

 private:
  std::array<Simbolo, 128> ascii_{};
  std::unordered_map<char32_t, Simbolo> altri_;
  std::unordered_map<char32_t, Simbolo> delle_forme_;
  Simbolo numero_ = PRIMA_CLASSE;
};

constexpr std::uint32_t NESSUNO = UINT32_MAX;

// The forms' symbol sequences as one automaton (Aho and Corasick): after each symbol of the text
// its state is the longest sequence that ends there and begins some form, and the forms that end
// there are read off a chain of states.
class Automa {
 public:
  Automa(const std::vector<std::vector<Simbolo>>& sequenze, Simbolo simboli) {
    nuovo_nodo(0);
    std::unordered_map<std::uint64_t, std::uint32_t> archi;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> in_ordine;
    forma_seguente_.assign(sequenze.size(), NESSUNO);
    for (std::uint32_t forma = 0; forma < sequenze.size(); ++forma) {
      if (sequenze[forma].empty()) continue;
      std::uint32_t nodo = RADICE;
      for (const Simbolo simbolo : sequenze[forma]) {
        const std::uint64_t chiave = (static_cast<std::uint64_t>(nodo) << 32) | simbolo;
        const auto [arco, nuovo] = archi.try_emplace(chiave, 0);
        if (nuovo) {
          arco->second = nuovo_nodo(profondita_[nodo] + 1);
          in_ordine.emplace_back(chiave, arco->second);
        }
        nodo = arco->second;
      }
      forma_seguente_[forma] = prima_forma_[nodo];
      prima_forma_[nodo] = forma;
    }
    // Children by node, each node's in order of symbol.
    std::ranges::sort(in_ordine);
    primo_figlio_.assign(profondita_.size() + 1, 0);
    for (const auto& [chiave, figlio] : in_ordine) ++primo_figlio_[(chiave >> 32) + 1];
    for (std::size_t i = 1; i < primo_figlio_.size(); ++i) primo_figlio_[i] += primo_figlio_[i - 1];
    for (const auto& [chiave, figlio] : in_ordine) {
      simbolo_figlio_.push_back(static_cast<Simbolo>(chiave & UINT32_MAX));
      figlio_.push_back(figlio);
    }
    radice_.assign(simboli, RADICE);
    for (std::uint32_t i = primo_figlio_[RADICE]; i < primo_figlio_[RADICE + 1]; ++i)
      radice_[simbolo_figlio_[i]] = figlio_[i];

    // Failure and output links, breadth first: a node's links need only shallower nodes.
    fallimento_.assign(profondita_.size(), RADICE);
    uscita_.assign(profondita_.size(), NESSUNO);
    std::vector<std::uint32_t> coda = {RADICE};
    for (std::size_t testa = 0; testa < coda.size(); ++testa) {
      const std::uint32_t nodo = coda[testa];
      for (std::uint32_t i = primo_figlio_[nodo]; i < primo_figlio_[nodo + 1]; ++i) {
        const std::uint32_t figlio = figlio_[i];
        const std::uint32_t ripiego = nodo == RADICE ? RADICE : passo(fallimento_[nodo], simbolo_figlio_[i]);
        fallimento_[figlio] = ripiego;
        uscita_[figlio] = prima_forma_[ripiego] != NESSUNO ? ripiego : uscita_[ripiego];
        coda.push_back(figlio);
      }
    }
  }

  static constexpr std::uint32_t RADICE = 0;

  std::uint32_t passo(std::uint32_t nodo, Simbolo simbolo) const {
    for (;;) {
      if (nodo == RADICE) return radice_[simbolo];
      const auto inizio = simbolo_figlio_.begin() + primo_figlio_[nodo];
      const auto fine = simbolo_figlio_.begin() + primo_figlio_[nodo + 1];
      const auto trovato = std::lower_bound(inizio, fine, simbolo);
      if (trovato != fine && *trovato == simbolo)
        return figlio_[static_cast<std::size_t>(trovato - simbolo_figlio_.begin())];
      nodo = fallimento_[nodo];
    }
  }

  // The first node, on the chain from `nodo`, where a form ends; then `prossimo_finale`.
  std::uint32_t primo_finale(std::uint32_t nodo) const {
    return prima_forma_[nodo] != NESSUNO ? nodo : uscita_[nodo];
  }
  std::uint32_t prossimo_finale(std::uint32_t nodo) const { return uscita_[nodo]; }
  std::uint32_t prima_forma(std::uint32_t nodo) const { return prima_forma_[nodo]; }
  std::uint32_t forma_seguente(std::uint32_t forma) const { return forma_seguente_[forma]; }
  std::uint32_t profondita(std::uint32_t nodo) const { return profondita_[nodo]; }

 private:
  std::uint32_t nuovo_nodo(std::uint32_t profondita) {
    profondita_.push_back(profondita);
    prima_forma_.push_back(NESSUNO);
    return static_cast<std::uint32_t>(profondita_.size() - 1);
  }

  std::vector<std::uint32_t> profondita_;
  std::vector<std::uint32_t> prima_forma_;     // a form that ends at the node, or NESSUNO
  std::vector<std::uint32_t> forma_seguente_;  // the next form that ends at the same node
  std::vector<std::uint32_t> primo_figlio_;  // the node's children: [primo_figlio_[n], primo_figlio_[n + 1])
  std::vector<Simbolo> simbolo_figlio_;
  std::vector<std::uint32_t> figlio_;
  std::vector<std::uint32_t> radice_;      // the root's child by symbol, the root itself for none
  std::vector<std::uint32_t> fallimento_;  // the longest proper suffix that is a node
  std::vector<std::uint32_t> uscita_;      // the nearest node on the failure chain where a form ends
};

}  // namespace

std::string pattern_di(const Forma& forma) {
  std::string_view tra = "[ \\t]+";
  if (forma.separatore == Separatore::Punto) tra = "\\.";
  if (forma.separatore == Separatore::TrattinoBasso) tra = "_";
  std::string sorgente = "(?i)";
  for (std::size_t i = 0; i < forma.parole.size(); ++i) {
    if (i > 0) sorgente += tra;
    sorgente += pattern::escape(forma.parole[i]);
  }
  return sorgente;
}

std::vector<std::vector<Occorrenza>> occorrenze_forma_per_forma(std::string_view testo,
                                                                std::span<const Forma> forme,
                                                                const FiltroOccorrenze& tenuta) {
  std::vector<std::vector<Occorrenza>> occorrenze(forme.size());
  for (std::size_t i = 0; i < forme.size(); ++i) {
    auto compilato = pattern::Pattern::compila(pattern_di(forme[i]));
    if (!compilato) continue;
    auto trovate = compilato->tutte(testo);
    // A search over its limit gives the form nothing rather than a guess.
    if (!trovate) continue;
    for (const pattern::Match& match : *trovate) {
      if (tenuta(match.start(), match.end())) occorrenze[i].push_back({match.start(), match.end()});
    }
  }
  return occorrenze;
}

// The patterns are literal words and separators that repeat without backtracking, so a search of
// one never reaches the match limit, whatever the length of the text: the per-form search cannot
// come out short where the one pass does not.
std::vector<std::vector<Occorrenza>> occorrenze_delle_forme(std::string_view testo,
                                                            std::span<const Forma> forme,
                                                            const FiltroOccorrenze& tenuta) {
  const bool di_parole = std::ranges::all_of(forme, [](const Forma& forma) {
    return !forma.parole.empty() && std::ranges::none_of(forma.parole, &std::string::empty);
  });
  std::optional<Alfabeto> alfabeto;
  if (di_parole) alfabeto = Alfabeto::per(testo, forme);
  if (!alfabeto) return occorrenze_forma_per_forma(testo, forme, tenuta);

  std::vector<std::vector<Simbolo>> sequenze(forme.size());
  std::size_t piu_lunga = 1;
  for (std::size_t i = 0; i < forme.size(); ++i) {
    if (!compilabile(forme[i])) continue;
    sequenze[i] = alfabeto->della_forma(forme[i]);
    piu_lunga = std::max(piu_lunga, sequenze[i].size());
  }
  const Automa automa(sequenze, alfabeto->numero());

  // Where each of the last symbols began, enough of them for the longest form.
  std::vector<std::size_t> inizi(std::bit_ceil(piu_lunga + 1));
  const std::size_t maschera = inizi.size() - 1;
  std::vector<std::size_t> fine_ultima(forme.size(), 0);
  std::vector<std::vector<Occorrenza>> occorrenze(forme.size());

  std::uint32_t stato = Automa::RADICE;
  std::size_t letti = 0;  // symbols so far
  bool in_spazi = false;
  for (std::size_t pos = 0; pos < testo.size();) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    std::size_t lunghezza = 1;
    const char32_t c = byte < 0x80 ? byte : utf8::decodifica(testo, pos, &lunghezza);
    const std::size_t inizio_carattere = pos;
    pos += lunghezza;
    if (spazio_o_tab(c)) {
      if (in_spazi) continue;
      in_spazi = true;
    } else {
      in_spazi = false;
    }
    const Simbolo simbolo = alfabeto->del_testo(c);
    inizi[letti & maschera] = inizio_carattere;
    ++letti;
    stato = simbolo == ALTRO ? Automa::RADICE : automa.passo(stato, simbolo);
    for (std::uint32_t nodo = automa.primo_finale(stato); nodo != NESSUNO;
         nodo = automa.prossimo_finale(nodo)) {
      const std::size_t inizio = inizi[(letti - automa.profondita(nodo)) & maschera];
      for (std::uint32_t forma = automa.prima_forma(nodo); forma != NESSUNO;
           forma = automa.forma_seguente(forma)) {
        // The search of the form alone goes on from the end of its last match.
        if (inizio < fine_ultima[forma]) continue;
        fine_ultima[forma] = pos;
        if (tenuta(inizio, pos)) occorrenze[forma].push_back({inizio, pos});
      }
    }
  }
  return occorrenze;
}

}  // namespace mirvessa::detection::propagazione
