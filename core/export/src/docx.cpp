// The DOCX writer of our own: a WordprocessingML package built in memory with libzip.
//
//   [Content_Types].xml             first entry; fixed
//   _rels/.rels                     fixed
//   word/document.xml               the body
//   word/_rels/document.xml.rels    the styles, and the brand image when there is one
//   word/styles.xml                 fixed: Normal, Heading1..3, a table style with single borders
//   word/media/image1.png           only when the brand image prepares
#include <zip.h>

#include <algorithm>
#include <iterator>
#include <memory>

#include <fmt/format.h>

#include "caratteri.h"
#include "export/documento.h"
#include "export/file.h"
#include "export/marchio.h"
#include "shared_types/unicode.h"

namespace mirvessa::export_ {

namespace {

// Opens the two parts assembled at run time, the body and its relationships; the fixed parts carry
// their own copy of the declaration.
constexpr std::string_view INTESTAZIONE_XML = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                                              "\n";

// A reader finds the type of a part by its name first, then by its extension. The brand image
// relies on the png default, which may stay when no image is packed; a new part with another
// extension needs an entry here.
constexpr std::string_view TIPI =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Default Extension="png" ContentType="image/png"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(</Types>)";

// The entry point of the package: a reader follows this relationship to find the body, so its
// target must equal the name the body is packed under.
constexpr std::string_view RELAZIONI_PACCHETTO =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

// Ids need to be unique only within one relationships part, so this rId1 does not clash with the
// one of the package. Targets are relative to word/.
constexpr std::string_view RELAZIONE_STILI =
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)";
// The id must stay equal to the r:embed value in aggiungi_immagine, and the target, seen from
// word/, to the name under which esporta_docx packs the image.
constexpr std::string_view RELAZIONE_IMMAGINE =
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="media/image1.png"/>)";

// One line per style; the whitespace between elements means nothing to a reader.
constexpr std::string_view STILI = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<w:styles xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">
<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="it-IT"/></w:rPr></w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="120" w:line="264" w:lineRule="auto"/></w:pPr></w:pPrDefault></w:docDefaults>
<w:style w:type="paragraph" w:default="1" w:styleId="Normal"><w:name w:val="Normal"/><w:qFormat/></w:style>
<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:uiPriority w:val="9"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing w:before="240" w:after="80"/><w:outlineLvl w:val="0"/></w:pPr><w:rPr><w:b/><w:bCs/><w:sz w:val="32"/><w:szCs w:val="32"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:uiPriority w:val="9"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing w:before="240" w:after="80"/><w:outlineLvl w:val="1"/></w:pPr><w:rPr><w:b/><w:bCs/><w:sz w:val="28"/><w:szCs w:val="28"/></w:rPr></w:style>
<w:style w:type="paragraph" w:styleId="Heading3"><w:name w:val="heading 3"/><w:basedOn w:val="Normal"/><w:next w:val="Normal"/><w:uiPriority w:val="9"/><w:qFormat/><w:pPr><w:keepNext/><w:spacing w:before="240" w:after="80"/><w:outlineLvl w:val="2"/></w:pPr><w:rPr><w:b/><w:bCs/><w:sz w:val="24"/><w:szCs w:val="24"/></w:rPr></w:style>
<w:style w:type="table" w:default="1" w:styleId="TableNormal"><w:name w:val="Normal Table"/><w:tblPr><w:tblInd w:w="0" w:type="dxa"/><w:tblCellMar><w:top w:w="0" w:type="dxa"/><w:left w:w="108" w:type="dxa"/><w:bottom w:w="0" w:type="dxa"/><w:right w:w="108" w:type="dxa"/></w:tblCellMar></w:tblPr></w:style>
<w:style w:type="table" w:styleId="TableGrid"><w:name w:val="Table Grid"/><w:basedOn w:val="TableNormal"/><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:left w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:bottom w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:right w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideH w:val="single" w:sz="4" w:space="0" w:color="auto"/><w:insideV w:val="single" w:sz="4" w:space="0" w:color="auto"/></w:tblBorders></w:tblPr></w:style>
</w:styles>)";

// Every prefix is declared once on the root, so the fragments appended later use w, r, wp, a and
// pic without declaring them.
constexpr std::string_view APERTURA_CORPO =
    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships")"
    R"( xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")"
    R"( xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main")"
    R"( xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><w:body>)";

