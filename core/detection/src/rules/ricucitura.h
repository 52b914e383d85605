// Identifiers that a line break splits (PDF extraction, scans and e-mails wrap long numbers):
// the text is re-joined wherever a break cuts through a run of letters and digits, the checksum
// identifiers, card numbers and e-mail addresses are searched again on that view, and the ones
// that really cross a removed break come back mapped onto the text.
//
// Pure; safe from any thread.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "detection/mappa_posizioni.h"
#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"
#include "shared_types/entity.h"

namespace mirvessa::detection::rules::ricucitura {

// The text with its removed break sequences left out. `inizio(i)`/`fine(i)` give, for byte i of
// `testo`, the start and the end of the text character that produced it; at `testo.size()` both
// give the text length. `giunture`: where, in the view, the two parts of a removed break meet,
// and whether the break began with a hyphen.
struct Vista {
  std::string testo;
  MappaPosizioni mappa;
  std::vector<std::pair<std::size_t, bool>> giunture;

  std::size_t inizio(std::size_t i) const { return mappa.inizio(testo, i); }
  std::size_t fine(std::size_t i) const { return mappa.fine(testo, i); }
};

Vista costruisci_vista(std::string_view testo);

// The removed breaks that lie strictly inside [inizio, fine) of the view: whether there is one,
// and whether one of them began with a hyphen.
struct Attraversamento {
  bool giuntura = false;
  bool con_trattino = false;
};
Attraversamento giunture_dentro(const Vista& vista, std::size_t inizio, std::size_t fine);

// A stretch [inizio, fine) of the view.
struct Tratto {
  std::size_t inizio;
  std::size_t fine;
  bool operator==(const Tratto&) const = default;
};

// The stretches each recogniser has to read, in order, apart: every validated candidate of its kind
// that crosses a removed break and can be kept (a card or VAT number across a plain break only with
// one of its labels before it) lies inside one of them, with the text before it that its recogniser
// reads. A recogniser finds in each the candidates it finds there in the whole view: the stretches of
// codes, IBANs, VAT and card numbers begin at the start of the view or at a byte that no candidate
// can hold and that ends every word, and end at the end of the view or right after such a byte;
// those of addresses begin and end at a character that none of the addresses the plain pattern reads
// can hold.
struct Tratti {
  std::vector<Tratto> codici_fiscali;
  std::vector<Tratto> iban;
  std::vector<Tratto> partite_iva;
  std::vector<Tratto> carte;
  std::vector<Tratto> indirizzi;  // e-mail and PEC
};
Tratti tratti_da_cercare(const Vista& vista);

// The validated findings the engine kept, ordered for one question: does a validated finding
// overlap a span without lying inside it after its start (such a finding would be lost to the
// stitched one)?
class TenuteValidate {
 public:
  explicit TenuteValidate(const std::vector<DetectedEntity>& tenute);
  // The same from the findings held compact.
  explicit TenuteValidate(std::span<const Compatta> tenute);
  bool coprono(std::size_t inizio, std::size_t fine) const;

 private:
  void ordina();

  std::vector<std::pair<std::size_t, std::size_t>> intervalli_;  // by start, then end
  std::vector<std::size_t> fine_massima_;                        // largest end up to each one
};

// The stitched findings, ids "ricucito-<start>-<end>" with text offsets, no placeholder, in the
// order they were found (not sorted). `tenute` are the findings the engine kept; only read.
RisultatoRegola dati_ricuciti(std::string_view testo, const std::vector<DetectedEntity>& tenute);
// The same with the findings the engine kept held compact.
RisultatoRegola dati_ricuciti_compatte(std::string_view testo, std::span<const Compatta> tenute);

}  // namespace mirvessa::detection::rules::ricucitura
