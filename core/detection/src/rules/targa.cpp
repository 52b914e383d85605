#include "rules/targa.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "blocchi.h"
#include "detection/rules/contesto.h"
#include "prefiltro/prefiltro.h"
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

// Pieces of the foreign plate labels, one in each ("matr\u00EDcula" holds "cula"). A label in the
// comparison form is made of the text's own characters lower-cased, and the only characters whose
// lower case holds an ASCII letter besides the ASCII capitals are U+0130 and U+212A, for which the
// word index answers yes: where no piece stands in the text, no label stands before a plate.
constexpr std::array<std::string_view, 6> PEZZI_DELLE_ETICHETTE_ESTERE = {
    "plate", "registration", "targa", "kennzeichen", "cula", "reg.",
};

bool etichetta_estera_possibile(const prefiltro::IndiceParole& indice) {
  // "reg." is looked for in the text itself: the others only among its words, which is cheaper.
  return std::any_of(PEZZI_DELLE_ETICHETTE_ESTERE.begin(), PEZZI_DELLE_ETICHETTE_ESTERE.end(),
                     [&](std::string_view pezzo) { return indice.contiene(pezzo); });
}

constexpr unsigned char ASCII = 0x80;

bool continuazione(unsigned char byte) {
  return byte >= ASCII && byte < 0xC0;
}

// The letters of an Italian plate in lower case.
constexpr std::array<bool, 256> LETTERE_ITALIANE = [] {
  std::array<bool, 256> lettere{};
  for (const char c : LETTERE_TARGA.substr(1, LETTERE_TARGA.size() - 2)) lettere[c | 0x20] = true;
  return lettere;
}();

// False when no Italian plate begins at `pos`. The shape is read over ASCII bytes and U+00A0; the
// answer is true at a letter U+017F or U+212A (which (?i) reads as "s" and "k", the only ones
// beyond ASCII it reads as letters of a plate) and at any other byte beyond ASCII where a digit
// should stand (a digit of another script may stand there): the pattern reads what stands there.
bool forse_italiana(std::string_view testo, std::size_t pos) {
  const auto byte = [&](std::size_t p) {
    return p < testo.size() ? static_cast<unsigned char>(testo[p]) : 0;
  };
  if (continuazione(byte(pos))) return false;
  if (pos > 0 && ancorata::byte_di_parola(byte(pos - 1))) return false;
  std::size_t p = pos;
  // Each step: true or false once the bytes at `p` tell, nullopt while the shape goes on.
  const auto lettere = [&]() -> std::optional<bool> {
    for (std::size_t i = 0; i < 2; ++i, ++p) {
      if (byte(p) >= ASCII) return ancorata::lettera_piegata(testo, p) != 0;
      if (p >= testo.size() || !LETTERE_ITALIANE[byte(p) | 0x20]) return false;
    }
    return std::nullopt;
  };
  const auto separatore = [&] {
    if (byte(p) == ' ' || byte(p) == '-') {
      ++p;
    } else if (byte(p) == 0xC2 && byte(p + 1) == 0xA0) {
      p += 2;
    }
  };
  const auto cifre = [&]() -> std::optional<bool> {
    for (std::size_t i = 0; i < 3; ++i, ++p) {
      if (byte(p) >= ASCII) return true;
      if (!ancorata::cifra_ascii(byte(p))) return false;
    }
    return std::nullopt;
  };
  if (const auto esito = lettere()) return *esito;
  separatore();
  if (const auto esito = cifre()) return *esito;
  separatore();
  if (const auto esito = lettere()) return *esito;
  return !ancorata::byte_di_parola(byte(p));
}

