// Seconds per page of the OCR engine: one A4 page at 300 dpi, and scanned PDFs of two and four
// pages (read on several engines at once). Run by hand; report the core count, the machine's
// load and OMP_THREAD_LIMIT with the figures.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <vector>

#include "ocr/motore.h"
#include "scansione_di_prova.h"

namespace {

using namespace mirvessa::ocr;

constexpr std::string_view PROSA =
    "Egregio dottor Mario Rossi, nato il 10/12/1985 a Roma, codice fiscale RSSMRA85T10H501O,\n"
    "residente in Via Giuseppe Garibaldi 12, 00153 Roma, le scriviamo in merito alla pratica\n"
    "aperta presso i nostri uffici. La preghiamo di confermare il suo indirizzo di posta\n"
    "elettronica mario.rossi@esempio.it e il numero di cellulare +39 347 123 4567, che\n"
    "useremo soltanto per comunicazioni relative al contratto. Il rimborso sarà accreditato\n"
    "sul conto IBAN IT60X0542811101000000123456 entro trenta giorni dalla data di ricezione\n"
    "della presente. Per qualsiasi chiarimento può rivolgersi alla dottoressa Giulia Bianchi,\n"
    "nata a Milano il 3 marzo 1979, presso la sede di Corso Vittorio Emanuele 45, 70122 Bari.\n";

// Twelve paragraphs fill most of an A4 page at 11 points.
std::string pagina() {
  std::string testo;
  for (int i = 0; i < 6; ++i) testo += std::string(PROSA) + "\n";
  return testo;
}

const Motore& motore() {
  static const Motore istanza = [] {
    auto m = Motore::nuovo(MIRVESSA_TESSDATA_SVILUPPO);
    if (!m) std::abort();
    return std::move(*m);
  }();
  return istanza;
}

void bench_ocr_pagina_a4(benchmark::State& stato) {
  const auto immagine = prova::rgb(prova::superficie(pagina(), 11, 2480, 3508).get());
  for (auto _ : stato) {
    auto testo = motore().leggi_immagine(immagine);
    benchmark::DoNotOptimize(testo);
  }
  stato.SetLabel("secondi per pagina = tempo reale");
}
BENCHMARK(bench_ocr_pagina_a4)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// A scanned PDF of `stato.range(0)` A4 pages.
void bench_ocr_pdf(benchmark::State& stato) {
  const auto immagine = prova::grigia_flate(prova::rgb(prova::superficie(pagina(), 11, 2480, 3508).get()));
  const auto percorso =
      std::filesystem::temp_directory_path() / ("mirvessa_bench_" + std::to_string(::getpid()) + ".pdf");
  const std::vector<prova::PaginaDiProva> pagine(static_cast<std::size_t>(stato.range(0)), {{immagine}});
  prova::scrivi_file(percorso, prova::pdf(pagine));
  // The engines beyond the first are made by the first reading of several pages: not timed.
  benchmark::DoNotOptimize(motore().leggi_pdf(percorso));
  for (auto _ : stato) {
    auto lettura = motore().leggi_pdf(percorso);
    benchmark::DoNotOptimize(lettura);
  }
  std::filesystem::remove(percorso);
}
BENCHMARK(bench_ocr_pdf)
    ->Name("bench_ocr_pdf_due_pagine")
    ->Arg(2)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(bench_ocr_pdf)
    ->Name("bench_ocr_pdf_quattro_pagine")
    ->Arg(4)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace
