// The brand image through libpng and libjpeg. Both report errors by longjmp, so every function
// that sets a jump point keeps its state in plain values outside its own frame (`Stato…`), holds
// no object with a destructor and leaves the cleanup to its caller.
#include "export/marchio.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <png.h>

namespace mirvessa::export_::marchio {

namespace {

constexpr unsigned char FIRMA_PNG[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr unsigned char FIRMA_JPEG[] = {0xFF, 0xD8, 0xFF};

// The length is tested first, so memcmp does not read past the end of input shorter than the
// signature.
bool inizia_con(std::string_view dati, const unsigned char* firma, std::size_t lunghezza) {
  return dati.size() >= lunghezza && std::memcmp(dati.data(), firma, lunghezza) == 0;
}

// The pixels as decoded: rows from the top, `byte_per_riga` each.
struct Pixel {
  std::uint32_t larghezza = 0;
  std::uint32_t altezza = 0;
  int tipo_colore = 0;  // PNG_COLOR_TYPE_*
  int profondita = 8;   // bits per channel: 8 or 16
  std::size_t byte_per_riga = 0;
  unsigned char* dati = nullptr;  // from the decoder's counted allocator
};

// ---- libpng ----------------------------------------------------------------------------------

// Every allocation of one decoder, counted against MEMORIA_MASSIMA. Each block carries its size
// in a header of one max_align_t.
struct Contabile {
  // Bytes requested and not yet freed, headers excluded. It stays at or below MEMORIA_MASSIMA,
  // which keeps the subtraction in `alloca_contata` from wrapping.
  std::size_t in_uso = 0;
};
// A header of this length leaves the returned pointer as aligned as malloc's own.
constexpr std::size_t INTESTAZIONE = alignof(std::max_align_t);

void* alloca_contata(Contabile& conto, std::size_t byte) {
  // Compares with the room left instead of adding, so a huge request cannot overflow the test.
  // With a limit of 100 and 60 in use, 40 passes and 41 is refused.
  if (byte > MEMORIA_MASSIMA - conto.in_uso) return nullptr;
  auto* blocco = static_cast<unsigned char*>(std::malloc(byte + INTESTAZIONE));
  if (blocco == nullptr) return nullptr;
  std::memcpy(blocco, &byte, sizeof byte);
  conto.in_uso += byte;
  return blocco + INTESTAZIONE;
}

// Takes back what `alloca_contata` returned: the size to subtract is read from the header just
// before the pointer, so a pointer from plain malloc must not come here. Null is ignored.
void libera_contata(Contabile& conto, void* puntatore) {
  if (puntatore == nullptr) return;
  unsigned char* blocco = static_cast<unsigned char*>(puntatore) - INTESTAZIONE;
  std::size_t byte = 0;
  std::memcpy(&byte, blocco, sizeof byte);
  conto.in_uso -= byte;
  std::free(blocco);
}

png_voidp alloca_png(png_structp png, png_alloc_size_t byte) {
  return alloca_contata(*static_cast<Contabile*>(png_get_mem_ptr(png)), byte);
}
void libera_png(png_structp png, png_voidp puntatore) {
  libera_contata(*static_cast<Contabile*>(png_get_mem_ptr(png)), puntatore);
}
// libpng requires that an error handler does not return. This one drops the message and jumps to
// the setjmp of the running decode or encode function, which then returns false.
[[noreturn]] void errore_png(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}
void avviso_png(png_structp, png_const_charp) {}

struct Lettore {
  const unsigned char* dati = nullptr;
  std::size_t dimensione = 0;
  // Stays at or below `dimensione`, so the remaining length computed in `leggi_png` cannot wrap.
  std::size_t letti = 0;
};
void leggi_png(png_structp png, png_bytep destinazione, png_size_t byte) {
  auto* lettore = static_cast<Lettore*>(png_get_io_ptr(png));
  // A request beyond the end fails the whole decode: png_error jumps away, and the copy below is
  // not reached. A truncated PNG therefore gives no mark, not half of one.
  if (byte > lettore->dimensione - lettore->letti) png_error(png, "dati finiti");
  std::memcpy(destinazione, lettore->dati + lettore->letti, byte);
  lettore->letti += byte;
}

struct StatoPng {
  // libpng holds the addresses of `conto` and `lettore`, so this object must stay in place until
  // the read struct is destroyed.
  Contabile conto;
  Lettore lettore;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytep* righe = nullptr;
  Pixel pixel;
};

// Decodes into stato.pixel. `rgba8`: expanded to 8-bit RGBA; else the decoded colour type and
// depth, with palettes, bit depths below 8 and transparency chunks expanded.
bool decodifica_png(StatoPng& stato, bool rgba8) {
  stato.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, errore_png, avviso_png, &stato.conto,
                                       alloca_png, libera_png);
  if (stato.png == nullptr) return false;
  // Errors from the libpng calls below come back here. Whatever was built by then is still
  // recorded in `stato`, where `con_pixel_png` finds it and frees it.
  if (setjmp(png_jmpbuf(stato.png))) return false;
  stato.info = png_create_info_struct(stato.png);
  if (stato.info == nullptr) return false;
  // With these limits set first, png_read_info itself rejects an image whose sides are too long,
  // before the pixel buffer is requested.
  png_set_user_limits(stato.png, LATO_MASSIMO, LATO_MASSIMO);
  png_set_read_fn(stato.png, &stato.lettore, leggi_png);
  png_read_info(stato.png, stato.info);

  Pixel& pixel = stato.pixel;
  pixel.larghezza = png_get_image_width(stato.png, stato.info);
  pixel.altezza = png_get_image_height(stato.png, stato.info);
  if (pixel.larghezza == 0 || pixel.altezza == 0) return false;
  png_set_expand(stato.png);
  if (rgba8) {
    // Together with the expansion above, these give four bytes per pixel in the order R, G, B, A,
    // which `per_il_pdf` relies on. Images that already have alpha keep it; the others get 0xFF,
    // fully opaque.
    png_set_scale_16(stato.png);
    png_set_gray_to_rgb(stato.png);
    png_set_add_alpha(stato.png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(stato.png);
  // Applies the transformations to `info`, so it must follow the requests above and precede the
  // queries below. For a palette image 100 pixels wide without transparency, the row length then
  // reads 300 bytes, or 400 with `rgba8`, where the 8-bit indices took 100.
  png_read_update_info(stato.png, stato.info);
  pixel.tipo_colore = png_get_color_type(stato.png, stato.info);
  pixel.profondita = png_get_bit_depth(stato.png, stato.info);
  pixel.byte_per_riga = png_get_rowbytes(stato.png, stato.info);

  // Dividing the remaining budget by the height avoids a product that could overflow; once this
  // passes, the multiplication below is within the limit. The zero height was excluded earlier.
  if (pixel.byte_per_riga > (MEMORIA_MASSIMA - stato.conto.in_uso) / pixel.altezza) return false;
  // png_malloc does not return null: a refusal by `alloca_contata` becomes a libpng error and ends
  // at the jump point above.
  pixel.dati = static_cast<unsigned char*>(png_malloc(stato.png, pixel.byte_per_riga * pixel.altezza));
  stato.righe = static_cast<png_bytep*>(png_malloc(stato.png, sizeof(png_bytep) * pixel.altezza));
  for (std::uint32_t riga = 0; riga < pixel.altezza; ++riga) {
    stato.righe[riga] = pixel.dati + riga * pixel.byte_per_riga;
  }
  png_read_image(stato.png, stato.righe);
  return true;
}

// Runs the decoder and hands the pixels to `usa` while they exist.
template <typename Uso>
auto con_pixel_png(std::string_view dati, bool rgba8, Uso&& usa) -> decltype(usa(Pixel{})) {
  StatoPng stato;
  // The reader points into the caller's bytes without copying them, so they must outlive the
  // decoding.
  stato.lettore = {reinterpret_cast<const unsigned char*>(dati.data()), dati.size(), 0};
  const bool decodificato = decodifica_png(stato, rgba8);
  std::optional<decltype(usa(Pixel{}))> risultato;
  // The decoder's jump point belongs to a function that has already returned, so `usa` must not
  // make calls on this decoder that could fail. It must also copy what it needs, since the pixels
  // are freed right after.
  if (decodificato) risultato = usa(stato.pixel);
  if (stato.png != nullptr) {
    // Both blocks came from this decoder's allocator and must go before the decoder does. After an
    // early failure they are still null, which png_free accepts.
    png_free(stato.png, stato.righe);
    png_free(stato.png, stato.pixel.dati);
    png_destroy_read_struct(&stato.png, stato.info != nullptr ? &stato.info : nullptr, nullptr);
  }
  // A failed decode yields the default value of the type `usa` returns, which is an empty optional
  // for both callers.
  return risultato ? std::move(*risultato) : decltype(usa(Pixel{})){};
}

// ---- libjpeg ---------------------------------------------------------------------------------

struct ErroreJpeg {
  // Must stay the first member: libjpeg knows only this part, and `esci_jpeg` casts its address
  // back to the whole struct to reach `salto`.
  jpeg_error_mgr base;
  std::jmp_buf salto;
};
// Takes the place of libjpeg's default handler, which would end the process.
[[noreturn]] void esci_jpeg(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErroreJpeg*>(info->err)->salto, 1);
}
// Keeps libjpeg from printing its messages to standard error.
void nessun_messaggio(j_common_ptr) {}

// A progressive JPEG may hold any number of scans, each of which goes over the whole image: a
// small file could keep the decoder busy for minutes. No encoder writes anywhere near this many.
constexpr int SCANSIONI_MASSIME = 500;

// libjpeg calls this repeatedly as it works, which lets it stop a decode midway. Scan 500 is still
// accepted; at scan 501 it leaves through the same jump as a decoding error. The cast holds
// because the hook is installed on a decompressor.
void controlla_scansioni(j_common_ptr info) {
  auto* decompressione = reinterpret_cast<j_decompress_ptr>(info);
  if (decompressione->input_scan_number > SCANSIONI_MASSIME) esci_jpeg(info);
}

struct StatoJpeg {
  // Left uninitialised until jpeg_create_decompress. It then points at `errore` and `avanzamento`
  // in this same object, so a StatoJpeg must not be copied or moved while the decoder lives.
  jpeg_decompress_struct info;
  ErroreJpeg errore;
  jpeg_progress_mgr avanzamento;
  bool creato = false;
  Pixel pixel;  // dati from malloc
};

bool decodifica_jpeg(StatoJpeg& stato, std::string_view dati) {
  // The error handler and the jump point must be ready before jpeg_create_decompress, which can
  // itself fail through them.
  stato.info.err = jpeg_std_error(&stato.errore.base);
  stato.errore.base.error_exit = esci_jpeg;
  stato.errore.base.output_message = nessun_messaggio;
  if (setjmp(stato.errore.salto)) return false;
  jpeg_create_decompress(&stato.info);
  // Set only once creation has returned, so that `prepara` does not destroy a decoder whose
  // creation jumped out.
  stato.creato = true;
  // Concerns libjpeg's own memory manager; the pixel buffer below comes from malloc and is bounded
  // by the limits on the sides. This and `progress` are set after creation because creation clears
  // the struct.
  stato.info.mem->max_memory_to_use = static_cast<long>(MEMORIA_MASSIMA);
  stato.avanzamento.progress_monitor = controlla_scansioni;
  stato.info.progress = &stato.avanzamento;
  jpeg_mem_src(&stato.info, reinterpret_cast<const unsigned char*>(dati.data()),
               static_cast<unsigned long>(dati.size()));
  if (jpeg_read_header(&stato.info, TRUE) != JPEG_HEADER_OK) return false;
  // The size in the header is judged before any pixel buffer exists.
  if (stato.info.image_width == 0 || stato.info.image_height == 0 || stato.info.image_width > LATO_MASSIMO ||
      stato.info.image_height > LATO_MASSIMO) {
    return false;
  }
  // libjpeg cannot turn CMYK into RGB; such a mark is left out.
  if (stato.info.jpeg_color_space == JCS_CMYK || stato.info.jpeg_color_space == JCS_YCCK) return false;
  const bool grigio = stato.info.jpeg_color_space == JCS_GRAYSCALE;
  // Grey stays at one channel, anything else becomes three: a row of 200 pixels takes 200 or 600
  // bytes.
  stato.info.out_color_space = grigio ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_start_decompress(&stato.info);

  Pixel& pixel = stato.pixel;
  pixel.larghezza = stato.info.output_width;
  pixel.altezza = stato.info.output_height;
  // Expressed in libpng's constants because `codifica_png` passes it straight to the PNG header.
  pixel.tipo_colore = grigio ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB;
  pixel.profondita = 8;
  pixel.byte_per_riga = std::size_t{pixel.larghezza} * static_cast<std::size_t>(stato.info.output_components);
  pixel.dati = static_cast<unsigned char*>(std::malloc(pixel.byte_per_riga * pixel.altezza));
  if (pixel.dati == nullptr) return false;
  // jpeg_read_scanlines advances `output_scanline`, which both ends the loop and selects the
  // destination of the next row.
  while (stato.info.output_scanline < stato.info.output_height) {
    JSAMPROW riga = pixel.dati + std::size_t{stato.info.output_scanline} * pixel.byte_per_riga;
    jpeg_read_scanlines(&stato.info, &riga, 1);
  }
  return true;
}

// ---- PNG encoding ----------------------------------------------------------------------------

struct StatoScrittura {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_bytep* righe = nullptr;
  // Not owned: it points at the string in the result that `in_png` is building.
  std::string* uscita = nullptr;
};
void scrivi_png(png_structp png, png_bytep dati, png_size_t byte) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(dati), byte);
}
void svuota_png(png_structp) {}

bool codifica_png(StatoScrittura& stato, const Pixel& pixel) {
  stato.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, errore_png, avviso_png);
  if (stato.png == nullptr) return false;
  if (setjmp(png_jmpbuf(stato.png))) return false;
  stato.info = png_create_info_struct(stato.png);
  if (stato.info == nullptr) return false;
  png_set_write_fn(stato.png, stato.uscita, scrivi_png, svuota_png);
  // 16-bit samples need no byte swap: they are still in the order in which libpng read them.
  png_set_IHDR(stato.png, stato.info, pixel.larghezza, pixel.altezza, pixel.profondita, pixel.tipo_colore,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  stato.righe = static_cast<png_bytep*>(png_malloc(stato.png, sizeof(png_bytep) * pixel.altezza));
  for (std::uint32_t riga = 0; riga < pixel.altezza; ++riga) {
    stato.righe[riga] = pixel.dati + riga * pixel.byte_per_riga;
  }
  png_write_info(stato.png, stato.info);
  png_write_image(stato.png, stato.righe);
  png_write_end(stato.png, nullptr);
  return true;
}

// Encodes into a fresh PNG that holds the pixels and their format; text, colour profiles and other
// extras of the source are not carried over. On failure the partly written bytes are dropped with
// `preparato`.
std::optional<MarchioPreparato> in_png(const Pixel& pixel) {
  MarchioPreparato preparato;
  StatoScrittura stato;
  stato.uscita = &preparato.png;
  const bool codificato = codifica_png(stato, pixel);
  if (stato.png != nullptr) {
    png_free(stato.png, stato.righe);
    png_destroy_write_struct(&stato.png, stato.info != nullptr ? &stato.info : nullptr);
  }
  if (!codificato) return std::nullopt;
  preparato.larghezza = pixel.larghezza;
  preparato.altezza = pixel.altezza;
  return preparato;
}

}  // namespace

