// The application handle: what the desktop shell knows about where the program lives, and the
// managed states that outlive a single command. Commands receive it by reference.
//
// The directories are fixed at creation; the managed states serialise their own use, so the
// handle may be shared by every thread of the program. The states are created in the order of
// their members: sessions, dictionaries, storage (which may create the data directory, the key
// and the database), recogniser, retention, AI (whose provider client takes its bases and
// time-outs from the run-time settings).
#pragma once

#include <filesystem>
#include <optional>
#include <utility>

#include "desktop/impostazioni.h"
#include "desktop/stati.h"
#include "desktop/stato_ner.h"
#include "desktop/storage_state.h"

namespace mirvessa::desktop {

class Applicazione {
 public:
  // Either directory is absent when the platform cannot name it. The storage is built from
  // `dati`; without it storage is unavailable (no data directory). `impostazioni` are the run-time
  // settings (the program passes none: the build's own).
  Applicazione(std::optional<std::filesystem::path> cartella_risorse,
               std::optional<std::filesystem::path> cartella_dati_applicazione, const OrigineDati& dati = {},
               ImpostazioniEsecuzione impostazioni = {})
      : impostazioni_(std::move(impostazioni)),
        cartella_risorse_(std::move(cartella_risorse)),
        cartella_dati_applicazione_(std::move(cartella_dati_applicazione)),
        cartella_dati_(dati.cartella),
        storage_(dati) {}
  // Owns the managed states (locks, a running recogniser): one handle per program.
  Applicazione(const Applicazione&) = delete;
  Applicazione& operator=(const Applicazione&) = delete;
  // The retention thread works on the states: it stops before any of them goes.
  ~Applicazione() { retention_.ferma(); }

  // The files shipped with the program (the recogniser runtime among them).
  const std::optional<std::filesystem::path>& cartella_risorse() const { return cartella_risorse_; }
  // The per-user, per-application data directory (where an unpacked runtime is kept).
  const std::optional<std::filesystem::path>& cartella_dati_applicazione() const {
    return cartella_dati_applicazione_;
  }

  // The data directory the storage was built from (store, key file, settings files), whether or
  // not storage could use it; absent when it cannot be determined.
  const std::optional<std::filesystem::path>& cartella_dati() const { return cartella_dati_; }

  // The run-time settings, fixed for the life of the handle.
  const ImpostazioniEsecuzione& impostazioni() const { return impostazioni_; }

  SessionState& sessioni() { return sessioni_; }
  DictionaryState& dizionari() { return dizionari_; }
  StorageState& storage() { return storage_; }
  StatoNer& stato_ner() { return stato_ner_; }
  RetentionState& retention() { return retention_; }
  AiState& ai() { return ai_; }

 private:
  // Declared before the states, which may read it while they are built.
  ImpostazioniEsecuzione impostazioni_;
  std::optional<std::filesystem::path> cartella_risorse_;
  std::optional<std::filesystem::path> cartella_dati_applicazione_;
  std::optional<std::filesystem::path> cartella_dati_;
  SessionState sessioni_;
  DictionaryState dizionari_;
  StorageState storage_;
  StatoNer stato_ner_;
  RetentionState retention_;
  AiState ai_{impostazioni_};
};

}  // namespace mirvessa::desktop
