#include "rules/identificativi_persona.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "blocchi.h"
#include "detection/rules/contesto.h"
#include "prefiltro/prefiltro.h"
#include "rules/intervalli.h"
#include "rules/posti_di_inizio.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/errore.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::identificativi_persona {

namespace {

// How far after a label its value may stand, in characters (never past the end of the line).
constexpr std::size_t FINESTRA_VALORE = 60;
constexpr std::size_t NUCLEO_MINIMO = 3;
// A neighbouring group longer than this is a word of the text, not a piece of the code.
constexpr std::size_t GRUPPO_MASSIMO = 12;

constexpr std::array<Regola, 24> REGOLE_FISSE{{
    {"matricola", EntityCategory::Matricola, false},
    {R"(codice\s+dipendente)", EntityCategory::Matricola, false},
    {R"(codice\s+cliente)", EntityCategory::Cliente, false},
    {R"(cod\.?\s*cliente)", EntityCategory::Cliente, false},
    {R"(codice\s+utente)", EntityCategory::Matricola, false},
    {"uid", EntityCategory::Matricola, false},
    {R"(user\s*id)", EntityCategory::Matricola, false},
    {"username", EntityCategory::Matricola, true},
    {R"(utente\s+interno)", EntityCategory::Matricola, true},
    {R"(nome\s+utente)", EntityCategory::Matricola, true},
    {"account", EntityCategory::Matricola, true},
    {R"(tessera\s+frequent\s+flyer)", EntityCategory::Matricola, false},
    {R"(frequent\s+flyer)", EntityCategory::Matricola, false},
    {R"(tessera\s+fedelt[aà])", EntityCategory::Matricola, false},
    {"pnr", EntityCategory::NumeroPratica, false},
    {R"(codice\s+prenotazione)", EntityCategory::NumeroPratica, false},
    {R"(carta\s+di\s+circolazione)", EntityCategory::IdentificativoDispositivo, false},
    {R"(libretto\s+di\s+circolazione)", EntityCategory::IdentificativoDispositivo, false},
    {R"(assegno\s+circolare)", EntityCategory::Assegno, false},
    {R"(assegno\s+bancario)", EntityCategory::Assegno, false},
    {R"(assegno\s+non\s+trasferibile)", EntityCategory::Assegno, false},
    {"assegno", EntityCategory::Assegno, false},
    {"cambiale", EntityCategory::Assegno, false},
    {"vaglia", EntityCategory::Assegno, false},
}};

const pattern::Pattern& url_profilo() {
  static const pattern::Pattern URL_PROFILO =
      pattern::Pattern::fisso(R"((?i)\bhttps?://[^\s<>\)]*(?:/in/|/profile/|/u/|/user/|/utente/)[^\s<>\)]+)");
  return URL_PROFILO;
}

const pattern::Pattern& cifre_mascherate() {
  static const pattern::Pattern CIFRE_MASCHERATE = pattern::Pattern::fisso(R"([*x•]{2,}[ \x{a0}\t]*\d{4}\b)");
  return CIFRE_MASCHERATE;
}

// The same pattern tried only at one position. Its one repetition of mask characters is greedy
// and nothing after it matches a mask character, so a match can begin only where a run of mask
// characters begins; searching every position of a long run instead would cost its square.
const pattern::Pattern& cifre_mascherate_ancorate() {
  static const pattern::Pattern ANCORATE =
      pattern::Pattern::fisso(fmt::format(R"(\G(?:{}))", cifre_mascherate().sorgente()));
  return ANCORATE;
}

bool carattere_di_maschera(char32_t c) {
  return c == U'*' || c == U'x' || c == 0x2022;
}

// Whether one of the sixteen bytes at `byte` is "*", "x" or 0xE2.
bool forse_maschera(const char* byte) {
  const auto blocco = blocchi::Sedici::leggi(byte);
  return (blocco.uguali('*') | blocco.uguali('x') | blocco.uguali(0xE2)).bit() != 0;
}

// The masked numbers in text order, as the pattern's successive matches.
std::expected<std::vector<pattern::Intervallo>, pattern::PatternError> numeri_mascherati(
    std::string_view testo) {
  std::vector<pattern::Intervallo> trovati;
  std::size_t pos = 0;
  while (pos < testo.size()) {
    // Only "*", "x" and the lead byte of U+2022 can start a mask character; continuation bytes
    // are none of them, so stepping byte by byte past the others lands on the next character.
    if (pos + blocchi::BYTE_DEL_BLOCCO <= testo.size() && !forse_maschera(testo.data() + pos)) {
      pos += blocchi::BYTE_DEL_BLOCCO;
      continue;
    }
    const char primo = testo[pos];
    if (primo != '*' && primo != 'x' && primo != '\xE2') {
      ++pos;
      continue;
    }
    std::size_t lunghezza = 0;
    if (!carattere_di_maschera(utf8::decodifica(testo, pos, &lunghezza))) {
      pos += lunghezza;
      continue;
    }
    const std::size_t inizio = pos;
    std::size_t caratteri = 0;
    while (pos < testo.size() && carattere_di_maschera(utf8::decodifica(testo, pos, &lunghezza))) {
      pos += lunghezza;
      ++caratteri;
    }
    if (caratteri < 2) continue;
    auto esito = cifre_mascherate_ancorate().cerca(testo, inizio);
    if (!esito) return std::unexpected(std::move(esito.error()));
    if (!esito->has_value()) continue;
    trovati.push_back({(*esito)->start(), (*esito)->end()});
    pos = (*esito)->end();
  }
  return trovati;
}

bool uguali_senza_maiuscole_ascii(std::string_view a, std::string_view b) {
  const auto minuscola = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [&](char x, char y) { return minuscola(x) == minuscola(y); });
}

