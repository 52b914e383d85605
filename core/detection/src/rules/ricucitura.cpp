#include "rules/ricucitura.h"

#include <algorithm>
#include <array>
#include <optional>

#include <fmt/format.h>

#include "detection/rules/codice_fiscale.h"
#include "detection/rules/contesto.h"
#include "rules/carta_credito.h"
#include "rules/email.h"
#include "rules/iban.h"
#include "rules/partita_iva.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::detection::rules::ricucitura {

namespace {

// A card or VAT number re-joined across a plain break could be two unrelated numbers on
// consecutive lines; one of these words before it says it is one number.
constexpr std::array<std::string_view, 6> ETICHETTE_CARTA{"carta",      "card", "visa",
                                                          "mastercard", "amex", "pan"};
constexpr std::array<std::string_view, 4> ETICHETTE_PARTITA_IVA{"iva", "vat", "p.i", "partita"};
constexpr std::size_t FINESTRA_ETICHETTA = 50;

bool alfanumerico_ascii(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool spazio_o_tab(char c) {
  return c == ' ' || c == '\t';
}

// Length of the break sequence at `pos` (optional "-", blanks, one line break, blanks) and
// whether it began with "-"; nullopt when there is none.
std::optional<std::pair<std::size_t, bool>> sequenza_di_a_capo(std::string_view testo, std::size_t pos) {
  std::size_t i = pos;
  const bool trattino = i < testo.size() && testo[i] == '-';
  if (trattino) ++i;
  while (i < testo.size() && spazio_o_tab(testo[i])) ++i;
  if (i >= testo.size()) return std::nullopt;
  if (testo[i] == '\r') {
    ++i;
    if (i < testo.size() && testo[i] == '\n') ++i;
  } else if (testo[i] == '\n') {
    ++i;
  } else {
    return std::nullopt;
  }
  while (i < testo.size() && spazio_o_tab(testo[i])) ++i;
  return std::make_pair(i - pos, trattino);
}

bool attraversa_giuntura(const Vista& vista, const DetectedEntity& c, bool& con_trattino) {
  bool trovata = false;
  con_trattino = false;
  for (const auto& [offset, trattino] : vista.giunture) {
    if (offset > c.start && offset < c.end) {
      trovata = true;
      con_trattino = con_trattino || trattino;
    }
  }
  return trovata;
}

bool contiene_spazio(std::string_view valore) {
  std::size_t pos = 0;
  while (pos < valore.size()) {
    std::size_t lunghezza = 0;
    if (unicode::spazio(utf8::decodifica(valore, pos, &lunghezza))) return true;
    pos += lunghezza;
  }
  return false;
}

bool etichetta_prima(const Vista& vista, const DetectedEntity& c,
                     std::span<const std::string_view> etichette) {
  const std::string prima = unicode::minuscolo(contesto::prima_di(vista.testo, c.start, FINESTRA_ETICHETTA));
  return std::any_of(etichette.begin(), etichette.end(),
                     [&](std::string_view e) { return prima.find(e) != std::string::npos; });
}

}  // namespace

Vista costruisci_vista(std::string_view testo) {
  Vista vista;
  vista.testo.reserve(testo.size());
  vista.inizi.reserve(testo.size() + 1);
  vista.fini.reserve(testo.size() + 1);
  std::size_t pos = 0;
  while (pos < testo.size()) {
    const char c = testo[pos];
    if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '-') {
      if (const auto sequenza = sequenza_di_a_capo(testo, pos)) {
        const std::size_t dopo = pos + sequenza->first;
        if (!vista.testo.empty() && alfanumerico_ascii(vista.testo.back()) && dopo < testo.size() &&
            alfanumerico_ascii(testo[dopo])) {
          vista.giunture.emplace_back(vista.testo.size(), sequenza->second);
          pos = dopo;
          continue;
        }
      }
    }
    std::size_t lunghezza = 0;
    utf8::decodifica(testo, pos, &lunghezza);
    vista.testo.append(testo.substr(pos, lunghezza));
    vista.inizi.insert(vista.inizi.end(), lunghezza, pos);
    vista.fini.insert(vista.fini.end(), lunghezza, pos + lunghezza);
    pos += lunghezza;
  }
  vista.inizi.push_back(testo.size());
  vista.fini.push_back(testo.size());
  return vista;
}

RisultatoRegola dati_ricuciti(std::string_view testo, const std::vector<DetectedEntity>& tenute) {
  std::vector<DetectedEntity> ricucite;
  if (testo.find_first_of("\n\r") == std::string_view::npos) return ricucite;
  const Vista vista = costruisci_vista(testo);
  if (vista.giunture.empty()) return ricucite;

  std::vector<DetectedEntity> candidate;
  for (const auto trova :
       {codice_fiscale::find_codice_fiscale, iban::find_iban, partita_iva::find_partita_iva,
        carta_credito::find_carta_credito, email::find_email, email::find_pec}) {
    RisultatoRegola trovate = trova(vista.testo);
    if (!trovate) return std::unexpected(std::move(trovate.error()));
    candidate.insert(candidate.end(), std::make_move_iterator(trovate->begin()),
                     std::make_move_iterator(trovate->end()));
  }

  for (DetectedEntity& c : candidate) {
    bool con_trattino = false;
    if (!attraversa_giuntura(vista, c, con_trattino) || !c.deterministically_validated) continue;
    const bool indirizzo = c.category == EntityCategory::Email || c.category == EntityCategory::Pec;
    if (indirizzo && contiene_spazio(c.original_value)) continue;
    if (!con_trattino) {
      if (c.category == EntityCategory::CartaCredito && !etichetta_prima(vista, c, ETICHETTE_CARTA)) continue;
      if (c.category == EntityCategory::PartitaIva && !etichetta_prima(vista, c, ETICHETTE_PARTITA_IVA))
        continue;
    }

    const auto voce = [&](const std::vector<std::size_t>& mappa, std::size_t indice) {
      return indice < mappa.size() ? mappa[indice] : testo.size();
    };
    const std::size_t inizio = voce(vista.inizi, c.start);
    std::size_t fine = c.end == 0 ? voce(vista.fini, 0) : voce(vista.fini, c.end - 1);
    fine = std::max(fine, inizio);

    const bool coperta_da_validata = std::any_of(tenute.begin(), tenute.end(), [&](const DetectedEntity& t) {
      const bool sovrapposta = t.start < fine && inizio < t.end;
      const bool dentro_dopo_inizio = t.start > inizio && t.end <= fine;
      return sovrapposta && t.deterministically_validated && !dentro_dopo_inizio;
    });
    if (coperta_da_validata) continue;
    const bool gia_ricucita = std::any_of(ricucite.begin(), ricucite.end(), [&](const DetectedEntity& r) {
      return r.start < fine && inizio < r.end;
    });
    if (gia_ricucita) continue;

    c.id = fmt::format("ricucito-{}-{}", inizio, fine);
    c.original_value = std::string(testo.substr(inizio, fine - inizio));
    c.start = inizio;
    c.end = fine;
    c.placeholder.reset();
    ricucite.push_back(std::move(c));
  }
  return ricucite;
}

}  // namespace mirvessa::detection::rules::ricucitura
