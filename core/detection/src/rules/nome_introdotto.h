// Person names that the text itself points at: after an introducer or role ("il sottoscritto",
// "paziente", "nome e cognome", a person label of the trigger table), on the line after a closing
// formula, before an e-mail address, in a document title, as the last sentence, as chat speakers
// and as the items of a list of people. No list of names is held: capitalised words are accepted
// where a name has to stand.
//
// Findings are NomeCompleto, never validated, no placeholder; High after an introducer, Medium
// otherwise. Requires valid UTF-8. Pure; safe from any thread (tables and patterns are built once,
// on first use).
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::rules::nome_introdotto {

// The fixed word tables, in their stated order.
struct Tabelle {
  std::span<const std::string_view> introduzioni_fisse;
  std::span<const std::string_view> particelle;
  std::span<const std::string_view> titoli;
  std::span<const std::string_view> parole_di_ufficio;
  std::span<const std::string_view> qualifiche;
  std::span<const std::string_view> non_nomi_di_chat;
  std::span<const std::string_view> parole_di_arresto;
};
const Tabelle& tabelle();

// The introducers searched: the fixed ones, then the person labels of the trigger table that no
// earlier entry equals under ASCII case-insensitive comparison; longest first, equal lengths in
// list order.
std::span<const std::string_view> introduzioni();

// The findings in the order produced (introduced names, signatures, chat speakers and list
// items), not sorted: ids "nome_intro_<n>", "nome_firma_<n>", "nome_riga_<n>" on one counter.
// Nothing at all when lower-casing changes the text's byte length.
RisultatoRegola find_nome_introdotto(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_nome_introdotto_compatte(std::string_view testo);

// The longest introducer whose bytes end exactly at `pos` of the lower-cased text.
std::optional<std::string_view> introduzione_che_finisce_a(std::string_view minuscolo, std::size_t pos);

// A stop word, which never belongs to a name (trailing ",", ".", ")", ":" and ";" ignored).
bool e_arresto(std::string_view parola);

// A title such as "Dott." or "Sig.ra" (trailing punctuation ignored; the full stop may be kept).
bool e_titolo(std::string_view parola);

// Whether a line, or a piece of one, reads as a person's name of two or three words.
std::expected<bool, pattern::PatternError> sembra_un_nome_in_firma(std::string_view riga);

}  // namespace mirvessa::detection::rules::nome_introdotto
