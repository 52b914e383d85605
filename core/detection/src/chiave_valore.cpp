#include "detection/chiave_valore.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "blocchi.h"
#include "detection/valore_della_categoria.h"
#include "fini_di_riga.h"
#include "per_inizio.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"
#include "tabelle_strutture.h"
#include "trovata_di_struttura.h"

namespace mirvessa::detection::strutture {

namespace {

using pattern::Pattern;
using pattern::PatternError;

constexpr std::size_t PAROLE_MASSIME_DELLA_CHIAVE = 5;
constexpr std::size_t DISTANZA_DI_CONFERMA = 400;  // bytes between a doubtful value and its support
constexpr std::size_t VALORE_BREVE = 1024;         // bytes of a line value read for inner keys by hand

const Pattern& insert_sql() {
  static const Pattern p = Pattern::fisso(tabelle::INSERT_SQL);
  return p;
}
const Pattern& update_sql() {
  static const Pattern p = Pattern::fisso(tabelle::UPDATE_SQL);
  return p;
}
const Pattern& json_chiave_valore() {
  static const Pattern p = Pattern::fisso(tabelle::JSON_CHIAVE_VALORE);
  return p;
}
const Pattern& xml_chiave_valore() {
  static const Pattern p = Pattern::fisso(tabelle::XML_CHIAVE_VALORE);
  return p;
}
const Pattern& chiave_interna() {
  static const Pattern p = Pattern::fisso(tabelle::CHIAVE_INTERNA);
  return p;
}

// The line pattern tied to the place it is tried at.
const Pattern& riga_chiave_valore_ancorata() {
  static const Pattern p = Pattern::fisso("\\G(?:" + std::string(tabelle::RIGA_CHIAVE_VALORE) + ")");
  return p;
}

// The matches of the line pattern over the whole text, in order. A match begins at a line start
// and reaches its ":" or "=" before any line break (nothing it reads before them is a break), so
// only the starts of lines holding one of the two are tried, anchored there; the free search
// would walk every other line and fail on it.
std::expected<std::vector<pattern::Match>, PatternError> righe_chiave_valore(std::string_view testo) {
  std::vector<pattern::Match> righe;
  constexpr std::size_t npos = std::string_view::npos;
  std::size_t due_punti = testo.find(':');
  std::size_t uguale = testo.find('=');
  std::size_t da = 0;  // where the free search would go on from
  CursoreRighe righe_del_testo(testo);
  while (da < testo.size()) {
    if (due_punti != npos && due_punti < da) due_punti = testo.find(':', da);
    if (uguale != npos && uguale < da) uguale = testo.find('=', da);
    const std::size_t segno = std::min(due_punti, uguale);
    if (segno == npos) break;
    // The last line feed in [da, segno).
    const std::size_t a_capo = segno > da ? righe_del_testo.a_capo_fino_a(segno - 1) : npos;
    std::size_t inizio_riga = npos;
    if (a_capo != npos && a_capo >= da) {
      inizio_riga = a_capo + 1;
    } else if (da == 0 || testo[da - 1] == '\n') {
      inizio_riga = da;
    }
    if (inizio_riga != npos) {
      auto trovata = riga_chiave_valore_ancorata().cerca(testo, inizio_riga);
      if (!trovata) return std::unexpected(std::move(trovata.error()));
      if (*trovata) {
        da = (*trovata)->end();
        righe.push_back(std::move(**trovata));
        continue;
      }
    }
    // Nothing on this line: the next one may begin a match.
    const std::size_t fine_riga = righe_del_testo.a_capo_da(segno);
    if (fine_riga == npos) break;
    da = fine_riga + 1;
  }
  return righe;
}

// Whether the text holds `parola` (lower-case ASCII letters, two at least) in any ASCII case: a
// byte ORed with 0x20 is a lower-case letter only when it is that letter in either case. Sixty-four
// places at a time look for its first two letters, which then stand in few places.
bool con_parola_ascii(std::string_view testo, std::string_view parola) {
  if (testo.size() < parola.size()) return false;
  const auto qui = [&](std::size_t pos) {
    for (std::size_t k = 0; k < parola.size(); ++k) {
      if ((static_cast<unsigned char>(testo[pos + k]) | 0x20) != static_cast<unsigned char>(parola[k])) {
        return false;
      }
    }
    return true;
  };
  const std::size_t ultimo = testo.size() - parola.size();  // the last place it can begin at
  std::size_t pos = 0;
  constexpr std::size_t PASSO = 64;
  // The bytes of a block that are `lettera` in either case.
  const auto in_ogni_caso = [](char lettera) {
    return [attesa = blocchi::Sedici::ripetuto(static_cast<unsigned char>(lettera))](blocchi::Sedici blocco) {
      return (blocco | 0x20).uguali(attesa);
    };
  };
  const auto prima = in_ogni_caso(parola[0]);
  const auto seconda = in_ogni_caso(parola[1]);
  for (; pos + PASSO + 1 <= testo.size(); pos += PASSO) {
    // The second letter of a place is read a byte further on, one past the sixty-four.
    const char* byte = testo.data() + pos;
    std::uint64_t posti =
        blocchi::segnati_nei_64(byte, prima)[0] & blocchi::segnati_nei_64(byte + 1, seconda)[0];
    for (; posti != 0; posti &= posti - 1) {
      const std::size_t posto = pos + static_cast<std::size_t>(std::countr_zero(posti));
      if (posto <= ultimo && qui(posto)) return true;
    }
  }
  for (; pos <= ultimo; ++pos) {
    if (qui(pos)) return true;
  }
  return false;
}

std::string_view fetta(std::string_view testo, Intervallo i) {
  return testo.substr(i.inizio, i.fine - i.inizio);
}

std::size_t conta_parole(std::string_view testo) {
  std::size_t parole = 0;
  bool in_parola = false;
  for (std::size_t pos = 0; pos < testo.size(); pos = utf8::avanza(testo, pos)) {
    const bool spazio = unicode::spazio_a(testo, pos);
    if (!spazio && !in_parola) ++parole;
    in_parola = !spazio;
  }
  return parole;
}

bool contiene_spazi(std::string_view testo) {
  for (std::size_t pos = 0; pos < testo.size(); pos = utf8::avanza(testo, pos)) {
    if (unicode::spazio_a(testo, pos)) return true;
  }
  return false;
}

std::size_t fine_senza_spazi(std::string_view testo) {
  std::size_t fine = testo.size();
  while (fine > 0) {
    const std::size_t prima = utf8::arretra(testo, fine);
    if (!unicode::spazio_a(testo, prima)) break;
    fine = prima;
  }
  return fine;
}

bool e_null(std::string_view valore) {
  if (valore.size() != 4) return false;
  std::string minuscolo(valore);
  for (char& c : minuscolo) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return minuscolo == "null";
}

bool simile_a_segreto(EntityCategory categoria) {
  using enum EntityCategory;
  return categoria == Password || categoria == Token || categoria == ApiKey || categoria == Secret;
}

bool dubbia(EntityCategory categoria, std::string_view valore) {
  using enum EntityCategory;
  switch (categoria) {
    case Cognome:
    case NomeCompleto:
    case LuogoNascita:
    case Citta:
    case Provincia:
      return !tutte_maiuscole_iniziali(valore);
    case Nome:
      return conta_parole(valore) == 1 || !tutte_maiuscole_iniziali(valore);
    default:
      return false;
  }
}

// Reads a column name of an UPDATE: the longest run of letters, digits, "_" and ".".
std::size_t fine_nome_colonna(std::string_view testo, std::size_t pos) {
  while (pos < testo.size()) {
    const char32_t c = utf8::decodifica(testo, pos);
    if (!unicode::lettera_o_cifra(c) && c != U'_' && c != U'.') break;
    pos = utf8::avanza(testo, pos);
  }
  return pos;
}

// The tuples after an INSERT's VALUES keyword, from `pos`.
void leggi_tuple(std::string_view testo, std::size_t pos,
                 const std::vector<std::pair<std::string_view, std::size_t>>& colonne,
                 std::vector<CoppiaSql>& coppie) {
  while (true) {
    pos = salta_spazi(testo, pos);
    if (pos >= testo.size() || testo[pos] != '(') return;
    ++pos;
    for (std::size_t indice = 0;; ++indice) {
      pos = salta_spazi(testo, pos);
      const std::optional<ValoreSql> valore = valore_sql(testo, pos);
      if (!valore) break;
      const std::string_view testo_valore = fetta(testo, valore->valore);
      if (indice < colonne.size() && !e_null(testo_valore)) {
        coppie.push_back(
            {colonne[indice].first, colonne[indice].second, testo_valore, valore->valore.inizio});
      }
      pos = salta_spazi(testo, valore->dopo);
      if (pos >= testo.size() || testo[pos] != ',') break;
      ++pos;
    }
    if (pos >= testo.size() || testo[pos] != ')') return;
    pos = salta_spazi(testo, pos + 1);
    if (pos >= testo.size() || testo[pos] != ',') return;
    ++pos;
  }
}

std::vector<std::pair<std::string_view, std::size_t>> colonne_di(std::string_view testo, Intervallo elenco) {
  std::vector<std::pair<std::string_view, std::size_t>> colonne;
  std::size_t inizio = elenco.inizio;
  while (true) {
    const std::size_t virgola = testo.substr(0, elenco.fine).find(',', inizio);
    const std::size_t fine = virgola == std::string_view::npos ? elenco.fine : virgola;
    const std::string_view pezzo = testo.substr(inizio, fine - inizio);
    std::string_view nome = unicode::senza_spazi_ai_bordi(pezzo);
    constexpr std::string_view DELIMITATORI = "\"[]`";
    while (!nome.empty() && DELIMITATORI.find(nome.front()) != std::string_view::npos) nome.remove_prefix(1);
    while (!nome.empty() && DELIMITATORI.find(nome.back()) != std::string_view::npos) nome.remove_suffix(1);
    colonne.emplace_back(nome, inizio + pezzo.find(nome));
    if (virgola == std::string_view::npos) return colonne;
    inizio = virgola + 1;
  }
}

using FiniPerInizio = PerInizio<std::size_t, false>;         // value start -> end
using CategoriePerInizio = PerInizio<EntityCategory, true>;  // value start -> category

// Earlier pairs by the start of their value, to confirm doubtful ones in bounded time: values do
// not overlap, so at most ~800 pairs lie within reach of one value.
bool confermata(const CategoriePerInizio& precedenti, const Coppia& coppia) {
  const std::size_t da =
      coppia.valore_inizio > DISTANZA_DI_CONFERMA ? coppia.valore_inizio - DISTANZA_DI_CONFERMA : 0;
  return precedenti.una_tra(da, coppia.valore_inizio + DISTANZA_DI_CONFERMA,
                            [&](EntityCategory categoria) { return categoria != coppia.categoria; });
}

bool sovrapposta(const FiniPerInizio& valori, std::size_t inizio, std::size_t fine) {
  const auto dopo = valori.prima_da(inizio);
  if (dopo && dopo->first < fine) return true;
  const auto prima = valori.ultima_prima_di(inizio);
  return prima && prima->second > inizio;
}

}  // namespace

std::size_t salta_spazi(std::string_view testo, std::size_t posizione) {
  while (posizione < testo.size() && unicode::spazio_a(testo, posizione))
    posizione = utf8::avanza(testo, posizione);
  return std::min(posizione, testo.size());
}

std::optional<ValoreSql> valore_sql(std::string_view testo, std::size_t posizione) {
  if (posizione >= testo.size()) return std::nullopt;
  if (testo[posizione] == '\'') {
    const std::size_t inizio = posizione + 1;
    for (std::size_t pos = inizio; pos < testo.size(); ++pos) {
      if (testo[pos] != '\'') continue;
      if (pos + 1 < testo.size() && testo[pos + 1] == '\'') {
        ++pos;
        continue;
      }
      return ValoreSql{{inizio, pos}, pos + 1};
    }
    return std::nullopt;
  }
  const std::size_t arresto = std::min(testo.find_first_of("\n\r),;", posizione), testo.size());
  const std::size_t fine = posizione + fine_senza_spazi(testo.substr(posizione, arresto - posizione));
  if (fine == posizione) return std::nullopt;
  return ValoreSql{{posizione, fine}, arresto};
}

namespace {

std::expected<std::vector<CoppiaSql>, PatternError> coppie_sql(
    std::string_view testo, const std::vector<pattern::Match>& inserimenti) {
  std::vector<CoppiaSql> coppie;
  for (const pattern::Match& m : inserimenti) {
    const auto gruppo = *m.gruppo(1);
    leggi_tuple(testo, m.end(), colonne_di(testo, {gruppo.inizio, gruppo.fine}), coppie);
  }
  // The letters of "update" have no case but the ASCII ones: without the word, no statement, and
  // the pattern gives up at every place within its length.
  if (!con_parola_ascii(testo, "pdate")) return coppie;
  auto aggiornamenti = update_sql().tutte(testo);
  if (!aggiornamenti) return std::unexpected(std::move(aggiornamenti.error()));
  for (const pattern::Match& m : *aggiornamenti) {
    std::size_t pos = m.end();
    while (true) {
      pos = salta_spazi(testo, pos);
      const std::size_t fine_colonna = fine_nome_colonna(testo, pos);
      const std::string_view colonna = testo.substr(pos, fine_colonna - pos);
      std::string minuscola(colonna);
      for (char& c : minuscola) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
      if (colonna.empty() || minuscola == "where") break;
      pos = salta_spazi(testo, fine_colonna);
      if (pos >= testo.size() || testo[pos] != '=') break;
      pos = salta_spazi(testo, pos + 1);
      const std::optional<ValoreSql> valore = valore_sql(testo, pos);
      if (!valore) break;
      const std::string_view testo_valore = fetta(testo, valore->valore);
      if (!e_null(testo_valore))
        coppie.push_back({colonna, fine_colonna - colonna.size(), testo_valore, valore->valore.inizio});
      pos = salta_spazi(testo, valore->dopo);
      if (pos >= testo.size() || testo[pos] != ',') break;
      ++pos;
    }
  }
  return coppie;
}

}  // namespace

std::expected<std::vector<CoppiaSql>, PatternError> coppie_sql(std::string_view testo) {
  auto inserimenti = inserimenti_sql(testo);
  if (!inserimenti) return std::unexpected(std::move(inserimenti.error()));
  return coppie_sql(testo, *inserimenti);
}

std::expected<std::vector<pattern::Match>, PatternError> inserimenti_sql(std::string_view testo) {
  // Without the word in any ASCII case, nor U+017F (the other case PCRE2 gives "s" besides "S";
  // its other letters have none), there is no statement, and the pattern gives up at every place
  // within the word's length.
  if (!con_parola_ascii(testo, "nsert") && testo.find("\u017F") == std::string_view::npos) return {};
  return insert_sql().tutte(testo);
}

std::expected<std::vector<Intervallo>, PatternError> istruzioni_sql(std::string_view testo) {
  auto inserimenti = inserimenti_sql(testo);
  if (!inserimenti) return std::unexpected(std::move(inserimenti.error()));
  return istruzioni_sql(testo, *inserimenti);
}

std::vector<Intervallo> istruzioni_sql(std::string_view testo,
                                       const std::vector<pattern::Match>& inserimenti) {
  std::vector<Intervallo> istruzioni;
  for (const pattern::Match& m : inserimenti) {
    std::size_t fine = testo.find(';', m.start());
    if (fine != std::string_view::npos) {
      ++fine;
    } else {
      fine = testo.find("\n\n", m.start());
      if (fine == std::string_view::npos) fine = testo.size();
    }
    istruzioni.push_back({m.start(), fine});
  }
  return istruzioni;
}

namespace {

// The lenient class of each key that one call has classified: the same keys come line after line.
// The keys are views into the scanned text; a text of ever new keys stops filling the table.
class ClassiDelleChiavi {
 public:
  std::optional<EntityCategory> di(std::string_view chiave) {
    const auto nota = classi_.find(chiave);
    if (nota != classi_.end()) return nota->second;
    const std::optional<EntityCategory> classe = da_tabella::classifica(chiave, false);
    if (classi_.size() < CHIAVI_TENUTE) classi_.emplace(chiave, classe);
    return classe;
  }

