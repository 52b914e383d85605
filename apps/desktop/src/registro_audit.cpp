#include "desktop/registro_audit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <tuple>
#include <utility>

#include <fmt/format.h>

#include "crypto/capacita.h"
#include "crypto/hex.h"
#include "desktop/destinazioni.h"
#include "desktop/stati.h"
#include "file_posix/blocco.h"
#include "file_posix/descrittore.h"
#include "file_posix/lettura.h"
#include "file_posix/sostituzione.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::desktop {

namespace fs = std::filesystem;

namespace registro_audit {

namespace {

fs::path archivio(const fs::path& cartella, unsigned numero) {
  return cartella / fmt::format("{}.{}", NOME_FILE, numero);
}

std::expected<std::string, std::string> leggi_file(const fs::path& percorso) {
  auto letto = file_posix::leggi_intero(percorso);
  if (!letto) return std::unexpected(letto.error().testo());
  return std::move(*letto);
}

// The lines of a text: each ends at a line feed, removed with a carriage return just before it;
// a last line without a line feed is a line too, an empty rest after the last one is not.
std::vector<std::string_view> righe_di(std::string_view testo) {
  std::vector<std::string_view> righe;
  while (!testo.empty()) {
    const std::size_t a_capo = testo.find('\n');
    if (a_capo == std::string_view::npos) {
      righe.push_back(testo);
      break;
    }
    std::string_view riga = testo.substr(0, a_capo);
    if (riga.ends_with('\r')) riga.remove_suffix(1);
    righe.push_back(riga);
    testo.remove_prefix(a_capo + 1);
  }
  return righe;
}

// True when a last line without its line feed is whole all the same: blank, or a JSON value (no
// prefix of a record's object is one). Anything else is the start of a record whose write stopped
// part-way (a full disk, a process killed), never a record of the chain.
bool coda_intera(std::string_view coda) {
  if (unicode::senza_spazi_ai_bordi(coda).empty()) return true;
  return utf8::valido(coda) && json::analizza(coda).has_value();
}

// The text of the current file without an incomplete last line (see coda_intera), and whether it
// had one.
std::pair<std::string_view, bool> senza_coda_incompleta(std::string_view testo) {
  const std::size_t ultimo_a_capo = testo.rfind('\n');
  const std::size_t fine = ultimo_a_capo == std::string_view::npos ? 0 : ultimo_a_capo + 1;
  if (coda_intera(testo.substr(fine))) return {testo, false};
  return {testo.substr(0, fine), true};
}

std::string non_utf8(const fs::path& file) {
  return fmt::format("il file {} contiene testo non UTF-8", file.filename().string());
}

bool vuota(std::string_view riga) {
  return unicode::senza_spazi_ai_bordi(riga).empty();
}

// The value under `chiave` of an object (the last one when the key is repeated), else nullptr.
const json::Valore* campo(const json::Valore& valore, std::string_view chiave) {
  if (valore.tipo() != json::Tipo::Oggetto) return nullptr;
  const auto& membri = valore.membri();
  for (auto membro = membri.rbegin(); membro != membri.rend(); ++membro) {
    if (membro->first == chiave) return &membro->second;
  }
  return nullptr;
}

std::string stringa_o_vuota(const json::Valore& valore, std::string_view chiave) {
  const json::Valore* trovato = campo(valore, chiave);
  return trovato != nullptr && trovato->tipo() == json::Tipo::Stringa ? trovato->come_stringa()
                                                                      : std::string();
}

// The value as JSON with the keys of every object in byte order (a repeated key keeps its last value).
json::Ordinato ordinato_di(const json::Valore& valore) {
  switch (valore.tipo()) {
    case json::Tipo::Null:
      return nullptr;
    case json::Tipo::Bool:
      return valore.come_bool();
    case json::Tipo::Numero:
      if (valore.intero_senza_segno()) return valore.come_u64();
      if (valore.intero_negativo()) return valore.come_i64();
      return valore.come_double();
    case json::Tipo::Stringa:
      return valore.come_stringa();
    case json::Tipo::Array: {
      json::Ordinato elementi = json::Ordinato::array();
      for (std::size_t i = 0; i < valore.dimensione(); ++i)
        elementi.push_back(ordinato_di(valore.elemento(i)));
      return elementi;
    }
    case json::Tipo::Oggetto: {
      std::vector<const json::Valore::Membro*> membri;
      for (const auto& membro : valore.membri()) membri.push_back(&membro);
      std::ranges::stable_sort(membri, {},
                               [](const json::Valore::Membro* m) -> const std::string& { return m->first; });
      json::Ordinato oggetto = json::Ordinato::object();
      for (const json::Valore::Membro* membro : membri) oggetto[membro->first] = ordinato_di(membro->second);
      return oggetto;
    }
  }
  return nullptr;
}

std::string unisci(const std::vector<std::string>& argomenti) {
  std::string uniti;
  for (std::size_t i = 0; i < argomenti.size(); ++i) {
    if (i > 0) uniti += '|';
    uniti += argomenti[i];
  }
  return uniti;
}

// One line of the log, keys in byte order; "argomenti" and "valore" only when the event has them.
struct RigaAudit {
  std::optional<std::vector<std::string>> argomenti;
  std::string esito;
  std::string evento;
  std::string hash;
  std::string mapping;
  std::uint64_t n = 0;
  std::string prev;
  std::string ts;
  std::optional<std::string> valore;
};

constexpr auto campi_json(json::Di<RigaAudit>) {
  using R = RigaAudit;
  return json::tabella<R>("struct RigaAudit", json::campo("argomenti", &R::argomenti).omesso_senza_valore(),
                          json::campo("esito", &R::esito), json::campo("evento", &R::evento),
                          json::campo("hash", &R::hash), json::campo("mapping", &R::mapping),
                          json::campo("n", &R::n), json::campo("prev", &R::prev), json::campo("ts", &R::ts),
                          json::campo("valore", &R::valore).omesso_senza_valore());
}

// The verification of the whole log, as leggi_registro_audit answers it.
struct VerificaAudit {
  std::uint64_t righe = 0;
  bool integra = true;
  std::optional<std::uint64_t> prima_riga_rotta;  // counted from 1
  // Present (true) only when the current file ends in a line without its line feed: the rest of
  // a record whose write stopped part-way, which is neither counted nor checked, and which the
  // next record's writer cuts off.
  std::optional<bool> coda_incompleta;
};

constexpr auto campi_json(json::Di<VerificaAudit>) {
  return json::tabella<VerificaAudit>(
      "struct VerificaAudit", json::campo("righe", &VerificaAudit::righe),
      json::campo("integra", &VerificaAudit::integra),
      json::campo("prima_riga_rotta", &VerificaAudit::prima_riga_rotta),
      json::campo("coda_incompleta", &VerificaAudit::coda_incompleta).omesso_senza_valore());
}

struct RegistroLetto {
  json::Ordinato righe;  // each line as read, keys in byte order
  VerificaAudit verifica;
};

constexpr auto campi_json(json::Di<RegistroLetto>) {
  return json::tabella<RegistroLetto>("struct RegistroLetto", json::campo("righe", &RegistroLetto::righe),
                                      json::campo("verifica", &RegistroLetto::verifica));
}

struct Catena {
  std::string prev{PREV_INIZIALE};
  std::uint64_t n = 1;
};

// The chain state that follows the last non-blank line of the newest log file that has one: a
// current file that a rotation left empty or missing (the process stopped between the renames
// and the first record of the new file) continues from the last record of the newest archive.
std::expected<Catena, std::string> catena_dalla_coda(const fs::path& cartella) {
  Catena catena;
  const std::vector<fs::path> file = file_in_ordine(cartella);
  std::optional<std::string> contenuto;
  std::optional<std::string_view> ultima;
  for (auto percorso = file.rbegin(); percorso != file.rend() && !ultima; ++percorso) {
    auto letto = leggi_file(*percorso);
    if (!letto) return std::unexpected(std::move(letto.error()));
    contenuto = std::move(*letto);
    std::string_view testo = *contenuto;
    if (percorso->filename() == NOME_FILE) testo = senza_coda_incompleta(testo).first;
    for (std::string_view riga : righe_di(testo)) {
      if (!utf8::valido(riga)) break;
      if (!vuota(riga)) ultima = riga;
    }
  }
  if (!ultima) return catena;
  auto valore = json::analizza(*ultima);
  if (!valore) return catena;
  if (const json::Valore* hash = campo(*valore, "hash");
      hash != nullptr && hash->tipo() == json::Tipo::Stringa) {
    catena.prev = hash->come_stringa();
  }
  if (const json::Valore* n = campo(*valore, "n"); n != nullptr && n->intero_senza_segno()) {
    catena.n = n->come_u64() + 1;
  }
  return catena;
}

// What the current file was when this writer last looked: another writer's record changes it.
struct Identita {
  bool esiste = false;
  dev_t dispositivo = 0;
  ino_t inode = 0;
  off_t dimensione = 0;
  bool operator==(const Identita&) const = default;
};

Identita identita_di(const struct stat& stato) {
  return {true, stato.st_dev, stato.st_ino, stato.st_size};
}

Identita identita_di(const fs::path& percorso) {
  struct stat stato {};
  if (::stat(percorso.c_str(), &stato) != 0) return {};
  return identita_di(stato);
}

// The exclusive lock across processes, released when dropped.
std::expected<file_posix::BloccoFile, std::string> blocca(const fs::path& cartella) {
  auto blocco = file_posix::BloccoFile::prendi(cartella / LOCK_FILE);
  if (!blocco) return std::unexpected(blocco.error().testo());
  return std::move(*blocco);
}

std::string testo_errno(int codice) {
  return file_posix::testo_errore(codice);
}

bool esiste(const fs::path& percorso) {
  struct stat stato {};
  return ::lstat(percorso.c_str(), &stato) == 0;
}

std::expected<void, std::string> leggi_in(int fd, char* dati, std::size_t quanti, off_t da) {
  while (quanti > 0) {
    const ssize_t letti = ::pread(fd, dati, quanti, da);
    if (letti < 0 && errno == EINTR) continue;
    if (letti < 0) return std::unexpected(testo_errno(errno));
    if (letti == 0) return std::unexpected(testo_errno(EIO));
    dati += letti;
    quanti -= static_cast<std::size_t>(letti);
    da += letti;
  }
  return {};
}

// Ends the current file with a line feed before a record is appended, so that the record starts
// a line of its own: a whole last line without one gets it, an incomplete one (see coda_intera)
// is cut off and named in one line on standard error, and the chain goes on from the last whole
// record. True when the file changed. Run under the log's lock.
std::expected<bool, std::string> togli_coda_incompleta(const fs::path& corrente) {
  auto file = file_posix::apri(corrente, O_RDWR | O_APPEND);
  if (!file) {
    if (file.error().codice() == ENOENT) return false;
    return std::unexpected(file.error().testo());
  }
  struct stat stato {};
  if (::fstat(file->fd(), &stato) != 0) return std::unexpected(testo_errno(errno));
  if (!S_ISREG(stato.st_mode) || stato.st_size == 0) return false;
  const off_t fine = stato.st_size;
  char ultimo = '\n';
  if (auto letto = leggi_in(file->fd(), &ultimo, 1, fine - 1); !letto) return std::unexpected(letto.error());
  if (ultimo == '\n') return false;

  // Back from the end, one block at a time, to the last line feed.
  off_t taglio = 0;
  std::string coda;
  std::array<char, 4096> blocco{};
  for (off_t inizio = fine; inizio > 0;) {
    const auto lunghezza = static_cast<std::size_t>(std::min<off_t>(inizio, blocco.size()));
    inizio -= static_cast<off_t>(lunghezza);
    if (auto letto = leggi_in(file->fd(), blocco.data(), lunghezza, inizio); !letto)
      return std::unexpected(letto.error());
    const std::string_view letti(blocco.data(), lunghezza);
    const std::size_t a_capo = letti.rfind('\n');
    const std::size_t da = a_capo == std::string_view::npos ? 0 : a_capo + 1;
    coda.insert(0, letti.substr(da));
    if (a_capo != std::string_view::npos) {
      taglio = inizio + static_cast<off_t>(a_capo) + 1;
      break;
    }
  }
  if (coda_intera(coda)) {
    if (auto scritto = file_posix::scrivi_tutto(file->fd(), "\n"); !scritto)
      return std::unexpected(scritto.error().testo());
  } else {
    if (::ftruncate(file->fd(), taglio) != 0) return std::unexpected(testo_errno(errno));
    std::fputs(fmt::format("registro di audit: l'ultima riga di {} era incompleta ({} byte senza fine riga, "
                           "resto di una scrittura interrotta) ed è stata tolta; la catena riprende "
                           "dall'ultimo record intero\n",
                           corrente.string(), fine - taglio)
                   .c_str(),
               stderr);
  }
  if (auto sincronizzato = file_posix::sincronizza(file->fd()); !sincronizzato)
    return std::unexpected(sincronizzato.error().testo());
  return true;
}

class RegistroSuFile final : public RegistroAudit {
 public:
  RegistroSuFile(fs::path cartella, Catena catena, Identita corrente)
      : cartella_(std::move(cartella)), catena_(std::move(catena)), corrente_(corrente) {}

