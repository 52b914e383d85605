#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "detection/detection.h"
#include "detection/rules/codice_fiscale.h"
#include "detection/rules/contesto.h"
#include "rules/carta_credito.h"
#include "rules/documento_identita.h"
#include "rules/email.h"
#include "rules/iban.h"
#include "rules/identificativi_persona.h"
#include "rules/nascita.h"
#include "rules/partita_iva.h"
#include "rules/relazione.h"
#include "rules/ricucitura.h"
#include "rules/targa.h"
#include "rules/tecnici.h"
#include "rules/telefono.h"
#include "rules/via.h"
#include "shared_types/pattern.h"

namespace mirvessa::detection::rules::ricucitura {
namespace {

using Giuntura = std::pair<std::size_t, bool>;

TEST(Ricucitura, Vista) {
  struct Caso {
    std::string_view testo;
    std::string_view vista;
    std::vector<Giuntura> giunture;
  };
  const Caso casi[] = {
      {"ABC\n\nDEF", "ABC\n\nDEF", {}},  // two breaks in a row stay
      {"via Roma,\n20121", "via Roma,\n20121", {}},
      {"AB\nCD", "ABCD", {{2, false}}},
      {"AB  \n\tCD", "ABCD", {{2, false}}},
      {"AB-\r\n  CD", "ABCD", {{2, true}}},
      {"AB\rCD\r\nEF", "ABCDEF", {{2, false}, {4, false}}},
      {"AB -\nCD", "AB -\nCD", {}},                  // the hyphen must come right after the characters
      {"caff\xc3\xa8\nAB", "caff\xc3\xa8\nAB", {}},  // only ASCII letters and digits are joined
      {"AB\n", "AB\n", {}},
      {"A\nB\nC", "ABC", {{1, false}, {2, false}}},
      {"A\r \nB", "A\r \nB", {}},  // a break, then blanks and a second break
      {"AB\n\rCD", "AB\n\rCD", {}},
      {"A-\n-\nB", "A-\n-\nB", {}},
      {"x\n \t-\nA", "x\n \t-\nA", {}},
  };
  for (const Caso& caso : casi) {
    const Vista vista = costruisci_vista(caso.testo);
    EXPECT_EQ(vista.testo, caso.vista) << caso.testo;
    EXPECT_EQ(vista.giunture, caso.giunture) << caso.testo;
    EXPECT_EQ(vista.inizio(vista.testo.size()), caso.testo.size());
    EXPECT_EQ(vista.fine(vista.testo.size()), caso.testo.size());
  }
}

TEST(Ricucitura, MappeDellaVista) {
  const Vista vista = costruisci_vista(
      "\xc3\xa8"
      "A-\nB");
  EXPECT_EQ(vista.testo,
            "\xc3\xa8"
            "AB");
  std::vector<std::size_t> inizi;
  std::vector<std::size_t> fini;
  for (std::size_t i = 0; i <= vista.testo.size(); ++i) {
    inizi.push_back(vista.inizio(i));
    fini.push_back(vista.fine(i));
  }
  EXPECT_EQ(inizi, (std::vector<std::size_t>{0, 0, 2, 5, 6}));
  EXPECT_EQ(fini, (std::vector<std::size_t>{2, 2, 3, 6, 6}));
}

struct Attesa {
  EntityCategory categoria;
  std::size_t inizio;
  std::size_t fine;
};

TEST(Ricucitura, IdentificativiRicuciti) {
  struct Caso {
    std::string testo;
    std::vector<Attesa> attese;
  };
  const Caso casi[] = {
      {"carta 4111 1111 11\n11 1111", {{EntityCategory::CartaCredito, 6, 26}}},
      {"4111 1111 11\n11 1111", {}},                                        // no card word before it
      {"4111 1111 11-\n11 1111", {{EntityCategory::CartaCredito, 0, 21}}},  // the hyphen says it goes on
      {"IBAN: IT60 X054 2811 1010\n    0000 0123 456", {{EntityCategory::Iban, 6, 43}}},
      {"P.IVA 012345\n67897", {{EntityCategory::PartitaIva, 6, 18}}},
      {"Numero 012345\n67897", {}},
      {"CF: RSSMRA85\nT10A562S", {{EntityCategory::CodiceFiscale, 4, 21}}},
      {"Scrivere a mario.rossi@exam\nple.it", {{EntityCategory::Email, 11, 34}}},
      {"Scrivere a mario.rossi@pec.exam\nple.it", {{EntityCategory::Pec, 11, 38}}},
      {"Scrivere a mario.rossi @exam\nple.it", {}},      // a blank inside the joined address
      {"IT60X0542811101000000123456 e\nfine", {}},       // wholly on one line
      {"Conto IT61 X054 2811 1010\n0000 0123 456", {}},  // joined, but the check fails
      {"carta 4111 1111 1111 1111", {}},                 // one line
  };
  for (const Caso& caso : casi) {
    const auto ricucite = dati_ricuciti(caso.testo, {});
    ASSERT_TRUE(ricucite.has_value()) << caso.testo;
    ASSERT_EQ(ricucite->size(), caso.attese.size()) << caso.testo;
    for (std::size_t i = 0; i < caso.attese.size(); ++i) {
      const DetectedEntity& e = (*ricucite)[i];
      EXPECT_EQ(e.category, caso.attese[i].categoria) << caso.testo;
      EXPECT_EQ(e.start, caso.attese[i].inizio) << caso.testo;
      EXPECT_EQ(e.end, caso.attese[i].fine) << caso.testo;
      EXPECT_EQ(e.id, "ricucito-" + std::to_string(e.start) + "-" + std::to_string(e.end));
      EXPECT_EQ(e.original_value, caso.testo.substr(e.start, e.end - e.start));
      EXPECT_TRUE(e.deterministically_validated) << caso.testo;
      EXPECT_FALSE(e.placeholder.has_value()) << caso.testo;
      EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
      EXPECT_EQ(e.review_status, ReviewStatus::Pending);
    }
  }
}

// Identifiers broken far into a long text, next to punctuation or far from it, come back at their
// own offsets; a message identifier stays out.
TEST(Ricucitura, LontanoDallInizioDelTesto) {
  std::string lungo;  // prose with commas
  while (lungo.size() < 3000) lungo += "il contratto, come previsto dal documento allegato, ";
  std::string senza_virgole;  // a long stretch without punctuation
  while (senza_virgole.size() < 600) senza_virgole += "parola ";
  struct Caso {
    std::string testo;
    std::string_view valore;  // the stitched value, empty when none
  };
  const Caso casi[] = {
      {lungo + "carta 4111 1111 11\n11 1111 e poi, " + lungo, "4111 1111 11\n11 1111"},
      {lungo + "carta, 4111 1111 11\n11 1111, " + lungo, "4111 1111 11\n11 1111"},
      {lungo + "Message-ID: <mario.rossi@exam\nple.it>, " + lungo, ""},
      {lungo + "scrivere a <mario.rossi@exam\nple.it>, " + lungo, "mario.rossi@exam\nple.it"},
      {lungo + senza_virgole + "CF: RSSMRA85\nT10A562S " + senza_virgole + lungo, "RSSMRA85\nT10A562S"},
      {lungo + "P.IVA 012345\n67897;" + lungo, "012345\n67897"},
      {lungo + "IBAN IT60 X054 2811 1010\n0000 0123 456:" + lungo, "IT60 X054 2811 1010\n0000 0123 456"},
  };
  for (const Caso& caso : casi) {
    const auto ricucite = dati_ricuciti(caso.testo, {});
    ASSERT_TRUE(ricucite.has_value());
    if (caso.valore.empty()) {
      EXPECT_TRUE(ricucite->empty()) << caso.testo.substr(lungo.size(), 80);
      continue;
    }
    ASSERT_EQ(ricucite->size(), 1u) << caso.valore;
    EXPECT_EQ((*ricucite)[0].start, caso.testo.find(caso.valore)) << caso.valore;
    EXPECT_EQ((*ricucite)[0].original_value, caso.valore);
  }

  // Identifiers broken in several places of one text come back each at its own offset.
  const std::string tre = lungo + "CF: RSSMRA85\nT10A562S, " + lungo + "P.IVA 012345\n67897, " + lungo +
                          "carta 4111 1111 11\n11 1111";
  const auto ricucite = dati_ricuciti(tre, {});
  ASSERT_TRUE(ricucite.has_value());
  ASSERT_EQ(ricucite->size(), 3u);
  std::vector<std::size_t> inizi;
  for (const DetectedEntity& e : *ricucite) {
    EXPECT_EQ(e.original_value, tre.substr(e.start, e.end - e.start));
    inizi.push_back(e.start);
  }
  std::sort(inizi.begin(), inizi.end());
  EXPECT_EQ(inizi, (std::vector<std::size_t>{tre.find("RSSMRA85"), tre.find("012345\n"), tre.find("4111 ")}));
}

TEST(Ricucitura, TrovateGiaTenute) {
  const std::string testo = "carta 4111 1111 11\n11 1111";  // the stitched card is [6, 26)
  const auto tenuta = [](std::size_t inizio, std::size_t fine, bool validata) {
    DetectedEntity e;
    e.id = "x_0";
    e.category = EntityCategory::Telefono;
    e.start = inizio;
    e.end = fine;
    e.deterministically_validated = validata;
    return e;
  };
  struct Caso {
    DetectedEntity gia_tenuta;
    bool ricucita;
  };
  const Caso casi[] = {
      {tenuta(6, 26, true), false},                                 // the same span, validated
      {tenuta(6, 12, true), false},                                 // starts with it
      {tenuta(0, 8, true), false},                                  // starts before it
      {tenuta(20, 30, true), false},                                // runs past its end
      {tenuta(7, 12, true), true},                                  // inside it, starting later
      {tenuta(7, 26, true), true},   {tenuta(6, 26, false), true},  // not validated
      {tenuta(26, 30, true), true},                                 // only touches it
  };
  for (const Caso& caso : casi) {
    const auto ricucite = dati_ricuciti(testo, {caso.gia_tenuta});
    ASSERT_TRUE(ricucite.has_value());
    EXPECT_EQ(ricucite->size(), caso.ricucita ? 1u : 0u)
        << caso.gia_tenuta.start << "-" << caso.gia_tenuta.end << " "
        << caso.gia_tenuta.deterministically_validated;
  }
}

TEST(Ricucitura, MotoreConIdentificativiSpezzati) {
  const std::string testo = "IBAN: IT60 X054 2811 1010\n    0000 0123 456";
  ASSERT_EQ(testo.size(), 43u);
  const auto risultato = scan_deterministic(testo);
  ASSERT_TRUE(risultato.has_value());
  std::size_t iban = 0;
  for (const DetectedEntity& e : *risultato) {
    if (e.category == EntityCategory::Iban) {
      ++iban;
      EXPECT_EQ(e.start, 6u);
      EXPECT_EQ(e.end, 43u);
      EXPECT_EQ(e.id, "ricucito-6-43");
      EXPECT_TRUE(e.deterministically_validated);
    } else {
      EXPECT_FALSE(e.start < 43 && 6 < e.end) << e.id << " overlaps the IBAN";
    }
  }
  EXPECT_EQ(iban, 1u);
}

TEST(Ricucitura, MotoreOrdinaPerInizio) {
  const auto risultato = scan_deterministic("Scrivi a mario.rossi@example.it o chiama il 3331234567");
  ASSERT_TRUE(risultato.has_value());
  ASSERT_EQ(risultato->size(), 2u);
  EXPECT_EQ((*risultato)[0].category, EntityCategory::Email);
  EXPECT_EQ((*risultato)[0].start, 9u);
  EXPECT_EQ((*risultato)[0].end, 31u);
  EXPECT_EQ((*risultato)[1].category, EntityCategory::Telefono);
  EXPECT_EQ((*risultato)[1].start, 44u);
  EXPECT_EQ((*risultato)[1].end, 54u);
}

// What the recognisers read of the view: every validated candidate that crosses a joint is found
// there as in the whole view, with the labels before it; a view whose joints no candidate can
// cross is not read at all.
TEST(Ricucitura, TrattiDaCercare) {
  struct Caso {
    std::string_view testo;
    bool da_leggere;
    bool attraversata;  // a validated candidate crosses a joint
  };
  const Caso casi[] = {
      {"una parola\naltra parola\nancora, e poi\nil resto", false, false},
      {"rssmraur\ntmlarsnl", true, true},  // a tax code of letters only
      {"cf: rssmra 85t\n10a 562s.", true, true},
      {"iban it60x\n0542811101000000123456", true, true},
      {"iban IT60X05428111010000001234\n56 alla fine", true, true},
      {"iban IT60X0542811101000000123456\nche segue", false, false},  // it ends at the joint
      {"Visa; rif. n'a, b; c: d, e; f: ecc.: 4111 1111 11\n11 1111", true, true},
      {"P.IVA, rif.: 0123456\n7897", true, true},
      {"scrivere a: mario.ro\nssi@example.it, grazie", true, true},
      {"Message-ID: <mario.ro\nssi@example.it>", true, false},
      {"pec: uff\nicio@pec.example.it; tel. 02\n1234", true, true},
  };
  using Trovata = std::tuple<std::size_t, std::size_t, EntityCategory>;
  for (const Caso& caso : casi) {
    const Vista vista = costruisci_vista(caso.testo);
    const std::vector<Tratto> tratti = tratti_da_cercare(vista);
    EXPECT_EQ(!tratti.empty(), caso.da_leggere) << caso.testo;
    bool attraversata = false;
    std::string letta;
    for (const Tratto& t : tratti) letta.append(vista.testo.substr(t.inizio, t.fine - t.inizio));
    for (RisultatoRegola (*trova)(std::string_view) :
         {codice_fiscale::find_codice_fiscale, iban::find_iban, partita_iva::find_partita_iva,
          carta_credito::find_carta_credito, email::find_email, email::find_pec}) {
      std::vector<Trovata> attese;
      const RisultatoRegola candidati = trova(vista.testo);
      ASSERT_TRUE(candidati.has_value()) << caso.testo;
      for (const DetectedEntity& c : *candidati) {
        if (!c.deterministically_validated || !giunture_dentro(vista, c.start, c.end).giuntura) continue;
        attese.emplace_back(c.start, c.end, c.category);
        attraversata = true;
        const auto tratto = std::find_if(tratti.begin(), tratti.end(), [&](const Tratto& t) {
          return t.inizio <= c.start && c.end <= t.fine;
        });
        ASSERT_NE(tratto, tratti.end()) << caso.testo;
        const std::size_t contesto = contesto::prima_di(vista.testo, c.start, 50).size();
        if (c.category != EntityCategory::CodiceFiscale && c.category != EntityCategory::Iban) {
          EXPECT_TRUE(tratto->inizio == 0 || c.start - contesto >= tratto->inizio) << caso.testo;
        }
      }
      std::vector<Trovata> trovate;
      const RisultatoRegola nei_tratti = trova(letta);
      ASSERT_TRUE(nei_tratti.has_value()) << caso.testo;
      for (const DetectedEntity& c : *nei_tratti) {
        // Back to the view: the stretch the candidate starts in.
        std::size_t inizio_ridotto = 0;
        for (const Tratto& t : tratti) {
          if (c.start < inizio_ridotto + (t.fine - t.inizio)) {
            const std::size_t spostamento = t.inizio - inizio_ridotto;
            if (c.deterministically_validated &&
                giunture_dentro(vista, c.start + spostamento, c.end + spostamento).giuntura) {
              trovate.emplace_back(c.start + spostamento, c.end + spostamento, c.category);
            }
            break;
          }
          inizio_ridotto += t.fine - t.inizio;
        }
      }
      EXPECT_EQ(trovate, attese) << caso.testo;
    }
    EXPECT_EQ(attraversata, caso.attraversata) << caso.testo;
  }
}

// Lowers the pattern limits so that any search stops at once; restores them when done.
class LimiteDiCalcolo : public ::testing::Test {
 protected:
  void SetUp() override { pattern::imposta_limiti_per_test(1, 1); }
  void TearDown() override { pattern::imposta_limiti_per_test(0, 0); }
};

// The VAT number and CAP patterns have no backtracking point, so no text brings them to the limit.
TEST_F(LimiteDiCalcolo, L_erroreArrivaAlChiamante) {
  struct Caso {
    const char* nome;
    RisultatoRegola (*trova)(std::string_view);
    std::string_view testo;
  };
  const Caso casi[] = {
      {"iban", iban::find_iban, "IBAN IT60 X054 2811 1010 0000 0123 456"},
      {"carta", carta_credito::find_carta_credito, "carta 4111 1111 1111 1111"},
      {"email", email::find_email, "mario.rossi@example.it"},
      {"pec", email::find_pec, "mario.rossi@pec.example.it"},
      {"telefono", telefono::find_telefono_italiano, "Tel. 3331234567"},
      {"documenti", documento_identita::find_documento_identita, "Passaporto YA1234567"},
      {"relazioni", relazione::find_relazione, "Relazione: moglie"},
      {"identificativi", identificativi_persona::find_identificativi_persona, "Carta ****1234"},
      {"indirizzo", via::find_indirizzo, "Via Roma 12, 20100 Milano (MI), 14 Mill Lane"},
      {"nascita", nascita::find_dati_nascita, "Quando sei nato? 1/2/1970, nato il 3/4/1970 a Bologna"},
      {"nascita inglese", nascita::find_data_nascita_inglese, "born 1970-03-12"},
      {"targa", targa::find_targa, "Registration: AB12 CDE, AB 123 CD"},
      {"tecnici", tecnici::find_tecnici, "2001:db8::1 192.168.1.1 1HGCM82633A004352"},
      {"ricucitura", [](std::string_view t) { return dati_ricuciti(t, {}); }, "carta 4111 1111 11\n11 1111"},
      {"motore", scan_deterministic, "carta 4111 1111 11\n11 1111"},
  };
  for (const Caso& caso : casi) {
    // Enough candidates that the searches cannot finish within the lowered limits.
    std::string lungo;
    for (int i = 0; i < 100; ++i) lungo.append(caso.testo).append(" ; ");
    const auto risultato = caso.trova(lungo);
    if (risultato.has_value()) {
      ADD_FAILURE() << caso.nome << ": no error";
      continue;
    }
    EXPECT_EQ(risultato.error().tipo(), pattern::PatternError::Tipo::LimiteSuperato) << caso.nome;
  }
}

TEST_F(LimiteDiCalcolo, UnaSolaRigaNonCercaNulla) {
  // With every search failing, an empty result shows that no recogniser ran.
  for (const std::string_view testo : {"carta 4111 1111 1111 1111", "ABC\n\nDEF", "via Roma,\n20121"}) {
    const auto ricucite = dati_ricuciti(testo, {});
    ASSERT_TRUE(ricucite.has_value()) << testo;
    EXPECT_TRUE(ricucite->empty()) << testo;
  }
}

// The ordered lookups of the stitching checked against the plain rules on random rounds.
TEST(Ricucitura, RicercheOrdinateComeIConfrontiConTutti) {
  std::mt19937 generatore(20241215);
  for (int giro = 0; giro < 300; ++giro) {
    Vista vista;
    for (std::size_t pos = generatore() % 4; pos < 80; pos += 1 + generatore() % 6) {
      vista.giunture.emplace_back(pos, generatore() % 3 == 0);
    }
    std::vector<DetectedEntity> tenute;
    for (int i = static_cast<int>(generatore() % 20); i > 0; --i) {
      DetectedEntity t;
      t.start = generatore() % 80;
      t.end = t.start + generatore() % 12;
      t.deterministically_validated = generatore() % 2 == 0;
      tenute.push_back(t);
    }
    const TenuteValidate validate(tenute);
    for (int prova = 0; prova < 40; ++prova) {
      const std::size_t inizio = generatore() % 80;
      const std::size_t fine = inizio + generatore() % 14;

      Attraversamento atteso;
      for (const auto& [offset, trattino] : vista.giunture) {
        if (offset > inizio && offset < fine) {
          atteso.giuntura = true;
          atteso.con_trattino = atteso.con_trattino || trattino;
        }
      }
      const Attraversamento trovato = giunture_dentro(vista, inizio, fine);
      ASSERT_EQ(trovato.giuntura, atteso.giuntura) << "giro " << giro;
      ASSERT_EQ(trovato.con_trattino, atteso.con_trattino) << "giro " << giro;

      const bool coperta = std::any_of(tenute.begin(), tenute.end(), [&](const DetectedEntity& t) {
        const bool sovrapposta = t.start < fine && inizio < t.end;
        const bool dentro_dopo_inizio = t.start > inizio && t.end <= fine;
        return sovrapposta && t.deterministically_validated && !dentro_dopo_inizio;
      });
      ASSERT_EQ(validate.coprono(inizio, fine), coperta)
          << "giro " << giro << " [" << inizio << ", " << fine << ")";
    }
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::ricucitura
