#include "rules/dati_particolari.h"

#include <algorithm>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "detection/rules/categorie_art9.h"
#include "detection/rules/contesto.h"
#include "rules/prefiltro.h"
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

// One of the single patterns, compiled on first use.
template <const std::string_view& SORGENTE>
const pattern::Pattern& compilato() {
  static const pattern::Pattern P = pattern::Pattern::fisso(SORGENTE);
  return P;
}

template <const std::string_view& SORGENTE>
const prefiltro::Prefiltro& filtro() {
  static const prefiltro::Prefiltro F = prefiltro::Prefiltro::di(SORGENTE);
  return F;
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

// The text in full lower case with every white-space character as one space, and for every byte
// of it the start in the text of the character that produced it (one more entry: the length).
struct CopiaMinuscola {
  std::string testo;
  std::vector<std::size_t> inizi;
};

CopiaMinuscola copia_minuscola(std::string_view testo) {
  CopiaMinuscola copia;
  copia.testo.reserve(testo.size());
  copia.inizi.reserve(testo.size() + 1);
  for (std::size_t pos = 0; pos < testo.size();) {
    std::size_t lunghezza = 0;
    const char32_t c = utf8::decodifica(testo, pos, &lunghezza);
    const std::size_t prima = copia.testo.size();
    if (unicode::spazio(c)) {
      copia.testo.push_back(' ');
    } else if (c >= U'A' && c <= U'Z') {
      copia.testo.push_back(static_cast<char>(c - U'A' + U'a'));
    } else if (c < 0x80) {
      copia.testo.push_back(static_cast<char>(c));
    } else {
      copia.testo += unicode::minuscolo(testo.substr(pos, lunghezza));
    }
    copia.inizi.insert(copia.inizi.end(), copia.testo.size() - prima, pos);
    pos += lunghezza;
  }
  copia.inizi.push_back(testo.size());
  return copia;
}

bool confine_di_parola(std::string_view testo, std::size_t inizio, std::size_t fine) {
  if (inizio > 0 && unicode::lettera_o_cifra(utf8::decodifica(testo, utf8::arretra(testo, inizio)))) {
    return false;
  }
  return fine >= testo.size() || !unicode::lettera_o_cifra(utf8::decodifica(testo, fine));
}

void aggiungi_frase(std::vector<DetectedEntity>& lista, std::string_view testo, std::size_t pos,
                    EntityCategory categoria) {
  if (const std::optional<pattern::Intervallo> frase = frase_dopo(testo, pos)) {
    aggiungi(lista, *frase, testo, categoria);
  }
}

// Every match of `p`, or the span of its group `gruppo`, given to `aggiungi` with `categoria`;
// nothing to search when the text lacks the words `filtro` asks for.
Esito aggiungi_corrispondenze(std::vector<DetectedEntity>& lista, std::string_view testo,
                              const pattern::Pattern& p, const prefiltro::Prefiltro& filtro,
                              const prefiltro::IndiceParole& parole, EntityCategory categoria,
                              std::size_t gruppo = 0) {
  if (!filtro.puo_combaciare(parole)) return {};
  auto corrispondenze = p.tutte(testo);
  if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
  for (const pattern::Match& m : *corrispondenze) {
    if (const std::optional<pattern::Intervallo> span = m.gruppo(gruppo))
      aggiungi(lista, *span, testo, categoria);
  }
  return {};
}

}  // namespace