// A4 portrait with 2 cm margins, in twentieths of a point.
constexpr std::string_view CHIUSURA_CORPO =
    R"(<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1134" w:bottom="1134")"
    R"( w:left="1134" w:header="709" w:footer="709" w:gutter="0"/></w:sectPr></w:body></w:document>)";
// The page width less both side margins of CHIUSURA_CORPO: 11906 − 2268 = 9638. Change the page or
// its margins and this must follow.
constexpr unsigned LARGHEZZA_TESTO_TWIP = 11906 - 2 * 1134;

// XML 1.0 admits none of these, even as character references.
bool vietato_in_xml(char32_t c) {
  // Surrogates need no test, since leggi_carattere has already turned them into U+FFFD.
  return (c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF;
}

// Appends the text escaped for element content. Characters are decoded first, so that the output
// is well-formed UTF-8 even when the input is not; a forbidden character becomes a space, which
// keeps its neighbours apart.
void aggiungi_testo_xml(std::string& xml, std::string_view testo) {
  interno::per_ogni_carattere(testo, [&](char32_t c, std::size_t pos, std::size_t lunghezza) {
    if (vietato_in_xml(c)) {
      xml += ' ';
    } else if (c == '&') {
      xml += "&amp;";
    } else if (c == '<') {
      xml += "&lt;";
    } else if (c == '>') {
      // Escaped so that the sequence "]]>", which XML forbids in character data, cannot arise from
      // the text.
      xml += "&gt;";
    } else if (c == '\r') {
      xml += "&#13;";  // a literal one would be read back as a line feed
    } else if (c == interno::SOSTITUTO) {
      // Written out rather than copied from the text: the source may be a single ill-formed byte,
      // and copying it would make the whole part unreadable as UTF-8.
      xml += "\uFFFD";
    } else {
      xml += testo.substr(pos, lunghezza);
    }
  });
}

// The text is escaped but `stile` goes in as it is, so it must be a style id defined in STILI.
// Without one the paragraph takes Normal, the default paragraph style there.
void aggiungi_paragrafo(std::string& xml, std::string_view testo, std::string_view stile = {}) {
  xml += "<w:p>";
  if (!stile.empty())
    fmt::format_to(std::back_inserter(xml), R"(<w:pPr><w:pStyle w:val="{}"/></w:pPr>)", stile);
  // Without the preserve attribute a reader may drop white space at the ends of the text.
  xml += R"(<w:r><w:t xml:space="preserve">)";
  aggiungi_testo_xml(xml, testo);
  xml += "</w:t></w:r></w:p>";
}

// Appends a paragraph holding the image inline. A 96 × 48 pixel image measures 25.4 × 12.7 mm,
// fits the box unshrunk and gives about 914,400 × 457,200 EMU. The same pair fills both the inline
// extent and the picture's own size, which have to agree.
void aggiungi_immagine(std::string& xml, const MarchioPreparato& preparato) {
  const MisuraMarchio misura = marchio::misura(preparato.larghezza, preparato.altezza);
  const std::uint32_t cx = marchio::emu(misura.larghezza_mm);
  const std::uint32_t cy = marchio::emu(misura.altezza_mm);
  fmt::format_to(
      std::back_inserter(xml),
      R"(<w:p><w:r><w:drawing><wp:inline distT="0" distB="0" distL="0" distR="0">)"
      R"(<wp:extent cx="{0}" cy="{1}"/><wp:docPr id="1" name="Marchio"/>)"
      R"(<wp:cNvGraphicFramePr><a:graphicFrameLocks noChangeAspect="1"/></wp:cNvGraphicFramePr>)"
      R"(<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture">)"
      R"(<pic:pic><pic:nvPicPr><pic:cNvPr id="0" name="image1.png"/><pic:cNvPicPr/></pic:nvPicPr>)"
      R"(<pic:blipFill><a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>)"
      R"(<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="{0}" cy="{1}"/></a:xfrm>)"
      R"(<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic>)"
      R"(</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p>)",
      cx, cy);
}

