// Passes 3 and 4 of the recogniser: names that make a line of their own, as chat speakers and as
// the items of a list of people; and the test of a line that reads as a name.
#include "rules/nome_introdotto_interno.h"

#include <unordered_map>

#include "prefiltro/prefiltro.h"

namespace mirvessa::detection::rules::nome_introdotto {

namespace {

#include "nome_introdotto_tabelle.inc"

// `nelle_righe_con(p, testo, segno, possibile)` for a pattern that opens with a multi-line "^": on
// the lines searched up to their end, "^" holds only at the start of the line, so a line holds at
// most one match, found by one attempt there of `ancorato` (the same source under `ancora`).
// `possibile` is given the line and the place in it of its first `segno`.
Esito<std::vector<pattern::Match>> all_inizio_delle_righe_con(const Pattern& p, const Pattern& ancorato,
                                                              std::string_view testo, char segno,
                                                              bool (*possibile)(std::string_view riga,
                                                                                std::size_t segno_in_riga)) {
  std::vector<pattern::Match> trovate;
  if (!prefiltro::prefiltro_di(p).puo_combaciare(*prefiltro::indice_di(testo))) return trovate;
  auto esito = ogni_riga_con(testo, segno,
                             [&](std::size_t inizio, std::size_t fine, std::size_t in_riga) -> Esito<void> {
                               if (!possibile(testo.substr(inizio, fine - inizio), in_riga - inizio))
                                 return {};
                               auto trovata = ancorato.cerca(testo.substr(0, fine), inizio);
                               if (!trovata) return std::unexpected(std::move(trovata.error()));
                               if (*trovata) trovate.push_back(std::move(**trovata));
                               return {};
                             });
  if (!esito) return std::unexpected(std::move(esito.error()));
  return trovate;
}

// ---- Pass 3: chat speakers.

enum class TipoDiRiga : std::uint8_t { Data, Ora, Rientro, Niente };

struct Parlante {
  Intervallo span;
  TipoDiRiga tipo;
};

// Whether `riga` holds a blank or a tab right before a capital letter (ASCII, or any character that
// is not ASCII). A name in a signature has one: its last word, a capital and small letters, follows
// one, as RIGA_NOME reads it.
bool blank_prima_di_maiuscola(std::string_view riga) {
  for (std::size_t blank = riga.find_first_of(" \t");
       blank != std::string_view::npos && blank + 1 < riga.size();
       blank = riga.find_first_of(" \t", blank + 1)) {
    const auto dopo = static_cast<unsigned char>(riga[blank + 1]);
    if (dopo >= 0x80 || (dopo >= 'A' && dopo <= 'Z')) return true;
  }
  return false;
}

// Whether a line can give a speaker, `due_punti` being its first colon. The name stands before
// that colon, after the blanks that open the line and, maybe, a date or a time: one in brackets,
// or a date of digits (ASCII or not) and "." or "/". Without one, the name has to read as a name of two or
// three words, the last a capital after a blank or tab; a lone word heads a line only after a date.
bool puo_dare_un_parlante(std::string_view riga, std::size_t due_punti) {
  std::size_t inizio = 0;
  while (inizio < due_punti && (riga[inizio] == ' ' || riga[inizio] == '\t')) ++inizio;
  if (inizio == due_punti) return true;
  const auto byte = [&](std::size_t dopo) {
    return inizio + dopo < riga.size() ? static_cast<unsigned char>(riga[inizio + dopo]) : 0;
  };
  if (byte(0) == '[' || byte(0) >= 0x80) return true;
  // A date opens with one or two digits and "." or "/" (a byte from 0x80 up may be a digit).
  const auto dopo_il_giorno = [](unsigned char b) { return b == '.' || b == '/' || b >= 0x80; };
  if (ancorata::cifra_ascii(byte(0)) &&
      (dopo_il_giorno(byte(1)) || (ancorata::cifra_ascii(byte(1)) && dopo_il_giorno(byte(2))))) {
    return true;
  }
  return blank_prima_di_maiuscola(riga.substr(inizio, due_punti - inizio));
}

// ---- Pass 4: list items.

bool riga_di_elenco(std::string_view riga) {
  for (const std::string_view segno : {"*", "-", "·", "–", "•", "▪"}) {
    if (riga.starts_with(segno)) return true;
  }
  std::size_t cifre = 0;
  while (cifre < riga.size() && cifre < 3 && riga[cifre] >= '0' && riga[cifre] <= '9') ++cifre;
  return (cifre == 1 || cifre == 2) && cifre < riga.size() && (riga[cifre] == '.' || riga[cifre] == ')');
}

// Whether the lines above a list item end, past other items and at most one blank line, in a
// heading that announces people. The outcome of every line walked is kept, so that the items of
// one long list walk their common lines once.
class IntestazioniDiPersone {
 public:
  explicit IntestazioniDiPersone(std::string_view testo) : testo_(testo) {}

