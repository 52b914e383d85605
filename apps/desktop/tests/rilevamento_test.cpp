/*
 * Runs entity detection from the text given to the desktop command to the JSON it answers with,
 * using a temporary data folder and a fake name recogniser that a test switches on when it needs
 * one. Findings are gathered in stages: those of the rules come first, later stages add what does
 * not overlap a kept finding, and propagated names close the list. The coverage returned with a
 * scan then feeds the freshness check, which compares it with the present text, dictionaries and
 * vocabulary. Environment variables, vocabulary file and active dictionaries are read at scan
 * time, so a test sets them before the scan they are to affect.
 */
#include "desktop/rilevamento.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "argomenti_prova.h"
#include "desktop/dispatcher.h"
#include "detection/da_tabella.h"
#include "detection/propagazione.h"
#include "documents/documento.h"
#include "pacchetti_di_prova.h"
#include "riconoscitore_finto.h"
#include "storage/preferenze.h"
#include "vocabolario_prova.h"

namespace mirvessa::desktop {
namespace {

using namespace std::chrono_literals;
using detection::prova::PYTHON;
using detection::prova::RiconoscitoreFinto;
using detection::prova::SCRIPT_FINTO;
using dictionaries::prova::caricato_di_prova;
using prova::voce;

// The prefix "Codice fiscale: " takes 16 bytes and the code another 16, so the rules' finding
// spans 16 to 32, end excluded. The tests below rely on these offsets.
constexpr std::string_view CF = "Codice fiscale: RSSMRA85T10A562S";
constexpr std::string_view AVVISO_ASSENTE =
    "Il riconoscimento dei nomi non è presente in questa installazione. L'analisi è incompleta: i nomi di "
    "persona non sono stati cercati.";

using prova::argomenti;

// Gives each test its own data folder and application. Member order matters: the folder and the
// key store inside dati_ must exist before applicazione_ and outlive it, and dispatcher_ is built
// from both applicazione_ and runtime_.
class Rilevamento : public testing::Test {
 protected:
  static constexpr const char* VARIABILI[] = {"MIRVESSA_NER_PYTHON", "MIRVESSA_NER_SCRIPT",
                                              "MIRVESSA_DEV_NER_MODEL"};
  // Clears values inherited from the shell, which could otherwise start a real recogniser in tests
  // that expect none. This runs after applicazione_ has been constructed.
  void SetUp() override {
    for (const char* nome : VARIABILI) ::unsetenv(nome);
  }
  // Stops the recogniser while the application still exists, then clears the variables so that the
  // next test in the same process does not inherit them.
  void TearDown() override {
    applicazione_.stato_ner().ferma();
    for (const char* nome : VARIABILI) ::unsetenv(nome);
  }

  // Takes effect at the next detection, even when the same application has already scanned without
  // a recogniser; RiconoscitoreDiProva depends on this to get both results from one fixture.
  void usa_riconoscitore_finto() {
    ::setenv("MIRVESSA_NER_PYTHON", PYTHON.c_str(), 1);
    ::setenv("MIRVESSA_NER_SCRIPT", SCRIPT_FINTO.c_str(), 1);
  }

  // Writes with the application's own path and key, so the next scan reads this vocabulary back
  // from disk. A failed ASSERT leaves this helper but not the calling test, which would go on with
  // the earlier file.
  void salva_vocabolario(const Vocabolario& vocabolario) {
    ASSERT_TRUE(storage::preferenze::salva_json(*applicazione_.storage().vocabulary_path(),
                                                *applicazione_.storage().key(), vocabolario));
  }

  // ASSERT macros need a function returning void, so a failed detection is thrown instead;
  // GoogleTest catches the exception and reports the test as failed.
  DetectEntitiesResponse rileva(std::string_view testo, const LimitiNer& limiti = {}) {
    auto risposta = detect_entities(applicazione_, testo, limiti);
    if (!risposta) throw std::runtime_error(risposta.error());
    return std::move(*risposta);
  }

