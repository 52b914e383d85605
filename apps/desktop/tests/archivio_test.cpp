#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "banco_comandi.h"
#include "cartella_temporanea.h"

namespace mirvessa::desktop {
namespace {

std::string documento(std::string_view id, std::string_view nome, std::string_view modificato) {
  return fmt::format(
      R"({{"id":"{}","nome":"{}","stato":"InRevisione","creato_il":"2025-01-01T00:00:00Z",)"
      R"("modificato_il":"{}","lingua_analisi":"it","dizionari":[],"num_pagine":3,"pagine_stimate":false,)"
      R"("testo_originale":"Mario Rossi","testo_protetto":null,"risposta_ai":null,"testo_ripristinato":null,)"
      R"("entita_json":null,"mapping_json":null,"esito_leak_json":null}})",
      id, nome, modificato);
}

class Archivio : public testing::Test {
 protected:
  Risposta chiama(std::string_view nome, std::string_view testo) { return banco_.chiama(nome, testo); }
  static std::string salva(std::string_view doc) { return fmt::format(R"({{"doc":{}}})", doc); }

  storage::prova::CartellaTemporanea cartella_;
  prova::PortachiaviIrraggiungibile portachiavi_;
  prova::Banco banco_{portachiavi_.in(cartella_.percorso())};
  Applicazione& applicazione_ = banco_.applicazione;
  const Risposta nulla_{"null"};
};

TEST_F(Archivio, SalvaElencaApriERinomina) {
  EXPECT_EQ(chiama("list_documents", "{}"), Risposta("[]"));
  const std::string primo = documento("d1", "Primo", "2025-01-02T00:00:00Z");
  const std::string secondo = documento("d2", "Secondo", "2025-01-03T00:00:00Z");
  EXPECT_EQ(chiama("save_document", salva(primo)), nulla_);
  EXPECT_EQ(chiama("save_document", salva(secondo)), nulla_);
  EXPECT_EQ(chiama("list_documents", "{}"), Risposta("[" + secondo + "," + primo + "]"));

  // Saving an existing id replaces the record: listed once, first as the most recent.
  const std::string primo_nuovo = documento("d1", "Primo rivisto", "2025-01-04T00:00:00Z");
  EXPECT_EQ(chiama("save_document", salva(primo_nuovo)), nulla_);
  EXPECT_EQ(chiama("list_documents", "{}"), Risposta("[" + primo_nuovo + "," + secondo + "]"));
  EXPECT_EQ(applicazione_.retention().in_uso(), "d1");

  EXPECT_EQ(chiama("open_stored_document", R"({"id":"d2"})"), Risposta(secondo));
  EXPECT_EQ(applicazione_.retention().in_uso(), "d2");
  EXPECT_EQ(chiama("rename_stored_document", R"({"id":"d2","name":"Nuovo nome"})"), nulla_);
  EXPECT_EQ(chiama("open_stored_document", R"({"id":"d2"})"),
            Risposta(documento("d2", "Nuovo nome", "2025-01-03T00:00:00Z")));

  // Unknown ids: deleting and renaming succeed and change nothing; opening fails but marks.
  EXPECT_EQ(chiama("delete_stored_document", R"({"id":"nessuno"})"), nulla_);
  EXPECT_EQ(chiama("rename_stored_document", R"({"id":"nessuno","name":"x"})"), nulla_);
  EXPECT_EQ(chiama("open_stored_document", R"({"id":"nessuno"})"),
            Risposta(std::unexpected(std::string("Documento non trovato: nessuno"))));
  EXPECT_EQ(applicazione_.retention().in_uso(), "nessuno");
  EXPECT_EQ(chiama("list_documents", "{}"),
            Risposta("[" + primo_nuovo + "," + documento("d2", "Nuovo nome", "2025-01-03T00:00:00Z") + "]"));

  // Deleting the document in use leaves its mark.
  EXPECT_EQ(chiama("delete_stored_document", R"({"id":"d1"})"), nulla_);
  EXPECT_EQ(chiama("open_stored_document", R"({"id":"d1"})"),
            Risposta(std::unexpected(std::string("Documento non trovato: d1"))));
}

TEST_F(Archivio, ArchivioNonDisponibile) {
  prova::Banco senza_dati(portachiavi_.in(std::nullopt));
  const Risposta non_disponibile(std::unexpected(std::string("Archivio locale non disponibile.")));
  struct Caso {
    const char* nome;
    std::string argomenti;
    std::optional<std::string> in_uso;
  };
  const Caso casi[] = {
      {"save_document", salva(documento("d9", "x", "2025-01-01T00:00:00Z")), "d9"},
      {"open_stored_document", R"({"id":"d8"})", "d8"},
      {"list_documents", "{}", "d8"},
      {"delete_stored_document", R"({"id":"d7"})", "d8"},
      {"rename_stored_document", R"({"id":"d7","name":"y"})", "d8"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(senza_dati.chiama(caso.nome, caso.argomenti), non_disponibile) << caso.nome;
    EXPECT_EQ(senza_dati.applicazione.retention().in_uso(), caso.in_uso) << caso.nome;
  }
}

}  // namespace
}  // namespace mirvessa::desktop
