#include "leak_scanner/leak_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "detection/detection.h"

namespace mirvessa::leak_scanner {
namespace {

using Trovato = std::tuple<std::string, std::string, std::size_t, std::size_t, int>;

std::vector<Trovato> trovati(const LeakScanResult& r) {
  std::vector<Trovato> elenco;
  for (const ResidualFinding& f : r.findings()) {
    elenco.emplace_back(f.kind, f.value, f.span.first, f.span.second, static_cast<int>(f.severity));
  }
  return elenco;
}

detection::rules::RisultatoRegola nessuna(std::string_view) {
  return std::vector<DetectedEntity>{};
}

// An engine that reports exactly the given entities, whatever the text.
MotoreRegole fisso(std::vector<DetectedEntity> entita) {
  return [entita](std::string_view) -> detection::rules::RisultatoRegola { return entita; };
}

DetectedEntity entita(EntityCategory categoria, std::size_t inizio, std::size_t fine, bool validata = false) {
  DetectedEntity e;
  e.category = categoria;
  e.start = inizio;
  e.end = fine;
  e.original_value = "motore";
  e.deterministically_validated = validata;
  return e;
}

TEST(SegnapostiAlterati, Tabella) {
  struct Caso {
    std::string_view testo;
    std::vector<std::string> attesi;
  };
  const Caso casi[] = {
      {"[persona_1] [Persona 1] [PERSONA 1] [] [PERSONA] [persona_1]",
       {"[persona_1]", "[Persona 1]", "[PERSONA 1]", "[]"}},
      {"[a [PERSONA_1]", {"["}},
      {"fine [PERSONA_1", {"[PERSONA_1"}},
      {"[1]", {"[1]"}},
      {"[x]", {"[x]"}},
      {"[Metadati del documento]", {"[Metadati del documento]"}},
      {"[Testo eliminato nelle revisioni]", {"[Testo eliminato nelle revisioni]"}},
      {"[CODICE_FISCALE_2] [PERSONA] [PERSONA_12]", {}},
      // capitals and "_", then at most one "_" and digits to the end
      {"[A_1_2] [_1] [A_] [A1] [_] [__1] [A_01] [A_1\n] [_A_7] [AB__3]",
       {"[A_1_2]", "[_1]", "[A1]", "[A_1\n]"}},
      {"[città] x [città] y [città]", {"[città]"}},  // reported once
      {"[", {"["}},
      {"][[EMAIL_1]", {"["}},
      {"[1PERSONA]", {"[1PERSONA]"}},
      {"", {}},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(find_malformed_placeholders(caso.testo), caso.attesi) << caso.testo;
  }
}

TEST(Scansione, PassateProprieConMotoreVuoto) {
  const std::string corsa = "A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8S9t0";  // 40 letters and digits
  struct Caso {
    std::string testo;
    std::vector<Trovato> attesi;
  };
  const Caso casi[] = {
      {"", {}},
      {"[PERSONA_1] [EMAIL_2]", {}},
      {"10.0.0.1", {{"IndirizzoIP", "10.0.0.1", 0, 8, 1}}},
      {"192.168.001.010", {{"IndirizzoIP", "192.168.001.010", 0, 15, 1}}},
      {"10.0.0.256", {}},
      {"999.1.1.1", {}},
      {"v1.2.3.4", {}},
      {"1.2.3.4.5", {{"IndirizzoIP", "1.2.3.4", 0, 7, 1}}},
      {"12345678", {{"SequenzaNumericaSospetta", "12345678", 0, 8, 1}}},
      {"1234567", {}},
      {"IT12345678", {}},
      {"ID_12345678", {}},
      {"è12345678", {{"SequenzaNumericaSospetta", "12345678", 2, 10, 1}}},
      {"password: " + corsa, {{"ApiKeyOToken", corsa, 10, 50, 2}}},
      {"tokens " + corsa, {}},
      {"token" + std::string(36, ' ') + corsa, {}},  // begins 41 bytes before the run
      {"token" + std::string(35, ' ') + corsa, {{"ApiKeyOToken", corsa, 40, 80, 2}}},
      {corsa + " token", {}},
      {"Token " + corsa, {{"ApiKeyOToken", corsa, 6, 46, 2}}},
      {"API-KEY=" + corsa, {{"ApiKeyOToken", corsa, 8, 48, 2}}},
      {"api_key " + corsa, {{"ApiKeyOToken", corsa, 8, 48, 2}}},
      // Windows that begin inside the "è": moved back to its first byte.
      {"tokenè" + std::string(34, ' ') + corsa, {}},
      {"èkey" + std::string(36, ' ') + corsa, {{"ApiKeyOToken", corsa, 41, 81, 2}}},
      // A vendor-shaped token is reported by its shape, not again as a long token.
      {"x ghp_" + std::string(36, 'a'), {{"ApiKeyOToken", "ghp_" + std::string(36, 'a'), 2, 42, 2}}},
      {"AKIA" + std::string(16, 'Z'), {{"ApiKeyOToken", "AKIA" + std::string(16, 'Z'), 0, 20, 2}}},
      {"AKIA" + std::string(17, 'Z'), {}},
      {"xoxb-abcdefghij-x", {{"ApiKeyOToken", "xoxb-abcdefghij-x", 0, 17, 2}}},
      // inside a longer run, and after shorter runs
      {"x-sk-" + std::string(25, 'z'), {{"ApiKeyOToken", "sk-" + std::string(25, 'z'), 2, 30, 2}}},
      {"1.2 3.4.5 10.0.0.1", {{"IndirizzoIP", "10.0.0.1", 10, 18, 1}}},
      {"1234 12345 123456789", {{"SequenzaNumericaSospetta", "123456789", 11, 20, 1}}},
  };
  for (const Caso& caso : casi) {
    const LeakScanResult r = scan_before_export(caso.testo, nessuna);
    EXPECT_TRUE(r.entities.empty());
    EXPECT_EQ(trovati(r), caso.attesi) << caso.testo;
    int massima = 0;
    for (const Trovato& t : caso.attesi) massima = std::max(massima, std::get<4>(t));
    EXPECT_EQ(static_cast<int>(r.max_severity()), massima) << caso.testo;
    EXPECT_EQ(r.blocking(), massima == 2) << caso.testo;
  }
}

// A megabyte in one run of digits, dense in addresses, dense in secrets: each must simply finish (no
// timing is asserted). The runs once were walked again from their start after every match, and
// each token was compared with every secret of the engine.
TEST(Scansione, TestiDiUnMegabyte) {
  constexpr std::size_t MEGABYTE = 1 << 20;
  const std::string cifre(MEGABYTE, '7');
  EXPECT_EQ(trovati(scan_before_export(cifre)),
            (std::vector<Trovato>{{"SequenzaNumericaSospetta", cifre, 0, MEGABYTE, 1}}));

  std::string indirizzi;
  while (indirizzi.size() < MEGABYTE) indirizzi += "1.2.3.4.";
  const std::vector<Trovato> di_indirizzi = trovati(scan_before_export(indirizzi, nessuna));
  ASSERT_EQ(di_indirizzi.size(), MEGABYTE / 8);
  for (std::size_t i = 0; i < di_indirizzi.size(); i += 4099) {
    EXPECT_EQ(di_indirizzi[i], Trovato("IndirizzoIP", "1.2.3.4", 8 * i, 8 * i + 7, 1));
  }

  // The engine reports every other token as a password: the scanner adds the others only.
  const std::string corsa = "A1b2C3d4E5f6G7h8I9j0K1l2M3n4O5p6Q7r8S9t0";
  const std::string riga = "password: " + corsa + "\n";
  std::string segreti;
  std::vector<DetectedEntity> del_motore;
  std::vector<Trovato> attesi;
  std::vector<Trovato> propri;
  for (std::size_t i = 0; segreti.size() < MEGABYTE; ++i) {
    const std::size_t inizio = segreti.size() + 10;
    if (i % 2 == 0) {
      del_motore.push_back(entita(EntityCategory::Password, inizio, inizio + corsa.size()));
      attesi.emplace_back("ApiKeyOToken", corsa, inizio, inizio + corsa.size(), 2);
    } else {
      propri.emplace_back("ApiKeyOToken", corsa, inizio, inizio + corsa.size(), 2);
    }
    segreti += riga;
  }
  attesi.insert(attesi.end(), propri.begin(), propri.end());
  EXPECT_EQ(trovati(scan_before_export(segreti, fisso(std::move(del_motore)))), attesi);
}

TEST(Scansione, TuttiIPassaggiInOrdine) {
  const LeakScanResult r = scan_before_export("12345678 10.0.0.1 [x] sk-abcdefghijklmnopqrstuvwx", nessuna);
  const std::vector<Trovato> attesi = {
      {"IndirizzoIP", "10.0.0.1", 9, 17, 1},
      {"ApiKeyOToken", "sk-abcdefghijklmnopqrstuvwx", 22, 49, 2},
      {"SequenzaNumericaSospetta", "12345678", 0, 8, 1},
      {"PlaceholderAlterato", "[x]", 0, 0, 1},
  };
  EXPECT_EQ(trovati(r), attesi);
  EXPECT_TRUE(r.blocking());
}

// Words of a script the name recogniser cannot read are a residual risk: reported, never blocking.
TEST(Scansione, ParoleDiUnAltraScrittura) {
  struct Caso {
    std::string testo;
    std::vector<std::string> serie;  // the values reported, in order
  };
  const Caso casi[] = {
      {"Il sig. [PERSONA_1] (أحمد كريم) ha firmato.", {"أحمد كريم"}},
      {"Иван Петров\nΓιώργος Παπαδόπουλος", {"Иван Петров", "Γιώργος Παπαδόπουλος"}},
      {"Firma: דוד כהן; referente 王小明.", {"דוד כהן", "王小明"}},
      // combining vowel signs belong to the word
      {"Ospite: राहुल शर्मा.", {"राहुल शर्मा"}},
      // after accented Latin letters and symbols beyond them
      {"Perché → là: «Москва» è lì.", {"Москва"}},
      // a hyphen or a line break parts two runs
      {"Петров-Водкин", {"Петров", "Водкин"}},
      // Latin letters of every kind, modifier letters shared by all scripts
      {"Perché così: Ægir, Øresund, façade, naïve, Łódź, Hawaiʻi, ʼOkina", {}},
      // letters used as symbols: one character per word
      {"α = 0,05; 5 µm; 3 Ω; β e γ; il segno 王", {}},
      {"[PERSONA_1] [EMAIL_2] è in ufficio.", {}},
      {"", {}},
  };
  for (const Caso& caso : casi) {
    const LeakScanResult r = scan_before_export(caso.testo, nessuna);
    std::vector<Trovato> attesi;
    std::size_t da = 0;
    for (const std::string& serie : caso.serie) {
      const std::size_t inizio = caso.testo.find(serie, da);
      ASSERT_NE(inizio, std::string::npos) << serie;
      da = inizio + serie.size();
      attesi.emplace_back("ScritturaNonLatina", serie, inizio, da, 1);
    }
    EXPECT_EQ(trovati(r), attesi) << caso.testo;
    EXPECT_EQ(r.max_severity(), attesi.empty() ? Severita::Nessuna : Severita::Avviso) << caso.testo;
    EXPECT_FALSE(r.blocking()) << caso.testo;
  }

  // The pass comes after every other one, so their findings keep their order; a bracket written
  // in another script is an altered placeholder and a run of that script both.
  const LeakScanResult r = scan_before_export("Ольга 12345678 [x] [ИМЯ_1]", nessuna);
  const std::vector<Trovato> attesi = {
      {"SequenzaNumericaSospetta", "12345678", 11, 19, 1},
      {"PlaceholderAlterato", "[x]", 0, 0, 1},
      {"PlaceholderAlterato", "[ИМЯ_1]", 0, 0, 1},
      {"ScritturaNonLatina", "Ольга", 0, 10, 1},
      {"ScritturaNonLatina", "ИМЯ", 25, 31, 1},
  };
  EXPECT_EQ(trovati(r), attesi);
}

TEST(Scansione, EntitaDelMotore) {
  const std::string fornitore = "sk-" + std::string(30, 'k');  // also a long token
  const std::string testo_token = "chiave " + fornitore;
  struct Caso {
    std::string testo;
    std::vector<DetectedEntity> entita;
    std::vector<Trovato> attesi;
  };
  const Caso casi[] = {
      {"RSSMRA85T10A562S",
       {entita(EntityCategory::CodiceFiscale, 0, 16, true)},
       {{"CodiceFiscale", "RSSMRA85T10A562S", 0, 16, 2}}},
      {"RSSMRA85T10A562X",
       {entita(EntityCategory::CodiceFiscale, 0, 16)},
       {{"CodiceFiscale", "RSSMRA85T10A562X", 0, 16, 1}}},
      {"Mario Rossi",
       {entita(EntityCategory::NomeCompleto, 0, 11)},
       {{"NomeCompleto", "Mario Rossi", 0, 11, 1}}},
      {"host 1.1.1.1",
       {entita(EntityCategory::IndirizzoIp, 5, 12)},
       {{"IndirizzoIp", "1.1.1.1", 5, 12, 1}, {"IndirizzoIP", "1.1.1.1", 5, 12, 1}}},
      {testo_token, {entita(EntityCategory::Token, 7, 40)}, {{"ApiKeyOToken", fornitore, 7, 40, 2}}},
      // Touching the entity is not overlapping it: the vendor token is reported by its own pass.
      {testo_token,
       {entita(EntityCategory::Secret, 0, 7)},
       {{"ApiKeyOToken", "chiave ", 0, 7, 2}, {"ApiKeyOToken", fornitore, 7, 40, 2}}},
      // The value reaches into a masked placeholder: it is read from the text, not the copy.
      {"Mario [PERSONA_1]",
       {entita(EntityCategory::NomeCompleto, 0, 15)},
       {{"NomeCompleto", "Mario [PERSONA_", 0, 15, 1}}},
      // Offsets that do not fit the text keep the engine's value; every entity gives a finding.
      {"è", {entita(EntityCategory::Nome, 0, 1)}, {{"Nome", "motore", 0, 1, 1}}},
      {"ab", {entita(EntityCategory::Nome, 1, 9)}, {{"Nome", "motore", 1, 9, 1}}},
  };
  for (const Caso& caso : casi) {
    const LeakScanResult r = scan_before_export(caso.testo, fisso(caso.entita));
    EXPECT_EQ(trovati(r), caso.attesi) << caso.testo;
    ASSERT_EQ(r.entities.size(), caso.entita.size());
    EXPECT_EQ(r.entities[0].original_value, std::get<1>(caso.attesi[0])) << caso.testo;
  }
}

TEST(Scansione, IlMotoreVedeLaCopiaMascherata) {
  struct Caso {
    std::string testo;
    std::string copia;
  };
  const Caso casi[] = {
      {"a [PERSONA_1] [persona_1] [EMAIL_٣]",
       "a" + std::string(13, ' ') + "[persona_1]" + std::string(11, ' ')},
      // the number follows the last "_"; capitals, digits and "_" before it
      {"[A_1] [A__1] [A1_2] [AB_1_2] [X_00]", std::string(35, ' ')},
      {"[_1] [1_A] [A_] [A_1a] [A_1 ] [A_1\n] [a_1]", "[_1] [1_A] [A_] [A_1a] [A_1 ] [A_1\n] [a_1]"},
      // digits of other scripts, also after ASCII ones
      {"[PERSONA_1\u0663] [A_\uff11] [\u00c9_1] [A_\u0663x]",
       std::string(22, ' ') + "[\u00c9_1] [A_\u0663x]"},
      {"[[B_2]] [C_3", "[" + std::string(5, ' ') + "] [C_3"},
  };
  for (const Caso& caso : casi) {
    std::string visto;
    const MotoreRegole spia = [&visto](std::string_view copia) -> detection::rules::RisultatoRegola {
      visto = std::string(copia);
      return std::vector<DetectedEntity>{};
    };
    scan_before_export(caso.testo, spia);
    EXPECT_EQ(visto, caso.copia) << caso.testo;
  }
}

TEST(Scansione, UnaRicercaInterrottaBlocca) {
  const MotoreRegole fallito = [](std::string_view) -> detection::rules::RisultatoRegola {
    return std::unexpected(pattern::PatternError(pattern::PatternError::Tipo::LimiteSuperato));
  };
  const LeakScanResult r = scan_before_export("testo innocuo", fallito);
  ASSERT_EQ(r.findings().size(), 1u);
  EXPECT_EQ(r.findings()[0].kind, "ControlloIncompleto");
  EXPECT_EQ(r.findings()[0].span, (std::pair<std::size_t, std::size_t>{0, 0}));
  EXPECT_TRUE(r.blocking());
  EXPECT_EQ(r.max_severity(), Severita::Blocco);
}

TEST(Scansione, MotoreVero) {
  const LeakScanResult segnaposti = scan_before_export("[PERSONA_1] [EMAIL_2]");
  EXPECT_TRUE(segnaposti.entities.empty());
  EXPECT_TRUE(segnaposti.findings().empty());

  const LeakScanResult ip = scan_before_export("10.0.0.1");
  std::vector<std::string> tipi;
  for (const ResidualFinding& f : ip.findings()) tipi.push_back(f.kind);
  EXPECT_EQ(tipi, (std::vector<std::string>{"IndirizzoIp", "IndirizzoIP"}));
}

}  // namespace
}  // namespace mirvessa::leak_scanner
