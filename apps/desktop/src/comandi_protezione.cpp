// protect_text, restore_response and discard_session.
//
// A pseudonymised text can be restored from two places, tried in this order: the persistent
// mapping (`mapping_cifrato`, encrypted with the local key and held by the user interface, so it
// survives a restart) and the live protection session. The back end keeps neither the
// protected text nor the persistent mapping.
#include <cstdio>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "anonymization/anonymize.h"
#include "comandi_flusso.h"
#include "crypto/crypto.h"
#include "pseudonymization/mapping.h"
#include "pseudonymization/pseudonymize.h"
#include "pseudonymization/restore.h"
#include "shared_types/unicode.h"
#include "storage/chiave_locale.h"
#include "storage/preferenze.h"

namespace mirvessa::desktop::comandi_flusso {

namespace {

using pseudonymization::EntityMapping;
using pseudonymization::RestoreReport;

// Wipes a mapping's values when the scope ends, on every path.
class MappingDaAzzerare {
 public:
  explicit MappingDaAzzerare(EntityMapping& mapping) : mapping_(mapping) {}
  MappingDaAzzerare(const MappingDaAzzerare&) = delete;
  MappingDaAzzerare& operator=(const MappingDaAzzerare&) = delete;
  ~MappingDaAzzerare() { azzera_mapping(mapping_); }

