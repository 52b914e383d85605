// The workbook readers behind the spreadsheet case of `documents::load`, and what they share.
//
// A reader lists the sheets of a workbook and walks a sheet's rows of value cells in file order,
// as often as asked; it never builds the sheet as a rectangle. The caller makes two walks per
// sheet: the first finds the used range, the second writes rows (see carica_foglio in fogli.cpp).
//
// A reader borrows the file's bytes and lives no longer than them; one thread at a time.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <unordered_map>

#include "documents/documento.h"
#include "documents/ooxml.h"

namespace mirvessa::documents::fogli {

inline constexpr std::uint64_t LIMITE_CELLE = 2'000'000;
// Shared strings and repeat attributes can make a small file yield a huge text.
inline constexpr std::uint64_t LIMITE_TESTO = 209'715'200;  // 200 MiB

enum class Visibilita : std::uint8_t { Visibile, Nascosto, MoltoNascosto };

struct Foglio {
  std::string nome;
  Visibilita visibilita = Visibilita::Visibile;
};

// A cell that holds a value, or a run of `colonne` equal ones (a repeat attribute). Columns count
// from 0. `testo` is the cell text as written into the row (already trimmed where it is a text).
struct Cella {
  std::uint64_t colonna = 0;
  std::uint64_t colonne = 1;
  std::string_view testo;
};

// What walks a sheet. Rows count from 0; a row may come `ripetizioni` times in a row (repeated
// rows), its cells in any order. Returns false to stop the walk.
class Visitatore {
 public:
  virtual ~Visitatore() = default;
  virtual bool riga(std::uint64_t numero, std::uint64_t ripetizioni, std::span<const Cella> celle) = 0;
};

// Why a sheet was not walked to its end: nullopt when it is damaged (a gap, the other sheets go
// on), or the error that ends the whole load (a package limit, the text limit).
using Guasto = std::optional<DocumentError>;

class Cartella {
 public:
  virtual ~Cartella() = default;
  // In workbook order.
  virtual const std::vector<Foglio>& fogli() const = 0;
  // Every row with at least one value cell, in file order. A damaged sheet fails before it hands
  // out its first row when the damage is in its structure.
  virtual std::expected<void, Guasto> righe(std::size_t foglio, Visitatore& visitatore) = 0;
};

using Aperta = std::expected<std::unique_ptr<Cartella>, DocumentError>;

// Each gives Unreadable with the reader's own detail when the bytes are not its workbook; package
// limits come as SafetyLimit.
Aperta apri_xlsx(std::string_view byte);  // xlsx and xlsm
Aperta apri_xlsb(std::string_view byte);
Aperta apri_ods(std::string_view byte);
Aperta apri_xls(std::string_view byte);

// The relationships of a workbook part of a package: id -> package path, and the path of the
// shared strings (`predefinite` when no relationship names them).
struct RelazioniCartella {
  std::unordered_map<std::string, std::string> destinazioni;
  std::string stringhe;
};
std::expected<RelazioniCartella, DocumentError> relazioni_cartella(ooxml::Pacchetto& pacchetto,
                                                                   std::string_view cartella,
                                                                   std::string_view predefinite);

// The number a cell stores as text, written as `testo_numero` writes it; a text that is not a
// number comes back trimmed; nullopt for a blank one.
std::optional<std::string> numero_da_testo(std::string_view testo);

// Collects the cells of binary records, which come one at a time, into rows for a visitor.
class RigheDaRecord {
 public:
  explicit RigheDaRecord(Visitatore& visitatore) : visitatore_(visitatore) {}
  // A new row begins (the cells gathered so far go to the visitor).
  void inizia(std::uint64_t riga);
  // A cell; a new row number hands the row before it over. The text is trimmed here.
  void aggiungi(std::uint64_t riga, std::uint64_t colonna, std::string_view testo);
  // Hands the last row over.
  void chiudi() { inizia(riga_); }
  // True once the visitor asked to stop.
  bool fermato() const { return fermato_; }
  std::uint64_t riga() const { return riga_; }

 private:
  Visitatore& visitatore_;
  std::uint64_t riga_ = 0;
  std::vector<std::string> testi_;
  std::vector<Cella> celle_;
  bool fermato_ = false;
};

// A workbook package whose sheets are parts of their own (xlsx, xlsb): the package, the sheets
// with the path of each one's part, and the shared strings. Keeps the part of the sheet walked last,
// so the two walks of a sheet read it once.
class CartellaInPacchetto : public Cartella {
 public:
  explicit CartellaInPacchetto(ooxml::Pacchetto pacchetto) : pacchetto_(std::move(pacchetto)) {}
  const std::vector<Foglio>& fogli() const override { return fogli_; }

 protected:
  // The bytes of the sheet's part: a package error ends the load, a missing part is damage.
  std::expected<std::string_view, Guasto> parte_del_foglio(std::size_t foglio);
  // The workbook part's bytes, with the relationships of the part read into `relazioni_`;
  // Unreadable when the part is missing.
  std::expected<std::string, DocumentError> leggi_cartella(std::string_view parte,
                                                           std::string_view predefinite);
  // A sheet whose part the relationship `id` names (without one, the sheet reads as damaged).
  void aggiungi_foglio(Foglio foglio, const std::optional<std::string>& id);

  RelazioniCartella relazioni_;

  ooxml::Pacchetto pacchetto_;
  std::vector<Foglio> fogli_;
  std::vector<std::string> percorsi_;
  std::vector<std::string> condivise_;

 private:
  std::size_t letto_ = static_cast<std::size_t>(-1);
  std::string parte_;
};

// Opens the package and lists the workbook with T::elenca.
template <typename T>
Aperta apri_in_pacchetto(std::string_view byte) {
  auto pacchetto = ooxml::Pacchetto::apri(byte);
  if (!pacchetto) return std::unexpected(pacchetto.error());
  auto cartella = std::make_unique<T>(std::move(*pacchetto));
  if (auto elencata = cartella->elenca(); !elencata) return std::unexpected(elencata.error());
  return cartella;
}

// SafetyLimit "il testo estratto supera 200 MB".
DocumentError troppo_testo();

// Shortest decimal text that reads back as the same number, without exponent and without a
// fractional part when the value is whole: 3.0 -> "3", 1e21 -> "1000000000000000000000".
std::string testo_numero(double valore);

// The spreadsheet error code of a BIFF error byte ("#DIV/0!"); "#ERR" for an unknown one.
std::string_view codice_errore(std::uint8_t codice);

// A column of a cell reference ("A" -> 0, "ALL" -> 999) and the rest of the reference after the
// letters; nullopt without letters or past the widest column any program writes.
struct Riferimento {
  std::uint64_t colonna;
  std::optional<std::uint64_t> riga;  // from 0; absent when the reference has no row digits
};
std::optional<Riferimento> riferimento(std::string_view testo);

}  // namespace mirvessa::documents::fogli
