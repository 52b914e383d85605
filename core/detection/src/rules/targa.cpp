#include "rules/targa.h"

#include <algorithm>
#include <array>
#include <expected>
#include <vector>

#include "detection/rules/contesto.h"
#include "rules/prefiltro.h"
#include "rules/ricerca_ancorata.h"
#include "rules/spazi_occupati.h"

namespace mirvessa::detection::rules::targa {

namespace {

constexpr std::array<std::string_view, 9> ETICHETTE_BRITANNICHE = {
    "registration", "reg no",        "reg. no",       "reg.",  "vrm",
    "number plate", "licence plate", "license plate", "plate",
};

constexpr std::array<std::string_view, 11> ETICHETTE_ESTERE = {
    "plate", "number plate", "licence plate",   "license plate", "registration", "reg. no",
    "targa", "kennzeichen",  "immatriculation", "matrícula",     "matricula",
};

// Italian plates leave out I, O, Q and U.
constexpr std::string_view LETTERE_TARGA = "[ABCDEFGHJKLMNPRSTVWXYZ]";

constexpr std::string_view SORGENTE_BRITANNICA = R"(\b[A-Z]{2}\d{2}[ \x{a0}]?[A-Z]{3}\b)";
constexpr std::string_view SORGENTE_ESTERA =
    R"(\b[A-Z]{1,3}[ \x{a0}\-]?(?:[A-Z]{1,2}[ \x{a0}\-]?)?\d{1,6}(?:[ \x{a0}\-]?[A-Z]{1,3})?\b)";
// The farthest a foreign plate's first digit stands from its start, in bytes: three capitals, a
// separator (U+00A0 takes two), two capitals, a separator.
constexpr std::size_t CIFRA_ESTERA_PIU_LONTANA = 3 + 2 + 2 + 2;

constexpr std::size_t FINESTRA_BRITANNICA = 30;
constexpr std::size_t FINESTRA_ESTERA = 20;

const pattern::Pattern& targa_italiana() {
  static const pattern::Pattern TARGA = pattern::Pattern::fisso(sorgente_targa());
  return TARGA;
}

const pattern::Pattern& targa_italiana_ancorata() {
  static const pattern::Pattern TARGA_ANCORATA = ancorata::ancora(sorgente_targa());
  return TARGA_ANCORATA;
}

const pattern::Pattern& targa_britannica() {
  static const pattern::Pattern TARGA_BRITANNICA = pattern::Pattern::fisso(SORGENTE_BRITANNICA);
  return TARGA_BRITANNICA;
}

const pattern::Pattern& targa_britannica_ancorata() {
  static const pattern::Pattern TARGA_BRITANNICA_ANCORATA = ancorata::ancora(SORGENTE_BRITANNICA);
  return TARGA_BRITANNICA_ANCORATA;
}

const pattern::Pattern& targa_estera() {
  static const pattern::Pattern TARGA_ESTERA = pattern::Pattern::fisso(SORGENTE_ESTERA);
  return TARGA_ESTERA;
}

const pattern::Pattern& targa_estera_ancorata() {
  static const pattern::Pattern TARGA_ESTERA_ANCORATA = ancorata::ancora(SORGENTE_ESTERA);
  return TARGA_ESTERA_ANCORATA;
}

bool maiuscola_ascii(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z';
}

// What may stand between the start of a foreign plate and its first digit: capitals, the
// separators, and the two bytes of U+00A0.
bool prima_delle_cifre(unsigned char byte) {
  return maiuscola_ascii(byte) || byte == ' ' || byte == '-' || byte == 0xC2 || byte == 0xA0;
}

}  // namespace

std::span<const std::string_view> etichette_britanniche() {
  return ETICHETTE_BRITANNICHE;
}
std::span<const std::string_view> etichette_estere() {
  return ETICHETTE_ESTERE;
}

std::string sorgente_targa_britannica() {
  return std::string(SORGENTE_BRITANNICA);
}

std::string sorgente_targa_estera() {
  return std::string(SORGENTE_ESTERA);
}

std::size_t prossima_targa_estera(std::string_view testo, std::size_t da) {
  // Every other decimal digit is U+0660 or beyond: its first byte is 0xD9 or more.
  constexpr unsigned char PRIMO_DI_ALTRA_CIFRA = 0xD9;
  const auto byte = [&](std::size_t pos) { return static_cast<unsigned char>(testo[pos]); };
  std::size_t dopo = da + 1;  // a first digit stands after the plate's first capital
  for (std::size_t cifra = ancorata::prossima_cifra_o_da(testo, dopo, PRIMO_DI_ALTRA_CIFRA);
       cifra < testo.size(); cifra = ancorata::prossima_cifra_o_da(testo, dopo, PRIMO_DI_ALTRA_CIFRA)) {
    // A digit right after an ASCII digit is no plate's first one.
    dopo = cifra + 1;
    while (dopo < testo.size() && ancorata::cifra_ascii(byte(dopo))) ++dopo;
    const std::size_t limite =
        std::max(da, cifra >= CIFRA_ESTERA_PIU_LONTANA ? cifra - CIFRA_ESTERA_PIU_LONTANA : 0);
    std::size_t inizio = cifra;
    while (inizio > limite && prima_delle_cifre(byte(inizio - 1))) --inizio;
    for (; inizio < cifra; ++inizio) {
      if (maiuscola_ascii(byte(inizio)) && ancorata::puo_iniziare_parola(testo, inizio)) return inizio;
    }
  }
  return std::string_view::npos;
}

std::string sorgente_targa() {
  const std::string lettere(LETTERE_TARGA);
  return R"((?i)\b)" + lettere + R"({2}[ \x{a0}\-]?\d{3}[ \x{a0}\-]?)" + lettere + R"({2}\b)";
}

RisultatoCompatto find_targa_compatte(std::string_view testo) {
  // The anchored patterns are compiled only for a text whose words leave the free ones a chance:
  // `tutte_dove` would find nothing in the others, and most texts hold no plate.
  using Ricerca = std::expected<std::vector<pattern::Match>, pattern::PatternError>;
  const auto possibile = [&](const pattern::Pattern& libera) {
    return prefiltro::prefiltro_di(libera).puo_combaciare(*prefiltro::indice_di(testo));
  };
  const std::vector<std::size_t> sigle = ancorata::posti_di_sigla(testo);
  auto italiane = possibile(targa_italiana())
                      ? ancorata::tutte_dove(targa_italiana(), targa_italiana_ancorata(), testo,
                                             ancorata::dai_posti(sigle))
                      : Ricerca{};
  if (!italiane) return std::unexpected(std::move(italiane.error()));
  SpaziOccupati occupati;
  for (const pattern::Match& m : *italiane) occupati.prendi(m.start(), m.end());

  // A British plate is a code as `posti_di_sigla` gives them: two capitals, then a digit.
  auto forma_britannica = possibile(targa_britannica())
                              ? ancorata::tutte_dove(targa_britannica(), targa_britannica_ancorata(), testo,
                                                     ancorata::dai_posti(sigle))
                              : Ricerca{};
  if (!forma_britannica) return std::unexpected(std::move(forma_britannica.error()));
  std::vector<pattern::Match> britanniche;
  for (pattern::Match& m : *forma_britannica) {
    if (!occupati.libero(m.start(), m.end())) continue;
    if (contesto::annunciato_come(testo, m.start(), FINESTRA_BRITANNICA, ETICHETTE_BRITANNICHE)) {
      britanniche.push_back(std::move(m));
    }
  }
  // British matches never overlap an Italian one, nor each other.
  for (const pattern::Match& m : britanniche) occupati.prendi(m.start(), m.end());

  auto forma_estera =
      possibile(targa_estera())
          ? ancorata::tutte_dove(targa_estera(), targa_estera_ancorata(), testo, prossima_targa_estera)
          : Ricerca{};
  if (!forma_estera) return std::unexpected(std::move(forma_estera.error()));
  std::vector<pattern::Match> estere;
  for (pattern::Match& m : *forma_estera) {
    if (!occupati.libero(m.start(), m.end())) continue;
    const std::string_view candidata = testo.substr(m.start(), m.end() - m.start());
    if (cifre_ascii(candidata).empty()) continue;
    if (contesto::annunciato_come(testo, m.start(), FINESTRA_ESTERA, ETICHETTE_ESTERE)) {
      estere.push_back(std::move(m));
    }
  }

  Compatte trovate;
  for (const std::vector<pattern::Match>* lista : {&*italiane, &britanniche, &estere}) {
    for (const pattern::Match& m : *lista) {
      trovate.aggiungi_senza_segnaposto(m.start(), m.end(), "targa", trovate.size(), EntityCategory::Targa,
                                        ConfidenceLevel::High, false);
    }
  }
  return trovate;
}

RisultatoRegola find_targa(std::string_view testo) {
  RisultatoCompatto trovate = find_targa_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

}  // namespace mirvessa::detection::rules::targa
