// The spreadsheet case of `documents::load`: the workbook type from the content, then every sheet
// with content under its header line, one tab-separated line per row, up to the cell limit.
#include "fogli/fogli.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "documents/decodifica.h"
#include "documents/ooxml.h"
#include "lettori.h"
#include "shared_types/unicode.h"

namespace mirvessa::documents {

namespace fogli {

namespace {

constexpr std::string_view FIRMA_OLE2 = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
// Just a first filter: two bytes do not prove a zip, and ooxml::Pacchetto::apri has the final say.
constexpr std::string_view FIRMA_ZIP = "PK";
constexpr std::string_view MIMETYPE_ODS = "application/vnd.oasis.opendocument.spreadsheet";
// Bounds the column number while riferimento builds it. One more step from this value, times 26
// plus 26, still fits easily in 64 bits.
constexpr std::uint64_t COLONNA_MASSIMA = 1ULL << 32;

// Stops at the maximum instead of wrapping. A wrapped total would look small and slip under the
// cell limit.
std::uint64_t somma_satura(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                           : a + b;
}

// The test for zero comes first because the overflow check divides by a.
std::uint64_t prodotto_saturo(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a)
    return std::numeric_limits<std::uint64_t>::max();
  return a * b;
}

// First walk: the rectangle spanned by the value cells.
class Estensione final : public Visitatore {
 public:
  // Bounds are inclusive: a cell at column 2 spanning 3 columns reaches column 4, and row 5
  // repeated 3 times reaches row 7. Cells spanning no column are ignored, and a repetition count
  // of 0 means one row. It returns true in every case, so it never cuts the walk short.
  bool riga(std::uint64_t numero, std::uint64_t ripetizioni, std::span<const Cella> celle) override {
    for (const Cella& cella : celle) {
      if (cella.colonne == 0) continue;
      vuota_ = false;
      colonna_minima_ = std::min(colonna_minima_, cella.colonna);
      colonna_massima_ = std::max(colonna_massima_, somma_satura(cella.colonna, cella.colonne - 1));
      riga_minima_ = std::min(riga_minima_, numero);
      riga_massima_ = std::max(riga_massima_, somma_satura(numero, ripetizioni == 0 ? 0 : ripetizioni - 1));
    }
    return true;
  }

  bool vuota() const { return vuota_; }
  // Meaningful only when vuota() is false, since the starting minimum is the largest integer.
  // Columns 1 to 4 give a width of 4.
  std::uint64_t larghezza() const { return somma_satura(colonna_massima_ - colonna_minima_, 1); }
  std::uint64_t colonna_minima() const { return colonna_minima_; }
  std::uint64_t riga_minima() const { return riga_minima_; }
  std::uint64_t riga_massima() const { return riga_massima_; }

 private:
  bool vuota_ = true;
  // Starts at the largest value so that the first cell replaces it.
  std::uint64_t colonna_minima_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t colonna_massima_ = 0;
  std::uint64_t riga_minima_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t riga_massima_ = 0;
};

// Second walk: counts every row of the range (empty ones too) and writes those with a non-empty
// cell text, until the running total passes the cell limit.
class Scrittore final : public Visitatore {
 public:
  // Keeps references, so all three arguments must outlive it. The total carries on from earlier
  // sheets, and counting starts at the first row with cells, so empty rows above it cost nothing.
  Scrittore(const Estensione& estensione, std::uint64_t& totale, std::string& testo)
      : estensione_(estensione), totale_(totale), testo_(testo), ultima_(estensione.riga_minima()) {}

  // Takes one row, possibly repeated, and returns false to end the walk at either limit.
  bool riga(std::uint64_t numero, std::uint64_t ripetizioni, std::span<const Cella> celle) override {
    const std::uint64_t larghezza = estensione_.larghezza();
    // With ultima_ at 3, row 10 and a width of 4, rows 3 to 9 add 28 cells to the total. This is
    // one multiplication, so a gap of millions of rows takes no time.
    if (numero > ultima_) {
      // The empty rows before this one: counted, never written.
      totale_ = somma_satura(totale_, prodotto_saturo(numero - ultima_, larghezza));
      ultima_ = numero;
      if (totale_ > LIMITE_CELLE) return false;
    }
    ordinate_.assign(celle.begin(), celle.end());
    // Stability matters: of two cells for the same column, the first in the file stays first, and
    // scrivi keeps that one.
    std::stable_sort(ordinate_.begin(), ordinate_.end(),
                     [](const Cella& a, const Cella& b) { return a.colonna < b.colonna; });
    const std::uint64_t volte = std::max<std::uint64_t>(ripetizioni, 1);
    for (std::uint64_t volta = 0; volta < volte; ++volta) {
      totale_ = somma_satura(totale_, larghezza);
      // Moves forward only. A row that arrives out of order is written and counted, but does not
      // make the rows after it count again as a gap.
      if (numero + volta >= ultima_) ultima_ = somma_satura(numero + volta, 1);
      // Checked before writing, so the row that passes the limit is counted but not written. Each
      // repetition adds at least one cell, so a huge repetition count ends here too.
      if (totale_ > LIMITE_CELLE) return false;
      if (!scrivi(larghezza)) return false;
    }
    return true;
  }

