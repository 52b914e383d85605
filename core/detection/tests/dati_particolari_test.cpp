#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "detection/detection.h"
#include "detection/rules/contesto.h"
#include "prefiltro/prefiltro.h"
#include "rules/dati_particolari.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::dati_particolari {
namespace {

struct Atteso {
  EntityCategory categoria;
  std::string_view valore;
  std::size_t inizio;
};

TEST(DatiParticolari, ConteggiDelleTabelle) {
  const std::set<std::string_view> distinte(parole_salute().begin(), parole_salute().end());
  EXPECT_EQ(parole_salute().size(), 227u);
  EXPECT_EQ(distinte.size(), 226u);
  EXPECT_EQ(forme_cliniche().size(), 17u);

  // Fixed rows, then the health and amount labels that are not health words themselves.
  const std::vector<std::string_view> salute = contesto::etichette(contesto::ClasseTrigger::Salute);
  const std::vector<std::string_view> importo = contesto::etichette(contesto::ClasseTrigger::Importo);
  std::size_t uguali = 0;
  for (const auto* etichette : {&salute, &importo}) {
    for (const std::string_view etichetta : *etichette) uguali += distinte.count(etichetta);
  }
  EXPECT_EQ(salute.size(), 59u);
  EXPECT_EQ(importo.size(), 35u);
  EXPECT_EQ(uguali, 12u);
  EXPECT_EQ(etichettati().size(), 101u);
  EXPECT_EQ(etichettati().front().categoria, EntityCategory::Patologia);
  EXPECT_EQ(etichettati()[18].categoria, EntityCategory::Reddito);
  EXPECT_EQ(etichettati()[19].categoria, EntityCategory::Patologia);
  EXPECT_EQ(etichettati().back().categoria, EntityCategory::Importo);
}

TEST(DatiParticolari, RicercaNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<Atteso> attese;  // in the order they were added
  };
  const Caso casi[] = {
      {"Motivo della visita: cefalea persistente", {{EntityCategory::Diagnosi, "cefalea persistente", 21}}},
      // the label's own health word is no datum: only the label's value is one
      {"Diagnosi: diabete mellito di tipo 2", {{EntityCategory::Diagnosi, "diabete mellito di tipo 2", 10}}},
      {"soffre di emicrania ma lavora regolarmente", {{EntityCategory::Patologia, "soffre di emicrania", 0}}},
      {"soffre di cefalea e nausea da tre settimane circa",
       {{EntityCategory::Patologia, "soffre di cefalea e nausea da tre settimane", 0}}},
      {"Anamnesi: ab", {}},
      {"Anamnesi: abc", {{EntityCategory::Diagnosi, "abc", 10}}},
      {"Nazionalità = marocchina", {{EntityCategory::Nazionalita, "marocchina", 15}}},
      {"in cura presso il CSM", {{EntityCategory::Patologia, "in cura presso il CSM", 0}}},
      {"paracetamolo 500 mg", {{EntityCategory::Trattamento, "paracetamolo 500 mg", 0}}},
      {"1000 mg", {}},
      // drugs spelled in every way their search must still find: a hyphen, a second word, a
      // capital or a long s first, white space or digits outside ASCII before the dose
      {"acido-folico 5 mg", {{EntityCategory::Trattamento, "acido-folico 5 mg", 0}}},
      {"levotiroxina sodica 100 mcg al giorno",
       {{EntityCategory::Trattamento, "levotiroxina sodica 100 mcg al giorno", 0}}},
      {"Àlprazolam 1 mg", {{EntityCategory::Trattamento, "Àlprazolam 1 mg", 0}}},
      {"ſertralina 50 mg", {{EntityCategory::Trattamento, "ſertralina 50 mg", 0}}},
      {"ibuprofène 400 mg", {{EntityCategory::Trattamento, "ibuprofène 400 mg", 0}}},
      {"sertralina ٥٠ mg", {{EntityCategory::Trattamento, "sertralina ٥٠ mg", 0}}},
      {"dose: aspirina 100 mg/die", {{EntityCategory::Trattamento, "aspirina 100 mg/die", 6}}},
      {"x1metformina 500 mg", {}},
      {"metformina: 500 mg", {}},
      {"debito residuo di euro 1.250,00", {{EntityCategory::Importo, "euro 1.250,00", 18}}},
      {"al sesto mese di gravidanza", {{EntityCategory::Patologia, "sesto mese di gravidanza", 3}}},
      // where the phrases of care, amount and pregnancy may begin: a long s or capitals, other white
      // space, digits of another script, ordinals; not after a word character or inside a number
      {"\u017Feguito dal cardiologo", {{EntityCategory::Patologia, "\u017Feguito dal cardiologo", 0}}},
      {"IN TRATTAMENTO PRESSO IL CSM", {{EntityCategory::Patologia, "IN TRATTAMENTO PRESSO IL CSM", 0}}},
      {"_seguita dal consultorio", {}},
      {"\u00E8seguita dal consultorio", {}},
      {"debito\u00A0di euro 50", {{EntityCategory::Importo, "euro 50", 11}}},
      {"a\ncarico euro 30", {{EntityCategory::Importo, "euro 30", 9}}},
      {"personale: \u20AC 1.200,00", {{EntityCategory::Importo, "\u20AC 1.200,00", 11}}},
      {"\u0663 mese di gravidanza", {{EntityCategory::Patologia, "\u0663 mese di gravidanza", 0}}},
      {"3\u2003mese\u2003di\u2003gravidanza",
       {{EntityCategory::Patologia, "3\u2003mese\u2003di\u2003gravidanza", 0}}},
      {"3\u00AA settimana di gravidanza",
       {{EntityCategory::Patologia, "3\u00AA settimana di gravidanza", 0}}},
      {"12esima settimana di gravidanza",
       {{EntityCategory::Patologia, "12esima settimana di gravidanza", 0}}},
      {"\u017Festa settimana di gravidanza",
       {{EntityCategory::Patologia, "\u017Festa settimana di gravidanza", 0}}},
      {"NONA settimana di gravidanza", {{EntityCategory::Patologia, "NONA settimana di gravidanza", 0}}},
      {"x3 mese di gravidanza", {{EntityCategory::Patologia, "gravidanza", 11}}},
      {"123 mese di gravidanza", {{EntityCategory::Patologia, "gravidanza", 12}}},
      {"dolorem", {}},
      {"asmatico", {}},
      {"ASMA", {{EntityCategory::Patologia, "ASMA", 0}}},
      // a multi-byte space before the word: the phrase stays at the word's own bytes
      {"Note\u00a0asma lieve", {{EntityCategory::Patologia, "asma lieve", 6}}},
      {"visita\u2003medica di controllo",
       {{EntityCategory::Patologia, "visita\u2003medica di controllo", 0}}},
      // lower-casing "İ" takes three bytes where the text has two
      {"İİİ asma", {{EntityCategory::Patologia, "asma", 7}}},
      {"\u00a0İ\u2003İ asma", {{EntityCategory::Patologia, "asma", 10}}},
      // the Kelvin sign lower-cases to "k": the word after it is glued to a letter
      {"\u212aasma", {}},
      {"sicure", {}},
      // words are added in table order, not text order
      {"asma\n\ndolore forte",
       {{EntityCategory::Patologia, "dolore forte", 6}, {EntityCategory::Patologia, "asma", 0}}},
      // a drug inside the value of a therapy label widens it; the label word adds nothing
      {"terapia: metformina 500 mg due volte",
       {{EntityCategory::Trattamento, "metformina 500 mg due volte", 9}}},
  };
  for (const Caso& caso : casi) {
    const RisultatoRegola trovate = find_dati_particolari(caso.testo);
    ASSERT_TRUE(trovate.has_value()) << caso.testo;
    ASSERT_EQ(trovate->size(), caso.attese.size()) << caso.testo;
    for (std::size_t i = 0; i < caso.attese.size(); ++i) {
      const DetectedEntity& e = (*trovate)[i];
      EXPECT_EQ(e.category, caso.attese[i].categoria) << caso.testo;
      EXPECT_EQ(e.original_value, caso.attese[i].valore) << caso.testo;
      EXPECT_EQ(e.start, caso.attese[i].inizio) << caso.testo;
      EXPECT_EQ(e.end, e.start + e.original_value.size()) << caso.testo;
      prova::verifica_frase(caso.testo, e, "particolare", i);
    }
  }
}

