#include "rules/identificativi_persona.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "detection/rules/contesto.h"
#include "rules/intervalli.h"
#include "rules/prefiltro.h"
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

using Blocco = unsigned char __attribute__((vector_size(16)));

// Whether one of the sixteen bytes at `byte` is "*", "x" or 0xE2.
bool forse_maschera(const char* byte) {
  Blocco blocco;
  std::memcpy(&blocco, byte, sizeof(blocco));
  const auto maschera = (blocco == '*') | (blocco == 'x') | (blocco == 0xE2);
  std::uint64_t meta[2];
  std::memcpy(meta, &maschera, sizeof(meta));
  return (meta[0] | meta[1]) != 0;
}

// The masked numbers in text order, as the pattern's successive matches.
std::expected<std::vector<pattern::Intervallo>, pattern::PatternError> numeri_mascherati(
    std::string_view testo) {
  std::vector<pattern::Intervallo> trovati;
  std::size_t pos = 0;
  while (pos < testo.size()) {
    // Only "*", "x" and the lead byte of U+2022 can start a mask character; continuation bytes
    // are none of them, so stepping byte by byte past the others lands on the next character.
    if (pos + sizeof(Blocco) <= testo.size() && !forse_maschera(testo.data() + pos)) {
      pos += sizeof(Blocco);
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

// How the label of a rule may begin, for the walk over the starts of words: the strings that
// begin every match, when each of them is tried after no ASCII word character and opens with a
// visible ASCII character.
struct Inizi {
  bool a_inizio_di_parola = false;
  std::vector<std::string> stringhe;
  // The opening visible ASCII characters of each string, the keywords of the walk.
  std::vector<std::string> parole;
};

bool ascii_visibile(unsigned char byte) {
  return byte > ' ' && byte < 0x7F;
}

Inizi inizi_di(std::string_view sorgente) {
  Inizi inizi;
  const std::optional<std::vector<ancorata::InizioLetterale>> letti = ancorata::inizi_letterali(sorgente);
  if (!letti) return inizi;
  for (const ancorata::InizioLetterale& inizio : *letti) {
    if (!inizio.a_inizio_di_parola) return Inizi{};
    const auto fine = std::find_if(inizio.testo.begin(), inizio.testo.end(),
                                   [](char c) { return !ascii_visibile(static_cast<unsigned char>(c)); });
    if (fine == inizio.testo.begin()) return Inizi{};
    inizi.stringhe.push_back(inizio.testo);
    inizi.parole.emplace_back(inizio.testo.begin(), fine);
  }
  inizi.a_inizio_di_parola = true;
  return inizi;
}

constexpr std::string_view S_LUNGA = "\xC5\xBF";     // U+017F, read as "s"
constexpr std::string_view KELVIN = "\xE2\x84\xAA";  // U+212A, read as "k"

// False when the string surely does not begin at `pos` as `ancorata::come_in_un_inizio` reads
// the text: its opening visible ASCII characters are read exactly, the rest is not looked at.
bool puo_cominciare_con(std::string_view testo, std::size_t pos, std::string_view stringa) {
  for (const char atteso : stringa) {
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
  std::vector<std::string_view> parole;
  for (std::size_t i = 0; i < quante; ++i) {
    if (!r.filtri[i].puo_combaciare(*indice)) continue;
    cercate[i] = true;
    const Inizi& inizi = r.inizi_della(i);
    if (inizi.a_inizio_di_parola) {
      veloci.push_back(i);
      parole.insert(parole.end(), inizi.parole.begin(), inizi.parole.end());
    } else {
      altrove[i] = r.posti.ancorabile(i);
    }
  }

  std::vector<std::vector<std::size_t>> posti(quante);
  if (std::find(altrove.begin(), altrove.end(), true) != altrove.end()) posti = r.posti.posti(testo, altrove);
  if (!veloci.empty()) {
    // Each string begins with its keyword, so every place where one begins is one the keywords
    // give; the strings then sort those places out among the rules. A keyword that another one
    // begins adds no place: only the shortest are walked for.
    std::sort(parole.begin(), parole.end());
    std::vector<std::string_view> piu_corte;
    for (const std::string_view parola : parole) {
      if (piu_corte.empty() || !parola.starts_with(piu_corte.back())) piu_corte.push_back(parola);
    }
    std::vector<const Inizi*> inizi_veloci;
    for (const std::size_t i : veloci) inizi_veloci.push_back(&r.inizi_della(i));
    const ancorata::ParoleIniziali iniziali(piu_corte, true);
    for (std::size_t pos = iniziali.prossima(testo, 0); pos != std::string_view::npos;
         pos = iniziali.prossima(testo, pos + 1)) {
      if (!ancorata::puo_iniziare_parola(testo, pos)) continue;
      for (std::size_t k = 0; k < veloci.size(); ++k) {
        const std::size_t i = veloci[k];
        const std::vector<std::string>& stringhe = inizi_veloci[k]->stringhe;
        if (std::any_of(stringhe.begin(), stringhe.end(), [&](const std::string& stringa) {
              return puo_cominciare_con(testo, pos, stringa);
            })) {
          posti[i].push_back(pos);
        }
      }
    }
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