 private:
  static constexpr std::size_t CHIAVI_TENUTE = 4096;
  std::unordered_map<std::string_view, std::optional<EntityCategory>> classi_;
};

// Steps 1 to 9 of the decision: the pair the candidate would add, before the overlap test. The key
// is classified through `classi`.
std::optional<Coppia> valuta_coppia(std::string_view chiave, std::size_t inizio_chiave, std::size_t base,
                                    std::string_view valore, bool quotato, ClassiDelleChiavi& classi) {
  if (conta_parole(chiave) > PAROLE_MASSIME_DELLA_CHIAVE) return std::nullopt;
  const std::optional<EntityCategory> categoria = classi.di(chiave);
  if (!categoria) return std::nullopt;
  const bool segreto = simile_a_segreto(*categoria);
  std::size_t inizio = 0;
  std::string_view resto = valore;
  if (!segreto) {
    const std::size_t commento = resto.find(" #");
    if (commento != std::string_view::npos) resto = resto.substr(0, commento);
  }
  resto = resto.substr(0, fine_senza_spazi(resto));
  if (resto.empty()) return std::nullopt;
  if (resto.back() == ',') {
    const bool dopo_virgolette =
        resto.size() >= 2 && (resto[resto.size() - 2] == '"' || resto[resto.size() - 2] == '\'');
    if (!segreto || dopo_virgolette) resto.remove_suffix(1);
  }
  const std::size_t saltati = salta_spazi(resto, 0);
  inizio += saltati;
  resto.remove_prefix(saltati);
  if (resto.empty()) return std::nullopt;
  if (utf8::conta_caratteri(resto) >= 2 && (resto.front() == '"' || resto.front() == '\'') &&
      resto.back() == resto.front()) {
    resto = resto.substr(1, resto.size() - 2);
    inizio += 1;
  }
  if (resto.empty()) return std::nullopt;
  if (da_tabella::e_solo_segnaposto(resto) || !valore_della_categoria(*categoria, resto)) return std::nullopt;
  if (segreto && !quotato && contiene_spazi(resto)) return std::nullopt;
  const std::size_t valore_inizio = base + inizio;
  return Coppia{inizio_chiave, inizio_chiave + chiave.size(), valore_inizio, valore_inizio + resto.size(),
                *categoria,    dubbia(*categoria, resto)};
}

// The pairs of one call with their value spans indexed, so that the overlap test of a new
// candidate does not walk every earlier pair.
struct Coppie {
  std::vector<Coppia> elenco;
  FiniPerInizio valori;  // values never overlap
  ClassiDelleChiavi classi;

