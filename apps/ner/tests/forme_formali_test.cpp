// Persons as formal records write them: court decisions, minutes of councils and boards,
// attendance lists, records of debates. The names are invented.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trovate.h"

namespace mirvessa::ner {
namespace {

using namespace prova;

TEST(FormeFormali, CognomeInMaiuscolePrimaDelNome) {
  verifica({
      // The whole name is one finding: in capitals throughout, a given name that is an ordinary
      // word too, a surname that is a place, a title between surname and given name.
      {"Presenti: GATTI ANGELO, ROSSI MARIO.", {"GATTI ANGELO", "ROSSI MARIO"}},
      {"Assenti: DALLA LIBERA ORNELLA, DE LUCA MARIO.", {"DALLA LIBERA ORNELLA", "DE LUCA MARIO"}},
      {"Presenti: GATTI ANGELO, TIRELLI Franco, POLLONE Lidia.",
       {"GATTI ANGELO", "TIRELLI Franco", "POLLONE Lidia"}},
      {"Presenti: MARTINI Dott.ssa Morena, ZANFORLIN Dott. Carlo.",
       {"MARTINI Dott.ssa Morena", "ZANFORLIN Dott. Carlo"}},
      {"Firmato: il Presidente SCARPELLINI Giovanna", {"SCARPELLINI Giovanna"}},
      {"Ha parlato BERTOLDI Marco in apertura.", {"BERTOLDI Marco"}},
      // A row of a table: the role and the mark after the name are no part of it.
      {"MORETTI Giovanni Consigliere X", {"MORETTI Giovanni"}},
      {"ROSSI MARIO Sindaco X", {"ROSSI MARIO"}},
      // An acronym before a name is an organisation's.
      {"Ha vinto la AC Valverde di misura.", {}},
  });
}

TEST(FormeFormali, IntestazioniEUfficiNonSonoPersone) {
  verifica({
      {"NOME CARICA PRESENTI ASSENTI", {}},
      {"SETTORE AFFARI GENERALI", {}},
      {"UOC Risorse Umane", {}},
      {"Il Direttore Uoc Risorse Umane firma.", {}},
      {"SINDACO PRESIDENTE", {}},
      {"I Consiglieri Comunali presenti.", {}},
      {"Il Curatore Fallimentare ha depositato la relazione.", {}},
      {"PRESIDENTE. Ha facoltà di parlare l'onorevole Zanchetta.", {"Zanchetta"}},
      {"PREMESSO. Che il Comune ha deliberato.", {}},
  });
}

TEST(FormeFormali, InizialiESegniDiOmissione) {
  verifica({
      // An initial with a surname no list holds, with or without a blank.
      {"Presenti: G.Andreassi, V. Berta.", {"G.Andreassi", "V. Berta"}},
      // Abbreviations and notes are no names.
      {"Visto il D.Lgs. 18 agosto 2000, n. 267.", {}},
      {"P.S. Scritta in fretta.", {}},
      // A surname after a redaction mark that stands for the given name.
      {"Il ricorrente [#OMISSIS#] Rubini ha proposto appello.", {"Rubini"}},
      {"Sentito [...] Zoltrani, il giudice decide.", {"Zoltrani"}},
      {"Uscito nel [2022] Zoltrax ha venduto molto.", {}},
  });
}

TEST(FormeFormali, RuoliDiConsigliTribunaliEAssemblee) {
  verifica({
      {"Il relatore Tambussi illustra la proposta.", {"Tambussi"}},
      {"Sono presenti i consiglieri ROSSETTO Marco e CALLEGHER Dott.ssa Anna.",
       {"ROSSETTO Marco", "CALLEGHER Dott.ssa Anna"}},
      {"Il consigliere BERTOLDI chiede chiarimenti.", {"BERTOLDI"}},
      {"Il presidente dell'ONU chiede chiarimenti.", {}},
      // A role inside the name of a body is followed by no name.
      {"Discorso alla Camera dei deputati Sembra che la seduta sia aperta.", {}},
      // The speaker of a record of a debate.
      {"ZANCHETTA. Signor Presidente, colleghi, intervengo.", {"ZANCHETTA"}},
      {"ZANCHETTA (Misto). Grazie, Presidente.", {"ZANCHETTA"}},
      {"Ne ha facoltà. DE ZANCHI. Chiedo di parlare.", {"DE ZANCHI"}},
      {"VALVERDE. Ieri il sindaco ha parlato.", {}},
  });
}

}  // namespace
}  // namespace mirvessa::ner
