#include "rules/ricerca_ancorata.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "blocchi.h"
#include "shared_types/unicode.h"

namespace mirvessa::detection::rules::ancorata {

namespace {

constexpr std::string_view S_LUNGA = "\xC5\xBF";     // U+017F, folds to "s"
constexpr std::string_view KELVIN = "\xE2\x84\xAA";  // U+212A, folds to "k"
constexpr unsigned char DISTANZA_MAIUSCOLA = 0x20;   // "à" C3 A0, "À" C3 80
constexpr unsigned char ASCII = 0x80;

bool lettera_minuscola(unsigned char byte) {
  return byte >= 'a' && byte <= 'z';
}

unsigned char in_minuscolo(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + DISTANZA_MAIUSCOLA) : byte;
}

// The end of `parola` read caselessly at `pos`, or npos.
std::size_t corrisponde(std::string_view testo, std::size_t pos, std::string_view parola) {
  for (std::size_t i = 0; i < parola.size();) {
    if (pos >= testo.size()) return std::string_view::npos;
    const auto atteso = static_cast<unsigned char>(parola[i]);
    const auto letto = static_cast<unsigned char>(testo[pos]);
    if (lettera_minuscola(atteso)) {
      if (in_minuscolo(letto) == atteso) {
        ++pos;
      } else if (atteso == 's' && testo.substr(pos, S_LUNGA.size()) == S_LUNGA) {
        pos += S_LUNGA.size();
      } else if (atteso == 'k' && testo.substr(pos, KELVIN.size()) == KELVIN) {
        pos += KELVIN.size();
      } else {
        return std::string_view::npos;
      }
      ++i;
      continue;
    }
    if (atteso == LATINO_1 && i + 1 < parola.size()) {
      const auto seconda = static_cast<unsigned char>(parola[i + 1]);
      if (letto != LATINO_1 || pos + 1 >= testo.size()) return std::string_view::npos;
      const auto letta = static_cast<unsigned char>(testo[pos + 1]);
      if (letta != seconda && letta + DISTANZA_MAIUSCOLA != seconda) return std::string_view::npos;
      pos += 2;
      i += 2;
      continue;
    }
    if (letto != atteso) return std::string_view::npos;
    ++pos;
    ++i;
  }
  return pos;
}

}  // namespace

PrimiQuattro::PrimiQuattro(std::string_view parola) {
  // Only keywords whose first bytes are ASCII are compared this way: a text byte matches such a
  // byte exactly, or a lower-case letter in either case.
  const std::string_view primi = parola.substr(0, sizeof(std::uint32_t));
  if (primi.empty() || std::any_of(primi.begin(), primi.end(),
                                   [](char c) { return static_cast<unsigned char>(c) >= ASCII; })) {
    return;
  }
  std::array<unsigned char, sizeof(std::uint32_t)> byte_valore{};
  std::array<unsigned char, sizeof(std::uint32_t)> byte_minuscole{};
  std::array<unsigned char, sizeof(std::uint32_t)> byte_maschera{};
  for (std::size_t i = 0; i < primi.size(); ++i) {
    byte_valore[i] = static_cast<unsigned char>(primi[i]);
    byte_minuscole[i] = lettera_minuscola(byte_valore[i]) ? DISTANZA_MAIUSCOLA : 0;
    byte_maschera[i] = 0xFF;
  }
  std::memcpy(&valore, byte_valore.data(), sizeof(valore));
  std::memcpy(&minuscole, byte_minuscole.data(), sizeof(minuscole));
  std::memcpy(&maschera, byte_maschera.data(), sizeof(maschera));
}

pattern::Pattern ancora(std::string_view sorgente) {
  return pattern::Pattern::fisso("\\G(?:" + std::string(sorgente) + ")");
}

