#include "ocr/motore.h"

#include <dlfcn.h>
#include <tesseract/baseapi.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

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

std::expected<void, ErroreOcr> dimensioni_adatte(const ImmagineRgb& immagine) {
  const std::uint64_t larghezza = immagine.larghezza;
  const std::uint64_t altezza = immagine.altezza;
  if (larghezza == 0 || altezza == 0 || 3 * larghezza > INT_MAX || altezza > INT_MAX ||
      immagine.pixel.size() != 3 * larghezza * altezza) {
    return std::unexpected(ErroreOcr::lettura_fallita("l'immagine non ha le dimensioni dichiarate"));
  }
  return {};
}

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

namespace {

// Tesseract asks for its OpenMP threads with a num_threads clause, which omp_set_num_threads does
// not bound: with no active level allowed, every region runs on the thread that enters it. The
// settings belong to the calling thread, so each reading thread makes them. They are found at
// run time in the OpenMP runtime Tesseract itself loaded; without one there is nothing to set.
void un_thread_openmp() {
  using Imposta = void (*)(int);
  static const auto livelli = reinterpret_cast<Imposta>(::dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"));
  static const auto fili = reinterpret_cast<Imposta>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
  if (fili != nullptr) fili(1);
  if (livelli != nullptr) livelli(0);
}

// One engine per core, up to four: the pages of a scan are read side by side.
std::size_t motori_massimi() {
  return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
}

}  // namespace

// One recognition engine: not re-entrant, used by one thread at a time.
struct Istanza {
  tesseract::TessBaseAPI api;
  ~Istanza() { api.End(); }
};

// The engines of one `Motore`: made on demand up to `massimo`, kept idle between readings.
struct Motore::Stato {
  std::filesystem::path cartella;
  // False when the user set OMP_THREAD_LIMIT: their choice holds.
  bool limita_openmp = true;
  std::size_t massimo = 1;

  std::mutex blocco;
  std::condition_variable liberato;
  std::vector<std::unique_ptr<Istanza>> liberi;
  std::size_t creati = 0;

  static std::expected<std::unique_ptr<Istanza>, ErroreOcr> crea(const std::filesystem::path& cartella) {
    auto istanza = std::make_unique<Istanza>();
    // The directory is always named: the engine's own TESSDATA_PREFIX lookup is not wanted.
    // The engine prints its complaints over several lines; the caller reports its own instead.
    std::vector<std::string> nomi = {"debug_file"};
    std::vector<std::string> valori = {"/dev/null"};
    if (istanza->api.Init(cartella.c_str(), "ita", tesseract::OEM_LSTM_ONLY, nullptr, 0, &nomi, &valori,
                          false) != 0) {
      return std::unexpected(
          ErroreOcr::non_disponibile(fmt::format("{}: il modello non si carica", FILE_MODELLO)));
    }
    return istanza;
  }

  // An idle engine, a new one while fewer than `massimo` exist, else the first one given back.
  std::expected<std::unique_ptr<Istanza>, ErroreOcr> prendi() {
    std::unique_lock attesa(blocco);
    liberato.wait(attesa, [&] { return !liberi.empty() || creati < massimo; });
    if (!liberi.empty()) {
      std::unique_ptr<Istanza> istanza = std::move(liberi.back());
      liberi.pop_back();
      return istanza;
    }
    ++creati;
    attesa.unlock();
    auto nuova = crea(cartella);
    if (!nuova) {
      attesa.lock();
      --creati;
      liberato.notify_one();
    }
    return nuova;
  }

  void restituisci(std::unique_ptr<Istanza> istanza) {
    const std::lock_guard chiuso(blocco);
    liberi.push_back(std::move(istanza));
    liberato.notify_one();
  }

