// The PDF writer of our own: PDF 1.3 objects written by hand, deterministic apart from the dates.
//
//   objects  1 catalog (with the optional-content groups), 2 page tree, 3 /F1 Helvetica,
//            4 /F2 Helvetica-Bold, 5 Info, [6 the brand image], then per page: page, content
//            stream, optional-content group "Livello 1"
//   then the cross-reference table and the trailer.
#include "export/pdf.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>

#include <fmt/format.h>

#include "caratteri.h"
#include "export/file.h"
#include "export/marchio.h"
#include "shared_types/unicode.h"

namespace mirvessa::export_ {

namespace {

using namespace pagina_pdf;
using interno::per_ogni_carattere;

// Written into a literal string without escaping, so it must stay plain ASCII with no parentheses
// or backslashes.
constexpr std::string_view NOME_LIVELLO = "Livello 1";

// The characters beyond printable ASCII and Latin-1 that the filter keeps, with their WinAnsi
// codes.
struct CodiceWinAnsi {
  char32_t carattere;
  unsigned char codice;
};
constexpr CodiceWinAnsi SIMBOLI[] = {
    {0x2013, 0x96}, {0x2014, 0x97}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201A, 0x82}, {0x201C, 0x93},
    {0x201D, 0x94}, {0x201E, 0x84}, {0x2020, 0x86}, {0x2021, 0x87}, {0x2022, 0x95}, {0x2026, 0x85},
    {0x2030, 0x89}, {0x2039, 0x8B}, {0x203A, 0x9B}, {0x20AC, 0x80}, {0x2122, 0x99},
};

// The WinAnsi code of a character the filter keeps; nullopt for the others.
std::optional<unsigned char> codice_winansi(char32_t c) {
  // In these two ranges the code equals the Unicode value. The gap between them holds control
  // characters in Unicode, so it must not be passed through.
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return static_cast<unsigned char>(c);
  for (const CodiceWinAnsi& simbolo : SIMBOLI) {
    if (simbolo.carattere == c) return simbolo.codice;
  }
  return std::nullopt;
}

// The line as the bytes of a PDF literal string: WinAnsi, with "(", ")" and "\" escaped.
std::string stringa_letterale(std::string_view linea) {
  std::string byte;
  // Filtering comes first, so the '?' fallback below is only a safeguard. Each character becomes
  // one byte, plus a backslash where needed: "a(b)" turns into "a\(b\)", and "é" shrinks from two
  // UTF-8 bytes to one.
  per_ogni_carattere(adatta_per_pdf(linea), [&byte](char32_t c, std::size_t, std::size_t) {
    const char codice = static_cast<char>(codice_winansi(c).value_or('?'));
    if (codice == '(' || codice == ')' || codice == '\\') byte += '\\';
    byte += codice;
  });
  return byte;
}

// The title as a hexadecimal UTF-16BE string with its byte-order mark. Every character the filter
// keeps lies in the Basic Multilingual Plane.
std::string titolo_utf16(std::string_view titolo) {
  std::string esadecimale = "<FEFF";
  per_ogni_carattere(adatta_per_pdf(titolo), [&esadecimale](char32_t c, std::size_t, std::size_t) {
    // Four digits make one UTF-16 unit, so "A€" becomes <FEFF004120AC>. A character beyond U+FFFF
    // would print five digits and shift the rest, which is why the text is filtered first.
    fmt::format_to(std::back_inserter(esadecimale), "{:04X}", static_cast<std::uint32_t>(c));
  });
  return esadecimale + ">";
}

std::string data_pdf(std::time_t adesso) {
  // The fields are in UTC, which the final Z declares. struct tm counts years from 1900 and months
  // from 0, hence the two additions.
  std::tm utc{};
  gmtime_r(&adesso, &utc);
  return fmt::format("D:{:04}{:02}{:02}{:02}{:02}{:02}Z", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                     utc.tm_hour, utc.tm_min, utc.tm_sec);
}

float in_punti(float millimetri) {
  return millimetri * PUNTI_PER_MM;
}

// The objects of the file, numbered from 1 in the order they are added.
class Oggetti {
 public:
  // The number returned is what other objects write in their "n 0 R" references. An empty body may
  // be added to reserve a number and filled in later with `sostituisci`.
  std::size_t aggiungi(std::string corpo) {
    corpi_.push_back(std::move(corpo));
    return corpi_.size();
  }
  // `numero` must come from `aggiungi`; 0 would index before the first body.
  void sostituisci(std::size_t numero, std::string corpo) { corpi_[numero - 1] = std::move(corpo); }
  static std::string flusso(std::string_view dizionario, std::string_view dati) {
    // /Length counts the data alone, without the line breaks around it. Sizes come from the view,
    // so image data containing zero bytes passes through whole.
    return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dizionario, dati.size(), dati);
  }

