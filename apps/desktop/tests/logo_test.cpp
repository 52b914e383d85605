/*
 * Checks how an image type is recognised from its first bytes and when a cached logo may be used
 * again. The cache is a JSON file holding a brand id, an optional etag, a type and the image in
 * Base64. Reading it gives back the image bytes, or nothing if the file, the brand or the image
 * does not fit. The last test covers the JSON form alone, without files.
 */
#include "desktop/logo.h"

#include <fstream>

#include <gtest/gtest.h>

#include "storage/base64.h"

namespace mirvessa::desktop {
namespace {

// Taking int lets hexadecimal values and character literals share one list; each is reduced to a
// byte by the cast.
std::vector<std::uint8_t> byte_di(std::initializer_list<int> valori) {
  std::vector<std::uint8_t> byte;
  for (const int v : valori) byte.push_back(static_cast<std::uint8_t>(v));
  return byte;
}

TEST(Logo, TipoReale) {
  struct Caso {
    std::vector<std::uint8_t> byte;
    std::optional<std::string_view> atteso;
  };
  // The PNG signature needs all 8 bytes, so 7 are not enough, while a ninth does no harm. JPEG
  // needs 3. A GIF is a real image but not an accepted type.
  const Caso casi[] = {
      {byte_di({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0}), "image/png"},
      {byte_di({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A}), std::nullopt},
      {byte_di({0xFF, 0xD8, 0xFF}), "image/jpeg"},
      {byte_di({0xFF, 0xD8}), std::nullopt},
      {byte_di({'G', 'I', 'F', '8', '9', 'a'}), std::nullopt},
      {{}, std::nullopt},
  };
  for (const Caso& caso : casi) EXPECT_EQ(tipo_reale(caso.byte), caso.atteso) << caso.byte.size();
}

class DallaCache : public ::testing::Test {
 protected:
  void scrivi(std::string_view testo) {
    std::ofstream file(percorso_, std::ios::binary | std::ios::trunc);
    file << testo;
  }
  std::filesystem::path cartella_ = std::filesystem::path(::testing::TempDir()) / "logo_cache";
  std::filesystem::path percorso_ = cartella_ / "logo-marchio.json";
  void SetUp() override {
    // The directory has a fixed name under the test temp directory, so leftovers of an earlier run
    // are removed first.
    std::filesystem::remove_all(cartella_);
    std::filesystem::create_directories(cartella_);
  }
};

TEST_F(DallaCache, SoloIlMarchioGiustoEUnaVeraImmagine) {
  // The 11 bytes encode to 16 Base64 characters ending in one "=". The padding row below depends
  // on that: with a multiple of 3 bytes there would be nothing to cut off.
  const auto png = byte_di({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3});
  const std::string base64 = storage::codifica_base64(png);
  // Keys in another order, no etag: still a cache.
  scrivi(R"({"base64":")" + base64 + R"(","tipo":"image/png","id_marchio":"a"})");
  EXPECT_EQ(logo::dalla_cache(percorso_, "a"), png);
  EXPECT_EQ(logo::dalla_cache(percorso_, "b"), std::nullopt);
  // Brand ids are compared with case.
  EXPECT_EQ(logo::dalla_cache(percorso_, "A"), std::nullopt);

  struct Caso {
    std::string contenuto;
    const char* perche;
  };
  // Every row has the right brand, so the refusal must come from the content. In the first, the
  // decoded bytes outweigh the declared type.
  const Caso casi[] = {
      {R"({"id_marchio":"a","etag":null,"tipo":"image/png","base64":")" +
           storage::codifica_base64(byte_di({'G', 'I', 'F', '8', '9', 'a', 0, 0})) + "\"}",
       "a GIF stored as PNG"},
      {R"({"id_marchio":"a","etag":null,"tipo":"image/png","base64":")" + base64.substr(0, base64.find('=')) +
           "\"}",
       "Base64 without its padding"},
      {R"({"id_marchio":"a","tipo":"image/png"})", "no base64"},
      {"{\"id_marchio\":\"a\"", "not JSON"},
      {R"({"id_marchio":"a","etag":5,"tipo":"image/png","base64":")" + base64 + "\"}", "etag not a text"},
  };
  for (const Caso& caso : casi) {
    scrivi(caso.contenuto);
    EXPECT_EQ(logo::dalla_cache(percorso_, "a"), std::nullopt) << caso.perche;
  }
  EXPECT_EQ(logo::dalla_cache(cartella_ / "assente.json", "a"), std::nullopt);
}

TEST(Logo, CacheAndataERitorno) {
  // The etag includes its own quotes, so the round trip also exercises escaping. "AAAA" decodes to
  // no image: the JSON reader accepts it, because judging the bytes is left to dalla_cache.
  const LogoInCache logo{"a", "\"v1\"", "image/png", "AAAA"};
  const auto testo = json::testo_json(logo);
  EXPECT_EQ(testo, R"({"id_marchio":"a","etag":"\"v1\"","tipo":"image/png","base64":"AAAA"})");
  const auto letto = json::leggi<LogoInCache>(*json::analizza(testo));
  ASSERT_TRUE(letto);
  EXPECT_EQ(letto->etag, logo.etag);
  EXPECT_EQ(letto->base64, "AAAA");
}

}  // namespace
}  // namespace mirvessa::desktop
