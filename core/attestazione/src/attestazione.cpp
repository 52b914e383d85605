#include "attestazione/attestazione.h"

#include <array>
#include <map>

#include <fmt/format.h>

#include "crypto/hex.h"
#include "shared_types/utf8.h"

namespace mirvessa::attestazione {
namespace {

constexpr std::size_t BYTE_IDENTITA = 6;

constexpr std::string_view ERRORE_UTF8 =
    "Serializzazione dell'attestazione fallita: un testo non è UTF-8 valido.";

// The string rules of both forms: only the quotation mark, the backslash and the control
// characters are escaped; the solidus and every non-ASCII character stay as their bytes.
bool scrivi_stringa(std::string& uscita, std::string_view testo) {
  if (!utf8::valido(testo)) return false;
  uscita.push_back('"');
  for (const char c : testo) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        uscita += "\\\"";
        break;
      case '\\':
        uscita += "\\\\";
        break;
      case '\b':
        uscita += "\\b";
        break;
      case '\t':
        uscita += "\\t";
        break;
      case '\n':
        uscita += "\\n";
        break;
      case '\f':
        uscita += "\\f";
        break;
      case '\r':
        uscita += "\\r";
        break;
      default:
        if (byte < 0x20) {
          uscita += fmt::format("\\u00{:02x}", byte);
        } else {
          uscita.push_back(c);
        }
    }
  }
  uscita.push_back('"');
  return true;
}

// The small tree both forms are written from: objects keep their members in order.
struct Nodo {
  enum class Tipo : std::uint8_t { Stringa, Letterale, Array, Oggetto };
  Tipo tipo = Tipo::Letterale;
  std::string testo;  // a string's text, or a number or boolean as written
  std::vector<std::pair<std::string, Nodo>> membri;
  std::vector<Nodo> elementi;

  static Nodo stringa(std::string_view t) { return {Tipo::Stringa, std::string(t), {}, {}}; }
  static Nodo letterale(std::string t) { return {Tipo::Letterale, std::move(t), {}, {}}; }
  static Nodo numero(std::uint64_t n) { return letterale(fmt::format("{}", n)); }
};

// `passo` 0 is the compact form; otherwise each member and element stands on a line of its own,
// indented by `passo` spaces per level.
bool scrivi_nodo(std::string& uscita, const Nodo& nodo, int passo, int livello) {
  const auto a_capo = [&](int l) {
    if (passo == 0) return;
    uscita.push_back('\n');
    uscita.append(static_cast<std::size_t>(l * passo), ' ');
  };
  switch (nodo.tipo) {
    case Nodo::Tipo::Stringa:
      return scrivi_stringa(uscita, nodo.testo);
    case Nodo::Tipo::Letterale:
      uscita += nodo.testo;
      return true;
    case Nodo::Tipo::Array:
      uscita.push_back('[');
      for (std::size_t i = 0; i < nodo.elementi.size(); ++i) {
        if (i > 0) uscita.push_back(',');
        a_capo(livello + 1);
        if (!scrivi_nodo(uscita, nodo.elementi[i], passo, livello + 1)) return false;
      }
      if (!nodo.elementi.empty()) a_capo(livello);
      uscita.push_back(']');
      return true;
    case Nodo::Tipo::Oggetto:
      uscita.push_back('{');
      for (std::size_t i = 0; i < nodo.membri.size(); ++i) {
        if (i > 0) uscita.push_back(',');
        a_capo(livello + 1);
        if (!scrivi_stringa(uscita, nodo.membri[i].first)) return false;
        uscita += passo > 0 ? ": " : ":";
        if (!scrivi_nodo(uscita, nodo.membri[i].second, passo, livello + 1)) return false;
      }
      if (!nodo.membri.empty()) a_capo(livello);
      uscita.push_back('}');
      return true;
  }
  return false;
}

Nodo nodo_contenuto(const Contenuto& c) {
  Nodo categorie{Nodo::Tipo::Array, {}, {}, {}};
  for (const ConteggioCategoria& voce : c.categorie) {
    categorie.elementi.push_back({Nodo::Tipo::Oggetto,
                                  {},
                                  {{"categoria", Nodo::stringa(voce.categoria)},
                                   {"quante", Nodo::numero(voce.quante)},
                                   {"con_cifra_di_controllo", Nodo::numero(voce.con_cifra_di_controllo)}},
                                  {}});
  }
  return {Nodo::Tipo::Oggetto,
          {},
          {{"versione_formato", Nodo::numero(c.versione_formato)},
           {"nome_documento", Nodo::stringa(c.nome_documento)},
           {"impronta_documento", Nodo::stringa(c.impronta_documento)},
           {"quando", Nodo::stringa(c.quando)},
           {"provenienza", Nodo::stringa(nome_variante(c.provenienza))},
           {"categorie", std::move(categorie)},
           {"totale_occorrenze", Nodo::numero(c.totale_occorrenze)},
           {"revisionato_da_persona", Nodo::letterale(c.revisionato_da_persona ? "true" : "false")},
           {"installazione", Nodo::stringa(c.installazione)}},
          {}};
}

std::expected<std::string, std::string> scrivi(const Nodo& nodo, int passo) {
  std::string uscita;
  if (!scrivi_nodo(uscita, nodo, passo, 0)) return std::unexpected(std::string(ERRORE_UTF8));
  return uscita;
}

