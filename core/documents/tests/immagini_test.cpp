/*
 * Checks the reading of images from raw bytes to pixels. controlla accepts or refuses bytes by
 * size, dimensions and content, carica turns accepted bytes into a document whose text is the EXIF
 * metadata, and immagine_orientata and per_ogni_pagina decode pixels from a path. The pictures are
 * made in memory by the helpers in prova and written to disk where a function takes a path. A
 * loaded picture always carries a gap here, because the text inside it still has to be recognised.
 */
#include "documents/immagini.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "documents/documento.h"
#include "immagine_di_prova.h"

namespace mirvessa::documents::immagini {
namespace {

// Compared inside the warning's JSON, so both the sentence and the order of the keys are fixed.
constexpr std::string_view AVVISO_GPS =
    "L'immagine contiene la posizione GPS di dove è stata scattata. Mirvessa ne ha protetto il testo, ma il "
    "file ORIGINALE conserva le coordinate: non condividerlo senza rimuovere i metadati.";

// A file in a directory of its own, removed with it.
class FileTemporaneo {
 public:
  // mkdtemp replaces the X characters in place and so needs a writable string. The result is
  // copied into cartella_ before that string goes away.
  FileTemporaneo(const std::string& nome, const std::string& byte) {
    std::string modello = (std::filesystem::temp_directory_path() / "immagini-XXXXXX").string();
    cartella_ = ::mkdtemp(modello.data());
    percorso_ = cartella_ / nome;
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file is complete when the constructor returns.
    std::ofstream(percorso_, std::ios::binary) << byte;
  }
  // Removes the directory with its contents, so a path taken from percorso() is good only while
  // the object lives.
  ~FileTemporaneo() { std::filesystem::remove_all(cartella_); }
  const std::filesystem::path& percorso() const { return percorso_; }

