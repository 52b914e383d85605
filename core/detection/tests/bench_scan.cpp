#include <cstdint>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "detection/detection.h"

namespace {

// Sentences holding one personal datum each (valid check digits where the kind has them),
// separated by prose, so that about one datum falls in every 200 to 300 bytes.
constexpr std::string_view DATI[] = {
    "il sottoscritto Mario Rossi, nato a Roma il 10/12/1985, dichiara quanto segue. ",
    "Codice fiscale RSSMRA85T10H501O, come da documento allegato. ",
    "Accredito sul conto IBAN IT60 X054 2811 1010 0000 0123 456 entro fine mese. ",
    "La ditta Rossi Forniture S.r.l., P.IVA 01234567897, ha emesso fattura. ",
    "Per informazioni scrivere a mario.rossi@example.it oppure alla PEC studio.ferraris@pec.it. ",
    "Tel. 333 123 4567 dalle nove alle diciotto. ",
    "Residente in Via Roma 1, 00184 Roma, da oltre dieci anni. ",
    "Pagamento con carta 4111 1111 1111 1111 andato a buon fine. ",
    "Carta d'identità n. CA12345AB rilasciata dal Comune di Roma. ",
    "Il veicolo targato AB 123 CD era parcheggiato davanti all'ingresso. ",
    "Soffre di diabete di tipo 2 da alcuni anni. ",
    "Presenti:\n- Anna Neri, segretaria\n",
    "Cordiali saluti,\nAnna Neri\n",
};

constexpr std::string_view PROSA[] = {
    "La riunione si è svolta nella sala grande e ha affrontato i temi previsti dall'ordine del giorno. ",
    "Dopo una breve discussione i presenti hanno approvato la proposta con qualche osservazione. ",
    "Il documento sarà inviato a tutti gli interessati nei prossimi giorni, insieme ai materiali. ",
    "Si ricorda che le scadenze indicate restano valide salvo diversa comunicazione scritta.\n",
};

enum class Tipo { ConPiegatura, SenzaPiegatura, SoloProsa };

// About `byte` bytes of Italian correspondence. With folding, some spaces become no-break spaces
// and some hyphens en dashes, so that the second run on the folded copy happens.
std::string testo_generato(std::size_t byte, Tipo tipo) {
  std::string testo;
  testo.reserve(byte + 512);
  std::size_t dato = 0;
  std::size_t frase = 0;
  while (testo.size() < byte) {
    testo += PROSA[frase++ % std::size(PROSA)];
    if (tipo == Tipo::SoloProsa) {
      testo += PROSA[frase++ % std::size(PROSA)];
      continue;
    }
    std::string_view con_dato = DATI[dato++ % std::size(DATI)];
    if (tipo == Tipo::ConPiegatura && dato % 4 == 0) {
      const std::size_t spazio = con_dato.find(' ');
      testo += con_dato.substr(0, spazio);
      testo += "\u00A0";
      con_dato.remove_prefix(spazio + 1);
    }
    testo += con_dato;
    if (tipo == Tipo::ConPiegatura && dato % 7 == 0) testo += "pagina 3 \u2013 allegato\n";
  }
  return testo;
}

void misura_scan(benchmark::State& stato, Tipo tipo) {
  const std::string testo = testo_generato(static_cast<std::size_t>(stato.range(0)) << 20, tipo);
  for (auto _ : stato) {
    auto esito = mirvessa::detection::scan_deterministic(testo);
    if (!esito) stato.SkipWithError(esito.error().testo().c_str());
    benchmark::DoNotOptimize(esito);
  }
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations()) *
                          static_cast<std::int64_t>(testo.size()));
}

// Text with no-break spaces and en dashes: scanned twice, the second time folded.
void BM_ScanDeterministic(benchmark::State& stato) {
  misura_scan(stato, Tipo::ConPiegatura);
}
BENCHMARK(BM_ScanDeterministic)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_ScanDeterministicSenzaPiegatura(benchmark::State& stato) {
  misura_scan(stato, Tipo::SenzaPiegatura);
}
BENCHMARK(BM_ScanDeterministicSenzaPiegatura)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_ScanDeterministicSoloProsa(benchmark::State& stato) {
  misura_scan(stato, Tipo::SoloProsa);
}
BENCHMARK(BM_ScanDeterministicSoloProsa)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