  Esito<bool> sopra(std::size_t inizio_riga) {
    std::vector<std::pair<std::size_t, std::size_t>> percorse;  // (line start, blank lines seen)
    std::size_t vuote = 0;
    std::size_t pos = inizio_riga;
    bool esito = false;
    while (pos > 0) {
      const std::size_t lf = pos - 1;
      const std::size_t inizio = lf == 0 ? 0 : testo_.rfind('\n', lf - 1) + 1;
      if (const auto noto = esiti_[vuote].find(inizio); noto != esiti_[vuote].end()) {
        esito = noto->second;
        break;
      }
      percorse.emplace_back(inizio, vuote);
      const std::string_view riga = unicode::senza_spazi_ai_bordi(testo_.substr(inizio, lf - inizio));
      if (riga.empty()) {
        if (++vuote == 2) break;
      } else if (!riga_di_elenco(riga)) {
        const Esito<bool> intestazione = compilato<INTESTAZIONE_DI_PERSONE>().trova(riga);
        if (!intestazione) return std::unexpected(intestazione.error());
        esito = *intestazione;
        break;
      }
      pos = inizio;
    }
    for (const auto& [inizio, vuote_viste] : percorse) esiti_[vuote_viste][inizio] = esito;
    return esito;
  }

 private:
  std::string_view testo_;
  std::unordered_map<std::size_t, bool> esiti_[2];
};

}  // namespace

Esito<void> parlanti(std::string_view testo, std::vector<Intervallo>& di_riga) {
  static const Pattern ANCORATA = ancorata::ancora(RIGA_DI_CHAT);
  auto righe =
      all_inizio_delle_righe_con(compilato<RIGA_DI_CHAT>(), ANCORATA, testo, ':', puo_dare_un_parlante);
  if (!righe) return std::unexpected(righe.error());
  std::vector<Parlante> candidati;
  for (const pattern::Match& m : *righe) {
    const std::optional<Intervallo> gruppo = m.gruppo("n");
    if (!gruppo) continue;
    const std::string_view nome = senza_spazi_in_coda(pezzo(testo, *gruppo));
    if (nome.empty() || nome.front() == ' ' || nome.front() == '\t') continue;
    TipoDiRiga tipo = TipoDiRiga::Niente;
    if (m.gruppo("data")) {
      tipo = TipoDiRiga::Data;
    } else if (m.gruppo("ora")) {
      tipo = TipoDiRiga::Ora;
    } else if (const std::optional<Intervallo> rientro = m.gruppo("rientro");
               rientro && rientro->fine > rientro->inizio) {
      tipo = TipoDiRiga::Rientro;
    }
    // A lone word heads a line as a speaker only when it is no system word; only after a date
    // does it matter. (The name is at most sixty characters: a search that is left out could not
    // have reached the match limit.)
    bool rifiutato = true;
    if (tipo == TipoDiRiga::Data) {
      const Esito<bool> una_parola = compilato<UNA_PAROLA_DI_NOME>().trova(nome);
      if (!una_parola) return std::unexpected(una_parola.error());
      if (*una_parola) {
        const std::string minuscolo = unicode::minuscolo(nome);
        rifiutato = insieme<NON_NOMI_DI_CHAT>().contiene(minuscolo) ||
                    insieme<PAROLE_DI_UFFICIO>().contiene(minuscolo) || e_arresto(nome);
      }
    }
    const Esito<bool> in_firma = sembra_un_nome_in_firma(nome);
    if (!in_firma) return std::unexpected(in_firma.error());
    if (*in_firma || (tipo == TipoDiRiga::Data && !rifiutato)) {
      candidati.push_back({{gruppo->inizio, gruppo->inizio + nome.size()}, tipo});
    }
  }

  const auto timbrata = [](const Parlante& p) {
    return p.tipo == TipoDiRiga::Data || p.tipo == TipoDiRiga::Ora;
  };
  const bool trascrizione_timbrata = std::any_of(candidati.begin(), candidati.end(), timbrata);
  std::unordered_map<std::string_view, std::size_t> ripetizioni;
  for (const Parlante& p : candidati) ++ripetizioni[pezzo(testo, p.span)];
  for (const Parlante& p : candidati) {
    if (timbrata(p) || trascrizione_timbrata || ripetizioni[pezzo(testo, p.span)] >= 2)
      di_riga.push_back(p.span);
  }
  return {};
}

Esito<void> voci_di_elenco(std::string_view testo, std::vector<Intervallo>& di_riga, Occupati& occupati) {
  // After the blanks that open its line, an item has a hyphen or an asterisk and a blank or tab,
  // or one or two digits and "." or ")", or another bullet: the first byte of one, or of a digit
  // that is not ASCII, is from 0x80 up (and so is passed, as is any byte from 0x80 up where the
  // digits may go on).
  static const Pattern ANCORATA = ancorata::ancora(VOCE_DI_ELENCO);
  auto voci = dagli_inizi_di_riga(
      compilato<VOCE_DI_ELENCO>(), ANCORATA, testo, [](std::string_view testo, std::size_t pos) {
        const auto byte = [&](std::size_t dopo) {
          return pos + dopo < testo.size() ? static_cast<unsigned char>(testo[pos + dopo]) : 0;
        };
        const auto chiude = [](unsigned char b) { return b == '.' || b == ')' || b >= 0x80; };
        if (byte(0) == '-' || byte(0) == '*') return byte(1) == ' ' || byte(1) == '\t';
        if (ancorata::cifra_ascii(byte(0)))
          return chiude(byte(1)) || (ancorata::cifra_ascii(byte(1)) && chiude(byte(2)));
        return byte(0) >= 0x80;
      });
  if (!voci) return std::unexpected(voci.error());
  IntestazioniDiPersone intestazioni{testo};
  for (const pattern::Match& m : *voci) {
    const std::optional<Intervallo> gruppo = m.gruppo("n");
    const std::optional<Intervallo> separatore = m.gruppo("seg");
    if (!gruppo || !separatore) continue;
    const std::string_view nome = senza_spazi_in_coda(pezzo(testo, *gruppo));
    const Esito<bool> in_firma = sembra_un_nome_in_firma(nome);
    if (!in_firma) return std::unexpected(in_firma.error());
    if (!*in_firma) continue;

    bool accettata = false;
    if (pezzo(testo, *separatore) == ",") {
      std::size_t inizio = separatore->fine;
      while (inizio < testo.size() && (testo[inizio] == ' ' || testo[inizio] == '\t')) ++inizio;
      std::size_t fine = inizio;
      while (fine < testo.size() && testo[fine] != ',' && !spazio_a(testo, fine))
        fine = utf8::avanza(testo, fine);
      const std::string ruolo = unicode::minuscolo(testo.substr(inizio, fine - inizio));
      accettata = insieme<QUALIFICHE>().contiene(ruolo) || insieme<INTRODUZIONI_FISSE>().contiene(ruolo);
    }
    if (!accettata) {
      const Esito<bool> intestata = intestazioni.sopra(m.start());
      if (!intestata) return std::unexpected(intestata.error());
      accettata = *intestata;
    }
    const Intervallo span{gruppo->inizio, gruppo->inizio + nome.size()};
    if (accettata && !occupati.sovrappone(span.inizio, span.fine)) {
      occupati.aggiungi(span.inizio, span.fine);
      di_riga.push_back(span);
    }
  }
  return {};
}

std::expected<bool, PatternError> sembra_un_nome_in_firma(std::string_view riga) {
  const std::string_view resto = senza_in_coda(unicode::senza_spazi_ai_bordi(riga), CODA_DELLA_FIRMA);
  // Only a short line is refused without the search: its search could not have reached the match
  // limit.
  constexpr std::size_t RIGA_CORTA = 1024;
  if (resto.size() <= RIGA_CORTA && !blank_prima_di_maiuscola(resto)) return false;
  const Esito<bool> intera = compilato<RIGA_NOME>().trova(resto);
  if (!intera || !*intera) return intera;
  for (std::size_t pos = dopo_gli_spazi(resto, 0); pos < resto.size();) {
    const std::size_t fine = fine_della_parola(resto, pos);
    const std::string_view parola = senza_in_coda(resto.substr(pos, fine - pos), CODA_DELLA_FIRMA);
    if (in_minuscolo(insieme<PAROLE_DI_UFFICIO>(), parola) || e_arresto(parola)) return false;
    pos = dopo_gli_spazi(resto, fine);
  }
  return true;
}

}  // namespace mirvessa::detection::rules::nome_introdotto
