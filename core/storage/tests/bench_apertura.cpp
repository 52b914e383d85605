// Opening the document store and listing it, on stores of 20 and of 500 documents of about 30 kB
// of original and protected text each (about 1.2 and 30 MB on disk). Opening checks the file's
// structure and the key; the check of the structure alone is measured beside it, so that its share
// of an opening (and of a start-up, which lists the documents right after) can be read off.
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "crypto/crypto.h"
#include "storage/document_store.h"

namespace {

namespace fs = std::filesystem;
using mirvessa::storage::DocumentStore;

struct ArchivioDiProva {
  fs::path cartella;
  fs::path percorso;
  mirvessa::crypto::Chiave chiave{};
};

// The stores built so far, removed when the benchmarks end.
struct Archivi {
  std::map<std::size_t, ArchivioDiProva> pronti;
  ~Archivi() {
    for (const auto& [documenti, archivio] : pronti) fs::remove_all(archivio.cartella);
  }
};

const ArchivioDiProva& archivio_di(std::size_t documenti) {
  static Archivi archivi;
  auto& pronti = archivi.pronti;
  auto trovato = pronti.find(documenti);
  if (trovato != pronti.end()) return trovato->second;

  std::string modello = (fs::temp_directory_path() / "mirvessa-bench-XXXXXX").string();
  if (mkdtemp(modello.data()) == nullptr) std::abort();
  ArchivioDiProva archivio{modello, fs::path(modello) / "documenti.db", mirvessa::crypto::generate_key()};
  auto store = DocumentStore::apri(archivio.percorso, archivio.chiave);
  if (!store) std::abort();
  std::string testo;
  while (testo.size() < 15000)
    testo += "Il paziente Mario Rossi, residente in via Garibaldi 3 a Milano, è stato visitato. ";
  for (std::size_t i = 0; i < documenti; ++i) {
    mirvessa::storage::StoredDocument documento;
    documento.id = "d" + std::to_string(i);
    documento.nome = "Referto " + std::to_string(i) + ".pdf";
    documento.creato_il = documento.modificato_il = "2025-03-01T10:00:00Z";
    documento.lingua_analisi = "it";
    documento.testo_originale = testo + std::to_string(i);
    documento.testo_protetto = testo + std::to_string(i + 1);
    if (!store->salva(documento)) std::abort();
  }
  return pronti.emplace(documenti, std::move(archivio)).first->second;
}

void BM_Apri(benchmark::State& stato) {
  const ArchivioDiProva& archivio = archivio_di(static_cast<std::size_t>(stato.range(0)));
  for (auto _ : stato) {
    auto store = DocumentStore::apri(archivio.percorso, archivio.chiave);
    if (!store) stato.SkipWithError("apertura fallita");
    benchmark::DoNotOptimize(store);
  }
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * fs::file_size(archivio.percorso)));
}

// On a connection of its own each time, as an opening runs it: SQLite's cache starts empty.
void BM_VerificaIntegrita(benchmark::State& stato) {
  const ArchivioDiProva& archivio = archivio_di(static_cast<std::size_t>(stato.range(0)));
  for (auto _ : stato) {
    sqlite3* connessione = nullptr;
    sqlite3_open_v2(archivio.percorso.c_str(), &connessione, SQLITE_OPEN_READONLY, nullptr);
    if (sqlite3_exec(connessione, "PRAGMA quick_check(1)", nullptr, nullptr, nullptr) != SQLITE_OK)
      stato.SkipWithError("verifica fallita");
    sqlite3_close(connessione);
  }
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * fs::file_size(archivio.percorso)));
}

void BM_Elenca(benchmark::State& stato) {
  const ArchivioDiProva& archivio = archivio_di(static_cast<std::size_t>(stato.range(0)));
  auto store = DocumentStore::apri(archivio.percorso, archivio.chiave);
  if (!store) std::abort();
  for (auto _ : stato) {
    auto elenco = store->elenca();
    if (!elenco) stato.SkipWithError("elenco fallito");
    benchmark::DoNotOptimize(elenco);
  }
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * fs::file_size(archivio.percorso)));
}

BENCHMARK(BM_Apri)->Arg(20)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerificaIntegrita)->Arg(20)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Elenca)->Arg(20)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
