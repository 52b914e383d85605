// Pass 1 of the recogniser: the names after an introducer or a role ("il sottoscritto", "paziente").
#include "rules/nome_introdotto_interno.h"

#include <bit>
#include <bitset>
#include <cstring>
#include <iterator>

#include "blocchi.h"
#include "prefiltro/alfanumerici.h"
#include "prefiltro/prefiltro.h"
#include "rules/otto_byte.h"
#include "shared_types/errore.h"

namespace mirvessa::detection::rules::nome_introdotto {

namespace {

#include "nome_introdotto_tabelle.inc"

// Words read after an introducer, words kept of them, and words passed over before the name.
constexpr std::size_t PAROLE_LETTE = 7;
constexpr std::size_t PAROLE_RACCOLTE = 4;
constexpr std::size_t PAROLE_SALTATE = 2;
constexpr std::size_t LETTERE_MINIME = 2;

// The introducers read backwards from their last byte, so that the longest one ending at a
// position is found in one walk of a few bytes instead of one comparison per entry.
class AlberoDelleIntroduzioni {
 public:
  explicit AlberoDelleIntroduzioni(std::span<const std::string_view> voci) : nodi_(1) {
    for (const std::string_view voce : voci) {
      std::uint32_t nodo = 0;
      for (auto byte = voce.rbegin(); byte != voce.rend(); ++byte) {
        const std::optional<std::uint32_t> esistente = figlio(nodo, static_cast<unsigned char>(*byte));
        if (esistente) {
          nodo = *esistente;
          continue;
        }
        nodi_.emplace_back();
        const auto nuovo = static_cast<std::uint32_t>(nodi_.size() - 1);
        nodi_[nodo].figli.emplace_back(static_cast<unsigned char>(*byte), nuovo);
        nodo = nuovo;
      }
      // Of two equal entries the first stays.
      if (!nodi_[nodo].voce) nodi_[nodo].voce = voce;
    }
    for (Nodo& nodo : nodi_) {
      if (nodo.figli.size() <= FIGLI_IN_LISTA) continue;
      nodo.riga = righe_.size();
      righe_.emplace_back();
      for (const auto& [chiave, indice] : nodo.figli) righe_.back()[chiave] = indice;
    }
  }

  // `testo` is a string or a `TestoMinuscolo`.
  template <class Testo>
  std::optional<std::string_view> finisce_a(const Testo& testo, std::size_t pos) const {
    std::optional<std::string_view> trovata;
    std::uint32_t nodo = 0;
    for (std::size_t i = std::min(pos, testo.size()); i > 0; --i) {
      const std::optional<std::uint32_t> successivo = figlio(nodo, static_cast<unsigned char>(testo[i - 1]));
      if (!successivo) break;
      nodo = *successivo;
      if (nodi_[nodo].voce) trovata = nodi_[nodo].voce;
    }
    return trovata;
  }

 private:
  // A node with more children than this (the root, the common last letters) finds a child in a
  // row indexed by the byte instead of in its list.
  static constexpr std::size_t FIGLI_IN_LISTA = 4;
  static constexpr std::size_t SENZA_RIGA = SIZE_MAX;

  struct Nodo {
    std::vector<std::pair<unsigned char, std::uint32_t>> figli;
    std::optional<std::string_view> voce;
    std::size_t riga = SENZA_RIGA;
  };

  std::optional<std::uint32_t> figlio(std::uint32_t nodo, unsigned char byte) const {
    const Nodo& n = nodi_[nodo];
    if (n.riga != SENZA_RIGA) {
      // The root is nobody's child, so 0 stands for no child.
      const std::uint32_t indice = righe_[n.riga][byte];
      if (indice == 0) return std::nullopt;
      return indice;
    }
    for (const auto& [chiave, indice] : n.figli) {
      if (chiave == byte) return indice;
    }
    return std::nullopt;
  }

