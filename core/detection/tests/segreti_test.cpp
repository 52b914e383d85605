#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "detection/detection.h"
#include "detection/rules/codice_fiscale.h"
#include "rules/email.h"
#include "rules/segreti.h"

namespace mirvessa::detection::rules::segreti {
namespace {

using enum EntityCategory;

// SHA-256 of "abc": hexadecimal, entropy 3.84.
constexpr std::string_view DIGEST = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr std::string_view CASUALE = "Xk9fT2mQ7vL4pR8sW1nZ6bY3cH5jD0gA2eK7uN4q";  // 40 letters and digits
constexpr std::string_view RIGA_BASE64 = "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQC7VJTUt9Us8cKj";
constexpr std::string_view PEM_BEGIN = "-----BEGIN PRIVATE KEY-----";
constexpr std::string_view PEM_END = "-----END PRIVATE KEY-----";

struct Atteso {
  std::string valore;
  EntityCategory categoria;
  bool certo = true;
};

void verifica(std::string_view testo, const std::vector<Atteso>& attesi) {
  const RisultatoRegola trovate = find_segreti(testo);
  ASSERT_TRUE(trovate.has_value()) << testo;
  ASSERT_EQ(trovate->size(), attesi.size()) << testo;
  for (std::size_t i = 0; i < attesi.size(); ++i) {
    const DetectedEntity& e = (*trovate)[i];
    EXPECT_EQ(e.original_value, testo.substr(e.start, e.end - e.start)) << testo;
    EXPECT_EQ(e.original_value, attesi[i].valore) << testo;
    EXPECT_EQ(e.category, attesi[i].categoria) << testo;
    EXPECT_EQ(e.deterministically_validated, attesi[i].certo) << testo;
    EXPECT_EQ(e.confidence, attesi[i].certo ? ConfidenceLevel::High : ConfidenceLevel::Medium) << testo;
    EXPECT_EQ(e.id, "segreto_" + std::to_string(i));
    EXPECT_FALSE(e.placeholder.has_value());
    EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
    EXPECT_EQ(e.review_status, ReviewStatus::Pending);
  }
}

struct Caso {
  std::string testo;
  std::vector<Atteso> attesi;
};

void verifica_tutti(const std::vector<Caso>& casi) {
  for (const Caso& caso : casi) verifica(caso.testo, caso.attesi);
}

TEST(Segreti, ValoriEtichettati) {
  verifica_tutti({
      {"password: Segreto123!", {{"Segreto123!", Password}}},
      {"password: Segreto123.", {{"Segreto123", Password}}},
      {"password: obbligatoria", {}},
      {"password: ********", {}},
      {"password: <tua password>", {}},
      {"la password è segretissima", {}},
      {"la password è Segreto123", {{"Segreto123", Password}}},
      {"la password è Segreto123.", {{"Segreto123", Password}}},
      {"password: \"due parole\"", {{"due parole", Password}}},
      {"PASSWORD = 'due parole'", {{"due parole", Password}}},
      {"password: \u201cdue parole\u201d", {{"due parole", Password}}},
      {"pwd := Segreto123;", {{"Segreto123", Password}}},
      {"password del DB_PROD: Segreto123", {{"Segreto123", Password}}},
      {"Passphrase temporanea: cavallo-batteria", {{"cavallo-batteria", Password}}},
      {"api_key: \"due parole\"", {}},
      {"token = " + std::string(30, 'q'), {}},
      {"token = " + std::string(29, 'q') + "7", {{std::string(29, 'q') + "7", Token}}},
      {"API_KEY=Abc123def456ghi789", {{"Abc123def456ghi789", ApiKey}}},
      {"client_secret=Abc123def456ghi789", {{"Abc123def456ghi789", Secret}}},
      {"access_token: AbcdefghijKLMNOPQRSTuv", {{"AbcdefghijKLMNOPQRSTuv", Token}}},  // long, both cases
      {"token: abc12", {}},                                                           // too short
      {"secret: ./config/chiavi.pem", {}},                                            // a path
      {"token: 123e4567-e89b-12d3-a456-426614174000", {}},                            // a UUID
  });
  const RisultatoRegola trovate = find_segreti("password: Segreto123!");
  ASSERT_TRUE(trovate.has_value());
  ASSERT_EQ(trovate->size(), 1u);
  EXPECT_EQ((*trovate)[0].start, 10u);
  EXPECT_EQ((*trovate)[0].end, 21u);
}

TEST(Segreti, AltreEtichetteEComandi) {
  verifica_tutti({
      {"password\n: Segreto123", {{"Segreto123", Password}}},
      {"La password del wifi\nè Girasole77", {{"Girasole77", Password}}},
      {"mysql -u root -pSegreto123 db", {{"Segreto123", Password}}},
      {"mysql -u root -p'Segreto 123' db", {{"Segreto 123", Password}}},
      {"curl -u anna:Segreto123 https://x", {{"Segreto123", Password}}},
      {"sshpass -p Segreto123 ssh host", {{"Segreto123", Password}}},
      {"mysqldump --password=$DB_PASS app", {}},
      {"pw Girasole77", {{"Girasole77", Password}}},
      {"pw Girasole", {}},  // abbreviated labels want a digit
      {"PIN: 1234", {{"1234", Password}}},
      {"PIN: 123", {}},
      {"PIN: 123456789", {}},
      {"il codice otp è 482913", {{"482913", Password}}},
      {"codice del cancello: 4821", {{"4821", Password}}},
      {"la password l'ho impostata a Girasole7.", {{"Girasole7", Password}}},
      {"codice di accesso: AB12-CD34", {{"AB12-CD34", Password}}},
      {"codice di accesso: ABCDEF", {}},
      {"credenziali: anna/Segreto123", {{"anna/Segreto123", Password}}},
      {"credenziali: https://x/y", {}},
  });
  const RisultatoRegola pin = find_segreti("PIN: 1234");
  ASSERT_TRUE(pin.has_value());
  ASSERT_EQ(pin->size(), 1u);
  EXPECT_EQ((*pin)[0].start, 5u);
  EXPECT_EQ((*pin)[0].end, 9u);
}

// Labels whose keyword sits deep in a run of name characters, spans the run's end or follows a
// letter other than ASCII, and client names far from their "-p".
TEST(Segreti, EtichetteInNomiLunghiEComandiRipetuti) {
  verifica_tutti({
      {"tokentokentoken: Abc123def456ghi789", {{"Abc123def456ghi789", Token}}},
      {"my_chiave api: Abc123def456ghi789", {{"Abc123def456ghi789", ApiKey}}},
      {"token.token.x-password: Segreto123!", {{"Segreto123!", Password}}},
      {std::string(40, 'x') + "_password_" + std::string(30, 'y') + ": Segreto123!",
       {{"Segreto123!", Password}}},
      {"\u00E0password: Segreto123!", {}},  // no word boundary before the label
      {"DB_PASSWORD_OLD= \"q1w2e3r4\" pwd: x9Yz!kk2", {{"q1w2e3r4", Password}, {"x9Yz!kk2", Password}}},
      {"mysql mysql mysql -pSecret123", {{"Secret123", Password}}},
      {"mysql a\n-pSecret123 mysql", {{"Secret123", Password}}},
      {"mysql a\nb -pSecret123", {}},
      {"mariadb-dump -u root -pSecret123 -x", {{"Secret123", Password}}},
  });
}

// Shapes that once took minutes on a megabyte: each must simply finish (no timing is asserted).
TEST(Segreti, RipetizioniDiUnMegabyte) {
  constexpr std::size_t MEGABYTE = 1 << 20;
  const auto ripetuto = [&](std::string_view pezzo) {
    std::string testo;
    while (testo.size() < MEGABYTE) testo += pezzo;
    return testo;
  };
  verifica_tutti({
      {ripetuto("token"), {}},
      {ripetuto("token."), {}},
      {ripetuto("password"), {}},
      {ripetuto("mysql "), {}},
      // A long s or a Kelvin sign, which (?i) reads as "s" and "k", in the text.
      {ripetuto("token.") + "\u017F", {}},
      {ripetuto("to\u212Aen"), {}},
      {ripetuto("token") + ": Abc123def456ghi789", {{"Abc123def456ghi789", Token}}},
      {ripetuto("mysql ") + "-pSecret123", {{"Secret123", Password}}},
  });
}

TEST(Segreti, FormatiDeiFornitori) {
  verifica_tutti({
      {"OPENAI_KEY sk-proj-Abcdefghij1234567890XYZ", {{"sk-proj-Abcdefghij1234567890XYZ", ApiKey}}},
      {"sk-ant-abcdefghijklmnopqrstuvwxyz", {}},  // needs a digit or a capital
      {"id AKIAIOSFODNN7EXAMPLE", {{"AKIAIOSFODNN7EXAMPLE", ApiKey}}},
      {"id AKIAIOSFODNNXEXAMPLE", {}},
      {"aws_secret_access_key = wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY",
       {{"wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", Secret}}},
      {"ghp_abcdefghijklmnopqrstuvwxyz0123456789", {{"ghp_abcdefghijklmnopqrstuvwxyz0123456789", Token}}},
      {"github_pat_11ABCDEFG0123456789_abcdefghij", {{"github_pat_11ABCDEFG0123456789_abcdefghij", Token}}},
      {"glpat-abcdefghij0123456789", {{"glpat-abcdefghij0123456789", Token}}},
      {"xoxb-1234567890-abcdefghij", {{"xoxb-1234567890-abcdefghij", Token}}},
      {"xapp-1-A0123456789-abc", {{"xapp-1-A0123456789-abc", Token}}},
      {"https://hooks.slack.com/services/T0123ABCD/B0456EFGH/abcdefghijklmnop1234",
       {{"https://hooks.slack.com/services/T0123ABCD/B0456EFGH/abcdefghijklmnop1234", Secret}}},
      {"sk_live_abcdefghij0123456789", {{"sk_live_abcdefghij0123456789", ApiKey}}},
      {"whsec_abcdefghij0123456789", {{"whsec_abcdefghij0123456789", Secret}}},
      {"AIzaSyA-abcdefghijklmnopqrstuvwxyz012345", {{"AIzaSyA-abcdefghijklmnopqrstuvwxyz012345", ApiKey}}},
      {"ya29.a0AfH6SMBabcdefghijklmnop", {{"ya29.a0AfH6SMBabcdefghijklmnop", Token}}},
      {"GOCSPX-abcdefghij0123456789AB", {{"GOCSPX-abcdefghij0123456789AB", Secret}}},
      {"eyJhbGciOiJI.eyJzdWIiOiIx.SflKxwRJSMeKKF2QT4fw",
       {{"eyJhbGciOiJI.eyJzdWIiOiIx.SflKxwRJSMeKKF2QT4fw", Token}}},
      {"hf_abcdefghijklmnopqrstuvwxyz0123", {{"hf_abcdefghijklmnopqrstuvwxyz0123", Token}}},
      {"npm_abcdefghijklmnopqrstuvwxyz0123", {{"npm_abcdefghijklmnopqrstuvwxyz0123", Token}}},
      {"pypi-AgEIcHlwaS5vcmcabcdefghij0123456789", {{"pypi-AgEIcHlwaS5vcmcabcdefghij0123456789", Token}}},
      {"SK0123456789abcdef0123456789abcdef", {{"SK0123456789abcdef0123456789abcdef", ApiKey}}},
      {"SKabcdefabcdefabcdefabcdefabcdefab", {}},
      {"SG.abcdefghij0123456789.abcdefghij0123456789",
       {{"SG.abcdefghij0123456789.abcdefghij0123456789", ApiKey}}},
      {"AccountName=x;AccountKey=abcdefghijklmnopqrstuvwxyz0123==",
       {{"abcdefghijklmnopqrstuvwxyz0123==", Secret}}},
      {"bot 123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1",
       {{"123456789:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1", Token}}},
      // A bot token at the start of the text, after a character of two bytes, in other decimal
      // digits, and with too many digits before its ":".
      {"12345678:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1",
       {{"12345678:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1", Token}}},
      {"\u00E91234567890:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1",
       {{"1234567890:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1", Token}}},
      {"x\u0663\u0663\u0663\u0663\u0663\u0663\u0663\u0663:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1",
       {{"\u0663\u0663\u0663\u0663\u0663\u0663\u0663\u0663:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1", Token}}},
      {"bot 12345678901:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw1", {}},
      {"Authorization: Basic dXNlcjpwYXNz", {{"dXNlcjpwYXNz", Token}}},
      {"Bearer abcdefghij0123456789xyz", {{"abcdefghij0123456789xyz", Token}}},
  });
}

TEST(Segreti, StringheDiConnessione) {
  verifica_tutti({
      {"postgres://user:s3cretPwd@db.example.com/app", {{"s3cretPwd", Password}}},
      {"postgres://user:$DB_PASS@db.example.com/app", {}},
  });
  const RisultatoRegola trovate = find_segreti("postgres://user:s3cretPwd@db.example.com/app");
  ASSERT_TRUE(trovate.has_value());
  ASSERT_EQ(trovate->size(), 1u);
  EXPECT_EQ((*trovate)[0].start, 16u);
  EXPECT_EQ((*trovate)[0].end, 25u);
}

TEST(Segreti, AltaEntropia) {
  const std::string casuale(CASUALE);
  verifica_tutti({
      {"chiave sha256: " + std::string(DIGEST), {}},
      {"chiave: " + std::string(DIGEST), {{std::string(DIGEST), Secret, false}}},
      {casuale, {}},
      {"token: " + casuale, {{casuale, Token}}},
      {"chiave: 123e4567-e89b-12d3-a456-426614174000", {}},
      {"chiave: IT60X0542811101000000123456", {}},
      {"chiave: abc123/def456/ghi789jkl012", {}},
      {"chiave: " + casuale + ".pdf", {}},  // a file name
      {"chiave: " + casuale + ".1", {{casuale, Secret, false}}},
      {"chiave: Xk9f-T2mQ-7vL4-pR8sW1nZ6bY3cH5j", {}},  // three hyphens
      {"chiave: XK9F_T2MQ7VL4PR8SW1NZ6BY3CH5J", {}},    // underscore without lower case
      {"chiave: aaaabbbbccccdddd1122334455667788",
       {{"aaaabbbbccccdddd1122334455667788", Secret, false}}},  // 3.5
      {"chiave: aaaabbbbccccddddeeee112233445566", {}},         // 3.375
      {"nota\nla chiave:\n" + casuale, {}},                     // the keyword is on another line
      {"prima riga\n\u00e8 la chiave " + std::string(DIGEST) + "\n", {{std::string(DIGEST), Secret, false}}},
      // The shortest candidate, with every symbol that may stand in one.
      {"chiave: Ab3+Cd4=Ef5-Gh6_Ij7/Kl8m", {{"Ab3+Cd4=Ef5-Gh6_Ij7/Kl8m", Secret, false}}},
  });
}

TEST(Segreti, BlocchiDiChiavePrivata) {
  const std::string begin(PEM_BEGIN);
  const std::string end(PEM_END);
  const std::string riga(RIGA_BASE64);
  const std::string completo = begin + "\n" + riga + "\n" + riga + "\n" + end;
  verifica_tutti({
      {completo + "\nfine", {{completo, Secret}}},
      {"chiave:\n" + completo, {{completo, Secret}}},
      {begin + "\n" + riga + "\n" + riga + "\nabc\naltro", {{begin + "\n" + riga + "\n" + riga, Secret}}},
      {begin + "\n" + riga + "\n" + riga.substr(0, 20) + "\n=AbC\n\nfine",
       {{begin + "\n" + riga + "\n" + riga.substr(0, 20) + "\n=AbC", Secret}}},
      {begin + "\nProc-Type: 4,ENCRYPTED\n\n" + riga + "   \n\nfine",
       {{begin + "\nProc-Type: 4,ENCRYPTED\n\n" + riga, Secret}}},
      {begin + "\nnon una chiave", {{begin, Secret}}},
      {begin + "\n" + riga + "\n" + begin + "\n" + riga + "\n" + end,
       {{begin + "\n" + riga + "\n" + begin + "\n" + riga + "\n" + end, Secret}}},
      {"-----BEGIN RSA PRIVATE KEY-----\n" + riga + "\n-----END RSA PRIVATE KEY-----",
       {{"-----BEGIN RSA PRIVATE KEY-----\n" + riga + "\n-----END RSA PRIVATE KEY-----", Secret}}},
      {"-----BEGIN PUBLIC KEY-----\n" + riga + "\n-----END PUBLIC KEY-----", {}},
  });
}

TEST(Segreti, SpareggiESovrapposizioni) {
  verifica_tutti({
      // The labelled candidate has the JWT's span and loses the tie to the token-format rule.
      {"token: eyJhbGciOiJI.eyJzdWIiOiIx.SflKxwRJSMeKKF2QT4fw",
       {{"eyJhbGciOiJI.eyJzdWIiOiIx.SflKxwRJSMeKKF2QT4fw", Token}}},
      // Two rules give the same span.
      {"Authorization: Bearer abcdefghij0123456789xyz", {{"abcdefghij0123456789xyz", Token}}},
      {"password: Segreto123! e PIN: 1234", {{"Segreto123!", Password}, {"1234", Password}}},
  });
  const std::string identificativo = "AC0123456789abcdef0123456789abcdef";
  verifica_tutti({
      {"Twilio" + std::string(94, ' ') + identificativo, {{identificativo, ApiKey}}},
      {"TWILIO" + std::string(94, ' ') + identificativo, {{identificativo, ApiKey}}},
      {identificativo + " (account twilio)", {{identificativo, ApiKey}}},
      {"Twilio" + std::string(121, ' ') + identificativo, {}},
      // The window of 120 bytes starts inside the "è" and is widened to it.
      {"\u00e8Twilio" + std::string(113, ' ') + identificativo, {{identificativo, ApiKey}}},
  });
}

TEST(Segreti, TestoVuoto) {
  verifica("", {});
}

TEST(Segreti, PulisciValore) {
  struct CasoPulizia {
    std::string_view valore;
    std::string_view pulito;
  };
  const CasoPulizia casi[] = {
      {"Segreto123.", "Segreto123"}, {"abc.,;:?", "abc"}, {".abc", ".abc"}, {"abc!", "abc!"}, {"...", ""},
  };
  for (const CasoPulizia& caso : casi) EXPECT_EQ(pulisci_valore(caso.valore), caso.pulito) << caso.valore;
}

DetectedEntity finta(std::size_t inizio, std::size_t fine, bool validata, std::string id) {
  DetectedEntity e;
  e.id = std::move(id);
  e.category = Telefono;
  e.start = inizio;
  e.end = fine;
  e.deterministically_validated = validata;
  return e;
}

std::vector<std::string> id_di(const std::vector<DetectedEntity>& entita) {
  std::vector<std::string> id;
  for (const DetectedEntity& e : entita) id.push_back(e.id);
  return id;
}

TEST(Segreti, UnioneNellElencoDelMotore) {
  // A certain secret [10,21) removes what it overlaps, validated or not, and keeps the rest in order.
  std::vector<DetectedEntity> trovate{finta(0, 8, true, "a"), finta(12, 14, true, "b"),
                                      finta(21, 30, false, "c"), finta(5, 11, false, "d")};
  ASSERT_TRUE(aggiungi_segreti("password: Segreto123!", trovate).has_value());
  EXPECT_EQ(id_di(trovate), (std::vector<std::string>{"a", "c", "segreto_0"}));

  // An uncertain secret [8,72) is dropped when it overlaps anything, appended otherwise.
  const std::string entropico = "chiave: " + std::string(DIGEST);
  std::vector<DetectedEntity> sovrapposte{finta(70, 75, false, "x")};
  ASSERT_TRUE(aggiungi_segreti(entropico, sovrapposte).has_value());
  EXPECT_EQ(id_di(sovrapposte), (std::vector<std::string>{"x"}));
  std::vector<DetectedEntity> accanto{finta(0, 8, false, "x"), finta(72, 80, false, "y")};
  ASSERT_TRUE(aggiungi_segreti(entropico, accanto).has_value());
  EXPECT_EQ(id_di(accanto), (std::vector<std::string>{"x", "y", "segreto_0"}));
}

// The merge taken literally, one secret at a time, for comparison.
std::vector<DetectedEntity> unione_passo_passo(std::vector<DetectedEntity> trovate,
                                               const std::vector<DetectedEntity>& segreti) {
  for (const DetectedEntity& segreto : segreti) {
    const auto sovrapposta = [&](const DetectedEntity& e) {
      return e.start < segreto.end && segreto.start < e.end;
    };
    if (segreto.deterministically_validated) {
      std::erase_if(trovate, sovrapposta);
    } else if (std::any_of(trovate.begin(), trovate.end(), sovrapposta)) {
      continue;
    }
    trovate.push_back(segreto);
  }
  return trovate;
}

TEST(Segreti, UnioneComeUnSegretoAllaVolta) {
  std::string testo;
  for (int i = 0; i < 6; ++i) {
    testo += "password: Segreto" + std::to_string(i) + "! chiave: " + std::string(DIGEST) + " PIN: 1234\n";
  }
  const RisultatoRegola segreti = find_segreti(testo);
  ASSERT_TRUE(segreti.has_value());
  ASSERT_EQ(segreti->size(), 18u);
  std::mt19937 generatore(7);
  for (int giro = 0; giro < 200; ++giro) {
    std::vector<DetectedEntity> trovate;
    const std::size_t quante = generatore() % 40;
    for (std::size_t i = 0; i < quante; ++i) {
      const std::size_t inizio = generatore() % (testo.size() + 1);
      const std::size_t fine = std::min(testo.size(), inizio + generatore() % 120);  // zero-length ones too
      trovate.push_back(finta(inizio, fine, generatore() % 2 == 0, "f" + std::to_string(i)));
    }
    const std::vector<DetectedEntity> attese = unione_passo_passo(trovate, *segreti);
    ASSERT_TRUE(aggiungi_segreti(testo, trovate).has_value());
    ASSERT_EQ(id_di(trovate), id_di(attese)) << giro;
  }
}

TEST(Segreti, NelMotore) {
  const std::string_view con_codice = "password: RSSMRA85T10A562S";
  const RisultatoRegola codici = codice_fiscale::find_codice_fiscale(con_codice);
  ASSERT_TRUE(codici.has_value());
  ASSERT_EQ(codici->size(), 1u);
  EXPECT_TRUE((*codici)[0].deterministically_validated);
  EXPECT_EQ((*codici)[0].start, 10u);

  const RisultatoRegola con_segreto = scan_deterministic(con_codice);
  ASSERT_TRUE(con_segreto.has_value());
  ASSERT_EQ(con_segreto->size(), 1u);
  EXPECT_EQ((*con_segreto)[0].category, Password);
  EXPECT_EQ((*con_segreto)[0].start, 10u);
  EXPECT_EQ((*con_segreto)[0].end, 26u);

  const std::string_view connessione = "postgres://user:s3cretPwd@db.example.com/app";
  const RisultatoRegola email = email::find_email(connessione);
  ASSERT_TRUE(email.has_value());
  ASSERT_EQ(email->size(), 1u);
  EXPECT_EQ((*email)[0].start, 16u);
  EXPECT_EQ((*email)[0].end, 40u);
  const RisultatoRegola motore = scan_deterministic(connessione);
  ASSERT_TRUE(motore.has_value());
  EXPECT_TRUE(std::none_of(motore->begin(), motore->end(),
                           [](const DetectedEntity& e) { return e.category == Email; }));
  EXPECT_TRUE(std::any_of(motore->begin(), motore->end(), [](const DetectedEntity& e) {
    return e.category == Password && e.start == 16 && e.end == 25;
  }));
}

TEST(Segreti, LimiteDiCalcoloArrivaAlChiamante) {
  pattern::imposta_limiti_per_test(1, 1);
  const RisultatoRegola trovate = find_segreti("password: Segreto123!");
  std::vector<DetectedEntity> elenco;
  const Esito unione = aggiungi_segreti("password: Segreto123!", elenco);
  pattern::imposta_limiti_per_test(0, 0);
  ASSERT_FALSE(trovate.has_value());
  EXPECT_EQ(trovate.error().tipo(), pattern::PatternError::Tipo::LimiteSuperato);
  EXPECT_FALSE(unione.has_value());
  EXPECT_TRUE(elenco.empty());
}

}  // namespace
}  // namespace mirvessa::detection::rules::segreti
