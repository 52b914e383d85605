// The structure detectors in their fixed order: HTML tables, tabular blocks (delimited tables and
// vertical forms), key-value data, surname-and-name lists.
#include <algorithm>
#include <bit>
#include <string>

#include "blocchi.h"
#include "detection/da_tabella.h"
#include "detection/strutture.h"
#include "detection/valore_della_categoria.h"
#include "fini_di_riga.h"
#include "per_inizio.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"
#include "tabelle_strutture.h"
#include "trovata_di_struttura.h"

namespace mirvessa::detection::strutture {

namespace {

using da_tabella::Cella;
using da_tabella::Riga;
using pattern::Pattern;
using pattern::PatternError;

template <typename T>
using Esito = std::expected<T, PatternError>;

const Pattern& tabella_html() {
  static const Pattern p = Pattern::fisso(tabelle::TABELLA_HTML);
  return p;
}
const Pattern& riga_html() {
  static const Pattern p = Pattern::fisso(tabelle::RIGA_HTML);
  return p;
}
const Pattern& cella_html() {
  static const Pattern p = Pattern::fisso(tabelle::CELLA_HTML);
  return p;
}
// The name-list line pattern tied to the place it is tried at.
const Pattern& riga_cognome_nome_ancorata() {
  static const Pattern p = Pattern::fisso("\\G(?:" + std::string(tabelle::RIGA_COGNOME_NOME) + ")");
  return p;
}

bool sovrapposti(std::size_t a_inizio, std::size_t a_fine, std::size_t b_inizio, std::size_t b_fine) {
  return a_inizio < b_fine && b_inizio < a_fine;
}

// Spans that do not overlap one another (accepted findings, accepted tables and blocks), indexed by
// start so that the overlap test of a new span looks only at its neighbours.
class Occupati {
 public:
  bool sovrappone(std::size_t inizio, std::size_t fine) const {
    const auto dopo = spans_.prima_da(inizio);
    if (dopo && sovrapposti(inizio, fine, dopo->first, dopo->second)) return true;
    const auto prima = spans_.ultima_prima_di(inizio);
    return prima && sovrapposti(inizio, fine, prima->first, prima->second);
  }
  void aggiungi(std::size_t inizio, std::size_t fine) { spans_.aggiungi(inizio, fine); }

 private:
  PerInizio<std::size_t, false> spans_;  // start -> end
};

// Spans that may overlap one another (SQL statements, HTML tables), sorted by start with the
// greatest end so far, so that "does anything overlap [inizio, fine)" is one bisection.
class Intervalli {
 public:
  explicit Intervalli(std::vector<Intervallo> spans) : spans_(std::move(spans)) {
    std::sort(spans_.begin(), spans_.end(),
              [](const Intervallo& a, const Intervallo& b) { return a.inizio < b.inizio; });
    std::size_t massimo = 0;
    for (const Intervallo& s : spans_) massimo_fine_.push_back(massimo = std::max(massimo, s.fine));
  }
  bool sovrappone(std::size_t inizio, std::size_t fine) const {
    const auto prima = std::partition_point(spans_.begin(), spans_.end(),
                                            [&](const Intervallo& s) { return s.inizio < fine; });
    const auto quanti = static_cast<std::size_t>(prima - spans_.begin());
    return quanti > 0 && massimo_fine_[quanti - 1] > inizio && inizio < fine;
  }

