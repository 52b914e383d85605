// Vehicle number plates: Italian plates of the current format anywhere, British plates after a
// British plate label, other countries' plates after a plate label in one of several languages.
//
// Pure; safe from any thread (the patterns are compiled once, on first use).
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::targa {

// Labels that announce a plate, in comparison form.
std::span<const std::string_view> etichette_britanniche();
std::span<const std::string_view> etichette_estere();

// The Italian plates, then the British ones, then the foreign ones, each in text order; ids
// "targa_<i>" by position in that list, category Targa, High, never validated, no placeholder.
RisultatoRegola find_targa(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_targa_compatte(std::string_view testo);

// The source of the Italian plate pattern, built from its letter class.
std::string sorgente_targa();
// The sources of the British and of the foreign plate patterns.
std::string sorgente_targa_britannica();
std::string sorgente_targa_estera();

// The places, each list in order, where a match of the Italian and of the British plate pattern
// may begin: every place where one begins is there, and few others. Where a character that is
// not ASCII makes the shape unsure, the place is kept.
struct PostiDelleTarghe {
  std::vector<std::size_t> italiane;
  std::vector<std::size_t> britanniche;
};
PostiDelleTarghe posti_delle_targhe(std::string_view testo);

// The first place at or after `da` where a match of the foreign plate pattern may begin, or npos:
// a capital after no ASCII word character, with a digit (or a character from U+0640 up) at most nine
// bytes on and only capitals, blanks, hyphens and no-break spaces between.
std::size_t prossima_targa_estera(std::string_view testo, std::size_t da);

}  // namespace mirvessa::detection::rules::targa
