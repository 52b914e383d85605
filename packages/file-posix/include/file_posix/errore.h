// The errors of the file layer: an errno value with its Italian text, and which step of an
// operation it stopped.
//
// Pure values; safe from any thread.
#pragma once

#include <cstdint>
#include <string>

namespace mirvessa::file_posix {

// The Italian description of an errno value ("file o cartella inesistente" for ENOENT), in lower
// case and without a full stop, so that callers can put it after a prefix of their own. A value
// the table does not know reads "errore di sistema " and its number.
std::string testo_errore(int codice);

// The step of a file operation that failed. Callers that report steps with texts of their own
// (the settings files: "Scrittura del temporaneo fallita", "Impossibile completare la scrittura")
// tell them apart by it.
enum class Passo : std::uint8_t {
  Apertura,          // opening, creating, locking, or finding the file not regular
  Lettura,           // reading
  Scrittura,         // writing the bytes, or making them durable (fsync, close)
  Sostituzione,      // putting a finished file in place (link or rename)
  Sincronizzazione,  // making the new name durable (fsync of its directory)
};

class ErroreFile {
 public:
  // The code of a name that exists but is not a regular file (a FIFO, a device, a directory).
  static constexpr int NON_REGOLARE = -1;
  // The code of a path with a NUL byte, which no name on the system can hold: the C string the
  // system calls see would end there and name another file.
  static constexpr int NOME_CON_NUL = -2;

  explicit ErroreFile(int codice, Passo passo = Passo::Apertura) : codice_(codice), passo_(passo) {}

  // The errno value, NON_REGOLARE or NOME_CON_NUL.
  int codice() const { return codice_; }
  Passo passo() const { return passo_; }
  bool non_regolare() const { return codice_ == NON_REGOLARE; }
  // testo_errore(codice), "non è un file regolare", or for NOME_CON_NUL "il percorso contiene un
  // carattere nullo, che un nome di file non può contenere".
  std::string testo() const;

  bool operator==(const ErroreFile&) const = default;

 private:
  int codice_;
  Passo passo_;
};

}  // namespace mirvessa::file_posix
