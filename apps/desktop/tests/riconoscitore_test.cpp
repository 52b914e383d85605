/*
 * Checks how the name recogniser is found and run: from environment variables, from a plain
 * executable in the resources, or from a gzip tar archive unpacked into the data directory. The
 * tests write their own archives with libarchive, both valid ones and ones holding links or
 * outward paths, then look at the resolution, the provider with its notice, standard error and the
 * files on disk. The environment belongs to the whole process, so the fixture clears its variables
 * around each test. The last test follows the recogniser's process across commands, a change of
 * model and the final stop.
 */
#include "desktop/riconoscitore.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cartella_temporanea.h"
#include "crypto/capacita.h"
#include "crypto/hex.h"
#include "riconoscitore_finto.h"

namespace mirvessa::desktop {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using detection::prova::PYTHON;
using detection::prova::RiconoscitoreFinto;
using detection::prova::SCRIPT_FINTO;
using storage::prova::CartellaTemporanea;
using storage::prova::contenuto_di;
using storage::prova::scrivi_file;

// Serves both as the entry name inside the archive and as the path below the extraction directory,
// so the two must agree.
constexpr std::string_view ESEGUIBILE = "mirvessa-ner/mirvessa-ner";

// One entry to be written to a test archive. For a directory contenuto is ignored.
struct Voce {
  enum class Tipo { File, Cartella, Simbolico, Fisico } tipo;
  std::string nome;
  std::string contenuto;  // the target of a link
};

// A gzip tar archive of the given entries.
void scrivi_archivio(const fs::path& percorso, const std::vector<Voce>& voci) {
  // The deleters free the libarchive handles even when an ASSERT returns early from this function.
  std::unique_ptr<archive, decltype(&archive_write_free)> scrittore(archive_write_new(), archive_write_free);
  archive_write_add_filter_gzip(scrittore.get());
  archive_write_set_format_pax_restricted(scrittore.get());
  ASSERT_EQ(archive_write_open_filename(scrittore.get(), percorso.c_str()), ARCHIVE_OK);
  for (const Voce& voce : voci) {
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> intestazione(archive_entry_new(),
                                                                               archive_entry_free);
    archive_entry_set_pathname(intestazione.get(), voce.nome.c_str());
    // Wider than the 0755 expected after unpacking, so that a test can see the write bits for
    // group and others being dropped.
    archive_entry_set_perm(intestazione.get(), 0777);
    // A fixed time lets a test check that unpacking restores it.
    archive_entry_set_mtime(intestazione.get(), 1700000000, 0);
    switch (voce.tipo) {
      case Voce::Tipo::File:
        archive_entry_set_filetype(intestazione.get(), AE_IFREG);
        // The tar header carries the size and is written before the data, so the size has to be
        // known here.
        archive_entry_set_size(intestazione.get(), static_cast<la_int64_t>(voce.contenuto.size()));
        break;
      case Voce::Tipo::Cartella:
        archive_entry_set_filetype(intestazione.get(), AE_IFDIR);
        break;
      case Voce::Tipo::Simbolico:
        archive_entry_set_filetype(intestazione.get(), AE_IFLNK);
        archive_entry_set_symlink(intestazione.get(), voce.contenuto.c_str());
        break;
      case Voce::Tipo::Fisico:
        // In libarchive a hard link is an entry with a link target set, not a file type of its
        // own.
        archive_entry_set_filetype(intestazione.get(), AE_IFREG);
        archive_entry_set_hardlink(intestazione.get(), voce.contenuto.c_str());
        break;
    }
    ASSERT_EQ(archive_write_header(scrittore.get(), intestazione.get()), ARCHIVE_OK) << voce.nome;
    // Links keep their target in the header and directories have no body, so only files are
    // followed by data.
    if (voce.tipo == Voce::Tipo::File) {
      archive_write_data(scrittore.get(), voce.contenuto.data(), voce.contenuto.size());
    }
  }
  // Closing writes the end of the archive and flushes the compressed stream, so its result is
  // checked here instead of being lost in the deleter.
  ASSERT_EQ(archive_write_close(scrittore.get()), ARCHIVE_OK);
}

// The stand-in recogniser as a self-contained executable.
std::string riconoscitore_eseguibile() {
  // The first line makes the system start the script with that interpreter, so the file can be run
  // with no separate script argument.
  return "#!" + PYTHON + "\n" + contenuto_di(SCRIPT_FINTO);
}

class Riconoscitore : public testing::Test {
 protected:
  void SetUp() override {
    // Values inherited from the shell that runs the tests would otherwise decide the resolution.
    for (const char* nome : VARIABILI) ::unsetenv(nome);
    // Only the resources are created. The data directory stays absent, which lets a test tell
    // whether an extraction was begun.
    fs::create_directories(risorse());
  }
  void TearDown() override {
    for (const char* nome : VARIABILI) ::unsetenv(nome);
  }

