/*
 * Checks helpers that judge a candidate by the text around it: a folded form for comparison,
 * windows and lines near a position, label matching, and the phone and CAP decisions. Positions
 * are byte offsets into UTF-8 while window lengths count characters, and the accented samples tell
 * the two apart. The CAP decision runs both alone and with a line store shared by the candidates
 * of one text, and the answers must agree. The last tests turn labels into regular expression
 * fragments, then send the labels of each class through that path to a compiled pattern.
 */
#include "detection/rules/contesto.h"

#include <algorithm>
#include <array>
#include <set>

#include <gtest/gtest.h>

#include "shared_types/pattern.h"

namespace mirvessa::detection::rules::contesto {
namespace {

TEST(Contesto, FormaDiConfronto) {
  struct Caso {
    std::string_view testo;
    std::string_view atteso;
  };
  // A run of white space, no-break spaces included, becomes one blank, even at the ends, where it
  // is not trimmed. The result can be longer than the input: U+0130 takes two bytes and its
  // lower-case form three. The long s and the control characters pass unchanged. The literal with
  // \x01 is split because a hex escape would otherwise swallow the letters B to F after it.
  const Caso casi[] = {
      {"Via\u00A0\u00A0Roma\n", "via roma "},
      {"  CITTÀ\t\r\nX", " città x"},
      {"\u0130", "i\u0307"},
      {"", ""},
      // eight bytes at a time where they hold single blanks only
      {"Corso VITTORIO Emanuele II, 12 - ROMA", "corso vittorio emanuele ii, 12 - roma"},
      {"abcdefg  hijklmnop\tQRSTUVWX  ", "abcdefg hijklmnop qrstuvwx "},
      {"ABCDEFG\n HIJKLMN", "abcdefg hijklmn"},
      {"ABCDEFG  HIJKLMNOP", "abcdefg hijklmnop"},
      {"PERCH\u00c9 \u00c8 cos\u00ec DELL'\u017fOLE \u00c0\u00c1\u00c2\u00c3XYZWVUTSR",
       "perch\u00e9 \u00e8 cos\u00ec dell'\u017fole \u00e0\u00e1\u00e2\u00e3xyzwvutsr"},
      {"A\x01"
       "BCDEFGH\x7fIJ",
       "a\x01"
       "bcdefgh\x7fij"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(per_confronto(caso.testo), caso.atteso) << caso.testo;
}

TEST(Contesto, FinestreERighe) {
  // By bytes, "à" fills 0 and 1, "\r\n" is at 4 and 5, and "é" fills 7 and 8. So two characters
  // before offset 4 are "bc", and three are the four bytes of "àbc". Offset 1 falls inside "à" and
  // must still give the whole line.
  const std::string_view testo = "àbc\r\ndéf\nghi";
  EXPECT_EQ(prima_di(testo, 4, 2), "bc");
  EXPECT_EQ(prima_di(testo, 4, 3), "àbc");
  EXPECT_EQ(prima_di(testo, 4, 50), "àbc");
  EXPECT_EQ(prima_di(testo, 0, 5), "");
  EXPECT_EQ(riga_attorno(testo, 1), "àbc\r");
  EXPECT_EQ(riga_attorno(testo, 5), "àbc\r");  // the line feed belongs to the line it ends
  EXPECT_EQ(riga_attorno(testo, 7), "déf");
  EXPECT_EQ(riga_attorno(testo, testo.size()), "ghi");
}

TEST(Contesto, SenzaSeparatori) {
  // Blanks, hyphens, full stops and slashes go, but comma, underscore and en dash stay, so "12,5"
  // does not turn into 125.
  EXPECT_EQ(senza_separatori("ABC DEF-12.G34/H567 J"), "ABCDEF12G34H567J");
  EXPECT_EQ(senza_separatori("12,5"), "12,5");
  EXPECT_EQ(senza_separatori("A_B"), "A_B");
  EXPECT_EQ(senza_separatori("a\u00A0b\t\r\nc\u2013d"), "abc\u2013d");
}

TEST(Contesto, AnnunciatoCome) {
  struct Caso {
    std::string_view testo;
    std::vector<std::string_view> etichette;
    bool atteso;
  };
  const Caso casi[] = {
      {"Tel. 3331234567", {"tel"}, true},        {"hotel 3331234567", {"tel"}, false},
      {"Telefono 3331234567", {"tel"}, false},  // a letter after the occurrence
      {"hotel tel 3331234567", {"tel"}, true},  // a later occurrence still counts
      {"hoteltel. 3331234567", {"tel."}, false}, {"Telx. 3331234567", {"tel"}, false},
      {"carta n.: 3331234567", {"n.:"}, true},   {"Tel. 3331234567", {}, false},
  };
  for (const Caso& caso : casi) {
    // The first '3' is the start of the number, because no label in these samples contains that
    // digit.
    const std::size_t pos = caso.testo.find('3');
    EXPECT_EQ(annunciato_come(caso.testo, pos, 25, caso.etichette), caso.atteso) << caso.testo;
  }
  // The window counts characters: the label must lie within the last n of them.
  EXPECT_FALSE(annunciato_come("tel ààààà 333", 10 + 5, 6, std::vector<std::string_view>{"tel"}));
  // The number starts at byte 15, after ten characters, five of which take two bytes. Six
  // characters reach back only over "ààààà ", while ten reach "tel"; ten bytes would stop inside
  // the first "à" and miss it.
  EXPECT_TRUE(annunciato_come("tel ààààà 333", 10 + 5, 10, std::vector<std::string_view>{"tel"}));
}

TEST(Contesto, SembraUnTelefono) {
  EXPECT_TRUE(sembra_un_telefono("numero +39 333", 7, "+39 333"));
  EXPECT_TRUE(sembra_un_telefono("Hotel Roma 3331234567", 11, "3331234567"));  // plain substring
  EXPECT_TRUE(sembra_un_telefono("scrivimi su WhatsApp: 3331234567", 22, "3331234567"));
  // Ten digits beginning with 333 are not enough without a hint nearby. Unlike annunciato_come,
  // the hint may sit inside a word, as "tel" does in "Hotel" above.
  EXPECT_FALSE(sembra_un_telefono("Fattura 3331234567", 8, "3331234567"));
}

TEST(Contesto, SembraUnCap) {
  struct Caso {
    std::string_view testo;
    bool atteso;
  };
  // "cap" before the number is enough alone. Otherwise a next word is needed, capitalised unless
  // the address is in lower case too, and an address word such as "Via" must come earlier on the
  // same line or in the two nearest non-blank lines above. Those lines count only when the CAP
  // opens its own line, a dash or bullet aside, and no other number follows on it: "20121 Milano"
  // passes under "Via Roma 1", "20121 Milano 12" does not.
  const Caso casi[] = {
      {"Via Roma 1, 20121 Milano", true},
      {"via roma 1 20121 milano", true},
      {"cap 20121", true},
      {"C.A.P. 20121", true},
      {"Via Roma 1\n\n20121 Milano", true},
      {"Via Roma 1\n- 20121 Milano", true},
      {"Via Roma 1\n\u2022 20121 Milano", true},
      {"Via Roma 1 20121 milano", false},
      {"Via Roma 1\nn. 20121 Milano", false},
      {"Via Roma 1\n20121 Milano 12", false},
      {"Via Roma 1\n20121", false},  // no next word
      {"Via Roma 1\n20121 20100", false},
      {"Mario Rossi\nUfficio\n20121 Milano", false},  // two lines above without an address word
      {"Via Roma 1\nUfficio\n20121 Milano", true},    // the second non-blank line above
      {"Via Roma 1\nUfficio\nScala B\n20121 Milano", false},
      {"20121 Milano", false},
      {"Via Roma 1, 20121\nMilano", true},  // the next word may stand on the next line
      // Separators are skipped only right after the CAP; past other white space they begin the word.
      {"Via Roma 1, 20121\n- Milano", false},
      {"Via Roma 1, 20121\n, Milano", false},
      {"Via Roma 1\n20121\u2003-Milano", false},
      {"Via Roma 1, 20121 ,\u00A0- Milano", true},
  };
  for (const Caso& caso : casi) {
    const std::size_t inizio = caso.testo.find("20121");
    EXPECT_EQ(sembra_un_cap(caso.testo, inizio, inizio + 5), caso.atteso) << caso.testo;
  }
}

// The lines kept across the candidates of one text give each candidate the answer it gets alone,
// in any order of the candidates and with lines that hold several of them.
TEST(Contesto, SembraUnCapConLeRigheDelTesto) {
  struct Caso {
    std::string_view testo;
    std::vector<bool> attesi;  // for each "20121", in text order
  };
  // In the third text the first CAP fails because another number follows on its line, and the
  // second because it does not open the line. The last one passes, since "Via Roma 1" is the
  // second line above it.
  const Caso casi[] = {
      {"Via Roma 1, 20121 Milano e 20121 milano, poi 20121 Torino", {true, false, true}},
      {"via roma 1 20121 milano 20121 torino\nVia Po 2\n20121 Milano 20121 Asti", {true, true, false, false}},
      {"Via Roma 1\n- 20121 Milano 20121 Asti\n20121 Milano", {false, false, true}},
      {"20121 Milano\n\nVia Roma 1\n\n 20121 Milano\ncap 20121", {false, true, true}},
      {"Mario Rossi\nVia Roma 1, 20121\nMilano 20121 \u00C8", {true, false}},
  };
  for (const Caso& caso : casi) {
    std::vector<std::size_t> inizi;
    for (std::size_t pos = caso.testo.find("20121"); pos != std::string_view::npos;
         pos = caso.testo.find("20121", pos + 1)) {
      inizi.push_back(pos);
    }
    // Stops here on a miscount, since the loops below index attesi by the positions found.
    ASSERT_EQ(inizi.size(), caso.attesi.size()) << caso.testo;
    // Each direction gets a fresh RigheDeiCap, so lines kept during the forward pass cannot hide a
    // mistake that shows only when a later candidate is asked first.
    for (const bool a_ritroso : {false, true}) {
      RigheDeiCap righe(caso.testo);
      for (std::size_t k = 0; k < inizi.size(); ++k) {
        const std::size_t i = a_ritroso ? inizi.size() - 1 - k : k;
        EXPECT_EQ(sembra_un_cap(caso.testo, inizi[i], inizi[i] + 5, righe), caso.attesi[i])
            << caso.testo << " @" << inizi[i];
        EXPECT_EQ(sembra_un_cap(caso.testo, inizi[i], inizi[i] + 5), caso.attesi[i]) << caso.testo;
      }
    }
  }
}

TEST(Contesto, PerEspressione) {
  struct Caso {
    std::string_view etichetta;
    std::string_view atteso;
  };
  // Blanks match any run of white space and regex punctuation is escaped. A \b is put only beside
  // a word character: after the full stop of "tel." it would demand a letter or digit right there,
  // and "tel. 333" would no longer match.
  const Caso casi[] = {
      {"nome e cognome", "\\bnome\\s+e\\s+cognome\\b"},
      {"n. carta", "\\bn\\.\\s+carta\\b"},
      {"abi/cab", "\\babi/cab\\b"},
      {"icd-10", "\\bicd\\-10\\b"},
      {"n° socio", "\\bn°\\s+socio\\b"},
      {"tel.", "\\btel\\."},
      {"(x)", "\\(x\\)"},
      {"", ""},
  };
  for (const Caso& caso : casi) EXPECT_EQ(per_espressione(caso.etichetta), caso.atteso) << caso.etichetta;
}

TEST(Contesto, EtichetteDellaTabella) {
  struct Caso {
    ClasseTrigger classe;
    std::size_t quante;
    std::string_view prima;
  };
  const Caso casi[] = {
      {ClasseTrigger::Persona, 120, "account holder"}, {ClasseTrigger::Codice, 122, "attendee id"},
      {ClasseTrigger::Salute, 59, "allergia"},         {ClasseTrigger::Importo, 35, "annual salary"},
      {ClasseTrigger::Data, 8, "admission date"},      {ClasseTrigger::Contatto, 44, "billing address"},
      {ClasseTrigger::Riferimento, 382, "aba number"},
  };
  // Too common or uncertain labels are never returned.
  const std::set<std::string_view> mai = {"nome", "cf",          "esame",   "importo",   "dob",   "tel",
                                          "rif",  "partita iva", "cliente", "matricola", "5x1000"};
  // Shared by the classes, so a label listed under two of them fails the insert below. It holds
  // views, which relies on the label characters outliving each returned vector.
  std::set<std::string_view> tutte;
  for (const Caso& caso : casi) {
    const std::vector<std::string_view> etichette_classe = etichette(caso.classe);
    ASSERT_EQ(etichette_classe.size(), caso.quante);
    EXPECT_EQ(etichette_classe.front(), caso.prima);
    // Sorting alone lets equal neighbours through; the insert into tutte is what rejects
    // duplicates.
    EXPECT_TRUE(std::is_sorted(etichette_classe.begin(), etichette_classe.end()));
    for (const std::string_view etichetta : etichette_classe) {
      EXPECT_FALSE(mai.contains(etichetta)) << etichetta;
      EXPECT_TRUE(tutte.insert(etichetta).second) << etichetta;
      // Every label becomes a fragment bounded by \b that finds the label in running text.
      const std::string frammento = per_espressione(etichetta);
      // Both ends must be word characters, so a table label ending in a full stop, like "tel.",
      // would fail here although per_espressione accepts it.
      EXPECT_TRUE(frammento.starts_with("\\b") && frammento.ends_with("\\b")) << frammento;
      const auto compilato = pattern::Pattern::compila("(?i)" + frammento);
      ASSERT_TRUE(compilato.has_value()) << frammento;
      EXPECT_EQ(compilato->trova("Il " + std::string(etichetta) + ": X"), true) << frammento;
    }
  }
  EXPECT_TRUE(tutte.contains("nome e cognome"));
  EXPECT_TRUE(tutte.contains("numero tessera sanitaria"));
}

}  // namespace
}  // namespace mirvessa::detection::rules::contesto
