// Technical identifiers: UUIDs, MAC addresses, IPv6 and IPv4 addresses and vehicle
// identification numbers (VIN).
//
// Pure; safe from any thread (the patterns are compiled once, on first use).
#pragma once

#include <string_view>

#include "detection/rules/compatte.h"
#include "detection/rules/regola.h"

namespace mirvessa::detection::rules::tecnici {

// UUIDs ("uuid_<n>"), MAC addresses ("mac_<n>"), VINs ("vin_<n>") as IdentificativoDispositivo,
// IPv6 ("ipv6_<n>") and IPv4 addresses ("ipv4_<n>") as IndirizzoIp: the five kinds in this
// order, each in text order, one counter over all of them; a candidate that overlaps an earlier
// finding is skipped. High, never validated, no placeholder.
RisultatoRegola find_tecnici(std::string_view testo);
// The same findings, compact.
RisultatoCompatto find_tecnici_compatte(std::string_view testo);

}  // namespace mirvessa::detection::rules::tecnici
