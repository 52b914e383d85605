// The lines the program mirvessa-ner writes: in session mode a ready line, then one answer line
// per request line {"testo":"..."}; in the one-shot form one JSON document for the raw text.
//
//   {"pronto":true}                       ready (or {"pronto":false,"error":"..."} and exit)
//   {"entita":[{"text":"Mario Rossi","label":"PER","start":0,"end":11}, ...]}
//   {"error":"..."}                       a request that cannot be answered
//
// Offsets are bytes of the UTF-8 text of the request, end exclusive. Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ner/lessico.h"
#include "ner/riconoscitore.h"

namespace mirvessa::ner {

// Bytes of one request line, or of the one-shot input.
inline constexpr std::size_t MASSIMA_RICHIESTA = 64u << 20;

std::string riga_pronto();
std::string riga_avvio_fallito(std::string_view errore);
std::string riga_errore(std::string_view errore);
// "richiesta troppo lunga (oltre N byte)", for a line the reader had to drop.
std::string riga_richiesta_troppo_lunga();

// The answer to one request line (without its line feed), entities or an error; any bytes.
std::string rispondi(const Lessico& lessico, std::string_view riga);
// The same answer, the text's analysis kept in `memoria` for the next request (see Memoria).
std::string rispondi(const Lessico& lessico, std::string_view riga, Memoria& memoria);

// The one-shot output for the raw input: a JSON array of entities, or an object with "error".
std::string rispondi_una_volta(const Lessico& lessico, std::string_view ingresso);

}  // namespace mirvessa::ner