  fs::path risorse() const { return cartella_.percorso() / "risorse"; }
  fs::path dati() const { return cartella_.percorso() / "dati"; }
  fs::path ner() const { return risorse() / "ner"; }
  fs::path archivio() const { return ner() / "mirvessa-ner.tar.gz"; }

  void scrivi_archivio_valido() {
    fs::create_directories(ner());
    scrivi_archivio(archivio(), {{Voce::Tipo::Cartella, "mirvessa-ner", ""},
                                 {Voce::Tipo::File, std::string(ESEGUIBILE), riconoscitore_eseguibile()}});
  }
  std::string digest_archivio() const {
    // The digest covers the compressed bytes of the archive, not the files inside it.
    return crypto::hex_di(crypto::capacita::digest_di(contenuto_di(archivio())));
  }
  fs::path estratto_atteso() const {
    // A digest starting with 0123456789abcdef gives
    // dati/ner-0123456789abcdef/mirvessa-ner/mirvessa-ner. Two parent_path steps from there lead
    // back to the ner- directory.
    return dati() / ("ner-" + digest_archivio().substr(0, 16)) / ESEGUIBILE;
  }

  // Entries of the data directory, the partial extraction directory excepted.
  std::vector<std::string> estrazioni() const {
    std::vector<std::string> nomi;
    std::error_code errore;
    // With the error code overload a missing data directory gives an empty list instead of an
    // exception.
    for (const auto& voce : fs::directory_iterator(dati(), errore)) {
      const std::string nome = voce.path().filename().native();
      if (!nome.starts_with("ner-parziale-")) nomi.push_back(nome);
    }
    return nomi;
  }

