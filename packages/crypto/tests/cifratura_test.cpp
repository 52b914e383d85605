/*
 * Checks encryption and decryption as a pair: what one seals the other must open with the same
 * key, and any change to the payload must give CryptoError. Each test generates its own key, so no
 * test depends on another. The tamper test starts from one valid payload and alters a fresh copy
 * for each attempt.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "crypto/crypto.h"

namespace mirvessa::crypto {
namespace {

std::vector<std::uint8_t> byte_di(std::string_view testo) {
  // Each char becomes an unsigned byte with the same bit pattern, so bytes of non-ASCII characters
  // compare correctly with decrypted data.
  return {testo.begin(), testo.end()};
}

TEST(Cifratura, TestoVuotoDaSoloIlTag) {
  const Chiave chiave = generate_key();
  const EncryptedPayload payload = encrypt(chiave, std::string_view{});
  EXPECT_EQ(payload.ciphertext.size(), LUNGHEZZA_TAG);
  auto aperto = decrypt(chiave, payload);
  // Success with an empty text must stay distinct from failure, so the result is tested for a
  // value before its content.
  ASSERT_TRUE(aperto.has_value());
  EXPECT_TRUE(aperto->empty());
}

TEST(Cifratura, AndataERitornoConNonceSempreNuovo) {
  const Chiave chiave = generate_key();
  const std::string testo = "Carla Verdi, via Roma 1, Milano — è qui";
  const EncryptedPayload primo = encrypt(chiave, testo);
  const EncryptedPayload secondo = encrypt(chiave, testo);
  // size() counts bytes, not characters, so accented letters add more than one; the ciphertext is
  // longer by the tag alone.
  EXPECT_EQ(primo.ciphertext.size(), testo.size() + LUNGHEZZA_TAG);
  EXPECT_NE(primo.nonce, secondo.nonce);
  EXPECT_NE(primo.ciphertext, secondo.ciphertext);
  EXPECT_EQ(decrypt(chiave, primo), byte_di(testo));
  EXPECT_EQ(decrypt(chiave, secondo), byte_di(testo));
}

TEST(Cifratura, ChiaviGenerateDiverse) {
  EXPECT_NE(generate_key(), generate_key());
}

TEST(Cifratura, OgniAlterazioneDaCryptoError) {
  const Chiave chiave = generate_key();
  const EncryptedPayload originale = encrypt(chiave, std::string_view("dati"));

  // Every bit of ciphertext, tag and nonce.
  for (std::size_t byte = 0; byte < originale.ciphertext.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      // A new copy for each bit keeps exactly one bit different from the original; flips on a
      // shared copy would pile up.
      EncryptedPayload alterato = originale;
      alterato.ciphertext[byte] ^= static_cast<std::uint8_t>(1u << bit);
      EXPECT_EQ(decrypt(chiave, alterato), std::unexpected(CryptoError{}))
          << "byte " << byte << " bit " << bit;
    }
  }
  for (std::size_t byte = 0; byte < originale.nonce.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      EncryptedPayload alterato = originale;
      alterato.nonce[byte] ^= static_cast<std::uint8_t>(1u << bit);
      EXPECT_EQ(decrypt(chiave, alterato), std::unexpected(CryptoError{}))
          << "nonce " << byte << " bit " << bit;
    }
  }

  // An intact payload under another key fails with the same error as an altered one.
  EXPECT_EQ(decrypt(generate_key(), originale), std::unexpected(CryptoError{}));

  EncryptedPayload corto = originale;
  // One byte less than a tag, so the ciphertext cannot even hold one; the empty ciphertext below
  // is the extreme of the same case.
  corto.ciphertext.resize(LUNGHEZZA_TAG - 1);
  EXPECT_EQ(decrypt(chiave, corto), std::unexpected(CryptoError{}));
  corto.ciphertext.clear();
  EXPECT_EQ(decrypt(chiave, corto), std::unexpected(CryptoError{}));
}

}  // namespace
}  // namespace mirvessa::crypto