struct NomeLeggibile {
  std::string_view categoria;
  std::string_view italiano;
};

constexpr std::array<NomeLeggibile, 21> NOMI_LEGGIBILI{{
    {"CodiceFiscale", "Codice fiscale"},
    {"PartitaIva", "Partita IVA"},
    {"Iban", "IBAN"},
    {"CartaCredito", "Carta di credito"},
    {"Email", "Indirizzo email"},
    {"Pec", "Indirizzo PEC"},
    {"Telefono", "Numero di telefono"},
    {"Cellulare", "Numero di cellulare"},
    {"Fax", "Numero di fax"},
    {"Nome", "Nome"},
    {"Cognome", "Cognome"},
    {"NomeCompleto", "Nome e cognome"},
    {"DataNascita", "Data di nascita"},
    {"LuogoNascita", "Luogo di nascita"},
    {"Indirizzo", "Indirizzo"},
    {"Cap", "CAP"},
    {"Citta", "Città"},
    {"Provincia", "Provincia"},
    {"CodiceSdi", "Codice destinatario SDI"},
    {"Targa", "Targa"},
    {"Patente", "Patente"},
}};

}  // namespace

std::string_view nome_variante(Provenienza provenienza) {
  return provenienza == Provenienza::RiconoscimentoOttico ? "RiconoscimentoOttico" : "TestoDelDocumento";
}

Contenuto componi(std::string_view nome_documento, std::string_view impronta_documento,
                  std::string_view quando, Provenienza provenienza, std::span<const DetectedEntity> entita,
                  bool revisionato, std::string_view installazione) {
  // std::string's ordering is the byte order the record asks for.
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>, std::less<>> conteggi;
  for (const DetectedEntity& e : entita) {
    auto& [quante, verificate] = conteggi[std::string(mirvessa::nome_variante(e.category))];
    ++quante;
    if (e.deterministically_validated) ++verificate;
  }
  Contenuto contenuto;
  contenuto.nome_documento = nome_documento;
  contenuto.impronta_documento = impronta_documento;
  contenuto.quando = quando;
  contenuto.provenienza = provenienza;
  for (const auto& [categoria, conti] : conteggi) {
    contenuto.categorie.push_back({categoria, conti.first, conti.second});
    contenuto.totale_occorrenze += conti.first;
  }
  contenuto.revisionato_da_persona = revisionato;
  contenuto.installazione = installazione;
  return contenuto;
}

std::string impronta(std::span<const std::uint8_t> byte) {
  return impronta(crypto::capacita::digest_di(byte));
}

std::string impronta(const crypto::capacita::Digest& digest) {
  return crypto::hex_di(digest);
}

std::pair<crypto::firma::Seme, std::string> identita_da_derivati(
    const crypto::firma::Seme& seme, const crypto::capacita::Digest& digest_identita) {
  const std::string esadecimale = crypto::hex_di(std::span(digest_identita).first<BYTE_IDENTITA>());
  return {seme, fmt::format("{}-{}-{}", esadecimale.substr(0, 4), esadecimale.substr(4, 4),
                            esadecimale.substr(8, 4))};
}

std::string impronta_installazione(const crypto::Chiave& chiave_dispositivo) {
  // The same derivation as the store's: SHA-256 of the label followed by the device key.
  const auto derivato = [&chiave_dispositivo](std::string_view etichetta) {
    crypto::capacita::Sha256Incrementale sha;
    sha.aggiorna(etichetta);
    sha.aggiorna(std::span<const std::uint8_t>(chiave_dispositivo));
    return sha.concludi();
  };
  crypto::capacita::Digest seme = derivato(ETICHETTA_FIRMA);
  crypto::capacita::Digest identita = derivato(ETICHETTA_IDENTITA);
  auto [seme_passato, testo] = identita_da_derivati(seme, identita);
  crypto::azzera(seme);
  crypto::azzera(seme_passato);
  crypto::azzera(identita);
  return testo;
}

std::expected<Attestazione, std::string> firma(const Contenuto& contenuto, const crypto::firma::Seme& seme) {
  auto compatto = scrivi_compatto(contenuto);
  if (!compatto) return std::unexpected(compatto.error());
  namespace f = crypto::firma;
  Attestazione attestazione;
  attestazione.contenuto = contenuto;
  attestazione.firma = f::firma(f::ContestoFirma::Attestazioni, seme, f::byte_di(*compatto));
  attestazione.chiave_pubblica = crypto::hex_di(f::chiave_pubblica_da_privata(seme));
  return attestazione;
}

std::string_view nome_leggibile(std::string_view categoria) {
  for (const NomeLeggibile& voce : NOMI_LEGGIBILI) {
    if (voce.categoria == categoria) return voce.italiano;
  }
  return categoria;
}

std::expected<std::string, std::string> scrivi_compatto(const Contenuto& contenuto) {
  return scrivi(nodo_contenuto(contenuto), 0);
}

std::expected<std::string, std::string> scrivi_indentato(const Attestazione& attestazione) {
  const Nodo radice{Nodo::Tipo::Oggetto,
                    {},
                    {{"contenuto", nodo_contenuto(attestazione.contenuto)},
                     {"firma", Nodo::stringa(attestazione.firma)},
                     {"chiave_pubblica", Nodo::stringa(attestazione.chiave_pubblica)}},
                    {}};
  return scrivi(radice, 2);
}

}  // namespace mirvessa::attestazione