TEST(DatiParticolari, UnAllargamentoNonConsumaNumeri) {
  const std::string_view testo = "in cura presso il CSM; paracetamolo 500 mg";
  const RisultatoRegola trovate = find_dati_particolari(testo);
  ASSERT_TRUE(trovate.has_value());
  ASSERT_EQ(trovate->size(), 2u);
  EXPECT_EQ((*trovate)[0].original_value, "in cura presso il CSM");
  EXPECT_EQ((*trovate)[1].id, "particolare_1");
  EXPECT_EQ((*trovate)[1].category, EntityCategory::Trattamento);
}

// The text is read in blocks of eight bytes where it allows, from the start and from the end:
// blanks before or after it, ASCII or not, only move the findings.
TEST(DatiParticolari, UgualeAOgniAllineamento) {
  const std::string_view testi[] = {
      "Diagnosi: INTOLLERANZA al lattosio; terapia: paracetamolo 500 mg x 2",
      "invalidità civile al 75%\ttachipirina 1000 mg\nİİ asma\u00a0lieve, FISIOTERAPIA quotidiana",
      "soffre di emicrania\r\nallergico alle graminacee 12 mg; disturbo d'ansia (F41.1)\v\fcure",
      "xdolore dolorex 5dolore dolore5 ſertralina 50 mg sertralina ٥٠ mg Àlprazolam 1 mg",
  };
  const std::string_view spazi[] = {" ", "\u00a0", "\t\u2003"};
  for (const std::string_view testo : testi) {
    const RisultatoRegola attese = find_dati_particolari(testo);
    ASSERT_TRUE(attese.has_value()) << testo;
    ASSERT_FALSE(attese->empty()) << testo;
    for (const std::string_view spazio : spazi) {
      for (std::size_t prima = 0; prima < 9; ++prima) {
        for (std::size_t dopo = 0; dopo < 9; dopo += 4) {
          std::string prefisso;
          for (std::size_t i = 0; i < prima; ++i) prefisso += spazio;
          const std::string spostato = prefisso + std::string(testo) + std::string(dopo, ' ');
          const RisultatoRegola trovate = find_dati_particolari(spostato);
          ASSERT_TRUE(trovate.has_value()) << spostato;
          ASSERT_EQ(trovate->size(), attese->size()) << spostato;
          for (std::size_t i = 0; i < attese->size(); ++i) {
            const DetectedEntity& e = (*trovate)[i];
            EXPECT_EQ(e.category, (*attese)[i].category) << spostato;
            EXPECT_EQ(e.start, (*attese)[i].start + prefisso.size()) << spostato;
            EXPECT_EQ(e.original_value, (*attese)[i].original_value) << spostato;
          }
        }
      }
    }
  }
}

