/*
 * Starts a child process with its standard input and output on pipes, and exchanges text with it
 * under deadlines. Processo::avvia spawns the child and gives the read end of its output to a
 * detached thread, which cuts the bytes into lines and queues them in a bounded Canale; the caller
 * writes through scrivi_entro and takes lines with ricevi. The thread and the Processo share only
 * the channel, whose two closing flags tell each side that the other has finished. Termination
 * kills and reaps the child before it closes the channel.
 */
#include "processo.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "detection/sessione_ner.h"
#include "file_posix/errore.h"
#include "shared_types/utf8.h"

extern char** environ;

namespace mirvessa::detection {
namespace {

// One of posix_spawn's attribute objects, destroyed on every path.
template <typename T, int (*inizializza)(T*), int (*distruggi)(T*)>
class OggettoAvvio {
 public:
  OggettoAvvio() { inizializza(&oggetto_); }
  OggettoAvvio(const OggettoAvvio&) = delete;
  OggettoAvvio& operator=(const OggettoAvvio&) = delete;
  ~OggettoAvvio() { distruggi(&oggetto_); }
  T* get() { return &oggetto_; }

 private:
  T oggetto_;
};
using AzioniFile =
    OggettoAvvio<posix_spawn_file_actions_t, posix_spawn_file_actions_init, posix_spawn_file_actions_destroy>;
using AttributiAvvio = OggettoAvvio<posix_spawnattr_t, posix_spawnattr_init, posix_spawnattr_destroy>;

// The reader thread: splits the standard output into lines (line feed and a carriage return
// before it removed) and hands them over, those of one read together, until the end of the
// stream, a read error, an invalid or oversized line, or the receiver's departure.
void leggi_righe(Descrittore uscita, std::shared_ptr<Canale> canale) {
  // Holds the unfinished line from one read to the next, since a line may span several buffers.
  std::string riga;
  std::vector<std::string> pronte;
  char buffer[Processo::BUFFER_LETTURA];
  // False when the line is not one to hand over: the stream is given up there.
  auto chiudi_riga = [&]() {
    // The length is checked before the carriage return is dropped, so that byte counts towards the
    // limit.
    if (riga.size() > MASSIMO_USCITA_NER) return false;
    if (!riga.empty() && riga.back() == '\r') riga.pop_back();
    if (!utf8::valido(riga)) return false;
    pronte.push_back(std::move(riga));
    riga.clear();
    return true;
  };
  for (;;) {
    const ssize_t letti = ::read(uscita.fd(), buffer, sizeof buffer);
    if (letti < 0 && errno == EINTR) continue;
    if (letti <= 0) {
      // At the end of the stream, a last line without a line feed still counts; after a read error
      // it is dropped.
      if (letti == 0 && !riga.empty() && chiudi_riga()) canale->invia(std::move(pronte));
      break;
    }
    std::string_view blocco(buffer, static_cast<std::size_t>(letti));
    bool continua = true;
    for (std::size_t a_capo = blocco.find('\n'); continua && a_capo != std::string_view::npos;
         a_capo = blocco.find('\n')) {
      riga.append(blocco.substr(0, a_capo));
      blocco.remove_prefix(a_capo + 1);
      continua = chiudi_riga();
    }
    // Complete lines that precede a bad one in the same read are still delivered before the loop
    // gives up.
    if (!pronte.empty() && !canale->invia(std::exchange(pronte, {}))) break;
    if (!continua) break;
    riga.append(blocco);
    // Without this check, output that never sends a line feed would grow the string without bound.
    if (riga.size() > MASSIMO_USCITA_NER) break;
  }
  canale->chiudi_mittente();
}

}  // namespace

// Process-wide: writing to a child that has exited then fails with EPIPE, which scrivi_entro
// reports as Fallito, instead of killing this process.
void ignora_sigpipe() {
  static std::once_flag una_volta;
  std::call_once(una_volta, [] { ::signal(SIGPIPE, SIG_IGN); });
}

std::expected<Figlio, std::string> avvia_figlio(const std::vector<std::string>& argomenti) {
  ignora_sigpipe();
  int ingresso[2];
  int uscita[2];
  if (::pipe2(ingresso, O_CLOEXEC) != 0) return std::unexpected(file_posix::testo_errore(errno));
  Descrittore ingresso_figlio(ingresso[0]);
  Descrittore ingresso_nostro(ingresso[1]);
  if (::pipe2(uscita, O_CLOEXEC) != 0) return std::unexpected(file_posix::testo_errore(errno));
  Descrittore uscita_nostra(uscita[0]);
  Descrittore uscita_figlio(uscita[1]);

  AzioniFile azioni;
  posix_spawn_file_actions_adddup2(azioni.get(), ingresso_figlio.fd(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(azioni.get(), uscita_figlio.fd(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(azioni.get(), STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  // Ignored signals stay ignored across exec: the child gets the default SIGPIPE back.
  AttributiAvvio attributi;
  sigset_t predefiniti;
  sigemptyset(&predefiniti);
  sigaddset(&predefiniti, SIGPIPE);
  posix_spawnattr_setsigdefault(attributi.get(), &predefiniti);
  posix_spawnattr_setflags(attributi.get(), POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  for (const std::string& argomento : argomenti) argv.push_back(const_cast<char*>(argomento.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, so errno is not consulted here.
  const int esito = ::posix_spawn(&pid, argv[0], azioni.get(), attributi.get(), argv.data(), environ);
  if (esito != 0) return std::unexpected(file_posix::testo_errore(esito));

  // Non-blocking mode lets scrivi_entro keep its deadline when the pipe is full. It applies to our
  // write end alone; the child's standard input stays blocking.
  const int flag = ::fcntl(ingresso_nostro.fd(), F_GETFL);
  if (flag < 0 || ::fcntl(ingresso_nostro.fd(), F_SETFL, flag | O_NONBLOCK) != 0) {
    // Saved first, because kill and waitpid may overwrite errno.
    const int errore = errno;
    uccidi_e_attendi(pid);
    return std::unexpected(file_posix::testo_errore(errore));
  }
  return Figlio{pid, std::move(ingresso_nostro), std::move(uscita_nostra)};
}

void uccidi_e_attendi(pid_t pid) {
  // kill with 0 or a negative pid would signal a whole group of processes. This also makes a
  // second termina do nothing here.
  if (pid <= 0) return;
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

EsitoScrittura scrivi_entro(int fd, std::string_view byte, Orologio::time_point scadenza) {
  while (!byte.empty()) {
    const ssize_t scritti = ::write(fd, byte.data(), byte.size());
    if (scritti > 0) {
      byte.remove_prefix(static_cast<std::size_t>(scritti));
      continue;
    }
    if (scritti < 0 && errno == EINTR) continue;
    if (scritti < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return EsitoScrittura::Fallito;
    // Rounded up, so 0.3 ms left becomes a 1 ms wait rather than 0, which would count as expired.
    // The deadline is looked at only when the pipe is full, and bytes already written are not
    // taken back on Scaduto.
    const auto resto = std::chrono::ceil<std::chrono::milliseconds>(scadenza - Orologio::now());
    if (resto.count() <= 0) return EsitoScrittura::Scaduto;
    pollfd attesa{fd, POLLOUT, 0};
    if (::poll(&attesa, 1, static_cast<int>(resto.count())) < 0 && errno != EINTR) {
      return EsitoScrittura::Fallito;
    }
  }
  return EsitoScrittura::Scritto;
}

bool Canale::invia(std::vector<std::string> righe) {
  std::unique_lock lucchetto(mutex_);
  for (std::string& riga : righe) {
    // Waiting releases the mutex, so a batch is seen whole only if it fits: with a capacity of 8
    // and an empty queue, the ninth line waits until the receiver makes room.
    cambiato_.wait(lucchetto, [&] { return righe_.size() < capienza_ || ricevente_chiuso_; });
    if (ricevente_chiuso_) return false;
    righe_.push_back(std::move(riga));
    cambiato_.notify_all();
  }
  return true;
}

std::size_t Canale::scarta_in_attesa() {
  std::lock_guard lucchetto(mutex_);
  const std::size_t scartate = righe_.size();
  righe_.clear();
  // Emptying the queue makes room, so a sender blocked in invia resumes and may add the rest of
  // its batch afterwards.
  cambiato_.notify_all();
  return scartate;
}

void Canale::chiudi_mittente() {
  std::lock_guard lucchetto(mutex_);
  mittente_chiuso_ = true;
  cambiato_.notify_all();
}

void Canale::chiudi_ricevente() {
  std::lock_guard lucchetto(mutex_);
  ricevente_chiuso_ = true;
  // Clearing the queue and setting the flag together wakes a blocked sender, which then returns
  // false.
  righe_.clear();
  cambiato_.notify_all();
}

Canale::Ricezione Canale::ricevi(Orologio::time_point scadenza) {
  std::unique_lock lucchetto(mutex_);
  // The condition is tested before the time, so a queued line is returned even when the deadline
  // has passed. Queued lines also come before Chiuso, so nothing sent before the end is lost.
  cambiato_.wait_until(lucchetto, scadenza, [&] { return !righe_.empty() || mittente_chiuso_; });
  if (!righe_.empty()) {
    std::string riga = std::move(righe_.front());
    righe_.pop_front();
    cambiato_.notify_all();
    return {Ricezione::Tipo::Riga, std::move(riga)};
  }
  if (mittente_chiuso_) return {Ricezione::Tipo::Chiuso, {}};
  return {Ricezione::Tipo::Scaduto, {}};
}

std::expected<std::unique_ptr<Processo>, std::string> Processo::avvia(
    const std::vector<std::string>& argomenti) {
  auto figlio = avvia_figlio(argomenti);
  if (!figlio) return std::unexpected(std::move(figlio.error()));
  // Shared ownership, because the detached thread may outlive the Processo.
  auto canale = std::make_shared<Canale>(CAPIENZA_CANALE);
  try {
    std::thread(leggi_righe, std::move(figlio->uscita), canale).detach();
  } catch (const std::system_error& errore) {
    // No Processo exists yet to reap the child, so it is done here.
    uccidi_e_attendi(figlio->pid);
    return std::unexpected(file_posix::testo_errore(errore.code().value()));
  }
  return std::unique_ptr<Processo>(new Processo(figlio->pid, std::move(figlio->ingresso), std::move(canale)));
}

void Processo::termina() {
  uccidi_e_attendi(pid_);
  pid_ = 0;
  ingresso_.chiudi();
  // Releases a reader thread blocked on a full queue. Afterwards the channel pointer is null, so
  // ricevi and scarta_in_attesa must not be called again.
  if (canale_) canale_->chiudi_ricevente();
  canale_.reset();
}

}  // namespace mirvessa::detection
