#include <string>

#include <benchmark/benchmark.h>

#include "detection/detection.h"

namespace {

constexpr std::string_view LETTERA = R"(Spett.le Studio Legale Ferraris
Via Garibaldi 12, 20121 Milano

Oggetto: richiesta di rimborso

Gentili signori,

io sottoscritto Mario Rossi, nato a Roma il 10/12/1985, codice fiscale RSSMRA85T10H501O,
residente in Via Roma 1, 00184 Roma, chiedo il rimborso della somma versata.

Vi prego di accreditare l'importo sul conto IBAN IT60 X054 2811 1010 0000 0123 456,
intestato alla ditta Rossi Forniture S.r.l., P.IVA 01234567897.

Per qualsiasi chiarimento potete scrivermi a mario.rossi@example.it oppure chiamarmi
al numero 333 123 4567.

Cordiali saluti,
Mario Rossi

)";

// About 1 MiB of Italian correspondence: the sample letter over and over.
std::string testo_di_un_mebibyte() {
  std::string testo;
  while (testo.size() < 1024 * 1024) testo += LETTERA;
  return testo;
}

void misura_scan(benchmark::State& stato, const std::string& testo) {
  for (auto _ : stato) {
    auto esito = mirvessa::detection::scan_deterministic(testo);
    if (!esito) stato.SkipWithError(esito.error().testo().c_str());
    benchmark::DoNotOptimize(esito);
  }
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations()) *
                          static_cast<std::int64_t>(testo.size()));
}

void BM_ScanDeterministic(benchmark::State& stato) {
  const std::string testo = testo_di_un_mebibyte();
  misura_scan(stato, testo);
}
BENCHMARK(BM_ScanDeterministic)->Unit(benchmark::kMillisecond);

// The same text with no-break spaces, which forces the second run on the folded copy.
void BM_ScanDeterministicConPiegatura(benchmark::State& stato) {
  std::string testo = testo_di_un_mebibyte();
  for (std::size_t pos = testo.find("Roma"); pos != std::string::npos; pos = testo.find("Roma", pos + 2)) {
    testo.replace(pos - 1, 1, "\u00A0");
  }
  misura_scan(stato, testo);
}
BENCHMARK(BM_ScanDeterministicConPiegatura)->Unit(benchmark::kMillisecond);

// About 1 MiB of configuration notes dense with credentials: on every line a labelled password,
// a token and a high-entropy key, all different.
std::string segreti_di_un_mebibyte() {
  constexpr std::string_view ALFABETO = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint32_t stato = 12345;
  const auto casuale = [&](std::size_t lunghezza) {
    std::string token;
    for (std::size_t i = 0; i < lunghezza; ++i) {
      stato = stato * 1103515245u + 12345u;
      token.push_back(ALFABETO[(stato >> 16) % ALFABETO.size()]);
    }
    return token;
  };
  std::string testo;
  for (int riga = 0; testo.size() < 1024 * 1024; ++riga) {
    testo += "server " + std::to_string(riga) + ": password: Segreto" + std::to_string(riga) +
             "! token=" + casuale(24) + " chiave " + casuale(32) + "\n";
  }
  return testo;
}

// The secrets are merged into the other findings of the engine.
void BM_ScanDeterministicDensoDiSegreti(benchmark::State& stato) {
  const std::string testo = segreti_di_un_mebibyte();
  misura_scan(stato, testo);
}
BENCHMARK(BM_ScanDeterministicDensoDiSegreti)->Unit(benchmark::kMillisecond);

}  // namespace
