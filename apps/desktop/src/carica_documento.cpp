#include "desktop/carica_documento.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <limits>
#include <map>

#include "documents/decodifica.h"
#include "documents/immagini.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::desktop {

namespace {

using documents::Copertura;
using documents::Lacuna;
using documents::LoadedDocument;
using documents::TipoLacuna;

constexpr std::string_view RISORSE_NON_LETTE = "le risorse di questa pagina non si sono lasciate leggere";

bool vuoto(std::string_view testo) {
  return unicode::senza_spazi_ai_bordi(testo).empty();
}

// The answer of load_document; the coverage and the notices in the document reader's own form.
struct DocumentoCaricato {
  std::string text;
  std::string file_name;
  std::string format;
  std::uint64_t pages = 0;
  std::string percorso;
  bool da_ocr = false;
  bool pages_estimated = false;
  json::Ordinato copertura;
  json::Ordinato avvisi;
};

constexpr auto campi_json(json::Di<DocumentoCaricato>) {
  using D = DocumentoCaricato;
  return json::tabella<D>("struct DocumentoCaricato", json::campo("text", &D::text),
                          json::campo("file_name", &D::file_name), json::campo("format", &D::format),
                          json::campo("pages", &D::pages), json::campo("percorso", &D::percorso),
                          json::campo("da_ocr", &D::da_ocr),
                          json::campo("pages_estimated", &D::pages_estimated),
                          json::campo("copertura", &D::copertura), json::campo("avvisi", &D::avvisi));
}

json::Ordinato risposta(std::string testo, const std::string& percorso, std::string_view formato,
                        std::uint64_t pagine, bool da_ocr, bool stimate, const Copertura& copertura,
                        const std::vector<documents::Avviso>& avvisi) {
  json::Ordinato elenco = json::Ordinato::array();
  for (const auto& avviso : avvisi) elenco.push_back(documents::to_json(avviso));
  return json::a_json(DocumentoCaricato{.text = std::move(testo),
                                        .file_name = nome_file(percorso),
                                        .format = std::string(formato),
                                        .pages = pagine,
                                        .percorso = percorso,
                                        .da_ocr = da_ocr,
                                        .pages_estimated = stimate,
                                        .copertura = documents::to_json(copertura),
                                        .avvisi = std::move(elenco)});
}

// The page number of a gap placed on "pagina N".
std::optional<std::size_t> pagina_della_lacuna(const Lacuna& lacuna) {
  constexpr std::string_view PREFISSO = "pagina ";
  if (!lacuna.dove.starts_with(PREFISSO)) return std::nullopt;
  const std::string_view numero = std::string_view(lacuna.dove).substr(PREFISSO.size());
  std::size_t valore = 0;
  const auto [fine, errore] = std::from_chars(numero.data(), numero.data() + numero.size(), valore);
  if (errore != std::errc() || fine != numero.data() + numero.size()) return std::nullopt;
  return valore;
}

// Why a page's images were not read, as a gap says it.
std::string motivo(const std::vector<ocr::ErroreOcr>& errori) {
  std::string testo;
  for (const ocr::ErroreOcr& errore : errori) {
    if (!testo.empty()) testo += "; ";
    if (errore.tipo() == ocr::ErroreOcr::Tipo::CodificaNonSupportata) {
      testo += "codifica dell'immagine non supportata (" + errore.dettaglio() + ")";
    } else {
      testo += errore.dettaglio();
    }
  }
  return testo;
}

struct Riconosciuto {
  std::string testo;
  std::vector<Lacuna> lacune;
};

// The image-only pages of a PDF or of a multi-page image: a page whose images were all read loses
// its gap once some text was recognised; a page with images that could not be read keeps its gap
// with the reason, so the coverage never calls complete a page that was not read.
Riconosciuto pagine_lette(const std::expected<std::vector<ocr::PaginaLetta>, ocr::ErroreOcr>& pagine,
                          std::vector<Lacuna> lacune) {
  if (!pagine) return {{}, std::move(lacune)};
  const auto lettura = ocr::unisci(*pagine);
  const std::string testo = lettura && !vuoto(lettura->testo) ? lettura->testo : std::string();
  std::map<std::size_t, const ocr::PaginaLetta*> per_numero;
  for (const auto& pagina : *pagine) per_numero.emplace(pagina.numero, &pagina);

  std::vector<Lacuna> restano;
  for (Lacuna& lacuna : lacune) {
    const auto numero =
        lacuna.tipo == TipoLacuna::pagina_solo_immagine ? pagina_della_lacuna(lacuna) : std::nullopt;
    const auto trovata = numero ? per_numero.find(*numero) : per_numero.end();
    if (trovata == per_numero.end()) {
      restano.push_back(std::move(lacuna));
      continue;
    }
    const ocr::PaginaLetta& pagina = *trovata->second;
    if (!pagina.errori.empty()) {
      lacuna.motivo = motivo(pagina.errori);
      restano.push_back(std::move(lacuna));
    } else if (testo.empty() || pagina.immagini_lette == 0) {
      restano.push_back(std::move(lacuna));
    }
  }
  return {testo, std::move(restano)};
}

Riconosciuto immagine(const ocr::Motore& motore, const std::string& percorso, std::vector<Lacuna> lacune) {
  const auto rgb = documents::immagini::immagine_orientata(percorso);
  if (!rgb) return {{}, std::move(lacune)};
  const auto testo = motore.leggi_immagine(*rgb);
  if (!testo || vuoto(*testo)) return {{}, std::move(lacune)};
  std::erase_if(lacune, [](const Lacuna& lacuna) { return lacuna.tipo == TipoLacuna::pagina_solo_immagine; });
  return {*testo, std::move(lacune)};
}

Esito documento_caricato(LoadedDocument documento, const std::string& percorso,
                         const FornitoreMotore& fornitore) {
  const std::string formato = nome_formato(documento.format);
  const auto& lacune = documento.copertura.lacune();
  const bool con_immagini = std::ranges::any_of(
      lacune, [](const Lacuna& lacuna) { return lacuna.tipo == TipoLacuna::pagina_solo_immagine; });
  bool da_ocr = false;
  if (con_immagini) {
    if (const auto& motore = fornitore(); motore) {
      Riconosciuto riconosciuto;
      if (documento.format != documents::DocumentFormat::Immagine) {
        riconosciuto = pagine_lette(motore->leggi_pagine_pdf(percorso), lacune);
      } else if (documento.pages > 1) {
        riconosciuto = pagine_lette(motore->leggi_pagine_immagine(percorso), lacune);
      } else {
        riconosciuto = immagine(*motore, percorso, lacune);
      }
      if (!riconosciuto.testo.empty()) {
        documento.text += INTESTAZIONE_OCR;
        documento.text += riconosciuto.testo;
        da_ocr = true;
      }
      documento.copertura = Copertura::da(std::move(riconosciuto.lacune));
    }
  }
  return risposta(std::move(documento.text), percorso, formato, documento.pages, da_ocr,
                  documento.pages_estimated, documento.copertura, documento.avvisi);
}

// A scan without a text layer whose OCR read some pages: each page whose images could not all be
// read, or whose resources could not be looked at, stays a gap with the reason.
std::vector<Lacuna> pagine_scansionate_non_lette(const std::vector<ocr::PaginaLetta>& pagine) {
  std::vector<Lacuna> lacune;
  for (const ocr::PaginaLetta& pagina : pagine) {
    if (pagina.errori.empty() && pagina.risorse_lette) continue;
    lacune.push_back({TipoLacuna::pagina_solo_immagine, "pagina " + std::to_string(pagina.numero),
                      pagina.errori.empty() ? std::string(RISORSE_NON_LETTE) : motivo(pagina.errori)});
  }
  return lacune;
}

bool estensione_pdf(const std::string& percorso) {
  const auto estensione = documents::estensione_di(percorso);
  if (!estensione || estensione->size() != 3) return false;
  return std::ranges::equal(*estensione, std::string_view("pdf"), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

Esito errore_di_carico(const documents::DocumentError& errore, const std::string& percorso,
                       const FornitoreMotore& fornitore) {
  using Tipo = documents::DocumentError::Tipo;
  if ((errore.tipo() != Tipo::Unreadable && errore.tipo() != Tipo::NoText) || !estensione_pdf(percorso)) {
    return std::unexpected(errore.testo());
  }
  const auto& motore = fornitore();
  if (!motore) return std::unexpected(std::string(SCANSIONE_SENZA_OCR));
  // A PDF that the intake could not read (a damaged file, pages it could not read) and in which
  // OCR finds nothing to read either is reported as the intake found it, not as a failed scan nor
  // as a PDF with neither text nor images.
  const bool illeggibile = errore.tipo() == Tipo::Unreadable;
  const auto pagine = motore->leggi_pagine_pdf(percorso);
  if (!pagine) {
    const bool non_aperto = pagine.error().tipo() == ocr::ErroreOcr::Tipo::LetturaFallita;
    return std::unexpected(illeggibile && non_aperto ? errore.testo() : pagine.error().testo());
  }
  const auto lettura = ocr::unisci(*pagine);
  if (!lettura) {
    const bool niente = lettura.error().tipo() == ocr::ErroreOcr::Tipo::NienteDaLeggere;
    return std::unexpected(illeggibile && niente ? errore.testo() : lettura.error().testo());
  }
  if (vuoto(lettura->testo)) return std::unexpected(std::string(SCANSIONE_SENZA_TESTO));
  // The intake's gaps (pages it could not read, a damaged page tree) stay beside OCR's, in page order.
  std::vector<Lacuna> lacune = errore.lacune();
  std::ranges::move(pagine_scansionate_non_lette(*pagine), std::back_inserter(lacune));
  std::ranges::stable_sort(lacune, {}, [](const Lacuna& lacuna) {
    return pagina_della_lacuna(lacuna).value_or(std::numeric_limits<std::size_t>::max());
  });
  return risposta(lettura->testo, percorso, "pdf", std::max<std::uint64_t>(pagine->size(), 1), true, true,
                  Copertura::da(std::move(lacune)), {});
}

}  // namespace

std::string nome_file(const std::filesystem::path& percorso) {
  // Trailing separators and "." components do not make a last component of their own.
  std::string ultimo;
  bool trovato = false;
  for (const auto& componente : percorso.relative_path()) {
    const std::string testo = componente.string();
    if (testo.empty() || testo == ".") continue;
    ultimo = testo;
    trovato = true;
  }
  if (!trovato || ultimo == "..") return "documento";
  return documents::da_utf8(ultimo);
}

std::string nome_formato(documents::DocumentFormat formato) {
  return unicode::minuscolo(documents::nome(formato));
}

Esito carica_documento(const std::string& percorso, const FornitoreMotore& motore) {
  auto documento = documents::load(percorso);
  if (!documento) return errore_di_carico(documento.error(), percorso, motore);
  return documento_caricato(std::move(*documento), percorso, motore);
}

Esito load_document(Applicazione& applicazione, const Argomenti& argomenti) {
  return carica_documento(argomenti.get<std::string>(0), [&applicazione]() -> const ocr_locale::EsitoMotore& {
    return ocr_locale::motore(applicazione);
  });
}

}  // namespace mirvessa::desktop
