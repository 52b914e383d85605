#include "desktop/vocabolario.h"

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

std::expected<Vocabolario, std::string> leggi(std::string_view testo) {
  auto valore = json::analizza(testo);
  if (!valore) return std::unexpected(valore.error().testo());
  auto letto = Vocabolario::da_json(*valore);
  if (!letto) return std::unexpected(letto.error().causa());
  return std::move(*letto);
}

// (value, start) of each finding, for compact comparisons.
std::vector<std::pair<std::string, std::size_t>> valori(const std::vector<DetectedEntity>& trovate) {
  std::vector<std::pair<std::string, std::size_t>> risultato;
  for (const DetectedEntity& entita : trovate) risultato.emplace_back(entita.original_value, entita.start);
  return risultato;
}

constexpr std::string_view VOCE_COMPLETA =
    R"({"id":"v1","termine":"Mario","alias":["M."],"categoria":"Cognome","lingua":"it","priorita":-3,)"
    R"("note":"nota","attivo":false,"creato_il":"a","modificato_il":"b","provenienza":"DaRevisione",)"
    R"("modalita":"Esatta","parola_intera":true,"rilevamenti":18446744073709551615})";

TEST(Vocabolario, FormaJsonAndataERitorno) {
  const std::string testo =
      std::string(R"({"schema_version":4294967295,"voci":[)") + std::string(VOCE_COMPLETA) + "]}";
  auto letto = leggi(testo);
  ASSERT_TRUE(letto) << letto.error();
  ASSERT_EQ(letto->voci.size(), 1u);
  const VoceVocabolario& v = letto->voci[0];
  EXPECT_EQ(v.categoria, EntityCategory::Cognome);
  EXPECT_EQ(v.priorita, -3);
  EXPECT_EQ(v.provenienza, Provenienza::DaRevisione);
  EXPECT_EQ(v.modalita, ModalitaConfronto::Esatta);
  EXPECT_EQ(v.rilevamenti, 18446744073709551615u);
  EXPECT_EQ(json::scrivi(letto->a_json()), testo);

  // The array form, and a note that is absent or null.
  auto in_array = leggi(R"({"schema_version":1,"voci":[["v2","Rosa",[],"Nome","it",0,null,true,"a","b",)"
                        R"("Manuale","Normalizzata",false,0]]})");
  ASSERT_TRUE(in_array) << in_array.error();
  EXPECT_EQ(in_array->voci[0].note, std::nullopt);
  EXPECT_EQ(
      json::scrivi(in_array->voci[0].a_json()),
      R"({"id":"v2","termine":"Rosa","alias":[],"categoria":"Nome","lingua":"it","priorita":0,"note":null,)"
      R"("attivo":true,"creato_il":"a","modificato_il":"b","provenienza":"Manuale","modalita":"Normalizzata",)"
      R"("parola_intera":false,"rilevamenti":0})");
  std::string senza_note(VOCE_COMPLETA);
  senza_note.erase(senza_note.find(R"("note":"nota",)"), std::string_view(R"("note":"nota",)").size());
  auto assente = leggi(R"({"schema_version":1,"voci":[)" + senza_note + "]}");
  ASSERT_TRUE(assente) << assente.error();
  EXPECT_EQ(assente->voci[0].note, std::nullopt);
}

TEST(Vocabolario, LetturaRifiutata) {
  struct Caso {
    std::string voce;  // replaces the entry of a valid vocabulary
    std::string errore;
  };
  const auto cambia = [](std::string_view da, std::string_view a) {
    std::string testo(VOCE_COMPLETA);
    testo.replace(testo.find(da), da.size(), a);
    return testo;
  };
  const Caso casi[] = {
      {cambia(R"("termine":"Mario",)", ""), "missing field `termine`"},
      {cambia(R"("id":"v1")", R"("id":"v1","id":"v1")"), "duplicate field `id`"},
      {cambia("-3", "2147483648"), "invalid value: integer, expected i32"},
      {cambia("-3", "-2147483649"), "invalid value: integer, expected i32"},
      {cambia("18446744073709551615", "-1"), "invalid value: integer, expected u64"},
      {cambia(R"("DaRevisione")", R"("Altro")"),
       "unknown variant `Altro`, expected one of `Manuale`, `ImportTxt`, `ImportCsv`, `ImportDocx`, "
       "`DaRevisione`"},
      {cambia(R"("Esatta")", R"({"Esatta":null})"), "invalid type: map, expected variant identifier"},
      {cambia(R"("Cognome")", "3"), "invalid type: integer, expected variant identifier"},
      {cambia(R"("attivo":false)", R"("attivo":"no")"), "invalid type: string, expected a boolean"},
      {R"(["v2","Rosa",[],"Nome","it",0,null,true,"a","b","Manuale","Normalizzata",false,0,1])",
       "invalid length 15, expected struct VoceVocabolario with 14 elements"},
      {"7", "invalid type: integer, expected struct VoceVocabolario"},
  };
  for (const Caso& caso : casi) {
    auto letto = leggi(R"({"schema_version":1,"voci":[)" + caso.voce + "]}");
    ASSERT_FALSE(letto) << caso.voce;
    EXPECT_EQ(letto.error(), caso.errore) << caso.voce;
  }
  EXPECT_EQ(leggi(R"({"voci":[]})").error(), "missing field `schema_version`");
  EXPECT_EQ(leggi(R"({"schema_version":-1,"voci":[]})").error(), "invalid value: integer, expected u32");
  EXPECT_EQ(leggi(R"([1,[],3])").error(), "invalid length 3, expected struct Vocabolario with 2 elements");
}

