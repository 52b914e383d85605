/*
 * Checks pictures, collects their EXIF text and turns their pixels into upright RGB, with
 * leptonica for formats and decoding and exiv2 for the metadata. `carica` builds a document from
 * headers and metadata alone, and records the pixels it does not read as gaps in the coverage.
 * `immagine_orientata` and `per_ogni_pagina` are the entries that decode, the second one page at a
 * time for a TIFF of several pages. All three run `controlla` first, so the limits on bytes,
 * format and declared size are applied before any pixel is decoded.
 */
#include "documents/immagini.h"

#include <leptonica/allheaders.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "documents/decodifica.h"
#include "lettori.h"
#include "shared_types/unicode.h"

// exiv2 0.27 still hands images out through std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

namespace mirvessa::documents::immagini {

namespace {

constexpr std::string_view NON_LEGGIBILE = "immagine non leggibile o formato non valido";
constexpr std::string_view DA_RICONOSCERE =
    "il contenuto è una fotografia o una scansione: il testo va letto con il riconoscimento ottico";
constexpr std::string_view PAGINA_ILLEGGIBILE = "la pagina non si è lasciata leggere";
constexpr std::uint64_t MEBIBYTE = 1'048'576;

// `pixDestroy` wants the address of a pointer and sets it to null; here that is the local
// parameter, so the owner's copy is not touched.
struct LiberaPix {
  void operator()(PIX* pix) const { pixDestroy(&pix); }
};
using Pix = std::unique_ptr<PIX, LiberaPix>;

DocumentError non_leggibile() {
  return DocumentError::unreadable(std::string(NON_LEGGIBILE));
}

// Both libraries print their complaints about a damaged file; the intake reports its own instead.
void silenzia_librerie() {
  // The message levels belong to the whole process, so they are set once even when several threads
  // arrive together. `controlla`, `leggi_exif` and `numero_pagine` each call this before using a
  // library.
  static std::once_flag fatto;
  std::call_once(fatto, [] {
    setMsgSeverity(L_SEVERITY_NONE);
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  });
}

const l_uint8* dati(std::string_view byte) {
  return reinterpret_cast<const l_uint8*>(byte.data());
}

// The format from the magic bytes; only the five accepted ones, GIF and the rest give nullopt.
std::optional<l_int32> formato_accettato(std::string_view byte) {
  // The recogniser reads a fixed-size prefix whatever the length; give it a padded copy.
  std::array<l_uint8, 16> inizio{};
  // Input shorter than 16 bytes leaves zeros at the end of the copy. The length test below looks
  // at the real size, so the padding cannot make a tiny file acceptable.
  std::memcpy(inizio.data(), byte.data(), std::min(byte.size(), inizio.size()));
  l_int32 formato = IFF_UNKNOWN;
  if (byte.size() < 8 || findFileFormatBuffer(inizio.data(), &formato) != 0) return std::nullopt;
  // TIFF needs a macro because leptonica has a separate format code for each TIFF compression.
  if (formato == IFF_PNG || formato == IFF_JFIF_JPEG || formato == IFF_WEBP || formato == IFF_BMP ||
      L_FORMAT_IS_TIFF(formato)) {
    return formato;
  }
  return std::nullopt;
}

bool entro_i_limiti(std::uint64_t larghezza, std::uint64_t altezza) {
  // The product is worked out only once both sides are within `LIMITE_LATO`, which keeps it from
  // overflowing on absurd dimensions.
  return larghezza <= LIMITE_LATO && altezza <= LIMITE_LATO && larghezza * altezza <= LIMITE_AREA;
}

std::string oltre_i_limiti(std::string_view cosa, std::uint64_t larghezza, std::uint64_t altezza) {
  return fmt::format("{} è di {}×{} pixel (il limite è {} megapixel e {} pixel per lato)", cosa, larghezza,
                     altezza, LIMITE_AREA / 1'000'000, LIMITE_LATO);
}

std::expected<void, DocumentError> controlla_dimensioni(std::uint64_t larghezza, std::uint64_t altezza) {
  if (!entro_i_limiti(larghezza, altezza)) {
    return std::unexpected(DocumentError::safety_limit(oltre_i_limiti("l'immagine", larghezza, altezza)));
  }
  return {};
}

bool e_tiff(std::string_view byte) {
  const auto formato = formato_accettato(byte);
  return formato && L_FORMAT_IS_TIFF(*formato);
}

// The header of page `indice` of a TIFF: nothing when it passes the limits, else why not (for a gap).
std::optional<std::string> pagina_fuori_regola(std::string_view byte, std::size_t indice) {
  // Only the header is read, no pixels. `indice` counts from 0, while the page names shown to the
  // user count from 1.
  l_int32 larghezza = 0, altezza = 0, bit = 0, campioni = 0, risoluzione = 0, mappa = 0, formato = 0;
  if (readHeaderMemTiff(dati(byte), byte.size(), static_cast<l_int32>(indice), &larghezza, &altezza, &bit,
                        &campioni, &risoluzione, &mappa, &formato) != 0 ||
      larghezza <= 0 || altezza <= 0) {
    return std::string(PAGINA_ILLEGGIBILE);
  }
  const auto l = static_cast<std::uint64_t>(larghezza);
  const auto a = static_cast<std::uint64_t>(altezza);
  if (!entro_i_limiti(l, a)) return oltre_i_limiti("la pagina", l, a);
  return std::nullopt;
}

// The gaps of a TIFF of `pagine` pages: each page read for OCR, or unreadable; the pages past
// PAGINE_MASSIME together.
std::vector<Lacuna> lacune_delle_pagine(std::string_view byte, std::size_t pagine) {
  std::vector<Lacuna> lacune;
  // Each page up to the limit gets a gap of its own, even a good one, since its text still has to
  // be recognised. With `PAGINE_MASSIME` + 3 pages the list holds `PAGINE_MASSIME` single gaps and
  // a last one for the remaining three.
  for (std::size_t i = 0; i < std::min(pagine, PAGINE_MASSIME); ++i) {
    std::string dove = fmt::format("pagina {}", i + 1);
    if (auto motivo = pagina_fuori_regola(byte, i)) {
      lacune.push_back({TipoLacuna::parte_illegibile, std::move(dove), std::move(*motivo)});
    } else {
      lacune.push_back({TipoLacuna::pagina_solo_immagine, std::move(dove), std::string(DA_RICONOSCERE)});
    }
  }
  if (pagine > PAGINE_MASSIME) {
    // A single page past the limit is named alone; two or more are given as a range.
    std::string dove = pagine == PAGINE_MASSIME + 1
                           ? fmt::format("pagina {}", pagine)
                           : fmt::format("pagine da {} a {}", PAGINE_MASSIME + 1, pagine);
    lacune.push_back(
        {TipoLacuna::lettura_troncata, std::move(dove),
         fmt::format("il file ha {} pagine: se ne leggono al massimo {}", pagine, PAGINE_MASSIME)});
  }
  return lacune;
}

// A decoded picture within the decoder's limits: one that disagrees with its own header is checked again.
std::expected<Pix, DocumentError> entro_l_allocazione(Pix pix) {
  // A null picture is how a failed decode arrives here, so the callers can pass the decoder's
  // result on untested.
  if (!pix) return std::unexpected(non_leggibile());
  const auto larghezza = static_cast<std::uint64_t>(pixGetWidth(pix.get()));
  const auto altezza = static_cast<std::uint64_t>(pixGetHeight(pix.get()));
  // Four bytes are counted per pixel, the size after conversion to 32 bits: 1000×1000 pixels count
  // as 4,000,000 bytes whatever the depth of the file.
  if (larghezza == 0 || altezza == 0 || larghezza > LIMITE_LATO || altezza > LIMITE_LATO ||
      larghezza * altezza * 4 > LIMITE_ALLOCAZIONE) {
    return std::unexpected(non_leggibile());
  }
  return pix;
}

std::expected<ImmagineRgb, DocumentError> in_rgb(Pix pix) {
  // Catches a failed turn, because `orienta` reports it as a null picture.
  if (!pix) return std::unexpected(non_leggibile());
  // Brings every depth, palettes and grey included, to one 32-bit word per pixel, the layout
  // `da_pix_32` requires.
  Pix rgb(pixConvertTo32(pix.get()));
  if (!rgb) return std::unexpected(non_leggibile());
  return da_pix_32(rgb.get());
}

// The value's bytes as the file holds them (a comment is not re-encoded).
std::string byte_del_valore(const Exiv2::Exifdatum& campo, Exiv2::ByteOrder ordine) {
  std::string byte(static_cast<std::size_t>(campo.size()), '\0');
  if (!byte.empty()) campo.copy(reinterpret_cast<Exiv2::byte*>(byte.data()), ordine);
  return byte;
}

// The pointer refers to an entry inside `exif` and is valid only while that object lives; null
// means the field is absent.
const Exiv2::Exifdatum* campo(const Exiv2::ExifData& exif, const char* chiave) {
  const auto trovato = exif.findKey(Exiv2::ExifKey(chiave));
  return trovato == exif.end() ? nullptr : &*trovato;
}

std::optional<std::string> ascii_del_campo(const Exiv2::ExifData& exif, const char* chiave,
                                           Exiv2::ByteOrder ordine) {
  const auto* trovato = campo(exif, chiave);
  // A field stored with another type is treated as absent rather than converted to text.
  if (trovato == nullptr || trovato->typeId() != Exiv2::asciiString) return std::nullopt;
  return ascii(byte_del_valore(*trovato, ordine));
}

std::string_view senza_nul_ai_bordi(std::string_view testo) {
  const auto inizio = testo.find_first_not_of('\0');
  if (inizio == std::string_view::npos) return {};
  return testo.substr(inizio, testo.find_last_not_of('\0') - inizio + 1);
}

std::optional<std::string> commento_utente(const Exiv2::ExifData& exif, Exiv2::ByteOrder ordine) {
  const auto* trovato = campo(exif, "Exif.Photo.UserComment");
  if (trovato == nullptr || trovato->typeId() != Exiv2::undefined) return std::nullopt;
  const std::string byte = byte_del_valore(*trovato, ordine);
  // The first 8 bytes name the character code and the text starts after them, so fewer than 9
  // bytes hold no text.
  if (byte.size() < 9) return std::nullopt;
  const std::string_view resto = std::string_view(byte).substr(8);
  // Only the "UNICODE" code is read as UTF-16; the others, an undefined one included, are tried as
  // UTF-8.
  const std::string testo = byte.starts_with("UNICODE") ? da_utf16(resto, false) : da_utf8(resto);
  const std::string_view pulito = unicode::senza_spazi_ai_bordi(senza_nul_ai_bordi(testo));
  if (pulito.empty()) return std::nullopt;
  return std::string(pulito);
}

std::optional<double> coordinata(const Exiv2::ExifData& exif, const char* chiave, const char* chiave_rif,
                                 Exiv2::ByteOrder ordine, bool& presente) {
  const auto* trovato = campo(exif, chiave);
  if (trovato == nullptr) return std::nullopt;
  // Set as soon as the tag exists and never cleared here, so one flag can serve both coordinates
  // and tell "no position" from "a position that cannot be decoded".
  presente = true;
  if (trovato->typeId() != Exiv2::unsignedRational) return std::nullopt;
  const auto* valore = dynamic_cast<const Exiv2::URationalValue*>(&trovato->value());
  if (valore == nullptr) return std::nullopt;
  std::vector<Razionale> razionali(valore->value_.begin(), valore->value_.end());
  const auto riferimento = ascii_del_campo(exif, chiave_rif, ordine);
  return gradi(razionali, riferimento ? std::optional<std::string_view>(*riferimento) : std::nullopt);
}

LettoExif leggi_exif_da(const Exiv2::ExifData& exif, Exiv2::ByteOrder ordine) {
  LettoExif letto;
  if (const auto* orientamento = campo(exif, "Exif.Image.Orientation")) {
    const auto tipo = orientamento->typeId();
    // The count test protects `toLong(0)`, which reads the first element. The number is not
    // checked against 1 to 8 here: `orienta` ignores the values it does not know.
    if ((tipo == Exiv2::unsignedByte || tipo == Exiv2::unsignedShort || tipo == Exiv2::unsignedLong) &&
        orientamento->count() >= 1) {
      letto.orientamento = static_cast<std::uint32_t>(orientamento->toLong(0));
    }
  }
  struct CampoTesto {
    const char* chiave;
    const char* etichetta;
  };
  static constexpr CampoTesto CAMPI_TESTO[] = {
      {"Exif.Image.Make", "Marca fotocamera"},
      {"Exif.Image.Model", "Modello fotocamera"},
      {"Exif.Image.Artist", "Autore"},
      {"Exif.Image.Copyright", "Copyright"},
      {"Exif.Image.Software", "Programma"},
      {"Exif.Image.ImageDescription", "Descrizione"},
      {"Exif.Photo.DateTimeOriginal", "Data di scatto"},
  };
  // The order of the table is the order of the entries in the document; absent fields leave no
  // entry.
  for (const CampoTesto& voce : CAMPI_TESTO) {
    if (auto testo = ascii_del_campo(exif, voce.chiave, ordine))
      letto.voci.emplace_back(voce.etichetta, *testo);
  }
  if (auto commento = commento_utente(exif, ordine)) letto.voci.emplace_back("Commento", *commento);

  bool presente = false;
  const auto latitudine =
      coordinata(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", ordine, presente);
  const auto longitudine =
      coordinata(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", ordine, presente);
  // Both halves are needed for a position. With a readable latitude and no longitude, `presente`
  // is true and the second branch still sets `gps`, so that `carica` gives its warning.
  if (latitudine && longitudine) {
    letto.gps = true;
    letto.voci.emplace_back("Posizione GPS", fmt::format("{:.6f}, {:.6f}", *latitudine, *longitudine));
  } else if (presente) {
    letto.gps = true;
    letto.voci.emplace_back("Posizione GPS", "presente nel file ma non decodificabile");
  }
  return letto;
}

// Turns the pixels as EXIF orientation `valore` says; nullptr when the library fails.
Pix orienta(Pix pix, std::optional<std::uint32_t> valore) {
  if (!valore) return pix;
  // Taking the picture by value frees the source once the turned copy exists, so the two are held
  // together only during the turn.
  const auto gira = [](Pix sorgente, l_int32 verso) { return Pix(pixRotate90(sorgente.get(), verso)); };
  const auto specchia = [](Pix sorgente) { return Pix(pixFlipLR(nullptr, sorgente.get())); };
  constexpr l_int32 ORARIO = 1;
  constexpr l_int32 ANTIORARIO = -1;
  switch (*valore) {
    case 2:
      return specchia(std::move(pix));
    case 3:
      return Pix(pixRotate180(nullptr, pix.get()));
    case 4:
      return Pix(pixFlipTB(nullptr, pix.get()));
    // A clockwise turn followed by a mirror swaps rows and columns. In a picture 3 wide and 2
    // high, the pixel at column 2, row 0 goes to column 1, row 2 and then to column 0, row 2.
    case 5: {
      Pix girata = gira(std::move(pix), ORARIO);
      return girata ? specchia(std::move(girata)) : nullptr;
    }
    case 6:
      return gira(std::move(pix), ORARIO);
    // The same swap over the other diagonal: in a picture 3 wide and 2 high, the top left pixel
    // goes to column 0, row 2 and then to column 1, row 2, the bottom right corner.
    case 7: {
      Pix girata = gira(std::move(pix), ANTIORARIO);
      return girata ? specchia(std::move(girata)) : nullptr;
    }
    case 8:
      return gira(std::move(pix), ANTIORARIO);
    // The value 1 means already upright; numbers outside 1 to 8 are treated the same way.
    default:
      return pix;
  }
}

}  // namespace

// Splits the value at its NULs, cleans each part and joins the non-empty ones with a space:
// "Foto", NUL, "Studio", NUL gives "Foto Studio". Nothing but NULs and spaces gives nullopt, so no
// empty entry is listed.
std::optional<std::string> ascii(std::string_view valore) {
  std::string risultato;
  std::size_t inizio = 0;
  // The bound is inclusive: after a final NUL `inizio` equals the size, where `substr` is still
  // valid and gives an empty part that is skipped.
  while (inizio <= valore.size()) {
    auto fine = valore.find('\0', inizio);
    if (fine == std::string_view::npos) fine = valore.size();
    const std::string testo = da_utf8(valore.substr(inizio, fine - inizio));
    const std::string_view pulito = unicode::senza_spazi_ai_bordi(senza_nul_ai_bordi(testo));
    if (!pulito.empty()) {
      if (!risultato.empty()) risultato += ' ';
      risultato += pulito;
    }
    inizio = fine + 1;
  }
  if (risultato.empty()) return std::nullopt;
  return risultato;
}

// Degrees, minutes and seconds become decimal degrees: 45/1, 27/1 and 36/1 give 45 + 0.45 + 0.01 =
// 45.46, or -45.46 with "S" or "W". A missing or different reference leaves the value positive,
// and elements after the third are ignored.
std::optional<double> gradi(std::span<const Razionale> valore, std::optional<std::string_view> riferimento) {
  if (valore.size() < 3) return std::nullopt;
  for (std::size_t i = 0; i < 3; ++i) {
    // A floating-point division by zero would not fail but give an infinity or a NaN, which would
    // then be printed as a coordinate.
    if (valore[i].second == 0) return std::nullopt;
  }
  const auto quoziente = [](const Razionale& r) {
    return static_cast<double>(r.first) / static_cast<double>(r.second);
  };
  double risultato = (quoziente(valore[0]) + quoziente(valore[1]) / 60.0) + quoziente(valore[2]) / 3600.0;
  if (riferimento && (*riferimento == "S" || *riferimento == "W")) risultato = -risultato;
  return risultato;
}

LettoExif leggi_exif(std::string_view byte) {
  silenzia_librerie();
  try {
    auto immagine = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(byte.data()),
                                              static_cast<long>(byte.size()));
    // No image, no EXIF and a failed read all give the same default result: no entries, no
    // orientation and `gps` false.
    if (immagine.get() == nullptr) return {};
    immagine->readMetadata();
    const Exiv2::ExifData& exif = immagine->exifData();
    if (exif.empty()) return {};
    return leggi_exif_da(exif, immagine->byteOrder());
  } catch (...) {
    // Any failure of the EXIF reader means the file has no EXIF we can use, never an error.
    return {};
  }
}

// The cheapest tests come first, and the kind of error tells them apart: a limit exceeded, a
// format that is not accepted, or an accepted format whose header cannot be read.
std::expected<void, DocumentError> controlla(std::string_view byte) {
  silenzia_librerie();
  if (byte.size() > LIMITE_BYTE) {
    return std::unexpected(DocumentError::safety_limit(fmt::format(
        "l'immagine pesa {} MB (il limite è {} MB)", byte.size() / MEBIBYTE, LIMITE_BYTE / MEBIBYTE)));
  }
  if (!formato_accettato(byte)) return std::unexpected(DocumentError::estraneo(std::string(NON_LEGGIBILE)));
  l_int32 formato = 0, larghezza = 0, altezza = 0, bit = 0, campioni = 0, mappa = 0;
  // Reads the header without decoding. For a TIFF it describes the first page only; the others are
  // measured one by one by `pagina_fuori_regola`.
  if (pixReadHeaderMem(dati(byte), byte.size(), &formato, &larghezza, &altezza, &bit, &campioni, &mappa) !=
          0 ||
      larghezza <= 0 || altezza <= 0) {
    return std::unexpected(non_leggibile());
  }
  return controlla_dimensioni(static_cast<std::uint64_t>(larghezza), static_cast<std::uint64_t>(altezza));
}

// The text of the document comes from the metadata alone. What the picture shows is declared as a
// gap, so that nobody takes the missing text for an empty page.
std::expected<LoadedDocument, DocumentError> carica(std::string_view byte) {
  if (auto esito = controlla(byte); !esito) return std::unexpected(esito.error());
  const LettoExif exif = leggi_exif(byte);
  LoadedDocument documento;
  metadati::accoda(documento.text, metadati::blocco(INTESTAZIONE_IMMAGINE, exif.voci));
  if (exif.gps) {
    documento.avvisi.push_back(
        {TipoAvviso::posizione_gps, "immagine",
         "L'immagine contiene la posizione GPS di dove è stata scattata. Mirvessa ne ha protetto il testo, "
         "ma "
         "il file ORIGINALE conserva le coordinate: non condividerlo senza rimuovere i metadati."});
  }
  const std::size_t pagine = numero_pagine(byte);
  if (pagine > 1) {
    documento.copertura = Copertura::da(lacune_delle_pagine(byte, pagine));
  } else {
    // A single page needs no further header test, because `controlla` has already measured it.
    documento.copertura =
        Copertura::da({{TipoLacuna::pagina_solo_immagine, "immagine", std::string(DA_RICONOSCERE)}});
  }
  documento.pages = pagine;
  documento.pages_estimated = false;
  documento.format = DocumentFormat::Immagine;
  return documento;
}

std::expected<ImmagineRgb, DocumentError> immagine_orientata(const std::filesystem::path& percorso) {
  const auto byte = leggi_file(percorso);
  if (!byte) return std::unexpected(byte.error());
  if (auto esito = controlla(*byte); !esito) return std::unexpected(esito.error());
  // The TIFF decoder turns the page by its own orientation field, the one EXIF names too.
  LettoExif exif;
  // For a TIFF `exif` keeps its default, with no orientation, and `orienta` returns the picture
  // untouched; applying the field again would turn it twice.
  if (!e_tiff(*byte)) exif = leggi_exif(*byte);

  // The decoded size is checked before the turn and the conversion, each of which allocates
  // another picture.
  auto pix = entro_l_allocazione(Pix(pixReadMem(dati(*byte), byte->size())));
  if (!pix) return std::unexpected(pix.error());
  return in_rgb(orienta(std::move(*pix), exif.orientamento));
}

// The result is at least 1: a file that is not a TIFF, or whose pages cannot be counted, is
// handled as a single picture.
std::size_t numero_pagine(std::string_view byte) {
  silenzia_librerie();
  if (!e_tiff(byte)) return 1;
  std::FILE* flusso = fopenReadFromMemory(dati(byte), byte.size());
  if (flusso == nullptr) return 1;
  l_int32 pagine = 0;
  const bool contate = tiffGetCount(flusso, &pagine) == 0;
  std::fclose(flusso);
  return contate && pagine > 1 ? static_cast<std::size_t>(pagine) : 1;
}

std::expected<void, DocumentError> per_ogni_pagina(
    const std::filesystem::path& percorso,
    const std::function<bool(std::size_t, std::expected<ImmagineRgb, DocumentError>)>& visita) {
  const auto byte = leggi_file(percorso);
  if (!byte) return std::unexpected(byte.error());
  if (auto esito = controlla(*byte); !esito) return std::unexpected(esito.error());
  const std::size_t pagine = numero_pagine(*byte);
  if (pagine == 1) {
    // The answer of `visita` does not matter here, as there is no further page. A decoding failure
    // goes to it as the page's value, not as the result of this function.
    visita(1, immagine_orientata(percorso));
    return {};
  }
  // Every page is decoded apart: no more than one decoded page is held here at a time.
  for (std::size_t i = 0; i < std::min(pagine, PAGINE_MASSIME); ++i) {
    // This initial error stands when the header passes but the decoding below fails, so `visita`
    // gets an answer for that page too.
    std::expected<ImmagineRgb, DocumentError> pagina = std::unexpected(non_leggibile());
    if (auto motivo = pagina_fuori_regola(*byte, i)) {
      pagina = std::unexpected(DocumentError::unreadable(std::move(*motivo)));
    } else if (auto pix = entro_l_allocazione(
                   Pix(pixReadMemTiff(dati(*byte), byte->size(), static_cast<l_int32>(i))))) {
      pagina = in_rgb(std::move(*pix));
    }
    // A bad page does not end the loop; only `visita` returning false does. Pages past
    // `PAGINE_MASSIME` are not visited, in line with the last gap of `lacune_delle_pagine`.
    if (!visita(i + 1, std::move(pagina))) break;
  }
  return {};
}

// Expects a non-null picture of 32 bits per pixel: at a lower depth a row has fewer words than
// pixels and `riga[x]` would run past it. The picture is only borrowed and stays with the caller.
ImmagineRgb da_pix_32(::Pix* pix) {
  ImmagineRgb immagine;
  immagine.larghezza = static_cast<std::uint32_t>(pixGetWidth(pix));
  immagine.altezza = static_cast<std::uint32_t>(pixGetHeight(pix));
  // Widened before multiplying, so the product is not computed in 32 bits. Three bytes per pixel:
  // a 2×2 picture takes 12.
  immagine.pixel.reserve(std::size_t{immagine.larghezza} * immagine.altezza * 3);
  const l_uint32* righe = pixGetData(pix);
  const l_int32 parole_per_riga = pixGetWpl(pix);
  for (std::uint32_t y = 0; y < immagine.altezza; ++y) {
    // Rows are stepped by the library's own words per line, not by the width, so the stride
    // remains its decision.
    const l_uint32* riga = righe + static_cast<std::size_t>(y) * static_cast<std::size_t>(parole_per_riga);
    for (std::uint32_t x = 0; x < immagine.larghezza; ++x) {
      l_int32 rosso = 0, verde = 0, blu = 0;
      // Takes the channels out of the packed word by value, which does not depend on the byte
      // order of the machine; the fourth byte is dropped.
      extractRGBValues(riga[x], &rosso, &verde, &blu);
      immagine.pixel.push_back(static_cast<std::uint8_t>(rosso));
      immagine.pixel.push_back(static_cast<std::uint8_t>(verde));
      immagine.pixel.push_back(static_cast<std::uint8_t>(blu));
    }
  }
  return immagine;
}

}  // namespace mirvessa::documents::immagini
