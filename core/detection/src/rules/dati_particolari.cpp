#include "rules/dati_particolari.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "detection/rules/categorie_art9.h"
#include "detection/rules/contesto.h"
#include "prefiltro/prefiltro.h"
#include "rules/otto_byte.h"
#include "rules/posti_di_inizio.h"
#include "rules/ricerca_ancorata.h"
#include "shared_types/errore.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::dati_particolari {

namespace {

struct RigaFissa {
  std::string_view frammento;
  EntityCategory categoria;
};

#include "dati_particolari_tabelle.inc"

// Cutting a span at the findings it overlaps converges in a few passes; the bound only stops a
// pathological list from looping.
constexpr int PASSATE_MASSIME = 16;
constexpr std::size_t ALFANUMERICI_MINIMI = 3;

using Esito = std::expected<void, pattern::PatternError>;

pattern::Pattern compila_fisso(std::string_view sorgente, std::string_view messaggio) {
  auto compilato = pattern::Pattern::compila(sorgente);
  if (!compilato) invariante_violata(messaggio);
  return std::move(*compilato);
}

// A pattern compiled the first time a text may hold one of its matches: the words of most texts
// rule most patterns out, and compiling them all would cost more than a scan of a short text.
class Ricerca {
 public:
  // `messaggio` names the fault when a fixed pattern does not compile; empty for a pattern that is
  // left out when it does not.
  Ricerca(std::string sorgente, std::string_view messaggio)
      : sorgente_(std::move(sorgente)), messaggio_(messaggio), filtro_(prefiltro::Prefiltro::di(sorgente_)) {}
  Ricerca(const Ricerca&) = delete;  // owns the flag of its compilation
  Ricerca& operator=(const Ricerca&) = delete;

  bool puo_combaciare(const prefiltro::IndiceParole& parole) const { return filtro_.puo_combaciare(parole); }

  // The compiled pattern; nullptr for one that is left out.
  const pattern::Pattern* modello() const {
    std::call_once(compilata_, [this] {
      if (!messaggio_.empty()) {
        modello_ = compila_fisso(sorgente_, messaggio_);
      } else if (auto compilato = pattern::Pattern::compila(sorgente_)) {
        modello_ = std::move(*compilato);
      }
    });
    return modello_ ? &*modello_ : nullptr;
  }

 private:
  std::string sorgente_;
  std::string_view messaggio_;
  prefiltro::Prefiltro filtro_;
  mutable std::once_flag compilata_;
  mutable std::optional<pattern::Pattern> modello_;
};

// One of the single patterns.
template <const std::string_view& SORGENTE>
const Ricerca& ricerca() {
  static const Ricerca R{std::string(SORGENTE), "espressione fissa valida"};
  return R;
}

bool parola_di_salute(std::string_view etichetta) {
  return std::any_of(std::begin(PAROLE_SALUTE), std::end(PAROLE_SALUTE), [&](std::string_view parola) {
    return contesto::uguali_senza_maiuscole_ascii(parola, etichetta);
  });
}

bool sovrappone(const DetectedEntity& f, std::size_t inizio, std::size_t fine) {
  return f.start < fine && inizio < f.end;
}

bool da_rifilare(char32_t c) {
  return unicode::spazio(c) || c == U',' || c == U':';
}

// The text in full lower case with every white-space character as one space. Most characters
// give as many bytes as they take; `salti` records the others (and the rare ones whose lower case
// holds an ASCII byte), so an offset into the copy finds the character that produced it without a
// table as long as the text.
struct Salto {
  std::size_t copia;      // where the character's image starts in the copy
  std::size_t lunghezza;  // bytes of the image
  std::size_t testo;      // where the character starts in the text
  std::size_t originale;  // bytes of the character
};

struct CopiaMinuscola {
  std::string testo;
  std::vector<Salto> salti;  // in copy order

