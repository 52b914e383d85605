// What the three providers' modules share inside the component: reading values out of a parsed
// answer (the JSON Pointer steps of the wire formats) and writing request bodies.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "ai_chat/cliente.h"
#include "shared_types/json.h"

namespace mirvessa::ai_chat {

namespace formato {

using json::Valore;

// The member `chiave` of an object (the last one when the key repeats); nullptr when `valore` is
// nullptr, not an object or has no such member.
const Valore* membro(const Valore* valore, std::string_view chiave);
// The first element of an array; nullptr when there is none. (An array of small numbers, kept as
// bytes by the reader, has no element nodes: nothing a format looks for is a number there.)
const Valore* primo(const Valore* valore);
// The string, or nullptr when `valore` is not one.
const std::string* stringa(const Valore* valore);
// A token count: a JSON integer of zero or more, as its low 32 bits; none for anything else.
std::optional<std::uint32_t> conteggio(const Valore* valore);

// The compact text of a body; nlohmann::json keeps object keys in ascending byte order.
std::string scrivi(const nlohmann::json& corpo);

}  // namespace formato

// One provider's request body, answer reading and model-list reading. The answer readers get the
// parsed body of a 2xx answer; the list readers give none when the list is not an array.
namespace openai {
std::string corpo_richiesta(const Richiesta& richiesta);
std::expected<RispostaAi, ErroreAi> leggi_risposta(const json::Valore& risposta);
std::optional<std::vector<std::string>> leggi_modelli(const json::Valore& lista);
}  // namespace openai

namespace anthropic {
std::string corpo_richiesta(const Richiesta& richiesta);
std::expected<RispostaAi, ErroreAi> leggi_risposta(const json::Valore& risposta);
std::optional<std::vector<std::string>> leggi_modelli(const json::Valore& lista);
}  // namespace anthropic

namespace google {
std::string corpo_richiesta(const Richiesta& richiesta);
std::expected<RispostaAi, ErroreAi> leggi_risposta(const json::Valore& risposta);
std::optional<std::vector<std::string>> leggi_modelli(const json::Valore& lista);
}  // namespace google

}  // namespace mirvessa::ai_chat
