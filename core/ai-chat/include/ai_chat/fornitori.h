// The tests of model ids that belong to one provider's wire format: which ids of a model list
// are chat models, and which Google model ids may be placed into a request path.
//
// Pure; safe from any thread. Tests on ids are case-sensitive, on their bytes.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace mirvessa::ai_chat {

namespace openai {
// Starts with "gpt-", or with "o" and an ASCII digit (o1, o3, o4-mini), and names no audio,
// realtime, image, transcription, speech, embedding, moderation, instruct, search or preview model.
bool e_un_modello_di_chat(std::string_view id);
}  // namespace openai

namespace google {
// Starts with "gemini-", names no embedding, speech, image, live, audio, robotics or computer-use
// model, and `metodi` holds "generateContent".
bool e_un_modello_di_chat(std::string_view id, std::span<const std::string> metodi);
// Not empty, and only ASCII letters and digits, "-", "." and "_".
bool nome_modello_valido(std::string_view modello);
}  // namespace google

}  // namespace mirvessa::ai_chat
