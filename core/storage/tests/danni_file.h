// Damage made to a database file behind SQLite's back, the way a failing disk or a stray writer
// makes it: bytes overwritten in place. Shared by the store's tests and the commands' tests.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cartella_temporanea.h"

namespace mirvessa::storage::prova {

inline void sovrascrivi(const std::filesystem::path& percorso, std::size_t posizione, std::string_view byte) {
  std::fstream file(percorso, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(posizione));
  file.write(byte.data(), static_cast<std::streamsize>(byte.size()));
  if (!file) throw std::runtime_error("sovrascrittura del file di prova non riuscita");
}

// Overwrites 40 bytes in the middle of a stored text (found by its exact bytes in the file) with
// other Base64 characters: the row still reads as SQLite sees it, but no longer decrypts.
inline void danneggia_testo(const std::filesystem::path& percorso, std::string_view memorizzato) {
  constexpr std::size_t LUNGHEZZA = 40;
  if (memorizzato.size() < LUNGHEZZA + 20) throw std::runtime_error("testo di prova troppo corto");
  const std::size_t posizione = contenuto_di(percorso).find(memorizzato);
  if (posizione == std::string::npos) throw std::runtime_error("testo di prova non trovato nel file");
  const std::size_t inizio = posizione + (memorizzato.size() - LUNGHEZZA) / 2;
  std::string sostituto(LUNGHEZZA, 'A');
  if (memorizzato.substr(inizio - posizione, LUNGHEZZA) == sostituto) sostituto.assign(LUNGHEZZA, 'B');
  sovrascrivi(percorso, inizio, sostituto);
}

// The page of a table's b-tree root, from the schema.
inline std::uint32_t pagina_radice(const std::filesystem::path& percorso, std::string_view tabella) {
  sqlite3* connessione = nullptr;
  std::uint32_t pagina = 0;
  if (sqlite3_open_v2(percorso.c_str(), &connessione, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connessione, "SELECT rootpage FROM sqlite_master WHERE name = ?1", -1, &statement,
                       nullptr);
    sqlite3_bind_text(statement, 1, tabella.data(), static_cast<int>(tabella.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement) == SQLITE_ROW)
      pagina = static_cast<std::uint32_t>(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
  }
  sqlite3_close(connessione);
  if (pagina == 0) throw std::runtime_error("tabella di prova non trovata");
  return pagina;
}

// Makes the b-tree page `pagina` malformed (its type byte becomes one no page has), and changes
// the file's change counter, so that a connection already open drops its cached pages and reads
// the damage as one opened afterwards would.
inline void danneggia_pagina(const std::filesystem::path& percorso, std::uint32_t pagina) {
  const std::string testa = contenuto_di(percorso).substr(0, 100);
  const std::size_t dimensione_pagina =
      (static_cast<unsigned char>(testa[16]) << 8) | static_cast<unsigned char>(testa[17]);
  sovrascrivi(percorso, (pagina - 1) * dimensione_pagina, std::string(1, '\x00'));
  std::string contatore = testa.substr(24, 4);
  contatore[3] = static_cast<char>(contatore[3] + 1);
  sovrascrivi(percorso, 24, contatore);
}

// Points the first overflow page of a long stored text at a page the file does not have: the
// table's own pages stay sound, so only reading that text (or checking the whole file) meets it.
inline void danneggia_trabocco(const std::filesystem::path& percorso) {
  sqlite3* connessione = nullptr;
  std::uint32_t pagina = 0;
  if (sqlite3_open_v2(percorso.c_str(), &connessione, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(connessione,
                       "SELECT min(pageno) FROM dbstat WHERE name = 'documento' AND pagetype = 'overflow'",
                       -1, &statement, nullptr);
    if (sqlite3_step(statement) == SQLITE_ROW)
      pagina = static_cast<std::uint32_t>(sqlite3_column_int(statement, 0));
    sqlite3_finalize(statement);
  }
  sqlite3_close(connessione);
  if (pagina == 0) throw std::runtime_error("nessuna pagina di trabocco nel file di prova");
  const std::string testa = contenuto_di(percorso).substr(0, 100);
  const std::size_t dimensione_pagina =
      (static_cast<unsigned char>(testa[16]) << 8) | static_cast<unsigned char>(testa[17]);
  sovrascrivi(percorso, (pagina - 1) * dimensione_pagina, std::string("\x00\x01\x86\x9f", 4));
}

}  // namespace mirvessa::storage::prova