// Chooses the decoder from the leading bytes and returns a PNG for either format. Empty,
// oversized, unrecognised or undecodable input gives nullopt.
std::optional<MarchioPreparato> prepara(std::string_view immagine) {
  if (immagine.empty() || immagine.size() > BYTE_MASSIMI) return std::nullopt;
  if (inizia_con(immagine, FIRMA_PNG, sizeof FIRMA_PNG)) {
    return con_pixel_png(immagine, false, [](const Pixel& pixel) { return in_png(pixel); });
  }
  if (!inizia_con(immagine, FIRMA_JPEG, sizeof FIRMA_JPEG)) return std::nullopt;
  StatoJpeg stato;
  const bool decodificato = decodifica_jpeg(stato, immagine);
  std::optional<MarchioPreparato> preparato;
  // The encoding has to finish before the buffer is freed below. That buffer came from malloc, so
  // destroying the decoder does not release it, and free accepts it if still null.
  if (decodificato) preparato = in_png(stato.pixel);
  if (stato.creato) jpeg_destroy_decompress(&stato.info);
  std::free(stato.pixel.dati);
  return preparato;
}

MisuraMarchio misura(std::uint32_t larghezza, std::uint32_t altezza) {
  const float naturale_l = static_cast<float>(larghezza) / PIXEL_PER_POLLICE * MM_PER_POLLICE;
  const float naturale_a = static_cast<float>(altezza) / PIXEL_PER_POLLICE * MM_PER_POLLICE;
  // One factor for both sides keeps the proportions, and the 1.0 prevents enlargement. In a box of
  // 60 by 20 mm, say, a mark of 120 by 30 mm gets min(0.5, 0.67, 1) = 0.5 and becomes 60 by 15 mm.
  const float fattore = std::min({LARGHEZZA_BOX_MM / naturale_l, ALTEZZA_BOX_MM / naturale_a, 1.0f});
  return {naturale_l * fattore, naturale_a * fattore};
}

