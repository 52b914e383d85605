// A long contract for the benchmarks, made as tests/prestazioni/testi_lunghi.py makes its
// "contratto": pages of 40 lines of eleven words of prose, one line in about twelve carrying a
// personal datum (names in introductions, signatures and forms, codici fiscali, IBANs, e-mails
// that hold the names, phone numbers, addresses), each page ending with its number. The first
// pages of a longer contract are those of a shorter one, so costs compare page for page.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace mirvessa::prova {

namespace contratto {

// scegli draws by index modulo the array length, so adding, removing or moving an entry in these
// tables changes the text a given seed produces, and with it the figures measured on it.
constexpr std::string_view NOMI[] = {"Mario",  "Luigi",   "Giulia", "Francesca", "Marco",    "Alessandro",
                                     "Chiara", "Paolo",   "Elena",  "Giovanni",  "Anna",     "Stefano",
                                     "Laura",  "Roberto", "Silvia", "Andrea",    "Federica", "Matteo"};
// "De Luca" is the one surname with a blank: persona() prints it as it is, email() has to close it
// up.
constexpr std::string_view COGNOMI[] = {"Rossi",  "Bianchi", "Verdi",   "Russo",   "Ferrari", "Esposito",
                                        "Romano", "Colombo", "Ricci",   "Marino",  "Greco",   "Bruno",
                                        "Gallo",  "Conti",   "De Luca", "Mancini", "Costa",   "Giordano"};
constexpr std::string_view CITTA[] = {"Roma",    "Milano",  "Torino", "Napoli",
                                      "Bologna", "Firenze", "Genova", "Palermo"};
constexpr std::string_view VIE[] = {"Via Garibaldi", "Via Roma",     "Corso Vittorio Emanuele",
                                    "Piazza Duomo",  "Viale Europa", "Via Mazzini",
                                    "Via Cavour",    "Largo Augusto"};
// Accented words make byte and character offsets drift apart, and the capitalised ones put
// upper-case initials into prose that holds no personal datum.
constexpr std::string_view PROSA[] = {
    "il",        "la",         "di",        "che",      "e",        "per",        "non",          "una",
    "con",       "sono",       "della",     "nel",      "come",     "anche",      "questo",       "richiesta",
    "documento", "contratto",  "pagamento", "fattura",  "ufficio",  "pratica",    "allegato",     "cliente",
    "servizio",  "condizioni", "termini",   "giorni",   "entro",    "secondo",    "quanto",       "previsto",
    "città",     "perché",     "già",       "società",  "attività", "università", "così",         "però",
    "Comune",    "Regione",    "Tribunale", "articolo", "comma",    "legge",      "decreto",      "dell'ente",
    "l'utente",  "all'atto",   "dovrà",     "essere",   "inviata",  "presente",   "sottoscritto", "dichiara",
    "parte",     "parti",      "obbligo",   "obblighi", "somma",    "importo",    "rata",         "scadenza",
    "rimborso"};

// The check letter of the first fifteen characters of a codice fiscale.
inline char controllo_cf(std::string_view quindici) {
  // Indexed by 0 to 25. A digit and the letter at the same rank share an entry, so '0' and 'A'
  // both read the first one.
  constexpr int DISPARI[] = {1,  0,  5, 7, 9, 13, 15, 17, 19, 21, 2,  4,  18,
                             20, 11, 3, 6, 8, 12, 14, 16, 10, 22, 25, 24, 23};
  int somma = 0;
  for (std::size_t i = 0; i < quindici.size(); ++i) {
    const char c = quindici[i];
    // Only digits and the capitals A to Z are valid here; another character could give an index
    // outside DISPARI.
    const int valore = c >= '0' && c <= '9' ? c - '0' : c - 'A';
    // The index starts at 0, so an even i is an odd position in the code and goes through the
    // table, while the others add their plain value. For RSSMRA85T10A562 the sum is 122, and 122 %
    // 26 = 18 gives 'S'.
    somma += i % 2 == 0 ? DISPARI[valore] : valore;
  }
  return static_cast<char>('A' + somma % 26);
}

class Generatore {
 public:
  explicit Generatore(std::uint32_t seme) : caso_(seme) {}

  template <std::size_t N>
  std::string_view scegli(const std::string_view (&voci)[N]) {
    // Takes the engine's output directly, because the standard fixes the sequence of std::mt19937
    // for a seed but leaves the algorithms of its distributions to each library.
    return voci[caso_() % N];
  }
  // Gives 0 to n - 1; n must not be zero.
  std::uint32_t fino_a(std::uint32_t n) { return static_cast<std::uint32_t>(caso_() % n); }

  std::string persona() { return fmt::format("{} {}", scegli(NOMI), scegli(COGNOMI)); }

