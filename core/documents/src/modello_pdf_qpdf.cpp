#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <utility>

#include "contenuto_pdf.h"
#include "modello_pdf.h"

namespace mirvessa::documents::pdf {

namespace {

// Keeps what the filters write up to a cap, or only counts it; one byte past the cap stops the
// decoding, so a compressed bomb is never inflated whole.
class PipelineLimitata : public Pipeline {
 public:
  PipelineLimitata(std::string* uscita, std::size_t limite)
      : Pipeline("limitata", nullptr), uscita_(uscita), limite_(limite) {}

  void write(unsigned char const* dati, std::size_t lunghezza) override {
    if (superato_) return;
    const std::size_t spazio = limite_ + 1 - scritti_;
    const std::size_t presi = std::min(lunghezza, spazio);
    if (uscita_ != nullptr) uscita_->append(reinterpret_cast<const char*>(dati), presi);
    scritti_ += presi;
    if (lunghezza >= spazio) {
      superato_ = true;
      throw std::length_error("flusso oltre il limite");
    }
  }
  void finish() override {}

  bool superato() const { return superato_; }
  std::size_t scritti() const { return scritti_; }

 private:
  std::string* uscita_;
  std::size_t limite_;
  std::size_t scritti_ = 0;
  bool superato_ = false;
};

// Decodes `flusso` into `pipeline`: false when decoding fails before the cap.
bool decodifica(QPDFObjectHandle flusso, PipelineLimitata& pipeline) {
  try {
    const bool riuscito = flusso.pipeStreamData(&pipeline, 0, qpdf_dl_generalized, true, false);
    return riuscito || pipeline.superato();
  } catch (const std::exception&) {
    return pipeline.superato();
  }
}

// Stream data decoded through the general filters, stopping once `limite` bytes are passed (the
// result then holds limite + 1 bytes); nullopt when decoding fails. The data is first only
// counted, so that the result is written once into memory of its own size: on a content of tens
// of megabytes, the copies of a growing string cost many times more than inflating twice.
std::optional<std::string> dati_flusso(QPDFObjectHandle flusso, std::size_t limite) {
  PipelineLimitata conteggio(nullptr, limite);
  if (!decodifica(flusso, conteggio)) return std::nullopt;
  std::string uscita;
  uscita.reserve(conteggio.scritti());
  PipelineLimitata pipeline(&uscita, limite);
  if (!decodifica(flusso, pipeline)) return std::nullopt;
  return uscita;
}

// The library reads a real's text by the program's locale; it is read here by the "C" one.
std::optional<float> come_numero(QPDFObjectHandle oggetto) {
  if (oggetto.isInteger()) return static_cast<float>(oggetto.getIntValue());
  if (oggetto.isReal()) return static_cast<float>(reale_nel_locale_c(oggetto.getRealValue()));
  return std::nullopt;
}

}  // namespace

Documento::Documento() : qpdf_(std::make_unique<QPDF>()) {}
Documento::~Documento() = default;

EsitoCaricamento Documento::da_memoria(std::string_view byte) {
  try {
    qpdf_->setSuppressWarnings(true);
    qpdf_->processMemoryFile("documento", byte.data(), byte.size(), "");
    return EsitoCaricamento::caricato;
  } catch (const QPDFExc& errore) {
    if (errore.getErrorCode() == qpdf_e_password) return EsitoCaricamento::password;
  } catch (const std::exception&) {
  }
  return EsitoCaricamento::fallito;
}

bool Documento::da_file(const std::string& percorso, std::string& errore) {
  try {
    qpdf_->setSuppressWarnings(true);
    qpdf_->processFile(percorso.c_str(), "");
    return true;
  } catch (const std::exception& eccezione) {
    errore = eccezione.what();
    return false;
  }
}

struct Pagine::Dati {
  explicit Dati(QPDF& documento_) : documento(documento_) {}
  QPDF& documento;
  LettoreContenuto lettore;
  std::vector<QPDFPageObjectHelper> pagine;
  bool complete = true;
  // The last content decoded and its key, and what the walk decoded so far.
  std::string chiave_ultimo;
  std::string ultimo;
  std::size_t decodificati = 0;
  bool oltre_il_documento = false;
};

namespace {

// Nodes of a page tree walked by hand; past it the walk stops and the tree counts as not whole.
constexpr std::size_t NODI_MASSIMI = 1'000'000;

// The leaves of the page tree in order, when the library refuses the tree (a loop): every node is
// entered once, with an explicit stack. False when the tree is not whole (a loop, a node that is
// not a dictionary, too many nodes); the leaves found are kept.
bool foglie_dell_albero(QPDF& documento, std::vector<QPDFPageObjectHelper>& pagine) {
  bool intero = true;
  std::set<QPDFObjGen> visti;
  std::vector<QPDFObjectHandle> da_visitare{documento.getRoot().getKey("/Pages")};
  for (std::size_t nodi = 0; !da_visitare.empty(); ++nodi) {
    if (nodi == NODI_MASSIMI) return false;
    QPDFObjectHandle nodo = da_visitare.back();
    da_visitare.pop_back();
    if (!nodo.isDictionary() || (nodo.isIndirect() && !visti.insert(nodo.getObjGen()).second)) {
      intero = false;
      continue;
    }
    QPDFObjectHandle figli = nodo.getKey("/Kids");
    const bool foglia = !figli.isArray() || nodo.getKey("/Type").isNameAndEquals("/Page");
    if (foglia) {
      pagine.emplace_back(nodo);
      continue;
    }
    const std::vector<QPDFObjectHandle> elementi = figli.getArrayAsVector();
    da_visitare.insert(da_visitare.end(), elementi.rbegin(), elementi.rend());
  }
  return intero;
}

}  // namespace

Pagine::Pagine(QPDF& documento) : dati_(std::make_unique<Dati>(documento)) {
  // The library keeps the pages it listed before meeting a loop and gives them later without
  // complaint, so the tree is always checked by a walk of its own.
  std::vector<QPDFPageObjectHelper> foglie;
  try {
    dati_->complete = foglie_dell_albero(documento, foglie);
  } catch (const std::exception&) {
    dati_->complete = false;
  }
  try {
    dati_->pagine = QPDFPageDocumentHelper(documento).getAllPages();
    // The library lists a missing page object as a page of its own.
    dati_->complete = dati_->complete && std::all_of(dati_->pagine.begin(), dati_->pagine.end(),
                                                     [](QPDFPageObjectHelper& pagina) {
                                                       return pagina.getObjectHandle().isDictionary();
                                                     });
  } catch (const std::exception&) {
    dati_->pagine = std::move(foglie);
    dati_->complete = false;
  }
}

bool Pagine::complete() const {
  return dati_->complete;
}

Pagine::~Pagine() = default;

std::size_t Pagine::numero() const {
  return dati_->pagine.size();
}

std::string Pagine::chiave_contenuto(std::size_t indice) {
  std::string chiave;
  try {
    for (QPDFObjectHandle flusso : dati_->pagine.at(indice).getPageContents()) {
      if (!flusso.isIndirect()) return {};
      chiave += flusso.getObjGen().unparse(' ') + ";";
    }
  } catch (const std::exception&) {
    return {};
  }
  return chiave;
}

std::string Pagine::chiave_pagina(std::size_t indice) {
  try {
    QPDFPageObjectHelper& pagina = dati_->pagine.at(indice);
    QPDFObjectHandle dizionario = pagina.getObjectHandle();
    if (!dizionario.isDictionary()) return {};
    std::string chiave;
    for (const std::string& nome : dizionario.getKeys()) {
      if (nome == "/Parent") continue;
      chiave += nome + " " + dizionario.getKey(nome).unparse() + "\n";
    }
    for (const char* ereditato : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"}) {
      if (dizionario.hasKey(ereditato)) continue;
      chiave += std::string(ereditato) + " " + pagina.getAttribute(ereditato, false).unparse() + "\n";
    }
    return chiave;
  } catch (const std::exception&) {
    return {};
  }
}

const std::string* Pagine::contenuto(std::size_t indice) {
  dati_->oltre_il_documento = false;
  const std::string chiave = chiave_contenuto(indice);
  if (!chiave.empty() && chiave == dati_->chiave_ultimo) return &dati_->ultimo;
  dati_->chiave_ultimo.clear();
  dati_->ultimo.clear();
  std::string testo;
  const std::size_t restanti =
      LIMITE_CONTENUTO_DOCUMENTO - std::min(dati_->decodificati, LIMITE_CONTENUTO_DOCUMENTO);
  const std::size_t massimo = std::min(LIMITE_CONTENUTO, restanti);
  const auto fallito = [&]() -> const std::string* {
    // What was decoded counts, so that a walk of failing pages stops as well.
    dati_->decodificati += testo.size();
    dati_->oltre_il_documento = testo.size() > restanti || restanti == 0;
    return nullptr;
  };
  try {
    for (QPDFObjectHandle flusso : dati_->pagine.at(indice).getPageContents()) {
      if (!flusso.isStream()) return fallito();
      const std::size_t limite = massimo - std::min(testo.size(), massimo);
      auto dati = dati_flusso(flusso, limite);
      if (!dati) return fallito();
      if (dati->size() > limite) {
        testo += *dati;
        return fallito();
      }
      // Operators do not run on across stream boundaries.
      if (testo.empty()) {
        testo = std::move(*dati);
      } else {
        testo += '\n';
        testo += *dati;
      }
      if (testo.size() > massimo) return fallito();
    }
  } catch (const std::exception&) {
    return fallito();
  }
  dati_->decodificati += testo.size();
  dati_->ultimo = std::move(testo);
  dati_->chiave_ultimo = chiave;
  return &dati_->ultimo;
}

bool Pagine::oltre_il_limite_del_documento() const {
  return dati_->oltre_il_documento;
}

bool Pagine::per_ogni_operazione(std::string_view testo,
                                 const std::function<bool(const Operazione&)>& visita) {
  return dati_->lettore.per_ogni_operazione(testo, visita) == LettoreContenuto::Esito::letto;
}

DatiImmagine dati_immagine_in_linea(std::string_view testo, std::size_t da) {
  try {
    Buffer buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(testo.data())), testo.size());
    auto ingresso = std::make_shared<BufferInputSource>("contenuto", &buffer);
    ingresso->seek(static_cast<qpdf_offset_t>(da), SEEK_SET);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    tokenizer.expectInlineImage(ingresso);
    const QPDFTokenizer::Token dati = tokenizer.readToken(ingresso, "contenuto", true);
    const auto fine = static_cast<std::size_t>(ingresso->tell());
    return {dati.getType() == QPDFTokenizer::tt_bad ? DatiImmagine::Esito::mancanti
                                                    : DatiImmagine::Esito::trovati,
            fine};
  } catch (const std::exception&) {
    return {DatiImmagine::Esito::errore, da};
  }
}

