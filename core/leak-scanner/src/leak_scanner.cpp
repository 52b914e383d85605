#include "leak_scanner/leak_scanner.h"

#include <algorithm>
#include <expected>
#include <optional>
#include <set>
#include <span>

#include "detection/detection.h"
#include "segnaposto.h"
#include "shared_types/pattern.h"
#include "shared_types/utf8.h"

namespace mirvessa::leak_scanner {

using pattern::Classi;
using pattern::Match;
using pattern::Pattern;
using pattern::PatternError;

const Pattern& segnaposto() {
  static const Pattern P = Pattern::fisso(SEGNAPOSTO_BEN_FORMATO);
  return P;
}

namespace {

// The scanner's own patterns read bytes: ASCII digits, word characters and folding, and every
// byte from 0x80 up a non-word character, so "è12345678" still starts a digit run at a boundary.
const Pattern& ipv4() {
  static const Pattern P = Pattern::fisso(R"(\b\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3}\b)", Classi::Ascii);
  return P;
}
const Pattern& token_lungo() {
  static const Pattern P = Pattern::fisso(R"(\b[A-Za-z0-9_\-]{32,}\b)", Classi::Ascii);
  return P;
}
const Pattern& parola_chiave() {
  static const Pattern P =
      Pattern::fisso(R"((?i)\b(token|key|secret|password|api[_-]?key)\b)", Classi::Ascii);
  return P;
}
const Pattern& cifre() {
  static const Pattern P = Pattern::fisso(R"(\b\d{8,}\b)", Classi::Ascii);
  return P;
}
const Pattern& forma_etichetta() {
  static const Pattern P = Pattern::fisso(R"(^[A-Z_]+(?:_[0-9]+)?$)", Classi::Ascii);
  return P;
}
// Published key prefixes: OpenAI secret keys, AWS access key ids, GitHub personal access tokens,
// Slack tokens.
const Pattern& token_fornitore() {
  static const Pattern P = Pattern::fisso(
      R"(\b(?:sk-[A-Za-z0-9]{20,}|AKIA[A-Z0-9]{16}|ghp_[A-Za-z0-9]{36}|xox[baprs]-[A-Za-z0-9-]{10,})\b)",
      Classi::Ascii);
  return P;
}

// Collects findings and remembers whether a search stopped at its limit.
class Raccolta {
 public:
  explicit Raccolta(std::vector<ResidualFinding>& findings) : findings_(findings) {}

  void aggiungi(std::string_view kind, std::string value, std::size_t inizio, std::size_t fine,
                std::uint8_t severita) {
    findings_.push_back({std::string(kind), std::move(value), {inizio, fine}, severita});
  }

  // The matches, or none (recorded as an incomplete check) when the search failed.
  std::vector<Match> tutte(const Pattern& p, std::string_view testo) {
    auto trovate = p.tutte(testo);
    if (!trovate) {
      incompleto(trovate.error());
      return {};
    }
    return std::move(*trovate);
  }
  bool trova(const Pattern& p, std::string_view testo) {
    auto trovato = p.trova(testo);
    if (!trovato) {
      // The recorded error blocks the text whatever the caller makes of the answer.
      incompleto(trovato.error());
      return true;
    }
    return *trovato;
  }

  void incompleto(const PatternError& errore) {
    if (!errore_) errore_ = errore.testo();
  }
  const std::optional<std::string>& errore() const { return errore_; }

