#include <gtest/gtest.h>

#include "shared_types/json.h"

namespace mirvessa::json {
namespace {

TEST(Json, SintassiTabella) {
  struct Caso {
    std::string_view testo;
    std::string_view causa;  // empty: accepted
  };
  const Caso casi[] = {
      {R"({"a":[1,-2,3.5,true,false,null,"x\u00e8\ud83d\ude00\n"]} )", ""},
      {"\t\r\n 0 \n", ""},
      {"{} x", "trailing characters"},
      {"[1,]", "trailing comma"},
      {R"({"a":1,})", "trailing comma"},
      {"01", "invalid number"},
      {"1.", "EOF while parsing a value"},
      {"-", "EOF while parsing a value"},
      {"+1", "expected value"},
      {"tru", "EOF while parsing a value"},
      {"nul!", "expected ident"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string"},
      {R"("\ud800")", "unexpected end of hex escape"},
      {R"("\udc00")", "lone leading surrogate in hex escape"},
      {R"("\x")", "invalid escape"},
      {"\"abc", "EOF while parsing a string"},
      {"{\"a\" 1}", "expected `:`"},
      {"{1:2}", "key must be a string"},
      {"[1 2]", "expected `,` or `]`"},
      {"1e400", "number out of range"},
      {"\"\xff\"", "invalid UTF-8"},
      {"", "EOF while parsing a value"},
  };
  for (const Caso& caso : casi) {
    auto valore = analizza(caso.testo);
    if (caso.causa.empty()) {
      EXPECT_TRUE(valore) << caso.testo << " -> " << valore.error().testo();
    } else {
      ASSERT_FALSE(valore) << caso.testo;
      EXPECT_EQ(valore.error().causa(), caso.causa) << caso.testo;
    }
  }
}

TEST(Json, ProfonditaLimitata) {
  const std::string profondo = std::string(200000, '[') + std::string(200000, ']');
  auto valore = analizza(profondo);
  ASSERT_FALSE(valore);
  EXPECT_EQ(valore.error().causa(), "recursion limit exceeded");
  EXPECT_TRUE(analizza(std::string(128, '[') + std::string(128, ']')));
}

TEST(Json, PosizioneRigaEColonna) {
  auto valore = analizza("{\n  \"a\": @\n}");
  ASSERT_FALSE(valore);
  EXPECT_EQ(valore.error().testo(), "expected value at line 2 column 8");
}

TEST(Json, InteriSenzaSegno) {
  struct Caso {
    std::string_view testo;
    bool accettato;
  };
  const Caso casi[] = {{"0", true},
                       {"18446744073709551615", true},
                       {"18446744073709551616", false},
                       {"-1", false},
                       {"-0", false},
                       {"1.0", false},
                       {"1e3", false},
                       {"\"1\"", false},
                       {"true", false}};
  for (const Caso& caso : casi) {
    auto valore = analizza(caso.testo);
    ASSERT_TRUE(valore) << caso.testo;
    EXPECT_EQ(leggi_u64(*valore).has_value(), caso.accettato) << caso.testo;
  }
  auto grande = analizza("4294967296");
  ASSERT_TRUE(grande);
  EXPECT_FALSE(leggi_u32(*grande));
  EXPECT_EQ(leggi_u64(*grande).value(), 4294967296ULL);
}

TEST(Json, NomeDiVarianteTagliatoA40Caratteri) {
  constexpr std::string_view NOMI[] = {"A", "B"};
  auto valore = analizza("\"" + std::string(60, 'z') + "\"");
  ASSERT_TRUE(valore);
  auto letta = leggi_variante(*valore, NOMI);
  ASSERT_FALSE(letta);
  EXPECT_EQ(letta.error().causa(), "unknown variant `" + std::string(40, 'z') + "`, expected `A` or `B`");
}

TEST(Json, ScritturaCompattaConUtf8Grezzo) {
  Ordinato oggetto = Ordinato::object();
  oggetto["z"] = "è\"\n\x01";
  oggetto["a"] = 1;
  EXPECT_EQ(scrivi(oggetto), "{\"z\":\"è\\\"\\n\\u0001\",\"a\":1}");
}

}  // namespace
}  // namespace mirvessa::json
