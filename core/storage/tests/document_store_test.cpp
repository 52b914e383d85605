#include "storage/document_store.h"

#include <sys/stat.h>

#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "archivio_temporaneo.h"
#include "storage/base64.h"

namespace mirvessa::storage {
namespace {

using prova::documento_completo;
using prova::documento_minimo;

constexpr const char* COLONNE_CIFRATE[] = {
    "nome_cifrato",        "testo_originale_cifrato",    "testo_protetto_cifrato",
    "risposta_ai_cifrata", "testo_ripristinato_cifrato", "entita_cifrate",
    "mapping_cifrato",     "esito_leak_cifrato",
};

template <typename T>
std::expected<void, StorageError> solo_esito(const std::expected<T, StorageError>& esito) {
  if (!esito) return std::unexpected(esito.error());
  return {};
}

class DocumentStoreTest : public prova::ArchivioTemporaneo {
 protected:
  std::vector<std::optional<std::string>> colonne_cifrate(const std::string& id) {
    std::string elenco;
    for (const char* colonna : COLONNE_CIFRATE) elenco += std::string(elenco.empty() ? "" : ", ") + colonna;
    const auto trovate = righe("SELECT " + elenco + " FROM documento WHERE id = '" + id + "'");
    EXPECT_EQ(trovate.size(), 1u);
    return trovate.empty() ? std::vector<std::optional<std::string>>{} : trovate.front();
  }
};

TEST_F(DocumentStoreTest, SalvaECaricaRestituisconoOgniCampo) {
  StoredDocument grande = documento_completo("grande");
  grande.num_pagine = std::numeric_limits<std::uint64_t>::max();
  grande.dizionari = {};
  grande.testo_originale = "";
  const StoredDocument casi[] = {documento_completo("completo"), documento_minimo("minimo"), grande};
  for (const StoredDocument& documento : casi) {
    SCOPED_TRACE(documento.id);
    ASSERT_TRUE(archivio().salva(documento).has_value());
    auto caricato = archivio().carica(documento.id);
    ASSERT_TRUE(caricato.has_value()) << caricato.error().testo();
    EXPECT_EQ(*caricato, documento);
  }

  const auto minimo = righe(
      "SELECT stato, dizionari, num_pagine, pagine_stimate, testo_originale_cifrato, esito_leak_cifrato "
      "FROM documento WHERE id = 'minimo'");
  ASSERT_EQ(minimo.size(), 1u);
  const std::vector<std::optional<std::string>> attese = {"originale", "[]",         "0",
                                                          "0",         std::nullopt, std::nullopt};
  EXPECT_EQ(minimo.front(), attese);
  // An empty text is present, not absent.
  EXPECT_TRUE(archivio().carica("grande")->testo_originale.has_value());
}

TEST_F(DocumentStoreTest, UnNuovoSalvataggioSostituisceLaRigaIntera) {
  ASSERT_TRUE(archivio().salva(documento_completo("d1")).has_value());
  StoredDocument senza_risposta = documento_completo("d1");
  senza_risposta.risposta_ai.reset();
  senza_risposta.stato = DocumentStatus::Archiviato;
  ASSERT_TRUE(archivio().salva(senza_risposta).has_value());

  EXPECT_EQ(righe("SELECT risposta_ai_cifrata FROM documento WHERE id = 'd1'").front().front(), std::nullopt);
  EXPECT_EQ(*archivio().carica("d1"), senza_risposta);
  EXPECT_EQ(archivio().elenca()->size(), 1u);
}

TEST_F(DocumentStoreTest, LeColonneCifrateHannoLaFormaCifrataESonoNuoveAOgniSalvataggio) {
  const StoredDocument documento = documento_completo("d1");
  ASSERT_TRUE(archivio().salva(documento).has_value());
  const auto prima = colonne_cifrate("d1");
  ASSERT_TRUE(archivio().salva(documento).has_value());
  const auto dopo = colonne_cifrate("d1");

  const std::regex forma("^[A-Za-z0-9+/=]+\\.[A-Za-z0-9+/=]+$");
  ASSERT_EQ(prima.size(), std::size(COLONNE_CIFRATE));
  for (std::size_t i = 0; i < prima.size(); ++i) {
    SCOPED_TRACE(COLONNE_CIFRATE[i]);
    ASSERT_TRUE(prima[i].has_value());
    EXPECT_TRUE(std::regex_match(*prima[i], forma)) << *prima[i];
    EXPECT_EQ(prima[i]->find("Mario"), std::string::npos);
    EXPECT_NE(prima[i], dopo[i]);
  }
  // The clear name is nowhere in the row, metadata included.
  const auto tutte = righe("SELECT * FROM documento");
  for (const auto& valore : tutte.front()) {
    if (valore) {
      EXPECT_EQ(valore->find("Rossi"), std::string::npos) << *valore;
    }
  }
}

TEST_F(DocumentStoreTest, IdSconosciuti) {
  auto mancante = archivio().carica("x");
  ASSERT_FALSE(mancante.has_value());
  EXPECT_EQ(mancante.error().tipo(), StorageError::Tipo::NonTrovato);
  EXPECT_EQ(mancante.error().testo(), "Documento non trovato: x");

  ASSERT_TRUE(archivio().salva(documento_completo("d1")).has_value());
  const auto prima = righe("SELECT * FROM documento");
  EXPECT_TRUE(archivio().elimina("sconosciuto").has_value());
  EXPECT_TRUE(archivio().rinomina("sconosciuto", "Altro nome").has_value());
  EXPECT_EQ(righe("SELECT * FROM documento"), prima);
}

TEST_F(DocumentStoreTest, RinominaEdElimina) {
  StoredDocument documento = documento_completo("d1");
  ASSERT_TRUE(archivio().salva(documento).has_value());
  ASSERT_TRUE(archivio().salva(documento_minimo("d2")).has_value());

  ASSERT_TRUE(archivio().rinomina("d1", "Nuovo nome di Giulia Bianchi").has_value());
  documento.nome = "Nuovo nome di Giulia Bianchi";
  EXPECT_EQ(*archivio().carica("d1"), documento);  // modificato_il included: left as it was
  EXPECT_EQ(colonne_cifrate("d1").front()->find("Giulia"), std::string::npos);

  ASSERT_TRUE(archivio().elimina("d1").has_value());
  EXPECT_EQ(archivio().carica("d1").error().tipo(), StorageError::Tipo::NonTrovato);
  EXPECT_TRUE(archivio().carica("d2").has_value());
}

// A row altered behind the store's back: what opening and listing it report.
TEST_F(DocumentStoreTest, RigheIlleggibili) {
  struct Caso {
    const char* alterazione;
    const char* dettaglio;  // after "<context>: "
    StorageError::Tipo tipo;
    bool solo_inizio;
  };
  const Caso casi[] = {
      {"UPDATE documento SET stato = 'Protetto'", "Stato sconosciuto: Protetto",
       StorageError::Tipo::Cifratura, false},
      {"UPDATE documento SET stato = 'protetto '", "Stato sconosciuto: protetto ",
       StorageError::Tipo::Cifratura, false},
      {"UPDATE documento SET nome_cifrato = 'senza punto'", "Errore di cifratura: Formato non valido",
       StorageError::Tipo::Cifratura, false},
      // The reader's cause and position only: the column's content stays out of the message.
      {"UPDATE documento SET dizionari = '[\"Mario Rossi\", 5]'", "invalid type: integer, expected a string",
       StorageError::Tipo::Cifratura, true},
      {"UPDATE documento SET dizionari = '{\"Mario Rossi\": 1}'", "invalid type: map",
       StorageError::Tipo::Cifratura, true},
      {"UPDATE documento SET num_pagine = 'tre'", "tipo di colonna non valido", StorageError::Tipo::Database,
       true},
      {"UPDATE documento SET testo_protetto_cifrato = x'00ff'", "tipo di colonna non valido",
       StorageError::Tipo::Database, true},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.alterazione);
    ASSERT_TRUE(archivio().salva(documento_completo("d1")).has_value());
    sql(caso.alterazione);

    const struct {
      std::expected<void, StorageError> esito;
      std::string contesto;
    } letture[] = {
        {solo_esito(archivio().carica("d1")), "lettura del documento: "},
        {solo_esito(archivio().elenca()), "lettura di una riga dell'elenco: "},
    };
    for (const auto& lettura : letture) {
      ASSERT_FALSE(lettura.esito.has_value());
      EXPECT_EQ(lettura.esito.error().tipo(), caso.tipo);
      const std::string atteso = lettura.contesto + caso.dettaglio;
      if (caso.solo_inizio) {
        EXPECT_EQ(lettura.esito.error().dettaglio().substr(0, atteso.size()), atteso)
            << lettura.esito.error().testo();
      } else {
        EXPECT_EQ(lettura.esito.error().dettaglio(), atteso);
      }
      EXPECT_EQ(lettura.esito.error().testo().find("Mario"), std::string::npos);
    }
  }
  // The full display text of the first case.
  ASSERT_TRUE(archivio().salva(documento_completo("d1")).has_value());
  sql("UPDATE documento SET stato = 'Protetto'");
  EXPECT_EQ(archivio().carica("d1").error().testo(),
            "Errore di cifratura: lettura del documento: Stato sconosciuto: Protetto");
}

TEST_F(DocumentStoreTest, UnaRigaDiUnAltraChiaveNonSiLegge) {
  ASSERT_TRUE(archivio().salva(documento_completo("d1")).has_value());
  chiave_ = crypto::generate_key();
  riapri();
  EXPECT_EQ(archivio().carica("d1").error().testo(),
            "Errore di cifratura: lettura del documento: Errore di cifratura: Decrittazione fallita");
  EXPECT_EQ(
      archivio().elenca().error().testo(),
      "Errore di cifratura: lettura di una riga dell'elenco: Errore di cifratura: Decrittazione fallita");
}

TEST_F(DocumentStoreTest, ElencoDalPiuRecente) {
  auto vuoto = archivio().elenca();
  ASSERT_TRUE(vuoto.has_value());
  EXPECT_TRUE(vuoto->empty());

  StoredDocument vecchio = documento_completo("vecchio");
  vecchio.modificato_il = "2025-02-28T23:00:00Z";
  StoredDocument nuovo = documento_minimo("nuovo");
  nuovo.modificato_il = "2025-03-01T10:00:00Z";
  ASSERT_TRUE(archivio().salva(vecchio).has_value());
  ASSERT_TRUE(archivio().salva(nuovo).has_value());
  const std::vector<StoredDocument> attesi = {nuovo, vecchio};
  EXPECT_EQ(*archivio().elenca(), attesi);
}

TEST_F(DocumentStoreTest, RiaprireNonCambiaLeRighe) {
  ASSERT_TRUE(archivio().salva(documento_completo("d1")).has_value());
  ASSERT_TRUE(archivio().salva(documento_minimo("d2")).has_value());
  const auto prima = righe("SELECT * FROM documento ORDER BY id");
  riapri();
  EXPECT_EQ(righe("SELECT * FROM documento ORDER BY id"), prima);
  EXPECT_EQ(*archivio().carica("d1"), documento_completo("d1"));
}

TEST_F(DocumentStoreTest, IlFileNuovoELeggibileSoloDalProprietario) {
  struct stat informazioni {};
  ASSERT_EQ(::stat(percorso_.c_str(), &informazioni), 0);
  EXPECT_EQ(informazioni.st_mode & 0777, 0600u);
}

TEST_F(DocumentStoreTest, AprireInUnaCartellaInesistenteFallisce) {
  auto aperto = DocumentStore::apri(cartella_ / "manca" / "documenti.db", chiave_);
  ASSERT_FALSE(aperto.has_value());
  EXPECT_EQ(aperto.error().testo().rfind("Errore nel database: Impossibile aprire il database: ", 0), 0u)
      << aperto.error().testo();
}

TEST_F(DocumentStoreTest, DecifraStringa) {
  const std::string valido = archivio().cifra_stringa("Mario Rossi");
  const std::size_t punto = valido.find('.');
  ASSERT_NE(punto, std::string::npos);
  std::string alterato = valido;
  alterato[punto + 1] = alterato[punto + 1] == 'A' ? 'B' : 'A';
  const std::string nonce_corto = codifica_base64(std::vector<std::uint8_t>(11, 7)) + valido.substr(punto);
  std::string di_altra_chiave;
  {
    DocumentStore altro = *DocumentStore::apri(cartella_ / "altro.db", crypto::generate_key());
    di_altra_chiave = altro.cifra_stringa("Mario Rossi");
  }

  struct Caso {
    std::string ingresso;
    std::string atteso;
    bool solo_inizio;
  };
  const Caso casi[] = {
      {"senza punto", "Formato non valido", false},
      {"", "Formato non valido", false},
      {nonce_corto, "Nonce con lunghezza errata", false},
      {"AAAA*AAAAAAAAAAA" + valido.substr(punto), "Decodifica nonce fallita: ", true},
      {alterato, "Decrittazione fallita", false},
      {di_altra_chiave, "Decrittazione fallita", false},
      {valido + ".", "Decodifica ciphertext fallita: ", true},
      {valido.substr(0, punto) + "." + valido.substr(punto), "Decodifica ciphertext fallita: ", true},
      {archivio().cifra_stringa("\xff\xfe"), "Conversione UTF-8 fallita: ", true},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.ingresso);
    auto esito = archivio().decifra_stringa(caso.ingresso);
    ASSERT_FALSE(esito.has_value());
    EXPECT_EQ(esito.error().tipo(), StorageError::Tipo::Cifratura);
    if (caso.solo_inizio) {
      EXPECT_EQ(esito.error().dettaglio().substr(0, caso.atteso.size()), caso.atteso)
          << esito.error().dettaglio();
      EXPECT_GT(esito.error().dettaglio().size(), caso.atteso.size());
    } else {
      EXPECT_EQ(esito.error().dettaglio(), caso.atteso);
    }
  }

