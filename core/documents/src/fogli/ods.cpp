// OpenDocument spreadsheets: every table is an element of the content part, rows and cells may
// stand for many through their repeat attributes, and a table is hidden through its style.
#include <charconv>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

#include "documents/ooxml.h"
#include "documents/xml.h"
#include "fogli/fogli.h"
#include "shared_types/unicode.h"

namespace mirvessa::documents::fogli {

namespace {

constexpr std::string_view CONTENUTO = "content.xml";
// A text:s element stands for this many spaces at most; the text limit bounds the rest.
constexpr std::uint64_t SPAZI_MASSIMI = 1024;

// Keys are views and values are decoded copies. `di` searches in document order, so the first of
// two equal names wins, and its pointer is good only while this object lives.
struct Attributi {
  std::vector<std::pair<std::string_view, std::string>> voci;

  const std::string* di(std::string_view chiave) const {
    for (const auto& [nome, valore] : voci) {
      if (nome == chiave) return &valore;
    }
    return nullptr;
  }
};

// Reads on until the reader reports `Finiti`. An attribute that comes back with any other outcome
// than `Letto` is passed over, so a bad one looks absent to the callers.
Attributi leggi_attributi(xml::Lettore& lettore) {
  Attributi risultato;
  xml::Attributo attributo;
  for (xml::EsitoAttributo esito;
       (esito = lettore.prossimo_attributo(attributo)) != xml::EsitoAttributo::Finiti;) {
    if (esito == xml::EsitoAttributo::Letto)
      risultato.voci.emplace_back(attributo.chiave, ooxml::valore_attr(attributo));
  }
  return risultato;
}

// A repeat attribute; 1 when absent, nullopt when it is not a positive number.
std::optional<std::uint64_t> ripetizioni(const Attributi& attributi, std::string_view chiave) {
  const std::string* valore = attributi.di(chiave);
  if (valore == nullptr) return 1;
  std::uint64_t numero = 0;
  // The whole text must be digits: "3" gives 3, while "", "-1", "3x", "0" and a number beyond 64
  // bits all give nullopt. Zero is refused because a cell or row standing for none would not move
  // the position on.
  const auto [fine, errore] = std::from_chars(valore->data(), valore->data() + valore->size(), numero);
  if (errore != std::errc() || fine != valore->data() + valore->size() || numero == 0) return std::nullopt;
  return numero;
}

// Entry i describes the sheet at entry i of `fogli_`. A `fine` of npos marks a table whose end was
// not found.
struct Tabella {
  std::size_t inizio = 0;  // offsets of the table element in the content part
  std::size_t fine = 0;
  std::string stile;
};

// Works in two stages over one string. `elenca` parses the whole content once and notes only where
// each table starts and ends; `righe` then parses that slice afresh with a reader of its own. No
// walk leaves state behind, so a sheet can be walked again, but `elenca` must have run first.
class CartellaOds final : public Cartella {
 public:
  explicit CartellaOds(std::string contenuto) : contenuto_(std::move(contenuto)) {}

