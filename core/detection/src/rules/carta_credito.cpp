#include "rules/carta_credito.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "detection/rules/contesto.h"
#include "prefiltro/prefiltro.h"
#include "rules/cap.h"

namespace mirvessa::detection::rules::carta_credito {

namespace {

constexpr std::array<std::string_view, 11> PAROLE_CARTA{
    "carta",   "card", "visa",     "mastercard", "amex",      "american express",
    "maestro", "pan",  "postepay", "bancomat",   "prepagata",
};

constexpr std::size_t FINESTRA_PAROLA_CARTA = 40;
constexpr std::size_t CIFRE_MINIME = 13;
constexpr std::size_t CIFRE_MASSIME = 19;

// Every match starts with \d: ASCII digits, or a character from U+0660 (the first other decimal
// digit) up. Narrower than PRIMA_UNA_CIFRA, so accented letters are not tried.
constexpr std::string_view CIFRA_IN_TESTA = R"((?=[0-9\x{660}-\x{10FFFF}]))";

const pattern::Pattern& carta_a_gruppi_liberi() {
  static const pattern::Pattern CARTA_A_GRUPPI_LIBERI =
      pattern::Pattern::fisso(std::string(CIFRA_IN_TESTA) + R"(\b\d{2,6}(?:[ \t\-]{1,3}\d{1,6}){2,8}\b)");
  return CARTA_A_GRUPPI_LIBERI;
}

const pattern::Pattern& carta_a_gruppi() {
  static const pattern::Pattern CARTA_A_GRUPPI =
      pattern::Pattern::fisso(std::string(CIFRA_IN_TESTA) +
                              R"(\b(?:\d{4}[ \-]\d{4}[ \-]\d{4}[ \-]\d{1,7}|\d{4}[ \-]\d{6}[ \-]\d{5})\b)");
  return CARTA_A_GRUPPI;
}

const pattern::Pattern& carta_credito_regex() {
  static const pattern::Pattern CARTA_CREDITO_REGEX =
      pattern::Pattern::fisso(std::string(CIFRA_IN_TESTA) + R"(\b\d{13,19}\b)");
  return CARTA_CREDITO_REGEX;
}

bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}

// The patterns tried at one position only, for `cap::tutte_dalle_cifre`.
const pattern::Pattern& ancorato(const pattern::Pattern& p) {
  static const pattern::Pattern LIBERI =
      pattern::Pattern::fisso(fmt::format(R"(\G(?:{}))", carta_a_gruppi_liberi().sorgente()));
  static const pattern::Pattern GRUPPI =
      pattern::Pattern::fisso(fmt::format(R"(\G(?:{}))", carta_a_gruppi().sorgente()));
  static const pattern::Pattern SEQUENZE =
      pattern::Pattern::fisso(fmt::format(R"(\G(?:{}))", carta_credito_regex().sorgente()));
  if (&p == &carta_a_gruppi_liberi()) return LIBERI;
  if (&p == &carta_a_gruppi()) return GRUPPI;
  return SEQUENZE;
}

// Where an ASCII run of digits can start a match: each pattern opens with a group of digits that
// the run must fill, followed by a separator or by the end of the number.
bool separatore_libero(char c) {
  return c == ' ' || c == '\t' || c == '-';
}
bool apre_gruppi_liberi(std::string_view testo, const cap::SerieDiCifre& serie) {
  const std::size_t cifre = serie.fine - serie.inizio;
  return cifre >= 2 && cifre <= 6 && serie.fine < testo.size() && separatore_libero(testo[serie.fine]);
}
bool apre_gruppi(std::string_view testo, const cap::SerieDiCifre& serie) {
  return serie.fine - serie.inizio == 4 && serie.fine < testo.size() &&
         (testo[serie.fine] == ' ' || testo[serie.fine] == '-');
}
bool e_sequenza(std::string_view, const cap::SerieDiCifre& serie) {
  const std::size_t cifre = serie.fine - serie.inizio;
  return cifre >= CIFRE_MINIME && cifre <= CIFRE_MASSIME && !serie.parola_dopo;
}

// The first `quante` characters as a number, when they are all ASCII digits.
std::optional<int> inizio_numerico(std::string_view cifre, std::size_t quante) {
  if (cifre.size() < quante) return std::nullopt;
  int valore = 0;
  for (const char c : cifre.substr(0, quante)) {
    if (!cifra_ascii(c)) return std::nullopt;
    valore = valore * 10 + (c - '0');
  }
  return valore;
}

bool tra(std::optional<int> valore, int da, int a) {
  return valore && *valore >= da && *valore <= a;
}

bool numero_di_carta(std::string_view cifre) {
  return cifre.size() >= CIFRE_MINIME && cifre.size() <= CIFRE_MASSIME && prefisso_di_circuito(cifre) &&
         validate_luhn(cifre);
}

void aggiungi(Compatte& trovate, std::size_t inizio, std::size_t fine, bool validato) {
  trovate.aggiungi(inizio, fine, "cc", trovate.size(), EntityCategory::CartaCredito, ConfidenceLevel::High,
                   validato);
}

// Free grouping: the match may carry an expiry date or a security code after the number, so the
// longest run of leading groups that makes a card number is taken.
void gruppi_liberi(std::string_view testo, const pattern::Match& m, Compatte& trovate) {
  struct Gruppo {
    std::size_t fine;
    std::size_t cifre;  // digits from the match start to the end of this group
  };
  std::vector<Gruppo> gruppi;
  std::size_t cifre = 0;
  for (std::size_t pos = m.start(); pos < m.end(); ++pos) {
    if (!cifra_ascii(testo[pos])) continue;
    ++cifre;
    if (pos + 1 == m.end() || !cifra_ascii(testo[pos + 1])) gruppi.push_back({pos + 1, cifre});
  }
  for (std::size_t k = gruppi.size(); k >= 3; --k) {
    const std::size_t fine = gruppi[k - 1].fine;
    if (numero_di_carta(cifre_ascii(testo.substr(m.start(), fine - m.start())))) {
      aggiungi(trovate, m.start(), fine, true);
      return;
    }
  }
}

}  // namespace

