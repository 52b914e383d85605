#include "documents/pdf.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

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
constexpr std::string_view LIMITE_DEL_DOCUMENTO =
    "le pagine precedenti hanno raggiunto il limite di contenuto che si legge in un documento";
constexpr std::string_view DOVE_ALBERO = "elenco delle pagine";
constexpr std::string_view ALBERO_DANNEGGIATO =
    "l'elenco delle pagine del documento è danneggiato: le pagine che non vi compaiono non sono state lette";

bool stringa_non_vuota(const Valore& valore) {
  return valore.tipo == Valore::Tipo::stringa && !valore.byte.empty();
}

// A page shows text only through these operators with a non-empty string: writers often open an
// empty text object on a scanned page, which must not hide the scan from OCR.
bool mostra_testo(const Operazione& operazione) {
  const std::string_view o = operazione.operatore;
  if (o != "Tj" && o != "TJ" && o != "'" && o != "\"") return false;
  for (const Operando& operando : operazione.operandi) {
    if (stringa_non_vuota(operando)) return true;
    if (std::any_of(operando.elementi.begin(), operando.elementi.end(), stringa_non_vuota)) return true;
  }
  return false;
}

// What a page's content gives: nullopt when it shows text, else the gap's kind and reason.
using EsitoPagina = std::optional<std::pair<TipoLacuna, std::string_view>>;

