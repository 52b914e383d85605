// Capability tokens: a random token handed to the user interface, of which only the SHA-256
// digest is kept; checked in constant time. Also SHA-256 digests and short fingerprints.
//
// Stateless; safe from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

struct evp_md_ctx_st;  // OpenSSL's EVP_MD_CTX

namespace mirvessa::crypto::capacita {

inline constexpr std::size_t LUNGHEZZA_DIGEST = 32;
using Digest = std::array<std::uint8_t, LUNGHEZZA_DIGEST>;

// SHA-256 of the bytes.
Digest digest_di(std::span<const std::uint8_t> byte);
Digest digest_di(std::string_view testo);

// SHA-256 of bytes that arrive in pieces (a file read block by block, a download as it comes):
// the same digest as `digest_di` of the pieces joined. Not copyable: owns an OpenSSL context.
class Sha256Incrementale {
 public:
  Sha256Incrementale();
  Sha256Incrementale(const Sha256Incrementale&) = delete;
  Sha256Incrementale& operator=(const Sha256Incrementale&) = delete;
  ~Sha256Incrementale() = default;

  void aggiorna(std::span<const std::uint8_t> byte);
  void aggiorna(std::string_view testo);
  // The digest of everything given so far; the object then starts again from nothing.
  Digest concludi();

 private:
  struct Libera {
    void operator()(evp_md_ctx_st* ctx) const;
  };
  std::unique_ptr<evp_md_ctx_st, Libera> ctx_;
};

// The first 8 bytes of the SHA-256, as 16 lower-case hexadecimal characters.
std::string impronta_breve(std::span<const std::uint8_t> byte);
std::string impronta_breve(std::string_view testo);

// The text of a token (64 lower-case hexadecimal characters), wiped when dropped.
// Not copyable: one owner for the secret; moving wipes nothing but leaves the source empty.
class TestoToken {
 public:
  explicit TestoToken(std::string testo) : testo_(std::move(testo)) {}
  TestoToken(const TestoToken&) = delete;
  TestoToken& operator=(const TestoToken&) = delete;
  TestoToken(TestoToken&& altro) noexcept;
  TestoToken& operator=(TestoToken&& altro) noexcept;
  ~TestoToken();

  std::string_view testo() const { return testo_; }

 private:
  std::string testo_;
};

// SHA-256 of a token's hexadecimal text (not of its raw bytes).
class DigestToken {
 public:
  explicit DigestToken(const Digest& byte) : byte_(byte) {}

  const Digest& byte() const { return byte_; }

  // True only when the offered text is the token; the comparison time does not depend on
  // where the digests differ.
  bool verifica(std::string_view offerto) const;

  // Always false, after the same hashing and comparison as `verifica`: the refusal for a
  // missing session takes as long as the refusal of a wrong token.
  static bool verifica_a_vuoto(std::string_view offerto);

  bool operator==(const DigestToken&) const = default;

 private:
  Digest byte_;
};

struct TokenGenerato {
  TestoToken testo;
  DigestToken digest;
};

// 32 random bytes written as 64 lower-case hexadecimal digits, and the digest of that text.
TokenGenerato genera_token();

}  // namespace mirvessa::crypto::capacita
