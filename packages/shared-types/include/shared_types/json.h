// The strict JSON layer every record of the system uses.
//
// Writing: records build an nlohmann::ordered_json (keys in declaration order) and call
// `scrivi`, which gives the compact form with non-ASCII characters as raw UTF-8.
//
// Reading: `analizza` parses a whole text into a `Valore` tree (only white space may follow the
// value; invalid UTF-8, control characters in strings, lone surrogates, nesting deeper than 128
// levels are refused). Record readers then use the typed helpers below, which reproduce the
// usual wording of a strict JSON reader:
//   missing field `id` / duplicate field `id` / unknown variant `x`, expected one of `A`, `B`
//   invalid type: integer, expected a boolean / invalid length 9, expected struct X with 10 elements
// each followed by " at line L column C". Messages never quote parsed input (only the name of an
// unknown variant, cut to 40 characters, as the wording requires).
//
// Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvessa::json {

using Ordinato = nlohmann::ordered_json;

// Compact text of a JSON value. Requires every string to be valid UTF-8 (a broken invariant
// otherwise: the program stops with "serializzazione fallita").
std::string scrivi(const Ordinato& valore);

// The same for values built from outside data: nullopt when a string or key is not UTF-8.
std::optional<std::string> scrivi_se_utf8(const Ordinato& valore);

struct Posizione {
  std::size_t riga = 1;
  std::size_t colonna = 0;
};

class JsonError {
 public:
  JsonError(std::string causa, Posizione posizione);

  // "<cause> at line L column C".
  const std::string& testo() const { return testo_; }
  // The cause alone, without the position.
  const std::string& causa() const { return causa_; }
  Posizione posizione() const { return posizione_; }

 private:
  std::string causa_;
  Posizione posizione_;
  std::string testo_;
};

enum class Tipo : std::uint8_t { Null, Bool, Numero, Stringa, Array, Oggetto };

class Valore {
 public:
  using Membro = std::pair<std::string, Valore>;

  Tipo tipo() const { return tipo_; }
  bool nullo() const { return tipo_ == Tipo::Null; }

  // Numbers. An "unsigned integer" is a literal without sign, fraction or exponent that fits
  // in 64 bits; a "negative integer" one with a minus sign that fits in int64.
  bool intero_senza_segno() const { return tipo_ == Tipo::Numero && classe_ == Classe::Unsigned; }
  bool intero_negativo() const { return tipo_ == Tipo::Numero && classe_ == Classe::Negative; }
  std::uint64_t come_u64() const { return u64_; }
  std::int64_t come_i64() const { return i64_; }
  double come_double() const { return double_; }

  bool come_bool() const { return bool_; }
  const std::string& come_stringa() const { return stringa_; }
  // The elements of an array; empty for a byte array (see `byte`), whose elements have no node.
  const std::vector<Valore>& elementi() const { return elementi_; }
  const std::vector<Membro>& membri() const { return membri_; }

  // An array of at least ELEMENTI_BYTE_COMPATTI unsigned integer literals, each at most 255, is
  // kept as its bytes instead of one node per number (an encrypted payload of megabytes would
  // otherwise take gigabytes). nullptr for every other value.
  static constexpr std::size_t ELEMENTI_BYTE_COMPATTI = 64;
  const std::vector<std::uint8_t>* byte() const { return compatto_ ? &byte_ : nullptr; }
  // Number of elements of an array, in either form.
  std::size_t dimensione() const { return compatto_ ? byte_.size() : elementi_.size(); }
  // Element `indice` of an array in either form, as a node of its own (a copy).
  Valore elemento(std::size_t indice) const;

  // Overwrites every string and key of the tree with zeros, for trees parsed from decrypted text.
  void azzera();

  // Position just after the value's last character (where a reader reports errors about it).
  Posizione fine() const { return fine_; }

  // The kind as error messages name it: "null", "boolean", "integer", "floating point",
  // "string", "sequence", "map".
  std::string_view descrizione() const;

 private:
  friend class Analizzatore;
  enum class Classe : std::uint8_t { Unsigned, Negative, Float };

