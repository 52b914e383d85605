// Loading a generated 20-page PDF through documents::load: deflated content with 40 lines of
// Italian text per page, a black box drawn over a line on every fifth page, an Info dictionary and
// an XMP packet. The object model, the page gaps, the redaction walk, the properties block and the
// text extractor all run; the rate reads as pages per second.
//
// The same load over 20 and 100 pages set as office and browser exports set them: one glyph per
// string in TJ arrays with a kerning adjustment between glyphs, a text matrix per line, the fill
// colour and graphics state at the top of the page; the walk over the content then handles tens of
// operands per line (the pages per second of the two lengths should match).
//
// Hostile files: pages that all share one deflated content stream (30 pages and 60 MB of blanks;
// 1,000 pages and 10^6 text operators). The counter "picco_MB" is the process's peak resident
// memory, meaningful when one benchmark runs per process (--benchmark_filter).
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "documents/documento.h"
#include "pdf_di_prova.h"
#include "pdf_ostili.h"
#include "zip_di_prova.h"

namespace {

namespace prova = mirvessa::documents::prova;

constexpr int PAGINE = 20;
constexpr int RIGHE_PER_PAGINA = 40;

constexpr const char* PAROLE[] = {
    "il",        "paziente",   "Mario",  "Rossi",  "residente", "in",        "via",
    "Garibaldi", "a",          "Milano", "stato",  "visitato",  "presso",    "ambulatorio",
    "della",     "dottoressa", "Anna",   "Verdi",  "che",       "ha",        "prescritto",
    "una",       "terapia",    "per",    "la",     "pressione", "arteriosa", "con",
    "controllo", "entro",      "trenta", "giorni", "codice",    "fiscale",   "RSSMRA80A01F205X",
    "telefono",  "3331234567",
};

std::string riga(int numero) {
  std::string testo;
  for (int k = 0; testo.size() < 70; ++k) {
    testo += PAROLE[(numero * 7 + k * 3) % std::size(PAROLE)];
    testo += ' ';
  }
  return testo + std::to_string(numero);
}

std::string pdf_di_venti_pagine() {
  prova::Pdf pdf;
  int numero = 0;
  for (int pagina = 0; pagina < PAGINE; ++pagina) {
    std::string contenuto = "BT /F1 11 Tf 14 TL 56 760 Td";
    for (int r = 0; r < RIGHE_PER_PAGINA; ++r) contenuto += fmt::format(" ({}) Tj T*", riga(numero++));
    contenuto += " ET";
    if (pagina % 5 == 0) contenuto += " q 0 g 50 700 400 16 re f Q";
    prova::Pagina deflata;
    deflata.contenuto = std::move(contenuto);
    deflata.compresso = true;
    pdf.pagine.push_back(std::move(deflata));
  }
  pdf.info = "/Author (Anna Verdi) /Title (Referto ambulatoriale) /Producer (Prova)";
  pdf.xmp =
      R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
      R"(<rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:creator>Anna Verdi</dc:creator>)"
      R"(<dc:title>Referto</dc:title></rdf:Description></rdf:RDF></x:xmpmeta>)";
  return prova::scrivi(pdf);
}

void BM_CaricaPdf(benchmark::State& stato) {
  const prova::FileDiProva file("venti_pagine.pdf", pdf_di_venti_pagine());
  std::size_t byte_testo = 0;
  std::size_t avvisi = 0;
  for (auto _ : stato) {
    auto caricato = mirvessa::documents::load(file.percorso());
    if (!caricato || caricato->pages != PAGINE) {
      stato.SkipWithError("caricamento fallito");
      return;
    }
    byte_testo = caricato->text.size();
    avvisi = caricato->avvisi.size();
    benchmark::DoNotOptimize(caricato->text.data());
  }
  stato.counters["pagine/s"] =
      benchmark::Counter(static_cast<double>(stato.iterations() * PAGINE), benchmark::Counter::kIsRate);
  stato.counters["byte_testo"] = static_cast<double>(byte_testo);
  stato.counters["avvisi"] = static_cast<double>(avvisi);
}
BENCHMARK(BM_CaricaPdf)->Unit(benchmark::kMillisecond);

std::string pdf_crenato(int pagine) {
  prova::Pdf pdf;
  int numero = 0;
  for (int pagina = 0; pagina < pagine; ++pagina) {
    std::string contenuto = "1 0 0 -1 0 842 cm q 0 0 0 rg BT 12 0 0 -12 48 59.138672 Tm /F1 1 Tf";
    for (int r = 0; r < RIGHE_PER_PAGINA; ++r) {
      contenuto += " [";
      const std::string testo = riga(numero++);
      for (std::size_t i = 0; i < testo.size(); ++i) {
        const char c = testo[i];
        contenuto += c == '(' || c == ')' || c == '\\' ? fmt::format("(\\{})", c) : fmt::format("({})", c);
        if (i + 1 < testo.size()) contenuto += std::to_string(static_cast<int>(i * 37 % 70) - 35);
      }
      contenuto += "]TJ 0 -1.5 Td";
    }
    contenuto += " ET Q";
    if (pagina % 5 == 0) contenuto += " q 0 g 50 700 400 16 re f Q";
    prova::Pagina deflata;
    deflata.contenuto = std::move(contenuto);
    deflata.compresso = true;
    pdf.pagine.push_back(std::move(deflata));
  }
  pdf.info = "/Author (Anna Verdi) /Title (Referto ambulatoriale) /Producer (Prova)";
  return prova::scrivi(pdf);
}

void BM_CaricaPdfCrenato(benchmark::State& stato) {
  const auto pagine = static_cast<int>(stato.range(0));
  const prova::FileDiProva file("crenato.pdf", pdf_crenato(pagine));
  for (auto _ : stato) {
    auto caricato = mirvessa::documents::load(file.percorso());
    if (!caricato || caricato->pages != static_cast<std::size_t>(pagine)) {
      stato.SkipWithError("caricamento fallito");
      return;
    }
    benchmark::DoNotOptimize(caricato->text.data());
  }
  stato.counters["pagine/s"] =
      benchmark::Counter(static_cast<double>(stato.iterations() * pagine), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CaricaPdfCrenato)->Arg(20)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_CaricaPdfFlussoCondiviso(benchmark::State& stato) {
  const auto pagine = static_cast<std::size_t>(stato.range(0));
  std::string contenuto = "BT /F1 12 Tf 72 700 Td (Mario Rossi) Tj";
  if (stato.range(1) == 0) {
    contenuto += std::string(60u << 20, ' ');
  } else {
    for (int i = 0; i < 1'000'000; ++i) contenuto += " (a) Tj";
  }
  contenuto += " ET 0 g 70 690 120 30 re f";
  const prova::FileDiProva file("condiviso.pdf", prova::pagine_con_flusso_condiviso(pagine, contenuto));
  contenuto.clear();
  contenuto.shrink_to_fit();
  for (auto _ : stato) {
    auto caricato = mirvessa::documents::load(file.percorso());
    if (!caricato || caricato->pages != pagine) {
      stato.SkipWithError("caricamento fallito");
      return;
    }
    benchmark::DoNotOptimize(caricato->text.data());
  }
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  stato.counters["picco_MB"] = static_cast<double>(uso.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_CaricaPdfFlussoCondiviso)
    ->Args({30, 0})
    ->Args({100, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