// Gathers the rows to write before emitting anything, because the grid that precedes them needs
// the widest row. The pointers refer into `tabella` and copy no cells.
void aggiungi_tabella(std::string& xml, const Tabella& tabella) {
  std::vector<const std::vector<std::string>*> righe;
  // A header whose cells are all blank, or that has no cells, is left out rather than shown as an
  // empty first row.
  if (std::any_of(tabella.intestazione.begin(), tabella.intestazione.end(),
                  [](const std::string& cella) { return !unicode::senza_spazi_ai_bordi(cella).empty(); })) {
    righe.push_back(&tabella.intestazione);
  }
  for (const auto& riga : tabella.righe) righe.push_back(&riga);
  // A table element without rows would not be valid, so nothing at all is written.
  if (righe.empty()) return;

  // Starting at 1 keeps the division below from dividing by zero when no row has a cell.
  std::size_t colonne = 1;
  for (const auto* riga : righe) colonne = std::max(colonne, riga->size());
  xml +=
      R"(<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>)";
  for (std::size_t i = 0; i < colonne; ++i) {
    // Equal shares in whole twips, the remainder dropped: three columns get 3212 each, 9636 of the
    // 9638 available.
    fmt::format_to(std::back_inserter(xml), R"(<w:gridCol w:w="{}"/>)", LARGHEZZA_TESTO_TWIP / colonne);
  }
  xml += "</w:tblGrid>";
  static const std::vector<std::string> CELLA_VUOTA{""};
  for (const auto* riga : righe) {
    xml += "<w:tr>";
    // A row needs a cell to be a row at all: one without cells is written as one empty cell.
    for (const std::string& cella : riga->empty() ? CELLA_VUOTA : *riga) {
      xml += "<w:tc>";
      // A cell must contain a paragraph even when its text is empty, so this call is not skipped
      // for blank cells.
      aggiungi_paragrafo(xml, cella);
      xml += "</w:tc>";
    }
    xml += "</w:tr>";
  }
  xml += "</w:tbl>";
}

// Visitor that appends one block to the body it refers to. It needs an overload for every
// alternative of Blocco: a new kind of block does not compile until it has one here.
struct Corpo {
  std::string& xml;

  void operator()(const Titolo& titolo) const {
    constexpr std::string_view STILI_TITOLI[] = {"Heading1", "Heading2", "Heading3"};
    // Clamped before indexing, so any level stays inside the array: 0 gives Heading1 and 7 gives
    // Heading3.
    aggiungi_paragrafo(xml, titolo.testo, STILI_TITOLI[std::clamp<int>(titolo.livello, 1, 3) - 1]);
  }
  void operator()(const Paragrafo& paragrafo) const { aggiungi_paragrafo(xml, paragrafo.testo); }
  void operator()(const Elenco& elenco) const {
    // The bullet is part of the text of an ordinary paragraph, so the package needs no numbering
    // part. An empty list writes nothing.
    for (const std::string& voce : elenco.voci) aggiungi_paragrafo(xml, fmt::format("\u2022 {}", voce));
  }
  void operator()(const Tabella& tabella) const { aggiungi_tabella(xml, tabella); }
};

// Drops an archive without writing it and releases the archive's reference to its source. It runs
// on the failing paths only, since a successful close frees the archive itself.
struct ChiudiZip {
  void operator()(zip_t* archivio) const { zip_discard(archivio); }
};
// Gives back one reference; the source goes away with the last one.
struct LiberaSorgente {
  void operator()(zip_source_t* sorgente) const { zip_source_free(sorgente); }
};

// Copies the message before zip_error_fini, because the string belongs to the error object and
// dies with it.
std::string testo_zip(zip_error_t* errore) {
  std::string testo = zip_error_strerror(errore);
  zip_error_fini(errore);
  return testo;
}

