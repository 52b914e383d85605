/*
 * Turns a chat request or a model-list query into one HTTP call to the chosen provider, and the
 * answer into a result or an `ErroreAi`. `invia` and `modelli` take the same path: refuse an empty
 * key, pick the path by provider, send through `chiama`, map a failed status, parse the JSON and
 * give the tree to that provider's reader. `chiama` adds the key as a header and fails only on
 * transport errors, so both callers must test the status before they read the body. The endpoints
 * and the shared HTTP client are the only state, and no request changes them.
 */
#include "ai_chat/cliente.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "ai_chat/fornitori.h"
#include "ai_chat/livelli.h"
#include "formati.h"
#include "shared_types/errore.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::ai_chat {

namespace {

// Sent as the "anthropic-version" header with every Anthropic request. The fields written and read
// in the anthropic namespace must match the API version named here.
constexpr std::string_view VERSIONE_ANTHROPIC = "2023-06-01";

// Unicode white space off both ends; a text that is not UTF-8 is left as it is.
std::string_view senza_spazi(std::string_view testo) {
  return utf8::valido(testo) ? unicode::senza_spazi_ai_bordi(testo) : testo;
}

}  // namespace

// --- small types ---------------------------------------------------------------------------

std::optional<Fornitore> Fornitore::da_codice(std::string_view codice) {
  // Compares against `codice()`, so the codes are spelled in one place only. "openai" is found,
  // "OpenAI" is not.
  for (Fornitore fornitore : TUTTI) {
    if (fornitore.codice() == codice) return fornitore;
  }
  return std::nullopt;
}

std::string_view Fornitore::codice() const {
  switch (valore_) {
    case OpenAi:
      return "openai";
    case Anthropic:
      return "anthropic";
    case Google:
      return "google";
  }
  // Reached only by a value outside the enumerators, for instance one made with a cast.
  return {};
}

std::string_view Fornitore::nome() const {
  switch (valore_) {
    case OpenAi:
      return "OpenAI";
    case Anthropic:
      return "Anthropic (Claude)";
    case Google:
      return "Google (Gemini)";
  }
  return {};
}

const std::string& Endpoint::di(Fornitore fornitore) const {
  switch (fornitore) {
    case Fornitore::OpenAi:
      return openai;
    case Fornitore::Anthropic:
      return anthropic;
    case Fornitore::Google:
      break;
  }
  // Google's base is also the fallback, since a reference has to be returned on every path.
  return google;
}

bool Endpoint::imposta(std::string_view testo) {
  // Splits at the first "=", so an address may hold further ones: "openai=a=b" sets the base
  // "a=b".
  const std::size_t uguale = testo.find('=');
  // "openai=" is refused here because nothing follows the sign. All the checks come before the
  // assignment, so a refused text changes no base.
  if (uguale == std::string_view::npos || uguale + 1 == testo.size()) return false;
  const std::optional<Fornitore> fornitore = Fornitore::da_codice(testo.substr(0, uguale));
  if (!fornitore) return false;
  std::string& base = *fornitore == Fornitore::OpenAi      ? openai
                      : *fornitore == Fornitore::Anthropic ? anthropic
                                                           : google;
  base = std::string(testo.substr(uguale + 1));
  return true;
}

Chiave Chiave::nuova(std::string_view testo) {
  // A pasted " abc" with a line break after it becomes "abc". A text of white space alone becomes
  // the empty key, which `invia` and `modelli` answer with `ChiaveMancante`.
  return Chiave(http::Segreto(senza_spazi(testo)));
}

http::Segreto valore_sensibile(std::string_view testo) {
  const bool ammesso = std::none_of(testo.begin(), testo.end(), [](char c) {
    // Without the cast, where char is signed, bytes from 128 up would be negative, count as below
    // 32 and be refused.
    const auto byte = static_cast<unsigned char>(c);
    // Carriage return (13) and line feed (10) fall in the refused range, so a key cannot end its
    // header line and start another.
    return (byte < 32 && byte != 9) || byte == 127;
  });
  return ammesso ? http::Segreto(testo) : http::Segreto();
}

// --- errors --------------------------------------------------------------------------------

