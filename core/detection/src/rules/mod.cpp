// The rule engine: fixed recogniser sequence, folded second run, overlap resolution, stitching
// and the merge with structure detection.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <set>
#include <span>
#include <tuple>
#include <utility>

#include "detection/detection.h"
#include "detection/rules/categorie_art9.h"
#include "detection/rules/codice_fiscale.h"
#include "detection/strutture.h"
#include "rules/cap.h"
#include "rules/carta_credito.h"
#include "rules/dati_particolari.h"
#include "rules/documento_identita.h"
#include "rules/email.h"
#include "rules/iban.h"
#include "rules/identificativi_persona.h"
#include "rules/intervalli.h"
#include "rules/nascita.h"
#include "rules/nome_introdotto.h"
#include "rules/partita_iva.h"
#include "rules/prefiltro.h"
#include "rules/relazione.h"
#include "rules/ricucitura.h"
#include "rules/segreti.h"
#include "rules/targa.h"
#include "rules/tecnici.h"
#include "rules/telefono.h"
#include "rules/via.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection {

namespace {

using rules::RisultatoRegola;
using Esito = std::expected<void, pattern::PatternError>;
// One step of the sequence: runs its recognisers on the text and appends to the findings
// gathered so far (some steps also read them).
using Passo = Esito (*)(std::string_view testo, std::vector<DetectedEntity>& trovate);

void in_coda(std::vector<DetectedEntity>& trovate, std::vector<DetectedEntity>&& nuove) {
  // The first findings become the list itself, unless room was made for them beforehand. Later
  // ones grow it to the size it needs, not to double it: on a text dense with findings the slack
  // of doubling is tens of MB at the peak, when the old block, the new one and the findings being
  // added all live at once.
  if (trovate.empty() && trovate.capacity() < nuove.size()) {
    trovate = std::move(nuove);
    return;
  }
  if (trovate.capacity() - trovate.size() < nuove.size()) trovate.reserve(trovate.size() + nuove.size());
  trovate.insert(trovate.end(), std::make_move_iterator(nuove.begin()), std::make_move_iterator(nuove.end()));
}

template <RisultatoRegola (*trova)(std::string_view)>
Esito accoda(std::string_view testo, std::vector<DetectedEntity>& trovate) {
  RisultatoRegola nuove = trova(testo);
  if (!nuove) return std::unexpected(std::move(nuove.error()));
  in_coda(trovate, std::move(*nuove));
  return {};
}

// Phrase findings are cut at the identifiers found before them, which keep their own spans.
template <RisultatoRegola (*trova)(std::string_view)>
Esito accoda_ritagliate(std::string_view testo, std::vector<DetectedEntity>& trovate) {
  RisultatoRegola nuove = trova(testo);
  if (!nuove) return std::unexpected(std::move(nuove.error()));
  in_coda(trovate, rules::categorie_art9::ritaglia_attorno(std::move(*nuove), trovate, testo));
  return {};
}

// A recogniser that reads the findings so far (and cuts its own at them).
template <RisultatoRegola (*trova)(std::string_view, const std::vector<DetectedEntity>&)>
Esito accoda_dopo(std::string_view testo, std::vector<DetectedEntity>& trovate) {
  RisultatoRegola nuove = trova(testo, trovate);
  if (!nuove) return std::unexpected(std::move(nuove.error()));
  in_coda(trovate, std::move(*nuove));
  return {};
}

// The recognisers in their fixed order. The order is part of the result: the stable sorts keep
// findings that rank equal in the order the steps produced them.
constexpr Passo PASSI[] = {
    accoda<rules::codice_fiscale::find_codice_fiscale>,                  // 1 codice fiscale
    accoda<rules::partita_iva::find_partita_iva>,                        // 2 partita IVA
    accoda<rules::iban::find_iban>,                                      // 3 IBAN
    accoda<rules::email::find_email>,                                    // 4 e-mail
    accoda<rules::email::find_pec>,                                      // 5 PEC
    accoda<rules::telefono::find_telefono_italiano>,                     // 6 phone numbers
    accoda<rules::cap::find_cap>,                                        // 7 CAP
    accoda<rules::carta_credito::find_carta_credito>,                    // 8 payment cards
    accoda<rules::nascita::find_dati_nascita>,                           // 9 birth data
    accoda<rules::documento_identita::find_documento_identita>,          // 10 identity documents
    accoda<rules::relazione::find_relazione>,                            // 11 relationships
    accoda<rules::targa::find_targa>,                                    // 12 vehicle plates
    accoda<rules::tecnici::find_tecnici>,                                // 13 technical identifiers
    accoda<rules::identificativi_persona::find_identificativi_persona>,  // 14 labelled personal identifiers
    // 15 particular and health data (cut at what was found before them)
    accoda_ritagliate<rules::dati_particolari::find_dati_particolari>,
    accoda<rules::via::find_indirizzo>,                    // 16 street addresses
    accoda<rules::nome_introdotto::find_nome_introdotto>,  // 17 introduced names
    // 18 special categories (cut at what was found before them)
    accoda_dopo<rules::categorie_art9::find_categorie_art9>,
    rules::segreti::aggiungi_segreti,  // 19 secrets (work on the list in place)
};

// Identifiers that a line break splits, found again across the break; `risolte` is only read.
RisultatoRegola identificativi_ricuciti(std::string_view testo, const std::vector<DetectedEntity>& risolte) {
  return rules::ricucitura::dati_ricuciti(testo, risolte);
}

// Folding of one character: nullopt copies it, U'\0' removes it, anything else replaces it with
// that ASCII character.
std::optional<char32_t> piegatura(char32_t c) {
  switch (c) {
    case 0x00AD:
    case 0x034F:
    case 0x180E:
    case 0x200B:
    case 0x200C:
    case 0x200D:
    case 0x200E:
    case 0x200F:
    case 0x202A:
    case 0x202B:
    case 0x202C:
    case 0x202D:
    case 0x202E:
    case 0x2060:
    case 0x2061:
    case 0x2062:
    case 0x2063:
    case 0x2064:
    case 0xFEFF:
      return U'\0';
    // Greek capitals that look like Latin ones.
    case 0x0391:
      return U'A';
    case 0x0392:
      return U'B';
    case 0x0395:
      return U'E';
    case 0x0396:
      return U'Z';
    case 0x0397:
      return U'H';
    case 0x0399:
      return U'I';
    case 0x039A:
      return U'K';
    case 0x039C:
      return U'M';
    case 0x039D:
      return U'N';
    case 0x039F:
      return U'O';
    case 0x03A1:
      return U'P';
    case 0x03A4:
      return U'T';
    case 0x03A5:
      return U'Y';
    case 0x03A7:
      return U'X';
    case 0x03BF:
      return U'o';
    // Cyrillic look-alikes.
    case 0x0410:
      return U'A';
    case 0x0412:
      return U'B';
    case 0x0415:
      return U'E';
    case 0x041A:
      return U'K';
    case 0x041C:
      return U'M';
    case 0x041D:
      return U'H';
    case 0x041E:
      return U'O';
    case 0x0420:
      return U'P';
    case 0x0421:
      return U'C';
    case 0x0422:
      return U'T';
    case 0x0425:
      return U'X';
    case 0x0430:
      return U'a';
    case 0x0435:
      return U'e';
    case 0x043E:
      return U'o';
    case 0x0440:
      return U'p';
    case 0x0441:
      return U'c';
    case 0x0445:
      return U'x';
    case 0x0455:
      return U's';
    case 0x0456:
      return U'i';
    case 0x0458:
      return U'j';
    case 0x00A0:
    case 0x2007:
    case 0x2009:
    case 0x202F:
    case 0x3000:
      return U' ';
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
    case 0xFE58:
      return U'-';
    default:
      break;
  }
  if (c >= 0xFF01 && c <= 0xFF5E) return c - 0xFEE0;
  return std::nullopt;
}

// True when folding would remove or replace at least one character.
bool da_piegare(std::string_view testo) {
  for (std::size_t pos = 0; pos < testo.size();) {
    if (static_cast<unsigned char>(testo[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t lunghezza = 0;
    if (piegatura(utf8::decodifica(testo, pos, &lunghezza))) return true;
    pos += lunghezza;
  }
  return false;
}

}  // namespace

TestoNormalizzato normalizza_per_controllo(std::string_view testo) {
  TestoNormalizzato risultato;
  risultato.testo.reserve(testo.size());
  std::size_t copiato_fino = 0;  // the input before it is already in the copy
  std::size_t pos = 0;
  while (pos < testo.size()) {
    // ASCII is never folded.
    if (static_cast<unsigned char>(testo[pos]) < 0x80) {
      ++pos;
      continue;
    }
    std::size_t lunghezza = 0;
    const std::optional<char32_t> piegato = piegatura(utf8::decodifica(testo, pos, &lunghezza));
    if (piegato) {
      risultato.testo.append(testo.substr(copiato_fino, pos - copiato_fino));
      const bool rimosso = *piegato == U'\0';
      risultato.mappa.devia(risultato.testo.size(), pos, lunghezza, rimosso ? 0 : 1);
      if (!rimosso) risultato.testo.push_back(static_cast<char>(*piegato));
      risultato.cambiato = true;
      copiato_fino = pos + lunghezza;
    }
    pos += lunghezza;
  }
  risultato.testo.append(testo.substr(copiato_fino));
  risultato.mappa.chiudi(risultato.testo.size(), testo.size());
  return risultato;
}

std::vector<DetectedEntity> risolvi_sovrapposizioni(std::vector<DetectedEntity> entita) {
  // Ranked through a compact array of keys: a comparator reading the findings themselves
  // jumps across hundreds of MB on a dense text. The index breaks the last tie, which makes the
  // plain sort as stable as a stable one.
  struct Chiave {
    std::size_t lunghezza;
    std::size_t inizio;
    std::size_t indice;
    bool validata;
    std::uint8_t nome;  // rank of the category's name among all names
  };
  static const std::array<std::uint8_t, NUMERO_CATEGORIE> rango_del_nome = [] {
    std::array<std::uint8_t, NUMERO_CATEGORIE> rango{};
    const std::span<const std::string_view> nomi = nomi_categorie();
    for (std::size_t i = 0; i < NUMERO_CATEGORIE; ++i) {
      rango[i] = static_cast<std::uint8_t>(
          std::count_if(nomi.begin(), nomi.end(), [&](std::string_view n) { return n < nomi[i]; }));
    }
    return rango;
  }();
  std::vector<Chiave> chiavi;
  chiavi.reserve(entita.size());
  std::size_t massima_fine = 0;
  bool dritte = true;
  for (std::size_t i = 0; i < entita.size(); ++i) {
    const DetectedEntity& e = entita[i];
    dritte = dritte && e.start <= e.end;
    massima_fine = std::max(massima_fine, e.end);
    chiavi.push_back({e.end - e.start, e.start, i, e.deterministically_validated,
                      rango_del_nome[static_cast<std::size_t>(e.category)]});
  }
  std::sort(chiavi.begin(), chiavi.end(), [](const Chiave& a, const Chiave& b) {
    if (a.validata != b.validata) return a.validata;
    if (a.lunghezza != b.lunghezza) return a.lunghezza > b.lunghezza;
    if (a.inizio != b.inizio) return a.inizio < b.inizio;
    if (a.nome != b.nome) return a.nome < b.nome;
    return a.indice < b.indice;
  });
  // Kept in rank order, as (start, index) so that sorting them by start keeps rank order on ties.
  std::vector<std::pair<std::size_t, std::size_t>> tenute;
  tenute.reserve(chiavi.size());
  const auto scegli = [&](auto& intervalli) {
    for (std::size_t k = 0; k < chiavi.size(); ++k) {
      const Chiave& c = chiavi[k];
      if (intervalli.sovrappone(c.inizio, c.inizio + c.lunghezza)) continue;
      intervalli.aggiungi(c.inizio, c.inizio + c.lunghezza);
      tenute.emplace_back(c.inizio, k);
    }
  };
  // One bit per byte suits spans over a text; far, sparse positions keep the ordered set.
  if (dritte && massima_fine / 64 <= entita.size() + 4096) {
    rules::OccupatiPerByte intervalli(massima_fine);
    scegli(intervalli);
  } else {
    rules::Occupati intervalli;
    scegli(intervalli);
  }
  std::sort(tenute.begin(), tenute.end());
  for (auto& [inizio, posto] : tenute) posto = chiavi[posto].indice;
  chiavi = {};

  // The kept findings are moved to the front in place, so that no second list of findings is
  // ever held: each swap sends the finding it displaces to the slot it frees, and two arrays
  // follow where every finding went.
  std::vector<std::size_t> dove(entita.size());
  std::vector<std::size_t> chi(entita.size());
  std::iota(dove.begin(), dove.end(), std::size_t{0});
  std::iota(chi.begin(), chi.end(), std::size_t{0});
  for (std::size_t k = 0; k < tenute.size(); ++k) {
    const std::size_t voluta = tenute[k].second;
    const std::size_t da = dove[voluta];
    if (da == k) continue;
    std::swap(entita[k], entita[da]);
    const std::size_t spostata = chi[k];
    chi[da] = spostata;
    dove[spostata] = da;
    chi[k] = voluta;
    dove[voluta] = k;
  }
  entita.erase(entita.begin() + static_cast<std::ptrdiff_t>(tenute.size()), entita.end());
  return entita;
}

namespace {

// The sequence on one text, with room made beforehand for `attese` findings (when a run on a
// text much like this one tells how many to expect, the list then never moves to a larger block
// while it grows, which would need the old block and the new at once).
RisultatoRegola sequenza_su_testo(std::string_view testo, std::size_t attese) {
  // The recognisers share one index of the words of the text.
  const rules::prefiltro::AmbitoIndice ambito(testo);
  std::vector<DetectedEntity> trovate;
  trovate.reserve(attese);
  for (const Passo passo : PASSI) {
    if (Esito esito = passo(testo, trovate); !esito) return std::unexpected(std::move(esito.error()));
  }
  // No sort by start first: the ranking breaks its ties on the start, so findings it cannot tell
  // apart start together and a stable sort by start would leave them in the order they came.
  return risolvi_sovrapposizioni(std::move(trovate));
}

}  // namespace

RisultatoRegola scan_deterministic_su_testo(std::string_view testo) {
  return sequenza_su_testo(testo, 0);
}

RisultatoRegola scan_deterministic_regole(std::string_view testo) {
  // Most texts hold nothing to fold; finding that out needs no maps.
  if (!da_piegare(testo)) return scan_deterministic_su_testo(testo);
  RisultatoRegola sul_testo = scan_deterministic_su_testo(testo);
  if (!sul_testo) return sul_testo;
  // The overlaps were removed in place, so the block still has room for every finding made; the
  // folded run needs as much again while this result waits, so it keeps only what it holds, and
  // the folded run starts with room for as many findings as this one made.
  const std::size_t fatte = sul_testo->capacity();
  sul_testo->shrink_to_fit();
  // The folded copy is made once the run on the text is over: the two never need memory at once.
  const TestoNormalizzato piegato = normalizza_per_controllo(testo);
  RisultatoRegola sul_piegato = sequenza_su_testo(piegato.testo, fatte);
  if (!sul_piegato) return sul_piegato;

  std::vector<DetectedEntity>& tutte = *sul_testo;
  // The run on the text is sorted by start: looked up there, only the few findings taken from the
  // folded run need a set of their own.
  const auto nel_testo = [&tutte](std::size_t inizio, std::size_t fine, EntityCategory categoria) {
    auto e = std::lower_bound(tutte.begin(), tutte.end(), inizio,
                              [](const DetectedEntity& t, std::size_t pos) { return t.start < pos; });
    for (; e != tutte.end() && e->start == inizio; ++e) {
      if (e->end == fine && e->category == categoria) return true;
    }
    return false;
  };
  std::set<std::tuple<std::size_t, std::size_t, EntityCategory>> prese;
  std::vector<DetectedEntity> nuove;
  for (DetectedEntity& f : *sul_piegato) {
    const std::size_t inizio = piegato.inizio(f.start);
    std::size_t fine = f.end > f.start ? piegato.fine(f.end - 1) : inizio;
    fine = std::max(fine, inizio);
    const std::string_view scritto = testo.substr(inizio, fine - inizio);
    // The same characters were already seen by the run on the text itself.
    if (scritto == f.original_value) continue;
    if (nel_testo(inizio, fine, f.category) || !prese.emplace(inizio, fine, f.category).second) continue;
    f.original_value = std::string(scritto);
    f.start = inizio;
    f.end = fine;
    nuove.push_back(std::move(f));
  }
  sul_piegato->clear();
  sul_piegato->shrink_to_fit();
  in_coda(tutte, std::move(nuove));
  // As in the single run, the ranking needs no sort by start first.
  return risolvi_sovrapposizioni(std::move(tutte));
}

RisultatoRegola scan_deterministic(std::string_view testo) {
  RisultatoRegola risolte = scan_deterministic_regole(testo);
  if (!risolte) return risolte;
  RisultatoRegola ricucite = identificativi_ricuciti(testo, *risolte);
  if (!ricucite) return ricucite;
  std::vector<DetectedEntity> unite = strutture::integra(testo, std::move(*risolte), std::move(*ricucite));
  return strutture::aggiungi_strutture(testo, std::move(unite));
}

}  // namespace mirvessa::detection
