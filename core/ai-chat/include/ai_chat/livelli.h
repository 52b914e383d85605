// The model tiers: a provider's chat models reduced to at most three, lightest first, the
// newest model of each tier; the provider's built-in defaults when no tier has one.
//
// Pure; safe from any thread. Tests on ids are case-sensitive substring or prefix tests on bytes.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ai_chat/cliente.h"

namespace mirvessa::ai_chat {

// The default model ids of a provider, in tier order.
std::span<const std::string_view> modelli_predefiniti(Fornitore fornitore);

namespace livelli {

// An id that holds one of these words never joins a tier; Google's list is the same without
// "-pro" (the last but two), which marks one of its tiers.
inline constexpr std::array<std::string_view, 16> PAROLE_ESCLUSE{
    "preview", "exp",    "image",    "tts",      "live",       "audio", "embedding", "codex",
    "chat",    "search", "instruct", "realtime", "transcribe", "-pro",  "vision",    "thinking",
};

inline constexpr std::array<std::string_view, 3> LIVELLI_ANTHROPIC{"haiku", "sonnet", "opus"};

// The numbers of the runs of 1 to 5 ASCII digits of `id`, in order; longer runs (dates) drop out.
std::vector<std::uint32_t> versione(std::string_view id);

// The newest id: the greater version first, a longer version list when one is a prefix of the
// other, then the shorter id; among ids of the same age the last one. None for no ids.
std::optional<std::string_view> il_piu_recente(std::span<const std::string_view> ids);

// The tiers' picks of `ids` (sorted in ascending byte order), lightest first, as owned texts;
// the provider's defaults when no tier has a pick.
std::vector<std::string> scegli_modelli(Fornitore fornitore, std::span<const std::string> ids);

}  // namespace livelli
}  // namespace mirvessa::ai_chat
