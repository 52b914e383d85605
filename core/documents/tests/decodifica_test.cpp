/*
 * Pins how raw bytes become UTF-8 text and when plain text and CSV input is refused for having
 * none. The decoders are tested first on byte strings: decodifica_testo, which may recognise
 * UTF-16 without a mark from where the zero bytes lie, da_utf8, which repairs broken sequences,
 * and decodifica_csv, which does no such guessing. The loaders carica_testo and carica_csv are
 * then checked for the error they give on blank input and for the page estimate. Most checks are
 * tables of input and expected output run by one loop.
 */
#include <string>

#include <gtest/gtest.h>

#include "documents/decodifica.h"
#include "lettori.h"

namespace mirvessa::documents {
namespace {

using namespace std::string_literals;

// "caffè ok" in UTF-16 little-endian without mark: 16 bytes.
const std::string CAFFE_UTF16LE = "c\0a\0f\0f\0\xE8\0 \0o\0k\0"s;

TEST(DecodificaTesto, RegolaPerRegola) {
  struct Caso {
    const char* nome;
    std::string byte;
    std::string atteso;
  };
  // Zero bytes on one side of the pairs point to UTF-16: the 14-byte case has seven zeros, all at
  // odd offsets, and is read as little-endian. In "ab\0c\0def" just two of the four even offsets
  // are zero, so the bytes stay as they are. Literals are split after an escape such as \x82
  // because a following "b" would be read as another hex digit.
  const Caso casi[] = {
      {"Windows-1252", "caff\xE8", "caffè"},
      {"euro", "\x80", "€"},
      {"byte senza glifo", "\x81", "\xC2\x81"},
      {"UTF-8 valido", "città", "città"},
      {"UTF-8 con BOM e sequenze rotte",
       "\xEF\xBB\xBF"
       "a\xE2\x82"
       "b\xFF",
       "a\uFFFDb\uFFFD"},
      {"UTF-16LE senza BOM", CAFFE_UTF16LE, "caffè ok"},
      {"UTF-16BE senza BOM", "\0c\0a\0f\0f\0\xE8\0 \0o\0k"s, "caffè ok"},
      {"14 byte senza BOM: zeri tutti dispari", CAFFE_UTF16LE.substr(0, 14), "caffè o"},
      {"UTF-16LE solo ASCII senza BOM", "C\0i\0a\0o\0 \0M\0a\0r\0i\0o\0"s, "Ciao Mario"},
      {"UTF-16BE solo ASCII senza BOM", "\0C\0i\0a\0o\0 \0M\0a\0r\0i\0o"s, "Ciao Mario"},
      {"quattro byte", "o\0k\0"s, "ok"},
      {"tre byte: UTF-8 valido", "a\0b"s, "a\0b"s},
      {"zeri sparsi su entrambi i lati: UTF-8 valido", "\x01\0\0\x02\x03\0\x04\0"s,
       "\x01\0\0\x02\x03\0\x04\0"s},
      {"zeri sparsi e byte non UTF-8: Windows-1252", "\0\xE8\0\xE8\xE8\0\0\0"s, "\0è\0èè\0\0\0"s},
      {"zeri in metà dei posti pari", "ab\0c\0def"s, "ab\0c\0def"s},
      {"UTF-16LE con BOM, lunghezza dispari",
       "\xFF\xFE"
       "a\0b"s,
       "a"},
      {"UTF-16BE con BOM", "\xFE\xFF\0\xE8"s, "è"},
      {"surrogato spaiato",
       "\xFF\xFE\0\xD8"
       "a\0"s,
       "\uFFFDa"},
      {"coppia di surrogati", "\xFF\xFE\x3D\xD8\x00\xDE"s, "\U0001F600"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(decodifica_testo(caso.byte), caso.atteso) << caso.nome;
}

TEST(DecodificaTesto, SequenzeUtf8MalformateUnaSostituzioneCiascuna) {
  struct Caso {
    std::string byte;
    std::string atteso;
  };
  // A replacement covers the longest prefix that could still begin a valid sequence. E2 82 is such
  // a prefix and gives one; F0 80 is not, since F0 must be followed by 90 to BF, so each byte is
  // replaced by itself.
  const Caso casi[] = {
      {"\xE2\x82", "\uFFFD"},                  // truncated sequence: one
      {"\xF0\x80\x80", "\uFFFD\uFFFD\uFFFD"},  // overlong lead: each byte
      {"\xC0\xAF", "\uFFFD\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // surrogate
      {"a\x80"
       "b",
       "a\uFFFDb"},
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
  };
  for (const Caso& caso : casi) EXPECT_EQ(da_utf8(caso.byte), caso.atteso);
}

TEST(DecodificaCsv, MarcaOppureWindows1252SenzaIndovinare) {
  struct Caso {
    const char* nome;
    std::string byte;
    std::string atteso;
  };
  // The same unmarked UTF-16 bytes that decodifica_testo recognises keep their zeros here. After a
  // UTF-8 mark, invalid bytes send the rest to Windows-1252 instead of producing U+FFFD.
  const Caso casi[] = {
      {"UTF-16LE con BOM",
       "\xFF\xFE"
       "a\0;\0\xE8\0"s,
       "a;è"},
      {"UTF-8 con BOM", "\xEF\xBB\xBFnome;città", "nome;città"},
      {"Windows-1252", "nome;caff\xE8", "nome;caffè"},
      {"nessuna ipotesi sugli zeri", CAFFE_UTF16LE, "c\0a\0f\0f\0è\0 \0o\0k\0"s},
      {"BOM UTF-8 seguito da byte non validi",
       "\xEF\xBB\xBF"
       "caff\xE8",
       "caffè"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(decodifica_csv(caso.byte), caso.atteso) << caso.nome;
}

TEST(CaricaTesto, SoloSpaziOMarcheSenzaTesto) {
  // The last input is a no-break space and an ideographic space, so blank means Unicode white
  // space and not just ASCII.
  for (const std::string& byte : {"\xEF\xBB\xBF"s, "\xFF\xFE"s, " \n\t\r"s, ""s, "\xC2\xA0\xE3\x80\x80"s}) {
    const auto testo = carica_testo(byte);
    ASSERT_FALSE(testo.has_value());
    EXPECT_EQ(testo.error().tipo(), DocumentError::Tipo::NoText);
    EXPECT_EQ(
        testo.error().testo(),
        "Questo documento non contiene testo da proteggere. Se è una scansione, Mirvessa prova a "
        "riconoscerne il testo da sola: se non ci è riuscita, la pagina è probabilmente troppo storta o "
        "troppo poco nitida.");
    const auto csv = carica_csv(byte);
    ASSERT_FALSE(csv.has_value());
    EXPECT_EQ(csv.error().tipo(), DocumentError::Tipo::NoText);
  }
}

TEST(StimaPagine, TestoECsvMisuranoTestiDiversi) {
  struct Caso {
    const char* nome;
    bool csv;
    std::string byte;
    std::size_t lunghezza_testo;
    std::uint64_t pagine;
  };
  const std::string tremila(3000, 'a');
  // The estimate is one page per 3,000, rounded up: 3,000 gives 1 and 3,001 gives 2.
  const Caso casi[] = {
      // Plain text counts its outer white space, CSV only the trimmed text.
      {"testo con uno spazio finale", false, tremila + " ", 3000, 2},
      {"csv con uno spazio finale", true, tremila + " ", 3000, 1},
      {"3000 byte", false, tremila, 3000, 1},
      {"3001 byte", false, tremila + "a", 3001, 2},
      {"1 byte", false, "a", 1, 1},
      {"csv di 3001 byte", true, tremila + "a", 3001, 2},
  };
  for (const Caso& caso : casi) {
    const auto caricato = caso.csv ? carica_csv(caso.byte) : carica_testo(caso.byte);
    ASSERT_TRUE(caricato.has_value()) << caso.nome;
    EXPECT_EQ(caricato->text.size(), caso.lunghezza_testo) << caso.nome;
    EXPECT_EQ(caricato->pages, caso.pagine) << caso.nome;
    EXPECT_TRUE(caricato->pages_estimated);
    EXPECT_EQ(caricato->format, caso.csv ? DocumentFormat::Csv : DocumentFormat::Txt);
  }
}

}  // namespace
}  // namespace mirvessa::documents