  std::optional<fs::path> cartella() const override { return cartella_; }

  void registra(EventoAudit evento, std::string_view identificativo) override {
    auto scritto =
        scrivi(evento, crypto::capacita::impronta_breve(identificativo), std::nullopt, std::nullopt);
    if (!scritto)
      std::fputs(fmt::format("registro di audit non scritto: {}\n", scritto.error()).c_str(), stderr);
  }

  std::expected<void, std::string> scrivi(EventoAudit evento, std::string_view mapping,
                                          const std::optional<std::vector<std::string>>& argomenti,
                                          const std::optional<std::string>& valore) override {
    std::lock_guard blocco(mutex_);
    const std::string ts = testo_ts(std::chrono::system_clock::now());
    const std::optional<std::string> uniti = argomenti ? std::optional(unisci(*argomenti)) : std::nullopt;

    auto blocco_file = blocca(cartella_);
    if (!blocco_file) return std::unexpected(std::move(blocco_file.error()));
    const fs::path corrente = cartella_ / NOME_FILE;
    auto tolta = togli_coda_incompleta(corrente);
    if (!tolta) return std::unexpected(std::move(tolta.error()));
    if (*tolta || identita_di(corrente) != corrente_) {
      // Another process wrote since this writer's last record: go on from its chain.
      auto catena = catena_dalla_coda(cartella_);
      if (!catena) return std::unexpected(std::move(catena.error()));
      catena_ = std::move(*catena);
    }

    const std::string_view nome = nome_evento(evento);
    const std::string_view esito = esito_evento(evento);
    const std::string hash = calcola_hash(catena_.prev, catena_.n, ts, nome, mapping, esito,
                                          uniti ? std::optional<std::string_view>(*uniti) : std::nullopt,
                                          valore ? std::optional<std::string_view>(*valore) : std::nullopt);
    const RigaAudit record{.argomenti = argomenti,
                           .esito = std::string(esito),
                           .evento = std::string(nome),
                           .hash = hash,
                           .mapping = std::string(mapping),
                           .n = catena_.n,
                           .prev = catena_.prev,
                           .ts = ts,
                           .valore = valore};
    const std::string riga = json::testo_json(record) + "\n";

    bool ruotato = false;
    struct stat stato {};
    if (::stat(corrente.c_str(), &stato) == 0 &&
        static_cast<std::uint64_t>(stato.st_size) >= DIMENSIONE_MASSIMA) {
      if (::unlink(archivio(cartella_, ARCHIVI).c_str()) != 0 && errno != ENOENT) {
        return std::unexpected(testo_errno(errno));
      }
      for (unsigned numero = ARCHIVI - 1; numero >= 1; --numero) {
        const fs::path vecchio = archivio(cartella_, numero);
        if (esiste(vecchio) && ::rename(vecchio.c_str(), archivio(cartella_, numero + 1).c_str()) != 0) {
          return std::unexpected(testo_errno(errno));
        }
      }
      if (::rename(corrente.c_str(), archivio(cartella_, 1).c_str()) != 0)
        return std::unexpected(testo_errno(errno));
      // The archives' new names are on disk before the new current file is.
      if (auto sincronizzata = file_posix::sincronizza_cartella(cartella_); !sincronizzata)
        return std::unexpected(sincronizzata.error().testo());
      ruotato = true;
    }

    const bool creato = !esiste(corrente);
    auto file = file_posix::apri(corrente, O_WRONLY | O_APPEND | O_CREAT, 0600);
    if (!file) return std::unexpected(file.error().testo());
    struct stat prima {};
    if (::fstat(file->fd(), &prima) != 0) return std::unexpected(testo_errno(errno));
    if (auto scritto = file_posix::scrivi_tutto(file->fd(), riga); !scritto) {
      // A record is there whole or not at all: the part written is taken back (should that fail
      // too, the next writer cuts it off).
      if (::ftruncate(file->fd(), prima.st_size) == 0) (void)file_posix::sincronizza(file->fd());
      return std::unexpected(scritto.error().testo());
    }

    catena_.prev = hash;
    ++catena_.n;
    struct stat dopo {};
    corrente_ = ::fstat(file->fd(), &dopo) == 0 ? identita_di(dopo) : Identita{};
    if (auto sincronizzato = file_posix::sincronizza(file->fd()); !sincronizzato)
      return std::unexpected(sincronizzato.error().testo());
    if (creato || ruotato) {
      if (auto sincronizzata = file_posix::sincronizza_cartella(cartella_); !sincronizzata)
        return std::unexpected(sincronizzata.error().testo());
    }
    return {};
  }