  Tipo tipo_ = Tipo::Null;
  Classe classe_ = Classe::Float;
  bool bool_ = false;
  std::uint64_t u64_ = 0;
  std::int64_t i64_ = 0;
  double double_ = 0;
  std::string stringa_;
  std::vector<Valore> elementi_;
  std::vector<Membro> membri_;
  std::vector<std::uint8_t> byte_;
  bool compatto_ = false;
  Posizione fine_;
  Posizione fine_primo_;  // of a byte array's first element, where a reader reports about it
};

// Parses a complete JSON text.
std::expected<Valore, JsonError> analizza(std::string_view testo);

// --- typed readers -------------------------------------------------------------------------

JsonError tipo_non_valido(const Valore& valore, std::string_view atteso);
JsonError valore_non_valido(const Valore& valore, std::string_view atteso);
JsonError lunghezza_non_valida(const Valore& valore, std::size_t trovata, std::string_view attesa);

std::expected<std::string, JsonError> leggi_stringa(const Valore& valore);
std::expected<bool, JsonError> leggi_bool(const Valore& valore);
std::expected<std::uint64_t, JsonError> leggi_u64(const Valore& valore);
std::expected<std::uint32_t, JsonError> leggi_u32(const Valore& valore);
std::expected<std::uint8_t, JsonError> leggi_u8(const Valore& valore);
std::expected<std::int64_t, JsonError> leggi_i64(const Valore& valore);
// Absent key (nullptr) or null -> nullopt.
std::expected<std::optional<std::string>, JsonError> leggi_stringa_opzionale(const Valore* valore);

// An enum value: the exact, case-sensitive variant name, or an object with exactly one key (the
// name) whose value is null. Returns the index of the name in `nomi`.
std::expected<std::size_t, JsonError> leggi_variante(const Valore& valore,
                                                     std::span<const std::string_view> nomi);

// A JSON array read element by element.
template <typename T, typename F>
std::expected<std::vector<T>, JsonError> leggi_lista(const Valore& valore, F&& leggi_elemento) {
  if (valore.tipo() != Tipo::Array) return std::unexpected(tipo_non_valido(valore, "a sequence"));
  std::vector<T> risultato;
  risultato.reserve(valore.dimensione());
  if (valore.byte() != nullptr) {
    for (std::size_t i = 0; i < valore.dimensione(); ++i) {
      auto letto = leggi_elemento(valore.elemento(i));
      if (!letto) return std::unexpected(std::move(letto.error()));
      risultato.push_back(std::move(*letto));
    }
    return risultato;
  }
  for (const Valore& elemento : valore.elementi()) {
    auto letto = leggi_elemento(elemento);
    if (!letto) return std::unexpected(std::move(letto.error()));
    risultato.push_back(std::move(*letto));
  }
  return risultato;
}

std::expected<std::vector<std::string>, JsonError> leggi_lista_stringhe(const Valore& valore);

// The fields of a record given as an object, or (where the record allows it) as an array with
// exactly one element per field in declaration order.
//
//   static constexpr std::string_view CAMPI[] = {"placeholder", "original_value"};
//   auto campi = json::Campi::di(valore, "struct MappingEntry", CAMPI);
//   if (!campi) return std::unexpected(campi.error());
//   auto placeholder = campi->richiesto(0);
//   if (!placeholder) return std::unexpected(placeholder.error());
//   auto testo = json::leggi_stringa(*placeholder);
//
// (g++ 12's std::expected has no and_then/transform: test and unwrap by hand.)
//
// `di` rejects a known key given twice ("duplicate field"); unknown keys are skipped and never
// named. `richiesto` reports "missing field"; `opzionale` gives nullptr for an absent key.
class Campi {
 public:
  static std::expected<Campi, JsonError> di(const Valore& valore, std::string_view nome_struct,
                                            std::span<const std::string_view> nomi,
                                            bool array_ammesso = true);

  // Reports the first of the given fields (in declaration order) that is absent.
  std::expected<void, JsonError> verifica_presenti(std::span<const std::size_t> indici) const;

  std::expected<std::reference_wrapper<const Valore>, JsonError> richiesto(std::size_t indice) const;
  const Valore* opzionale(std::size_t indice) const { return valori_[indice]; }

 private:
  std::vector<const Valore*> valori_;
  std::span<const std::string_view> nomi_;
  Posizione fine_;
};

}  // namespace mirvessa::json
