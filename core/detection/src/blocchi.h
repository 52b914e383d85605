// Sixteen bytes of a text at a time: the byte classes the recognisers' fast walks ask about.
//
// A walk that looks for a few kinds of byte (digits, capitals, the first bytes of some keywords,
// the lead bytes of characters beyond ASCII) reads the text sixteen bytes at a time, asks each
// block which of its bytes are of those kinds and gets the answer as sixteen bits, bit i for byte
// i; it then looks only at the places whose bit is set. `Sedici` is such a block. A question
// (`uguali`, `tra`, `almeno`, combined with |, & and `tranne`) gives a block of answers, each byte
// 0xFF where it holds and 0 where it does not; `bit` reads the high bit of each byte, so it turns
// answers into bits, and bytes as read into the bits of those from 0x80 up.
//
// With SSE2 a block is one vector register and each question one or two instructions. Elsewhere,
// or when MIRVESSA_BLOCCHI_PORTABILI is defined, the same questions are asked byte by byte and
// give the same answers; the tests hold both to that. Everything is inline: the walks' loops are
// compiled around the questions (constants are loaded once, outside the loop).
//
// Pure; safe from any thread.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mirvessa::detection::blocchi {

inline constexpr std::size_t BYTE_DEL_BLOCCO = 16;

// The lowest set bit of a block's sixteen, or 16 when none is set.
constexpr std::size_t primo_di(unsigned bit) {
  return static_cast<std::size_t>(std::countr_zero(bit | (1U << BYTE_DEL_BLOCCO)));
}

// The plain form: sixteen bytes in an array, each question a loop over them.
namespace portabile {

class Sedici {
 public:
  // Uninitialised, as a vector register would be; `Sedici{}` is sixteen zeros.
  Sedici() = default;

  // The sixteen bytes from `byte` on, at any alignment.
  static Sedici leggi(const char* byte) {
    Sedici letto;
    std::memcpy(letto.byte_.data(), byte, BYTE_DEL_BLOCCO);
    return letto;
  }
  // `byte` in each of the sixteen.
  static Sedici ripetuto(unsigned char byte) {
    Sedici ripetuti;
    ripetuti.byte_.fill(byte);
    return ripetuti;
  }

  // The bytes equal to `atteso` (or to the byte of `attesi` in the same place).
  Sedici uguali(unsigned char atteso) const {
    return ciascuno([atteso](unsigned char b) { return b == atteso; });
  }
  Sedici uguali(const Sedici& attesi) const {
    Sedici esito;
    for (std::size_t i = 0; i < BYTE_DEL_BLOCCO; ++i) esito.byte_[i] = byte_[i] == attesi.byte_[i] ? 0xFF : 0;
    return esito;
  }
  // The bytes from `da` to `a`, both included.
  Sedici tra(unsigned char da, unsigned char a) const {
    return ciascuno([da, a](unsigned char b) { return b >= da && b <= a; });
  }
  // The bytes from `soglia` up.
  Sedici almeno(unsigned char soglia) const {
    return ciascuno([soglia](unsigned char b) { return b >= soglia; });
  }
  // The bytes of this block whose byte in `esclusi` is 0 keep their value; the others are 0.
  Sedici tranne(const Sedici& esclusi) const {
    Sedici esito;
    for (std::size_t i = 0; i < BYTE_DEL_BLOCCO; ++i)
      esito.byte_[i] = static_cast<unsigned char>(byte_[i] & ~esclusi.byte_[i]);
    return esito;
  }

  // Bit i is the high bit of byte i.
  unsigned bit() const {
    unsigned bit = 0;
    for (std::size_t i = 0; i < BYTE_DEL_BLOCCO; ++i) bit |= static_cast<unsigned>(byte_[i] >> 7U) << i;
    return bit;
  }
  // The offset of the first byte whose high bit is set, or 16 when none is.
  std::size_t primo() const { return primo_di(bit()); }

  friend Sedici operator|(const Sedici& a, const Sedici& b) {
    Sedici esito;
    for (std::size_t i = 0; i < BYTE_DEL_BLOCCO; ++i) esito.byte_[i] = a.byte_[i] | b.byte_[i];
    return esito;
  }
  friend Sedici operator&(const Sedici& a, const Sedici& b) {
    Sedici esito;
    for (std::size_t i = 0; i < BYTE_DEL_BLOCCO; ++i) esito.byte_[i] = a.byte_[i] & b.byte_[i];
    return esito;
  }
  // Each byte with the bits of `bit` set: `| 0x20` reads an ASCII capital as its small letter.
  friend Sedici operator|(const Sedici& a, unsigned char bit) { return a | ripetuto(bit); }
  Sedici& operator|=(const Sedici& altro) { return *this = *this | altro; }