ParoleIniziali::ParoleIniziali(std::span<const std::string_view> parole, bool a_inizio_di_parola)
    : a_inizio_di_parola_(a_inizio_di_parola) {
  for (const std::string_view parola : parole) {
    const std::size_t indice = parole_.size();
    parole_.emplace_back(parola);
    const auto primo = static_cast<unsigned char>(parola.front());
    per_primo_byte_[primo].push_back(indice);
    if (lettera_minuscola(primo)) per_primo_byte_[primo - DISTANZA_MAIUSCOLA].push_back(indice);
    if (primo == 's') per_primo_byte_[static_cast<unsigned char>(S_LUNGA.front())].push_back(indice);
    if (primo == 'k') per_primo_byte_[static_cast<unsigned char>(KELVIN.front())].push_back(indice);
    if (parola.size() < 2) {
      coppie_.fill(true);  // a one-byte keyword: every pair may begin it
    } else if (primo < ASCII && static_cast<unsigned char>(parola[1]) < ASCII) {
      coppie_[ASCII * primo + static_cast<unsigned char>(parola[1])] = true;
    }
  }
  for (std::size_t byte = 0; byte < primi_.size(); ++byte) {
    primi_[byte] = !per_primo_byte_[byte].empty();
    if (!primi_[byte]) continue;
    if (byte >= ASCII) {
      primi_non_ascii_ = true;
    } else if (!byte_di_parola(static_cast<unsigned char>(byte))) {
      primi_di_parola_ = false;
    }
  }
  quattro_.reserve(parole_.size());
  for (const std::string& parola : parole_) quattro_.emplace_back(parola);
}

std::size_t ParoleIniziali::fine_della_parola(std::string_view testo, std::size_t pos) const {
  if (pos >= testo.size()) return std::string_view::npos;
  for (const std::size_t indice : per_primo_byte_[static_cast<unsigned char>(testo[pos])]) {
    if (quattro_[indice].esclusa(testo, pos)) continue;
    const std::size_t fine = corrisponde(testo, pos, parole_[indice]);
    if (fine != std::string_view::npos) return fine;
  }
  return std::string_view::npos;
}

bool ParoleIniziali::puo_cominciare(std::string_view testo, std::size_t pos) const {
  const auto primo = static_cast<unsigned char>(testo[pos]);
  if (!primi_[primo]) return false;
  if (primo < ASCII && pos + 1 < testo.size()) {
    const auto secondo = static_cast<unsigned char>(testo[pos + 1]);
    if (secondo < ASCII && !coppie_[ASCII * in_minuscolo(primo) + in_minuscolo(secondo)]) return false;
  }
  return fine_della_parola(testo, pos) != std::string_view::npos;
}

std::size_t ParoleIniziali::prossima(std::string_view testo, std::size_t da) const {
  if (!a_inizio_di_parola_) {
    for (std::size_t pos = da; pos < testo.size(); ++pos) {
      if (puo_cominciare(testo, pos)) return pos;
    }
    return std::string_view::npos;
  }
  if (primi_di_parola_) return prossima_a_inizio(testo, da);
  std::size_t pos = da;
  if (pos < testo.size() && !puo_iniziare_parola(testo, pos)) {
    while (pos < testo.size() && byte_di_parola(static_cast<unsigned char>(testo[pos]))) ++pos;
  }
  while (pos < testo.size()) {
    // Here the byte before `pos` is no ASCII word character.
    if (puo_cominciare(testo, pos)) return pos;
    if (byte_di_parola(static_cast<unsigned char>(testo[pos]))) {
      // The rest of an ASCII word follows a word character: no keyword after \b begins there.
      while (pos < testo.size() && byte_di_parola(static_cast<unsigned char>(testo[pos]))) ++pos;
    } else {
      ++pos;
    }
  }
  return std::string_view::npos;
}

using blocchi::Sedici;

