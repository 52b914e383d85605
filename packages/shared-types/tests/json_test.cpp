/*
 * Checks the JSON library in both directions. On the reading side, `analizza` turns text into a
 * tree or into an error with cause, line and column, and the typed readers then take integers,
 * variants, lists and strings from that tree. On the writing side, `scrivi` is the reference for
 * `scrivi_a_misura` and `accoda_stringa`, which must give the same bytes. Long inputs are there
 * because arrays of small numbers and long strings are handled in special ways that must not show
 * in results or error positions.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "shared_types/json.h"

namespace mirvessa::json {
namespace {

TEST(Json, SintassiTabella) {
  struct Caso {
    std::string_view testo;
    std::string_view causa;  // empty: accepted
  };
  // Text that stops too early is told apart from text that is wrong: `tru` reports the end of
  // input, `nul!` a bad identifier. `1.` and `-` count as stopping early, since a digit must
  // follow. A high surrogate needs its low half right after it, and a low one cannot stand first.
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
      // `causa()` is the bare reason; `testo()` adds the line and column to it.
      EXPECT_EQ(valore.error().causa(), caso.causa) << caso.testo;
    }
  }
}

TEST(Json, ProfonditaLimitata) {
  // Nesting this deep must come back as an error instead of exhausting the call stack, while 128
  // levels are still accepted.
  const std::string profondo = std::string(200000, '[') + std::string(200000, ']');
  auto valore = analizza(profondo);
  ASSERT_FALSE(valore);
  EXPECT_EQ(valore.error().causa(), "recursion limit exceeded");
  EXPECT_TRUE(analizza(std::string(128, '[') + std::string(128, ']')));
}

TEST(Json, PosizioneRigaEColonna) {
  auto valore = analizza("{\n  \"a\": @\n}");
  ASSERT_FALSE(valore);
  // Lines and columns start at 1: on the second line `@` follows two spaces, `"a"`, a colon and a
  // space, so it is the eighth byte.
  EXPECT_EQ(valore.error().testo(), "expected value at line 2 column 8");
}

TEST(Json, InteriSenzaSegno) {
  struct Caso {
    std::string_view testo;
    bool accettato;
  };
  // All of these are valid JSON, so the refusal comes from `leggi_u64` and not from the parser.
  // The form decides, not the value: -0, 1.0 and 1e3 are refused although each equals a whole
  // number.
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
  // 2^32 is the first value that no longer fits 32 bits.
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
  // The name comes from the input, so cutting it at 40 characters bounds the length of the
  // message.
  EXPECT_EQ(letta.error().causa(), "unknown variant `" + std::string(40, 'z') + "`, expected `A` or `B`");
}

// Long arrays of small numbers are kept as bytes; anything else in them, and every fault, gives
// the same result and the same error positions as the ordinary reading.
TEST(Json, ArrayDiByte) {
  // Values run from 0 to 255 and start again, so a list of 300 stays within a byte: element 299 is
  // 43.
  const auto numeri = [](std::size_t quanti, std::string_view separatore = ",") {
    std::string testo;
    for (std::size_t i = 0; i < quanti; ++i)
      testo += (i ? std::string(separatore) : "") + std::to_string(i % 256);
    return testo;
  };
  struct Caso {
    const char* nome;
    std::string testo;
    bool compatto;
    std::size_t dimensione;
    std::string causa;  // empty: parsed
  };
  // `compatto` tells whether the array is held as bytes: 63 elements are too few, 100 are enough.
  // In the mixed cases 99 good numbers come before the odd one, so the reader must give up the
  // byte form late and still deliver all 100 elements.
  const Caso casi[] = {
      {"byte", "[" + numeri(300) + "]", true, 300, ""},
      {"byte con spazi", "[ " + numeri(100, " ,\n\t") + " ]", true, 100, ""},
      {"troppo corto", "[" + numeri(63) + "]", false, 63, ""},
      {"256 in fondo", "[" + numeri(99) + ",256]", false, 100, ""},
      {"una stringa in fondo", "[" + numeri(99) + ",\"x\"]", false, 100, ""},
      {"una frazione", "[" + numeri(99) + ",1.5]", false, 100, ""},
      {"un negativo", "[" + numeri(99) + ",-1]", false, 100, ""},
      {"un esponente", "[" + numeri(99) + ",1e2]", false, 100, ""},
      {"un array", "[" + numeri(99) + ",[1]]", false, 100, ""},
      {"zero iniziale", "[" + numeri(99) + ",01]", false, 0, "invalid number at line 1 column "},
      {"virgola finale", "[" + numeri(99) + ",]", false, 0, "trailing comma at line 1 column "},
      {"fine del testo", "[" + numeri(99), false, 0, "EOF while parsing a list at line 1 column "},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    auto valore = analizza(caso.testo);
    if (!caso.causa.empty()) {
      ASSERT_FALSE(valore);
      EXPECT_TRUE(valore.error().testo().starts_with(caso.causa)) << valore.error().testo();
      continue;
    }
    ASSERT_TRUE(valore) << valore.error().testo();
    // `byte()` is null when the array is held as an ordinary list.
    EXPECT_EQ(valore->byte() != nullptr, caso.compatto);
    EXPECT_EQ(valore->dimensione(), caso.dimensione);
    // The typed readers must work on either form, so callers need not know which one they were
    // given.
    auto come_u32 = leggi_lista<std::uint32_t>(*valore, leggi_u32);
    if (caso.compatto) {
      ASSERT_TRUE(come_u32);
      for (std::size_t i = 0; i < come_u32->size(); ++i) ASSERT_EQ((*come_u32)[i], i % 256);
    }
  }

  // Errors about a byte array's elements point where the ordinary reading points.
  const std::string byte = "[" + numeri(100) + "]";
  auto compatto = analizza(byte);
  ASSERT_TRUE(compatto && compatto->byte());
  const auto stringhe = leggi_lista_stringhe(*compatto);
  ASSERT_FALSE(stringhe);
  // Column 2 is the first element, right after the bracket, although the bytes keep no position of
  // their own.
  EXPECT_EQ(stringhe.error().testo(), "invalid type: integer, expected a string at line 1 column 2");
  static constexpr std::string_view CAMPI[] = {"a", "b"};
  const auto campi = Campi::di(*compatto, "struct X", CAMPI);
  ASSERT_FALSE(campi);
  EXPECT_TRUE(campi.error().testo().starts_with("invalid length 100, expected struct X with 2 elements"));
  // 256 does not fit a byte, so this array is an ordinary list and it is `leggi_u8` that refuses
  // the element.
  const std::string oltre_testo = "[" + numeri(99) + ",256]";
  const auto oltre = analizza(oltre_testo);
  ASSERT_TRUE(oltre);
  const auto u8 = leggi_lista<std::uint8_t>(*oltre, leggi_u8);
  ASSERT_FALSE(u8);
  // A number's error points at its last digit. The closing bracket is the last column, so the 6 of
  // 256 is at the size minus one.
  EXPECT_EQ(u8.error().testo(),
            fmt::format("invalid value: integer, expected u8 at line 1 column {}", oltre_testo.size() - 1));
  // Wiping must also empty the byte form, not just ordinary lists.
  compatto->azzera();
  EXPECT_EQ(compatto->dimensione(), 0u);
}

TEST(Json, ScritturaCompattaConUtf8Grezzo) {
  // Keys keep the order of insertion, so `z` is written before `a`.
  Ordinato oggetto = Ordinato::object();
  oggetto["z"] = "è\"\n\x01";
  oggetto["a"] = 1;
  EXPECT_EQ(scrivi(oggetto), "{\"z\":\"è\\\"\\n\\u0001\",\"a\":1}");
  EXPECT_EQ(scrivi_se_utf8(oggetto), scrivi(oggetto));
  // Text from outside that is not UTF-8, as a value or as a key: refused, not a stop.
  EXPECT_FALSE(scrivi_se_utf8(Ordinato{{"a", {"citt\xC3"}}}));
  EXPECT_FALSE(scrivi_se_utf8(Ordinato{{"\xFF", 1}}));
}

TEST(Json, ScritturaAMisuraUgualeAllaCompatta) {
  Ordinato lungo = Ordinato::array();
  for (int i = 0; i < 2000; ++i)
    lungo.push_back(Ordinato{{"value", fmt::format("via Roma {}\t\"è\"", i)}, {"start", i}, {"p", i / 7.0}});
  Ordinato profondo = Ordinato::array();
  // Each round wraps the tree built so far in a new object, which gives 200 nested levels.
  for (int i = 0; i < 200; ++i) profondo = Ordinato{{"l", profondo}, {"i", i}};
  std::string ogni_byte;
  // Starts from 1, so the NUL byte has a case of its own below, built with an explicit length.
  for (int b = 1; b < 0x80; ++b) ogni_byte += static_cast<char>(b);
  // No expected text is spelled out, because `scrivi` supplies it. The cases gather the places
  // where two writers could differ: the ends of the integer ranges, negative zero, doubles of very
  // large and very small size, values that are not finite, empty containers, keys that need
  // escaping and binary data with and without a subtype.
  const Ordinato casi[] = {
      Ordinato(),
      Ordinato(true),
      Ordinato(false),
      Ordinato(0),
      Ordinato(-12),
      Ordinato(std::numeric_limits<std::int64_t>::min()),
      Ordinato(std::numeric_limits<std::int64_t>::max()),
      Ordinato(std::numeric_limits<std::uint64_t>::max()),
      Ordinato(0.1),
      Ordinato(-0.0),
      Ordinato(0.0),
      Ordinato(1.0),
      Ordinato(100.0),
      Ordinato(1e300),
      Ordinato(-1.5e-300),
      Ordinato(1e15),
      Ordinato(1e16),
      Ordinato(123456789.125),
      Ordinato(5e-324),
      Ordinato(std::numeric_limits<double>::max()),
      Ordinato(std::numeric_limits<double>::quiet_NaN()),
      Ordinato(-std::numeric_limits<double>::infinity()),
      Ordinato(""),
      Ordinato("è\"\n\x01\x7F"),
      Ordinato(ogni_byte),
      Ordinato(std::string("a\0b", 3)),
      Ordinato("città 😀 \u2028 中文 \xF4\x8F\xBF\xBF"),
      Ordinato::object(),
      Ordinato::array(),
      Ordinato{{"chiave \"\\\n\x1f è", "v"}, {"", {}}},
      Ordinato{{"z", {1, "due", nullptr, Ordinato::object()}}, {"a", {{"b", 1.5e300}}}},
      Ordinato::array({Ordinato::array(), Ordinato::object(), Ordinato::array({Ordinato::array()})}),
      Ordinato::binary({1, 2, 3}),
      Ordinato::binary({1, 2}, 7),
      lungo,
      profondo,
  };
  for (const Ordinato& caso : casi) {
    const std::string testo = scrivi_a_misura(caso);
    EXPECT_EQ(testo, scrivi(caso));
    // Counted exactly: written into the room taken for it, without growing (a text of up to 30
    // bytes gets at least twice the string's inline room, whatever it asks).
    if (testo.size() > 30) {
      EXPECT_EQ(testo.capacity(), testo.size());
    }
  }
}

// A text that is not UTF-8, as a value or as a key, anywhere in the tree, stops the writer as it
// stops the generic one.
TEST(JsonDeathTest, ScritturaAMisuraFuoriUtf8) {
  // The three faults differ: a sequence cut short, a byte that never occurs in UTF-8, and a
  // surrogate encoded as three bytes, nested inside a list.
  for (const Ordinato& caso :
       {Ordinato("citt\xC3"), Ordinato{{"\xFF", 1}}, Ordinato{{"a", {1, "\xED\xA0\x80"}}}}) {
    // Each death check runs its statement in a child process, so the second one still runs after
    // the first has stopped.
    EXPECT_DEATH(scrivi(caso), "serializzazione fallita");
    EXPECT_DEATH(scrivi_a_misura(caso), "serializzazione fallita");
  }
}

// A text written straight as a JSON string has the bytes of the generic writer, in short texts and
// in long ones cut into slices (a character of two to four bytes across every cut), and one that
// is not UTF-8 is refused wherever its fault lies.
TEST(Json, StringaScrittaComeLAlbero) {
  std::vector<std::string> testi = {"", "a", "è\"\n\x01\x1f\x7f\\/\t\b\f\r", "😀 città \u2028"};
  for (const std::string_view carattere : {"è", "€", "😀"}) {
    // Leading `x` bytes shift all that follows by 0 to 3, so a cut at a fixed offset falls on
    // different bytes of a character.
    for (std::size_t spostamento = 0; spostamento < 4; ++spostamento) {
      std::string lungo(spostamento, 'x');
      while (lungo.size() < 3 * 65536 + 100) lungo += lungo.size() % 7 == 0 ? "\"\n" : carattere;
      testi.push_back(std::move(lungo));
    }
  }
  for (const std::string& testo : testi) {
    std::string scritto = "[";
    ASSERT_TRUE(accoda_stringa(scritto, testo));
    // The bracket already in `scritto` shows that the function appends. The measure counts the
    // surrounding quotes but not that bracket, hence the minus one.
    EXPECT_EQ(scritto, "[" + scrivi(Ordinato(testo))) << testo.size();
    EXPECT_EQ(misura_stringa(testo), scritto.size() - 1) << testo.size();
  }
  // The fault falls on the first byte, on both sides of the first 65536-byte cut, and on the very
  // last byte, where the sequence has nothing after it.
  for (const std::size_t dove :
       {std::size_t{0}, std::size_t{65535}, std::size_t{65536}, std::size_t{200000}}) {
    std::string guasto(200001, 'a');
    guasto[dove] = '\xC3';
    std::string scritto = "[";
    EXPECT_FALSE(accoda_stringa(scritto, guasto)) << dove;
    EXPECT_FALSE(misura_stringa(guasto)) << dove;
    // A refusal must leave the destination as it was, even when the fault lies at the end and all
    // the slices before it were good.
    EXPECT_EQ(scritto, "[");
  }
}

// A long string is read whole, escapes among its plain bytes, and an error after it is placed by
// its bytes.
TEST(Json, StringaLungaLetta) {
  // The escapes sit between two long plain runs, so the reader must leave its plain copying,
  // decode them and take it up again.
  const std::string corpo = std::string(100000, 'a') + "\\n\\u00e8" + std::string(100000, 'b');
  auto valore = analizza("\"" + corpo + "\"");
  ASSERT_TRUE(valore);
  EXPECT_EQ(valore->come_stringa(), std::string(100000, 'a') + "\nè" + std::string(100000, 'b'));
  auto guasto = analizza("[\"" + std::string(70000, 'c') + "\x01\"]");
  ASSERT_FALSE(guasto);
  // The bracket and the quote take columns 1 and 2 and the letters 3 to 70002, so the control byte
  // is at 70003.
  EXPECT_EQ(guasto.error().testo(),
            "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 70003");
}

}  // namespace
}  // namespace mirvessa::json