bool punteggiatura_di_bordo(char c) {
  return c == '-' || c == '.' || c == '/' || c == '_';
}

bool separatore_di_gruppi(char c) {
  return c == ' ' || punteggiatura_di_bordo(c);
}

bool carattere_di_token(char32_t c) {
  return unicode::alfabetico(c) || unicode::numerico(c) ||
         (c < 0x80 && punteggiatura_di_bordo(static_cast<char>(c)));
}

// Start of the longest run of letters and digits that ends at `fine`.
std::size_t inizio_gruppo(std::string_view testo, std::size_t fine) {
  std::size_t inizio = fine;
  while (inizio > 0) {
    const std::size_t precedente = utf8::arretra(testo, inizio);
    if (!unicode::lettera_o_cifra(utf8::decodifica(testo, precedente))) break;
    inizio = precedente;
  }
  return inizio;
}

// End of the longest run of letters and digits that starts at `inizio`.
std::size_t fine_gruppo(std::string_view testo, std::size_t inizio) {
  std::size_t fine = inizio;
  while (fine < testo.size()) {
    std::size_t lunghezza = 0;
    if (!unicode::lettera_o_cifra(utf8::decodifica(testo, fine, &lunghezza))) break;
    fine += lunghezza;
  }
  return fine;
}

bool gruppo_vicino_accettato(std::string_view gruppo) {
  return !gruppo.empty() && gruppo.size() <= GRUPPO_MASSIMO && e_pezzo_di_codice(gruppo);
}

// The value's span grown over the code groups joined to it by a separator ("AB 1234 56").
pattern::Intervallo estendi_ai_gruppi_vicini(std::string_view finestra, pattern::Intervallo valore) {
  while (valore.inizio > 1 && separatore_di_gruppi(finestra[valore.inizio - 1])) {
    const std::size_t inizio = inizio_gruppo(finestra, valore.inizio - 1);
    if (!gruppo_vicino_accettato(finestra.substr(inizio, valore.inizio - 1 - inizio))) break;
    valore.inizio = inizio;
  }
  while (valore.fine < finestra.size() && separatore_di_gruppi(finestra[valore.fine])) {
    const std::size_t fine = fine_gruppo(finestra, valore.fine + 1);
    if (!gruppo_vicino_accettato(finestra.substr(valore.fine + 1, fine - valore.fine - 1))) break;
    valore.fine = fine;
  }
  return valore;
}

