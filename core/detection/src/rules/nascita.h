// Birth data: dates announced as birth dates ("nato il", "data di nascita"), dates given in answer
// to a birth-date question, English dates after a date label ("date of birth", "DOB") and birth
// places ("nato a", "luogo di nascita", "nato il 3/4/1970 a Roma").
//
// Pure; safe from any thread (the patterns are compiled once, on first use).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::nascita {

// The whole block in three groups, each in its own order: answers then Italian birth dates (one
// counter: ids "data_nascita_risposta_<k>" without a proposed placeholder, then "data_nascita_<k>"
// with "[DATA_NASCITA_<k+1>]"), the English dates of `find_data_nascita_inglese`, then birth
// places ("luogo_nascita_<k>", "[LUOGO_NASCITA_<k+1>]"). High, never validated. The same place
// may come twice, from two patterns; the engine keeps one.
RisultatoRegola find_dati_nascita(std::string_view testo);

// The date after every English date label, in text order: ids "data_nascita_en_<i>", category
// DataNascita (whatever the label: death, admission and expiry dates too), no placeholder.
RisultatoRegola find_data_nascita_inglese(std::string_view testo);

// The place name inside the text captured after a place label: up to four words, ended by a
// stop word or a word with a digit. Returns offsets into `luogo`; nullopt when the first word
// already stops. Requires valid UTF-8.
std::optional<pattern::Intervallo> nome_del_comune(std::string_view luogo);

// Words that end a place name, lower case.
std::span<const std::string_view> parole_di_arresto_del_luogo();

// The pattern sources that hold the shared run of dots before a value.
std::string sorgente_data_nascita();
std::string sorgente_luogo_nascita();

}  // namespace mirvessa::detection::rules::nascita