EsitoPagina esito_della_pagina(Pagine& elenco, std::size_t indice) {
  const std::string* testo = elenco.contenuto(indice);
  if (testo == nullptr) {
    return std::pair(TipoLacuna::parte_illegibile,
                     elenco.oltre_il_limite_del_documento() ? LIMITE_DEL_DOCUMENTO : CONTENUTO_ILLEGGIBILE);
  }
  bool con_testo = false;
  const bool analizzata = elenco.per_ogni_operazione(*testo, [&](const Operazione& operazione) {
    con_testo = mostra_testo(operazione);
    return !con_testo;
  });
  if (!analizzata) return std::pair(TipoLacuna::parte_illegibile, FORMA_SCONOSCIUTA);
  if (!con_testo) return std::pair(TipoLacuna::pagina_solo_immagine, SOLO_IMMAGINE);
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

// All pages' text joined by line feeds, leaving out the pages in `saltate` (0-based); a page that
// shows the same as an earlier one gets that page's text without being read again. Copies that
// would take the text past LIMITE_CONTENUTO_DOCUMENTO are left out and listed in `tagliate`. The
// error is a diagnostic.
std::expected<std::string, std::string> estrai_testo(const std::filesystem::path& percorso,
                                                     const std::vector<bool>& saltate,
                                                     const std::vector<std::optional<std::size_t>>& uguale_a,
                                                     std::vector<std::size_t>& tagliate) {
  silenzia_poppler();
  try {
    std::unique_ptr<poppler::document> documento(
        poppler::document::load_from_file(percorso.string(), "", ""));
    if (!documento) return std::unexpected("il lettore di testo non apre il file");
    if (documento->is_locked()) return std::unexpected("il file è cifrato");
    const auto numero_pagine = static_cast<std::size_t>(std::max(documento->pages(), 0));
    // The texts of the pages that later pages repeat.
    std::vector<bool> ripetute(numero_pagine, false);
    for (std::size_t i = 0; i < std::min(numero_pagine, uguale_a.size()); ++i) {
      if (uguale_a[i] && *uguale_a[i] < numero_pagine) ripetute[*uguale_a[i]] = true;
    }
    std::map<std::size_t, std::string> testi_ripetuti;
    std::string testo;
    for (std::size_t i = 0; i < numero_pagine; ++i) {
      if (i > 0) testo += '\n';
      if (i < saltate.size() && saltate[i]) continue;
      const std::optional<std::size_t> originale = i < uguale_a.size() ? uguale_a[i] : std::nullopt;
      if (originale && *originale < i) {
        const auto trovato = testi_ripetuti.find(*originale);
        if (trovato == testi_ripetuti.end()) continue;  // the first page was not read either
        if (testo.size() + trovato->second.size() > LIMITE_CONTENUTO_DOCUMENTO) {
          tagliate.push_back(i);
          continue;
        }
        testo += trovato->second;
        continue;
      }
      std::unique_ptr<poppler::page> pagina(documento->create_page(static_cast<int>(i)));
      if (!pagina) continue;
      const poppler::byte_array utf8 = pagina->text().to_utf8();
      testo.append(utf8.data(), utf8.size());
      if (ripetute[i]) testi_ripetuti.emplace(i, std::string(utf8.data(), utf8.size()));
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

struct PagineLette {
  std::vector<Lacuna> lacune;
  std::size_t numero = 0;
  // For each page, an earlier page that shows the same (the same content, resources and box).
  std::vector<std::optional<std::size_t>> uguale_a;
};

// The gaps of the pages in page order, then the gap of a page tree that could not be read whole.
// A content shared by several pages is walked once and its outcome holds for all of them.
PagineLette lacune_e_pagine(QPDF& documento) {
  PagineLette lette;
  Pagine elenco(documento);
  lette.numero = elenco.numero();
  std::map<std::string, EsitoPagina> per_contenuto;
  std::map<std::string, std::size_t> per_pagina;
  for (std::size_t i = 0; i < lette.numero; ++i) {
    const std::string chiave = elenco.chiave_contenuto(i);
    const auto trovato = chiave.empty() ? per_contenuto.end() : per_contenuto.find(chiave);
    EsitoPagina esito;
    if (trovato != per_contenuto.end()) {
      esito = trovato->second;
    } else {
      esito = esito_della_pagina(elenco, i);
      // A page cut by the document's limit is not a property of its content.
      if (!chiave.empty() && !elenco.oltre_il_limite_del_documento()) per_contenuto.emplace(chiave, esito);
    }
    if (esito)
      lette.lacune.push_back({esito->first, fmt::format("pagina {}", i + 1), std::string(esito->second)});
    const std::string pagina = elenco.chiave_pagina(i);
    std::optional<std::size_t> uguale;
    if (!pagina.empty()) {
      const auto [prima, nuova] = per_pagina.emplace(pagina, i);
      if (!nuova) uguale = prima->second;
    }
    lette.uguale_a.push_back(uguale);
  }
  if (!elenco.complete()) {
    lette.lacune.push_back(
        {TipoLacuna::parte_illegibile, std::string(DOVE_ALBERO), std::string(ALBERO_DANNEGGIATO)});
  }
  return lette;
}

bool della_pagina(const Lacuna& lacuna) {
  return lacuna.dove.starts_with("pagina ");
}

// Pages whose content passed the cap: the extractor would inflate them whole.
std::vector<bool> pagine_oltre_limite(const std::vector<Lacuna>& lacune, std::size_t numero_pagine) {
  std::vector<bool> saltate(numero_pagine, false);
  for (const Lacuna& lacuna : lacune) {
    if (lacuna.tipo != TipoLacuna::parte_illegibile ||
        (lacuna.motivo != CONTENUTO_ILLEGGIBILE && lacuna.motivo != LIMITE_DEL_DOCUMENTO)) {
      continue;
    }
    const std::size_t numero = std::stoul(lacuna.dove.substr(std::string_view("pagina ").size()));
    if (numero >= 1 && numero <= numero_pagine) saltate[numero - 1] = true;
  }
  return saltate;
}

}  // namespace

std::vector<Lacuna> pagine_senza_testo(QPDF& documento) {
  return lacune_e_pagine(documento).lacune;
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
  std::vector<std::optional<std::size_t>> uguale_a;
  if (con_modello) {
    avvisi.clear();
    for (const auto& pagina : redazione::pagine_con_testo_coperto(modello.qpdf())) {
      avvisi.push_back(pdf::avviso_redazione(pagina));
    }
    blocco = metadati::blocco(metadati::INTESTAZIONE_DOCUMENTO,
                              metadati::da_pdf(pdf::ModelloQpdf(modello.qpdf())));
    pdf::PagineLette lette = pdf::lacune_e_pagine(modello.qpdf());
    lacune = std::move(lette.lacune);
    numero_pagine = lette.numero;
    uguale_a = std::move(lette.uguale_a);
  }

  std::vector<std::size_t> tagliate;
  const auto estratto =
      pdf::estrai_testo(percorso, pdf::pagine_oltre_limite(lacune, numero_pagine), uguale_a, tagliate);
  if (!tagliate.empty()) {
    for (const std::size_t pagina : tagliate) {
      lacune.push_back({TipoLacuna::parte_illegibile, fmt::format("pagina {}", pagina + 1),
                        std::string(pdf::LIMITE_DEL_DOCUMENTO)});
    }
    std::ranges::stable_sort(lacune, {}, [](const Lacuna& lacuna) {
      return pdf::della_pagina(lacuna) ? std::stoul(lacuna.dove.substr(std::string_view("pagina ").size()))
                                       : std::numeric_limits<unsigned long>::max();
    });
  }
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
      pdf::PagineLette lette = pdf::lacune_e_pagine(da_file.qpdf());
      lacune = std::move(lette.lacune);
      numero_pagine = lette.numero;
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
