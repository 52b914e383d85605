/*
 * Checks encrypted settings from the inner layer outwards: first the text form, base64 nonce, a
 * dot and base64 content, then the files that hold it, then the JSON records read from and written
 * to those files. A save goes from record to JSON to encrypted text to file, and a load goes back
 * the same way, so a fault planted at one layer must come out with that layer's error kind and
 * Italian prefix. Loads have three outcomes: an error, success with nothing because the file is
 * absent, or success with a value. Tests that touch the disk make their own temporary directory
 * and share no state.
 */
#include "storage/preferenze.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "cartella_temporanea.h"
#include "storage/base64.h"

namespace mirvessa::storage::preferenze {
namespace {
namespace fs = std::filesystem;

using prova::CartellaTemporanea;

// Fills the whole key with one byte, so the same number gives an equal key wherever it is rebuilt
// and a different number gives a key that must fail to decrypt. The file written with chiave_di(6)
// in one function can therefore be read with chiave_di(6) in another.
crypto::Chiave chiave_di(std::uint8_t riempimento) {
  crypto::Chiave chiave;
  chiave.fill(riempimento);
  return chiave;
}

using prova::contenuto_di;
using prova::modo_di;
using prova::nomi_in;
using prova::scrivi_file;

// Returns the bare string so that it can be used inside expressions and case tables. The ASSERT
// macros work only in functions returning void, hence the abort when encryption fails.
std::string forma_di(const crypto::Chiave& chiave, std::string_view testo) {
  auto forma = cifra_stringa(chiave, testo);
  if (!forma) std::abort();
  return *forma;
}

// The encrypted text form built by hand around a chosen plaintext.
std::string forma_grezza(const crypto::Chiave& chiave, std::string_view plaintext) {
  // Encrypting the raw bytes directly gives them a valid authentication tag, so decryption
  // succeeds and only the later UTF-8 check is left to refuse them.
  const crypto::EncryptedPayload payload = crypto::encrypt(chiave, plaintext);
  return codifica_base64(payload.nonce) + "." + codifica_base64(payload.ciphertext);
}

// Pins the layout that the error cases below cut apart by position, then checks that decryption
// gives back the same bytes.
TEST(FormaCifrata, TestoVuotoENonAscii) {
  const auto chiave = chiave_di(7);
  const std::string vuoto = forma_di(chiave, "");
  // The nonce is 12 bytes, 16 base64 characters without padding. An empty text still encrypts to
  // 16 bytes, which take 24 characters ending in "==". With the dot that makes 41.
  ASSERT_EQ(vuoto.size(), 16u + 1 + 24);
  EXPECT_EQ(vuoto[16], '.');
  EXPECT_EQ(decifra_stringa(chiave, vuoto), std::string());

  const std::string testo = "Città: Forlì — «mapping» 😀";
  EXPECT_EQ(decifra_stringa(chiave, forma_di(chiave, testo)), testo);
  // A fresh nonce every time.
  EXPECT_NE(forma_di(chiave, testo), forma_di(chiave, testo));
}

// Breaks one part of a good text at a time, so each refusal can be traced to a single check: the
// split, the nonce's decoding, its length, the content's decoding, decryption, and UTF-8 last.
TEST(FormaCifrata, ErroriDiDecifratura) {
  const auto chiave = chiave_di(7);
  const std::string valida = forma_di(chiave, "");  // "<16>.<22>=="
  const std::string nonce = valida.substr(0, 16);
  // Position 17 skips the 16 nonce characters and the dot.
  const std::string contenuto = valida.substr(17);
  // The unpadded case below keeps the first 22 of 24 characters, which removes exactly this
  // padding. Without it the cut would lose data and test something else.
  ASSERT_TRUE(contenuto.ends_with("=="));

  struct Caso {
    const char* nome;
    std::string ingresso;
    PreferenzeError::Tipo tipo;
    std::string testo_iniziale;  // the whole displayed text when `esatto`
    bool esatto;
  };
  // Fifteen letters and one "=" decode to 11 bytes, so that nonce fails on length, while the same
  // fifteen letters without "=" fail in decoding. An added ".AAAA" is blamed on the content, which
  // shows that the text is split at its first dot. The bytes C3 28 are not UTF-8, because C3 must
  // be followed by a byte from 80 to BF.
  const Caso casi[] = {
      {"senza punto", "abc", PreferenzeError::Tipo::Corrotto,
       "Preferenze corrotte o manomesse: formato non riconosciuto", true},
      {"nonce di 11 byte", "AAAAAAAAAAAAAAA=." + contenuto, PreferenzeError::Tipo::Corrotto,
       "Preferenze corrotte o manomesse: nonce di lunghezza errata", true},
      {"nonce senza riempimento", "AAAAAAAAAAAAAAA." + contenuto, PreferenzeError::Tipo::Corrotto,
       "Preferenze corrotte o manomesse: nonce non decodificabile: ", false},
      {"contenuto senza riempimento", nonce + "." + contenuto.substr(0, 22), PreferenzeError::Tipo::Corrotto,
       "Preferenze corrotte o manomesse: contenuto non decodificabile: ", false},
      {"secondo punto", valida + ".AAAA", PreferenzeError::Tipo::Corrotto,
       "Preferenze corrotte o manomesse: contenuto non decodificabile: ", false},
      {"altra chiave", forma_di(chiave_di(8), "segreto"), PreferenzeError::Tipo::Cifratura,
       "Errore di cifratura/de-cifratura: decifratura fallita", true},
      {"chiaro non UTF-8", forma_grezza(chiave, "\xC3\x28"), PreferenzeError::Tipo::Corrotto,
       "Preferenze corrotte o manomesse: contenuto non UTF-8: ", false},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const auto esito = decifra_stringa(chiave, caso.ingresso);
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().tipo(), caso.tipo);
    if (caso.esatto) {
      EXPECT_EQ(esito.error().testo(), caso.testo_iniziale);
    } else {
      EXPECT_TRUE(esito.error().testo().starts_with(caso.testo_iniziale)) << esito.error().testo();
      // The fixed part ends in ": ", so a longer text proves that a detail follows it.
      EXPECT_GT(esito.error().testo().size(), caso.testo_iniziale.size());
    }
  }
}

// Each factory puts its own prefix before the detail it is given. The other tests compare
// displayed texts that start with these prefixes, so a change here breaks them too.
TEST(PreferenzeError, PrefissiDiVisualizzazione) {
  EXPECT_EQ(PreferenzeError::lettura("x").testo(), "Errore nella lettura delle preferenze: x");
  EXPECT_EQ(PreferenzeError::scrittura("x").testo(), "Errore nella scrittura delle preferenze: x");
  EXPECT_EQ(PreferenzeError::cifratura("x").testo(), "Errore di cifratura/de-cifratura: x");
  EXPECT_EQ(PreferenzeError::corrotto("x").testo(), "Preferenze corrotte o manomesse: x");
}

TEST(FilePreferenze, SalvaIDefaultInUnaDirectoryNuova) {
  const CartellaTemporanea cartella;
  const fs::path directory = cartella.percorso() / "dati" / "mirvessa";
  const fs::path file = directory / FILE_PREFERENZE;
  const auto chiave = chiave_di(1);

  ASSERT_TRUE(salva(file, chiave, Preferenze{}));

  // Both missing levels are created by the save, and the outer one must be as private as the inner
  // one.
  EXPECT_EQ(modo_di(cartella.percorso() / "dati"), 0700u);
  EXPECT_EQ(modo_di(directory), 0700u);
  EXPECT_EQ(modo_di(file), 0600u);
  EXPECT_FALSE(fs::exists(directory / ".preferenze.enc.tmp"));
  const std::string contenuto = contenuto_di(file);
  // The file must end with the encrypted text itself, since a trailing newline makes the reader
  // refuse it as undecodable content.
  EXPECT_EQ(contenuto.find('\n'), std::string::npos);
  // The comparison is on the exact text, so it also fixes the order of the fields, the compact
  // spacing and the default values.
  EXPECT_EQ(
      decifra_stringa(chiave, contenuto),
      R"({"schema_version":1,"dizionari_attivi":[],"lingua_interfaccia":"it","lingua_analisi":"it","tema":"automatico"})");

  const auto caricate = carica(file, chiave);
  // The first test rules out an error, the second rules out an absent file. Only then may the
  // value be reached with two dereferences.
  ASSERT_TRUE(caricate && *caricate);
  EXPECT_EQ(**caricate, Preferenze{});
}

TEST(FilePreferenze, SalvaSostituisceIlFileIntero) {
  const CartellaTemporanea cartella;
  const fs::path file = cartella.percorso() / FILE_PREFERENZE;
  const auto chiave = chiave_di(1);
  // A temporary file left by an earlier failed save, with looser bits.
  scrivi_file(cartella.percorso() / ".preferenze.enc.tmp", "avanzo di un salvataggio interrotto");
  ::chmod((cartella.percorso() / ".preferenze.enc.tmp").c_str(), 0644);

  Preferenze prime;
  prime.dizionari_attivi = {"sanità", "legale"};
  ASSERT_TRUE(salva(file, chiave, prime));
  // The list of dictionaries stays at its default here, so the equality at the end would fail if
  // anything from the first save were merged in or left behind.
  Preferenze seconde;
  seconde.tema = "scuro";
  seconde.lingua_interfaccia = "en";
  ASSERT_TRUE(salva(file, chiave, seconde));

  EXPECT_EQ(modo_di(file), 0600u);
  EXPECT_FALSE(fs::exists(cartella.percorso() / ".preferenze.enc.tmp"));
  const auto caricate = carica(file, chiave);
  ASSERT_TRUE(caricate && *caricate);
  EXPECT_EQ(**caricate, seconde);
}

// Separates a file that is not there, which is a success holding nothing, from one that is there
// but unusable, which is an error.
TEST(FilePreferenze, LetturaDiFileAssentiEGuasti) {
  const CartellaTemporanea cartella;
  const auto chiave = chiave_di(1);
  const fs::path directory = cartella.percorso();

  // Absent file in an absent directory: nothing, and nothing created.
  const fs::path mancante = directory / "mancante" / FILE_PREFERENZE;
  // The outer result must be true and the inner one empty. A caller that tested only the outer one
  // would take absence for a value.
  const auto assente = leggi_cifrato(mancante, chiave);
  ASSERT_TRUE(assente);
  EXPECT_FALSE(*assente);
  EXPECT_FALSE(fs::exists(directory / "mancante"));
  const auto preferenze_assenti = carica(mancante, chiave);
  ASSERT_TRUE(preferenze_assenti);
  EXPECT_FALSE(*preferenze_assenti);

  const fs::path salvato = directory / "salvato.enc";
  // The good text is made under another name and kept in memory, because the loop below overwrites
  // the settings file for each case.
  ASSERT_TRUE(salva(salvato, chiave, Preferenze{}));
  const std::string valido = contenuto_di(salvato);

  struct Caso {
    const char* nome;
    std::string contenuto;
    // The key belongs to the case, so that an undamaged file can be read with the wrong one.
    crypto::Chiave chiave;
    PreferenzeError::Tipo tipo;
    std::string testo;  // the whole displayed text when `esatto`, else its start
    bool esatto;
  };
  // The order of the checks shows in the error kinds. Bytes that are not UTF-8 in the file itself
  // are a reading error, since they are met before the format is looked at, while the same fault
  // inside the decrypted text counts as corruption.
  const Caso casi[] = {
      {"a capo finale", valido + "\n", chiave, PreferenzeError::Tipo::Corrotto,
       "Preferenze corrotte o manomesse: Contenuto non decodificabile: ", false},
      {"senza punto", "abc", chiave, PreferenzeError::Tipo::Corrotto,
       "Preferenze corrotte o manomesse: Formato del file non riconosciuto", true},
      {"nonce di 11 byte", "AAAAAAAAAAAAAAA=." + valido.substr(17), chiave, PreferenzeError::Tipo::Corrotto,
       "Preferenze corrotte o manomesse: Nonce di lunghezza errata", true},
      {"altra chiave", valido, chiave_di(2), PreferenzeError::Tipo::Cifratura,
       "Errore di cifratura/de-cifratura: Decifratura fallita", true},
      {"file non UTF-8", "\xFF\xFE" + valido, chiave, PreferenzeError::Tipo::Lettura,
       "Errore nella lettura delle preferenze: Lettura fallita: ", false},
      {"chiaro non UTF-8", forma_grezza(chiave, "\xFF"), chiave, PreferenzeError::Tipo::Corrotto,
       "Preferenze corrotte o manomesse: Contenuto non UTF-8: ", false},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const fs::path file = directory / FILE_PREFERENZE;
    scrivi_file(file, caso.contenuto);
    const auto esito = leggi_cifrato(file, caso.chiave);
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().tipo(), caso.tipo);
    if (caso.esatto) {
      EXPECT_EQ(esito.error().testo(), caso.testo);
    } else {
      EXPECT_TRUE(esito.error().testo().starts_with(caso.testo)) << esito.error().testo();
    }
    // Reading never deletes or rewrites a damaged file.
    EXPECT_EQ(contenuto_di(file), caso.contenuto);
  }

