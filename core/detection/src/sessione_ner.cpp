/*
 * Runs an external recogniser over a text and turns its JSON answer into findings or a
 * DetectionError, in two ways. The session keeps one child process between calls and exchanges one
 * line per request: analizza calls tentativo, which starts a child through avvia when processo_ is
 * null, and repeats the attempt once if the connection was lost. The free function at the end
 * starts a child for its one call, feeds it the raw text and reads its whole output under a single
 * deadline. Both ways pass entities through trovate_in, which checks offsets before converting
 * them. In the session, mutex_ guards processo_.
 */
#include "detection/sessione_ner.h"
#include "file_posix/errore.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fmt/format.h>

#include "file_posix/errore.h"
#include "processo.h"
#include "shared_types/json.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection {
namespace {

using Tipo = EsitoInterno::Tipo;

EsitoInterno esito(Tipo tipo, std::string testo = {}) {
  return EsitoInterno{tipo, {}, std::move(testo)};
}

// An entity whose offsets do not fit the text it was found in cannot be placed: it is dropped
// with one diagnostic line that names its offsets, never its text.
std::vector<GenericNerEntity> entita_coerenti(std::vector<GenericNerEntity> entita,
                                              std::string_view richiesta) {
  std::vector<GenericNerEntity> coerenti;
  for (GenericNerEntity& voce : entita) {
    // Offsets count bytes. The sign test must come before the casts to unsigned types, and
    // `dentro` must hold before substr below, which throws when its start is past the end of the
    // text.
    const bool dentro =
        voce.start >= 0 && voce.start <= voce.end && static_cast<std::uint64_t>(voce.end) <= richiesta.size();
    // In "Ciao Anna", 5..9 with text "Anna" passes, while 4..8 fails because the slice is " Ann".
    // An empty span passes only with an empty text.
    const bool valida = dentro && utf8::confine(richiesta, static_cast<std::size_t>(voce.start)) &&
                        utf8::confine(richiesta, static_cast<std::size_t>(voce.end)) &&
                        richiesta.substr(static_cast<std::size_t>(voce.start),
                                         static_cast<std::size_t>(voce.end - voce.start)) == voce.text;
    if (valida) {
      coerenti.push_back(std::move(voce));
    } else {
      std::fprintf(stderr,
                   "riconoscitore nomi: entità scartata, posizioni %lld..%lld non valide per il testo\n",
                   static_cast<long long>(voce.start), static_cast<long long>(voce.end));
    }
  }
  return coerenti;
}

// Filters first, so that converti_entita receives only offsets that fit `richiesta`. The text must
// be the same one the recogniser was given, or the comparison drops its entities.
std::vector<DetectedEntity> trovate_in(std::vector<GenericNerEntity> entita, std::string_view richiesta) {
  const std::vector<GenericNerEntity> coerenti = entita_coerenti(std::move(entita), richiesta);
  return converti_entita(coerenti, richiesta);
}

// The request line {"testo":…} as json::scrivi writes it, without a copy of the text in a tree.
std::string riga_di_richiesta(std::string_view testo) {
  constexpr std::string_view APERTURA = R"({"testo":)";
  std::string riga;
  // The 4 extra bytes are the two quotes, the closing brace and the line feed. Escapes in the text
  // can still make the line grow past this.
  riga.reserve(APERTURA.size() + testo.size() + 4);
  riga += APERTURA;
  // A text that is not UTF-8 goes through the generic writer, to stop the program as it does.
  if (!json::accoda_stringa(riga, testo)) return json::scrivi(json::Ordinato{{"testo", testo}}) + "\n";
  riga += "}\n";
  return riga;
}

// An empty `script` is left out rather than passed as an empty argument, so the model then
// directly follows the interpreter. The session adds its service flag to this list; the one-shot
// call uses it as it is.
std::vector<std::string> riga_di_comando(const std::string& interprete, const std::string& script,
                                         const std::string& modello) {
  std::vector<std::string> argomenti{interprete};
  if (!script.empty()) argomenti.push_back(script);
  argomenti.push_back(modello);
  return argomenti;
}

// The answers of the shipped recogniser, {"entita":[{"text":…,"label":…,"start":N,"end":N},…]}
// with only the short escapes and plain integers, read without the tree. Any other line, or a
// part not in that form, gives nothing: the generic reader reads it then, with its messages.
class RispostaSemplice {
 public:
  explicit RispostaSemplice(std::string_view riga) : riga_(riga) {}

