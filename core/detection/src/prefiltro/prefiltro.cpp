// The conditions a pattern source gives, and the filter that holds them for one source.
#include "prefiltro/prefiltro.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "prefiltro/alfanumerici.h"
#include "prefiltro/lettura_pattern.h"

namespace mirvessa::detection::prefiltro {

namespace {

// Beyond this many strings a set of exact strings is dropped: it would cost more than it saves.
constexpr std::size_t MASSIMO_STRINGHE = 64;

// Code points that match an ASCII letter under case-insensitive matching (long s, Kelvin sign).
constexpr char32_t S_LUNGA = 0x017F;
constexpr char32_t KELVIN = 0x212A;

// Whether a code point can match an ASCII letter or digit, also under case-insensitive matching.
bool puo_essere_alfanumerico(char32_t c) {
  if (c < 0x80) return alfanumerico(static_cast<char>(c));
  return c == S_LUNGA || c == KELVIN;
}

bool intervallo_con_alfanumerici(char32_t da, char32_t a) {
  const auto tocca = [&](char32_t inizio, char32_t fine) { return da <= fine && inizio <= a; };
  return tocca(U'0', U'9') || tocca(U'A', U'Z') || tocca(U'a', U'z') || tocca(S_LUNGA, S_LUNGA) ||
         tocca(KELVIN, KELVIN);
}

using Stringhe = std::vector<std::string>;

// Strings shorter than this found anywhere in a text say too little to be worth a search.
constexpr std::size_t MINIMO_INFISSO = 2;

Condizione foglia(Voce voce) {
  Condizione c;
  c.tipo = Condizione::Tipo::Voce;
  c.voce = std::move(voce);
  return c;
}

Condizione di_tipo(Condizione::Tipo tipo, std::vector<Condizione> parti) {
  if (parti.size() == 1) return std::move(parti[0]);
  Condizione c;
  c.tipo = tipo;
  c.parti = std::move(parti);
  return c;
}

// The strings where `prima` holds start a word: their beginnings are looked up among the words.
// Any other string is searched for anywhere in the text. Nullopt when a string is empty or too
// short to search for.
std::optional<Condizione> condizione_di(const Stringhe& stringhe, bool prima) {
  std::vector<Voce> voci;
  for (const std::string& s : stringhe) {
    const std::string_view inizio = inizio_alfanumerico(s);
    if (prima && !inizio.empty()) {
      voci.push_back({Voce::Tipo::InizioDiParola, std::string(inizio)});
    } else if (s.size() >= MINIMO_INFISSO) {
      voci.push_back({Voce::Tipo::Infisso, s});
    } else {
      return std::nullopt;
    }
  }
  std::sort(voci.begin(), voci.end());
  voci.erase(std::unique(voci.begin(), voci.end()), voci.end());
  std::vector<Condizione> parti;
  for (Voce& v : voci) parti.push_back(foglia(std::move(v)));
  return di_tipo(Condizione::Tipo::Una, std::move(parti));
}

// A pattern's tree as the conditions read it: each node of the source's tree seen as one of a
// few kinds.
struct Letto {
  enum class Tipo : std::uint8_t {
    Carattere,    // one literal character
    Classe,       // one character of a set
    Asserzione,   // zero width, says nothing useful here
    Confine,      // \b
    Alternativa,  // the children are the branches (each a Sequenza)
    Sequenza,
    Ripetizione,  // the child repeated minimo..massimo times
  };
  Tipo tipo = Tipo::Asserzione;
  char ascii = 0;           // Carattere: the ASCII character in lower case; 0 for any other
  bool non_alnum = false;   // Carattere, Classe: never an ASCII letter or digit
  bool solo_cifre = false;  // Classe: only decimal digits
};

std::optional<Stringhe> prodotto(const Stringhe& a, const Stringhe& b) {
  if (a.size() * b.size() > MASSIMO_STRINGHE) return std::nullopt;
  Stringhe risultato;
  risultato.reserve(a.size() * b.size());
  for (const std::string& x : a) {
    for (const std::string& y : b) risultato.push_back(x + y);
  }
  return risultato;
}

// For each ASCII character but NUL the string of it alone; for NUL the empty string.
const std::array<Stringhe, 0x80>& stringhe_di_un_carattere() {
  static const std::array<Stringhe, 0x80> STRINGHE = [] {
    std::array<Stringhe, 0x80> tutte;
    tutte[0] = Stringhe{std::string()};
    for (std::size_t c = 1; c < tutte.size(); ++c) tutte[c] = Stringhe{std::string(1, static_cast<char>(c))};
    return tutte;
  }();
  return STRINGHE;
}

// The conditions of one source's tree. What a node can match and what follows it are asked many
// times on the way down, so each is worked out once.
class Condizioni {
 public:
  explicit Condizioni(const lettura::Albero& albero)
      : albero_(albero),
        letti_(albero.nodi.size()),
        esatte_di_(albero.nodi.size(), NON_LETTE),
        dopo_(2 * albero.nodi.size(), SCONOSCIUTO) {
    for (std::uint32_t i = 0; i < albero.nodi.size(); ++i) letti_[i] = leggi(albero.nodi[i]);
  }

