// The values that a label or a phrase introduces: passwords, keys and tokens behind their labels,
// a password on the line after its label, command-line passwords, PINs, door and access codes,
// passwords told in a sentence and user/password pairs.
#include <array>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "rules/prefiltro.h"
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
constexpr std::string_view TESTA_FORTE =
    R"re((?i)\b[A-Za-z0-9_.\-]*?(?:password|passwd|passphrase|passcode|\bpwd|\bpsw|\bpswd|parola[ _\-]d['’]ordine|parola[ _\-]segreta)[A-Za-z0-9_.\-]*)re";
constexpr std::string_view VIRGOLETTA_DI_CHIUSURA = R"re(["']?)re";
constexpr std::string_view TESTA_DEBOLE =
    R"re((?i)\b[A-Za-z0-9_.\-]*?(?P<k>api[_\- ]?key|apikey|(?:access|auth|secret|private|encryption|signing|master|license|app|application|session|cookie)[_\- ]?key|client[_\-]?secret|(?:chiave|codice)[ _\-]?(?:di[ _\-])?attivazione|activation[_\- ]?(?:key|code)|secret|token|chiave[ _\-]api|chiave[ _\-]segreta|chiave[ _\-]privata|segreto)[A-Za-z0-9_.\-]*["']?)re";

constexpr std::array<std::string_view, 4> GRUPPI_TRA_VIRGOLETTE{"q1", "q2", "q3", "q4"};
// The groups of a command-line password, in the order they are read.
constexpr std::array<std::string_view, 6> GRUPPI_DI_COMANDO{"a", "b", "c", "d", "e", "f"};

// A key or token shorter than this is a word, not a secret.
constexpr std::size_t MINIMO_CHIAVE = 8;
// A key of letters only (or digits only) must be this long, with both cases.
constexpr std::size_t MINIMO_CHIAVE_SENZA_CIFRE = 20;

const pattern::Pattern& etichetta_forte() {
  static const pattern::Pattern ETICHETTA_FORTE = compila_segreto(
      fmt::format("{}{}{}{}{}", TESTA_FORTE, QUALIFICATORE, VIRGOLETTA_DI_CHIUSURA, SEPARATORE, VALORE));
  return ETICHETTA_FORTE;
}

const pattern::Pattern& etichetta_debole() {
  static const pattern::Pattern ETICHETTA_DEBOLE =
      compila_segreto(fmt::format("{}{}{}", TESTA_DEBOLE, SEPARATORE, VALORE));
  return ETICHETTA_DEBOLE;
}

const pattern::Pattern& password_a_capo() {
  static const pattern::Pattern PASSWORD_A_CAPO = compila_segreto(
      R"re((?i)\b(?:password|passwd|pwd|passcode|passphrase|parola\s+d['’]ordine|codice\s+del\s+wi-?fi)\b[^\n]{0,80}\n(?P<riga>[^\n]{1,160}))re");
  return PASSWORD_A_CAPO;
}

const pattern::Pattern& valore_in_riga() {
  static const pattern::Pattern VALORE_IN_RIGA =
      compila_segreto(R"re((?i)(?:\b(?:è|e'|is)\b|:)\s*["'“]?(?P<v>[^\s"'”]{6,64}))re");
  return VALORE_IN_RIGA;
}

const pattern::Pattern& pass_abbreviato() {
  static const pattern::Pattern PASS_ABBREVIATO = compila_segreto(
      R"re((?i)\b(?:pass|pw|pword|password|passwd|pwd)\b[ \t]*[:=]?[ \t]*["'“]?(?P<v>[^\s"'”]{6,64}))re");
  return PASS_ABBREVIATO;
}

const pattern::Pattern& riga_di_comando() {
  static const pattern::Pattern RIGA_DI_COMANDO = compila_segreto(
      R"re((?:\s(?:-u|--user)\s+["']?[^\s:"']+:(?P<a>[^\s"']+)|\b(?:mysql(?:dump|admin)?|mariadb(?:-dump)?)\b[^\n]*?\s-p(?:'(?P<e>[^'\n]{3,})'|"(?P<f>[^"\n]{3,})"|(?P<b>[^\s"']{3,}))|--password[= ]["']?(?P<c>[^\s"']+)|\bsshpass\s+-p\s*["']?(?P<d>[^\s"']+)))re");
  return RIGA_DI_COMANDO;
}

const pattern::Pattern& pin() {
  static const pattern::Pattern PIN = compila_segreto(
      R"re((?i)\b(?:codice[ \t]+)?(?:pin|otp)\b["']?[ \t]*(?:[:=]|[ \t](?:è|is))?[ \t]*["']?(\d{4,8})\b)re");
  return PIN;
}

const pattern::Pattern& codice_di_casa() {
  static const pattern::Pattern CODICE_DI_CASA = compila_segreto(
      R"re((?i)\bcodic[ei]\s+(?:del(?:la|l['’])?\s*)?(?:cassett[ae]|portachiavi|keybox|lockbox|portone|cancello|citofono|allarme|antifurto|cassaforte|lucchetto|porta|ingresso|garage|box)\b[^\n:=]{0,40}?[:=]\s*(\d{4,8})\b)re");
  return CODICE_DI_CASA;
}

const pattern::Pattern& password_parlata() {
  static const pattern::Pattern PASSWORD_PARLATA = compila_segreto(
      R"re((?i)\b(?:password|passwd|pwd|parola\s+d['’]ordine)\b[^\n]{0,50}?\b(?:l['’]\s*ho\s+(?:messa|impostata|cambiata\s+in|scritta)|ho\s+messo|ho\s+impostato|impostata\s+(?:a|su|come)|è\s+diventata|la\s+nuova\s+è|set\s+(?:it\s+)?to|changed\s+(?:it\s+)?to)\s+["'“]?(?P<v>[^\s"'”]{6,64}))re");
  return PASSWORD_PARLATA;
}

const pattern::Pattern& codice_accesso() {
  static const pattern::Pattern CODICE_ACCESSO = compila_segreto(
      R"re((?i)\b(?:codice[ \t]+(?:di[ \t]+|d['’])?(?:accesso|segreto)|(?:access|verification)[ \t]+code)\b["']?[ \t]*(?:[:=]|[ \t](?:è|is))[ \t]*["']?([A-Za-z0-9\-]{4,32}))re");
  return CODICE_ACCESSO;
}

const pattern::Pattern& credenziali() {
  static const pattern::Pattern CREDENZIALI = compila_segreto(
      R"re((?i)\bcredenziali(?:[ \t]+di[ \t]+(?:accesso|login))?[ \t]*[:=][ \t]*([^\s/:"']{2,64}[/:][^\s"']{3,128}))re");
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

