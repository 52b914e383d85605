// The start strings of a pattern read from its source, and the walk that finds them for a whole
// table of patterns at once.
#include "rules/posti_di_inizio.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "blocchi.h"
#include "prefiltro/lettura_pattern.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::ancorata {

namespace {

namespace lettura = prefiltro::lettura;
using blocchi::Sedici;

constexpr unsigned char DISTANZA_MAIUSCOLA = 0x20;  // "à" C3 A0, "À" C3 80
constexpr unsigned char ASCII = 0x80;

// Beyond this many strings a pattern's beginnings stop growing: what is read so far still
// begins every match, and longer strings would cost more to hold than they save.
constexpr std::size_t MASSIMO_INIZI = 64;
// Patterns nest a few groups deep; a deeper one is read as giving no beginnings.
constexpr int PROFONDITA_INIZI = 32;
// A class of more characters than this is not spelled out.
constexpr std::size_t MASSIMO_MEMBRI = 16;
// Strings stop growing at this many bytes: a longer one rarely rules out more places.
constexpr std::size_t MASSIMA_LUNGHEZZA = 12;
// The bytes of a string the walk sixteen bytes at a time compares before it walks the tree.
constexpr std::size_t PREFISSO = 3;
// That walk finds the ASCII white space as the bytes 0x09 to 0x0D and ' '.
static_assert([] {
  for (unsigned byte = 0; byte < ASCII; ++byte) {
    const bool nel_blocco = byte == ' ' || (byte >= 0x09 && byte <= 0x0D);
    if (unicode::spazio_ascii(static_cast<unsigned char>(byte)) != nel_blocco) return false;
  }
  return true;
}());

constexpr char32_t PRIMA_MAIUSCOLA_LATINA = 0x00C0;
constexpr char32_t ULTIMA_MAIUSCOLA_LATINA = 0x00DE;
constexpr char32_t PRIMA_MINUSCOLA_LATINA = 0x00E0;
constexpr char32_t ULTIMA_MINUSCOLA_LATINA = 0x00FE;
constexpr char32_t PER = 0x00D7;
constexpr char32_t DIVISO = 0x00F7;
// Under (?i) "å" also matches the Angstrom sign U+212B: a string does not hold it.
constexpr char32_t A_CON_ANELLO = 0x00E5;
constexpr char32_t S_LUNGA_CP = 0x017F;
constexpr char32_t KELVIN_CP = 0x212A;
constexpr char32_t PRIMO_ASCII_VISIBILE = 0x21;
constexpr char32_t ULTIMO_ASCII_VISIBILE = 0x7E;
// General punctuation (dashes, typographic quotes): no character there has a case.
constexpr char32_t PRIMA_PUNTEGGIATURA = 0x2010;
constexpr char32_t ULTIMA_PUNTEGGIATURA = 0x205E;

// A character as a string of beginnings holds it: up to three bytes.
struct Forma {
  std::array<char, 3> byte{};
  std::uint8_t lunghezza = 0;
  std::string_view vista() const { return {byte.data(), lunghezza}; }
};

// What a text byte below 0x80 is in a string of beginnings: SPAZI for white space, 0 for a byte
// no string holds, the byte in lower case otherwise.
constexpr std::array<unsigned char, ASCII> LETTURA_ASCII = [] {
  std::array<unsigned char, ASCII> tabella{};
  for (std::size_t byte = 0; byte < tabella.size(); ++byte) {
    if (unicode::spazio_ascii(static_cast<unsigned char>(byte))) {
      tabella[byte] = static_cast<unsigned char>(SPAZI);
    } else if (byte >= PRIMO_ASCII_VISIBILE && byte <= ULTIMO_ASCII_VISIBILE) {
      tabella[byte] = byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + DISTANZA_MAIUSCOLA)
                                                 : static_cast<unsigned char>(byte);
    }
  }
  return tabella;
}();

