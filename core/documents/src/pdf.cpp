#include "documents/pdf.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "documents/metadati.h"
#include "documents/redazione.h"
#include "lettori.h"
#include "modello_pdf.h"
#include "shared_types/unicode.h"

namespace mirvessa::documents {

namespace pdf {

namespace {

constexpr std::string_view CONTENUTO_ILLEGGIBILE = "il contenuto della pagina non si è lasciato leggere";
constexpr std::string_view FORMA_SCONOSCIUTA =
    "le istruzioni di questa pagina usano una forma che non so leggere";
constexpr std::string_view SOLO_IMMAGINE = "questa pagina è un'immagine e non contiene testo da estrarre";
constexpr std::string_view DOVE_ALBERO = "elenco delle pagine";
constexpr std::string_view ALBERO_DANNEGGIATO =
    "l'elenco delle pagine del documento è danneggiato: le pagine che non vi compaiono non sono state lette";

bool stringa_non_vuota(const Valore& valore) {
  return valore.tipo == Valore::Tipo::stringa && !valore.byte.empty();
}

// A page shows text only through these operators with a non-empty string: writers often open an
// empty text object on a scanned page, which must not hide the scan from OCR.
bool mostra_testo(const Operazione& operazione) {
  if (!operazione.leggibile) return false;
  const std::string_view o = operazione.operatore;
  if (o != "Tj" && o != "TJ" && o != "'" && o != "\"") return false;
  for (const Operando& operando : operazione.operandi) {
    if (stringa_non_vuota(operando)) return true;
    if (std::any_of(operando.elementi.begin(), operando.elementi.end(), stringa_non_vuota)) return true;
  }
  return false;
}

// The gap of page `indice` (from 0), nullopt when it shows text.
std::optional<Lacuna> lacuna_della_pagina(Pagine& elenco, std::size_t indice) {
  const std::string dove = fmt::format("pagina {}", indice + 1);
  const auto testo = elenco.contenuto(indice);
  if (!testo) return Lacuna{TipoLacuna::parte_illegibile, dove, std::string(CONTENUTO_ILLEGGIBILE)};
  bool con_testo = false;
  const bool analizzata = elenco.per_ogni_operazione(*testo, [&](const Operazione& operazione) {
    con_testo = mostra_testo(operazione);
    return !con_testo;
  });
  if (!analizzata) return Lacuna{TipoLacuna::parte_illegibile, dove, std::string(FORMA_SCONOSCIUTA)};
  if (!con_testo) return Lacuna{TipoLacuna::pagina_solo_immagine, dove, std::string(SOLO_IMMAGINE)};
  return std::nullopt;
}

// The metadata lookups over the object model.
class ModelloQpdf : public metadati::ModelloPdf {
 public:
  explicit ModelloQpdf(QPDF& documento) : documento_(documento) {}

  std::optional<std::string> stringa_info(std::string_view chiave) const override {
    return pdf::stringa_info(documento_, chiave);
  }
  // One byte past the limit is enough to know the packet is not read.
  std::optional<std::string> flusso_metadati() const override {
    return pdf::flusso_metadati(documento_, metadati::LIMITE_XMP);
  }

