/*
 * Turns one PDF image stream into 8-bit RGB. A stream whose single filter is a JPEG or JPEG 2000
 * coding goes to Leptonica as stored bytes, while the rest is taken through the general filters
 * and unpacked sample by sample. On both paths the declared size is checked before the picture is
 * decoded, and failures come back as ErroreOcr values. The unpacking code does no bounds checks of
 * its own on the sample data, so the length checks made before it must stay ahead of it.
 */
#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>

#include <fmt/format.h>

#include "documents/decodifica.h"
#include "ocr/motore.h"

namespace mirvessa::ocr {

namespace {

namespace immagini = documents::immagini;

struct LiberaPix {
  // pixDestroy wants the address of the pointer and nulls it; here that is only the local copy,
  // and unique_ptr does not call the deleter for a null pointer.
  void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using Pix = std::unique_ptr<PIX, LiberaPix>;

// The filters qpdf decodes itself, full names and abbreviations.
constexpr std::array<std::string_view, 10> FILTRI_GENERALI = {
    "FlateDecode",    "Fl",  "LZWDecode",       "LZW", "ASCII85Decode", "A85",
    "ASCIIHexDecode", "AHx", "RunLengthDecode", "RL"};
// Codings handed whole to the image reader.
constexpr std::array<std::string_view, 3> FILTRI_IMMAGINE = {"DCTDecode", "DCT", "JPXDecode"};

bool contiene(std::span<const std::string_view> elenco, std::string_view nome) {
  return std::ranges::find(elenco, nome) != elenco.end();
}

ErroreOcr fuori_limite(std::uint64_t larghezza, std::uint64_t altezza) {
  return ErroreOcr::lettura_fallita(
      fmt::format("l'immagine è di {}×{} pixel (il limite è {} megapixel e {} pixel per lato)", larghezza,
                  altezza, immagini::LIMITE_AREA / 1'000'000, immagini::LIMITE_LATO));
}

bool entro_i_limiti(std::uint64_t larghezza, std::uint64_t altezza) {
  // The sides are tested first, so the area is only multiplied out for sides already within the
  // limit.
  return larghezza <= immagini::LIMITE_LATO && altezza <= immagini::LIMITE_LATO &&
         larghezza * altezza <= immagini::LIMITE_AREA;
}

void silenzia_leptonica() {
  static std::once_flag fatto;
  // The severity is a process-wide Leptonica setting, so it is set once even if several threads
  // arrive together. Failures are then noticed only through return values, which callers must
  // check.
  std::call_once(fatto, [] { setMsgSeverity(L_SEVERITY_NONE); });
}

std::expected<ImmagineRgb, ErroreOcr> da_pix(const Pix& pix) {
  // The conversion yields a second handle with its own owner; the caller's pix stays valid and
  // both are released separately.
  Pix rgb(pixConvertTo32(pix.get()));
  if (!rgb) return std::unexpected(ErroreOcr::lettura_fallita("conversione in RGB non riuscita"));
  return immagini::da_pix_32(rgb.get());
}

// A JPEG or JPEG 2000 file: its header's size is checked before the picture is decoded.
std::expected<ImmagineRgb, ErroreOcr> da_file_immagine(const FlussoImmagine& flusso,
                                                       std::string_view filtro) {
  silenzia_leptonica();
  const std::string_view formato = filtro == "JPXDecode" ? "JPEG 2000" : "JPEG";
  // This local owns the bytes that both Leptonica calls read through a raw pointer, so it must
  // outlive them.
  const DatiFlusso dati = flusso.grezzi();
  if (!dati.riuscito)
    return std::unexpected(
        ErroreOcr::lettura_fallita(fmt::format("{} non leggibile: {}", formato, dati.errore)));
  const auto* byte = reinterpret_cast<const l_uint8*>(dati.dati.data());
  l_int32 tipo = 0, larghezza = 0, altezza = 0, bit = 0, campioni = 0, mappa = 0;
  // A non-zero return means failure. The sizes are signed, so they must be proved positive before
  // the casts below, where a negative one would turn into a huge unsigned number. Depth, samples
  // and colour map are not used afterwards.
  if (pixReadHeaderMem(byte, dati.dati.size(), &tipo, &larghezza, &altezza, &bit, &campioni, &mappa) != 0 ||
      larghezza <= 0 || altezza <= 0) {
    return std::unexpected(
        ErroreOcr::lettura_fallita(fmt::format("{} non leggibile: intestazione non valida", formato)));
  }
  if (!entro_i_limiti(static_cast<std::uint64_t>(larghezza), static_cast<std::uint64_t>(altezza))) {
    return std::unexpected(
        fuori_limite(static_cast<std::uint64_t>(larghezza), static_cast<std::uint64_t>(altezza)));
  }
  // The full decode, with its large allocation, happens only once the header's size has passed the
  // limits.
  Pix pix(pixReadMem(byte, dati.dati.size()));
  // A decoder that disagrees with its own header is held to the same limits.
  if (!pix || !entro_i_limiti(static_cast<std::uint64_t>(pixGetWidth(pix.get())),
                              static_cast<std::uint64_t>(pixGetHeight(pix.get())))) {
    return std::unexpected(
        ErroreOcr::lettura_fallita(fmt::format("{} non leggibile: dati non validi", formato)));
  }
  return da_pix(pix);
}

// Reads samples of 1, 2, 4, 8 or 16 bits from rows that start on a byte boundary.
class Campioni {
 public:
  // The view is borrowed, so the data must outlive this object. Reads are not checked against its
  // size: the caller guarantees at least byte_per_riga bytes for every row it asks for.
  Campioni(std::string_view dati, std::uint32_t bit, std::size_t byte_per_riga)
      : dati_(dati), bit_(bit), byte_per_riga_(byte_per_riga) {}

