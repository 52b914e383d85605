/*
 * Carries out one blocking HTTP exchange per call over a small pool of curl handles. A request
 * passes the address check, takes a handle, and gets its header lines and options; curl then runs
 * the transfer and calls back into a `Trasferimento` on the caller's stack, which collects status,
 * header and body. The handle goes back to the pool before the outcome becomes an answer or an
 * error. The pool is the state that concurrent requests change, and a mutex guards it. Buffers
 * that held header values are overwritten before they are freed.
 */
#include "http/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "crypto/crypto.h"

namespace mirvessa::http {

// --- Segreto -------------------------------------------------------------------------------

Segreto::Segreto(std::string_view testo) : byte_(new char[testo.size() + 1]), lunghezza_(testo.size()) {
  std::memcpy(byte_.get(), testo.data(), testo.size());
  byte_[lunghezza_] = '\0';
}

// Allocates once for both parts and the NUL: 7 bytes and 20 bytes give a length of 27 in a buffer
// of 28.
Segreto Segreto::unisci(std::string_view prima, std::string_view dopo) {
  Segreto risultato;
  risultato.lunghezza_ = prima.size() + dopo.size();
  risultato.byte_.reset(new char[risultato.lunghezza_ + 1]);
  std::memcpy(risultato.byte_.get(), prima.data(), prima.size());
  std::memcpy(risultato.byte_.get() + prima.size(), dopo.data(), dopo.size());
  risultato.byte_[risultato.lunghezza_] = '\0';
  return risultato;
}

// The length must be reset by hand: moving the pointer empties it, but a stale length would make
// `vista` span bytes past the empty literal.
Segreto::Segreto(Segreto&& altro) noexcept
    : byte_(std::move(altro.byte_)), lunghezza_(std::exchange(altro.lunghezza_, 0)) {}

Segreto& Segreto::operator=(Segreto&& altro) noexcept {
  if (this != &altro) {
    // The old bytes are wiped first, because assigning the pointer would free them as they are.
    // The self-assignment test above keeps this from wiping the value being kept.
    azzera();
    byte_ = std::move(altro.byte_);
    lunghezza_ = std::exchange(altro.lunghezza_, 0);
  }
  return *this;
}

Segreto::~Segreto() {
  azzera();
}

// Wipes the terminator too, then frees. On an empty or moved-from object there is no buffer and
// only the length is set, so calling it again does no harm.
void Segreto::azzera() {
  if (byte_) {
    crypto::azzera(std::span(reinterpret_cast<std::uint8_t*>(byte_.get()), lunghezza_ + 1));
    byte_.reset();
  }
  lunghezza_ = 0;
}

// --- addresses -----------------------------------------------------------------------------

namespace {

// Only `testo` is folded, so `prefisso` must already be in lower case. The folding covers ASCII
// letters and does not depend on the locale.
bool inizia_senza_maiuscole(std::string_view testo, std::string_view prefisso) {
  if (testo.size() < prefisso.size()) return false;
  for (std::size_t i = 0; i < prefisso.size(); ++i) {
    char c = testo[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefisso[i]) return false;
  }
  return true;
}

}  // namespace

bool url_ammesso(std::string_view url) {
  if (inizia_senza_maiuscole(url, "https://")) return url.size() > 8;
  if (!inizia_senza_maiuscole(url, "http://")) return false;
  std::string_view resto = url.substr(7);
  // The authority ends at the first of these characters, or at the end of the text when none
  // occurs.
  const std::string_view autorita = resto.substr(0, resto.find_first_of("/?#"));
  for (std::string_view host : {std::string_view("127.0.0.1"), std::string_view("[::1]")}) {
    if (!autorita.starts_with(host)) continue;
    const std::string_view porta = autorita.substr(host.size());
    if (porta.empty()) return true;
    return porta.size() > 1 && porta.size() <= 6 && porta[0] == ':' &&
           std::all_of(porta.begin() + 1, porta.end(), [](char c) { return c >= '0' && c <= '9'; });
  }
  return false;
}

// --- the client ----------------------------------------------------------------------------

namespace {

// One global set-up of curl for the program, done before the first handle (thread-safe through
// the static's initialisation).
bool curl_pronto() {
  // The outcome is kept for the life of the process: a failed set-up is not tried again.
  static const bool pronto = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return pronto;
}

struct ChiudiHandle {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Handle = std::unique_ptr<CURL, ChiudiHandle>;

// The header lines handed to curl hold the values: wiped before they are freed.
struct LiberaLista {
  void operator()(curl_slist* lista) const {
    for (curl_slist* voce = lista; voce != nullptr; voce = voce->next) {
      crypto::azzera(std::span(reinterpret_cast<std::uint8_t*>(voce->data), std::strlen(voce->data)));
    }
    curl_slist_free_all(lista);
  }
};
using Lista = std::unique_ptr<curl_slist, LiberaLista>;

// On failure curl leaves the old list untouched and `lista` still owns it, so it is wiped and
// freed as usual.
bool aggiungi(Lista& lista, const char* riga) {
  curl_slist* nuova = curl_slist_append(lista.get(), riga);
  if (nuova == nullptr) return false;
  // Appending to a non-empty list returns the same head, so `reset` without this `release` would
  // free the list just extended.
  lista.release();
  lista.reset(nuova);
  return true;
}

// With equal lengths a matching prefix is the whole name; `b` must be in lower case.
bool stesso_nome(std::string_view a, std::string_view b) {
  return a.size() == b.size() && inizia_senza_maiuscole(a, b);
}

std::string minuscolo_ascii(std::string_view testo) {
  std::string risultato(testo);
  for (char& c : risultato) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return risultato;
}

std::string_view senza_spazi(std::string_view testo) {
  const auto spazio = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!testo.empty() && spazio(testo.front())) testo.remove_prefix(1);
  while (!testo.empty() && spazio(testo.back())) testo.remove_suffix(1);
  return testo;
}

// What the callbacks of one transfer share.
struct Trasferimento {
  // Borrowed, like `ricevitore`: both must outlive the transfer.
  const Impostazioni* impostazioni = nullptr;
  // Null when the body is to be gathered in `corpo`.
  const Ricevitore* ricevitore = nullptr;
  std::string corpo;
  std::size_t ricevuti = 0;
  // This flag, `fermato` and `inattivo` record why a callback stopped the transfer, since curl's
  // own code does not tell.
  bool oltre_limite = false;
  bool fermato = false;