 private:
  const fs::path cartella_;
  std::mutex mutex_;
  Catena catena_;
  Identita corrente_;
};

std::string errore_lettura(std::string_view causa) {
  return fmt::format("Registro di audit non leggibile: {}", causa);
}

std::string errore_esportazione(std::string_view causa) {
  return fmt::format("Esportazione non riuscita: {}", causa);
}

// True when `destinazione` names the file at `percorso`: the same file, or for a destination
// that does not exist, the same name in the same directory.
bool stesso_file(const fs::path& destinazione, const fs::path& percorso) {
  struct stat stato_destinazione {};
  if (::stat(destinazione.c_str(), &stato_destinazione) == 0) {
    struct stat stato {};
    return ::stat(percorso.c_str(), &stato) == 0 && stato.st_dev == stato_destinazione.st_dev &&
           stato.st_ino == stato_destinazione.st_ino;
  }
  if (destinazione.filename() != percorso.filename()) return false;
  const fs::path cartella = destinazione.has_parent_path() ? destinazione.parent_path() : fs::path(".");
  struct stat stato_cartella {};
  struct stat stato_log {};
  return ::stat(cartella.c_str(), &stato_cartella) == 0 &&
         ::stat(percorso.parent_path().c_str(), &stato_log) == 0 &&
         stato_cartella.st_dev == stato_log.st_dev && stato_cartella.st_ino == stato_log.st_ino;
}

// The log's directory, copied under the cell's lock; none without a log that keeps files.
std::optional<fs::path> cartella_del_registro(Applicazione& applicazione) {
  std::optional<fs::path> cartella;
  applicazione.sessioni().con_registro(
      [&cartella](RegistroAudit& registro) { cartella = registro.cartella(); });
  return cartella;
}

const std::string NON_DISPONIBILE = "Registro di audit non disponibile.";

}  // namespace

std::string calcola_hash(std::string_view prev, std::uint64_t n, std::string_view ts, std::string_view evento,
                         std::string_view mapping, std::string_view esito,
                         std::optional<std::string_view> argomenti_uniti,
                         std::optional<std::string_view> valore) {
  constexpr char SEPARATORE = '\x1F';
  std::string ingresso;
  const std::string numero = fmt::format("{}", n);
  for (std::string_view parte : {prev, std::string_view(numero), ts, evento, mapping, esito}) {
    ingresso += parte;
    ingresso += SEPARATORE;
  }
  for (const std::optional<std::string_view>& parte : {argomenti_uniti, valore}) {
    if (!parte) continue;
    ingresso += *parte;
    ingresso += SEPARATORE;
  }
  return crypto::hex_di(crypto::capacita::digest_di(ingresso));
}

std::vector<fs::path> file_in_ordine(const fs::path& cartella) {
  std::vector<fs::path> file;
  for (unsigned numero = ARCHIVI; numero >= 1; --numero) {
    if (esiste(archivio(cartella, numero))) file.push_back(archivio(cartella, numero));
  }
  if (esiste(cartella / NOME_FILE)) file.push_back(cartella / NOME_FILE);
  return file;
}

std::string testo_ts(std::chrono::system_clock::time_point quando) {
  using namespace std::chrono;
  const auto nanosecondi = time_point_cast<nanoseconds>(quando);
  const sys_days giorno = floor<days>(nanosecondi);
  const year_month_day data(giorno);
  if (static_cast<int>(data.year()) < 0 || static_cast<int>(data.year()) > 9999) return "ts-non-disponibile";
  const hh_mm_ss ora(nanosecondi - giorno);
  std::string testo = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", static_cast<int>(data.year()),
                                  static_cast<unsigned>(data.month()), static_cast<unsigned>(data.day()),
                                  ora.hours().count(), ora.minutes().count(), ora.seconds().count());
  if (const auto frazione = ora.subseconds().count(); frazione != 0) {
    std::string cifre = fmt::format("{:09}", frazione);
    cifre.erase(cifre.find_last_not_of('0') + 1);
    testo += '.';
    testo += cifre;
  }
  testo += 'Z';
  return testo;
}

