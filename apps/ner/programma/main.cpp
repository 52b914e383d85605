// mirvessa-ner MODEL [--servizio]
//
// The name recogniser shipped with Mirvessa. With --servizio it prints {"pronto":true} once its
// word lists are loaded, then answers every request line on standard input with one line on
// standard output, until standard input ends. Without it, it reads the raw text from standard
// input and prints one JSON document. Any model id is accepted: there is one set of rules.
// Its word lists are read from the folder "dati" beside the executable. Nothing but protocol
// lines is written to standard output; diagnostics go to standard error, one line each.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "ner/lessico.h"
#include "ner/protocollo.h"

namespace {

using namespace mirvessa;

bool scrivi_riga(const std::string& riga) {
  if (std::fwrite(riga.data(), 1, riga.size(), stdout) != riga.size()) return false;
  if (std::fputc('\n', stdout) == EOF) return false;
  return std::fflush(stdout) == 0;
}

std::expected<ner::Lessico, ner::ErroreLessico> carica_lessico() {
  std::error_code errore;
  const auto eseguibile = std::filesystem::read_symlink("/proc/self/exe", errore);
  if (errore) {
    return std::unexpected(
        ner::ErroreLessico("percorso del riconoscitore non leggibile: " + errore.message()));
  }
  return ner::Lessico::carica(eseguibile.parent_path() / "dati");
}

// Reads standard input a block at a time; a line longer than the limit is dropped whole and
// answered with an error once its line feed arrives.
int servizio(const ner::Lessico& lessico) {
  // The analysis of the last text, for the next request: the detection command sends a text again
  // with a few words rewritten.
  ner::Memoria memoria;
  std::string riga;
  bool troppo_lunga = false;
  std::string blocco(1u << 20, '\0');
  for (;;) {
    const ssize_t letti = ::read(STDIN_FILENO, blocco.data(), blocco.size());
    if (letti < 0 && errno == EINTR) continue;
    if (letti <= 0) break;
    std::string_view dati(blocco.data(), static_cast<std::size_t>(letti));
    while (!dati.empty()) {
      const std::size_t a_capo = dati.find('\n');
      const std::string_view pezzo = dati.substr(0, a_capo);
      if (!troppo_lunga) {
        if (riga.size() + pezzo.size() > ner::MASSIMA_RICHIESTA) {
          troppo_lunga = true;
          std::string().swap(riga);
        } else {
          riga.append(pezzo);
        }
      }
      if (a_capo == std::string_view::npos) break;
      dati.remove_prefix(a_capo + 1);
      if (!riga.empty() && riga.back() == '\r') riga.pop_back();
      const std::string risposta =
          troppo_lunga ? ner::riga_richiesta_troppo_lunga() : ner::rispondi(lessico, riga, memoria);
      if (!scrivi_riga(risposta)) return 1;
      riga.clear();
      troppo_lunga = false;
    }
  }
  return 0;
}

int una_volta(const ner::Lessico& lessico) {
  std::string ingresso;
  std::string blocco(1u << 20, '\0');
  for (;;) {
    const ssize_t letti = ::read(STDIN_FILENO, blocco.data(), blocco.size());
    if (letti < 0 && errno == EINTR) continue;
    if (letti <= 0) break;
    ingresso.append(blocco.data(), static_cast<std::size_t>(letti));
    // One byte past the limit is enough to refuse the text.
    if (ingresso.size() > ner::MASSIMA_RICHIESTA) break;
  }
  return scrivi_riga(ner::rispondi_una_volta(lessico, ingresso)) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const bool servizio_chiesto = argc == 3 && std::string_view(argv[2]) == "--servizio";
  if (argc != 2 && !servizio_chiesto) {
    std::fputs("uso: mirvessa-ner <modello> [--servizio]\n", stderr);
    return 2;
  }
  auto lessico = carica_lessico();
  if (!lessico) {
    std::fprintf(stderr, "mirvessa-ner: %s\n", lessico.error().testo().c_str());
    const std::string riga = servizio_chiesto ? ner::riga_avvio_fallito(lessico.error().testo())
                                              : ner::riga_errore(lessico.error().testo());
    scrivi_riga(riga);
    return 1;
  }
  if (!servizio_chiesto) return una_volta(*lessico);
  if (!scrivi_riga(ner::riga_pronto())) return 1;
  return servizio(*lessico);
}