  std::vector<Nodo> nodi_;
  std::vector<std::array<std::uint32_t, 256>> righe_;
};

const AlberoDelleIntroduzioni& albero_delle_introduzioni() {
  static const AlberoDelleIntroduzioni ALBERO{introduzioni()};
  return ALBERO;
}

// Every introducer has at least this many bytes.
constexpr std::size_t CODA_DI_INTRODUZIONE = 3;

template <class Testo>
std::size_t chiave_di_coda(const Testo& testo, std::size_t fine) {
  const auto byte = [&](std::size_t indietro) { return static_cast<unsigned char>(testo[fine - indietro]); };
  return (byte(3) * 961U + byte(2) * 31U + byte(1)) & 0xFFFFU;
}

// The last three bytes of every introducer, hashed: most positions of a text end in none of them,
// and are passed over without walking the tree.
const std::bitset<65536>& code_delle_introduzioni() {
  static const std::bitset<65536> CODE = [] {
    std::bitset<65536> code;
    for (const std::string_view voce : introduzioni()) {
      if (voce.size() < CODA_DI_INTRODUZIONE) invariante_violata("introduzione troppo corta");
      code.set(chiave_di_coda(voce, voce.size()));
    }
    return code;
  }();
  return CODE;
}

// The eight bytes of a text before `fine`, the first in the lowest byte. Requires fine >= 8.
std::uint64_t otto_prima_di(std::string_view testo, std::size_t fine) {
  std::uint64_t otto = 0;
  std::memcpy(&otto, testo.data() + fine - sizeof otto, sizeof otto);
  if constexpr (std::endian::native == std::endian::big) otto = __builtin_bswap64(otto);
  return otto;
}

// Eight bytes with their ASCII capitals in lower case and every other byte as it is.
std::uint64_t in_minuscolo_ascii(std::uint64_t otto) {
  // The bytes are compared without their high bit, and those that had it are then left out.
  const std::uint64_t sette_bit = otto & ~otto_byte::BIT_ALTI;
  const std::uint64_t maiuscole =
      otto_byte::almeno(sette_bit, 'A') & ~otto_byte::almeno(sette_bit, 'Z' + 1) & ~otto;
  return otto | (maiuscole >> 2);
}

// The last bytes of the introducers, up to eight of them: an introducer ends at a position of the
// lower-cased text only where the bytes before it are its last ones. The eight bytes before a
// trigger, where they lie in no piece kept aside, are read at once and compared, hashed, with
// these tails: most positions end in none of the last three bytes, read as they stand in any
// case; most of the rest (common words end in "ente", "ato", "ome") in no introducer's longer
// tail, and are passed over without walking the tree.
class CodeLunghe {
 public:
  explicit CodeLunghe(std::span<const std::string_view> voci) {
    for (const std::string_view voce : voci) {
      // The eight bytes read are compared in their ASCII lower case; a byte of an entry that is
      // not ASCII could be missed.
      if (!std::all_of(voce.begin(), voce.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; }) ||
          voce.size() < CODA_DI_INTRODUZIONE) {
        utilizzabili_ = false;
        return;
      }
      const std::size_t lunghezza = std::min(voce.size(), sizeof(std::uint64_t));
      std::uint64_t coda = 0;
      for (std::size_t i = 0; i < lunghezza; ++i) {
        coda |= std::uint64_t{static_cast<unsigned char>(voce[voce.size() - lunghezza + i])} << (8 * i);
      }
      celle_.set(cella(lunghezza, coda));
      // The last three bytes with each of their letters in either case.
      const std::uint64_t tre = coda >> (8 * (lunghezza - CODA_DI_INTRODUZIONE));
      for (unsigned maiuscole = 0; maiuscole < (1U << CODA_DI_INTRODUZIONE); ++maiuscole) {
        std::uint64_t variante = tre;
        for (std::size_t i = 0; i < CODA_DI_INTRODUZIONE; ++i) {
          const auto byte = static_cast<unsigned char>(tre >> (8 * i));
          if ((maiuscole >> i & 1U) != 0 && byte >= 'a' && byte <= 'z')
            variante -= std::uint64_t{'a' - 'A'} << (8 * i);
        }
        celle_.set(cella(0, variante));
      }
    }
  }

