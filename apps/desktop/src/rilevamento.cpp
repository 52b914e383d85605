#include "desktop/rilevamento.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <new>
#include <set>
#include <span>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "desktop/stati.h"
#include "detection/da_tabella.h"
#include "detection/propagazione.h"
#include "shared_types/errore.h"
#include "vocabulary/vocabolario.h"

namespace mirvessa::desktop {

namespace {

using vocabulary::Vocabolario;

// The spans already in the merged list, for overlap tests in O(log n). The first stage may hold
// overlapping findings, so the non-empty spans are kept as the union of the ones that overlap
// (touching ones stay apart, as touching is no overlap); empty spans are kept as points.
class SpanOccupati {
 public:
  // [inizio, fine) overlaps [a, b) when inizio < b and a < fine.
  bool sovrappone(std::size_t inizio, std::size_t fine) const {
    if (inizio < fine) {
      // A point strictly inside the query.
      const auto punto = punti_.upper_bound(inizio);
      if (punto != punti_.end() && *punto < fine) return true;
    }
    // The last block starting before the query's end is the only one that can reach past its start.
    auto blocco = blocchi_.lower_bound(fine);
    if (blocco == blocchi_.begin()) return false;
    --blocco;
    return inizio < blocco->second;
  }

  void aggiungi(std::size_t inizio, std::size_t fine) {
    if (inizio >= fine) {
      punti_.insert(inizio);
      return;
    }
    // Melt every block that overlaps the new span into it.
    auto blocco = blocchi_.lower_bound(fine);
    while (blocco != blocchi_.begin()) {
      auto precedente = std::prev(blocco);
      if (precedente->second <= inizio) break;
      inizio = std::min(inizio, precedente->first);
      fine = std::max(fine, precedente->second);
      blocco = blocchi_.erase(precedente);
    }
    blocchi_.emplace(inizio, fine);
  }

 private:
  std::map<std::size_t, std::size_t> blocchi_;  // start -> end, pairwise non-overlapping
  std::set<std::size_t> punti_;
};

std::string testo_errore_ner(const detection::DetectionError& errore) {
  switch (errore.tipo()) {
    case detection::DetectionError::Tipo::ProcessSpawnFailed:
      return fmt::format("Avvio del sidecar NER fallito: {}", errore.testo());
    case detection::DetectionError::Tipo::InvalidOutput:
      return fmt::format("Output del NER non valido: {}", errore.testo());
    case detection::DetectionError::Tipo::SidecarError:
      return fmt::format("Errore nel sidecar NER: {}", errore.testo());
    case detection::DetectionError::Tipo::Timeout:
      return "Il NER non ha risposto entro il timeout.";
  }
  return errore.debug();
}

// The vocabulary, or an empty one after one line on standard error.
Vocabolario vocabolario_o_vuoto(const StorageState& storage) {
  auto vocabolario = storage.vocabolario();
  if (vocabolario) return std::move(*vocabolario);
  std::fputs(fmt::format("vocabolario personale non leggibile: {}\n", vocabolario.error()).c_str(), stderr);
  return Vocabolario{};
}

// Whether a finding of a later stage is kept: it overlaps none kept so far, and then holds its span.
bool da_tenere(SpanOccupati& occupati, const DetectedEntity& entita) {
  if (occupati.sovrappone(entita.start, entita.end)) return false;
  occupati.aggiungi(entita.start, entita.end);
  return true;
}

template <typename Lista>
void unisci_in(Lista& lista, SpanOccupati& occupati, const std::vector<DetectedEntity>& stadio) {
  for (const DetectedEntity& entita : stadio) {
    if (da_tenere(occupati, entita)) lista.push_back(entita);
  }
}

// The stage is taken: its findings kept are moved, the rest freed on return.
template <typename Lista>
void unisci_in(Lista& lista, SpanOccupati& occupati, std::vector<DetectedEntity>&& stadio) {
  std::vector<DetectedEntity> preso = std::move(stadio);
  for (DetectedEntity& entita : preso) {
    if (da_tenere(occupati, entita)) lista.push_back(std::move(entita));
  }
}

// Room taken straight from the system, a mapping for each request, given back whole when freed.
// The heap would carve a large request out of room freed before (a scan's tables) whatever its
// size, and hold it after it is freed.
template <typename T>
struct SuMappaturaPropria {
  using value_type = T;
  SuMappaturaPropria() = default;
  template <typename U>
  explicit SuMappaturaPropria(const SuMappaturaPropria<U>&) {}

