#include "pseudonymization/restore.h"

#include <optional>

#include "nome_interno.h"

namespace mirvessa::pseudonymization {
namespace {

// Every occurrence, left to right, without overlaps; inserted values are not searched again.
// Returns false (and leaves the text alone) when there is none.
bool sostituisci_tutte(std::string& testo, std::string_view cercato, std::string_view valore) {
  // An empty placeholder would "occur" everywhere; it can only come from a damaged mapping.
  if (cercato.empty()) return false;
  std::size_t trovato = testo.find(cercato);
  if (trovato == std::string::npos) return false;
  std::string risultato;
  risultato.reserve(testo.size());
  std::size_t da = 0;
  while (trovato != std::string::npos) {
    risultato.append(testo, da, trovato - da);
    risultato.append(valore);
    da = trovato + cercato.size();
    trovato = testo.find(cercato, da);
  }
  risultato.append(testo, da);
  testo = std::move(risultato);
  return true;
}

// nullopt when the pattern cannot be built: a placeholder name long enough (thousands of
// characters, only from a damaged or hostile mapping) exceeds the engine's pattern size.
std::optional<pattern::Pattern> pattern_alterato(std::string_view placeholder) {
  const std::string nome = pattern::escape(interno::nome_interno(placeholder));
  std::string sorgente = R"(\*{0,2}[\[<]\s*)";
  sorgente += nome;
  sorgente += R"(\s*[\]>]\*{0,2}|\b)";
  sorgente += nome;
  sorgente += R"(\b)";
  auto compilato = pattern::Pattern::compila(sorgente);
  if (!compilato) return std::nullopt;
  return std::move(*compilato);
}

}  // namespace

std::expected<RestoreReport, pattern::PatternError> restore_detailed(std::string_view testo,
                                                                     const EntityMapping& mapping) {
  RestoreReport report;
  report.restored_text = std::string(testo);
  report.placeholders_in_mapping = mapping.mappings.size();

  for (const MappingEntry& voce : mapping.mappings) {
    if (sostituisci_tutte(report.restored_text, voce.placeholder, voce.original_value)) {
      ++report.placeholders_restored;
      continue;
    }
    // A damaged entry without a name would match at any word boundary and drop its value there.
    if (interno::nome_interno(voce.placeholder).empty()) {
      report.missing_placeholders.push_back(voce.placeholder);
      continue;
    }
    // Compiled only for entries whose intact form is gone, and dropped after the entry.
    const std::optional<pattern::Pattern> alterato = pattern_alterato(voce.placeholder);
    if (!alterato) {
      report.missing_placeholders.push_back(voce.placeholder);
      continue;
    }
    auto trovato = alterato->cerca(report.restored_text);
    if (!trovato) return std::unexpected(std::move(trovato.error()));
    if (!trovato->has_value()) {
      report.missing_placeholders.push_back(voce.placeholder);
      continue;
    }
    const pattern::Match& match = **trovato;
    report.altered_placeholders.push_back(
        report.restored_text.substr(match.start(), match.end() - match.start()));
    report.restored_text.replace(match.start(), match.end() - match.start(), voce.original_value);
    ++report.placeholders_restored;
  }
  return report;
}

}  // namespace mirvessa::pseudonymization
