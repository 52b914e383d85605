/*
 * Converts the HTML body of a message to plain text in two stages. libxml2 first builds a tree,
 * which is walked through its node links into a raw buffer where white space is already collapsed
 * and block boundaries are line feeds. A second pass cuts that buffer into lines, trims them and
 * drops the blank ones. The lists of element names decide where lines break and which subtrees are
 * left out.
 */
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <array>
#include <memory>
#include <mutex>

#include "documents/decodifica.h"
#include "email/email.h"

namespace mirvessa::documents::email {

namespace {

struct LiberaDocumento {
  void operator()(xmlDoc* documento) const { xmlFreeDoc(documento); }
};

// Names are compared exactly, in the lower case that libxml2's HTML parser produces. The size must
// equal the number of entries: a larger one would leave empty names at the end, and blocco would
// then match a node without a name.
constexpr std::array<std::string_view, 33> BLOCCHI = {
    "address", "article",  "aside",  "blockquote", "br",   "caption", "dd",  "div", "dl",
    "dt",      "fieldset", "figure", "footer",     "form", "h1",      "h2",  "h3",  "h4",
    "h5",      "h6",       "header", "hr",         "li",   "main",    "nav", "ol",  "p",
    "pre",     "section",  "table",  "td",         "tr",   "ul"};

bool blocco(std::string_view nome) {
  for (const std::string_view voce : BLOCCHI) {
    if (voce == nome) return true;
  }
  return false;
}

bool saltato(std::string_view nome) {
  return nome == "script" || nome == "style" || nome == "head";
}

std::string_view nome_di(const xmlNode* nodo) {
  return nodo->name != nullptr ? std::string_view(reinterpret_cast<const char*>(nodo->name))
                               : std::string_view();
}

// Tests single bytes, so a UTF-8 non-breaking space (two bytes) is kept as text.
bool spazio(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string testo_da_html(std::string_view html) {
  static std::once_flag iniziato;
  std::call_once(iniziato, [] { xmlInitParser(); });
  // htmlReadMemory takes the length as an int, so a larger size must be turned away before the
  // cast.
  if (html.empty() || html.size() > static_cast<std::size_t>(INT32_MAX)) return {};
  // The explicit "UTF-8" prevails over a charset declared in the page, which no longer holds after
  // testo_della_parte has converted the text.
  const std::unique_ptr<xmlDoc, LiberaDocumento> documento(
      htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                     HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING));
  if (documento == nullptr) return {};
  std::string grezzo;
  // Breaks neither at the very start nor twice in a row, so nested blocks such as a p in a div
  // open with one line feed.
  const auto a_capo = [&] {
    if (!grezzo.empty() && grezzo.back() != '\n') grezzo += '\n';
  };
  // Depth-first over the tree by its links, without recursion.
  const xmlNode* nodo = documento->children;
  while (nodo != nullptr) {
    bool scendi = false;
    if (nodo->type == XML_ELEMENT_NODE) {
      const std::string_view nome = nome_di(nodo);
      // A skipped element leaves scendi false, so the walk goes on to its sibling and its whole
      // subtree is lost.
      if (!saltato(nome)) {
        if (blocco(nome)) a_capo();
        scendi = nodo->children != nullptr;
      }
    } else if ((nodo->type == XML_TEXT_NODE || nodo->type == XML_CDATA_SECTION_NODE) &&
               nodo->content != nullptr) {
      for (const char* c = reinterpret_cast<const char*>(nodo->content); *c != '\0'; ++c) {
        // The test looks at the buffer, not the node, so a run split across nodes still gives one
        // space: "a " followed by " b" in bold becomes "a b".
        if (spazio(*c)) {
          if (!grezzo.empty() && grezzo.back() != ' ' && grezzo.back() != '\n') grezzo += ' ';
        } else {
          grezzo += *c;
        }
      }
    } else if (nodo->type == XML_DOCUMENT_NODE || nodo->type == XML_HTML_DOCUMENT_NODE) {
      scendi = nodo->children != nullptr;
    }
    if (scendi) {
      nodo = nodo->children;
      continue;
    }
    // With no sibling left, climb until an ancestor has one. Leaving a block breaks the line too:
    // "due" after a div holding "uno" starts a new line. Reaching the document node ends the walk.
    while (nodo != nullptr && nodo->next == nullptr) {
      nodo = nodo->parent;
      if (nodo != nullptr && nodo->type == XML_ELEMENT_NODE && blocco(nome_di(nodo))) a_capo();
      if (nodo == reinterpret_cast<const xmlNode*>(documento.get())) nodo = nullptr;
    }
    if (nodo != nullptr) nodo = nodo->next;
  }
  // One line per block, each trimmed, blank ones dropped.
  std::string risultato;
  std::size_t inizio = 0;
  // The bound is inclusive so that a last line without a line feed is handled. At inizio equal to
  // the size the line is empty and is dropped, then inizio passes the end.
  while (inizio <= grezzo.size()) {
    std::size_t fine = grezzo.find('\n', inizio);
    if (fine == std::string::npos) fine = grezzo.size();
    std::size_t a = inizio;
    std::size_t b = fine;
    while (a < b && grezzo[a] == ' ') ++a;
    while (b > a && grezzo[b - 1] == ' ') --b;
    if (b > a) {
      if (!risultato.empty()) risultato += '\n';
      risultato.append(grezzo, a, b - a);
    }
    inizio = fine + 1;
  }
  return da_utf8(risultato);
}

}  // namespace mirvessa::documents::email
