#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/tecnici.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::tecnici {
namespace {

using prova::AttesaPiena;

constexpr EntityCategory DISPOSITIVO = EntityCategory::IdentificativoDispositivo;
constexpr EntityCategory IP = EntityCategory::IndirizzoIp;

TEST(Tecnici, IdentificativiNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<AttesaPiena> attese;
  };
  const Caso casi[] = {
      {"550e8400-e29b-41d4-a716-446655440000", {{0, 36, "uuid_0", DISPOSITIVO, std::nullopt}}},
      // the colon form also reads as IPv6, and is reported once
      {"00:1A:2B:3C:4D:5E", {{0, 17, "mac_0", DISPOSITIVO, std::nullopt}}},
      {"00-1a-2b-3c-4d-5e", {{0, 17, "mac_0", DISPOSITIVO, std::nullopt}}},
      {"00:1a-2b:3c-4d:5e", {{0, 17, "mac_0", DISPOSITIVO, std::nullopt}}},
      // two non-empty groups, two colons without "::", two "::"
      {"fe80::1", {}},
      {"12:30:45", {}},
      {"1::2::3", {}},
      {"2001:db8::1", {{0, 11, "ipv6_0", IP, std::nullopt}}},
      {"2001:db8::ff00:42:8329", {{0, 22, "ipv6_0", IP, std::nullopt}}},
      {"ore 10:20:30:40", {{4, 15, "ipv6_0", IP, std::nullopt}}},
      {"192.168.1.1", {{0, 11, "ipv4_0", IP, std::nullopt}}},
      {"01.02.03.04", {{0, 11, "ipv4_0", IP, std::nullopt}}},
      {"192.168.1.256", {}},
      {"\u0661\u0669\u0662.168.1.1", {}},
      {"1HGCM82633A004352", {{0, 17, "vin_0", DISPOSITIVO, std::nullopt}}},
      {"ABCDEFGHJKLMNPRST", {}},
      {"12345678901234567", {}},
      // a VIN after words and punctuation of every length, glued to a word character, read with
      // a long s, and runs one character too long or too short
      {"un testo lungo, poi: 1HGCM82633A004352.", {{21, 38, "vin_0", DISPOSITIVO, std::nullopt}}},
      {"abcdefghijklmnop 1HGCM82633A004352", {{17, 34, "vin_0", DISPOSITIVO, std::nullopt}}},
      {"x_1HGCM82633A004352", {}},
      {"1HGCM82633A00435\u017F", {{0, 18, "vin_0", DISPOSITIVO, std::nullopt}}},
      {"\u00E81HGCM82633A004352 e 1HGCM82633A004352", {{22, 39, "vin_0", DISPOSITIVO, std::nullopt}}},
      {"1HGCM82633A0043521 1HGCM82633A00435", {}},
      // one counter, in the order of the kinds
      {"192.168.1.1 e 550e8400-e29b-41d4-a716-446655440000",
       {{14, 50, "uuid_0", DISPOSITIVO, std::nullopt}, {0, 11, "ipv4_1", IP, std::nullopt}}},
      {"550e8400-e29b-41d4-a716-446655440000 192.168.1.1",
       {{0, 36, "uuid_0", DISPOSITIVO, std::nullopt}, {37, 48, "ipv4_1", IP, std::nullopt}}},
  };
  for (const Caso& caso : casi) {
    prova::verifica_piena(caso.testo, find_tecnici(caso.testo), caso.attese);
  }
}

// The IPv6 pattern has no anchor, so every position of a long run of hex digits and colons is a
// start; such a line must not bring the search to its limits.
TEST(Tecnici, LungaRigaEsadecimale) {
  const std::string_view motivi[] = {"aaaaa:", "a:", "abcd", "1::2::3", "ffff:"};
  for (const std::string_view motivo : motivi) {
    std::string riga;
    while (riga.size() < 100'000) riga.append(motivo);
    const auto trovate = find_tecnici(riga);
    ASSERT_TRUE(trovate.has_value()) << motivo << ": " << trovate.error().testo();
  }
}

// A VIN at every place around the edges of the blocks the search reads, after runs of word
// characters just too short for one and a breaking byte.
TEST(Tecnici, VinInOgniPosto) {
  constexpr std::string_view VIN = "1HGCM82633A004352";
  for (std::size_t prima = 0; prima < 150; ++prima) {
    std::string testo;
    while (testo.size() < prima) testo += testo.size() % 17 == 16 ? ' ' : 'a';
    testo.resize(prima);
    if (!testo.empty()) testo.back() = '-';
    const std::size_t inizio = testo.size();
    testo += VIN;
    testo += " abcdefghijklmnop;";
    const auto trovate = find_tecnici(testo);
    ASSERT_TRUE(trovate.has_value());
    ASSERT_EQ(trovate->size(), 1u) << prima;
    EXPECT_EQ((*trovate)[0].start, inizio) << prima;
    EXPECT_EQ((*trovate)[0].end, inizio + VIN.size()) << prima;
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::tecnici
