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

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace mirvessa::json {

using Ordinato = nlohmann::ordered_json;

// Compact text of a JSON value. Requires every string to be valid UTF-8 (a broken invariant
// otherwise: the program stops with "serializzazione fallita").
std::string scrivi(const Ordinato& valore);

// The same text, counted before it is written: it takes its exact size at once instead of
// growing by doubling, which for a long answer (thousands of findings, a whole document) would
// hold up to twice its size next to the tree it comes from. Written by the direct writer below,
// not by the library's: both passes together take less time than `scrivi`.
std::string scrivi_a_misura(const Ordinato& valore);

// The same for values built from outside data: nullopt when a string or key is not UTF-8.
std::optional<std::string> scrivi_se_utf8(const Ordinato& valore);

// A text as a JSON string, quotes included, with the bytes `scrivi` writes for it, for writers
// that skip the tree (a document-sized text, a scan's findings). From `p` at most
// MASSIMO_STRINGA_PER_BYTE bytes per byte of `testo` plus 2 are written; the end of what was
// written, or nullptr when `testo` is not valid UTF-8.
inline constexpr std::size_t MASSIMO_STRINGA_PER_BYTE = 6;  // "\u00XX" for a control character
char* stringa_json(char* p, std::string_view testo);
// Appends it to `uscita`; false, with `uscita` unchanged, when `testo` is not valid UTF-8.
bool accoda_stringa(std::string& uscita, std::string_view testo);
// The bytes stringa_json writes for `testo`, quotes included; nullopt when `testo` is not valid
// UTF-8.
std::optional<std::size_t> misura_stringa(std::string_view testo);
// From `da` (at most the size of `testo`), the first place in `testo` of a quote, a backslash or a
// byte below 0x20, or its size: the end of the run of bytes a JSON string holds as they are.
std::size_t fine_dei_byte_semplici(std::string_view testo, std::size_t da);

// Compact JSON written in two passes over the same calls, for writers that skip the tree: `Misura`
// counts the bytes, `Scrittura` writes them into room of exactly that size. See `a_misura`.
class Misura {
 public:
  void byte(std::string_view testo) { dimensione_ += testo.size(); }
  // False when `testo` is not valid UTF-8.
  bool stringa(std::string_view testo) {
    const std::optional<std::size_t> n = misura_stringa(testo);
    if (n) dimensione_ += *n;
    return n.has_value();
  }
  void numero(std::uint64_t valore);
  std::size_t dimensione() const { return dimensione_; }

 private:
  std::size_t dimensione_ = 0;
};

class Scrittura {
 public:
  // Writes from `p`, into room the Misura of the same calls counted.
  explicit Scrittura(char* p) : p_(p) {}
  void byte(std::string_view testo) {
    std::memcpy(p_, testo.data(), testo.size());
    p_ += testo.size();
  }
  bool stringa(std::string_view testo) {
    char* const dopo = stringa_json(p_, testo);
    if (dopo == nullptr) return false;
    p_ = dopo;
    return true;
  }
  void numero(std::uint64_t valore);
  char* fine() const { return p_; }

 private:
  char* p_;
};

// The text `scrivi(uscita)` writes, called once with a Misura and once with a Scrittura: `scrivi`
// is a generic callable taking either by reference and returning false when a string is not valid
// UTF-8 (nullopt then). The text has its exact size, written without growing.
template <typename F>
std::optional<std::string> a_misura(F&& scrivi) {
  Misura misura;
  if (!scrivi(misura)) return std::nullopt;
  std::string testo;
  bool scritto = false;
  testo.resize_and_overwrite(misura.dimensione(), [&](char* dati, std::size_t) {
    Scrittura scrittura(dati);
    scritto = scrivi(scrittura);
    return scritto ? static_cast<std::size_t>(scrittura.fine() - dati) : std::size_t{0};
  });
  if (!scritto || testo.size() != misura.dimensione()) return std::nullopt;
  return testo;
}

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
  // For a reader that owns the tree and takes its values out instead of copying them.
  std::vector<Membro>& membri() { return membri_; }
  // The text of a string value, moved out: the value keeps an empty string.
  std::string prendi_stringa() { return std::move(stringa_); }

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
// exactly one element per field in declaration order: the machinery under the record readers
// made from field tables (below), which is where records are read; not called by them directly.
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
  // The number of fields looked for.
  std::size_t numero() const { return valori_.size(); }

 private:
  std::vector<const Valore*> valori_;
  std::span<const std::string_view> nomi_;
  Posizione fine_;
};