  // The start in the text of the character that produced byte `pos` of the copy; exact for
  // every byte of an image holding ASCII bytes (a health word starts with one).
  std::size_t origine(std::size_t pos) const {
    const auto dopo = std::upper_bound(salti.begin(), salti.end(), pos,
                                       [](std::size_t p, const Salto& s) { return p < s.copia; });
    if (dopo == salti.begin()) return pos;
    const Salto& s = *std::prev(dopo);
    if (pos < s.copia + s.lunghezza) return s.testo;
    return s.testo + s.originale + (pos - s.copia - s.lunghezza);
  }
};

// What an ASCII byte becomes in the copy, and whether it is a letter or digit.
struct TabellaAscii {
  char immagine[0x80];
  bool alfanumerico[0x80];
};

using otto_byte::almeno;
using otto_byte::BIT_ALTI;
using otto_byte::OGNI_BYTE;

// Eight ASCII bytes as the copy writes them: capitals in lower case, the white space from tab to
// carriage return as a blank. Requires bytes below 0x80.
constexpr std::uint64_t immagine_di_otto(std::uint64_t otto) {
  const std::uint64_t maiuscole = almeno(otto, 'A') & ~almeno(otto, 'Z' + 1);
  const std::uint64_t spazi = almeno(otto, '\t') & ~almeno(otto, '\r' + 1);
  const std::uint64_t interi_spazi = (spazi >> 7) * 0xFF;
  return ((otto | (maiuscole >> 2)) & ~interi_spazi) | (spazi >> 2);
}

// The high bit of each byte of `otto` that is an ASCII letter or digit.
constexpr std::uint64_t alfanumerici_di_otto(std::uint64_t otto) {
  const std::uint64_t bassi = otto & ~BIT_ALTI;
  const std::uint64_t cifre = almeno(bassi, '0') & ~almeno(bassi, '9' + 1);
  const std::uint64_t maiuscole = almeno(bassi, 'A') & ~almeno(bassi, 'Z' + 1);
  const std::uint64_t minuscole = almeno(bassi, 'a') & ~almeno(bassi, 'z' + 1);
  return (cifre | maiuscole | minuscole) & ~otto & BIT_ALTI;
}

const TabellaAscii& tabella_ascii() {
  static const TabellaAscii TABELLA = [] {
    TabellaAscii t{};
    for (char32_t c = 0; c < 0x80; ++c) {
      char immagine = static_cast<char>(c);
      if (unicode::spazio(c)) {
        immagine = ' ';
      } else if (c >= U'A' && c <= U'Z') {
        immagine = static_cast<char>(c - U'A' + U'a');
      }
      t.immagine[c] = immagine;
      t.alfanumerico[c] = unicode::lettera_o_cifra(c);
      if (immagine_di_otto(c * OGNI_BYTE) != static_cast<unsigned char>(immagine) * OGNI_BYTE) {
        invariante_violata("immagine di otto byte ASCII diversa da quella di ciascuno");
      }
    }
    for (unsigned byte = 0; byte < 0x100; ++byte) {
      const bool alfanumerico = byte < 0x80 && t.alfanumerico[byte];
      if (alfanumerici_di_otto(byte * OGNI_BYTE) != (alfanumerico ? BIT_ALTI : 0)) {
        invariante_violata("lettere e cifre di otto byte diverse da quelle di ciascuno");
      }
    }
    return t;
  }();
  return TABELLA;
}

CopiaMinuscola copia_minuscola(std::string_view testo) {
  const TabellaAscii& ascii = tabella_ascii();
  CopiaMinuscola copia;
  std::string& uscita = copia.testo;
  uscita.resize(testo.size());
  std::size_t scritti = 0;
  // A text repeats few distinct characters outside ASCII: each is lower-cased once per copy,
  // keyed by its bytes (an ill-formed sequence keeps bytes of its own).
  struct Immagine {
    std::string testo;
    bool con_ascii = false;
  };
  std::unordered_map<std::uint64_t, Immagine> immagini;
  // The images of the well-formed two-byte characters (accented letters, the no-break space) by
  // their code point, found again without hashing.
  constexpr std::size_t BREVI = 0x800;
  constexpr std::size_t SENZA_BREVE = BREVI;
  std::vector<const Immagine*> brevi;
  for (std::size_t pos = 0; pos < testo.size();) {
    // The room left in the copy is never less than the rest of the text.
    if (testo.size() - pos >= sizeof(std::uint64_t)) {
      std::uint64_t otto = 0;
      std::memcpy(&otto, testo.data() + pos, sizeof otto);
      if ((otto & BIT_ALTI) == 0) {
        otto = immagine_di_otto(otto);
        std::memcpy(uscita.data() + scritti, &otto, sizeof otto);
        pos += sizeof otto;
        scritti += sizeof otto;
        continue;
      }
    }
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (byte < 0x80) {
      uscita[scritti++] = ascii.immagine[byte];
      ++pos;
      continue;
    }
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
    const Immagine* immagine = nullptr;
    std::size_t breve = SENZA_BREVE;
    if (lunghezza == 2 && byte >= 0xC2 && byte < 0xE0) {
      const auto secondo = static_cast<unsigned char>(testo[pos + 1]);
      if (secondo >= 0x80 && secondo < 0xC0) {
        breve = ((byte & 0x1FU) << 6) | (secondo & 0x3FU);
        if (brevi.empty()) brevi.assign(BREVI, nullptr);
        immagine = brevi[breve];
      }
    }
    if (immagine == nullptr) {
      const std::string_view carattere = testo.substr(pos, lunghezza);
      std::uint64_t chiave = lunghezza;
      for (const char b : carattere) chiave = (chiave << 8) | static_cast<unsigned char>(b);
      auto [voce, nuova] = immagini.try_emplace(chiave);
      if (nuova) {
        voce->second.testo = unicode::spazio(c) ? std::string(" ") : unicode::minuscolo(carattere);
        voce->second.con_ascii = std::any_of(voce->second.testo.begin(), voce->second.testo.end(),
                                             [](char b) { return static_cast<unsigned char>(b) < 0x80; });
      }
      immagine = &voce->second;
      if (breve != SENZA_BREVE) brevi[breve] = immagine;
    }
    const std::string& testo_immagine = immagine->testo;
    if (testo_immagine.size() != lunghezza || immagine->con_ascii) {
      copia.salti.push_back({scritti, testo_immagine.size(), pos, lunghezza});
    }
    pos += lunghezza;
    // An image longer than its character leaves less room than the rest of the text needs.
    const std::size_t serve = scritti + testo_immagine.size() + (testo.size() - pos);
    if (serve > uscita.size()) uscita.resize(std::max(serve, uscita.size() + uscita.size() / 2));
    std::memcpy(uscita.data() + scritti, testo_immagine.data(), testo_immagine.size());
    scritti += testo_immagine.size();
  }
  uscita.resize(scritti);
  return copia;
}

// The end of the run of ASCII letters and digits that goes on at `da`.
std::size_t fine_alfanumerica(std::string_view testo, std::size_t da) {
  if constexpr (std::endian::native == std::endian::little) {
    while (testo.size() - da >= sizeof(std::uint64_t)) {
      std::uint64_t otto = 0;
      std::memcpy(&otto, testo.data() + da, sizeof otto);
      const std::uint64_t fuori = ~alfanumerici_di_otto(otto) & BIT_ALTI;
      if (fuori != 0) return da + static_cast<std::size_t>(std::countr_zero(fuori)) / 8;
      da += sizeof otto;
    }
  }
  const TabellaAscii& ascii = tabella_ascii();
  while (da < testo.size()) {
    const auto byte = static_cast<unsigned char>(testo[da]);
    if (byte >= 0x80 || !ascii.alfanumerico[byte]) break;
    ++da;
  }
  return da;
}

bool confine_di_parola(std::string_view testo, std::size_t inizio, std::size_t fine) {
  if (inizio > 0 && unicode::lettera_o_cifra(utf8::decodifica(testo, utf8::arretra(testo, inizio)))) {
    return false;
  }
  return fine >= testo.size() || !unicode::lettera_o_cifra(utf8::decodifica(testo, fine));
}

void aggiungi_frase(Raccolta& lista, std::string_view testo, std::size_t pos, EntityCategory categoria) {
  if (const std::optional<pattern::Intervallo> frase = frase_dopo(testo, pos)) {
    lista.aggiungi(*frase, testo, categoria);
  }
}

pattern::Intervallo dopo_l_intestazione(std::string_view testo, pattern::Intervallo span);

// Where the matches of a pattern may begin (walked for, or found beforehand), and the pattern
// anchored there.
struct Posti {
  std::vector<std::size_t> (*dove)(std::string_view testo);
  const pattern::Pattern& (*ancorato)();
  const std::vector<std::size_t>* trovati = nullptr;  // the places, when found beforehand
};

// Every match of the pattern of `ricerca`, or the span of its group `gruppo`, given to `aggiungi`
// with `categoria`; nothing to search when the text lacks the words its pattern asks for. With
// `posti`, the pattern is tried only at the places they give, which hold the start of every match.
Esito aggiungi_corrispondenze(Raccolta& lista, std::string_view testo, const Ricerca& ricerca,
                              const prefiltro::IndiceParole& parole, EntityCategory categoria,
                              std::size_t gruppo = 0, const std::optional<Posti>& posti = std::nullopt) {
  if (!ricerca.puo_combaciare(parole)) return {};
  const pattern::Pattern* p = ricerca.modello();
  if (p == nullptr) return {};
  const std::vector<std::size_t> dove =
      posti && !posti->trovati ? posti->dove(testo) : std::vector<std::size_t>{};
  auto corrispondenze =
      posti ? ancorata::tutte_dove(*p, posti->ancorato(), testo,
                                   ancorata::dai_posti(posti->trovati ? *posti->trovati : dove))
            : p->tutte(testo);
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  for (const pattern::Match& m : *corrispondenze) {
    if (const std::optional<pattern::Intervallo> span = m.gruppo(gruppo))
      lista.aggiungi(dopo_l_intestazione(testo, *span), testo, categoria);
  }
  return {};
}

// The pattern opens with \b and any letter, which PCRE2 would try at every byte.
const pattern::Pattern& farmaco_ancorato() {
  static const pattern::Pattern P = ancorata::ancora(FARMACO_CON_DOSE);
  return P;
}

// The phrases of care and of a personal amount open with keywords after \b under (?i) ("in cura",
// "seguito", "debito", "a carico"), which PCRE2 tries at nearly every byte of a text that holds
// their words anywhere: they are tried, anchored, only where one of their beginnings stands.
constexpr std::string_view FRASI_AI_POSTI[] = {IN_CURA_DA, IMPORTO_PERSONALE};
constexpr std::size_t FRASE_IN_CURA = 0;
constexpr std::size_t FRASE_IMPORTO = 1;

const ancorata::PostiDiInizio& posti_delle_frasi() {
  static const ancorata::PostiDiInizio POSTI = [] {
    const std::vector<std::string> sorgenti(std::begin(FRASI_AI_POSTI), std::end(FRASI_AI_POSTI));
    ancorata::PostiDiInizio posti(sorgenti);
    for (std::size_t i = 0; i < sorgenti.size(); ++i) {
      if (!posti.ancorabile(i)) invariante_violata("frase senza inizi leggibili: " + sorgenti[i]);
    }
    return posti;
  }();
  return POSTI;
}

// The places of each phrase the words of the text leave possible, in one walk (none for the others).
std::vector<std::vector<std::size_t>> posti_delle_frasi_in(std::string_view testo,
                                                           const prefiltro::IndiceParole& parole) {
  const std::vector<bool> cercate = {ricerca<IN_CURA_DA>().puo_combaciare(parole),
                                     ricerca<IMPORTO_PERSONALE>().puo_combaciare(parole)};
  if (std::find(cercate.begin(), cercate.end(), true) == cercate.end())
    return std::vector<std::vector<std::size_t>>(cercate.size());
  return posti_delle_frasi().posti(testo, cercate, parole);
}

template <std::size_t FRASE>
const pattern::Pattern& frase_ancorata() {
  static const pattern::Pattern P = ancorata::ancora(FRASI_AI_POSTI[FRASE]);
  return P;
}

// A month or week of pregnancy opens, after \b, with a number of one or two digits or with an
// ordinal, whose beginnings are these under (?i).
constexpr std::string_view ORDINALI[] = {"prim", "second", "terz",  "quart", "quint",
                                         "sest", "settim", "ottav", "non",   "decim"};

// The places of a digit or of an ordinal at the beginning of a word, in order: the start of every
// match of MESE_DI_GRAVIDANZA (and a few more, which the anchored pattern turns away).
std::vector<std::size_t> posti_di_gravidanza(std::string_view testo) {
  static const ancorata::ParoleIniziali ORDINALE(ORDINALI, true);
  std::vector<std::size_t> cifre;
  for (std::size_t pos = ancorata::prossima_cifra_a_inizio(testo, 0); pos != std::string_view::npos;
       pos = ancorata::prossima_cifra_a_inizio(testo, pos + 1)) {
    cifre.push_back(pos);
  }
  std::vector<std::size_t> ordinali;
  for (std::size_t pos = ORDINALE.prossima(testo, 0); pos != std::string_view::npos;
       pos = ORDINALE.prossima(testo, pos + 1)) {
    ordinali.push_back(pos);
  }
  const std::vector<std::size_t>* tutti[] = {&cifre, &ordinali};
  return ancorata::unione_dei_posti(tutti);
}

const pattern::Pattern& gravidanza_ancorata() {
  static const pattern::Pattern P = ancorata::ancora(MESE_DI_GRAVIDANZA);
  return P;
}

// A label row before compilation: a fixed row must compile, a trigger label that does not is left
// out.
struct SorgenteEtichetta {
  std::string sorgente;
  EntityCategory categoria;
  bool fissa;
};

// The fixed labels, then the health and amount labels of the trigger table that are no health word.
const std::vector<SorgenteEtichetta>& sorgenti_etichette() {
  static const std::vector<SorgenteEtichetta> SORGENTI = [] {
    std::vector<SorgenteEtichetta> righe;
    for (const RigaFissa& riga : RIGHE_FISSE) {
      righe.push_back({fmt::format(R"((?i)\b{}\s*[:=]?\s+)", riga.frammento), riga.categoria, true});
    }
    const std::pair<contesto::ClasseTrigger, EntityCategory> classi[] = {
        {contesto::ClasseTrigger::Salute, EntityCategory::Patologia},
        {contesto::ClasseTrigger::Importo, EntityCategory::Importo},
    };
    for (const auto& [classe, categoria] : classi) {
      for (const std::string_view etichetta : contesto::etichette(classe)) {
        if (parola_di_salute(etichetta)) continue;
        righe.push_back(
            {fmt::format(R"((?i){}\s*[:=]?\s+)", contesto::per_espressione(etichetta)), categoria, false});
      }
    }
    return righe;
  }();
  return SORGENTI;
}

constexpr std::string_view ETICHETTA_VALIDA = "etichetta valida";
constexpr std::string_view FORMA_VALIDA = "forma clinica valida";

struct RigaCercata {
  RigaCercata(const SorgenteEtichetta& riga, std::string_view messaggio)
      : ricerca(riga.sorgente, messaggio), categoria(riga.categoria) {}
  Ricerca ricerca;
  EntityCategory categoria;
};

// The label rows and the clinical forms as the search uses them, compiled when first needed.
const std::deque<RigaCercata>& etichette_cercate() {
  // Never destroyed: taking the table apart at exit would cost more than a scan of a short text.
  static const std::deque<RigaCercata>& RIGHE = *new std::deque<RigaCercata>([] {
    std::deque<RigaCercata> righe;
    for (const SorgenteEtichetta& riga : sorgenti_etichette()) {
      righe.emplace_back(riga, riga.fissa ? ETICHETTA_VALIDA : std::string_view{});
    }
    return righe;
  }());
  return RIGHE;
}

// The clinical forms as they are searched: their runs up to a line feed read on across one that
// wraps a sentence.
const std::vector<std::string>& sorgenti_delle_forme() {
  static const std::vector<std::string> SORGENTI = [] {
    std::vector<std::string> sorgenti;
    for (const std::string_view sorgente : FORME_CLINICHE)
      sorgenti.push_back(categorie_art9::oltre_gli_a_capo(sorgente));
    return sorgenti;
  }();
  return SORGENTI;
}

const std::deque<Ricerca>& forme_cercate() {
  // Never destroyed: taking the table apart at exit would cost more than a scan of a short text.
  static const std::deque<Ricerca>& FORME = *new std::deque<Ricerca>([] {
    std::deque<Ricerca> forme;
    for (const std::string& sorgente : sorgenti_delle_forme()) forme.emplace_back(sorgente, FORMA_VALIDA);
    return forme;
  }());
  return FORME;
}

// The clinical forms open with keywords after \b under (?i), which PCRE2 tries at nearly every
// byte: each form whose beginnings can be read is tried, anchored, only where one of them stands
// (compiled the first time a text needs it); the others are searched in full.
struct FormeAncorate {
  struct Ancorata {
    std::once_flag compilata;
    std::optional<pattern::Pattern> modello;
  };
  ancorata::PostiDiInizio posti;
  std::unique_ptr<Ancorata[]> ancorate;

