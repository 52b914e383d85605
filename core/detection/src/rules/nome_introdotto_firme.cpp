// Pass 2 of the recogniser: signatures (after a closing formula, before an e-mail address, in a
// document title, as the last sentence).
#include "rules/nome_introdotto_interno.h"

#include "blocchi.h"
#include "detection/rules/contesto.h"
#include "prefiltro/prefiltro.h"
#include "rules/segreti_controlli.h"

namespace mirvessa::detection::rules::nome_introdotto {

namespace {

#include "nome_introdotto_tabelle.inc"

// `prefiltro::tutte_filtrate(p, testo)` for a pattern whose matches hold `segno` and no line feed:
// only the lines holding it are searched, each up to its end, which the pattern's "$" and
// look-aheads see as they see the line feed; with `possibile`, only the lines it lets through (it
// must let through every line that holds a match).
Esito<std::vector<pattern::Match>> nelle_righe_con(const Pattern& p, std::string_view testo, char segno,
                                                   bool (*possibile)(std::string_view riga) = nullptr) {
  std::vector<pattern::Match> trovate;
  if (!prefiltro::prefiltro_di(p).puo_combaciare(*prefiltro::indice_di(testo))) return trovate;
  auto esito =
      ogni_riga_con(testo, segno, [&](std::size_t inizio, std::size_t fine, std::size_t) -> Esito<void> {
        if (possibile != nullptr && !possibile(testo.substr(inizio, fine - inizio))) return {};
        const std::string_view fino_a_fine_riga = testo.substr(0, fine);
        for (std::size_t da = inizio; da <= fine;) {
          auto trovata = p.cerca(fino_a_fine_riga, da);
          if (!trovata) return std::unexpected(std::move(trovata.error()));
          if (!*trovata) break;
          da = (*trovata)->end() > (*trovata)->start() ? (*trovata)->end()
                                                       : utf8::avanza(testo, (*trovata)->end());
          trovate.push_back(std::move(**trovata));
        }
        return {};
      });
  if (!esito) return std::unexpected(std::move(esito.error()));
  return trovate;
}

// Whether a line can hold a name before an address in brackets: an "@" in it follows a "<" or a
// "(" and at least one character that is no white space, bracket or "@", as the pattern's
// "[<(][^<>()\s@]+@" reads them (a character outside ASCII may be white space, and is passed).
bool con_indirizzo_tra_parentesi(std::string_view riga) {
  for (std::size_t chiocciola = riga.find('@'); chiocciola != std::string_view::npos;
       chiocciola = riga.find('@', chiocciola + 1)) {
    for (std::size_t pos = chiocciola; pos > 0; --pos) {
      const char c = riga[pos - 1];
      if (c == '<' || c == '(') {
        if (pos < chiocciola) return true;
        break;
      }
      if (c == '>' || c == ')' || c == '@' || c == ' ' || (c >= '\t' && c <= '\r')) break;
    }
  }
  return false;
}

// What every title word starts with ("r\xC3" for "résumé" in either case).
constexpr std::array<std::string_view, 24> INIZI_DEL_TITOLO{
    "form",    "summary", "report",  "interview", "note",       "record",    "file",     "profile",
    "letter",  "scheda",  "modulo",  "verbale",   "pratica",    "fascicolo", "cartella", "referto",
    "lettera", "dossier", "profilo", "colloquio", "curriculum", "resume",    "r\xC3",    "cv"};

const segreti::CercaDaInizi& nome_nel_titolo() {
  static const segreti::CercaDaInizi NOME{NOME_NEL_TITOLO, INIZI_DEL_TITOLO};
  return NOME;
}

// Where a title word may end: before blanks and tabs that lead to a dash or a line break, or
// before the white space that "curriculum" has ahead of "vitae"; npos when `pos` starts neither,
// or when no title word that a line break may follow can end there. An en or em dash is read
// from its first byte.
std::size_t fine_di_titolo_prima_di(std::string_view testo, std::size_t pos) {
  // Before a line break the pattern takes only these words ("curriculum" before "vitae" is found
  // from the "v"): their last bytes, in either case, are the only ones a title ends with there.
  static constexpr std::array<bool, 256> FINI_PRIMA_DI_A_CAPO = [] {
    std::array<bool, 256> fini{};
    for (const std::string_view parola : {"curriculum", "vitae", "resume", "r\xC3\xA9sum\xC3\xA9", "cv"}) {
      const auto ultimo = static_cast<unsigned char>(parola.back());
      fini[ultimo] = true;
      // An ASCII letter, or the second byte of a Latin-1 one, in capitals.
      if (ultimo >= 'a' && ultimo <= 'z') fini[ultimo - 'a' + 'A'] = true;
      if (ultimo >= 0xA0 && ultimo <= 0xBE) fini[ultimo - 0x20] = true;
    }
    return fini;
  }();
  const char c = testo[pos];
  const bool trattino = c == '-' || (c == '\xE2' && pos + 2 < testo.size() && testo[pos + 1] == '\x80' &&
                                     (testo[pos + 2] == '\x93' || testo[pos + 2] == '\x94'));
  if (trattino || c == '\n' || c == '\r') {
    while (pos > 0 && (testo[pos - 1] == ' ' || testo[pos - 1] == '\t')) --pos;
    if (!trattino && (pos == 0 || !FINI_PRIMA_DI_A_CAPO[static_cast<unsigned char>(testo[pos - 1])])) {
      return std::string_view::npos;
    }
    return pos;
  }
  if ((c == 'v' || c == 'V') && pos + 2 < testo.size() && (testo[pos + 1] | 0x20) == 'i' &&
      (testo[pos + 2] | 0x20) == 't' &&
      contesto::uguali_senza_maiuscole_ascii(testo.substr(pos, 5), "vitae")) {
    // Any white space (every byte of one that is not ASCII is passed over).
    while (pos > 0 && (blank_ascii(testo[pos - 1]) || testo[pos - 1] == '\v' || testo[pos - 1] == '\f' ||
                       static_cast<unsigned char>(testo[pos - 1]) >= 0x80)) {
      --pos;
    }
    return pos;
  }
  return std::string_view::npos;
}

// `nome_nel_titolo().tutte(testo)`. Every match begins, after a word boundary, with a title
// word that ends where `fine_di_titolo_prima_di` puts an end, so the places to try are the
// word starts a few bytes before those ends, not every byte of the text. The title words begin
// with ASCII letters and hold ASCII letters and Latin-1 ones; in a text holding a long s or a
// Kelvin sign, which (?i) reads as ASCII letters, the whole search is made.
Esito<std::vector<pattern::Match>> nomi_nei_titoli(std::string_view testo) {
  if (segreti::piega_su_ascii(testo)) return nome_nel_titolo().tutte(testo);
  static const ancorata::ParoleIniziali INIZI{INIZI_DEL_TITOLO, false};
  static const Pattern ANCORATO = ancorata::ancora(NOME_NEL_TITOLO);
  // More bytes than any title word takes in such a text.
  static const std::size_t PIU_LUNGO = [] {
    std::size_t lunghezza = 0;
    for (const std::string_view inizio : INIZI_DEL_TITOLO) lunghezza = std::max(lunghezza, inizio.size());
    return 3 * lunghezza;
  }();
  const auto di_parola = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x80 || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
  };
  // The bytes `fine_di_titolo_prima_di` looks at.
  static constexpr std::array<bool, 256> PRIMI = [] {
    std::array<bool, 256> primi{};
    for (const unsigned char byte : {'-', '\n', '\r', 'v', 'V', '\xE2'}) primi[byte] = true;
    return primi;
  }();
  std::vector<std::size_t> posti;
  const auto guarda = [&](std::size_t pos) {
    const std::size_t fine = fine_di_titolo_prima_di(testo, pos);
    if (fine == std::string_view::npos) return;
    const std::size_t limite = fine - std::min(fine, PIU_LUNGO);
    std::size_t inizio = fine;
    while (inizio > limite && di_parola(testo[inizio - 1])) --inizio;
    // Inside the letters, a boundary stands only after a byte that is not ASCII.
    for (std::size_t posto = inizio; posto < fine; ++posto) {
      if (ancorata::puo_iniziare_parola(testo, posto) &&
          INIZI.fine_della_parola(testo, posto) != std::string_view::npos) {
        posti.push_back(posto);
      }
    }
  };
  // A title before a line break, or before "vitae", is one of a few words, each a whole word of
  // the text (white space follows it; "résumé" is the word "r" and a letter beyond ASCII): a text
  // without them has titles only before a dash, and the places a line break or a "v" gives would
  // be found from the dash as well.
  const std::shared_ptr<const prefiltro::IndiceParole> indice = prefiltro::indice_di(testo);
  const bool prima_di_un_a_capo = indice->ha_parola("curriculum") || indice->ha_parola("resume") ||
                                  indice->ha_parola("cv") || indice->ha_parola("r");
  std::size_t pos = 0;
  // The bytes of PRIMI, sixteen at a time.
  constexpr std::size_t BLOCCO = blocchi::BYTE_DEL_BLOCCO;
  for (; pos + BLOCCO <= testo.size(); pos += BLOCCO) {
    const auto blocco = blocchi::Sedici::leggi(testo.data() + pos);
    auto trattini = blocco.uguali('-') | blocco.uguali(0xE2);
    if (prima_di_un_a_capo) {
      trattini =
          trattini | blocco.uguali('\n') | blocco.uguali('\r') | blocco.uguali('v') | blocco.uguali('V');
    }
    for (unsigned candidati = trattini.bit(); candidati != 0; candidati &= candidati - 1) {
      guarda(pos + static_cast<std::size_t>(__builtin_ctz(candidati)));
    }
  }
  for (; pos < testo.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(testo[pos]);
    if (PRIMI[byte] && (prima_di_un_a_capo || byte == '-' || byte == 0xE2)) guarda(pos);
  }
  std::sort(posti.begin(), posti.end());
  posti.erase(std::unique(posti.begin(), posti.end()), posti.end());
  return ancorata::tutte_dove(nome_nel_titolo().intero(), ANCORATO, testo, ancorata::dai_posti(posti));
}

// ---- Pass 2: signatures.

// The marks that open an attribution line: "-- " and "- " with their space, the dashes U+2014 and
// U+2013 with or without one.
constexpr std::array<std::string_view, 4> SEGNI_DI_ATTRIBUZIONE{"-- ", "- ", "\u2014", "\u2013"};

// Whether the last non-blank line before the line feed `a_capo` ends a sentence or a quotation
// (".", "!", "?", a closing quote or parenthesis): what an attribution follows, unlike a list's
// heading ("Note:", "Partecipanti") or items.
bool frase_chiusa_prima(std::string_view testo, std::size_t a_capo) {
  std::string_view prima = unicode::senza_spazi_ai_bordi(testo.substr(0, a_capo));
  const std::size_t inizio = prima.find_last_of('\n');
  if (inizio != std::string_view::npos) prima = unicode::senza_spazi_ai_bordi(prima.substr(inizio + 1));
  if (prima.empty()) return false;
  return prima.ends_with('.') || prima.ends_with('!') || prima.ends_with('?') || prima.ends_with('"') ||
         prima.ends_with(')') || prima.ends_with("\u00BB") || prima.ends_with("\u201D");
}

// `span`, the last line that begins after the line feed `a_capo`, less an attribution mark at
// its start and the blanks after it; `span` itself when none stands there or nothing follows it.
// A "- " counts only after a closed sentence: under a list's heading or item it opens one more
// item.
Intervallo dopo_il_segno_di_attribuzione(std::string_view testo, Intervallo span, std::size_t a_capo) {
  const std::string_view riga = pezzo(testo, span);
  for (std::string_view segno : SEGNI_DI_ATTRIBUZIONE) {
    if (!riga.starts_with(segno)) continue;
    if (segno == "- " && !frase_chiusa_prima(testo, a_capo)) return span;
    std::size_t inizio = span.inizio + segno.size();
    while (inizio < span.fine && (testo[inizio] == ' ' || testo[inizio] == '\t')) ++inizio;
    return inizio < span.fine ? Intervallo{inizio, span.fine} : span;
  }
  return span;
}

// Whether the line that begins at `inizio` goes on with an attribution line: it opens with a blank
// and the line right before it opens, after blanks, with "--" (not a longer row of hyphens),
// U+2014 or U+2013, or goes on with one in turn. Such a line is the attribution's source, not a
// signature: "Stazione Centrale" under "-- Gli altoparlanti della Metropolitana,".
bool continua_un_attribuzione(std::string_view testo, std::size_t inizio) {
  while (inizio > 0 && inizio < testo.size() && (testo[inizio] == ' ' || testo[inizio] == '\t')) {
    const std::size_t a_capo = inizio - 1;
    const std::size_t prima = a_capo == 0 ? std::string_view::npos : testo.rfind('\n', a_capo - 1);
    const std::size_t inizio_prima = prima == std::string_view::npos ? 0 : prima + 1;
    const std::string_view riga = testo.substr(inizio_prima, a_capo - inizio_prima);
    const std::size_t aperta = riga.find_first_not_of(" \t");
    if (aperta == std::string_view::npos || riga[aperta] == '\r') return false;
    const std::string_view resto = riga.substr(aperta);
    if ((resto.starts_with("--") && !resto.starts_with("---")) || resto.starts_with("\u2014") ||
        resto.starts_with("\u2013"))
      return true;
    inizio = inizio_prima;
  }
  return false;
}

// Where the last sentence of `testo` begins: after its last line feed or its last ".", "!", "?"
// that is no initial's full stop on the last line ("-- H. G. Wells" is one line, not "Wells").
std::size_t fine_dell_ultima_frase(std::string_view testo) {
  const std::size_t fine_frase = testo.find_last_of("\n.!?");
  auto di_iniziale = [&](std::size_t punto) {
    const auto lettera = [](char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
    return testo[punto] == '.' && punto >= 1 && testo[punto - 1] >= 'A' && testo[punto - 1] <= 'Z' &&
           (punto == 1 || !lettera(testo[punto - 2]));
  };
  std::size_t prima = fine_frase;
  while (prima != std::string_view::npos && prima > 0 && di_iniziale(prima))
    prima = testo.find_last_of("\n.!?", prima - 1);
  return prima != std::string_view::npos && testo[prima] == '\n' ? prima : fine_frase;
}

// Appends `span` when it reads as a name and, if `controlla` is set, overlaps no earlier candidate.
Esito<void> candida_firma(std::string_view testo, Intervallo span, bool controlla,
                          std::vector<Intervallo>& candidati) {
  const Esito<bool> nome = sembra_un_nome_in_firma(pezzo(testo, span));
  if (!nome) return std::unexpected(nome.error());
  if (!*nome) return {};
  if (controlla && std::any_of(candidati.begin(), candidati.end(),
                               [&](Intervallo altro) { return sovrapposti(altro, span); })) {
    return {};
  }
  candidati.push_back(span);
  return {};
}

// The first words of the closing formulas, as they stand after the blanks that open the line of
// every match of CHIUSURA; of two that begin alike, the longer first.
constexpr std::array<std::string_view, 19> INIZI_DELLA_CHIUSURA{"cordialita",   "cordialit\xC3\xA0",
                                                                "cordialmente", "cordiali",
                                                                "distinti",     "saluti",
                                                                "un",           "a",
                                                                "grazie",       "in",
                                                                "best",         "kind",
                                                                "warm",         "regards",
                                                                "sincerely",    "yours",
                                                                "many",         "thank",
                                                                "cheers"};

// `prefiltro::tutte_filtrate(compilato<CHIUSURA>(), testo)`: after the blanks that open its line,
// every match has the first word of a formula, which white space or the end of the formula
// follows, so no ASCII letter, digit or "_".
Esito<std::vector<pattern::Match>> chiusure_del_testo(std::string_view testo) {
  static const ancorata::ParoleIniziali INIZI{INIZI_DELLA_CHIUSURA, false};
  static const Pattern ANCORATO = ancorata::ancora(CHIUSURA);
  return dagli_inizi_di_riga(
      compilato<CHIUSURA>(), ANCORATO, testo, [](std::string_view testo, std::size_t pos) {
        const std::size_t fine = INIZI.fine_della_parola(testo, pos);
        return fine != std::string_view::npos &&
               (fine == testo.size() || !ancorata::byte_di_parola(static_cast<unsigned char>(testo[fine])));
      });
}

}  // namespace

Esito<void> firme(std::string_view testo, Risultato& risultato) {
  std::vector<Intervallo> candidati;

  auto chiusure = chiusure_del_testo(testo);
  if (!chiusure) return std::unexpected(chiusure.error());
  CursoreRighe righe(testo);
  // riga_da, with the line feeds of the text.
  const auto riga_da_qui = [&](std::size_t inizio) {
    const std::size_t lf = righe.a_capo_da(inizio);
    return Intervallo{inizio, lf == std::string_view::npos ? testo.size() : lf};
  };
  for (const pattern::Match& m : *chiusure) {
    const std::size_t lf = righe.a_capo_da(m.end());
    if (lf == std::string_view::npos) continue;
    Intervallo riga = riga_da_qui(lf + 1);
    if (vuota(pezzo(testo, riga))) {
      if (riga.fine == testo.size()) continue;
      riga = riga_da_qui(riga.fine + 1);
      if (vuota(pezzo(testo, riga))) continue;
    }
    if (Esito<void> esito = candida_firma(testo, rifilato_per_firma(testo, riga), false, candidati); !esito) {
      return esito;
    }
  }

  for (const Pattern* p : {&compilato<NOME_PRIMA_DI_INDIRIZZO>(), &compilato<NOME_NEL_TITOLO>()}) {
    auto corrispondenze =
        p == &compilato<NOME_PRIMA_DI_INDIRIZZO>()
            ? nelle_righe_con(compilato<NOME_PRIMA_DI_INDIRIZZO>(), testo, '@', con_indirizzo_tra_parentesi)
            : nomi_nei_titoli(testo);
    if (!corrispondenze) return std::unexpected(corrispondenze.error());
    for (const pattern::Match& m : *corrispondenze) {
      const std::optional<Intervallo> nome = m.gruppo("n");
      if (!nome) continue;
      if (Esito<void> esito = candida_firma(testo, senza_spazi(testo, *nome), true, candidati); !esito)
        return esito;
    }
  }

  // The last sentence of the text; when it is the whole last line, after an attribution mark
  // ("-- Anna Neri", "— Anna Neri"), and not when the line goes on with an attribution line.
  const std::string_view fino_alla_fine = senza_spazi_in_coda(testo);
  const std::size_t fine_frase = fine_dell_ultima_frase(fino_alla_fine);
  if (fine_frase != std::string_view::npos &&
      !(testo[fine_frase] == '\n' && continua_un_attribuzione(testo, fine_frase + 1))) {
    Intervallo frase = rifilato_per_firma(testo, {fine_frase + 1, fino_alla_fine.size()});
    if (testo[fine_frase] == '\n') frase = dopo_il_segno_di_attribuzione(testo, frase, fine_frase);
    if (Esito<void> esito = candida_firma(testo, frase, true, candidati); !esito) return esito;
  }

  for (const Intervallo candidato : candidati) {
    risultato.aggiungi_se_libero(candidato, "nome_firma", ConfidenceLevel::Medium);
  }
  return {};
}

}  // namespace mirvessa::detection::rules::nome_introdotto