  // The tables with their names and where they lie, and the table styles that hide. A damaged
  // table ends the list: it is kept, to be reported, and nothing after it can be found.
  std::expected<void, DocumentError> elenca() {
    xml::Lettore lettore(contenuto_);
    std::unordered_set<std::string> stili_nascosti;
    std::string stile_corrente;
    std::size_t profondita_tabella = 0;
    bool in_tabella = false;
    while (true) {
      // Taken before the event is read, so the slice of a table begins at its opening tag and its
      // closing tag has something to match in `cammina`.
      const std::size_t prima = lettore.posizione();
      const xml::Evento evento = lettore.prossimo();
      if (evento == xml::Evento::FineTesto || evento == xml::Evento::Errore) {
        // The table still open at the break gets the npos mark that makes `righe` report it as
        // damaged. Tables closed before the break keep their offsets and stay readable, which is
        // why an error is fatal only when no table was found.
        if (in_tabella) tabelle_.back().fine = std::string::npos;
        if (evento == xml::Evento::Errore && tabelle_.empty())
          return std::unexpected(DocumentError::unreadable("contenuto non ben formato"));
        break;
      }
      const std::string_view nome = lettore.contenuto();
      if (evento == xml::Evento::Inizio || evento == xml::Evento::Vuoto) {
        if (nome == "style:style") {
          const Attributi attributi = leggi_attributi(lettore);
          const std::string* famiglia = attributi.di("style:family");
          const std::string* nome_stile = attributi.di("style:name");
          // A style of another family, or one without a name, empties the current style, so the
          // table properties that follow cannot hide anything.
          stile_corrente =
              famiglia != nullptr && *famiglia == "table" && nome_stile != nullptr ? *nome_stile : "";
        } else if (nome == "style:table-properties" && !stile_corrente.empty()) {
          const Attributi attributi = leggi_attributi(lettore);
          const std::string* mostra = attributi.di("table:display");
          if (mostra != nullptr && *mostra == "false") stili_nascosti.insert(stile_corrente);
        } else if (nome == "table:table" && !in_tabella) {
          // Only an outermost table becomes a sheet; one nested in a cell stays inside the slice
          // of its parent.
          const Attributi attributi = leggi_attributi(lettore);
          Foglio foglio;
          if (const std::string* nome_tabella = attributi.di("table:name")) foglio.nome = *nome_tabella;
          fogli_.push_back(std::move(foglio));
          Tabella tabella;
          tabella.inizio = prima;
          if (const std::string* stile = attributi.di("table:style-name")) tabella.stile = *stile;
          // Final for a self-closed table, which has no end event. For the others the end event
          // overwrites it.
          tabella.fine = lettore.posizione();
          tabelle_.push_back(std::move(tabella));
          if (evento == xml::Evento::Inizio) {
            in_tabella = true;
            // The depth here includes the table itself. If it is 4, the ends of inner elements
            // bring it back to 4 or more, and only the table's own end brings it to 3, so a nested
            // table's end is not mistaken for this one's.
            profondita_tabella = lettore.profondita();
          }
        }
      } else if (evento == xml::Evento::Fine) {
        if (nome == "style:style") stile_corrente.clear();
        if (in_tabella && lettore.profondita() < profondita_tabella) {
          in_tabella = false;
          tabelle_.back().fine = lettore.posizione();
        }
      }
    }
    // Styles are matched by name once everything is read, so it does not matter whether a style
    // comes before or after its table. A table without a style has an empty name, which is not in
    // the set because only non-empty names are inserted.
    for (std::size_t i = 0; i < fogli_.size(); ++i) {
      if (stili_nascosti.contains(tabelle_[i].stile)) fogli_[i].visibilita = Visibilita::Nascosto;
    }
    return {};
  }

  const std::vector<Foglio>& fogli() const override { return fogli_; }

  std::expected<void, Guasto> righe(std::size_t foglio, Visitatore& visitatore) override {
    const Tabella& tabella = tabelle_[foglio];
    // Checked before parsing, so a table without an end fails before the visitor sees a row.
    // `foglio` must be an index into `fogli()`; it is not checked.
    if (tabella.fine == std::string::npos) return std::unexpected(Guasto());
    return cammina(std::string_view(contenuto_).substr(tabella.inizio, tabella.fine - tabella.inizio),
                   visitatore);
  }

 private:
  // One cell being read. `valore` wins over the paragraphs; with neither `valore` nor `testuale`
  // the cell yields nothing but still takes up its columns.
  struct CellaLetta {
    std::uint64_t colonna = 0;
    std::uint64_t colonne = 1;
    std::optional<std::string> valore;  // from an attribute
    bool testuale = false;              // the text of its paragraphs is the value
    std::string paragrafi;
    std::size_t numero_paragrafi = 0;
  };

  // Decides, from the opening tag alone, where the value will come from: an attribute, the
  // displayed paragraphs, or nowhere.
  static void apri_cella(const Attributi& attributi, CellaLetta& cella) {
    const std::string* tipo = attributi.di("office:value-type");
    const std::string* tipo_calc = attributi.di("calcext:value-type");
    // Tested before the ordinary type, so an error cell gives its displayed text whatever value
    // the other attributes carry.
    if (tipo_calc != nullptr && *tipo_calc == "error") {
      cella.testuale = true;
      return;
    }
    if (tipo == nullptr) return;
    const auto da = [&](std::string_view chiave) {
      // A type whose value attribute is missing leaves the cell without a value; the displayed
      // text does not step in.
      if (const std::string* valore = attributi.di(chiave)) cella.valore = *valore;
    };
    if (*tipo == "float" || *tipo == "percentage" || *tipo == "currency") {
      if (const std::string* valore = attributi.di("office:value")) cella.valore = numero_da_testo(*valore);
    } else if (*tipo == "date") {
      da("office:date-value");
    } else if (*tipo == "time") {
      da("office:time-value");
    } else if (*tipo == "boolean") {
      da("office:boolean-value");
    } else if (*tipo == "string") {
      if (const std::string* valore = attributi.di("office:string-value")) {
        cella.valore = *valore;
      } else {
        cella.testuale = true;
      }
    } else {
      cella.testuale = true;
    }
  }