  // A walk over the children of a sequence that gives its conditions a few at a time, in the
  // order `del_nodo` gives them all.
  struct Cammino {
    Cammino(std::uint32_t sequenza_, bool prima) : sequenza(sequenza_), stato(prima) {}
    std::uint32_t sequenza;
    std::uint32_t prossimo = 0;     // the next child to read
    bool stato;                     // `prima` before that child
    std::optional<Stringhe> corsa;  // exact strings of consecutive children
    bool prima_della_corsa = false;
    bool finito = false;
  };

  // Appends to `parti` the conditions of the next children of the walk, up to the first child
  // that gives some, or the last ones; `finito` once all are given.
  void avanza(Cammino& c, std::vector<Condizione>& parti) {
    const lettura::Nodo& nodo = albero_.nodo(c.sequenza);
    const std::size_t gia = parti.size();
    const auto chiudi = [&] {
      if (c.corsa) {
        if (std::optional<Condizione> k = condizione_di(*c.corsa, c.prima_della_corsa))
          parti.push_back(std::move(*k));
      }
      c.corsa.reset();
    };
    while (c.prossimo < nodo.quanti && parti.size() == gia) {
      const std::uint32_t f = figlio(c.sequenza, c.prossimo);
      if (larghezza_zero(f)) {
        c.stato = dopo(f, c.stato);
        ++c.prossimo;
        continue;
      }
      if (const Stringhe* parte = esatte(f)) {
        if (c.corsa && parte->size() == 1 && c.corsa->size() <= MASSIMO_STRINGHE) {
          // The product with one string, in place.
          for (std::string& s : *c.corsa) s += parte->front();
          c.stato = dopo(f, c.stato);
          ++c.prossimo;
          continue;
        }
        std::optional<Stringhe> unito = c.corsa ? prodotto(*c.corsa, *parte) : std::nullopt;
        if (unito) {
          c.corsa = std::move(unito);
        } else {
          chiudi();
          c.corsa = *parte;
          c.prima_della_corsa = c.stato;
        }
      } else if (c.corsa) {
        // The run before the child first: its part may be enough for the text.
        chiudi();
        continue;
      } else {
        for (Condizione& k : del_nodo(f, c.stato)) parti.push_back(std::move(k));
      }
      c.stato = dopo(f, c.stato);
      ++c.prossimo;
    }
    if (c.prossimo >= nodo.quanti && parti.size() == gia) {
      chiudi();
      c.finito = true;
    }
  }

  // Conditions every match of the node meets (all of them).
  std::vector<Condizione> del_nodo(std::uint32_t n, bool prima) {
    const lettura::Nodo& nodo = albero_.nodo(n);
    switch (letto(n).tipo) {
      case Letto::Tipo::Sequenza:
        return di_sequenza(n, prima);
      case Letto::Tipo::Alternativa: {
        if (nodo.quanti == 1) return del_nodo(figlio(n, 0), prima);
        // A match takes one of the branches: one of their conditions holds.
        std::vector<Condizione> rami;
        for (std::uint32_t i = 0; i < nodo.quanti; ++i) {
          std::vector<Condizione> del_ramo = del_nodo(figlio(n, i), prima);
          if (del_ramo.empty()) return {};
          rami.push_back(di_tipo(Condizione::Tipo::Tutte, std::move(del_ramo)));
        }
        std::vector<Condizione> risultato;
        risultato.push_back(di_tipo(Condizione::Tipo::Una, std::move(rami)));
        return risultato;
      }
      case Letto::Tipo::Ripetizione:
        if (nodo.minimo == 0) return {};
        return del_nodo(figlio(n, 0), prima);
      case Letto::Tipo::Classe: {
        if (!letto(n).solo_cifre) return {};
        std::vector<Condizione> risultato;
        risultato.push_back(foglia({Voce::Tipo::Cifra, {}}));
        return risultato;
      }
      default:
        return {};
    }
  }

