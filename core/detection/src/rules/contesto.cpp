#include "detection/rules/contesto.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "rules/otto_byte.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::contesto {

namespace {

// Word lists, in comparison form; the trailing spaces belong to the words.
constexpr std::array<std::string_view, 26> PAROLE_INDIRIZZO = {
    "via ",   "viale ",    "corso ",    "piazza ", "piazzale ", "strada ",   "largo ",   "v. ",      "v.le ",
    "c.so ",  "p.za ",     "p.zza ",    "l.go ",   "vicolo ",   "località",  "localita", "frazione", "fraz.",
    "borgo ", "contrada ", "residente", "sede in", "domicilio", "indirizzo", "cap ",     "c.a.p.",
};

constexpr std::array<std::string_view, 2> PAROLE_CAP = {"cap", "c.a.p"};

constexpr std::string_view TABELLA_TRIGGER =
#include "tabella_trigger.inc"
    ;

constexpr std::array<std::string_view, 7> TESTI_CLASSE = {
    "PERSONA", "CODICE", "SALUTE", "IMPORTO", "DATA", "CONTATTO", "RIFERIMENTO",
};

constexpr std::size_t FINESTRA_CAP = 40;
constexpr std::size_t CARATTERI_DOPO_CAP = 30;

// Characters skipped between a CAP and the word after it.
bool separatore_di_continuazione(char32_t c) {
  return c == U'\t' || c == U' ' || c == U',' || c == U'-' || c == 0x00A0;
}

// Characters allowed before a CAP that begins its line.
bool segno_di_inizio_riga(char32_t c) {
  return unicode::spazio(c) || c == U'-' || c == 0x2013 || c == 0x2014 || c == 0x2022 || c == U'*' ||
         c == 0x00B7;
}

bool alfanumerico(char32_t c) {
  return unicode::alfabetico(c) || unicode::numerico(c);
}

bool maiuscola_per_cap(char32_t c) {
  return (c >= U'A' && c <= U'Z') || (c >= 0x00C0 && unicode::maiuscola(c));
}

bool contiene_una(std::string_view testo, std::span<const std::string_view> parole) {
  for (const std::string_view parola : parole) {
    if (testo.find(parola) != std::string_view::npos) return true;
  }
  return false;
}

bool ha_maiuscole(std::string_view testo) {
  for (std::size_t pos = 0; pos < testo.size();) {
    std::size_t lunghezza = 0;
    if (maiuscola_per_cap(utf8::decodifica(testo, pos, &lunghezza))) return true;
    pos += lunghezza;
  }
  return false;
}

std::string_view togli_spazi(std::string_view testo) {
  return unicode::senza_spazi_ai_bordi(testo);
}

// The first word after the leading continuation separators, split at white space; empty if none.
// Only the separators right after the CAP are skipped: past a line break or another white space
// the next piece starts at its first character, even when that is "," or "-".
std::string_view parola_seguente(std::string_view resto) {
  std::size_t pos = 0;
  while (pos < resto.size()) {
    std::size_t lunghezza = 0;
    if (!separatore_di_continuazione(utf8::decodifica(resto, pos, &lunghezza))) break;
    pos += lunghezza;
  }
  while (pos < resto.size()) {
    std::size_t lunghezza = 0;
    if (!unicode::spazio(utf8::decodifica(resto, pos, &lunghezza))) break;
    pos += lunghezza;
  }
  const std::size_t inizio = pos;
  while (pos < resto.size()) {
    std::size_t lunghezza = 0;
    if (unicode::spazio(utf8::decodifica(resto, pos, &lunghezza))) break;
    pos += lunghezza;
  }
  return resto.substr(inizio, pos - inizio);
}

// The capital of the next word confirms a CAP; on a line without capitals any letter does.
bool decidi_sulla_parola(std::string_view parola, RigheDeiCap& righe) {
  const char32_t c = utf8::decodifica(parola, 0);
  if (maiuscola_per_cap(c)) return true;
  if (righe.con_maiuscole()) return false;
  return (c >= U'a' && c <= U'z') || (c >= 0x00AA && unicode::alfabetico(c));
}

bool tutto_cifre_ascii(std::string_view pezzo) {
  for (const char c : pezzo) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Whether one of the two non-blank lines above the line that starts after the LF at `lf_prima`
// holds an address word.
bool indirizzo_sulle_righe_sopra(std::string_view testo, std::size_t lf_prima) {
  int righe_provate = 0;
  std::size_t fine_sopra = lf_prima;  // the LF that ends the line above
  while (righe_provate < 2) {
    const std::size_t lf = fine_sopra == 0 ? std::string_view::npos : testo.rfind('\n', fine_sopra - 1);
    const std::size_t inizio_sopra = lf == std::string_view::npos ? 0 : lf + 1;
    std::string_view riga = testo.substr(inizio_sopra, fine_sopra - inizio_sopra);
    if (!riga.empty() && riga.back() == '\r') riga.remove_suffix(1);
    if (!togli_spazi(riga).empty()) {
      ++righe_provate;
      if (contiene_una(per_confronto(riga), PAROLE_INDIRIZZO)) return true;
    }
    if (lf == std::string_view::npos) break;
    fine_sopra = lf;
  }
  return false;
}

// A CAP at the start of its line, under an address written on one of the two non-blank lines above.
bool cap_sotto_indirizzo(std::string_view testo, std::size_t inizio, std::size_t fine, RigheDeiCap& righe) {
  const std::string_view riga = righe.riga(inizio);
  const std::size_t inizio_riga = static_cast<std::size_t>(riga.data() - testo.data());
  if (inizio_riga == 0) return false;
  if (!righe.indirizzo_sopra()) return false;
  // Before the CAP, only line-start marks (white space among them).
  if (inizio > righe.fine_dei_segni()) return false;

  const std::size_t fine_riga = inizio_riga + riga.size();
  const std::string_view resto = testo.substr(fine, fine_riga - fine);
  const std::string_view parola = parola_seguente(resto);
  if (parola.empty()) return false;
  for (const char c : parola) {
    if (c >= '0' && c <= '9') return false;
  }

  std::size_t limite = 0;
  for (std::size_t contati = 0; limite < resto.size() && contati < CARATTERI_DOPO_CAP; ++contati) {
    limite = utf8::avanza(resto, limite);
  }
  const std::string_view dopo = resto.substr(0, limite);
  std::size_t inizio_pezzo = 0;
  for (std::size_t pos = 0; pos <= dopo.size();) {
    std::size_t lunghezza = 1;
    const bool confine = pos == dopo.size() || !alfanumerico(utf8::decodifica(dopo, pos, &lunghezza));
    if (confine) {
      const std::string_view pezzo = dopo.substr(inizio_pezzo, pos - inizio_pezzo);
      if (!pezzo.empty() && tutto_cifre_ascii(pezzo)) return false;
      inizio_pezzo = pos + lunghezza;
    }
    pos += lunghezza;
  }

  return decidi_sulla_parola(parola, righe);
}

// Field `indice` (0-based) of a tab-separated row, trimmed; empty when the row has fewer fields.
std::string_view campo(std::string_view riga, std::size_t indice) {
  std::size_t inizio = 0;
  for (std::size_t i = 0; i < indice; ++i) {
    const std::size_t tab = riga.find('\t', inizio);
    if (tab == std::string_view::npos) return {};
    inizio = tab + 1;
  }
  const std::size_t tab = riga.find('\t', inizio);
  const std::size_t fine = tab == std::string_view::npos ? riga.size() : tab;
  return togli_spazi(riga.substr(inizio, fine - inizio));
}

bool meta_carattere(char c) {
  constexpr std::string_view META = "\\.+*?()|[]{}^$#&-~";
  return META.find(c) != std::string_view::npos;
}

}  // namespace

namespace {

using otto_byte::almeno;
using otto_byte::BIT_ALTI;
using otto_byte::OGNI_BYTE;

// The high bit of each byte of `otto` that is 0; requires bytes below 0x80.
constexpr std::uint64_t zeri(std::uint64_t otto) {
  return ~(((otto & ~BIT_ALTI) + ~BIT_ALTI) | otto) & BIT_ALTI;
}

// The lower case of the letters from U+00C0 to U+017F (the accented Latin letters), worked out once
// when a comparison first meets one: the library is asked once per letter, not once per occurrence.
constexpr char32_t PRIMA_LATINA = 0xC0;
constexpr char32_t DOPO_LE_LATINE = 0x180;
const std::string& minuscola_latina(char32_t c) {
  static const std::array<std::string, DOPO_LE_LATINE - PRIMA_LATINA> MINUSCOLE = [] {
    std::array<std::string, DOPO_LE_LATINE - PRIMA_LATINA> minuscole;
    for (char32_t lettera = PRIMA_LATINA; lettera < DOPO_LE_LATINE; ++lettera) {
      std::string scritta;
      utf8::aggiungi(scritta, lettera);
      minuscole[lettera - PRIMA_LATINA] = unicode::minuscolo(scritta);
    }
    return minuscole;
  }();
  return MINUSCOLE[c - PRIMA_LATINA];
}

}  // namespace

std::string per_confronto(std::string_view testo) {
  // Written in place: an ASCII byte gives at most one byte, and the room left is kept at least
  // the rest of the text, grown where a character's lower case is longer than the character.
  std::string risultato(testo.size(), '\0');
  std::size_t scritti = 0;
  bool in_spazio = false;
  for (std::size_t pos = 0; pos < testo.size();) {
    // Eight ASCII bytes at a time where none is white space but single blanks (none right after
    // white space): capitals to lower case, the rest as it is.
    if (std::endian::native == std::endian::little && testo.size() - pos >= sizeof(std::uint64_t)) {
      std::uint64_t otto = 0;
      std::memcpy(&otto, testo.data() + pos, sizeof otto);
      const std::uint64_t blank = zeri(otto ^ (' ' * OGNI_BYTE));
      constexpr std::uint64_t PRIMO = 0x80;
      if ((otto & BIT_ALTI) == 0 && (almeno(otto, 0x09) & ~almeno(otto, 0x0E)) == 0 &&
          (blank & (blank << 8)) == 0 && !(in_spazio && (blank & PRIMO) != 0)) {
        const std::uint64_t maiuscole = almeno(otto, 'A') & ~almeno(otto, 'Z' + 1);
        otto |= maiuscole >> 2;
        std::memcpy(risultato.data() + scritti, &otto, sizeof otto);
        pos += sizeof otto;
        scritti += sizeof otto;
        in_spazio = (blank >> 63) != 0;
        continue;
      }
    }
    const unsigned char byte = static_cast<unsigned char>(testo[pos]);
    if (byte < 0x80) {
      const bool spazio = unicode::spazio_ascii(byte);
      if (spazio) {
        if (!in_spazio) risultato[scritti++] = ' ';
      } else {
        risultato[scritti++] =
            byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : static_cast<char>(byte);
      }
      in_spazio = spazio;
      ++pos;
      continue;
    }
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
    if (unicode::spazio(c)) {
      if (!in_spazio) risultato[scritti++] = ' ';
      in_spazio = true;
      pos += lunghezza;
      continue;
    }
    // One character at a time: each is replaced by its own mapping.
    std::string propria;
    const std::string* minuscola = &propria;
    if (c >= PRIMA_LATINA && c < DOPO_LE_LATINE && lunghezza == 2) {
      minuscola = &minuscola_latina(c);
    } else {
      propria = unicode::minuscolo(testo.substr(pos, lunghezza));
    }
    in_spazio = false;
    pos += lunghezza;
    const std::size_t serve = scritti + minuscola->size() + (testo.size() - pos);
    if (serve > risultato.size()) risultato.resize(std::max(serve, risultato.size() + risultato.size() / 2));
    std::memcpy(risultato.data() + scritti, minuscola->data(), minuscola->size());
    scritti += minuscola->size();
  }
  risultato.resize(scritti);
  return risultato;
}

std::string_view prima_di(std::string_view testo, std::size_t pos, std::size_t n) {
  std::size_t inizio = pos;
  for (std::size_t contati = 0; inizio > 0 && contati < n; ++contati) inizio = utf8::arretra(testo, inizio);
  return testo.substr(inizio, pos - inizio);
}

std::string_view riga_attorno(std::string_view testo, std::size_t pos) {
  const std::size_t lf_prima = pos == 0 ? std::string_view::npos : testo.rfind('\n', pos - 1);
  const std::size_t inizio = lf_prima == std::string_view::npos ? 0 : lf_prima + 1;
  const std::size_t lf_dopo = testo.find('\n', pos);
  const std::size_t fine = lf_dopo == std::string_view::npos ? testo.size() : lf_dopo;
  return testo.substr(inizio, fine - inizio);
}

bool annunciato_come(std::string_view testo, std::size_t pos, std::size_t n,
                     std::span<const std::string_view> etichette) {
  const std::string finestra = per_confronto(prima_di(testo, pos, n));
  const std::string_view w = finestra;
  for (const std::string_view etichetta : etichette) {
    if (etichetta.empty()) continue;
    const bool controlla_dopo =
        alfanumerico(utf8::decodifica(etichetta, utf8::arretra(etichetta, etichetta.size())));
    for (std::size_t trovata = w.find(etichetta); trovata != std::string_view::npos;
         trovata = w.find(etichetta, trovata + etichetta.size())) {
      if (trovata > 0 && alfanumerico(utf8::decodifica(w, utf8::arretra(w, trovata)))) continue;
      const std::size_t dopo = trovata + etichetta.size();
      if (controlla_dopo && dopo < w.size() && alfanumerico(utf8::decodifica(w, dopo))) continue;
      return true;
    }
  }
  return false;
}

bool sembra_un_telefono(std::string_view testo, std::size_t inizio, std::string_view candidato) {
  if (candidato.starts_with('+')) return true;
  return contiene_una(per_confronto(prima_di(testo, inizio, FINESTRA_TELEFONO)), PAROLE_TELEFONO);
}

std::string_view RigheDeiCap::riga(std::size_t pos) {
  if (!trovata_ || pos < inizio_ || pos > fine_) {
    // Candidates in increasing order: the line's start lies after the end of the last line found.
    const std::size_t basso = trovata_ && pos > fine_ ? fine_ : 0;
    std::size_t inizio = basso;
    for (std::size_t i = pos; i > basso; --i) {
      if (testo_[i - 1] == '\n') {
        inizio = i;
        break;
      }
    }
    const void* lf =
        pos < testo_.size() ? std::memchr(testo_.data() + pos, '\n', testo_.size() - pos) : nullptr;
    fine_ = lf == nullptr ? testo_.size()
                          : static_cast<std::size_t>(static_cast<const char*>(lf) - testo_.data());
    inizio_ = inizio;
    trovata_ = true;
    indirizzo_ = maiuscole_ = sopra_ = -1;
    segni_ = SIZE_MAX;
  }
  return testo_.substr(inizio_, fine_ - inizio_);
}

bool RigheDeiCap::con_indirizzo() {
  if (indirizzo_ < 0)
    indirizzo_ = contiene_una(per_confronto(testo_.substr(inizio_, fine_ - inizio_)), PAROLE_INDIRIZZO);
  return indirizzo_ > 0;
}

bool RigheDeiCap::con_maiuscole() {
  if (maiuscole_ < 0) maiuscole_ = ha_maiuscole(testo_.substr(inizio_, fine_ - inizio_));
  return maiuscole_ > 0;
}

bool RigheDeiCap::indirizzo_sopra() {
  if (sopra_ < 0) sopra_ = inizio_ > 0 && indirizzo_sulle_righe_sopra(testo_, inizio_ - 1);
  return sopra_ > 0;
}

std::size_t RigheDeiCap::fine_dei_segni() {
  if (segni_ == SIZE_MAX) {
    std::size_t pos = inizio_;
    while (pos < fine_) {
      std::size_t lunghezza = 0;
      if (!segno_di_inizio_riga(utf8::decodifica(testo_, pos, &lunghezza))) break;
      pos += lunghezza;
    }
    segni_ = pos;
  }
  return segni_;
}

bool sembra_un_cap(std::string_view testo, std::size_t inizio, std::size_t fine) {
  RigheDeiCap righe(testo);
  return sembra_un_cap(testo, inizio, fine, righe);
}

bool sembra_un_cap(std::string_view testo, std::size_t inizio, std::size_t fine, RigheDeiCap& righe) {
  if (contiene_una(per_confronto(prima_di(testo, inizio, FINESTRA_CAP)), PAROLE_CAP)) return true;
  righe.riga(inizio);
  if (!righe.con_indirizzo()) return cap_sotto_indirizzo(testo, inizio, fine, righe);
  // The split is at white space, so the next word may stand on a following line.
  const std::string_view parola = parola_seguente(testo.substr(fine));
  if (parola.empty()) return false;
  return decidi_sulla_parola(parola, righe);
}

bool uguali_senza_maiuscole_ascii(std::string_view a, std::string_view b) {
  const auto minuscola = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return minuscola(x) == minuscola(y); });
}