  // A directory where the file should be cannot be read.
  fs::create_directory(directory / "cartella.enc");
  // The path exists, so this must not be taken for an absent file: it is an error of the reading
  // kind, not an empty success.
  const auto cartella_letta = leggi_cifrato(directory / "cartella.enc", chiave);
  ASSERT_FALSE(cartella_letta);
  EXPECT_EQ(cartella_letta.error().tipo(), PreferenzeError::Tipo::Lettura);
}

// The JSON is encrypted properly before each load, so decryption succeeds and what is tested is
// the reading of the record alone.
TEST(FilePreferenze, ContenutoJson) {
  const CartellaTemporanea cartella;
  const auto chiave = chiave_di(3);
  const fs::path file = cartella.percorso() / FILE_PREFERENZE;

  struct Caso {
    const char* nome;
    std::string json;
    bool valido;
    std::string errore_iniziale;  // after "Preferenze corrotte o manomesse: "
  };
  // The first case shows that an unknown field is skipped and that a schema_version of 2 is
  // accepted and kept, though new records carry 1. The value 4294967296 is 2^32, one more than a
  // 32-bit unsigned field can hold. In the wrong-type case the fault is the number in `tema`,
  // while the text that must not leak sits in a valid field beside it.
  const Caso casi[] = {
      {"chiave in più",
       R"({"schema_version":2,"dizionari_attivi":["a"],"nuova":{"x":[1]},"lingua_interfaccia":"en","lingua_analisi":"it","tema":"chiaro"})",
       true, ""},
      {"manca tema",
       R"({"schema_version":1,"dizionari_attivi":[],"lingua_interfaccia":"it","lingua_analisi":"it"})", false,
       "Contenuto non interpretabile: missing field `tema` at line 1 column "},
      {"tema ripetuto",
       R"({"schema_version":1,"dizionari_attivi":[],"lingua_interfaccia":"it","lingua_analisi":"it","tema":"a","tema":"b"})",
       false, "Contenuto non interpretabile: duplicate field `tema`"},
      {"schema oltre 32 bit",
       R"({"schema_version":4294967296,"dizionari_attivi":[],"lingua_interfaccia":"it","lingua_analisi":"it","tema":"a"})",
       false, "Contenuto non interpretabile: "},
      // The message names the fault, never the content.
      {"tipo errato",
       R"({"schema_version":1,"dizionari_attivi":["RSSMRA85T10H501O"],"lingua_interfaccia":"it","lingua_analisi":"it","tema":7})",
       false, "Contenuto non interpretabile: invalid type: integer"},
      {"non JSON", "Mario Rossi RSSMRA85T10H501O", false, "Contenuto non interpretabile: "},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    ASSERT_TRUE(scrivi_cifrato(file, chiave, caso.json));
    const auto esito = carica(file, chiave);
    // The expected values below are those of the table's single valid row. Another valid row would
    // need its own.
    if (caso.valido) {
      ASSERT_TRUE(esito && *esito);
      EXPECT_EQ((*esito)->schema_version, 2u);
      EXPECT_EQ((*esito)->dizionari_attivi, std::vector<std::string>{"a"});
      EXPECT_EQ((*esito)->lingua_interfaccia, "en");
      EXPECT_EQ((*esito)->tema, "chiaro");
      continue;
    }
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().tipo(), PreferenzeError::Tipo::Corrotto);
    const std::string& testo = esito.error().testo();
    EXPECT_TRUE(testo.starts_with("Preferenze corrotte o manomesse: " + caso.errore_iniziale)) << testo;
    // Each refusal must say where the fault is, which lets a reader find it without the message
    // quoting the content.
    EXPECT_NE(testo.find(" at line "), std::string::npos) << testo;
    EXPECT_EQ(testo.find("RSSMRA85T10H501O"), std::string::npos) << testo;
  }
}