  // Assembles the file in one string because the cross-reference table needs the byte offset of
  // every object, known only once the preceding ones are written. Both arguments are object
  // numbers.
  std::string file(std::size_t catalogo, std::size_t info) const {
    // The bytes above 127 in the second line mark the file as binary for tools that would
    // otherwise treat it as text.
    std::string pdf = "%PDF-1.3\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> posizioni;
    for (std::size_t i = 0; i < corpi_.size(); ++i) {
      posizioni.push_back(pdf.size());
      fmt::format_to(std::back_inserter(pdf), "{} 0 obj\n{}\nendobj\n", i + 1, corpi_[i]);
    }
    const std::size_t inizio_xref = pdf.size();
    // An entry must be exactly 20 bytes, line ending included, since readers find entry n by
    // multiplication; hence the padded numbers and "\r\n". Entry 0 is the head of the free list,
    // so the count is one more than the objects: 8 objects give "0 9".
    fmt::format_to(std::back_inserter(pdf), "xref\n0 {}\n0000000000 65535 f\r\n", corpi_.size() + 1);
    for (std::size_t posizione : posizioni)
      fmt::format_to(std::back_inserter(pdf), "{:010} 00000 n\r\n", posizione);
    fmt::format_to(std::back_inserter(pdf),
                   "trailer\n<< /Size {} /Root {} 0 R /Info {} 0 R >>\nstartxref\n{}\n%%EOF\n",
                   corpi_.size() + 1, catalogo, info, inizio_xref);
    return pdf;
  }

 private:
  std::vector<std::string> corpi_;
};

constexpr float DIMENSIONI_TITOLI[] = {14, 12.5f, 11.5f};  // levels 1, 2, 3
constexpr float DIMENSIONE_TITOLO_DOCUMENTO = 16;
constexpr float DIMENSIONE_TESTO = 11;

// Wraps the text to the width for this size and places it line by line, so a long text may
// continue on a new page. Empty text still takes one line, because `manda_a_capo` returns at least
// one.
void righe(Impaginatore& cursore, std::string_view testo, float dimensione, Carattere carattere) {
  for (const std::string& linea : manda_a_capo(testo, caratteri_per_riga(dimensione))) {
    cursore.riga(linea, dimensione, carattere);
  }
}

std::string unisci_celle(const std::vector<std::string>& celle) {
  std::string riga;
  for (std::size_t i = 0; i < celle.size(); ++i) {
    // The separator goes between cells and empty cells keep their place: "a", "", "c" gives "a |
    // | c".
    if (i > 0) riga += " | ";
    riga += celle[i];
  }
  return riga;
}

// The blocks on the pages, each with the space after it.
struct Disposizione {
  // Shared with the caller: the operators are const, yet they move the cursor through this
  // reference, and the next block starts where the last one ended.
  Impaginatore& cursore;

