// mirvessa-invoke <command> ['<json arguments>' | -] [options]
// mirvessa-invoke --help
// mirvessa-invoke --tabella-comandi
//
// Runs one command of the program without a window: the managed states and the setup hook as
// the program builds them (data directory from MIRVESSA_DATA_DIR or HOME), then the command
// through the dispatcher, waiting for an asynchronous one. Prints the compact JSON result, or
// the error as a JSON string. The arguments "-" are read from standard input, for documents
// larger than a command-line argument may be. --help lists the options and the commands of the
// dispatcher's table with their argument keys. --tabella-comandi prints that table as JSON, for
// the generator of the page's command map (apps/desktop/ui/scripts/genera-comandi.mjs):
//   [{"nome": text, "esecuzione": "principale" | "asincrona",
//     "argomenti": [{"chiave": text, "tipo": the TipoArgomento's name, "record"?: text}]}]
// in the table's order, "record" only for a record argument. Exit status: 0 success (and --help,
// --tabella-comandi), 1 command error, 2 bad usage.
//
// The options other than --risorse, --help and --tabella-comandi are developer settings of the run
// (the program has none of them): --chiave-pacchetti-fidata trusts one more dictionary-pack signing
// key after the built-in one; --marchio '{"id":…,"name":…,"color":…|null}' sets the organisation
// brand (an empty id: no brand); --manifest-aggiornamenti and --base-marchi name where the update
// manifest and the brand's logo come from; --chiave-aggiornamenti-fidata (repeatable) gives the
// update keys in place of the built-in one; --base-ai openai=http://127.0.0.1:8080 sends that
// provider's requests to another base (plain http only to a loopback host).
#include <glib.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <expected>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "ai_chat/cliente.h"
#include "crypto/hex.h"
#include "desktop/avvio.h"
#include "desktop/dispatcher.h"
#include "desktop/impostazioni.h"
#include "dictionaries/pacchetto.h"
#include "shared_types/json.h"