std::string senza_separatori(std::string_view testo) {
  std::string risultato;
  risultato.reserve(testo.size());
  for (std::size_t pos = 0; pos < testo.size();) {
    const char c = testo[pos];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '-' || c == '.' || c == '/') {
      ++pos;
      continue;
    }
    if (testo.substr(pos, 2) == "\xC2\xA0") {
      pos += 2;
      continue;
    }
    risultato.push_back(c);
    ++pos;
  }
  return risultato;
}

std::vector<std::string_view> etichette(ClasseTrigger classe) {
  const std::string_view testo_classe = TESTI_CLASSE[static_cast<std::size_t>(classe)];
  std::vector<std::string_view> risultato;
  std::string_view resto = TABELLA_TRIGGER;
  while (!resto.empty()) {
    const std::size_t lf = resto.find('\n');
    std::string_view riga = resto.substr(0, lf);
    resto = lf == std::string_view::npos ? std::string_view{} : resto.substr(lf + 1);
    if (!riga.empty() && riga.back() == '\r') riga.remove_suffix(1);
    if (riga.find('\t') == std::string_view::npos) continue;
    const std::string_view etichetta = campo(riga, 0);
    if (etichetta.empty() || campo(riga, 1) != testo_classe) continue;
    if (campo(riga, 3).find("RISCHIOSO") != std::string_view::npos) continue;
    risultato.push_back(etichetta);
  }
  return risultato;
}

std::string per_espressione(std::string_view etichetta) {
  if (etichetta.empty()) return {};
  std::string corpo;
  for (const char c : etichetta) {
    if (c == ' ') {
      corpo += "\\s+";
      continue;
    }
    if (meta_carattere(c)) corpo.push_back('\\');
    corpo.push_back(c);
  }
  const bool inizio_alfanumerico = alfanumerico(utf8::decodifica(etichetta, 0));
  const bool fine_alfanumerica =
      alfanumerico(utf8::decodifica(etichetta, utf8::arretra(etichetta, etichetta.size())));
  std::string risultato = inizio_alfanumerico ? "\\b" : "";
  risultato += corpo;
  if (fine_alfanumerica) risultato += "\\b";
  return risultato;
}

}  // namespace mirvessa::detection::rules::contesto
