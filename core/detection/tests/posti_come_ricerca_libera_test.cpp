// Some recognisers try their patterns only at the places a walk of their own finds. For random
// texts made of the pieces those walks look at (and of the characters that are not ASCII near
// them), the anchored search over those places finds what the free search over the text finds.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rules/iban.h"
#include "rules/partita_iva.h"
#include "rules/ricerca_ancorata.h"
#include "rules/via.h"
#include "shared_types/pattern.h"
#include "shared_types/utf8.h"
#include "verifica_trovate.h"

namespace mirvessa::detection::rules {
namespace {

using prova::estremi;

using Posti = std::vector<std::size_t> (*)(std::string_view);

struct Caso {
  std::string_view nome;
  std::string sorgente;
  Posti posti;
  // Texts that come close to a match, cut and mixed with the pieces below.
  std::vector<std::string_view> modelli;
  std::vector<std::string_view> pezzi;
};

TEST(PostiComeRicercaLibera, AncorataSuiPostiComeLibera) {
  const Caso casi[] = {
      {"iban italiano",
       iban::sorgente_iban_regex(),
       iban::posti_italiani,
       {"IT60 X054 2811 1010 0000 0123 456", "it60x0542811101000000123456", "IT-60-X-0542811101000000123456",
        "IT\u00A0\u00A0\u00A060X0542811101000000123456", "IT. /60\u00A0X054281110100000012345 6"},
       {"IT", "it", "iT", "I", "t", " ", "\u00A0", "\t",     ".",      "-",      "/",
        "\n", "\r", "6",  "0", "X", "x", "_",      "\u00E9", "\u0130", "\u0663", "a"}},
      {"iban estero",
       iban::sorgente_iban_estero(),
       iban::posti_esteri,
       {"DE89 3704 0044 0532 0130 00", "GB82WEST12345698765432", "NO9386011117947",
        "DE\u0663\u06699 3704 0044", "GB\u06692WEST1234569876", "FR14 2004 1010 0505 0001 3M02 606",
        "IT60X0542811101000000123456che", "DE89 3704 0044 0532 0130 00_", "NO93 8601 1117 947x 1"},
       {"DE", "D", "E", "de", "8", "9", "\u0663", "\u0669", " ", "\u00A0", "_", "-", "W", "\u00C9", "\u4E2D",
        "x", "\n"}},
      {"tipo di strada",
       via::sorgente_strada(),
       via::posti_dei_tipi,
       {"Via Roma 12", "p.zza Duomo", "LOCALIT\u00C0 Pian", "\u017Ftrada \u017Ftatale",
        "circonvallazione\u00A0Nord", "xvia Roma", "\u00E8via\tRoma", "V.LE Po", "fraz. Case",
        "C.SO\u00A0Italia"},
       {"via",    "Via",    "VIA",    "v.",    "V",    "le",     "p.zza", "localit",
        "\u00E0", "\u00C0", "\u017F", "trada", "str.", "c.so",   " ",     "\t",
        "\u00A0", "\n",     "x",      "_",     ".",    "\u00E9", "1",     "\u212A"}},
      {"partita iva",
       partita_iva::sorgente_pi(),
       [](std::string_view testo) { return partita_iva::posti_delle_serie(testo).semplici; },
       {"00743110157", "0O7431IO157", "12345678901234", "IT00743110157", "1234567890"},
       {"0", "7", "O", "I", "T", "B", "IT", "a", "_", " ", "\u00E9", "\u0663", "-", "\n", "x"}},
      {"partita iva con prefisso",
       partita_iva::sorgente_pi_con_prefisso(),
       [](std::string_view testo) { return partita_iva::posti_delle_serie(testo).con_prefisso; },
       {"IT00743110157", "IT0074311015", "IT007431101577", "ITO0743110157", "it00743110157"},
       {"0", "7", "O", "I", "T", "IT", "a", "_", " ", "\u00E9", "\u0663", "-", "\n", "x"}},
  };
  std::mt19937 caso(17401);
  for (const Caso& c : casi) {
    const pattern::Pattern libero = pattern::Pattern::fisso(c.sorgente);
    const pattern::Pattern ancorato = ancorata::ancora(c.sorgente);
    for (int giro = 0; giro < 3000; ++giro) {
      std::string testo;
      const std::size_t parti = caso() % 6;
      for (std::size_t parte = 0; parte < parti; ++parte) {
        if (caso() % 2 == 0) {
          const std::string_view modello = c.modelli[caso() % c.modelli.size()];
          // A whole model, or a cut of it; a cut inside a character spoils the text, which is
          // then skipped.
          std::string pezzo(modello);
          if (caso() % 3 == 0) {
            const std::size_t da = caso() % (pezzo.size() + 1);
            pezzo = pezzo.substr(da, caso() % (pezzo.size() - da + 1));
          }
          testo += pezzo;
        } else {
          const std::size_t quanti = caso() % 6;
          for (std::size_t i = 0; i < quanti; ++i) testo += c.pezzi[caso() % c.pezzi.size()];
        }
      }
      if (!utf8::valido(testo)) continue;
      auto attese = libero.tutte(testo);
      const std::vector<std::size_t> posti = c.posti(testo);
      auto trovate = ancorata::tutte_dove(libero, ancorato, testo, ancorata::dai_posti(posti));
      ASSERT_TRUE(attese && trovate) << c.nome;
      ASSERT_EQ(estremi(*trovate), estremi(*attese)) << c.nome << ": " << testo;
    }
  }
}

}  // namespace
}  // namespace mirvessa::detection::rules
