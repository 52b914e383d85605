// Places and organisations: the listed places of a line, the legal form after a company's name.
#include <algorithm>

#include "analisi.h"

namespace mirvessa::ner::lettura {

// Bytes of a legal form at `pos` ("S.r.l.", "spa"), 0 when none stands there.
std::size_t Analisi::forma_societaria(std::size_t pos) const {
  // Most words begin with a letter no legal form begins with.
  static constexpr std::array<bool, 256> INIZI = [] {
    std::array<bool, 256> inizi{};
    for (std::string_view forma : FORME_SOCIETARIE) inizi[static_cast<unsigned char>(forma[0])] = true;
    return inizi;
  }();
  if (pos >= testo_.size()) return 0;
  const char primo = testo_[pos];
  if (!INIZI[static_cast<unsigned char>(primo >= 'A' && primo <= 'Z' ? static_cast<char>(primo + 32)
                                                                     : primo)])
    return 0;
  for (std::string_view forma : FORME_SOCIETARIE) {
    if (pos + forma.size() > testo_.size()) continue;
    bool uguale = true;
    for (std::size_t i = 0; i < forma.size() && uguale; ++i) {
      const char c = testo_[pos + i];
      uguale = (c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c) == forma[i];
    }
    if (!uguale) continue;
    const std::size_t dopo = pos + forma.size();
    if (dopo < testo_.size() && (lettera_ascii(static_cast<unsigned char>(testo_[dopo])) ||
                                 static_cast<unsigned char>(testo_[dopo]) >= 0x80))
      continue;
    return forma.size();
  }
  return 0;
}

void Analisi::luoghi(std::vector<Gettone>& g, const std::vector<bool>& occupato) {
  for (std::size_t i = 0; i < g.size(); ++i) {
    if (occupato[i] || !maiuscolo_o_iniziale(g[i])) continue;
    if (g[i].forma == Forma::Maiuscola && g[i].fine - g[i].inizio < 4) continue;
    if (i > 0 && g[i].separatore == Separatore::Spazio && di(g[i - 1], R_BLOCCO)) continue;
    // The longest listed place from here, over at most four words.
    std::size_t fine = 0;
    const std::uint8_t classe = classi(g[i]);
    if ((classe & (LUOGO | INIZIO_LUOGO)) == 0) continue;
    if (classe & LUOGO) fine = i + 1;
    std::string chiave_luogo;
    if (classe & INIZIO_LUOGO) chiave_luogo = chiave(g[i]);
    for (std::size_t j = i + 1; j < g.size() && j < i + 4 && (classe & INIZIO_LUOGO); ++j) {
      if (occupato[j] || g[j].separatore != Separatore::Spazio) break;
      chiave_luogo += ' ';
      chiave_luogo += chiave(g[j]);
      const std::uint8_t piu_lungo = lessico_.classi(chiave_luogo);
      if (piu_lungo & LUOGO) fine = j + 1;
      if (piu_lungo == 0 && !maiuscolo_o_iniziale(g[j]) && !particella(g[j])) break;
    }
    if (fine == 0) continue;
    if (fine == i + 1) {
      // A surname alone is no person, so a place that is also one ("Torino") stays a place.
      const bool ambiguo = comune(g[i]) || (classi(g[i]) & (NOME | NOME_ESTERO)) != 0;
      const bool preposizione =
          g[i].elisione || g[i].parentesi_prima ||
          (i > 0 && g[i].separatore == Separatore::Spazio && di(g[i - 1], R_PREPOSIZIONE));
      if (ambiguo && !preposizione) continue;
    }
    aggiungi("LOC", g[i].inizio, g[fine - 1].fine);
    i = fine - 1;
  }
}

}  // namespace mirvessa::ner::lettura
