/*
 * Lays out a signed attestation as a printable document: a title and a list of headings,
 * paragraphs and tables, with the Italian wording fixed in the constants. `documento` appends the
 * blocks in reading order, so the order of the calls is the order on the page. The figures come
 * from the signed content, while the signature and the public key come from the record around it
 * and are printed as given, without being verified here.
 */
#include "attestazione/documento.h"

#include <fmt/format.h>

#include "attestazione/data.h"

namespace mirvessa::attestazione {
namespace {

using export_::Blocco;
using export_::Paragrafo;
using export_::Tabella;
using export_::Titolo;

// Adjacent literals are joined with nothing between them, so each piece but the last keeps its
// trailing space; without it two words would run together.
constexpr std::string_view INTRODUZIONE =
    "Questo documento attesta che il file indicato è stato analizzato da Mirvessa e che i dati personali "
    "trovati "
    "sono stati sostituiti prima di qualunque uso esterno. L'analisi è avvenuta interamente sul dispositivo "
    "indicato: nessuna parte del documento è stata trasmessa ad alcun servizio.";
constexpr std::string_view SPIEGAZIONE_IMPRONTA =
    "L'impronta lega questa attestazione a un file preciso senza rivelarne il contenuto: chi verifica "
    "calcola "
    "l'impronta SHA-256 del proprio documento e la confronta con quella riportata qui.";
constexpr std::string_view SPIEGAZIONE_CIFRA =
    "«Con cifra di controllo» indica quante occorrenze sono state confermate da un controllo matematico "
    "proprio "
    "del dato (codice fiscale, partita IVA, IBAN). Le altre sono state riconosciute dalla forma o dal "
    "contesto e "
    "sostituite per prudenza.";
constexpr std::string_view SOLO_CONTEGGI =
    "Questa attestazione riporta soltanto quante occorrenze sono state trovate per ciascuna categoria. Non "
    "contiene, in nessuna forma, i valori sostituiti.";
constexpr std::string_view LETTURA_TESTO =
    "Testo estratto dal documento. Quello che il documento conteneva è quello che è stato analizzato.";
constexpr std::string_view LETTURA_OCR =
    "Testo letto da una scansione con riconoscimento ottico. Su una pagina inclinata o poco nitida qualche "
    "dato "
    "può non essere stato riconosciuto: per questo Mirvessa impedisce di copiare il testo finché una persona "
    "non "
    "dichiara di averlo riletto.";
// Ends in a space because one of the two answers below is appended directly to it.
constexpr std::string_view RILETTURA = "Rilettura da parte di una persona: ";
constexpr std::string_view RILETTURA_SI =
    "Sì — una persona ha dichiarato di aver riletto il testo protetto prima di usarlo.";
constexpr std::string_view RILETTURA_NO =
    "No — il testo proveniva direttamente dal documento e non ha richiesto rilettura.";
constexpr std::string_view CHIAVE_DEL_DISPOSITIVO =
    "La firma è prodotta con una chiave generata da questa installazione di Mirvessa e mai uscita dal "
    "dispositivo. Dimostra che il contenuto di questa attestazione non è stato modificato dopo la sua "
    "produzione.";
constexpr std::string_view NON_EIDAS =
    "NON è una firma elettronica qualificata ai sensi del regolamento eIDAS, e non attesta l'identità di chi "
    "ha "
    "eseguito il trattamento. Il suo valore è quello di un registro tenuto internamente: essere "
    "contemporaneo al "
    "fatto, coerente e conservato.";
constexpr std::string_view NON_REGISTRO =
    "Questo documento NON è il registro delle attività di trattamento previsto dall'articolo 30 del "
    "Regolamento "
    "(UE) 2016/679, che descrive le categorie di trattamento ed è tenuto dal titolare. È una prova puntuale, "
    "da "
    "allegare a quel registro o al fascicolo del singolo incarico.";

// Copies the view into a string the block owns, so a caller may pass text that dies right after
// the call; `paragrafo` does the same.
Blocco titolo(std::string_view testo) {
  return Titolo{2, std::string(testo)};
}
Blocco paragrafo(std::string_view testo) {
  return Paragrafo{std::string(testo)};
}

}  // namespace

export_::Documento documento(const Attestazione& attestazione) {
  const Contenuto& c = attestazione.contenuto;
  std::vector<Blocco> blocchi;
  blocchi.push_back(paragrafo(INTRODUZIONE));
  blocchi.push_back(titolo("Documento"));
  // `data_leggibile` gives back unchanged a time it cannot read, so a malformed value still shows
  // up in its row instead of stopping the export.
  blocchi.push_back(Tabella{{"", ""},
                            {{"Nome del file", c.nome_documento},
                             {"Impronta SHA-256", c.impronta_documento},
                             {"Data e ora", data_leggibile(c.quando)},
                             {"Installazione", c.installazione}}});
  blocchi.push_back(paragrafo(SPIEGAZIONE_IMPRONTA));
  blocchi.push_back(titolo("Dati personali sostituiti"));
  Tabella conteggi{{"Categoria", "Occorrenze", "Con cifra di controllo"}, {}};
  // The content stores a total for the occurrences but none for the check-digit column, so that
  // one is added up here. Categories with 3 found and 2 confirmed, then 1 and 0, give 2.
  std::uint64_t verificate = 0;
  for (const ConteggioCategoria& voce : c.categorie) {
    conteggi.righe.push_back({std::string(nome_leggibile(voce.categoria)), fmt::format("{}", voce.quante),
                              fmt::format("{}", voce.con_cifra_di_controllo)});
    verificate += voce.con_cifra_di_controllo;
  }
  // The second cell is the stored total, not a sum of the rows above; the row is added even when
  // there are no categories.
  conteggi.righe.push_back({"Totale", fmt::format("{}", c.totale_occorrenze), fmt::format("{}", verificate)});
  blocchi.push_back(std::move(conteggi));
  blocchi.push_back(paragrafo(SPIEGAZIONE_CIFRA));
  blocchi.push_back(paragrafo(SOLO_CONTEGGI));
  blocchi.push_back(titolo("Come è stato letto"));
  // Any provenance other than optical recognition gets the plain-text wording, a new enum value
  // included.
  blocchi.push_back(
      paragrafo(c.provenienza == Provenienza::RiconoscimentoOttico ? LETTURA_OCR : LETTURA_TESTO));
  // The formatted string is a temporary that lives until the end of this statement, long enough
  // for `paragrafo` to copy it.
  blocchi.push_back(
      paragrafo(fmt::format("{}{}", RILETTURA, c.revisionato_da_persona ? RILETTURA_SI : RILETTURA_NO)));
  blocchi.push_back(titolo("Integrità e limiti"));
  blocchi.push_back(
      Tabella{{"", ""}, {{"Firma", attestazione.firma}, {"Chiave pubblica", attestazione.chiave_pubblica}}});
  blocchi.push_back(paragrafo(CHIAVE_DEL_DISPOSITIVO));
  blocchi.push_back(paragrafo(NON_EIDAS));
  blocchi.push_back(paragrafo(NON_REGISTRO));
  return export_::Documento{std::string(TITOLO_DOCUMENTO), std::move(blocchi), std::nullopt};
}

}  // namespace mirvessa::attestazione