// The same for a British plate, whose letters are ASCII capitals only.
bool forse_britannica(std::string_view testo, std::size_t pos) {
  const auto byte = [&](std::size_t p) {
    return p < testo.size() ? static_cast<unsigned char>(testo[p]) : 0;
  };
  if (pos > 0 && ancorata::byte_di_parola(byte(pos - 1))) return false;
  if (!maiuscola_ascii(byte(pos)) || !maiuscola_ascii(byte(pos + 1))) return false;
  std::size_t p = pos + 2;
  for (std::size_t i = 0; i < 2; ++i, ++p) {
    if (byte(p) >= ASCII) return true;
    if (!ancorata::cifra_ascii(byte(p))) return false;
  }
  if (byte(p) == ' ') {
    ++p;
  } else if (byte(p) == 0xC2 && byte(p + 1) == 0xA0) {
    p += 2;
  }
  for (std::size_t i = 0; i < 3; ++i, ++p) {
    if (!maiuscola_ascii(byte(p))) return false;
  }
  return !ancorata::byte_di_parola(byte(p));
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

PostiDelleTarghe posti_delle_targhe(std::string_view testo) {
  // An Italian plate has three digits after two letters and a separator at most, a British one
  // two after two capitals. Where the letters and the digits are ASCII, the first digit begins a
  // run of exactly three ASCII digits (two for a British plate) two to four bytes from the start
  // (U+00A0 takes two). Otherwise the first of them that is not ASCII is U+017F or U+212A (first
  // bytes 0xC5 and 0xE2) or a digit of another script (0xD9 or more), at most six bytes from the
  // start (two letters, U+00A0, two digits), and the places before such characters are looked
  // at. The Latin-1 letters (0xC3) and the punctuation from U+2000 to U+203F (0xE2 0x80) are none
  // of them and stand in most texts.
  constexpr std::size_t PRIMA_DELLE_CIFRE = 2;  // two letters, then perhaps a separator
  constexpr std::size_t SEPARATORE_PIU_LUNGO = 2;
  constexpr std::size_t DALL_ALTRO_CARATTERE = 6;
  constexpr unsigned char PRIMO_INCERTO = 0xC4;
  PostiDelleTarghe posti;
  if (!prefiltro::indice_di(testo)->ha_cifre()) return posti;
  const auto byte = [&](std::size_t p) {
    return p < testo.size() ? static_cast<unsigned char>(testo[p]) : 0;
  };
  // The places of [da, a] not yet looked at, in order, into `lista`.
  std::size_t italiane_viste = 0;
  std::size_t britanniche_viste = 0;
  const auto prova = [&](std::vector<std::size_t>& lista, std::size_t& viste, std::size_t da, std::size_t a,
                         auto forse) {
    for (std::size_t pos = std::max(da, viste); pos <= a; ++pos) {
      if (forse(testo, pos)) lista.push_back(pos);
    }
    viste = std::max(viste, a + 1);
  };
  // `pos` begins a run of ASCII digits or holds a first byte from PRIMO_INCERTO up.
  const auto guarda = [&](std::size_t pos) {
    if (byte(pos) >= ASCII) {
      if (byte(pos) == 0xE2 && byte(pos + 1) == 0x80) return;
      const std::size_t da = pos >= DALL_ALTRO_CARATTERE ? pos - DALL_ALTRO_CARATTERE : 0;
      prova(posti.italiane, italiane_viste, da, pos, forse_italiana);
      prova(posti.britanniche, britanniche_viste, da, pos, forse_britannica);
      return;
    }
    if (pos < PRIMA_DELLE_CIFRE) return;
    // The byte before the digits is a letter of the plate or the last byte of its separator.
    const unsigned char prima = byte(pos - 1);
    const bool due = ancorata::cifra_ascii(byte(pos + 1));
    const bool tre = due && ancorata::cifra_ascii(byte(pos + 2));
    const std::size_t inizio = pos - PRIMA_DELLE_CIFRE;
    if (tre && !ancorata::cifra_ascii(byte(pos + 3)) &&
        (LETTERE_ITALIANE[prima | 0x20] || prima == ' ' || prima == '-' || prima == 0xA0)) {
      const std::size_t da = inizio >= SEPARATORE_PIU_LUNGO ? inizio - SEPARATORE_PIU_LUNGO : 0;
      prova(posti.italiane, italiane_viste, da, inizio, forse_italiana);
    }
    if (due && !tre && maiuscola_ascii(prima)) {
      prova(posti.britanniche, britanniche_viste, inizio, inizio, forse_britannica);
    }
  };
  std::size_t pos = 0;
  // Sixty-four bytes at a time; of the runs of digits only those of two or three are looked at,
  // and those that may run on past the sixty-four.
  constexpr std::size_t PASSO = 64;
  constexpr std::uint64_t ULTIMO = std::uint64_t{1} << (PASSO - 1);
  const auto cifra = [](blocchi::Sedici blocco) { return blocco.tra('0', '9'); };
  const auto incerto = [](blocchi::Sedici blocco) { return blocco.almeno(PRIMO_INCERTO); };
  std::uint64_t riporto = 0;  // whether the byte before the sixty-four is an ASCII digit
  for (; pos + PASSO <= testo.size(); pos += PASSO) {
    const auto [cifre, incerti] = blocchi::segnati_nei_64(testo.data() + pos, cifra, incerto);
    // A digit past the sixty-four reads as one that may be there.
    const std::uint64_t almeno_due = (cifre >> 1) | ULTIMO;
    const std::uint64_t almeno_quattro = almeno_due & (cifre >> 2) & (cifre >> 3);
    const std::uint64_t inizi = cifre & ~((cifre << 1) | riporto);
    riporto = cifre >> (PASSO - 1);
    for (std::uint64_t candidati = (inizi & almeno_due & ~almeno_quattro) | incerti; candidati != 0;
         candidati &= candidati - 1) {
      guarda(pos + static_cast<std::size_t>(__builtin_ctzll(candidati)));
    }
  }
  for (; pos < testo.size(); ++pos) {
    const unsigned char qui = byte(pos);
    const bool inizio_di_cifre =
        ancorata::cifra_ascii(qui) && (pos == 0 || !ancorata::cifra_ascii(byte(pos - 1)));
    if (inizio_di_cifre || qui >= PRIMO_INCERTO) guarda(pos);
  }
  return posti;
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
  const PostiDelleTarghe posti = posti_delle_targhe(testo);
  auto italiane = possibile(targa_italiana())
                      ? ancorata::tutte_dove(targa_italiana(), targa_italiana_ancorata(), testo,
                                             ancorata::dai_posti(posti.italiane))
                      : Ricerca{};
  if (!italiane) return std::unexpected(std::move(italiane.error()));
  SpaziOccupati occupati;
  for (const pattern::Match& m : *italiane) occupati.prendi(m.start(), m.end());

  auto forma_britannica = possibile(targa_britannica())
                              ? ancorata::tutte_dove(targa_britannica(), targa_britannica_ancorata(), testo,
                                                     ancorata::dai_posti(posti.britanniche))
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

  // Every foreign plate needs a label before it: a text that can hold none is not searched.
  auto forma_estera =
      possibile(targa_estera()) && etichetta_estera_possibile(*prefiltro::indice_di(testo))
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