 private:
  static constexpr std::int8_t SCONOSCIUTO = -1;

  std::uint32_t figlio(std::uint32_t n, std::uint32_t i) const {
    return albero_.figli_di(albero_.nodo(n))[i];
  }

  // The kind of a node as the conditions see it. A repeated assertion stays one, and says nothing
  // when it may be repeated zero times.
  Letto leggi(const lettura::Nodo& nodo) const {
    using T = lettura::Nodo::Tipo;
    Letto visto;
    switch (nodo.tipo) {
      case T::Carattere:
        visto.tipo = Letto::Tipo::Carattere;
        visto.ascii = nodo.codice < 0x80 ? minuscola(static_cast<char>(nodo.codice)) : 0;
        visto.non_alnum = !puo_essere_alfanumerico(nodo.codice);
        return visto;
      case T::Qualsiasi:
        visto.tipo = Letto::Tipo::Classe;
        return visto;
      case T::Escape:
        visto.tipo = Letto::Tipo::Classe;
        visto.non_alnum = std::string_view("shvWR").find(nodo.lettera) != std::string_view::npos;
        visto.solo_cifre = nodo.lettera == 'd';
        return visto;
      case T::Controllo:
        visto.tipo = Letto::Tipo::Classe;
        visto.non_alnum = true;
        return visto;
      case T::Classe:
        return di_classe(nodo);
      case T::Vuoto:
        return visto;
      case T::Confine:
        visto.tipo = Letto::Tipo::Confine;
        return visto;
      case T::Citazione:
      case T::Sequenza:
        visto.tipo = Letto::Tipo::Sequenza;
        return visto;
      case T::Alternativa:
        visto.tipo = Letto::Tipo::Alternativa;
        return visto;
      case T::Ripetizione: {
        const lettura::Nodo& ripetuto = albero_.nodo(albero_.figli_di(nodo)[0]);
        if (ripetuto.tipo == T::Vuoto || ripetuto.tipo == T::Confine) {
          if (ripetuto.tipo == T::Confine && nodo.minimo > 0) visto.tipo = Letto::Tipo::Confine;
          return visto;
        }
        visto.tipo = Letto::Tipo::Ripetizione;
        return visto;
      }
    }
    return visto;
  }

  Letto di_classe(const lettura::Nodo& nodo) const {
    bool non_alnum = true;
    bool solo_cifre = true;
    for (std::uint32_t i = 0; i < nodo.quanti; ++i) {
      const lettura::Membro& membro = albero_.membri[nodo.primo + i];
      switch (membro.tipo) {
        case lettura::Membro::Tipo::Posix:
          non_alnum = false;
          solo_cifre = false;
          break;
        case lettura::Membro::Tipo::Escape:
          if (std::string_view("shvWR").find(membro.lettera) != std::string_view::npos) {
            solo_cifre = false;
          } else if (membro.lettera == 'd') {
            non_alnum = false;
          } else {
            non_alnum = false;
            solo_cifre = false;
          }
          break;
        case lettura::Membro::Tipo::Carattere:
        case lettura::Membro::Tipo::Intervallo:
          if (intervallo_con_alfanumerici(membro.da, membro.a)) non_alnum = false;
          if (membro.da < U'0' || membro.a > U'9') solo_cifre = false;
          break;
      }
    }
    Letto visto;
    visto.tipo = Letto::Tipo::Classe;
    visto.non_alnum = non_alnum && !nodo.negata;
    visto.solo_cifre = solo_cifre && !nodo.negata;
    return visto;
  }

  const Letto& letto(std::uint32_t n) const { return letti_[n]; }

  bool larghezza_zero(std::uint32_t n) {
    return letto(n).tipo == Letto::Tipo::Asserzione || letto(n).tipo == Letto::Tipo::Confine;
  }

  // `prima`: when the next character is an ASCII letter or digit, the one before it is not (or
  // there is none). Returns the same for the position after the node.
  bool dopo(std::uint32_t n, bool prima) {
    std::int8_t& noto = dopo_[2 * n + (prima ? 1 : 0)];
    if (noto == SCONOSCIUTO) noto = calcola_dopo(n, prima) ? 1 : 0;
    return noto == 1;
  }

