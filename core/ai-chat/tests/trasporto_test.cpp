#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "ai_chat/cliente.h"
#include "banco.h"

namespace mirvessa::ai_chat {
namespace {

using namespace std::chrono_literals;

TEST(Trasporto, GuastiDiReteDiventanoErroriDelFornitore) {
  // The server waits 10 s before answering, far beyond the 300 ms time-out and the 1500 ms bound
  // of its row, so passing proves that the client gave up by itself.
  http::prova::Risposta muta(200, "{}");
  muta.attesa_prima = 10s;
  http::prova::Risposta chiusa(200);
  chiusa.chiudi_subito = true;
  struct Caso {
    const char* nome;
    std::optional<http::prova::Risposta> scritta;  // none: a closed port
    std::string schema;
    std::chrono::milliseconds richiesta;  // the overall time-out
    std::string testo;
    std::chrono::milliseconds al_massimo;
  };
  const std::string NON_RAGGIUNGIBILE =
      "Il fornitore non è raggiungibile. Controlla la connessione a internet e riprova.";
  // Setting up TLS reads the system's trust store: seconds on a loaded machine, hence the longer
  // bounds of the https case, which is about the kind of error only.
  const Caso casi[] = {
      {"porta chiusa", std::nullopt, "http", 4s, NON_RAGGIUNGIBILE, 1s},
      {"nessuna risposta", muta, "http", 300ms, "Il fornitore ci ha messo troppo a rispondere. Riprova.",
       1500ms},
      {"https verso un server in chiaro", http::prova::Risposta(200, "{}"), "https", 10s, NON_RAGGIUNGIBILE,
       10s},
      {"chiusa senza risposta", chiusa, "http", 4s, "Errore del fornitore: errore di rete", 1s},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    std::optional<http::prova::Server> server;
    // Stays in use when the row scripts no server. Otherwise the port of the server started below
    // replaces it, and that server lives until the end of the iteration, past the call.
    std::uint16_t porta = http::prova::porta_chiusa();
    if (caso.scritta) {
      server.emplace(std::vector{*caso.scritta});
      porta = server->porta();
    }
    const std::string base = caso.schema + "://127.0.0.1:" + std::to_string(porta);
    // Both time-outs get the same value, so the row's single figure governs whichever one applies.
    const ClienteAi cliente =
        ClienteAi::con_endpoint(prova::endpoint_verso(base), Tempi{caso.richiesta, caso.richiesta});
    const auto inizio = std::chrono::steady_clock::now();
    auto risposta = cliente.invia(Fornitore::OpenAi, Chiave::nuova("K"), prova::richiesta_ciao());
    EXPECT_LT(std::chrono::steady_clock::now() - inizio, caso.al_massimo);
    ASSERT_FALSE(risposta.has_value());
    EXPECT_EQ(risposta.error().testo(), caso.testo);
  }
}

TEST(Trasporto, UnRedirectArrivaComeStato) {
  // Scripted with no answers: it exists only to record whether anybody calls it. Zero requests at
  // the end show that the redirect was not followed, so the request and its key went to the first
  // server only.
  http::prova::Server seconda({});
  http::prova::Risposta redirect(302);
  redirect.intestazioni = {{"Location", seconda.base() + "/v1/chat/completions"}};
  prova::Banco banco({redirect});
  auto risposta = banco.cliente.invia(Fornitore::OpenAi, Chiave::nuova("K"), prova::richiesta_ciao());
  ASSERT_FALSE(risposta.has_value());
  EXPECT_EQ(risposta.error().testo(), "Errore del fornitore: risposta HTTP 302");
  EXPECT_EQ(seconda.richieste().size(), 0u);
}

TEST(Trasporto, RichiesteInParalleloSulloStessoCliente) {
  prova::Banco banco(200, R"({"choices":[{"message":{"content":"ok"}}]})");
  std::vector<std::thread> fili;
  // Sized before the threads start, so each thread writes its own element and the vector never
  // reallocates; no lock is needed. The index is captured by value because the loop goes on
  // changing it.
  std::vector<std::string> esiti(4);
  for (std::size_t i = 0; i < esiti.size(); ++i) {
    fili.emplace_back([&, i] {
      auto risposta = banco.cliente.invia(Fornitore::OpenAi, Chiave::nuova("K"), prova::richiesta_ciao());
      esiti[i] = risposta ? risposta->testo : risposta.error().testo();
    });
  }
  // The results may be read only after every thread has been joined.
  for (std::thread& filo : fili) filo.join();
  EXPECT_EQ(esiti, std::vector<std::string>(4, "ok"));
  EXPECT_EQ(banco.server.richieste().size(), 4u);
}

}  // namespace
}  // namespace mirvessa::ai_chat
