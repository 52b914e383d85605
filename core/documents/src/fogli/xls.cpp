// xls (BIFF8, Excel 97 and later): an OLE2 compound file whose "Workbook" stream is a sequence of
// records, each
//   type: 2 bytes, size: 2 bytes (at most 8224), data: `size` bytes
// The stream opens with the workbook globals (sheet list, shared strings), then one substream per
// sheet at the offset its BOUNDSHEET record gives, each from its BOF record to its EOF record.
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-utils.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "documents/decodifica.h"
#include "fogli/binario.h"
#include "fogli/fogli.h"
#include "shared_types/unicode.h"

namespace mirvessa::documents::fogli {

namespace {

// The record types that the two walks act on. Any other type is stepped over by its size alone.
constexpr std::uint16_t BOF = 0x0809;
constexpr std::uint16_t EOF_ = 0x000A;
constexpr std::uint16_t FILEPASS = 0x002F;
constexpr std::uint16_t BOUNDSHEET = 0x0085;
constexpr std::uint16_t SST = 0x00FC;
constexpr std::uint16_t CONTINUE = 0x003C;
constexpr std::uint16_t LABELSST = 0x00FD;
constexpr std::uint16_t LABEL = 0x0204;
constexpr std::uint16_t RSTRING = 0x00D6;
constexpr std::uint16_t NUMBER = 0x0203;
constexpr std::uint16_t RK = 0x027E;
constexpr std::uint16_t MULRK = 0x00BD;
constexpr std::uint16_t BOOLERR = 0x0205;
constexpr std::uint16_t FORMULA = 0x0006;
constexpr std::uint16_t STRING = 0x0207;

constexpr std::uint16_t VERSIONE_BIFF8 = 0x0600;
// Sheets of any other type are left out of the list.
constexpr std::uint8_t TIPO_FOGLIO_DI_LAVORO = 0;

// Drops one reference on a GLib object. `unique_ptr` does not call it for null, so a failed
// constructor call needs no special case.
struct Rilascia {
  void operator()(gpointer oggetto) const { g_object_unref(oggetto); }
};
template <typename T>
using Oggetto = std::unique_ptr<T, Rilascia>;

// `dati` is a view into the stream and does not outlive it.
struct Record {
  std::uint16_t tipo;
  std::string_view dati;
};

// The records from `inizio`; a record that runs past the end stops the walk with false.
template <typename Per>
bool per_ogni_record(std::string_view flusso, std::size_t inizio, Per&& per_ogni) {
  std::size_t pos = inizio;
  // One to three bytes left over cannot hold a header; the loop ends and the result is false.
  while (pos + 4 <= flusso.size()) {
    Byte intestazione(flusso.substr(pos, 4));
    const std::uint16_t tipo = intestazione.u16();
    const std::uint16_t dimensione = intestazione.u16();
    pos += 4;
    // Compared with what remains rather than by adding to `pos`. With header 09 08 10 00 the type
    // is 0x0809 and the size 16, so the data starts 4 bytes after the header's start and the next
    // header 20 bytes after it.
    if (dimensione > flusso.size() - pos) return false;
    // A stop asked for by the callback also returns true. The caller must therefore keep its own
    // note of why it stopped, as both users below do with captured variables.
    if (!per_ogni(Record{tipo, flusso.substr(pos, dimensione)})) return true;
    pos += dimensione;
  }
  return pos == flusso.size() || pos >= flusso.size();
}

// Characters stored one byte each (ISO-8859-1) or as UTF-16LE.
std::string caratteri(std::string_view byte, bool larghi) {
  return larghi ? da_utf16(byte, true) : da_latin1(byte);
}

// XLUnicodeString (16-bit count) or ShortXLUnicodeString (8-bit count) inside one record.
std::optional<std::string> stringa(Byte& byte, bool conteggio_corto) {
  // The count is in characters, not bytes: 3 characters with the low option bit set take 6 bytes.
  // Whatever follows the characters in the record, such as formatting, is left unread.
  const std::size_t quanti = conteggio_corto ? byte.u8() : byte.u16();
  const std::uint8_t opzioni = byte.u8();
  const bool larghi = (opzioni & 0x1) != 0;
  const std::string_view dati = byte.pezzo(quanti * (larghi ? 2 : 1));
  // One check covers all the reads above, so nothing is decoded from a record that was too short.
  if (!byte.ok()) return std::nullopt;
  return caratteri(dati, larghi);
}

// The shared-string table over the SST record and its CONTINUE records. A string's characters
// may go on in the next record, which then starts with a fresh option byte for the rest of them.
class TabellaStringhe {
 public:
  // The pieces are in file order, SST first. The cursor (`pezzo_`, `pos_`) only moves forward, so
  // `leggi` is good for one call.
  explicit TabellaStringhe(std::vector<std::string_view> pezzi) : pezzi_(std::move(pezzi)) {}

