// Document intake: one call turns the file the user picked into the text to protect, with the
// warnings about the source file, what could not be read, a page count and the format.
//
// `load` reads the whole file into memory and dispatches on the extension alone; the readers never
// switch format after looking at the content. Errors are values whose `testo()` is the complete
// Italian message the user reads; the details are diagnostics and never part of it.
//
// Pure apart from reading the file; keeps no state; two loads may run at the same time.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared_types/json.h"

namespace mirvessa::documents {

enum class DocumentFormat : std::uint8_t { Txt, Docx, Pdf, Eml, Csv, FoglioDiCalcolo, Pptx, Immagine };

// "Txt", "Docx", "Pdf", "Eml", "Csv", "FoglioDiCalcolo", "Pptx", "Immagine".
std::string_view nome(DocumentFormat formato);

enum class TipoLacuna : std::uint8_t { pagina_solo_immagine, parte_illegibile, lettura_troncata };

// A part of the file that was not read.
struct Lacuna {
  TipoLacuna tipo;
  std::string dove;
  std::string motivo;

  bool operator==(const Lacuna&) const = default;
};

class DocumentError {
 public:
  enum class Tipo : std::uint8_t {
    Unsupported,  // payload: the extension as written, or "nessuna"
    CannotOpen,   // payload: diagnostic detail
    Unreadable,   // payload: diagnostic detail
    NoText,
    EmptyEmail,
    PasswordProtected,
    SafetyLimit,  // payload: the limit exceeded, as a short Italian phrase
  };

  static DocumentError unsupported(std::string estensione) {
    return {Tipo::Unsupported, std::move(estensione)};
  }
  static DocumentError cannot_open(std::string dettaglio) { return {Tipo::CannotOpen, std::move(dettaglio)}; }
  // CannotOpen for what the user can mend without the file's maker: the file may not be read by
  // this user, the path names a folder, or no path was given. Each has its own message.
  enum class Causa : std::uint8_t { altra, permesso, cartella, nessun_percorso };
  static DocumentError cannot_open(Causa causa, std::string dettaglio) {
    DocumentError errore{Tipo::CannotOpen, std::move(dettaglio)};
    errore.causa_ = causa;
    return errore;
  }
  static DocumentError unreadable(std::string dettaglio) { return {Tipo::Unreadable, std::move(dettaglio)}; }
  // Unreadable because the bytes are not of the format the name says at all (no image's signature
  // in a .png): the message names it a file, with no advice for that format.
  static DocumentError estraneo(std::string dettaglio) {
    DocumentError errore{Tipo::Unreadable, std::move(dettaglio)};
    errore.estraneo_ = true;
    return errore;
  }
  static DocumentError no_text() { return {Tipo::NoText, {}}; }
  static DocumentError empty_email() { return {Tipo::EmptyEmail, {}}; }
  static DocumentError password_protected() { return {Tipo::PasswordProtected, {}}; }
  static DocumentError safety_limit(std::string limite) { return {Tipo::SafetyLimit, std::move(limite)}; }

  Tipo tipo() const { return tipo_; }
  // The payload: extension, diagnostic detail or limit phrase; empty for the variants without one.
  const std::string& dettaglio() const { return dettaglio_; }

  // The complete user message.
  std::string testo() const;

  // What the reader had found unread before it failed (a PDF's illegible pages, its damaged page
  // tree), for a caller that reads the file another way (by OCR) and must still report them.
  DocumentError con_lacune(std::vector<Lacuna> lacune) && {
    lacune_ = std::move(lacune);
    return std::move(*this);
  }
  const std::vector<Lacuna>& lacune() const { return lacune_; }

  // The format whose reader failed, so that the message names the file for what it is.
  DocumentError nel_formato(DocumentFormat formato) && {
    formato_ = formato;
    return std::move(*this);
  }

  bool operator==(const DocumentError&) const = default;

 private:
  DocumentError(Tipo tipo, std::string dettaglio) : tipo_(tipo), dettaglio_(std::move(dettaglio)) {}

  Tipo tipo_;
  std::string dettaglio_;
  std::vector<Lacuna> lacune_;
  Causa causa_ = Causa::altra;
  bool estraneo_ = false;
  std::optional<DocumentFormat> formato_;
};

enum class TipoAvviso : std::uint8_t { redazione_grafica_non_sicura, posizione_gps, contenuto_nascosto };

std::string_view nome(TipoAvviso tipo);
std::string_view nome(TipoLacuna tipo);

// A warning about the source file: its text was read, but the file itself is unsafe to share.
struct Avviso {
  TipoAvviso tipo;
  std::string dove;
  std::string messaggio;

  bool operator==(const Avviso&) const = default;
};

// Complete, or partial with a non-empty list of gaps.
class Copertura {
 public:
  enum class Esito : std::uint8_t { Completa, Parziale };

  Copertura() = default;
  // Complete when the list is empty, otherwise partial with the list. Takes ownership of lacune.
  static Copertura da(std::vector<Lacuna> lacune);

  Esito esito() const { return lacune_.empty() ? Esito::Completa : Esito::Parziale; }
  const std::vector<Lacuna>& lacune() const { return lacune_; }

  bool operator==(const Copertura&) const = default;

 private:
  std::vector<Lacuna> lacune_;
};

struct LoadedDocument {
  std::string text;
  std::vector<Avviso> avvisi;
  Copertura copertura;
  std::uint64_t pages = 1;
  bool pages_estimated = true;
  DocumentFormat format = DocumentFormat::Txt;
};

// {"tipo":…,"dove":…,"messaggio":…}
json::Ordinato to_json(const Avviso& avviso);
// {"tipo":…,"dove":…,"motivo":…}
json::Ordinato to_json(const Lacuna& lacuna);
// {"esito":"completa"} or {"esito":"parziale","lacune":[…]}
json::Ordinato to_json(const Copertura& copertura);

// The extension of the file name as written (after its last full stop); nullopt when the name has
// no full stop or its only one is its first character. Raw bytes, not checked for UTF-8.
std::optional<std::string> estensione_di(const std::filesystem::path& percorso);

// The format named by the extension (valid UTF-8, compared lower-cased); nullopt for any other.
std::optional<DocumentFormat> format_from_path(const std::filesystem::path& percorso);

// Reads the file and returns its text, or the error to show the user. Never writes.
std::expected<LoadedDocument, DocumentError> load(const std::filesystem::path& percorso);

}  // namespace mirvessa::documents
