/*
 * Tells plausible secrets from look-alike values, and finds keyword-led patterns without trying
 * them at every letter. The value tests that run a pattern hand a search error to the caller
 * rather than guess an answer. Each keyword search holds one pattern in two forms: free, for a
 * text with characters that fold onto ASCII letters, and anchored, tried only where a starting
 * keyword stands. Those places come from the search's own walk or from a `PostiDiInizio` shared by
 * several searches, whose lists follow the order of `PAROLE_DI_INIZIO`.
 */
#include "rules/segreti_controlli.h"

#include <algorithm>
#include <array>
#include <string>

#include <fmt/format.h>

#include "prefiltro/prefiltro.h"
#include "shared_types/errore.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::segreti {

namespace {

// Entries must be lower case, since they are compared with a lower-cased value. The size is
// written out: a longer list does not compile.
constexpr std::array<std::string_view, 70> PAROLE_MAI_PASSWORD{
#include "rules/parole_mai_password.inc"
};

// Both minimums count characters, not bytes: "èè" is four bytes but still too short.
constexpr std::size_t MINIMO_CARATTERI_PASSWORD = 3;
constexpr std::size_t MINIMO_RIPETIZIONE = 3;

const pattern::Pattern& uuid() {
  static const pattern::Pattern UUID =
      compila_segreto("(?i)^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$");
  return UUID;
}

const pattern::Pattern& iban() {
  static const pattern::Pattern IBAN = compila_segreto(R"(^[A-Z]{2}\d{2}[A-Z0-9]{11,30}$)");
  return IBAN;
}

const pattern::Pattern& cf() {
  static const pattern::Pattern CF = compila_segreto(R"(^[A-Z]{6}\d{2}[A-Z]\d{2}[A-Z]\d{3}[A-Z]$)");
  return CF;
}

const pattern::Pattern& estensione() {
  static const pattern::Pattern ESTENSIONE = compila_segreto(R"((?i)\.[a-z]{2,5}$)");
  return ESTENSIONE;
}

bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}

bool lettera_ascii(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether some character of the value satisfies `prova`.
template <typename Prova>
bool qualche_carattere(std::string_view valore, Prova prova) {
  // Steps by whole decoded characters, so `prova` receives a scalar value and not a lone byte of a
  // longer sequence.
  for (std::size_t pos = 0; pos < valore.size();) {
    std::size_t lunghezza = 0;
    if (prova(utf8::decodifica(valore, pos, &lunghezza))) return true;
    pos += lunghezza;
  }
  return false;
}

}  // namespace

pattern::Pattern compila_segreto(std::string_view sorgente) {
  // Compiled at its first search: the prefilter rules most of them out of a short text.
  return pattern::Pattern::fisso(sorgente);
}

std::span<const std::string_view> parole_mai_password() {
  return PAROLE_MAI_PASSWORD;
}

bool e_segnaposto(std::string_view valore) {
  const std::string_view v = unicode::senza_spazi_ai_bordi(valore);
  if (v.empty()) return true;
  if (v.front() == '$' || v.front() == '%' || v.front() == '<' || v.front() == '[' || v.front() == '{') {
    return true;
  }
  const char32_t prima = utf8::decodifica(v, 0);
  // True when no character differs from the first: "xxx" and "***" are placeholders, while "xx"
  // goes on to the tests below.
  if (utf8::conta_caratteri(v) >= MINIMO_RIPETIZIONE &&
      !qualche_carattere(v, [prima](char32_t c) { return c != prima; })) {
    return true;
  }
  // A bare value stops at a quote, so `getenv("DB")` arrives here as `getenv(`; that is why a
  // final "(" counts as a call.
  if (v.back() == '(' || v.find("()") != std::string_view::npos) return true;
  const std::string minuscolo = unicode::minuscolo(v);
  // Only the beginning is compared, so "your-key-here" and "Yourself99" are both refused.
  return minuscolo.starts_with("your") || minuscolo.starts_with("inserisci");
}

