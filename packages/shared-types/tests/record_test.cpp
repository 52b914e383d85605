// Records read and written through their field tables: the forms a table can choose and the
// error each input gets, on small records of their own.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared_types/json.h"

namespace mirvessa::prova {

enum class Colore : std::uint8_t { Rosso, Verde };

std::span<const std::string_view> varianti_json(Colore) {
  static constexpr std::string_view NOMI[] = {"Rosso", "Verde"};
  return NOMI;
}

struct Voce {
  std::string nome;
  std::int32_t peso = 0;
  Colore colore = Colore::Rosso;
  std::optional<std::string> nota;
  std::vector<std::uint8_t> codici;
};

constexpr auto campi_json(json::Di<Voce>) {
  return json::tabella<Voce>("struct Voce", json::campo("nome", &Voce::nome),
                             json::campo("peso", &Voce::peso), json::campo("colore", &Voce::colore),
                             json::campo("nota", &Voce::nota), json::facoltativo("codici", &Voce::codici));
}

// Every absent key reported in its turn; the colour only as a name, and read after the rest; the
// note left out of the written object when absent; the last field may be left out of the array.
struct Turni {
  std::string nome;
  Colore colore = Colore::Verde;
  std::uint64_t numero = 0;
  std::optional<std::string> nota;
};

constexpr auto campi_json(json::Di<Turni>) {
  return json::tabella<Turni>("struct Turni", json::Forma{.presenti_prima = false, .ultimo_omettibile = true},
                              json::campo("nome", &Turni::nome),
                              json::campo<json::SoloNome<Colore>>("colore", &Turni::colore).letto_dopo(),
                              json::campo("numero", &Turni::numero),
                              json::campo("nota", &Turni::nota).omesso_senza_valore());
}

struct Contenitore {
  std::vector<Voce> voci;
};

constexpr auto campi_json(json::Di<Contenitore>) {
  return json::tabella<Contenitore>("struct Contenitore", json::Forma{.array_ammesso = false},
                                    json::campo("voci", &Contenitore::voci));
}

template <typename T>
std::string letto(std::string_view testo) {
  auto record = json::leggi_testo<T>(testo);
  if (!record) return "errore: " + record.error().testo();
  return json::testo_json(*record);
}

TEST(Record, LetturaDaTabella) {
  struct Caso {
    std::string_view testo;
    std::string atteso;  // the record written back, or "errore: " and the reader's text
  };
  const Caso voci[] = {
      {R"({"peso":-3,"nome":"a","colore":"Verde","altro":[1]})",
       R"({"nome":"a","peso":-3,"colore":"Verde","nota":null,"codici":[]})"},
      {R"(["a",2,{"Rosso":null},"n",[1,255]])",
       R"({"nome":"a","peso":2,"colore":"Rosso","nota":"n","codici":[1,255]})"},
      {R"({"nome":"a","peso":1,"colore":"Rosso","nota":null,"codici":null})",
       "errore: invalid type: null, expected a sequence at line 1 column 63"},
      // Every required key before any value: the missing "colore" before the wrong "nome".
      {R"({"nome":1,"peso":1})", "errore: missing field `colore` at line 1 column 19"},
      {R"({"nome":"a","peso":2147483648,"colore":"Rosso"})",
       "errore: invalid value: integer, expected i32 at line 1 column 29"},
      {R"({"nome":"a","peso":"1","colore":"Rosso"})",
       "errore: invalid type: string, expected i64 at line 1 column 22"},
      {R"({"nome":"a","nome":"b","peso":1,"colore":"Rosso"})",
       "errore: duplicate field `nome` at line 1 column 22"},
      {R"({"nome":"a","peso":1,"colore":"Blu"})",
       "errore: unknown variant `Blu`, expected `Rosso` or `Verde` at line 1 column 35"},
      {R"(["a",1,"Rosso"])",
       "errore: invalid length 3, expected struct Voce with 5 elements at line 1 column 15"},
      {R"("a")", "errore: invalid type: string, expected struct Voce at line 1 column 3"},
  };
  for (const Caso& caso : voci) EXPECT_EQ(letto<Voce>(caso.testo), caso.atteso) << caso.testo;

  const Caso turni[] = {
      {R"({"nome":"a","colore":"Rosso","numero":1})", R"({"nome":"a","colore":"Rosso","numero":1})"},
      {R"(["a","Verde",2])", R"({"nome":"a","colore":"Verde","numero":2})"},
      {R"(["a","Verde",2,"n"])", R"({"nome":"a","colore":"Verde","numero":2,"nota":"n"})"},
      {R"(["a","Verde"])",
       "errore: invalid length 2, expected struct Turni with 4 elements at line 1 column 13"},
      // An absent key in its turn: the wrong "nome" first.
      {R"({"nome":1})", "errore: invalid type: integer, expected a string at line 1 column 9"},
      {R"({"nome":"a"})", "errore: missing field `numero` at line 1 column 12"},
      // The colour is read after the number, though it comes before it in the table.
      {R"({"nome":"a","colore":{"Rosso":null},"numero":"x"})",
       "errore: invalid type: string, expected u64 at line 1 column 48"},
      {R"({"nome":"a","colore":{"Rosso":null},"numero":1})",
       "errore: invalid type: map, expected variant identifier at line 1 column 35"},
  };
  for (const Caso& caso : turni) EXPECT_EQ(letto<Turni>(caso.testo), caso.atteso) << caso.testo;

  const Caso contenitori[] = {
      {R"({"voci":[["a",1,"Rosso",null,[]]]})",
       R"({"voci":[{"nome":"a","peso":1,"colore":"Rosso","nota":null,"codici":[]}]})"},
      {R"({"voci":[{"nome":"a"}]})", "errore: missing field `peso` at line 1 column 21"},
      {R"([[]])", "errore: invalid type: sequence, expected struct Contenitore at line 1 column 4"},
  };
  for (const Caso& caso : contenitori) EXPECT_EQ(letto<Contenitore>(caso.testo), caso.atteso) << caso.testo;
}

}  // namespace mirvessa::prova
