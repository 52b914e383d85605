#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "desktop/esportazione.h"

namespace mirvessa::desktop {
namespace {

// Answers a fixed summary and counts the checks.
class ControlloFinto final : public ControlloFinale {
 public:
  EsitoControlloFinale esito;
  int chiamate = 0;

  EsitoControlloFinale scan_leak_interno(Applicazione&, std::string_view, StorageState&) override {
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

  std::expected<void, std::string> esporta(std::string_view titolo, std::string_view testo, bool pdf,
                                           const std::filesystem::path& percorso) override {
    return scrivi({pdf ? "pdf" : "docx", std::string(titolo), std::string(testo), percorso.string()});
  }
  std::expected<void, std::string> esporta_testo(std::string_view testo,
                                                 const std::filesystem::path& percorso) override {
    return scrivi({"testo", "", std::string(testo), percorso.string()});
  }

 private:
  std::expected<void, std::string> scrivi(Scritto scritto) {
    if (errore) return std::unexpected(*errore);
    scritti.push_back(std::move(scritto));
    return {};
  }
};

constexpr std::string_view TESTO = "Il paziente [PERSONA_1] sta bene.";

class Esportazione : public testing::Test {
 protected:
  Esito esporta(std::string_view testo, std::string_view formato) {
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
    EsitoControlloFinale esito;
    std::string errore;
  };
  const Caso casi[] = {
      {{true, "Alto", 3, {}, false}, bloccato},
      // A blocked text is refused before the review is considered.
      {{true, "Alto", 3, {"salute"}, true}, bloccato},
      {{false, "Medio", 0, {"salute", "convinzioni religiose"}, true}, con_argomenti},
      {{false, "Basso", 0, {}, true}, senza_argomenti},
  };
  for (const Caso& caso : casi) {
    controllo_.esito = caso.esito;
    // Whatever the format, also one that is not recognised.
    for (const char* formato : {"pdf", "docx", "testo", "PDF"}) {
      EXPECT_EQ(esporta(TESTO, formato), Esito(std::unexpected(caso.errore))) << formato;
    }
  }
  EXPECT_TRUE(scrittori_.scritti.empty());
  // A refusal changes no list.
  EXPECT_FALSE(applicazione_.ai().approvati().e_approvato(TESTO));
  EXPECT_FALSE(applicazione_.ai().ripristinati().e_approvato(TESTO));
}

TEST_F(Esportazione, FormatiDopoIlControllo) {
  controllo_.esito = {false, "Basso", 0, {}, false};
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

  scrittori_.errore = "Impossibile scrivere il file: permesso negato";
  EXPECT_EQ(esporta(TESTO, "docx"), Esito(std::unexpected(*scrittori_.errore)));
}

TEST_F(Esportazione, RevisioneConfermataERisposteRipristinate) {
  controllo_.esito = {false, "Medio", 0, {"salute"}, true};
  ASSERT_FALSE(esporta(TESTO, "testo").has_value());
  // Approved after the review: the fingerprint is of the trimmed text.
  applicazione_.ai().approvati().approva(TESTO);
  EXPECT_TRUE(esporta(std::string(" \n") + std::string(TESTO) + "\t ", "testo").has_value());
  EXPECT_EQ(controllo_.chiamate, 2);

  // An answer restored in this run skips the check, though the check would block it.
  controllo_.esito = {true, "Alto", 2, {}, false};
  controllo_.chiamate = 0;
  const std::string ripristinata = "Il paziente Mario Rossi sta bene.";
  EXPECT_FALSE(esporta(ripristinata, "pdf").has_value());
  applicazione_.ai().ripristinati().approva(ripristinata);
  EXPECT_EQ(esporta(ripristinata, "pdf"), Esito(json::Ordinato(nullptr)));
  EXPECT_EQ(controllo_.chiamate, 1);
  // The approved list does not stand in for a passed check.
  EXPECT_FALSE(esporta(TESTO, "pdf").has_value());
}

}  // namespace
}  // namespace mirvessa::desktop
