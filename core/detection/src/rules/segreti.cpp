#include "rules/segreti.h"

#include "prefiltro/prefiltro.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "prefiltro/prefiltro.h"
#include "rules/segreti_controlli.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::segreti {

namespace {

using Controllo = bool (*)(std::string_view);
// The places, in order, where a match of a format may begin: every such place, perhaps more.
using Posti = std::vector<std::size_t> (*)(std::string_view);

// One token-format rule: the group that holds the secret (0 = the whole match), an optional
// test on the secret's text, the category.
struct RegolaPrefisso {
  pattern::Pattern pattern;
  std::size_t group;
  Controllo check;
  EntityCategory category;
  Posti posti;
  std::optional<pattern::Pattern> ancorato;  // with `posti`: the pattern tied to each place
};

struct FormatoToken {
  std::string_view sorgente;
  std::size_t gruppo;
  Controllo controllo;
  EntityCategory categoria;
  Posti posti = nullptr;  // none: the pattern is searched over the whole text
};

// A bot token opens with eight to ten decimal digits and a ":", after a character that is no ASCII
// digit or at the start of the text; the pattern has no literal to search for, so without these
// places it is tried at every character. A place is the character before a run of eight to ten
// numeric characters that ends at a ":" (or the start of the text when the run starts there).
std::vector<std::size_t> posti_del_token_telegram(std::string_view testo) {
  constexpr std::size_t CIFRE_MINIME = 8;
  constexpr std::size_t CIFRE_MASSIME = 10;
  std::vector<std::size_t> posti;
  for (std::size_t due_punti = testo.find(':'); due_punti != std::string_view::npos;
       due_punti = testo.find(':', due_punti + 1)) {
    std::size_t pos = due_punti;
    for (std::size_t cifre = 1; cifre <= CIFRE_MASSIME && pos > 0; ++cifre) {
      pos = utf8::arretra(testo, pos);
      if (!unicode::numerico(utf8::decodifica(testo, pos))) break;
      if (cifre >= CIFRE_MINIME) posti.push_back(pos == 0 ? 0 : utf8::arretra(testo, pos));
    }
  }
  std::sort(posti.begin(), posti.end());
  posti.erase(std::unique(posti.begin(), posti.end()), posti.end());
  return posti;
}

// The vendors' published token formats. The table order is the order in which candidates are
// produced, so it breaks complete ties between equal spans.
constexpr FormatoToken FORMATI_TOKEN[] = {
    // OpenAI and Anthropic secret keys.
    {R"(\bsk-(?:proj-|svcacct-|admin-|ant-)?[A-Za-z0-9_\-]{20,})", 0, cifra_o_maiuscola,
     EntityCategory::ApiKey},
    // AWS access key identifiers.
    {R"(\b(?:AKIA|ASIA|ABIA|ACCA)[A-Z0-9]{16}\b)", 0, ha_cifra, EntityCategory::ApiKey},
    // AWS secret access key behind its label.
    {R"((?i)\baws[\w\-]{0,30}?secret[\w\-]{0,30}["']?[ \t]*[:=][ \t]*["']?([A-Za-z0-9/+=]{40,}))", 1, nullptr,
     EntityCategory::Secret},
    // GitHub tokens: classic (ghp_, gho_, ghu_, ghs_, ghr_) and fine-grained.
    {R"(\bgh[pousr]_[A-Za-z0-9]{30,}|\bgithub_pat_[A-Za-z0-9_]{22,})", 0, nullptr, EntityCategory::Token},
    // GitLab personal access tokens.
    {R"(\bglpat-[A-Za-z0-9_\-]{20,})", 0, nullptr, EntityCategory::Token},
    // Slack bot, app, user and other tokens.
    {R"(\bxox[baprs]-[A-Za-z0-9\-]{10,})", 0, nullptr, EntityCategory::Token},
    // Slack app-level tokens.
    {R"(\bxapp-[0-9]-[A-Za-z0-9\-]{10,})", 0, nullptr, EntityCategory::Token},
    // Slack incoming-webhook URLs.
    {R"(https://hooks\.slack\.com/services/T[A-Z0-9]+/B[A-Z0-9]+/[A-Za-z0-9]{16,})", 0, nullptr,
     EntityCategory::Secret},
    // Stripe secret and restricted keys.
    {R"(\b(?:sk|rk)_(?:live|test)_[A-Za-z0-9]{16,})", 0, nullptr, EntityCategory::ApiKey},
    // Stripe webhook signing secrets.
    {R"(\bwhsec_[A-Za-z0-9]{16,})", 0, nullptr, EntityCategory::Secret},
    // Google API keys.
    {R"(\bAIza[A-Za-z0-9_\-]{35,})", 0, nullptr, EntityCategory::ApiKey},
    // Google OAuth access tokens.
    {R"(\bya29\.[A-Za-z0-9_\-]{20,})", 0, nullptr, EntityCategory::Token},
    // Google OAuth client secrets.
    {R"(\bGOCSPX-[A-Za-z0-9_\-]{20,})", 0, nullptr, EntityCategory::Secret},
    // JSON Web Tokens.
    {R"(\beyJ[A-Za-z0-9_\-]{5,}\.eyJ[A-Za-z0-9_\-]{5,}\.[A-Za-z0-9_\-]*)", 0, nullptr, EntityCategory::Token},
    // Hugging Face access tokens.
    {R"(\bhf_[A-Za-z0-9]{30,})", 0, nullptr, EntityCategory::Token},
    // npm access tokens.
    {R"(\bnpm_[A-Za-z0-9]{30,})", 0, nullptr, EntityCategory::Token},
    // PyPI API tokens: the fixed segment is the encoded start every such token shares.
    {R"(\bpypi-AgEIcHlwaS5vcmc[A-Za-z0-9_\-]{20,})", 0, nullptr, EntityCategory::Token},
    // Twilio API key identifiers.
    {R"(\bSK[0-9a-fA-F]{32}\b)", 0, ha_cifra, EntityCategory::ApiKey},
    // SendGrid API keys.
    {R"(\bSG\.[A-Za-z0-9_\-]{16,}\.[A-Za-z0-9_\-]{16,})", 0, nullptr, EntityCategory::ApiKey},
    // Keys inside Azure storage connection strings.
    {R"((?i)\b(?:AccountKey|SharedAccessKey)=([A-Za-z0-9+/=]{20,}))", 1, nullptr, EntityCategory::Secret},
    // Telegram bot tokens.
    {R"((?:^|[^0-9])(\d{8,10}:[A-Za-z0-9_\-]{35,}))", 1, lettera_e_cifra, EntityCategory::Token,
     posti_del_token_telegram},
    // HTTP authorisation headers.
    {R"((?i)\b(?:proxy-)?authorization["']?[ \t]*[:=][ \t]*["']?(?:bearer|basic|token|digest)[ \t]+([A-Za-z0-9._~+/=\-]{8,}))",
     1, nullptr, EntityCategory::Token},
    // Bearer tokens.
    {R"((?i)\bbearer[ \t]+([A-Za-z0-9._~+/\-]{20,}=*))", 1, lettera_e_cifra, EntityCategory::Token},
};

