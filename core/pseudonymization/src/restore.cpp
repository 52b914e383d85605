#include "pseudonymization/restore.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "nome_interno.h"

namespace mirvessa::pseudonymization {
namespace {

struct Intervallo {
  std::size_t inizio;
  std::size_t fine;
};

// Every occurrence, left to right, without overlaps. An empty placeholder would "occur"
// everywhere; it can only come from a damaged mapping, and has none.
std::vector<Intervallo> occorrenze(std::string_view testo, std::string_view cercato) {
  std::vector<Intervallo> trovate;
  if (cercato.empty()) return trovate;
  for (std::size_t da = testo.find(cercato); da != std::string_view::npos; da = testo.find(cercato, da)) {
    trovate.push_back({da, da + cercato.size()});
    da += cercato.size();
  }
  return trovate;
}

bool si_sovrappone(const std::vector<Intervallo>& intatte, std::size_t inizio, std::size_t fine) {
  return std::any_of(intatte.begin(), intatte.end(),
                     [&](const Intervallo& i) { return inizio < i.fine && i.inizio < fine; });
}

// Whether the name stands somewhere outside the intact occurrences: every bent form holds it
// as written, so without one there is nothing to compile and search for.
bool nome_fuori_dalle_intatte(std::string_view testo, std::string_view nome,
                              const std::vector<Intervallo>& intatte) {
  for (std::size_t da = testo.find(nome); da != std::string_view::npos; da = testo.find(nome, da + 1)) {
    if (!si_sovrappone(intatte, da, da + nome.size())) return true;
  }
  return false;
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

// The leftmost bent form of the entry that is not (and does not hold) an intact occurrence.
std::expected<std::optional<Intervallo>, pattern::PatternError> forma_alterata(
    std::string_view testo, std::string_view placeholder, const std::vector<Intervallo>& intatte) {
  const std::string_view nome = interno::nome_interno(placeholder);
  // A damaged entry without a name would match at any word boundary and drop its value there.
  if (nome.empty() || !nome_fuori_dalle_intatte(testo, nome, intatte)) return std::nullopt;
  // Compiled only for entries that may have a bent form, and dropped after the entry.
  const std::optional<pattern::Pattern> alterato = pattern_alterato(placeholder);
  if (!alterato) return std::nullopt;
  for (std::size_t da = 0; da < testo.size();) {
    auto trovato = alterato->cerca(testo, da);
    if (!trovato) return std::unexpected(std::move(trovato.error()));
    if (!trovato->has_value()) return std::nullopt;
    const pattern::Match& match = **trovato;
    if (!si_sovrappone(intatte, match.start(), match.end())) {
      return std::optional<Intervallo>(Intervallo{match.start(), match.end()});
    }
    da = match.end();
  }
  return std::nullopt;
}

// Puts `valore` in place of every range, given left to right; the value is not searched again.
std::string sostituisci(std::string_view testo, const std::vector<Intervallo>& posti,
                        std::string_view valore) {
  std::string risultato;
  risultato.reserve(testo.size());
  std::size_t da = 0;
  for (const Intervallo& posto : posti) {
    risultato.append(testo.substr(da, posto.inizio - da));
    risultato.append(valore);
    da = posto.fine;
  }
  risultato.append(testo.substr(da));
  return risultato;
}

}  // namespace

std::expected<RestoreReport, pattern::PatternError> restore_detailed(std::string_view testo,
                                                                     const EntityMapping& mapping) {
  RestoreReport report;
  report.restored_text = std::string(testo);
  report.placeholders_in_mapping = mapping.mappings.size();

  for (const MappingEntry& voce : mapping.mappings) {
    std::vector<Intervallo> posti = occorrenze(report.restored_text, voce.placeholder);
    // A bent form is put back beside the intact ones too: left in the text, it would carry the
    // placeholder to the user unreported.
    auto alterata = forma_alterata(report.restored_text, voce.placeholder, posti);
    if (!alterata) return std::unexpected(std::move(alterata.error()));
    if (posti.empty() && !alterata->has_value()) {
      report.missing_placeholders.push_back(voce.placeholder);
      continue;
    }
    if (*alterata) {
      const Intervallo bent = **alterata;
      report.altered_placeholders.push_back(
          report.restored_text.substr(bent.inizio, bent.fine - bent.inizio));
      posti.insert(
          std::upper_bound(posti.begin(), posti.end(), bent,
                           [](const Intervallo& a, const Intervallo& b) { return a.inizio < b.inizio; }),
          bent);
    }
    report.restored_text = sostituisci(report.restored_text, posti, voce.original_value);
    ++report.placeholders_restored;
  }
  return report;
}

}  // namespace mirvessa::pseudonymization
