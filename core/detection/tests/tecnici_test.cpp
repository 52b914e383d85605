#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/tecnici.h"

namespace mirvessa::detection::rules::tecnici {
namespace {

struct Attesa {
  std::size_t inizio;
  std::size_t fine;
  std::string id;
};

void verifica(std::string_view testo, const RisultatoRegola& trovate, const std::vector<Attesa>& attese) {
  ASSERT_TRUE(trovate.has_value()) << testo;
  ASSERT_EQ(trovate->size(), attese.size()) << testo;
  for (std::size_t i = 0; i < attese.size(); ++i) {
    const DetectedEntity& e = (*trovate)[i];
    EXPECT_EQ(e.start, attese[i].inizio) << testo;
    EXPECT_EQ(e.end, attese[i].fine) << testo;
    EXPECT_EQ(e.id, attese[i].id) << testo;
    const bool ip = e.id.starts_with("ipv");
    EXPECT_EQ(e.category, ip ? EntityCategory::IndirizzoIp : EntityCategory::IdentificativoDispositivo)
        << testo;
    EXPECT_EQ(e.original_value, testo.substr(e.start, e.end - e.start));
    EXPECT_FALSE(e.placeholder.has_value());
    EXPECT_FALSE(e.deterministically_validated);
    EXPECT_EQ(e.confidence, ConfidenceLevel::High);
  }
}

TEST(Tecnici, IdentificativiNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<Attesa> attese;
  };
  const Caso casi[] = {
      {"550e8400-e29b-41d4-a716-446655440000", {{0, 36, "uuid_0"}}},
      // the colon form also reads as IPv6, and is reported once
      {"00:1A:2B:3C:4D:5E", {{0, 17, "mac_0"}}},
      {"00-1a-2b-3c-4d-5e", {{0, 17, "mac_0"}}},
      {"00:1a-2b:3c-4d:5e", {{0, 17, "mac_0"}}},
      // two non-empty groups, two colons without "::", two "::"
      {"fe80::1", {}},
      {"12:30:45", {}},
      {"1::2::3", {}},
      {"2001:db8::1", {{0, 11, "ipv6_0"}}},
      {"2001:db8::ff00:42:8329", {{0, 22, "ipv6_0"}}},
      {"ore 10:20:30:40", {{4, 15, "ipv6_0"}}},
      {"192.168.1.1", {{0, 11, "ipv4_0"}}},
      {"01.02.03.04", {{0, 11, "ipv4_0"}}},
      {"192.168.1.256", {}},
      {"\u0661\u0669\u0662.168.1.1", {}},
      {"1HGCM82633A004352", {{0, 17, "vin_0"}}},
      {"ABCDEFGHJKLMNPRST", {}},
      {"12345678901234567", {}},
      // one counter, in the order of the kinds
      {"192.168.1.1 e 550e8400-e29b-41d4-a716-446655440000", {{14, 50, "uuid_0"}, {0, 11, "ipv4_1"}}},
      {"550e8400-e29b-41d4-a716-446655440000 192.168.1.1", {{0, 36, "uuid_0"}, {37, 48, "ipv4_1"}}},
  };
  for (const Caso& caso : casi) {
    verifica(caso.testo, find_tecnici(caso.testo), caso.attese);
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

}  // namespace
}  // namespace mirvessa::detection::rules::tecnici
