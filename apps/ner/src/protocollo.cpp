/*
 * Turns one line of request into one line of JSON answer, and makes the lines that report a start,
 * a failed start or an error. A request goes first through a quick reader for the plain
 * {"testo":"..."} form, and through the generic JSON reader when that one declines it. Both routes
 * hand their text to riconosci, with or without a Memoria of the last text, and the entities found
 * are written straight to bytes. Refusals come back as {"error":...} lines. The one-shot entry
 * differs at both ends: it takes the bare text, not JSON, and answers with a bare array.
 */
#include "ner/protocollo.h"

#include <cstring>

#include <fmt/format.h>

#include "ner/riconoscitore.h"
#include "shared_types/json.h"
#include "shared_types/utf8.h"

namespace mirvessa::ner {

namespace {

// The keys go in as text, label, start, end, the order riga_delle_entita writes by hand: a field
// added or moved here must change there too.
json::Ordinato lista_entita(const std::vector<Entita>& entita) {
  json::Ordinato lista = json::Ordinato::array();
  for (const Entita& e : entita) {
    json::Ordinato voce = json::Ordinato::object();
    voce["text"] = e.testo;
    voce["label"] = std::string(e.etichetta);
    voce["start"] = e.inizio;
    voce["end"] = e.fine;
    lista.push_back(std::move(voce));
  }
  return lista;
}

// The answer {"entita":[...]} as json::scrivi writes the tree of lista_entita, written directly.
std::string riga_delle_entita(const std::vector<Entita>& entita) {
  std::optional<std::string> riga = json::a_misura([&entita](auto& uscita) {
    uscita.byte(R"({"entita":[)");
    for (std::size_t k = 0; k < entita.size(); ++k) {
      const Entita& e = entita[k];
      // The comma goes before every entry but the first, so no entities give {"entita":[]} and two
      // give one comma between them.
      uscita.byte(k == 0 ? R"({"text":)" : R"(,{"text":)");
      if (!uscita.stringa(e.testo)) return false;
      uscita.byte(R"(,"label":)");
      if (!uscita.stringa(e.etichetta)) return false;
      uscita.byte(R"(,"start":)");
      uscita.numero(e.inizio);
      uscita.byte(R"(,"end":)");
      uscita.numero(e.fine);
      uscita.byte("}");
    }
    uscita.byte("]}");
    return true;
  });
  if (riga) return std::move(*riga);
  // Not UTF-8: the tree's writer stops the program, as for any other answer.
  json::Ordinato risposta = json::Ordinato::object();
  risposta["entita"] = lista_entita(entita);
  return json::scrivi(risposta);
}

// The text of a request written exactly as the detection command writes it, {"testo":"..."}
// with only the short escapes, read without the tree; nothing for any other line, which the
// generic reader then reads (and refuses, with its message, when it is no valid request).
std::optional<std::string> testo_semplice(std::string_view riga) {
  constexpr std::string_view APERTURA = R"({"testo":")";
  constexpr std::string_view CHIUSURA = R"("})";
  // The length test keeps the two ends from sharing a quote: {"testo":"} has 11 bytes, starts and
  // ends as wanted, but 11 - 10 - 2 would wrap round in the size of the body.
  if (riga.size() < APERTURA.size() + CHIUSURA.size() || !riga.starts_with(APERTURA) ||
      !riga.ends_with(CHIUSURA))
    return std::nullopt;
  const std::string_view corpo =
      riga.substr(APERTURA.size(), riga.size() - APERTURA.size() - CHIUSURA.size());
  std::string testo;
  // Each two-byte escape becomes one byte and the rest is copied as it is, so the body's length is
  // room enough. The value the lambda returns becomes the length of the text, with 0 for a line it
  // gives up on.
  testo.resize_and_overwrite(corpo.size(), [&corpo](char* dati, std::size_t) {
    char* p = dati;
    for (std::size_t pos = 0; pos < corpo.size();) {
      const std::size_t corsa = json::fine_dei_byte_semplici(corpo, pos);
      std::memcpy(p, corpo.data() + pos, corsa - pos);
      p += corsa - pos;
      pos = corsa;
      if (pos == corpo.size()) break;
      // A quote or a control character here, a \u escape or a backslash at the end: not the
      // simple form.
      if (corpo[pos] != '\\' || pos + 1 == corpo.size()) return std::size_t{0};
      // With the four bytes a\nb as body, the run "a" is copied, the escape gives one line feed
      // and moves pos from 1 to 3, then "b" is copied: three bytes are returned.
      switch (corpo[pos + 1]) {
        case '"':
          *p++ = '"';
          break;
        case '\\':
          *p++ = '\\';
          break;
        case '/':
          *p++ = '/';
          break;
        case 'b':
          *p++ = '\b';
          break;
        case 'f':
          *p++ = '\f';
          break;
        case 'n':
          *p++ = '\n';
          break;
        case 'r':
          *p++ = '\r';
          break;
        case 't':
          *p++ = '\t';
          break;
        default:
          return std::size_t{0};
      }
      pos += 2;
    }
    return static_cast<std::size_t>(p - dati);
  });
  // An empty result stands for a line left to the generic reader; an empty text has no bytes.
  if (testo.empty() && !corpo.empty()) return std::nullopt;
  // The bytes above ASCII were copied without being decoded, so the whole text is checked here; a
  // bad one sends the line to the generic reader.
  if (!utf8::valido(testo)) return std::nullopt;
  return testo;
}