  bool calcola_dopo(std::uint32_t n, bool prima) {
    const lettura::Nodo& nodo = albero_.nodo(n);
    switch (letto(n).tipo) {
      case Letto::Tipo::Carattere:
      case Letto::Tipo::Classe:
        return letto(n).non_alnum;
      case Letto::Tipo::Asserzione:
        return prima;
      case Letto::Tipo::Confine:
        // \b before a word character means a non-word character (never an ASCII letter or digit)
        // or the start before it.
        return true;
      case Letto::Tipo::Sequenza: {
        bool stato = prima;
        for (std::uint32_t i = 0; i < nodo.quanti; ++i) stato = dopo(figlio(n, i), stato);
        return stato;
      }
      case Letto::Tipo::Alternativa: {
        bool tutti = true;
        for (std::uint32_t i = 0; i < nodo.quanti; ++i) tutti = dopo(figlio(n, i), prima) && tutti;
        return tutti;
      }
      case Letto::Tipo::Ripetizione: {
        const std::uint32_t ripetuto = figlio(n, 0);
        // The function is monotone, so its iterates settle after two steps.
        const bool una = dopo(ripetuto, prima);
        bool stato = nodo.massimo > 1 ? una && dopo(ripetuto, una) : una;
        if (nodo.minimo == 0) stato = stato && prima;
        return stato;
      }
    }
    return false;
  }

  // Every string the node can match, when they are few and all ASCII (lower case); nullptr
  // otherwise.
  const Stringhe* esatte(std::uint32_t n) {
    // Most nodes are single characters: their strings are kept once for all sources.
    switch (letto(n).tipo) {
      case Letto::Tipo::Carattere:
        return letto(n).ascii == 0 ? nullptr
                                   : &stringhe_di_un_carattere()[static_cast<unsigned char>(letto(n).ascii)];
      case Letto::Tipo::Classe:
        return nullptr;
      case Letto::Tipo::Asserzione:
      case Letto::Tipo::Confine:
        return &stringhe_di_un_carattere()[0];
      default:
        break;
    }
    if (esatte_di_[n] == NON_LETTE) {
      std::optional<Stringhe> calcolate = calcola_esatte(n);
      esatte_di_[n] = NESSUNA;
      if (calcolate) {
        esatte_.push_back(std::move(*calcolate));
        esatte_di_[n] = static_cast<std::int32_t>(esatte_.size() - 1);
      }
    }
    return esatte_di_[n] == NESSUNA ? nullptr : &esatte_[static_cast<std::size_t>(esatte_di_[n])];
  }

  std::optional<Stringhe> calcola_esatte(std::uint32_t n) {
    const lettura::Nodo& nodo = albero_.nodo(n);
    switch (letto(n).tipo) {
      case Letto::Tipo::Carattere:
        if (letto(n).ascii == 0) return std::nullopt;
        return Stringhe{std::string(1, letto(n).ascii)};
      case Letto::Tipo::Classe:
        return std::nullopt;
      case Letto::Tipo::Asserzione:
      case Letto::Tipo::Confine:
        return Stringhe{std::string()};
      case Letto::Tipo::Sequenza: {
        Stringhe risultato{std::string()};
        for (std::uint32_t i = 0; i < nodo.quanti; ++i) {
          const Stringhe* parte = esatte(figlio(n, i));
          if (parte == nullptr) return std::nullopt;
          if (parte->size() == 1 && risultato.size() <= MASSIMO_STRINGHE) {
            // The product with one string, in place: most children are single characters.
            for (std::string& s : risultato) s += parte->front();
            continue;
          }
          std::optional<Stringhe> unito = prodotto(risultato, *parte);
          if (!unito) return std::nullopt;
          risultato = std::move(*unito);
        }
        return risultato;
      }
      case Letto::Tipo::Alternativa: {
        Stringhe risultato;
        for (std::uint32_t i = 0; i < nodo.quanti; ++i) {
          const Stringhe* parte = esatte(figlio(n, i));
          if (parte == nullptr) return std::nullopt;
          risultato.insert(risultato.end(), parte->begin(), parte->end());
          if (risultato.size() > MASSIMO_STRINGHE) return std::nullopt;
        }
        return risultato;
      }
      case Letto::Tipo::Ripetizione: {
        const Stringhe* una = esatte(figlio(n, 0));
        if (una == nullptr) return std::nullopt;
        if (nodo.massimo == 1) {
          Stringhe risultato = *una;
          if (nodo.minimo == 0) risultato.emplace_back();
          return risultato;
        }
        if (nodo.minimo != nodo.massimo || nodo.minimo > 8) return std::nullopt;
        Stringhe risultato{std::string()};
        for (std::size_t i = 0; i < nodo.minimo; ++i) {
          std::optional<Stringhe> unito = prodotto(risultato, *una);
          if (!unito) return std::nullopt;
          risultato = std::move(*unito);
        }
        return risultato;
      }
    }
    return std::nullopt;
  }

