// Anthropic's messages API.
#include "formati.h"
#include "shared_types/utf8.h"

namespace mirvessa::ai_chat::anthropic {

using formato::membro;
using formato::stringa;

// System instructions travel in a top-level field, not as a message, because a message here has
// only the roles user and assistant.
std::string corpo_richiesta(const Richiesta& richiesta) {
  nlohmann::json messaggi = nlohmann::json::array();
  for (const Messaggio& messaggio : richiesta.messaggi) {
    // Each inner pair starts with a string, so nlohmann builds an object from the braces and
    // appends it as one array element.
    messaggi.push_back({{"content", messaggio.testo},
                        {"role", messaggio.ruolo == RuoloMessaggio::Utente ? "user" : "assistant"}});
  }
  nlohmann::json corpo{
      {"max_tokens", richiesta.max_token}, {"messages", std::move(messaggi)}, {"model", richiesta.modello}};
  // Without instructions the field is left out rather than sent as an empty string.
  if (!richiesta.sistema.empty()) corpo["system"] = richiesta.sistema;
  return formato::scrivi(corpo);
}

std::expected<RispostaAi, ErroreAi> leggi_risposta(const json::Valore& risposta) {
  const std::string* fine = stringa(membro(&risposta, "stop_reason"));
  // Tested before the text is gathered, so that a cut-off answer comes back as an error and not as
  // a complete one.
  if (fine != nullptr && *fine == "max_tokens") return std::unexpected(ErroreAi::RispostaTroncata);
  const json::Valore* blocchi = membro(&risposta, "content");
  if (blocchi == nullptr || blocchi->tipo() != json::Tipo::Array || blocchi->dimensione() == 0) {
    return std::unexpected(ErroreAi::RispostaIlleggibile);
  }
  std::string testo;
  // Text blocks are joined in order with nothing between them: "Buon" and "giorno" give
  // "Buongiorno". Blocks of another type are skipped.
  for (const json::Valore& blocco : blocchi->elementi()) {
    const std::string* tipo = stringa(membro(&blocco, "type"));
    const std::string* parte = stringa(membro(&blocco, "text"));
    if (tipo != nullptr && *tipo == "text" && parte != nullptr) testo += *parte;
  }
  // Blocks without any text end here, which keeps the promise that `RispostaAi::testo` is never
  // empty.
  if (testo.empty()) return std::unexpected(ErroreAi::RispostaIlleggibile);
  const json::Valore* uso = membro(&risposta, "usage");
  return RispostaAi{std::move(testo), formato::conteggio(membro(uso, "input_tokens")),
                    formato::conteggio(membro(uso, "output_tokens"))};
}

std::optional<std::vector<std::string>> leggi_modelli(const json::Valore& lista) {
  const json::Valore* voci = membro(&lista, "data");
  // No list at all gives nullopt, which `modelli` reports as unreadable; a list without usable ids
  // gives an empty vector, which leads to the default models.
  if (voci == nullptr || voci->tipo() != json::Tipo::Array) return std::nullopt;
  std::vector<std::string> ids;
  for (const json::Valore& voce : voci->elementi()) {
    const std::string* id = stringa(membro(&voce, "id"));
    if (id != nullptr && id->starts_with("claude-") && utf8::conta_caratteri(*id) >= 7) ids.push_back(*id);
  }
  return ids;
}

}  // namespace mirvessa::ai_chat::anthropic
