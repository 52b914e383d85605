// Child processes of the recogniser: started with posix_spawn on the path as given (no PATH
// search), standard input and output on pipes whose ends are all close-on-exec, standard error
// on the null device, environment and working directory inherited.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "file_posix/descrittore.h"

namespace mirvessa::detection {

using Orologio = std::chrono::steady_clock;

using file_posix::Descrittore;

// A started child: its pid (0 once reaped) and the parent's ends of its two pipes.
struct Figlio {
  pid_t pid = 0;
  Descrittore ingresso;  // write end of the child's standard input
  Descrittore uscita;    // read end of the child's standard output
};

// The error is the operating system's description.
std::expected<Figlio, std::string> avvia_figlio(const std::vector<std::string>& argomenti);

// SIGKILL, then waits for the end; errors of both are ignored.
void uccidi_e_attendi(pid_t pid);

enum class EsitoScrittura { Scritto, Fallito, Scaduto };

// Writes every byte to a non-blocking descriptor before `scadenza`.
EsitoScrittura scrivi_entro(int fd, std::string_view byte, Orologio::time_point scadenza);

// The lines of a recogniser's standard output, handed from its reader thread to the requester.
// Holds at most `capienza` lines; the reader waits while it is full.
class Canale {
 public:
  explicit Canale(std::size_t capienza) : capienza_(capienza) {}

  struct Ricezione {
    enum class Tipo { Riga, Chiuso, Scaduto } tipo;
    std::string riga;
  };

  // Hands over the lines of one read together, so a receiver never sees the first of them
  // without the rest. False when the receiver has gone: the reader should stop.
  bool invia(std::vector<std::string> righe);
  // Drops the lines waiting to be received; returns how many there were.
  std::size_t scarta_in_attesa();
  void chiudi_mittente();
  void chiudi_ricevente();
  Ricezione ricevi(Orologio::time_point scadenza);

 private:
  const std::size_t capienza_;
  std::mutex mutex_;
  std::condition_variable cambiato_;
  std::deque<std::string> righe_;
  bool mittente_chiuso_ = false;
  bool ricevente_chiuso_ = false;
};

// A running recogniser in session mode: the child, its standard input and the receiving end of
// its line channel, fed by one detached reader thread that owns the standard output.
class Processo {
 public:
  static constexpr std::size_t CAPIENZA_CANALE = 8;
  static constexpr std::size_t BUFFER_LETTURA = 8192;

  static std::expected<std::unique_ptr<Processo>, std::string> avvia(
      const std::vector<std::string>& argomenti);

  // Owns a child process: killed and reaped exactly once.
  Processo(const Processo&) = delete;
  Processo& operator=(const Processo&) = delete;
  ~Processo() { termina(); }

  EsitoScrittura scrivi(std::string_view byte, Orologio::time_point scadenza) {
    return scrivi_entro(ingresso_.fd(), byte, scadenza);
  }
  Canale::Ricezione ricevi(Orologio::time_point scadenza) { return canale_->ricevi(scadenza); }
  std::size_t scarta_in_attesa() { return canale_->scarta_in_attesa(); }
  pid_t pid() const { return pid_; }

  // Kills the child, waits for it, and lets go of the pipe and the channel.
  void termina();

 private:
  Processo(pid_t pid, Descrittore ingresso, std::shared_ptr<Canale> canale)
      : pid_(pid), ingresso_(std::move(ingresso)), canale_(std::move(canale)) {}

  pid_t pid_;
  Descrittore ingresso_;
  std::shared_ptr<Canale> canale_;
};

}  // namespace mirvessa::detection
