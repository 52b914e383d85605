/*
 * Keeps sealed entity mappings in memory, each under its own key, and gives them back to whoever
 * presents the matching session identifier. crea seals a mapping and returns "identifier.token";
 * the other public calls split that string again and check the token against the stored digest
 * before they touch the session. sessioni_ is read and changed under mutex_sessioni_, and outcomes
 * are reported to the audit registry by identifier, without the token.
 */
#include "desktop/sessioni.h"

#include <array>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "crypto/crypto.h"
#include "desktop/stati.h"
#include "shared_types/copertura.h"

namespace mirvessa::desktop {

namespace {

// Two 64-bit halves of a key drawn once, the first time a session identifier is hashed.
const std::array<std::uint64_t, 2>& chiave_hash() {
  // The static is initialised once even when several threads arrive together, and the hashes it
  // gives are comparable only within one run of the process.
  static const std::array<std::uint64_t, 2> chiave = [] {
    crypto::Chiave casuali = crypto::generate_key();
    std::array<std::uint64_t, 2> meta{};
    std::memcpy(meta.data(), casuali.data(), sizeof(meta));
    crypto::azzera(casuali);
    return meta;
  }();
  return chiave;
}

}  // namespace

// Splits at the first dot, so "a.b.c" gives "a" and "b.c"; without a dot the token is empty. Both
// parts are views into the caller's string and must not outlive it.
IdPresentato dividi_id_sessione(std::string_view id_sessione) {
  const std::size_t punto = id_sessione.find('.');
  if (punto == std::string_view::npos) return {id_sessione, {}};
  return {id_sessione.substr(0, punto), id_sessione.substr(punto + 1)};
}

std::string uuid_v4() {
  crypto::Chiave casuali = crypto::generate_key();                     // the first 16 of its bytes are used
  // The mask keeps the low four bits and the version fills the high ones: 0xAB becomes 0x4B.
  casuali[6] = static_cast<std::uint8_t>((casuali[6] & 0x0F) | 0x40);  // version 4
  casuali[8] = static_cast<std::uint8_t>((casuali[8] & 0x3F) | 0x80);  // RFC 4122 variant
  std::string testo;
  testo.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits, which makes the 36
    // characters reserved above.
    if (i == 4 || i == 6 || i == 8 || i == 10) testo.push_back('-');
    testo += fmt::format("{:02x}", casuali[i]);
  }
  crypto::azzera(casuali);
  return testo;
}

std::size_t HashIdentificativo::operator()(std::string_view identificativo) const {
  const auto& chiave = chiave_hash();
  return static_cast<std::size_t>(copertura::impronta_con_chiave(chiave[0], chiave[1], identificativo));
}

void azzera_mapping(pseudonymization::EntityMapping& mapping) {
  for (pseudonymization::MappingEntry& voce : mapping.mappings) {
    crypto::azzera(voce.placeholder);
    crypto::azzera(voce.original_value);
  }
}

SessionState::SessionState(OrologioMonotono orologio) : orologio_(std::move(orologio)) {}

SessionState::~SessionState() = default;

void SessionState::registra(EventoAudit evento, std::string_view identificativo) {
  con_registro([&](RegistroAudit& registro) { registro.registra(evento, identificativo); });
}

// The caller must hold mutex_sessioni_. ripristina and elimina use the result of find without a
// check once this returns true, so an unknown identifier must give false.
bool SessionState::verifica(std::string_view identificativo, std::string_view token) const {
  const auto trovata = sessioni_.find(identificativo);
  if (trovata == sessioni_.end()) return crypto::capacita::DigestToken::verifica_a_vuoto(token);
  return trovata->second->digest_token.verifica(token);
}

bool SessionState::scaduta(const SessioneProtezione& sessione,
                           std::chrono::steady_clock::time_point ora) const {
  // The comparison is strict: a session aged exactly DURATA_SESSIONE is still valid.
  return ora - sessione.creata > DURATA_SESSIONE;
}