  // Sends the command through the dispatcher as JSON text. The callback writes to a local
  // variable, so it must have run by the time invoca returns: if it has not, value() throws.
  Risposta chiama(std::string_view nome, std::string_view testo) {
    std::optional<Risposta> risposta;
    dispatcher_.invoca(nome, argomenti(testo), [&risposta](Risposta r) { risposta = std::move(r); });
    return risposta.value();
  }

  prova::DatiDiProva dati_;
  Applicazione applicazione_{std::nullopt, dati_.cartella() / "app", dati_.origine()};
  Runtime runtime_;
  Dispatcher dispatcher_{applicazione_, runtime_};
};

// Keeps the order of the findings, so a comparison also checks which stage or position came first.
std::vector<std::string> valori(const std::vector<DetectedEntity>& entita) {
  std::vector<std::string> risultato;
  for (const DetectedEntity& e : entita) risultato.push_back(e.original_value);
  return risultato;
}

// With no recogniser, vocabulary or dictionary set up, the answer holds the rules' findings plus a
// warning, and the command still succeeds. The whole text is compared, which also fixes the order
// of the keys.
TEST_F(Rilevamento, SenzaRiconoscitore) {
  const Risposta risposta = chiama("detect_entities", R"({"text":"Codice fiscale: RSSMRA85T10A562S"})");
  ASSERT_TRUE(risposta) << risposta.error();
  const auto regole = detection::da_tabella::scan_da_tabella(CF);
  ASSERT_TRUE(regole);
  // Doubled braces are literal ones for fmt. The warning is pasted between quotes unescaped, which
  // works because it holds no quote, backslash or control character. The fingerprint is expected
  // as a JSON string, not as a number.
  const std::string atteso = fmt::format(
      R"({{"entities":{},"ner_ran":false,"ner_error":"{}","ner_model":"none","ner_license":"n/a",)"
      R"("dictionaries_used":[],"coverage":{{"dizionari_usati":[],"dizionari_mancanti":[],)"
      R"("ner_attivo":false,"ner_modello":"none","voci_vocabolario":0,"impronta_testo":"{}"}}}})",
      json::testo_json(*regole), AVVISO_ASSENTE, copertura::impronta_testo(CF));
  EXPECT_EQ(*risposta, atteso);
}

// The answer's text is the generic writer's, byte for byte, whatever the findings hold.
TEST_F(Rilevamento, RispostaScrittaComeLAlbero) {
  DetectedEntity semplice;
  semplice.id = "tel_0";
  semplice.category = EntityCategory::Telefono;
  semplice.original_value = "02-0035333";
  semplice.start = 84;
  semplice.end = 94;
  semplice.confidence = ConfidenceLevel::High;
  semplice.placeholder = "[TELEFONO_1]";
  DetectedEntity strana;
  strana.id = "propagato_\"7\"";
  strana.category = EntityCategory::CondannaPenale;
  // Gathers the characters a JSON writer may treat differently: backslash, quote, named and
  // unnamed control characters, DEL, two-, three- and four-byte UTF-8. The NUL is appended
  // separately because the constructor from a literal would stop at it.
  strana.original_value = std::string("a\\b\"c\n\t\r\x01\x1f\x7f città 😀 \u2028 ") + '\0';
  // The largest 64-bit unsigned value: a writer passing through a signed or floating type would
  // change it. The end stays at its default, since the writers do not need a sensible span.
  strana.start = 18446744073709551615u;
  strana.source = DetectionSource::ManualReview;
  strana.deterministically_validated = true;
  strana.review_status = ReviewStatus::Edited;
  DetectEntitiesResponse completa;
  // The awkward finding stands between two plain ones, so separators are checked before and after
  // it.
  completa.entities = {semplice, strana, semplice};
  completa.ner_ran = true;
  completa.ner_model = "modello \"x\"";
  completa.ner_license = "MIT";
  completa.dictionaries_used = {"a", "b"};
  completa.coverage.dizionari_usati = {"a"};
  completa.coverage.impronta_testo = 18446744073709551615u;
  DetectEntitiesResponse con_errore;
  con_errore.ner_error = "Errore: \"niente\"\n";
  con_errore.entities = {strana};
  // Covers an empty response, one with its lists filled and one with an error, so that empty lists
  // and an absent or present "ner_error" both go through the two writers.
  for (const DetectEntitiesResponse& risposta : {DetectEntitiesResponse{}, completa, con_errore}) {
    EXPECT_EQ(scrivi_json(risposta), json::testo_json(risposta));
  }
}

// The command holds its findings in blocks of TROVATE_PER_BLOCCO: on either side of a block's end,
// among the rules' findings and among the propagated ones after them, none is lost, doubled or
// moved, and the command's answer is the tree writer's text of the response.
TEST_F(Rilevamento, TrovateABlocchi) {
  constexpr std::size_t BLOCCO = TROVATE_PER_BLOCCO;
  // Gives one number per line, each different: index 5 becomes "tel. 3330000005". Distinct values
  // make a lost, repeated or swapped finding visible in the comparison.
  const auto telefoni = [](std::size_t quanti) {
    std::string testo;
    for (std::size_t i = 0; i < quanti; ++i) testo += fmt::format("tel. 333{:07}\n", i);
    return testo;
  };
  // Repeats a name that the rules leave alone inside the sentence, then ends with the same name
  // alone, which they do find. Propagation then goes back to the earlier occurrences, one for each
  // sentence.
  const auto frasi = [](std::size_t quante) {
    std::string testo;
    for (std::size_t i = 0; i < quante; ++i) testo += "Mario Rossi abita in via Roma 1. ";
    return testo + "Mario Rossi";
  };
  struct Caso {
    std::string testo;
    std::size_t trovate;
  };
  // The counts sit just below, at and just above one block. For the last case, if a block held 4,
  // there would be 2 sentences: 2 addresses and the closing name make 3 findings, then 2
  // propagated names bring the total to 5, which is 2 * 4 - 3.
  const Caso casi[] = {
      {"", 0},
      {telefoni(1), 1},
      {telefoni(BLOCCO - 1), BLOCCO - 1},
      {telefoni(BLOCCO), BLOCCO},
      {telefoni(BLOCCO + 1), BLOCCO + 1},
      // The rules find an address a sentence and the closing name, BLOCCO - 1 in all: the first
      // propagated name ends the first block.
      {frasi(BLOCCO - 2), 2 * BLOCCO - 3},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.trovate);
    const DetectEntitiesResponse risposta = rileva(caso.testo);
    auto attese = detection::da_tabella::scan_da_tabella(caso.testo);
    ASSERT_TRUE(attese);
    // Rebuilds the expected list without the command: rule findings first, then the names
    // propagated from them. That is the full chain here, as this test sets up no vocabulary,
    // dictionary or recogniser.
    std::ranges::move(detection::propagazione::propaga_nomi(caso.testo, *attese),
                      std::back_inserter(*attese));
    // The count comes from the way the text was built, so a finding missing from both the command
    // and the rebuilt list would still be noticed.
    ASSERT_EQ(risposta.entities.size(), caso.trovate);
    // Comparing inside EXPECT_TRUE keeps a failure from printing two lists of more than a block of
    // findings.
    EXPECT_TRUE(risposta.entities == *attese);
    // The text goes through the JSON writer because it contains line feeds, which must be escaped
    // inside a JSON string.
    const Risposta scritta =
        chiama("detect_entities", fmt::format(R"({{"text":{}}})", json::testo_json(caso.testo)));
    ASSERT_TRUE(scritta) << scritta.error();
    EXPECT_TRUE(*scritta == json::testo_json(risposta));
  }
}

// A finding of the new stage is dropped when it starts before a kept one ends and ends after that
// one starts. With 16 to 32 kept, 19 to 24 gives 19 < 32 and 24 > 16, so it goes. Survivors are
// appended in their own order and the list is not sorted by position. Findings just added block
// the later ones of the same stage.
TEST_F(Rilevamento, UnioneDegliStadi) {
  struct Caso {
    std::vector<std::pair<std::size_t, std::size_t>> lista;
    std::vector<std::pair<std::size_t, std::size_t>> stadio;
    std::vector<std::pair<std::size_t, std::size_t>> attesa;
  };
  const Caso casi[] = {
      // Inside or around a kept finding: dropped, whatever its length.
      {{{16, 32}}, {{19, 24}, {6, 32}, {0, 40}}, {{16, 32}}},
      // Two of the stage overlapping each other: the first stays.
      {{}, {{0, 5}, {3, 8}}, {{0, 5}}},
      // Touching is not overlapping.
      {{{5, 10}}, {{0, 5}, {10, 12}}, {{5, 10}, {0, 5}, {10, 12}}},
      // Overlapping findings of the first stage block their whole union.
      {{{0, 10}, {5, 20}}, {{15, 25}, {20, 30}}, {{0, 10}, {5, 20}, {20, 30}}},
      // An empty span blocks only what strictly contains its point.
      {{{4, 4}}, {{0, 4}, {3, 5}, {4, 6}}, {{4, 4}, {0, 4}, {4, 6}}},
  };
  // Sets nothing but the span, so the outcome rests on offsets alone and not on category, source
  // or confidence.
  const auto entita = [](const std::vector<std::pair<std::size_t, std::size_t>>& span) {
    std::vector<DetectedEntity> risultato;
    for (const auto& [inizio, fine] : span) {
      DetectedEntity entita_di_prova;
      entita_di_prova.start = inizio;
      entita_di_prova.end = fine;
      risultato.push_back(std::move(entita_di_prova));
    }
    return risultato;
  };
  for (const Caso& caso : casi) {
    std::vector<DetectedEntity> lista = entita(caso.lista);
    unisci_stadio(lista, entita(caso.stadio));
    std::vector<std::pair<std::size_t, std::size_t>> ottenuta;
    for (const DetectedEntity& e : lista) ottenuta.emplace_back(e.start, e.end);
    EXPECT_EQ(ottenuta, caso.attesa);
  }
}

TEST_F(Rilevamento, VocabolarioEDizionariDopoLeRegole) {
  Vocabolario vocabolario;
  // The first two terms overlap each other and the rules' finding, the third differs from the text
  // in case, and the fourth is inactive.
  vocabolario.voci = {voce("a", "MRA85"), voce("b", "fiscale: RSSMRA85T10A562S"), voce("c", "CODICE"),
                      voce("d", "Rossi", EntityCategory::Cognome, {}, /*attivo=*/false)};
  salva_vocabolario(vocabolario);
  // "Codice" is also a vocabulary term, so the dictionary's match on it must give way. "altro" is
  // loaded but not activated below: its "RSS" must not be used, nor its id reported.
  applicazione_.dizionari().imposta_caricati(
      {caricato_di_prova("comuni", {{"fiscale", EntityCategory::Citta}, {"Codice", EntityCategory::Azienda}}),
       caricato_di_prova("altro", {{"RSS", EntityCategory::Cognome}})});
  // "x" is active but was not loaded, so the scan goes on without it and lists it as missing.
  applicazione_.dizionari().imposta_attivi({"x", "comuni"});

  const DetectEntitiesResponse risposta = rileva(CF);
  ASSERT_EQ(risposta.entities.size(), 3u);
  EXPECT_EQ(risposta.entities[0].id, "cf_0");
  EXPECT_EQ(risposta.entities[0].start, 16u);
  EXPECT_EQ(risposta.entities[0].end, 32u);
  // The vocabulary's own overlap resolution keeps the longest term, which the rules' finding then
  // hides; its shorter term is found in the text's spelling and hides the dictionary's.
  EXPECT_EQ(risposta.entities[1].original_value, "Codice");
  EXPECT_EQ(risposta.entities[1].source, DetectionSource::PersonalVocabulary);
  EXPECT_EQ(risposta.entities[1].id, "voc_c_1");
  EXPECT_EQ(risposta.entities[2].original_value, "fiscale");
  EXPECT_EQ(risposta.entities[2].source, DetectionSource::Dictionary);
  EXPECT_EQ(risposta.dictionaries_used, std::vector<std::string>{"comuni"});
  EXPECT_EQ(risposta.coverage.dizionari_usati, std::vector<std::string>{"comuni"});
  EXPECT_EQ(risposta.coverage.dizionari_mancanti, std::vector<std::string>{"x"});
  // Counts the active entries, not the findings: the first two are included although neither
  // yields one, while the inactive fourth is left out.
  EXPECT_EQ(risposta.coverage.voci_vocabolario, 3u);

  // Replaces the encrypted file with plain text. The temporary stream is closed at the end of this
  // statement, so the content is on disk before the next scan.
  std::ofstream(*applicazione_.storage().vocabulary_path(), std::ios::trunc) << "non cifrato";
  testing::internal::CaptureStderr();
  // An unreadable vocabulary does not stop detection: it is reported on stderr and counted as zero
  // entries. "Codice" is still found, now through the dictionary, because no vocabulary finding
  // hides it.
  const DetectEntitiesResponse senza_vocabolario = rileva(CF);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vocabolario personale non leggibile: Preferenze corrotte o manomesse: Formato del file non "
            "riconosciuto\n");
  EXPECT_EQ(senza_vocabolario.coverage.voci_vocabolario, 0u);
  EXPECT_EQ(valori(senza_vocabolario.entities),
            (std::vector<std::string>{"RSSMRA85T10A562S", "Codice", "fiscale"}));
}

