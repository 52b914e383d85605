/*
 * Pins down what a scan of a text reports for a vocabulary: which entries match, which of several
 * overlapping matches wins, and which bytes of the original text a finding covers. Most tests are
 * tables of cases, each run on a vocabulary built for it from `voce`, with `con` setting the
 * matching options. `trovate` reduces findings to value and offsets where ids and categories do
 * not matter. The word boundary check is also tested by itself, on explicit offsets.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "vocabulary/vocabolario.h"
#include "voce_prova.h"

namespace mirvessa::vocabulary {
namespace {

using prova::voce;

// (value, start, end) of each finding.
using Trovata = std::tuple<std::string, std::size_t, std::size_t>;
// Keeps the order in which `scan` returns the findings, so the comparisons check order as well as
// content.
std::vector<Trovata> trovate(const Vocabolario& vocabolario, std::string_view testo) {
  std::vector<Trovata> risultato;
  for (const DetectedEntity& entita : vocabolario.scan(testo))
    risultato.emplace_back(entita.original_value, entita.start, entita.end);
  return risultato;
}

// Takes the entry by value and returns the changed copy, so the entry passed in by name stays
// usable for other cases.
VoceVocabolario con(VoceVocabolario v, ModalitaConfronto modalita, bool parola_intera = false,
                    std::int32_t priorita = 0) {
  v.modalita = modalita;
  v.parola_intera = parola_intera;
  v.priorita = priorita;
  return v;
}

TEST(Scan, IdOrdineECampi) {
  Vocabolario vocabolario;
  vocabolario.voci = {voce("A", "Carla Verdi", EntityCategory::NomeCompleto),
                      voce("B", "Neri", EntityCategory::Cognome)};
  const std::vector<DetectedEntity> risultato = vocabolario.scan("Neri e Carla Verdi");
  // ASSERT rather than EXPECT, because the elements are indexed below. Comparing the whole first
  // entity checks the fields that are the same for both findings too.
  ASSERT_EQ(risultato.size(), 2u);
  // The longer was accepted first, so it has k 0; the list is by start.
  EXPECT_EQ(risultato[0], (DetectedEntity{.id = "voc_B_1",
                                          .category = EntityCategory::Cognome,
                                          .original_value = "Neri",
                                          .start = 0,
                                          .end = 4,
                                          .source = DetectionSource::PersonalVocabulary,
                                          .confidence = ConfidenceLevel::High,
                                          .deterministically_validated = false,
                                          .review_status = ReviewStatus::Pending,
                                          .placeholder = std::nullopt}));
  EXPECT_EQ(risultato[1].id, "voc_A_0");
  EXPECT_EQ(risultato[1].category, EntityCategory::NomeCompleto);
  // Offsets are bytes: "Neri e " takes 7, and "Carla Verdi" 11 more, which gives 7 to 18.
  EXPECT_EQ(risultato[1].start, 7u);
  EXPECT_EQ(risultato[1].end, 18u);

  // A term found twice and nothing else: ids in text order.
  const std::vector<DetectedEntity> due = vocabolario.scan("Neri, Neri");
  // The numbering starts again at 0 with each call of `scan`.
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0].id, "voc_B_0");
  EXPECT_EQ(due[1].id, "voc_B_1");
}

// Matches compete in this order: longer first, then higher priority, then smaller id. A match that
// shares a byte with one already accepted is dropped.
TEST(Scan, Sovrapposizioni) {
  struct Caso {
    const char* nome;
    std::vector<VoceVocabolario> voci;
    std::string testo;
    std::vector<std::string> ids;  // of the findings, by start
  };
  // "Verdi" with priority 9 still loses to the longer "Carla Verdi". Ids compare by byte, so "B"
  // (0x42) comes before "a" (0x61). In "anana" the form "ana" fits at 0 to 3 and at 2 to 5; both
  // hold byte 2, so one finding is left. In "abcd" the ranges 0 to 2 and 2 to 4 only touch, and
  // both stay. The number in the id runs across entries, hence voc_a_0 and then voc_b_1.
  const Caso casi[] = {
      {"la lunghezza prima della priorità",
       {voce("a", "Carla Verdi"), con(voce("b", "Verdi"), ModalitaConfronto::Normalizzata, false, 9)},
       "Carla Verdi",
       {"voc_a_0"}},
      {"a parità di lunghezza la priorità più alta",
       {voce("a", "Verdi"), con(voce("b", "VERDI"), ModalitaConfronto::Normalizzata, false, 1)},
       "Verdi",
       {"voc_b_0"}},
      {"a parità di priorità l'id minore, byte per byte",
       {voce("b", "Verdi"), voce("a", "Verdi"), voce("B", "Verdi")},
       "Verdi",
       {"voc_B_0"}},
      {"occorrenze sovrapposte della stessa forma", {voce("a", "ana")}, "anana", {"voc_a_0"}},
      {"spazi che si toccano non si sovrappongono",
       {voce("a", "ab"), voce("b", "cd")},
       "abcd",
       {"voc_a_0", "voc_b_1"}},
      {"un alias uguale al termine dopo la normalizzazione",
       {voce("a", "Neri", EntityCategory::Nome, {"NERI", " neri "})},
       "Neri e neri",
       {"voc_a_0", "voc_a_1"}},
      {"voci inattive e forme vuote",
       {voce("a", "Neri", EntityCategory::Nome, {}, false),
        voce("b", "  ", EntityCategory::Nome, {"", " \t"})},
       "Neri   ",
       {}},
  };
  for (const Caso& caso : casi) {
    Vocabolario vocabolario;
    vocabolario.voci = caso.voci;
    std::vector<std::string> ids;
    for (const DetectedEntity& entita : vocabolario.scan(caso.testo)) ids.push_back(entita.id);
    EXPECT_EQ(ids, caso.ids) << caso.nome;
  }
  EXPECT_EQ(trovate(Vocabolario{}, "anana"), std::vector<Trovata>{});
}

// Exact mode compares the text as written; normalised mode ignores case, accents and the kind of
// white space, yet must report offsets in the original text.
TEST(Scan, ModalitaEParolaIntera) {
  struct Caso {
    VoceVocabolario voce;
    std::string testo;
    std::vector<Trovata> attese;
  };
  const VoceVocabolario esatta = con(voce("e", "Verdi"), ModalitaConfronto::Esatta);
  const VoceVocabolario normalizzata = con(voce("n", "verdi"), ModalitaConfronto::Normalizzata);
  const VoceVocabolario intera = con(voce("i", "Neri"), ModalitaConfronto::Normalizzata, true);
  const VoceVocabolario intera_esatta = con(voce("i", "Neri"), ModalitaConfronto::Esatta, true);
  // The spaces around the term are trimmed before matching, so it is found inside "Nerina" and in
  // a text without any spaces.
  const VoceVocabolario parziale = con(voce("p", " Neri "), ModalitaConfronto::Normalizzata, false);
  // Offsets count UTF-8 bytes: "è" takes two, so "Vèrdi" is 0 to 6 and the later "verdi" 9 to 14;
  // the typographic apostrophe takes three, so "L’Aquila" is 2 to 12. With whole words, a letter
  // or digit beside the match rejects it, accented letters included, while "_" and punctuation do
  // not. In "Nerina Neri" the rejected first match does not stop the search, which goes on to 7.
  const Caso casi[] = {
      {esatta, "Il sig. Verdi", {{"Verdi", 8, 13}}},
      {esatta, "VERDI", {}},
      {esatta, "Vèrdi", {}},
      {normalizzata, "VERDI", {{"VERDI", 0, 5}}},
      {normalizzata, "Vèrdi e verdi", {{"Vèrdi", 0, 6}, {"verdi", 9, 14}}},
      // The finding covers the text as written, its white-space run included.
      {con(voce("n", "carla verdi"), ModalitaConfronto::Normalizzata),
       "CARLA \n VERDI!",
       {{"CARLA \n VERDI", 0, 13}}},
      // The end of a match at the end of the normalised text is the end of the text.
      {normalizzata, "sig. VÈRDI", {{"VÈRDI", 5, 11}}},
      // Otherwise the end is the start of what follows the match, a white-space run included.
      {normalizzata, "sig. VERDI \t", {{"VERDI", 5, 10}}},
      {con(voce("n", "l'aquila"), ModalitaConfronto::Normalizzata), "a L’Aquila", {{"L’Aquila", 2, 12}}},
      // A match inside the expansion of one character maps to an empty span and is dropped.
      {con(voce("n", "i"), ModalitaConfronto::Normalizzata), "İ", {}},
      {intera, "Nerina", {}},
      {intera, "Neri2", {}},
      {intera, "Neri.", {{"Neri", 0, 4}}},
      {intera, "(Neri)", {{"Neri", 1, 5}}},
      {intera, "Neri_x", {{"Neri", 0, 4}}},
      {intera, "àNeri", {}},
      {intera_esatta, "Nerina Neri", {{"Neri", 7, 11}}},
      {parziale, "Nerina", {{"Neri", 0, 4}}},
      {parziale, "Neri", {{"Neri", 0, 4}}},
  };
  for (const Caso& caso : casi) {
    Vocabolario vocabolario;
    vocabolario.voci = {caso.voce};
    EXPECT_EQ(trovate(vocabolario, caso.testo), caso.attese) << caso.voce.termine << " in " << caso.testo;
  }
}

TEST(Scan, ConfiniDiParola) {
  struct Caso {
    std::string testo;
    std::size_t inizio;
    std::size_t fine;
    bool atteso;
  };
  // The edges of the text count as boundaries, so the empty range of an empty text is valid. The
  // neighbour before the match has to be read as a whole character: "é", "٣" and "²" take two
  // bytes each, which is why those ranges start at 2. Digits of other scripts and superscripts
  // block a match just as "2" does.
  const Caso casi[] = {
      {"Neri", 0, 4, true},   {"xNeri", 1, 5, false}, {"Neri2", 0, 4, false}, {"_Neri_", 1, 5, true},
      {"éNeri", 2, 6, false}, {"٣Neri", 2, 6, false}, {"²Neri", 2, 6, false}, {"", 0, 0, true},
  };
  for (const Caso& caso : casi)
    EXPECT_EQ(confini_di_parola_validi(caso.testo, caso.inizio, caso.fine), caso.atteso) << caso.testo;
}

}  // namespace
}  // namespace mirvessa::vocabulary