// The walk of `prossima` when no keyword begins with an ASCII byte that is not a word character:
// it need only look at word characters after a byte that is none (and at bytes from 0x80 up when
// a keyword may begin there), sixteen bytes at a time.
std::size_t ParoleIniziali::prossima_a_inizio(std::string_view testo, std::size_t da) const {
  const auto guarda = [&](std::size_t pos) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (byte >= ASCII) return primi_non_ascii_ && puo_cominciare(testo, pos);
    return byte_di_parola(byte) && puo_iniziare_parola(testo, pos) && puo_cominciare(testo, pos);
  };
  std::size_t pos = da;
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  unsigned riporto = pos > 0 && byte_di_parola(static_cast<unsigned char>(testo[pos - 1])) ? 1 : 0;
  while (pos + BLOCCO <= testo.size()) {
    const Sedici blocco = Sedici::leggi(testo.data() + pos);
    const unsigned parola = maschera_di_parola(blocco);
    const unsigned dopo_parola = ((parola << 1) | riporto) & 0xFFFF;
    unsigned candidati = parola & ~dopo_parola;
    if (primi_non_ascii_) candidati |= blocco.bit();
    while (candidati != 0) {
      const std::size_t posto = pos + static_cast<std::size_t>(__builtin_ctz(candidati));
      if (primi_[static_cast<unsigned char>(testo[posto])] && puo_cominciare(testo, posto)) return posto;
      candidati &= candidati - 1;
    }
    riporto = parola >> (BLOCCO - 1);
    pos += BLOCCO;
  }
  for (; pos < testo.size(); ++pos) {
    if (guarda(pos)) return pos;
  }
  return std::string_view::npos;
}

std::size_t prossima_cifra_a_inizio(std::string_view testo, std::size_t da) {
  std::size_t pos = da;
  // Sixteen bytes at a time: the ASCII digits after no ASCII word character, and the first bytes
  // of longer characters but the Latin-1 letters, are looked at.
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  // A digit after a digit begins no word.
  unsigned riporto =
      pos > 0 && pos <= testo.size() && cifra_ascii(static_cast<unsigned char>(testo[pos - 1])) ? 1 : 0;
  while (pos + BLOCCO <= testo.size()) {
    const Sedici blocco = Sedici::leggi(testo.data() + pos);
    const unsigned cifre = blocco.tra('0', '9').bit();
    const unsigned alti = blocco.almeno(PRIMO_DI_PIU_BYTE).bit() & ~blocco.uguali(LATINO_1).bit();
    for (unsigned candidati = (cifre & ~((cifre << 1) | riporto)) | alti; candidati != 0;
         candidati &= candidati - 1) {
      const std::size_t posto = pos + static_cast<std::size_t>(__builtin_ctz(candidati));
      if (cifra_a_inizio(testo, posto)) return posto;
    }
    riporto = cifre >> (BLOCCO - 1);
    pos += BLOCCO;
  }
  for (; pos < testo.size(); ++pos) {
    if (cifra_a_inizio(testo, pos)) return pos;
  }
  return std::string_view::npos;
}

std::size_t lettera_piegata(std::string_view testo, std::size_t pos) {
  if (testo.substr(pos, S_LUNGA.size()) == S_LUNGA) return S_LUNGA.size();
  if (testo.substr(pos, KELVIN.size()) == KELVIN) return KELVIN.size();
  return 0;
}

namespace {

bool lettera_ascii(unsigned char byte) {
  return lettera_minuscola(in_minuscolo(byte));
}

// `oltre_l_ascii`: whether a character beyond ASCII may stand in a code (false when every such
// character of the text is a Latin-1 one, which no code holds).
bool forma_di_sigla(std::string_view testo, std::size_t inizio, bool oltre_l_ascii) {
  const auto byte = [&](std::size_t pos) -> unsigned char {
    return pos < testo.size() ? static_cast<unsigned char>(testo[pos]) : 0;
  };
  const auto alto = [&](unsigned char b) { return oltre_l_ascii && b >= ASCII; };
  if (alto(byte(inizio))) return true;
  const unsigned char primo = byte(inizio + 1);
  if (alto(primo) || cifra_ascii(primo)) return true;
  if (!lettera_ascii(primo)) return false;
  const unsigned char secondo = byte(inizio + 2);
  if (alto(secondo) || cifra_ascii(secondo)) return true;
  if (secondo != ' ' && secondo != '-') return false;
  const unsigned char terzo = byte(inizio + 3);
  return alto(terzo) || cifra_ascii(terzo);
}

}  // namespace

