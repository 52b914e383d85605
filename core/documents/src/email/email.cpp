// A saved e-mail message: the addresses of sender and recipients, subject, date, the body, the
// names of the attachments and, down to a fixed depth, the same for every attached message.
#include "email/email.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

#include <fmt/format.h>

#include "documents/decodifica.h"
#include "lettori.h"
#include "shared_types/unicode.h"

namespace mirvessa::documents {

namespace email {

namespace {

// Deleter for GObject references. std::unique_ptr does not call it for a null pointer, so a
// constructor that returned null needs no extra check.
struct Rilascia {
  void operator()(gpointer oggetto) const { g_object_unref(oggetto); }
};
template <typename T>
using Oggetto = std::unique_ptr<T, Rilascia>;

// Counterpart for plain memory handed out by GLib, which must go back through g_free rather than
// delete.
struct LiberaG {
  void operator()(gpointer memoria) const { g_free(memoria); }
};
using TestoG = std::unique_ptr<char, LiberaG>;

// Groups hold mailboxes; a group inside a group is not valid mail, and is not followed further.
constexpr int GRUPPI_ANNIDATI = 4;

// Pairs a gmime getter with the label of its output line. The lists returned by the getters belong
// to the message and are not released here.
struct Intestazione {
  InternetAddressList* (*elenco)(GMimeMessage*);
  std::string_view etichetta;
};
// The order here is the order of the address lines in the text.
const Intestazione INTESTAZIONI[] = {
    {g_mime_message_get_from, "Da"},
    {g_mime_message_get_to, "A"},
    {g_mime_message_get_cc, "Cc"},
    {g_mime_message_get_bcc, "Ccn"},
    {g_mime_message_get_reply_to, "Rispondi a"},
};

// GMime returns null for an absent name or address. That becomes an empty string, so indirizzi can
// test both with empty().
std::string testo_c(const char* testo) {
  return testo != nullptr ? da_utf8(testo) : std::string();
}

// Appends one text per mailbox to testi, in list order. A group contributes its members at its own
// place, while its name is not written.
void indirizzi(InternetAddressList* elenco, std::vector<std::string>& testi, int livello) {
  if (elenco == nullptr) return;
  const int quanti = internet_address_list_length(elenco);
  for (int i = 0; i < quanti; ++i) {
    InternetAddress* indirizzo = internet_address_list_get_address(elenco, i);
    if (indirizzo == nullptr) continue;
    if (INTERNET_ADDRESS_IS_GROUP(indirizzo)) {
      // The top list has livello 0, so member lists are read at livello 1 to 4 and a group found
      // at livello 4 is dropped. This bounds the recursion whatever the header holds.
      if (livello < GRUPPI_ANNIDATI) {
        indirizzi(internet_address_group_get_members(INTERNET_ADDRESS_GROUP(indirizzo)), testi, livello + 1);
      }
      continue;
    }
    if (!INTERNET_ADDRESS_IS_MAILBOX(indirizzo)) continue;
    const std::string nome(unicode::senza_spazi_ai_bordi(testo_c(internet_address_get_name(indirizzo))));
    const std::string posta(unicode::senza_spazi_ai_bordi(
        testo_c(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(indirizzo)))));
    std::string testo;
    // Both present give "Anna <anna@x>"; with just one, that one stands alone. When both are blank
    // nothing is added, so the joined line has no empty item between commas.
    if (!nome.empty() && !posta.empty()) {
      testo = fmt::format("{} <{}>", nome, posta);
    } else {
      testo = nome.empty() ? posta : nome;
    }
    if (!testo.empty()) testi.push_back(std::move(testo));
  }
}

// Written as the page writes its dates ("5 mar 2024, 10:20"), in the sender's time with the
// header's own offset after it, "(UTC)" for a zero one: the reader of the text is a person.
std::string data_italiana(GDateTime* data) {
  static constexpr const char* MESI[] = {"gen", "feb", "mar", "apr", "mag", "giu",
                                         "lug", "ago", "set", "ott", "nov", "dic"};
  // The month indexes MESI, so a value outside 1 to 12 must not go on. The empty result makes
  // raccogli_messaggio leave out the date line.
  const int mese = g_date_time_get_month(data);
  if (mese < 1 || mese > 12) return {};
  std::string testo = fmt::format("{} {} {}, {:02}:{:02}", g_date_time_get_day_of_month(data), MESI[mese - 1],
                                  g_date_time_get_year(data), g_date_time_get_hour(data),
                                  g_date_time_get_minute(data));
  const GTimeSpan scarto = g_date_time_get_utc_offset(data);
  if (scarto == 0) return testo + " (UTC)";
  // GTimeSpan counts microseconds. The sign is taken off before dividing, since a negative
  // remainder would spoil the minutes: an offset of -5 h 30 min becomes 330 minutes and prints as
  // "(UTC-05:30)".
  const std::int64_t minuti = (scarto < 0 ? -scarto : scarto) / G_TIME_SPAN_MINUTE;
  return fmt::format("{} (UTC{}{:02}:{:02})", testo, scarto < 0 ? '-' : '+', minuti / 60, minuti % 60);
}

bool di_tipo(GMimeObject* oggetto, const char* tipo, const char* sottotipo) {
  GMimeContentType* contenuto = g_mime_object_get_content_type(oggetto);
  return contenuto != nullptr && g_mime_content_type_is_type(contenuto, tipo, sottotipo);
}

// A part without a Content-Disposition header, or with one such as "inline", is not an attachment
// and may still serve as body.
bool allegato(GMimeObject* oggetto) {
  GMimeContentDisposition* disposizione = g_mime_object_get_content_disposition(oggetto);
  return disposizione != nullptr && g_mime_content_disposition_is_attachment(disposizione);
}

// The disposition outweighs the type: a text/plain part sent as an attachment is listed by name
// instead of being read as body.
bool corpo_candidato(GMimeObject* oggetto, const char* sottotipo) {
  return GMIME_IS_TEXT_PART(oggetto) && di_tipo(oggetto, "text", sottotipo) && !allegato(oggetto);
}

// The message's parts in order: a text body, an attachment (with its name, if any) or an attached
// message.
struct Corpo {
  std::string testo;
};
struct Allegato {
  // Left unset when the part has no usable name. Such an entry stays in the list but adds nothing
  // to the text.
  std::optional<std::string> nome;
};
using Voce = std::variant<Corpo, Allegato, GMimeMessage*>;

std::string testo_della_parte(GMimeObject* parte) {
  // gmime returns a newly allocated string, already decoded from the transfer encoding, and TestoG
  // frees it on every return path.
  const TestoG testo(g_mime_text_part_get_text(GMIME_TEXT_PART(parte)));
  if (testo == nullptr) return {};
  std::string risultato = da_utf8(testo.get());
  // The wire form ends lines with CR LF; the text keeps one line feed.
  std::erase(risultato, '\r');
  if (di_tipo(parte, "text", "html")) return testo_da_html(risultato);
  return risultato;
}

// Walks the MIME tree depth first and appends to voci in document order. Once corpo_ammesso is
// false it stays false for the whole subtree, and text parts there are recorded as attachments
// instead of bodies.
void esplora(GMimeObject* oggetto, bool corpo_ammesso, std::vector<Voce>& voci) {
  if (GMIME_IS_MULTIPART(oggetto)) {
    GMimeMultipart* contenitore = GMIME_MULTIPART(oggetto);
    const int figli = g_mime_multipart_get_count(contenitore);
    // An alternative gives its plain branch, else its HTML branch; the others are only content.
    int scelto = -1;
    const bool alternativa = di_tipo(oggetto, "multipart", "alternative");
    if (alternativa) {
      // Three passes by preference: a direct plain part, then a direct HTML part, then a nested
      // multipart, as when the HTML sits with its images in a multipart/related. The first match
      // in a pass wins, and scelto stays -1 if none matches.
      for (int i = 0; i < figli && scelto < 0; ++i) {
        if (corpo_candidato(g_mime_multipart_get_part(contenitore, i), "plain")) scelto = i;
      }
      for (int i = 0; i < figli && scelto < 0; ++i) {
        if (corpo_candidato(g_mime_multipart_get_part(contenitore, i), "html")) scelto = i;
      }
      for (int i = 0; i < figli && scelto < 0; ++i) {
        if (GMIME_IS_MULTIPART(g_mime_multipart_get_part(contenitore, i))) scelto = i;
      }
    }
    // The branches not chosen are visited too, with bodies disallowed, so the names of files
    // inside them are still collected without repeating the text.
    for (int i = 0; i < figli; ++i) {
      GMimeObject* figlio = g_mime_multipart_get_part(contenitore, i);
      if (figlio != nullptr) esplora(figlio, corpo_ammesso && (!alternativa || i == scelto), voci);
    }
    return;
  }
  if (GMIME_IS_MESSAGE_PART(oggetto)) {
    // The attached message is only noted here, not entered. raccogli_messaggio handles it later
    // with its own headers and depth. The pointer is borrowed from the enclosing message.
    GMimeMessage* allegato_messaggio = g_mime_message_part_get_message(GMIME_MESSAGE_PART(oggetto));
    if (allegato_messaggio != nullptr) voci.emplace_back(allegato_messaggio);
    return;
  }
  if (!GMIME_IS_PART(oggetto)) return;
  // Other text subtypes, such as text/calendar, fall through to the attachments.
  if (corpo_ammesso && (corpo_candidato(oggetto, "plain") || corpo_candidato(oggetto, "html"))) {
    voci.emplace_back(Corpo{testo_della_parte(oggetto)});
    return;
  }
  const char* nome = g_mime_part_get_filename(GMIME_PART(oggetto));
  std::optional<std::string> nome_allegato;
  if (nome != nullptr) {
    std::string pulito(unicode::senza_spazi_ai_bordi(da_utf8(nome)));
    if (!pulito.empty()) nome_allegato = std::move(pulito);
  }
  voci.emplace_back(Allegato{std::move(nome_allegato)});
}

// Occurrences of `parola` without regard to ASCII case.
std::size_t occorrenze(std::string_view testo, std::string_view parola) {
  // Matches do not overlap, because the search resumes after the whole word. parola must not be
  // empty: an empty one would match without ever advancing.
  std::size_t quante = 0;
  const auto uguale = [](char a, char b) { return g_ascii_tolower(a) == g_ascii_tolower(b); };
  for (auto inizio = testo.begin();;) {
    const auto trovata = std::search(inizio, testo.end(), parola.begin(), parola.end(), uguale);
    if (trovata == testo.end()) return quante;
    ++quante;
    inizio = trovata + static_cast<std::ptrdiff_t>(parola.size());
  }
}

}  // namespace

void raccogli_messaggio(GMimeMessage* messaggio, std::vector<std::string>& righe, std::size_t profondita) {
  // The top message has depth 0, so depth 12 is still written and depth 13 is not.
  if (profondita > PROFONDITA_MASSIMA) return;
  for (const Intestazione& intestazione : INTESTAZIONI) {
    std::vector<std::string> testi;
    indirizzi(intestazione.elenco(messaggio), testi, 0);
    if (testi.empty()) continue;
    std::string riga = fmt::format("{}: ", intestazione.etichetta);
    for (std::size_t i = 0; i < testi.size(); ++i) {
      if (i > 0) riga += ", ";
      riga += testi[i];
    }
    righe.push_back(std::move(riga));
  }
  if (const char* oggetto = g_mime_message_get_subject(messaggio)) {
    righe.push_back(fmt::format("Oggetto: {}", da_utf8(oggetto)));
  }
  if (GDateTime* data = g_mime_message_get_date(messaggio)) {
    const std::string testo = data_italiana(data);
    if (!testo.empty()) righe.push_back(fmt::format("Data: {}", testo));
  }
  // An empty entry becomes a blank line once the lines are joined, here between headers and body.
  righe.emplace_back();
  std::vector<Voce> voci;
  if (GMimeObject* radice = g_mime_message_get_mime_part(messaggio)) esplora(radice, true, voci);
  // Bodies go out in a first pass, ahead of attached messages. With body, attached message and
  // closing text in that order, both texts precede the attached message, which keeps the sender's
  // own words together.
  for (const Voce& voce : voci) {
    if (const auto* corpo = std::get_if<Corpo>(&voce)) righe.push_back(corpo->testo);
  }
  std::vector<std::string> nomi;
  for (const Voce& voce : voci) {
    if (const auto* allegato_voce = std::get_if<Allegato>(&voce)) {
      if (allegato_voce->nome) nomi.push_back(*allegato_voce->nome);
    } else if (const auto* interno = std::get_if<GMimeMessage*>(&voce)) {
      righe.emplace_back();
      righe.emplace_back("--- Messaggio allegato ---");
      // The nested call appends to the same righe, so an attached message's own attachment line
      // falls within its section, before the outer one.
      raccogli_messaggio(*interno, righe, profondita + 1);
    }
  }
  if (!nomi.empty()) {
    std::string riga = "Allegati: ";
    for (std::size_t i = 0; i < nomi.size(); ++i) {
      if (i > 0) riga += ", ";
      riga += nomi[i];
    }
    righe.emplace_back();
    righe.push_back(std::move(riga));
  }
}

}  // namespace email

