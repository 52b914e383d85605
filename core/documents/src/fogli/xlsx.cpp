// xlsx and xlsm: the workbook part lists the sheets, each sheet is a part of its own, texts may be
// shared through the shared-strings part.
#include <charconv>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "documents/ooxml.h"
#include "documents/xml.h"
#include "fogli/fogli.h"
#include "shared_types/unicode.h"

namespace mirvessa::documents::fogli {

namespace {

constexpr std::string_view CARTELLA = "xl/workbook.xml";
constexpr std::string_view STRINGHE_PREDEFINITE = "xl/sharedStrings.xml";

// The texts of the `contenitore` elements: their "t" runs joined, phonetic runs ("rPh") left out.
// nullopt when the XML is malformed.
std::optional<std::vector<std::string>> testi_ricchi(std::string_view testo_xml,
                                                     std::string_view contenitore) {
  xml::Lettore lettore(testo_xml);
  std::vector<std::string> risultato;
  // `dentro` and `fonetico` tell where the reader stands, and `in_testo` is derived from them at
  // each "t" start. Runs "Ro" and "ma" in one container give "Roma", while a "t" inside "rPh" adds
  // nothing.
  bool dentro = false;
  bool in_testo = false;
  std::size_t fonetico = 0;
  std::string buffer;
  while (true) {
    switch (lettore.prossimo()) {
      case xml::Evento::Inizio: {
        const std::string_view locale = xml::nome_locale(lettore.contenuto());
        if (locale == contenitore) {
          dentro = true;
          buffer.clear();
        } else if (locale == "rPh") {
          ++fonetico;
        } else if (locale == "t") {
          in_testo = dentro && fonetico == 0;
        }
        break;
      }
      case xml::Evento::Vuoto:
        // A self-closed container still yields an empty text, because the position in the result
        // is the index that cells use.
        if (xml::nome_locale(lettore.contenuto()) == contenitore) risultato.emplace_back();
        break;
      case xml::Evento::Fine: {
        const std::string_view locale = xml::nome_locale(lettore.contenuto());
        if (locale == contenitore && dentro) {
          risultato.push_back(std::move(buffer));
          buffer.clear();
          dentro = false;
        } else if (locale == "rPh" && fonetico > 0) {
          --fonetico;
        } else if (locale == "t") {
          in_testo = false;
        }
        break;
      }
      case xml::Evento::Testo:
        if (in_testo) buffer += ooxml::testo_di(lettore.contenuto());
        break;
      case xml::Evento::CData:
        if (in_testo) buffer += ooxml::testo_di(lettore.contenuto());
        break;
      case xml::Evento::FineTesto:
        // Elements still open at the end mean a truncated part: the texts gathered so far are
        // dropped rather than returned as a shorter table.
        if (lettore.profondita() != 0) return std::nullopt;
        return risultato;
      case xml::Evento::Errore:
        return std::nullopt;
    }
  }
}

// The relationship id of a sheet element: the attribute whose local name is "id" with a prefix.
std::optional<std::string> id_relazione(const ooxml::ListaAttributi& lista) {
  // The colon is what separates a prefixed "r:id" from a plain "id". The prefix itself is not
  // compared, since a document may bind the namespace to another one.
  for (const auto& [nome, valore] : lista) {
    if (nome.find(':') != std::string::npos && xml::nome_locale(nome) == "id") return valore;
  }
  return std::nullopt;
}

class CartellaXlsx final : public CartellaInPacchetto {
 public:
  using CartellaInPacchetto::CartellaInPacchetto;

  std::expected<void, DocumentError> elenca() {
    const auto cartella = leggi_cartella(CARTELLA, STRINGHE_PREDEFINITE);
    if (!cartella) return std::unexpected(cartella.error());
    for (const auto& lista : ooxml::attributi_di(*cartella, "sheet")) {
      Foglio foglio;
      foglio.nome = ooxml::valore_di(lista, "name").value_or("");
      // A missing state counts as visible, and so does a value other than the two tested below.
      const std::string stato = ooxml::valore_di(lista, "state").value_or("visible");
      foglio.visibilita = stato == "hidden"       ? Visibilita::Nascosto
                          : stato == "veryHidden" ? Visibilita::MoltoNascosto
                                                  : Visibilita::Visibile;
      const auto id = id_relazione(lista);
      aggiungi_foglio(std::move(foglio), id);
    }
    auto condivise = pacchetto_.leggi(relazioni_.stringhe);
    if (!condivise) return std::unexpected(condivise.error());
    if (*condivise) {
      auto testi = testi_ricchi(**condivise, "si");
      if (!testi) return std::unexpected(DocumentError::unreadable("testi condivisi non ben formati"));
      // Replaces the table as a whole, and only after it parsed to its end, so `righe` never looks
      // up indices in a partial one.
      condivise_ = std::move(*testi);
    }
    return {};
  }

