#include "desktop/controllo_finale.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "leak_scanner/argomenti.h"
#include "leak_scanner/leak_scanner.h"
#include "shared_types/utf8.h"
#include "vocabulary/vocabolario.h"

namespace mirvessa::desktop {

namespace {

using leak_scanner::LeakScanResult;
using leak_scanner::ResidualFinding;
using leak_scanner::SEVERITA_AVVISO;
using leak_scanner::SEVERITA_BLOCCO;

// The payload of a recogniser error is cut to this many characters on standard error: a
// recogniser that echoes its input must not spill a document there.
constexpr std::size_t MASSIMO_DIAGNOSTICA = 200;

std::string_view nome_severita(std::uint8_t severita) {
  if (severita == 0) return "Basso";
  if (severita == 1) return "Medio";
  return "Alto";
}

std::string diagnostica(const detection::DetectionError& errore) {
  using Tipo = detection::DetectionError::Tipo;
  const std::string& testo = errore.testo();
  std::size_t caratteri = 0;
  std::size_t fine = testo.size();
  for (std::size_t i = 0; i < testo.size(); ++i) {
    if (utf8::continuazione(static_cast<unsigned char>(testo[i]))) continue;
    if (caratteri++ == MASSIMO_DIAGNOSTICA) {
      fine = i;
      break;
    }
  }
  if (fine == testo.size()) return errore.debug();
  std::string corto = testo.substr(0, fine);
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

void registra(LeakScanResult& risultato, std::string kind, std::string value, std::size_t inizio,
              std::size_t fine, std::uint8_t severita) {
  risultato.findings.push_back({std::move(kind), std::move(value), {inizio, fine}, severita});
  risultato.max_severity = std::max(risultato.max_severity, severita);
  risultato.blocking = risultato.max_severity == SEVERITA_BLOCCO;
}

void incompleto(LeakScanResult& risultato, std::string motivo) {
  registra(risultato, std::string(leak_scanner::KIND_INCOMPLETO), std::move(motivo), 0, 0, SEVERITA_BLOCCO);
}

// A hit exactly on the label inside a placeholder's brackets ("PERSONA_1" of "[PERSONA_1]").
bool solo_etichetta(std::string_view testo, std::size_t inizio, std::size_t fine) {
  if (inizio >= fine || fine > testo.size() || !utf8::confine(testo, inizio) || !utf8::confine(testo, fine)) {
    return false;
  }
  const bool etichetta = std::all_of(
      testo.begin() + static_cast<std::ptrdiff_t>(inizio), testo.begin() + static_cast<std::ptrdiff_t>(fine),
      [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; });
  return etichetta && inizio > 0 && testo[inizio - 1] == '[' && fine < testo.size() && testo[fine] == ']';
}

bool sovrappone(const LeakScanResult& risultato, std::size_t inizio, std::size_t fine) {
  return std::any_of(risultato.findings.begin(), risultato.findings.end(),
                     [&](const ResidualFinding& f) { return inizio < f.span.second && f.span.first < fine; });
}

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
    if (sovrappone(risultato, nome.start, nome.end)) continue;
    registra(risultato, std::string(nome_variante(nome.category)), nome.original_value, nome.start, nome.end,
             SEVERITA_AVVISO);
    risultato.entities.push_back(std::move(nome));
  }
}

void passata_vocabolario(std::string_view testo, StorageState& storage, LeakScanResult& risultato) {
  // No key, no path or no file: there is no vocabulary to look for.
  if (storage.key() == nullptr || !storage.vocabulary_path()) return;
  std::error_code errore;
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
    const auto stesso_posto =
        std::find_if(risultato.findings.begin(), risultato.findings.end(), [&](const ResidualFinding& f) {
          return f.span.first == termine.start && f.span.second == termine.end;
        });
    if (stesso_posto != risultato.findings.end()) {
      stesso_posto->severity = SEVERITA_BLOCCO;
      risultato.max_severity = SEVERITA_BLOCCO;
      risultato.blocking = true;
      continue;
    }
    registra(risultato, std::string(nome_variante(termine.category)), termine.original_value, termine.start,
             termine.end, SEVERITA_BLOCCO);
    risultato.entities.push_back(std::move(termine));
  }
}

std::optional<MotivoRevisione> motivo(const LeakScanResult& risultato, bool argomenti, bool quando_serve) {
  if (risultato.blocking || risultato.max_severity > SEVERITA_AVVISO) return std::nullopt;
  if (argomenti) return MotivoRevisione::Argomenti;
  if (!quando_serve) return MotivoRevisione::Politica;
  if (risultato.max_severity == SEVERITA_AVVISO) return MotivoRevisione::RischioMedio;
  return std::nullopt;
}

ProviderNer provider_del_programma(Applicazione& applicazione) {
  return build_ner_provider(applicazione);
}

}  // namespace