  std::expected<std::string, ErroreOcr> leggi(Istanza& istanza, const ImmagineRgb& immagine) const {
    if (limita_openmp) un_thread_openmp();
    tesseract::TessBaseAPI& api = istanza.api;
    api.SetImage(immagine.pixel.data(), static_cast<int>(immagine.larghezza),
                 static_cast<int>(immagine.altezza), 3, static_cast<int>(3 * immagine.larghezza));
    api.SetSourceResolution(RISOLUZIONE);
    std::unique_ptr<char, LiberaTesto> testo(api.GetUTF8Text());
    api.Clear();
    if (!testo)
      return std::unexpected(ErroreOcr::lettura_fallita("il riconoscimento non ha dato alcun risultato"));
    return std::string(testo.get());
  }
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
  stato->cartella = cartella;
  stato->limita_openmp = std::getenv("OMP_THREAD_LIMIT") == nullptr;
  stato->massimo = motori_massimi();
  // The first engine is made now: a model that does not load is told at once.
  auto primo = Stato::crea(cartella);
  if (!primo) return std::unexpected(std::move(primo.error()));
  stato->creati = 1;
  stato->liberi.push_back(std::move(*primo));
  return Motore(std::move(stato));
}

bool Motore::limita_openmp() const {
  return stato_->limita_openmp;
}

std::expected<std::string, ErroreOcr> Motore::leggi_immagine(const ImmagineRgb& immagine) const {
  if (auto adatta = dimensioni_adatte(immagine); !adatta) return std::unexpected(std::move(adatta.error()));
  auto istanza = stato_->prendi();
  if (!istanza) return std::unexpected(std::move(istanza.error()));
  auto testo = stato_->leggi(**istanza, immagine);
  stato_->restituisci(std::move(*istanza));
  return testo;
}

namespace {

// Reads the decoded images of a walk on up to `massimo` threads, each with an engine of its own,
// and keeps every outcome in the order the walk met the images. One image at a time waits to be
// taken, so that no more decoded pictures are in memory than reading threads, and one more.
class LetturaParallela {
 public:
  LetturaParallela(Motore::Stato& stato, std::size_t massimo) : stato_(stato), massimo_(massimo) {}
  LetturaParallela(const LetturaParallela&) = delete;
  LetturaParallela& operator=(const LetturaParallela&) = delete;
  ~LetturaParallela() { chiudi(); }

  // The place of this image's outcome; nullopt once a reading failed: the walk stops.
  std::optional<std::size_t> affida(ImmagineRgb immagine) {
    std::unique_lock attesa(blocco_);
    cambiato_.wait(attesa, [&] { return !in_attesa_ || errore_; });
    if (errore_) return std::nullopt;
    const std::size_t posto = esiti_.size();
    esiti_.emplace_back();
    in_attesa_ = Lavoro{posto, std::move(immagine)};
    const bool serve_un_altro = liberi_ == 0 && fili_.size() < massimo_;
    cambiato_.notify_all();
    attesa.unlock();
    if (serve_un_altro) avvia_filo();
    return posto;
  }

  // Waits for every reading; the error of the first one that failed, if any.
  std::optional<ErroreOcr> chiudi() {
    {
      const std::lock_guard chiuso(blocco_);
      chiusa_ = true;
      cambiato_.notify_all();
    }
    for (std::thread& filo : fili_) filo.join();
    fili_.clear();
    return errore_;
  }

  // After `chiudi`: the text read at `posto`.
  const std::string& testo(std::size_t posto) const { return esiti_[posto]; }

 private:
  struct Lavoro {
    std::size_t posto;
    ImmagineRgb immagine;
  };

  void avvia_filo() {
    try {
      fili_.emplace_back([this] { lavora(false); });
    } catch (const std::system_error&) {
      // No thread to spare: with none at all, the image is read here.
      if (fili_.empty()) lavora(true);
    }
  }

  // Takes images until the walk is over; `una_volta`: only the one waiting now.
  void lavora(bool una_volta) {
    auto istanza = stato_.prendi();
    std::unique_lock attesa(blocco_);
    if (!istanza) {
      // Another engine is reading: the images go to it. With none, nothing can be read.
      if (con_motore_ > 0) return;
      if (!errore_) errore_ = std::move(istanza.error());
      in_attesa_.reset();
      cambiato_.notify_all();
      return;
    }
    ++con_motore_;
    for (;;) {
      ++liberi_;
      cambiato_.wait(attesa, [&] { return in_attesa_ || chiusa_ || una_volta; });
      --liberi_;
      if (!in_attesa_) break;
      Lavoro lavoro = std::move(*in_attesa_);
      in_attesa_.reset();
      cambiato_.notify_all();
      const bool inutile = errore_.has_value();
      attesa.unlock();
      std::expected<std::string, ErroreOcr> testo =
          inutile ? std::string() : stato_.leggi(**istanza, lavoro.immagine);
      lavoro.immagine = {};
      attesa.lock();
      if (testo) {
        esiti_[lavoro.posto] = std::move(*testo);
      } else if (!errore_) {
        errore_ = std::move(testo.error());
        cambiato_.notify_all();
      }
      if (una_volta) break;
    }
    attesa.unlock();
    stato_.restituisci(std::move(*istanza));
  }

