// qpdf 11's headers do not compile as C++20 under clang: this file alone talks to qpdf and is
// built as C++17.
#include "pdf_qpdf.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <exception>
#include <set>
#include <utility>
#include <vector>

namespace mirvessa::ocr::pdf {

namespace {

// Walks a PDF through qpdf and hands each image XObject it can describe to a visitor, with lazy
// access to the pixel data. `percorri` opens the file and lists the pages; `Percorso` then goes
// through each page's resources, descending into forms, and `descrivi` turns an image's dictionary
// into a `FlussoImmagine`. Image bytes are produced when the visitor calls the functions stored
// there, which need the open document. This empty type is thrown by the pipeline to break out of
// qpdf's filters once enough output is held, and `decodifica` counts that as success.
struct LimiteRaggiunto {};

// Keeps the filters' output up to a cap and stops the decoding there.
class PipelineLimitata : public Pipeline {
 public:
  PipelineLimitata(std::string& uscita, std::size_t limite)
      : Pipeline("immagine", nullptr), uscita_(uscita), limite_(limite) {}

  // `uscita_` never grows past `limite_`, so the subtraction cannot wrap. A chunk that exactly
  // fills the space also ends the decoding: with a cap of 1024 and 1000 bytes held, a chunk of 24
  // or more adds 24 and throws. Callers therefore cannot tell a stream of exactly the cap from a
  // longer one.
  void write(unsigned char const* dati, std::size_t lunghezza) override {
    const std::size_t spazio = limite_ - uscita_.size();
    if (lunghezza >= spazio) {
      uscita_.append(reinterpret_cast<const char*>(dati), spazio);
      throw LimiteRaggiunto{};
    }
    uscita_.append(reinterpret_cast<const char*>(dati), lunghezza);
  }
  void finish() override {}