// The form of a character that is not white space; empty when no string holds it.
Forma forma_di(char32_t c) {
  Forma forma;
  if (c < ASCII) {
    if (c >= PRIMO_ASCII_VISIBILE && c <= ULTIMO_ASCII_VISIBILE) {
      forma.byte[0] = static_cast<char>(LETTURA_ASCII[c]);
      forma.lunghezza = 1;
    }
    return forma;
  }
  if (c == S_LUNGA_CP || c == KELVIN_CP) {
    forma.byte[0] = c == S_LUNGA_CP ? 's' : 'k';
    forma.lunghezza = 1;
    return forma;
  }
  if (c >= PRIMA_MAIUSCOLA_LATINA && c <= ULTIMA_MAIUSCOLA_LATINA && c != PER) c += DISTANZA_MAIUSCOLA;
  const bool latina =
      c >= PRIMA_MINUSCOLA_LATINA && c <= ULTIMA_MINUSCOLA_LATINA && c != DIVISO && c != A_CON_ANELLO;
  const bool punteggiatura = c >= PRIMA_PUNTEGGIATURA && c <= ULTIMA_PUNTEGGIATURA && !unicode::spazio(c);
  if (!latina && !punteggiatura) return forma;
  std::string codifica;
  utf8::aggiungi(codifica, c);
  std::copy(codifica.begin(), codifica.end(), forma.byte.begin());
  forma.lunghezza = static_cast<std::uint8_t>(codifica.size());
  return forma;
}

// A string being read: `completo` while the match so far is exactly `testo`, so that what
// follows may extend it; `confine` when a \b stands before its first character.
struct Pezzo {
  std::string testo;
  bool completo = true;
  bool confine = false;
  auto operator<=>(const Pezzo&) const = default;
};
using Pezzi = std::vector<Pezzo>;

// What zero-width items and empty repetitions leave: the empty string, complete.
Pezzi nulla() {
  return {Pezzo{}};
}

// What an item the strings cannot spell leaves: they stop before it.
Pezzi ignoto() {
  return {Pezzo{"", false, false}};
}

Pezzi spazi() {
  return {Pezzo{std::string(1, SPAZI)}};
}

void normalizza(Pezzi& pezzi) {
  std::sort(pezzi.begin(), pezzi.end());
  pezzi.erase(std::unique(pezzi.begin(), pezzi.end()), pezzi.end());
}

// `testo` followed by `dopo`; where a run of white space meets another they are one run.
std::string unisci(std::string_view testo, std::string_view dopo) {
  std::string unito(testo);
  if (!unito.empty() && unito.back() == SPAZI && !dopo.empty() && dopo.front() == SPAZI)
    dopo.remove_prefix(1);
  unito.append(dopo);
  return unito;
}

Pezzi concatena(const Pezzi& prima, const Pezzi& dopo) {
  const auto completi = static_cast<std::size_t>(
      std::count_if(prima.begin(), prima.end(), [](const Pezzo& p) { return p.completo; }));
  // One string followed by many is no product: it grows by what follows.
  const bool troppi = completi > 1 && completi * dopo.size() > MASSIMO_INIZI;
  Pezzi uniti;
  for (const Pezzo& a : prima) {
    // Past the bound the strings stop, but an empty one must still grow into a beginning.
    if (!a.completo || (troppi && !a.testo.empty()) || a.testo.size() >= MASSIMA_LUNGHEZZA) {
      uniti.push_back({a.testo, false, a.confine});
      continue;
    }
    for (const Pezzo& b : dopo) {
      uniti.push_back({unisci(a.testo, b.testo), b.completo, a.confine || (a.testo.empty() && b.confine)});
    }
  }
  normalizza(uniti);
  return uniti;
}

Pezzi ripeti(Pezzi pezzi, std::size_t minimo, std::size_t massimo) {
  if (massimo == 0) return nulla();
  // A run of white space repeated is still one run.
  const bool solo_spazi = pezzi.size() == 1 && pezzi[0].completo && pezzi[0].testo == std::string(1, SPAZI);
  if (massimo > 1 && !solo_spazi) {
    for (Pezzo& p : pezzi) p.completo = false;
  }
  if (minimo == 0) pezzi.push_back(Pezzo{});
  normalizza(pezzi);
  return pezzi;
}

Pezzi letterale(char32_t c) {
  if (unicode::spazio(c)) return spazi();
  const Forma forma = forma_di(c);
  if (forma.lunghezza == 0) return ignoto();
  return {Pezzo{std::string(forma.vista())}};
}