// A text of several MB is read a piece at a time: what is found in it is what is found in each of
// its paragraphs alone, shifted, also where a piece ends or begins with a health word.
TEST(DatiParticolari, TestoLungoComeISuoiParagrafi) {
  const std::string paragrafo =
      "diabete e asma\nemicrania cronica, diagnosi: ipertensione\nsertralina 50 mg\n"
      "ſertralina 50 mg; INTOLLERANZA al lattosio\nasma\n\n";
  // In order of place: the recogniser gives its findings kind by kind.
  const auto in_ordine = [](std::vector<DetectedEntity> trovate) {
    std::stable_sort(trovate.begin(), trovate.end(),
                     [](const DetectedEntity& a, const DetectedEntity& b) { return a.start < b.start; });
    return trovate;
  };
  const RisultatoRegola nel_paragrafo = find_dati_particolari(paragrafo);
  ASSERT_TRUE(nel_paragrafo.has_value());
  const std::vector<DetectedEntity> attese = in_ordine(*nel_paragrafo);
  ASSERT_FALSE(attese.empty());
  std::string testo;
  while (testo.size() < (std::size_t{5} << 20)) testo += paragrafo;
  const RisultatoRegola nel_testo = find_dati_particolari(testo);
  ASSERT_TRUE(nel_testo.has_value());
  const std::vector<DetectedEntity> trovate = in_ordine(*nel_testo);
  ASSERT_EQ(trovate.size(), attese.size() * (testo.size() / paragrafo.size()));
  for (std::size_t i = 0; i < trovate.size(); ++i) {
    const DetectedEntity& e = trovate[i];
    const DetectedEntity& attesa = attese[i % attese.size()];
    ASSERT_EQ(e.category, attesa.category) << i;
    ASSERT_EQ(e.start, attesa.start + i / attese.size() * paragrafo.size()) << i;
    ASSERT_EQ(e.original_value, attesa.original_value) << i;
  }
}