// Twilio account identifiers count only this many bytes from the vendor's name.
constexpr std::size_t FINESTRA_TWILIO = 120;
// A private-key body line without a closing marker.
constexpr std::size_t MINIMO_RIGA_CORPO = 16;
constexpr double ENTROPIA_MINIMA = 3.5;
// The shortest high-entropy candidate, in characters of `carattere_di_token`.
constexpr std::size_t MINIMO_TOKEN = 24;
constexpr std::size_t MASSIMO_TRATTINI = 2;
constexpr std::size_t MINIMO_BARRE = 2;

const std::vector<RegolaPrefisso>& regole_prefisso() {
  static const std::vector<RegolaPrefisso> REGOLE_PREFISSO = [] {
    std::vector<RegolaPrefisso> regole;
    regole.reserve(std::size(FORMATI_TOKEN));
    for (const FormatoToken& formato : FORMATI_TOKEN) {
      std::optional<pattern::Pattern> ancorato;
      if (formato.posti != nullptr) ancorato = ancorata::ancora(formato.sorgente);
      regole.push_back({compila_segreto(formato.sorgente), formato.gruppo, formato.controllo,
                        formato.categoria, formato.posti, std::move(ancorato)});
    }
    return regole;
  }();
  return REGOLE_PREFISSO;
}

const pattern::Pattern& twilio_account() {
  static const pattern::Pattern TWILIO_ACCOUNT = compila_segreto(R"(\bAC[0-9a-fA-F]{32}\b)");
  return TWILIO_ACCOUNT;
}

// Every opening marker of a private-key block starts with it.
constexpr std::string_view INIZIO_PEM_BEGIN = "-----BEGIN ";