std::expected<storage::TestoSegreto, std::string> SessionState::crea(
    pseudonymization::EntityMapping& mapping) {
  // The caller's copy of the values goes on every path, also when sealing fails or throws.
  struct Azzeramento {
    pseudonymization::EntityMapping& mapping;
    ~Azzeramento() { azzera_mapping(mapping); }
  } azzeramento{mapping};

  crypto::segreto::ChiaveSegreta chiave = crypto::segreto::ChiaveSegreta::genera();
  auto sigillato = pseudonymization::EncryptedMapping::encrypt(mapping, chiave.byte());
  // The clear values are wiped as soon as sealing returns, before the remaining work; the guard
  // above covers the paths that leave earlier by an exception.
  azzera_mapping(mapping);
  if (!sigillato) return std::unexpected(sigillato.error().testo());

  std::string identificativo = uuid_v4();
  // The session keeps only the digest of the token, so the text returned here is the one place
  // where the caller gets the token.
  crypto::capacita::TokenGenerato token = crypto::capacita::genera_token();
  std::string testo_id;
  testo_id.reserve(identificativo.size() + 1 + token.testo.testo().size());
  testo_id.append(identificativo).append(".").append(token.testo.testo());
  storage::TestoSegreto id_sessione(std::move(testo_id));

  auto sessione = std::make_unique<SessioneProtezione>(
      SessioneProtezione{std::move(*sigillato), {}, std::move(chiave), token.digest});
  {
    std::lock_guard blocco(mutex_sessioni_);
    const auto ora = orologio_();
    // Expired keys are copied out first, because erasing inside the loop would invalidate its
    // iterator and destroy the string it refers to.
    std::vector<std::string> scadute;
    for (const auto& [chiave_mappa, esistente] : sessioni_) {
      if (scaduta(*esistente, ora)) scadute.push_back(chiave_mappa);
    }
    for (const std::string& vecchia : scadute) {
      sessioni_.erase(vecchia);
      // mutex_sessioni_ is still held here, so the registry must not call back into a method that
      // locks it.
      registra(EventoAudit::MappingScaduto, vecchia);
    }
    // The lifetime starts at insertion, with the same instant used for the sweep, and not when the
    // mapping was sealed.
    sessione->creata = ora;
    sessioni_.insert_or_assign(identificativo, std::move(sessione));
  }
  registra(EventoAudit::MappingCreato, identificativo);
  return id_sessione;
}

std::expected<pseudonymization::EntityMapping, ErroreSessione> SessionState::ripristina(
    std::string_view id_sessione) {
  const IdPresentato presentato = dividi_id_sessione(id_sessione);
  std::unique_lock blocco(mutex_sessioni_);
  if (!verifica(presentato.identificativo, presentato.token)) {
    blocco.unlock();
    registra(EventoAudit::RipristinoNegato, presentato.identificativo);
    return std::unexpected(ErroreSessione::NonTrovata);
  }
  const auto trovata = sessioni_.find(presentato.identificativo);
  // Expiry is tested after the token, so a caller with a wrong token gets NonTrovata even for an
  // expired session.
  if (scaduta(*trovata->second, orologio_())) {
    sessioni_.erase(trovata);
    blocco.unlock();
    registra(EventoAudit::MappingScaduto, presentato.identificativo);
    return std::unexpected(ErroreSessione::Scaduta);
  }
  // Decryption stays under the lock, since another thread could otherwise erase the session
  // meanwhile. The session is kept, so it can be restored again until it expires or is deleted.
  auto mapping = trovata->second->mapping.decrypt(trovata->second->chiave.byte());
  blocco.unlock();
  if (!mapping) {
    registra(EventoAudit::RipristinoErrore, presentato.identificativo);
    return std::unexpected(ErroreSessione::NonDecifrabile);
  }
  registra(EventoAudit::RipristinoRiuscito, presentato.identificativo);
  return std::move(*mapping);
}

bool SessionState::e_utilizzabile(std::string_view id_sessione) {
  const IdPresentato presentato = dividi_id_sessione(id_sessione);
  std::lock_guard blocco(mutex_sessioni_);
  return verifica(presentato.identificativo, presentato.token);
}

bool SessionState::elimina(std::string_view id_sessione) {
  const IdPresentato presentato = dividi_id_sessione(id_sessione);
  std::unique_lock blocco(mutex_sessioni_);
  if (!verifica(presentato.identificativo, presentato.token)) {
    blocco.unlock();
    registra(EventoAudit::EliminazioneNegata, presentato.identificativo);
    return false;
  }
  sessioni_.erase(sessioni_.find(presentato.identificativo));
  blocco.unlock();
  registra(EventoAudit::MappingEliminato, presentato.identificativo);
  return true;
}

}  // namespace mirvessa::desktop
