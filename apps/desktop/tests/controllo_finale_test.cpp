/*
 * Drives the last check a text passes before it leaves the program, using a scripted name
 * recogniser in place of a real one. A test wraps a fixed answer in a factory, hands it to
 * scan_leak and then reads three outcomes: the verdict, the line on stderr and the list the text
 * was entered in. The lists live in the Applicazione and outlast a scan, so confirming a review
 * works only for a text scanned earlier through the same object. The remaining tests cover the
 * personal vocabulary, the export gate, the hand-written JSON writer and the dispatcher commands
 * that reach the same check.
 */
#include "desktop/controllo_finale.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "desktop/dispatcher.h"
#include "storage/preferenze.h"
#include "vocabolario_prova.h"

namespace mirvessa::desktop {
namespace {

using leak_scanner::ResidualFinding;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using S = leak_scanner::Severita;

// Expected twice for a missing recogniser: inside the stderr line and as the value of the finding.
// Both comparisons are exact, so a change of wording in the program has to be repeated here.
constexpr std::string_view AVVISO_ASSENTE =
    "Il riconoscimento dei nomi non è presente in questa installazione. L'analisi è incompleta: i nomi di "
    "persona non sono stati cercati.";

// A recogniser that answers what it was given.
class NerFinto final : public detection::NerProvider {
 public:
  NerFinto(detection::RisultatoNer risposta, bool disponibile)
      : risposta_(std::move(risposta)), disponibile_(disponibile) {}
  std::string model_id() const override { return "finto"; }
  std::string license() const override { return "n/a"; }
  bool is_distributable() const override { return true; }
  bool is_available() const override { return disponibile_; }
  // The text is ignored, so the offsets a case gives must already suit its own text; nothing here
  // checks that they do.
  detection::RisultatoNer detect(std::string_view) const override { return risposta_; }

 private:
  detection::RisultatoNer risposta_;
  bool disponibile_;
};

// The factory keeps copies of its arguments and builds a new provider on each call, so a case can
// pass temporaries. A failing recogniser is made by passing std::unexpected as the answer.
CostruttoreNer ner(detection::RisultatoNer risposta, bool disponibile = true) {
  return [risposta, disponibile](Applicazione&) {
    return ProviderNer{std::make_unique<NerFinto>(risposta, disponibile), std::nullopt};
  };
}

// Offsets count bytes and the end is exclusive: in "fornitore Acme" the name is 10 to 14. The
// default value "nome" differs from the text on purpose-built spans, which shows that a finding
// repeats the entity's original_value instead of cutting it out of the text.
DetectedEntity nome(std::size_t inizio, std::size_t fine, std::string valore = "nome") {
  DetectedEntity e;
  e.category = EntityCategory::NomeCompleto;
  e.source = DetectionSource::GenericNer;
  e.start = inizio;
  e.end = fine;
  e.original_value = std::move(valore);
  return e;
}

// The return converts the list into a successful answer, so an empty list means "asked, and found
// nothing", which is different from an error.
detection::RisultatoNer nomi(std::vector<DetectedEntity> trovati) {
  return trovati;
}

// Holds owned strings because scrivi receives the mapping as a view that need not outlive the
// call.
struct Scritto {
  std::string evento;
  std::string mapping;
  std::optional<std::vector<std::string>> argomenti;
  std::optional<std::string> valore;
};

// Records what it is asked to write.
class RegistroFinto final : public RegistroAudit {
 public:
  // The register is handed to the application as a unique_ptr, so the test keeps its own share of
  // the vector to read the entries afterwards.
  explicit RegistroFinto(std::shared_ptr<std::vector<Scritto>> scritti) : scritti_(std::move(scritti)) {}
  // Calls through this entry point leave no trace; the counts in the tests cover scrivi alone.
  void registra(EventoAudit, std::string_view) override {}
  std::expected<void, std::string> scrivi(EventoAudit evento, std::string_view mapping,
                                          const std::optional<std::vector<std::string>>& argomenti,
                                          const std::optional<std::string>& valore) override {
    scritti_->push_back({std::string(nome_evento(evento)), std::string(mapping), argomenti, valore});
    // Reports success for any entry, so the tests see the path where the audit write works.
    return {};
  }

