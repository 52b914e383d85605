/*
 * Turns the bytes of a PowerPoint package into one plain text with warnings, gaps and a slide
 * count. `carica` collects the comment authors, fixes the slide order, then walks the slides
 * together with the comments, notes and diagram data they link to. `Lettura` remembers each part
 * it has read, so that a later pass over the part names can append text that was not reached from
 * a slide. The document properties go in last, after the body has been joined and trimmed. A slide
 * or notes part whose XML cannot be parsed becomes a gap and the load goes on, while a package
 * error on such a part ends it.
 */
#include "documents/pptx.h"

#include <algorithm>
#include <charconv>
#include <set>

#include <fmt/format.h>

#include "documents/decodifica.h"
#include "documents/metadati.h"
#include "documents/xml.h"
#include "shared_types/unicode.h"

namespace mirvessa::documents::pptx {

namespace {

// Package layout.
constexpr std::string_view PRESENTAZIONE = "ppt/presentation.xml";
// Parts under "ppt/slides/_rels/" do not begin with this, so relationship parts are never taken
// for slides.
constexpr std::string_view PREFISSO_SLIDE = "ppt/slides/slide";
constexpr std::string_view PROPRIETA_CORE = "docProps/core.xml";
constexpr std::string_view PROPRIETA_APP = "docProps/app.xml";
// A part that lists comment authors and the name of the element in it that carries their `id` and
// `name`.
struct ParteAutori {
  std::string_view parte;
  std::string_view elemento;
};
constexpr ParteAutori PARTI_AUTORI[] = {{"ppt/commentAuthors.xml", "cmAuthor"},
                                        {"ppt/authors.xml", "author"}};

// Parts that no slide may link to but whose text is still in the file: (prefix, suffix).
constexpr std::pair<std::string_view, std::string_view> PARTI_SCOLLEGATE[] = {
    {"ppt/notesSlides/", ".xml"}, {"ppt/diagrams/data", ".xml"}, {"ppt/comments/", ".xml"}};

// `riga_di_contenuto` compares whole lines with this title and the next, so they must be written
// to the text exactly as they stand here.
constexpr std::string_view TITOLO_NOTE = "[Note del relatore]";
constexpr std::string_view TITOLO_SMARTART = "[Testo SmartArt]";
// The leading "=== " is what makes `riga_di_contenuto` treat this line as a heading; the slide
// headings rely on the same prefix.
constexpr std::string_view TITOLO_SCOLLEGATO = "=== Testo presente nel file ma non collegato a una slide ===";

// The slide number that a notes page repeats: up to 3 bytes of ASCII digits.
bool numero_di_pagina(std::string_view paragrafo) {
  // An empty paragraph passes too, because `all_of` holds on an empty range, so the filter also
  // drops blank lines. "12" is dropped, while "2024" has 4 bytes and is kept.
  return paragrafo.size() <= 3 &&
         std::all_of(paragrafo.begin(), paragrafo.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "ppt/slides/slide12.xml" -> 12; the number must fit 32 bits, a leading "+" is accepted.
std::optional<std::uint32_t> numero_slide(std::string_view nome) {
  if (!nome.starts_with(PREFISSO_SLIDE) || !nome.ends_with(".xml")) return std::nullopt;
  // The 4 is the length of ".xml". Prefix and suffix cannot overlap, so the length is never
  // negative; "ppt/slides/slide.xml" leaves an empty string, refused below.
  std::string_view cifre = nome.substr(PREFISSO_SLIDE.size(), nome.size() - PREFISSO_SLIDE.size() - 4);
  // `from_chars` does not accept a plus sign, so it has to be removed first.
  if (cifre.starts_with('+')) cifre.remove_prefix(1);
  if (cifre.empty()) return std::nullopt;
  std::uint32_t numero = 0;
  const auto [fine, errore] = std::from_chars(cifre.data(), cifre.data() + cifre.size(), numero);
  // `from_chars` stops at the first character that is not a digit, so the end must be checked as
  // well: "12b" would otherwise pass as 12. A number too large for 32 bits is caught by the error
  // code.
  if (errore != std::errc() || fine != cifre.data() + cifre.size()) return std::nullopt;
  return numero;
}

// The first element with local name "sld" has show="0".
bool nascosta(std::string_view testo_xml) {
  xml::Lettore lettore(testo_xml);
  while (true) {
    const xml::Evento evento = lettore.prossimo();
    // XML that ends or breaks before the element is found counts as a visible slide.
    if (evento == xml::Evento::FineTesto || evento == xml::Evento::Errore) return false;
    if (evento != xml::Evento::Inizio && evento != xml::Evento::Vuoto) continue;
    if (xml::nome_locale(lettore.contenuto()) != "sld") continue;
    xml::Attributo attributo;
    for (xml::EsitoAttributo esito;
         (esito = lettore.prossimo_attributo(attributo)) != xml::EsitoAttributo::Finiti;) {
      if (esito == xml::EsitoAttributo::Letto && attributo.chiave == "show")
        return ooxml::valore_attr(attributo) == "0";
    }
    // Only the first such element decides; without the attribute the slide is visible.
    return false;
  }
}

// Tells text from the headings this code adds itself. Without it, a presentation of empty slides
// would yield a text made only of headings instead of counting as having none.
bool riga_di_contenuto(std::string_view riga) {
  return !riga.empty() && !riga.starts_with("=== ") && riga != TITOLO_SMARTART && riga != TITOLO_NOTE;
}

// Reads parts and records their names. It holds a reference, so the package must outlive it.
struct Lettura {
  ooxml::Pacchetto& pacchetto;
  std::set<std::string> letti;

  std::expected<std::optional<std::string>, DocumentError> leggi(const std::string& nome) {
    auto testo = pacchetto.leggi(nome);
    // A part that is absent or fails is not recorded. One that was read is recorded even if its
    // XML later fails to parse, so the pass over unlinked parts does not take it up again.
    if (testo && *testo) letti.insert(nome);
    return testo;
  }
};

}  // namespace

// Walks the XML as a small state machine: "cm" opens a comment, "t" or "text" inside it switches
// collecting on, and the closing "cm" emits what was gathered. For example, a "cm" with authorId
// "0" around a "text" holding "Ok" gives the pair ("0", "Ok"). An XML error returns nullopt and
// discards the comments already found.
std::optional<std::vector<Commento>> commenti_da(std::string_view testo_xml) {
  xml::Lettore lettore(testo_xml);
  std::vector<Commento> risultato;
  bool in_commento = false;
  bool in_testo = false;
  std::string buffer;
  std::optional<std::string> autore;
  while (true) {
    switch (lettore.prossimo()) {
      case xml::Evento::Inizio: {
        const std::string_view locale = xml::nome_locale(lettore.contenuto());
        if (locale == "cm") {
          buffer.clear();
          autore.reset();
          xml::Attributo attributo;
          for (xml::EsitoAttributo esito;
               (esito = lettore.prossimo_attributo(attributo)) != xml::EsitoAttributo::Finiti;) {
            // The suffix test also accepts a name with a namespace prefix, and the first match
            // wins.
            if (esito == xml::EsitoAttributo::Letto && !autore && attributo.chiave.ends_with("authorId"))
              autore = ooxml::valore_attr(attributo);
          }
          in_commento = true;
        } else if (in_commento && (locale == "t" || locale == "text")) {
          in_testo = true;
        } else if (in_commento && locale == "p" && !buffer.empty()) {
          // Keeps paragraphs apart: "a" and "b" in two paragraphs become "a b". Nothing is added
          // before the first text.
          buffer += ' ';
        }
        break;
      }
      case xml::Evento::Fine: {
        const std::string_view locale = xml::nome_locale(lettore.contenuto());
        if (locale == "t" || locale == "text") {
          in_testo = false;
        } else if (locale == "cm") {
          // Comments with only blank text are dropped. A comment without an author gets an empty
          // id.
          const std::string_view pulito = unicode::senza_spazi_ai_bordi(buffer);
          if (!pulito.empty()) risultato.emplace_back(autore.value_or(""), std::string(pulito));
          autore.reset();
          in_testo = false;
          in_commento = false;
        }
        break;
      }
      case xml::Evento::Testo:
        // A text whose references cannot be resolved is skipped, not kept with them as written.
        if (in_testo) {
          if (auto risolto = xml::risolvi_riferimenti(da_utf8(lettore.contenuto()))) buffer += *risolto;
        }
        break;
      case xml::Evento::FineTesto:
        return risultato;
      case xml::Evento::Errore:
        return std::nullopt;
      default:
        break;
    }
  }
}

// An id that is not in the author map gives the form without a name, so the comment's text is kept
// anyway.
std::string commento_riga(const std::unordered_map<std::string, std::string>& autori, std::string_view id,
                          std::string_view testo) {
  const auto trovato = autori.find(std::string(id));
  if (trovato != autori.end()) return fmt::format("[Commento di {}] {}", trovato->second, testo);
  return fmt::format("[Commento] {}", testo);
}

std::optional<Relazione> relazioni(std::string_view base, const ooxml::ListaAttributi& attributi) {
  const auto tipo = ooxml::valore_di(attributi, "Type");
  const auto destinazione = ooxml::valore_di(attributi, "Target");
  // A missing TargetMode compares unequal to "External", so the link counts as internal. External
  // targets are not parts of the package and cannot be read from it.
  if (!tipo || !destinazione || ooxml::valore_di(attributi, "TargetMode") == "External") return std::nullopt;
  return Relazione{*tipo, ooxml::risolvi(base, *destinazione)};
}

std::expected<LoadedDocument, DocumentError> carica(std::string_view byte) {
  auto aperto = ooxml::Pacchetto::apri(byte);
  if (!aperto) return std::unexpected(aperto.error());
  ooxml::Pacchetto& pacchetto = *aperto;
  Lettura lettura{pacchetto, {}};
  const std::vector<std::string> nomi = pacchetto.nomi();
  // These views point into the strings of `nomi`, which must stay alive and unchanged as long as
  // the set is used.
  const std::set<std::string_view> presenti(nomi.begin(), nomi.end());

  std::unordered_map<std::string, std::string> autori;
  std::vector<std::string> elenco_autori;
  for (const ParteAutori& parte : PARTI_AUTORI) {
    // Two levels of result: the outer one is a package error and ends the load, the inner one is
    // empty when the part does not exist, which is normal here.
    auto testo = pacchetto.leggi(parte.parte);
    if (!testo) return std::unexpected(testo.error());
    if (!*testo) continue;
    for (const auto& attributi : ooxml::attributi_di(**testo, parte.elemento)) {
      const auto id = ooxml::valore_di(attributi, "id");
      const auto nome = ooxml::valore_di(attributi, "name");
      if (!id || !nome) continue;
      // With a repeated id the last name wins in the map, but every name goes into the list that
      // later feeds the properties.
      autori[*id] = *nome;
      elenco_autori.push_back(*nome);
    }
  }

  std::vector<std::string> ordine;
  // How many slides came from the presentation's own list. Those placed after this count in
  // `ordine` were found only by part name and are marked in their heading.
  std::size_t elencate = 0;
  auto presentazione = pacchetto.leggi(PRESENTAZIONE);
  if (!presentazione) return std::unexpected(presentazione.error());
  if (*presentazione) {
    std::unordered_map<std::string, std::string> per_id;
    auto rel = pacchetto.leggi(ooxml::percorso_relazioni(PRESENTAZIONE));
    if (!rel) return std::unexpected(rel.error());
    if (*rel) {
      for (const auto& attributi : ooxml::attributi_di(**rel, "Relationship")) {
        const auto id = ooxml::valore_di(attributi, "Id");
        const auto destinazione = ooxml::valore_di(attributi, "Target");
        if (id && destinazione) per_id[*id] = ooxml::risolvi(PRESENTAZIONE, *destinazione);
      }
    }
    for (const auto& attributi : ooxml::attributi_di(**presentazione, "sldId")) {
      // The relationship id has to be asked for with its prefix: a plain "id" on the same element
      // is a different number.
      const auto id = ooxml::valore_di(attributi, "r:id");
      if (!id) continue;
      const auto trovato = per_id.find(*id);
      // Entries without a relationship or an existing part take no number: if the list names A, a
      // missing part and B, then B is slide 2.
      if (trovato == per_id.end() || !presenti.contains(trovato->second)) continue;
      if (std::find(ordine.begin(), ordine.end(), trovato->second) == ordine.end())
        ordine.push_back(trovato->second);
    }
    elencate = ordine.size();
  }
  // Pairs sort by number first, so slide2 comes before slide10; sorting the names alone would
  // reverse them.
  std::vector<std::pair<std::uint32_t, std::string>> per_nome;
  for (const std::string& nome : nomi) {
    if (const auto numero = numero_slide(nome)) per_nome.emplace_back(*numero, nome);
  }
  std::sort(per_nome.begin(), per_nome.end());
  for (const auto& [numero, nome] : per_nome) {
    if (std::find(ordine.begin(), ordine.end(), nome) == ordine.end()) ordine.push_back(nome);
  }
  if (ordine.empty()) return std::unexpected(DocumentError::unreadable("nessuna slide nel pacchetto"));

  std::vector<std::string> righe;
  std::vector<Avviso> avvisi;
  std::vector<Lacuna> lacune;
  const auto paragrafi_in = [&](const std::vector<std::string>& paragrafi, bool filtro_numero) {
    for (const std::string& paragrafo : paragrafi) {
      if (!filtro_numero || !numero_di_pagina(paragrafo)) righe.push_back(paragrafo);
    }
  };
  for (std::size_t posizione = 0; posizione < ordine.size(); ++posizione) {
    const std::size_t n = posizione + 1;
    const std::string& slide = ordine[posizione];
    auto testo = lettura.leggi(slide);
    if (!testo) return std::unexpected(testo.error());
    if (!*testo) continue;
    const bool e_nascosta = nascosta(**testo);
    // With 3 listed slides out of 5, the headings of 4 and 5 carry the remark. When the list gave
    // nothing, no slide is marked, since all of them would be.
    righe.push_back(fmt::format(
        "=== Slide {}{}{} ===", n, e_nascosta ? " (nascosta nel programma di origine)" : "",
        elencate > 0 && n > elencate ? " (presente nel file ma non nell'elenco delle slide)" : ""));
    if (e_nascosta) {
      avvisi.push_back(
          {TipoAvviso::contenuto_nascosto, fmt::format("slide {}", n),
           fmt::format("La slide {} è nascosta nella presentazione: il suo testo è stato letto e verrà "
                       "protetto, ma chi apre il file originale può mostrarla.",
                       n)});
    }
    if (const auto paragrafi = ooxml::paragrafi(**testo, "p", "t")) {
      paragrafi_in(*paragrafi, false);
    } else {
      // The heading stays in place and the linked parts are still read after this gap.
      lacune.push_back({TipoLacuna::parte_illegibile, fmt::format("slide {}", n),
                        "il contenuto della slide non si è lasciato leggere"});
    }
    const auto rel = pacchetto.leggi(ooxml::percorso_relazioni(slide));
    if (rel && *rel) {
      for (const auto& attributi : ooxml::attributi_di(**rel, "Relationship")) {
        const auto relazione = relazioni(slide, attributi);
        if (!relazione) continue;
        const auto barra = relazione->tipo.rfind('/');
        // Only the last segment of the type is compared, so a type ending in
        // "/relationships/notesSlide" gives "notesSlide" whatever precedes it. The view points
        // into `relazione`, which lives until the end of this iteration.
        const std::string_view tipo = barra == std::string::npos
                                          ? std::string_view(relazione->tipo)
                                          : std::string_view(relazione->tipo).substr(barra + 1);
        if (tipo != "comments" && tipo != "notesSlide" && tipo != "diagramData") continue;
        auto parte = lettura.leggi(relazione->destinazione);
        if (!parte) return std::unexpected(parte.error());
        if (!*parte) continue;
        if (tipo == "comments") {
          const auto commenti = commenti_da(**parte);
          if (!commenti) {
            lacune.push_back({TipoLacuna::parte_illegibile, fmt::format("commenti della slide {}", n),
                              "i commenti non si sono lasciati leggere"});
            continue;
          }
          for (const auto& [id, commento] : *commenti) righe.push_back(commento_riga(autori, id, commento));
        } else if (tipo == "notesSlide") {
          const auto note = ooxml::paragrafi(**parte, "p", "t");
          if (!note) {
            lacune.push_back({TipoLacuna::parte_illegibile, fmt::format("note della slide {}", n),
                              "le note non si sono lasciate leggere"});
            continue;
          }
          // Notes that hold nothing but the slide number get no title at all.
          if (std::any_of(note->begin(), note->end(),
                          [](const std::string& p) { return !numero_di_pagina(p); })) {
            righe.emplace_back(TITOLO_NOTE);
            paragrafi_in(*note, true);
          }
        } else {
          const auto dati = ooxml::paragrafi(**parte, "p", "t");
          if (dati && !dati->empty()) {
            righe.emplace_back(TITOLO_SMARTART);
            paragrafi_in(*dati, false);
          }
        }
      }
    }
    righe.emplace_back();
  }

  std::vector<std::string> scollegate;
  for (const std::string& nome : nomi) {
    if (lettura.letti.contains(nome)) continue;
    // "ppt/notesSlides/notesSlide3.xml" qualifies; its relationships part ends in ".rels" and does
    // not.
    const bool candidata = std::any_of(
        std::begin(PARTI_SCOLLEGATE), std::end(PARTI_SCOLLEGATE),
        [&](const auto& forma) { return nome.starts_with(forma.first) && nome.ends_with(forma.second); });
    if (!candidata) continue;
    auto parte = pacchetto.leggi(nome);
    if (!parte) return std::unexpected(parte.error());
    if (!*parte) continue;
    if (nome.starts_with("ppt/comments/")) {
      if (const auto commenti = commenti_da(**parte)) {
        for (const auto& [id, commento] : *commenti)
          scollegate.push_back(commento_riga(autori, id, commento));
      }
    } else if (const auto paragrafi = ooxml::paragrafi(**parte, "p", "t")) {
      for (const std::string& paragrafo : *paragrafi) {
        if (!numero_di_pagina(paragrafo)) scollegate.push_back(paragrafo);
      }
    }
  }
  if (!scollegate.empty()) {
    righe.emplace_back(TITOLO_SCOLLEGATO);
    righe.insert(righe.end(), scollegate.begin(), scollegate.end());
    righe.emplace_back();
  }

  // Stays empty when the lines are only headings, so that the properties alone can form the text
  // or the load can end with `no_text`.
  std::string testo;
  if (std::any_of(righe.begin(), righe.end(),
                  [](const std::string& riga) { return riga_di_contenuto(riga); })) {
    std::string unito;
    for (std::size_t i = 0; i < righe.size(); ++i) {
      if (i > 0) unito += '\n';
      unito += righe[i];
    }
    testo = std::string(unicode::senza_spazi_ai_bordi(unito));
  }

  auto core = pacchetto.leggi(PROPRIETA_CORE);
  if (!core) return std::unexpected(core.error());
  auto app = pacchetto.leggi(PROPRIETA_APP);
  if (!app) return std::unexpected(app.error());
  std::vector<metadati::Coppia> proprieta = metadati::da_ooxml(*core, *app);
  for (const std::string& autore : elenco_autori) proprieta.emplace_back("Autore dei commenti", autore);
  metadati::accoda(testo, metadati::blocco(metadati::INTESTAZIONE_DOCUMENTO, proprieta));
  // Checked after the properties are appended: a presentation without slide text but with
  // properties still loads.
  if (unicode::senza_spazi_ai_bordi(testo).empty()) return std::unexpected(DocumentError::no_text());

  LoadedDocument documento;
  documento.text = std::move(testo);
  documento.avvisi = std::move(avvisi);
  documento.copertura = Copertura::da(std::move(lacune));
  // Counts every slide in `ordine`, including hidden and unlisted ones.
  documento.pages = ordine.size();
  documento.pages_estimated = false;
  documento.format = DocumentFormat::Pptx;
  return documento;
}

}  // namespace mirvessa::documents::pptx
