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
#include "prefiltro/prefiltro.h"
#include "rules/cap.h"
#include "rules/carta_credito.h"
#include "rules/dati_particolari.h"
#include "rules/della_scansione.h"
#include "rules/documento_identita.h"
#include "rules/email.h"
#include "rules/iban.h"
#include "rules/identificativi_persona.h"
#include "rules/intervalli.h"
#include "rules/nascita.h"
#include "rules/nome_introdotto.h"
#include "rules/partita_iva.h"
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

using rules::Compatta;
using rules::Compatte;
using rules::Scrittura;

using rules::INTERA;

// A compact record marked `INTERA` stands for a finding of another shape, kept whole beside the
// compact ones: its `numero` is the whole finding's place (a finding held whole takes over a
// hundred bytes, so the places fit the record's 32 bits).
std::uint32_t posto_intero(std::size_t posto) {
  return static_cast<std::uint32_t>(posto);
}

// Up to this many digits a number is written in a buffer of its own.
constexpr std::size_t CIFRE_MASSIME = 20;

std::string_view scritto(std::size_t numero, std::array<char, CIFRE_MASSIME>& buffer) {
  std::size_t pos = buffer.size();
  do {
    buffer[--pos] = static_cast<char>('0' + numero % 10);
    numero /= 10;
  } while (numero > 0);
  return {buffer.data() + pos, buffer.size() - pos};
}

// The findings of one run, step by step: each step appends a list of its own, and the lists are
// merged once, at the end, in the order of the steps. The ids and placeholders of all lists are
// written through one table.
class Raccolta {
 public:
  explicit Raccolta(std::string_view testo) : testo_(testo) {}

  // A step's compact findings, taken over as they are; only their table places are rewritten.
  void aggiungi(Compatte&& nuove) {
    std::vector<std::uint16_t> posti;
    bool uguali = true;
    for (const Scrittura& s : nuove.scritture()) {
      const std::uint16_t posto = posto_di(s);
      uguali = uguali && posto == posti.size();
      posti.push_back(posto);
    }
    std::vector<Compatta> lista = std::move(nuove.elenco());
    if (!uguali) {
      for (Compatta& c : lista) {
        const std::uint16_t nella_lista = c.prefisso;
        c.prefisso = posti[nella_lista];
        if (c.prefisso == INTERA) {
          // The table is full (it never is with the recognisers' handful of prefixes each).
          DetectedEntity e = rules::intera_da(testo_, c, nuove.scritture()[nella_lista]);
          c.numero = posto_intero(intere_.size());
          intere_.push_back(std::move(e));
        }
      }
    }
    liste_.push_back(std::move(lista));
  }

  // The step's findings, made compact; the strings of the finding are freed as it is read.
  void aggiungi(std::vector<DetectedEntity>&& nuove) {
    std::vector<Compatta> lista;
    lista.reserve(nuove.size());
    for (DetectedEntity& e : nuove) lista.push_back(compatta(std::move(e)));
    nuove = {};
    liste_.push_back(std::move(lista));
  }

  // The spans of every finding so far, in list order.
  std::vector<pattern::Intervallo> tratti() const {
    std::vector<pattern::Intervallo> tutti;
    tutti.reserve(numero());
    for (const std::vector<Compatta>& lista : liste_) {
      for (const Compatta& c : lista) tutti.push_back({c.inizio, c.fine});
    }
    return tutti;
  }

  // Drops the findings marked in `tolte` (one flag per finding, in list order).
  void togli(const std::vector<bool>& tolte) {
    std::size_t indice = 0;
    for (std::vector<Compatta>& lista : liste_) {
      std::size_t tenute = 0;
      for (std::size_t i = 0; i < lista.size(); ++i, ++indice) {
        if (tolte[indice]) continue;
        lista[tenute++] = lista[i];
      }
      lista.resize(tenute);
    }
  }

  std::size_t numero() const {
    std::size_t n = 0;
    for (const std::vector<Compatta>& lista : liste_) n += lista.size();
    return n;
  }