// In a scan the words of the text rule health words out before their search: each word of
// several parts is searched only when every part begins a word of the text. The findings are
// those of the search of every word, for parts after white space of any kind, a hyphen or a
// letter outside ASCII, glued to other letters, in capitals, and next to the characters whose
// lower case is an ASCII letter.
TEST(DatiParticolari, ConLeParoleDelTestoComeSenza) {
  const std::string_view testi[] = {
      "visita medica",
      "VISITA\u00a0MEDICA di controllo",
      "visita\u2003medica, visita\nmedica, visita\tmedica",
      "visita medicale, visitatore medico, visita  medica",
      "post-traumatic stress, POST-TRAUMATIC\u00a0STRESS",
      "post traumatic stress, post-traumatico",
      "in cura presso il CSM",
      "in cura\u00a0presso, in curapresso",
      "DISABILITÀ e invalidità civile",
      "disabilit\u00e0x, invaliditàà",
      "\u212avisita medica, visita m\u212aedica",
      "\u0130n cura presso il CSM",
      "certificato medico\u00a0rilasciato; intervento chirurgico\u2028riuscito",
      // the same words where they are no heading
      "una visita medica",
      "per visita\u2003medica, visita\nmedica, visita\tmedica di controllo",
      "DISABILITÀ e invalidità civile\nvisita medica, visita specialistica: esito",
  };
  const auto estremi = [](const RisultatoRegola& trovate) {
    std::vector<std::tuple<std::size_t, std::size_t, EntityCategory>> risultato;
    for (const DetectedEntity& e : *trovate) risultato.emplace_back(e.start, e.end, e.category);
    return risultato;
  };
  std::size_t trovate_in_tutto = 0;
  for (const std::string_view testo : testi) {
    const RisultatoRegola senza_indice = find_dati_particolari(testo);
    ASSERT_TRUE(senza_indice.has_value()) << testo;
    trovate_in_tutto += senza_indice->size();
    const prefiltro::AmbitoIndice ambito(testo);
    const RisultatoRegola con_indice = find_dati_particolari(testo);
    ASSERT_TRUE(con_indice.has_value()) << testo;
    EXPECT_EQ(estremi(con_indice), estremi(senza_indice)) << testo;
  }
  EXPECT_GE(trovate_in_tutto, 10u);
}

// A drug is looked for only before a run of digits that a unit may follow: the unit in every
// spelling its pattern takes (after a decimal part, white space outside ASCII, a micro sign or
// its Greek capital), none where the unit is missing, also when the text before it crosses
// blocks of the walk and when the drug's name is longer than what a failed attempt would read.
TEST(DatiParticolari, FarmaciDoveUnUnitaSegueLeCifre) {
  struct Caso {
    std::string testo;
    std::size_t farmaci;
  };
  const std::string lunga(5000, 'a');
  const Caso casi[] = {
      {"metformina 500 mg", 1},
      {"metformina 500,5 mg", 1},
      {"metformina 500.\u0665 mg", 1},
      {"metformina 500, mg", 0},
      {"metformina 500.mg", 0},
      {"metformina 500\u00a0mg", 1},
      {"metformina 500\t\nmcg", 1},
      {"metformina 500 \u00b5g e colecalciferolo 10 \u039cg", 2},
      {"metformina 500 UI, insulina 3 u.i.", 2},
      {"metformina 500 kg", 0},
      {"lungo il viale 500 metri", 0},
      {"sertralina \u0665\u0660 mg, sertralina 5\u00b2 mg", 1},
      {lunga + " 5 mg", 1},
      {lunga + " 5 kg", 0},
      {"x " + lunga + "\u00a0" + lunga + " 5 mg", 1},
  };
  for (const Caso& caso : casi) {
    for (std::size_t spazi = 0; spazi < 40; spazi += 3) {
      const std::string testo = std::string(spazi, ' ') + caso.testo;
      const RisultatoRegola trovate = find_dati_particolari(testo);
      ASSERT_TRUE(trovate.has_value()) << testo;
      const auto farmaci = std::count_if(trovate->begin(), trovate->end(), [](const DetectedEntity& e) {
        return e.category == EntityCategory::Trattamento;
      });
      EXPECT_EQ(static_cast<std::size_t>(farmaci), caso.farmaci)
          << caso.testo.substr(0, 80) << " dopo " << spazi;
    }
  }
}