 private:
  std::vector<ResidualFinding>& findings_;
  std::optional<std::string> errore_;
};

std::pair<std::string_view, std::uint8_t> tipo_e_severita(const DetectedEntity& entita) {
  switch (entita.category) {
    case EntityCategory::Telefono:
    case EntityCategory::Email:
    case EntityCategory::CodiceFiscale:
    case EntityCategory::PartitaIva:
    case EntityCategory::Iban:
    case EntityCategory::CartaCredito:
      return {nome_variante(entita.category),
              entita.deterministically_validated ? SEVERITA_BLOCCO : SEVERITA_AVVISO};
    case EntityCategory::Password:
    case EntityCategory::Token:
    case EntityCategory::ApiKey:
    case EntityCategory::Secret:
      return {KIND_TOKEN, SEVERITA_BLOCCO};
    default:
      return {nome_variante(entita.category), SEVERITA_AVVISO};
  }
}

bool parti_ipv4_valide(std::string_view indirizzo) {
  std::size_t valore = 0;
  for (const char c : indirizzo) {
    if (c == '.') {
      valore = 0;
      continue;
    }
    valore = valore * 10 + static_cast<std::size_t>(c - '0');
    if (valore > 255) return false;
  }
  return true;
}

bool sovrapposti(std::pair<std::size_t, std::size_t> a, std::pair<std::size_t, std::size_t> b) {
  return a.first < b.second && b.first < a.second;
}

// The masked copy: each well-formed placeholder replaced by as many spaces as it has bytes.
std::string mascherato(std::string_view testo, Raccolta& raccolta) {
  std::string copia(testo);
  for (const Match& m : raccolta.tutte(segnaposto(), testo)) {
    std::fill(copia.begin() + static_cast<std::ptrdiff_t>(m.start()),
              copia.begin() + static_cast<std::ptrdiff_t>(m.end()), ' ');
  }
  return copia;
}

std::vector<ResidualFinding> token(std::string_view testo, Raccolta& raccolta) {
  std::vector<ResidualFinding> trovati;
  Raccolta locale(trovati);
  for (const Match& m : raccolta.tutte(token_fornitore(), testo)) {
    locale.aggiungi(KIND_TOKEN, std::string(testo.substr(m.start(), m.end() - m.start())), m.start(), m.end(),
                    SEVERITA_BLOCCO);
  }
  constexpr std::size_t FINESTRA = 40;
  for (const Match& m : raccolta.tutte(token_lungo(), testo)) {
    const std::string_view valore = testo.substr(m.start(), m.end() - m.start());
    if (raccolta.trova(token_fornitore(), valore)) continue;
    const std::size_t inizio =
        utf8::confine_precedente(testo, m.start() > FINESTRA ? m.start() - FINESTRA : 0);
    if (raccolta.trova(parola_chiave(), testo.substr(inizio, m.start() - inizio))) {
      locale.aggiungi(KIND_TOKEN, std::string(valore), m.start(), m.end(), SEVERITA_BLOCCO);
    }
  }
  return trovati;
}

}  // namespace

std::vector<std::string> find_malformed_placeholders(std::string_view testo) {
  std::vector<std::string> risultati;
  std::set<std::string, std::less<>> visti;
  const auto riporta = [&](std::string_view trovato) {
    if (visti.insert(std::string(trovato)).second) risultati.emplace_back(trovato);
  };
  // "[" and "]" are single bytes that never occur inside a multi-byte character, so walking the
  // bytes visits them exactly where a walk over the characters would.
  std::size_t i = 0;
  while (i < testo.size()) {
    if (testo[i] != '[') {
      ++i;
      continue;
    }
    const std::size_t k = std::min(testo.find_first_of("[]", i + 1), testo.size());
    if (k < testo.size() && testo[k] == ']') {
      const std::string_view interno = testo.substr(i + 1, k - i - 1);
      // A search over a label of at most a few dozen bytes cannot reach its limit; an error
      // would only mean the bracket gets reported.
      const auto forma =
          interno.empty() ? std::expected<bool, PatternError>(false) : forma_etichetta().trova(interno);
      if (!forma.value_or(false)) riporta(testo.substr(i, k - i + 1));
    } else {
      std::size_t fine_sequenza = i + 1;
      while (fine_sequenza < k) {
        const char c = testo[fine_sequenza];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) break;
        ++fine_sequenza;
      }
      riporta(testo.substr(i, fine_sequenza - i));
    }
    i = k;
  }
  return risultati;
}

LeakScanResult scan_before_export(std::string_view testo, const MotoreRegole& motore) {
  LeakScanResult risultato;
  Raccolta raccolta(risultato.findings);

  const std::string copia = mascherato(testo, raccolta);
  if (auto entita = motore(copia)) {
    risultato.entities = std::move(*entita);
  } else {
    raccolta.incompleto(entita.error());
  }
  for (DetectedEntity& entita : risultato.entities) {
    if (entita.start <= entita.end && entita.end <= testo.size() && utf8::confine(testo, entita.start) &&
        utf8::confine(testo, entita.end)) {
      entita.original_value = std::string(testo.substr(entita.start, entita.end - entita.start));
    }
  }
  for (const DetectedEntity& entita : risultato.entities) {
    const auto [kind, severita] = tipo_e_severita(entita);
    raccolta.aggiungi(kind, entita.original_value, entita.start, entita.end, severita);
  }

  for (const Match& m : raccolta.tutte(ipv4(), testo)) {
    const std::string_view indirizzo = testo.substr(m.start(), m.end() - m.start());
    if (parti_ipv4_valide(indirizzo)) {
      raccolta.aggiungi(KIND_IP, std::string(indirizzo), m.start(), m.end(), SEVERITA_AVVISO);
    }
  }

  std::vector<std::pair<std::size_t, std::size_t>> segreti;
  for (const ResidualFinding& f : risultato.findings) {
    if (f.kind == KIND_TOKEN) segreti.push_back(f.span);
  }
  for (ResidualFinding& f : token(testo, raccolta)) {
    const bool coperto =
        std::any_of(segreti.begin(), segreti.end(), [&](const auto& s) { return sovrapposti(s, f.span); });
    if (!coperto) risultato.findings.push_back(std::move(f));
  }

  for (const Match& m : raccolta.tutte(cifre(), testo)) {
    raccolta.aggiungi(KIND_CIFRE, std::string(testo.substr(m.start(), m.end() - m.start())), m.start(),
                      m.end(), SEVERITA_AVVISO);
  }

  for (std::string& alterato : find_malformed_placeholders(testo)) {
    raccolta.aggiungi(KIND_SEGNAPOSTO, std::move(alterato), 0, 0, SEVERITA_AVVISO);
  }

  if (raccolta.errore()) raccolta.aggiungi(KIND_INCOMPLETO, *raccolta.errore(), 0, 0, SEVERITA_BLOCCO);

  for (const ResidualFinding& f : risultato.findings) {
    risultato.max_severity = std::max(risultato.max_severity, f.severity);
  }
  risultato.blocking = risultato.max_severity == SEVERITA_BLOCCO;
  return risultato;
}

LeakScanResult scan_before_export(std::string_view testo) {
  return scan_before_export(testo,
                            [](std::string_view copia) { return detection::scan_deterministic(copia); });
}

}  // namespace mirvessa::leak_scanner
