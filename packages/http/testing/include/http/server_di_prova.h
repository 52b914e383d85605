// A loopback HTTP/1.1 server for the network tests: bound to 127.0.0.1 on a port the system
// picks, it answers each connection with the next answer of its script and records every request
// it read (request line, headers, body). One request per connection; every answer closes it.
//
// Its thread serves one connection at a time. Every loop of it is bounded: reads and writes wait
// at most `ATTESA_MASSIMA`, a request is read up to `RICHIESTA_MASSIMA` bytes, a stall ends early
// when the server stops, and the server stops by itself after `VITA_MASSIMA` (or in its
// destructor). Tests only: nothing here is meant for the program.
//
//   http::prova::Server server({http::prova::Risposta(200, R"({"ok":true})")});
//   ... a client sends to server.base() + "/v1/x" ...
//   server.richieste()[0].riga == "POST /v1/x HTTP/1.1"
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace mirvessa::http::prova {

// One scripted answer.
struct Risposta {
  explicit Risposta(std::uint16_t stato_ = 200, std::string corpo_ = {})
      : stato(stato_), corpo(std::move(corpo_)) {}

  std::uint16_t stato;
  // Sent as given, after the status line; "Content-Length" (of `corpo`) and "Connection: close"
  // are added unless `senza_lunghezza`.
  std::vector<std::pair<std::string, std::string>> intestazioni;
  std::string corpo;
  // A stall after the request has been read, before anything is written.
  std::chrono::milliseconds attesa_prima{0};
  // A stall after this many bytes of the body, before the rest.
  std::optional<std::size_t> pausa_dopo_byte;
  std::chrono::milliseconds pausa{0};
  // Closes the connection after reading the request, without writing anything.
  bool chiudi_subito = false;
  bool senza_lunghezza = false;
};

// What the server read of one request. A connection whose first byte opens a TLS handshake is
// recorded with `tls` set and nothing else, and is answered in plain text all the same.
struct RichiestaRicevuta {
  std::string riga;                                               // "POST /v1/messages HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> intestazioni;  // in order, as sent
  std::string corpo;
  bool tls = false;

  // The value of the first header of that name (compared without regard to case).
  std::optional<std::string> intestazione(std::string_view nome) const;
  // The header names in order, lower case.
  std::vector<std::string> nomi() const;
};

class Server {
 public:
  static constexpr std::chrono::milliseconds ATTESA_MASSIMA{5'000};
  static constexpr std::chrono::seconds VITA_MASSIMA{60};
  static constexpr std::size_t RICHIESTA_MASSIMA = 16u << 20;

  // Answers the connections in order with the answers of `copione`; once they are used up, every
  // further connection gets the last one again. An empty script answers 204.
  explicit Server(std::vector<Risposta> copione);
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server();

  std::uint16_t porta() const { return porta_; }
  // "http://127.0.0.1:<port>"
  std::string base() const;
  // The requests read so far, in order.
  std::vector<RichiestaRicevuta> richieste() const;

 private:
  void servi();
  void rispondi(int connessione, const Risposta& risposta);
  // Waits up to `durata`, or less when the server stops; false once it stopped.
  bool attendi(std::chrono::milliseconds durata);

  std::vector<Risposta> copione_;
  int ascolto_ = -1;
  std::uint16_t porta_ = 0;
  mutable std::mutex mutex_;
  std::condition_variable fine_segnale_;
  bool fine_ = false;
  std::vector<RichiestaRicevuta> richieste_;
  std::thread filo_;
};

// A loopback port that was bound and closed again: nothing listens there, so a connection to it
// is refused at once.
std::uint16_t porta_chiusa();

}  // namespace mirvessa::http::prova