  // Every finding in list order, resolved as `risolvi_sovrapposizioni` does; the run's lists are
  // freed.
  TrovateCompatte risolte() &&;

 private:
  std::uint16_t posto_di(const Scrittura& s) {
    if (ultimo_ < scritture_.size() && scritture_[ultimo_] == s) return static_cast<std::uint16_t>(ultimo_);
    for (std::size_t i = 0; i < scritture_.size(); ++i) {
      if (scritture_[i] == s) {
        ultimo_ = i;
        return static_cast<std::uint16_t>(i);
      }
    }
    if (scritture_.size() >= INTERA) return INTERA;
    ultimo_ = scritture_.size();
    scritture_.push_back(s);
    return static_cast<std::uint16_t>(ultimo_);
  }

  Compatta compatta(DetectedEntity&& e) {
    Compatta c{e.start, e.end, 0, INTERA, e.category, e.confidence, e.deterministically_validated, false};
    if (const std::optional<std::pair<std::uint16_t, std::size_t>> id = id_compatto(e); id) {
      c.prefisso = id->first;
      c.numero = static_cast<std::uint32_t>(id->second);  // nine digits at most
      c.con_segnaposto = e.placeholder.has_value();
      return c;
    }
    c.numero = posto_intero(intere_.size());
    intere_.push_back(std::move(e));
    return c;
  }

  // The id's table place and number, when the finding is of the common shape; nullopt otherwise.
  std::optional<std::pair<std::uint16_t, std::size_t>> id_compatto(const DetectedEntity& e) {
    if (e.source != DetectionSource::DeterministicRule || e.review_status != ReviewStatus::Pending) {
      return std::nullopt;
    }
    if (e.start > e.end || e.end > testo_.size() ||
        testo_.substr(e.start, e.end - e.start) != e.original_value) {
      return std::nullopt;
    }
    const std::size_t trattino = e.id.rfind('_');
    if (trattino == std::string::npos || trattino + 1 == e.id.size() || e.id.size() - trattino - 1 > 9) {
      return std::nullopt;
    }
    std::size_t numero = 0;
    for (std::size_t i = trattino + 1; i < e.id.size(); ++i) {
      if (e.id[i] < '0' || e.id[i] > '9') return std::nullopt;
      numero = numero * 10 + static_cast<std::size_t>(e.id[i] - '0');
    }
    std::array<char, CIFRE_MASSIME> buffer;
    if (scritto(numero, buffer) != std::string_view(e.id).substr(trattino + 1)) return std::nullopt;
    if (e.placeholder) {
      const std::string_view segnaposto = *e.placeholder;
      const std::string_view etichetta = placeholder_label(e.category);
      const std::string_view successivo = scritto(numero + 1, buffer);
      if (segnaposto.size() != etichetta.size() + successivo.size() + 3 || segnaposto.front() != '[' ||
          segnaposto.substr(1, etichetta.size()) != etichetta || segnaposto[etichetta.size() + 1] != '_' ||
          segnaposto.substr(etichetta.size() + 2, successivo.size()) != successivo ||
          segnaposto.back() != ']') {
        return std::nullopt;
      }
    }
    const std::uint16_t posto = posto_di(Scrittura{e.id.substr(0, trattino), {}});
    if (posto == INTERA) return std::nullopt;
    return std::pair{posto, numero};
  }

  std::string_view testo_;
  std::vector<std::vector<Compatta>> liste_;
  std::vector<DetectedEntity> intere_;
  std::vector<Scrittura> scritture_;
  std::size_t ultimo_ = 0;
};

// One step of the sequence: runs its recognisers on the text and appends its findings to the
// run's (some steps also read the findings so far).
using Passo = Esito (*)(std::string_view testo, Raccolta& trovate);

template <RisultatoRegola (*trova)(std::string_view)>
Esito accoda(std::string_view testo, Raccolta& trovate) {
  RisultatoRegola nuove = trova(testo);
  if (!nuove) return std::unexpected(std::move(nuove.error()));
  trovate.aggiungi(std::move(*nuove));
  return {};
}