const pattern::Pattern& pem_begin() {
  static const pattern::Pattern PEM_BEGIN = compila_segreto(
      "-----BEGIN (?:(?:RSA|EC|DSA|OPENSSH|ENCRYPTED|PGP|PKCS8) )?PRIVATE KEY(?: BLOCK)?-----");
  return PEM_BEGIN;
}

const pattern::Pattern& pem_end() {
  static const pattern::Pattern PEM_END =
      compila_segreto("-----END (?:(?:RSA|EC|DSA|OPENSSH|ENCRYPTED|PGP|PKCS8) )?PRIVATE KEY(?: BLOCK)?-----");
  return PEM_END;
}

const pattern::Pattern& corpo() {
  static const pattern::Pattern CORPO = compila_segreto("^[A-Za-z0-9+/=]+$");
  return CORPO;
}

const pattern::Pattern& connessione() {
  static const pattern::Pattern CONNESSIONE =
      compila_segreto(R"((?i)\b[a-z][a-z0-9+.\-]{1,20}://[^\s:/@"'<>]+:([^\s/"'<>]+)@[^\s/"'<>@]+)");
  return CONNESSIONE;
}

const CercaDaInizi& parola_segreta() {
  static constexpr std::array<std::string_view, 12> INIZI{"pass",       "pwd",         "secret", "token",
                                                          "api",        "key",         "chiave", "segreto",
                                                          "credential", "credenziali", "bearer", "private"};
  static const CercaDaInizi PAROLA_SEGRETA{
      R"((?i)\b(?:password|passwd|pwd|passphrase|secret|token|api[_\- ]?key|apikey|key|chiave|segreto|credential\w*|credenziali|bearer|private)\b)",
      INIZI};
  return PAROLA_SEGRETA;
}

const pattern::Pattern& parola_hash() {
  static const pattern::Pattern PAROLA_HASH =
      compila_segreto(R"((?i)\b(?:sha-?\d*|md5|hash|checksum|digest|uuid|guid|fingerprint|impronta)\b)");
  return PAROLA_HASH;
}

const pattern::Pattern& candidato_entropia() {
  static const pattern::Pattern CANDIDATO_ENTROPIA =
      compila_segreto(fmt::format(R"([A-Za-z0-9+/_=\-]{{{},}})", MINIMO_TOKEN));
  return CANDIDATO_ENTROPIA;
}

std::string_view parte(std::string_view testo, std::size_t inizio, std::size_t fine) {
  return testo.substr(inizio, fine - inizio);
}

