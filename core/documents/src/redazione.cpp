/*
 * Finds PDF pages where text lies under a dark, opaque box painted later.
 * `pagine_con_testo_coperto` feeds a page's operations, in order and with a running index, to a
 * `Pagina`, which follows the graphics and text state and gathers two lists in page coordinates:
 * text boxes and dark rectangles. Only after the whole page has been walked does
 * `frammenti_coperti` sample the text boxes against the dark ones with a higher index. Text widths
 * are estimated from byte counts and not from font metrics, so the outcome is a suspicion, not a
 * measurement.
 */
#include "documents/redazione.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <utility>

#include "modello_pdf.h"

namespace mirvessa::documents::redazione {

namespace {

// Fill luminance runs from 0 for black to 1 for white. Pure blue (0.114) counts as dark, pure red
// (0.299) does not.
constexpr float LIMITE_SCURO = 0.2F;
constexpr float LIMITE_OPACO = 0.9F;
constexpr float CORPO_INIZIALE = 10.0F;
// Assumed advance of one glyph as a share of the font size: 5 glyphs at size 10 take 25 units.
constexpr float LARGHEZZA_GLIFO = 0.5F;
// Numbers inside a TJ array are thousandths of the font size and are subtracted from the position,
// hence the sign: -200 at size 10 moves 2 units forward.
constexpr float UNITA_AGGIUSTAMENTO = -1000.0F;
// A text box reaches from this share of the font size below the baseline to `ASCESA` above it: at
// size 10, from -2 to 8.
constexpr float DISCESA = -0.2F;
constexpr float ASCESA = 0.8F;
constexpr float TOLLERANZA_ANGOLI = 0.01F;
constexpr int CAMPIONI_X = 24;
constexpr int CAMPIONI_Y = 4;
// Out of 24 × 4 = 96 samples, 58 must be covered, since 57 / 96 is 0.594 and stays below.
constexpr float QUOTA_COPERTA = 0.6F;

// Boxes kept per page: the coverage test is text boxes × dark boxes, so a hostile page may not
// grow either list without bound. A real page stays far below.
constexpr std::size_t RIQUADRI_PER_PAGINA = 20'000;

constexpr Matrice IDENTITA = {1, 0, 0, 1, 0, 0};

struct Punto {
  float x;
  float y;
};

// Points are row vectors multiplied from the left, with the translation in the last two entries.
// `mul` follows the same convention.
Punto applica(const Matrice& m, Punto p) {
  return {m[0] * p.x + m[2] * p.y + m[4], m[1] * p.x + m[3] * p.y + m[5]};
}

Matrice traslazione(float tx, float ty) {
  return {1, 0, 0, 1, tx, ty};
}

// What "q" saves and "Q" restores. The starting values are an opaque black fill, so a box painted
// before any colour is set counts as dark.
struct Stato {
  Matrice ctm = IDENTITA;
  float luminanza = 0;
  float opacita = 1;
};

// `indice` is the position of the operation that painted the box. Comparing indices tells which of
// two boxes lies on top.
struct Riquadro {
  float min_x, min_y, max_x, max_y;
  std::size_t indice;
};

// Bounds of points, NaN coordinates left out.
struct Estremi {
  // Starting inverted lets the first point set both bounds. With no points the maximum stays below
  // the minimum, and `e_rettangolo` refuses such bounds.
  float min_x = std::numeric_limits<float>::infinity();
  float min_y = std::numeric_limits<float>::infinity();
  float max_x = -std::numeric_limits<float>::infinity();
  float max_y = -std::numeric_limits<float>::infinity();