// The strings a match begins with, read over a source's tree.
class IniziDellAlbero {
 public:
  explicit IniziDellAlbero(const lettura::Albero& albero) : albero_(albero) {}

  Pezzi di(std::uint32_t n) const {
    using T = lettura::Nodo::Tipo;
    const lettura::Nodo& nodo = albero_.nodo(n);
    const std::uint32_t* figli = albero_.figli_di(nodo);
    switch (nodo.tipo) {
      case T::Carattere:
        return letterale(nodo.codice);
      case T::Escape:
        return nodo.lettera == 's' ? spazi() : ignoto();
      case T::Classe:
        return di_classe(nodo);
      case T::Vuoto:
        return nulla();
      case T::Confine:
        return {Pezzo{"", true, true}};
      case T::Alternativa: {
        Pezzi pezzi;
        for (std::uint32_t i = 0; i < nodo.quanti; ++i) {
          Pezzi del_ramo = di(figli[i]);
          pezzi.insert(pezzi.end(), del_ramo.begin(), del_ramo.end());
        }
        normalizza(pezzi);
        return pezzi;
      }
      case T::Sequenza: {
        Pezzi pezzi = nulla();
        for (std::uint32_t i = 0; i < nodo.quanti; ++i) {
          // Once no string may grow, what follows changes nothing.
          if (std::none_of(pezzi.begin(), pezzi.end(), [](const Pezzo& p) { return p.completo; })) break;
          pezzi = concatena(pezzi, di(figli[i]));
        }
        return pezzi;
      }
      case T::Ripetizione:
        return ripeti(di(figli[0]), nodo.minimo, nodo.massimo);
      case T::Qualsiasi:
      case T::Controllo:  // not read: see `inizi_letterali`
      case T::Citazione:
        break;
    }
    return ignoto();
  }

 private:
  // A class spelled out when it is a few single characters.
  Pezzi di_classe(const lettura::Nodo& nodo) const {
    if (nodo.negata) return ignoto();
    Pezzi pezzi;
    std::size_t membri = 0;
    for (std::uint32_t i = 0; i < nodo.quanti; ++i) {
      const lettura::Membro& membro = albero_.membri[nodo.primo + i];
      if (membro.tipo != lettura::Membro::Tipo::Carattere) return ignoto();
      ++membri;
    }
    if (membri > MASSIMO_MEMBRI) return ignoto();
    for (std::uint32_t i = 0; i < nodo.quanti; ++i) {
      const Pezzi uno = letterale(albero_.membri[nodo.primo + i].da);
      pezzi.insert(pezzi.end(), uno.begin(), uno.end());
    }
    normalizza(pezzi);
    return pezzi;
  }

  const lettura::Albero& albero_;
};

}  // namespace

std::optional<std::vector<InizioLetterale>> inizi_letterali(std::string_view sorgente) {
  // The strings are not read through \xHH without braces, \Q...\E, \cX or "\_".
  constexpr std::uint32_t IGNOTI =
      lettura::X_SENZA_GRAFFE | lettura::CITAZIONE | lettura::CONTROLLO | lettura::SOTTOLINEATO;
  const std::optional<lettura::Albero> albero = lettura::leggi(sorgente);
  if (!albero || (albero->costrutti & IGNOTI) != 0 || albero->profondita > PROFONDITA_INIZI)
    return std::nullopt;
  const std::optional<Pezzi> pezzi = IniziDellAlbero(*albero).di(albero->radice);
  if (!pezzi) return std::nullopt;
  std::vector<InizioLetterale> inizi;
  for (const Pezzo& pezzo : *pezzi) {
    // A match that may begin inside a run of white space could begin at any place of the run.
    if (pezzo.testo.empty() || pezzo.testo.front() == SPAZI) return std::nullopt;
    // A \b before a word character: an ASCII one, or a Latin-1 letter (lead byte 0xC3).
    const auto primo = static_cast<unsigned char>(pezzo.testo.front());
    inizi.push_back({pezzo.testo, pezzo.confine && (byte_di_parola(primo) || primo == LATINO_1)});
  }
  // A string that another one begins, with the same condition on what precedes it, adds nothing.
  std::sort(inizi.begin(), inizi.end());
  std::vector<InizioLetterale> necessari;
  for (const InizioLetterale& inizio : inizi) {
    const bool coperto = std::any_of(necessari.begin(), necessari.end(), [&](const InizioLetterale& corto) {
      return inizio.testo.starts_with(corto.testo) &&
             (!corto.a_inizio_di_parola || inizio.a_inizio_di_parola);
    });
    if (!coperto) necessari.push_back(inizio);
  }
  return necessari;
}