 private:
  std::shared_ptr<std::vector<Scritto>> scritti_;
};

class ControlloFinaleTest : public testing::Test {
 protected:
  // Tests that pass no factory expect no recogniser to be found, so settings inherited from the
  // shell are dropped. gtest runs this after the fixture's members are built and before the test
  // body.
  void SetUp() override {
    for (const char* variabile : {"MIRVESSA_NER_PYTHON", "MIRVESSA_NER_SCRIPT"}) ::unsetenv(variabile);
  }

  // The choice is stored and stays in force for the rest of the test. An ASSERT that fails in here
  // leaves only the lambda: the failure is recorded, but the calling test goes on.
  void politica(storage::PoliticaRilettura politica) {
    applicazione_.storage().con_store([politica](storage::DocumentStore* store) {
      ASSERT_NE(store, nullptr);
      ASSERT_TRUE(store->imposta_politica_rilettura(politica));
    });
  }

  // Where the text went: "approvati", "revisione", both, or "".
  std::string lista(std::string_view testo) {
    std::string dove;
    if (applicazione_.ai().approvati().e_approvato(testo)) dove += "approvati";
    // The review list answers through the same e_approvato query, so true here means only that the
    // text is in that list, not that it was approved. The two lists do not exclude each other.
    if (applicazione_.ai().in_revisione().e_approvato(testo))
      dove += dove.empty() ? "revisione" : "+revisione";
    return dove;
  }

  // Must stay above applicazione_, whose initialiser calls dati_.origine(). Members are built in
  // declaration order and destroyed in reverse, so the test data also outlives the application.
  prova::DatiDiProva dati_;
  Applicazione applicazione_{std::nullopt, std::nullopt, dati_.origine()};
};

TEST_F(ControlloFinaleTest, SenzaRiconoscitoreBloccaConUnaRiga) {
  // With nothing stored the lenient policy is off, which would normally call for a re-reading. The
  // verdict below still has revisione_obbligatoria false, because a blocked text is not sent to
  // review.
  ASSERT_TRUE(in_vigore(applicazione_.storage()) == false);
  CaptureStderr();
  const LeakScanSummary s = scan_leak(applicazione_, "buongiorno");
  EXPECT_EQ(GetCapturedStderr(), "controllo finale: " + std::string(AVVISO_ASSENTE) + ", blocco\n");
  // The whole text is compared, so key order counts too. findings_count is 1 while residual_count
  // is 0: the note that the check was incomplete is a finding, but not a piece of data left in the
  // text.
  EXPECT_EQ(json::scrivi(to_json(s)),
            R"({"blocked":true,"risk":"Alto","residual_count":0,"findings_count":1,"findings":[{"category":)"
            R"("ControlloIncompleto","value":")" +
                std::string(AVVISO_ASSENTE) +
                R"(","start":0,"end":0,"severity":"Alto"}],"argomenti_particolari":[],)"
                R"("revisione_obbligatoria":false,"motivo_revisione":null})");
  EXPECT_EQ(lista("buongiorno"), "");
}

