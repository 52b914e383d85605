#include "ner/protocollo.h"

#include <fmt/format.h>

#include "ner/riconoscitore.h"
#include "shared_types/json.h"
#include "shared_types/utf8.h"

namespace mirvessa::ner {

namespace {

json::Ordinato lista_entita(const std::vector<Entita>& entita) {
  json::Ordinato lista = json::Ordinato::array();
  for (const Entita& e : entita) {
    json::Ordinato voce = json::Ordinato::object();
    voce["text"] = e.testo;
    voce["label"] = std::string(e.etichetta);
    voce["start"] = e.inizio;
    voce["end"] = e.fine;
    lista.push_back(std::move(voce));
  }
  return lista;
}

std::string troppe_entita() {
  return fmt::format("il testo contiene più di {} nomi: non viene analizzato", MASSIMO_ENTITA);
}

}  // namespace

std::string riga_pronto() {
  return R"({"pronto":true})";
}

std::string riga_avvio_fallito(std::string_view errore) {
  json::Ordinato riga = json::Ordinato::object();
  riga["pronto"] = false;
  riga["error"] = std::string(errore);
  return json::scrivi_se_utf8(riga).value_or(R"({"pronto":false,"error":"avvio non riuscito"})");
}

std::string riga_errore(std::string_view errore) {
  json::Ordinato riga = json::Ordinato::object();
  riga["error"] = std::string(errore);
  return json::scrivi_se_utf8(riga).value_or(R"({"error":"errore del riconoscitore"})");
}

std::string riga_richiesta_troppo_lunga() {
  return riga_errore(fmt::format("richiesta troppo lunga (oltre {} byte)", MASSIMA_RICHIESTA));
}

namespace {

std::string risposta_a(const Lessico& lessico, std::string_view riga, Memoria* memoria) {
  if (riga.size() > MASSIMA_RICHIESTA) return riga_richiesta_troppo_lunga();
  auto valore = json::analizza(riga);
  if (!valore) return riga_errore("richiesta non valida: " + valore.error().testo());
  if (valore->tipo() != json::Tipo::Oggetto)
    return riga_errore("richiesta non valida: non è un oggetto JSON");
  const std::string* testo = nullptr;
  for (const auto& [chiave, campo] : valore->membri()) {
    if (chiave != "testo") continue;
    if (testo != nullptr) return riga_errore("richiesta non valida: campo 'testo' ripetuto");
    if (campo.tipo() != json::Tipo::Stringa)
      return riga_errore("richiesta non valida: il campo 'testo' non è una stringa");
    testo = &campo.come_stringa();
  }
  if (testo == nullptr) return riga_errore("richiesta senza campo 'testo'");
  const auto entita = memoria != nullptr ? riconosci(lessico, *testo, *memoria) : riconosci(lessico, *testo);
  if (!entita) return riga_errore(troppe_entita());
  json::Ordinato risposta = json::Ordinato::object();
  risposta["entita"] = lista_entita(*entita);
  return json::scrivi(risposta);
}

}  // namespace

std::string rispondi(const Lessico& lessico, std::string_view riga) {
  return risposta_a(lessico, riga, nullptr);
}

std::string rispondi(const Lessico& lessico, std::string_view riga, Memoria& memoria) {
  return risposta_a(lessico, riga, &memoria);
}

std::string rispondi_una_volta(const Lessico& lessico, std::string_view ingresso) {
  if (ingresso.size() > MASSIMA_RICHIESTA)
    return riga_errore(fmt::format("testo troppo lungo (oltre {} byte)", MASSIMA_RICHIESTA));
  if (const auto errato = utf8::primo_byte_non_valido(ingresso))
    return riga_errore(fmt::format("testo non in UTF-8 (byte {})", *errato));
  const auto entita = riconosci(lessico, ingresso);
  if (!entita) return riga_errore(troppe_entita());
  return json::scrivi(lista_entita(*entita));
}

}  // namespace mirvessa::ner