std::string come_in_un_inizio(std::string_view testo, std::size_t pos) {
  const char32_t c = utf8::decodifica(testo, pos);
  if (unicode::spazio(c)) return std::string(1, SPAZI);
  return std::string(forma_di(c).vista());
}

PostiDiInizio::PostiDiInizio(std::span<const std::string> sorgenti)
    : sorgenti_(sorgenti.begin(), sorgenti.end()), inizi_(std::make_unique<Inizi[]>(sorgenti.size())) {}

const std::optional<std::vector<InizioLetterale>>& PostiDiInizio::inizi_di(std::size_t modello) const {
  Inizi& suoi = inizi_[modello];
  std::call_once(suoi.letti, [&] { suoi.inizi = inizi_letterali(sorgenti_[modello]); });
  return suoi.inizi;
}

void PostiDiInizio::prepara(Albero& albero) {
  constexpr std::size_t UN_FIGLIO = 1;
  albero.letti.resize(albero.nodi.size());
  for (std::size_t indice = 0; indice < albero.nodi.size(); ++indice) {
    const Nodo& nodo = albero.nodi[indice];
    NodoLetto& letto = albero.letti[indice];
    // The root always has a table: every walk starts there.
    if (indice == 0 || nodo.figli.size() > UN_FIGLIO) {
      Tabella& tabella = albero.tabelle.emplace_back();
      tabella.fill(0);
      for (const auto& [byte, figlio] : nodo.figli) tabella[byte] = figlio;
      letto.con_tabella = true;
      letto.figlio_o_tabella = static_cast<std::uint32_t>(albero.tabelle.size() - 1);
    } else if (!nodo.figli.empty()) {
      letto.byte = nodo.figli.front().first;
      letto.figlio_o_tabella = nodo.figli.front().second;
    }
    letto.primo_modello = static_cast<std::uint32_t>(albero.modelli.size());
    albero.modelli.insert(albero.modelli.end(), nodo.modelli.begin(), nodo.modelli.end());
    letto.fine_modelli = static_cast<std::uint32_t>(albero.modelli.size());
  }
  const Tabella& radice = albero.tabelle.front();
  for (std::size_t primo = 0; primo < ASCII; ++primo) {
    const std::uint32_t figlio = radice[primo];
    if (figlio == 0) continue;
    // A walk that marks a pattern at the first character, or reads white space there (the run
    // may go on), is followed from the root.
    const bool passo_per_passo = albero.letti[figlio].fine_modelli > albero.letti[figlio].primo_modello ||
                                 primo == static_cast<unsigned char>(SPAZI);
    for (std::size_t secondo = 0; secondo < ASCII; ++secondo) {
      const NodoLetto& letto = albero.letti[figlio];
      std::uint32_t nipote = 0;
      if (letto.con_tabella) {
        nipote = albero.tabelle[letto.figlio_o_tabella][secondo];
      } else if (letto.byte == secondo) {
        nipote = letto.figlio_o_tabella;
      }
      albero.dopo_coppia[ASCII * primo + secondo] = passo_per_passo ? PASSO_PER_PASSO : nipote;
    }
  }
  // A character of several bytes may read as "s", "k" or a byte from 0x80 on.
  bool piu_byte = radice['s'] != 0 || radice['k'] != 0;
  for (std::size_t byte = ASCII; byte < radice.size(); ++byte) piu_byte = piu_byte || radice[byte] != 0;
  constexpr std::size_t PRIMO_INIZIALE = 0xC0;  // bytes 0x80 to 0xBF continue a character
  for (std::size_t byte = 0; byte < albero.primi.size(); ++byte) {
    albero.primi[byte] = byte < ASCII ? LETTURA_ASCII[byte] != 0 && radice[LETTURA_ASCII[byte]] != 0
                                      : byte >= PRIMO_INIZIALE && piu_byte;
  }
  for (std::size_t byte = 0; byte < ASCII; ++byte) {
    if (!albero.primi[byte]) continue;
    albero.primi_ascii.push_back(static_cast<unsigned char>(byte));
    albero.primi_di_parola = albero.primi_di_parola && byte_di_parola(static_cast<unsigned char>(byte));
  }
  albero.primi_alti = piu_byte;
}

