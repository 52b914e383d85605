/*
 * Builds rule findings and stores them as small records that can be expanded later. `Compatte`
 * keeps the span, number and flags in each record, and the repeated prefix, label and high part of
 * the number in a table the record points to. `intera_da` joins record, table entry and text back
 * into a full finding, so the same text must be passed when expanding. Ids and placeholders come
 * from the same two helpers whether a finding is built directly or from a record. Two small scans
 * for ASCII digits complete the set.
 */
#include "detection/rules/regola.h"

#include <string>
#include <utility>

#include "detection/rules/compatte.h"

namespace mirvessa::detection::rules {

std::string id_di(std::string_view prefisso, std::size_t numero) {
  // Built by hand: this runs once per finding, and two formatting calls were a visible share of a
  // scan with many findings.
  const std::string numero_testo = std::to_string(numero);
  std::string id;
  id.reserve(prefisso.size() + 1 + numero_testo.size());
  id.append(prefisso).append("_").append(numero_testo);
  return id;
}

// The placeholder counts from one while ids count from zero: number 0 with label X gives "[X_1]".
std::string segnaposto_di(std::string_view etichetta, std::size_t numero) {
  const std::string successivo = std::to_string(numero + 1);
  std::string proposta;
  proposta.reserve(etichetta.size() + successivo.size() + 3);
  proposta.append("[").append(etichetta).append("_").append(successivo).append("]");
  return proposta;
}

// The span runs from `inizio` up to but not including `fine`, in bytes of `testo`.
DetectedEntity nuova_regola(std::string_view testo, std::size_t inizio, std::size_t fine,
                            std::string_view prefisso, std::size_t numero, EntityCategory categoria,
                            ConfidenceLevel confidenza, bool validato) {
  DetectedEntity e;
  e.id = id_di(prefisso, numero);
  e.category = categoria;
  e.original_value = std::string(testo.substr(inizio, fine - inizio));
  e.start = inizio;
  e.end = fine;
  e.source = DetectionSource::DeterministicRule;
  e.confidence = confidenza;
  e.deterministically_validated = validato;
  e.review_status = ReviewStatus::Pending;
  e.placeholder = segnaposto_di(placeholder_label(categoria), numero);
  return e;
}

// Must fill the same fields as `nuova_regola`, and `Raccolta::id_compatto` relies on the fixed
// source and status set here. A change to one of them has to be carried to the others.
DetectedEntity intera_da(std::string_view testo, const Compatta& c, const Scrittura& scrittura) {
  DetectedEntity e;
  // The record holds the low 32 bits and the table entry the rest: 4294967301 is stored as base
  // 4294967296 plus 5.
  const std::size_t numero = scrittura.base + c.numero;
  e.id = id_di(scrittura.prefisso, numero);
  e.category = c.categoria;
  e.original_value = std::string(testo.substr(c.inizio, c.fine - c.inizio));
  e.start = c.inizio;
  e.end = c.fine;
  e.source = DetectionSource::DeterministicRule;
  e.confidence = c.confidenza;
  e.deterministically_validated = c.validata;
  e.review_status = ReviewStatus::Pending;
  if (c.con_segnaposto) {
    e.placeholder = segnaposto_di(
        scrittura.etichetta.empty() ? placeholder_label(c.categoria) : std::string_view(scrittura.etichetta),
        numero);
  }
  return e;
}

void Compatte::aggiungi(std::size_t inizio, std::size_t fine, std::string_view prefisso, std::size_t numero,
                        EntityCategory categoria, ConfidenceLevel confidenza, bool validata,
                        std::string_view etichetta) {
  // A recogniser uses one prefix or a few, mostly the same one in a row.
  const std::size_t base = numero & ~std::size_t{UINT32_MAX};
  // The base is part of the match, so numbers on either side of a 32-bit boundary get separate
  // entries even with the same prefix.
  const auto stessa = [&](const Scrittura& s) {
    return s.prefisso == prefisso && s.etichetta == etichetta && s.base == base;
  };
  // The search runs only when the last entry does not fit; the size check covers the empty table.
  if (ultimo_ >= scritture_.size() || !stessa(scritture_[ultimo_])) {
    std::size_t posto = 0;
    while (posto < scritture_.size() && !stessa(scritture_[posto])) ++posto;
    if (posto == scritture_.size())
      scritture_.push_back({std::string(prefisso), std::string(etichetta), base});
    ultimo_ = static_cast<std::uint16_t>(posto);
  }
  elenco_.push_back(Compatta{inizio, fine, static_cast<std::uint32_t>(numero - base), ultimo_, categoria,
                             confidenza, validata, true});
}

// Adds the record as usual, then clears the flag on it, so `intera_da` leaves the placeholder
// unset.
void Compatte::aggiungi_senza_segnaposto(std::size_t inizio, std::size_t fine, std::string_view prefisso,
                                         std::size_t numero, EntityCategory categoria,
                                         ConfidenceLevel confidenza, bool validata) {
  aggiungi(inizio, fine, prefisso, numero, categoria, confidenza, validata);
  elenco_.back().con_segnaposto = false;
}

// The record must come from this object, since its `prefisso` is a place in this table.
DetectedEntity Compatte::intera(std::string_view testo, const Compatta& c) const {
  return intera_da(testo, c, scritture_[c.prefisso]);
}

std::vector<DetectedEntity> Compatte::intere(std::string_view testo) && {
  std::vector<DetectedEntity> tutte;
  tutte.reserve(elenco_.size());
  for (const Compatta& c : elenco_) tutte.push_back(intera(testo, c));
  elenco_ = {};
  return tutte;
}

// Separators and the bytes of multibyte UTF-8 characters are dropped: "12.3-4" gives "1234".
std::string cifre_ascii(std::string_view testo) {
  std::string cifre;
  for (const char c : testo) {
    if (c >= '0' && c <= '9') cifre.push_back(c);
  }
  return cifre;
}

bool ha_cifra_ascii(std::string_view testo) {
  // Blocks with no early exit inside one, which the compiler turns into vector code.
  constexpr std::size_t BLOCCO = 64;
  std::size_t pos = 0;
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    unsigned char cifre = 0;
    for (std::size_t i = 0; i < BLOCCO; ++i) {
      // One unsigned comparison covers both ends of the range: '/' wraps to 255 and ':' gives 10,
      // so neither counts as a digit.
      cifre |= static_cast<unsigned char>(static_cast<unsigned char>(testo[pos + i] - '0') < 10);
    }
    if (cifre != 0) return true;
  }
  // Checks the tail shorter than a block: of 130 bytes, the last 2 are read here.
  for (; pos < testo.size(); ++pos) {
    if (testo[pos] >= '0' && testo[pos] <= '9') return true;
  }
  return false;
}

}  // namespace mirvessa::detection::rules