// The findings of one call with the spans they take.
struct Elenco {
  Compatte trovate;
  Occupati occupati;
};

// Appends the finding unless it overlaps one already in the list.
void aggiungi(Elenco& elenco, std::size_t inizio, std::size_t fine, EntityCategory categoria) {
  if (elenco.occupati.sovrappone(inizio, fine)) return;
  elenco.occupati.aggiungi(inizio, fine);
  elenco.trovate.aggiungi_senza_segnaposto(inizio, fine, "idpers", elenco.trovate.size(), categoria,
                                           ConfidenceLevel::High, false);
}

// The text after a label where its value may stand.
std::string_view finestra_dopo(std::string_view testo, std::size_t fine_etichetta) {
  std::size_t fine = fine_etichetta;
  for (std::size_t contati = 0; fine < testo.size() && contati < FINESTRA_VALORE; ++contati) {
    if (testo[fine] == '\n') break;
    fine = utf8::avanza(testo, fine);
  }
  return testo.substr(fine_etichetta, fine - fine_etichetta);
}

// The first acceptable value after the label, appended unless it overlaps a finding; a value
// already taken, or a placeholder, ends the search for this label.
void valore_dopo_etichetta(Elenco& elenco, std::string_view testo, std::size_t fine_etichetta,
                           const Regola& regola) {
  const std::string_view finestra = finestra_dopo(testo, fine_etichetta);
  std::size_t pos = 0;
  while (pos < finestra.size()) {
    std::size_t lunghezza = 0;
    if (!carattere_di_token(utf8::decodifica(finestra, pos, &lunghezza))) {
      pos += lunghezza;
      continue;
    }
    const std::size_t inizio = pos;
    while (pos < finestra.size() && carattere_di_token(utf8::decodifica(finestra, pos, &lunghezza))) {
      pos += lunghezza;
    }
    const bool segnaposto =
        inizio > 0 && finestra[inizio - 1] == '[' && pos < finestra.size() && finestra[pos] == ']';
    if (segnaposto) return;
    if (const std::optional<pattern::Intervallo> valore =
            valuta(finestra, inizio, pos, regola.valori_puntati)) {
      aggiungi(elenco, fine_etichetta + valore->inizio, fine_etichetta + valore->fine, regola.categoria);
      return;
    }
  }
}

// The label pattern of a fragment, as `compila_regola` compiles it.
std::string sorgente_regola(std::string_view frammento) {
  const std::string corpo = frammento.find('\\') != std::string_view::npos
                                ? fmt::format(R"(\b{}\b)", frammento)
                                : contesto::per_espressione(frammento);
  return "(?i)" + corpo;
}

bool ascii_visibile(unsigned char byte) {
  return byte > ' ' && byte < 0x7F;
}

// A string a label may begin with (as `ancorata::InizioLetterale` gives it, opening with a visible
// ASCII character), with what the walk over the starts of words reads of it first.
struct Stringa {
  std::string testo;
  // The opening visible ASCII bytes: those the text must hold as they are (or in capitals).
  ancorata::PrimiQuattro primi;
  // Without "s" and "k" among those bytes, each of them stands for one ASCII byte of the text,
  // and a byte beyond ASCII there rules the string out as well.
  bool primi_esatti = false;
  // The ASCII bytes, in lower case, that may follow its first: a second character that is white
  // space may be any ASCII blank, one of another kind any byte.
  std::bitset<128> secondi;

