// A loopback server with scripted answers and a client whose three bases point at it, with
// short time-outs.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "ai_chat/cliente.h"
#include "http/server_di_prova.h"

namespace mirvessa::ai_chat::prova {

// All three providers get the same base, so the server receives the request whichever one a test
// picks.
inline Endpoint endpoint_verso(const std::string& base) {
  return Endpoint{base, base, base};
}

// Stands in for the defaults of 10 and 120 seconds, so a test whose server stays silent ends
// quickly.
inline Tempi tempi_brevi() {
  using namespace std::chrono_literals;
  return Tempi{2s, 3s};
}

struct Banco {
  explicit Banco(std::vector<http::prova::Risposta> copione)
      : server(std::move(copione)),
        cliente(ClienteAi::con_endpoint(endpoint_verso(server.base()), tempi_brevi())) {}
  Banco(std::uint16_t stato, std::string corpo)
      : Banco(std::vector{http::prova::Risposta(stato, std::move(corpo))}) {}

  // Must stay declared before cliente: members are built in declaration order, and the client's
  // bases come from server.base().
  http::prova::Server server;
  ClienteAi cliente;
};

// The defaults "m" and "S" show up literally in the bodies that tests compare.
inline Richiesta richiesta_ciao(std::string modello = "m", std::string sistema = "S") {
  Richiesta richiesta;
  richiesta.modello = std::move(modello);
  richiesta.sistema = std::move(sistema);
  richiesta.messaggi = {{"ciao", RuoloMessaggio::Utente}};
  richiesta.max_token = 4096;
  return richiesta;
}

}  // namespace mirvessa::ai_chat::prova