  void aggiungi(Punto p) {
    if (!std::isnan(p.x)) {
      min_x = std::min(min_x, p.x);
      max_x = std::max(max_x, p.x);
    }
    if (!std::isnan(p.y)) {
      min_y = std::min(min_y, p.y);
      max_y = std::max(max_y, p.y);
    }
  }
  Riquadro riquadro(std::size_t indice) const { return {min_x, min_y, max_x, max_y, indice}; }
};

float luminanza_rgb(float r, float g, float b) {
  return 0.299F * r + 0.587F * g + 0.114F * b;
}
float luminanza_cmyk(float c, float m, float y, float k) {
  // Each ink is turned into its RGB complement and scaled by what black leaves: 0 0 0 1 gives 0,
  // and 0 0 0 0 gives 1.
  return luminanza_rgb((1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k));
}

// The operands as numbers, or nullopt when fewer than `quanti` of the first ones are numbers.
template <std::size_t N>
std::optional<std::array<float, N>> numeri(const pdf::Operazione& operazione) {
  if (operazione.operandi.size() < N) return std::nullopt;
  std::array<float, N> valori{};
  for (std::size_t i = 0; i < N; ++i) {
    if (!operazione.operandi[i].e_numero()) return std::nullopt;
    valori[i] = operazione.operandi[i].numero;
  }
  return valori;
}

// Whether a drawn subpath is an axis-aligned rectangle, however many points its producer wrote:
// repeated consecutive points and a closing point equal to the first are dropped, and what is left
// must be the four corners, each next to the one before along a side.
bool e_rettangolo(std::span<const Punto> punti, const Estremi& estremi) {
  const float larghezza = estremi.max_x - estremi.min_x;
  const float altezza = estremi.max_y - estremi.min_y;
  // Written as a negation so that a NaN size is refused as well.
  if (!(larghezza > 0) || !(altezza > 0)) return false;
  // One hundredth of the longer side, with a floor of 0.01: a 100 × 10 box allows deviations below
  // 1.
  const float tolleranza = TOLLERANZA_ANGOLI * std::max({larghezza, altezza, 1.0F});
  const auto uguali = [tolleranza](Punto a, Punto b) {
    return std::fabs(a.x - b.x) < tolleranza && std::fabs(a.y - b.y) < tolleranza;
  };
  // Six slots are enough because the loop returns as soon as a sixth distinct point is stored.
  // Raising that limit means enlarging this array.
  std::array<Punto, 6> angoli{};
  std::size_t quanti = 0;
  for (Punto p : punti) {
    if (quanti == 0 || !uguali(angoli[quanti - 1], p)) angoli[quanti++] = p;
    if (quanti > 5) return false;
  }
  if (quanti == 5 && uguali(angoli[0], angoli[4])) --quanti;
  if (quanti != 4) return false;
  // The corner of each point: bit 0 its x at the maximum, bit 1 its y at the maximum.
  unsigned visti = 0;
  int precedente = -1;
  // Runs one step past the last corner, back to the first, so the closing side is checked like the
  // others.
  for (std::size_t i = 0; i <= quanti; ++i) {
    const Punto p = angoli[i % quanti];
    const bool x_min = std::fabs(p.x - estremi.min_x) < tolleranza;
    const bool x_max = std::fabs(p.x - estremi.max_x) < tolleranza;
    const bool y_min = std::fabs(p.y - estremi.min_y) < tolleranza;
    const bool y_max = std::fabs(p.y - estremi.max_y) < tolleranza;
    if (!(x_min || x_max) || !(y_min || y_max)) return false;
    // A coordinate near both bounds counts as the minimum, so a box thinner than the tolerance
    // never shows all four corners. A proper box walks through 0, 1, 3, 2, where neighbours differ
    // in exactly one bit.
    const int angolo = (x_max && !x_min ? 1 : 0) | (y_max && !y_min ? 2 : 0);
    // Along a side exactly one coordinate changes; a diagonal makes a bow tie, not a box.
    if (precedente >= 0 && (angolo ^ precedente) != 1 && (angolo ^ precedente) != 2) return false;
    precedente = angolo;
    visti |= 1U << angolo;
  }
  // Needed besides the side test: the walk 0, 1, 0, 2 only follows sides, but leaves corner 3
  // unvisited and the mask at 7.
  return visti == 0xF;
}

// The state followed along one page's operations.
class Pagina {
 public:
  Pagina(pdf::Pagine& pagine, std::size_t pagina) : pagine_(pagine), pagina_(pagina) {}

