// The conversation rules: what the chat screen holds (the protected document, the earlier
// messages, the new message) becomes the message list of a request, with the document placed
// once, inside a tag of its own, in front of the first user message; and the check that a list
// has the shape all three providers accept.
//
// Pure; safe from any thread. Texts are valid UTF-8.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ai_chat/cliente.h"

namespace mirvessa::ai_chat::conversazione {

// Nothing for an acceptable list (it starts and ends with the user, alternates user and
// assistant, no text blank); else the first failure: "la conversazione è vuota", "deve
// cominciare con un messaggio dell'utente", "deve finire con un messaggio dell'utente", "i
// messaggi devono alternarsi fra utente e assistente", "c'è un messaggio vuoto".
std::optional<std::string_view> valida_conversazione(std::span<const Messaggio> messaggi);

// The earlier messages (passed without the document) followed by `nuovo` from the user, with the
// document put in front of the first message when it is the user's; a blank document adds nothing.
std::vector<Messaggio> componi_conversazione(std::string_view documento,
                                             std::span<const Messaggio> precedenti, std::string_view nuovo);

// The introduction, the document between "<tag>" and "</tag>", then `messaggio`. The tag is
// "documento", or "documento-1" followed by more zeros than any number after a "<documento-"
// or "</documento-" of the document has digits, when the document holds such a tag itself.
std::string anteponi_documento(std::string_view documento, std::string_view messaggio);

}  // namespace mirvessa::ai_chat::conversazione