  void aggiungi(std::string_view chiave, std::size_t inizio_chiave, std::size_t base, std::string_view valore,
                bool quotato) {
    std::optional<Coppia> coppia = valuta_coppia(chiave, inizio_chiave, base, valore, quotato, classi);
    if (!coppia || sovrapposta(valori, coppia->valore_inizio, coppia->valore_fine)) return;
    valori.aggiungi(coppia->valore_inizio, coppia->valore_fine);
    elenco.push_back(*coppia);
  }
};

// Whether the text can hold a key-value pair at all: every detector needs one of these.
bool con_coppie_possibili(std::string_view testo) {
  // One search per character: find_first_of tests the text a byte at a time.
  return testo.find(':') != std::string_view::npos || testo.find('=') != std::string_view::npos ||
         testo.find('(') != std::string_view::npos || testo.find("</") != std::string_view::npos;
}

}  // namespace

std::expected<DatiChiaveValore, PatternError> dati_chiave_valore(std::string_view testo) {
  // Without a pair possible the INSERT statements are not searched either.
  if (!con_coppie_possibili(testo)) return DatiChiaveValore{};
  auto inserimenti = inserimenti_sql(testo);
  if (!inserimenti) return std::unexpected(std::move(inserimenti.error()));
  return dati_chiave_valore(testo, *inserimenti);
}

std::expected<DatiChiaveValore, PatternError> dati_chiave_valore(
    std::string_view testo, const std::vector<pattern::Match>& inserimenti) {
  DatiChiaveValore risultato;
  if (!con_coppie_possibili(testo)) return risultato;
  Coppie coppie;

  auto sql = coppie_sql(testo, inserimenti);
  if (!sql) return std::unexpected(std::move(sql.error()));
  for (const CoppiaSql& c : *sql)
    coppie.aggiungi(c.colonna, c.inizio_colonna, c.inizio_valore, c.valore, true);

  auto json = json_chiave_valore().tutte(testo);
  if (!json) return std::unexpected(std::move(json.error()));
  for (const pattern::Match& m : *json) {
    const auto chiave = *m.gruppo(1);
    const auto stringa = m.gruppo(2);
    const auto valore = stringa ? *stringa : *m.gruppo(3);
    coppie.aggiungi(fetta(testo, {chiave.inizio, chiave.fine}), chiave.inizio, valore.inizio,
                    fetta(testo, {valore.inizio, valore.fine}), stringa.has_value());
  }

  auto xml = xml_chiave_valore().tutte(testo);
  if (!xml) return std::unexpected(std::move(xml.error()));
  for (const pattern::Match& m : *xml) {
    const auto apertura = *m.gruppo(1);
    const auto chiusura = *m.gruppo(3);
    const std::string_view nome = fetta(testo, {apertura.inizio, apertura.fine});
    if (nome != fetta(testo, {chiusura.inizio, chiusura.fine})) continue;
    const std::size_t due_punti = nome.rfind(':');
    const std::size_t salto = due_punti == std::string_view::npos ? 0 : due_punti + 1;
    const auto valore = *m.gruppo(2);
    coppie.aggiungi(nome.substr(salto), apertura.inizio + salto, valore.inizio,
                    fetta(testo, {valore.inizio, valore.fine}), true);
  }

  auto righe = righe_chiave_valore(testo);
  if (!righe) return std::unexpected(std::move(righe.error()));
  for (const pattern::Match& m : *righe) {
    const auto gruppo_chiave = *m.gruppo(1);
    const auto gruppo_valore = *m.gruppo(2);
    std::string_view chiave =
        unicode::senza_spazi_ai_bordi(fetta(testo, {gruppo_chiave.inizio, gruppo_chiave.fine}));
    std::size_t inizio_chiave =
        gruppo_chiave.inizio +
        static_cast<std::size_t>(chiave.data() - (testo.data() + gruppo_chiave.inizio));
    std::size_t base = gruppo_valore.inizio;
    std::string_view resto = fetta(testo, {gruppo_valore.inizio, gruppo_valore.fine});
    while (true) {
      std::optional<pattern::Match> interna;
      // An inner key ends with ":", so a value without one holds none. Only a short value is
      // passed over: the pattern gives up on it within a bounded number of steps, far below the
      // limit, while a long run of blanks in a long one is left to it.
      const bool senza_chiavi = resto.size() <= VALORE_BREVE && resto.find(':') == std::string_view::npos;
      for (std::size_t da = 0; !senza_chiavi && da < resto.size();) {
        auto cercata = chiave_interna().cerca(resto, da);
        if (!cercata) return std::unexpected(std::move(cercata.error()));
        if (!*cercata) break;
        const auto nome = *(*cercata)->gruppo(1);
        if (coppie.classi.di(resto.substr(nome.inizio, nome.fine - nome.inizio))) {
          interna = std::move(*cercata);
          break;
        }
        da = (*cercata)->end();
      }
      if (!interna) {
        coppie.aggiungi(chiave, inizio_chiave, base, resto, false);
        break;
      }
      coppie.aggiungi(chiave, inizio_chiave, base, resto.substr(0, interna->start()), false);
      const auto nome = *interna->gruppo(1);
      chiave = resto.substr(nome.inizio, nome.fine - nome.inizio);
      inizio_chiave = base + nome.inizio;
      resto.remove_prefix(interna->end());
      base += interna->end();
    }
  }

  CategoriePerInizio precedenti;
  risultato.trovate.reserve(coppie.elenco.size());
  risultato.chiavi.reserve(coppie.elenco.size());
  for (const Coppia& coppia : coppie.elenco) {
    const bool emessa = !coppia.dubbia || confermata(precedenti, coppia);
    precedenti.aggiungi(coppia.valore_inizio, coppia.categoria);
    if (!emessa) continue;
    risultato.trovate.push_back(
        trovata_di_struttura(testo, id_di_span("chiave", coppia.valore_inizio, coppia.valore_fine),
                             coppia.categoria, coppia.valore_inizio, coppia.valore_fine));
    risultato.chiavi.push_back({coppia.chiave_inizio, coppia.chiave_fine});
  }
  return risultato;
}

}  // namespace mirvessa::detection::strutture
