#include "rules/email.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "blocchi.h"
#include "detection/rules/contesto.h"
#include "prefiltro/prefiltro.h"
#include "rules/della_scansione.h"
#include "rules/intervalli.h"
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

// The same pattern tried at one position only.
const pattern::Pattern& email_ancorata() {
  static const pattern::Pattern ANCORATA =
      pattern::Pattern::fisso(fmt::format(R"(\G(?:{}))", email_regex().sorgente()));
  return ANCORATA;
}

bool carattere_locale(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '%' || c == '+' || c == '-';
}

// The successive matches of the plain pattern, as `tutte` gives them. A match holds exactly one
// "@": its local part is the run of local characters that ends right before it (or before the one
// blank in front of it), and what follows the "@" does not depend on where in that run the match
// starts. So the leftmost match at or after `pos` starts where the run before the first usable
// "@" starts (not before `pos`), or there is none for that "@" and the next one decides; trying
// the pattern at that one position finds the same match as a search that walks every byte.
std::expected<std::vector<pattern::Match>, pattern::PatternError> cerca_semplici(std::string_view testo) {
  std::vector<pattern::Match> trovate;
  std::size_t pos = 0;
  for (std::size_t chiocciola = testo.find('@'); chiocciola != std::string_view::npos;
       chiocciola = testo.find('@', chiocciola + 1)) {
    if (chiocciola <= pos) continue;
    std::size_t fine_locale = chiocciola;
    if (testo[chiocciola - 1] == ' ' || testo[chiocciola - 1] == '\t') {
      fine_locale = chiocciola - 1;
    } else if (chiocciola >= 2 && testo.substr(chiocciola - 2, 2) == "\u00a0") {
      fine_locale = chiocciola - 2;
    }
    std::size_t inizio = fine_locale;
    while (inizio > pos && carattere_locale(testo[inizio - 1])) --inizio;
    if (inizio == fine_locale) continue;
    auto esito = email_ancorata().cerca(testo, inizio);
    if (!esito) return std::unexpected(std::move(esito.error()));
    if (!esito->has_value()) continue;
    pos = (*esito)->end();
    trovate.push_back(std::move(**esito));
  }
  return trovate;
}

// The plain matches of the text: e-mail and PEC both need them, so within a scan the second takes
// what the first found.
std::expected<std::vector<pattern::Match>, pattern::PatternError> semplici(std::string_view testo) {
  thread_local DellaScansione<std::expected<std::vector<pattern::Match>, pattern::PatternError>> memoria;
  return memoria.per(testo, cerca_semplici);
}

const pattern::Pattern& email_offuscata() {
  static const pattern::Pattern EMAIL_OFFUSCATA = pattern::Pattern::fisso(sorgente_email_offuscata());
  return EMAIL_OFFUSCATA;
}

