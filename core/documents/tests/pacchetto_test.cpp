/*
 * Opens zip packages held in memory and checks the limits and errors met on the way to a part's
 * content. Pacchetto::apri judges what the directory declares (number of entries, sum of sizes,
 * header positions), then leggi inflates one part at a time and applies the caps to the bytes
 * really produced, with letti as the running count. An absent part is a successful result holding
 * nullopt, while a refused or broken one is a DocumentError. The last test covers risolvi, which
 * turns a relationship target into a part name.
 */
#include <string>

#include <gtest/gtest.h>

#include "documents/ooxml.h"
#include "zip_di_prova.h"

namespace mirvessa::documents::ooxml {
namespace {

using namespace std::string_literals;

// Takes the fixed wording around the detail from DocumentError itself, so these tests pin the
// detail alone; the whole sentence is spelled out once, in NumeroDiVoci.
std::string messaggio_limite(std::string_view dettaglio) {
  return DocumentError::safety_limit(std::string(dettaglio)).testo();
}

// Names differ and contents are empty, so the number of entries is the one limit these archives
// can reach.
prova::Voci voci_vuote(std::size_t quante) {
  prova::Voci voci;
  for (std::size_t i = 0; i < quante; ++i) voci.emplace_back("parte" + std::to_string(i) + ".xml", "");
  return voci;
}

TEST(Pacchetto, NumeroDiVoci) {
  const std::string cinquemila = prova::zip_con(voci_vuote(5000));
  auto aperto = Pacchetto::apri(cinquemila);
  ASSERT_TRUE(aperto.has_value()) << aperto.error().testo();
  const auto nomi = aperto->nomi();
  ASSERT_EQ(nomi.size(), 5000u);
  EXPECT_EQ(nomi.front(), "parte0.xml");
  EXPECT_EQ(nomi.back(), "parte4999.xml");

  const std::string una_di_troppo = prova::zip_con(voci_vuote(5001));
  const auto rifiutato = Pacchetto::apri(una_di_troppo);
  ASSERT_FALSE(rifiutato.has_value());
  EXPECT_EQ(rifiutato.error().tipo(), DocumentError::Tipo::SafetyLimit);
  EXPECT_EQ(
      rifiutato.error().testo(),
      "Questo file supera i limiti di sicurezza (il file contiene 5001 parti interne (il limite è 5000)) e "
      "non è stato aperto. Se è un file legittimo, prova a dividerlo o a salvarlo di nuovo con meno "
      "contenuto.");
  // The same bytes open once the index limits are off, which ties the refusal above to the count.
  EXPECT_TRUE(Pacchetto::apri_senza_limiti_di_indice(una_di_troppo).has_value());
}

// The directory's sizes are what the test declares; the stored data is an empty deflate stream.
TEST(Pacchetto, SommaDelleDimensioniDichiarate) {
  const auto pacchetto = [](std::uint32_t ultima) {
    // The length is given because the second byte is zero and would end a C string.
    const std::string vuoto("\x03\x00", 2);
    return prova::zip_a_mano({{"a.xml", vuoto, 8, 0, 104'857'600}, {"b.xml", vuoto, 8, 0, ultima}});
  };
  // Twice 104,857,600 is 209,715,200 bytes, exactly 200 MiB, and is still accepted; one byte more
  // is refused.
  EXPECT_TRUE(Pacchetto::apri(pacchetto(104'857'600)).has_value());
  const auto rifiutato = Pacchetto::apri(pacchetto(104'857'601));
  ASSERT_FALSE(rifiutato.has_value());
  EXPECT_EQ(rifiutato.error().testo(), messaggio_limite("il contenuto decompresso dichiarato supera 200 MB"));
}

TEST(Pacchetto, PacchettiNonValidi) {
  const std::string buono = prova::zip_a_mano({{"a.xml", "ciao", 0, prova::crc_di("ciao"), 4}});
  // The directory places the entry's local header past the end of the file.
  std::string fuori = buono;
  // The directory starts after the 30-byte local header, 5 bytes of name and 4 of data, at 39. Its
  // entry keeps the local header's offset at byte 42, low byte first, so adding 3 reaches the top
  // byte, and 7F there means an offset of about 2 GiB.
  fuori[30 + 5 + 4 + 42 + 3] = '\x7F';
  // Dropping the last 5 bytes cuts into the record that closes a zip.
  for (const std::string& byte : {"non sono uno zip"s, ""s, buono.substr(0, buono.size() - 5), fuori}) {
    const auto aperto = Pacchetto::apri(byte);
    ASSERT_FALSE(aperto.has_value());
    EXPECT_EQ(aperto.error().tipo(), DocumentError::Tipo::Unreadable);
    EXPECT_EQ(aperto.error().dettaglio(), "pacchetto zip non valido");
  }
  auto aperto = Pacchetto::apri(buono);
  ASSERT_TRUE(aperto.has_value());
  EXPECT_EQ(aperto->leggi("a.xml").value(), "ciao");
  // Without the directory checks the same entry is merely unopenable: absent.
  auto senza_controlli = Pacchetto::apri_senza_limiti_di_indice(fuori);
  ASSERT_TRUE(senza_controlli.has_value());
  EXPECT_EQ(senza_controlli->leggi("a.xml").value(), std::nullopt);
}

TEST(Pacchetto, LimiteDiUnaParte) {
  const std::string byte = prova::zip_a_mano({
      prova::deflata("piccola.xml", "ok"),
      prova::deflata("giusta.bin", std::string(LIMITE_PARTE, 'a')),
      prova::deflata("troppo.bin", std::string(LIMITE_PARTE + 1, 'a')),
  });
  auto aperto = Pacchetto::apri(byte);
  ASSERT_TRUE(aperto.has_value());
  ASSERT_EQ(aperto->leggi("piccola.xml").value(), "ok");
  const auto giusta = aperto->leggi("giusta.bin");
  ASSERT_TRUE(giusta.has_value() && giusta->has_value());
  EXPECT_EQ((*giusta)->size(), LIMITE_PARTE);
  EXPECT_EQ(aperto->letti(), LIMITE_PARTE + 2);

  const auto troppo = aperto->leggi("troppo.bin");
  ASSERT_FALSE(troppo.has_value());
  EXPECT_EQ(troppo.error().testo(), messaggio_limite("una parte interna supera 30 MB decompressa"));
  // A part refused for its own size adds nothing to the count: it still holds the full part plus
  // the 2 bytes of "ok".
  EXPECT_EQ(aperto->letti(), LIMITE_PARTE + 2);
}

TEST(Pacchetto, LimiteDelTotaleLetto) {
  constexpr std::uint64_t VENTI_MIB = 20 * 1024 * 1024;
  const std::string byte = prova::zip_a_mano({prova::deflata("venti.bin", std::string(VENTI_MIB, 'z')),
                                              prova::deflata("uno.txt", "x"), prova::deflata("vuota", "")});
  auto aperto = Pacchetto::apri(byte);
  ASSERT_TRUE(aperto.has_value());
  // Reading the same part again counts again: ten reads of 20 MiB make 200 MiB, the whole
  // allowance, with each read below the cap for one part.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(aperto->leggi("venti.bin").has_value()) << i;
  EXPECT_EQ(aperto->letti(), LIMITE_TOTALE);
  // With the allowance used up, an empty part can still be read.
  EXPECT_EQ(aperto->leggi("vuota").value(), "");

  const auto oltre = aperto->leggi("uno.txt");
  ASSERT_FALSE(oltre.has_value());
  EXPECT_EQ(oltre.error().testo(), messaggio_limite("il contenuto decompresso supera 200 MB"));
  // Unlike a part over its own cap, a read refused by the total does count, so each further
  // attempt on the one-byte part raises letti by 1.
  EXPECT_EQ(aperto->letti(), LIMITE_TOTALE + 1);
  EXPECT_FALSE(aperto->leggi("uno.txt").has_value());
  EXPECT_EQ(aperto->letti(), LIMITE_TOTALE + 2);
}

// The directory claims 10 bytes; the data inflates to 1 GiB. The read stops at the cap.
TEST(Pacchetto, BombaCheMenteSullaDimensione) {
  const std::string bomba = prova::deflate_di_zeri(1024);
  const std::string byte = prova::zip_a_mano({{"document.xml", bomba, 8, 0, 10}});
  auto aperto = Pacchetto::apri(byte);
  ASSERT_TRUE(aperto.has_value()) << aperto.error().testo();
  const auto letto = aperto->leggi("document.xml");
  ASSERT_FALSE(letto.has_value());
  EXPECT_EQ(letto.error().testo(), messaggio_limite("una parte interna supera 30 MB decompressa"));
  EXPECT_EQ(aperto->letti(), 0u);
}

TEST(Pacchetto, NomiEsattiAssentiEContenutoNonUtf8) {
  const std::string byte = prova::zip_a_mano({
      {"word/document.xml", "<w/>", 0, prova::crc_di("<w/>"), 4},
      {"n\xE8.xml", "caff\xE8 \xF0\x9F", 0, prova::crc_di("caff\xE8 \xF0\x9F"), 8},
      {"rotta.xml", "\x01\x02\x03", 8, prova::crc_di("abc"), 3},
  });
  auto aperto = Pacchetto::apri(byte);
  ASSERT_TRUE(aperto.has_value()) << aperto.error().testo();
  EXPECT_EQ(aperto->nomi(), (std::vector<std::string>{"word/document.xml", "n\xE8.xml", "rotta.xml"}));
  // Names match exactly: another case, a missing folder or a trailing slash makes the part absent,
  // which is neither an error nor counted.
  for (const char* assente : {"Word/Document.xml", "document.xml", "word/document.xml/", "manca.xml"}) {
    const auto letto = aperto->leggi(assente);
    ASSERT_TRUE(letto.has_value()) << assente;
    EXPECT_FALSE(letto->has_value()) << assente;
  }
  EXPECT_EQ(aperto->letti(), 0u);
  // leggi decodes as UTF-8, and the cut sequence F0 9F becomes one replacement character, not two;
  // leggi_byte returns the bytes untouched.
  EXPECT_EQ(aperto->leggi("n\xE8.xml").value(), "caff\uFFFD \uFFFD");
  EXPECT_EQ(aperto->leggi_byte("n\xE8.xml").value(), "caff\xE8 \xF0\x9F");

  const auto rotta = aperto->leggi("rotta.xml");
  ASSERT_FALSE(rotta.has_value());
  EXPECT_EQ(rotta.error().tipo(), DocumentError::Tipo::Unreadable);
  EXPECT_EQ(rotta.error().dettaglio(), "parte del pacchetto illeggibile");
}

TEST(Risolvi, DestinazioniDelleRelazioni) {
  struct Caso {
    const char* base;
    const char* destinazione;
    const char* atteso;
  };
  // The base loses its last segment, then the target is walked: from ppt/slides, ".." leads to ppt
  // and the rest is appended. A leading slash starts from the package root, a ".." beyond the root
  // is ignored, and "." and empty segments vanish.
  const Caso casi[] = {
      {"ppt/slides/slide3.xml", "../notesSlides/notesSlide3.xml", "ppt/notesSlides/notesSlide3.xml"},
      {"ppt/presentation.xml", "slides/slide1.xml", "ppt/slides/slide1.xml"},
      {"a.xml", "../../b.xml", "b.xml"},
      {"x", "/y/z", "y/z"},
      {"word/document.xml", "./media//image1.png", "word/media/image1.png"},
      {"", "word/document.xml", "word/document.xml"},
  };
  for (const Caso& caso : casi)
    EXPECT_EQ(risolvi(caso.base, caso.destinazione), caso.atteso) << caso.destinazione;
}

}  // namespace
}  // namespace mirvessa::documents::ooxml