 private:
  std::filesystem::path cartella_;
  std::filesystem::path percorso_;
};

// Reduces a result to one string, so that accepted and refused rows can share a table: ok, or the
// message for the user.
std::string esito_di(const std::expected<void, DocumentError>& esito) {
  return esito ? "ok" : esito.error().testo();
}

TEST(Immagini, LimitiDiDimensioneEFormato) {
  std::string al_limite = prova::intestazione_png(4, 2);
  // Zeros after a valid header bring the size to exactly LIMITE_BYTE, which must still pass; the
  // one extra byte in oltre must not. The check does not mind that there are no pixels to decode.
  al_limite.resize(LIMITE_BYTE, '\0');
  std::string oltre = al_limite + '\0';
  const std::string jpeg = prova::immagine(IFF_JFIF_JPEG);
  // The length is given because the bytes start with a NUL, where a plain C string would end.
  std::string ico("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0\0\0\0\0", 18);
  struct Caso {
    const char* nome;
    std::string byte;
    std::string atteso;
  };
  // Size, area and side are each tried at their edge. 20000 × 3000 and 10000 × 6000 are both
  // exactly 60 million pixels and pass, while 20001 × 1 has a tiny area but one side too long. The
  // megabytes in the message are rounded, so one byte over still reads as 40 MB.
  const Caso casi[] = {
      {"40 MiB esatti", al_limite, "ok"},
      {"un byte oltre", oltre,
       "Questo file supera i limiti di sicurezza (l'immagine pesa 40 MB (il limite è 40 MB)) e non è stato "
       "aperto. Se è un file legittimo, prova a dividerlo o a salvarlo di nuovo con meno contenuto."},
      {"20000 x 3000", prova::intestazione_png(20000, 3000), "ok"},
      {"10000 x 6000", prova::intestazione_png(10000, 6000), "ok"},
      {"20001 x 1", prova::intestazione_png(20001, 1),
       "Questo file supera i limiti di sicurezza (l'immagine è di 20001×1 pixel (il limite è 60 megapixel e "
       "20000 pixel per lato)) e non è stato aperto. Se è un file legittimo, prova a dividerlo o a salvarlo "
       "di "
       "nuovo con meno contenuto."},
      {"PNG", prova::immagine(IFF_PNG), "ok"},
      {"JPEG", jpeg, "ok"},
      {"TIFF", prova::immagine(IFF_TIFF), "ok"},
      {"BMP", prova::immagine(IFF_BMP), "ok"},
      // Bytes of no accepted image: nothing is said about scans.
      {"GIF", std::string("GIF89a\4\0\2\0\0\0\0", 13), DocumentError::estraneo("").testo()},
      {"ICO", ico, DocumentError::estraneo("").testo()},
      {"vuoto", "", DocumentError::estraneo("").testo()},
  };
  for (const Caso& caso : casi) EXPECT_EQ(esito_di(controlla(caso.byte)), caso.atteso) << caso.nome;

  // One row of pixels more than the accepted 10000 × 6000 gives 60,010,000, so here the area alone
  // is over the limit.
  const auto area = controlla(prova::intestazione_png(10000, 6001));
  ASSERT_FALSE(area);
  EXPECT_EQ(area.error().tipo(), DocumentError::Tipo::SafetyLimit);
  // Index 9 is the GIF row; rows added before it shift the number. The table compares messages,
  // which do not show the detail, so the complete error is compared here.
  const auto gif = controlla(casi[9].byte);
  ASSERT_FALSE(gif);
  EXPECT_EQ(gif.error(), DocumentError::estraneo("immagine non leggibile o formato non valido"));

  // The content decides: a JPEG named .png loads as an image.
  const FileTemporaneo file("foto.png", jpeg);
  const auto caricata = load(file.percorso());
  ASSERT_TRUE(caricata) << caricata.error().testo();
  EXPECT_EQ(caricata->format, DocumentFormat::Immagine);
}

TEST(Immagini, Exif) {
  const std::string jpeg = prova::immagine(IFF_JFIF_JPEG);
  // Builds an edit for con_exif. The inner lambda copies its values because it runs after the
  // outer one has returned. Latitude is 45 + 27/60 + 51.13/3600 = 45.464203 and longitude 9 +
  // 11/60 + 23.94/3600 = 9.189983; the references S and W make them negative.
  const auto gps = [](const char* lat_rif, const char* lon_rif, std::uint32_t denominatore_secondi) {
    return [=](Exiv2::ExifData& exif) {
      prova::razionali(exif, "Exif.GPSInfo.GPSLatitude", {{45, 1}, {27, 1}, {5113, denominatore_secondi}});
      exif["Exif.GPSInfo.GPSLatitudeRef"] = lat_rif;
      prova::razionali(exif, "Exif.GPSInfo.GPSLongitude", {{9, 1}, {11, 1}, {2394, 100}});
      exif["Exif.GPSInfo.GPSLongitudeRef"] = lon_rif;
    };
  };
  // Nine bytes with NULs and spaces after the name; the explicit length keeps them all. The reader
  // has to strip this padding.
  const auto make = [](Exiv2::ExifData& exif) {
    prova::imposta(exif, "Exif.Image.Make", Exiv2::asciiString, std::string_view("Alfa\0\0  \0", 9));
  };
  // The comment is stored as raw bytes because EXIF puts an eight-byte character code before the
  // text.
  const auto commento = [](std::string_view byte) {
    return [=](Exiv2::ExifData& exif) {
      prova::imposta(exif, "Exif.Photo.UserComment", Exiv2::undefined, byte);
    };
  };
  struct Caso {
    const char* nome;
    std::string byte;
    std::string testo;
    bool gps;
  };
  // With a zero denominator the seconds cannot be computed, yet the position is still reported and
  // the warning still given. In the UNICODE row each unit has its high byte first (00 43 is C, 00
  // E8 is è) although the file is little-endian. In the ASCII row the text holds UTF-8 bytes and
  // must keep its è. The last row has no metadata: the text is empty, but loading succeeds.
  const Caso casi[] = {
      {"nord-est", prova::con_exif(jpeg, gps("N", "E", 100)),
       "[Metadati immagine]\nPosizione GPS: 45.464203, 9.189983", true},
      {"sud-ovest", prova::con_exif(jpeg, gps("S", "W", 100)),
       "[Metadati immagine]\nPosizione GPS: -45.464203, -9.189983", true},
      {"secondi con denominatore zero", prova::con_exif(jpeg, gps("N", "E", 0)),
       "[Metadati immagine]\nPosizione GPS: presente nel file ma non decodificabile", true},
      {"marca con NUL e spazi", prova::con_exif(jpeg, make), "[Metadati immagine]\nMarca fotocamera: Alfa",
       false},
      {"commento UNICODE in un TIFF little-endian",
       prova::con_exif(prova::immagine(IFF_TIFF),
                       commento(std::string_view("UNICODE\0\0C\0i\0a\0o\0\xE8", 18))),
       "[Metadati immagine]\nCommento: Ciaoè", false},
      {"commento ASCII",
       prova::con_exif(jpeg, commento(std::string_view("ASCII\0\0\0Buongiorno \xC3\xA8\0", 21))),
       "[Metadati immagine]\nCommento: Buongiorno è", false},
      {"nessun EXIF", jpeg, "", false},
  };
  for (const Caso& caso : casi) {
    const auto documento = carica(caso.byte);
    ASSERT_TRUE(documento) << caso.nome << ": " << documento.error().testo();
    EXPECT_EQ(documento->text, caso.testo) << caso.nome;
    if (caso.gps) {
      ASSERT_EQ(documento->avvisi.size(), 1u) << caso.nome;
      EXPECT_EQ(to_json(documento->avvisi[0]).dump(),
                json::Ordinato({{"tipo", "posizione_gps"}, {"dove", "immagine"}, {"messaggio", AVVISO_GPS}})
                    .dump());
    } else {
      EXPECT_TRUE(documento->avvisi.empty()) << caso.nome;
    }
    // Checked for each row, with or without metadata: EXIF text does not count as having read the
    // picture.
    EXPECT_EQ(
        to_json(documento->copertura).dump(),
        R"({"esito":"parziale","lacune":[{"tipo":"pagina_solo_immagine","dove":"immagine","motivo":"il contenuto è una fotografia o una scansione: il testo va letto con il riconoscimento ottico"}]})")
        << caso.nome;
    EXPECT_EQ(documento->pages, 1u);
    EXPECT_FALSE(documento->pages_estimated);
    EXPECT_EQ(documento->format, DocumentFormat::Immagine);
  }
  // Bytes that are no image give an empty result, not an error.
  EXPECT_EQ(leggi_exif("non è un'immagine"), LettoExif{});
}

TEST(Immagini, OrientamentoExif) {
  // Each pixel of a 4 × 2 PNG has its own colour, so every move can be followed.
  const auto colore = [](int x, int y) {
    // The column goes into the red byte and the row into the blue one, both counted from 1: pixel
    // (3, 1) is 0x400020. PNG is lossless, so the values can be compared exactly.
    return static_cast<std::uint32_t>(0x100000 * (x + 1) + 0x10 * (y + 1));
  };
  const std::string png = prova::immagine(IFF_PNG, 4, 2, colore);
  // Orientation 6 means the picture has to be turned 90° clockwise to be seen upright, so 4 × 2
  // becomes 2 × 4.
  const auto ruotata = prova::con_exif(
      png, [](Exiv2::ExifData& exif) { exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(6); });
  const FileTemporaneo file("foto.png", ruotata);
  const auto immagine = immagine_orientata(file.percorso());
  ASSERT_TRUE(immagine) << immagine.error().testo();
  ASSERT_EQ(immagine->larghezza, 2u);
  ASSERT_EQ(immagine->altezza, 4u);
  // Turned 90° clockwise: the bottom-left pixel of the source comes to the top left.
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 2; ++x) {
      // Output (x, y) comes from source (y, 1 - x). Output (0, 0) therefore takes source (0, 1),
      // whose colour is 0x100020.
      const std::uint32_t atteso = colore(static_cast<int>(y), static_cast<int>(1 - x));
      // Three bytes per pixel, two pixels per row and no padding between rows: (1, 2) starts at (2
      // * 2 + 1) * 3 = 15.
      const std::size_t i = (y * 2 + x) * 3;
      const std::uint32_t letto =
          (std::uint32_t{immagine->pixel[i]} << 16) | (immagine->pixel[i + 1] << 8) | immagine->pixel[i + 2];
      EXPECT_EQ(letto, atteso) << x << "," << y;
    }
  }
  // A TIFF's own orientation field, the one EXIF names too, is applied once, by its decoder.
  const FileTemporaneo tiff("foto.tif", prova::tiff_orientato(4, 2, 6));
  const auto tiff_ruotata = immagine_orientata(tiff.percorso());
  ASSERT_TRUE(tiff_ruotata) << tiff_ruotata.error().testo();
  // A second quarter turn would bring the sides back to 4 × 2, so the size alone shows a field
  // applied twice.
  EXPECT_EQ(tiff_ruotata->larghezza, 2u);
  EXPECT_EQ(tiff_ruotata->altezza, 4u);

