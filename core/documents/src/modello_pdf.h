// What the PDF reader, the redaction walk and the metadata lookups need of the PDF object model,
// in plain values: documents loaded from bytes or from a file, page contents decoded under a cap,
// content parsed into operations one at a time (contenuto_pdf.h reads it where it lies, by the
// library's rules), and the few dictionary lookups they make.
//
// qpdf 11's headers do not compile as C++20 or later under clang, so everything that talks to
// qpdf lives behind this header, which stays valid C++17 (no std::expected, no std::span). The
// rest of the module never includes qpdf. Nothing here throws: library exceptions are caught
// inside and given back as "no value".
//
// Not thread-safe: one thread per document (qpdf objects are not shared).
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QPDF;

namespace mirvessa::documents::pdf {

// Decoded content of one page (all its streams joined); past it the page is not read.
inline constexpr std::size_t LIMITE_CONTENUTO = 64 * 1024 * 1024;
// Decoded content of all the pages of one walk together, a content shared by several pages counted
// once; past it the remaining pages are not read.
inline constexpr std::size_t LIMITE_CONTENUTO_DOCUMENTO = 256 * 1024 * 1024;

// Operands kept per operation: no operator reads more than six, so a hostile run of operands
// costs no memory; the rest are only counted.
inline constexpr std::size_t OPERANDI_TENUTI = 32;

// A run of values owned by the reader, valid while the operation that holds it is visited.
template <typename T>
struct Elenco {
  const T* primo = nullptr;
  std::size_t quanti = 0;

  const T* begin() const { return primo; }
  const T* end() const { return primo + quanti; }
  std::size_t size() const { return quanti; }
  bool empty() const { return quanti == 0; }
  const T& operator[](std::size_t i) const { return primo[i]; }
};

// An operand, or an element of an array operand. Its bytes lie in the content or in the reader's
// own buffer, valid while the operation is visited.
struct Valore {
  enum class Tipo : unsigned char { intero, reale, stringa, nome, array, altro };

  Tipo tipo = Tipo::altro;
  float numero = 0;       // intero, reale: the value as a float
  std::string_view byte;  // stringa: its bytes; nome: the name with its leading '/'

  bool e_numero() const { return tipo == Tipo::intero || tipo == Tipo::reale; }
};

struct Operando : Valore {
  // array: its elements; an array inside it is an `array` without elements.
  Elenco<Valore> elementi;
};

// One operation, valid while it is visited: the reader reuses its memory for the next one.
struct Operazione {
  std::string_view operatore;
  Elenco<Operando> operandi;          // the first OPERANDI_TENUTI
  std::size_t numero_operandi = 0;    // all of them
  bool scartati_tutti_numeri = true;  // whether the ones not kept were all numbers
};

enum class EsitoCaricamento { caricato, fallito, password };

// Owns one parsed document. Not copyable: it owns the library's document.
class Documento {
 public:
  Documento();
  ~Documento();
  Documento(const Documento&) = delete;
  Documento& operator=(const Documento&) = delete;

  // From the bytes, with the empty password (which the library tries by itself); `password`
  // when that does not open it.
  EsitoCaricamento da_memoria(std::string_view byte);
  // From the file; false with the library's text in `errore` when it cannot be opened.
  bool da_file(const std::string& percorso, std::string& errore);

  QPDF& qpdf() { return *qpdf_; }

 private:
  std::unique_ptr<QPDF> qpdf_;
};

// The pages of a document in page order, and what the readers look up in them. Borrows the
// document. Not copyable: it holds the library's page handles.
class Pagine {
 public:
  // The pages the page tree lists; when the tree has a loop, the pages reached before it.
  explicit Pagine(QPDF& documento);
  ~Pagine();
  Pagine(const Pagine&) = delete;
  Pagine& operator=(const Pagine&) = delete;

  std::size_t numero() const;
  // False when the page tree could not be read whole (a loop, a missing or broken page object).
  bool complete() const;

  // Page `indice` (from 0): its content streams decoded and joined by line feeds, valid until the
  // next call; nullptr when one cannot be decoded, the page's total passes LIMITE_CONTENUTO or the
  // walk's passes LIMITE_CONTENUTO_DOCUMENTO. A content the previous page also had is not decoded
  // again.
  const std::string* contenuto(std::size_t indice);
  // Whether the last call of `contenuto` failed for the walk's limit.
  bool oltre_il_limite_del_documento() const;

  // The content streams of page `indice`, as text: pages with the same key draw the same content.
  // Empty when they cannot be named.
  std::string chiave_contenuto(std::size_t indice);
  // Everything that makes what page `indice` shows (its entries, inherited ones included, with
  // references as written), as text: pages with the same key show the same. Empty when the page
  // cannot be described.
  std::string chiave_pagina(std::size_t indice);

  // Calls `visita` for every operation of `testo` in order until it returns false (contenuto_pdf.h
  // reads it). Returns false when the content cannot be parsed. The document is not changed.
  bool per_ogni_operazione(std::string_view testo, const std::function<bool(const Operazione&)>& visita);

  // The fill opacity ("ca") of the graphics state `nome` (with its '/') of page `indice`, looked up
  // only in resources the page holds itself; nullopt when a step fails or "ca" is not a number.
  std::optional<float> opacita(std::size_t indice, std::string_view nome);

  enum class Carattere { semplice, composito, illeggibile };
  // Whether the page's font `nome` (with its '/') is composite (Subtype Type0); `illeggibile` when
  // the library fails on the way.
  Carattere carattere(std::size_t indice, std::string_view nome);

 private:
  struct Dati;
  std::unique_ptr<Dati> dati_;
};

// Where the data of an inline image ends in page content, by the library's own search for "EI":
// `da` is the offset after the character that follows the operator "ID". `fine` is where reading
// goes on; without data (no "EI" the search accepts) the image gives no operand.
struct DatiImmagine {
  enum class Esito { trovati, mancanti, errore };
  Esito esito;
  std::size_t fine;
};
DatiImmagine dati_immagine_in_linea(std::string_view testo, std::size_t da);

// The bytes of the trailer's Info entry `chiave` (without '/'), references followed; nullopt when a
// lookup fails or the value is not a string.
std::optional<std::string> stringa_info(QPDF& documento, std::string_view chiave);

// The catalog's Metadata stream decoded by its filters (at most `limite` + 1 bytes, so a longer
// packet shows as such), or raw when decoding fails; nullopt when it is not there.
std::optional<std::string> flusso_metadati(QPDF& documento, std::size_t limite);

}  // namespace mirvessa::documents::pdf
