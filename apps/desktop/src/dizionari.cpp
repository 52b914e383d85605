// The dictionary packs: loading at start, the selection restored from the settings, and the two
// selection commands.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "comandi_dizionari.h"
#include "crypto/crypto.h"
#include "desktop/contesto.h"
#include "desktop/riconoscitore.h"
#include "dictionaries/pacchetto.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::desktop {
namespace {

namespace fs = std::filesystem;
namespace pacchetto = dictionaries::pacchetto;

constexpr const char* VARIABILE_CARTELLA = "MIRVESSA_DICTIONARIES_DIR";
constexpr const char* VARIABILE_CHIAVE = "MIRVESSA_DICTIONARIES_KEY";
// The opening key of encrypted packs is a secret, so none is built in: this build opens only
// packs whose key MIRVESSA_DICTIONARIES_KEY gives.
constexpr std::string_view CHIAVE_APERTURA_DI_BUILD = "";
constexpr std::string_view ESTENSIONE_PACCHETTO = ".pkg.json";
// A pack holds one dictionary's patterns; anything larger is not read.
constexpr std::uintmax_t DIMENSIONE_MASSIMA_PACCHETTO = 16u << 20;

// Message and newline go to standard error in a single call; callers pass the text without a line
// end.
void riga(const std::string& testo) {
  std::fputs((testo + "\n").c_str(), stderr);
}

// The opening key of the run: 64 hex digits after trimming, not all zeros; none otherwise.
void chiave_di_apertura(std::optional<ChiaveConservata>& chiave) {
  // A variable that is set but empty counts as unset, so the build constant is used in its place.
  // Text that is not UTF-8 or does not parse as 32 bytes of hex leaves the caller's optional
  // untouched, which carica later turns into a null key pointer.
  const char* ambiente = std::getenv(VARIABILE_CHIAVE);
  std::string_view testo = ambiente != nullptr && *ambiente != '\0' ? ambiente : CHIAVE_APERTURA_DI_BUILD;
  if (!utf8::valido(testo)) return;
  std::optional<crypto::Chiave> byte = pacchetto::trentadue_byte_da_hex(unicode::senza_spazi_ai_bordi(testo));
  if (!byte) return;
  if (std::ranges::any_of(*byte, [](std::uint8_t b) { return b != 0; })) chiave.emplace(*byte);
  // The local bytes are wiped whether or not the key was accepted; the earlier returns leave no
  // parsed key behind.
  crypto::azzera(*byte);
}

// The environment variable wins over the resource folder and is not checked for existence here:
// carica does that. A value that is not valid UTF-8 is ignored, and with no resource folder either
// the result is empty and no pack is looked for.
std::optional<fs::path> cartella_dei_pacchetti(const Applicazione& applicazione) {
  if (const char* scelta = std::getenv(VARIABILE_CARTELLA); scelta != nullptr && utf8::valido(scelta))
    return fs::path(scelta);
  if (!applicazione.cartella_risorse()) return std::nullopt;
  return *applicazione.cartella_risorse() / "dictionaries";
}

// "json" after the last dot of a name that does not only begin with it, in valid UTF-8.
bool estensione_json(const std::string& nome) {
  // The comparison is case-sensitive and looks only at the last dot: "a.pkg.json" and "a.json"
  // pass, ".json" and "a.JSON" do not. The stricter ".pkg.json" test comes later in
  // carica_pacchetto, so that a plain .json file can be reported there.
  if (!utf8::valido(nome)) return false;
  const std::size_t punto = nome.rfind('.');
  return punto != std::string::npos && punto > 0 && nome.compare(punto + 1, std::string::npos, "json") == 0;
}

// The two refusals are kept apart because carica_pacchetto reports a file that is too large but
// skips an unreadable one without a message.
enum class Lettura { Letto, Illeggibile, TroppoGrande };

// Only regular files are read, so a directory named like a pack is refused. The size is tested
// before opening, which spares allocating and reading for a file already known to be over the
// limit. On a refusal the content of testo is not meaningful.
Lettura leggi_file(const fs::path& percorso, std::string& testo) {
  std::error_code errore;
  if (!fs::is_regular_file(percorso, errore)) return Lettura::Illeggibile;
  const std::uintmax_t dimensione = fs::file_size(percorso, errore);
  if (errore) return Lettura::Illeggibile;
  if (dimensione > DIMENSIONE_MASSIMA_PACCHETTO) return Lettura::TroppoGrande;
  std::ifstream file(percorso, std::ios::binary);
  if (!file) return Lettura::Illeggibile;
  // At most one byte beyond the limit: a file that grew since its size was read is refused too.
  testo.resize(static_cast<std::size_t>(DIMENSIONE_MASSIMA_PACCHETTO) + 1);
  // The buffer is larger than an accepted file, so a normal read runs into the end of the file and
  // sets the fail bit. That is why only bad() counts as an error and gcount() gives the true
  // length.
  file.read(testo.data(), static_cast<std::streamsize>(testo.size()));
  if (file.bad()) return Lettura::Illeggibile;
  testo.resize(static_cast<std::size_t>(file.gcount()));
  if (testo.size() > DIMENSIONE_MASSIMA_PACCHETTO) return Lettura::TroppoGrande;
  return utf8::valido(testo) ? Lettura::Letto : Lettura::Illeggibile;
}

// Returns an empty string when the content does not parse, is not an object or has no description.
// The first member with that key decides, even when its value is not a string.
std::string descrizione_di(std::string_view contenuto) {
  auto valore = json::analizza(contenuto);
  if (!valore || valore->tipo() != json::Tipo::Oggetto) return {};
  for (const auto& [chiave, membro] : valore->membri()) {
    if (chiave == "description") return membro.tipo() == json::Tipo::Stringa ? membro.come_stringa() : "";
  }
  return {};
}

using Caricato = std::pair<DictionaryInfo, Dictionary>;

// One entry of the directory: the dictionary it holds, or none (the reason is on standard error).
std::optional<Caricato> carica_pacchetto(const fs::path& percorso, const crypto::Chiave* chiave,
                                         std::span<const crypto::firma::ChiavePubblica> fidate) {
  // The checks run from cheap to costly, and each failure drops this one entry only, so the other
  // packs still load.
  if (!estensione_json(percorso.filename().string())) return std::nullopt;
  const std::string nome = percorso.string();
  std::string testo;
  switch (leggi_file(percorso, testo)) {
    case Lettura::Letto:
      break;
    case Lettura::Illeggibile:
      return std::nullopt;
    case Lettura::TroppoGrande:
      // The shift turns the limit back into MiB for the message: 16,777,216 >> 20 is 16.
      riga(fmt::format("pacchetto non interpretabile ({}): il file supera i {} MiB", nome,
                       DIMENSIONE_MASSIMA_PACCHETTO >> 20));
      return std::nullopt;
  }
  // A .json file without the full pack suffix is reported and dropped before its content is
  // parsed.
  if (!nome.ends_with(ESTENSIONE_PACCHETTO)) {
    riga(fmt::format("dizionario non firmato ignorato in build di release: {}", nome));
    return std::nullopt;
  }
  auto letto = pacchetto::leggi_pacchetto(testo);
  if (!letto) {
    riga(fmt::format("pacchetto non interpretabile ({}): {}", nome, letto.error().testo()));
    return std::nullopt;
  }
  // The key may be null, when the run has none. Decryption comes before the signature check, and
  // both must succeed before the content is parsed as a dictionary.
  if (auto aperto = pacchetto::decifra_pacchetto(*letto, chiave); !aperto) {
    riga(fmt::format("dizionario RIFIUTATO ({}): {}", nome, aperto.error().testo()));
    return std::nullopt;
  }
  if (auto verificato =
          pacchetto::verifica_pacchetto(*letto, fidate, VERSIONE, /*accetta_non_firmati=*/false);
      !verificato) {
    riga(fmt::format("dizionario RIFIUTATO ({}): {}", nome, verificato.error().testo()));
    return std::nullopt;
  }
  auto dizionario = Dictionary::from_json(letto->contenuto);
  if (!dizionario) {
    riga(fmt::format("dizionario ignorato ({}): {}", nome, dizionario.error().testo()));
    return std::nullopt;
  }
  // Built before the dictionary is moved into the pair below: in the opposite order these fields
  // would be read from a moved-from object. The final false is only a starting value, since elenca
  // works out enabled for each listing.
  DictionaryInfo informazioni{dizionario->id,
                              dizionario->name,
                              dizionario->version,
                              descrizione_di(letto->contenuto),
                              dizionario->language,
                              dizionario->patterns.size(),
                              false};
  return Caricato{std::move(informazioni), std::move(*dizionario)};
}

// Any alternative of RisoluzioneNer other than the two tested here gets the last message, so a new
// alternative needs its own branch before the final return.
std::string riga_riconoscitore(const RisoluzioneNer& risoluzione) {
  if (const auto* trovato = std::get_if<NerTrovato>(&risoluzione))
    return fmt::format("riconoscimento nomi: attivo ({}) \u2014 {}", nome_variante(trovato->origine),
                       trovato->interprete);
  if (const auto* inutilizzabile = std::get_if<NerInutilizzabile>(&risoluzione)) {
    return fmt::format(
        "riconoscimento nomi: ATTESO MA ASSENTE ({}). L'analisi sarà incompleta e l'uscita del testo verrà "
        "bloccata.",
        inutilizzabile->dettaglio);
  }
  return "riconoscimento nomi: non previsto in questo ambiente";
}

}  // namespace

