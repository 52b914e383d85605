/*
 * Takes a command by name with a JSON object of arguments and answers through a callback with JSON
 * text or an error text. invoca finds the command and any substitute, then decodes and runs it
 * either at once or on runtime_, as the command's entry says. decodifica turns the members into
 * typed values in declared order, and esegui calls the handler and serialises its result. Handlers
 * rely on that order, as they read arguments by index.
 */
#include "desktop/dispatcher.h"

#include <exception>
#include <memory>
#include <utility>

#include <fmt/format.h>

namespace mirvessa::desktop {

namespace {

const Comando* trova(std::string_view nome) {
  for (const Comando& comando : comandi()) {
    if (comando.nome == nome) return &comando;
  }
  return nullptr;
}

// Null both for a missing key and for arguments that are not an object, so either ends as a
// missing required key in decodifica.
json::Valore* membro(json::Valore& oggetto, std::string_view chiave) {
  if (oggetto.tipo() != json::Tipo::Oggetto) return nullptr;
  // The first member of a repeated key is the one read, as the interface never repeats one.
  for (auto& [nome, valore] : oggetto.membri()) {
    if (nome == chiave) return &valore;
  }
  return nullptr;
}

// Wraps a typed reading as a ValoreArgomento or passes its error on, so that each case of `leggi`
// differs only in its reader.
template <typename V>
std::expected<ValoreArgomento, json::JsonError> come_argomento(std::expected<V, json::JsonError> letto) {
  if (!letto) return std::unexpected(std::move(letto.error()));
  return ValoreArgomento(std::move(*letto));
}

// Converts one member by its declared kind. It may empty `valore`, so each member is to be read
// once.
std::expected<ValoreArgomento, json::JsonError> leggi(const Argomento& argomento, json::Valore& valore) {
  switch (argomento.tipo) {
    case TipoArgomento::Testo:
      // Taken out of the tree, which is read no more.
      if (valore.tipo() == json::Tipo::Stringa) return ValoreArgomento(valore.prendi_stringa());
      return come_argomento(json::leggi_stringa(valore));
    case TipoArgomento::TestoOpzionale:
      return come_argomento(json::leggi_stringa_opzionale(&valore));
    case TipoArgomento::Flag:
      return come_argomento(json::leggi_bool(valore));
    case TipoArgomento::U32: {
      auto letto = json::leggi_u32(valore);
      if (!letto) return std::unexpected(std::move(letto.error()));
      // Range-checked as 32 bits but stored as 64, so handlers read both this kind and Conteggio
      // with get<std::uint64_t>.
      return ValoreArgomento(std::uint64_t{*letto});
    }
    case TipoArgomento::Conteggio:
      return come_argomento(json::leggi_u64(valore));
    case TipoArgomento::ListaTesti:
      return come_argomento(json::leggi_lista_stringhe(valore));
    case TipoArgomento::Entita:
      return come_argomento(json::leggi<std::vector<DetectedEntity>>(valore));
    case TipoArgomento::Copertura:
      return come_argomento(json::leggi<copertura::CoperturaScansione>(valore));
    case TipoArgomento::Documento:
      return come_argomento(json::leggi<storage::StoredDocument>(valore));
    case TipoArgomento::Retention:
      return come_argomento(json::leggi<storage::Retention>(valore));
    case TipoArgomento::PoliticaRilettura:
      return come_argomento(json::leggi<storage::PoliticaRilettura>(valore));
    case TipoArgomento::NuovaVoce:
      return come_argomento(json::leggi<vocabulary::NuovaVoce>(valore));
    case TipoArgomento::VoceVocabolario:
      return come_argomento(json::leggi<vocabulary::VoceVocabolario>(valore));
    case TipoArgomento::Record:
      // A record comes as an object or as the array of its values in field order: both go on
      // to the record's own reader, which checks the fields and the array's length.
      if (valore.tipo() != json::Tipo::Oggetto && valore.tipo() != json::Tipo::Array)
        return std::unexpected(json::tipo_non_valido(valore, argomento.record));
      return ValoreArgomento(valore);
  }
  // Reached only with a kind outside the cases above.
  return std::unexpected(json::tipo_non_valido(valore, "a known argument"));
}

// Decodes in declared order and stops at the first defect, naming its key. Members the command
// does not declare are ignored.
std::expected<Argomenti, std::string> decodifica(const Comando& comando, json::Valore& argomenti) {
  std::vector<ValoreArgomento> valori;
  valori.reserve(comando.argomenti.size());
  for (const Argomento& argomento : comando.argomenti) {
    json::Valore* valore = membro(argomenti, argomento.chiave);
    if (valore == nullptr && argomento.tipo == TipoArgomento::TestoOpzionale) {
      // An absent optional still takes its place; skipping it would shift the index of each
      // argument after it.
      valori.emplace_back(std::optional<std::string>());
      continue;
    }
    std::string difetto;
    if (valore == nullptr) {
      // Sent without its "id", delete_vocabulary_term is reported through this text, which the
      // return below wraps with the key and command names.
      difetto = fmt::format("command {} missing required key {}", comando.nome, argomento.chiave);
    } else if (auto letto = leggi(argomento, *valore)) {
      valori.push_back(std::move(*letto));
      continue;
    } else {
      difetto = letto.error().testo();
    }
    return std::unexpected(
        fmt::format("invalid args `{}` for command `{}`: {}", argomento.chiave, comando.nome, difetto));
  }
  return Argomenti(std::move(valori));
}

}  // namespace

// Runs one command and turns each outcome, exceptions included, into a Risposta, so the callback
// gets an answer even when a handler throws. A substitute goes before both of the command's own
// functions.
Risposta Dispatcher::esegui(const Comando& comando, std::expected<Argomenti, std::string> decodificati,
                            const Esecutore* sostituto) {
  if (!decodificati) return std::unexpected(std::move(decodificati.error()));
  try {
    Esito esito;
    if (sostituto != nullptr) {
      esito = (*sostituto)(applicazione_, *decodificati);
    } else if (comando.scrittore != nullptr) {
      // A scrittore produces the JSON text itself and takes over the arguments, so the steps after
      // the branch are not for it.
      return comando.scrittore(applicazione_, std::move(*decodificati));
    } else if (comando.esecutore != nullptr) {
      esito = comando.esecutore(applicazione_, *decodificati);
    } else {
      // Never a made-up result: a pretended "nothing found" would let data leave unchecked.
      return std::unexpected(
          fmt::format("Comando non ancora disponibile in questa versione: {}", comando.nome));
    }
    if (!esito) return std::unexpected(std::move(esito.error()));
    // The arguments (a long text among them) are let go before the result is written out.
    { const Argomenti finiti = std::move(*decodificati); }
    return json::scrivi_a_misura(*esito);
  } catch (const std::exception& eccezione) {
    return std::unexpected(fmt::format("Errore interno: {}", eccezione.what()));
  } catch (...) {
    return std::unexpected(std::string("Errore interno: eccezione sconosciuta"));
  }
}

bool Dispatcher::invoca(std::string_view nome, const json::Valore& argomenti, Risponditore rispondi) {
  // Decoding takes the texts out of the tree: the caller's stays as it is.
  return invoca(nome, json::Valore(argomenti), std::move(rispondi));
}

// Returns whether the command exists, not whether it succeeded: decoding and handler errors reach
// only `rispondi`, and the result is still true.
bool Dispatcher::invoca(std::string_view nome, json::Valore&& argomenti, Risponditore rispondi) {
  const Comando* comando = trova(nome);
  if (comando == nullptr) {
    rispondi(std::unexpected(fmt::format("Command {} not found", nome)));
    return false;
  }
  // Looked up here, on the calling thread, for both ways of running.
  const Esecutore* sostituto = sostituto_di(nome);
  // Once decoded, the arguments are held only as the command reads them.
  if (comando->esecuzione == Esecuzione::Principale) {
    auto decodificati = decodifica(*comando, argomenti);
    { const json::Valore letti = std::move(argomenti); }
    rispondi(esegui(*comando, std::move(decodificati), sostituto));
    return true;
  }
  // The task owns the arguments and the callback, but borrows this Dispatcher, the command and the
  // substitute, which must all outlive it. Decoding happens inside the task, and `rispondi` may be
  // called after invoca has returned; `mutable` lets the arguments be moved out.
  runtime_.esegui(
      [this, comando, sostituto, argomenti = std::move(argomenti), rispondi = std::move(rispondi)]() mutable {
        auto decodificati = decodifica(*comando, argomenti);
        { const json::Valore letti = std::move(argomenti); }
        rispondi(esegui(*comando, std::move(decodificati), sostituto));
      });
  return true;
}

// The pointer leads into `sostituti_` and stays null for a name without a substitute.
const Esecutore* Dispatcher::sostituto_di(std::string_view nome) const {
  const auto trovato = sostituti_.find(std::string(nome));
  return trovato == sostituti_.end() ? nullptr : &trovato->second;
}

// A second call for the same name assigns over the function already stored, the one sostituto_di
// hands out by pointer, so it must not overlap a running call of that command.
void Dispatcher::sostituisci(std::string_view nome, Esecutore esecutore) {
  sostituti_.insert_or_assign(std::string(nome), std::move(esecutore));
}

}  // namespace mirvessa::desktop