// A recogniser that is present but fails blocks the text just as a missing one does. The cause is
// written to stderr, while the finding in the verdict carries an empty value.
TEST_F(ControlloFinaleTest, RiconoscitoreCheNonRisponde) {
  struct Caso {
    detection::DetectionError errore;
    std::string riga;
  };
  // 300 characters go in and the expected line holds 200, so the cut falls inside the payload
  // while the closing quote and brackets are kept.
  const std::string lungo(300, 'x');
  const Caso casi[] = {
      {detection::DetectionError::timeout(), "controllo finale: il NER non ha risposto (Timeout), blocco\n"},
      {detection::DetectionError::sidecar_error("modello assente"),
       "controllo finale: il NER non ha risposto (SidecarError(\"modello assente\")), blocco\n"},
      // A payload that might echo the document is cut.
      {detection::DetectionError::invalid_output(lungo),
       "controllo finale: il NER non ha risposto (InvalidOutput(\"" + std::string(200, 'x') +
           "\")), blocco\n"},
  };
  for (const Caso& caso : casi) {
    CaptureStderr();
    const LeakScanSummary s = scan_leak(applicazione_, "referto", ner(std::unexpected(caso.errore)));
    EXPECT_EQ(GetCapturedStderr(), caso.riga);
    EXPECT_TRUE(s.blocked());
    EXPECT_EQ(s.risk(), S::Blocco);
    ASSERT_EQ(s.findings(), (std::vector<ResidualFinding>{{"ControlloIncompleto", "", {0, 0}, S::Blocco}}));
    // Blocked: the topics are still listed, no re-reading is asked and no list is entered.
    EXPECT_EQ(s.argomenti_particolari(), std::vector<std::string>{"salute"});
    EXPECT_EQ(s.motivo_revisione(), std::nullopt);
    EXPECT_FALSE(s.revisione_obbligatoria());
    EXPECT_EQ(lista("referto"), "");
  }
}

// Decides which recogniser hits become findings. A hit is dropped when it lies inside an intact
// placeholder or overlaps something already found; touching at the edge is not overlapping.
TEST_F(ControlloFinaleTest, PassataDeiNomi) {
  politica(storage::PoliticaRilettura::QuandoServe);
  struct Caso {
    std::string testo;
    std::vector<DetectedEntity> trovati;
    std::vector<ResidualFinding> attesi;
  };
  // "[PERSONA_1]" fills bytes 0 to 11. A hit on 1 to 10 is only the label inside the brackets and
  // is dropped, while 0 to 11 takes in the brackets and is reported. If either bracket is missing,
  // the label no longer protects the hit. In "12345678 Mario" the digits end at 8: a hit from 7
  // shares a byte with them and is dropped, one from 8 is kept. In "è x" the hit starts inside the
  // two-byte "è" and is reported with its offsets unchanged.
  const Caso casi[] = {
      {"[PERSONA_1] ciao", {nome(1, 10)}, {}},
      {"[PERSONA_1] ciao", {nome(0, 11)}, {{"NomeCompleto", "nome", {0, 11}, S::Avviso}}},
      {"PERSONA_1] ciao", {nome(0, 9)}, {{"NomeCompleto", "nome", {0, 9}, S::Avviso}}},
      {"[PERSONA_1",
       {nome(1, 10)},
       {{"PlaceholderAlterato", "[PERSONA_1", {0, 0}, S::Avviso},
        {"NomeCompleto", "nome", {1, 10}, S::Avviso}}},
      {"12345678 Mario", {nome(7, 14)}, {{"SequenzaNumericaSospetta", "12345678", {0, 8}, S::Avviso}}},
      {"12345678 Mario",
       {nome(8, 14)},
       {{"SequenzaNumericaSospetta", "12345678", {0, 8}, S::Avviso},
        {"NomeCompleto", "nome", {8, 14}, S::Avviso}}},
      // A hit overlapping an earlier hit is ignored; an empty or misplaced one is not a label.
      {"Anna Bianchi", {nome(0, 4), nome(2, 12)}, {{"NomeCompleto", "nome", {0, 4}, S::Avviso}}},
      {"è x", {nome(1, 3)}, {{"NomeCompleto", "nome", {1, 3}, S::Avviso}}},
  };
  for (const Caso& caso : casi) {
    // Asks the check object directly, since only the verdict matters here and the lists are not
    // read.
    const LeakScanSummary s =
        ControlloFinaleDelProgramma(applicazione_, ner(nomi(caso.trovati))).scan_leak_interno(caso.testo);
    EXPECT_EQ(s.findings(), caso.attesi) << caso.testo;
    EXPECT_FALSE(s.blocked());
    std::size_t dei_nomi = 0;
    // The comparison adds 1 or 0. Names count as residual data, while the suspicious digits and
    // the altered placeholder are findings that leave the count unchanged.
    for (const ResidualFinding& f : caso.attesi) dei_nomi += f.kind == "NomeCompleto";
    EXPECT_EQ(s.residual_count(), dei_nomi) << caso.testo;
  }
  // A provider that says it cannot run is not asked: nothing recorded, nothing blocked.
  const LeakScanSummary muto =
      ControlloFinaleDelProgramma(applicazione_, ner(nomi({nome(0, 5)}), false)).scan_leak_interno("Mario");
  EXPECT_TRUE(muto.findings().empty());
  EXPECT_EQ(muto.risk(), S::Nessuna);
}

