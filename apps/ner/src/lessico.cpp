/*
 * Builds the lexicon that maps a lower-case word or phrase to a set of class bits. Loading reads
 * six word lists from a folder, checks each one's size and encoding, and stops at the first error.
 * The texts then pass through one line-by-line step that merges them into a single map, so a word
 * found in several lists carries the bits of them all.
 */
#include "ner/lessico.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::ner {

namespace {

std::expected<std::string, ErroreLessico> leggi_file(const std::filesystem::path& percorso) {
  std::error_code errore;
  const auto dimensione = std::filesystem::file_size(percorso, errore);
  if (errore) {
    return std::unexpected(ErroreLessico(
        fmt::format("dati del riconoscitore non leggibili: {}: {}", percorso.string(), errore.message())));
  }
  if (dimensione > MASSIMO_FILE_LESSICO) {
    return std::unexpected(
        ErroreLessico(fmt::format("dati del riconoscitore troppo grandi: {} ({} byte, al massimo {})",
                                  percorso.string(), dimensione, MASSIMO_FILE_LESSICO)));
  }
  std::ifstream file(percorso, std::ios::binary);
  std::string testo((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A failed open sets the fail bit without the end-of-file bit, so it is reported here instead of
  // passing as an empty list.
  if (!file && !file.eof()) {
    return std::unexpected(
        ErroreLessico(fmt::format("dati del riconoscitore non leggibili: {}", percorso.string())));
  }
  // The file may have grown since its size was taken, so the bytes really read are measured again.
  if (testo.size() > MASSIMO_FILE_LESSICO) {
    return std::unexpected(
        ErroreLessico(fmt::format("dati del riconoscitore troppo grandi: {}", percorso.string())));
  }
  if (!utf8::valido(testo)) {
    return std::unexpected(
        ErroreLessico(fmt::format("dati del riconoscitore non in UTF-8: {}", percorso.string())));
  }
  return testo;
}

}  // namespace

void Lessico::aggiungi(std::string_view testo, std::uint8_t classe) {
  std::size_t inizio = 0;
  while (inizio < testo.size()) {
    std::size_t fine = testo.find('\n', inizio);
    if (fine == std::string_view::npos) fine = testo.size();
    std::string_view riga = unicode::senza_spazi_ai_bordi(testo.substr(inizio, fine - inizio));
    // Advancing before the checks below lets them skip a line with continue and still make
    // progress.
    inizio = fine + 1;
    if (riga.empty() || riga.size() > MASSIMA_VOCE) continue;
    std::string chiave = unicode::minuscolo(riga);
    voci_[chiave] |= classe;
    if (classe != LUOGO) continue;
    const std::size_t spazio = chiave.find(' ');
    // The first word alone is marked as a possible opening: "reggio emilia" sets INIZIO_LUOGO on
    // "reggio", and Analisi::luoghi tries longer keys only from a word with that bit.
    if (spazio != std::string::npos) voci_[chiave.substr(0, spazio)] |= INIZIO_LUOGO;
    // A place whose words a hyphen joins is written with blanks too: "Bellaria Igea Marina".
    if (chiave.find('-') == std::string::npos) continue;
    std::replace(chiave.begin(), chiave.end(), '-', ' ');
    voci_[chiave] |= LUOGO;
    voci_[chiave.substr(0, chiave.find(' '))] |= INIZIO_LUOGO;
  }
}

Lessico Lessico::da_testi(std::string_view nomi, std::string_view nomi_esteri, std::string_view cognomi,
                          std::string_view luoghi, std::string_view parole_comuni, std::string_view ruoli) {
  Lessico lessico;
  lessico.aggiungi(nomi, NOME);
  lessico.aggiungi(nomi_esteri, NOME_ESTERO);
  lessico.aggiungi(cognomi, COGNOME);
  lessico.aggiungi(luoghi, LUOGO);
  lessico.aggiungi(parole_comuni, PAROLA);
  lessico.aggiungi(ruoli, RUOLO);
  return lessico;
}

std::expected<Lessico, ErroreLessico> Lessico::carica(const std::filesystem::path& cartella) {
  std::string testi[6];
  // The order must match the parameters of da_testi, since the texts are passed on by index.
  const std::string_view nomi_file[6] = {FILE_NOMI,   FILE_NOMI_ESTERI,   FILE_COGNOMI,
                                         FILE_LUOGHI, FILE_PAROLE_COMUNI, FILE_RUOLI};
  for (int indice = 0; indice < 6; ++indice) {
    auto testo = leggi_file(cartella / nomi_file[indice]);
    if (!testo) return std::unexpected(testo.error());
    testi[indice] = std::move(*testo);
  }
  return da_testi(testi[0], testi[1], testi[2], testi[3], testi[4], testi[5]);
}

}  // namespace mirvessa::ner
