/*
 * Two table-driven tests over the result of a scan. The first feeds findings into a LeakScanResult
 * through aggiungi and blocca, then checks the overall severity, the blocking flag and every
 * stored finding. The second moves such a result into a LeakScanSummary together with topics and a
 * flag, and checks which reason for re-reading comes out.
 */
#include "leak_scanner/verdetto.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvessa::leak_scanner {
namespace {

ResidualFinding trovato(Severita severita, std::size_t inizio = 0) {
  return {"IndirizzoIP", "10.0.0.1", {inizio, inizio + 8}, severita};
}

// Findings added and raised in any order: the result weighs as its heaviest finding, and blocks
// exactly when that is Blocco.
TEST(RisultatoDellaScansione, LaSeveritaSegueIRitrovamenti) {
  struct Caso {
    const char* nome;
    std::vector<Severita> aggiunti;
    std::optional<std::size_t> bloccato;  // the finding raised after the additions
    Severita massima;
  };
  const Caso casi[] = {
      {"nessuno", {}, std::nullopt, Severita::Nessuna},
      {"un avviso", {Severita::Avviso}, std::nullopt, Severita::Avviso},
      {"un blocco dopo un avviso", {Severita::Avviso, Severita::Blocco}, std::nullopt, Severita::Blocco},
      {"un avviso dopo un blocco", {Severita::Blocco, Severita::Avviso}, std::nullopt, Severita::Blocco},
      {"un avviso alzato", {Severita::Avviso, Severita::Avviso}, 1, Severita::Blocco},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    LeakScanResult risultato;
    for (std::size_t i = 0; i < caso.aggiunti.size(); ++i) risultato.aggiungi(trovato(caso.aggiunti[i], i));
    if (caso.bloccato) risultato.blocca(*caso.bloccato);
    EXPECT_EQ(risultato.max_severity(), caso.massima);
    EXPECT_EQ(risultato.blocking(), caso.massima == Severita::Blocco);
    // An ASSERT, since the loop below indexes findings() and must not run past a shorter list.
    ASSERT_EQ(risultato.findings().size(), caso.aggiunti.size());
    for (std::size_t i = 0; i < caso.aggiunti.size(); ++i) {
      // An empty optional equals no index, so without a raised finding each one must keep the
      // severity it was added with.
      const Severita attesa = caso.bloccato == i ? Severita::Blocco : caso.aggiunti[i];
      EXPECT_EQ(risultato.findings()[i], trovato(attesa, i));
    }
  }
}

TEST(Verdetto, MotivoDellaRevisione) {
  struct Caso {
    std::optional<Severita> trovato;  // one finding of this severity, or none
    std::vector<std::string> argomenti;
    bool quando_serve;
    std::optional<MotivoRevisione> motivo;
  };
  using M = MotivoRevisione;
  // The rows fix a precedence: Blocco gives no reason, then topics win, then a false quando_serve
  // gives Politica, and only then does an Avviso give RischioMedio.
  const Caso casi[] = {
      {std::nullopt, {}, true, std::nullopt},
      {std::nullopt, {}, false, M::Politica},
      {std::nullopt, {"salute"}, true, M::Argomenti},
      {Severita::Avviso, {}, true, M::RischioMedio},
      {Severita::Avviso, {}, false, M::Politica},
      {Severita::Avviso, {"salute"}, false, M::Argomenti},
      // A blocked text needs no re-reading, whatever else holds.
      {Severita::Blocco, {"salute"}, false, std::nullopt},
      {Severita::Blocco, {}, true, std::nullopt},
  };
  for (const Caso& caso : casi) {
    LeakScanResult risultato;
    // Two entities against at most one finding, so residual_count() cannot pass by counting
    // findings.
    risultato.entities.resize(2);
    if (caso.trovato) risultato.aggiungi(trovato(*caso.trovato));
    // The result is moved from here, so the checks below read only the summary and the case.
    const LeakScanSummary verdetto(std::move(risultato), caso.argomenti, caso.quando_serve);
    const Severita rischio = caso.trovato.value_or(Severita::Nessuna);
    const std::string traccia = std::string(nome_severita(rischio)) + " " + std::to_string(caso.quando_serve);
    EXPECT_EQ(verdetto.motivo_revisione(), caso.motivo) << traccia;
    EXPECT_EQ(verdetto.revisione_obbligatoria(), caso.motivo.has_value()) << traccia;
    EXPECT_EQ(verdetto.risk(), rischio) << traccia;
    EXPECT_EQ(verdetto.blocked(), rischio == Severita::Blocco) << traccia;
    EXPECT_EQ(verdetto.argomenti_particolari(), caso.argomenti) << traccia;
    EXPECT_EQ(verdetto.residual_count(), 2u);
    EXPECT_EQ(verdetto.findings_count(), verdetto.findings().size());
  }
}

}  // namespace
}  // namespace mirvessa::leak_scanner