  std::string nome_cercato;  // lower case; empty: none
  std::optional<std::string> intestazione;
  // Status of the header block being read, which may still be an interim 1xx.
  unsigned stato_blocco = 0;
  bool intestazioni_complete = false;

  // Starts with the transfer's state, so waiting for the first byte counts as inactivity too.
  std::chrono::steady_clock::time_point ultimo_movimento = std::chrono::steady_clock::now();
  curl_off_t mossi = 0;
  bool inattivo = false;
};

// curl takes any count other than `quanti` as a failed write and ends the transfer, hence the 0 on
// refusal. A piece that would cross the cap is dropped whole: with a cap of 10 and 8 bytes
// received, a piece of 3 exceeds the 2 left and none of it is handed over.
std::size_t ricevi_corpo(char* dati, std::size_t, std::size_t quanti, void* contesto) {
  auto& t = *static_cast<Trasferimento*>(contesto);
  // `ricevuti` never exceeds the cap, so the difference cannot wrap.
  if (quanti > t.impostazioni->limite_corpo - t.ricevuti) {
    t.oltre_limite = true;
    return 0;
  }
  t.ricevuti += quanti;
  if (t.ricevitore != nullptr) {
    if (!(*t.ricevitore)(std::string_view(dati, quanti))) {
      t.fermato = true;
      return 0;
    }
  } else {
    t.corpo.append(dati, quanti);
  }
  return quanti;
}

// curl calls this once for each header line, status lines and the closing blank line included.
std::size_t ricevi_intestazione(char* dati, std::size_t, std::size_t quanti, void* contesto) {
  auto& t = *static_cast<Trasferimento*>(contesto);
  const std::string_view riga(dati, quanti);
  if (riga.starts_with("HTTP/")) {
    // A new answer begins (after a 1xx): what came before belongs to the earlier one.
    t.intestazione.reset();
    t.intestazioni_complete = false;
    t.stato_blocco = 0;
    const std::size_t spazio = riga.find(' ');
    if (spazio != std::string_view::npos) {
      for (std::size_t i = spazio + 1; i < riga.size() && riga[i] >= '0' && riga[i] <= '9'; ++i) {
        t.stato_blocco = t.stato_blocco * 10 + static_cast<unsigned>(riga[i] - '0');
        // Stops after a fourth significant digit, so a malformed status line cannot overflow the
        // number.
        if (t.stato_blocco > 999) break;
      }
    }
    return quanti;
  }
  if (senza_spazi(riga).empty()) {
    // The blank line after a 100 does not count as the end of the headers, because the final
    // answer is still to come; the one after a 200 does.
    if (t.stato_blocco >= 200) t.intestazioni_complete = true;
    return quanti;
  }
  const std::size_t due_punti = riga.find(':');
  if (!t.nome_cercato.empty() && due_punti != std::string_view::npos &&
      stesso_nome(riga.substr(0, due_punti), t.nome_cercato)) {
    // Splitting at the first colon keeps later ones in the value. A repeated header overwrites the
    // earlier value, so the last one stays.
    t.intestazione = std::string(senza_spazi(riga.substr(due_punti + 1)));
  }
  return quanti;
}

// Only the bytes moved so far matter, in both directions together; the expected totals are
// ignored. A non-zero result makes curl abort the transfer.
int controlla_inattivita(void* contesto, curl_off_t, curl_off_t scaricati, curl_off_t, curl_off_t inviati) {
  auto& t = *static_cast<Trasferimento*>(contesto);
  const auto adesso = std::chrono::steady_clock::now();
  if (scaricati + inviati != t.mossi) {
    t.mossi = scaricati + inviati;
    t.ultimo_movimento = adesso;
    return 0;
  }
  if (adesso - t.ultimo_movimento >= t.impostazioni->inattivita) {
    t.inattivo = true;
    return 1;
  }
  return 0;
}

// Aborts caused by the callbacks fall under the default, which is why `errore_di` looks at the
// flags before coming here.
ErroreTrasporto::Tipo tipo_di(CURLcode codice) {
  switch (codice) {
    case CURLE_OPERATION_TIMEDOUT:
      return ErroreTrasporto::Tipo::TempoScaduto;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return ErroreTrasporto::Tipo::Connessione;
    default:
      return ErroreTrasporto::Tipo::Altro;
  }
}

ErroreTrasporto errore_di(CURLcode codice, const Trasferimento& t, const char* dettaglio) {
  if (t.oltre_limite) {
    return {ErroreTrasporto::Tipo::CorpoTroppoGrande,
            fmt::format("corpo della risposta oltre il limite di {} byte", t.impostazioni->limite_corpo)};
  }
  if (t.inattivo) {
    return {ErroreTrasporto::Tipo::TempoScaduto,
            fmt::format("nessun dato da {} ms", t.impostazioni->inattivita.count())};
  }
  if (t.fermato) return {ErroreTrasporto::Tipo::Altro, "trasferimento interrotto dal ricevitore"};
  // curl may leave the buffer empty, and then its general text for the code is used.
  return {tipo_di(codice), dettaglio[0] != '\0' ? std::string(dettaglio) : curl_easy_strerror(codice)};
}

}  // namespace

struct Cliente::Stato {
  // Idle handles: each keeps the connections it opened, so a later request to the same host
  // reuses one. A handle is used by one request at a time (curl's connection cache is not safe
  // to share between threads that run transfers at once).
  static constexpr std::size_t HANDLE_A_RIPOSO = 4;

