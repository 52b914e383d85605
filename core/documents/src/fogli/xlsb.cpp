// xlsb: the same package layout as xlsx, but every part is a stream of binary records, each a
// type and a size written as variable-length integers:
//   type: 1-2 bytes, 7 bits each, low bits first, the high bit set on all but the last
//   size: 1-4 bytes, the same way
//   data: `size` bytes
#include <string>
#include <unordered_map>
#include <vector>

#include "documents/decodifica.h"
#include "documents/ooxml.h"
#include "fogli/binario.h"
#include "fogli/fogli.h"
#include "shared_types/unicode.h"

namespace mirvessa::documents::fogli {

namespace {

constexpr std::string_view CARTELLA = "xl/workbook.bin";
constexpr std::string_view STRINGHE_PREDEFINITE = "xl/sharedStrings.bin";

// Record types.
constexpr std::uint32_t BRT_ROW_HDR = 0;
// The cell types 2 to 11 follow one another without a gap, and `righe` relies on that for its
// range test; 62 lies apart and is tested by itself.
constexpr std::uint32_t BRT_CELL_RK = 2;
constexpr std::uint32_t BRT_CELL_ERROR = 3;
constexpr std::uint32_t BRT_CELL_BOOL = 4;
constexpr std::uint32_t BRT_CELL_REAL = 5;
constexpr std::uint32_t BRT_CELL_ST = 6;
constexpr std::uint32_t BRT_CELL_ISST = 7;
constexpr std::uint32_t BRT_FMLA_STRING = 8;
constexpr std::uint32_t BRT_FMLA_NUM = 9;
constexpr std::uint32_t BRT_FMLA_BOOL = 10;
constexpr std::uint32_t BRT_FMLA_ERROR = 11;
constexpr std::uint32_t BRT_SST_ITEM = 19;
constexpr std::uint32_t BRT_CELL_RSTRING = 62;
constexpr std::uint32_t BRT_BUNDLE_SH = 156;

// `dati` is a view into the walked part, so a record must not outlive the buffer behind it.
struct Record {
  std::uint32_t tipo;
  std::string_view dati;
};

// Walks the records of a part; false when a record runs past the end.
template <typename Per>
bool per_ogni_record(std::string_view parte, Per&& per_ogni) {
  std::size_t pos = 0;
  // Seven bits are added per byte, low ones first: 0x9C 0x01 gives 28 + (1 << 7) = 156, the type
  // of a sheet entry.
  const auto varint = [&](int byte_massimi, std::uint32_t& valore) {
    valore = 0;
    for (int i = 0; i < byte_massimi; ++i) {
      if (pos >= parte.size()) return false;
      const auto b = static_cast<unsigned char>(parte[pos++]);
      valore |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
      if ((b & 0x80) == 0) return true;
    }
    // The last permitted byte ends the number even with its high bit set, so a type never takes a
    // third byte nor a size a fifth.
    return true;
  };
  while (pos < parte.size()) {
    std::uint32_t tipo = 0;
    std::uint32_t dimensione = 0;
    if (!varint(2, tipo) || !varint(4, dimensione)) return false;
    // Compared with what is left rather than by adding to `pos`, so a huge size cannot wrap
    // around.
    if (dimensione > parte.size() - pos) return false;
    // A callback that returns false ends the walk, yet the result is still true: a caller that
    // stops because of a fault has to remember it in a flag of its own.
    if (!per_ogni(Record{tipo, parte.substr(pos, dimensione)})) return true;
    pos += dimensione;
  }
  return true;
}

// XLWideString: a 32-bit character count, then UTF-16LE; nullopt when it runs past the record.
std::optional<std::string> stringa_larga(Byte& byte) {
  const std::uint32_t caratteri = byte.u32();
  if (!byte.ok() || caratteri == 0xFFFFFFFF) return std::nullopt;
  // Halving the remainder avoids doubling a 32-bit count, which could wrap. Five characters need
  // 10 bytes: with 9 left, 9 / 2 = 4 and the string is refused.
  if (caratteri > byte.resto() / 2) return std::nullopt;
  return da_utf16(byte.pezzo(std::size_t{caratteri} * 2), true);
}

class CartellaXlsb final : public CartellaInPacchetto {
 public:
  using CartellaInPacchetto::CartellaInPacchetto;

