#include "rules/tecnici.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "blocchi.h"
#include "prefiltro/prefiltro.h"
#include "rules/ricerca_ancorata.h"
#include "rules/spazi_occupati.h"

namespace mirvessa::detection::rules::tecnici {

namespace {

constexpr std::size_t MASSIMO_GRUPPO_IPV6 = 4;
constexpr std::size_t GRUPPI_MINIMI_IPV6 = 3;
constexpr std::size_t DUE_PUNTI_MINIMI_IPV6 = 3;
constexpr int MASSIMO_OTTETTO = 255;

const pattern::Pattern& uuid() {
  static const pattern::Pattern UUID =
      pattern::Pattern::fisso(R"((?i)\b[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\b)");
  return UUID;
}

const pattern::Pattern& mac() {
  static const pattern::Pattern MAC = pattern::Pattern::fisso(R"((?i)\b[0-9a-f]{2}(?:[:-][0-9a-f]{2}){5}\b)");
  return MAC;
}

// No word boundaries: the checks of `ipv6_plausibile` do the filtering.
const pattern::Pattern& ip_v6() {
  static const pattern::Pattern IP_V6 =
      pattern::Pattern::fisso(R"((?i)[0-9a-f]{0,4}(?::{1,2}[0-9a-f]{0,4}){2,7})");
  return IP_V6;
}

const pattern::Pattern& ip_v4() {
  static const pattern::Pattern IP_V4 =
      pattern::Pattern::fisso(R"(\b(\d{1,3})\.(\d{1,3})\.(\d{1,3})\.(\d{1,3})\b)");
  return IP_V4;
}

// Letters and digits without I, O and Q.
const pattern::Pattern& vin() {
  static const pattern::Pattern VIN = pattern::Pattern::fisso(R"((?i)\b[A-HJ-NPR-Z0-9]{17}\b)");
  return VIN;
}

bool cifra_ascii(char c) {
  return c >= '0' && c <= '9';
}

const pattern::Pattern& ip_v6_ancorato() {
  static const pattern::Pattern IP_V6_ANCORATO = ancorata::ancora(ip_v6().sorgente());
  return IP_V6_ANCORATO;
}

const pattern::Pattern& ip_v4_ancorato() {
  static const pattern::Pattern IP_V4_ANCORATO = ancorata::ancora(ip_v4().sorgente());
  return IP_V4_ANCORATO;
}

const pattern::Pattern& vin_ancorato() {
  static const pattern::Pattern VIN_ANCORATO = ancorata::ancora(vin().sorgente());
  return VIN_ANCORATO;
}

bool esadecimale(char c) {
  return cifra_ascii(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// An IPv6 match opens with at most four hex digits and then a colon: the first place at or after
// `da`, up to four bytes before the next colon, from which only hex digits lead to it.
std::size_t prossimo_ipv6(std::string_view testo, std::size_t da) {
  const std::size_t due_punti = testo.find(':', da);
  if (due_punti == std::string_view::npos) return due_punti;
  std::size_t inizio = due_punti;
  while (inizio > da && due_punti - inizio < MASSIMO_GRUPPO_IPV6 && esadecimale(testo[inizio - 1])) --inizio;
  return inizio;
}

// An IPv4 match opens with one to three digits after no word character, then a dot.
std::size_t prossimo_ipv4(std::string_view testo, std::size_t da) {
  constexpr std::size_t CIFRE_MASSIME = 3;
  for (std::size_t pos = ancorata::prossima_cifra_a_inizio(testo, da); pos != std::string_view::npos;
       pos = ancorata::prossima_cifra_a_inizio(testo, pos + 1)) {
    const std::size_t cifre = ancorata::cifre_da(testo, pos);
    if (cifre == 0) return pos;  // a digit that is not ASCII: let the pattern decide
    if (cifre > CIFRE_MASSIME || pos + cifre >= testo.size()) continue;
    const auto dopo = static_cast<unsigned char>(testo[pos + cifre]);
    if (dopo == '.' || dopo >= 0x80) return pos;
  }
  return std::string_view::npos;
}

// The length of a character of the VIN class at `pos` (an ASCII letter or digit, or one of the
// two characters that (?i) reads as "s" and "k"), or 0.
std::size_t carattere_vin(std::string_view testo, std::size_t pos) {
  constexpr std::string_view S_LUNGA = "\xC5\xBF";
  constexpr std::string_view KELVIN = "\xE2\x84\xAA";
  const auto byte = static_cast<unsigned char>(testo[pos]);
  if (ancorata::byte_di_parola(byte)) return byte == '_' ? 0 : 1;
  if (byte != static_cast<unsigned char>(S_LUNGA[0]) && byte != static_cast<unsigned char>(KELVIN[0]))
    return 0;
  if (testo.substr(pos, S_LUNGA.size()) == S_LUNGA) return S_LUNGA.size();
  if (testo.substr(pos, KELVIN.size()) == KELVIN) return KELVIN.size();
  return 0;
}

// An ASCII byte that is no word character: never inside a VIN.
bool spezza_un_vin(unsigned char byte) {
  return byte < 0x80 && !ancorata::byte_di_parola(byte);
}

// The bytes of a block that do not break a VIN: the ASCII word characters and the bytes from 0x80 up
// (whose high bit is its own mark).
blocchi::Sedici non_spezzano_un_vin(blocchi::Sedici blocco) {
  return blocco.tra('0', '9') | blocco.tra('A', 'Z') | blocco.tra('a', 'z') | blocco.uguali('_') | blocco;
}

// The first place at or after `pos` from which 17 bytes hold no byte that breaks a VIN, or npos.
std::size_t prossimi_diciassette_interi(std::string_view testo, std::size_t pos) {
  constexpr std::size_t CARATTERI_VIN = 17;
  // Sixty-four places at a time, with the sixteen bytes after them: a place qualifies when its bit
  // and the sixteen above it are all set, none of the bytes breaking.
  for (; pos + 80 <= testo.size(); pos += 64) {
    const char* byte = testo.data() + pos;
    const std::uint64_t interi = blocchi::segnati_nei_64(byte, non_spezzano_un_vin)[0];
    const std::uint64_t interi_dopo = non_spezzano_un_vin(blocchi::Sedici::leggi(byte + 64)).bit();
    std::uint64_t primi = interi;
    for (unsigned k = 1; k < CARATTERI_VIN; ++k) primi &= interi >> k | interi_dopo << (64 - k);
    if (primi != 0) return pos + static_cast<std::size_t>(std::countr_zero(primi));
  }
  std::size_t interi = 0;  // the bytes from `inizio` to `pos`, none of which breaks
  std::size_t inizio = pos;
  for (; pos < testo.size(); ++pos) {
    if (spezza_un_vin(static_cast<unsigned char>(testo[pos]))) {
      interi = 0;
      inizio = pos + 1;
      continue;
    }
    if (++interi == CARATTERI_VIN) return inizio;
  }
  return std::string_view::npos;
}

// A VIN match is a run of at least 17 class characters after no word character. Between two ASCII
// bytes that are no word character (or the ends of the text) the bytes are word bytes, "_" and
// bytes from 0x80 up, and a start where a word can begin is the first of them or one right after a
// byte from 0x80 up; fewer than 17 bytes hold no match. The places given are those starts from
// `da` on with 17 class characters from them, a few more than where the pattern matches (after
// the long s or the Kelvin sign the pattern sees no word boundary), which it turns away.
std::size_t prossimo_vin(std::string_view testo, std::size_t da) {
  constexpr std::size_t CARATTERI_VIN = 17;
  const std::size_t n = testo.size();
  for (std::size_t pos = prossimi_diciassette_interi(testo, da); pos != std::string_view::npos;) {
    std::size_t fine = pos;
    while (fine < n && !spezza_un_vin(static_cast<unsigned char>(testo[fine]))) ++fine;
    for (std::size_t inizio = pos; inizio + CARATTERI_VIN <= fine; ++inizio) {
      if (!ancorata::puo_iniziare_parola(testo, inizio)) continue;
      std::size_t contati = 0;
      for (std::size_t lunghezza = 0, p = inizio;
           contati < CARATTERI_VIN && p < fine && (lunghezza = carattere_vin(testo, p)) > 0; p += lunghezza) {
        ++contati;
      }
      if (contati == CARATTERI_VIN) return inizio;
    }
    pos = prossimi_diciassette_interi(testo, fine);
  }
  return std::string_view::npos;
}

bool lettera_ascii(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool ipv6_plausibile(std::string_view candidato) {
  std::size_t doppi = 0;
  for (std::size_t pos = candidato.find("::"); pos != std::string_view::npos;
       pos = candidato.find("::", pos + 2)) {
    ++doppi;
  }
  const auto due_punti = static_cast<std::size_t>(std::count(candidato.begin(), candidato.end(), ':'));
  if (due_punti < DUE_PUNTI_MINIMI_IPV6 && doppi == 0) return false;
  if (doppi > 1) return false;
  std::size_t pieni = 0;
  std::size_t inizio = 0;
  while (true) {
    const std::size_t fine = std::min(candidato.find(':', inizio), candidato.size());
    const std::string_view gruppo = candidato.substr(inizio, fine - inizio);
    if (gruppo.size() > MASSIMO_GRUPPO_IPV6 || !std::all_of(gruppo.begin(), gruppo.end(), esadecimale)) {
      return false;
    }
    if (!gruppo.empty()) ++pieni;
    if (fine == candidato.size()) break;
    inizio = fine + 1;
  }
  return pieni >= GRUPPI_MINIMI_IPV6;
}

// Each part 0-255 in ASCII digits; leading zeros are allowed.
bool ipv4_valido(std::string_view testo, const pattern::Match& m) {
  for (std::size_t gruppo = 1; gruppo <= 4; ++gruppo) {
    const pattern::Intervallo parte = *m.gruppo(gruppo);
    const std::string_view cifre = testo.substr(parte.inizio, parte.fine - parte.inizio);
    if (!std::all_of(cifre.begin(), cifre.end(), cifra_ascii)) return false;
    int valore = 0;
    for (const char c : cifre) valore = valore * 10 + (c - '0');
    if (valore > MASSIMO_OTTETTO) return false;
  }
  return true;
}

bool vin_valido(std::string_view candidato) {
  return std::any_of(candidato.begin(), candidato.end(), lettera_ascii) &&
         std::any_of(candidato.begin(), candidato.end(), cifra_ascii);
}

struct Tipo {
  const pattern::Pattern& (*modello)();
  std::string_view prefisso;
  EntityCategory categoria;
  bool (*accetta)(std::string_view testo, const pattern::Match& m);
};

std::string_view valore(std::string_view testo, const pattern::Match& m) {
  return testo.substr(m.start(), m.end() - m.start());
}

const Tipo TIPI[] = {
    {uuid, "uuid", EntityCategory::IdentificativoDispositivo,
     [](std::string_view, const pattern::Match&) { return true; }},
    {mac, "mac", EntityCategory::IdentificativoDispositivo,
     [](std::string_view, const pattern::Match&) { return true; }},
    {ip_v6, "ipv6", EntityCategory::IndirizzoIp,
     [](std::string_view testo, const pattern::Match& m) { return ipv6_plausibile(valore(testo, m)); }},
    {ip_v4, "ipv4", EntityCategory::IndirizzoIp, ipv4_valido},
    {vin, "vin", EntityCategory::IdentificativoDispositivo,
     [](std::string_view testo, const pattern::Match& m) { return vin_valido(valore(testo, m)); }},
};

std::expected<std::vector<pattern::Match>, pattern::PatternError> candidati_di(const Tipo& tipo,
                                                                               std::string_view testo) {
  const pattern::Pattern& modello = tipo.modello();
  if (&modello == &ip_v6()) return ancorata::tutte_dove(modello, ip_v6_ancorato(), testo, prossimo_ipv6);
  if (&modello == &ip_v4()) return ancorata::tutte_dove(modello, ip_v4_ancorato(), testo, prossimo_ipv4);
  if (&modello == &vin()) return ancorata::tutte_dove(modello, vin_ancorato(), testo, prossimo_vin);
  return prefiltro::tutte_filtrate(modello, testo);
}

}  // namespace

RisultatoCompatto find_tecnici_compatte(std::string_view testo) {
  Compatte trovate;
  SpaziOccupati occupati;
  for (const Tipo& tipo : TIPI) {
    auto candidati = candidati_di(tipo, testo);
    if (!candidati) return std::unexpected(std::move(candidati.error()));
    for (const pattern::Match& m : *candidati) {
      // A MAC address written with colons also reads as an IPv6 address: it is reported once.
      if (!occupati.libero(m.start(), m.end()) || !tipo.accetta(testo, m)) continue;
      occupati.prendi(m.start(), m.end());
      trovate.aggiungi_senza_segnaposto(m.start(), m.end(), tipo.prefisso, trovate.size(), tipo.categoria,
                                        ConfidenceLevel::High, false);
    }
  }
  return trovate;
}

RisultatoRegola find_tecnici(std::string_view testo) {
  RisultatoCompatto trovate = find_tecnici_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

}  // namespace mirvessa::detection::rules::tecnici
