#include "formati.h"

namespace mirvessa::ai_chat::formato {

const Valore* membro(const Valore* valore, std::string_view chiave) {
  if (valore == nullptr || valore->tipo() != json::Tipo::Oggetto) return nullptr;
  const Valore* trovato = nullptr;
  for (const auto& [nome, figlio] : valore->membri()) {
    if (nome == chiave) trovato = &figlio;
  }
  return trovato;
}

const Valore* primo(const Valore* valore) {
  if (valore == nullptr || valore->tipo() != json::Tipo::Array || valore->elementi().empty()) return nullptr;
  return &valore->elementi().front();
}

const std::string* stringa(const Valore* valore) {
  if (valore == nullptr || valore->tipo() != json::Tipo::Stringa) return nullptr;
  return &valore->come_stringa();
}

std::optional<std::uint32_t> conteggio(const Valore* valore) {
  if (valore == nullptr || !valore->intero_senza_segno()) return std::nullopt;
  return static_cast<std::uint32_t>(valore->come_u64());
}

std::string scrivi(const nlohmann::json& corpo) {
  // The texts come from the command layer's JSON reader and are valid UTF-8; the replacement only
  // keeps a broken caller from stopping the program.
  return corpo.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace mirvessa::ai_chat::formato
