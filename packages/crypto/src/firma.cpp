/*
 * Signs data with Ed25519 and verifies such signatures, both over the bytes that `messaggio`
 * builds from a context label and the data. In `verifica`, `difetto_del_punto` first decodes the
 * public key and `decodifica_hex` the signature text, and only then does OpenSSL check the
 * signature against the message. Bad input to `verifica` comes back as a `FirmaError` that tells
 * key, text and signature faults apart, while failures inside OpenSSL's own machinery mostly go to
 * `invariante_violata`. Keys, big numbers and contexts sit in owning pointers, so early returns
 * release them.
 */
#include "crypto/firma.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <memory>
#include <optional>

#include <fmt/format.h>

#include "crypto/hex.h"
#include "shared_types/errore.h"

namespace mirvessa::crypto::firma {
namespace {

constexpr std::string_view ETICHETTA_DIZIONARI = "mirvessa-dizionari-v1";
constexpr std::string_view ETICHETTA_AGGIORNAMENTI = "mirvessa-aggiornamenti-v1";
constexpr std::string_view ETICHETTA_ATTESTAZIONI = "mirvessa-attestazioni-v1";
// The label is part of the signed bytes, so changing one character makes existing signatures fail;
// these checks stop the build when an edit alters a length.
static_assert(ETICHETTA_DIZIONARI.size() == 21);
static_assert(ETICHETTA_AGGIORNAMENTI.size() == 25);
static_assert(ETICHETTA_ATTESTAZIONI.size() == 24);

constexpr std::string_view LUNGHEZZA_ERRATA = "lunghezza diversa da 64 byte";

struct PkeyDeleter {
  void operator()(EVP_PKEY* chiave) const { EVP_PKEY_free(chiave); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* contesto) const { EVP_MD_CTX_free(contesto); }
};
struct BnDeleter {
  void operator()(BIGNUM* numero) const { BN_free(numero); }
};
struct BnCtxDeleter {
  void operator()(BN_CTX* contesto) const { BN_CTX_free(contesto); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyDeleter>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, MdCtxDeleter>;
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;
using BnCtx = std::unique_ptr<BN_CTX, BnCtxDeleter>;

Pkey chiave_privata(const Seme& seme) {
  Pkey chiave(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, seme.data(), seme.size()));
  if (!chiave) invariante_violata("chiave Ed25519 non costruibile dal seme");
  return chiave;
}

Bn nuovo_bn() {
  Bn numero(BN_new());
  if (!numero) invariante_violata("memoria esaurita nella decodifica della chiave");
  return numero;
}

Bn bn_da_intero(BN_ULONG valore) {
  Bn numero = nuovo_bn();
  if (BN_set_word(numero.get(), valore) != 1)
    invariante_violata("memoria esaurita nella decodifica della chiave");
  return numero;
}

// RFC 8032 §5.1.3: why the 32 bytes are not the encoding of a point, or nullopt when they are.
// OpenSSL only notices a bad point when it verifies, so the key is decoded here first to tell
// a broken key from a broken signature. The key is public: no need for constant time.
std::optional<std::string> difetto_del_punto(const ChiavePubblica& chiave) {
  const auto esaurita = [] { invariante_violata("memoria esaurita nella decodifica della chiave"); };
  BnCtx ctx(BN_CTX_new());
  if (!ctx) esaurita();

  // p = 2^255 - 19
  Bn p = bn_da_intero(1);
  if (BN_lshift(p.get(), p.get(), 255) != 1 || BN_sub_word(p.get(), 19) != 1) esaurita();

  // The 32 bytes are little-endian: the low 255 bits are y and the top bit of the last byte is the
  // sign of x. That bit is masked out of a copy before y is read, or y could come out 2^255 too
  // large.
  ChiavePubblica codifica = chiave;
  const bool segno_x = (codifica[31] & 0x80) != 0;
  codifica[31] &= 0x7F;
  Bn y(BN_lebin2bn(codifica.data(), static_cast<int>(codifica.size()), nullptr));
  if (!y) esaurita();
  // Without this, 19 values of y would have a second encoding: p itself, written as ED, thirty
  // times FF, then 7F, would stand for y = 0.
  if (BN_cmp(y.get(), p.get()) >= 0) return std::string("coordinata y non ridotta modulo p");

  // d = -121665 / 121666 mod p
  Bn d = bn_da_intero(121666);
  Bn numeratore = bn_da_intero(121665);
  // d first holds 1/121666, then 121665/121666; that product lies between 1 and p - 1, so
  // subtracting it from p gives the negative already reduced.
  if (BN_mod_inverse(d.get(), d.get(), p.get(), ctx.get()) == nullptr ||
      BN_mod_mul(d.get(), d.get(), numeratore.get(), p.get(), ctx.get()) != 1 ||
      BN_sub(d.get(), p.get(), d.get()) != 1) {
    esaurita();
  }

  // u = y^2 - 1, v = d y^2 + 1
  Bn y2 = nuovo_bn(), u = nuovo_bn(), v = nuovo_bn(), uno = bn_da_intero(1);
  if (BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_sub(u.get(), y2.get(), uno.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_add(v.get(), v.get(), uno.get(), p.get(), ctx.get()) != 1) {
    esaurita();
  }

  // x = u v^3 (u v^7)^((p-5)/8)
  Bn v3 = nuovo_bn(), v7 = nuovo_bn(), base = nuovo_bn(), esponente = nuovo_bn(), x = nuovo_bn();
  // v^3 is v^2 times v, and v^7 is the square of v^3 times v. Since p leaves 5 when divided by 8,
  // shifting p - 5 right by 3 bits is an exact division. The power yields a candidate root without
  // a separate inversion of v.
  if (BN_mod_sqr(v3.get(), v.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_mul(v3.get(), v3.get(), v.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_sqr(v7.get(), v3.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_mul(v7.get(), v7.get(), v.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_mul(base.get(), u.get(), v7.get(), p.get(), ctx.get()) != 1 ||
      BN_copy(esponente.get(), p.get()) == nullptr || BN_sub_word(esponente.get(), 5) != 1 ||
      BN_rshift(esponente.get(), esponente.get(), 3) != 1 ||
      BN_mod_exp(x.get(), base.get(), esponente.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_mul(x.get(), x.get(), u.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_mul(x.get(), x.get(), v3.get(), p.get(), ctx.get()) != 1) {
    esaurita();
  }

  // v x^2 must be u (x is a root) or -u (x times sqrt(-1) is); otherwise there is no x.
  Bn vx2 = nuovo_bn(), meno_u = nuovo_bn();
  if (BN_mod_sqr(vx2.get(), x.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_mul(vx2.get(), vx2.get(), v.get(), p.get(), ctx.get()) != 1 ||
      BN_mod_sub(meno_u.get(), p.get(), u.get(), p.get(), ctx.get()) != 1) {
    esaurita();
  }
  if (BN_cmp(vx2.get(), u.get()) != 0) {
    if (BN_cmp(vx2.get(), meno_u.get()) != 0)
      return std::string("il punto non appartiene alla curva Ed25519");
    // sqrt(-1) = 2^((p-1)/4)
    Bn radice = nuovo_bn(), due = bn_da_intero(2);
    // p - 1 is a multiple of 4, so the shift by 2 is exact. Multiplying x by this root turns v x^2
    // from -u into u.
    if (BN_copy(esponente.get(), p.get()) == nullptr || BN_sub_word(esponente.get(), 1) != 1 ||
        BN_rshift(esponente.get(), esponente.get(), 2) != 1 ||
        BN_mod_exp(radice.get(), due.get(), esponente.get(), p.get(), ctx.get()) != 1 ||
        BN_mod_mul(x.get(), x.get(), radice.get(), p.get(), ctx.get()) != 1) {
      esaurita();
    }
  }
  // Zero has no negative, so a set sign bit would be a second spelling of the same point: y = 1
  // gives u = 0 and x = 0, and is accepted only with the top bit clear. The sign of any other x is
  // not adjusted, as only zero matters here.
  if (BN_is_zero(x.get()) && segno_x) return std::string("coordinata x nulla con bit di segno impostato");
  return std::nullopt;
}

int valore_cifra(char carattere) {
  if (carattere >= '0' && carattere <= '9') return carattere - '0';
  if (carattere >= 'a' && carattere <= 'f') return carattere - 'a' + 10;
  if (carattere >= 'A' && carattere <= 'F') return carattere - 'A' + 10;
  return -1;
}

// Returns the reason for a refusal, which `da_hex` cannot. All characters are checked before the
// length, so "abg" reports 'g' at position 2, counted from 0, and not the odd number of digits.
// Empty text decodes to zero bytes and is left for `verifica` to refuse by length.
std::expected<std::vector<std::uint8_t>, std::string> decodifica_hex(std::string_view testo) {
  for (std::size_t posizione = 0; posizione < testo.size(); ++posizione) {
    if (valore_cifra(testo[posizione]) < 0) {
      const auto byte = static_cast<unsigned char>(testo[posizione]);
      // Visible ASCII is quoted as it is; a space, a control character or a byte of a UTF-8
      // sequence is shown by value, so a space reads as byte 0x20.
      if (byte >= 0x21 && byte < 0x7F) {
        return std::unexpected(
            fmt::format("carattere non valido '{}' in posizione {}", testo[posizione], posizione));
      }
      return std::unexpected(
          fmt::format("carattere non valido (byte 0x{:02x}) in posizione {}", byte, posizione));
    }
  }
  if (testo.size() % 2 != 0) return std::unexpected(std::string("numero dispari di cifre esadecimali"));
  std::vector<std::uint8_t> byte(testo.size() / 2);
  for (std::size_t indice = 0; indice < byte.size(); ++indice) {
    byte[indice] =
        static_cast<std::uint8_t>(valore_cifra(testo[2 * indice]) << 4 | valore_cifra(testo[2 * indice + 1]));
  }
  return byte;
}

}  // namespace

std::string_view etichetta(ContestoFirma contesto) {
  switch (contesto) {
    case ContestoFirma::Dizionari:
      return ETICHETTA_DIZIONARI;
    case ContestoFirma::Aggiornamenti:
      return ETICHETTA_AGGIORNAMENTI;
    case ContestoFirma::Attestazioni:
      return ETICHETTA_ATTESTAZIONI;
  }
  invariante_violata("contesto di firma sconosciuto");
}

FirmaError FirmaError::chiave_non_valida(std::string dettaglio) {
  return FirmaError(Tipo::ChiaveNonValida, std::move(dettaglio));
}
FirmaError FirmaError::firma_malformata(std::string dettaglio) {
  return FirmaError(Tipo::FirmaMalformata, std::move(dettaglio));
}
FirmaError FirmaError::firma_non_valida() {
  return FirmaError(Tipo::FirmaNonValida, {});
}

std::string FirmaError::testo() const {
  switch (tipo_) {
    case Tipo::ChiaveNonValida:
      return "Chiave non valida: " + dettaglio_;
    case Tipo::FirmaMalformata:
      return "Firma malformata: " + dettaglio_;
    case Tipo::FirmaNonValida:
      break;
  }
  return "La firma non è valida per questo contenuto: il file potrebbe essere stato alterato o firmato da "
         "una "
         "chiave non autorizzata";
}

std::vector<std::uint8_t> messaggio(ContestoFirma contesto, std::span<const std::uint8_t> dati) {
  const std::string_view nome = etichetta(contesto);
  std::vector<std::uint8_t> byte;
  byte.reserve(nome.size() + 1 + dati.size());
  byte.insert(byte.end(), nome.begin(), nome.end());
  // No label contains a zero byte, so this one marks where the label ends, and no choice of data
  // can make two contexts yield the same bytes.
  byte.push_back(0x00);
  byte.insert(byte.end(), dati.begin(), dati.end());
  return byte;
}

std::string firma(ContestoFirma contesto, const Seme& seme, std::span<const std::uint8_t> dati) {
  const Pkey chiave = chiave_privata(seme);
  const std::vector<std::uint8_t> firmato = messaggio(contesto, dati);
  MdCtx ctx(EVP_MD_CTX_new());
  std::array<std::uint8_t, LUNGHEZZA_FIRMA> firma_byte{};
  std::size_t lunghezza = firma_byte.size();
  // Ed25519 hashes the message itself, hence the null digest, and OpenSSL offers it here as a
  // one-shot call, so the message is built whole beforehand. `lunghezza` gives the buffer size on
  // entry and the written size afterwards.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, chiave.get()) != 1 ||
      EVP_DigestSign(ctx.get(), firma_byte.data(), &lunghezza, firmato.data(), firmato.size()) != 1 ||
      lunghezza != LUNGHEZZA_FIRMA) {
    invariante_violata("firma Ed25519 fallita (non dovrebbe accadere)");
  }
  return hex_di(firma_byte);
}

ChiavePubblica chiave_pubblica_da_privata(const Seme& seme) {
  const Pkey chiave = chiave_privata(seme);
  ChiavePubblica pubblica{};
  std::size_t lunghezza = pubblica.size();
  if (EVP_PKEY_get_raw_public_key(chiave.get(), pubblica.data(), &lunghezza) != 1 ||
      lunghezza != LUNGHEZZA_CHIAVE_PUBBLICA) {
    invariante_violata("chiave pubblica Ed25519 non ricavabile");
  }
  return pubblica;
}

std::expected<void, FirmaError> verifica(ContestoFirma contesto, const ChiavePubblica& chiave_pubblica,
                                         std::span<const std::uint8_t> dati, std::string_view firma_hex) {
  if (auto difetto = difetto_del_punto(chiave_pubblica)) {
    return std::unexpected(FirmaError::chiave_non_valida(std::move(*difetto)));
  }
  auto firma_byte = decodifica_hex(firma_hex);
  if (!firma_byte) return std::unexpected(FirmaError::firma_malformata(std::move(firma_byte.error())));
  // Two digits make a byte: 128 digits pass, while 126 decode well and are refused here as 63
  // bytes.
  if (firma_byte->size() != LUNGHEZZA_FIRMA) {
    return std::unexpected(FirmaError::firma_malformata(std::string(LUNGHEZZA_ERRATA)));
  }

  const Pkey chiave(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, chiave_pubblica.data(), chiave_pubblica.size()));
  if (!chiave)
    return std::unexpected(FirmaError::chiave_non_valida("chiave rifiutata dalla libreria Ed25519"));
  const std::vector<std::uint8_t> firmato = messaggio(contesto, dati);
  MdCtx ctx(EVP_MD_CTX_new());
  // Key and text have been accepted by now, so a failure to start is the library's and not an
  // answer about the signature.
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, chiave.get()) != 1) {
    invariante_violata("verifica Ed25519 non avviabile");
  }
  // Zero and negative results both count as a refusal; only 1 accepts.
  if (EVP_DigestVerify(ctx.get(), firma_byte->data(), firma_byte->size(), firmato.data(), firmato.size()) !=
      1) {
    ERR_clear_error();  // a refused signature is an answer, not a fault for the next OpenSSL caller
    return std::unexpected(FirmaError::firma_non_valida());
  }
  return {};
}

}  // namespace mirvessa::crypto::firma
