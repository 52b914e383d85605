/*
 * Checks access tokens, SHA-256 digests, hex conversion and the secret key's life cycle. Token
 * tests generate a fresh token and offer variants of its text to the stored digest. Digest tests
 * compare fixed values, OpenSSL's own result and an incremental hasher against each other. The key
 * test follows one key through a move and a wipe.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "crypto/capacita.h"
#include "crypto/hex.h"
#include "crypto/segreto.h"

namespace mirvessa::crypto::capacita {
namespace {

TEST(Capacita, TokenEsadecimaleAccettatoSoloEsatto) {
  const TokenGenerato token = genera_token();
  const std::string testo(token.testo.testo());
  EXPECT_EQ(testo.size(), 64u);
  EXPECT_EQ(testo.find_first_not_of("0123456789abcdef"), std::string::npos) << testo;
  // The digest is taken over the 64 hex characters, not over the bytes they stand for, so another
  // spelling of the same bytes does not match.
  EXPECT_EQ(token.digest, DigestToken(digest_di(testo)));

  std::string maiuscolo = testo;
  std::transform(maiuscolo.begin(), maiuscolo.end(), maiuscolo.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  std::string ultimo_cambiato = testo;
  // Swapping between '0' and '1' guarantees a different character that is still a valid hex digit,
  // so the refusal comes from the digest and not from the format.
  ultimo_cambiato.back() = ultimo_cambiato.back() == '0' ? '1' : '0';

  struct Caso {
    std::string offerto;
    bool atteso;
  };
  // A token made of decimal digits alone has no letters to raise; its upper-case form is then the
  // same text and must be accepted, hence the computed expectation.
  const Caso casi[] = {
      {testo, true},        {maiuscolo, testo == maiuscolo}, {"", false}, {testo.substr(0, 63), false},
      {testo + "0", false}, {ultimo_cambiato, false},
  };
  for (const Caso& caso : casi) EXPECT_EQ(token.digest.verifica(caso.offerto), caso.atteso) << caso.offerto;

  EXPECT_NE(genera_token().testo.testo(), testo);
}

TEST(Capacita, VerificaAVuotoSempreFalsa) {
  const TokenGenerato token = genera_token();
  // The digest whose comparison against zeros would succeed is out of reach, so every input refused.
  for (std::string_view offerto : {std::string_view(""), token.testo.testo(), std::string_view("0")}) {
    EXPECT_FALSE(DigestToken::verifica_a_vuoto(offerto)) << offerto;
  }
}

TEST(Capacita, DigestEImprontaBreve) {
  EXPECT_EQ(hex_di(digest_di("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(impronta_breve("abc"), "ba7816bf8f01cfea");
  // Computed independently with OpenSSL's one-shot digest.
  const std::string testo = "documento-42";
  // SHA-256 yields 32 bytes, so the buffer is filled exactly.
  std::array<std::uint8_t, 32> atteso{};
  unsigned int lunghezza = 0;
  ASSERT_EQ(EVP_Digest(testo.data(), testo.size(), atteso.data(), &lunghezza, EVP_sha256(), nullptr), 1);
  EXPECT_EQ(digest_di(testo), atteso);
  // The short fingerprint is the first 8 bytes of the digest, written as 16 hex digits.
  EXPECT_EQ(impronta_breve(testo), hex_di(std::span(atteso).first(8)));
  EXPECT_EQ(impronta_breve(""), "e3b0c44298fc1c14");
}

TEST(Capacita, Sha256APezziComeInUnaVolta) {
  // A text cut at every place, and cut into many pieces, digests as the whole; `concludi`
  // starts the context again.
  const std::string testo(200'000, 'x');
  const Digest atteso = digest_di(testo);
  // One object serves all the rounds below, so bytes left over from one round would spoil the next
  // digest.
  Sha256Incrementale sha;
  for (std::size_t taglio :
       {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{65536}}) {
    sha.aggiorna(std::string_view(testo).substr(0, taglio));
    sha.aggiorna(std::string_view(testo).substr(taglio));
    EXPECT_EQ(sha.concludi(), atteso) << taglio;
  }
  // substr shortens the last piece: 257 pieces of 777 bytes cover 199,689, and the 258th holds the
  // remaining 311.
  for (std::size_t i = 0; i < testo.size(); i += 777) sha.aggiorna(std::string_view(testo).substr(i, 777));
  EXPECT_EQ(sha.concludi(), atteso);
  // Nothing was added since the last concludi, so this is the digest of the empty text.
  EXPECT_EQ(hex_di(sha.concludi()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(Esadecimale, Lettura) {
  EXPECT_EQ(da_hex("00fFa1"), (std::vector<std::uint8_t>{0x00, 0xFF, 0xA1}));
  EXPECT_EQ(da_hex(""), std::vector<std::uint8_t>{});
  // "0" and "a b" have an odd length; "0g" and "-1" have an even one and fail on a digit.
  for (const char* cattivo : {"0", "0g", "a b", "-1"}) EXPECT_FALSE(da_hex(cattivo)) << cattivo;
}

TEST(Esadecimale, DueCifreMinuscolePerByte) {
  const std::uint8_t byte[] = {0x00, 0x0f, 0x10, 0xab, 0xff};
  EXPECT_EQ(hex_di(byte), "000f10abff");
  EXPECT_EQ(hex_di({}), "");
}

TEST(ChiaveSegreta, AzzeraSuRichiestaEPassaggioDiMano) {
  segreto::ChiaveSegreta chiave = segreto::ChiaveSegreta::genera();
  // Copied before the move, because the source is zeroed by it and could no longer serve as the
  // reference.
  const Chiave copia = chiave.byte();
  EXPECT_NE(copia, Chiave{});
  EXPECT_NE(segreto::ChiaveSegreta::genera().byte(), copia);

  segreto::ChiaveSegreta nuova_proprietaria = std::move(chiave);
  EXPECT_EQ(nuova_proprietaria.byte(), copia);
  EXPECT_EQ(chiave.byte(), Chiave{});  // NOLINT(bugprone-use-after-move): the source must be wiped

  nuova_proprietaria.azzera();
  EXPECT_EQ(nuova_proprietaria.byte(), Chiave{});
  static_assert(!std::is_copy_constructible_v<segreto::ChiaveSegreta>);
  static_assert(!std::is_copy_assignable_v<segreto::ChiaveSegreta>);
}

}  // namespace
}  // namespace mirvessa::crypto::capacita