void PostiDiInizio::aggiungi(Albero& albero, std::string_view testo, std::uint32_t modello) {
  std::uint32_t nodo = 0;
  for (const char c : testo) {
    const auto byte = static_cast<unsigned char>(c);
    const auto& figli = albero.nodi[nodo].figli;
    const auto trovato =
        std::find_if(figli.begin(), figli.end(), [&](const auto& figlio) { return figlio.first == byte; });
    std::uint32_t prossimo = trovato == figli.end() ? 0 : trovato->second;
    if (prossimo == 0) {
      prossimo = static_cast<std::uint32_t>(albero.nodi.size());
      albero.nodi.emplace_back();
      albero.nodi[nodo].figli.emplace_back(byte, prossimo);
    }
    nodo = prossimo;
  }
  std::vector<std::uint32_t>& modelli = albero.nodi[nodo].modelli;
  if (std::find(modelli.begin(), modelli.end(), modello) == modelli.end()) modelli.push_back(modello);
  std::string prefisso;
  for (const char c : testo) {
    if (static_cast<unsigned char>(c) >= ASCII || prefisso.size() == PREFISSO) break;
    prefisso.push_back(c);
    // A run of white space is of any length: what follows it is at no fixed distance.
    if (c == SPAZI) break;
  }
  std::vector<std::string>& prefissi = albero.prefissi;
  if (!prefisso.empty() && std::find(prefissi.begin(), prefissi.end(), prefisso) == prefissi.end())
    prefissi.push_back(std::move(prefisso));
}

// False when a walk of `albero` from `pos` surely marks nothing: most walks end at the first or
// second character, and two ASCII ones are looked up at once.
inline bool PostiDiInizio::puo_partire(const Albero& albero, std::string_view testo, std::size_t pos) {
  const auto primo = static_cast<unsigned char>(testo[pos]);
  if (!albero.primi[primo]) return false;
  if (pos + 1 >= testo.size()) return true;
  const auto secondo = static_cast<unsigned char>(testo[pos + 1]);
  return primo >= ASCII || secondo >= ASCII ||
         albero.dopo_coppia[ASCII * LETTURA_ASCII[primo] + LETTURA_ASCII[secondo]] != 0;
}

// Follows the strings of `albero` from `pos` as far as the text allows, calling `segna(modello,
// pos)` for each pattern one of whose strings ends on the way. A run of white space is read whole:
// in a string it is followed by a character that is not white space, or by nothing.
template <class Segna>
void PostiDiInizio::cammina(const Albero& albero, std::string_view testo, std::size_t pos, Segna& segna) {
  const auto passo = [&albero](std::uint32_t nodo, unsigned char letta) -> std::uint32_t {
    const NodoLetto& letto = albero.letti[nodo];
    if (letto.con_tabella) return albero.tabelle[letto.figlio_o_tabella][letta];
    return letto.byte == letta ? letto.figlio_o_tabella : 0;
  };
  std::uint32_t nodo = 0;
  std::size_t cursore = pos;
  bool negli_spazi = false;  // the last character read was white space
  const auto segna_al_nodo = [&] {
    const NodoLetto& arrivo = albero.letti[nodo];
    for (std::uint32_t i = arrivo.primo_modello; i < arrivo.fine_modelli; ++i) segna(albero.modelli[i], pos);
  };
  if (pos + 1 < testo.size()) {
    // Two ASCII characters at once: the table gives the node after them.
    const auto primo = static_cast<unsigned char>(testo[pos]);
    const auto secondo = static_cast<unsigned char>(testo[pos + 1]);
    if (primo < ASCII && secondo < ASCII) {
      const std::uint32_t dopo = albero.dopo_coppia[ASCII * LETTURA_ASCII[primo] + LETTURA_ASCII[secondo]];
      if (dopo == 0) return;
      if (dopo != PASSO_PER_PASSO) {
        nodo = dopo;
        cursore = pos + 2;
        negli_spazi = LETTURA_ASCII[secondo] == static_cast<unsigned char>(SPAZI);
        segna_al_nodo();
      }
    }
  }
  while (cursore < testo.size()) {
    const auto byte = static_cast<unsigned char>(testo[cursore]);
    if (byte < ASCII) {
      // Most characters: one byte, read through the table.
      const unsigned char letta = LETTURA_ASCII[byte];
      if (letta == 0) return;
      const bool spazio = letta == static_cast<unsigned char>(SPAZI);
      ++cursore;
      if (spazio && negli_spazi) continue;  // the run goes on
      negli_spazi = spazio;
      nodo = passo(nodo, letta);
      if (nodo == 0) return;
    } else {
      Forma forma;
      std::size_t lunghezza = 1;
      const char32_t c = utf8::decodifica(testo, cursore, &lunghezza);
      if (unicode::spazio(c)) {
        forma.byte[0] = SPAZI;
        forma.lunghezza = 1;
      } else {
        forma = forma_di(c);
      }
      if (forma.lunghezza == 0) return;
      const bool spazio = forma.byte[0] == SPAZI;
      cursore += lunghezza;
      if (spazio && negli_spazi) continue;
      negli_spazi = spazio;
      for (std::uint8_t i = 0; i < forma.lunghezza; ++i) {
        nodo = passo(nodo, static_cast<unsigned char>(forma.byte[i]));
        if (nodo == 0) return;
      }
    }
    segna_al_nodo();
  }
}

