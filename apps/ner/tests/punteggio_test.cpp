// The recogniser scored on texts annotated by hand before its rules were tuned: a person
// counts as found when a finding covers exactly an annotated name.
// - tests/data/frasi_annotate.txt, sentences written for the recogniser: the recogniser's
//   findings after the conversion every recogniser answer goes through;
// - tests/data/sviluppo_annotato.txt, real text nobody here wrote (quotations and jokes with
//   their attributions): the whole detection of a fresh install, as the detection command runs
//   it (the rules, the shipped recogniser with its pass over names in capitals, the propagation
//   of the names found), with every person category counted.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "detection/da_tabella.h"
#include "detection/generic_ner.h"
#include "detection/ner_provider.h"
#include "detection/propagazione.h"
#include "detection/sessione_ner.h"
#include "ner/lessico.h"
#include "ner/riconoscitore.h"

namespace mirvessa::ner {
namespace {

using Spans = std::set<std::pair<std::size_t, std::size_t>>;

struct Frase {
  std::string testo;
  Spans nomi;
};

// "[[Mario Rossi]] e [[Anna]]": the text without brackets and the byte ranges of the names. A
// "[" right before "[[" is text ("[[[Benjamin]]] Franklin").
Frase leggi_frase(std::string_view riga) {
  Frase frase;
  for (std::size_t pos = 0; pos < riga.size();) {
    if (riga.substr(pos, 2) == "[[" && riga.substr(pos, 3) != "[[[") {
      const std::size_t chiusa = riga.find("]]", pos);
      const std::string_view nome = riga.substr(pos + 2, chiusa - pos - 2);
      frase.nomi.insert({frase.testo.size(), frase.testo.size() + nome.size()});
      frase.testo.append(nome);
      pos = chiusa + 2;
    } else {
      frase.testo.push_back(riga[pos++]);
    }
  }
  return frase;
}

TEST(Punteggio, FrasiAnnotate) {
  const auto lessico = Lessico::carica(MIRVESSA_NER_DATI);
  ASSERT_TRUE(lessico) << lessico.error().testo();
  std::ifstream file(std::string(MIRVESSA_TEST_DATA_DIR) + "/frasi_annotate.txt");
  ASSERT_TRUE(file);
  std::size_t annotati = 0, trovati = 0, giusti = 0;
  std::string riga;
  while (std::getline(file, riga)) {
    if (riga.empty() || riga[0] == '#') continue;
    const Frase frase = leggi_frase(riga);
    const auto entita = riconosci(*lessico, frase.testo);
    ASSERT_TRUE(entita);
    std::vector<detection::GenericNerEntity> risposta;
    for (const Entita& e : *entita) {
      risposta.push_back({e.testo, std::string(e.etichetta), static_cast<std::int64_t>(e.inizio),
                          static_cast<std::int64_t>(e.fine)});
    }
    std::set<std::pair<std::size_t, std::size_t>> persone;
    for (const DetectedEntity& d : detection::converti_entita(risposta)) {
      if (d.category == EntityCategory::NomeCompleto) persone.insert({d.start, d.end});
    }
    annotati += frase.nomi.size();
    trovati += persone.size();
    for (const auto& nome : frase.nomi) {
      if (persone.contains(nome)) {
        ++giusti;
      } else {
        std::fprintf(stderr, "mancato: %s | %s\n", frase.testo.c_str(),
                     frase.testo.substr(nome.first, nome.second - nome.first).c_str());
      }
    }
    for (const auto& persona : persone) {
      if (!frase.nomi.contains(persona)) {
        std::fprintf(stderr, "di troppo: %s | %s\n", frase.testo.c_str(),
                     frase.testo.substr(persona.first, persona.second - persona.first).c_str());
      }
    }
  }
  const double richiamo = static_cast<double>(giusti) / static_cast<double>(annotati);
  const double precisione = trovati == 0 ? 0 : static_cast<double>(giusti) / static_cast<double>(trovati);
  std::fprintf(stderr, "richiamo %.3f (%zu di %zu), precisione %.3f (%zu di %zu)\n", richiamo, giusti,
               annotati, precisione, giusti, trovati);
  EXPECT_GE(richiamo, 0.90);
  EXPECT_GE(precisione, 0.95);
}

// The entries of the development set: the comment lines at the top, then entries each closed by
// a line "%".
std::vector<Frase> voci_di_sviluppo() {
  std::ifstream file(std::string(MIRVESSA_TEST_DATA_DIR) + "/sviluppo_annotato.txt");
  std::vector<Frase> voci;
  std::string riga;
  std::string voce;
  bool intestazione = true;
  while (std::getline(file, riga)) {
    if (intestazione && riga.starts_with("#")) continue;
    intestazione = false;
    if (riga == "%") {
      voci.push_back(leggi_frase(voce));
      voce.clear();
    } else {
      if (!voce.empty()) voce.push_back('\n');
      voce.append(riga);
    }
  }
  return voci;
}

// The line of `testo` that holds byte `pos`, for the report of a miss.
std::string riga_attorno(std::string_view testo, std::size_t pos) {
  const std::size_t inizio = testo.rfind('\n', pos);
  const std::size_t da = inizio == std::string_view::npos ? 0 : inizio + 1;
  return std::string(testo.substr(da, testo.find('\n', pos) - da));
}

bool di_persona(EntityCategory categoria) {
  return categoria == EntityCategory::NomeCompleto || categoria == EntityCategory::Nome ||
         categoria == EntityCategory::Cognome;
}

// A finding of the whole detection and the stage that made it, for the report.
struct Trovata {
  DetectedEntity entita;
  const char* stadio;
};

// A finding is kept only when it overlaps none already kept, stage after stage; the propagated
// names go last, as they come.
void unisci(std::vector<Trovata>& tenute, std::vector<DetectedEntity> stadio, const char* nome_stadio) {
  for (DetectedEntity& nuova : stadio) {
    const bool sopra = std::ranges::any_of(tenute, [&](const Trovata& tenuta) {
      return nuova.start < tenuta.entita.end && tenuta.entita.start < nuova.end;
    });
    if (!sopra) tenute.push_back({std::move(nuova), nome_stadio});
  }
}

std::vector<Trovata> rilevamento(const detection::SpacySidecarProvider& provider, std::string_view testo) {
  std::vector<Trovata> tenute;
  auto regole = detection::da_tabella::scan_da_tabella(testo);
  EXPECT_TRUE(regole) << testo;
  if (regole) unisci(tenute, std::move(*regole), "regole");
  auto nomi = provider.detect(testo);
  EXPECT_TRUE(nomi) << testo;
  if (nomi) unisci(tenute, std::move(*nomi), "riconoscitore");
  std::vector<DetectedEntity> finora;
  for (const Trovata& tenuta : tenute) finora.push_back(tenuta.entita);
  for (DetectedEntity& propagata : detection::propagazione::propaga_nomi(testo, finora))
    tenute.push_back({std::move(propagata), "propagazione"});
  return tenute;
}

TEST(Punteggio, InsiemeDiSviluppoConTuttoIlRilevamento) {
  auto sessione = std::make_shared<detection::SessioneNer>(MIRVESSA_NER_ESEGUIBILE, "", "it_core_news_lg");
  const detection::SpacySidecarProvider provider(MIRVESSA_NER_ESEGUIBILE, "", "it_core_news_lg", "MIT", true,
                                                 sessione);
  const std::vector<Frase> voci = voci_di_sviluppo();
  ASSERT_FALSE(voci.empty());
  std::size_t annotati = 0, trovati = 0, giusti = 0;
  for (const Frase& voce : voci) {
    // Each person found, with the stage that found it.
    std::map<std::pair<std::size_t, std::size_t>, const char*> persone;
    for (const Trovata& t : rilevamento(provider, voce.testo)) {
      if (di_persona(t.entita.category)) persone.emplace(std::pair{t.entita.start, t.entita.end}, t.stadio);
    }
    annotati += voce.nomi.size();
    trovati += persone.size();
    for (const auto& nome : voce.nomi) {
      if (persone.contains(nome)) {
        ++giusti;
        continue;
      }
      // A person found over part of the name, as a hint of what went wrong.
      std::string sopra;
      for (const auto& [persona, stadio] : persone) {
        if (persona.first < nome.second && nome.first < persona.second)
          sopra = fmt::format(" [in parte: {} ({})]",
                              voce.testo.substr(persona.first, persona.second - persona.first), stadio);
      }
      std::fprintf(stderr, "mancato: %s | %s%s\n",
                   voce.testo.substr(nome.first, nome.second - nome.first).c_str(),
                   riga_attorno(voce.testo, nome.first).c_str(), sopra.c_str());
    }
    for (const auto& [persona, stadio] : persone) {
      if (!voce.nomi.contains(persona)) {
        std::fprintf(stderr, "di troppo (%s): %s | %s\n", stadio,
                     voce.testo.substr(persona.first, persona.second - persona.first).c_str(),
                     riga_attorno(voce.testo, persona.first).c_str());
      }
    }
  }
  const double richiamo = static_cast<double>(giusti) / static_cast<double>(annotati);
  const double precisione = trovati == 0 ? 0 : static_cast<double>(giusti) / static_cast<double>(trovati);
  std::fprintf(stderr, "sviluppo: %zu voci, richiamo %.3f (%zu di %zu), precisione %.3f (%zu di %zu)\n",
               voci.size(), richiamo, giusti, annotati, precisione, giusti, trovati);
  // The figures reached so far, as a floor. A name found as a person is also protected where it
  // stands inside a quoted title ("-- Groucho Marx, \"Le lettere di Groucho Marx\""): the set counts
  // those as no person, which costs about a point of precision here, but leaving them in clear
  // would give away the very name the text protects elsewhere.
  EXPECT_GE(richiamo, 0.86);
  EXPECT_GE(precisione, 0.95);
}

}  // namespace
}  // namespace mirvessa::ner