ErroreAi ErroreAi::altro(std::string dettaglio) {
  // The only place that fills `dettaglio_`. Errors of the other kinds keep it empty, so two of the
  // same kind compare equal.
  ErroreAi errore(Altro);
  errore.dettaglio_ = std::move(dettaglio);
  return errore;
}

std::string ErroreAi::testo() const {
  switch (tipo_) {
    case ChiaveMancante:
      return "Collega la chiave API di un fornitore per usare la chat.";
    case ChiaveRifiutata:
      return "Il fornitore ha rifiutato la chiave. Controlla di averla copiata per intero e che sia ancora "
             "valida.";
    case TroppeRichieste:
      return "Troppe richieste in poco tempo, oppure credito esaurito sul tuo account del fornitore. Riprova "
             "fra poco.";
    case NonRaggiungibile:
      return "Il fornitore non è raggiungibile. Controlla la connessione a internet e riprova.";
    case TempoScaduto:
      return "Il fornitore ci ha messo troppo a rispondere. Riprova.";
    case RispostaTroncata:
      return "La risposta si è interrotta perché troppo lunga. Chiedi una risposta più breve o divisa in "
             "parti.";
    case RispostaIlleggibile:
      return "La risposta del fornitore non è leggibile. Riprova.";
    case Altro:
      break;
  }
  // `Altro` leaves the switch and gets its detail appended, as in "Errore del fornitore: risposta
  // HTTP 404".
  return "Errore del fornitore: " + dettaglio_;
}

ErroreAi errore_da_stato(std::uint16_t stato, std::optional<std::string_view> messaggio) {
  if (stato == 401 || stato == 403) return ErroreAi::ChiaveRifiutata;
  if (stato == 408) return ErroreAi::TempoScaduto;
  if (stato == 429) return ErroreAi::TroppeRichieste;
  // Has to stand before the 5xx range below, which would otherwise report a gateway time-out as an
  // unreachable provider.
  if (stato == 504) return ErroreAi::TempoScaduto;
  if (stato >= 500 && stato <= 599) return ErroreAi::NonRaggiungibile;
  const std::string_view pulito = messaggio ? senza_spazi(*messaggio) : std::string_view();
  // A message of white space alone counts as missing. Redirects arrive here too, since they are
  // not followed: a 302 without a message gives "risposta HTTP 302".
  if (pulito.empty()) return ErroreAi::altro(fmt::format("risposta HTTP {}", stato));
  std::size_t fine = 0;
  // `fine` is a byte offset while `caratteri` counts characters, so the cut never falls inside a
  // character: 200 letters of two bytes each keep 400 bytes. A shorter message ends the loop at
  // its own size and stays whole.
  for (std::size_t caratteri = 0; fine < pulito.size() && caratteri < MAX_CARATTERI_ERRORE; ++caratteri) {
    fine = utf8::confine_successivo(pulito, fine + 1);
  }
  return ErroreAi::altro(std::string(pulito.substr(0, fine)));
}

ErroreAi errore_di_rete(const http::ErroreTrasporto& errore) {
  switch (errore.tipo) {
    case http::ErroreTrasporto::Tipo::TempoScaduto:
      return ErroreAi::TempoScaduto;
    case http::ErroreTrasporto::Tipo::Connessione:
      return ErroreAi::NonRaggiungibile;
    case http::ErroreTrasporto::Tipo::CorpoTroppoGrande:
    case http::ErroreTrasporto::Tipo::Altro:
      break;
  }
  // A body over the limit and the unclassified failures share this fixed text; nothing from the
  // transport error is passed on to the user.
  return ErroreAi::altro("errore di rete");
}

// --- the client ----------------------------------------------------------------------------

ClienteAi::ClienteAi(Endpoint endpoint, std::shared_ptr<const http::Cliente> http)
    : endpoint_(std::move(endpoint)), http_(std::move(http)) {}

ClienteAi ClienteAi::nuovo() {
  return con_endpoint(Endpoint{});
}

