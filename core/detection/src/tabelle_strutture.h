// Patterns and word tables of the structure detectors, exactly as they are defined.
#pragma once

#include <string_view>

namespace mirvessa::detection::strutture::tabelle {

// The lazy body stops at the first closing tag, so with nested tables the match ends at the inner
// one's end.
inline constexpr std::string_view TABELLA_HTML = R"~((?is)<table\b[^>]*>.*?</table\s*>)~";
inline constexpr std::string_view RIGA_HTML = R"~((?is)<tr\b[^>]*>(.*?)</tr\s*>)~";
// Group 1 is the opening tag's name and group 2 the cell content; the closing tag may be either
// kind, whichever opened the cell.
inline constexpr std::string_view CELLA_HTML = R"~((?is)<(t[dh])\b[^>]*>(.*?)</t[dh]\s*>)~";
// Group 1 takes one to three upper-case words, the last at least three characters long, then one
// or two capitalised words. "1. DE ROSSI Mario," yields "DE ROSSI Mario". A delimiter or line end
// must follow, which keeps ordinary sentences out.
inline constexpr std::string_view RIGA_COGNOME_NOME =
    R"~((?m)^[ \t]*(?:[-\x{2013}\x{2022}*\x{B7}][ \t]+|\d{1,3}[.)][ \t]+)?((?:[A-Z\x{C0}-\x{DD}][A-Z\x{C0}-\x{DD}'\x{2019}]+[ \t]+){0,2}[A-Z\x{C0}-\x{DD}][A-Z\x{C0}-\x{DD}'\x{2019}]{2,}[ \t]+[A-Z\x{C0}-\x{DD}][a-z\x{E0}-\x{FF}'\x{2019}]+(?:[ \t]+[A-Z\x{C0}-\x{DD}][a-z\x{E0}-\x{FF}'\x{2019}]+)?)[ \t]*(?:[,;(\x{2013}\-:]|\r?$))~";
// Group 1 is the column list; the match ends where the first value tuple would start.
inline constexpr std::string_view INSERT_SQL =
    R"~((?i)\binsert\s+into\s+[^\s(]+\s*\(([^()]*)\)\s*values\s*)~";
inline constexpr std::string_view UPDATE_SQL = R"~((?i)\bupdate\s+\S+\s+set\s+)~";
// Group 2 holds a quoted value with its escapes still in place, group 3 an unquoted numeric one.
inline constexpr std::string_view JSON_CHIAVE_VALORE =
    R"~("([^"\r\n]{1,40})"\s*:\s*(?:"((?:[^"\\\r\n]|\\.){0,300})"|(-?\d[\d .+\-/]{0,30}\d|\d)))~";
// Groups 1 and 3 are the two tag names, which the pattern itself does not compare.
inline constexpr std::string_view XML_CHIAVE_VALORE =
    R"~(<([A-Za-z][A-Za-z0-9_:.\-]{0,60})(?:\s[^<>]*)?>([^<>\r\n]{1,300})</([A-Za-z][A-Za-z0-9_:.\-]{0,60})\s*>)~";
// The lazy key ends at the first colon or equals sign; the value may be empty.
inline constexpr std::string_view RIGA_CHIAVE_VALORE =
    R"~((?m)^[ \t]*(?:[-*][ \t]+)?["']?([A-Za-z\x{C0}-\x{FF}][A-Za-z\x{C0}-\x{FF}0-9_ .\-/]{0,39}?)["']?[ \t]*[:=][ \t]*([^\r\n]*))~";
// Two blanks must precede the key, so "Nome: Anna  Cognome: Bini" gives "Cognome".
inline constexpr std::string_view CHIAVE_INTERNA =
    R"~([ \t]{2,}([A-Za-z\x{C0}-\x{FF}][A-Za-z\x{C0}-\x{FF}0-9_ .\-/]{0,39}?)[ \t]*:[ \t]*)~";

// Upper-case words that cannot be a surname in a name list, compared exactly.
inline constexpr std::string_view NON_COGNOMI[] = {
    "INPS",      "INAIL",   "ASL",     "ATS",   "ULSS",     "USL",     "CGIL",      "CISL",      "UIL",
    "UGL",       "RSU",     "RSA",     "SPA",   "SRL",      "SNC",     "SAS",       "IBAN",      "IVA",
    "CAP",       "ART",     "DPR",     "DLGS",  "OGGETTO",  "NOTA",    "NOTE",      "ALLEGATO",  "ALLEGATI",
    "VIA",       "PIAZZA",  "CORSO",   "VIALE", "TOTALE",   "ITALIA",  "COMUNE",    "PROVINCIA", "REGIONE",
    "TRIBUNALE", "PROCURA", "UFFICIO", "SEDE",  "AREA",     "SETTORE", "REPARTO",   "PUNTO",     "CAPITOLO",
    "SEZIONE",   "TITOLO",  "FILCAMS", "FIOM",  "FISASCAT", "UILTUCS", "SLC",       "FP",        "FLC",
    "NIDIL",     "SPI",     "OK",      "KO",    "PDF",      "URGENTE", "ATTENZIONE"};

}  // namespace mirvessa::detection::strutture::tabelle
