#include "rules/nascita.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "blocchi.h"
#include "prefiltro/prefiltro.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::nascita {

namespace {

constexpr std::array<std::string_view, 39> PAROLE_DI_ARRESTO_DEL_LUOGO = {
    "il",      "l'",    "lo",     "la",      "residente", "abitante", "domiciliato", "domiciliata",
    "e",       "ed",    "che",    "con",     "presso",    "in",       "data",        "cf",
    "codice",  "il/la", "nonché", "seguito", "causa",     "titolo",   "carico",      "fronte",
    "nel",     "nella", "del",    "della",   "dei",       "delle",    "dal",         "dalla",
    "durante", "dopo",  "prima",  "per",     "come",      "quando",   "mentre",
};

// A run of dots, underscores, ellipses or middle dots before a value, as on a form
// ("nato il ........ 12/03/1970").
constexpr std::string_view PUNTINI = R"((?:[._\x{2026}\x{00b7}]{2,}\s*)?)";

// The answer to a question is looked for in this many bytes after its "?", within the rest of
// its line and the next two lines.
constexpr std::size_t FINESTRA_RISPOSTA = 200;
constexpr std::size_t RIGHE_RISPOSTA = 3;
constexpr std::size_t PAROLE_DEL_COMUNE = 4;

const pattern::Pattern& domanda_nascita() {
  static const pattern::Pattern DOMANDA_NASCITA = pattern::Pattern::fisso(
      R"((?i)(?:\bdata\s+(?:di\s+)?nascita|\bquando\s+(?:è|e'|sei|siete|era)\s+nat[oaie]|\bin\s+che\s+(?:giorno|anno)\s+(?:è|e'|sei)\s+nat[oaie]|\bnat[oaie]\s+quando|\bdate\s+of\s+birth|\bbirthday|\bwhen\s+(?:were\s+you|was\s+(?:he|she))\s+born|\bdob\b)[^?\n]{0,40}\?)");
  return DOMANDA_NASCITA;
}

const pattern::Pattern& data_in_risposta() {
  static const pattern::Pattern DATA_IN_RISPOSTA = pattern::Pattern::fisso(
      R"((?i)\b(\d{1,2}(?:st|nd|rd|th)?\s+(?:gennaio|febbraio|marzo|aprile|maggio|giugno|luglio|agosto|settembre|ottobre|novembre|dicembre|january|february|march|april|may|june|july|august|september|october|november|december)\s+(?:del\s+|of\s+)?\d{4}|(?:gennaio|febbraio|marzo|aprile|maggio|giugno|luglio|agosto|settembre|ottobre|novembre|dicembre|january|february|march|april|may|june|july|august|september|october|november|december)\s+\d{1,2}(?:st|nd|rd|th)?,?\s+\d{4}|\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4}|\d{4}-\d{2}-\d{2})\b)");
  return DATA_IN_RISPOSTA;
}

const pattern::Pattern& data_nascita() {
  static const pattern::Pattern DATA_NASCITA = pattern::Pattern::fisso(sorgente_data_nascita());
  return DATA_NASCITA;
}

const pattern::Pattern& data_inglese() {
  static const pattern::Pattern DATA_INGLESE = pattern::Pattern::fisso(
      R"((?i)\b(?:date\s+of\s+birth|date\s+of\s+death|admission\s+date|discharge\s+date|date\s+of\s+issue|expiry\s+date|born\s+on|born|birth\s*date|birthday|dob\b|d\.\s?o\.\s?b\.?)\s*[:\-]?\s*(\d{4}-\d{2}-\d{2}|\d{1,2}[/.\-]\d{1,2}[/.\-]\d{2,4}|\d{1,2}(?:st|nd|rd|th)?\s+(?:January|February|March|April|May|June|July|August|September|October|November|December|Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec)\.?,?\s+\d{4}|(?:January|February|March|April|May|June|July|August|September|October|November|December|Jan|Feb|Mar|Apr|Jun|Jul|Aug|Sep|Sept|Oct|Nov|Dec)\.?\s+\d{1,2}(?:st|nd|rd|th)?,?\s+\d{4}))");
  return DATA_INGLESE;
}

const pattern::Pattern& luogo_nascita() {
  static const pattern::Pattern LUOGO_NASCITA = pattern::Pattern::fisso(sorgente_luogo_nascita());
  return LUOGO_NASCITA;
}

const pattern::Pattern& luogo_nascita_abbreviato() {
  static const pattern::Pattern LUOGO_NASCITA_ABBREVIATO =
      pattern::Pattern::fisso(R"((?i)\bn\.\s*(?:ad?|in)\s+([^\n,;.(\d]{2,60}?)\s+il\s+\d)");
  return LUOGO_NASCITA_ABBREVIATO;
}

const pattern::Pattern& luogo_dopo_la_data() {
  static const pattern::Pattern LUOGO_DOPO_LA_DATA = pattern::Pattern::fisso(
      R"((?i)\bnat[oaie]\s*:?\s*(?:il\s+)?[\d/\-.]{1,10}(?:\s+(?:gen(?:naio)?|feb(?:braio)?|mar(?:zo)?|apr(?:ile)?|mag(?:gio)?|giu(?:gno)?|lug(?:lio)?|ago(?:sto)?|sett?(?:embre)?|ott(?:obre)?|nov(?:embre)?|dic(?:embre)?)\.?\s+[\d]{2,4})?\s+(?:ad?|in)\s+([^\n,;.(]{2,60}))");
  return LUOGO_DOPO_LA_DATA;
}

// The words the patterns above open with, for searching them only where one begins.
constexpr std::array<std::string_view, 8> APERTURE_DOMANDA = {"data", "quando",   "in",   "nat",
                                                              "date", "birthday", "when", "dob"};
constexpr std::array<std::string_view, 4> APERTURE_DATA_NASCITA = {"nat", "n.", "data", "nascita"};
constexpr std::array<std::string_view, 8> APERTURE_DATA_INGLESE = {"date", "admission", "discharge", "expiry",
                                                                   "born", "birth",     "dob",       "d."};
constexpr std::array<std::string_view, 2> APERTURE_LUOGO = {"nat", "luogo"};

const pattern::Pattern& domanda_nascita_ancorata() {
  static const pattern::Pattern P = ancorata::ancora(domanda_nascita().sorgente());
  return P;
}
const pattern::Pattern& data_nascita_ancorata() {
  static const pattern::Pattern P = ancorata::ancora(data_nascita().sorgente());
  return P;
}
const pattern::Pattern& data_inglese_ancorata() {
  static const pattern::Pattern P = ancorata::ancora(data_inglese().sorgente());
  return P;
}
const pattern::Pattern& luogo_nascita_ancorato() {
  static const pattern::Pattern P = ancorata::ancora(luogo_nascita().sorgente());
  return P;
}

std::expected<std::vector<pattern::Match>, pattern::PatternError> domande_di(std::string_view testo) {
  static const ancorata::ParoleIniziali APERTURE(APERTURE_DOMANDA, true);
  // A question ends with its "?": no match begins after the last one. Looked for only once the
  // words of the text let the pattern match at all.
  std::optional<std::size_t> ultimo;
  return ancorata::tutte_dove(domanda_nascita(), domanda_nascita_ancorata(), testo,
                              [&](std::string_view t, std::size_t da) {
                                if (!ultimo) ultimo = t.rfind('?');
                                if (*ultimo == std::string_view::npos || da > *ultimo)
                                  return std::string_view::npos;
                                return APERTURE.prossima(t, da);
                              });
}

// Cheap refusals before `ParoleIniziali::fine_della_parola` compares the keywords at a place, as
// that class reads them: the bytes a keyword (lower case) may begin with (its first byte, the
// capital of an ASCII letter, the lead byte of U+017F or U+212A for "s" and "k"), and, where the
// first two bytes of the text are ASCII, the pairs that open one (both bytes in lower case); where
// the second is not, none when no keyword's second byte can be one.
class PrimiDellaParola {
 public:
  template <std::size_t N>
  explicit PrimiDellaParola(const std::array<std::string_view, N>& parole) {
    constexpr unsigned char S_LUNGA = 0xC5;  // lead byte of U+017F
    constexpr unsigned char KELVIN = 0xE2;   // lead byte of U+212A
    // The pairs with bit 0x20 set, which the walk looks for two bytes at a time.
    std::array<std::pair<unsigned char, unsigned char>, 8> coppie_piegate{};
    for (const std::string_view parola : parole) {
      const auto primo = static_cast<unsigned char>(parola.front());
      primi_[primo] = true;
      if (primo >= 'a' && primo <= 'z') primi_[primo - DISTANZA_MAIUSCOLA] = true;
      if (primo == 's') primi_[S_LUNGA] = true;
      if (primo == 'k') primi_[KELVIN] = true;
      for (const unsigned char byte :
           {primo, static_cast<unsigned char>(primo - DISTANZA_MAIUSCOLA), S_LUNGA, KELVIN}) {
        if (!primi_[byte]) continue;
        const auto piegato = static_cast<unsigned char>(byte | DISTANZA_MAIUSCOLA);
        if (std::find(piegati_.begin(), piegati_.begin() + quanti_piegati_, piegato) ==
            piegati_.begin() + quanti_piegati_) {
          if (quanti_piegati_ < piegati_.size()) piegati_[quanti_piegati_] = piegato;
          ++quanti_piegati_;
        }
      }
      if (parola.size() < 2) {
        coppie_.fill(true);
      } else if (primo < ASCII && static_cast<unsigned char>(parola[1]) < ASCII) {
        coppie_[ASCII * primo + static_cast<unsigned char>(parola[1])] = true;
      }
      // A text byte can stand for a keyword's first or second byte only as itself or in the other
      // case, unless the keyword's byte is not ASCII, "s" or "k".
      const auto sola_ascii = [](unsigned char byte) { return byte < ASCII && byte != 's' && byte != 'k'; };
      if (parola.size() < 2 || !sola_ascii(primo) || !sola_ascii(static_cast<unsigned char>(parola[1]))) {
        per_coppie_ = false;
        continue;
      }
      const auto piegata = [](char c) { return static_cast<unsigned char>(c | DISTANZA_MAIUSCOLA); };
      const std::pair<unsigned char, unsigned char> coppia{piegata(parola[0]), piegata(parola[1])};
      if (std::find(coppie_piegate.begin(), coppie_piegate.begin() + quante_coppie_, coppia) !=
          coppie_piegate.begin() + quante_coppie_) {
        continue;
      }
      if (quante_coppie_ == coppie_piegate.size()) {
        per_coppie_ = false;
        continue;
      }
      coppie_piegate[quante_coppie_++] = coppia;
    }
    for (std::size_t i = 0; i < quante_coppie_; ++i) {
      primi_in_blocco_[i] = blocchi::Sedici::ripetuto(coppie_piegate[i].first);
      secondi_in_blocco_[i] = blocchi::Sedici::ripetuto(coppie_piegate[i].second);
    }
  }