// The time-outs and the body limit are fixed here for the client's whole life; no single request
// can change them.
ClienteAi ClienteAi::con_endpoint(Endpoint endpoint, Tempi tempi) {
  http::Impostazioni impostazioni;
  impostazioni.connessione = tempi.connessione;
  impostazioni.totale = tempi.richiesta;
  impostazioni.user_agent = std::nullopt;
  impostazioni.limite_corpo = LIMITE_CORPO;
  auto http = http::Cliente::crea(std::move(impostazioni));
  // Must not return, because the next line dereferences `http`.
  if (!http) invariante_violata("client HTTP non costruibile");
  // Held through a shared pointer to const, so that copying a `ClienteAi` copies the endpoints but
  // shares the one HTTP client.
  return ClienteAi(std::move(endpoint), std::make_shared<const http::Cliente>(std::move(*http)));
}

// Any status counts as success here, even 401 or 500. The error side holds only requests that got
// no answer.
std::expected<http::Risposta, ErroreAi> ClienteAi::chiama(Fornitore fornitore, const Chiave& chiave,
                                                          http::Metodo metodo, const std::string& percorso,
                                                          std::string corpo) const {
  http::Richiesta richiesta;
  richiesta.metodo = metodo;
  // Plain joining works because a base has no trailing "/" and each path passed in starts with
  // one.
  richiesta.url = endpoint_.di(fornitore) + percorso;
  richiesta.corpo = std::move(corpo);
  if (metodo == http::Metodo::Post) {
    richiesta.intestazioni.push_back(http::Intestazione::semplice("Content-Type", "application/json"));
  }
  switch (fornitore) {
    case Fornitore::OpenAi: {
      // The prefix and the key are joined inside a `Segreto`, so this second copy of the key is
      // overwritten on release as well. It needs a name because `vista()` only refers to its
      // buffer.
      const http::Segreto portatore = http::Segreto::unisci("Bearer ", chiave.valore());
      richiesta.intestazioni.push_back(
          http::Intestazione::segreta("Authorization", valore_sensibile(portatore.vista())));
      break;
    }
    case Fornitore::Anthropic:
      richiesta.intestazioni.push_back(
          http::Intestazione::segreta("x-api-key", valore_sensibile(chiave.valore())));
      richiesta.intestazioni.push_back(http::Intestazione::semplice("anthropic-version", VERSIONE_ANTHROPIC));
      break;
    case Fornitore::Google:
      richiesta.intestazioni.push_back(
          http::Intestazione::segreta("x-goog-api-key", valore_sensibile(chiave.valore())));
      break;
  }
  auto risposta = http_->invia(richiesta);
  if (!risposta) return std::unexpected(errore_di_rete(risposta.error()));
  return std::move(*risposta);
}

namespace {

// The body as text: a body that could not be read to its end (a time-out while reading, a broken
// connection, over LIMITE_CORPO) counts as empty.
std::string_view corpo_di(const http::Risposta& risposta) {
  // The view points into `risposta`, which must outlive it. An empty text is not valid JSON, so
  // after a good status the callers end in `RispostaIlleggibile`.
  return risposta.corpo ? std::string_view(*risposta.corpo) : std::string_view();
}

// The error of an answer outside 200..299, with the provider's "/error/message" when there is one.
ErroreAi errore_di_risposta(Fornitore fornitore, const http::Risposta& risposta) {
  std::optional<std::string> messaggio;
  // An error body that is not JSON is no failure of its own: the message stays absent and the
  // status alone decides.
  if (auto albero = json::analizza(corpo_di(risposta))) {
    if (const std::string* testo =
            formato::stringa(formato::membro(formato::membro(&*albero, "error"), "message"))) {
      // Copied, because the parsed tree that owns the text is gone after this block.
      messaggio = *testo;
    }
  }
  // Google can answer a bad key with 400 instead of 401, and the status mapping would show that as
  // a generic error. The message is lowercased first, so "API key not valid" matches.
  if (fornitore == Fornitore::Google && risposta.stato == 400 && messaggio &&
      unicode::minuscolo(*messaggio).find("api key") != std::string::npos) {
    return ErroreAi::ChiaveRifiutata;
  }
  return errore_da_stato(risposta.stato, messaggio);
}

bool riuscita(const http::Risposta& risposta) {
  return risposta.stato >= 200 && risposta.stato <= 299;
}

}  // namespace