std::uint32_t emu(float millimetri) {
  const float valore = millimetri * EMU_PER_MM;
  // Written as a negation so that NaN also gives 0.
  if (!(valore > 0)) return 0;
  // The bound is 2^32. Converting a float outside the target's range is undefined, so larger
  // values are capped; the others lose their fraction.
  if (valore >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(valore);
}

// Flattens the mark onto white, because the result has no alpha channel. The output is three bytes
// per pixel, rows from the top, with no padding between them.
std::optional<MarchioRgb> per_il_pdf(const MarchioPreparato& preparato) {
  return con_pixel_png(preparato.png, true, [](const Pixel& pixel) -> std::optional<MarchioRgb> {
    MarchioRgb rgb{std::string(std::size_t{pixel.larghezza} * pixel.altezza * 3, '\0'), pixel.larghezza,
                   pixel.altezza};
    std::size_t uscita = 0;
    for (std::uint32_t riga = 0; riga < pixel.altezza; ++riga) {
      const unsigned char* p = pixel.dati + riga * pixel.byte_per_riga;
      for (std::uint32_t colonna = 0; colonna < pixel.larghezza; ++colonna, p += 4) {
        const unsigned alfa = p[3];
        for (int canale = 0; canale < 3; ++canale) {
          // Weighted mean of the channel and white: a value of 200 at alpha 128 gives (25600 +
          // 32385) / 255 = 227. Alpha 255 keeps the channel, alpha 0 gives 255, and the result
          // fits a byte.
          rgb.rgb[uscita++] = static_cast<char>((p[canale] * alfa + 255 * (255 - alfa)) / 255);
        }
      }
    }
    return rgb;
  });
}

}  // namespace mirvessa::export_::marchio
