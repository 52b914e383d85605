/*
 * Compares what the client really puts on the wire, using a loopback server that records requests.
 * The helper invia builds a server with one good answer, sends a chat request and returns both the
 * recorded request and the client's result. The tests then check request line, header order, key
 * header and exact body for each provider, and the requests that must be stopped before reaching
 * the network. The last test does the same for the model lists.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai_chat/cliente.h"
#include "ai_chat/fornitori.h"
#include "banco.h"

namespace mirvessa::ai_chat {
namespace {

using prova::Banco;
using prova::richiesta_ciao;

// An answer each provider reads as the text "ok".
std::string risposta_ok(Fornitore fornitore) {
  // Google leaves the switch and uses the final return, so the function ends in a return on every
  // path.
  switch (fornitore) {
    case Fornitore::OpenAi:
      return R"({"choices":[{"message":{"content":"ok"}}]})";
    case Fornitore::Anthropic:
      return R"({"content":[{"type":"text","text":"ok"}]})";
    case Fornitore::Google:
      break;
  }
  return R"({"candidates":[{"content":{"parts":[{"text":"ok"}]}}]})";
}

// Both sides of one exchange: the request as the server saw it and the result the client gave.
struct Inviata {
  http::prova::RichiestaRicevuta richiesta;
  std::expected<RispostaAi, ErroreAi> risultato;
};

// The server lives just for this call, so the recorded request is copied out before banco is
// destroyed.
Inviata invia(Fornitore fornitore, const Richiesta& richiesta, std::string_view chiave = "K") {
  Banco banco(200, risposta_ok(fornitore));
  auto risultato = banco.cliente.invia(fornitore, Chiave::nuova(chiave), richiesta);
  const auto ricevute = banco.server.richieste();
  EXPECT_EQ(ricevute.size(), 1u);
  // EXPECT_EQ does not stop the function, so an empty list has to be handled before taking the
  // first element.
  return {ricevute.empty() ? http::prova::RichiestaRicevuta{} : ricevute[0], std::move(risultato)};
}

TEST(Richieste, BaseDiUnFornitoreDaTesto) {
  struct Caso {
    std::string_view testo;
    bool accettato;
    Endpoint atteso;
  };
  const Endpoint predefinito;
  Endpoint openai = predefinito, google = predefinito;
  // Each expected endpoint differs from the defaults in one base. All three are compared below, so
  // setting one provider must leave the others alone.
  openai.openai = "http://127.0.0.1:9";
  google.google = "http://[::1]:8=x";
  const Caso casi[] = {
      {"openai=http://127.0.0.1:9", true, openai},
      {"google=http://[::1]:8=x", true, google},  // the first "=" separates
      {"openai=", false, predefinito},
      {"openai", false, predefinito},
      {"mistral=http://127.0.0.1:9", false, predefinito},
      {"=http://127.0.0.1:9", false, predefinito},
  };
  for (const Caso& caso : casi) {
    // Starts from the defaults for each case; a refused text must leave them as they were.
    Endpoint endpoint;
    EXPECT_EQ(endpoint.imposta(caso.testo), caso.accettato) << caso.testo;
    EXPECT_EQ(std::vector<std::string>({endpoint.openai, endpoint.anthropic, endpoint.google}),
              std::vector<std::string>({caso.atteso.openai, caso.atteso.anthropic, caso.atteso.google}))
        << caso.testo;
  }
}

TEST(Richieste, RigaIntestazioniECorpoDiOgniFornitore) {
  struct Caso {
    Fornitore fornitore;
    std::string modello;
    std::string riga;
    std::vector<std::string> intestazioni;  // names in order
    std::string chiave;                     // the value of the key header
    std::string corpo;
  };
  // The bodies are compared as text, which works because the writer sorts object keys:
  // "max_completion_tokens" comes before "messages" and "model". For Google the model appears in
  // the path and not in the body.
  const Caso casi[] = {
      {Fornitore::OpenAi,
       "m",
       "POST /v1/chat/completions HTTP/1.1",
       {"host", "content-type", "authorization", "content-length"},
       "Bearer K",
       R"({"max_completion_tokens":4096,"messages":[{"content":"S","role":"system"},{"content":"ciao","role":"user"}],"model":"m"})"},
      {Fornitore::Anthropic,
       "m",
       "POST /v1/messages HTTP/1.1",
       {"host", "content-type", "x-api-key", "anthropic-version", "content-length"},
       "K",
       R"({"max_tokens":4096,"messages":[{"content":"ciao","role":"user"}],"model":"m","system":"S"})"},
      {Fornitore::Google,
       "gemini-2.5-flash",
       "POST /v1beta/models/gemini-2.5-flash:generateContent HTTP/1.1",
       {"host", "content-type", "x-goog-api-key", "content-length"},
       "K",
       R"({"contents":[{"parts":[{"text":"ciao"}],"role":"user"}],"generationConfig":{"maxOutputTokens":4096},"systemInstruction":{"parts":[{"text":"S"}]}})"},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.fornitore.codice());
    const Inviata inviata = invia(caso.fornitore, richiesta_ciao(caso.modello));
    // Stops this test on a failure, because the next line dereferences the result.
    ASSERT_TRUE(inviata.risultato.has_value()) << inviata.risultato.error().testo();
    EXPECT_EQ(inviata.risultato->testo, "ok");
    EXPECT_EQ(inviata.richiesta.riga, caso.riga);
    EXPECT_EQ(inviata.richiesta.nomi(), caso.intestazioni);
    EXPECT_EQ(inviata.richiesta.intestazione("content-type"), "application/json");
    // Index 2 is the key header in all three lists: authorization, x-api-key or x-goog-api-key. A
    // new header placed before it would shift this.
    EXPECT_EQ(inviata.richiesta.intestazione(caso.intestazioni[2]), caso.chiave);
    EXPECT_EQ(inviata.richiesta.corpo, caso.corpo);
    if (caso.fornitore == Fornitore::Anthropic) {
      EXPECT_EQ(inviata.richiesta.intestazione("anthropic-version"), "2023-06-01");
    }
  }
}

// With empty instructions the system entry disappears from all three bodies. The assistant's role
// is "assistant" for two providers and "model" for Google. The empty last message is sent as it
// is: the client does not apply valida_conversazione.
TEST(Richieste, SenzaIstruzioniDiSistemaEConIRuoliDelFornitore) {
  Richiesta richiesta = richiesta_ciao("m", "");
  richiesta.messaggi = {
      {"a", RuoloMessaggio::Utente}, {"b", RuoloMessaggio::Assistente}, {"", RuoloMessaggio::Utente}};
  struct Caso {
    Fornitore fornitore;
    std::string corpo;
  };
  const Caso casi[] = {
      {Fornitore::OpenAi,
       R"({"max_completion_tokens":4096,"messages":[{"content":"a","role":"user"},{"content":"b","role":"assistant"},{"content":"","role":"user"}],"model":"m"})"},
      {Fornitore::Anthropic,
       R"({"max_tokens":4096,"messages":[{"content":"a","role":"user"},{"content":"b","role":"assistant"},{"content":"","role":"user"}],"model":"m"})"},
      {Fornitore::Google,
       R"({"contents":[{"parts":[{"text":"a"}],"role":"user"},{"parts":[{"text":"b"}],"role":"model"},{"parts":[{"text":""}],"role":"user"}],"generationConfig":{"maxOutputTokens":4096}})"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(invia(caso.fornitore, richiesta).richiesta.corpo, caso.corpo) << caso.fornitore.codice();
  }
}

TEST(Richieste, TestiNonAsciiVannoComeUtf8) {
  Richiesta richiesta = richiesta_ciao("m", "");
  richiesta.messaggi = {{"perché \"[PERSONA_1]\"\n", RuoloMessaggio::Utente}};
  EXPECT_EQ(
      invia(Fornitore::Anthropic, richiesta).richiesta.corpo,
      R"({"max_tokens":4096,"messages":[{"content":"perché \"[PERSONA_1]\"\n","role":"user"}],"model":"m"})");
}

TEST(Richieste, UnaChiaveConUnAcapoVaComeValoreVuoto) {
  // The key is not blank, so it passes the check for a missing key; its line break then empties
  // the header value. The request still goes out, which invia confirms by counting one.
  const Inviata inviata = invia(Fornitore::Anthropic, richiesta_ciao(), "a\nb");
  EXPECT_EQ(inviata.richiesta.intestazione("x-api-key"), "");
}

TEST(Richieste, NienteVaInReteSenzaChiaveOConUnModelloGoogleNonValido) {
  struct Caso {
    Fornitore fornitore;
    std::string modello;
    std::string chiave;
    std::string testo;
  };
  const std::string SENZA_CHIAVE = "Collega la chiave API di un fornitore per usare la chat.";
  const std::string MODELLO = "Errore del fornitore: nome del modello non valido";
  const Caso casi[] = {
      {Fornitore::Google, "a b", "K", MODELLO},
      {Fornitore::Google, "a/b", "K", MODELLO},
      {Fornitore::Google, "", "K", MODELLO},
      {Fornitore::Google, "gemini-2.5-flash?x", "K", MODELLO},
      {Fornitore::Google, "a b", " \n", SENZA_CHIAVE},  // the missing key wins
      {Fornitore::OpenAi, "m", "", SENZA_CHIAVE},
      {Fornitore::Anthropic, "m", "  ", SENZA_CHIAVE},
  };
  for (const Caso& caso : casi) {
    // The server is ready to answer 200 with a good body, so an error can come just from the
    // client's own checks, and the zero request count confirms that nothing was sent.
    Banco banco(200, risposta_ok(caso.fornitore));
    auto risultato =
        banco.cliente.invia(caso.fornitore, Chiave::nuova(caso.chiave), richiesta_ciao(caso.modello));
    ASSERT_FALSE(risultato.has_value());
    EXPECT_EQ(risultato.error().testo(), caso.testo) << caso.modello;
    EXPECT_EQ(banco.server.richieste().size(), 0u);

    // The same holds for the model list: an empty key is refused before any connection, whatever
    // the row's own key and model are.
    auto modelli = banco.cliente.modelli(caso.fornitore, Chiave::nuova(""));
    ASSERT_FALSE(modelli.has_value());
    EXPECT_EQ(modelli.error(), ErroreAi::ChiaveMancante);
    EXPECT_EQ(banco.server.richieste().size(), 0u);
  }
}

TEST(Richieste, NomeModelloGoogle) {
  struct Caso {
    std::string modello;
    bool valido;
  };
  // ":" is refused because it separates the model from the method in the path, and "%" because
  // "%2F" would stand for a slash. The "è" of "modèllo" is two bytes outside the ASCII ranges.
  const Caso casi[] = {
      {"gemini-2.5-flash", true},
      {"A_b.9-z", true},
      {"", false},
      {"a b", false},
      {"a/b", false},
      {"a:b", false},
      {"modèllo", false},
      {"a%2Fb", false},
  };
  for (const Caso& caso : casi)
    EXPECT_EQ(google::nome_modello_valido(caso.modello), caso.valido) << caso.modello;
}

TEST(Richieste, ElencoDeiModelliDiOgniFornitore) {
  struct Caso {
    Fornitore fornitore;
    std::string riga;
    std::vector<std::string> intestazioni;
  };
  // These requests carry no content-type or content-length, as a GET here has no body. Anthropic
  // still needs its version header.
  const Caso casi[] = {
      {Fornitore::OpenAi, "GET /v1/models HTTP/1.1", {"host", "authorization"}},
      {Fornitore::Anthropic,
       "GET /v1/models?limit=1000 HTTP/1.1",
       {"host", "x-api-key", "anthropic-version"}},
      {Fornitore::Google, "GET /v1beta/models?pageSize=1000 HTTP/1.1", {"host", "x-goog-api-key"}},
  };
  for (const Caso& caso : casi) {
    // One body serves every provider: the OpenAI reader looks for "data" and the Google one for
    // "models". Empty arrays count as success with no models, not as an unreadable list.
    Banco banco(200, R"({"data":[],"models":[]})");
    ASSERT_TRUE(banco.cliente.modelli(caso.fornitore, Chiave::nuova("K")).has_value());
    ASSERT_EQ(banco.server.richieste().size(), 1u);
    EXPECT_EQ(banco.server.richieste()[0].riga, caso.riga);
    EXPECT_EQ(banco.server.richieste()[0].nomi(), caso.intestazioni);
    EXPECT_EQ(banco.server.richieste()[0].corpo, "");
  }
}

}  // namespace
}  // namespace mirvessa::ai_chat
