// Whole round trips: protect, seal the mapping, open it, restore the answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pseudonymization/pseudonymize.h"
#include "pseudonymization/restore.h"

namespace mirvessa::pseudonymization {
namespace {

// The value is passed apart from the span, so a test can make the two disagree.
DetectedEntity finding(EntityCategory categoria, std::size_t start, std::size_t end, std::string valore) {
  DetectedEntity e;
  e.id = "t_0";
  e.category = categoria;
  e.start = start;
  e.end = end;
  e.original_value = std::move(valore);
  return e;
}

// Encrypts under a fresh key and decrypts with the same one. A failure is recorded without ending
// the test and gives an empty mapping, so callers can go on without a check of their own.
EntityMapping sigilla_e_apri(const EntityMapping& mapping) {
  const crypto::Chiave chiave = crypto::generate_key();
  const auto sigillato = EncryptedMapping::encrypt(mapping, chiave);
  EXPECT_TRUE(sigillato) << sigillato.error().testo();
  if (!sigillato) return {};
  auto aperto = sigillato->decrypt(chiave);
  EXPECT_TRUE(aperto);
  return aperto ? *aperto : EntityMapping{};
}

// A span that cuts a character is widened before the replacement; the mapping must then hold
// the widened bytes, not the finding's own value.
TEST(AndataERitorno, SpanCheTagliaUnCarattere) {
  const std::string testo = "città Roma";  // "à" is bytes 4 and 5
  struct Caso {
    std::size_t start, end;
    std::string valore;
  };
  // The first two spans begin on the second byte of "à" and must grow back to byte 4; the third
  // ends after its first byte and must grow to 6. The last lies on character boundaries, but its
  // value lacks the space at byte 6, which comes back only if the mapping holds the text's own
  // bytes.
  const Caso casi[] = {{5, 11, "\xA0 Roma"}, {5, 11, "Roma"}, {0, 5, "citt\xC3"}, {6, 11, "Roma"}};
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.start);
    const std::vector<DetectedEntity> entita = {
        finding(EntityCategory::Citta, caso.start, caso.end, caso.valore)};
    const RisultatoPseudonimi protetto = pseudonymize(testo, entita);
    // "citt\xC3" is not valid UTF-8, so sealing would refuse a mapping that held that finding's
    // value.
    const EntityMapping aperto = sigilla_e_apri(protetto.mapping);
    const auto report = restore_detailed(protetto.testo, aperto);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->restored_text, testo);
    EXPECT_TRUE(report->missing_placeholders.empty());
  }
}

// An entry whose placeholder is 16,403 bytes long and absent from the answer is reported as
// missing; it neither turns into an error nor keeps [PERSONA_2] from being restored.
TEST(AndataERitorno, NomeDiSegnapostoTroppoLungo) {
  const EntityMapping mapping{
      {{"[" + std::string(16'400, 'P') + "_1]", "Carla Verdi"}, {"[PERSONA_2]", "Luigi Bianchi"}}};
  const auto report = restore_detailed("Ho scritto a [PERSONA_2].", mapping);
  ASSERT_TRUE(report);
  EXPECT_EQ(report->restored_text, "Ho scritto a Luigi Bianchi.");
  EXPECT_EQ(report->missing_placeholders, std::vector<std::string>{mapping.mappings[0].placeholder});
  EXPECT_EQ(report->placeholders_restored, 1u);
}

// A new placeholder must not occur inside a value already mapped: restore would rewrite it.
TEST(AndataERitorno, NuoviSegnapostoNonCompaionoNeiValori) {
  const std::string primo = "Carla scrive a PERSONA_2@example.it";
  const std::vector<DetectedEntity> entita_primo = {
      finding(EntityCategory::Nome, 0, 5, "Carla"),
      finding(EntityCategory::Email, 15, primo.size(), "PERSONA_2@example.it")};
  const RisultatoPseudonimi primo_protetto = pseudonymize(primo, entita_primo);
  ASSERT_EQ(primo_protetto.testo, "[PERSONA_1] scrive a [EMAIL_1]");

  const std::string secondo = "Poi arriva Luigi.";
  const std::vector<DetectedEntity> entita_secondo = {finding(EntityCategory::Nome, 11, 16, "Luigi")};
  // The mapping's highest person is 1, and PERSONA_2 sits inside the value of [EMAIL_1], so Luigi
  // gets 3.
  const RisultatoPseudonimi secondo_protetto =
      estendi_pseudonimi(secondo, entita_secondo, sigilla_e_apri(primo_protetto.mapping));
  EXPECT_EQ(secondo_protetto.testo, "Poi arriva [PERSONA_3].");

  const auto report = restore_detailed("Ho scritto a [EMAIL_1].", sigilla_e_apri(secondo_protetto.mapping));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->restored_text, "Ho scritto a PERSONA_2@example.it.");
}

}  // namespace
}  // namespace mirvessa::pseudonymization