namespace {

using namespace mirvessa;

// Arguments read from standard input: far above any document the program loads, far below what
// would exhaust the machine.
constexpr std::size_t MASSIMO_ARGOMENTI = std::size_t{256} << 20;

// {"id": text, "name": text, "color": text or null}; an empty id is no brand. Nothing when the
// value is malformed or the id holds characters an address may not carry.
std::optional<std::optional<mirvessa::desktop::MarchioConfigurato>> leggi_marchio(std::string_view testo) {
  using namespace mirvessa;
  const auto valore = json::analizza(testo);
  if (!valore || valore->tipo() != json::Tipo::Oggetto) return std::nullopt;
  desktop::MarchioConfigurato marchio;
  bool id = false;
  bool nome = false;
  for (const auto& [chiave, campo] : valore->membri()) {
    if (chiave == "id" && campo.tipo() == json::Tipo::Stringa) {
      marchio.id = campo.come_stringa();
      id = true;
    } else if (chiave == "name" && campo.tipo() == json::Tipo::Stringa) {
      marchio.name = campo.come_stringa();
      nome = true;
    } else if (chiave == "color" && campo.tipo() == json::Tipo::Stringa) {
      marchio.color = campo.come_stringa();
    } else if (chiave != "color" || !campo.nullo()) {
      return std::nullopt;
    }
  }
  if (!id || !nome) return std::nullopt;
  if (marchio.id.empty()) return std::optional<desktop::MarchioConfigurato>();
  if (!desktop::id_marchio_valido(marchio.id)) return std::nullopt;
  return std::optional<desktop::MarchioConfigurato>(std::move(marchio));
}

// "<provider code>=<base>" into the base of that provider; false for anything else.
struct Richiesta {
  std::optional<std::string> nome;
  std::optional<std::string> testo_argomenti;  // "-": from standard input
  std::optional<std::filesystem::path> risorse;
  desktop::ImpostazioniEsecuzione impostazioni;
  bool chiavi_aggiornamenti_date = false;
  bool aiuto = false;
  bool tabella = false;
};

// A malformed value gives the line to print (bad usage).
using EsitoOpzione = std::optional<std::string_view>;

struct Opzione {
  std::string_view nome;
  std::string_view valore;  // the value's name, empty for an option without one
  std::string_view descrizione;
  EsitoOpzione (*imposta)(Richiesta&, std::string_view valore);
};

constexpr Opzione OPZIONI[] = {
    {"--risorse", "<cartella>", "cartella delle risorse del programma",
     [](Richiesta& r, std::string_view valore) -> EsitoOpzione {
       r.risorse = std::filesystem::path(valore);
       return std::nullopt;
     }},
    {"--chiave-pacchetti-fidata", "<64 cifre esadecimali>",
     "una chiave in più per la firma dei pacchetti di dizionari",
     [](Richiesta& r, std::string_view valore) -> EsitoOpzione {
       const auto chiave = dictionaries::pacchetto::trentadue_byte_da_hex(valore);
       if (!chiave) return "--chiave-pacchetti-fidata vuole 64 cifre esadecimali";
       r.impostazioni.chiavi_pacchetti_fidate.push_back(*chiave);
       return std::nullopt;
     }},
    {"--marchio", "'<marchio JSON>'", "il marchio dell'organizzazione per questa esecuzione",
     [](Richiesta& r, std::string_view valore) -> EsitoOpzione {
       auto marchio = leggi_marchio(valore);
       if (!marchio)
         return "--marchio vuole {\"id\":…,\"name\":…,\"color\":…} con un id di lettere, cifre, '.', '_' o "
                "'-'";
       r.impostazioni.marchio = std::move(*marchio);
       return std::nullopt;
     }},
    {"--manifest-aggiornamenti", "<url>", "l'indirizzo del manifest degli aggiornamenti",
     [](Richiesta& r, std::string_view valore) -> EsitoOpzione {
       r.impostazioni.manifest_aggiornamenti = valore;
       return std::nullopt;
     }},
    {"--chiave-aggiornamenti-fidata", "<64 cifre esadecimali>",
     "una chiave degli aggiornamenti, al posto di quella del programma",
     [](Richiesta& r, std::string_view valore) -> EsitoOpzione {
       const auto byte = crypto::da_hex(valore);
       if (!byte || byte->size() != crypto::firma::LUNGHEZZA_CHIAVE_PUBBLICA) {
         return "--chiave-aggiornamenti-fidata vuole 64 cifre esadecimali";
       }
       if (!r.chiavi_aggiornamenti_date) r.impostazioni.chiavi_aggiornamenti_fidate.clear();
       r.chiavi_aggiornamenti_date = true;
       crypto::firma::ChiavePubblica chiave{};
       std::copy(byte->begin(), byte->end(), chiave.begin());
       r.impostazioni.chiavi_aggiornamenti_fidate.push_back(chiave);
       return std::nullopt;
     }},
    {"--base-marchi", "<url>", "l'origine del servizio dei loghi",
     [](Richiesta& r, std::string_view valore) -> EsitoOpzione {
       r.impostazioni.base_marchi = valore;
       return std::nullopt;
     }},
    {"--base-ai", "<fornitore>=<indirizzo>", "la base di un fornitore di AI (ripetibile)",
     [](Richiesta& r, std::string_view valore) -> EsitoOpzione {
       if (!r.impostazioni.endpoint_ai.imposta(valore)) {
         return "--base-ai vuole <fornitore>=<indirizzo>, con fornitore openai, anthropic o google";
       }
       return std::nullopt;
     }},
    {"--help", "", "questo elenco delle opzioni e dei comandi",
     [](Richiesta& r, std::string_view) -> EsitoOpzione {
       r.aiuto = true;
       return std::nullopt;
     }},
    {"--tabella-comandi", "", "la tabella dei comandi in JSON, con le chiavi e i tipi degli argomenti",
     [](Richiesta& r, std::string_view) -> EsitoOpzione {
       r.tabella = true;
       return std::nullopt;
     }},
};

void scrivi_uso(std::FILE* uscita) {
  std::string opzioni;
  for (const Opzione& opzione : OPZIONI) {
    opzioni += fmt::format(" [{}{}{}]", opzione.nome, opzione.valore.empty() ? "" : " ", opzione.valore);
  }
  fmt::print(uscita, "uso: mirvessa-invoke <comando> ['<argomenti JSON>' | -]{}\n", opzioni);
}

int uso() {
  scrivi_uso(stderr);
  return 2;
}

int aiuto() {
  scrivi_uso(stdout);
  std::puts("Gli argomenti sono un oggetto JSON; \"-\" lo legge dallo standard input.\n\nOpzioni:");
  for (const Opzione& opzione : OPZIONI) {
    fmt::print("  {}{}{}  {}\n", opzione.nome, opzione.valore.empty() ? "" : " ", opzione.valore,
               opzione.descrizione);
  }
  std::puts("\nComandi e chiavi degli argomenti:");
  for (const desktop::Comando& comando : desktop::comandi()) {
    std::string chiavi;
    for (const desktop::Argomento& argomento : comando.argomenti) {
      chiavi += chiavi.empty() ? " " : ", ";
      chiavi += argomento.chiave;
    }
    fmt::print("  {}{}\n", comando.nome, chiavi);
  }
  return 0;
}

// The enumerator's own name: the generator of the page's map reads these.
std::string_view nome_tipo(desktop::TipoArgomento tipo) {
  using T = desktop::TipoArgomento;
  switch (tipo) {
    case T::Testo:
      return "Testo";
    case T::TestoOpzionale:
      return "TestoOpzionale";
    case T::Flag:
      return "Flag";
    case T::U32:
      return "U32";
    case T::Conteggio:
      return "Conteggio";
    case T::ListaTesti:
      return "ListaTesti";
    case T::Entita:
      return "Entita";
    case T::Copertura:
      return "Copertura";
    case T::Documento:
      return "Documento";
    case T::Retention:
      return "Retention";
    case T::PoliticaRilettura:
      return "PoliticaRilettura";
    case T::NuovaVoce:
      return "NuovaVoce";
    case T::VoceVocabolario:
      return "VoceVocabolario";
    case T::Record:
      return "Record";
  }
  // Not an enumerator: the generator refuses an empty type by name.
  return "";
}

int tabella_comandi() {
  json::Ordinato tabella = json::Ordinato::array();
  for (const desktop::Comando& comando : desktop::comandi()) {
    json::Ordinato argomenti = json::Ordinato::array();
    for (const desktop::Argomento& argomento : comando.argomenti) {
      json::Ordinato voce = json::Ordinato::object();
      voce["chiave"] = std::string(argomento.chiave);
      voce["tipo"] = std::string(nome_tipo(argomento.tipo));
      if (!argomento.record.empty()) voce["record"] = std::string(argomento.record);
      argomenti.push_back(std::move(voce));
    }
    json::Ordinato riga = json::Ordinato::object();
    riga["nome"] = std::string(comando.nome);
    riga["esecuzione"] = comando.esecuzione == desktop::Esecuzione::Principale ? "principale" : "asincrona";
    riga["argomenti"] = std::move(argomenti);
    tabella.push_back(std::move(riga));
  }
  std::puts(json::scrivi(tabella).c_str());
  return 0;
}

std::expected<Richiesta, int> leggi_riga_di_comando(int argc, char** argv) {
  Richiesta richiesta;
  for (int i = 1; i < argc; ++i) {
    const std::string_view parola = argv[i];
    const auto opzione = std::ranges::find(OPZIONI, parola, &Opzione::nome);
    if (opzione != std::end(OPZIONI)) {
      std::string_view valore;
      if (!opzione->valore.empty()) {
        if (++i >= argc) return std::unexpected(uso());
        valore = argv[i];
      }
      if (const EsitoOpzione errore = opzione->imposta(richiesta, valore)) {
        fmt::print(stderr, "{}\n", *errore);
        return std::unexpected(2);
      }
    } else if (!richiesta.nome) {
      richiesta.nome = parola;
    } else if (!richiesta.testo_argomenti) {
      richiesta.testo_argomenti = parola;
    } else {
      return std::unexpected(uso());
    }
  }
  return richiesta;
}

std::expected<std::string, std::string> leggi_ingresso() {
  std::string testo;
  // A file given as standard input is read into a block of its size, not into one that doubles as
  // it fills (which would hold up to twice a long text).
  struct stat info {};
  if (::fstat(::fileno(stdin), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    testo.reserve(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), MASSIMO_ARGOMENTI) + 1);
  }
  char blocco[1 << 16];
  for (;;) {
    const std::size_t letti = std::fread(blocco, 1, sizeof blocco, stdin);
    testo.append(blocco, letti);
    if (testo.size() > MASSIMO_ARGOMENTI) {
      return std::unexpected(
          fmt::format("argomenti dallo standard input oltre {} MiB", MASSIMO_ARGOMENTI >> 20));
    }
    if (letti < sizeof blocco) break;
  }
  if (std::ferror(stdin)) return std::unexpected(std::string("lettura dello standard input non riuscita"));
  return testo;
}

}  // namespace

