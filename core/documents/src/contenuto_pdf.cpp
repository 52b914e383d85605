// qpdf's headers do not compile under clang in C++20 and later (their JSON type is used while
// incomplete), so the fuzz build, made with clang, leaves the PDF reader out.
#ifndef MIRVESSA_SENZA_QPDF
#include "contenuto_pdf.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <stdexcept>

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

class Raccoglitore : public QPDFObjectHandle::ParserCallbacks {
 public:
  explicit Raccoglitore(const std::function<bool(const Operazione&)>& visita) : visita_(visita) {}

  void handleObject(QPDFObjectHandle oggetto) override {
    if (oggetto.isOperator()) {
      const std::string operatore = oggetto.getOperatorValue();
      Operazione operazione{operatore, operandi_, numero_operandi_, scartati_tutti_numeri_};
      const bool continua = visita_(operazione);
      operandi_.clear();
      numero_operandi_ = 0;
      scartati_tutti_numeri_ = true;
      if (!continua) terminateParsing();
      return;
    }
    ++numero_operandi_;
    if (operandi_.size() < OPERANDI_TENUTI) {
      operandi_.push_back(std::move(oggetto));
    } else if (!oggetto.isNumber()) {
      scartati_tutti_numeri_ = false;
    }
  }
  void handleEOF() override {}

 private:
  const std::function<bool(const Operazione&)>& visita_;
  std::vector<QPDFObjectHandle> operandi_;
  std::size_t numero_operandi_ = 0;
  bool scartati_tutti_numeri_ = true;
};

}  // namespace

std::vector<QPDFPageObjectHelper> pagine(QPDF& documento) {
  try {
    return QPDFPageDocumentHelper(documento).getAllPages();
  } catch (const std::exception&) {
    return {};
  }
}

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

std::optional<std::string> contenuto(QPDFPageObjectHelper& pagina) {
  std::string testo;
  try {
    for (QPDFObjectHandle flusso : pagina.getPageContents()) {
      if (!flusso.isStream()) return std::nullopt;
      const std::size_t limite = LIMITE_CONTENUTO - std::min(testo.size(), LIMITE_CONTENUTO);
      auto dati = dati_flusso(flusso, limite);
      if (!dati || dati->size() > limite) return std::nullopt;
      // Operators do not run on across stream boundaries.
      if (!testo.empty()) testo += '\n';
      testo += *dati;
      if (testo.size() > LIMITE_CONTENUTO) return std::nullopt;
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return testo;
}

bool per_ogni_operazione(QPDF& documento, const std::string& testo,
                         const std::function<bool(const Operazione&)>& visita) {
  try {
    QPDFObjectHandle flusso = QPDFObjectHandle::newStream(&documento, testo);
    Raccoglitore raccoglitore(visita);
    QPDFObjectHandle::parseContentStream(flusso, &raccoglitore);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<float> numero(const QPDFObjectHandle& operando) {
  QPDFObjectHandle copia = operando;
  if (copia.isInteger()) return static_cast<float>(copia.getIntValue());
  if (copia.isReal()) return static_cast<float>(copia.getNumericValue());
  return std::nullopt;
}

}  // namespace mirvessa::documents::pdf

#endif  // MIRVESSA_SENZA_QPDF