  bool testo_troppo_lungo() const { return troppo_lungo_; }

 private:
  // Field i of a row is preceded by one tab when i > 0; fields without a cell stay empty.
  bool scrivi(std::uint64_t larghezza) {
    // Remembered so that a row found to have no content can be taken back.
    const std::size_t inizio = testo_.size();
    std::uint64_t campo = 0;  // the next field to write
    bool contenuto = false;
    // Adds the tabs that lead to field posizione, which must not be less than campo or the
    // subtraction would wrap. From campo 0 to field 2 it writes 2 tabs; from campo 3 to field 3 it
    // writes 1, the separator after the previous field.
    const auto fino_a = [&](std::uint64_t posizione) {
      testo_.append(posizione - campo + 1 - (campo == 0 ? 1 : 0), '\t');
      campo = posizione + 1;
    };
    for (const Cella& cella : ordinate_) {
      // Does not go below zero for a cell that Estensione counted, provided both walks deliver the
      // same cells. A cell spanning no column may lie further left, but the loop below does not
      // run for it.
      const std::uint64_t prima = cella.colonna - estensione_.colonna_minima();
      // A cell spanning several columns has its text repeated in each of them, cut off at the
      // sheet's width.
      for (std::uint64_t k = 0; k < cella.colonne && prima + k < larghezza; ++k) {
        if (prima + k < campo) continue;  // a second cell for a column already written
        fino_a(prima + k);
        testo_ += cella.testo;
        contenuto = contenuto || !cella.testo.empty();
        // Tested after every field, not once per row, because a wide cell with a long text can
        // grow a single row enormously.
        if (testo_.size() > LIMITE_TESTO) {
          troppo_lungo_ = true;
          return false;
        }
      }
    }
    // A row whose cells are all empty text leaves no line, though its cells remain in the total.
    if (!contenuto) {
      testo_.resize(inizio);
      return true;
    }
    // Pads the row so that every line has larghezza - 1 tabs. With a width of 4 and two fields
    // written, 2 more tabs join the 1 already there.
    if (campo < larghezza) fino_a(larghezza - 1);
    testo_ += '\n';
    if (testo_.size() > LIMITE_TESTO) {
      troppo_lungo_ = true;
      return false;
    }
    return true;
  }