// A recogniser that hands its findings over compact.
template <rules::RisultatoCompatto (*trova)(std::string_view)>
Esito accoda_compatte(std::string_view testo, Raccolta& trovate) {
  rules::RisultatoCompatto nuove = trova(testo);
  if (!nuove) return std::unexpected(std::move(nuove.error()));
  trovate.aggiungi(std::move(*nuove));
  return {};
}

// Phrase findings are cut at the identifiers found before them, which keep their own spans.
template <RisultatoRegola (*trova)(std::string_view)>
Esito accoda_ritagliate(std::string_view testo, Raccolta& trovate) {
  RisultatoRegola nuove = trova(testo);
  if (!nuove) return std::unexpected(std::move(nuove.error()));
  if (nuove->empty()) return {};
  const std::vector<pattern::Intervallo> ostacoli = trovate.tratti();
  trovate.aggiungi(rules::categorie_art9::ritaglia_attorno(std::move(*nuove), std::span(ostacoli), testo));
  return {};
}

// A recogniser that reads the spans of the findings so far (and cuts its own at them).
template <RisultatoRegola (*trova)(std::string_view, std::span<const pattern::Intervallo>)>
Esito accoda_dopo(std::string_view testo, Raccolta& trovate) {
  const std::vector<pattern::Intervallo> prima = trovate.tratti();
  RisultatoRegola nuove = trova(testo, prima);
  if (!nuove) return std::unexpected(std::move(nuove.error()));
  trovate.aggiungi(std::move(*nuove));
  return {};
}

// The secrets remove the findings a certain one overlaps, and are appended after them.
Esito accoda_segreti(std::string_view testo, Raccolta& trovate) {
  auto unite = rules::segreti::unisci_segreti(testo, trovate.tratti());
  if (!unite) return std::unexpected(std::move(unite.error()));
  if (std::find(unite->tolte.begin(), unite->tolte.end(), true) != unite->tolte.end())
    trovate.togli(unite->tolte);
  trovate.aggiungi(std::move(unite->aggiunte));
  return {};
}

