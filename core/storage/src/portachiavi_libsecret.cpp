// The system key store: the freedesktop Secret Service, through libsecret's synchronous calls
// (used once, at start-up, before the main loop runs).
#include <libsecret/secret.h>

#include <memory>
#include <string>

#include "storage/chiave_locale.h"

namespace mirvessa::storage {
namespace {

// The generic schema with the usual attribute names, so that other Secret Service tools show and
// find the entry by service and user.
const SecretSchema* schema_voce() {
  static const SecretSchema schema = {
      "org.freedesktop.Secret.Generic",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {
          {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
          {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
      },
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
  };
  return &schema;
}

struct LiberaErrore {
  void operator()(GError* errore) const { g_error_free(errore); }
};
using Errore = std::unique_ptr<GError, LiberaErrore>;

// secret_password_free overwrites the text before releasing it.
struct LiberaSegreto {
  void operator()(gchar* segreto) const { secret_password_free(segreto); }
};

std::string testo_di(const GError* errore) {
  return errore != nullptr && errore->message != nullptr ? std::string(errore->message)
                                                         : std::string("errore sconosciuto");
}

class VoceLibsecret final : public VocePortachiavi {
 public:
  VoceLibsecret(std::string servizio, std::string utente)
      : servizio_(std::move(servizio)), utente_(std::move(utente)) {}

  std::expected<TestoSegreto, ErroreLetturaPortachiavi> leggi() override {
    GError* grezzo = nullptr;
    std::unique_ptr<gchar, LiberaSegreto> segreto(secret_password_lookup_sync(
        schema_voce(), nullptr, &grezzo, "service", servizio_.c_str(), "username", utente_.c_str(), nullptr));
    const Errore errore(grezzo);
    if (errore) {
      return std::unexpected(
          ErroreLetturaPortachiavi{ErroreLetturaPortachiavi::Tipo::Altro, testo_di(errore.get())});
    }
    // No error and no secret: the store holds no such entry.
    if (!segreto)
      return std::unexpected(ErroreLetturaPortachiavi{ErroreLetturaPortachiavi::Tipo::VoceAssente, {}});
    return TestoSegreto(std::string(segreto.get()));
  }

  std::expected<void, std::string> scrivi(std::string_view segreto) override {
    const TestoSegreto terminato{std::string(segreto)};
    GError* grezzo = nullptr;
    const gboolean riuscito = secret_password_store_sync(
        schema_voce(), SECRET_COLLECTION_DEFAULT, "Mirvessa: chiave di cifratura locale",
        terminato.vista().data(), nullptr, &grezzo, "service", servizio_.c_str(), "username", utente_.c_str(),
        nullptr);
    const Errore errore(grezzo);
    if (!riuscito || errore) return std::unexpected(testo_di(errore.get()));
    return {};
  }

 private:
  std::string servizio_;
  std::string utente_;
};

class PortachiaviLibsecret final : public Portachiavi {
 public:
  std::expected<std::unique_ptr<VocePortachiavi>, std::string> apri(std::string_view servizio,
                                                                    std::string_view utente) override {
    if (servizio.empty() || utente.empty()) return std::unexpected(std::string("servizio o utente vuoto"));
    return std::make_unique<VoceLibsecret>(std::string(servizio), std::string(utente));
  }
};

}  // namespace

std::unique_ptr<Portachiavi> portachiavi_di_sistema() {
  return std::make_unique<PortachiaviLibsecret>();
}

}  // namespace mirvessa::storage
