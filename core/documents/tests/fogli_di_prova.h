// Test workbooks: one small model of sheets and cells, written as xlsx, xlsb, ods and xls (BIFF8
// records in an OLE2 file made by libgsf), so that one fixture gives the same workbook in every
// format.
#pragma once

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zip_di_prova.h"

namespace mirvessa::documents::prova {

// The xlsb and xls writers store one character per byte, so text meant for those formats has to be
// ASCII. The xlsx and ods writers pass UTF-8 through.
struct Testo {
  std::string valore;
};
struct Numero {
  double valore;
};
struct Booleano {
  bool valore;
};
struct Errore {
  // Used by the binary formats, xlsb and xls. The XML formats write testo instead, so a fixture
  // shared by all formats must set both consistently.
  std::uint8_t codice;  // BIFF code; 0x07 is #DIV/0!
  std::string testo;
};
// A date-time: its serial number, and the ISO text that ODS stores instead.
struct Data {
  // Written by xlsx, xlsb and xls. The two binary writers store it as an ordinary floating-point
  // number, with nothing that marks it as a date.
  double seriale;
  std::string iso;
};
using Valore = std::variant<Testo, Numero, Booleano, Errore, Data>;

// One value at one position. A position without a CellaProva is simply absent from the model, and
// the writers leave a gap or write an empty repeated cell.
struct CellaProva {
  std::uint32_t riga;  // from 0
  std::uint32_t colonna;
  Valore valore;
};

struct FoglioProva {
  std::string nome;
  // ODS has one hidden style, so 1 and 2 give the same result there; the other formats keep them
  // apart.
  int stato = 0;  // 0 visible, 1 hidden, 2 very hidden
  // May be in any order, since per_riga sorts them. If a position occurs twice, the later entry
  // wins.
  std::vector<CellaProva> celle;
  // Makes the sheet unreadable in a way that suits the format: XML is cut in half and closed with
  // a wrong tag, xlsb gets a record longer than its data, and xls gets a sheet offset beyond the
  // end of the stream.
  bool danneggiato = false;
};

// Xlsm has the same content as Xlsx and differs by extension alone.
enum class Formato { Xlsx, Xlsm, Xlsb, Ods, Xls };

inline std::string colonna_lettere(std::uint32_t colonna) {
  std::string lettere;
  // Column letters are base 26 without a zero digit, hence the n - 1. Column 27: n = 28 gives 27 %
  // 26 = 1, "B", then n = 27 / 26 = 1 gives "A", so the result is "AB". Column 25 gives "Z" and
  // column 26 "AA".
  for (std::uint64_t n = colonna + 1; n > 0; n = (n - 1) / 26)
    lettere.insert(lettere.begin(), static_cast<char>('A' + (n - 1) % 26));
  return lettere;
}

// Both indices start from 0, while the reference counts rows from 1: (11, 27) gives "AB12".
inline std::string rif(std::uint32_t riga, std::uint32_t colonna) {
  return colonna_lettere(colonna) + std::to_string(riga + 1);
}

// Serves both element text and attribute values in double quotes, which is why the quote is
// escaped too. Each input character is handled once, so the & of a new reference is not escaped
// again.
inline std::string xml_testo(std::string_view testo) {
  std::string risultato;
  for (const char c : testo) {
    if (c == '<')
      risultato += "&lt;";
    else if (c == '&')
      risultato += "&amp;";
    else if (c == '"')
      risultato += "&quot;";
    else
      risultato += c;
  }
  return risultato;
}

inline std::string numero_testo(double valore) {
  char buffer[64];
  // Seventeen significant digits are enough to read back the same double: 0.1 becomes
  // 0.10000000000000001, while 3 stays "3". The decimal separator follows the C locale, so tests
  // need one that uses a point.
  std::snprintf(buffer, sizeof buffer, "%.17g", valore);
  return buffer;
}

// Cells by row, then column.
inline std::map<std::uint32_t, std::map<std::uint32_t, Valore>> per_riga(const FoglioProva& foglio) {
  // Ordered maps give the writers rising rows and columns, on which the gap counting in voci_ods
  // relies. Rows without cells do not appear.
  std::map<std::uint32_t, std::map<std::uint32_t, Valore>> righe;
  for (const CellaProva& cella : foglio.celle)
    righe[cella.riga].insert_or_assign(cella.colonna, cella.valore);
  return righe;
}

// --- xlsx ----------------------------------------------------------------------------------------

// `extra_foglio` goes into every sheet part before its data (a dimension element, for instance).
inline Voci voci_xlsx(const std::vector<FoglioProva>& fogli, std::string_view extra_foglio = "") {
  // One table for the whole workbook. It fills up while the sheets are written, so the shared
  // strings part can be produced only after the last sheet.
  std::vector<std::string> condivise;
  // Returns the index of the text in the table, adding it on first use: the same text in three
  // cells gives the same index three times. The search is linear, so many distinct strings make
  // building slow.
  const auto indice = [&](const std::string& testo) {
    const auto trovato = std::find(condivise.begin(), condivise.end(), testo);
    if (trovato != condivise.end()) return static_cast<std::size_t>(trovato - condivise.begin());
    condivise.push_back(testo);
    return condivise.size() - 1;
  };
  Voci voci;
  std::string cartella =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
  std::vector<std::pair<std::string, std::string>> relazioni_cartella;
  for (std::size_t i = 0; i < fogli.size(); ++i) {
    const FoglioProva& foglio = fogli[i];
    // The relationship ids are numbered from 1 and must agree with the position of the sheet in
    // relazioni_cartella. A visible sheet has no state attribute.
    cartella += "<sheet name=\"" + xml_testo(foglio.nome) + "\" sheetId=\"" + std::to_string(i + 1) + "\"" +
                (foglio.stato == 1   ? " state=\"hidden\""
                 : foglio.stato == 2 ? " state=\"veryHidden\""
                                     : "") +
                " r:id=\"rId" + std::to_string(i + 1) + "\"/>";
    relazioni_cartella.emplace_back("worksheet", "worksheets/sheet" + std::to_string(i + 1) + ".xml");
    std::string dati = "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">" +
                       std::string(extra_foglio) + "<sheetData>";
    for (const auto& [riga, celle] : per_riga(foglio)) {
      dati += "<row r=\"" + std::to_string(riga + 1) + "\">";
      for (const auto& [colonna, valore] : celle) {
        const std::string r = rif(riga, colonna);
        if (const auto* testo = std::get_if<Testo>(&valore)) {
          dati += "<c r=\"" + r + "\" t=\"s\"><v>" + std::to_string(indice(testo->valore)) + "</v></c>";
        } else if (const auto* numero = std::get_if<Numero>(&valore)) {
          dati += "<c r=\"" + r + "\"><v>" + numero_testo(numero->valore) + "</v></c>";
        } else if (const auto* data = std::get_if<Data>(&valore)) {
          // The style index is all that tells a date from a number here. The parts returned
          // include no styles part that would define it.
          dati += "<c r=\"" + r + "\" s=\"1\"><v>" + numero_testo(data->seriale) + "</v></c>";
        } else if (const auto* booleano = std::get_if<Booleano>(&valore)) {
          dati += "<c r=\"" + r + "\" t=\"b\"><v>" + (booleano->valore ? "1" : "0") + "</v></c>";
        } else if (const auto* errore = std::get_if<Errore>(&valore)) {
          // An error cell is a formula with its cached result, and the text of the error is that
          // result.
          dati += "<c r=\"" + r + "\" t=\"e\"><f>1/0</f><v>" + xml_testo(errore->testo) + "</v></c>";
        }
      }
      dati += "</row>";
    }
    dati += "</sheetData></worksheet>";
    // The cut happens after all cells have been visited, so the shared strings of a damaged sheet
    // are still in the table and the indices of the other sheets hold.
    if (foglio.danneggiato) dati = dati.substr(0, dati.size() / 2) + "</wrong>";
    voci.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".xml", dati);
  }
  cartella += "</sheets></workbook>";
  // Added after every worksheet, so that rId1, rId2 and so on remain those of the sheets.
  relazioni_cartella.emplace_back("sharedStrings", "sharedStrings.xml");
  std::string stringhe = "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  // xml:space keeps leading and trailing spaces, which a reader might otherwise drop.
  for (const std::string& testo : condivise)
    stringhe += "<si><t xml:space=\"preserve\">" + xml_testo(testo) + "</t></si>";
  stringhe += "</sst>";
  // Placed in front of the sheets, although they could be completed only at the end.
  voci.insert(voci.begin(), {{"xl/workbook.xml", cartella},
                             {"xl/_rels/workbook.xml.rels", relazioni(relazioni_cartella)},
                             {"xl/sharedStrings.xml", stringhe}});
  return voci;
}

