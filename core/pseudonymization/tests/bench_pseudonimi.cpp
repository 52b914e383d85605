// Pseudonymisation of a contract of 20 and of 400 pages with the findings the rule engine makes in
// it (names, codici fiscali, IBANs, e-mails, phones, addresses): most values are new, so most
// findings ask for a free placeholder. The restore of an AI answer of 20 and of 400 pages about
// such a contract, with a mapping of the same density. The bytes per second of the two lengths
// should match.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include <benchmark/benchmark.h>

#include "contratto_di_prova.h"
#include "detection/da_tabella.h"
#include "pseudonymization/pseudonymize.h"
#include "pseudonymization/restore.h"

namespace {

void Pseudonimizza(benchmark::State& stato) {
  const std::string testo = mirvessa::prova::contratto_di_pagine(static_cast<std::size_t>(stato.range(0)));
  const auto trovate = mirvessa::detection::da_tabella::scan_da_tabella(testo);
  if (!trovate) {
    stato.SkipWithError("regole fallite");
    return;
  }
  std::size_t voci = 0;
  for (auto _ : stato) {
    auto protetto = mirvessa::pseudonymization::pseudonymize(testo, *trovate);
    voci = protetto.mapping.mappings.size();
    benchmark::DoNotOptimize(protetto.testo.data());
  }
  stato.counters["trovate"] = static_cast<double>(trovate->size());
  stato.counters["voci"] = static_cast<double>(voci);
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * testo.size()));
}
BENCHMARK(Pseudonimizza)->Arg(20)->Arg(400)->Unit(benchmark::kMillisecond);

struct Risposta {
  std::string testo;
  mirvessa::pseudonymization::EntityMapping mapping;
};

// An answer of `pagine` pages in the contract's prose with about 8.5 entries of the mapping a page:
// a datum on one line in nine, each of its values a new placeholder, and now and then a person
// named before mentioned again. One mention in thirty comes back bent ("**[ PERSONA_3 ]**",
// "<PERSONA_3>", bare PERSONA_3); one entry in thirty is left out of the answer.
Risposta risposta_di_pagine(std::size_t pagine) {
  namespace contratto = mirvessa::prova::contratto;
  contratto::Generatore generatore(7);
  Risposta risposta;
  std::map<std::string, unsigned, std::less<>> numeri;
  std::vector<std::string> persone;
  unsigned menzioni = 0;
  const auto menziona = [&](const std::string& placeholder) {
    if (++menzioni % 30 != 0) return placeholder;
    const std::string_view nome = std::string_view(placeholder).substr(1, placeholder.size() - 2);
    switch (menzioni / 30 % 3) {
      case 0:
        return fmt::format("**[ {} ]**", nome);
      case 1:
        return fmt::format("<{}>", nome);
      default:
        return std::string(nome);
    }
  };
  const auto voce = [&](std::string_view etichetta, std::string valore) {
    const std::string placeholder = fmt::format("[{}_{}]", etichetta, ++numeri[std::string(etichetta)]);
    risposta.mapping.mappings.push_back({placeholder, std::move(valore)});
    if (risposta.mapping.mappings.size() % 30 == 0) return std::string("la persona indicata");
    if (etichetta == "PERSONA") persone.push_back(placeholder);
    return menziona(placeholder);
  };
  std::string& testo = risposta.testo;
  for (std::size_t pagina = 1; pagina <= pagine; ++pagina) {
    if (pagina > 1) testo += "\n\n";
    for (int riga = 0; riga < 40; ++riga) {
      for (int parola = 0; parola < 11; ++parola) {
        if (parola > 0) testo += ' ';
        testo += generatore.scegli(contratto::PROSA);
      }
      if (generatore.fino_a(100) < 11) {
        switch (generatore.fino_a(5)) {
          case 0:
            testo += fmt::format(" il Sig. {} (C.F. {}), residente in {}", voce("PERSONA", generatore.persona()),
                                 voce("CODICE_FISCALE", generatore.codice_fiscale()),
                                 voce("INDIRIZZO", fmt::format("{} {}", generatore.scegli(contratto::VIE),
                                                               1 + generatore.fino_a(199))));
            break;
          case 1:
            testo += fmt::format(" potete scrivere a {} oppure chiamare il {}", voce("EMAIL", generatore.email()),
                                 voce("TELEFONO", generatore.telefono()));
            break;
          case 2:
            testo += fmt::format(" come ha scritto {} a {}", voce("PERSONA", generatore.persona()),
                                 persone.empty() ? "tutti" : menziona(persone[generatore.fino_a(persone.size())]));
            break;
          case 3:
            testo += fmt::format(" Distinti saluti, {} ({})", voce("PERSONA", generatore.persona()),
                                 voce("CITTA", std::string(generatore.scegli(contratto::CITTA))));
            break;
          default:
            testo += fmt::format(" intestato a {}, codice fiscale {}", voce("PERSONA", generatore.persona()),
                                 voce("CODICE_FISCALE", generatore.codice_fiscale()));
        }
      }
      testo += '\n';
    }
    testo += fmt::format("Pagina {}", pagina);
  }
  return risposta;
}

void Ripristina(benchmark::State& stato) {
  const Risposta risposta = risposta_di_pagine(static_cast<std::size_t>(stato.range(0)));
  mirvessa::pseudonymization::RestoreReport report;
  for (auto _ : stato) {
    auto ripristinato = mirvessa::pseudonymization::restore_detailed(risposta.testo, risposta.mapping);
    if (!ripristinato) {
      stato.SkipWithError("ripristino fallito");
      return;
    }
    report = std::move(*ripristinato);
    benchmark::DoNotOptimize(report.restored_text.data());
  }
  stato.counters["voci"] = static_cast<double>(risposta.mapping.mappings.size());
  stato.counters["alterati"] = static_cast<double>(report.altered_placeholders.size());
  stato.counters["mancanti"] = static_cast<double>(report.missing_placeholders.size());
  stato.SetBytesProcessed(static_cast<std::int64_t>(stato.iterations() * risposta.testo.size()));
}
BENCHMARK(Ripristina)->Arg(20)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace
