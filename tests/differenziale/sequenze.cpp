// Differential driver of the commands that depend on what an earlier command of the same run did
// (the approval lists of the final check, the restored answers): reads from standard input one
// command a line, its name, a tab and its JSON arguments, and runs them in order in one program
// state, set up as
// mirvessa-invoke sets it up (data directory from MIRVESSA_DATA_DIR). For each command it writes
// "ok" or "errore", the answer and a line "--". In an argument, @SESSIONE@, @MAPPING@, @PROTETTO@
// and @RIPRISTINATO@ stand for session_id, mapping_cifrato and protected_text of the last
// protect_text answer and restored_text of the last restore_response answer. The same source
// builds against any revision, so two can be compared byte for byte.
#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "desktop/avvio.h"
#include "desktop/dispatcher.h"
#include "shared_types/json.h"

namespace {

using namespace mirvessa;

// `testo` with every token replaced by its value written as the inside of a JSON string.
std::string sostituisci(std::string testo, const std::map<std::string, std::string>& valori) {
  for (const auto& [segnaposto, valore] : valori) {
    const std::string scritto = json::scrivi(json::Ordinato(valore));
    const std::string interno = scritto.substr(1, scritto.size() - 2);
    for (std::size_t pos = testo.find(segnaposto); pos != std::string::npos;
         pos = testo.find(segnaposto, pos + interno.size())) {
      testo.replace(pos, segnaposto.size(), interno);
    }
  }
  return testo;
}

// The string members of an answer that later arguments may name.
void ricorda(std::string_view risposta, std::map<std::string, std::string>& valori) {
  static const std::map<std::string, std::string> CAMPI = {{"session_id", "@SESSIONE@"},
                                                           {"mapping_cifrato", "@MAPPING@"},
                                                           {"protected_text", "@PROTETTO@"},
                                                           {"restored_text", "@RIPRISTINATO@"}};
  const auto valore = json::analizza(risposta);
  if (!valore || valore->tipo() != json::Tipo::Oggetto) return;
  for (const auto& [chiave, campo] : valore->membri()) {
    const auto segnaposto = CAMPI.find(std::string(chiave));
    if (segnaposto != CAMPI.end() && campo.tipo() == json::Tipo::Stringa)
      valori[segnaposto->second] = campo.come_stringa();
  }
}

}  // namespace

int main() {
  const std::filesystem::path dati_applicazione =
      std::filesystem::path(g_get_user_data_dir()) / desktop::IDENTIFICATORE;
  desktop::Applicazione applicazione(std::nullopt, dati_applicazione, desktop::OrigineDati::da_ambiente());
  desktop::prepara_stati(applicazione);
  desktop::Runtime runtime;
  desktop::Dispatcher dispatcher(applicazione, runtime);
  std::map<std::string, std::string> valori;
  std::string uscita;
  std::string riga;
  while (std::getline(std::cin, riga)) {
    const std::size_t tab = riga.find('\t');
    if (tab == std::string::npos) return 2;
    const std::string nome = riga.substr(0, tab);
    const auto argomenti = json::analizza(sostituisci(riga.substr(tab + 1), valori));
    if (!argomenti) return 2;
    auto promessa = std::make_shared<std::promise<desktop::Risposta>>();
    auto futuro = promessa->get_future();
    dispatcher.invoca(nome, *argomenti,
                      [promessa](desktop::Risposta risposta) { promessa->set_value(std::move(risposta)); });
    const desktop::Risposta risposta = futuro.get();
    if (risposta) {
      ricorda(*risposta, valori);
      uscita += "ok\n" + *risposta + "\n--\n";
    } else {
      uscita += "errore\n" + risposta.error() + "\n--\n";
    }
  }
  desktop::all_evento(applicazione, desktop::EventoEsecuzione::Uscita);
  std::fwrite(uscita.data(), 1, uscita.size(), stdout);
  return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