std::vector<std::size_t> posti_di_sigla(std::string_view testo) {
  constexpr std::size_t DISTANZA_MASSIMA = 3;
  std::vector<std::size_t> posti;
  // Every code holds a decimal digit.
  const std::shared_ptr<const prefiltro::IndiceParole> indice = prefiltro::indice_di(testo);
  if (!indice->ha_cifre()) return posti;
  // The characters beyond ASCII a code may hold (a long s or a Kelvin sign for a letter, U+00A0,
  // the digits of other scripts) are none of the Latin-1 letters, whose first byte is 0xC3: in a
  // text with no other such character only the ASCII digits tell where a code may begin.
  bool oltre_l_ascii = false;
  for (unsigned primo = 0xC0; primo <= 0xFF; ++primo) {
    if (primo != LATINO_1 && indice->ha_primo_byte(static_cast<unsigned char>(primo))) oltre_l_ascii = true;
  }
  const unsigned marca_degli_alti = oltre_l_ascii ? 0xFFFFU : 0U;
  std::size_t controllato = 0;  // places before this one are decided
  // A code has a digit, or a byte that is not ASCII, one to three bytes after its start.
  const auto guarda = [&](std::size_t pos) {
    for (std::size_t inizio = std::max(controllato, pos >= DISTANZA_MASSIMA ? pos - DISTANZA_MASSIMA : 0);
         inizio < pos; ++inizio) {
      const auto primo = static_cast<unsigned char>(testo[inizio]);
      if (!lettera_ascii(primo) && (primo < ASCII || lettera_piegata(testo, inizio) == 0)) continue;
      if (puo_iniziare_parola(testo, inizio) && forma_di_sigla(testo, inizio, oltre_l_ascii))
        posti.push_back(inizio);
    }
    controllato = pos;
  };
  std::size_t pos = 1;
  // Sixteen bytes at a time; the places before a digit or a byte that is not ASCII are few.
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const Sedici blocco = Sedici::leggi(testo.data() + pos);
    // The high bit of a byte from 0x80 up is its own mark.
    const unsigned alti = blocco.bit() & marca_degli_alti;
    for (unsigned resto = blocco.tra('0', '9').bit() | alti; resto != 0; resto &= resto - 1) {
      guarda(pos + static_cast<std::size_t>(__builtin_ctz(resto)));
    }
  }
  for (pos = prossima_cifra_o_da(testo, pos, ASCII); pos < testo.size();
       pos = prossima_cifra_o_da(testo, pos + 1, ASCII)) {
    guarda(pos);
  }
  return posti;
}

std::size_t cifre_da(std::string_view testo, std::size_t pos) {
  std::size_t fine = pos;
  while (fine < testo.size() && cifra_ascii(static_cast<unsigned char>(testo[fine]))) ++fine;
  return fine - pos;
}

// ---- Many keywords in one pass.

