/*
 * Opens an Office package, a zip archive of XML parts held in memory, and extracts text,
 * attributes and part paths from it. Both ways of opening share one raw open and then build a name
 * index, without which no part can be found by name. The checked way first weighs the entry count
 * and the declared sizes; reading a part applies its own caps to the bytes really decompressed,
 * and the running total is kept in the package across reads. The XML helpers are free functions
 * that take text already read and walk it with a pull reader, event by event.
 */
#include "documents/ooxml.h"

#include <zip.h>

#include <algorithm>
#include <limits>
#include <new>

#include <fmt/format.h>

#include "documents/decodifica.h"
#include "shared_types/unicode.h"

namespace mirvessa::documents::ooxml {

namespace {

constexpr std::string_view ZIP_NON_VALIDO = "pacchetto zip non valido";
constexpr std::uint64_t BLOCCO_LETTURA = 65536;

struct ChiudiFile {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using FileZip = std::unique_ptr<zip_file_t, ChiudiFile>;

}  // namespace

// Maps each entry name to its position. With duplicate names emplace keeps the first entry, so
// later ones cannot be reached by name. A negative count simply leaves the index empty.
void Pacchetto::indicizza() {
  const zip_int64_t voci = zip_get_num_entries(archivio_.get(), 0);
  for (zip_int64_t i = 0; i < voci; ++i) {
    const char* nome = zip_get_name(archivio_.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (nome != nullptr) indici_.emplace(nome, static_cast<std::uint64_t>(i));
  }
}

// Discarding frees the archive without trying to write anything back, which a normal close would
// attempt if there were changes.
void Pacchetto::ChiudiZip::operator()(zip* archivio) const {
  zip_discard(archivio);
}

// The returned package has no index yet: callers must run indicizza before any part can be read.
// The bytes must outlive the package, because parts are decompressed from them on demand.
std::expected<Pacchetto, DocumentError> Pacchetto::apri_archivio(std::string_view byte) {
  // The archive reader takes no bytes at all for a new, empty archive; a file is never that.
  if (byte.empty()) return std::unexpected(DocumentError::unreadable(std::string(ZIP_NON_VALIDO)));
  zip_error_t errore;
  zip_error_init(&errore);
  // The source borrows the bytes; the archive is opened read-only and never written back.
  zip_source_t* sorgente = zip_source_buffer_create(byte.data(), byte.size(), 0, &errore);
  if (sorgente == nullptr) {
    zip_error_fini(&errore);
    return std::unexpected(DocumentError::unreadable(std::string(ZIP_NON_VALIDO)));
  }
  zip_t* archivio = zip_open_from_source(sorgente, ZIP_RDONLY, &errore);
  zip_error_fini(&errore);
  if (archivio == nullptr) {
    // A failed open does not take over the source, so it is freed here; after a successful open
    // the archive owns it and must be the only one to free it.
    zip_source_free(sorgente);
    return std::unexpected(DocumentError::unreadable(std::string(ZIP_NON_VALIDO)));
  }
  return Pacchetto(std::unique_ptr<zip, ChiudiZip>(archivio));
}

// Skips only the checks on entry count and declared sizes; the limits applied while reading a part
// still hold.
std::expected<Pacchetto, DocumentError> Pacchetto::apri_senza_limiti_di_indice(std::string_view byte) {
  auto pacchetto = apri_archivio(byte);
  if (pacchetto) pacchetto->indicizza();
  return pacchetto;
}

// The checks run from cheap to costly: the entry count is bounded before the loop touches each
// entry, and the index is built only once everything has passed.
std::expected<Pacchetto, DocumentError> Pacchetto::apri(std::string_view byte) {
  auto pacchetto = apri_archivio(byte);
  if (!pacchetto) return pacchetto;
  zip_t* archivio = pacchetto->archivio_.get();
  const zip_int64_t voci = zip_get_num_entries(archivio, 0);
  // Tested before the cast below, which would turn a negative count into a huge one and report the
  // wrong error.
  if (voci < 0) return std::unexpected(DocumentError::unreadable(std::string(ZIP_NON_VALIDO)));
  if (static_cast<std::uint64_t>(voci) > LIMITE_VOCI) {
    return std::unexpected(DocumentError::safety_limit(
        fmt::format("il file contiene {} parti interne (il limite è {})", voci, LIMITE_VOCI)));
  }
  std::uint64_t dichiarato = 0;
  for (zip_int64_t i = 0; i < voci; ++i) {
    const auto indice = static_cast<zip_uint64_t>(i);
    // Opening the raw stored data reads the entry's local header, without decompressing or
    // decrypting anything.
    FileZip file(zip_fopen_index(archivio, indice, ZIP_FL_COMPRESSED | ZIP_FL_ENCRYPTED));
    zip_stat_t stato;
    zip_stat_init(&stato);
    // An entry without a known size is refused, since the declared total could not be computed
    // without it.
    if (file == nullptr || zip_stat_index(archivio, indice, 0, &stato) != 0 ||
        (stato.valid & ZIP_STAT_SIZE) == 0) {
      return std::unexpected(DocumentError::unreadable(std::string(ZIP_NON_VALIDO)));
    }
    // The sum saturates instead of wrapping: with 10 already counted and an entry declaring 2^64 -
    // 5, plain addition would give 5 and pass the limit, while this gives the maximum and fails
    // it.
    dichiarato = stato.size > std::numeric_limits<std::uint64_t>::max() - dichiarato
                     ? std::numeric_limits<std::uint64_t>::max()
                     : dichiarato + stato.size;
  }
  if (dichiarato > LIMITE_DICHIARATO) {
    return std::unexpected(DocumentError::safety_limit(
        fmt::format("il contenuto decompresso dichiarato supera {} MB", LIMITE_DICHIARATO / (1024 * 1024))));
  }
  pacchetto->indicizza();
  return pacchetto;
}

// Has three outcomes: the bytes, an empty optional when the name is not indexed or its entry
// cannot be opened, and an error when reading fails or a limit is passed. Reading the same part
// twice counts twice towards the package total.
std::expected<std::optional<std::string>, DocumentError> Pacchetto::leggi_byte(std::string_view nome) {
  zip_t* archivio = archivio_.get();
  const auto trovato = indici_.find(std::string(nome));
  if (trovato == indici_.end()) return std::optional<std::string>();
  const zip_uint64_t indice = trovato->second;
  FileZip file(zip_fopen_index(archivio, indice, 0));
  if (file == nullptr) return std::optional<std::string>();

  // One byte more than allowed, so that a part of exactly LIMITE_PARTE bytes can be told from a
  // longer one without reading the rest.
  constexpr std::uint64_t TETTO = LIMITE_PARTE + 1;
  std::string contenuto;
  try {
    zip_stat_t stato;
    zip_stat_init(&stato);
    // The declared size may lie: it only sizes the first allocation, never the read.
    if (zip_stat_index(archivio, indice, 0, &stato) == 0 && (stato.valid & ZIP_STAT_SIZE) != 0) {
      contenuto.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(stato.size, TETTO)));
    }
    while (contenuto.size() < TETTO) {
      const std::uint64_t richiesti = std::min<std::uint64_t>(BLOCCO_LETTURA, TETTO - contenuto.size());
      const std::size_t prima = contenuto.size();
      // The string grows by the whole request, then is cut back to what was really read, so a
      // short read leaves no zero bytes at the end.
      contenuto.resize(prima + richiesti);
      const zip_int64_t letti = zip_fread(file.get(), contenuto.data() + prima, richiesti);
      if (letti < 0) return std::unexpected(DocumentError::unreadable("parte del pacchetto illeggibile"));
      contenuto.resize(prima + static_cast<std::size_t>(letti));
      if (letti == 0) break;
    }
  } catch (const std::bad_alloc&) {
    return std::unexpected(DocumentError::unreadable("parte del pacchetto illeggibile"));
  }
  if (contenuto.size() > LIMITE_PARTE) {
    return std::unexpected(DocumentError::safety_limit(
        fmt::format("una parte interna supera {} MB decompressa", LIMITE_PARTE / (1024 * 1024))));
  }
  // The total is never lowered, so once it passes the limit every later read that gets this far
  // fails too.
  letti_ += contenuto.size();
  if (letti_ > LIMITE_TOTALE) {
    return std::unexpected(DocumentError::safety_limit(
        fmt::format("il contenuto decompresso supera {} MB", LIMITE_TOTALE / (1024 * 1024))));
  }
  return std::optional<std::string>(std::move(contenuto));
}

std::expected<std::optional<std::string>, DocumentError> Pacchetto::leggi(std::string_view nome) {
  auto byte = leggi_byte(nome);
  if (!byte || !*byte) return byte;
  return std::optional<std::string>(da_utf8(**byte));
}

// Keeps archive order, duplicates included. An entry without a readable name yields an empty
// string, so that positions in the list still match entry indices.
std::vector<std::string> Pacchetto::nomi() const {
  std::vector<std::string> risultato;
  zip_t* archivio = archivio_.get();
  const zip_int64_t voci = zip_get_num_entries(archivio, 0);
  for (zip_int64_t i = 0; i < voci; ++i) {
    const char* nome = zip_get_name(archivio, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    risultato.emplace_back(nome != nullptr ? nome : "");
  }
  return risultato;
}

// --- XML helpers ---------------------------------------------------------------------------------

std::string valore_attr(const xml::Attributo& attributo) {
  return testo_di(attributo.grezzo);
}

// Text without '&' skips the reference pass. If the references cannot be resolved, the text is
// returned with them left as written.
std::string testo_di(std::string_view grezzo) {
  std::string testo = da_utf8(grezzo);
  if (testo.find('&') == std::string::npos) return testo;
  auto risolto = xml::risolvi_riferimenti(testo);
  return risolto ? std::move(*risolto) : testo;
}

// Collects the text inside `testo` elements and cuts it at each start or end of a `paragrafo`.
// With "p" and "t", <p><t>A</t><br/><t>B</t></p> gives "A B". A nested paragraph therefore ends
// the outer one's text so far. Malformed XML gives nullopt, not a partial list.
std::optional<std::vector<std::string>> paragrafi(std::string_view testo_xml, std::string_view paragrafo,
                                                  std::string_view testo) {
  xml::Lettore lettore(testo_xml);
  std::vector<std::string> risultato;
  std::string buffer;
  bool in_testo = false;
  // Paragraphs of nothing but spaces are dropped. `pulito` looks into the buffer, so it is copied
  // out before the clear.
  const auto chiudi = [&] {
    const std::string_view pulito = unicode::senza_spazi_ai_bordi(buffer);
    if (!pulito.empty()) risultato.emplace_back(pulito);
    buffer.clear();
  };
  // A break at the start of a paragraph adds nothing, as there is no text to separate yet.
  const auto a_capo = [&] {
    if (!buffer.empty()) buffer += ' ';
  };
  while (true) {
    switch (lettore.prossimo()) {
      case xml::Evento::Inizio: {
        const std::string_view locale = xml::nome_locale(lettore.contenuto());
        if (locale == paragrafo) {
          chiudi();
        } else if (locale == testo) {
          in_testo = true;
        } else if (locale == "br") {
          a_capo();
        }
        break;
      }
      case xml::Evento::Fine: {
        const std::string_view locale = xml::nome_locale(lettore.contenuto());
        if (locale == paragrafo) {
          chiudi();
        } else if (locale == testo) {
          in_testo = false;
        }
        break;
      }
      case xml::Evento::Vuoto:
        if (xml::nome_locale(lettore.contenuto()) == "br") a_capo();
        break;
      case xml::Evento::Testo:
        if (in_testo) buffer += testo_di(lettore.contenuto());
        break;
      case xml::Evento::CData:
        // In CDATA an '&' is literal, so references are not resolved here.
        if (in_testo) buffer += da_utf8(lettore.contenuto());
        break;
      case xml::Evento::FineTesto:
        // Input that ends with elements still open is truncated, and is treated like a syntax
        // error.
        if (lettore.profondita() != 0) return std::nullopt;
        chiudi();
        return risultato;
      case xml::Evento::Errore:
        return std::nullopt;
    }
  }
}

// Gives one list per matching element, empty if it has no attributes. Unlike paragrafi, a syntax
// error ends the walk but keeps what was found before it.
std::vector<ListaAttributi> attributi_di(std::string_view testo_xml, std::string_view elemento) {
  xml::Lettore lettore(testo_xml);
  std::vector<ListaAttributi> risultato;
  while (true) {
    const xml::Evento evento = lettore.prossimo();
    if (evento == xml::Evento::FineTesto || evento == xml::Evento::Errore) return risultato;
    if (evento != xml::Evento::Inizio && evento != xml::Evento::Vuoto) continue;
    if (xml::nome_locale(lettore.contenuto()) != elemento) continue;
    ListaAttributi lista;
    xml::Attributo attributo;
    for (xml::EsitoAttributo esito;
         (esito = lettore.prossimo_attributo(attributo)) != xml::EsitoAttributo::Finiti;) {
      if (esito == xml::EsitoAttributo::Letto)
        lista.emplace_back(da_utf8(attributo.chiave), valore_attr(attributo));
    }
    risultato.push_back(std::move(lista));
  }
}

std::optional<std::string> valore_di(const ListaAttributi& attributi, std::string_view chiave) {
  for (const auto& [nome, valore] : attributi) {
    if (nome == chiave) return valore;
  }
  return std::nullopt;
}

// Pairs each attribute with its own local name, and each text with the nearest open element that
// is not a list wrapper. So <dc:creator><rdf:Seq><rdf:li>Ada</rdf:li></rdf:Seq></dc:creator> gives
// ("creator", "Ada"). An error or the ceiling ends the walk with the pairs found so far.
std::vector<std::pair<std::string, std::string>> coppie(std::string_view testo_xml) {
  xml::Lettore lettore(testo_xml);
  std::vector<std::pair<std::string, std::string>> risultato;
  std::vector<std::string_view> aperti;
  // Every text repeats the name of its element, so a long name over many short texts would make
  // the list grow with the square of the input; legitimate properties stay far below this.
  const std::size_t tetto = LIMITE_COPPIE_PER_BYTE * testo_xml.size() + LIMITE_COPPIE_BASE;
  std::size_t prodotti = 0;
  const auto aggiungi = [&](std::string nome, std::string_view valore) {
    prodotti += nome.size() + valore.size();
    if (prodotti > tetto) return false;
    risultato.emplace_back(std::move(nome), valore);
    return true;
  };
  while (true) {
    const xml::Evento evento = lettore.prossimo();
    switch (evento) {
      case xml::Evento::Inizio:
      case xml::Evento::Vuoto: {
        // Only a real start tag is pushed: an empty element cannot enclose text, and pushing it
        // would leave a name that no end tag removes.
        if (evento == xml::Evento::Inizio) aperti.push_back(xml::nome_locale(lettore.contenuto()));
        xml::Attributo attributo;
        for (xml::EsitoAttributo esito;
             (esito = lettore.prossimo_attributo(attributo)) != xml::EsitoAttributo::Finiti;) {
          if (esito != xml::EsitoAttributo::Letto) continue;
          const std::string valore = valore_attr(attributo);
          const std::string_view pulito = unicode::senza_spazi_ai_bordi(valore);
          if (!pulito.empty() && !aggiungi(da_utf8(xml::nome_locale(attributo.chiave)), pulito))
            return risultato;
        }
        break;
      }
      case xml::Evento::Fine:
        if (!aperti.empty()) aperti.pop_back();
        break;
      case xml::Evento::Testo: {
        const std::string testo = testo_di(lettore.contenuto());
        const std::string_view pulito = unicode::senza_spazi_ai_bordi(testo);
        if (pulito.empty()) break;
        // Searches from the innermost element outwards; text with only list wrappers around it has
        // no property name and is skipped.
        const auto proprieta = std::find_if(aperti.rbegin(), aperti.rend(), [](std::string_view nome) {
          return nome != "Seq" && nome != "Bag" && nome != "Alt" && nome != "li";
        });
        if (proprieta != aperti.rend() && !aggiungi(da_utf8(*proprieta), pulito)) return risultato;
        break;
      }
      case xml::Evento::CData:
        break;
      case xml::Evento::FineTesto:
      case xml::Evento::Errore:
        return risultato;
    }
  }
}

// For "word/document.xml" this gives "word/_rels/document.xml.rels"; for an empty part name, the
// package's own "_rels/.rels".
std::string percorso_relazioni(std::string_view parte) {
  const auto barra = parte.rfind('/');
  const std::string_view cartella = barra == std::string_view::npos ? "" : parte.substr(0, barra + 1);
  const std::string_view nome = barra == std::string_view::npos ? parte : parte.substr(barra + 1);
  std::string percorso(cartella);
  percorso.append("_rels/").append(nome).append(".rels");
  return percorso;
}

// Resolves a target against the folder of `base`: "word/document.xml" with "../media/a.png" gives
// "media/a.png". A target starting with '/' counts from the package root and only loses that
// slash; its dots are not resolved.
std::string risolvi(std::string_view base, std::string_view destinazione) {
  if (destinazione.starts_with('/')) return std::string(destinazione.substr(1));
  std::vector<std::string_view> segmenti;
  const auto dividi = [](std::string_view testo, auto&& per_ogni) {
    std::size_t inizio = 0;
    while (true) {
      const auto barra = testo.find('/', inizio);
      per_ogni(
          testo.substr(inizio, barra == std::string_view::npos ? std::string_view::npos : barra - inizio));
      if (barra == std::string_view::npos) return;
      inizio = barra + 1;
    }
  };
  dividi(base, [&](std::string_view segmento) { segmenti.push_back(segmento); });
  // Drops the file name of `base`. There is always a segment to drop, since splitting even an
  // empty text yields one.
  segmenti.pop_back();
  dividi(destinazione, [&](std::string_view segmento) {
    if (segmento.empty() || segmento == ".") return;
    if (segmento == "..") {
      // A ".." that would climb above the package root is ignored.
      if (!segmenti.empty()) segmenti.pop_back();
      return;
    }
    segmenti.push_back(segmento);
  });
  std::string risultato;
  for (std::size_t i = 0; i < segmenti.size(); ++i) {
    if (i > 0) risultato += '/';
    risultato += segmenti[i];
  }
  return risultato;
}

}  // namespace mirvessa::documents::ooxml