TEST(Vocabolario, AttiveEScan) {
  Vocabolario vocabolario;
  vocabolario.voci = {
      voce("a", "Mario Rossi", EntityCategory::NomeCompleto, {"M. Rossi"}),
      voce("b", "Rossi", EntityCategory::Cognome, {}, /*attivo=*/false),
      voce("c", "Rossi Via", EntityCategory::Via),
      voce("d", "", EntityCategory::Nome, {"Acme"}),
  };
  const auto attive = vocabolario.attive();
  ASSERT_EQ(attive.size(), 3u);
  EXPECT_EQ(attive[0].get().id, "a");
  EXPECT_EQ(attive[2].get().id, "d");

  struct Caso {
    const char* testo;
    std::vector<std::pair<std::string, std::size_t>> attese;
  };
  const Caso casi[] = {
      // Leftmost first; "Rossi Via" overlaps the earlier "Mario Rossi"; the inactive "Rossi" is not searched.
      {"Mario Rossi Via Roma, M. Rossi. Rossi Via",
       {{"Mario Rossi", 0}, {"M. Rossi", 22}, {"Rossi Via", 32}}},
      // Case-sensitive; an empty term finds nothing, its alias does.
      {"mario rossi, ACME e Acme", {{"Acme", 20}}},
      {"", {}},
  };
  for (const Caso& caso : casi) EXPECT_EQ(valori(vocabolario.scan(caso.testo)), caso.attese) << caso.testo;

  const auto trovate = vocabolario.scan("Acme e Mario Rossi");
  ASSERT_EQ(trovate.size(), 2u);
  EXPECT_EQ(trovate[1].category, EntityCategory::NomeCompleto);
  EXPECT_EQ(trovate[1].source, DetectionSource::PersonalVocabulary);
  EXPECT_EQ(trovate[1].end, 18u);
  EXPECT_EQ(trovate[1].id, "voc_a_1");
}

TEST(Vocabolario, DaStorageState) {
  {
    StorageState senza_dati(OrigineDati{});
    EXPECT_EQ(senza_dati.vocabolario().error(), "Chiave locale non disponibile.");
  }
  prova::DatiDiProva dati;
  StorageState storage(dati.origine());
  ASSERT_NE(storage.key(), nullptr);
  auto vuoto = storage.vocabolario();
  ASSERT_TRUE(vuoto) << vuoto.error();
  EXPECT_EQ(*vuoto, Vocabolario{});
  EXPECT_EQ(vuoto->schema_version, 1u);

  Vocabolario salvato;
  salvato.voci = {voce("a", "Mario")};
  ASSERT_TRUE(storage::preferenze::salva_json(*storage.vocabulary_path(), *storage.key(), salvato));
  EXPECT_EQ(storage.vocabolario(), salvato);

  std::ofstream(*storage.vocabulary_path(), std::ios::trunc) << "non cifrato";
  EXPECT_EQ(storage.vocabolario().error(),
            "Preferenze corrotte o manomesse: Formato del file non riconosciuto");
}

TEST(DictionarySet, OrdineDoppioniEScan) {
  DictionarySet insieme;
  ASSERT_TRUE(
      insieme.aggiungi(caricato_di_prova("medici", {{R"(Dott\. Neri)", EntityCategory::Medico}}).second));
  ASSERT_TRUE(insieme.aggiungi(
      caricato_di_prova("farmaci", {{"Aspirina", EntityCategory::Farmaco}, {"Neri", EntityCategory::Cognome}})
          .second));
  const auto doppione =
      insieme.aggiungi(caricato_di_prova("medici", {{"Aspirina", EntityCategory::Medico}}).second);
  ASSERT_FALSE(doppione);
  EXPECT_EQ(doppione.error().testo(), "il dizionario 'medici' è stato caricato due volte");
  EXPECT_EQ(insieme.ids(), (std::vector<std::string_view>{"farmaci", "medici"}));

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
