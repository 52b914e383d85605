// The DOCX reader: the text of the body, the headers and footers, the comments and the notes, line by
// line as Word shows it, then the text that revisions show as deleted and the document's properties.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "documents/decodifica.h"
#include "documents/metadati.h"
#include "documents/ooxml.h"
#include "documents/xml.h"
#include "lettori.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::documents {

namespace {

// Package layout.
constexpr std::string_view RELAZIONI_DEL_PACCHETTO = "_rels/.rels";
constexpr std::string_view DOCUMENTO_PREDEFINITO = "word/document.xml";
constexpr std::string_view PARTI_CON_NOTE[] = {"word/footnotes.xml", "word/endnotes.xml"};
constexpr std::string_view PARTI_CON_REVISIONI[] = {"word/document.xml", "word/footnotes.xml",
                                                    "word/endnotes.xml"};
constexpr std::string_view PROPRIETA_CORE = "docProps/core.xml";
constexpr std::string_view PROPRIETA_APP = "docProps/app.xml";

// Relationship types, matched by their last segment (transitional and strict forms differ before it).
constexpr std::string_view TIPO_DOCUMENTO = "/officeDocument";
constexpr std::string_view TIPO_INTESTAZIONE = "/header";
constexpr std::string_view TIPO_PIE_DI_PAGINA = "/footer";
constexpr std::string_view TIPO_COMMENTI = "/comments";

constexpr std::string_view INTESTAZIONE_ELIMINATO = "[Testo eliminato nelle revisioni]";
constexpr std::string_view NON_LETTI_OLTRE_I_LIMITI =
    "testo eliminato nelle revisioni e proprietà del documento";

DocumentError xml_non_valido() {
  return DocumentError::unreadable("parte XML del documento non ben formata");
}

struct Relazione {
  std::string id;
  std::string tipo;
  std::string destinazione;
};

bool ben_formato(std::string_view testo_xml) {
  xml::Lettore lettore(testo_xml);
  while (true) {
    const xml::Evento evento = lettore.prossimo();
    if (evento == xml::Evento::Errore) return false;
    if (evento == xml::Evento::FineTesto) return lettore.profondita() == 0;
  }
}

std::expected<std::vector<Relazione>, DocumentError> leggi_relazioni(ooxml::Pacchetto& pacchetto,
                                                                     std::string_view parte) {
  auto testo = pacchetto.leggi(parte);
  if (!testo) return std::unexpected(testo.error());
  std::vector<Relazione> relazioni;
  if (!*testo) return relazioni;
  if (!ben_formato(**testo)) return std::unexpected(xml_non_valido());
  for (const auto& attributi : ooxml::attributi_di(**testo, "Relationship")) {
    Relazione relazione;
    bool esterna = false;
    for (const auto& [chiave, valore] : attributi) {
      if (chiave == "Id") relazione.id = valore;
      if (chiave == "Type") relazione.tipo = valore;
      if (chiave == "Target") relazione.destinazione = valore;
      if (chiave == "TargetMode") esterna = valore == "External";
    }
    if (!esterna && !relazione.destinazione.empty()) relazioni.push_back(std::move(relazione));
  }
  return relazioni;
}

// The lines of one part as Word shows them: the runs of a paragraph joined as written, one line per
// paragraph, one line per table row with its cells separated by a tab (the paragraphs of a cell
// joined by a space). Revision deletions and the fallback copy of alternate content (which repeats
// the chosen one) are left out. The references to headers and footers are collected when
// `riferimenti` is given.
class Righe {
 public:
  explicit Righe(std::vector<std::string>& righe) : righe_(righe) {}

  void inizio(std::string_view locale) {
    if (locale == "p") apri(Tipo::Paragrafo);
    if (locale == "tr") apri(Tipo::RigaDiTabella);
    if (locale == "tc") apri(Tipo::Cella);
  }

  void fine(std::string_view locale) {
    if (aperti_.empty()) return;
    const Tipo tipo = aperti_.back().tipo;
    if ((locale == "p" && tipo == Tipo::Paragrafo) || (locale == "tr" && tipo == Tipo::RigaDiTabella) ||
        (locale == "tc" && tipo == Tipo::Cella)) {
      chiudi();
    }
  }

  void aggiungi(std::string_view testo) {
    std::string& dove = aperti_.empty() ? sciolto_ : aperti_.back().testo;
    dove += testo;
  }

  // Text outside any paragraph (a run written straight into the body) is one more line.
  void termina() {
    while (!aperti_.empty()) chiudi();
    consegna(std::move(sciolto_), nullptr);
    sciolto_.clear();
  }

