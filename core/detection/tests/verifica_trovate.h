// Checks a recogniser's findings against expected spans, with the fields every finding of a
// recogniser must carry: id "<prefix>_<n>" by position, source DeterministicRule, Pending; the
// fields of a phrase finding; and the spans of a pattern's matches, for the walks whose anchored
// search is compared with the free search.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "detection/rules/regola.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::rules::prova {

// The findings in order, each against its expected span with the fields every finding has,
// then against `verifica_una` (the finding, what was expected of it).
template <typename A, typename V>
void verifica_elenco(std::string_view testo, const RisultatoRegola& trovate, const std::vector<A>& attese,
                     std::string_view prefisso, V verifica_una) {
  ASSERT_TRUE(trovate.has_value()) << testo;
  ASSERT_EQ(trovate->size(), attese.size()) << testo;
  for (std::size_t i = 0; i < attese.size(); ++i) {
    const DetectedEntity& e = (*trovate)[i];
    EXPECT_EQ(e.start, attese[i].inizio) << testo;
    EXPECT_EQ(e.end, attese[i].fine) << testo;
    EXPECT_EQ(e.original_value, testo.substr(attese[i].inizio, attese[i].fine - attese[i].inizio));
    EXPECT_EQ(e.id, std::string(prefisso) + "_" + std::to_string(i));
    EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
    EXPECT_EQ(e.review_status, ReviewStatus::Pending);
    verifica_una(e, attese[i], i);
  }
}

struct Attesa {
  std::size_t inizio;
  std::size_t fine;
  bool validata;
};

// One category, High, proposed placeholder "[<label>_<n+1>]" (or none, for recognisers that
// propose no placeholder).
inline void verifica_trovate(std::string_view testo, const RisultatoRegola& trovate,
                             const std::vector<Attesa>& attese, std::string_view prefisso,
                             EntityCategory categoria, bool con_proposta = true) {
  verifica_elenco(
      testo, trovate, attese, prefisso, [&](const DetectedEntity& e, const Attesa& attesa, std::size_t i) {
        EXPECT_EQ(e.deterministically_validated, attesa.validata) << testo;
        if (con_proposta) {
          EXPECT_EQ(e.placeholder,
                    "[" + std::string(placeholder_label(categoria)) + "_" + std::to_string(i + 1) + "]");
        } else {
          EXPECT_FALSE(e.placeholder.has_value()) << testo;
        }
        EXPECT_EQ(e.category, categoria);
        EXPECT_EQ(e.confidence, ConfidenceLevel::High);
      });
}

struct TrovataAttesa {
  std::size_t inizio;
  std::size_t fine;
  EntityCategory categoria;
};

// Categories that may differ, never validated, no proposed placeholder.
inline void verifica_senza_segnaposto(std::string_view testo, const RisultatoRegola& trovate,
                                      const std::vector<TrovataAttesa>& attese, std::string_view prefisso,
                                      ConfidenceLevel confidenza) {
  verifica_elenco(testo, trovate, attese, prefisso,
                  [&](const DetectedEntity& e, const TrovataAttesa& attesa, std::size_t) {
                    EXPECT_EQ(e.category, attesa.categoria) << testo;
                    EXPECT_FALSE(e.placeholder.has_value()) << testo;
                    EXPECT_EQ(e.confidence, confidenza) << testo;
                    EXPECT_FALSE(e.deterministically_validated) << testo;
                  });
}

// A phrase finding: id "<prefix>_<numero>", Medium, not validated, no placeholder, Pending, and a
// value equal to its span of the text.
inline void verifica_frase(std::string_view testo, const DetectedEntity& e, std::string_view prefisso,
                           std::size_t numero) {
  EXPECT_EQ(e.original_value, testo.substr(e.start, e.end - e.start)) << testo;
  EXPECT_EQ(e.id, std::string(prefisso) + "_" + std::to_string(numero)) << testo;
  EXPECT_EQ(e.confidence, ConfidenceLevel::Medium) << testo;
  EXPECT_FALSE(e.deterministically_validated) << testo;
  EXPECT_FALSE(e.placeholder.has_value()) << testo;
  EXPECT_EQ(e.source, DetectionSource::DeterministicRule) << testo;
  EXPECT_EQ(e.review_status, ReviewStatus::Pending) << testo;
}

// Category and value of each finding, in order.
inline std::vector<std::pair<EntityCategory, std::string>> categorie_e_valori(
    const std::vector<DetectedEntity>& trovate) {
  std::vector<std::pair<EntityCategory, std::string>> risultato;
  for (const DetectedEntity& e : trovate) risultato.emplace_back(e.category, e.original_value);
  return risultato;
}

// One finding with every field that may differ within one recogniser's result.
struct AttesaPiena {
  std::size_t inizio;
  std::size_t fine;
  std::string id;
  EntityCategory categoria;
  std::optional<std::string> proposta;
};

// For recognisers whose findings are all High and never validated.
inline void verifica_piena(std::string_view testo, const RisultatoRegola& trovate,
                           const std::vector<AttesaPiena>& attese) {
  ASSERT_TRUE(trovate.has_value()) << testo;
  ASSERT_EQ(trovate->size(), attese.size()) << testo;
  for (std::size_t i = 0; i < attese.size(); ++i) {
    const DetectedEntity& e = (*trovate)[i];
    const AttesaPiena& attesa = attese[i];
    EXPECT_EQ(e.start, attesa.inizio) << testo;
    EXPECT_EQ(e.end, attesa.fine) << testo;
    EXPECT_EQ(e.id, attesa.id) << testo;
    EXPECT_EQ(e.category, attesa.categoria) << testo;
    EXPECT_EQ(e.placeholder, attesa.proposta) << testo;
    EXPECT_EQ(e.original_value, testo.substr(attesa.inizio, attesa.fine - attesa.inizio));
    EXPECT_FALSE(e.deterministically_validated) << testo;
    EXPECT_EQ(e.confidence, ConfidenceLevel::High);
    EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
    EXPECT_EQ(e.review_status, ReviewStatus::Pending);
  }
}

// The spans of the matches, in order.
inline std::vector<std::pair<std::size_t, std::size_t>> estremi(const std::vector<pattern::Match>& trovate) {
  std::vector<std::pair<std::size_t, std::size_t>> risultato;
  for (const pattern::Match& m : trovate) risultato.emplace_back(m.start(), m.end());
  return risultato;
}

// The pattern tried at `posti` (its anchored form `ancorato`) finds what the free search finds.
inline void ai_posti_come_libera(const pattern::Pattern& libero, const pattern::Pattern& ancorato,
                                 const std::string& testo, const std::vector<std::size_t>& posti) {
  auto attese = libero.tutte(testo);
  auto trovate = ancorata::tutte_dove(libero, ancorato, testo, ancorata::dai_posti(posti));
  ASSERT_TRUE(attese && trovate);
  ASSERT_EQ(estremi(*trovate), estremi(*attese)) << testo;
}

}  // namespace mirvessa::detection::rules::prova
