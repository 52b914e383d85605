/*
 * Turns an RFC 3339 timestamp into Unix seconds, or nothing when the text breaks the format or a
 * range. One cursor walks the text from left to right and moves past what it matches, so the reads
 * must follow the order of the fields. Each field is checked as it is read, and the calendar
 * helpers run only on a month already known to be valid.
 */
#include "storage/rfc3339.h"

#include <cstddef>

namespace mirvessa::storage {
namespace {

class Lettore {
 public:
  explicit Lettore(std::string_view testo) : testo_(testo) {}

  // Exactly `cifre` ASCII digits.
  std::optional<int> numero(std::size_t cifre) {
    // `pos_` never passes the end, so this unsigned subtraction cannot wrap.
    if (testo_.size() - pos_ < cifre) return std::nullopt;
    int valore = 0;
    for (std::size_t i = 0; i < cifre; ++i) {
      const char c = testo_[pos_ + i];
      if (c < '0' || c > '9') return std::nullopt;
      valore = valore * 10 + (c - '0');
    }
    // Moves only once every digit is accepted: a failed read leaves the cursor where it was.
    pos_ += cifre;
    return valore;
  }

  bool carattere(char atteso) {
    if (pos_ >= testo_.size() || testo_[pos_] != atteso) return false;
    ++pos_;
    return true;
  }

  std::optional<char> prossimo() const {
    if (pos_ >= testo_.size()) return std::nullopt;
    return testo_[pos_];
  }

  void salta_cifre() {
    while (pos_ < testo_.size() && testo_[pos_] >= '0' && testo_[pos_] <= '9') ++pos_;
  }

  std::size_t posizione() const { return pos_; }
  bool finito() const { return pos_ == testo_.size(); }

 private:
  std::string_view testo_;
  std::size_t pos_ = 0;
};

bool bisestile(int anno) {
  return (anno % 4 == 0 && anno % 100 != 0) || anno % 400 == 0;
}

int giorni_del_mese(int anno, int mese) {
  static constexpr int GIORNI[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `mese` must already be 1 to 12, since it indexes the table.
  return mese == 2 && bisestile(anno) ? 29 : GIORNI[mese - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
std::int64_t giorni_da_epoca(int anno, int mese, int giorno) {
  // Years start in March here, which puts the leap day last: January and February count in the
  // year before.
  const std::int64_t a = mese <= 2 ? anno - 1 : anno;
  // Rounds down below zero too: January of year 0 gives a = -1 and era -1.
  const std::int64_t era = (a >= 0 ? a : a - 399) / 400;
  const std::int64_t anno_dell_era = a - era * 400;
  const std::int64_t giorno_dell_anno = (153 * (mese > 2 ? mese - 3 : mese + 9) + 2) / 5 + giorno - 1;
  const std::int64_t giorno_dell_era =
      anno_dell_era * 365 + anno_dell_era / 4 - anno_dell_era / 100 + giorno_dell_anno;
  // For 1970-01-01: era 4, year 369 of it, day 306 of that year, so 584388 + 135080 - 719468 = 0.
  return era * 146097 + giorno_dell_era - 719468;
}

}  // namespace

std::optional<std::int64_t> secondi_unix_rfc3339(std::string_view testo) {
  Lettore lettore(testo);
  const auto anno = lettore.numero(4);
  if (!anno || !lettore.carattere('-')) return std::nullopt;
  const auto mese = lettore.numero(2);
  if (!mese || *mese < 1 || *mese > 12 || !lettore.carattere('-')) return std::nullopt;
  const auto giorno = lettore.numero(2);
  if (!giorno || *giorno < 1 || *giorno > giorni_del_mese(*anno, *mese)) return std::nullopt;
  if (!lettore.carattere('T')) return std::nullopt;

  const auto ora = lettore.numero(2);
  if (!ora || *ora > 23 || !lettore.carattere(':')) return std::nullopt;
  const auto minuto = lettore.numero(2);
  if (!minuto || *minuto > 59 || !lettore.carattere(':')) return std::nullopt;
  const auto secondo = lettore.numero(2);
  if (!secondo || *secondo > 60) return std::nullopt;

  if (lettore.carattere('.')) {
    const std::size_t inizio_frazione = lettore.posizione();
    lettore.salta_cifre();
    // A dot needs at least one digit after it; the fraction is then dropped, not rounded.
    if (lettore.posizione() == inizio_frazione) return std::nullopt;
  }

  std::int64_t scostamento = 0;
  if (!lettore.carattere('Z')) {
    const auto segno = lettore.prossimo();
    // An empty optional differs from both signs, so text that ends here fails before `*segno` is
    // read.
    if (segno != '+' && segno != '-') return std::nullopt;
    lettore.carattere(*segno);
    const auto ore_scostamento = lettore.numero(2);
    if (!ore_scostamento || *ore_scostamento > 23 || !lettore.carattere(':')) return std::nullopt;
    const auto minuti_scostamento = lettore.numero(2);
    if (!minuti_scostamento || *minuti_scostamento > 59) return std::nullopt;
    scostamento = (std::int64_t{*ore_scostamento} * 60 + *minuti_scostamento) * 60;
    if (*segno == '-') scostamento = -scostamento;
  }
  if (!lettore.finito()) return std::nullopt;

  // Unix time has no leap second: 23:59:60 gives the same result as 23:59:59.
  const int secondo_effettivo = *secondo == 60 ? 59 : *secondo;
  const std::int64_t locale = giorni_da_epoca(*anno, *mese, *giorno) * 86400 + std::int64_t{*ora} * 3600 +
                              std::int64_t{*minuto} * 60 + secondo_effettivo;
  // A positive offset is ahead of UTC, so it is subtracted: 1970-01-01T01:00:00+01:00 gives 3600 -
  // 3600 = 0.
  return locale - scostamento;
}

}  // namespace mirvessa::storage
