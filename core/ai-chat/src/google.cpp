// Google's generate-content API.
#include <algorithm>
#include <array>

#include "ai_chat/fornitori.h"
#include "formati.h"

namespace mirvessa::ai_chat::google {

using formato::membro;
using formato::primo;
using formato::stringa;

// An id passes three tests together: the "gemini-" prefix, none of the excluded words anywhere in
// it, and "generateContent" among its methods, compared exactly. With that method listed,
// "gemini-2.5-flash" stays, while "gemini-2.5-flash-image" falls on "image".
bool e_un_modello_di_chat(std::string_view id, std::span<const std::string> metodi) {
  static constexpr std::array<std::string_view, 7> ESCLUSI{
      "embedding", "tts", "image", "live", "audio", "robotics", "computer-use",
  };
  return id.starts_with("gemini-") &&
         std::none_of(ESCLUSI.begin(), ESCLUSI.end(),
                      [&](std::string_view parola) { return id.find(parola) != std::string_view::npos; }) &&
         std::find(metodi.begin(), metodi.end(), "generateContent") != metodi.end();
}

// The name becomes part of the request path, as in
// "/v1beta/models/gemini-2.5-flash:generateContent", so an allow list keeps out "/", "?", ":", "%"
// and spaces, which would change what the path means. Bytes of non-ASCII letters fall outside the
// ranges too, and an empty name is refused.
bool nome_modello_valido(std::string_view modello) {
  return !modello.empty() && std::all_of(modello.begin(), modello.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
  });
}

std::string corpo_richiesta(const Richiesta& richiesta) {
  nlohmann::json contenuti = nlohmann::json::array();
  for (const Messaggio& messaggio : richiesta.messaggi) {
    // Google calls the assistant's side "model". The inner array is spelled out so that "parts"
    // stays a list even with a single object in it.
    contenuti.push_back({{"parts", nlohmann::json::array({{{"text", messaggio.testo}}})},
                         {"role", messaggio.ruolo == RuoloMessaggio::Utente ? "user" : "model"}});
  }
  nlohmann::json corpo{{"contents", std::move(contenuti)},
                       {"generationConfig", {{"maxOutputTokens", richiesta.max_token}}}};
  // Empty instructions leave the key out altogether instead of sending an empty text.
  if (!richiesta.sistema.empty()) {
    corpo["systemInstruction"] = {{"parts", nlohmann::json::array({{{"text", richiesta.sistema}}})}};
  }
  return formato::scrivi(corpo);
}

// The checks run from the outside in: candidates, reason for stopping, parts, text. membro and
// stringa accept nullptr, so a step missing midway in a chain comes out as nullptr at its end.
std::expected<RispostaAi, ErroreAi> leggi_risposta(const json::Valore& risposta) {
  const json::Valore* candidati = membro(&risposta, "candidates");
  if (candidati == nullptr || candidati->tipo() != json::Tipo::Array || candidati->dimensione() == 0) {
    // A refused prompt has no candidates but may carry a reason: a blockReason of "SAFETY" gives
    // "richiesta bloccata dal fornitore (SAFETY)". Without a reason the answer counts as
    // unreadable.
    const std::string* motivo = stringa(membro(membro(&risposta, "promptFeedback"), "blockReason"));
    if (motivo != nullptr)
      return std::unexpected(ErroreAi::altro("richiesta bloccata dal fornitore (" + *motivo + ")"));
    return std::unexpected(ErroreAi::RispostaIlleggibile);
  }
  const json::Valore* candidato = primo(candidati);
  const std::string* fine = stringa(membro(candidato, "finishReason"));
  // Tested before the text is read, so that a cut answer is reported as such and its partial text
  // is not returned as whole.
  if (fine != nullptr && *fine == "MAX_TOKENS") return std::unexpected(ErroreAi::RispostaTroncata);
  const json::Valore* parti = membro(membro(candidato, "content"), "parts");
  if (parti == nullptr || parti->tipo() != json::Tipo::Array || parti->dimensione() == 0) {
    return std::unexpected(ErroreAi::RispostaIlleggibile);
  }
  std::string testo;
  // One answer may be split over several parts, joined here in order with nothing between them.
  // Parts "x" marked as thought, "b" and "c" give "bc".
  for (const json::Valore& parte : parti->elementi()) {
    const std::string* pezzo = stringa(membro(&parte, "text"));
    const json::Valore* pensiero = membro(&parte, "thought");
    // Just a JSON true marks a thought; a missing member, or the string "true", leaves the part in
    // the answer.
    const bool e_pensiero =
        pensiero != nullptr && pensiero->tipo() == json::Tipo::Bool && pensiero->come_bool();
    if (pezzo != nullptr && !e_pensiero) testo += *pezzo;
  }
  // Reached with nothing collected when, for example, the parts were all thoughts.
  if (testo.empty()) return std::unexpected(ErroreAi::RispostaIlleggibile);
  // Usage is optional: without it both counts are empty and the answer still succeeds.
  const json::Valore* uso = membro(&risposta, "usageMetadata");
  return RispostaAi{std::move(testo), formato::conteggio(membro(uso, "promptTokenCount")),
                    formato::conteggio(membro(uso, "candidatesTokenCount"))};
}

// nullopt means that "models" is not an array, while an empty vector means a readable list with no
// chat model in it.
std::optional<std::vector<std::string>> leggi_modelli(const json::Valore& lista) {
  const json::Valore* voci = membro(&lista, "models");
  if (voci == nullptr || voci->tipo() != json::Tipo::Array) return std::nullopt;
  std::vector<std::string> ids;
  for (const json::Valore& voce : voci->elementi()) {
    const std::string* nome = stringa(membro(&voce, "name"));
    const json::Valore* elenco = membro(&voce, "supportedGenerationMethods");
    // An entry of the wrong shape is skipped, so one odd model does not cost the whole list.
    if (nome == nullptr || !nome->starts_with("models/") || elenco == nullptr ||
        elenco->tipo() != json::Tipo::Array) {
      continue;
    }
    std::vector<std::string> metodi;
    for (const json::Valore& metodo : elenco->elementi()) {
      if (const std::string* testo = stringa(&metodo)) metodi.push_back(*testo);
    }
    // Drops the seven characters of "models/", checked above: "models/gemini-2.5-flash" becomes
    // "gemini-2.5-flash", the bare form that the "gemini-" prefix test expects.
    std::string id = nome->substr(7);
    if (e_un_modello_di_chat(id, metodi)) ids.push_back(std::move(id));
  }
  return ids;
}

}  // namespace mirvessa::ai_chat::google
