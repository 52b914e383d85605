// The AI assistant's commands, all run on the workers of the asynchronous runtime: one turn of a
// chat (`ai_invia`), the extension of a protection to a new text (`estendi_protezione`), a
// provider's model list (`ai_modelli`), saving, removing and showing the stored keys
// (`ai_salva_chiave`, `ai_rimuovi_chiave`, `ai_stato`).
//
// Only texts that passed the final check in this run (the approved set of AiState) leave the
// program, always with the fixed system instructions; an answer is approved before it is
// returned, so the next turn may carry it. Keys are read from "ai_chiavi.enc" for each call and
// never returned, printed or kept; the two commands that change the file hold its lock, across
// threads and processes, from a fresh read of it to the rename of its rewrite, so overlapping
// changes never lose one another. A keys file that cannot be read is set aside by them
// (ai_chiavi::carica_per_modificare), so that connecting a provider again works.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/dispatcher.h"
#include "shared_types/json.h"

namespace mirvessa::desktop::ai_comandi {

inline constexpr std::size_t MAX_MESSAGGI_STORICO = 200;
// Document, history texts and new message together, in UTF-8 bytes as received.
inline constexpr std::size_t MAX_BYTE_CONVERSAZIONE = 2'000'000;
inline constexpr std::uint32_t MAX_TOKEN_RISPOSTA = 4096;

// The system instructions of every chat request.
extern const std::string_view ISTRUZIONI_ASSISTENTE;

// One earlier message: "utente" or "assistente", and its protected text.
struct MessaggioChat {
  std::string ruolo;
  std::string testo;
};

// Both fields required, each absent one reported in its turn.
constexpr auto campi_json(json::Di<MessaggioChat>) {
  return json::tabella<MessaggioChat>("struct MessaggioChat", json::Forma{.presenti_prima = false},
                                      json::campo("ruolo", &MessaggioChat::ruolo),
                                      json::campo("testo", &MessaggioChat::testo));
}

// The argument of ai_invia. Every field is required (each absent one reported in its turn); also
// read as an array of its values in field order.
struct RichiestaChat {
  std::string fornitore;
  std::string modello;
  std::string documento_protetto;
  std::vector<MessaggioChat> storico;
  std::string messaggio_protetto;
};

constexpr auto campi_json(json::Di<RichiestaChat>) {
  using R = RichiestaChat;
  return json::tabella<R>(
      "struct RichiestaChat", json::Forma{.presenti_prima = false}, json::campo("fornitore", &R::fornitore),
      json::campo("modello", &R::modello), json::campo("documento_protetto", &R::documento_protetto),
      json::campo("storico", &R::storico), json::campo("messaggio_protetto", &R::messaggio_protetto));
}

// {richiesta} -> {"testo_protetto","token_ingresso","token_uscita"}.
Esito ai_invia(Applicazione& applicazione, const Argomenti& argomenti);
// {testo, entita, mappingCifrato} -> {"testo_protetto","mapping_cifrato"}.
Esito estendi_protezione(Applicazione& applicazione, const Argomenti& argomenti);
// {fornitore} -> {"modelli","origine","avviso"}.
Esito ai_modelli(Applicazione& applicazione, const Argomenti& argomenti);
// {fornitore, chiave} -> {"codice","collegata","verificata","modelli","avviso"}.
Esito ai_salva_chiave(Applicazione& applicazione, const Argomenti& argomenti);
// {fornitore} -> the three {"codice","nome","collegata","modelli_predefiniti"}.
Esito ai_rimuovi_chiave(Applicazione& applicazione, const Argomenti& argomenti);
// {} -> the same three records.
Esito ai_stato(Applicazione& applicazione, const Argomenti& argomenti);

}  // namespace mirvessa::desktop::ai_comandi
