// The values that a label or a phrase introduces: passwords, keys and tokens behind their labels,
// a password on the line after its label, command-line passwords, PINs, door and access codes,
// passwords told in a sentence and user/password pairs.
#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "prefiltro/prefiltro.h"
#include "rules/segreti.h"
#include "rules/segreti_controlli.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::segreti {

namespace {

// Pieces of the two label patterns.
// Words that may stand between a password label and its value ("password dell'utente root").
// The last alternative, an upper-case identifier, stays case-sensitive inside the (?i) pattern.
constexpr std::string_view QUALIFICATORE =
    R"re((?:[ \t]+(?:di|del|della|dello|dell['’]|degli|dei|da|per|the|of|for|to|utente|user|admin\w*|amministrat\w*|root|database|db|wi-?fi|rete|network|temporane[ao]|temporary|provvisori[ao]|iniziale|initial|default|predefinit[ao]|nuov[ao]|new|account|server|sistema|system|posta|email|e-mail|mail|vpn|ftp|sftp|ssh|sql|portale|portal|accesso|access|login|router|modem|pc|computer|gestionale|sito|site|dominio|domain|cloud|banca|bank|home\s+banking|conto|app|applicazione|ufficio|aziendale|personale|cassaforte|allarme|(?-i:[A-Z][A-Z0-9_\-]{1,15}))){0,4})re";
// An assignment sign (group sep) or the verb "is" of running prose (group prosa).
constexpr std::string_view SEPARATORE =
    R"re((?:(?P<sep>[ \t]*(?:=>|:=|[:=])[ \t]*)|(?P<prosa>[ \t]+(?:è|is|e'|e’)[ \t]+)))re";
// A value in double, single, grave or typographic quotes (the quotes left out), or bare.
constexpr std::string_view VALORE =
    R"re((?:"(?P<q1>[^"\n]{1,200})"|'(?P<q2>[^'\n]{1,200})'|`(?P<q3>[^`\n]{1,200})`|“(?P<q4>[^”\n]{1,200})”|(?P<nuda>[^\s"'`“”;]+)))re";
// A label is a run of name characters holding a keyword: "DB_PASSWORD", "my.api-key".
constexpr std::string_view CARATTERE_DI_NOME = R"re([A-Za-z0-9_.\-])re";
constexpr std::string_view CHIAVI_FORTI =
    R"re((?:password|passwd|passphrase|passcode|\bpwd|\bpsw|\bpswd|parola[ _\-]d['’]ordine|parola[ _\-]segreta))re";
constexpr std::string_view CHIAVI_DEBOLI =
    R"re((?P<k>api[_\- ]?key|apikey|(?:access|auth|secret|private|encryption|signing|master|license|app|application|session|cookie)[_\- ]?key|client[_\-]?secret|(?:chiave|codice)[ _\-]?(?:di[ _\-])?attivazione|activation[_\- ]?(?:key|code)|secret|token|chiave[ _\-]api|chiave[ _\-]segreta|chiave[ _\-]privata|segreto))re";
// What every keyword starts with, lower case.
constexpr std::array<std::string_view, 4> INIZI_FORTI{"pass", "pwd", "psw", "parola"};
constexpr std::array<std::string_view, 18> INIZI_DEBOLI{
    "api", "access",  "auth",   "secret", "private", "encryption", "signing",    "master", "license",
    "app", "session", "cookie", "client", "chiave",  "codice",     "activation", "token",  "segreto"};
// No keyword match is longer than this many bytes.
// No keyword match is longer than this many bytes, with every "s" a long s and every "k" a
// Kelvin sign.
constexpr std::size_t MASSIMA_CHIAVE = 64;
constexpr std::string_view VIRGOLETTA_DI_CHIUSURA = R"re(["']?)re";

constexpr std::array<std::string_view, 4> GRUPPI_TRA_VIRGOLETTE{"q1", "q2", "q3", "q4"};
// The groups of a command-line password, in the order they are read.
constexpr std::array<std::string_view, 6> GRUPPI_DI_COMANDO{"a", "b", "c", "d", "e", "f"};

// A key or token shorter than this is a word, not a secret.
constexpr std::size_t MINIMO_CHIAVE = 8;
// A key of letters only (or digits only) must be this long, with both cases.
constexpr std::size_t MINIMO_CHIAVE_SENZA_CIFRE = 20;

// A label pattern in three forms. `intera`: a word boundary, the name characters before the
// keyword (as few as possible), the keyword, the name characters after it, then `resto`.
// `da_chiave`: the same from the keyword on, anchored where the search starts. `dopo_nome`: only
// `resto`, anchored. The name characters after the keyword are taken possessively in
// `da_chiave`: `resto` starts with blanks, a quote, "=" or ":", none of them a name character,
// so giving some back never helps.
// `chiave`: the keywords alone, anchored, and `chiave_libera` unanchored; `inizi`: what every
// keyword starts with.
struct Etichetta {
  pattern::Pattern intera;
  pattern::Pattern da_chiave;
  pattern::Pattern dopo_nome;
  pattern::Pattern chiave;
  pattern::Pattern chiave_libera;
  ancorata::ParoleIniziali inizi;
  std::span<const std::string_view> parole_iniziali;
};

Etichetta etichetta(std::string_view chiavi, std::string_view resto,
                    std::span<const std::string_view> inizi) {
  return {compila_segreto(fmt::format(R"re((?i)\b{0}*?{1}{0}*{2})re", CARATTERE_DI_NOME, chiavi, resto)),
          compila_segreto(fmt::format(R"re((?i)\G{1}{0}*+{2})re", CARATTERE_DI_NOME, chiavi, resto)),
          compila_segreto(fmt::format(R"re((?i)\G{})re", resto)),
          compila_segreto(fmt::format("(?i)\\G{}", chiavi)),
          compila_segreto(fmt::format("(?i){}", chiavi)),
          ancorata::ParoleIniziali(inizi, false),
          inizi};
}

const Etichetta& etichetta_forte() {
  static const Etichetta ETICHETTA_FORTE = etichetta(
      CHIAVI_FORTI, fmt::format("{}{}{}{}", QUALIFICATORE, VIRGOLETTA_DI_CHIUSURA, SEPARATORE, VALORE),
      INIZI_FORTI);
  return ETICHETTA_FORTE;
}

const Etichetta& etichetta_debole() {
  static const Etichetta ETICHETTA_DEBOLE = etichetta(
      CHIAVI_DEBOLI, fmt::format("{}{}{}", VIRGOLETTA_DI_CHIUSURA, SEPARATORE, VALORE), INIZI_DEBOLI);
  return ETICHETTA_DEBOLE;
}

const CercaDaInizi& password_a_capo() {
  static constexpr std::array<std::string_view, 4> INIZI{"pass", "pwd", "parola", "codice"};
  static const CercaDaInizi PASSWORD_A_CAPO{
      R"re((?i)\b(?:password|passwd|pwd|passcode|passphrase|parola\s+d['’]ordine|codice\s+del\s+wi-?fi)\b[^\n]{0,80}\n(?P<riga>[^\n]{1,160}))re",
      INIZI};
  return PASSWORD_A_CAPO;
}

const pattern::Pattern& valore_in_riga() {
  static const pattern::Pattern VALORE_IN_RIGA =
      compila_segreto(R"re((?i)(?:\b(?:è|e'|is)\b|:)\s*["'“]?(?P<v>[^\s"'”]{6,64}))re");
  return VALORE_IN_RIGA;
}

const CercaDaInizi& pass_abbreviato() {
  static constexpr std::array<std::string_view, 2> INIZI{"pass", "pw"};
  static const CercaDaInizi PASS_ABBREVIATO{
      R"re((?i)\b(?:pass|pw|pword|password|passwd|pwd)\b[ \t]*[:=]?[ \t]*["'“]?(?P<v>[^\s"'”]{6,64}))re",
      INIZI};
  return PASS_ABBREVIATO;
}

// Command-line passwords: "-u user:password", a MySQL or MariaDB client and, further on its
// line, "-p" and the password, "--password=...", "sshpass -p ...". Each alternative starts with a
// character of its own (a blank, "m", "-", "s"), so at any position at most one can match.
constexpr std::string_view UTENTE_E_PASSWORD = R"re(\s(?:-u|--user)\s+["']?[^\s:"']+:(?P<a>[^\s"']+))re";
constexpr std::string_view CLIENT_MYSQL = R"re(\b(?:mysql(?:dump|admin)?|mariadb(?:-dump)?)\b)re";
constexpr std::string_view OPZIONE_P =
    R"re(\s-p(?:'(?P<e>[^'\n]{3,})'|"(?P<f>[^"\n]{3,})"|(?P<b>[^\s"']{3,})))re";
constexpr std::string_view OPZIONE_PASSWORD = R"re(--password[= ]["']?(?P<c>[^\s"']+))re";
constexpr std::string_view SSHPASS = R"re(\bsshpass\s+-p\s*["']?(?P<d>[^\s"']+))re";

const pattern::Pattern& riga_di_comando() {
  static const pattern::Pattern RIGA_DI_COMANDO = compila_segreto(fmt::format(
      "(?:{}|{}[^\\n]*?{}|{}|{})", UTENTE_E_PASSWORD, CLIENT_MYSQL, OPZIONE_P, OPZIONE_PASSWORD, SSHPASS));
  return RIGA_DI_COMANDO;
}

const pattern::Pattern& altri_comandi() {
  static const pattern::Pattern ALTRI_COMANDI =
      compila_segreto(fmt::format("(?:{}|{}|{})", UTENTE_E_PASSWORD, OPZIONE_PASSWORD, SSHPASS));
  return ALTRI_COMANDI;
}

const pattern::Pattern& client_mysql() {
  static const pattern::Pattern CLIENT = compila_segreto(CLIENT_MYSQL);
  return CLIENT;
}

const pattern::Pattern& opzione_p() {
  static const pattern::Pattern OPZIONE = compila_segreto(OPZIONE_P);
  return OPZIONE;
}

const CercaDaInizi& pin() {
  static constexpr std::array<std::string_view, 3> INIZI{"codice", "pin", "otp"};
  static const CercaDaInizi PIN{
      R"re((?i)\b(?:codice[ \t]+)?(?:pin|otp)\b["']?[ \t]*(?:[:=]|[ \t](?:è|is))?[ \t]*["']?(\d{4,8})\b)re",
      INIZI};
  return PIN;
}

const CercaDaInizi& codice_di_casa() {
  static constexpr std::array<std::string_view, 1> INIZI{"codic"};
  static const CercaDaInizi CODICE_DI_CASA{
      R"re((?i)\bcodic[ei]\s+(?:del(?:la|l['’])?\s*)?(?:cassett[ae]|portachiavi|keybox|lockbox|portone|cancello|citofono|allarme|antifurto|cassaforte|lucchetto|porta|ingresso|garage|box)\b[^\n:=]{0,40}?[:=]\s*(\d{4,8})\b)re",
      INIZI};
  return CODICE_DI_CASA;
}

const CercaDaInizi& password_parlata() {
  static constexpr std::array<std::string_view, 3> INIZI{"pass", "pwd", "parola"};
  static const CercaDaInizi PASSWORD_PARLATA{
      R"re((?i)\b(?:password|passwd|pwd|parola\s+d['’]ordine)\b[^\n]{0,50}?\b(?:l['’]\s*ho\s+(?:messa|impostata|cambiata\s+in|scritta)|ho\s+messo|ho\s+impostato|impostata\s+(?:a|su|come)|è\s+diventata|la\s+nuova\s+è|set\s+(?:it\s+)?to|changed\s+(?:it\s+)?to)\s+["'“]?(?P<v>[^\s"'”]{6,64}))re",
      INIZI};
  return PASSWORD_PARLATA;
}

const CercaDaInizi& codice_accesso() {
  static constexpr std::array<std::string_view, 3> INIZI{"codice", "access", "verification"};
  static const CercaDaInizi CODICE_ACCESSO{
      R"re((?i)\b(?:codice[ \t]+(?:di[ \t]+|d['’])?(?:accesso|segreto)|(?:access|verification)[ \t]+code)\b["']?[ \t]*(?:[:=]|[ \t](?:è|is))[ \t]*["']?([A-Za-z0-9\-]{4,32}))re",
      INIZI};
  return CODICE_ACCESSO;
}

const CercaDaInizi& credenziali() {
  static constexpr std::array<std::string_view, 1> INIZI{"credenziali"};
  static const CercaDaInizi CREDENZIALI{
      R"re((?i)\bcredenziali(?:[ \t]+di[ \t]+(?:accesso|login))?[ \t]*[:=][ \t]*([^\s/:"']{2,64}[/:][^\s"']{3,128}))re",
      INIZI};
  return CREDENZIALI;
}

std::string_view parte(std::string_view testo, pattern::Intervallo intervallo) {
  return testo.substr(intervallo.inizio, intervallo.fine - intervallo.inizio);
}

void aggiungi(std::vector<Trovato>& candidati, pattern::Intervallo valore,
              EntityCategory categoria = EntityCategory::Password) {
  if (valore.fine > valore.inizio) candidati.push_back({valore.inizio, valore.fine, categoria, true});
}

// The span without the punctuation that closes the sentence around the value.
pattern::Intervallo pulito(std::string_view testo, pattern::Intervallo valore) {
  return {valore.inizio, valore.inizio + pulisci_valore(parte(testo, valore)).size()};
}

// The value of a label match: a bare one is cut, a quoted one used whole; none when empty.
std::optional<pattern::Intervallo> valore_etichettato(std::string_view testo, const pattern::Match& m) {
  std::optional<pattern::Intervallo> valore = valore_di(m);
  if (!valore) return std::nullopt;
  if (m.gruppo("nuda")) valore = pulito(testo, *valore);
  if (valore->fine == valore->inizio) return std::nullopt;
  return valore;
}

bool ha_spazi(std::string_view valore) {
  for (std::size_t pos = 0; pos < valore.size();) {
    std::size_t lunghezza = 0;
    if (unicode::spazio(utf8::decodifica(valore, pos, &lunghezza))) return true;
    pos += lunghezza;
  }
  return false;
}

bool maiuscole_e_minuscole_ascii(std::string_view valore) {
  bool maiuscola = false;
  bool minuscola = false;
  for (const char c : valore) {
    maiuscola = maiuscola || (c >= 'A' && c <= 'Z');
    minuscola = minuscola || (c >= 'a' && c <= 'z');
  }
  return maiuscola && minuscola;
}

using Corrispondenze = std::expected<std::vector<pattern::Match>, pattern::PatternError>;

bool puo_combaciare(const pattern::Pattern& modello, std::string_view testo) {
  return prefiltro::prefiltro_di(modello).puo_combaciare(*prefiltro::indice_di(testo));
}

// ---- Labels, searched without the lazy head's cost.
//
// Searched as it stands, a label pattern tries every word start, and from each one it tries every
// keyword further on in the run of name characters, walking to the run's end each time: a long
// run full of keywords ("token.token.token...") costs the cube of its length. The walk below
// finds the same matches. A match starting at `s` has its keyword in the run holding `s`, and
// the keywords that a later start of the same run can reach are a part of those the first word
// start reaches; so only the run's first word start is tried. The keywords are tried in order
// from it, each anchored; one that ends inside the run leaves the match to `resto` at the run's
// end, which is looked at once.

bool ascii_di_nome(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-';
}

// Under (?i) the name characters are also the long s and the Kelvin sign, both word characters.
constexpr std::string_view S_LUNGA = "\xC5\xBF";
constexpr std::string_view KELVIN = "\xE2\x84\xAA";

// The byte length of the name character at `pos`, 0 when there is none.
std::size_t nome_a(std::string_view testo, std::size_t pos) {
  if (pos >= testo.size()) return 0;
  if (ascii_di_nome(testo[pos])) return 1;
  for (const std::string_view piegata : {S_LUNGA, KELVIN}) {
    if (testo.substr(pos, piegata.size()) == piegata) return piegata.size();
  }
  return 0;
}

// The byte length of the name character ending at `pos`, 0 when there is none.
std::size_t nome_prima_di(std::string_view testo, std::size_t pos) {
  if (pos == 0) return 0;
  if (ascii_di_nome(testo[pos - 1])) return 1;
  for (const std::string_view piegata : {S_LUNGA, KELVIN}) {
    if (pos >= piegata.size() && testo.substr(pos - piegata.size(), piegata.size()) == piegata)
      return piegata.size();
  }
  return 0;
}

bool di_parola(std::string_view testo, std::size_t pos) {
  return testo[pos] != '.' && testo[pos] != '-';
}

const pattern::Pattern& confine_di_parola() {
  static const pattern::Pattern CONFINE = compila_segreto(R"re(\G\b)re");
  return CONFINE;
}

// The first word boundary in [da, fine), a run of name characters.
std::expected<std::optional<std::size_t>, pattern::PatternError> primo_confine(std::string_view testo,
                                                                               std::size_t da,
                                                                               std::size_t fine) {
  if (da >= fine) return std::nullopt;
  // Only the character before the run may be none of the name characters.
  const auto al_bordo = confine_di_parola().cerca(testo, da);
  if (!al_bordo) return std::unexpected(std::move(al_bordo.error()));
  if (*al_bordo) return da;
  for (std::size_t prima = da, pos = da + nome_a(testo, da); pos < fine;
       prima = pos, pos += nome_a(testo, pos)) {
    if (di_parola(testo, prima) != di_parola(testo, pos)) return pos;
  }
  return std::nullopt;
}

// The first position from `da` where a keyword matches. The patterns would try their many
// alternatives at nearly every letter; a look at the first letters rules most positions out,
// unless letters other than ASCII may match.
// `posti`, when given, are where the label's keywords begin in the text.
std::expected<std::optional<std::size_t>, pattern::PatternError> prossima_chiave(
    const Etichetta& etichetta, std::string_view testo, std::size_t da, bool piega,
    const std::vector<std::size_t>* posti) {
  if (posti != nullptr) {
    for (auto posto = std::lower_bound(posti->begin(), posti->end(), da); posto != posti->end(); ++posto) {
      const auto chiave = etichetta.chiave.cerca(testo, *posto);
      if (!chiave) return std::unexpected(std::move(chiave.error()));
      if (*chiave) return *posto;
    }
    return std::nullopt;
  }
  if (piega) {
    const auto chiave = etichetta.chiave_libera.cerca(testo, da);
    if (!chiave) return std::unexpected(std::move(chiave.error()));
    if (!*chiave) return std::nullopt;
    return (*chiave)->start();
  }
  for (std::size_t pos = etichetta.inizi.prossima(testo, da); pos != std::string_view::npos;
       pos = etichetta.inizi.prossima(testo, pos + 1)) {
    const auto chiave = etichetta.chiave.cerca(testo, pos);
    if (!chiave) return std::unexpected(std::move(chiave.error()));
    if (*chiave) return pos;
  }
  return std::nullopt;
}

Corrispondenze etichette_in(const Etichetta& etichetta, std::string_view testo, const PostiDiInizio* posti) {
  if (!puo_combaciare(etichetta.intera, testo)) return std::vector<pattern::Match>{};
  const bool piega = posti == nullptr && piega_su_ascii(testo);
  std::optional<std::vector<std::size_t>> posti_delle_chiavi;
  if (posti != nullptr) posti_delle_chiavi = posti->di(etichetta.parole_iniziali);
  const std::vector<std::size_t>* inizi = posti_delle_chiavi ? &*posti_delle_chiavi : nullptr;
  std::vector<pattern::Match> trovate;
  std::size_t libero = 0;  // no match starts before it
  auto chiave = prossima_chiave(etichetta, testo, 0, piega, inizi);
  while (true) {
    if (!chiave) return std::unexpected(std::move(chiave.error()));
    if (!*chiave) break;
    // The run of name characters (from `libero`) that holds the keyword.
    const std::size_t in_chiave = **chiave;
    std::size_t inizio_nome = in_chiave;
    for (std::size_t passo = nome_prima_di(testo, inizio_nome); passo > 0 && inizio_nome - passo >= libero;
         passo = nome_prima_di(testo, inizio_nome)) {
      inizio_nome -= passo;
    }
    std::size_t fine_nome = in_chiave;
    for (std::size_t passo = nome_a(testo, fine_nome); passo > 0; passo = nome_a(testo, fine_nome))
      fine_nome += passo;
    const auto inizio = primo_confine(testo, inizio_nome, fine_nome);
    if (!inizio) return std::unexpected(std::move(inizio.error()));

    std::optional<bool> resto_alla_fine;
    std::optional<pattern::Match> trovata;
    while (*chiave && **chiave < fine_nome) {
      const std::size_t pos = **chiave;
      bool da_provare = *inizio && pos >= **inizio;
      // Such a keyword ends inside the run.
      if (da_provare && pos + MASSIMA_CHIAVE <= fine_nome) {
        if (!resto_alla_fine) {
          const auto resto = etichetta.dopo_nome.cerca(testo, fine_nome);
          if (!resto) return std::unexpected(std::move(resto.error()));
          resto_alla_fine = resto->has_value();
        }
        da_provare = *resto_alla_fine;
      }
      if (da_provare) {
        auto da_qui = etichetta.da_chiave.cerca(testo, pos);
        if (!da_qui) return std::unexpected(std::move(da_qui.error()));
        if (*da_qui) {
          trovata = std::move(**da_qui);
          break;
        }
      }
      chiave = prossima_chiave(etichetta, testo, pos + 1, piega, inizi);
      if (!chiave) return std::unexpected(std::move(chiave.error()));
    }
    if (trovata) {
      libero = trovata->end();
      trovate.push_back(std::move(*trovata));
      chiave = prossima_chiave(etichetta, testo, libero, piega, inizi);
    }
  }
  return trovate;
}

// ---- Command lines.

// The MySQL client match from `da`: the first client name whose line, further on, holds "-p" and
// a password (the blank before "-p" may be the line feed itself). The options are searched
// once for many client names: `opzione` holds the first one from `opzione_da`, if any.
struct RicercaOpzione {
  std::size_t da = 0;
  bool fatta = false;
  std::optional<pattern::Match> trovata;
};

struct ComandoMysql {
  std::size_t inizio;
  pattern::Match opzione;
};

std::expected<std::optional<ComandoMysql>, pattern::PatternError> prossimo_mysql(std::string_view testo,
                                                                                 std::size_t da,
                                                                                 RicercaOpzione& opzione) {
  while (da < testo.size()) {
    const auto client = client_mysql().cerca(testo, da);
    if (!client) return std::unexpected(std::move(client.error()));
    if (!*client) return std::nullopt;
    const std::size_t dopo = (*client)->end();
    const std::size_t a_capo = std::min(testo.find('\n', dopo), testo.size());
    if (!opzione.fatta || opzione.da > dopo || (opzione.trovata && opzione.trovata->start() < dopo)) {
      auto cercata = opzione_p().cerca(testo, dopo);
      if (!cercata) return std::unexpected(std::move(cercata.error()));
      opzione = {dopo, true, std::move(*cercata)};
    }
    if (!opzione.trovata) return std::nullopt;
    if (opzione.trovata->start() <= a_capo) return ComandoMysql{(*client)->start(), *opzione.trovata};
    // Every client name up to this line feed looks at the same option, too far.
    da = a_capo + 1;
  }
  return std::nullopt;
}

// The matches of `riga_di_comando()` in order, each given as the match of its own alternative:
// for a MySQL client, the match of "-p" and the password.
Corrispondenze comandi(std::string_view testo) {
  std::vector<pattern::Match> trovate;
  if (!puo_combaciare(riga_di_comando(), testo)) return trovate;
  RicercaOpzione opzione;
  std::optional<pattern::Match> altro;
  bool altro_cercato = false;
  std::optional<ComandoMysql> mysql;
  bool mysql_cercato = false;
  for (std::size_t libero = 0;;) {
    if (!altro_cercato || (altro && altro->start() < libero)) {
      auto cercato = altri_comandi().cerca(testo, libero);
      if (!cercato) return std::unexpected(std::move(cercato.error()));
      altro = std::move(*cercato);
      altro_cercato = true;
    }
    if (!mysql_cercato || (mysql && mysql->inizio < libero)) {
      auto cercato = prossimo_mysql(testo, libero, opzione);
      if (!cercato) return std::unexpected(std::move(cercato.error()));
      mysql = std::move(*cercato);
      mysql_cercato = true;
    }
    if (!altro && !mysql) break;
    if (mysql && (!altro || mysql->inizio < altro->start())) {
      libero = mysql->opzione.end();
      trovate.push_back(mysql->opzione);
    } else {
      libero = altro->end();
      trovate.push_back(*altro);
    }
  }
  return trovate;
}

template <typename Azione>
Esito per_ogni(Corrispondenze corrispondenze, Azione azione) {
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  for (const pattern::Match& m : *corrispondenze) {
    if (Esito esito = azione(m); !esito) return esito;
  }
  return {};
}

template <typename Azione>
Esito per_ogni(const pattern::Pattern& modello, std::string_view testo, Azione azione) {
  return per_ogni(prefiltro::tutte_filtrate(modello, testo), azione);
}

// `posti` is null for a text holding U+017F or U+212A.
template <typename Azione>
Esito per_ogni(const CercaDaInizi& modello, std::string_view testo, const PostiDiInizio* posti,
               Azione azione) {
  if (posti == nullptr) return per_ogni(modello.tutte(testo), azione);
  return per_ogni(modello.tutte_dai_posti(testo, posti->di(modello.inizi())), azione);
}

// Behind "password:", "pwd =", "la password è": anything plausible as a password.
Esito etichette_forti(std::string_view testo, const PostiDiInizio* posti, std::vector<Trovato>& candidati) {
  return per_ogni(etichette_in(etichetta_forte(), testo, posti), [&](const pattern::Match& m) -> Esito {
    const std::optional<pattern::Intervallo> valore = valore_etichettato(testo, m);
    if (valore && valida_password(parte(testo, *valore), m.gruppo("prosa").has_value())) {
      aggiungi(candidati, *valore);
    }
    return {};
  });
}

// Whether a value behind a key or token label is random-looking enough to be one.
Verifica chiave_plausibile(std::string_view valore) {
  if (utf8::conta_caratteri(valore) < MINIMO_CHIAVE || e_segnaposto(valore)) return false;
  for (const auto esclude : {e_uuid, sembra_percorso_o_url}) {
    const Verifica esito = esclude(valore);
    if (!esito) return esito;
    if (*esito) return false;
  }
  if (ha_spazi(valore)) return false;
  return lettera_e_cifra(valore) ||
         (utf8::conta_caratteri(valore) >= MINIMO_CHIAVE_SENZA_CIFRE && maiuscole_e_minuscole_ascii(valore));
}

// Behind "api_key=", "token:", "client_secret=" and the like; the label names the category.
Esito etichette_deboli(std::string_view testo, const PostiDiInizio* posti, std::vector<Trovato>& candidati) {
  return per_ogni(etichette_in(etichetta_debole(), testo, posti), [&](const pattern::Match& m) -> Esito {
    const std::optional<pattern::Intervallo> valore = valore_etichettato(testo, m);
    if (!valore) return {};
    const Verifica plausibile = chiave_plausibile(parte(testo, *valore));
    if (!plausibile) return std::unexpected(plausibile.error());
    if (!*plausibile) return {};
    const std::string chiave = unicode::minuscolo(parte(testo, *m.gruppo("k")));
    EntityCategory categoria = EntityCategory::Secret;
    if (chiave.find("token") != std::string::npos) {
      categoria = EntityCategory::Token;
    } else if (chiave.find("api") != std::string::npos) {
      categoria = EntityCategory::ApiKey;
    }
    aggiungi(candidati, *valore, categoria);
    return {};
  });
}

// A label at the end of a line, the value on the next one: the first plausible value of it.
Esito valori_a_capo(std::string_view testo, const PostiDiInizio* posti, std::vector<Trovato>& candidati) {
  return per_ogni(password_a_capo(), testo, posti, [&](const pattern::Match& m) -> Esito {
    const pattern::Intervallo riga = *m.gruppo("riga");
    auto valori = valore_in_riga().tutte(parte(testo, riga));
    if (!valori) return std::unexpected(std::move(valori.error()));
    for (const pattern::Match& v : *valori) {
      const pattern::Intervallo gruppo = *v.gruppo("v");
      const pattern::Intervallo valore =
          pulito(testo, {riga.inizio + gruppo.inizio, riga.inizio + gruppo.fine});
      // A placeholder already fails the password test.
      if (valore.fine == valore.inizio || !valida_password(parte(testo, valore), true)) continue;
      aggiungi(candidati, valore);
      break;
    }
    return {};
  });
}

// "pass:", "pw=", "pwd" and a value with a digit in it.
Esito password_abbreviate(std::string_view testo, const PostiDiInizio* posti,
                          std::vector<Trovato>& candidati) {
  return per_ogni(pass_abbreviato(), testo, posti, [&](const pattern::Match& m) -> Esito {
    const pattern::Intervallo valore = pulito(testo, *m.gruppo("v"));
    const std::string_view v = parte(testo, valore);
    if (valida_password(v, true) && ha_cifra(v)) aggiungi(candidati, valore);
    return {};
  });
}

// "-u user:password", "mysql -pPASSWORD", "--password=...", "sshpass -p ...".
Esito password_di_comando(std::string_view testo, const PostiDiInizio* /*posti*/,
                          std::vector<Trovato>& candidati) {
  return per_ogni(comandi(testo), [&](const pattern::Match& m) -> Esito {
    for (const std::string_view nome : GRUPPI_DI_COMANDO) {
      const std::optional<pattern::Intervallo> valore = m.gruppo(nome);
      if (!valore) continue;
      if (!e_segnaposto(parte(testo, *valore))) aggiungi(candidati, *valore);
      break;
    }
    return {};
  });
}

// PINs, OTPs and door, gate, alarm and key-box codes: the digits are the secret as they stand.
Esito codici_numerici(std::string_view testo, const PostiDiInizio* posti, std::vector<Trovato>& candidati) {
  for (const CercaDaInizi* modello : {&pin(), &codice_di_casa()}) {
    Esito esito = per_ogni(*modello, testo, posti, [&](const pattern::Match& m) -> Esito {
      aggiungi(candidati, *m.gruppo(1));
      return {};
    });
    if (!esito) return esito;
  }
  return {};
}

// "la password l'ho impostata a ...", "password changed to ...".
Esito password_parlate(std::string_view testo, const PostiDiInizio* posti, std::vector<Trovato>& candidati) {
  return per_ogni(password_parlata(), testo, posti, [&](const pattern::Match& m) -> Esito {
    const pattern::Intervallo valore = pulito(testo, *m.gruppo("v"));
    if (valida_password(parte(testo, valore), true)) aggiungi(candidati, valore);
    return {};
  });
}

Esito codici_di_accesso(std::string_view testo, const PostiDiInizio* posti, std::vector<Trovato>& candidati) {
  return per_ogni(codice_accesso(), testo, posti, [&](const pattern::Match& m) -> Esito {
    const pattern::Intervallo valore = pulito(testo, *m.gruppo(1));
    if (ha_cifra(parte(testo, valore))) aggiungi(candidati, valore);
    return {};
  });
}

// "credenziali: anna/Segreto123": the pair is one secret, the user name being half of it.
Esito coppie_di_credenziali(std::string_view testo, const PostiDiInizio* posti,
                            std::vector<Trovato>& candidati) {
  return per_ogni(credenziali(), testo, posti, [&](const pattern::Match& m) -> Esito {
    const pattern::Intervallo coppia = *m.gruppo(1);
    const std::string_view valore = parte(testo, coppia);
    if (!e_segnaposto(valore) && valore.find("://") == std::string_view::npos) aggiungi(candidati, coppia);
    return {};
  });
}

}  // namespace

std::optional<pattern::Intervallo> valore_di(const pattern::Match& corrispondenza) {
  for (const std::string_view nome : GRUPPI_TRA_VIRGOLETTE) {
    if (std::optional<pattern::Intervallo> valore = corrispondenza.gruppo(nome)) return valore;
  }
  return corrispondenza.gruppo("nuda");
}

std::string_view pulisci_valore(std::string_view valore) {
  const std::size_t ultimo = valore.find_last_not_of(".,;:?");
  return valore.substr(0, ultimo == std::string_view::npos ? 0 : ultimo + 1);
}

std::vector<std::string_view> parole_delle_etichette(std::string_view testo) {
  std::vector<std::string_view> parole;
  for (const Etichetta* etichetta : {&etichetta_forte(), &etichetta_debole()}) {
    if (!puo_combaciare(etichetta->intera, testo)) continue;
    parole.insert(parole.end(), etichetta->parole_iniziali.begin(), etichetta->parole_iniziali.end());
  }
  for (const CercaDaInizi* ricerca : {&password_a_capo(), &pass_abbreviato(), &pin(), &codice_di_casa(),
                                      &password_parlata(), &codice_accesso(), &credenziali()}) {
    if (!puo_combaciare(ricerca->intero(), testo)) continue;
    parole.insert(parole.end(), ricerca->inizi().begin(), ricerca->inizi().end());
  }
  return parole;
}

Esito trova_etichettati(std::string_view testo, std::vector<Trovato>& candidati) {
  if (piega_su_ascii(testo)) return trova_etichettati(testo, nullptr, candidati);
  const PostiDiInizio posti(testo, parole_delle_etichette(testo));
  return trova_etichettati(testo, &posti, candidati);
}

Esito trova_etichettati(std::string_view testo, const PostiDiInizio* posti, std::vector<Trovato>& candidati) {
  for (const auto passo :
       {etichette_forti, etichette_deboli, valori_a_capo, password_abbreviate, password_di_comando,
        codici_numerici, password_parlate, codici_di_accesso, coppie_di_credenziali}) {
    if (Esito esito = passo(testo, posti, candidati); !esito) return esito;
  }
  return {};
}

}  // namespace mirvessa::detection::rules::segreti
