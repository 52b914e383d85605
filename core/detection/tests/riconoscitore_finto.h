// The stand-in recogniser of the tests (riconoscitore_finto.py): its mode, its delay and its
// log, set in the environment for the processes started while a `RiconoscitoreFinto` lives.
#pragma once

#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cartella_temporanea.h"
#include "detection/detection_error.h"

namespace mirvessa::detection {

// Failures read as their debug form in test messages.
inline void PrintTo(const DetectionError& errore, std::ostream* uscita) {
  *uscita << errore.debug();
}

}  // namespace mirvessa::detection

namespace mirvessa::detection::prova {

inline const std::string PYTHON = MIRVESSA_PYTHON;
inline const std::string SCRIPT_FINTO = MIRVESSA_RICONOSCITORE_FINTO;

class RiconoscitoreFinto {
 public:
  explicit RiconoscitoreFinto(std::string_view modo = "", std::string_view attesa = "5") {
    imposta_modo(modo);
    ::setenv("MIRVESSA_FINTO_ATTESA", std::string(attesa).c_str(), 1);
    ::setenv("MIRVESSA_FINTO_LOG", registro().c_str(), 1);
  }
  RiconoscitoreFinto(const RiconoscitoreFinto&) = delete;
  RiconoscitoreFinto& operator=(const RiconoscitoreFinto&) = delete;
  ~RiconoscitoreFinto() {
    ::unsetenv("MIRVESSA_FINTO_MODO");
    ::unsetenv("MIRVESSA_FINTO_ATTESA");
    ::unsetenv("MIRVESSA_FINTO_LOG");
  }

  void imposta_modo(std::string_view modo) { ::setenv("MIRVESSA_FINTO_MODO", std::string(modo).c_str(), 1); }

  // Pids of the recognisers started so far, in order.
  std::vector<pid_t> avvii() const { return pid_con("avvio"); }
  std::size_t richieste() const { return pid_con("richiesta").size(); }

  const std::filesystem::path& cartella() const { return cartella_.percorso(); }

 private:
  std::filesystem::path registro() const { return cartella_.percorso() / "registro.txt"; }

  std::vector<pid_t> pid_con(std::string_view evento) const {
    std::istringstream righe(storage::prova::contenuto_di(registro()));
    std::vector<pid_t> pid;
    std::string nome;
    pid_t numero = 0;
    while (righe >> nome >> numero) {
      if (nome == evento) pid.push_back(numero);
    }
    return pid;
  }

  storage::prova::CartellaTemporanea cartella_;
};

// True while a process with that pid exists (reaped children do not).
inline bool esiste(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace mirvessa::detection::prova
