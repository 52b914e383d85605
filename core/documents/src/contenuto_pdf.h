// What the PDF reader, the redaction walk and the metadata lookups share over qpdf: page contents
// decoded under a cap, and content parsed into operations one at a time.
#pragma once

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::documents::pdf {

// Decoded content of one page (all its streams joined); past it the page is not read.
inline constexpr std::size_t LIMITE_CONTENUTO = 64 * 1024 * 1024;

// Operands kept per operation: no operator reads more than six, so a hostile run of operands
// costs no memory; the rest are only counted.
inline constexpr std::size_t OPERANDI_TENUTI = 32;

struct Operazione {
  std::string_view operatore;
  std::span<const QPDFObjectHandle> operandi;  // the first OPERANDI_TENUTI
  std::size_t numero_operandi = 0;             // all of them
  bool scartati_tutti_numeri = true;           // whether the ones not kept were all numbers
};

// The pages in page order; empty when the page tree cannot be walked.
std::vector<QPDFPageObjectHelper> pagine(QPDF& documento);

// The page's content streams decoded and joined by line feeds; nullopt when one cannot be decoded
// or the total passes LIMITE_CONTENUTO.
std::optional<std::string> contenuto(QPDFPageObjectHelper& pagina);

// Calls `visita` for every operation of `testo` in order until it returns false. Returns false when
// the content cannot be parsed.
bool per_ogni_operazione(QPDF& documento, const std::string& testo,
                         const std::function<bool(const Operazione&)>& visita);

// An integer or real operand as a float; nullopt for any other operand.
std::optional<float> numero(const QPDFObjectHandle& operando);

// Stream data decoded through the general filters, stopping once `limite` bytes are passed (the
// result then holds limite + 1 bytes); nullopt when decoding fails.
std::optional<std::string> dati_flusso(QPDFObjectHandle flusso, std::size_t limite);

}  // namespace mirvessa::documents::pdf