std::string troppe_entita() {
  return fmt::format("il testo contiene più di {} nomi: non viene analizzato", MASSIMO_ENTITA);
}

}  // namespace

std::string riga_pronto() {
  return R"({"pronto":true})";
}

// The message may hold bytes that are not UTF-8; the fixed line then takes its place, so the
// caller still gets valid JSON with "pronto" false.
std::string riga_avvio_fallito(std::string_view errore) {
  json::Ordinato riga = json::Ordinato::object();
  riga["pronto"] = false;
  riga["error"] = std::string(errore);
  return json::scrivi_se_utf8(riga).value_or(R"({"pronto":false,"error":"avvio non riuscito"})");
}

std::string riga_errore(std::string_view errore) {
  json::Ordinato riga = json::Ordinato::object();
  riga["error"] = std::string(errore);
  return json::scrivi_se_utf8(riga).value_or(R"({"error":"errore del riconoscitore"})");
}

std::string riga_richiesta_troppo_lunga() {
  return riga_errore(fmt::format("richiesta troppo lunga (oltre {} byte)", MASSIMA_RICHIESTA));
}

namespace {

// The length is checked before any reading, and a line of exactly MASSIMA_RICHIESTA bytes is still
// accepted. A null `memoria` means that nothing is kept between requests; a request refused before
// riconosci leaves the memory as it was.
std::string risposta_a(const Lessico& lessico, std::string_view riga, Memoria* memoria) {
  if (riga.size() > MASSIMA_RICHIESTA) return riga_richiesta_troppo_lunga();
  std::optional<std::string> semplice = testo_semplice(riga);
  std::optional<json::Valore> valore;
  // Points into `semplice` or, later, into `valore`, so both are declared out here and outlive the
  // branch that fills them.
  const std::string* testo = semplice ? &*semplice : nullptr;
  if (!semplice) {
    auto letto = json::analizza(riga);
    if (!letto) return riga_errore("richiesta non valida: " + letto.error().testo());
    valore = std::move(*letto);
    if (valore->tipo() != json::Tipo::Oggetto)
      return riga_errore("richiesta non valida: non è un oggetto JSON");
    // The loop goes on after finding the field so that a second one is refused:
    // {"testo":"a","testo":"b"} gets here because the bare quote after a stops the quick reader.
    // Members with other names are passed over.
    for (const auto& [chiave, campo] : valore->membri()) {
      if (chiave != "testo") continue;
      if (testo != nullptr) return riga_errore("richiesta non valida: campo 'testo' ripetuto");
      if (campo.tipo() != json::Tipo::Stringa)
        return riga_errore("richiesta non valida: il campo 'testo' non è una stringa");
      testo = &campo.come_stringa();
    }
    if (testo == nullptr) return riga_errore("richiesta senza campo 'testo'");
  }
  // The overload with a memory takes its text by value. The quick reader's string is moved into
  // it, so `testo` must not be read afterwards; the generic reader's belongs to `valore` and is
  // copied.
  const auto entita = memoria == nullptr ? riconosci(lessico, *testo)
                      : semplice         ? riconosci(lessico, std::move(*semplice), *memoria)
                                         : riconosci(lessico, *testo, *memoria);
  if (!entita) return riga_errore(troppe_entita());
  return riga_delle_entita(*entita);
}

}  // namespace

std::string rispondi(const Lessico& lessico, std::string_view riga) {
  return risposta_a(lessico, riga, nullptr);
}

std::string rispondi(const Lessico& lessico, std::string_view riga, Memoria& memoria) {
  return risposta_a(lessico, riga, &memoria);
}

std::string rispondi_una_volta(const Lessico& lessico, std::string_view ingresso) {
  if (ingresso.size() > MASSIMA_RICHIESTA)
    return riga_errore(fmt::format("testo troppo lungo (oltre {} byte)", MASSIMA_RICHIESTA));
  // Checked before the recognizer, so that bad bytes get an error line with their position and do
  // not reach json::scrivi, which stops the program on them.
  if (const auto errato = utf8::primo_byte_non_valido(ingresso))
    return riga_errore(fmt::format("testo non in UTF-8 (byte {})", *errato));
  const auto entita = riconosci(lessico, ingresso);
  if (!entita) return riga_errore(troppe_entita());
  return json::scrivi(lista_entita(*entita));
}

}  // namespace mirvessa::ner