 private:
  std::vector<Intervallo> spans_;
  std::vector<std::size_t> massimo_fine_;
};

std::string_view senza_spazi_finali(std::string_view testo) {
  std::size_t fine = testo.size();
  while (fine > 0) {
    // An ASCII byte, the common case, is tested without decoding it.
    const auto ultimo = static_cast<unsigned char>(testo[fine - 1]);
    if (ultimo < 0x80) {
      if (!unicode::spazio_ascii(ultimo)) break;
      --fine;
      continue;
    }
    const std::size_t prima = utf8::arretra(testo, fine);
    if (!unicode::spazio(utf8::decodifica(testo, prima))) break;
    fine = prima;
  }
  return testo.substr(0, fine);
}

std::string ascii_minuscolo(std::string_view testo) {
  std::string risultato(testo);
  for (char& c : risultato) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return risultato;
}

// The bytes whose first place in the text the structure steps start from: "<" of an HTML cell and
// the separators of the tabular blocks. Prose often holds none of them, and one walk that looks
// for all of them reads a long text once instead of once per byte.
constexpr std::array<char, 5> SEGNI_CERCATI = {'<', ';', '\t', '|', ','};

// testo.find(c) for each byte c of SEGNI_CERCATI, in its order, from one walk sixteen bytes at a
// time that ends when every one has been seen.
std::array<std::size_t, SEGNI_CERCATI.size()> primi_segni(std::string_view testo) {
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  std::array<std::size_t, SEGNI_CERCATI.size()> primi;
  primi.fill(std::string_view::npos);
  std::size_t mancanti = SEGNI_CERCATI.size();
  const auto visto = [&](std::size_t indice, std::size_t pos) {
    if (primi[indice] != std::string_view::npos) return;
    primi[indice] = pos;
    --mancanti;
  };
  std::size_t letti = 0;
  for (; mancanti > 0 && letti + BLOCCO <= testo.size(); letti += BLOCCO) {
    const blocchi::Sedici blocco = blocchi::Sedici::leggi(testo.data() + letti);
    if ((blocco.uguali('<') | blocco.uguali(';') | blocco.uguali('\t') | blocco.uguali('|') |
         blocco.uguali(','))
            .bit() == 0) {
      continue;
    }
    for (std::size_t indice = 0; indice < SEGNI_CERCATI.size(); ++indice) {
      const unsigned bit = blocco.uguali(static_cast<unsigned char>(SEGNI_CERCATI[indice])).bit();
      if (bit != 0) visto(indice, letti + blocchi::primo_di(bit));
    }
  }
  for (; mancanti > 0 && letti < testo.size(); ++letti) {
    for (std::size_t indice = 0; indice < SEGNI_CERCATI.size(); ++indice) {
      if (testo[letti] == SEGNI_CERCATI[indice]) visto(indice, letti);
    }
  }
  return primi;
}

// The first place of `segno` (one of SEGNI_CERCATI) among `primi`.
std::size_t primo_di_segno(const std::array<std::size_t, SEGNI_CERCATI.size()>& primi, char segno) {
  return primi[static_cast<std::size_t>(std::ranges::find(SEGNI_CERCATI, segno) - SEGNI_CERCATI.begin())];
}

// "<td" or "<th" in any ASCII case, without a lower-case copy of the whole text. `primo` is
// testo.find('<').
bool ha_celle_html(std::string_view testo, std::size_t primo) {
  for (std::size_t pos = primo; pos != std::string_view::npos; pos = testo.find('<', pos + 1)) {
    if (pos + 2 >= testo.size()) return false;
    const char t = testo[pos + 1];
    const char d = testo[pos + 2];
    if ((t == 't' || t == 'T') && (d == 'd' || d == 'D' || d == 'h' || d == 'H')) return true;
  }
  return false;
}

Intervallo senza_spazi(std::string_view testo, Intervallo span) {
  const std::string_view dentro = testo.substr(span.inizio, span.fine - span.inizio);
  const std::string_view ridotto = unicode::senza_spazi_ai_bordi(dentro);
  const std::size_t inizio = span.inizio + static_cast<std::size_t>(ridotto.data() - dentro.data());
  return {inizio, inizio + ridotto.size()};
}

// ---- HTML tables ----

struct CellaHtml {
  bool intestazione = false;  // a "th" cell
  Intervallo contenuto;
};

struct DatiHtml {
  std::vector<DetectedEntity> trovate;
  std::vector<Intervallo> tabelle;
  std::vector<Intervallo> intestazioni;
};

Esito<DatiHtml> dati_html(std::string_view testo) {
  DatiHtml risultato;
  auto regioni_trovate = tabella_html().tutte(testo);
  if (!regioni_trovate) return std::unexpected(std::move(regioni_trovate.error()));
  std::vector<Intervallo> regioni;
  for (const pattern::Match& m : *regioni_trovate) regioni.push_back({m.start(), m.end()});
  if (regioni.empty()) regioni.push_back({0, testo.size()});

  for (const Intervallo& regione : regioni) {
    const std::string_view testo_regione = testo.substr(regione.inizio, regione.fine - regione.inizio);
    auto righe_trovate = riga_html().tutte(testo_regione);
    if (!righe_trovate) return std::unexpected(std::move(righe_trovate.error()));
    std::vector<std::vector<CellaHtml>> righe;
    for (const pattern::Match& riga : *righe_trovate) {
      const auto contenuto = *riga.gruppo(1);
      const std::string_view testo_riga =
          testo_regione.substr(contenuto.inizio, contenuto.fine - contenuto.inizio);
      auto celle_trovate = cella_html().tutte(testo_riga);
      if (!celle_trovate) return std::unexpected(std::move(celle_trovate.error()));
      std::vector<CellaHtml> celle;
      for (const pattern::Match& cella : *celle_trovate) {
        const auto nome = *cella.gruppo(1);
        const auto dentro = *cella.gruppo(2);
        const std::size_t base = regione.inizio + contenuto.inizio;
        celle.push_back({ascii_minuscolo(testo_riga.substr(nome.inizio, nome.fine - nome.inizio)) == "th",
                         {base + dentro.inizio, base + dentro.fine}});
      }
      if (!celle.empty()) righe.push_back(std::move(celle));
    }
    if (righe.empty()) continue;

    const std::vector<CellaHtml>& intestazione = righe.front();
    std::vector<std::optional<EntityCategory>> classi;
    std::vector<std::optional<Intervallo>> testi;
    std::size_t classificate = 0;
    bool con_th = false;
    bool vuote_le_altre = true;
    for (const CellaHtml& cella : intestazione) {
      const std::optional<Intervallo> dentro = testo_della_cella(testo, cella.contenuto);
      std::optional<EntityCategory> classe;
      if (dentro)
        classe = da_tabella::classifica(testo.substr(dentro->inizio, dentro->fine - dentro->inizio), true);
      classificate += classe ? 1 : 0;
      con_th = con_th || cella.intestazione;
      if (!classe && dentro) vuote_le_altre = false;
      classi.push_back(classe);
      testi.push_back(dentro);
    }
    if (classificate == 0 || !(con_th || (classificate >= 2 && vuote_le_altre))) continue;
    bool solo_nome = true;
    for (std::size_t c = 0; c < intestazione.size(); ++c) {
      if (!classi[c]) continue;
      const std::string forma = unicode::minuscolo(
          unicode::senza_spazi_ai_bordi(testo.substr(testi[c]->inizio, testi[c]->fine - testi[c]->inizio)));
      solo_nome = solo_nome && *classi[c] == EntityCategory::Nome && (forma == "nome" || forma == "name");
    }
    if (solo_nome) continue;

    risultato.tabelle.push_back(regione);
    for (std::size_t c = 0; c < intestazione.size(); ++c) {
      if (classi[c]) risultato.intestazioni.push_back(*testi[c]);
    }
    for (std::size_t r = 1; r < righe.size(); ++r) {
      for (std::size_t c = 0; c < std::min(righe[r].size(), intestazione.size()); ++c) {
        if (!classi[c]) continue;
        const std::optional<Intervallo> dentro = testo_della_cella(testo, righe[r][c].contenuto);
        if (!dentro) continue;
        const std::string_view valore = testo.substr(dentro->inizio, dentro->fine - dentro->inizio);
        if (da_tabella::da_saltare(valore) || !da_tabella::plausibile_in_colonna(*classi[c], valore) ||
            da_tabella::e_solo_segnaposto(valore)) {
          continue;
        }
        risultato.trovate.push_back(trovata_di_struttura(testo,
                                                         id_di_span("html", dentro->inizio, dentro->fine),
                                                         *classi[c], dentro->inizio, dentro->fine));
      }
    }
  }
  return risultato;
}

// ---- tabular blocks ----

struct Separatore {
  char carattere;
  std::size_t celle_minime;
  std::size_t intestazioni_minime;
};
constexpr Separatore SEPARATORI[] = {{';', 2, 1}, {'\t', 2, 1}, {'|', 2, 1}, {',', 3, 2}};

struct Linea {
  std::size_t inizio = 0;
  std::size_t fine = 0;  // before the line feed, and before a CR just before it
};

// The line that starts at `inizio` (< testo.size()), and where the next one starts (testo.size()
// after the last). `righe` is a cursor on `testo`.
std::pair<Linea, std::size_t> linea_da(std::string_view testo, CursoreRighe& righe, std::size_t inizio) {
  const std::size_t a_capo = righe.a_capo_da(inizio);
  if (a_capo == std::string_view::npos) return {{inizio, testo.size()}, testo.size()};
  const std::size_t fine = (a_capo > inizio && testo[a_capo - 1] == '\r') ? a_capo - 1 : a_capo;
  return {{inizio, fine}, a_capo + 1};
}

// The number of cells of the first row that da_tabella::celle reads in a line (0 when it is
// empty), counted without building them: quotes are read as it reads them.
// Requires: no line feed in `linea`.
std::size_t celle_della_prima_riga(std::string_view linea, char separatore) {
  // The separators, and whether a quote or a CR is there, in one pass sixteen bytes at a time.
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  std::size_t separatori_contati = 0;
  bool semplice = true;
  std::size_t letti = 0;
  for (; letti + BLOCCO <= linea.size(); letti += BLOCCO) {
    const blocchi::Sedici blocco = blocchi::Sedici::leggi(linea.data() + letti);
    separatori_contati +=
        static_cast<std::size_t>(std::popcount(blocco.uguali(static_cast<unsigned char>(separatore)).bit()));
    semplice = semplice && (blocco.uguali('"') | blocco.uguali('\r')).bit() == 0;
  }
  for (; letti < linea.size(); ++letti) {
    separatori_contati += static_cast<std::size_t>(linea[letti] == separatore);
    semplice = semplice && linea[letti] != '"' && linea[letti] != '\r';
  }
  if (semplice) {
    // One row and no quotes, the common case: a cell more than the separators.
    if (linea.empty()) return 0;
    return separatori_contati + 1;
  }
  std::size_t separatori = 0;
  std::size_t inizio_campo = 0;
  for (std::size_t pos = 0; pos < linea.size();) {
    const char byte = linea[pos];
    if (byte == '"' && pos == inizio_campo) {
      pos = da_tabella::dopo_le_virgolette(linea, pos + 1);
      continue;
    }
    if (byte == separatore) {
      ++separatori;
      inizio_campo = pos + 1;
    } else if (byte == '\n' || byte == '\r') {
      return separatori + 1;
    }
    ++pos;
  }
  return inizio_campo < linea.size() || separatori > 0 ? separatori + 1 : 0;
}

struct ModuloOTabella {
  std::vector<DetectedEntity> trovate;  // offsets relative to the block
  std::vector<Intervallo> etichette;
};

// A vertical form: label and value lines, nothing when the block is not one.
std::optional<ModuloOTabella> modulo_verticale(std::string_view blocco,
                                               const std::vector<Riga>& righe_blocco) {
  std::vector<Riga> righe;
  for (const Riga& riga : righe_blocco) {
    Riga piene;
    for (const Cella& cella : riga) {
      if (!unicode::senza_spazi_ai_bordi(cella.testo).empty()) piene.push_back(cella);
    }
    if (!piene.empty()) righe.push_back(std::move(piene));
  }
  if (righe.size() < 2) return std::nullopt;
  if (std::any_of(righe.begin(), righe.end(), [](const Riga& riga) { return riga.size() > 2; }))
    return std::nullopt;
  struct CoppiaModulo {
    const Riga* riga;
    EntityCategory categoria;
  };
  std::vector<CoppiaModulo> coppie;
  for (const Riga& riga : righe) {
    if (riga.size() != 2) continue;
    const std::optional<EntityCategory> etichetta = da_tabella::classifica(riga[0].testo, true);
    if (etichetta && !da_tabella::classifica(riga[1].testo, true)) coppie.push_back({&riga, *etichetta});
  }
  std::vector<EntityCategory> categorie;
  for (const CoppiaModulo& coppia : coppie) {
    if (std::find(categorie.begin(), categorie.end(), coppia.categoria) == categorie.end()) {
      categorie.push_back(coppia.categoria);
    }
  }
  if (coppie.size() < 2 || 3 * coppie.size() < 2 * righe.size() || categorie.size() < 2) return std::nullopt;

  ModuloOTabella risultato;
  for (const CoppiaModulo& coppia : coppie) {
    const Cella& etichetta = (*coppia.riga)[0];
    const Cella& valore = (*coppia.riga)[1];
    risultato.etichette.push_back({etichetta.inizio, etichetta.fine});
    const Intervallo span = senza_spazi(blocco, {valore.inizio, valore.fine});
    const std::string_view testo_valore = blocco.substr(span.inizio, span.fine - span.inizio);
    using enum EntityCategory;
    bool accettato = false;
    if (coppia.categoria == NumeroProtocollo || coppia.categoria == NumeroPratica) {
      accettato = false;
    } else if (coppia.categoria == Targa || coppia.categoria == Matricola) {
      accettato =
          std::any_of(testo_valore.begin(), testo_valore.end(), [](char c) { return c >= '0' && c <= '9'; });
    } else {
      accettato = valore_della_categoria(coppia.categoria, testo_valore);
    }
    if (!accettato || da_tabella::e_solo_segnaposto(testo_valore)) continue;
    risultato.trovate.push_back(trovata_di_struttura(blocco, id_di_span("tabella", span.inizio, span.fine),
                                                     coppia.categoria, span.inizio, span.fine));
  }
  return risultato;
}

struct DatiBlocchi {
  std::vector<DetectedEntity> trovate;
  std::vector<Intervallo> etichette;
};

// `primi`: primi_segni(testo).
Esito<DatiBlocchi> dati_dei_blocchi_tabellari(std::string_view testo, const Intervalli& occupati_iniziali,
                                              const std::array<std::size_t, SEGNI_CERCATI.size()>& primi) {
  const da_tabella::RisposteDelleCelle risposte;
  DatiBlocchi risultato;
  Occupati accettati;
  for (const Separatore& separatore : SEPARATORI) {
    struct Blocco {
      std::size_t inizio = 0;  // of its first line
      std::size_t fine = 0;    // of its last line
      std::size_t righe = 0;
      std::size_t celle = 0;
      bool prima_finisce_col_separatore = false;
    };
    std::vector<Blocco> blocchi;
    std::optional<Blocco> aperto;
    auto chiudi = [&] {
      if (aperto && aperto->righe >= 2) blocchi.push_back(*aperto);
      aperto.reset();
    };
    // The next separator of the text: the lines before the one it stands in have none, and close
    // the open block once; they are passed over together, without looking for their ends.
    std::size_t prossimo = primo_di_segno(primi, separatore.carattere);
    CursoreRighe righe(testo);
    for (std::size_t inizio = 0; inizio < testo.size();) {
      if (prossimo < inizio) prossimo = testo.find(separatore.carattere, inizio);
      const auto [riga, dopo] = linea_da(testo, righe, inizio);
      if (prossimo >= riga.fine) {
        chiudi();
        if (prossimo == std::string_view::npos) break;
        // A separator is never a line break: the line it stands in starts after the last one before it.
        const std::size_t a_capo = righe.a_capo_fino_a(prossimo);
        inizio = a_capo == std::string_view::npos ? 0 : a_capo + 1;
        continue;
      }
      inizio = dopo;
      const std::string_view linea = testo.substr(riga.inizio, riga.fine - riga.inizio);
      const std::size_t numero_celle = celle_della_prima_riga(linea, separatore.carattere);
      if (numero_celle < separatore.celle_minime) {
        chiudi();
        continue;
      }
      const std::string_view ridotta = senza_spazi_finali(linea);
      const bool finisce = !ridotta.empty() && ridotta.back() == separatore.carattere;
      if (aperto) {
        const bool unisce = numero_celle == aperto->celle ||
                            (numero_celle + 1 == aperto->celle && aperto->prima_finisce_col_separatore) ||
                            (numero_celle == aperto->celle + 1 && finisce);
        if (unisce) {
          ++aperto->righe;
          aperto->fine = riga.fine;
          continue;
        }
        chiudi();
      }
      aperto = Blocco{riga.inizio, riga.fine, 1, numero_celle, finisce};
    }
    chiudi();

    for (const Blocco& blocco : blocchi) {
      const std::size_t inizio = blocco.inizio;
      const std::size_t fine = blocco.fine;
      if (occupati_iniziali.sovrappone(inizio, fine) || accettati.sovrappone(inizio, fine)) continue;
      const std::string_view testo_blocco = testo.substr(inizio, fine - inizio);
      std::optional<ModuloOTabella> trovato =
          modulo_verticale(testo_blocco, da_tabella::celle(testo_blocco, separatore.carattere));
      if (!trovato) {
        auto tabella = da_tabella::dati_e_intestazione_con(testo_blocco, separatore.carattere,
                                                           separatore.intestazioni_minime);
        if (!tabella) return std::unexpected(std::move(tabella.error()));
        trovato = ModuloOTabella{std::move(tabella->trovate), std::move(tabella->intestazioni)};
      }
      if (trovato->trovate.empty()) continue;
      accettati.aggiungi(inizio, fine);
      for (const Intervallo& etichetta : trovato->etichette) {
        risultato.etichette.push_back({inizio + etichetta.inizio, inizio + etichetta.fine});
      }
      for (std::size_t pos = testo_blocco.find(separatore.carattere); pos != std::string_view::npos;
           pos = testo_blocco.find(separatore.carattere, pos + 1)) {
        risultato.etichette.push_back({inizio + pos, inizio + pos + 1});
      }
      for (const DetectedEntity& e : trovato->trovate) {
        risultato.trovate.push_back(
            trovata_di_struttura(testo, id_di_span("tabella", inizio + e.start, inizio + e.end), e.category,
                                 inizio + e.start, inizio + e.end));
      }
    }
  }
  return risultato;
}

// ---- surname and name lists ----

bool ha_minuscole(std::string_view parola) {
  for (std::size_t pos = 0; pos < parola.size(); pos = utf8::avanza(parola, pos)) {
    if (unicode::minuscola(utf8::decodifica(parola, pos))) return true;
  }
  return false;
}

std::string_view senza_non_alfabetici(std::string_view parola) {
  while (!parola.empty() && !unicode::alfabetico(utf8::decodifica(parola, 0)))
    parola.remove_prefix(utf8::avanza(parola, 0));
  while (!parola.empty() &&
         !unicode::alfabetico(utf8::decodifica(parola, utf8::arretra(parola, parola.size())))) {
    parola.remove_suffix(parola.size() - utf8::arretra(parola, parola.size()));
  }
  return parola;
}

bool nome_di_servizio(std::string_view nome) {
  std::size_t pos = 0;
  while (pos < nome.size()) {
    while (pos < nome.size() && unicode::spazio(utf8::decodifica(nome, pos))) pos = utf8::avanza(nome, pos);
    const std::size_t inizio = pos;
    while (pos < nome.size() && !unicode::spazio(utf8::decodifica(nome, pos))) pos = utf8::avanza(nome, pos);
    const std::string_view parola = nome.substr(inizio, pos - inizio);
    if (parola.empty() || ha_minuscole(parola)) continue;
    const std::string_view nuda = senza_non_alfabetici(parola);
    if (std::find(std::begin(tabelle::NON_COGNOMI), std::end(tabelle::NON_COGNOMI), nuda) !=
        std::end(tabelle::NON_COGNOMI)) {
      return true;
    }
  }
  return false;
}

// False when no name-list line can begin at the line start `inizio`, known from its first bytes:
// after its blanks the pattern needs a bullet, a number, or a word of two capitals or more (and
// apostrophes) followed by a blank. A long run of blanks or capitals is left to the pattern, so
// that a line skipped here is one the pattern would give up on within a few steps.
bool puo_iniziare_un_elenco(std::string_view testo, std::size_t inizio) {
  constexpr std::size_t BYTE_LETTI = 64;
  std::size_t pos = inizio;
  while (pos < testo.size() && (testo[pos] == ' ' || testo[pos] == '\t')) {
    if (pos - inizio >= BYTE_LETTI) return true;
    ++pos;
  }
  if (pos >= testo.size()) return false;
  const auto primo = static_cast<unsigned char>(testo[pos]);
  // Any other character (an accented capital, a dash, a bullet, a digit of another script) is
  // left to the pattern.
  if (primo >= 0x80 || primo == '-' || primo == '*' || (primo >= '0' && primo <= '9')) return true;
  if (primo < 'A' || primo > 'Z') return false;
  std::size_t fine_parola = pos + 1;
  while (fine_parola < testo.size()) {
    if (fine_parola - pos >= BYTE_LETTI) return true;
    const auto byte = static_cast<unsigned char>(testo[fine_parola]);
    if (byte >= 0x80) return true;  // an accented capital or U+2019 may go on with the word
    if ((byte < 'A' || byte > 'Z') && byte != '\'') break;
    ++fine_parola;
  }
  return fine_parola - pos >= 2 && fine_parola < testo.size() &&
         (testo[fine_parola] == ' ' || testo[fine_parola] == '\t');
}

// A match of the name-list line pattern and the number of its line.
struct RigaDiElenco {
  pattern::Match corrispondenza;
  std::size_t riga = 0;
};

// The matches of the name-list line pattern over the whole text, in order. A match begins at a
// line start and ends before its line feed, so the pattern is tried, anchored, only at the line
// starts that can begin one.
Esito<std::vector<RigaDiElenco>> righe_cognome_nome(std::string_view testo) {
  std::vector<RigaDiElenco> righe;
  CursoreRighe fini(testo);
  std::size_t inizio = 0;
  for (std::size_t riga = 0;; ++riga) {
    std::size_t fine_riga = inizio;
    if (puo_iniziare_un_elenco(testo, inizio)) {
      auto trovata = riga_cognome_nome_ancorata().cerca(testo, inizio);
      if (!trovata) return std::unexpected(std::move(trovata.error()));
      if (*trovata) {
        fine_riga = (*trovata)->end();
        righe.push_back({std::move(**trovata), riga});
      }
    }
    const std::size_t a_capo = fini.a_capo_da(fine_riga);
    if (a_capo == std::string_view::npos) return righe;
    inizio = a_capo + 1;
  }
}

Esito<std::vector<DetectedEntity>> elenco_cognome_nome(std::string_view testo) {
  auto corrispondenze = righe_cognome_nome(testo);
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  struct Candidato {
    Intervallo nome;
    std::size_t riga;
  };
  std::vector<Candidato> candidati;
  for (const RigaDiElenco& trovata : *corrispondenze) {
    const auto nome = *trovata.corrispondenza.gruppo(1);
    if (nome_di_servizio(testo.substr(nome.inizio, nome.fine - nome.inizio))) continue;
    // The name lies on the line of the match.
    candidati.push_back({{nome.inizio, nome.fine}, trovata.riga});
  }
  // Candidates come in text order, so their line numbers do not decrease.
  std::vector<std::size_t> righe;
  for (const Candidato& c : candidati) righe.push_back(c.riga);
  std::vector<DetectedEntity> trovate;
  for (const Candidato& c : candidati) {
    const bool vicino = (c.riga > 0 && std::binary_search(righe.begin(), righe.end(), c.riga - 1)) ||
                        std::binary_search(righe.begin(), righe.end(), c.riga + 1);
    if (!vicino) continue;  // a lone name line is no list
    trovate.push_back(trovata_di_struttura(testo, id_di_span("elenco", c.nome.inizio, c.nome.fine),
                                           EntityCategory::NomeCompleto, c.nome.inizio, c.nome.fine));
  }
  return trovate;
}

}  // namespace

std::optional<Intervallo> testo_della_cella(std::string_view testo, Intervallo contenuto) {
  Intervallo resto = contenuto;
  while (true) {
    resto = senza_spazi(testo, resto);
    if (resto.inizio >= resto.fine) return std::nullopt;
    const std::string_view dentro = testo.substr(resto.inizio, resto.fine - resto.inizio);
    if (dentro.front() == '<') {
      const std::size_t chiusa = dentro.find('>');
      if (chiusa == std::string_view::npos) return std::nullopt;
      resto.inizio += chiusa + 1;
      continue;
    }
    if (dentro.back() == '>') {
      const std::size_t aperta = dentro.rfind('<');
      if (aperta == std::string_view::npos) return std::nullopt;
      resto.fine = resto.inizio + aperta;
      continue;
    }
    if (dentro.find_first_of("<>") != std::string_view::npos) return std::nullopt;
    if (dentro.front() == '&' && dentro.back() == ';' && dentro.size() <= 8) return std::nullopt;
    return resto;
  }
}

std::expected<Strutture, PatternError> strutture_del_testo(std::string_view testo) {
  Strutture risultato;
  // The INSERT statements bound the tabular blocks and give key-value pairs: searched once.
  auto inserimenti = inserimenti_sql(testo);
  if (!inserimenti) return std::unexpected(std::move(inserimenti.error()));
  std::vector<Intervallo> occupati = istruzioni_sql(testo, *inserimenti);

  Occupati accettate;
  auto accetta = [&](DetectedEntity e) {
    if (accettate.sovrappone(e.start, e.end)) return;
    accettate.aggiungi(e.start, e.end);
    risultato.trovate.push_back(std::move(e));
  };

  std::vector<Intervallo> intestazioni_html;
  const std::array<std::size_t, SEGNI_CERCATI.size()> primi = primi_segni(testo);
  if (ha_celle_html(testo, primo_di_segno(primi, '<'))) {
    auto html = dati_html(testo);
    if (!html) return std::unexpected(std::move(html.error()));
    for (DetectedEntity& e : html->trovate) {
      accettate.aggiungi(e.start, e.end);
      risultato.trovate.push_back(std::move(e));
    }
    occupati.insert(occupati.end(), html->tabelle.begin(), html->tabelle.end());
    intestazioni_html = std::move(html->intestazioni);
  }
  if (testo.find('\n') != std::string_view::npos) {
    auto blocchi = dati_dei_blocchi_tabellari(testo, Intervalli(occupati), primi);
    if (!blocchi) return std::unexpected(std::move(blocchi.error()));
    for (DetectedEntity& e : blocchi->trovate) accetta(std::move(e));
    risultato.etichette = std::move(blocchi->etichette);
  }
  risultato.etichette.insert(risultato.etichette.end(), intestazioni_html.begin(), intestazioni_html.end());

  auto chiavi = dati_chiave_valore(testo, *inserimenti);
  if (!chiavi) return std::unexpected(std::move(chiavi.error()));
  risultato.etichette.insert(risultato.etichette.end(), chiavi->chiavi.begin(), chiavi->chiavi.end());
  auto elenchi = elenco_cognome_nome(testo);
  if (!elenchi) return std::unexpected(std::move(elenchi.error()));
  risultato.trovate.reserve(risultato.trovate.size() + chiavi->trovate.size() + elenchi->size());
  for (DetectedEntity& e : chiavi->trovate) accetta(std::move(e));
  for (DetectedEntity& e : *elenchi) accetta(std::move(e));

  // Usually in order already: a stable sort of a sorted list changes nothing but still moves it.
  if (!per_inizio(risultato.trovate)) ordina_per_inizio(risultato.trovate);
  return risultato;
}

}  // namespace mirvessa::detection::strutture
