// A test bench for the command handlers: an application whose storage lives in a directory of
// the test (the key in the key file there, as no key store is reachable), its dispatcher, and an
// audit log (a recording one unless the test chooses another).
#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "desktop/dispatcher.h"
#include "registro_finto.h"

namespace mirvessa::desktop::prova {

class PortachiaviIrraggiungibile final : public storage::Portachiavi {
 public:
  std::expected<std::unique_ptr<storage::VocePortachiavi>, std::string> apri(std::string_view,
                                                                             std::string_view) override {
    return std::unexpected(std::string("nessun portachiavi nelle prove"));
  }
  // The origin of storage in `cartella`; storage is unavailable without a directory.
  OrigineDati in(std::optional<std::filesystem::path> cartella) {
    return OrigineDati{std::move(cartella), this};
  }
};

// The form of a session id: a lower-case version 4 UUID, a full stop, 64 lower-case hex digits.
inline bool forma_id_sessione(std::string_view id) {
  constexpr std::string_view MODELLO = "xxxxxxxx-xxxx-4xxx-vxxx-xxxxxxxxxxxx.";
  const auto esadecimale = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
  if (id.size() != MODELLO.size() + 64) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char atteso = i < MODELLO.size() ? MODELLO[i] : 'x';
    const bool buono = atteso == 'x'   ? esadecimale(id[i])
                       : atteso == 'v' ? std::string_view("89ab").find(id[i]) != std::string_view::npos
                                       : id[i] == atteso;
    if (!buono) return false;
  }
  return true;
}

// The audit log of a bench: the recording one, none, or the file log kept in `cartella`.
struct RegistroDelBanco {
  enum class Tipo { Finto, Nessuno, SuFile };
  Tipo tipo = Tipo::Finto;
  std::filesystem::path cartella;

  static RegistroDelBanco finto() { return {}; }
  static RegistroDelBanco nessuno() { return {Tipo::Nessuno, {}}; }
  static RegistroDelBanco su_file(std::filesystem::path cartella) {
    return {Tipo::SuFile, std::move(cartella)};
  }
};

class Banco {
 public:
  explicit Banco(const OrigineDati& dati, ImpostazioniEsecuzione impostazioni = {},
                 const RegistroDelBanco& scelta = RegistroDelBanco::finto())
      : applicazione(std::nullopt, std::nullopt, dati, std::move(impostazioni)) {
    switch (scelta.tipo) {
      case RegistroDelBanco::Tipo::Finto:
        registro = registra_in(applicazione.sessioni());
        break;
      case RegistroDelBanco::Tipo::Nessuno:
        break;
      case RegistroDelBanco::Tipo::SuFile: {
        auto aperto = RegistroAudit::apri(scelta.cartella);
        if (!aperto) throw std::runtime_error("registro di prova non aperto: " + aperto.error());
        applicazione.sessioni().imposta_registro(std::move(*aperto));
        break;
      }
    }
  }

  // The answer of a command, waiting for a worker when the command runs on one.
  Risposta chiama(std::string_view nome, std::string_view testo) {
    auto argomenti = json::analizza(testo);
    if (!argomenti) throw std::runtime_error("argomenti di prova non validi");
    auto promessa = std::make_shared<std::promise<Risposta>>();
    auto futuro = promessa->get_future();
    dispatcher.invoca(nome, *argomenti, [promessa](Risposta r) { promessa->set_value(std::move(r)); });
    if (futuro.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      throw std::runtime_error("nessuna risposta");
    }
    return futuro.get();
  }
  json::Ordinato chiama_json(std::string_view nome, std::string_view testo) {
    const Risposta risposta = chiama(nome, testo);
    if (!risposta) throw std::runtime_error("errore inatteso: " + risposta.error());
    return json::Ordinato::parse(*risposta);
  }

  Applicazione applicazione;
  Runtime runtime;
  Dispatcher dispatcher{applicazione, runtime};
  // The records of the recording log; nullptr with another choice.
  std::shared_ptr<Registrazioni> registro;
};

}  // namespace mirvessa::desktop::prova
