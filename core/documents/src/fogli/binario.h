// Little-endian reading over the bytes of a binary workbook record, for the xls and xlsb readers.
// Every read is checked against the end; a failed read leaves the reader failed for good.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace mirvessa::documents::fogli {

class Byte {
 public:
  explicit Byte(std::string_view dati) : dati_(dati) {}

  bool ok() const { return ok_; }
  std::size_t resto() const { return ok_ ? dati_.size() - pos_ : 0; }
  std::size_t posizione() const { return pos_; }

  std::uint8_t u8() { return static_cast<std::uint8_t>(intero(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(intero(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(intero(4)); }
  double f64() { return std::bit_cast<double>(intero(8)); }

  // `n` bytes, or an empty view (and failed) when fewer are left.
  std::string_view pezzo(std::size_t n) {
    if (!ok_ || n > dati_.size() - pos_) {
      ok_ = false;
      return {};
    }
    const std::string_view risultato = dati_.substr(pos_, n);
    pos_ += n;
    return risultato;
  }

 private:
  std::uint64_t intero(std::size_t n) {
    const std::string_view byte = pezzo(n);
    std::uint64_t valore = 0;
    for (std::size_t i = byte.size(); i > 0; --i)
      valore = (valore << 8) | static_cast<unsigned char>(byte[i - 1]);
    return valore;
  }

  std::string_view dati_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// An RK number: a 30-bit integer or the top 30 bits of a double, optionally to divide by 100.
inline double da_rk(std::uint32_t rk) {
  double valore = 0;
  if ((rk & 0x2) != 0) {
    valore = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    valore = std::bit_cast<double>(static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32);
  }
  return (rk & 0x1) != 0 ? valore / 100 : valore;
}

}  // namespace mirvessa::documents::fogli