  explicit Stringa(std::string letta) : testo(std::move(letta)) {
    const auto fine = std::find_if(testo.begin(), testo.end(),
                                   [](char c) { return !ascii_visibile(static_cast<unsigned char>(c)); });
    const std::string_view aperta(testo.begin(), fine);
    primi = ancorata::PrimiQuattro(aperta);
    primi_esatti = aperta.substr(0, sizeof(std::uint32_t)).find_first_of("sk") == std::string_view::npos;
    const auto secondo = testo.size() > 1 ? static_cast<unsigned char>(testo[1]) : 0;
    if (ascii_visibile(secondo)) {
      secondi.set(secondo);
    } else if (secondo == static_cast<unsigned char>(ancorata::SPAZI)) {
      for (const char spazio : std::string_view(" \t\n\v\f\r"))
        secondi.set(static_cast<unsigned char>(spazio));
    } else {
      secondi.set();
    }
  }

  bool esclusa(std::string_view testo_letto, std::size_t pos) const {
    if (!primi_esatti || pos + sizeof(std::uint32_t) > testo_letto.size())
      return primi.esclusa(testo_letto, pos);
    std::uint32_t letti = 0;
    std::memcpy(&letti, testo_letto.data() + pos, sizeof(letti));
    return ((letti | primi.minuscole) & primi.maschera) != primi.valore;
  }
};

// How the label of a rule may begin, for the walk over the starts of words: the strings that
// begin every match, when each of them is tried after no ASCII word character and opens with a
// visible ASCII character. Read once per rule.
struct Inizi {
  bool a_inizio_di_parola = false;
  std::vector<Stringa> stringhe;
};

Inizi inizi_di(std::string_view sorgente) {
  Inizi inizi;
  const std::optional<std::vector<ancorata::InizioLetterale>> letti = ancorata::inizi_letterali(sorgente);
  if (!letti) return inizi;
  for (const ancorata::InizioLetterale& inizio : *letti) {
    if (!inizio.a_inizio_di_parola || !ascii_visibile(static_cast<unsigned char>(inizio.testo.front()))) {
      return Inizi{};
    }
    inizi.stringhe.emplace_back(inizio.testo);
  }
  inizi.a_inizio_di_parola = true;
  return inizi;
}

constexpr std::string_view S_LUNGA = "\xC5\xBF";     // U+017F, read as "s"
constexpr std::string_view KELVIN = "\xE2\x84\xAA";  // U+212A, read as "k"

// False when the string surely does not begin at `pos` as `ancorata::come_in_un_inizio` reads
// the text: its visible ASCII characters are read exactly, and a run of white space for each
// ancorata::SPAZI; the rest, from its first other character on, is not looked at.
bool puo_cominciare_con(std::string_view testo, std::size_t pos, std::string_view stringa) {
  for (const char atteso : stringa) {
    if (atteso == ancorata::SPAZI) {
      // A run of white space, read whole: the string goes on with something else.
      std::size_t lunghezza = 0;
      if (pos >= testo.size() || !unicode::spazio_a(testo, pos, &lunghezza)) return false;
      do {
        pos += lunghezza;
      } while (pos < testo.size() && unicode::spazio_a(testo, pos, &lunghezza));
      continue;
    }
    if (!ascii_visibile(static_cast<unsigned char>(atteso))) return true;
    if (pos >= testo.size()) return false;
    const auto letto = static_cast<unsigned char>(testo[pos]);
    if (letto < 0x80) {
      if ((letto >= 'A' && letto <= 'Z' ? static_cast<char>(letto - 'A' + 'a') : static_cast<char>(letto)) !=
          atteso) {
        return false;
      }
      ++pos;
    } else if (atteso == 's' && testo.substr(pos, S_LUNGA.size()) == S_LUNGA) {
      pos += S_LUNGA.size();
    } else if (atteso == 'k' && testo.substr(pos, KELVIN.size()) == KELVIN) {
      pos += KELVIN.size();
    } else {
      // Any other character outside ASCII reads as one outside ASCII, as white space or as
      // nothing a string holds.
      return false;
    }
  }
  return true;
}

