/*
 * Exercises the in-memory store that lends out a name mapping under a session id and forgets it
 * after a day. An id is an identifier and a token joined by a full stop; creating, restoring and
 * deleting a session each leave a record that carries the identifier without the token. Time comes
 * from a clock the tests move by hand, so expiry is checked to the nanosecond. Because records
 * pile up, tests clear the register just before the step they want to observe.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "banco_comandi.h"
#include "desktop/sessioni.h"
#include "desktop/stati.h"
#include "shared_types/copertura.h"

namespace mirvessa::desktop {
namespace {

using namespace std::chrono_literals;
using prova::Registrazioni;
using pseudonymization::EntityMapping;
using pseudonymization::MappingEntry;

// Builds a new mapping at each call, since crea empties the one it is given and the tests still
// need the original for comparison.
EntityMapping mapping_di_prova() {
  return EntityMapping{{{"[PERSONA_1]", "Mario Rossi"}, {"[CITTA_1]", "Roma"}}};
}

class Sessioni : public testing::Test {
 protected:
  // Shared with the clock function inside sessioni_, which holds its own copy of the pointer:
  // advancing *ora_ moves the store's time. It must be declared before sessioni_, whose
  // initialiser reads it.
  std::shared_ptr<std::chrono::nanoseconds> ora_ = std::make_shared<std::chrono::nanoseconds>(1'000s);
  SessionState sessioni_{[ora = ora_] { return std::chrono::steady_clock::time_point(*ora); }};
  std::shared_ptr<Registrazioni> registro_ = prova::registra_in(sessioni_);

  std::string nuova() {
    EntityMapping mapping = mapping_di_prova();
    auto id = sessioni_.crea(mapping);
    if (!id) throw std::runtime_error(id.error());
    return std::string(id->vista());
  }
  // Takes what precedes the first full stop. With none, find returns npos and the whole text comes
  // back.
  static std::string uuid_di(const std::string& id) { return id.substr(0, id.find('.')); }
};

TEST_F(Sessioni, CreaDaUnIdDiCentounoCaratteriEAzzeraIlMapping) {
  EntityMapping mapping = mapping_di_prova();
  auto id = sessioni_.crea(mapping);
  ASSERT_TRUE(id.has_value()) << id.error();
  const std::string testo(id->vista());
  // 36 characters of UUID, the full stop and 64 of token.
  EXPECT_EQ(testo.size(), 101u);
  EXPECT_TRUE(prova::forma_id_sessione(testo)) << testo;
  // The caller's copy must not keep names in clear once the session holds them.
  for (const MappingEntry& voce : mapping.mappings) {
    EXPECT_TRUE(voce.placeholder.empty());
    EXPECT_TRUE(voce.original_value.empty());
  }
  EXPECT_EQ(*registro_, (Registrazioni{{"mapping_creato", uuid_di(testo)}}));

  // Each use gives the whole mapping back and leaves the session in place.
  for (int volta = 0; volta < 2; ++volta) {
    auto ripreso = sessioni_.ripristina(testo);
    ASSERT_TRUE(ripreso.has_value());
    EXPECT_EQ(*ripreso, mapping_di_prova());
  }
  // One creation and two restorations.
  EXPECT_EQ(registro_->size(), 3u);
  EXPECT_EQ(registro_->back(), (std::pair<std::string, std::string>{"ripristino_riuscito", uuid_di(testo)}));
  EXPECT_NE(nuova(), testo);
}

TEST_F(Sessioni, ScadenzaSoloOltreLaDurata) {
  struct Caso {
    std::chrono::nanoseconds eta;
    bool utilizzabile;
  };
  // A session lasts 86,400 seconds, 24 hours, limit included: at exactly that age it still works,
  // one nanosecond later it does not.
  const Caso casi[] = {{0s, true}, {86'400s, true}, {86'400s + 1ns, false}, {100'000s, false}};
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.eta.count());
    const std::string id = nuova();
    *ora_ += caso.eta;
    registro_->clear();
    // Nothing has removed it yet, whatever its age.
    EXPECT_TRUE(sessioni_.e_utilizzabile(id));
    auto ripreso = sessioni_.ripristina(id);
    if (caso.utilizzabile) {
      EXPECT_TRUE(ripreso.has_value());
      EXPECT_EQ(*registro_, (Registrazioni{{"ripristino_riuscito", uuid_di(id)}}));
      // Removes the session, so the next case starts with an empty store.
      EXPECT_TRUE(sessioni_.elimina(id));
      continue;
    }
    // The first attempt finds the session expired and removes it, so the second finds nothing.
    // That is why the register shows one expiry followed by one refusal.
    EXPECT_EQ(ripreso.error(), ErroreSessione::Scaduta);
    EXPECT_EQ(sessioni_.ripristina(id).error(), ErroreSessione::NonTrovata);
    EXPECT_EQ(*registro_,
              (Registrazioni{{"mapping_scaduto", uuid_di(id)}, {"ripristino_negato", uuid_di(id)}}));
    EXPECT_FALSE(sessioni_.e_utilizzabile(id));
  }
}

TEST_F(Sessioni, CreaTogliePrimaLeScadute) {
  const std::vector<std::string> scadute = {nuova(), nuova(), nuova()};
  *ora_ += 1'000s;
  const std::string viva = nuova();
  *ora_ += 86'400s - 1'000s + 1ns;
  registro_->clear();
  const std::string nuovissima = nuova();

  ASSERT_EQ(registro_->size(), 4u);
  std::vector<std::string> tolte;
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ((*registro_)[i].first, "mapping_scaduto");
    tolte.push_back((*registro_)[i].second);
  }
  EXPECT_EQ((*registro_)[3], (std::pair<std::string, std::string>{"mapping_creato", uuid_di(nuovissima)}));
  std::vector<std::string> attese;
  for (const std::string& id : scadute) attese.push_back(uuid_di(id));
  // The order in which expired sessions are removed is not fixed, so both lists are sorted. What
  // is fixed is that their records precede the new session's.
  std::ranges::sort(tolte);
  std::ranges::sort(attese);
  EXPECT_EQ(tolte, attese);
  // e_utilizzabile does not look at age, so false here means that crea really removed them.
  for (const std::string& id : scadute) EXPECT_FALSE(sessioni_.e_utilizzabile(id));
  EXPECT_TRUE(sessioni_.e_utilizzabile(viva));
  EXPECT_TRUE(sessioni_.e_utilizzabile(nuovissima));
}

TEST_F(Sessioni, IdNonValidiEdEliminazione) {
  const std::string id = nuova();
  const std::string uuid = uuid_di(id);
  // Skips the 36 characters of the UUID and the full stop.
  const std::string token = id.substr(37);
  std::string token_sbagliato = token;
  // Picks a different letter whatever the first one is, keeping length and alphabet, so that
  // nothing but the comparison of tokens can refuse it.
  token_sbagliato[0] = token_sbagliato[0] == 'a' ? 'b' : 'a';
  struct Caso {
    std::string presentato;
    std::string identificativo_registrato;
  };
  const Caso casi[] = {
      {uuid, uuid},                            // no full stop: an empty token
      {uuid + token, uuid + token},            // no full stop at all: looked up whole
      {id + ".", uuid},                        // a further full stop belongs to the token
      {id + ".00", uuid},                      // the same
      {uuid + "." + token_sbagliato, uuid},    // wrong token
      {"sconosciuto." + token, "sconosciuto"}  // unknown identifier
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.presentato);
    registro_->clear();
    EXPECT_FALSE(sessioni_.e_utilizzabile(caso.presentato));
    // A wrong token and an unknown identifier give the same error, so the answer does not reveal
    // whether a session exists. The refused attempts leave the real session in place, as the
    // deletion below confirms.
    EXPECT_EQ(sessioni_.ripristina(caso.presentato).error(), ErroreSessione::NonTrovata);
    EXPECT_FALSE(sessioni_.elimina(caso.presentato));
    EXPECT_EQ(*registro_, (Registrazioni{{"ripristino_negato", caso.identificativo_registrato},
                                         {"eliminazione_negata", caso.identificativo_registrato}}));
  }

  // An expired session still in the map is deleted like a live one.
  *ora_ += 90'000s;
  registro_->clear();
  EXPECT_TRUE(sessioni_.elimina(id));
  EXPECT_FALSE(sessioni_.elimina(id));
  EXPECT_EQ(sessioni_.ripristina(id).error(), ErroreSessione::NonTrovata);
  EXPECT_EQ(*registro_,
            (Registrazioni{
                {"mapping_eliminato", uuid}, {"eliminazione_negata", uuid}, {"ripristino_negato", uuid}}));
}

// Without a register the store works the same way, here on its default clock.
TEST(SessioniSenzaRegistro, FunzionanoSenzaScrivereNulla) {
  SessionState sessioni;
  EntityMapping mapping = mapping_di_prova();
  auto id = sessioni.crea(mapping);
  ASSERT_TRUE(id.has_value());
  EXPECT_EQ(sessioni.ripristina(id->vista()), mapping_di_prova());
  EXPECT_TRUE(sessioni.elimina(id->vista()));
  EXPECT_FALSE(sessioni.ha_registro());
}

TEST(IdSessione, DivisioneEChiaveDellaMappa) {
  struct Caso {
    std::string_view id;
    std::string_view identificativo;
    std::string_view token;
  };
  // The cut falls at the first full stop, and later ones stay in the token: "a.b.c" gives "a" and
  // "b.c". Either part may be empty.
  const Caso casi[] = {
      {"a.b", "a", "b"}, {"a", "a", ""}, {".b", "", "b"}, {"a.b.c", "a", "b.c"}, {"", "", ""}};
  for (const Caso& caso : casi) {
    const IdPresentato diviso = dividi_id_sessione(caso.id);
    EXPECT_EQ(diviso.identificativo, caso.identificativo) << caso.id;
    EXPECT_EQ(diviso.token, caso.token) << caso.id;
  }
  const std::string buono = "0f1e2d3c-4b5a-4978-a695-a4b3c2d1e0f0." + std::string(64, 'a');
  EXPECT_TRUE(prova::forma_id_sessione(buono));
  // Puts a capital letter in place of an ordinary digit, the UUID's version digit, its variant
  // digit and the full stop, in that order; the accepted form has lower-case letters alone.
  for (const std::size_t posizione : {std::size_t{0}, std::size_t{14}, std::size_t{19}, std::size_t{36}}) {
    std::string guasto = buono;
    guasto[posizione] = 'A';
    EXPECT_FALSE(prova::forma_id_sessione(guasto)) << posizione;
  }
  EXPECT_FALSE(prova::forma_id_sessione(buono + "a"));
  // The map's hash depends on a key of this process, not on the text alone.
  const HashIdentificativo hash;
  // A view and a string with the same text must hash alike, or a lookup by one would miss an entry
  // stored under the other.
  EXPECT_EQ(hash("abc"), hash(std::string("abc")));
  EXPECT_NE(hash("abc"), copertura::impronta_testo("abc"));
  EXPECT_EQ(copertura::impronta_con_chiave(0, 0, "abc"), copertura::impronta_testo("abc"));
  EXPECT_NE(copertura::impronta_con_chiave(1, 0, "abc"), copertura::impronta_con_chiave(0, 1, "abc"));
}

}  // namespace
}  // namespace mirvessa::desktop
