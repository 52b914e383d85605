// Which findings of a run are kept when they overlap: the ranking of the engine, shared by the
// run's own findings, by their merge with those of the folded copy and by
// `risolvi_sovrapposizioni`.
//
// Internal to the engine. Pure.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/intervalli.h"
#include "shared_types/entity.h"

namespace mirvessa::detection::rules {

// The places of the findings kept by the ranking, in result order: by start, and on a tie in
// rank order. `quanti` findings, read through `di(i)` as (start, end, validated, category).
template <typename Lettura>
std::vector<std::pair<std::size_t, std::size_t>> tenute_in_ordine(std::size_t quanti, Lettura di) {
  // Ranked through a compact array of keys: a comparator reading the findings themselves
  // jumps across hundreds of MB on a dense text. The index breaks the last tie, which makes the
  // plain sort as stable as a stable one.
  struct Chiave {
    std::size_t lunghezza;
    std::size_t inizio;
    std::size_t indice;
    bool validata;
    std::uint8_t nome;  // rank of the category's name among all names
  };
  static const std::array<std::uint8_t, NUMERO_CATEGORIE> rango_del_nome = [] {
    std::array<std::uint8_t, NUMERO_CATEGORIE> rango{};
    const std::span<const std::string_view> nomi = nomi_categorie();
    for (std::size_t i = 0; i < NUMERO_CATEGORIE; ++i) {
      rango[i] = static_cast<std::uint8_t>(
          std::count_if(nomi.begin(), nomi.end(), [&](std::string_view n) { return n < nomi[i]; }));
    }
    return rango;
  }();
  std::vector<Chiave> chiavi;
  chiavi.reserve(quanti);
  std::size_t massima_fine = 0;
  bool dritte = true;
  for (std::size_t i = 0; i < quanti; ++i) {
    const auto [inizio, fine, validata, categoria] = di(i);
    dritte = dritte && inizio <= fine;
    massima_fine = std::max(massima_fine, fine);
    chiavi.push_back(
        {fine - inizio, inizio, i, validata, rango_del_nome[static_cast<std::size_t>(categoria)]});
  }
  std::sort(chiavi.begin(), chiavi.end(), [](const Chiave& a, const Chiave& b) {
    if (a.validata != b.validata) return a.validata;
    if (a.lunghezza != b.lunghezza) return a.lunghezza > b.lunghezza;
    if (a.inizio != b.inizio) return a.inizio < b.inizio;
    if (a.nome != b.nome) return a.nome < b.nome;
    return a.indice < b.indice;
  });
  // Kept in rank order, as (start, index) so that sorting them by start keeps rank order on ties.
  std::vector<std::pair<std::size_t, std::size_t>> tenute;
  tenute.reserve(chiavi.size());
  const auto scegli = [&](auto& intervalli) {
    for (std::size_t k = 0; k < chiavi.size(); ++k) {
      const Chiave& c = chiavi[k];
      if (intervalli.sovrappone(c.inizio, c.inizio + c.lunghezza)) continue;
      intervalli.aggiungi(c.inizio, c.inizio + c.lunghezza);
      tenute.emplace_back(c.inizio, k);
    }
  };
  // One bit per byte (two bitmaps, a quarter of a byte per byte of text) suits spans over a text:
  // each question reads a word or two where the ordered set walks a tree of nodes of some 48 bytes
  // per span. Up to a span per kilobyte or so the bitmaps are worth their memory (a few times the
  // set's at most); far, sparse positions keep the set.
  if (dritte && massima_fine / 64 <= 16 * quanti + 4096) {
    rules::OccupatiPerByte intervalli(massima_fine);
    scegli(intervalli);
  } else {
    rules::Occupati intervalli;
    scegli(intervalli);
  }
  std::sort(tenute.begin(), tenute.end());
  for (auto& [inizio, posto] : tenute) posto = chiavi[posto].indice;
  return tenute;
}

}  // namespace mirvessa::detection::rules