// Packs are gathered in a local vector, sorted and handed over in one call at the end. Nothing
// here sets the active selection; ripristina_selezione does, and it needs the loaded list to be in
// place first.
void DictionaryState::carica(Applicazione& applicazione) {
  std::optional<ChiaveConservata> chiave;
  chiave_di_apertura(chiave);
  const std::span<const crypto::firma::ChiavePubblica> fidate =
      applicazione.impostazioni().chiavi_pacchetti_fidate;

  std::vector<Caricato> nuovi;
  const std::optional<fs::path> cartella = cartella_dei_pacchetti(applicazione);
  std::error_code errore;
  // A missing or unreadable directory is not an error: the list stays empty and the warning below
  // is printed.
  if (cartella && fs::is_directory(*cartella, errore)) {
    fs::directory_iterator voce(*cartella, errore);
    // An entry the listing cannot read ends the walk: std::filesystem offers no way past it.
    for (; !errore && voce != fs::directory_iterator(); voce.increment(errore)) {
      if (auto caricato = carica_pacchetto(voce->path(), chiave ? &chiave->byte() : nullptr, fidate))
        nuovi.push_back(std::move(*caricato));
    }
  }
  // Directory order is unspecified, so sorting by name gives the listing a steady order. Packs
  // with equal names keep the order in which the directory gave them.
  std::ranges::stable_sort(nuovi, {}, [](const Caricato& c) -> const std::string& { return c.first.name; });

  if (nuovi.empty()) {
    riga(
        "ATTENZIONE: nessun dizionario caricato. L'analisi userà solo le regole deterministiche, il "
        "vocabolario "
        "personale e il NER.");
  } else {
    riga(fmt::format("dizionari caricati: {}", nuovi.size()));
    riga(riga_riconoscitore(resolve_ner(applicazione)));
  }
  imposta_caricati(std::move(nuovi));
}