// --- xlsb ----------------------------------------------------------------------------------------

inline void varint(std::string& out, std::uint32_t valore, int byte_massimi) {
  // Seven bits per byte, lowest first, with the high bit set when more bytes follow: 1000 becomes
  // E8 07. Zero still writes one byte. The value must fit in byte_massimi bytes, which means below
  // 16,384 for two; a larger one would lose its upper bits.
  for (int i = 0; i < byte_massimi; ++i) {
    const auto sette = static_cast<std::uint8_t>(valore & 0x7F);
    valore >>= 7;
    out += static_cast<char>(valore != 0 ? (sette | 0x80) : sette);
    if (valore == 0) return;
  }
}

// A record is its type, the length of its data and the data, with the first two in variable-length
// form.
inline void record_b12(std::string& out, std::uint32_t tipo, std::string_view dati) {
  varint(out, tipo, 2);
  varint(out, static_cast<std::uint32_t>(dati.size()), 4);
  out += dati;
}

// A 32-bit character count followed by two bytes per character, the second one zero. This is right
// for ASCII alone: a UTF-8 letter of two bytes would become two characters.
inline std::string stringa_larga(std::string_view ascii) {
  std::string out;
  scrivi_32(out, static_cast<std::uint32_t>(ascii.size()));
  for (const char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// The lower half is written first, taken from the bit pattern, so the result does not depend on
// the byte order of the host.
inline void scrivi_f64(std::string& out, double valore) {
  const auto bit = std::bit_cast<std::uint64_t>(valore);
  scrivi_32(out, static_cast<std::uint32_t>(bit));
  scrivi_32(out, static_cast<std::uint32_t>(bit >> 32));
}

inline Voci voci_xlsb(const std::vector<FoglioProva>& fogli) {
  std::vector<std::string> condivise;
  Voci voci;
  std::string cartella;
  std::vector<std::pair<std::string, std::string>> relazioni_cartella;
  for (std::size_t i = 0; i < fogli.size(); ++i) {
    const FoglioProva& foglio = fogli[i];
    // The sheet's declaration in the workbook part: state, sheet number, relationship id and name,
    // in this order.
    std::string voce;
    scrivi_32(voce, static_cast<std::uint32_t>(foglio.stato));
    scrivi_32(voce, static_cast<std::uint32_t>(i + 1));
    voce += stringa_larga("rId" + std::to_string(i + 1));
    voce += stringa_larga(foglio.nome);
    record_b12(cartella, 156, voce);
    relazioni_cartella.emplace_back("worksheet", "worksheets/sheet" + std::to_string(i + 1) + ".bin");
    std::string dati;
    record_b12(dati, 145, "");  // begin sheet data
    for (const auto& [riga, celle] : per_riga(foglio)) {
      // The row number followed by 13 zero bytes for the rest of the row header. The cells after
      // this record belong to that row until the next one.
      std::string intestazione;
      scrivi_32(intestazione, riga);
      intestazione += std::string(13, '\0');
      record_b12(dati, 0, intestazione);
      for (const auto& [colonna, valore] : celle) {
        std::string cella;
        // Every cell starts with its column and a zero word; the row is not repeated, because it
        // comes from the row record.
        scrivi_32(cella, colonna);
        scrivi_32(cella, 0);
        if (const auto* testo = std::get_if<Testo>(&valore)) {
          // The index is the table size before the text is added. Unlike in voci_xlsx, repeated
          // texts are not merged, so each text cell has an entry of its own.
          scrivi_32(cella, static_cast<std::uint32_t>(condivise.size()));
          condivise.push_back(testo->valore);
          record_b12(dati, 7, cella);
        } else if (const auto* numero = std::get_if<Numero>(&valore)) {
          scrivi_f64(cella, numero->valore);
          record_b12(dati, 5, cella);
        } else if (const auto* data = std::get_if<Data>(&valore)) {
          scrivi_f64(cella, data->seriale);
          record_b12(dati, 5, cella);
        } else if (const auto* booleano = std::get_if<Booleano>(&valore)) {
          cella += static_cast<char>(booleano->valore ? 1 : 0);
          record_b12(dati, 4, cella);
        } else if (const auto* errore = std::get_if<Errore>(&valore)) {
          cella += static_cast<char>(errore->codice);
          cella += std::string(6, '\0');  // an empty formula after the cached result
          record_b12(dati, 11, cella);
        }
      }
    }
    record_b12(dati, 146, "");
    // The extra record announces 1,000 bytes and is followed by five. It comes after the end of
    // the sheet data, so the cells before it are intact.
    if (foglio.danneggiato) {
      varint(dati, 5, 2);
      varint(dati, 1000, 4);
      dati += "corto";
    }
    voci.emplace_back("xl/worksheets/sheet" + std::to_string(i + 1) + ".bin", dati);
  }
  relazioni_cartella.emplace_back("sharedStrings", "sharedStrings.bin");
  std::string stringhe;
  for (const std::string& testo : condivise) {
    // Each string entry begins with a flag byte, zero for plain text without formatting.
    std::string voce(1, '\0');
    voce += stringa_larga(testo);
    record_b12(stringhe, 19, voce);
  }
  voci.insert(voci.begin(), {{"xl/workbook.bin", cartella},
                             {"xl/_rels/workbook.bin.rels", relazioni(relazioni_cartella)},
                             {"xl/sharedStrings.bin", stringhe}});
  return voci;
}

// --- ods -----------------------------------------------------------------------------------------

// `coda_tabella` goes at the end of every table (trailing repeated rows, for instance).
inline Voci voci_ods(const std::vector<FoglioProva>& fogli, std::string_view coda_tabella = "") {
  // Declares two table styles, ta1 shown and ta2 hidden. The sheets refer to them by name, because
  // in ODS visibility belongs to the style.
  std::string contenuto =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
      "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
      "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\">"
      "<office:automatic-styles><style:style style:name=\"ta1\" style:family=\"table\">"
      "<style:table-properties table:display=\"true\"/></style:style>"
      "<style:style style:name=\"ta2\" style:family=\"table\"><style:table-properties "
      "table:display=\"false\"/>"
      "</style:style></office:automatic-styles><office:body><office:spreadsheet>";
  for (const FoglioProva& foglio : fogli) {
    std::string tabella = "<table:table table:name=\"" + xml_testo(foglio.nome) + "\" table:style-name=\"" +
                          (foglio.stato != 0 ? "ta2" : "ta1") + "\"><table:table-column/>";
    // The first row not yet written. With cells in rows 0 and 5 it is 1 after the first, so an
    // empty row repeated 5 - 1 = 4 times fills the gap.
    std::uint32_t prossima = 0;
    for (const auto& [riga, celle] : per_riga(foglio)) {
      if (riga > prossima) {
        tabella += "<table:table-row table:number-rows-repeated=\"" + std::to_string(riga - prossima) +
                   "\"><table:table-cell/></table:table-row>";
      }
      tabella += "<table:table-row>";
      // The same for columns: cells at 0 and 3 get an empty cell repeated twice between them.
      std::uint32_t colonna_attesa = 0;
      for (const auto& [colonna, valore] : celle) {
        if (colonna > colonna_attesa) {
          tabella += "<table:table-cell table:number-columns-repeated=\"" +
                     std::to_string(colonna - colonna_attesa) + "\"/>";
        }
        if (const auto* testo = std::get_if<Testo>(&valore)) {
          tabella += "<table:table-cell office:value-type=\"string\"><text:p>" + xml_testo(testo->valore) +
                     "</text:p></table:table-cell>";
        } else if (const auto* numero = std::get_if<Numero>(&valore)) {
          // The paragraph holds "x", not the number. Dates and booleans also have a fixed
          // paragraph, so a test can tell whether the reader took the typed value or the displayed
          // text.
          tabella += "<table:table-cell office:value-type=\"float\" office:value=\"" +
                     numero_testo(numero->valore) + "\"><text:p>x</text:p></table:table-cell>";
        } else if (const auto* data = std::get_if<Data>(&valore)) {
          tabella += "<table:table-cell office:value-type=\"date\" office:date-value=\"" + data->iso +
                     "\"><text:p>01/01/24</text:p></table:table-cell>";
        } else if (const auto* booleano = std::get_if<Booleano>(&valore)) {
          tabella += std::string("<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"") +
                     (booleano->valore ? "true" : "false") + "\"><text:p>VERO</text:p></table:table-cell>";
        } else if (const auto* errore = std::get_if<Errore>(&valore)) {
          tabella +=
              "<table:table-cell table:formula=\"of:=1/0\" office:value-type=\"string\" "
              "office:string-value=\"\" calcext:value-type=\"error\"><text:p>" +
              xml_testo(errore->testo) + "</text:p></table:table-cell>";
          // LibreOffice stores the error text in the paragraph, the string value empty.
        }
        colonna_attesa = colonna + 1;
      }
      tabella += "</table:table-row>";
      prossima = riga + 1;
    }
    tabella += std::string(coda_tabella) + "</table:table>";
    // All tables share content.xml, so one damaged sheet leaves the whole part malformed, and not
    // just itself.
    if (foglio.danneggiato) tabella = tabella.substr(0, tabella.size() / 2) + "</wrong>";
    contenuto += tabella;
  }
  contenuto += "</office:spreadsheet></office:body></office:document-content>";
  // OpenDocument wants the mimetype entry first in the package.
  return {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", contenuto}};
}

// --- xls -----------------------------------------------------------------------------------------

inline void record_biff(std::string& out, std::uint16_t tipo, std::string_view dati) {
  scrivi_16(out, tipo);
  // The length counts the data without the four header bytes and has 16 bits, so long data must be
  // split by the caller, as sst does.
  scrivi_16(out, static_cast<std::uint32_t>(dati.size()));
  out += dati;
}

// Starts a substream: 0x0005 for the workbook globals, 0x0010 for a worksheet. 0x0600 is the BIFF8
// version.
inline std::string bof(std::uint16_t tipo) {
  std::string dati;
  scrivi_16(dati, 0x0600);
  scrivi_16(dati, tipo);
  scrivi_16(dati, 0x0DBB);
  scrivi_16(dati, 0x07CC);
  scrivi_32(dati, 0);
  scrivi_32(dati, 0x06);
  return dati;
}

// The SST record with its CONTINUE records: records are cut every `taglio` bytes of data, and a
// string cut there goes on after a fresh option byte, as Excel writes it.
inline void sst(std::string& out, const std::vector<std::string>& stringhe, std::size_t taglio) {
  std::vector<std::string> pezzi(1);
  // Total uses and distinct strings. They are equal because flusso_xls adds one entry per text
  // cell without merging.
  scrivi_32(pezzi.back(), static_cast<std::uint32_t>(stringhe.size()));
  scrivi_32(pezzi.back(), static_cast<std::uint32_t>(stringhe.size()));
  for (const std::string& testo : stringhe) {
    // The length and the option byte of a string must stay together, so a new record starts if
    // those three bytes no longer fit.
    if (pezzi.back().size() + 3 > taglio) pezzi.emplace_back();
    scrivi_16(pezzi.back(), static_cast<std::uint32_t>(testo.size()));
    pezzi.back() += '\0';
    for (const char c : testo) {
      // With taglio 16, the counts take 8 bytes and the string header 3, so "abcdefgh" is cut
      // after "e". The next piece is a zero option byte followed by "fgh".
      if (pezzi.back().size() >= taglio) {
        pezzi.emplace_back(1, '\0');
      }
      pezzi.back() += c;
    }
  }
  // The first piece is the SST record itself and the others are CONTINUE records, which must
  // follow it directly.
  for (std::size_t i = 0; i < pezzi.size(); ++i) record_biff(out, i == 0 ? 0x00FC : 0x003C, pezzi[i]);
}

// The Workbook stream. `prima` goes right after the globals' BOF (a FILEPASS record, say).
inline std::string flusso_xls(const std::vector<FoglioProva>& fogli, std::string_view prima = "",
                              std::size_t taglio_sst = 8224) {
  // The sheets are written first because they fill the string table, which the globals must
  // contain. The globals then go in front, and the sheet offsets are filled in last.
  std::vector<std::string> condivise;
  std::vector<std::string> sottoflussi;
  for (const FoglioProva& foglio : fogli) {
    std::string dati;
    record_biff(dati, 0x0809, bof(0x0010));
    for (const auto& [riga, celle] : per_riga(foglio)) {
      for (const auto& [colonna, valore] : celle) {
        std::string cella;
        // Row, column and format index open every cell record. Rows and columns have 16 bits here,
        // and all cells, dates included, share one format.
        scrivi_16(cella, riga);
        scrivi_16(cella, colonna);
        scrivi_16(cella, 0x0F);
        if (const auto* testo = std::get_if<Testo>(&valore)) {
          scrivi_32(cella, static_cast<std::uint32_t>(condivise.size()));
          condivise.push_back(testo->valore);
          record_biff(dati, 0x00FD, cella);
        } else if (const auto* numero = std::get_if<Numero>(&valore)) {
          const double v = numero->valore;
          if (v == static_cast<double>(static_cast<std::int32_t>(v)) && v >= -(1 << 29) && v < (1 << 29)) {
            // An RK integer keeps the value in the upper 30 bits, and bit 1 marks it as an
            // integer: 1000 becomes 1000 * 4 + 2 = 4002.
            scrivi_32(cella, (static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) << 2) | 0x2);
            record_biff(dati, 0x027E, cella);  // RK integer
          } else {
            scrivi_f64(cella, v);
            record_biff(dati, 0x0203, cella);
          }
        } else if (const auto* data = std::get_if<Data>(&valore)) {
          scrivi_f64(cella, data->seriale);
          record_biff(dati, 0x0203, cella);
        } else if (const auto* booleano = std::get_if<Booleano>(&valore)) {
          cella += static_cast<char>(booleano->valore ? 1 : 0);
          // This second byte says that the value is a boolean; the same record type can also hold
          // an error code.
          cella += '\0';
          record_biff(dati, 0x0205, cella);
        } else if (const auto* errore = std::get_if<Errore>(&valore)) {
          // A formula whose cached result is an error.
          cella += '\x02';
          cella += '\0';
          cella += static_cast<char>(errore->codice);
          // The closing FF FF marks the eight-byte result as something other than a number. The
          // length is passed explicitly because the literal starts with zeros.
          cella += std::string("\0\0\0\xFF\xFF", 5);
          // Option flags, a reserved word and a formula length of zero.
          scrivi_16(cella, 0);
          scrivi_32(cella, 0);
          scrivi_16(cella, 0);
          record_biff(dati, 0x0006, cella);
        }
      }
    }
    if (!foglio.danneggiato) record_biff(dati, 0x000A, "");
    sottoflussi.push_back(dati);
  }
  std::string globali;
  record_biff(globali, 0x0809, bof(0x0005));
  // Inserted as it is, so it must consist of complete records.
  globali += prima;
  std::vector<std::size_t> posizioni_voce;
  for (const FoglioProva& foglio : fogli) {
    // Four zero bytes hold the place of the sheet's offset, which is not known until the globals
    // are complete.
    std::string voce(4, '\0');
    voce += static_cast<char>(foglio.stato);
    voce += '\0';
    // The length has one byte, so a name can have at most 255 characters.
    voce += static_cast<char>(foglio.nome.size());
    voce += '\0';
    voce += foglio.nome;
    // Taken before the record is appended; the 4 skips its header. With an empty prima the globals
    // are 20 bytes long at the first sheet, so the offset goes at 24.
    posizioni_voce.push_back(globali.size() + 4);
    record_biff(globali, 0x0085, voce);
  }
  sst(globali, condivise, taglio_sst);
  record_biff(globali, 0x000A, "");
  std::string flusso = globali;
  for (std::size_t i = 0; i < sottoflussi.size(); ++i) {
    std::string posizione;
    // The current length is where this sheet's BOF will land, so it has to be read before the
    // sheet is appended. Replacing four bytes with four keeps the other positions valid.
    scrivi_32(posizione, fogli[i].danneggiato ? 0x7FFFFFF0u : static_cast<std::uint32_t>(flusso.size()));
    flusso.replace(posizioni_voce[i], 4, posizione);
    flusso += sottoflussi[i];
  }
  return flusso;
}

// An OLE2 compound file holding one stream.
inline std::string ole2_con(std::string_view nome_flusso, std::string_view dati) {
  gsf_init();
  GsfOutput* memoria = gsf_output_memory_new();
  GsfOutfile* composto = gsf_outfile_msole_new(memoria);
  GsfOutput* figlio = gsf_outfile_new_child(composto, std::string(nome_flusso).c_str(), FALSE);
  // A failed write stops the process, so no test runs on an incomplete fixture.
  if (figlio == nullptr ||
      !gsf_output_write(figlio, dati.size(), reinterpret_cast<const guint8*>(dati.data()))) {
    std::abort();
  }
  // The order matters: the stream is closed before its container, and closing the container writes
  // the remaining OLE2 structures into memoria. Reading the bytes earlier would give an incomplete
  // file.
  gsf_output_close(figlio);
  g_object_unref(figlio);
  gsf_output_close(GSF_OUTPUT(composto));
  g_object_unref(composto);
  const auto* byte = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memoria));
  // Copies the bytes, because the buffer belongs to memoria and goes away with it.
  std::string risultato(reinterpret_cast<const char*>(byte),
                        static_cast<std::size_t>(gsf_output_size(memoria)));
  g_object_unref(memoria);
  return risultato;
}

// Uses the writers' default options. Tests that need extra XML, a FILEPASS record or a different
// SST cut have to call the format's own function.
inline std::string cartella(Formato formato, const std::vector<FoglioProva>& fogli) {
  switch (formato) {
    case Formato::Xlsx:
    case Formato::Xlsm:
      return zip_con(voci_xlsx(fogli));
    case Formato::Xlsb:
      return zip_con(voci_xlsb(fogli));
    case Formato::Ods:
      return zip_con(voci_ods(fogli));
    case Formato::Xls:
      return ole2_con("Workbook", flusso_xls(fogli));
  }
  return {};
}

// Without the dot, to be put after a file name.
inline const char* estensione(Formato formato) {
  switch (formato) {
    case Formato::Xlsx:
      return "xlsx";
    case Formato::Xlsm:
      return "xlsm";
    case Formato::Xlsb:
      return "xlsb";
    case Formato::Ods:
      return "ods";
    case Formato::Xls:
      return "xls";
  }
  return "";
}

}  // namespace mirvessa::documents::prova
