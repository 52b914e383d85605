// The DOCX reader: the run texts of the body, the headers and footers, the comments and the notes,
// then the text that revisions show as deleted and the document's properties.
#include <algorithm>
#include <string>
#include <unordered_set>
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

// Pieces up to this many bytes (numbers, initials) repeat in the text; longer ones appear once.
constexpr std::size_t LUNGHEZZA_SEMPRE_RIPETUTA = 3;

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

// The run texts of one part in document order: every text element outside a revision deletion and
// outside the fallback copy of alternate content (which repeats the chosen one). The references to
// headers and footers are collected when `riferimenti` is given.
std::expected<void, DocumentError> testi_della_parte(std::string_view testo_xml,
                                                     std::vector<std::string>& testi,
                                                     std::vector<std::string>* riferimenti) {
  xml::Lettore lettore(testo_xml);
  std::size_t esclusi = 0;  // open deletions and fallbacks
  bool in_testo = false;
  std::string pezzo;
  while (true) {
    const xml::Evento evento = lettore.prossimo();
    switch (evento) {
      case xml::Evento::Inizio:
      case xml::Evento::Vuoto: {
        const std::string_view locale = xml::nome_locale(lettore.contenuto());
        if (evento == xml::Evento::Inizio && (locale == "del" || locale == "Fallback")) ++esclusi;
        if (evento == xml::Evento::Inizio && locale == "t" && esclusi == 0) in_testo = true;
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
        if (locale == "t" && in_testo) {
          in_testo = false;
          if (!pezzo.empty()) testi.push_back(std::move(pezzo));
          pezzo.clear();
        }
        break;
      }
      case xml::Evento::Testo:
        if (in_testo) pezzo += ooxml::testo_di(lettore.contenuto());
        break;
      case xml::Evento::CData:
        if (in_testo) pezzo += da_utf8(lettore.contenuto());
        break;
      case xml::Evento::FineTesto:
        if (lettore.profondita() != 0) return std::unexpected(xml_non_valido());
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
    if (*byte_note && utf8::valido(**byte_note)) testi_delle_note(**byte_note, testi);
  }
  return testi;
}

std::string unisci(const std::vector<std::string>& pezzi) {
  std::unordered_set<std::string_view> visti;
  std::string testo;
  bool primo = true;
  for (const std::string& pezzo : pezzi) {
    if (pezzo.size() > LUNGHEZZA_SEMPRE_RIPETUTA && !visti.insert(pezzo).second) continue;
    if (!primo) testo += ' ';
    primo = false;
    testo += pezzo;
  }
  return std::string(unicode::senza_spazi_ai_bordi(testo));
}

// The paragraphs of deleted text and the properties block, read through the package limits; a
// package over them loads without both.
void aggiungi_revisioni_e_metadati(std::string_view byte, std::string& testo) {
  auto aperto = ooxml::Pacchetto::apri(byte);
  if (!aperto) return;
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
}

}  // namespace

Esito carica_docx(std::string_view byte) {
  auto pezzi = testi_del_documento(byte);
  if (!pezzi) return std::unexpected(pezzi.error());
  std::string testo = unisci(*pezzi);
  pezzi->clear();
  aggiungi_revisioni_e_metadati(byte, testo);
  if (unicode::senza_spazi_ai_bordi(testo).empty()) return std::unexpected(DocumentError::no_text());
  LoadedDocument documento;
  documento.pages = stima_pagine(testo.size());
  documento.text = std::move(testo);
  documento.pages_estimated = true;
  documento.format = DocumentFormat::Docx;
  return documento;
}

}  // namespace mirvessa::documents
