#include "ocr/motore.h"

#include <tesseract/baseapi.h>

#include <climits>
#include <mutex>
#include <system_error>

#include <fmt/format.h>

#include "pdf_qpdf.h"
#include "shared_types/unicode.h"

namespace mirvessa::ocr {

namespace {

// The scans this program reads are rendered or scanned at this resolution; telling the engine
// spares it a guess (and a warning on standard error).
constexpr int RISOLUZIONE = 300;

struct LiberaTesto {
  void operator()(char* testo) const { delete[] testo; }
};

void aggiungi_una_volta(std::vector<ErroreOcr>& errori, ErroreOcr errore) {
  if (std::ranges::find(errori, errore) == errori.end()) errori.push_back(std::move(errore));
}

}  // namespace

std::string ErroreOcr::testo() const {
  switch (tipo_) {
    case Tipo::NonDisponibile:
      return fmt::format("Il riconoscimento del testo nelle scansioni non è disponibile: {}", dettaglio_);
    case Tipo::NienteDaLeggere:
      return "Questo PDF non contiene né testo né immagini da leggere.";
    case Tipo::CodificaNonSupportata:
      return fmt::format(
          "Le immagini di questo PDF usano una codifica che non so ancora aprire ({}). Riprova esportando il "
          "documento come immagine, oppure scrivici.",
          dettaglio_);
    case Tipo::LetturaFallita:
      return fmt::format("Lettura della scansione non riuscita: {}", dettaglio_);
  }
  return {};
}

struct Motore::Stato {
  // One reading at a time: the engine keeps the image and its results between calls.
  std::mutex blocco;
  tesseract::TessBaseAPI api;

  ~Stato() { api.End(); }
};

Motore::Motore(std::unique_ptr<Stato> stato) : stato_(std::move(stato)) {}
Motore::Motore(Motore&&) noexcept = default;
Motore& Motore::operator=(Motore&&) noexcept = default;
Motore::~Motore() = default;

std::expected<Motore, ErroreOcr> Motore::nuovo(const std::filesystem::path& cartella) {
  std::error_code errore;
  if (!std::filesystem::is_regular_file(cartella / FILE_MODELLO, errore)) {
    return std::unexpected(
        ErroreOcr::non_disponibile(fmt::format("manca {} in {}", FILE_MODELLO, cartella.string())));
  }
  auto stato = std::make_unique<Stato>();
  // The directory is always named: the engine's own TESSDATA_PREFIX lookup is not wanted.
  // The engine prints its complaints over several lines; the caller reports its own instead.
  std::vector<std::string> nomi = {"debug_file"};
  std::vector<std::string> valori = {"/dev/null"};
  if (stato->api.Init(cartella.c_str(), "ita", tesseract::OEM_LSTM_ONLY, nullptr, 0, &nomi, &valori, false) !=
      0) {
    return std::unexpected(
        ErroreOcr::non_disponibile(fmt::format("{}: il modello non si carica", FILE_MODELLO)));
  }
  return Motore(std::move(stato));
}

std::expected<std::string, ErroreOcr> Motore::leggi_immagine(const ImmagineRgb& immagine) const {
  const std::uint64_t larghezza = immagine.larghezza;
  const std::uint64_t altezza = immagine.altezza;
  if (larghezza == 0 || altezza == 0 || 3 * larghezza > INT_MAX || altezza > INT_MAX ||
      immagine.pixel.size() != 3 * larghezza * altezza) {
    return std::unexpected(ErroreOcr::lettura_fallita("l'immagine non ha le dimensioni dichiarate"));
  }
  std::lock_guard blocco(stato_->blocco);
  tesseract::TessBaseAPI& api = stato_->api;
  api.SetImage(immagine.pixel.data(), static_cast<int>(larghezza), static_cast<int>(altezza), 3,
               static_cast<int>(3 * larghezza));
  api.SetSourceResolution(RISOLUZIONE);
  std::unique_ptr<char, LiberaTesto> testo(api.GetUTF8Text());
  api.Clear();
  if (!testo)
    return std::unexpected(ErroreOcr::lettura_fallita("il riconoscimento non ha dato alcun risultato"));
  return std::string(testo.get());
}

namespace {

// Decodes and reads each image as the walk meets it, so one decoded picture is in memory at a time.
class Lettore : public pdf::Visitatore {
 public:
  explicit Lettore(const Motore& motore) : motore_(motore) {}