  // The first place at or after `da` that `puo_cominciare` lets through, or npos.
  std::size_t prossimo(std::string_view testo, std::size_t da) const {
    std::size_t pos = da;
    // Sixteen bytes at a time: a byte that begins a keyword is, with bit 0x20 set, one of the
    // `piegati_` (and so are a few others, which `puo_cominciare` then refuses).
    using blocchi::Sedici;
    constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
    if (per_coppie_) {
      // A keyword's first two bytes, with bit 0x20 set, are one of the pairs of `primi_in_blocco_`
      // and `secondi_in_blocco_`. The byte after the block is read too.
      while (pos + BLOCCO < testo.size()) {
        const char* blocco = testo.data() + pos;
        const Sedici primi = Sedici::leggi(blocco) | DISTANZA_MAIUSCOLA;
        const Sedici secondi = Sedici::leggi(blocco + 1) | DISTANZA_MAIUSCOLA;
        Sedici uguali{};
        for (std::size_t i = 0; i < quante_coppie_; ++i)
          uguali |= primi.uguali(primi_in_blocco_[i]) & secondi.uguali(secondi_in_blocco_[i]);
        for (unsigned candidati = uguali.bit(); candidati != 0; candidati &= candidati - 1) {
          const std::size_t posto = pos + static_cast<std::size_t>(__builtin_ctz(candidati));
          if (puo_cominciare(testo, posto)) return posto;
        }
        pos += BLOCCO;
      }
    } else if (quanti_piegati_ <= piegati_.size()) {
      while (pos + BLOCCO <= testo.size()) {
        const Sedici blocco = Sedici::leggi(testo.data() + pos) | DISTANZA_MAIUSCOLA;
        Sedici uguali{};
        for (std::size_t i = 0; i < quanti_piegati_; ++i) uguali |= blocco.uguali(piegati_[i]);
        for (unsigned candidati = uguali.bit(); candidati != 0; candidati &= candidati - 1) {
          const std::size_t posto = pos + static_cast<std::size_t>(__builtin_ctz(candidati));
          if (puo_cominciare(testo, posto)) return posto;
        }
        pos += BLOCCO;
      }
    }
    for (; pos < testo.size(); ++pos) {
      if (puo_cominciare(testo, pos)) return pos;
    }
    return std::string_view::npos;
  }