  // Reads strictly from left to right: keys in this order, no blanks, nothing after the closing
  // brace. An empty list gives an engaged optional holding an empty vector, which differs from
  // nullopt. A mismatch part way drops the entities already read, since the generic reader starts
  // again from the whole line.
  std::optional<std::vector<GenericNerEntity>> entita() {
    std::vector<GenericNerEntity> lette;
    if (!segno(R"({"entita":[)")) return std::nullopt;
    if (!segno("]}")) {
      do {
        GenericNerEntity voce;
        if (!segno(R"({"text":)") || !stringa(voce.text) || !segno(R"(,"label":)") || !stringa(voce.label) ||
            !segno(R"(,"start":)") || !intero(voce.start) || !segno(R"(,"end":)") || !intero(voce.end) ||
            !segno("}"))
          return std::nullopt;
        lette.push_back(std::move(voce));
      } while (segno(","));
      if (!segno("]}")) return std::nullopt;
    }
    if (pos_ != riga_.size()) return std::nullopt;
    return lette;
  }

 private:
  // Consumes `atteso` only on a full match and otherwise leaves pos_ alone, which lets entita()
  // test for "]}" and then go on with an entity. pos_ must never exceed the size of the line,
  // because substr would throw.
  bool segno(std::string_view atteso) {
    if (riga_.substr(pos_, atteso.size()) != atteso) return false;
    pos_ += atteso.size();
    return true;
  }

  bool stringa(std::string& valore) {
    if (!segno("\"")) return false;
    for (;;) {
      const std::size_t corsa = json::fine_dei_byte_semplici(riga_, pos_);
      // An unclosed string, or a control character, which must be escaped.
      if (corsa == riga_.size() || static_cast<unsigned char>(riga_[corsa]) < 0x20) return false;
      // Copies the run of plain bytes in one go, then handles the byte that ended it: a quote
      // closes the string, and anything else is taken as the backslash of an escape.
      valore.append(riga_, pos_, corsa - pos_);
      pos_ = corsa + 1;
      if (riga_[corsa] == '"') break;
      if (pos_ >= riga_.size()) return false;
      switch (riga_[pos_++]) {
        case '"':
          valore += '"';
          break;
        case '\\':
          valore += '\\';
          break;
        case '/':
          valore += '/';
          break;
        case 'b':
          valore += '\b';
          break;
        case 'f':
          valore += '\f';
          break;
        case 'n':
          valore += '\n';
          break;
        case 'r':
          valore += '\r';
          break;
        case 't':
          valore += '\t';
          break;
        default:
          return false;
      }
    }
    // Checked once on the finished value, after the escapes have been replaced.
    return utf8::valido(valore);
  }

  bool intero(std::int64_t& valore) {
    const std::size_t inizio = pos_;
    while (pos_ < riga_.size() && riga_[pos_] >= '0' && riga_[pos_] <= '9') ++pos_;
    // 18 digits give at most 999999999999999999, which fits in 64 signed bits, while 19 digits
    // could overflow the sum below. "-1" has no digits here and fails; "1.5" stops after the 1,
    // and the caller then fails on the point.
    const std::size_t cifre = pos_ - inizio;
    // No leading zero, no sign, and few enough digits to fit.
    if (cifre == 0 || cifre > 18 || (cifre > 1 && riga_[inizio] == '0')) return false;
    valore = 0;
    for (std::size_t k = inizio; k < pos_; ++k) valore = valore * 10 + (riga_[k] - '0');
    return true;
  }

  std::string_view riga_;
  std::size_t pos_ = 0;
};

}  // namespace

// Tries the simple form first and gives the line to the generic reader only when that yields
// nullopt. An answer with no entities is therefore already settled by the first step.
std::expected<Risposta, json::JsonError> leggi_risposta(std::string_view riga) {
  if (std::optional<std::vector<GenericNerEntity>> entita = RispostaSemplice(riga).entita()) {
    Risposta risposta;
    risposta.entita = std::move(entita);
    return risposta;
  }
  return json::leggi_testo<Risposta>(riga);
}

// Only stores the settings: the child starts with the first request, so a launch failure appears
// as the result of analizza.
SessioneNer::SessioneNer(std::string interprete, std::string script, std::string modello,
                         std::chrono::nanoseconds limite_richiesta, std::chrono::nanoseconds limite_avvio)
    : interprete_(std::move(interprete)),
      script_(std::move(script)),
      modello_(std::move(modello)),
      limite_richiesta_(limite_richiesta),
      limite_avvio_(limite_avvio) {}

