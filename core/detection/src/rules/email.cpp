#include "rules/email.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "detection/rules/contesto.h"
#include "shared_types/unicode.h"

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

  auto semplici = email_regex().tutte(testo);
  if (!semplici) return std::unexpected(std::move(semplici.error()));
  for (const pattern::Match& m : *semplici) {
    const std::string_view valore = testo.substr(m.start(), m.end() - m.start());
    if (is_pec(valore) || identificativo_di_messaggio(testo, m)) continue;
    trovate.push_back(nuova(testo, m, EntityCategory::Email, "email", "EMAIL", true, trovate.size()));
  }

  auto offuscate = email_offuscata().tutte(testo);
  if (!offuscate) return std::unexpected(std::move(offuscate.error()));
  for (const pattern::Match& m : *offuscate) {
    const bool sovrapposta = std::any_of(trovate.begin(), trovate.end(), [&](const DetectedEntity& e) {
      return e.start < m.end() && m.start() < e.end;
    });
    if (sovrapposta) continue;
    trovate.push_back(nuova(testo, m, EntityCategory::Email, "email", "EMAIL", false, trovate.size()));
  }
  return trovate;
}

RisultatoRegola find_pec(std::string_view testo) {
  auto corrispondenze = email_regex().tutte(testo);
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  std::vector<DetectedEntity> trovate;
  for (const pattern::Match& m : *corrispondenze) {
    if (!is_pec(testo.substr(m.start(), m.end() - m.start()))) continue;
    trovate.push_back(nuova(testo, m, EntityCategory::Pec, "pec", "PEC", true, trovate.size()));
  }
  return trovate;
}

}  // namespace mirvessa::detection::rules::email
