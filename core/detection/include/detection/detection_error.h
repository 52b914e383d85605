// How one run of the name recogniser can fail. Callers word it for the user themselves; the
// debug form is for diagnostic lines.
//
// Plain value; safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvessa::detection {

class DetectionError {
 public:
  enum class Tipo : std::uint8_t {
    ProcessSpawnFailed,  // did not start, was not ready, or lost its connection twice
    InvalidOutput,       // answered with something that is not an answer
    SidecarError,        // answered with an error of its own
    Timeout,             // no answer within the time limit
  };

  static DetectionError process_spawn_failed(std::string testo) {
    return {Tipo::ProcessSpawnFailed, std::move(testo)};
  }
  static DetectionError invalid_output(std::string testo) { return {Tipo::InvalidOutput, std::move(testo)}; }
  static DetectionError sidecar_error(std::string testo) { return {Tipo::SidecarError, std::move(testo)}; }
  static DetectionError timeout() { return {Tipo::Timeout, {}}; }

  Tipo tipo() const { return tipo_; }
  // The payload; empty for Timeout.
  const std::string& testo() const { return testo_; }

  // The variant name, followed for the three text variants by the payload as a quoted, escaped
  // string in parentheses: Timeout, SidecarError("modello \"x\" assente").
  std::string debug() const;

  bool operator==(const DetectionError&) const = default;

 private:
  DetectionError(Tipo tipo, std::string testo) : tipo_(tipo), testo_(std::move(testo)) {}

  Tipo tipo_;
  std::string testo_;
};

}  // namespace mirvessa::detection
