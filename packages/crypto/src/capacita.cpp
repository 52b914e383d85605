/*
 * Hashes bytes with SHA-256, in one call or piece by piece, and builds secret tokens on top.
 * `genera_token` turns random bytes into hexadecimal text and hashes that text, so the caller can
 * hand out the text and keep only the digest; `verifica` later hashes what is offered and compares
 * digests. Token text is wiped when its owner is destroyed or overwritten.
 */
#include "crypto/capacita.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "casuale.h"
#include "crypto/crypto.h"
#include "crypto/hex.h"
#include "shared_types/errore.h"

namespace mirvessa::crypto::capacita {
namespace {

constexpr std::size_t BYTE_TOKEN = 32;
constexpr std::size_t BYTE_IMPRONTA = 8;

// Every byte pair is compared; CRYPTO_memcmp never stops at the first difference.
bool uguali_a_tempo_costante(const Digest& a, const Digest& b) {
  return CRYPTO_memcmp(a.data(), b.data(), LUNGHEZZA_DIGEST) == 0;
}

}  // namespace

Digest digest_di(std::span<const std::uint8_t> byte) {
  Digest digest{};
  unsigned int lunghezza = 0;
  if (EVP_Digest(byte.data(), byte.size(), digest.data(), &lunghezza, EVP_sha256(), nullptr) != 1 ||
      lunghezza != LUNGHEZZA_DIGEST) {
    invariante_violata("SHA-256 non disponibile");
  }
  return digest;
}

Digest digest_di(std::string_view testo) {
  return digest_di(std::span(reinterpret_cast<const std::uint8_t*>(testo.data()), testo.size()));
}

namespace {
void avvia(EVP_MD_CTX* ctx) {
  if (EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr) != 1) invariante_violata("SHA-256 non disponibile");
}
}  // namespace

void Sha256Incrementale::Libera::operator()(evp_md_ctx_st* ctx) const {
  EVP_MD_CTX_free(ctx);
}

Sha256Incrementale::Sha256Incrementale() : ctx_(EVP_MD_CTX_new()) {
  if (!ctx_) invariante_violata("memoria esaurita per SHA-256");
  avvia(ctx_.get());
}

void Sha256Incrementale::aggiorna(std::span<const std::uint8_t> byte) {
  // An empty span may carry a null pointer; it adds nothing to the hash, so OpenSSL is not called.
  if (byte.empty()) return;
  if (EVP_DigestUpdate(ctx_.get(), byte.data(), byte.size()) != 1)
    invariante_violata("SHA-256 non disponibile");
}

void Sha256Incrementale::aggiorna(std::string_view testo) {
  aggiorna(std::span(reinterpret_cast<const std::uint8_t*>(testo.data()), testo.size()));
}

Digest Sha256Incrementale::concludi() {
  Digest digest{};
  unsigned int lunghezza = 0;
  if (EVP_DigestFinal_ex(ctx_.get(), digest.data(), &lunghezza) != 1 || lunghezza != LUNGHEZZA_DIGEST) {
    invariante_violata("SHA-256 non disponibile");
  }
  // A finished context takes no more data until it is initialised again; calling `concludi` twice
  // in a row gives the digest of zero bytes the second time.
  avvia(ctx_.get());
  return digest;
}

std::string impronta_breve(std::span<const std::uint8_t> byte) {
  const Digest digest = digest_di(byte);
  return hex_di(std::span(digest).first<BYTE_IMPRONTA>());
}

std::string impronta_breve(std::string_view testo) {
  return impronta_breve(std::span(reinterpret_cast<const std::uint8_t*>(testo.data()), testo.size()));
}

TestoToken::TestoToken(TestoToken&& altro) noexcept : testo_(std::move(altro.testo_)) {
  // A short string's bytes would stay behind in the source's inline buffer.
  altro.testo_.clear();
}

TestoToken& TestoToken::operator=(TestoToken&& altro) noexcept {
  if (this != &altro) {
    // The old token is wiped before the assignment drops its text; without the self-check above,
    // assigning a token to itself would erase it.
    crypto::azzera(testo_);
    testo_ = std::move(altro.testo_);
    altro.testo_.clear();
  }
  return *this;
}

TestoToken::~TestoToken() {
  crypto::azzera(testo_);
}

bool DigestToken::verifica(std::string_view offerto) const {
  // Hashing first brings an offered text of any length to 32 bytes, which the fixed-length
  // comparison needs.
  return uguali_a_tempo_costante(digest_di(offerto), byte_);
}

bool DigestToken::verifica_a_vuoto(std::string_view offerto) {
  // Only the work counts here: the outcome is discarded and false is returned whatever was
  // offered.
  static constexpr Digest NESSUNO{};
  // Volatile keeps the hash and the comparison from being dropped as dead code.
  volatile bool risultato = uguali_a_tempo_costante(digest_di(offerto), NESSUNO);
  static_cast<void>(risultato);
  return false;
}

TokenGenerato genera_token() {
  std::array<std::uint8_t, BYTE_TOKEN> casuali{};
  interno::riempi_casuale(casuali);
  TestoToken testo(hex_di(casuali));
  crypto::azzera(std::span<std::uint8_t>(casuali));
  // The digest is taken before the text moves into the result, because the move empties `testo`.
  const DigestToken digest(digest_di(testo.testo()));
  return TokenGenerato{std::move(testo), digest};
}

}  // namespace mirvessa::crypto::capacita