TEST_F(Rilevamento, NomiPropagatiInCoda) {
  Vocabolario vocabolario;
  vocabolario.voci = {voce("a", "Giulia Ferrante", EntityCategory::NomeCompleto)};
  salva_vocabolario(vocabolario);
  // The surname alone stands at offset 0, before the full name it is derived from, so its place at
  // the end of the list shows that propagated findings are appended and not sorted by position.
  const std::string testo =
      "Ferrante ha scritto.\nCodice fiscale: RSSMRA85T10A562S\nFirmato: Giulia Ferrante";
  const DetectEntitiesResponse risposta = rileva(testo);
  // Guards back() and the access to the last but one finding below.
  ASSERT_GE(risposta.entities.size(), 3u);
  const DetectedEntity& ultimo = risposta.entities.back();
  EXPECT_EQ(ultimo.original_value, "Ferrante");
  EXPECT_EQ(ultimo.start, 0u);
  EXPECT_EQ(ultimo.id, "propagato_0");
  const DetectedEntity& nome = risposta.entities[risposta.entities.size() - 2];
  EXPECT_EQ(nome.original_value, "Giulia Ferrante");
  // A propagated name takes the source of the full name it comes from.
  EXPECT_EQ(ultimo.source, nome.source);
}

TEST_F(Rilevamento, RiconoscitoreDiProva) {
  const std::string testo = "Codice fiscale: RSSMRA85T10A562S\nLettera di Lucia Ferrari.\nFerrari";
  // Taken before the recogniser is switched on: this is the result that each failing mode below
  // must fall back to.
  const DetectEntitiesResponse senza = rileva(testo);

  usa_riconoscitore_finto();
  RiconoscitoreFinto finto;
  const DetectEntitiesResponse con = rileva(testo);
  EXPECT_TRUE(con.ner_ran);
  EXPECT_EQ(con.ner_error, std::nullopt);
  EXPECT_EQ(con.ner_model, "xx_ent_wiki_sm");
  EXPECT_EQ(con.ner_license, "MIT");
  EXPECT_TRUE(con.coverage.ner_attivo);
  EXPECT_EQ(con.coverage.ner_modello, "xx_ent_wiki_sm");
  const auto lucia =
      std::ranges::find(con.entities, std::string("Lucia Ferrari"), &DetectedEntity::original_value);
  // Must stop the test here, since the iterator is dereferenced next.
  ASSERT_NE(lucia, con.entities.end());
  EXPECT_EQ(lucia->source, DetectionSource::GenericNer);
  // The recogniser's surname reaches its line of its own.
  EXPECT_EQ(con.entities.back().original_value, "Ferrari");
  EXPECT_EQ(con.entities.back().source, DetectionSource::GenericNer);

  struct Caso {
    const char* modo;
    std::string errore;  // the beginning of "ner_error"
  };
  const Caso casi[] = {
      {"lento", "Il NER non ha risposto entro il timeout."},
      {"errore_avvio", "Avvio del sidecar NER fallito: "},
      {"errore", "Errore nel sidecar NER: "},
      {"nessuno", "Output del NER non valido: "},
  };
  for (const Caso& caso : casi) {
    // Stops the recogniser left by the previous scan, so that the next one has to start it again
    // under the new mode. Without this, "errore_avvio" could not show a failed start.
    applicazione_.stato_ner().ferma();
    finto.imposta_modo(caso.modo);
    // The request limit is short so that "lento" runs out of time quickly; starting gets a
    // separate, generous limit, so that a slow machine does not turn the other modes into
    // timeouts.
    const DetectEntitiesResponse fallito = rileva(testo, LimitiNer{.richiesta = 300ms, .avvio = 10s});
    EXPECT_FALSE(fallito.ner_ran) << caso.modo;
    ASSERT_TRUE(fallito.ner_error.has_value()) << caso.modo;
    EXPECT_TRUE(fallito.ner_error->starts_with(caso.errore)) << caso.modo << ": " << *fallito.ner_error;
    // The model is named even when it gave no usable answer; ner_ran and ner_attivo are what tell
    // that it did not contribute.
    EXPECT_EQ(fallito.ner_model, "xx_ent_wiki_sm");
    EXPECT_FALSE(fallito.coverage.ner_attivo);
    // A failing recogniser costs its own findings and no others: the list equals the one obtained
    // without it.
    EXPECT_EQ(fallito.entities, senza.entities) << caso.modo;
  }
}