// Fixes the precedence of reasons for a re-reading: the policy comes first, then sensitive topics,
// then medium risk. "ciao Carla" under Sempre has a name in it and still reports Politica;
// "referto di Anna" has both a topic and a name and reports Argomenti.
TEST_F(ControlloFinaleTest, MotivoDellaRevisioneEListe) {
  struct Caso {
    std::optional<storage::PoliticaRilettura> politica;  // none: nothing stored
    std::string testo;
    std::vector<DetectedEntity> trovati;
    S risk;
    std::optional<MotivoRevisione> motivo;
    std::string lista;
  };
  using P = storage::PoliticaRilettura;
  using M = MotivoRevisione;
  // The case with nothing stored has to come first, because a policy set by a later case cannot be
  // taken back. The texts all differ, since the lists remember earlier cases and a repeated text
  // could be found there for the wrong reason.
  const Caso casi[] = {
      {std::nullopt, "buona giornata", {}, S::Nessuna, M::Politica, "revisione"},
      {P::QuandoServe, "buongiorno a tutti", {}, S::Nessuna, std::nullopt, "approvati"},
      {P::Sempre, "buonasera a tutti", {}, S::Nessuna, M::Politica, "revisione"},
      {P::QuandoServe, "ciao Anna", {nome(5, 9)}, S::Avviso, M::RischioMedio, "revisione"},
      {P::QuandoServe, "referto di Anna", {nome(11, 15)}, S::Avviso, M::Argomenti, "revisione"},
      {P::QuandoServe, "il referto", {}, S::Nessuna, M::Argomenti, "revisione"},
      {P::Sempre, "ciao Carla", {nome(5, 10)}, S::Avviso, M::Politica, "revisione"},
  };
  for (const Caso& caso : casi) {
    if (caso.politica) politica(*caso.politica);
    const LeakScanSummary s = scan_leak(applicazione_, caso.testo, ner(nomi(caso.trovati)));
    EXPECT_EQ(s.risk(), caso.risk) << caso.testo;
    EXPECT_EQ(s.motivo_revisione(), caso.motivo) << caso.testo;
    EXPECT_EQ(s.revisione_obbligatoria(), caso.motivo.has_value());
    EXPECT_EQ(lista(caso.testo), caso.lista) << caso.testo;
  }

  // Without a store the policy is not "quando_serve".
  Applicazione senza_store(std::nullopt, std::nullopt);
  EXPECT_FALSE(in_vigore(senza_store.storage()));
  // The text is scanned with spaces around it and then found without them, so the surrounding
  // blanks play no part in the lookup. A text made only of blanks, scanned next, is not listed.
  const LeakScanSummary s = scan_leak(senza_store, " testo ", ner(nomi({})));
  EXPECT_EQ(s.motivo_revisione(), M::Politica);
  EXPECT_TRUE(senza_store.ai().in_revisione().e_approvato("testo"));
  scan_leak(senza_store, " \n ", ner(nomi({})));
  EXPECT_FALSE(senza_store.ai().in_revisione().e_approvato(" \n "));
}

