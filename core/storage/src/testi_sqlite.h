// The Italian texts of SQLite's result codes, which every storage message carries in place of
// SQLite's own English ("database or disk is full" reads "il disco è pieno: …").
//
// Pure; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace mirvessa::storage::sqlite {

// The Italian text of a result code, primary or extended (an extended code the table does not
// name reads as its primary code), in lower case and without a full stop. A code unknown to the
// table reads "errore del database" and its number.
std::string testo_codice(int codice);

// testo_codice(codice), followed in parentheses by SQLite's own message when it says more than
// the code's generic English text (a constraint's table and column, a missing table's name).
std::string testo_italiano(int codice, std::string_view messaggio);

}  // namespace mirvessa::storage::sqlite
