/*
 * Drives the name recognition session, the one-shot recognition and the reader of answer lines.
 * The process tests set up a fake recogniser in a chosen mode, send texts, and then compare the
 * result with the fake's log of starts and requests, which shows whether a process was reused,
 * replaced or stopped. Failures come back inside the result as a DetectionError and are compared
 * whole, message included. The fake is built before the request that starts the process, and a
 * change of mode is made before the next start. The last tests need no process and hold the line
 * reader to the generic JSON reader.
 */
#include "detection/sessione_ner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "riconoscitore_finto.h"

namespace mirvessa::detection {
namespace {

using namespace std::chrono_literals;
using prova::PYTHON;
using prova::RiconoscitoreFinto;
using prova::SCRIPT_FINTO;

// Short enough to keep the timeout tests quick. It is under one second, which is why the start
// message that reports whole seconds says 0.
constexpr auto LIMITE_BREVE = 400ms;

// The ten second defaults are wide, so a timeout is expected just where a test passes a shorter
// value. The request limit comes first: sessione_finta(LIMITE_BREVE) shortens that one and leaves
// the start its ten seconds, so a slow interpreter does not spoil the test.
SessioneNer sessione_finta(std::chrono::nanoseconds limite = 10s, std::chrono::nanoseconds avvio = 10s) {
  return SessioneNer(PYTHON, SCRIPT_FINTO, "xx_ent_wiki_sm", limite, avvio);
}

// The ASSERT stops this helper before error() is read on a successful result. It returns from the
// helper alone, so the calling test goes on with its later checks.
void atteso_errore(const RisultatoNer& esito, const DetectionError& errore) {
  ASSERT_FALSE(esito.has_value()) << "trovate: " << esito->size();
  EXPECT_EQ(esito.error(), errore) << esito.error().debug();
}

TEST(SessioneNer, UnProcessoPerTutteLeRichieste) {
  RiconoscitoreFinto finto;
  SessioneNer sessione = sessione_finta();
  for (int i = 0; i < 3; ++i) {
    const RisultatoNer trovate = sessione.analizza("nessun nome qui");
    ASSERT_TRUE(trovate.has_value()) << trovate.error().debug();
    EXPECT_TRUE(trovate->empty());
  }
  const RisultatoNer trovate = sessione.analizza("Città: Roma è bella, Lucia Ferrari");
  ASSERT_TRUE(trovate.has_value()) << trovate.error().debug();
  ASSERT_EQ(trovate->size(), 2u);
  EXPECT_EQ((*trovate)[0].original_value, "Roma");
  // Positions count bytes: "Città: " has seven characters, but "à" takes two bytes, so "Roma"
  // starts at 8.
  EXPECT_EQ((*trovate)[0].start, 8u);
  EXPECT_EQ((*trovate)[0].id, "ner_CITTA_0");
  EXPECT_EQ((*trovate)[1].original_value, "Lucia Ferrari");
  // The number in the id runs through the whole answer and not per category, so the first person
  // gets 1 after the city's 0.
  EXPECT_EQ((*trovate)[1].id, "ner_PERSONA_1");
  // Three requests without names and one with two names make four requests on a single start.
  EXPECT_EQ(finto.avvii().size(), 1u);
  EXPECT_EQ(finto.richieste(), 4u);
}

TEST(SessioneNer, AvvioFallito) {
  struct Caso {
    std::string modo;
    std::string interprete;
    std::string testo;
    std::chrono::milliseconds limite_avvio;
  };
  // The rows cover a recogniser that reports a failure, one that ends during the start, one that
  // exceeds the start limit and an interpreter that does not exist. The last must report the
  // system's own text.
  const Caso casi[] = {
      {"non_pronto", PYTHON, "modello mancante", 10s},
      {"errore_avvio", PYTHON, "il riconoscitore è terminato durante l'avvio", 10s},
      {"mai_pronto", PYTHON, "il riconoscitore non è pronto dopo 0 secondi", LIMITE_BREVE},
      {"", "/percorso/inesistente/python3", "file o cartella inesistente", 10s},
  };
  for (const Caso& caso : casi) {
    RiconoscitoreFinto finto(caso.modo);
    SessioneNer sessione(caso.interprete, SCRIPT_FINTO, "xx_ent_wiki_sm", 10s, caso.limite_avvio);
    atteso_errore(sessione.analizza("Roma"), DetectionError::process_spawn_failed(caso.testo));
    // A failed start leaves no process: the next request starts a new one.
    atteso_errore(sessione.analizza("Roma"), DetectionError::process_spawn_failed(caso.testo));
    const std::vector<pid_t> avvii = finto.avvii();
    // A recogniser stopped for not being ready may not have got as far as its log.
    if (caso.modo != "mai_pronto") {
      // Two requests mean two starts in the log. The missing interpreter runs nothing, so its row
      // expects none.
      EXPECT_EQ(avvii.size(), caso.interprete == PYTHON ? 2u : 0u) << caso.modo;
    }
    // Every start that was logged must be gone, also in the row whose count is not checked.
    for (pid_t pid : avvii) EXPECT_FALSE(prova::esiste(pid)) << caso.modo;
  }
}

TEST(SessioneNer, RisposteSbagliateTengonoIlProcesso) {
  struct Caso {
    std::string modo;
    DetectionError errore;
  };
  // These answers are wrong but arrive whole, so the connection is still usable. The session
  // reports the error and keeps its process, which the single start after two requests proves.
  const Caso casi[] = {
      {"errore", DetectionError::sidecar_error("e")},
      {"entrambi", DetectionError::sidecar_error("e")},
      {"nessuno", DetectionError::invalid_output("risposta senza campo 'entita' né 'error'")},
      {"chiavi_ripetute", DetectionError::invalid_output("duplicate field `entita` at line 1 column 24")},
  };
  for (const Caso& caso : casi) {
    RiconoscitoreFinto finto(caso.modo);
    SessioneNer sessione = sessione_finta();
    atteso_errore(sessione.analizza("Roma"), caso.errore);
    atteso_errore(sessione.analizza("Roma"), caso.errore);
    EXPECT_EQ(finto.avvii().size(), 1u) << caso.modo;
  }
}

TEST(SessioneNer, ConnessionePersaRiprovataUnaVolta) {
  RiconoscitoreFinto finto("esce_dopo_uno");
  SessioneNer sessione = sessione_finta();
  // The mode ends the process after one answer, so the second and third calls each find the
  // connection lost. The caller must see plain successes all the same.
  for (int i = 0; i < 3; ++i) {
    const RisultatoNer trovate = sessione.analizza("Roma");
    ASSERT_TRUE(trovate.has_value()) << trovate.error().debug();
    EXPECT_EQ(trovate->size(), 1u);
  }
  // Each of the three texts needed its own process, and each was counted once by the fake.
  EXPECT_EQ(finto.avvii().size(), 3u);
  EXPECT_EQ(finto.richieste(), 3u);
}

TEST(SessioneNer, RispostaInRitardoFermaIlProcesso) {
  RiconoscitoreFinto finto("lento", "3");
  SessioneNer sessione = sessione_finta(LIMITE_BREVE);
  // After a timeout the process has to go: if it stayed, its late answer could be read as the
  // answer to the next request.
  atteso_errore(sessione.analizza("Roma"), DetectionError::timeout());
  ASSERT_EQ(finto.avvii().size(), 1u);
  EXPECT_FALSE(prova::esiste(finto.avvii()[0]));

  // The next request starts a second process in the plain mode. Its answer must be about "Milano",
  // which a leftover answer for "Roma" would not be.
  finto.imposta_modo("");
  const RisultatoNer trovate = sessione.analizza("Milano");
  ASSERT_TRUE(trovate.has_value()) << trovate.error().debug();
  ASSERT_EQ(trovate->size(), 1u);
  EXPECT_EQ((*trovate)[0].original_value, "Milano");
  EXPECT_EQ(finto.avvii().size(), 2u);
}

TEST(SessioneNer, RichiestaGrandeMaiLettaScadeNelLimite) {
  RiconoscitoreFinto finto("non_legge", "3");
  SessioneNer sessione = sessione_finta(LIMITE_BREVE);
  // 1,048,576 bytes are far more than a pipe holds, so the write cannot finish while the process
  // reads nothing.
  const std::string testo(1 << 20, 'a');
  const auto inizio = std::chrono::steady_clock::now();
  atteso_errore(sessione.analizza(testo), DetectionError::timeout());
  // The limit runs from the end of the start; a blocked write would have hung here.
  EXPECT_LT(std::chrono::steady_clock::now() - inizio, 10s);
  ASSERT_EQ(finto.avvii().size(), 1u);
  EXPECT_FALSE(prova::esiste(finto.avvii()[0]));
}

TEST(SessioneNer, RigaInPiuScartataPrimaDellaRichiesta) {
  RiconoscitoreFinto finto("righe_extra");
  SessioneNer sessione = sessione_finta();
  struct Caso {
    std::string testo;
    std::vector<std::string> nomi;
  };
  // The names differ from text to text, so an answer shifted by one request would show up as the
  // names of the text before.
  const Caso casi[] = {
      {"Mario Rossi", {"Mario Rossi"}},
      {"Lucia Ferrari abita a Roma", {"Lucia Ferrari", "Roma"}},
      {"Banca Etica di Milano", {"Banca Etica", "Milano"}},
  };
  // The capture spans all three requests, and the expected output is a single line that counts one
  // discarded row, so the note must not come back with each request.
  testing::internal::CaptureStderr();
  for (const Caso& caso : casi) {
    const RisultatoNer trovate = sessione.analizza(caso.testo);
    ASSERT_TRUE(trovate.has_value()) << trovate.error().debug();
    std::vector<std::string> nomi;
    for (const DetectedEntity& e : *trovate) nomi.push_back(e.original_value);
    EXPECT_EQ(nomi, caso.nomi) << caso.testo;
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "riconoscitore nomi: righe inattese scartate prima della richiesta: 1\n");
  EXPECT_EQ(finto.avvii().size(), 1u);
}

TEST(SessioneNer, PosizioniIncoerentiScartate) {
  RiconoscitoreFinto finto("offset_errati");
  SessioneNer sessione = sessione_finta();
  testing::internal::CaptureStderr();
  const RisultatoNer trovate = sessione.analizza("Roma è bella");
  // Taken before the first ASSERT, so the capture is closed even when the test ends early.
  const std::string diagnostica = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(trovate.has_value()) << trovate.error().debug();
  ASSERT_EQ(trovate->size(), 1u);
  // The surviving entity is numbered 0, so the discarded ones use up no number.
  EXPECT_EQ((*trovate)[0].id, "ner_CITTA_0");
  EXPECT_EQ((*trovate)[0].start, 0u);
  EXPECT_EQ((*trovate)[0].end, 4u);
  std::size_t righe = 0;
  // Counts the occurrences by searching again from one byte past the last match, until find
  // reports npos.
  for (std::size_t pos = diagnostica.find("entità scartata"); pos != std::string::npos;
       pos = diagnostica.find("entità scartata", pos + 1)) {
    ++righe;
  }
  EXPECT_EQ(righe, 4u) << diagnostica;
  // As many line breaks as discarded entities: one line for each, and nothing else written.
  EXPECT_EQ(std::count(diagnostica.begin(), diagnostica.end(), '\n'), 4);
  // Diagnostics may say that an entity was discarded but must not show its text, since the
  // recognised names are personal data.
  EXPECT_EQ(diagnostica.find("Roma"), std::string::npos);
  EXPECT_EQ(diagnostica.find("Milano"), std::string::npos);
}

TEST(SessioneNer, FermaNonLasciaProcessi) {
  RiconoscitoreFinto finto;
  SessioneNer sessione = sessione_finta();
  ASSERT_TRUE(sessione.analizza("Roma").has_value());
  // The process must be gone by the time ferma returns, as the check below does not wait.
  sessione.ferma();
  ASSERT_EQ(finto.avvii().size(), 1u);
  EXPECT_FALSE(prova::esiste(finto.avvii()[0]));
}

TEST(RiconoscimentoUnaVolta, UscitaInterpretata) {
  struct Caso {
    std::string modo;
    DetectionError errore;
    std::chrono::milliseconds limite;
  };
  // The first four rows get an answer that cannot be used, each with its own error, and the wide
  // limit keeps them clear of a timeout. The last two must run into their limit of 600 ms.
  const Caso casi[] = {
      {"vuoto", DetectionError::invalid_output("Output vuoto dal sidecar"), 10s},
      {"numero", DetectionError::invalid_output("JSON non valido: 42"), 10s},
      {"errore", DetectionError::sidecar_error("boom"), 10s},
      {"ciao", DetectionError::invalid_output("Output non JSON riconoscibile"), 10s},
      {"lento", DetectionError::timeout(), 600ms},
      {"non_legge", DetectionError::timeout(), 600ms},
  };
  // 200,000 bytes exceed the usual pipe buffer of 64 KB on Linux, so a process that does not read
  // leaves the writer with bytes it cannot hand over.
  const std::string testo(200000, 'a');
  for (const Caso& caso : casi) {
    RiconoscitoreFinto finto(caso.modo, "3");
    const auto inizio = std::chrono::steady_clock::now();
    atteso_errore(scan_generic_ner_with_timeout(testo, PYTHON, SCRIPT_FINTO, "xx_ent_wiki_sm", caso.limite),
                  caso.errore);
    // The half second above the limit leaves room to stop the process: a row with 600 ms must be
    // back within 1.1 s.
    EXPECT_LT(std::chrono::steady_clock::now() - inizio, caso.limite + 500ms) << caso.modo;
    for (pid_t pid : finto.avvii()) EXPECT_FALSE(prova::esiste(pid)) << caso.modo;
  }
  // The interpreter is missing, so the start itself fails, with the same text that the session
  // gives.
  atteso_errore(scan_generic_ner_with_timeout("Roma", "/percorso/inesistente", "", "xx_ent_wiki_sm"),
                DetectionError::process_spawn_failed("file o cartella inesistente"));
}

TEST(RiconoscimentoUnaVolta, UscitaPiuGrandeDelBufferDelTubo) {
  RiconoscitoreFinto finto;
  std::string testo;
  // Five bytes a turn make 15,000 bytes, and the last "Roma" starts at 5 * 2999 = 14995. The
  // answer has to be read while the process still writes, or the two would wait for each other.
  for (int i = 0; i < 3000; ++i) testo += "Roma ";
  const RisultatoNer trovate =
      scan_generic_ner_with_timeout(testo, PYTHON, SCRIPT_FINTO, "xx_ent_wiki_sm", 10s);
  ASSERT_TRUE(trovate.has_value()) << trovate.error().debug();
  // About 190 KB of answer, three times a pipe's buffer.
  ASSERT_EQ(trovate->size(), 3000u);
  EXPECT_EQ(trovate->back().start, 5u * 2999);
  EXPECT_EQ(trovate->back().id, "ner_CITTA_2999");
}

TEST(Risposta, Lettura) {
  // An unknown key is skipped with its whole value, and an absent one leaves its field empty.
  auto pronta = leggi_risposta(R"({"pronto":true,"altro":[1,2]})");
  ASSERT_TRUE(pronta.has_value());
  EXPECT_TRUE(pronta->pronto);
  EXPECT_FALSE(pronta->entita.has_value());
  // A null reads like an absent key, so neither field is set and the line is still valid.
  auto nulli = leggi_risposta(R"({"entita":null,"error":null})");
  ASSERT_TRUE(nulli.has_value());
  EXPECT_FALSE(nulli->entita || nulli->error);
  // An entity without its end, a string in place of a bool and an array at the top are errors, not
  // defaults.
  EXPECT_FALSE(leggi_risposta(R"({"entita":[{"text":"Roma","label":"LOC","start":0}]})").has_value());
  EXPECT_FALSE(leggi_risposta(R"({"pronto":"si"})").has_value());
  EXPECT_FALSE(leggi_risposta("[true]").has_value());
}

// The answer lines of the shipped recogniser are read without the tree: every line reads as the
// generic reader reads it, in that form or near it.
TEST(Risposta, ComeIlLettoreGenerico) {
  // The first rows have the plain form, the others depart from it in one point: an escape, a sign,
  // a leading zero, a fraction, a number too large for 64 bits, another key order, a blank, a cut
  // line, a raw tab, a byte that is no UTF-8 or a repeated key. A new shortcut in the reader needs
  // its own row here.
  const std::string_view righe[] = {
      R"({"entita":[]})",
      R"({"entita":[{"text":"Mario Rossi","label":"PER","start":0,"end":11}]})",
      R"({"entita":[{"text":"Anna\tNeri \"la\" \\ \/","label":"PER","start":3,"end":20},{"text":"Roma","label":"LOC","start":30,"end":34}]})",
      R"({"entita":[{"text":"Città Nicolò","label":"LOC","start":0,"end":999999999999999999}]})",
      R"({"entita":[{"text":"\u00e8 Rossi","label":"PER","start":0,"end":9}]})",
      R"({"entita":[{"text":"Rossi","label":"PER","start":-1,"end":5}]})",
      R"({"entita":[{"text":"Rossi","label":"PER","start":01,"end":5}]})",
      R"({"entita":[{"text":"Rossi","label":"PER","start":1.0,"end":5}]})",
      R"({"entita":[{"text":"Rossi","label":"PER","start":0,"end":99999999999999999999}]})",
      R"({"entita":[{"text":"Rossi","label":"PER","start":0,"end":5,"altro":1}]})",
      R"({"entita":[{"label":"PER","text":"Rossi","start":0,"end":5}]})",
      R"({"entita":[{"text":"Rossi","label":"PER","start":0,"end":5}],"error":"x"})",
      R"({"entita":[{"text":"Rossi","label":"PER","start":0,"end":5}]} )",
      R"({"entita": [{"text":"Rossi","label":"PER","start":0,"end":5}]})",
      R"({"entita":[{"text":"Rossi","label":"PER","start":0,"end":5},]})",
      R"({"entita":[{"text":"Rossi","label":"PER","start":0,"end":5})",
      R"({"entita":[{"text":"Ros)",
      R"({"entita":[{"text":"Ros\x","label":"PER","start":0,"end":5}]})",
      "{\"entita\":[{\"text\":\"Ro\tssi\",\"label\":\"PER\",\"start\":0,\"end\":5}]}",
      "{\"entita\":[{\"text\":\"Ro\xffssi\",\"label\":\"PER\",\"start\":0,\"end\":5}]}",
      R"({"error":"riconoscitore guasto"})",
      R"({"entita":[{"text":"Rossi","label":"PER","start":0,"end":5}],"entita":[]})",
  };
  for (const std::string_view riga : righe) {
    const auto letta = leggi_risposta(riga);
    const auto generica = json::leggi_testo<Risposta>(riga);
    // Stops at the first disagreement, since the lines below read both results in the same way.
    ASSERT_EQ(letta.has_value(), generica.has_value()) << riga;
    if (!letta) {
      // The error text must match too, so a caller cannot tell which reader refused the line.
      EXPECT_EQ(letta.error().testo(), generica.error().testo()) << riga;
      continue;
    }
    EXPECT_EQ(letta->pronto, generica->pronto) << riga;
    EXPECT_EQ(letta->entita, generica->entita) << riga;
    EXPECT_EQ(letta->error, generica->error) << riga;
  }
}

}  // namespace
}  // namespace mirvessa::detection