  void pagina(std::size_t numero, bool risorse_lette) override {
    PaginaLetta pagina;
    pagina.numero = numero;
    pagina.risorse_lette = risorse_lette;
    pagine_.push_back(std::move(pagina));
  }

  bool immagine(const FlussoImmagine& flusso) override {
    PaginaLetta& pagina = pagine_.back();
    ++pagina.immagini_trovate;
    auto decodificata = decodifica_immagine(flusso);
    if (!decodificata) {
      aggiungi_una_volta(pagina.errori, std::move(decodificata.error()));
      return true;
    }
    auto testo = motore_.leggi_immagine(*decodificata);
    if (!testo) {
      errore_motore_ = std::move(testo.error());
      return false;
    }
    ++pagina.immagini_lette;
    if (unicode::senza_spazi_ai_bordi(*testo).empty()) return true;
    if (!pagina.testo.empty()) pagina.testo += '\n';
    pagina.testo += *testo;
    return true;
  }

  std::vector<PaginaLetta>& pagine() { return pagine_; }
  const std::optional<ErroreOcr>& errore_motore() const { return errore_motore_; }

 private:
  const Motore& motore_;
  std::vector<PaginaLetta> pagine_;
  std::optional<ErroreOcr> errore_motore_;
};

}  // namespace

std::expected<std::vector<PaginaLetta>, ErroreOcr> Motore::leggi_pagine_pdf(
    const std::filesystem::path& percorso) const {
  Lettore lettore(*this);
  const pdf::EsitoPercorso esito = pdf::percorri(percorso.string(), lettore);
  if (!esito.aperto) return std::unexpected(ErroreOcr::lettura_fallita(esito.errore));
  if (lettore.errore_motore()) return std::unexpected(*lettore.errore_motore());
  return std::move(lettore.pagine());
}

std::expected<LetturaPdf, ErroreOcr> unisci(const std::vector<PaginaLetta>& pagine) {
  LetturaPdf lettura;
  std::vector<std::string> codifiche;
  std::vector<std::string> dettagli;
  for (const PaginaLetta& pagina : pagine) {
    lettura.immagini_lette += pagina.immagini_lette;
    if (!pagina.testo.empty()) {
      if (!lettura.testo.empty()) lettura.testo += '\n';
      lettura.testo += pagina.testo;
    }
    for (const ErroreOcr& errore : pagina.errori) {
      auto& elenco = errore.tipo() == ErroreOcr::Tipo::CodificaNonSupportata ? codifiche : dettagli;
      if (std::ranges::find(elenco, errore.dettaglio()) == elenco.end()) elenco.push_back(errore.dettaglio());
    }
  }
  if (lettura.immagini_lette > 0) return lettura;
  const auto unite = [](const std::vector<std::string>& elenco, std::string_view separatore) {
    std::string testo;
    for (const std::string& voce : elenco) {
      if (!testo.empty()) testo += separatore;
      testo += voce;
    }
    return testo;
  };
  if (!codifiche.empty()) return std::unexpected(ErroreOcr::codifica_non_supportata(unite(codifiche, ", ")));
  if (!dettagli.empty()) return std::unexpected(ErroreOcr::lettura_fallita(unite(dettagli, "; ")));
  return std::unexpected(ErroreOcr::niente_da_leggere());
}

std::expected<LetturaPdf, ErroreOcr> Motore::leggi_pdf(const std::filesystem::path& percorso) const {
  auto pagine = leggi_pagine_pdf(percorso);
  if (!pagine) return std::unexpected(std::move(pagine.error()));
  return unisci(*pagine);
}

}  // namespace mirvessa::ocr