  std::expected<void, Guasto> righe(std::size_t foglio, Visitatore& visitatore) override {
    const auto parte = parte_del_foglio(foglio);
    if (!parte) return std::unexpected(parte.error());
    // Text nodes are decoded as UTF-8 one by one (testo_di), so the raw part is read as it is.
    return cammina(*parte, visitatore);
  }

 private:
  // The two flags tell an element that is present but empty from one that is absent: a "str" cell
  // with an empty "v" gives an empty text, without "v" it gives no cell at all.
  struct CellaLetta {
    std::uint64_t colonna = 0;
    std::string tipo;
    std::string valore;  // the "v" element
    std::string in_linea;
    bool ha_valore = false;
    bool ha_in_linea = false;
  };

  // The text of a cell that holds a value, nullopt for an empty one: a view into the shared
  // strings, or into a text kept in `proprie` (a deque, so the views stay valid).
  std::optional<std::string_view> testo_cella(const CellaLetta& cella,
                                              std::deque<std::string>& proprie) const {
    const std::string& tipo = cella.tipo;
    if (tipo == "s") {
      if (!cella.ha_valore) return std::nullopt;
      std::size_t indice = 0;
      const auto pulito = unicode::senza_spazi_ai_bordi(cella.valore);
      const auto [fine, errore] = std::from_chars(pulito.data(), pulito.data() + pulito.size(), indice);
      // An index that is not a number or lies past the table makes the cell count as empty; the
      // rest of the sheet is still read.
      if (errore != std::errc() || indice >= condivise_.size()) return std::nullopt;
      // The view points straight into `condivise_`, so a text used by many cells is not copied for
      // each of them.
      return unicode::senza_spazi_ai_bordi(condivise_[indice]);
    }
    auto testo = testo_proprio(cella);
    if (!testo) return std::nullopt;
    return std::string_view(proprie.emplace_back(std::move(*testo)));
  }

  std::optional<std::string> testo_proprio(const CellaLetta& cella) const {
    const std::string& tipo = cella.tipo;
    // Inline cells take their text from the "is" element and ignore "v"; the types below do the
    // opposite.
    if (tipo == "inlineStr") {
      if (!cella.ha_in_linea) return std::nullopt;
      return std::string(unicode::senza_spazi_ai_bordi(cella.in_linea));
    }
    if (!cella.ha_valore) return std::nullopt;
    const std::string_view valore = cella.valore;
    // After trimming, only "0" is false; other content reads as true.
    if (tipo == "b") return std::string(unicode::senza_spazi_ai_bordi(valore) == "0" ? "false" : "true");
    if (tipo == "str" || tipo == "e" || tipo == "d")
      return std::string(unicode::senza_spazi_ai_bordi(valore));
    // Cells with no type, or with one not named above, are treated as numbers.
    return numero_da_testo(valore);
  }