// --- records --------------------------------------------------------------------------------
//
// A record declares its fields once, in a table beside the struct, found through `campi_json`:
//
//   struct MappingEntry { std::string placeholder; std::string original_value; };
//   constexpr auto campi_json(json::Di<MappingEntry>) {
//     return json::tabella<MappingEntry>("struct MappingEntry",
//                                        json::campo("placeholder", &MappingEntry::placeholder),
//                                        json::campo("original_value", &MappingEntry::original_value));
//   }
//
// From the table come the writer (`a_json`: an object with the keys in table order), the reader
// (`leggi<T>`: an object with keys in any order, or, where the form allows it, an array of
// exactly one value per field in table order) and the readers of lists (`leggi<std::vector<T>>`).
// Errors are those of `Campi`: "invalid type: …, expected struct X", "invalid length N, expected
// struct X with M elements", "duplicate field `k`", "missing field `k`", then those of each
// field's reader, in table order.
//
// A field's reader and writer is `Codifica<M>` of its member's type M, or the codec given as
// campo<C>(…) (a struct with static `leggi(const Valore&)` and `scrivi(const M&)`). Codecs exist for
// text, booleans, unsigned and signed integers, std::optional (null or absent: no value),
// std::vector (a JSON array), records with a table, and enumerations with `varianti_json(E)`
// (their variant names in index order, found by argument-dependent lookup).

// The tag through which a record's table is found by argument-dependent lookup.
template <typename T>
struct Di {};

template <typename T>
struct Codifica;

template <typename T>
concept ConTabella = requires {
  campi_json(Di<T>{});
};

template <typename E>
concept ConVarianti = std::is_enum_v<E> && requires(E valore) {
  { varianti_json(valore) } -> std::convertible_to<std::span<const std::string_view>>;
};

template <typename T>
std::expected<T, JsonError> leggi(const Valore& valore) {
  return Codifica<T>::leggi(valore);
}

template <typename T>
Ordinato a_json(const T& valore) {
  return Codifica<T>::scrivi(valore);
}

// The compact text of a_json(valore).
template <typename T>
std::string testo_json(const T& valore) {
  return scrivi(a_json(valore));
}

// A complete JSON text read as a T.
template <typename T>
std::expected<T, JsonError> leggi_testo(std::string_view testo) {
  auto valore = analizza(testo);
  if (!valore) return std::unexpected(std::move(valore.error()));
  return leggi<T>(*valore);
}

template <>
struct Codifica<std::string> {
  static std::expected<std::string, JsonError> leggi(const Valore& valore) { return leggi_stringa(valore); }
  static Ordinato scrivi(const std::string& valore) { return valore; }
};

template <>
struct Codifica<bool> {
  static std::expected<bool, JsonError> leggi(const Valore& valore) { return leggi_bool(valore); }
  static Ordinato scrivi(bool valore) { return valore; }
};

template <>
struct Codifica<std::uint64_t> {
  static std::expected<std::uint64_t, JsonError> leggi(const Valore& valore) { return leggi_u64(valore); }
  static Ordinato scrivi(std::uint64_t valore) { return valore; }
};

template <>
struct Codifica<std::uint32_t> {
  static std::expected<std::uint32_t, JsonError> leggi(const Valore& valore) { return leggi_u32(valore); }
  static Ordinato scrivi(std::uint32_t valore) { return valore; }
};

template <>
struct Codifica<std::uint8_t> {
  static std::expected<std::uint8_t, JsonError> leggi(const Valore& valore) { return leggi_u8(valore); }
  static Ordinato scrivi(std::uint8_t valore) { return valore; }
};

template <>
struct Codifica<std::int64_t> {
  static std::expected<std::int64_t, JsonError> leggi(const Valore& valore) { return leggi_i64(valore); }
  static Ordinato scrivi(std::int64_t valore) { return valore; }
};

// Read as an i64, then "invalid value: integer, expected i32" out of range.
template <>
struct Codifica<std::int32_t> {
  static std::expected<std::int32_t, JsonError> leggi(const Valore& valore);
  static Ordinato scrivi(std::int32_t valore) { return valore; }
};

