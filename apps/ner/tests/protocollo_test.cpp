// Requests as the program reads them, hostile ones included: every line gets one answer line,
// entities or the protocol's error form.
#include <gtest/gtest.h>

#include <string>

#include "detection/sessione_ner.h"
#include "ner/lessico.h"
#include "ner/protocollo.h"
#include "ner/riconoscitore.h"
#include "shared_types/json.h"

namespace mirvessa::ner {
namespace {

const Lessico& lessico() {
  static const Lessico LESSICO = *Lessico::carica(MIRVESSA_NER_DATI);
  return LESSICO;
}

// Whole copies of `pezzo` until the text has at least `byte` bytes, so it can run over by less
// than one copy: "Rossi " with 10 gives 12 bytes. `pezzo` must not be empty, or the loop never
// ends.
std::string ripeti(std::string_view pezzo, std::size_t byte) {
  std::string testo;
  testo.reserve(byte + pezzo.size());
  while (testo.size() < byte) testo.append(pezzo);
  return testo;
}

std::string richiesta(std::string_view testo) {
  return json::scrivi(json::Ordinato{{"testo", std::string(testo)}});
}

TEST(Protocollo, RigheDiRichiesta) {
  struct Caso {
    std::string riga;
    // Only a prefix, so that a case can leave out the detail that follows "richiesta non valida:
    // ".
    std::string inizio_risposta;  // the answer starts with this
  };
  // Offsets count bytes and the end is exclusive: "Ho parlato con " takes 15 and the name 13,
  // hence 15 and 28. An unknown field is ignored, while a repeated or non-string "testo" is
  // refused.
  const Caso casi[] = {
      {R"({"testo":"Ho parlato con Lucia Ferrari."})",
       R"({"entita":[{"text":"Lucia Ferrari","label":"PER","start":15,"end":28}]})"},
      {R"({"testo":""})", R"({"entita":[]})"},
      {R"({"testo":"x","altro":1})", R"({"entita":[]})"},
      {"non è JSON", R"({"error":"richiesta non valida: )"},
      {R"(["testo"])", R"({"error":"richiesta non valida: non è un oggetto JSON"})"},
      {R"({"text":"Mario Rossi"})", R"({"error":"richiesta senza campo 'testo'"})"},
      {R"({"testo":12})", R"({"error":"richiesta non valida: il campo 'testo' non è una stringa"})"},
      {R"({"testo":"a","testo":"b"})", R"({"error":"richiesta non valida: campo 'testo' ripetuto"})"},
      {"{\"testo\":\"Mario \xC3\x28 Rossi\"}", R"({"error":"richiesta non valida: )"},
      {"{\"testo\":\"\xFF\xFE\"}", R"({"error":"richiesta non valida: )"},
      {"", R"({"error":"richiesta non valida: )"},
  };
  for (const Caso& caso : casi) {
    const std::string risposta = rispondi(lessico(), caso.riga);
    EXPECT_TRUE(risposta.starts_with(caso.inizio_risposta)) << caso.riga << " -> " << risposta;
    EXPECT_EQ(risposta.find('\n'), std::string::npos);
  }
}

// Here the input is the bare text, not a JSON request, and the answer is a bare array without the
// "entita" key. The error gives the byte where the bad sequence starts: 0, the \xC3 that \x28
// cannot continue.
TEST(Protocollo, FormaAUnaVolta) {
  EXPECT_EQ(rispondi_una_volta(lessico(), "Caro Marco"),
            R"([{"text":"Marco","label":"PER","start":5,"end":10}])");
  EXPECT_EQ(rispondi_una_volta(lessico(), "\xC3\x28"), R"j({"error":"testo non in UTF-8 (byte 0)"})j");
}

// Big hostile texts through the program itself, within the session's time limit.
TEST(Protocollo, TestiOstiliAlProgramma) {
  struct Caso {
    std::string testo;
    bool trova_persone;
  };
  const Caso casi[] = {
      {ripeti("parola ", 10u << 20), false},
      {ripeti("MARIO ROSSI VIA ROMA ", 1u << 20), false},
      {ripeti("Rossi ", 10u << 20), false},
      {ripeti("Gentile Mario Rossi. ", 2u << 20), true},
  };
  detection::SessioneNer sessione(MIRVESSA_NER_ESEGUIBILE, "", "xx_ent_wiki_sm");
  for (const Caso& caso : casi) {
    auto trovate = sessione.analizza(caso.testo);
    // An empty list of findings still passes here; only a failed reading stops the test. The next
    // check tells the two kinds of text apart.
    ASSERT_TRUE(trovate) << caso.testo.substr(0, 40);
    EXPECT_EQ(!trovate->empty(), caso.trova_persone) << caso.testo.substr(0, 40);
  }
}

TEST(Protocollo, TroppiNomiDannoUnErrore) {
  // "Mario. " is 7 bytes, so this length gives exactly MASSIMO_ENTITA + 1 copies, one name over
  // the limit. The full stop keeps each name apart from the next. The answer must be an error, not
  // a shortened list.
  const std::string testo = ripeti("Mario. ", (MASSIMO_ENTITA + 1) * 7);
  const std::string risposta = rispondi(lessico(), richiesta(testo));
  EXPECT_TRUE(risposta.starts_with(R"({"error":"il testo contiene più di)")) << risposta.substr(0, 80);
}

}  // namespace
}  // namespace mirvessa::ner