  // Whether the tails can be used: every introducer is ASCII.
  bool utilizzabili() const { return utilizzabili_; }

  // False when no introducer can end after `otto`, the eight bytes before a position as
  // `otto_prima_di` reads them.
  bool forse(std::uint64_t otto) const {
    constexpr std::size_t BIT = 8 * sizeof otto;
    if (!celle_[cella(0, otto >> (BIT - 8 * CODA_DI_INTRODUZIONE))]) return false;
    const std::uint64_t minuscolo = in_minuscolo_ascii(otto);
    for (std::size_t lunghezza = CODA_DI_INTRODUZIONE; lunghezza < sizeof otto; ++lunghezza) {
      if (celle_[cella(lunghezza, minuscolo >> (BIT - 8 * lunghezza))]) return true;
    }
    return celle_[cella(sizeof otto, minuscolo)];
  }

 private:
  // Length 0 stands for the last three bytes of every entry, whatever its length. Below 65536.
  static std::size_t cella(std::size_t lunghezza, std::uint64_t coda) {
    return static_cast<std::size_t>(((coda ^ (std::uint64_t{lunghezza} << 59)) * 0x9E3779B97F4A7C15ULL) >>
                                    48);
  }

  std::bitset<65536> celle_;
  bool utilizzabili_ = true;
};

const CodeLunghe& code_lunghe() {
  static const CodeLunghe CODE{introduzioni()};
  return CODE;
}

// False when the words of the indexed text show that the ASCII introducer `voce` stands nowhere in
// its lower case. Lower-casing gives an ASCII letter or digit only from one in either case (the
// two other characters that give one make the index rule nothing out), so the runs of letters and
// digits of an introducer that stands in the text are runs of its words in turn: the first ends
// one, those between others are whole words, the last begins one; a single run lies inside one.
bool forse_nel_testo(std::string_view voce, const prefiltro::IndiceParole& indice) {
  std::vector<std::string> corse;
  for (std::size_t pos = 0; pos < voce.size();) {
    if (!prefiltro::alfanumerico(voce[pos])) {
      ++pos;
      continue;
    }
    std::string corsa;
    for (; pos < voce.size() && prefiltro::alfanumerico(voce[pos]); ++pos)
      corsa.push_back(prefiltro::minuscola(voce[pos]));
    corse.push_back(std::move(corsa));
  }
  if (corse.empty()) return true;
  if (!indice.contiene(corse.front())) return false;
  if (corse.size() == 1) return true;
  for (std::size_t i = 1; i + 1 < corse.size(); ++i) {
    if (!indice.ha_parola(corse[i])) return false;
  }
  return indice.ha_parola_che_inizia(corse.back());
}

// The introducers the words of the indexed text leave possible, in their order.
std::vector<std::string_view> introduzioni_possibili(const prefiltro::IndiceParole& indice) {
  std::vector<std::string_view> possibili;
  for (const std::string_view voce : introduzioni()) {
    if (forse_nel_testo(voce, indice)) possibili.push_back(voce);
  }
  return possibili;
}

bool particella(std::string_view forma) {
  return in_minuscolo(insieme<PARTICELLE>(), forma);
}

// The letters of `testo`, counted up to `bastano`.
std::size_t conta_lettere(std::string_view testo, std::size_t bastano) {
  std::size_t lettere = 0;
  for (std::size_t pos = 0; pos < testo.size() && lettere < bastano;) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (byte < 0x80) {
      if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) ++lettere;
      ++pos;
      continue;
    }
    static const FinoALatino LETTERE{unicode::alfabetico};
    std::size_t lunghezza = 0;
    const std::optional<bool> latina = LETTERE.a(testo, pos, &lunghezza);
    if (latina ? *latina : unicode::alfabetico(utf8::decodifica(testo, pos, &lunghezza))) ++lettere;
    pos += lunghezza;
  }
  return lettere;
}