  std::vector<Condizione> di_sequenza(std::uint32_t n, bool prima) {
    Cammino cammino{n, prima};
    std::vector<Condizione> risultato;
    while (!cammino.finito) avanza(cammino, risultato);
    return risultato;
  }

  const lettura::Albero& albero_;
  std::vector<Letto> letti_;
  // For each node, where its strings are in `esatte_` (which never moves them), or one of these.
  static constexpr std::int32_t NON_LETTE = -2;
  static constexpr std::int32_t NESSUNA = -1;
  std::vector<std::int32_t> esatte_di_;
  std::deque<Stringhe> esatte_;
  std::vector<std::int8_t> dopo_;  // for each node, after a place where `prima` is false, then true
};

// How costly a condition is to check: strings searched for in the text count most.
std::size_t costo(const Condizione& c) {
  if (c.tipo == Condizione::Tipo::Voce) return c.voce.tipo == Voce::Tipo::Infisso ? 8 : 1;
  std::size_t somma = 0;
  for (const Condizione& parte : c.parti) somma += costo(parte);
  return somma;
}

// Cheap parts first, so a failing cheap test spares the costly ones.
void ordina(Condizione& c) {
  for (Condizione& parte : c.parti) ordina(parte);
  std::stable_sort(c.parti.begin(), c.parti.end(),
                   [](const Condizione& a, const Condizione& b) { return costo(a) < costo(b); });
}

bool vale(const Condizione& c, const IndiceParole& indice) {
  switch (c.tipo) {
    case Condizione::Tipo::Voce:
      switch (c.voce.tipo) {
        case Voce::Tipo::InizioDiParola:
          return indice.ha_parola_che_inizia(c.voce.testo);
        case Voce::Tipo::Infisso:
          return indice.contiene(c.voce.testo);
        case Voce::Tipo::Cifra:
          return indice.ha_cifre();
      }
      return true;
    case Condizione::Tipo::Tutte:
      return std::all_of(c.parti.begin(), c.parti.end(),
                         [&](const Condizione& p) { return vale(p, indice); });
    case Condizione::Tipo::Una:
      return std::any_of(c.parti.begin(), c.parti.end(),
                         [&](const Condizione& p) { return vale(p, indice); });
  }
  return true;
}

std::string scritta(const Condizione& c) {
  switch (c.tipo) {
    case Condizione::Tipo::Voce:
      switch (c.voce.tipo) {
        case Voce::Tipo::InizioDiParola:
          return c.voce.testo;
        case Voce::Tipo::Infisso:
          return "*" + c.voce.testo + "*";
        case Voce::Tipo::Cifra:
          return "\\d";
      }
      return {};
    case Condizione::Tipo::Tutte:
    case Condizione::Tipo::Una: {
      std::string risultato = "(";
      for (std::size_t i = 0; i < c.parti.size(); ++i) {
        if (i > 0) risultato += c.tipo == Condizione::Tipo::Tutte ? " & " : " | ";
        risultato += scritta(c.parti[i]);
      }
      return risultato + ")";
    }
  }
  return {};
}

}  // namespace

namespace {

// Whether a condition looks only at the words of the text (no string searched for in it).
bool economica(const Condizione& c) {
  if (c.tipo == Condizione::Tipo::Voce) return c.voce.tipo != Voce::Tipo::Infisso;
  return std::all_of(c.parti.begin(), c.parti.end(), economica);
}

}  // namespace

struct Prefiltro::Lettura {
  explicit Lettura(std::string sorgente_) : sorgente(std::move(sorgente_)) {}

  bool puo_combaciare(const IndiceParole& indice) {
    const std::lock_guard<std::mutex> blocco(guardia);
    // The tree and the walk live only while this text asks for parts not worked out yet.
    std::optional<Lavoro> lavoro;
    // The parts are asked in turn while they look only at words; the first that fails rules the
    // pattern out. A part that searches the text waits for the whole condition, cheap parts first.
    for (std::size_t i = 0; !finita;) {
      if (i == parti.size()) {
        leggi_ancora(lavoro);
        continue;
      }
      if (!economica(parti[i])) {
        while (!finita) leggi_ancora(lavoro);
        break;
      }
      if (!vale(parti[i], indice)) return false;
      ++i;
    }
    return !intera || vale(*intera, indice);
  }

