/*
 * Gathers a document's metadata as pairs of label and value and appends them to its text as one
 * block. `da_pdf` and `da_ooxml` collect the pairs, `blocco` tidies them and drops repeats under a
 * heading, and `accoda` attaches the result if there is one. Labels come from fixed tables, so an
 * entry that no table names is left out.
 */
#include "documents/metadati.h"

#include <algorithm>
#include <set>

#include "documents/decodifica.h"
#include "documents/ooxml.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::documents::metadati {

namespace {

void aggiungi_con_tabella(std::vector<Coppia>& risultato, std::string_view testo_xml,
                          std::span<const Etichetta> tabella) {
  const auto trovate = ooxml::coppie(testo_xml);
  // The table is the outer loop, so pairs follow its order, not the document's; a repeated element
  // gives several pairs.
  for (const Etichetta& voce : tabella) {
    for (const auto& [nome, valore] : trovate) {
      if (nome == voce.nome) risultato.emplace_back(voce.etichetta, valore);
    }
  }
}

// The words of the text joined by one space. Requires valid UTF-8.
std::string normalizza(std::string_view valore) {
  std::string risultato;
  bool spazio_in_sospeso = false;
  std::size_t pos = 0;
  while (pos < valore.size()) {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(valore, pos, &lunghezza);
    if (unicode::spazio(c)) {
      // A space is owed only once a word has been written, and paid only before the next: "  Anna
      // \n Bo " becomes "Anna Bo".
      spazio_in_sospeso = !risultato.empty();
    } else {
      if (spazio_in_sospeso) risultato += ' ';
      spazio_in_sospeso = false;
      risultato += valore.substr(pos, lunghezza);
    }
    pos += lunghezza;
  }
  return risultato;
}

}  // namespace

std::vector<Coppia> da_pdf(const ModelloPdf& pdf) {
  std::vector<Coppia> risultato;
  for (const Etichetta& voce : ETICHETTE_INFO) {
    if (auto valore = pdf.stringa_info(voce.nome))
      risultato.emplace_back(voce.etichetta, stringa_pdf(*valore));
  }
  const auto xmp = pdf.flusso_metadati();
  // A packet over the limit is skipped whole, not cut.
  if (xmp && xmp->size() <= LIMITE_XMP) aggiungi_con_tabella(risultato, da_utf8(*xmp), ETICHETTE_XMP);
  return risultato;
}

std::vector<Coppia> da_ooxml(const std::optional<std::string>& core, const std::optional<std::string>& app) {
  std::vector<Coppia> risultato;
  if (core) aggiungi_con_tabella(risultato, *core, ETICHETTE_CORE);
  if (app) aggiungi_con_tabella(risultato, *app, ETICHETTE_APP);
  return risultato;
}

std::optional<std::string> blocco(std::string_view intestazione, std::span<const Coppia> coppie) {
  // Repeats are judged after normalizing and per label: the same value under two labels stays
  // twice. The label views borrow from `coppie`.
  std::set<std::pair<std::string_view, std::string>> viste;
  std::string righe;
  for (const auto& [etichetta, valore] : coppie) {
    std::string normale = normalizza(valore);
    if (normale.empty()) continue;
    if (!viste.emplace(etichetta, normale).second) continue;
    righe += '\n';
    righe += etichetta;
    righe += ": ";
    righe += normale;
  }
  // Avoids a heading with nothing under it.
  if (righe.empty()) return std::nullopt;
  return std::string(intestazione) + righe;
}

void accoda(std::string& testo, const std::optional<std::string>& blocco) {
  if (!blocco) return;
  if (!unicode::senza_spazi_ai_bordi(testo).empty()) testo += "\n\n";
  testo += *blocco;
}

// The leading byte order mark picks the encoding and is stripped; without one the bytes are read
// as Latin-1.
std::string stringa_pdf(std::string_view byte) {
  if (byte.size() >= 2 && byte.starts_with("\xFE\xFF")) return da_utf16(byte.substr(2), false);
  if (byte.size() >= 3 && byte.starts_with("\xEF\xBB\xBF")) return da_utf8(byte.substr(3));
  return da_latin1(byte);
}

}  // namespace mirvessa::documents::metadati
