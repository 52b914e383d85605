#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "detection/rules/contesto.h"
#include "rules/nome_introdotto.h"
#include "shared_types/pattern.h"
#include "shared_types/unicode.h"

namespace mirvessa::detection::rules::nome_introdotto {
namespace {

struct Nome {
  std::string_view id;
  std::size_t inizio;
  std::size_t fine;
};

struct Caso {
  std::string_view testo;
  std::vector<Nome> attesi;
};

void verifica(const std::vector<Caso>& casi) {
  for (const Caso& caso : casi) {
    const RisultatoRegola trovate = find_nome_introdotto(caso.testo);
    ASSERT_TRUE(trovate.has_value()) << caso.testo;
    ASSERT_EQ(trovate->size(), caso.attesi.size()) << caso.testo;
    for (std::size_t i = 0; i < caso.attesi.size(); ++i) {
      const DetectedEntity& e = (*trovate)[i];
      const Nome& atteso = caso.attesi[i];
      EXPECT_EQ(e.id, atteso.id) << caso.testo;
      EXPECT_EQ(e.start, atteso.inizio) << caso.testo;
      EXPECT_EQ(e.end, atteso.fine) << caso.testo;
      EXPECT_EQ(e.original_value, caso.testo.substr(atteso.inizio, atteso.fine - atteso.inizio));
      EXPECT_EQ(e.category, EntityCategory::NomeCompleto);
      EXPECT_EQ(e.confidence,
                atteso.id.starts_with("nome_intro_") ? ConfidenceLevel::High : ConfidenceLevel::Medium)
          << caso.testo;
      EXPECT_FALSE(e.deterministically_validated);
      EXPECT_FALSE(e.placeholder.has_value());
      EXPECT_EQ(e.source, DetectionSource::DeterministicRule);
      EXPECT_EQ(e.review_status, ReviewStatus::Pending);
    }
  }
}

TEST(NomeIntrodotto, DopoUnaIntroduzione) {
  verifica({
      {"Il sottoscritto Luca Bianchi, nato a Roma", {{"nome_intro_0", 16, 28}}},
      {"Il sottoscritto Luca Bianchi residente a Roma", {{"nome_intro_0", 16, 28}}},
      {"Nome: Luca", {{"nome_intro_0", 6, 10}}},
      {"Paziente: Bianchi", {}},
      {"Paziente: Dott. Bianchi", {}},
      {"Paziente: Dott. Luca Bianchi", {{"nome_intro_0", 10, 28}}},
      {"Nominativo:\nLuca Bianchi", {{"nome_intro_0", 12, 24}}},
      // The blank line parts the label from the name; the name is then only the last sentence.
      {"Nominativo:\n\nLuca Bianchi", {{"nome_firma_0", 13, 25}}},
      {"Nome: Luca De", {{"nome_intro_0", 6, 10}}},
      {"Il sottoscritto Luca De", {}},
      {"cliente Bianchi e Neri", {}},
      {"Il sottoscritto Anna Maria Luisa Teresa Rossi", {{"nome_intro_0", 16, 39}}},
      {"pronome Luca Bianchi", {}},
      // A number and a one-letter word after the label are passed over.
      {"Cognome n. 2 Rossi", {{"nome_intro_0", 13, 18}}},
      // A person label of the trigger table introduces like a fixed one.
      {"Account holder: Luca Bianchi", {{"nome_intro_0", 16, 28}}},
      {"La sig.ra Anna Neri ha firmato", {{"nome_intro_0", 10, 19}}},
      {"Sig.ra Anna Neri", {{"nome_intro_0", 7, 16}}},
  });
}

// An introducer in any case, also at the start of the text, where fewer than eight bytes come
// before its end, and after a Latin-1 letter.
TEST(NomeIntrodotto, IntroduzioneInOgniCaso) {
  verifica({
      {"IL SOTTOSCRITTO Luca Bianchi, nato a Roma", {{"nome_intro_0", 16, 28}}},
      {"CLIENTE: Luca Bianchi", {{"nome_intro_0", 9, 21}}},
      {"Nome E COGNOME: Luca", {{"nome_intro_0", 16, 20}}},
      {"DR. Luca Bianchi", {{"nome_intro_0", 4, 16}}},
      {"dR. Luca Bianchi", {{"nome_intro_0", 4, 16}}},
      {"SIG.RA Anna Neri", {{"nome_intro_0", 7, 16}}},
      {"x Nome: Luca", {{"nome_intro_0", 8, 12}}},
      {"\u00E0 Cognome: Bianchi", {{"nome_intro_0", 12, 19}}},
  });
}

// A full stop after a name word ends the sentence and the name; after a title it does not.
TEST(NomeIntrodotto, NonOltreLaFineDellaFrase) {
  verifica({
      {"Scrivo per conto della dott.ssa Giulia Bianchi. L'Avv. Luca De Santis ha ricevuto la pratica.",
       {{"nome_intro_0", 32, 46}, {"nome_intro_1", 55, 69}}},
      {"Il sottoscritto Luca Bianchi. Roma Nord.", {{"nome_intro_0", 16, 28}}},
      {"Il sottoscritto Luca Bianchi.\" Roma Nord.", {{"nome_intro_0", 16, 28}}},
      {"Il sottoscritto Luca De. Santis Neri.", {}},
      {"Paziente: Luca Dott. Bianchi Neri.", {{"nome_intro_0", 10, 33}}},
      {"Paziente: Dott. Luca Bianchi", {{"nome_intro_0", 10, 28}}},
  });
}

// An introducer that ends an item of a list does not reach into the next item, on the next line
// after a dash or a bullet; it still does on the same line, or onto a line that opens no item.
TEST(NomeIntrodotto, IntroduzioneInUnaVoceDiElenco) {
  verifica({
      {"  - conquistare il cliente\n  - Anna Neri\nfine", {}},
      {"  * conquistare il cliente\n  \u2013 Anna Neri\nfine", {}},
      {"Nota per il cliente\n  - Anna Neri\nfine", {{"nome_intro_0", 24, 33}}},
      {"  - il cliente\n    Anna Neri\nfine", {{"nome_intro_0", 19, 28}}},
      {"- il cliente - Anna Neri\nfine", {{"nome_intro_0", 15, 24}}},
  });
}

// The introducer is read in the lower-cased text: letters whose lower case is not ASCII must
// neither hide it nor move it.
TEST(NomeIntrodotto, IntroduzioneAccantoALettereNonAscii) {
  verifica({
      {"\u00C0 Il sottoscritto Luca Bianchi", {{"nome_intro_0", 19, 31}}},
      {"\u039F\u0394\u039F\u03A3 Il sottoscritto Luca Bianchi", {{"nome_intro_0", 25, 37}}},
      {"A\u03A3 il sottoscritto Luca Bianchi", {{"nome_intro_0", 20, 32}}},
      // Lower-casing "\u0130" adds a byte: nothing is looked for.
      {"\u0130 Il sottoscritto Luca Bianchi", {}},
      // Two bytes gained, two lost before the introducer: the lengths agree again.
      {"\u0130\u0130 \u212A Il sottoscritto Luca Bianchi", {{"nome_intro_0", 25, 37}}},
  });
}

TEST(NomeIntrodotto, Firme) {
  verifica({
      {"Cordiali saluti,\n\nAnna Neri", {{"nome_firma_0", 18, 27}}},
      {"Cordiali saluti\nUfficio Acquisti", {}},
      {"Anna Neri", {}},
      {"Ci vediamo domani.\nAnna Neri", {{"nome_firma_0", 19, 28}}},
      {"Verbale - Anna Neri", {{"nome_firma_0", 10, 19}}},
      {"Anna Neri <anna@example.it>", {{"nome_firma_0", 0, 9}}},
      // the address in brackets after another "@" of its line; none without a character before "@"
      {"scrivere a anna@example.it o a Anna Neri (anna@example.it).\nfine", {{"nome_firma_0", 31, 40}}},
      {"Anna Neri <\tanna@example.it>\nfine", {}},
      {"Anna Neri <@example.it>\nfine", {}},
      {"Cordiali saluti,\n\n\nAnna Neri\nufficio", {}},
      {"Distinti saluti\r\nAnna Maria Neri.\r\n", {{"nome_firma_0", 17, 32}}},
  });
}

// An attribution mark before the name on the last line: the name alone is the signature; the
// other conditions stand (the whole last line, a name's shape, no office word).
TEST(NomeIntrodotto, FirmaDopoUnSegnoDiAttribuzione) {
  verifica({
      {"Mai dire mai.\n\t\t-- Anna Neri", {{"nome_firma_0", 19, 28}}},
      {"Mai dire mai.\n\u2014Anna Neri", {{"nome_firma_0", 17, 26}}},
      {"Mai dire mai.\n\u2013 Anna Neri", {{"nome_firma_0", 18, 27}}},
      {"Mai dire mai.\n- Anna Neri", {{"nome_firma_0", 16, 25}}},
      // a mark inside the last sentence, not at the start of its line
      {"Mai dire mai -- Anna Neri", {}},
      {"Mai dire mai.\n-- Ufficio Acquisti", {}},
      {"Mai dire mai.\n-- Anna Neri, \"Diario\"", {}},
      {"Mai dire mai.\n--Anna Neri", {}},
      {"Mai dire mai.\n-- ", {}},
      // An apostrophe for a final accent stays out; an initial's full stop does not split the
      // last line, and a line with an initial is no signature of capitalised words.
      {"Mai dire mai.\n-- Salvador Dali'", {{"nome_firma_0", 17, 30}}},
      {"Mai dire mai.\n-- H. Allen Smith", {}},
  });
}

// An indented last line that goes on with an attribution line, right after it or after other
// indented lines, is the attribution's source, not a signature; after a line that is no
// attribution, a blank line, a row of hyphens or a mark inside its line, it still signs.
TEST(NomeIntrodotto, RigaCheContinuaUnAttribuzione) {
  verifica({
      {"Mai dire mai.\n\t\t-- Gli altoparlanti,\n\t\t   Stazione Centrale", {}},
      {"Mai dire mai.\r\n\t\t-- Gli altoparlanti,\r\n\t\t   Stazione Centrale", {}},
      {"Mai dire mai.\n\u2014 Gli altoparlanti,\n   Stazione Centrale", {}},
      {"Mai dire mai.\n  \u2013 Gli altoparlanti,\n   Stazione Centrale", {}},
      {"Mai dire mai.\n\t\t-- Gli altoparlanti\n\t\t   della metropolitana,\n\t\t   Stazione Centrale", {}},
      {"Mai dire mai.\n\t\tGli altoparlanti,\n\t\t   Anna Neri", {{"nome_firma_0", 39, 48}}},
      {"Mai dire mai.\n\t\t-- Gli altoparlanti,\nAnna Neri", {{"nome_firma_0", 37, 46}}},
      {"Mai dire mai.\n\t\t-- Gli altoparlanti,\n\n\t\t   Anna Neri", {{"nome_firma_0", 43, 52}}},
      {"Mai dire mai.\n\t\t--- Gli altoparlanti,\n\t\t   Anna Neri", {{"nome_firma_0", 43, 52}}},
      {"Mai dire mai. -- Gli altoparlanti,\n\t\t   Anna Neri", {{"nome_firma_0", 40, 49}}},
      {"\n\t\t   Anna Neri", {{"nome_firma_0", 6, 15}}},
  });
}

// A document title: the title word in any case, then blanks and a dash or a line break, or
// "curriculum" and "vitae" apart by any white space. A text line follows, so that the name is not
// also the last sentence.
TEST(NomeIntrodotto, NomeNelTitolo) {
  verifica({
      {"Scheda \t-\tAnna Neri: dati.\nfine", {{"nome_firma_0", 10, 19}}},
      {"SCHEDA \u2013 Anna Neri.\nfine", {{"nome_firma_0", 11, 20}}},
      {"Report\u2014Anna Neri, dati\nfine", {{"nome_firma_0", 9, 18}}},
      {"Curriculum \r\nAnna Neri\nfine", {{"nome_firma_0", 13, 22}}},
      {"Curriculum                                   vitae\nAnna Neri\nfine", {{"nome_firma_0", 51, 60}}},
      {"curriculum\u00A0\u2003VITAE\n  Anna Neri\nfine", {{"nome_firma_0", 23, 32}}},
      {"R\u00C9SUM\u00C9\nAnna Neri\nfine", {{"nome_firma_0", 9, 18}}},
      // The long s is an "s" to the case-insensitive title words.
      {"Do\u017F\u017Fier - Anna Neri\nfine", {{"nome_firma_0", 12, 21}}},
      {"Verbale - Anna Neri\nfine \u017F", {{"nome_firma_0", 10, 19}}},
      // Inside a longer word, or before a dash of another kind, no title.
      {"xreport - Anna Neri\nfine", {}},
      {"informazioni - Anna Neri\nfine", {}},
      {"Dossier\u2012 Anna Neri\nfine", {}},
      // Before a line break only "curriculum", "resume", "résumé" and "cv" stand as titles.
      {"CV\nAnna Neri\nfine", {{"nome_firma_0", 3, 12}}},
      {"cV\t\nAnna Neri\nfine", {{"nome_firma_0", 4, 13}}},
      {"RESUME\nAnna Neri\nfine", {{"nome_firma_0", 7, 16}}},
      {"r\u00E9sum\u00E9 \r\nAnna Neri\nfine", {{"nome_firma_0", 11, 20}}},
      {"R\u00C9sum\u00C9\nAnna Neri\nfine", {{"nome_firma_0", 9, 18}}},
      {"Curriculum\tVitae\r\nAnna Neri\nfine", {{"nome_firma_0", 18, 27}}},
      {"Verbale\nAnna Neri\nfine", {}},
      {"curriculum vit\nAnna Neri\nfine", {}},
  });
}

// A closing formula stands alone on its line, after blanks, in any case (the long s is an "s"),
// across a line break or a space outside ASCII; its first word glued to more of a word is none.
TEST(NomeIntrodotto, ChiusureInOgniForma) {
  verifica({
      {"Cordialit\u00E0,\nAnna Neri\nfine", {{"nome_firma_0", 13, 22}}},
      {"CORDIALIT\u00C0\nAnna Neri\nfine", {{"nome_firma_0", 12, 21}}},
      {"cordialita\n\nAnna Neri\nfine", {{"nome_firma_0", 12, 21}}},
      {"  \tDistinti \u017Faluti\nAnna Neri\nfine", {{"nome_firma_0", 20, 29}}},
      {"Cordiali\nsaluti\nAnna Neri\nfine", {{"nome_firma_0", 16, 25}}},
      {"Grazie\u00A0mille\nAnna Neri\nfine", {{"nome_firma_0", 14, 23}}},
      {"Un saluto\r\nAnna Neri\r\nfine", {{"nome_firma_0", 11, 20}}},
      {"testo\nA presto!\nAnna Neri\nfine", {{"nome_firma_0", 16, 25}}},
      {"Thank you.\nAnna Neri\nfine", {{"nome_firma_0", 11, 20}}},
      {"Unsaluto\nAnna Neri\nfine", {}},
      {"Cordialmente_\nAnna Neri\nfine", {}},
      {"x\nsaluti", {}},
  });
}

TEST(NomeIntrodotto, ChatEdElenchi) {
  verifica({
      {"[12/03/2024, 10:15] Marco: ciao", {{"nome_riga_0", 20, 25}}},
      {"[12/03/2024, 10:15] Sistema: avvio", {}},
      {"Marco: ciao\nMarco: ok", {}},
      {"Anna Neri: ciao\nAnna Neri: ok", {{"nome_riga_0", 0, 9}, {"nome_riga_1", 16, 25}}},
      {"Anna Neri: ciao", {}},
      {"[10:15] Anna Neri: ciao\nLuca Bianchi: ok", {{"nome_riga_0", 8, 17}, {"nome_riga_1", 24, 36}}},
      {"- Anna Neri, segretaria", {{"nome_riga_0", 2, 11}}},
      {"- Anna Neri, bravissima", {}},
      {"Presenti:\n- Anna Neri", {{"nome_riga_0", 12, 21}}},
      {"Note:\n- Anna Neri", {}},
      // Other items and one blank line between the heading and the item are passed over.
      {"Partecipanti\n\n1. Luca Bianchi\n2) Anna Neri", {{"nome_riga_0", 17, 29}, {"nome_riga_1", 33, 42}}},
      {"Partecipanti\n\n- Luca Bianchi\n\n- Anna Neri", {{"nome_riga_0", 16, 28}}},
      // One speaker a line, at its start (after blanks), with a blank after the colon.
      {"Anna Neri: ciao Marco: x\nAnna Neri: ok", {{"nome_riga_0", 0, 9}, {"nome_riga_1", 25, 34}}},
      {" \tAnna Neri: ciao\nAnna Neri: ok", {{"nome_riga_0", 2, 11}, {"nome_riga_1", 18, 27}}},
      {"Anna Neri:ciao\nAnna Neri: ok", {}},
      {"[12/03/2024, 10:15] Giulia: avvio", {{"nome_riga_0", 20, 26}}},
      {"Anna \u00C9lise: ciao\nAnna \u00C9lise: ok", {{"nome_riga_0", 0, 11}, {"nome_riga_1", 18, 29}}},
      {"Anna de Neri: ciao\nAnna de Neri: ok", {{"nome_riga_0", 0, 12}, {"nome_riga_1", 19, 31}}},
      {"Anna Neri\u00A0: ciao\nAnna Neri\u00A0: ok", {{"nome_riga_0", 0, 9}, {"nome_riga_1", 18, 27}}},
      {"Codice fiscale: X\nCodice fiscale: Y", {}},
      {"Anna Neri .: ciao\nAnna Neri .: ok", {}},
      // A date without brackets, in digits of any script, and items after bullets of every kind.
      {"12/03/2024, 10:15 - Marco: ciao", {{"nome_riga_0", 20, 25}}},
      {"  12/03/24 10.15 \u2013 Giulia: ok", {{"nome_riga_0", 21, 27}}},
      {"\u0661\u0662/03/2024, 10:15 - Marco: ciao", {{"nome_riga_0", 22, 27}}},
      {"12/03/2024, 10:15 - Sistema: avvio", {}},
      {"1. Anna Neri, segretaria", {{"nome_riga_0", 3, 12}}},
      {"\u2022 Anna Neri, segretaria", {{"nome_riga_0", 4, 13}}},
      {"\u00B7 Anna Neri, segretaria", {{"nome_riga_0", 3, 12}}},
      {"Presenti:\n  \u25AA Anna Neri", {{"nome_riga_0", 16, 25}}},
      // One or two digits (of any script) before "." or ")", a hyphen or asterisk before a blank.
      {"1) Anna Neri, segretaria", {{"nome_riga_0", 3, 12}}},
      {"12. Anna Neri, segretaria", {{"nome_riga_0", 4, 13}}},
      {"1\u0662. Anna Neri, segretaria", {{"nome_riga_0", 5, 14}}},
      {"123. Anna Neri, segretaria", {}},
      {"*\tAnna Neri, segretaria", {{"nome_riga_0", 2, 11}}},
      {"-Anna Neri, segretaria", {}},
      {"1/3/24, 10:15 - Marco: ciao", {{"nome_riga_0", 16, 21}}},
      {"2\u0663/03/2024, 10:15 - Marco: ciao", {{"nome_riga_0", 21, 26}}},
      {"123/3/24 10:15 - Marco: ciao", {}},
  });
}

TEST(NomeIntrodotto, UnContatorePerTutteLePassate) {
  const std::string testo =
      "Il sottoscritto Luca Bianchi e la sottoscritta Anna Neri.\nCordiali saluti\nMarco Gialli";
  verifica({{testo, {{"nome_intro_0", 16, 28}, {"nome_intro_1", 47, 56}, {"nome_firma_2", 74, 86}}}});

  // U+0130 lower-cases to three bytes: no position of the lower-cased text stands for the text.
  const std::string con_i_puntata = testo + " a \u0130zmir";
  verifica({{con_i_puntata, {}}});
}

TEST(NomeIntrodotto, ConteggiDelleTabelle) {
  const Tabelle& t = tabelle();
  EXPECT_EQ(t.introduzioni_fisse.size(), 125u);
  EXPECT_EQ(t.particelle.size(), 31u);
  EXPECT_EQ(t.titoli.size(), 15u);
  EXPECT_EQ(t.parole_di_ufficio.size(), 47u);
  EXPECT_EQ(t.qualifiche.size(), 62u);
  EXPECT_EQ(t.non_nomi_di_chat.size(), 38u);
  EXPECT_EQ(t.parole_di_arresto.size(), 334u);
  EXPECT_EQ(std::set<std::string_view>(t.parole_di_arresto.begin(), t.parole_di_arresto.end()).size(), 332u);
  EXPECT_EQ(t.introduzioni_fisse.front(), "io sottoscritto");
  EXPECT_EQ(t.parole_di_arresto.back(), "ospedale");

  const std::span<const std::string_view> voci = introduzioni();
  EXPECT_EQ(voci.size(), 237u);
  EXPECT_TRUE(std::is_sorted(voci.begin(), voci.end(),
                             [](std::string_view a, std::string_view b) { return a.size() > b.size(); }));
  // Entries of equal length keep the order of the list they were built from: the fixed entries,
  // then the person labels.
  std::vector<std::string_view> origine(t.introduzioni_fisse.begin(), t.introduzioni_fisse.end());
  for (const std::string_view etichetta : contesto::etichette(contesto::ClasseTrigger::Persona)) {
    origine.push_back(etichetta);
  }
  const auto posto = [&](std::string_view voce) {
    return std::find(origine.begin(), origine.end(), voce) - origine.begin();
  };
  for (std::size_t i = 1; i < voci.size(); ++i) {
    if (voci[i - 1].size() == voci[i].size()) {
      EXPECT_LT(posto(voci[i - 1]), posto(voci[i])) << voci[i];
    }
  }
  EXPECT_EQ(std::count(voci.begin(), voci.end(), "amministratore"), 1);
}

TEST(NomeIntrodotto, IntroduzioneCheFinisceA) {
  struct CasoFine {
    std::string_view minuscolo;
    std::size_t pos;
    std::optional<std::string_view> attesa;
  };
  const CasoFine casi[] = {
      {"il sottoscritto luca", 15, "il sottoscritto"},
      {"xsottoscritto luca", 13, "sottoscritto"},
      {"nome e cognome: ", 14, "nome e cognome"},
      {"cognome", 7, "cognome"},
      {"nome", 3, std::nullopt},
      {"", 0, std::nullopt},
  };
  for (const CasoFine& caso : casi) {
    EXPECT_EQ(introduzione_che_finisce_a(caso.minuscolo, caso.pos), caso.attesa) << caso.minuscolo;
  }
}

TEST(NomeIntrodotto, ParoleDiArrestoTitoliEFirme) {
  for (const std::string_view parola : {"Nato,", "residente", "E'", "è", "Srl", "Banca):"}) {
    EXPECT_TRUE(e_arresto(parola)) << parola;
  }
  for (const std::string_view parola : {"Luca", "", ").", "Natoli"})
    EXPECT_FALSE(e_arresto(parola)) << parola;

  for (const std::string_view parola : {"Dott.", "Dott.,", "Sig.ra", "dr.", "PROF.SSA:"}) {
    EXPECT_TRUE(e_titolo(parola)) << parola;
  }
  for (const std::string_view parola : {"Dott", "dr", "Dottore", "Sig.re"})
    EXPECT_FALSE(e_titolo(parola)) << parola;

  struct CasoFirma {
    std::string_view riga;
    bool nome;
  };
  const CasoFirma casi[] = {
      {"  Anna Neri.,  ", true},      {"Dott. Anna Neri", true}, {"Anna de Neri", true},
      {"Anna Maria Neri", true},      {"Anna", false},           {"Anna Maria Luisa Neri", false},
      {"Ufficio Acquisti", false},    {"Anna Via", false},       {"anna neri", false},
      {"Anna Neri Srl", false},       {"D'Amico Neri", false},   {"Anna D’amico", true},
      {"Anna\tNeri", true},           {"Anna\u00A0Neri", false}, {"AnnaNeri", false},
      {"Dott.\u00A0Anna Neri", true},
  };
  // The last word of a name is a capital letter after a blank or a tab.
  const CasoFirma ultime_parole[] = {
      {"Anna\t\u00C9lise", true}, {"Anna de neri", false}, {"Codice fiscale", false},
      {"Anna Neri .", false},     {"Dott. Anna", false},
  };
  // A title written out and a surname sign a letter too: with no recogniser running, refusing
  // the line would leave the surname in clear.
  const CasoFirma titoli_scritti[] = {
      {"Signora Neri", true},
      {"Signor Bianchi", true},
      {"Lord Byron", true},
      {"Signora Anna Neri", true},
  };
  for (const std::span<const CasoFirma> tabella :
       {std::span<const CasoFirma>(casi), std::span<const CasoFirma>(ultime_parole),
        std::span<const CasoFirma>(titoli_scritti)}) {
    for (const CasoFirma& caso : tabella) {
      const auto nome = sembra_un_nome_in_firma(caso.riga);
      ASSERT_TRUE(nome.has_value());
      EXPECT_EQ(*nome, caso.nome) << caso.riga;
    }
  }
}

// The stop-word and title tests against a plain reading of their tables: the word lower-cased by
// the library, looked for entry by entry. The words are table entries in other cases, cut,
// lengthened, with trailing punctuation and with letters that lower-case to other lengths.
TEST(NomeIntrodotto, ParoleDiArrestoETitoliComeNelleTabelle) {
  const auto senza_in_coda = [](std::string_view parola, std::string_view caratteri) {
    while (!parola.empty() && caratteri.find(parola.back()) != std::string_view::npos)
      parola.remove_suffix(1);
    return parola;
  };
  const auto in_tabella = [](std::span<const std::string_view> tabella, std::string_view parola) {
    const std::string minuscolo = unicode::minuscolo(parola);
    return std::find(tabella.begin(), tabella.end(), minuscolo) != tabella.end();
  };
  const Tabelle& t = tabelle();
  const auto arresto_atteso = [&](std::string_view parola) {
    const std::string_view resto = senza_in_coda(parola, ",.):;");
    return !resto.empty() && in_tabella(t.parole_di_arresto, resto);
  };
  const auto titolo_atteso = [&](std::string_view parola) {
    return in_tabella(t.titoli, senza_in_coda(parola, ",.\"):;")) ||
           in_tabella(t.titoli, senza_in_coda(parola, ",\"):;"));
  };

  const std::string_view aggiunte[] = {
      "",  ".", ",", "):", "\"",       "s",        "\xC3\x80",     "\xC3\x9F",
      "x", "a", ";", ":",  "\xC2\xB5", "\xC4\xB0", "\xE2\x84\xA6", "\xCE\xA3"};
  std::mt19937 caso{20261216};
  std::vector<std::string_view> voci(t.parole_di_arresto.begin(), t.parole_di_arresto.end());
  voci.insert(voci.end(), t.titoli.begin(), t.titoli.end());
  for (const std::string_view voce : voci) {
    for (int giro = 0; giro < 8; ++giro) {
      std::string parola{voce};
      switch (caso() % 4) {
        case 0:
          parola = unicode::maiuscolo(parola);
          break;
        case 1:
          // Whole characters only: the text stays valid UTF-8.
          if (!parola.empty() && static_cast<unsigned char>(parola[0]) < 0x80)
            parola = unicode::maiuscolo(parola.substr(0, 1)) + parola.substr(1);
          break;
        case 2:
          if (parola.size() > 1 && static_cast<unsigned char>(parola.back()) < 0x80) parola.pop_back();
          break;
        default:
          break;
      }
      parola.insert(caso() % 2 == 0 ? 0 : parola.size(), aggiunte[caso() % std::size(aggiunte)]);
      parola += aggiunte[caso() % std::size(aggiunte)];
      EXPECT_EQ(e_arresto(parola), arresto_atteso(parola)) << parola;
      EXPECT_EQ(e_titolo(parola), titolo_atteso(parola)) << parola;
    }
  }
}

// The name word pattern admits the ASCII apostrophe and the hyphen inside a name, not U+2019.
TEST(NomeIntrodotto, ApostrofiNelNome) {
  verifica({
      {"Il sottoscritto Luca D'Angelo", {{"nome_intro_0", 16, 29}}},
      {"Il sottoscritto Anna Rossi-Neri", {{"nome_intro_0", 16, 31}}},
      {"Il sottoscritto Luca D\u2019Angelo", {}},
  });
}

TEST(NomeIntrodotto, LimiteDiCalcoloRiportato) {
  pattern::imposta_limiti_per_test(1, 1);
  const RisultatoRegola trovate = find_nome_introdotto("Il sottoscritto Luca Bianchi, nato a Roma");
  pattern::imposta_limiti_per_test(0, 0);
  ASSERT_FALSE(trovate.has_value());
  EXPECT_EQ(trovate.error().tipo(), pattern::PatternError::Tipo::LimiteSuperato);
}

}  // namespace
}  // namespace mirvessa::detection::rules::nome_introdotto
