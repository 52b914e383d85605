// The command protocol of the user interface: every call is a command name and one JSON
// object of arguments; the answer is the handler's result as compact JSON, or an error text.
//
// The table (comandi.cpp) fixes for each command where it runs, its argument keys and types in
// order, and its handler. A command whose handler is not part of this version answers
// "Comando non ancora disponibile in questa versione: <name>" after its arguments were decoded.
//
// Main-thread commands run on the calling thread, one at a time; asynchronous ones run on the
// runtime and answer from a worker. The dispatcher keeps nothing between calls.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "desktop/applicazione.h"
#include "desktop/runtime.h"
#include "shared_types/copertura.h"
#include "shared_types/entity.h"
#include "shared_types/json.h"
#include "storage/document_store.h"
#include "storage/retention.h"
#include "vocabulary/vocabolario.h"

namespace mirvessa::desktop {

enum class Esecuzione : std::uint8_t { Principale, Asincrona };

enum class TipoArgomento : std::uint8_t {
  Testo,
  TestoOpzionale,  // absent or null gives no value
  Flag,
  U32,
  Conteggio,  // unsigned size
  ListaTesti,
  Entita,  // list of DetectedEntity
  Copertura,
  Documento,
  Retention,
  PoliticaRilettura,
  // vocabulary::NuovaVoce and vocabulary::VoceVocabolario, by their own readers.
  NuovaVoce,
  VoceVocabolario,
  Record,  // a record whose reader comes with its command: checked as an object or an array only
};

struct Argomento {
  std::string_view chiave;
  TipoArgomento tipo;
  std::string_view record = {};  // the record's name, for TipoArgomento::Record
};

using ValoreArgomento =
    std::variant<std::string, std::optional<std::string>, bool, std::uint64_t, std::vector<std::string>,
                 std::vector<DetectedEntity>, copertura::CoperturaScansione, storage::StoredDocument,
                 storage::Retention, storage::PoliticaRilettura, vocabulary::NuovaVoce,
                 vocabulary::VoceVocabolario, json::Valore>;

// The decoded arguments, in the order of the table.
class Argomenti {
 public:
  explicit Argomenti(std::vector<ValoreArgomento> valori) : valori_(std::move(valori)) {}
  template <typename T>
  const T& get(std::size_t indice) const {
    return std::get<T>(valori_.at(indice));
  }
  std::size_t size() const { return valori_.size(); }

 private:
  std::vector<ValoreArgomento> valori_;
};

// A result (written compactly by the dispatcher) or the handler's Italian error text.
using Esito = std::expected<json::Ordinato, std::string>;
using Esecutore = std::function<Esito(Applicazione&, const Argomenti&)>;

// The answer sent to the interface: the compact JSON result, or the error text.
using Risposta = std::expected<std::string, std::string>;
using Risponditore = std::function<void(Risposta)>;

struct Comando {
  std::string_view nome;
  Esecuzione esecuzione;
  std::span<const Argomento> argomenti;
  Esito (*esecutore)(Applicazione&, const Argomenti&);  // nullptr: not in this version
  // In place of `esecutore` (then nullptr), a handler that writes its compact JSON itself: for a
  // result whose tree would take many times the bytes of its text (a scan's findings). It owns
  // the arguments, to let a long text go before the answer is written.
  Risposta (*scrittore)(Applicazione&, Argomenti) = nullptr;
};

// The 41 commands.
std::span<const Comando> comandi();

class Dispatcher {
 public:
  Dispatcher(Applicazione& applicazione, Runtime& runtime) : applicazione_(applicazione), runtime_(runtime) {}

  // Answers through `rispondi`, exactly once: on this thread for a main-thread command and an
  // unknown name, from a worker for an asynchronous one. False when the name is not a command.
  bool invoca(std::string_view nome, const json::Valore& argomenti, Risponditore rispondi);
  // The same, taking the arguments over: a long text in them is not held twice while the command
  // runs.
  bool invoca(std::string_view nome, json::Valore&& argomenti, Risponditore rispondi);

  // Runs `esecutore` in place of the command's handler (the tests' stand-in handlers).
  void sostituisci(std::string_view nome, Esecutore esecutore);

 private:
  Risposta esegui(const Comando& comando, std::expected<Argomenti, std::string> decodificati,
                  const Esecutore* sostituto);
  const Esecutore* sostituto_di(std::string_view nome) const;

  Applicazione& applicazione_;
  Runtime& runtime_;
  std::unordered_map<std::string, Esecutore> sostituti_;
};

}  // namespace mirvessa::desktop