// Makes a write fail at different stages, from a path with no directory to the final replacement,
// and then checks what is left in the directory.
TEST(FilePreferenze, ErroriDiScrittura) {
  const CartellaTemporanea cartella;
  const auto chiave = chiave_di(4);
  const fs::path directory = cartella.percorso();
  scrivi_file(directory / "un_file", "x");
  // The entry inside keeps this directory from being empty, so a file cannot be renamed over it
  // and the write fails at its last step.
  fs::create_directories(directory / "occupato.enc" / "dentro");
  const fs::path bersaglio_link = directory / "bersaglio";
  scrivi_file(bersaglio_link, "intatto");
  // The link's name is that of "collegato.enc" with a dot before and ".tmp" after. A save that
  // opened this name and followed the link would overwrite the target's "intatto".
  fs::create_symlink(bersaglio_link, directory / ".collegato.enc.tmp");

  struct Caso {
    const char* nome;
    fs::path percorso;
    std::string testo;  // the displayed text, or its start when it ends with ": "
  };
  const Caso casi[] = {
      {"radice", "/", "Errore nella scrittura delle preferenze: Il percorso non ha una directory"},
      {"percorso vuoto", "", "Errore nella scrittura delle preferenze: Il percorso non ha una directory"},
      {"genitore è un file", directory / "un_file" / "preferenze.enc",
       "Errore nella scrittura delle preferenze: Impossibile creare la directory: "},
      {"destinazione è una directory piena", directory / "occupato.enc",
       "Errore nella scrittura delle preferenze: Impossibile completare la scrittura: "},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    const auto esito = scrivi_cifrato(caso.percorso, chiave, "{}");
    ASSERT_FALSE(esito);
    EXPECT_EQ(esito.error().tipo(), PreferenzeError::Tipo::Scrittura);
    // The table marks an open-ended text by its final ": ", after which the system's own detail
    // must follow. Other texts are compared whole.
    if (caso.testo.ends_with(": ")) {
      EXPECT_TRUE(esito.error().testo().starts_with(caso.testo)) << esito.error().testo();
      EXPECT_GT(esito.error().testo().size(), caso.testo.size());
    } else {
      EXPECT_EQ(esito.error().testo(), caso.testo);
    }
  }
  // The failed rename took its temporary file away.
  EXPECT_EQ(nomi_in(directory),
            (std::set<std::string>{".collegato.enc.tmp", "bersaglio", "occupato.enc", "un_file"}));
  // A link planted at the name earlier versions wrote through is never followed.
  ASSERT_TRUE(scrivi_cifrato(directory / "collegato.enc", chiave, "{}"));
  EXPECT_EQ(contenuto_di(bersaglio_link), "intatto");
}

