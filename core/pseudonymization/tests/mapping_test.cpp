/*
 * Checks how a mapping becomes JSON and comes back, and how it is sealed with a key and opened
 * again. The JSON tests hold the writer to one compact form and the readers to a wider set of
 * accepted inputs. The encryption tests then use the same example mapping to show that only the
 * right key opens it and that failures to open look alike.
 */
#include <gtest/gtest.h>

#include <string>

#include "crypto/crypto.h"
#include "pseudonymization/mapping.h"

namespace mirvessa::pseudonymization {
namespace {

// The second value has quotes and a two-byte character, so a round trip passes only if escaping
// and UTF-8 both survive it.
const EntityMapping ESEMPIO{{{"[PERSONA_1]", "Carla Verdi"}, {"[EMAIL_1]", "c.verdi@esempio.it \"casa\" è"}}};

TEST(MappingJson, ScritturaCompattaEdEntrambiILettori) {
  EXPECT_EQ(scrivi_json(EntityMapping{{{"[PERSONA_1]", "Carla Verdi"}}}).value_or(""),
            R"({"mappings":[{"placeholder":"[PERSONA_1]","original_value":"Carla Verdi"}]})");
  // An empty mapping still writes the "mappings" field, which the reader requires: a bare {} is
  // refused in the table below.
  EXPECT_EQ(scrivi_json(EntityMapping{}).value_or(""), R"({"mappings":[]})");

  const std::string testo = scrivi_json(ESEMPIO).value_or("");
  EXPECT_EQ(leggi_mapping_da_testo(testo), ESEMPIO);
  const std::vector<std::uint8_t> byte(testo.begin(), testo.end());
  EXPECT_EQ(leggi_mapping_da_byte(byte), ESEMPIO);
}

// Accepted rows all describe the single entry [P_1] with value x, so one comparison serves them
// all.
TEST(MappingJson, LettoreTabella) {
  struct Caso {
    std::string testo;
    bool accettato;
  };
  // An object may also be given as an array of its fields in order, so [[["[P_1]","x"]]] is a
  // mapping whose one field is a list of one entry. Unknown fields are skipped and field order is
  // free, but a missing or repeated known field, a wrong type or anything but whitespace after the
  // end is an error.
  const Caso casi[] = {
      {R"({"mappings":[{"placeholder":"[P_1]","original_value":"x"}]})", true},
      {R"( {"altro":1,"mappings":[{"extra":null,"original_value":"x","placeholder":"[P_1]"}]} )"
       "\n",
       true},
      {R"([[["[P_1]","x"]]])", true},
      {R"({"mappings":[["[P_1]","x"]]})", true},
      {R"({"mappings":[{"placeholder":"[P_1]"}]})", false},
      {R"({"mappings":[{"original_value":"x"}]})", false},
      {R"({})", false},
      {R"({"mappings":[{"placeholder":"[P_1]","placeholder":"[P_2]","original_value":"x"}]})", false},
      {R"({"mappings":[],"mappings":[]})", false},
      {R"({"mappings":[{"placeholder":1,"original_value":"x"}]})", false},
      {R"({"mappings":{}})", false},
      {R"({"mappings":[["[P_1]"]]})", false},
      {R"({"mappings":[]} x)", false},
      {R"({"mappings":[]})"
       "\x01",
       false},
  };
  for (const Caso& caso : casi) {
    const auto letto = leggi_mapping_da_testo(caso.testo);
    ASSERT_EQ(letto.has_value(), caso.accettato) << caso.testo;
    if (letto) {
      EXPECT_EQ(letto->mappings, (std::vector<MappingEntry>{{"[P_1]", "x"}})) << caso.testo;
    }
  }
}

TEST(MappingJson, ErroreSenzaContenutoELettoreDaByteRichiedeUtf8) {
  const auto letto =
      leggi_mapping_da_testo(R"({"mappings":[{"placeholder":"Carla Verdi","original_value":7}]})");
  ASSERT_FALSE(letto.has_value());
  // The message gives the position of the fault but must not quote the input, which can hold
  // personal data.
  EXPECT_EQ(letto.error().testo().find("Carla"), std::string::npos) << letto.error().testo();
  EXPECT_NE(letto.error().testo().find(" at line 1 column "), std::string::npos) << letto.error().testo();

  const std::string testo = R"({"mappings":[{"placeholder":"[P_1]","original_value":"\xff"}]})";
  const std::vector<std::uint8_t> byte(testo.begin(), testo.end());
  EXPECT_FALSE(leggi_mapping_da_byte(byte).has_value());
}

TEST(EncryptedMapping, AndataERitornoSoloConLaChiaveGiusta) {
  const crypto::Chiave chiave = crypto::generate_key();
  const auto sigillato = EncryptedMapping::encrypt(ESEMPIO, chiave);
  ASSERT_TRUE(sigillato);
  EXPECT_EQ(sigillato->decrypt(chiave), ESEMPIO);
  // Sealing the same mapping twice with one key must give different nonces.
  EXPECT_NE(EncryptedMapping::encrypt(ESEMPIO, chiave)->payload().nonce, sigillato->payload().nonce);

  EXPECT_EQ(sigillato->decrypt(crypto::generate_key()), std::unexpected(crypto::CryptoError{}));
  // These decrypt correctly but are not mappings; they give the same error as a wrong key, so a
  // caller cannot tell the cases apart.
  for (const std::string_view non_mapping : {R"({"altro":[]})", "non è JSON", ""}) {
    const EncryptedMapping estraneo(crypto::encrypt(chiave, non_mapping));
    EXPECT_EQ(estraneo.decrypt(chiave), std::unexpected(crypto::CryptoError{})) << non_mapping;
  }
}

// A mapping built by a caller from unchecked bytes is refused with a message, not a stop.
TEST(EncryptedMapping, ValoreNonUtf8ERifiutato) {
  // One fault is in a value and one in a placeholder; both give the same message, which shows
  // neither.
  const EntityMapping guasti[] = {{{{"[PERSONA_1]", "citt\xC3"}}}, {{{"[PERSONA_\xFF]", "Carla"}}}};
  for (const EntityMapping& guasto : guasti) {
    const auto sigillato = EncryptedMapping::encrypt(guasto, crypto::generate_key());
    ASSERT_FALSE(sigillato);
    EXPECT_EQ(sigillato.error().testo(), "Mapping non serializzabile: un valore non è testo UTF-8");
    EXPECT_FALSE(scrivi_json(guasto));
  }
}

}  // namespace
}  // namespace mirvessa::pseudonymization