  // Sample `indice` of row `riga`, at its own depth (a 16-bit sample gives its high byte).
  std::uint32_t leggi(std::size_t riga, std::size_t indice) const {
    const std::size_t inizio = riga * byte_per_riga_;
    // Two bytes a sample with the high one first, so the even offset picks the high byte and the
    // low one is dropped.
    if (bit_ == 16) return static_cast<unsigned char>(dati_[inizio + 2 * indice]);
    if (bit_ == 8) return static_cast<unsigned char>(dati_[inizio + indice]);
    // Samples are packed from the high bit down. With 4 bits, sample 3 starts at bit 12: byte 1,
    // shift 8 - 4 - 4 = 0, the low half. Sample 2 starts at bit 8: byte 1, shift 4, the high half.
    // The mask then removes the neighbouring samples.
    const std::size_t posizione = indice * bit_;
    const auto byte = static_cast<unsigned char>(dati_[inizio + posizione / 8]);
    const std::uint32_t spostamento = 8 - bit_ - static_cast<std::uint32_t>(posizione % 8);
    return (byte >> spostamento) & ((1u << bit_) - 1);
  }
  // A sample as 0..255.
  std::uint8_t intensita(std::size_t riga, std::size_t indice) const {
    const std::uint32_t valore = leggi(riga, indice);
    if (bit_ >= 8) return static_cast<std::uint8_t>(valore);
    // Scales so that the largest sample becomes 255: at 2 bits, 2 gives 2 × 255 / 3 = 170. The
    // division is exact for 1, 2 and 4 bits, as 255 is a multiple of 1, 3 and 15.
    return static_cast<std::uint8_t>(valore * 255 / ((1u << bit_) - 1));
  }