 private:
  std::string& uscita_;
  std::size_t limite_;
};

// qpdf returns names with their slash: "/FlateDecode" becomes "FlateDecode".
std::string testo_nome(QPDFObjectHandle nome) {
  std::string testo = nome.getName();
  if (!testo.empty() && testo.front() == '/') testo.erase(0, 1);
  return testo;
}

// qpdf empties its warning list when it is read, so a message returned here does not come back for
// a later stream.
std::string ultimo_avviso(QPDF& documento, const std::string& altrimenti) {
  const auto avvisi = documento.getWarnings();
  if (avvisi.empty()) return altrimenti;
  return avvisi.back().getMessageDetail();
}

// The pipeline writes straight into `esito.dati`, so bytes decoded before an error stay there
// beside `riuscito` false. Exceptions derived from std::exception end up as text in `errore`.
DatiFlusso decodifica(QPDF& documento, QPDFObjectHandle flusso, std::size_t limite) {
  DatiFlusso esito;
  if (limite == 0) {
    esito.riuscito = true;
    return esito;
  }
  PipelineLimitata pipeline(esito.dati, limite);
  try {
    // This decode level undoes the lossless filters but not lossy ones such as DCT.
    const bool riuscito = flusso.pipeStreamData(&pipeline, 0, qpdf_dl_specialized, true, false);
    esito.riuscito = riuscito;
    if (!riuscito) esito.errore = ultimo_avviso(documento, "dati compressi non validi");
  } catch (const LimiteRaggiunto&) {
    esito.riuscito = true;
  } catch (const QPDFExc& errore) {
    esito.errore = errore.getMessageDetail();
  } catch (const std::exception& errore) {
    esito.errore = errore.what();
  }
  return esito;
}

DatiFlusso grezzi(QPDFObjectHandle flusso) {
  DatiFlusso esito;
  try {
    auto dati = flusso.getRawStreamData();
    esito.dati.assign(reinterpret_cast<const char*>(dati->getBuffer()), dati->getSize());
    esito.riuscito = true;
  } catch (const std::exception& errore) {
    esito.errore = errore.what();
  }
  return esito;
}

// qpdf gives a null object for a missing key, so an absent entry, a real such as 8.0 and any other
// non-integer all give nullopt.
std::optional<std::int64_t> intero(QPDFObjectHandle valore) {
  if (!valore.isInteger()) return std::nullopt;
  return valore.getIntValue();
}

// The family of a colour space name or of a one-component-count ICC profile; Indexed is read by
// its caller.
FamigliaColore famiglia(QPDFObjectHandle spazio) {
  // A name may come wrapped in an array of one: [/DeviceRGB] is read as /DeviceRGB.
  if (spazio.isArray() && spazio.getArrayNItems() == 1) spazio = spazio.getArrayItem(0);
  if (spazio.isName()) {
    const std::string nome = spazio.getName();
    if (nome == "/DeviceGray" || nome == "/G") return FamigliaColore::Grigio;
    if (nome == "/DeviceRGB" || nome == "/RGB") return FamigliaColore::Rgb;
    if (nome == "/DeviceCMYK" || nome == "/CMYK") return FamigliaColore::Cmyk;
    return FamigliaColore::NonSupportato;
  }
  if (spazio.isArray() && spazio.getArrayNItems() >= 2 && spazio.getArrayItem(0).isName() &&
      spazio.getArrayItem(0).getName() == "/ICCBased") {
    QPDFObjectHandle profilo = spazio.getArrayItem(1);
    if (!profilo.isStream()) return FamigliaColore::NonSupportato;
    // The profile itself is not parsed: its component count picks the family, so /N 3 gives Rgb. A
    // missing or non-integer /N becomes 0 and falls to the default case.
    switch (intero(profilo.getDict().getKey("/N")).value_or(0)) {
      case 1:
        return FamigliaColore::Grigio;
      case 3:
        return FamigliaColore::Rgb;
      case 4:
        return FamigliaColore::Cmyk;
      default:
        return FamigliaColore::NonSupportato;
    }
  }
  return FamigliaColore::NonSupportato;
}

// Palettes hold at most 256 entries of at most four components.
constexpr std::size_t LIMITE_TAVOLOZZA = 256 * 4;

SpazioColore spazio_colore(QPDF& documento, QPDFObjectHandle valore) {
  SpazioColore spazio;
  if (valore.isNull()) return spazio;
  const bool indicizzato =
      valore.isArray() && valore.getArrayNItems() == 4 && valore.getArrayItem(0).isName() &&
      (valore.getArrayItem(0).getName() == "/Indexed" || valore.getArrayItem(0).getName() == "/I");
  if (!indicizzato) {
    spazio.famiglia = famiglia(valore);
    return spazio;
  }
  // Set first so that each early return below reports an unsupported space; the family becomes
  // Indicizzato only once base, highest index and palette have all been obtained.
  spazio.famiglia = FamigliaColore::NonSupportato;
  const FamigliaColore base = famiglia(valore.getArrayItem(1));
  const auto massimo = intero(valore.getArrayItem(2));
  if (componenti(base) == 0 || !massimo || *massimo < 0 || *massimo > 255) return spazio;
  QPDFObjectHandle tavola = valore.getArrayItem(3);
  if (tavola.isString()) {
    spazio.tavolozza = tavola.getStringValue();
  } else if (tavola.isStream()) {
    // 256 * 4 = 1024 bytes are enough for the largest palette, a CMYK one; a longer stream is cut
    // there and still accepted.
    DatiFlusso dati = decodifica(documento, tavola, LIMITE_TAVOLOZZA);
    if (!dati.riuscito) return spazio;
    spazio.tavolozza = std::move(dati.dati);
  } else {
    return spazio;
  }
  spazio.famiglia = FamigliaColore::Indicizzato;
  spazio.base = base;
  spazio.indice_massimo = *massimo;
  return spazio;
}

// Reads the dictionary without decoding the image's own data, though a palette held in a stream is
// decoded here. Filters keep their order in the file, since they must be undone in that order.
FlussoImmagine descrivi(QPDF& documento, QPDFObjectHandle flusso) {
  FlussoImmagine immagine;
  QPDFObjectHandle dizionario = flusso.getDict();
  QPDFObjectHandle filtro = dizionario.getKey("/Filter");
  if (filtro.isName()) {
    immagine.filtri.push_back(testo_nome(filtro));
  } else if (filtro.isArray()) {
    for (QPDFObjectHandle elemento : filtro.aitems()) {
      if (elemento.isName()) immagine.filtri.push_back(testo_nome(elemento));
    }
  }
  immagine.larghezza = intero(dizionario.getKey("/Width"));
  immagine.altezza = intero(dizionario.getKey("/Height"));
  immagine.bit_per_componente = intero(dizionario.getKey("/BitsPerComponent"));
  QPDFObjectHandle maschera = dizionario.getKey("/ImageMask");
  immagine.maschera = maschera.isBool() && maschera.getBoolValue();
  // A stencil mask has no colour space of its own, so `colore` keeps its default.
  if (!immagine.maschera) immagine.colore = spazio_colore(documento, dizionario.getKey("/ColorSpace"));
  QPDFObjectHandle decodifica_array = dizionario.getKey("/Decode");
  if (decodifica_array.isArray()) {
    for (QPDFObjectHandle numero : decodifica_array.aitems()) {
      if (numero.isNumber()) immagine.decodifica.push_back(numero.getNumericValue());
    }
  }
  // The handle is copied but the document is captured by reference: calling this after `percorri`
  // has returned would use a destroyed QPDF.
  immagine.decodificati = [&documento, flusso](std::size_t limite) {
    return decodifica(documento, flusso, limite);
  };
  immagine.grezzi = [flusso] { return grezzi(flusso); };
  return immagine;
}

class Percorso {
 public:
  Percorso(QPDF& documento, Visitatore& visitatore) : documento_(documento), visitatore_(visitatore) {}