int main(int argc, char** argv) {
  desktop::prepara_memoria();
  ::signal(SIGPIPE, SIG_IGN);
  auto richiesta = leggi_riga_di_comando(argc, argv);
  if (!richiesta) return richiesta.error();
  if (richiesta->aiuto) return aiuto();
  if (richiesta->tabella) return tabella_comandi();
  if (!richiesta->nome) return uso();
  std::string testo_argomenti = richiesta->testo_argomenti.value_or("{}");
  if (testo_argomenti == "-") {
    auto letto = leggi_ingresso();
    if (!letto) {
      fmt::print(stderr, "{}\n", letto.error());
      return 2;
    }
    testo_argomenti = std::move(*letto);
  }
  auto argomenti = json::analizza(testo_argomenti);
  // The tree holds all of it now: a document's worth of memory less while the command runs.
  std::string().swap(testo_argomenti);
  if (!argomenti) {
    std::fputs(("argomenti JSON non validi: " + argomenti.error().testo() + "\n").c_str(), stderr);
    return 2;
  }
  // The parsed arguments hold their own copy of a long text.
  std::string().swap(testo_argomenti);

  const std::filesystem::path dati_applicazione =
      std::filesystem::path(g_get_user_data_dir()) / desktop::IDENTIFICATORE;
  desktop::Applicazione applicazione(richiesta->risorse, dati_applicazione,
                                     desktop::OrigineDati::da_ambiente(), std::move(richiesta->impostazioni));
  // The states as at start-up, without the retention schedule: no pass runs before the command.
  desktop::prepara_stati(applicazione);
  desktop::Runtime runtime;
  desktop::Dispatcher dispatcher(applicazione, runtime);
  auto promessa = std::make_shared<std::promise<desktop::Risposta>>();
  auto futuro = promessa->get_future();
  dispatcher.invoca(*richiesta->nome, std::move(*argomenti),
                    [promessa](desktop::Risposta risposta) { promessa->set_value(std::move(risposta)); });
  const desktop::Risposta risposta = futuro.get();
  desktop::all_evento(applicazione, desktop::EventoEsecuzione::Uscita);
  if (risposta) {
    std::puts(risposta->c_str());
    return 0;
  }
  std::puts(json::scrivi(json::Ordinato(risposta.error())).c_str());
  return 1;
}