TEST(DatiParticolari, Aggiungi) {
  const std::string_view testo = "aaaa bbbb cccc dddd, : ";
  Raccolta lista;
  lista.aggiungi({5, 9}, testo, EntityCategory::Patologia);
  // the same category widens, another is cut at what is there
  lista.aggiungi({0, 7}, testo, EntityCategory::Patologia);
  lista.aggiungi({0, 19}, testo, EntityCategory::Importo);
  // only separators and two letters left: nothing
  lista.aggiungi({14, 23}, testo, EntityCategory::Reddito);
  lista.aggiungi({18, 23}, testo, EntityCategory::Reddito);
  ASSERT_EQ(lista.trovate().size(), 2u);
  EXPECT_EQ(lista.trovate()[0].original_value, "aaaa bbbb");
  EXPECT_EQ(lista.trovate()[1].id, "particolare_1");
  EXPECT_EQ(lista.trovate()[1].original_value, "cccc dddd");

  // A finding inside the span moves its end back to the finding: only the stretch before it stays.
  Raccolta dentro;
  dentro.aggiungi({5, 9}, testo, EntityCategory::Patologia);
  dentro.aggiungi({0, 19}, testo, EntityCategory::Importo);
  ASSERT_EQ(dentro.trovate().size(), 2u);
  EXPECT_EQ(dentro.trovate()[1].original_value, "aaaa");
}

// The index by start meets the findings a walk over the whole list meets, in the same order: on
// random spans of three categories over a short text (findings widened, cut on both sides,
// blocked, spans inside and around others), the list ends the same as with the plain walk.
TEST(DatiParticolari, AggiungiComeLaListaIntera) {
  const std::string testo = "alfa beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi";
  const auto sovrappone = [](const DetectedEntity& f, std::size_t inizio, std::size_t fine) {
    return f.start < fine && inizio < f.end;
  };
  // The rule as a walk over the whole list, cut short: the spans here fall on ASCII letters and
  // blanks, and only the end of the span is trimmed of blanks in the texts drawn.
  const auto semplice = [&](std::vector<std::pair<std::size_t, std::size_t>>& lista,
                            std::vector<EntityCategory>& categorie, std::size_t inizio, std::size_t fine,
                            EntityCategory categoria) {
    for (std::size_t i = 0; i < lista.size(); ++i) {
      DetectedEntity f;
      f.start = lista[i].first;
      f.end = lista[i].second;
      if (categorie[i] != categoria || !sovrappone(f, inizio, fine)) continue;
      lista[i] = {std::min(f.start, inizio), std::max(f.end, fine)};
      return;
    }
    for (int passata = 0; passata < 16 && inizio < fine; ++passata) {
      bool cambiato = false;
      for (const auto& [da, a] : lista) {
        if (inizio >= fine) break;
        if (!(da < fine && inizio < a)) continue;
        if (da <= inizio) {
          inizio = a;
        } else {
          fine = da;
        }
        cambiato = true;
      }
      if (!cambiato) break;
    }
    if (inizio >= fine) return;
    for (const auto& [da, a] : lista) {
      if (da < fine && inizio < a) return;
    }
    while (inizio < fine && testo[inizio] == ' ') ++inizio;
    while (fine > inizio && testo[fine - 1] == ' ') --fine;
    std::size_t alfanumerici = 0;
    for (std::size_t i = inizio; i < fine; ++i) alfanumerici += testo[i] != ' ' ? 1 : 0;
    if (alfanumerici < 3) return;
    lista.emplace_back(inizio, fine);
    categorie.push_back(categoria);
  };
  const EntityCategory categorie_possibili[] = {EntityCategory::Patologia, EntityCategory::Importo,
                                                EntityCategory::Trattamento};
  std::mt19937 caso(5150);
  for (int giro = 0; giro < 400; ++giro) {
    Raccolta raccolta;
    std::vector<std::pair<std::size_t, std::size_t>> attese;
    std::vector<EntityCategory> categorie;
    for (int volta = 0; volta < 25; ++volta) {
      const std::size_t inizio = caso() % testo.size();
      const std::size_t fine = std::min(testo.size(), inizio + 1 + caso() % 20);
      const EntityCategory categoria = categorie_possibili[caso() % std::size(categorie_possibili)];
      raccolta.aggiungi({inizio, fine}, testo, categoria);
      semplice(attese, categorie, inizio, fine, categoria);
    }
    std::vector<std::pair<std::size_t, std::size_t>> trovate;
    for (const DetectedEntity& f : raccolta.trovate()) trovate.emplace_back(f.start, f.end);
    ASSERT_EQ(trovate, attese) << "giro " << giro;
  }
}