  std::optional<std::vector<std::string>> leggi() {
    salta(4);  // total count
    // Only an upper bound for the loop: if the data ends between two strings, the shorter table is
    // accepted. No memory is reserved from it.
    const std::uint32_t uniche = u32();
    std::vector<std::string> risultato;
    for (std::uint32_t i = 0; i < uniche && ok_; ++i) {
      if (finito()) break;
      const std::size_t quanti = u16();
      // The fields must be read in this order, and the last two exist only when their option bits
      // are set. Each may straddle two pieces, as `intero` crosses a boundary without expecting an
      // option byte.
      const std::uint8_t opzioni = u8();
      bool larghi = (opzioni & 0x1) != 0;
      const std::uint16_t passaggi = (opzioni & 0x8) != 0 ? u16() : 0;
      const std::uint32_t esteso = (opzioni & 0x4) != 0 ? u32() : 0;
      std::string testo;
      std::size_t mancanti = quanti;
      while (mancanti > 0 && ok_) {
        // Inside the characters `finito` cannot be used: it would step over the boundary silently
        // and the option byte would be taken for text. Say 10 one-byte characters with room for 6:
        // six are taken, the next piece opens with option 1, and the other 4 are read from 8
        // bytes.
        if (pezzo_ < pezzi_.size() && pos_ == pezzi_[pezzo_].size()) {
          ++pezzo_;
          pos_ = 0;
          if (pezzo_ >= pezzi_.size()) break;
          larghi = (u8() & 0x1) != 0;
          continue;
        }
        if (pezzo_ >= pezzi_.size()) break;
        const std::size_t disponibili = (pezzi_[pezzo_].size() - pos_) / (larghi ? 2 : 1);
        // Bytes remain but not a whole character: a two-byte character cut by the end of the
        // piece, which is treated as damage.
        if (disponibili == 0) {
          ok_ = false;
          break;
        }
        const std::size_t presi = std::min(mancanti, disponibili);
        testo += caratteri(pezzi_[pezzo_].substr(pos_, presi * (larghi ? 2 : 1)), larghi);
        pos_ += presi * (larghi ? 2 : 1);
        mancanti -= presi;
      }
      // The pieces ran out in the middle of a string.
      if (mancanti > 0) ok_ = false;
      // Formatting runs of 4 bytes each and the extended data follow the characters. They are not
      // used, but must be skipped exactly for the next string to start in the right place.
      salta(std::size_t{passaggi} * 4);
      salta(esteso);
      risultato.push_back(std::move(testo));
    }
    // Cells refer to strings by position, so after a failed read the whole table is refused rather
    // than returned in part.
    if (!ok_) return std::nullopt;
    return risultato;
  }

