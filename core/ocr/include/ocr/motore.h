// The OCR engine: reads the text of a scanned image or of the page images of a PDF, on this
// machine, with Tesseract's Italian model ("ita.traineddata").
//
// A `Motore` is built once per process from the model's directory and shared. Tesseract's
// engine is not re-entrant: the `Motore` keeps up to one engine per core (four at most), made
// when first needed, and gives each reading one of its own; the pages of a PDF are read on
// several engines at once. Unless the user set OMP_THREAD_LIMIT, every reading runs on one
// OpenMP thread: the engine's own threads spin on a busy machine and make a reading a hundred
// times slower. Movable, not copyable: it owns the engines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "documents/immagini.h"
#include "ocr/errore.h"
#include "ocr/flusso_immagine.h"

namespace mirvessa::ocr {

inline constexpr std::string_view FILE_MODELLO = "ita.traineddata";

using documents::immagini::ImmagineRgb;

// What the images of one page gave.
struct PaginaLetta {
  std::size_t numero = 0;  // 1-based
  // False when the page's resources could not be determined: the page was not looked at.
  bool risorse_lette = true;
  std::size_t immagini_trovate = 0;
  std::size_t immagini_lette = 0;
  // The texts of its images that were not blank, untrimmed, joined by a line feed.
  std::string testo;
  // Why images of this page were not read, each kept once, in the order met.
  std::vector<ErroreOcr> errori;
};

struct LetturaPdf {
  std::string testo;
  std::size_t immagini_lette = 0;
};

class Motore {
 public:
  // Fails with NonDisponibile when the directory lacks the model or the model does not load.
  static std::expected<Motore, ErroreOcr> nuovo(const std::filesystem::path& cartella);

  Motore(Motore&&) noexcept;
  Motore& operator=(Motore&&) noexcept;
  ~Motore();

  // False when OMP_THREAD_LIMIT was set as the `Motore` was made: readings then leave OpenMP
  // as the user set it.
  bool limita_openmp() const;

  // The recognised text, untrimmed. Requires pixel.size() == 3 × width × height.
  std::expected<std::string, ErroreOcr> leggi_immagine(const ImmagineRgb& immagine) const;

  // Every page of the PDF, its images decoded one at a time and read on several engines at
  // once, the texts kept in page and image order. Fails only when the file cannot be opened or
  // the engine fails on a decoded image.
  std::expected<std::vector<PaginaLetta>, ErroreOcr> leggi_pagine_pdf(
      const std::filesystem::path& percorso) const;

  // Every page of an image file (the pages of a TIFF, up to the intake's page limit; one page for
  // the other formats), each decoded upright on its own and read as a PDF's page images are: a
  // page that cannot be decoded carries the reason. Fails when the file cannot be read or is not
  // an image within the limits, or the engine fails on a decoded page.
  std::expected<std::vector<PaginaLetta>, ErroreOcr> leggi_pagine_immagine(
      const std::filesystem::path& percorso) const;

  // The text of all page images, blank ones dropped but counted; fails when no image could be
  // decoded (the codings met, else the failure details, else nothing to read).
  std::expected<LetturaPdf, ErroreOcr> leggi_pdf(const std::filesystem::path& percorso) const;

  // The engines and their settings; defined with the readings.
  struct Stato;

 private:
  explicit Motore(std::unique_ptr<Stato> stato);
  std::unique_ptr<Stato> stato_;
};

// The pages' outcome as one reading: the texts joined by a line feed, the images counted, or the
// error that says why nothing was decoded.
std::expected<LetturaPdf, ErroreOcr> unisci(const std::vector<PaginaLetta>& pagine);

// One image stream as 8-bit RGB. Pure apart from calling the stream's data functions.
std::expected<ImmagineRgb, ErroreOcr> decodifica_immagine(const FlussoImmagine& flusso);

}  // namespace mirvessa::ocr