// A heading, a column header or the key of a key-value line names what follows: it is no datum of
// its own, while the value after it still is one, and so is a health word inside a sentence.
TEST(DatiParticolari, EtichetteEIntestazioniNonSonoDati) {
  struct Caso {
    std::string_view testo;
    std::vector<std::pair<EntityCategory, std::string_view>> attese;  // in the order they were added
  };
  const Caso casi[] = {
      {"CERTIFICATO MEDICO\nSi certifica che il paziente è affetto da asma bronchiale.",
       {{EntityCategory::Patologia, "affetto da asma bronchiale"}}},
      {"Diagnosi e terapia\n", {}},
      {"  Visita specialistica:  \n", {}},
      {"Terapia\nmetformina 500 mg", {{EntityCategory::Trattamento, "metformina 500 mg"}}},
      {"Diagnosi: sclerosi multipla", {{EntityCategory::Diagnosi, "sclerosi multipla"}}},
      {"Allergie: penicillina", {{EntityCategory::Patologia, "penicillina"}}},
      {"Nessun ricovero. Allergie: penicillina",
       {{EntityCategory::Patologia, "penicillina"}, {EntityCategory::Patologia, "ricovero"}}},
      {"Data visita medica: 12 marzo", {{EntityCategory::Patologia, "12 marzo"}}},
      // header rows of a spreadsheet (tabs), a CSV file and a table of bars: neither the health
      // words of the headers nor the labels among them, which would read the next column's name
      // or the next row as their value, give a finding; the cells below still do
      {"Paziente\tDiagnosi\tTerapia\nMario Rossi\tasma\tventolin",
       {{EntityCategory::Patologia, "asma\tventolin"}}},
      {"Paziente,Diagnosi,Terapia\nMario Rossi,asma,ventolin",
       {{EntityCategory::Patologia, "asma,ventolin"}}},
      {"| Diagnosi | Terapia |\n| asma | ventolin |", {{EntityCategory::Patologia, "asma | ventolin"}}},
      {"Paziente;Diagnosi;Terapia\nRossi;asma;ventolin", {{EntityCategory::Patologia, "asma"}}},
      // a vertical form: the value beside the label is kept
      {"Diagnosi\tsclerosi multipla\nTerapia\tinterferone",
       {{EntityCategory::Diagnosi, "sclerosi multipla"}, {EntityCategory::Trattamento, "interferone"}}},
      // a health word inside a sentence keeps its phrase, also before a colon
      {"Il paziente riferisce sintomi di stanchezza", {{EntityCategory::Patologia, "sintomi di stanchezza"}}},
      {"Il paziente riferisce sintomi: febbre alta", {{EntityCategory::Patologia, "sintomi: febbre alta"}}},
      // the words after a record word before a colon may name what it is about
      {"Allergia alla penicillina: riferita",
       {{EntityCategory::Patologia, "Allergia alla penicillina: riferita"}}},
      // a condition before a colon is a datum, not a key
      {"Dolore toracico: da ieri", {{EntityCategory::Patologia, "Dolore toracico: da ieri"}}},
  };
  for (const Caso& caso : casi) {
    const RisultatoRegola trovate = find_dati_particolari(caso.testo);
    ASSERT_TRUE(trovate.has_value()) << caso.testo;
    std::vector<std::pair<EntityCategory, std::string_view>> avute;
    for (const DetectedEntity& e : *trovate) {
      avute.emplace_back(e.category, caso.testo.substr(e.start, e.end - e.start));
      EXPECT_EQ(e.original_value, avute.back().second) << caso.testo;
    }
    EXPECT_EQ(avute, caso.attese) << caso.testo;
  }
}

