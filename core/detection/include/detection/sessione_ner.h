// Talking to the external name recogniser over its standard input and output.
//
// The recogniser is started as: interpreter [script] model-id --servizio. Its first line says
// whether it is ready ({"pronto":true}); then every request line {"testo":"..."} is answered
// by exactly one line, {"entita":[{"text","label","start","end"}...]} or {"error":"..."}, with
// byte offsets into the UTF-8 text of the request. `SessioneNer` keeps one such process across
// requests; `scan_generic_ner_with_timeout` runs a process per text that reads the raw text and
// prints one JSON document.
//
// A session serialises its own use: safe from any thread, one request at a time. Every text
// must be valid UTF-8. Starting a recogniser makes SIGPIPE ignored in the whole program, so a
// write to a recogniser that died fails with EPIPE instead of ending the program.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "detection/detection_error.h"
#include "detection/generic_ner.h"
#include "shared_types/entity.h"
#include "shared_types/json.h"

namespace mirvessa::detection {

inline constexpr std::chrono::nanoseconds LIMITE_RICHIESTA_NER = std::chrono::seconds(20);
inline constexpr std::chrono::nanoseconds LIMITE_AVVIO_NER = std::chrono::seconds(60);
inline constexpr std::chrono::milliseconds INTERVALLO_SONDAGGIO_NER{20};
// Bytes of one answer line (session) or of the whole output (one-shot run).
inline constexpr std::size_t MASSIMO_USCITA_NER = 64u << 20;

using RisultatoNer = std::expected<std::vector<DetectedEntity>, DetectionError>;

// One line of the recogniser in session mode. Other keys are ignored; a key given twice makes
// the line unreadable.
struct Risposta {
  bool pronto = false;
  std::optional<std::vector<GenericNerEntity>> entita;  // null counts as absent
  std::optional<std::string> error;                     // null counts as absent
};

constexpr auto campi_json(json::Di<Risposta>) {
  return json::tabella<Risposta>(
      "struct Risposta", json::Forma{.array_ammesso = false}, json::facoltativo("pronto", &Risposta::pronto),
      json::campo("entita", &Risposta::entita), json::campo("error", &Risposta::error));
}

// json::leggi<Risposta> of one whole line.
std::expected<Risposta, json::JsonError> leggi_risposta(std::string_view riga);

// The outcome of one request attempt, before the retry rule.
struct EsitoInterno {
  enum class Tipo : std::uint8_t {
    Trovate,
    ConnessionePersa,    // the request could not be written, or the output closed
    TempoScaduto,        // no answer within the limit
    ErroreRiferito,      // the answer carried "error"
    RispostaIllegibile,  // the answer was not a valid answer
    AvvioFallito,        // the process did not start or did not declare itself ready
  };
  Tipo tipo = Tipo::Trovate;
  std::vector<DetectedEntity> trovate;
  std::string testo;
};

class Processo;

class SessioneNer {
 public:
  // No process is started until the first request.
  SessioneNer(std::string interprete, std::string script, std::string modello,
              std::chrono::nanoseconds limite_richiesta = LIMITE_RICHIESTA_NER,
              std::chrono::nanoseconds limite_avvio = LIMITE_AVVIO_NER);
  // Owns a child process and its pipes: shared by reference, never copied.
  SessioneNer(const SessioneNer&) = delete;
  SessioneNer& operator=(const SessioneNer&) = delete;
  // Stops the process, if one runs.
  ~SessioneNer();

  // One request; an attempt that lost its connection is repeated once with a new process.
  RisultatoNer analizza(std::string_view testo);
  // One attempt: starts a process when none is ready, writes the request, reads one line.
  EsitoInterno tentativo(std::string_view testo);
  // Kills and reaps the running process, if any; waits for a request in progress.
  void ferma();

  const std::string& interprete() const { return interprete_; }
  const std::string& script() const { return script_; }
  const std::string& modello() const { return modello_; }

 private:
  std::optional<EsitoInterno> avvia();  // under mutex_; nothing on success

  const std::string interprete_;
  const std::string script_;
  const std::string modello_;
  const std::chrono::nanoseconds limite_richiesta_;
  const std::chrono::nanoseconds limite_avvio_;
  std::mutex mutex_;
  std::unique_ptr<Processo> processo_;
};

// One recognition by a process of its own: interpreter [script] model-id, the raw text on its
// standard input, one JSON document on its standard output (an array of entities, or an object
// with "error"). The limit covers writing the text and waiting for the end; the process is
// polled every `intervallo`.
RisultatoNer scan_generic_ner_with_timeout(std::string_view testo, const std::string& interprete,
                                           const std::string& script, const std::string& modello,
                                           std::chrono::nanoseconds limite = LIMITE_RICHIESTA_NER,
                                           std::chrono::milliseconds intervallo = INTERVALLO_SONDAGGIO_NER);

// Makes SIGPIPE ignored in this process (once; later calls do nothing).
void ignora_sigpipe();

}  // namespace mirvessa::detection