std::expected<json::Ordinato, std::string> leggi_cartella(const fs::path& cartella) {
  json::Ordinato righe = json::Ordinato::array();
  std::size_t posizione = 0;
  std::optional<std::size_t> prima_rotta;
  std::optional<std::string> prev_atteso;
  // A flag beside the number rather than an optional: g++ 12 cannot see the optional set and warns
  // at -O2.
  bool n_noto = false;
  std::uint64_t n_atteso = 0;
  bool coda_incompleta = false;
  for (const fs::path& file : file_in_ordine(cartella)) {
    auto contenuto = leggi_file(file);
    if (!contenuto) return std::unexpected(errore_lettura(contenuto.error()));
    std::string_view testo = *contenuto;
    if (file.filename() == NOME_FILE) std::tie(testo, coda_incompleta) = senza_coda_incompleta(testo);
    for (std::string_view riga : righe_di(testo)) {
      if (!utf8::valido(riga)) return std::unexpected(errore_lettura(non_utf8(file)));
      if (vuota(riga)) continue;
      ++posizione;
      auto valore = json::analizza(riga);
      if (!valore) {
        righe.push_back({{"riga_illeggibile", true}});
        if (!prima_rotta) prima_rotta = posizione;
        prev_atteso.reset();
        n_noto = false;
        continue;
      }
      const json::Valore* campo_n = campo(*valore, "n");
      const std::uint64_t n = campo_n != nullptr && campo_n->intero_senza_segno() ? campo_n->come_u64() : 0;
      const std::string prev = stringa_o_vuota(*valore, "prev");
      std::optional<std::string> uniti;
      if (const json::Valore* argomenti = campo(*valore, "argomenti"); argomenti != nullptr) {
        std::vector<std::string> elementi;
        if (argomenti->tipo() == json::Tipo::Array) {
          for (std::size_t i = 0; i < argomenti->dimensione(); ++i) {
            const json::Valore elemento = argomenti->elemento(i);
            elementi.push_back(elemento.tipo() == json::Tipo::Stringa ? elemento.come_stringa()
                                                                      : std::string());
          }
        }
        uniti = unisci(elementi);
      }
      std::optional<std::string> testo_valore;
      if (campo(*valore, "valore") != nullptr) testo_valore = stringa_o_vuota(*valore, "valore");
      const std::string hash = stringa_o_vuota(*valore, "hash");
      const std::string ricalcolato =
          calcola_hash(prev, n, stringa_o_vuota(*valore, "ts"), stringa_o_vuota(*valore, "evento"),
                       stringa_o_vuota(*valore, "mapping"), stringa_o_vuota(*valore, "esito"),
                       uniti ? std::optional<std::string_view>(*uniti) : std::nullopt,
                       testo_valore ? std::optional<std::string_view>(*testo_valore) : std::nullopt);
      const bool passa =
          ricalcolato == hash && (!prev_atteso || prev == *prev_atteso) && (!n_noto || n == n_atteso);
      if (!passa && !prima_rotta) prima_rotta = posizione;
      prev_atteso = hash;
      n_atteso = n + 1;
      n_noto = true;
      righe.push_back(ordinato_di(*valore));
    }
  }
  RegistroLetto letto{
      .righe = std::move(righe),
      .verifica = {
          .righe = posizione,
          .integra = !prima_rotta.has_value(),
          .prima_riga_rotta = prima_rotta ? std::optional<std::uint64_t>(*prima_rotta) : std::nullopt,
          .coda_incompleta = coda_incompleta ? std::optional(true) : std::nullopt}};
  return json::a_json(letto);
}

