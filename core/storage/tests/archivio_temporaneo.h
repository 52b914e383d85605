// A document store in a temporary directory of its own, with raw SQLite access for the tests
// that must see or alter the stored rows behind the store's back.
#pragma once

#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "crypto/crypto.h"
#include "storage/document_store.h"

namespace mirvessa::storage::prova {

class ArchivioTemporaneo : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string modello = (std::filesystem::temp_directory_path() / "mirvessa-archivio-XXXXXX").string();
    ASSERT_NE(mkdtemp(modello.data()), nullptr);
    cartella_ = modello;
    percorso_ = cartella_ / "documenti.db";
    chiave_ = crypto::generate_key();
    riapri();
  }

  void TearDown() override {
    archivio_.reset();
    std::filesystem::remove_all(cartella_);
  }

  void riapri() {
    archivio_.reset();
    auto aperto = DocumentStore::apri(percorso_, chiave_);
    ASSERT_TRUE(aperto.has_value()) << aperto.error().testo();
    archivio_.emplace(std::move(*aperto));
  }

  DocumentStore& archivio() { return *archivio_; }

  // Runs SQL on a connection of its own (the text is the test's own, never data).
  void sql(const std::string& testo) {
    sqlite3* connessione = nullptr;
    ASSERT_EQ(sqlite3_open(percorso_.c_str(), &connessione), SQLITE_OK);
    char* errore = nullptr;
    const int esito = sqlite3_exec(connessione, testo.c_str(), nullptr, nullptr, &errore);
    EXPECT_EQ(esito, SQLITE_OK) << (errore != nullptr ? errore : "") << " in: " << testo;
    sqlite3_free(errore);
    sqlite3_close(connessione);
  }

  // Every value of the rows a query returns, NULL as nullopt, row after row.
  std::vector<std::vector<std::optional<std::string>>> righe(const std::string& testo) {
    std::vector<std::vector<std::optional<std::string>>> risultato;
    sqlite3* connessione = nullptr;
    EXPECT_EQ(sqlite3_open(percorso_.c_str(), &connessione), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(connessione, testo.c_str(), -1, &statement, nullptr), SQLITE_OK) << testo;
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
      std::vector<std::optional<std::string>> riga;
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        if (sqlite3_column_type(statement, i) == SQLITE_NULL) {
          riga.emplace_back();
        } else {
          const auto* dati = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
          riga.emplace_back(std::string(dati, static_cast<std::size_t>(sqlite3_column_bytes(statement, i))));
        }
      }
      risultato.push_back(std::move(riga));
    }
    sqlite3_finalize(statement);
    sqlite3_close(connessione);
    return risultato;
  }

  // The stored value of a setting, or nullopt without a row.
  std::optional<std::string> impostazione(const std::string& chiave) {
    const auto trovate = righe("SELECT valore FROM impostazione WHERE chiave = '" + chiave + "'");
    if (trovate.empty()) return std::nullopt;
    return trovate.front().front();
  }

  std::filesystem::path cartella_;
  std::filesystem::path percorso_;
  crypto::Chiave chiave_{};
  std::optional<DocumentStore> archivio_;
};

// A document with every field set; the texts name a person, so that a clear copy in the file
// would be easy to find.
inline StoredDocument documento_completo(const std::string& id) {
  StoredDocument d;
  d.id = id;
  d.nome = "Referto di Mario Rossi.pdf";
  d.stato = DocumentStatus::Ripristinato;
  d.creato_il = "2025-02-28T23:00:00Z";
  d.modificato_il = "2025-03-01T10:00:00Z";
  d.lingua_analisi = "it";
  d.dizionari = {"sanita", "legale \"forense\""};
  d.num_pagine = 12;
  d.pagine_stimate = true;
  d.testo_originale = "Il paziente Mario Rossi, nato a Roma.";
  d.testo_protetto = "Il paziente [PERSONA_1], nato a [LUOGO_1].";
  d.risposta_ai = "Gentile [PERSONA_1], perché è così?";
  d.testo_ripristinato = "Gentile Mario Rossi, perché è così?";
  d.entita_json = R"([{"id":"nome_0","original_value":"Mario Rossi"}])";
  d.mapping_json = R"({"session_id":"s1","mapping_cifrato":"Mario Rossi"})";
  d.esito_leak_json = R"({"bloccato":false})";
  return d;
}

// Only the nine required fields.
inline StoredDocument documento_minimo(const std::string& id) {
  StoredDocument d;
  d.id = id;
  d.nome = "Mario Rossi";
  d.creato_il = "2025-01-01T00:00:00Z";
  d.modificato_il = "2025-01-01T00:00:00Z";
  d.lingua_analisi = "it";
  return d;
}

}  // namespace mirvessa::storage::prova