// A line break that only wraps a sentence (a PDF writer breaks lines where the width ends) does
// not cut a phrase; a line that ends a sentence, a blank line or a capital after it does.
TEST(DatiParticolari, FraseOltreUnACapoDentroLaFrase) {
  struct Caso {
    std::string_view testo;
    std::vector<std::string_view> attese;
  };
  const Caso casi[] = {
      {"affetto da asma\nbronchiale", {"affetto da asma\nbronchiale"}},
      {"affetto da asma \r\n  bronchiale cronica", {"affetto da asma \r\n  bronchiale cronica"}},
      {"affetto da asma,\nbronchite e rinite", {"affetto da asma,\nbronchite e rinite"}},
      {"affetto da asma\n\nbronchiale", {"affetto da asma"}},
      {"affetto da asma\n \nbronchiale", {"affetto da asma"}},
      {"affetto da asma\nBronchiale", {"affetto da asma"}},
      {"affetto da asma.\nbronchiale", {"affetto da asma"}},
      {"affetto da asma:\nbronchiale", {"affetto da asma"}},
      {"affetto da asma\n- bronchiale", {"affetto da asma"}},
      // a line that opens with a key starts a field of its own
      {"affetto da asma\npassword: girasole", {"affetto da asma"}},
      {"affetto da asma\napi_key=abc123", {"affetto da asma"}},
      {"affetto da asma\nhttps://esempio.it", {"affetto da asma"}},
      {"affetto da asma\nl'anno scorso", {"affetto da asma\nl'anno scorso"}},
      {"ecografia addominale\npassword: negativa", {}},
      {"affetto da asma\n", {"affetto da asma"}},
      // a clinical form whose words may not cross a line end reads on across a wrap as well
      {"ecografia addominale\nnegativa", {"ecografia addominale\nnegativa"}},
      {"ecografia addominale\r\nnegativa", {"ecografia addominale\r\nnegativa"}},
      {"ecografia addominale\n\nnegativa", {}},
      {"ecografia addominale:\nnegativa", {}},
  };
  for (const Caso& caso : casi) {
    const RisultatoRegola trovate = find_dati_particolari(caso.testo);
    ASSERT_TRUE(trovate.has_value()) << caso.testo;
    std::vector<std::string_view> avute;
    for (const DetectedEntity& e : *trovate) avute.push_back(caso.testo.substr(e.start, e.end - e.start));
    EXPECT_EQ(avute, caso.attese) << caso.testo;
  }
}

TEST(DatiParticolari, FraseDopo) {
  struct Caso {
    std::string_view testo;
    std::optional<std::size_t> fine;
  };
  const Caso casi[] = {
      {"soffre di emicrania ma lavora", 19},
      {"poi non dorme", 3},              // the first word is never a stop word, a later one ends the phrase
      {"cefalea, nausea e vomito", 24},  // commas do not cut here
      {"uno due tre quattro cinque sei l’otto nove", 39},  // "’" splits words: "otto" is the eighth
      {"e od", std::nullopt},
      {"ab", std::nullopt},
  };
  for (const Caso& caso : casi) {
    const auto frase = frase_dopo(caso.testo, 0);
    ASSERT_EQ(frase.has_value(), caso.fine.has_value()) << caso.testo;
    if (frase) {
      EXPECT_EQ(frase->fine, *caso.fine) << caso.testo;
    }
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::dati_particolari
