#include "rules/via.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules/ricerca_ancorata.h"
#include "rules/spazi_occupati.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::via {

namespace {

constexpr std::array<std::string_view, 32> PAROLE_DI_ARRESTO = {
    "presso",    "c/o",      "cap",   "tel",       "fiscale",     "entro",       "dopo",     "prima",
    "circa",     "telefono", "cell",  "email",     "pec",         "codice",      "cf",       "partita",
    "iva",       "nato",     "nata",  "residente", "domiciliato", "domiciliata", "recapito", "comune",
    "provincia", "citta",    "città", "e",         "ed",          "il",          "la",       "che",
};

constexpr std::array<std::string_view, 38> PAROLE_DI_COLLEGAMENTO = {
    "del",    "dello",     "della",    "dei",      "degli",    "delle",    "di",         "da",
    "dal",    "dalla",     "d'",       "al",       "alla",     "ai",       "alle",       "a",
    "in",     "san",       "santa",    "santo",    "sant'",    "santi",    "monsignor",  "don",
    "padre",  "beato",     "beata",    "papa",     "re",       "generale", "colonnello", "capitano",
    "dottor", "professor", "avvocato", "ingegner", "fratelli", "f.lli",
};

constexpr std::array<std::string_view, 4> SEGNI_DI_NUMERO = {"n", "nr", "num", "civico"};

constexpr std::array<std::string_view, 5> ESTENSIONI = {"sc", "int", "scala", "piano", "interno"};

// The walk after a street-type word looks at this many words at most.
constexpr std::size_t MASSIMO_PAROLE = 9;
constexpr std::size_t CARATTERI_MINIMI_NOME_MINUSCOLO = 3;

// The street-type words, in the order the pattern tries them.
constexpr std::array<std::string_view, 30> TIPI_DI_STRADA = {
    "viale",    "v.le",   "vicolo",   "piazzale",  "piazza",
    "p.zza",    "p.za",   "p.le",     "lungomare", "circonvallazione",
    "contrada", "c.da",   "frazione", "fraz.",     "localita",
    "località", "loc.",   "traversa", "galleria",  "riviera",
    "salita",   "strada", "str.",     "borgo",     "largo",
    "corso",    "c.so",   "calle",    "via",       "v.",
};

std::string sorgente_strada() {
  std::string alternative;
  for (const std::string_view tipo : TIPI_DI_STRADA) {
    if (!alternative.empty()) alternative += '|';
    alternative += pattern::escape(tipo);
  }
  return R"((?i)\b(?:)" + alternative + R"()[ \x{a0}\t])";
}

// A street-type word and the one blank after it.
const pattern::Pattern& strada() {
  static const pattern::Pattern STRADA = pattern::Pattern::fisso(sorgente_strada());
  return STRADA;
}

const pattern::Pattern& strada_ancorata() {
  static const pattern::Pattern STRADA_ANCORATA = ancorata::ancora(sorgente_strada());
  return STRADA_ANCORATA;
}

// Where a street-type word may begin: one of the words, not inside a word.
std::size_t prossimo_tipo(std::string_view testo, std::size_t da) {
  static const ancorata::ParoleIniziali TIPI(TIPI_DI_STRADA, true);
  return TIPI.prossima(testo, da);
}

// A house number as one whole word.
const pattern::Pattern& civico() {
  static const pattern::Pattern CIVICO = pattern::Pattern::fisso(
      R"((?i)^(?:n\.?[ \x{a0}\t]*)?(?:\d{1,4}(?:[/\-]?[a-z])?(?:[ \x{a0}\t]*(?:bis|ter|quater))?|snc)$)");
  return CIVICO;
}

// Case-sensitive: the town is one to four capitalised words, then an optional province.
const pattern::Pattern& comune_dopo_cap() {
  static const pattern::Pattern COMUNE_DOPO_CAP = pattern::Pattern::fisso(
      R"(\b\d{5}[ \x{a0}\t]+(\p{Lu}[\p{L}']*(?:[ \x{a0}\t\-]+(?:di|del|della|dei|sul|sulla|in|d')?[ \x{a0}\t]*\p{Lu}[\p{L}']*){0,3})(?:[ \x{a0}\t]*[(\[]?([A-Z]{2})[)\]]?)?)");
  return COMUNE_DOPO_CAP;
}

const pattern::Pattern& comune_dopo_cap_ancorato() {
  static const pattern::Pattern COMUNE_DOPO_CAP_ANCORATO = ancorata::ancora(comune_dopo_cap().sorgente());
  return COMUNE_DOPO_CAP_ANCORATO;
}

bool byte_non_ascii(std::string_view testo, std::size_t pos) {
  return pos < testo.size() && static_cast<unsigned char>(testo[pos]) >= 0x80;
}

// Where a CAP followed by a blank may begin. Checks the ASCII form only: a character that is not
// ASCII might be a digit or a blank of another kind, so it lets the pattern decide.
std::size_t prossimo_cap(std::string_view testo, std::size_t da) {
  constexpr std::size_t CIFRE_CAP = 5;
  for (std::size_t pos = ancorata::prossima_cifra_a_inizio(testo, da); pos != std::string_view::npos;
       pos = ancorata::prossima_cifra_a_inizio(testo, pos + 1)) {
    const std::size_t cifre = ancorata::cifre_da(testo, pos);
    if (cifre == 0 || (cifre < CIFRE_CAP && byte_non_ascii(testo, pos + cifre))) return pos;
    if (cifre != CIFRE_CAP || pos + cifre >= testo.size()) continue;
    const char dopo = testo[pos + cifre];
    if (dopo == ' ' || dopo == '\t' || byte_non_ascii(testo, pos + cifre)) return pos;
  }
  return std::string_view::npos;
}

const pattern::Pattern& indirizzo_britannico() {
  static const pattern::Pattern INDIRIZZO_BRITANNICO = pattern::Pattern::fisso(
      R"(\b\d{1,4}[A-Za-z]?\s+(?:[A-Z][a-z]+\s+){1,3}(?:Lane|Road|Street|Avenue|Close|Drive|Way|Grove|Place|Crescent|Court|Gardens|Terrace|Hill|Row|Square|Mews|Walk|Rise|Parade|Green)\b(?:,\s*[A-Z][a-z]+(?:\s[A-Z][a-z]+){0,2})?(?:,?\s+[A-Z]{1,2}\d[A-Z\d]?\s*\d[A-Z]{2}\b)?)");
  return INDIRIZZO_BRITANNICO;
}

const pattern::Pattern& indirizzo_britannico_ancorato() {
  static const pattern::Pattern INDIRIZZO_BRITANNICO_ANCORATO =
      ancorata::ancora(indirizzo_britannico().sorgente());
  return INDIRIZZO_BRITANNICO_ANCORATO;
}

bool lettera_ascii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool spazio_ascii(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Where a house number of one to four digits, perhaps with a letter, then a blank may begin.
std::size_t prossimo_numero_britannico(std::string_view testo, std::size_t da) {
  constexpr std::size_t CIFRE_MASSIME = 4;
  for (std::size_t pos = ancorata::prossima_cifra_a_inizio(testo, da); pos != std::string_view::npos;
       pos = ancorata::prossima_cifra_a_inizio(testo, pos + 1)) {
    const std::size_t cifre = ancorata::cifre_da(testo, pos);
    if (cifre == 0) return pos;
    if (cifre > CIFRE_MASSIME) continue;
    std::size_t dopo = pos + cifre;
    if (dopo < testo.size() && lettera_ascii(testo[dopo])) ++dopo;
    if (dopo >= testo.size()) continue;
    if (spazio_ascii(testo[dopo]) || byte_non_ascii(testo, dopo)) return pos;
  }
  return std::string_view::npos;
}

bool una_di(std::span<const std::string_view> parole, std::string_view chiave) {
  return std::find(parole.begin(), parole.end(), chiave) != parole.end();
}

// Streets may overlap each other; a later candidate overlaps one of them exactly when it overlaps
// their union, whose pieces are disjoint. Requires the streets in order of their start.
SpaziOccupati unione_delle_vie(const std::vector<DetectedEntity>& vie) {
  SpaziOccupati occupati;
  std::optional<std::pair<std::size_t, std::size_t>> pezzo;
  for (const DetectedEntity& via : vie) {
    if (pezzo && via.start <= pezzo->second) {
      pezzo->second = std::max(pezzo->second, via.end);
      continue;
    }
    if (pezzo) occupati.prendi(pezzo->first, pezzo->second);
    pezzo = std::pair{via.start, via.end};
  }
  if (pezzo) occupati.prendi(pezzo->first, pezzo->second);
  return occupati;
}

void aggiungi(std::vector<DetectedEntity>& trovate, std::string_view testo, std::size_t inizio,
              std::size_t fine, std::string_view prefisso, EntityCategory categoria) {
  DetectedEntity e =
      nuova_regola(testo, inizio, fine, prefisso, trovate.size(), categoria, ConfidenceLevel::High, false);
  e.placeholder.reset();
  trovate.push_back(std::move(e));
}

struct Parola {
  std::size_t inizio;
  std::string_view scritta;
};

// The words after a street-type word, up to the end of its line.
std::vector<Parola> parole_dopo(std::string_view testo, std::size_t da) {
  std::vector<Parola> parole;
  std::size_t pos = da;
  while (pos < testo.size() && parole.size() < MASSIMO_PAROLE) {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
    if (c == U'\n' || c == U'\r') break;
    if (unicode::spazio(c)) {
      pos += lunghezza;
      continue;
    }
    const std::size_t inizio = pos;
    while (pos < testo.size() && !unicode::spazio(utf8::decodifica(testo, pos, &lunghezza))) pos += lunghezza;
    parole.push_back({inizio, testo.substr(inizio, pos - inizio)});
  }
  return parole;
}

bool da_togliere_in_fondo(char c) {
  return c == ',' || c == '.' || c == '"' || c == ')' || c == ':' || c == ';' || c == ']';
}

bool da_togliere_in_testa(char c) {
  return c == '"' || c == '(' || c == '[';
}

bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}

// A digit glued to anything else ("12a", "n.12", "A1").
bool cifre_miste(std::string_view nucleo) {
  return std::any_of(nucleo.begin(), nucleo.end(), cifra_ascii) &&
         !std::all_of(nucleo.begin(), nucleo.end(), cifra_ascii);
}

bool inizia_maiuscola(std::string_view nucleo) {
  const char32_t c = utf8::decodifica(nucleo, 0);
  return (c >= U'A' && c <= U'Z') || (c >= 0x00C0 && unicode::maiuscola(c));
}

bool solo_lettere(std::string_view nucleo) {
  for (std::size_t pos = 0; pos < nucleo.size();) {
    std::size_t lunghezza = 0;
    if (!unicode::lettera(utf8::decodifica(nucleo, pos, &lunghezza))) return false;
    pos += lunghezza;
  }
  return true;
}

// Where the street that begins with `tipo` ends, or nullopt when the words after the street-type
// word do not make an address: a street name needs a capitalised word, or one lower-case word
// and a house number after it.
std::expected<std::optional<std::size_t>, pattern::PatternError> fine_della_via(std::string_view testo,
                                                                                const pattern::Match& tipo) {
  std::size_t fine = tipo.end();
  bool nome_maiuscolo = false;
  std::size_t parole_del_nome = 0;
  bool dopo_il_numero = false;
  for (const Parola& parola : parole_dopo(testo, tipo.end())) {
    std::string_view nucleo = parola.scritta;
    while (!nucleo.empty() && da_togliere_in_fondo(nucleo.back())) nucleo.remove_suffix(1);
    if (nucleo.empty()) break;
    const std::size_t fine_parola = parola.inizio + nucleo.size();
    while (!nucleo.empty() && da_togliere_in_testa(nucleo.front())) nucleo.remove_prefix(1);
    if (nucleo.empty()) break;
    const std::string chiave = unicode::minuscolo(nucleo);
    if (una_di(PAROLE_DI_ARRESTO, chiave)) break;

    // Before a capitalised name, a house number may only follow a lower-case name, and markers
    // or extensions count only once a number has been seen ("via roma n. 12" is no address).
    bool solo_il_civico = false;
    if (!nome_maiuscolo) {
      if (cifre_miste(nucleo)) break;
      solo_il_civico = !dopo_il_numero;
    }
    if (!solo_il_civico) {
      if (una_di(SEGNI_DI_NUMERO, chiave)) continue;
      if (una_di(ESTENSIONI, chiave)) {
        fine = fine_parola;
        continue;
      }
    }
    if (nome_maiuscolo || parole_del_nome > 0) {
      auto numero = civico().trova(nucleo);
      if (!numero) return std::unexpected(std::move(numero.error()));
      if (*numero) {
        dopo_il_numero = true;
        fine = fine_parola;
        continue;
      }
    }
    if (dopo_il_numero) break;
    if (una_di(PAROLE_DI_COLLEGAMENTO, chiave)) {
      fine = fine_parola;
      continue;
    }
    const bool chiusa_dalla_virgola = parola.scritta.ends_with(',') || parola.scritta.ends_with(';');
    if (inizia_maiuscola(nucleo)) {
      ++parole_del_nome;
      nome_maiuscolo = true;
      fine = fine_parola;
      if (chiusa_dalla_virgola) break;
      continue;
    }
    if (!solo_lettere(nucleo) || utf8::conta_caratteri(nucleo) < CARATTERI_MINIMI_NOME_MINUSCOLO ||
        parole_del_nome > 0) {
      break;
    }
    parole_del_nome = 1;
    fine = fine_parola;
    if (chiusa_dalla_virgola) break;
  }
  if (nome_maiuscolo || (dopo_il_numero && parole_del_nome > 0)) return fine;
  return std::nullopt;
}

bool attaccato_prima(std::string_view testo, std::size_t pos) {
  if (pos == 0) return false;
  const char32_t c = utf8::decodifica(testo, utf8::arretra(testo, pos));
  return unicode::alfabetico(c) || unicode::numerico(c) || c == U'\'';
}

}  // namespace