// Confirming adds the text to the approved list without taking it off the review list, and returns
// its topics. The text must have been entered for review by an earlier scan.
TEST_F(ControlloFinaleTest, ConfermaDellaRevisione) {
  auto scritti = std::make_shared<std::vector<Scritto>>();
  CaptureStderr();
  scan_leak(applicazione_, "il referto", ner(nomi({})));
  EXPECT_EQ(conferma_revisione_argomenti(applicazione_, "il referto"), std::vector<std::string>{"salute"});
  // Without an audit register the confirmation still takes effect; the lack of one is only
  // reported on stderr.
  EXPECT_EQ(GetCapturedStderr(), "revisione confermata ma registro di audit non disponibile\n");
  EXPECT_EQ(lista("il referto"), "approvati+revisione");

  // Installed after the first confirmation, which is why "il referto" is not among the entries
  // counted below.
  applicazione_.sessioni().imposta_registro(std::make_unique<RegistroFinto>(scritti));
  scan_leak(applicazione_, " buongiorno ", ner(nomi({})));
  EXPECT_EQ(lista("buongiorno"), "revisione");
  // Scanned as " buongiorno " and confirmed as "buongiorno\n": the two match because blanks at the
  // ends are disregarded.
  EXPECT_TRUE(conferma_revisione_argomenti(applicazione_, "buongiorno\n").empty());
  EXPECT_EQ(lista("buongiorno"), "approvati+revisione");
  // Confirming again is not merged with the first time: it writes a second entry, hence the size
  // of 2.
  conferma_revisione_argomenti(applicazione_, "buongiorno");
  ASSERT_EQ(scritti->size(), 2u);
  for (const Scritto& scritto : *scritti) {
    EXPECT_EQ(scritto.evento, "revisione_argomenti_confermata");
    EXPECT_EQ(scritto.mapping, "-");
    // The topics are present but empty, which is not the same as std::nullopt. No field of the
    // entry carries the confirmed text.
    EXPECT_EQ(scritto.argomenti, std::vector<std::string>{});
    EXPECT_EQ(scritto.valore, std::nullopt);
  }

  // Never checked: the topics all the same, and nothing admitted or written.
  EXPECT_EQ(conferma_revisione_argomenti(applicazione_, "la diagnosi"), std::vector<std::string>{"salute"});
  EXPECT_EQ(lista("la diagnosi"), "");
  EXPECT_EQ(scritti->size(), 2u);
}