// A value already built as JSON, written as it is (records whose part is free-form).
template <>
struct Codifica<Ordinato> {
  static Ordinato scrivi(const Ordinato& valore) { return valore; }
};

template <typename T>
struct Codifica<std::optional<T>> {
  static std::expected<std::optional<T>, JsonError> leggi(const Valore& valore) {
    if (valore.nullo()) return std::optional<T>{};
    auto letto = Codifica<T>::leggi(valore);
    if (!letto) return std::unexpected(std::move(letto.error()));
    return std::optional<T>(std::move(*letto));
  }
  static Ordinato scrivi(const std::optional<T>& valore) {
    return valore ? Codifica<T>::scrivi(*valore) : Ordinato(nullptr);
  }
};

template <typename T>
struct Codifica<std::vector<T>> {
  static std::expected<std::vector<T>, JsonError> leggi(const Valore& valore) {
    return leggi_lista<T>(valore, Codifica<T>::leggi);
  }
  static Ordinato scrivi(std::span<const T> valori) {
    Ordinato lista = Ordinato::array();
    for (const T& valore : valori) lista.push_back(Codifica<T>::scrivi(valore));
    return lista;
  }
};

// An enumeration: its variant name, read in either form `leggi_variante` takes.
template <ConVarianti E>
struct Codifica<E> {
  static std::expected<E, JsonError> leggi(const Valore& valore) {
    auto indice = leggi_variante(valore, varianti_json(E{}));
    if (!indice) return std::unexpected(std::move(indice.error()));
    return static_cast<E>(*indice);
  }
  static Ordinato scrivi(E valore) { return varianti_json(valore)[static_cast<std::size_t>(valore)]; }
};

// An enumeration read only as a string holding its variant name ("invalid type: …, expected
// variant identifier" for anything else).
template <ConVarianti E>
struct SoloNome {
  static std::expected<E, JsonError> leggi(const Valore& valore) {
    if (valore.tipo() != Tipo::Stringa) return std::unexpected(tipo_non_valido(valore, "variant identifier"));
    return Codifica<E>::leggi(valore);
  }
  static Ordinato scrivi(E valore) { return Codifica<E>::scrivi(valore); }
};

template <typename M>
inline constexpr bool E_OPZIONALE = false;
template <typename T>
inline constexpr bool E_OPZIONALE<std::optional<T>> = true;

template <typename S, typename M, typename C>
struct Campo {
  using Struttura = S;
  using Membro = M;
  using Codec = C;

  std::string_view nome;
  M S::*membro;
  bool facoltativo;  // an absent key keeps the member as a default-built record has it
  // Fields are read turn by turn, each turn in table order: a field of a later turn is read
  // (and its error reported) after every field of the earlier ones.
  std::uint8_t turno = 0;
  // An std::optional member without a value is left out of the written object (else null).
  bool omesso_se_assente = false;

  constexpr Campo letto_dopo() const {
    Campo copia = *this;
    copia.turno = static_cast<std::uint8_t>(turno + 1);
    return copia;
  }
  constexpr Campo omesso_senza_valore() const {
    static_assert(E_OPZIONALE<M>, "only an optional member can be left out");
    Campo copia = *this;
    copia.omesso_se_assente = true;
    return copia;
  }
};

// A field read and written by its codec C (Codifica<M> by default); an std::optional member may
// be absent, any other is required.
template <typename C = void, typename S, typename M>
constexpr auto campo(std::string_view nome, M S::*membro) {
  using Codec = std::conditional_t<std::is_void_v<C>, Codifica<M>, C>;
  return Campo<S, M, Codec>{nome, membro, E_OPZIONALE<M>, 0, false};
}

// A field whose absence keeps the member's default.
template <typename C = void, typename S, typename M>
constexpr auto facoltativo(std::string_view nome, M S::*membro) {
  auto risultato = campo<C>(nome, membro);
  risultato.facoltativo = true;
  return risultato;
}

struct Forma {
  bool array_ammesso = true;  // the record may come as the array of its values
  // Every required key is checked before any value is read; otherwise an absent key is reported
  // only when its turn comes, after the values before it were read.
  bool presenti_prima = true;
  // As an array, the record may leave out its last field (which is then optional).
  bool ultimo_omettibile = false;
};

