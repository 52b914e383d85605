// The error of the local key, the document store and the settings held in the store.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace mirvessa::storage {

class StorageError {
 public:
  enum class Tipo : std::uint8_t { Database, Cifratura, ChiaveNonDisponibile, NonTrovato };

  StorageError(Tipo tipo, std::string dettaglio) : tipo_(tipo), dettaglio_(std::move(dettaglio)) {}

  static StorageError database(std::string dettaglio) { return {Tipo::Database, std::move(dettaglio)}; }
  static StorageError cifratura(std::string dettaglio) { return {Tipo::Cifratura, std::move(dettaglio)}; }
  static StorageError chiave_non_disponibile(std::string dettaglio) {
    return {Tipo::ChiaveNonDisponibile, std::move(dettaglio)};
  }
  static StorageError non_trovato(std::string dettaglio) { return {Tipo::NonTrovato, std::move(dettaglio)}; }

  Tipo tipo() const { return tipo_; }
  const std::string& dettaglio() const { return dettaglio_; }

  // "Errore nel database: ", "Errore di cifratura: ", "Impossibile accedere alla chiave: " or
  // "Documento non trovato: ", then the detail.
  std::string testo() const {
    switch (tipo_) {
      case Tipo::Database: return "Errore nel database: " + dettaglio_;
      case Tipo::Cifratura: return "Errore di cifratura: " + dettaglio_;
      case Tipo::ChiaveNonDisponibile: return "Impossibile accedere alla chiave: " + dettaglio_;
      case Tipo::NonTrovato: return "Documento non trovato: " + dettaglio_;
    }
    return dettaglio_;
  }

  bool operator==(const StorageError&) const = default;

 private:
  Tipo tipo_;
  std::string dettaglio_;
};

}  // namespace mirvessa::storage
