// A DOCX written by the export read back: its entries in order, each part parsed by libxml2, and
// the body as a list of paragraphs and tables.
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <zip.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mirvessa::export_::prova {

// The parts of one package, held in memory and independent of the file once read. A vector rather
// than a map keeps the archive order, so a test can compare it; lookups are linear and return the
// first entry of that name.
struct DocxLetto {
  std::vector<std::pair<std::string, std::string>> parti;  // name, bytes, in archive order

  // The reference points into parti and lives no longer than this object. A missing part throws
  // with its name, so the test fails there and not on an empty string.
  const std::string& parte(std::string_view nome) const {
    for (const auto& [chiave, valore] : parti) {
      if (chiave == nome) return valore;
    }
    throw std::runtime_error("parte mancante: " + std::string(nome));
  }
  bool ha(std::string_view nome) const {
    for (const auto& voce : parti) {
      if (voce.first == nome) return true;
    }
    return false;
  }
};

// Copies each entry out by index, so the archive is closed before the caller looks at any part. An
// archive that does not open throws.
inline DocxLetto leggi_docx(const std::filesystem::path& file) {
  int errore = 0;
  zip_t* archivio = zip_open(file.c_str(), ZIP_RDONLY, &errore);
  if (archivio == nullptr) throw std::runtime_error("zip illeggibile");
  DocxLetto letto;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archivio, 0); ++i) {
    zip_stat_t info;
    zip_stat_index(archivio, i, 0, &info);
    // info.size is the uncompressed size, so one read into a buffer of that length takes the whole
    // entry.
    std::string dati(info.size, '\0');
    zip_file_t* voce = zip_fopen_index(archivio, i, 0);
    zip_fread(voce, dati.data(), dati.size());
    zip_fclose(voce);
    letto.parti.emplace_back(info.name, std::move(dati));
  }
  zip_close(archivio);
  return letto;
}

// Whether libxml2 reads the part as well-formed XML, without recovering.
inline bool xml_valido(const std::string& xml) {
  xmlDocPtr documento = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  const bool valido = documento != nullptr;
  // xmlFreeDoc accepts null, so a failed parse needs no branch of its own.
  xmlFreeDoc(documento);
  return valido;
}

// libxml2 keeps the namespace prefix out of the name, so "p" matches w:p. The type is checked
// first because text and comment nodes carry names too.
inline bool chiamato(xmlNodePtr nodo, const char* nome) {
  return nodo->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(nodo->name), nome) == 0;
}

// The value sits in a text node below the attribute. An empty attribute has no such node and gives
// the same empty string as a missing one.
inline std::string attributo_val(xmlNodePtr nodo) {
  for (xmlAttrPtr a = nodo->properties; a != nullptr; a = a->next) {
    if (std::strcmp(reinterpret_cast<const char*>(a->name), "val") == 0 && a->children != nullptr) {
      return reinterpret_cast<const char*>(a->children->content);
    }
  }
  return {};
}

// "stile|testo" for a paragraph (the text of its w:t), "picture" for one holding a drawing.
inline std::string paragrafo(xmlNodePtr p) {
  std::string stile;
  std::string testo;
  bool disegno = false;
  // A lambda cannot name itself, so it receives itself as self and walks the descendants in
  // document order.
  const auto visita = [&](auto&& self, xmlNodePtr nodo) -> void {
    for (xmlNodePtr figlio = nodo->children; figlio != nullptr; figlio = figlio->next) {
      if (chiamato(figlio, "pStyle")) stile = attributo_val(figlio);
      if (chiamato(figlio, "drawing")) disegno = true;
      if (chiamato(figlio, "t")) {
        // The content comes back as a fresh allocation that the caller must release with xmlFree.
        xmlChar* contenuto = xmlNodeGetContent(figlio);
        testo += reinterpret_cast<const char*>(contenuto);
        xmlFree(contenuto);
        // The whole text below this node is already in testo, so there is no need to go down into
        // it.
        continue;
      }
      self(self, figlio);
    }
  };
  visita(visita, p);
  // A drawing hides style and text. Without a pStyle the part before the bar is empty: a plain
  // "testo" gives "|testo".
  return disegno ? "picture" : stile + "|" + testo;
}

// The body: one entry per paragraph, and for a table "table" followed by one entry per row, its
// cells' paragraphs joined by ";".
inline std::vector<std::string> corpo(const std::string& document_xml) {
  xmlDocPtr documento = xmlReadMemory(document_xml.data(), static_cast<int>(document_xml.size()), nullptr,
                                      nullptr, XML_PARSE_NONET);
  if (documento == nullptr) throw std::runtime_error("document.xml non valido");
  std::vector<std::string> voci;
  // The root's children may include other nodes ahead of the body, so the search goes by name.
  xmlNodePtr body = xmlDocGetRootElement(documento)->children;
  while (body != nullptr && !chiamato(body, "body")) body = body->next;
  for (xmlNodePtr nodo = body->children; nodo != nullptr; nodo = nodo->next) {
    if (chiamato(nodo, "p")) voci.push_back(paragrafo(nodo));
    // Anything that is neither a paragraph nor a table leaves no entry.
    if (!chiamato(nodo, "tbl")) continue;
    voci.push_back("table");
    for (xmlNodePtr riga = nodo->children; riga != nullptr; riga = riga->next) {
      if (!chiamato(riga, "tr")) continue;
      std::string celle;
      for (xmlNodePtr cella = riga->children; cella != nullptr; cella = cella->next) {
        if (!chiamato(cella, "tc")) continue;
        for (xmlNodePtr p = cella->children; p != nullptr; p = p->next) {
          // The empty check marks the first paragraph of the row: each later one finds at least a
          // "|" already there. Cells "A" and "" give "|A;|", so empty cells stay visible.
          if (chiamato(p, "p")) celle += (celle.empty() ? "" : ";") + paragrafo(p);
        }
      }
      voci.push_back("row:" + celle);
    }
  }
  xmlFreeDoc(documento);
  return voci;
}

}  // namespace mirvessa::export_::prova
