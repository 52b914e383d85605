// Name propagation over chat and correspondence that names ten people in their several shapes,
// and over a contract of 20 and of 400 pages with the findings the rule engine hands it (the
// bytes per second of the two should match: the cost grows with the text, not faster).
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "contratto_di_prova.h"
#include "detection/da_tabella.h"
#include "detection/propagazione.h"

namespace {

constexpr std::string_view NOMI[] = {"Mario Rossi",  "Anna De Luca", "Rosa Bianchi", "Luca Ferri",
                                     "Giulia Conte", "Paolo Neri",   "Sara Gallo",   "Marco Esposito",
                                     "Elena Marino", "Davide Greco"};

// About 1 MiB of chat and correspondence that mentions each name in its several shapes.
std::string testo_di_un_mebibyte() {
  std::string testo;
  for (std::size_t giro = 0; testo.size() < 1024 * 1024; ++giro) {
    const std::string_view nome = NOMI[giro % std::size(NOMI)];
    const std::string_view cognome = nome.substr(nome.rfind(' ') + 1);
    testo += fmt::format(
        "[{:02}:15] {}: ho parlato con {} della pratica {}.\nCiao {}! La rosa e il conte sono in sala.\n",
        giro % 24, nome, cognome, giro, nome.substr(0, nome.find(' ')));
  }
  return testo;
}

// The names as an earlier stage finds them: each once, at its first occurrence.
std::vector<mirvessa::DetectedEntity> nomi_trovati(const std::string& testo) {
  std::vector<mirvessa::DetectedEntity> entita;
  for (const std::string_view nome : NOMI) {
    mirvessa::DetectedEntity e;
    e.category = mirvessa::EntityCategory::NomeCompleto;
    e.original_value = std::string(nome);
    e.start = testo.find(nome);
    e.end = e.start + nome.size();
    entita.push_back(std::move(e));
  }
  return entita;
}

void PropagaNomi(benchmark::State& stato) {
  const std::string testo = testo_di_un_mebibyte();
  const auto entita = nomi_trovati(testo);
  std::size_t trovate = 0;
  for (auto _ : stato) {
    auto nuove = mirvessa::detection::propagazione::propaga_nomi(testo, entita);
    trovate = nuove.size();
    benchmark::DoNotOptimize(nuove);
  }
  stato.counters["trovate"] = static_cast<double>(trovate);
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
}
BENCHMARK(PropagaNomi)->Unit(benchmark::kMillisecond);

void PropagaNomiContratto(benchmark::State& stato) {
  const std::string testo = mirvessa::prova::contratto_di_pagine(static_cast<std::size_t>(stato.range(0)));
  const auto regole = mirvessa::detection::da_tabella::scan_da_tabella(testo);
  if (!regole) {
    stato.SkipWithError("regole fallite");
    return;
  }
  std::size_t trovate = 0;
  for (auto _ : stato) {
    auto nuove = mirvessa::detection::propagazione::propaga_nomi(testo, *regole);
    trovate = nuove.size();
    benchmark::DoNotOptimize(nuove);
  }
  stato.counters["forme"] =
      static_cast<double>(mirvessa::detection::propagazione::forme_dei_nomi(*regole).size());
  stato.counters["trovate"] = static_cast<double>(trovate);
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
}
BENCHMARK(PropagaNomiContratto)->Arg(20)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
