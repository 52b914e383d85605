#include "fini_di_riga.h"

#include <algorithm>
#include <bit>
#include <functional>

#include "blocchi.h"

namespace mirvessa::detection {

namespace {

// A line of fewer bytes than this on average makes the table heavier than half the text.
constexpr std::size_t BYTE_MINIMI_PER_RIGA = 8;

struct RigheDelThread {
  std::string_view testo;
  std::shared_ptr<const FiniDiRiga> fini;  // built on first use
  bool attivo = false;
};

RigheDelThread& righe_del_thread() {
  thread_local RigheDelThread corrente;
  return corrente;
}

// Whether `parte` lies inside `testo` (the same bytes, not a copy of them).
bool dentro(std::string_view parte, std::string_view testo) {
  const std::less<const char*> prima;
  return !prima(parte.data(), testo.data()) &&
         !prima(testo.data() + testo.size(), parte.data() + parte.size());
}

}  // namespace

FiniDiRiga::FiniDiRiga(std::string_view testo) {
  if (testo.size() > UINT32_MAX) {
    usabile_ = false;
    return;
  }
  const std::size_t massimo = testo.size() / BYTE_MINIMI_PER_RIGA + BYTE_MINIMI_PER_RIGA;
  constexpr std::size_t PASSO = 4 * blocchi::BYTE_DEL_BLOCCO;
  // Written through a pointer, with room for a whole step made beforehand: the loop tests no
  // capacity at each line feed.
  std::size_t scritti = 0;
  fini_.resize(std::min(massimo, testo.size() / PASSO + PASSO) + PASSO);
  const auto a_capo = [](blocchi::Sedici blocco) { return blocco.uguali('\n'); };
  std::size_t pos = 0;
  for (; pos + PASSO <= testo.size(); pos += PASSO) {
    std::uint64_t segnati = blocchi::segnati_nei_64(testo.data() + pos, a_capo)[0];
    if (segnati == 0) continue;
    if (scritti + PASSO > fini_.size()) {
      if (scritti > massimo) break;
      fini_.resize(std::min(2 * fini_.size(), massimo + PASSO) + PASSO);
    }
    std::uint32_t* dove = fini_.data() + scritti;
    for (; segnati != 0; segnati &= segnati - 1) {
      *dove++ = static_cast<std::uint32_t>(pos + static_cast<std::size_t>(std::countr_zero(segnati)));
    }
    scritti = static_cast<std::size_t>(dove - fini_.data());
  }
  if (scritti <= massimo) {
    fini_.resize(scritti);
    for (; pos < testo.size(); ++pos) {
      if (testo[pos] == '\n') fini_.push_back(static_cast<std::uint32_t>(pos));
    }
  }
  if (scritti > massimo || fini_.size() > massimo) {
    fini_ = {};
    usabile_ = false;
  }
}

AmbitoRighe::AmbitoRighe(std::string_view testo) {
  RigheDelThread& corrente = righe_del_thread();
  testo_precedente_ = corrente.testo;
  fini_precedenti_ = corrente.fini;
  attivo_precedente_ = corrente.attivo;
  const bool stesso_testo =
      corrente.attivo && corrente.testo.data() == testo.data() && corrente.testo.size() == testo.size();
  if (!stesso_testo) corrente.fini.reset();
  corrente.testo = testo;
  corrente.attivo = true;
}

AmbitoRighe::~AmbitoRighe() {
  RigheDelThread& corrente = righe_del_thread();
  // A table built in an inner scope on the same text stays for the outer one.
  const bool stesso_testo = attivo_precedente_ && testo_precedente_.data() == corrente.testo.data() &&
                            testo_precedente_.size() == corrente.testo.size();
  if (!stesso_testo) corrente.fini = std::move(fini_precedenti_);
  corrente.testo = testo_precedente_;
  corrente.attivo = attivo_precedente_;
}

CursoreRighe::CursoreRighe(std::string_view testo) : testo_(testo) {
  RigheDelThread& corrente = righe_del_thread();
  if (!corrente.attivo || corrente.testo.empty() || testo.empty() || !dentro(testo, corrente.testo)) return;
  if (!corrente.fini) corrente.fini = std::make_shared<const FiniDiRiga>(corrente.testo);
  if (!corrente.fini->usabile()) return;
  tabella_ = corrente.fini;
  base_ = static_cast<std::size_t>(testo.data() - corrente.testo.data());
  const std::span<const std::uint32_t> tutti = tabella_->fini();
  const auto primo = std::lower_bound(tutti.begin(), tutti.end(), base_);
  const auto fine = std::lower_bound(primo, tutti.end(), base_ + testo.size());
  fini_ =
      tutti.subspan(static_cast<std::size_t>(primo - tutti.begin()), static_cast<std::size_t>(fine - primo));
}

std::size_t CursoreRighe::cerca_da(std::size_t pos) {
  if (pos >= testo_.size()) return fini_.size();
  const std::size_t cercato = base_ + pos;
  const auto inizio = fini_.begin();
  if (indice_ > 0 && fini_[indice_ - 1] >= cercato) {
    // Back: a search among those before.
    indice_ = static_cast<std::size_t>(
        std::lower_bound(inizio, inizio + static_cast<std::ptrdiff_t>(indice_), cercato) - inizio);
    return indice_;
  }
  // Forward: those before `indice_` are before `pos`; the steps double until one is not.
  std::size_t basso = indice_;
  if (basso >= fini_.size() || fini_[basso] >= cercato) return basso;
  std::size_t passo = 1;
  std::size_t alto = basso + passo;
  while (alto < fini_.size() && fini_[alto] < cercato) {
    basso = alto;
    passo *= 2;
    alto = basso + passo;
  }
  alto = std::min(alto, fini_.size());
  indice_ = static_cast<std::size_t>(std::lower_bound(inizio + static_cast<std::ptrdiff_t>(basso + 1),
                                                      inizio + static_cast<std::ptrdiff_t>(alto), cercato) -
                                     inizio);
  return indice_;
}

}  // namespace mirvessa::detection