std::span<const std::string_view> parole_carta() {
  return PAROLE_CARTA;
}

bool prefisso_di_circuito(std::string_view cifre) {
  const std::optional<int> uno = inizio_numerico(cifre, 1);
  const std::optional<int> due = inizio_numerico(cifre, 2);
  const std::optional<int> tre = inizio_numerico(cifre, 3);
  const std::optional<int> quattro = inizio_numerico(cifre, 4);
  const auto quattro_tra = [&](std::initializer_list<int> valori) {
    if (!quattro) return false;
    for (const int v : valori) {
      if (*quattro == v) return true;
    }
    return false;
  };
  // Visa
  if (uno == 4) return true;
  // Mastercard
  if (tra(due, 51, 55) || tra(quattro, 2221, 2720)) return true;
  // American Express
  if (due == 34 || due == 37) return true;
  // Discover
  if (quattro == 6011 || due == 65 || tra(tre, 644, 649)) return true;
  // Maestro
  if (quattro_tra({6759, 6761, 6762, 6763, 5018, 5020, 5038, 6304})) return true;
  // JCB
  if (tra(quattro, 3528, 3589)) return true;
  // Diners Club
  if (due == 36 || due == 38 || tra(tre, 300, 305)) return true;
  return false;
}

bool validate_luhn(std::string_view testo) {
  int somma = 0;
  std::size_t posizione = 0;  // from the rightmost digit, 1-based
  for (auto it = testo.rbegin(); it != testo.rend(); ++it) {
    if (!cifra_ascii(*it)) continue;
    ++posizione;
    int cifra = *it - '0';
    if (posizione % 2 == 0) {
      cifra *= 2;
      if (cifra > 9) cifra -= 9;
    }
    somma += cifra;
  }
  return posizione > 0 && somma % 10 == 0;
}

RisultatoCompatto find_carta_credito_compatte(std::string_view testo) {
  Compatte trovate;
  // The three patterns are searched in one walk over the digit runs, each only when the words of
  // the text leave it a match.
  struct Forma {
    const pattern::Pattern& libero;
    bool (*prova)(std::string_view, const cap::SerieDiCifre&);
  };
  const Forma forme[] = {
      {carta_a_gruppi_liberi(), apre_gruppi_liberi},
      {carta_a_gruppi(), apre_gruppi},
      {carta_credito_regex(), e_sequenza},
  };
  std::vector<cap::RicercaDalleCifre> ricerche;
  std::vector<std::size_t> posto_della_forma;  // where each pattern's matches come in the walk's lists
  for (const Forma& forma : forme) {
    if (prefiltro::prefiltro_di(forma.libero).puo_combaciare(*prefiltro::indice_di(testo))) {
      posto_della_forma.push_back(ricerche.size());
      ricerche.push_back({ancorato(forma.libero), forma.prova});
    } else {
      posto_della_forma.push_back(SIZE_MAX);
    }
  }
  auto trovate_per_forma = cap::tutte_dalle_cifre(ricerche, testo);
  if (!trovate_per_forma) return std::unexpected(std::move(trovate_per_forma.error()));
  const std::vector<pattern::Match> nessuna;
  const auto della_forma = [&](std::size_t k) -> const std::vector<pattern::Match>& {
    return posto_della_forma[k] == SIZE_MAX ? nessuna : (*trovate_per_forma)[posto_della_forma[k]];
  };

  for (const pattern::Match& m : della_forma(0)) {
    if (!contesto::annunciato_come(testo, m.start(), FINESTRA_PAROLA_CARTA, PAROLE_CARTA)) continue;
    gruppi_liberi(testo, m, trovate);
  }

  for (const pattern::Match& m : della_forma(1)) {
    if (numero_di_carta(cifre_ascii(testo.substr(m.start(), m.end() - m.start())))) {
      aggiungi(trovate, m.start(), m.end(), true);
    }
  }

  for (const pattern::Match& m : della_forma(2)) {
    const std::size_t lunghezza = m.end() - m.start();
    if (lunghezza < CIFRE_MINIME || lunghezza > CIFRE_MASSIME) continue;
    aggiungi(trovate, m.start(), m.end(), validate_luhn(testo.substr(m.start(), lunghezza)));
  }
  return trovate;
}

RisultatoRegola find_carta_credito(std::string_view testo) {
  RisultatoCompatto trovate = find_carta_credito_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

}  // namespace mirvessa::detection::rules::carta_credito