const std::vector<Etichettato>& etichettati() {
  static const std::vector<Etichettato> ETICHETTATI = [] {
    std::vector<Etichettato> righe;
    for (const RigaFissa& riga : RIGHE_FISSE) {
      righe.push_back(
          {compila_fisso(fmt::format(R"((?i)\b{}\s*[:=]?\s+)", riga.frammento), "etichetta valida"),
           riga.categoria});
    }
    const std::pair<contesto::ClasseTrigger, EntityCategory> classi[] = {
        {contesto::ClasseTrigger::Salute, EntityCategory::Patologia},
        {contesto::ClasseTrigger::Importo, EntityCategory::Importo},
    };
    for (const auto& [classe, categoria] : classi) {
      for (const std::string_view etichetta : contesto::etichette(classe)) {
        if (parola_di_salute(etichetta)) continue;
        auto compilato = pattern::Pattern::compila(
            fmt::format(R"((?i){}\s*[:=]?\s+)", contesto::per_espressione(etichetta)));
        if (compilato) righe.push_back({std::move(*compilato), categoria});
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
    for (const std::string_view sorgente : FORME_CLINICHE) {
      forme.push_back(compila_fisso(sorgente, "forma clinica valida"));
    }
    return forme;
  }();
  return FORME;
}

std::optional<pattern::Intervallo> frase_dopo(std::string_view testo, std::size_t pos) {
  return categorie_art9::frase_con_parole(testo, pos, {PAROLE_DI_ARRESTO, PAROLE_DI_UNIONE, false});
}

void aggiungi(std::vector<DetectedEntity>& lista, pattern::Intervallo span, std::string_view testo,
              EntityCategory categoria) {
  for (DetectedEntity& f : lista) {
    if (f.category != categoria || !sovrappone(f, span.inizio, span.fine)) continue;
    f.start = std::min(f.start, span.inizio);
    f.end = std::max(f.end, span.fine);
    f.original_value = std::string(testo.substr(f.start, f.end - f.start));
    return;
  }

  std::size_t inizio = span.inizio;
  std::size_t fine = span.fine;
  for (int passata = 0; passata < PASSATE_MASSIME && inizio < fine; ++passata) {
    bool cambiato = false;
    for (const DetectedEntity& f : lista) {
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
  if (std::any_of(lista.begin(), lista.end(),
                  [&](const DetectedEntity& f) { return sovrappone(f, inizio, fine); })) {
    return;
  }

  std::size_t lunghezza = 0;
  while (inizio < fine && da_rifilare(utf8::decodifica(testo, inizio, &lunghezza))) inizio += lunghezza;
  while (fine > inizio && da_rifilare(utf8::decodifica(testo, utf8::arretra(testo, fine)))) {
    fine = utf8::arretra(testo, fine);
  }
  if (categorie_art9::conta_alfanumerici(testo.substr(inizio, fine - inizio)) < ALFANUMERICI_MINIMI) return;

  DetectedEntity trovata = nuova_regola(testo, inizio, fine, "particolare", lista.size(), categoria,
                                        ConfidenceLevel::Medium, false);
  trovata.placeholder = std::nullopt;
  lista.push_back(std::move(trovata));
}

RisultatoRegola find_dati_particolari(std::string_view testo) {
  std::vector<DetectedEntity> lista;
  const std::shared_ptr<const prefiltro::IndiceParole> indice = prefiltro::indice_di(testo);
  const prefiltro::IndiceParole& parole = *indice;

  static const std::vector<prefiltro::Prefiltro> FILTRI_ETICHETTE = [] {
    std::vector<prefiltro::Prefiltro> filtri;
    for (const Etichettato& riga : etichettati()) {
      filtri.push_back(prefiltro::Prefiltro::di(riga.espressione.sorgente()));
    }
    return filtri;
  }();
  for (std::size_t indice = 0; indice < etichettati().size(); ++indice) {
    if (!FILTRI_ETICHETTE[indice].puo_combaciare(parole)) continue;
    const Etichettato& riga = etichettati()[indice];
    auto corrispondenze = riga.espressione.tutte(testo);
    if (!corrispondenze) return std::unexpected(std::move(corrispondenze.error()));
    for (const pattern::Match& m : *corrispondenze) aggiungi_frase(lista, testo, m.end(), riga.categoria);
  }

  const CopiaMinuscola copia = copia_minuscola(testo);
  for (const std::string_view parola : PAROLE_SALUTE) {
    // A word kept only where it stands alone starts a word of the text when it starts with a
    // letter or digit.
    const std::string_view inizio = prefiltro::inizio_alfanumerico(parola);
    if (!inizio.empty() && !parole.ha_parola_che_inizia(inizio)) continue;
    for (std::size_t trovata = copia.testo.find(parola); trovata != std::string::npos;
         trovata = copia.testo.find(parola, trovata + parola.size())) {
      if (!confine_di_parola(copia.testo, trovata, trovata + parola.size())) continue;
      aggiungi_frase(lista, testo, copia.inizi[trovata], EntityCategory::Patologia);
    }
  }

  if (Esito e = aggiungi_corrispondenze(lista, testo, compilato<IN_CURA_DA>(), filtro<IN_CURA_DA>(), parole,
                                        EntityCategory::Patologia);
      !e) {
    return std::unexpected(std::move(e.error()));
  }
  static const std::vector<prefiltro::Prefiltro> FILTRI_FORME = [] {
    std::vector<prefiltro::Prefiltro> filtri;
    for (const pattern::Pattern& forma : forme_cliniche())
      filtri.push_back(prefiltro::Prefiltro::di(forma.sorgente()));
    return filtri;
  }();
  for (std::size_t indice = 0; indice < forme_cliniche().size(); ++indice) {
    const pattern::Pattern& forma = forme_cliniche()[indice];
    if (Esito e = aggiungi_corrispondenze(lista, testo, forma, FILTRI_FORME[indice], parole,
                                          EntityCategory::Patologia);
        !e) {
      return std::unexpected(std::move(e.error()));
    }
  }
  if (Esito e = aggiungi_corrispondenze(lista, testo, compilato<MESE_DI_GRAVIDANZA>(),
                                        filtro<MESE_DI_GRAVIDANZA>(), parole, EntityCategory::Patologia);
      !e) {
    return std::unexpected(std::move(e.error()));
  }
  if (Esito e = aggiungi_corrispondenze(lista, testo, compilato<FARMACO_CON_DOSE>(),
                                        filtro<FARMACO_CON_DOSE>(), parole, EntityCategory::Trattamento);
      !e) {
    return std::unexpected(std::move(e.error()));
  }
  if (Esito e = aggiungi_corrispondenze(lista, testo, compilato<IMPORTO_PERSONALE>(),
                                        filtro<IMPORTO_PERSONALE>(), parole, EntityCategory::Importo, 1);
      !e) {
    return std::unexpected(std::move(e.error()));
  }
  return lista;
}

}  // namespace mirvessa::detection::rules::dati_particolari