bool lettera_ascii(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A character of the class of `candidato_entropia`.
bool carattere_di_token(char c) {
  return lettera_ascii(c) || (c >= '0' && c <= '9') || c == '+' || c == '/' || c == '_' || c == '=' ||
         c == '-';
}

// Whether `riga` holds MINIMO_TOKEN characters of `carattere_di_token` in a row, that is a match
// of `candidato_entropia`: most lines that name a secret hold none, and are not searched.
bool ha_corsa_di_token(std::string_view riga) {
  std::size_t corsa = 0;
  for (const char c : riga) {
    corsa = carattere_di_token(c) ? corsa + 1 : 0;
    if (corsa == MINIMO_TOKEN) return true;
  }
  return false;
}

bool puo_combaciare(const pattern::Pattern& modello, std::string_view testo) {
  return prefiltro::prefiltro_di(modello).puo_combaciare(*prefiltro::indice_di(testo));
}

// The spans kept so far by start. Being non-empty and pairwise disjoint, they are ordered by end
// as well, so the last one starting before a candidate's end is the only one that can reach it.
class Tenuti {
 public:
  bool sovrapposto(const Trovato& candidato) const {
    const auto dopo = per_inizio_.lower_bound(candidato.end);
    return dopo != per_inizio_.begin() && std::prev(dopo)->second > candidato.start;
  }
  void tieni(const Trovato& candidato) { per_inizio_.emplace(candidato.start, candidato.end); }

 private:
  std::map<std::uint64_t, std::uint64_t> per_inizio_;
};

// Which of the engine's findings the secrets remove, and which uncertain secrets those still in
// the list block, found one finding at a time. The secrets are non-empty, pairwise disjoint and
// sorted by start, so sorted by end as well: those that a finding overlaps are a run of them,
// found by two binary searches, and the merge takes n log s for n findings and s secrets.
class Unione {
 public:
  explicit Unione(const std::vector<DetectedEntity>& segreti) : bloccati_(segreti.size() + 1, 0) {
    inizi_.reserve(segreti.size());
    fini_.reserve(segreti.size());
    for (const DetectedEntity& segreto : segreti) {
      inizi_.push_back(segreto.start);
      fini_.push_back(segreto.end);
    }
    // From each place on, the first certain secret (or the count of secrets).
    primo_certo_.assign(segreti.size() + 1, segreti.size());
    for (std::size_t j = segreti.size(); j-- > 0;) {
      primo_certo_[j] = segreti[j].deterministically_validated ? j : primo_certo_[j + 1];
    }
  }

  // Whether a certain secret removes the finding [inizio, fine). Taking the secrets in order, the
  // finding stays in the list until the first certain one that overlaps it, and until then
  // blocks every uncertain one that it overlaps.
  bool tolta(std::size_t inizio, std::size_t fine) {
    // The secrets that start before `fine` and end after `inizio`.
    const auto primo =
        static_cast<std::size_t>(std::upper_bound(fini_.begin(), fini_.end(), inizio) - fini_.begin());
    const auto oltre =
        static_cast<std::size_t>(std::lower_bound(inizi_.begin(), inizi_.end(), fine) - inizi_.begin());
    if (primo >= oltre) return false;
    const std::size_t certo = primo_certo_[primo];
    const std::size_t fine_blocco = std::min(oltre, certo);
    if (primo < fine_blocco) {
      ++bloccati_[primo];
      --bloccati_[fine_blocco];
    }
    return certo < oltre;
  }

  // After every finding: the secrets to append, in order (certain ones, and uncertain ones that
  // no finding left in the list overlaps).
  std::vector<bool> da_aggiungere(const std::vector<DetectedEntity>& segreti) const {
    std::vector<bool> aggiunti(segreti.size());
    std::ptrdiff_t bloccanti = 0;
    for (std::size_t j = 0; j < segreti.size(); ++j) {
      bloccanti += bloccati_[j];
      aggiunti[j] = segreti[j].deterministically_validated || bloccanti == 0;
    }
    return aggiunti;
  }

 private:
  std::vector<std::size_t> inizi_;
  std::vector<std::size_t> fini_;
  std::vector<std::size_t> primo_certo_;
  // Differences of the count of findings in the list that overlap each secret when its turn comes.
  std::vector<std::ptrdiff_t> bloccati_;
};

Esito formati_token(std::string_view testo, std::vector<Trovato>& candidati) {
  for (const RegolaPrefisso& regola : regole_prefisso()) {
    std::vector<std::size_t> posti;
    if (regola.posti != nullptr) posti = regola.posti(testo);
    auto corrispondenze = regola.posti == nullptr ? prefiltro::tutte_filtrate(regola.pattern, testo)
                                                  : ancorata::tutte_dove(regola.pattern, *regola.ancorato,
                                                                         testo, ancorata::dai_posti(posti));
    if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
    for (const pattern::Match& m : *corrispondenze) {
      const std::optional<pattern::Intervallo> segreto = m.gruppo(regola.group);
      if (!segreto) continue;
      if (regola.check != nullptr && !regola.check(parte(testo, segreto->inizio, segreto->fine))) continue;
      candidati.push_back({segreto->inizio, segreto->fine, regola.category, true});
    }
  }
  return {};
}

// An account identifier alone is an ordinary hexadecimal string; the vendor's name near it
// makes it a credential.
Esito account_twilio(std::string_view testo, std::vector<Trovato>& candidati) {
  auto corrispondenze = prefiltro::tutte_filtrate(twilio_account(), testo);
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  for (const pattern::Match& m : *corrispondenze) {
    const std::size_t inizio =
        m.start() < FINESTRA_TWILIO ? 0 : utf8::confine_precedente(testo, m.start() - FINESTRA_TWILIO);
    const std::size_t fine =
        utf8::confine_successivo(testo, std::min(m.end() + FINESTRA_TWILIO, testo.size()));
    if (unicode::minuscolo(parte(testo, inizio, fine)).find("twilio") == std::string::npos) continue;
    candidati.push_back({m.start(), m.end(), EntityCategory::ApiKey, true});
  }
  return {};
}

// Where a private-key block without a closing marker ends: after its last body line. Header
// lines ("Proc-Type: ...") before the body are passed over; the short last line of a Base64 body
// is kept only when it carries the "=" padding.
std::expected<std::size_t, pattern::PatternError> fine_senza_end(std::string_view testo,
                                                                 std::size_t fine_marcatore) {
  std::size_t fine_blocco = fine_marcatore;
  bool corpo_visto = false;
  for (std::size_t inizio_riga = fine_marcatore; inizio_riga < testo.size();) {
    const std::size_t a_capo = testo.find('\n', inizio_riga);
    const std::size_t fine_riga = a_capo == std::string_view::npos ? testo.size() : a_capo + 1;
    const std::string_view riga = parte(testo, inizio_riga, fine_riga);
    const std::string_view pulita = unicode::senza_spazi_ai_bordi(riga);
    const std::size_t riga_da = inizio_riga;
    inizio_riga = fine_riga;
    if (pulita.empty()) {
      if (corpo_visto) break;
      continue;
    }
    const auto di_corpo = corpo().trova(pulita);
    if (!di_corpo) return std::unexpected(std::move(di_corpo.error()));
    if (*di_corpo && (pulita.size() >= MINIMO_RIGA_CORPO || (corpo_visto && pulita.starts_with('=')))) {
      fine_blocco = riga_da + static_cast<std::size_t>(pulita.data() - riga.data()) + pulita.size();
      corpo_visto = true;
      continue;
    }
    if (pulita.find(':') != std::string_view::npos && !corpo_visto) continue;
    break;
  }
  return fine_blocco;
}

Esito blocchi_chiave_privata(std::string_view testo, std::vector<Trovato>& candidati) {
  // A text without the start of an opening marker cannot match it, and is not searched; nor is one
  // whose words lack the word of the marker.
  if (!prefiltro::indice_di(testo)->ha_parola("begin")) return {};
  const std::boyer_moore_horspool_searcher cerca_inizio(INIZIO_PEM_BEGIN.begin(), INIZIO_PEM_BEGIN.end());
  if (std::search(testo.begin(), testo.end(), cerca_inizio) == testo.end()) return {};
  auto aperture = prefiltro::tutte_filtrate(pem_begin(), testo);
  if (!aperture) return std::unexpected(std::move(aperture.error()));
  std::size_t cursore = 0;
  // Once a search finds no closing marker, none lies further on either.
  bool senza_chiusure = false;
  for (const pattern::Match& apertura : *aperture) {
    if (apertura.start() < cursore) continue;
    std::optional<std::size_t> fine;
    if (!senza_chiusure) {
      auto chiusura = pem_end().cerca(testo, apertura.end());
      if (!chiusura) return std::unexpected(std::move(chiusura.error()));
      if (*chiusura) fine = (*chiusura)->end();
      senza_chiusure = !*chiusura;
    }
    if (!fine) {
      auto dal_corpo = fine_senza_end(testo, apertura.end());
      if (!dal_corpo) return std::unexpected(std::move(dal_corpo.error()));
      fine = *dal_corpo;
    }
    candidati.push_back({apertura.start(), *fine, EntityCategory::Secret, true});
    cursore = *fine;
  }
  return {};
}

Esito password_in_connessioni(std::string_view testo, std::vector<Trovato>& candidati) {
  auto corrispondenze = prefiltro::tutte_filtrate(connessione(), testo);
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  for (const pattern::Match& m : *corrispondenze) {
    const pattern::Intervallo password = *m.gruppo(1);
    if (e_segnaposto(parte(testo, password.inizio, password.fine))) continue;
    candidati.push_back({password.inizio, password.fine, EntityCategory::Password, true});
  }
  return {};
}

// Shannon entropy in bits per character. The token is ASCII, so a byte is a character.
double entropia(std::string_view token) {
  std::array<std::size_t, 256> conteggi{};
  for (const char c : token) ++conteggi[static_cast<unsigned char>(c)];
  const double n = static_cast<double>(token.size());
  double bit = 0.0;
  for (const std::size_t conteggio : conteggi) {
    if (conteggio == 0) continue;
    const double p = static_cast<double>(conteggio) / n;
    bit -= p * std::log2(p);
  }
  return bit;
}

bool solo_esadecimale(std::string_view token) {
  return std::all_of(token.begin(), token.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  });
}