  const Estensione& estensione_;
  std::uint64_t& totale_;
  std::string& testo_;
  std::uint64_t ultima_;  // the first row not yet counted
  // A member rather than a local, so its memory is reused from row to row.
  std::vector<Cella> ordinate_;
  // Both limits end the walk with false; this flag tells the caller that the text size was the
  // cause.
  bool troppo_lungo_ = false;
};

// Chooses the reader from the content alone; the file name plays no part. The package opened here
// serves just to look at its entries, and the chosen reader receives the original bytes.
Aperta apri_secondo_il_contenuto(std::string_view byte) {
  if (byte.starts_with(FIRMA_OLE2)) return apri_xls(byte);
  if (!byte.starts_with(FIRMA_ZIP))
    return std::unexpected(DocumentError::unreadable("formato non riconosciuto"));
  auto pacchetto = ooxml::Pacchetto::apri(byte);
  if (!pacchetto) return std::unexpected(pacchetto.error());
  const auto nomi = pacchetto->nomi();
  const auto presente = [&](std::string_view nome) {
    return std::find(nomi.begin(), nomi.end(), nome) != nomi.end();
  };
  if (presente("xl/workbook.xml")) return apri_xlsx(byte);
  if (presente("xl/workbook.bin")) return apri_xlsb(byte);
  // Two levels: the outer one holds a read error, which is passed on, and the inner one is empty
  // when the package has no such entry, which leads to the final error.
  auto mimetype = pacchetto->leggi("mimetype");
  if (!mimetype) return std::unexpected(mimetype.error());
  if (*mimetype && unicode::senza_spazi_ai_bordi(**mimetype) == MIMETYPE_ODS) return apri_ods(byte);
  return std::unexpected(DocumentError::unreadable("pacchetto zip senza cartella di lavoro"));
}

}  // namespace

// Builds the map from relationship id to part path, plus the path of the shared strings. A package
// without a relationships part is not an error: the default strings path is returned with an empty
// map.
std::expected<RelazioniCartella, DocumentError> relazioni_cartella(ooxml::Pacchetto& pacchetto,
                                                                   std::string_view cartella,
                                                                   std::string_view predefinite) {
  RelazioniCartella risultato;
  risultato.stringhe = std::string(predefinite);
  auto relazioni = pacchetto.leggi(ooxml::percorso_relazioni(cartella));
  if (!relazioni) return std::unexpected(relazioni.error());
  if (!*relazioni) return risultato;
  for (const auto& lista : ooxml::attributi_di(**relazioni, "Relationship")) {
    const auto id = ooxml::valore_di(lista, "Id");
    const auto destinazione = ooxml::valore_di(lista, "Target");
    const auto tipo = ooxml::valore_di(lista, "Type");
    if (!id || !destinazione) continue;
    std::string percorso = ooxml::risolvi(cartella, *destinazione);
    // Only the end of the type is compared, because the start of the URI differs between the
    // transitional and strict forms of OOXML. The path is copied here since the next line moves it
    // away.
    if (tipo && tipo->ends_with("/sharedStrings")) risultato.stringhe = percorso;
    risultato.destinazioni[*id] = std::move(percorso);
  }
  return risultato;
}

// Gives nothing for blank text, the normal form for a number and the trimmed text for the rest:
// "1.50" becomes "1.5", "1E3" becomes "1000", and "12 kg" stays as it is because from_chars must
// consume it all.
std::optional<std::string> numero_da_testo(std::string_view testo) {
  const std::string_view pulito = unicode::senza_spazi_ai_bordi(testo);
  if (pulito.empty()) return std::nullopt;
  double numero = 0;
  const auto [fine, errore] = std::from_chars(pulito.data(), pulito.data() + pulito.size(), numero);
  if (errore != std::errc() || fine != pulito.data() + pulito.size()) return std::string(pulito);
  return testo_numero(numero);
}

// Hands the row gathered so far to the visitor, then starts riga. A row goes out only at the next
// call, so the last one needs a closing call after the final cell.
void RigheDaRecord::inizia(std::uint64_t riga) {
  // Texts are joined to their cells only now that the row is complete. The two lists must
  // therefore grow together, as aggiungi does.
  for (std::size_t i = 0; i < celle_.size(); ++i) celle_[i].testo = testi_[i];
  // After the visitor has answered false it is not called again, and later rows are simply
  // discarded.
  if (!celle_.empty() && !fermato_ && !visitatore_.riga(riga_, 1, celle_)) fermato_ = true;
  celle_.clear();
  testi_.clear();
  riga_ = riga;
}

// A change of row number is what closes a row, so cells of one row must arrive one after the
// other; otherwise the visitor gets that row in pieces.
void RigheDaRecord::aggiungi(std::uint64_t riga, std::uint64_t colonna, std::string_view testo) {
  if (riga != riga_) inizia(riga);
  testi_.emplace_back(unicode::senza_spazi_ai_bordi(testo));
  celle_.push_back({colonna, 1, {}});
}

// Keeps the last sheet read, because carica_foglio walks each sheet twice and the part would
// otherwise be unpacked twice. The view returned refers to parte_ and does not survive a request
// for another sheet.
std::expected<std::string_view, Guasto> CartellaInPacchetto::parte_del_foglio(std::size_t foglio) {
  if (foglio != letto_) {
    parte_.clear();
    letto_ = foglio;
    auto parte = pacchetto_.leggi_byte(percorsi_[foglio]);
    if (!parte) return std::unexpected(Guasto(parte.error()));
    if (!*parte) {
      // Forgets the sheet, so that a second request looks for the part again instead of returning
      // the empty buffer as its content.
      letto_ = static_cast<std::size_t>(-1);
      return std::unexpected(Guasto());
    }
    parte_ = std::move(**parte);
  }
  return parte_;
}

// Must run before aggiungi_foglio, which looks up sheet ids in the relations stored here. Nothing
// is stored if either read fails.
std::expected<std::string, DocumentError> CartellaInPacchetto::leggi_cartella(std::string_view parte,
                                                                              std::string_view predefinite) {
  auto cartella = pacchetto_.leggi_byte(parte);
  if (!cartella) return std::unexpected(cartella.error());
  if (!*cartella) return std::unexpected(DocumentError::unreadable("parte della cartella di lavoro assente"));
  auto relazioni = relazioni_cartella(pacchetto_, parte, predefinite);
  if (!relazioni) return std::unexpected(relazioni.error());
  relazioni_ = std::move(*relazioni);
  return std::move(**cartella);
}

// Paths and sheets are appended together, so one index serves both lists. A sheet with no id or an
// unknown one is still listed, with an empty path.
void CartellaInPacchetto::aggiungi_foglio(Foglio foglio, const std::optional<std::string>& id) {
  const auto trovata = id ? relazioni_.destinazioni.find(*id) : relazioni_.destinazioni.end();
  percorsi_.push_back(trovata != relazioni_.destinazioni.end() ? trovata->second : std::string());
  fogli_.push_back(std::move(foglio));
}

DocumentError troppo_testo() {
  return DocumentError::safety_limit(
      fmt::format("il testo estratto supera {} MB", LIMITE_TESTO / (1024 * 1024)));
}

// Writes a number in plain decimal notation, without an exponent, using the fewest digits that
// read back as the same double.
std::string testo_numero(double valore) {
  if (!std::isfinite(valore)) {
    std::array<char, 16> buffer;
    const auto fine = std::to_chars(buffer.data(), buffer.data() + buffer.size(), valore).ptr;
    return std::string(buffer.data(), fine);
  }
  // Negative zero compares equal too, so it loses its sign.
  if (valore == 0) return "0";
  // Shortest round trip in scientific form, then the point moved by hand: "d.ddde±x".
  std::array<char, 64> buffer;
  const auto fine =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), valore, std::chars_format::scientific).ptr;
  const std::string_view forma(buffer.data(), static_cast<std::size_t>(fine - buffer.data()));
  const auto e = forma.find('e');
  std::string_view mantissa = forma.substr(0, e);
  int esponente = 0;
  // from_chars accepts a minus but not a plus, so the plus of "1.5e+03" has to be stepped over.
  std::from_chars(forma.data() + e + 1 + (forma[e + 1] == '+' ? 1 : 0), forma.data() + forma.size(),
                  esponente);
  std::string risultato;
  if (mantissa.front() == '-') {
    risultato += '-';
    mantissa.remove_prefix(1);
  }
  std::string cifre;
  for (const char c : mantissa) {
    if (c != '.') cifre += c;
  }
  // The value is 0.cifre × 10^(esponente + 1).
  const long punto = static_cast<long>(esponente) + 1;
  // The point falls before the digits: 0.0015 is "1.5e-03", so cifre is "15" and punto is -2,
  // giving "0." then "00" then "15".
  if (punto <= 0) {
    risultato += "0.";
    risultato.append(static_cast<std::size_t>(-punto), '0');
    risultato += cifre;
  } else if (static_cast<std::size_t>(punto) >= cifre.size()) {
    // The point falls at or after the last digit: 1500 is "1.5e+03", punto is 4, and two zeros
    // follow "15".
    risultato += cifre;
    risultato.append(static_cast<std::size_t>(punto) - cifre.size(), '0');
  } else {
    // The point falls inside the digits: 12.5 is "1.25e+01", punto is 2, and "125" splits into
    // "12" and "5".
    risultato.append(cifre, 0, static_cast<std::size_t>(punto));
    risultato += '.';
    risultato.append(cifre, static_cast<std::size_t>(punto));
  }
  return risultato;
}

