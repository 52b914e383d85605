// Loading a generated 100-page DOCX (about 300 kB of Italian text in paragraphs of several runs,
// with a header, comments, footnotes and a few deleted runs) through documents::load. The
// bytes-processed counter is the final text, so the rate reads as MB/s of text produced.
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "documents/documento.h"
#include "zip_di_prova.h"

namespace {

namespace prova = mirvessa::documents::prova;

// Accented words are included so that the text holds multi-byte characters, which size() counts in
// bytes.
constexpr const char* PAROLE[] = {
    "il",       "paziente",   "Mario",       "Rossi",      "residente",  "in",
    "via",      "Garibaldi",  "a",           "Milano",     "è",          "stato",
    "visitato", "presso",     "ambulatorio", "della",      "dottoressa", "Anna",
    "Verdi",    "che",        "ha",          "prescritto", "una",        "terapia",
    "per",      "la",         "pressione",   "arteriosa",  "con",        "controllo",
    "entro",    "trenta",     "giorni",      "codice",     "fiscale",    "RSSMRA80A01F205X",
    "telefono", "3331234567", "città",       "perché",
};

// Runs of about 60 bytes, each made distinct by its number, so that the join keeps them all.
std::string frase(std::size_t numero) {
  std::string testo;
  // The number picks the first word and the step of 3 visits all 40 words before repeating, since
  // 3 and 40 share no factor. frase(0) takes "il Rossi via Milano visitato della Verdi prescritto
  // per", 56 bytes with the spaces, and then appends "0".
  for (std::size_t k = 0; testo.size() < 55; ++k) {
    testo += PAROLE[(numero * 7 + k * 3) % std::size(PAROLE)];
    testo += ' ';
  }
  return testo + std::to_string(numero);
}

std::string docx_di_cento_pagine() {
  const std::string sezione = "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/></w:sectPr>";
  std::string corpo;
  std::size_t numero = 0;
  std::size_t lunghezza = 0;
  // lunghezza counts the text of the ordinary runs, not the XML around them nor the deleted
  // phrases. At about 60 bytes a run and 8 runs a paragraph, the loop makes some 600 paragraphs.
  for (std::size_t paragrafo = 0; lunghezza < 300'000; ++paragrafo) {
    std::vector<std::string> runs;
    for (int r = 0; r < 8; ++r) {
      runs.push_back(frase(numero++));
      lunghezza += runs.back().size() + 1;
    }
    corpo += prova::paragrafo(runs);
    // Paragraphs 0, 50, 100 and so on are followed by one holding only a deleted run. It draws
    // from the same counter, so its phrase is distinct too.
    if (paragrafo % 50 == 0) {
      corpo += "<w:p><w:del w:id=\"" + std::to_string(paragrafo) + "\"><w:r><w:delText>" + frase(numero++) +
               "</w:delText></w:r></w:del></w:p>";
    }
  }
  std::string commenti;
  std::string note;
  for (int i = 0; i < 40; ++i) {
    commenti += "<w:comment w:id=\"" + std::to_string(i) + "\">" + prova::paragrafo({frase(numero++)}) +
                "</w:comment>";
    note += "<w:footnote w:id=\"" + std::to_string(i) + "\">" + prova::paragrafo({frase(numero++)}) +
            "</w:footnote>";
  }
  // The section properties go after the last paragraph, since WordprocessingML wants them at the
  // end of the body.
  return prova::docx(corpo + sezione,
                     {
                         {"word/_rels/document.xml.rels",
                          prova::relazioni({{"header", "header1.xml"}, {"comments", "comments.xml"}})},
                         {"word/header1.xml",
                          prova::parte_w("hdr", prova::paragrafo({"Studio medico dottoressa Anna Verdi"}))},
                         {"word/comments.xml", prova::parte_w("comments", commenti)},
                         {"word/footnotes.xml", prova::parte_w("footnotes", note)},
                         {"docProps/core.xml",
                          "<cp:coreProperties xmlns:cp=\"c\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                          "<dc:creator>Anna Verdi</dc:creator></cp:coreProperties>"},
                     });
}

void BM_CaricaDocx(benchmark::State& stato) {
  // The document is generated and written once, before the timed loop, so the measurement covers
  // the load alone.
  const prova::FileDiProva file("cento_pagine.docx", docx_di_cento_pagine());
  std::size_t byte_testo = 0;
  std::uint64_t pagine = 0;
  for (auto _ : stato) {
    auto caricato = mirvessa::documents::load(file.percorso());
    if (!caricato) {
      stato.SkipWithError("caricamento fallito");
      // SkipWithError only marks the run as failed and does not leave the function, so the return
      // is needed before caricato is read.
      return;
    }
    // Each iteration loads the same file, so the values kept from the last one serve for the
    // totals below.
    byte_testo = caricato->text.size();
    pagine = caricato->pages;
    benchmark::DoNotOptimize(caricato->text.data());
  }
  // The library wants the total over the run, hence the product; it divides by the elapsed time
  // itself.
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * byte_testo));
  stato.counters["pagine"] = static_cast<double>(pagine);
  stato.counters["byte_testo"] = static_cast<double>(byte_testo);
  stato.counters["byte_file"] = static_cast<double>(std::filesystem::file_size(file.percorso()));
}
BENCHMARK(BM_CaricaDocx)->Unit(benchmark::kMillisecond);

}  // namespace
