#include "ner/riconoscitore.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "analisi.h"

namespace mirvessa::ner {

using namespace lettura;

namespace {

// How far from its line the rules and the tokens of a line read. Before its start: up to six
// bytes before a word (an elided article, an opening quote), and three before the first byte
// other than a blank going back from a word, which is at the latest the line break before the
// line. After its end (its line break): up to 40 bytes after a word ("ROSSI (Misto)."), a legal
// form, a colon and a dash, the character after an apostrophe; every other read forward stops at
// the line break.
constexpr std::size_t LETTI_PRIMA = 16;
constexpr std::size_t LETTI_DOPO = 48;

// The first byte from `pos` that is no ASCII letter (or the end): eight bytes at a time.
std::size_t dopo_le_lettere_ascii(std::string_view testo, std::size_t pos) {
  constexpr std::uint64_t UNI = 0x0101010101010101ull;
  constexpr std::uint64_t ALTI = 0x8080808080808080ull;
  for (; testo.size() - pos >= 8; pos += 8) {
    std::uint64_t otto = 0;
    std::memcpy(&otto, testo.data() + pos, 8);
    if constexpr (std::endian::native == std::endian::big) otto = std::byteswap(otto);
    // A byte below 0x80 is a letter when, with 0x20 set, it is from 'a' to 'z': adding 0x1F then
    // carries it to 0x80 or more, and adding 0x05 does not.
    const std::uint64_t piccoli = (otto | UNI * 0x20) & ~ALTI;
    const std::uint64_t lettere =
        (piccoli + UNI * (0x80 - 'a')) & ~(piccoli + UNI * (0x80 - 'z' - 1)) & ~otto & ALTI;
    if (const std::uint64_t altri = ~lettere & ALTI; altri != 0)
      return pos + static_cast<std::size_t>(std::countr_zero(altri)) / 8;
  }
  while (pos < testo.size() && lettera_ascii(static_cast<unsigned char>(testo[pos]))) ++pos;
  return pos;
}

// The lines of the last text that a line of this one, of the same length, can take again.
class Ripresa {
 public:
  Ripresa(const Registro& precedente, std::string_view testo) : precedente_(precedente), testo_(testo) {
    // The runs of differing bytes, in order: blocks compared whole, then byte by byte.
    constexpr std::size_t BLOCCO = 64;
    const std::string_view prima = precedente.testo;
    for (std::size_t pos = 0; pos < testo.size();) {
      const std::size_t blocco = std::min(BLOCCO, testo.size() - pos);
      if (std::memcmp(prima.data() + pos, testo.data() + pos, blocco) == 0) {
        pos += blocco;
        continue;
      }
      for (const std::size_t fine = pos + blocco; pos < fine; ++pos) {
        if (prima[pos] == testo[pos]) continue;
        if (!diversi_.empty() && diversi_.back().second == pos)
          ++diversi_.back().second;
        else
          diversi_.emplace_back(pos, pos + 1);
      }
    }
  }

  // The line of the last text that begins at `inizio` with the same attribution state, when its
  // bytes and those around it the rules read are the same here; asked in growing `inizio`.
  const RigaRegistrata* riga(std::size_t inizio, bool attribuzione_prima) {
    const std::vector<RigaRegistrata>& righe = precedente_.righe;
    while (prossima_riga_ < righe.size() && righe[prossima_riga_].inizio < inizio) ++prossima_riga_;
    if (prossima_riga_ >= righe.size()) return nullptr;
    const RigaRegistrata& riga = righe[prossima_riga_];
    if (riga.inizio != inizio || riga.attribuzione_prima != attribuzione_prima) return nullptr;
    const std::size_t da = inizio > LETTI_PRIMA ? inizio - LETTI_PRIMA : 0;
    const std::size_t a = std::min(testo_.size(), riga.fine + LETTI_DOPO);
    while (prossimo_diverso_ < diversi_.size() && diversi_[prossimo_diverso_].second <= da)
      ++prossimo_diverso_;
    if (prossimo_diverso_ < diversi_.size() && diversi_[prossimo_diverso_].first < a) return nullptr;
    return &riga;
  }