// Whether a token of a line that names a secret is random enough to be one. `dopo` is the rest
// of the line after the token.
Verifica token_casuale(std::string_view token, std::string_view dopo, bool riga_di_hash) {
  if (!lettera_e_cifra(token)) return false;
  for (const auto prova : {e_uuid, e_iban_o_cf, sembra_percorso_o_url}) {
    const Verifica esclude = prova(token);
    if (!esclude) return esclude;
    if (*esclude) return false;
  }
  if (riga_di_hash && solo_esadecimale(token)) return false;
  if (token.find('_') != std::string_view::npos &&
      std::none_of(token.begin(), token.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    return false;
  }
  // A file or host name: "<token>.pdf", "<token>.example.org".
  if (dopo.size() >= 3 && dopo[0] == '.' && lettera_ascii(dopo[1]) && lettera_ascii(dopo[2])) return false;
  const auto trattini =
      std::count_if(token.begin(), token.end(), [](char c) { return c == '-' || c == '_'; });
  if (static_cast<std::size_t>(trattini) > MASSIMO_TRATTINI) return false;
  if (static_cast<std::size_t>(std::count(token.begin(), token.end(), '/')) >= MINIMO_BARRE) return false;
  return entropia(token) >= ENTROPIA_MINIMA;
}

// The uncertain candidates: long random-looking tokens on the lines that name a secret.
Esito ad_alta_entropia(std::string_view testo, const PostiDiInizio* posti, std::vector<Trovato>& incerti) {
  // Where the keyword search cannot match, no line names a secret.
  if (!puo_combaciare(parola_segreta().intero(), testo)) return {};
  const bool piega = posti == nullptr;
  // A line is searched for the hash words only where the whole text may hold one: the line
  // feed before and after a line is what \b sees at its ends either way, so a match in a line
  // is one in the text.
  const bool hash_possibile = puo_combaciare(parola_hash(), testo);
  const std::vector<std::size_t> posti_delle_parole =
      piega ? std::vector<std::size_t>{} : posti->di(parola_segreta().inizi());
  std::size_t da = 0;
  while (da < testo.size()) {
    // The keyword search runs over the whole text rather than line by line: it cannot cross a
    // line feed, and the line feed around a line is what \b sees at its ends either way.
    auto parola = piega ? parola_segreta().cerca(testo, da, true)
                        : parola_segreta().cerca_dai_posti(testo, da, posti_delle_parole);
    if (!parola) return std::unexpected(std::move(parola.error()));
    if (!*parola) break;
    const std::size_t a_capo_prima =
        (*parola)->start() == 0 ? std::string_view::npos : testo.rfind('\n', (*parola)->start() - 1);
    const std::size_t inizio_riga = a_capo_prima == std::string_view::npos ? 0 : a_capo_prima + 1;
    const std::size_t a_capo = testo.find('\n', (*parola)->start());
    const std::size_t fine_riga = a_capo == std::string_view::npos ? testo.size() : a_capo + 1;
    da = fine_riga;
    const std::string_view riga = parte(testo, inizio_riga, fine_riga);

    const Verifica riga_di_hash = hash_possibile ? parola_hash().trova(riga) : Verifica(false);
    if (!riga_di_hash) return std::unexpected(std::move(riga_di_hash.error()));
    if (!ha_corsa_di_token(riga)) continue;
    auto token = candidato_entropia().tutte(riga);
    if (!token) return std::unexpected(std::move(token.error()));
    for (const pattern::Match& m : *token) {
      const Verifica casuale =
          token_casuale(parte(riga, m.start(), m.end()), riga.substr(m.end()), *riga_di_hash);
      if (!casuale) return std::unexpected(casuale.error());
      if (*casuale)
        incerti.push_back({inizio_riga + m.start(), inizio_riga + m.end(), EntityCategory::Secret, false});
    }
  }
  return {};
}

}  // namespace