// Only resources the page holds itself: a shared dictionary reached by reference is not followed.
std::optional<float> Pagine::opacita(std::size_t indice, std::string_view nome) {
  try {
    QPDFObjectHandle risorse = dati_->pagine.at(indice).getObjectHandle().getKey("/Resources");
    if (risorse.isIndirect() || !risorse.isDictionary()) return std::nullopt;
    QPDFObjectHandle stati = risorse.getKey("/ExtGState");
    if (!stati.isDictionary()) return std::nullopt;
    QPDFObjectHandle stato = stati.getKey(std::string(nome));
    if (!stato.isDictionary()) return std::nullopt;
    return come_numero(stato.getKey("/ca"));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Pagine::Carattere Pagine::carattere(std::size_t indice, std::string_view nome) {
  try {
    QPDFObjectHandle risorse = dati_->pagine.at(indice).getAttribute("/Resources", false);
    if (!risorse.isDictionary()) return Carattere::semplice;
    QPDFObjectHandle caratteri = risorse.getKey("/Font");
    if (!caratteri.isDictionary()) return Carattere::semplice;
    QPDFObjectHandle font = caratteri.getKey(std::string(nome));
    if (!font.isDictionary()) return Carattere::semplice;
    QPDFObjectHandle sottotipo = font.getKey("/Subtype");
    return sottotipo.isName() && sottotipo.getName() == "/Type0" ? Carattere::composito : Carattere::semplice;
  } catch (const std::exception&) {
    return Carattere::illeggibile;
  }
}

std::optional<std::string> stringa_info(QPDF& documento, std::string_view chiave) {
  try {
    QPDFObjectHandle info = documento.getTrailer().getKey("/Info");
    if (!info.isDictionary()) return std::nullopt;
    QPDFObjectHandle valore = info.getKey("/" + std::string(chiave));
    if (!valore.isString()) return std::nullopt;
    return valore.getStringValue();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> flusso_metadati(QPDF& documento, std::size_t limite) {
  try {
    QPDFObjectHandle radice = documento.getTrailer().getKey("/Root");
    if (!radice.isDictionary()) return std::nullopt;
    QPDFObjectHandle flusso = radice.getKey("/Metadata");
    if (!flusso.isStream()) return std::nullopt;
    if (auto dati = dati_flusso(flusso, limite)) return dati;
    auto grezzi = flusso.getRawStreamData();
    return std::string(reinterpret_cast<const char*>(grezzi->getBuffer()), grezzi->getSize());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace mirvessa::documents::pdf
