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

Esito come_esito(const std::expected<void, storage::StorageError>& fatto) {
  if (!fatto) return std::unexpected(fatto.error().testo());
  return json::Ordinato(nullptr);
}

}  // namespace

Esito save_document(Applicazione& applicazione, const Argomenti& argomenti) {
  const storage::StoredDocument& documento = argomenti.get<storage::StoredDocument>(0);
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
  return con_archivio(applicazione,
                      [&](storage::DocumentStore& store) { return come_esito(store.rinomina(id, nome)); });
}

}  // namespace mirvessa::desktop::comandi_flusso