// Calls `guarda(pos, puo_iniziare_parola(testo, pos))`, in order, at each place of the whole
// blocks of sixteen bytes from the start of the text where a tree may begin (a byte that begins
// one of its strings, after no ASCII word character for the strings that ask it) and at some
// others, which `guarda` looks at again. Returns where the blocks end: 0 when the first bytes of
// the trees are not of the kinds the blocks find.
template <class Guarda>
std::size_t PostiDiInizio::guarda_a_blocchi(const Albero& a_inizio, const Albero& ovunque,
                                            std::string_view testo, Guarda& guarda) {
  std::size_t pos = 0;
  // The ASCII bytes that begin a string anywhere are compared one by one: they are few.
  constexpr std::size_t MASSIMO_CONFRONTI = 8;
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  if (!a_inizio.primi_di_parola || ovunque.primi_ascii.size() > MASSIMO_CONFRONTI) return pos;
  std::array<Sedici, MASSIMO_CONFRONTI> confronti;
  const std::size_t quanti = ovunque.primi_ascii.size();
  for (std::size_t i = 0; i < quanti; ++i) confronti[i] = Sedici::ripetuto(ovunque.primi_ascii[i]);
  const unsigned alti_a_inizio = a_inizio.primi_alti ? 0xFFFF : 0;
  const unsigned alti_ovunque = ovunque.primi_alti ? 0xFFFF : 0;
  // When the strings after no word character open with few ASCII bytes, only the word characters
  // that are one of them, with the bit of lower case set (the byte itself or, for a letter, its
  // capital), are looked at, not every word character.
  std::array<Sedici, MASSIMO_CONFRONTI> piegati;
  std::size_t quanti_piegati = 0;
  std::array<bool, ASCII> gia_piegato{};
  for (const unsigned char primo : a_inizio.primi_ascii) {
    const auto piegato = static_cast<unsigned char>(primo | DISTANZA_MAIUSCOLA);
    if (gia_piegato[piegato]) continue;
    gia_piegato[piegato] = true;
    if (quanti_piegati < MASSIMO_CONFRONTI) piegati[quanti_piegati] = Sedici::ripetuto(piegato);
    ++quanti_piegati;
  }
  const bool pochi_primi = quanti_piegati <= MASSIMO_CONFRONTI;
  // When those strings have few distinct first bytes (see `Albero::prefissi`), their places are
  // the places of those bytes: a frequent first letter alone ("c", "l") is in most blocks, and
  // the word characters would be found in most of them. An ASCII byte of the text that reads as
  // a byte of a string is that byte or, for a letter, its capital, and either has the bit of lower
  // case set; past a byte from 0x80 on, a character of several bytes, the distances no longer
  // hold, and every place passes.
  const std::size_t quanti_prefissi = a_inizio.prefissi.size();
  const bool per_prefissi = quanti_prefissi > 0 && quanti_prefissi <= MASSIMO_CONFRONTI;
  // White space reads as SPAZI: in the text compared, an ASCII blank is given that byte, with
  // the bit of lower case set too. A prefix shorter than PREFISSO passes at every byte after it.
  constexpr auto SPAZIO_PIEGATO = static_cast<unsigned char>(SPAZI | DISTANZA_MAIUSCOLA);
  std::array<std::array<Sedici, PREFISSO>, MASSIMO_CONFRONTI> attesi{};
  std::array<std::array<Sedici, PREFISSO>, MASSIMO_CONFRONTI> oltre_il_prefisso{};
  bool con_spazi = false;
  if (per_prefissi) {
    for (std::size_t k = 0; k < quanti_prefissi; ++k) {
      const std::string& prefisso = a_inizio.prefissi[k];
      for (std::size_t j = 0; j < PREFISSO; ++j) {
        if (j >= prefisso.size()) {
          oltre_il_prefisso[k][j] = Sedici::ripetuto(0xFF);
          continue;
        }
        const auto byte = static_cast<unsigned char>(prefisso[j]);
        attesi[k][j] = Sedici::ripetuto(static_cast<unsigned char>(byte | DISTANZA_MAIUSCOLA));
        con_spazi = con_spazi || byte == static_cast<unsigned char>(SPAZI);
      }
    }
  }
  const std::size_t oltre = per_prefissi ? PREFISSO - 1 : 0;  // the bytes read past a block
  unsigned riporto = 0;  // whether the byte before the block is an ASCII word character
  for (; pos + BLOCCO + oltre <= testo.size(); pos += BLOCCO) {
    const Sedici blocco = Sedici::leggi(testo.data() + pos);
    // The bytes from 0xC0 up: those that begin a character of several bytes.
    const unsigned alti = blocco.almeno(0xC0).bit();
    unsigned ovunque_qui = alti & alti_ovunque;
    for (std::size_t i = 0; i < quanti; ++i) ovunque_qui |= blocco.uguali(confronti[i]).bit();
    unsigned primi = 0xFFFF;
    if (per_prefissi) {
      std::array<Sedici, PREFISSO> piegati_qui;
      std::array<Sedici, PREFISSO> alti_finora;  // a byte from 0x80 on after the first, up to here
      for (std::size_t j = 0; j < PREFISSO; ++j) {
        const Sedici letti = j == 0 ? blocco : Sedici::leggi(testo.data() + pos + j);
        piegati_qui[j] = letti | DISTANZA_MAIUSCOLA;
        if (con_spazi && j > 0) {
          const Sedici spazi = letti.tra(0x09, 0x0D) | letti.uguali(' ');
          piegati_qui[j] = piegati_qui[j].tranne(spazi) | (spazi & Sedici::ripetuto(SPAZIO_PIEGATO));
        }
        alti_finora[j] = j == 0 ? Sedici{} : alti_finora[j - 1] | letti.almeno(ASCII);
      }
      Sedici uguali{};
      for (std::size_t k = 0; k < quanti_prefissi; ++k) {
        Sedici questo = piegati_qui[0].uguali(attesi[k][0]);
        for (std::size_t j = 1; j < PREFISSO; ++j)
          questo = questo & (piegati_qui[j].uguali(attesi[k][j]) | alti_finora[j] | oltre_il_prefisso[k][j]);
        uguali |= questo;
      }
      primi = uguali.bit();
      if ((primi | (alti & alti_a_inizio) | ovunque_qui) == 0) {
        riporto = byte_di_parola(static_cast<unsigned char>(testo[pos + BLOCCO - 1])) ? 1 : 0;
        continue;
      }
    } else if (pochi_primi) {
      const Sedici piegato = blocco | DISTANZA_MAIUSCOLA;
      Sedici uguali{};
      for (std::size_t i = 0; i < quanti_piegati; ++i) uguali |= piegato.uguali(piegati[i]);
      primi = uguali.bit();
      // Most blocks hold no byte a string begins with: the word characters need not be found.
      if ((primi | (alti & alti_a_inizio) | ovunque_qui) == 0) {
        riporto = byte_di_parola(static_cast<unsigned char>(testo[pos + BLOCCO - 1])) ? 1 : 0;
        continue;
      }
    }
    const unsigned parola = maschera_di_parola(blocco);
    const unsigned dopo_parola = ((parola << 1) | riporto) & 0xFFFF;
    unsigned candidati = ((primi & parola) | (alti & alti_a_inizio)) & ~dopo_parola;
    candidati |= ovunque_qui;
    while (candidati != 0) {
      const auto bit = static_cast<unsigned>(__builtin_ctz(candidati));
      guarda(pos + bit, ((dopo_parola >> bit) & 1) == 0);
      candidati &= candidati - 1;
    }
    riporto = parola >> (BLOCCO - 1);
  }
  return pos;
}