 private:
  std::string_view dati_;
  std::uint32_t bit_;
  std::size_t byte_per_riga_;
};

void aggiungi_cmyk(std::vector<std::uint8_t>& pixel, std::uint32_t c, std::uint32_t m, std::uint32_t y,
                   std::uint32_t k) {
  // Inputs must lie in 0..255, or the unsigned subtraction wraps. More ink or more black darkens
  // the channel: c = 100 and k = 55 give 155 × 200 / 255 = 121, rounded down.
  pixel.push_back(static_cast<std::uint8_t>((255 - c) * (255 - k) / 255));
  pixel.push_back(static_cast<std::uint8_t>((255 - m) * (255 - k) / 255));
  pixel.push_back(static_cast<std::uint8_t>((255 - y) * (255 - k) / 255));
}

struct Geometria {
  std::uint32_t larghezza;
  std::uint32_t altezza;
  std::uint32_t bit;
};

// Expects at least altezza × byte_per_riga bytes in dati. The family to unpack is passed apart
// from spazio, which is read only for palettes, so callers can give an empty one for grey or RGB.
ImmagineRgb converti(std::string_view dati, const Geometria& g, FamigliaColore famiglia,
                     const SpazioColore& spazio, bool inverti, std::size_t byte_per_riga) {
  ImmagineRgb immagine{g.larghezza, g.altezza, {}};
  // Widening before the multiplication keeps the product out of 32-bit arithmetic.
  immagine.pixel.reserve(std::size_t{g.larghezza} * g.altezza * 3);
  const Campioni campioni(dati, g.bit, byte_per_riga);
  const std::size_t base = componenti(spazio.base);
  for (std::size_t y = 0; y < g.altezza; ++y) {
    for (std::size_t x = 0; x < g.larghezza; ++x) {
      switch (famiglia) {
        case FamigliaColore::Grigio: {
          std::uint8_t valore = campioni.intensita(y, x);
          if (inverti) valore = static_cast<std::uint8_t>(255 - valore);
          immagine.pixel.insert(immagine.pixel.end(), 3, valore);
          break;
        }
        case FamigliaColore::Rgb:
          for (std::size_t c = 0; c < 3; ++c) immagine.pixel.push_back(campioni.intensita(y, 3 * x + c));
          break;
        case FamigliaColore::Cmyk:
          aggiungi_cmyk(immagine.pixel, campioni.intensita(y, 4 * x), campioni.intensita(y, 4 * x + 1),
                        campioni.intensita(y, 4 * x + 2), campioni.intensita(y, 4 * x + 3));
          break;
        case FamigliaColore::Indicizzato: {
          // Uses the raw sample, not intensita: scaling would turn index 1 of a 1-bit image into
          // 255. An index above the highest is held to it, so 9 with a maximum of 3 reads entry 3,
          // which in an RGB palette is bytes 9 to 11.
          const auto indice = std::min<std::int64_t>(campioni.leggi(y, x), spazio.indice_massimo);
          // Entries past the end of a short palette are read as zero.
          const auto voce = [&](std::size_t c) -> std::uint32_t {
            const std::size_t posizione = static_cast<std::size_t>(indice) * base + c;
            return posizione < spazio.tavolozza.size()
                       ? static_cast<unsigned char>(spazio.tavolozza[posizione])
                       : 0;
          };
          if (spazio.base == FamigliaColore::Grigio) {
            immagine.pixel.insert(immagine.pixel.end(), 3, static_cast<std::uint8_t>(voce(0)));
          } else if (spazio.base == FamigliaColore::Rgb) {
            for (std::size_t c = 0; c < 3; ++c) immagine.pixel.push_back(static_cast<std::uint8_t>(voce(c)));
          } else {
            aggiungi_cmyk(immagine.pixel, voce(0), voce(1), voce(2), voce(3));
          }
          break;
        }
        // Appends nothing. The callers never pass these two: one is replaced by a concrete family
        // beforehand and the other is refused.
        case FamigliaColore::Assente:
        case FamigliaColore::NonSupportato:
          break;
      }
    }
  }
  return immagine;
}

// Without a colour space, 8-bit data is colour when it holds three bytes a pixel, else grey.
std::expected<ImmagineRgb, ErroreOcr> senza_spazio_colore(const FlussoImmagine& flusso, const Geometria& g) {
  const std::uint64_t pixel = std::uint64_t{g.larghezza} * g.altezza;
  // Three bytes a pixel is the most either reading can use. For 100×50 the limit is 15000 bytes: a
  // full 15000 is read as RGB, 5000 to 14999 as grey with the surplus ignored, and less is an
  // error. Rows of 8-bit samples need no padding.
  const DatiFlusso dati = flusso.decodificati(static_cast<std::size_t>(3 * pixel));
  if (!dati.riuscito)
    return std::unexpected(
        ErroreOcr::lettura_fallita(fmt::format("decompressione fallita: {}", dati.errore)));
  if (dati.dati.size() >= 3 * pixel)
    return converti(dati.dati, g, FamigliaColore::Rgb, {}, false, 3 * std::size_t{g.larghezza});
  if (dati.dati.size() >= pixel)
    return converti(dati.dati, g, FamigliaColore::Grigio, {}, false, g.larghezza);
  return std::unexpected(ErroreOcr::lettura_fallita(
      fmt::format("dati insufficienti: {} byte per {}×{}", dati.dati.size(), g.larghezza, g.altezza)));
}

}  // namespace

std::expected<ImmagineRgb, ErroreOcr> decodifica_immagine(const FlussoImmagine& flusso) {
  std::vector<std::string> filtri;
  filtri.reserve(flusso.filtri.size());
  for (const std::string& nome : flusso.filtri) filtri.push_back(documents::da_utf8(nome));

  // Only a lone image coding takes this path. Chained after another filter, as in FlateDecode then
  // DCTDecode, it falls through and is reported below as unsupported. An empty filter list passes
  // both checks and continues as plain samples.
  if (filtri.size() == 1 && contiene(FILTRI_IMMAGINE, filtri.front()))
    return da_file_immagine(flusso, filtri.front());
  std::string non_supportate;
  // Gathers every unsupported name instead of stopping at the first, so the error lists them all.
  for (const std::string& nome : filtri) {
    if (contiene(FILTRI_GENERALI, nome)) continue;
    if (!non_supportate.empty()) non_supportate += ", ";
    non_supportate += nome;
  }
  if (!non_supportate.empty())
    return std::unexpected(ErroreOcr::codifica_non_supportata(std::move(non_supportate)));

  const auto dimensione = [](const std::optional<std::int64_t>& valore) -> std::uint32_t {
    // A missing size becomes 0 and is refused just below; -1 becomes 4294967295, which the limit
    // check refuses.
    return valore ? static_cast<std::uint32_t>(static_cast<std::uint64_t>(*valore) & 0xFFFF'FFFFu) : 0;
  };
  const std::uint32_t larghezza = dimensione(flusso.larghezza);
  const std::uint32_t altezza = dimensione(flusso.altezza);
  if (larghezza == 0 || altezza == 0)
    return std::unexpected(ErroreOcr::lettura_fallita("immagine senza dimensioni"));
  // Must precede any call to decodificati, so that an oversized image is turned away before its
  // data is inflated.
  if (!entro_i_limiti(larghezza, altezza)) return std::unexpected(fuori_limite(larghezza, altezza));

  // A mask has one bit a pixel whatever depth the dictionary gives; otherwise a missing depth
  // counts as 8.
  const std::int64_t bit = flusso.maschera ? 1 : flusso.bit_per_componente.value_or(8);
  if (bit != 1 && bit != 2 && bit != 4 && bit != 8 && bit != 16) {
    return std::unexpected(ErroreOcr::codifica_non_supportata(fmt::format("{} bit per componente", bit)));
  }
  const Geometria geometria{larghezza, altezza, static_cast<std::uint32_t>(bit)};
  // Treating a mask as 1-bit grey lets it share the unpacking and the Decode inversion below.
  const FamigliaColore famiglia = flusso.maschera ? FamigliaColore::Grigio : flusso.colore.famiglia;
  if (famiglia == FamigliaColore::NonSupportato) {
    return std::unexpected(ErroreOcr::lettura_fallita("spazio colore non supportato"));
  }
  if (famiglia == FamigliaColore::Assente && bit == 8) return senza_spazio_colore(flusso, geometria);
  // At 16 bits the sample reader returns only the high byte, which is not the index.
  if (famiglia == FamigliaColore::Indicizzato && bit == 16) {
    return std::unexpected(ErroreOcr::codifica_non_supportata("16 bit per componente"));
  }
  // Reached without a colour space only at depths other than 8, where the data is taken as grey.
  const FamigliaColore effettiva = famiglia == FamigliaColore::Assente ? FamigliaColore::Grigio : famiglia;

  // At most 20000 × 4 × 16 bits a row and 20000 rows: no product below can overflow.
  const std::uint64_t bit_per_riga = std::uint64_t{larghezza} * componenti(effettiva) * geometria.bit;
  // Rounds each row up to whole bytes: 10 one-bit grey pixels take (10 + 7) / 8 = 2 bytes, so 3
  // rows need 6.
  const std::uint64_t byte_per_riga = (bit_per_riga + 7) / 8;
  const std::uint64_t necessari = byte_per_riga * altezza;
  const DatiFlusso dati = flusso.decodificati(static_cast<std::size_t>(necessari));
  if (!dati.riuscito)
    return std::unexpected(
        ErroreOcr::lettura_fallita(fmt::format("decompressione fallita: {}", dati.errore)));
  // This check is what lets converti read every row without testing bounds.
  if (dati.dati.size() < necessari) {
    return std::unexpected(ErroreOcr::lettura_fallita(
        fmt::format("dati insufficienti: {} byte per {}×{}", dati.dati.size(), larghezza, altezza)));
  }
  // Only a 1-bit image's Decode array is honoured: [1 0] turns ink and paper round.
  const bool inverti = geometria.bit == 1 && effettiva == FamigliaColore::Grigio &&
                       flusso.decodifica.size() >= 2 && flusso.decodifica[0] > flusso.decodifica[1];
  // Passes the resolved family, since the stream's own may be missing or overridden by the mask
  // flag; flusso.colore only supplies the palette.
  return converti(dati.dati, geometria, effettiva, flusso.colore, inverti,
                  static_cast<std::size_t>(byte_per_riga));
}

}  // namespace mirvessa::ocr
