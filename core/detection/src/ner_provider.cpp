#include "detection/ner_provider.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <set>
#include <tuple>

#include <fmt/format.h>

#include "detection/generic_ner.h"
#include "detection/maiuscolo.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection {
namespace {

std::string_view nome_tipo(DetectionError::Tipo tipo) {
  switch (tipo) {
    case DetectionError::Tipo::ProcessSpawnFailed:
      return "ProcessSpawnFailed";
    case DetectionError::Tipo::InvalidOutput:
      return "InvalidOutput";
    case DetectionError::Tipo::SidecarError:
      return "SidecarError";
    case DetectionError::Tipo::Timeout:
      break;
  }
  return "Timeout";
}

// Quotes and backslashes escaped, control characters as \n, \r, \t, \0 or \u{..}; every other
// character, non-ASCII included, as it stands.
std::string tra_virgolette(std::string_view testo) {
  std::string risultato = "\"";
  for (const char carattere : testo) {
    const auto byte = static_cast<unsigned char>(carattere);
    switch (carattere) {
      case '"':
        risultato += "\\\"";
        break;
      case '\\':
        risultato += "\\\\";
        break;
      case '\n':
        risultato += "\\n";
        break;
      case '\r':
        risultato += "\\r";
        break;
      case '\t':
        risultato += "\\t";
        break;
      case '\0':
        risultato += "\\0";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          risultato += fmt::format("\\u{{{:x}}}", byte);
        } else {
          risultato += carattere;
        }
    }
  }
  return risultato + "\"";
}

bool categoria_di_persona(EntityCategory categoria) {
  return categoria == EntityCategory::Nome || categoria == EntityCategory::Cognome ||
         categoria == EntityCategory::NomeCompleto;
}

// The first pass's findings still kept, for the merge's overlap queries: sorted by start under a
// segment tree whose nodes hold the greatest end and the greatest length of the kept findings
// below them. The first pass may hold findings that overlap one another, in any order; a finding
// [s, e) overlaps [inizio, fine) exactly when s < fine and e > inizio (an empty one only strictly
// inside), so the findings that can overlap are those of a prefix in start order, and the tree
// skips every part of it whose ends stay at or before `inizio`.
class PrimaPassata {
 public:
  explicit PrimaPassata(const std::vector<DetectedEntity>& trovate) : tenute_(trovate.size(), true) {
    ordine_.resize(trovate.size());
    for (std::size_t i = 0; i < ordine_.size(); ++i) ordine_[i] = i;
    std::ranges::stable_sort(ordine_, {}, [&trovate](std::size_t i) { return trovate[i].start; });
    inizi_.reserve(ordine_.size());
    for (const std::size_t i : ordine_) inizi_.push_back(trovate[i].start);
    foglie_ = std::bit_ceil(std::max<std::size_t>(ordine_.size(), 1));
    fine_massima_.assign(2 * foglie_, 0);
    lunghezza_massima_.assign(2 * foglie_, 0);
    for (std::size_t k = 0; k < ordine_.size(); ++k) {
      const DetectedEntity& e = trovate[ordine_[k]];
      fine_massima_[foglie_ + k] = e.end;
      lunghezza_massima_[foglie_ + k] = e.end - e.start;
    }
    for (std::size_t nodo = foglie_ - 1; nodo >= 1; --nodo) aggiorna(nodo);
  }

  // Whether a kept finding overlapping [inizio, fine) is longer than `lunghezza`.
  bool piu_lunga_sovrapposta(std::size_t inizio, std::size_t fine, std::size_t lunghezza) const {
    return piu_lunga(1, 0, foglie_, prima_dopo(fine), inizio, lunghezza);
  }

  // Drops every kept finding that overlaps [inizio, fine).
  void togli_sovrapposte(std::size_t inizio, std::size_t fine) {
    togli(1, 0, foglie_, prima_dopo(fine), inizio);
  }

  // Whether the finding at this index of the first pass is still kept.
  bool tenuta(std::size_t indice) const { return tenute_[indice]; }

 private:
  // The number of findings that start before `fine`.
  std::size_t prima_dopo(std::size_t fine) const {
    return static_cast<std::size_t>(std::ranges::lower_bound(inizi_, fine) - inizi_.begin());
  }

  void aggiorna(std::size_t nodo) {
    fine_massima_[nodo] = std::max(fine_massima_[2 * nodo], fine_massima_[2 * nodo + 1]);
    lunghezza_massima_[nodo] = std::max(lunghezza_massima_[2 * nodo], lunghezza_massima_[2 * nodo + 1]);
  }

  // Over the leaves [da, a) of `nodo`, among the first `quante`. A dropped leaf holds 0 and 0,
  // which passes neither test. The depth is that of the tree, under 64.
  bool piu_lunga(std::size_t nodo, std::size_t da, std::size_t a, std::size_t quante, std::size_t inizio,
                 std::size_t lunghezza) const {
    if (da >= quante || fine_massima_[nodo] <= inizio || lunghezza_massima_[nodo] <= lunghezza) return false;
    if (nodo >= foglie_) return true;
    const std::size_t meta = da + (a - da) / 2;
    return piu_lunga(2 * nodo, da, meta, quante, inizio, lunghezza) ||
           piu_lunga(2 * nodo + 1, meta, a, quante, inizio, lunghezza);
  }