// ---- Pass 1: names after an introducer.

bool carattere_di_innesco(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == U' ' || c == U'-' || c == U':' || c == 0x2013 || unicode::spazio(c);
}

bool di_separazione(char32_t c) {
  return unicode::spazio(c) || c == U'-' || c == U'.' || c == U':' || c == U'_' || c == 0x2013;
}

std::size_t parole_minime(std::string_view introduzione) {
  constexpr std::string_view BASTA_UNA[] = {"nome", "cognome", "nominativo", "nome e cognome",
                                            "cognome e nome"};
  return std::find(std::begin(BASTA_UNA), std::end(BASTA_UNA), introduzione) != std::end(BASTA_UNA) ? 1 : 2;
}

// Up to seven words from `pos`, the last one being the word before the first line break; read
// one at a time, since most names are refused at their first word.
class ParoleDopo {
 public:
  ParoleDopo(std::string_view testo, std::size_t pos) : testo_(testo), pos_(pos) {}

  std::optional<Intervallo> prossima() {
    if (finite_ || pos_ >= testo_.size() || lette_ == PAROLE_LETTE) return std::nullopt;
    const std::size_t fine = fine_della_parola(testo_, pos_);
    const Intervallo parola{pos_, fine};
    pos_ = dopo_gli_spazi(testo_, fine);
    ++lette_;
    // The blanks are a byte or two: a loop, not a search of the set for each of them.
    const std::string_view spazi = testo_.substr(fine, pos_ - fine);
    finite_ = std::any_of(spazi.begin(), spazi.end(), [](char c) { return c == '\r' || c == '\n'; });
    return parola;
  }

 private:
  std::string_view testo_;
  std::size_t pos_;
  std::size_t lette_ = 0;
  bool finite_ = false;
};

struct Raccolta {
  Intervallo parola;
  std::size_t fine_forma;    // end of the stripped form
  bool particella_o_titolo;  // the stripped form a particle, or the word a title
};

// A word ending in a full stop, "?" or "!" (before closing quotes or brackets) ends its sentence,
// and the name with it: the next capitalised word begins another sentence. A title abbreviation
// does not; an initial is never collected as a name word, so it never gets here.
bool chiude_la_frase(std::string_view parola) {
  const std::string_view resto = senza_in_coda(parola, "\")");
  return !resto.empty() && (resto.back() == '.' || resto.back() == '?' || resto.back() == '!') &&
         !e_titolo(parola);
}

// The name read from `inizio`, if it has at least `minimo` words that are neither particles nor
// titles.
Esito<std::optional<Intervallo>> nome_da(std::string_view testo, std::size_t inizio, std::size_t minimo) {
  ParoleDopo parole{testo, inizio};
  std::vector<Raccolta> raccolte;
  std::size_t saltate = 0;
  for (std::size_t i = 0;; ++i) {
    const std::optional<Intervallo> letta = parole.prossima();
    if (!letta) break;
    const std::string_view parola = pezzo(testo, *letta);
    const std::string_view forma = senza_in_coda(parola, CODA_DELLA_FORMA);
    if (forma.empty()) break;
    const std::size_t lettere = conta_lettere(forma, LETTERE_MINIME);
    if (raccolte.empty() && saltate < PAROLE_SALTATE && (lettere < LETTERE_MINIME || parola.ends_with(':'))) {
      ++saltate;
      continue;
    }
    if (lettere < LETTERE_MINIME) break;
    const std::size_t fine_forma = letta->inizio + forma.size();
    if (i == 0 && e_titolo(parola)) {
      raccolte.push_back({*letta, fine_forma, true});
      continue;
    }
    if (e_arresto(forma)) break;
    if (!raccolte.empty() && particella(forma)) {
      raccolte.push_back({*letta, fine_forma, true});
      if (chiude_la_frase(parola)) break;
      continue;
    }
    // The pattern opens with a capital letter: a word that opens with any other ASCII byte is
    // refused without the search.
    const auto primo = static_cast<unsigned char>(forma.front());
    if (primo < 0x80 && !(primo >= 'A' && primo <= 'Z')) break;
    const Esito<bool> di_nome = compilato<PAROLA_DI_NOME>().trova(forma);
    if (!di_nome) return std::unexpected(di_nome.error());
    if (!*di_nome) break;
    raccolte.push_back({*letta, fine_forma, particella(forma) || e_titolo(parola)});
    if (parola.ends_with(',') || parola.ends_with(';') || raccolte.size() == PAROLE_RACCOLTE ||
        chiude_la_frase(parola)) {
      break;
    }
  }
  while (!raccolte.empty() && raccolte.back().particella_o_titolo) raccolte.pop_back();
  const auto vere = static_cast<std::size_t>(std::count_if(
      raccolte.begin(), raccolte.end(), [](const Raccolta& r) { return !r.particella_o_titolo; }));
  if (raccolte.empty() || vere < minimo) return std::nullopt;
  return Intervallo{raccolte.front().parola.inizio, raccolte.back().fine_forma};
}

