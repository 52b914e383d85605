#include "rules/ricucitura.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

#include "detection/rules/codice_fiscale.h"
#include "detection/rules/contesto.h"
#include "rules/carta_credito.h"
#include "rules/email.h"
#include "rules/iban.h"
#include "rules/intervalli.h"
#include "rules/partita_iva.h"
#include "rules/prefiltro.h"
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

Attraversamento giunture_dentro(const Vista& vista, std::size_t inizio, std::size_t fine) {
  Attraversamento risultato;
  auto giuntura = std::upper_bound(vista.giunture.begin(), vista.giunture.end(), inizio,
                                   [](std::size_t pos, const auto& g) { return pos < g.first; });
  for (; giuntura != vista.giunture.end() && giuntura->first < fine; ++giuntura) {
    risultato.giuntura = true;
    risultato.con_trattino = risultato.con_trattino || giuntura->second;
  }
  return risultato;
}

TenuteValidate::TenuteValidate(const std::vector<DetectedEntity>& tenute) {
  for (const DetectedEntity& t : tenute) {
    if (t.deterministically_validated) intervalli_.emplace_back(t.start, t.end);
  }
  std::sort(intervalli_.begin(), intervalli_.end());
  fine_massima_.reserve(intervalli_.size());
  for (const auto& [inizio, fine] : intervalli_) {
    fine_massima_.push_back(fine_massima_.empty() ? fine : std::max(fine_massima_.back(), fine));
  }
}

bool TenuteValidate::coprono(std::size_t inizio, std::size_t fine) const {
  // Those starting at or before the span's start (and before its end) cover it when they reach
  // past its start: the running maximum of the ends answers for all of them at once.
  const std::size_t limite = std::min(inizio + 1, fine);
  const auto primo_dentro =
      std::lower_bound(intervalli_.begin(), intervalli_.end(), std::make_pair(limite, std::size_t{0}));
  const std::size_t prima = static_cast<std::size_t>(primo_dentro - intervalli_.begin());
  if (prima > 0 && fine_massima_[prima - 1] > inizio) return true;
  // Those starting inside it cover it only when they run past its end.
  for (auto t = std::upper_bound(intervalli_.begin(), intervalli_.end(), std::make_pair(inizio, SIZE_MAX));
       t != intervalli_.end() && t->first < fine; ++t) {
    if (t->second > fine) return true;
  }
  return false;
}

Vista costruisci_vista(std::string_view testo) {
  Vista vista;
  vista.testo.reserve(testo.size());
  std::size_t copiato_fino = 0;  // the text before it is already in the view
  for (std::size_t pos = 0; pos < testo.size(); ++pos) {
    const char c = testo[pos];
    if (c != '\t' && c != '\n' && c != '\r' && c != ' ' && c != '-') continue;
    // A break is removed only between two ASCII letters or digits; testing the one before first
    // keeps a long run of blanks from being walked again at each of its characters.
    const bool dopo_alfanumerico = pos > copiato_fino
                                       ? alfanumerico_ascii(testo[pos - 1])
                                       : !vista.testo.empty() && alfanumerico_ascii(vista.testo.back());
    if (!dopo_alfanumerico) continue;
    const auto sequenza = sequenza_di_a_capo(testo, pos);
    if (!sequenza) continue;
    const std::size_t dopo = pos + sequenza->first;
    if (dopo >= testo.size() || !alfanumerico_ascii(testo[dopo])) continue;
    vista.testo.append(testo.substr(copiato_fino, pos - copiato_fino));
    vista.giunture.emplace_back(vista.testo.size(), sequenza->second);
    vista.mappa.devia(vista.testo.size(), pos, sequenza->first, 0);
    copiato_fino = dopo;
    pos = dopo - 1;
  }
  vista.testo.append(testo.substr(copiato_fino));
  vista.mappa.chiudi(vista.testo.size(), testo.size());
  return vista;
}

RisultatoRegola dati_ricuciti(std::string_view testo, const std::vector<DetectedEntity>& tenute) {
  std::vector<DetectedEntity> ricucite;
  if (testo.find_first_of("\n\r") == std::string_view::npos) return ricucite;
  const Vista vista = costruisci_vista(testo);
  if (vista.giunture.empty()) return ricucite;
  // The recognisers below share one index of the words of the view.
  const prefiltro::AmbitoIndice ambito(vista.testo);

  // Only validated candidates are kept. A validated IBAN or card holds ASCII digits and a validated
  // address an "@": a view without them cannot give one, so those recognisers are not run on it.
  const bool con_cifre =
      std::any_of(vista.testo.begin(), vista.testo.end(), [](char c) { return c >= '0' && c <= '9'; });
  const bool con_chiocciola = vista.testo.find('@') != std::string::npos;
  struct Riconoscitore {
    RisultatoRegola (*trova)(std::string_view);
    bool serve;
  };
  std::vector<DetectedEntity> candidate;
  for (const auto [trova, serve] : {
           Riconoscitore{codice_fiscale::find_codice_fiscale, true},
           Riconoscitore{iban::find_iban, con_cifre},
           Riconoscitore{partita_iva::find_partita_iva, true},
           Riconoscitore{carta_credito::find_carta_credito, con_cifre},
           Riconoscitore{email::find_email, con_chiocciola},
           Riconoscitore{email::find_pec, con_chiocciola},
       }) {
    if (!serve) continue;
    RisultatoRegola trovate = trova(vista.testo);
    if (!trovate) return std::unexpected(std::move(trovate.error()));
    candidate.insert(candidate.end(), std::make_move_iterator(trovate->begin()),
                     std::make_move_iterator(trovate->end()));
  }

  const TenuteValidate validate(tenute);
  Occupati gia_ricucite;
  for (DetectedEntity& c : candidate) {
    if (!c.deterministically_validated) continue;
    const auto [attraversa, con_trattino] = giunture_dentro(vista, c.start, c.end);
    if (!attraversa) continue;
    const bool indirizzo = c.category == EntityCategory::Email || c.category == EntityCategory::Pec;
    if (indirizzo && contiene_spazio(c.original_value)) continue;
    if (!con_trattino) {
      if (c.category == EntityCategory::CartaCredito && !etichetta_prima(vista, c, ETICHETTE_CARTA)) continue;
      if (c.category == EntityCategory::PartitaIva && !etichetta_prima(vista, c, ETICHETTE_PARTITA_IVA))
        continue;
    }

    const std::size_t inizio = vista.inizio(c.start);
    std::size_t fine = c.end == 0 ? vista.fine(0) : vista.fine(c.end - 1);
    fine = std::max(fine, inizio);

    if (validate.coprono(inizio, fine) || gia_ricucite.sovrappone(inizio, fine)) continue;
    gia_ricucite.aggiungi(inizio, fine);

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
