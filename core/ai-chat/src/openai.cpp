// OpenAI's chat-completions API.
#include <algorithm>
#include <array>

#include "ai_chat/fornitori.h"
#include "formati.h"

namespace mirvessa::ai_chat::openai {

using formato::membro;
using formato::primo;
using formato::stringa;

// Accepts the "gpt-" family and ids made of "o" and a digit, then drops those containing an
// excluded word. "o3-mini" stays; "omni-moderation" fails already at its second character, and
// "gpt-4o-audio-preview" falls on "audio".
bool e_un_modello_di_chat(std::string_view id) {
  static constexpr std::array<std::string_view, 10> ESCLUSI{
      "audio",     "realtime",   "image",    "transcribe", "tts",
      "embedding", "moderation", "instruct", "search",     "preview",
  };
  // The size test comes first because id[1] is read right after it.
  const bool famiglia =
      id.starts_with("gpt-") || (id.size() >= 2 && id[0] == 'o' && id[1] >= '0' && id[1] <= '9');
  return famiglia && std::none_of(ESCLUSI.begin(), ESCLUSI.end(), [&](std::string_view parola) {
           return id.find(parola) != std::string_view::npos;
         });
}

// System instructions have no field of their own here: they travel as the first message, ahead of
// the conversation, and are left out when empty.
std::string corpo_richiesta(const Richiesta& richiesta) {
  nlohmann::json messaggi = nlohmann::json::array();
  if (!richiesta.sistema.empty()) messaggi.push_back({{"content", richiesta.sistema}, {"role", "system"}});
  for (const Messaggio& messaggio : richiesta.messaggi) {
    messaggi.push_back({{"content", messaggio.testo},
                        {"role", messaggio.ruolo == RuoloMessaggio::Utente ? "user" : "assistant"}});
  }
  return formato::scrivi({{"max_completion_tokens", richiesta.max_token},
                          {"messages", std::move(messaggi)},
                          {"model", richiesta.modello}});
}

// A missing or empty "choices" makes scelta nullptr, which passes through the lookups below and
// ends as RispostaIlleggibile.
std::expected<RispostaAi, ErroreAi> leggi_risposta(const json::Valore& risposta) {
  const json::Valore* scelta = primo(membro(&risposta, "choices"));
  const std::string* fine = stringa(membro(scelta, "finish_reason"));
  // Comes before the content is read, since a cut answer usually still has text that would pass
  // for a complete one.
  if (fine != nullptr && *fine == "length") return std::unexpected(ErroreAi::RispostaTroncata);
  const std::string* testo = stringa(membro(membro(scelta, "message"), "content"));
  // A JSON null as content is not a string, so it ends here like a missing one.
  if (testo == nullptr || testo->empty()) return std::unexpected(ErroreAi::RispostaIlleggibile);
  // Missing usage leaves both counts empty without failing the answer.
  const json::Valore* uso = membro(&risposta, "usage");
  return RispostaAi{*testo, formato::conteggio(membro(uso, "prompt_tokens")),
                    formato::conteggio(membro(uso, "completion_tokens"))};
}

// nullopt stands for a "data" that is not an array; an array without chat models gives an empty
// vector. Accepted ids keep the order of the answer.
std::optional<std::vector<std::string>> leggi_modelli(const json::Valore& lista) {
  const json::Valore* voci = membro(&lista, "data");
  if (voci == nullptr || voci->tipo() != json::Tipo::Array) return std::nullopt;
  std::vector<std::string> ids;
  for (const json::Valore& voce : voci->elementi()) {
    const std::string* id = stringa(membro(&voce, "id"));
    if (id != nullptr && e_un_modello_di_chat(*id)) ids.push_back(*id);
  }
  return ids;
}

}  // namespace mirvessa::ai_chat::openai
