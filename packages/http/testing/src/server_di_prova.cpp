/*
 * Runs a scripted HTTP server on a thread of its own, so that client code can be tested over real
 * sockets. The constructor binds and listens before it starts the thread; servi() then accepts a
 * connection, reads and records one request and hands the next answer to rispondi(). The recorded
 * requests and the stop flag are shared with the test's thread under one mutex. Waits on a socket
 * are cut into short polls with attendi() asked in between, which is how the thread learns that
 * the destructor wants it to end.
 */
#include "http/server_di_prova.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <fmt/format.h>

namespace mirvessa::http::prova {

namespace {

// Longest single poll() of a socket: while no data moves, the stop flag and the time limits are
// looked at again at about this interval.
constexpr std::chrono::milliseconds PASSO{20};

[[noreturn]] void fallisci(const char* cosa) {
  std::perror(cosa);
  std::abort();
}

bool stesso_nome(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view senza_spazi(std::string_view testo) {
  while (!testo.empty() && (testo.front() == ' ' || testo.front() == '\t')) testo.remove_prefix(1);
  while (!testo.empty() && (testo.back() == ' ' || testo.back() == '\t')) testo.remove_suffix(1);
  return testo;
}

// Binds without listening, which lets porta_chiusa() share it; the caller owns the descriptor.
// Port 0 makes the system choose, and getsockname() tells which port it was.
int socket_ascolto(std::uint16_t* porta) {
  const int descrittore = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descrittore < 0) fallisci("socket");
  sockaddr_in indirizzo{};
  indirizzo.sin_family = AF_INET;
  indirizzo.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  indirizzo.sin_port = 0;
  if (::bind(descrittore, reinterpret_cast<sockaddr*>(&indirizzo), sizeof indirizzo) != 0) fallisci("bind");
  socklen_t lunghezza = sizeof indirizzo;
  if (::getsockname(descrittore, reinterpret_cast<sockaddr*>(&indirizzo), &lunghezza) != 0) {
    fallisci("getsockname");
  }
  *porta = ntohs(indirizzo.sin_port);
  return descrittore;
}

}  // namespace

std::optional<std::string> RichiestaRicevuta::intestazione(std::string_view nome) const {
  for (const auto& [chiave, valore] : intestazioni) {
    if (stesso_nome(chiave, nome)) return valore;
  }
  return std::nullopt;
}

std::vector<std::string> RichiestaRicevuta::nomi() const {
  std::vector<std::string> risultato;
  for (const auto& [chiave, valore] : intestazioni) {
    std::string nome = chiave;
    for (char& c : nome) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    risultato.push_back(std::move(nome));
  }
  return risultato;
}

Server::Server(std::vector<Risposta> copione) : copione_(std::move(copione)) {
  if (copione_.empty()) copione_.emplace_back(204);
  ascolto_ = socket_ascolto(&porta_);
  if (::listen(ascolto_, 8) != 0) fallisci("listen");
  // Started last, since servi() uses the script and the listening socket at once. Clients may
  // connect before the thread runs: the listening socket queues them.
  filo_ = std::thread([this] { servi(); });
}

Server::~Server() {
  {
    // Set under the mutex so that a wait in attendi() can't miss it between testing the flag and
    // going to sleep.
    std::lock_guard blocco(mutex_);
    fine_ = true;
  }
  fine_segnale_.notify_all();
  // The thread polls `ascolto_`, so the descriptor is closed only once the thread has ended.
  filo_.join();
  ::close(ascolto_);
}

std::string Server::base() const {
  return fmt::format("http://127.0.0.1:{}", porta_);
}

std::vector<RichiestaRicevuta> Server::richieste() const {
  std::lock_guard blocco(mutex_);
  return richieste_;
}

bool Server::attendi(std::chrono::milliseconds durata) {
  std::unique_lock blocco(mutex_);
  // wait_for() returns the predicate's value, so a full wait gives true and a stop gives false.
  // With a duration of zero this is just a locked look at the flag.
  return !fine_segnale_.wait_for(blocco, durata, [this] { return fine_; });
}

void Server::servi() {
  const auto scadenza = std::chrono::steady_clock::now() + VITA_MASSIMA;
  std::size_t indice = 0;
  while (std::chrono::steady_clock::now() < scadenza && attendi(std::chrono::milliseconds(0))) {
    pollfd attesa{ascolto_, POLLIN, 0};
    if (::poll(&attesa, 1, static_cast<int>(PASSO.count())) <= 0) continue;
    const int connessione = ::accept4(ascolto_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connessione < 0) continue;

    // Reads until the headers and the body their Content-Length announces are in, or the data
    // stops, or the cap.
    std::string letti;
    RichiestaRicevuta richiesta;
    std::optional<std::size_t> fine_intestazioni;
    std::size_t lunghezza_corpo = 0;
    auto ultimo_dato = std::chrono::steady_clock::now();
    while (letti.size() < RICHIESTA_MASSIMA && attendi(std::chrono::milliseconds(0))) {
      if (!letti.empty() && static_cast<unsigned char>(letti[0]) == 0x16) {
        richiesta.tls = true;  // a TLS ClientHello: nothing more to read as HTTP
        break;
      }
      if (fine_intestazioni && letti.size() >= *fine_intestazioni + lunghezza_corpo) break;
      if (std::chrono::steady_clock::now() - ultimo_dato > ATTESA_MASSIMA) break;
      pollfd dati{connessione, POLLIN, 0};
      if (::poll(&dati, 1, static_cast<int>(PASSO.count())) <= 0) continue;
      char pezzo[16384];
      const ssize_t n = ::recv(connessione, pezzo, sizeof pezzo, 0);
      if (n <= 0) break;
      letti.append(pezzo, static_cast<std::size_t>(n));
      ultimo_dato = std::chrono::steady_clock::now();
      if (!fine_intestazioni) {
        // Searched from the start each time, because the four bytes may be split between two
        // reads.
        const std::size_t vuota = letti.find("\r\n\r\n");
        if (vuota == std::string::npos) continue;
        fine_intestazioni = vuota + 4;
        std::string_view testa(letti.data(), vuota);
        const std::size_t prima = testa.find("\r\n");
        richiesta.riga = std::string(testa.substr(0, prima));
        testa = prima == std::string_view::npos ? std::string_view() : testa.substr(prima + 2);
        while (!testa.empty()) {
          const std::size_t a_capo = testa.find("\r\n");
          const std::string_view riga = testa.substr(0, a_capo);
          testa = a_capo == std::string_view::npos ? std::string_view() : testa.substr(a_capo + 2);
          const std::size_t due_punti = riga.find(':');
          if (due_punti == std::string_view::npos) continue;
          richiesta.intestazioni.emplace_back(std::string(riga.substr(0, due_punti)),
                                              std::string(senza_spazi(riga.substr(due_punti + 1))));
        }
        if (auto lunghezza = richiesta.intestazione("content-length")) {
          // Capped so that a huge announced length can't overflow the sum with
          // `*fine_intestazioni`; a value that isn't a number gives 0.
          lunghezza_corpo =
              std::min<std::size_t>(std::strtoull(lunghezza->c_str(), nullptr, 10), RICHIESTA_MASSIMA);
        }
      }
    }
    if (fine_intestazioni) {
      // Bytes past the announced length are dropped, and a body cut short is kept as far as it
      // came. With 60 bytes of headers and a length of 7, bytes 60 to 66 are taken.
      richiesta.corpo = letti.substr(std::min(*fine_intestazioni, letti.size()), lunghezza_corpo);
    }
    if (richiesta.tls || fine_intestazioni) {
      // Recorded before the answer is written, so a test that has received the answer finds its
      // request in richieste().
      std::lock_guard blocco(mutex_);
      richieste_.push_back(std::move(richiesta));
    }
    // The index advances even for a connection whose headers never completed. With two answers,
    // the third connection has index 2 and gets min(2, 1) = 1, the last one.
    const Risposta& risposta = copione_[std::min(indice, copione_.size() - 1)];
    ++indice;
    if (!risposta.chiudi_subito) rispondi(connessione, risposta);
    ::shutdown(connessione, SHUT_RDWR);
    ::close(connessione);
  }
}

void Server::rispondi(int connessione, const Risposta& risposta) {
  if (risposta.attesa_prima.count() > 0 && !attendi(risposta.attesa_prima)) return;
  std::string testa = fmt::format("HTTP/1.1 {} Prova\r\n", risposta.stato);
  for (const auto& [nome, valore] : risposta.intestazioni) testa += fmt::format("{}: {}\r\n", nome, valore);
  if (!risposta.senza_lunghezza) {
    // The whole size even when a pause is scripted, so that the client knows during the stall that
    // more is to come.
    testa += fmt::format("Content-Length: {}\r\nConnection: close\r\n", risposta.corpo.size());
  }
  testa += "\r\n";

  const auto scrivi = [&](std::string_view dati) {
    auto ultimo_dato = std::chrono::steady_clock::now();
    while (!dati.empty()) {
      if (std::chrono::steady_clock::now() - ultimo_dato > ATTESA_MASSIMA ||
          !attendi(std::chrono::milliseconds(0))) {
        return false;
      }
      pollfd spazio{connessione, POLLOUT, 0};
      if (::poll(&spazio, 1, static_cast<int>(PASSO.count())) <= 0) continue;
      // MSG_NOSIGNAL turns a write to a closed connection into an error; without it SIGPIPE would
      // by default end the test process.
      const ssize_t n = ::send(connessione, dati.data(), dati.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      dati.remove_prefix(static_cast<std::size_t>(n));
      ultimo_dato = std::chrono::steady_clock::now();
    }
    return true;
  };

  if (!scrivi(testa)) return;
  std::string_view corpo = risposta.corpo;
  if (risposta.pausa_dopo_byte) {
    const std::size_t primi = std::min(*risposta.pausa_dopo_byte, corpo.size());
    if (!scrivi(corpo.substr(0, primi))) return;
    corpo.remove_prefix(primi);
    if (!attendi(risposta.pausa)) return;
  }
  scrivi(corpo);
}

std::uint16_t porta_chiusa() {
  std::uint16_t porta = 0;
  ::close(socket_ascolto(&porta));
  return porta;
}

}  // namespace mirvessa::http::prova