bool valida_password(std::string_view valore, bool prosa) {
  if (utf8::conta_caratteri(valore) < MINIMO_CARATTERI_PASSWORD) return false;
  if (e_segnaposto(valore)) return false;
  const std::string minuscolo = unicode::minuscolo(valore);
  // The whole value must equal a table word; one that merely contains such a word goes on.
  if (std::find(PAROLE_MAI_PASSWORD.begin(), PAROLE_MAI_PASSWORD.end(), minuscolo) !=
      PAROLE_MAI_PASSWORD.end()) {
    return false;
  }
  // After an assignment sign a plain word is accepted. In a sentence such as "la password è
  // cambiata" the next word is usually ordinary prose, so "cambiata" is refused, while "cambiata7"
  // passes on its digit.
  if (!prosa) return true;
  const bool maiuscole_e_minuscole =
      qualche_carattere(valore, unicode::maiuscola) && qualche_carattere(valore, unicode::minuscola);
  // Anything that is neither letter nor digit counts, a space inside a quoted value included.
  const bool simbolo = qualche_carattere(valore, [](char32_t c) { return !unicode::lettera_o_cifra(c); });
  return maiuscole_e_minuscole || simbolo || ha_cifra(valore);
}

Verifica e_uuid(std::string_view valore) {
  return uuid().trova(valore);
}

Verifica e_iban_o_cf(std::string_view valore) {
  const Verifica come_iban = iban().trova(valore);
  // The first test is for a failed search, the second for a match; both end here. The other shape
  // is tried only after a clean "no".
  if (!come_iban || *come_iban) return come_iban;
  return cf().trova(valore);
}

Verifica sembra_percorso_o_url(std::string_view valore) {
  if (valore.find("://") != std::string_view::npos) return true;
  if (valore.starts_with('~') || valore.starts_with('.') || valore.starts_with('/')) return true;
  if (valore.starts_with("www.")) return true;
  // A dot and two to five letters at the end: "a1b2c3d4.key" reads as a file name, "a1b2.c3d4"
  // does not.
  const Verifica con_estensione = estensione().trova(valore);
  if (!con_estensione) return con_estensione;
  return *con_estensione && valore.find('.') != std::string_view::npos;
}

bool piega_su_ascii(std::string_view testo) {
  return prefiltro::contiene_carattere(testo, "\xC5\xBF") ||
         prefiltro::contiene_carattere(testo, "\xE2\x84\xAA");
}

// The group around the source keeps `\G` in force for all its alternatives; without it, only the
// first would be anchored. `inizi` must cover every possible start of a match, because a start
// left out is never tried.
CercaDaInizi::CercaDaInizi(std::string_view sorgente, std::span<const std::string_view> inizi)
    : intero_(compila_segreto(sorgente)),
      ancorato_(compila_segreto(fmt::format("\\G(?:{})", sorgente))),
      inizi_(inizi, false),
      parole_(inizi.begin(), inizi.end()) {}

std::expected<std::optional<pattern::Match>, pattern::PatternError> CercaDaInizi::cerca(
    std::string_view testo, std::size_t da, bool piega) const {
  if (piega) return intero_.cerca(testo, da);
  // Starts come in ascending order, so the first anchored match is the leftmost. With "pass" as a
  // whole word, "passo pass: abc123" fails at 0, where "o" follows, and matches at 6.
  for (std::size_t inizio = inizi_.prossima(testo, da); inizio != std::string_view::npos;
       inizio = inizi_.prossima(testo, inizio + 1)) {
    auto trovata = ancorato_.cerca(testo, inizio);
    // Leaves on an error as well as on a match; only a plain miss moves to the next start.
    if (!trovata || *trovata) return trovata;
  }
  return std::nullopt;
}

std::expected<std::vector<pattern::Match>, pattern::PatternError> CercaDaInizi::tutte(
    std::string_view testo) const {
  if (piega_su_ascii(testo)) return prefiltro::tutte_filtrate(intero_, testo);
  return ancorata::tutte_dove(intero_, ancorato_, testo,
                              [this](std::string_view t, std::size_t da) { return inizi_.prossima(t, da); });
}

