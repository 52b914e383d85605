/*
 * Turns the list of URIs from a drag and drop into local file paths. percorsi_trascinati takes one
 * line at a time, drops comments, other schemes and remote hosts, and decodes the escapes of what
 * remains. A line that doesn't fit is skipped without stopping the others.
 */
#include "desktop/trascinamento.h"

#include <optional>

namespace mirvessa::desktop {

namespace {

int cifra(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// nullopt for a malformed escape or an escaped NUL, which no path can hold.
std::optional<std::string> decodifica(std::string_view testo) {
  std::string uscita;
  for (std::size_t i = 0; i < testo.size(); ++i) {
    if (testo[i] != '%') {
      uscita += testo[i];
      continue;
    }
    if (i + 2 >= testo.size()) return std::nullopt;
    const int alta = cifra(testo[i + 1]), bassa = cifra(testo[i + 2]);
    if (alta < 0 || bassa < 0 || (alta == 0 && bassa == 0)) return std::nullopt;
    // "%C3" gives 12 * 16 + 3 = 195, one raw byte; a longer UTF-8 character is built from several
    // escapes.
    uscita += static_cast<char>(alta * 16 + bassa);
    i += 2;
  }
  return uscita;
}

bool schema_file(std::string_view uri) {
  constexpr std::string_view SCHEMA = "file:";
  if (uri.size() < SCHEMA.size()) return false;
  for (std::size_t i = 0; i < SCHEMA.size(); ++i) {
    // Setting bit 0x20 lowers ASCII letters, so "FILE:" matches too; the colon already has that
    // bit.
    if ((uri[i] | 0x20) != SCHEMA[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> percorsi_trascinati(std::string_view elenco) {
  std::vector<std::string> percorsi;
  while (!elenco.empty()) {
    const std::size_t fine = elenco.find('\n');
    std::string_view riga = elenco.substr(0, fine);
    elenco = fine == std::string_view::npos ? std::string_view() : elenco.substr(fine + 1);
    if (riga.ends_with('\r')) riga.remove_suffix(1);
    if (riga.empty() || riga.front() == '#' || !schema_file(riga)) continue;
    std::string_view resto = riga.substr(5);
    if (resto.starts_with("//")) {
      resto.remove_prefix(2);
      const std::size_t barra = resto.find('/');
      if (barra == std::string_view::npos) continue;
      const std::string_view host = resto.substr(0, barra);
      if (!host.empty() && host != "localhost") continue;
      resto.remove_prefix(barra);
    }
    if (!resto.starts_with('/')) continue;
    // Query and fragment are cut before decoding, so an escaped "%23" stays in the name as "#".
    resto = resto.substr(0, resto.find_first_of("?#"));
    if (auto percorso = decodifica(resto)) percorsi.push_back(std::move(*percorso));
  }
  return percorsi;
}

}  // namespace mirvessa::desktop