SessioneNer::~SessioneNer() {
  ferma();
}

// Returns nullopt on success and the failure otherwise. tentativo calls it with mutex_ held.
// processo_ is set only after the child has reported ready, so a failed start leaves it null and
// the next attempt launches again.
std::optional<EsitoInterno> SessioneNer::avvia() {
  std::vector<std::string> argomenti = riga_di_comando(interprete_, script_, modello_);
  argomenti.push_back("--servizio");
  // Taken before the launch, so limite_avvio_ covers launching the child as well as waiting for
  // its first line.
  const Orologio::time_point inizio = Orologio::now();
  auto avviato = Processo::avvia(argomenti);
  if (!avviato) return esito(Tipo::AvvioFallito, std::move(avviato.error()));
  std::unique_ptr<Processo> processo = std::move(*avviato);

  Canale::Ricezione prima = processo->ricevi(inizio + limite_avvio_);
  if (prima.tipo == Canale::Ricezione::Tipo::Chiuso) {
    processo->termina();
    return esito(Tipo::AvvioFallito, "il riconoscitore è terminato durante l'avvio");
  }
  if (prima.tipo == Canale::Ricezione::Tipo::Scaduto) {
    processo->termina();
    // Time really elapsed, including termina(), cut to whole seconds: 30.9 is shown as 30.
    const auto secondi = std::chrono::duration_cast<std::chrono::seconds>(Orologio::now() - inizio).count();
    return esito(Tipo::AvvioFallito, fmt::format("il riconoscitore non è pronto dopo {} secondi", secondi));
  }
  auto risposta = leggi_risposta(prima.riga);
  if (!risposta) {
    processo->termina();
    return esito(Tipo::AvvioFallito,
                 fmt::format("avvio: risposta illeggibile ({})", risposta.error().testo()));
  }
  if (!risposta->pronto) {
    processo->termina();
    return esito(Tipo::AvvioFallito, risposta->error.value_or("risposta di avvio inattesa"));
  }
  processo_ = std::move(processo);
  return std::nullopt;
}

// Does one exchange under the lock, so requests from several threads go one at a time and each
// answer belongs to the request just written.
EsitoInterno SessioneNer::tentativo(std::string_view testo) {
  std::lock_guard lucchetto(mutex_);
  if (!processo_) {
    if (std::optional<EsitoInterno> fallito = avvia()) return std::move(*fallito);
  }
  // Lines that came before this request answer none of it: read as its answer, they would shift
  // every later answer by one request.
  if (const std::size_t scartate = processo_->scarta_in_attesa(); scartate > 0) {
    fmt::print(stderr, "riconoscitore nomi: righe inattese scartate prima della richiesta: {}\n", scartate);
  }
  const std::string richiesta = riga_di_richiesta(testo);
  const EsitoScrittura scritta = processo_->scrivi(richiesta, Orologio::now() + limite_richiesta_);
  if (scritta != EsitoScrittura::Scritto) {
    // The child is dropped after any failed or late write: part of the line may already be in the
    // pipe, and the next request would be joined to it.
    processo_.reset();
    if (scritta == EsitoScrittura::Scaduto) return esito(Tipo::TempoScaduto);
    return esito(Tipo::ConnessionePersa, "scrittura sul riconoscitore fallita");
  }

  // Reading gets a fresh limit, so with a limit of 10 seconds one exchange may take nearly 20,
  // besides any start of the child.
  Canale::Ricezione arrivo = processo_->ricevi(Orologio::now() + limite_richiesta_);
  if (arrivo.tipo == Canale::Ricezione::Tipo::Chiuso) {
    processo_.reset();
    return esito(Tipo::ConnessionePersa, "il riconoscitore ha chiuso la connessione");
  }
  if (arrivo.tipo == Canale::Ricezione::Tipo::Scaduto) {
    // An answer that came after this timeout could be read as the answer to a later request, so
    // the child is not reused.
    processo_.reset();
    return esito(Tipo::TempoScaduto);
  }
  auto risposta = leggi_risposta(arrivo.riga);
  // The child is kept here and in the cases below: its one answer line has been consumed, so
  // requests and answers are still in step.
  if (!risposta) return esito(Tipo::RispostaIllegibile, risposta.error().testo());
  // Tested before the entities, so an answer that carries both counts as an error.
  if (risposta->error) return esito(Tipo::ErroreRiferito, std::move(*risposta->error));
  if (!risposta->entita) return esito(Tipo::RispostaIllegibile, "risposta senza campo 'entita' né 'error'");
  return EsitoInterno{Tipo::Trovate, trovate_in(std::move(*risposta->entita), testo), {}};
}