Esito carica_email(std::string_view byte) {
  using namespace email;
  // Counted on the raw bytes before parsing, because the parser's recursion is what the limit
  // bounds. Words in the body count as well as real headers, so this is an estimate; 1000 passes
  // and 1001 is refused.
  const std::size_t contenitori = occorrenze(byte, "multipart") + occorrenze(byte, "message/");
  if (contenitori > LIMITE_CONTENITORI) {
    return std::unexpected(DocumentError::safety_limit(fmt::format(
        "il messaggio dichiara più di {} parti multiple o messaggi allegati", LIMITE_CONTENITORI)));
  }
  static std::once_flag iniziato;
  // gmime must be initialised before its first use, and call_once makes concurrent first callers
  // wait until that is done.
  std::call_once(iniziato, [] { g_mime_init(); });
  std::string testo;
  {
    // The inner block releases message, parser and stream, in that order, once the text has been
    // copied into testo. The pointers gathered by esplora are not used beyond it.
    Oggetto<GMimeStream> flusso(g_mime_stream_mem_new_with_buffer(byte.data(), byte.size()));
    Oggetto<GMimeParser> analizzatore(g_mime_parser_new_with_stream(flusso.get()));
    Oggetto<GMimeMessage> messaggio(g_mime_parser_construct_message(analizzatore.get(), nullptr));
    if (messaggio != nullptr) {
      std::vector<std::string> righe;
      raccogli_messaggio(messaggio.get(), righe, 0);
      std::string unito;
      for (std::size_t i = 0; i < righe.size(); ++i) {
        if (i > 0) unito += '\n';
        unito += righe[i];
      }
      testo = std::string(unicode::senza_spazi_ai_bordi(unito));
    }
  }
  // When parsing gives no message or just blank lines, the file's own bytes are taken as text. The
  // empty-mail error is left for input that is blank even then.
  if (testo.empty()) {
    const std::string grezzo = da_utf8(byte);
    testo = std::string(unicode::senza_spazi_ai_bordi(grezzo));
    if (testo.empty()) return std::unexpected(DocumentError::empty_email());
  }
  LoadedDocument documento;
  documento.text = std::move(testo);
  documento.pages = stima_pagine(documento.text.size());
  documento.pages_estimated = true;
  documento.format = DocumentFormat::Eml;
  return documento;
}

}  // namespace mirvessa::documents
