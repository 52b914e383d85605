#include "desktop/rilevamento.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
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

void unisci_in(std::vector<DetectedEntity>& lista, SpanOccupati& occupati,
               const std::vector<DetectedEntity>& stadio) {
  for (const DetectedEntity& entita : stadio) {
    if (da_tenere(occupati, entita)) lista.push_back(entita);
  }
}

// The stage is taken: its findings kept are moved, the rest freed on return.
void unisci_in(std::vector<DetectedEntity>& lista, SpanOccupati& occupati,
               std::vector<DetectedEntity>&& stadio) {
  std::vector<DetectedEntity> preso = std::move(stadio);
  for (DetectedEntity& entita : preso) {
    if (da_tenere(occupati, entita)) lista.push_back(std::move(entita));
  }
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
  DetectEntitiesResponse risposta;

  auto regole = detection::da_tabella::scan_da_tabella(testo);
  if (!regole) return std::unexpected(regole.error().testo());
  SpanOccupati occupati;
  // The rules find most of a text's findings: their room is taken once.
  risposta.entities.reserve(regole->size());
  unisci_in(risposta.entities, occupati, std::move(*regole));

  const Vocabolario vocabolario = vocabolario_o_vuoto(applicazione.storage());
  const std::size_t voci_attive = vocabolario.attive().size();
  unisci_in(risposta.entities, occupati, vocabolario.scan(testo));

  DictionaryState& dizionari = applicazione.dizionari();
  DictionarySet insieme;
  dizionari.con_caricati_e_attivi([&insieme](const auto& caricati, const std::vector<std::string>& attivi) {
    for (const auto& [informazioni, dizionario] : caricati) {
      if (std::ranges::find(attivi, informazioni.id) == attivi.end()) continue;
      // A refused copy (an id already in the set) is left out; its id then reads as missing.
      (void)insieme.aggiungi(dizionario);
    }
  });
  for (const std::string_view id : insieme.ids()) risposta.dictionaries_used.emplace_back(id);
  std::vector<std::string> mancanti;
  for (std::string& id : dizionari.attivi()) {
    if (std::ranges::find(risposta.dictionaries_used, id) == risposta.dictionaries_used.end())
      mancanti.push_back(std::move(id));
  }
  unisci_in(risposta.entities, occupati, insieme.scan(testo));

  ProviderNer ner = build_ner_provider(applicazione, limiti);
  if (ner.avviso) {
    risposta.ner_error = std::move(ner.avviso);
  } else if (!ner.provider->is_available()) {
    risposta.ner_error = std::string(NER_NON_ATTIVO);
  } else if (auto nomi = ner.provider->detect(testo)) {
    unisci_in(risposta.entities, occupati, std::move(*nomi));
    risposta.ner_ran = true;
  } else {
    risposta.ner_error = testo_errore_ner(nomi.error());
  }
  risposta.ner_model = ner.provider->model_id();
  risposta.ner_license = ner.provider->license();

  // Propagated names go last, as they come: they overlap nothing by construction.
  std::vector<DetectedEntity> propagati = detection::propagazione::propaga_nomi(testo, risposta.entities);
  risposta.entities.reserve(risposta.entities.size() + propagati.size());
  std::ranges::move(propagati, std::back_inserter(risposta.entities));

  risposta.coverage = copertura::CoperturaScansione{
      .dizionari_usati = risposta.dictionaries_used,
      .dizionari_mancanti = std::move(mancanti),
      .ner_attivo = risposta.ner_ran,
      .ner_modello = risposta.ner_model,
      .voci_vocabolario = voci_attive,
      .impronta_testo = copertura::impronta_testo(testo),
  };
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
  const std::vector<DetectedEntity> entita = std::move(risposta.entities);
  risposta.entities.clear();
  // The other fields through the generic writer, with an empty list of findings, which is the
  // first field: the findings go between its brackets.
  const std::string resto = json::testo_json(risposta);
  constexpr std::string_view APERTURA = R"({"entities":[)";
  if (!resto.starts_with(APERTURA) || resto.size() == APERTURA.size() || resto[APERTURA.size()] != ']')
    invariante_violata("scrivi_json: le trovate non sono il primo campo della risposta");
  // Room of the answer's size (and the room one finding asks for before it is written): a guess
  // that fell short would double it at the end, and the answer of a text dense in findings is many
  // times the text.
  std::size_t dimensione = resto.size() + (entita.empty() ? 0 : entita.size() - 1);
  std::size_t margine = 0;
  for (const DetectedEntity& trovata : entita) {
    // A finding that is not UTF-8 has no size: writing it stops the program, as the tree's writer
    // does.
    dimensione += misura_json(trovata).value_or(0);
    margine = std::max(margine, spazio_json(trovata));
  }
  dimensione += margine;
  std::string testo;
  testo.reserve(dimensione);
  testo += APERTURA;
  for (std::size_t i = 0; i < entita.size(); ++i) {
    if (i > 0) testo += ',';
    accoda_json(testo, entita[i]);
  }
  testo.append(resto, APERTURA.size());
  return testo;
}

Risposta detect_entities(Applicazione& applicazione, Argomenti argomenti) {
  auto risposta = detect_entities(applicazione, argomenti.get<std::string>(0));
  if (!risposta) return std::unexpected(std::move(risposta.error()));
  // The text is let go: the findings hold copies of what they found.
  { const Argomenti finiti = std::move(argomenti); }
#if defined(__GLIBC__)
  // What the scan freed goes back to the system before the answer is written: glibc keeps the
  // scattered blocks of a scan's many small findings for reuse, and the answer's text is as large
  // again as the findings.
  ::malloc_trim(0);
#endif
  return scrivi_json(std::move(*risposta));
}

Esito check_scan_freshness(Applicazione& applicazione, const Argomenti& argomenti) {
  return json::Ordinato(check_scan_freshness(applicazione, argomenti.get<std::string>(0),
                                             argomenti.get<copertura::CoperturaScansione>(1)));
}

}  // namespace mirvessa::desktop
