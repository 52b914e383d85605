#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "modello_pdf.h"

namespace mirvessa::documents::pdf {

namespace {

// Keeps what the filters write up to a cap; one byte past it stops the decoding, so a compressed
// bomb is never inflated whole.
class PipelineLimitata : public Pipeline {
 public:
  PipelineLimitata(std::string& uscita, std::size_t limite)
      : Pipeline("limitata", nullptr), uscita_(uscita), limite_(limite) {}

  void write(unsigned char const* dati, std::size_t lunghezza) override {
    if (superato_) return;
    const std::size_t spazio = limite_ + 1 - uscita_.size();
    if (lunghezza >= spazio) {
      uscita_.append(reinterpret_cast<const char*>(dati), spazio);
      superato_ = true;
      throw std::length_error("flusso oltre il limite");
    }
    uscita_.append(reinterpret_cast<const char*>(dati), lunghezza);
  }
  void finish() override {}

  bool superato() const { return superato_; }

 private:
  std::string& uscita_;
  std::size_t limite_;
  bool superato_ = false;
};

// Stream data decoded through the general filters, stopping once `limite` bytes are passed (the
// result then holds limite + 1 bytes); nullopt when decoding fails.
std::optional<std::string> dati_flusso(QPDFObjectHandle flusso, std::size_t limite) {
  std::string uscita;
  PipelineLimitata pipeline(uscita, limite);
  try {
    const bool riuscito = flusso.pipeStreamData(&pipeline, 0, qpdf_dl_generalized, true, false);
    if (pipeline.superato()) return uscita;
    if (!riuscito) return std::nullopt;
  } catch (const std::exception&) {
    if (pipeline.superato()) return uscita;
    return std::nullopt;
  }
  return uscita;
}

std::optional<float> come_numero(QPDFObjectHandle oggetto) {
  if (oggetto.isInteger()) return static_cast<float>(oggetto.getIntValue());
  if (oggetto.isReal()) return static_cast<float>(oggetto.getNumericValue());
  return std::nullopt;
}

void descrivi(QPDFObjectHandle oggetto, Valore& valore) {
  if (oggetto.isInteger()) {
    valore.tipo = Valore::Tipo::intero;
    valore.numero = static_cast<float>(oggetto.getIntValue());
  } else if (oggetto.isReal()) {
    valore.tipo = Valore::Tipo::reale;
    valore.numero = static_cast<float>(oggetto.getNumericValue());
  } else if (oggetto.isString()) {
    valore.tipo = Valore::Tipo::stringa;
    valore.byte = oggetto.getStringValue();
  } else if (oggetto.isName()) {
    valore.tipo = Valore::Tipo::nome;
    valore.byte = oggetto.getName();
  } else if (oggetto.isArray()) {
    valore.tipo = Valore::Tipo::array;
  }
}

class Raccoglitore : public QPDFObjectHandle::ParserCallbacks {
 public:
  explicit Raccoglitore(const std::function<bool(const Operazione&)>& visita) : visita_(visita) {}

  void handleObject(QPDFObjectHandle oggetto) override {
    bool operatore = false;
    try {
      operatore = oggetto.isOperator();
      if (operatore) {
        operazione_.operatore = oggetto.getOperatorValue();
      } else {
        aggiungi_operando(oggetto);
      }
    } catch (const std::exception&) {
      operazione_.leggibile = false;
    }
    if (!operatore) return;
    const bool continua = visita_(operazione_);
    operazione_.operandi.clear();
    operazione_.numero_operandi = 0;
    operazione_.scartati_tutti_numeri = true;
    operazione_.leggibile = true;
    if (!continua) terminateParsing();
  }
  void handleEOF() override {}

 private:
  void aggiungi_operando(QPDFObjectHandle oggetto) {
    ++operazione_.numero_operandi;
    if (operazione_.operandi.size() < OPERANDI_TENUTI) {
      Operando& operando = operazione_.operandi.emplace_back();
      descrivi(oggetto, operando);
      if (operando.tipo == Valore::Tipo::array) {
        for (QPDFObjectHandle elemento : oggetto.aitems())
          descrivi(elemento, operando.elementi.emplace_back());
      }
    } else if (!oggetto.isNumber()) {
      operazione_.scartati_tutti_numeri = false;
    }
  }

  const std::function<bool(const Operazione&)>& visita_;
  Operazione operazione_;
};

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

bool Pagine::per_ogni_operazione(const std::string& testo,
                                 const std::function<bool(const Operazione&)>& visita) {
  try {
    // A stream of a scratch document over the text itself: nothing is copied, and nothing stays
    // behind in the document after the walk.
    QPDF appoggio;
    appoggio.emptyPDF();
    auto buffer = std::make_shared<Buffer>(reinterpret_cast<unsigned char*>(const_cast<char*>(testo.data())),
                                           testo.size());
    QPDFObjectHandle flusso = QPDFObjectHandle::newStream(&appoggio, buffer);
    Raccoglitore raccoglitore(visita);
    QPDFObjectHandle::parseContentStream(flusso, &raccoglitore);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Only resources the page holds itself: a shared dictionary reached by reference is not followed.
std::optional<float> Pagine::opacita(std::size_t indice, const std::string& nome) {
  try {
    QPDFObjectHandle risorse = dati_->pagine.at(indice).getObjectHandle().getKey("/Resources");
    if (risorse.isIndirect() || !risorse.isDictionary()) return std::nullopt;
    QPDFObjectHandle stati = risorse.getKey("/ExtGState");
    if (!stati.isDictionary()) return std::nullopt;
    QPDFObjectHandle stato = stati.getKey(nome);
    if (!stato.isDictionary()) return std::nullopt;
    return come_numero(stato.getKey("/ca"));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

Pagine::Carattere Pagine::carattere(std::size_t indice, const std::string& nome) {
  try {
    QPDFObjectHandle risorse = dati_->pagine.at(indice).getAttribute("/Resources", false);
    if (!risorse.isDictionary()) return Carattere::semplice;
    QPDFObjectHandle caratteri = risorse.getKey("/Font");
    if (!caratteri.isDictionary()) return Carattere::semplice;
    QPDFObjectHandle font = caratteri.getKey(nome);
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