// Whether the introducer that begins at `inizio` stands on an item of a list (its line opens with a
// dash or a bullet) and the separators after it open the next item on the next line: "  - conquistare
// l'utente" and "  - Perso il cucchiaio" are two items, not an introducer and its name.
bool voci_di_un_elenco(std::string_view testo, std::size_t inizio, std::string_view separatori) {
  const std::size_t a_capo = separatori.rfind('\n');
  if (a_capo == std::string_view::npos) return false;
  const auto apre_una_voce = [](std::string_view riga) {
    const std::size_t aperta = riga.find_first_not_of(" \t");
    if (aperta == std::string_view::npos) return false;
    riga.remove_prefix(aperta);
    return riga.starts_with('-') || riga.starts_with("\u2013") || riga.starts_with("\u2022") ||
           riga.starts_with('*');
  };
  const std::size_t prima = inizio == 0 ? std::string_view::npos : testo.rfind('\n', inizio - 1);
  const std::size_t inizio_riga = prima == std::string_view::npos ? 0 : prima + 1;
  return apre_una_voce(separatori.substr(a_capo + 1)) &&
         apre_una_voce(testo.substr(inizio_riga, inizio - inizio_riga));
}

// The name introduced by an introducer ending at `pos`, a trigger character.
// `Minuscolo` is a `TestoMinuscolo` or a `FuoriDaiPezzi`.
template <class Minuscolo>
Esito<std::optional<Intervallo>> introdotto_a(std::string_view testo, const Minuscolo& minuscolo,
                                              std::size_t pos) {
  if (!minuscolo.confine(pos)) return std::nullopt;
  const std::optional<std::string_view> introduzione = albero_delle_introduzioni().finisce_a(minuscolo, pos);
  if (!introduzione) return std::nullopt;
  const std::size_t inizio = pos - introduzione->size();
  if (!utf8::confine(testo, inizio)) return std::nullopt;
  // An introducer that ends a longer word ("pronome") introduces nothing.
  if (inizio > 0 && unicode::lettera_o_cifra(utf8::decodifica(testo, utf8::arretra(testo, inizio)))) {
    return std::nullopt;
  }
  std::size_t dopo = pos;
  while (dopo < testo.size()) {
    std::size_t lunghezza = 0;
    if (!di_separazione(utf8::decodifica(testo, dopo, &lunghezza))) break;
    dopo += lunghezza;
  }
  const std::string_view separatori = testo.substr(pos, dopo - pos);
  if (separatori.find("\n\n") != std::string_view::npos ||
      separatori.find("\r\n\r\n") != std::string_view::npos) {
    return std::nullopt;
  }
  if (voci_di_un_elenco(testo, inizio, separatori)) return std::nullopt;
  return nome_da(testo, dopo, parole_minime(*introduzione));
}