  const pattern::Pattern& ancorata(std::size_t forma) const {
    Ancorata& a = ancorate[forma];
    std::call_once(a.compilata, [&] { a.modello = ancorata::ancora(sorgenti_delle_forme()[forma]); });
    return *a.modello;
  }
};

const FormeAncorate& forme_ancorate() {
  static const FormeAncorate FORME = [] {
    const std::vector<std::string>& sorgenti = sorgenti_delle_forme();
    return FormeAncorate{ancorata::PostiDiInizio(sorgenti),
                         std::make_unique<FormeAncorate::Ancorata[]>(sorgenti.size())};
  }();
  return FORME;
}

Esito aggiungi_forme_cliniche(Raccolta& lista, std::string_view testo,
                              const prefiltro::IndiceParole& parole) {
  const std::deque<Ricerca>& forme = forme_cercate();
  const FormeAncorate& ancorate = forme_ancorate();
  std::vector<bool> possibili(forme.size(), false);  // those the words of the text leave possible
  std::vector<bool> ai_posti(forme.size(), false);
  for (std::size_t i = 0; i < forme.size(); ++i) {
    possibili[i] = forme[i].puo_combaciare(parole);
    ai_posti[i] = possibili[i] && ancorate.posti.ancorabile(i);
  }
  std::vector<std::vector<std::size_t>> posti(forme.size());
  if (std::find(ai_posti.begin(), ai_posti.end(), true) != ai_posti.end()) {
    posti = ancorate.posti.posti(testo, ai_posti, parole);
  }
  for (std::size_t i = 0; i < forme.size(); ++i) {
    if (!possibili[i]) continue;
    if (!ai_posti[i]) {
      if (Esito e = aggiungi_corrispondenze(lista, testo, forme[i], parole, EntityCategory::Patologia); !e) {
        return std::unexpected(std::move(e.error()));
      }
      continue;
    }
    auto corrispondenze =
        ancorata::tutte_dove(*forme[i].modello(), ancorate.ancorata(i), testo, ancorata::dai_posti(posti[i]));
    if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
    for (const pattern::Match& m : *corrispondenze) {
      if (const std::optional<pattern::Intervallo> span = m.gruppo(0))
        lista.aggiungi(dopo_l_intestazione(testo, *span), testo, EntityCategory::Patologia);
    }
  }
  return {};
}

// The health words grouped by their first byte, and those that must be searched one by one: a
// word that can overlap a later copy of itself where that copy would stand alone, since the
// search of a word goes on after the end of each occurrence.
struct IndiceSalute {
  // For the two first bytes b0 b1 of a word, its numbers are per_inizio[primi[k] .. primi[k + 1])
  // with k = b0 * 256 + b1.
  static constexpr std::size_t CHIAVI = 0x80 * 0x100;
  std::vector<std::uint16_t> primi = std::vector<std::uint16_t>(CHIAVI + 1, 0);
  std::vector<std::size_t> per_inizio;
  std::vector<std::size_t> da_soli;
  // For each word, the length of its first run of ASCII letters and digits: a whole word of the
  // text holds it only at the start of a run just as long.
  std::vector<std::size_t> prima_parte;
  // For the words from per_inizio[primi[k]] on that share a key k, bit n set when one of them
  // has a first run of n bytes.
  std::vector<std::uint64_t> lunghezze;
};

bool puo_ripetersi_da_sola(std::string_view parola) {
  for (std::size_t bordo = 1; bordo < parola.size(); ++bordo) {
    if (parola.substr(0, bordo) != parola.substr(parola.size() - bordo)) continue;
    const std::string_view prima = parola.substr(0, parola.size() - bordo);
    if (!unicode::lettera_o_cifra(utf8::decodifica(prima, utf8::arretra(prima, prima.size())))) return true;
  }
  return false;
}

const IndiceSalute& indice_salute() {
  static const IndiceSalute INDICE = [] {
    IndiceSalute indice;
    const TabellaAscii& ascii = tabella_ascii();
    std::vector<std::pair<std::size_t, std::size_t>> chiavi;  // key, word number
    for (std::size_t numero = 0; numero < std::size(PAROLE_SALUTE); ++numero) {
      const std::string_view parola = PAROLE_SALUTE[numero];
      const auto primo = static_cast<unsigned char>(parola.empty() ? 0 : parola[0]);
      if (parola.size() < 2 || primo >= 0x80 || !ascii.alfanumerico[primo]) {
        invariante_violata("parola di salute che non inizia con due byte e una lettera ASCII");
      }
      const auto fuori_dalla_parte = std::find_if(parola.begin(), parola.end(), [&](char b) {
        const auto byte = static_cast<unsigned char>(b);
        return byte >= 0x80 || !ascii.alfanumerico[byte];
      });
      indice.prima_parte.push_back(static_cast<std::size_t>(fuori_dalla_parte - parola.begin()));
      if (puo_ripetersi_da_sola(parola)) {
        indice.da_soli.push_back(numero);
        continue;
      }
      const std::size_t chiave =
          static_cast<unsigned char>(parola[0]) * 0x100U + static_cast<unsigned char>(parola[1]);
      chiavi.emplace_back(chiave, numero);
    }
    std::stable_sort(chiavi.begin(), chiavi.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [chiave, numero] : chiavi) {
      indice.per_inizio.push_back(numero);
      ++indice.primi[chiave + 1];
    }
    for (std::size_t k = 0; k < IndiceSalute::CHIAVI; ++k) indice.primi[k + 1] += indice.primi[k];
    indice.lunghezze.assign(indice.per_inizio.size(), 0);
    for (std::size_t k = 0; k < IndiceSalute::CHIAVI; ++k) {
      for (std::size_t voce = indice.primi[k]; voce < indice.primi[k + 1]; ++voce) {
        const std::size_t lunghezza = indice.prima_parte[indice.per_inizio[voce]];
        if (lunghezza >= 64) invariante_violata("parola di salute con una prima parte troppo lunga");
        indice.lunghezze[indice.primi[k]] |= std::uint64_t{1} << lunghezza;
      }
    }
    return indice;
  }();
  return INDICE;
}

// Whether each run of ASCII letters and digits of the health word `parola` begins a word of the
// text. Where the word stands alone in the lower-case copy, each such run is a whole word of the
// text as the index keeps them: the copy's bytes that are ASCII letters or digits come from such
// bytes of the text (the two characters whose lower case holds one, U+0130 and U+212A, make the
// index rule nothing out), and the bytes around a run come from characters that are none.
bool parti_tra_le_parole(std::string_view parola, const prefiltro::IndiceParole& parole) {
  for (std::size_t pos = 0; pos < parola.size();) {
    const std::string_view parte = prefiltro::inizio_alfanumerico(parola.substr(pos));
    if (parte.empty()) {
      ++pos;
      continue;
    }
    if (!parole.ha_parola_che_inizia(parte)) return false;
    pos += parte.size();
  }
  return true;
}

struct ParolaNelTesto {
  std::size_t numero;  // in the table of health words
  pattern::Intervallo span;
};

// Where each health word stands alone in the lower-case text, word by word in table order and
// left to right within a word, as text spans. One pass over the copy serves every word.
std::vector<ParolaNelTesto> parole_di_salute_nel_testo(std::string_view testo,
                                                       const prefiltro::IndiceParole& parole) {
  std::vector<char> attiva(std::size(PAROLE_SALUTE));
  for (std::size_t numero = 0; numero < attiva.size(); ++numero) {
    attiva[numero] = parti_tra_le_parole(PAROLE_SALUTE[numero], parole);
  }
  // The index of the words is built only for a text that may hold one.
  if (std::none_of(attiva.begin(), attiva.end(), [](char a) { return a != 0; })) return {};
  const IndiceSalute& indice = indice_salute();
  const TabellaAscii& ascii = tabella_ascii();

  struct Trovata {
    std::size_t numero;
    std::size_t inizio;  // offsets into the copy of a piece, then into the text
    std::size_t fine;
  };
  std::vector<Trovata> trovate;
  // The text is lower-cased a piece at a time, each piece ending after a line feed: no health
  // word holds one, and a character is lower-cased alone, so each piece's copy is the same as
  // that part of a copy of the whole text, and a word found in it stands alone there exactly when
  // it does in the whole text. Only one piece's copy is held at a time.
  const auto cerca_nel_pezzo = [&](std::string_view pezzo, std::size_t scarto) {
    const CopiaMinuscola copia = copia_minuscola(pezzo);
    const std::string_view minuscolo = copia.testo;
    const std::size_t prime = trovate.size();
    const auto alfanumerico = [&](std::size_t pos) {
      const auto byte = static_cast<unsigned char>(minuscolo[pos]);
      return byte < 0x80 && ascii.alfanumerico[byte];
    };
    // Every word begins with an ASCII letter or digit, and one that follows an ASCII letter or
    // digit does not stand alone: the words are looked for only where a run of them begins.
    for (std::size_t pos = 0; pos + 1 < minuscolo.size();) {
      if (!alfanumerico(pos)) {
        ++pos;
        continue;
      }
      const std::size_t fine_parte = fine_alfanumerica(minuscolo, pos + 1);
      const std::size_t parte = fine_parte - pos;
      const std::size_t chiave = static_cast<unsigned char>(minuscolo[pos]) * 0x100U +
                                 static_cast<unsigned char>(minuscolo[pos + 1]);
      const std::size_t primo = indice.primi[chiave];
      const bool lunghezza_di_una =
          parte < 64 && primo < indice.primi[chiave + 1] && (indice.lunghezze[primo] >> parte & 1) != 0;
      for (std::size_t k = primo; lunghezza_di_una && k < indice.primi[chiave + 1]; ++k) {
        const std::size_t numero = indice.per_inizio[k];
        const std::string_view parola = PAROLE_SALUTE[numero];
        if (!attiva[numero] || indice.prima_parte[numero] != parte ||
            minuscolo.substr(pos, parola.size()) != parola) {
          continue;
        }
        if (confine_di_parola(minuscolo, pos, pos + parola.size()))
          trovate.push_back({numero, pos, pos + parola.size()});
      }
      // The byte after the run follows a letter or digit.
      pos = fine_parte + 1;
    }
    for (const std::size_t numero : indice.da_soli) {
      if (!attiva[numero]) continue;
      const std::string_view parola = PAROLE_SALUTE[numero];
      for (std::size_t pos = minuscolo.find(parola); pos != std::string_view::npos;
           pos = minuscolo.find(parola, pos + parola.size())) {
        if (confine_di_parola(minuscolo, pos, pos + parola.size()))
          trovate.push_back({numero, pos, pos + parola.size()});
      }
    }
    // A word ends before a character that is no letter or digit, or at the end of the piece: its
    // end, like its start, is where a character of the text begins.
    for (std::size_t k = prime; k < trovate.size(); ++k) {
      trovate[k].inizio = scarto + copia.origine(trovate[k].inizio);
      trovate[k].fine = scarto + copia.origine(trovate[k].fine);
    }
  };
  constexpr std::size_t PEZZO = std::size_t{1} << 20;
  for (std::size_t inizio = 0; inizio < testo.size();) {
    std::size_t fine = testo.size();
    if (testo.size() - inizio > PEZZO) {
      const std::size_t a_capo = testo.find('\n', inizio + PEZZO);
      if (a_capo != std::string_view::npos) fine = a_capo + 1;
    }
    cerca_nel_pezzo(testo.substr(inizio, fine - inizio), inizio);
    inizio = fine;
  }
  std::stable_sort(trovate.begin(), trovate.end(),
                   [](const Trovata& a, const Trovata& b) { return a.numero < b.numero; });
  std::vector<ParolaNelTesto> nel_testo;
  nel_testo.reserve(trovate.size());
  for (const Trovata& t : trovate) nel_testo.push_back({t.numero, {t.inizio, t.fine}});
  return nel_testo;
}

// The words that name a part of a medical record or the kind of a document rather than a
// person's condition: a heading or a column header made of them alone says nothing of anyone.
constexpr std::string_view PAROLE_DI_SEZIONE[] = {
    "diagnosi",     "prognosi", "anamnesi",    "terapia",   "terapie",  "sintomo",  "sintomi",
    "farmaco",      "farmaci",  "patologia",   "patologie", "allergia", "allergie", "intolleranza",
    "intolleranze", "referto",  "certificato", "medico",    "medica",   "visita",   "specialistica",
};

bool parola_di_sezione(std::string_view parola) {
  return std::find(std::begin(PAROLE_DI_SEZIONE), std::end(PAROLE_DI_SEZIONE), parola) !=
         std::end(PAROLE_DI_SEZIONE);
}

// For each health word, whether all its words name a part of a record.
const std::vector<bool>& salute_di_sezione() {
  static const std::vector<bool> DI_SEZIONE = [] {
    std::vector<bool> di_sezione;
    for (const std::string_view salute : PAROLE_SALUTE) {
      bool tutte = true;
      for (std::size_t pos = 0; pos <= salute.size();) {
        const std::size_t spazio = std::min(salute.find(' ', pos), salute.size());
        tutte = tutte && parola_di_sezione(salute.substr(pos, spazio - pos));
        pos = spazio + 1;
      }
      di_sezione.push_back(tutte);
    }
    return di_sezione;
  }();
  return DI_SEZIONE;
}

// Longest stretch read around a word to find the cell or line it stands in: a heading is short.
constexpr std::size_t CELLA_MASSIMA = 80;

bool confine_di_cella(std::string_view testo, std::size_t pos) {
  switch (testo[pos]) {
    case '\n':
    case '\r':
    case '\t':
    case '|':
    case ';':
    case '<':
    case '>':
      return true;
    case ',':
      // A comma of a delimited line; one followed by a blank belongs to a sentence.
      return pos + 1 >= testo.size() || !unicode::spazio(utf8::decodifica(testo, pos + 1));
    default:
      return false;
  }
}

// Whether the health word at [inizio, fine) stands in a heading line or a table cell made only of
// words that name a part of a record ("CERTIFICATO MEDICO", "Diagnosi e terapia", a column
// header "Diagnosi"). The cell runs between line breaks and cell separators; a longer one is
// no heading.
bool in_intestazione(std::string_view testo, std::size_t inizio, std::size_t fine) {
  std::size_t da = inizio;
  while (da > 0 && !confine_di_cella(testo, da - 1)) {
    if (inizio - da >= CELLA_MASSIMA) return false;
    --da;
  }
  std::size_t a = fine;
  while (a < testo.size() && !confine_di_cella(testo, a)) {
    if (a - fine >= CELLA_MASSIMA) return false;
    ++a;
  }
  // The bounds are ASCII bytes (or the ends of the text): the cell is whole characters.
  const std::string_view cella = testo.substr(da, a - da);
  for (std::size_t pos = 0; pos < cella.size();) {
    std::size_t lunghezza = 0;
    if (!unicode::lettera_o_cifra(utf8::decodifica(cella, pos, &lunghezza)) && cella[pos] != '\'') {
      pos += lunghezza;
      continue;
    }
    const std::size_t inizio_parola = pos;
    while (pos < cella.size() &&
           (unicode::lettera_o_cifra(utf8::decodifica(cella, pos, &lunghezza)) || cella[pos] == '\'')) {
      pos += lunghezza;
    }
    const std::string parola = unicode::minuscolo(cella.substr(inizio_parola, pos - inizio_parola));
    const bool di_unione = std::find(std::begin(PAROLE_DI_UNIONE), std::end(PAROLE_DI_UNIONE), parola) !=
                           std::end(PAROLE_DI_UNIONE);
    if (!di_unione && !parola_di_sezione(parola)) return false;
  }
  return true;
}

// The span without the heading it starts with: a pattern that takes any word first (a drug's
// name) or reads across a line would otherwise take a heading ("Terapia", then the drug on the
// next line) into its finding.
pattern::Intervallo dopo_l_intestazione(std::string_view testo, pattern::Intervallo span) {
  std::size_t fine = span.inizio;
  std::size_t lunghezza = 0;
  while (fine < span.fine && fine - span.inizio < CELLA_MASSIMA &&
         unicode::lettera_o_cifra(utf8::decodifica(testo, fine, &lunghezza))) {
    fine += lunghezza;
  }
  if (fine == span.inizio ||
      !parola_di_sezione(unicode::minuscolo(testo.substr(span.inizio, fine - span.inizio))) ||
      !in_intestazione(testo, span.inizio, fine)) {
    return span;
  }
  // The heading's cell ends at a separator or a line break within the bytes it was read over; the
  // span goes on from the next character that is neither white space nor a separator.
  while (fine < span.fine && !confine_di_cella(testo, fine)) ++fine;
  while (fine < span.fine &&
         (confine_di_cella(testo, fine) || unicode::spazio(utf8::decodifica(testo, fine, &lunghezza)))) {
    fine += confine_di_cella(testo, fine) ? 1 : lunghezza;
  }
  return {fine, span.fine};
}

// Whether what follows a label at `pos` is no value but the next heading: a label in a header row
// ("Diagnosi", a tab, "Terapia") would otherwise take the next column's name as its value.
bool valore_in_intestazione(std::string_view testo, std::size_t pos) {
  const std::size_t da = pos;
  while (pos < testo.size() && pos - da < CELLA_MASSIMA &&
         (testo[pos] == ' ' || testo[pos] == '\t' || testo[pos] == '|' || testo[pos] == ';')) {
    ++pos;
  }
  if (pos >= testo.size()) return false;
  std::size_t lunghezza = 0;
  if (!unicode::lettera_o_cifra(utf8::decodifica(testo, pos, &lunghezza))) return false;
  std::size_t fine = pos + lunghezza;
  while (fine < testo.size() && unicode::lettera_o_cifra(utf8::decodifica(testo, fine, &lunghezza))) {
    if (fine - pos >= CELLA_MASSIMA) return false;
    fine += lunghezza;
  }
  return in_intestazione(testo, pos, fine);
}

// Whether the label matched at [inizio, fine) names the last column of a header row: it follows a
// cell separator and its white space runs to the next line, whose first cell is no value of it.
bool etichetta_di_colonna(std::string_view testo, std::size_t inizio, std::size_t fine) {
  if (testo.substr(inizio, fine - inizio).find('\n') == std::string_view::npos) return false;
  std::size_t prima = inizio;
  while (prima > 0 && inizio - prima < CELLA_MASSIMA && testo[prima - 1] == ' ') --prima;
  if (prima == 0) return false;
  const char c = testo[prima - 1];
  return c == '\t' || c == '|' || ((c == ';' || c == ',') && prima == inizio);
}

// Words a key may hold before its health word ("Data diagnosi:", "- Terapia:"), and the bytes
// they may take.
constexpr std::size_t PAROLE_PRIMA_NELLA_CHIAVE = 2;
constexpr std::size_t CHIAVE_MASSIMA = 48;

// Whether the health word starting at `inizio` is near the start of its line, cell or sentence,
// as the key of a key-value line is ("Diagnosi: asma. Allergie: nessuna"): a word inside a
// sentence that ends in a colon is no key.
bool a_inizio_di_chiave(std::string_view testo, std::size_t inizio) {
  std::size_t pos = inizio;
  std::size_t parole = 0;
  bool in_parola = false;
  while (pos > 0 && !confine_di_cella(testo, pos - 1)) {
    if (inizio - pos >= CHIAVE_MASSIMA) return false;
    const char c = testo[pos - 1];
    const bool spazio = c == ' ' || c == '\t';
    if (c == '.' && !in_parola && pos < inizio) return true;
    if (!spazio && !in_parola && ++parole > PAROLE_PRIMA_NELLA_CHIAVE) return false;
    in_parola = !spazio;
    --pos;
  }
  return true;
}

// Where the value starts when the health word at [inizio, fine) ends the key of a key-value line:
// just after the ":" or "=" that follows it, past blanks only. A word after it may name what the
// key is about ("Allergia alla penicillina: riferita"), and a condition before a colon ("dolore
// toracico: da ieri") is a datum: only a word that names a part of a record is looked at.
std::optional<std::size_t> dopo_la_chiave(std::string_view testo, std::size_t inizio, std::size_t fine) {
  if (!a_inizio_di_chiave(testo, inizio)) return std::nullopt;
  std::size_t pos = fine;
  while (pos < testo.size() && pos - fine < CHIAVE_MASSIMA && (testo[pos] == ' ' || testo[pos] == '\t'))
    ++pos;
  if (pos < testo.size() && (testo[pos] == ':' || testo[pos] == '=')) return pos + 1;
  return std::nullopt;
}

}  // namespace