 private:
  enum class Tipo : unsigned char { Paragrafo, RigaDiTabella, Cella };
  struct Aperto {
    Tipo tipo;
    std::string testo;               // the runs written straight into it
    std::vector<std::string> pezzi;  // cell: its paragraphs; row: its cells
  };

  static bool bianco(std::string_view testo) { return unicode::senza_spazi_ai_bordi(testo).empty(); }

  void apri(Tipo tipo) {
    // Runs written straight into a cell before one of its paragraphs keep their place.
    if (!aperti_.empty() && aperti_.back().tipo != Tipo::Paragrafo && !bianco(aperti_.back().testo)) {
      aperti_.back().pezzi.push_back(std::move(aperti_.back().testo));
      aperti_.back().testo.clear();
    }
    aperti_.push_back({tipo, {}, {}});
  }

  void chiudi() {
    Aperto aperto = std::move(aperti_.back());
    aperti_.pop_back();
    std::string risultato;
    switch (aperto.tipo) {
      case Tipo::Paragrafo:
        risultato = std::move(aperto.testo);
        break;
      case Tipo::Cella:
        if (!bianco(aperto.testo)) aperto.pezzi.push_back(std::move(aperto.testo));
        risultato = unisci_con(aperto.pezzi, ' ');
        break;
      case Tipo::RigaDiTabella:
        if (!bianco(aperto.testo)) aperto.pezzi.push_back(std::move(aperto.testo));
        risultato = unisci_con(aperto.pezzi, '\t');
        if (bianco(risultato)) risultato.clear();
        break;
    }
    consegna(std::move(risultato), aperti_.empty() ? nullptr : &aperti_.back());
  }

  // A paragraph or a row goes to the cell or row that holds it, else it is a line of its own
  // (also a paragraph of a text box inside a paragraph).
  void consegna(std::string testo, Aperto* genitore) {
    if (genitore != nullptr && genitore->tipo != Tipo::Paragrafo) {
      // Inside a cell the row stays one line: breaks and tabs of its paragraphs become spaces.
      std::ranges::replace(testo, '\n', ' ');
      std::ranges::replace(testo, '\t', ' ');
      if (genitore->tipo == Tipo::Cella && bianco(testo)) return;
      genitore->pezzi.push_back(std::move(testo));
      return;
    }
    if (!bianco(testo)) righe_.push_back(std::move(testo));
  }

  static std::string unisci_con(const std::vector<std::string>& pezzi, char separatore) {
    std::string testo;
    for (std::size_t i = 0; i < pezzi.size(); ++i) {
      if (i > 0) testo += separatore;
      testo += pezzi[i];
    }
    return testo;
  }

