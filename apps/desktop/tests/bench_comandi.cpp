// The detection and protection commands as the window runs them (through the dispatcher, the
// answer written as JSON), on a contract of 20 and of 400 pages (core/detection/tests/
// contratto_di_prova.h), in a warm process: the fixed patterns compiled and, for detection with the
// shipped recogniser (second argument 1), its process already started. The bytes per second of
// the two lengths should match: the cost grows with the text, not faster.
//
// The recogniser is a process of its own, whose time the benchmark's CPU time does not hold: the
// counter "riconoscitore_ms" is its CPU time per run, read from /proc around the runs.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "contratto_di_prova.h"
#include "desktop/avvio.h"
#include "desktop/dispatcher.h"
#include "desktop/runtime.h"
#include "shared_types/json.h"

namespace {

using namespace mirvessa;
namespace fs = std::filesystem;

// User and system time of this process's children, in clock ticks.
std::uint64_t tempo_dei_figli() {
  std::uint64_t totale = 0;
  const std::string padre = std::to_string(::getpid());
  for (const fs::directory_entry& voce : fs::directory_iterator("/proc")) {
    const std::string nome = voce.path().filename();
    if (nome.empty() || nome.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(voce.path() / "stat");
    std::string riga;
    if (!std::getline(stat, riga)) continue;
    // The fields after the command name (in parentheses, possibly with blanks): state, ppid and
    // nine more, then user and system time.
    std::istringstream campi(riga.substr(riga.rfind(')') + 2));
    std::string campo[11];
    for (std::string& c : campo) campi >> c;
    if (campo[1] != padre) continue;
    std::uint64_t utente = 0;
    std::uint64_t sistema = 0;
    campi >> utente >> sistema;
    totale += utente + sistema;
  }
  return totale;
}

// A program's states over a data directory of its own, with the resources of the build (and so
// its recogniser) or without.
class Programma {
 public:
  explicit Programma(bool con_riconoscitore)
      : cartella_(fs::temp_directory_path() / ("bench-comandi-" + std::to_string(::getpid()))) {
    fs::create_directories(cartella_);
    ::setenv("MIRVESSA_DATA_DIR", (cartella_ / "dati").c_str(), 1);
    ::setenv("MIRVESSA_CHIAVE_SOLO_FILE", "1", 1);
    for (const char* nome : {"MIRVESSA_NER_PYTHON", "MIRVESSA_NER_SCRIPT", "MIRVESSA_DEV_NER_MODEL"})
      ::unsetenv(nome);
    applicazione_.emplace(
        con_riconoscitore ? std::optional<fs::path>(MIRVESSA_RISORSE_DI_BUILD) : std::nullopt,
        cartella_ / "applicazione", desktop::OrigineDati::da_ambiente());
    desktop::prepara_stati(*applicazione_);
    dispatcher_ = std::make_unique<desktop::Dispatcher>(*applicazione_, runtime_);
  }
  Programma(const Programma&) = delete;
  Programma& operator=(const Programma&) = delete;
  ~Programma() {
    applicazione_->stato_ner().ferma();
    dispatcher_.reset();
    applicazione_.reset();
    std::error_code errore;
    fs::remove_all(cartella_, errore);
  }

  desktop::Risposta chiama(std::string_view nome, const json::Valore& argomenti) {
    auto promessa = std::make_shared<std::promise<desktop::Risposta>>();
    auto futuro = promessa->get_future();
    dispatcher_->invoca(nome, argomenti,
                        [promessa](desktop::Risposta r) { promessa->set_value(std::move(r)); });
    return futuro.get();
  }

 private:
  fs::path cartella_;
  std::optional<desktop::Applicazione> applicazione_;
  desktop::Runtime runtime_;
  std::unique_ptr<desktop::Dispatcher> dispatcher_;
};

json::Valore argomenti_di(const json::Ordinato& oggetto) {
  auto letto = json::analizza(json::scrivi(oggetto));
  if (!letto) std::abort();
  return std::move(*letto);
}

void RilevaContratto(benchmark::State& stato) {
  const std::string testo = prova::contratto_di_pagine(static_cast<std::size_t>(stato.range(0)));
  Programma programma(stato.range(1) == 1);
  const json::Valore argomenti = argomenti_di({{"text", testo}});
  // The first run compiles the patterns and starts the recogniser.
  const desktop::Risposta prima = programma.chiama("detect_entities", argomenti);
  if (!prima || (stato.range(1) == 1 && !json::Ordinato::parse(*prima)["ner_ran"].get<bool>())) {
    stato.SkipWithError("rilevamento non riuscito");
    return;
  }
  const std::uint64_t figli_prima = tempo_dei_figli();
  for (auto _ : stato) {
    auto risposta = programma.chiama("detect_entities", argomenti);
    benchmark::DoNotOptimize(risposta);
  }
  const std::uint64_t figli = tempo_dei_figli() - figli_prima;
  stato.counters["riconoscitore_ms"] = static_cast<double>(figli) * 1000.0 /
                                       static_cast<double>(::sysconf(_SC_CLK_TCK)) /
                                       static_cast<double>(stato.iterations());
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
}
BENCHMARK(RilevaContratto)
    ->ArgsProduct({{20, 400}, {0, 1}})
    ->ArgNames({"pagine", "riconoscitore"})
    ->Unit(benchmark::kMillisecond);

void ProteggiContratto(benchmark::State& stato) {
  const std::string testo = prova::contratto_di_pagine(static_cast<std::size_t>(stato.range(0)));
  Programma programma(false);
  const desktop::Risposta trovate = programma.chiama("detect_entities", argomenti_di({{"text", testo}}));
  if (!trovate) {
    stato.SkipWithError("rilevamento non riuscito");
    return;
  }
  const json::Valore argomenti = argomenti_di(
      {{"text", testo}, {"entities", json::Ordinato::parse(*trovate)["entities"]}, {"mode", "pseudonymize"}});
  for (auto _ : stato) {
    auto risposta = programma.chiama("protect_text", argomenti);
    if (!risposta) {
      stato.SkipWithError("protezione non riuscita");
      return;
    }
    // The session goes, outside the timing, so that runs do not pile sessions up.
    stato.PauseTiming();
    programma.chiama("discard_session",
                     argomenti_di({{"sessionId", json::Ordinato::parse(*risposta)["session_id"]}}));
    stato.ResumeTiming();
  }
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
}
BENCHMARK(ProteggiContratto)->Arg(20)->Arg(400)->ArgName("pagine")->Unit(benchmark::kMillisecond);

}  // namespace
