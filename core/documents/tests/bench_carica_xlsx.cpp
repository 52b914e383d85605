// Loading a generated XLSX through documents::load: two sheets of 1,000 rows × 10 columns (shared
// strings, numbers, dates), the second hidden. The items-processed counter is cells, so the rate
// reads as cells per second.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "documents/documento.h"
#include "fogli_di_prova.h"

namespace {

namespace prova = mirvessa::documents::prova;

constexpr std::uint32_t RIGHE = 1000;
// Must match the number of cells that foglio pushes for each row, because the cell count reported
// to the benchmark is computed from this constant.
constexpr std::uint32_t COLONNE = 10;

constexpr const char* NOMI[] = {"Mario Rossi",  "Anna Verdi",    "Luca Bianchi", "Giulia Neri",
                                "Paolo Russo",  "Sara Gallo",    "Marco Conti",  "Elena Costa",
                                "Davide Greco", "Chiara Fontana"};
constexpr const char* CITTA[] = {"Milano", "Roma", "Napoli", "Torino", "Bologna", "Firenze", "Bari"};

// seme shifts the pattern so that the two sheets differ. With seme 1, row 0 gives n = 1 ("Anna
// Verdi", "Roma") and row 1 gives n = 32 (32 % 10 = 2, "Luca Bianchi"; 32 % 7 = 4, "Bologna").
prova::FoglioProva foglio(std::string nome, int stato, std::uint32_t seme) {
  prova::FoglioProva risultato{std::move(nome), stato, {}};
  for (std::uint32_t riga = 0; riga < RIGHE; ++riga) {
    const std::uint32_t n = riga * 31 + seme;
    risultato.celle.push_back({riga, 0, prova::Testo{NOMI[n % std::size(NOMI)]}});
    risultato.celle.push_back({riga, 1, prova::Testo{CITTA[n % std::size(CITTA)]}});
    risultato.celle.push_back({riga, 2, prova::Testo{"via Garibaldi " + std::to_string(n % 200)}});
    risultato.celle.push_back({riga, 3, prova::Numero{static_cast<double>(n % 100000)}});
    risultato.celle.push_back({riga, 4, prova::Numero{1234.56 + riga}});
    // The ISO text stays empty because the xlsx writer stores the serial number alone.
    risultato.celle.push_back({riga, 5, prova::Data{45000.0 + riga % 700, ""}});
    risultato.celle.push_back({riga, 6, prova::Data{45292.5 + riga % 30, ""}});
    // One text repeated on every row ends up as a single shared string, while the notes in column
    // 9 add 1,000 different ones.
    risultato.celle.push_back({riga, 7, prova::Testo{"RSSMRA80A01F205X"}});
    risultato.celle.push_back({riga, 8, prova::Numero{0.1 * riga}});
    risultato.celle.push_back({riga, 9, prova::Testo{"nota " + std::to_string(riga)}});
  }
  return risultato;
}

void BM_CaricaXlsx(benchmark::State& stato) {
  // Built before the timed loop, so generating and writing the workbook is not measured.
  const prova::FileDiProva file(
      "mille_righe.xlsx",
      prova::cartella(prova::Formato::Xlsx, {foglio("Anagrafica", 0, 1), foglio("Stipendi", 1, 7)}));
  std::size_t byte_testo = 0;
  for (auto _ : stato) {
    auto caricato = mirvessa::documents::load(file.percorso());
    if (!caricato) {
      stato.SkipWithError("caricamento fallito");
      return;
    }
    byte_testo = caricato->text.size();
    benchmark::DoNotOptimize(caricato->text.data());
  }
  // The hidden sheet counts too: 2 × 1,000 × 10 = 20,000 cells per iteration.
  stato.SetItemsProcessed(static_cast<std::int64_t>(stato.iterations() * 2 * RIGHE * COLONNE));
  stato.counters["byte_testo"] = static_cast<double>(byte_testo);
  stato.counters["byte_file"] = static_cast<double>(std::filesystem::file_size(file.percorso()));
}
BENCHMARK(BM_CaricaXlsx)->Unit(benchmark::kMillisecond);

}  // namespace
