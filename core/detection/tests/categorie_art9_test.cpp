#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "detection/detection.h"
#include "detection/rules/categorie_art9.h"
#include "prefiltro/prefiltro.h"
#include "rules/posti_di_inizio.h"
#include "rules/ricerca_ancorata.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::categorie_art9 {
namespace {

struct Atteso {
  EntityCategory categoria;
  std::size_t inizio;
  std::size_t fine;
};

std::vector<DetectedEntity> trova(std::string_view testo, const std::vector<DetectedEntity>& prima = {}) {
  RisultatoRegola trovate = find_categorie_art9(testo, prima);
  EXPECT_TRUE(trovate.has_value()) << testo;
  return trovate ? *trovate : std::vector<DetectedEntity>{};
}

void verifica(std::string_view testo, const std::vector<DetectedEntity>& trovate,
              const std::vector<Atteso>& attese) {
  ASSERT_EQ(trovate.size(), attese.size()) << testo;
  for (std::size_t i = 0; i < attese.size(); ++i) {
    const DetectedEntity& e = trovate[i];
    EXPECT_EQ(e.category, attese[i].categoria) << testo;
    EXPECT_EQ(e.start, attese[i].inizio) << testo;
    EXPECT_EQ(e.end, attese[i].fine) << testo;
    prova::verifica_frase(testo, e, "art9", i);
  }
}

TEST(CategorieArt9, ConteggiDelleTabelle) {
  const std::vector<Voce>& voci = lessico();
  EXPECT_EQ(voci.size(), 163u);
  std::map<EntityCategory, int> per_categoria;
  int estese = 0;
  int guardie_prima = 0;
  int guardie_dopo = 0;
  for (const Voce& v : voci) {
    ++per_categoria[v.categoria];
    estese += v.estesa;
    guardie_prima += v.non_dopo_un.has_value();
    guardie_dopo += v.non_prima_di.has_value();
  }
  const std::map<EntityCategory, int> attese = {
      {EntityCategory::CondannaPenale, 39},        {EntityCategory::ConvinzioneReligiosa, 29},
      {EntityCategory::DatoGenetico, 20},          {EntityCategory::OpinionePolitica, 19},
      {EntityCategory::AppartenenzaSindacale, 19}, {EntityCategory::VitaSessuale, 15},
      {EntityCategory::OrigineEtnica, 12},         {EntityCategory::DatoBiometrico, 10},
  };
  EXPECT_EQ(per_categoria, attese);
  EXPECT_EQ(estese, 35);
  EXPECT_EQ(guardie_prima, 8);
  EXPECT_EQ(guardie_dopo, 3);
  // Fragments and leader names are all substituted: no name in braces is left for the engine.
  for (const Voce& v : voci) {
    const std::string& sorgente = v.espressione.sorgente();
    for (std::size_t graffa = sorgente.find('{'); graffa != std::string::npos;
         graffa = sorgente.find('{', graffa + 1)) {
      EXPECT_TRUE(graffa + 1 < sorgente.size() &&
                  std::isdigit(static_cast<unsigned char>(sorgente[graffa + 1])))
          << sorgente;
    }
  }

  // Labelled fields come grouped by category, in table order.
  std::vector<std::pair<EntityCategory, int>> gruppi;
  for (const Etichettata& riga : etichettate()) {
    if (gruppi.empty() || gruppi.back().first != riga.categoria) gruppi.emplace_back(riga.categoria, 0);
    ++gruppi.back().second;
  }
  const std::vector<std::pair<EntityCategory, int>> gruppi_attesi = {
      {EntityCategory::OrigineEtnica, 9},     {EntityCategory::ConvinzioneReligiosa, 11},
      {EntityCategory::OpinionePolitica, 13}, {EntityCategory::AppartenenzaSindacale, 7},
      {EntityCategory::VitaSessuale, 8},      {EntityCategory::DatoGenetico, 8},
      {EntityCategory::DatoBiometrico, 9},    {EntityCategory::CondannaPenale, 16},
  };
  EXPECT_EQ(gruppi, gruppi_attesi);
  EXPECT_EQ(etichettate().size(), 81u);

  EXPECT_EQ(parole_di_fine_frase().size(), 22u);
  EXPECT_EQ(congiunzioni().size(), 7u);
  EXPECT_EQ(parole_dopo_la_virgola().size(), 51u);
  const std::set<std::string_view> distinte(parole_dopo_la_virgola().begin(), parole_dopo_la_virgola().end());
  EXPECT_EQ(distinte.size(), 50u);
}

TEST(CategorieArt9, ValoriEtichettatiEdEstesi) {
  struct Caso {
    std::string_view testo;
    std::vector<Atteso> attese;
  };
  const Caso casi[] = {
      {"Religione: cattolica, nato a Roma", {{EntityCategory::ConvinzioneReligiosa, 11, 20}}},
      // one word after the comma does not cut the value
      {"Religione: cattolica, praticante", {{EntityCategory::ConvinzioneReligiosa, 11, 32}}},
      // more than two words after the comma do
      {"Religione: cattolica, come tutti i suoi", {{EntityCategory::ConvinzioneReligiosa, 11, 20}}},
      // a label in lower case counts only where a field starts
      {"la sua religione: cattolica", {}},
      {"Dati: religione: cattolica", {{EntityCategory::ConvinzioneReligiosa, 17, 26}}},
      {"- etnia: xy", {}},  // a value of two bytes is no phrase
      {"• Sindacato di appartenenza (se dichiarato): nessuno",
       {{EntityCategory::AppartenenzaSindacale, 47, 54}}},
      // a technical word before a biometric label
      {"SSH Fingerprint: 3a:7f", {}},
      {"Fingerprint: registrata in sede", {{EntityCategory::DatoBiometrico, 13, 31}}},
      // the value stops at the zone end and before a stop word
      {"Partito: Verdi; altro", {{EntityCategory::OpinionePolitica, 9, 14}}},
      {"Reato: furto che non fu mai provato", {{EntityCategory::CondannaPenale, 7, 12}}},
      // an extended cue grows to the phrase, which ends with its zone
      {"condannato per furto aggravato; residente a Roma", {{EntityCategory::CondannaPenale, 0, 30}}},
      // an extension is cut at a comma like a labelled value
      {"condannato per furto, nato a Roma", {{EntityCategory::CondannaPenale, 0, 20}}},
      // joining words alone do not extend
      {"condannato per e o", {{EntityCategory::CondannaPenale, 0, 14}}},
      // a line break inside a sentence does not end the value or the extension; a new line that
      // starts with a capital does
      {"Religione: cattolica\npraticante", {{EntityCategory::ConvinzioneReligiosa, 11, 31}}},
      {"condannato per furto\naggravato; residente a Roma", {{EntityCategory::CondannaPenale, 0, 30}}},
      {"Religione: cattolica\nPartito: Verdi",
       {{EntityCategory::ConvinzioneReligiosa, 11, 20}, {EntityCategory::OpinionePolitica, 30, 35}}},
  };
  for (const Caso& caso : casi) verifica(caso.testo, trova(caso.testo), caso.attese);
}

TEST(CategorieArt9, LessicoGuardieEMaiuscole) {
  // The party name is written case-sensitively inside the cue.
  EXPECT_FALSE(*lessico()[38].espressione.trova("iscritto alla lega"));
  EXPECT_TRUE(*lessico()[34].espressione.trova("iscritto alla lega nord"));
  EXPECT_TRUE(*lessico()[38].espressione.trova("iscritto alla Lega"));
  // The leader names are single words put in place of the three slots.
  EXPECT_TRUE(*lessico()[34].espressione.trova("militante della Lega per Salvini Premier"));
  EXPECT_TRUE(*lessico()[42].espressione.trova("si dichiara berlusconiana"));
  EXPECT_TRUE(*lessico()[47].espressione.trova("voted for Trump"));

  struct Caso {
    std::string_view testo;
    bool trovato;
  };
  const Caso casi[] = {
      {"iscritto alla Lega", true},
      {"iscritto alla Lega Calcio", false},
      {"di religione cattolica", true},
      {"insegnante di religione cattolica", false},
      {"impronte digitali", true},
      {"hash e impronte digitali", false},
      {"impronta digitale del file", false},
      {"di origine marocchina", true},
      {"prodotti di origine marocchina", false},
      {"gay-friendly", false},
      {"gay - friendly", true},
      {"anti-gay e basta", false},  // glued on the left
      {"GAY", false},               // written case-sensitively
      // the guard window is cut at a character boundary: a long accented prefix must not break it
      {"èèèèèèèèèèèèèèèèèèèèèèèèèèèèèèèèèèèèèèè di religione cattolica", true},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(!trova(caso.testo).empty(), caso.trovato) << caso.testo;
  }
}

DetectedEntity identificativo(std::string_view testo, std::size_t inizio, std::size_t fine) {
  return nuova_regola(testo, inizio, fine, "cf", 0, EntityCategory::CodiceFiscale, ConfidenceLevel::High,
                      true);
}

TEST(CategorieArt9, FusioneETaglio) {
  // A genetic cue inside a longer criminal candidate: one finding, the longer one's category.
  const std::string_view genetico = "condannato per frode sul test genetico di un cliente";
  verifica(genetico, trova(genetico), {{EntityCategory::CondannaPenale, 0, 52}});

  // Equal start and length: the labelled value came first and keeps its category.
  const std::string_view uguali = "Vita sessuale: cattolica praticante";
  verifica(uguali, trova(uguali), {{EntityCategory::VitaSessuale, 15, 35}});

  // An identifier found before, in the middle: two pieces numbered by their gaps.
  const std::string_view diviso = "condannato per frode verso RSSMRA80A01H501U e altri";
  const std::vector<DetectedEntity> pezzi = trova(diviso, {identificativo(diviso, 27, 43)});
  ASSERT_EQ(pezzi.size(), 2u);
  EXPECT_EQ(pezzi[0].id, "art9_0_0");
  EXPECT_EQ(pezzi[0].original_value, "condannato per frode verso");
  EXPECT_EQ(pezzi[1].id, "art9_0_1");
  EXPECT_EQ(pezzi[1].original_value, "e altri");
  EXPECT_EQ(pezzi[1].category, EntityCategory::CondannaPenale);

  // A candidate made of the identifier and punctuation only is gone.
  const std::string_view solo = "Religione: (RSSMRA80A01H501U).";
  EXPECT_TRUE(trova(solo, {identificativo(solo, 12, 28)}).empty());
}

// The pieces as the plain cut at every obstacle in turn gives them: start, end, id.
std::vector<std::tuple<std::size_t, std::size_t, std::string>> pezzi_attesi(
    std::string_view testo, const DetectedEntity& z, const std::vector<DetectedEntity>& ostacoli) {
  std::vector<std::pair<std::size_t, std::size_t>> tagli;
  for (const DetectedEntity& o : ostacoli) {
    if (o.start < z.end && z.start < o.end)
      tagli.emplace_back(std::max(o.start, z.start), std::min(o.end, z.end));
  }
  if (tagli.empty()) return {{z.start, z.end, z.id}};
  std::sort(tagli.begin(), tagli.end());
  std::vector<std::pair<std::size_t, std::size_t>> liberi;
  std::size_t cursore = z.start;
  for (const auto& [inizio, fine] : tagli) {
    if (cursore < inizio) liberi.emplace_back(cursore, inizio);
    cursore = std::max(cursore, fine);
  }
  if (cursore < z.end) liberi.emplace_back(cursore, z.end);
  std::vector<std::tuple<std::size_t, std::size_t, std::string>> pezzi;
  for (std::size_t n = 0; n < liberi.size(); ++n) {
    auto [inizio, fine] = liberi[n];
    while (inizio < fine && !std::isalnum(static_cast<unsigned char>(testo[inizio]))) ++inizio;
    while (fine > inizio && !std::isalnum(static_cast<unsigned char>(testo[fine - 1]))) --fine;
    if (fine - inizio >= 3) pezzi.emplace_back(inizio, fine, z.id + "_" + std::to_string(n));
  }
  return pezzi;
}

TEST(CategorieArt9, RitagliaAttornoAOstacoliDiOgniForma) {
  // Letters only, so that trimming is plain; every span of up to 16 bytes against obstacle sets
  // that nest, touch, repeat, leave gaps of one byte or are empty (an empty obstacle strictly
  // inside a span still splits it; one that touches the span's ends does not).
  const std::string testo = "abcdefghijklmnopqrstuvwxyz";
  const auto o = [&](std::size_t inizio, std::size_t fine) { return identificativo(testo, inizio, fine); };
  const std::vector<std::vector<DetectedEntity>> insiemi = {
      {o(5, 8)},
      {o(5, 8), o(8, 12)},
      {o(2, 20), o(4, 6), o(6, 6)},
      {o(9, 9)},
      {o(9, 9), o(9, 9), o(3, 9)},
      {o(12, 14), o(3, 5), o(6, 11), o(5, 6)},
      {o(0, 4), o(4, 4), o(10, 10), o(11, 15), o(15, 15), o(16, 26)},
      {o(7, 8), o(9, 10), o(11, 12), o(13, 14), o(13, 20)},
  };
  for (std::size_t numero = 0; numero < insiemi.size(); ++numero) {
    const std::vector<DetectedEntity>& ostacoli = insiemi[numero];
    for (std::size_t inizio = 0; inizio <= 18; ++inizio) {
      for (std::size_t fine = inizio; fine <= inizio + 16 && fine <= testo.size(); ++fine) {
        DetectedEntity z = nuova_regola(testo, inizio, fine, "art9", 0, EntityCategory::OrigineEtnica,
                                        ConfidenceLevel::Medium, false);
        z.placeholder = std::nullopt;
        std::vector<std::tuple<std::size_t, std::size_t, std::string>> ottenuti;
        for (const DetectedEntity& e : ritaglia_attorno({z}, ostacoli, testo)) {
          ottenuti.emplace_back(e.start, e.end, e.id);
          EXPECT_EQ(e.original_value, testo.substr(e.start, e.end - e.start));
        }
        EXPECT_EQ(ottenuti, pezzi_attesi(testo, z, ostacoli))
            << "ostacoli " << numero << ", entità [" << inizio << ", " << fine << ")";
      }
    }
  }
}

// Searched only at the places where their beginnings stand, every labelled field and every cue
// finds what its search over the whole text finds, also in capitals, with long s, Kelvin sign and
// capital accented letters, with white space other than one blank between the words, and glued
// to what precedes them.
TEST(CategorieArt9, RicercaAiPostiDiInizioComeLaLibera) {
  const std::string_view frasi[] = {
      "è musulmano praticante",
      "si dichiara ateo",
      "di fede cattolica ortodossa",
      "frequenta la moschea",
      "d’origine marocchina",
      "di etnia rom",
      "donna di colore",
      "of Nigerian descent",
      "Black Caribbean",
      "iscritto al Partito Democratico",
      "militante della Lega per Salvini Premier",
      "ha votato per il PD",
      "è comunista",
      "active member of the Labour Party",
      "delegato sindacale della FIOM-CGIL",
      "trade union member",
      "omosessuale dichiarato",
      "unito civilmente con il compagno",
      "coming out",
      "test del DNA",
      "mutazione BRCA1",
      "BRCA2 c.68_69delAG",
      "impronte digitali",
      "his fingerprints",
      "condannato a 3 anni per rapina",
      "lo condanna alla pena",
      "è stato arrestato",
      "was convicted of",
      "[x] si avvale",
      "pregiudicato",
      "Religione: cattolica",
      "Etnia = rom",
      "8 per mille: Chiesa Valdese",
      "Race / Ethnicity: White",
      "Precedenti penali (se presenti): nessuno",
      "Genotipo: AA",
  };
  std::string testo;
  for (const std::string_view frase : frasi) testo.append(frase).append(". ");
  const auto sostituisci = [](std::string t, std::string_view da, std::string_view a) {
    for (std::size_t pos = t.find(da); pos != std::string::npos; pos = t.find(da, pos + a.size())) {
      t.replace(pos, da.size(), a);
    }
    return t;
  };
  std::string maiuscolo = testo;
  std::transform(maiuscolo.begin(), maiuscolo.end(), maiuscolo.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const std::vector<std::string> testi = {
      testo,
      sostituisci(maiuscolo, "\u00E8", "\u00C8"),
      sostituisci(sostituisci(testo, "s", "\u017F"), "k", "\u212A"),
      sostituisci(testo, " ", "\u00A0\n "),
      sostituisci(testo, ". ", ".x"),
      sostituisci(testo, ". ", "\u00E0"),
      "",
  };
  std::vector<std::string> sorgenti;
  std::vector<const pattern::Pattern*> libere;
  for (const Etichettata& riga : etichettate()) libere.push_back(&riga.espressione);
  for (const Voce& v : lessico()) libere.push_back(&v.espressione);
  for (const pattern::Pattern* p : libere) sorgenti.push_back(p->sorgente());
  const ancorata::PostiDiInizio inizi(sorgenti);
  const std::vector<bool> tutti(sorgenti.size(), true);
  std::vector<std::optional<pattern::Pattern>> ancorate(sorgenti.size());
  for (std::size_t i = 0; i < sorgenti.size(); ++i) {
    if (inizi.ancorabile(i)) ancorate[i] = ancorata::ancora(sorgenti[i]);
  }
  std::size_t trovate_in_tutto = 0;
  for (const std::string& t : testi) {
    const std::vector<std::vector<std::size_t>> posti = inizi.posti(t, tutti);
    for (std::size_t i = 0; i < libere.size(); ++i) {
      auto attese = libere[i]->tutte(t);
      ASSERT_TRUE(attese);
      trovate_in_tutto += attese->size();
      if (!inizi.ancorabile(i)) continue;
      auto trovate = ancorata::tutte_dove(*libere[i], *ancorate[i], t, ancorata::dai_posti(posti[i]));
      ASSERT_TRUE(trovate);
      EXPECT_EQ(prova::estremi(*trovate), prova::estremi(*attese)) << sorgenti[i] << "\n" << t;
    }
  }
  // The samples do exercise the patterns.
  EXPECT_GT(trovate_in_tutto, 100u);
}

TEST(CategorieArt9, TagliaAllaVirgola) {
  struct Caso {
    std::string_view testo;
    std::size_t atteso;
  };
  const Caso casi[] = {
      {"cattolica, nato a Roma", 9},
      {"cattolica, praticante", 21},
      {"cattolica, o osservante", 23},  // joining words are not counted
      {"cattolica, C.F. RSSMRA", 9},    // trailing full stops of the word are dropped
      {"cattolica,", 10},
      {"a, b c d, e", 1},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(taglia_alla_virgola(caso.testo, 0, caso.testo.size()), caso.atteso) << caso.testo;
  }
}

TEST(CategorieArt9, FraseDopo) {
  struct Caso {
    std::string_view testo;
    std::size_t pos;
    std::optional<pattern::Intervallo> attesa;
  };
  const Caso casi[] = {
      {" furto aggravato; poi", 0, pattern::Intervallo{0, 16}},
      {"uno due tre quattro cinque sei sette otto nove", 0, pattern::Intervallo{0, 41}},
      {"and furto", 0, pattern::Intervallo{0, 9}},  // "and" joins as the first word
      {"furto and rapina", 0, pattern::Intervallo{0, 5}},
      {"l’accusa", 0, pattern::Intervallo{0, 10}},  // the typographic apostrophe is part of a word
      {"ab", 0, std::nullopt},
      {"e o ed", 0, std::nullopt},
      {"", 0, std::nullopt},
  };
  for (const Caso& caso : casi) {
    const auto frase = frase_dopo(caso.testo, caso.pos);
    EXPECT_EQ(frase.has_value(), caso.attesa.has_value()) << caso.testo;
    if (frase && caso.attesa) {
      EXPECT_EQ(*frase, *caso.attesa) << caso.testo;
    }
  }
}

std::vector<std::tuple<std::size_t, std::size_t, EntityCategory>> spostate(
    const std::vector<DetectedEntity>& trovate, std::size_t spostamento) {
  std::vector<std::tuple<std::size_t, std::size_t, EntityCategory>> risultato;
  for (const DetectedEntity& e : trovate)
    risultato.emplace_back(e.start - spostamento, e.end - spostamento, e.category);
  return risultato;
}

// As in a scan, where the patterns that the words of the text rule out are not searched.
std::vector<DetectedEntity> trova_in_una_scansione(std::string_view testo) {
  const prefiltro::AmbitoIndice ambito(testo);
  return trova(testo);
}

// A long text is searched only at the places where each cue may begin, a short one in full.
// Blank lines before or after a short text change none of its findings, and make it long: the
// variants named after their genes, with names of every length, other white space, glued
// characters and the end of the text close by, are found the same either way.
TEST(CategorieArt9, VariantiDelGeneComeNellaRicercaLibera) {
  const std::string_view pezzi[] = {
      "BRCA1",     "CFTR",   "TP53",   "A",  "AB", "ABCDEFGH", "ABCDEFGHI", "X9",         " ",
      "  ",        "\u00A0", "\u2003", "\n", "c.", "p.",       "g.",        "68_69delAG", "Phe508Del",
      "Arg117His", "\u00E0", "_",      "x",  "-",  "12",       "nel gene ", "mutazione "};
  std::mt19937 caso(170718);
  for (int giro = 0; giro < 400; ++giro) {
    std::string testo;
    const std::size_t quanti = caso() % 40;
    for (std::size_t i = 0; i < quanti; ++i) testo += pezzi[caso() % std::size(pezzi)];
    // Enough lines for a long text, and the text at every place against the blocks of the walks.
    const std::string righe(4096 + caso() % 32, '\n');
    const auto attese = spostate(trova_in_una_scansione(testo), 0);
    EXPECT_EQ(spostate(trova_in_una_scansione(testo + righe), 0), attese) << testo;
    EXPECT_EQ(spostate(trova_in_una_scansione(righe + testo), righe.size()), attese) << testo;
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::categorie_art9
