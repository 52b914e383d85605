// Document properties (author, last editor, company, title…) as lines of text that the readers
// append to the extracted text, so that detection finds them like any other text.
//
// Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirvessa::documents::metadati {

// (label, value)
using Coppia = std::pair<std::string, std::string>;

struct Etichetta {
  std::string_view nome;
  std::string_view etichetta;
};

// PDF document information dictionary: key -> label.
inline constexpr Etichetta ETICHETTE_INFO[] = {
    {"Author", "Autore"},       {"Creator", "Programma di creazione"},
    {"Producer", "Produttore"}, {"Title", "Titolo"},
    {"Subject", "Oggetto"},     {"Keywords", "Parole chiave"},
};

// PDF XMP packet: local name -> label ("subject" is the keywords there).
inline constexpr Etichetta ETICHETTE_XMP[] = {
    {"creator", "Autore"},        {"Author", "Autore"},          {"CreatorTool", "Programma di creazione"},
    {"Producer", "Produttore"},   {"title", "Titolo"},           {"description", "Descrizione"},
    {"subject", "Parole chiave"}, {"Keywords", "Parole chiave"},
};

// Office package core properties: local name -> label.
inline constexpr Etichetta ETICHETTE_CORE[] = {
    {"creator", "Autore"},         {"lastModifiedBy", "Ultima modifica di"},
    {"title", "Titolo"},           {"subject", "Oggetto"},
    {"keywords", "Parole chiave"}, {"description", "Descrizione"},
};

// Office package extended properties: local name -> label.
inline constexpr Etichetta ETICHETTE_APP[] = {{"Company", "Azienda"}, {"Manager", "Responsabile"}};

// An XMP packet longer than this (after decompression) is not read.
inline constexpr std::size_t LIMITE_XMP = 4'194'304;

inline constexpr std::string_view INTESTAZIONE_DOCUMENTO = "[Metadati del documento]";

// What the metadata reader needs of a PDF. The PDF reader implements it over its object model.
class ModelloPdf {
 public:
  virtual ~ModelloPdf() = default;
  // The bytes of the trailer's Info dictionary entry `chiave`, references followed; nullopt when a
  // lookup fails or the value is not a string object.
  virtual std::optional<std::string> stringa_info(std::string_view chiave) const = 0;
  // The content of the catalog's Metadata stream (trailer Root, then Metadata, references followed),
  // decoded by its filters, or raw when decoding fails; nullopt when a lookup fails or it is not a
  // stream.
  virtual std::optional<std::string> flusso_metadati() const = 0;
};

// Info pairs first, then XMP pairs.
std::vector<Coppia> da_pdf(const ModelloPdf& pdf);

// Core pairs first, then extended ones.
std::vector<Coppia> da_ooxml(const std::optional<std::string>& core, const std::optional<std::string>& app);

// The heading and one "label: value" line per pair with its value's white space collapsed; empty
// values and repeated (label, value) combinations skipped. nullopt when no line is left.
// Requires valid UTF-8 values (as every reader here gives).
std::optional<std::string> blocco(std::string_view intestazione, std::span<const Coppia> coppie);

// Appends the block, after a blank line when the text is not blank. Requires valid UTF-8.
void accoda(std::string& testo, const std::optional<std::string>& blocco);

// A PDF string object's bytes as text: UTF-16BE after FE FF, UTF-8 after EF BB BF, else ISO-8859-1.
std::string stringa_pdf(std::string_view byte);

}  // namespace mirvessa::documents::metadati