  void operator()(const Titolo& titolo) const {
    // Levels outside 1 to 3 take the nearest size: 0 is set at 14 points, 5 at 11.5.
    const float dimensione = DIMENSIONI_TITOLI[std::clamp<int>(titolo.livello, 1, 3) - 1];
    // y is measured from the bottom of the page, so subtracting moves down. The page end is not
    // tested here but in the next call to `riga`.
    cursore.y -= 3;
    righe(cursore, titolo.testo, dimensione, Carattere::Grassetto);
    cursore.y -= 1.5f;
  }
  void operator()(const Paragrafo& paragrafo) const {
    righe(cursore, paragrafo.testo, DIMENSIONE_TESTO, Carattere::Normale);
    cursore.y -= 2;
  }
  void operator()(const Elenco& elenco) const {
    for (const std::string& voce : elenco.voci) {
      // The bullet is part of the wrapped text: it counts towards the width, and continuation
      // lines start at the margin without an indent.
      righe(cursore, fmt::format("\u2022 {}", voce), DIMENSIONE_TESTO, Carattere::Normale);
    }
    cursore.y -= 2;
  }
  void operator()(const Tabella& tabella) const {
    // A header whose cells are all blank is left out, so it produces no line of bare separators.
    const bool intestazione =
        std::any_of(tabella.intestazione.begin(), tabella.intestazione.end(),
                    [](const std::string& cella) { return !unicode::senza_spazi_ai_bordi(cella).empty(); });
    if (intestazione)
      righe(cursore, unisci_celle(tabella.intestazione), DIMENSIONE_TESTO, Carattere::Grassetto);
    for (const auto& riga : tabella.righe) {
      // A row is one run of text, wrapped like a paragraph; the columns are not aligned.
      righe(cursore, unisci_celle(riga), DIMENSIONE_TESTO, Carattere::Normale);
    }
    cursore.y -= 2;
  }
};

}  // namespace

Impaginatore::Impaginatore(DocumentoPdf& documento) : pdf(documento) {
  // Guarantees a current page, so `riga` can append at once. A document that already has pages is
  // continued on its last one.
  if (pdf.pagine.empty()) pdf.pagine.emplace_back();
  pagina = pdf.pagine.size() - 1;
}

void Impaginatore::riga(std::string_view linea, float dimensione, Carattere carattere) {
  // The page changes before the line is written, so the line goes whole onto the new page. With an
  // advance of 6 and a bottom of 20, for example, y = 25 would end at 19 and starts a page.
  if (y - AVANZAMENTO_MM < FONDO_MM) {
    pdf.pagine.emplace_back();
    pagina = pdf.pagine.size() - 1;
    y = PRIMA_RIGA_MM;
  }
  // BT resets the text position, so Td receives coordinates from the page corner and no line
  // depends on the one before. F1 and F2 must match the font names in the page resources.
  fmt::format_to(std::back_inserter(pdf.pagine[pagina]), "BT /F{} {} Tf {:.2f} {:.2f} Td ({}) Tj ET\n",
                 carattere == Carattere::Normale ? 1 : 2, dimensione, in_punti(MARGINE_SINISTRO_MM),
                 in_punti(y), stringa_letterale(linea));
  // Text larger than 11 points gets proportionally more room, 14 points about 1.27 times the
  // advance; smaller text keeps the normal one.
  y -= AVANZAMENTO_MM * std::max(dimensione / 11.0f, 1.0f);
}

