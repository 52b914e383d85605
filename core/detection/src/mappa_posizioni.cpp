#include "detection/mappa_posizioni.h"

#include <algorithm>

namespace mirvessa::detection {

namespace {

bool continuazione(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::size_t lunghezza_carattere(char primo) {
  const auto b = static_cast<unsigned char>(primo);
  if (b < 0x80) return 1;
  if (b >= 0xF0) return 4;
  if (b >= 0xE0) return 3;
  return 2;
}

}  // namespace

void MappaPosizioni::devia(std::size_t derivato, std::size_t originale, std::size_t lunghezza,
                           std::size_t prodotti) {
  deviazioni_.push_back(
      {derivato, originale, static_cast<std::uint32_t>(lunghezza), static_cast<std::uint32_t>(prodotti)});
}

void MappaPosizioni::chiudi(std::size_t lunghezza_derivato, std::size_t lunghezza_originale) {
  lunghezza_derivato_ = lunghezza_derivato;
  lunghezza_originale_ = lunghezza_originale;
  // No shrink_to_fit: a map lives only as long as one scan, and on a dense text of some MiB the
  // copy into a fresh block (every page of it faulted in) cost more than the whole walk.
}

MappaPosizioni::Origine MappaPosizioni::origine(std::string_view derivato, std::size_t i) const {
  if (i >= lunghezza_derivato_) return {lunghezza_originale_, lunghezza_originale_};
  // The first departure that does not lie wholly before byte i; a removal right before i does.
  const auto dopo = std::partition_point(deviazioni_.begin(), deviazioni_.end(),
                                         [i](const Deviazione& d) { return d.derivato + d.prodotti <= i; });
  if (dopo != deviazioni_.end() && dopo->prodotti > 0 && dopo->derivato == i) {
    return {dopo->originale, dopo->originale + dopo->lunghezza};
  }
  std::size_t base_derivato = 0;
  std::size_t base_originale = 0;
  if (dopo != deviazioni_.begin()) {
    const Deviazione& prima = *std::prev(dopo);
    base_derivato = prima.derivato + prima.prodotti;
    base_originale = prima.originale + prima.lunghezza;
  }
  // A copied character is copied whole, so its bytes sit together after the last departure.
  std::size_t primo = i;
  while (primo > base_derivato && continuazione(derivato[primo])) --primo;
  const std::size_t inizio = base_originale + (primo - base_derivato);
  return {inizio, inizio + lunghezza_carattere(derivato[primo])};
}

std::size_t MappaPosizioni::inizio(std::string_view derivato, std::size_t i) const {
  return origine(derivato, i).inizio;
}

std::size_t MappaPosizioni::fine(std::string_view derivato, std::size_t i) const {
  return origine(derivato, i).fine;
}

}  // namespace mirvessa::detection