  T* allocate(std::size_t quanti) {
    void* const indirizzo =
        ::mmap(nullptr, quanti * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (indirizzo == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(indirizzo);
  }
  void deallocate(T* indirizzo, std::size_t quanti) { ::munmap(indirizzo, quanti * sizeof(T)); }
  bool operator==(const SuMappaturaPropria&) const = default;
};

using Blocco = std::vector<DetectedEntity, SuMappaturaPropria<DetectedEntity>>;

// The findings of a scan in merge order, in blocks of TROVATE_PER_BLOCCO, each taken whole when
// its first finding comes: a block is a mapping of its own, so one let go goes back to the system
// at once, and a full block is never moved or copied as the list grows.
class TrovateABlocchi {
 public:
  void push_back(DetectedEntity entita) {
    if (blocchi_.empty() || blocchi_.back().size() == TROVATE_PER_BLOCCO)
      blocchi_.emplace_back().reserve(TROVATE_PER_BLOCCO);
    blocchi_.back().push_back(std::move(entita));
    ++totale_;
  }

  // The blocks as spans, valid until the next push_back.
  std::vector<std::span<const DetectedEntity>> pezzi() const { return {blocchi_.begin(), blocchi_.end()}; }

  std::vector<Blocco> prendi_blocchi() && { return std::move(blocchi_); }

  // One vector, each block let go once moved.
  std::vector<DetectedEntity> in_fila() && {
    std::vector<DetectedEntity> fila;
    fila.reserve(totale_);
    for (Blocco& blocco : blocchi_) {
      std::ranges::move(blocco, std::back_inserter(fila));
      Blocco().swap(blocco);
    }
    return fila;
  }

 private:
  std::vector<Blocco> blocchi_;
  std::size_t totale_ = 0;
};

// A scan's response with its findings held apart in blocks (`resto.entities` is empty).
struct RispostaABlocchi {
  TrovateABlocchi trovate;
  DetectEntitiesResponse resto;
};

std::expected<RispostaABlocchi, std::string> rileva_a_blocchi(Applicazione& applicazione,
                                                              std::string_view testo,
                                                              const LimitiNer& limiti) {
  RispostaABlocchi risposta;
  DetectEntitiesResponse& resto = risposta.resto;
  std::size_t voci_attive = 0;
  std::vector<std::string> mancanti;
  {
    // The spans kept by the stages, let go before propagation (which keeps its own).
    SpanOccupati occupati;
    auto regole = detection::da_tabella::scan_da_tabella(testo);
    if (!regole) return std::unexpected(regole.error().testo());
    unisci_in(risposta.trovate, occupati, std::move(*regole));

    const Vocabolario vocabolario = vocabolario_o_vuoto(applicazione.storage());
    voci_attive = vocabolario.attive().size();
    unisci_in(risposta.trovate, occupati, vocabolario.scan(testo));

    DictionaryState& dizionari = applicazione.dizionari();
    DictionarySet insieme;
    dizionari.con_caricati_e_attivi([&insieme](const auto& caricati, const std::vector<std::string>& attivi) {
      for (const auto& [informazioni, dizionario] : caricati) {
        if (std::ranges::find(attivi, informazioni.id) == attivi.end()) continue;
        // A refused copy (an id already in the set) is left out; its id then reads as missing.
        (void)insieme.aggiungi(dizionario);
      }
    });
    for (const std::string_view id : insieme.ids()) resto.dictionaries_used.emplace_back(id);
    for (std::string& id : dizionari.attivi()) {
      if (std::ranges::find(resto.dictionaries_used, id) == resto.dictionaries_used.end())
        mancanti.push_back(std::move(id));
    }
    unisci_in(risposta.trovate, occupati, insieme.scan(testo));

    ProviderNer ner = build_ner_provider(applicazione, limiti);
    if (ner.avviso) {
      resto.ner_error = std::move(ner.avviso);
    } else if (!ner.provider->is_available()) {
      resto.ner_error = std::string(NER_NON_ATTIVO);
    } else if (auto nomi = ner.provider->detect(testo)) {
      unisci_in(risposta.trovate, occupati, std::move(*nomi));
      resto.ner_ran = true;
    } else {
      resto.ner_error = testo_errore_ner(nomi.error());
    }
    resto.ner_model = ner.provider->model_id();
    resto.ner_license = ner.provider->license();
  }

  // Propagated names go last, as they come: they overlap nothing by construction. They are added
  // straight to the blocks (propagation reads the pieces no more once it hands one over).
  TrovateABlocchi& trovate = risposta.trovate;
  detection::propagazione::propaga_nomi(
      testo, trovate.pezzi(), [&trovate](DetectedEntity&& nuova) { trovate.push_back(std::move(nuova)); });

  resto.coverage = copertura::CoperturaScansione{
      .dizionari_usati = resto.dictionaries_used,
      .dizionari_mancanti = std::move(mancanti),
      .ner_attivo = resto.ner_ran,
      .ner_modello = resto.ner_model,
      .voci_vocabolario = voci_attive,
      .impronta_testo = copertura::impronta_testo(testo),
  };
  return risposta;
}

// The compact JSON of `resto` with the findings of `blocchi` in order as its list, each block let
// go once written: the answer and one block are held at the end, not the answer and every finding.
template <typename Blocchi>
std::string scrivi_a_blocchi(Blocchi blocchi, const DetectEntitiesResponse& resto) {
  // The other fields through the generic writer, with an empty list of findings, which is the
  // first field: the findings go between its brackets.
  const std::string altri = json::testo_json(resto);
  constexpr std::string_view APERTURA = R"({"entities":[)";
  if (!altri.starts_with(APERTURA) || altri.size() == APERTURA.size() || altri[APERTURA.size()] != ']')
    invariante_violata("scrivi_json: le trovate non sono il primo campo della risposta");
  // Room of the answer's size (and the room one finding asks for before it is written): a guess
  // that fell short would double it at the end, and the answer of a text dense in findings is many
  // times the text.
  std::size_t quante = 0;
  std::size_t dimensione = altri.size();
  std::size_t margine = 0;
  for (const auto& blocco : blocchi) {
    quante += blocco.size();
    for (const DetectedEntity& trovata : blocco) {
      // A finding that is not UTF-8 has no size: writing it stops the program, as the tree's
      // writer does.
      dimensione += misura_json(trovata).value_or(0);
      margine = std::max(margine, spazio_json(trovata));
    }
  }
  dimensione += (quante == 0 ? 0 : quante - 1) + margine;
  std::string testo;
  testo.reserve(dimensione);
  testo += APERTURA;
  // The findings' own strings (ids past the short-string room) are in the heap, which keeps what
  // is freed for reuse: it is given back between blocks a sixteenth of the way at a time, a
  // bounded number of passes over the heap whatever the number of findings.
  const std::size_t blocchi_per_resa = std::max<std::size_t>(1, blocchi.size() / 16);
  bool prima = true;
  for (std::size_t indice = 0; indice < blocchi.size(); ++indice) {
    {
      const auto scritto = std::move(blocchi[indice]);
      for (const DetectedEntity& trovata : scritto) {
        if (!prima) testo += ',';
        prima = false;
        accoda_json(testo, trovata);
      }
    }
#if defined(__GLIBC__)
    if (indice + 1 < blocchi.size() && (indice + 1) % blocchi_per_resa == 0) ::malloc_trim(0);
#endif
  }
  testo.append(altri, APERTURA.size());
  return testo;
}

}  // namespace

void unisci_stadio(std::vector<DetectedEntity>& lista, const std::vector<DetectedEntity>& stadio) {
  SpanOccupati occupati;
  for (const DetectedEntity& entita : lista) occupati.aggiungi(entita.start, entita.end);
  unisci_in(lista, occupati, stadio);
}

std::expected<DetectEntitiesResponse, std::string> detect_entities(Applicazione& applicazione,
                                                                   std::string_view testo,
                                                                   const LimitiNer& limiti) {
  auto a_blocchi = rileva_a_blocchi(applicazione, testo, limiti);
  if (!a_blocchi) return std::unexpected(std::move(a_blocchi.error()));
  DetectEntitiesResponse risposta = std::move(a_blocchi->resto);
  risposta.entities = std::move(a_blocchi->trovate).in_fila();
  return risposta;
}

bool check_scan_freshness(Applicazione& applicazione, std::string_view testo,
                          const copertura::CoperturaScansione& copertura) {
  const std::vector<std::string> attivi = applicazione.dizionari().attivi();
  auto vocabolario = applicazione.storage().vocabolario();
  const std::size_t voci_attive = vocabolario ? vocabolario->attive().size() : 0;
  return copertura::ancora_valida(copertura, copertura::impronta_testo(testo), attivi, voci_attive);
}

std::string scrivi_json(DetectEntitiesResponse risposta) {
  std::vector<std::vector<DetectedEntity>> blocchi;
  blocchi.push_back(std::move(risposta.entities));
  risposta.entities.clear();
  return scrivi_a_blocchi(std::move(blocchi), risposta);
}

Risposta detect_entities(Applicazione& applicazione, Argomenti argomenti) {
  auto risposta = rileva_a_blocchi(applicazione, argomenti.get<std::string>(0), LimitiNer{});
  if (!risposta) return std::unexpected(std::move(risposta.error()));
  // The text is let go: the findings hold copies of what they found.
  { const Argomenti finiti = std::move(argomenti); }
#if defined(__GLIBC__)
  // What the scan freed goes back to the system before the answer is written: glibc keeps the
  // scattered blocks of a scan's many small findings for reuse, and the answer's text is as large
  // again as the findings.
  ::malloc_trim(0);
#endif
  return scrivi_a_blocchi(std::move(risposta->trovate).prendi_blocchi(), risposta->resto);
}

Esito check_scan_freshness(Applicazione& applicazione, const Argomenti& argomenti) {
  return json::Ordinato(check_scan_freshness(applicazione, argomenti.get<std::string>(0),
                                             argomenti.get<copertura::CoperturaScansione>(1)));
}

}  // namespace mirvessa::desktop