TEST_F(Rilevamento, NomeIntrodottoNonAttraversaLaFrase) {
  // A rule name running over the full stop would win the merge over the recogniser's two names
  // and leave "De Santis" out.
  const std::string testo =
      "Scrivo per conto della dott.ssa Giulia Bianchi. L'Avv. Luca De Santis ha ricevuto la pratica.";
  usa_riconoscitore_finto();
  RiconoscitoreFinto finto;
  const DetectEntitiesResponse risposta = rileva(testo);
  EXPECT_TRUE(risposta.ner_ran);
  std::vector<std::string> nomi;
  for (const DetectedEntity& e : risposta.entities) {
    // The full stop after "Bianchi" is byte 46, that is the span 46 to 47. "Giulia Bianchi" ends
    // at 46 and passes; a finding that covered the full stop would start before 47 and end after
    // 46.
    EXPECT_FALSE(e.start < 47 && e.end > 46) << e.original_value;
    if (e.category == EntityCategory::NomeCompleto) nomi.push_back(e.original_value);
  }
  EXPECT_EQ(nomi, (std::vector<std::string>{"Giulia Bianchi", "Luca De Santis"}));
}

TEST_F(Rilevamento, FreschezzaDellaScansione) {
  const DetectEntitiesResponse abc = rileva("abc");
  // The fingerprint of "abc" is written out in full, so it must be the same in each run and
  // process: a coverage may be checked later than the scan that produced it.
  EXPECT_EQ(json::testo_json(abc.coverage),
            R"({"dizionari_usati":[],"dizionari_mancanti":[],"ner_attivo":false,"ner_modello":"none",)"
            R"("voci_vocabolario":0,"impronta_testo":"17224545590736200989"})");
  struct Argomento {
    const char* impronta;
    std::optional<bool> atteso;  // none: refused by the dispatcher
  };
  // The fingerprint is accepted as a string of digits or as a plain integer. It exceeds the signed
  // 64-bit range, so it must be read as unsigned. The same value with an exponent, a negative
  // number and a string with a plus sign are refused.
  const Argomento forme[] = {
      {R"("17224545590736200989")", true},
      {"17224545590736200989", true},
      {"1.7224545590736200989e19", {}},
      {"-1", {}},
      {R"("+1")", {}},
  };
  for (const Argomento& forma : forme) {
    // The fingerprint is inserted as raw JSON, with whatever quotes the case itself carries.
    const Risposta risposta = chiama(
        "check_scan_freshness",
        fmt::format(
            R"({{"text":"abc","coverage":{{"dizionari_usati":[],"dizionari_mancanti":[],"ner_attivo":false,)"
            R"("ner_modello":"none","voci_vocabolario":0,"impronta_testo":{}}}}})",
            forma.impronta));
    if (forma.atteso) {
      EXPECT_EQ(risposta, std::string(*forma.atteso ? "true" : "false")) << forma.impronta;
    } else {
      ASSERT_FALSE(risposta) << forma.impronta;
      EXPECT_TRUE(
          risposta.error().starts_with("invalid args `coverage` for command `check_scan_freshness`: "))
          << risposta.error();
    }
  }
}

