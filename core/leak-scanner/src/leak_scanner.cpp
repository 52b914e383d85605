#include "leak_scanner/leak_scanner.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <optional>
#include <set>
#include <span>

#include <fmt/format.h>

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
// The placeholder pattern tied to the start of the search, for a "[" whose text holds a byte outside
// ASCII.
const Pattern& segnaposto_ancorato() {
  static const Pattern P = Pattern::fisso("\\G(?:" + std::string(SEGNAPOSTO_BEN_FORMATO) + ")");
  return P;
}

// A letter of a script other than Latin; the letters every script shares (Common, Inherited:
// modifier letters such as the apostrophe-like U+02BC) belong to none.
constexpr std::string_view LETTERA_ALTRA = R"([^\P{L}\p{Latin}\p{Common}\p{Inherited}])";
// A run of such words, each with its combining marks (the vowel signs of Devanagari, the
// diacritics of Arabic and Hebrew), parted by blanks: a name and a surname are one finding. Tied
// to the start of the search, which the pass moves from one possible first letter to the next.
const Pattern& altra_scrittura() {
  static const Pattern P = [] {
    const std::string parola = fmt::format(R"({0}(?:{0}|\p{{M}})*)", LETTERA_ALTRA);
    return Pattern::fisso(fmt::format(R"(\G{0}(?:[ \t]+{0})*)", parola));
  }();
  return P;
}
// Below U+0370 every letter is Latin or shared by all scripts (the Latin blocks, the IPA and
// spacing modifier letters; the combining marks are no letters): none starts a run.
constexpr char32_t PRIMA_DI_UN_ALTRA_SCRITTURA = 0x370;

bool maiuscola_ascii(char c) {
  return c >= 'A' && c <= 'Z';
}
bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}

