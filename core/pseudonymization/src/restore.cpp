#include "pseudonymization/restore.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "nome_interno.h"
#include "ripristino_per_voce.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

// Two ways to the same report.
//
// The per-entry restore is the definition: entry by entry in mapping order, a search of the whole
// text for the placeholder, one for its bent forms and a rebuild of the text; each entry sees the
// text as the entries before it left it.
//
// The one pass takes a run of consecutive entries together. One reading of the text finds every
// word that is the name of an entry of the run; each entry, in mapping order, works out its intact
// and bent forms at its own words only, reading the text around them as the earlier entries of the
// run rewrote it; the text is written once at the end. That gives the per-entry report as long as
// the rewritten text holds no form the reading of the original text could not see, and a run goes
// only as far as the pass can vouch for it. A run
//   - ends before an entry whose placeholder is not "[" NAME "]" with NAME of ASCII letters,
//     digits and "_" (up to NOME_MASSIMO bytes), or whose name is already one of the run's;
//   - ends after an entry whose value holds as a word the name of a later entry of the run, or,
//     once put in, makes one with the words it touches;
//   - ends before an entry whose forms would take a character of a value put in (a "[", blank or
//     star of a value beside its name), that has SPAZI_MASSIMI blanks beside its name (the engine's
//     match limit lies beyond, and only the per-entry search meets it), or whose neighbourhood is
//     reached only across more than VALORI_ATTRAVERSABILI values.
// Where a run ends the next starts, on the text as rewritten so far; an entry that no run can
// start with goes the per-entry way on that text. With pattern limits other than the defaults, or
// a text or value that is not UTF-8, every entry goes the per-entry way. So what the one pass does
// not take costs what it always did, and comes out the same.

