/*
 * Pull reader over an XML text held in memory: successive calls to prossimo walk the text and
 * report one event at a time. Plain text and the end of input are handled there, while anything
 * starting with '<' goes to markup, which also matches closing tags against the stack in aperti_.
 * After an opening or empty tag, prossimo_attributo consumes the span left in attributi_, and this
 * must happen before the next prossimo, which clears it. Entity and character references stay as
 * written until text is passed to risolvi_riferimenti. Broken markup ends the reading for good,
 * whereas a bad attribute is rejected and the rest can still be read.
 */
#include "documents/xml.h"

#include <algorithm>

#include "shared_types/utf8.h"

namespace mirvessa::documents::xml {

namespace {

bool spazio_xml(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool carattere_di_nome(char c) {
  // Where char is signed, the bytes of a UTF-8 sequence are negative, so the cast is needed for
  // the 0x80 test. Any non-ASCII byte counts as part of a name, without decoding.
  const auto b = static_cast<unsigned char>(c);
  return b >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == ':' || c == '-' || c == '.';
}

bool inizio_di_nome(char c) {
  return carattere_di_nome(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.';
}

// Length of the name at the start of `testo` (0 when none starts there).
std::size_t lunghezza_nome(std::string_view testo) {
  if (testo.empty() || !inizio_di_nome(testo[0])) return 0;
  std::size_t n = 1;
  while (n < testo.size() && carattere_di_nome(testo[n])) ++n;
  return n;
}

void salta_spazi(std::string_view& testo) {
  while (!testo.empty() && spazio_xml(testo.front())) testo.remove_prefix(1);
}

// Drops a malformed attribute up to the next white space outside quotes.
void salta_token(std::string_view& testo) {
  // Zero means outside quotes; otherwise it holds the quote character that must close the value,
  // so the other kind may appear inside.
  char virgolette = 0;
  while (!testo.empty()) {
    const char c = testo.front();
    if (virgolette != 0) {
      if (c == virgolette) virgolette = 0;
    } else if (c == '"' || c == '\'') {
      virgolette = c;
    } else if (spazio_xml(c)) {
      return;
    }
    testo.remove_prefix(1);
  }
}

bool carattere_xml(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

std::optional<std::uint32_t> numero(std::string_view cifre, int base) {
  // Eight digits at most keep the sum within 32 bits: the largest hexadecimal value is 0xFFFFFFFF.
  // Leading zeros count towards the limit.
  if (cifre.empty() || cifre.size() > 8) return std::nullopt;
  std::uint32_t valore = 0;
  for (const char c : cifre) {
    int cifra = -1;
    if (c >= '0' && c <= '9') cifra = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') cifra = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') cifra = c - 'A' + 10;
    if (cifra < 0) return std::nullopt;
    valore = valore * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(cifra);
  }
  return valore;
}

}  // namespace

// Cuts at the last colon, so "w:p" gives "p" and a name without a prefix comes back whole.
std::string_view nome_locale(std::string_view nome) {
  const auto due_punti = nome.rfind(':');
  return due_punti == std::string_view::npos ? nome : nome.substr(due_punti + 1);
}

Evento Lettore::errore() {
  // With finito_ set, later calls to prossimo skip their loop and return ultimo_, so the error
  // repeats.
  finito_ = true;
  contenuto_ = {};
  attributi_ = {};
  return ultimo_ = Evento::Errore;
}

// Leaves pos_ just after the terminator, or untouched when the terminator is absent.
bool Lettore::salta_fino(std::string_view fine) {
  const auto trovato = testo_.find(fine, pos_);
  if (trovato == std::string_view::npos) return false;
  pos_ = trovato + fine.size();
  return true;
}

// The declaration ends at the first '>' outside quotes and outside the internal subset; comments
// inside the subset may hold any character.
bool Lettore::salta_doctype() {
  std::size_t parentesi = 0;
  char virgolette = 0;
  std::size_t i = pos_ + 2;
  while (i < testo_.size()) {
    const char c = testo_[i];
    if (virgolette != 0) {
      if (c == virgolette) virgolette = 0;
    } else if (c == '"' || c == '\'') {
      virgolette = c;
    } else if (parentesi > 0 && testo_.substr(i, 4) == "<!--") {
      const auto fine = testo_.find("-->", i + 4);
      if (fine == std::string_view::npos) return false;
      i = fine + 3;
      // i already stands on the first character after the comment, so the increment below must not
      // run.
      continue;
    } else if (c == '[') {
      ++parentesi;
    } else if (c == ']') {
      // The depth is unsigned: without the guard a stray ']' would wrap it round and no '>' could
      // end the declaration.
      if (parentesi > 0) --parentesi;
    } else if (c == '>' && parentesi == 0) {
      pos_ = i + 1;
      return true;
    }
    ++i;
  }
  return false;
}

// An empty result means a construct that yields no event was skipped and pos_ moved past it;
// prossimo then goes round again.
std::optional<Evento> Lettore::markup() {
  const std::string_view resto = testo_.substr(pos_);
  if (resto.starts_with("<?")) {
    if (!salta_fino("?>")) return errore();
    return std::nullopt;
  }
  if (resto.starts_with("<!--")) {
    // Stepping over the opener first stops "<!-->" from being closed by its own dashes.
    pos_ += 4;
    if (!salta_fino("-->")) return errore();
    return std::nullopt;
  }
  if (resto.starts_with("<![CDATA[")) {
    // The opener is 9 characters long. For "<![CDATA[ab]]>" fine is 11, the content is the 2
    // characters from 9, and pos_ advances by 14.
    const auto fine = resto.find("]]>", 9);
    if (fine == std::string_view::npos) return errore();
    contenuto_ = resto.substr(9, fine - 9);
    pos_ += fine + 3;
    return ultimo_ = Evento::CData;
  }
  if (resto.starts_with("<!DOCTYPE")) {
    if (!salta_doctype()) return errore();
    return std::nullopt;
  }
  if (resto.starts_with("</")) {
    std::string_view dopo = resto.substr(2);
    const std::size_t n = lunghezza_nome(dopo);
    if (n == 0) return errore();
    const std::string_view nome = dopo.substr(0, n);
    dopo.remove_prefix(n);
    salta_spazi(dopo);
    if (dopo.empty() || dopo.front() != '>') return errore();
    // The comparison takes the full name, prefix included, and a closing tag with nothing open is
    // an error too.
    if (aperti_.empty() || aperti_.back() != nome) return errore();
    aperti_.pop_back();
    contenuto_ = nome;
    // dopo is a tail of testo_ starting at '>', so the difference in sizes is the offset of that
    // '>' and one more steps over it.
    pos_ = testo_.size() - dopo.size() + 1;
    return ultimo_ = Evento::Fine;
  }
  const std::string_view dopo = resto.substr(1);
  const std::size_t n = lunghezza_nome(dopo);
  if (n == 0) return errore();
  const std::string_view nome = dopo.substr(0, n);
  // The tag ends at the first '>' outside quoted values; a '<' there means broken markup.
  char virgolette = 0;
  std::size_t fine = std::string_view::npos;
  for (std::size_t i = n; i < dopo.size(); ++i) {
    const char c = dopo[i];
    if (virgolette != 0) {
      if (c == virgolette) virgolette = 0;
    } else if (c == '"' || c == '\'') {
      virgolette = c;
    } else if (c == '>') {
      fine = i;
      break;
    } else if (c == '<') {
      return errore();
    }
  }
  if (fine == std::string_view::npos) return errore();
  std::string_view corpo = dopo.substr(n, fine - n);
  if (!corpo.empty() && !spazio_xml(corpo.front()) && corpo.front() != '/') return errore();
  // A slash inside a quoted value does not count: the body of <a b="/"> ends with the quote.
  const bool vuoto = corpo.ends_with('/');
  if (vuoto) corpo.remove_suffix(1);
  // An empty element gets no closing tag, so it is not pushed and does not use up depth.
  if (!vuoto) {
    if (aperti_.size() >= PROFONDITA_MASSIMA) return errore();
    aperti_.push_back(nome);
  }
  contenuto_ = nome;
  attributi_ = corpo;
  // Adds the '<', the fine characters before '>', and the '>' itself: for <a b="1"> that is 1 + 7
  // + 1 = 9.
  pos_ += 1 + fine + 1;
  return ultimo_ = vuoto ? Evento::Vuoto : Evento::Inizio;
}

Evento Lettore::prossimo() {
  while (!finito_) {
    attributi_ = {};
    chiavi_lette_.clear();
    if (pos_ >= testo_.size()) {
      finito_ = true;
      contenuto_ = {};
      return ultimo_ = Evento::FineTesto;
    }
    if (testo_[pos_] != '<') {
      // With no further '<' the search gives npos, which min turns into the end of the text.
      const auto fine = std::min(testo_.find('<', pos_), testo_.size());
      contenuto_ = testo_.substr(pos_, fine - pos_);
      pos_ = fine;
      return ultimo_ = Evento::Testo;
    }
    if (auto evento = markup()) return *evento;
  }
  return ultimo_;
}

// A rejected attribute has already been passed over, so the caller can keep calling until Finiti.
// attributo is written only on Letto.
EsitoAttributo Lettore::prossimo_attributo(Attributo& attributo) {
  salta_spazi(attributi_);
  if (attributi_.empty()) return EsitoAttributo::Finiti;
  const std::size_t n = lunghezza_nome(attributi_);
  if (n == 0) {
    salta_token(attributi_);
    return EsitoAttributo::Rifiutato;
  }
  const std::string_view chiave = attributi_.substr(0, n);
  std::string_view resto = attributi_.substr(n);
  salta_spazi(resto);
  if (resto.empty() || resto.front() != '=') {
    salta_token(attributi_);
    return EsitoAttributo::Rifiutato;
  }
  resto.remove_prefix(1);
  salta_spazi(resto);
  if (resto.empty() || (resto.front() != '"' && resto.front() != '\'')) {
    // Skipping starts at the value, not the key: in "a = 1 b='2'" a skip from the key would stop
    // at the first space and leave "= 1" behind.
    attributi_ = resto;
    salta_token(attributi_);
    return EsitoAttributo::Rifiutato;
  }
  const char virgolette = resto.front();
  const auto chiusura = resto.find(virgolette, 1);
  if (chiusura == std::string_view::npos) {
    attributi_ = {};
    return EsitoAttributo::Rifiutato;
  }
  const std::string_view valore = resto.substr(1, chiusura - 1);
  attributi_ = resto.substr(chiusura + 1);
  if (valore.find('<') != std::string_view::npos) return EsitoAttributo::Rifiutato;
  // On a repeated key the first value stands and later ones are rejected.
  if (std::find(chiavi_lette_.begin(), chiavi_lette_.end(), chiave) != chiavi_lette_.end()) {
    return EsitoAttributo::Rifiutato;
  }
  chiavi_lette_.push_back(chiave);
  attributo = {chiave, valore};
  return EsitoAttributo::Letto;
}

// One pass, with no rescanning of what was produced: "&amp;lt;" becomes "&lt;", not '<'. A single
// bad reference voids the whole result.
std::optional<std::string> risolvi_riferimenti(std::string_view testo) {
  std::string risultato;
  risultato.reserve(testo.size());
  while (true) {
    const auto e = testo.find('&');
    risultato += testo.substr(0, std::min(e, testo.size()));
    if (e == std::string_view::npos) return risultato;
    testo.remove_prefix(e + 1);
    const auto punto_e_virgola = testo.find(';');
    // Ten characters are just enough for "#x" and the eight digits numero accepts.
    if (punto_e_virgola == std::string_view::npos || punto_e_virgola > 10) return std::nullopt;
    const std::string_view nome = testo.substr(0, punto_e_virgola);
    testo.remove_prefix(punto_e_virgola + 1);
    if (nome == "lt") {
      risultato += '<';
    } else if (nome == "gt") {
      risultato += '>';
    } else if (nome == "amp") {
      risultato += '&';
    } else if (nome == "quot") {
      risultato += '"';
    } else if (nome == "apos") {
      risultato += '\'';
    } else if (nome.starts_with("#")) {
      // Only a lower-case x selects base 16; "#X41" is tried as decimal and fails on the X. A bare
      // "#" leaves no digits and is refused as well.
      const bool esadecimale = nome.size() > 1 && nome[1] == 'x';
      const auto codice = numero(nome.substr(esadecimale ? 2 : 1), esadecimale ? 16 : 10);
      if (!codice || !carattere_xml(*codice)) return std::nullopt;
      utf8::aggiungi(risultato, static_cast<char32_t>(*codice));
    } else {
      return std::nullopt;
    }
  }
}

}  // namespace mirvessa::documents::xml