  // False when no keyword can begin at `pos` (< testo.size()).
  bool puo_cominciare(std::string_view testo, std::size_t pos) const {
    const auto primo = static_cast<unsigned char>(testo[pos]);
    if (!primi_[primo]) return false;
    if (primo >= ASCII || pos + 1 >= testo.size()) return true;
    const auto secondo = static_cast<unsigned char>(testo[pos + 1]);
    // A byte from 0x80 up stands for a keyword's second byte only when that is not ASCII, "s" or "k".
    if (secondo >= ASCII) return !per_coppie_;
    return coppie_[ASCII * minuscola(primo) + minuscola(secondo)];
  }

 private:
  static constexpr unsigned char ASCII = 0x80;
  static constexpr unsigned char DISTANZA_MAIUSCOLA = 0x20;
  static unsigned char minuscola(unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + DISTANZA_MAIUSCOLA) : byte;
  }

  std::array<bool, 256> primi_{};
  std::array<bool, ASCII * ASCII> coppie_{};
  // The bytes of `primi_` with bit 0x20 set, without repeats; when there are more than the array
  // holds, the walk goes byte by byte.
  std::array<unsigned char, 8> piegati_{};
  std::size_t quanti_piegati_ = 0;
  // When every keyword's first two bytes are ASCII, neither "s" nor "k", and they make few pairs,
  // the walk looks for those pairs (with bit 0x20 set) two bytes at a time; there are
  // `quante_coppie_` of them.
  bool per_coppie_ = true;
  std::size_t quante_coppie_ = 0;
  // The first and second bytes of those pairs, each in all sixteen bytes of a block.
  std::array<blocchi::Sedici, 8> primi_in_blocco_{};
  std::array<blocchi::Sedici, 8> secondi_in_blocco_{};
};