const std::vector<Etichettato>& etichettati() {
  static const std::vector<Etichettato> ETICHETTATI = [] {
    std::vector<Etichettato> righe;
    for (const SorgenteEtichetta& riga : sorgenti_etichette()) {
      if (riga.fissa) {
        righe.push_back({compila_fisso(riga.sorgente, ETICHETTA_VALIDA), riga.categoria});
      } else if (auto compilato = pattern::Pattern::compila(riga.sorgente)) {
        righe.push_back({std::move(*compilato), riga.categoria});
      }
    }
    return righe;
  }();
  return ETICHETTATI;
}

std::span<const std::string_view> parole_salute() {
  return PAROLE_SALUTE;
}

const std::vector<pattern::Pattern>& forme_cliniche() {
  static const std::vector<pattern::Pattern> FORME = [] {
    std::vector<pattern::Pattern> forme;
    for (const std::string& sorgente : sorgenti_delle_forme())
      forme.push_back(compila_fisso(sorgente, FORMA_VALIDA));
    return forme;
  }();
  return FORME;
}

std::optional<pattern::Intervallo> frase_dopo(std::string_view testo, std::size_t pos) {
  return categorie_art9::frase_con_parole(testo, pos, {PAROLE_DI_ARRESTO, PAROLE_DI_UNIONE, false});
}

