// Answers of the providers are hostile input: every reader of a parsed answer, the model lists
// with their tiers, the provider's error message and the document tag must take any JSON text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ai_chat/conversazione.h"
#include "ai_chat/livelli.h"
#include "formati.h"
#include "shared_types/utf8.h"

using namespace mirvessa;
using namespace mirvessa::ai_chat;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dati, std::size_t dimensione) {
  const std::string_view testo(reinterpret_cast<const char*>(dati), dimensione);
  if (utf8::valido(testo)) (void)conversazione::anteponi_documento(testo, "q");
  auto albero = json::analizza(testo);
  if (!albero) return 0;
  (void)openai::leggi_risposta(*albero);
  (void)anthropic::leggi_risposta(*albero);
  (void)google::leggi_risposta(*albero);
  const auto lista = [&](Fornitore fornitore, std::optional<std::vector<std::string>> ids) {
    if (!ids) return;
    std::sort(ids->begin(), ids->end());
    if (livelli::scegli_modelli(fornitore, *ids).empty()) __builtin_trap();
  };
  lista(Fornitore::OpenAi, openai::leggi_modelli(*albero));
  lista(Fornitore::Anthropic, anthropic::leggi_modelli(*albero));
  lista(Fornitore::Google, google::leggi_modelli(*albero));
  if (const std::string* messaggio =
          formato::stringa(formato::membro(formato::membro(&*albero, "error"), "message"))) {
    (void)errore_da_stato(400, *messaggio);
  }
  return 0;
}
