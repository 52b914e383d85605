/*
 * Checks the text fingerprint and the scan coverage record that carries it. `esempio()` is the
 * shared record: the tests write it to JSON, read it back, and ask `ancora_valida` whether it
 * still matches a given text fingerprint, set of active dictionaries and vocabulary count.
 */
#include <gtest/gtest.h>

#include "shared_types/copertura.h"

namespace mirvessa::copertura {
namespace {

TEST(ImprontaTesto, ValoriNoti) {
  // Fixed values pin the algorithm: a change to it would make fingerprints already written to JSON
  // stop matching their texts.
  EXPECT_EQ(impronta_testo(""), 3476900567878811119ULL);
  EXPECT_EQ(impronta_testo("abc"), 17224545590736200989ULL);
  // Lengths around the 8-byte block boundary take every tail path.
  for (std::size_t n = 0; n < 20; ++n) {
    const std::string testo(n, 'x');
    // The copy lives in another buffer, so the result must depend on the bytes and not on their
    // address.
    EXPECT_EQ(impronta_testo(testo), impronta_testo(std::string(testo)));
    EXPECT_NE(impronta_testo(testo), impronta_testo(testo + "y"));
  }
}

CoperturaScansione esempio() {
  return {{"a"}, {"b"}, true, "modello", 3, impronta_testo("")};
}

TEST(CoperturaScansione, JsonAndataERitorno) {
  // The fingerprint is written as a string: 3476900567878811119 is above 2^53, beyond which a
  // double cannot hold every integer.
  const std::string scritto = json::testo_json(esempio());
  EXPECT_EQ(
      scritto,
      R"({"dizionari_usati":["a"],"dizionari_mancanti":["b"],"ner_attivo":true,"ner_modello":"modello",)"
      R"("voci_vocabolario":3,"impronta_testo":"3476900567878811119"})");
  auto valore = json::analizza(scritto);
  ASSERT_TRUE(valore);
  auto letta = json::leggi<CoperturaScansione>(*valore);
  ASSERT_TRUE(letta) << letta.error().testo();
  EXPECT_EQ(*letta, esempio());
}

TEST(CoperturaScansione, LetturaDellImpronta) {
  struct Caso {
    std::string impronta;
    bool accettata;
    std::uint64_t valore;
  };
  // Both a bare integer and a string of digits are read. The limits are those of 64 bits:
  // 18446744073709551615 passes and one more fails. Signs, spaces and an empty string are refused.
  const Caso casi[] = {
      {"5", true, 5},
      {"\"18446744073709551615\"", true, 18446744073709551615ULL},
      {"\"0\"", true, 0},
      {"1.5", false, 0},
      {"-1", false, 0},
      {"\"+1\"", false, 0},
      {"\" 1\"", false, 0},
      {"\"\"", false, 0},
      {"\"18446744073709551616\"", false, 0},
  };
  for (const Caso& caso : casi) {
    const std::string testo = R"({"dizionari_usati":[],"dizionari_mancanti":[],"ner_attivo":false,)"
                              R"("ner_modello":"","voci_vocabolario":0,"impronta_testo":)" +
                              caso.impronta + "}";
    auto valore = json::analizza(testo);
    ASSERT_TRUE(valore) << testo;
    auto letta = json::leggi<CoperturaScansione>(*valore);
    EXPECT_EQ(letta.has_value(), caso.accettata) << caso.impronta;
    if (letta) {
      EXPECT_EQ(letta->impronta_testo, caso.valore);
    }
  }
  // A record may also come as an array of values by position, but here the sixth is absent.
  auto corto = json::analizza(R"([[],[],false,"",0])");
  ASSERT_TRUE(corto);
  auto letta = json::leggi<CoperturaScansione>(*corto);
  ASSERT_FALSE(letta);
  EXPECT_NE(letta.error().testo().find("struct CoperturaScansione with 6 elements"), std::string::npos);
}

TEST(CoperturaScansione, AncoraValida) {
  struct Caso {
    std::vector<std::string> attivi;
    std::uint64_t impronta;
    std::uint64_t voci;
    bool attesa;
  };
  const std::uint64_t impronta = esempio().impronta_testo;
  // The active names must equal the used and missing ones together, as a set: order and repeats do
  // not count, letter case does. With `a` alone the record fails, because `b` was listed as
  // missing.
  const Caso casi[] = {
      {{"b", "a", "a"}, impronta, 3, true}, {{"A", "b"}, impronta, 3, false},
      {{"a", "b"}, impronta, 4, false},     {{"a", "b"}, impronta_testo("altro"), 3, false},
      {{"a"}, impronta, 3, false},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(ancora_valida(esempio(), caso.impronta, caso.attivi, caso.voci), caso.attesa);
  }
  const CoperturaScansione vuota{{}, {}, false, "", 0, 7};
  EXPECT_TRUE(ancora_valida(vuota, 7, {}, 0));
}

}  // namespace
}  // namespace mirvessa::copertura
