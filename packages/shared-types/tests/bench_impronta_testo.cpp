/*
 * Measures the throughput of `impronta_testo` on 1 MiB of repeated Italian text, built outside the
 * timed loop.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "shared_types/copertura.h"

namespace {

void bench_impronta_testo(benchmark::State& state) {
  std::string testo;
  const std::string riga =
      "Il sottoscritto Mario Rossi, codice fiscale RSSMRA85T10H501O, residente a Roma.\n";
  while (testo.size() < (1u << 20)) testo += riga;
  // The last 80-byte line overshoots 1 MiB, so the excess is cut off.
  testo.resize(1u << 20);
  for (auto _ : state) benchmark::DoNotOptimize(mirvessa::copertura::impronta_testo(testo));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(testo.size()));
}
BENCHMARK(bench_impronta_testo);

}  // namespace
