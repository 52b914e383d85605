#include "rules/telefono.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "detection/rules/contesto.h"
#include "rules/prefiltro.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::telefono {

namespace {

constexpr std::array<std::string_view, 29> ETICHETTE_NON_TELEFONO{
    "prot",     "pratica", "ordine",    "order",  "fattura", "invoice", "codice", "cod.",
    "rif",      "ref",     "matricola", "conto",  "account", "ticket",  "id",     "#",
    "€",        "eur",     "importo",   "totale", "n.",      "n°",      "nr",     "repertorio",
    "raccolta", "lotto",   "seriale",   "serial", "badge",
};

constexpr std::array<std::string_view, 9> ABBREVIAZIONI_TELEFONO{
    "t.", "m.", "ph.", "mob.", "uff.", "cup", "prenotazione", "prenotazioni", "info",
};

constexpr std::size_t FINESTRA_ETICHETTA = 25;

const pattern::Pattern& telefono_regex() {
  // Every match starts with "(", "+" or a digit (ASCII, or from U+0660, the first other decimal
  // digit, up); the look-ahead gives PCRE2 a start-byte table.
  static const pattern::Pattern TELEFONO_REGEX = pattern::Pattern::fisso(
      R"((?=[(+0-9\x{660}-\x{10FFFF}])(?:\(\+ ?39\)[^\S\r\n]?|\+ ?39(?:[^\S\r\n]|[./-])?)?(?:\(\d{2,5}\)|\d{2,5})(?:(?:[^\S\r\n]|[./-]){0,3}\d{2,8}){1,3})");
  return TELEFONO_REGEX;
}

const pattern::Pattern& telefono_estero() {
  static const pattern::Pattern TELEFONO_ESTERO = pattern::Pattern::fisso(
      R"((?:\+|\b00)[^\S\r\n]?[1-9]\d{0,2}(?:(?:[^\S\r\n]|[./-]){1,2}(?:\(\d{1,5}\)|\d{1,8})){2,6}\b|\+[1-9]\d{7,14}\b)");
  return TELEFONO_ESTERO;
}

const pattern::Pattern& telefono_nordamericano() {
  static const pattern::Pattern TELEFONO_NORDAMERICANO =
      pattern::Pattern::fisso(R"(\([2-9]\d{2}\)[^\S\r\n]?\d{3}[-. ]\d{4}\b)");
  return TELEFONO_NORDAMERICANO;
}

const pattern::Pattern& telefono_cifra_per_cifra() {
  static const pattern::Pattern TELEFONO_CIFRA_PER_CIFRA =
      pattern::Pattern::fisso(R"(\b[03](?:[ \t.\-]\d){8,10}\b)");
  return TELEFONO_CIFRA_PER_CIFRA;
}

bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}

std::size_t gruppi_di_cifre(std::string_view testo) {
  std::size_t gruppi = 0;
  for (std::size_t i = 0; i < testo.size(); ++i) {
    if (cifra_ascii(testo[i]) && (i == 0 || !cifra_ascii(testo[i - 1]))) ++gruppi;
  }
  return gruppi;
}

bool alfanumerico(char32_t c) {
  return unicode::alfabetico(c) || unicode::numerico(c);
}

// The findings so far and their spans; every pass after the first skips what overlaps them. The
// matches of one pass never overlap each other (and none is empty), so a candidate is checked
// against the spans of the earlier passes only: those are kept sorted, and one pass's candidates
// come in text order, so a cursor that only moves forward finds the neighbour of each. A tree of
// all spans would cost a lookup with a cache miss per level for every candidate of a long text.
class Trovate {
 public:
  bool sovrappone(const pattern::Match& m) {
    while (cursore_ < presi_.size() && presi_[cursore_].second <= m.start()) ++cursore_;
    // Spans before the cursor end before the candidate starts; the ones after it start after
    // this one does, and they are disjoint and sorted, so only this one can overlap.
    return cursore_ < presi_.size() && presi_[cursore_].first < m.end();
  }
  void aggiungi(std::string_view testo, const pattern::Match& m) {
    nuovi_.emplace_back(m.start(), m.end());
    entita_.push_back(nuova_regola(testo, m.start(), m.end(), "tel", entita_.size(), EntityCategory::Telefono,
                                   ConfidenceLevel::High, false));
  }
  // Ends a pass: its spans join the sorted ones.
  void fine_del_passo() {
    const auto meta = static_cast<std::ptrdiff_t>(presi_.size());
    presi_.insert(presi_.end(), nuovi_.begin(), nuovi_.end());
    std::inplace_merge(presi_.begin(), presi_.begin() + meta, presi_.end());
    nuovi_.clear();
    cursore_ = 0;
  }
  std::vector<DetectedEntity> entita() && { return std::move(entita_); }

 private:
  std::vector<DetectedEntity> entita_;
  std::vector<std::pair<std::size_t, std::size_t>> presi_;  // earlier passes, sorted, disjoint
  std::vector<std::pair<std::size_t, std::size_t>> nuovi_;  // this pass, in text order
  std::size_t cursore_ = 0;
};