// A bare file name has an empty parent path, just like the empty path refused above, yet it must
// be accepted and resolved against the current directory.
TEST(FilePreferenze, PercorsoRelativoSenzaDirectory) {
  const CartellaTemporanea cartella;
  const fs::path prima = fs::current_path();
  fs::current_path(cartella.percorso());
  const auto chiave = chiave_di(5);
  const auto scritto = scrivi_cifrato("solo_nome.enc", chiave, "ciao");
  const auto letto = leggi_cifrato("solo_nome.enc", chiave);
  // The working directory belongs to the whole process and a failed ASSERT returns at once.
  // Restoring it before the first check keeps later tests from running inside this temporary
  // directory.
  fs::current_path(prima);
  ASSERT_TRUE(scritto);
  ASSERT_TRUE(letto && *letto);
  EXPECT_EQ(**letto, "ciao");
  EXPECT_FALSE(fs::exists(cartella.percorso() / ".solo_nome.enc.tmp"));
}

// Stand-ins of the records that other parts of the program keep through carica_json/salva_json.
struct VocabolarioProva {
  std::uint32_t schema_version = 1;
  std::vector<std::string> voci;
  bool operator==(const VocabolarioProva&) const = default;
};

// The parameter only carries the type, so that each record picks its own overload. The table ties
// each JSON name to a member, and the text expected below lists the fields in this same order.
constexpr auto campi_json(json::Di<VocabolarioProva>) {
  return json::tabella<VocabolarioProva>("struct Vocabolario", json::Forma{.presenti_prima = false},
                                         json::campo("schema_version", &VocabolarioProva::schema_version),
                                         json::campo("voci", &VocabolarioProva::voci));
}

