#include "rules/documento_identita.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "detection/rules/contesto.h"
#include "rules/intervalli.h"
#include "rules/prefiltro.h"
#include "rules/ricerca_ancorata.h"

namespace mirvessa::detection::rules::documento_identita {

namespace {

// A label counts only when it lies close to the number: in the last 34 characters of the
// comparison form of the 160 characters before it.
constexpr std::size_t PRIMA_DEL_NUMERO = 160;
constexpr std::size_t CODA_DEL_CONTESTO = 34;
// Window of `annunciato_come` for the shaped numbers that need a label.
constexpr std::size_t FINESTRA_ETICHETTA = 60;

constexpr std::array<EtichettaDocumento, 24> ETICHETTE_DOCUMENTO{{
    {"carta d'identita", EntityCategory::CartaIdentita},
    {"carta d'identità", EntityCategory::CartaIdentita},
    {"carta di identita", EntityCategory::CartaIdentita},
    {"carta di identità", EntityCategory::CartaIdentita},
    {"carta identita", EntityCategory::CartaIdentita},
    {"carta identità", EntityCategory::CartaIdentita},
    {"c.i.", EntityCategory::CartaIdentita},
    {"ci n", EntityCategory::CartaIdentita},
    {"ci ", EntityCategory::CartaIdentita},
    {"cie", EntityCategory::CartaIdentita},
    {"passaporto", EntityCategory::Passaporto},
    {"patente", EntityCategory::Patente},
    {"tessera sanitaria", EntityCategory::TesseraSanitaria},
    {"documento di identita", EntityCategory::CartaIdentita},
    {"documento d'identita", EntityCategory::CartaIdentita},
    {"documento", EntityCategory::CartaIdentita},
    {"doc.", EntityCategory::CartaIdentita},
    {"identity card", EntityCategory::CartaIdentita},
    {"id card", EntityCategory::CartaIdentita},
    {"passport", EntityCategory::Passaporto},
    {"driving licence", EntityCategory::Patente},
    {"driving license", EntityCategory::Patente},
    {"driver's license", EntityCategory::Patente},
    {"driver license", EntityCategory::Patente},
}};

constexpr std::array<std::string_view, 5> ETICHETTE_NI{
    "national insurance", "ni no", "ni number", "nino", "n.i.",
};
constexpr std::array<std::string_view, 5> ETICHETTE_SSN{
    "ssn", "social security", "ss#", "soc. sec", "ss no",
};
constexpr std::array<std::string_view, 5> ETICHETTE_PASSAPORTO{
    "passaporto", "passport", "passeport", "reisepass", "pasaporte",
};
constexpr std::array<std::string_view, 7> ETICHETTE_SOGGIORNO{
    "permesso di soggiorno",
    "carta di soggiorno",
    "titolo di soggiorno",
    "residence permit",
    "visto",
    "c.u.i",
    "codice unico di identificazione",
};

const pattern::Pattern& numero() {
  static const pattern::Pattern NUMERO =
      pattern::Pattern::fisso(R"((?i)\b(?:[A-Z]{2}[ \x{a0}\-]?\d{5,8}[A-Z]{0,2}|[A-Z]\d[A-Z]\d{6}[A-Z])\b)");
  return NUMERO;
}

const pattern::Pattern& ni_britannico() {
  static const pattern::Pattern NI_BRITANNICO =
      pattern::Pattern::fisso(R"((?i)\b[A-CEGHJ-PR-TW-Z]{2}(?:[ \x{a0}]?\d{2}){3}[ \x{a0}]?[A-D]\b)");
  return NI_BRITANNICO;
}

const pattern::Pattern& ssn_americano() {
  static const pattern::Pattern SSN_AMERICANO =
      pattern::Pattern::fisso(R"(\b(?:00[1-9]|0[1-9]\d|[1-578]\d{2}|6[0-57-9]\d|66[0-57-9])-\d{2}-\d{4}\b)");
  return SSN_AMERICANO;
}

const pattern::Pattern& patente_britannica() {
  static const pattern::Pattern PATENTE_BRITANNICA =
      pattern::Pattern::fisso(R"(\b[A-Z9]{5}\d{6}[A-Z9]{2}\d[A-Z]{2}\b)");
  return PATENTE_BRITANNICA;
}

const pattern::Pattern& lettera_e_cifre() {
  static const pattern::Pattern LETTERA_E_CIFRE = pattern::Pattern::fisso(R"(\b[A-Z]\d{7,8}\b)");
  return LETTERA_E_CIFRE;
}

const pattern::Pattern& riga_mrz() {
  static const pattern::Pattern RIGA_MRZ = pattern::Pattern::fisso(R"((?m)^[A-Z0-9<]{5,44}<<[A-Z0-9<]*$)");
  return RIGA_MRZ;
}

const pattern::Pattern& numero_ancorato() {
  static const pattern::Pattern NUMERO_ANCORATO = ancorata::ancora(numero().sorgente());
  return NUMERO_ANCORATO;
}

const pattern::Pattern& ni_britannico_ancorato() {
  static const pattern::Pattern NI_BRITANNICO_ANCORATO = ancorata::ancora(ni_britannico().sorgente());
  return NI_BRITANNICO_ANCORATO;
}

// The matches of a pattern: the letter-and-digit codes are tried only where such a code begins.
std::expected<std::vector<pattern::Match>, pattern::PatternError> candidati_di(
    const pattern::Pattern& p, std::string_view testo, const std::vector<std::size_t>& sigle) {
  if (&p == &ni_britannico()) {
    return ancorata::tutte_dove(p, ni_britannico_ancorato(), testo, ancorata::dai_posti(sigle));
  }
  return prefiltro::tutte_filtrate(p, testo);
}

// A number whose shape says enough, with the labels it needs before it (none: no label needed).
struct RegolaDiForma {
  const pattern::Pattern& (*pattern)();
  std::span<const std::string_view> etichette;
  EntityCategory categoria;
};

// Applied in this order: a number taken by one row is not taken again by a later one.
const std::array<RegolaDiForma, 6> REGOLE_DI_FORMA{{
    {ni_britannico, ETICHETTE_NI, EntityCategory::CodiceFiscale},
    {ssn_americano, ETICHETTE_SSN, EntityCategory::CodiceFiscale},
    {patente_britannica, {}, EntityCategory::Patente},
    {lettera_e_cifre, ETICHETTE_PASSAPORTO, EntityCategory::Passaporto},
    {lettera_e_cifre, ETICHETTE_SOGGIORNO, EntityCategory::CartaIdentita},
    {riga_mrz, {}, EntityCategory::CartaIdentita},
}};

void aggiungi(std::vector<DetectedEntity>& trovate, Occupati& occupati, std::string_view testo,
              const pattern::Match& m, EntityCategory categoria) {
  occupati.aggiungi(m.start(), m.end());
  DetectedEntity e = nuova_regola(testo, m.start(), m.end(), "doc_id", trovate.size(), categoria,
                                  ConfidenceLevel::High, false);
  e.placeholder.reset();
  trovate.push_back(std::move(e));
}

// The category of the first document label close before the number, if any.
std::optional<EntityCategory> categoria_annunciata(std::string_view testo, std::size_t inizio) {
  const std::string confronto = contesto::per_confronto(contesto::prima_di(testo, inizio, PRIMA_DEL_NUMERO));
  const std::string_view coda = contesto::prima_di(confronto, confronto.size(), CODA_DEL_CONTESTO);
  for (const EtichettaDocumento& riga : ETICHETTE_DOCUMENTO) {
    if (coda.find(riga.etichetta) != std::string_view::npos) return riga.categoria;
  }
  return std::nullopt;
}

}  // namespace

std::span<const EtichettaDocumento> etichette_documento() {
  return ETICHETTE_DOCUMENTO;
}

RisultatoRegola find_documento_identita(std::string_view testo) {
  std::vector<DetectedEntity> trovate;
  Occupati occupati;

  const std::vector<std::size_t> sigle = ancorata::posti_di_sigla(testo);
  auto numeri = ancorata::tutte_dove(numero(), numero_ancorato(), testo, ancorata::dai_posti(sigle));
  if (!numeri) return std::unexpected(std::move(numeri.error()));
  for (const pattern::Match& m : *numeri) {
    if (const std::optional<EntityCategory> categoria = categoria_annunciata(testo, m.start())) {
      aggiungi(trovate, occupati, testo, m, *categoria);
    }
  }

  for (const RegolaDiForma& regola : REGOLE_DI_FORMA) {
    auto candidati = candidati_di(regola.pattern(), testo, sigle);
    if (!candidati) return std::unexpected(std::move(candidati.error()));
    for (const pattern::Match& m : *candidati) {
      if (occupati.sovrappone(m.start(), m.end())) continue;
      if (!regola.etichette.empty() &&
          !contesto::annunciato_come(testo, m.start(), FINESTRA_ETICHETTA, regola.etichette)) {
        continue;
      }
      aggiungi(trovate, occupati, testo, m, regola.categoria);
    }
  }
  return trovate;
}

}  // namespace mirvessa::detection::rules::documento_identita
