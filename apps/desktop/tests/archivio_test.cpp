/*
 * Sends the document archive's commands to the program as JSON text and compares the answers,
 * successes and errors alike, as exact text. The first tests use one program instance held by the
 * fixture and cover limits, ordering, renaming and the mark of the document in use. The later ones
 * save documents through that instance, damage the database file directly, and run further
 * commands in a forked child that opens the file afresh. The child sends its answers back through
 * a pipe as length-prefixed records, which the parent turns into answers again. Damage, child run
 * and comparison of the file must happen in that order, since they all work on the same database
 * file.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "banco_comandi.h"
#include "cartella_temporanea.h"
#include "danni_file.h"

namespace mirvessa::desktop {
namespace {

// The JSON of a stored document, with the fields in the order the program writes them, because
// answers are compared as text. The arguments are inserted without escaping, so they must not
// contain quotes or backslashes.
std::string documento(std::string_view id, std::string_view nome, std::string_view modificato) {
  return fmt::format(
      R"({{"id":"{}","nome":"{}","stato":"InRevisione","creato_il":"2025-01-01T00:00:00Z",)"
      R"("modificato_il":"{}","lingua_analisi":"it","dizionari":[],"num_pagine":3,"pagine_stimate":false,)"
      R"("testo_originale":"Mario Rossi","testo_protetto":null,"risposta_ai":null,"testo_ripristinato":null,)"
      R"("entita_json":null,"mapping_json":null,"esito_leak_json":null}})",
      id, nome, modificato);
}

// Members are built in the order written and destroyed in reverse: the directory and the key store
// come before the program instance that uses them, and applicazione_ refers into banco_.
class Archivio : public testing::Test {
 protected:
  Risposta chiama(std::string_view nome, std::string_view testo) { return banco_.chiama(nome, testo); }
  static std::string salva(std::string_view doc) { return fmt::format(R"({{"doc":{}}})", doc); }

  storage::prova::CartellaTemporanea cartella_;
  prova::PortachiaviIrraggiungibile portachiavi_;
  prova::Banco banco_{portachiavi_.in(cartella_.percorso())};
  Applicazione& applicazione_ = banco_.applicazione;
  // The answer of a command that succeeds with nothing to return.
  const Risposta nulla_{"null"};
};

// A stored document's short texts are bounded at 255 characters (not bytes): a longer one is
// refused with an Italian message and nothing is written.
TEST_F(Archivio, TestiBreviLimitati) {
  const std::string esistente = documento("d1", "Primo", "2025-01-02T00:00:00Z");
  EXPECT_EQ(chiama("save_document", salva(esistente)), nulla_);
  std::string accentato;
  // "è" takes two bytes in UTF-8, so 255 of them make 510 bytes: the name passes only if the limit
  // counts characters.
  for (int i = 0; i < 255; ++i) accentato += "è";
  const std::string lungo(256, 'n');
  // Builds the expected refusal from the name of the field and its length: "Nome del documento"
  // and 256 give "Nome del documento troppo lungo: al massimo 255 caratteri, ne ha 256. ...".
  const auto rifiuto = [](std::string_view cosa, std::size_t caratteri) {
    return Risposta(std::unexpected(fmt::format(
        "{} troppo lungo: al massimo 255 caratteri, ne ha {}. Non è stato salvato nulla.", cosa, caratteri)));
  };
  struct Caso {
    const char* nome;
    std::string comando;
    std::string argomenti;
    Risposta atteso;
  };
  // The first case succeeds and renames d1; the refusals after it must leave that name alone. The
  // 100 MB case is 100 << 20 = 104857600 characters, and the message must still give the exact
  // count.
  const Caso casi[] = {
      {"nome di 255 caratteri accentati", "rename_stored_document",
       R"({"id":"d1","name":")" + accentato + R"("})", nulla_},
      {"nome di 256 caratteri", "rename_stored_document", R"({"id":"d1","name":")" + lungo + R"("})",
       rifiuto("Nome del documento", 256)},
      {"nome di 100 MB", "rename_stored_document",
       R"({"id":"d1","name":")" + std::string(100u << 20, 'x') + R"("})",
       rifiuto("Nome del documento", 100u << 20)},
      {"nome salvato", "save_document", salva(documento("d2", lungo, "2025-01-03T00:00:00Z")),
       rifiuto("Nome del documento", 256)},
      {"identificativo", "save_document", salva(documento(lungo, "x", "2025-01-03T00:00:00Z")),
       rifiuto("Identificativo del documento", 256)},
      {"momento di modifica", "save_document", salva(documento("d3", "x", lungo)),
       rifiuto("Momento di modifica del documento", 256)},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    EXPECT_EQ(chiama(caso.comando, caso.argomenti), caso.atteso);
  }
  // Only d1 remains, with the accented name and its old modification time: the refused d2, d3 and
  // over-long id were not stored even in part.
  EXPECT_EQ(chiama("list_documents", "{}"),
            Risposta("[" + documento("d1", accentato, "2025-01-02T00:00:00Z") + "]"));
}

TEST_F(Archivio, SalvaElencaApriERinomina) {
  EXPECT_EQ(chiama("list_documents", "{}"), Risposta("[]"));
  const std::string primo = documento("d1", "Primo", "2025-01-02T00:00:00Z");
  const std::string secondo = documento("d2", "Secondo", "2025-01-03T00:00:00Z");
  EXPECT_EQ(chiama("save_document", salva(primo)), nulla_);
  EXPECT_EQ(chiama("save_document", salva(secondo)), nulla_);
  // The list is ordered by modification time, latest first: d2 of 3 January comes before d1 of 2
  // January, though it was saved later.
  EXPECT_EQ(chiama("list_documents", "{}"), Risposta("[" + secondo + "," + primo + "]"));

  // Saving an existing id replaces the record: listed once, first as the most recent.
  const std::string primo_nuovo = documento("d1", "Primo rivisto", "2025-01-04T00:00:00Z");
  EXPECT_EQ(chiama("save_document", salva(primo_nuovo)), nulla_);
  EXPECT_EQ(chiama("list_documents", "{}"), Risposta("[" + primo_nuovo + "," + secondo + "]"));
  // Saving marks the document as in use, and opening does too, as the check on d2 below shows.
  EXPECT_EQ(applicazione_.retention().in_uso(), "d1");

  EXPECT_EQ(chiama("open_stored_document", R"({"id":"d2"})"), Risposta(secondo));
  EXPECT_EQ(applicazione_.retention().in_uso(), "d2");
  EXPECT_EQ(chiama("rename_stored_document", R"({"id":"d2","name":"Nuovo nome"})"), nulla_);
  // The rename changes the name but not modificato_il, which is still 3 January; so the document
  // also keeps its place in the list.
  EXPECT_EQ(chiama("open_stored_document", R"({"id":"d2"})"),
            Risposta(documento("d2", "Nuovo nome", "2025-01-03T00:00:00Z")));

  // Unknown ids: deleting and renaming succeed and change nothing; opening fails but marks.
  EXPECT_EQ(chiama("delete_stored_document", R"({"id":"nessuno"})"), nulla_);
  EXPECT_EQ(chiama("rename_stored_document", R"({"id":"nessuno","name":"x"})"), nulla_);
  EXPECT_EQ(chiama("open_stored_document", R"({"id":"nessuno"})"),
            Risposta(std::unexpected(std::string("Documento non trovato: nessuno"))));
  // The mark moves even though the opening failed, because it does not depend on the document
  // being found.
  EXPECT_EQ(applicazione_.retention().in_uso(), "nessuno");
  EXPECT_EQ(chiama("list_documents", "{}"),
            Risposta("[" + primo_nuovo + "," + documento("d2", "Nuovo nome", "2025-01-03T00:00:00Z") + "]"));

  // Deleting the document in use leaves its mark.
  EXPECT_EQ(chiama("delete_stored_document", R"({"id":"d1"})"), nulla_);
  EXPECT_EQ(chiama("open_stored_document", R"({"id":"d1"})"),
            Risposta(std::unexpected(std::string("Documento non trovato: d1"))));
}

TEST_F(Archivio, ArchivioNonDisponibile) {
  // A second instance with no data directory, next to the one in the fixture, so that each command
  // meets a missing archive.
  prova::Banco senza_dati(portachiavi_.in(std::nullopt));
  const Risposta non_disponibile(std::unexpected(std::string("Archivio locale non disponibile.")));
  struct Caso {
    const char* nome;
    std::string argomenti;
    std::optional<std::string> in_uso;
  };
  // The rows depend on their order, since they share one instance. The failed save marks d9, the
  // failed opening moves the mark to d8, and the other three commands must leave d8 in place even
  // when they name d7.
  const Caso casi[] = {
      {"save_document", salva(documento("d9", "x", "2025-01-01T00:00:00Z")), "d9"},
      {"open_stored_document", R"({"id":"d8"})", "d8"},
      {"list_documents", "{}", "d8"},
      {"delete_stored_document", R"({"id":"d7"})", "d8"},
      {"rename_stored_document", R"({"id":"d7","name":"y"})", "d8"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(senza_dati.chiama(caso.nome, caso.argomenti), non_disponibile) << caso.nome;
    EXPECT_EQ(senza_dati.applicazione.retention().in_uso(), caso.in_uso) << caso.nome;
  }
}

// --- faults of the file, with the commands run by a program in a process of its own -------------

namespace fs = std::filesystem;

struct Comando {
  std::string nome;
  std::string argomenti;
};

// write may accept only part of the data, as happens with large texts on a pipe, so it is repeated
// on what remains. A result of zero or less gives up and returns false.
bool scrivi_tutto(int descrittore, std::string_view byte) {
  while (!byte.empty()) {
    const ssize_t scritti = ::write(descrittore, byte.data(), byte.size());
    if (scritti <= 0) return false;
    byte.remove_prefix(static_cast<std::size_t>(scritti));
  }
  return true;
}

// The answers of `comandi`, run in order by a program started in a child process with storage in
// `cartella`; `intanto` runs in the child once the program is up, before the first command.
std::vector<Risposta> in_un_processo(const fs::path& cartella, const std::vector<Comando>& comandi,
                                     const std::function<void()>& intanto = {}) {
  int canale[2];
  if (::pipe(canale) != 0) throw std::runtime_error("pipe non creata");
  const pid_t figlio = ::fork();
  if (figlio < 0) throw std::runtime_error("fork non riuscito");
  if (figlio == 0) {
    ::close(canale[0]);
    // The child's exit code is its only way to report trouble outside the answers: 3 when an
    // answer could not be sent, 2 when an exception was thrown. The parent turns a code other than
    // 0 into an exception of its own.
    int uscita = 0;
    try {
      prova::PortachiaviIrraggiungibile portachiavi;
      // The child needs an instance of its own: an SQLite connection opened by the parent must not
      // be used across a fork.
      prova::Banco banco(portachiavi.in(cartella));
      if (intanto) intanto();
      for (const Comando& comando : comandi) {
        const Risposta risposta = banco.chiama(comando.nome, comando.argomenti);
        const std::string& testo = risposta ? *risposta : risposta.error();
        // One record is a letter, the size in bytes padded to ten places, and the text. A success
        // with "null" becomes 'O', nine spaces, "4" and then "null". The explicit size lets the
        // text contain line breaks or other separators.
        const std::string riga = fmt::format("{}{:>10}{}", risposta ? 'O' : 'E', testo.size(), testo);
        if (!scrivi_tutto(canale[1], riga)) uscita = 3;
      }
    } catch (...) {
      uscita = 2;
    }
    ::close(canale[1]);
    ::_exit(uscita);
  }
  ::close(canale[1]);
  std::string letto;
  char blocco[4096];
  ssize_t n = 0;
  // Reads to the end before waiting for the child: a pipe holds a limited amount, so a child with
  // long answers would block in write while the parent waited for its exit. The end is reached
  // only because the parent closed its own writing side first.
  while ((n = ::read(canale[0], blocco, sizeof blocco)) > 0)
    letto.append(blocco, static_cast<std::size_t>(n));
  ::close(canale[0]);
  int stato = 0;
  ::waitpid(figlio, &stato, 0);
  // A child killed by a signal has no exit code, so WIFEXITED is checked first.
  if (!WIFEXITED(stato) || WEXITSTATUS(stato) != 0)
    throw std::runtime_error("processo del programma fallito");
  std::vector<Risposta> risposte;
  std::size_t posizione = 0;
  while (posizione < letto.size()) {
    const char tipo = letto[posizione];
    // stoul skips the leading spaces of the padding.
    const std::size_t lunghezza = std::stoul(letto.substr(posizione + 1, 10));
    std::string testo = letto.substr(posizione + 11, lunghezza);
    // 11 is the letter plus the ten places of the size. A record with "null" at position 0 moves
    // on to 15, where the next letter stands.
    posizione += 11 + lunghezza;
    risposte.push_back(tipo == 'O' ? Risposta(std::move(testo))
                                   : Risposta(std::unexpected(std::move(testo))));
  }
  return risposte;
}

// The stored text of a column of one row, read behind the store's back.
std::string memorizzato(const fs::path& database, std::string_view colonna, std::string_view id) {
  sqlite3* connessione = nullptr;
  std::string valore;
  // Read-only, so that looking at the file cannot change the bytes the tests go on to damage or
  // compare.
  if (sqlite3_open_v2(database.c_str(), &connessione, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    // A column name cannot be bound as a parameter, so it is put into the SQL text and must come
    // from the test itself; the id is bound.
    const std::string sql = fmt::format("SELECT {} FROM documento WHERE id = ?1", colonna);
    sqlite3_prepare_v2(connessione, sql.c_str(), -1, &statement, nullptr);
    // The length is passed because a string_view need not end in a zero byte; SQLITE_TRANSIENT
    // makes SQLite take its own copy.
    sqlite3_bind_text(statement, 1, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement) == SQLITE_ROW) {
      valore = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    // Must come before the close, which SQLite refuses while a statement is still open.
    sqlite3_finalize(statement);
  }
  // Called even after a failed open, as SQLite normally hands out a connection in that case too;
  // closing a null one does nothing.
  sqlite3_close(connessione);
  return valore;
}

// One field of a JSON answer as plain text: a string comes without its quotes, other values as
// JSON, so the boolean true gives "true". An error answer comes back as text with a prefix, so the
// comparison shows it instead of failing in the parser.
std::string campo(const Risposta& risposta, const char* chiave) {
  if (!risposta) return "errore: " + risposta.error();
  const json::Ordinato valore = json::Ordinato::parse(*risposta)[chiave];
  return valore.is_string() ? valore.get<std::string>() : valore.dump();
}

TEST_F(Archivio, UnDocumentoDanneggiatoNonNascondeGliAltri) {
  const std::string testo_lungo = std::string(250, 'm');
  const std::string primo = documento("d1", "Primo", "2025-01-02T00:00:00Z");
  const std::string terzo = documento("d3", "Terzo", "2025-01-04T00:00:00Z");
  EXPECT_EQ(chiama("save_document", salva(primo)), nulla_);
  EXPECT_EQ(chiama("save_document", salva(documento("d2", testo_lungo, "2025-01-03T00:00:00Z"))), nulla_);
  EXPECT_EQ(chiama("save_document", salva(terzo)), nulla_);
  const fs::path database = cartella_.percorso() / "documenti.db";
  // Looks up the encrypted name exactly as stored for d2 and damages that text in the file. The
  // rest of the database stays readable, so only one document is affected.
  storage::prova::danneggia_testo(database, memorizzato(database, "nome_cifrato", "d2"));

  // A new process starts from the file as it now is, not from what the fixture's instance already
  // holds.
  const auto risposte = in_un_processo(cartella_.percorso(), {{"list_documents", "{}"},
                                                              {"storage_status", "{}"},
                                                              {"open_stored_document", R"({"id":"d2"})"},
                                                              {"open_stored_document", R"({"id":"d1"})"}});
  ASSERT_EQ(risposte.size(), 4u);
  // The damaged d2 is left out, and the other two keep their usual order, latest first.
  EXPECT_EQ(risposte[0], Risposta("[" + terzo + "," + primo + "]"));
  EXPECT_EQ(campo(risposte[1], "available"), "true");
  // The warning identifies the document by id and modification time, because its name is the part
  // that cannot be decrypted.
  EXPECT_EQ(campo(risposte[1], "warning"),
            "Un documento salvato non si legge e non compare nell'elenco: «d2» (modificato il "
            "2025-01-03T00:00:00Z): Errore di cifratura: Decrittazione fallita");
  // Opening the damaged document directly fails with an error, whereas the list passes over it; d1
  // still opens after that failure.
  EXPECT_EQ(risposte[2],
            Risposta(std::unexpected(std::string(
                "Errore di cifratura: lettura del documento: Errore di cifratura: Decrittazione fallita"))));
  EXPECT_EQ(risposte[3], Risposta(primo));
}

// A file SQLite reports malformed, whether the damage was there at start-up or came during the
// run: storage_status gives the error, and no command writes into the file any more.
TEST_F(Archivio, UnArchivioDanneggiatoNonRiceveScritture) {
  // A text long enough for overflow pages.
  std::string lungo = documento("lungo", "Lungo", "2025-01-02T00:00:00Z");
  // 11 is the length of "Mario Rossi", which occurs only in testo_originale here, so the 20000
  // characters replace the text and leave the JSON well formed.
  lungo.replace(lungo.find("Mario Rossi"), 11, std::string(20000, 'x'));
  EXPECT_EQ(chiama("save_document", salva(lungo)), nulla_);
  EXPECT_EQ(chiama("save_document", salva(documento("breve", "Breve", "2025-01-03T00:00:00Z"))), nulla_);
  const fs::path database = cartella_.percorso() / "documenti.db";
  const std::uint32_t radice = storage::prova::pagina_radice(database, "documento");
  // The healthy bytes, taken once: each case starts from them, and the expected damaged file is
  // rebuilt from them as well.
  const std::string sano = storage::prova::contenuto_di(database);
  const std::string inizio_errore =
      "Errore nel database: l'archivio è danneggiato e non viene più usato in questa esecuzione, perché "
      "nulla "
      "vi sia scritto: ";
  const Risposta non_disponibile(std::unexpected(std::string("Archivio locale non disponibile.")));

  struct Caso {
    const char* nome;
    bool durante;  // the damage comes after start-up, before the first command
    std::optional<std::string> errore_elenco;
    std::optional<std::string> errore_completo;  // of storage_status, when known whole
  };
  const Caso casi[] = {
      {"già all'avvio", false, std::nullopt, std::nullopt},
      {"durante l'esecuzione", true,
       "Errore nel database: lettura di una riga dell'elenco: il file del database è danneggiato",
       inizio_errore + "il file del database è danneggiato"},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    // Undoes the damage of the previous case.
    storage::prova::sovrascrivi(database, 0, sano);
    // Called once for the run and once more for the final comparison, so it must produce the same
    // damage each time from the same healthy bytes.
    const auto danneggia = [&] {
      if (caso.durante) {
        storage::prova::danneggia_pagina(database, radice);
      } else {
        storage::prova::danneggia_trabocco(database);
      }
    };
    // Damage present at start-up is done here, before the child exists. The other kind is passed
    // to the child, which applies it after opening the archive and before the first command.
    if (!caso.durante) danneggia();
    const auto risposte =
        in_un_processo(cartella_.percorso(),
                       {{"list_documents", "{}"},
                        {"storage_status", "{}"},
                        {"save_document", salva(documento("nuovo", "Nuovo", "2025-01-05T00:00:00Z"))},
                        {"rename_stored_document", R"({"id":"breve","name":"Altro"})"}},
                       caso.durante ? std::function<void()>(danneggia) : std::function<void()>());
    ASSERT_EQ(risposte.size(), 4u);
    // If the damage was there at start-up, the list is already refused as unavailable. If it came
    // later, the list is the command that runs into it and reports the specific error; the
    // commands that follow find the archive closed.
    EXPECT_EQ(risposte[0],
              caso.errore_elenco ? Risposta(std::unexpected(*caso.errore_elenco)) : non_disponibile);
    EXPECT_EQ(campo(risposte[1], "available"), "false");
    const std::string errore = campo(risposte[1], "error");
    EXPECT_TRUE(errore.starts_with(inizio_errore)) << errore;
    if (caso.errore_completo) {
      EXPECT_EQ(errore, *caso.errore_completo);
    }
    // Both writing commands are refused without reaching the file, including the rename of
    // "breve", a document that exists.
    EXPECT_EQ(risposte[2], non_disponibile);
    EXPECT_EQ(risposte[3], non_disponibile);
    // Nothing was written: the file is as the damage left it.
    const std::string dopo = storage::prova::contenuto_di(database);
    // Rebuilds the expected bytes: healthy content again, then the same damage. Equality with what
    // the child left shows that it added nothing of its own.
    storage::prova::sovrascrivi(database, 0, sano);
    danneggia();
    EXPECT_EQ(dopo, storage::prova::contenuto_di(database));
  }
}

}  // namespace
}  // namespace mirvessa::desktop