std::vector<std::size_t> Raccolta::sovrapposte(std::size_t inizio, std::size_t fine) const {
  // A finding that overlaps starts before `fine` and at most its length before `inizio`.
  std::vector<std::size_t> posti;
  const std::size_t da = inizio > piu_lunga_ ? inizio - piu_lunga_ : 0;
  for (auto i = per_inizio_.lower_bound({da, 0}); i != per_inizio_.end() && i->first < fine; ++i) {
    if (sovrappone(lista_[i->second], inizio, fine)) posti.push_back(i->second);
  }
  std::sort(posti.begin(), posti.end());
  return posti;
}

void Raccolta::aggiungi(pattern::Intervallo span, std::string_view testo, EntityCategory categoria) {
  // Only the findings that overlap the span can widen, cut or block it (the cuts only narrow it),
  // and they are met in the order of the list, as a walk over the whole list would meet them.
  const std::vector<std::size_t> vicine = sovrapposte(span.inizio, span.fine);
  for (const std::size_t posto : vicine) {
    DetectedEntity& f = lista_[posto];
    if (f.category != categoria) continue;
    per_inizio_.erase({f.start, posto});
    f.start = std::min(f.start, span.inizio);
    f.end = std::max(f.end, span.fine);
    f.original_value = std::string(testo.substr(f.start, f.end - f.start));
    per_inizio_.emplace(f.start, posto);
    piu_lunga_ = std::max(piu_lunga_, f.end - f.start);
    return;
  }

  std::size_t inizio = span.inizio;
  std::size_t fine = span.fine;
  for (int passata = 0; passata < PASSATE_MASSIME && inizio < fine; ++passata) {
    bool cambiato = false;
    for (const std::size_t posto : vicine) {
      const DetectedEntity& f = lista_[posto];
      if (inizio >= fine) break;
      if (!sovrappone(f, inizio, fine)) continue;
      if (f.start <= inizio) {
        inizio = f.end;
      } else {
        fine = f.start;
      }
      cambiato = true;
    }
    if (!cambiato) break;
  }
  if (inizio >= fine) return;
  inizio = utf8::confine_successivo(testo, inizio);
  fine = utf8::confine_precedente(testo, fine);
  if (inizio >= fine) return;
  if (std::any_of(vicine.begin(), vicine.end(),
                  [&](std::size_t posto) { return sovrappone(lista_[posto], inizio, fine); })) {
    return;
  }

  std::size_t lunghezza = 0;
  while (inizio < fine && da_rifilare(utf8::decodifica(testo, inizio, &lunghezza))) inizio += lunghezza;
  while (fine > inizio && da_rifilare(utf8::decodifica(testo, utf8::arretra(testo, fine)))) {
    fine = utf8::arretra(testo, fine);
  }
  if (categorie_art9::conta_alfanumerici(testo.substr(inizio, fine - inizio)) < ALFANUMERICI_MINIMI) return;

  DetectedEntity trovata = nuova_regola(testo, inizio, fine, "particolare", lista_.size(), categoria,
                                        ConfidenceLevel::Medium, false);
  trovata.placeholder = std::nullopt;
  per_inizio_.emplace(inizio, lista_.size());
  piu_lunga_ = std::max(piu_lunga_, fine - inizio);
  lista_.push_back(std::move(trovata));
}

