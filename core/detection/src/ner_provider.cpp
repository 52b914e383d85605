#include "detection/ner_provider.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "detection/generic_ner.h"
#include "detection/maiuscolo.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection {
namespace {

std::string_view nome_tipo(DetectionError::Tipo tipo) {
  switch (tipo) {
    case DetectionError::Tipo::ProcessSpawnFailed:
      return "ProcessSpawnFailed";
    case DetectionError::Tipo::InvalidOutput:
      return "InvalidOutput";
    case DetectionError::Tipo::SidecarError:
      return "SidecarError";
    case DetectionError::Tipo::Timeout:
      break;
  }
  return "Timeout";
}

// Quotes and backslashes escaped, control characters as \n, \r, \t, \0 or \u{..}; every other
// character, non-ASCII included, as it stands.
std::string tra_virgolette(std::string_view testo) {
  std::string risultato = "\"";
  for (const char carattere : testo) {
    const auto byte = static_cast<unsigned char>(carattere);
    switch (carattere) {
      case '"':
        risultato += "\\\"";
        break;
      case '\\':
        risultato += "\\\\";
        break;
      case '\n':
        risultato += "\\n";
        break;
      case '\r':
        risultato += "\\r";
        break;
      case '\t':
        risultato += "\\t";
        break;
      case '\0':
        risultato += "\\0";
        break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          risultato += fmt::format("\\u{{{:x}}}", byte);
        } else {
          risultato += carattere;
        }
    }
  }
  return risultato + "\"";
}

bool categoria_di_persona(EntityCategory categoria) {
  return categoria == EntityCategory::Nome || categoria == EntityCategory::Cognome ||
         categoria == EntityCategory::NomeCompleto;
}

bool si_sovrappongono(const DetectedEntity& a, const DetectedEntity& b) {
  return a.start < b.end && b.start < a.end;
}

// Second-pass findings read back against the input text and merged into the first pass's.
void unisci_seconda_passata(std::string_view testo, std::vector<DetectedEntity>& risultato,
                            std::vector<DetectedEntity> seconda) {
  for (std::size_t i = 0; i < seconda.size(); ++i) {
    DetectedEntity& nuova = seconda[i];
    if (nuova.end > testo.size() || nuova.start > nuova.end || !utf8::confine(testo, nuova.start) ||
        !utf8::confine(testo, nuova.end)) {
      continue;
    }
    const std::string_view porzione = testo.substr(nuova.start, nuova.end - nuova.start);
    if (categoria_di_persona(nuova.category) &&
        (!taglia_al_nome(porzione).accettabile || !e_una_forma_di_nome(porzione))) {
      continue;
    }
    nuova.original_value = std::string(porzione);
    nuova.id = "ner_maiuscolo_" + std::to_string(i);

    const std::size_t lunghezza = nuova.end - nuova.start;
    bool battuta = false;
    for (const DetectedEntity& presente : risultato) {
      if (si_sovrappongono(presente, nuova) && presente.end - presente.start > lunghezza) {
        battuta = true;
        break;
      }
    }
    if (battuta) continue;
    std::erase_if(risultato,
                  [&](const DetectedEntity& presente) { return si_sovrappongono(presente, nuova); });
    risultato.push_back(std::move(nuova));
  }
}

}  // namespace

std::string DetectionError::debug() const {
  if (tipo_ == Tipo::Timeout) return "Timeout";
  return fmt::format("{}({})", nome_tipo(tipo_), tra_virgolette(testo_));
}

SpacySidecarProvider::SpacySidecarProvider(std::string interprete, std::string script, std::string modello,
                                           std::string licenza, bool distribuibile,
                                           std::shared_ptr<SessioneNer> sessione,
                                           std::chrono::nanoseconds limite)
    : interprete_(std::move(interprete)),
      script_(std::move(script)),
      modello_(std::move(modello)),
      licenza_(std::move(licenza)),
      distribuibile_(distribuibile),
      limite_(limite),
      sessione_(std::move(sessione)) {}

bool SpacySidecarProvider::is_available() const {
  struct stat informazioni {};
  return ::stat(interprete_.c_str(), &informazioni) == 0;
}

RisultatoNer SpacySidecarProvider::riconosci(std::string_view testo) const {
  if (sessione_) return sessione_->analizza(testo);
  return scan_generic_ner_with_timeout(testo, interprete_, script_, modello_, limite_);
}

RisultatoNer SpacySidecarProvider::detect(std::string_view testo) const {
  RisultatoNer prima = riconosci(testo);
  if (!prima) return prima;
  const std::optional<std::string> riscritto = riscrivi_maiuscole(testo);
  if (!riscritto) return prima;
  RisultatoNer seconda = riconosci(*riscritto);
  if (!seconda) return seconda;
  std::vector<DetectedEntity> risultato = std::move(*prima);
  unisci_seconda_passata(testo, risultato, std::move(*seconda));
  return risultato;
}

}  // namespace mirvessa::detection
