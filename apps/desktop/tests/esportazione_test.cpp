/*
 * Runs the export decision with a scripted final check and writers that only record, so no
 * document is produced. The path under test is: final check first, then the format name, then one
 * of the two writers. A text on the approved list gets past a request for review but not past a
 * block, and a text on the restored list skips the check altogether. Both lists live in the
 * application object, so what a test adds stays in force until that test ends.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/esportazione.h"

namespace mirvessa::desktop {
namespace {

using leak_scanner::LeakScanSummary;
using leak_scanner::Severita;

// The verdict on a text whose heaviest finding is `massima`, with `residui` residual entities and
// the given topics, under the policy "quando_serve" or not.
LeakScanSummary verdetto(Severita massima, std::size_t residui, std::vector<std::string> argomenti,
                         bool quando_serve) {
  // The two inputs are independent: the residual entities are blank and only their number counts,
  // while the severity comes from at most one finding. With Blocco and 3 the message speaks of 3
  // items, although there is a single finding.
  leak_scanner::LeakScanResult risultato;
  risultato.entities.resize(residui);
  if (massima != Severita::Nessuna) risultato.aggiungi({"IndirizzoIP", "10.0.0.1", {0, 8}, massima});
  return LeakScanSummary(std::move(risultato), std::move(argomenti), quando_serve);
}

// Answers a fixed verdict and counts the checks.
class ControlloFinto final : public ControlloFinale {
 public:
  // The starting verdict lets a text through; a test that wants a refusal replaces it.
  LeakScanSummary esito = verdetto(Severita::Nessuna, 0, {}, true);
  int chiamate = 0;

  // The text is ignored, so a refusal in these tests depends on the scripted verdict and the lists
  // alone. The counter shows whether the check was consulted at all.
  LeakScanSummary scan_leak_interno(std::string_view) override {
    ++chiamate;
    return esito;
  }
};

// Records what would have been written; fails with `errore` when set.
class ScrittoriFinti final : public ScrittoriEsportazione {
 public:
  struct Scritto {
    std::string formato;
    std::string titolo;
    std::string testo;
    std::string percorso;
    bool operator==(const Scritto&) const = default;
  };
  std::vector<Scritto> scritti;
  std::optional<std::string> errore;

  std::expected<void, std::string> esporta(std::string_view titolo, std::string_view testo,
                                           export_::FormatoDocumento formato,
                                           const std::filesystem::path& percorso) override {
    // Anything other than Pdf is recorded as "docx".
    const char* nome = formato == export_::FormatoDocumento::Pdf ? "pdf" : "docx";
    return scrivi({nome, std::string(titolo), std::string(testo), percorso.string()});
  }
  std::expected<void, std::string> esporta_testo(std::string_view testo,
                                                 const std::filesystem::path& percorso) override {
    // This writer receives no title, so the record has an empty one, and a comparison can tell the
    // plain text route from the other two.
    return scrivi({"testo", "", std::string(testo), percorso.string()});
  }

 private:
  std::expected<void, std::string> scrivi(Scritto scritto) {
    // A failing call records nothing, and the error stays set for later calls until a test clears
    // it.
    if (errore) return std::unexpected(*errore);
    scritti.push_back(std::move(scritto));
    return {};
  }
};

constexpr std::string_view TESTO = "Il paziente [PERSONA_1] sta bene.";

class Esportazione : public testing::Test {
 protected:
  Esito esporta(std::string_view testo, std::string_view formato) {
    // The title and path are fixed because the fakes only record them; nothing is created at that
    // path.
    return export_document(applicazione_, controllo_, scrittori_, testo, "Titolo", formato, "/tmp/uscita");
  }

  Applicazione applicazione_{std::nullopt, std::nullopt};
  ControlloFinto controllo_;
  ScrittoriFinti scrittori_;
};

TEST_F(Esportazione, RifiutiDelControlloFinale) {
  const std::string bloccato =
      "Esportazione impedita: il controllo finale ha trovato 3 dati sensibili ancora presenti nel testo "
      "protetto "
      "(rischio Alto). Risolverli prima di esportare.";
  const std::string con_argomenti =
      "Esportazione impedita: il testo protetto parla ancora di salute, convinzioni religiose. Rileggilo e "
      "conferma la revisione prima di esportare.";
  const std::string senza_argomenti =
      "Esportazione impedita: il testo protetto va riletto prima di uscire (il riconoscimento automatico può "
      "non "
      "vedere tutto). Rileggilo e conferma la revisione prima di esportare.";
  struct Caso {
    LeakScanSummary esito;
    std::string errore;
  };
  // The topics are joined with a comma in the message. With no topics, either a policy that
  // demands review or a mere warning is enough for a refusal. Only no finding under the
  // "quando_serve" policy would pass, and that is the verdict the next test uses.
  const Caso casi[] = {
      {verdetto(Severita::Blocco, 3, {}, true), bloccato},
      // A blocked text with topics is refused as blocked, under either policy.
      {verdetto(Severita::Blocco, 3, {"salute"}, false), bloccato},
      {verdetto(Severita::Avviso, 0, {"salute", "convinzioni religiose"}, true), con_argomenti},
      {verdetto(Severita::Nessuna, 0, {}, false), senza_argomenti},
      {verdetto(Severita::Avviso, 0, {}, true), senza_argomenti},
  };
  for (const Caso& caso : casi) {
    controllo_.esito = caso.esito;
    // Whatever the format, also one that is not recognised.
    for (const char* formato : {"pdf", "docx", "testo", "PDF"}) {
      // "PDF" is not a known format, yet it gets the check's message. The check therefore comes
      // before the format name is examined.
      EXPECT_EQ(esporta(TESTO, formato), Esito(std::unexpected(caso.errore))) << formato;
    }
  }
  EXPECT_TRUE(scrittori_.scritti.empty());
  // A refusal changes no list.
  EXPECT_FALSE(applicazione_.ai().approvati().e_approvato(TESTO));
  EXPECT_FALSE(applicazione_.ai().ripristinati().e_approvato(TESTO));
}

// Names match exactly: "PDF", "txt" and the empty name are refused, each quoted back as given, and
// no writer is called.
TEST_F(Esportazione, FormatiDopoIlControllo) {
  controllo_.esito = verdetto(Severita::Nessuna, 0, {}, true);
  using Scritto = ScrittoriFinti::Scritto;
  struct Caso {
    std::string formato;
    std::optional<Scritto> scritto;  // none: refused
  };
  const Caso casi[] = {
      {"pdf", Scritto{"pdf", "Titolo", std::string(TESTO), "/tmp/uscita"}},
      {"docx", Scritto{"docx", "Titolo", std::string(TESTO), "/tmp/uscita"}},
      {"testo", Scritto{"testo", "", std::string(TESTO), "/tmp/uscita"}},
      {"PDF", std::nullopt},
      {"txt", std::nullopt},
      {"", std::nullopt},
  };
  for (const Caso& caso : casi) {
    // The recorder accumulates, so it is emptied for each row to let the comparison expect exactly
    // one entry.
    scrittori_.scritti.clear();
    const Esito esito = esporta(TESTO, caso.formato);
    if (!caso.scritto) {
      EXPECT_EQ(esito, Esito(std::unexpected("Formato di esportazione non riconosciuto: " + caso.formato)));
      EXPECT_TRUE(scrittori_.scritti.empty());
      continue;
    }
    EXPECT_EQ(esito, Esito(json::Ordinato(nullptr))) << caso.formato;
    EXPECT_EQ(scrittori_.scritti, std::vector<Scritto>{*caso.scritto});
  }

  // A writer's error reaches the caller word for word, with no prefix added.
  scrittori_.errore = "Impossibile scrivere il file: permesso negato";
  EXPECT_EQ(esporta(TESTO, "docx"), Esito(std::unexpected(*scrittori_.errore)));
}

TEST_F(Esportazione, RevisioneConfermataERisposteRipristinate) {
  controllo_.esito = verdetto(Severita::Avviso, 0, {"salute"}, true);
  ASSERT_FALSE(esporta(TESTO, "testo").has_value());
  // Approved after the review: the fingerprint is of the trimmed text.
  applicazione_.ai().approvati().approva(TESTO);
  EXPECT_TRUE(esporta(std::string(" \n") + std::string(TESTO) + "\t ", "testo").has_value());
  // The refused call and the approved one both ran the check: approval changes how a verdict is
  // treated, it does not skip the scan.
  EXPECT_EQ(controllo_.chiamate, 2);

  // An answer restored in this run skips the check, though the check would block it.
  controllo_.esito = verdetto(Severita::Blocco, 2, {}, true);
  controllo_.chiamate = 0;
  const std::string ripristinata = "Il paziente Mario Rossi sta bene.";
  // Before the text is registered as restored, the same export is checked and blocked. This is the
  // one call counted below; the successful export after it adds none.
  EXPECT_FALSE(esporta(ripristinata, "pdf").has_value());
  applicazione_.ai().ripristinati().approva(ripristinata);
  EXPECT_EQ(esporta(ripristinata, "pdf"), Esito(json::Ordinato(nullptr)));
  EXPECT_EQ(controllo_.chiamate, 1);
  // The approved list does not stand in for a passed check.
  EXPECT_FALSE(esporta(TESTO, "pdf").has_value());
}

}  // namespace
}  // namespace mirvessa::desktop