  static constexpr const char* VARIABILI[] = {"MIRVESSA_NER_PYTHON", "MIRVESSA_NER_SCRIPT",
                                              "MIRVESSA_DEV_NER_MODEL"};
  CartellaTemporanea cartella_;
};

// The notice names only a path; for a failed extraction the reason is expected on standard error
// instead.
std::string avviso_inutilizzabile(const std::string& dettaglio) {
  return "Il riconoscimento dei nomi risulta installato ma non è utilizzabile (" + dettaglio +
         "). L'analisi è incompleta: i nomi di persona non sono stati cercati.";
}
const std::string AVVISO_ASSENTE =
    "Il riconoscimento dei nomi non è presente in questa installazione. L'analisi è incompleta: i nomi di "
    "persona "
    "non sono stati cercati.";

TEST_F(Riconoscitore, VariabiliDAmbiente) {
  // A broken runtime in the resources is not looked at while the environment names one.
  fs::create_directories(ner());
  Applicazione applicazione(risorse(), dati());
  ::setenv("MIRVESSA_NER_PYTHON", PYTHON.c_str(), 1);
  ::setenv("MIRVESSA_NER_SCRIPT", "/script/mancante.py", 1);
  const RisoluzioneNer trovato = resolve_ner(applicazione);
  ASSERT_TRUE(std::holds_alternative<NerTrovato>(trovato));
  EXPECT_EQ(std::get<NerTrovato>(trovato).interprete, PYTHON);
  // The script does not exist, yet its path must come back unchanged: resolving does not reject
  // it.
  EXPECT_EQ(std::get<NerTrovato>(trovato).script, "/script/mancante.py");
  EXPECT_EQ(nome_variante(std::get<NerTrovato>(trovato).origine), "Ambiente");

  ::setenv("MIRVESSA_NER_PYTHON", "/interprete/mancante", 1);
  ProviderNer provider = build_ner_provider(applicazione);
  // A failed resolution still yields a provider object, whose model is "none", along with the
  // notice.
  EXPECT_EQ(provider.provider->model_id(), "none");
  EXPECT_EQ(provider.avviso, avviso_inutilizzabile("/interprete/mancante"));

  // Only one of the two: both ignored, and the resources decide.
  fs::remove(ner());
  ::unsetenv("MIRVESSA_NER_SCRIPT");
  // MIRVESSA_NER_PYTHON still names the missing interpreter, so if it were used alone the notice
  // would carry that path.
  EXPECT_EQ(build_ner_provider(applicazione).avviso, AVVISO_ASSENTE);
  ::unsetenv("MIRVESSA_NER_PYTHON");
  ::setenv("MIRVESSA_NER_SCRIPT", SCRIPT_FINTO.c_str(), 1);
  EXPECT_EQ(build_ner_provider(applicazione).avviso, AVVISO_ASSENTE);
}

TEST_F(Riconoscitore, RisorseSenzaArchivio) {
  Applicazione senza_risorse(std::nullopt, dati());
  EXPECT_TRUE(std::holds_alternative<NerAssente>(resolve_ner(senza_risorse)));

  Applicazione applicazione(risorse(), dati());
  EXPECT_EQ(build_ner_provider(applicazione).avviso, AVVISO_ASSENTE);

  // The mere presence of this directory changes the answer: without it the recogniser is absent,
  // while an empty one counts as installed but unusable.
  fs::create_directories(ner());
  const ProviderNer vuota = build_ner_provider(applicazione);
  EXPECT_EQ(vuota.avviso, avviso_inutilizzabile((ner() / "mirvessa-ner").native()));
  EXPECT_FALSE(vuota.provider->is_available());

  scrivi_file(ner() / "mirvessa-ner", riconoscitore_eseguibile());
  // The written file needs its execute bit; this call replaces the whole mode with 0700.
  fs::permissions(ner() / "mirvessa-ner", fs::perms::owner_all);
  const RisoluzioneNer trovato = resolve_ner(applicazione);
  ASSERT_TRUE(std::holds_alternative<NerTrovato>(trovato));
  EXPECT_EQ(std::get<NerTrovato>(trovato).interprete, (ner() / "mirvessa-ner").native());
  EXPECT_EQ(std::get<NerTrovato>(trovato).script, "");
  EXPECT_EQ(nome_variante(std::get<NerTrovato>(trovato).origine), "RisorseApplicazione");
}

TEST_F(Riconoscitore, ArchivioEstrattoUnaVoltaERiusato) {
  scrivi_archivio_valido();
  std::string in_maiuscolo = digest_archivio();
  // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned char.
  for (char& c : in_maiuscolo) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Upper case and a final newline must not count as a difference from the computed digest.
  scrivi_file(ner() / "mirvessa-ner.tar.gz.sha256", in_maiuscolo + "\n");

  RiconoscitoreFinto finto;
  Applicazione applicazione(risorse(), dati());
  const ProviderNer provider = build_ner_provider(applicazione);
  EXPECT_FALSE(provider.avviso.has_value());
  ASSERT_TRUE(provider.provider->is_available());
  // The entry was stored as 0777; the executable keeps its execute bits but loses write for group
  // and others.
  EXPECT_EQ(storage::prova::modo_di(estratto_atteso()), 0755u);
  EXPECT_EQ(storage::prova::modo_di(estratto_atteso().parent_path().parent_path()), 0700u);
  // The file clock may count from another epoch than the system clock, so the archive's 1700000000
  // seconds are converted before comparing.
  EXPECT_EQ(fs::last_write_time(estratto_atteso()).time_since_epoch(),
            fs::file_time_type::clock::from_sys(std::chrono::sys_seconds(1700000000s)).time_since_epoch());
  // The unpacked executable is the recogniser itself.
  const detection::RisultatoNer trovate = provider.provider->detect("Abito a Roma");
  ASSERT_TRUE(trovate.has_value()) << trovate.error().debug();
  EXPECT_EQ(trovate->size(), 1u);

  // This marker is not in the archive: it survives if the extraction is reused and vanishes if the
  // directory is replaced.
  const fs::path segno = estratto_atteso().parent_path() / "segno";
  scrivi_file(segno, "x");
  const RisoluzioneNer seconda = resolve_ner(applicazione);
  ASSERT_TRUE(std::holds_alternative<NerTrovato>(seconda));
  EXPECT_EQ(std::get<NerTrovato>(seconda).interprete, estratto_atteso().native());
  EXPECT_TRUE(fs::exists(segno)) << "unpacked again";
  // One entry alone shows that the second resolution left no other extraction beside the first.
  EXPECT_EQ(estrazioni(), std::vector<std::string>{estratto_atteso().parent_path().parent_path().filename()});

  // An extraction that others could have changed is not trusted: it is unpacked anew.
  fs::permissions(estratto_atteso(), fs::perms::group_write, fs::perm_options::add);
  ASSERT_TRUE(std::holds_alternative<NerTrovato>(resolve_ner(applicazione)));
  // Adding group write turned 0755 into 0775. The missing marker shows that the whole directory
  // was replaced, not just the mode put right.
  EXPECT_FALSE(fs::exists(segno));
  EXPECT_EQ(storage::prova::modo_di(estratto_atteso()), 0755u);
  // Ends the recogniser process that the detect call above made use of.
  applicazione.stato_ner().ferma();
}

TEST_F(Riconoscitore, DigestDiversoNienteEstratto) {
  scrivi_archivio_valido();
  const std::string digest = digest_archivio();
  // The digest itself is right, but the file name follows it. The whole trimmed line is compared,
  // so this form is refused, as the message below shows.
  scrivi_file(ner() / "mirvessa-ner.tar.gz.sha256", digest + "  mirvessa-ner.tar.gz\n");
  Applicazione applicazione(risorse(), dati());
  testing::internal::CaptureStderr();
  const ProviderNer provider = build_ner_provider(applicazione);
  const std::string diagnostica = testing::internal::GetCapturedStderr();
  EXPECT_EQ(provider.avviso, avviso_inutilizzabile(archivio().native()));
  EXPECT_EQ(diagnostica,
            "riconoscitore non estraibile: l'archivio del riconoscitore non corrisponde a quello "
            "distribuito (atteso " +
                digest + "  mirvessa-ner.tar.gz, trovato " + digest +
                "). Non viene estratto: sarebbe codice non nostro eseguito con i permessi "
                "dell'utente.\n");
  // The comparison comes before any writing: even the data directory must not have been created.
  EXPECT_FALSE(fs::exists(dati()));

  // A blank digest file skips the comparison.
  scrivi_file(ner() / "mirvessa-ner.tar.gz.sha256", " \n");
  EXPECT_FALSE(build_ner_provider(applicazione).avviso.has_value());
}

TEST_F(Riconoscitore, VociRifiutate) {
  struct Caso {
    std::vector<Voce> voci;
    std::string motivo;
  };
  const std::string eseguibile = riconoscitore_eseguibile();
  // In the first row the valid executable precedes the link, so one bad entry must fail the whole
  // extraction. In the second the hard link takes the executable's own place. The last row has
  // only acceptable entries but lacks the executable, and so gets a different message.
  const Caso casi[] = {
      {{{Voce::Tipo::File, std::string(ESEGUIBILE), eseguibile},
        {Voce::Tipo::Simbolico, "mirvessa-ner/via", "/etc"}},
       "estrazione del riconoscitore fallita: collegamento nell'archivio"},
      {{{Voce::Tipo::File, "altro", "x"}, {Voce::Tipo::Fisico, std::string(ESEGUIBILE), "altro"}},
       "estrazione del riconoscitore fallita: collegamento nell'archivio"},
      {{{Voce::Tipo::File, "mirvessa-ner/../../fuori", "x"},
        {Voce::Tipo::File, std::string(ESEGUIBILE), eseguibile}},
       "estrazione del riconoscitore fallita: percorso con \"..\" nell'archivio"},
      {{{Voce::Tipo::File, (cartella_.percorso() / "assoluto").native(), "x"}},
       "estrazione del riconoscitore fallita: percorso assoluto nell'archivio"},
      {{{Voce::Tipo::File, "mirvessa-ner/altro", "x"}}, "l'archivio non conteneva il riconoscitore atteso"},
  };
  for (const Caso& caso : casi) {
    // Each row starts with no data directory, so whatever is found afterwards comes from that row.
    fs::remove_all(dati());
    fs::create_directories(ner());
    scrivi_archivio(archivio(), caso.voci);
    Applicazione applicazione(risorse(), dati());
    testing::internal::CaptureStderr();
    EXPECT_EQ(build_ner_provider(applicazione).avviso, avviso_inutilizzabile(archivio().native()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "riconoscitore non estraibile: " + caso.motivo + "\n");
    EXPECT_FALSE(fs::exists(cartella_.percorso() / "fuori"));
    // From an extraction directory inside dati(), mirvessa-ner/../../fuori climbs one level above
    // that directory and would land here.
    EXPECT_FALSE(fs::exists(dati() / "fuori"));
    EXPECT_FALSE(fs::exists(cartella_.percorso() / "assoluto"));
  }
}

TEST_F(Riconoscitore, SenzaCartellaDatiUnaCartellaTemporaneaPrivata) {
  scrivi_archivio_valido();
  Applicazione applicazione(risorse(), std::nullopt);
  const RisoluzioneNer trovato = resolve_ner(applicazione);
  ASSERT_TRUE(std::holds_alternative<NerTrovato>(trovato));
  const fs::path eseguibile = std::get<NerTrovato>(trovato).interprete;
  // The three steps leave the executable's name, its mirvessa-ner directory and the extraction
  // directory, ending at the temporary base.
  const fs::path base = eseguibile.parent_path().parent_path().parent_path();
  EXPECT_TRUE(fs::is_regular_file(eseguibile));
  EXPECT_EQ(base.parent_path(), fs::temp_directory_path());
  EXPECT_TRUE(base.filename().native().starts_with("mirvessa-ner-"));
  EXPECT_EQ(storage::prova::modo_di(base), 0700u);
  // The base lies outside cartella_, so the test removes it itself.
  fs::remove_all(base);
}

TEST_F(Riconoscitore, SceltaDelModello) {
  struct Caso {
    const char* valore;  // nullptr: unset
    std::string modello;
    std::string licenza;
    bool distribuibile;
  };
  // The variable is matched exactly: the _lg name, the upper-case spelling and an unset variable
  // all end in xx_ent_wiki_sm. Licence and distributability must follow the model chosen, not the
  // one asked for.
  const Caso casi[] = {
      {"it_core_news_sm", "it_core_news_sm", "CC BY-NC-SA 3.0", false},
      {"it_core_news_lg", "xx_ent_wiki_sm", "MIT", true},
      {"IT_CORE_NEWS_SM", "xx_ent_wiki_sm", "MIT", true},
      {nullptr, "xx_ent_wiki_sm", "MIT", true},
  };
  ::setenv("MIRVESSA_NER_PYTHON", PYTHON.c_str(), 1);
  ::setenv("MIRVESSA_NER_SCRIPT", SCRIPT_FINTO.c_str(), 1);
  for (const Caso& caso : casi) {
    if (caso.valore != nullptr) {
      ::setenv("MIRVESSA_DEV_NER_MODEL", caso.valore, 1);
    } else {
      ::unsetenv("MIRVESSA_DEV_NER_MODEL");
    }
    // A new application for each row keeps the recogniser state of one model from reaching the
    // next.
    Applicazione applicazione(risorse(), dati());
    const ProviderNer provider = build_ner_provider(applicazione);
    EXPECT_FALSE(provider.avviso.has_value());
    EXPECT_EQ(provider.provider->model_id(), caso.modello);
    EXPECT_EQ(provider.provider->license(), caso.licenza);
    EXPECT_EQ(provider.provider->is_distributable(), caso.distribuibile);
    EXPECT_TRUE(provider.provider->is_available());
  }
}

TEST_F(Riconoscitore, UnaSessioneCondivisaFinoAlCambioDiChiave) {
  RiconoscitoreFinto finto;
  ::setenv("MIRVESSA_NER_PYTHON", PYTHON.c_str(), 1);
  ::setenv("MIRVESSA_NER_SCRIPT", SCRIPT_FINTO.c_str(), 1);
  Applicazione applicazione(risorse(), dati());
  // Each turn drops its provider at the end, as separate commands would. A single start across
  // both shows that the process belongs to the application's state and not to the provider.
  for (int comando = 0; comando < 2; ++comando) {
    const ProviderNer provider = build_ner_provider(applicazione);
    ASSERT_TRUE(provider.provider->detect("Abito a Roma").has_value());
  }
  ASSERT_EQ(finto.avvii().size(), 1u);
  const pid_t primo = finto.avvii()[0];
  EXPECT_TRUE(detection::prova::esiste(primo));

  // A provider of the old key outlives the change; its process does not.
  const ProviderNer vecchio = build_ner_provider(applicazione);
  ::setenv("MIRVESSA_DEV_NER_MODEL", "it_core_news_sm", 1);
  // Building the provider is enough to end the old process; no detect call is needed first.
  const ProviderNer nuovo = build_ner_provider(applicazione);
  EXPECT_FALSE(detection::prova::esiste(primo));
  // A cast to a reference throws std::bad_cast for any other provider type, so the test fails
  // instead of going on with a null pointer.
  const auto& sessione_vecchia =
      dynamic_cast<const detection::SpacySidecarProvider&>(*vecchio.provider).sessione();
  const auto& sessione_nuova =
      dynamic_cast<const detection::SpacySidecarProvider&>(*nuovo.provider).sessione();
  ASSERT_TRUE(sessione_vecchia && sessione_nuova);
  EXPECT_NE(sessione_vecchia, sessione_nuova);
  EXPECT_EQ(sessione_nuova->modello(), "it_core_news_sm");

  ASSERT_TRUE(nuovo.provider->detect("Abito a Roma").has_value());
  // The old provider was never asked to detect again, so the second start belongs to the new
  // session.
  ASSERT_EQ(finto.avvii().size(), 2u);
  applicazione.stato_ner().ferma();
  for (const pid_t pid : finto.avvii()) EXPECT_FALSE(detection::prova::esiste(pid));
}

}  // namespace
}  // namespace mirvessa::desktop
