// A recording audit log for the tests: every record kept in order as (event name, identifier).
// The records outlive the log, which the session state owns once it is put in.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "desktop/stati.h"

namespace mirvessa::desktop::prova {

using Registrazioni = std::vector<std::pair<std::string, std::string>>;

class RegistroFinto final : public RegistroAudit {
 public:
  explicit RegistroFinto(std::shared_ptr<Registrazioni> voci) : voci_(std::move(voci)) {}

  void registra(EventoAudit evento, std::string_view identificativo) override {
    voci_->emplace_back(std::string(nome_evento(evento)), std::string(identificativo));
  }
  std::expected<void, std::string> scrivi(EventoAudit evento, std::string_view mapping,
                                          const std::optional<std::vector<std::string>>&,
                                          const std::optional<std::string>&) override {
    voci_->emplace_back(std::string(nome_evento(evento)), std::string(mapping));
    return {};
  }

 private:
  std::shared_ptr<Registrazioni> voci_;
};

// Puts a recording log into `sessioni` and gives its records.
inline std::shared_ptr<Registrazioni> registra_in(SessionState& sessioni) {
  auto voci = std::make_shared<Registrazioni>();
  sessioni.imposta_registro(std::make_unique<RegistroFinto>(voci));
  return voci;
}

}  // namespace mirvessa::desktop::prova