// The recognisers in their fixed order. The order is part of the result: the stable sorts keep
// findings that rank equal in the order the steps produced them.
constexpr Passo PASSI[] = {
    accoda_compatte<rules::codice_fiscale::find_codice_fiscale_compatte>,          // 1 codice fiscale
    accoda_compatte<rules::partita_iva::find_partita_iva_compatte>,                // 2 partita IVA
    accoda_compatte<rules::iban::find_iban_compatte>,                              // 3 IBAN
    accoda_compatte<rules::email::find_email_compatte>,                            // 4 e-mail
    accoda_compatte<rules::email::find_pec_compatte>,                              // 5 PEC
    accoda_compatte<rules::telefono::find_telefono_compatte>,                      // 6 phone numbers
    accoda_compatte<rules::cap::find_cap_compatte>,                                // 7 CAP
    accoda_compatte<rules::carta_credito::find_carta_credito_compatte>,            // 8 payment cards
    accoda<rules::nascita::find_dati_nascita>,                                     // 9 birth data
    accoda_compatte<rules::documento_identita::find_documento_identita_compatte>,  // 10 identity documents
    accoda_compatte<rules::relazione::find_relazione_compatte>,                    // 11 relationships
    accoda_compatte<rules::targa::find_targa_compatte>,                            // 12 vehicle plates
    accoda_compatte<rules::tecnici::find_tecnici_compatte>,                        // 13 technical identifiers
    accoda_compatte<rules::identificativi_persona::find_identificativi_persona_compatte>,  // 14 labelled
                                                                                           // personal
                                                                                           // identifiers
    // 15 particular and health data (cut at what was found before them)
    accoda_ritagliate<rules::dati_particolari::find_dati_particolari>,
    accoda<rules::via::find_indirizzo>,                                      // 16 street addresses
    accoda_compatte<rules::nome_introdotto::find_nome_introdotto_compatte>,  // 17 introduced names
    // 18 special categories (cut at what was found before them)
    accoda_dopo<rules::categorie_art9::find_categorie_art9_fuori_da>,
    accoda_segreti,  // 19 secrets (remove what a certain one overlaps)
};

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
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  for (std::size_t pos = 0; pos < testo.size();) {
    if (byte[pos] < 0x80) {
      pos = utf8::fine_ascii(testo, pos + 1);
      continue;
    }
    // U+00C0..U+00FF (the accented letters of Italian, most of its text beyond ASCII) never fold.
    if (byte[pos] == 0xC3 && pos + 1 < testo.size() && utf8::continuazione(byte[pos + 1])) {
      pos += 2;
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

namespace {

// The places of the findings kept by the ranking, in result order: by start, and on a tie in
// rank order. `quanti` findings, read through `di(i)` as (start, end, validated, category).
template <typename Lettura>
std::vector<std::pair<std::size_t, std::size_t>> tenute_in_ordine(std::size_t quanti, Lettura di) {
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
  chiavi.reserve(quanti);
  std::size_t massima_fine = 0;
  bool dritte = true;
  for (std::size_t i = 0; i < quanti; ++i) {
    const auto [inizio, fine, validata, categoria] = di(i);
    dritte = dritte && inizio <= fine;
    massima_fine = std::max(massima_fine, fine);
    chiavi.push_back(
        {fine - inizio, inizio, i, validata, rango_del_nome[static_cast<std::size_t>(categoria)]});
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
  // One bit per byte (two bitmaps, a quarter of a byte per byte of text) suits spans over a text
  // and costs less than the ordered set's node of some 48 bytes per span; far, sparse positions
  // keep the set.
  if (dritte && massima_fine / 64 <= 4 * quanti + 4096) {
    rules::OccupatiPerByte intervalli(massima_fine);
    scegli(intervalli);
  } else {
    rules::Occupati intervalli;
    scegli(intervalli);
  }
  std::sort(tenute.begin(), tenute.end());
  for (auto& [inizio, posto] : tenute) posto = chiavi[posto].indice;
  return tenute;
}

TrovateCompatte Raccolta::risolte() && {
  std::vector<const Compatta*> tutte;
  tutte.reserve(numero());
  for (const std::vector<Compatta>& lista : liste_) {
    for (const Compatta& c : lista) tutte.push_back(&c);
  }
  const std::vector<std::pair<std::size_t, std::size_t>> tenute =
      tenute_in_ordine(tutte.size(), [&](std::size_t i) {
        const Compatta& c = *tutte[i];
        return std::tuple{c.inizio, c.fine, c.validata, c.categoria};
      });
  std::vector<Compatta> elenco;
  elenco.reserve(tenute.size());
  std::vector<DetectedEntity> intere;  // only the kept ones
  for (const auto& [inizio, indice] : tenute) {
    elenco.push_back(*tutte[indice]);
    if (elenco.back().prefisso == INTERA) {
      intere.push_back(std::move(intere_[elenco.back().numero]));
      elenco.back().numero = posto_intero(intere.size() - 1);
    }
  }
  tutte = {};
  liste_ = {};
  intere_ = {};
  return TrovateCompatte(testo_, std::move(elenco), std::move(intere), std::move(scritture_));
}

}  // namespace

std::vector<DetectedEntity> risolvi_sovrapposizioni(std::vector<DetectedEntity> entita) {
  const std::vector<std::pair<std::size_t, std::size_t>> tenute =
      tenute_in_ordine(entita.size(), [&](std::size_t i) {
        const DetectedEntity& e = entita[i];
        return std::tuple{e.start, e.end, e.deterministically_validated, e.category};
      });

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

// The sequence on one text.
std::expected<TrovateCompatte, pattern::PatternError> sequenza_su_testo(std::string_view testo) {
  Raccolta trovate(testo);
  {
    // The recognisers share one index of the words of the text, and what they work out once for
    // all of them; the ranking needs neither.
    const rules::FineDellaScansione fine;
    const prefiltro::AmbitoIndice ambito(testo);
    for (const Passo passo : PASSI) {
      if (Esito esito = passo(testo, trovate); !esito) return std::unexpected(std::move(esito.error()));
    }
  }
  // No sort by start first: the ranking breaks its ties on the start, so findings it cannot tell
  // apart start together and a stable sort by start would leave them in the order they came.
  return std::move(trovate).risolte();
}

}  // namespace

TrovateCompatte::TrovateCompatte(std::vector<DetectedEntity> intere) : intere_(std::move(intere)) {
  elenco_.reserve(intere_.size());
  for (std::size_t i = 0; i < intere_.size(); ++i) {
    const DetectedEntity& e = intere_[i];
    elenco_.push_back(Compatta{e.start, e.end, posto_intero(i), INTERA, e.category, e.confidence,
                               e.deterministically_validated, e.placeholder.has_value()});
  }
}

TrovateCompatte::TrovateCompatte(std::string_view testo, std::vector<rules::Compatta> elenco,
                                 std::vector<DetectedEntity> intere, std::vector<rules::Scrittura> scritture)
    : testo_(testo),
      elenco_(std::move(elenco)),
      intere_(std::move(intere)),
      scritture_(std::move(scritture)) {}

DetectedEntity TrovateCompatte::operator[](std::size_t i) const {
  const Compatta& c = elenco_[i];
  if (c.prefisso == INTERA) return intere_[c.numero];
  return rules::intera_da(testo_, c, scritture_[c.prefisso]);
}

std::vector<DetectedEntity> TrovateCompatte::intere() && {
  std::vector<DetectedEntity> tutte;
  tutte.reserve(elenco_.size());
  for (const Compatta& c : elenco_) {
    if (c.prefisso == INTERA) {
      tutte.push_back(std::move(intere_[c.numero]));
    } else {
      tutte.push_back(rules::intera_da(testo_, c, scritture_[c.prefisso]));
    }
  }
  elenco_ = {};
  intere_ = {};
  return tutte;
}

TrovateCompatte TrovateCompatte::unite_a(std::vector<DetectedEntity> altre) && {
  for (DetectedEntity& e : altre) {
    elenco_.push_back(Compatta{e.start, e.end, posto_intero(intere_.size()), INTERA, e.category, e.confidence,
                               e.deterministically_validated, e.placeholder.has_value()});
    intere_.push_back(std::move(e));
  }
  altre = {};
  const std::vector<std::pair<std::size_t, std::size_t>> tenute =
      tenute_in_ordine(elenco_.size(), [&](std::size_t i) {
        const Compatta& c = elenco_[i];
        return std::tuple{c.inizio, c.fine, c.validata, c.categoria};
      });
  std::vector<Compatta> elenco;
  elenco.reserve(tenute.size());
  std::vector<DetectedEntity> intere;  // only the kept ones
  for (const auto& [inizio, indice] : tenute) {
    elenco.push_back(elenco_[indice]);
    if (elenco.back().prefisso == INTERA) {
      intere.push_back(std::move(intere_[elenco.back().numero]));
      elenco.back().numero = posto_intero(intere.size() - 1);
    }
  }
  elenco_ = {};
  intere_ = {};
  return TrovateCompatte(testo_, std::move(elenco), std::move(intere), std::move(scritture_));
}

namespace {

// The run on the text and the run on its folded copy, merged: a finding of the folded copy is
// taken, mapped back onto the text, only where the run on the text did not see the same
// characters. Both runs stay compact; only the findings taken are built whole.
std::expected<TrovateCompatte, pattern::PatternError> sequenza_con_piegatura(std::string_view testo) {
  auto sul_testo = sequenza_su_testo(testo);
  if (!sul_testo) return sul_testo;
  std::vector<DetectedEntity> nuove;
  {
    // The folded copy is made once the run on the text is over: the two never need memory at once.
    const TestoNormalizzato piegato = normalizza_per_controllo(testo);
    auto sul_piegato = sequenza_su_testo(piegato.testo);
    if (!sul_piegato) return sul_piegato;
    // The run on the text is sorted by start: looked up there, only the few findings taken from
    // the folded run need a set of their own.
    const std::span<const Compatta> del_testo = sul_testo->elenco();
    const auto nel_testo = [del_testo](std::size_t inizio, std::size_t fine, EntityCategory categoria) {
      auto c = std::lower_bound(del_testo.begin(), del_testo.end(), inizio,
                                [](const Compatta& t, std::size_t pos) { return t.inizio < pos; });
      for (; c != del_testo.end() && c->inizio == inizio; ++c) {
        if (c->fine == fine && c->categoria == categoria) return true;
      }
      return false;
    };
    std::set<std::tuple<std::size_t, std::size_t, EntityCategory>> prese;
    const std::span<const Compatta> piegate = sul_piegato->elenco();
    for (std::size_t i = 0; i < piegate.size(); ++i) {
      const Compatta& c = piegate[i];
      const std::size_t inizio = piegato.inizio(c.inizio);
      std::size_t fine = c.fine > c.inizio ? piegato.fine(c.fine - 1) : inizio;
      fine = std::max(fine, inizio);
      const std::string_view scritto = testo.substr(inizio, fine - inizio);
      // A compact finding's value is the folded text over its span; one held whole has its own.
      std::optional<DetectedEntity> intera;
      std::string_view valore;
      if (c.prefisso == INTERA) {
        intera = (*sul_piegato)[i];
        valore = intera->original_value;
      } else {
        valore = std::string_view(piegato.testo).substr(c.inizio, c.fine - c.inizio);
      }
      // The same characters were already seen by the run on the text itself.
      if (scritto == valore) continue;
      if (nel_testo(inizio, fine, c.categoria) || !prese.emplace(inizio, fine, c.categoria).second) continue;
      DetectedEntity f = intera ? std::move(*intera) : (*sul_piegato)[i];
      f.original_value = std::string(scritto);
      f.start = inizio;
      f.end = fine;
      nuove.push_back(std::move(f));
    }
  }
  // As in the single run, the ranking needs no sort by start first.
  return std::move(*sul_testo).unite_a(std::move(nuove));
}

// Most texts hold nothing to fold; finding that out needs no maps.
std::expected<TrovateCompatte, pattern::PatternError> sequenza_completa(std::string_view testo) {
  return da_piegare(testo) ? sequenza_con_piegatura(testo) : sequenza_su_testo(testo);
}

}  // namespace

RisultatoRegola scan_deterministic_su_testo(std::string_view testo) {
  auto risolte = sequenza_su_testo(testo);
  if (!risolte) return std::unexpected(std::move(risolte.error()));
  return std::move(*risolte).intere();
}

RisultatoRegola scan_deterministic_regole(std::string_view testo) {
  auto risolte = sequenza_completa(testo);
  if (!risolte) return std::unexpected(std::move(risolte.error()));
  return std::move(*risolte).intere();
}

std::expected<TrovateCompatte, pattern::PatternError> scan_deterministic_compatte(std::string_view testo) {
  auto risolte = sequenza_completa(testo);
  if (!risolte) return risolte;
  // Stitching and structures mostly find nothing: then the findings stay compact, as they are.
  RisultatoRegola ricucite = rules::ricucitura::dati_ricuciti_compatte(testo, risolte->elenco());
  if (!ricucite) return std::unexpected(std::move(ricucite.error()));
  if (!ricucite->empty()) {
    std::vector<DetectedEntity> unite =
        strutture::integra(testo, std::move(*risolte).intere(), std::move(*ricucite));
    RisultatoRegola completa = strutture::aggiungi_strutture(testo, std::move(unite));
    if (!completa) return std::unexpected(std::move(completa.error()));
    return TrovateCompatte(std::move(*completa));
  }
  auto strutture = strutture::strutture_del_testo(testo);
  if (!strutture) return std::unexpected(std::move(strutture.error()));
  if (strutture->trovate.empty() && strutture->etichette.empty()) return risolte;
  RisultatoRegola completa =
      strutture::aggiungi_strutture(testo, std::move(*risolte).intere(), std::move(*strutture));
  if (!completa) return std::unexpected(std::move(completa.error()));
  return TrovateCompatte(std::move(*completa));
}

RisultatoRegola scan_deterministic(std::string_view testo) {
  auto trovate = scan_deterministic_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere();
}

}  // namespace mirvessa::detection