// Fills each line with as many words as fit, counting characters and not bytes, and cuts words
// longer than a line. With a limit of 5, "ab cde fghijkl" gives "ab", "cde", "fghij", "kl". Runs
// of spaces collapse into one.
std::vector<std::string> manda_a_capo(std::string_view testo, std::size_t massimo) {
  // A limit of 0 would leave `da` standing still in the cutting loop below, which would not end.
  massimo = std::max<std::size_t>(massimo, 1);
  std::vector<std::string> linee;
  std::string corrente;
  std::size_t caratteri_correnti = 0;
  const auto emetti = [&] {
    linee.push_back(std::move(corrente));
    // A moved-from string has unspecified content, so it is emptied explicitly before reuse.
    corrente.clear();
    caratteri_correnti = 0;
  };
  // `inizi`: the byte offset in `parola` of each of its characters.
  const auto aggiungi_parola = [&](std::string_view parola, const std::vector<std::size_t>& inizi) {
    std::size_t da = 0;
    const auto byte_di = [&](std::size_t carattere) {
      return carattere < inizi.size() ? inizi[carattere] : parola.size();
    };
    // A word of exactly `massimo` characters is not cut, and after cutting at least one character
    // remains. That remainder opens the current line, where later words may join it.
    while (inizi.size() - da > massimo) {
      if (!corrente.empty()) emetti();
      linee.emplace_back(parola.substr(byte_di(da), byte_di(da + massimo) - byte_di(da)));
      da += massimo;
    }
    const std::size_t lunghezza = inizi.size() - da;
    if (!corrente.empty()) {
      // The 1 is the space that would join the word to the line.
      if (caratteri_correnti + 1 + lunghezza > massimo) {
        emetti();
      } else {
        corrente += ' ';
        ++caratteri_correnti;
      }
    }
    corrente += parola.substr(byte_di(da));
    caratteri_correnti += lunghezza;
  };

  // npos means that no word is open. A word is passed on when a space follows it, so one that ends
  // the text is handled after the loop.
  std::size_t inizio_parola = std::string_view::npos;
  std::vector<std::size_t> inizi;
  per_ogni_carattere(testo, [&](char32_t c, std::size_t pos, std::size_t) {
    if (unicode::spazio(c)) {
      if (inizio_parola != std::string_view::npos) {
        aggiungi_parola(testo.substr(inizio_parola, pos - inizio_parola), inizi);
        inizio_parola = std::string_view::npos;
      }
      return;
    }
    if (inizio_parola == std::string_view::npos) {
      inizio_parola = pos;
      inizi.clear();
    }
    inizi.push_back(pos - inizio_parola);
  });
  if (inizio_parola != std::string_view::npos) aggiungi_parola(testo.substr(inizio_parola), inizi);
  if (!corrente.empty()) emetti();
  // Empty or blank text gives one empty line, so it still takes up height on the page.
  if (linee.empty()) linee.emplace_back();
  return linee;
}

// Replaces what the fonts' encoding cannot show with '?', one for one, so the line lengths already
// computed by `manda_a_capo` still hold. The result is still UTF-8, and filtering it again changes
// nothing.
std::string adatta_per_pdf(std::string_view testo) {
  std::string adattato;
  adattato.reserve(testo.size());
  per_ogni_carattere(testo, [&](char32_t c, std::size_t pos, std::size_t lunghezza) {
    if (c != interno::SOSTITUTO && codice_winansi(c)) {
      adattato += testo.substr(pos, lunghezza);
    } else {
      adattato += '?';
    }
  });
  return adattato;
}

std::size_t caratteri_per_riga(float dimensione) {
  // An estimate from the font size, without measuring glyphs: 11 points give 170 / 2.018, so 84
  // characters, and 16 points give 57. The size must be above zero; very large ones stop at 10
  // characters.
  const float stima = std::floor(170.0f / (dimensione * 0.3528f * 0.52f));
  return std::max<std::size_t>(static_cast<std::size_t>(stima), 10);
}

