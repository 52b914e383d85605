/*
 * Tests the HTTP client over real sockets, with a scripted loopback server at the other end.
 * Typically a test scripts the answers, starts a Server, sends a request and then checks both
 * sides: what the client returned and what the server recorded. Stalls scripted for 10 seconds
 * don't hold up the run, since destroying the Server cuts them short. The address rules and the
 * secret type are tested without a server.
 */
#include "http/http.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "http/server_di_prova.h"

namespace mirvessa::http {
namespace {

using namespace std::chrono_literals;
using prova::Server;
using Tipo = ErroreTrasporto::Tipo;

// The body limit of 1000 bytes lets the 900 of one test through and refuses the 1001 of another.
// The overall and idle times are parameters because the time-out cases vary them.
Cliente cliente(std::chrono::milliseconds totale = 2s, std::chrono::milliseconds inattivita = 0ms) {
  Impostazioni impostazioni;
  impostazioni.connessione = 10s;
  impostazioni.totale = totale;
  impostazioni.inattivita = inattivita;
  impostazioni.limite_corpo = 1000;
  auto creato = Cliente::crea(impostazioni);
  EXPECT_TRUE(creato.has_value());
  return std::move(*creato);
}

Richiesta get(std::string url) {
  Richiesta richiesta;
  richiesta.url = std::move(url);
  return richiesta;
}

TEST(Indirizzi, SoloHttpsOppureHttpVersoLoopback) {
  struct Caso {
    const char* url;
    bool ammesso;
  };
  const Caso casi[] = {
      {"https://host", true},
      {"HTTPS://api.example.org/v1", true},
      {"http://127.0.0.1:8", true},
      {"http://[::1]:8/v1/models", true},
      {"http://127.0.0.1", true},
      {"http://example.org", false},
      {"ftp://127.0.0.1", false},
      {"http://127.0.0.1.example.org", false},
      {"http://127.0.0.1@example.org", false},
      {"http://127.0.0.1:8@example.org", false},
      {"http://127.0.0.1:", false},
      {"https://", false},
      {"", false},
  };
  for (const Caso& caso : casi) EXPECT_EQ(url_ammesso(caso.url), caso.ammesso) << caso.url;
}

TEST(Richieste, UnaPostPortaSoloLeIntestazioniDate) {
  Server server({prova::Risposta(200, "ok")});
  Richiesta richiesta = get(server.base() + "/v1/x?y=1");
  richiesta.metodo = Metodo::Post;
  richiesta.corpo = R"({"a":1})";
  richiesta.intestazioni.push_back(Intestazione::semplice("Content-Type", "application/json"));
  richiesta.intestazioni.push_back(Intestazione::segreta("x-api-key", Segreto::unisci("Bearer ", "K")));
  // libcurl leaves out a header given as "Name:" with nothing after the colon, so an empty value
  // is a case of its own: the header still has to arrive, with an empty value.
  richiesta.intestazioni.push_back(Intestazione::segreta("x-vuota", Segreto()));

  auto risposta = cliente().invia(richiesta);
  ASSERT_TRUE(risposta.has_value()) << risposta.error().testo;
  ASSERT_EQ(server.richieste().size(), 1u);
  const prova::RichiestaRicevuta ricevuta = server.richieste()[0];
  EXPECT_EQ(ricevuta.riga, "POST /v1/x?y=1 HTTP/1.1");
  // The exact list, in order, so that a header added by the library, such as "accept" or
  // "user-agent", fails the test.
  EXPECT_EQ(ricevuta.nomi(),
            (std::vector<std::string>{"host", "content-type", "x-api-key", "x-vuota", "content-length"}));
  EXPECT_EQ(ricevuta.intestazione("x-api-key"), "Bearer K");
  EXPECT_EQ(ricevuta.intestazione("x-vuota"), "");
  EXPECT_EQ(ricevuta.corpo, R"({"a":1})");
}

TEST(Richieste, UnaGetSenzaUserAgentOppureConQuelloImpostato) {
  struct Caso {
    std::optional<std::string> user_agent;
    std::vector<std::string> nomi;
  };
  const Caso casi[] = {
      {std::nullopt, {"host"}},
      {"Mirvessa/0.5.0", {"host", "user-agent"}},
  };
  for (const Caso& caso : casi) {
    // An empty script answers 204, which is enough where only the request matters; a new server
    // per case keeps its request at index 0.
    Server server({});
    Impostazioni impostazioni;
    impostazioni.user_agent = caso.user_agent;
    auto client = Cliente::crea(impostazioni);
    ASSERT_TRUE(client.has_value());
    ASSERT_TRUE(client->invia(get(server.base() + "/")).has_value());
    ASSERT_EQ(server.richieste().size(), 1u);
    EXPECT_EQ(server.richieste()[0].riga, "GET / HTTP/1.1");
    EXPECT_EQ(server.richieste()[0].nomi(), caso.nomi);
    EXPECT_EQ(server.richieste()[0].intestazione("user-agent"), caso.user_agent);
  }
}

TEST(Risposte, StatoUnaIntestazioneECorpo) {
  prova::Risposta scritta(404, "non c'è");
  // The same name twice in different case, the second value padded with spaces: the client has to
  // give the last one, trimmed, whatever the case of the name asked for.
  scritta.intestazioni = {{"ETag", "\"v1\""}, {"X-Altro", "a"}, {"etag", "  \"v2\" "}};
  Server server({scritta});
  Richiesta richiesta = get(server.base() + "/logo");
  richiesta.intestazione_risposta = "ETAG";
  auto risposta = cliente().invia(richiesta);
  ASSERT_TRUE(risposta.has_value()) << risposta.error().testo;
  EXPECT_EQ(risposta->stato, 404);
  EXPECT_EQ(risposta->intestazione, "\"v2\"");
  EXPECT_EQ(risposta->corpo, "non c'è");

  // The script has one answer, which the server repeats, so the second request gets the same
  // headers, none of them Location.
  richiesta.intestazione_risposta = "Location";
  auto senza = cliente().invia(richiesta);
  ASSERT_TRUE(senza.has_value());
  EXPECT_EQ(senza->intestazione, std::nullopt);
}

TEST(Risposte, UnRedirectNonESeguito) {
  // A live server as the target: a client that followed the redirect would leave a request in its
  // record.
  Server seconda({});
  prova::Risposta redirect(302);
  redirect.intestazioni = {{"Location", seconda.base() + "/altrove"}};
  Server prima({redirect});
  auto risposta = cliente().invia(get(prima.base() + "/"));
  ASSERT_TRUE(risposta.has_value());
  EXPECT_EQ(risposta->stato, 302);
  EXPECT_EQ(seconda.richieste().size(), 0u);
}

TEST(Risposte, IlCorpoArrivaAPezziAlRicevitore) {
  Server server({prova::Risposta(200, std::string(900, 'x'))});
  std::string ricevuto;
  auto risposta = cliente().invia(get(server.base() + "/pacchetto"), [&](std::string_view pezzo) {
    ricevuto += pezzo;
    return true;
  });
  ASSERT_TRUE(risposta.has_value());
  EXPECT_EQ(risposta->corpo, "");
  EXPECT_EQ(ricevuto, std::string(900, 'x'));

  // A receiver that returns false stops the transfer; the status has arrived by then, so the
  // answer stays and only its body is an error.
  auto fermata = cliente().invia(get(server.base() + "/pacchetto"), [](std::string_view) { return false; });
  ASSERT_TRUE(fermata.has_value());
  ASSERT_FALSE(fermata->corpo.has_value());
  EXPECT_EQ(fermata->corpo.error().tipo, Tipo::Altro);
}

// A failure before the answer gives no `Risposta`; one while its body is read keeps the status.
TEST(Guasti, ClassificatiSecondoQuandoEComeAvvengono) {
  prova::Risposta muta(200, "mai");
  muta.attesa_prima = 10s;
  prova::Risposta ferma_a_meta(200, std::string(500, 'a'));
  // The headers announce 500 bytes and 100 are sent before the stall, so the client has the status
  // and waits for the other 400.
  ferma_a_meta.pausa_dopo_byte = 100;
  ferma_a_meta.pausa = 10s;
  prova::Risposta chiusa(200);
  // The server reads the request before it closes, so the connection itself succeeded; hence the
  // case expects Altro and not Connessione.
  chiusa.chiudi_subito = true;

  struct Caso {
    const char* nome;
    std::optional<prova::Risposta> scritta;  // none: a closed port
    std::string schema;
    std::chrono::milliseconds totale;
    std::chrono::milliseconds inattivita;
    std::optional<std::uint16_t> stato;  // the answer began
    Tipo tipo;
    std::chrono::milliseconds al_massimo;
  };
  // Setting up TLS (reading the system's trust store) takes seconds on a loaded machine, hence
  // the longer bounds of the https case, which is about the kind of error only.
  const Caso casi[] = {
      {"porta chiusa", std::nullopt, "http", 4s, 0ms, std::nullopt, Tipo::Connessione, 1s},
      {"nessuna risposta", muta, "http", 300ms, 0ms, std::nullopt, Tipo::TempoScaduto, 1500ms},
      {"https verso un server in chiaro", prova::Risposta(200, "x"), "https", 10s, 0ms, std::nullopt,
       Tipo::Connessione, 10s},
      {"chiusa senza risposta", chiusa, "http", 4s, 0ms, std::nullopt, Tipo::Altro, 1s},
      {"corpo oltre il limite", prova::Risposta(200, std::string(1001, 'a')), "http", 4s, 0ms, 200,
       Tipo::CorpoTroppoGrande, 1s},
      {"pausa a metà del corpo, tempo totale", ferma_a_meta, "http", 300ms, 0ms, 200, Tipo::TempoScaduto,
       1500ms},
      // The overall time-out is longer than the idle one, so this case shows the idle check.
      {"pausa a metà del corpo, inattività", ferma_a_meta, "http", 4s, 100ms, 200, Tipo::TempoScaduto,
       2500ms},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    // Server can't be copied or moved, so emplace() builds it in place; it is destroyed at the end
    // of each round, before the next case starts.
    std::optional<Server> server;
    std::uint16_t porta = prova::porta_chiusa();
    if (caso.scritta) {
      server.emplace(std::vector{*caso.scritta});
      porta = server->porta();
    }
    const auto inizio = std::chrono::steady_clock::now();
    auto risposta = cliente(caso.totale, caso.inattivita)
                        .invia(get(fmt::format("{}://127.0.0.1:{}/", caso.schema, porta)));
    const auto durata = std::chrono::steady_clock::now() - inizio;
    EXPECT_LT(durata, caso.al_massimo);
    // The overall time-out is libcurl's, which counts whole milliseconds from the transfer's own
    // start: it may end a fraction of one before this clock reaches it (299.8 ms seen for 300).
    if (caso.tipo == Tipo::TempoScaduto && caso.inattivita == 0ms) {
      EXPECT_GE(durata, caso.totale - 1ms);
    }
    if (caso.stato) {
      ASSERT_TRUE(risposta.has_value()) << risposta.error().testo;
      EXPECT_EQ(risposta->stato, *caso.stato);
      ASSERT_FALSE(risposta->corpo.has_value());
      EXPECT_EQ(risposta->corpo.error().tipo, caso.tipo) << risposta->corpo.error().testo;
    } else {
      ASSERT_FALSE(risposta.has_value());
      EXPECT_EQ(risposta.error().tipo, caso.tipo) << risposta.error().testo;
      EXPECT_FALSE(risposta.error().testo.empty());
    }
  }
}

TEST(Guasti, UnIndirizzoNonAmmessoNonPartePerNiente) {
  auto risposta = cliente().invia(get("http://example.org/"));
  ASSERT_FALSE(risposta.has_value());
  // Altro tells this apart from a connection that was tried and refused, which gives Connessione
  // in the closed port case above.
  EXPECT_EQ(risposta.error().tipo, Tipo::Altro);
}

TEST(Segreti, UnisceESpostaSenzaPerdereIByte) {
  Segreto segreto = Segreto::unisci("Bearer ", "chiave");
  EXPECT_EQ(segreto.vista(), "Bearer chiave");
  EXPECT_EQ(std::string_view(segreto.c_str()), "Bearer chiave");
  Segreto spostato = std::move(segreto);
  EXPECT_EQ(spostato.vista(), "Bearer chiave");
  EXPECT_TRUE(segreto.vuoto());  // NOLINT(bugprone-use-after-move): a moved-from value is empty
  // Compared by content, so c_str() of an empty secret has to point at an empty C string and not
  // be null.
  EXPECT_EQ(Segreto().c_str(), std::string_view());
}

}  // namespace
}  // namespace mirvessa::http