const pattern::Pattern& luogo_nascita_abbreviato_ancorato() {
  static const pattern::Pattern P = ancorata::ancora(luogo_nascita_abbreviato().sorgente());
  return P;
}
const pattern::Pattern& luogo_dopo_la_data_ancorato() {
  static const pattern::Pattern P = ancorata::ancora(luogo_dopo_la_data().sorgente());
  return P;
}

// The keywords the Italian birth patterns open with; the walk over the text looks for all of them.
constexpr std::array<std::string_view, 5> APERTURE_ITALIANE = {"nat", "n.", "data", "nascita", "luogo"};
constexpr std::array<std::string_view, 1> APERTURA_ABBREVIATA = {"n."};
constexpr std::array<std::string_view, 1> APERTURA_NAT = {"nat"};

// Where each Italian birth pattern may match, in order.
struct PostiItaliani {
  std::vector<std::size_t> date;          // `data_nascita`, its keywords anywhere
  std::vector<std::size_t> luoghi;        // `luogo_nascita`, the rest after \b
  std::vector<std::size_t> abbreviati;    // `luogo_nascita_abbreviato`
  std::vector<std::size_t> dopo_la_data;  // `luogo_dopo_la_data`
};

// One walk for the four patterns, over the places where one of their keywords may begin; a
// pattern the words of the text rule out gets no places.
PostiItaliani posti_italiani(std::string_view testo) {
  static const PrimiDellaParola PRIMI(APERTURE_ITALIANE);
  static const ancorata::ParoleIniziali DATE(APERTURE_DATA_NASCITA, false);
  static const ancorata::ParoleIniziali LUOGHI(APERTURE_LUOGO, true);
  static const ancorata::ParoleIniziali ABBREVIATI(APERTURA_ABBREVIATA, true);
  static const ancorata::ParoleIniziali DOPO_LA_DATA(APERTURA_NAT, true);
  const auto indice = prefiltro::indice_di(testo);
  const auto possibile = [&](const pattern::Pattern& p) {
    return prefiltro::prefiltro_di(p).puo_combaciare(*indice);
  };
  const bool date = possibile(data_nascita());
  const bool luoghi = possibile(luogo_nascita());
  const bool abbreviati = possibile(luogo_nascita_abbreviato());
  const bool dopo_la_data = possibile(luogo_dopo_la_data());
  PostiItaliani posti;
  if (!date && !luoghi && !abbreviati && !dopo_la_data) return posti;
  const auto inizia = [&](const ancorata::ParoleIniziali& parole, std::size_t pos) {
    return parole.fine_della_parola(testo, pos) != std::string_view::npos;
  };
  for (std::size_t pos = PRIMI.prossimo(testo, 0); pos != std::string_view::npos;
       pos = PRIMI.prossimo(testo, pos + 1)) {
    if (date && inizia(DATE, pos)) posti.date.push_back(pos);
    // The other patterns open with \b before an ASCII letter.
    if (!ancorata::puo_iniziare_parola(testo, pos)) continue;
    if (luoghi && inizia(LUOGHI, pos)) posti.luoghi.push_back(pos);
    if (abbreviati && inizia(ABBREVIATI, pos)) posti.abbreviati.push_back(pos);
    if (dopo_la_data && inizia(DOPO_LA_DATA, pos)) posti.dopo_la_data.push_back(pos);
  }
  return posti;
}

