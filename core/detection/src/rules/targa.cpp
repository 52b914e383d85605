#include "rules/targa.h"

#include <array>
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
  static const pattern::Pattern TARGA_BRITANNICA =
      pattern::Pattern::fisso(R"(\b[A-Z]{2}\d{2}[ \x{a0}]?[A-Z]{3}\b)");
  return TARGA_BRITANNICA;
}

const pattern::Pattern& targa_estera() {
  static const pattern::Pattern TARGA_ESTERA = pattern::Pattern::fisso(
      R"(\b[A-Z]{1,3}[ \x{a0}\-]?(?:[A-Z]{1,2}[ \x{a0}\-]?)?\d{1,6}(?:[ \x{a0}\-]?[A-Z]{1,3})?\b)");
  return TARGA_ESTERA;
}

}  // namespace

std::span<const std::string_view> etichette_britanniche() {
  return ETICHETTE_BRITANNICHE;
}
std::span<const std::string_view> etichette_estere() {
  return ETICHETTE_ESTERE;
}

std::string sorgente_targa() {
  const std::string lettere(LETTERE_TARGA);
  return R"((?i)\b)" + lettere + R"({2}[ \x{a0}\-]?\d{3}[ \x{a0}\-]?)" + lettere + R"({2}\b)";
}

RisultatoRegola find_targa(std::string_view testo) {
  const std::vector<std::size_t> sigle = ancorata::posti_di_sigla(testo);
  auto italiane =
      ancorata::tutte_dove(targa_italiana(), targa_italiana_ancorata(), testo, ancorata::dai_posti(sigle));
  if (!italiane) return std::unexpected(std::move(italiane.error()));
  SpaziOccupati occupati;
  for (const pattern::Match& m : *italiane) occupati.prendi(m.start(), m.end());

  auto forma_britannica = prefiltro::tutte_filtrate(targa_britannica(), testo);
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

  auto forma_estera = prefiltro::tutte_filtrate(targa_estera(), testo);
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

  std::vector<DetectedEntity> trovate;
  for (const std::vector<pattern::Match>* lista : {&*italiane, &britanniche, &estere}) {
    for (const pattern::Match& m : *lista) {
      DetectedEntity e = nuova_regola(testo, m.start(), m.end(), "targa", trovate.size(),
                                      EntityCategory::Targa, ConfidenceLevel::High, false);
      e.placeholder.reset();
      trovate.push_back(std::move(e));
    }
  }
  return trovate;
}

}  // namespace mirvessa::detection::rules::targa