 private:
  // Moves past finished and empty pieces, and is true when no byte is left. Only for places where
  // a new piece carries no option byte.
  bool finito() {
    while (pezzo_ < pezzi_.size() && pos_ == pezzi_[pezzo_].size()) {
      ++pezzo_;
      pos_ = 0;
    }
    return pezzo_ >= pezzi_.size();
  }
  void salta(std::size_t n) {
    while (n > 0) {
      if (finito()) {
        ok_ = false;
        return;
      }
      const std::size_t presi = std::min(n, pezzi_[pezzo_].size() - pos_);
      pos_ += presi;
      n -= presi;
    }
  }
  // Little-endian, byte by byte, so a number may be split between pieces: 34 12 gives 0x1234. Past
  // the end it clears `ok_` and returns 0. `n` is at most 4.
  std::uint32_t intero(std::size_t n) {
    std::uint32_t valore = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (finito()) {
        ok_ = false;
        return 0;
      }
      valore |= static_cast<std::uint32_t>(static_cast<unsigned char>(pezzi_[pezzo_][pos_++])) << (8 * i);
    }
    return valore;
  }
  std::uint8_t u8() { return static_cast<std::uint8_t>(intero(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(intero(2)); }
  std::uint32_t u32() { return intero(4); }

  std::vector<std::string_view> pezzi_;
  std::size_t pezzo_ = 0;
  std::size_t pos_ = 0;
  // Once false it stays false, so a run of reads can be checked once at the end.
  bool ok_ = true;
};

// `elenca` reads the globals once and fills the sheet list, the offsets and the shared strings; it
// must succeed before `righe` is called. `righe` only reads these and starts again from the
// sheet's offset each time, so walks can be repeated.
class CartellaXls final : public Cartella {
 public:
  explicit CartellaXls(std::string flusso) : flusso_(std::move(flusso)) {}

  std::expected<void, DocumentError> elenca() {
    std::optional<DocumentError> errore;
    bool primo = true;
    std::vector<std::string_view> sst;
    bool in_sst = false;
    const bool integro = per_ogni_record(flusso_, 0, [&](const Record& record) {
      if (primo) {
        primo = false;
        Byte byte(record.dati);
        // The version comes first in the data of the opening record. Checking it before anything
        // else matters because the later records are read in the BIFF8 layout.
        if (record.tipo != BOF || byte.u16() != VERSIONE_BIFF8 || !byte.ok()) {
          errore = DocumentError::unreadable("cartella di lavoro anteriore a Excel 97");
          return false;
        }
        return true;
      }
      // A CONTINUE record belongs to whatever record it follows. Any other type ends the shared
      // strings, so that continuations of later records are not added to them; the SST case sets
      // the flag again.
      if (record.tipo != CONTINUE) in_sst = false;
      switch (record.tipo) {
        // Stops the walk before the records that follow are interpreted.
        case FILEPASS:
          errore = DocumentError::unreadable("cartella di lavoro cifrata");
          return false;
        case BOUNDSHEET: {
          Byte byte(record.dati);
          // Read in stored order: offset of the sheet's substream, state (low two bits), type,
          // then the name with its 8-bit count.
          const std::uint32_t posizione = byte.u32();
          const std::uint8_t stato = byte.u8() & 0x3;
          const std::uint8_t tipo = byte.u8();
          const auto nome = stringa(byte, true);
          if (!byte.ok() || !nome) {
            errore = DocumentError::unreadable("elenco dei fogli danneggiato");
            return false;
          }
          // Skipped before either list grows, so `fogli_` and `posizioni_` keep the same indices.
          if (tipo != TIPO_FOGLIO_DI_LAVORO) return true;
          fogli_.push_back({*nome, stato == 1   ? Visibilita::Nascosto
                                   : stato == 2 ? Visibilita::MoltoNascosto
                                                : Visibilita::Visibile});
          posizioni_.push_back(posizione);
          return true;
        }
        case SST:
          sst.assign(1, record.dati);
          in_sst = true;
          return true;
        case CONTINUE:
          if (in_sst) sst.push_back(record.dati);
          return true;
        // Ends the globals. The substreams of the sheets come after it and are left to `righe`.
        case EOF_:
          return false;
        default:
          return true;
      }
    });
    if (errore) return std::unexpected(*errore);
    // `primo` is still true when the stream held no complete record at all. The more precise error
    // from the callback has been returned above.
    if (primo || !integro)
      return std::unexpected(DocumentError::unreadable("flusso della cartella danneggiato"));
    if (!sst.empty()) {
      auto stringhe = TabellaStringhe(std::move(sst)).leggi();
      if (!stringhe) return std::unexpected(DocumentError::unreadable("testi condivisi danneggiati"));
      condivise_ = std::move(*stringhe);
    }
    return {};
  }

  const std::vector<Foglio>& fogli() const override { return fogli_; }

  std::expected<void, Guasto> righe(std::size_t foglio, Visitatore& visitatore) override {
    const std::size_t inizio = posizioni_[foglio];
    // The offset comes from the file and may point anywhere, hence this check here and the one for
    // an opening BOF below.
    if (inizio >= flusso_.size()) return std::unexpected(Guasto());
    RigheDaRecord righe(visitatore);
    bool guasto = false;
    bool aperto = false;
    bool chiuso = false;
    // Row and column of a formula whose result is a text. The text comes in a STRING record of its
    // own, which does not say where it belongs.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> formula_in_attesa;
    const auto aggiungi = [&](std::uint16_t numero_riga, std::uint16_t colonna, std::string_view testo) {
      righe.aggiungi(numero_riga, colonna, testo);
    };
    const bool integro = per_ogni_record(flusso_, inizio, [&](const Record& record) {
      if (!aperto) {
        aperto = true;
        // An offset that does not land on the start of a substream would have arbitrary bytes read
        // as records.
        if (record.tipo != BOF) guasto = true;
        return !guasto;
      }
      if (record.tipo == EOF_) {
        chiuso = true;
        return false;
      }
      if (record.tipo == BOF) {  // an embedded substream (a chart) without its end
        guasto = true;
        return false;
      }
      Byte byte(record.dati);
      if (record.tipo == STRING) {
        // A STRING record with no formula waiting has no place to go and is ignored.
        if (formula_in_attesa) {
          const auto testo = stringa(byte, false);
          if (!testo) {
            guasto = true;
            return false;
          }
          aggiungi(formula_in_attesa->first, formula_in_attesa->second, *testo);
          formula_in_attesa.reset();
        }
        return !righe.fermato();
      }
      // Returns before the waiting formula is dropped, so records that hold no cell may stand
      // between a formula and its text.
      if (record.tipo != LABELSST && record.tipo != LABEL && record.tipo != RSTRING &&
          record.tipo != NUMBER && record.tipo != RK && record.tipo != MULRK && record.tipo != BOOLERR &&
          record.tipo != FORMULA) {
        return true;
      }
      // The next cell has begun, so a formula still waiting for its text gives no cell.
      formula_in_attesa.reset();
      // The record types that get this far all begin with row and column.
      const std::uint16_t numero_riga = byte.u16();
      const std::uint16_t colonna = byte.u16();
      switch (record.tipo) {
        case MULRK: {
          // Row and first column take 4 bytes, each number 6 and the closing column 2. A record of
          // 18 bytes thus holds (18 - 6) / 6 = 2 numbers, for `colonna` and the one after it; a
          // size that does not divide is damage.
          if (record.dati.size() < 6 || (record.dati.size() - 6) % 6 != 0) {
            guasto = true;
            return false;
          }
          const std::size_t quanti = (record.dati.size() - 6) / 6;
          for (std::size_t i = 0; i < quanti; ++i) {
            byte.u16();
            aggiungi(numero_riga, static_cast<std::uint16_t>(colonna + i), testo_numero(da_rk(byte.u32())));
          }
          break;
        }
        case LABELSST: {
          byte.u16();
          const std::uint32_t indice = byte.u32();
          // An index outside the table just gives no cell. A record that is too short is caught by
          // the common check after the switch.
          if (byte.ok() && indice < condivise_.size()) aggiungi(numero_riga, colonna, condivise_[indice]);
          break;
        }
        case LABEL:
        case RSTRING: {
          byte.u16();
          const auto testo = stringa(byte, false);
          if (!testo) {
            guasto = true;
            return false;
          }
          aggiungi(numero_riga, colonna, *testo);
          break;
        }
        case NUMBER: {
          byte.u16();
          const double valore = byte.f64();
          if (byte.ok()) aggiungi(numero_riga, colonna, testo_numero(valore));
          break;
        }
        case RK: {
          byte.u16();
          const std::uint32_t valore = byte.u32();
          if (byte.ok()) aggiungi(numero_riga, colonna, testo_numero(da_rk(valore)));
          break;
        }
        case BOOLERR: {
          byte.u16();
          // The second byte says how to read the first: as an error code when it is not zero,
          // otherwise as a boolean.
          const std::uint8_t valore = byte.u8();
          const std::uint8_t errore = byte.u8();
          if (byte.ok()) {
            aggiungi(numero_riga, colonna,
                     errore != 0 ? codice_errore(valore) : std::string_view(valore != 0 ? "true" : "false"));
          }
          break;
        }
        case FORMULA: {
          byte.u16();
          const std::string_view risultato = byte.pezzo(8);
          // `risultato` is indexed below, so a short record must leave first; the check after the
          // switch then marks the damage.
          if (!byte.ok()) break;
          Byte valore(risultato);
          // The result is a plain double unless its last two bytes are both 0xFF. In a
          // little-endian double those are the top 16 bits, and with all of them set the value is
          // a NaN, so no ordinary number is mistaken for the special form.
          if (static_cast<unsigned char>(risultato[6]) != 0xFF ||
              static_cast<unsigned char>(risultato[7]) != 0xFF) {
            aggiungi(numero_riga, colonna, testo_numero(valore.f64()));
            break;
          }
          // In the special form byte 0 gives the kind and byte 2 the boolean or the error code.
          // Kind 0 waits for its STRING record; a kind other than 0, 1 and 2 gives no cell.
          const auto tipo = static_cast<unsigned char>(risultato[0]);
          const auto dato = static_cast<unsigned char>(risultato[2]);
          if (tipo == 0) formula_in_attesa = std::pair(numero_riga, colonna);
          if (tipo == 1) aggiungi(numero_riga, colonna, dato != 0 ? "true" : "false");
          if (tipo == 2) aggiungi(numero_riga, colonna, codice_errore(dato));
          break;
        }
        default:
          break;
      }
      // Common check for the cell records: the cases add a cell only from complete data, and a
      // record that ended early makes the sheet damaged here.
      if (!byte.ok()) {
        guasto = true;
        return false;
      }
      return !righe.fermato();
    });
    // A walk that reached no EOF record counts as damage, unless the visitor ended it. Returning
    // here also withholds the last gathered row of a damaged sheet; earlier rows have already gone
    // out.
    if (guasto || (!chiuso && !righe.fermato()) || !integro) return std::unexpected(Guasto());
    // Rows are handed over when the next one begins, so the last one needs this push.
    righe.chiudi();
    return {};
  }

 private:
  std::string flusso_;
  std::vector<Foglio> fogli_;
  // Where each sheet's substream starts in `flusso_`, with the same index as `fogli_`.
  std::vector<std::size_t> posizioni_;
  std::vector<std::string> condivise_;
};

// The stream with this name, compared without case as the compound-file directory does.
std::optional<std::string> flusso(GsfInfile* file, std::string_view nome, std::size_t massimo) {
  const int figli = gsf_infile_num_children(file);
  for (int i = 0; i < figli; ++i) {
    const char* nome_figlio = gsf_infile_name_by_index(file, i);
    // The C comparison needs a terminated string, which a `string_view` does not promise, hence
    // the copy.
    if (nome_figlio == nullptr || g_ascii_strcasecmp(nome_figlio, std::string(nome).c_str()) != 0) continue;
    Oggetto<GsfInput> figlio(gsf_infile_child_by_index(file, i));
    // Nullopt stands for absent, unreadable and too large alike; the search ends at the first name
    // that matches.
    if (figlio == nullptr) return std::nullopt;
    const gsf_off_t dimensione = gsf_input_size(figlio.get());
    // Sectors can be chained into loops, but no honest stream is larger than its file.
    if (dimensione < 0 || static_cast<std::uint64_t>(dimensione) > massimo) return std::nullopt;
    std::string dati(static_cast<std::size_t>(dimensione), '\0');
    // The bytes go straight into `dati`, and a null return means the read failed. An empty stream
    // skips the read and gives an empty string, which `elenca` then refuses.
    if (dimensione > 0 && gsf_input_read(figlio.get(), static_cast<std::size_t>(dimensione),
                                         reinterpret_cast<guint8*>(dati.data())) == nullptr) {
      return std::nullopt;
    }
    return dati;
  }
  return std::nullopt;
}

}  // namespace

Aperta apri_xls(std::string_view byte) {
  // Library start-up and the log handler concern the whole process, so they run once even when
  // several threads open files.
  static std::once_flag iniziato;
  std::call_once(iniziato, [] {
    gsf_init();
    // The compound-file reader warns on stderr about every damaged table it meets, quoting its
    // entries; a damaged file is an ordinary result here, reported as such.
    g_log_set_handler(
        "libgsf:msole",
        static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
        [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
  });
  // The memory input borrows the bytes (no copy, never freed by it).
  Oggetto<GsfInput> ingresso(gsf_input_memory_new(reinterpret_cast<const guint8*>(byte.data()),
                                                  static_cast<gsf_off_t>(byte.size()), FALSE));
  if (ingresso == nullptr) return std::unexpected(DocumentError::unreadable("file composto non leggibile"));
  GError* errore = nullptr;
  Oggetto<GsfInfile> composto(gsf_infile_msole_new(ingresso.get(), &errore));
  // The library's own message is dropped; the null test below decides the outcome.
  if (errore != nullptr) g_error_free(errore);
  if (composto == nullptr) return std::unexpected(DocumentError::unreadable("file composto non leggibile"));
  // The file's own size is the ceiling for the stream.
  auto dati = flusso(composto.get(), "Workbook", byte.size());
  if (!dati) {
    // Looked up only to pick the message: older workbooks keep their records in a stream called
    // "Book".
    const bool vecchio = flusso(composto.get(), "Book", byte.size()).has_value();
    return std::unexpected(DocumentError::unreadable(vecchio ? "cartella di lavoro anteriore a Excel 97"
                                                             : "flusso Workbook assente o illeggibile"));
  }
  // The workbook takes over its own copy of the stream, so the library objects can be released on
  // return.
  auto cartella = std::make_unique<CartellaXls>(std::move(*dati));
  if (auto elencata = cartella->elenca(); !elencata) return std::unexpected(elencata.error());
  return cartella;
}

}  // namespace mirvessa::documents::fogli
