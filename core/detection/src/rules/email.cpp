#include "rules/email.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "detection/rules/contesto.h"
#include "rules/intervalli.h"
#include "rules/prefiltro.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::email {

namespace {

// Pieces of the obfuscated form.
constexpr std::string_view PARTE_LOCALE = R"([A-Za-z0-9][A-Za-z0-9._%+\-]{1,63})";
constexpr std::string_view ETICHETTA_DOMINIO = R"([A-Za-z0-9][A-Za-z0-9\-]{0,62})";
constexpr std::string_view AT_TRA_PARENTESI =
    R"(\s*(?:\[\s*(?:at|chiocciola)\s*\]|\(\s*(?:at|chiocciola)\s*\)|\{\s*(?:at|chiocciola)\s*\})\s*)";
constexpr std::string_view AT_A_PAROLE = R"(\s+(?:at|chiocciola)\s+)";
constexpr std::string_view PUNTO_SCRITTO =
    R"(\s*(?:\[\s*(?:dot|punto)\s*\]|\(\s*(?:dot|punto)\s*\)|\{\s*(?:dot|punto)\s*\})\s*|\s+(?:dot|punto)\s+)";
constexpr std::string_view AT_SPAZIATO = R"((?:[ \t]+@[ \t]*|[ \t]*@[ \t]+))";
constexpr std::string_view PUNTO_SPAZIATO = R"([ \t]*\.[ \t]*)";
constexpr std::string_view DOMINI_DI_PRIMO_LIVELLO =
    "(?:it|com|net|org|eu|info|biz|io|co|me|de|fr|es|ch|uk|at|be|nl|pt|us|edu|gov)";

// Header fields whose value is a message identifier in angle brackets, not a mailbox.
constexpr std::array<std::string_view, 5> CAMPI_IDENTIFICATIVO{
    "message-id", "messageid", "in-reply-to", "references", "msg-id",
};
constexpr std::size_t FINESTRA_INTESTAZIONE = 40;

const pattern::Pattern& email_regex() {
  static const pattern::Pattern EMAIL_REGEX =
      pattern::Pattern::fisso(R"([a-zA-Z0-9._%+-]+[ \x{a0}\t]?@[ \x{a0}\t]?[a-zA-Z0-9.-]+\.[a-zA-Z]{2,})");
  return EMAIL_REGEX;
}

const pattern::Pattern& email_offuscata() {
  static const pattern::Pattern EMAIL_OFFUSCATA = pattern::Pattern::fisso(sorgente_email_offuscata());
  return EMAIL_OFFUSCATA;
}

DetectedEntity nuova(std::string_view testo, const pattern::Match& m, EntityCategory categoria,
                     std::string_view prefisso, std::string_view etichetta, bool in_chiaro, std::size_t n) {
  DetectedEntity e = nuova_regola(testo, m.start(), m.end(), prefisso, n, categoria,
                                  in_chiaro ? ConfidenceLevel::High : ConfidenceLevel::Medium, in_chiaro);
  // A certified address proposes its own label, not the one it shares with plain e-mail.
  e.placeholder = fmt::format("[{}_{}]", etichetta, n + 1);
  return e;
}

// "<id@host>" after Message-ID:, In-Reply-To: or References: names a message, not a person.
bool identificativo_di_messaggio(std::string_view testo, const pattern::Match& m) {
  if (m.start() == 0 || m.end() >= testo.size()) return false;
  if (testo[m.start() - 1] != '<' || testo[m.end()] != '>') return false;
  const std::string finestra =
      unicode::minuscolo(contesto::prima_di(testo, m.start(), FINESTRA_INTESTAZIONE));
  return std::any_of(CAMPI_IDENTIFICATIVO.begin(), CAMPI_IDENTIFICATIVO.end(),
                     [&](std::string_view campo) { return finestra.find(campo) != std::string::npos; });
}

// Whether `parola` (ASCII lower case) stands at `pos`, in any case; "i" also as U+0130 or U+0131,
// which caseless matching may pair with it. Returns the offset after it.
std::optional<std::size_t> parola_a(std::string_view testo, std::size_t pos, std::string_view parola) {
  for (const char atteso : parola) {
    if (pos >= testo.size()) return std::nullopt;
    const char c = testo[pos];
    if (c == atteso || c == atteso - 'a' + 'A') {
      ++pos;
      continue;
    }
    if (atteso == 'i' && (testo.substr(pos, 2) == "\u0130" || testo.substr(pos, 2) == "\u0131")) {
      pos += 2;
      continue;
    }
    return std::nullopt;
  }
  return pos;
}

// Every obfuscated address holds an "@", or "at" / "chiocciola" (any case) with white space or an
// opening bracket right before it and white space or a closing bracket right after it. Without
// one the search, which backtracks through every local part, cannot match, so it is skipped.
bool puo_contenere_offuscata(std::string_view testo) {
  const auto aperta = [](char32_t c) { return c == U'[' || c == U'(' || c == U'{' || unicode::spazio(c); };
  const auto chiusa = [](char32_t c) { return c == U']' || c == U')' || c == U'}' || unicode::spazio(c); };
  for (std::size_t pos = 0; pos < testo.size(); ++pos) {
    const char c = testo[pos];
    if (c == '@') return true;
    if (c != 'a' && c != 'A' && c != 'c' && c != 'C') continue;
    std::optional<std::size_t> fine = parola_a(testo, pos, "at");
    if (!fine) fine = parola_a(testo, pos, "chiocciola");
    if (!fine || pos == 0 || *fine >= testo.size()) continue;
    if (aperta(utf8::decodifica(testo, utf8::arretra(testo, pos))) &&
        chiusa(utf8::decodifica(testo, *fine))) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string sorgente_email_offuscata() {
  return fmt::format(
      R"((?i)\b{0}(?:{1}{2}(?:(?:{3}|\.){2})+|{4}{2}(?:(?:{3}){2})+|{5}{2}(?:{6}{2})*{6}{7})\b)",
      PARTE_LOCALE, AT_TRA_PARENTESI, ETICHETTA_DOMINIO, PUNTO_SCRITTO, AT_A_PAROLE, AT_SPAZIATO,
      PUNTO_SPAZIATO, DOMINI_DI_PRIMO_LIVELLO);
}

bool is_pec(std::string_view indirizzo) {
  const std::size_t chiocciola = indirizzo.find('@');
  if (chiocciola == std::string_view::npos) return false;
  std::string_view dominio = indirizzo.substr(chiocciola + 1);
  dominio = dominio.substr(0, dominio.find('@'));
  for (std::size_t i = 0; i + 3 <= dominio.size(); ++i) {
    const auto minuscola = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (minuscola(dominio[i]) == 'p' && minuscola(dominio[i + 1]) == 'e' &&
        minuscola(dominio[i + 2]) == 'c') {
      return true;
    }
  }
  return false;
}

RisultatoRegola find_email(std::string_view testo) {
  std::vector<DetectedEntity> trovate;
  Occupati occupati;

  auto semplici = prefiltro::tutte_filtrate(email_regex(), testo);
  if (!semplici) return std::unexpected(std::move(semplici.error()));
  for (const pattern::Match& m : *semplici) {
    const std::string_view valore = testo.substr(m.start(), m.end() - m.start());
    if (is_pec(valore) || identificativo_di_messaggio(testo, m)) continue;
    occupati.aggiungi(m.start(), m.end());
    trovate.push_back(nuova(testo, m, EntityCategory::Email, "email", "EMAIL", true, trovate.size()));
  }

  if (!puo_contenere_offuscata(testo)) return trovate;
  auto offuscate = prefiltro::tutte_filtrate(email_offuscata(), testo);
  if (!offuscate) return std::unexpected(std::move(offuscate.error()));
  for (const pattern::Match& m : *offuscate) {
    if (occupati.sovrappone(m.start(), m.end())) continue;
    occupati.aggiungi(m.start(), m.end());
    trovate.push_back(nuova(testo, m, EntityCategory::Email, "email", "EMAIL", false, trovate.size()));
  }
  return trovate;
}

RisultatoRegola find_pec(std::string_view testo) {
  auto corrispondenze = prefiltro::tutte_filtrate(email_regex(), testo);
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  std::vector<DetectedEntity> trovate;
  for (const pattern::Match& m : *corrispondenze) {
    if (!is_pec(testo.substr(m.start(), m.end() - m.start()))) continue;
    trovate.push_back(nuova(testo, m, EntityCategory::Pec, "pec", "PEC", true, trovate.size()));
  }
  return trovate;
}

}  // namespace mirvessa::detection::rules::email
