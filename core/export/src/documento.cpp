#include "esportazione/documento.h"

#include <fmt/format.h>

#include "esportazione/file.h"
#include "esportazione/pdf.h"
#include "shared_types/unicode.h"

namespace mirvessa::esportazione {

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

// The trimmed lines; a carriage return before a line feed belongs to the break.
std::vector<std::string_view> righe_di(std::string_view testo) {
  std::vector<std::string_view> righe;
  while (!testo.empty()) {
    const std::size_t fine = testo.find('\n');
    std::string_view riga = testo.substr(0, fine);
    if (fine != std::string_view::npos && riga.ends_with('\r')) riga.remove_suffix(1);
    righe.push_back(senza_spazi_ai_bordi(riga));
    testo = fine == std::string_view::npos ? std::string_view() : testo.substr(fine + 1);
  }
  return righe;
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
  const std::vector<std::string_view> righe = righe_di(testo);
  std::vector<Blocco> blocchi;
  std::size_t i = 0;
  while (i < righe.size()) {
    const std::string_view riga = righe[i];
    if (riga.empty()) {
      ++i;
    } else if (auto titolo = titolo_di(riga)) {
      blocchi.emplace_back(std::move(*titolo));
      ++i;
    } else if (auto voce = voce_di(riga)) {
      Elenco elenco;
      for (; i < righe.size(); ++i) {
        auto altra = voce_di(righe[i]);
        if (!altra) break;
        elenco.voci.push_back(std::move(*altra));
      }
      blocchi.emplace_back(std::move(elenco));
    } else {
      std::string testo_paragrafo(riga);
      for (++i; i < righe.size(); ++i) {
        const std::string_view seguente = righe[i];
        if (seguente.empty() || titolo_di(seguente) || voce_di(seguente)) break;
        testo_paragrafo += ' ';
        testo_paragrafo += seguente;
      }
      blocchi.emplace_back(Paragrafo{std::move(testo_paragrafo)});
    }
  }
  return blocchi;
}

std::expected<void, ExportError> esporta(const Documento& documento, bool pdf,
                                         const std::filesystem::path& percorso) {
  if (documento.blocchi.empty()) return std::unexpected(ExportError::vuoto());
  return pdf ? esporta_pdf(documento, percorso) : esporta_docx(documento, percorso);
}

std::expected<void, ExportError> esporta_testo(std::string_view testo,
                                               const std::filesystem::path& percorso) {
  if (senza_spazi_ai_bordi(testo).empty()) return std::unexpected(ExportError::vuoto());
  return scrivi_file(percorso, testo);
}

}  // namespace mirvessa::esportazione
