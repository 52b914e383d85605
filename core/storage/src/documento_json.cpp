// DocumentStatus names and the JSON form of StoredDocument.
#include <array>
#include <cstddef>

#include "storage/document_store.h"

namespace mirvessa::storage {
namespace {

constexpr std::array<std::string_view, 6> NOMI_STATI = {
    "Originale", "InRevisione", "Protetto", "Ripristinato", "Archiviato", "ErroreRecuperabile",
};
constexpr std::array<std::string_view, 6> TESTI_STATI = {
    "originale", "in-revisione", "protetto", "ripristinato", "archiviato", "errore-recuperabile",
};

// Keys in declaration order; the first nine are required.
constexpr std::string_view CAMPI[] = {
    "id",
    "nome",
    "stato",
    "creato_il",
    "modificato_il",
    "lingua_analisi",
    "dizionari",
    "num_pagine",
    "pagine_stimate",
    "testo_originale",
    "testo_protetto",
    "risposta_ai",
    "testo_ripristinato",
    "entita_json",
    "mapping_json",
    "esito_leak_json",
};
constexpr std::size_t RICHIESTI[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};

json::Ordinato testo_o_null(const std::optional<std::string>& testo) {
  return testo ? json::Ordinato(*testo) : json::Ordinato(nullptr);
}

}  // namespace

std::string_view nome_variante(DocumentStatus stato) {
  return NOMI_STATI[static_cast<std::size_t>(stato)];
}

std::string_view testo_database(DocumentStatus stato) {
  return TESTI_STATI[static_cast<std::size_t>(stato)];
}

std::optional<DocumentStatus> stato_da_testo_database(std::string_view testo) {
  for (std::size_t i = 0; i < TESTI_STATI.size(); ++i) {
    if (TESTI_STATI[i] == testo) return static_cast<DocumentStatus>(i);
  }
  return std::nullopt;
}

json::Ordinato to_json(const StoredDocument& d) {
  json::Ordinato oggetto = json::Ordinato::object();
  oggetto["id"] = d.id;
  oggetto["nome"] = d.nome;
  oggetto["stato"] = nome_variante(d.stato);
  oggetto["creato_il"] = d.creato_il;
  oggetto["modificato_il"] = d.modificato_il;
  oggetto["lingua_analisi"] = d.lingua_analisi;
  oggetto["dizionari"] = d.dizionari;
  oggetto["num_pagine"] = d.num_pagine;
  oggetto["pagine_stimate"] = d.pagine_stimate;
  oggetto["testo_originale"] = testo_o_null(d.testo_originale);
  oggetto["testo_protetto"] = testo_o_null(d.testo_protetto);
  oggetto["risposta_ai"] = testo_o_null(d.risposta_ai);
  oggetto["testo_ripristinato"] = testo_o_null(d.testo_ripristinato);
  oggetto["entita_json"] = testo_o_null(d.entita_json);
  oggetto["mapping_json"] = testo_o_null(d.mapping_json);
  oggetto["esito_leak_json"] = testo_o_null(d.esito_leak_json);
  return oggetto;
}

json::Ordinato to_json(std::span<const StoredDocument> documenti) {
  json::Ordinato lista = json::Ordinato::array();
  for (const StoredDocument& documento : documenti) lista.push_back(to_json(documento));
  return lista;
}

std::string scrivi_json(const StoredDocument& documento) {
  return json::scrivi(to_json(documento));
}

std::string scrivi_json(std::span<const StoredDocument> documenti) {
  return json::scrivi(to_json(documenti));
}

std::expected<StoredDocument, json::JsonError> leggi_documento(const json::Valore& valore) {
  auto campi = json::Campi::di(valore, "struct StoredDocument", CAMPI);
  if (!campi) return std::unexpected(campi.error());
  if (auto presenti = campi->verifica_presenti(RICHIESTI); !presenti)
    return std::unexpected(presenti.error());
  const auto campo = [&](std::size_t i) -> const json::Valore& { return *campi->opzionale(i); };

  StoredDocument d;
  std::string* testi_richiesti[] = {&d.id, &d.nome};
  for (std::size_t i = 0; i < 2; ++i) {
    auto testo = json::leggi_stringa(campo(i));
    if (!testo) return std::unexpected(testo.error());
    *testi_richiesti[i] = std::move(*testo);
  }
  auto stato = json::leggi_variante(campo(2), NOMI_STATI);
  if (!stato) return std::unexpected(stato.error());
  d.stato = static_cast<DocumentStatus>(*stato);
  std::string* date_e_lingua[] = {&d.creato_il, &d.modificato_il, &d.lingua_analisi};
  for (std::size_t i = 0; i < 3; ++i) {
    auto testo = json::leggi_stringa(campo(3 + i));
    if (!testo) return std::unexpected(testo.error());
    *date_e_lingua[i] = std::move(*testo);
  }
  auto dizionari = json::leggi_lista_stringhe(campo(6));
  if (!dizionari) return std::unexpected(dizionari.error());
  d.dizionari = std::move(*dizionari);
  auto num_pagine = json::leggi_u64(campo(7));
  if (!num_pagine) return std::unexpected(num_pagine.error());
  d.num_pagine = *num_pagine;
  auto stimate = json::leggi_bool(campo(8));
  if (!stimate) return std::unexpected(stimate.error());
  d.pagine_stimate = *stimate;

  std::optional<std::string>* opzionali[] = {
      &d.testo_originale, &d.testo_protetto, &d.risposta_ai,     &d.testo_ripristinato,
      &d.entita_json,     &d.mapping_json,   &d.esito_leak_json,
  };
  for (std::size_t i = 0; i < std::size(opzionali); ++i) {
    auto testo = json::leggi_stringa_opzionale(campi->opzionale(9 + i));
    if (!testo) return std::unexpected(testo.error());
    *opzionali[i] = std::move(*testo);
  }
  return d;
}

std::expected<std::vector<StoredDocument>, json::JsonError> leggi_documenti(const json::Valore& valore) {
  return json::leggi_lista<StoredDocument>(valore, leggi_documento);
}

}  // namespace mirvessa::storage