  void togli(std::size_t nodo, std::size_t da, std::size_t a, std::size_t quante, std::size_t inizio) {
    if (da >= quante || fine_massima_[nodo] <= inizio) return;
    if (nodo >= foglie_) {
      fine_massima_[nodo] = 0;
      lunghezza_massima_[nodo] = 0;
      tenute_[ordine_[da]] = false;
      return;
    }
    const std::size_t meta = da + (a - da) / 2;
    togli(2 * nodo, da, meta, quante, inizio);
    togli(2 * nodo + 1, meta, a, quante, inizio);
    aggiorna(nodo);
  }

  std::vector<bool> tenute_;         // by index in the first pass
  std::vector<std::size_t> ordine_;  // the first pass's indices by start
  std::vector<std::size_t> inizi_;   // their starts, in that order
  std::size_t foglie_ = 1;
  std::vector<std::size_t> fine_massima_;
  std::vector<std::size_t> lunghezza_massima_;
};

}  // namespace

void unisci_seconda_passata(std::string_view testo, std::vector<DetectedEntity>& risultato,
                            std::vector<DetectedEntity> seconda) {
  PrimaPassata prima(risultato);
  // The appended findings, in order, and the kept ones among them by (start, end, index). Each was
  // appended when nothing kept overlapped it and only ever loses findings around it, so the kept
  // ones overlap neither one another nor any kept finding of the first pass: in start order their
  // ends grow too, and those that overlap a span are one run, ending before the first that starts
  // at or after the span's end.
  std::vector<DetectedEntity> aggiunte;
  std::set<std::tuple<std::size_t, std::size_t, std::size_t>> aggiunte_tenute;
  for (std::size_t i = 0; i < seconda.size(); ++i) {
    DetectedEntity& nuova = seconda[i];
    if (nuova.end > testo.size() || nuova.start > nuova.end || !utf8::confine(testo, nuova.start) ||
        !utf8::confine(testo, nuova.end)) {
      continue;
    }
    const std::string_view porzione = testo.substr(nuova.start, nuova.end - nuova.start);
    if (categoria_di_persona(nuova.category) &&
        (!taglia_al_nome(porzione).accettabile || !e_una_forma_di_nome(porzione))) {
      continue;
    }
    nuova.original_value = std::string(porzione);
    nuova.id = "ner_maiuscolo_" + std::to_string(i);

    const std::size_t lunghezza = nuova.end - nuova.start;
    const auto oltre = aggiunte_tenute.lower_bound({nuova.end, 0, 0});
    auto sovrapposte = oltre;
    bool battuta = prima.piu_lunga_sovrapposta(nuova.start, nuova.end, lunghezza);
    while (!battuta && sovrapposte != aggiunte_tenute.begin()) {
      const auto& [inizio, fine, indice] = *std::prev(sovrapposte);
      if (fine <= nuova.start) break;
      battuta = fine - inizio > lunghezza;
      --sovrapposte;
    }
    if (battuta) continue;
    prima.togli_sovrapposte(nuova.start, nuova.end);
    while (sovrapposte != aggiunte_tenute.begin() && std::get<1>(*std::prev(sovrapposte)) > nuova.start)
      --sovrapposte;
    aggiunte_tenute.erase(sovrapposte, oltre);
    aggiunte_tenute.emplace(nuova.start, nuova.end, aggiunte.size());
    aggiunte.push_back(std::move(nuova));
  }

  std::vector<DetectedEntity> unite;
  unite.reserve(risultato.size() + aggiunte_tenute.size());
  for (std::size_t i = 0; i < risultato.size(); ++i) {
    if (prima.tenuta(i)) unite.push_back(std::move(risultato[i]));
  }
  std::vector<bool> tenute(aggiunte.size(), false);
  for (const auto& [inizio, fine, indice] : aggiunte_tenute) tenute[indice] = true;
  for (std::size_t k = 0; k < aggiunte.size(); ++k) {
    if (tenute[k]) unite.push_back(std::move(aggiunte[k]));
  }
  risultato = std::move(unite);
}

std::string DetectionError::debug() const {
  if (tipo_ == Tipo::Timeout) return "Timeout";
  return fmt::format("{}({})", nome_tipo(tipo_), tra_virgolette(testo_));
}

SpacySidecarProvider::SpacySidecarProvider(std::string interprete, std::string script, std::string modello,
                                           std::string licenza, bool distribuibile,
                                           std::shared_ptr<SessioneNer> sessione,
                                           std::chrono::nanoseconds limite)
    : interprete_(std::move(interprete)),
      script_(std::move(script)),
      modello_(std::move(modello)),
      licenza_(std::move(licenza)),
      distribuibile_(distribuibile),
      limite_(limite),
      sessione_(std::move(sessione)) {}

bool SpacySidecarProvider::is_available() const {
  struct stat informazioni {};
  return ::stat(interprete_.c_str(), &informazioni) == 0;
}

RisultatoNer SpacySidecarProvider::riconosci(std::string_view testo) const {
  if (sessione_) return sessione_->analizza(testo);
  return scan_generic_ner_with_timeout(testo, interprete_, script_, modello_, limite_);
}

RisultatoNer SpacySidecarProvider::detect(std::string_view testo) const {
  RisultatoNer prima = riconosci(testo);
  if (!prima) return prima;
  const std::optional<std::string> riscritto = riscrivi_maiuscole(testo);
  if (!riscritto) return prima;
  RisultatoNer seconda = riconosci(*riscritto);
  if (!seconda) return seconda;
  std::vector<DetectedEntity> risultato = std::move(*prima);
  unisci_seconda_passata(testo, risultato, std::move(*seconda));
  return risultato;
}

}  // namespace mirvessa::detection
