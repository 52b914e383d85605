/*
 * Checks how names found by an external recogniser become findings, both through a whole detect
 * call and through the merge step alone. The provider tests start a fake script in place of the
 * real model and count its requests and starts, so a RiconoscitoreFinto has to be alive before
 * detect is called. Text with words in capitals is read twice, and unisci_seconda_passata joins
 * the second list into the first. That merge is tested by a table, by random lists against a slow
 * reference, and by a large input. Small span helpers convert between findings and the id and
 * bounds being compared.
 */
#include "detection/ner_provider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "riconoscitore_finto.h"

namespace mirvessa::detection {
namespace {

using namespace std::chrono_literals;
using namespace prova;

// One expected finding. Source and confidence are left out because verifica requires the same two
// values of each finding. Bounds are byte offsets, with fine one past the last byte.
struct Attesa {
  std::string id;
  EntityCategory categoria;
  std::string valore;
  std::size_t inizio;
  std::size_t fine;
};

// Compares by position, so the order of the findings is part of the expectation. The ASSERT lines
// leave only this helper, not the test that called it: after a failed size check no element is
// indexed, but the caller goes on to its next statement.
void verifica(const RisultatoNer& trovate, const std::vector<Attesa>& attese) {
  ASSERT_TRUE(trovate.has_value()) << trovate.error().debug();
  ASSERT_EQ(trovate->size(), attese.size());
  for (std::size_t i = 0; i < attese.size(); ++i) {
    const DetectedEntity& e = (*trovate)[i];
    EXPECT_EQ(e.id, attese[i].id);
    EXPECT_EQ(e.category, attese[i].categoria);
    EXPECT_EQ(e.original_value, attese[i].valore);
    EXPECT_EQ(e.start, attese[i].inizio);
    EXPECT_EQ(e.end, attese[i].fine);
    EXPECT_EQ(e.source, DetectionSource::GenericNer);
    EXPECT_EQ(e.confidence, ConfidenceLevel::Medium);
  }
}

// The same limite goes to the session and to the provider, so a test that shortens it shortens
// both. Without a session the provider gets a null pointer.
SpacySidecarProvider fornitore(bool con_sessione, std::chrono::nanoseconds limite = 10s) {
  auto sessione = con_sessione
                      ? std::make_shared<SessioneNer>(PYTHON, SCRIPT_FINTO, "xx_ent_wiki_sm", limite, 10s)
                      : nullptr;
  return SpacySidecarProvider(PYTHON, SCRIPT_FINTO, "xx_ent_wiki_sm", "MIT", true, sessione, limite);
}

TEST(SpacySidecarProvider, SenzaMaiuscoleUnaSolaPassata) {
  RiconoscitoreFinto finto;
  const SpacySidecarProvider provider = fornitore(true);
  verifica(provider.detect("Lucia Ferrari abita a Roma"),
           {{"ner_PERSONA_0", EntityCategory::NomeCompleto, "Lucia Ferrari", 0, 13},
            {"ner_CITTA_1", EntityCategory::Citta, "Roma", 22, 26}});
  // No word here is in capitals, so a second request would mean that the extra pass runs when it
  // has nothing to gain.
  EXPECT_EQ(finto.richieste(), 1u);
}

// With and without a session: the same two passes, through one process or one per pass.
TEST(SpacySidecarProvider, SecondaPassataSulleMaiuscole) {
  for (const bool con_sessione : {true, false}) {
    // Made anew for each setting, so that the counts of requests and starts below belong to one
    // setting.
    RiconoscitoreFinto finto;
    const SpacySidecarProvider provider = fornitore(con_sessione);
    // Roma is found by both passes with the same span, 22 to 26. On equal length the second pass
    // wins, which is why it carries ner_maiuscolo_1 and not an id of the ner_CITTA_ form.
    verifica(provider.detect("LUCIA FERRARI abita a Roma"),
             {{"ner_maiuscolo_0", EntityCategory::NomeCompleto, "LUCIA FERRARI", 0, 13},
              {"ner_maiuscolo_1", EntityCategory::Citta, "Roma", 22, 26}});
    // A surname first in capitals is read in the rewritten copy and kept whole; another mix of
    // capitals in the input is no name, whatever the rewritten copy looks like.
    verifica(provider.detect("FERRARI Lucia abita a Roma"),
             {{"ner_maiuscolo_0", EntityCategory::NomeCompleto, "FERRARI Lucia", 0, 13},
              {"ner_maiuscolo_1", EntityCategory::Citta, "Roma", 22, 26}});
    // The name is dropped but its index is not given to another: Roma stays number 1 and no
    // finding is numbered 0.
    verifica(provider.detect("Lucia FERRARI abita a Roma"),
             {{"ner_maiuscolo_1", EntityCategory::Citta, "Roma", 22, 26}});
    // Three texts, two passes each, make six requests. With a session one process serves them all;
    // without one each pass starts its own.
    EXPECT_EQ(finto.richieste(), 6u);
    EXPECT_EQ(finto.avvii().size(), con_sessione ? 1u : 6u);
  }
}

TEST(SpacySidecarProvider, ErroreDellaSecondaPassata) {
  RiconoscitoreFinto finto("lento_dal_secondo", "3");
  const SpacySidecarProvider provider = fornitore(true, 500ms);
  // The failure of one pass fails the whole call: the caller gets the timeout, not a list with the
  // findings of the first pass alone.
  const RisultatoNer trovate = provider.detect("LUCIA FERRARI abita a Roma");
  ASSERT_FALSE(trovate.has_value());
  EXPECT_EQ(trovate.error(), DetectionError::timeout());
}

TEST(SpacySidecarProvider, DisponibileSeLInterpreteEsiste) {
  EXPECT_TRUE(fornitore(false).is_available());
  // Only the interpreter path is wrong here. Availability turns false, while model, licence and
  // the distributable flag still come back as they were passed in.
  const SpacySidecarProvider mancante("/percorso/inesistente", SCRIPT_FINTO, "it_core_news_sm",
                                      "CC BY-NC-SA 3.0", false, nullptr);
  EXPECT_FALSE(mancante.is_available());
  EXPECT_EQ(mancante.model_id(), "it_core_news_sm");
  EXPECT_EQ(mancante.license(), "CC BY-NC-SA 3.0");
  EXPECT_FALSE(mancante.is_distributable());
}

// The part of a finding that the merge tests compare. The defaulted operator== covers all three
// fields, and comparing vectors of Span also checks their order.
struct Span {
  std::string id;
  std::size_t inizio;
  std::size_t fine;
  bool operator==(const Span&) const = default;
};

// All findings get the same category, so the expected results can depend on spans and order alone.
// original_value is not set here, which the value check in Tabella has to allow for.
std::vector<DetectedEntity> come_trovate(const std::vector<Span>& spans) {
  std::vector<DetectedEntity> trovate;
  for (const Span& span : spans) {
    DetectedEntity e;
    e.id = span.id;
    e.category = EntityCategory::Citta;
    e.start = span.inizio;
    e.end = span.fine;
    e.source = DetectionSource::GenericNer;
    trovate.push_back(std::move(e));
  }
  return trovate;
}

std::vector<Span> come_span(const std::vector<DetectedEntity>& trovate) {
  std::vector<Span> spans;
  for (const DetectedEntity& e : trovate) spans.push_back({e.id, e.start, e.end});
  return spans;
}

// Second-pass spans carry no id: the merge names them by their index.
std::vector<DetectedEntity> seconda_passata(const std::vector<std::pair<std::size_t, std::size_t>>& spans) {
  std::vector<Span> con_id;
  for (const auto& [inizio, fine] : spans) con_id.push_back({"", inizio, fine});
  return come_trovate(con_id);
}

TEST(UnisciSecondaPassata, Tabella) {
  // "città" takes bytes 30..36: 35 is inside its last letter.
  const std::string testo = "abcdefghijklmnopqrstuvwxyz0123città";
  // prima is the list already held, seconda the spans offered one after the other, atteso the list
  // after the merge: survivors in their old order, then the accepted new ones.
  struct Caso {
    const char* nome;
    std::vector<Span> prima;
    std::vector<std::pair<std::size_t, std::size_t>> seconda;
    std::vector<Span> atteso;
  };
  // A new span is taken or refused whole. With 0..10 and 5..8 held, 4..9 has length 5 and loses to
  // the first, so the shorter 5..8 stays too. In the case of skipped spans, 30..99 runs past the
  // 36 bytes, 30..35 cuts the last letter and 9..8 is reversed; 30..36 is the fourth offered and
  // so gets index 3.
  const Caso casi[] = {
      {"lontane", {{"a", 0, 4}}, {{10, 14}}, {{"a", 0, 4}, {"ner_maiuscolo_0", 10, 14}}},
      {"uguale: la nuova prende il posto e va in fondo",
       {{"a", 0, 5}, {"b", 8, 9}},
       {{0, 5}},
       {{"b", 8, 9}, {"ner_maiuscolo_0", 0, 5}}},
      {"una presente più lunga la batte", {{"a", 0, 10}}, {{2, 5}}, {{"a", 0, 10}}},
      {"più lunga: toglie tutte quelle che tocca dentro",
       {{"a", 0, 3}, {"b", 4, 6}, {"c", 8, 9}},
       {{2, 8}},
       {{"c", 8, 9}, {"ner_maiuscolo_0", 2, 8}}},
      {"a contatto non si sovrappongono", {{"a", 0, 5}}, {{5, 9}}, {{"a", 0, 5}, {"ner_maiuscolo_0", 5, 9}}},
      {"una aggiunta più lunga batte la seguente", {}, {{0, 10}, {2, 4}}, {{"ner_maiuscolo_0", 0, 10}}},
      {"una aggiunta più corta cede alla seguente", {}, {{2, 4}, {0, 10}}, {{"ner_maiuscolo_1", 0, 10}}},
      {"una aggiunta uguale cede alla seguente", {}, {{0, 4}, {0, 4}}, {{"ner_maiuscolo_1", 0, 4}}},
      {"le tenute restano nel loro ordine, anche fuori ordine di testo",
       {{"a", 20, 25}, {"b", 0, 5}, {"c", 10, 12}},
       {{0, 5}, {26, 28}},
       {{"a", 20, 25}, {"c", 10, 12}, {"ner_maiuscolo_0", 0, 5}, {"ner_maiuscolo_1", 26, 28}}},
      {"una vuota dentro è sovrapposta", {{"a", 3, 3}}, {{0, 5}}, {{"ner_maiuscolo_0", 0, 5}}},
      {"una vuota al bordo no",
       {{"a", 5, 5}, {"b", 0, 0}},
       {{0, 5}},
       {{"a", 5, 5}, {"b", 0, 0}, {"ner_maiuscolo_0", 0, 5}}},
      {"una nuova vuota dentro una presente cede", {{"a", 0, 5}}, {{3, 3}}, {{"a", 0, 5}}},
      {"una nuova vuota al bordo resta", {{"a", 0, 5}}, {{5, 5}}, {{"a", 0, 5}, {"ner_maiuscolo_0", 5, 5}}},
      {"due vuote nello stesso punto non si toccano",
       {},
       {{3, 3}, {3, 3}},
       {{"ner_maiuscolo_0", 3, 3}, {"ner_maiuscolo_1", 3, 3}}},
      {"prima passata sovrapposta: una più lunga tra quelle toccate batte",
       {{"a", 0, 10}, {"b", 5, 8}},
       {{4, 9}, {6, 7}},
       {{"a", 0, 10}, {"b", 5, 8}}},
      {"prima passata sovrapposta: tutte non più lunghe vanno",
       {{"a", 0, 4}, {"b", 2, 6}, {"c", 6, 7}},
       {{3, 9}},
       {{"ner_maiuscolo_0", 3, 9}}},
      {"fuori dal testo o dentro un carattere: saltata, il suo indice con lei",
       {{"a", 0, 2}},
       {{30, 99}, {30, 35}, {9, 8}, {30, 36}},
       {{"a", 0, 2}, {"ner_maiuscolo_3", 30, 36}}},
      {"una saltata non toglie nulla", {{"a", 30, 36}}, {{31, 35}}, {{"a", 30, 36}}},
  };
  for (const Caso& caso : casi) {
    std::vector<DetectedEntity> risultato = come_trovate(caso.prima);
    unisci_seconda_passata(testo, risultato, seconda_passata(caso.seconda));
    EXPECT_EQ(come_span(risultato), caso.atteso) << caso.nome;
    for (const DetectedEntity& e : risultato) {
      // Only the findings added by the merge are checked: they arrive without a value, so the
      // merge itself must have copied it from the text. Those of the first pass never had one set.
      if (e.id.starts_with("ner_maiuscolo_")) {
        EXPECT_EQ(e.original_value, testo.substr(e.start, e.end - e.start));
      }
    }
  }
}

// The merge's rules one finding at a time, as they read: the model the merge must agree with on
// lists in any order, overlapping, with empty spans.
std::vector<Span> unione_di_riferimento(std::size_t lunghezza_testo, std::vector<Span> prima,
                                        const std::vector<std::pair<std::size_t, std::size_t>>& seconda) {
  // Half-open spans: 0..5 and 5..9 only touch. An empty span overlaps when strictly inside
  // another, as 3..3 in 0..5, but not at its edge, and two empty ones at the same point do not
  // overlap.
  const auto sovrapposte = [](const Span& a, const Span& b) {
    return a.inizio < b.fine && b.inizio < a.fine;
  };
  for (std::size_t i = 0; i < seconda.size(); ++i) {
    const Span nuova{"ner_maiuscolo_" + std::to_string(i), seconda[i].first, seconda[i].second};
    // The index still advances for a skipped span. Only bounds are tested, which is enough because
    // the random test uses one-byte characters; on accented text this model would also need a
    // check for cut characters.
    if (nuova.fine > lunghezza_testo || nuova.inizio > nuova.fine) continue;
    // Only a strictly longer span refuses the new one; at equal length the new one wins. This is
    // decided before anything is erased, so a refused span removes nothing.
    const bool battuta = std::ranges::any_of(prima, [&](const Span& presente) {
      return sovrapposte(presente, nuova) && presente.fine - presente.inizio > nuova.fine - nuova.inizio;
    });
    if (battuta) continue;
    std::erase_if(prima, [&](const Span& presente) { return sovrapposte(presente, nuova); });
    // Joins the same list, so later spans of the second pass are compared with it too and may
    // replace it.
    prima.push_back(nuova);
  }
  return prima;
}

TEST(UnisciSecondaPassata, ComeLeRegoleSuListeQualsiasi) {
  const std::string testo(64, 'x');
  // The fixed seed makes the lists repeat from run to run, so the giro printed on failure points
  // to the same case again.
  std::mt19937 generatore(7);
  const auto numero = [&](std::size_t massimo) {
    return std::uniform_int_distribution<std::size_t>(0, massimo)(generatore);
  };
  const auto span_a_caso = [&] {
    // Starts reach 66 in a text of 64 bytes, so some spans fall outside and exercise the skipping.
    // At least a quarter are empty; the others are up to 12 bytes long.
    const std::size_t inizio = numero(66);
    return std::pair{inizio, numero(3) == 0 ? inizio : inizio + numero(12)};
  };
  for (int giro = 0; giro < 3000; ++giro) {
    std::vector<Span> prima;
    const std::size_t quante_prima = numero(12);
    for (std::size_t i = 0; i < quante_prima; ++i) {
      const auto [inizio, fine] = span_a_caso();
      prima.push_back({std::to_string(i), inizio, fine});
    }
    std::vector<std::pair<std::size_t, std::size_t>> seconda;
    const std::size_t quante_seconda = numero(12);
    for (std::size_t i = 0; i < quante_seconda; ++i) seconda.push_back(span_a_caso());

    std::vector<DetectedEntity> risultato = come_trovate(prima);
    unisci_seconda_passata(testo, risultato, seconda_passata(seconda));
    ASSERT_EQ(come_span(risultato), unione_di_riferimento(testo.size(), prima, seconda)) << "giro " << giro;
  }
}

// Two passes of 200,000 findings each, every second-pass one replacing its twin: one scan of the
// kept findings per new one would take minutes.
TEST(UnisciSecondaPassata, MoltiNomiInUnaPassata) {
  constexpr std::size_t NOMI = 200'000;
  std::string testo;
  std::vector<Span> prima;
  std::vector<std::pair<std::size_t, std::size_t>> seconda;
  for (std::size_t i = 0; i < NOMI; ++i) {
    // The spans are recorded before the text grows: name i covers 5i to 5i + 4, and the space
    // after it keeps neighbours apart.
    prima.push_back({"p", testo.size(), testo.size() + 4});
    seconda.emplace_back(testo.size(), testo.size() + 4);
    testo += "Roma ";
  }
  std::vector<DetectedEntity> risultato = come_trovate(prima);
  unisci_seconda_passata(testo, risultato, seconda_passata(seconda));
  // Were twins kept side by side there would be 400,000. The ids at both ends show that the
  // survivors come from the second pass, still in text order.
  ASSERT_EQ(risultato.size(), NOMI);
  EXPECT_EQ(risultato.front().id, "ner_maiuscolo_0");
  EXPECT_EQ(risultato.back().id, "ner_maiuscolo_" + std::to_string(NOMI - 1));
  EXPECT_EQ(risultato.back().start, testo.size() - 5);
}

TEST(NullNerProvider, NonTrovaNulla) {
  const NullNerProvider provider;
  EXPECT_EQ(provider.model_id(), "none");
  EXPECT_EQ(provider.license(), "n/a");
  EXPECT_TRUE(provider.is_distributable());
  EXPECT_FALSE(provider.is_available());
  // Being unavailable is not an error: detect succeeds with an empty list.
  const RisultatoNer trovate = provider.detect("Lucia Ferrari abita a Roma");
  ASSERT_TRUE(trovate.has_value());
  EXPECT_TRUE(trovate->empty());
}

}  // namespace
}  // namespace mirvessa::detection