  std::string codice_fiscale() {
    constexpr std::string_view CONSONANTI = "BCDFGLMNPRSTVZ";
    constexpr std::string_view MESI = "ABCDEHLMPRST";
    std::string cf;
    for (int i = 0; i < 6; ++i) cf += CONSONANTI[fino_a(CONSONANTI.size())];
    // Six letters, two digits, the month letter, a two-digit day, a letter and three digits make
    // the fifteen characters controllo_cf expects. Days stop at 28 so that they exist in every
    // month, and zero padding keeps the length fixed: 7 becomes "007" in the last group.
    cf += fmt::format("{:02}{}{:02}{}{:03}", fino_a(100), MESI[fino_a(MESI.size())], 1 + fino_a(28),
                      static_cast<char>('A' + fino_a(10)), fino_a(1000));
    return cf + controllo_cf(cf);
  }

  std::string telefono() {
    // Four equally likely layouts, two mobile and two landline, with different separators. The
    // padded widths keep each layout at a constant length, so the first always has ten digits.
    switch (fino_a(4)) {
      case 0:
        return fmt::format("3{}{} {:03} {:04}", 3 + fino_a(6), fino_a(10), fino_a(1000), fino_a(10000));
      case 1:
        return fmt::format("+39 3{}{} {:07}", 3 + fino_a(6), fino_a(10), fino_a(10'000'000));
      case 2:
        return fmt::format("06 {:08}", fino_a(100'000'000));
      default:
        return fmt::format("02-{:07}", fino_a(10'000'000));
    }
  }

  std::string email() {
    std::string nome(scegli(NOMI));
    std::string cognome;
    // The blank must go before the lower-casing, which would leave it in the address: "De Luca"
    // becomes "deluca".
    for (const char c : scegli(COGNOMI))
      if (c != ' ') cognome += c;
    // Setting bit 0x20 lowers an ASCII capital ('M' 0x4D becomes 'm' 0x6D) and leaves small
    // letters alone. It holds only while the name tables stay plain ASCII letters.
    for (char& c : nome) c = static_cast<char>(c | 0x20);
    for (char& c : cognome) c = static_cast<char>(c | 0x20);
    constexpr std::string_view DOMINI[] = {"example.it", "posta.it", "studio-legale.com", "pec.it"};
    return fmt::format("{}.{}@{}", nome, cognome, scegli(DOMINI));
  }

  std::string dato() {
    // Nine kinds with equal chance. The parts of a sentence are drawn independently, so the codice
    // fiscale does not encode the name or birth date beside it, and the e-mail belongs to nobody
    // else in the text.
    switch (fino_a(9)) {
      case 0:
        return fmt::format("io sottoscritto {}, nato a {} il {:02}/{:02}/{}, codice fiscale {},", persona(),
                           scegli(CITTA), 1 + fino_a(28), 1 + fino_a(12), 1940 + fino_a(65),
                           codice_fiscale());
      case 1:
        return fmt::format("residente in {} {}, {}", scegli(VIE), 1 + fino_a(199), scegli(CITTA));
      case 2:
        return fmt::format("intestato a {}", persona());
      case 3:
        return fmt::format("il Sig. {} (C.F. {})", persona(), codice_fiscale());
      case 4:
        return fmt::format("potete scrivere a {} oppure chiamare il {}", email(), telefono());
      case 5:
        return fmt::format("tel. {}", telefono());
      case 6:
        return fmt::format("Cognome: {} Nome: {} Codice fiscale: {}", scegli(COGNOMI), scegli(NOMI),
                           codice_fiscale());
      case 7:
        return fmt::format("Distinti saluti, {}", persona());
      default:
        return fmt::format("e-mail {}", email());
    }
  }

 private:
  // The single source of chance: one draw more or less anywhere shifts all the text after it for
  // the same seed.
  std::mt19937 caso_;
};

}  // namespace contratto

// The contract of `pagine` pages.
inline std::string contratto_di_pagine(std::size_t pagine, std::uint32_t seme = 1) {
  contratto::Generatore generatore(seme);
  std::string testo;
  for (std::size_t pagina = 1; pagina <= pagine; ++pagina) {
    // Written before a page rather than after it, so a shorter contract is an exact prefix of a
    // longer one. Zero pages give an empty string.
    if (pagina > 1) testo += "\n\n";
    // Each line draws eleven words and then one number below 100; only values under 8 add a datum,
    // about three lines in a page of 40.
    for (int riga = 0; riga < 40; ++riga) {
      for (int parola = 0; parola < 11; ++parola) {
        if (parola > 0) testo += ' ';
        testo += generatore.scegli(contratto::PROSA);
      }
      // Appended in two steps: g++ 12 takes `" " + std::string&&` for an overlapping copy
      // (-Wrestrict) once inlined.
      if (generatore.fino_a(100) < 8) {
        testo += ' ';
        testo += generatore.dato();
      }
      testo += '\n';
    }
    // No line feed follows the page number; the next page brings its own two, which leave a blank
    // line between pages.
    testo += fmt::format("Pagina {}", pagina);
  }
  return testo;
}

}  // namespace mirvessa::prova
