/*
 * Checks the stitching of identifiers split by line breaks: costruisci_vista joins the text across
 * breaks into a view, and dati_ricuciti returns the validated identifiers that cross a joint, at
 * their offsets in the original text. Fixed tables pin the view, its offset maps, the stitched
 * results and the effect of findings already held, and scan_deterministic is then run end to end.
 * controlla_tratti compares each recogniser on the whole view with the same recogniser on the
 * stretches of tratti_da_cercare, for chosen and for random texts. Offsets there belong to the
 * view, while those of dati_ricuciti belong to the text. The pattern limits are shared state,
 * lowered by a fixture around its own tests.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <random>
#include <span>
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
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::ricucitura {
namespace {

using Giuntura = std::pair<std::size_t, bool>;

TEST(Ricucitura, Vista) {
  struct Caso {
    std::string_view testo;
    std::string_view vista;
    // A joint is the offset in the view of the first byte after a removed break, with true when a
    // hyphen was removed as well. In "AB-\r\n  CD" the C lands at offset 2 of "ABCD", which gives
    // {2, true}.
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
    // The position one past the end of the view must map to the end of the text, so a half-open
    // span that reaches the end can be carried back. It holds for texts left unchanged too, such
    // as "AB\n".
    EXPECT_EQ(vista.inizio(vista.testo.size()), caso.testo.size());
    EXPECT_EQ(vista.fine(vista.testo.size()), caso.testo.size());
  }
}

TEST(Ricucitura, MappeDellaVista) {
  // In the text the accented letter takes bytes 0 and 1, A is at 2, the hyphen at 3, the break at
  // 4 and B at 5. The view drops bytes 3 and 4, so B moves to offset 3.
  const Vista vista = costruisci_vista(
      "\xc3\xa8"
      "A-\nB");
  EXPECT_EQ(vista.testo,
            "\xc3\xa8"
            "AB");
  std::vector<std::size_t> inizi;
  std::vector<std::size_t> fini;
  // The bound is inclusive because the size of the view is itself a valid argument of both maps.
  for (std::size_t i = 0; i <= vista.testo.size(); ++i) {
    inizi.push_back(vista.inizio(i));
    fini.push_back(vista.fine(i));
  }
  // inizio gives the first byte of the character that holds the view byte, fine the byte after
  // that character. Both bytes of the accented letter therefore map to 0 and 2, and a span never
  // cuts it. For A fine is 3, before the hyphen, while for B inizio is 5, past the break.
  EXPECT_EQ(inizi, (std::vector<std::size_t>{0, 0, 2, 5, 6}));
  EXPECT_EQ(fini, (std::vector<std::size_t>{2, 2, 3, 6, 6}));
}

// A finding expected in the original text: byte offsets, half-open, counting the removed break,
// hyphen and blanks. In "carta 4111 1111 11\n11 1111" the card starts at 6 and ends at 26, with
// the break at 18 inside it.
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
    // The sizes must agree before the loop indexes both lists, so a mismatch stops the test here.
    ASSERT_EQ(ricucite->size(), caso.attese.size()) << caso.testo;
    for (std::size_t i = 0; i < caso.attese.size(); ++i) {
      const DetectedEntity& e = (*ricucite)[i];
      EXPECT_EQ(e.category, caso.attese[i].categoria) << caso.testo;
      EXPECT_EQ(e.start, caso.attese[i].inizio) << caso.testo;
      EXPECT_EQ(e.end, caso.attese[i].fine) << caso.testo;
      EXPECT_EQ(e.id, "ricucito-" + std::to_string(e.start) + "-" + std::to_string(e.end));
      // The value is cut from the original text and not from the view, so it keeps the break and
      // the indentation that were skipped to recognise it.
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
  // Without punctuation nearby, a search for the limits of the text to read finds none close to
  // the identifier. The tax code placed between two such runs covers that case.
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
    // An empty value marks a text from which nothing may come back, here the message identifier.
    // The same address after other words is expected in the next row, so the words before it make
    // the difference.
    if (caso.valore.empty()) {
      EXPECT_TRUE(ricucite->empty()) << caso.testo.substr(lungo.size(), 80);
      continue;
    }
    ASSERT_EQ(ricucite->size(), 1u) << caso.valore;
    // find returns the first occurrence, which is the right one because the filler prose holds no
    // digits and none of the expected values.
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
  // The starts are sorted so that the test does not depend on the order in which dati_ricuciti
  // returns findings of different kinds.
  std::sort(inizi.begin(), inizi.end());
  EXPECT_EQ(inizi, (std::vector<std::size_t>{tre.find("RSSMRA85"), tre.find("012345\n"), tre.find("4111 ")}));
}

TEST(Ricucitura, TrovateGiaTenute) {
  const std::string testo = "carta 4111 1111 11\n11 1111";  // the stitched card is [6, 26)
  // Builds a finding held before the stitching. Its category is a phone number while the stitched
  // one is a card, so the rows show that span and validation decide, whatever the kind.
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
    // A validated finding that overlaps the card drops it, unless it starts later and ends within
    // it. Against [6, 26), [20, 30) starts later but runs past the end, so the card is dropped;
    // [7, 12) lies inside and the card stays.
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
  // Guards the offsets used below: 6 bytes of label, 19 of the first half, the break, 4 blanks and
  // 13 of the second half make 43.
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
      // Half-open spans overlap when each starts before the other ends. A partial hit on one of
      // the two halves, left beside the stitched IBAN, would fail here.
      EXPECT_FALSE(e.start < 43 && 6 < e.end) << e.id << " overlaps the IBAN";
    }
  }
  EXPECT_EQ(iban, 1u);
}

TEST(Ricucitura, MotoreOrdinaPerInizio) {
  const auto risultato = scan_deterministic("Scrivi a mario.rossi@example.it o chiama il 3331234567");
  ASSERT_TRUE(risultato.has_value());
  // The two positions below are fixed, so the engine must return findings by their start: the
  // address at [9, 31) comes before the phone number at [44, 54).
  ASSERT_EQ(risultato->size(), 2u);
  EXPECT_EQ((*risultato)[0].category, EntityCategory::Email);
  EXPECT_EQ((*risultato)[0].start, 9u);
  EXPECT_EQ((*risultato)[0].end, 31u);
  EXPECT_EQ((*risultato)[1].category, EntityCategory::Telefono);
  EXPECT_EQ((*risultato)[1].start, 44u);
  EXPECT_EQ((*risultato)[1].end, 54u);
}

// Whether a stitched candidate can be kept: an address only without white space, a card or a VAT
// number across plain breaks only with one of its labels in the fifty characters before it.
bool puo_restare(const Vista& vista, const DetectedEntity& c) {
  // The labels are in lower case and are compared with lowered text, as parts of words too: "pan"
  // is also found in "company".
  static constexpr std::string_view CARTA[] = {"carta", "card", "visa", "mastercard", "amex", "pan"};
  static constexpr std::string_view PARTITA_IVA[] = {"iva", "vat", "p.i", "partita"};
  if (c.category == EntityCategory::Email || c.category == EntityCategory::Pec) {
    const std::string_view valore = std::string_view(vista.testo).substr(c.start, c.end - c.start);
    // The value is walked one character at a time and not byte by byte, so that blanks of more
    // than one byte are decoded whole before the test.
    for (std::size_t pos = 0; pos < valore.size(); pos = utf8::avanza(valore, pos)) {
      if (unicode::spazio(utf8::decodifica(valore, pos))) return false;
    }
    return true;
  }
  std::span<const std::string_view> etichette;
  if (c.category == EntityCategory::CartaCredito) etichette = CARTA;
  if (c.category == EntityCategory::PartitaIva) etichette = PARTITA_IVA;
  // Categories without labels leave the span empty and pass. For cards and VAT numbers one hyphen
  // at a joint inside the candidate is enough, since it says that the number goes on; the label is
  // looked for only across plain breaks.
  if (etichette.empty() || giunture_dentro(vista, c.start, c.end).con_trattino) return true;
  const std::string prima = unicode::minuscolo(contesto::prima_di(vista.testo, c.start, 50));
  return std::any_of(etichette.begin(), etichette.end(),
                     [&](std::string_view e) { return prima.find(e) != std::string::npos; });
}

// What each recogniser reads of the view, checked on one text: every validated candidate of its kind
// that crosses a joint and can be kept lies in its stretches, with the text before it that the
// recogniser reads (forty characters for a card, and for an address after "<"), and the recogniser
// finds there what it finds in the whole view. Returns whether such a candidate was found.
bool controlla_tratti(std::string_view testo) {
  const Vista vista = costruisci_vista(testo);
  const Tratti tratti = tratti_da_cercare(vista);
  using Trovata = std::tuple<std::size_t, std::size_t, EntityCategory>;
  // Pairs a recogniser with the stretches meant for it. The vector is held by reference, which is
  // valid because tratti outlives the loop; the two address recognisers read the same one.
  struct Lettura {
    RisultatoRegola (*trova)(std::string_view);
    const std::vector<Tratto>& tratti;
  };
  bool attraversata = false;
  for (const Lettura& lettura : {
           Lettura{codice_fiscale::find_codice_fiscale, tratti.codici_fiscali},
           Lettura{iban::find_iban, tratti.iban},
           Lettura{partita_iva::find_partita_iva, tratti.partite_iva},
           Lettura{carta_credito::find_carta_credito, tratti.carte},
           Lettura{email::find_email, tratti.indirizzi},
           Lettura{email::find_pec, tratti.indirizzi},
       }) {
    std::vector<Trovata> attese;
    const RisultatoRegola candidati = lettura.trova(vista.testo);
    EXPECT_TRUE(candidati.has_value()) << testo;
    if (!candidati) return attraversata;
    for (const DetectedEntity& c : *candidati) {
      // Offsets are already those of the view here, as the recogniser ran on vista.testo. What
      // does not cross a joint is skipped, because the stretches need not cover it.
      if (!c.deterministically_validated || !giunture_dentro(vista, c.start, c.end).giuntura ||
          !puo_restare(vista, c)) {
        continue;
      }
      attese.emplace_back(c.start, c.end, c.category);
      attraversata = true;
      // One stretch has to hold the candidate from start to end. Two neighbouring stretches with a
      // part each do not count.
      const auto tratto = std::find_if(lettura.tratti.begin(), lettura.tratti.end(), [&](const Tratto& t) {
        return t.inizio <= c.start && c.end <= t.fine;
      });
      EXPECT_NE(tratto, lettura.tratti.end()) << testo;
      // The failure is already recorded, and the iterator at the end must not be dereferenced
      // below.
      if (tratto == lettura.tratti.end()) continue;
      const bool dopo_parentesi = c.start > 0 && vista.testo[c.start - 1] == '<';
      if (c.category == EntityCategory::CartaCredito ||
          (c.category == EntityCategory::Email && dopo_parentesi)) {
        // The size is in bytes although the limit of 40 is in characters, so it can be taken from
        // c.start directly. A stretch that starts at 0 passes in any case, as there is no earlier
        // text to miss.
        const std::size_t contesto = contesto::prima_di(vista.testo, c.start, 40).size();
        EXPECT_TRUE(tratto->inizio == 0 || c.start - contesto >= tratto->inizio) << testo;
      }
    }
    // The stretches are put end to end with nothing between them, so offsets in this string are
    // neither those of the view nor those of the text.
    std::string letta;
    for (const Tratto& t : lettura.tratti) letta.append(vista.testo.substr(t.inizio, t.fine - t.inizio));
    std::vector<Trovata> trovate;
    const RisultatoRegola nei_tratti = lettura.trova(letta);
    EXPECT_TRUE(nei_tratti.has_value()) << testo;
    if (!nei_tratti) return attraversata;
    for (const DetectedEntity& c : *nei_tratti) {
      // Back to the view: the stretch the candidate starts in.
      std::size_t inizio_ridotto = 0;
      // inizio_ridotto is where the current stretch begins in the joined string. With stretches
      // [10, 30) and [50, 80), a candidate at 25 is past the first 20 bytes and falls in the
      // second, so it moves by 50 - 20 and lands at 55 in the view.
      for (const Tratto& t : lettura.tratti) {
        if (c.start < inizio_ridotto + (t.fine - t.inizio)) {
          DetectedEntity nella_vista = c;
          nella_vista.start += t.inizio - inizio_ridotto;
          nella_vista.end += t.inizio - inizio_ridotto;
          // The same filter as for the whole view, applied after the shift, because both
          // giunture_dentro and puo_restare expect offsets of the view.
          if (c.deterministically_validated &&
              giunture_dentro(vista, nella_vista.start, nella_vista.end).giuntura &&
              puo_restare(vista, nella_vista)) {
            trovate.emplace_back(nella_vista.start, nella_vista.end, c.category);
          }
          break;
        }
        inizio_ridotto += t.fine - t.inizio;
      }
    }
    // The comparison is exact, order included. It catches a candidate lost for want of context and
    // also one that appears only because the text around it was cut away.
    EXPECT_EQ(trovate, attese) << testo;
  }
  return attraversata;
}

// Tells whether at least one recogniser would have something to read. The cases with false show
// that a text can have a joint and still need no search.
bool da_leggere(std::string_view testo) {
  const Tratti tratti = tratti_da_cercare(costruisci_vista(testo));
  return !tratti.codici_fiscali.empty() || !tratti.iban.empty() || !tratti.partite_iva.empty() ||
         !tratti.carte.empty() || !tratti.indirizzi.empty();
}

TEST(Ricucitura, TrattiDaCercare) {
  struct Caso {
    std::string_view testo;
    bool da_leggere;
    bool attraversata;  // a validated candidate that can be kept crosses a joint
  };
  // The Message-ID row is read but yields nothing: a stretch only says where to look, and the
  // recogniser still decides. In the Visa row the label starts 37 characters before the card,
  // within the fifty allowed, so punctuation between them must not end the stretch.
  const Caso casi[] = {
      {"una parola\naltra parola\nancora, e poi\nil resto", false, false},
      {"rssmraur\ntmlarsnl", true, true},  // a tax code of letters only
      {"cf: rssmra 85t\n10a 562s.", true, true},
      {"CF RSS MRA 85T10\nH501O", true, true},
      {"CF RSSMRA85T10H501O\nsegue", false, false},  // it ends at the joint
      {"iban it60x\n0542811101000000123456", true, true},
      {"iban IT60X05428111010000001234\n56 alla fine", true, true},
      {"iban IT60X0542811101000000123456\nche segue", false, false},  // it ends at the joint
      {"IBAN DE89 3704 0044 0532\n0130 00", true, true},
      {"Visa; rif. n'a, b; c: d, e; f: ecc.: 4111 1111 11\n11 1111", true, true},
      {"rif. 4111 1111 11\n11 1111", false, false},  // no label, no hyphen
      {"rif. 4111 1111 11-\n11 1111", true, true},
      {"tel. 06\n77550306", false, false},
      {"P.IVA, rif.: 0123456\n7897", true, true},
      {"rif.: 0123456\n7897", false, false},
      {"scrivere a: mario.ro\nssi@example.it, grazie", true, true},
      {"scrivere a\nmario.rossi@example.it", true, true},  // glued to the word before
      {"oppure\nchiamare mario.rossi@example.it", false, false},
      {"Message-ID: <mario.ro\nssi@example.it>", true, false},
      {"pec: uff\nicio@pec.example.it; tel. 02\n1234", true, true},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(da_leggere(caso.testo), caso.da_leggere) << caso.testo;
    EXPECT_EQ(controlla_tratti(caso.testo), caso.attraversata) << caso.testo;
  }
}

// Identifiers of every kind, valid and not, with separators, labels and addresses, split by breaks
// of every shape at random places: the same checks as above.
TEST(Ricucitura, TrattiDaCercareSuTestiCasuali) {
  // The seed is fixed so that a failing round comes back on the next run of the same build. Adding
  // or moving a draw changes the texts that follow, and with them the count checked at the end.
  std::mt19937 caso(20261216);
  const auto scegli = [&](std::span<const std::string_view> voci) { return voci[caso() % voci.size()]; };
  const auto cifre = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + caso() % 10));
    return s;
  };
  const auto lettere = [&](std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('A' + caso() % 26));
    return s;
  };
  // The last character that makes `corpo` pass `valido`, when one does.
  const auto chiudi = [](std::string corpo, std::string_view possibili, bool (*valido)(std::string_view)) {
    // When no character passes, the first one is added anyway, so the result has the right length
    // but may be invalid.
    for (const char c : possibili) {
      if (valido(corpo + c)) return corpo + c;
    }
    return corpo + possibili.front();
  };
  // Remainder by 97 with letters read as two-digit numbers, A as 10 up to Z as 35. Reducing at
  // each step keeps the value within an int: "IT00" goes through 18, 83, 54 and 55. Letters must
  // be upper case.
  const auto mod97 = [](std::string_view s) {
    int resto = 0;
    for (const char c : s) {
      resto = c <= '9' ? (resto * 10 + (c - '0')) % 97 : (resto * 100 + (c - 'A' + 10)) % 97;
    }
    return resto;
  };
  // One separator is drawn per call and put before each index that is a multiple of gruppo, except
  // 0. Sixteen digits in groups of 4 get three separators. gruppo must not be zero.
  const auto separa = [&](std::string s, std::size_t gruppo) {
    static constexpr std::string_view SEPARATORI[] = {" ", " ", ".", "-", "\u00a0", "  "};
    std::string risultato;
    const std::string_view separatore = scegli(SEPARATORI);
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (i > 0 && i % gruppo == 0) risultato += separatore;
      risultato.push_back(s[i]);
    }
    return risultato;
  };
  const auto identificativo = [&]() -> std::string {
    switch (caso() % 9) {
      case 0: {
        std::string cf =
            lettere(6) + cifre(2) + "ABCDEHLMPRST"[caso() % 12] + cifre(2) + lettere(1) + cifre(3);
        cf = chiudi(cf, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", codice_fiscale::validate_cf_checksum);
        // These indexes are the digit positions of the unbroken code. Separators are added only in
        // the other branch, since they would shift the digits and cf[i] - '0' would then index
        // outside the table of letters.
        if (caso() % 4 == 0) {
          // Omocodia: digits written as the letters that stand for them; the code is still valid.
          for (const std::size_t i : {6, 7, 9, 10, 12, 13, 14}) {
            if (caso() % 2 == 0) cf[i] = "LMNPQRSTUV"[cf[i] - '0'];
          }
        } else if (caso() % 3 == 0) {
          cf = separa(cf, 3 + caso() % 3);
        }
        // Lowering comes last because the steps before it work on upper case letters.
        if (caso() % 4 == 0) {
          for (char& c : cf) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return cf;
      }
      case 1: {
        const std::string corpo = lettere(1) + cifre(22);
        // The check digits are computed with the country code and 00 moved to the end. The
        // remainder lies between 0 and 96, so the result lies between 2 and 98 and fits the two
        // padded digits.
        const int controllo = 98 - mod97(corpo + "IT00");
        std::string iban = fmt::format("IT{:02}{}", controllo, corpo);
        if (caso() % 2 == 0) iban = separa(iban, 4);
        if (caso() % 4 == 0) {
          for (char& c : iban) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return iban;
      }
      case 2: {
        const std::string corpo = cifre(18);
        const std::string iban = fmt::format("DE{:02}{}", 98 - mod97(corpo + "DE00"), corpo);
        return caso() % 2 == 0 ? separa(iban, 4) : iban;
      }
      case 3: {
        const std::string piva = chiudi(cifre(10), "0123456789", partita_iva::validate_pi_checksum);
        return caso() % 3 == 0 ? "IT" + piva : piva;
      }
      case 4: {
        const std::string carta = chiudi("4" + cifre(14), "0123456789", carta_credito::validate_luhn);
        return caso() % 2 == 0 ? separa(carta, 4) : carta;
      }
      // Addresses take two of the nine cases, so they come up twice as often as each other kind.
      case 5:
      case 6: {
        static constexpr std::string_view LOCALI[] = {"mario.rossi", "a", "uff-1", "x_y+z", "info"};
        static constexpr std::string_view DOMINI[] = {"example.it", "pec.example.it", "a-b.com", "posta.eu"};
        static constexpr std::string_view AT[] = {"@", "@", "@", " @", "@ "};
        return std::string(scegli(LOCALI)) + std::string(scegli(AT)) + std::string(scegli(DOMINI));
      }
      case 7:
        return cifre(3 + caso() % 12);
      default:
        return lettere(2 + caso() % 18);
    }
  };
  static constexpr std::string_view PAROLE[] = {
      "carta",         "Visa",       "P.IVA", "partita iva", "CF",    "IBAN",   "tel.",
      "Message-ID: <", "scrivere a", "la",    "il",          "città", "perché", "n.",
      "rif.",          "<",          ">",     ",",           ";",     "e",
  };
  // A plain break is among the separators, so joints can also arise between two pieces and not
  // only from the breaks inserted below.
  static constexpr std::string_view SPAZI[] = {" ", " ", " ", ", ", "\n", ": ", "; ", "\u00a0"};
  static constexpr std::string_view A_CAPO[] = {"\n", "\n", "-\n", " \n ", "\r\n", "\t\n"};
  std::size_t attraversate = 0;
  for (int giro = 0; giro < 3000; ++giro) {
    std::string testo;
    for (int pezzi = 2 + static_cast<int>(caso() % 8); pezzi > 0; --pezzi) {
      testo += caso() % 2 == 0 ? identificativo() : std::string(scegli(PAROLE));
      testo += scegli(SPAZI);
    }
    // Breaks between two ASCII letters or digits, where the view joins the text again.
    for (int rotture = 1 + static_cast<int>(caso() % 3); rotture > 0; --rotture) {
      // pos goes from 1 to the last index, so both neighbours exist. The text has at least two
      // pieces, each followed by a separator, so the divisor is never zero.
      const std::size_t pos = 1 + caso() % (testo.size() - 1);
      // The casts are needed because the text holds UTF-8 bytes above 127, which may be negative
      // as char and are not valid arguments of isalnum. An attempt that falls elsewhere is
      // dropped, so a text may get fewer breaks than drawn.
      if (std::isalnum(static_cast<unsigned char>(testo[pos - 1])) &&
          std::isalnum(static_cast<unsigned char>(testo[pos]))) {
        testo.insert(pos, scegli(A_CAPO));
      }
    }
    if (controlla_tratti(testo)) ++attraversate;
    // Stops at the first bad text, which the messages already show, instead of repeating the
    // failure over thousands of rounds.
    if (HasFailure()) break;
  }
  // The round is worth it only if many texts have a candidate across a joint.
  EXPECT_GT(attraversate, 300u);
}

// Lowers the pattern limits so that any search stops at once; restores them when done.
class LimiteDiCalcolo : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, and TearDown after it even when an assertion failed, so
  // the lowered limits do not reach later tests in the same process.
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
    // The error may be read only when there is no value, so a search that finished is reported and
    // the row skipped.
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
    // None of the three texts has a joint: the first has no break, the second has two in a row and
    // the third has a comma before its break. The stitching must return before any search.
    const auto ricucite = dati_ricuciti(testo, {});
    ASSERT_TRUE(ricucite.has_value()) << testo;
    EXPECT_TRUE(ricucite->empty()) << testo;
  }
}

// The ordered lookups of the stitching checked against the plain rules on random rounds.
TEST(Ricucitura, RicercheOrdinateComeIConfrontiConTutti) {
  std::mt19937 generatore(20241215);
  for (int giro = 0; giro < 300; ++giro) {
    // Only the joints are filled in and the text stays empty, as giunture_dentro is checked here
    // on the joints alone.
    Vista vista;
    // Each step adds at least 1, so the offsets are strictly increasing, as in a built view. An
    // ordered lookup relies on that.
    for (std::size_t pos = generatore() % 4; pos < 80; pos += 1 + generatore() % 6) {
      vista.giunture.emplace_back(pos, generatore() % 3 == 0);
    }
    std::vector<DetectedEntity> tenute;
    for (int i = static_cast<int>(generatore() % 20); i > 0; --i) {
      DetectedEntity t;
      t.start = generatore() % 80;
      // The length can be 0, and the starts are drawn in no order, so TenuteValidate gets
      // unsorted, overlapping, repeated and empty spans.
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
        // Both bounds are strict. With a joint at 2, [0, 2) ends there and [2, 4) starts there, so
        // neither crosses it, while [1, 3) does.
        if (offset > inizio && offset < fine) {
          atteso.giuntura = true;
          atteso.con_trattino = atteso.con_trattino || trattino;
        }
      }
      const Attraversamento trovato = giunture_dentro(vista, inizio, fine);
      ASSERT_EQ(trovato.giuntura, atteso.giuntura) << "giro " << giro;
      ASSERT_EQ(trovato.con_trattino, atteso.con_trattino) << "giro " << giro;

      // The plain form of the rule on held findings, tried on each of them. An empty held span
      // never covers: it either does not overlap or lies inside after the start. An empty
      // candidate at 5 is covered by a validated [3, 8).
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