// A map of texts: an object of strings, written in key order.
struct MappaTesti {
  // Reading stops at the first member that is not a string and returns that error, so a partly
  // filled map never reaches the caller.
  static std::expected<std::map<std::string, std::string>, json::JsonError> leggi(
      const json::Valore& oggetto) {
    if (oggetto.tipo() != json::Tipo::Oggetto)
      return std::unexpected(json::tipo_non_valido(oggetto, "a map"));
    std::map<std::string, std::string> risultato;
    // Here `chiave` is the value of the member, not its name. The name is `fornitore`.
    for (const auto& [fornitore, chiave] : oggetto.membri()) {
      auto testo = json::leggi_stringa(chiave);
      if (!testo) return std::unexpected(testo.error());
      risultato[fornitore] = *testo;
    }
    return risultato;
  }
  static json::Ordinato scrivi(const std::map<std::string, std::string>& chiavi) {
    // Starting from an explicit object means that an empty map is still written as an object.
    json::Ordinato mappa = json::Ordinato::object();
    for (const auto& [fornitore, chiave] : chiavi) mappa[fornitore] = chiave;
    return mappa;
  }
};

struct ChiaviSalvateProva {
  std::map<std::string, std::string> chiavi;
  bool operator==(const ChiaviSalvateProva&) const = default;
};

