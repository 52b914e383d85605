/*
 * Reads and changes the policy of `PoliticaRilettura`, and records each actual change in the audit
 * register. Both commands answer through `stato`, so the reply to a change is read back after the
 * write and is not an echo of the argument. Reading does not fail when the store is missing: the
 * answer says so in a field, whereas setting returns an error.
 */
#include "desktop/rilettura.h"

#include <cstdio>
#include <string>

#include "desktop/controllo_finale.h"

namespace mirvessa::desktop::rilettura {

namespace {

// The answer of leggi_politica_rilettura.
struct StatoRilettura {
  bool disponibile = false;
  storage::PoliticaRilettura politica = storage::PoliticaRilettura::Sempre;
  storage::PoliticaRilettura predefinita = storage::PoliticaRilettura::Sempre;
};

constexpr auto campi_json(json::Di<StatoRilettura>) {
  return json::tabella<StatoRilettura>("struct StatoRilettura",
                                       json::campo("disponibile", &StatoRilettura::disponibile),
                                       json::campo("politica", &StatoRilettura::politica),
                                       json::campo("predefinita", &StatoRilettura::predefinita));
}

}  // namespace

json::Ordinato stato(StorageState& storage) {
  const bool disponibile = storage.con_store([](storage::DocumentStore* store) { return store != nullptr; });
  // `in_vigore` gives a yes or no, which is mapped back to the two policies; no means `Sempre`,
  // the same value as the default.
  const auto politica =
      in_vigore(storage) ? storage::PoliticaRilettura::QuandoServe : storage::PoliticaRilettura::Sempre;
  return json::a_json(StatoRilettura{
      .disponibile = disponibile, .politica = politica, .predefinita = storage::PoliticaRilettura::Sempre});
}

std::expected<json::Ordinato, std::string> imposta(Applicazione& applicazione,
                                                   storage::PoliticaRilettura politica) {
  auto fatto = applicazione.storage().con_store(
      [&](storage::DocumentStore* store) -> std::expected<void, std::string> {
        if (store == nullptr) return std::unexpected(std::string("Archivio locale non disponibile."));
        // On success the store hands back the policy that was in force before, which the next
        // check compares with the new one.
        auto prima = store->imposta_politica_rilettura(politica);
        if (!prima) return std::unexpected(prima.error().testo());
        // Setting `QuandoServe` when it is already `QuandoServe` succeeds without an audit entry.
        if (*prima == politica) return {};
        // This runs inside the store's callback, after the policy is saved. A missing register
        // therefore does not undo the change or fail the command; it leaves a line on standard
        // error.
        const bool registrato = applicazione.sessioni().con_registro([politica](RegistroAudit& registro) {
          registro.registra_politica_rilettura(storage::nome_politica(politica));
        });
        if (!registrato)
          std::fputs("politica di rilettura cambiata ma registro di audit non disponibile\n", stderr);
        return {};
      });
  if (!fatto) return std::unexpected(std::move(fatto.error()));
  return stato(applicazione.storage());
}

Esito leggi_politica_rilettura(Applicazione& applicazione, const Argomenti&) {
  return stato(applicazione.storage());
}

Esito imposta_politica_rilettura(Applicazione& applicazione, const Argomenti& argomenti) {
  return imposta(applicazione, argomenti.get<storage::PoliticaRilettura>(0));
}

}  // namespace mirvessa::desktop::rilettura
