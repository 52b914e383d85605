/*
 * Keeps the providers' keys in a map from code to key, checks the form of a key typed by the user,
 * and loads and saves the map through the encrypted preferences. Key text is overwritten before
 * its memory is released, on replacement, on destruction, after a failed read and after saving.
 * Reading for use leaves an unreadable file alone, while reading for a change sets it aside so
 * that a new one can be written.
 */
#include "desktop/ai_chiavi.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include <fmt/format.h>

#include "file_posix/descrittore.h"
#include "file_posix/errore.h"
#include "shared_types/unicode.h"
#include "storage/preferenze.h"

namespace mirvessa::desktop::ai_chiavi {

namespace {

void azzera_valori(ChiaviSalvate::Mappa& chiavi) {
  for (auto& [codice, chiave] : chiavi) crypto::azzera(chiave);
}

// Overwrites every string of a tree built for writing.
void azzera_albero(json::Ordinato& valore) {
  if (valore.is_string()) {
    // Takes a reference, so the tree's own string is overwritten and not a copy. Object names,
    // here the provider codes, are left as they are.
    crypto::azzera(valore.get_ref<std::string&>());
  } else if (valore.is_structured()) {
    for (auto& elemento : valore) azzera_albero(elemento);
  }
}

// The character that starts at `pos` of valid UTF-8, and where the next one starts.
char32_t carattere(std::string_view testo, std::size_t& pos) {
  const auto primo = static_cast<unsigned char>(testo[pos]);
  // The first byte gives the length, and the shift below keeps its payload bits. For "é" (C3 A9)
  // the length is 2, C3 & 1F is 3, and 3 << 6 | 29 gives E9, with `pos` moved on by 2.
  const std::size_t lunghezza = primo < 0x80 ? 1 : primo < 0xE0 ? 2 : primo < 0xF0 ? 3 : 4;
  char32_t valore = lunghezza == 1 ? primo : primo & (0x7F >> lunghezza);
  for (std::size_t i = 1; i < lunghezza; ++i)
    valore = (valore << 6) | (static_cast<unsigned char>(testo[pos + i]) & 0x3F);
  pos += lunghezza;
  return valore;
}

constexpr std::string_view CHIAVI_ILLEGGIBILI = "Le chiavi salvate non si leggono: ricollega i fornitori.";

}  // namespace

ChiaviSalvate& ChiaviSalvate::operator=(ChiaviSalvate&& altro) noexcept {
  // Without this test a self-move would wipe the keys it is meant to keep. The old keys are
  // overwritten before the map is replaced, and the source is emptied explicitly because a
  // moved-from map has no guaranteed content.
  if (this != &altro) {
    azzera_valori(chiavi_);
    chiavi_ = std::move(altro.chiavi_);
    altro.chiavi_.clear();
  }
  return *this;
}

ChiaviSalvate::~ChiaviSalvate() {
  azzera_valori(chiavi_);
}

// An unknown code and a stored key that comes out empty give the same answer, none. `ha` goes
// through here so that it cannot report a key this would refuse.
std::optional<ai_chat::Chiave> ChiaviSalvate::prendi(std::string_view codice) const {
  const auto trovata = chiavi_.find(codice);
  if (trovata == chiavi_.end()) return std::nullopt;
  ai_chat::Chiave chiave = ai_chat::Chiave::nuova(trovata->second);
  if (chiave.valore().empty()) return std::nullopt;
  return chiave;
}

bool ChiaviSalvate::ha(std::string_view codice) const {
  return prendi(codice).has_value();
}

// A blank key removes the entry. The old text is overwritten before `erase`, which would only
// release its memory.
void ChiaviSalvate::imposta(std::string_view codice, std::string_view chiave) {
  const std::string_view pulita = unicode::senza_spazi_ai_bordi(chiave);
  auto trovata = chiavi_.find(codice);
  if (trovata != chiavi_.end()) {
    crypto::azzera(trovata->second);
    chiavi_.erase(trovata);
  }
  if (!pulita.empty()) chiavi_.emplace(std::string(codice), std::string(pulita));
}

json::Ordinato MappaChiavi::scrivi(const Mappa& chiavi) {
  json::Ordinato mappa = json::Ordinato::object();
  for (const auto& [codice, chiave] : chiavi) mappa[codice] = chiave;
  return mappa;
}

std::expected<MappaChiavi::Mappa, json::JsonError> MappaChiavi::leggi(const json::Valore& oggetto) {
  if (oggetto.tipo() != json::Tipo::Oggetto) return std::unexpected(json::tipo_non_valido(oggetto, "a map"));
  Mappa chiavi;
  for (const auto& [codice, chiave] : oggetto.membri()) {
    auto testo = json::leggi_stringa(chiave);
    if (!testo) {
      // The partial map is a plain one, without the wiping destructor of `ChiaviSalvate`, so the
      // keys already read are overwritten by hand.
      for (auto& [gia_letto, valore] : chiavi) crypto::azzera(valore);
      return std::unexpected(std::move(testo.error()));
    }
    // For a repeated code this returns the existing entry; its text is wiped and the later one
    // wins.
    auto [posto, nuovo] = chiavi.try_emplace(codice);
    crypto::azzera(posto->second);
    posto->second = std::move(*testo);
  }
  return chiavi;
}

// Returns the message to show, or nothing when the form is accepted. Characters are counted, not
// bytes, and `carattere` is what moves `pos` forward. Edges are already trimmed, so any space
// found is inside the key; a key both too long and spaced gets the length message.
std::optional<std::string_view> valida_formato(std::string_view chiave) {
  const std::string_view pulita = unicode::senza_spazi_ai_bordi(chiave);
  if (pulita.empty()) return "La chiave non può essere vuota.";
  std::size_t caratteri = 0;
  bool spazio_dentro = false;
  for (std::size_t pos = 0; pos < pulita.size();) {
    ++caratteri;
    if (unicode::spazio(carattere(pulita, pos))) spazio_dentro = true;
  }
  if (caratteri > MAX_CARATTERI_CHIAVE) return "La chiave è troppo lunga (al massimo 512 caratteri).";
  if (spazio_dentro) return "La chiave non può contenere spazi o a capo: incolla solo la chiave.";
  return std::nullopt;
}

std::expected<ChiaviSalvate, std::string> carica(const std::filesystem::path& percorso,
                                                 const crypto::Chiave& chiave) {
  auto letto = storage::preferenze::carica_json<ChiaviSalvate>(percorso, chiave);
  // The cause is not shown: whatever it is, the user's way out is to connect the providers again.
  if (!letto) return std::unexpected(std::string(CHIAVI_ILLEGGIBILI));
  // No stored value is not a failure: it means no keys yet.
  if (!*letto) return ChiaviSalvate{};
  return std::move(**letto);
}

std::expected<ChiaviSalvate, std::string> carica_per_modificare(const std::filesystem::path& percorso,
                                                                const crypto::Chiave& chiave) {
  auto letto = storage::preferenze::carica_json<ChiaviSalvate>(percorso, chiave);
  if (letto) return *letto ? std::move(**letto) : ChiaviSalvate{};
  // The message's own advice, to connect the providers again, must work: the unreadable file is
  // kept aside, not lost, and the change starts from no keys.
  std::filesystem::path da_parte = percorso;
  // Appended to the file name, so the renamed file stays in the same folder.
  da_parte += SUFFISSO_DANNEGGIATO;
  // If the file cannot be moved the change is refused, since saving would overwrite it.
  if (::rename(percorso.c_str(), da_parte.c_str()) != 0) {
    return std::unexpected(
        fmt::format("Le chiavi salvate non si leggono e il file non si lascia mettere da parte ({}): "
                    "spostalo o eliminalo, "
                    "poi ricollega i fornitori.",
                    file_posix::testo_errore(errno)));
  }
  (void)file_posix::sincronizza_cartella(percorso.parent_path());
  std::fputs(fmt::format("chiavi salvate illeggibili ({}): messe da parte in {}\n", letto.error().testo(),
                         da_parte.filename().string())
                 .c_str(),
             stderr);
  return ChiaviSalvate{};
}

std::expected<void, std::string> salva(const std::filesystem::path& percorso, const crypto::Chiave& chiave,
                                       const ChiaviSalvate& chiavi) {
  json::Ordinato record = json::a_json(chiavi);
  auto scritto = storage::preferenze::dettaglio::salva_valore(percorso, chiave, record);
  // Done before the outcome is looked at, so the plain copies are wiped on failure too.
  azzera_albero(record);
  if (!scritto) return std::unexpected(scritto.error().testo());
  return {};
}

}  // namespace mirvessa::desktop::ai_chiavi
