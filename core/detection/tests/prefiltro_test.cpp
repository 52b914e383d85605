#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "detection/rules/categorie_art9.h"
#include "prefiltro/prefiltro.h"
#include "rules/dati_particolari.h"

namespace mirvessa::detection::prefiltro {
namespace {

// `s` with its ASCII capitals in lower case, byte by byte.
std::string minuscolo(std::string s) {
  for (char& c : s) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  return s;
}

TEST(Prefiltro, CondizioniLetteDalModello) {
  struct Caso {
    std::string_view modello;
    std::string_view condizione;
  };
  const Caso casi[] = {
      // A word after \b or white space is a word beginning; an alternation needs one branch.
      {R"((?i)\b(?:della|nella)\s+comunit[àa]\b)", "(comunit & (della | nella))"},
      {R"(\bcondann(?:a|ano)\b)", "(condanna | condannano)"},
      // Inside a word: found anywhere; a short piece of punctuation too.
      {R"(\w*?(?:password|pwd)\b)", "(*password* | *pwd*)"},
      {R"(\s(?:-u|--user)\s+\S+)", "(*--user* | *-u*)"},
      {R"(\b\d{5}\b)", "\\d"},
      // What can be absent, or a construct the reader does not know, asks for nothing.
      {R"((?:pec)?\s*\w+)", ""},
      {R"((\w+) \1)", ""},
      {R"((?x) a b c)", ""},
      {R"((?i)\b(?:è|era)\s+\w)", ""},
      // A range of letters can be a letter, so the word that follows does not start a word.
      {R"([a-z]+tessera\b)", "*tessera*"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(Prefiltro::di(caso.modello).scritta(), caso.condizione) << caso.modello;
  }
}

TEST(Prefiltro, IndiceDelleParole) {
  struct Caso {
    std::string_view testo;
    std::string_view modello;
    bool puo;
  };
  const Caso casi[] = {
      {"iscritto alla CGIL", R"((?i)\biscritt[oa]\s+alla\s+cgil\b)", true},
      {"iscrizione alla CGIL", R"((?i)\biscritt[oa]\s+alla\s+cgil\b)", false},
      {"la Password: x", R"((?i)\w*?password)", true},
      {"nessuna parola chiave", R"((?i)\w*?password)", false},
      {"senza cifre", R"(\b\d{5}\b)", false},
      {"cifre arabe \u0661\u0662\u0663", R"(\b\d{3}\b)", true},
      // Case variants that match an ASCII letter: the index gives up rather than miss them.
      {"iscri\u017Ftto", R"((?i)\biscritto\b)", true},
      {"\u212Aey", R"((?i)\bkey\b)", true},
      {"\u0130nfarto", R"((?i)\binfarto\b)", true},
  };
  for (const Caso& caso : casi) {
    const IndiceParole indice(caso.testo);
    EXPECT_EQ(Prefiltro::di(caso.modello).puo_combaciare(indice), caso.puo)
        << caso.testo << " / " << caso.modello;
  }
}

// A numeric character beyond ASCII counts as a digit, and a text of other characters beyond ASCII
// (accented letters, quotes and dashes, ideographs) holds none, wherever they stand after a run
// of ASCII.
TEST(Prefiltro, CifreOltreLAscii) {
  struct Caso {
    std::string_view testo;
    bool cifre;
  };
  const Caso casi[] = {
      {"nessuna cifra", false},
      {"anno 2024", true},
      {"citt\u00E0 \u00E8 gi\u00E0", false},
      {"\u201Cvirgolette\u201D \u2014 trattino", false},
      {"\u4E2D\u6587", false},
      {"\u00E0\u0663", true},
      {"metri\u00B2", true},
      {"\u2014\uFF11", true},
      {"capitolo \u216B", true},
  };
  for (const Caso& caso : casi) {
    for (std::size_t prima = 0; prima <= 40; ++prima) {
      const std::string testo = std::string(prima, 'a') + std::string(caso.testo);
      EXPECT_EQ(IndiceParole(testo).ha_cifre(), caso.cifre) << testo;
    }
  }
}

// The parts of a condition are worked out as texts ask for them: one filter asked about texts in
// turn answers each as a filter read anew for it, whatever the earlier texts made it work out.
// The first bytes of long characters are those the text holds, wherever a character stands
// against the blocks of sixteen bytes (also in the bytes after the last whole block), several in
// one block, and one that repeats; a character is then found exactly where the text holds it,
// with the index of the scan built or not.
TEST(Prefiltro, PrimiByteDeiCaratteriLunghi) {
  const std::string_view caratteri[] = {"\u00E0", "\u0130", "\u017F", "\u212A", "\u4E2D", "\U0001F600"};
  const std::string_view cercati[] = {"\u0130", "\u0131", "\u017F", "\u212A", "\u00A0"};
  for (std::size_t prima = 0; prima <= 40; ++prima) {
    for (const std::string_view carattere : caratteri) {
      for (const std::string_view dopo : {"", "x", "\u00E8\u00E8 \u2014 fine del testo"}) {
        const std::string testo = std::string(prima, 'a') + std::string(carattere) + std::string(dopo);
        const IndiceParole indice(testo);
        for (unsigned byte = 0xC0; byte <= 0xFF; ++byte) {
          const bool presente = testo.find(static_cast<char>(byte)) != std::string::npos;
          EXPECT_EQ(indice.ha_primo_byte(static_cast<unsigned char>(byte)), presente) << testo << " " << byte;
        }
        for (const std::string_view cercato : cercati) {
          const bool presente = testo.find(cercato) != std::string::npos;
          EXPECT_EQ(contiene_carattere(testo, cercato), presente) << testo;
          const AmbitoIndice ambito(testo);
          ASSERT_NE(indice_di(testo), nullptr);
          EXPECT_EQ(contiene_carattere(testo, cercato), presente) << testo;
        }
      }
    }
  }
}

// A word is looked up where it follows a digit inside a word of the text, not at a word's start
// nor after a letter.
TEST(Prefiltro, ParolaDopoUnaCifra) {
  struct Caso {
    std::string_view testo;
    bool dopo_una_cifra;
  };
  const Caso casi[] = {
      {"il 2ZIO e", true},    {"x9zio", true},       {"12zio34", true},
      {"zio e 2 zii", false}, {"condizioni", false}, {"2azio", false},
      {"zio2", false},        {"\u212A 2zi", true},  {"", false},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(IndiceParole(caso.testo).ha_dopo_una_cifra("zio"), caso.dopo_una_cifra) << caso.testo;
  }
}

TEST(Prefiltro, ParteDopoParteComeLaCondizioneIntera) {
  const std::string_view modelli[] = {
      R"((?i)\biscritt[oa]\s+al(?:la)?\s+(?:cgil|cisl)\b\s+dal\s+\d{4})",
      R"(\bterapia\s+(?:con|a\s+base\s+di)\s+\w+, dose\b)",
      R"(\bprima\b.*\bseconda\b|\bterza\b)",
  };
  // A text that gets one part further than the ones before it makes the filter read its source
  // again and walk it back to where it stopped.
  const std::string_view testi[] = {
      "nulla da vedere",
      "iscritto",
      "iscritto al",
      "iscritto alla cisl",
      "iscritto alla cisl dal",
      "prima",
      "prima e seconda volta",
      "terapia con",
      "iscritto alla CGIL dal 1990",
      "iscritta al sindacato",
      "iscritto alla cisl, dal",
      "terapia con farmaci, dose alta",
      "terapia a base di erbe",
      "prima e seconda",
      "la terza",
      "iscritto al CISL dal 12",
  };
  for (const std::string_view modello : modelli) {
    const Prefiltro condiviso = Prefiltro::di(modello);
    for (const std::string_view testo : testi) {
      const IndiceParole indice(testo);
      const Prefiltro intero = Prefiltro::di(modello);
      const std::string condizione = intero.scritta();  // worked out in full before the text
      EXPECT_EQ(condiviso.puo_combaciare(indice), intero.puo_combaciare(indice))
          << modello << " / " << testo << " / " << condizione;
    }
    EXPECT_EQ(condiviso.scritta(), Prefiltro::di(modello).scritta()) << modello;
  }
}

// Every table pattern that matches a text must be let through for it.
TEST(Prefiltro, MaiEscludeUnModelloCheCombacia) {
  std::vector<std::string> testi = {
      "Il paziente è affetto da depressione maggiore e iscritto al Partito Democratico.",
      "di religione musulmana, frequenta la moschea; tesserato FP-CGIL Scuola",
      "Diagnosi: gastroenterite acuta. Allergia: penicillina. HbA1c 7,2% il 3/4.",
      "orientamento sessuale: bisessuale\nOrigine etnica: di origine marocchina",
      "member of the Labour Party; released from prison after a 2-year sentence for theft",
      "invalidità civile al 100%, legge 104 art. 33 - permessi",
  };
  for (const char* nome : {"lettera_completa.txt", "prosa_lunga.txt"}) {
    std::ifstream file(std::string(MIRVESSA_TEST_DATA_DIR) + "/" + nome);
    testi.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::vector<const pattern::Pattern*> modelli;
  for (const auto& v : rules::categorie_art9::lessico()) modelli.push_back(&v.espressione);
  for (const auto& v : rules::categorie_art9::etichettate()) modelli.push_back(&v.espressione);
  for (const auto& v : rules::dati_particolari::etichettati()) modelli.push_back(&v.espressione);
  for (const auto& v : rules::dati_particolari::forme_cliniche()) modelli.push_back(&v);
  std::size_t combacianti = 0;
  for (const std::string& testo : testi) {
    const IndiceParole indice(testo);
    for (const pattern::Pattern* modello : modelli) {
      auto trovate = modello->tutte(testo);
      ASSERT_TRUE(trovate.has_value());
      if (trovate->empty()) continue;
      ++combacianti;
      EXPECT_TRUE(prefiltro_di(*modello).puo_combaciare(indice)) << modello->sorgente();
    }
  }
  EXPECT_GT(combacianti, 3U);
}

// Thousands of distinct words, in both cases, each met twice: every one stays in the index as the
// table of words grows, and the second meeting adds none.
TEST(Prefiltro, IndiceConMolteParole) {
  std::string testo;
  std::vector<std::string> parole;
  for (int numero = 0; numero < 5000; ++numero)
    parole.push_back(fmt::format("Parola{}x", numero * 7919 % 100003));
  for (const std::string& parola : parole) testo += parola + " ";
  for (const std::string& parola : parole) testo += "<" + parola.substr(1) + "P>";
  const IndiceParole indice(testo);
  for (const std::string& parola : parole) {
    std::string minuscola = parola;
    minuscola[0] = 'p';
    ASSERT_TRUE(indice.contiene(minuscola)) << minuscola;
    ASSERT_TRUE(indice.ha_parola_che_inizia(minuscola)) << minuscola;
    ASSERT_TRUE(indice.contiene(minuscola.substr(1) + "p")) << minuscola;
  }
  EXPECT_FALSE(indice.contiene("parola100003x"));
  EXPECT_FALSE(indice.ha_parola_che_inizia("parolb"));
}

// Words of every length around those the index reads at once (eight, sixteen and sixty-four
// bytes), at every place around a block edge, up to the end of the text or before another word:
// each is found whole, neither cut nor joined to what follows.
TEST(Prefiltro, IndiceAiBordiDeiBlocchi) {
  const std::string_view lettere = "aB3cD9eFgH0iJkLm7NoPqRsTuVwXy";  // no "z"
  for (const std::size_t lunghezza : {1, 2, 7, 8, 9, 15, 16, 17, 24, 63, 64, 65, 130}) {
    std::string parola;
    for (std::size_t i = 0; i < lunghezza; ++i) parola += lettere[(i * 7 + lunghezza) % lettere.size()];
    const std::string cercata = minuscolo(parola);
    for (std::size_t prima = 0; prima <= 140; ++prima) {
      for (const std::string_view dopo : {"", " Zz", "\u00E8zz"}) {
        const std::string testo = std::string(prima, '.') + parola + std::string(dopo);
        const IndiceParole indice(testo);
        ASSERT_TRUE(indice.ha_parola_che_inizia(cercata)) << testo;
        ASSERT_FALSE(indice.ha_parola_che_inizia(cercata + "z")) << testo;
        ASSERT_TRUE(indice.contiene(cercata)) << testo;
        ASSERT_FALSE(indice.contiene(cercata + "z")) << testo;
        ASSERT_EQ(indice.ha_parola_che_inizia("zz"), !dopo.empty()) << testo;
      }
    }
  }
}

// Long words that share their first sixteen bytes or more, or are the beginning of another, in
// both cases: each is kept, and the words stay in order for the search among them.
TEST(Prefiltro, IndiceConParoleLungheSimili) {
  const std::string radice = "Precipitevolissimevolmente";
  std::string testo;
  std::vector<std::string> parole;
  for (std::size_t taglio = 14; taglio <= radice.size(); ++taglio) {
    for (const std::string_view coda : {"", "a", "B", "0", "zz", "Aa1"}) {
      parole.push_back(radice.substr(0, taglio) + std::string(coda));
    }
  }
  for (auto parola = parole.rbegin(); parola != parole.rend(); ++parola) testo += *parola + ", ";
  const IndiceParole indice(testo);
  for (const std::string& parola : parole) {
    const std::string minuscola = minuscolo(parola);
    ASSERT_TRUE(indice.ha_parola_che_inizia(minuscola)) << minuscola;
    ASSERT_FALSE(indice.ha_parola_che_inizia(minuscola + "q")) << minuscola;
  }
}

// The index reads the words and infixes straight from the text: it answers as a search in a copy
// of the text lower-cased byte by byte would, on random texts of mixed case, punctuation and
// multibyte characters, for infixes that are words, hold punctuation or upper-case letters.
TEST(Prefiltro, IndiceComeLaCopiaInMinuscolo) {
  const std::string_view pezzi[] = {"a", "B", "c",      "D",      "1",  " ",  ".", ",",
                                    "@", "-", "\u00E8", "\u00C8", "\n", "ab", "AB"};
  const std::string_view infissi[] = {"ab", "a.b", "b c", "@d", ".", "-1", "A.b", "c,", "\u00E8a", "b@",
                                      "ab ab", "1 a", "abc", "cab", "d1a", "abab", "bcd1", "1d1",
                                      // Runs of a word inside, after, between and before punctuation.
                                      "-ab", "b.", ".ab.", "a b c", "1-ab", "\u00E8ab\u00E8", "c.d1 a"};
  std::mt19937 caso(884);
  for (int giro = 0; giro < 2000; ++giro) {
    std::string testo;
    const std::size_t quanti = caso() % 40;
    for (std::size_t i = 0; i < quanti; ++i) testo += pezzi[caso() % std::size(pezzi)];
    const std::string copia = minuscolo(testo);
    const IndiceParole indice(testo);
    for (const std::string_view infisso : infissi) {
      ASSERT_EQ(indice.contiene(infisso), copia.find(infisso) != std::string::npos)
          << testo << " / " << infisso;
    }
    for (const std::string_view inizio : {"a", "ab", "b", "bc", "d1", "1"}) {
      bool atteso = false;
      for (std::size_t pos = 0; pos < copia.size(); ++pos) {
        const bool dopo_una_parola =
            pos > 0 && (std::isalnum(static_cast<unsigned char>(copia[pos - 1])) != 0);
        if (!dopo_una_parola && copia.compare(pos, inizio.size(), inizio) == 0) atteso = true;
      }
      ASSERT_EQ(indice.ha_parola_che_inizia(inizio), atteso) << testo << " / " << inizio;
    }
  }
}

TEST(Prefiltro, AmbitoCondivideLIndiceSoloPerLoStessoTesto) {
  const std::string testo = "parola chiave";
  const std::string altro = testo;
  const AmbitoIndice ambito(testo);
  const auto primo = indice_di(testo);
  EXPECT_EQ(primo, indice_di(testo));
  // Same bytes elsewhere, or a part of the text: an index that rules nothing out.
  EXPECT_NE(primo, indice_di(altro));
  EXPECT_TRUE(indice_di(std::string_view(testo).substr(0, 6))->ha_parola_che_inizia("zzz"));
  EXPECT_FALSE(primo->ha_parola_che_inizia("zzz"));
}

// The scope's own index only for the scope's very text, while the scope is the innermost one alive.
TEST(Prefiltro, IndiceDellAmbitoSoloPerIlSuoTesto) {
  const std::string testo = "parola chiave";
  const std::string altro = testo;
  EXPECT_EQ(indice_dell_ambito(testo), nullptr);
  {
    const AmbitoIndice ambito(testo);
    const auto indice = indice_dell_ambito(testo);
    ASSERT_NE(indice, nullptr);
    EXPECT_EQ(indice, indice_di(testo));
    const std::string_view vista(testo);
    for (const std::string_view diverso : {std::string_view(altro), vista.substr(1), vista.substr(0, 6)}) {
      EXPECT_EQ(indice_dell_ambito(diverso), nullptr) << diverso;
    }
    {
      const AmbitoIndice interno(altro);
      EXPECT_EQ(indice_dell_ambito(testo), nullptr);
      EXPECT_NE(indice_dell_ambito(altro), nullptr);
    }
    EXPECT_EQ(indice_dell_ambito(testo), indice);
  }
  EXPECT_EQ(indice_dell_ambito(testo), nullptr);
}

}  // namespace
}  // namespace mirvessa::detection::prefiltro
