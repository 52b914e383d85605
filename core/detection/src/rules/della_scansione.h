// What several recognisers of one scan ask of the same text, worked out once. Within a scan (while
// a `prefiltro::AmbitoIndice` is alive) the value for the scan's text is kept per thread until the
// scan calls `dimentica_la_scansione`, or another text or scan asks; outside a scan it is worked
// out at every question.
//
// Each instance is for one thread (declare it thread_local).
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>

#include "prefiltro/prefiltro.h"

namespace mirvessa::detection::rules {

// The index of the scan under way on this thread when `testo` is its text (the same bytes at the
// same address) and not empty; null otherwise, and outside a scan.
std::shared_ptr<const prefiltro::IndiceParole> indice_della_scansione(std::string_view testo);

// Frees what every `DellaScansione` of this thread keeps: the scan it was for is over. A scan
// still under way only works its values out again.
void dimentica_la_scansione();

// Calls `dimentica_la_scansione` when it goes: on every way out of a scan.
class FineDellaScansione {
 public:
  FineDellaScansione() = default;
  ~FineDellaScansione() { dimentica_la_scansione(); }
  FineDellaScansione(const FineDellaScansione&) = delete;  // one scan, one end
  FineDellaScansione& operator=(const FineDellaScansione&) = delete;
};

// The part of a `DellaScansione` that `dimentica_la_scansione` reaches.
class Dimenticabile {
 public:
  Dimenticabile();
  virtual ~Dimenticabile();
  Dimenticabile(const Dimenticabile&) = delete;  // registered by address on its thread
  Dimenticabile& operator=(const Dimenticabile&) = delete;

  virtual void dimentica() = 0;
};

template <typename Valore>
class DellaScansione final : public Dimenticabile {
 public:
  // The value for `testo`: `calcola(testo)` unless it was kept for the same text within the same
  // scan. A value that holds an error is never kept, so the next question works it out again.
  template <typename Calcola>
  const Valore& per(std::string_view testo, Calcola&& calcola) {
    std::shared_ptr<const prefiltro::IndiceParole> indice = indice_della_scansione(testo);
    if (indice && indice_.lock() == indice && inizio_ == testo.data() && lunghezza_ == testo.size()) {
      return valore_;
    }
    valore_ = std::forward<Calcola>(calcola)(testo);
    if constexpr (requires { valore_.has_value(); }) {
      if (!valore_.has_value()) indice = nullptr;
    }
    indice_ = indice;  // none outside a scan: never found again
    inizio_ = testo.data();
    lunghezza_ = testo.size();
    return valore_;
  }

  void dimentica() override {
    valore_ = Valore{};
    indice_.reset();
    inizio_ = nullptr;
    lunghezza_ = 0;
  }

 private:
  std::weak_ptr<const prefiltro::IndiceParole> indice_;
  const char* inizio_ = nullptr;
  std::size_t lunghezza_ = 0;
  Valore valore_{};
};

}  // namespace mirvessa::detection::rules