// False when the words of the text leave no English date label possible. Each label opens, after
// \b, with a word that begins with one of the first words of the labels, or with "d.o.b.", which
// needs the words "d" and "o" themselves and one that begins with "b". The pattern's own filter
// reads "d." as any word that begins with "d", which nearly every Italian text holds, and the walk
// over the places of the labels' first words would then read the whole text.
bool etichetta_inglese_possibile(const prefiltro::IndiceParole& indice) {
  // The labels' first words but "d.", for which "d.o.b." is tested below.
  static_assert(APERTURE_DATA_INGLESE.back() == "d.");
  constexpr auto INIZI = std::span(APERTURE_DATA_INGLESE).first<APERTURE_DATA_INGLESE.size() - 1>();
  return std::any_of(INIZI.begin(), INIZI.end(),
                     [&](std::string_view inizio) { return indice.ha_parola_che_inizia(inizio); }) ||
         (indice.ha_parola("d") && indice.ha_parola("o") && indice.ha_parola_che_inizia("b"));
}

std::expected<std::vector<pattern::Match>, pattern::PatternError> date_inglesi(std::string_view testo) {
  static const ancorata::ParoleIniziali APERTURE(APERTURE_DATA_INGLESE, true);
  if (!etichetta_inglese_possibile(*prefiltro::indice_di(testo))) return std::vector<pattern::Match>{};
  return ancorata::tutte_dove(data_inglese(), data_inglese_ancorata(), testo,
                              [](std::string_view t, std::size_t da) { return APERTURE.prossima(t, da); });
}

DetectedEntity nuova(std::string_view testo, pattern::Intervallo valore, std::string_view prefisso,
                     std::size_t numero, EntityCategory categoria, bool con_proposta) {
  DetectedEntity e = nuova_regola(testo, valore.inizio, valore.fine, prefisso, numero, categoria,
                                  ConfidenceLevel::High, false);
  if (!con_proposta) e.placeholder.reset();
  return e;
}

// The text after a question where its answer may stand: up to 200 bytes, the rest of the line
// and two more lines, and nothing from the next question on.
std::string_view finestra_della_risposta(std::string_view testo, std::size_t fine_domanda) {
  const std::size_t limite =
      utf8::confine_precedente(testo, std::min(testo.size(), fine_domanda + FINESTRA_RISPOSTA));
  std::string_view finestra = testo.substr(fine_domanda, limite - fine_domanda);
  std::size_t a_capo = std::string_view::npos;
  for (std::size_t visti = 0, da = 0; visti < RIGHE_RISPOSTA; ++visti, da = a_capo + 1) {
    a_capo = finestra.find('\n', da);
    if (a_capo == std::string_view::npos) break;
  }
  if (a_capo != std::string_view::npos) finestra = finestra.substr(0, a_capo);
  return finestra.substr(0, finestra.find('?'));
}

// False where `data_nascita` cannot match at `pos` (a place of one of its keywords): its date
// opens with a digit that nothing before it matches, so from `pos` to the first digit there are
// no more than a keyword, a place of 60 characters and a few short words besides white space and
// runs of dots; only the alternative that opens with "nascita" takes a comma or a semicolon, and
// no alternative a lone full stop past the keyword. Texts whose data were blanked out (a protected
// text as the final check reads it) hold such places before long runs of spaces, on which the
// pattern would try every way of sharing the spaces among its \s* before failing.
// Whether a digit, or a character that may be one, follows `pos` after nothing but white space,
// colons and dots of a run: what the pattern reads between the end of its opening words and the
// date (\s*:?\s* and the dots).
bool solo_spazi_e_puntini_fino_a_cifra(std::string_view testo, std::size_t pos) {
  while (pos < testo.size()) {
    const auto c = static_cast<unsigned char>(testo[pos]);
    if (c >= '0' && c <= '9') return true;
    if (c == ' ' || (c >= '\t' && c <= '\r') || c == ':' || c == '.' || c == '_') {
      ++pos;
      continue;
    }
    if (c < 0x80) return false;
    std::size_t lunghezza = 0;
    const char32_t carattere = utf8::decodifica(testo, pos, &lunghezza);
    if (unicode::numerico(carattere)) return true;
    if (!unicode::spazio(carattere) && carattere != U'\u2026' && carattere != U'\u00b7') return false;
    pos += lunghezza;
  }
  return false;
}

// The end of the ASCII word `parola` (lower case) at `pos` in either case, or npos.
std::size_t dopo_la_parola(std::string_view testo, std::size_t pos, std::string_view parola) {
  if (testo.size() - pos < parola.size()) return std::string_view::npos;
  for (std::size_t i = 0; i < parola.size(); ++i) {
    const char c = testo[pos + i];
    if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != parola[i])
      return std::string_view::npos;
  }
  return pos + parola.size();
}