std::string_view nome_motivo(MotivoRevisione motivo) {
  switch (motivo) {
    case MotivoRevisione::Argomenti:
      return "argomenti";
    case MotivoRevisione::Politica:
      return "politica";
    case MotivoRevisione::RischioMedio:
      break;
  }
  return "rischio_medio";
}

json::Ordinato to_json(const LeakScanSummary& sommario) {
  json::Ordinato findings = json::Ordinato::array();
  for (const LeakFindingSummary& f : sommario.findings) {
    findings.push_back({{"category", f.category},
                        {"value", f.value},
                        {"start", f.start},
                        {"end", f.end},
                        {"severity", f.severity}});
  }
  json::Ordinato risultato = json::Ordinato::object();
  risultato["blocked"] = sommario.blocked;
  risultato["risk"] = sommario.risk;
  risultato["residual_count"] = sommario.residual_count;
  risultato["findings_count"] = sommario.findings_count;
  risultato["findings"] = std::move(findings);
  risultato["argomenti_particolari"] = sommario.argomenti_particolari;
  risultato["revisione_obbligatoria"] = sommario.revisione_obbligatoria;
  risultato["motivo_revisione"] =
      sommario.motivo_revisione ? json::Ordinato(nome_motivo(*sommario.motivo_revisione)) : json::Ordinato();
  return risultato;
}

LeakScanSummary scan_leak_interno(Applicazione& applicazione, std::string_view testo, StorageState& storage,
                                  const CostruttoreNer& costruttore) {
  LeakScanResult risultato = leak_scanner::scan_before_export(testo);
  passata_nomi(applicazione, testo, costruttore, risultato);
  passata_vocabolario(testo, storage, risultato);

  LeakScanSummary sommario;
  sommario.risk = nome_severita(risultato.max_severity);
  for (ResidualFinding& f : risultato.findings) {
    sommario.findings.push_back({std::move(f.kind), std::move(f.value), f.span.first, f.span.second,
                                 std::string(nome_severita(f.severity))});
  }
  sommario.argomenti_particolari = leak_scanner::argomenti::argomenti_particolari(testo);
  sommario.motivo_revisione = motivo(risultato, !sommario.argomenti_particolari.empty(), in_vigore(storage));
  sommario.blocked = risultato.blocking;
  sommario.residual_count = risultato.entities.size();
  sommario.findings_count = sommario.findings.size();
  sommario.revisione_obbligatoria = sommario.motivo_revisione.has_value();
  return sommario;
}

LeakScanSummary scan_leak_interno(Applicazione& applicazione, std::string_view testo, StorageState& storage) {
  return scan_leak_interno(applicazione, testo, storage, provider_del_programma);
}

LeakScanSummary scan_leak(Applicazione& applicazione, std::string_view testo,
                          const CostruttoreNer& costruttore) {
  LeakScanSummary sommario = scan_leak_interno(applicazione, testo, applicazione.storage(), costruttore);
  if (!sommario.blocked) {
    Approvati& lista =
        sommario.revisione_obbligatoria ? applicazione.ai().in_revisione() : applicazione.ai().approvati();
    lista.approva(testo);
  }
  return sommario;
}

LeakScanSummary scan_leak(Applicazione& applicazione, std::string_view testo) {
  return scan_leak(applicazione, testo, provider_del_programma);
}

std::vector<std::string> conferma_revisione_argomenti(Applicazione& applicazione, std::string_view testo) {
  std::vector<std::string> argomenti = leak_scanner::argomenti::argomenti_particolari(testo);
  if (!applicazione.ai().in_revisione().e_approvato(testo)) return argomenti;
  applicazione.ai().approvati().approva(testo);
  const bool aperto = applicazione.sessioni().con_registro([&argomenti](RegistroAudit& registro) {
    auto scritto = registro.scrivi(EventoAudit::RevisioneArgomentiConfermata, "-", argomenti, std::nullopt);
    if (!scritto) fmt::print(stderr, "registro di audit non scritto: {}\n", scritto.error());
  });
  if (!aperto) std::fputs("revisione confermata ma registro di audit non disponibile\n", stderr);
  return argomenti;
}

EsitoControlloFinale ControlloFinaleDelProgramma::scan_leak_interno(Applicazione& applicazione,
                                                                    std::string_view testo,
                                                                    StorageState& storage) {
  LeakScanSummary sommario = desktop::scan_leak_interno(applicazione, testo, storage);
  return {sommario.blocked, std::move(sommario.risk), sommario.residual_count,
          std::move(sommario.argomenti_particolari), sommario.revisione_obbligatoria};
}

bool in_vigore(StorageState& storage) {
  return storage.con_store([](storage::DocumentStore* store) {
    if (store == nullptr) return false;
    const auto politica = store->politica_rilettura();
    return politica && *politica == storage::PoliticaRilettura::QuandoServe;
  });
}

}  // namespace mirvessa::desktop
