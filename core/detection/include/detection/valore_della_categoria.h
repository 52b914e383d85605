// The shape test of a value found in a known position (a cell under a classified header, the
// value after a key): does it look like what its category announces? Used by the structure
// detectors before a value becomes a finding.
//
// Lengths count characters, digits are ASCII, words are runs of non-White_Space characters.
// Requires valid UTF-8. Pure; safe from any thread (the date pattern is compiled once).
#pragma once

#include <string_view>

#include "shared_types/entity.h"

namespace mirvessa::detection::strutture {

// True when the value, already cut out and trimmed by the caller, has the shape of the category;
// categories without a shape of their own (plates, amounts, convictions...) are never accepted.
bool valore_della_categoria(EntityCategory categoria, std::string_view valore);

// 1 to 4 words of letters (with ' ’ - .), each beginning with a letter, at most 60 characters,
// the first word not a non-datum.
bool sembra_parole_di_nome(std::string_view valore);

// Every word begins with an upper-case character; true for a value without words.
bool tutte_maiuscole_iniziali(std::string_view valore);

// The first word, lower-cased and stripped of "," and "." at its ends, is a word that says the
// field holds no datum ("n.d.", "nessuno", "vedi"...); true for a value without words.
bool prima_parola_e_un_non_dato(std::string_view valore);

}  // namespace mirvessa::detection::strutture