// For each of the rules `regole` (whose strings all begin with a visible ASCII character after no
// ASCII word character), the places where one of their strings may begin, into `posti`: the
// word starts are walked once for all of them, and at each the strings that begin with its first
// byte (U+017F and U+212A reading as "s" and "k") are read, first their opening ASCII bytes at
// once.
void posti_a_inizio_di_parola(std::string_view testo, std::span<const std::size_t> regole,
                              std::span<const Inizi* const> inizi,
                              std::vector<std::vector<std::size_t>>& posti) {
  struct DaLeggere {
    const Stringa* stringa;
    std::vector<std::size_t>* posti;  // of its rule
    std::size_t fine_del_gruppo = 0;  // the strings that open with the same bytes end there
  };
  // The strings by the text bytes they may begin with: per_byte[b] = stringhe[da, a), those that
  // open with the same ASCII bytes next to each other. A capital shares the strings of its lower
  // case.
  std::vector<DaLeggere> stringhe;
  for (std::size_t k = 0; k < regole.size(); ++k) {
    for (const Stringa& stringa : inizi[k]->stringhe) stringhe.push_back({&stringa, &posti[regole[k]]});
  }
  const auto ordine = [](const DaLeggere& voce) {
    const Stringa& stringa = *voce.stringa;
    return std::tuple{static_cast<unsigned char>(stringa.testo.front()), stringa.primi.valore,
                      stringa.primi.maschera, stringa.primi.minuscole, stringa.primi_esatti};
  };
  std::stable_sort(stringhe.begin(), stringhe.end(),
                   [&](const DaLeggere& a, const DaLeggere& b) { return ordine(a) < ordine(b); });
  std::array<std::pair<std::uint16_t, std::uint16_t>, 256> per_byte{};
  for (std::size_t fine = stringhe.size(); fine > 0; --fine) {
    DaLeggere& voce = stringhe[fine - 1];
    const bool ultima = fine == stringhe.size() || ordine(stringhe[fine]) != ordine(voce);
    voce.fine_del_gruppo = ultima ? fine : stringhe[fine].fine_del_gruppo;
    auto& [da, a] = per_byte[static_cast<unsigned char>(voce.stringa->testo.front())];
    if (a == 0) a = static_cast<std::uint16_t>(fine);
    da = static_cast<std::uint16_t>(fine - 1);
  }
  for (std::size_t byte = 'A'; byte <= 'Z'; ++byte) per_byte[byte] = per_byte[byte - 'A' + 'a'];
  // U+017F and U+212A begin the strings of "s" and "k" (compared in full: their bytes are not ASCII).
  per_byte[static_cast<unsigned char>(S_LUNGA.front())] = per_byte['s'];
  per_byte[static_cast<unsigned char>(KELVIN.front())] = per_byte['k'];
  std::array<bool, 256> primi{};
  for (std::size_t byte = 0; byte < per_byte.size(); ++byte)
    primi[byte] = per_byte[byte].first < per_byte[byte].second;
  // The two ASCII bytes, in lower case, that may begin a string: coppie[first][second].
  std::array<std::bitset<128>, 128> coppie{};
  for (const DaLeggere& voce : stringhe)
    coppie[static_cast<unsigned char>(voce.stringa->testo.front())] |= voce.stringa->secondi;
  const auto minuscolo = [](unsigned char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
  };
  // The strings of the first byte at `pos`, read.
  const auto leggi = [&](std::size_t pos) {
    const auto [da, a] = per_byte[static_cast<unsigned char>(testo[pos])];
    for (std::size_t indice = da; indice < a;) {
      const DaLeggere& voce = stringhe[indice];
      if (voce.stringa->esclusa(testo, pos)) {
        indice = voce.fine_del_gruppo;
        continue;
      }
      ++indice;
      std::vector<std::size_t>& suoi = *voce.posti;
      if ((suoi.empty() || suoi.back() != pos) && puo_cominciare_con(testo, pos, voce.stringa->testo)) {
        suoi.push_back(pos);
      }
    }
  };
  // Most word starts begin no string: their first two bytes tell.
  const auto guarda = [&](std::size_t pos) {
    const auto primo = static_cast<unsigned char>(testo[pos]);
    if (!primi[primo]) return;
    if (primo < 0x80 && pos + 1 < testo.size()) {
      const auto secondo = static_cast<unsigned char>(testo[pos + 1]);
      if (secondo < 0x80 && !coppie[minuscolo(primo)][minuscolo(secondo)]) return;
    }
    leggi(pos);
  };
  std::size_t pos = 0;
  // Sixty-four bytes at a time: the word starts are the ASCII word characters after none, and the
  // first bytes of characters of several bytes after none. When the strings open with a few
  // bytes only, those bytes (an ASCII letter in either case) are compared at once and the other
  // word starts are not looked at.
  using blocchi::Sedici;
  constexpr std::size_t PASSO = 64;
  constexpr std::size_t MASSIMO_CONFRONTI = 8;
  // The bytes to compare, when they are few: those of `primi` with 0x20 set, as the block is read
  // ("| 0x20" maps a capital onto its lower case and the lead byte of U+017F onto 0xE5). The other
  // bytes of the text that meet one of them are no word start the table admits, or begin no string
  // when read.
  std::array<Sedici, MASSIMO_CONFRONTI> confronti{};
  std::size_t quanti = 0;
  bool a_confronto = true;
  for (std::size_t byte = 0; byte < primi.size() && a_confronto; ++byte) {
    if (!primi[byte] || (byte >= 'A' && byte <= 'Z')) continue;
    if (quanti == MASSIMO_CONFRONTI) {
      a_confronto = false;
      continue;
    }
    confronti[quanti++] = Sedici::ripetuto(static_cast<unsigned char>(byte | 0x20));
  }
  const auto di_parola_ascii = [](Sedici blocco) {
    return (blocco | 0x20).tra('a', 'z') | blocco.tra('0', '9') | blocco.uguali('_');
  };
  const auto primo = [&](Sedici blocco) {
    if (!a_confronto) return di_parola_ascii(blocco) | blocco.almeno(0xC0);
    const Sedici in_minuscolo = blocco | 0x20;
    Sedici scelti{};
    for (std::size_t i = 0; i < quanti; ++i) scelti |= in_minuscolo.uguali(confronti[i]);
    return scelti;
  };
  std::uint64_t riporto = 0;  // whether the byte before the sixty-four is an ASCII word character
  for (; pos + PASSO <= testo.size(); pos += PASSO) {
    const auto [di_parola, primi_qui] = blocchi::segnati_nei_64(testo.data() + pos, di_parola_ascii, primo);
    for (std::uint64_t candidati = primi_qui & ~((di_parola << 1) | riporto); candidati != 0;
         candidati &= candidati - 1) {
      guarda(pos + static_cast<std::size_t>(__builtin_ctzll(candidati)));
    }
    riporto = di_parola >> (PASSO - 1);
  }
  for (; pos < testo.size(); ++pos) {
    if (ancorata::puo_iniziare_parola(testo, pos)) guarda(pos);
  }
}

