// The leak scan of a protected text with the real rule engine, and the scanner's own passes alone
// (an engine that finds nothing), over generated correspondence with placeholders, addresses,
// numbers and tokens every few hundred bytes.
#include <benchmark/benchmark.h>

#include <string>

#include "leak_scanner/argomenti.h"
#include "leak_scanner/leak_scanner.h"

namespace {

std::string testo_protetto(std::size_t byte) {
  static constexpr std::string_view RIGHE[] = {
      "Gentile [PERSONA_1], come concordato con l'ufficio di [CITTA_2] le invio il riepilogo della pratica. ",
      "Il server 10.0.0.12 risponde di nuovo; il numero di protocollo resta 20240017 come da nostra nota. ",
      "La chiave token: A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8S9t0 va revocata; scriva a [EMAIL_3] entro "
      "lunedì. ",
      "Nella riunione si è parlato del referto e del [persona_4] citato nel verbale [1] della seduta. ",
      "Cordiali saluti e buon lavoro a tutta la squadra, con l'augurio di una settimana più tranquilla. ",
  };
  std::string testo;
  for (std::size_t i = 0; testo.size() < byte; ++i) testo += RIGHE[i % std::size(RIGHE)];
  return testo;
}

void ScansioneCompleta(benchmark::State& stato) {
  const std::string testo = testo_protetto(static_cast<std::size_t>(stato.range(0)));
  for (auto _ : stato) benchmark::DoNotOptimize(mirvessa::leak_scanner::scan_before_export(testo));
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
}
BENCHMARK(ScansioneCompleta)->Arg(64 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void PassateProprie(benchmark::State& stato) {
  const std::string testo = testo_protetto(static_cast<std::size_t>(stato.range(0)));
  const mirvessa::leak_scanner::MotoreRegole vuoto = [](std::string_view) {
    return mirvessa::detection::rules::RisultatoRegola(std::vector<mirvessa::DetectedEntity>{});
  };
  for (auto _ : stato) benchmark::DoNotOptimize(mirvessa::leak_scanner::scan_before_export(testo, vuoto));
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
}
BENCHMARK(PassateProprie)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void Argomenti(benchmark::State& stato) {
  const std::string testo = testo_protetto(static_cast<std::size_t>(stato.range(0)));
  for (auto _ : stato)
    benchmark::DoNotOptimize(mirvessa::leak_scanner::argomenti::argomenti_particolari(testo));
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
}
BENCHMARK(Argomenti)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