namespace mirvessa::pseudonymization {
namespace {

struct Intervallo {
  std::size_t inizio;
  std::size_t fine;
};

// ---- Per entry -------------------------------------------------------------------------------

// Every occurrence, left to right, without overlaps. An empty placeholder would "occur"
// everywhere; it can only come from a damaged mapping, and has none.
std::vector<Intervallo> occorrenze(std::string_view testo, std::string_view cercato) {
  std::vector<Intervallo> trovate;
  if (cercato.empty()) return trovate;
  for (std::size_t da = testo.find(cercato); da != std::string_view::npos; da = testo.find(cercato, da)) {
    trovate.push_back({da, da + cercato.size()});
    da += cercato.size();
  }
  return trovate;
}

// `intatte` left to right without overlaps, so their ends are in order too: the only one that can
// overlap is the first that ends after `inizio`.
bool si_sovrappone(const std::vector<Intervallo>& intatte, std::size_t inizio, std::size_t fine) {
  const auto prima_dopo = std::upper_bound(intatte.begin(), intatte.end(), inizio,
                                           [](std::size_t pos, const Intervallo& i) { return pos < i.fine; });
  return prima_dopo != intatte.end() && prima_dopo->inizio < fine;
}

// Whether the name stands somewhere outside the intact occurrences: every bent form holds it
// as written, so without one there is nothing to compile and search for.
bool nome_fuori_dalle_intatte(std::string_view testo, std::string_view nome,
                              const std::vector<Intervallo>& intatte) {
  for (std::size_t da = testo.find(nome); da != std::string_view::npos; da = testo.find(nome, da + 1)) {
    if (!si_sovrappone(intatte, da, da + nome.size())) return true;
  }
  return false;
}

// nullopt when the pattern cannot be built: a placeholder name long enough (thousands of
// characters, only from a damaged or hostile mapping) exceeds the engine's pattern size.
std::optional<pattern::Pattern> pattern_alterato(std::string_view placeholder) {
  const std::string nome = pattern::escape(interno::nome_interno(placeholder));
  std::string sorgente = R"(\*{0,2}[\[<]\s*)";
  sorgente += nome;
  sorgente += R"(\s*[\]>]\*{0,2}|\b)";
  sorgente += nome;
  sorgente += R"(\b)";
  auto compilato = pattern::Pattern::compila(sorgente);
  if (!compilato) return std::nullopt;
  return std::move(*compilato);
}

// The leftmost bent form of the entry that is not (and does not hold) an intact occurrence.
std::expected<std::optional<Intervallo>, pattern::PatternError> forma_alterata(
    std::string_view testo, std::string_view placeholder, const std::vector<Intervallo>& intatte) {
  const std::string_view nome = interno::nome_interno(placeholder);
  // A damaged entry without a name would match at any word boundary and drop its value there.
  if (nome.empty() || !nome_fuori_dalle_intatte(testo, nome, intatte)) return std::nullopt;
  // Compiled only for entries that may have a bent form, and dropped after the entry.
  const std::optional<pattern::Pattern> alterato = pattern_alterato(placeholder);
  if (!alterato) return std::nullopt;
  for (std::size_t da = 0; da < testo.size();) {
    auto trovato = alterato->cerca(testo, da);
    if (!trovato) return std::unexpected(std::move(trovato.error()));
    if (!trovato->has_value()) return std::nullopt;
    const pattern::Match& match = **trovato;
    if (!si_sovrappone(intatte, match.start(), match.end())) {
      return std::optional<Intervallo>(Intervallo{match.start(), match.end()});
    }
    da = match.end();
  }
  return std::nullopt;
}

// Puts `valore` in place of every range, given left to right; the value is not searched again.
std::string sostituisci(std::string_view testo, const std::vector<Intervallo>& posti,
                        std::string_view valore) {
  std::string risultato;
  risultato.reserve(testo.size());
  std::size_t da = 0;
  for (const Intervallo& posto : posti) {
    risultato.append(testo.substr(da, posto.inizio - da));
    risultato.append(valore);
    da = posto.fine;
  }
  risultato.append(testo.substr(da));
  return risultato;
}

// One entry on the text as the earlier entries left it.
std::expected<void, pattern::PatternError> ripristina_voce(std::string& testo, const MappingEntry& voce,
                                                           RestoreReport& report) {
  std::vector<Intervallo> posti = occorrenze(testo, voce.placeholder);
  // A bent form is put back beside the intact ones too: left in the text, it would carry the
  // placeholder to the user unreported.
  auto alterata = forma_alterata(testo, voce.placeholder, posti);
  if (!alterata) return std::unexpected(std::move(alterata.error()));
  if (posti.empty() && !alterata->has_value()) {
    report.missing_placeholders.push_back(voce.placeholder);
    return {};
  }
  if (*alterata) {
    const Intervallo bent = **alterata;
    report.altered_placeholders.push_back(testo.substr(bent.inizio, bent.fine - bent.inizio));
    posti.insert(
        std::upper_bound(posti.begin(), posti.end(), bent,
                         [](const Intervallo& a, const Intervallo& b) { return a.inizio < b.inizio; }),
        bent);
  }
  testo = sostituisci(testo, posti, voce.original_value);
  ++report.placeholders_restored;
  return {};
}

// ---- One pass --------------------------------------------------------------------------------

// The longest name the one pass takes: placeholders the program writes are a few dozen bytes.
constexpr std::size_t NOME_MASSIMO = 256;
// The bent-form search backtracks over the blanks after a name, one step each; about ten million
// reach the engine's match limit. Past this many beside a name the entry goes the per-entry way,
// which meets the limit where it always did.
constexpr std::size_t SPAZI_MASSIMI = 1'000'000;
// Values put in side by side, crossed to reach one character: beyond this many (only empty
// values back to back do it) the reading stops rather than walk them again and again.
constexpr int VALORI_ATTRAVERSABILI = 32;

constexpr std::array<bool, 256> BYTE_DI_NOME = [] {
  std::array<bool, 256> tabella{};
  for (int c = 0; c < 256; ++c)
    tabella[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  return tabella;
}();

constexpr bool byte_di_nome(unsigned char byte) {
  return BYTE_DI_NOME[byte];
}

// The name of a placeholder "[" NAME "]" the one pass takes; empty for any other placeholder.
std::string_view nome_semplice(std::string_view placeholder) {
  if (placeholder.size() < 3 || placeholder.size() > NOME_MASSIMO + 2 || placeholder.front() != '[' ||
      placeholder.back() != ']') {
    return {};
  }
  const std::string_view nome = placeholder.substr(1, placeholder.size() - 2);
  if (!std::all_of(nome.begin(), nome.end(), [](char c) { return byte_di_nome(static_cast<unsigned char>(c)); }))
    return {};
  return nome;
}

// A character as the bent-form pattern sees it: \w, \s or neither; Ignota when it cannot be told
// (the one pass then stops).
enum class Classe : std::uint8_t { Parola, Spazio, Altro, Ignota };

// Beyond ASCII the pattern engine itself answers, so the classes are those of the search.
Classe classe_di(std::string_view testo, std::size_t pos, std::size_t lunghezza) {
  const auto byte = static_cast<unsigned char>(testo[pos]);
  if (byte < 0x80) {
    if (byte_di_nome(byte)) return Classe::Parola;
    return unicode::spazio_ascii(byte) ? Classe::Spazio : Classe::Altro;
  }
  static const pattern::Pattern PAROLA = pattern::Pattern::fisso(R"(\A\w)");
  static const pattern::Pattern SPAZIO = pattern::Pattern::fisso(R"(\A\s)");
  const std::string_view carattere = testo.substr(pos, lunghezza);
  const auto parola = PAROLA.trova(carattere);
  if (!parola) return Classe::Ignota;
  if (*parola) return Classe::Parola;
  const auto spazio = SPAZIO.trova(carattere);
  if (!spazio) return Classe::Ignota;
  return *spazio ? Classe::Spazio : Classe::Altro;
}

// The text of a run as its earlier entries left it: the original text with ranges of it replaced
// by values. Positions are offsets into the original text.
class TestoRiscritto {
 public:
  struct Sostituzione {
    Intervallo posto;
    std::string_view valore;
  };

  explicit TestoRiscritto(std::string_view originale, std::size_t sostituzioni_previste = 0)
      : originale_(originale) {
    sostituzioni_.reserve(sostituzioni_previste);
    per_inizio_.reserve(sostituzioni_previste);
    per_fine_.reserve(sostituzioni_previste);
  }

  std::string_view originale() const { return originale_; }

  // Requires `posto` to overlap no range replaced before.
  void sostituisci(Intervallo posto, std::string_view valore) {
    per_inizio_.emplace(posto.inizio, sostituzioni_.size());
    per_fine_.emplace(posto.fine, sostituzioni_.size());
    sostituzioni_.push_back({posto, valore});
  }

  // The replaced range that ends (`indietro`) or starts at `pos`, if any.
  const Sostituzione* sostituzione_a(std::size_t pos, bool indietro) const {
    if (sostituzioni_.empty()) return nullptr;
    const auto& indice = indietro ? per_fine_ : per_inizio_;
    const auto trovata = indice.find(pos);
    return trovata == indice.end() ? nullptr : &sostituzioni_[trovata->second];
  }

  bool vuoto() const { return sostituzioni_.empty(); }

  // The text written out, once.
  std::string componi() const {
    std::vector<Sostituzione> in_ordine = sostituzioni_;
    std::sort(in_ordine.begin(), in_ordine.end(),
              [](const Sostituzione& a, const Sostituzione& b) { return a.posto.inizio < b.posto.inizio; });
    std::size_t lunghezza = originale_.size();
    for (const Sostituzione& s : in_ordine) lunghezza = lunghezza - (s.posto.fine - s.posto.inizio) + s.valore.size();
    std::string risultato;
    risultato.reserve(lunghezza);
    std::size_t da = 0;
    for (const Sostituzione& s : in_ordine) {
      risultato.append(originale_.substr(da, s.posto.inizio - da));
      risultato.append(s.valore);
      da = s.posto.fine;
    }
    risultato.append(originale_.substr(da));
    return risultato;
  }

 private:
  std::string_view originale_;
  std::vector<Sostituzione> sostituzioni_;
  std::unordered_map<std::size_t, std::size_t> per_inizio_;
  std::unordered_map<std::size_t, std::size_t> per_fine_;
};

struct Letto {
  unsigned char byte = 0;  // the first byte: the brackets and stars of the forms are whole
  Classe classe = Classe::Altro;
  bool originale = false;  // a character of the original text, reached without crossing a value
  std::size_t inizio = 0;  // its range in the original text, when `originale`
  std::size_t fine = 0;
};

// Reads a TestoRiscritto one character at a time from a place of the original text, leftwards
// (`indietro`) or rightwards, through the values put in.
class Lettore {
 public:
  Lettore(const TestoRiscritto& testo, std::size_t pos, bool indietro)
      : testo_(testo), pos_(pos), indietro_(indietro) {}

  // The next character; nullopt past the end of the text.
  std::optional<Letto> prossimo() {
    for (;;) {
      if (valore_) {
        const std::string_view valore = valore_->valore;
        if (indietro_ ? pos_ > 0 : pos_ < valore.size()) {
          const std::size_t inizio = indietro_ ? utf8::arretra(valore, pos_) : pos_;
          const std::size_t fine = indietro_ ? pos_ : utf8::avanza(valore, pos_);
          pos_ = indietro_ ? inizio : fine;
          return Letto{static_cast<unsigned char>(valore[inizio]), classe_di(valore, inizio, fine - inizio),
                       false};
        }
        pos_ = indietro_ ? valore_->posto.inizio : valore_->posto.fine;
        valore_ = nullptr;
        continue;
      }
      if (const TestoRiscritto::Sostituzione* s = testo_.sostituzione_a(pos_, indietro_)) {
        if (++attraversati_ > VALORI_ATTRAVERSABILI) return Letto{0, Classe::Ignota, false};
        valore_ = s;
        pos_ = indietro_ ? s->valore.size() : 0;
        continue;
      }
      const std::string_view originale = testo_.originale();
      if (indietro_ ? pos_ == 0 : pos_ == originale.size()) return std::nullopt;
      const std::size_t inizio = indietro_ ? utf8::arretra(originale, pos_) : pos_;
      const std::size_t fine = indietro_ ? pos_ : utf8::avanza(originale, pos_);
      pos_ = indietro_ ? inizio : fine;
      return Letto{static_cast<unsigned char>(originale[inizio]), classe_di(originale, inizio, fine - inizio),
                   attraversati_ == 0, inizio, fine};
    }
  }

 private:
  const TestoRiscritto& testo_;
  std::size_t pos_;  // in the original text, or in the value being read
  bool indietro_;
  const TestoRiscritto::Sostituzione* valore_ = nullptr;
  int attraversati_ = 0;
};

bool ignota(const std::optional<Letto>& letto) {
  return letto && letto->classe == Classe::Ignota;
}

// What one word of the original text that is an entry's name forms in the text as rewritten:
// the forms of the pattern of `pattern_alterato` that hold it.
struct Esame {
  bool massimale = false;      // a whole word (\b on both sides): only then does it form anything
  bool intatta = false;        // "[" NAME "]"
  bool tra_parentesi = false;  // \*{0,2}[\[<]\s*NAME\s*[\]>]\*{0,2} around it
  std::size_t parentesi = 0;   // where the "[" or "<" of that form is
  std::size_t prima_stella = 0;  // where it starts with its stars
  std::size_t fine_forma = 0;
};

// nullopt when the word's forms would take characters of a value (or cannot be told): the one
// pass then stops before the entry.
std::optional<Esame> esamina(const TestoRiscritto& testo, Intervallo nome) {
  Lettore sinistra(testo, nome.inizio, true);
  Lettore destra(testo, nome.fine, false);
  const std::optional<Letto> prima = sinistra.prossimo();
  const std::optional<Letto> dopo = destra.prossimo();
  if (ignota(prima) || ignota(dopo)) return std::nullopt;
  Esame esame;
  if ((prima && prima->classe == Classe::Parola) || (dopo && dopo->classe == Classe::Parola)) return esame;
  esame.massimale = true;
  if (prima && dopo && prima->byte == '[' && dopo->byte == ']') {
    if (!prima->originale || !dopo->originale) return std::nullopt;
    esame.intatta = true;
  }
  // Blanks, a "[" or "<", up to two stars: every match of the form takes all of them.
  bool originale = true;
  std::optional<Letto> letto = prima;
  for (std::size_t spazi = 0; letto && letto->classe == Classe::Spazio; letto = sinistra.prossimo()) {
    if (++spazi > SPAZI_MASSIMI) return std::nullopt;
    originale = originale && letto->originale;
  }
  if (ignota(letto)) return std::nullopt;
  if (!letto || (letto->byte != '[' && letto->byte != '<')) return esame;
  originale = originale && letto->originale;
  esame.parentesi = letto->inizio;
  esame.prima_stella = letto->inizio;
  for (int stelle = 0; stelle < 2; ++stelle) {
    const std::optional<Letto> stella = sinistra.prossimo();
    if (ignota(stella)) return std::nullopt;
    if (!stella || stella->byte != '*') break;
    originale = originale && stella->originale;
    esame.prima_stella = stella->inizio;
  }
  letto = dopo;
  for (std::size_t spazi = 0; letto && letto->classe == Classe::Spazio; letto = destra.prossimo()) {
    if (++spazi > SPAZI_MASSIMI) return std::nullopt;
    originale = originale && letto->originale;
  }
  if (ignota(letto)) return std::nullopt;
  if (!letto || (letto->byte != ']' && letto->byte != '>')) return esame;
  originale = originale && letto->originale;
  esame.fine_forma = letto->fine;
  for (int stelle = 0; stelle < 2; ++stelle) {
    const std::optional<Letto> stella = destra.prossimo();
    if (ignota(stella)) return std::nullopt;
    if (!stella || stella->byte != '*') break;
    originale = originale && stella->originale;
    esame.fine_forma = stella->fine;
  }
  if (!originale) return std::nullopt;
  esame.tra_parentesi = true;
  return esame;
}

// The names of the run, with the entry each belongs to.
using IndiceNomi = std::unordered_map<std::string_view, std::size_t>;

// A word being read around the place where a value meets the text, while it can still be a name.
class ParolaIntorno {
 public:
  // Adds a character of the word; false once the word can be no name.
  bool aggiungi(const Letto& letto) {
    if (letto.byte >= 0x80 || byte_.size() >= NOME_MASSIMO) possibile_ = false;
    if (possibile_) byte_.push_back(static_cast<char>(letto.byte));
    return possibile_;
  }
  void rovescia() { std::reverse(byte_.begin(), byte_.end()); }
  bool possibile() const { return possibile_; }
  const std::string& byte() const { return byte_; }

 private:
  std::string byte_;
  bool possibile_ = true;
};

// Reads with `lettore` the word characters from `primo` on into `parola`; false when a character
// cannot be told.
bool leggi_parola(Lettore& lettore, std::optional<Letto> primo, ParolaIntorno& parola) {
  for (std::optional<Letto> letto = primo; letto && parola.possibile(); letto = lettore.prossimo()) {
    if (letto->classe == Classe::Ignota) return false;
    if (letto->classe != Classe::Parola) return true;
    parola.aggiungi(*letto);
  }
  return true;
}

// After `valore` went in at `posto`: whether a word that now runs across one of its ends may be
// the name of an entry of the run after `voce` (the index of the original text would miss it).
bool nome_attraverso(const TestoRiscritto& testo, Intervallo posto, std::string_view valore, std::size_t voce,
                     const IndiceNomi& nomi, std::size_t fine_giro) {
  Lettore sinistra(testo, posto.inizio, true);
  Lettore destra(testo, posto.fine, false);
  const std::optional<Letto> prima = sinistra.prossimo();
  const std::optional<Letto> dopo = destra.prossimo();
  if (ignota(prima) || ignota(dopo)) return true;
  const auto di_parola = [](const std::optional<Letto>& letto) { return letto && letto->classe == Classe::Parola; };
  // The value read as a text of its own, to take its first and last words.
  const TestoRiscritto solo_valore(valore);
  Lettore avanti(solo_valore, 0, false);
  Lettore indietro(solo_valore, valore.size(), true);
  const std::optional<Letto> primo_del_valore = avanti.prossimo();
  const std::optional<Letto> ultimo_del_valore = indietro.prossimo();
  if (ignota(primo_del_valore) || ignota(ultimo_del_valore)) return true;

  const auto e_un_nome_dopo = [&](const ParolaIntorno& parola) {
    if (!parola.possibile() || parola.byte().empty()) return false;
    const auto trovato = nomi.find(parola.byte());
    return trovato != nomi.end() && trovato->second > voce && trovato->second < fine_giro;
  };
  ParolaIntorno parola;
  if (valore.empty()) {
    if (!di_parola(prima) || !di_parola(dopo)) return false;
    if (!leggi_parola(sinistra, prima, parola)) return true;
    parola.rovescia();
    if (!leggi_parola(destra, dopo, parola)) return true;
    return e_un_nome_dopo(parola);
  }
  // The value's own words were looked at before the run started; here only those its ends join.
  const bool giunta_a_sinistra = di_parola(prima) && di_parola(primo_del_valore);
  const bool giunta_a_destra = di_parola(ultimo_del_valore) && di_parola(dopo);
  if (!giunta_a_sinistra && !giunta_a_destra) return false;
  // A value all of one word joins both neighbours into one word; past NOME_MASSIMO bytes no name
  // can hold it, so a longer value is taken word by word at each end.
  bool tutto_parola = valore.size() <= NOME_MASSIMO;
  if (tutto_parola) {
    Lettore lungo(solo_valore, 0, false);
    for (std::optional<Letto> letto = lungo.prossimo(); letto && tutto_parola; letto = lungo.prossimo())
      tutto_parola = letto->classe == Classe::Parola;
  }
  if (giunta_a_sinistra) {
    if (!leggi_parola(sinistra, prima, parola)) return true;
    parola.rovescia();
    if (!leggi_parola(avanti, primo_del_valore, parola)) return true;
    if (tutto_parola && !leggi_parola(destra, dopo, parola)) return true;
    if (e_un_nome_dopo(parola)) return true;
  }
  if (giunta_a_destra && !(tutto_parola && di_parola(prima))) {
    ParolaIntorno ultima;
    if (!leggi_parola(indietro, ultimo_del_valore, ultima)) return true;
    ultima.rovescia();
    if (!leggi_parola(destra, dopo, ultima)) return true;
    if (e_un_nome_dopo(ultima)) return true;
  }
  return false;
}

// Where each name of the run stands in the original text as a word of ASCII letters, digits and
// "_": per entry, left to right.
struct Occorrenze {
  std::vector<std::size_t> prima_di_voce;  // per entry of the run, plus one: where its words begin
  std::vector<Intervallo> parole;
};

Occorrenze parole_dei_nomi(std::string_view testo, const IndiceNomi& nomi, std::size_t inizio_giro,
                           std::size_t fine_giro) {
  std::array<bool, 256> primo_byte{};
  std::array<bool, 256> ultimo_byte{};
  std::size_t corto = NOME_MASSIMO;
  std::size_t lungo = 0;
  for (const auto& [nome, voce] : nomi) {
    if (voce >= fine_giro) continue;
    primo_byte[static_cast<unsigned char>(nome.front())] = true;
    ultimo_byte[static_cast<unsigned char>(nome.back())] = true;
    corto = std::min(corto, nome.size());
    lungo = std::max(lungo, nome.size());
  }
  struct Trovata {
    std::size_t voce;
    Intervallo parola;
  };
  std::vector<Trovata> trovate;
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  // Words are found from the bytes names start with: in prose those are few, and a test that
  // seldom holds costs next to nothing per byte.
  for (std::size_t pos = 0; pos < testo.size(); ++pos) {
    if (!primo_byte[byte[pos]] || (pos > 0 && byte_di_nome(byte[pos - 1]))) continue;
    const std::size_t inizio = pos;
    while (pos + 1 < testo.size() && byte_di_nome(byte[pos + 1])) ++pos;
    const std::size_t fine = pos + 1;
    if (fine - inizio < corto || fine - inizio > lungo || !ultimo_byte[byte[pos]]) continue;
    const auto trovato = nomi.find(testo.substr(inizio, fine - inizio));
    if (trovato != nomi.end() && trovato->second < fine_giro) trovate.push_back({trovato->second, {inizio, fine}});
  }
  Occorrenze occorrenze;
  occorrenze.prima_di_voce.assign(fine_giro - inizio_giro + 1, 0);
  for (const Trovata& t : trovate) ++occorrenze.prima_di_voce[t.voce - inizio_giro + 1];
  for (std::size_t i = 1; i < occorrenze.prima_di_voce.size(); ++i)
    occorrenze.prima_di_voce[i] += occorrenze.prima_di_voce[i - 1];
  occorrenze.parole.resize(trovate.size());
  std::vector<std::size_t> prossimo(occorrenze.prima_di_voce.begin(), occorrenze.prima_di_voce.end() - 1);
  for (const Trovata& t : trovate) occorrenze.parole[prossimo[t.voce - inizio_giro]++] = t.parola;
  return occorrenze;
}

// The entries from `inizio_giro` on that one run can take: up to the first whose placeholder the
// one pass does not take or whose name repeats, and up to and including the first whose value
// holds the name of a later entry of the run as a word.
std::size_t fine_del_giro(const EntityMapping& mapping, std::size_t inizio_giro, IndiceNomi& nomi) {
  std::size_t fine_giro = inizio_giro;
  for (; fine_giro < mapping.mappings.size(); ++fine_giro) {
    const std::string_view nome = nome_semplice(mapping.mappings[fine_giro].placeholder);
    if (nome.empty() || !nomi.emplace(nome, fine_giro).second) break;
  }
  for (std::size_t voce = inizio_giro; voce + 1 < fine_giro; ++voce) {
    const std::string_view valore = mapping.mappings[voce].original_value;
    for (std::size_t pos = 0; pos < valore.size();) {
      if (!byte_di_nome(static_cast<unsigned char>(valore[pos]))) {
        ++pos;
        continue;
      }
      const std::size_t inizio = pos;
      while (pos < valore.size() && byte_di_nome(static_cast<unsigned char>(valore[pos]))) ++pos;
      const auto trovato = nomi.find(valore.substr(inizio, pos - inizio));
      if (trovato != nomi.end() && trovato->second > voce && trovato->second < fine_giro) {
        fine_giro = voce + 1;
        break;
      }
    }
  }
  return fine_giro;
}

// One run of entries from `inizio_giro` over `testo`; returns the first entry it did not take
// (`inizio_giro` when it took none). `riscritto_dopo` receives the text as the run rewrote it, when
// it did.
std::size_t giro(std::string_view testo, const EntityMapping& mapping, std::size_t inizio_giro,
                 RestoreReport& report, std::optional<std::string>& riscritto_dopo) {
  IndiceNomi nomi;
  const std::size_t fine_giro = fine_del_giro(mapping, inizio_giro, nomi);
  if (fine_giro == inizio_giro) return inizio_giro;
  const Occorrenze occorrenze = parole_dei_nomi(testo, nomi, inizio_giro, fine_giro);

  // An entry replaces its intact occurrences and at most one bent form, each at one of its words.
  TestoRiscritto riscritto(testo, occorrenze.parole.size());
  std::vector<Esame> esami;
  std::vector<Intervallo> intatte;
  std::vector<Intervallo> posti;
  std::size_t voce = inizio_giro;
  bool ferma = false;
  for (; voce < fine_giro && !ferma; ++voce) {
    const std::span<const Intervallo> parole(
        occorrenze.parole.begin() + static_cast<std::ptrdiff_t>(occorrenze.prima_di_voce[voce - inizio_giro]),
        occorrenze.parole.begin() + static_cast<std::ptrdiff_t>(occorrenze.prima_di_voce[voce - inizio_giro + 1]));
    esami.clear();
    intatte.clear();
    bool leggibile = true;
    for (const Intervallo& parola : parole) {
      const std::optional<Esame> esame = esamina(riscritto, parola);
      if (!esame) {
        leggibile = false;
        break;
      }
      esami.push_back(*esame);
      if (esame->intatta) intatte.push_back({parola.inizio - 1, parola.fine + 1});
    }
    if (!leggibile) break;

    // The search of forma_alterata: the leftmost match from `da`, skipped past when it overlaps an
    // intact occurrence. A word's match starts at its stars (not before `da`) when it is bracketed
    // and its bracket is not before `da`, else at the word when the word is not before `da`.
    std::optional<Intervallo> piegata;
    std::size_t da = 0;
    std::size_t prossima_intatta = 0;
    for (std::size_t i = 0; i < esami.size() && !piegata; ++i) {
      const Esame& esame = esami[i];
      if (!esame.massimale) continue;
      Intervallo forma{};
      if (esame.tra_parentesi && esame.parentesi >= da) {
        forma = {std::max(esame.prima_stella, da), esame.fine_forma};
      } else if (parole[i].inizio >= da) {
        forma = parole[i];
      } else {
        continue;
      }
      while (prossima_intatta < intatte.size() && intatte[prossima_intatta].fine <= forma.inizio) ++prossima_intatta;
      if (prossima_intatta < intatte.size() && intatte[prossima_intatta].inizio < forma.fine) {
        da = forma.fine;
        continue;
      }
      piegata = forma;
    }

    const MappingEntry& voce_mapping = mapping.mappings[voce];
    if (intatte.empty() && !piegata) {
      report.missing_placeholders.push_back(voce_mapping.placeholder);
      continue;
    }
    posti = intatte;
    if (piegata) {
      report.altered_placeholders.emplace_back(testo.substr(piegata->inizio, piegata->fine - piegata->inizio));
      posti.insert(std::upper_bound(posti.begin(), posti.end(), *piegata,
                                    [](const Intervallo& a, const Intervallo& b) { return a.inizio < b.inizio; }),
                   *piegata);
    }
    for (const Intervallo& posto : posti) {
      riscritto.sostituisci(posto, voce_mapping.original_value);
      // The entry is done; a name the value makes with its neighbours concerns the later ones.
      if (!ferma && nome_attraverso(riscritto, posto, voce_mapping.original_value, voce, nomi, fine_giro))
        ferma = true;
    }
    ++report.placeholders_restored;
  }
  if (!riscritto.vuoto()) riscritto_dopo = riscritto.componi();
  return voce;
}

}  // namespace

namespace interno {

std::expected<RestoreReport, pattern::PatternError> ripristina_voce_per_voce(std::string_view testo,
                                                                             const EntityMapping& mapping) {
  RestoreReport report;
  report.placeholders_in_mapping = mapping.mappings.size();
  std::string corrente(testo);
  for (const MappingEntry& voce : mapping.mappings) {
    if (auto fatto = ripristina_voce(corrente, voce, report); !fatto) return std::unexpected(std::move(fatto.error()));
  }
  report.restored_text = std::move(corrente);
  return report;
}

}  // namespace interno

std::expected<RestoreReport, pattern::PatternError> restore_detailed(std::string_view testo,
                                                                     const EntityMapping& mapping) {
  RestoreReport report;
  report.placeholders_in_mapping = mapping.mappings.size();
  // The text as the entries done so far left it, once one of them changed it.
  std::optional<std::string> corrente;
  // Only the per-entry restore meets a lowered limit where it always did; and only UTF-8 can be
  // read a character at a time.
  const bool a_giri = pattern::limiti_predefiniti() && utf8::valido(testo) &&
                      std::all_of(mapping.mappings.begin(), mapping.mappings.end(),
                                  [](const MappingEntry& voce) { return utf8::valido(voce.original_value); });
  for (std::size_t voce = 0; voce < mapping.mappings.size();) {
    if (a_giri) {
      std::optional<std::string> riscritto;
      const std::size_t dopo = giro(corrente ? std::string_view(*corrente) : testo, mapping, voce, report, riscritto);
      if (riscritto) corrente = std::move(riscritto);
      if (dopo > voce) {
        voce = dopo;
        continue;
      }
    }
    if (!corrente) corrente.emplace(testo);
    if (auto fatto = ripristina_voce(*corrente, mapping.mappings[voce], report); !fatto)
      return std::unexpected(std::move(fatto.error()));
    ++voce;
  }
  report.restored_text = corrente ? std::move(*corrente) : std::string(testo);
  return report;
}

}  // namespace mirvessa::pseudonymization