template <typename S, typename... C>
struct Tabella {
  std::string_view nome;  // as errors name the record: "struct X"
  Forma forma;
  std::tuple<C...> campi;
  std::array<std::string_view, sizeof...(C)> nomi;
  std::array<bool, sizeof...(C)> facoltativi;
};

template <typename S, typename... C>
constexpr Tabella<S, C...> tabella(std::string_view nome, Forma forma, C... campi) {
  static_assert((std::is_same_v<typename C::Struttura, S> && ...), "a field of another record");
  return {nome, forma, std::tuple<C...>(campi...), {campi.nome...}, {campi.facoltativo...}};
}

template <typename S, typename... C>
constexpr Tabella<S, C...> tabella(std::string_view nome, C... campi) {
  return tabella<S>(nome, Forma{}, campi...);
}

namespace dettaglio {

// The required fields' presence (see Forma::presenti_prima), then each value read in table
// order, the first failure kept.
template <typename S, typename T, std::size_t... I>
std::expected<S, JsonError> leggi_campi(const T& tabella, const Campi& campi, std::index_sequence<I...>) {
  if (tabella.forma.presenti_prima) {
    std::array<std::size_t, sizeof...(I)> richiesti{};
    std::size_t quanti = 0;
    for (std::size_t i = 0; i < sizeof...(I); ++i) {
      if (!tabella.facoltativi[i]) richiesti[quanti++] = i;
    }
    if (auto presenti = campi.verifica_presenti(std::span(richiesti).first(quanti)); !presenti)
      return std::unexpected(std::move(presenti.error()));
  }
  S record{};
  std::optional<JsonError> errore;
  const auto leggi_uno = [&](const auto& campo, std::size_t indice) {
    const Valore* valore = indice < campi.numero() ? campi.opzionale(indice) : nullptr;
    if (valore == nullptr) {
      if (campo.facoltativo) return true;
      errore.emplace(campi.richiesto(indice).error());
      return false;
    }
    using Campo = std::remove_cvref_t<decltype(campo)>;
    auto letto = Campo::Codec::leggi(*valore);
    if (!letto) {
      errore.emplace(std::move(letto.error()));
      return false;
    }
    record.*campo.membro = std::move(*letto);
    return true;
  };
  const std::uint8_t ultimo_turno = std::max({std::uint8_t{0}, std::get<I>(tabella.campi).turno...});
  for (std::uint8_t turno = 0; turno <= ultimo_turno && !errore; ++turno)
    ((std::get<I>(tabella.campi).turno != turno || leggi_uno(std::get<I>(tabella.campi), I)) && ...);
  if (errore) return std::unexpected(std::move(*errore));
  return record;
}

}  // namespace dettaglio

template <ConTabella S>
struct Codifica<S> {
  static std::expected<S, JsonError> leggi(const Valore& valore) {
    static constexpr auto TABELLA = campi_json(Di<S>{});
    std::span<const std::string_view> nomi = TABELLA.nomi;
    if (TABELLA.forma.ultimo_omettibile && valore.tipo() == Tipo::Array && valore.byte() == nullptr &&
        valore.dimensione() + 1 == nomi.size())
      nomi = nomi.first(nomi.size() - 1);
    auto campi = Campi::di(valore, TABELLA.nome, nomi, TABELLA.forma.array_ammesso);
    if (!campi) return std::unexpected(std::move(campi.error()));
    return dettaglio::leggi_campi<S>(TABELLA, *campi, std::make_index_sequence<TABELLA.nomi.size()>{});
  }
  static Ordinato scrivi(const S& record) {
    static constexpr auto TABELLA = campi_json(Di<S>{});
    Ordinato oggetto = Ordinato::object();
    const auto scrivi_uno = [&](const auto& campo) {
      using Campo = std::remove_cvref_t<decltype(campo)>;
      if constexpr (E_OPZIONALE<typename Campo::Membro>) {
        if (campo.omesso_se_assente && !(record.*campo.membro)) return;
      }
      oggetto[std::string(campo.nome)] = Campo::Codec::scrivi(record.*campo.membro);
    };
    std::apply([&](const auto&... campo) { (scrivi_uno(campo), ...); }, TABELLA.campi);
    return oggetto;
  }
};

}  // namespace mirvessa::json