// Shows what makes a scan out of date: the text, the set of active dictionaries and the number of
// active vocabulary entries. Coverage holds ids and a count, not contents, so changing a term or
// replacing a dictionary under the same id leaves the scan valid.
TEST_F(Rilevamento, FreschezzaDopoIlCambio) {
  const std::string testo = "Lettera di Giulia.";
  const auto vocabolario_iniziale = [] {
    Vocabolario vocabolario;
    vocabolario.voci = {voce("a", "Giulia"), voce("b", "Roma", EntityCategory::Citta, {}, /*attivo=*/false)};
    return vocabolario;
  };
  const std::vector<std::pair<DictionaryInfo, Dictionary>> caricati = {
      caricato_di_prova("comuni", {{"Giulia", EntityCategory::Nome}}), caricato_di_prova("medici", {})};
  struct Caso {
    const char* cambio;
    std::function<void(Applicazione&, Vocabolario&, std::string&)> applica;
    bool ancora_valida;
  };
  // At the start one entry is active and one is not. Adding or activating one makes 2, removing or
  // deactivating the first makes 0, and both differ from the recorded 1. The changed character
  // keeps the text's length, so the fingerprint must notice it. A repeated dictionary id counts
  // once.
  const Caso casi[] = {
      {"nulla", [](Applicazione&, Vocabolario&, std::string&) {}, true},
      {"un carattere", [](Applicazione&, Vocabolario&, std::string& t) { t.back() = '!'; }, false},
      {"dizionario attivato",
       [](Applicazione& a, Vocabolario&, std::string&) {
         a.dizionari().imposta_attivi({"comuni", "medici"});
       },
       false},
      {"dizionario disattivato",
       [](Applicazione& a, Vocabolario&, std::string&) { a.dizionari().imposta_attivi({}); }, false},
      {"stesso insieme in altro ordine, ripetuto",
       [](Applicazione& a, Vocabolario&, std::string&) {
         a.dizionari().imposta_attivi({"comuni", "comuni"});
       },
       true},
      {"voce aggiunta",
       [](Applicazione&, Vocabolario& v, std::string&) { v.voci.push_back(voce("c", "Ugo")); }, false},
      {"voce rimossa", [](Applicazione&, Vocabolario& v, std::string&) { v.voci.erase(v.voci.begin()); },
       false},
      {"voce attivata", [](Applicazione&, Vocabolario& v, std::string&) { v.voci[1].attivo = true; }, false},
      {"voce disattivata", [](Applicazione&, Vocabolario& v, std::string&) { v.voci[0].attivo = false; },
       false},
      {"termine modificato",
       [](Applicazione&, Vocabolario& v, std::string&) { v.voci[0].termine = "Lettera"; }, true},
      {"dizionario sostituito con lo stesso id",
       [](Applicazione& a, Vocabolario&, std::string&) {
         a.dizionari().imposta_caricati(
             {caricato_di_prova("comuni", {{"Lettera", EntityCategory::Azienda}})});
       },
       true},
  };
  for (const Caso& caso : casi) {
    // The cases share one application, so vocabulary, loaded dictionaries and active ids are all
    // put back before each scan; otherwise one case's change would leak into the next.
    Vocabolario vocabolario = vocabolario_iniziale();
    salva_vocabolario(vocabolario);
    applicazione_.dizionari().imposta_caricati(caricati);
    applicazione_.dizionari().imposta_attivi({"comuni"});
    const DetectEntitiesResponse risposta = rileva(testo);
    EXPECT_TRUE(check_scan_freshness(applicazione_, testo, risposta.coverage)) << caso.cambio;

    std::string testo_ora = testo;
    caso.applica(applicazione_, vocabolario, testo_ora);
    // The check takes the vocabulary from storage, so a case's edit to the local copy counts only
    // once it is saved.
    salva_vocabolario(vocabolario);
    EXPECT_EQ(check_scan_freshness(applicazione_, testo_ora, risposta.coverage), caso.ancora_valida)
        << caso.cambio;
  }
}