// The provider is switched on twice: first to build path and body, then, once the status and the
// JSON have passed, to choose the reader.
std::expected<RispostaAi, ErroreAi> ClienteAi::invia(Fornitore fornitore, const Chiave& chiave,
                                                     const Richiesta& richiesta) const {
  // Checked first, so that a missing key is reported even when the model name is invalid too.
  if (chiave.valore().empty()) return std::unexpected(ErroreAi::ChiaveMancante);
  std::string percorso;
  std::string corpo;
  switch (fornitore) {
    case Fornitore::OpenAi:
      percorso = "/v1/chat/completions";
      corpo = openai::corpo_richiesta(richiesta);
      break;
    case Fornitore::Anthropic:
      percorso = "/v1/messages";
      corpo = anthropic::corpo_richiesta(richiesta);
      break;
    case Fornitore::Google:
      // Checked before the id goes into the path, so that no other character ever reaches it.
      if (!google::nome_modello_valido(richiesta.modello)) {
        return std::unexpected(ErroreAi::altro("nome del modello non valido"));
      }
      percorso = "/v1beta/models/" + richiesta.modello + ":generateContent";
      corpo = google::corpo_richiesta(richiesta);
      break;
  }
  auto risposta = chiama(fornitore, chiave, http::Metodo::Post, percorso, std::move(corpo));
  if (!risposta) return std::unexpected(risposta.error());
  if (!riuscita(*risposta)) return std::unexpected(errore_di_risposta(fornitore, *risposta));
  auto albero = json::analizza(corpo_di(*risposta));
  // Also covers a body that broke off while being read, since `corpo_di` gives it as empty.
  if (!albero) return std::unexpected(ErroreAi::RispostaIlleggibile);
  switch (fornitore) {
    case Fornitore::OpenAi:
      return openai::leggi_risposta(*albero);
    case Fornitore::Anthropic:
      return anthropic::leggi_risposta(*albero);
    case Fornitore::Google:
      break;
  }
  return google::leggi_risposta(*albero);
}

// Unlike `invia`, an answer with nothing usable in it is not an error as long as it holds a list:
// the default models are returned.
std::expected<std::vector<std::string>, ErroreAi> ClienteAi::modelli(Fornitore fornitore,
                                                                     const Chiave& chiave) const {
  if (chiave.valore().empty()) return std::unexpected(ErroreAi::ChiaveMancante);
  std::string percorso;
  switch (fornitore) {
    case Fornitore::OpenAi:
      percorso = "/v1/models";
      break;
    case Fornitore::Anthropic:
      // Asks for a large page because only one request is made and no further page is fetched;
      // models beyond it are not considered.
      percorso = "/v1/models?limit=1000";
      break;
    case Fornitore::Google:
      percorso = "/v1beta/models?pageSize=1000";
      break;
  }
  auto risposta = chiama(fornitore, chiave, http::Metodo::Get, percorso, {});
  if (!risposta) return std::unexpected(risposta.error());
  if (!riuscita(*risposta)) return std::unexpected(errore_di_risposta(fornitore, *risposta));
  auto albero = json::analizza(corpo_di(*risposta));
  if (!albero) return std::unexpected(ErroreAi::RispostaIlleggibile);
  std::optional<std::vector<std::string>> ids;
  switch (fornitore) {
    case Fornitore::OpenAi:
      ids = openai::leggi_modelli(*albero);
      break;
    case Fornitore::Anthropic:
      ids = anthropic::leggi_modelli(*albero);
      break;
    case Fornitore::Google:
      ids = google::leggi_modelli(*albero);
      break;
  }
  // Nullopt means the JSON had no model list where the reader expects it. An empty list passes on.
  if (!ids) return std::unexpected(ErroreAi::RispostaIlleggibile);
  // `scegli_modelli` requires ascending byte order, and `std::unique` drops only neighbouring
  // duplicates, so the sort has to come before both.
  std::stable_sort(ids->begin(), ids->end());
  ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
  return livelli::scegli_modelli(fornitore, *ids);
}

}  // namespace mirvessa::ai_chat
