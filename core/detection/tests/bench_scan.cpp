#include <cstdint>
#include <random>
#include <string>
#include <vector>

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

// Italian prose: plain words and punctuation, wrapped in lines as extracted documents are.
constexpr std::string_view PAROLE[] = {
    "il",        "la",         "di",        "che",      "e",        "per",        "non",      "una",
    "con",       "sono",       "della",     "nel",      "come",     "anche",      "questo",   "richiesta",
    "documento", "contratto",  "pagamento", "fattura",  "ufficio",  "pratica",    "allegato", "cliente",
    "servizio",  "condizioni", "termini",   "giorni",   "entro",    "secondo",    "quanto",   "previsto",
    "città",     "perché",     "già",       "società",  "attività", "università", "così",     "però",
    "Milano",    "Roma",       "Torino",    "Comune",   "Regione",  "Tribunale",  "articolo", "comma",
    "legge",     "decreto",    "dell'ente", "l'utente", "all'atto", "dovrà",      "essere",   "inviata",
};

std::string prosa(std::mt19937& caso, std::size_t byte) {
  std::string testo;
  std::size_t colonna = 0;
  std::size_t parole_frase = 0;
  while (testo.size() < byte) {
    std::string_view parola = PAROLE[caso() % std::size(PAROLE)];
    if (colonna + parola.size() > 78) {
      testo += '\n';
      colonna = 0;
    } else if (colonna > 0) {
      testo += ' ';
      ++colonna;
    }
    testo += parola;
    colonna += parola.size();
    if (++parole_frase > 8 + caso() % 12) {
      testo += caso() % 5 == 0 ? "," : ".";
      ++colonna;
      parole_frase = 0;
    }
    if (caso() % 400 == 0) {
      testo += "\n\n";
      colonna = 0;
    }
  }
  return testo;
}

constexpr std::string_view MODULO = R"(
Cognome: Bianchi
Nome: Giulia
Codice fiscale: BNCGLI90A41F205X
Telefono: +39 02 1234 5678
Cellulare: 347 765 4321
E-mail: giulia.bianchi@example.com
Indirizzo: Corso Vittorio Emanuele 45, 10121 Torino

)";

// About 4 MiB of mixed Italian text: prose wrapped in lines, the letter with its identifiers
// and a form block, in turn.
std::string testo_misto() {
  std::mt19937 caso(20240611);
  std::string testo;
  while (testo.size() < 4 * 1024 * 1024) {
    testo += prosa(caso, 2000 + caso() % 4000);
    testo += "\n\n";
    testo += caso() % 2 == 0 ? LETTERA : MODULO;
  }
  return testo;
}

std::string testo_ripetuto(std::string_view riga, std::size_t byte) {
  std::string testo;
  testo.reserve(byte + riga.size());
  while (testo.size() < byte) testo += riga;
  return testo;
}

// Texts whose scan time once grew with the square of the findings.
enum Denso : std::int64_t { Lettera, Telefoni, CodiciFiscali, SpaziSpeciali };

std::string testo_denso(std::int64_t tipo, std::size_t byte) {
  switch (tipo) {
    case Telefoni:
      return testo_ripetuto("tel +39 333 1234567\n", byte);
    case CodiciFiscali:
      return testo_ripetuto("RSSMRA85T10H501O\n", byte);
    case SpaziSpeciali:
      return testo_ripetuto("CF:\u00A0RSSMRA85T10H501O\u200B tel 333\u00A01234567\n", byte);
    default:
      return testo_ripetuto(LETTERA, byte);
  }
}

void misura_scan(benchmark::State& stato, const std::string& testo) {
  // The patterns are compiled on first use; a scan before the timed ones keeps that out of the
  // figure of whichever case runs first.
  if (auto riscaldamento = mirvessa::detection::scan_deterministic(LETTERA); !riscaldamento) {
    stato.SkipWithError(riscaldamento.error().testo().c_str());
    return;
  }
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

void BM_ScanDeterministicTestoMisto(benchmark::State& stato) {
  const std::string testo = testo_misto();
  misura_scan(stato, testo);
}
BENCHMARK(BM_ScanDeterministicTestoMisto)->Unit(benchmark::kMillisecond);

// Personal data of every kind the engine finds, valid check digits where a kind has them.
constexpr std::string_view DATI[] = {
    "codice fiscale RSSMRA85T10H501O",
    "P.IVA 01234567897",
    "IBAN IT60 X054 2811 1010 0000 0123 456",
    "IBAN DE89 3704 0044 0532 0130 00",
    "carta 4111 1111 1111 1111",
    "scrivere a mario.rossi@example.it",
    "PEC studio.ferraris@pec.it",
    "tel. 333 123 4567",
    "Via Garibaldi 12, 20121 Milano",
    "nato a Roma il 10/12/1985",
    "carta d'identità n. CA12345AB",
    "mia moglie Anna",
    "targa AB 123 CD",
    "server 192.168.1.10",
    "matricola: 123456",
    "affetto da diabete di tipo 2",
    "iscritto al Partito Democratico",
    "password: Segreto123!",
    "Il sottoscritto Luca Bianchi",
    "Cordiali saluti,\n\nAnna Neri\n",
};

// About 4 MiB of prose with one datum every 200 to 300 bytes; with `piegato` some spaces are
// no-break spaces and some hyphens en dashes, so that the folded run happens.
std::string testo_con_dati(bool piegato) {
  std::mt19937 caso(424242);
  std::string testo;
  while (testo.size() < 4 * 1024 * 1024) {
    testo += prosa(caso, 150 + caso() % 100);
    testo += piegato && caso() % 4 == 0 ? "\u00A0" : " ";
    testo += DATI[caso() % std::size(DATI)];
    testo += piegato && caso() % 8 == 0 ? " \u2013 " : ". ";
  }
  return testo;
}

void BM_ScanDeterministicDatiDiOgniTipo(benchmark::State& stato) {
  const std::string testo = testo_con_dati(stato.range(0) != 0);
  misura_scan(stato, testo);
}
BENCHMARK(BM_ScanDeterministicDatiDiOgniTipo)
    ->ArgName("piegato")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);

void BM_ScanDeterministicSoloProsa(benchmark::State& stato) {
  std::mt19937 caso(7);
  const std::string testo = prosa(caso, 4 * 1024 * 1024);
  misura_scan(stato, testo);
}
BENCHMARK(BM_ScanDeterministicSoloProsa)->Unit(benchmark::kMillisecond);

// Scaling: the same kind of text at 1 and at 16 MiB; the time per byte should stay about equal.
void BM_ScalaDenso(benchmark::State& stato) {
  const std::string testo =
      testo_denso(stato.range(0), static_cast<std::size_t>(stato.range(1)) * 1024 * 1024);
  misura_scan(stato, testo);
}
BENCHMARK(BM_ScalaDenso)
    ->ArgsProduct({{Lettera, Telefoni, CodiciFiscali, SpaziSpeciali}, {1, 16}})
    ->ArgNames({"tipo", "MiB"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