std::expected<std::uint64_t, std::string> esporta(const fs::path& cartella, const fs::path& destinazione,
                                                  const std::vector<fs::path>& riservate) {
  // Truncating one of the log's files would empty the log and then copy it from itself.
  const std::vector<fs::path> tutti = [&cartella] {
    std::vector<fs::path> percorsi{cartella / NOME_FILE};
    for (unsigned numero = 1; numero <= ARCHIVI; ++numero) percorsi.push_back(archivio(cartella, numero));
    return percorsi;
  }();
  for (const fs::path& percorso : tutti) {
    if (stesso_file(destinazione, percorso)) {
      return std::unexpected(errore_esportazione("la destinazione è un file del registro di audit"));
    }
  }
  if (auto causa = destinazione_riservata(riservate, destinazione)) {
    return std::unexpected(errore_esportazione(*causa));
  }

  std::string copia;
  std::uint64_t scritte = 0;
  for (const fs::path& file : file_in_ordine(cartella)) {
    auto contenuto = leggi_file(file);
    if (!contenuto) return std::unexpected(errore_esportazione(contenuto.error()));
    for (std::string_view riga : righe_di(*contenuto)) {
      if (!utf8::valido(riga)) return std::unexpected(errore_esportazione(non_utf8(file)));
      copia += riga;
      copia += '\n';
      ++scritte;
    }
  }

  // Written beside the destination and renamed over it: never a half-written export.
  auto nuovo = file_posix::FileNuovo::crea(destinazione, 0666);
  if (!nuovo) return std::unexpected(errore_esportazione(nuovo.error().testo()));
  struct stat esistente {};
  if (::stat(destinazione.c_str(), &esistente) == 0 && S_ISREG(esistente.st_mode)) {
    ::fchmod(nuovo->fd(), esistente.st_mode & 07777);
  }
  if (auto scritto = nuovo->scrivi(copia); !scritto)
    return std::unexpected(errore_esportazione(scritto.error().testo()));
  if (auto messo = nuovo->metti_al_posto(); !messo)
    return std::unexpected(errore_esportazione(messo.error().testo()));
  return scritte;
}