RisultatoNer SessioneNer::analizza(std::string_view testo) {
  EsitoInterno esito_tentativo = tentativo(testo);
  // The lost connection has already reset processo_, so this second attempt starts a new child
  // unless another thread did so in between; the lock is not held across the two. Timeouts and bad
  // answers are not repeated.
  if (esito_tentativo.tipo == Tipo::ConnessionePersa) esito_tentativo = tentativo(testo);
  switch (esito_tentativo.tipo) {
    case Tipo::Trovate:
      return std::move(esito_tentativo.trovate);
    case Tipo::TempoScaduto:
      return std::unexpected(DetectionError::timeout());
    case Tipo::ErroreRiferito:
      return std::unexpected(DetectionError::sidecar_error(std::move(esito_tentativo.testo)));
    case Tipo::RispostaIllegibile:
      return std::unexpected(DetectionError::invalid_output(std::move(esito_tentativo.testo)));
    // Reached only when the second attempt lost the connection too, or when a start failed; both
    // are reported as a spawn failure.
    case Tipo::ConnessionePersa:
    case Tipo::AvvioFallito:
      break;
  }
  return std::unexpected(DetectionError::process_spawn_failed(std::move(esito_tentativo.testo)));
}

// Waits for a running attempt to release the lock. The session stays usable: the next request
// starts a new child.
void SessioneNer::ferma() {
  std::lock_guard lucchetto(mutex_);
  processo_.reset();
}