  for (const std::string testo : {"", "Mario Rossi", "perché è così? 🙂"}) {
    EXPECT_EQ(archivio().decifra_stringa(archivio().cifra_stringa(testo)).value(), testo);
  }
}

TEST_F(DocumentStoreTest, DerivaSegreto) {
  const crypto::Chiave primo = archivio().deriva_segreto("mirvessa attestazione v1");
  EXPECT_EQ(archivio().deriva_segreto("mirvessa attestazione v1"), primo);
  EXPECT_NE(archivio().deriva_segreto("mirvessa attestazione v2"), primo);

  // SHA-256 of the label followed by the key: label "abc", key of 32 zero bytes.
  chiave_ = crypto::Chiave{};
  riapri();
  const crypto::Chiave segreto = archivio().deriva_segreto("abc");
  std::string esadecimale;
  for (const std::uint8_t byte : segreto) esadecimale += fmt::format("{:02x}", byte);
  EXPECT_EQ(esadecimale, "1b23f860db9bd9eccc26b36eaa3b6c223ef34539cdef01b240ad76ee45e176c1");
}

TEST(ClassificaErrore, ConversioneDiRigaECifraturaIlRestoDatabase) {
  EXPECT_EQ(classifica_errore(ErroreSqlite::conversione_riga("Stato sconosciuto: x"), "ctx"),
            StorageError::cifratura("ctx: Stato sconosciuto: x"));
  EXPECT_EQ(classifica_errore(ErroreSqlite::sqlite("database is locked"), "ctx"),
            StorageError::database("ctx: database is locked"));
}

}  // namespace
}  // namespace mirvessa::storage
