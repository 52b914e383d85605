/*
 * Finds the active vocabulary entries in a text and settles which occurrence keeps each contested
 * stretch. The scan first gathers every occurrence of every form, exact or normalised, as byte
 * ranges of the original text. It then sorts them by precedence and accepts them greedily,
 * skipping those that overlap an accepted one. Sorting must come before acceptance, and the final
 * sort by position after it, because ids are numbered in order of acceptance. All working state is
 * local to the call.
 */
#include <algorithm>
#include <iterator>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "shared_types/unicode.h"
#include "shared_types/utf8.h"
#include "vocabulary/normalizza.h"
#include "vocabulary/vocabolario.h"

namespace mirvessa::vocabulary {

namespace {

bool alfanumerico(char32_t carattere) {
  return unicode::alfabetico(carattere) || unicode::numerico(carattere);
}

// A half-open byte range of the original text, also for normalised matches. The pointer refers to
// an entry inside the vocabulary and is used only during the scan.
struct Candidata {
  std::size_t inizio;
  std::size_t fine;
  const VoceVocabolario* voce;
};

// Every occurrence of `cercato` in `testo`, overlapping ones too: each next search starts at the
// character after the previous match's start.
template <typename Registra>
void ogni_occorrenza(std::string_view testo, std::string_view cercato, Registra&& registra) {
  // Requires a non-empty `cercato`, since find matches an empty one at every position; the scan
  // returns early in that case. Searching "aa" in "aaa" reports 0 and 1.
  for (std::size_t posizione = testo.find(cercato); posizione != std::string_view::npos;
       posizione = testo.find(cercato, utf8::avanza(testo, posizione))) {
    registra(posizione);
  }
}

// The accepted spans, pairwise disjoint, by start.
class SpanAccettati {
 public:
  // [inizio, fine) overlaps [a, b) when a < fine and inizio < b; spans that touch do not.
  bool sovrappone(std::size_t inizio, std::size_t fine) const {
    // The span before `dopo` is the last one starting before `fine`, and as spans are disjoint
    // none of the earlier ones ends later, so one comparison is enough. With [0, 4) and [6, 9)
    // accepted, [4, 6) is free because 4 > 4 is false, while [3, 5) overlaps because 4 > 3.
    const auto dopo = span_.lower_bound(fine);
    if (dopo == span_.begin()) return false;
    return std::prev(dopo)->second > inizio;
  }
  // Call only after `sovrappone` returned false: the lookup relies on disjoint spans, and emplace
  // ignores a second span with the same start.
  void aggiungi(std::size_t inizio, std::size_t fine) { span_.emplace(inizio, fine); }

 private:
  std::map<std::size_t, std::size_t> span_;
};

}  // namespace

bool confini_di_parola_validi(std::string_view testo, std::size_t inizio, std::size_t fine) {
  // The start and end of the text count as boundaries. "casa" is refused inside "casale" because
  // an "l" follows it.
  if (inizio > 0 && alfanumerico(utf8::decodifica(testo, utf8::arretra(testo, inizio)))) return false;
  if (fine < testo.size() && alfanumerico(utf8::decodifica(testo, fine))) return false;
  return true;
}

std::vector<DetectedEntity> Vocabolario::scan(std::string_view testo) const {
  std::vector<Candidata> candidate;
  // The normalised text depends only on the text: made once, when a form first needs it.
  std::optional<TestoNormalizzato> normalizzato;
  // `voce` refers to the entry in `voci`, not to an element of the temporary list, so the pointers
  // stored below outlive this loop.
  for (const VoceVocabolario& voce : attive()) {
    const auto cerca = [&](std::string_view forma_intera) {
      const std::string_view forma = unicode::senza_spazi_ai_bordi(forma_intera);
      // A blank term or alias is skipped; it would otherwise match everywhere.
      if (forma.empty()) return;
      if (voce.modalita == ModalitaConfronto::Esatta) {
        ogni_occorrenza(testo, forma, [&](std::size_t posizione) {
          const std::size_t fine = posizione + forma.size();
          if (!voce.parola_intera || confini_di_parola_validi(testo, posizione, fine))
            candidate.push_back({posizione, fine, &voce});
        });
        return;
      }
      if (!normalizzato) normalizzato = normalizza_con_mappa(testo);
      const std::string cercato = normalizza(forma);
      if (cercato.empty()) return;
      const std::string_view n = normalizzato->testo;
      const std::vector<std::size_t>& mappa = normalizzato->mappa;
      ogni_occorrenza(n, cercato, [&](std::size_t posizione) {
        const std::size_t dopo = posizione + cercato.size();
        const std::size_t inizio = mappa[posizione];
        // The end is where the character after the match begins, which takes in all bytes of a
        // folded letter. In "Perché  no" the form "perche" ends at normalised byte 6, whose origin
        // is 7, so the two-byte "é" is included; "no" reaches the end and takes the text size, 11.
        const std::size_t fine = dopo < n.size() ? mappa[dopo] : testo.size();
        // A match inside the lower-case expansion of one character maps to nothing.
        if (inizio >= fine) return;
        // Boundaries are judged on the original text, with the mapped offsets.
        if (!voce.parola_intera || confini_di_parola_validi(testo, inizio, fine))
          candidate.push_back({inizio, fine, &voce});
      });
    };
    cerca(voce.termine);
    for (const std::string& alias : voce.alias) cerca(alias);
  }

  // Being stable, the sort leaves full ties in gathering order: an entry's term before its
  // aliases, and earlier positions first.
  std::ranges::stable_sort(candidate, [](const Candidata& a, const Candidata& b) {
    const std::size_t lunghezza_a = a.fine - a.inizio;
    const std::size_t lunghezza_b = b.fine - b.inizio;
    if (lunghezza_a != lunghezza_b) return lunghezza_a > lunghezza_b;
    if (a.voce->priorita != b.voce->priorita) return a.voce->priorita > b.voce->priorita;
    return a.voce->id < b.voce->id;
  });

  std::vector<DetectedEntity> trovate;
  SpanAccettati accettati;
  for (const Candidata& candidata : candidate) {
    // This also drops repeats, as when an alias normalises to the same form as its term and yields
    // the same span.
    if (accettati.sovrappone(candidata.inizio, candidata.fine)) continue;
    accettati.aggiungi(candidata.inizio, candidata.fine);
    DetectedEntity entita;
    entita.id = fmt::format("voc_{}_{}", candidata.voce->id, trovate.size());
    entita.category = candidata.voce->categoria;
    // Taken from the original text, so it keeps the spelling found there and not the vocabulary's.
    entita.original_value = std::string(testo.substr(candidata.inizio, candidata.fine - candidata.inizio));
    entita.start = candidata.inizio;
    entita.end = candidata.fine;
    entita.source = DetectionSource::PersonalVocabulary;
    entita.confidence = ConfidenceLevel::High;
    entita.deterministically_validated = false;
    entita.review_status = ReviewStatus::Pending;
    entita.placeholder = std::nullopt;
    trovate.push_back(std::move(entita));
  }
  // Ids are not renumbered, so a finding ending in _1 can come before one ending in _0.
  std::ranges::stable_sort(trovate, {}, &DetectedEntity::start);
  return trovate;
}

}  // namespace mirvessa::vocabulary
