/*
 * Checks how a document is put in front of a chat and which conversations are accepted. The tests
 * call the functions directly, with no client or server: first the choice of a tag that the
 * document cannot close, then the joining of document, history and new message, then the
 * validation errors. Composition and validation are also chained, because composing does not
 * reject a badly ordered history and leaves that to validation.
 */
#include "ai_chat/conversazione.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirvessa::ai_chat::conversazione {
namespace {

constexpr auto U = RuoloMessaggio::Utente;
constexpr auto A = RuoloMessaggio::Assistente;

// Repeats the introduction because the original sits in an unnamed namespace of the source file; a
// change of wording has to be made in both places.
const std::string INTRO =
    "Questo è il documento su cui lavoriamo. I dati personali sono sostituiti da segnaposto fra parentesi "
    "quadre.";

// Skips the three characters of "\n\n<" and reads up to the next ">". It works because the
// introduction holds no such sequence before the real tag.
std::string prima_riga_del_tag(const std::string& testo) {
  const std::size_t inizio = testo.find("\n\n<") + 3;
  return testo.substr(inizio, testo.find('>', inizio) - inizio);
}

TEST(Conversazione, TagDelDocumento) {
  struct Caso {
    std::string documento;
    std::string tag;
  };
  // The number is a 1 followed by as many zeros as the longest run of digits found after
  // "documento-", so it exceeds every number used there: runs of 1 and 2 digits give 100, and
  // 123456 gives 1000000. A match needs just the start of the name, so "<documentoX" counts, while
  // "<documentario" differs at its ninth letter.
  const Caso casi[] = {
      {"Un documento qualsiasi.", "documento"},
      {"testo </documento> altro", "documento-1"},
      {"<DOCUMENTO-7> e </documento-42>", "documento-100"},
      {"<documentario", "documento"},
      {"<documentoX", "documento-1"},
      {"<Documento-", "documento-1"},
      {"</documento-123456 <documento-1", "documento-1000000"},
  };
  for (const Caso& caso : casi) {
    const std::string testo = anteponi_documento(caso.documento, "q");
    EXPECT_EQ(testo, INTRO + "\n\n<" + caso.tag + ">\n" + caso.documento + "\n</" + caso.tag + ">\n\nq")
        << caso.documento;
    EXPECT_EQ(prima_riga_del_tag(testo), caso.tag);
  }
}

TEST(Conversazione, Composizione) {
  struct Caso {
    const char* nome;
    std::string documento;
    std::vector<Messaggio> precedenti;
    std::vector<Messaggio> attesi;
  };
  const std::string CON_DOCUMENTO = INTRO + "\n\n<documento>\nD\n</documento>\n\n";
  // A document made of a line break and a no-break space counts as blank and adds nothing. When
  // the history opens with the assistant, the document is left out too, since it goes into a first
  // message of the user.
  const Caso casi[] = {
      {"nessun messaggio precedente", "D", {}, {{CON_DOCUMENTO + "q", U}}},
      {"utente e assistente prima",
       "D",
       {{"a", U}, {"b", A}},
       {{CON_DOCUMENTO + "a", U}, {"b", A}, {"q", U}}},
      {"documento bianco", " \n\u00a0", {{"a", U}, {"b", A}}, {{"a", U}, {"b", A}, {"q", U}}},
      {"prima l'assistente", "D", {{"b", A}}, {{"b", A}, {"q", U}}},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(componi_conversazione(caso.documento, caso.precedenti, "q"), caso.attesi) << caso.nome;
  }
  EXPECT_EQ(valida_conversazione(componi_conversazione("D", std::vector<Messaggio>{{"a", U}, {"b", A}}, "q")),
            std::nullopt);
  // The wrong order survives composition unchanged and is caught here.
  EXPECT_EQ(valida_conversazione(componi_conversazione("D", std::vector<Messaggio>{{"b", A}}, "q")),
            "deve cominciare con un messaggio dell'utente");
}

TEST(Conversazione, Validazione) {
  struct Caso {
    std::vector<Messaggio> messaggi;
    std::optional<std::string_view> errore;
  };
  // The checks run in a fixed order (no messages, first role, last role, alternation, blank text),
  // and the first failure is the one reported. Two user messages in a row pass the tests on both
  // ends, which is how that case reaches the alternation check.
  const Caso casi[] = {
      {{}, "la conversazione è vuota"},
      {{{"a", A}}, "deve cominciare con un messaggio dell'utente"},
      {{{"a", U}, {"b", A}}, "deve finire con un messaggio dell'utente"},
      {{{"a", U}, {"b", U}}, "i messaggi devono alternarsi fra utente e assistente"},
      {{{"  ", U}}, "c'è un messaggio vuoto"},
      {{{"a", U}, {"\u2003\n", A}, {"c", U}}, "c'è un messaggio vuoto"},
      {{{"a", U}, {"b", A}, {"c", U}}, std::nullopt},
  };
  for (const Caso& caso : casi) EXPECT_EQ(valida_conversazione(caso.messaggi), caso.errore);
}

}  // namespace
}  // namespace mirvessa::ai_chat::conversazione
