// The findings of one run collected compact, and the compact findings of a scan.
#include "rules/raccolta.h"

#include <algorithm>
#include <array>
#include <string>
#include <tuple>

#include "rules/sovrapposizioni.h"

namespace mirvessa::detection::rules {

namespace {

// Up to this many digits a number is written in a buffer of its own.
constexpr std::size_t CIFRE_MASSIME = 20;

// Fills the buffer from its end backwards, so 407 lands in the last three characters and the view
// starts at the 4. The do-while still writes one digit for zero. The view points into the buffer
// and holds only until the next call with the same one.
std::string_view scritto(std::size_t numero, std::array<char, CIFRE_MASSIME>& buffer) {
  std::size_t pos = buffer.size();
  do {
    buffer[--pos] = static_cast<char>('0' + numero % 10);
    numero /= 10;
  } while (numero > 0);
  return {buffer.data() + pos, buffer.size() - pos};
}

}  // namespace

// Maps each place in the step's table to its place in the shared one through `posti`. If the
// shared table holds only B and the step brings A and B, `posti` is {1, 0}: A is appended at place
// 1 and B is found at 0. When every place maps to itself, the records go in without being touched.
void Raccolta::aggiungi(Compatte&& nuove) {
  std::vector<std::uint16_t> posti;
  bool uguali = true;
  for (const Scrittura& s : nuove.scritture()) {
    const std::uint16_t posto = posto_di(s);
    uguali = uguali && posto == posti.size();
    posti.push_back(posto);
  }
  // Takes only the records; the step's table is still read below when a finding has to be rebuilt
  // whole.
  std::vector<Compatta> lista = std::move(nuove.elenco());
  if (!uguali) {
    for (Compatta& c : lista) {
      // The old place must be kept: `prefisso` is overwritten next, and the step's own table is
      // indexed by the old value.
      const std::uint16_t nella_lista = c.prefisso;
      c.prefisso = posti[nella_lista];
      if (c.prefisso == INTERA) {
        // The table is full (it never is with the recognisers' handful of prefixes each).
        DetectedEntity e = rules::intera_da(testo_, c, nuove.scritture()[nella_lista]);
        // Overwritten only after `intera_da` has read the old number to rebuild the id.
        c.numero = posto_intero(intere_.size());
        intere_.push_back(std::move(e));
      }
    }
  }
  liste_.push_back(std::move(lista));
}

void Raccolta::aggiungi(std::vector<DetectedEntity>&& nuove) {
  std::vector<Compatta> lista;
  lista.reserve(nuove.size());
  for (DetectedEntity& e : nuove) lista.push_back(compatta(std::move(e)));
  nuove = {};
  liste_.push_back(std::move(lista));
}

std::vector<pattern::Intervallo> Raccolta::tratti() const {
  std::vector<pattern::Intervallo> tutti;
  tutti.reserve(numero());
  for (const std::vector<Compatta>& lista : liste_) {
    for (const Compatta& c : lista) tutti.push_back({c.inizio, c.fine});
  }
  return tutti;
}

// One index runs across all lists, so the flags line up with the output of `tratti` as long as no
// step adds findings in between; `tolte` needs at least `numero()` flags. Kept records slide
// forward in place: with flags 0, 1, 0 the third record moves to slot 1 and the list shrinks to
// two. Whole findings of dropped records stay in `intere_`, so the places of the others remain
// right.
void Raccolta::togli(const std::vector<bool>& tolte) {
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

std::size_t Raccolta::numero() const {
  std::size_t n = 0;
  for (const std::vector<Compatta>& lista : liste_) n += lista.size();
  return n;
}

// Tries the last place used first, then searches the table, then appends. The size check covers
// the empty table, where `ultimo_` is already 0. Places stop at `INTERA` - 1, because `INTERA`
// itself is the mark for a whole finding and is returned when no room is left.
std::uint16_t Raccolta::posto_di(const Scrittura& s) {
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

// Starts from a record marked whole and turns it compact only if `id_compatto` accepts the
// finding. That check only reads `e`, so its strings are still there to be moved into `intere_`
// when it refuses.
Compatta Raccolta::compatta(DetectedEntity&& e) {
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

// Accepts a finding only if `intera_da` would rebuild the same source, status, text, id and
// placeholder from the record; otherwise the finding must stay whole, or those details would be
// lost.
std::optional<std::pair<std::uint16_t, std::size_t>> Raccolta::id_compatto(const DetectedEntity& e) {
  if (e.source != DetectionSource::DeterministicRule || e.review_status != ReviewStatus::Pending) {
    return std::nullopt;
  }
  // The bounds come first: with start past end the subtraction would wrap round, and `substr`
  // throws on a start past the end of the text.
  if (e.start > e.end || e.end > testo_.size() ||
      testo_.substr(e.start, e.end - e.start) != e.original_value) {
    return std::nullopt;
  }
  // Splits at the last underscore, so a prefix may contain others: "a_b_12" gives "a_b" and 12.
  // Nine digits at most keep the number within the record's 32 bits.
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
  // Writing the number back catches leading zeros: "x_007" reads as 7, which would be rebuilt as
  // "x_7".
  if (scritto(numero, buffer) != std::string_view(e.id).substr(trattino + 1)) return std::nullopt;
  if (e.placeholder) {
    const std::string_view segnaposto = *e.placeholder;
    const std::string_view etichetta = placeholder_label(e.category);
    // Placeholders count one ahead of ids, so an id ending in _4 needs a placeholder ending in
    // _5]. Reusing the buffer is fine here, as the earlier view has already been compared.
    const std::string_view successivo = scritto(numero + 1, buffer);
    // The 3 stands for the two brackets and the underscore. Checking the length first keeps the
    // positions read after it inside the string.
    if (segnaposto.size() != etichetta.size() + successivo.size() + 3 || segnaposto.front() != '[' ||
        segnaposto.substr(1, etichetta.size()) != etichetta || segnaposto[etichetta.size() + 1] != '_' ||
        segnaposto.substr(etichetta.size() + 2, successivo.size()) != successivo ||
        segnaposto.back() != ']') {
      return std::nullopt;
    }
  }
  // Done last, so a refused finding leaves no entry in the shared table. The label is left empty,
  // which makes `intera_da` use the label of the category.
  const std::uint16_t posto = posto_di(Scrittura{e.id.substr(0, trattino), {}});
  if (posto == INTERA) return std::nullopt;
  return std::pair{posto, numero};
}

// Works on pointers into `liste_`, which must not change until the kept records are copied out.
// The second value of each pair in `tenute` is the index into `tutte`.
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
      // Kept whole findings move to a new list and their records are renumbered: if places 5 and 2
      // are kept in that order, they become 0 and 1.
      intere.push_back(std::move(intere_[elenco.back().numero]));
      elenco.back().numero = posto_intero(intere.size() - 1);
    }
  }
  tutte = {};
  liste_ = {};
  intere_ = {};
  // The table passes over complete, even with entries no longer used, so `prefisso` needs no
  // rewriting.
  return TrovateCompatte(testo_, std::move(elenco), std::move(intere), std::move(scritture_));
}

}  // namespace mirvessa::detection::rules

namespace mirvessa::detection {

using rules::Compatta;
using rules::INTERA;
using rules::posto_intero;
using rules::tenute_in_ordine;

// Record i points to whole finding i. The loop reads the member, since the parameter has already
// been moved from.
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

// Builds or copies a finding on each call, so callers in a loop should keep the result; `i` must
// be below the number of records.
DetectedEntity TrovateCompatte::operator[](std::size_t i) const {
  const Compatta& c = elenco_[i];
  if (c.prefisso == INTERA) return intere_[c.numero];
  return rules::intera_da(testo_, c, scritture_[c.prefisso]);
}

// Each whole finding belongs to one record, so it can be moved out instead of copied.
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

// Appends the others as whole findings, then resolves overlaps over both sets together, so an
// added finding can displace an earlier one or be displaced.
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
      // Places are renumbered as in `Raccolta::risolte`, because dropped findings leave gaps in
      // the old list.
      elenco.back().numero = posto_intero(intere.size() - 1);
    }
  }
  elenco_ = {};
  intere_ = {};
  return TrovateCompatte(testo_, std::move(elenco), std::move(intere), std::move(scritture_));
}

}  // namespace mirvessa::detection
