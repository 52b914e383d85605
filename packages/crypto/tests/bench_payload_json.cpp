// Reading a 10 MB encrypted payload in its JSON form (one number per byte). Reports the text's
// size and the process's peak resident memory (getrusage) after the reads, both in MB.
#include <sys/resource.h>

#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "crypto/payload_json.h"

namespace {

constexpr std::size_t BYTE_CIFRATI = 10'000'000;

std::string testo_payload() {
  std::string testo;
  testo.reserve(BYTE_CIFRATI * 4 + 100);
  testo += R"({"ciphertext":[)";
  std::uint32_t stato = 12345;
  for (std::size_t i = 0; i < BYTE_CIFRATI; ++i) {
    stato = stato * 1664525u + 1013904223u;  // any spread of byte values will do
    if (i) testo += ',';
    testo += std::to_string(stato >> 24);
  }
  testo += R"(],"nonce":[0,1,2,3,4,5,6,7,8,9,10,11]})";
  return testo;
}

double picco_mb() {
  rusage uso{};
  ::getrusage(RUSAGE_SELF, &uso);
  return static_cast<double>(uso.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
}

void BM_LeggiPayloadJson(benchmark::State& stato) {
  const std::string testo = testo_payload();
  const double prima = picco_mb();
  for (auto _ : stato) {
    auto letto = mirvessa::crypto::leggi_encrypted_payload(testo);
    if (!letto || letto->ciphertext.size() != BYTE_CIFRATI) stato.SkipWithError("lettura fallita");
    benchmark::DoNotOptimize(letto);
  }
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
  stato.counters["testo_MB"] = static_cast<double>(testo.size()) / (1024.0 * 1024.0);
  stato.counters["picco_prima_MB"] = prima;
  stato.counters["picco_MB"] = picco_mb();
}
BENCHMARK(BM_LeggiPayloadJson)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