namespace {

std::optional<std::size_t> coppia_di(std::string_view parola) {
  if (parola.size() < 2) return std::nullopt;
  const auto primo = static_cast<unsigned char>(parola[0]);
  const auto secondo = static_cast<unsigned char>(parola[1]);
  if (primo >= ASCII || secondo >= ASCII) return std::nullopt;
  return ASCII * primo + secondo;
}

// Where three ASCII bytes, in lower case, fall in a table of `TERNE` places (several may share
// one: the table only rules places out).
constexpr std::size_t BIT_DI_TERNA = 13;
constexpr std::size_t TERNE = std::size_t{1} << BIT_DI_TERNA;

std::size_t posto_di_terna(unsigned primo, unsigned secondo, unsigned terzo) {
  constexpr std::uint32_t MOLTIPLICATORE = 0x9E3779B1U;
  constexpr unsigned BIT_DI_TRE_BYTE = 24;
  const std::uint32_t terna = primo | (secondo << 8U) | (terzo << 16U);
  return (terna * MOLTIPLICATORE) >> (BIT_DI_TRE_BYTE + 8 - BIT_DI_TERNA);
}

}  // namespace

// The places of `posto_di_terna` at which a keyword marked in `da_cercare` may begin: its first
// three bytes; for a keyword whose first three bytes are not all ASCII, or that is shorter,
// every three bytes that open with its ASCII ones.
std::vector<char> PostiDelleParole::terne_che_aprono(const std::vector<char>& da_cercare) const {
  std::vector<char> aperte(TERNE, 0);
  for (std::size_t indice = 0; indice < parole_.size(); ++indice) {
    if (da_cercare[indice] == 0) continue;
    const std::string_view parola = parole_[indice];
    std::size_t ascii = 0;
    while (ascii < parola.size() && ascii < 3 && static_cast<unsigned char>(parola[ascii]) < ASCII) ++ascii;
    if (ascii == 0) continue;  // a text that opens with an ASCII byte cannot match it
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(parola[i]); };
    if (ascii == 3) {
      aperte[posto_di_terna(byte(0), byte(1), byte(2))] = 1;
    } else if (ascii == 2) {
      for (unsigned terzo = 0; terzo < ASCII; ++terzo) aperte[posto_di_terna(byte(0), byte(1), terzo)] = 1;
    } else {
      for (unsigned secondo = 0; secondo < ASCII; ++secondo) {
        for (unsigned terzo = 0; terzo < ASCII; ++terzo) aperte[posto_di_terna(byte(0), secondo, terzo)] = 1;
      }
    }
  }
  return aperte;
}

PostiDelleParole::PostiDelleParole(std::span<const std::string_view> parole, bool a_inizio_di_parola)
    : parole_(parole.begin(), parole.end()),
      inizio_coppia_(ASCII * ASCII + 1, 0),
      a_inizio_di_parola_(a_inizio_di_parola) {
  for (std::size_t indice = 0; indice < parole_.size(); ++indice) {
    const std::string_view parola = parole_[indice];
    if (parola.empty()) continue;
    const auto primo = static_cast<unsigned char>(parola.front());
    std::vector<unsigned char> bytes{primo};
    if (lettera_minuscola(primo)) bytes.push_back(static_cast<unsigned char>(primo - DISTANZA_MAIUSCOLA));
    if (primo == 's') bytes.push_back(static_cast<unsigned char>(S_LUNGA.front()));
    if (primo == 'k') bytes.push_back(static_cast<unsigned char>(KELVIN.front()));
    for (const unsigned char byte : bytes) {
      per_primo_byte_[byte].push_back(indice);
      if (parola.size() == 1) corte_[byte].push_back(indice);
    }
    if (const std::optional<std::size_t> coppia = coppia_di(parola)) ++inizio_coppia_[*coppia + 1];
  }
  for (std::size_t k = 0; k + 1 < inizio_coppia_.size(); ++k) inizio_coppia_[k + 1] += inizio_coppia_[k];
  per_coppia_.resize(inizio_coppia_.back());
  for (std::size_t byte = 0; byte < primi_.size(); ++byte) primi_[byte] = !per_primo_byte_[byte].empty();
  coppie_.assign(ASCII * ASCII, 0);
  for (std::size_t coppia = 0; coppia < coppie_.size(); ++coppia) {
    coppie_[coppia] = inizio_coppia_[coppia] != inizio_coppia_[coppia + 1] ? 1 : 0;
  }
  quattro_.reserve(parole_.size());
  for (const std::string& parola : parole_) quattro_.emplace_back(parola);
  std::vector<std::uint32_t> riempite(inizio_coppia_.begin(), inizio_coppia_.end() - 1);
  for (std::size_t indice = 0; indice < parole_.size(); ++indice) {
    if (const std::optional<std::size_t> coppia = coppia_di(parole_[indice])) {
      per_coppia_[riempite[*coppia]++] = static_cast<std::uint32_t>(indice);
    }
  }
}

