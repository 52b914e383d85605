#include "rules/documento_identita.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "blocchi.h"
#include "detection/rules/contesto.h"
#include "prefiltro/prefiltro.h"
#include "rules/intervalli.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/utf8.h"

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

bool maiuscola_ascii(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z';
}

// Where a \d may stand: an ASCII digit, or the lead byte of another character (which may be a
// decimal digit of another script).
bool forse_cifra(unsigned char byte) {
  return ancorata::cifra_ascii(byte) || byte >= 0x80;
}

// The places where `ssn_americano` may match: its three digits (the first an ASCII one, at a word
// start) stand exactly three characters before a "-".
std::vector<std::size_t> posti_ssn(std::string_view testo) {
  constexpr std::size_t CIFRE_PRIMA = 3;
  std::vector<std::size_t> posti;
  for (std::size_t trattino = testo.find('-'); trattino != std::string_view::npos;
       trattino = testo.find('-', trattino + 1)) {
    std::size_t inizio = trattino;
    for (std::size_t contati = 0; contati < CIFRE_PRIMA && inizio > 0; ++contati) {
      inizio = utf8::arretra(testo, inizio);
    }
    if (trattino - inizio < CIFRE_PRIMA) continue;  // fewer than three characters before it
    if (ancorata::cifra_ascii(static_cast<unsigned char>(testo[inizio])) &&
        ancorata::puo_iniziare_parola(testo, inizio)) {
      posti.push_back(inizio);
    }
  }
  return posti;
}

// The places where `patente_britannica` may match: five bytes of [A-Z9] at a word start, then a
// byte that may begin a \d.
std::vector<std::size_t> posti_patente_britannica(std::string_view testo) {
  constexpr std::size_t LETTERE = 5;
  const auto di_classe = [](unsigned char byte) { return maiuscola_ascii(byte) || byte == '9'; };
  const auto byte_a = [&](std::size_t pos) { return static_cast<unsigned char>(testo[pos]); };
  std::vector<std::size_t> posti;
  const auto prova = [&](std::size_t inizio) {
    if (inizio + LETTERE >= testo.size() || !ancorata::puo_iniziare_parola(testo, inizio)) return;
    for (std::size_t pos = inizio + 1; pos < inizio + LETTERE; ++pos) {
      if (!di_classe(byte_a(pos))) return;
    }
    if (forse_cifra(byte_a(inizio + LETTERE))) posti.push_back(inizio);
  };
  std::size_t pos = 0;
  // Sixteen bytes at a time: capitals are few, and only they (and "9") may begin a match.
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const auto blocco = blocchi::Sedici::leggi(testo.data() + pos);
    for (unsigned candidati = (blocco.tra('A', 'Z') | blocco.uguali('9')).bit(); candidati != 0;
         candidati &= candidati - 1) {
      prova(pos + static_cast<std::size_t>(__builtin_ctz(candidati)));
    }
  }
  for (; pos < testo.size(); ++pos) {
    if (di_classe(byte_a(pos))) prova(pos);
  }
  return posti;
}

// The places where `ni_britannico` may match, among the code places `sigle`: two letters first,
// so the second byte is an ASCII letter or one that is not ASCII (U+017F, U+212A).
std::vector<std::size_t> posti_ni_britannico(std::string_view testo, const std::vector<std::size_t>& sigle) {
  std::vector<std::size_t> posti;
  for (const std::size_t inizio : sigle) {
    if (inizio + 1 >= testo.size()) continue;
    const auto secondo = static_cast<unsigned char>(testo[inizio + 1]);
    if ((secondo >= 'a' && secondo <= 'z') || maiuscola_ascii(secondo) || secondo >= 0x80)
      posti.push_back(inizio);
  }
  return posti;
}

// The places where `lettera_e_cifre` may match, among the code places `sigle` (a letter at a word
// start with a digit close after it): a capital ASCII letter, then a byte that may begin a \d.
std::vector<std::size_t> posti_lettera_e_cifre(std::string_view testo,
                                               const std::vector<std::size_t>& sigle) {
  std::vector<std::size_t> posti;
  for (const std::size_t inizio : sigle) {
    if (inizio + 1 < testo.size() && maiuscola_ascii(static_cast<unsigned char>(testo[inizio])) &&
        forse_cifra(static_cast<unsigned char>(testo[inizio + 1]))) {
      posti.push_back(inizio);
    }
  }
  return posti;
}

// The places where `riga_mrz` may match: the start of every line that holds "<<".
std::vector<std::size_t> posti_riga_mrz(std::string_view testo) {
  std::vector<std::size_t> posti;
  for (std::size_t doppio = testo.find("<<"); doppio != std::string_view::npos;) {
    const std::size_t a_capo = testo.rfind('\n', doppio);
    posti.push_back(a_capo == std::string_view::npos ? 0 : a_capo + 1);
    const std::size_t fine_riga = testo.find('\n', doppio);
    if (fine_riga == std::string_view::npos) break;
    doppio = testo.find("<<", fine_riga);
  }
  return posti;
}

