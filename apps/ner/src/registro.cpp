// The additions the rules of a line make to what the whole text collects, noted as they are made
// and made again for a line of a later text that reads the same bytes.
#include "analisi.h"

namespace mirvessa::ner::lettura {

namespace {

// The reference points into `aggiunte` and may dangle once another addition is noted, so callers
// set `indice` on it at once.
Aggiunta& nota(Registro* registro, Aggiunta::Tipo tipo, std::string_view chiave) {
  Aggiunta& aggiunta = registro->aggiunte.emplace_back();
  aggiunta.tipo = tipo;
  aggiunta.chiave = chiave;
  return aggiunta;
}

}  // namespace

// Noted even when the set already holds the key: the later text that repeats this line may not
// have met it before.
void Analisi::nuovo_pezzo_noto(const std::string& chiave) {
  pezzi_noti_.insert(chiave);
  if (registro_ != nullptr) nota(registro_, Aggiunta::Tipo::PezzoNoto, chiave);
}

void Analisi::nuovo_cognome_noto(const std::string& chiave) {
  cognomi_noti_.insert(chiave);
  if (registro_ != nullptr) nota(registro_, Aggiunta::Tipo::CognomeNoto, chiave);
}

void Analisi::nuovo_candidato(Candidato candidato) {
  if (registro_ != nullptr) {
    // The index is the size before the push, so it is that of the copy stored on the next line:
    // with three candidates noted, the new one gets 3. The copy must be made before the candidate
    // is moved into candidati_.
    nota(registro_, Aggiunta::Tipo::Candidato, {}).indice = registro_->candidati.size();
    registro_->candidati.push_back(candidato);
  }
  candidati_.push_back(std::move(candidato));
}

// One entry is noted for each call, so a word counted three times on a line is counted three times
// again by ripeti.
void Analisi::conta_in_prosa(const std::string& chiave) {
  ++in_prosa_[chiave];
  if (registro_ != nullptr) nota(registro_, Aggiunta::Tipo::InProsa, chiave);
}

// What is noted is the amount added, not the total reached: if `prima` goes from 2 to 3 the
// registry holds 1, and a text that already stands at 5 goes to 6. A new field of Indizi must be
// summed here too, or it is lost.
void Analisi::somma_indizi(const std::string& chiave, const Indizi& indizi) {
  Indizi& posti = indizi_[chiave];
  posti.prima += indizi.prima;
  posti.dopo += indizi.dopo;
  posti.di_persona += indizi.di_persona;
  posti.prosa += indizi.prosa;
  posti.luogo += indizi.luogo;
  posti.cosa += indizi.cosa;
  posti.trovata += indizi.trovata;
  if (registro_ != nullptr) {
    nota(registro_, Aggiunta::Tipo::Indizi, chiave).indice = registro_->indizi.size();
    registro_->indizi.push_back(indizi);
  }
}

void Analisi::somma_personaggio(const std::string& chiave, const Personaggio& personaggio) {
  Personaggio& posti = personaggi_[chiave];
  posti.persona += personaggio.persona;
  posti.cosa += personaggio.cosa;
  posti.luogo += personaggio.luogo;
  // Set and not summed, since it tells what kind of word the key is and not how often it was met;
  // the last call decides.
  posti.di_luogo = personaggio.di_luogo;
  if (registro_ != nullptr) {
    nota(registro_, Aggiunta::Tipo::Personaggio, chiave).indice = registro_->personaggi.size();
    registro_->personaggi.push_back(personaggio);
  }
}

// An entry has room for one key, so the second word of the pair goes in `seconde` and is found
// again by its index.
void Analisi::nuovo_accanto(const std::string& prima, const std::string& dopo) {
  accanto_.emplace_back(prima, dopo);
  if (registro_ != nullptr) {
    nota(registro_, Aggiunta::Tipo::Accanto, prima).indice = registro_->seconde.size();
    registro_->seconde.push_back(dopo);
  }
}

void Analisi::nuova_testata(std::string chiave) {
  // Must come before the insertion, which moves the key away.
  if (registro_ != nullptr) nota(registro_, Aggiunta::Tipo::Testata, chiave);
  testate_.insert(std::move(chiave));
}

// Makes again the additions [da, a) of `precedente`, in their order and through the same methods
// that made them, so they are noted anew when a registry is set. Positions of entities are used
// unshifted: the line must begin at the same byte in both texts, as Ripresa::riga requires.
void Analisi::ripeti(const Registro& precedente, std::size_t da, std::size_t a) {
  for (const Aggiunta& aggiunta : std::span<const Aggiunta>(precedente.aggiunte).subspan(da, a - da)) {
    switch (aggiunta.tipo) {
      case Aggiunta::Tipo::Entita: {
        const EntitaRegistrata& entita = precedente.entita[aggiunta.indice];
        aggiungi(entita.etichetta, entita.inizio, entita.fine);
        break;
      }
      case Aggiunta::Tipo::PezzoNoto:
        nuovo_pezzo_noto(aggiunta.chiave);
        break;
      case Aggiunta::Tipo::CognomeNoto:
        nuovo_cognome_noto(aggiunta.chiave);
        break;
      case Aggiunta::Tipo::Candidato:
        nuovo_candidato(precedente.candidati[aggiunta.indice]);
        break;
      case Aggiunta::Tipo::InProsa:
        conta_in_prosa(aggiunta.chiave);
        break;
      case Aggiunta::Tipo::Indizi:
        somma_indizi(aggiunta.chiave, precedente.indizi[aggiunta.indice]);
        break;
      case Aggiunta::Tipo::Personaggio:
        somma_personaggio(aggiunta.chiave, precedente.personaggi[aggiunta.indice]);
        break;
      case Aggiunta::Tipo::Accanto:
        nuovo_accanto(aggiunta.chiave, precedente.seconde[aggiunta.indice]);
        break;
      case Aggiunta::Tipo::Testata:
        nuova_testata(aggiunta.chiave);
        break;
    }
  }
}

// The limits the rules read while they add: which collections are full.
std::uint16_t Analisi::limiti() const {
  // The order here gives each collection its bit: a full candidati_, third in the list, sets 1 <<
  // 2. The eight take bits 0 to 7, and a ninth would fall on bit 8, that of the entities.
  const std::size_t misure[] = {pezzi_noti_.size(), cognomi_noti_.size(), candidati_.size(), in_prosa_.size(),
                                indizi_.size(),     personaggi_.size(),   accanto_.size(),   testate_.size()};
  std::uint16_t pieni = 0;
  for (std::size_t k = 0; k < std::size(misure); ++k)
    if (misure[k] >= MASSIMO_CANDIDATI) pieni |= static_cast<std::uint16_t>(1u << k);
  if (entita_.size() >= MASSIMO_ENTITA) pieni |= 1u << 8;
  if (troppe_) pieni |= 1u << 9;
  return pieni;
}

// Whether `aggiunte` more additions surely leave each collection on the side of its limit where it
// stands now. One addition puts at most one element in one of the eight, so the total is a bound
// for each: three below the limit, two additions pass and three do not. Collections already full
// cannot change side. On false, analizza reads the line afresh instead of repeating it.
bool Analisi::limiti_lontani(std::size_t aggiunte) const {
  const std::size_t misure[] = {pezzi_noti_.size(), cognomi_noti_.size(), candidati_.size(), in_prosa_.size(),
                                indizi_.size(),     personaggi_.size(),   accanto_.size(),   testate_.size()};
  for (const std::size_t misura : misure)
    if (misura < MASSIMO_CANDIDATI && misura + aggiunte >= MASSIMO_CANDIDATI) return false;
  return entita_.size() >= MASSIMO_ENTITA || entita_.size() + aggiunte < MASSIMO_ENTITA;
}

}  // namespace mirvessa::ner::lettura