constexpr auto campi_json(json::Di<ChiaviSalvateProva>) {
  // The map is read and written through the two functions of MappaTesti, named as the field's
  // template argument.
  return json::tabella<ChiaviSalvateProva>("struct ChiaviSalvate",
                                           json::campo<MappaTesti>("chiavi", &ChiaviSalvateProva::chiavi));
}

struct StatoAggiornamentiProva {
  // Has 64 bits, unlike the 32-bit schema_version of the other records.
  std::uint64_t sequenza_massima_vista = 0;
  bool operator==(const StatoAggiornamentiProva&) const = default;
};

constexpr auto campi_json(json::Di<StatoAggiornamentiProva>) {
  return json::tabella<StatoAggiornamentiProva>(
      "struct StatoAggiornamenti",
      json::campo("sequenza_massima_vista", &StatoAggiornamentiProva::sequenza_massima_vista));
}

// Saves a record, compares the decrypted text with the expected JSON, then loads it again.
// Checking the text in between catches a wrong field name that writing and reading would share and
// so hide. A failed ASSERT leaves only this function, and the calling test goes on to its next
// record.
template <typename T>
void verifica_andata_e_ritorno(const fs::path& file, const T& record, std::string_view json_atteso) {
  const auto chiave = chiave_di(6);
  ASSERT_TRUE(salva_json(file, chiave, record));
  EXPECT_EQ(modo_di(file), 0600u);
  const auto testo = leggi_cifrato(file, chiave);
  ASSERT_TRUE(testo && *testo);
  EXPECT_EQ(**testo, json_atteso);
  // The record type appears only in the result, so it has to be given explicitly.
  const auto letto = carica_json<T>(file, chiave);
  ASSERT_TRUE(letto && *letto);
  EXPECT_EQ(**letto, record);
}

