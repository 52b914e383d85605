/*
 * Builds the application context from small resource tables and checks what it decides. A request
 * goes through a series of lookups to a resource, a content type and, for HTML, a content policy;
 * the main window has fixed settings; a service call is granted or refused by window label and
 * service name. Each test makes its own context through one helper, so they share nothing but the
 * constant table.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "desktop/contesto.h"

namespace mirvessa::desktop {
namespace {

// The resolver reads only paths: the bytes stand for the compressed streams.
constexpr Risorsa TABELLA[] = {
    {"/index.html", "pagina", 6},
    {"/assets/x.css", "stile", 5},
    {"/assets/x.js", "script", 6},
    {"/a.html", "a", 1},
    {"/a", "", 0},
    {"/b/index.html", "b", 1},
    {"/pittogramma.png", "png", 3},
    {"/f.woff2", "f2", 2},
    {"/f.woff", "f1", 2},
};

// The table must be one that contesto_applicazione accepts, since the result is dereferenced here.
// A table without "/index.html" is accepted too, as the last check of the first test shows.
ContestoApplicazione contesto(std::span<const Risorsa> tabella = TABELLA) {
  auto generato = contesto_applicazione(tabella);
  EXPECT_TRUE(generato.has_value());
  return std::move(*generato);
}

TEST(Contesto, OgniRichiestaRisoltaDallaTabella) {
  struct Caso {
    std::string_view richiesta;
    std::string_view file;
    std::string_view tipo;
  };
  // The query and the fragment play no part in the lookup: "/assets/x.css?v=1#a" finds
  // "/assets/x.css". The type follows the file found, not the request, so "/b" is HTML, and "/a",
  // which has no extension, gets the generic binary type.
  const Caso casi[] = {
      {"/index.html", "/index.html", "text/html; charset=utf-8"},
      {"/assets/x.css?v=1#a", "/assets/x.css", "text/css; charset=utf-8"},
      {"/assets/x.js#inizio", "/assets/x.js", "text/javascript; charset=utf-8"},
      {"/pittogramma.png", "/pittogramma.png", "image/png"},
      {"/f.woff2", "/f.woff2", "font/woff2"},
      {"/f.woff", "/f.woff", "font/woff"},
      // Exact first, then ".html", then "/index.html", then the root page.
      {"/a", "/a", "application/octet-stream"},
      {"/b", "/b/index.html", "text/html; charset=utf-8"},
      {"/nowhere", "/index.html", "text/html; charset=utf-8"},
      {"/index.html/", "/index.html", "text/html; charset=utf-8"},
      {"/../index.html", "/index.html", "text/html; charset=utf-8"},
      {"/", "/index.html", "text/html; charset=utf-8"},
      {"", "/index.html", "text/html; charset=utf-8"},
  };
  const ContestoApplicazione c = contesto();
  for (const Caso& caso : casi) {
    const auto risposta = c.risolvi(caso.richiesta);
    // Ends the test on a missing answer, because the lines below dereference it.
    ASSERT_TRUE(risposta.has_value()) << caso.richiesta;
    EXPECT_EQ(risposta->risorsa->percorso, caso.file) << caso.richiesta;
    EXPECT_EQ(risposta->tipo, caso.tipo) << caso.richiesta;
    // The policy goes with HTML only.
    EXPECT_EQ(risposta->politica, caso.tipo.starts_with("text/html") ? POLITICA_CONTENUTI : "")
        << caso.richiesta;
  }
  // The file that ".html" appended names wins over the bare path when that one is missing.
  constexpr Risorsa SOLO_HTML[] = {{"/index.html", "p", 1}, {"/a.html", "a", 1}};
  // Needs a table of its own: in TABELLA the exact "/a" would answer first, and the ".html" step
  // would not be seen.
  EXPECT_EQ(contesto(SOLO_HTML).risolvi("/a")->risorsa->percorso, "/a.html");
  // Without a root page nothing missing can be answered.
  constexpr Risorsa SENZA_PAGINA[] = {{"/a.html", "a", 1}};
  EXPECT_EQ(contesto(SENZA_PAGINA).risolvi("/nowhere"), std::nullopt);
}

TEST(Contesto, PoliticaDeiContenuti) {
  // The whole text is compared, so a change to any source must be made here too. Inline code is
  // allowed for styles but not for scripts, and connections may go only to the page's own origin
  // and to ipc:.
  EXPECT_EQ(contesto().politica,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: asset:; font-src 'self' data:; connect-src 'self' ipc:; "
            "object-src 'none'; base-uri 'self'; form-action 'none'; frame-ancestors 'none'");
}

TEST(Contesto, FinestraSenzaTitoloDiSistema) {
  const ContestoApplicazione c = contesto();
  EXPECT_EQ(c.descrizione, "Mirvessa — protegge i dati personali prima di inviarli a un sistema AI");
  EXPECT_EQ(c.finestra.etichetta, "main");
  EXPECT_EQ(c.finestra.titolo, "Mirvessa");
  EXPECT_EQ(c.finestra.pagina, "index.html");
  EXPECT_EQ(std::pair(c.finestra.larghezza, c.finestra.altezza), std::pair(1440, 900));
  EXPECT_EQ(std::pair(c.finestra.larghezza_minima, c.finestra.altezza_minima), std::pair(1280, 720));
  EXPECT_FALSE(c.finestra.decorata);
  EXPECT_TRUE(c.finestra.trascinamento_file);
  // 4096 is 32 × 32 pixels of 4 bytes each. The test stops here on another size, which keeps the
  // two indexes below in range.
  ASSERT_EQ(c.finestra.icona.size(), 4096u);
  // The pictogram's corners are transparent, its middle is opaque.
  EXPECT_EQ(static_cast<unsigned char>(c.finestra.icona[3]), 0u);
  // Row 16, column 16: (16 * 32 + 16) * 4 + 3 = 2115, the alpha byte of that pixel. The cast is
  // needed where char is signed, since 255 would read as -1.
  EXPECT_EQ(static_cast<unsigned char>(c.finestra.icona[(16 * 32 + 16) * 4 + 3]), 255u);
}

TEST(Contesto, ServiziSoloPerLaFinestraMain) {
  const ContestoApplicazione c = contesto();
  const std::string_view servizi[] = {
      "openUrl",         "revealFile",         "dialogOpen",           "dialogSave",
      "dialogMessage",   "dialogConfirm",      "windowMinimise",       "windowClose",
      "windowStartDrag", "clipboardWriteText", "windowToggleMaximise",
  };
  for (const std::string_view nome : servizi) {
    EXPECT_TRUE(c.servizio_concesso("main", nome).has_value()) << nome;
    // Labels must match exactly: "Main" differs from "main" only in case and is refused, and so is
    // an empty label.
    for (const std::string_view etichetta : {"altra", "", "Main"}) {
      EXPECT_EQ(c.servizio_concesso(etichetta, nome),
                std::unexpected(fmt::format("Servizio {} non consentito alla finestra {}", nome, etichetta)));
    }
  }
  // Not granted to any window: the inspector could run every command, local paths are not opened.
  for (const std::string_view nome : {"webviewToggleDevtools", "openPath", "sconosciuto", ""}) {
    EXPECT_EQ(c.servizio_concesso("main", nome),
              std::unexpected(fmt::format("Servizio {} non disponibile", nome)));
  }
}

}  // namespace
}  // namespace mirvessa::desktop
