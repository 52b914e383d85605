// mirvessa-scan: prints the findings of the rule engine on a UTF-8 text, one finding JSON per
// line, in result order. Reads the file named as its argument, or standard input (also "-").
//
//   mirvessa-scan [--limite-match N] [file | -]
//   mirvessa-scan --help
//
// --limite-match lowers the pattern match limit (for tests of the limit path).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "detection/detection.h"
#include "detection/pagine_grandi.h"
#include "shared_types/entity.h"
#include "shared_types/pattern.h"
#include "shared_types/utf8.h"

namespace {

constexpr int ESITO_ERRORE = 1;
constexpr int ESITO_USO = 2;

constexpr std::string_view USO = "uso: mirvessa-scan [--limite-match N] [file | -]\n";

void errore(std::string_view messaggio) {
  std::fputs(fmt::format("{}\n", messaggio).c_str(), stderr);
}

std::string testo_di(int codice) {
  return std::error_code(codice, std::system_category()).message();
}

// Reads all of `descrittore`; the error is the system's text. A directory is refused by name: a
// read of one would otherwise look like an empty text with nothing to find.
std::optional<std::string> leggi_tutto(int descrittore, std::string& errore_lettura) {
  struct stat info {};
  if (::fstat(descrittore, &info) != 0) {
    errore_lettura = testo_di(errno);
    return std::nullopt;
  }
  if (S_ISDIR(info.st_mode)) {
    errore_lettura = "è una directory";
    return std::nullopt;
  }
  // Read straight into the text: a regular file's size is known, so it takes one block of exactly
  // that size; anything else (or a file that grew meanwhile) grows the block as it fills.
  constexpr std::size_t PRIMO_BLOCCO = 1 << 16;
  // The block is not zeroed first: only the bytes read are ever kept. It is advised huge pages
  // before the first byte is read into it: every recogniser walks the whole text.
  const auto senza_azzerare = [](char* blocco, std::size_t n) {
    mirvessa::detection::consiglia_pagine_grandi(blocco, n);
    return n;
  };
  std::string testo;
  testo.resize_and_overwrite(
      S_ISREG(info.st_mode) && info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : PRIMO_BLOCCO,
      senza_azzerare);
  std::size_t letti_finora = 0;
  for (;;) {
    // A full block: a read into a small one tells whether anything follows.
    char sonda[4096];
    const bool pieno = letti_finora == testo.size();
    char* dove = pieno ? sonda : testo.data() + letti_finora;
    const std::size_t quanti = pieno ? sizeof sonda : testo.size() - letti_finora;
    const ssize_t letti = ::read(descrittore, dove, quanti);
    if (letti < 0) {
      if (errno == EINTR) continue;
      errore_lettura = testo_di(errno);
      return std::nullopt;
    }
    if (letti == 0) {
      testo.resize(letti_finora);
      return testo;
    }
    if (pieno) {
      testo.resize_and_overwrite(
          std::max(testo.size() + testo.size() / 2, testo.size() + static_cast<std::size_t>(letti)),
          senza_azzerare);
      std::memcpy(testo.data() + letti_finora, sonda, static_cast<std::size_t>(letti));
    }
    letti_finora += static_cast<std::size_t>(letti);
  }
}

// Writes all of `testo` to standard output; false, with the system's text, when it cannot.
bool scrivi_tutto(std::string_view testo, std::string& errore_scrittura) {
  if (std::fwrite(testo.data(), 1, testo.size(), stdout) != testo.size() || std::fflush(stdout) != 0) {
    errore_scrittura = testo_di(errno);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::string_view> percorso;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argomento = argv[i];
    if (argomento == "--help") {
      std::string errore_scrittura;
      if (!scrivi_tutto(USO, errore_scrittura)) {
        errore("Impossibile scrivere l'uso: " + errore_scrittura);
        return ESITO_ERRORE;
      }
      return EXIT_SUCCESS;
    }
    if (argomento == "--limite-match" && i + 1 < argc) {
      char* fine = nullptr;
      const unsigned long limite = std::strtoul(argv[++i], &fine, 10);
      if (*fine != '\0' || limite == 0 || limite > UINT32_MAX) {
        std::fputs(USO.data(), stderr);
        return ESITO_USO;
      }
      mirvessa::pattern::imposta_limiti_per_test(static_cast<std::uint32_t>(limite), 0);
    } else if (!percorso && !argomento.starts_with("--")) {
      percorso = argomento;
    } else {
      std::fputs(USO.data(), stderr);
      return ESITO_USO;
    }
  }

  std::string errore_lettura;
  std::optional<std::string> letto;
  if (!percorso || *percorso == "-") {
    letto = leggi_tutto(STDIN_FILENO, errore_lettura);
    if (!letto) {
      errore("Impossibile leggere lo standard input: " + errore_lettura);
      return ESITO_ERRORE;
    }
  } else {
    const int descrittore = ::open(std::string(*percorso).c_str(), O_RDONLY | O_CLOEXEC);
    if (descrittore < 0) {
      errore(fmt::format("Impossibile leggere il file {}: {}", *percorso, testo_di(errno)));
      return ESITO_ERRORE;
    }
    letto = leggi_tutto(descrittore, errore_lettura);
    ::close(descrittore);
    if (!letto) {
      errore(fmt::format("Impossibile leggere il file {}: {}", *percorso, errore_lettura));
      return ESITO_ERRORE;
    }
  }
  const std::string& testo = *letto;

  if (const auto byte = mirvessa::utf8::primo_byte_non_valido(testo)) {
    std::fputs(fmt::format("Testo non valido: sequenza UTF-8 non valida al byte {}\n", *byte).c_str(),
               stderr);
    return ESITO_ERRORE;
  }

  // Held compact: each finding is built whole only to be written.
  const auto trovate = mirvessa::detection::scan_deterministic_compatte(testo);
  if (!trovate) {
    std::fputs((trovate.error().testo() + "\n").c_str(), stderr);
    return ESITO_ERRORE;
  }
  // Written in blocks: the JSON of a text dense with findings is many times the text's size.
  constexpr std::size_t BLOCCO = 1 << 20;
  std::string uscita;
  uscita.reserve(BLOCCO + (1 << 12));
  for (std::size_t i = 0; i < trovate->size(); ++i) {
    mirvessa::accoda_json(uscita, (*trovate)[i]);
    uscita += '\n';
    if (uscita.size() >= BLOCCO) {
      std::fwrite(uscita.data(), 1, uscita.size(), stdout);
      uscita.clear();
    }
  }
  std::string errore_scrittura;
  if (!scrivi_tutto(uscita, errore_scrittura)) {
    errore("Impossibile scrivere i risultati: " + errore_scrittura);
    return ESITO_ERRORE;
  }
  return EXIT_SUCCESS;
}