  // Applies one operation to the state. `indice` must grow along the page, because it later
  // decides what was painted over what. Where numbers are required and missing, the operation
  // leaves its value unchanged.
  void esegui(const pdf::Operazione& op, std::size_t indice) {
    const std::string_view o = op.operatore;
    if (o == "q") {
      pila_.push_back(stato_);
    } else if (o == "Q") {
      // A "Q" without a matching "q" is ignored instead of popping an empty stack.
      if (!pila_.empty()) {
        stato_ = pila_.back();
        pila_.pop_back();
      }
    } else if (o == "cm") {
      // The new matrix goes on the left, so it acts on coordinates before the transformation
      // already in force.
      if (auto m = numeri<6>(op)) stato_.ctm = mul(*m, stato_.ctm);
    } else if (o == "g") {
      if (auto v = numeri<1>(op)) stato_.luminanza = (*v)[0];
    } else if (o == "rg") {
      if (auto v = numeri<3>(op)) stato_.luminanza = luminanza_rgb((*v)[0], (*v)[1], (*v)[2]);
    } else if (o == "k") {
      if (auto v = numeri<4>(op)) stato_.luminanza = luminanza_cmyk((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
    } else if (o == "sc" || o == "scn") {
      colore_generico(op);
    } else if (o == "cs") {
      if (e_nome(op)) {
        // The bytes of a name include its leading slash.
        const std::string_view nome = std::string_view(op.operandi[0].byte).substr(1);
        // Selecting a device colour space resets the fill to that space's initial colour, black.
        // For other spaces the luminance waits for the next "sc" or "scn".
        if (nome.size() >= 6 && nome.starts_with("Device")) stato_.luminanza = 0;
      }
    } else if (o == "gs") {
      stato_grafico(op);
    } else if (o == "m") {
      if (auto v = numeri<2>(op)) {
        inizi_sottopercorsi_.push_back(punti_.size());
        punti_.push_back({(*v)[0], (*v)[1]});
      }
    } else if (o == "l") {
      // A line without a preceding "m" has no subpath to belong to and is dropped.
      if (auto v = numeri<2>(op); v && !inizi_sottopercorsi_.empty()) punti_.push_back({(*v)[0], (*v)[1]});
    } else if (o == "re") {
      if (auto v = numeri<4>(op)) rettangoli_.push_back(*v);
    } else if (o == "S" || o == "s" || o == "n") {
      // A path that is only stroked or ended without painting covers nothing, but must still be
      // cleared or the next fill would include it.
      scarta_percorso();
    } else if (o == "f" || o == "F" || o == "f*" || o == "B" || o == "B*" || o == "b" || o == "b*") {
      riempi(indice);
    } else if (o == "BT") {
      tm_ = tlm_ = IDENTITA;
    } else if (o == "Td") {
      if (auto v = numeri<2>(op)) a_capo((*v)[0], (*v)[1]);
    } else if (o == "TD") {
      if (auto v = numeri<2>(op)) {
        a_capo((*v)[0], (*v)[1]);
        // "0 -12 TD" sets the leading to 12, so a later "T*" moves down by 12 again.
        interlinea_ = -(*v)[1];
      }
    } else if (o == "TL") {
      if (auto v = numeri<1>(op)) interlinea_ = (*v)[0];
    } else if (o == "T*") {
      a_capo(0, -interlinea_);
    } else if (o == "Tm") {
      if (auto m = numeri<6>(op)) tm_ = tlm_ = *m;
    } else if (o == "Tf") {
      carattere(op);
    } else if (o == "Tj" || o == "TJ" || o == "'" || o == "\"") {
      // These two operators move to the next line before showing their string, so the position
      // must change first.
      if (o == "'" || o == "\"") a_capo(0, -interlinea_);
      mostra_testo(op, indice);
    }
  }

  // Text boxes covered for the most part by dark boxes painted after them.
  std::size_t frammenti_coperti() const {
    std::size_t coperti = 0;
    for (const Riquadro& testo : testi_) {
      if (frazione_coperta(testo) >= QUOTA_COPERTA) ++coperti;
    }
    return coperti;
  }

 private:
  float frazione_coperta(const Riquadro& testo) const {
    // A scratch buffer shared between calls to save allocations, hence `mutable`. Its pointers
    // refer into `scuri_`, which must not grow while they are in use.
    std::vector<const Riquadro*>& candidati = candidati_;
    candidati.clear();
    for (const Riquadro& scuro : scuri_) {
      // Only boxes that reach the text can hold one of its samples.
      if (scuro.indice > testo.indice && scuro.min_x <= testo.max_x && scuro.max_x >= testo.min_x &&
          scuro.min_y <= testo.max_y && scuro.max_y >= testo.min_y) {
        candidati.push_back(&scuro);
      }
    }
    if (candidati.empty()) return 0;
    int coperti = 0;
    for (int k = 0; k < CAMPIONI_X; ++k) {
      // Samples sit at the centres of equal cells: a text box from 0 to 24 is tested at 0.5, 1.5
      // and so on up to 23.5.
      const float x = testo.min_x + (static_cast<float>(k) + 0.5F) * (testo.max_x - testo.min_x) / CAMPIONI_X;
      for (int j = 0; j < CAMPIONI_Y; ++j) {
        // The 0.25 is 1 / `CAMPIONI_Y` and has to change together with it.
        const float y = testo.min_y + (static_cast<float>(j) + 0.5F) * 0.25F * (testo.max_y - testo.min_y);
        // One box is enough for a sample, so several boxes side by side can cover a text together,
        // and overlapping ones do not count twice.
        const bool dentro = std::any_of(candidati.begin(), candidati.end(), [x, y](const Riquadro* r) {
          return r->min_x <= x && x <= r->max_x && r->min_y <= y && y <= r->max_y;
        });
        if (dentro) ++coperti;
      }
    }
    return static_cast<float>(coperti) / static_cast<float>(CAMPIONI_X * CAMPIONI_Y);
  }

  void colore_generico(const pdf::Operazione& op) {
    bool tutti_numeri = op.scartati_tutti_numeri;
    for (const auto& operando : op.operandi) tutti_numeri = tutti_numeri && operando.e_numero();
    if (!tutti_numeri) {
      // An operand that is not a number, such as a pattern name, gives no known colour. White
      // keeps the fill from counting as a dark box.
      stato_.luminanza = 1;
      return;
    }
    // The operand count alone picks the formula: 1 for grey, 3 for RGB, 4 for CMYK. Other counts
    // leave the luminance as it was.
    switch (op.numero_operandi) {
      case 1:
        stato_.luminanza = op.operandi[0].numero;
        break;
      case 3:
        if (auto v = numeri<3>(op)) stato_.luminanza = luminanza_rgb((*v)[0], (*v)[1], (*v)[2]);
        break;
      case 4:
        if (auto v = numeri<4>(op)) stato_.luminanza = luminanza_cmyk((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
        break;
      default:
        break;
    }
  }

  void stato_grafico(const pdf::Operazione& op) {
    if (!e_nome(op)) return;
    if (auto opacita = pagine_.opacita(pagina_, op.operandi[0].byte)) stato_.opacita = *opacita;
  }

  void carattere(const pdf::Operazione& op) {
    if (e_nome(op)) {
      const auto tipo = pagine_.carattere(pagina_, op.operandi[0].byte);
      composito_ = tipo == pdf::Pagine::Carattere::composito;
      // A font lookup the library cannot finish leaves the size as it was.
      if (tipo == pdf::Pagine::Carattere::illeggibile) return;
    }
    // Only the magnitude is kept: a negative size would otherwise make the estimated width
    // negative and the text would be left out.
    if (op.operandi.size() >= 2 && op.operandi[1].e_numero()) corpo_ = std::fabs(op.operandi[1].numero);
  }

  void a_capo(float tx, float ty) {
    // Moves from the start of the current line, not from where the last string ended, which is why
    // `tlm_` is kept apart from `tm_`.
    tlm_ = mul(traslazione(tx, ty), tlm_);
    tm_ = tlm_;
  }

  // Counts the glyphs and sums the TJ adjustments, estimates the width from both, records a box if
  // something visible was shown, and advances the text position.
  void mostra_testo(const pdf::Operazione& op, std::size_t indice) {
    std::size_t byte = 0;
    float aggiustamento = 0;
    bool vuoto = true;
    const auto conta_stringa = [&](const pdf::Valore& stringa) {
      // Composite fonts are counted at two bytes per glyph, so 8 bytes make 4 glyphs.
      byte += composito_ ? stringa.byte.size() / 2 : stringa.byte.size();
      // Strings of only zero bytes and spaces show nothing that could be hidden. The explicit
      // length 2 is needed because the literal begins with a zero byte.
      if (stringa.byte.find_first_not_of(std::string_view("\0 ", 2)) != std::string::npos) vuoto = false;
    };
    for (const pdf::Operando& operando : op.operandi) {
      if (operando.tipo == pdf::Valore::Tipo::stringa) {
        conta_stringa(operando);
      } else if (operando.tipo == pdf::Valore::Tipo::array) {
        for (const pdf::Valore& elemento : operando.elementi) {
          if (elemento.tipo == pdf::Valore::Tipo::stringa) {
            conta_stringa(elemento);
          } else if (elemento.e_numero()) {
            aggiustamento += elemento.numero;
          }
        }
      }
    }
    // Five glyphs at size 10 with an adjustment of -200 give 25 + 2 = 27.
    float larghezza =
        static_cast<float>(byte) * LARGHEZZA_GLIFO * corpo_ + (aggiustamento / UNITA_AGGIUSTAMENTO) * corpo_;
    // Large positive adjustments can push the sum below zero. The negated test also catches NaN.
    if (!(larghezza >= 0)) larghezza = 0;
    if (larghezza > 0 && byte != 0 && !vuoto && corpo_ > 0 && testi_.size() < RIQUADRI_PER_PAGINA) {
      const Matrice m = mul(tm_, stato_.ctm);
      Estremi estremi;
      // All four corners are mapped because the matrix may rotate or flip the text.
      for (Punto p : {Punto{0, DISCESA * corpo_}, Punto{larghezza, DISCESA * corpo_},
                      Punto{0, ASCESA * corpo_}, Punto{larghezza, ASCESA * corpo_}}) {
        estremi.aggiungi(applica(m, p));
      }
      testi_.push_back(estremi.riquadro(indice));
    }
    // Advances even when no box was recorded, since the strings that follow on the line start from
    // here.
    tm_ = mul(traslazione(larghezza, 0), tm_);
  }

  void riempi(std::size_t indice) {
    if (stato_.luminanza <= LIMITE_SCURO && stato_.opacita >= LIMITE_OPACO) {
      for (const auto& [x, y, w, h] : rettangoli_) {
        Estremi estremi;
        // Width and height may be negative; the bounds put them in order: x = 10 with w = -5 spans
        // 5 to 10.
        for (Punto p : {Punto{x, y}, Punto{x + w, y}, Punto{x, y + h}, Punto{x + w, y + h}}) {
          estremi.aggiungi(applica(stato_.ctm, p));
        }
        aggiungi_scuro(estremi.riquadro(indice));
      }
      for (std::size_t k = 0; k < inizi_sottopercorsi_.size(); ++k) {
        // A subpath ends where the next one begins, the last one at the end of the points.
        const std::size_t fine =
            k + 1 < inizi_sottopercorsi_.size() ? inizi_sottopercorsi_[k + 1] : punti_.size();
        mappati_.clear();
        Estremi estremi;
        for (std::size_t i = inizi_sottopercorsi_[k]; i < fine; ++i) {
          mappati_.push_back(applica(stato_.ctm, punti_[i]));
          estremi.aggiungi(mappati_.back());
        }
        // The shape is tested after mapping, so a path turned by 90 degrees still passes, while
        // one turned by 45 does not.
        if (e_rettangolo(mappati_, estremi)) aggiungi_scuro(estremi.riquadro(indice));
      }
    }
    // Filling consumes the path whether or not the colour was dark.
    scarta_percorso();
  }

  void aggiungi_scuro(const Riquadro& riquadro) {
    if (scuri_.size() < RIQUADRI_PER_PAGINA) scuri_.push_back(riquadro);
  }

  void scarta_percorso() {
    rettangoli_.clear();
    punti_.clear();
    inizi_sottopercorsi_.clear();
  }

  static bool e_nome(const pdf::Operazione& op) {
    return !op.operandi.empty() && op.operandi[0].tipo == pdf::Valore::Tipo::nome;
  }

  pdf::Pagine& pagine_;
  std::size_t pagina_;
  Stato stato_;
  std::vector<Stato> pila_;
  // Where the next string starts; `tlm_` holds the start of its line.
  Matrice tm_ = IDENTITA;
  Matrice tlm_ = IDENTITA;
  float corpo_ = CORPO_INIZIALE;
  float interlinea_ = 0;
  bool composito_ = false;
  // The current path: its rectangles, and its subpaths as runs of points, each starting at its
  // entry of `inizi_sottopercorsi_`. The buffers keep their memory from one path to the next.
  std::vector<std::array<float, 4>> rettangoli_;
  std::vector<Punto> punti_;
  std::vector<std::size_t> inizi_sottopercorsi_;
  std::vector<Punto> mappati_;
  std::vector<Riquadro> testi_;
  std::vector<Riquadro> scuri_;
  mutable std::vector<const Riquadro*> candidati_;
};

}  // namespace

// The result applies `m1` first and then `m2`. A shift by 5 followed by a scale of 2 moves the
// origin to 10; with the arguments swapped it moves to 5.
Matrice mul(const Matrice& m1, const Matrice& m2) {
  const auto& [a1, b1, c1, d1, e1, f1] = m1;
  const auto& [a2, b2, c2, d2, e2, f2] = m2;
  return {a1 * a2 + b1 * c2, a1 * b2 + b1 * d2,      c1 * a2 + d1 * c2,
          c1 * b2 + d1 * d2, e1 * a2 + f1 * c2 + e2, e1 * b2 + f1 * d2 + f2};
}

std::vector<PaginaSospetta> pagine_con_testo_coperto(QPDF& documento) {
  std::vector<PaginaSospetta> sospette;
  pdf::Pagine elenco(documento);
  // A page that shows the same as an earlier one (the same content, resources and box) is walked
  // once: 0 when nothing is covered or the page was not read.
  std::map<std::string, std::size_t> per_pagina;
  for (std::size_t i = 0; i < elenco.numero(); ++i) {
    // An empty key means the page cannot be matched with others, so it is walked on its own and
    // its result is not stored.
    const std::string chiave = elenco.chiave_pagina(i);
    std::size_t coperti = 0;
    if (const auto trovata = chiave.empty() ? per_pagina.end() : per_pagina.find(chiave);
        trovata != per_pagina.end()) {
      coperti = trovata->second;
    } else {
      const std::string* testo = elenco.contenuto(i);
      // Skipped without storing a result: the limit depends on the pages read before, not on what
      // this page shows.
      if (testo == nullptr && elenco.oltre_il_limite_del_documento()) continue;
      if (testo != nullptr) {
        Pagina pagina(elenco, i);
        std::size_t indice = 0;
        const bool letta = elenco.per_ogni_operazione(*testo, [&](const pdf::Operazione& operazione) {
          pagina.esegui(operazione, indice);
          ++indice;
          return true;
        });
        // If the operations could not be followed to the end, the partial lists are discarded and
        // the page counts as having nothing covered.
        if (letta) coperti = pagina.frammenti_coperti();
      }
      if (!chiave.empty()) per_pagina.emplace(chiave, coperti);
    }
    // Page numbers in the result start from 1.
    if (coperti > 0) sospette.push_back({static_cast<std::uint32_t>(i + 1), coperti});
  }
  return sospette;
}

}  // namespace mirvessa::documents::redazione