// No saved list makes every loaded pack active, while a saved empty list makes none active. Saved
// ids whose pack is no longer loaded are dropped: with "a" and "b" loaded, a saved "a", "x" gives
// "a".
void DictionaryState::ripristina_selezione(const std::optional<std::vector<std::string>>& salvati) {
  std::vector<std::string> caricati;
  {
    // The ids are copied inside this block so that the mutex is free again before imposta_attivi
    // is called.
    std::lock_guard blocco(mutex_caricati_);
    for (const auto& [informazioni, dizionario] : caricati_) caricati.push_back(informazioni.id);
  }
  std::vector<std::string> nuovi;
  if (!salvati) {
    nuovi = std::move(caricati);
  } else {
    for (const std::string& id : *salvati) {
      if (std::ranges::find(caricati, id) != caricati.end()) nuovi.push_back(id);
    }
  }
  imposta_attivi(std::move(nuovi));
}

std::vector<DictionaryInfo> DictionaryState::elenca() {
  // Loaded packs and active ids are seen together in one callback, and the enabled flag is set on
  // the copy, not on the stored entry.
  return con_caricati_e_attivi([](const auto& caricati, const std::vector<std::string>& attivi) {
    std::vector<DictionaryInfo> elenco;
    elenco.reserve(caricati.size());
    for (const auto& [informazioni, dizionario] : caricati) {
      elenco.push_back(informazioni);
      elenco.back().enabled = std::ranges::find(attivi, informazioni.id) != attivi.end();
    }
    return elenco;
  });
}