// Whether the text of a bracket is an anonymised label, ^[A-Z_]+(?:_[0-9]+)?$ over its bytes:
// capitals and "_", then at most one "_" followed by ASCII digits up to the end.
bool forma_di_etichetta(std::string_view interno) {
  std::size_t fine = interno.size();
  while (fine > 0 && cifra_ascii(interno[fine - 1])) --fine;
  if (fine < interno.size()) {
    // The digits follow the "_" of the group, and capitals or "_" come before it.
    if (fine < 2 || interno[fine - 1] != '_') return false;
    --fine;
  }
  if (fine == 0) return false;
  return std::all_of(interno.begin(), interno.begin() + static_cast<std::ptrdiff_t>(fine),
                     [](char c) { return maiuscola_ascii(c) || c == '_'; });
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
  explicit Raccolta(LeakScanResult& risultato) : risultato_(risultato) {}

  void aggiungi(std::string_view kind, std::string value, std::size_t inizio, std::size_t fine,
                Severita severita) {
    risultato_.aggiungi({std::string(kind), std::move(value), {inizio, fine}, severita});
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
  LeakScanResult& risultato_;
  std::optional<std::string> errore_;
};

std::pair<std::string_view, Severita> tipo_e_severita(const DetectedEntity& entita) {
  switch (entita.category) {
    case EntityCategory::Telefono:
    case EntityCategory::Email:
    case EntityCategory::CodiceFiscale:
    case EntityCategory::PartitaIva:
    case EntityCategory::Iban:
    case EntityCategory::CartaCredito:
      return {nome_variante(entita.category),
              entita.deterministically_validated ? Severita::Blocco : Severita::Avviso};
    case EntityCategory::Password:
    case EntityCategory::Token:
    case EntityCategory::ApiKey:
    case EntityCategory::Secret:
      return {KIND_TOKEN, Severita::Blocco};
    default:
      return {nome_variante(entita.category), Severita::Avviso};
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

// Spans, asked whether one of them overlaps a span, in a time that does not grow with their number:
// a text dense in secrets holds as many tokens as findings of the engine.
class Coperture {
 public:
  explicit Coperture(std::vector<std::pair<std::size_t, std::size_t>> spans) : spans_(std::move(spans)) {
    std::sort(spans_.begin(), spans_.end());
    fine_massima_.reserve(spans_.size());
    std::size_t massima = 0;
    for (const auto& span : spans_) fine_massima_.push_back(massima = std::max(massima, span.second));
  }

  // Whether a span [a, b) with a < span.second and span.first < b exists.
  bool sovrapposto(std::pair<std::size_t, std::size_t> span) const {
    // The spans that begin before `span` ends; among them, one that ends after it begins.
    const auto prima = std::lower_bound(spans_.begin(), spans_.end(), span.second,
                                        [](const auto& s, std::size_t pos) { return s.first < pos; });
    const auto quanti = static_cast<std::size_t>(prima - spans_.begin());
    return quanti > 0 && fine_massima_[quanti - 1] > span.first;
  }

 private:
  std::vector<std::pair<std::size_t, std::size_t>> spans_;  // sorted
  std::vector<std::size_t> fine_massima_;                   // the greatest end among spans_[0..i]
};

// The well-formed placeholders of a text, where the placeholder pattern finds them, read without
// the search. "[" and "]" are single bytes that no longer character holds, and neither is one of
// the characters between them, so a match at a "[" ends at the first "]" after it: between them a
// capital, then capitals, digits and "_", then the last "_" and decimal digits. A "[" whose text
// holds a byte outside ASCII (digits of another script) is left to the pattern. Nullopt, with the
// error recorded, when that search fails.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> segnaposti(std::string_view testo,
                                                                           Raccolta& raccolta) {
  std::vector<std::pair<std::size_t, std::size_t>> trovati;
  for (std::size_t aperta = testo.find('['); aperta != std::string_view::npos;
       aperta = testo.find('[', aperta + 1)) {
    std::size_t pos = aperta + 1;
    while (pos < testo.size() &&
           (maiuscola_ascii(testo[pos]) || cifra_ascii(testo[pos]) || testo[pos] == '_'))
      ++pos;
    if (pos < testo.size() && static_cast<unsigned char>(testo[pos]) >= 0x80) {
      auto trovato = segnaposto_ancorato().cerca(testo, aperta);
      if (!trovato) {
        raccolta.incompleto(trovato.error());
        return std::nullopt;
      }
      if (*trovato) trovati.emplace_back((*trovato)->start(), (*trovato)->end());
      continue;
    }
    if (pos >= testo.size() || testo[pos] != ']') continue;
    const std::string_view interno = testo.substr(aperta + 1, pos - aperta - 1);
    const std::size_t ultimo_trattino = interno.rfind('_');
    if (interno.empty() || !maiuscola_ascii(interno[0]) || ultimo_trattino == std::string_view::npos ||
        ultimo_trattino == 0 || ultimo_trattino + 1 == interno.size() ||
        !std::all_of(interno.begin() + static_cast<std::ptrdiff_t>(ultimo_trattino) + 1, interno.end(),
                     cifra_ascii)) {
      continue;
    }
    trovati.emplace_back(aperta, pos + 1);
  }
  return trovati;
}

// The masked copy: each well-formed placeholder replaced by as many spaces as it has bytes; none
// (the text is read as it is) when the text holds no placeholder.
std::optional<std::string> mascherato(std::string_view testo, Raccolta& raccolta) {
  const std::vector<std::pair<std::size_t, std::size_t>> trovati =
      segnaposti(testo, raccolta).value_or(std::vector<std::pair<std::size_t, std::size_t>>{});
  if (trovati.empty()) return std::nullopt;
  std::string copia(testo);
  for (const auto& [inizio, fine] : trovati) {
    std::fill(copia.begin() + static_cast<std::ptrdiff_t>(inizio),
              copia.begin() + static_cast<std::ptrdiff_t>(fine), ' ');
  }
  return copia;
}

// A class of bytes, one flag per byte.
using Classe = std::array<bool, 256>;

constexpr Classe classe_di(bool (*di)(char)) {
  Classe classe{};
  for (int b = 0; b < 256; ++b) classe[static_cast<std::size_t>(b)] = di(static_cast<char>(b));
  return classe;
}

// The matches of `p` as Pattern::tutte gives them (none, with the error recorded, when a search
// fails), for a pattern whose every match is a run of at least `minimo` bytes of `classe`: a match
// at or after a place lies in a run that long, so the search starts only where one does, and the
// text between them is not searched at all.
std::vector<Match> tutte_nelle_serie(const Pattern& p, std::string_view testo, std::size_t minimo,
                                     const Classe& classe, Raccolta& raccolta) {
  const auto di = [&](std::size_t pos) { return classe[static_cast<unsigned char>(testo[pos])]; };
  // The last long run found, [inizio_lunga, fine_lunga): a run can hold many matches, and the
  // places after them are looked up there instead of walking the run again from its start.
  std::size_t inizio_lunga = 0;
  std::size_t fine_lunga = 0;
  const auto fine_della_serie = [&](std::size_t pos) {
    while (pos < testo.size() && di(pos)) ++pos;
    return pos;
  };
  // The first place at or after `pos` inside a run of `minimo` bytes or more, or npos.
  const auto in_serie_lunga = [&](std::size_t pos) {
    if (inizio_lunga <= pos && pos < fine_lunga) return pos;
    if (pos < testo.size() && di(pos)) {
      std::size_t inizio = pos;
      while (inizio > 0 && di(inizio - 1)) --inizio;
      const std::size_t fine = fine_della_serie(pos);
      if (fine - inizio >= minimo) {
        inizio_lunga = inizio;
        fine_lunga = fine;
        return pos;
      }
      pos = fine;
    }
    // Here the byte at `pos` is outside the class, or begins a run. A run that long from `pos` on
    // holds the byte `minimo - 1` further: where that byte is outside the class, none begins up to it.
    while (pos + minimo <= testo.size()) {
      const std::size_t ultimo = pos + minimo - 1;
      if (!di(ultimo)) {
        pos = ultimo + 1;
        continue;
      }
      std::size_t inizio = ultimo;
      while (inizio > pos && di(inizio - 1)) --inizio;
      if (inizio == pos && di(pos)) {
        // No byte before `pos` is of the class here: the run begins at `pos`.
        inizio_lunga = pos;
        fine_lunga = fine_della_serie(ultimo);
        return pos;
      }
      pos = inizio;
    }
    return std::string_view::npos;
  };
  std::vector<Match> trovate;
  for (std::size_t da = in_serie_lunga(0); da != std::string_view::npos;) {
    auto trovata = p.cerca(testo, da);
    if (!trovata) {
      raccolta.incompleto(trovata.error());
      return {};
    }
    if (!*trovata) break;
    da = in_serie_lunga((*trovata)->end());
    trovate.push_back(std::move(**trovata));
  }
  return trovate;
}

constexpr bool di_token(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '_' || c == '-';
}
constexpr bool di_indirizzo_ip(char c) {
  return (c >= '0' && c <= '9') || c == '.';
}
constexpr bool di_cifre(char c) {
  return c >= '0' && c <= '9';
}
constexpr Classe TOKEN = classe_di(di_token);
constexpr Classe INDIRIZZO_IP = classe_di(di_indirizzo_ip);
constexpr Classe CIFRE = classe_di(di_cifre);

// The shortest matches: a vendor token (its shortest form, "xoxb-" and ten characters), a long
// token, an IPv4 address, a digit run.
constexpr std::size_t MINIMO_TOKEN_FORNITORE = 15;
constexpr std::size_t MINIMO_TOKEN_LUNGO = 32;
constexpr std::size_t MINIMO_IPV4 = 7;
constexpr std::size_t MINIMO_CIFRE = 8;

std::vector<ResidualFinding> token(std::string_view testo, Raccolta& raccolta) {
  std::vector<ResidualFinding> trovati;
  const auto trovato = [&trovati](std::string_view valore, const Match& m) {
    trovati.push_back({std::string(KIND_TOKEN), std::string(valore), {m.start(), m.end()}, Severita::Blocco});
  };
  for (const Match& m :
       tutte_nelle_serie(token_fornitore(), testo, MINIMO_TOKEN_FORNITORE, TOKEN, raccolta)) {
    trovato(testo.substr(m.start(), m.end() - m.start()), m);
  }
  constexpr std::size_t FINESTRA = 40;
  for (const Match& m : tutte_nelle_serie(token_lungo(), testo, MINIMO_TOKEN_LUNGO, TOKEN, raccolta)) {
    const std::string_view valore = testo.substr(m.start(), m.end() - m.start());
    if (raccolta.trova(token_fornitore(), valore)) continue;
    const std::size_t inizio =
        utf8::confine_precedente(testo, m.start() > FINESTRA ? m.start() - FINESTRA : 0);
    if (raccolta.trova(parola_chiave(), testo.substr(inizio, m.start() - inizio))) {
      trovato(valore, m);
    }
  }
  return trovati;
}

// Every word of the run is one character long: a letter used as a symbol (the α of a formula, the
// µ or Ω of a unit), not a name.
bool solo_simboli(std::string_view serie) {
  std::size_t parola = 0;
  for (std::size_t pos = 0; pos < serie.size();) {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(serie, pos, &lunghezza);
    pos += lunghezza;
    parola = c == U' ' || c == U'\t' ? 0 : parola + 1;
    if (parola >= 2) return false;
  }
  return true;
}

// The runs of another script, left to right, each search resuming after the last run. A
// well-formed placeholder holds ASCII letters only, so the runs are looked for in the text itself;
// a run is tried only where a character from U+0370 up stands.
void altre_scritture(std::string_view testo, Raccolta& raccolta) {
  for (std::size_t pos = utf8::fine_ascii(testo, 0); pos < testo.size();) {
    std::size_t lunghezza = 0;
    if (utf8::decodifica(testo, pos, &lunghezza) < PRIMA_DI_UN_ALTRA_SCRITTURA) {
      pos = utf8::fine_ascii(testo, pos + lunghezza);
      continue;
    }
    auto trovata = altra_scrittura().cerca(testo, pos);
    if (!trovata) {
      raccolta.incompleto(trovata.error());
      return;
    }
    if (!*trovata) {
      pos = utf8::fine_ascii(testo, pos + lunghezza);
      continue;
    }
    const Match& m = **trovata;
    const std::string_view serie = testo.substr(m.start(), m.end() - m.start());
    if (!solo_simboli(serie)) {
      raccolta.aggiungi(KIND_ALTRA_SCRITTURA, std::string(serie), m.start(), m.end(), Severita::Avviso);
    }
    pos = utf8::fine_ascii(testo, m.end());
  }
}

}  // namespace

std::string_view nome_severita(Severita severita) {
  switch (severita) {
    case Severita::Nessuna:
      return "Basso";
    case Severita::Avviso:
      return "Medio";
    case Severita::Blocco:
      break;
  }
  return "Alto";
}

void LeakScanResult::aggiungi(ResidualFinding finding) {
  max_severity_ = std::max(max_severity_, finding.severity);
  findings_.push_back(std::move(finding));
}

void LeakScanResult::blocca(std::size_t indice) {
  if (indice >= findings_.size()) {
    std::fputs("leak_scanner: blocca oltre i ritrovamenti registrati\n", stderr);
    std::abort();
  }
  findings_[indice].severity = Severita::Blocco;
  max_severity_ = Severita::Blocco;
}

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
    // The next bracket; find_first_of would search the set once per byte.
    std::size_t k = i + 1;
    while (k < testo.size() && testo[k] != '[' && testo[k] != ']') ++k;
    if (k < testo.size() && testo[k] == ']') {
      const std::string_view interno = testo.substr(i + 1, k - i - 1);
      if (!forma_di_etichetta(interno)) riporta(testo.substr(i, k - i + 1));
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
  Raccolta raccolta(risultato);

  const std::optional<std::string> copia = mascherato(testo, raccolta);
  if (auto entita = motore(copia ? std::string_view(*copia) : testo)) {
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

  for (const Match& m : tutte_nelle_serie(ipv4(), testo, MINIMO_IPV4, INDIRIZZO_IP, raccolta)) {
    const std::string_view indirizzo = testo.substr(m.start(), m.end() - m.start());
    if (parti_ipv4_valide(indirizzo)) {
      raccolta.aggiungi(KIND_IP, std::string(indirizzo), m.start(), m.end(), Severita::Avviso);
    }
  }

  std::vector<std::pair<std::size_t, std::size_t>> segreti;
  for (const ResidualFinding& f : risultato.findings()) {
    if (f.kind == KIND_TOKEN) segreti.push_back(f.span);
  }
  const Coperture coperture(std::move(segreti));
  for (ResidualFinding& f : token(testo, raccolta)) {
    if (!coperture.sovrapposto(f.span)) risultato.aggiungi(std::move(f));
  }

  for (const Match& m : tutte_nelle_serie(cifre(), testo, MINIMO_CIFRE, CIFRE, raccolta)) {
    raccolta.aggiungi(KIND_CIFRE, std::string(testo.substr(m.start(), m.end() - m.start())), m.start(),
                      m.end(), Severita::Avviso);
  }

  for (std::string& alterato : find_malformed_placeholders(testo)) {
    raccolta.aggiungi(KIND_SEGNAPOSTO, std::move(alterato), 0, 0, Severita::Avviso);
  }

  altre_scritture(testo, raccolta);

  if (raccolta.errore()) raccolta.aggiungi(KIND_INCOMPLETO, *raccolta.errore(), 0, 0, Severita::Blocco);
  return risultato;
}

LeakScanResult scan_before_export(std::string_view testo) {
  return scan_before_export(testo,
                            [](std::string_view copia) { return detection::scan_deterministic(copia); });
}

}  // namespace mirvessa::leak_scanner
