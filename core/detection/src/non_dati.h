// Words that say a field holds no datum, and the date shape of a whole value, in their fixed order.
#pragma once

#include <string_view>

namespace mirvessa::detection::strutture::tabelle {

// Every entry is in lower case and stands for one exact spelling: "n.d." and "nd" are separate
// entries, and "NULL" equals "null" only once lowered.
inline constexpr std::string_view NON_DATI[] = {
    "non",         "nessuno",  "nessuna",      "da",           "vedi",      "sconosciuto", "sconosciuta",
    "ignoto",      "ignota",   "assente",      "mancante",     "null",      "none",        "nil",
    "true",        "false",    "n/d",          "nd",           "n.d.",      "tbd",         "scaduto",
    "scaduta",     "valido",   "valida",       "revocato",     "revocata",  "attivo",      "attiva",
    "disattivato", "vuoto",    "vuota",        "expired",      "revoked",   "valid",       "invalid",
    "missing",     "required", "obbligatorio", "obbligatoria", "cambiata",  "cambiato",    "stessa",
    "stesso",      "uguale",   "same",         "il",           "la",        "lo",          "le",
    "gli",         "un",       "una",          "the",          "a",         "an",          "see",
    "unknown",     "redacted", "omesso",       "omessa",       "riservato", "riservata",   "in",
    "attesa",      "per",      "con",          "su",           "tra",       "fra",
};
// A bare alternation: outside a group its bars would split the pattern around it. In the date
// shape, "12 sett. 2021" first tries `set`, fails on the second "t" and backtracks to `sett`.
inline constexpr std::string_view MESI =
    "gen(?:naio)?|feb(?:braio)?|mar(?:zo)?|apr(?:ile)?|mag(?:gio)?|giu(?:gno)?|lug(?:lio)?|ago(?:sto)?|set(?:"
    "tembre)?|sett|ott(?:obre)?|nov(?:embre)?|dic(?:embre)?|january|february|march|april|may|june|july|"
    "august|september|october|november|december|jan|feb|mar|apr|jun|jul|aug|sep|sept|oct|nov|dec";
// The date shape of a whole value, in three pieces around the month names.
inline constexpr std::string_view VALORE_DATA_INIZIO =
    R"((?i)^(?:\d{1,2}\s*[/.\-]\s*\d{1,2}\s*[/.\-]\s*\d{2,4}|\d{4}[/.\-]\d{1,2}[/.\-]\d{1,2}(?:[T ]\d{2}:\d{2}(?::\d{2})?(?:\.\d+)?Z?)?|\d{8}|\d{1,2}(?:st|nd|rd|th)?\s+(?:)";
// Closes the month group that the first piece leaves open, for "3 gen. del 2021", then opens
// another for the month-first form: the month names go on both sides of this piece.
inline constexpr std::string_view VALORE_DATA_MEZZO = R"()\.?,?\s+(?:del\s+)?\d{2,4}|(?:)";
// Ends the month-first form, as in "March 3, 2021", with a four-digit year, and closes the outer
// group so that `$` binds every alternative.
inline constexpr std::string_view VALORE_DATA_FINE = R"()\.?\s+\d{1,2}(?:st|nd|rd|th)?,?\s+\d{4})$)";

}  // namespace mirvessa::detection::strutture::tabelle
