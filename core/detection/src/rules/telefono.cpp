#include "rules/telefono.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "blocchi.h"
#include "detection/rules/contesto.h"
#include "prefiltro/prefiltro.h"
#include "rules/ricerca_ancorata.h"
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

using blocchi::Sedici;

constexpr std::string_view SORGENTE_ITALIANA =
    R"((?=[(+0-9\x{660}-\x{10FFFF}])(?:\(\+ ?39\)[^\S\r\n]?|\+ ?39(?:[^\S\r\n]|[./-])?)?(?:\(\d{2,5}\)|\d{2,5})(?:(?:[^\S\r\n]|[./-]){0,3}\d{2,8}){1,3})";

const pattern::Pattern& telefono_regex() {
  static const pattern::Pattern TELEFONO_REGEX = pattern::Pattern::fisso(SORGENTE_ITALIANA);
  return TELEFONO_REGEX;
}

const pattern::Pattern& telefono_regex_ancorata() {
  static const pattern::Pattern TELEFONO_REGEX_ANCORATA = ancorata::ancora(SORGENTE_ITALIANA);
  return TELEFONO_REGEX_ANCORATA;
}

// The first byte of U+0640, the lowest character sharing a first byte with U+0660.
constexpr unsigned char PRIMO_DI_ALTRA_CIFRA = 0xD9;

bool primo_di_un_numero(unsigned char byte) {
  return byte == '(' || byte == '+' || (byte >= '0' && byte <= '9') || byte >= PRIMO_DI_ALTRA_CIFRA;
}

// False when the bytes at `pos` (one `primo_di_un_numero` takes) surely begin no match: after "("
// the pattern takes "+" or a digit, after "+" a blank or "3"; from a digit on it takes four digits,
// two or more of them and then a separator or a digit, or one and then a digit. A byte beyond
// ASCII or an ASCII control may be a digit or a separator.
bool puo_cominciare_un_numero(std::string_view testo, std::size_t pos) {
  const auto byte = [&](std::size_t i) {
    return i < testo.size() ? static_cast<unsigned char>(testo[i]) : 0;
  };
  const unsigned char primo = byte(pos);
  if (primo >= PRIMO_DI_ALTRA_CIFRA) return true;
  if (pos + 1 >= testo.size()) return false;
  const unsigned char secondo = byte(pos + 1);
  if (primo == '+') return secondo == ' ' || secondo == '3';
  if (primo == '(')
    return secondo == '+' || ancorata::cifra_ascii(secondo) || secondo >= PRIMO_DI_ALTRA_CIFRA;
  constexpr std::size_t CIFRE_SICURE = 4;
  std::size_t fine = pos + 1;
  while (fine < testo.size() && fine - pos < CIFRE_SICURE && ancorata::cifra_ascii(byte(fine))) ++fine;
  if (fine - pos >= CIFRE_SICURE) return true;
  if (fine >= testo.size()) return false;
  const unsigned char dopo = byte(fine);
  if (dopo >= 0x80) return true;
  if (fine - pos == 1) return false;
  return dopo <= ' ' || dopo == '.' || dopo == '/' || dopo == '-';
}

// The offset of the first of the sixteen bytes at `byte` that may begin an Italian number (see
// `primo_di_un_numero`), or 16.
std::size_t primo_di_un_numero_in_blocco(const unsigned char* byte) {
  const Sedici blocco = Sedici::leggi(reinterpret_cast<const char*>(byte));
  return (blocco.tra('0', '9') | blocco.almeno(PRIMO_DI_ALTRA_CIFRA) | blocco.uguali('(') |
          blocco.uguali('+'))
      .primo();
}

// The first place at or after `pos` whose byte may begin an Italian number, or the text's length.
std::size_t prossimo_primo_di_un_numero(std::string_view testo, std::size_t pos) {
  constexpr std::size_t BLOCCO = 16;
  const auto* byte = reinterpret_cast<const unsigned char*>(testo.data());
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const std::size_t primo = primo_di_un_numero_in_blocco(byte + pos);
    if (primo < BLOCCO) return pos + primo;
  }
  while (pos < testo.size() && !primo_di_un_numero(byte[pos])) ++pos;
  return std::min(pos, testo.size());
}