 private:
  template <class Vale>
  Sedici ciascuno(Vale vale) const {
    Sedici esito;
    for (std::size_t i = 0; i < BYTE_DEL_BLOCCO; ++i) esito.byte_[i] = vale(byte_[i]) ? 0xFF : 0;
    return esito;
  }

  std::array<unsigned char, BYTE_DEL_BLOCCO> byte_;
};

}  // namespace portabile

#if defined(__SSE2__)
// The same questions in SSE2 instructions.
namespace sse2 {

class Sedici {
 public:
  Sedici() = default;

  static Sedici leggi(const char* byte) {
    return Sedici(_mm_loadu_si128(reinterpret_cast<const __m128i*>(byte)));
  }
  static Sedici ripetuto(unsigned char byte) { return Sedici(_mm_set1_epi8(static_cast<char>(byte))); }

  Sedici uguali(unsigned char atteso) const { return uguali(ripetuto(atteso)); }
  Sedici uguali(const Sedici& attesi) const { return Sedici(_mm_cmpeq_epi8(v_, attesi.v_)); }
  // (byte - da) as unsigned is at most (a - da) exactly for them.
  Sedici tra(unsigned char da, unsigned char a) const {
    const __m128i spostato = _mm_sub_epi8(v_, _mm_set1_epi8(static_cast<char>(da)));
    return Sedici(_mm_cmpeq_epi8(_mm_subs_epu8(spostato, _mm_set1_epi8(static_cast<char>(a - da))),
                                 _mm_setzero_si128()));
  }
  // The unsigned maximum of a byte and `soglia` is the byte itself exactly when it is `soglia` or more.
  Sedici almeno(unsigned char soglia) const {
    return Sedici(_mm_cmpeq_epi8(_mm_max_epu8(v_, _mm_set1_epi8(static_cast<char>(soglia))), v_));
  }
  Sedici tranne(const Sedici& esclusi) const { return Sedici(_mm_andnot_si128(esclusi.v_, v_)); }

  unsigned bit() const { return static_cast<unsigned>(_mm_movemask_epi8(v_)); }
  std::size_t primo() const { return primo_di(bit()); }

  friend Sedici operator|(const Sedici& a, const Sedici& b) { return Sedici(_mm_or_si128(a.v_, b.v_)); }
  friend Sedici operator&(const Sedici& a, const Sedici& b) { return Sedici(_mm_and_si128(a.v_, b.v_)); }
  friend Sedici operator|(const Sedici& a, unsigned char bit) { return a | ripetuto(bit); }
  Sedici& operator|=(const Sedici& altro) { return *this = *this | altro; }

 private:
  explicit Sedici(__m128i v) : v_(v) {}

  __m128i v_;
};

}  // namespace sse2
#endif

#if defined(__SSE2__) && !defined(MIRVESSA_BLOCCHI_PORTABILI)
using Sedici = sse2::Sedici;
#else
using Sedici = portabile::Sedici;
#endif

// The walks that read sixty-four bytes at a time: for each of `scelte` (a function of a block
// that answers 0xFF for the bytes it chooses), the chosen bytes among the sixty-four at `byte`,
// one bit each, lowest first. Each block of sixteen is read once for all of them.
template <class Blocco = Sedici, class... Scelte>
std::array<std::uint64_t, sizeof...(Scelte)> segnati_nei_64(const char* byte, const Scelte&... scelte) {
  std::array<std::uint64_t, sizeof...(Scelte)> segnati{};
  for (std::size_t da = 0; da < 4 * BYTE_DEL_BLOCCO; da += BYTE_DEL_BLOCCO) {
    const Blocco blocco = Blocco::leggi(byte + da);
    std::size_t i = 0;
    ((segnati[i++] |= std::uint64_t{scelte(blocco).bit()} << da), ...);
  }
  return segnati;
}

// The bits of the sixty-four bytes of `testo` from `da` on that `scelta` chooses (as for
// `segnati_nei_64`); the bytes past the end of the text read as zero. Requires da <= testo.size().
template <class Blocco = Sedici, class Scelta>
std::uint64_t bit_dei_64(std::string_view testo, std::size_t da, const Scelta& scelta) {
  constexpr std::size_t PASSO = 4 * BYTE_DEL_BLOCCO;
  const char* byte = testo.data() + da;
  std::array<char, PASSO> copia{};
  if (testo.size() - da < PASSO) {
    std::memcpy(copia.data(), byte, testo.size() - da);
    byte = copia.data();
  }
  return segnati_nei_64<Blocco>(byte, scelta)[0];
}

}  // namespace mirvessa::detection::blocchi
