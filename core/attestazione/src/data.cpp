/*
 * Turns instants into RFC 3339 timestamps and such timestamps into Italian sentences for reading.
 * The writing side takes the machine's local offset for the instant and passes it to the
 * formatter, which returns an error message instead of a timestamp it cannot express. The reading
 * side works on text alone and hands back its input unchanged when the date part does not parse.
 * No state is kept between calls.
 */
#include "attestazione/data.h"

#include <array>
#include <charconv>
#include <ctime>
#include <optional>

#include <fmt/format.h>

#include "shared_types/utf8.h"

namespace mirvessa::attestazione {
namespace {

// Wider than what rfc3339 accepts: an offset from 24 hours up to this bound is kept by quando_di
// and then refused there with an error.
constexpr std::int64_t SCOSTAMENTO_MASSIMO = 93'599;  // 25 h 59 min 59 s
constexpr std::int64_t SECONDI_GIORNO = 86'400;

constexpr std::array<std::string_view, 12> MESI{"gennaio",   "febbraio", "marzo",    "aprile",
                                                "maggio",    "giugno",   "luglio",   "agosto",
                                                "settembre", "ottobre",  "novembre", "dicembre"};

// An unsigned decimal number, a leading "+" accepted.
std::optional<std::uint64_t> senza_segno(std::string_view testo) {
  if (!testo.empty() && testo.front() == '+') testo.remove_prefix(1);
  if (testo.empty()) return std::nullopt;
  std::uint64_t valore = 0;
  // The whole text must be consumed, so "12a" fails, as do "-5" and a number too large for 64
  // bits.
  const auto [fine, errore] = std::from_chars(testo.data(), testo.data() + testo.size(), valore);
  if (errore != std::errc() || fine != testo.data() + testo.size()) return std::nullopt;
  return valore;
}

}  // namespace

std::expected<std::string, std::string> rfc3339(std::chrono::sys_time<std::chrono::nanoseconds> istante,
                                                std::int64_t scostamento_secondi) {
  using namespace std::chrono;
  if (scostamento_secondi <= -SECONDI_GIORNO || scostamento_secondi >= SECONDI_GIORNO) {
    return std::unexpected(
        std::string("Impossibile scrivere la data: scostamento dal tempo universale di 24 ore o più."));
  }
  // The written offset has only hours and minutes, so leftover seconds could not be represented.
  if (scostamento_secondi % 60 != 0) {
    return std::unexpected(
        std::string("Impossibile scrivere la data: scostamento dal tempo universale con i secondi."));
  }
  const auto locale = istante + seconds(scostamento_secondi);
  // Rounding down, not towards zero, keeps the time of day non-negative for instants before 1970.
  const auto giorno = floor<days>(locale);
  const year_month_day data{giorno};
  const int anno = static_cast<int>(data.year());
  // Tested on the shifted date: 9999-12-31T23:30 UTC with an offset of 3600 falls in year 10000
  // and is refused.
  if (anno < 0 || anno > 9999) {
    return std::unexpected(
        std::string("Impossibile scrivere la data: anno fuori dall'intervallo da 0 a 9999."));
  }
  const hh_mm_ss ora{floor<nanoseconds>(locale - giorno)};
  std::string testo = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", anno,
                                  static_cast<unsigned>(data.month()), static_cast<unsigned>(data.day()),
                                  ora.hours().count(), ora.minutes().count(), ora.seconds().count());
  // Nine padded digits lose their trailing zeros: 120000000 ns becomes ".12". The non-zero test
  // guarantees that the loop stops at a digit.
  if (const auto nano = ora.subseconds().count(); nano != 0) {
    std::string cifre = fmt::format("{:09}", nano);
    while (cifre.back() == '0') cifre.pop_back();
    testo += "." + cifre;
  }
  if (scostamento_secondi == 0) {
    testo += 'Z';
  } else {
    // The sign is written separately, so the divisions work on the magnitude: -12600 gives 3 and
    // 30, hence "-03:30".
    const std::int64_t assoluto = scostamento_secondi < 0 ? -scostamento_secondi : scostamento_secondi;
    testo += fmt::format("{}{:02}:{:02}", scostamento_secondi < 0 ? '-' : '+', assoluto / 3600,
                         assoluto % 3600 / 60);
  }
  return testo;
}

std::expected<std::string, std::string> quando_di(std::chrono::sys_time<std::chrono::nanoseconds> istante) {
  using namespace std::chrono;
  const std::time_t secondo = static_cast<std::time_t>(floor<seconds>(istante).time_since_epoch().count());
  std::tm locale{};
  std::int64_t scostamento = 0;
  // If the conversion fails or the offset is out of bounds, the offset stays 0 and the instant is
  // written in UTC with "Z".
  if (localtime_r(&secondo, &locale) != nullptr) {
    const std::int64_t letto = locale.tm_gmtoff;
    if (letto >= -SCOSTAMENTO_MASSIMO && letto <= SCOSTAMENTO_MASSIMO) scostamento = letto;
  }
  return rfc3339(istante, scostamento);
}

std::string data_leggibile(std::string_view quando) {
  const std::size_t t = quando.find('T');
  if (t == std::string_view::npos) return std::string(quando);
  const std::string_view parte_data = quando.substr(0, t);
  const std::string_view parte_ora = quando.substr(t + 1);

  std::array<std::string_view, 3> pezzi{};
  std::size_t quanti = 0;
  for (std::size_t inizio = 0;;) {
    const std::size_t trattino = parte_data.find('-', inizio);
    // Checked before storing, so a fourth piece returns the input instead of writing past the
    // array.
    if (quanti == pezzi.size()) return std::string(quando);
    pezzi[quanti++] = parte_data.substr(inizio, trattino - inizio);
    if (trattino == std::string_view::npos) break;
    inizio = trattino + 1;
  }
  if (quanti != 3) return std::string(quando);
  const auto anno = senza_segno(pezzi[0]);
  const auto mese = senza_segno(pezzi[1]);
  const auto giorno = senza_segno(pezzi[2]);
  if (!anno || !mese || !giorno || *mese < 1 || *mese > 12) return std::string(quando);

  const std::string_view orologio =
      parte_ora.size() <= 5 || !utf8::confine(parte_ora, 5) ? parte_ora : parte_ora.substr(0, 5);
  std::string zona;
  const std::size_t segno = parte_ora.find_last_of("+-");
  if (segno != std::string_view::npos && parte_ora.size() - segno == 6) {
    std::string scostamento(parte_ora.substr(segno));
    // Whole-hour offsets are shortened: "+02:00" becomes "+02", while "+05:30" stays.
    while (scostamento.size() >= 3 && scostamento.ends_with(":00"))
      scostamento.resize(scostamento.size() - 3);
    zona = " (UTC" + scostamento + ")";
  } else if (quando.ends_with('Z') && !parte_ora.empty()) {
    zona = " (UTC)";
  }
  // Numbers lose their leading zeros: "2024-03-05T14:07:09+02:00" reads "5 marzo 2024, ore 14:07
  // (UTC+02)".
  return fmt::format("{} {} {}, ore {}{}", *giorno, MESI[*mese - 1], *anno, orologio, zona);
}

}  // namespace mirvessa::attestazione