std::span<const std::string_view> parole_di_arresto() {
  return PAROLE_DI_ARRESTO;
}
std::span<const std::string_view> parole_di_collegamento() {
  return PAROLE_DI_COLLEGAMENTO;
}
std::span<const std::string_view> segni_di_numero() {
  return SEGNI_DI_NUMERO;
}
std::span<const std::string_view> estensioni() {
  return ESTENSIONI;
}

RisultatoRegola find_indirizzo(std::string_view testo) {
  std::vector<DetectedEntity> trovate;

  // The search goes on after the street-type word, not after the address, so a street-type word
  // inside an address starts an address of its own; the engine keeps one of the two.
  auto tipi = ancorata::tutte_dove(strada(), strada_ancorata(), testo, prossimo_tipo);
  if (!tipi) return std::unexpected(std::move(tipi.error()));
  for (const pattern::Match& tipo : *tipi) {
    if (attaccato_prima(testo, tipo.start())) continue;
    auto fine = fine_della_via(testo, tipo);
    if (!fine) return std::unexpected(std::move(fine.error()));
    if (*fine) aggiungi(trovate, testo, tipo.start(), **fine, "indirizzo", EntityCategory::Indirizzo);
  }

  SpaziOccupati occupati = unione_delle_vie(trovate);
  auto comuni = ancorata::tutte_dove(comune_dopo_cap(), comune_dopo_cap_ancorato(), testo, prossimo_cap);
  if (!comuni) return std::unexpected(std::move(comuni.error()));
  for (const pattern::Match& m : *comuni) {
    const pattern::Intervallo nome = *m.gruppo(1);
    if (una_di(PAROLE_DI_ARRESTO, unicode::minuscolo(testo.substr(nome.inizio, nome.fine - nome.inizio)))) {
      continue;
    }
    // The province belongs to the town; the CAP does not.
    if (!occupati.libero(nome.inizio, m.end())) continue;
    occupati.prendi(nome.inizio, m.end());
    aggiungi(trovate, testo, nome.inizio, m.end(), "comune", EntityCategory::Citta);
  }

  auto britannici = ancorata::tutte_dove(indirizzo_britannico(), indirizzo_britannico_ancorato(), testo,
                                         prossimo_numero_britannico);
  if (!britannici) return std::unexpected(std::move(britannici.error()));
  for (const pattern::Match& m : *britannici) {
    if (!occupati.libero(m.start(), m.end())) continue;
    occupati.prendi(m.start(), m.end());
    aggiungi(trovate, testo, m.start(), m.end(), "via", EntityCategory::Indirizzo);
  }
  return trovate;
}

}  // namespace mirvessa::detection::rules::via