  // A small state machine: paragraphs count only inside a cell, and cells only inside a row. Rows
  // go to the visitor as their end tags come, so damage found midway leaves the earlier rows
  // already delivered.
  static std::expected<void, Guasto> cammina(std::string_view tabella, Visitatore& visitatore) {
    xml::Lettore lettore(tabella);
    std::uint64_t riga = 0;
    std::uint64_t ripetute = 1;
    std::uint64_t colonna = 0;
    bool in_riga = false;
    bool in_cella = false;
    std::size_t in_paragrafo = 0;
    std::size_t sotto_nota = 0;  // inside an annotation, whose text is not the cell's
    CellaLetta cella;
    std::vector<std::string> testi;
    std::vector<Cella> celle;
    std::uint64_t testo_riga = 0;

    // Checks the limit while the cell is still growing, so a huge paragraph is stopped before the
    // cell ends. `testo_riga` holds only the closed cells of the row, hence the sum.
    const auto aggiungi_testo = [&](std::string_view pezzo) -> bool {
      cella.paragrafi += pezzo;
      return testo_riga + cella.paragrafi.size() <= LIMITE_TESTO;
    };
    const auto chiudi_cella = [&]() -> bool {
      std::optional<std::string> testo = cella.valore;
      // A text cell with one empty paragraph is a value cell with empty text; one with no
      // paragraph at all is no value cell.
      if (!testo && cella.testuale && cella.numero_paragrafi > 0) testo = cella.paragrafi;
      if (testo) {
        const auto pulito = unicode::senza_spazi_ai_bordi(*testo);
        testo_riga += pulito.size();
        testi.emplace_back(pulito);
        // The text view stays empty for now: `testi` may still grow and move its strings, which
        // would leave a view dangling. The end of the row fills it in.
        celle.push_back({cella.colonna, cella.colonne, {}});
      }
      // Stops at the maximum instead of wrapping round. A cell at column 2 standing for 3 puts the
      // next at 5; as `colonne` is at least 1, a sum that is not larger means overflow.
      colonna = cella.colonna + cella.colonne > cella.colonna ? cella.colonna + cella.colonne
                                                              : std::numeric_limits<std::uint64_t>::max();
      return testo_riga <= LIMITE_TESTO;
    };

    while (true) {
      const xml::Evento evento = lettore.prossimo();
      switch (evento) {
        case xml::Evento::Inizio:
        case xml::Evento::Vuoto: {
          const std::string_view nome = lettore.contenuto();
          const bool vuoto = evento == xml::Evento::Vuoto;
          if (nome == "table:table-row") {
            if (in_riga) return std::unexpected(Guasto());
            const auto volte = ripetizioni(leggi_attributi(lettore), "table:number-rows-repeated");
            if (!volte) return std::unexpected(Guasto());
            if (vuoto) {
              // An empty row only moves the number on: at row 4, repeated 10 times, the next row
              // is 14. The visitor is not told.
              riga = riga + *volte < riga ? std::numeric_limits<std::uint64_t>::max() : riga + *volte;
              break;
            }
            in_riga = true;
            ripetute = *volte;
            colonna = 0;
            testo_riga = 0;
          } else if (in_riga && !in_cella &&
                     (nome == "table:table-cell" || nome == "table:covered-table-cell")) {
            const Attributi attributi = leggi_attributi(lettore);
            const auto volte = ripetizioni(attributi, "table:number-columns-repeated");
            if (!volte) return std::unexpected(Guasto());
            cella = CellaLetta{};
            cella.colonna = colonna;
            cella.colonne = *volte;
            apri_cella(attributi, cella);
            // A self-closed cell has no end event, so it is closed here; it can still carry a
            // value in its attributes.
            if (vuoto) {
              if (!chiudi_cella()) return std::unexpected(Guasto(troppo_testo()));
            } else {
              in_cella = true;
            }
          } else if (in_cella && nome == "office:annotation") {
            // A self-closed annotation must not be counted, since no end event would bring the
            // count down and the rest of the cell's text would be lost.
            if (!vuoto) ++sotto_nota;
          } else if (in_cella && sotto_nota == 0 && nome == "text:p") {
            // The break goes between paragraphs, not after them: "a" and "b" give "a\nb". An empty
            // paragraph counts too and so keeps its blank line.
            if (cella.numero_paragrafi++ > 0) cella.paragrafi += '\n';
            if (!vuoto) ++in_paragrafo;
          } else if (in_paragrafo > 0 && sotto_nota == 0) {
            if (nome == "text:s") {
              const Attributi attributi = leggi_attributi(lettore);
              // An unusable count is read as one space rather than as damage. The spaces are
              // measured against the text limit at the next piece of text or when the cell closes.
              const auto quanti = ripetizioni(attributi, "text:c").value_or(1);
              cella.paragrafi.append(std::min(quanti, SPAZI_MASSIMI), ' ');
            } else if (nome == "text:tab") {
              cella.paragrafi += '\t';
            } else if (nome == "text:line-break") {
              cella.paragrafi += '\n';
            }
          }
          break;
        }
        case xml::Evento::Fine: {
          const std::string_view nome = lettore.contenuto();
          if (nome == "table:table-row" && in_riga) {
            in_riga = false;
            // `testi` no longer grows in this row, so the views are now stable until both vectors
            // are cleared below.
            for (std::size_t i = 0; i < celle.size(); ++i) celle[i].testo = testi[i];
            // A row without value cells is not handed out, yet its repeats still count: row 5
            // repeated 3 times makes the next one 8.
            const bool continua = celle.empty() || visitatore.riga(riga, ripetute, celle);
            celle.clear();
            testi.clear();
            riga = riga + ripetute < riga ? std::numeric_limits<std::uint64_t>::max() : riga + ripetute;
            // A stop asked for by the visitor is a success, not damage.
            if (!continua) return {};
          } else if (in_cella && (nome == "table:table-cell" || nome == "table:covered-table-cell")) {
            in_cella = false;
            in_paragrafo = 0;
            sotto_nota = 0;
            if (!chiudi_cella()) return std::unexpected(Guasto(troppo_testo()));
          } else if (nome == "office:annotation" && sotto_nota > 0) {
            --sotto_nota;
          } else if (nome == "text:p" && in_paragrafo > 0) {
            --in_paragrafo;
          }
          break;
        }
        case xml::Evento::Testo:
        case xml::Evento::CData:
          // Text outside paragraphs, such as the indentation between tags, is ignored, and so is
          // the text of annotations.
          if (in_paragrafo > 0 && sotto_nota == 0 && !aggiungi_testo(ooxml::testo_di(lettore.contenuto())))
            return std::unexpected(Guasto(troppo_testo()));
          break;
        case xml::Evento::FineTesto:
          // Text that ends with elements still open is damage even though each row read so far was
          // well formed.
          if (lettore.profondita() != 0) return std::unexpected(Guasto());
          return {};
        case xml::Evento::Errore:
          return std::unexpected(Guasto());
      }
    }
  }

  // The offsets in `tabelle_` point into this string, so it must not change after `elenca`.
  std::string contenuto_;
  std::vector<Foglio> fogli_;
  std::vector<Tabella> tabelle_;
};

}  // namespace

Aperta apri_ods(std::string_view byte) {
  auto pacchetto = ooxml::Pacchetto::apri(byte);
  if (!pacchetto) return std::unexpected(pacchetto.error());
  auto contenuto = pacchetto->leggi(CONTENUTO);
  // Two layers of failure: the outer one is an error of the package and is passed on, the inner
  // one means that the package has no such part.
  if (!contenuto) return std::unexpected(contenuto.error());
  if (!*contenuto) return std::unexpected(DocumentError::unreadable("parte del contenuto assente"));
  auto cartella = std::make_unique<CartellaOds>(std::move(**contenuto));
  if (auto elencata = cartella->elenca(); !elencata) return std::unexpected(elencata.error());
  return cartella;
}

}  // namespace mirvessa::documents::fogli
