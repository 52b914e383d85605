/*
 * Checks the replacement of findings by placeholders, both from scratch and as the continuation of
 * an earlier mapping. Findings are numbered from the end of the text, values already known get
 * their old placeholder back, and new entries are appended to the mapping in the order they were
 * numbered. The table at the end covers how the first number is derived from the old mapping and
 * which numbers are passed over because their names already occur.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pseudonymization/pseudonymize.h"

namespace mirvessa::pseudonymization {
namespace {

// The value is cut from the text itself, so here span and value agree; `end` is one past the last
// byte.
DetectedEntity finding(EntityCategory categoria, std::string_view testo, std::size_t start, std::size_t end) {
  DetectedEntity e;
  e.id = "t_0";
  e.category = categoria;
  e.start = start;
  e.end = end;
  e.original_value = std::string(testo.substr(start, end - start));
  return e;
}

// Every occurrence of `valore` in the text as a finding of `categoria`.
std::vector<DetectedEntity> occorrenze(EntityCategory categoria, std::string_view testo,
                                       std::string_view valore) {
  std::vector<DetectedEntity> risultato;
  for (std::size_t da = testo.find(valore); da != std::string_view::npos; da = testo.find(valore, da + 1)) {
    risultato.push_back(finding(categoria, testo, da, da + valore.size()));
  }
  return risultato;
}

// The last finding is numbered first, so Luigi Bianchi gets 1 and Carla Verdi 2. The mapping
// follows the numbering, not the order of the text.
TEST(Pseudonimizzazione, NumeratiDallaFineEMappingCompatto) {
  const std::string testo = "Carla Verdi e Luigi Bianchi";
  const std::vector<DetectedEntity> entita = {finding(EntityCategory::NomeCompleto, testo, 0, 11),
                                              finding(EntityCategory::NomeCompleto, testo, 14, 27)};
  const RisultatoPseudonimi risultato = pseudonymize(testo, entita);
  EXPECT_EQ(risultato.testo, "[PERSONA_2] e [PERSONA_1]");
  EXPECT_EQ(scrivi_json(risultato.mapping).value_or(""),
            R"({"mappings":[{"placeholder":"[PERSONA_1]","original_value":"Luigi Bianchi"},)"
            R"({"placeholder":"[PERSONA_2]","original_value":"Carla Verdi"}]})");
}

// Within one call a placeholder is reused only when both category and value match exactly.
TEST(Pseudonimizzazione, RiusoPerCategoriaEValore) {
  {
    const std::string testo = "Verdi, poi Verdi, infine Verdi.";
    const RisultatoPseudonimi risultato =
        pseudonymize(testo, occorrenze(EntityCategory::Cognome, testo, "Verdi"));
    EXPECT_EQ(risultato.testo, "[PERSONA_1], poi [PERSONA_1], infine [PERSONA_1].");
    EXPECT_EQ(risultato.mapping.mappings, (std::vector<MappingEntry>{{"[PERSONA_1]", "Verdi"}}));
  }
  {
    // Same label, different categories: two entries within one call.
    const std::string testo = "Verdi e Verdi";
    const std::vector<DetectedEntity> entita = {finding(EntityCategory::Cognome, testo, 0, 5),
                                                finding(EntityCategory::NomeCompleto, testo, 8, 13)};
    const RisultatoPseudonimi risultato = pseudonymize(testo, entita);
    EXPECT_EQ(risultato.testo, "[PERSONA_2] e [PERSONA_1]");
    EXPECT_EQ(risultato.mapping.mappings,
              (std::vector<MappingEntry>{{"[PERSONA_1]", "Verdi"}, {"[PERSONA_2]", "Verdi"}}));
  }
  {
    // Comparison of values is case-sensitive.
    const std::string testo = "Verdi VERDI";
    const std::vector<DetectedEntity> entita = {finding(EntityCategory::Cognome, testo, 0, 5),
                                                finding(EntityCategory::Cognome, testo, 6, 11)};
    EXPECT_EQ(pseudonymize(testo, entita).testo, "[PERSONA_2] [PERSONA_1]");
  }
}

TEST(Pseudonimizzazione, SenzaFindingTestoEMappingInvariati) {
  const EntityMapping passato{{{"[EMAIL_4]", "a@b.it"}}};
  // The passed mapping must come back even when there is nothing to replace, or a caller that
  // carries the result forward would lose its earlier entries.
  const RisultatoPseudonimi risultato = estendi_pseudonimi("nulla da fare", {}, passato);
  EXPECT_EQ(risultato.testo, "nulla da fare");
  EXPECT_EQ(risultato.mapping, passato);
}

TEST(Pseudonimizzazione, FindingSovrappostiPreparatiPrima) {
  // Overlapping findings are merged before replacement, so nothing is written twice.
  const std::string testo = "Scrivere a Carla Verdi oggi";
  const std::vector<DetectedEntity> entita = {finding(EntityCategory::Nome, testo, 11, 16),
                                              finding(EntityCategory::NomeCompleto, testo, 11, 22)};
  const RisultatoPseudonimi risultato = pseudonymize(testo, entita);
  // The wider span, 11 to 22, must win over 11 to 16; otherwise " Verdi" would stay readable after
  // the placeholder.
  EXPECT_EQ(risultato.testo, "Scrivere a [PERSONA_1] oggi");
  EXPECT_EQ(risultato.mapping.mappings, (std::vector<MappingEntry>{{"[PERSONA_1]", "Carla Verdi"}}));
}

// Each row continues from an earlier mapping, or from an empty one, and states both the text and
// the entries that must be added.
TEST(Pseudonimizzazione, ContinuazioneTabella) {
  struct Caso {
    const char* nome;
    // The highest readable number for a label sets where numbering goes on: 2 and 7 give 8, and +9
    // counts as 9 and gives 10. Numbers that are malformed, negative or 2^64 and above are
    // ignored, so a mapping with only such entries starts at 1.
    EntityMapping passato;
    // A candidate is passed over when its name without brackets occurs anywhere in the text, even
    // inside a longer word or number. PERSONA_12 therefore rules out 1 as well as 12, and
    // XPERSONA_1 rules out 1. PERSONA_02 does not contain PERSONA_2, so 2 stays free, and
    // FISCALE_2 does not block CODICE_FISCALE_2 because the full label must match.
    std::string testo;
    std::vector<std::pair<EntityCategory, std::string>> valori;  // each value's first occurrence
    std::string testo_atteso;
    // Listed in numbering order, from the end of the text: in the last row the e-mail comes before
    // the person.
    std::vector<MappingEntry> nuove_voci;
  };
  // In the first row Verdi is reused from the old mapping whatever its category, since an entry
  // holds only placeholder and value. Values already mapped block names too: "la PERSONA_2 di
  // prima" rules out 2, and Rossi gets 3. After 2^64 - 1 the counter wraps to 0; PERSONA_0 occurs
  // in PERSONA_05, so the next candidate, 1, is taken.
  const Caso casi[] = {
      {"riuso da mapping, anche con altra categoria",
       {{{"[PERSONA_3]", "Verdi"}}},
       "Verdi incontra Rossi",
       {{EntityCategory::Cognome, "Verdi"}, {EntityCategory::Cognome, "Rossi"}},
       "[PERSONA_3] incontra [PERSONA_4]",
       {{"[PERSONA_4]", "Rossi"}}},
      {"numerazione dopo il massimo",
       {{{"[PERSONA_2]", "A"}, {"[PERSONA_7]", "B"}, {"[PERSONA_x]", "C"}, {"PERSONA", "D"}}},
       "Rossi",
       {{EntityCategory::NomeCompleto, "Rossi"}},
       "[PERSONA_8]",
       {{"[PERSONA_8]", "Rossi"}}},
      {"segno + ammesso",
       {{{"[PERSONA_+9]", "A"}}},
       "Rossi",
       {{EntityCategory::Nome, "Rossi"}},
       "[PERSONA_10]",
       {{"[PERSONA_10]", "Rossi"}}},
      {"numeri fuori da 64 bit o malformati ignorati",
       {{{"[PERSONA_18446744073709551616]", "A"},
         {"[PERSONA_++3]", "B"},
         {"[PERSONA_-3]", "C"},
         {"[PERSONA_]", "D"}}},
       "Rossi",
       {{EntityCategory::Nome, "Rossi"}},
       "[PERSONA_1]",
       {{"[PERSONA_1]", "Rossi"}}},
      {"placeholder già presente nel testo",
       {},
       "Già protetto: [PERSONA_1]. Ora Rossi.",
       {{EntityCategory::Cognome, "Rossi"}},
       "Già protetto: [PERSONA_1]. Ora [PERSONA_2].",
       {{"[PERSONA_2]", "Rossi"}}},
      {"nome interno come sottostringa esclude anche i prefissi",
       {},
       "Vedi PERSONA_12 e Rossi",
       {{EntityCategory::Cognome, "Rossi"}},
       "Vedi PERSONA_12 e [PERSONA_2]",
       {{"[PERSONA_2]", "Rossi"}}},
      {"nome interno dentro una parola o con zeri davanti",
       {},
       "XPERSONA_1, PERSONA_02 e Rossi",
       {{EntityCategory::Cognome, "Rossi"}},
       "XPERSONA_1, PERSONA_02 e [PERSONA_2]",
       {{"[PERSONA_2]", "Rossi"}}},
      {"tutte le cifre dopo l'etichetta contano, anche oltre 64 bit",
       {},
       "PERSONA_1999999999999999999999999 e Rossi",
       {{EntityCategory::Cognome, "Rossi"}},
       "PERSONA_1999999999999999999999999 e [PERSONA_2]",
       {{"[PERSONA_2]", "Rossi"}}},
      {"etichetta con trattino basso",
       {},
       "CODICE_FISCALE_1 e FISCALE_2: RSSMRA80A01H501U",
       {{EntityCategory::CodiceFiscale, "RSSMRA80A01H501U"}},
       "CODICE_FISCALE_1 e FISCALE_2: [CODICE_FISCALE_2]",
       {{"[CODICE_FISCALE_2]", "RSSMRA80A01H501U"}}},
      {"un valore già mappato esclude i suoi nomi interni",
       {{{"[PERSONA_1]", "la PERSONA_2 di prima"}}},
       "Rossi",
       {{EntityCategory::Cognome, "Rossi"}},
       "[PERSONA_3]",
       {{"[PERSONA_3]", "Rossi"}}},
      {"il contatore oltre 64 bit riparte da zero",
       {{{"[PERSONA_18446744073709551615]", "A"}}},
       "PERSONA_05 e Rossi",
       {{EntityCategory::Cognome, "Rossi"}},
       "PERSONA_05 e [PERSONA_1]",
       {{"[PERSONA_1]", "Rossi"}}},
      {"etichette con contatori separati",
       {{{"[EMAIL_1]", "a@b.it"}}},
       "Rossi scrive a c@d.it",
       {{EntityCategory::Cognome, "Rossi"}, {EntityCategory::Email, "c@d.it"}},
       "[PERSONA_1] scrive a [EMAIL_2]",
       {{"[EMAIL_2]", "c@d.it"}, {"[PERSONA_1]", "Rossi"}}},
  };
  for (const Caso& caso : casi) {
    std::vector<DetectedEntity> entita;
    for (const auto& [categoria, valore] : caso.valori) {
      // Each listed value must occur in the row's text, since its position is used unchecked to
      // build the finding.
      const std::size_t da = caso.testo.find(valore);
      entita.push_back(finding(categoria, caso.testo, da, da + valore.size()));
    }
    const RisultatoPseudonimi risultato = estendi_pseudonimi(caso.testo, entita, caso.passato);
    EXPECT_EQ(risultato.testo, caso.testo_atteso) << caso.nome;
    // Old entries must stay first, unchanged and in their order, even those whose placeholders are
    // malformed.
    std::vector<MappingEntry> attese = caso.passato.mappings;
    attese.insert(attese.end(), caso.nuove_voci.begin(), caso.nuove_voci.end());
    EXPECT_EQ(risultato.mapping.mappings, attese) << caso.nome;
  }
}

}  // namespace
}  // namespace mirvessa::pseudonymization