TEST_F(ControlloFinaleTest, VocabolarioInChiaro) {
  StorageState& storage = applicazione_.storage();
  Vocabolario vocabolario;
  vocabolario.voci = {prova::voce("a", "Acme", EntityCategory::Azienda),
                      prova::voce("b", "Rossi Srl", EntityCategory::Azienda),
                      prova::voce("c", "Lotto 12345678", EntityCategory::Azienda)};
  // Saved with the storage's own key and at its own path, because the check reads the vocabulary
  // back from that file.
  ASSERT_TRUE(storage::preferenze::salva_json(*storage.vocabulary_path(), *storage.key(), vocabolario));

  // A term in clear blocks as "Alto" whatever else covers its span: nothing, the recogniser's
  // hit on exactly its span, or an overlapping one.
  struct Caso {
    const char* nome;
    std::string testo;
    std::vector<DetectedEntity> trovati;
    std::vector<ResidualFinding> attesi;
    std::size_t residui;
  };
  // On an identical span the two hits merge: the recogniser's category stays, the severity rises
  // to Blocco and the count is 1. On spans that merely overlap both are kept, so "Rossi" at 0 to 5
  // and "Rossi Srl" at 0 to 9 count as 2. In the last case the digits are a finding but not
  // residual data, so only the term counts and the total is 1.
  const Caso casi[] = {
      {"solo il termine", "fornitore Acme", {}, {{"Azienda", "Acme", {10, 14}, S::Blocco}}, 1},
      {"nome sullo stesso posto",
       "fornitore Acme",
       {nome(10, 14, "Acme")},
       {{"NomeCompleto", "Acme", {10, 14}, S::Blocco}},
       1},
      {"nome sovrapposto",
       "Rossi Srl",
       {nome(0, 5, "Rossi")},
       {{"NomeCompleto", "Rossi", {0, 5}, S::Avviso}, {"Azienda", "Rossi Srl", {0, 9}, S::Blocco}},
       2},
      {"regola sovrapposta",
       "Lotto 12345678",
       {},
       {{"SequenzaNumericaSospetta", "12345678", {6, 14}, S::Avviso},
        {"Azienda", "Lotto 12345678", {0, 14}, S::Blocco}},
       1},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const LeakScanSummary s = scan_leak(applicazione_, caso.testo, ner(nomi(caso.trovati)));
    EXPECT_TRUE(s.blocked());
    EXPECT_EQ(s.risk(), S::Blocco);
    EXPECT_EQ(s.findings(), caso.attesi);
    EXPECT_EQ(s.residual_count(), caso.residui);
    EXPECT_EQ(lista(caso.testo), "");
  }
  // Terms are compared in their normalised form and reported as written in the text.
  EXPECT_EQ(scan_leak(applicazione_, "fornitore ACMÉ", ner(nomi({}))).findings(),
            (std::vector<ResidualFinding>{{"Azienda", "ACMÉ", {10, 15}, S::Blocco}}));

  // A file that cannot be read blocks: its terms were not looked for.
  std::ofstream(*storage.vocabulary_path(), std::ios::trunc) << "non cifrato";
  CaptureStderr();
  const LeakScanSummary illeggibile = scan_leak(applicazione_, "testo", ner(nomi({})));
  EXPECT_EQ(GetCapturedStderr(), "controllo finale: vocabolario personale non leggibile, blocco\n");
  EXPECT_TRUE(illeggibile.blocked());
  EXPECT_EQ(
      illeggibile.findings(),
      (std::vector<ResidualFinding>{{"ControlloIncompleto",
                                     "Preferenze corrotte o manomesse: Formato del file non riconosciuto",
                                     {0, 0},
                                     S::Blocco}}));

  // No file, or no key: no vocabulary, nothing reported.
  std::filesystem::remove(*storage.vocabulary_path());
  EXPECT_FALSE(scan_leak(applicazione_, "fornitore Acme", ner(nomi({}))).blocked());
  Applicazione senza_chiave(std::nullopt, std::nullopt);
  EXPECT_FALSE(scan_leak(senza_chiave, "fornitore Acme", ner(nomi({}))).blocked());
}

// The export gate through the program's final check: without a recogniser every text is blocked.
TEST_F(ControlloFinaleTest, CancelloDellEsportazione) {
  // Both writers succeed whatever they are given, so an error can only come from the gate in front
  // of them.
  class Scrittori final : public ScrittoriEsportazione {
   public:
    std::expected<void, std::string> esporta(std::string_view, std::string_view,
                                             export_::FormatoDocumento,
                                             const std::filesystem::path&) override {
      return {};
    }
    std::expected<void, std::string> esporta_testo(std::string_view, const std::filesystem::path&) override {
      return {};
    }
  } scrittori;
  ControlloFinaleDelProgramma controllo(applicazione_);
  CaptureStderr();
  const Esito esito = export_document(applicazione_, controllo, scrittori, "testo", "titolo", "testo",
                                      dati_.cartella() / "x.txt");
  // The captured line is not examined here, but the capture has to be closed before stderr can be
  // captured again.
  GetCapturedStderr();
  ASSERT_FALSE(esito.has_value());
  // The message quotes the residual count, which is 0 because the only finding is the incomplete
  // check. The export is refused all the same: the block decides, not the count.
  EXPECT_EQ(
      esito.error(),
      "Esportazione impedita: il controllo finale ha trovato 0 dati sensibili ancora presenti nel testo "
      "protetto (rischio Alto). Risolverli prima di esportare.");
}