DetectedEntity entita(std::string_view testo, const Trovato& candidato, std::size_t n) {
  DetectedEntity e =
      nuova_regola(testo, candidato.start, candidato.end, "segreto", n, candidato.category,
                   candidato.certain ? ConfidenceLevel::High : ConfidenceLevel::Medium, candidato.certain);
  e.placeholder.reset();
  return e;
}

RisultatoRegola find_segreti(std::string_view testo) {
  std::vector<Trovato> candidati;
  for (const auto passo : {formati_token, account_twilio, blocchi_chiave_privata, password_in_connessioni}) {
    if (Esito esito = passo(testo, candidati); !esito) return std::unexpected(std::move(esito.error()));
  }
  // The keyword searches look only where a keyword begins, found once for all of them; under
  // (?i) U+017F and U+212A read as ASCII letters, so a text holding one is searched in full.
  std::optional<PostiDiInizio> posti;
  if (!piega_su_ascii(testo)) {
    std::vector<std::string_view> cercate = parole_delle_etichette(testo);
    // The high-entropy pass needs its keywords only where its search may match; with no keyword
    // at all the text is not walked.
    if (puo_combaciare(parola_segreta().intero(), testo))
      cercate.insert(cercate.end(), parola_segreta().inizi().begin(), parola_segreta().inizi().end());
    posti.emplace(testo, cercate);
  }
  const PostiDiInizio* inizi = posti ? &*posti : nullptr;
  if (Esito esito = trova_etichettati(testo, inizi, candidati); !esito)
    return std::unexpected(std::move(esito.error()));

  // Certain before uncertain, longer before shorter, earlier before later; a complete tie goes
  // to the earlier pass.
  std::stable_sort(candidati.begin(), candidati.end(), [](const Trovato& a, const Trovato& b) {
    if (a.certain != b.certain) return a.certain;
    if (a.end - a.start != b.end - b.start) return a.end - a.start > b.end - b.start;
    return a.start < b.start;
  });
  Tenuti tenuti;
  std::vector<Trovato> scelti;
  for (const Trovato& candidato : candidati) {
    if (candidato.start >= candidato.end || tenuti.sovrapposto(candidato)) continue;
    tenuti.tieni(candidato);
    scelti.push_back(candidato);
  }

  std::vector<Trovato> incerti;
  if (Esito esito = ad_alta_entropia(testo, inizi, incerti); !esito)
    return std::unexpected(std::move(esito.error()));
  for (const Trovato& candidato : incerti) {
    if (tenuti.sovrapposto(candidato)) continue;
    tenuti.tieni(candidato);
    scelti.push_back(candidato);
  }

  std::stable_sort(scelti.begin(), scelti.end(),
                   [](const Trovato& a, const Trovato& b) { return a.start < b.start; });
  std::vector<DetectedEntity> trovate;
  trovate.reserve(scelti.size());
  for (const Trovato& candidato : scelti) trovate.push_back(entita(testo, candidato, trovate.size()));
  return trovate;
}