// A pattern compiled the first time a text needs it: most texts leave few labels possible.
struct Compilato {
  std::once_flag fatto;
  std::optional<pattern::Pattern> espressione;
};

struct IniziLetti {
  std::once_flag fatto;
  Inizi inizi;
};

// The label patterns of all the rules, searched only at the places where one of their
// beginnings stands. One walk over the starts of words finds those places for every label the
// words of the text leave possible; a label that may begin otherwise has its places from
// `PostiDiInizio`, or is searched over the whole text.
struct Ricerche {
  std::vector<std::string> sorgenti;
  std::vector<prefiltro::Prefiltro> filtri;  // the word beginnings each label needs
  ancorata::PostiDiInizio posti;
  std::unique_ptr<Compilato[]> libere;
  std::unique_ptr<Compilato[]> ancorate;
  std::unique_ptr<IniziLetti[]> inizi;

  const pattern::Pattern& libera(std::size_t regola) const {
    Compilato& c = libere[regola];
    std::call_once(c.fatto, [&] { c.espressione = compila_regola(regole()[regola].frammento); });
    return *c.espressione;
  }
  const pattern::Pattern& ancorata(std::size_t regola) const {
    Compilato& c = ancorate[regola];
    std::call_once(c.fatto, [&] { c.espressione = ancorata::ancora(libera(regola).sorgente()); });
    return *c.espressione;
  }
  const Inizi& inizi_della(std::size_t regola) const {
    IniziLetti& letti = inizi[regola];
    std::call_once(letti.fatto, [&] { letti.inizi = inizi_di(sorgenti[regola]); });
    return letti.inizi;
  }
};