 private:
  QPDF& documento_;
};

// A file the object model cannot open with the empty password is protected, and so is one it
// cannot open at all that names an encryption dictionary.
EsitoCaricamento carica_modello(Documento& documento, std::string_view byte) {
  const EsitoCaricamento esito = documento.da_memoria(byte);
  if (esito != EsitoCaricamento::fallito) return esito;
  return byte.find("/Encrypt") != std::string_view::npos ? EsitoCaricamento::password
                                                         : EsitoCaricamento::fallito;
}

void silenzia_poppler() {
  static std::once_flag fatto;
  std::call_once(fatto, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

// All pages' text joined by line feeds, leaving out the pages in `saltate` (0-based); the error is
// a diagnostic.
std::expected<std::string, std::string> estrai_testo(const std::filesystem::path& percorso,
                                                     const std::vector<bool>& saltate) {
  silenzia_poppler();
  try {
    std::unique_ptr<poppler::document> documento(
        poppler::document::load_from_file(percorso.string(), "", ""));
    if (!documento) return std::unexpected("il lettore di testo non apre il file");
    if (documento->is_locked()) return std::unexpected("il file è cifrato");
    std::string testo;
    const int numero_pagine = documento->pages();
    for (int i = 0; i < numero_pagine; ++i) {
      if (i > 0) testo += '\n';
      if (static_cast<std::size_t>(i) < saltate.size() && saltate[static_cast<std::size_t>(i)]) continue;
      std::unique_ptr<poppler::page> pagina(documento->create_page(i));
      if (!pagina) continue;
      const poppler::byte_array utf8 = pagina->text().to_utf8();
      testo.append(utf8.data(), utf8.size());
    }
    return testo;
  } catch (const std::exception& errore) {
    return std::unexpected(std::string(errore.what()));
  }
}

Avviso avviso_redazione(const redazione::PaginaSospetta& pagina) {
  return {
      TipoAvviso::redazione_grafica_non_sicura, fmt::format("pagina {}", pagina.pagina),
      fmt::format("Pagina {}: {} frammento/i di testo si trovano sotto un'area opaca scura (riquadro nero). "
                  "Il testo è stato estratto e verrà protetto, ma il file PDF ORIGINALE non è sicuro da "
                  "condividere: il riquadro nero copre il testo alla vista senza rimuoverlo, e basta "
                  "selezionarlo e copiarlo per leggerlo.",
                  pagina.pagina, pagina.frammenti)};
}

// The gaps of the pages in page order, then the gap of a page tree that could not be read whole.
std::vector<Lacuna> lacune_e_pagine(QPDF& documento, std::size_t& numero_pagine) {
  std::vector<Lacuna> lacune;
  Pagine elenco(documento);
  numero_pagine = elenco.numero();
  for (std::size_t i = 0; i < numero_pagine; ++i) {
    if (auto lacuna = lacuna_della_pagina(elenco, i)) lacune.push_back(std::move(*lacuna));
  }
  if (!elenco.complete()) {
    lacune.push_back(
        {TipoLacuna::parte_illegibile, std::string(DOVE_ALBERO), std::string(ALBERO_DANNEGGIATO)});
  }
  return lacune;
}

bool della_pagina(const Lacuna& lacuna) {
  return lacuna.dove.starts_with("pagina ");
}

// Pages whose content passed the cap: the extractor would inflate them whole.
std::vector<bool> pagine_oltre_limite(const std::vector<Lacuna>& lacune, std::size_t numero_pagine) {
  std::vector<bool> saltate(numero_pagine, false);
  for (const Lacuna& lacuna : lacune) {
    if (lacuna.tipo != TipoLacuna::parte_illegibile || lacuna.motivo != CONTENUTO_ILLEGGIBILE) continue;
    const std::size_t numero = std::stoul(lacuna.dove.substr(std::string_view("pagina ").size()));
    if (numero >= 1 && numero <= numero_pagine) saltate[numero - 1] = true;
  }
  return saltate;
}

}  // namespace

std::vector<Lacuna> pagine_senza_testo(QPDF& documento) {
  std::size_t numero_pagine = 0;
  return lacune_e_pagine(documento, numero_pagine);
}

}  // namespace pdf

Esito carica_pdf(std::string_view byte, const std::filesystem::path& percorso) {
  pdf::Documento modello;
  const auto esito_modello = pdf::carica_modello(modello, byte);
  if (esito_modello == pdf::EsitoCaricamento::password)
    return std::unexpected(DocumentError::password_protected());
  const bool con_modello = esito_modello == pdf::EsitoCaricamento::caricato;

  std::vector<Avviso> avvisi;
  std::optional<std::string> blocco;
  std::vector<Lacuna> lacune;
  std::size_t numero_pagine = 0;
  if (con_modello) {
    avvisi.clear();
    for (const auto& pagina : redazione::pagine_con_testo_coperto(modello.qpdf())) {
      avvisi.push_back(pdf::avviso_redazione(pagina));
    }
    blocco = metadati::blocco(metadati::INTESTAZIONE_DOCUMENTO,
                              metadati::da_pdf(pdf::ModelloQpdf(modello.qpdf())));
    lacune = pdf::lacune_e_pagine(modello.qpdf(), numero_pagine);
  }

  const auto estratto = pdf::estrai_testo(percorso, pdf::pagine_oltre_limite(lacune, numero_pagine));
  const std::string_view testo = estratto ? unicode::senza_spazi_ai_bordi(*estratto) : std::string_view();

  if (!testo.empty()) {
    LoadedDocument documento;
    documento.text = std::string(testo);
    if (con_modello) {
      metadati::accoda(documento.text, blocco);
      documento.avvisi = std::move(avvisi);
    } else {
      // A second model only counts the pages and finds their gaps; it gives no warnings and no block.
      pdf::Documento da_file;
      std::string errore;
      if (!da_file.da_file(percorso.string(), errore)) {
        return std::unexpected(DocumentError::cannot_open(errore));
      }
      lacune = pdf::lacune_e_pagine(da_file.qpdf(), numero_pagine);
    }
    documento.copertura = Copertura::da(std::move(lacune));
    documento.pages = numero_pagine;
    documento.pages_estimated = false;
    documento.format = DocumentFormat::Pdf;
    return documento;
  }

  // No text: a document made only of page images still gives its properties, with every page a gap.
  const auto lacune_di_pagina = static_cast<std::size_t>(std::ranges::count_if(lacune, pdf::della_pagina));
  if (con_modello && blocco && numero_pagine > 0 && lacune_di_pagina == numero_pagine) {
    LoadedDocument documento;
    documento.text = *blocco;
    documento.avvisi = std::move(avvisi);
    documento.copertura = Copertura::da(std::move(lacune));
    documento.pages = numero_pagine;
    documento.pages_estimated = false;
    documento.format = DocumentFormat::Pdf;
    return documento;
  }
  // What was found unread goes with the error, for the reading by OCR that may follow; a page that
  // could not be read makes the file unreadable rather than without text.
  std::erase_if(lacune, [](const Lacuna& lacuna) { return lacuna.tipo == TipoLacuna::pagina_solo_immagine; });
  if (!estratto) {
    return std::unexpected(
        DocumentError::unreadable(
            fmt::format("{} (potrebbe essere un PDF scansionato senza testo)", estratto.error()))
            .con_lacune(std::move(lacune)));
  }
  if (!lacune.empty()) {
    return std::unexpected(
        DocumentError::unreadable("nessun testo nelle parti leggibili").con_lacune(std::move(lacune)));
  }
  return std::unexpected(DocumentError::no_text());
}

}  // namespace mirvessa::documents
