// The stored-document commands: each takes the store under its lock, runs one store operation
// and answers its result or the store's Italian message. Saving and opening first mark the
// document as in use, so that a retention pass never deletes the document on screen; the mark
// stays even when the rest of the command fails.
//
// A listing answers the documents that read; the ones it had to leave out are named in one
// warning line, written to standard error and kept for `storage_status`.
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "comandi_flusso.h"
#include "storage/document_store.h"

namespace mirvessa::desktop::comandi_flusso {

namespace {

// `operazione(store)` under the store's lock; its value (json) or its StorageError's text.
template <typename Operazione>
Esito con_archivio(Applicazione& applicazione, Operazione&& operazione) {
  return applicazione.storage().con_store([&](storage::DocumentStore* store) -> Esito {
    if (store == nullptr) return std::unexpected(std::string("Archivio locale non disponibile."));
    return operazione(*store);
  });
}

// The short texts of a stored document are names and labels the list shows on one line: a file's
// name has at most 255 bytes, so these bounds never refuse what the program itself composes,
// and they keep a caller from storing megabytes under a name.
constexpr std::size_t CARATTERI_MASSIMI = 255;

std::size_t caratteri_di(std::string_view testo) {
  std::size_t caratteri = 0;
  for (const char byte : testo) caratteri += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return caratteri;
}

std::optional<std::string> troppo_lungo(std::string_view cosa, std::string_view testo) {
  const std::size_t caratteri = caratteri_di(testo);
  if (caratteri <= CARATTERI_MASSIMI) return std::nullopt;
  return fmt::format("{} troppo lungo: al massimo {} caratteri, ne ha {}. Non è stato salvato nulla.", cosa,
                     CARATTERI_MASSIMI, caratteri);
}

std::optional<std::string> campo_troppo_lungo(const storage::StoredDocument& documento) {
  const std::pair<std::string_view, std::string_view> campi[] = {
      {"Nome del documento", documento.nome},
      {"Identificativo del documento", documento.id},
      {"Codice della lingua di analisi", documento.lingua_analisi},
      {"Momento di creazione del documento", documento.creato_il},
      {"Momento di modifica del documento", documento.modificato_il},
  };
  for (const auto& [cosa, testo] : campi) {
    if (auto errore = troppo_lungo(cosa, testo)) return errore;
  }
  for (const std::string& dizionario : documento.dizionari) {
    if (auto errore = troppo_lungo("Identificativo di un dizionario", dizionario)) return errore;
  }
  return std::nullopt;
}

Esito come_esito(const std::expected<void, storage::StorageError>& fatto) {
  if (!fatto) return std::unexpected(fatto.error().testo());
  return json::Ordinato(nullptr);
}

}  // namespace

Esito save_document(Applicazione& applicazione, const Argomenti& argomenti) {
  const storage::StoredDocument& documento = argomenti.get<storage::StoredDocument>(0);
  if (auto errore = campo_troppo_lungo(documento)) return std::unexpected(std::move(*errore));
  applicazione.retention().segnala_in_uso(documento.id);
  return con_archivio(applicazione,
                      [&](storage::DocumentStore& store) { return come_esito(store.salva(documento)); });
}

Esito list_documents(Applicazione& applicazione, const Argomenti&) {
  std::optional<std::string> avviso;
  Esito esito = con_archivio(applicazione, [&avviso](storage::DocumentStore& store) -> Esito {
    auto elenco = store.elenca();
    if (!elenco) return std::unexpected(elenco.error().testo());
    avviso = storage::avviso_illeggibili(elenco->illeggibili);
    return json::a_json(elenco->documenti);
  });
  if (!esito) return esito;
  if (avviso) std::fputs(fmt::format("{}\n", *avviso).c_str(), stderr);
  applicazione.storage().ricorda_avviso_elenco(std::move(avviso));
  return esito;
}

Esito open_stored_document(Applicazione& applicazione, const Argomenti& argomenti) {
  const std::string& id = argomenti.get<std::string>(0);
  applicazione.retention().segnala_in_uso(id);
  return con_archivio(applicazione, [&](storage::DocumentStore& store) -> Esito {
    auto documento = store.carica(id);
    if (!documento) return std::unexpected(documento.error().testo());
    return json::a_json(*documento);
  });
}

Esito delete_stored_document(Applicazione& applicazione, const Argomenti& argomenti) {
  const std::string& id = argomenti.get<std::string>(0);
  return con_archivio(applicazione,
                      [&](storage::DocumentStore& store) { return come_esito(store.elimina(id)); });
}

Esito rename_stored_document(Applicazione& applicazione, const Argomenti& argomenti) {
  const std::string& id = argomenti.get<std::string>(0);
  const std::string& nome = argomenti.get<std::string>(1);
  if (auto errore = troppo_lungo("Nome del documento", nome)) return std::unexpected(std::move(*errore));
  return con_archivio(applicazione,
                      [&](storage::DocumentStore& store) { return come_esito(store.rinomina(id, nome)); });
}

}  // namespace mirvessa::desktop::comandi_flusso