template <typename Azione>
Esito per_ogni(const pattern::Pattern& modello, std::string_view testo, Azione azione) {
  auto corrispondenze = prefiltro::tutte_filtrate(modello, testo);
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  for (const pattern::Match& m : *corrispondenze) {
    if (Esito esito = azione(m); !esito) return esito;
  }
  return {};
}

// Behind "password:", "pwd =", "la password è": anything plausible as a password.
Esito etichette_forti(std::string_view testo, std::vector<Trovato>& candidati) {
  return per_ogni(etichetta_forte(), testo, [&](const pattern::Match& m) -> Esito {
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
Esito etichette_deboli(std::string_view testo, std::vector<Trovato>& candidati) {
  return per_ogni(etichetta_debole(), testo, [&](const pattern::Match& m) -> Esito {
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
Esito valori_a_capo(std::string_view testo, std::vector<Trovato>& candidati) {
  return per_ogni(password_a_capo(), testo, [&](const pattern::Match& m) -> Esito {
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
Esito password_abbreviate(std::string_view testo, std::vector<Trovato>& candidati) {
  return per_ogni(pass_abbreviato(), testo, [&](const pattern::Match& m) -> Esito {
    const pattern::Intervallo valore = pulito(testo, *m.gruppo("v"));
    const std::string_view v = parte(testo, valore);
    if (valida_password(v, true) && ha_cifra(v)) aggiungi(candidati, valore);
    return {};
  });
}

// "-u user:password", "mysql -pPASSWORD", "--password=...", "sshpass -p ...".
Esito password_di_comando(std::string_view testo, std::vector<Trovato>& candidati) {
  return per_ogni(riga_di_comando(), testo, [&](const pattern::Match& m) -> Esito {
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
Esito codici_numerici(std::string_view testo, std::vector<Trovato>& candidati) {
  for (const pattern::Pattern* modello : {&pin(), &codice_di_casa()}) {
    Esito esito = per_ogni(*modello, testo, [&](const pattern::Match& m) -> Esito {
      aggiungi(candidati, *m.gruppo(1));
      return {};
    });
    if (!esito) return esito;
  }
  return {};
}

// "la password l'ho impostata a ...", "password changed to ...".
Esito password_parlate(std::string_view testo, std::vector<Trovato>& candidati) {
  return per_ogni(password_parlata(), testo, [&](const pattern::Match& m) -> Esito {
    const pattern::Intervallo valore = pulito(testo, *m.gruppo("v"));
    if (valida_password(parte(testo, valore), true)) aggiungi(candidati, valore);
    return {};
  });
}

Esito codici_di_accesso(std::string_view testo, std::vector<Trovato>& candidati) {
  return per_ogni(codice_accesso(), testo, [&](const pattern::Match& m) -> Esito {
    const pattern::Intervallo valore = pulito(testo, *m.gruppo(1));
    if (ha_cifra(parte(testo, valore))) aggiungi(candidati, valore);
    return {};
  });
}

// "credenziali: anna/Segreto123": the pair is one secret, the user name being half of it.
Esito coppie_di_credenziali(std::string_view testo, std::vector<Trovato>& candidati) {
  return per_ogni(credenziali(), testo, [&](const pattern::Match& m) -> Esito {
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

Esito trova_etichettati(std::string_view testo, std::vector<Trovato>& candidati) {
  for (const auto passo :
       {etichette_forti, etichette_deboli, valori_a_capo, password_abbreviate, password_di_comando,
        codici_numerici, password_parlate, codici_di_accesso, coppie_di_credenziali}) {
    if (Esito esito = passo(testo, candidati); !esito) return esito;
  }
  return {};
}

}  // namespace mirvessa::detection::rules::segreti
