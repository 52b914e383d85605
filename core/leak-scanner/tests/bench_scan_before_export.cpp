// The leak scan of a protected text with the real rule engine, and the scanner's own passes alone
// (an engine that finds nothing), over generated correspondence with placeholders, addresses,
// numbers and tokens every few hundred bytes; and the leak scan of a text the engine protected
// itself, beside the engine's own scan of it.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "contratto_di_prova.h"
#include "detection/detection.h"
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

// Twenty pages (about 60 KB) of dense correspondence, each finding of the engine replaced by its
// placeholder, as the program protects a text before it leaves.
std::string testo_protetto_dal_motore() {
  constexpr std::string_view FRASI[] = {
      "la pratica resta aperta presso l'ufficio fino alla firma del contratto. ",
      "Il Sig. Luigi Bianchi (C.F. BNCLGU70A01H501X) chiede copia del documento. ",
      "scrivere a giulia.verdi@example.com oppure chiamare il 347 765 4321. ",
      "residente in Corso Vittorio Emanuele 45, 10121 Torino, ",
      "il pagamento sul conto IT60X0542811101000000123456 entro trenta giorni. ",
      "come previsto dall'articolo 7 del regolamento, la domanda va inviata entro lunedì. ",
      "io sottoscritta Anna Verdi, nata a Napoli il 03/04/1972, codice fiscale VRDNNA72D43F839X, ",
      "chiedo l'accredito sul conto IBAN IT60 X054 2811 1010 0000 0123 456 della ditta, P.IVA 01234567897. ",
      "Cordiali saluti, Studio Legale Ferraris, Via Garibaldi 12, 20121 Milano. ",
  };
  std::mt19937 caso(20261216);
  std::string testo;
  std::size_t colonna = 0;
  while (testo.size() < 20 * 3000) {
    for (const char c : FRASI[caso() % std::size(FRASI)]) {
      // Wrapped at 78 columns, as extracted documents are.
      if (c == ' ' && colonna > 70) {
        testo += '\n';
        colonna = 0;
      } else {
        testo += c;
        ++colonna;
      }
    }
  }
  auto trovate = mirvessa::detection::scan_deterministic(testo);
  if (!trovate) return testo;
  std::string protetto;
  std::size_t copiato = 0;
  for (const mirvessa::DetectedEntity& e : *trovate) {
    if (e.start < copiato) continue;
    protetto.append(testo, copiato, e.start - copiato);
    protetto +=
        e.placeholder ? *e.placeholder : "[" + std::string(mirvessa::placeholder_label(e.category)) + "]";
    copiato = e.end;
  }
  protetto.append(testo, copiato);
  return protetto;
}

void ControlloSuTestoProtetto(benchmark::State& stato) {
  const std::string testo = testo_protetto_dal_motore();
  for (auto _ : stato) benchmark::DoNotOptimize(mirvessa::leak_scanner::scan_before_export(testo));
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
}
BENCHMARK(ControlloSuTestoProtetto)->Unit(benchmark::kMillisecond);

// The leak scan of contracts of 20 and 400 pages: the time per byte should not grow with the pages.
// Run alone under /usr/bin/time -v, the peak memory of the process against the text's size.
void ControlloSuContratto(benchmark::State& stato) {
  const std::string testo = mirvessa::prova::contratto_di_pagine(static_cast<std::size_t>(stato.range(0)));
  for (auto _ : stato) benchmark::DoNotOptimize(mirvessa::leak_scanner::scan_before_export(testo));
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
}
BENCHMARK(ControlloSuContratto)->Arg(20)->Arg(400)->Arg(3000)->Unit(benchmark::kMillisecond);

// A text dense in findings, one sentence over and over (an address in each), of `range(0)` MiB.
void ControlloSuTestoDenso(benchmark::State& stato) {
  constexpr std::string_view FRASE = "Mario Rossi abita in via Roma 1. ";
  const std::size_t byte = static_cast<std::size_t>(stato.range(0)) << 20;
  std::string testo;
  while (testo.size() < byte) testo += FRASE;
  for (auto _ : stato) benchmark::DoNotOptimize(mirvessa::leak_scanner::scan_before_export(testo));
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
}
BENCHMARK(ControlloSuTestoDenso)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(1);

// The engine alone on the same text: the leak scan above should cost not much more.
void RilevamentoSuTestoProtetto(benchmark::State& stato) {
  const std::string testo = testo_protetto_dal_motore();
  for (auto _ : stato) benchmark::DoNotOptimize(mirvessa::detection::scan_deterministic(testo));
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
}
BENCHMARK(RilevamentoSuTestoProtetto)->Unit(benchmark::kMillisecond);

}  // namespace