// The end of the ASCII white space from `pos` on.
std::size_t dopo_gli_spazi_ascii(std::string_view testo, std::size_t pos) {
  while (pos < testo.size() && unicode::spazio_ascii(static_cast<unsigned char>(testo[pos]))) ++pos;
  return pos;
}

// The same question for the two alternatives whose opening words are fixed: after "nascita" up to
// thirty characters of its line, then what `solo_spazi_e_puntini_fino_a_cifra` reads; after "data",
// white space, "di" and "nascita" first. Nullopt where the opening is not written in ASCII, which
// the general test decides.
std::optional<bool> data_possibile_dopo_parole_fisse(std::string_view testo, std::size_t pos) {
  constexpr std::size_t CARATTERI_DOPO_NASCITA = 30;
  if (const std::size_t dopo = dopo_la_parola(testo, pos, "nascita"); dopo != std::string_view::npos) {
    std::size_t i = dopo;
    for (std::size_t letti = 0;; ++letti) {
      if (solo_spazi_e_puntini_fino_a_cifra(testo, i)) return true;
      if (letti == CARATTERI_DOPO_NASCITA || i >= testo.size()) return false;
      std::size_t lunghezza = 0;
      const char32_t carattere = utf8::decodifica(testo, i, &lunghezza);
      if (carattere == U'\n' || unicode::numerico(carattere)) return false;
      i += lunghezza;
    }
  }
  std::size_t i = dopo_la_parola(testo, pos, "data");
  if (i == std::string_view::npos) return std::nullopt;
  const auto spazi = [&](std::size_t da) -> std::optional<std::size_t> {
    const std::size_t fine = dopo_gli_spazi_ascii(testo, da);
    if (fine < testo.size() && static_cast<unsigned char>(testo[fine]) >= 0x80) return std::nullopt;
    return fine;
  };
  std::optional<std::size_t> dopo_spazi = spazi(i);
  if (!dopo_spazi) return std::nullopt;
  if (*dopo_spazi == i) return false;
  i = *dopo_spazi;
  if (const std::size_t dopo_di = dopo_la_parola(testo, i, "di"); dopo_di != std::string_view::npos) {
    dopo_spazi = spazi(dopo_di);
    if (!dopo_spazi) return std::nullopt;
    if (*dopo_spazi > dopo_di) i = *dopo_spazi;
  }
  const std::size_t dopo_nascita = dopo_la_parola(testo, i, "nascita");
  if (dopo_nascita == std::string_view::npos) {
    // "nascita" may hold a long s.
    const std::size_t resto = std::min(testo.size(), i + 8);
    for (std::size_t k = i; k < resto; ++k) {
      if (static_cast<unsigned char>(testo[k]) >= 0x80) return std::nullopt;
    }
    return false;
  }
  return solo_spazi_e_puntini_fino_a_cifra(testo, dopo_nascita);
}

