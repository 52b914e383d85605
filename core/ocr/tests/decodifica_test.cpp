/*
 * Checks decodifica_immagine, mostly on streams held in memory. A FlussoImmagine carries the
 * filters, size, colour space and two callbacks: decodificati gives decoded bytes up to a limit,
 * grezzi gives the raw bytes that the JPEG test relies on. Flusso wires up the first and records
 * whether it was called and with what limit, so the tests can check how much was asked for as well
 * as the pixels that came out. One test also sends a PDF through the whole engine, to cover the
 * same limit on a real Flate stream.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "motore_di_prova.h"
#include "ocr/motore.h"
#include "scansione_di_prova.h"

namespace mirvessa::ocr {
namespace {

// A Flate image whose stream gives `byte` bytes, recording the most it was asked for.
struct Flusso {
  FlussoImmagine immagine;
  // The limit passed by the last call; it stays 0 when the decoder refuses the image first.
  std::size_t richiesti = 0;
  bool letto = false;

  // The callback captures this, so a Flusso has to stay where it was built: in a copy it would
  // still record into the first object.
  Flusso(std::int64_t larghezza, std::int64_t altezza, std::string dati,
         std::vector<std::string> filtri = {"FlateDecode"}) {
    immagine.filtri = std::move(filtri);
    immagine.larghezza = larghezza;
    immagine.altezza = altezza;
    // The closure owns the bytes. substr gives fewer than the limit when the data is short, and
    // that is how a truncated stream reaches the decoder.
    immagine.decodificati = [this, dati = std::move(dati)](std::size_t limite) {
      letto = true;
      richiesti = limite;
      return DatiFlusso{true, dati.substr(0, limite), {}};
    };
    immagine.grezzi = [] { return DatiFlusso{false, {}, "non usato"}; };
  }
};

// With no colour space set, the byte count decides: 100 × 50 × 3 = 15000 bytes are read as RGB, at
// least 5000 as one grey byte a pixel, and fewer are an error. The cases sit on both sides of the
// two thresholds.
TEST(Decodifica, FlateColoreOGrigioPerByte) {
  struct Caso {
    std::size_t byte;
    bool colore;
    std::string errore;
  };
  const Caso casi[] = {
      {15'000, true, ""},
      {16'000, true, ""},
      {14'999, false, ""},
      {5'000, false, ""},
      {4'999, false, "Lettura della scansione non riuscita: dati insufficienti: 4999 byte per 100×50"},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.byte);
    // Distinct bytes show which were taken as samples.
    std::string dati(caso.byte, '\0');
    // The two readings give different values for the last pixel, 4999: as RGB it starts at byte
    // 14997, which holds 14997 % 251 = 188, and as grey it is byte 4999, which holds 230.
    for (std::size_t i = 0; i < dati.size(); ++i) dati[i] = static_cast<char>(i % 251);
    Flusso flusso(100, 50, dati);
    const auto immagine = decodifica_immagine(flusso.immagine);
    // The request is the RGB size whatever the stream holds, so of 16000 bytes the last 1000 are
    // not asked for.
    EXPECT_EQ(flusso.richiesti, 15'000u);
    if (!caso.errore.empty()) {
      ASSERT_FALSE(immagine.has_value());
      EXPECT_EQ(immagine.error().testo(), caso.errore);
      continue;
    }
    ASSERT_TRUE(immagine.has_value());
    // Grey is widened to three equal channels, so both readings end with the same pixel size.
    ASSERT_EQ(immagine->pixel.size(), 15'000u);
    const std::size_t ultimo = 100 * 50 - 1;
    if (caso.colore) {
      EXPECT_EQ(immagine->pixel[3 * ultimo], static_cast<std::uint8_t>((3 * ultimo) % 251));
    } else {
      EXPECT_EQ(immagine->pixel[3 * ultimo], static_cast<std::uint8_t>(ultimo % 251));
      EXPECT_EQ(immagine->pixel[3 * ultimo + 2], static_cast<std::uint8_t>(ultimo % 251));
    }
  }
}

// The first case breaks only the side limit, the second only the area limit (10000 × 6001 =
// 60,010,000 pixels with both sides under 20000), and the third has no width.
TEST(Decodifica, LimitiPrimaDiDecomprimere) {
  struct Caso {
    std::int64_t larghezza;
    std::int64_t altezza;
    std::string errore;
  };
  const Caso casi[] = {
      {20'001, 1,
       "Lettura della scansione non riuscita: l'immagine è di 20001×1 pixel (il limite è 60 megapixel e "
       "20000 pixel "
       "per lato)"},
      {10'000, 6'001,
       "Lettura della scansione non riuscita: l'immagine è di 10000×6001 pixel (il limite è 60 megapixel e "
       "20000 "
       "pixel per lato)"},
      {0, 10, "Lettura della scansione non riuscita: immagine senza dimensioni"},
  };
  for (const Caso& caso : casi) {
    Flusso flusso(caso.larghezza, caso.altezza, "");
    const auto immagine = decodifica_immagine(flusso.immagine);
    ASSERT_FALSE(immagine.has_value());
    EXPECT_EQ(immagine.error().testo(), caso.errore);
    // The size has to be refused before the stream is asked for, or a huge image would be inflated
    // just to be rejected.
    EXPECT_FALSE(flusso.letto);
  }
}

// Two pixels are enough to see bit order, palette lookup and inversion. For one bit, 0x80 is 1
// then 0, so white then black, and Decode [1 0] swaps them. An index of 7 in a palette whose
// highest is 1 takes entry 1.
TEST(Decodifica, SpaziColore) {
  struct Caso {
    const char* nome;
    SpazioColore colore;
    std::int64_t bit;
    std::vector<double> decode;
    // Data with zero bytes needs the explicit length, since a plain literal would end at the first
    // one.
    std::string dati;  // a 2×1 image
    std::vector<std::uint8_t> atteso;
  };
  const Caso casi[] = {
      {"grigio", {FamigliaColore::Grigio}, 8, {}, std::string("\x00\xff", 2), {0, 0, 0, 255, 255, 255}},
      {"rgb", {FamigliaColore::Rgb}, 8, {}, "\x10\x20\x30\x40\x50\x60", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60}},
      {"cmyk",
       {FamigliaColore::Cmyk},
       8,
       {},
       std::string("\x00\x00\x00\xff\x00\x00\x00\x00", 8),
       {0, 0, 0, 255, 255, 255}},
      {"indicizzato su rgb",
       {FamigliaColore::Indicizzato, FamigliaColore::Rgb, 1, "\x01\x02\x03\x04\x05\x06"},
       8,
       {},
       std::string("\x01\x00", 2),
       {4, 5, 6, 1, 2, 3}},
      {"indice oltre il massimo",
       {FamigliaColore::Indicizzato, FamigliaColore::Grigio, 1, "\x10\x20"},
       8,
       {},
       std::string("\x07\x00", 2),
       {0x20, 0x20, 0x20, 0x10, 0x10, 0x10}},
      {"un bit", {FamigliaColore::Grigio}, 1, {}, "\x80", {255, 255, 255, 0, 0, 0}},
      {"un bit Decode [1 0]", {FamigliaColore::Grigio}, 1, {1, 0}, "\x80", {0, 0, 0, 255, 255, 255}},
      {"quattro bit", {FamigliaColore::Grigio}, 4, {}, "\xf0", {255, 255, 255, 0, 0, 0}},
      {"sedici bit",
       {FamigliaColore::Grigio},
       16,
       {},
       std::string("\xff\x00\x00\xff", 4),
       {255, 255, 255, 0, 0, 0}},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    Flusso flusso(2, 1, caso.dati);
    flusso.immagine.colore = caso.colore;
    flusso.immagine.bit_per_componente = caso.bit;
    flusso.immagine.decodifica = caso.decode;
    const auto immagine = decodifica_immagine(flusso.immagine);
    ASSERT_TRUE(immagine.has_value()) << immagine.error().testo();
    EXPECT_EQ(immagine->pixel, caso.atteso);
  }
  Flusso lab(2, 1, "abcdef");
  lab.immagine.colore = {FamigliaColore::NonSupportato};
  EXPECT_EQ(decodifica_immagine(lab.immagine).error(),
            ErroreOcr::lettura_fallita("spazio colore non supportato"));
  // As with the size limits, the refusal comes before the stream is read.
  EXPECT_FALSE(lab.letto);
}

// A 1×1 image whose data would inflate to 1 GiB: three bytes come out and the image is read.
TEST(Decodifica, BombaCompressaSiFermaAiByteUtili) {
  constexpr std::size_t GIBIBYTE = std::size_t{1} << 30;
  // Full flushes make each mebibyte of zeros an independent run of blocks that can be repeated.
  z_stream zs{};
  ASSERT_EQ(deflateInit(&zs, 9), Z_OK);
  const std::string zeri(1 << 20, '\0');
  // 64 KiB is ample for a mebibyte of zeros. The flush is complete only if output space is left
  // over.
  std::string blocco(1 << 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeri.data()));
  zs.avail_in = static_cast<uInt>(zeri.size());
  zs.next_out = reinterpret_cast<Bytef*>(blocco.data());
  zs.avail_out = static_cast<uInt>(blocco.size());
  ASSERT_EQ(deflate(&zs, Z_FULL_FLUSH), Z_OK);
  blocco.resize(blocco.size() - zs.avail_out);
  // The stream is dropped without Z_FINISH, so blocco holds no final block and no checksum.
  deflateEnd(&zs);
  // The two-byte zlib header may appear only once, so it is split from the part that is repeated
  // 1024 times.
  const std::string intestazione = blocco.substr(0, 2);
  const std::string corpo = blocco.substr(2);
  std::string bomba = intestazione;
  for (std::size_t i = 0; i < GIBIBYTE / zeri.size(); ++i) bomba += corpo;
  bomba += std::string("\x03\x00", 2);  // the final empty block; no checksum: it is never reached

  const auto percorso = std::filesystem::temp_directory_path() / "mirvessa_ocr_bomba.pdf";
  prova::scrivi_file(
      percorso, prova::pdf({{{{"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                               "/Filter /FlateDecode >>",
                               bomba}}}}));
  const auto lettura = prova::motore().leggi_pagine_pdf(percorso);
  std::filesystem::remove(percorso);
  ASSERT_TRUE(lettura.has_value()) << lettura.error().testo();
  ASSERT_EQ(lettura->size(), 1u);
  EXPECT_EQ((*lettura)[0].immagini_lette, 1u);
  // The engine run cannot show the limit, so the same size goes through Flusso: 1 × 1 × 3 = 3
  // bytes out of 1000.
  Flusso flusso(1, 1, std::string(1000, '\0'));
  ASSERT_TRUE(decodifica_immagine(flusso.immagine).has_value());
  EXPECT_EQ(flusso.richiesti, 3u);
}

TEST(Decodifica, JpegFuoriLimiteNonSiDecodifica) {
  FlussoImmagine immagine;
  immagine.filtri = {"DCTDecode"};
  // A real JPEG whose frame header is made to claim 30000 × 100 pixels.
  std::string jpeg = prova::jpeg(prova::bianca(8, 8));
  // This is the baseline frame marker. After its two bytes come a two-byte length and one byte of
  // precision, so the height starts at offset 5 and the width follows: 0x0064 is 100 and 0x7530 is
  // 30000, both big-endian.
  const auto sof = jpeg.find("\xff\xc0");
  ASSERT_NE(sof, std::string::npos);
  jpeg.replace(sof + 5, 4, std::string("\x00\x64\x75\x30", 4));
  immagine.grezzi = [&jpeg] { return DatiFlusso{true, jpeg, {}}; };
  const auto decodificata = decodifica_immagine(immagine);
  ASSERT_FALSE(decodificata.has_value());
  EXPECT_EQ(decodificata.error().dettaglio(),
            "l'immagine è di 30000×100 pixel (il limite è 60 megapixel e 20000 pixel per lato)");

  immagine.grezzi = [] { return DatiFlusso{true, "non è un JPEG", {}}; };
  EXPECT_EQ(decodifica_immagine(immagine).error(),
            ErroreOcr::lettura_fallita("JPEG non leggibile: intestazione non valida"));
}

}  // namespace
}  // namespace mirvessa::ocr
