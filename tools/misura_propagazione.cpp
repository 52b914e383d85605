// misura-propagazione <mirvessa-ner> <file.tsv>...
//
// Measures how far name propagation carries a person found once: on token-per-line files
// ("token<TAB>tag", B-PER/I-PER for the words of person names, a blank line between sentences),
// read as passages of about 2,000 characters, it runs the detection as the detection command does
// (the rules, the shipped recogniser, the propagation of the names found) and counts the words of
// person names that repeat a word of a name found earlier in the same passage (a surname or
// given name mentioned again, alone, in capitals, after a title) and that no person finding
// covers, and how many of those no finding of any kind covers (left in clear). Prints each such
// word with the text around it and the findings over it or holding it, then the totals per file.
//
// A developer tool: the annotated files stay outside the repository; the tool reads what it is
// given and prints figures, never a word list.
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "detection/da_tabella.h"
#include "detection/ner_provider.h"
#include "detection/propagazione.h"
#include "detection/sessione_ner.h"
#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace {

using namespace mirvessa;

struct Parola {
  std::size_t inizio, fine;
  int menzione;  // index of the person mention it belongs to, or -1
};

struct Passo {
  std::string testo;
  std::vector<Parola> parole;
  int menzioni = 0;
};

bool senza_spazio_prima(const std::string& t) {
  return t == "," || t == "." || t == ";" || t == ":" || t == "!" || t == "?" || t == ")" || t == "]" ||
         t == "»" || t == "”" || t == "'";
}
bool senza_spazio_dopo(const std::string& t) {
  return t == "(" || t == "[" || t == "«" || t == "“" ||
         (!t.empty() && (t.back() == '\'' || t.ends_with("’")));
}

std::vector<Passo> passi_di(const std::string& percorso) {
  std::ifstream file(percorso);
  std::vector<Passo> passi(1);
  std::string riga;
  bool attacca = true;
  while (std::getline(file, riga)) {
    Passo& passo = passi.back();
    if (riga.empty()) {
      if (passo.testo.size() >= 2000) passi.emplace_back();
      continue;
    }
    const std::size_t tab = riga.find('\t');
    if (tab == std::string::npos) continue;
    const std::string token = riga.substr(0, tab);
    const std::string etichetta = riga.substr(tab + 1);
    if (!passo.testo.empty() && !attacca && !senza_spazio_prima(token)) passo.testo += ' ';
    const std::size_t inizio = passo.testo.size();
    passo.testo += token;
    attacca = senza_spazio_dopo(token);
    int menzione = -1;
    if (etichetta == "B-PER") menzione = passo.menzioni++;
    if (etichetta == "I-PER") menzione = passo.menzioni - 1;
    passo.parole.push_back({inizio, passo.testo.size(), menzione});
  }
  if (passi.back().testo.empty()) passi.pop_back();
  return passi;
}

bool di_persona(EntityCategory c) {
  return c == EntityCategory::NomeCompleto || c == EntityCategory::Nome || c == EntityCategory::Cognome;
}

// A word as a later mention repeats it, whatever its case.
std::string chiave(std::string_view parola) {
  return unicode::minuscolo(parola);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("uso: misura-propagazione <mirvessa-ner> <file.tsv>...\n", stderr);
    return 2;
  }
  auto sessione = std::make_shared<detection::SessioneNer>(argv[1], "", "it_core_news_lg");
  const detection::SpacySidecarProvider provider(argv[1], "", "it_core_news_lg", "MIT", true, sessione);
  for (int a = 2; a < argc; ++a) {
    std::size_t ripetute = 0, scoperte = 0, in_chiaro = 0, parole_persona = 0, coperte = 0, propagate = 0;
    for (const Passo& passo : passi_di(argv[a])) {
      std::vector<DetectedEntity> trovate;
      const auto aggiungi = [&trovate](const std::vector<DetectedEntity>& stadio) {
        for (const DetectedEntity& e : stadio) {
          bool sopra = false;
          for (const DetectedEntity& t : trovate) sopra = sopra || (e.start < t.end && t.start < e.end);
          if (!sopra) trovate.push_back(e);
        }
      };
      if (auto regole = detection::da_tabella::scan_da_tabella(passo.testo)) aggiungi(*regole);
      if (auto nomi = provider.detect(passo.testo)) {
        aggiungi(*nomi);
      } else {
        std::fputs("riconoscitore senza risposta\n", stderr);
        return 1;
      }
      const std::size_t prima = trovate.size();
      for (DetectedEntity& e : detection::propagazione::propaga_nomi(passo.testo, trovate))
        trovate.push_back(e);
      propagate += trovate.size() - prima;
      const auto coperta = [&](const Parola& p) {
        for (const DetectedEntity& e : trovate)
          if (di_persona(e.category) && e.start <= p.inizio && p.fine <= e.end) return true;
        return false;
      };
      // The words of the mentions found so far (a mention counts as found when one of its words is
      // covered by a person finding).
      std::vector<std::string> gia_trovate;
      int menzione_corrente = -1;
      std::vector<std::string> parole_menzione;
      bool menzione_trovata = false;
      const auto chiudi = [&] {
        if (menzione_trovata)
          gia_trovate.insert(gia_trovate.end(), parole_menzione.begin(), parole_menzione.end());
        parole_menzione.clear();
        menzione_trovata = false;
      };
      for (const Parola& p : passo.parole) {
        if (p.menzione != menzione_corrente) {
          chiudi();
          menzione_corrente = p.menzione;
        }
        if (p.menzione < 0) continue;
        const std::string_view testo_parola =
            std::string_view(passo.testo).substr(p.inizio, p.fine - p.inizio);
        const bool c = coperta(p);
        ++parole_persona;
        if (c) ++coperte;
        const std::string k = chiave(testo_parola);
        if (std::ranges::find(gia_trovate, k) != gia_trovate.end() &&
            unicode::alfabetico(utf8::decodifica(testo_parola, 0))) {
          ++ripetute;
          if (!c) {
            ++scoperte;
            const bool sotto_altra = std::ranges::any_of(
                trovate, [&p](const DetectedEntity& e) { return e.start <= p.inizio && p.fine <= e.end; });
            if (!sotto_altra) ++in_chiaro;
            const std::size_t da = utf8::confine_precedente(passo.testo, p.inizio > 60 ? p.inizio - 60 : 0);
            const std::size_t a = utf8::confine_successivo(passo.testo, p.fine + 30);
            std::string contesto = passo.testo.substr(da, a - da);
            for (char& ch : contesto)
              if (ch == '\n') ch = ' ';
            std::string altre;
            for (const DetectedEntity& e : trovate)
              if ((di_persona(e.category) && e.original_value.find(testo_parola) != std::string::npos) ||
                  (e.start < p.fine && p.inizio < e.end))
                altre +=
                    fmt::format(" [{}@{} {} {}]", e.original_value, e.start, e.id, nome_variante(e.category));
            fmt::print("scoperta: {}@{} | ...{}...{}\n", testo_parola, p.inizio, contesto, altre);
          }
        }
        parole_menzione.push_back(k);
        menzione_trovata = menzione_trovata || c;
      }
      chiudi();
    }
    fmt::print(
        "{}: parole di persona {}, coperte {} ({:.3f}); ripetute dopo una menzione trovata {}, "
        "senza una persona sopra {}, in chiaro {}; trovate per propagazione {}\n",
        argv[a], parole_persona, coperte, parole_persona ? double(coperte) / parole_persona : 0.0, ripetute,
        scoperte, in_chiaro, propagate);
  }
  return 0;
}
