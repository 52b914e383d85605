// Differential driver of pseudonymisation and restore: reads cases from standard input and writes,
// per case, what it gave, then a line "--".
//
// A protection case is a line "<bytes> <k> <m>", the text of that many bytes and a line feed, k
// findings as lines "<category> <start> <end>" (the category by its number, the value the text of
// the span), then m entries of the mapping to continue, each a line "<bytes> <bytes>" followed by
// the placeholder and the original value, each with a line feed. Written: the protected text and
// the mapping's entries.
//
// A restore case is a line "R <bytes> <m> <limit>", the answer of that many bytes and a line feed,
// then m entries of the mapping as above; a limit other than 0 is the match and depth limit of the
// pattern searches for the case. Written: the restored text, the counts, the missing and the
// altered placeholders, or the error.
//
// The same source builds against any revision, so two can be compared byte for byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pseudonymization/pseudonymize.h"
#include "pseudonymization/restore.h"

namespace {

bool leggi_byte(std::string& destinazione, std::size_t quanti) {
  destinazione.resize(quanti);
  return static_cast<bool>(std::cin.read(destinazione.data(), static_cast<std::streamsize>(quanti))) &&
         std::cin.get() == '\n';
}

bool leggi_mapping(std::size_t voci, mirvessa::pseudonymization::EntityMapping& mapping) {
  std::string riga;
  for (std::size_t i = 0; i < voci; ++i) {
    if (!std::getline(std::cin, riga)) return false;
    std::istringstream campi(riga);
    std::size_t byte_placeholder = 0;
    std::size_t byte_valore = 0;
    if (!(campi >> byte_placeholder >> byte_valore)) return false;
    mirvessa::pseudonymization::MappingEntry voce;
    if (!leggi_byte(voce.placeholder, byte_placeholder) || !leggi_byte(voce.original_value, byte_valore))
      return false;
    mapping.mappings.push_back(std::move(voce));
  }
  return true;
}

void scrivi_elenco(std::string& uscita, const std::vector<std::string>& elenco) {
  uscita += std::to_string(elenco.size()) + "\n";
  for (const std::string& voce : elenco) uscita += std::to_string(voce.size()) + " " + voce + "\n";
}

void scrivi_ripristino(std::string& uscita, std::string_view risposta,
                       const mirvessa::pseudonymization::EntityMapping& mapping) {
  const auto report = mirvessa::pseudonymization::restore_detailed(risposta, mapping);
  if (!report) {
    uscita += "errore " + report.error().testo() + "\n";
    return;
  }
  uscita += std::to_string(report->restored_text.size()) + "\n" + report->restored_text + "\n" +
            std::to_string(report->placeholders_in_mapping) + " " +
            std::to_string(report->placeholders_restored) + "\n";
  scrivi_elenco(uscita, report->missing_placeholders);
  scrivi_elenco(uscita, report->altered_placeholders);
}

// The restore case after its "R": false when the input is malformed.
bool ripristino(std::istringstream& intestazione, std::string& uscita) {
  using namespace mirvessa;
  std::size_t lunghezza = 0;
  std::size_t voci = 0;
  std::uint32_t limite = 0;
  std::string risposta;
  pseudonymization::EntityMapping mapping;
  if (!(intestazione >> lunghezza >> voci >> limite) || !leggi_byte(risposta, lunghezza) ||
      !leggi_mapping(voci, mapping)) {
    return false;
  }
  if (limite != 0) pattern::imposta_limiti_per_test(limite, limite);
  uscita.clear();
  scrivi_ripristino(uscita, risposta, mapping);
  if (limite != 0) pattern::imposta_limiti_per_test(0, 0);
  uscita += "--\n";
  return true;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  using namespace mirvessa;
  std::string riga;
  std::string testo;
  std::string uscita;
  while (std::getline(std::cin, riga)) {
    std::istringstream intestazione(riga);
    if (riga.starts_with("R ")) {
      intestazione.ignore(2);
      if (!ripristino(intestazione, uscita)) return EXIT_FAILURE;
      std::fwrite(uscita.data(), 1, uscita.size(), stdout);
      continue;
    }
    std::size_t lunghezza = 0;
    std::size_t quante = 0;
    std::size_t voci = 0;
    if (!(intestazione >> lunghezza >> quante >> voci) || !leggi_byte(testo, lunghezza)) return EXIT_FAILURE;
    std::vector<DetectedEntity> entita;
    for (std::size_t i = 0; i < quante; ++i) {
      if (!std::getline(std::cin, riga)) return EXIT_FAILURE;
      std::istringstream campi(riga);
      int categoria = 0;
      DetectedEntity e;
      if (!(campi >> categoria >> e.start >> e.end)) return EXIT_FAILURE;
      e.category = static_cast<EntityCategory>(categoria);
      if (e.start <= e.end && e.end <= testo.size())
        e.original_value = testo.substr(e.start, e.end - e.start);
      entita.push_back(std::move(e));
    }
    pseudonymization::EntityMapping mapping;
    if (!leggi_mapping(voci, mapping)) return EXIT_FAILURE;
    const auto protetto = pseudonymization::pseudonymize_da(testo, entita, mapping);
    uscita = std::to_string(protetto.testo.size()) + "\n" + protetto.testo + "\n";
    for (const auto& voce : protetto.mapping.mappings) {
      uscita += std::to_string(voce.placeholder.size()) + " " + voce.placeholder + " " +
                std::to_string(voce.original_value.size()) + " " + voce.original_value + "\n";
    }
    scrivi_ripristino(uscita, protetto.testo, protetto.mapping);
    uscita += "--\n";
    std::fwrite(uscita.data(), 1, uscita.size(), stdout);
  }
  return std::fflush(stdout) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
