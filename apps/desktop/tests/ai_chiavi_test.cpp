/*
 * Follows the provider keys from the text a user types to the encrypted file: the format check,
 * then the in-memory set with its JSON form, then carica and salva in a temporary folder. Keys are
 * trimmed on the way in, and a blank one, set or read, counts as no key. A file that cannot be
 * loaded gives one message, whatever the cause, and keeps its bytes.
 */
#include "desktop/ai_chiavi.h"

#include <gtest/gtest.h>

#include <string>

#include "cartella_temporanea.h"
#include "storage/preferenze.h"

namespace mirvessa::desktop::ai_chiavi {
namespace {

std::string ripeti(std::string_view pezzo, int volte) {
  std::string testo;
  for (int i = 0; i < volte; ++i) testo += pezzo;
  return testo;
}

TEST(ChiaviSalvate, FormaDellaChiave) {
  constexpr std::string_view SPAZI = "La chiave non può contenere spazi o a capo: incolla solo la chiave.";
  // The limit of 512 applies after trimming and counts characters, not bytes: 512 times "è" is
  // 1,024 bytes in UTF-8 and still passes. A no-break space inside the key is refused like a plain
  // one.
  struct Caso {
    std::string chiave;
    std::optional<std::string_view> atteso;
  } casi[] = {
      {ripeti("a", 512), std::nullopt},
      {" \n" + ripeti("a", 512) + "\n ", std::nullopt},
      {ripeti("è", 512), std::nullopt},
      {ripeti("a", 513), "La chiave è troppo lunga (al massimo 512 caratteri)."},
      {"ab cd", SPAZI},
      {"ab\tcd", SPAZI},
      {"ab\u00A0cd", SPAZI},
      {"  \n ", "La chiave non può essere vuota."},
  };
  for (const Caso& caso : casi) EXPECT_EQ(valida_formato(caso.chiave), caso.atteso) << caso.chiave;
}

TEST(ChiaviSalvate, ImpostaPrendiEForma) {
  ChiaviSalvate chiavi;
  chiavi.imposta("openai", " k ");
  ASSERT_TRUE(chiavi.prendi("openai").has_value());
  EXPECT_EQ(chiavi.prendi("openai")->valore(), "k");
  chiavi.imposta("google", "g");
  // Providers are written in name order, not in order of entry: "openai" went in first.
  EXPECT_EQ(json::testo_json(chiavi), R"({"chiavi":{"google":"g","openai":"k"}})");
  chiavi.imposta("openai", " \n");
  EXPECT_FALSE(chiavi.ha("openai"));
  EXPECT_EQ(json::testo_json(chiavi), R"({"chiavi":{"google":"g"}})");

  // A blank text stored in the file counts as no key; the one-element array form is read too.
  for (std::string_view testo : {R"({"chiavi":{"openai":"  "},"altro":1})", R"([{"openai":"  "}])"}) {
    auto letto = json::leggi<ChiaviSalvate>(*json::analizza(testo));
    ASSERT_TRUE(letto.has_value()) << testo;
    EXPECT_FALSE(letto->prendi("openai").has_value());
    EXPECT_FALSE(letto->ha("openai"));
  }
  // A repeated field makes the whole text unreadable, rather than letting one of the two win.
  EXPECT_FALSE(json::leggi<ChiaviSalvate>(*json::analizza(R"({"chiavi":{},"chiavi":{}})")).has_value());
}

TEST(ChiaviSalvate, Carica) {
  storage::prova::CartellaTemporanea cartella;
  const auto percorso = cartella.percorso() / "ai_chiavi.enc";
  const crypto::Chiave chiave = crypto::generate_key();
  auto vuoto = carica(percorso, chiave);
  ASSERT_TRUE(vuoto.has_value());
  EXPECT_TRUE(vuoto->chiavi().empty());
  // A missing file reads as no keys, and reading must not create it.
  EXPECT_FALSE(std::filesystem::exists(percorso));

  ChiaviSalvate chiavi;
  chiavi.imposta("openai", "sk-1");
  ASSERT_TRUE(salva(percorso, chiave, chiavi).has_value());
  auto riletto = carica(percorso, chiave);
  ASSERT_TRUE(riletto.has_value());
  EXPECT_EQ(riletto->prendi("openai")->valore(), "sk-1");

  const auto senza_chiavi = cartella.percorso() / "senza.enc";
  // This file decrypts under the right key but has no "chiavi" field. It must fail like a file
  // under the wrong key, not pass for an empty set.
  ASSERT_TRUE(storage::preferenze::scrivi_cifrato(senza_chiavi, chiave, R"({"altro":{}})").has_value());
  struct Caso {
    std::filesystem::path percorso;
    crypto::Chiave chiave;
  } casi[] = {{percorso, crypto::generate_key()}, {senza_chiavi, chiave}};
  for (const Caso& caso : casi) {
    const std::string prima = storage::prova::contenuto_di(caso.percorso);
    auto letto = carica(caso.percorso, caso.chiave);
    ASSERT_FALSE(letto.has_value());
    EXPECT_EQ(letto.error(), "Le chiavi salvate non si leggono: ricollega i fornitori.");
    EXPECT_EQ(storage::prova::contenuto_di(caso.percorso), prima);
  }
}

}  // namespace
}  // namespace mirvessa::desktop::ai_chiavi
