#include "detection/da_tabella.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "detection/da_scansione.h"
#include "detection/detection.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"
#include "tabelle_intestazione.h"
#include "trovata_di_struttura.h"

namespace mirvessa::detection::da_tabella {

namespace {

using namespace tabelle;

constexpr std::array<char, 4> SEPARATORI = {';', ',', '\t', '|'};
constexpr std::size_t RIGHE_CANDIDATE = 5;
constexpr std::size_t PAROLE_MASSIME_IN_INTESTAZIONE = 6;

std::vector<std::string_view> dividi(std::string_view testo, char separatore) {
  std::vector<std::string_view> pezzi;
  std::size_t inizio = 0;
  while (true) {
    const std::size_t fine = testo.find(separatore, inizio);
    pezzi.push_back(
        testo.substr(inizio, fine == std::string_view::npos ? std::string_view::npos : fine - inizio));
    if (fine == std::string_view::npos) return pezzi;
    inizio = fine + 1;
  }
}

template <std::size_t N>
bool tra(std::string_view parola, const std::string_view (&elenco)[N]) {
  return std::find(std::begin(elenco), std::end(elenco), parola) != std::end(elenco);
}

bool cifre_ascii_soltanto(std::string_view parola) {
  return !parola.empty() &&
         std::all_of(parola.begin(), parola.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The words of each header phrase, in table order, split once.
const std::vector<std::vector<std::string_view>>& frasi_divise() {
  static const std::vector<std::vector<std::string_view>> frasi = [] {
    std::vector<std::vector<std::string_view>> risultato;
    risultato.reserve(std::size(FRASI_DI_INTESTAZIONE));
    for (const FraseIntestazione& riga : FRASI_DI_INTESTAZIONE) risultato.push_back(dividi(riga.frase, ' '));
    return risultato;
  }();
  return frasi;
}

// What the tables of header words say of one word, so that a cell's words are each looked up once
// instead of being compared with every table.
struct VoceParola {
  bool esclusa = false;            // PAROLE_ESCLUSE
  bool di_persona = false;         // QUALIFICATORI_DI_PERSONA
  bool generica = false;           // QUALIFICATORI_GENERICI
  bool di_frase = false;           // a word of some header phrase
  std::vector<std::size_t> frasi;  // the header phrases that begin with it, in table order
};

const std::unordered_map<std::string_view, VoceParola>& voci_delle_parole() {
  static const std::unordered_map<std::string_view, VoceParola> voci = [] {
    std::unordered_map<std::string_view, VoceParola> risultato;
    for (const std::string_view parola : PAROLE_ESCLUSE) risultato[parola].esclusa = true;
    for (const std::string_view parola : QUALIFICATORI_DI_PERSONA) risultato[parola].di_persona = true;
    for (const std::string_view parola : QUALIFICATORI_GENERICI) risultato[parola].generica = true;
    const auto& divise = frasi_divise();
    for (std::size_t i = 0; i < divise.size(); ++i) {
      for (const std::string_view parola : divise[i]) risultato[parola].di_frase = true;
      risultato[divise[i].front()].frasi.push_back(i);
    }
    return risultato;
  }();
  return voci;
}

bool minuscola_per_confine(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= 0xAA && unicode::minuscola(c));
}

// The Latin lower-case vowels with an accent that keep their letter.
char vocale_senza_accento(char32_t c) {
  switch (c) {
    case U'à':
    case U'á':
    case U'â':
    case U'ä':
      return 'a';
    case U'è':
    case U'é':
    case U'ê':
    case U'ë':
      return 'e';
    case U'ì':
    case U'í':
    case U'î':
    case U'ï':
      return 'i';
    case U'ò':
    case U'ó':
    case U'ô':
    case U'ö':
      return 'o';
    case U'ù':
    case U'ú':
    case U'û':
    case U'ü':
      return 'u';
    default:
      return 0;
  }
}

std::size_t conta_parole(std::string_view testo) {
  std::size_t parole = 0;
  bool in_parola = false;
  for (std::size_t pos = 0; pos < testo.size();) {
    std::size_t lunghezza = 0;
    const bool spazio = unicode::spazio(utf8::decodifica(testo, pos, &lunghezza));
    if (!spazio && !in_parola) ++parole;
    in_parola = !spazio;
    pos += lunghezza;
  }
  return parole;
}

bool categoria_di_dato(EntityCategory categoria) {
  return std::find(std::begin(CATEGORIE_DI_DATO), std::end(CATEGORIE_DI_DATO), categoria) !=
         std::end(CATEGORIE_DI_DATO);
}

// How many `RisposteDelleCelle` are alive on this thread, and their answers.
thread_local std::size_t ambiti_delle_risposte = 0;
thread_local std::unordered_map<std::string, bool> risposte_delle_celle;

// True when a cell without a class holds something that only data has: a validated identifier
// or a datum such as a phone number or an e-mail address.
std::expected<bool, pattern::PatternError> cella_con_dato(std::string_view testo) {
  const bool con_risposte = ambiti_delle_risposte > 0;
  if (con_risposte) {
    const auto data = risposte_delle_celle.find(std::string(testo));
    if (data != risposte_delle_celle.end()) return data->second;
  }
  auto trovate = scan_deterministic(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  const bool con_dato = std::any_of(trovate->begin(), trovate->end(), [](const DetectedEntity& e) {
    return e.deterministically_validated || categoria_di_dato(e.category);
  });
  // A limit hit is not kept: the scan that hit it fails as a whole.
  if (con_risposte) risposte_delle_celle.emplace(testo, con_dato);
  return con_dato;
}

struct Candidata {
  std::size_t riga = 0;
  std::vector<std::optional<EntityCategory>> classi;
  std::size_t classificate = 0;
};

// Checks a to g of a header candidate; the rule scan of the unclassified cells (check e) runs
// last, since it is the only costly one.
std::expected<bool, pattern::PatternError> intestazione_accettata(const Candidata& candidata,
                                                                  const Riga& riga, std::size_t righe,
                                                                  std::size_t minimo) {
  if (candidata.classificate < std::max<std::size_t>(minimo, 1)) return false;
  if (candidata.riga + 1 == righe) return false;
  bool solo_nome = true;
  for (std::size_t c = 0; c < riga.size(); ++c) {
    if (!candidata.classi[c]) continue;
    const std::string forma = normalizza(riga[c].testo);
    solo_nome =
        solo_nome && *candidata.classi[c] == EntityCategory::Nome && (forma == "nome" || forma == "name");
    if (conta_parole(riga[c].testo) > PAROLE_MASSIME_IN_INTESTAZIONE) return false;
  }
  if (solo_nome) return false;
  std::size_t non_vuote = 0;
  std::size_t con_cifre = 0;
  for (const Cella& cella : riga) {
    const std::string_view valore = unicode::senza_spazi_ai_bordi(cella.testo);
    if (valore.empty()) continue;
    ++non_vuote;
    con_cifre += rules::ha_cifra_ascii(valore) ? 1 : 0;
  }
  if (2 * con_cifre > non_vuote) return false;
  if (candidata.riga != 0 && candidata.classificate <= 1) return false;
  for (std::size_t c = 0; c < riga.size(); ++c) {
    if (candidata.classi[c] || riga[c].testo.empty()) continue;
    auto con_dato = cella_con_dato(riga[c].testo);
    if (!con_dato) return std::unexpected(std::move(con_dato.error()));
    if (*con_dato) return false;
  }
  return true;
}

// True when [inizio, fine) overlaps a finding of `ordinate`, a list sorted by start whose spans
// do not overlap one another.
bool sovrapposta(const std::vector<DetectedEntity>& ordinate, std::size_t inizio, std::size_t fine) {
  auto dopo = std::partition_point(ordinate.begin(), ordinate.end(),
                                   [&](const DetectedEntity& e) { return e.start < fine; });
  while (dopo != ordinate.begin()) {
    --dopo;
    if (inizio < dopo->end) return true;
    if (dopo->start != dopo->end) return false;  // earlier findings end before this one starts
  }
  return false;
}

// The fields of a delimited text: `campo(inizio, fine, tra_virgolette)` as each one ends, at its
// separator or line end (fine exclusive; a field that began with a quote runs on to the quote that
// closes it, doubled quotes inside), then `fine_riga()` after the last field of each row. A line
// break ends a row (CRLF as one); the text's end ends the last row unless it came right after a
// line break.
template <typename Campo, typename FineRiga>
void dividi_in_campi(std::string_view testo, char separatore, Campo&& campo, FineRiga&& fine_riga) {
  std::size_t inizio_campo = 0;
  bool tra_virgolette = false;  // the field began with a quote
  bool riga_vuota = true;       // no field of the row has ended yet
  std::size_t pos = 0;
  while (pos < testo.size()) {
    const char byte = testo[pos];
    if (byte == '"' && pos == inizio_campo) {
      tra_virgolette = true;
      pos = dopo_le_virgolette(testo, pos + 1);
    } else if (byte == separatore) {
      campo(inizio_campo, pos, tra_virgolette);
      riga_vuota = false;
      inizio_campo = pos + 1;
      tra_virgolette = false;
      ++pos;
    } else if (byte == '\n' || byte == '\r') {
      campo(inizio_campo, pos, tra_virgolette);
      fine_riga();
      riga_vuota = true;
      const bool crlf = byte == '\r' && pos + 1 < testo.size() && testo[pos + 1] == '\n';
      pos += crlf ? 2 : 1;
      inizio_campo = pos;
      tra_virgolette = false;
    } else {
      // Past a field's first byte a quote is an ordinary byte: on to the next separator or break.
      ++pos;
      while (pos < testo.size() && testo[pos] != separatore && testo[pos] != '\n' && testo[pos] != '\r')
        ++pos;
    }
  }
  if (inizio_campo < testo.size() || !riga_vuota) {
    campo(inizio_campo, testo.size(), tra_virgolette);
    fine_riga();
  }
}

}  // namespace

RisposteDelleCelle::RisposteDelleCelle() {
  ++ambiti_delle_risposte;
}

RisposteDelleCelle::~RisposteDelleCelle() {
  if (--ambiti_delle_risposte == 0) risposte_delle_celle = {};
}

rules::RisultatoRegola scan_da_tabella(std::string_view testo) {
  const RisposteDelleCelle risposte;
  auto risultato = da_scansione::scan_da_scansione(testo);
  if (!risultato) return risultato;
  const std::optional<char> separatore = separatore_probabile(testo);
  if (!separatore) return risultato;
  auto tabella = dati_e_intestazione_con(testo, *separatore, 1);
  if (!tabella) return std::unexpected(std::move(tabella.error()));
  // Cells are disjoint, so table findings can only overlap the findings of the scan.
  const std::vector<DetectedEntity>& scansione = *risultato;
  std::vector<DetectedEntity> aggiunte;
  for (DetectedEntity& cella : tabella->trovate) {
    if (!sovrapposta(scansione, cella.start, cella.end)) aggiunte.push_back(std::move(cella));
  }
  if (aggiunte.empty()) return risultato;
  risultato->insert(risultato->end(), std::make_move_iterator(aggiunte.begin()),
                    std::make_move_iterator(aggiunte.end()));
  std::stable_sort(risultato->begin(), risultato->end(),
                   [](const DetectedEntity& a, const DetectedEntity& b) { return a.start < b.start; });
  return risultato;
}

std::optional<char> separatore_probabile(std::string_view testo) {
  std::optional<char> migliore;
  std::size_t punteggio_migliore = 0;
  for (const char separatore : SEPARATORI) {
    // The rows' widths as `celle` has them, counted without making the cells.
    std::size_t righe = 0;
    std::size_t larghezza = 0;  // of the first row
    std::size_t uguali = 0;     // rows as wide as the first
    std::size_t campi = 0;      // of the row being read
    dividi_in_campi(
        testo, separatore, [&campi](std::size_t, std::size_t, bool) { ++campi; },
        [&] {
          if (righe == 0) larghezza = campi;
          if (campi == larghezza) ++uguali;
          ++righe;
          campi = 0;
        });
    if (righe < 2 || larghezza < 2) continue;
    if (uguali * 100 < righe * 80) continue;
    const std::size_t punteggio = larghezza * uguali;
    if (!migliore || punteggio > punteggio_migliore) {
      migliore = separatore;
      punteggio_migliore = punteggio;
    }
  }
  return migliore;
}

std::size_t dopo_le_virgolette(std::string_view testo, std::size_t pos) {
  while (pos < testo.size()) {
    if (testo[pos] != '"') {
      ++pos;
    } else if (pos + 1 < testo.size() && testo[pos + 1] == '"') {
      pos += 2;
    } else {
      return pos + 1;
    }
  }
  return pos;
}

std::vector<Riga> celle(std::string_view testo, char separatore) {
  std::vector<Riga> righe;
  Riga riga;
  const auto chiudi_campo = [&](std::size_t inizio_campo, std::size_t p, bool tra_virgolette) {
    Cella cella;
    if (tra_virgolette) {
      cella.inizio = inizio_campo + 1;
      cella.fine = std::max(p > 0 ? p - 1 : 0, cella.inizio);
    } else {
      cella.inizio = inizio_campo;
      cella.fine = p;
    }
    if (utf8::confine(testo, cella.inizio) && utf8::confine(testo, cella.fine)) {
      const std::string_view campo = testo.substr(cella.inizio, cella.fine - cella.inizio);
      if (tra_virgolette) {
        cella.testo.reserve(campo.size());
        for (std::size_t i = 0; i < campo.size(); ++i) {
          cella.testo.push_back(campo[i]);
          if (campo[i] == '"' && i + 1 < campo.size() && campo[i + 1] == '"') ++i;
        }
      } else {
        cella.testo = std::string(unicode::senza_spazi_ai_bordi(campo));
      }
    }
    riga.push_back(std::move(cella));
  };
  dividi_in_campi(testo, separatore, chiudi_campo, [&] {
    righe.push_back(std::move(riga));
    riga.clear();
  });
  return righe;
}

std::expected<DatiEIntestazione, pattern::PatternError> dati_e_intestazione_con(std::string_view testo,
                                                                                char separatore,
                                                                                std::size_t minimo) {
  DatiEIntestazione risultato;
  std::vector<Riga> righe = celle(testo, separatore);
  std::erase_if(righe, [](const Riga& riga) { return riga.empty(); });
  if (righe.size() < 2) return risultato;

  std::optional<Candidata> intestazione;
  for (std::size_t r = 0; r < std::min(RIGHE_CANDIDATE, righe.size()); ++r) {
    Candidata candidata{r, {}, 0};
    for (const Cella& cella : righe[r]) {
      candidata.classi.push_back(classifica(cella.testo, true));
      candidata.classificate += candidata.classi.back() ? 1 : 0;
    }
    // A later candidate can only win with strictly more classified cells: skip the costly
    // checks of one that cannot.
    if (intestazione && candidata.classificate <= intestazione->classificate) continue;
    auto accettata = intestazione_accettata(candidata, righe[r], righe.size(), minimo);
    if (!accettata) return std::unexpected(std::move(accettata.error()));
    if (*accettata) intestazione = std::move(candidata);
  }
  if (!intestazione) return risultato;

  const Riga& riga_intestazione = righe[intestazione->riga];
  for (std::size_t c = 0; c < riga_intestazione.size(); ++c) {
    if (intestazione->classi[c]) {
      risultato.intestazioni.push_back({riga_intestazione[c].inizio, riga_intestazione[c].fine});
    }
  }
  for (std::size_t r = intestazione->riga + 1; r < righe.size(); ++r) {
    const Riga& riga = righe[r];
    for (std::size_t c = 0; c < std::min(riga.size(), riga_intestazione.size()); ++c) {
      const std::optional<EntityCategory> classe = intestazione->classi[c];
      if (!classe || da_saltare(riga[c].testo) || !plausibile_in_colonna(*classe, riga[c].testo)) {
        continue;
      }
      risultato.trovate.push_back(
          strutture::trovata_di_struttura(testo, "tab-" + std::to_string(r) + "-" + std::to_string(c),
                                          *classe, riga[c].inizio, riga[c].fine));
    }
  }
  return risultato;
}

std::optional<EntityCategory> classifica(std::string_view testo, bool stretto) {
  const std::string forma = normalizza(testo);
  if (forma.empty()) return std::nullopt;
  // The words of the normalised form (one space apart) with what the tables say of each, in one
  // block: every cell and key of a text comes here.
  struct Parola {
    std::string_view testo;
    const VoceParola* voce;  // nullptr: in no table
  };
  const auto& voci = voci_delle_parole();
  std::vector<Parola> parole;
  parole.reserve(static_cast<std::size_t>(std::count(forma.begin(), forma.end(), ' ')) + 1);
  for (std::size_t inizio = 0; inizio <= forma.size();) {
    const std::size_t spazio = std::min(forma.find(' ', inizio), forma.size());
    const std::string_view parola = std::string_view(forma).substr(inizio, spazio - inizio);
    const auto voce = voci.find(parola);
    if (voce != voci.end() && voce->second.esclusa) return std::nullopt;
    parole.push_back({parola, voce == voci.end() ? nullptr : &voce->second});
    inizio = spazio + 1;
  }
  // The first phrase of the table that the words hold in a row: the least of the first phrase
  // found at each word among those beginning with that word.
  const auto& divise = frasi_divise();
  std::size_t prima_frase = divise.size();
  for (std::size_t inizio = 0; inizio < parole.size(); ++inizio) {
    if (parole[inizio].voce == nullptr) continue;
    for (const std::size_t i : parole[inizio].voce->frasi) {
      if (i >= prima_frase) break;
      const std::vector<std::string_view>& frase = divise[i];
      if (frase.size() > parole.size() - inizio) continue;
      bool di_seguito = true;
      for (std::size_t k = 1; di_seguito && k < frase.size(); ++k) {
        di_seguito = parole[inizio + k].testo == frase[k];
      }
      if (di_seguito) {
        prima_frase = i;
        break;
      }
    }
  }
  if (prima_frase == divise.size()) return std::nullopt;
  const std::optional<EntityCategory> candidata = FRASI_DI_INTESTAZIONE[prima_frase].categoria;
  if (stretto) {
    for (const Parola& parola : parole) {
      const VoceParola* voce = parola.voce;
      const bool ammessa = (voce != nullptr && (voce->di_persona || voce->generica || voce->di_frase)) ||
                           (cifre_ascii_soltanto(parola.testo) && parola.testo.size() < 3);
      if (!ammessa) return std::nullopt;
    }
  }
  const auto presente = [&](std::initializer_list<std::string_view> cercate) {
    return std::any_of(parole.begin(), parole.end(), [&](const Parola& parola) {
      return std::find(cercate.begin(), cercate.end(), parola.testo) != cercate.end();
    });
  };
  if (presente({"user", "utente"}) && presente({"id", "codice", "nome", "name"})) return std::nullopt;
  if (presente({"nominativo", "intestatario", "intestataria"})) return candidata;
  using enum EntityCategory;
  if (*candidata == Nome || *candidata == Cognome || *candidata == NomeCompleto || *candidata == Cliente) {
    for (const Parola& parola : parole) {
      const bool di_persona = parola.voce != nullptr && parola.voce->di_persona;
      if (!di_persona && !cifre_ascii_soltanto(parola.testo)) return std::nullopt;
    }
  }
  return candidata;
}

std::string normalizza(std::string_view testo) {
  std::string risultato;
  risultato.reserve(testo.size());
  bool spazio_in_sospeso = false;
  bool minuscola_prima = false;
  for (std::size_t pos = 0; pos < testo.size();) {
    char tenuto = 0;
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (byte < 0x80) {
      // ASCII, the common case: only its letters have a case, and no function call is needed.
      ++pos;
      const bool maiuscola = byte >= 'A' && byte <= 'Z';
      const bool minuscola = byte >= 'a' && byte <= 'z';
      if (minuscola || (byte >= '0' && byte <= '9')) {
        tenuto = static_cast<char>(byte);
      } else if (maiuscola) {
        tenuto = static_cast<char>(byte - 'A' + 'a');
      }
      if (minuscola_prima && maiuscola) spazio_in_sospeso = true;
      minuscola_prima = minuscola;
    } else {
      std::size_t lunghezza = 0;
      const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
      pos += lunghezza;
      tenuto = vocale_senza_accento(c);
      if (minuscola_prima && unicode::maiuscola(c)) spazio_in_sospeso = true;
      minuscola_prima = minuscola_per_confine(c);
    }
    if (tenuto == 0) {
      spazio_in_sospeso = true;
      continue;
    }
    if (spazio_in_sospeso && !risultato.empty()) risultato.push_back(' ');
    spazio_in_sospeso = false;
    risultato.push_back(tenuto);
  }
  return risultato;
}

bool da_saltare(std::string_view testo) {
  const std::string_view valore = unicode::senza_spazi_ai_bordi(testo);
  if (valore.size() < 2) return true;
  std::string alfanumerico;
  for (const char c : valore) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
      alfanumerico.push_back(c);
    } else if (c >= 'A' && c <= 'Z') {
      alfanumerico.push_back(static_cast<char>(c - 'A' + 'a'));
    }
  }
  static constexpr std::string_view VUOTI[] = {"0",    "1",     "x",     "si",     "no",   "na",
                                               "nd",   "nan",   "nil",   "tbd",    "null", "none",
                                               "true", "vuoto", "false", "nessuno"};
  if (alfanumerico.empty() || tra(alfanumerico, VUOTI)) return true;
  return e_solo_segnaposto(valore);
}

bool e_solo_segnaposto(std::string_view testo) {
  std::string_view resto = unicode::senza_spazi_ai_bordi(testo);
  if (resto.empty()) return false;
  while (true) {
    if (resto.empty() || resto.front() != '[') return false;
    const std::size_t chiusa = resto.find(']');
    if (chiusa == std::string_view::npos) return false;
    const std::string_view dentro = resto.substr(1, chiusa - 1);
    if (dentro.empty()) return false;
    bool cifra = false;
    for (const char c : dentro) {
      const bool numero = c >= '0' && c <= '9';
      if (!numero && !(c >= 'A' && c <= 'Z') && c != '_') return false;
      cifra = cifra || numero;
    }
    if (!cifra) return false;
    resto.remove_prefix(chiusa + 1);
    while (!resto.empty() && std::string_view(" ,;-/").find(resto.front()) != std::string_view::npos) {
      resto.remove_prefix(1);
    }
    if (resto.empty()) return true;
  }
}

bool plausibile_in_colonna(EntityCategory categoria, std::string_view testo) {
  const auto cifre = static_cast<std::size_t>(
      std::count_if(testo.begin(), testo.end(), [](char c) { return c >= '0' && c <= '9'; }));
  using enum EntityCategory;
  switch (categoria) {
    case Telefono:
    case Cellulare:
    case Fax:
      return cifre >= 6;
    case Email:
    case Pec:
      return testo.find('@') != std::string_view::npos;
    case DataNascita:
      return cifre >= 2;
    default:
      return true;
  }
}

}  // namespace mirvessa::detection::da_tabella