std::vector<std::vector<std::size_t>> PostiDelleParole::in(std::string_view testo) const {
  return in(testo, std::vector<bool>(parole_.size(), true));
}

std::vector<std::vector<std::size_t>> PostiDelleParole::in(std::string_view testo,
                                                           const std::vector<bool>& cercate) const {
  std::vector<std::vector<std::size_t>> posti(parole_.size());
  if (std::find(cercate.begin(), cercate.end(), true) == cercate.end()) return posti;
  const std::vector<char> da_cercare(cercate.begin(), cercate.end());
  // On a long text the refusals are worth narrowing to the keywords searched.
  constexpr std::size_t TESTO_LUNGO = 1U << 16U;
  std::array<bool, 256> primi = primi_;
  std::vector<char> ridotte;
  const std::vector<char>* coppie = &coppie_;
  if (testo.size() >= TESTO_LUNGO && std::find(cercate.begin(), cercate.end(), false) != cercate.end()) {
    primi.fill(false);
    ridotte.assign(coppie_.size(), 0);
    for (std::size_t byte = 0; byte < primi.size(); ++byte) {
      for (const std::size_t indice : per_primo_byte_[byte])
        primi[byte] = primi[byte] || da_cercare[indice] != 0;
    }
    for (std::size_t coppia = 0; coppia < ridotte.size(); ++coppia) {
      for (std::uint32_t k = inizio_coppia_[coppia]; k < inizio_coppia_[coppia + 1]; ++k) {
        if (da_cercare[per_coppia_[k]] != 0) ridotte[coppia] = 1;
      }
    }
    coppie = &ridotte;
  }
  const auto prova = [&](std::size_t pos, std::size_t indice) {
    if (da_cercare[indice] == 0 || quattro_[indice].esclusa(testo, pos)) return;
    if (corrisponde(testo, pos, parole_[indice]) != std::string_view::npos) posti[indice].push_back(pos);
  };
  // Whether a keyword may begin at `pos`, by its first byte and, for two ASCII bytes, by the pair.
  const auto puo_cominciare = [&](std::size_t pos) {
    const auto primo = static_cast<unsigned char>(testo[pos]);
    if (!primi[primo]) return false;
    if (primo >= ASCII || pos + 1 >= testo.size()) return true;
    const auto secondo = static_cast<unsigned char>(testo[pos + 1]);
    return secondo >= ASCII || (*coppie)[ASCII * in_minuscolo(primo) + in_minuscolo(secondo)] != 0 ||
           !corte_[primo].empty();
  };
  const auto prova_a = [&](std::size_t pos) {
    const auto primo = static_cast<unsigned char>(testo[pos]);
    const auto secondo = pos + 1 < testo.size() ? static_cast<unsigned char>(testo[pos + 1]) : ASCII;
    if (primo < ASCII && secondo < ASCII) {
      // Two ASCII bytes: only the keywords opening with them, or of one byte, can begin here.
      const std::size_t coppia = ASCII * in_minuscolo(primo) + in_minuscolo(secondo);
      for (std::uint32_t k = inizio_coppia_[coppia]; k < inizio_coppia_[coppia + 1]; ++k)
        prova(pos, per_coppia_[k]);
      for (const std::size_t indice : corte_[primo]) prova(pos, indice);
      return;
    }
    for (const std::size_t indice : per_primo_byte_[primo]) prova(pos, indice);
  };
  if (!a_inizio_di_parola_) {
    // Three ASCII bytes are read as one index into a table of the keywords' first three bytes;
    // the rare places where one is not ASCII, and the last two, take the general way.
    const std::vector<char> aperte = terne_che_aprono(da_cercare);
    const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
    const auto guarda = [&](std::size_t pos) {
      if (pos + 2 >= testo.size()) {
        if (puo_cominciare(pos)) prova_a(pos);
        return;
      }
      const unsigned primo = byte[pos];
      const unsigned secondo = byte[pos + 1];
      const unsigned terzo = byte[pos + 2];
      if (((primo | secondo | terzo) & ASCII) != 0) {
        if (puo_cominciare(pos)) prova_a(pos);
      } else if (aperte[posto_di_terna(in_minuscolo(primo), in_minuscolo(secondo), in_minuscolo(terzo))] !=
                 0) {
        prova_a(pos);
      }
    };
    std::size_t pos = 0;
    // When the keywords open with few ASCII bytes, sixteen bytes at a time: only the places whose
    // byte, with the bit of lower case set, is such a first byte with it set (the byte itself or,
    // for a letter, its capital), or is no ASCII byte, are looked at.
    constexpr std::size_t MASSIMO_PRIMI = 16;
    constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
    std::array<bool, ASCII> piegato_primo{};
    std::size_t quanti = 0;
    std::array<Sedici, MASSIMO_PRIMI> confronti;
    for (std::size_t primo = 0; primo < ASCII && quanti <= MASSIMO_PRIMI; ++primo) {
      const std::size_t piegato = primo | DISTANZA_MAIUSCOLA;
      if (!primi[primo] || piegato_primo[piegato]) continue;
      piegato_primo[piegato] = true;
      if (quanti < MASSIMO_PRIMI) confronti[quanti] = Sedici::ripetuto(static_cast<unsigned char>(piegato));
      ++quanti;
    }
    if (quanti <= MASSIMO_PRIMI) {
      for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
        const Sedici blocco = Sedici::leggi(testo.data() + pos);
        const Sedici piegato = blocco | DISTANZA_MAIUSCOLA;
        Sedici segnati = blocco;  // the high bit marks the bytes from 0x80 up
        for (std::size_t i = 0; i < quanti; ++i) segnati |= piegato.uguali(confronti[i]);
        for (unsigned resto = segnati.bit(); resto != 0; resto &= resto - 1) {
          guarda(pos + static_cast<std::size_t>(__builtin_ctz(resto)));
        }
      }
    }
    for (; pos < testo.size(); ++pos) guarda(pos);
    return posti;
  }
  for (std::size_t pos = 0; pos < testo.size();) {
    if (puo_iniziare_parola(testo, pos) && puo_cominciare(pos)) prova_a(pos);
    // The rest of an ASCII word follows a word character: no keyword begins there.
    if (!byte_di_parola(static_cast<unsigned char>(testo[pos]))) {
      ++pos;
      continue;
    }
    while (pos < testo.size() && byte_di_parola(static_cast<unsigned char>(testo[pos]))) ++pos;
  }
  return posti;
}

std::vector<std::size_t> unione_dei_posti(std::span<const std::vector<std::size_t>* const> posti) {
  std::vector<std::size_t> unione;
  for (const std::vector<std::size_t>* lista : posti) {
    const std::size_t prima = unione.size();
    unione.insert(unione.end(), lista->begin(), lista->end());
    std::inplace_merge(unione.begin(), unione.begin() + static_cast<std::ptrdiff_t>(prima), unione.end());
  }
  unione.erase(std::unique(unione.begin(), unione.end()), unione.end());
  return unione;
}

}  // namespace mirvessa::detection::rules::ancorata
