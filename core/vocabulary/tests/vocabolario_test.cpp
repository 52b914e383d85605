/*
 * Checks the vocabulary from two sides: its JSON form and its edits. `leggi` and `leggi_nuova`
 * parse a text and convert it, turning a failure into a plain string that cases can compare. The
 * reading tests start from one complete entry, `VOCE_COMPLETA`, and cut, insert or replace pieces
 * of it. The edit tests work on a small vocabulary and compare it with an untouched copy, so that
 * a refused edit is shown to change nothing. Messages are compared word for word, so rewording one
 * means changing the cases here.
 */
#include "vocabulary/vocabolario.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "voce_prova.h"

namespace mirvessa::vocabulary {
namespace {

using prova::voce;

// Two stages can fail: the parsing of the text, then the conversion to the type. For the second
// only `causa()` is kept, which is the part the cases compare. The value is moved out because the
// returned `expected` has another error type.
std::expected<Vocabolario, std::string> leggi(std::string_view testo) {
  auto valore = json::analizza(testo);
  if (!valore) return std::unexpected(valore.error().testo());
  auto letto = json::leggi<Vocabolario>(*valore);
  if (!letto) return std::unexpected(letto.error().causa());
  return std::move(*letto);
}

// Same two stages as `leggi`, for the form of an entry that has no id, dates or counter yet.
std::expected<NuovaVoce, std::string> leggi_nuova(std::string_view testo) {
  auto valore = json::analizza(testo);
  if (!valore) return std::unexpected(valore.error().testo());
  auto letta = json::leggi<NuovaVoce>(*valore);
  if (!letta) return std::unexpected(letta.error().causa());
  return std::move(*letta);
}

// The base text of the reading tests. Keys stand in the order in which they are written back,
// without spaces, because the round trip compares bytes. Other tests edit it by searching for
// exact pieces such as "-3" or "note":"nota", so a changed value here must be changed there too,
// and a piece searched for must first occur at the place meant.
constexpr std::string_view VOCE_COMPLETA =
    R"({"id":"v1","termine":"Mario","alias":["M."],"categoria":"Cognome","lingua":"it","priorita":-3,)"
    R"("note":"nota","attivo":false,"creato_il":"a","modificato_il":"b","provenienza":"DaRevisione",)"
    R"("modalita":"Esatta","parola_intera":true,"rilevamenti":18446744073709551615})";

TEST(Vocabolario, FormaJsonAndataERitorno) {
  // 4294967295 is the largest 32-bit unsigned value, and the counter in the entry,
  // 18446744073709551615, the largest 64-bit one: both must survive without rounding or wrapping.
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
  // Byte equality also fixes key order, compact writing and enum values written by name.
  EXPECT_EQ(json::testo_json(*letto), testo);

  // The array form, and a note that is absent or null.
  auto in_array = leggi(R"({"schema_version":1,"voci":[["v2","Rosa",[],"Nome","it",0,null,true,"a","b",)"
                        R"("Manuale","Normalizzata",false,0]]})");
  ASSERT_TRUE(in_array) << in_array.error();
  // A null note reads as no value and is written back as null, not left out.
  EXPECT_EQ(in_array->voci[0].note, std::nullopt);
  EXPECT_EQ(
      json::testo_json(in_array->voci[0]),
      R"({"id":"v2","termine":"Rosa","alias":[],"categoria":"Nome","lingua":"it","priorita":0,"note":null,)"
      R"("attivo":true,"creato_il":"a","modificato_il":"b","provenienza":"Manuale","modalita":"Normalizzata",)"
      R"("parola_intera":false,"rilevamenti":0})");
  std::string senza_note(VOCE_COMPLETA);
  // The trailing comma is erased with the key, so the rest stays valid JSON.
  senza_note.erase(senza_note.find(R"("note":"nota",)"), std::string_view(R"("note":"nota",)").size());
  auto assente = leggi(R"({"schema_version":1,"voci":[)" + senza_note + "]}");
  ASSERT_TRUE(assente) << assente.error();
  EXPECT_EQ(assente->voci[0].note, std::nullopt);

  // A key that is not a field is skipped.
  std::string con_altro(VOCE_COMPLETA);
  // Position 1 is just after the opening brace. The value is an object holding an array, so
  // skipping has to pass over nested values as well.
  con_altro.insert(1, R"("altro":{"x":[1]},)");
  auto altro = leggi(R"({"schema_version":4294967295,"voci":[)" + con_altro + "]}");
  ASSERT_TRUE(altro) << altro.error();
  // Comparing whole vocabularies shows that the extra key left no trace in any field; the schema
  // version is therefore the same as in the first text.
  EXPECT_EQ(*altro, *letto);
}

TEST(Vocabolario, LetturaRifiutata) {
  struct Caso {
    std::string voce;  // replaces the entry of a valid vocabulary
    std::string errore;
  };
  // Returns a copy of the base entry with the first occurrence of `da` replaced. If `da` does not
  // occur, `find` gives npos and `replace` throws, so an outdated piece fails the test instead of
  // passing unnoticed.
  const auto cambia = [](std::string_view da, std::string_view a) {
    std::string testo(VOCE_COMPLETA);
    testo.replace(testo.find(da), da.size(), a);
    return testo;
  };
  // Numbers sit one step outside their range: 2147483648 and -2147483649 for the signed 32-bit
  // priority, -1 for the unsigned counter. Replacing the counter with an unknown key reports the
  // missing field, since the unknown one is skipped. Enums are accepted only as strings, neither
  // as a number nor as an object. In array form the count must match exactly, so 15 elements for
  // 14 fields are refused.
  const Caso casi[] = {
      {cambia(R"("termine":"Mario",)", ""), "missing field `termine`"},
      {cambia(R"("rilevamenti":18446744073709551615)", R"("altro":0)"), "missing field `rilevamenti`"},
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
    // Has to stop the test here, because `error()` may only be read when there is no value.
    ASSERT_FALSE(letto) << caso.voce;
    EXPECT_EQ(letto.error(), caso.errore) << caso.voce;
  }
  // The same rules hold for the outer object: a required field, an unsigned 32-bit range and a
  // fixed length in array form.
  EXPECT_EQ(leggi(R"({"voci":[]})").error(), "missing field `schema_version`");
  EXPECT_EQ(leggi(R"({"schema_version":-1,"voci":[]})").error(), "invalid value: integer, expected u32");
  EXPECT_EQ(leggi(R"([1,[],3])").error(), "invalid length 3, expected struct Vocabolario with 2 elements");
}

TEST(NuovaVoce, Lettura) {
  constexpr std::string_view OGGETTO =
      R"({"termine":"Progetto Aurora","alias":["Aurora"],"categoria":"Azienda","lingua":"it",)"
      R"("priorita":-1,"parola_intera":true,"provenienza":"ImportCsv"})";
  auto letta = leggi_nuova(OGGETTO);
  ASSERT_TRUE(letta) << letta.error();
  // The text above has no note at all; it is read as no value and then written as null in its
  // place between priority and whole word.
  EXPECT_EQ(letta->note, std::nullopt);
  EXPECT_EQ(json::testo_json(*letta),
            R"({"termine":"Progetto Aurora","alias":["Aurora"],"categoria":"Azienda","lingua":"it",)"
            R"("priorita":-1,"note":null,"parola_intera":true,"provenienza":"ImportCsv"})");
  auto in_array = leggi_nuova(R"(["Progetto Aurora",["Aurora"],"Azienda","it",-1,null,true,"ImportCsv"])");
  ASSERT_TRUE(in_array) << in_array.error();
  // Object and array forms must give equal entries; in the array the note cannot be left out, so
  // null holds its place.
  EXPECT_EQ(*in_array, *letta);
  auto con_nota = leggi_nuova(R"(["x",[],"Nome","it",0,"una nota",false,"Manuale"])");
  ASSERT_TRUE(con_nota) << con_nota.error();
  EXPECT_EQ(con_nota->note, "una nota");

  struct Caso {
    std::string testo;
    std::string errore;
  };
  // The first case lacks the note as well, but only `parola_intera` is reported, because the note
  // is optional. Lengths 7 and 9 stand on either side of the 8 expected. A repeated key is
  // reported even though other required fields are missing too.
  const Caso casi[] = {
      {R"({"termine":"x","alias":[],"categoria":"Nome","lingua":"it","priorita":0,"provenienza":"Manuale"})",
       "missing field `parola_intera`"},
      {R"(["x",[],"Nome","it",0,null,false])", "invalid length 7, expected struct NuovaVoce with 8 elements"},
      {R"(["x",[],"Nome","it",0,null,false,"Manuale",1])",
       "invalid length 9, expected struct NuovaVoce with 8 elements"},
      {R"(["x",[],"Nome","it",2147483648,null,false,"Manuale"])", "invalid value: integer, expected i32"},
      {R"(["x",[],"Nome","it",0,null,false,"Altro"])",
       "unknown variant `Altro`, expected one of `Manuale`, `ImportTxt`, `ImportCsv`, `ImportDocx`, "
       "`DaRevisione`"},
      {R"({"termine":"x","termine":"y"})", "duplicate field `termine`"},
      {R"("x")", "invalid type: string, expected struct NuovaVoce"},
  };
  for (const Caso& caso : casi) {
    auto letta_male = leggi_nuova(caso.testo);
    ASSERT_FALSE(letta_male) << caso.testo;
    EXPECT_EQ(letta_male.error(), caso.errore) << caso.testo;
  }
}

TEST(Vocabolario, Aggiungi) {
  struct Caso {
    const char* nome;
    VoceVocabolario nuova;
    std::string errore;  // empty: accepted
  };
  // Duplicates are found on the normalised form, so case, accents, double spaces and the
  // typographic apostrophe make no difference. The message names the stored term as it was
  // written: "NICCOLO" meets the alias "Niccolò" and is answered with 'Carla Verdi'.
  const Caso casi[] = {
      {"spazi soltanto", voce("n", " \t\u00A0 "), "il termine non può essere vuoto"},
      {"vuoto", voce("n", ""), "il termine non può essere vuoto"},
      {"alias di un'altra voce", voce("n", "NICCOLO"),
       "il termine 'Carla Verdi' è già presente nel vocabolario"},
      {"spazi doppi", voce("n", "Paolo  Neri"), "il termine 'paolo neri' è già presente nel vocabolario"},
      {"apostrofo tipografico", voce("n", "L’Aquila"),
       "il termine 'l'aquila' è già presente nel vocabolario"},
      // Only the new term is checked: its alias may be another entry's term.
      {"alias uguale a un termine", voce("n", "Mario", EntityCategory::Nome, {"Carla Verdi"}), ""},
      {"nuovo", voce("n", "Giulia"), ""},
  };
  for (const Caso& caso : casi) {
    Vocabolario vocabolario;
    vocabolario.voci = {voce("a", "Carla Verdi", EntityCategory::NomeCompleto, {"Niccolò"}),
                        voce("b", "paolo neri"), voce("c", "l'aquila", EntityCategory::Citta)};
    // Taken before the call, so that a refused addition can be compared with the complete earlier
    // state.
    const Vocabolario prima = vocabolario;
    const auto esito = vocabolario.aggiungi(caso.nuova);
    if (caso.errore.empty()) {
      ASSERT_TRUE(esito) << caso.nome << ": " << esito.error().testo();
      // Three entries to begin with, so an accepted one makes four and must be the last.
      ASSERT_EQ(vocabolario.voci.size(), 4u) << caso.nome;
      EXPECT_EQ(vocabolario.voci.back(), caso.nuova) << caso.nome;
    } else {
      ASSERT_FALSE(esito) << caso.nome;
      EXPECT_EQ(esito.error().testo(), caso.errore) << caso.nome;
      EXPECT_EQ(vocabolario, prima) << caso.nome;
    }
  }
}

TEST(Vocabolario, ModificaEliminaAttiva) {
  Vocabolario vocabolario;
  vocabolario.voci = {voce("a", "Carla Verdi", EntityCategory::NomeCompleto, {"Niccolò"}), voce("b", "Neri"),
                      voce("c", "Rossi")};
  struct Caso {
    const char* id;
    std::string termine;
    std::string errore;  // empty: accepted
  };
  // The first case has an empty term as well as an unknown id, and the id decides the message.
  // "carla  VERDI" normalises to the entry's own term and is accepted, whereas "ROSSI" meets
  // another entry.
  const Caso casi[] = {
      {"zz", "", "voce con id 'zz' non trovata"},  // the id is looked for first
      {"b", "  ", "il termine non può essere vuoto"},
      {"b", "niccolo", "il termine 'Carla Verdi' è già presente nel vocabolario"},
      {"b", "ROSSI", "il termine 'Rossi' è già presente nel vocabolario"},
      {"a", "carla  VERDI", ""},  // its own term
      {"b", "Bianchi", ""},
  };
  for (const Caso& caso : casi) {
    // Each case starts from a fresh copy, so an accepted change does not affect the cases after
    // it.
    Vocabolario copia = vocabolario;
    // This id must not reach the vocabulary. The fields set below it would reveal a replacement
    // that copies only the term.
    VoceVocabolario nuova = voce("ignorato", caso.termine);
    nuova.creato_il = "2020-01-01T00:00:00Z";
    nuova.rilevamenti = 7;
    nuova.attivo = false;
    const auto esito = copia.modifica(caso.id, nuova);
    if (!caso.errore.empty()) {
      ASSERT_FALSE(esito) << caso.id << " " << caso.termine;
      EXPECT_EQ(esito.error().testo(), caso.errore);
      EXPECT_EQ(copia, vocabolario);
      continue;
    }
    ASSERT_TRUE(esito) << esito.error().testo();
    // The expected entry is the one passed in, except for the id, which must be the one asked for.
    nuova.id = caso.id;
    // The accepted cases use only "a" and "b", which stand at positions 0 and 1.
    const std::size_t posto = caso.id[0] == 'a' ? 0 : 1;
    EXPECT_EQ(copia.voci[posto], nuova);  // in place, nothing of the old entry left
    EXPECT_EQ(copia.voci.size(), 3u);
  }

  Vocabolario copia = vocabolario;
  // Ids are compared exactly, unlike terms: "B" does not find "b".
  EXPECT_EQ(copia.elimina("B").error().testo(), "voce con id 'B' non trovata");
  ASSERT_TRUE(copia.elimina("b"));
  ASSERT_EQ(copia.voci.size(), 2u);
  // Removing the second of three entries moves "c" from position 2 to 1.
  EXPECT_EQ(copia.voci[1].id, "c");

  copia = vocabolario;
  EXPECT_EQ(copia.imposta_attivo("zz", false).error(), VocabolarioError::voce_non_trovata("zz"));
  ASSERT_TRUE(copia.imposta_attivo("b", false));
  // Switching an entry off leaves its modification date alone; a caller that wants a new one must
  // set it.
  EXPECT_EQ(copia.voci[1].modificato_il, vocabolario.voci[1].modificato_il);
  const auto attive = copia.attive();
  // The active entries come in vocabulary order, with "b" skipped.
  ASSERT_EQ(attive.size(), 2u);
  EXPECT_EQ(attive[0].get().id, "a");
  EXPECT_EQ(attive[1].get().id, "c");
  // Putting back this one flag makes the copy equal to the original again, which proves that
  // nothing else had changed.
  copia.voci[1].attivo = true;
  EXPECT_EQ(copia, vocabolario);
}

// The blank term error has a fixed text; the other three insert the detail given to them,
// unaltered.
TEST(VocabolarioError, Testi) {
  EXPECT_EQ(VocabolarioError::termine_vuoto().testo(), "il termine non può essere vuoto");
  EXPECT_EQ(VocabolarioError::termine_duplicato("Neri").testo(),
            "il termine 'Neri' è già presente nel vocabolario");
  EXPECT_EQ(VocabolarioError::voce_non_trovata("x").testo(), "voce con id 'x' non trovata");
  EXPECT_EQ(VocabolarioError::formato_non_valido("riga 3").testo(), "formato non valido: riga 3");
}

}  // namespace
}  // namespace mirvessa::vocabulary
