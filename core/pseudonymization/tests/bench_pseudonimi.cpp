// Pseudonymisation of a contract of 20 and of 400 pages with the findings the rule engine makes in
// it (names, codici fiscali, IBANs, e-mails, phones, addresses): most values are new, so most
// findings ask for a free placeholder. The bytes per second of the two lengths should match.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "contratto_di_prova.h"
#include "detection/da_tabella.h"
#include "pseudonymization/pseudonymize.h"

namespace {

void Pseudonimizza(benchmark::State& stato) {
  const std::string testo = mirvessa::prova::contratto_di_pagine(static_cast<std::size_t>(stato.range(0)));
  const auto trovate = mirvessa::detection::da_tabella::scan_da_tabella(testo);
  if (!trovate) {
    stato.SkipWithError("regole fallite");
    return;
  }
  std::size_t voci = 0;
  for (auto _ : stato) {
    auto protetto = mirvessa::pseudonymization::pseudonymize(testo, *trovate);
    voci = protetto.mapping.mappings.size();
    benchmark::DoNotOptimize(protetto.testo.data());
  }
  stato.counters["trovate"] = static_cast<double>(trovate->size());
  stato.counters["voci"] = static_cast<double>(voci);
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
}
BENCHMARK(Pseudonimizza)->Arg(20)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
