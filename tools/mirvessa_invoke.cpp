// mirvessa-invoke <command> ['<json arguments>' | -] [--risorse <dir>]
// mirvessa-invoke --help
//
// Runs one command of the program without a window: the managed states and the setup hook as
// the program builds them (data directory from MIRVESSA_DATA_DIR or HOME), then the command
// through the dispatcher, waiting for an asynchronous one. Prints the compact JSON result, or
// the error as a JSON string. The arguments "-" are read from standard input, for documents
// larger than a command-line argument may be. --help lists the options and the commands of the
// dispatcher's table with their argument keys. Exit status: 0 success (and --help), 1 command
// error, 2 bad usage.
#include <glib.h>
#include <signal.h>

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

#include "desktop/avvio.h"
#include "desktop/dispatcher.h"
#include "shared_types/json.h"

namespace {

using namespace mirvessa;

// Arguments read from standard input: far above any document the program loads, far below what
// would exhaust the machine.
constexpr std::size_t MASSIMO_ARGOMENTI = std::size_t{256} << 20;

struct Richiesta {
  std::optional<std::string> nome;
  std::optional<std::string> testo_argomenti;  // "-": from standard input
  std::optional<std::filesystem::path> risorse;
  bool aiuto = false;
};

struct Opzione {
  std::string_view nome;
  std::string_view valore;  // the value's name, empty for an option without one
  std::string_view descrizione;
  void (*imposta)(Richiesta&, std::string_view valore);
};

constexpr Opzione OPZIONI[] = {
    {"--risorse", "<cartella>", "cartella delle risorse del programma",
     [](Richiesta& r, std::string_view valore) { r.risorse = std::filesystem::path(valore); }},
    {"--help", "", "questo elenco delle opzioni e dei comandi",
     [](Richiesta& r, std::string_view) { r.aiuto = true; }},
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
      opzione->imposta(richiesta, valore);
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
  ::signal(SIGPIPE, SIG_IGN);
  auto richiesta = leggi_riga_di_comando(argc, argv);
  if (!richiesta) return richiesta.error();
  if (richiesta->aiuto) return aiuto();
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
  if (!argomenti) {
    std::fputs(("argomenti JSON non validi: " + argomenti.error().testo() + "\n").c_str(), stderr);
    return 2;
  }

  const std::filesystem::path dati_applicazione =
      std::filesystem::path(g_get_user_data_dir()) / desktop::IDENTIFICATORE;
  desktop::Applicazione applicazione(richiesta->risorse, dati_applicazione,
                                     desktop::OrigineDati::da_ambiente());
  desktop::prepara(applicazione);
  desktop::Runtime runtime;
  desktop::Dispatcher dispatcher(applicazione, runtime);
  auto promessa = std::make_shared<std::promise<desktop::Risposta>>();
  auto futuro = promessa->get_future();
  dispatcher.invoca(*richiesta->nome, *argomenti,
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
