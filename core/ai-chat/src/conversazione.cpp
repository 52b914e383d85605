#include "ai_chat/conversazione.h"

#include "shared_types/unicode.h"
#include "shared_types/utf8.h"

namespace mirvessa::ai_chat::conversazione {

namespace {

constexpr std::string_view INTRODUZIONE =
    "Questo è il documento su cui lavoriamo. I dati personali sono sostituiti da segnaposto fra parentesi "
    "quadre.";

bool vuoto(std::string_view testo) {
  return utf8::valido(testo) ? unicode::senza_spazi_ai_bordi(testo).empty() : testo.empty();
}

char minuscola_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where `cercato` (lower case ASCII) starts in `testo` at `inizio`, ignoring the case of ASCII
// letters. Only two characters outside ASCII lower-case to ASCII letters (U+0130 to "i" and a
// combining dot, U+212A to "k"), neither of which occurs in the tags looked for, so this finds
// exactly what a search in the Unicode lower-cased text finds.
bool a(std::string_view testo, std::size_t inizio, std::string_view cercato) {
  if (testo.size() - inizio < cercato.size()) return false;
  for (std::size_t i = 0; i < cercato.size(); ++i) {
    if (minuscola_ascii(testo[inizio + i]) != cercato[i]) return false;
  }
  return true;
}

std::string tag_per(std::string_view documento) {
  bool presente = false;
  std::size_t cifre_massime = 0;
  for (std::size_t i = 0; i < documento.size(); ++i) {
    if (documento[i] != '<') continue;
    const std::size_t nome = i + (i + 1 < documento.size() && documento[i + 1] == '/' ? 2 : 1);
    if (nome > documento.size() || !a(documento, nome, "documento")) continue;
    presente = true;
    const std::size_t dopo = nome + 9;
    if (dopo < documento.size() && documento[dopo] == '-') {
      std::size_t cifre = 0;
      while (dopo + 1 + cifre < documento.size() && documento[dopo + 1 + cifre] >= '0' &&
             documento[dopo + 1 + cifre] <= '9') {
        ++cifre;
      }
      cifre_massime = std::max(cifre_massime, cifre);
    }
  }
  if (!presente) return "documento";
  return "documento-1" + std::string(cifre_massime, '0');
}

}  // namespace

std::optional<std::string_view> valida_conversazione(std::span<const Messaggio> messaggi) {
  if (messaggi.empty()) return "la conversazione è vuota";
  if (messaggi.front().ruolo != RuoloMessaggio::Utente) return "deve cominciare con un messaggio dell'utente";
  if (messaggi.back().ruolo != RuoloMessaggio::Utente) return "deve finire con un messaggio dell'utente";
  for (std::size_t i = 1; i < messaggi.size(); ++i) {
    if (messaggi[i].ruolo == messaggi[i - 1].ruolo)
      return "i messaggi devono alternarsi fra utente e assistente";
  }
  for (const Messaggio& messaggio : messaggi) {
    if (vuoto(messaggio.testo)) return "c'è un messaggio vuoto";
  }
  return std::nullopt;
}

std::vector<Messaggio> componi_conversazione(std::string_view documento,
                                             std::span<const Messaggio> precedenti, std::string_view nuovo) {
  std::vector<Messaggio> messaggi(precedenti.begin(), precedenti.end());
  messaggi.push_back({std::string(nuovo), RuoloMessaggio::Utente});
  if (vuoto(documento)) return messaggi;
  // The first message is the earliest one, or the new one when there were none.
  Messaggio& primo = messaggi.front();
  if (primo.ruolo == RuoloMessaggio::Utente) primo.testo = anteponi_documento(documento, primo.testo);
  return messaggi;
}

std::string anteponi_documento(std::string_view documento, std::string_view messaggio) {
  const std::string tag = tag_per(documento);
  std::string testo;
  testo.reserve(INTRODUZIONE.size() + documento.size() + messaggio.size() + 2 * tag.size() + 16);
  testo.append(INTRODUZIONE).append("\n\n<").append(tag).append(">\n");
  testo.append(documento).append("\n</").append(tag).append(">\n\n");
  testo.append(messaggio);
  return testo;
}

}  // namespace mirvessa::ai_chat::conversazione
