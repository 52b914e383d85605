// Positions of a derived text (the folded copy of a text, the stitched view) mapped back onto the
// text it came from. Only the points where the derived text departs from the original are kept:
// between two departures the derived text is a byte-for-byte copy of the original, so memory
// grows with the departures, not with the text.
//
// Immutable once built; safe to read from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mirvessa::detection {

class MappaPosizioni {
 public:
  // Building, in text order: the original characters [originale, originale + lunghezza) became
  // `prodotti` bytes (0: removed, 1: one ASCII character) at offset `derivato` of the derived text.
  void devia(std::size_t derivato, std::size_t originale, std::size_t lunghezza, std::size_t prodotti);
  // Room for `deviazioni` departures, when their number is known to be at most that.
  void riserva(std::size_t deviazioni) { deviazioni_.reserve(deviazioni); }
  // Closes the map: the lengths of the derived and of the original text.
  void chiudi(std::size_t lunghezza_derivato, std::size_t lunghezza_originale);

  // The start and the end (exclusive) of the original character that produced byte `i` of the
  // derived text `derivato` (the text this map was built with). At or past the derived length,
  // both are the original length.
  std::size_t inizio(std::string_view derivato, std::size_t i) const;
  std::size_t fine(std::string_view derivato, std::size_t i) const;

  bool vuota() const { return deviazioni_.empty(); }

 private:
  struct Deviazione {
    std::size_t derivato;
    std::size_t originale;
    std::uint32_t lunghezza;
    std::uint32_t prodotti;
  };
  struct Origine {
    std::size_t inizio;
    std::size_t fine;
  };
  Origine origine(std::string_view derivato, std::size_t i) const;

  std::vector<Deviazione> deviazioni_;
  std::size_t lunghezza_derivato_ = 0;
  std::size_t lunghezza_originale_ = 0;
};

}  // namespace mirvessa::detection
