/*
 * Checks the JSON form of StoredDocument in both directions, and the names of DocumentStatus. One
 * fixed text and one document built in code describe the same content; the writer must turn the
 * document into the text, and the reader must turn several variants of the text back into the
 * document. Damaged copies of that text then check how errors begin.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "archivio_temporaneo.h"
#include "storage/document_store.h"

namespace mirvessa::storage {
namespace {

std::expected<StoredDocument, json::JsonError> leggi(const std::string& testo) {
  return json::leggi_testo<StoredDocument>(testo);
}

// The exact output expected from the writer, with no spaces and with null for absent texts. It has
// to describe the same document as minimo(), so a change to one needs the same change in the
// other.
constexpr const char* MINIMO_JSON =
    R"({"id":"d1","nome":"Mario Rossi","stato":"InRevisione","creato_il":"2025-01-01T00:00:00Z",)"
    R"("modificato_il":"2025-01-02T00:00:00Z","lingua_analisi":"it","dizionari":[],"num_pagine":3,)"
    R"("pagine_stimate":false,"testo_originale":null,"testo_protetto":null,"risposta_ai":null,)"
    R"("testo_ripristinato":null,"entita_json":null,"mapping_json":null,"esito_leak_json":null})";

StoredDocument minimo() {
  StoredDocument d = prova::documento_minimo("d1");
  d.stato = DocumentStatus::InRevisione;
  d.modificato_il = "2025-01-02T00:00:00Z";
  d.num_pagine = 3;
  return d;
}

TEST(StoredDocumentJson, ScritturaCompattaInOrdineDiDichiarazione) {
  EXPECT_EQ(json::testo_json(minimo()), MINIMO_JSON);
  const std::vector<StoredDocument> due = {minimo(), prova::documento_completo("d2")};
  // Compares the opening bracket, the first document and the comma after it, which is where the
  // two extra characters come from. The second document stays outside the comparison.
  EXPECT_EQ(json::testo_json(due).substr(0, 1 + std::string(MINIMO_JSON).size() + 1),
            std::string("[") + MINIMO_JSON + ",");
}

TEST(StoredDocumentJson, IlLettoreRileggeCioCheScrive) {
  for (const StoredDocument& documento : {minimo(), prova::documento_completo("d2")}) {
    auto letto = leggi(json::testo_json(documento));
    ASSERT_TRUE(letto.has_value()) << letto.error().testo();
    EXPECT_EQ(*letto, documento);
  }
}

TEST(StoredDocumentJson, Lettura) {
  // The array form gives the fields by position: nine values followed by seven nulls make sixteen.
  const std::string sedici_valori =
      R"(["d1","Mario Rossi","InRevisione","2025-01-01T00:00:00Z","2025-01-02T00:00:00Z","it",[],3,false,)"
      R"(null,null,null,null,null,null,null])";
  // The keys are in reverse order, an unknown one is added and the seven nullable fields are left
  // out. The result must still equal minimo().
  const std::string solo_richiesti =
      R"({"pagine_stimate":false,"num_pagine":3,"dizionari":[],"lingua_analisi":"it","altro":{"x":1},)"
      R"("modificato_il":"2025-01-02T00:00:00Z","creato_il":"2025-01-01T00:00:00Z","stato":"InRevisione",)"
      R"("nome":"Mario Rossi","id":"d1"})";
  for (const std::string& testo : {std::string(MINIMO_JSON), sedici_valori, solo_richiesti}) {
    SCOPED_TRACE(testo);
    auto letto = leggi(testo);
    ASSERT_TRUE(letto.has_value()) << letto.error().testo();
    EXPECT_EQ(*letto, minimo());
  }

  struct Caso {
    std::string testo;
    std::string inizio_errore;
  };
  // Each damaged text differs from MINIMO_JSON in one place. The replaced lengths count
  // characters: 23 covers the key pagine_stimate with its value and comma, and 11 covers
  // InRevisione.
  std::string senza_pagine_stimate = MINIMO_JSON;
  senza_pagine_stimate.replace(senza_pagine_stimate.find(R"("pagine_stimate":false,)"), 23, "");
  std::string id_ripetuto = MINIMO_JSON;
  // Position 1 is just after the opening brace, so id "d0" comes before the original "d1".
  id_ripetuto.insert(1, R"("id":"d0",)");
  std::string stato_db = MINIMO_JSON;
  // The database spelling of a status is not accepted in JSON, which uses the variant name.
  stato_db.replace(stato_db.find("InRevisione"), 11, "in-revisione");
  std::string pagine_negative = MINIMO_JSON;
  pagine_negative.replace(pagine_negative.find(":3,"), 3, ":-3,");
  const Caso casi[] = {
      {senza_pagine_stimate, "missing field `pagine_stimate`"},
      {id_ripetuto, "duplicate field `id`"},
      {stato_db, "unknown variant `in-revisione`"},
      {pagine_negative, "invalid value: integer"},
      {sedici_valori.substr(0, sedici_valori.size() - 6) + "]", "invalid length 15"},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.testo);
    auto letto = leggi(caso.testo);
    ASSERT_FALSE(letto.has_value());
    // Compares the beginning of the message, so its ending may change without breaking the test.
    EXPECT_EQ(letto.error().testo().substr(0, caso.inizio_errore.size()), caso.inizio_errore)
        << letto.error().testo();
  }
}

// Each status has two spellings, one for JSON and one for the database. The table checks both, and
// the way back from the database text.
TEST(DocumentStatus, NomiETestiDelDatabase) {
  struct Caso {
    DocumentStatus stato;
    const char* variante;
    const char* database;
  };
  const Caso casi[] = {
      {DocumentStatus::Originale, "Originale", "originale"},
      {DocumentStatus::InRevisione, "InRevisione", "in-revisione"},
      {DocumentStatus::Protetto, "Protetto", "protetto"},
      {DocumentStatus::Ripristinato, "Ripristinato", "ripristinato"},
      {DocumentStatus::Archiviato, "Archiviato", "archiviato"},
      {DocumentStatus::ErroreRecuperabile, "ErroreRecuperabile", "errore-recuperabile"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(nome_variante(caso.stato), caso.variante);
    EXPECT_EQ(testo_database(caso.stato), caso.database);
    EXPECT_EQ(stato_da_testo_database(caso.database), caso.stato);
  }
  // Text from the database is matched exactly; a variant name or a trailing space gives no status.
  EXPECT_EQ(stato_da_testo_database("Protetto"), std::nullopt);
  EXPECT_EQ(stato_da_testo_database("protetto "), std::nullopt);
}

}  // namespace
}  // namespace mirvessa::storage
