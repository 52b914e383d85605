#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "prefiltro/prefiltro.h"
#include "rules/nascita.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules::nascita {
namespace {

using prova::AttesaPiena;

constexpr EntityCategory DATA = EntityCategory::DataNascita;
constexpr EntityCategory LUOGO = EntityCategory::LuogoNascita;

TEST(Nascita, ModelliConIPuntiniCondivisi) {
  EXPECT_EQ(parole_di_arresto_del_luogo().size(), 39u);
  EXPECT_EQ(
      sorgente_data_nascita(),
      R"((?i)(?:nat[oaie]\s*:?\s*(?:il\s*)?|n\.\s*il\s*|(?:nat[oaie]|n\.)\s*(?:ad?|in)\s*(?:[._\x{2026}\x{00b7}]{2,}\s*)?[^\n,;.\d]{2,60}?\s+(?:il\s+)?|data\s+di\s+nascita|data\s+nascita|\bnascita\b[^\n\d]{0,30}?|nato/a\s+il|nat[oaie]/[ae]\s+(?:ad?|in)\s*:?\s*[^\n,;.\d]{2,60}?\s+il\b|nat[oaie]\s+(?:ad?|in)\s+[^\n,;.\d]{2,60}?\s*\([A-Z]{2}\)\s*\()\s*:?\s*(?:[._\x{2026}\x{00b7}]{2,}\s*)?(\d{4}-\d{2}-\d{2}|\d{1,2}\s*[/\-.]\s*\d{1,2}\s*[/\-.]\s*\d{2,4}|\d{8}|\d{1,2}\s+(?:gen(?:naio)?|feb(?:braio)?|mar(?:zo)?|apr(?:ile)?|mag(?:gio)?|giu(?:gno)?|lug(?:lio)?|ago(?:sto)?|set(?:tembre)?|sett|ott(?:obre)?|nov(?:embre)?|dic(?:embre)?)\.?\s+(?:del\s+)?\d{2,4}))");
  EXPECT_EQ(
      sorgente_luogo_nascita(),
      R"((?i)(?:\bnat[oaie]\s+(?:ad?|in)|\bluogo\s+di\s+nascita|\bnato/a\s+a)\s*:?\s*(?:[._\x{2026}\x{00b7}]{2,}\s*)?\s*([^\n,;.(]{2,60}))");
}

TEST(Nascita, BloccoNelTesto) {
  struct Caso {
    std::string testo;
    std::vector<AttesaPiena> attese;
  };
  const Caso casi[] = {
      {"nato il 12/03/1970", {{8, 18, "data_nascita_0", DATA, "[DATA_NASCITA_1]"}}},
      {"n. il 12.03.1970", {{6, 16, "data_nascita_0", DATA, "[DATA_NASCITA_1]"}}},
      {"Data di nascita: .......... 1970-03-12", {{28, 38, "data_nascita_0", DATA, "[DATA_NASCITA_1]"}}},
      // the date, and the place before the province
      {"nato a Roma (RM) (12/03/1970)",
       {{18, 28, "data_nascita_0", DATA, "[DATA_NASCITA_1]"},
        {7, 11, "luogo_nascita_0", LUOGO, "[LUOGO_NASCITA_1]"}}},
      {"Quando sei nato?\nil 12 marzo 1970", {{20, 33, "data_nascita_risposta_0", DATA, std::nullopt}}},
      // the answer is looked for on the question's line and the next two only
      {"Quando sei nato?\n\n\nil 12 marzo 1970", {}},
      {"Quando sei nato?\n\nil 12 marzo 1970", {{21, 34, "data_nascita_risposta_0", DATA, std::nullopt}}},
      // a second question ends the window
      {"Quando sei nato? Lo sai? 12 marzo 1970", {}},
      // only the first date of the window
      {"Quando sei nato?\n12/03/1970 o 13/03/1970",
       {{17, 27, "data_nascita_risposta_0", DATA, std::nullopt}}},
      // 200 bytes after the question, a character cut by the limit left out
      {"Quando sei nato?" + std::string(184, ' ') + "12/03/1970",
       {{200, 210, "data_nascita_risposta_0", DATA, std::nullopt}}},
      {"Quando sei nato?" + std::string(195, ' ') + "12/03/1970", {}},
      {"Quando sei nato?" + std::string(199, ' ') + "\u00e8\u00e8 1/2/1970", {}},
      // answers first, then the Italian dates, on one counter
      {"Quando sei nato? 1/2/1970\nQuando \u00e8 nata? 3/4/1971\nnato il 5/6/1972",
       {{17, 25, "data_nascita_risposta_0", DATA, std::nullopt},
        {42, 50, "data_nascita_risposta_1", DATA, std::nullopt},
        {59, 67, "data_nascita_2", DATA, "[DATA_NASCITA_3]"}}},
      // English dates after the Italian ones, each group numbered from 0
      {"DOB: 3rd May 1980, nato il 5/6/1972",
       {{27, 35, "data_nascita_0", DATA, "[DATA_NASCITA_1]"},
        {5, 17, "data_nascita_en_0", DATA, std::nullopt}}},
      // the date comes first (group 1), the place after it (group 3)
      {"nato a San Giovanni in Persiceto il 3/4/1970",
       {{36, 44, "data_nascita_0", DATA, "[DATA_NASCITA_1]"},
        {7, 19, "luogo_nascita_0", LUOGO, "[LUOGO_NASCITA_1]"}}},
      {"nato a Reggio di Calabria", {{7, 25, "luogo_nascita_0", LUOGO, "[LUOGO_NASCITA_1]"}}},
      {"nato a Castel San Pietro Terme Bologna", {{7, 30, "luogo_nascita_0", LUOGO, "[LUOGO_NASCITA_1]"}}},
      {"nato a 1970", {}},
      {"nato a il 1970", {}},
      {"nato il 3/4/1970 a Bologna",
       {{8, 16, "data_nascita_0", DATA, "[DATA_NASCITA_1]"},
        {19, 26, "luogo_nascita_0", LUOGO, "[LUOGO_NASCITA_1]"}}},
      {"n. a Milano il 3", {{5, 11, "luogo_nascita_0", LUOGO, "[LUOGO_NASCITA_1]"}}},
      {"Luogo di nascita: ______ L'Aquila", {{25, 33, "luogo_nascita_0", LUOGO, "[LUOGO_NASCITA_1]"}}},
      // the label is not examined: any date label makes a birth date
      {"Date of death: 1 March 2001", {{15, 27, "data_nascita_en_0", DATA, std::nullopt}}},
      {"born 1970-03-12 and d.o.b. Jan 5, 1971",
       {{5, 15, "data_nascita_en_0", DATA, std::nullopt}, {27, 38, "data_nascita_en_1", DATA, std::nullopt}}},
      {"on 1 March 2001", {}},
      // Commas and semicolons before the date only after "nascita"; full stops only in runs
      {"Nascita, Roma: 12/03/1970", {{15, 25, "data_nascita_0", DATA, "[DATA_NASCITA_1]"}}},
      {"n. a Roma; il 12/03/1970", {}},
      {"nato il ....... 12/03/1970", {{16, 26, "data_nascita_0", DATA, "[DATA_NASCITA_1]"}}},
      {"nato il _._._ 12/03/1970", {{14, 24, "data_nascita_0", DATA, "[DATA_NASCITA_1]"}}},
      {"n.  il 3/4/1970", {{7, 15, "data_nascita_0", DATA, "[DATA_NASCITA_1]"}}},
      {"nato. il 12/03/1970", {}},
      // data blanked out as in the final check's copy: long runs of spaces, no date
      {"nato a" + std::string(20, ' ') + "il" + std::string(20, ' ') + ", residente in Via Roma 1", {}},
      {"nata il" + std::string(30, ' ') + ".\nil 12/03/1970", {}},
      // after "data ... nascita" only blanks, a colon and dots; after "nascita" thirty characters
      // of its line first; an accented letter is no digit
      {"Data  di   nascita :\n  12/03/1970", {{23, 33, "data_nascita_0", DATA, "[DATA_NASCITA_1]"}}},
      {"data nascita ________ 1/2/1970", {{22, 30, "data_nascita_0", DATA, "[DATA_NASCITA_1]"}}},
      {"data di nascita: \u2026\u2026 1/2/1970", {{24, 32, "data_nascita_0", DATA, "[DATA_NASCITA_1]"}}},
      {"data di nascita del figlio 12/03/1970", {{27, 37, "data_nascita_0", DATA, "[DATA_NASCITA_1]"}}},
      {"nascita di Marco \u00e8 stata il 12/03/1970", {{29, 39, "data_nascita_0", DATA, "[DATA_NASCITA_1]"}}},
      {"nascita del figlio" + std::string(20, ' ') + ".\nil 12/03/1970", {}},
  };
  for (const Caso& caso : casi) {
    prova::verifica_piena(caso.testo, find_dati_nascita(caso.testo), caso.attese);
  }
}

TEST(Nascita, DateIngleseDaSole) {
  const std::string testo = "Date of death: 1 March 2001";
  const auto da_sole = find_data_nascita_inglese(testo);
  const auto nel_blocco = find_dati_nascita(testo);
  ASSERT_TRUE(da_sole.has_value() && nel_blocco.has_value());
  EXPECT_EQ(*da_sole, *nel_blocco);
  EXPECT_EQ(da_sole->size(), 1u);
}

// The keywords are looked for sixteen bytes at a time, each with the byte after it: at every place
// around a block's edge and up to the end of the text, in either case, the date and the place are
// found.
TEST(Nascita, ParoleAiBordiDeiBlocchi) {
  for (const std::string_view frase : {"nato a Roma il 3/4/1970", "NATA A Roma IL 3/4/1970"}) {
    for (std::size_t prima = 0; prima <= 40; ++prima) {
      const std::string testo = std::string(prima, 'x') + " " + std::string(frase);
      const std::size_t inizio = prima + 1;
      prova::verifica_piena(testo, find_dati_nascita(testo),
                            {{inizio + 15, inizio + 23, "data_nascita_0", DATA, "[DATA_NASCITA_1]"},
                             {inizio + 7, inizio + 11, "luogo_nascita_0", LUOGO, "[LUOGO_NASCITA_1]"}});
    }
  }
}

// Within a scan the words of the text may rule the English labels out before the text is walked
// for them: the labels with their shortest words, "d.o.b." with "b" inside a word and Italian
// texts that hold "d" and "o" as words come out as they do without the words.
TEST(Nascita, DateIngleseConLeParoleDelTesto) {
  const std::string_view testi[] = {
      "D.O.B. 12/03/1970",
      "d. o. b.: 1970-03-12",
      "d.o.b1970-03-12",
      "dob 3/4/1971, Dob: 4 May 1972",
      "Birthday: 1 March 2001 e birthdate 2/3/2004",
      "Expiry date 01/2030, admission date 1.2.2020, discharge date 3.2.2020",
      "d'accordo o no, a Bari il 1/2/1970",
      "nato il 5/6/1972, data 7/8/1990",
  };
  for (const std::string_view testo : testi) {
    const RisultatoRegola senza_parole = find_dati_nascita(testo);
    const prefiltro::AmbitoIndice ambito(testo);
    const RisultatoRegola con_parole = find_dati_nascita(testo);
    ASSERT_TRUE(senza_parole.has_value() && con_parole.has_value()) << testo;
    EXPECT_EQ(*con_parole, *senza_parole) << testo;
  }
}

TEST(Nascita, NomeDelComune) {
  struct Caso {
    std::string_view luogo;
    std::optional<pattern::Intervallo> nome;
  };
  const Caso casi[] = {
      {"Roma)", pattern::Intervallo{0, 5}},
      {"  Roma  e Lazio", pattern::Intervallo{2, 6}},
      {"Sant'Angelo Lodigiano il 3", pattern::Intervallo{0, 21}},
      {"l' Aquila", std::nullopt},
      {"Il Cairo", std::nullopt},
      {"Roma1", std::nullopt},
      {"...", std::nullopt},
      {"", std::nullopt},
      {" \u00a0 ", std::nullopt},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(nome_del_comune(caso.luogo), caso.nome) << caso.luogo;
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules::nascita
