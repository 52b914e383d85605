// Speed and size of the recogniser: the rules over Italian prose, a 20 MB request answered by
// the library, and the program itself (time to its ready line; a 20 MB request end to end,
// with the peak resident memory of the process as a counter).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "ner/lessico.h"
#include "ner/protocollo.h"
#include "ner/riconoscitore.h"
#include "shared_types/json.h"

extern char** environ;

namespace {

using namespace mirvessa;

const ner::Lessico& lessico() {
  static const ner::Lessico LESSICO = *ner::Lessico::carica(MIRVESSA_NER_DATI);
  return LESSICO;
}

std::string leggi(const char* percorso) {
  std::ifstream file(percorso);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string ripeti(const std::string& base, std::size_t byte) {
  std::string testo;
  testo.reserve(byte + base.size());
  while (testo.size() < byte) testo += base;
  return testo;
}

// Italian prose as documents hold it: a long report and a letter with names, repeated.
std::string prosa(std::size_t byte) {
  return ripeti(leggi(MIRVESSA_NER_PROSA) + "\n" + leggi(MIRVESSA_NER_LETTERA) + "\n", byte);
}

// The annotated sentences, brackets removed: a name every hundred bytes or so.
std::string frasi(std::size_t byte) {
  std::ifstream file(MIRVESSA_NER_FRASI);
  std::string base;
  std::string riga;
  while (std::getline(file, riga)) {
    if (riga.empty() || riga[0] == '#') continue;
    for (std::size_t pos; (pos = riga.find_first_of("[]")) != std::string::npos;) riga.erase(pos, 1);
    base += riga + "\n";
  }
  return ripeti(base, byte);
}

void BM_ProsaItaliana(benchmark::State& state) {
  const std::string testo = prosa(4u << 20);
  for (auto _ : state) benchmark::DoNotOptimize(ner::riconosci(lessico(), testo));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * testo.size()));
}
BENCHMARK(BM_ProsaItaliana)->Unit(benchmark::kMillisecond);

void BM_FrasiConMoltiNomi(benchmark::State& state) {
  const std::string testo = frasi(4u << 20);
  for (auto _ : state) benchmark::DoNotOptimize(ner::riconosci(lessico(), testo));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * testo.size()));
}
BENCHMARK(BM_FrasiConMoltiNomi)->Unit(benchmark::kMillisecond);

void BM_Richiesta20MB(benchmark::State& state) {
  const std::string riga = json::scrivi(json::Ordinato{{"testo", prosa(20u << 20)}});
  for (auto _ : state) benchmark::DoNotOptimize(ner::rispondi(lessico(), riga));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * riga.size()));
}
BENCHMARK(BM_Richiesta20MB)->Unit(benchmark::kMillisecond);

struct Figlio {
  pid_t pid = -1;
  int ingresso = -1;  // its standard input
  int uscita = -1;    // its standard output
  std::string letto;  // read from its output and not yet taken
};

Figlio avvia() {
  int verso_figlio[2];
  int dal_figlio[2];
  if (::pipe2(verso_figlio, O_CLOEXEC) != 0 || ::pipe2(dal_figlio, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t azioni;
  posix_spawn_file_actions_init(&azioni);
  posix_spawn_file_actions_adddup2(&azioni, verso_figlio[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&azioni, dal_figlio[1], STDOUT_FILENO);
  char programma[] = MIRVESSA_NER_ESEGUIBILE;
  char modello[] = "xx_ent_wiki_sm";
  char servizio[] = "--servizio";
  char* argomenti[] = {programma, modello, servizio, nullptr};
  Figlio figlio;
  if (posix_spawn(&figlio.pid, programma, &azioni, nullptr, argomenti, environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&azioni);
  ::close(verso_figlio[0]);
  ::close(dal_figlio[1]);
  figlio.ingresso = verso_figlio[1];
  figlio.uscita = dal_figlio[0];
  return figlio;
}

// One line of the child's output, read a block at a time.
std::string leggi_riga(Figlio& figlio) {
  for (;;) {
    const std::size_t a_capo = figlio.letto.find('\n');
    if (a_capo != std::string::npos) {
      std::string riga = figlio.letto.substr(0, a_capo);
      figlio.letto.erase(0, a_capo + 1);
      return riga;
    }
    char blocco[1 << 16];
    const ssize_t n = ::read(figlio.uscita, blocco, sizeof blocco);
    if (n <= 0) return std::exchange(figlio.letto, {});
    figlio.letto.append(blocco, static_cast<std::size_t>(n));
  }
}

// Closes its input and waits; the peak resident memory in MB.
double chiudi(Figlio& figlio) {
  ::close(figlio.ingresso);
  ::close(figlio.uscita);
  int stato = 0;
  rusage uso{};
  ::wait4(figlio.pid, &stato, 0, &uso);
  return static_cast<double>(uso.ru_maxrss) / 1024.0;
}

void BM_ProgrammaPronto(benchmark::State& state) {
  for (auto _ : state) {
    Figlio figlio = avvia();
    if (leggi_riga(figlio) != ner::riga_pronto()) state.SkipWithError("nessuna riga di pronto");
    state.PauseTiming();
    chiudi(figlio);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ProgrammaPronto)->Unit(benchmark::kMillisecond);

void BM_ProgrammaRichiesta20MB(benchmark::State& state) {
  const std::string riga = json::scrivi(json::Ordinato{{"testo", prosa(20u << 20)}}) + "\n";
  double picco = 0;
  for (auto _ : state) {
    Figlio figlio = avvia();
    leggi_riga(figlio);
    for (std::size_t scritti = 0; scritti < riga.size();) {
      const ssize_t n = ::write(figlio.ingresso, riga.data() + scritti, riga.size() - scritti);
      if (n <= 0) std::abort();
      scritti += static_cast<std::size_t>(n);
    }
    if (!leggi_riga(figlio).starts_with(R"({"entita":[)")) state.SkipWithError("risposta inattesa");
    picco = std::max(picco, chiudi(figlio));
  }
  state.counters["picco_MB"] = picco;
}
BENCHMARK(BM_ProgrammaRichiesta20MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
