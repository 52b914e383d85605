// The program's HTTP client: blocking requests over libcurl, HTTP/1.1, TLS with peer and host
// verification against the system trust store, no redirects followed (a 3xx reaches the caller
// as a status like any other), no cookies, verbose mode never on.
//
// A `Cliente` holds its settings and one connection cache that all its requests share. It is
// immutable after `crea` and may be used from several threads at once without locks: each
// request runs on its own handle and waits only on its own network input and output.
//
//   http::Impostazioni impostazioni;
//   impostazioni.user_agent = "Mirvessa/0.5.0";
//   auto cliente = http::Cliente::crea(impostazioni);   // fails only without memory
//   http::Richiesta richiesta;
//   richiesta.url = "https://example.org/manifest.json";
//   richiesta.intestazione_risposta = "ETag";
//   auto risposta = cliente->invia(richiesta);
//   if (!risposta) -> risposta.error(): no answer (time-out, no connection, other)
//   else risposta->stato, risposta->intestazione, risposta->corpo (or the error of its reading)
//
// Header values are held in `Segreto` buffers, overwritten before they are released, and so is
// every header line handed to curl; the layer never prints anything.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::http {

// A text that is overwritten with zeros before its memory is released: the bytes live in one
// allocation of exactly their size, never in a string that may reallocate or keep a copy in place.
// Move-only: a copy would be a second place to wipe.
class Segreto {
 public:
  Segreto() = default;
  explicit Segreto(std::string_view testo);
  // `prima` followed by `dopo` ("Bearer " and a key) in one buffer, without a plain copy between.
  static Segreto unisci(std::string_view prima, std::string_view dopo);

  Segreto(const Segreto&) = delete;
  Segreto& operator=(const Segreto&) = delete;
  Segreto(Segreto&& altro) noexcept;
  Segreto& operator=(Segreto&& altro) noexcept;
  ~Segreto();

  std::string_view vista() const { return {byte_ ? byte_.get() : "", lunghezza_}; }
  // The same bytes followed by a NUL, for C interfaces.
  const char* c_str() const { return byte_ ? byte_.get() : ""; }
  bool vuoto() const { return lunghezza_ == 0; }

 private:
  void azzera();

  std::unique_ptr<char[]> byte_;
  std::size_t lunghezza_ = 0;
};

// What a request may be sent to: https to any host, and plain http only to a loopback host
// (127.0.0.1 or [::1], with an optional port), which only tests use. The scheme is compared
// without regard to case; an http address with user information ("@") is refused. Pure.
bool url_ammesso(std::string_view url);

struct Impostazioni {
  // Establishing the connection, TLS included.
  std::chrono::milliseconds connessione{10'000};
  // Each request as a whole, from sending until the whole body has been read; 0: none.
  std::chrono::milliseconds totale{120'000};
  // The longest time in which no byte goes either way, from the start of the request; 0: none.
  // curl looks about once a second while nothing moves, so a wait ends up to a second after it.
  std::chrono::milliseconds inattivita{0};
  // Sent as the User-Agent header; none: no User-Agent at all.
  std::optional<std::string> user_agent;
  // Bodies longer than this are not read (the answer's `corpo` holds `CorpoTroppoGrande`).
  std::size_t limite_corpo = 8u << 20;
};

enum class Metodo : std::uint8_t { Get, Post };

struct Intestazione {
  std::string nome;
  Segreto valore;  // an empty value is sent as an empty header ("Nome:")
  // Carries a credential: wiped like every value, and named nowhere in any text of this layer.
  bool sensibile = false;

  static Intestazione semplice(std::string nome, std::string_view valore) {
    return {std::move(nome), Segreto(valore), false};
  }
  static Intestazione segreta(std::string nome, Segreto valore) {
    return {std::move(nome), std::move(valore), true};
  }
};

// A request. curl adds Host and, for a POST, Content-Length; it adds no Accept, no
// "Expect: 100-continue" and no User-Agent of its own. A POST without a Content-Type header
// among `intestazioni` gets none. Requires names and values without CR or LF.
struct Richiesta {
  Metodo metodo = Metodo::Get;
  std::string url;
  std::vector<Intestazione> intestazioni;
  std::string corpo;  // sent only with Post
  // The one header of the answer to keep (compared without regard to case), e.g. "ETag".
  std::optional<std::string> intestazione_risposta;
};

struct ErroreTrasporto {
  enum class Tipo : std::uint8_t {
    TempoScaduto,       // the connect, overall or read-idle time-out
    Connessione,        // name resolution, refused connection, TLS handshake or certificate
    CorpoTroppoGrande,  // only as the error of a body: over `limite_corpo`
    Altro,              // anything else, among them an address refused by `url_ammesso`
  };
  Tipo tipo;
  std::string testo;  // curl's description (English), or this layer's; never a header value
};

// An answer whose status line and headers arrived.
struct Risposta {
  std::uint16_t stato = 0;
  // The value of `Richiesta::intestazione_risposta` (the last one when it came more than once),
  // white space at its ends removed; none when it was not asked for or did not come.
  std::optional<std::string> intestazione;
  // The whole body, or why it could not be read to its end (a time-out, a broken connection or
  // the cap) when the answer had already begun. Empty with a `Ricevitore` (below).
  std::expected<std::string, ErroreTrasporto> corpo;
};

// Receives the body piece by piece, instead of in memory (a download written into a file);
// returning false stops the transfer, which then fails with `Altro`.
using Ricevitore = std::function<bool(std::string_view pezzo)>;

class Cliente {
 public:
  // Fails only when curl cannot set up its handles (no memory).
  static std::expected<Cliente, std::string> crea(Impostazioni impostazioni = {});

  // Sends the request and waits for the whole answer. The error: no answer at all.
  std::expected<Risposta, ErroreTrasporto> invia(const Richiesta& richiesta) const;
  // The same, handing the body to `ricevitore`; the cap counts the bytes handed over.
  std::expected<Risposta, ErroreTrasporto> invia(const Richiesta& richiesta,
                                                 const Ricevitore& ricevitore) const;

  const Impostazioni& impostazioni() const;

  Cliente(Cliente&&) noexcept;
  Cliente& operator=(Cliente&&) noexcept;
  ~Cliente();

 private:
  struct Stato;
  explicit Cliente(std::unique_ptr<Stato> stato);
  std::unique_ptr<Stato> stato_;
};

}  // namespace mirvessa::http
