#include "rules/ricerca_ancorata.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "blocchi.h"
#include "prefiltro/lettura_pattern.h"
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

namespace {

using blocchi::Sedici;

// The ASCII word characters among 16 bytes, one bit each.
unsigned maschera_di_parola(Sedici blocco) {
  return (blocco.tra('0', '9') | blocco.tra('A', 'Z') | blocco.tra('a', 'z') | blocco.uguali('_')).bit();
}

}  // namespace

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

bool forma_di_sigla(std::string_view testo, std::size_t inizio) {
  const auto byte = [&](std::size_t pos) -> unsigned char {
    return pos < testo.size() ? static_cast<unsigned char>(testo[pos]) : 0;
  };
  if (byte(inizio) >= ASCII) return true;
  const unsigned char primo = byte(inizio + 1);
  if (primo >= ASCII || cifra_ascii(primo)) return true;
  if (!lettera_ascii(primo)) return false;
  const unsigned char secondo = byte(inizio + 2);
  if (secondo >= ASCII || cifra_ascii(secondo)) return true;
  if (secondo != ' ' && secondo != '-') return false;
  const unsigned char terzo = byte(inizio + 3);
  return terzo >= ASCII || cifra_ascii(terzo);
}

}  // namespace

std::vector<std::size_t> posti_di_sigla(std::string_view testo) {
  constexpr std::size_t DISTANZA_MASSIMA = 3;
  std::vector<std::size_t> posti;
  // Every code holds a decimal digit.
  if (!prefiltro::indice_di(testo)->ha_cifre()) return posti;
  std::size_t controllato = 0;  // places before this one are decided
  // A code has a digit, or a byte that is not ASCII, one to three bytes after its start.
  const auto guarda = [&](std::size_t pos) {
    for (std::size_t inizio = std::max(controllato, pos >= DISTANZA_MASSIMA ? pos - DISTANZA_MASSIMA : 0);
         inizio < pos; ++inizio) {
      const auto primo = static_cast<unsigned char>(testo[inizio]);
      if (!lettera_ascii(primo) && (primo < ASCII || lettera_piegata(testo, inizio) == 0)) continue;
      if (puo_iniziare_parola(testo, inizio) && forma_di_sigla(testo, inizio)) posti.push_back(inizio);
    }
    controllato = pos;
  };
  std::size_t pos = 1;
  // Sixteen bytes at a time; the places before a digit or a byte that is not ASCII are few.
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const Sedici blocco = Sedici::leggi(testo.data() + pos);
    // The high bit of a byte from 0x80 up is its own mark.
    for (unsigned resto = (blocco.tra('0', '9') | blocco).bit(); resto != 0; resto &= resto - 1) {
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

// ---------------------------------------------------------------------------------------------
// The places where many patterns may begin.

namespace mirvessa::detection::rules::ancorata {

namespace {

namespace lettura = prefiltro::lettura;

// Beyond this many strings a pattern's beginnings stop growing: what is read so far still
// begins every match, and longer strings would cost more to hold than they save.
constexpr std::size_t MASSIMO_INIZI = 64;
// Patterns nest a few groups deep; a deeper one is read as giving no beginnings.
constexpr int PROFONDITA_INIZI = 32;
// A class of more characters than this is not spelled out.
constexpr std::size_t MASSIMO_MEMBRI = 16;
// Strings stop growing at this many bytes: a longer one rarely rules out more places.
constexpr std::size_t MASSIMA_LUNGHEZZA = 12;

constexpr char32_t PRIMA_MAIUSCOLA_LATINA = 0x00C0;
constexpr char32_t ULTIMA_MAIUSCOLA_LATINA = 0x00DE;
constexpr char32_t PRIMA_MINUSCOLA_LATINA = 0x00E0;
constexpr char32_t ULTIMA_MINUSCOLA_LATINA = 0x00FE;
constexpr char32_t PER = 0x00D7;
constexpr char32_t DIVISO = 0x00F7;
// Under (?i) "å" also matches the Angstrom sign U+212B: a string does not hold it.
constexpr char32_t A_CON_ANELLO = 0x00E5;
constexpr char32_t S_LUNGA_CP = 0x017F;
constexpr char32_t KELVIN_CP = 0x212A;
constexpr char32_t PRIMO_ASCII_VISIBILE = 0x21;
constexpr char32_t ULTIMO_ASCII_VISIBILE = 0x7E;
// General punctuation (dashes, typographic quotes): no character there has a case.
constexpr char32_t PRIMA_PUNTEGGIATURA = 0x2010;
constexpr char32_t ULTIMA_PUNTEGGIATURA = 0x205E;

// A character as a string of beginnings holds it: up to three bytes.
struct Forma {
  std::array<char, 3> byte{};
  std::uint8_t lunghezza = 0;
  std::string_view vista() const { return {byte.data(), lunghezza}; }
};

// What a text byte below 0x80 is in a string of beginnings: SPAZI for white space, 0 for a byte
// no string holds, the byte in lower case otherwise.
constexpr std::array<unsigned char, ASCII> LETTURA_ASCII = [] {
  std::array<unsigned char, ASCII> tabella{};
  for (std::size_t byte = 0; byte < tabella.size(); ++byte) {
    if (unicode::spazio_ascii(static_cast<unsigned char>(byte))) {
      tabella[byte] = static_cast<unsigned char>(SPAZI);
    } else if (byte >= PRIMO_ASCII_VISIBILE && byte <= ULTIMO_ASCII_VISIBILE) {
      tabella[byte] = byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + DISTANZA_MAIUSCOLA)
                                                 : static_cast<unsigned char>(byte);
    }
  }
  return tabella;
}();

// The form of a character that is not white space; empty when no string holds it.
Forma forma_di(char32_t c) {
  Forma forma;
  if (c < ASCII) {
    if (c >= PRIMO_ASCII_VISIBILE && c <= ULTIMO_ASCII_VISIBILE) {
      forma.byte[0] = static_cast<char>(LETTURA_ASCII[c]);
      forma.lunghezza = 1;
    }
    return forma;
  }
  if (c == S_LUNGA_CP || c == KELVIN_CP) {
    forma.byte[0] = c == S_LUNGA_CP ? 's' : 'k';
    forma.lunghezza = 1;
    return forma;
  }
  if (c >= PRIMA_MAIUSCOLA_LATINA && c <= ULTIMA_MAIUSCOLA_LATINA && c != PER) c += DISTANZA_MAIUSCOLA;
  const bool latina =
      c >= PRIMA_MINUSCOLA_LATINA && c <= ULTIMA_MINUSCOLA_LATINA && c != DIVISO && c != A_CON_ANELLO;
  const bool punteggiatura = c >= PRIMA_PUNTEGGIATURA && c <= ULTIMA_PUNTEGGIATURA && !unicode::spazio(c);
  if (!latina && !punteggiatura) return forma;
  std::string codifica;
  utf8::aggiungi(codifica, c);
  std::copy(codifica.begin(), codifica.end(), forma.byte.begin());
  forma.lunghezza = static_cast<std::uint8_t>(codifica.size());
  return forma;
}

// A string being read: `completo` while the match so far is exactly `testo`, so that what
// follows may extend it; `confine` when a \b stands before its first character.
struct Pezzo {
  std::string testo;
  bool completo = true;
  bool confine = false;
  auto operator<=>(const Pezzo&) const = default;
};
using Pezzi = std::vector<Pezzo>;

// What zero-width items and empty repetitions leave: the empty string, complete.
Pezzi nulla() {
  return {Pezzo{}};
}

// What an item the strings cannot spell leaves: they stop before it.
Pezzi ignoto() {
  return {Pezzo{"", false, false}};
}

Pezzi spazi() {
  return {Pezzo{std::string(1, SPAZI)}};
}

void normalizza(Pezzi& pezzi) {
  std::sort(pezzi.begin(), pezzi.end());
  pezzi.erase(std::unique(pezzi.begin(), pezzi.end()), pezzi.end());
}

// `testo` followed by `dopo`; where a run of white space meets another they are one run.
std::string unisci(std::string_view testo, std::string_view dopo) {
  std::string unito(testo);
  if (!unito.empty() && unito.back() == SPAZI && !dopo.empty() && dopo.front() == SPAZI)
    dopo.remove_prefix(1);
  unito.append(dopo);
  return unito;
}

Pezzi concatena(const Pezzi& prima, const Pezzi& dopo) {
  const auto completi = static_cast<std::size_t>(
      std::count_if(prima.begin(), prima.end(), [](const Pezzo& p) { return p.completo; }));
  // One string followed by many is no product: it grows by what follows.
  const bool troppi = completi > 1 && completi * dopo.size() > MASSIMO_INIZI;
  Pezzi uniti;
  for (const Pezzo& a : prima) {
    // Past the bound the strings stop, but an empty one must still grow into a beginning.
    if (!a.completo || (troppi && !a.testo.empty()) || a.testo.size() >= MASSIMA_LUNGHEZZA) {
      uniti.push_back({a.testo, false, a.confine});
      continue;
    }
    for (const Pezzo& b : dopo) {
      uniti.push_back({unisci(a.testo, b.testo), b.completo, a.confine || (a.testo.empty() && b.confine)});
    }
  }
  normalizza(uniti);
  return uniti;
}

Pezzi ripeti(Pezzi pezzi, std::size_t minimo, std::size_t massimo) {
  if (massimo == 0) return nulla();
  // A run of white space repeated is still one run.
  const bool solo_spazi = pezzi.size() == 1 && pezzi[0].completo && pezzi[0].testo == std::string(1, SPAZI);
  if (massimo > 1 && !solo_spazi) {
    for (Pezzo& p : pezzi) p.completo = false;
  }
  if (minimo == 0) pezzi.push_back(Pezzo{});
  normalizza(pezzi);
  return pezzi;
}

Pezzi letterale(char32_t c) {
  if (unicode::spazio(c)) return spazi();
  const Forma forma = forma_di(c);
  if (forma.lunghezza == 0) return ignoto();
  return {Pezzo{std::string(forma.vista())}};
}

// The strings a match begins with, read over a source's tree.
class IniziDellAlbero {
 public:
  explicit IniziDellAlbero(const lettura::Albero& albero) : albero_(albero) {}

  Pezzi di(std::uint32_t n) const {
    using T = lettura::Nodo::Tipo;
    const lettura::Nodo& nodo = albero_.nodo(n);
    const std::uint32_t* figli = albero_.figli_di(nodo);
    switch (nodo.tipo) {
      case T::Carattere:
        return letterale(nodo.codice);
      case T::Escape:
        return nodo.lettera == 's' ? spazi() : ignoto();
      case T::Classe:
        return di_classe(nodo);
      case T::Vuoto:
        return nulla();
      case T::Confine:
        return {Pezzo{"", true, true}};
      case T::Alternativa: {
        Pezzi pezzi;
        for (std::uint32_t i = 0; i < nodo.quanti; ++i) {
          Pezzi del_ramo = di(figli[i]);
          pezzi.insert(pezzi.end(), del_ramo.begin(), del_ramo.end());
        }
        normalizza(pezzi);
        return pezzi;
      }
      case T::Sequenza: {
        Pezzi pezzi = nulla();
        for (std::uint32_t i = 0; i < nodo.quanti; ++i) {
          // Once no string may grow, what follows changes nothing.
          if (std::none_of(pezzi.begin(), pezzi.end(), [](const Pezzo& p) { return p.completo; })) break;
          pezzi = concatena(pezzi, di(figli[i]));
        }
        return pezzi;
      }
      case T::Ripetizione:
        return ripeti(di(figli[0]), nodo.minimo, nodo.massimo);
      case T::Qualsiasi:
      case T::Controllo:  // not read: see `inizi_letterali`
      case T::Citazione:
        break;
    }
    return ignoto();
  }

 private:
  // A class spelled out when it is a few single characters.
  Pezzi di_classe(const lettura::Nodo& nodo) const {
    if (nodo.negata) return ignoto();
    Pezzi pezzi;
    std::size_t membri = 0;
    for (std::uint32_t i = 0; i < nodo.quanti; ++i) {
      const lettura::Membro& membro = albero_.membri[nodo.primo + i];
      if (membro.tipo != lettura::Membro::Tipo::Carattere) return ignoto();
      ++membri;
    }
    if (membri > MASSIMO_MEMBRI) return ignoto();
    for (std::uint32_t i = 0; i < nodo.quanti; ++i) {
      const Pezzi uno = letterale(albero_.membri[nodo.primo + i].da);
      pezzi.insert(pezzi.end(), uno.begin(), uno.end());
    }
    normalizza(pezzi);
    return pezzi;
  }

  const lettura::Albero& albero_;
};

}  // namespace

std::optional<std::vector<InizioLetterale>> inizi_letterali(std::string_view sorgente) {
  // The strings are not read through \xHH without braces, \Q...\E, \cX or "\_".
  constexpr std::uint32_t IGNOTI =
      lettura::X_SENZA_GRAFFE | lettura::CITAZIONE | lettura::CONTROLLO | lettura::SOTTOLINEATO;
  const std::optional<lettura::Albero> albero = lettura::leggi(sorgente);
  if (!albero || (albero->costrutti & IGNOTI) != 0 || albero->profondita > PROFONDITA_INIZI)
    return std::nullopt;
  const std::optional<Pezzi> pezzi = IniziDellAlbero(*albero).di(albero->radice);
  if (!pezzi) return std::nullopt;
  std::vector<InizioLetterale> inizi;
  for (const Pezzo& pezzo : *pezzi) {
    // A match that may begin inside a run of white space could begin at any place of the run.
    if (pezzo.testo.empty() || pezzo.testo.front() == SPAZI) return std::nullopt;
    // A \b before a word character: an ASCII one, or a Latin-1 letter (lead byte 0xC3).
    const auto primo = static_cast<unsigned char>(pezzo.testo.front());
    inizi.push_back({pezzo.testo, pezzo.confine && (byte_di_parola(primo) || primo == LATINO_1)});
  }
  // A string that another one begins, with the same condition on what precedes it, adds nothing.
  std::sort(inizi.begin(), inizi.end());
  std::vector<InizioLetterale> necessari;
  for (const InizioLetterale& inizio : inizi) {
    const bool coperto = std::any_of(necessari.begin(), necessari.end(), [&](const InizioLetterale& corto) {
      return inizio.testo.starts_with(corto.testo) &&
             (!corto.a_inizio_di_parola || inizio.a_inizio_di_parola);
    });
    if (!coperto) necessari.push_back(inizio);
  }
  return necessari;
}

std::string come_in_un_inizio(std::string_view testo, std::size_t pos) {
  const char32_t c = utf8::decodifica(testo, pos);
  if (unicode::spazio(c)) return std::string(1, SPAZI);
  return std::string(forma_di(c).vista());
}

PostiDiInizio::PostiDiInizio(std::span<const std::string> sorgenti)
    : sorgenti_(sorgenti.begin(), sorgenti.end()), inizi_(std::make_unique<Inizi[]>(sorgenti.size())) {}

const std::optional<std::vector<InizioLetterale>>& PostiDiInizio::inizi_di(std::size_t modello) const {
  Inizi& suoi = inizi_[modello];
  std::call_once(suoi.letti, [&] { suoi.inizi = inizi_letterali(sorgenti_[modello]); });
  return suoi.inizi;
}

void PostiDiInizio::prepara(Albero& albero) {
  constexpr std::size_t UN_FIGLIO = 1;
  albero.letti.resize(albero.nodi.size());
  for (std::size_t indice = 0; indice < albero.nodi.size(); ++indice) {
    const Nodo& nodo = albero.nodi[indice];
    NodoLetto& letto = albero.letti[indice];
    // The root always has a table: every walk starts there.
    if (indice == 0 || nodo.figli.size() > UN_FIGLIO) {
      Tabella& tabella = albero.tabelle.emplace_back();
      tabella.fill(0);
      for (const auto& [byte, figlio] : nodo.figli) tabella[byte] = figlio;
      letto.con_tabella = true;
      letto.figlio_o_tabella = static_cast<std::uint32_t>(albero.tabelle.size() - 1);
    } else if (!nodo.figli.empty()) {
      letto.byte = nodo.figli.front().first;
      letto.figlio_o_tabella = nodo.figli.front().second;
    }
    letto.primo_modello = static_cast<std::uint32_t>(albero.modelli.size());
    albero.modelli.insert(albero.modelli.end(), nodo.modelli.begin(), nodo.modelli.end());
    letto.fine_modelli = static_cast<std::uint32_t>(albero.modelli.size());
  }
  const Tabella& radice = albero.tabelle.front();
  for (std::size_t primo = 0; primo < ASCII; ++primo) {
    const std::uint32_t figlio = radice[primo];
    if (figlio == 0) continue;
    // A walk that marks a pattern at the first character, or reads white space there (the run
    // may go on), is followed from the root.
    const bool passo_per_passo = albero.letti[figlio].fine_modelli > albero.letti[figlio].primo_modello ||
                                 primo == static_cast<unsigned char>(SPAZI);
    for (std::size_t secondo = 0; secondo < ASCII; ++secondo) {
      const NodoLetto& letto = albero.letti[figlio];
      std::uint32_t nipote = 0;
      if (letto.con_tabella) {
        nipote = albero.tabelle[letto.figlio_o_tabella][secondo];
      } else if (letto.byte == secondo) {
        nipote = letto.figlio_o_tabella;
      }
      albero.dopo_coppia[ASCII * primo + secondo] = passo_per_passo ? PASSO_PER_PASSO : nipote;
    }
  }
  // A character of several bytes may read as "s", "k" or a byte from 0x80 on.
  bool piu_byte = radice['s'] != 0 || radice['k'] != 0;
  for (std::size_t byte = ASCII; byte < radice.size(); ++byte) piu_byte = piu_byte || radice[byte] != 0;
  constexpr std::size_t PRIMO_INIZIALE = 0xC0;  // bytes 0x80 to 0xBF continue a character
  for (std::size_t byte = 0; byte < albero.primi.size(); ++byte) {
    albero.primi[byte] = byte < ASCII ? LETTURA_ASCII[byte] != 0 && radice[LETTURA_ASCII[byte]] != 0
                                      : byte >= PRIMO_INIZIALE && piu_byte;
  }
  for (std::size_t byte = 0; byte < ASCII; ++byte) {
    if (!albero.primi[byte]) continue;
    albero.primi_ascii.push_back(static_cast<unsigned char>(byte));
    albero.primi_di_parola = albero.primi_di_parola && byte_di_parola(static_cast<unsigned char>(byte));
  }
  albero.primi_alti = piu_byte;
}

void PostiDiInizio::aggiungi(Albero& albero, std::string_view testo, std::uint32_t modello) {
  std::uint32_t nodo = 0;
  for (const char c : testo) {
    const auto byte = static_cast<unsigned char>(c);
    const auto& figli = albero.nodi[nodo].figli;
    const auto trovato =
        std::find_if(figli.begin(), figli.end(), [&](const auto& figlio) { return figlio.first == byte; });
    std::uint32_t prossimo = trovato == figli.end() ? 0 : trovato->second;
    if (prossimo == 0) {
      prossimo = static_cast<std::uint32_t>(albero.nodi.size());
      albero.nodi.emplace_back();
      albero.nodi[nodo].figli.emplace_back(byte, prossimo);
    }
    nodo = prossimo;
  }
  std::vector<std::uint32_t>& modelli = albero.nodi[nodo].modelli;
  if (std::find(modelli.begin(), modelli.end(), modello) == modelli.end()) modelli.push_back(modello);
}

// False when a walk of `albero` from `pos` surely marks nothing: most walks end at the first or
// second character, and two ASCII ones are looked up at once.
inline bool PostiDiInizio::puo_partire(const Albero& albero, std::string_view testo, std::size_t pos) {
  const auto primo = static_cast<unsigned char>(testo[pos]);
  if (!albero.primi[primo]) return false;
  if (pos + 1 >= testo.size()) return true;
  const auto secondo = static_cast<unsigned char>(testo[pos + 1]);
  return primo >= ASCII || secondo >= ASCII ||
         albero.dopo_coppia[ASCII * LETTURA_ASCII[primo] + LETTURA_ASCII[secondo]] != 0;
}

// Follows the strings of `albero` from `pos` as far as the text allows, calling `segna(modello,
// pos)` for each pattern one of whose strings ends on the way. A run of white space is read whole:
// in a string it is followed by a character that is not white space, or by nothing.
template <class Segna>
void PostiDiInizio::cammina(const Albero& albero, std::string_view testo, std::size_t pos, Segna& segna) {
  const auto passo = [&albero](std::uint32_t nodo, unsigned char letta) -> std::uint32_t {
    const NodoLetto& letto = albero.letti[nodo];
    if (letto.con_tabella) return albero.tabelle[letto.figlio_o_tabella][letta];
    return letto.byte == letta ? letto.figlio_o_tabella : 0;
  };
  std::uint32_t nodo = 0;
  std::size_t cursore = pos;
  bool negli_spazi = false;  // the last character read was white space
  const auto segna_al_nodo = [&] {
    const NodoLetto& arrivo = albero.letti[nodo];
    for (std::uint32_t i = arrivo.primo_modello; i < arrivo.fine_modelli; ++i) segna(albero.modelli[i], pos);
  };
  if (pos + 1 < testo.size()) {
    // Two ASCII characters at once: the table gives the node after them.
    const auto primo = static_cast<unsigned char>(testo[pos]);
    const auto secondo = static_cast<unsigned char>(testo[pos + 1]);
    if (primo < ASCII && secondo < ASCII) {
      const std::uint32_t dopo = albero.dopo_coppia[ASCII * LETTURA_ASCII[primo] + LETTURA_ASCII[secondo]];
      if (dopo == 0) return;
      if (dopo != PASSO_PER_PASSO) {
        nodo = dopo;
        cursore = pos + 2;
        negli_spazi = LETTURA_ASCII[secondo] == static_cast<unsigned char>(SPAZI);
        segna_al_nodo();
      }
    }
  }
  while (cursore < testo.size()) {
    const auto byte = static_cast<unsigned char>(testo[cursore]);
    if (byte < ASCII) {
      // Most characters: one byte, read through the table.
      const unsigned char letta = LETTURA_ASCII[byte];
      if (letta == 0) return;
      const bool spazio = letta == static_cast<unsigned char>(SPAZI);
      ++cursore;
      if (spazio && negli_spazi) continue;  // the run goes on
      negli_spazi = spazio;
      nodo = passo(nodo, letta);
      if (nodo == 0) return;
    } else {
      Forma forma;
      std::size_t lunghezza = 1;
      const char32_t c = utf8::decodifica(testo, cursore, &lunghezza);
      if (unicode::spazio(c)) {
        forma.byte[0] = SPAZI;
        forma.lunghezza = 1;
      } else {
        forma = forma_di(c);
      }
      if (forma.lunghezza == 0) return;
      const bool spazio = forma.byte[0] == SPAZI;
      cursore += lunghezza;
      if (spazio && negli_spazi) continue;
      negli_spazi = spazio;
      for (std::uint8_t i = 0; i < forma.lunghezza; ++i) {
        nodo = passo(nodo, static_cast<unsigned char>(forma.byte[i]));
        if (nodo == 0) return;
      }
    }
    segna_al_nodo();
  }
}

// Calls `guarda(pos, puo_iniziare_parola(testo, pos))`, in order, at each place of the whole
// blocks of sixteen bytes from the start of the text where a tree may begin (a byte that begins
// one of its strings, after no ASCII word character for the strings that ask it) and at some
// others, which `guarda` looks at again. Returns where the blocks end: 0 when the first bytes of
// the trees are not of the kinds the blocks find.
template <class Guarda>
std::size_t PostiDiInizio::guarda_a_blocchi(const Albero& a_inizio, const Albero& ovunque,
                                            std::string_view testo, Guarda& guarda) {
  std::size_t pos = 0;
  // The ASCII bytes that begin a string anywhere are compared one by one: they are few.
  constexpr std::size_t MASSIMO_CONFRONTI = 8;
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  if (!a_inizio.primi_di_parola || ovunque.primi_ascii.size() > MASSIMO_CONFRONTI) return pos;
  std::array<Sedici, MASSIMO_CONFRONTI> confronti;
  const std::size_t quanti = ovunque.primi_ascii.size();
  for (std::size_t i = 0; i < quanti; ++i) confronti[i] = Sedici::ripetuto(ovunque.primi_ascii[i]);
  const unsigned alti_a_inizio = a_inizio.primi_alti ? 0xFFFF : 0;
  const unsigned alti_ovunque = ovunque.primi_alti ? 0xFFFF : 0;
  // When the strings after no word character open with few ASCII bytes, only the word characters
  // that are one of them, with the bit of lower case set (the byte itself or, for a letter, its
  // capital), are looked at, not every word character.
  std::array<Sedici, MASSIMO_CONFRONTI> piegati;
  std::size_t quanti_piegati = 0;
  std::array<bool, ASCII> gia_piegato{};
  for (const unsigned char primo : a_inizio.primi_ascii) {
    const auto piegato = static_cast<unsigned char>(primo | DISTANZA_MAIUSCOLA);
    if (gia_piegato[piegato]) continue;
    gia_piegato[piegato] = true;
    if (quanti_piegati < MASSIMO_CONFRONTI) piegati[quanti_piegati] = Sedici::ripetuto(piegato);
    ++quanti_piegati;
  }
  const bool pochi_primi = quanti_piegati <= MASSIMO_CONFRONTI;
  unsigned riporto = 0;  // whether the byte before the block is an ASCII word character
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const Sedici blocco = Sedici::leggi(testo.data() + pos);
    // The bytes from 0xC0 up: those that begin a character of several bytes.
    const unsigned alti = blocco.almeno(0xC0).bit();
    unsigned ovunque_qui = alti & alti_ovunque;
    for (std::size_t i = 0; i < quanti; ++i) ovunque_qui |= blocco.uguali(confronti[i]).bit();
    unsigned primi = 0xFFFF;
    if (pochi_primi) {
      const Sedici piegato = blocco | DISTANZA_MAIUSCOLA;
      Sedici uguali{};
      for (std::size_t i = 0; i < quanti_piegati; ++i) uguali |= piegato.uguali(piegati[i]);
      primi = uguali.bit();
      // Most blocks hold no byte a string begins with: the word characters need not be found.
      if ((primi | (alti & alti_a_inizio) | ovunque_qui) == 0) {
        riporto = byte_di_parola(static_cast<unsigned char>(testo[pos + BLOCCO - 1])) ? 1 : 0;
        continue;
      }
    }
    const unsigned parola = maschera_di_parola(blocco);
    const unsigned dopo_parola = ((parola << 1) | riporto) & 0xFFFF;
    unsigned candidati = ((primi & parola) | (alti & alti_a_inizio)) & ~dopo_parola;
    candidati |= ovunque_qui;
    while (candidati != 0) {
      const auto bit = static_cast<unsigned>(__builtin_ctz(candidati));
      guarda(pos + bit, ((dopo_parola >> bit) & 1) == 0);
      candidati &= candidati - 1;
    }
    riporto = parola >> (BLOCCO - 1);
  }
  return pos;
}

namespace {

// Whether the text `parole` indexes may hold `inizio` where a walk reads it. A run of ASCII
// letters and digits of the string after another of its bytes, or at its start after no ASCII
// word character, is read from such bytes of the text (U+017F and U+212A, read as "s" and "k",
// make the index rule nothing out) after a character that is none: a word of the text begins
// with it.
bool nel_testo(const InizioLetterale& inizio, const prefiltro::IndiceParole& parole) {
  const std::string_view testo = inizio.testo;
  for (std::size_t pos = inizio.a_inizio_di_parola ? 0 : 1; pos < testo.size();) {
    const bool dopo_un_altro = pos > 0 && !byte_di_parola(static_cast<unsigned char>(testo[pos - 1]));
    const std::string_view parte = prefiltro::inizio_alfanumerico(testo.substr(pos));
    if (parte.empty()) {
      ++pos;
      continue;
    }
    if ((pos == 0 || dopo_un_altro) && !parole.ha_parola_che_inizia(parte)) return false;
    pos += parte.size();
  }
  return true;
}

}  // namespace

std::vector<std::vector<std::size_t>> PostiDiInizio::posti(std::string_view testo,
                                                           const std::vector<bool>& cercati) const {
  return posti_con(testo, cercati, nullptr);
}

std::vector<std::vector<std::size_t>> PostiDiInizio::posti(std::string_view testo,
                                                           const std::vector<bool>& cercati,
                                                           const prefiltro::IndiceParole& parole) const {
  return posti_con(testo, cercati, &parole);
}

std::vector<std::vector<std::size_t>> PostiDiInizio::posti_con(std::string_view testo,
                                                               const std::vector<bool>& cercati,
                                                               const prefiltro::IndiceParole* parole) const {
  std::vector<std::vector<std::size_t>> posti(sorgenti_.size());
  Albero a_inizio;  // strings tried only after no ASCII word character
  Albero ovunque;   // strings tried at every character
  bool qualcuno = false;
  for (std::size_t modello = 0; modello < sorgenti_.size(); ++modello) {
    if (!cercati[modello] || !inizi_di(modello)) continue;
    for (const InizioLetterale& inizio : *inizi_di(modello)) {
      // A string the text cannot hold marks no place.
      if (parole != nullptr && !nel_testo(inizio, *parole)) continue;
      qualcuno = true;
      aggiungi(inizio.a_inizio_di_parola ? a_inizio : ovunque, inizio.testo,
               static_cast<std::uint32_t>(modello));
    }
  }
  if (!qualcuno) return posti;
  prepara(a_inizio);
  prepara(ovunque);
  auto segna = [&](std::uint32_t modello, std::size_t pos) {
    std::vector<std::size_t>& suoi = posti[modello];
    if (suoi.empty() || suoi.back() != pos) suoi.push_back(pos);
  };
  // `a_inizio_di_parola`: no ASCII word character precedes `pos`.
  const auto guarda = [&](std::size_t pos, bool a_inizio_di_parola) {
    if (puo_partire(ovunque, testo, pos)) cammina(ovunque, testo, pos, segna);
    if (a_inizio_di_parola && puo_partire(a_inizio, testo, pos)) cammina(a_inizio, testo, pos, segna);
  };
  for (std::size_t pos = guarda_a_blocchi(a_inizio, ovunque, testo, guarda); pos < testo.size(); ++pos) {
    guarda(pos, puo_iniziare_parola(testo, pos));
  }
  return posti;
}

}  // namespace mirvessa::detection::rules::ancorata
