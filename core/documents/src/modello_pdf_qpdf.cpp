#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFTokenizer.hh>
#include <qpdf/QUtil.hh>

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

std::optional<float> come_numero(QPDFObjectHandle oggetto) {
  if (oggetto.isInteger()) return static_cast<float>(oggetto.getIntValue());
  if (oggetto.isReal()) return static_cast<float>(oggetto.getNumericValue());
  return std::nullopt;
}

// An operand as the library describes it, owning its bytes until the operation is visited.
struct ValorePosseduto {
  Valore::Tipo tipo = Valore::Tipo::altro;
  float numero = 0;
  std::string byte;
};
struct OperandoPosseduto : ValorePosseduto {
  std::vector<ValorePosseduto> elementi;
};

void descrivi(QPDFObjectHandle oggetto, ValorePosseduto& valore) {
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

Valore vista_di(const ValorePosseduto& posseduto) {
  Valore valore;
  valore.tipo = posseduto.tipo;
  valore.numero = posseduto.numero;
  valore.byte = posseduto.byte;
  return valore;
}

// Gathers the operands of each operation and hands the operation to `visita`. Only content with
// an inline image comes here (contenuto_pdf.h reads the rest), so owning copies cost little.
class Raccoglitore {
 public:
  explicit Raccoglitore(const std::function<bool(const Operazione&)>& visita) : visita_(visita) {}

  void oggetto(QPDFObjectHandle oggetto) {
    bool operatore = false;
    try {
      operatore = oggetto.isOperator();
      if (operatore) {
        operatore_ = oggetto.getOperatorValue();
      } else {
        aggiungi_operando(oggetto);
      }
    } catch (const std::exception&) {
      leggibile_ = false;
    }
    if (!operatore) return;
    std::vector<std::vector<Valore>> elementi;
    std::vector<Operando> operandi;
    for (const OperandoPosseduto& posseduto : operandi_) {
      std::vector<Valore>& suoi = elementi.emplace_back();
      for (const ValorePosseduto& elemento : posseduto.elementi) suoi.push_back(vista_di(elemento));
    }
    for (std::size_t i = 0; i < operandi_.size(); ++i) {
      Operando& operando = operandi.emplace_back();
      static_cast<Valore&>(operando) = vista_di(operandi_[i]);
      operando.elementi = {elementi[i].data(), elementi[i].size()};
    }
    Operazione operazione;
    operazione.operatore = operatore_;
    operazione.operandi = {operandi.data(), operandi.size()};
    operazione.numero_operandi = numero_operandi_;
    operazione.scartati_tutti_numeri = scartati_tutti_numeri_;
    operazione.leggibile = leggibile_;
    fermato_ = !visita_(operazione);
    operandi_.clear();
    numero_operandi_ = 0;
    scartati_tutti_numeri_ = true;
    leggibile_ = true;
  }

  // Whether a visit asked to stop.
  bool fermato() const { return fermato_; }

 private:
  void aggiungi_operando(QPDFObjectHandle oggetto) {
    ++numero_operandi_;
    if (operandi_.size() < OPERANDI_TENUTI) {
      OperandoPosseduto& operando = operandi_.emplace_back();
      descrivi(oggetto, operando);
      if (operando.tipo == Valore::Tipo::array) {
        for (QPDFObjectHandle elemento : oggetto.aitems())
          descrivi(elemento, operando.elementi.emplace_back());
      }
    } else if (!oggetto.isNumber()) {
      scartati_tutti_numeri_ = false;
    }
  }

  const std::function<bool(const Operazione&)>& visita_;
  std::string operatore_;
  std::vector<OperandoPosseduto> operandi_;
  std::size_t numero_operandi_ = 0;
  bool scartati_tutti_numeri_ = true;
  bool leggibile_ = true;
  bool fermato_ = false;
};

// Nesting of arrays and dictionaries past which the library's parser gives a null.
constexpr std::size_t ANNIDAMENTO_MASSIMO = 500;

// Page content with an inline image parsed into objects as the library's own content parser makes
// them, over the text where it lies: that parser first copies the content out of its stream twice,
// which on a content of tens of megabytes costs more than all the rest of the reading. The tokens are the
// library's; the objects are put together by its rules: a word is an operator; a bad token, a brace or a
// stray closing token is a null, and so is an object after more than five of them without four
// good tokens between; nesting past 500 levels is a null; the end of the text ends the content,
// inside an array or a dictionary too. Dictionaries are kept empty: operations read none of their
// entries.
class Analisi {
 public:
  Analisi(std::string_view testo, Raccoglitore& raccoglitore)
      : buffer_(reinterpret_cast<unsigned char*>(const_cast<char*>(testo.data())), testo.size()),
        ingresso_(std::make_shared<BufferInputSource>("contenuto", &buffer_)),
        lunghezza_(static_cast<qpdf_offset_t>(testo.size())),
        raccoglitore_(raccoglitore) {
    tokenizer_.allowEOF();
  }

  void esegui() {
    while (ingresso_->tell() < lunghezza_) {
      // The object starts at the next token, past blanks and comments.
      tokenizer_.readToken(ingresso_, "contenuto", true);
      ingresso_->seek(ingresso_->getLastOffset(), SEEK_SET);
      std::optional<QPDFObjectHandle> letto = oggetto();
      if (!letto) return;
      const bool immagine = letto->isOperator() && letto->getOperatorValue() == "ID";
      raccoglitore_.oggetto(*letto);
      if (raccoglitore_.fermato()) return;
      if (!immagine) continue;
      // An inline image's data runs from the character after "ID" to "EI".
      char spazio = 0;
      ingresso_->read(&spazio, 1);
      tokenizer_.expectInlineImage(ingresso_);
      const QPDFTokenizer::Token dati = tokenizer_.readToken(ingresso_, "contenuto", true);
      if (dati.getType() == QPDFTokenizer::tt_bad) continue;
      raccoglitore_.oggetto(QPDFObjectHandle::newInlineImage(dati.getValue()));
      if (raccoglitore_.fermato()) return;
    }
  }

 private:
  struct Livello {
    bool dizionario = false;
    std::vector<QPDFObjectHandle> elementi;
  };

  // The next object; nullopt at the end of the text.
  std::optional<QPDFObjectHandle> oggetto() {
    std::vector<Livello> aperti;
    int cattivi = 0;
    int buoni = 0;
    for (;;) {
      const QPDFTokenizer::Token token = tokenizer_.readToken(ingresso_, "contenuto", true);
      enum class Passo { cima, dentro, aperto, chiuso };
      Passo passo = aperti.empty() ? Passo::cima : Passo::dentro;
      bool cattivo = false;
      QPDFObjectHandle letto;
      switch (token.getType()) {
        case QPDFTokenizer::tt_eof:
          return std::nullopt;
        case QPDFTokenizer::tt_array_close:
        case QPDFTokenizer::tt_dict_close: {
          const bool dizionario = token.getType() == QPDFTokenizer::tt_dict_close;
          if (!aperti.empty() && aperti.back().dizionario == dizionario) {
            passo = Passo::chiuso;
          } else {
            cattivo = true;
          }
          break;
        }
        case QPDFTokenizer::tt_array_open:
        case QPDFTokenizer::tt_dict_open:
          if (aperti.size() >= ANNIDAMENTO_MASSIMO) {
            cattivo = true;
            passo = Passo::cima;
          } else {
            aperti.push_back({token.getType() == QPDFTokenizer::tt_dict_open, {}});
            passo = Passo::aperto;
          }
          break;
        case QPDFTokenizer::tt_bool:
          letto = QPDFObjectHandle::newBool(token.getValue() == "true");
          break;
        case QPDFTokenizer::tt_null:
          break;
        case QPDFTokenizer::tt_integer:
          letto = QPDFObjectHandle::newInteger(QUtil::string_to_ll(token.getValue().c_str()));
          break;
        case QPDFTokenizer::tt_real:
          letto = QPDFObjectHandle::newReal(token.getValue());
          break;
        case QPDFTokenizer::tt_name:
          letto = QPDFObjectHandle::newName(token.getValue());
          break;
        case QPDFTokenizer::tt_string:
          letto = QPDFObjectHandle::newString(token.getValue());
          break;
        case QPDFTokenizer::tt_word:
          letto = QPDFObjectHandle::newOperator(token.getValue());
          break;
        default:  // a bad token, a brace
          cattivo = true;
          break;
      }
      if (cattivo) {
        ++cattivi;
        buoni = 0;
      } else if (++buoni > 3) {
        buoni = 0;
        cattivi = 0;
      }
      if (cattivi > 5) {
        passo = Passo::cima;
        letto = QPDFObjectHandle();
      }
      if (!letto.isInitialized()) letto = QPDFObjectHandle::newNull();
      switch (passo) {
        case Passo::cima:
          return letto;
        case Passo::dentro:
          aperti.back().elementi.push_back(letto);
          break;
        case Passo::aperto:
          break;
        case Passo::chiuso: {
          Livello chiuso = std::move(aperti.back());
          aperti.pop_back();
          QPDFObjectHandle composto = chiuso.dizionario ? QPDFObjectHandle::newDictionary()
                                                        : QPDFObjectHandle::newArray(chiuso.elementi);
          if (aperti.empty()) return composto;
          aperti.back().elementi.push_back(composto);
          break;
        }
      }
    }
  }

  Buffer buffer_;
  std::shared_ptr<InputSource> ingresso_;
  qpdf_offset_t lunghezza_;
  QPDFTokenizer tokenizer_;
  Raccoglitore& raccoglitore_;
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
  if (!dati_->lettore.ha_immagini_in_linea(testo))
    return dati_->lettore.per_ogni_operazione(testo, visita) == LettoreContenuto::Esito::letto;
  try {
    Raccoglitore raccoglitore(visita);
    Analisi(testo, raccoglitore).esegui();
    return true;
  } catch (const std::exception&) {
    return false;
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