const pattern::Pattern& ssn_americano_ancorato() {
  static const pattern::Pattern P = ancorata::ancora(ssn_americano().sorgente());
  return P;
}
const pattern::Pattern& patente_britannica_ancorata() {
  static const pattern::Pattern P = ancorata::ancora(patente_britannica().sorgente());
  return P;
}
const pattern::Pattern& lettera_e_cifre_ancorata() {
  static const pattern::Pattern P = ancorata::ancora(lettera_e_cifre().sorgente());
  return P;
}
const pattern::Pattern& riga_mrz_ancorata() {
  static const pattern::Pattern P = ancorata::ancora(riga_mrz().sorgente());
  return P;
}

// The matches of a shaped-number pattern, each tried only at the places where one may begin.
std::expected<std::vector<pattern::Match>, pattern::PatternError> candidati_di(
    const pattern::Pattern& p, std::string_view testo, const std::vector<std::size_t>& sigle) {
  const auto dove = [&](const pattern::Pattern& ancorato, const std::vector<std::size_t>& posti) {
    return ancorata::tutte_dove(p, ancorato, testo, ancorata::dai_posti(posti));
  };
  // The places are not looked for when the words of the text rule every match out.
  if (!prefiltro::prefiltro_di(p).puo_combaciare(*prefiltro::indice_di(testo))) {
    return std::vector<pattern::Match>{};
  }
  if (&p == &ni_britannico()) return dove(ni_britannico_ancorato(), posti_ni_britannico(testo, sigle));
  if (&p == &ssn_americano()) return dove(ssn_americano_ancorato(), posti_ssn(testo));
  if (&p == &patente_britannica())
    return dove(patente_britannica_ancorata(), posti_patente_britannica(testo));
  if (&p == &lettera_e_cifre()) return dove(lettera_e_cifre_ancorata(), posti_lettera_e_cifre(testo, sigle));
  if (&p == &riga_mrz()) return dove(riga_mrz_ancorata(), posti_riga_mrz(testo));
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

void aggiungi(Compatte& trovate, Occupati& occupati, const pattern::Match& m, EntityCategory categoria) {
  occupati.aggiungi(m.start(), m.end());
  trovate.aggiungi_senza_segnaposto(m.start(), m.end(), "doc_id", trovate.size(), categoria,
                                    ConfidenceLevel::High, false);
}

// The category of the first document label close before the number, if any.
std::optional<EntityCategory> categoria_annunciata(std::string_view testo, std::size_t inizio) {
  // Only the tail of the comparison form counts. That of the last CODA_DEL_CONTESTO characters
  // ends as that of the whole window (each character maps on its own, a run of blanks becomes one
  // " "), so the window is read in full only when a run of blanks leaves that one short.
  std::string confronto = contesto::per_confronto(contesto::prima_di(testo, inizio, CODA_DEL_CONTESTO));
  const auto caratteri = std::count_if(confronto.begin(), confronto.end(),
                                       [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  if (static_cast<std::size_t>(caratteri) < CODA_DEL_CONTESTO) {
    confronto = contesto::per_confronto(contesto::prima_di(testo, inizio, PRIMA_DEL_NUMERO));
  }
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

RisultatoCompatto find_documento_identita_compatte(std::string_view testo) {
  Compatte trovate;
  Occupati occupati;

  const std::vector<std::size_t> sigle = ancorata::posti_di_sigla(testo);
  auto numeri = ancorata::tutte_dove(numero(), numero_ancorato(), testo, ancorata::dai_posti(sigle));
  if (!numeri) return std::unexpected(std::move(numeri.error()));
  for (const pattern::Match& m : *numeri) {
    if (const std::optional<EntityCategory> categoria = categoria_annunciata(testo, m.start())) {
      aggiungi(trovate, occupati, m, *categoria);
    }
  }

  // Two rows share a pattern: its matches are searched once.
  const pattern::Pattern* cercato = nullptr;
  std::vector<pattern::Match> candidati;
  for (const RegolaDiForma& regola : REGOLE_DI_FORMA) {
    if (&regola.pattern() != cercato) {
      auto trovati = candidati_di(regola.pattern(), testo, sigle);
      if (!trovati) return std::unexpected(std::move(trovati.error()));
      candidati = std::move(*trovati);
      cercato = &regola.pattern();
    }
    for (const pattern::Match& m : candidati) {
      if (occupati.sovrappone(m.start(), m.end())) continue;
      if (!regola.etichette.empty() &&
          !contesto::annunciato_come(testo, m.start(), FINESTRA_ETICHETTA, regola.etichette)) {
        continue;
      }
      aggiungi(trovate, occupati, m, regola.categoria);
    }
  }
  return trovate;
}

RisultatoRegola find_documento_identita(std::string_view testo) {
  RisultatoCompatto trovate = find_documento_identita_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

}  // namespace mirvessa::detection::rules::documento_identita
