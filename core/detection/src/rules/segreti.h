// Secrets and credentials: vendor token formats, private-key blocks, passwords inside connection
// strings, values behind password, PIN, access-code and key labels, and long random-looking
// strings on a line that names a secret. The rule engine merges them into its findings last,
// with `aggiungi_segreti`.
//
// Offsets are byte offsets into the text, end exclusive, on character boundaries. Requires valid
// UTF-8. No function prints or logs a candidate value. Pure; safe from any thread (the patterns
// are compiled once, on first use).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "detection/rules/regola.h"
#include "rules/segreti_controlli.h"
#include "shared_types/entity.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::rules::segreti {

// One candidate span. Only Password, Token, ApiKey and Secret occur; `certain` is false only for
// the high-entropy candidates.
struct Trovato {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  EntityCategory category = EntityCategory::Secret;
  bool certain = true;
};

using Esito = std::expected<void, pattern::PatternError>;

// Every secret of the text, not overlapping, sorted by start: ids "segreto_<n>", no proposed
// placeholder; certain ones validated and High, high-entropy ones not validated and Medium.
RisultatoRegola find_segreti(std::string_view testo);

// Merges the secrets of the text into the engine's findings, in place: a certain secret first
// removes every finding it overlaps, an uncertain one is appended only where it overlaps nothing
// (secrets appended before it included).
Esito aggiungi_segreti(std::string_view testo, std::vector<DetectedEntity>& trovate);

// The same merge, with the findings given by their spans, in list order: which of them a
// certain secret removes, and the secrets to append after those left, in order.
struct SegretiUniti {
  std::vector<bool> tolte;
  std::vector<DetectedEntity> aggiunte;
};
std::expected<SegretiUniti, pattern::PatternError> unisci_segreti(
    std::string_view testo, std::span<const pattern::Intervallo> trovate);

// The finding of one candidate; `n` is its place in the final list.
DetectedEntity entita(std::string_view testo, const Trovato& candidato, std::size_t n);

// Appends the values that a label or a phrase introduces (passwords, keys, tokens, PINs,
// access and door codes, credential pairs), all certain.
Esito trova_etichettati(std::string_view testo, std::vector<Trovato>& candidati);
// The keywords that the searches of `trova_etichettati` which may match `testo` start from.
std::vector<std::string_view> parole_delle_etichette(std::string_view testo);
// The same, with the places where the keywords begin found beforehand (null for a text holding
// U+017F or U+212A, searched without them).
Esito trova_etichettati(std::string_view testo, const PostiDiInizio* posti, std::vector<Trovato>& candidati);

// The value of a label match: the first of the groups q1, q2, q3, q4, nuda that took part.
std::optional<pattern::Intervallo> valore_di(const pattern::Match& corrispondenza);

// The value without its trailing ".,;:?" characters (only those, only at the end).
std::string_view pulisci_valore(std::string_view valore);

}  // namespace mirvessa::detection::rules::segreti