// The digits of the number without the country code 39, when the text shows one.
std::string cifre_nazionali(std::string cifre, bool prefisso_esplicito) {
  if (cifre.starts_with("0039")) return cifre.substr(4);
  if (cifre.starts_with("39") && (prefisso_esplicito || cifre.size() - 2 >= 9)) return cifre.substr(2);
  return cifre;
}

bool accetta_italiano(std::string_view testo, const pattern::Match& m) {
  const std::string_view candidato = testo.substr(m.start(), m.end() - m.start());
  const std::string cifre = cifre_ascii(candidato);
  if (cifre.size() < 6 || cifre.size() > 14) return false;
  const bool prefisso_esplicito = candidato.starts_with("+") || candidato.starts_with("(+");
  const std::string nazionali = cifre_nazionali(cifre, prefisso_esplicito);
  if (nazionali.size() < 6 || nazionali.size() > 11) return false;
  if (nazionali[0] != '3' && nazionali[0] != '0') return false;

  if (contesto::sembra_un_telefono(testo, m.start(), candidato)) return true;

  const bool cellulare = nazionali.size() == 10 && nazionali[0] == '3' && nazionali[1] >= '1';
  const bool fisso_in_gruppi =
      nazionali.size() == 11 && nazionali.starts_with("07") && gruppi_di_cifre(candidato) >= 2;
  const auto abbreviazione = [&] {
    return contesto::annunciato_come(testo, m.start(), FINESTRA_ETICHETTA, ABBREVIAZIONI_TELEFONO);
  };
  if (!cellulare && !fisso_in_gruppi) return abbreviazione();

  const bool incollato_prima =
      m.start() > 0 && alfanumerico(utf8::decodifica(testo, utf8::arretra(testo, m.start())));
  const bool incollato_dopo = m.end() < testo.size() && alfanumerico(utf8::decodifica(testo, m.end()));
  if (incollato_prima || incollato_dopo) return abbreviazione();
  if (contesto::annunciato_come(testo, m.start(), FINESTRA_ETICHETTA, ETICHETTE_NON_TELEFONO)) {
    return abbreviazione();
  }
  return true;
}

bool accetta_estero(std::string_view testo, const pattern::Match& m) {
  const std::string_view candidato = testo.substr(m.start(), m.end() - m.start());
  std::size_t cifre = cifre_ascii(candidato).size();
  if (!candidato.starts_with("+")) cifre = cifre >= 2 ? cifre - 2 : 0;
  if (cifre < 8 || cifre > 15) return false;
  const bool separato = candidato.find_first_of(" \t(-/") != std::string_view::npos ||
                        candidato.find("\u00a0") != std::string_view::npos;
  // Groups joined only by dots read like a version, an address or an amount.
  if (!separato && candidato.find('.') != std::string_view::npos) return false;
  return contesto::sembra_un_telefono(testo, m.start(), candidato);
}

}  // namespace

std::span<const std::string_view> etichette_non_telefono() {
  return ETICHETTE_NON_TELEFONO;
}
std::span<const std::string_view> abbreviazioni_telefono() {
  return ABBREVIAZIONI_TELEFONO;
}

RisultatoRegola find_telefono_italiano(std::string_view testo) {
  Trovate trovate;

  auto italiani = prefiltro::tutte_filtrate(telefono_regex(), testo);
  if (!italiani) return std::unexpected(std::move(italiani.error()));
  for (const pattern::Match& m : *italiani) {
    if (accetta_italiano(testo, m)) trovate.aggiungi(testo, m);
  }
  trovate.fine_del_passo();

  auto esteri = prefiltro::tutte_filtrate(telefono_estero(), testo);
  if (!esteri) return std::unexpected(std::move(esteri.error()));
  for (const pattern::Match& m : *esteri) {
    if (m.start() == m.end() || trovate.sovrappone(m)) continue;
    if (accetta_estero(testo, m)) trovate.aggiungi(testo, m);
  }
  trovate.fine_del_passo();

  auto dettati = prefiltro::tutte_filtrate(telefono_cifra_per_cifra(), testo);
  if (!dettati) return std::unexpected(std::move(dettati.error()));
  for (const pattern::Match& m : *dettati) {
    if (m.start() == m.end() || trovate.sovrappone(m)) continue;
    const std::string_view candidato = testo.substr(m.start(), m.end() - m.start());
    const std::size_t cifre = cifre_ascii(candidato).size();
    if (cifre < 9 || cifre > 11) continue;
    if (contesto::sembra_un_telefono(testo, m.start(), candidato)) trovate.aggiungi(testo, m);
  }
  trovate.fine_del_passo();

  auto nordamericani = prefiltro::tutte_filtrate(telefono_nordamericano(), testo);
  if (!nordamericani) return std::unexpected(std::move(nordamericani.error()));
  for (const pattern::Match& m : *nordamericani) {
    if (!trovate.sovrappone(m)) trovate.aggiungi(testo, m);
  }
  return std::move(trovate).entita();
}

}  // namespace mirvessa::detection::rules::telefono