// The verdict's text written without the tree is the tree's, byte for byte: every reason, blocked
// or not, values that need escapes or are not ASCII, the largest offsets, topics and counts.
TEST(ScritturaDelVerdetto, UgualeAllAlbero) {
  // The entities are blank and only their number matters, so the count can be set apart from the
  // findings.
  const auto risultato = [](std::vector<ResidualFinding> findings, std::size_t entita) {
    leak_scanner::LeakScanResult r;
    for (ResidualFinding& f : findings) r.aggiungi(std::move(f));
    r.entities.resize(entita);
    return r;
  };
  // The space after \x7f ends the hex escape, which would otherwise swallow a following hex digit.
  // The NUL is appended separately because building a string from a literal stops at the first
  // one.
  const ResidualFinding strano{"Tipo \"x\"",
                               std::string("a\\b\"c\n\t\r\x01\x1f\x7f città 😀 \u2028 ") + '\0',
                               {18446744073709551615u, 0},
                               S::Avviso};
  const ResidualFinding bloccante{"ApiKeyOToken", "sk-abc", {3, 9}, S::Blocco};
  struct Caso {
    std::vector<ResidualFinding> findings;
    std::size_t entita;
    std::vector<std::string> argomenti;
    bool quando_serve;
  };
  const Caso casi[] = {
      {{}, 0, {}, true},
      {{}, 0, {}, false},
      {{}, 0, {"salute", "politica \"x\""}, true},
      {{strano}, 1, {}, true},
      {{strano, bloccante, strano}, 18, {"salute"}, false},
      {{{"ControlloIncompleto", "", {0, 0}, S::Blocco}}, 0, {}, true},
  };
  for (const Caso& caso : casi) {
    const LeakScanSummary sommario(risultato(caso.findings, caso.entita), caso.argomenti, caso.quando_serve);
    // The tree is the reference: a field added to to_json must be added to scrivi_json in the same
    // place, or this comparison fails.
    EXPECT_EQ(scrivi_json(sommario), json::scrivi(to_json(sommario)));
  }
  // Many findings: the text is counted exactly, written without growing.
  std::vector<ResidualFinding> molti(5000, strano);
  const std::string lungo = scrivi_json(LeakScanSummary(risultato(molti, 5000), {}, true));
  EXPECT_EQ(lungo, json::scrivi(to_json(LeakScanSummary(risultato(molti, 5000), {}, true))));
  // A size counted too low would make the string grow, and one counted too high would leave spare
  // room; either way capacity and size would differ.
  EXPECT_EQ(lungo.capacity(), lungo.size());
}

TEST_F(ControlloFinaleTest, ComandiDelDispatcher) {
  Runtime runtime;
  Dispatcher dispatcher(applicazione_, runtime);
  // Expects the answer before invoca returns; if none has come by then, value() throws and the
  // test fails.
  const auto chiama = [&](std::string_view nome, std::string_view testo) {
    std::optional<Risposta> risposta;
    dispatcher.invoca(nome, *json::analizza(testo), [&risposta](Risposta r) { risposta = std::move(r); });
    return risposta.value();
  };
  CaptureStderr();
  const Risposta scansione = chiama("scan_leak", R"({"protectedText":"Il referto"})");
  GetCapturedStderr();
  ASSERT_TRUE(scansione.has_value()) << scansione.error();
  // Only the two ends are compared, which leaves out the long warning in the middle.
  EXPECT_TRUE(
      scansione->starts_with(R"({"blocked":true,"risk":"Alto","residual_count":0,"findings_count":1,)"));
  EXPECT_TRUE(scansione->ends_with(
      R"("argomenti_particolari":["salute"],"revisione_obbligatoria":false,"motivo_revisione":null})"));
  // The scan blocked this text, so it is in neither list, yet the command still returns its
  // topics.
  EXPECT_EQ(chiama("conferma_revisione_argomenti", R"({"protectedText":"Il referto"})"), R"(["salute"])");
}

}  // namespace
}  // namespace mirvessa::desktop
