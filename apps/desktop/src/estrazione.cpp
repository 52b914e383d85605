// Unpacking the shipped recogniser archive. The archive becomes code run with the user's rights,
// so: a digest file that does not match stops everything; links, absolute names and ".." are
// refused; stored permissions and owners are not applied; everything is created private to the
// user; an earlier extraction is reused only while nobody else could have changed it.
#include <archive.h>
#include <archive_entry.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "crypto/capacita.h"
#include "crypto/hex.h"
#include "desktop/riconoscitore.h"
#include "file_posix/errore.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::desktop {
namespace {

namespace fs = std::filesystem;

// The archive is held in memory whole, so this limit of 2 GiB also bounds that buffer.
constexpr std::uintmax_t MASSIMO_ARCHIVIO = 2ull << 30;
// Counted on the bytes that come out of decompression, summed over all files, not on the sizes the
// entry headers declare.
constexpr std::uintmax_t MASSIMO_ESTRATTO = 8ull << 30;
constexpr std::size_t MASSIMO_VOCI = 200000;
constexpr std::uintmax_t MASSIMO_FILE_DIGEST = 4096;
// Sixteen hex digits are the first 64 bits of the digest.
constexpr std::size_t CIFRE_NOME_CARTELLA = 16;

// These deleters let every early return in spacchetta release both libarchive handles.
struct LiberaLettore {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct LiberaScrittore {
  void operator()(archive* a) const { archive_write_free(a); }
};

// Succeeds only with exactly the number of bytes measured at the start: a file that shrinks
// meanwhile gives EIO, and one that grows is cut at the first size. An empty file gives an empty
// vector, not an error.
std::expected<std::vector<std::uint8_t>, std::string> leggi_tutto(const fs::path& percorso,
                                                                  std::uintmax_t massimo) {
  std::error_code errore;
  const std::uintmax_t dimensione = fs::file_size(percorso, errore);
  if (errore) return std::unexpected(errore.message());
  if (dimensione > massimo) return std::unexpected(file_posix::testo_errore(EFBIG));
  std::ifstream file(percorso, std::ios::binary);
  if (!file) return std::unexpected(file_posix::testo_errore(errno));
  std::vector<std::uint8_t> byte(static_cast<std::size_t>(dimensione));
  file.read(reinterpret_cast<char*>(byte.data()), static_cast<std::streamsize>(byte.size()));
  if (static_cast<std::uintmax_t>(file.gcount()) != dimensione)
    return std::unexpected(file_posix::testo_errore(EIO));
  return byte;
}

// A path of ours that nobody else could have changed: owned by the user, not writable by group
// or others, of the expected kind, not a link.
bool privato(const fs::path& percorso, bool cartella) {
  // lstat looks at the link itself, so a link fails the kind test even when its target would pass.
  // A missing path is simply not private, which leads estrai_in to extract afresh.
  struct stat informazioni {};
  if (::lstat(percorso.c_str(), &informazioni) != 0) return false;
  const bool tipo = cartella ? S_ISDIR(informazioni.st_mode) : S_ISREG(informazioni.st_mode);
  return tipo && informazioni.st_uid == ::geteuid() && (informazioni.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Creates the directory and its missing parents with mode 0700.
std::expected<void, std::string> crea_cartelle_private(const fs::path& cartella) {
  // Each prefix of the path is created in turn. Directories that already exist are accepted and
  // keep their mode; 0700 applies only to the ones made here.
  fs::path parziale;
  for (const fs::path& parte : cartella) {
    parziale /= parte;
    if (::mkdir(parziale.c_str(), 0700) != 0 && errno != EEXIST)
      return std::unexpected(file_posix::testo_errore(errno));
  }
  // EEXIST is also what mkdir reports when a plain file has that name, so the final path is
  // checked to be a directory.
  struct stat informazioni {};
  if (::stat(cartella.c_str(), &informazioni) != 0) return std::unexpected(file_posix::testo_errore(errno));
  if (!S_ISDIR(informazioni.st_mode)) return std::unexpected(file_posix::testo_errore(ENOTDIR));
  return {};
}

// Why an entry may not be unpacked, or nothing.
std::optional<std::string_view> voce_rifiutata(archive_entry* voce) {
  const char* nome = archive_entry_pathname(voce);
  if (nome == nullptr || *nome == '\0') return "voce senza nome";
  const std::string_view percorso(nome);
  if (percorso.front() == '/') return "percorso assoluto nell'archivio";
  // The comparison is by path component: "a/../b" is refused while "a..b" passes.
  for (const fs::path& parte : fs::path(percorso)) {
    if (parte == "..") return "percorso con \"..\" nell'archivio";
  }
  // With a link in place, a later entry could be written through it to somewhere outside the
  // destination.
  if (archive_entry_hardlink(voce) != nullptr || archive_entry_symlink(voce) != nullptr) {
    return "collegamento nell'archivio";
  }
  // Devices, pipes and sockets end here, since only regular files and directories are allowed.
  const mode_t tipo = archive_entry_filetype(voce);
  if (tipo != AE_IFREG && tipo != AE_IFDIR) return "voce che non è un file né una cartella";
  return std::nullopt;
}

// Copies entry by entry from the archive in memory to disk. Any failure returns at once and leaves
// what was already written, which is why estrai_in unpacks into a partial folder and renames it
// only after success.
std::expected<void, std::string> spacchetta(const std::vector<std::uint8_t>& byte,
                                            const fs::path& destinazione) {
  std::unique_ptr<archive, LiberaLettore> lettore(archive_read_new());
  std::unique_ptr<archive, LiberaScrittore> scrittore(archive_write_disk_new());
  if (!lettore || !scrittore) return std::unexpected(file_posix::testo_errore(ENOMEM));
  // Only gzip and tar are enabled, so an archive in another format fails to open or to give its
  // first header.
  archive_read_support_filter_gzip(lettore.get());
  archive_read_support_format_tar(lettore.get());
  // No owner, permission, ACL or extended-attribute flag: only modification times are applied.
  archive_write_disk_set_options(scrittore.get(), ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  auto errore_di = [](archive* a) {
    const char* testo = archive_error_string(a);
    return std::string(testo != nullptr ? testo : "errore sconosciuto");
  };
  // libarchive reads straight from this buffer, so it must stay alive and unchanged until the loop
  // ends.
  if (archive_read_open_memory(lettore.get(), byte.data(), byte.size()) != ARCHIVE_OK) {
    return std::unexpected(errore_di(lettore.get()));
  }

  std::size_t voci = 0;
  std::uintmax_t totale = 0;
  for (;;) {
    archive_entry* voce = nullptr;
    const int letta = archive_read_next_header(lettore.get(), &voce);
    if (letta == ARCHIVE_EOF) break;
    // Warnings while reading are tolerated, as ARCHIVE_WARN is negative and only worse codes lie
    // below it. The writing calls compare with ARCHIVE_OK instead, so there a warning stops the
    // extraction.
    if (letta < ARCHIVE_WARN) return std::unexpected(errore_di(lettore.get()));
    // The entry must be judged before its path is rewritten below: afterwards the name carries the
    // destination in front and no longer shows what the archive held.
    if (std::optional<std::string_view> rifiuto = voce_rifiutata(voce))
      return std::unexpected(std::string(*rifiuto));
    if (++voci > MASSIMO_VOCI) return std::unexpected("troppe voci nell'archivio");

    const bool cartella = archive_entry_filetype(voce) == AE_IFDIR;
    const fs::path bersaglio = destinazione / archive_entry_pathname(voce);
    archive_entry_set_pathname(voce, bersaglio.c_str());
    // The stored mode is replaced, so no file comes out executable; estrai_in adds that right to
    // the main program alone.
    archive_entry_set_perm(voce, cartella ? 0700 : 0600);
    if (archive_write_header(scrittore.get(), voce) < ARCHIVE_OK)
      return std::unexpected(errore_di(scrittore.get()));
    if (!cartella) {
      for (;;) {
        const void* blocco = nullptr;
        std::size_t dimensione = 0;
        la_int64_t posizione = 0;
        const int dati = archive_read_data_block(lettore.get(), &blocco, &dimensione, &posizione);
        if (dati == ARCHIVE_EOF) break;
        if (dati < ARCHIVE_WARN) return std::unexpected(errore_di(lettore.get()));
        totale += dimensione;
        if (totale > MASSIMO_ESTRATTO) return std::unexpected("contenuto dell'archivio oltre 8 GiB");
        if (archive_write_data_block(scrittore.get(), blocco, dimensione, posizione) < ARCHIVE_OK) {
          return std::unexpected(errore_di(scrittore.get()));
        }
      }
    }
    // Errors can surface as late as finishing an entry or closing the writer, so both results are
    // checked.
    if (archive_write_finish_entry(scrittore.get()) < ARCHIVE_OK)
      return std::unexpected(errore_di(scrittore.get()));
  }
  if (archive_write_close(scrittore.get()) < ARCHIVE_OK) return std::unexpected(errore_di(scrittore.get()));
  return {};
}

// The expected digest as the file states it (white space at both ends removed), or nothing when
// the file is missing, unreadable or blank. Bytes that are not UTF-8 are kept as U+FFFD, so such
// a file never matches.
std::optional<std::string> digest_atteso(const fs::path& file_digest) {
  auto byte = leggi_tutto(file_digest, MASSIMO_FILE_DIGEST);
  if (!byte) {
    std::error_code errore;
    // A digest file that is too large must not look like a missing one. The text returned here is
    // no hex digest, so the comparison fails and the error message shows it.
    if (fs::exists(file_digest, errore) && fs::file_size(file_digest, errore) > MASSIMO_FILE_DIGEST) {
      return std::string("(file di digest troppo grande)");
    }
    return std::nullopt;
  }
  std::string testo(byte->begin(), byte->end());
  if (!utf8::valido(testo)) {
    std::string sostituito;
    // Once the text is known to be invalid, each byte from 0x80 up becomes its own U+FFFD, even
    // where it was part of a well-formed sequence.
    for (const char c : testo) {
      if (static_cast<unsigned char>(c) < 0x80) {
        sostituito += c;
      } else {
        sostituito += "\uFFFD";
      }
    }
    testo = std::move(sostituito);
  }
  const std::string_view ridotto = unicode::senza_spazi_ai_bordi(testo);
  if (ridotto.empty()) return std::nullopt;
  return std::string(ridotto);
}

// Folds ASCII letters only, which is enough for hex: "AB12" equals "ab12". Different lengths never
// match, so a digest followed by a file name is refused.
bool uguali_senza_maiuscole(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto minuscola = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (minuscola(a[i]) != minuscola(b[i])) return false;
  }
  return true;
}

// A given data folder is returned as it is and created later if needed. Otherwise mkdtemp replaces
// the final X characters inside modello and creates a new folder with mode 0700, so each call gets
// its own.
std::expected<fs::path, std::string> base_di_estrazione(const std::optional<fs::path>& cartella_dati) {
  if (cartella_dati) return *cartella_dati;
  std::error_code errore;
  std::string modello = (fs::temp_directory_path(errore) / "mirvessa-ner-XXXXXX").native();
  if (errore)
    return std::unexpected(fmt::format("cartella di estrazione non creabile: {}", errore.message()));
  if (::mkdtemp(modello.data()) == nullptr) {
    return std::unexpected(
        fmt::format("cartella di estrazione non creabile: {}", file_posix::testo_errore(errno)));
  }
  return fs::path(modello);
}

// Declared ahead because estrai_riconoscitore calls it before its definition; both unnamed
// namespace blocks of a source file are the same namespace.
std::expected<fs::path, std::string> estrai_in(const fs::path& archivio, const fs::path& base);

}  // namespace

std::expected<fs::path, std::string> estrai_riconoscitore(const fs::path& archivio,
                                                          const std::optional<fs::path>& cartella_dati) {
  auto base = base_di_estrazione(cartella_dati);
  if (!base) return std::unexpected(std::move(base.error()));
  // After a success the temporary base stays, since the returned path lies inside it.
  auto estratto = estrai_in(archivio, *base);
  // A temporary base is never reused: it goes with a failed extraction.
  if (!estratto && !cartella_dati) {
    std::error_code ignorato;
    fs::remove_all(*base, ignorato);
  }
  return estratto;
}

namespace {

// Into `base`, which exists or is created private.
std::expected<fs::path, std::string> estrai_in(const fs::path& archivio, const fs::path& base) {
  // Hashing and unpacking use this one buffer, so a change to the archive on disk after the read
  // cannot separate what was checked from what is extracted.
  auto byte = leggi_tutto(archivio, MASSIMO_ARCHIVIO);
  if (!byte)
    return std::unexpected(fmt::format("archivio del riconoscitore non leggibile: {}", byte.error()));

  const std::string digest = crypto::hex_di(crypto::capacita::digest_di(*byte));
  // The folder is named after the content: a digest starting 0123456789abcdef gives
  // "ner-0123456789abcdef". A different archive thus gets its own folder instead of reusing the
  // old one.
  const fs::path finale = base / ("ner-" + digest.substr(0, CIFRE_NOME_CARTELLA));
  const fs::path eseguibile = finale / "mirvessa-ner" / "mirvessa-ner";

  fs::path file_digest = archivio;
  // Only the last extension is replaced: "x.tar.gz" becomes "x.tar.gz.sha256".
  file_digest.replace_extension("gz.sha256");
  // This comes before the reuse test, so a mismatch also prevents an earlier extraction from being
  // returned.
  if (std::optional<std::string> atteso = digest_atteso(file_digest)) {
    if (!uguali_senza_maiuscole(*atteso, digest)) {
      return std::unexpected(
          fmt::format("l'archivio del riconoscitore non corrisponde a quello distribuito (atteso {}, trovato "
                      "{}). Non viene "
                      "estratto: sarebbe codice non nostro eseguito con i permessi dell'utente.",
                      *atteso, digest));
    }
  }
  // Both folders are checked besides the program, since anyone able to write in a folder could
  // swap what it holds.
  if (privato(finale, true) && privato(finale / "mirvessa-ner", true) && privato(eseguibile, false)) {
    return eseguibile;
  }

  // The process id keeps two running instances apart; a folder left by an earlier process with the
  // same id is removed first.
  const fs::path parziale = base / ("ner-parziale-" + std::to_string(::getpid()));
  std::error_code ignorato;
  fs::remove_all(parziale, ignorato);
  if (auto creata = crea_cartelle_private(parziale); !creata) {
    return std::unexpected(fmt::format("cartella di estrazione non creabile: {}", creata.error()));
  }
  if (auto spacchettato = spacchetta(*byte, parziale); !spacchettato) {
    return std::unexpected(fmt::format("estrazione del riconoscitore fallita: {}", spacchettato.error()));
  }
  const fs::path eseguibile_parziale = parziale / "mirvessa-ner" / "mirvessa-ner";
  // The program was unpacked with mode 0600 and could not be run without this. Mode 0755 gives no
  // write right to others, so the result still passes privato.
  if (privato(eseguibile_parziale, false)) ::chmod(eseguibile_parziale.c_str(), 0755);

  // rename does not replace a directory that has content, so the old folder, already found unfit
  // for reuse, has to go first.
  fs::remove_all(finale, ignorato);
  std::error_code errore;
  fs::rename(parziale, finale, errore);
  if (errore)
    return std::unexpected(fmt::format("rinomina della cartella estratta fallita: {}", errore.message()));
  if (!privato(eseguibile, false)) return std::unexpected("l'archivio non conteneva il riconoscitore atteso");
  return eseguibile;
}

}  // namespace
}  // namespace mirvessa::desktop