namespace {

// Whether the text `parole` indexes may hold `inizio` where a walk reads it. A run of ASCII
// letters and digits of the string after another of its bytes, or at its start after no ASCII
// word character, is read from such bytes of the text (U+017F and U+212A, read as "s" and "k",
// make the index rule nothing out) after a character that is none: a word of the text begins
// with it.
bool nel_testo(const InizioLetterale& inizio, const prefiltro::IndiceParole& parole) {
  const std::string_view testo = inizio.testo;
  for (std::size_t pos = inizio.a_inizio_di_parola ? 0 : 1; pos < testo.size();) {
    const bool dopo_un_altro = pos > 0 && !byte_di_parola(static_cast<unsigned char>(testo[pos - 1]));
    const std::string_view parte = prefiltro::inizio_alfanumerico(testo.substr(pos));
    if (parte.empty()) {
      ++pos;
      continue;
    }
    if ((pos == 0 || dopo_un_altro) && !parole.ha_parola_che_inizia(parte)) return false;
    pos += parte.size();
  }
  return true;
}

}  // namespace

std::vector<std::vector<std::size_t>> PostiDiInizio::posti(std::string_view testo,
                                                           const std::vector<bool>& cercati) const {
  return posti_con(testo, cercati, nullptr);
}

std::vector<std::vector<std::size_t>> PostiDiInizio::posti(std::string_view testo,
                                                           const std::vector<bool>& cercati,
                                                           const prefiltro::IndiceParole& parole) const {
  return posti_con(testo, cercati, &parole);
}

