// The error of the OCR engine: what the document loading command shows when a scan cannot be read.
#pragma once

#include <cstdint>
#include <string>

namespace mirvessa::ocr {

class ErroreOcr {
 public:
  enum class Tipo : std::uint8_t {
    NonDisponibile,         // payload: why the engine is missing
    NienteDaLeggere,        // no payload
    CodificaNonSupportata,  // payload: the codings, ", "-separated
    LetturaFallita,         // payload: the failure details, "; "-separated
  };

  static ErroreOcr non_disponibile(std::string dettaglio) {
    return {Tipo::NonDisponibile, std::move(dettaglio)};
  }
  static ErroreOcr niente_da_leggere() { return {Tipo::NienteDaLeggere, {}}; }
  static ErroreOcr codifica_non_supportata(std::string codifiche) {
    return {Tipo::CodificaNonSupportata, std::move(codifiche)};
  }
  static ErroreOcr lettura_fallita(std::string dettaglio) {
    return {Tipo::LetturaFallita, std::move(dettaglio)};
  }

  Tipo tipo() const { return tipo_; }
  const std::string& dettaglio() const { return dettaglio_; }

  // The complete Italian message, the detail in its place.
  std::string testo() const;

  bool operator==(const ErroreOcr&) const = default;

 private:
  ErroreOcr(Tipo tipo, std::string dettaglio) : tipo_(tipo), dettaglio_(std::move(dettaglio)) {}

  Tipo tipo_;
  std::string dettaglio_;
};

}  // namespace mirvessa::ocr
