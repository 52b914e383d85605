// The program's client of the AI chat services of OpenAI, Anthropic and Google, reached over
// HTTPS with the user's own API key: the provider enum, the base URLs, the key, the error kinds
// with their Italian texts, and `ClienteAi`, which sends one chat request (`invia`) or lists a
// provider's models (`modelli`).
//
// The desktop program holds one `ClienteAi` for the whole run and calls it from the workers of
// its asynchronous runtime: `invia` and `modelli` block until the answer (bounded by the
// client's time-outs). The client is immutable after construction and safe to use from several
// threads at once; copies share one HTTP client and its connection cache.
//
// The HTTP client never follows a redirect (a 3xx is a status like any other), speaks HTTP/1.1
// (no header compression can index a key), verifies the TLS peer and host against the system
// trust store, sends no User-Agent, reads at most `LIMITE_CORPO` bytes of a body and accepts
// plain http only towards a loopback host (tests). A key never appears in any text it gives.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/http.h"

namespace mirvessa::ai_chat {

class Fornitore {
 public:
  enum Valore : std::uint8_t { OpenAi = 0, Anthropic = 1, Google = 2 };
  // In the order of every list of providers.
  static constexpr std::array<Valore, 3> TUTTI{OpenAi, Anthropic, Google};

  constexpr Fornitore(Valore valore) : valore_(valore) {}  // NOLINT: implicit, as an enum
  constexpr operator Valore() const { return valore_; }    // NOLINT: switch over it

  // The provider whose code is exactly `codice` (case-sensitive, nothing trimmed).
  static std::optional<Fornitore> da_codice(std::string_view codice);
  // "openai", "anthropic", "google": the stable identifier of arguments and stored keys.
  std::string_view codice() const;
  // "OpenAI", "Anthropic (Claude)", "Google (Gemini)": what the user reads.
  std::string_view nome() const;

 private:
  Valore valore_;
};

// One base URL per provider: scheme and host, no path, no trailing "/" (request URLs are the
// base followed by a path). The defaults are the providers' public API bases.
struct Endpoint {
  std::string openai = "https://api.openai.com";
  std::string anthropic = "https://api.anthropic.com";
  std::string google = "https://generativelanguage.googleapis.com";

  const std::string& di(Fornitore fornitore) const;

  // "<fornitore>=<indirizzo>" (a developer option of the tools and the test build) sets that
  // provider's base; false, and nothing changed, for an unknown provider or an empty address.
  bool imposta(std::string_view testo);
};

// A provider API key, in a buffer that is overwritten before it is released. Move-only.
class Chiave {
 public:
  // The text without Unicode white space at its two ends; nothing else changes (may be empty).
  static Chiave nuova(std::string_view testo);
  std::string_view valore() const { return byte_.vista(); }

 private:
  explicit Chiave(http::Segreto byte) : byte_(std::move(byte)) {}
  http::Segreto byte_;
};

// The header value that carries a key (or "Bearer " + key), sent as a header marked sensitive.
// A text holding a byte below 32 other than tab, or 127, gives the empty value instead (the
// request still goes out, and the provider refuses it); bytes from 128 up stay as they are.
http::Segreto valore_sensibile(std::string_view testo);

class ErroreAi {
 public:
  enum Tipo : std::uint8_t {
    ChiaveMancante = 0,
    ChiaveRifiutata = 1,
    TroppeRichieste = 2,
    NonRaggiungibile = 3,
    TempoScaduto = 4,
    RispostaTroncata = 5,
    RispostaIlleggibile = 6,
    Altro = 7,  // carries a detail
  };

  ErroreAi(Tipo tipo) : tipo_(tipo) {}  // NOLINT: implicit, so a kind reads as an error
  static ErroreAi altro(std::string dettaglio);

  Tipo tipo() const { return tipo_; }
  const std::string& dettaglio() const { return dettaglio_; }
  // The complete message shown to the user.
  std::string testo() const;

  bool operator==(const ErroreAi&) const = default;

 private:
  Tipo tipo_;
  std::string dettaglio_;
};

// A provider's own error message keeps at most this many characters.
inline constexpr std::size_t MAX_CARATTERI_ERRORE = 200;

// The error of an HTTP status outside 200..299, with the provider's message when its body held
// one: 401/403 key refused, 408 and 504 time-out, 429 too many requests, other 5xx unreachable;
// any other status the message (trimmed, cut to MAX_CARATTERI_ERRORE characters) or, without
// one, "risposta HTTP <status>". Requires a valid UTF-8 message.
ErroreAi errore_da_stato(std::uint16_t stato, std::optional<std::string_view> messaggio);
// The error of a request that got no answer: time-out, no connection, or "errore di rete".
ErroreAi errore_di_rete(const http::ErroreTrasporto& errore);

enum class RuoloMessaggio : std::uint8_t { Utente = 0, Assistente = 1 };

struct Messaggio {
  std::string testo;
  RuoloMessaggio ruolo = RuoloMessaggio::Utente;
  bool operator==(const Messaggio&) const = default;
};

struct Richiesta {
  std::string modello;  // sent unchanged
  std::string sistema;  // system instructions; empty: none
  std::vector<Messaggio> messaggi;
  std::uint32_t max_token = 0;
};

struct RispostaAi {
  std::string testo;  // never empty
  std::optional<std::uint32_t> token_ingresso;
  std::optional<std::uint32_t> token_uscita;
};

inline constexpr std::chrono::seconds TIMEOUT_CONNESSIONE{10};  // TLS included
inline constexpr std::chrono::seconds TIMEOUT_RICHIESTA{120};   // sending until the whole body
inline constexpr std::size_t LIMITE_CORPO = 8u << 20;           // a longer body is not read

// The time-outs of the client; tests inject short ones.
struct Tempi {
  std::chrono::milliseconds connessione = TIMEOUT_CONNESSIONE;
  std::chrono::milliseconds richiesta = TIMEOUT_RICHIESTA;
};

class ClienteAi {
 public:
  // The client of the providers' public bases. Stops the program with "client HTTP non
  // costruibile" when curl cannot be set up (no memory): the program cannot run without it.
  static ClienteAi nuovo();
  static ClienteAi con_endpoint(Endpoint endpoint, Tempi tempi = {});

  // One chat request, without retry or streaming. An empty key gives `ChiaveMancante` and a
  // Google model id that fails `google::nome_modello_valido` "nome del modello non valido",
  // both without a request.
  std::expected<RispostaAi, ErroreAi> invia(Fornitore fornitore, const Chiave& chiave,
                                            const Richiesta& richiesta) const;

  // One to three model ids, lightest first (`livelli::scegli_modelli` of the provider's chat
  // models, first page of its list only); the defaults when nothing fits.
  std::expected<std::vector<std::string>, ErroreAi> modelli(Fornitore fornitore, const Chiave& chiave) const;

  const Endpoint& endpoint() const { return endpoint_; }

 private:
  ClienteAi(Endpoint endpoint, std::shared_ptr<const http::Cliente> http);
  std::expected<http::Risposta, ErroreAi> chiama(Fornitore fornitore, const Chiave& chiave,
                                                 http::Metodo metodo, const std::string& percorso,
                                                 std::string corpo) const;

  Endpoint endpoint_;
  std::shared_ptr<const http::Cliente> http_;
};

}  // namespace mirvessa::ai_chat