// The parts as a ZIP archive in memory, in the order given. The parts must outlive the call.
std::expected<std::string, ExportError> impacchetta(
    const std::vector<std::pair<const char*, std::string_view>>& parti) {
  zip_error_t errore;
  zip_error_init(&errore);
  // An empty growable buffer, which receives the finished archive when it is closed.
  std::unique_ptr<zip_source_t, LiberaSorgente> memoria(zip_source_buffer_create(nullptr, 0, 0, &errore));
  if (!memoria) return std::unexpected(ExportError::scrittura(testo_zip(&errore)));
  zip_source_keep(memoria.get());  // the archive's close releases one reference, we read the other
  std::unique_ptr<zip_t, ChiudiZip> archivio(zip_open_from_source(memoria.get(), ZIP_TRUNCATE, &errore));
  if (!archivio) {
    // No archive took over the extra reference, so it is given back here; `memoria` releases the
    // other.
    zip_source_free(memoria.get());
    return std::unexpected(ExportError::scrittura(testo_zip(&errore)));
  }
  // The message is copied into the error while the archive is still alive; the deleter discards
  // the archive only as the function returns.
  const auto fallito = [&] { return std::unexpected(ExportError::scrittura(zip_strerror(archivio.get()))); };
  for (const auto& [nome, contenuto] : parti) {
    // The final 0 tells libzip not to free the bytes. It does not copy them either and reads them
    // only in zip_close, so they must stay in place until then.
    zip_source_t* sorgente = zip_source_buffer(archivio.get(), contenuto.data(), contenuto.size(), 0);
    if (sorgente == nullptr) return fallito();
    if (zip_file_add(archivio.get(), nome, sorgente, ZIP_FL_ENC_UTF_8) < 0) {
      // Only a successful add hands the source to the archive; after a failure it is still ours to
      // free.
      zip_source_free(sorgente);
      return fallito();
    }
  }
  // The archive is really written here. A failed close leaves it open, so its error can still be
  // read and the deleter still has to discard it.
  if (zip_close(archivio.get()) != 0) return fallito();
  // The close has already freed the archive; without this the deleter would free it a second time.
  archivio.release();

  zip_source_t* sorgente = memoria.get();
  zip_stat_t info;
  // The size comes from the source itself, so the string can be allocated once and filled in a
  // single read.
  if (zip_source_stat(sorgente, &info) != 0 || zip_source_open(sorgente) != 0) {
    return std::unexpected(ExportError::scrittura(zip_error_strerror(zip_source_error(sorgente))));
  }
  std::string byte(static_cast<std::size_t>(info.size), '\0');
  const zip_int64_t letti = zip_source_read(sorgente, byte.data(), byte.size());
  zip_source_close(sorgente);
  // A short read counts as a failure too, so a truncated package never reaches the target file.
  if (letti < 0 || static_cast<std::size_t>(letti) != byte.size()) {
    return std::unexpected(ExportError::scrittura("lettura del pacchetto in memoria non riuscita"));
  }
  return byte;
}

}  // namespace

std::expected<void, ExportError> esporta_docx(const Documento& documento,
                                              const std::filesystem::path& percorso) {
  // Stays empty when there is no brand image or it does not prepare. The drawing, its relationship
  // and the media part all depend on this one value, so they appear together or not at all.
  std::optional<MarchioPreparato> immagine;
  if (documento.marchio) immagine = marchio::prepara(*documento.marchio);

  std::string corpo(INTESTAZIONE_XML);
  corpo += APERTURA_CORPO;
  if (immagine) aggiungi_immagine(corpo, *immagine);
  aggiungi_paragrafo(corpo, documento.titolo, "Heading1");
  for (const Blocco& blocco : documento.blocchi) std::visit(Corpo{corpo}, blocco);
  // The section properties in it must be the last child of the body, so no block may be appended
  // after this.
  corpo += CHIUSURA_CORPO;

  const std::string relazioni = fmt::format(
      R"({}<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">{}{}</Relationships>)",
      INTESTAZIONE_XML, RELAZIONE_STILI, immagine ? RELAZIONE_IMMAGINE : "");

  // The entries are views into `corpo`, `relazioni` and the image, which must be neither changed
  // nor destroyed before impacchetta returns.
  std::vector<std::pair<const char*, std::string_view>> parti = {
      {"[Content_Types].xml", TIPI}, {"_rels/.rels", RELAZIONI_PACCHETTO},
      {"word/document.xml", corpo},  {"word/_rels/document.xml.rels", relazioni},
      {"word/styles.xml", STILI},
  };
  if (immagine) parti.emplace_back("word/media/image1.png", immagine->png);
  auto pacchetto = impacchetta(parti);
  if (!pacchetto) return std::unexpected(std::move(pacchetto.error()));
  // The target is touched only now, with the whole package ready.
  return scrivi_file(percorso, *pacchetto);
}

}  // namespace mirvessa::export_
