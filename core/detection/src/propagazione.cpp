#include "detection/propagazione.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "parole.h"
#include "propagazione_ricerca.h"
#include "rules/intervalli.h"
#include "shared_types/pattern.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"
#include "span_di_ingresso.h"

namespace mirvessa::detection::propagazione {

namespace {

#include "propagazione_tabelle.inc"

// The particles, the abbreviated titles and the office words are the introduced-name
// recogniser's own tables, word for word.
namespace introdotto {
#include "rules/nome_introdotto_tabelle.inc"
}  // namespace introdotto
constexpr const auto& PARTICELLE = introdotto::PARTICELLE;
constexpr const auto& TITOLI_PUNTATI = introdotto::TITOLI;
constexpr const auto& PAROLE_UFFICIO = introdotto::PAROLE_DI_UFFICIO;

template <const auto& TABELLA>
bool in_tabella(std::string_view parola) {
  static const std::unordered_set<std::string_view> VOCI(std::begin(TABELLA), std::end(TABELLA));
  return VOCI.contains(parola);
}

const pattern::Pattern& testa_di_riga() {
  static const pattern::Pattern P = pattern::Pattern::fisso(TESTA_DI_RIGA);
  return P;
}

// The character that ends at `pos` (none at the start of the text).
std::optional<char32_t> carattere_prima(std::string_view testo, std::size_t pos) {
  if (pos == 0) return std::nullopt;
  return utf8::decodifica(testo, utf8::arretra(testo, pos));
}

std::optional<char32_t> carattere_a(std::string_view testo, std::size_t pos) {
  if (pos >= testo.size()) return std::nullopt;
  return utf8::decodifica(testo, pos);
}

bool alfanumerico(std::optional<char32_t> c) {
  return c && (unicode::alfabetico(*c) || unicode::numerico(*c));
}

bool apostrofo_o_trattino(char32_t c) {
  return c == U'\'' || c == U'-' || c == U'\u2019';
}

// Calls `visita(c)` for each character; stops early when it returns false.
template <typename Visita>
bool ogni_carattere(std::string_view testo, Visita&& visita) {
  for (std::size_t pos = 0; pos < testo.size();) {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
    if (!visita(c)) return false;
    pos += lunghezza;
  }
  return true;
}

std::size_t alfabetici(std::string_view testo) {
  std::size_t conteggio = 0;
  ogni_carattere(testo, [&conteggio](char32_t c) {
    if (unicode::alfabetico(c)) ++conteggio;
    return true;
  });
  return conteggio;
}

// Every alphabetic character is uppercase (vacuously true without letters).
bool senza_minuscole(std::string_view testo) {
  return ogni_carattere(testo, [](char32_t c) { return !unicode::alfabetico(c) || unicode::maiuscola(c); });
}

bool tutto_minuscolo(std::string_view testo) {
  // ASCII, the common case, is its own lower case when it has no capital: no copy to compare.
  if (std::ranges::all_of(testo, [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::ranges::none_of(testo, [](char c) { return c >= 'A' && c <= 'Z'; });
  return unicode::minuscolo(testo) == testo;
}

std::string capitalizzato(std::string_view parola) {
  if (parola.empty()) return {};
  const std::size_t primo = utf8::avanza(parola, 0);
  return unicode::maiuscolo(parola.substr(0, primo)) + unicode::minuscolo(parola.substr(primo));
}

// Where the apostrophe of an elided particle glued to a surname ends ("d'" of d'Annunzio, "Dell'"
// of Dell'Utri): a run of one to four letters and an apostrophe, followed by a letter. 0 for none.
std::size_t dopo_elisione(std::string_view parola) {
  std::size_t lettere = 0;
  for (std::size_t pos = 0; pos < parola.size();) {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(parola, pos, &lunghezza);
    pos += lunghezza;
    if (c == U'\'' || c == U'\u2019') {
      const bool segue_lettera = pos < parola.size() && unicode::alfabetico(utf8::decodifica(parola, pos));
      return lettere >= 1 && segue_lettera ? pos : 0;
    }
    if (!unicode::alfabetico(c) || ++lettere > 4) return 0;
  }
  return 0;
}

// The same word with its apostrophes the other way, straight for curly and curly for straight;
// nothing for a word without one.
std::optional<std::string> con_altro_apostrofo(std::string_view parola) {
  std::string altra;
  bool cambiata = false;
  for (std::size_t pos = 0; pos < parola.size();) {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(parola, pos, &lunghezza);
    if (c == U'\'' || c == U'\u2019') {
      utf8::aggiungi(altra, c == U'\'' ? U'\u2019' : U'\'');
      cambiata = true;
    } else {
      altra.append(parola.substr(pos, lunghezza));
    }
    pos += lunghezza;
  }
  if (!cambiata) return std::nullopt;
  return altra;
}

bool parola_di_titolo(std::string_view parola) {
  const std::string minuscola = unicode::minuscolo(parola);
  if (in_tabella<TITOLI_PUNTATI>(minuscola)) return true;
  std::string_view senza_punti = minuscola;
  while (!senza_punti.empty() && senza_punti.back() == '.') senza_punti.remove_suffix(1);
  return in_tabella<TITOLI>(senza_punti);
}

constexpr std::u32string_view APERTURE = U"\"(\u201C\u00AB";
constexpr std::u32string_view CHIUSURE = U"!\"),:;?\u201D\u00BB";

std::string_view senza_punteggiatura(std::string_view parola) {
  while (!parola.empty()) {
    std::size_t lunghezza = 0;
    if (APERTURE.find(utf8::decodifica(parola, 0, &lunghezza)) == std::u32string_view::npos) break;
    parola.remove_prefix(lunghezza);
  }
  while (!parola.empty()) {
    const std::size_t ultimo = utf8::arretra(parola, parola.size());
    if (CHIUSURE.find(utf8::decodifica(parola, ultimo)) == std::u32string_view::npos) break;
    parola.remove_suffix(parola.size() - ultimo);
  }
  return parola;
}

bool e_persona(EntityCategory categoria) {
  return categoria == EntityCategory::Nome || categoria == EntityCategory::Cognome ||
         categoria == EntityCategory::NomeCompleto;
}

std::string unite(const Pezzo& pezzo) {
  std::string risultato;
  for (const std::string& parola : pezzo.parole) risultato += parola;
  return risultato;
}

bool ambiguo(const Pezzo& pezzo) {
  return ambiguo_per_elenco(pezzo.parole);
}

// The forms of one name, in the order they are made.
std::vector<Forma> forme_di(const std::vector<Pezzo>& pezzi, DetectionSource sorgente,
                            EntityCategory categoria) {
  std::vector<Forma> forme;
  const auto aggiungi = [&](std::vector<std::string> parole, bool ambigua, bool singolo, bool minuscolo,
                            Separatore separatore) {
    forme.push_back({std::move(parole), ambigua, singolo, minuscolo, separatore, sorgente, categoria});
  };
  const auto parole_dei = [&pezzi](std::initializer_list<std::size_t> indici) {
    std::vector<std::string> parole;
    for (const std::size_t i : indici)
      parole.insert(parole.end(), pezzi[i].parole.begin(), pezzi[i].parole.end());
    return parole;
  };
  const std::size_t n = pezzi.size();
  if (n >= 2) {
    const std::size_t ultimo = n - 1;
    const bool tutti_ambigui = std::ranges::all_of(pezzi, ambiguo);
    std::vector<std::string> completo;
    std::vector<std::string> cognome_prima = pezzi[ultimo].parole;
    for (std::size_t i = 0; i < n; ++i) {
      completo.insert(completo.end(), pezzi[i].parole.begin(), pezzi[i].parole.end());
      if (i < ultimo)
        cognome_prima.insert(cognome_prima.end(), pezzi[i].parole.begin(), pezzi[i].parole.end());
    }
    aggiungi(std::move(completo), false, false, !tutti_ambigui, Separatore::Spazio);
    aggiungi(std::move(cognome_prima), tutti_ambigui, false, !tutti_ambigui, Separatore::Spazio);
    if (n >= 3) {
      const bool estremi_ambigui = ambiguo(pezzi[0]) && ambiguo(pezzi[ultimo]);
      aggiungi(parole_dei({0, ultimo}), estremi_ambigui, false, !estremi_ambigui, Separatore::Spazio);
      aggiungi(parole_dei({ultimo, 0}), estremi_ambigui, false, !estremi_ambigui, Separatore::Spazio);
    }
    const std::string primo = unite(pezzi[0]);
    const std::string cognome = unite(pezzi[ultimo]);
    for (const Separatore separatore : {Separatore::Punto, Separatore::TrattinoBasso}) {
      aggiungi({primo, cognome}, false, false, true, separatore);
      aggiungi({cognome, primo}, false, false, true, separatore);
    }
  }
  for (const Pezzo& pezzo : pezzi) aggiungi(pezzo.parole, ambiguo(pezzo), true, true, Separatore::Spazio);
  // A text writes the apostrophe of D'Annunzio straight or curly, whichever the name found used.
  const std::size_t fatte = forme.size();
  for (std::size_t i = 0; i < fatte; ++i) {
    Forma gemella = forme[i];
    bool cambiata = false;
    for (std::string& parola : gemella.parole) {
      if (auto altra = con_altro_apostrofo(parola)) {
        parola = std::move(*altra);
        cambiata = true;
      }
    }
    if (cambiata) forme.push_back(std::move(gemella));
  }
  return forme;
}

std::string chiave_di(const Forma& forma) {
  std::string parole;
  for (const std::string& parola : forma.parole) {
    if (!parole.empty()) parole += ' ';
    parole += parola;
  }
  return fmt::format("{}|{}", nome_separatore(forma.separatore), unicode::minuscolo(parole));
}

std::size_t peso(const Forma& forma) {
  std::size_t byte = 0;
  for (const std::string& parola : forma.parole) byte += parola.size();
  return byte + forma.parole.size();
}

// The parts of an occurrence, split as its separator says.
std::vector<std::string_view> parti_di(std::string_view occorrenza, Separatore separatore) {
  if (separatore == Separatore::Spazio) return parole(occorrenza);
  const char divisore = separatore == Separatore::Punto ? '.' : '_';
  std::vector<std::string_view> parti;
  std::size_t inizio = 0;
  for (std::size_t pos = occorrenza.find(divisore); pos != std::string_view::npos;
       pos = occorrenza.find(divisore, inizio)) {
    parti.push_back(occorrenza.substr(inizio, pos - inizio));
    inizio = pos + 1;
  }
  parti.push_back(occorrenza.substr(inizio));
  return parti;
}

bool uguale_ignorando_ascii(std::string_view a, std::string_view b) {
  const auto basso = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() && std::ranges::equal(a, b, {}, basso, basso);
}

// d'Annunzio for D'Annunzio, DELL'Utri for Dell'Utri: a glued particle is written in any case, as
// a particle standing alone is; the surname after it follows the case rules.
bool particella_elisa_accettata(std::string_view parola, std::string_view parte) {
  const std::size_t taglio = dopo_elisione(parola);
  if (taglio == 0 || parte.size() < taglio ||
      !uguale_ignorando_ascii(parte.substr(0, taglio), parola.substr(0, taglio)))
    return false;
  const std::string_view cognome = parola.substr(taglio);
  const std::string_view resto = parte.substr(taglio);
  return resto == cognome || resto == unicode::maiuscolo(cognome) || resto == capitalizzato(cognome);
}

// A word of a form in the cases an occurrence may write it, made once for all its occurrences.
struct ParolaNeiCasi {
  std::string maiuscola;
  std::string capitalizzata;
  bool particella = false;
};

std::vector<ParolaNeiCasi> nei_casi(const Forma& forma) {
  std::vector<ParolaNeiCasi> parole;
  parole.reserve(forma.parole.size());
  for (const std::string& parola : forma.parole) {
    parole.push_back({unicode::maiuscolo(parola), capitalizzato(parola),
                      in_tabella<PARTICELLE>(unicode::minuscolo(parola))});
  }
  return parole;
}

// `parti`: the occurrence split as the form's separator says, one part per word of the form.
bool caso_accettato(const Forma& forma, std::span<const ParolaNeiCasi> casi,
                    std::span<const std::string_view> parti, std::string_view occorrenza) {
  if (forma.minuscolo_ammesso && tutto_minuscolo(occorrenza)) return true;
  for (std::size_t i = 0; i < parti.size(); ++i) {
    const std::string& parola = forma.parole[i];
    const std::string_view parte = parti[i];
    const bool va = parte == parola || parte == casi[i].maiuscola || parte == casi[i].capitalizzata ||
                    (casi[i].particella && uguale_ignorando_ascii(parte, parola)) ||
                    particella_elisa_accettata(parola, parte);
    if (!va) return false;
  }
  return true;
}

bool spazio_o_tab(char c) {
  return c == ' ' || c == '\t';
}

std::string_view senza_spazi_finali(std::string_view testo) {
  while (!testo.empty() && spazio_o_tab(testo.back())) testo.remove_suffix(1);
  return testo;
}

// Where the lines of a text end and where its cells may be parted, found once for the context
// rules of many occurrences. The line of an occurrence runs from the last line feed before it to
// the first carriage return or line feed at or after its end.
class Righe {
 public:
  explicit Righe(std::string_view testo) : lunghezza_(testo.size()) {
    const auto posizioni = [testo](char cercato) {
      std::vector<std::size_t> trovate;
      for (std::size_t pos = testo.find(cercato); pos != std::string_view::npos;
           pos = testo.find(cercato, pos + 1))
        trovate.push_back(pos);
      return trovate;
    };
    a_capo_ = posizioni('\n');
    const std::vector<std::size_t> ritorni = posizioni('\r');
    std::ranges::merge(a_capo_, ritorni, std::back_inserter(fine_));
    const std::vector<std::size_t> tab = posizioni('\t');
    std::ranges::merge(tab, posizioni('|'), std::back_inserter(separatori_));
  }

  // After the last line feed before `pos`, or 0.
  std::size_t inizio(std::size_t pos) const {
    const auto dopo = std::ranges::lower_bound(a_capo_, pos);
    return dopo == a_capo_.begin() ? 0 : *std::prev(dopo) + 1;
  }
  // The first carriage return or line feed at or after `pos`, or the end of the text.
  std::size_t fine(std::size_t pos) const {
    const auto dopo = std::ranges::lower_bound(fine_, pos);
    return dopo == fine_.end() ? lunghezza_ : *dopo;
  }
  // A tab or "|" in [da, a).
  bool con_separatori(std::size_t da, std::size_t a) const {
    const auto primo = std::ranges::lower_bound(separatori_, da);
    return primo != separatori_.end() && *primo < a;
  }

 private:
  std::size_t lunghezza_;
  std::vector<std::size_t> a_capo_;
  std::vector<std::size_t> fine_;
  std::vector<std::size_t> separatori_;
};

// The word before an occurrence: the end of its prefix, without trailing blanks, after the last
// space, tab, "(", double quote or «.
std::string_view parola_prima(std::string_view prefisso_pulito) {
  const std::size_t taglio = prefisso_pulito.find_last_of(" \t(\"");
  std::string_view parola =
      taglio == std::string_view::npos ? prefisso_pulito : prefisso_pulito.substr(taglio + 1);
  // «, two bytes, cuts as well.
  if (const std::size_t virgolette = parola.rfind("\u00AB"); virgolette != std::string_view::npos)
    parola.remove_prefix(virgolette + std::string_view("\u00AB").size());
  return parola;
}

// The context rules of an occurrence [inizio, fine) of an ambiguous form.
bool contesto_di_nome(std::string_view testo, const Righe& righe, std::size_t inizio, std::size_t fine) {
  const std::size_t inizio_riga = righe.inizio(inizio);
  const std::size_t fine_riga = righe.fine(fine);
  const std::string_view prefisso = testo.substr(inizio_riga, inizio - inizio_riga);
  const std::string_view resto = testo.substr(fine, fine_riga - fine);

  const std::string_view prefisso_pulito = senza_spazi_finali(prefisso);
  const std::size_t dopo_spazi = resto.find_first_not_of(" \t");
  // The first character after the blanks, when the line goes on.
  const bool ha_seguente = dopo_spazi != std::string_view::npos;
  const char seguente = ha_seguente ? resto[dopo_spazi] : ' ';
  const bool dopo_spazio = !prefisso.empty() && spazio_o_tab(prefisso.back());
  // Read only after a blank, where the title and greeting rules look at it: each word is then
  // read for one occurrence at most, so a long line costs its length once.
  const std::string_view precedente = dopo_spazio ? parola_prima(prefisso_pulito) : std::string_view();

  if (dopo_spazio && parola_di_titolo(precedente)) return true;

  const auto testa = testa_di_riga().trova(prefisso);
  if (testa && *testa && (!ha_seguente || seguente == ':' || seguente == ',')) return true;

  const bool riga_a_celle = righe.con_separatori(inizio_riga, fine_riga);
  const std::size_t prima_non_spazio = prefisso.find_last_not_of(' ');
  const bool apre_cella =
      (prefisso_pulito.empty() && riga_a_celle) ||
      (prima_non_spazio != std::string_view::npos &&
       std::string_view("|\t;").find(prefisso[prima_non_spazio]) != std::string_view::npos);
  const std::size_t dopo_non_spazio = resto.find_first_not_of(' ');
  const bool chiude_cella =
      (dopo_non_spazio != std::string_view::npos &&
       std::string_view("\t;|").find(resto[dopo_non_spazio]) != std::string_view::npos) ||
      (dopo_spazi == std::string_view::npos && riga_a_celle);
  if (apre_cella && chiude_cella) return true;

  if (dopo_spazio) {
    std::string saluto = unicode::minuscolo(precedente);
    while (!saluto.empty() && saluto.back() == ',') saluto.pop_back();
    if (in_tabella<SALUTI_INIZIALI>(saluto) &&
        (!ha_seguente || std::string_view("!,.:;?").find(seguente) != std::string_view::npos))
      return true;
  }
  return false;
}

// An occurrence [inizio, fine) that stands as a word of its own: no letter or digit on either
// side, not the second half of a hyphenated name, not followed by an apostrophe or hyphen and a
// letter.
bool a_confine(std::string_view testo, std::size_t inizio, std::size_t fine) {
  const std::optional<char32_t> prima = carattere_prima(testo, inizio);
  const std::optional<char32_t> dopo = carattere_a(testo, fine);
  if (alfanumerico(prima) || alfanumerico(dopo)) return false;
  if (prima == U'-') {
    const std::optional<char32_t> ancora_prima = carattere_prima(testo, utf8::arretra(testo, inizio));
    if (ancora_prima && unicode::alfabetico(*ancora_prima)) return false;
  }
  if (dopo && apostrofo_o_trattino(*dopo)) {
    const std::optional<char32_t> oltre = carattere_a(testo, utf8::avanza(testo, fine));
    if (oltre && unicode::alfabetico(*oltre)) return false;
  }
  return true;
}

std::vector<Forma> forme_dei_pezzi(std::span<const std::span<const DetectedEntity>> pezzi) {
  std::vector<Forma> forme;
  std::unordered_set<std::string> chiavi;
  for (const std::span<const DetectedEntity> pezzo : pezzi) {
    for (const DetectedEntity& e : pezzo) {
      if (!e_persona(e.category)) continue;
      for (Forma& forma : forme_di(pezzi_del_nome(e.original_value), e.source, e.category)) {
        if (chiavi.insert(chiave_di(forma)).second) forme.push_back(std::move(forma));
      }
    }
  }
  std::ranges::stable_sort(forme, std::greater<>{}, peso);
  return forme;
}

// A new finding before it is made: its span, its form, and its number in the order of finding.
struct Propagata {
  std::size_t inizio = 0;
  std::size_t fine = 0;
  std::size_t numero = 0;
  std::size_t indice_forma = 0;
};

}  // namespace

std::string_view nome_separatore(Separatore separatore) {
  switch (separatore) {
    case Separatore::Spazio:
      return "Spazio";
    case Separatore::Punto:
      return "Punto";
    case Separatore::TrattinoBasso:
      return "TrattinoBasso";
  }
  return "";
}

bool pezzo_propagabile(std::span<const std::string> parole, bool nome_in_maiuscolo) {
  if (parole.empty()) return false;
  std::size_t lettere = 0;
  for (const std::string& parola : parole) lettere += alfabetici(parola);
  if (lettere < 3) return false;
  const std::string& principale = parole.back();
  if (principale.empty() || alfabetici(principale) < 2) return false;
  for (const std::string& parola : parole) {
    if (!ogni_carattere(parola, [](char32_t c) { return unicode::alfabetico(c) || apostrofo_o_trattino(c); }))
      return false;
  }
  // A surname glued to a lowercase elided particle (d'Annunzio) is read by the surname's initial,
  // and what follows the particle must itself be no common word (l'Ufficio is none).
  std::string_view cognome = principale;
  if (!unicode::maiuscola(utf8::decodifica(principale, 0))) {
    const std::size_t taglio = dopo_elisione(principale);
    if (taglio == 0 || !unicode::maiuscola(utf8::decodifica(principale, taglio))) return false;
    cognome = std::string_view(principale).substr(taglio);
  }
  if (senza_minuscole(principale) && !nome_in_maiuscolo) return false;
  const auto comune = [](std::string_view parola) {
    const std::string minuscola = unicode::minuscolo(parola);
    return in_tabella<PAROLE_COMUNI>(minuscola) || in_tabella<PAROLE_UFFICIO>(minuscola) ||
           in_tabella<SALUTI_E_AZIENDE>(minuscola) || in_tabella<TITOLI>(minuscola);
  };
  return !comune(principale) && !comune(cognome);
}

bool ambiguo_per_elenco(std::span<const std::string> parole) {
  if (!in_tabella<AMBIGUI>(parole.empty() ? std::string() : unicode::minuscolo(parole.back()))) return false;
  if (parole.size() < 2) return true;
  return in_tabella<ARTICOLI>(unicode::minuscolo(parole.front()));
}

std::vector<Pezzo> pezzi_del_nome(std::string_view nome) {
  std::vector<Pezzo> pezzi;
  std::vector<std::string> particelle;
  for (std::string_view parola : parole(nome)) {
    parola = senza_punteggiatura(parola);
    if (pezzi.empty() && particelle.empty() && parola_di_titolo(parola)) continue;
    while (!parola.empty() && parola.back() == '.') parola.remove_suffix(1);
    if (parola.empty()) continue;
    if (in_tabella<PARTICELLE>(unicode::minuscolo(parola))) {
      particelle.emplace_back(parola);
      continue;
    }
    Pezzo pezzo{std::move(particelle)};
    pezzo.parole.emplace_back(parola);
    particelle.clear();
    pezzi.push_back(std::move(pezzo));
  }
  const bool in_maiuscolo = alfabetici(nome) > 0 && senza_minuscole(nome);
  // A surname first in capitals, as lists write it ("ROSSI Mario", "DE LUCA Anna"): its one or two
  // pieces go last, where a surname stands, and propagate as a name in capitals does.
  std::size_t maiuscoli = 0;
  while (maiuscoli < pezzi.size() && std::ranges::all_of(pezzi[maiuscoli].parole, senza_minuscole)) ++maiuscoli;
  const bool cognome_in_testa = maiuscoli > 0 && maiuscoli <= 2 && maiuscoli < pezzi.size() &&
                                std::ranges::none_of(pezzi.begin() + static_cast<std::ptrdiff_t>(maiuscoli),
                                                     pezzi.end(), [](const Pezzo& pezzo) {
                                                       return std::ranges::all_of(pezzo.parole, senza_minuscole);
                                                     });
  if (cognome_in_testa) std::ranges::rotate(pezzi, pezzi.begin() + static_cast<std::ptrdiff_t>(maiuscoli));
  const std::size_t primo_cognome = cognome_in_testa ? pezzi.size() - maiuscoli : pezzi.size();
  std::vector<Pezzo> tenuti;
  for (std::size_t i = 0; i < pezzi.size(); ++i)
    if (pezzo_propagabile(pezzi[i].parole, in_maiuscolo || i >= primo_cognome)) tenuti.push_back(std::move(pezzi[i]));
  return tenuti;
}

std::vector<Forma> forme_dei_nomi(std::span<const DetectedEntity> entita) {
  return forme_dei_pezzi(std::span<const std::span<const DetectedEntity>>(&entita, 1));
}

std::vector<DetectedEntity> propaga_nomi(std::string_view testo, std::span<const DetectedEntity> entita) {
  std::vector<DetectedEntity> nuove;
  propaga_nomi(testo, std::span<const std::span<const DetectedEntity>>(&entita, 1),
               [&nuove](DetectedEntity&& nuova) { nuove.push_back(std::move(nuova)); });
  return nuove;
}

void propaga_nomi(std::string_view testo, std::span<const std::span<const DetectedEntity>> pezzi,
                  const std::function<void(DetectedEntity&&)>& accogli) {
  const std::vector<Forma> forme = forme_dei_pezzi(pezzi);
  if (forme.empty()) return;
  std::vector<Propagata> nuove;
  {
    const SpanDiIngresso ingresso(pezzi);
    // Every occurrence lies in the text: one bit per byte holds the taken spans without a node each.
    rules::OccupatiPerByte prese(testo.size());

    const std::vector<std::vector<Occorrenza>> per_forma = occorrenze_delle_forme(
        testo, forme,
        [testo](std::size_t inizio, std::size_t fine) { return a_confine(testo, inizio, fine); });
    std::optional<Righe> righe;

    for (std::size_t indice_forma = 0; indice_forma < forme.size(); ++indice_forma) {
      const Forma& forma = forme[indice_forma];
      const std::vector<Occorrenza>& occorrenze = per_forma[indice_forma];
      const bool serve_contesto =
          forma.ambigua || (forma.pezzo_singolo && std::ranges::any_of(occorrenze, [&](const Occorrenza& o) {
                              const std::string_view valore = testo.substr(o.inizio, o.fine - o.inizio);
                              return alfabetici(valore) > 0 && tutto_minuscolo(valore) &&
                                     !ingresso.sovrappone(o.inizio, o.fine);
                            }));

      const std::vector<ParolaNeiCasi> casi =
          occorrenze.empty() ? std::vector<ParolaNeiCasi>() : nei_casi(forma);
      for (const auto& [inizio, fine] : occorrenze) {
        const std::string_view valore = testo.substr(inizio, fine - inizio);
        const std::vector<std::string_view> parti = parti_di(valore, forma.separatore);
        if (parti.size() != forma.parole.size()) continue;
        if (!caso_accettato(forma, casi, parti, valore)) continue;
        if (serve_contesto) {
          if (!righe) righe.emplace(testo);
          if (!contesto_di_nome(testo, *righe, inizio, fine)) continue;
        }
        if (ingresso.sovrappone(inizio, fine) || prese.sovrappone(inizio, fine)) continue;
        prese.aggiungi(inizio, fine);
        nuove.push_back(
            {.inizio = inizio, .fine = fine, .numero = nuove.size(), .indice_forma = indice_forma});
      }
    }
  }
  // By start; the numbers are unique and rise in the order of finding, so this is the stable
  // order by start without a stable sort's buffer.
  std::ranges::sort(nuove, {}, [](const Propagata& p) { return std::pair(p.inizio, p.numero); });
  for (const Propagata& propagata : nuove) {
    const Forma& forma = forme[propagata.indice_forma];
    DetectedEntity nuova;
    nuova.id = fmt::format("propagato_{}", propagata.numero);
    nuova.category = forma.categoria;
    nuova.original_value = std::string(testo.substr(propagata.inizio, propagata.fine - propagata.inizio));
    nuova.start = propagata.inizio;
    nuova.end = propagata.fine;
    nuova.source = forma.sorgente;
    nuova.confidence = ConfidenceLevel::Medium;
    nuova.deterministically_validated = false;
    nuova.review_status = ReviewStatus::Pending;
    accogli(std::move(nuova));
  }
}

}  // namespace mirvessa::detection::propagazione
