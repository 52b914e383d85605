// The line feeds of the text under scan, found once and shared by the steps that walk its lines.
//
// Many steps of a scan go from line to line (tabular blocks, key-value lines, name lists, list
// items, closings, the stitching of broken identifiers), each with its own search for the next
// line feed: on a long text of short lines those searches cost more than the steps' own work.
// While an `AmbitoRighe` lives, a `CursoreRighe` on its text, or on any part of it, reads the line
// feeds from one table built on first use; elsewhere it searches the text as before. Either way
// it answers exactly as `find('\n', pos)` and `rfind('\n', pos)` on the text it was given.
//
// Internal to the detection module. The scope is per thread; a cursor is not shared between
// threads.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace mirvessa::detection {

// The offsets of every line feed of a text, in order; none (and `usabile()` false) for a text of
// 4 GiB or more, or one of so many lines that the table would weigh more than a fraction of it: a
// text of line feeds alone is searched as before, not doubled in memory.
class FiniDiRiga {
 public:
  explicit FiniDiRiga(std::string_view testo);

  bool usabile() const { return usabile_; }
  std::span<const std::uint32_t> fini() const { return fini_; }

 private:
  std::vector<std::uint32_t> fini_;
  bool usabile_ = true;
};

// While it lives, cursors on this thread on `testo` or on a part of it read the line feeds of one
// table of `testo`, built on first use; an inner scope on the same text shares it. `testo` must
// outlive the scope and stay unchanged. Not copyable: it restores the previous scope when it ends.
class AmbitoRighe {
 public:
  explicit AmbitoRighe(std::string_view testo);
  ~AmbitoRighe();
  AmbitoRighe(const AmbitoRighe&) = delete;
  AmbitoRighe& operator=(const AmbitoRighe&) = delete;

 private:
  std::string_view testo_precedente_;
  std::shared_ptr<const FiniDiRiga> fini_precedenti_;
  bool attivo_precedente_ = false;
};

// The line feeds of `testo`, one question after another. Questions that move forward through the
// text cost a step or two each; one that goes back costs a binary search.
class CursoreRighe {
 public:
  explicit CursoreRighe(std::string_view testo);

  // testo.find('\n', pos).
  std::size_t a_capo_da(std::size_t pos) {
    if (tabella_ == nullptr) return testo_.find('\n', pos);
    const std::size_t k = primo_da(pos);
    return k < fini_.size() ? fini_[k] - base_ : std::string_view::npos;
  }
  // testo.rfind('\n', pos): the last line feed at or before `pos`.
  std::size_t a_capo_fino_a(std::size_t pos) {
    if (tabella_ == nullptr) return testo_.rfind('\n', pos);
    if (testo_.empty()) return std::string_view::npos;
    const std::size_t k = primo_da(std::min(pos, testo_.size() - 1) + 1);
    return k > 0 ? fini_[k - 1] - base_ : std::string_view::npos;
  }
  // The number of line feeds of the text, when the table is at hand.
  bool contati() const { return tabella_ != nullptr; }
  std::size_t quanti() const { return fini_.size(); }

 private:
  // The index in `fini_` of the first line feed at or after `pos` of the text.
  std::size_t primo_da(std::size_t pos) {
    if (pos < testo_.size()) {
      // Most questions ask for the line feed answered last, or for the one after it.
      const std::size_t cercato = base_ + pos;
      if (indice_ < fini_.size() && fini_[indice_] >= cercato) {
        if (indice_ == 0 || fini_[indice_ - 1] < cercato) return indice_;
      } else if (indice_ + 1 < fini_.size() && fini_[indice_ + 1] >= cercato) {
        return ++indice_;
      }
    }
    return cerca_da(pos);
  }
  // The same, by a search from where the last question left off.
  std::size_t cerca_da(std::size_t pos);

  std::string_view testo_;
  std::shared_ptr<const FiniDiRiga> tabella_;  // null: the text is searched
  std::span<const std::uint32_t> fini_;        // those inside the text, as offsets of the scope's text
  std::size_t base_ = 0;                       // where the text starts in the scope's text
  std::size_t indice_ = 0;                     // where the last question left off
};

}  // namespace mirvessa::detection