std::string_view codice_errore(std::uint8_t codice) {
  switch (codice) {
    case 0x00:
      return "#NULL!";
    case 0x07:
      return "#DIV/0!";
    case 0x0F:
      return "#VALUE!";
    case 0x17:
      return "#REF!";
    case 0x1D:
      return "#NAME?";
    case 0x24:
      return "#NUM!";
    case 0x2A:
      return "#N/A";
    case 0x2B:
      return "#GETTING_DATA";
    default:
      // An unknown code still gives visible text, so the cell does not pass for an empty one.
      return "#ERR";
  }
}

// Reads a cell reference into zero-based numbers: "AB12" gives column 27 and row 11, and "AB"
// alone gives the column without a row. Anything else, such as "12", "$A$1" or "A1:B2", gives
// nothing.
std::optional<Riferimento> riferimento(std::string_view testo) {
  std::uint64_t colonna = 0;
  std::size_t lettere = 0;
  while (lettere < testo.size() && ((testo[lettere] >= 'A' && testo[lettere] <= 'Z') ||
                                    (testo[lettere] >= 'a' && testo[lettere] <= 'z'))) {
    const char c = testo[lettere];
    // Letters count from 1 to 26, with no zero digit: "AB" is 1 * 26 + 2 = 28. That is why 1 is
    // taken off at the end.
    colonna = colonna * 26 + static_cast<std::uint64_t>((c >= 'a' ? c - 'a' : c - 'A') + 1);
    // Tested at each letter, since a long run of letters would otherwise overflow before the loop
    // ended.
    if (colonna > COLONNA_MASSIMA) return std::nullopt;
    ++lettere;
  }
  if (lettere == 0) return std::nullopt;
  Riferimento risultato{colonna - 1, std::nullopt};
  const std::string_view cifre = testo.substr(lettere);
  if (cifre.empty()) return risultato;
  std::uint64_t riga = 0;
  const auto [fine, errore] = std::from_chars(cifre.data(), cifre.data() + cifre.size(), riga);
  // Rows in the text start at 1, so 0 is refused; taking 1 from it would wrap to the largest
  // number.
  if (errore != std::errc() || fine != cifre.data() + cifre.size() || riga == 0) return std::nullopt;
  risultato.riga = riga - 1;
  return risultato;
}

}  // namespace fogli

