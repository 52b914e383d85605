// The application handle: what the desktop shell knows about where the program lives, and the
// managed states that outlive a single command. Commands receive it by reference.
//
// The directories are fixed at creation; the managed states serialise their own use, so the
// handle may be shared by every thread of the program.
#pragma once

#include <filesystem>
#include <optional>
#include <utility>

#include "desktop/stato_ner.h"

namespace mirvessa::desktop {

class Applicazione {
 public:
  // Either directory is absent when the platform cannot name it.
  Applicazione(std::optional<std::filesystem::path> cartella_risorse,
               std::optional<std::filesystem::path> cartella_dati_applicazione)
      : cartella_risorse_(std::move(cartella_risorse)),
        cartella_dati_applicazione_(std::move(cartella_dati_applicazione)) {}
  // Owns the managed states (locks, a running recogniser): one handle per program.
  Applicazione(const Applicazione&) = delete;
  Applicazione& operator=(const Applicazione&) = delete;

  // The files shipped with the program (the recogniser runtime among them).
  const std::optional<std::filesystem::path>& cartella_risorse() const { return cartella_risorse_; }
  // The per-user, per-application data directory (where an unpacked runtime is kept).
  const std::optional<std::filesystem::path>& cartella_dati_applicazione() const {
    return cartella_dati_applicazione_;
  }

  StatoNer& stato_ner() { return stato_ner_; }

 private:
  std::optional<std::filesystem::path> cartella_risorse_;
  std::optional<std::filesystem::path> cartella_dati_applicazione_;
  StatoNer stato_ner_;
};

}  // namespace mirvessa::desktop
