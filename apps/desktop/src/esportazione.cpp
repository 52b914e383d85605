#include "desktop/esportazione.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "desktop/destinazioni.h"

namespace mirvessa::desktop {

namespace {

// The refusal for a text the final check has not cleared, or none.
std::optional<std::string> rifiuto(const leak_scanner::LeakScanSummary& esito, AiState& ai,
                                   std::string_view testo) {
  if (esito.blocked()) {
    return fmt::format(
        "Esportazione impedita: il controllo finale ha trovato {} dati sensibili ancora presenti nel testo "
        "protetto (rischio {}). Risolverli prima di esportare.",
        esito.residual_count(), leak_scanner::nome_severita(esito.risk()));
  }
  if (esito.revisione_obbligatoria() && !ai.approvati().e_approvato(testo)) {
    if (!esito.argomenti_particolari().empty()) {
      return fmt::format(
          "Esportazione impedita: il testo protetto parla ancora di {}. Rileggilo e conferma la revisione "
          "prima di esportare.",
          fmt::join(esito.argomenti_particolari(), ", "));
    }
    return std::string(
        "Esportazione impedita: il testo protetto va riletto prima di uscire (il riconoscimento automatico "
        "può non vedere tutto). Rileggilo e conferma la revisione prima di esportare.");
  }
  return std::nullopt;
}

}  // namespace

std::optional<export_::FormatoDocumento> formato_documento(std::string_view nome) {
  if (nome == FORMATO_PDF) return export_::FormatoDocumento::Pdf;
  if (nome == FORMATO_DOCX) return export_::FormatoDocumento::Docx;
  return std::nullopt;
}

Esito export_document(Applicazione& applicazione, ControlloFinale& controllo,
                      ScrittoriEsportazione& scrittori, std::string_view testo, std::string_view titolo,
                      std::string_view formato, const std::filesystem::path& percorso) {
  // The program's own files are never the destination, whatever the text.
  if (auto causa = destinazione_riservata(cartelle_riservate(applicazione), percorso))
    return std::unexpected(fmt::format("Esportazione non riuscita: {}", *causa));
  AiState& ai = applicazione.ai();
  // An answer restored in this run was made by the program itself and carries the restored data
  // by design: checking it again would only ever block it.
  if (!ai.ripristinati().e_approvato(testo)) {
    if (auto motivo = rifiuto(controllo.scan_leak_interno(testo), ai, testo))
      return std::unexpected(std::move(*motivo));
  }

  std::expected<void, std::string> scritto;
  if (const auto documento = formato_documento(formato)) {
    scritto = scrittori.esporta(titolo, testo, *documento, percorso);
  } else if (formato == FORMATO_TESTO) {
    scritto = scrittori.esporta_testo(testo, percorso);
  } else {
    return std::unexpected(fmt::format("Formato di esportazione non riconosciuto: {}", formato));
  }
  if (!scritto) return std::unexpected(std::move(scritto.error()));
  return json::Ordinato(nullptr);
}

}  // namespace mirvessa::desktop
