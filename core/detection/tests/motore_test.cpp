#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "detection/detection.h"

namespace mirvessa::detection {
namespace {

DetectedEntity entita(EntityCategory categoria, std::size_t start, std::size_t end, bool validato,
                      std::string id = "x_0") {
  DetectedEntity e;
  e.id = std::move(id);
  e.category = categoria;
  e.start = start;
  e.end = end;
  e.deterministically_validated = validato;
  return e;
}

TEST(Motore, NormalizzazionePerControllo) {
  struct Caso {
    std::string testo;
    std::string piegato;
    std::vector<std::size_t> inizi;
    std::vector<std::size_t> fini;
    bool cambiato;
  };
  const Caso casi[] = {
      {"A\u200BB", "AB", {0, 4, 5}, {1, 5, 5}, true},
      {"", "", {0}, {0}, false},
      {"à", "à", {0, 0, 2}, {2, 2, 2}, false},
      {"\u0410\u00A0\uFF21", "A A", {0, 2, 4, 7}, {2, 4, 7, 7}, true},  // Cyrillic A, NBSP, fullwidth A
      {"1\u20132", "1-2", {0, 1, 4, 5}, {1, 4, 5, 5}, true},
      {"\u2066x\u2003", "\u2066x\u2003", {0, 0, 0, 3, 4, 4, 4, 7}, {3, 3, 3, 4, 7, 7, 7, 7}, false},
  };
  for (const Caso& caso : casi) {
    const TestoNormalizzato n = normalizza_per_controllo(caso.testo);
    EXPECT_EQ(n.testo, caso.piegato) << caso.testo;
    std::vector<std::size_t> inizi;
    std::vector<std::size_t> fini;
    for (std::size_t i = 0; i <= n.testo.size(); ++i) {
      inizi.push_back(n.inizio(i));
      fini.push_back(n.fine(i));
    }
    EXPECT_EQ(inizi, caso.inizi) << caso.testo;
    EXPECT_EQ(fini, caso.fini) << caso.testo;
    EXPECT_EQ(n.cambiato, caso.cambiato) << caso.testo;
  }
}

// Random texts made of pieces whose folding is known: the map must give every byte of the copy
// the span of the character it came from, as a table with one entry per byte would.
TEST(Motore, MappaDellaPiegaturaSuTestiCasuali) {
  struct Pezzo {
    std::string_view ingresso;
    std::string_view piegato;
  };
  const Pezzo pezzi[] = {
      {"a", "a"},      {"à", "à"}, {"\u200B", ""}, {"\u00A0", " "}, {"\u0410", "A"},
      {"\uFF21", "A"}, {"😀", "😀"}, {"\n", "\n"},   {"\u2013", "-"}, {"\u00AD", ""},
  };
  std::mt19937 generatore(5);
  for (int giro = 0; giro < 300; ++giro) {
    std::string testo;
    std::string atteso;
    std::vector<std::size_t> inizi;
    std::vector<std::size_t> fini;
    for (int n = static_cast<int>(generatore() % 30); n > 0; --n) {
      const Pezzo& pezzo = pezzi[generatore() % std::size(pezzi)];
      const std::size_t da = testo.size();
      testo += pezzo.ingresso;
      atteso += pezzo.piegato;
      inizi.insert(inizi.end(), pezzo.piegato.size(), da);
      fini.insert(fini.end(), pezzo.piegato.size(), testo.size());
    }
    inizi.push_back(testo.size());
    fini.push_back(testo.size());
    const TestoNormalizzato n = normalizza_per_controllo(testo);
    ASSERT_EQ(n.testo, atteso) << "giro " << giro;
    for (std::size_t i = 0; i <= atteso.size(); ++i) {
      ASSERT_EQ(n.inizio(i), inizi[i]) << "giro " << giro << " byte " << i;
      ASSERT_EQ(n.fine(i), fini[i]) << "giro " << giro << " byte " << i;
    }
  }
}

TEST(Motore, TestoVuoto) {
  const auto esito = scan_deterministic("");
  ASSERT_TRUE(esito.has_value());
  EXPECT_TRUE(esito->empty());
}

TEST(Motore, CodiceConLetteraCirillica) {
  const std::string testo = "CF: RSSMR\u041085T10A562S";
  const auto esito = scan_deterministic(testo);
  ASSERT_TRUE(esito.has_value());
  ASSERT_EQ(esito->size(), 1u);
  const DetectedEntity& e = (*esito)[0];
  EXPECT_EQ(e.category, EntityCategory::CodiceFiscale);
  EXPECT_EQ(e.start, 4u);
  EXPECT_EQ(e.end, 21u);
  EXPECT_TRUE(e.deterministically_validated);
  EXPECT_EQ(e.original_value, "RSSMR\u041085T10A562S");
  EXPECT_EQ(e.id, "cf_0");
}

TEST(Motore, PiegaturaCheNonTocca) {
  // The no-break space forces the folded run; the code it finds reads the same in the text, so
  // only the run on the text reports it.
  const std::string testo = "CF:\u00A0RSSMRA85T10A562S";
  const auto esito = scan_deterministic(testo);
  ASSERT_TRUE(esito.has_value());
  ASSERT_EQ(esito->size(), 1u);
  EXPECT_EQ((*esito)[0].start, 5u);
  EXPECT_EQ((*esito)[0].end, 21u);
}

// Footnote marks and circled numbers glued to an identifier (common in text taken from PDFs)
// are not word characters, so the identifier still stands between word boundaries.
TEST(Motore, IdentificativiAccantoASegniNonDiParola) {
  struct Caso {
    std::string testo;
    EntityCategory categoria;
    std::string valore;
  };
  const Caso casi[] = {
      {"CF RSSMRA85T10A562S\u00B2 nota", EntityCategory::CodiceFiscale, "RSSMRA85T10A562S"},
      {"P.IVA 12345678903\u00B9", EntityCategory::PartitaIva, "12345678903"},
      {"IBAN IT60X0542811101000000123456\u00B2", EntityCategory::Iban, "IT60X0542811101000000123456"},
      {"carta n. 4111111111111111\u00B9", EntityCategory::CartaCredito, "4111111111111111"},
      {"a \u2460RSSMRA85T10A562S", EntityCategory::CodiceFiscale, "RSSMRA85T10A562S"},
      {"P.IVA IT00743110157, sede in Milano", EntityCategory::PartitaIva, "00743110157"},
  };
  for (const Caso& caso : casi) {
    const auto esito = scan_deterministic(caso.testo);
    ASSERT_TRUE(esito.has_value()) << caso.testo;
    const auto trovata = std::find_if(esito->begin(), esito->end(), [&](const DetectedEntity& e) {
      return e.category == caso.categoria && e.original_value == caso.valore;
    });
    ASSERT_NE(trovata, esito->end()) << caso.testo;
    EXPECT_EQ(trovata->start, caso.testo.find(caso.valore)) << caso.testo;
    EXPECT_TRUE(trovata->deterministically_validated) << caso.testo;
  }
}

TEST(Motore, SeparatoreVocalicoMongoloNonESpazio) {
  for (const std::string testo :
       {"luigi\u180Eat\u180Eexample\u180Edot\u180Ecom", "luigi at\u180Eexample dot com"}) {
    const auto esito = scan_deterministic(testo);
    ASSERT_TRUE(esito.has_value());
    EXPECT_TRUE(std::none_of(esito->begin(), esito->end(), [](const DetectedEntity& e) {
      return e.category == EntityCategory::Email;
    })) << testo;
  }
  // The same pieces with plain spaces are an address.
  const auto esito = scan_deterministic("luigi at example dot com");
  ASSERT_TRUE(esito.has_value());
  EXPECT_TRUE(std::any_of(esito->begin(), esito->end(),
                          [](const DetectedEntity& e) { return e.category == EntityCategory::Email; }));
}

TEST(Motore, RisoluzioneDelleSovrapposizioni) {
  struct Caso {
    const char* nome;
    std::vector<DetectedEntity> ingresso;
    std::vector<EntityCategory> categorie_tenute;
    std::vector<std::size_t> inizi_tenuti;
  };
  const Caso casi[] = {
      {"Cap batte Telefono",
       {entita(EntityCategory::Telefono, 0, 5, false), entita(EntityCategory::Cap, 0, 5, false)},
       {EntityCategory::Cap},
       {0}},
      {"CartaCredito batte Telefono",
       {entita(EntityCategory::Telefono, 0, 16, false), entita(EntityCategory::CartaCredito, 0, 16, false)},
       {EntityCategory::CartaCredito},
       {0}},
      {"Cap batte Iban",
       {entita(EntityCategory::Iban, 3, 8, false), entita(EntityCategory::Cap, 3, 8, false)},
       {EntityCategory::Cap},
       {3}},
      {"il validato batte il piu lungo",
       {entita(EntityCategory::Telefono, 0, 20, false), entita(EntityCategory::CodiceFiscale, 5, 8, true)},
       {EntityCategory::CodiceFiscale},
       {5}},
      {"il validato vince su qualunque categoria",
       {entita(EntityCategory::Cap, 0, 5, false), entita(EntityCategory::Telefono, 0, 5, true)},
       {EntityCategory::Telefono},
       {0}},
      {"chi si tocca resta, ordinato per inizio",
       {entita(EntityCategory::Telefono, 5, 9, false), entita(EntityCategory::Cap, 0, 5, false)},
       {EntityCategory::Cap, EntityCategory::Telefono},
       {0, 5}},
      {"il piu lungo vince a parita di validazione",
       {entita(EntityCategory::Cap, 2, 4, false), entita(EntityCategory::Telefono, 0, 10, false),
        entita(EntityCategory::Email, 10, 12, false)},
       {EntityCategory::Telefono, EntityCategory::Email},
       {0, 10}},
  };
  for (const Caso& caso : casi) {
    const std::vector<DetectedEntity> tenute = risolvi_sovrapposizioni(caso.ingresso);
    std::vector<EntityCategory> categorie;
    std::vector<std::size_t> inizi;
    for (const DetectedEntity& e : tenute) {
      categorie.push_back(e.category);
      inizi.push_back(e.start);
    }
    EXPECT_EQ(categorie, caso.categorie_tenute) << caso.nome;
    EXPECT_EQ(inizi, caso.inizi_tenuti) << caso.nome;
  }
}

TEST(Motore, ParitaCompletaMantieneLOrdine) {
  const std::vector<DetectedEntity> tenute =
      risolvi_sovrapposizioni({entita(EntityCategory::Cap, 0, 5, false, "primo"),
                               entita(EntityCategory::Cap, 0, 5, false, "secondo")});
  ASSERT_EQ(tenute.size(), 1u);
  EXPECT_EQ(tenute[0].id, "primo");
}

// The ranked walk checked against the plain rule: keep a finding when it overlaps no finding
// kept before it. Spans of every shape, empty ones and shared starts included.
TEST(Motore, RisoluzioneComeConfrontoConTutteLeTenute) {
  std::mt19937 generatore(20240611);
  for (int giro = 0; giro < 200; ++giro) {
    std::vector<DetectedEntity> ingresso;
    const int quante = 1 + static_cast<int>(generatore() % 40);
    for (int i = 0; i < quante; ++i) {
      const std::size_t inizio = generatore() % 60;
      const std::size_t fine = inizio + generatore() % 12;
      const auto categoria = static_cast<EntityCategory>(generatore() % NUMERO_CATEGORIE);
      ingresso.push_back(entita(categoria, inizio, fine, generatore() % 4 == 0, "e_" + std::to_string(i)));
    }
    std::vector<DetectedEntity> classificate = ingresso;
    std::stable_sort(classificate.begin(), classificate.end(),
                     [](const DetectedEntity& a, const DetectedEntity& b) {
                       if (a.deterministically_validated != b.deterministically_validated)
                         return a.deterministically_validated;
                       if (a.end - a.start != b.end - b.start) return a.end - a.start > b.end - b.start;
                       if (a.start != b.start) return a.start < b.start;
                       return nome_variante(a.category) < nome_variante(b.category);
                     });
    std::vector<DetectedEntity> attese;
    for (const DetectedEntity& c : classificate) {
      const bool libera = std::none_of(attese.begin(), attese.end(), [&](const DetectedEntity& t) {
        return c.start < t.end && t.start < c.end;
      });
      if (libera) attese.push_back(c);
    }
    std::stable_sort(attese.begin(), attese.end(),
                     [](const DetectedEntity& a, const DetectedEntity& b) { return a.start < b.start; });
    ASSERT_EQ(risolvi_sovrapposizioni(ingresso), attese) << "giro " << giro;
  }
}

TEST(Motore, LimiteDiCalcoloInterrompeLAnalisi) {
  const std::string lungo = "CF: RSSMRA85T10A562S " + std::string(5000, 'A');
  pattern::imposta_limiti_per_test(5, 0);
  const auto esito = scan_deterministic(lungo);
  pattern::imposta_limiti_per_test(0, 0);
  ASSERT_FALSE(esito.has_value());
  EXPECT_EQ(esito.error().testo(),
            "Analisi interrotta: un'espressione di ricerca ha superato il limite di calcolo");
  EXPECT_TRUE(scan_deterministic(lungo).has_value());
}

// Runs of digits a megabyte long, alone, beside a datum, in another script, and a text dense in
// matches: each must simply finish (no timing is asserted). The phone-number walk once counted the
// rest of a run at every number it holds, and the anchored searches once looked for a character
// every match needs up to the end of the text at every place.
TEST(Motore, SerieDiCifreDiUnMegabyte) {
  constexpr std::size_t MEGABYTE = 1 << 20;
  // `pezzo` over and over, a megabyte of it after `prima`.
  const auto ripetuto = [&](std::string_view pezzo, std::string_view prima = {}) {
    std::string testo(prima);
    while (testo.size() < prima.size() + MEGABYTE) testo += pezzo;
    return testo;
  };
  struct Caso {
    std::string testo;
    std::size_t trovate;
    // The first finding: category, value, start.
    std::optional<std::tuple<EntityCategory, std::string, std::size_t>> prima;
  };
  const Caso casi[] = {
      {ripetuto("7"), 0, std::nullopt},
      {ripetuto("0"), 0, std::nullopt},
      {ripetuto("0", "("), 0, std::nullopt},
      {ripetuto("3", "+39 "), 0, std::nullopt},
      {ripetuto("7") + " tel. 333 1234567", 1, {{EntityCategory::Telefono, "333 1234567", MEGABYTE + 6}}},
      {ripetuto("3", "tel. 333 1234567 "), 0, std::nullopt},  // its groups run on into the digits
      {ripetuto("\u0663"), 0, std::nullopt},                  // ARABIC-INDIC DIGIT THREE
      {ripetuto("\u0663") + " 10.0.0.1", 1, {{EntityCategory::IndirizzoIp, "10.0.0.1", MEGABYTE + 1}}},
      {ripetuto("1.2.3.4."), MEGABYTE / 8, {{EntityCategory::IndirizzoIp, "1.2.3.4", 0}}},
  };
  for (const Caso& caso : casi) {
    const auto esito = scan_deterministic(caso.testo);
    const std::string inizio = caso.testo.substr(0, 20);
    ASSERT_TRUE(esito.has_value()) << inizio;
    ASSERT_EQ(esito->size(), caso.trovate) << inizio;
    if (!caso.prima) continue;
    const DetectedEntity& prima = esito->front();
    EXPECT_EQ(std::tuple(prima.category, prima.original_value, prima.start), *caso.prima) << inizio;
  }
}

// A megabyte of lines holding one address each, as a pasted mailing list: each address is found,
// once. Joined across their line breaks the lines make one run of address bytes, which the search
// for addresses split by a break once read again from every break.
TEST(Motore, UnIndirizzoPerRigaPerUnMegabyte) {
  for (const std::string_view a_capo : {"\n", "\r\n"}) {
    std::string testo;
    std::vector<std::string> indirizzi;
    while (testo.size() < (1u << 20)) {
      indirizzi.push_back(fmt::format("utente{}@dominio{}.it", indirizzi.size(), indirizzi.size() % 7));
      testo += indirizzi.back();
      testo += a_capo;
    }
    const auto esito = scan_deterministic(testo);
    ASSERT_TRUE(esito.has_value());
    ASSERT_EQ(esito->size(), indirizzi.size());
    for (std::size_t i = 0; i < indirizzi.size(); ++i) {
      ASSERT_EQ((*esito)[i].category, EntityCategory::Email) << i;
      ASSERT_EQ((*esito)[i].original_value, indirizzi[i]) << i;
    }
  }
}

// CTest runs every test in a process of its own, so here no pattern has been compiled yet and
// the threads race for the first compilation.
TEST(Motore, ThreadConcorrentiDannoLoStessoRisultato) {
  std::string testo;
  for (int i = 0; i < 50; ++i) testo += "Il codice RSSMR\u041085T10A562S e BNCGLI90A41F205X\u00A0di prova.\n";
  constexpr int THREAD = 8;
  std::vector<std::vector<DetectedEntity>> risultati(THREAD);
  // One whole byte per thread: the bits of a vector<bool> share words and concurrent writes lose updates.
  std::vector<char> riusciti(THREAD, 0);
  {
    std::vector<std::jthread> lavoratori;
    for (int i = 0; i < THREAD; ++i) {
      lavoratori.emplace_back([&, i] {
        auto esito = scan_deterministic(testo);
        if (esito) {
          riusciti[i] = 1;
          risultati[i] = std::move(*esito);
        }
      });
    }
  }
  for (int i = 0; i < THREAD; ++i) {
    EXPECT_EQ(riusciti[i], 1);
    EXPECT_EQ(risultati[i], risultati[0]);
  }
  EXPECT_GE(risultati[0].size(), 100u);
}

}  // namespace
}  // namespace mirvessa::detection