TEST(FileJson, AndataERitornoDeiRecordDiAltriModuli) {
  const CartellaTemporanea cartella;
  const fs::path& directory = cartella.percorso();
  verifica_andata_e_ritorno(directory / FILE_VOCABOLARIO, VocabolarioProva{},
                            R"({"schema_version":1,"voci":[]})");
  // The outer braces build the record, the next ones its map, and the inner ones the single pair
  // "p1" and "k".
  verifica_andata_e_ritorno(directory / FILE_AI_CHIAVI, ChiaviSalvateProva{{{"p1", "k"}}},
                            R"({"chiavi":{"p1":"k"}})");
  verifica_andata_e_ritorno(directory / FILE_AGGIORNAMENTI, StatoAggiornamentiProva{3},
                            R"({"sequenza_massima_vista":3})");

  const auto assente = carica_json<StatoAggiornamentiProva>(directory / "mai_scritto.enc", chiave_di(6));
  ASSERT_TRUE(assente);
  EXPECT_FALSE(*assente);

  // The owner's reader failing is reported like a damaged settings file.
  ASSERT_TRUE(scrivi_cifrato(directory / FILE_AGGIORNAMENTI, chiave_di(6), R"({"altro":1})"));
  // The file is intact and decrypts, but its only field is unknown to the record, so the error
  // names the missing one.
  const auto guasto = carica_json<StatoAggiornamentiProva>(directory / FILE_AGGIORNAMENTI, chiave_di(6));
  ASSERT_FALSE(guasto);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the text begins with this prefix.
  EXPECT_EQ(guasto.error().testo().rfind("Preferenze corrotte o manomesse: Contenuto non interpretabile: "
                                         "missing field `sequenza_massima_vista`",
                                         0),
            0u)
      << guasto.error().testo();
}

// A lone FF byte cannot occur in UTF-8, so the record cannot be turned into JSON. The failure must
// come back as a writing error instead of an exception that escapes.
TEST(FileJson, TestoNonUtf8NonFermaIlProgramma) {
  const CartellaTemporanea cartella;
  const fs::path file = cartella.percorso() / FILE_PREFERENZE;
  Preferenze preferenze;
  preferenze.tema = "\xFF";
  const auto esito = salva(file, chiave_di(1), preferenze);
  ASSERT_FALSE(esito);
  EXPECT_EQ(esito.error().tipo(), PreferenzeError::Tipo::Scrittura);
  EXPECT_TRUE(esito.error().testo().starts_with(
      "Errore nella scrittura delle preferenze: Serializzazione fallita: "));
  // Serialization comes before any change at the destination, so a record that cannot be written
  // leaves no file there.
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace
}  // namespace mirvessa::storage::preferenze