// The end of the match of SORGENTE_ITALIANA at `pos` read over ASCII bytes (none when there is
// no match), or nullopt when a byte the pattern looks at is beyond ASCII (a digit of another
// script or white space of another kind may stand there): the pattern is then searched.
//
// Over ASCII the pattern's choices come down to these. The prefix is "(+39)" or "+39" when the
// text holds one (each with its optional blank and separator, taken when they stand there: what
// follows must be a digit or "("), else none; none of the other choices can match from "(" or
// "+". The area code in brackets holds exactly the digits before ")"; without them it takes five
// digits at most and gives back one at a time while the first group after it fails. A group takes
// the whole run of separators before its digits (four or more leave one before them) and then as
// many digits as it may; the groups go on while one matches, three at most, and the match ends
// with the last.
std::optional<std::optional<std::size_t>> numero_italiano_ascii(std::string_view testo, std::size_t pos) {
  bool incerto = false;
  const auto byte = [&](std::size_t p) -> unsigned char {
    if (p >= testo.size()) return 0;
    const auto b = static_cast<unsigned char>(testo[p]);
    if (b >= 0x80) incerto = true;
    return b;
  };
  const auto cifra = [&](std::size_t p) { return ancorata::cifra_ascii(byte(p)); };
  // White space but CR and LF.
  const auto spazio = [&](std::size_t p) {
    const unsigned char b = byte(p);
    return b == ' ' || b == '\t' || b == '\v' || b == '\f';
  };
  const auto separatore = [&](std::size_t p) {
    const unsigned char b = byte(p);
    return spazio(p) || b == '.' || b == '/' || b == '-';
  };
  // The digits from `p`, counted up to `massimo`: the pattern takes no more in a row, so a long run
  // is not read to its end at every number it holds, and the byte after the `massimo`-th digit,
  // which the pattern does not look at either, is not looked at.
  const auto cifre_da = [&](std::size_t p, std::size_t massimo) {
    std::size_t fine = p;
    while (fine - p < massimo && cifra(fine)) ++fine;
    return fine - p;
  };
  // The end of the groups from `p`, or nullopt when the first one fails.
  const auto gruppi = [&](std::size_t p) -> std::optional<std::size_t> {
    constexpr std::size_t GRUPPI = 3;
    constexpr std::size_t SEPARATORI = 3;
    constexpr std::size_t CIFRE_MINIME = 2;
    constexpr std::size_t CIFRE_MASSIME = 8;
    std::optional<std::size_t> fine;
    for (std::size_t gruppo = 0; gruppo < GRUPPI; ++gruppo) {
      std::size_t q = p;
      std::size_t separatori = 0;
      while (separatori <= SEPARATORI && separatore(q)) {
        ++q;
        ++separatori;
      }
      if (separatori > SEPARATORI) break;
      const std::size_t cifre = cifre_da(q, CIFRE_MASSIME);
      if (cifre < CIFRE_MINIME) break;
      p = q + cifre;
      fine = p;
    }
    return fine;
  };
  const auto leggi = [&](std::size_t q) -> std::optional<std::size_t> {
    constexpr std::size_t AREA_MINIMA = 2;
    constexpr std::size_t AREA_MASSIMA = 5;
    if (byte(q) == '(') {
      const std::size_t cifre = cifre_da(q + 1, AREA_MASSIMA + 1);
      if (cifre < AREA_MINIMA || cifre > AREA_MASSIMA || byte(q + 1 + cifre) != ')') return std::nullopt;
      return gruppi(q + cifre + 2);
    }
    const std::size_t cifre = cifre_da(q, AREA_MASSIMA);
    for (std::size_t area = cifre; area >= AREA_MINIMA; --area) {
      if (const std::optional<std::size_t> fine = gruppi(q + area)) return fine;
    }
    return std::nullopt;
  };
  const auto trentanove = [&](std::size_t p) { return byte(p) == '3' && byte(p + 1) == '9'; };
  std::size_t dopo_il_prefisso = pos;
  if (byte(pos) == '(' && byte(pos + 1) == '+') {
    const std::size_t q = pos + 2 + (byte(pos + 2) == ' ' ? 1 : 0);
    if (trentanove(q) && byte(q + 2) == ')') dopo_il_prefisso = q + 3 + (spazio(q + 3) ? 1 : 0);
  } else if (byte(pos) == '+') {
    const std::size_t q = pos + 1 + (byte(pos + 1) == ' ' ? 1 : 0);
    if (trentanove(q)) dopo_il_prefisso = q + 2 + (separatore(q + 2) ? 1 : 0);
  }
  const std::optional<std::size_t> fine = leggi(dopo_il_prefisso);
  if (incerto) return std::nullopt;
  return fine;
}

constexpr std::string_view SORGENTE_ESTERA =
    R"((?:\+|\b00)[^\S\r\n]?[1-9]\d{0,2}(?:(?:[^\S\r\n]|[./-]){1,2}(?:\(\d{1,5}\)|\d{1,8})){2,6}\b|\+[1-9]\d{7,14}\b)";
