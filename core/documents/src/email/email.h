// The e-mail case of `documents::load`, over gmime, and the HTML-to-text walk its bodies use.
#pragma once

#include <gmime/gmime.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mirvessa::documents::email {

// Attached messages deeper than this below the top one add nothing.
inline constexpr std::size_t PROFONDITA_MASSIMA = 12;

// Multipart containers and attached messages a file may declare: the parser descends into each
// of them recursively, so their number bounds its stack.
inline constexpr std::size_t LIMITE_CONTENITORI = 1000;

// Appends the lines of `messaggio` (top message: depth 0) and of the messages attached to it.
void raccogli_messaggio(GMimeMessage* messaggio, std::vector<std::string>& righe, std::size_t profondita);

// The text of an HTML document: text nodes in order, a line feed at block elements and "br",
// nothing from script, style and head; runs of white space made one space, blank lines dropped.
// Never loads anything from the network or a DTD.
std::string testo_da_html(std::string_view html);

}  // namespace mirvessa::documents::email
