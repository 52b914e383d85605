/*
 * Checks how an e-mail message is turned into readable text: header lines with Italian labels, a
 * blank line, the body, then the names of the attachments. Messages are put together as strings,
 * with misto wrapping parts into a multipart body, and testo returns either the loaded text or the
 * error for comparison. The cases go from simple headers to HTML bodies, attached messages and
 * nesting limits. The last ones choose the reader through load and call the HTML converter
 * directly.
 */
#include <string>

#include <gtest/gtest.h>

#include "email/email.h"
#include "lettori.h"
#include "zip_di_prova.h"

namespace mirvessa::documents {
namespace {

// A failure is returned as text too, so a broken case shows its message in the comparison.
std::string testo(std::string_view messaggio) {
  const auto caricato = carica_email(messaggio);
  return caricato ? caricato->text : "errore: " + caricato.error().testo();
}

// A multipart/mixed body of these parts (each its headers, a blank line and its content).
std::string misto(const std::vector<std::string>& parti, std::string_view confine = "CONFINE") {
  // Starts with a header line, so callers can put more headers directly before it, provided that
  // those end with a line break and not with a blank line. Nested calls need a different confine,
  // or the inner delimiters would be taken for outer ones.
  std::string corpo = "Content-Type: multipart/mixed; boundary=\"" + std::string(confine) + "\"\n\n";
  for (const std::string& parte : parti) corpo += "--" + std::string(confine) + "\n" + parte + "\n";
  return corpo + "--" + std::string(confine) + "--\n";
}

// Has no blank line at the end: the header block stays open for the Content-Type line of misto,
// and a message with a plain body must add the blank line itself.
const std::string INTESTAZIONI =
    "From: Mario Rossi <mario@example.it>\n"
    "To: a@x.it, b@x.it\n"
    "Subject: Prova\n"
    "Date: Tue, 5 Mar 2024 10:20:30 +0100\n"
    "MIME-Version: 1.0\n";

// Takes its file name from Content-Disposition, whereas PNG has just the name parameter of
// Content-Type. Both have to appear in the list of attachments.
const std::string PDF =
    "Content-Type: application/pdf\nContent-Disposition: attachment; filename=\"a.pdf\"\n"
    "Content-Transfer-Encoding: base64\n\nJVBERi0=";
const std::string PNG =
    "Content-Type: image/png; name=\"b.png\"\nContent-Transfer-Encoding: base64\n\niVBORw0=";

TEST(Email, IntestazioniCorpoEAllegati) {
  const std::string messaggio =
      INTESTAZIONI +
      misto({"Content-Type: text/plain; charset=utf-8\n\nBuongiorno,\nla fattura è pronta.", PDF, PNG});
  // The date keeps the sender's local time and its offset and drops the weekday and the seconds.
  // MIME-Version is not shown.
  EXPECT_EQ(testo(messaggio),
            "Da: Mario Rossi <mario@example.it>\nA: a@x.it, b@x.it\nOggetto: Prova\nData: "
            "5 mar 2024, 10:20 (UTC+01:00)\n\n"
            "Buongiorno,\nla fattura è pronta.\n\nAllegati: a.pdf, b.png");
  const auto caricato = carica_email(messaggio);
  ASSERT_TRUE(caricato);
  EXPECT_EQ(caricato->format, DocumentFormat::Eml);
  EXPECT_TRUE(caricato->pages_estimated);
  EXPECT_EQ(caricato->copertura.esito(), Copertura::Esito::Completa);
}

TEST(Email, DateEIndirizzi) {
  struct Caso {
    std::string intestazioni;
    std::string atteso;
  };
  // A zero offset is written as plain "UTC". Encoded words are decoded, the empty address <>
  // disappears, and a group is replaced by its members, so the name "Squadra" is lost.
  const Caso casi[] = {
      {"From: a@x.it\nDate: Tue, 5 Mar 2024 10:20:30 +0000\n", "Da: a@x.it\nData: 5 mar 2024, 10:20 (UTC)"},
      {"From: a@x.it\nDate: Sun, 1 Dec 2024 09:05:00 -0530\n", "Da: a@x.it\nData: 1 dic 2024, 09:05 (UTC-05:30)"},
      {"From: =?UTF-8?Q?Nicol=C3=B2_Bianchi?= <n@x.it>\nCc: Anna <anna@x.it>, <>\nBcc: c@x.it\nReply-To: "
       "r@x.it\n",
       "Da: Nicolò Bianchi <n@x.it>\nCc: Anna <anna@x.it>\nCcn: c@x.it\nRispondi a: r@x.it"},
      {"To: Squadra: uno@x.it, Due <due@x.it>;\n", "A: uno@x.it, Due <due@x.it>"},
  };
  for (const Caso& caso : casi) {
    EXPECT_EQ(testo(caso.intestazioni + "\ncorpo\n"), caso.atteso + "\n\ncorpo") << caso.intestazioni;
  }
}

TEST(Email, CorpoHtmlEAlternative) {
  // Title, style and script must leave no text. The no-break space survives as U+00A0, and <b>
  // causes no line break while <br> and the block elements do.
  const std::string html =
      "Content-Type: text/html; "
      "charset=utf-8\n\n<html><head><title>T</title><style>p{color:red}</style></head>"
      "<body><p>Caro&nbsp;cliente,</p><div>il saldo &egrave; <b>zero</b>.<br>Saluti</div>"
      "<script>var segreto = 1;</script></body></html>";
  const std::string alternativa =
      "Content-Type: multipart/alternative; boundary=\"ALT\"\n\n--ALT\n"
      "Content-Type: text/plain\n\nversione testo\n--ALT\n" +
      html + "\n--ALT--\n";
  struct Caso {
    const char* nome;
    std::string messaggio;
    std::string atteso;
  };
  const Caso casi[] = {
      {"solo html", "From: a@x.it\n" + html, "Da: a@x.it\n\nCaro\u00a0cliente,\nil saldo è zero.\nSaluti"},
      {"alternativa: vince il testo", "From: a@x.it\n" + alternativa, "Da: a@x.it\n\nversione testo"},
      {"alternativa annidata in un misto",
       "From: a@x.it\n" + misto({alternativa.substr(0, alternativa.size() - 1), PDF}),
       "Da: a@x.it\n\nversione testo\n\nAllegati: a.pdf"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(testo(caso.messaggio), caso.atteso) << caso.nome;
}

TEST(Email, MessaggiAllegatiEProfondita) {
  // Uses its own boundary, INTERNO, because it is placed inside a message delimited by CONFINE.
  const std::string interno = "From: Luca <luca@x.it>\nSubject: Inoltro\n" +
                              misto({"Content-Type: text/plain\n\ntesto interno", PNG}, "INTERNO");
  const std::string esterno = "From: a@x.it\n" + misto({"Content-Type: text/plain\n\ntesto esterno",
                                                        "Content-Type: message/rfc822\n\n" + interno, PDF});
  // Each message lists its own attachments: b.png follows the inner text, a.pdf closes the outer
  // one.
  EXPECT_EQ(
      testo(esterno),
      "Da: a@x.it\n\ntesto esterno\n\n--- Messaggio allegato ---\nDa: Luca <luca@x.it>\nOggetto: Inoltro\n\n"
      "testo interno\n\nAllegati: b.png\n\nAllegati: a.pdf");

  // Thirteen levels below the top: the marker of the deepest is written, nothing of it.
  std::string messaggio = "Subject: livello 13\n\nprofondo\n";
  // Built from the inside out: level 13 is wrapped by 12, then 11, down to 0, which is the message
  // passed to the reader.
  for (int livello = 12; livello >= 0; --livello) {
    messaggio = "Subject: livello " + std::to_string(livello) + "\n" +
                misto({"Content-Type: message/rfc822\n\n" + messaggio}, "L" + std::to_string(livello));
  }
  const std::string letto = testo(messaggio);
  EXPECT_NE(letto.find("Oggetto: livello 12"), std::string::npos);
  EXPECT_EQ(letto.find("livello 13"), std::string::npos);
  EXPECT_EQ(letto.find("profondo"), std::string::npos);
  // Each level has no body: its header lines, the blank line, then the blank line before the marker.
  EXPECT_TRUE(letto.ends_with("Oggetto: livello 12\n\n\n--- Messaggio allegato ---")) << letto;
}

TEST(Email, AllegatiSenzaNome) {
  const std::string senza_nome = "Content-Type: application/octet-stream\n\nAAAA";
  struct Caso {
    const char* nome;
    std::string messaggio;
    std::string atteso;
  };
  // Attachments without a name are not listed, and if none has one the "Allegati:" line is left
  // out. A text part marked as attachment gives its name, and its content stays out of the body.
  const Caso casi[] = {
      {"unico allegato senza nome",
       "From: a@x.it\n" + misto({"Content-Type: text/plain\n\nciao", senza_nome}), "Da: a@x.it\n\nciao"},
      {"uno senza nome, uno con",
       "From: a@x.it\n" + misto({"Content-Type: text/plain\n\nciao", senza_nome, PDF}),
       "Da: a@x.it\n\nciao\n\nAllegati: a.pdf"},
      {"testo allegato: un nome, non un corpo",
       "From: a@x.it\n" + misto({"Content-Type: text/plain\n\nciao",
                                 "Content-Type: text/plain\nContent-Disposition: attachment; "
                                 "filename=\"note.txt\"\n\nsegreto"}),
       "Da: a@x.it\n\nciao\n\nAllegati: note.txt"},
  };
  for (const Caso& caso : casi) EXPECT_EQ(testo(caso.messaggio), caso.atteso) << caso.nome;
}

TEST(Email, VuotoERipiego) {
  const auto vuoto = carica_email("\n\n\n");
  ASSERT_FALSE(vuoto);
  EXPECT_EQ(vuoto.error(), DocumentError::empty_email());
  EXPECT_EQ(vuoto.error().testo(),
            "Questo messaggio non contiene né testo né destinatari da proteggere. Se lo hai esportato da un "
            "programma di posta, riesportalo scegliendo «messaggio completo» e non «solo intestazioni».");
  // Input without any header is taken whole as the body.
  EXPECT_EQ(testo("Questa non è una mail, solo un appunto.\nSeconda riga\n"),
            "Questa non è una mail, solo un appunto.\nSeconda riga");
  // An empty Subject is enough for the message not to count as empty; the label comes out without
  // a trailing space.
  EXPECT_EQ(testo("Subject:\n\n"), "Oggetto:");
}

TEST(Email, TroppiContenitoriAnnidati) {
  std::string apertura;
  std::string chiusura;
  // One level more than the 1,000 allowed. Each opening ends with its delimiter, so the next
  // level's headers fall inside that part; closings are prepended so that the innermost comes
  // first.
  for (int livello = 0; livello < 1001; ++livello) {
    const std::string confine = "B" + std::to_string(livello);
    apertura += "Content-Type: multipart/mixed; boundary=\"" + confine + "\"\n\n--" + confine + "\n";
    chiusura = "\n--" + confine + "--\n" + chiusura;
  }
  const auto caricato =
      carica_email("From: a@x.it\n" + apertura + "Content-Type: text/plain\n\ncorpo" + chiusura);
  ASSERT_FALSE(caricato);
  EXPECT_EQ(caricato.error(), DocumentError::safety_limit(
                                  "il messaggio dichiara più di 1000 parti multiple o messaggi allegati"));
}

TEST(Email, LoadSceglieIlLettoreDallEstensione) {
  const prova::FileDiProva file("messaggio.eml", INTESTAZIONI + "\nciao\n");
  const auto caricato = load(file.percorso());
  ASSERT_TRUE(caricato);
  EXPECT_TRUE(caricato->text.ends_with("\n\nciao"));
}

TEST(Email, TestoDaHtml) {
  struct Caso {
    const char* html;
    const char* atteso;
  };
  // Runs of white space collapse to one space, unclosed elements still give their text, and the
  // document type adds nothing. Empty input gives empty text.
  const Caso casi[] = {
      {"<p>uno</p><p>due</p>", "uno\ndue"},
      {"<ul><li>a</li><li>b &amp; c</li></ul>", "a\nb & c"},
      {"testo   con\n\n spazi", "testo con spazi"},
      {"<div><p>rotto<div>non chiuso", "rotto\nnon chiuso"},
      {"<!DOCTYPE html SYSTEM \"http://example.invalid/x.dtd\"><p>&lt;ok&gt;</p>", "<ok>"},
      {"", ""},
  };
  for (const Caso& caso : casi) EXPECT_EQ(email::testo_da_html(caso.html), caso.atteso) << caso.html;
}

}  // namespace
}  // namespace mirvessa::documents