  // Read without the lock: it is set in `crea` before the client exists and not changed
  // afterwards.
  Impostazioni impostazioni;
  // Guards `a_riposo` alone and is not held during a transfer.
  std::mutex mutex;
  std::vector<Handle> a_riposo;

  Handle prendi() {
    {
      std::lock_guard blocco(mutex);
      if (!a_riposo.empty()) {
        Handle handle = std::move(a_riposo.back());
        a_riposo.pop_back();
        // Clears the options of the previous request but keeps the open connections, which are the
        // reason for pooling.
        curl_easy_reset(handle.get());
        return handle;
      }
    }
    // Outside the lock, so creating a handle does not hold up other requests. The result may be
    // null, and callers check it.
    return Handle(curl_easy_init());
  }

  void restituisci(Handle handle) {
    std::lock_guard blocco(mutex);
    // Beyond the limit the handle is destroyed with its connections: after six simultaneous
    // requests, four are kept and two closed.
    if (a_riposo.size() < HANDLE_A_RIPOSO) a_riposo.push_back(std::move(handle));
  }
};

Cliente::Cliente(std::unique_ptr<Stato> stato) : stato_(std::move(stato)) {}
// Defined here, where `Stato` is complete, as destroying it requires. A moved-from client has no
// state, so it may only be assigned to or destroyed.
Cliente::Cliente(Cliente&&) noexcept = default;
Cliente& Cliente::operator=(Cliente&&) noexcept = default;
Cliente::~Cliente() = default;

std::expected<Cliente, std::string> Cliente::crea(Impostazioni impostazioni) {
  if (!curl_pronto()) return std::unexpected("inizializzazione di curl fallita");
  auto stato = std::make_unique<Stato>();
  stato->impostazioni = std::move(impostazioni);
  // A trial handle brings a failure to light now; it then waits in the pool for the first request.
  Handle prova = stato->prendi();
  if (!prova) return std::unexpected("handle di curl non creabile");
  stato->restituisci(std::move(prova));
  return Cliente(std::move(stato));
}

const Impostazioni& Cliente::impostazioni() const {
  return stato_->impostazioni;
}

std::expected<Risposta, ErroreTrasporto> Cliente::invia(const Richiesta& richiesta) const {
  // An empty receiver tests false, so the body is gathered in memory.
  return invia(richiesta, Ricevitore{});
}

std::expected<Risposta, ErroreTrasporto> Cliente::invia(const Richiesta& richiesta,
                                                        const Ricevitore& ricevitore) const {
  const Impostazioni& imp = stato_->impostazioni;
  if (!url_ammesso(richiesta.url)) {
    return std::unexpected(ErroreTrasporto{ErroreTrasporto::Tipo::Altro, "indirizzo non ammesso"});
  }
  const ErroreTrasporto senza_memoria{ErroreTrasporto::Tipo::Altro, "memoria esaurita"};
  Handle handle = stato_->prendi();
  if (!handle) return std::unexpected(senza_memoria);
  CURL* h = handle.get();

  Lista lista;
  // A name with nothing after the colon tells curl to leave out the header it would add itself.
  bool lista_ok = aggiungi(lista, "Accept:") && aggiungi(lista, "Expect:");
  bool tipo_dato = false;
  for (const Intestazione& intestazione : richiesta.intestazioni) {
    tipo_dato = tipo_dato || stesso_nome(intestazione.nome, "content-type");
    // "Nome;" is curl's form of a header sent with an empty value.
    const Segreto riga = intestazione.valore.vuoto()
                             ? Segreto(intestazione.nome + ";")
                             : Segreto::unisci(intestazione.nome + ": ", intestazione.valore.vista());
    // curl copies the line, so `riga` can be wiped at the end of each round. After one failure
    // nothing more is appended.
    lista_ok = lista_ok && aggiungi(lista, riga.c_str());
  }
  // Otherwise curl would label the body as a URL-encoded form.
  if (richiesta.metodo == Metodo::Post && !tipo_dato) lista_ok = lista_ok && aggiungi(lista, "Content-Type:");
  if (!lista_ok) return std::unexpected(senza_memoria);

  Trasferimento t;
  t.impostazioni = &imp;
  t.ricevitore = ricevitore ? &ricevitore : nullptr;
  if (richiesta.intestazione_risposta) t.nome_cercato = minuscolo_ascii(*richiesta.intestazione_risposta);
  // Starts empty, so that `errore_di` can tell whether curl wrote anything.
  char dettaglio[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(h, CURLOPT_URL, richiesta.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect followed by curl would reach an address that `url_ammesso` has not seen.
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  // Keeps curl from using signals for its time-outs, which would not suit several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_VERBOSE, 0L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  // Here 0 means curl's default limit, while 0 for the overall time-out below means none.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(imp.connessione.count()));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(imp.totale.count()));
  if (imp.user_agent) curl_easy_setopt(h, CURLOPT_USERAGENT, imp.user_agent->c_str());
  // curl keeps the pointer and does not copy the list, so `lista` must live until the transfer
  // ends.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, lista.get());
  if (richiesta.metodo == Metodo::Post) {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, richiesta.corpo.data());
    // The explicit size sends a body containing NUL bytes whole; the data itself is not copied by
    // curl.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(richiesta.corpo.size()));
  } else {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, ricevi_corpo);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, ricevi_intestazione);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, dettaglio);
  if (imp.inattivita.count() > 0) {
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, controlla_inattivita);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    // Without this curl does not call the progress function at all.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  }

  const CURLcode esito = curl_easy_perform(h);
  long stato = 0;
  // Must be read before the handle is returned, since another thread may then take and reset it.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &stato);
  // Nothing of this request may stay in the handle that the next one takes.
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
  // The buffer is on this stack frame, while the handle lives on in the pool.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
  stato_->restituisci(std::move(handle));

  // Once the final headers are in, a failure belongs to the body: a 200 that times out halfway
  // still returns its status and header, with the error in `corpo`.
  if (esito != CURLE_OK && !t.intestazioni_complete) {
    return std::unexpected(errore_di(esito, t, dettaglio));
  }
  Risposta risposta;
  risposta.stato = static_cast<std::uint16_t>(std::clamp(stato, 0L, 999L));
  risposta.intestazione = std::move(t.intestazione);
  if (esito == CURLE_OK) {
    risposta.corpo = std::move(t.corpo);
  } else {
    risposta.corpo = std::unexpected(errore_di(esito, t, dettaglio));
  }
  return risposta;
}

}  // namespace mirvessa::http
