#include "desktop/dizionari.h"

#include <algorithm>

#include <fmt/format.h>

#include "letterali.h"

namespace mirvessa::desktop {

std::string DictionaryError::testo() const {
  return fmt::format("il dizionario '{}' è stato caricato due volte", id_);
}

std::expected<void, DictionaryError> DictionarySet::aggiungi(Dictionary dizionario) {
  const auto uguale = [&dizionario](const Dictionary& presente) { return presente.id == dizionario.id; };
  if (std::ranges::any_of(dizionari_, uguale))
    return std::unexpected(DictionaryError::caricato_due_volte(dizionario.id));
  const auto posto = std::ranges::upper_bound(dizionari_, dizionario.id, {}, &Dictionary::id);
  dizionari_.insert(posto, std::move(dizionario));
  return {};
}

std::vector<std::string_view> DictionarySet::ids() const {
  std::vector<std::string_view> risultato;
  risultato.reserve(dizionari_.size());
  for (const Dictionary& dizionario : dizionari_) risultato.emplace_back(dizionario.id);
  return risultato;
}

std::vector<DetectedEntity> DictionarySet::scan(std::string_view testo) const {
  std::vector<std::string> prefissi;
  prefissi.reserve(dizionari_.size());
  for (const Dictionary& dizionario : dizionari_) prefissi.push_back("dict_" + dizionario.id + "_");
  std::vector<Letterale> termini;
  for (std::size_t i = 0; i < dizionari_.size(); ++i) {
    for (const TermineDizionario& termine : dizionari_[i].termini)
      termini.push_back({termine.testo, termine.categoria, prefissi[i]});
  }
  return trova_letterali(testo, termini, DetectionSource::Dictionary, ConfidenceLevel::Medium);
}

}  // namespace mirvessa::desktop
