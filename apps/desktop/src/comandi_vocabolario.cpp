/*
 * Carries out the vocabulary commands on a Vocabolario read from storage for that one call. The
 * four that change it hand a lambda to cambia_e_salva, which locks, loads, applies and saves;
 * listing and suggesting load without the lock and write nothing. The first failure ends a command
 * and travels back as text in its Esito. Arguments are read by position, so each index and type
 * given to argomenti.get must agree with the order and kinds declared for that command.
 */
#include "comandi_vocabolario.h"

#include <utility>

#include "desktop/orologio.h"
#include "desktop/sessioni.h"
#include "desktop/storage_state.h"
#include "storage/preferenze.h"
#include "vocabulary/suggerimenti.h"
#include "vocabulary/vocabolario.h"

namespace mirvessa::desktop::comandi_vocabolario {

namespace {

using vocabulary::NuovaVoce;
using vocabulary::Vocabolario;
using vocabulary::VocabolarioError;
using vocabulary::VoceVocabolario;

// Loads, applies `cambia` and saves after an accepted change, holding the file's lock from the
// load to the save: another process changing the vocabulary at the same time waits, and both
// changes are kept.
template <typename Cambio>
Esito cambia_e_salva(Applicazione& applicazione, Cambio&& cambia) {
  StorageState& storage = applicazione.storage();
  // Declared outside the if so that it lives until the function returns, past the save; inside the
  // block it would be destroyed before the load even began.
  std::optional<file_posix::BloccoFile> blocco;
  // Without the key or the path the load fails with its own text: there is nothing to lock.
  if (storage.key() != nullptr && storage.vocabulary_path()) {
    auto preso = storage::preferenze::blocca(*storage.vocabulary_path());
    if (!preso) return std::unexpected(preso.error().testo());
    blocco.emplace(std::move(*preso));
  }
  auto caricato = storage.vocabolario();
  if (!caricato) return std::unexpected(std::move(caricato.error()));
  // The change touches only the copy in memory. When `cambia` refuses, the return below comes
  // before the save and the stored vocabulary stays as it was.
  const std::expected<void, VocabolarioError> cambiato = std::forward<Cambio>(cambia)(*caricato);
  if (!cambiato) return std::unexpected(cambiato.error().testo());
  if (auto salvato = storage.salva_vocabolario(*caricato); !salvato)
    return std::unexpected(std::move(salvato.error()));
  // Success carries null; add_vocabulary_term puts the created entry in its place.
  return json::Ordinato(nullptr);
}

}  // namespace

Esito list_vocabulary(Applicazione& applicazione, const Argomenti&) {
  auto caricato = applicazione.storage().vocabolario();
  if (!caricato) return std::unexpected(std::move(caricato.error()));
  return json::a_json(*caricato);
}

Esito add_vocabulary_term(Applicazione& applicazione, const Argomenti& argomenti) {
  // Filled inside the lambda and read only after a successful esito, which implies that the lambda
  // ran.
  std::optional<VoceVocabolario> creata;
  auto esito = cambia_e_salva(applicazione, [&](Vocabolario& attuale) {
    const NuovaVoce& nuova = argomenti.get<NuovaVoce>(0);
    // Read once so that both time stamps of a new entry are equal; two readings could differ.
    const std::string adesso = adesso_iso();
    VoceVocabolario voce{
        .id = uuid_v4(),
        .termine = nuova.termine,
        .alias = nuova.alias,
        .categoria = nuova.categoria,
        .lingua = nuova.lingua,
        .priorita = nuova.priorita,
        .note = nuova.note,
        .attivo = true,
        .creato_il = adesso,
        .modificato_il = adesso,
        .provenienza = nuova.provenienza,
        .modalita = vocabulary::ModalitaConfronto::Normalizzata,
        .parola_intera = nuova.parola_intera,
        .rilevamenti = 0,
    };
    // Copied before the move below, which leaves `voce` unfit to be returned to the caller.
    creata = voce;
    return attuale.aggiungi(std::move(voce));
  });
  if (!esito) return esito;
  return json::a_json(*creata);
}

Esito update_vocabulary_term(Applicazione& applicazione, const Argomenti& argomenti) {
  return cambia_e_salva(applicazione, [&](Vocabolario& attuale) {
    // A copy, because the arguments are const and the time stamp sent by the caller is replaced.
    VoceVocabolario voce = argomenti.get<VoceVocabolario>(0);
    voce.modificato_il = adesso_iso();
    // Taken out first: `voce` is moved in the same call, and the order in which arguments are
    // evaluated is not fixed.
    const std::string id = voce.id;
    return attuale.modifica(id, std::move(voce));
  });
}

Esito delete_vocabulary_term(Applicazione& applicazione, const Argomenti& argomenti) {
  return cambia_e_salva(applicazione,
                        [&](Vocabolario& attuale) { return attuale.elimina(argomenti.get<std::string>(0)); });
}

Esito set_vocabulary_term_enabled(Applicazione& applicazione, const Argomenti& argomenti) {
  return cambia_e_salva(applicazione, [&](Vocabolario& attuale) {
    return attuale.imposta_attivo(argomenti.get<std::string>(0), argomenti.get<bool>(1));
  });
}

Esito suggest_vocabulary_terms(Applicazione& applicazione, const Argomenti& argomenti) {
  auto caricato = applicazione.storage().vocabolario();
  if (!caricato) return std::unexpected(std::move(caricato.error()));
  // An array from the start, so that a text without candidates answers [] and not null.
  json::Ordinato elenco = json::Ordinato::array();
  for (const vocabulary::Candidato& candidato : vocabulary::estrai_candidati(
           *caricato, argomenti.get<std::string>(0), argomenti.get<std::uint64_t>(1)))
    elenco.push_back(json::a_json(candidato));
  return elenco;
}

}  // namespace mirvessa::desktop::comandi_vocabolario
