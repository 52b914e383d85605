/*
 * Applies the retention policy to the documents in the local store, on request and on a schedule,
 * and answers the commands that read, change and preview it. Both the scheduled pass and a change
 * of policy end in `applica`, so they delete by the same path. Work on the store runs inside a
 * `con_store` callback, which may receive a null pointer; each callback turns that into the same
 * error text. The documents to spare are listed before the store is entered, so the lock of the
 * retention state is not held together with the store's.
 */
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
  // With no document in use the list stays empty, and the pass spares nothing on this account.
  if (auto in_uso = stato.in_uso()) elenco.push_back(std::move(*in_uso));
  return elenco;
}

std::int64_t ora_unix() {
  return static_cast<std::int64_t>(adesso_unix());
}

// The answer of leggi_retention.
struct StatoRetention {
  // The one answer built here sets this to true: a null store is reported as an error instead.
  bool disponibile = true;
  storage::Retention politica;
  std::vector<std::uint32_t> giorni_ammessi;
  std::uint32_t giorni_predefiniti = 0;
  std::uint64_t totale_cancellati = 0;
  std::optional<std::int64_t> ultima_esecuzione;
  std::optional<std::int64_t> ultima_cancellazione;
};

constexpr auto campi_json(json::Di<StatoRetention>) {
  using S = StatoRetention;
  return json::tabella<S>("struct StatoRetention", json::campo("disponibile", &S::disponibile),
                          json::campo("politica", &S::politica),
                          json::campo("giorni_ammessi", &S::giorni_ammessi),
                          json::campo("giorni_predefiniti", &S::giorni_predefiniti),
                          json::campo("totale_cancellati", &S::totale_cancellati),
                          json::campo("ultima_esecuzione", &S::ultima_esecuzione),
                          json::campo("ultima_cancellazione", &S::ultima_cancellazione));
}

}  // namespace

std::expected<storage::EsitoRetention, std::string> applica(StorageState& storage, RetentionState& stato) {
  const std::vector<std::string> elenco = protetti(stato);
  return storage.con_store(
      [&elenco](storage::DocumentStore* store) -> std::expected<storage::EsitoRetention, std::string> {
        if (store == nullptr) return std::unexpected(NON_DISPONIBILE);
        // The time is read inside the callback, so a wait for the store does not leave the pass
        // working with an old clock.
        auto esito = store->applica_retention(ora_unix(), elenco);
        if (!esito) return std::unexpected(esito.error().testo());
        return *esito;
      });
}

// Turns the outcome of a pass into one line to log, or nothing when it succeeded without deleting.
// With `cancellati` at 3 the line is "conservazione: cancellati 3 documenti scaduti"; at 0 the
// schedule stays quiet.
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
    // Summary and policy are read in the same callback, so no other user of the store can change
    // one between the two reads.
    auto riepilogo = store->riepilogo_retention();
    if (!riepilogo) return std::unexpected(riepilogo.error().testo());
    auto politica = store->retention();
    if (!politica) return std::unexpected(politica.error().testo());
    return json::a_json(StatoRetention{
        .disponibile = true,
        .politica = *politica,
        .giorni_ammessi = {std::begin(storage::GIORNI_AMMESSI), std::end(storage::GIORNI_AMMESSI)},
        .giorni_predefiniti = storage::GIORNI_PREDEFINITI,
        .totale_cancellati = riepilogo->totale_cancellati,
        .ultima_esecuzione = riepilogo->ultima_esecuzione,
        .ultima_cancellazione = riepilogo->ultima_cancellazione});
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
  // A policy that was not saved ends the command here, before any document is deleted.
  if (!salvata) return std::unexpected(std::move(salvata.error()));
  // The store's lock is released in between: the schedule may apply the new policy first.
  auto esito = applica(applicazione.storage(), applicazione.retention());
  // An error from here on concerns the pass alone: the new policy is already saved and stays in
  // force.
  if (!esito) return std::unexpected(std::move(esito.error()));
  return json::a_json(*esito);
}

Esito anteprima_retention(Applicazione& applicazione, const Argomenti& argomenti) {
  const auto giorni = static_cast<std::uint32_t>(argomenti.get<std::uint64_t>(0));
  // The same exclusions and clock as in `applica`, but with the days taken from the argument, so a
  // policy can be tried out before it is saved.
  const std::vector<std::string> elenco = protetti(applicazione.retention());
  return applicazione.storage().con_store([&](storage::DocumentStore* store) -> Esito {
    if (store == nullptr) return std::unexpected(NON_DISPONIBILE);
    auto numero = store->anteprima_retention(giorni, ora_unix(), elenco);
    if (!numero) return std::unexpected(numero.error().testo());
    return json::Ordinato(*numero);
  });
}

void avvia_pianificazione(Applicazione& applicazione) {
  // The callback keeps a reference to `applicazione`, which must therefore outlive the schedule.
  auto avviata = applicazione.retention().avvia([&applicazione] {
    if (auto riga = passata(applicazione.storage(), applicazione.retention())) {
      std::fputs(fmt::format("{}\n", *riga).c_str(), stderr);
    }
  });
  if (!avviata) esci_per_errore(fmt::format("failed to spawn thread: {}", avviata.error()));
}

}  // namespace mirvessa::desktop::retention