  // Walks the sheet once, gathering the cells of one row and handing them over when the row
  // closes. A fault found later does not take back rows already delivered, so the visitor may have
  // seen some before the error is returned.
  std::expected<void, Guasto> cammina(std::string_view parte, Visitatore& visitatore) {
    xml::Lettore lettore(parte);
    std::uint64_t riga = 0;
    // Zero-based positions for a row or cell that carries no "r" attribute: it follows the one
    // before it.
    std::uint64_t prossima_riga = 0;
    std::uint64_t prossima_colonna = 0;
    bool in_riga = false;
    bool in_cella = false;
    enum class Campo { Nessuno, Valore, InLinea } campo = Campo::Nessuno;
    std::size_t fonetico = 0;
    CellaLetta cella;
    std::deque<std::string> proprie;
    std::vector<Cella> celle;
    bool fermato = false;

    const auto apri_riga = [&]() -> bool {
      xml::Attributo attributo;
      // The attribute counts from 1, the row here from 0. With "r" equal to 5, `riga` is 4 and
      // `prossima_riga` 5, so a following row without the attribute gets 5.
      riga = prossima_riga;
      for (xml::EsitoAttributo esito;
           (esito = lettore.prossimo_attributo(attributo)) != xml::EsitoAttributo::Finiti;) {
        if (esito != xml::EsitoAttributo::Letto || attributo.chiave != "r") continue;
        std::uint64_t numero = 0;
        const auto [fine, errore] = std::from_chars(
            attributo.grezzo.data(), attributo.grezzo.data() + attributo.grezzo.size(), numero);
        // Zero must be refused before the subtraction below, which would wrap around to the
        // largest 64-bit number.
        if (errore != std::errc() || numero == 0) return false;
        riga = numero - 1;
      }
      prossima_riga = riga + 1;
      prossima_colonna = 0;
      // Cleared together, because the entries of `celle` may be views into `proprie`.
      proprie.clear();
      celle.clear();
      return true;
    };
    const auto chiudi_riga = [&] {
      // A row without any text is not reported. The visitor runs before the clearing below, which
      // ends the life of the texts in `proprie`: it has to copy what it wants to keep after the
      // call.
      if (!celle.empty() && !visitatore.riga(riga, 1, celle)) fermato = true;
      celle.clear();
      proprie.clear();
    };
    const auto apri_cella = [&]() -> bool {
      cella = CellaLetta{};
      cella.colonna = prossima_colonna;
      xml::Attributo attributo;
      for (xml::EsitoAttributo esito;
           (esito = lettore.prossimo_attributo(attributo)) != xml::EsitoAttributo::Finiti;) {
        if (esito != xml::EsitoAttributo::Letto) continue;
        if (attributo.chiave == "r") {
          const auto rif = riferimento(attributo.grezzo);
          if (!rif) return false;
          // Only the column of the reference is used; the row stays the one given by the enclosing
          // element.
          cella.colonna = rif->colonna;
        } else if (attributo.chiave == "t") {
          cella.tipo = std::string(attributo.grezzo);
        }
      }
      // Advanced for empty cells too, so a gap keeps its width: after a cell in column 4, one
      // without a reference lands in column 5.
      prossima_colonna = cella.colonna + 1;
      return true;
    };
    const auto chiudi_cella = [&] {
      const auto testo = testo_cella(cella, proprie);
      if (testo) celle.push_back({cella.colonna, 1, *testo});
    };

    while (!fermato) {
      switch (lettore.prossimo()) {
        case xml::Evento::Inizio: {
          const std::string_view locale = xml::nome_locale(lettore.contenuto());
          if (locale == "row") {
            // A row inside a row is a fault, as is a cell inside a cell below; otherwise the inner
            // one would overwrite the state of the outer.
            if (in_riga || !apri_riga()) return std::unexpected(Guasto());
            in_riga = true;
          } else if (locale == "c" && in_riga) {
            if (in_cella || !apri_cella()) return std::unexpected(Guasto());
            in_cella = true;
          } else if (in_cella && locale == "v") {
            campo = Campo::Valore;
            cella.ha_valore = true;
          } else if (in_cella && locale == "is") {
            cella.ha_in_linea = true;
          } else if (in_cella && locale == "rPh") {
            ++fonetico;
          } else if (in_cella && cella.ha_in_linea && locale == "t" && fonetico == 0) {
            campo = Campo::InLinea;
          }
          break;
        }
        case xml::Evento::Vuoto: {
          const std::string_view locale = xml::nome_locale(lettore.contenuto());
          if (locale == "row") {
            // A self-closed row has no cells to deliver, so only its number matters: `apri_riga`
            // moves `prossima_riga` on and `in_riga` stays false.
            if (in_riga || !apri_riga()) return std::unexpected(Guasto());
          } else if (locale == "c" && in_riga) {
            // Called for its effect on `prossima_colonna`; a self-closed cell has no text, so
            // `chiudi_cella` is not needed.
            if (in_cella || !apri_cella()) return std::unexpected(Guasto());
          } else if (in_cella && locale == "v") {
            cella.ha_valore = true;
          }
          break;
        }
        case xml::Evento::Fine: {
          const std::string_view locale = xml::nome_locale(lettore.contenuto());
          if (locale == "row" && in_riga) {
            in_riga = false;
            chiudi_riga();
          } else if (locale == "c" && in_cella) {
            in_cella = false;
            chiudi_cella();
          } else if (locale == "rPh" && fonetico > 0) {
            --fonetico;
          } else if (locale == "v" || locale == "t") {
            campo = Campo::Nessuno;
          }
          break;
        }
        case xml::Evento::Testo:
        case xml::Evento::CData:
          // Appended rather than assigned, since one value can arrive as several text and CDATA
          // events.
          if (campo == Campo::Valore) cella.valore += ooxml::testo_di(lettore.contenuto());
          if (campo == Campo::InLinea) cella.in_linea += ooxml::testo_di(lettore.contenuto());
          break;
        case xml::Evento::FineTesto:
          if (lettore.profondita() != 0) return std::unexpected(Guasto());
          return {};
        case xml::Evento::Errore:
          return std::unexpected(Guasto());
      }
    }
    // Reached when the visitor asked to stop: this is a success, and what follows in the part is
    // not examined.
    return {};
  }
};

}  // namespace

Aperta apri_xlsx(std::string_view byte) {
  return apri_in_pacchetto<CartellaXlsx>(byte);
}

}  // namespace mirvessa::documents::fogli