  Motore::Stato& stato_;
  const std::size_t massimo_;
  std::mutex blocco_;
  std::condition_variable cambiato_;
  std::optional<Lavoro> in_attesa_;
  std::deque<std::string> esiti_;
  std::optional<ErroreOcr> errore_;
  std::size_t liberi_ = 0;
  std::size_t con_motore_ = 0;
  bool chiusa_ = false;
  std::vector<std::thread> fili_;
};

// Decodes each image as the walk meets it and hands it to the readers; each page remembers
// where the outcomes of its images are.
class Lettore : public pdf::Visitatore {
 public:
  explicit Lettore(LetturaParallela& lettura) : lettura_(lettura) {}

  void pagina(std::size_t numero, bool risorse_lette) override {
    PaginaLetta pagina;
    pagina.numero = numero;
    pagina.risorse_lette = risorse_lette;
    pagine_.push_back(std::move(pagina));
    posti_.emplace_back();
  }

  bool immagine(const FlussoImmagine& flusso) override { return decodificata(decodifica_immagine(flusso)); }

  // An image of the current page as it was decoded, or why it was not: false stops the walk.
  bool decodificata(std::expected<ImmagineRgb, ErroreOcr> decodificata) {
    PaginaLetta& pagina = pagine_.back();
    ++pagina.immagini_trovate;
    if (!decodificata) {
      aggiungi_una_volta(pagina.errori, std::move(decodificata.error()));
      return true;
    }
    // Read alone, such an image fails the engine: so it does here.
    if (auto adatta = dimensioni_adatte(*decodificata); !adatta) {
      errore_ = std::move(adatta.error());
      return false;
    }
    const std::optional<std::size_t> posto = lettura_.affida(std::move(*decodificata));
    if (!posto) return false;
    posti_.back().push_back(*posto);
    return true;
  }

  // Once the walk is over: the pages with their images' texts, or the engine's error.
  std::expected<std::vector<PaginaLetta>, ErroreOcr> pagine() {
    const std::optional<ErroreOcr> errore = lettura_.chiudi();
    if (errore_) return std::unexpected(std::move(*errore_));
    if (errore) return std::unexpected(*errore);
    for (std::size_t i = 0; i < pagine_.size(); ++i) {
      PaginaLetta& pagina = pagine_[i];
      for (const std::size_t posto : posti_[i]) {
        ++pagina.immagini_lette;
        const std::string& testo = lettura_.testo(posto);
        if (unicode::senza_spazi_ai_bordi(testo).empty()) continue;
        if (!pagina.testo.empty()) pagina.testo += '\n';
        pagina.testo += testo;
      }
    }
    return std::move(pagine_);
  }

 private:
  LetturaParallela& lettura_;
  std::vector<PaginaLetta> pagine_;
  std::vector<std::vector<std::size_t>> posti_;
  std::optional<ErroreOcr> errore_;
};

}  // namespace

std::expected<std::vector<PaginaLetta>, ErroreOcr> Motore::leggi_pagine_pdf(
    const std::filesystem::path& percorso) const {
  LetturaParallela lettura(*stato_, stato_->massimo);
  Lettore lettore(lettura);
  const pdf::EsitoPercorso esito = pdf::percorri(percorso.string(), lettore);
  auto pagine = lettore.pagine();
  if (!esito.aperto) return std::unexpected(ErroreOcr::lettura_fallita(esito.errore));
  return pagine;
}

std::expected<std::vector<PaginaLetta>, ErroreOcr> Motore::leggi_pagine_immagine(
    const std::filesystem::path& percorso) const {
  LetturaParallela lettura(*stato_, stato_->massimo);
  Lettore lettore(lettura);
  const auto esito = documents::immagini::per_ogni_pagina(
      percorso, [&](std::size_t numero, std::expected<ImmagineRgb, documents::DocumentError> pagina) {
        lettore.pagina(numero, true);
        if (!pagina)
          return lettore.decodificata(
              std::unexpected(ErroreOcr::lettura_fallita(pagina.error().dettaglio())));
        return lettore.decodificata(std::move(*pagina));
      });
  auto pagine = lettore.pagine();
  if (!esito) return std::unexpected(ErroreOcr::lettura_fallita(esito.error().dettaglio()));
  return pagine;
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