std::vector<std::vector<std::size_t>> PostiDiInizio::posti_con(std::string_view testo,
                                                               const std::vector<bool>& cercati,
                                                               const prefiltro::IndiceParole* parole) const {
  std::vector<std::vector<std::size_t>> posti(sorgenti_.size());
  Albero a_inizio;  // strings tried only after no ASCII word character
  Albero ovunque;   // strings tried at every character
  bool qualcuno = false;
  for (std::size_t modello = 0; modello < sorgenti_.size(); ++modello) {
    if (!cercati[modello] || !inizi_di(modello)) continue;
    for (const InizioLetterale& inizio : *inizi_di(modello)) {
      // A string the text cannot hold marks no place.
      if (parole != nullptr && !nel_testo(inizio, *parole)) continue;
      qualcuno = true;
      aggiungi(inizio.a_inizio_di_parola ? a_inizio : ovunque, inizio.testo,
               static_cast<std::uint32_t>(modello));
    }
  }
  if (!qualcuno) return posti;
  prepara(a_inizio);
  prepara(ovunque);
  auto segna = [&](std::uint32_t modello, std::size_t pos) {
    std::vector<std::size_t>& suoi = posti[modello];
    if (suoi.empty() || suoi.back() != pos) suoi.push_back(pos);
  };
  // `a_inizio_di_parola`: no ASCII word character precedes `pos`.
  const auto guarda = [&](std::size_t pos, bool a_inizio_di_parola) {
    if (puo_partire(ovunque, testo, pos)) cammina(ovunque, testo, pos, segna);
    if (a_inizio_di_parola && puo_partire(a_inizio, testo, pos)) cammina(a_inizio, testo, pos, segna);
  };
  for (std::size_t pos = guarda_a_blocchi(a_inizio, ovunque, testo, guarda); pos < testo.size(); ++pos) {
    guarda(pos, puo_iniziare_parola(testo, pos));
  }
  return posti;
}

}  // namespace mirvessa::detection::rules::ancorata