std::vector<std::string> sorgenti_delle_regole() {
  std::vector<std::string> sorgenti;
  for (const Regola& regola : regole()) sorgenti.push_back(sorgente_regola(regola.frammento));
  return sorgenti;
}

const Ricerche& ricerche() {
  // Never destroyed: taking the table apart at exit would cost more than a scan of a short text.
  static const Ricerche& RICERCHE = *new Ricerche([] {
    std::vector<std::string> sorgenti = sorgenti_delle_regole();
    ancorata::PostiDiInizio posti(sorgenti);
    Ricerche r{std::move(sorgenti), {}, std::move(posti), nullptr, nullptr, nullptr};
    for (const std::string& sorgente : r.sorgenti) r.filtri.push_back(prefiltro::Prefiltro::di(sorgente));
    r.libere = std::make_unique<Compilato[]>(r.sorgenti.size());
    r.ancorate = std::make_unique<Compilato[]>(r.sorgenti.size());
    r.inizi = std::make_unique<IniziLetti[]>(r.sorgenti.size());
    return r;
  }());
  return RICERCHE;
}

}  // namespace

pattern::Pattern compila_regola(std::string_view frammento) {
  auto compilato = pattern::Pattern::compila(sorgente_regola(frammento));
  if (!compilato) invariante_violata(fmt::format("regola «{}» non valida: {}", frammento, compilato.error()));
  return std::move(*compilato);
}

std::span<const Regola> regole() {
  static const std::vector<Regola> REGOLE = [] {
    std::vector<Regola> lista(REGOLE_FISSE.begin(), REGOLE_FISSE.end());
    for (const std::string_view etichetta : contesto::etichette(contesto::ClasseTrigger::Codice)) {
      const bool presente = std::any_of(lista.begin(), lista.end(), [&](const Regola& r) {
        return uguali_senza_maiuscole_ascii(r.frammento, etichetta);
      });
      if (!presente) lista.push_back({etichetta, EntityCategory::Matricola, false});
    }
    return lista;
  }();
  return REGOLE;
}

std::span<const pattern::Pattern> compilate() {
  static const std::vector<pattern::Pattern> COMPILATE = [] {
    std::vector<pattern::Pattern> lista;
    for (const Regola& regola : regole()) lista.push_back(compila_regola(regola.frammento));
    return lista;
  }();
  return COMPILATE;
}

bool e_pezzo_di_codice(std::string_view gruppo) {
  if (ha_cifra_ascii(gruppo)) return true;
  for (std::size_t pos = 0; pos < gruppo.size();) {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(gruppo, pos, &lunghezza);
    if (!unicode::maiuscola(c) && !unicode::numerico(c)) return false;
    pos += lunghezza;
  }
  return true;
}

