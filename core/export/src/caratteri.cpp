/*
 * Decodes one UTF-8 character by hand: the lead byte fixes how many bytes must follow, and
 * anything ill-formed comes back as SOSTITUTO with length 1, so a walk goes on at the very next
 * byte.
 */
#include "caratteri.h"

namespace mirvessa::export_::interno {

char32_t leggi_carattere(std::string_view testo, std::size_t pos, std::size_t& lunghezza) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(testo[i]); };
  const unsigned char primo = byte(pos);
  lunghezza = 1;
  if (primo < 0x80) return primo;
  std::size_t seguito = 0;
  char32_t valore = 0;
  char32_t minimo = 0;
  if (primo >= 0xC2 && primo <= 0xDF) {
    seguito = 1, valore = primo & 0x1F, minimo = 0x80;
  } else if (primo >= 0xE0 && primo <= 0xEF) {
    seguito = 2, valore = primo & 0x0F, minimo = 0x800;
  } else if (primo >= 0xF0 && primo <= 0xF4) {
    seguito = 3, valore = primo & 0x07, minimo = 0x10000;
  } else {
    return SOSTITUTO;
  }
  if (testo.size() - pos <= seguito) return SOSTITUTO;
  for (std::size_t i = 1; i <= seguito; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return SOSTITUTO;
    valore = (valore << 6) | (byte(pos + i) & 0x3F);
  }
  // Refuses overlong forms, surrogates and values past Unicode's end: E0 80 80 yields 0, below its
  // minimum 0x800.
  if (valore < minimo || valore > 0x10FFFF || (valore >= 0xD800 && valore <= 0xDFFF)) return SOSTITUTO;
  lunghezza = seguito + 1;
  return valore;
}

}  // namespace mirvessa::export_::interno