// Keeps the requested ids that are loaded, in the order of the request and with any repeats: with
// "a" and "b" loaded, "b", "z", "a" gives "b", "a". The return value tells the caller what was
// really applied.
std::vector<std::string> DictionaryState::scegli(const std::vector<std::string>& ids) {
  std::vector<std::string> tenuti;
  {
    std::lock_guard blocco(mutex_caricati_);
    for (const std::string& id : ids) {
      const bool caricato =
          std::ranges::any_of(caricati_, [&id](const auto& coppia) { return coppia.first.id == id; });
      if (caricato) tenuti.push_back(id);
    }
  }
  imposta_attivi(tenuti);
  return tenuti;
}

namespace comandi_dizionari {

Esito list_dictionaries(Applicazione& applicazione, const Argomenti&) {
  json::Ordinato elenco = json::Ordinato::array();
  for (const DictionaryInfo& informazioni : applicazione.dizionari().elenca())
    elenco.push_back(json::a_json(informazioni));
  return elenco;
}

Esito set_active_dictionaries(Applicazione& applicazione, const Argomenti& argomenti) {
  // The selection takes effect before any attempt to save it, and the answer lists the ids kept,
  // not those requested. A failed save therefore reaches standard error only.
  const std::vector<std::string> tenuti =
      applicazione.dizionari().scegli(argomenti.get<std::vector<std::string>>(0));

  const StorageState& storage = applicazione.storage();
  std::optional<std::string> fallito;
  if (storage.key() == nullptr) {
    fallito = "Chiave locale non disponibile.";
  } else if (!storage.preferences_path()) {
    // The lock object declared in the next condition stays alive through the final else branch, so
    // reading, changing and saving the preferences all happen while it is held. Moving the save
    // out of this chain would release the lock too early.
    fallito = "Percorso delle preferenze non disponibile.";
  } else if (auto blocco = storage::preferenze::blocca(*storage.preferences_path()); !blocco) {
    fallito = blocco.error().testo();
  } else {
    // Read afresh under the lock: what another process saved meanwhile is kept.
    storage::preferenze::Preferenze preferenze =
        storage.preferenze().value_or(storage::preferenze::Preferenze{});
    preferenze.dizionari_attivi = tenuti;
    if (auto salvato = storage::preferenze::salva(*storage.preferences_path(), *storage.key(), preferenze);
        !salvato) {
      fallito = salvato.error().testo();
    }
  }
  // The selection holds for this run whatever happened to the file.
  if (fallito) riga(fmt::format("impossibile salvare la selezione dei dizionari: {}", *fallito));

  json::Ordinato risposta = json::Ordinato::array();
  for (const std::string& id : tenuti) risposta.push_back(id);
  return risposta;
}

}  // namespace comandi_dizionari

}  // namespace mirvessa::desktop