  std::string scritta() {
    const std::lock_guard<std::mutex> blocco(guardia);
    std::optional<Lavoro> lavoro;
    while (!finita) leggi_ancora(lavoro);
    return intera ? prefiltro::scritta(*intera) : std::string();
  }

 private:
  // The source's tree and the walk over it. Tables of hundreds of patterns are asked about by
  // every text, and most texts rule a pattern out at its first parts: kept for every pattern, the
  // trees would take many times the memory of the parts, so they are read again when a text needs
  // more.
  struct Lavoro {
    explicit Lavoro(lettura::Albero letto) : albero(std::move(letto)), condizioni(albero) {}
    Lavoro(const Lavoro&) = delete;  // `condizioni` refers to `albero`
    Lavoro& operator=(const Lavoro&) = delete;
    lettura::Albero albero;
    Condizioni condizioni;
    std::optional<Condizioni::Cammino> cammino;  // over the one branch of the source
  };

  // Works out the next parts; once there are no more, the whole condition.
  void leggi_ancora(std::optional<Lavoro>& lavoro) {
    if (!lavoro && !apri(lavoro)) {
      finita = true;
      return;
    }
    if (lavoro->cammino && !lavoro->cammino->finito) lavoro->condizioni.avanza(*lavoro->cammino, parti);
    if (lavoro->cammino && !lavoro->cammino->finito) return;
    finita = true;
    if (parti.empty()) return;
    intera = di_tipo(Condizione::Tipo::Tutte, parti);
    ordina(*intera);
  }

  // Reads the source and walks it to where the parts worked out so far end: the walk gives the
  // same parts in the same steps every time. False when the source gives no condition.
  bool apri(std::optional<Lavoro>& lavoro) {
    // The conditions are not read through \X, \C or a reversed range.
    constexpr std::uint32_t IGNOTI = lettura::ESCAPE_X_O_C | lettura::INTERVALLO_ROVESCIO;
    std::optional<lettura::Albero> albero = lettura::leggi(sorgente);
    if (!albero || (albero->costrutti & IGNOTI) != 0) return false;
    lavoro.emplace(std::move(*albero));
    const lettura::Albero& letto = lavoro->albero;
    const lettura::Nodo& radice = letto.nodo(letto.radice);
    if (radice.quanti != 1) {
      // A source of several branches gives all its parts at once.
      parti = lavoro->condizioni.del_nodo(letto.radice, false);
      return true;
    }
    lavoro->cammino.emplace(letto.figli_di(radice)[0], false);
    std::vector<Condizione> rifatte;
    while (rifatte.size() < parti.size() && !lavoro->cammino->finito)
      lavoro->condizioni.avanza(*lavoro->cammino, rifatte);
    return true;
  }

  const std::string sorgente;
  std::mutex guardia;
  std::vector<Condizione> parti;  // in the order of the source
  bool finita = false;
  std::optional<Condizione> intera;  // once `finita`: all the parts, cheap ones first; none for no condition
};

Prefiltro Prefiltro::di(std::string_view sorgente) {
  // Read on first use: a pattern that no text asks about costs only its source's copy.
  Prefiltro filtro;
  filtro.lettura_ = std::make_shared<Lettura>(std::string(sorgente));
  return filtro;
}

bool Prefiltro::puo_combaciare(const IndiceParole& indice) const {
  return !lettura_ || lettura_->puo_combaciare(indice);
}

std::string Prefiltro::scritta() const {
  return lettura_ ? lettura_->scritta() : std::string();
}

const Prefiltro& prefiltro_di(const pattern::Pattern& p) {
  static std::mutex guardia;
  // Never erased, so references stay valid; node-based, so insertions do not move them. Never
  // destroyed either: it lives until the program ends.
  static auto& letti = *new std::unordered_map<std::string, Prefiltro>();
  const std::lock_guard<std::mutex> blocco(guardia);
  auto trovato = letti.find(p.sorgente());
  if (trovato == letti.end()) trovato = letti.emplace(p.sorgente(), Prefiltro::di(p.sorgente())).first;
  return trovato->second;
}

std::expected<std::vector<pattern::Match>, pattern::PatternError> tutte_filtrate(const pattern::Pattern& p,
                                                                                 std::string_view testo) {
  if (!prefiltro_di(p).puo_combaciare(*indice_di(testo))) return std::vector<pattern::Match>{};
  return p.tutte(testo);
}

}  // namespace mirvessa::detection::prefiltro
