/*
 * Turns error codes into Italian messages. ErroreFile::testo answers for the conditions that have
 * no errno of their own and passes the rest to testo_errore, which looks them up in a fixed table
 * and falls back to a message with the bare number.
 */
#include "file_posix/errore.h"

#include <cerrno>

#include <array>
#include <string_view>

#include <fmt/format.h>

namespace mirvessa::file_posix {

namespace {

// One row of the table; testo views a string literal, so it stays valid for the whole run. The
// array's length is written out by hand: a row added without raising 42 does not compile, while a
// row removed without lowering it leaves a zeroed entry, code 0 with an empty text, which
// testo_errore(0) would then return.
struct Voce {
  int codice;
  std::string_view testo;
};

// The errors that file, directory, lock and process operations meet in practice. EAGAIN and
// EWOULDBLOCK, EOPNOTSUPP and ENOTSUP are one value each on Linux.
constexpr std::array<Voce, 42> TESTI = {{
    {EPERM, "operazione non permessa"},
    {ENOENT, "file o cartella inesistente"},
    {ESRCH, "processo inesistente"},
    {EINTR, "chiamata di sistema interrotta"},
    {EIO, "errore di ingresso/uscita del disco"},
    {ENXIO, "dispositivo o indirizzo inesistente"},
    {E2BIG, "elenco di argomenti troppo lungo"},
    {ENOEXEC, "formato dell'eseguibile non valido"},
    {EBADF, "descrittore di file non valido"},
    {ECHILD, "nessun processo figlio"},
    {EAGAIN, "risorsa temporaneamente non disponibile"},
    {ENOMEM, "memoria insufficiente"},
    {EACCES, "permesso negato"},
    {EFAULT, "indirizzo non valido"},
    {EBUSY, "dispositivo o risorsa occupati"},
    {EEXIST, "il file esiste già"},
    {EXDEV, "collegamento fra file system diversi"},
    {ENODEV, "dispositivo inesistente"},
    {ENOTDIR, "un elemento del percorso non è una cartella"},
    {EISDIR, "è una cartella"},
    {EINVAL, "argomento non valido"},
    {ENFILE, "troppi file aperti nel sistema"},
    {EMFILE, "troppi file aperti dal programma"},
    {ENOTTY, "operazione non adatta a questo dispositivo"},
    {ETXTBSY, "file eseguibile in uso"},
    {EFBIG, "file troppo grande"},
    {ENOSPC, "spazio esaurito sul disco"},
    {ESPIPE, "spostamento non ammesso in questo file"},
    {EROFS, "file system in sola lettura"},
    {EMLINK, "troppi collegamenti"},
    {EPIPE, "canale interrotto"},
    {EDEADLK, "il blocco causerebbe uno stallo"},
    {ENAMETOOLONG, "nome del file troppo lungo"},
    {ENOLCK, "nessun blocco disponibile"},
    {ENOSYS, "funzione non disponibile nel sistema"},
    {ENOTEMPTY, "cartella non vuota"},
    {ELOOP, "troppi collegamenti simbolici nel percorso"},
    {EOVERFLOW, "valore troppo grande per il tipo di dato"},
    {EOPNOTSUPP, "operazione non supportata"},
    {ETIMEDOUT, "tempo scaduto"},
    {ESTALE, "riferimento a un file remoto non più valido"},
    {EDQUOT, "quota del disco superata"},
}};

}  // namespace

// The search is linear and the first match wins, so a second row for the same code would never be
// seen. A code without a row still gives a usable text: 9999 becomes "errore di sistema 9999".
std::string testo_errore(int codice) {
  for (const Voce& voce : TESTI) {
    if (voce.codice == codice) return std::string(voce.testo);
  }
  return fmt::format("errore di sistema {}", codice);
}

std::string ErroreFile::testo() const {
  // These two conditions are tested before the lookup because the table holds errno values only.
  if (non_regolare()) return "non è un file regolare";
  if (codice_ == NOME_CON_NUL)
    return "il percorso contiene un carattere nullo, che un nome di file non può contenere";
  return testo_errore(codice_);
}

}  // namespace mirvessa::file_posix
