/*
 * Checks the JSON reader of encrypted payloads, first on its own and then together with
 * encryption. A table of short texts fixes which forms are accepted and which are refused. The
 * second test writes a sealed payload as JSON, reads it back and decrypts it, so that a loss
 * anywhere on that path shows up.
 */
#include <gtest/gtest.h>

#include <string>

#include "crypto/payload_json.h"

namespace mirvessa::crypto {
namespace {

TEST(PayloadJson, FormeAccettateERifiutate) {
  // Twelve numbers, the exact length of a nonce, ending with 255 to cover the largest value a byte
  // can hold.
  const std::string NONCE = "[0,1,2,3,4,5,6,7,8,9,10,255]";
  const Nonce nonce_atteso = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255};
  struct Caso {
    std::string testo;
    bool accettato;
  };
  // Accepted are fields in either order, an unknown field beside them, trailing white space, and
  // an array with the ciphertext first and the nonce second. Refused are a nonce one byte short or
  // long, numbers outside 0 to 255 or with a fraction, a string in place of the list, text after
  // the end, and a missing, repeated or surplus element.
  const Caso casi[] = {
      {R"({"ciphertext":[1,2,255],"nonce":)" + NONCE + "}", true},
      {R"({"nonce":)" + NONCE + R"(,"altro":{"x":[1]},"ciphertext":[1,2,255]} )" + "\n\t", true},
      {"[[1,2,255]," + NONCE + "]", true},
      {R"({"ciphertext":[1,2,255],"nonce":[0,1,2,3,4,5,6,7,8,9,10]})", false},        // 11 bytes
      {R"({"ciphertext":[1,2,255],"nonce":[0,1,2,3,4,5,6,7,8,9,10,11,12]})", false},  // 13 bytes
      {R"({"ciphertext":[1,2,256],"nonce":)" + NONCE + "}", false},
      {R"({"ciphertext":[1,-2],"nonce":)" + NONCE + "}", false},
      {R"({"ciphertext":[1.5],"nonce":)" + NONCE + "}", false},
      {R"({"ciphertext":"AQI=","nonce":)" + NONCE + "}", false},
      {R"({"ciphertext":[1,2,255],"nonce":)" + NONCE + "} x", false},
      {R"({"ciphertext":[1,2,255]})", false},
      {R"({"nonce":)" + NONCE + "}", false},
      {R"({"ciphertext":[1],"ciphertext":[1,2,255],"nonce":)" + NONCE + "}", false},
      {"[[1,2,255]]", false},
      {"[[1,2,255]," + NONCE + ",[]]", false},
      {"null", false},
  };
  for (const Caso& caso : casi) {
    const auto letto = leggi_encrypted_payload(caso.testo);
    ASSERT_EQ(letto.has_value(), caso.accettato) << caso.testo;
    if (letto) {
      // The accepted rows all carry the same bytes, so one expected value serves them all.
      EXPECT_EQ(letto->ciphertext, (std::vector<std::uint8_t>{1, 2, 255}));
      EXPECT_EQ(letto->nonce, nonce_atteso);
    } else {
      // A refusal must also say where in the text it happened.
      EXPECT_TRUE(letto.error().testo().find(" at line ") != std::string::npos) << letto.error().testo();
    }
  }
}

// A pack's content is read from JSON and opened with the key it was sealed under; a long
// ciphertext takes the byte-array reading.
TEST(PayloadJson, LettoEDecifrato) {
  const Chiave chiave = generate_key();
  // The texts are 19 and 5000 bytes long, so that both a short and a long list of numbers are
  // read.
  for (const std::string& chiaro : {std::string("voci del dizionario"), std::string(5000, 'v')}) {
    SCOPED_TRACE(chiaro.size());
    const EncryptedPayload sigillato = encrypt(chiave, std::string_view(chiaro));
    std::string testo = R"({"ciphertext":[)";
    for (std::size_t i = 0; i < sigillato.ciphertext.size(); ++i) {
      // The comma goes before each number except the first, as JSON allows none at the end of a
      // list. to_string writes the byte as a decimal number, not as a character.
      testo += (i ? "," : "") + std::to_string(sigillato.ciphertext[i]);
    }
    testo += R"(],"nonce":[)";
    for (std::size_t i = 0; i < sigillato.nonce.size(); ++i)
      testo += (i ? "," : "") + std::to_string(sigillato.nonce[i]);
    testo += "]}";
    const auto letto = leggi_encrypted_payload(testo);
    ASSERT_TRUE(letto.has_value()) << letto.error().testo();
    // Compared before decryption, so that a reading error is told apart from a decryption error.
    EXPECT_EQ(*letto, sigillato);
    const auto aperto = decrypt(chiave, *letto);
    ASSERT_TRUE(aperto.has_value());
    EXPECT_EQ(std::string(aperto->begin(), aperto->end()), chiaro);
  }
}

}  // namespace
}  // namespace mirvessa::crypto
