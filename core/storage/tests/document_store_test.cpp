/*
 * Exercises the document store against a real SQLite file: the round trip of documents, the form
 * of the encrypted columns, key binding, unreadable rows, physical damage and secret derivation.
 * Most tests act through the store and then look at the same file from outside it, with plain SQL
 * or byte comparison, so a wrong value on disk cannot hide behind a matching reader. The fixture's
 * key, path and open store are shared state: a test that swaps the key or path must do so before
 * reopening, and byte snapshots meant to prove that nothing was written are compared with the file
 * as a later step leaves it. Damage is always written in place, so restoring a saved snapshot over
 * the file makes it whole again.
 */
#include "storage/document_store.h"

#include <sys/stat.h>

#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "archivio_temporaneo.h"
#include "danni_file.h"
#include "storage/base64.h"

namespace mirvessa::storage {
namespace {

using prova::documento_completo;
using prova::documento_minimo;

// The order matters: colonne_cifrate() returns values in this order, so front() on its result is
// the encrypted name and index i pairs with the name at index i.
constexpr const char* COLONNE_CIFRATE[] = {
    "nome_cifrato",        "testo_originale_cifrato",    "testo_protetto_cifrato",
    "risposta_ai_cifrata", "testo_ripristinato_cifrato", "entita_cifrate",
    "mapping_cifrato",     "esito_leak_cifrato",
};

// Drops the value and keeps the error, so that operations returning different types can sit in one
// table or array of results.
template <typename T>
std::expected<void, StorageError> solo_esito(const std::expected<T, StorageError>& esito) {
  if (!esito) return std::unexpected(esito.error());
  return {};
}

class DocumentStoreTest : public prova::ArchivioTemporaneo {
 protected:
  // Reads the raw stored values, without decryption. The id is pasted into the SQL text, so it
  // must hold no single quote. EXPECT_EQ records a missing row without stopping, hence the empty
  // vector in place of front() on an empty result.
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
  // The largest unsigned value does not fit SQLite's signed 64-bit integer, so this checks that
  // the count survives the trip through the column unchanged.
  grande.num_pagine = std::numeric_limits<std::uint64_t>::max();
  grande.dizionari = {};
  grande.testo_originale = "";
  // All three stay in the same store after the loop; the checks below read "minimo" and "grande"
  // again.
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
  // Absent texts are NULL in the row, while an empty list and zero counts are written out as "[]"
  // and "0".
  const std::vector<std::optional<std::string>> attese = {"originale", "[]",         "0",
                                                          "0",         std::nullopt, std::nullopt};
  EXPECT_EQ(minimo.front(), attese);
  // An empty text is present, not absent.
  EXPECT_TRUE(archivio().carica("grande")->testo_originale.has_value());
}

TEST_F(DocumentStoreTest, UnNuovoSalvataggioSostituisceLaRigaIntera) {
  ASSERT_TRUE(archivio().salva(documento_completo("d1")).has_value());
  StoredDocument senza_risposta = documento_completo("d1");
  // The first save filled this column and the second has nothing for it. A save that wrote only
  // the fields present would leave the old answer readable in the row.
  senza_risposta.risposta_ai.reset();
  senza_risposta.stato = DocumentStatus::Archiviato;
  ASSERT_TRUE(archivio().salva(senza_risposta).has_value());

  EXPECT_EQ(righe("SELECT risposta_ai_cifrata FROM documento WHERE id = 'd1'").front().front(), std::nullopt);
  EXPECT_EQ(*archivio().carica("d1"), senza_risposta);
  // One document listed, so the second save took the place of the first row and did not add
  // another.
  EXPECT_EQ(archivio().elenca()->documenti.size(), 1u);
}

TEST_F(DocumentStoreTest, LeColonneCifrateHannoLaFormaCifrataESonoNuoveAOgniSalvataggio) {
  const StoredDocument documento = documento_completo("d1");
  ASSERT_TRUE(archivio().salva(documento).has_value());
  // Raw values of two saves of an identical document, kept to be compared column by column.
  const auto prima = colonne_cifrate("d1");
  ASSERT_TRUE(archivio().salva(documento).has_value());
  const auto dopo = colonne_cifrate("d1");

  // Two non-empty Base64 parts joined by a dot. The dot is not a Base64 character, so the place
  // where they split is unambiguous.
  const std::regex forma("^[A-Za-z0-9+/=]+\\.[A-Za-z0-9+/=]+$");
  ASSERT_EQ(prima.size(), std::size(COLONNE_CIFRATE));
  for (std::size_t i = 0; i < prima.size(); ++i) {
    SCOPED_TRACE(COLONNE_CIFRATE[i]);
    // Needs documento_completo() to fill every encrypted column: a NULL here would leave the form
    // unchecked.
    ASSERT_TRUE(prima[i].has_value());
    EXPECT_TRUE(std::regex_match(*prima[i], forma)) << *prima[i];
    EXPECT_EQ(prima[i]->find("Mario"), std::string::npos);
    // Text and key are the same in both saves, so equal values would mean that the encryption
    // repeats itself and reveals which fields did not change.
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

// Reading an unknown id is an error that names it, while deleting or renaming one succeeds and
// does nothing.
TEST_F(DocumentStoreTest, IdSconosciuti) {
  auto mancante = archivio().carica("x");
  ASSERT_FALSE(mancante.has_value());
  EXPECT_EQ(mancante.error().tipo(), StorageError::Tipo::NonTrovato);
  EXPECT_EQ(mancante.error().testo(), "Documento non trovato: x");

  ASSERT_TRUE(archivio().salva(documento_completo("d1")).has_value());
  // Whole rows are compared, encrypted values included, so even a re-encryption of the existing
  // document with the same text would show.
  const auto prima = righe("SELECT * FROM documento");
  EXPECT_TRUE(archivio().elimina("sconosciuto").has_value());
  EXPECT_TRUE(archivio().rinomina("sconosciuto", "Altro nome").has_value());
  EXPECT_EQ(righe("SELECT * FROM documento"), prima);
}

TEST_F(DocumentStoreTest, RinominaEdElimina) {
  StoredDocument documento = documento_completo("d1");
  ASSERT_TRUE(archivio().salva(documento).has_value());
  // The second document is the control: deleting "d1" must leave it loadable.
  ASSERT_TRUE(archivio().salva(documento_minimo("d2")).has_value());

  ASSERT_TRUE(archivio().rinomina("d1", "Nuovo nome di Giulia Bianchi").has_value());
  documento.nome = "Nuovo nome di Giulia Bianchi";
  EXPECT_EQ(*archivio().carica("d1"), documento);  // modificato_il included: left as it was
  EXPECT_EQ(colonne_cifrate("d1").front()->find("Giulia"), std::string::npos);

  ASSERT_TRUE(archivio().elimina("d1").has_value());
  EXPECT_EQ(archivio().carica("d1").error().tipo(), StorageError::Tipo::NonTrovato);
  EXPECT_TRUE(archivio().carica("d2").has_value());
}

// A row altered behind the store's back: opening it fails with its own error, the list leaves it
// out and names it, and the other documents list as before.
TEST_F(DocumentStoreTest, RigheIlleggibili) {
  struct Caso {
    // An UPDATE without its WHERE clause, which the loop adds so that only "d1" is altered and
    // "integro" stays readable.
    const char* alterazione;
    const char* dettaglio;  // after "<context>: "
    StorageError::Tipo tipo;
    // True where the message goes on after dettaglio with particulars that the test does not fix;
    // only the beginning is then compared.
    bool solo_inizio;
  };
  // The first two cases show that the status is matched exactly: a capital letter or one trailing
  // space is enough to make it unknown. The last two put a value of the wrong type in a column,
  // which counts as a database error and not as an encryption one.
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
  StoredDocument integro = documento_minimo("integro");
  integro.modificato_il = "2025-04-01T00:00:00Z";
  ASSERT_TRUE(archivio().salva(integro).has_value());
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.alterazione);
    const StoredDocument alterato = documento_completo("d1");
    // Saving "d1" again replaces the whole row, which undoes the alteration of the previous case;
    // without it the damages would pile up and an earlier one could be reported instead.
    ASSERT_TRUE(archivio().salva(alterato).has_value());
    sql(std::string(caso.alterazione) + " WHERE id = 'd1'");

    auto aperto = archivio().carica("d1");
    ASSERT_FALSE(aperto.has_value());
    EXPECT_EQ(aperto.error().tipo(), caso.tipo);
    const std::string atteso = std::string("lettura del documento: ") + caso.dettaglio;
    if (caso.solo_inizio) {
      EXPECT_TRUE(aperto.error().dettaglio().starts_with(atteso)) << aperto.error().testo();
    } else {
      EXPECT_EQ(aperto.error().dettaglio(), atteso);
    }
    EXPECT_EQ(aperto.error().testo().find("Mario"), std::string::npos);

    auto elenco = archivio().elenca();
    ASSERT_TRUE(elenco.has_value()) << elenco.error().testo();
    // The unreadable row must not make the listing fail or take the sound document with it.
    EXPECT_EQ(elenco->documenti, std::vector<StoredDocument>{integro});
    ASSERT_EQ(elenco->illeggibili.size(), 1u);
    const RigaIlleggibile& riga = elenco->illeggibili.front();
    EXPECT_EQ(riga.id, "d1");
    EXPECT_EQ(riga.modificato_il, alterato.modificato_il);
    // The same cause that opening it reports, without the context.
    EXPECT_EQ(aperto.error().dettaglio(), "lettura del documento: " + riga.causa);
    EXPECT_EQ(riga.causa.find("Mario"), std::string::npos);
  }
  // The full display text of the first case.
  ASSERT_TRUE(archivio().salva(documento_completo("d1")).has_value());
  // Without a WHERE clause this alters "integro" too, which does no harm here because only "d1" is
  // opened afterwards.
  sql("UPDATE documento SET stato = 'Protetto'");
  EXPECT_EQ(archivio().carica("d1").error().testo(),
            "Errore di cifratura: lettura del documento: Stato sconosciuto: Protetto");
}

// An id or a date that is not readable text still leaves a row the list can name.
TEST_F(DocumentStoreTest, UnaRigaSenzaIdentificativoLeggibile) {
  ASSERT_TRUE(archivio().salva(documento_minimo("d1")).has_value());
  // Both values become blobs, so neither can be read as text. The store holds a single row, so no
  // WHERE clause is needed.
  sql("UPDATE documento SET id = x'ff00', modificato_il = x'01'");
  auto elenco = archivio().elenca();
  ASSERT_TRUE(elenco.has_value());
  EXPECT_TRUE(elenco->documenti.empty());
  ASSERT_EQ(elenco->illeggibili.size(), 1u);
  // Empty strings stand for what could not be read; avviso_illeggibili() turns an empty id into
  // its own wording, as the next test shows.
  EXPECT_EQ(elenco->illeggibili.front().id, "");
  EXPECT_EQ(elenco->illeggibili.front().modificato_il, "");
}

TEST(AvvisoIlleggibili, UnaRigaCheNominaIDocumenti) {
  const RigaIlleggibile primo{"d1", "2025-03-01T10:00:00Z", "Errore di cifratura: Decrittazione fallita"};
  // With no id and no date, the notice uses a fixed phrase and leaves out both the quotes and the
  // date in brackets.
  const RigaIlleggibile senza_id{"", "", "tipo di colonna non valido INTEGER all'indice 0 (id)"};
  // Each line-break character becomes one space, so that the notice stays on a single line: "d\n2"
  // gives "d 2", and the "\r\n" after the date gives two spaces.
  const RigaIlleggibile a_capo{"d\n2", "2025-03-02\r\n", "Stato sconosciuto: x"};
  struct Caso {
    std::vector<RigaIlleggibile> righe;
    std::optional<std::string> atteso;
  };
  // No rows give no notice at all, one row gives the singular sentence, and more give the plural
  // with the count. At most five rows are spelled out: with 7, five are listed and the rest become
  // "e altri 2".
  const Caso casi[] = {
      {{}, std::nullopt},
      {{primo},
       "Un documento salvato non si legge e non compare nell'elenco: «d1» (modificato il "
       "2025-03-01T10:00:00Z): "
       "Errore di cifratura: Decrittazione fallita"},
      {{senza_id, a_capo},
       "2 documenti salvati non si leggono e non compaiono nell'elenco: un documento senza identificativo "
       "leggibile: tipo di colonna non valido INTEGER all'indice 0 (id); «d 2» (modificato il 2025-03-02  ): "
       "Stato sconosciuto: x"},
      {std::vector<RigaIlleggibile>(7, primo),
       "7 documenti salvati non si leggono e non compaiono nell'elenco: "
       "«d1» (modificato il 2025-03-01T10:00:00Z): Errore di cifratura: Decrittazione fallita; "
       "«d1» (modificato il 2025-03-01T10:00:00Z): Errore di cifratura: Decrittazione fallita; "
       "«d1» (modificato il 2025-03-01T10:00:00Z): Errore di cifratura: Decrittazione fallita; "
       "«d1» (modificato il 2025-03-01T10:00:00Z): Errore di cifratura: Decrittazione fallita; "
       "«d1» (modificato il 2025-03-01T10:00:00Z): Errore di cifratura: Decrittazione fallita; e altri 2"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(avviso_illeggibili(caso.righe), caso.atteso);
  }
}

// The store is bound to its key: another key is refused and changes nothing in the file; the
// right key opens it again with every document.
TEST_F(DocumentStoreTest, UnaChiaveDiversaERifiutata) {
  ASSERT_TRUE(archivio().salva(documento_completo("d1")).has_value());
  ASSERT_TRUE(archivio().salva(documento_minimo("d2")).has_value());
  // The store is closed before the snapshot, so the bytes compared later are those of a file at
  // rest.
  archivio_.reset();
  const std::string prima = prova::contenuto_di(percorso_);

  auto rifiutato = DocumentStore::apri(percorso_, crypto::generate_key());
  ASSERT_FALSE(rifiutato.has_value());
  EXPECT_EQ(rifiutato.error().tipo(), StorageError::Tipo::Cifratura);
  EXPECT_EQ(rifiutato.error().testo(),
            "Errore di cifratura: la chiave locale non corrisponde a quella dell'archivio dei documenti, che "
            "resta chiuso e non viene modificato. Ripristina la chiave con cui l'archivio è stato creato, "
            "oppure sposta altrove documenti.db per cominciarne uno nuovo");
  EXPECT_EQ(prova::contenuto_di(percorso_), prima);
  // SQLite keeps its rollback journal beside the database under this name; one left here would
  // mean that the refused opening had begun a write.
  EXPECT_FALSE(std::filesystem::exists(percorso_.string() + "-journal"));

  riapri();
  auto elenco = archivio().elenca();
  ASSERT_TRUE(elenco.has_value());
  EXPECT_EQ(elenco->documenti.size(), 2u);
  EXPECT_TRUE(elenco->illeggibili.empty());
  // The check value is in the settings in the encrypted form, never the known text in clear.
  const auto verifica = impostazione("verifica_chiave");
  ASSERT_TRUE(verifica.has_value());
  // Decrypting with the store's own key succeeds only if the value was encrypted under it, which a
  // text stored in clear would not pass.
  EXPECT_TRUE(archivio().decifra_stringa(*verifica).has_value());
}

// A store written before the check value existed is bound at its first open: with no documents
// to any key, otherwise to a key that opens the names of at least half of them.
TEST_F(DocumentStoreTest, LaPrimaAperturaDiUnArchivioSenzaVerifica) {
  // Copied because the loop assigns chiave_ again; both keys must stay the same through all the
  // cases.
  const crypto::Chiave chiave_a = chiave_;
  const crypto::Chiave chiave_b = crypto::generate_key();
  // A row made under another key, as the program saved it before the check existed.
  const auto riga_sotto = [&](const crypto::Chiave& chiave, const std::string& id) {
    std::string nome;
    {
      // A store encrypts with its own key, so a side store is opened under the wanted one, and the
      // inner block closes it before the row is inserted. Later cases reopen the same side file,
      // for example a0.db; that works because "a" ids always go with chiave_a and "b" ids with
      // chiave_b.
      auto altro = DocumentStore::apri(cartella_ / (id + ".db"), chiave);
      nome = altro->cifra_stringa("Mario Rossi");
    }
    // Inserted with plain SQL and not through salva(), so the row can carry a name under a key
    // that the main store does not use. The encrypted name is Base64 and a dot, so it cannot break
    // the quoting.
    sql("INSERT INTO documento (id, stato, creato_il, modificato_il, lingua_analisi, dizionari, num_pagine, "
        "pagine_stimate, nome_cifrato) VALUES ('" +
        id +
        "', 'originale', '2025-01-01T00:00:00Z', "
        "'2025-01-01T00:00:00Z', 'it', '[]', 0, 0, '" +
        nome + "')");
  };
  struct Caso {
    // Label shown by SCOPED_TRACE; the two counts below say how many rows are written under each
    // key, and apre_con_a picks the key used to open.
    const char* nome;
    int sotto_a;
    int sotto_b;
    bool apre_con_a;
    bool accettata;
  };
  // The threshold is half of the rows: 2 of 3 is accepted, 1 of 3 refused, and 1 of 2 is just
  // enough. With no rows there is nothing to contradict the key, so it is accepted.
  const Caso casi[] = {
      {"vuoto, chiave qualsiasi", 0, 0, false, true},
      {"tutti sotto A, chiave A", 2, 0, true, true},
      {"tutti sotto A, chiave B", 2, 0, false, false},
      {"misti, chiave della maggioranza", 2, 1, true, true},
      {"misti, chiave della minoranza", 2, 1, false, false},
      {"pari, la prima chiave che apre", 1, 1, false, true},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    archivio_.reset();
    // Every case starts from a new file. Opening it under chiave_a creates the tables but also the
    // check value, which is then deleted to obtain a store that was never bound.
    std::filesystem::remove(percorso_);
    chiave_ = chiave_a;
    riapri();
    archivio_.reset();
    sql("DELETE FROM impostazione WHERE chiave = 'verifica_chiave'");
    for (int i = 0; i < caso.sotto_a; ++i) riga_sotto(chiave_a, "a" + std::to_string(i));
    for (int i = 0; i < caso.sotto_b; ++i) riga_sotto(chiave_b, "b" + std::to_string(i));
    // Taken after the rows are in place, so that a refusal can be shown to have changed nothing.
    const std::string prima = prova::contenuto_di(percorso_);

    const crypto::Chiave& usata = caso.apre_con_a ? chiave_a : chiave_b;
    auto aperto = DocumentStore::apri(percorso_, usata);
    ASSERT_EQ(aperto.has_value(), caso.accettata);
    if (!caso.accettata) {
      EXPECT_EQ(aperto.error().tipo(), StorageError::Tipo::Cifratura);
      EXPECT_EQ(prova::contenuto_di(percorso_), prima);
      // A refused key must not bind the store, or the right key would be locked out at the next
      // opening.
      EXPECT_FALSE(impostazione("verifica_chiave").has_value());
      continue;
    }
    auto elenco = aperto->elenca();
    ASSERT_TRUE(elenco.has_value());
    // Rows under the key in use are listed, the others are reported as unreadable. With 2 under A
    // and 1 under B, opening with A gives 2 documents and 1 unreadable row.
    EXPECT_EQ(elenco->documenti.size(),
              static_cast<std::size_t>(caso.apre_con_a ? caso.sotto_a : caso.sotto_b));
    EXPECT_EQ(elenco->illeggibili.size(),
              static_cast<std::size_t>(caso.apre_con_a ? caso.sotto_b : caso.sotto_a));
    // Bound now: the other key is refused from here on.
    EXPECT_TRUE(impostazione("verifica_chiave").has_value());
    // In the tie, B was accepted first and A is now refused, although A also opens half of the
    // names: once the check value exists, the rows are no longer counted.
    EXPECT_FALSE(DocumentStore::apri(percorso_, caso.apre_con_a ? chiave_b : chiave_a).has_value());
  }
}

// A file SQLite reports malformed: refused at opening when the damage is already there; found by
// the statement that meets it during the run, after which the store writes nothing more.
TEST_F(DocumentStoreTest, UnFileDanneggiato) {
  StoredDocument lungo = documento_completo("lungo");
  // Long enough to spill out of its table page into overflow pages; danneggia_trabocco() throws if
  // it finds none.
  lungo.testo_originale = std::string(20000, 'x');
  ASSERT_TRUE(archivio().salva(lungo).has_value());
  ASSERT_TRUE(archivio().salva(documento_minimo("breve")).has_value());
  // Read while the file is still sound. The number stays valid for the whole test, because each
  // round writes the same bytes back.
  const std::uint32_t radice = prova::pagina_radice(percorso_, "documento");
  archivio_.reset();
  const std::string sano = prova::contenuto_di(percorso_);

  const struct {
    const char* nome;
    // A plain function pointer gives both kinds of damage one signature; the overflow case finds
    // its own page and ignores the number.
    void (*danneggia)(const std::filesystem::path&, std::uint32_t);
  } danni[] = {
      {"pagina della tabella",
       [](const std::filesystem::path& p, std::uint32_t r) { prova::danneggia_pagina(p, r); }},
      {"pagina di trabocco",
       [](const std::filesystem::path& p, std::uint32_t) { prova::danneggia_trabocco(p); }},
  };
  for (const auto& danno : danni) {
    SCOPED_TRACE(danno.nome);
    // Writing from offset 0 replaces the content but does not shorten the file. This restores it
    // fully only because the damage changes bytes in place and leaves the length as it was.
    prova::sovrascrivi(percorso_, 0, sano);
    danno.danneggia(percorso_, radice);
    const std::string danneggiato = prova::contenuto_di(percorso_);
    auto aperto = DocumentStore::apri(percorso_, chiave_);
    ASSERT_FALSE(aperto.has_value());
    EXPECT_EQ(aperto.error().tipo(), StorageError::Tipo::Database);
    EXPECT_TRUE(aperto.error().testo().starts_with(
        "Errore nel database: l'archivio è danneggiato e non viene più usato in questa esecuzione, perché "
        "nulla vi sia scritto: "))
        << aperto.error().testo();
    // The cause added after the fixed sentence must not bring line breaks into the message.
    EXPECT_EQ(aperto.error().testo().find('\n'), std::string::npos);
    // Even the refused opening must leave the damaged file as it found it, so that a recovery can
    // start from the same bytes.
    EXPECT_EQ(prova::contenuto_di(percorso_), danneggiato);
  }

  // Damage that comes while the store is open, met first by a listing, by the retention (inside
  // a transaction that is then rolled back) or by a save: each time the store notes it and
  // writes nothing more.
  const struct {
    const char* nome;
    // The listing and the retention return values of their own and go through solo_esito();
    // salva() already has this type.
    std::expected<void, StorageError> (*opera)(DocumentStore&);
  } prime[] = {
      {"elenco", [](DocumentStore& store) { return solo_esito(store.elenca()); }},
      {"retention",
       [](DocumentStore& store) { return solo_esito(store.applica_retention(4'000'000'000, {})); }},
      {"salvataggio", [](DocumentStore& store) { return store.salva(documento_minimo("nuovo")); }},
  };
  for (const auto& prima : prime) {
    SCOPED_TRACE(prima.nome);
    prova::sovrascrivi(percorso_, 0, sano);
    riapri();
    EXPECT_FALSE(archivio().danno().has_value());
    // Done after riapri(), so the opening meets a sound file and opera is the first operation to
    // run into the damage.
    prova::danneggia_pagina(percorso_, radice);
    const auto fallita = prima.opera(archivio());
    ASSERT_FALSE(fallita.has_value());
    // The operation that finds the damage fails with its own message; the fixed sentence about the
    // archive appears in danno() and in what is refused afterwards.
    EXPECT_TRUE(fallita.error().testo().ends_with(": il file del database è danneggiato"))
        << fallita.error().testo();
    const auto danno = archivio().danno();
    ASSERT_TRUE(danno.has_value());
    EXPECT_EQ(
        danno->testo(),
        "Errore nel database: l'archivio è danneggiato e non viene più usato in questa esecuzione, perché "
        "nulla vi sia scritto: il file del database è danneggiato");
    const std::string danneggiato = prova::contenuto_di(percorso_);
    // Every write is tried once while the array is built, with the damage already noted. Each must
    // return exactly the noted error, whatever it would have done on a sound file.
    const std::expected<void, StorageError> scritture[] = {
        archivio().salva(documento_minimo("nuovo")),
        archivio().elimina("breve"),
        archivio().rinomina("breve", "x"),
        archivio().imposta_retention(Retention::mai()),
        solo_esito(archivio().imposta_politica_rilettura(PoliticaRilettura::QuandoServe)),
        solo_esito(archivio().applica_retention(0, {})),
    };
    for (const auto& scrittura : scritture) {
      ASSERT_FALSE(scrittura.has_value());
      EXPECT_EQ(scrittura.error(), *danno);
    }
    // Compared after all six attempts, so a single byte written by any of them fails the test.
    EXPECT_EQ(prova::contenuto_di(percorso_), danneggiato);
  }
  // The listing's own message, whole.
  prova::sovrascrivi(percorso_, 0, sano);
  riapri();
  prova::danneggia_pagina(percorso_, radice);
  EXPECT_EQ(archivio().elenca().error().testo(),
            "Errore nel database: lettura di una riga dell'elenco: il file del database è danneggiato");
}

TEST_F(DocumentStoreTest, ElencoDalPiuRecente) {
  auto vuoto = archivio().elenca();
  ASSERT_TRUE(vuoto.has_value());
  EXPECT_TRUE(vuoto->documenti.empty());

  // Saved from the oldest to the newest but expected the other way round, so a listing in order of
  // insertion would fail.
  StoredDocument vecchio = documento_completo("vecchio");
  vecchio.modificato_il = "2025-02-28T23:00:00Z";
  StoredDocument nuovo = documento_minimo("nuovo");
  nuovo.modificato_il = "2025-03-01T10:00:00Z";
  ASSERT_TRUE(archivio().salva(vecchio).has_value());
  ASSERT_TRUE(archivio().salva(nuovo).has_value());
  const std::vector<StoredDocument> attesi = {nuovo, vecchio};
  EXPECT_EQ(archivio().elenca()->documenti, attesi);
}

TEST_F(DocumentStoreTest, RiaprireNonCambiaLeRighe) {
  ASSERT_TRUE(archivio().salva(documento_completo("d1")).has_value());
  ASSERT_TRUE(archivio().salva(documento_minimo("d2")).has_value());
  // Encrypted values are compared as stored, so an opening that rewrote or re-encrypted rows would
  // be noticed. The ORDER BY keeps the two readings comparable.
  const auto prima = righe("SELECT * FROM documento ORDER BY id");
  riapri();
  EXPECT_EQ(righe("SELECT * FROM documento ORDER BY id"), prima);
  EXPECT_EQ(*archivio().carica("d1"), documento_completo("d1"));
}

TEST_F(DocumentStoreTest, IlFileNuovoELeggibileSoloDalProprietario) {
  struct stat informazioni {};
  ASSERT_EQ(::stat(percorso_.c_str(), &informazioni), 0);
  // The mask removes the file-type bits of st_mode; what remains must be exactly read and write
  // for the owner.
  EXPECT_EQ(informazioni.st_mode & 0777, 0600u);
}

TEST_F(DocumentStoreTest, AprireInUnaCartellaInesistenteFallisce) {
  // The folder "manca" is never created: opening creates a missing file but not a missing parent
  // directory.
  auto aperto = DocumentStore::apri(cartella_ / "manca" / "documenti.db", chiave_);
  ASSERT_FALSE(aperto.has_value());
  // rfind() with position 0 can match only at the start, so this is a prefix test; the rest of the
  // message is left free.
  EXPECT_EQ(aperto.error().testo().rfind("Errore nel database: Impossibile aprire il database: ", 0), 0u)
      << aperto.error().testo();
}

TEST_F(DocumentStoreTest, DecifraStringa) {
  const std::string valido = archivio().cifra_stringa("Mario Rossi");
  const std::size_t punto = valido.find('.');
  ASSERT_NE(punto, std::string::npos);
  std::string alterato = valido;
  // Swaps the first character after the dot for another valid Base64 one. Decoding still succeeds,
  // so the failure comes from the decryption itself.
  alterato[punto + 1] = alterato[punto + 1] == 'A' ? 'B' : 'A';
  // Eleven bytes in valid Base64, so the value gets past decoding and is stopped by the length
  // check.
  const std::string nonce_corto = codifica_base64(std::vector<std::uint8_t>(11, 7)) + valido.substr(punto);
  std::string di_altra_chiave;
  {
    // Same clear text under another key, in a file of its own, so that the key is the only reason
    // for the failure.
    DocumentStore altro = *DocumentStore::apri(cartella_ / "altro.db", crypto::generate_key());
    di_altra_chiave = altro.cifra_stringa("Mario Rossi");
  }

  struct Caso {
    std::string ingresso;
    std::string atteso;
    bool solo_inizio;
  };
  // Each input fails at a later step than a malformed one would: split, nonce decoding, nonce
  // length, ciphertext decoding, decryption, UTF-8. The split is at the first dot, so a second dot
  // ends up in the ciphertext part and is rejected there as bad Base64. The last input encrypts
  // and decrypts properly, and only then proves not to be UTF-8.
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
      // Something must follow the prefix, so that the message carries the actual cause.
      EXPECT_GT(esito.error().dettaglio().size(), caso.atteso.size());
    } else {
      EXPECT_EQ(esito.error().dettaglio(), caso.atteso);
    }
  }

  // An empty text encrypts to a value that has its dot and decrypts back to empty, unlike the
  // empty input refused above.
  for (const std::string testo : {"", "Mario Rossi", "perché è così? 🙂"}) {
    EXPECT_EQ(archivio().decifra_stringa(archivio().cifra_stringa(testo)).value(), testo);
  }
}

TEST_F(DocumentStoreTest, DerivaSegreto) {
  const crypto::Chiave primo = archivio().deriva_segreto("mirvessa attestazione v1");
  // The same label in the same store gives the same secret at each call, so it can be derived
  // again when needed instead of being saved; changing the label gives a different one.
  EXPECT_EQ(archivio().deriva_segreto("mirvessa attestazione v1"), primo);
  EXPECT_NE(archivio().deriva_segreto("mirvessa attestazione v2"), primo);

  // SHA-256 of the label followed by the key: label "abc", key of 32 zero bytes (in a store of its
  // own: this one is bound to the first key).
  chiave_ = crypto::Chiave{};
  percorso_ = cartella_ / "zeri.db";
  // Reopens with the key and path just assigned, so both must be set before this call.
  riapri();
  const crypto::Chiave segreto = archivio().deriva_segreto("abc");
  std::string esadecimale;
  // Two digits per byte, zero included: byte 1 must give "01", or the text would be shorter than
  // the 64 characters expected.
  for (const std::uint8_t byte : segreto) esadecimale += fmt::format("{:02x}", byte);
  EXPECT_EQ(esadecimale, "1b23f860db9bd9eccc26b36eaa3b6c223ef34539cdef01b240ad76ee45e176c1");
}

// A row that cannot be converted counts as an encryption error and a failure from SQLite as a
// database one; both keep the context in front of the cause.
TEST(ClassificaErrore, ConversioneDiRigaECifraturaIlRestoDatabase) {
  EXPECT_EQ(classifica_errore(ErroreSqlite::conversione_riga("Stato sconosciuto: x"), "ctx"),
            StorageError::cifratura("ctx: Stato sconosciuto: x"));
  EXPECT_EQ(classifica_errore(ErroreSqlite::sqlite("database is locked"), "ctx"),
            StorageError::database("ctx: database is locked"));
}

}  // namespace
}  // namespace mirvessa::storage