bool data_possibile_da(std::string_view testo, std::size_t pos) {
  if (const std::optional<bool> dopo_parole_fisse = data_possibile_dopo_parole_fisse(testo, pos))
    return *dopo_parole_fisse;
  // Letters, colons, slashes and brackets between the keyword and the date; well above what the
  // pattern takes.
  constexpr std::size_t ALTRI_MASSIMI = 160;
  const auto minuscola = [&](std::size_t i) {
    const char c = testo[i];
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  const auto comincia = [&](std::string_view parola) {
    if (testo.size() - pos < parola.size()) return false;
    for (std::size_t i = 0; i < parola.size(); ++i) {
      if (minuscola(pos + i) != parola[i]) return false;
    }
    return true;
  };
  // Only "nascita" (also with U+017F for its "s") opens the alternative that takes commas.
  const bool senza_virgole = comincia("nat") || comincia("n.") || comincia("data");
  const auto di_puntini = [&](std::size_t i) { return testo[i] == '.' || testo[i] == '_'; };
  std::size_t altri = 0;
  for (std::size_t i = pos; i < testo.size(); ++i) {
    const auto c = static_cast<unsigned char>(testo[i]);
    if (c >= '0' && c <= '9') return true;
    if (c >= 0x80) {
      // A character outside ASCII that is no digit, no white space and no dot of a run (an
      // accented letter, a quote) counts as a letter; any other may be one of those.
      std::size_t lunghezza = 0;
      const char32_t carattere = utf8::decodifica(testo, i, &lunghezza);
      if (unicode::numerico(carattere) || unicode::spazio(carattere) || carattere == U'\u2026' ||
          carattere == U'\u00b7') {
        return true;
      }
      if (++altri > ALTRI_MASSIMI) return false;
      i += lunghezza - 1;
      continue;
    }
    if (unicode::spazio_ascii(static_cast<unsigned char>(c))) continue;
    if (senza_virgole) {
      if (c == ',' || c == ';') return false;
      if (c == '.' && i > pos + 1 && !di_puntini(i - 1) && !(i + 1 < testo.size() && di_puntini(i + 1))) {
        return false;
      }
    }
    if (c != '.' && c != '_' && ++altri > ALTRI_MASSIMI) return false;
  }
  return false;
}

std::expected<void, pattern::PatternError> risposte_e_date_italiane(std::string_view testo,
                                                                    const PostiItaliani& posti,
                                                                    std::vector<DetectedEntity>& gruppo) {
  auto domande = domande_di(testo);
  if (!domande) return std::unexpected(std::move(domande.error()));
  std::vector<pattern::Intervallo> risposte;
  for (const pattern::Match& domanda : *domande) {
    const std::string_view finestra = finestra_della_risposta(testo, domanda.end());
    auto data = data_in_risposta().cerca(finestra);
    if (!data) return std::unexpected(std::move(data.error()));
    if (!*data) continue;
    const pattern::Intervallo nella_finestra = *(*data)->gruppo(1);
    risposte.push_back({domanda.end() + nella_finestra.inizio, domanda.end() + nella_finestra.fine});
  }
  for (const pattern::Intervallo& risposta : risposte) {
    gruppo.push_back(
        nuova(testo, risposta, "data_nascita_risposta", gruppo.size(), EntityCategory::DataNascita, false));
  }

  // No place, no match: the anchored pattern is then not even compiled.
  std::vector<std::size_t> posti_delle_date;
  for (const std::size_t pos : posti.date) {
    if (data_possibile_da(testo, pos)) posti_delle_date.push_back(pos);
  }
  std::expected<std::vector<pattern::Match>, pattern::PatternError> date;
  if (!posti_delle_date.empty()) {
    date = ancorata::tutte_dove(data_nascita(), data_nascita_ancorata(), testo,
                                ancorata::dai_posti(posti_delle_date));
  }
  if (!date) return std::unexpected(std::move(date.error()));
  for (const pattern::Match& m : *date) {
    gruppo.push_back(
        nuova(testo, *m.gruppo(1), "data_nascita", gruppo.size(), EntityCategory::DataNascita, true));
  }
  return {};
}

std::expected<void, pattern::PatternError> luoghi(std::string_view testo, const PostiItaliani& posti,
                                                  std::vector<DetectedEntity>& gruppo) {
  struct Ricerca {
    const pattern::Pattern& libero;
    const pattern::Pattern& (*ancorato)();
    const std::vector<std::size_t>& posti;
  };
  for (const Ricerca& ricerca :
       {Ricerca{luogo_nascita(), luogo_nascita_ancorato, posti.luoghi},
        Ricerca{luogo_nascita_abbreviato(), luogo_nascita_abbreviato_ancorato, posti.abbreviati},
        Ricerca{luogo_dopo_la_data(), luogo_dopo_la_data_ancorato, posti.dopo_la_data}}) {
    // No place, no match: the anchored pattern is then not even compiled.
    if (ricerca.posti.empty()) continue;
    auto trovati =
        ancorata::tutte_dove(ricerca.libero, ricerca.ancorato(), testo, ancorata::dai_posti(ricerca.posti));
    if (!trovati) return std::unexpected(std::move(trovati.error()));
    for (const pattern::Match& m : *trovati) {
      const pattern::Intervallo luogo = *m.gruppo(1);
      const std::optional<pattern::Intervallo> nome =
          nome_del_comune(testo.substr(luogo.inizio, luogo.fine - luogo.inizio));
      if (!nome) continue;
      gruppo.push_back(nuova(testo, {luogo.inizio + nome->inizio, luogo.inizio + nome->fine}, "luogo_nascita",
                             gruppo.size(), EntityCategory::LuogoNascita, true));
    }
  }
  return {};
}

bool parte_del_nome(char32_t c) {
  return unicode::alfabetico(c) || unicode::numerico(c) || c == U'\'';
}

// The word without the characters at its two ends that are neither alphanumeric nor "'".
std::string_view rifilata(std::string_view parola) {
  std::size_t inizio = 0;
  while (inizio < parola.size()) {
    std::size_t lunghezza = 0;
    if (parte_del_nome(utf8::decodifica(parola, inizio, &lunghezza))) break;
    inizio += lunghezza;
  }
  std::size_t fine = parola.size();
  while (fine > inizio) {
    const std::size_t precedente = utf8::arretra(parola, fine);
    if (parte_del_nome(utf8::decodifica(parola, precedente))) break;
    fine = precedente;
  }
  return parola.substr(inizio, fine - inizio);
}

}  // namespace

