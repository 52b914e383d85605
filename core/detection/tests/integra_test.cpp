#include <gtest/gtest.h>

#include "detection/rules/categorie_art9.h"
#include "detection/strutture.h"

namespace mirvessa::detection {
namespace {

DetectedEntity entita(std::string_view testo, std::string id, EntityCategory categoria, std::size_t start,
                      std::size_t end, bool validato = false) {
  DetectedEntity e;
  e.id = std::move(id);
  e.category = categoria;
  e.original_value = std::string(testo.substr(start, end - start));
  e.start = start;
  e.end = end;
  e.confidence = ConfidenceLevel::High;
  e.deterministically_validated = validato;
  e.placeholder = "[X_1]";
  return e;
}

std::vector<std::string> ids(const std::vector<DetectedEntity>& lista) {
  std::vector<std::string> risultato;
  for (const DetectedEntity& e : lista) risultato.push_back(e.id);
  return risultato;
}

TEST(Integra, SenzaUlterioriLaListaTornaComEra) {
  const std::string_view t = "abcdefghij";
  std::vector<DetectedEntity> regole = {entita(t, "b", EntityCategory::Nome, 5, 7),
                                        entita(t, "a", EntityCategory::Nome, 0, 2)};
  EXPECT_EQ(strutture::integra(t, regole, {}), regole);
}

TEST(Integra, ChiVinceTraRegolaEStruttura) {
  const std::string_view t = "Nome: Carla Neri e altri dati ancora";
  struct Caso {
    const char* nome;
    std::vector<DetectedEntity> regole;
    std::vector<DetectedEntity> strutture;
    std::vector<std::string> attesi;
  };
  const Caso casi[] = {
      {"un nome non validato cede al nome completo che lo contiene",
       {entita(t, "r", EntityCategory::Nome, 6, 11)},
       {entita(t, "s", EntityCategory::NomeCompleto, 6, 16)},
       {"s"}},
      {"stesso intervallo: la regola NomeCompleto resta contro la struttura Nome",
       {entita(t, "r", EntityCategory::NomeCompleto, 6, 16)},
       {entita(t, "s", EntityCategory::Nome, 6, 16)},
       {"r"}},
      {"stesso intervallo, categorie scambiate: vince la struttura",
       {entita(t, "r", EntityCategory::Nome, 6, 16)},
       {entita(t, "s", EntityCategory::NomeCompleto, 6, 16)},
       {"s"}},
      {"stesso intervallo e stessa categoria: la regola resta",
       {entita(t, "r", EntityCategory::Nome, 6, 16)},
       {entita(t, "s", EntityCategory::Nome, 6, 16)},
       {"r"}},
      {"una struttura non validata su due regole non validate cade",
       {entita(t, "r1", EntityCategory::Nome, 6, 11), entita(t, "r2", EntityCategory::Cognome, 12, 16)},
       {entita(t, "s", EntityCategory::NomeCompleto, 6, 16)},
       {"r1", "r2"}},
      {"una regola validata dentro una struttura piu lunga non validata resta",
       {entita(t, "r", EntityCategory::CodiceFiscale, 8, 12, true)},
       {entita(t, "s", EntityCategory::NomeCompleto, 6, 16)},
       {"r"}},
      {"una struttura validata che inizia insieme alla regola validata perde",
       {entita(t, "r", EntityCategory::CodiceFiscale, 6, 12, true)},
       {entita(t, "s", EntityCategory::Iban, 6, 16, true)},
       {"r"}},
      {"una struttura validata che la copre iniziando prima vince",
       {entita(t, "r", EntityCategory::CodiceFiscale, 8, 12, true)},
       {entita(t, "s", EntityCategory::Iban, 6, 16, true)},
       {"s"}},
      {"senza candidati la struttura si aggiunge, in ordine di inizio",
       {entita(t, "r", EntityCategory::Nome, 19, 24)},
       {entita(t, "s", EntityCategory::NomeCompleto, 6, 16)},
       {"s", "r"}},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(ids(strutture::integra(t, caso.regole, caso.strutture)), caso.attesi) << caso.nome;
  }
}

TEST(Integra, LaParteSporgenteTornaRitagliata) {
  const std::string_view t = "abcdef ghijkl";
  const std::vector<DetectedEntity> unite = strutture::integra(
      t, {entita(t, "r", EntityCategory::Nome, 0, 13)}, {entita(t, "s", EntityCategory::Iban, 7, 13, true)});
  ASSERT_EQ(unite.size(), 2u);
  EXPECT_EQ(unite[0].id, "r_0");
  EXPECT_EQ(unite[0].start, 0u);
  EXPECT_EQ(unite[0].end, 6u);
  EXPECT_EQ(unite[0].original_value, "abcdef");
  EXPECT_EQ(unite[0].category, EntityCategory::Nome);
  EXPECT_EQ(unite[0].confidence, ConfidenceLevel::Medium);
  EXPECT_FALSE(unite[0].deterministically_validated);
  EXPECT_EQ(unite[0].placeholder, std::nullopt);
  EXPECT_EQ(unite[1].id, "s");
}

TEST(Integra, RicercaDeiCandidatiConRegoleLunghe) {
  // A long rule finding far to the left still overlaps: the lower bound uses the longest span.
  // Its one-character remainder after the winner is too short to come back.
  const std::string t(60, 'x');
  const std::vector<DetectedEntity> unite = strutture::integra(
      t, {entita(t, "corta", EntityCategory::Nome, 50, 52), entita(t, "lunga", EntityCategory::Nome, 0, 45)},
      {entita(t, "s", EntityCategory::Iban, 40, 44, true)});
  EXPECT_EQ(ids(unite), (std::vector<std::string>{"lunga_0", "s", "corta"}));
}

TEST(Integra, OrdineDellUnione) {
  // Structure findings added before rule findings that stay, one that replaces a rule finding,
  // one that loses, and one starting where an empty rule finding stands: the merge keeps the
  // order by start, a rule finding before a structure finding of the same start.
  const std::string t(40, 'x');
  const std::vector<DetectedEntity> regole = {
      entita(t, "a", EntityCategory::Nome, 0, 2),   entita(t, "b", EntityCategory::Nome, 5, 7),
      entita(t, "c", EntityCategory::Nome, 10, 12), entita(t, "d", EntityCategory::Nome, 15, 17),
      entita(t, "e", EntityCategory::Nome, 20, 22), entita(t, "z", EntityCategory::Nome, 30, 30)};
  const std::vector<DetectedEntity> strutture = {entita(t, "s1", EntityCategory::Cognome, 3, 4),
                                                 entita(t, "s2", EntityCategory::Cognome, 4, 5),
                                                 entita(t, "s3", EntityCategory::NomeCompleto, 10, 12),
                                                 entita(t, "s5", EntityCategory::NomeCompleto, 20, 21),
                                                 entita(t, "s8", EntityCategory::Cognome, 30, 32)};
  EXPECT_EQ(ids(strutture::integra(t, regole, strutture)),
            (std::vector<std::string>{"a", "s1", "s2", "b", "s3", "d", "e", "z", "s8"}));
}

TEST(RitagliaAttorno, PezziFuoriDagliOstacoli) {
  const std::string_view t = "aaaa BBBB cccc";
  DetectedEntity z = entita(t, "art9_0", EntityCategory::OrigineEtnica, 0, 14);
  z.confidence = ConfidenceLevel::Medium;
  z.placeholder = std::nullopt;
  struct Caso {
    std::vector<DetectedEntity> ostacoli;
    std::vector<std::string> attesi;
    std::vector<std::pair<std::size_t, std::size_t>> intervalli;
  };
  const Caso casi[] = {
      {{entita(t, "o", EntityCategory::Nome, 5, 9)}, {"art9_0_0", "art9_0_1"}, {{0, 4}, {10, 14}}},
      {{entita(t, "o", EntityCategory::Nome, 4, 10)}, {"art9_0_0", "art9_0_1"}, {{0, 4}, {10, 14}}},
      {{entita(t, "o", EntityCategory::Nome, 0, 12)}, {}, {}},  // "cc" is too short
      {{entita(t, "o2", EntityCategory::Nome, 10, 14), entita(t, "o1", EntityCategory::Nome, 2, 6)},
       {"art9_0_1"},
       {{6, 9}}},  // gaps are numbered after sorting the cuts; "aa" (gap 0) is dropped
      {{}, {"art9_0"}, {{0, 14}}},
  };
  for (const Caso& caso : casi) {
    const std::vector<DetectedEntity> pezzi = rules::categorie_art9::ritaglia_attorno({z}, caso.ostacoli, t);
    EXPECT_EQ(ids(pezzi), caso.attesi);
    std::vector<std::pair<std::size_t, std::size_t>> intervalli;
    for (const DetectedEntity& e : pezzi) {
      intervalli.emplace_back(e.start, e.end);
      EXPECT_EQ(e.original_value, t.substr(e.start, e.end - e.start));
      EXPECT_EQ(e.category, EntityCategory::OrigineEtnica);
    }
    EXPECT_EQ(intervalli, caso.intervalli);
  }
  // A span wholly covered leaves nothing.
  DetectedEntity interno = entita(t, "art9_0", EntityCategory::OrigineEtnica, 4, 10);
  EXPECT_TRUE(
      rules::categorie_art9::ritaglia_attorno({interno}, {entita(t, "o", EntityCategory::Nome, 0, 14)}, t)
          .empty());
}

TEST(FineZona, DoveFinisceLaZona) {
  struct Caso {
    std::string_view testo;
    std::size_t pos;
    std::size_t atteso;
  };
  const Caso casi[] = {
      {"cattolica. Altro", 0, 9},
      {"art. 5; x", 0, 6},
      {"1.5 mg. x", 0, 9},
      {"riga uno\nRiga due", 0, 8},
      {"riga uno\n\nriga due", 0, 8},
      {"riga quattro.\nriga cinque", 0, 12},
      // a line break inside a sentence: the next line goes on in lower case
      {"riga uno\nriga due", 0, 17},
      {"riga uno\r\n riga due\nRiga", 0, 19},
      {"riga uno\nnota: due", 0, 8},
      {"fine.", 0, 4},
      {"sig.", 0, 4},  // an abbreviation at the end does not end the zone
      {"a.b.c", 0, 5},
      {"xx; yy; zz", 4, 6},
      {"perché. dopo", 0, 7},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(rules::categorie_art9::fine_zona(caso.testo, caso.pos), caso.atteso) << caso.testo;
  }
}

}  // namespace
}  // namespace mirvessa::detection
