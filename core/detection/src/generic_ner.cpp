/*
 * Turns the spans of a named-entity recogniser into detected entities, keeping those that look
 * like a real name, place or organisation. Each span is dropped at the first test it fails: label
 * and offsets, line breaks and isolated dashes, word count, words of document structure, and last
 * the look of a code. Person names pass two more steps in between: the whole span must have the
 * shape of a name, then it is cut at the first character a name cannot hold. The cut decides both
 * the value and the end offset of the entity. Nothing is kept between calls except the word set,
 * built on first use.
 */
#include "detection/generic_ner.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_set>
#include <vector>

#include "oratore_di_verbale.h"
#include "parole.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection {
namespace {

// Looked up in lower case with everything but letters and digits removed, so an entry with a
// capital or punctuation would never match.
constexpr std::string_view PAROLE[] = {
#include "parole_di_struttura.inc"
};

constexpr std::size_t MASSIMO_PAROLE = 8;

struct Etichetta {
  std::string_view label;
  EntityCategory categoria;
};
constexpr Etichetta ETICHETTE[] = {
    {"PER", EntityCategory::NomeCompleto},
    {"LOC", EntityCategory::Citta},
    {"ORG", EntityCategory::Azienda},
};

// The set holds views into the static array, which outlives it; the language makes its first
// construction safe across threads.
const std::unordered_set<std::string_view>& insieme_di_struttura() {
  static const std::unordered_set<std::string_view> insieme(std::begin(PAROLE), std::end(PAROLE));
  return insieme;
}

template <typename Predicato>
bool contiene_carattere(std::string_view testo, Predicato&& predicato) {
  for (std::size_t pos = 0; pos < testo.size();) {
    std::size_t lunghezza = 0;
    if (predicato(utf8::decodifica(testo, pos, &lunghezza))) return true;
    pos += lunghezza;
  }
  return false;
}

// Characters without case do not count against it: "O'BRIEN" passes, while "123" has no capital
// and fails.
bool tutta_maiuscola(std::string_view parola) {
  return contiene_carattere(parola, unicode::maiuscola) && !contiene_carattere(parola, unicode::minuscola);
}

// The spaces on both sides matter: "Rossi-Bianchi" is one name and passes, "Rossi - Bianchi" is
// two pieces joined.
bool ha_trattino_isolato(std::string_view testo) {
  return testo.find(" - ") != std::string_view::npos || testo.find(" \u2013 ") != std::string_view::npos ||
         testo.find(" \u2014 ") != std::string_view::npos;
}

// A digit is required, then either a joining sign or no lower case at all: "AB12" and "Lotto-7"
// are codes, "Via Roma 12" is not.
bool sembra_un_codice(std::string_view valore) {
  const bool cifra = valore.find_first_of("0123456789") != std::string_view::npos;
  if (!cifra) return false;
  return valore.find_first_of("_-/") != std::string_view::npos ||
         !contiene_carattere(valore, unicode::minuscola);
}

}  // namespace

const std::span<const std::string_view> PAROLE_DI_STRUTTURA{PAROLE};

// Accepts numerals up to 39, in one case throughout, and refuses single letters, which would be
// initials. "XVII" loses its x, then its v, and the "ii" left is at most three i's; "XXXX" leaves
// an "x" and fails.
bool numero_romano(std::string_view parola) {
  if (parola.size() < 2) return false;
  const bool maiuscolo = parola[0] >= 'A' && parola[0] <= 'Z';
  std::string minuscola(parola);
  for (char& c : minuscola) {
    if (maiuscolo != (c >= 'A' && c <= 'Z')) return false;
    if (maiuscolo) c = static_cast<char>(c - 'A' + 'a');
  }
  std::string_view resto = minuscola;
  std::size_t x = 0;
  while (x < resto.size() && x < 3 && resto[x] == 'x') ++x;
  resto.remove_prefix(x);
  if (resto == "ix" || resto == "iv") return true;
  if (resto.starts_with('v')) resto.remove_prefix(1);
  return resto.size() <= 3 && resto.find_first_not_of('i') == std::string_view::npos;
}