std::optional<pattern::Intervallo> valuta(std::string_view finestra, std::size_t inizio, std::size_t fine,
                                          bool valori_puntati) {
  while (inizio < fine && punteggiatura_di_bordo(finestra[inizio])) ++inizio;
  while (fine > inizio && punteggiatura_di_bordo(finestra[fine - 1])) --fine;
  const std::string_view nucleo = finestra.substr(inizio, fine - inizio);
  if (nucleo.size() < NUCLEO_MINIMO) return std::nullopt;
  const bool puntato = valori_puntati && nucleo.find('.') != std::string_view::npos;
  if (!puntato && !ha_cifra_ascii(nucleo)) return std::nullopt;
  return estendi_ai_gruppi_vicini(finestra, {inizio, fine});
}

std::expected<std::vector<std::vector<pattern::Match>>, pattern::PatternError> etichette_nel_testo(
    std::string_view testo) {
  const Ricerche& r = ricerche();
  const std::size_t quante = r.sorgenti.size();
  const std::shared_ptr<const prefiltro::IndiceParole> indice = prefiltro::indice_di(testo);
  std::vector<bool> cercate(quante, false);
  std::vector<bool> altrove(quante, false);  // placed by `PostiDiInizio`
  std::vector<std::size_t> veloci;           // placed by the walk over word starts
  for (std::size_t i = 0; i < quante; ++i) {
    if (!r.filtri[i].puo_combaciare(*indice)) continue;
    cercate[i] = true;
    const Inizi& inizi = r.inizi_della(i);
    if (inizi.a_inizio_di_parola) {
      veloci.push_back(i);
    } else {
      altrove[i] = r.posti.ancorabile(i);
    }
  }

  std::vector<std::vector<std::size_t>> posti(quante);
  // The walk leaves out the strings the index shows the text cannot hold: they mark no place.
  if (std::find(altrove.begin(), altrove.end(), true) != altrove.end())
    posti = r.posti.posti(testo, altrove, *indice);
  if (!veloci.empty()) {
    std::vector<const Inizi*> inizi_veloci;
    for (const std::size_t i : veloci) inizi_veloci.push_back(&r.inizi_della(i));
    posti_a_inizio_di_parola(testo, veloci, inizi_veloci, posti);
  }

  std::vector<std::vector<pattern::Match>> annunci(quante);
  for (std::size_t i = 0; i < quante; ++i) {
    if (!cercate[i]) continue;
    const bool ai_posti = r.inizi_della(i).a_inizio_di_parola || altrove[i];
    auto trovati =
        ai_posti ? ancorata::tutte_dove(r.libera(i), r.ancorata(i), testo, ancorata::dai_posti(posti[i]))
                 : prefiltro::tutte_filtrate(r.libera(i), testo);
    if (!trovati) return std::unexpected(std::move(trovati.error()));
    annunci[i] = std::move(*trovati);
  }
  return annunci;
}

RisultatoCompatto find_identificativi_persona_compatte(std::string_view testo) {
  Elenco elenco;

  auto profili = prefiltro::tutte_filtrate(url_profilo(), testo);
  if (!profili) return std::unexpected(std::move(profili.error()));
  for (const pattern::Match& m : *profili) aggiungi(elenco, m.start(), m.end(), EntityCategory::UrlPrivato);

  auto mascherati = numeri_mascherati(testo);
  if (!mascherati) return std::unexpected(std::move(mascherati.error()));
  for (const pattern::Intervallo& numero : *mascherati) {
    aggiungi(elenco, numero.inizio, numero.fine, EntityCategory::ContoCorrente);
  }

  const std::span<const Regola> tutte_le_regole = regole();
  auto annunci = etichette_nel_testo(testo);
  if (!annunci) return std::unexpected(std::move(annunci.error()));
  for (std::size_t i = 0; i < tutte_le_regole.size(); ++i) {
    for (const pattern::Match& m : (*annunci)[i])
      valore_dopo_etichetta(elenco, testo, m.end(), tutte_le_regole[i]);
  }
  return std::move(elenco.trovate);
}

RisultatoRegola find_identificativi_persona(std::string_view testo) {
  RisultatoCompatto trovate = find_identificativi_persona_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

}  // namespace mirvessa::detection::rules::identificativi_persona
