// The recognisers that skip work by the word index of the scan (the words, the first bytes of long
// characters) find inside a scan exactly what they find on their own, where the index rules
// nothing out: on texts at the edges of what the index tells.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "prefiltro/prefiltro.h"
#include "rules/documento_identita.h"
#include "rules/email.h"
#include "rules/nome_introdotto.h"
#include "rules/relazione.h"
#include "rules/segreti.h"
#include "rules/via.h"

namespace mirvessa::detection {
namespace {

using Trova = rules::RisultatoRegola (*)(std::string_view);

TEST(IndiceNelMotore, StesseTrovateConOSenzaIndice) {
  const std::string_view testi[] = {
      // Role words: after a digit, in capitals, inside a longer word, announced by a label.
      "contatto di emergenza: il 2zio Mario",
      "in caso di emergenza avvisare la MOGLIE",
      "condizioni del servizio, contatto di emergenza",
      "grado di parentela: cugina",
      "relazionecognata e contatto emergenza",
      // Introducers: glued to a longer word, in capitals, of several words, with full stops.
      "IL SOTTOSCRITTO Mario Rossi dichiara",
      "xsig. Mario Rossi e la Sig.ra Anna Bianchi",
      "il datore di lavoro Giulia Verdi",
      "dott.ssa Elena Conti, nome e cognome: Paolo Greco",
      "nessuna introduzione qui, solo parole in minuscolo",
      // Titles before a line break or a dash.
      "Curriculum vitae\nMario Rossi\n",
      "CV\nAnna Neri\n",
      "R\u00C9SUM\u00C9\nLuca Bruno\n",
      "Pratica - Marco Gallo:",
      "pratica\nMarco Gallo\n",
      // Private keys.
      "-----BEGIN PRIVATE KEY-----\nMIIEvQIBADANBgkqhkiG9w0BAQEFAASC\n-----END PRIVATE KEY-----\n",
      "begin\n-----BEGIN RSA PRIVATE KEY-----\nabc\n",
      // Codes in texts of Latin-1 letters only, or with a no-break space or another long character.
      "gi\u00E0 carta d'identit\u00E0 AB1234567 citt\u00E0",
      "passaporto YA1234567 \u00E8 scaduto",
      "patente AB\u00A01234567 gi\u00E0",
      "CI n. AB 1234567 \u20AC 10",
      "gi\u00E0 documento \u00C0B1234567",
      "documento AB123456\u0663",
      // Street types: with full stops, "località", after a no-break space.
      "abito in via Roma 1, 00184 Roma",
      "Loc. Pian di Sco 3 e localit\u00E0 Boschetto 3",
      "V.le Europa 5, P.zza Duomo 2, c.so Vittorio 3, str. Provinciale 12",
      "residente\u00A0Viale Mazzini 9",
      "vivo a Roma, via e basta",
      // Obfuscated addresses.
      "scrivere a mario.rossi at example dot com",
      "mario (at) example (dot) it oppure anna chiocciola esempio punto it",
      "AT\u00A0mario@example.it",
  };
  const Trova riconoscitori[] = {rules::relazione::find_relazione, rules::nome_introdotto::find_nome_introdotto,
                                 rules::segreti::find_segreti, rules::documento_identita::find_documento_identita,
                                 rules::via::find_indirizzo, rules::email::find_email};
  for (const std::string_view testo : testi) {
    for (std::size_t r = 0; r < std::size(riconoscitori); ++r) {
      const rules::RisultatoRegola da_solo = riconoscitori[r](testo);
      ASSERT_TRUE(da_solo.has_value()) << testo;
      const prefiltro::AmbitoIndice ambito(testo);
      const rules::RisultatoRegola nel_motore = riconoscitori[r](testo);
      ASSERT_TRUE(nel_motore.has_value()) << testo;
      EXPECT_EQ(*nel_motore, *da_solo) << "riconoscitore " << r << ": " << testo;
    }
  }
}

}  // namespace
}  // namespace mirvessa::detection