// Calls `prova(pos)` at every trigger character of `testo` where `forse(pos)` lets an introducer
// end, in order, until it fails; `forse` is asked first, at every trigger. Every character is
// looked at from its first byte: a text is valid UTF-8, so these are the ASCII bytes and the bytes
// from 0xC0 up.
template <class Forse, class Prova>
Esito<void> per_ogni_innesco(std::string_view testo, Forse&& forse, Prova&& prova) {
  static const std::array<bool, 0x100> INNESCO_LATINO = [] {
    std::array<bool, 0x100> innesco{};
    for (char32_t c = 0; c < innesco.size(); ++c) innesco[c] = carattere_di_innesco(c);
    return innesco;
  }();
  const auto innesco_a = [&](std::size_t pos, std::size_t* lunghezza) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (byte < 0x80) return INNESCO_LATINO[byte];
    if (byte > 0xC3) return carattere_di_innesco(utf8::decodifica(testo, pos, lunghezza));
    // ASCII and Latin-1 by the table.
    if (lunghezza != nullptr) *lunghezza = 2;
    return INNESCO_LATINO[((byte & 0x1FU) << 6) | (static_cast<unsigned char>(testo[pos + 1]) & 0x3FU)];
  };
  std::size_t pos = 0;
  // Sixteen bytes at a time: the ASCII triggers (blanks from 0x09 to 0x0D, ' ', '-', ':') and the
  // first bytes of characters that are not ASCII, which are read first.
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const auto blocco = blocchi::Sedici::leggi(testo.data() + pos);
    const unsigned ascii =
        (blocco.tra(0x09, 0x0D) | blocco.uguali(' ') | blocco.uguali('-') | blocco.uguali(':')).bit();
    const unsigned alti = blocco.almeno(0xC0).bit();
    for (unsigned candidati = ascii | alti; candidati != 0; candidati &= candidati - 1) {
      const std::size_t posto = pos + static_cast<std::size_t>(__builtin_ctz(candidati));
      if (((ascii >> (posto - pos)) & 1U) == 0 && !innesco_a(posto, nullptr)) continue;
      if (!forse(posto)) continue;
      if (Esito<void> esito = prova(posto); !esito) return esito;
    }
  }
  // The scalar walk goes on from a character's first byte.
  while (pos < testo.size() && utf8::continuazione(static_cast<unsigned char>(testo[pos]))) ++pos;
  while (pos < testo.size()) {
    std::size_t lunghezza = 1;
    if (innesco_a(pos, &lunghezza) && forse(pos)) {
      if (Esito<void> esito = prova(pos); !esito) return esito;
    }
    pos += lunghezza;
  }
  return {};
}

}  // namespace