 private:
  EntityMapping& mapping_;
};

// The outcomes of a persistent mapping that cannot be used, with the line for standard error.
struct PersistenteNonUsabile {
  std::string_view stato;
  std::string_view diagnosi;
};
constexpr PersistenteNonUsabile CHIAVE_NON_DISPONIBILE = {
    "local_key_unavailable",
    "La chiave di questo dispositivo non è disponibile: il portachiavi di sistema non è raggiungibile. I "
    "dati "
    "non sono persi — riprovare dopo aver sbloccato la sessione."};
constexpr PersistenteNonUsabile NON_DECIFRABILE = {
    "decryption_error",
    "Il mapping è stato cifrato con una chiave diversa da quella di questo dispositivo. Il ripristino è "
    "possibile solo sul computer che ha protetto il documento."};
constexpr PersistenteNonUsabile CORROTTO = {
    "mapping_corrupt",
    "Il mapping è stato decifrato ma il contenuto non è leggibile: il file è stato alterato o si è "
    "danneggiato."};

// The answer of restore_response.
struct RispostaRipristino {
  std::string status;
  std::optional<std::string> restored_text{};
  std::uint64_t placeholders_in_mapping = 0;
  std::uint64_t placeholders_restored = 0;
  std::vector<std::string> missing_placeholders{};
  std::vector<std::string> altered_placeholders{};
};

constexpr auto campi_json(json::Di<RispostaRipristino>) {
  using R = RispostaRipristino;
  return json::tabella<R>("struct RispostaRipristino", json::campo("status", &R::status),
                          json::campo("restored_text", &R::restored_text),
                          json::campo("placeholders_in_mapping", &R::placeholders_in_mapping),
                          json::campo("placeholders_restored", &R::placeholders_restored),
                          json::campo("missing_placeholders", &R::missing_placeholders),
                          json::campo("altered_placeholders", &R::altered_placeholders));
}

// The answer of protect_text; an anonymised text has neither session nor mapping.
struct RispostaProtezione {
  std::string protected_text;
  std::optional<std::string> session_id{};
  std::optional<std::string> mapping_cifrato{};
};

constexpr auto campi_json(json::Di<RispostaProtezione>) {
  using R = RispostaProtezione;
  return json::tabella<R>("struct RispostaProtezione", json::campo("protected_text", &R::protected_text),
                          json::campo("session_id", &R::session_id),
                          json::campo("mapping_cifrato", &R::mapping_cifrato));
}

// Without a report, the shape of a failure.
json::Ordinato risposta_ripristino(std::string_view stato, const RestoreReport* resoconto) {
  if (resoconto == nullptr) return json::a_json(RispostaRipristino{.status = std::string(stato)});
  return json::a_json(RispostaRipristino{.status = std::string(stato),
                                         .restored_text = resoconto->restored_text,
                                         .placeholders_in_mapping = resoconto->placeholders_in_mapping,
                                         .placeholders_restored = resoconto->placeholders_restored,
                                         .missing_placeholders = resoconto->missing_placeholders,
                                         .altered_placeholders = resoconto->altered_placeholders});
}

// Puts the mapping's values back into the answer, wipes the mapping, and enters the answer in
// the restored-answers list when at least one value went back.
Esito ripristina_con(Applicazione& applicazione, std::string_view risposta, EntityMapping& mapping) {
  MappingDaAzzerare azzeramento(mapping);
  auto resoconto = pseudonymization::restore_detailed(risposta, mapping);
  azzera_mapping(mapping);
  // The search gave up on the answer: saying "nothing restored" would be a false outcome.
  if (!resoconto) return std::unexpected(resoconto.error().testo());
  if (resoconto->placeholders_restored > 0)
    applicazione.ai().ripristinati().approva(resoconto->restored_text);
  return risposta_ripristino("ok", &*resoconto);
}

std::string_view stato_di(ErroreSessione errore) {
  switch (errore) {
    case ErroreSessione::NonTrovata:
      return "session_not_found";
    case ErroreSessione::Scaduta:
      return "session_expired";
    case ErroreSessione::NonDecifrabile:
      return "decryption_error";
  }
  return "decryption_error";
}

}  // namespace

Esito protect_text(Applicazione& applicazione, const Argomenti& argomenti) {
  const std::string& testo = argomenti.get<std::string>(0);
  const auto& entita = argomenti.get<std::vector<DetectedEntity>>(1);
  const std::string& modo = argomenti.get<std::string>(2);

  if (modo == "anonymize") {
    return json::a_json(RispostaProtezione{.protected_text = anonymization::anonymize(testo, entita)});
  }
  if (modo != "pseudonymize") {
    return std::unexpected(
        fmt::format("Modalità '{}' non riconosciuta. Usa 'pseudonymize' o 'anonymize'.", modo));
  }

  pseudonymization::RisultatoPseudonimi protetto = pseudonymization::pseudonymize(testo, entita);
  MappingDaAzzerare azzeramento(protetto.mapping);
  // Without the local key the mapping would be lost when the program closes: the text would
  // leave with no way back.
  const crypto::Chiave* chiave = applicazione.storage().key();
  if (chiave == nullptr) {
    return std::unexpected(std::string(
        "Chiave locale non disponibile: il mapping non potrebbe essere ripristinato dopo la chiusura."));
  }
  auto scritto = pseudonymization::scrivi_json(protetto.mapping);
  if (!scritto)
    return std::unexpected(fmt::format("Serializzazione del mapping fallita: {}", scritto.error().testo()));
  const storage::TestoSegreto chiaro(std::move(*scritto));
  auto mapping_cifrato = storage::preferenze::cifra_stringa(*chiave, chiaro.vista());
  if (!mapping_cifrato) return std::unexpected(mapping_cifrato.error().testo());

  auto id_sessione = applicazione.sessioni().crea(protetto.mapping);
  if (!id_sessione) return std::unexpected(std::move(id_sessione.error()));

  return json::a_json(RispostaProtezione{.protected_text = std::move(protetto.testo),
                                         .session_id = std::string(id_sessione->vista()),
                                         .mapping_cifrato = std::move(*mapping_cifrato)});
}

Esito restore_response(Applicazione& applicazione, const Argomenti& argomenti) {
  const std::string& risposta = argomenti.get<std::string>(0);
  const std::string& id_sessione = argomenti.get<std::string>(1);
  const auto& mapping_cifrato = argomenti.get<std::optional<std::string>>(2);
  SessionState& sessioni = applicazione.sessioni();

  if (mapping_cifrato && !unicode::senza_spazi_ai_bordi(*mapping_cifrato).empty()) {
    const PersistenteNonUsabile* difetto = nullptr;
    const crypto::Chiave* chiave = applicazione.storage().key();
    if (chiave == nullptr) {
      difetto = &CHIAVE_NON_DISPONIBILE;
    } else if (auto decifrato = storage::preferenze::decifra_stringa(*chiave, *mapping_cifrato); !decifrato) {
      difetto = &NON_DECIFRABILE;
    } else {
      auto mapping = [&] {
        const storage::TestoSegreto chiaro(std::move(*decifrato));
        return pseudonymization::leggi_mapping_da_testo(chiaro.vista());
      }();
      if (!mapping) {
        difetto = &CORROTTO;
      } else {
        Esito esito = ripristina_con(applicazione, risposta, *mapping);
        if (esito) sessioni.registra(EventoAudit::RipristinoRiuscito, *mapping_cifrato);
        return esito;
      }
    }
    std::fputs(
        fmt::format("mapping persistente non utilizzabile ({}): {}\n", difetto->stato, difetto->diagnosi)
            .c_str(),
        stderr);
    if (!sessioni.e_utilizzabile(id_sessione)) {
      sessioni.registra(EventoAudit::RipristinoErrore, *mapping_cifrato);
      return risposta_ripristino(difetto->stato, nullptr);
    }
  }

  auto mapping = sessioni.ripristina(id_sessione);
  if (!mapping) return risposta_ripristino(stato_di(mapping.error()), nullptr);
  return ripristina_con(applicazione, risposta, *mapping);
}

Esito discard_session(Applicazione& applicazione, const Argomenti& argomenti) {
  if (!applicazione.sessioni().elimina(argomenti.get<std::string>(0)))
    return std::unexpected(std::string("Sessione non trovata."));
  return json::Ordinato(nullptr);
}

}  // namespace mirvessa::desktop::comandi_flusso