std::string sorgente_data_nascita() {
  return std::string(R"((?i)(?:nat[oaie]\s*:?\s*(?:il\s*)?|n\.\s*il\s*|(?:nat[oaie]|n\.)\s*(?:ad?|in)\s*)") +
         std::string(PUNTINI) +
         R"([^\n,;.\d]{2,60}?\s+(?:il\s+)?|data\s+di\s+nascita|data\s+nascita|\bnascita\b[^\n\d]{0,30}?|nato/a\s+il|nat[oaie]/[ae]\s+(?:ad?|in)\s*:?\s*[^\n,;.\d]{2,60}?\s+il\b|nat[oaie]\s+(?:ad?|in)\s+[^\n,;.\d]{2,60}?\s*\([A-Z]{2}\)\s*\()\s*:?\s*)" +
         std::string(PUNTINI) +
         R"((\d{4}-\d{2}-\d{2}|\d{1,2}\s*[/\-.]\s*\d{1,2}\s*[/\-.]\s*\d{2,4}|\d{8}|\d{1,2}\s+(?:gen(?:naio)?|feb(?:braio)?|mar(?:zo)?|apr(?:ile)?|mag(?:gio)?|giu(?:gno)?|lug(?:lio)?|ago(?:sto)?|set(?:tembre)?|sett|ott(?:obre)?|nov(?:embre)?|dic(?:embre)?)\.?\s+(?:del\s+)?\d{2,4}))";
}

std::string sorgente_luogo_nascita() {
  return std::string(R"((?i)(?:\bnat[oaie]\s+(?:ad?|in)|\bluogo\s+di\s+nascita|\bnato/a\s+a)\s*:?\s*)") +
         std::string(PUNTINI) + R"(\s*([^\n,;.(]{2,60}))";
}

std::span<const std::string_view> parole_di_arresto_del_luogo() {
  return PAROLE_DI_ARRESTO_DEL_LUOGO;
}

std::optional<pattern::Intervallo> nome_del_comune(std::string_view luogo) {
  std::optional<pattern::Intervallo> nome;
  std::size_t pos = 0;
  for (std::size_t parole = 0; parole < PAROLE_DEL_COMUNE; ++parole) {
    std::size_t lunghezza = 0;
    while (pos < luogo.size() && unicode::spazio(utf8::decodifica(luogo, pos, &lunghezza))) pos += lunghezza;
    if (pos == luogo.size()) break;
    const std::size_t inizio = pos;
    while (pos < luogo.size() && !unicode::spazio(utf8::decodifica(luogo, pos, &lunghezza))) pos += lunghezza;
    const std::string_view parola = rifilata(luogo.substr(inizio, pos - inizio));
    const bool con_cifra = ha_cifra_ascii(parola);
    const std::string minuscola = unicode::minuscolo(parola);
    const bool di_arresto = std::find(PAROLE_DI_ARRESTO_DEL_LUOGO.begin(), PAROLE_DI_ARRESTO_DEL_LUOGO.end(),
                                      minuscola) != PAROLE_DI_ARRESTO_DEL_LUOGO.end();
    if (parola.empty() || di_arresto || con_cifra) break;
    // Punctuation of the words taken stays in the name.
    nome = pattern::Intervallo{nome ? nome->inizio : inizio, pos};
  }
  return nome;
}

RisultatoRegola find_data_nascita_inglese(std::string_view testo) {
  auto date = date_inglesi(testo);
  if (!date) return std::unexpected(std::move(date.error()));
  std::vector<DetectedEntity> trovate;
  for (const pattern::Match& m : *date) {
    trovate.push_back(
        nuova(testo, *m.gruppo(1), "data_nascita_en", trovate.size(), EntityCategory::DataNascita, false));
  }
  return trovate;
}

RisultatoRegola find_dati_nascita(std::string_view testo) {
  std::vector<DetectedEntity> trovate;
  const PostiItaliani posti_italiani_del_testo = posti_italiani(testo);
  if (auto esito = risposte_e_date_italiane(testo, posti_italiani_del_testo, trovate); !esito)
    return std::unexpected(std::move(esito.error()));

  RisultatoRegola inglesi = find_data_nascita_inglese(testo);
  if (!inglesi) return inglesi;
  trovate.insert(trovate.end(), std::make_move_iterator(inglesi->begin()),
                 std::make_move_iterator(inglesi->end()));

  std::vector<DetectedEntity> posti;
  if (auto esito = luoghi(testo, posti_italiani_del_testo, posti); !esito)
    return std::unexpected(std::move(esito.error()));
  trovate.insert(trovate.end(), std::make_move_iterator(posti.begin()), std::make_move_iterator(posti.end()));
  return trovate;
}

}  // namespace mirvessa::detection::rules::nascita