constexpr std::string_view SORGENTE_CIFRA_PER_CIFRA = R"(\b[03](?:[ \t.\-]\d){8,10}\b)";
constexpr std::string_view SORGENTE_NORDAMERICANA = R"(\([2-9]\d{2}\)[^\S\r\n]?\d{3}[-. ]\d{4}\b)";

const pattern::Pattern& telefono_estero() {
  static const pattern::Pattern TELEFONO_ESTERO = pattern::Pattern::fisso(SORGENTE_ESTERA);
  return TELEFONO_ESTERO;
}

const pattern::Pattern& telefono_estero_ancorato() {
  static const pattern::Pattern TELEFONO_ESTERO_ANCORATO = ancorata::ancora(SORGENTE_ESTERA);
  return TELEFONO_ESTERO_ANCORATO;
}

const pattern::Pattern& telefono_nordamericano() {
  static const pattern::Pattern TELEFONO_NORDAMERICANO = pattern::Pattern::fisso(SORGENTE_NORDAMERICANA);
  return TELEFONO_NORDAMERICANO;
}

const pattern::Pattern& telefono_nordamericano_ancorato() {
  static const pattern::Pattern TELEFONO_NORDAMERICANO_ANCORATO = ancorata::ancora(SORGENTE_NORDAMERICANA);
  return TELEFONO_NORDAMERICANO_ANCORATO;
}

const pattern::Pattern& telefono_cifra_per_cifra() {
  static const pattern::Pattern TELEFONO_CIFRA_PER_CIFRA = pattern::Pattern::fisso(SORGENTE_CIFRA_PER_CIFRA);
  return TELEFONO_CIFRA_PER_CIFRA;
}