std::expected<SegretiUniti, pattern::PatternError> unisci_segreti(
    std::string_view testo, std::span<const pattern::Intervallo> trovate) {
  RisultatoRegola segreti = find_segreti(testo);
  if (!segreti) return std::unexpected(std::move(segreti.error()));
  SegretiUniti unite;
  unite.tolte.assign(trovate.size(), false);
  if (segreti->empty()) return unite;
  // Taking the secrets one by one, a certain one removes what it overlaps and is appended, an
  // uncertain one is appended when it overlaps nothing left. The secrets never overlap one
  // another, so no secret removes or blocks another, and the list ends as the findings never
  // removed, in their order, followed by the appended secrets.
  Unione unione(*segreti);
  for (std::size_t i = 0; i < trovate.size(); ++i)
    unite.tolte[i] = unione.tolta(trovate[i].inizio, trovate[i].fine);
  const std::vector<bool> aggiunti = unione.da_aggiungere(*segreti);
  for (std::size_t j = 0; j < segreti->size(); ++j) {
    if (aggiunti[j]) unite.aggiunte.push_back(std::move((*segreti)[j]));
  }
  return unite;
}

Esito aggiungi_segreti(std::string_view testo, std::vector<DetectedEntity>& trovate) {
  std::vector<pattern::Intervallo> tratti;
  tratti.reserve(trovate.size());
  for (const DetectedEntity& e : trovate) tratti.push_back({e.start, e.end});
  auto unite = unisci_segreti(testo, tratti);
  if (!unite) return std::unexpected(std::move(unite.error()));
  std::size_t tenute = 0;
  for (std::size_t i = 0; i < trovate.size(); ++i) {
    if (unite->tolte[i]) continue;
    if (tenute != i) trovate[tenute] = std::move(trovate[i]);
    ++tenute;
  }
  trovate.erase(trovate.begin() + static_cast<std::ptrdiff_t>(tenute), trovate.end());
  trovate.insert(trovate.end(), std::make_move_iterator(unite->aggiunte.begin()),
                 std::make_move_iterator(unite->aggiunte.end()));
  return {};
}

}  // namespace mirvessa::detection::rules::segreti