RisultatoRegola find_dati_particolari(std::string_view testo) {
  Raccolta lista;
  const std::shared_ptr<const prefiltro::IndiceParole> indice = prefiltro::indice_di(testo);
  const prefiltro::IndiceParole& parole = *indice;

  for (const RigaCercata& riga : etichette_cercate()) {
    if (!riga.ricerca.puo_combaciare(parole)) continue;
    const pattern::Pattern* espressione = riga.ricerca.modello();
    if (espressione == nullptr) continue;
    auto corrispondenze = espressione->tutte(testo);
    if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
    for (const pattern::Match& m : *corrispondenze) {
      if (etichetta_di_colonna(testo, m.start(), m.end()) || valore_in_intestazione(testo, m.end())) continue;
      aggiungi_frase(lista, testo, m.end(), riga.categoria);
    }
  }

  // A health word in a heading or a header, or in the key of a key-value line, is a label, not a
  // datum: only the value after a key is taken.
  const std::vector<bool>& di_sezione = salute_di_sezione();
  for (const ParolaNelTesto& parola : parole_di_salute_nel_testo(testo, parole)) {
    std::size_t da = parola.span.inizio;
    if (di_sezione[parola.numero]) {
      if (in_intestazione(testo, parola.span.inizio, parola.span.fine)) continue;
      da = dopo_la_chiave(testo, parola.span.inizio, parola.span.fine).value_or(da);
    }
    aggiungi_frase(lista, testo, da, EntityCategory::Patologia);
  }

  const std::vector<std::vector<std::size_t>> posti_frasi = posti_delle_frasi_in(testo, parole);
  if (Esito e =
          aggiungi_corrispondenze(lista, testo, ricerca<IN_CURA_DA>(), parole, EntityCategory::Patologia, 0,
                                  Posti{nullptr, frase_ancorata<FRASE_IN_CURA>, &posti_frasi[FRASE_IN_CURA]});
      !e) {
    return std::unexpected(std::move(e.error()));
  }
  if (Esito e = aggiungi_forme_cliniche(lista, testo, parole); !e)
    return std::unexpected(std::move(e.error()));
  if (Esito e = aggiungi_corrispondenze(lista, testo, ricerca<MESE_DI_GRAVIDANZA>(), parole,
                                        EntityCategory::Patologia, 0,
                                        Posti{posti_di_gravidanza, gravidanza_ancorata});
      !e) {
    return std::unexpected(std::move(e.error()));
  }
  if (Esito e =
          aggiungi_corrispondenze(lista, testo, ricerca<FARMACO_CON_DOSE>(), parole,
                                  EntityCategory::Trattamento, 0, Posti{posti_di_farmaco, farmaco_ancorato});
      !e) {
    return std::unexpected(std::move(e.error()));
  }
  if (Esito e = aggiungi_corrispondenze(
          lista, testo, ricerca<IMPORTO_PERSONALE>(), parole, EntityCategory::Importo, 1,
          Posti{nullptr, frase_ancorata<FRASE_IMPORTO>, &posti_frasi[FRASE_IMPORTO]});
      !e) {
    return std::unexpected(std::move(e.error()));
  }
  return std::move(lista).prendi();
}

}  // namespace mirvessa::detection::rules::dati_particolari