  std::vector<std::string>& righe_;
  std::vector<Aperto> aperti_;
  std::string sciolto_;
};

std::expected<void, DocumentError> testi_della_parte(std::string_view testo_xml,
                                                     std::vector<std::string>& righe,
                                                     std::vector<std::string>* riferimenti) {
  xml::Lettore lettore(testo_xml);
  Righe costruttore(righe);
  std::size_t esclusi = 0;  // open deletions and fallbacks
  std::size_t run_aperti = 0;
  bool in_testo = false;
  while (true) {
    const xml::Evento evento = lettore.prossimo();
    switch (evento) {
      case xml::Evento::Inizio:
      case xml::Evento::Vuoto: {
        const std::string_view locale = xml::nome_locale(lettore.contenuto());
        if (evento == xml::Evento::Inizio) {
          if (locale == "del" || locale == "Fallback") ++esclusi;
          if (locale == "t" && esclusi == 0) in_testo = true;
          if (locale == "r") ++run_aperti;
          costruttore.inizio(locale);
        }
        if (run_aperti > 0 && esclusi == 0) {
          // Inside a run only: a tab element elsewhere is a tab stop of the paragraph's style.
          if (locale == "tab") costruttore.aggiungi("\t");
          if (locale == "br" || locale == "cr") costruttore.aggiungi("\n");
          if (locale == "noBreakHyphen") costruttore.aggiungi("-");
        }
        if (riferimenti != nullptr && (locale == "headerReference" || locale == "footerReference")) {
          xml::Attributo attributo;
          for (xml::EsitoAttributo esito;
               (esito = lettore.prossimo_attributo(attributo)) != xml::EsitoAttributo::Finiti;) {
            if (esito == xml::EsitoAttributo::Letto && xml::nome_locale(attributo.chiave) == "id") {
              riferimenti->push_back(ooxml::valore_attr(attributo));
            }
          }
        }
        break;
      }
      case xml::Evento::Fine: {
        const std::string_view locale = xml::nome_locale(lettore.contenuto());
        if ((locale == "del" || locale == "Fallback") && esclusi > 0) --esclusi;
        if (locale == "t") in_testo = false;
        if (locale == "r" && run_aperti > 0) --run_aperti;
        costruttore.fine(locale);
        break;
      }
      case xml::Evento::Testo:
        if (in_testo) costruttore.aggiungi(ooxml::testo_di(lettore.contenuto()));
        break;
      case xml::Evento::CData:
        if (in_testo) costruttore.aggiungi(da_utf8(lettore.contenuto()));
        break;
      case xml::Evento::FineTesto:
        if (lettore.profondita() != 0) return std::unexpected(xml_non_valido());
        costruttore.termina();
        return {};
      case xml::Evento::Errore:
        return std::unexpected(xml_non_valido());
    }
  }
}

// Builds a new text rather than replacing in place, so that many references cost one pass.
void sostituisci_tutto(std::string& testo, std::string_view da, std::string_view con) {
  std::string risultato;
  risultato.reserve(testo.size());
  std::size_t pos = 0;
  for (std::size_t trovato; (trovato = testo.find(da, pos)) != std::string::npos; pos = trovato + da.size()) {
    risultato.append(testo, pos, trovato - pos).append(con);
  }
  risultato.append(testo, pos, std::string::npos);
  testo = std::move(risultato);
}

// The note texts, found by a plain scan for text elements written with the usual "w" prefix.
void testi_delle_note(std::string_view testo, std::vector<std::string>& note) {
  constexpr std::string_view APERTURA = "<w:t";
  constexpr std::string_view CHIUSURA = "</w:t>";
  std::size_t pos = 0;
  while (true) {
    const auto inizio = testo.find(APERTURA, pos);
    if (inizio == std::string_view::npos) return;
    pos = inizio + APERTURA.size();
    if (pos >= testo.size()) return;
    const char dopo = testo[pos];
    if (dopo != ' ' && dopo != '/' && dopo != '>') continue;
    const auto maggiore = testo.find('>', pos);
    if (maggiore == std::string_view::npos) return;
    pos = maggiore + 1;
    if (testo[maggiore - 1] == '/') continue;
    const auto fine = testo.find(CHIUSURA, pos);
    if (fine == std::string_view::npos) return;
    std::string contenuto(testo.substr(pos, fine - pos));
    pos = fine + CHIUSURA.size();
    if (contenuto.empty()) continue;
    if (contenuto.find('&') != std::string::npos) {
      // The ampersand goes last, so that an escaped reference such as "&amp;lt;" stays "&lt;".
      sostituisci_tutto(contenuto, "&lt;", "<");
      sostituisci_tutto(contenuto, "&gt;", ">");
      sostituisci_tutto(contenuto, "&quot;", "\"");
      sostituisci_tutto(contenuto, "&apos;", "'");
      sostituisci_tutto(contenuto, "&amp;", "&");
    }
    note.push_back(std::move(contenuto));
  }
}

std::expected<std::vector<std::string>, DocumentError> testi_del_documento(std::string_view byte) {
  auto aperto = ooxml::Pacchetto::apri_senza_limiti_di_indice(byte);
  if (!aperto) return std::unexpected(aperto.error());
  ooxml::Pacchetto& pacchetto = *aperto;

  auto relazioni_pacchetto = leggi_relazioni(pacchetto, RELAZIONI_DEL_PACCHETTO);
  if (!relazioni_pacchetto) return std::unexpected(relazioni_pacchetto.error());
  std::string principale(DOCUMENTO_PREDEFINITO);
  for (const Relazione& relazione : *relazioni_pacchetto) {
    if (relazione.tipo.ends_with(TIPO_DOCUMENTO)) {
      principale = ooxml::risolvi("", relazione.destinazione);
      break;
    }
  }
  auto documento = pacchetto.leggi(principale);
  if (!documento) return std::unexpected(documento.error());
  if (!*documento)
    return std::unexpected(DocumentError::unreadable("parte principale del documento assente"));
  auto relazioni = leggi_relazioni(pacchetto, ooxml::percorso_relazioni(principale));
  if (!relazioni) return std::unexpected(relazioni.error());

  std::vector<std::string> testi;
  std::vector<std::string> riferimenti;
  if (auto letto = testi_della_parte(**documento, testi, &riferimenti); !letto) {
    return std::unexpected(letto.error());
  }
  documento->reset();

  std::vector<std::string> parti_lette{principale};
  const auto leggi_parte = [&](const Relazione& relazione) -> std::expected<void, DocumentError> {
    const std::string parte = ooxml::risolvi(principale, relazione.destinazione);
    if (std::find(parti_lette.begin(), parti_lette.end(), parte) != parti_lette.end()) return {};
    parti_lette.push_back(parte);
    auto testo = pacchetto.leggi(parte);
    if (!testo) return std::unexpected(testo.error());
    if (!*testo) return {};
    return testi_della_parte(**testo, testi, nullptr);
  };
  for (const std::string& id : riferimenti) {
    const auto relazione = std::find_if(relazioni->begin(), relazioni->end(), [&](const Relazione& r) {
      return r.id == id && (r.tipo.ends_with(TIPO_INTESTAZIONE) || r.tipo.ends_with(TIPO_PIE_DI_PAGINA));
    });
    if (relazione == relazioni->end()) continue;
    if (auto letto = leggi_parte(*relazione); !letto) return std::unexpected(letto.error());
  }
  for (const Relazione& relazione : *relazioni) {
    if (!relazione.tipo.ends_with(TIPO_COMMENTI)) continue;
    if (auto letto = leggi_parte(relazione); !letto) return std::unexpected(letto.error());
  }

  for (const std::string_view parte : PARTI_CON_NOTE) {
    auto byte_note = pacchetto.leggi_byte(parte);
    if (!byte_note) return std::unexpected(byte_note.error());
    if (!*byte_note || !utf8::valido(**byte_note)) continue;
    std::vector<std::string> righe_note;
    if (testi_della_parte(**byte_note, righe_note, nullptr)) {
      std::move(righe_note.begin(), righe_note.end(), std::back_inserter(testi));
      continue;
    }
    // Notes that are not well-formed XML still give their text elements, as one line.
    std::vector<std::string> pezzi;
    testi_delle_note(**byte_note, pezzi);
    std::string riga;
    for (const std::string& pezzo : pezzi) {
      if (!riga.empty()) riga += ' ';
      riga += pezzo;
    }
    if (!unicode::senza_spazi_ai_bordi(riga).empty()) testi.push_back(std::move(riga));
  }
  return testi;
}

std::string unisci(const std::vector<std::string>& righe) {
  std::string testo;
  for (std::size_t i = 0; i < righe.size(); ++i) {
    if (i > 0) testo += '\n';
    testo += righe[i];
  }
  return std::string(unicode::senza_spazi_ai_bordi(testo));
}

// The paragraphs of deleted text and the properties block, read through the package limits; a
// package over them loads without both, and the gap says so.
std::optional<Lacuna> aggiungi_revisioni_e_metadati(std::string_view byte, std::string& testo) {
  auto aperto = ooxml::Pacchetto::apri(byte);
  if (!aperto) {
    return Lacuna{TipoLacuna::lettura_troncata, std::string(NON_LETTI_OLTRE_I_LIMITI),
                  aperto.error().tipo() == DocumentError::Tipo::SafetyLimit
                      ? aperto.error().dettaglio()
                      : std::string("il pacchetto del documento non si è lasciato aprire")};
  }
  ooxml::Pacchetto& pacchetto = *aperto;

  std::vector<std::string> eliminati;
  for (const std::string_view parte : PARTI_CON_REVISIONI) {
    auto letto = pacchetto.leggi(parte);
    if (!letto || !*letto) continue;
    if (auto trovati = ooxml::paragrafi(**letto, "p", "delText")) {
      std::move(trovati->begin(), trovati->end(), std::back_inserter(eliminati));
    }
  }
  if (!eliminati.empty()) {
    if (!testo.empty()) testo += "\n\n";
    testo += INTESTAZIONE_ELIMINATO;
    testo += '\n';
    for (std::size_t i = 0; i < eliminati.size(); ++i) {
      if (i > 0) testo += '\n';
      testo += eliminati[i];
    }
  }

  const auto parte_o_assente = [&](std::string_view nome) -> std::optional<std::string> {
    auto letto = pacchetto.leggi(nome);
    if (!letto) return std::nullopt;
    return std::move(*letto);
  };
  const auto core = parte_o_assente(PROPRIETA_CORE);
  const auto app = parte_o_assente(PROPRIETA_APP);
  const auto coppie = metadati::da_ooxml(core, app);
  metadati::accoda(testo, metadati::blocco(metadati::INTESTAZIONE_DOCUMENTO, coppie));
  return std::nullopt;
}

}  // namespace

Esito carica_docx(std::string_view byte) {
  auto righe = testi_del_documento(byte);
  if (!righe) return std::unexpected(righe.error());
  std::string testo = unisci(*righe);
  righe->clear();
  auto lacuna = aggiungi_revisioni_e_metadati(byte, testo);
  if (unicode::senza_spazi_ai_bordi(testo).empty()) return std::unexpected(DocumentError::no_text());
  LoadedDocument documento;
  if (lacuna) documento.copertura = Copertura::da({std::move(*lacuna)});
  documento.pages = stima_pagine(testo.size());
  documento.text = std::move(testo);
  documento.pages_estimated = true;
  documento.format = DocumentFormat::Docx;
  return documento;
}

}  // namespace mirvessa::documents
