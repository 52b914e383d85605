/*
 * Checks how a provider's HTTP answer becomes either a text or an Italian error message, for all
 * three providers. Each case scripts one status and body in a `Banco`, sends a request through its
 * client with `invia` and looks only at the result, so the provider modules are exercised through
 * the public client rather than called directly. The first test compares text or error wording by
 * way of `esito`. The second covers the token counts that accompany a successful answer.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "ai_chat/cliente.h"
#include "banco.h"

namespace mirvessa::ai_chat {
namespace {

using prova::Banco;
using prova::richiesta_ciao;

// The three constants are the full wording shown to the user, compared character by character, so
// a change of wording in the client has to be repeated here.
const std::string ILLEGGIBILE = "La risposta del fornitore non è leggibile. Riprova.";
const std::string TRONCATA =
    "La risposta si è interrotta perché troppo lunga. Chiedi una risposta più breve o divisa in parti.";
const std::string CHIAVE_RIFIUTATA =
    "Il fornitore ha rifiutato la chiave. Controlla di averla copiata per intero e che sia ancora valida.";

// Flattens both outcomes into one string, so that a single column of the table can expect either.
// The prefix keeps a success apart from an error with the same words: an answer of "ciao" gives
// "testo: ciao", while an error gives its message alone.
std::string esito(const std::expected<RispostaAi, ErroreAi>& risultato) {
  return risultato ? "testo: " + risultato->testo : risultato.error().testo();
}

TEST(Risposte, TestoOErroreSecondoIlFornitore) {
  struct Caso {
    Fornitore fornitore;
    std::uint16_t stato;
    std::string corpo;
    std::string atteso;  // "testo: ..." or the error's text
  };
  // Text pieces are joined and other kinds skipped: "a", a tool_use block and "b" give "ab", and a
  // Google part marked as thought is left out. A truncated answer is an error even though it
  // carries text. A Google block reason counts only without a candidate. "API key" in the message,
  // in any letter case, means a refused key for Google at 400, but not at 404, nor for OpenAI at
  // 400. The last rows exceed LIMITE_CORPO with trailing spaces: the JSON would be valid, yet a
  // 200 becomes unreadable and a 400 loses its "quota" message and reports only the status.
  const Caso casi[] = {
      {Fornitore::OpenAi, 200, R"({"choices":[{"message":{"content":"ciao"},"finish_reason":"stop"}]})",
       "testo: ciao"},
      {Fornitore::OpenAi, 200, R"({"choices":[{"message":{"content":"metà"},"finish_reason":"length"}]})",
       TRONCATA},
      {Fornitore::OpenAi, 200, R"({"choices":[{"message":{"content":""}}]})", ILLEGGIBILE},
      {Fornitore::OpenAi, 200, R"({"choices":[{"message":{"content":null}}]})", ILLEGGIBILE},
      {Fornitore::OpenAi, 200, R"({"choices":[]})", ILLEGGIBILE},
      {Fornitore::Anthropic, 200,
       R"({"content":[{"type":"text","text":"a"},{"type":"tool_use","id":"x"},{"type":"text","text":"b"}]})",
       "testo: ab"},
      {Fornitore::Anthropic, 200, R"({"content":[{"type":"tool_use"},{"type":"thinking","text":"t"}]})",
       ILLEGGIBILE},
      {Fornitore::Anthropic, 200, R"({"content":[]})", ILLEGGIBILE},
      {Fornitore::Anthropic, 200, R"({"stop_reason":"max_tokens","content":[{"type":"text","text":"a"}]})",
       TRONCATA},
      {Fornitore::Google, 200,
       R"({"candidates":[{"content":{"parts":[{"text":"t","thought":true},{"text":"a"},{"text":"b"}]}}]})",
       "testo: ab"},
      {Fornitore::Google, 200,
       R"({"candidates":[{"finishReason":"MAX_TOKENS","content":{"parts":[{"text":"a"}]}}]})", TRONCATA},
      {Fornitore::Google, 200, R"({"promptFeedback":{"blockReason":"SAFETY"}})",
       "Errore del fornitore: richiesta bloccata dal fornitore (SAFETY)"},
      {Fornitore::Google, 200,
       R"({"candidates":[{"content":{"parts":[{"text":"a"}]}}],"promptFeedback":{"blockReason":"SAFETY"}})",
       "testo: a"},
      {Fornitore::Google, 200, R"({"candidates":[]})", ILLEGGIBILE},
      {Fornitore::Google, 400, R"({"error":{"message":"API Key not valid"}})", CHIAVE_RIFIUTATA},
      {Fornitore::Google, 400, R"({"error":{"message":"the api KEY is wrong"}})", CHIAVE_RIFIUTATA},
      {Fornitore::Google, 403, R"({"error":{"message":"API Key not valid"}})", CHIAVE_RIFIUTATA},
      {Fornitore::Google, 404, R"({"error":{"message":"API Key not valid"}})",
       "Errore del fornitore: API Key not valid"},
      {Fornitore::OpenAi, 400, R"({"error":{"message":"API Key not valid"}})",
       "Errore del fornitore: API Key not valid"},
      {Fornitore::OpenAi, 400, R"({"error":{"message":42}})", "Errore del fornitore: risposta HTTP 400"},
      {Fornitore::Anthropic, 502, "<html>Bad Gateway</html>",
       "Il fornitore non è raggiungibile. Controlla la connessione a internet e riprova."},
      {Fornitore::Anthropic, 418, "<html>teapot</html>", "Errore del fornitore: risposta HTTP 418"},
      {Fornitore::OpenAi, 200, "", ILLEGGIBILE},
      {Fornitore::OpenAi, 200, "<html>ok</html>", ILLEGGIBILE},
      {Fornitore::Anthropic, 200, std::string(200, '[') + std::string(200, ']'), ILLEGGIBILE},
      {Fornitore::OpenAi, 200, std::string(LIMITE_CORPO + 1, ' '), ILLEGGIBILE},
      {Fornitore::OpenAi, 200,
       R"({"choices":[{"message":{"content":"ok"}}]})" + std::string(LIMITE_CORPO, ' '), ILLEGGIBILE},
      {Fornitore::OpenAi, 400, R"({"error":{"message":"quota"}})" + std::string(LIMITE_CORPO, ' '),
       "Errore del fornitore: risposta HTTP 400"},
  };
  for (const Caso& caso : casi) {
    // The oversized bodies are longer than LIMITE_CORPO, so only the first 120 bytes go into a
    // failure report.
    SCOPED_TRACE(caso.corpo.substr(0, 120));
    Banco banco(caso.stato, caso.corpo);
    // The request is the same for every row, so differing results come from the provider, the
    // status and the body alone.
    EXPECT_EQ(
        esito(banco.cliente.invia(caso.fornitore, Chiave::nuova("K"), richiesta_ciao("gemini-2.5-flash"))),
        caso.atteso);
  }
}

// A count that cannot be used must not spoil the answer: the call still succeeds and the count is
// simply absent.
TEST(Risposte, ConteggiDeiTokenSoloDaInteriNonNegativi) {
  struct Caso {
    // Raw JSON, pasted unquoted into the body. That is why the string case carries its own
    // quotation marks and "null" becomes a real JSON null.
    std::string valore;
    std::optional<std::uint32_t> conteggio;
  };
  // Zero is a real count and differs from none. 4294967297 is 2^32 + 1, so keeping the low 32 bits
  // leaves 1.
  const Caso casi[] = {
      {"12", 12u},
      {"0", 0u},
      {"-1", std::nullopt},
      {"1.5", std::nullopt},
      {"\"12\"", std::nullopt},
      {"null", std::nullopt},
      {"4294967297", 1u},  // the low 32 bits
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.valore);
    struct Forma {
      Fornitore fornitore;
      std::string corpo;
    };
    // Each provider names its usage fields differently. The same literal goes into the input and
    // the output field, so one expected value serves both checks below.
    const Forma forme[] = {
        {Fornitore::OpenAi, R"({"choices":[{"message":{"content":"x"}}],"usage":{"prompt_tokens":)" +
                                caso.valore + R"(,"completion_tokens":)" + caso.valore + "}}"},
        {Fornitore::Anthropic, R"({"content":[{"type":"text","text":"x"}],"usage":{"input_tokens":)" +
                                   caso.valore + R"(,"output_tokens":)" + caso.valore + "}}"},
        {Fornitore::Google,
         R"({"candidates":[{"content":{"parts":[{"text":"x"}]}}],"usageMetadata":{"promptTokenCount":)" +
             caso.valore + R"(,"candidatesTokenCount":)" + caso.valore + "}}"},
    };
    for (const Forma& forma : forme) {
      Banco banco(200, forma.corpo);
      auto risposta =
          banco.cliente.invia(forma.fornitore, Chiave::nuova("K"), richiesta_ciao("gemini-2.5-flash"));
      // Stops the test before the result is dereferenced. The streamed `error()` is evaluated only
      // when the assertion fails, which matters because it may not be called on a result that
      // holds a value.
      ASSERT_TRUE(risposta.has_value()) << risposta.error().testo();
      EXPECT_EQ(risposta->token_ingresso, caso.conteggio);
      EXPECT_EQ(risposta->token_uscita, caso.conteggio);
    }
  }
  // Here the whole usage object is missing, not just unusable, and the answer must still be
  // accepted.
  Banco senza(200, R"({"choices":[{"message":{"content":"x"}}]})");
  auto risposta = senza.cliente.invia(Fornitore::OpenAi, Chiave::nuova("K"), richiesta_ciao());
  ASSERT_TRUE(risposta.has_value());
  EXPECT_EQ(risposta->token_ingresso, std::nullopt);
}

}  // namespace
}  // namespace mirvessa::ai_chat
