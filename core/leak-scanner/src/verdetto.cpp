/*
 * Turns a finished scan into a verdict: the constructor takes over the result, counts its
 * entities, settles the reason for a re-reading and then frees the entities, so that only their
 * number stays.
 */
#include "leak_scanner/verdetto.h"

#include <utility>

namespace mirvessa::leak_scanner {

namespace {

std::optional<MotivoRevisione> motivo(const LeakScanResult& risultato, bool argomenti, bool quando_serve) {
  if (risultato.blocking()) return std::nullopt;
  if (argomenti) return MotivoRevisione::Argomenti;
  if (!quando_serve) return MotivoRevisione::Politica;
  if (risultato.max_severity() == Severita::Avviso) return MotivoRevisione::RischioMedio;
  // Reached only under "quando_serve", with no topics and no findings.
  return std::nullopt;
}

}  // namespace

std::string_view nome_motivo(MotivoRevisione motivo) {
  switch (motivo) {
    case MotivoRevisione::Argomenti:
      return "argomenti";
    case MotivoRevisione::Politica:
      return "politica";
    case MotivoRevisione::RischioMedio:
      break;
  }
  return "rischio_medio";
}

// Members are initialised in the order the class declares them, and the count and the reason read
// the members, not the parameters, which have been moved from by then.
LeakScanSummary::LeakScanSummary(LeakScanResult risultato, std::vector<std::string> argomenti_particolari,
                                 bool quando_serve)
    : risultato_(std::move(risultato)),
      residual_count_(risultato_.entities.size()),
      argomenti_particolari_(std::move(argomenti_particolari)),
      motivo_revisione_(motivo(risultato_, !argomenti_particolari_.empty(), quando_serve)) {
  // Assigning an empty list would keep the capacity.
  std::vector<DetectedEntity>().swap(risultato_.entities);
}

}  // namespace mirvessa::leak_scanner
