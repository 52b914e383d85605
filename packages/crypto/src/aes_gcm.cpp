/*
 * Encrypts and decrypts with AES-256-GCM through OpenSSL's EVP calls and draws new keys. `encrypt`
 * picks a nonce, runs the plaintext through in slices and puts the tag after the ciphertext;
 * `decrypt` splits the tag off again and hands out the plaintext only once that tag has matched.
 * `encrypt` treats an OpenSSL failure as a broken invariant, while `decrypt` returns the one
 * `CryptoError` for it.
 */
#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "casuale.h"
#include "crypto/crypto.h"
#include "shared_types/errore.h"

namespace mirvessa::crypto {
namespace {

// GCM refuses more than 2^39 - 256 bits of plaintext under one nonce.
constexpr std::uint64_t MASSIMO_TESTO_GCM = (std::uint64_t{1} << 36) - 32;

struct ContestoDeleter {
  void operator()(EVP_CIPHER_CTX* contesto) const { EVP_CIPHER_CTX_free(contesto); }
};
using ContestoCifra = std::unique_ptr<EVP_CIPHER_CTX, ContestoDeleter>;

ContestoCifra nuovo_contesto(const char* messaggio_fallimento) {
  ContestoCifra contesto(EVP_CIPHER_CTX_new());
  if (!contesto) invariante_violata(messaggio_fallimento);
  return contesto;
}

// EVP takes lengths as int; larger buffers go through in slices.
constexpr std::size_t FETTA = INT_MAX / 2;

}  // namespace

Chiave generate_key() {
  Chiave chiave{};
  interno::riempi_casuale(chiave);
  return chiave;
}

EncryptedPayload encrypt(const Chiave& chiave, std::span<const std::uint8_t> plaintext) {
  constexpr const char* FALLITA = "cifratura fallita (non dovrebbe accadere)";
  if (chiave.size() != LUNGHEZZA_CHIAVE) invariante_violata("chiave AES-256 non valida");
  if (plaintext.size() > MASSIMO_TESTO_GCM) invariante_violata(FALLITA);

  EncryptedPayload payload;
  // A nonce used twice under one key would reveal the XOR of the two plaintexts and let tags be
  // forged, so each call draws its own.
  interno::riempi_casuale(payload.nonce);
  payload.ciphertext.resize(plaintext.size() + LUNGHEZZA_TAG);

  ContestoCifra contesto = nuovo_contesto(FALLITA);
  // The order matters: the cipher first, then the nonce length, and the key and nonce last, when
  // their sizes are settled.
  if (EVP_EncryptInit_ex(contesto.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(contesto.get(), EVP_CTRL_GCM_SET_IVLEN, LUNGHEZZA_NONCE, nullptr) != 1 ||
      EVP_EncryptInit_ex(contesto.get(), nullptr, nullptr, chiave.data(), payload.nonce.data()) != 1) {
    invariante_violata(FALLITA);
  }
  std::size_t scritti = 0;
  // With a 32-bit int a slice is 1073741823 bytes, so 3 GiB go through as three full slices and
  // one of 3 bytes; an empty plaintext skips the loop.
  for (std::size_t da = 0; da < plaintext.size(); da += FETTA) {
    const int lunghezza = static_cast<int>(std::min(FETTA, plaintext.size() - da));
    int uscita = 0;
    if (EVP_EncryptUpdate(contesto.get(), payload.ciphertext.data() + scritti, &uscita, plaintext.data() + da,
                          lunghezza) != 1) {
      invariante_violata(FALLITA);
    }
    scritti += static_cast<std::size_t>(uscita);
  }
  int finale = 0;
  if (EVP_EncryptFinal_ex(contesto.get(), payload.ciphertext.data() + scritti, &finale) != 1) {
    invariante_violata(FALLITA);
  }
  scritti += static_cast<std::size_t>(finale);
  // GCM adds no padding, so the output is as long as the input and the tag lands in the 16 bytes
  // reserved above: 20 bytes of plaintext give 36, with the tag at offset 20.
  if (scritti != plaintext.size() || EVP_CIPHER_CTX_ctrl(contesto.get(), EVP_CTRL_GCM_GET_TAG, LUNGHEZZA_TAG,
                                                         payload.ciphertext.data() + scritti) != 1) {
    invariante_violata(FALLITA);
  }
  return payload;
}

std::expected<std::vector<std::uint8_t>, CryptoError> decrypt(const Chiave& chiave,
                                                              const EncryptedPayload& payload) {
  if (chiave.size() != LUNGHEZZA_CHIAVE) invariante_violata("chiave AES-256 non valida");
  // Fewer than 16 bytes cannot hold a tag, and the subtraction below would wrap; exactly 16 is the
  // form of an empty plaintext.
  if (payload.ciphertext.size() < LUNGHEZZA_TAG) return std::unexpected(CryptoError{});
  const std::size_t lunghezza_testo = payload.ciphertext.size() - LUNGHEZZA_TAG;
  if (lunghezza_testo > MASSIMO_TESTO_GCM) return std::unexpected(CryptoError{});

  ContestoCifra contesto(EVP_CIPHER_CTX_new());
  if (!contesto) return std::unexpected(CryptoError{});
  if (EVP_DecryptInit_ex(contesto.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(contesto.get(), EVP_CTRL_GCM_SET_IVLEN, LUNGHEZZA_NONCE, nullptr) != 1 ||
      EVP_DecryptInit_ex(contesto.get(), nullptr, nullptr, chiave.data(), payload.nonce.data()) != 1) {
    return std::unexpected(CryptoError{});
  }

  std::vector<std::uint8_t> plaintext(lunghezza_testo);
  std::size_t scritti = 0;
  for (std::size_t da = 0; da < lunghezza_testo; da += FETTA) {
    const int lunghezza = static_cast<int>(std::min(FETTA, lunghezza_testo - da));
    int uscita = 0;
    if (EVP_DecryptUpdate(contesto.get(), plaintext.data() + scritti, &uscita, payload.ciphertext.data() + da,
                          lunghezza) != 1) {
      azzera(plaintext);
      return std::unexpected(CryptoError{});
    }
    scritti += static_cast<std::size_t>(uscita);
  }
  // OpenSSL reads the expected tag through a non-const pointer but does not change it.
  auto* tag = const_cast<std::uint8_t*>(payload.ciphertext.data() + lunghezza_testo);
  int finale = 0;
  // The tag has to be set before the final call, which compares it with the one computed over the
  // ciphertext; until then the decrypted bytes are unverified.
  if (EVP_CIPHER_CTX_ctrl(contesto.get(), EVP_CTRL_GCM_SET_TAG, LUNGHEZZA_TAG, tag) != 1 ||
      EVP_DecryptFinal_ex(contesto.get(), plaintext.data() + scritti, &finale) != 1) {
    // The unauthenticated plaintext must not outlive the failed check.
    azzera(plaintext);
    // OpenSSL's error queue belongs to the thread, so a refusal left there could be taken by later
    // code for its own failure.
    ERR_clear_error();
    return std::unexpected(CryptoError{});
  }
  return plaintext;
}

}  // namespace mirvessa::crypto