  // Has to run before `righe`, which looks up cell texts by position in the `condivise_` filled
  // here.
  std::expected<void, DocumentError> elenca() {
    const auto cartella = leggi_cartella(CARTELLA, STRINGHE_PREDEFINITE);
    if (!cartella) return std::unexpected(cartella.error());
    const bool integra = per_ogni_record(*cartella, [&](const Record& record) {
      if (record.tipo != BRT_BUNDLE_SH) return true;
      Byte byte(record.dati);
      const std::uint32_t stato = byte.u32();
      byte.u32();  // tab id
      // The fields are read in sequence, so the id must be taken before the name. A missing name
      // becomes an empty one and the sheet is still listed.
      const auto id = stringa_larga(byte);
      const auto nome = stringa_larga(byte);
      Foglio foglio;
      foglio.nome = nome.value_or("");
      foglio.visibilita = stato == 1   ? Visibilita::Nascosto
                          : stato == 2 ? Visibilita::MoltoNascosto
                                       : Visibilita::Visibile;
      aggiungi_foglio(std::move(foglio), id);
      return true;
    });
    if (!integra) return std::unexpected(DocumentError::unreadable("elenco dei fogli danneggiato"));
    auto condivise = pacchetto_.leggi_byte(relazioni_.stringhe);
    if (!condivise) return std::unexpected(condivise.error());
    // Having no shared texts is no error: `condivise_` stays empty.
    if (*condivise) {
      const bool lette = per_ogni_record(**condivise, [&](const Record& record) {
        if (record.tipo != BRT_SST_ITEM) return true;
        Byte byte(record.dati);
        byte.u8();  // rich-text and phonetic flags
        // An unreadable item still takes its place as an empty text: cells refer to items by
        // position, and skipping one would shift all the later ones.
        condivise_.push_back(stringa_larga(byte).value_or(""));
        return true;
      });
      if (!lette) return std::unexpected(DocumentError::unreadable("testi condivisi danneggiati"));
    }
    return {};
  }

  std::expected<void, Guasto> righe(std::size_t foglio, Visitatore& visitatore) override {
    const auto parte = parte_del_foglio(foglio);
    if (!parte) return std::unexpected(parte.error());
    RigheDaRecord righe(visitatore);
    // Kept apart from `integra`, which stays true when the callback itself ends the walk.
    bool guasto = false;
    const bool integra = per_ogni_record(*parte, [&](const Record& record) {
      if (record.tipo == BRT_ROW_HDR) {
        Byte byte(record.dati);
        righe.inizia(byte.u32());
        if (!byte.ok()) guasto = true;
        return !righe.fermato() && !guasto;
      }
      // Lets through 2 to 11 and 62: a record of type 1 or 12 is passed over without reading its
      // data.
      if (record.tipo < BRT_CELL_RK || (record.tipo > BRT_FMLA_ERROR && record.tipo != BRT_CELL_RSTRING))
        return true;
      Byte byte(record.dati);
      const std::uint32_t colonna = byte.u32();
      byte.u32();  // style and flags
      std::optional<std::string> testo;
      switch (record.tipo) {
        case BRT_CELL_RK:
          testo = testo_numero(da_rk(byte.u32()));
          break;
        case BRT_CELL_ERROR:
        case BRT_FMLA_ERROR:
          testo = std::string(codice_errore(byte.u8()));
          break;
        case BRT_CELL_BOOL:
        case BRT_FMLA_BOOL:
          testo = byte.u8() != 0 ? "true" : "false";
          break;
        case BRT_CELL_REAL:
        case BRT_FMLA_NUM:
          testo = testo_numero(byte.f64());
          break;
        case BRT_CELL_ST:
        case BRT_FMLA_STRING:
          testo = stringa_larga(byte);
          // Here a text that cannot be read fails the whole sheet, while `elenca` replaces it with
          // an empty one.
          if (!testo) guasto = true;
          break;
        case BRT_CELL_RSTRING:
          byte.u8();
          testo = stringa_larga(byte);
          if (!testo) guasto = true;
          break;
        case BRT_CELL_ISST: {
          const std::uint32_t indice = byte.u32();
          // An index past the table leaves `testo` unset, so the cell is left out and the sheet
          // goes on.
          if (indice < condivise_.size()) testo = condivise_[indice];
          break;
        }
        default:
          break;
      }
      // One test after the switch covers the column, the style and the value together, and it
      // comes before `aggiungi` so that a value cut short is not passed on.
      if (!byte.ok()) guasto = true;
      if (guasto) return false;
      if (testo) righe.aggiungi(righe.riga(), colonna, *testo);
      return true;
    });
    if (!integra || guasto) return std::unexpected(Guasto());
    // Also reached when the visitor stopped the walk early, which counts as success.
    righe.chiudi();
    return {};
  }
};

}  // namespace

Aperta apri_xlsb(std::string_view byte) {
  return apri_in_pacchetto<CartellaXlsb>(byte);
}

}  // namespace mirvessa::documents::fogli