void nuova(Compatte& trovate, const pattern::Match& m, EntityCategory categoria, std::string_view prefisso,
           std::string_view etichetta, bool in_chiaro) {
  // A certified address proposes its own label, not the one it shares with plain e-mail.
  trovate.aggiungi(m.start(), m.end(), prefisso, trovate.size(), categoria,
                   in_chiaro ? ConfidenceLevel::High : ConfidenceLevel::Medium, in_chiaro, etichetta);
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

const pattern::Pattern& email_offuscata_ancorata() {
  static const pattern::Pattern ANCORATA =
      pattern::Pattern::fisso(fmt::format(R"(\G(?:{}))", email_offuscata().sorgente()));
  return ANCORATA;
}

bool alfanumerico_ascii(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Characters that caseless matching pairs with ASCII letters (the Kelvin sign with "k", the long s
// with "s", the dotted and dotless i with "i"): with them an ASCII run is no longer what the
// caseless pattern reads as one.
bool ha_varianti_di_ascii(std::string_view testo) {
  return prefiltro::contiene_carattere(testo, "\u0130") || prefiltro::contiene_carattere(testo, "\u0131") ||
         prefiltro::contiene_carattere(testo, "\u017f") || prefiltro::contiene_carattere(testo, "\u212a");
}

// For each of the sixteen offsets from `byte + 1`, bit i set when it holds "@", or "t"/"h" after
// "a"/"c" in any case (what the search below looks at further).
// `a_parole`: whether "at" and "chiocciola" are looked for too.
unsigned segni_del_blocco(const char* byte, bool a_parole) {
  const auto qui = blocchi::Sedici::leggi(byte + 1);
  if (!a_parole) return qui.uguali('@').bit();
  const auto prima = blocchi::Sedici::leggi(byte) | 0x20;
  const auto minuscola = qui | 0x20;
  return (qui.uguali('@') | (prima.uguali('a') & minuscola.uguali('t')) |
          (prima.uguali('c') & minuscola.uguali('h')))
      .bit();
}

// The offset before the white space (any, or only blanks and tabs) that ends at `pos`.
std::size_t prima_degli_spazi(std::string_view testo, std::size_t pos, bool solo_blank) {
  while (pos > 0) {
    const char c = testo[pos - 1];
    if (c == ' ' || c == '\t') {
      --pos;
      continue;
    }
    if (solo_blank) break;
    const std::size_t precedente = utf8::arretra(testo, pos);
    if (!unicode::spazio(utf8::decodifica(testo, precedente))) break;
    pos = precedente;
  }
  return pos;
}

// Where an "at" of an obfuscated address stands: each "@", and each "at" or "chiocciola" with white
// space or an opening bracket right before it and white space or a closing bracket right after
// it. Each comes with the end of the local part it may follow: the offset before the blanks in
// front of an "@", before the white space and an opening bracket in front of a word.
std::vector<std::size_t> fini_di_parti_locali(std::string_view testo) {
  // ASCII white space is what White_Space holds below 0x80.
  const auto aperta = [&](std::size_t dopo) {
    const char c = testo[dopo - 1];
    if (static_cast<unsigned char>(c) < 0x80)
      return c == '[' || c == '(' || c == '{' || c == ' ' || (c >= '\t' && c <= '\r');
    return unicode::spazio(utf8::decodifica(testo, utf8::arretra(testo, dopo)));
  };
  const auto chiusa = [&](std::size_t pos) {
    const char c = testo[pos];
    if (static_cast<unsigned char>(c) < 0x80)
      return c == ']' || c == ')' || c == '}' || c == ' ' || (c >= '\t' && c <= '\r');
    return unicode::spazio(utf8::decodifica(testo, pos));
  };
  std::vector<std::size_t> fini;
  const auto esamina = [&](std::size_t pos) {
    const char c = static_cast<char>(testo[pos] | 0x20);
    std::size_t fine_locale = 0;
    if (testo[pos] == '@') {
      fine_locale = prima_degli_spazi(testo, pos, true);
    } else if (c == 't' || c == 'h') {
      const std::size_t inizio = pos - 1;
      if ((testo[inizio] | 0x20) != (c == 't' ? 'a' : 'c') || inizio == 0) return;
      const std::optional<std::size_t> fine = parola_a(testo, inizio, c == 't' ? "at" : "chiocciola");
      if (!fine || *fine >= testo.size()) return;
      if (!aperta(inizio) || !chiusa(*fine)) return;
      fine_locale = prima_degli_spazi(testo, inizio, false);
      if (fine_locale > 0 &&
          (testo[fine_locale - 1] == '[' || testo[fine_locale - 1] == '(' || testo[fine_locale - 1] == '{')) {
        fine_locale = prima_degli_spazi(testo, fine_locale - 1, false);
      }
    } else {
      return;
    }
    if (fine_locale < 2 || !carattere_locale(testo[fine_locale - 1])) return;
    if (fini.empty() || fini.back() < fine_locale) fini.push_back(fine_locale);
  };
  // "at" and "chiocciola" stand between blanks or brackets, as whole words of the text; with no
  // dotted or dotless capital i in the text (this walk is made only then) of ASCII letters alone.
  const std::shared_ptr<const prefiltro::IndiceParole> indice = prefiltro::indice_di(testo);
  const bool a_parole = indice->ha_parola("at") || indice->ha_parola("chiocciola");
  std::size_t pos = 1;
  for (; pos + blocchi::BYTE_DEL_BLOCCO <= testo.size(); pos += blocchi::BYTE_DEL_BLOCCO) {
    // Each set bit is an offset to look at; the lowest one comes first in the text.
    for (unsigned resto = segni_del_blocco(testo.data() + pos - 1, a_parole); resto != 0;
         resto &= resto - 1) {
      esamina(pos + static_cast<std::size_t>(std::countr_zero(resto)));
    }
  }
  for (; pos < testo.size(); ++pos) esamina(pos);
  return fini;
}

// The successive matches of the obfuscated pattern, as `tutte` gives them. Its local part is
// ASCII and what follows it is never a local character, so it ends where a run of local
// characters ends, right before the "at" (and the white space and bracket in front of it), is 2 to
// 64 characters long and starts at a word boundary; only those starts are tried, in text order.
std::expected<std::vector<pattern::Match>, pattern::PatternError> cerca_offuscate(std::string_view testo) {
  constexpr std::size_t LOCALE_MASSIMA = 64;
  std::vector<pattern::Match> trovate;
  std::size_t pos = 0;
  for (const std::size_t fine_locale : fini_di_parti_locali(testo)) {
    if (fine_locale < pos + 2) continue;
    const std::size_t fondo = std::max(pos, fine_locale > LOCALE_MASSIMA ? fine_locale - LOCALE_MASSIMA : 0);
    std::size_t primo = fine_locale;
    while (primo > fondo && carattere_locale(testo[primo - 1])) --primo;
    for (std::size_t inizio = primo; inizio + 2 <= fine_locale; ++inizio) {
      if (!alfanumerico_ascii(testo[inizio])) continue;
      if (inizio > 0) {
        const char prima = testo[inizio - 1];
        if (alfanumerico_ascii(prima) || prima == '_') continue;  // no word boundary
      }
      auto esito = email_offuscata_ancorata().cerca(testo, inizio);
      if (!esito) return std::unexpected(std::move(esito.error()));
      if (!esito->has_value()) continue;
      pos = (*esito)->end();
      trovate.push_back(std::move(**esito));
      break;
    }
  }
  return trovate;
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

RisultatoCompatto find_email_compatte(std::string_view testo) {
  Compatte trovate;
  Occupati occupati;

  auto corrispondenze = semplici(testo);
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  for (const pattern::Match& m : *corrispondenze) {
    const std::string_view valore = testo.substr(m.start(), m.end() - m.start());
    if (is_pec(valore) || identificativo_di_messaggio(testo, m)) continue;
    occupati.aggiungi(m.start(), m.end());
    nuova(trovate, m, EntityCategory::Email, "email", "EMAIL", true);
  }

  auto offuscate = ha_varianti_di_ascii(testo) ? prefiltro::tutte_filtrate(email_offuscata(), testo)
                                               : cerca_offuscate(testo);
  if (!offuscate) return std::unexpected(std::move(offuscate.error()));
  for (const pattern::Match& m : *offuscate) {
    if (occupati.sovrappone(m.start(), m.end())) continue;
    occupati.aggiungi(m.start(), m.end());
    nuova(trovate, m, EntityCategory::Email, "email", "EMAIL", false);
  }
  return trovate;
}

RisultatoCompatto find_pec_compatte(std::string_view testo) {
  auto corrispondenze = semplici(testo);
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  Compatte trovate;
  for (const pattern::Match& m : *corrispondenze) {
    if (!is_pec(testo.substr(m.start(), m.end() - m.start()))) continue;
    nuova(trovate, m, EntityCategory::Pec, "pec", "PEC", true);
  }
  return trovate;
}

RisultatoRegola find_email(std::string_view testo) {
  RisultatoCompatto trovate = find_email_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

RisultatoRegola find_pec(std::string_view testo) {
  RisultatoCompatto trovate = find_pec_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

}  // namespace mirvessa::detection::rules::email
