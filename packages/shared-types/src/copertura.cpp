/*
 * Hashes a text into a 64-bit keyed fingerprint with SipHash-1-3, and judges from such
 * fingerprints whether a stored scan still applies. The text goes through the state eight bytes at
 * a time, then a last block carries the leftover bytes and the length. A scan still applies when
 * the fingerprint, the vocabulary count and the set of dictionaries match the current ones. In
 * JSON the fingerprint travels as a decimal string.
 */
#include "shared_types/copertura.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace mirvessa::copertura {
namespace {

// `b` must stay within 1 to 63, since a shift by 64 is undefined; the rounds use 13 to 32.
inline std::uint64_t ruota(std::uint64_t x, int b) {
  return (x << b) | (x >> (64 - b));
}

struct StatoSip {
  StatoSip(std::uint64_t k0, std::uint64_t k1)
      : v0(k0 ^ 0x736f6d6570736575ULL),
        v1(k1 ^ 0x646f72616e646f6dULL),
        v2(k0 ^ 0x6c7967656e657261ULL),
        v3(k1 ^ 0x7465646279746573ULL) {}

  std::uint64_t v0;
  std::uint64_t v1;
  std::uint64_t v2;
  std::uint64_t v3;

  void round() {
    v0 += v1;
    v1 = ruota(v1, 13);
    v1 ^= v0;
    v0 = ruota(v0, 32);
    v2 += v3;
    v3 = ruota(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = ruota(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = ruota(v1, 17);
    v1 ^= v2;
    v2 = ruota(v2, 32);
  }

  void blocco(std::uint64_t m) {
    v3 ^= m;
    round();  // one compression round: SipHash-1-3
    v0 ^= m;
  }
};

// Built by shifts, so the result is the same whatever the byte order of the machine. Reads exactly
// eight bytes.
std::uint64_t little_endian(const unsigned char* byte) {
  std::uint64_t m = 0;
  for (int i = 7; i >= 0; --i) m = (m << 8) | byte[i];
  return m;
}

}  // namespace

std::uint64_t impronta_testo(std::string_view testo) {
  return impronta_con_chiave(0, 0, testo);
}

std::uint64_t impronta_con_chiave(std::uint64_t k0, std::uint64_t k1, std::string_view testo) {
  StatoSip stato(k0, k1);
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  const std::size_t lunghezza = testo.size() + 1;  // the trailing 0xFF counts
  std::size_t i = 0;
  for (; i + 8 <= testo.size(); i += 8) stato.blocco(little_endian(byte + i));

  // Tail: the remaining text bytes, then 0xFF; it may spill into one more full block.
  unsigned char coda[16] = {};
  const std::size_t resto = testo.size() - i;
  std::memcpy(coda, byte + i, resto);
  coda[resto] = 0xFF;
  std::size_t usati = resto + 1;
  // Seven leftover bytes plus 0xFF fill a block: it is absorbed here, and the last block then
  // holds the length alone.
  if (usati == 8) {
    stato.blocco(little_endian(coda));
    usati = 0;
    std::memset(coda, 0, 8);
  }
  // Length modulo 256 in the top byte: a text of 300 bytes gives 301 & 0xFF = 45. At most seven
  // bytes remain in `coda`, so they never reach it.
  std::uint64_t ultimo = static_cast<std::uint64_t>(lunghezza & 0xFF) << 56;
  for (std::size_t k = 0; k < usati; ++k) ultimo |= static_cast<std::uint64_t>(coda[k]) << (8 * k);
  stato.blocco(ultimo);

  stato.v2 ^= 0xFF;
  stato.round();
  stato.round();
  stato.round();
  return stato.v0 ^ stato.v1 ^ stato.v2 ^ stato.v3;
}

// Dictionaries compare as sets, used and missing together: active {a, b} matches used {b} with
// missing {a}. Order and repeats do not count.
bool ancora_valida(const CoperturaScansione& copertura, std::uint64_t impronta,
                   std::span<const std::string> dizionari_attivi, std::uint64_t voci_attive) {
  if (copertura.impronta_testo != impronta) return false;
  if (copertura.voci_vocabolario != voci_attive) return false;
  std::vector<std::string_view> attivi(dizionari_attivi.begin(), dizionari_attivi.end());
  std::vector<std::string_view> registrati(copertura.dizionari_usati.begin(),
                                           copertura.dizionari_usati.end());
  registrati.insert(registrati.end(), copertura.dizionari_mancanti.begin(),
                    copertura.dizionari_mancanti.end());
  for (auto* insieme : {&attivi, &registrati}) {
    std::sort(insieme->begin(), insieme->end());
    insieme->erase(std::unique(insieme->begin(), insieme->end()), insieme->end());
  }
  return attivi == registrati;
}

std::expected<std::uint64_t, json::JsonError> ImprontaDecimale::leggi(const json::Valore& valore) {
  if (valore.tipo() == json::Tipo::Stringa) {
    const std::string& cifre = valore.come_stringa();
    const bool solo_cifre = !cifre.empty() && std::all_of(cifre.begin(), cifre.end(),
                                                          [](char c) { return c >= '0' && c <= '9'; });
    std::uint64_t numero = 0;
    if (solo_cifre) {
      // Digits alone are not enough: "18446744073709551616" overflows, and is reported as an
      // invalid value.
      const auto esito = std::from_chars(cifre.data(), cifre.data() + cifre.size(), numero);
      if (esito.ec == std::errc{} && esito.ptr == cifre.data() + cifre.size()) return numero;
    }
    return std::unexpected(json::valore_non_valido(valore, "a decimal string of an unsigned 64-bit integer"));
  }
  if (valore.intero_senza_segno()) return valore.come_u64();
  return std::unexpected(json::tipo_non_valido(valore, "a decimal string of an unsigned 64-bit integer"));
}

// A string keeps all 64 bits for readers that hold JSON numbers as doubles, exact only up to 2^53.
json::Ordinato ImprontaDecimale::scrivi(std::uint64_t impronta) {
  return std::to_string(impronta);
}

}  // namespace mirvessa::copertura