namespace {

// Reads the output of the one-shot call, where the entities are a bare array rather than a member
// of an object. An array whose elements cannot be read falls through to the final error.
RisultatoNer interpreta_uscita(const std::string& uscita, std::string_view testo) {
  if (uscita.empty()) return std::unexpected(DetectionError::invalid_output("Output vuoto dal sidecar"));
  if (std::optional<std::size_t> errato = utf8::primo_byte_non_valido(uscita)) {
    return std::unexpected(DetectionError::invalid_output(
        fmt::format("UTF-8 decode fallito: sequenza non valida al byte {}", *errato)));
  }
  auto valore = json::analizza(uscita);
  if (!valore) return std::unexpected(DetectionError::invalid_output("Output non JSON riconoscibile"));
  if (valore->tipo() == json::Tipo::Array) {
    if (auto entita = json::leggi<std::vector<GenericNerEntity>>(*valore))
      return trovate_in(std::move(*entita), testo);
  }
  if (valore->tipo() == json::Tipo::Oggetto) {
    for (const json::Valore::Membro& membro : valore->membri()) {
      // An "error" member that is not a string is passed over, and the output then ends as invalid
      // JSON.
      if (membro.first == "error" && membro.second.tipo() == json::Tipo::Stringa) {
        return std::unexpected(DetectionError::sidecar_error(membro.second.come_stringa()));
      }
    }
  }
  return std::unexpected(DetectionError::invalid_output(fmt::format("JSON non valido: {}", uscita)));
}

// Moves whatever the output pipe holds now into `uscita`; false at the end of the stream.
// A read error counts as the end.
bool scarica(int fd, std::string& uscita) {
  char buffer[Processo::BUFFER_LETTURA];
  for (;;) {
    const ssize_t letti = ::read(fd, buffer, sizeof buffer);
    if (letti > 0) {
      uscita.append(buffer, static_cast<std::size_t>(letti));
      // Stops early even though the stream is still open, so false alone does not tell the end
      // from an excess: callers must test the size afterwards. The excess is at most one buffer.
      if (uscita.size() > MASSIMO_USCITA_NER) return false;
      continue;
    }
    if (letti < 0 && errno == EINTR) continue;
    // True only for a pipe that is open but empty now, which relies on the descriptor being
    // non-blocking; zero bytes mean the end of the stream.
    return letti < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

}  // namespace

// One loop writes the text, drains the output and polls for the end, so a recogniser that
// answers before it has read everything, or never reads, can neither block us nor be taken
// for a slow one.
RisultatoNer scan_generic_ner_with_timeout(std::string_view testo, const std::string& interprete,
                                           const std::string& script, const std::string& modello,
                                           std::chrono::nanoseconds limite,
                                           std::chrono::milliseconds intervallo) {
  // Set before the launch, so the limit covers the whole call.
  const Orologio::time_point scadenza = Orologio::now() + limite;
  auto avviato = avvia_figlio(riga_di_comando(interprete, script, modello));
  if (!avviato) return std::unexpected(DetectionError::process_spawn_failed(std::move(avviato.error())));
  Figlio figlio = std::move(*avviato);
  const int flag = ::fcntl(figlio.uscita.fd(), F_GETFL);
  ::fcntl(figlio.uscita.fd(), F_SETFL, flag | O_NONBLOCK);

  // For failures while the child has not been reaped: it is killed and waited for before the error
  // is returned.
  auto fallisci = [&](DetectionError errore) -> RisultatoNer {
    uccidi_e_attendi(figlio.pid);
    return std::unexpected(std::move(errore));
  };
  std::string_view da_scrivere = testo;
  if (da_scrivere.empty()) figlio.ingresso.chiudi();
  std::string uscita;
  bool uscita_aperta = true;
  for (;;) {
    int stato = 0;
    // Asked before the deadline is tested, so a child that finished just in time is not reported
    // as a timeout. WNOHANG makes it return 0 while the child runs.
    const pid_t finito = ::waitpid(figlio.pid, &stato, WNOHANG);
    if (finito < 0 && errno != EINTR)
      return fallisci(DetectionError::process_spawn_failed(file_posix::testo_errore(errno)));
    if (finito == figlio.pid) break;
    if (Orologio::now() >= scadenza) return fallisci(DetectionError::timeout());

    pollfd attese[2];
    // Only descriptors still open are listed. When both are closed, poll is a plain pause until
    // the next waitpid.
    nfds_t quante = 0;
    if (figlio.ingresso.valido()) attese[quante++] = {figlio.ingresso.fd(), POLLOUT, 0};
    if (uscita_aperta) attese[quante++] = {figlio.uscita.fd(), POLLIN, 0};
    const auto resto = std::chrono::ceil<std::chrono::milliseconds>(scadenza - Orologio::now());
    // With an interval of 50 ms, 120 ms left give a wait of 50 and 30 ms left give 30. The lower
    // bound matters because the deadline may pass after the test above, and a negative value would
    // make poll wait without limit. `intervallo` must be at least 1 ms for clamp to be valid.
    const int attesa = static_cast<int>(std::clamp<std::int64_t>(resto.count(), 1, intervallo.count()));
    if (::poll(attese, quante, attesa) < 0 && errno != EINTR) {
      return fallisci(DetectionError::process_spawn_failed(file_posix::testo_errore(errno)));
    }
    if (figlio.ingresso.valido()) {
      const ssize_t scritti = ::write(figlio.ingresso.fd(), da_scrivere.data(), da_scrivere.size());
      // A pipe may take only part of the text: if 65536 bytes of 200000 are written, 134464 remain
      // for later rounds.
      if (scritti > 0) da_scrivere.remove_prefix(static_cast<std::size_t>(scritti));
      if (scritti < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        return fallisci(DetectionError::process_spawn_failed(file_posix::testo_errore(errno)));
      }
      // Closing the input is what tells the child that the text is complete.
      if (da_scrivere.empty()) figlio.ingresso.chiudi();
    }
    if (uscita_aperta) uscita_aperta = scarica(figlio.uscita.fd(), uscita);
    if (uscita.size() > MASSIMO_USCITA_NER) {
      return fallisci(DetectionError::invalid_output("l'uscita del riconoscitore supera 64 MiB"));
    }
  }
  // The child has been reaped and its number may be given to another process, so it must not be
  // signalled again. For this reason the size failure below returns directly instead of going
  // through fallisci.
  figlio.pid = 0;
  // The child may have written between the last drain and its exit, and those bytes are still in
  // the pipe. Being non-blocking, this read cannot hang if another process holds the writing end.
  if (uscita_aperta) scarica(figlio.uscita.fd(), uscita);
  if (uscita.size() > MASSIMO_USCITA_NER) {
    return std::unexpected(DetectionError::invalid_output("l'uscita del riconoscitore supera 64 MiB"));
  }
  return interpreta_uscita(uscita, testo);
}

}  // namespace mirvessa::detection
