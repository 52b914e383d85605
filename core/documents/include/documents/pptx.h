// The PPTX case of `documents::load`: every slide in presentation order with its speaker notes,
// SmartArt text and comments, then the text the package holds outside the slides, then the
// document's properties. Hidden slides are read and warned about; parts that do not parse become
// gaps. Every part is read through `ooxml::Pacchetto`, whose limits end the load.
//
// Pure; safe from any thread.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "documents/documento.h"
#include "documents/ooxml.h"

namespace mirvessa::documents::pptx {

std::expected<LoadedDocument, DocumentError> carica(std::string_view byte);

// (author id, empty when the comment names none; comment text)
using Commento = std::pair<std::string, std::string>;

// The comments of a comment part, old ("text" element) or new ("t" runs in paragraphs); nullopt
// when the XML cannot be read to its end.
std::optional<std::vector<Commento>> commenti_da(std::string_view testo_xml);

// "[Commento di {name}] {text}" when the map knows the author, otherwise "[Commento] {text}".
std::string commento_riga(const std::unordered_map<std::string, std::string>& autori, std::string_view id,
                          std::string_view testo);

// (relationship type, target path)
struct Relazione {
  std::string tipo;
  std::string destinazione;
};

// One Relationship element of the part `base`'s relationships: kept when it has a type and a
// target and does not point outside the package; the target resolved against `base`.
std::optional<Relazione> relazioni(std::string_view base, const ooxml::ListaAttributi& attributi);

}  // namespace mirvessa::documents::pptx