const pattern::Pattern& telefono_cifra_per_cifra_ancorato() {
  static const pattern::Pattern TELEFONO_CIFRA_PER_CIFRA_ANCORATO =
      ancorata::ancora(SORGENTE_CIFRA_PER_CIFRA);
  return TELEFONO_CIFRA_PER_CIFRA_ANCORATO;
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
  void aggiungi(const pattern::Match& m) { aggiungi(pattern::Intervallo{m.start(), m.end()}); }
  void aggiungi(const pattern::Intervallo& numero) {
    nuovi_.emplace_back(numero.inizio, numero.fine);
    entita_.aggiungi(numero.inizio, numero.fine, "tel", entita_.size(), EntityCategory::Telefono,
                     ConfidenceLevel::High, false);
  }
  // Ends a pass: its spans join the sorted ones.
  void fine_del_passo() {
    const auto meta = static_cast<std::ptrdiff_t>(presi_.size());
    presi_.insert(presi_.end(), nuovi_.begin(), nuovi_.end());
    std::inplace_merge(presi_.begin(), presi_.begin() + meta, presi_.end());
    nuovi_.clear();
    cursore_ = 0;
  }
  Compatte entita() && { return std::move(entita_); }

 private:
  Compatte entita_;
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

bool accetta_italiano(std::string_view testo, const pattern::Intervallo& numero) {
  const std::string_view candidato = testo.substr(numero.inizio, numero.fine - numero.inizio);
  const std::string cifre = cifre_ascii(candidato);
  if (cifre.size() < 6 || cifre.size() > 14) return false;
  const bool prefisso_esplicito = candidato.starts_with("+") || candidato.starts_with("(+");
  const std::string nazionali = cifre_nazionali(cifre, prefisso_esplicito);
  if (nazionali.size() < 6 || nazionali.size() > 11) return false;
  if (nazionali[0] != '3' && nazionali[0] != '0') return false;

  if (sembra_un_telefono(testo, numero.inizio, candidato)) return true;

  const bool cellulare = nazionali.size() == 10 && nazionali[0] == '3' && nazionali[1] >= '1';
  const bool fisso_in_gruppi =
      nazionali.size() == 11 && nazionali.starts_with("07") && gruppi_di_cifre(candidato) >= 2;
  const auto abbreviazione = [&] {
    return contesto::annunciato_come(testo, numero.inizio, FINESTRA_ETICHETTA, ABBREVIAZIONI_TELEFONO);
  };
  if (!cellulare && !fisso_in_gruppi) return abbreviazione();

  const bool incollato_prima =
      numero.inizio > 0 && alfanumerico(utf8::decodifica(testo, utf8::arretra(testo, numero.inizio)));
  const bool incollato_dopo =
      numero.fine < testo.size() && alfanumerico(utf8::decodifica(testo, numero.fine));
  if (incollato_prima || incollato_dopo) return abbreviazione();
  if (contesto::annunciato_come(testo, numero.inizio, FINESTRA_ETICHETTA, ETICHETTE_NON_TELEFONO)) {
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
  return sembra_un_telefono(testo, m.start(), candidato);
}

}  // namespace

std::string sorgente_italiana() {
  return std::string(SORGENTE_ITALIANA);
}

std::string sorgente_estera() {
  return std::string(SORGENTE_ESTERA);
}

std::string sorgente_cifra_per_cifra() {
  return std::string(SORGENTE_CIFRA_PER_CIFRA);
}

std::string sorgente_nordamericana() {
  return std::string(SORGENTE_NORDAMERICANA);
}

PostiDeiNumeri posti_dei_numeri(std::string_view testo) {
  // Every foreign number begins with "+", or with "00" after no word character, and then holds a
  // blank or a digit from 1; a number dictated digit by digit begins with "0" or "3" after no word
  // character and then a separator of its own and a digit; a North-American one with "(" and a
  // digit from 2. A byte beyond ASCII where a digit or a blank should stand may be one.
  PostiDeiNumeri posti;
  const auto byte = [&](std::size_t p) {
    return p < testo.size() ? static_cast<unsigned char>(testo[p]) : 0;
  };
  const auto cifra_o_altro = [&](std::size_t p) { return ancorata::cifra_ascii(byte(p)) || byte(p) >= 0x80; };
  const auto guarda = [&](std::size_t pos) {
    const unsigned char qui = byte(pos);
    const unsigned char dopo = byte(pos + 1);
    if (qui == '(') {
      if (dopo >= '2' && dopo <= '9') posti.nordamericani.push_back(pos);
      return;
    }
    if (qui == '+' || (qui == '0' && dopo == '0' && ancorata::puo_iniziare_parola(testo, pos))) {
      const std::size_t prefisso = qui == '+' ? 1 : 2;
      const unsigned char primo = byte(pos + prefisso);
      const bool spazio = primo == ' ' || primo == '\t' || primo == '\v' || primo == '\f' || primo >= 0x80;
      if (spazio || (primo >= '1' && primo <= '9')) posti.esteri.push_back(pos);
      if (qui == '+') return;
    }
    if ((qui == '0' || qui == '3') && ancorata::puo_iniziare_parola(testo, pos) &&
        (dopo == ' ' || dopo == '\t' || dopo == '.' || dopo == '-') && cifra_o_altro(pos + 2)) {
      posti.dettati.push_back(pos);
    }
  };
  std::size_t pos = 0;
  // Sixty-four bytes at a time: "+", "(" and the first digit of a run, when it is "0" or "3".
  constexpr std::size_t PASSO = 64;
  const auto cifra = [](blocchi::Sedici blocco) { return blocco.tra('0', '9'); };
  const auto segno = [](blocchi::Sedici blocco) { return blocco.uguali('+') | blocco.uguali('('); };
  const auto zero_o_tre = [](blocchi::Sedici blocco) { return blocco.uguali('0') | blocco.uguali('3'); };
  std::uint64_t riporto = 0;  // whether the byte before the sixty-four is an ASCII digit
  for (; pos + PASSO <= testo.size(); pos += PASSO) {
    const auto [cifre, segni, zeri_e_tre] =
        blocchi::segnati_nei_64(testo.data() + pos, cifra, segno, zero_o_tre);
    for (std::uint64_t candidati = segni | (zeri_e_tre & ~((cifre << 1) | riporto)); candidati != 0;
         candidati &= candidati - 1) {
      guarda(pos + static_cast<std::size_t>(__builtin_ctzll(candidati)));
    }
    riporto = cifre >> (PASSO - 1);
  }
  for (; pos < testo.size(); ++pos) guarda(pos);
  return posti;
}

// A match that begins with a digit right after an ASCII digit would also match one place before,
// as a longer first group, or, when that group already holds five digits, as two digits and then
// a group of the other four. So the free search never begins a match there unless it resumes
// there after a match, and where an attempt at a digit fails every attempt up to the end of its
// run of ASCII digits fails too.
//
// An attempt of the pattern has a few hundred paths at most, far below the default limits, so the
// reading over ASCII gives what the search gives; with limits lowered for a test every attempt is
// searched, as its errors are wanted.
std::expected<std::vector<pattern::Intervallo>, pattern::PatternError> numeri_italiani(
    std::string_view testo) {
  std::vector<pattern::Intervallo> trovati;
  if (!prefiltro::prefiltro_di(telefono_regex()).puo_combaciare(*prefiltro::indice_di(testo))) return trovati;
  const bool leggibili = pattern::limiti_predefiniti();
  for (std::size_t da = prossimo_primo_di_un_numero(testo, 0); da < testo.size();
       da = prossimo_primo_di_un_numero(testo, da)) {
    if (!puo_cominciare_un_numero(testo, da)) {
      ++da;
      continue;
    }
    std::optional<std::size_t> fine;
    const std::optional<std::optional<std::size_t>> letta =
        leggibili ? numero_italiano_ascii(testo, da) : std::nullopt;
    if (letta) {
      fine = *letta;
    } else {
      auto trovato = telefono_regex_ancorata().cerca(testo, da);
      if (!trovato) return std::unexpected(std::move(trovato.error()));
      if (trovato->has_value()) fine = (*trovato)->end();
    }
    if (fine) {
      // No match is empty.
      trovati.push_back({da, *fine});
      da = *fine;
    } else if (cifra_ascii(testo[da])) {
      while (da < testo.size() && cifra_ascii(testo[da])) ++da;
    } else {
      da = utf8::avanza(testo, da);
    }
  }
  return trovati;
}

std::span<const std::string_view> etichette_non_telefono() {
  return ETICHETTE_NON_TELEFONO;
}
std::span<const std::string_view> abbreviazioni_telefono() {
  return ABBREVIAZIONI_TELEFONO;
}

RisultatoCompatto find_telefono_compatte(std::string_view testo) {
  Trovate trovate;

  {
    // Each pass's matches are freed before the next pass searches.
    auto italiani = numeri_italiani(testo);
    if (!italiani) return std::unexpected(std::move(italiani.error()));
    for (const pattern::Intervallo& numero : *italiani) {
      if (accetta_italiano(testo, numero)) trovate.aggiungi(numero);
    }
  }
  trovate.fine_del_passo();

  // The places are walked for only when a pass asks for them, once the words of the text leave
  // its numbers possible, and then serve all three passes: most texts rule out every one.
  std::optional<PostiDeiNumeri> posti;
  const auto dai_posti = [&](std::vector<std::size_t> PostiDeiNumeri::*di_un_passo) {
    return [&, di_un_passo](std::string_view letto, std::size_t da) {
      if (!posti) posti = posti_dei_numeri(testo);
      return ancorata::dai_posti((*posti).*di_un_passo)(letto, da);
    };
  };
  {
    auto esteri = ancorata::tutte_dove(telefono_estero(), telefono_estero_ancorato(), testo,
                                       dai_posti(&PostiDeiNumeri::esteri));
    if (!esteri) return std::unexpected(std::move(esteri.error()));
    for (const pattern::Match& m : *esteri) {
      if (m.start() == m.end() || trovate.sovrappone(m)) continue;
      if (accetta_estero(testo, m)) trovate.aggiungi(m);
    }
  }
  trovate.fine_del_passo();

  {
    auto dettati = ancorata::tutte_dove(telefono_cifra_per_cifra(), telefono_cifra_per_cifra_ancorato(),
                                        testo, dai_posti(&PostiDeiNumeri::dettati));
    if (!dettati) return std::unexpected(std::move(dettati.error()));
    for (const pattern::Match& m : *dettati) {
      if (m.start() == m.end() || trovate.sovrappone(m)) continue;
      const std::string_view candidato = testo.substr(m.start(), m.end() - m.start());
      const std::size_t cifre = cifre_ascii(candidato).size();
      if (cifre < 9 || cifre > 11) continue;
      if (sembra_un_telefono(testo, m.start(), candidato)) trovate.aggiungi(m);
    }
  }
  trovate.fine_del_passo();

  auto nordamericani = ancorata::tutte_dove(telefono_nordamericano(), telefono_nordamericano_ancorato(),
                                            testo, dai_posti(&PostiDeiNumeri::nordamericani));
  if (!nordamericani) return std::unexpected(std::move(nordamericani.error()));
  for (const pattern::Match& m : *nordamericani) {
    if (!trovate.sovrappone(m)) trovate.aggiungi(m);
  }
  return std::move(trovate).entita();
}

RisultatoRegola find_telefono_italiano(std::string_view testo) {
  RisultatoCompatto trovate = find_telefono_compatte(testo);
  if (!trovate) return std::unexpected(std::move(trovate.error()));
  return std::move(*trovate).intere(testo);
}

}  // namespace mirvessa::detection::rules::telefono