Esito carica_foglio(std::string_view byte, const std::filesystem::path& percorso) {
  using namespace fogli;
  auto cartella = apri_secondo_il_contenuto(byte);
  if (!cartella) {
    // A safety limit is returned untouched so that its kind and message survive. Other errors are
    // reworded with the file name.
    if (cartella.error().tipo() == DocumentError::Tipo::SafetyLimit) return std::unexpected(cartella.error());
    const std::string nome_file = da_utf8(percorso.filename().string());
    return std::unexpected(DocumentError::unreadable(
        fmt::format("Il foglio di calcolo non si apre ({}): {}", nome_file, cartella.error().dettaglio())));
  }
  std::string testo;
  std::vector<Lacuna> lacune;
  // Shared by every Scrittore, so the cell limit applies to the whole file and not to each sheet.
  std::uint64_t totale = 0;
  const auto& elenco = (*cartella)->fogli();
  for (std::size_t indice = 0; indice < elenco.size(); ++indice) {
    const Foglio& foglio = elenco[indice];
    Estensione estensione;
    // The first walk only measures, because the width must be known before the first line can be
    // padded.
    if (auto letto = (*cartella)->righe(indice, estensione); !letto) {
      // A failure that carries a DocumentError ends the whole load. Without one, only this sheet
      // is lost: it is recorded as a gap and the next sheet is read.
      if (letto.error()) return std::unexpected(*letto.error());
      lacune.push_back(
          {TipoLacuna::parte_illegibile, fmt::format("foglio «{}»", foglio.nome),
           "questo foglio non si è lasciato aprire: il file potrebbe essere danneggiato, o usare "
           "una funzione che non so leggere"});
      continue;
    }
    // A sheet without cells gets no header line either.
    if (estensione.vuota()) continue;
    testo += foglio.visibilita == Visibilita::Visibile
                 ? fmt::format("=== Foglio «{}» ===\n", foglio.nome)
                 : fmt::format("=== Foglio «{}» (nascosto nel programma di origine) ===\n", foglio.nome);
    Scrittore scrittore(estensione, totale, testo);
    const auto scritto = (*cartella)->righe(indice, scrittore);
    // The flag is read before the walk's own result, so that running out of text space is reported
    // as such.
    if (scrittore.testo_troppo_lungo()) return std::unexpected(troppo_testo());
    if (!scritto && scritto.error()) return std::unexpected(*scritto.error());
    testo += '\n';
    // Passing the cell limit is not an error: the text read so far is kept, the stop is stated
    // both in the text and among the gaps, and the remaining sheets are not opened.
    if (totale > LIMITE_CELLE) {
      testo += fmt::format(
          "=== Lettura interrotta: il file supera {} celle. Le righe successive NON sono state analizzate. "
          "===\n",
          LIMITE_CELLE);
      lacune.push_back({TipoLacuna::lettura_troncata, "righe successive",
                        fmt::format("il file supera {} celle e la lettura si è fermata lì", LIMITE_CELLE)});
      break;
    }
  }
  const std::string_view pulito = unicode::senza_spazi_ai_bordi(testo);
  // Every sheet with cells has written a header, so this is reached only when all sheets were
  // empty or unreadable.
  if (pulito.empty()) return std::unexpected(DocumentError::no_text());
  LoadedDocument documento;
  documento.text = std::string(pulito);
  documento.copertura = Copertura::da(std::move(lacune));
  documento.pages = stima_pagine(documento.text.size());
  documento.pages_estimated = true;
  documento.format = DocumentFormat::FoglioDiCalcolo;
  return documento;
}

}  // namespace mirvessa::documents
