// Protection sessions: for a limited time, what restore needs to put the replaced values back
// into a pseudonymised text, kept in memory only, under a key of its own. The operations are
// those of `SessionState` (stati.h); this header holds the pieces they share.
//
// A session id is "<uuid>.<token>": the lower-case text of a random version 4 UUID (36
// characters, the session identifier), a full stop, and a capability token of 64 lower-case
// hexadecimal characters (101 characters in all). Only the token's SHA-256 is kept, so holding
// the id is what grants the use of the session.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "crypto/capacita.h"
#include "crypto/segreto.h"
#include "pseudonymization/mapping.h"

namespace mirvessa::desktop {

// The monotonic clock of the sessions' age; tests put in one of their own.
using OrologioMonotono = std::function<std::chrono::steady_clock::time_point()>;

// Why `SessionState::ripristina` gave no mapping.
enum class ErroreSessione : std::uint8_t {
  NonTrovata,      // no session under the identifier, or the token does not match
  Scaduta,         // the session had outlived its lifetime and has now been removed
  NonDecifrabile,  // the session's mapping does not decrypt
};

struct SessioneProtezione {
  pseudonymization::EncryptedMapping mapping;  // under `chiave`
  std::chrono::steady_clock::time_point creata;
  crypto::segreto::ChiaveSegreta chiave;
  crypto::capacita::DigestToken digest_token;
};

// A presented session id split at its first full stop: the token is everything after it
// (further full stops included); a text without one is all identifier, with an empty token.
struct IdPresentato {
  std::string_view identificativo;
  std::string_view token;
};
IdPresentato dividi_id_sessione(std::string_view id_sessione);

// The lower-case text of a version 4 UUID made of 16 bytes from the operating system.
std::string uuid_v4();

// Hashes session identifiers with SipHash-1-3 under a key drawn once per process, so that
// nobody who chooses identifiers can steer them into one bucket.
struct HashIdentificativo {
  using is_transparent = void;
  std::size_t operator()(std::string_view identificativo) const;
};

// Overwrites the placeholder and the original value of every entry with zeros.
void azzera_mapping(pseudonymization::EntityMapping& mapping);

}  // namespace mirvessa::desktop