Esito leggi_registro_audit(Applicazione& applicazione, const Argomenti&) {
  const std::optional<fs::path> cartella = cartella_del_registro(applicazione);
  if (!cartella) return std::unexpected(NON_DISPONIBILE);
  return leggi_cartella(*cartella);
}

Esito esporta_registro_audit(Applicazione& applicazione, const Argomenti& argomenti) {
  const std::optional<fs::path> cartella = cartella_del_registro(applicazione);
  if (!cartella) return std::unexpected(NON_DISPONIBILE);
  auto scritte = esporta(*cartella, argomenti.get<std::string>(0), cartelle_riservate(applicazione));
  if (!scritte) return std::unexpected(std::move(scritte.error()));
  return json::Ordinato(*scritte);
}

}  // namespace registro_audit

std::expected<std::unique_ptr<RegistroAudit>, std::string> RegistroAudit::apri(const fs::path& cartella) {
  // Its file names tell which sessions were protected: no other user lists them.
  if (auto creata = file_posix::crea_cartelle(cartella, 0700); !creata)
    return std::unexpected(creata.error().testo());
  using namespace registro_audit;
  auto blocco = blocca(cartella);
  if (!blocco) return std::unexpected(std::move(blocco.error()));
  if (auto tolta = togli_coda_incompleta(cartella / NOME_FILE); !tolta)
    return std::unexpected(std::move(tolta.error()));
  auto catena = catena_dalla_coda(cartella);
  if (!catena) return std::unexpected(std::move(catena.error()));
  return std::make_unique<RegistroSuFile>(cartella, std::move(*catena), identita_di(cartella / NOME_FILE));
}

void RegistroAudit::registra_politica_rilettura(std::string_view valore) {
  auto scritto = scrivi(EventoAudit::PoliticaRiletturaCambiata, "-", std::nullopt, std::string(valore));
  if (!scritto)
    std::fputs(fmt::format("registro di audit non scritto: {}\n", scritto.error()).c_str(), stderr);
}

}  // namespace mirvessa::desktop