// A Word letter and a Word table as python-docx writes them (core/documents/tests/data): detection
// finds in the loaded text what it finds in the same letter as plain text and the same table as CSV.
TEST(RilevamentoDaDocx, LetteraETabella) {
  // Returns category and value without offsets, because the same content may stand at different
  // positions in the two forms. A failed scan gives an empty list.
  const auto valori = [](std::string_view testo) {
    std::vector<std::pair<std::string, std::string>> trovati;
    const auto regole = detection::da_tabella::scan_da_tabella(testo);
    if (!regole) return trovati;
    for (const DetectedEntity& entita : *regole)
      trovati.emplace_back(nome_variante(entita.category), entita.original_value);
    return trovati;
  };
  // A file that fails to load yields an empty text, which the expectations below then report as
  // missing findings.
  const auto testo_di = [](std::string_view file) {
    const auto caricato = documents::load(std::filesystem::path(MIRVESSA_DOCUMENTI_DI_PROVA) / file);
    return caricato ? caricato->text : std::string();
  };
  const std::string lettera = testo_di("lettera_python_docx.docx");
  const auto in_lettera = valori(lettera);
  const auto contiene = [&](std::string_view categoria, std::string_view valore) {
    return std::ranges::find(in_lettera, std::pair<std::string, std::string>(categoria, valore)) !=
           in_lettera.end();
  };
  EXPECT_TRUE(contiene("CodiceFiscale", "RSSMRA85T10H501O")) << lettera;
  EXPECT_TRUE(contiene("Citta", "Milano")) << lettera;
  // Looks for the name inside a finding, so one that takes in neighbouring words is accepted too.
  EXPECT_TRUE(std::ranges::any_of(in_lettera, [](const auto& v) {
    return v.second.find("Mario Rossi") != std::string::npos;
  })) << lettera;
  const std::string firma = "Firma del cliente: ______";
  // First and last occurrence differ only if the label appears at least twice. If it were absent,
  // both searches would return npos and the check would fail.
  EXPECT_NE(lettera.find(firma), lettera.rfind(firma));

  const std::string tabella = testo_di("tabella_python_docx.docx");
  const std::string csv =
      "Nome\tCodice fiscale\tTelefono\nMario Rossi\tRSSMRA85T10H501O\t347 123 4567\nAnna Verdi\t"
      "VRDNNA90A41F205X\t333 765 4321";
  const auto attesi = valori(csv);
  // With nothing expected, the loop below would pass without checking anything.
  ASSERT_FALSE(attesi.empty());
  const auto in_tabella = valori(tabella);
  // Goes one way: each finding of the CSV must be in the table's text, while further findings
  // there are allowed.
  for (const auto& atteso : attesi)
    EXPECT_NE(std::ranges::find(in_tabella, atteso), in_tabella.end())
        << atteso.first << " " << atteso.second;
}

}  // namespace
}  // namespace mirvessa::desktop
