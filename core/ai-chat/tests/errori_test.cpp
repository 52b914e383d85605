/*
 * Pins the sentences a user reads when a provider fails, along with the small value types around
 * them. HTTP statuses and transport faults are each turned into an ErroreAi, whose testo() gives
 * the final wording. The remaining tests cover provider codes and names, the trimming of keys, the
 * blanking of header values with control bytes, and the default limits and addresses. Nothing here
 * goes over the network.
 */
#include <gtest/gtest.h>

#include <string>

#include "ai_chat/cliente.h"

namespace mirvessa::ai_chat {
namespace {

// These sentences are shared by the status test and the test of the error kinds, so both routes
// must lead to the same wording.
const std::string CHIAVE_RIFIUTATA =
    "Il fornitore ha rifiutato la chiave. Controlla di averla copiata per intero e che sia ancora valida.";
const std::string NON_RAGGIUNGIBILE =
    "Il fornitore non è raggiungibile. Controlla la connessione a internet e riprova.";
const std::string TEMPO_SCADUTO = "Il fornitore ci ha messo troppo a rispondere. Riprova.";

TEST(ErroreDaStato, StatoEMessaggioDecidonoIlTesto) {
  struct Caso {
    std::uint16_t stato;
    std::optional<std::string> messaggio;
    std::string testo;
  };
  // "è" takes two bytes in UTF-8, so this is 250 characters in 500 bytes. The expected text keeps
  // 400 bytes, that is 200 characters: the limit counts characters, and a cut never splits one.
  std::string lettere;
  for (int i = 0; i < 250; ++i) lettere += "è";
  // For 504, 408, 5xx, 401 and 403 the status decides and a message from the provider is ignored,
  // as "x" and "guasto" show. The timeout statuses go before the general 5xx rule, which ends at
  // 599. Elsewhere the trimmed message is used, and a missing or blank one falls back to the
  // status number.
  const Caso casi[] = {
      {504, "x", TEMPO_SCADUTO},
      {408, std::nullopt, TEMPO_SCADUTO},
      {503, std::nullopt, NON_RAGGIUNGIBILE},
      {599, std::nullopt, NON_RAGGIUNGIBILE},
      {500, "guasto", NON_RAGGIUNGIBILE},
      {600, std::nullopt, "Errore del fornitore: risposta HTTP 600"},
      {302, std::nullopt, "Errore del fornitore: risposta HTTP 302"},
      {400, "   ", "Errore del fornitore: risposta HTTP 400"},
      {400, "  quota  ", "Errore del fornitore: quota"},
      {404, "\u00a0quota\u2003", "Errore del fornitore: quota"},
      {401, "msg", CHIAVE_RIFIUTATA},
      {403, std::nullopt, CHIAVE_RIFIUTATA},
      {429, std::nullopt,
       "Troppe richieste in poco tempo, oppure credito esaurito sul tuo account del fornitore. Riprova fra "
       "poco."},
      {400, lettere, "Errore del fornitore: " + lettere.substr(0, 400)},
      {400, "corto è", "Errore del fornitore: corto è"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(errore_da_stato(caso.stato, caso.messaggio).testo(), caso.testo) << caso.stato;
  }
}

TEST(ErroreAi, OgniTipoHaIlSuoTesto) {
  struct Caso {
    ErroreAi errore;
    std::string testo;
  };
  // altro is the one kind here that carries its own detail, placed after "Errore del fornitore: ".
  const Caso casi[] = {
      {ErroreAi::ChiaveMancante, "Collega la chiave API di un fornitore per usare la chat."},
      {ErroreAi::ChiaveRifiutata, CHIAVE_RIFIUTATA},
      {ErroreAi::NonRaggiungibile, NON_RAGGIUNGIBILE},
      {ErroreAi::TempoScaduto, TEMPO_SCADUTO},
      {ErroreAi::RispostaTroncata,
       "La risposta si è interrotta perché troppo lunga. Chiedi una risposta più breve o divisa in parti."},
      {ErroreAi::RispostaIlleggibile, "La risposta del fornitore non è leggibile. Riprova."},
      {ErroreAi::altro("nome del modello non valido"), "Errore del fornitore: nome del modello non valido"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(caso.errore.testo(), caso.testo);
}

TEST(ErroreDiRete, SecondoIlGuastoDelTrasporto) {
  using Tipo = http::ErroreTrasporto::Tipo;
  struct Caso {
    Tipo tipo;
    ErroreAi errore;
  };
  // The transport's own detail, "curl: dettaglio", does not reach the error: an unclassified fault
  // becomes the fixed "errore di rete".
  const Caso casi[] = {
      {Tipo::TempoScaduto, ErroreAi::TempoScaduto},
      {Tipo::Connessione, ErroreAi::NonRaggiungibile},
      {Tipo::Altro, ErroreAi::altro("errore di rete")},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(errore_di_rete({caso.tipo, "curl: dettaglio"}), caso.errore);
  }
}

TEST(Fornitore, CodiciENomi) {
  struct Caso {
    const char* codice;
    std::optional<Fornitore::Valore> fornitore;
  };
  // Codes are matched exactly, so a capital letter or a leading space is enough to find nothing.
  const Caso casi[] = {
      {"openai", Fornitore::OpenAi}, {"anthropic", Fornitore::Anthropic}, {"google", Fornitore::Google},
      {"OpenAI", std::nullopt},      {" openai", std::nullopt},           {"", std::nullopt},
  };
  for (const Caso& caso : casi) {
    const auto trovato = Fornitore::da_codice(caso.codice);
    EXPECT_EQ(trovato.has_value(), caso.fornitore.has_value()) << caso.codice;
    // EXPECT_EQ lets the test go on after a mismatch, so both values are checked before they are
    // dereferenced.
    if (trovato && caso.fornitore) {
      EXPECT_EQ(*trovato, *caso.fornitore);
    }
  }
  std::vector<std::string_view> codici;
  std::vector<std::string_view> nomi;
  // Comparing whole lists fixes the order of TUTTI as well as its contents.
  for (Fornitore fornitore : Fornitore::TUTTI) {
    codici.push_back(fornitore.codice());
    nomi.push_back(fornitore.nome());
  }
  EXPECT_EQ(codici, (std::vector<std::string_view>{"openai", "anthropic", "google"}));
  EXPECT_EQ(nomi, (std::vector<std::string_view>{"OpenAI", "Anthropic (Claude)", "Google (Gemini)"}));
}

TEST(Chiave, SoloGliSpaziAiBordiVannoVia) {
  struct Caso {
    std::string testo;
    std::string valore;
  };
  // Trimming covers Unicode spaces such as U+00A0 and U+2003, not just ASCII ones. The space
  // inside "sk-a b" stays.
  const Caso casi[] = {
      {" k\n", "k"},
      {"\t sk-a b \u00a0", "sk-a b"},
      {" \n\u2003", ""},
  };
  for (const Caso& caso : casi) EXPECT_EQ(Chiave::nuova(caso.testo).valore(), caso.valore);
}

TEST(ValoreSensibile, ByteDiControlloDannoIlValoreVuoto) {
  struct Caso {
    std::string testo;
    std::string valore;
  };
  // One line break, carriage return, NUL or 0x7F empties the whole value instead of being removed
  // from it, since a line break would end an HTTP header early. Tabs and UTF-8 letters pass. The
  // explicit length 3 is needed because a plain literal would stop at the NUL.
  const Caso casi[] = {
      {"a\nb", ""},  {"a\rb", ""},     {std::string("a\0b", 3), ""},
      {"a\x7f", ""}, {"a\tb", "a\tb"}, {"Bearer chiave-è", "Bearer chiave-è"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(valore_sensibile(caso.testo).vista(), caso.valore);
}

TEST(Impostazioni, TempiEBasiPredefiniti) {
  using namespace std::chrono_literals;
  EXPECT_EQ(Tempi{}.connessione, 10s);
  EXPECT_EQ(Tempi{}.richiesta, 120s);
  // 8 MiB, or 8388608 bytes.
  EXPECT_EQ(LIMITE_CORPO, 8u * 1024 * 1024);
  const Endpoint predefinito = ClienteAi::nuovo().endpoint();
  EXPECT_EQ(predefinito.openai, "https://api.openai.com");
  EXPECT_EQ(predefinito.anthropic, "https://api.anthropic.com");
  EXPECT_EQ(predefinito.google, "https://generativelanguage.googleapis.com");
}

}  // namespace
}  // namespace mirvessa::ai_chat
