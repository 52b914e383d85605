#include "desktop/retention.h"

#include <cstdio>
#include <span>
#include <vector>

#include <fmt/format.h>

#include "desktop/avvio.h"
#include "desktop/orologio.h"

namespace mirvessa::desktop::retention {

namespace {

const std::string NON_DISPONIBILE = "Archivio locale non disponibile.";

// The documents a pass must spare: the one in use, if any (its lock is released on return).
std::vector<std::string> protetti(RetentionState& stato) {
  std::vector<std::string> elenco;
  if (auto in_uso = stato.in_uso()) elenco.push_back(std::move(*in_uso));
  return elenco;
}

std::int64_t ora_unix() {
  return static_cast<std::int64_t>(adesso_unix());
}

json::Ordinato opzionale(const std::optional<std::int64_t>& valore) {
  return valore ? json::Ordinato(*valore) : json::Ordinato();
}

}  // namespace

std::expected<storage::EsitoRetention, std::string> applica(StorageState& storage, RetentionState& stato) {
  const std::vector<std::string> elenco = protetti(stato);
  return storage.con_store(
      [&elenco](storage::DocumentStore* store) -> std::expected<storage::EsitoRetention, std::string> {
        if (store == nullptr) return std::unexpected(NON_DISPONIBILE);
        auto esito = store->applica_retention(ora_unix(), elenco);
        if (!esito) return std::unexpected(esito.error().testo());
        return *esito;
      });
}

std::optional<std::string> passata(StorageState& storage, RetentionState& stato) {
  const auto esito = applica(storage, stato);
  if (!esito) return fmt::format("conservazione: passata non riuscita: {}", esito.error());
  if (esito->cancellati > 0)
    return fmt::format("conservazione: cancellati {} documenti scaduti", esito->cancellati);
  return std::nullopt;
}

Esito leggi_retention(Applicazione& applicazione, const Argomenti&) {
  return applicazione.storage().con_store([](storage::DocumentStore* store) -> Esito {
    if (store == nullptr) return std::unexpected(NON_DISPONIBILE);
    auto riepilogo = store->riepilogo_retention();
    if (!riepilogo) return std::unexpected(riepilogo.error().testo());
    auto politica = store->retention();
    if (!politica) return std::unexpected(politica.error().testo());
    json::Ordinato stato = json::Ordinato::object();
    stato["disponibile"] = true;
    stato["politica"] = storage::to_json(*politica);
    stato["giorni_ammessi"] = std::span<const std::uint32_t>(storage::GIORNI_AMMESSI);
    stato["giorni_predefiniti"] = storage::GIORNI_PREDEFINITI;
    stato["totale_cancellati"] = riepilogo->totale_cancellati;
    stato["ultima_esecuzione"] = opzionale(riepilogo->ultima_esecuzione);
    stato["ultima_cancellazione"] = opzionale(riepilogo->ultima_cancellazione);
    return stato;
  });
}

Esito imposta_retention(Applicazione& applicazione, const Argomenti& argomenti) {
  const storage::Retention& politica = argomenti.get<storage::Retention>(0);
  auto salvata = applicazione.storage().con_store(
      [&politica](storage::DocumentStore* store) -> std::expected<void, std::string> {
        if (store == nullptr) return std::unexpected(NON_DISPONIBILE);
        auto fatto = store->imposta_retention(politica);
        if (!fatto) return std::unexpected(fatto.error().testo());
        return {};
      });
  if (!salvata) return std::unexpected(std::move(salvata.error()));
  // The store's lock is released in between: the schedule may apply the new policy first.
  auto esito = applica(applicazione.storage(), applicazione.retention());
  if (!esito) return std::unexpected(std::move(esito.error()));
  return storage::to_json(*esito);
}

Esito anteprima_retention(Applicazione& applicazione, const Argomenti& argomenti) {
  const auto giorni = static_cast<std::uint32_t>(argomenti.get<std::uint64_t>(0));
  const std::vector<std::string> elenco = protetti(applicazione.retention());
  return applicazione.storage().con_store([&](storage::DocumentStore* store) -> Esito {
    if (store == nullptr) return std::unexpected(NON_DISPONIBILE);
    auto numero = store->anteprima_retention(giorni, ora_unix(), elenco);
    if (!numero) return std::unexpected(numero.error().testo());
    return json::Ordinato(*numero);
  });
}

void avvia_pianificazione(Applicazione& applicazione) {
  auto avviata = applicazione.retention().avvia([&applicazione] {
    if (auto riga = passata(applicazione.storage(), applicazione.retention())) {
      std::fputs(fmt::format("{}\n", *riga).c_str(), stderr);
    }
  });
  if (!avviata) esci_per_errore(fmt::format("failed to spawn thread: {}", avviata.error()));
}

}  // namespace mirvessa::desktop::retention
