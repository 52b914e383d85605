/*
 * Checks signatures bound to a context: the signed message is a context label, a zero byte and the
 * data, so a signature made for one context must fail in another. A fixed seed gives repeatable
 * keys and signatures, and a table runs verification through bad keys, malformed signatures and
 * mismatches, each with its own kind of error. A separate calculation first proves that the
 * off-curve key in that table really is off the curve. A last test runs random keys through
 * signing and verification.
 */
#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

#include "crypto/firma.h"
#include "crypto/hex.h"
#include "crypto/segreto.h"

namespace mirvessa::crypto::firma {
namespace {

// Reads exactly 32 bytes into a fixed array, which the seed needs. It hides the function of the
// same name from crypto/hex.h, which returns an optional vector. The text must hold at least 64
// digits: a shorter one makes substr or stoi throw.
std::array<std::uint8_t, 32> da_hex(std::string_view testo) {
  std::array<std::uint8_t, 32> byte{};
  for (std::size_t i = 0; i < byte.size(); ++i) {
    byte[i] = static_cast<std::uint8_t>(std::stoi(std::string(testo.substr(2 * i, 2)), nullptr, 16));
  }
  return byte;
}

const Seme SEME_RFC = da_hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60");
const std::string DATI = "contenuto del pacchetto";

TEST(Firma, ChiavePubblicaDelVettoreRfc8032) {
  EXPECT_EQ(hex_di(chiave_pubblica_da_privata(SEME_RFC)),
            "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
}

TEST(Firma, MessaggioEtichettaZeroDati) {
  struct Caso {
    ContestoFirma contesto;
    std::string_view etichetta;
  };
  const Caso casi[] = {
      {ContestoFirma::Dizionari, "mirvessa-dizionari-v1"},
      {ContestoFirma::Aggiornamenti, "mirvessa-aggiornamenti-v1"},
      {ContestoFirma::Attestazioni, "mirvessa-attestazioni-v1"},
  };
  for (const Caso& caso : casi) {
    std::vector<std::uint8_t> atteso(caso.etichetta.begin(), caso.etichetta.end());
    // The string_view leaves out the literal's closing zero, so the separator is added by hand.
    atteso.push_back(0x00);
    EXPECT_EQ(messaggio(caso.contesto, {}), atteso);
    // The data holds a zero byte of its own, which shows that the message is built by length and
    // does not stop at the first zero.
    atteso.insert(atteso.end(), {'a', 0x00, 'b'});
    const std::uint8_t dati[] = {'a', 0x00, 'b'};
    EXPECT_EQ(messaggio(caso.contesto, dati), atteso);
  }
  // The label has 21 characters and the separator adds one.
  EXPECT_EQ(messaggio(ContestoFirma::Dizionari, {}).size(), 22u);
}

TEST(Firma, FirmaVerificaConStessoContestoChiaveEDati) {
  const std::string testo_firma = firma(ContestoFirma::Attestazioni, SEME_RFC, byte_di(DATI));
  // An Ed25519 signature is 64 bytes, hence 128 hex digits.
  EXPECT_EQ(testo_firma.size(), 128u);
  EXPECT_TRUE(std::all_of(testo_firma.begin(), testo_firma.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f');
  }));
  // Ed25519 is deterministic.
  EXPECT_EQ(firma(ContestoFirma::Attestazioni, SEME_RFC, byte_di(DATI)), testo_firma);
  EXPECT_TRUE(verifica(ContestoFirma::Attestazioni, chiave_pubblica_da_privata(SEME_RFC), byte_di(DATI),
                       testo_firma));
}

// y = 2 has no x on the curve: x^2 = (y^2 - 1) / (d y^2 + 1) = 3 / (4d + 1) is not a square mod p.
bool y_due_fuori_curva() {
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
  auto bn = [] { return std::unique_ptr<BIGNUM, decltype(&BN_free)>(BN_new(), BN_free); };
  auto p = bn(), d = bn(), t = bn(), a = bn(), e = bn(), r = bn();
  // These three steps build p = 2^255 - 19.
  BN_set_word(p.get(), 1);
  BN_lshift(p.get(), p.get(), 255);
  BN_sub_word(p.get(), 19);
  BN_set_word(t.get(), 121666);
  // Division mod p is multiplication by the inverse, so 121665/121666 is formed first and negated
  // afterwards by subtracting it from p.
  BN_mod_inverse(d.get(), t.get(), p.get(), ctx.get());
  BN_set_word(t.get(), 121665);
  BN_mod_mul(d.get(), d.get(), t.get(), p.get(), ctx.get());
  BN_sub(d.get(), p.get(), d.get());  // d = -121665/121666
  // With y = 2, y^2 is 4. From here a goes through 4d, then 4d + 1, then its inverse, and finally
  // three times that, reduced mod p.
  BN_set_word(t.get(), 4);
  BN_mod_mul(a.get(), d.get(), t.get(), p.get(), ctx.get());
  BN_add_word(a.get(), 1);
  BN_mod_inverse(a.get(), a.get(), p.get(), ctx.get());
  BN_mul_word(a.get(), 3);
  BN_mod(a.get(), a.get(), p.get(), ctx.get());
  // Euler's criterion: a^((p-1)/2) = 1 exactly for the non-zero squares.
  BN_copy(e.get(), p.get());
  // Gives the exponent (p - 1) / 2; p is odd, so the halving is exact.
  BN_sub_word(e.get(), 1);
  BN_rshift1(e.get(), e.get());
  BN_mod_exp(r.get(), a.get(), e.get(), p.get(), ctx.get());
  // Zero is ruled out separately: its power is not 1 either, yet x = 0 would be a valid root.
  return !BN_is_one(r.get()) && !BN_is_zero(a.get());
}

TEST(Firma, VerificaTabella) {
  // The off-curve rows mean something only if this holds, so the test stops here otherwise.
  ASSERT_TRUE(y_due_fuori_curva());
  ChiavePubblica fuori_curva{};
  // Keys are little-endian: byte 0 is the lowest, so this encodes y = 2.
  fuori_curva[0] = 0x02;
  ChiavePubblica y_non_ridotta;  // 2^255 - 1 >= p
  y_non_ridotta.fill(0xFF);
  // Clears the top bit, which is the sign of x and not part of y. What remains is 18 above p, so
  // the row tests the range of y alone.
  y_non_ridotta[31] = 0x7F;
  ChiavePubblica x_zero_segno{};  // y = 1 gives x = 0; the sign bit asks for -0
  x_zero_segno[0] = 0x01;
  x_zero_segno[31] = 0x80;

  const ChiavePubblica valida = chiave_pubblica_da_privata(SEME_RFC);
  const std::string firma_valida = firma(ContestoFirma::Dizionari, SEME_RFC, byte_di(DATI));
  std::string maiuscola = firma_valida;
  std::transform(maiuscola.begin(), maiuscola.end(), maiuscola.begin(),
                 [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
  std::string con_g = firma_valida;
  // This edit and the next two keep the length at 128, so the refusal must come from a character
  // that is not a hex digit.
  con_g[10] = 'g';
  std::string con_spazio = firma_valida;
  con_spazio[0] = ' ';
  std::string con_prefisso = firma_valida;
  con_prefisso.replace(0, 2, "0x");
  std::string alterata = firma_valida;
  // Still 128 valid hex digits, so the signature passes the format checks and fails only in the
  // verification itself.
  alterata[0] = alterata[0] == '0' ? '1' : '0';

  using T = FirmaError::Tipo;
  const std::string NON_VALIDA =
      "La firma non è valida per questo contenuto: il file potrebbe essere stato alterato o firmato da una "
      "chiave "
      "non autorizzata";
  struct Caso {
    const char* nome;
    ContestoFirma contesto;
    ChiavePubblica chiave;
    std::string firma;
    // None means the signature must be accepted.
    std::optional<T> atteso;
    std::string testo_atteso;  // empty: only the kind is checked
  };
  // An off-curve key with 127 digits expects the key error, which fixes the order: the key is
  // judged before the signature's form. An odd count such as 127 is not whole bytes, while 126 and
  // 130 digits decode to 63 and 65 bytes and get the length message. Upper-case digits are
  // accepted, unlike in access tokens.
  const Caso casi[] = {
      {"fuori curva", ContestoFirma::Dizionari, fuori_curva, firma_valida, T::ChiaveNonValida, ""},
      {"fuori curva, 127 cifre", ContestoFirma::Dizionari, fuori_curva, firma_valida.substr(0, 127),
       T::ChiaveNonValida, ""},
      {"y non ridotta", ContestoFirma::Dizionari, y_non_ridotta, firma_valida, T::ChiaveNonValida, ""},
      {"x nulla con segno", ContestoFirma::Dizionari, x_zero_segno, firma_valida, T::ChiaveNonValida, ""},
      {"127 cifre", ContestoFirma::Dizionari, valida, firma_valida.substr(0, 127), T::FirmaMalformata, ""},
      {"126 cifre", ContestoFirma::Dizionari, valida, firma_valida.substr(0, 126), T::FirmaMalformata,
       "Firma malformata: lunghezza diversa da 64 byte"},
      {"130 cifre", ContestoFirma::Dizionari, valida, firma_valida + "00", T::FirmaMalformata,
       "Firma malformata: lunghezza diversa da 64 byte"},
      {"cifra g", ContestoFirma::Dizionari, valida, con_g, T::FirmaMalformata, ""},
      {"spazio", ContestoFirma::Dizionari, valida, con_spazio, T::FirmaMalformata, ""},
      {"prefisso 0x", ContestoFirma::Dizionari, valida, con_prefisso, T::FirmaMalformata, ""},
      {"altro contesto", ContestoFirma::Attestazioni, valida, firma_valida, T::FirmaNonValida, NON_VALIDA},
      {"firma alterata", ContestoFirma::Dizionari, valida, alterata, T::FirmaNonValida, NON_VALIDA},
      {"maiuscole", ContestoFirma::Dizionari, valida, maiuscola, std::nullopt, ""},
      {"minuscole", ContestoFirma::Dizionari, valida, firma_valida, std::nullopt, ""},
  };
  for (const Caso& caso : casi) {
    const auto esito = verifica(caso.contesto, caso.chiave, byte_di(DATI), caso.firma);
    if (!caso.atteso) {
      EXPECT_TRUE(esito.has_value()) << caso.nome << ": " << esito.error().testo();
      // An accepted signature has no error, and the checks below read one.
      continue;
    }
    ASSERT_FALSE(esito.has_value()) << caso.nome;
    EXPECT_EQ(esito.error().tipo(), *caso.atteso) << caso.nome << ": " << esito.error().testo();
    if (!caso.testo_atteso.empty()) {
      EXPECT_EQ(esito.error().testo(), caso.testo_atteso) << caso.nome;
    }
    // The opening words follow from the kind of error, so rows without an exact text have their
    // message checked too.
    const std::string_view prefisso = *caso.atteso == T::ChiaveNonValida   ? "Chiave non valida: "
                                      : *caso.atteso == T::FirmaMalformata ? "Firma malformata: "
                                                                           : "La firma non è valida";
    EXPECT_TRUE(esito.error().testo().starts_with(prefisso)) << caso.nome << ": " << esito.error().testo();
  }
}

TEST(Firma, FirmaAttestazioniNonValeComeDizionari) {
  const std::string testo_firma = firma(ContestoFirma::Attestazioni, SEME_RFC, byte_di(DATI));
  // Key and data are the same as for signing; only the context label differs, and that alone must
  // invalidate the signature.
  const auto esito =
      verifica(ContestoFirma::Dizionari, chiave_pubblica_da_privata(SEME_RFC), byte_di(DATI), testo_firma);
  ASSERT_FALSE(esito.has_value());
  EXPECT_EQ(esito.error(), FirmaError::firma_non_valida());
}

// The own point decoder must accept every key OpenSSL derives (both square-root branches
// occur among random keys) and the signatures made with them.
TEST(Firma, ChiaviCasualiDecodificateEVerificate) {
  for (int giro = 0; giro < 64; ++giro) {
    // The key is wiped when the round ends, so seme is used only within it.
    const segreto::ChiaveSegreta casuale = segreto::ChiaveSegreta::genera();
    const Seme& seme = casuale.byte();
    const std::string testo_firma = firma(ContestoFirma::Aggiornamenti, seme, byte_di(DATI));
    const auto esito =
        verifica(ContestoFirma::Aggiornamenti, chiave_pubblica_da_privata(seme), byte_di(DATI), testo_firma);
    EXPECT_TRUE(esito.has_value()) << hex_di(chiave_pubblica_da_privata(seme)) << ": "
                                   << esito.error().testo();
  }
}

}  // namespace
}  // namespace mirvessa::crypto::firma
