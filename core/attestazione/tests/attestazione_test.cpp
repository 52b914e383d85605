/*
 * Checks how findings become a signed attestation and how the saved form is verified again.
 * `entita` builds bare findings, `componi` counts them by category, `scrivi_compatto` gives the
 * exact bytes that `firma` signs, and `scrivi_indentato` gives the form to save. Parsing the saved
 * form and dumping its content must give the signed bytes back, or the signature could not be
 * checked from it. The compact form is therefore compared byte for byte, member order included.
 */
#include "attestazione/attestazione.h"

#include <gtest/gtest.h>

#include "crypto/hex.h"
#include "shared_types/json.h"

namespace mirvessa::attestazione {
namespace {

// Sets only what the tests vary; the other fields keep their defaults, so nothing tested here may
// depend on a position or a found value.
DetectedEntity entita(EntityCategory categoria, bool validata, ReviewStatus stato = ReviewStatus::Pending) {
  DetectedEntity e;
  e.category = categoria;
  e.deterministically_validated = validata;
  e.review_status = stato;
  return e;
}

TEST(Componi, UnaVocePerCategoriaInOrdineDiByte) {
  const std::vector<DetectedEntity> tre_cf{entita(EntityCategory::CodiceFiscale, true),
                                           entita(EntityCategory::CodiceFiscale, false),
                                           entita(EntityCategory::CodiceFiscale, true)};
  const Contenuto c = componi("a.pdf", "f", "q", Provenienza::TestoDelDocumento, tre_cf, false, "i");
  // Three findings of one category make a single entry; two of them are validated, hence 3 and 2.
  EXPECT_EQ(c.categorie, (std::vector<ConteggioCategoria>{{"CodiceFiscale", 3, 2}}));
  EXPECT_EQ(c.totale_occorrenze, 3u);

  // Plain byte order; a name that begins another comes first; a rejected finding still counts.
  const std::vector<DetectedEntity> misti{entita(EntityCategory::Nome, false),
                                          entita(EntityCategory::NomeCompleto, false),
                                          entita(EntityCategory::CodiceSdi, false),
                                          entita(EntityCategory::Cognome, false, ReviewStatus::Rejected),
                                          entita(EntityCategory::CodiceFiscale, false),
                                          entita(EntityCategory::Indirizzo, false),
                                          entita(EntityCategory::IndirizzoIp, false)};
  std::vector<std::string> ordine;
  // The loop keeps the temporary content alive because `categorie` is a direct member of it; a
  // reference returned by a function call would not extend its life before C++23.
  for (const auto& voce : componi("", "", "", Provenienza::TestoDelDocumento, misti, false, "").categorie) {
    ordine.push_back(voce.categoria);
  }
  // `CodiceFiscale` precedes `CodiceSdi` because F sorts before S, and `Cognome` follows both
  // because g sorts after d.
  EXPECT_EQ(ordine, (std::vector<std::string>{"CodiceFiscale", "CodiceSdi", "Cognome", "Indirizzo",
                                              "IndirizzoIp", "Nome", "NomeCompleto"}));

  // Without findings the list is written as an empty array and the total as 0; no member is left
  // out.
  const auto vuoto = scrivi_compatto(componi("a", "b", "c", Provenienza::TestoDelDocumento, {}, false, "d"));
  ASSERT_TRUE(vuoto);
  EXPECT_EQ(*vuoto, R"({"versione_formato":1,"nome_documento":"a","impronta_documento":"b","quando":"c",)"
                    R"("provenienza":"TestoDelDocumento","categorie":[],"totale_occorrenze":0,)"
                    R"("revisionato_da_persona":false,"installazione":"d"})");
}

TEST(Scrittori, FormaCompattaEIndentata) {
  const std::vector<DetectedEntity> trovati{entita(EntityCategory::CodiceFiscale, true),
                                            entita(EntityCategory::Email, false),
                                            entita(EntityCategory::CodiceFiscale, true)};
  const std::string vuoto_sha = impronta(std::span<const std::uint8_t>{});
  const Contenuto c = componi("Città \"x\"\t.pdf", vuoto_sha, "2025-03-05T09:07:44Z",
                              Provenienza::TestoDelDocumento, trovati, false, "2981-b208-ca14");
  const auto compatto = scrivi_compatto(c);
  ASSERT_TRUE(compatto);
  // The accented letter stays as UTF-8 while the quote and the tab are escaped. The two
  // `CodiceFiscale` findings are counted together although an e-mail stands between them.
  EXPECT_EQ(
      *compatto,
      "{\"versione_formato\":1,\"nome_documento\":\"Città \\\"x\\\"\\t.pdf\",\"impronta_documento\":"
      "\"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855\",\"quando\":\"2025-03-05T09:07:"
      "44Z\","
      "\"provenienza\":\"TestoDelDocumento\",\"categorie\":[{\"categoria\":\"CodiceFiscale\",\"quante\":2,"
      "\"con_cifra_di_controllo\":2},{\"categoria\":\"Email\",\"quante\":1,\"con_cifra_di_controllo\":0}],"
      "\"totale_occorrenze\":3,\"revisionato_da_persona\":false,\"installazione\":\"2981-b208-ca14\"}");

  struct Caso {
    std::string nome;
    std::string atteso;
  };
  // Control characters take the short escape where JSON has one and a four-digit lower-case one
  // otherwise; the slash and the dash stay as they are. In the first name `z` ends the hexadecimal
  // escape, where a letter from a to f would be read as part of it.
  const Caso casi[] = {
      {"a\x01z", R"("a\u0001z")"},
      {"a/b—c", "\"a/b—c\""},
      {"\b\f\n\r\x1f", R"("\b\f\n\r\u001f")"},
      {"\\", R"("\\")"},
  };
  for (const Caso& caso : casi) {
    Contenuto con_nome = c;
    con_nome.nome_documento = caso.nome;
    const auto scritto = scrivi_compatto(con_nome);
    ASSERT_TRUE(scritto);
    EXPECT_NE(scritto->find("\"nome_documento\":" + caso.atteso + ","), std::string::npos) << *scritto;
  }
  Contenuto rotto = c;
  // The byte 0xFF never occurs in UTF-8, so the compact form cannot be written and signing fails
  // with it.
  rotto.nome_documento = "a\xff";
  EXPECT_FALSE(scrivi_compatto(rotto));
  EXPECT_FALSE(firma(rotto, crypto::firma::Seme{}));

  const auto att = firma(c, crypto::firma::Seme{});
  ASSERT_TRUE(att);
  const auto indentato = scrivi_indentato(*att);
  ASSERT_TRUE(indentato);
  EXPECT_TRUE(indentato->starts_with("{\n  \"contenuto\": {\n    \"versione_formato\": 1,\n"));
  EXPECT_NE(indentato->find("    \"categorie\": [\n      {\n        \"categoria\": \"CodiceFiscale\",\n"),
            std::string::npos);
  EXPECT_NE(indentato->find("\n      }\n    ],\n    \"totale_occorrenze\": 3,"), std::string::npos);
  EXPECT_TRUE(indentato->ends_with("\n}"));
  // The saved content, rewritten compactly, gives the signed bytes again.
  const auto letto = json::Ordinato::parse(*indentato);
  // Holds only while the parsed type keeps the members in file order; sorted keys would give
  // different bytes.
  EXPECT_EQ(letto["contenuto"].dump(), *compatto);

  Contenuto senza = c;
  senza.categorie.clear();
  const auto att_vuota = firma(senza, crypto::firma::Seme{});
  ASSERT_TRUE(att_vuota);
  // An empty list stays on one line even in the indented form.
  EXPECT_NE(scrivi_indentato(*att_vuota)->find("\"categorie\": [],\n"), std::string::npos);
}

TEST(Chiavi, IdentitaFirmaEVerifica) {
  crypto::Chiave chiave;
  chiave.fill(0x01);
  EXPECT_EQ(impronta_installazione(chiave), "2981-b208-ca14");

  // The seed as the store derives it: SHA-256 of the label followed by the key.
  const auto derivato = [&chiave](std::string_view etichetta) {
    std::string dati(etichetta);
    dati.append(reinterpret_cast<const char*>(chiave.data()), chiave.size());
    return crypto::capacita::digest_di(dati);
  };
  // Both values come from the same key under different labels, and the identity must match the one
  // computed directly from the key above.
  const auto [seme, identita] = identita_da_derivati(derivato(ETICHETTA_FIRMA), derivato(ETICHETTA_IDENTITA));
  EXPECT_EQ(identita, "2981-b208-ca14");

  const Contenuto c = componi("a.txt", "00", "2025-03-05T09:07:44Z", Provenienza::RiconoscimentoOttico,
                              std::vector{entita(EntityCategory::Iban, true)}, true, identita);
  const auto att = firma(c, seme);
  ASSERT_TRUE(att);
  EXPECT_EQ(att->chiave_pubblica, "aa563b8c145d2bc1218d87291bdc68bbbc919b35f2ad634a53c93306608c0fff");
  EXPECT_EQ(att->firma.size(), 128u);

  const crypto::firma::ChiavePubblica pubblica = crypto::firma::chiave_pubblica_da_privata(seme);
  const auto salvato = json::Ordinato::parse(*scrivi_indentato(*att));
  const std::string ricostruito = salvato["contenuto"].dump();
  namespace f = crypto::firma;
  EXPECT_TRUE(f::verifica(f::ContestoFirma::Attestazioni, pubblica, f::byte_di(ricostruito), att->firma));
  for (const char* campo : {"nome_documento", "quando", "installazione"}) {
    // Each round starts from a fresh copy, so a failed verification is due to that one field.
    auto alterato = salvato["contenuto"];
    alterato[campo] = alterato[campo].get<std::string>() + "x";
    EXPECT_FALSE(
        f::verifica(f::ContestoFirma::Attestazioni, pubblica, f::byte_di(alterato.dump()), att->firma))
        << campo;
  }
  auto alterato = salvato["contenuto"];
  // The content was composed with true, so this is a real change.
  alterato["revisionato_da_persona"] = false;
  EXPECT_FALSE(
      f::verifica(f::ContestoFirma::Attestazioni, pubblica, f::byte_di(alterato.dump()), att->firma));
}

TEST(NomeLeggibile, TabellaEResto) {
  EXPECT_EQ(nome_leggibile("CodiceFiscale"), "Codice fiscale");
  EXPECT_EQ(nome_leggibile("Citta"), "Città");
  EXPECT_EQ(nome_leggibile("CodiceSdi"), "Codice destinatario SDI");
  // A name without a table entry comes back unchanged, the empty one included.
  for (const std::string_view invariato : {"Password", "iban", ""})
    EXPECT_EQ(nome_leggibile(invariato), invariato);
}

}  // namespace
}  // namespace mirvessa::attestazione