TaglioNome taglia_al_nome(std::string_view testo) {
  std::vector<char32_t> caratteri;
  // The byte offset just past each character, so that a cut counted in characters becomes a length
  // in bytes that never splits one.
  std::vector<std::size_t> fini;
  for (std::size_t pos = 0; pos < testo.size();) {
    std::size_t lunghezza = 0;
    caratteri.push_back(utf8::decodifica(testo, pos, &lunghezza));
    pos += lunghezza;
    fini.push_back(pos);
  }
  // An index past the end answers no, so the tests below can look ahead freely; looking back needs
  // its own guard, as with `i < 2`.
  auto lettera_in = [&](std::size_t indice) {
    return indice < caratteri.size() && unicode::lettera(caratteri[indice]);
  };

  std::size_t accettati = 0;
  if (!caratteri.empty() && (unicode::lettera(caratteri[0]) || caratteri[0] == U' ')) {
    accettati = 1;
    for (std::size_t i = 1; i < caratteri.size(); ++i) {
      const char32_t c = caratteri[i];
      bool accettato = false;
      if (unicode::lettera(c) || c == U' ') {
        accettato = true;
      } else if (c == U'-' || c == U'\'' || c == U'\u2019') {
        accettato = lettera_in(i - 1) && lettera_in(i + 1);
        // An accent written as an apostrophe stays inside a name: "Andre' Gide", "de' Medici".
        if (c != U'-' && !accettato)
          accettato =
              lettera_in(i - 1) && i + 2 < caratteri.size() && caratteri[i + 1] == U' ' && lettera_in(i + 2);
      } else if (c == U'.') {
        // After an initial, or inside a short title's word ("Dott.ssa", "Sig.ra").
        accettato = lettera_in(i - 1) && (i < 2 || !lettera_in(i - 2) || lettera_in(i + 1));
      }
      if (!accettato) break;
      accettati = i + 1;
    }
  }
  // A full stop accepted after a last initial is taken off again: "Simone C." gives "Simone C", 8
  // bytes.
  while (accettati > 0) {
    const char32_t ultimo = caratteri[accettati - 1];
    if (ultimo != U' ' && ultimo != U'\'' && ultimo != U'-' && ultimo != U'.') break;
    --accettati;
  }
  const std::size_t lunghezza = accettati == 0 ? 0 : fini[accettati - 1];
  const std::string_view prefisso = testo.substr(0, lunghezza);

  std::size_t parole_lunghe = 0;
  for (std::string_view parola : parole(prefisso)) {
    if (parola.size() >= 2) ++parole_lunghe;
  }
  // A single word in capitals is not enough by itself: "ROSSI" fails, "Rossi" and "MARIO ROSSI"
  // pass. The minimum of 3 is in bytes, not characters.
  const bool accettabile = lunghezza >= 3 && contiene_carattere(prefisso, unicode::lettera) &&
                           (contiene_carattere(prefisso, unicode::minuscola) || parole_lunghe >= 2);
  return {accettabile, lunghezza};
}

// An initial or a run of them: capital letters, each followed by a full stop ("L.", "G.B.").
bool iniziali(std::string_view parola) {
  std::size_t lettere = 0;
  for (std::size_t pos = 0; pos < parola.size();) {
    std::size_t lunghezza = 0;
    if (!unicode::maiuscola(utf8::decodifica(parola, pos, &lunghezza))) return false;
    pos += lunghezza;
    if (pos >= parola.size() || parola[pos] != '.') return false;
    ++pos;
    ++lettere;
  }
  // An empty word never enters the loop, so only the count refuses it.
  return lettere > 0;
}

namespace {

// Lists and records write the surname first and in capitals: one or two words in capitals, the
// last of three letters or more, then only written words ("FERRARI Lucia", "DE LUCA Anna Maria",
// "MARTINI Dott.ssa Morena"). Shorter capitals alone before a name are an acronym's ("AC Milan").
bool cognome_in_testa(const std::vector<std::string_view>& lista) {
  std::size_t maiuscole = 0;
  while (maiuscole < lista.size() && !contiene_carattere(lista[maiuscole], unicode::minuscola)) {
    // A word with neither capitals nor lower case, such as a number, ends the attempt.
    if (!tutta_maiuscola(lista[maiuscole])) return false;
    ++maiuscole;
  }
  // The test for zero comes first because the last one reads the word at `maiuscole - 1`.
  if (maiuscole == 0 || maiuscole > 2 || maiuscole == lista.size() ||
      utf8::conta_caratteri(lista[maiuscole - 1]) < 3)
    return false;
  return std::all_of(lista.begin() + static_cast<std::ptrdiff_t>(maiuscole), lista.end(),
                     [](std::string_view parola) { return contiene_carattere(parola, unicode::minuscola); });
}

}  // namespace