  // False when the visitor asked to stop.
  bool risorse(QPDFObjectHandle dizionario, int profondita) {
    if (!dizionario.isDictionary()) return true;
    QPDFObjectHandle oggetti = dizionario.getKey("/XObject");
    if (!oggetti.isDictionary()) return true;
    // Keys come sorted as text, not in painting order: /Im1, /Im10, /Im2. The visitor meets the
    // images in this order, and an image listed under two names is handed over twice.
    for (const std::string& chiave : oggetti.getKeys()) {
      QPDFObjectHandle oggetto = oggetti.getKey(chiave);
      if (!oggetto.isStream()) continue;
      QPDFObjectHandle tipo = oggetto.getDict().getKey("/Subtype");
      if (!tipo.isName()) continue;
      if (tipo.getName() == "/Image") {
        FlussoImmagine immagine;
        // An image whose dictionary cannot be read is passed over without telling the visitor, and
        // the rest of the page goes on.
        try {
          immagine = descrivi(documento_, oggetto);
        } catch (const std::exception&) {
          continue;
        }
        if (!visitatore_.immagine(immagine)) return false;
      } else if (tipo.getName() == "/Form" && profondita < PROFONDITA_FORME &&
                 forme_viste_.insert(oggetto.getObjGen()).second) {
        // Page resources are depth 0, so forms are entered up to eight levels down. Depth is
        // tested before the insertion into `forme_viste_`: a form refused for depth is not marked,
        // and a shallower reference can still enter it. The set also breaks cycles between forms.
        if (!risorse(oggetto.getDict().getKey("/Resources"), profondita + 1)) return false;
      }
    }
    return true;
  }

  bool pagina(QPDFPageObjectHelper& pagina, std::size_t numero) {
    // Cleared for each page, so a form shared by two pages gives its images to both.
    forme_viste_.clear();
    QPDFObjectHandle risorse_pagina;
    try {
      // Looks up the parent nodes too, as resources can be inherited; false avoids copying a
      // shared dictionary. If this throws, the handle stays uninitialised and the check below
      // treats the page as having no resources.
      risorse_pagina = pagina.getAttribute("/Resources", false);
    } catch (const std::exception&) {
    }
    if (!risorse_pagina.isDictionary()) {
      visitatore_.pagina(numero, false);
      return true;
    }
    visitatore_.pagina(numero, true);
    try {
      return risorse(risorse_pagina, 0);
    } catch (const std::exception&) {
      // A damaged object further down: the images met so far were handed over.
      return true;
    }
  }

 private:
  QPDF& documento_;
  Visitatore& visitatore_;
  std::set<QPDFObjGen> forme_viste_;
};

// Nodes of a page tree walked by hand; past it the walk stops.
constexpr std::size_t NODI_MASSIMI = 1000000;

// The leaves of a page tree that the library refuses (a loop), in order, each node entered once,
// with an explicit stack: the pages that can be listed are still read.
std::vector<QPDFPageObjectHelper> foglie_dell_albero(QPDF& documento) {
  std::vector<QPDFPageObjectHelper> pagine;
  std::set<QPDFObjGen> visti;
  std::vector<QPDFObjectHandle> da_visitare{documento.getRoot().getKey("/Pages")};
  // Each popped node counts, including those skipped, so the loop ends even on a huge or malformed
  // tree.
  for (std::size_t nodi = 0; !da_visitare.empty() && nodi < NODI_MASSIMI; ++nodi) {
    QPDFObjectHandle nodo = da_visitare.back();
    da_visitare.pop_back();
    // Direct objects have no identity of their own to remember, so only indirect nodes are checked
    // for repeats.
    if (!nodo.isDictionary() || (nodo.isIndirect() && !visti.insert(nodo.getObjGen()).second)) continue;
    QPDFObjectHandle figli = nodo.getKey("/Kids");
    if (!figli.isArray() || nodo.getKey("/Type").isNameAndEquals("/Page")) {
      pagine.emplace_back(nodo);
      continue;
    }
    const std::vector<QPDFObjectHandle> elementi = figli.getArrayAsVector();
    // Pushed in reverse because the stack is taken from the back: for kids A, B, C the next node
    // popped is A, which keeps page order.
    da_visitare.insert(da_visitare.end(), elementi.rbegin(), elementi.rend());
  }
  return pagine;
}

}  // namespace

EsitoPercorso percorri(const std::string& percorso, Visitatore& visitatore) {
  EsitoPercorso esito;
  QPDF documento;
  std::vector<QPDFPageObjectHelper> pagine;
  try {
    // Stops qpdf printing warnings to standard error; they are still collected for
    // `ultimo_avviso`.
    documento.setSuppressWarnings(true);
    documento.processFile(percorso.c_str());
    try {
      pagine = QPDFPageDocumentHelper(documento).getAllPages();
    } catch (const std::exception&) {
      // An exception from this fallback reaches the outer handlers, and the file is then reported
      // as not opened.
      pagine = foglie_dell_albero(documento);
    }
  } catch (const QPDFExc& errore) {
    esito.errore = errore.getMessageDetail();
    return esito;
  } catch (const std::exception& errore) {
    esito.errore = errore.what();
    return esito;
  }
  // From here the outcome stays "opened", even with no pages, damaged pages or a visitor that
  // stops the walk early; a visitor that stops must keep its own reason.
  esito.aperto = true;
  Percorso cammino(documento, visitatore);
  for (std::size_t i = 0; i < pagine.size(); ++i) {
    if (!cammino.pagina(pagine[i], i + 1)) break;
  }
  return esito;
}

}  // namespace mirvessa::ocr::pdf