std::expected<std::optional<pattern::Match>, pattern::PatternError> CercaDaInizi::cerca_dai_posti(
    std::string_view testo, std::size_t da, const std::vector<std::size_t>& posti) const {
  // `posti` must be sorted ascending: the binary search skips the places before `da`, and the walk
  // then meets the leftmost match first.
  for (auto posto = std::lower_bound(posti.begin(), posti.end(), da); posto != posti.end(); ++posto) {
    auto trovata = ancorato_.cerca(testo, *posto);
    if (!trovata || *trovata) return trovata;
  }
  return std::nullopt;
}

std::expected<std::vector<pattern::Match>, pattern::PatternError> CercaDaInizi::tutte_dai_posti(
    std::string_view testo, const std::vector<std::size_t>& posti) const {
  // Folding is not checked here, so the caller must already have ruled it out, as
  // `trova_etichettati` does by passing null places for such a text.
  return ancorata::tutte_dove(intero_, ancorato_, testo, ancorata::dai_posti(posti));
}

namespace {

// Every keyword the secrets' searches start from (those of `CercaDaInizi` and of the labels).
constexpr std::array<std::string_view, 31> PAROLE_DI_INIZIO{
    "pass",    "pwd",        "psw",          "parola",      "api",     "access",     "auth",    "secret",
    "private", "encryption", "signing",      "master",      "license", "app",        "session", "cookie",
    "client",  "chiave",     "codice",       "activation",  "token",   "segreto",    "pw",      "pin",
    "otp",     "codic",      "verification", "credenziali", "key",     "credential", "bearer"};

// Position in the table, "pass" being 0 and "bearer" 30. A keyword given to a new search must be
// listed there too, or its index would fall one past the last list.
std::size_t numero_di_parola(std::string_view parola) {
  const auto trovata = std::find(PAROLE_DI_INIZIO.begin(), PAROLE_DI_INIZIO.end(), parola);
  if (trovata == PAROLE_DI_INIZIO.end()) invariante_violata("parola di inizio dei segreti non elencata");
  return static_cast<std::size_t>(trovata - PAROLE_DI_INIZIO.begin());
}

template <class Parola>
std::vector<std::size_t> posti_di(const std::vector<std::vector<std::size_t>>& per_parola,
                                  std::span<const Parola> inizi) {
  std::vector<const std::vector<std::size_t>*> liste;
  liste.reserve(inizi.size());
  // Points at the lists instead of copying them, so `per_parola` must stay unchanged until they
  // are merged.
  for (const Parola& parola : inizi) liste.push_back(&per_parola[numero_di_parola(parola)]);
  return ancorata::unione_dei_posti(liste);
}

}  // namespace

PostiDiInizio::PostiDiInizio(std::string_view testo, std::span<const std::string_view> cercate) {
  static const ancorata::PostiDelleParole PAROLE(PAROLE_DI_INIZIO, false);
  std::vector<bool> da_cercare(PAROLE_DI_INIZIO.size(), false);
  // Several searches may ask for the same keyword; marking it twice changes nothing.
  for (const std::string_view parola : cercate) da_cercare[numero_di_parola(parola)] = true;
  per_parola_ = PAROLE.in(testo, da_cercare);
}

std::vector<std::size_t> PostiDiInizio::di(std::span<const std::string> inizi) const {
  return posti_di(per_parola_, inizi);
}

std::vector<std::size_t> PostiDiInizio::di(std::span<const std::string_view> inizi) const {
  return posti_di(per_parola_, inizi);
}

bool lettera_e_cifra(std::string_view valore) {
  return ha_cifra(valore) && std::any_of(valore.begin(), valore.end(), lettera_ascii);
}

// Testing bytes is enough: in UTF-8 every byte of a non-ASCII character lies outside the ASCII
// range, so none passes for a digit or a letter.
bool ha_cifra(std::string_view valore) {
  return std::any_of(valore.begin(), valore.end(), cifra_ascii);
}

bool cifra_o_maiuscola(std::string_view valore) {
  return std::any_of(valore.begin(), valore.end(),
                     [](char c) { return cifra_ascii(c) || (c >= 'A' && c <= 'Z'); });
}

}  // namespace mirvessa::detection::rules::segreti