bool e_una_forma_di_nome(std::string_view testo) {
  std::vector<std::string_view> lista = parole(testo);
  // Initials go with a name in capitals as with a written one ("L. Ferrari", "M. ROSSI"); alone
  // they are none. A single capital after a written name is an initial whose full stop the span
  // leaves out ("Simone C.").
  const bool scritta = std::ranges::any_of(
      lista, [](std::string_view parola) { return contiene_carattere(parola, unicode::minuscola); });
  // Words are told apart by their address in the text, not by their content, so a numeral repeated
  // earlier is not taken for the last word. The addresses are read before the erasure shifts the
  // list.
  const char* prima_parola = lista.empty() ? nullptr : lista.front().data();
  const char* ultima_parola = lista.empty() ? nullptr : lista.back().data();
  std::erase_if(lista, [&](std::string_view parola) {
    return iniziali(parola) ||
           (scritta && parola.size() == 1 && unicode::maiuscola(static_cast<unsigned char>(parola[0]))) ||
           // A number that ends written names: a regnal one ("Gregorio XVII", "Arduino Tancredi
           // II") or a generation's ("Kelvin Throop III"); the recogniser keeps the latter out.
           (scritta && numero_romano(parola) && parola.data() == ultima_parola && parola.data() != prima_parola);
  });
  if (lista.empty()) return false;
  bool qualcuna_maiuscola = false;
  bool tutte_maiuscole = true;
  bool qualcuna_con_minuscole = false;
  for (std::string_view parola : lista) {
    const bool maiuscola = tutta_maiuscola(parola);
    qualcuna_maiuscola = qualcuna_maiuscola || maiuscola;
    tutte_maiuscole = tutte_maiuscole && maiuscola;
    qualcuna_con_minuscole = qualcuna_con_minuscole || contiene_carattere(parola, unicode::minuscola);
  }
  if (!qualcuna_maiuscola) return true;
  // With both kinds of word the order decides: "ROSSI Mario" passes, "Mario ROSSI" does not.
  if (qualcuna_con_minuscole) return cognome_in_testa(lista);
  // Up to three words in capitals can be a name; four or more read as a heading.
  return !(tutte_maiuscole && lista.size() > 3);
}

bool e_solo_struttura_del_documento(std::string_view testo) {
  const std::vector<std::string_view> lista = parole(testo);
  if (lista.empty()) return false;
  for (std::string_view parola : lista) {
    std::string ridotta;
    for (std::size_t pos = 0; pos < parola.size();) {
      std::size_t lunghezza = 0;
      if (unicode::lettera_o_cifra(utf8::decodifica(parola, pos, &lunghezza))) {
        ridotta.append(parola.substr(pos, lunghezza));
      }
      pos += lunghezza;
    }
    // A word of punctuation alone is not structure, and one unknown word is enough to keep the
    // whole text.
    if (ridotta.empty() || !insieme_di_struttura().contains(unicode::minuscolo(ridotta))) return false;
  }
  return true;
}

// `richiesta` must be the text the offsets refer to; when it is empty, the search for a speaker is
// skipped.
std::vector<DetectedEntity> converti_entita(std::span<const GenericNerEntity> entita, std::string_view richiesta) {
  std::vector<DetectedEntity> trovate;
  for (const GenericNerEntity& voce : entita) {
    const Etichetta* etichetta = nullptr;
    for (const Etichetta& candidata : ETICHETTE) {
      if (candidata.label == voce.label) etichetta = &candidata;
    }
    // Negative offsets must go before the casts below, which would turn them into huge positions.
    if (etichetta == nullptr || voce.start < 0 || voce.end < voce.start) continue;
    const std::string_view testo = voce.text;
    if (testo.find_first_of("\n\r") != std::string_view::npos || ha_trattino_isolato(testo)) continue;
    if (parole(testo).size() > MASSIMO_PAROLE || e_solo_struttura_del_documento(testo)) continue;

    std::string_view valore = testo;
    std::size_t fine = static_cast<std::size_t>(voce.end);
    if (etichetta->categoria == EntityCategory::NomeCompleto) {
      if (!e_una_forma_di_nome(testo)) continue;
      const TaglioNome taglio = taglia_al_nome(testo);
      // A name the cut refuses, such as a surname alone in capitals, is still kept whole if its
      // place in the text is that of a speaker.
      const bool oratore = !taglio.accettabile && !richiesta.empty() &&
                           oratore_di_verbale(richiesta, static_cast<std::size_t>(voce.start), fine);
      if (!taglio.accettabile && !oratore) continue;
      if (!oratore) {
        valore = testo.substr(0, taglio.lunghezza);
        // Start and end are byte offsets; the end moves with the cut so that the span covers
        // exactly the value.
        fine = static_cast<std::size_t>(voce.start) + taglio.lunghezza;
      }
    }
    // A cut name holds no digits, so this bears on places, organisations and speakers kept whole.
    if (sembra_un_codice(valore)) continue;

    DetectedEntity trovata;
    // The number counts the entities already kept, across categories, so ids are unique within one
    // call but start again from 0 in the next.
    trovata.id =
        "ner_" + std::string(placeholder_label(etichetta->categoria)) + "_" + std::to_string(trovate.size());
    trovata.category = etichetta->categoria;
    trovata.original_value = std::string(valore);
    trovata.start = static_cast<std::size_t>(voce.start);
    trovata.end = fine;
    trovata.source = DetectionSource::GenericNer;
    trovata.confidence = ConfidenceLevel::Medium;
    trovata.deterministically_validated = false;
    trovata.review_status = ReviewStatus::Pending;
    trovate.push_back(std::move(trovata));
  }
  return trovate;
}

}  // namespace mirvessa::detection
