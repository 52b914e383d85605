/*
 * Looks for personal data left in a text about to go out, and records the texts that pass. The
 * pattern scan, the name recogniser and the user's vocabulary add in turn to one LeakScanResult,
 * each seeing the findings before it; topics and the reread policy then complete the
 * LeakScanSummary. A check that could not be carried out is entered as a blocking finding.
 * scan_leak puts an unblocked text on the approved list or on the one awaiting review, and
 * conferma_revisione_argomenti approves a text from the latter. The summary has two JSON forms,
 * which must stay alike.
 */
#include "desktop/controllo_finale.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "leak_scanner/argomenti.h"
#include "leak_scanner/leak_scanner.h"
#include "shared_types/errore.h"
#include "shared_types/utf8.h"
#include "vocabulary/vocabolario.h"

namespace mirvessa::desktop {

namespace {

using leak_scanner::LeakScanResult;
using leak_scanner::ResidualFinding;
using leak_scanner::Severita;

// The payload of a recogniser error is cut to this many characters on standard error: a
// recogniser that echoes its input must not spill a document there.
constexpr std::size_t MASSIMO_DIAGNOSTICA = 200;

// Gives the error's debug form with its payload cut at a character boundary. Lead bytes are
// counted, so 200 two-byte letters (400 bytes) stay whole, while with 201 the last one's lead
// byte, at index 400, becomes the cut.
std::string diagnostica(const detection::DetectionError& errore) {
  using Tipo = detection::DetectionError::Tipo;
  const std::string& testo = errore.testo();
  std::size_t caratteri = 0;
  std::size_t fine = testo.size();
  for (std::size_t i = 0; i < testo.size(); ++i) {
    if (utf8::continuazione(static_cast<unsigned char>(testo[i]))) continue;
    // The old count is compared, so this holds at the 201st character and `i` is the first byte to
    // drop.
    if (caratteri++ == MASSIMO_DIAGNOSTICA) {
      fine = i;
      break;
    }
  }
  // Nothing was cut, so the original error serves as it is.
  if (fine == testo.size()) return errore.debug();
  std::string corto = testo.substr(0, fine);
  // The error is rebuilt with its own kind around the short text, so that the debug form still
  // names what went wrong.
  switch (errore.tipo()) {
    case Tipo::ProcessSpawnFailed:
      return detection::DetectionError::process_spawn_failed(std::move(corto)).debug();
    case Tipo::InvalidOutput:
      return detection::DetectionError::invalid_output(std::move(corto)).debug();
    case Tipo::SidecarError:
      return detection::DetectionError::sidecar_error(std::move(corto)).debug();
    case Tipo::Timeout:
      break;
  }
  return errore.debug();
}

void incompleto(LeakScanResult& risultato, std::string motivo) {
  risultato.aggiungi(
      {std::string(leak_scanner::KIND_INCOMPLETO), std::move(motivo), {0, 0}, Severita::Blocco});
}

// A hit exactly on the label inside a placeholder's brackets ("PERSONA_1" of "[PERSONA_1]").
bool solo_etichetta(std::string_view testo, std::size_t inizio, std::size_t fine) {
  // The range tests come first: the boundary tests and the iterators below need offsets inside the
  // text.
  if (inizio >= fine || fine > testo.size() || !utf8::confine(testo, inizio) || !utf8::confine(testo, fine)) {
    return false;
  }
  const bool etichetta = std::all_of(
      testo.begin() + static_cast<std::ptrdiff_t>(inizio), testo.begin() + static_cast<std::ptrdiff_t>(fine),
      [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
  // Both neighbours are tested for existence before being read. In "[PERSONA_1]" the label spans
  // 1..10, with the brackets at 0 and 10; the same word without brackets is not excused.
  return etichetta && inizio > 0 && testo[inizio - 1] == '[' && fine < testo.size() && testo[fine] == ']';
}

// Spans are half-open: against a finding at 3..7, a hit at 7..9 only touches and does not count,
// while 6..9 does.
bool sovrappone(const LeakScanResult& risultato, std::size_t inizio, std::size_t fine) {
  return std::any_of(risultato.findings().begin(), risultato.findings().end(),
                     [&](const ResidualFinding& f) { return inizio < f.span.second && f.span.first < fine; });
}

// Adds the names the recogniser finds, as warnings. A warning from the builder or a failed
// detection becomes a blocking entry instead, so that a search which did not happen is not taken
// for one without hits. With no provider, or one not available, and no `avviso`, nothing is added.
void passata_nomi(Applicazione& applicazione, std::string_view testo, const CostruttoreNer& costruttore,
                  LeakScanResult& risultato) {
  ProviderNer ner = costruttore(applicazione);
  if (ner.avviso) {
    fmt::print(stderr, "controllo finale: {}, blocco\n", *ner.avviso);
    incompleto(risultato, *ner.avviso);
    return;
  }
  if (!ner.provider || !ner.provider->is_available()) return;
  auto trovati = ner.provider->detect(testo);
  if (!trovati) {
    fmt::print(stderr, "controllo finale: il NER non ha risposto ({}), blocco\n",
               diagnostica(trovati.error()));
    incompleto(risultato, "");
    return;
  }
  for (DetectedEntity& nome : *trovati) {
    if (solo_etichetta(testo, nome.start, nome.end)) continue;
    // Names accepted earlier in this loop count as well, so of two overlapping names the first
    // stays.
    if (sovrappone(risultato, nome.start, nome.end)) continue;
    risultato.aggiungi({std::string(nome_variante(nome.category)),
                        nome.original_value,
                        {nome.start, nome.end},
                        Severita::Avviso});
    // Moved only after original_value and category have been read for the finding.
    risultato.entities.push_back(std::move(nome));
  }
}

// Adds the user's own terms, all as blocking. It runs after the names so that a term already found
// as a name at the same span is raised to blocking instead of being listed twice.
void passata_vocabolario(std::string_view testo, StorageState& storage, LeakScanResult& risultato) {
  // No key, no path or no file: there is no vocabulary to look for.
  if (storage.key() == nullptr || !storage.vocabulary_path()) return;
  std::error_code errore;
  // Only a certain absence ends the pass. If the test itself fails, `errore` is set and the load
  // below is tried, so a folder that cannot be examined does not pass for a missing vocabulary.
  if (!std::filesystem::exists(*storage.vocabulary_path(), errore) && !errore) return;
  // A file that exists but cannot be read fails closed: its terms were not looked for.
  auto vocabolario = storage.vocabolario();
  if (!vocabolario) {
    std::fputs("controllo finale: vocabolario personale non leggibile, blocco\n", stderr);
    incompleto(risultato, vocabolario.error());
    return;
  }
  for (DetectedEntity& termine : vocabolario->scan(testo)) {
    // A finding on exactly the same span stands for the term once; whatever found it, a term of
    // the user's own vocabulary still in clear blocks.
    const std::vector<ResidualFinding>& findings = risultato.findings();
    // Only an identical span counts, unlike in passata_nomi: a term that merely overlaps a finding
    // gets its own entry. The search starts anew for each term because aggiungi may have grown the
    // list.
    const auto stesso_posto = std::find_if(findings.begin(), findings.end(), [&](const ResidualFinding& f) {
      return f.span.first == termine.start && f.span.second == termine.end;
    });
    if (stesso_posto != findings.end()) {
      risultato.blocca(static_cast<std::size_t>(stesso_posto - findings.begin()));
      continue;
    }
    risultato.aggiungi({std::string(nome_variante(termine.category)),
                        termine.original_value,
                        {termine.start, termine.end},
                        Severita::Blocco});
    risultato.entities.push_back(std::move(termine));
  }
}

ProviderNer provider_del_programma(Applicazione& applicazione) {
  return build_ner_provider(applicazione);
}

}  // namespace

// Builds the summary as a tree. Keys and their order are the same as in scrivi_json, so a field
// added to one belongs in the other.
json::Ordinato to_json(const LeakScanSummary& sommario) {
  // A text dense in data has hundreds of thousands of findings: the array and each finding's
  // object take the room they need at once, not twice it as they would growing.
  constexpr std::size_t CAMPI = 5;
  json::Ordinato findings = json::Ordinato::array();
  findings.get_ref<json::Ordinato::array_t&>().reserve(sommario.findings().size());
  for (const ResidualFinding& f : sommario.findings()) {
    json::Ordinato finding = json::Ordinato::object();
    // Must equal the number of keys set below for the reservation to fit.
    finding.get_ref<json::Ordinato::object_t&>().reserve(CAMPI);
    finding["category"] = f.kind;
    finding["value"] = f.value;
    finding["start"] = f.span.first;
    finding["end"] = f.span.second;
    finding["severity"] = leak_scanner::nome_severita(f.severity);
    findings.push_back(std::move(finding));
  }
  json::Ordinato risultato = json::Ordinato::object();
  risultato["blocked"] = sommario.blocked();
  risultato["risk"] = leak_scanner::nome_severita(sommario.risk());
  risultato["residual_count"] = sommario.residual_count();
  risultato["findings_count"] = sommario.findings_count();
  risultato["findings"] = std::move(findings);
  risultato["argomenti_particolari"] = sommario.argomenti_particolari();
  risultato["revisione_obbligatoria"] = sommario.revisione_obbligatoria();
  // Null when there is no reason, so the key is present either way.
  risultato["motivo_revisione"] =
      sommario.motivo_revisione() ? json::Ordinato(leak_scanner::nome_motivo(*sommario.motivo_revisione()))
                                  : json::Ordinato();
  return risultato;
}

// Writes the same object straight to text, without building the tree, which for a long list of
// findings would hold a second copy of each value.
std::string scrivi_json(const LeakScanSummary& sommario) {
  // Generic over the output, which needs only `byte`, `numero` and `stringa`. Fixed pieces go out
  // as raw bytes; strings go through `stringa`, and its false ends the writing at once.
  const auto scrivi = [&sommario](auto& uscita) {
    uscita.byte(R"({"blocked":)");
    uscita.byte(sommario.blocked() ? "true" : "false");
    uscita.byte(R"(,"risk":)");
    if (!uscita.stringa(leak_scanner::nome_severita(sommario.risk()))) return false;
    uscita.byte(R"(,"residual_count":)");
    uscita.numero(sommario.residual_count());
    uscita.byte(R"(,"findings_count":)");
    uscita.numero(sommario.findings_count());
    uscita.byte(R"(,"findings":[)");
    bool primo = true;
    for (const ResidualFinding& f : sommario.findings()) {
      // The comma belongs to the start of each element after the first, so two findings give
      // [{...},{...}] and none gives [].
      uscita.byte(primo ? R"({"category":)" : R"(,{"category":)");
      primo = false;
      if (!uscita.stringa(f.kind)) return false;
      uscita.byte(R"(,"value":)");
      if (!uscita.stringa(f.value)) return false;
      uscita.byte(R"(,"start":)");
      uscita.numero(f.span.first);
      uscita.byte(R"(,"end":)");
      uscita.numero(f.span.second);
      uscita.byte(R"(,"severity":)");
      if (!uscita.stringa(leak_scanner::nome_severita(f.severity))) return false;
      uscita.byte("}");
    }
    uscita.byte(R"(],"argomenti_particolari":[)");
    // Set again because the topics form an array of their own.
    primo = true;
    for (const std::string& argomento : sommario.argomenti_particolari()) {
      if (!primo) uscita.byte(",");
      primo = false;
      if (!uscita.stringa(argomento)) return false;
    }
    uscita.byte(R"(],"revisione_obbligatoria":)");
    uscita.byte(sommario.revisione_obbligatoria() ? "true" : "false");
    uscita.byte(R"(,"motivo_revisione":)");
    if (sommario.motivo_revisione()) {
      if (!uscita.stringa(leak_scanner::nome_motivo(*sommario.motivo_revisione()))) return false;
    } else {
      uscita.byte("null");
    }
    uscita.byte("}");
    return true;
  };
  auto testo = json::a_misura(scrivi);
  // The tree's writer stops the program on a string that is not UTF-8: so does this one.
  if (!testo) invariante_violata("serializzazione fallita");
  return std::move(*testo);
}

// Uses the program's own recogniser; the other constructor lets the caller supply one.
ControlloFinaleDelProgramma::ControlloFinaleDelProgramma(Applicazione& applicazione)
    : ControlloFinaleDelProgramma(applicazione, provider_del_programma) {}

ControlloFinaleDelProgramma::ControlloFinaleDelProgramma(Applicazione& applicazione,
                                                         CostruttoreNer costruttore)
    : applicazione_(applicazione), costruttore_(std::move(costruttore)) {}

// Runs the passes and returns the summary without approving anything; that is left to scan_leak.
// The order matters: names are dropped where the first scan already found something, and
// vocabulary terms are compared with both.
LeakScanSummary ControlloFinaleDelProgramma::scan_leak_interno(std::string_view testo) {
  StorageState& storage = applicazione_.storage();
  LeakScanResult risultato = leak_scanner::scan_before_export(testo);
  passata_nomi(applicazione_, testo, costruttore_, risultato);
  passata_vocabolario(testo, storage, risultato);
  std::vector<std::string> argomenti = leak_scanner::argomenti::argomenti_particolari(testo);
  // Read at each scan, so a changed policy applies from the next one.
  const bool quando_serve = in_vigore(storage);
  return LeakScanSummary(std::move(risultato), std::move(argomenti), quando_serve);
}

// Scans, then lists the text by outcome: blocked goes nowhere, review required goes to
// in_revisione, the rest to approvati.
LeakScanSummary scan_leak(Applicazione& applicazione, std::string_view testo,
                          const CostruttoreNer& costruttore) {
  LeakScanSummary sommario = ControlloFinaleDelProgramma(applicazione, costruttore).scan_leak_interno(testo);
  if (!sommario.blocked()) {
    Approvati& lista =
        sommario.revisione_obbligatoria() ? applicazione.ai().in_revisione() : applicazione.ai().approvati();
    lista.approva(testo);
  }
  return sommario;
}

LeakScanSummary scan_leak(Applicazione& applicazione, std::string_view testo) {
  return scan_leak(applicazione, testo, provider_del_programma);
}

// Approves a text only if scan_leak had put it among those awaiting review; otherwise nothing is
// approved or logged. The topics are worked out afresh from the text and returned in both cases,
// so the return value does not tell whether the approval took place.
std::vector<std::string> conferma_revisione_argomenti(Applicazione& applicazione, std::string_view testo) {
  std::vector<std::string> argomenti = leak_scanner::argomenti::argomenti_particolari(testo);
  if (!applicazione.ai().in_revisione().e_approvato(testo)) return argomenti;
  applicazione.ai().approvati().approva(testo);
  // The approval already stands at this point: a missing register or a failed write is reported on
  // standard error and does not undo it.
  const bool aperto = applicazione.sessioni().con_registro([&argomenti](RegistroAudit& registro) {
    auto scritto = registro.scrivi(EventoAudit::RevisioneArgomentiConfermata, "-", argomenti, std::nullopt);
    if (!scritto) fmt::print(stderr, "registro di audit non scritto: {}\n", scritto.error());
  });
  if (!aperto) std::fputs("revisione confermata ma registro di audit non disponibile\n", stderr);
  return argomenti;
}

// True only when the store is open and its policy can be read and is QuandoServe; no store or an
// unreadable policy counts as not in force.
bool in_vigore(StorageState& storage) {
  return storage.con_store([](storage::DocumentStore* store) {
    if (store == nullptr) return false;
    const auto politica = store->politica_rilettura();
    return politica && *politica == storage::PoliticaRilettura::QuandoServe;
  });
}

}  // namespace mirvessa::desktop
