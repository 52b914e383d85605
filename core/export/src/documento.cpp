#include "export/documento.h"

#include <algorithm>
#include <span>

#include <fmt/format.h>

#include "export/file.h"
#include "export/pdf.h"
#include "shared_types/unicode.h"

namespace mirvessa::export_ {

namespace {

using unicode::senza_spazi_ai_bordi;

// The markers, tested on the trimmed line by their byte length.
constexpr std::string_view TITOLI[] = {"### ", "## ", "# "};  // levels 3, 2, 1
constexpr std::string_view VOCI[] = {"- ", "* ", "\u2022 "};

std::optional<Titolo> titolo_di(std::string_view riga) {
  for (std::size_t i = 0; i < std::size(TITOLI); ++i) {
    if (riga.starts_with(TITOLI[i])) {
      return Titolo{static_cast<std::uint8_t>(3 - i),
                    std::string(senza_spazi_ai_bordi(riga.substr(TITOLI[i].size())))};
    }
  }
  return std::nullopt;
}

std::optional<std::string> voce_di(std::string_view riga) {
  for (std::string_view marcatore : VOCI) {
    if (riga.starts_with(marcatore)) return std::string(senza_spazi_ai_bordi(riga.substr(marcatore.size())));
  }
  return std::nullopt;
}

// One line of the text, without its break (a carriage return before a line feed belongs to
// the break): as written, and trimmed of white space. The markup looks at the trimmed line; only
// the cells of a table row are cut from the line as written, so that an empty first or last cell
// keeps its place.
struct Riga {
  std::string_view scritta;
  std::string_view pulita;
};

std::vector<Riga> righe_di(std::string_view testo) {
  std::vector<Riga> righe;
  while (!testo.empty()) {
    const std::size_t fine = testo.find('\n');
    std::string_view riga = testo.substr(0, fine);
    if (fine != std::string_view::npos && riga.ends_with('\r')) riga.remove_suffix(1);
    righe.push_back({riga, senza_spazi_ai_bordi(riga)});
    testo = fine == std::string_view::npos ? std::string_view() : testo.substr(fine + 1);
  }
  return righe;
}

// A row of a table is a line whose cells are separated by tabs, as the intake writes the rows of
// a DOCX or PPTX table, a spreadsheet or a tab-separated file. A table opens at a line with a tab
// inside its content, followed by at least one more row; a tab only before or after the content is
// indentation there, but within a table it marks empty first or last cells.
bool apre_tabella(const Riga& riga) {
  return riga.pulita.find('\t') != std::string_view::npos;
}
bool riga_di_tabella(const Riga& riga) {
  return !riga.pulita.empty() && riga.scritta.find('\t') != std::string_view::npos;
}

std::vector<std::string> celle_di(std::string_view riga) {
  std::vector<std::string> celle;
  for (;;) {
    const std::size_t tab = riga.find('\t');
    celle.emplace_back(senza_spazi_ai_bordi(riga.substr(0, tab)));
    if (tab == std::string_view::npos) return celle;
    riga.remove_prefix(tab + 1);
  }
}

// The first row is the header; every row is filled up at its end with empty cells to the width of
// the widest one, so that each cell stays in its column. Filling never adds more cells than the
// table holds: a table more ragged than that (one very wide row among narrow ones) keeps its rows
// as they are, so the work stays bounded by the length of the text.
Tabella tabella_di(std::span<const Riga> righe) {
  Tabella tabella{celle_di(righe.front().scritta), {}};
  std::size_t colonne = tabella.intestazione.size();
  std::size_t celle = colonne;
  for (const Riga& riga : righe.subspan(1)) {
    const std::size_t larghezza = tabella.righe.emplace_back(celle_di(riga.scritta)).size();
    colonne = std::max(colonne, larghezza);
    celle += larghezza;
  }
  if (colonne * righe.size() - celle > celle) return tabella;
  tabella.intestazione.resize(colonne);
  for (auto& riga : tabella.righe) riga.resize(colonne);
  return tabella;
}

}  // namespace

Documento Documento::con_marchio(std::optional<std::string> immagine) && {
  marchio = std::move(immagine);
  return std::move(*this);
}

Documento Documento::con_marchio(std::optional<std::string> immagine) const& {
  return Documento(*this).con_marchio(std::move(immagine));
}

std::string ExportError::testo() const {
  switch (tipo_) {
    case Tipo::Scrittura:
      return fmt::format("Scrittura del file fallita: {}", dettaglio_);
    case Tipo::Vuoto:
      return "Il documento non contiene nulla da esportare";
    case Tipo::Interno:
      return fmt::format("Errore interno di esportazione: {}", dettaglio_);
  }
  return {};
}

std::vector<Blocco> blocchi_da_testo(std::string_view testo) {
  const std::vector<Riga> righe = righe_di(testo);
  std::vector<Blocco> blocchi;
  std::size_t i = 0;
  while (i < righe.size()) {
    const std::string_view riga = righe[i].pulita;
    if (riga.empty()) {
      ++i;
    } else if (auto titolo = titolo_di(riga)) {
      blocchi.emplace_back(std::move(*titolo));
      ++i;
    } else if (auto voce = voce_di(riga)) {
      Elenco elenco;
      for (; i < righe.size(); ++i) {
        auto altra = voce_di(righe[i].pulita);
        if (!altra) break;
        elenco.voci.push_back(std::move(*altra));
      }
      blocchi.emplace_back(std::move(elenco));
    } else if (apre_tabella(righe[i]) && i + 1 < righe.size() && riga_di_tabella(righe[i + 1])) {
      std::size_t fine = i + 2;
      while (fine < righe.size() && riga_di_tabella(righe[fine])) ++fine;
      blocchi.emplace_back(tabella_di(std::span(righe).subspan(i, fine - i)));
      i = fine;
    } else {
      // A line feed ends a paragraph: the text keeps the paragraphs of the document it came from.
      blocchi.emplace_back(Paragrafo{std::string(riga)});
      ++i;
    }
  }
  return blocchi;
}

std::expected<void, ExportError> esporta(const Documento& documento, FormatoDocumento formato,
                                         const std::filesystem::path& percorso) {
  if (documento.blocchi.empty()) return std::unexpected(ExportError::vuoto());
  switch (formato) {
    case FormatoDocumento::Pdf:
      return esporta_pdf(documento, percorso);
    case FormatoDocumento::Docx:
      break;
  }
  return esporta_docx(documento, percorso);
}

std::expected<void, ExportError> esporta_testo(std::string_view testo,
                                               const std::filesystem::path& percorso) {
  if (senza_spazi_ai_bordi(testo).empty()) return std::unexpected(ExportError::vuoto());
  return scrivi_file(percorso, testo);
}

}  // namespace mirvessa::export_