  const FileTemporaneo gif("foto.png", "GIF89a");
  EXPECT_FALSE(immagine_orientata(gif.percorso()));
  EXPECT_EQ(immagine_orientata("/non/esiste.png").error().tipo(), DocumentError::Tipo::CannotOpen);
}

constexpr std::string_view DA_RICONOSCERE =
    "il contenuto è una fotografia o una scansione: il testo va letto con il riconoscimento ottico";
// The same words serve as the reason of a gap and as the detail of a page's error.
constexpr std::string_view PAGINA_OLTRE =
    "la pagina è di 20001×1 pixel (il limite è 60 megapixel e 20000 pixel per lato)";

Lacuna da_riconoscere(std::string dove) {
  return {TipoLacuna::pagina_solo_immagine, std::move(dove), std::string(DA_RICONOSCERE)};
}

TEST(Immagini, TiffDiPiuPagine) {
  // The gaps expected for 102 pages: one for each of the first 100, numbered from 1, then a single
  // one for the range left unread.
  std::vector<Lacuna> cento;
  for (int i = 1; i <= 100; ++i) cento.push_back(da_riconoscere(fmt::format("pagina {}", i)));
  cento.push_back({TipoLacuna::lettura_troncata, "pagine da 101 a 102",
                   "il file ha 102 pagine: se ne leggono al massimo 100"});
  struct Caso {
    const char* nome;
    std::vector<std::pair<int, int>> pagine;
    std::vector<Lacuna> lacune;
  };
  // A lone page is called immagine, and page numbers appear from two pages on. A page over the
  // limits becomes an unreadable part and does not stop the pages after it.
  const Caso casi[] = {
      {"una pagina", {{4, 2}}, {da_riconoscere("immagine")}},
      {"due pagine", {{4, 2}, {3, 3}}, {da_riconoscere("pagina 1"), da_riconoscere("pagina 2")}},
      {"una pagina oltre i limiti",
       {{4, 2}, {20001, 1}, {3, 3}},
       {da_riconoscere("pagina 1"),
        {TipoLacuna::parte_illegibile, "pagina 2", std::string(PAGINA_OLTRE)},
        da_riconoscere("pagina 3")}},
      {"oltre cento pagine", std::vector<std::pair<int, int>>(102, {2, 2}), cento},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const std::string byte = prova::tiff_di_pagine(caso.pagine);
    // The helper returns an empty string when leptonica cannot write the file.
    ASSERT_FALSE(byte.empty());
    // The count covers the whole file, so it is 102 even where only 100 pages are read.
    EXPECT_EQ(numero_pagine(byte), caso.pagine.size());
    const auto documento = carica(byte);
    ASSERT_TRUE(documento) << documento.error().testo();
    EXPECT_EQ(documento->pages, caso.pagine.size());
    EXPECT_FALSE(documento->pages_estimated);
    EXPECT_EQ(documento->copertura, Copertura::da(caso.lacune));
  }
  EXPECT_EQ(numero_pagine(prova::immagine(IFF_PNG)), 1u);
}

