// The compact writers on the answers the dispatcher writes most: many small findings, and one
// document-sized text. Argument 0: `scrivi` (the library's writer), 1: `scrivi_a_misura`.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "shared_types/json.h"

namespace {

using mirvessa::json::Ordinato;

// 100000 findings as a command's answer holds them.
Ordinato trovate() {
  Ordinato lista = Ordinato::array();
  for (int i = 0; i < 100000; ++i) {
    lista.push_back(Ordinato{{"category", "NomeCompleto"},
                             {"value", fmt::format("Mario Rossì {}", i)},
                             {"start", 33 * i},
                             {"end", 33 * i + 11},
                             {"severity", "Medio"},
                             {"score", i / 7.0}});
  }
  return Ordinato{{"blocked", false}, {"findings_count", 100000}, {"findings", std::move(lista)}};
}

// A document of 8 MiB, its lines with accented letters, quotes and tabs.
Ordinato documento() {
  std::string testo;
  const std::string riga = "Il sottoscritto Mario Rossi, nato a Forlì, dichiara \"quanto segue\":\tè così.\n";
  while (testo.size() < (8u << 20)) testo += riga;
  return Ordinato{{"text", std::move(testo)}, {"pages", 400}};
}

void misura(benchmark::State& state, const Ordinato& valore) {
  std::size_t byte = 0;
  for (auto _ : state) {
    const std::string testo =
        state.range(0) == 0 ? mirvessa::json::scrivi(valore) : mirvessa::json::scrivi_a_misura(valore);
    byte = testo.size();
    benchmark::DoNotOptimize(testo.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(byte));
}

void bench_scrittura_trovate(benchmark::State& state) {
  static const Ordinato valore = trovate();
  misura(state, valore);
}
BENCHMARK(bench_scrittura_trovate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void bench_scrittura_documento(benchmark::State& state) {
  static const Ordinato valore = documento();
  misura(state, valore);
}
BENCHMARK(bench_scrittura_documento)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
