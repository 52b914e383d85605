// Scan coverage: what a detection run was made with, and the fingerprint of the analysed text,
// so that the freshness check can tell whether the scan still holds.
//
// Pure; safe from any thread.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/json.h"

namespace mirvessa::copertura {

struct CoperturaScansione {
  std::vector<std::string> dizionari_usati;
  std::vector<std::string> dizionari_mancanti;
  bool ner_attivo = false;
  std::string ner_modello;
  std::uint64_t voci_vocabolario = 0;
  std::uint64_t impronta_testo = 0;  // travels in JSON as a string of decimal digits

  bool operator==(const CoperturaScansione&) const = default;
};

// SipHash-1-3 with a zero key over the text's bytes followed by one 0xFF byte.
std::uint64_t impronta_testo(std::string_view testo);
// The same function under the 128-bit key (k0, k1), for hash tables seeded per process.
std::uint64_t impronta_con_chiave(std::uint64_t k0, std::uint64_t k1, std::string_view testo);

// True when the fingerprint, the vocabulary count and the set of active dictionaries all match.
bool ancora_valida(const CoperturaScansione& copertura, std::uint64_t impronta,
                   std::span<const std::string> dizionari_attivi, std::uint64_t voci_attive);

// The fingerprint as a string of decimal digits; read also as an unsigned integer.
struct ImprontaDecimale {
  static std::expected<std::uint64_t, json::JsonError> leggi(const json::Valore& valore);
  static json::Ordinato scrivi(std::uint64_t impronta);
};

// JSON: the six keys in declaration order (an array of six values on reading), all required.
constexpr auto campi_json(json::Di<CoperturaScansione>) {
  using C = CoperturaScansione;
  return json::tabella<C>(
      "struct CoperturaScansione", json::campo("dizionari_usati", &C::dizionari_usati),
      json::campo("dizionari_mancanti", &C::dizionari_mancanti), json::campo("ner_attivo", &C::ner_attivo),
      json::campo("ner_modello", &C::ner_modello), json::campo("voci_vocabolario", &C::voci_vocabolario),
      json::campo<ImprontaDecimale>("impronta_testo", &C::impronta_testo));
}

}  // namespace mirvessa::copertura