std::expected<void, ExportError> esporta_pdf(const Documento& documento,
                                             const std::filesystem::path& percorso) {
  DocumentoPdf pagine;
  Impaginatore cursore(pagine);

  std::optional<MarchioRgb> immagine;
  // A mark that cannot be prepared or decoded is left out, and the document is exported without
  // it.
  if (documento.marchio) {
    if (auto preparato = marchio::prepara(*documento.marchio)) {
      immagine = marchio::per_il_pdf(*preparato);
      if (immagine) {
        const MisuraMarchio misura = marchio::misura(preparato->larghezza, preparato->altezza);
        // A PDF image fills a unit square, which this matrix scales to the measured size and moves
        // to its lower left corner; hence the height is subtracted from the top. q and Q confine
        // the matrix to the image, leaving the text coordinates alone. Page 0 exists because the
        // cursor created it.
        fmt::format_to(std::back_inserter(pagine.pagine[0]),
                       "q {:.2f} 0 0 {:.2f} {:.2f} {:.2f} cm /Im1 Do Q\n", in_punti(misura.larghezza_mm),
                       in_punti(misura.altezza_mm), in_punti(MARGINE_SINISTRO_MM),
                       in_punti(PRIMA_RIGA_MM - misura.altezza_mm));
        cursore.y = PRIMA_RIGA_MM - misura.altezza_mm - SPAZIO_SOTTO_MARCHIO_MM;
      }
    }
  }

  righe(cursore, documento.titolo, DIMENSIONE_TITOLO_DOCUMENTO, Carattere::Grassetto);
  cursore.y -= 4;
  for (const Blocco& blocco : documento.blocchi) std::visit(Disposizione{cursore}, blocco);

  Oggetti oggetti;
  // The catalog and page tree come first to fix their numbers, since pages name the tree as their
  // parent. Their bodies need the lists of pages and layers, so they are filled in after the loop.
  const std::size_t catalogo = oggetti.aggiungi({});
  const std::size_t albero = oggetti.aggiungi({});
  const std::size_t normale =
      oggetti.aggiungi("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const std::size_t grassetto = oggetti.aggiungi(
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
  // The clock is read once, so both dates agree.
  const std::string data = data_pdf(std::time(nullptr));
  const std::size_t info = oggetti.aggiungi(fmt::format("<< /Title {} /CreationDate ({}) /ModDate ({}) >>",
                                                        titolo_utf16(documento.titolo), data, data));
  std::size_t numero_immagine = 0;
  if (immagine) {
    numero_immagine = oggetti.aggiungi(Oggetti::flusso(
        fmt::format("/Type /XObject /Subtype /Image /Width {} /Height {} /ColorSpace /DeviceRGB "
                    "/BitsPerComponent 8 /Interpolate true",
                    immagine->larghezza, immagine->altezza),
        immagine->rgb));
  }

  std::string figli;
  std::string livelli;
  for (std::size_t i = 0; i < pagine.pagine.size(); ++i) {
    // A page adds three objects, in the order in which they refer to one another. Without an image
    // the first page gets 6, 7 and 8; with one, 7, 8 and 9.
    const std::size_t livello = oggetti.aggiungi(fmt::format("<< /Type /OCG /Name ({}) >>", NOME_LIVELLO));
    // BDC and EMC enclose the whole page in the layer. The name L1 is looked up in that page's
    // /Properties, so the two must match.
    const std::size_t contenuto =
        oggetti.aggiungi(Oggetti::flusso("", fmt::format("/OC /L1 BDC\n{}EMC", pagine.pagine[i])));
    // The image is drawn on the first page alone, so the other pages do not list it in their
    // resources.
    const std::string xobject =
        i == 0 && immagine ? fmt::format(" /XObject << /Im1 {} 0 R >>", numero_immagine) : "";
    const std::size_t pagina = oggetti.aggiungi(
        fmt::format("<< /Type /Page /Parent {} 0 R /MediaBox [0 0 {:.2f} {:.2f}] /Resources << /Font << /F1 "
                    "{} 0 R /F2 {} 0 R "
                    ">>{} /Properties << /L1 {} 0 R >> >> /Contents {} 0 R >>",
                    albero, LARGHEZZA_PT, ALTEZZA_PT, normale, grassetto, xobject, livello, contenuto));
    fmt::format_to(std::back_inserter(figli), "{}{} 0 R", i == 0 ? "" : " ", pagina);
    fmt::format_to(std::back_inserter(livelli), "{}{} 0 R", i == 0 ? "" : " ", livello);
  }
  oggetti.sostituisci(albero,
                      fmt::format("<< /Type /Pages /Kids [{}] /Count {} >>", figli, pagine.pagine.size()));
  // The same layers appear three times: as the groups that exist, in the order shown to the
  // reader, and as those initially visible.
  oggetti.sostituisci(catalogo,
                      fmt::format("<< /Type /Catalog /Pages {} 0 R /OCProperties << /OCGs [{}] /D << "
                                  "/Order [{}] /ON [{}] >> >> >>",
                                  albero, livelli, livelli, livelli));
  // The file is complete in memory before the path is touched, so the one error reported here is
  // that of writing.
  return scrivi_file(percorso, oggetti.file(catalogo, info));
}

}  // namespace mirvessa::export_