TEST(Immagini, PagineDecodificateUnaAllaVolta) {
  const FileTemporaneo file("pagine.tif", prova::tiff_di_pagine({{4, 2}, {20001, 1}, {3, 5}}));
  std::vector<std::string> viste;
  // Notes one line per call: the size and byte count of a decoded page, or the detail of its
  // error. At three bytes per pixel, 4 × 2 gives 24 and 3 × 5 gives 45.
  const auto descrivi = [&](std::size_t numero, const std::expected<ImmagineRgb, DocumentError>& pagina) {
    viste.push_back(
        pagina ? fmt::format("{}: {}x{} {}", numero, pagina->larghezza, pagina->altezza, pagina->pixel.size())
               : fmt::format("{}: {}", numero, pagina.error().dettaglio()));
  };
  // Returning true asks for the next page. The oversized page reaches the callback as an error and
  // the walk goes on to page 3.
  ASSERT_TRUE(per_ogni_pagina(file.percorso(), [&](std::size_t numero, auto pagina) {
    descrivi(numero, pagina);
    return true;
  }));
  EXPECT_EQ(viste, (std::vector<std::string>{"1: 4x2 24", fmt::format("2: {}", PAGINA_OLTRE), "3: 3x5 45"}));

  viste.clear();
  // Returning false ends the walk after the first page, and that still counts as success.
  ASSERT_TRUE(per_ogni_pagina(file.percorso(), [&](std::size_t numero, auto pagina) {
    descrivi(numero, pagina);
    return false;
  }));
  EXPECT_EQ(viste, std::vector<std::string>{"1: 4x2 24"});

  viste.clear();
  const FileTemporaneo png("foto.png", prova::immagine(IFF_PNG));
  // A format without pages goes through the same callback once, as page 1.
  ASSERT_TRUE(per_ogni_pagina(png.percorso(), [&](std::size_t numero, auto pagina) {
    descrivi(numero, pagina);
    return true;
  }));
  EXPECT_EQ(viste, std::vector<std::string>{"1: 4x2 24"});
  // A file that cannot be opened fails the call itself, with no page to carry the error.
  EXPECT_EQ(per_ogni_pagina("/non/esiste.tif", [](std::size_t, auto) { return true; }).error().tipo(),
            DocumentError::Tipo::CannotOpen);
}

}  // namespace
}  // namespace mirvessa::documents::immagini