Esito<void> nomi_introdotti(std::string_view testo, const TestoMinuscolo& minuscolo, Risultato& risultato) {
  const std::bitset<65536>& code = code_delle_introduzioni();
  // The tails of the introducers the text may hold: most common words of a text end as some
  // introducer that the text lacks. With none of them possible, no introducer ends anywhere.
  std::optional<CodeLunghe> del_testo;
  if (code_lunghe().utilizzabili()) {
    const std::vector<std::string_view> possibili = introduzioni_possibili(*prefiltro::indice_di(testo));
    if (possibili.empty()) return {};
    if (possibili.size() < introduzioni().size()) del_testo.emplace(possibili);
  }
  const CodeLunghe& lunghe = del_testo ? *del_testo : code_lunghe();
  // The bytes the tree of the introducers and the boundary test read, [pos - FINESTRA, pos]: the
  // longest introducer and the byte before it.
  static const std::size_t FINESTRA = [] {
    std::size_t lunghezza = 0;
    for (const std::string_view voce : introduzioni()) lunghezza = std::max(lunghezza, voce.size());
    return lunghezza + 1;
  }();
  // The lower-case bytes before a trigger are read straight from the text when they lie in no
  // piece kept aside, which is almost everywhere.
  const FuoriDaiPezzi fuori{minuscolo};
  const auto cerca_a = [&](const auto& letto, std::size_t pos) -> Esito<void> {
    const Esito<std::optional<Intervallo>> nome = introdotto_a(testo, letto, pos);
    if (!nome) return std::unexpected(nome.error());
    if (*nome) risultato.aggiungi_se_libero(**nome, "nome_intro", ConfidenceLevel::High);
    return {};
  };
  if (minuscolo.pezzi() == 0 && lunghe.utilizzabili()) {
    // No piece at all: every position reads the text.
    return per_ogni_innesco(
        testo,
        [&](std::size_t pos) {
          if (pos >= sizeof(std::uint64_t)) return lunghe.forse(otto_prima_di(testo, pos));
          return pos >= CODA_DI_INTRODUZIONE && code[chiave_di_coda(fuori, pos)];
        },
        [&](std::size_t pos) { return cerca_a(fuori, pos); });
  }
  // `pezzo` is the first piece that ends after the three bytes of the tail.
  std::size_t pezzo = 0;
  return per_ogni_innesco(
      testo,
      [&](std::size_t pos) {
        if (pos < CODA_DI_INTRODUZIONE) return false;
        const std::size_t da = pos - CODA_DI_INTRODUZIONE;
        while (pezzo < minuscolo.pezzi() && minuscolo.pezzo(pezzo).fine <= da) ++pezzo;
        const bool coda_libera = pezzo == minuscolo.pezzi() || minuscolo.pezzo(pezzo).inizio >= pos;
        // The pieces before `pezzo` end by `da`; the last of them, maybe by the eight bytes before it.
        if (coda_libera && pos >= sizeof(std::uint64_t) && lunghe.utilizzabili() &&
            (pezzo == 0 || minuscolo.pezzo(pezzo - 1).fine + sizeof(std::uint64_t) <= pos)) {
          return lunghe.forse(otto_prima_di(testo, pos));
        }
        return code[coda_libera ? chiave_di_coda(fuori, pos) : chiave_di_coda(minuscolo, pos)];
      },
      [&](std::size_t pos) {
        // `pezzo` is where the test of this position left it.
        const bool libera = (pezzo == minuscolo.pezzi() || minuscolo.pezzo(pezzo).inizio > pos) &&
                            (pezzo == 0 || minuscolo.pezzo(pezzo - 1).fine + FINESTRA <= pos);
        return libera ? cerca_a(fuori, pos) : cerca_a(minuscolo, pos);
      });
}

std::optional<std::string_view> introduzione_che_finisce_a(std::string_view minuscolo, std::size_t pos) {
  return albero_delle_introduzioni().finisce_a(minuscolo, pos);
}

bool e_arresto(std::string_view parola) {
  const std::string_view resto = senza_in_coda(parola, CODA_DELL_ARRESTO);
  return !resto.empty() && in_minuscolo(insieme<PAROLE_DI_ARRESTO>(), resto);
}

bool e_titolo(std::string_view parola) {
  // Every title holds a full stop, and lower-casing makes one of no other character: a word
  // without one is no title.
  static const bool CON_PUNTO =
      std::all_of(std::begin(TITOLI), std::end(TITOLI),
                  [](std::string_view titolo) { return titolo.find('.') != std::string_view::npos; });
  // A word is a few bytes: a loop costs less than a call to the library's search.
  if (CON_PUNTO && std::find(parola.begin(), parola.end(), '.') == parola.end()) return false;
  const Insieme& titoli = insieme<TITOLI>();
  return in_minuscolo(titoli, senza_in_coda(parola, CODA_DELLA_FORMA)) ||
         in_minuscolo(titoli, senza_in_coda(parola, CODA_DEL_TITOLO));
}

}  // namespace mirvessa::detection::rules::nome_introdotto