 private:
  const Registro& precedente_;
  std::string_view testo_;
  std::vector<std::pair<std::size_t, std::size_t>> diversi_;
  std::size_t prossima_riga_ = 0;
  std::size_t prossimo_diverso_ = 0;
};

// The findings of `testo`; its lines and their additions noted in `registro` when given, the
// lines that can be taken again of `ripresa` taken again when given.
std::optional<std::vector<Entita>> analizza(const Lessico& lessico, std::string_view testo, Ripresa* ripresa,
                                            const Registro* precedente, Registro* registro) {
  Analisi analisi(lessico, testo);
  analisi.registra(registro);
  std::vector<Gettone> gettoni;
  gettoni.reserve(256);
  // What has been seen since the last token of the line.
  bool spazio = false;
  std::size_t spazi = 0;
  bool punto = false;
  bool virgola = false;
  bool altro = false;
  bool fine_frase = true;
  bool parentesi = false;
  bool parentesi_chiusa = false;
  // The line: where it begins, whether a word was met on it, whether it is an attribution line
  // or goes on with one, and the quoted stretches opened on it.
  std::size_t inizio_riga = 0;
  bool riga_nuova = true;
  bool parole_in_riga = false;
  bool riga_di_attribuzione = false;
  bool attribuzione_prima = false;
  bool tra_virgolette = false;
  std::uint16_t citazioni = 0;
  auto chiudi_pezzo = [&] {
    analisi.pezzo(gettoni);
    gettoni.clear();
  };
  // The line being read began with this attribution state and its additions with this one.
  bool attribuzione_all_inizio = false;
  std::size_t prima_aggiunta = 0;
  std::uint16_t limiti_all_inizio = 0;
  auto chiudi_riga = [&](std::size_t fine) {
    if (registro == nullptr) return;
    const std::uint16_t limiti = analisi.limiti();
    registro->righe.push_back({inizio_riga, fine, prima_aggiunta, registro->aggiunte.size(),
                               attribuzione_all_inizio, parole_in_riga, riga_di_attribuzione, limiti,
                               limiti == limiti_all_inizio});
    prima_aggiunta = registro->aggiunte.size();
    limiti_all_inizio = limiti;
  };
  for (std::size_t pos = 0; pos < testo.size();) {
    if (ripresa != nullptr && pos == inizio_riga) {
      const RigaRegistrata* uguale = ripresa->riga(pos, attribuzione_prima);
      const std::size_t aggiunte = uguale != nullptr ? uguale->dopo_aggiunte - uguale->prima_aggiunta : 0;
      if (uguale != nullptr && uguale->stessi_limiti && uguale->limiti == analisi.limiti() &&
          analisi.limiti_lontani(aggiunte)) {
        analisi.ripeti(*precedente, uguale->prima_aggiunta, uguale->dopo_aggiunte);
        parole_in_riga = uguale->parole_in_riga;
        riga_di_attribuzione = uguale->riga_di_attribuzione;
        pos = uguale->fine;
        if (pos >= testo.size()) break;
      }
    }
    // A space, the commonest byte between words, as the branch for blanks below takes it.
    if (testo[pos] == ' ') {
      spazio = true;
      ++spazi;
      ++pos;
      continue;
    }
    const Carattere c = leggi(testo, pos);
    if (!c.lettera) {
      if (fine_riga(c.codice)) {
        chiudi_pezzo();
        chiudi_riga(pos);
        inizio_riga = pos + c.lunghezza;
        attribuzione_prima = parole_in_riga && riga_di_attribuzione;
        attribuzione_all_inizio = attribuzione_prima;
        riga_nuova = true;
        parole_in_riga = riga_di_attribuzione = tra_virgolette = false;
        citazioni = 0;
        fine_frase = true;
        spazio = punto = virgola = altro = parentesi = parentesi_chiusa = false;
        spazi = 0;
      } else if (apostrofo(c.codice) && !gettoni.empty() && gettoni.back().fine == pos &&
                 gettoni.back().accento) {
        // An accent written as an apostrophe is part of its word: "Andre' Gide" is one row.
      } else if (c.spazio) {
        spazio = true;
        ++spazi;
      } else if (c.codice == U'.') {
        if (!gettoni.empty() && gettoni.back().fine == pos) gettoni.back().punto_dopo = true;
        punto = true;
      } else if (c.codice == U',') {
        virgola = true;
      } else {
        altro = true;
        if (c.codice == U'!' || c.codice == U'?' || c.codice == U';' || c.codice == U':') fine_frase = true;
        if (c.codice == U'(') parentesi = true;
        if (c.codice == U')') parentesi_chiusa = true;
        // A straight quote closes the stretch it opened; otherwise it opens one when a word
        // follows it, and is the end of a quotation begun on an earlier line when none does.
        const bool apre =
            c.codice == U'\u201C' || c.codice == U'\u00AB' ||
            (c.codice == U'"' && !tra_virgolette && pos + 1 < testo.size() && leggi(testo, pos + 1).lettera);
        if (apre && !tra_virgolette) {
          tra_virgolette = true;
          ++citazioni;
        } else if (c.codice == U'"' || c.codice == U'\u201D' || c.codice == U'\u00BB') {
          tra_virgolette = false;
        }
      }
      pos += c.lunghezza;
      continue;
    }
    // A word: letters, with apostrophes and hyphens between letters. It is made in its place in
    // the list, after the one before it.
    Gettone& gettone = gettoni.emplace_back();
    const Gettone* precedente_nel_pezzo = gettoni.size() > 1 ? &gettoni[gettoni.size() - 2] : nullptr;
    gettone.inizio = pos;
    std::size_t fine = pos;
    while (fine < testo.size()) {
      // A run of ASCII letters, most of every word, without reading each as a character.
      fine = dopo_le_lettere_ascii(testo, fine);
      if (fine == testo.size()) break;
      const Carattere dentro = leggi(testo, fine);
      if (dentro.lettera) {
        fine += dentro.lunghezza;
        continue;
      }
      if ((apostrofo(dentro.codice) || dentro.codice == U'-') && fine + dentro.lunghezza < testo.size() &&
          leggi(testo, fine + dentro.lunghezza).lettera) {
        fine += dentro.lunghezza;
        continue;
      }
      break;
    }
    gettone.fine = fine;
    if (fine < testo.size()) {
      const Carattere dopo = leggi(testo, fine);
      // An apostrophe that closes a word opened by a quotation mark ("`Zuse'") closes the quote.
      const bool citata = pos > 0 && (testo[pos - 1] == '`' || testo[pos - 1] == '\'' ||
                                      (pos >= 3 && testo.substr(pos - 3, 3) == "\u2018"));
      gettone.accento =
          !citata && apostrofo(dopo.codice) &&
          (fine + dopo.lunghezza >= testo.size() || !leggi(testo, fine + dopo.lunghezza).lettera);
    }
    descrivi(testo, gettone);
    if (precedente_nel_pezzo == nullptr) {
      gettone.separatore = Separatore::Inizio;
    } else if (altro) {
      gettone.separatore = Separatore::Altro;
    } else if (virgola) {
      gettone.separatore = punto ? Separatore::Altro : Separatore::Virgola;
    } else if (punto) {
      gettone.separatore = spazio ? Separatore::Punto : Separatore::PuntoAttaccato;
    } else {
      // Three blanks or more part the columns of a table, not the words of a name.
      gettone.separatore = spazi >= 3 ? Separatore::Altro : Separatore::Spazio;
    }
    // A full stop ends a sentence unless it closes an abbreviation or an initial.
    if (punto && spazio && precedente_nel_pezzo != nullptr) {
      const Gettone& prima = *precedente_nel_pezzo;
      const std::string parola = minuscolo(testo.substr(prima.inizio, prima.fine - prima.inizio));
      const std::uint32_t regole = regole_di(parola);
      if (prima.forma != Forma::Lettera &&
          ((regole & (R_TITOLO | R_FINALE_TITOLO)) == 0 || (regole & R_PER_ESTESO) != 0))
        fine_frase = true;
    }
    gettone.inizio_frase = fine_frase;
    if (riga_nuova) {
      // An attribution line ("-- Anna Neri, \"Titolo\""), or an indented line right after one that
      // goes on with it.
      const std::string_view prima = testo.substr(inizio_riga, pos - inizio_riga);
      gettone.attribuzione = segno_di_attribuzione(prima);
      riga_di_attribuzione = gettone.attribuzione ||
                             (attribuzione_prima && !prima.empty() && (prima[0] == ' ' || prima[0] == '\t'));
      riga_nuova = false;
    }
    parole_in_riga = true;
    gettone.riga_di_attribuzione = riga_di_attribuzione;
    gettone.parentesi_prima = parentesi && !spazio;
    gettone.parentesi_chiusa_prima = parentesi_chiusa;
    gettone.dentro_parentesi = pos > 0 && testo[pos - 1] == '(';
    gettone.citazione = tra_virgolette ? citazioni : 0;
    gettone.dopo_accento = precedente_nel_pezzo != nullptr && precedente_nel_pezzo->accento;
    spazio = punto = virgola = altro = parentesi = parentesi_chiusa = fine_frase = false;
    spazi = 0;
    pos = fine;
    if (gettoni.size() >= MASSIMO_GETTONI_PEZZO) chiudi_pezzo();
  }
  chiudi_pezzo();
  chiudi_riga(testo.size());
  return analisi.risultato();
}

}  // namespace

std::optional<std::vector<Entita>> riconosci(const Lessico& lessico, std::string_view testo) {
  return analizza(lessico, testo, nullptr, nullptr, nullptr);
}

Memoria::Memoria() = default;
Memoria::~Memoria() = default;
Memoria::Memoria(Memoria&&) noexcept = default;
Memoria& Memoria::operator=(Memoria&&) noexcept = default;

void Memoria::dimentica() {
  registro_.reset();
}

std::optional<std::vector<Entita>> riconosci(const Lessico& lessico, std::string testo_da_tenere,
                                             Memoria& memoria) {
  std::unique_ptr<Registro> precedente = std::move(memoria.registro_);
  if (precedente != nullptr && precedente->testo.size() == testo_da_tenere.size()) {
    // A text read against the last one is not kept in its turn: the detection command sends a
    // text at most twice, and no text stays here longer than the next request.
    Ripresa ripresa(*precedente, testo_da_tenere);
    return analizza(lessico, testo_da_tenere, &ripresa, precedente.get(), nullptr);
  }
  precedente.reset();
  auto registro = std::make_unique<Registro>();
  registro->testo = std::move(testo_da_tenere);
  std::optional<std::vector<Entita>> entita =
      analizza(lessico, registro->testo, nullptr, nullptr, registro.get());
  memoria.registro_ = std::move(registro);
  return entita;
}

}  // namespace mirvessa::ner
