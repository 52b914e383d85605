/*
 * Exercises the user vocabulary as StorageState loads and saves it, and DictionarySet as it
 * collects dictionaries and scans text with them. The storage test is one sequence on one file:
 * nothing saved, saved, saved again, then overwritten with plain text, so its steps depend on
 * their order. The scan test compares findings as pairs of matched text and byte offset.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "desktop/stati.h"
#include "pacchetti_di_prova.h"
#include "storage/preferenze.h"
#include "vocabolario_prova.h"

namespace mirvessa::desktop {
namespace {

using dictionaries::prova::caricato_di_prova;
using prova::voce;

// (value, start) of each finding, for compact comparisons.
std::vector<std::pair<std::string, std::size_t>> valori(const std::vector<DetectedEntity>& trovate) {
  std::vector<std::pair<std::string, std::size_t>> risultato;
  for (const DetectedEntity& entita : trovate) risultato.emplace_back(entita.original_value, entita.start);
  return risultato;
}

TEST(Vocabolario, DaStorageState) {
  {
    StorageState senza_dati(OrigineDati{});
    EXPECT_EQ(senza_dati.vocabolario().error(), "Chiave locale non disponibile.");
  }
  prova::DatiDiProva dati;
  StorageState storage(dati.origine());
  // Stops the test here, because the key is dereferenced below.
  ASSERT_NE(storage.key(), nullptr);
  auto vuoto = storage.vocabolario();
  ASSERT_TRUE(vuoto) << vuoto.error();
  // With nothing saved yet, loading succeeds with a default vocabulary; only a missing key or an
  // unreadable file is an error.
  EXPECT_EQ(*vuoto, Vocabolario{});
  EXPECT_EQ(vuoto->schema_version, 1u);

  Vocabolario salvato;
  salvato.voci = {voce("a", "Mario")};
  // Saved without going through salva_vocabolario, so loading is checked apart from the state's
  // own writer.
  ASSERT_TRUE(storage::preferenze::salva_json(*storage.vocabulary_path(), *storage.key(), salvato));
  EXPECT_EQ(storage.vocabolario(), salvato);

  // Written back through the state, read back the same.
  salvato.voci.push_back(voce("b", "Rossi"));
  ASSERT_TRUE(storage.salva_vocabolario(salvato));
  EXPECT_EQ(storage.vocabolario(), salvato);

  // The temporary stream closes at the end of this statement, so the text is on file before the
  // next read.
  std::ofstream(*storage.vocabulary_path(), std::ios::trunc) << "non cifrato";
  EXPECT_EQ(storage.vocabolario().error(),
            "Preferenze corrotte o manomesse: Formato del file non riconosciuto");
  {
    StorageState senza_dati(OrigineDati{});
    EXPECT_EQ(senza_dati.salva_vocabolario(salvato).error(), "Chiave locale non disponibile.");
  }
}

TEST(DictionarySet, OrdineDoppioniEScan) {
  DictionarySet insieme;
  ASSERT_TRUE(
      insieme.aggiungi(caricato_di_prova("medici", {{R"(Dott\. Neri)", EntityCategory::Medico}}).second));
  ASSERT_TRUE(insieme.aggiungi(
      caricato_di_prova("farmaci", {{"Aspirina", EntityCategory::Farmaco}, {"Neri", EntityCategory::Cognome}})
          .second));
  // Refused for its id alone: its entry differs from that of the first "medici".
  const auto doppione =
      insieme.aggiungi(caricato_di_prova("medici", {{"Aspirina", EntityCategory::Medico}}).second);
  ASSERT_FALSE(doppione);
  EXPECT_EQ(doppione.error().testo(), "il dizionario 'medici' è stato caricato due volte");
  // "medici" was added first, yet "farmaci" is listed first: the order is not that of insertion.
  EXPECT_EQ(insieme.ids(), (std::vector<std::string_view>{"farmaci", "medici"}));

  // "Neri" alone would start at 9, inside "Dott. Neri" at [3, 13), so it gives no finding of its
  // own.
  const auto trovate = insieme.scan("Il Dott. Neri prescrive aspirina.");
  // The longer "Dott. Neri" wins over the earlier dictionary's "Neri"; letter case does not count.
  EXPECT_EQ(valori(trovate),
            (std::vector<std::pair<std::string, std::size_t>>{{"Dott. Neri", 3}, {"aspirina", 24}}));
  EXPECT_EQ(trovate[0].category, EntityCategory::Medico);
  EXPECT_EQ(trovate[1].source, DetectionSource::Dictionary);
  EXPECT_TRUE(DictionarySet().scan("Aspirina").empty());
}

}  // namespace
}  // namespace mirvessa::desktop
