// Differential driver of the records' JSON readers and writers: reads lines "<record>\t<JSON>"
// from standard input and writes for each one line, the reader's error text ("E " + text) or the
// record written back ("O " + JSON; records without a writer of their own are described field by
// field). Built with -DNUOVO against a tree whose records are read and written through their field
// tables, without it against the tree before them.
#include <cstdio>
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "crypto/hex.h"
#include "crypto/payload_json.h"
#include "detection/sessione_ner.h"
#include "dictionaries/dizionario.h"
#include "dictionaries/pacchetto.h"
#include "pseudonymization/mapping.h"
#include "shared_types/copertura.h"
#include "shared_types/entity.h"
#include "shared_types/json.h"
#include "storage/document_store.h"
#include "storage/preferenze.h"
#include "storage/retention.h"
#include "updater/updater.h"
#include "vocabulary/vocabolario.h"

namespace {

using namespace mirvessa;

// Turns a reader's result into the output line. The writer is called only after the result has
// tested true, so it can take a plain record and need not handle failure. A failed read gives the
// error's text after "E ", which makes a change in an error message show up in a comparison just
// as a changed value does.
template <typename R>
std::string esito(const R& letto, auto&& scrivi) {
  if (!letto) return "E " + letto.error().testo();
  return "O " + scrivi(*letto);
}

// Writes a tree as JSON, with a fixed marker in place of text that is not UTF-8, so a record
// holding bad bytes still yields a result. The describers pass single strings through here too:
// they come out quoted and escaped, which keeps an empty field visible as "" and a space inside a
// value distinct from the space between fields.
std::string testo(const json::Ordinato& albero) {
  return json::scrivi_se_utf8(albero).value_or("(non UTF-8)");
}

// Written as a JSON array, so the number of items and their borders stay visible: two items "a"
// and "b" differ from the single item "a b".
std::string lista(const std::vector<std::string>& voci) {
  return testo(json::Ordinato(voci));
}

// Puts the content to be signed first, or "E " and the error when it can't be built, and then the
// fields one by one. A failure in the first part therefore doesn't hide a difference in the
// fields. The channel is an enum and is written by its number.
std::string descrivi(const updater::ManifestAggiornamento& m) {
  const auto firmato = updater::contenuto_firmato(m);
  return fmt::format("{} | {} {} {} {} {} {} {} {} {} {} {} {}", firmato ? *firmato : "E " + firmato.error(),
                     m.sequenza, testo(m.emesso_il), m.scade_il, testo(m.id_chiave), testo(m.versione),
                     static_cast<int>(m.canale), testo(m.piattaforma), testo(m.url), testo(m.impronta),
                     m.dimensione, testo(m.note), lista(m.revocate));
}

// Two bracketed lists follow the plain fields, patterns first and context cues second, with
// parentheses around each item. Both brackets are written even when a list is empty, so a source
// with neither ends in "[] []". Items keep the order of the record, so a reader that reorders them
// gives a different line.
std::string descrivi(const dictionaries::DictionarySource& d) {
  std::string uscita = fmt::format("{} {} {} {} {} [", testo(d.id), testo(d.name), testo(d.version),
                                   testo(d.language), testo(d.description));
  for (const auto& p : d.patterns) {
    uscita += fmt::format("({} {} {} {} {} {})", testo(p.id), testo(p.label), testo(p.category),
                          testo(p.regex), testo(p.confidence), lista(p.examples));
  }
  uscita += "] [";
  for (const auto& c : d.context_cues)
    uscita += fmt::format("({} {} {})", testo(c.phrase), testo(c.category), c.window);
  return uscita + "]";
}

// The content to be signed is computed from the manifest together with the package's content, and
// its bytes are copied into a string for formatting. An absent note is written as a bare "-",
// while a note that is present goes through testo and is quoted, so an empty note or one holding a
// dash can't be mistaken for a missing one.
std::string descrivi(const dictionaries::pacchetto::PacchettoDizionario& p) {
  const auto& m = p.manifest;
  const auto firmati = dictionaries::pacchetto::contenuto_da_firmare(m, p.contenuto);
  return fmt::format("{} | {} {} {} {} {} {} {} {} {} {} {} {} | {} {} {}",
                     firmati ? std::string(firmati->begin(), firmati->end()) : "E " + firmati.error().testo(),
                     m.versione_formato, testo(m.id), testo(m.nome), testo(m.versione), testo(m.lingua),
                     testo(m.settore), testo(m.pubblicato_il), testo(m.app_minima),
                     static_cast<int>(m.canale), testo(m.impronta_contenuto), testo(m.licenza),
                     m.note ? testo(*m.note) : "-", testo(p.contenuto), testo(p.firma), p.cifrato);
}

std::string descrivi(const detection::GenericNerEntity& e) {
  return fmt::format("{} {} {} {}", testo(e.text), testo(e.label), e.start, e.end);
}

// Keeps an absent list apart from an empty one: without entities the brackets hold "-", with an
// empty list they give "[]". The error follows the same scheme as the package's note, bare "-"
// when absent and quoted when present.
std::string descrivi(const detection::Risposta& r) {
  std::string uscita = fmt::format("{} {} [", r.pronto, r.error ? testo(*r.error) : "-");
  if (r.entita) {
    for (const auto& e : *r.entita) uscita += "(" + descrivi(e) + ")";
  } else {
    uscita += "-";
  }
  return uscita + "]";
}

// Both fields are written in hexadecimal because they are bytes rather than text, ciphertext first
// and nonce second.
std::string descrivi(const crypto::EncryptedPayload& p) {
  return crypto::hex_di(p.ciphertext) + " " + crypto::hex_di(p.nonce);
}

// Picks the reader and writer by the record's name, compared exactly. The two branches of the
// #ifdef accept the same names, and a name added to one needs its counterpart in the other, or its
// lines would come out as "? " on one side. v is the parsed JSON and riga the text it came from,
// for the readers that do their own parsing.
std::string esegui(const std::string& tipo, const json::Valore& v, std::string_view riga) {
#ifdef NUOVO
  const auto scritto = [](const auto& record) { return json::testo_json(record); };
  // The mapping's writer can give no text, and the marker used then is the same one testo writes.
  // The lambda in the other branch must keep the same marker for the outputs to agree.
  const auto mapping = [](const auto& m) { return pseudonymization::scrivi_json(m).value_or("(non UTF-8)"); };
  if (tipo == "DetectedEntity") return esito(json::leggi<DetectedEntity>(v), scritto);
  if (tipo == "DetectedEntities") return esito(json::leggi<std::vector<DetectedEntity>>(v), scritto);
  if (tipo == "EntityMapping") return esito(json::leggi<pseudonymization::EntityMapping>(v), mapping);
  if (tipo == "CoperturaScansione") return esito(json::leggi<copertura::CoperturaScansione>(v), scritto);
  if (tipo == "Preferenze") return esito(json::leggi<storage::preferenze::Preferenze>(v), scritto);
  if (tipo == "VoceVocabolario") return esito(json::leggi<vocabulary::VoceVocabolario>(v), scritto);
  if (tipo == "NuovaVoce") return esito(json::leggi<vocabulary::NuovaVoce>(v), scritto);
  if (tipo == "Vocabolario") return esito(json::leggi<vocabulary::Vocabolario>(v), scritto);
  if (tipo == "StoredDocument") return esito(json::leggi<storage::StoredDocument>(v), scritto);
  if (tipo == "StoredDocuments") return esito(json::leggi<std::vector<storage::StoredDocument>>(v), scritto);
  if (tipo == "Retention") return esito(json::leggi<storage::Retention>(v), scritto);
  if (tipo == "PoliticaRilettura") return esito(json::leggi<storage::PoliticaRilettura>(v), scritto);
  // descrivi is overloaded, so its bare name can't be passed to esito, whose parameter type is
  // deduced. The lambda defers the choice of overload until the record's type is known.
  if (tipo == "ManifestAggiornamento")
    return esito(json::leggi<updater::ManifestAggiornamento>(v), [](const auto& m) { return descrivi(m); });
  if (tipo == "StatoAggiornamenti") return esito(json::leggi<updater::StatoAggiornamenti>(v), scritto);
  if (tipo == "DictionarySource")
    return esito(json::leggi<dictionaries::DictionarySource>(v), [](const auto& d) { return descrivi(d); });
  if (tipo == "GenericNerEntity")
    return esito(json::leggi<detection::GenericNerEntity>(v), [](const auto& e) { return descrivi(e); });
  if (tipo == "EncryptedPayload")
    return esito(json::leggi<crypto::EncryptedPayload>(v), [](const auto& p) { return descrivi(p); });
#else
  const auto mapping = [](const auto& m) { return pseudonymization::scrivi_json(m).value_or("(non UTF-8)"); };
  if (tipo == "DetectedEntity") return esito(leggi_entity(v), [](const auto& e) { return scrivi_json(e); });
  if (tipo == "DetectedEntities")
    return esito(leggi_entities(v),
                 [](const auto& e) { return scrivi_json(std::span<const DetectedEntity>(e)); });
  if (tipo == "EntityMapping") return esito(pseudonymization::leggi_mapping(v), mapping);
  if (tipo == "CoperturaScansione")
    return esito(copertura::leggi_copertura(v), [](const auto& c) { return copertura::scrivi_json(c); });
  // a_json gives a tree rather than text, so testo does the writing and supplies the marker for
  // bytes that are not UTF-8.
  if (tipo == "Preferenze")
    return esito(storage::preferenze::Preferenze::da_json(v),
                 [](const auto& p) { return testo(p.a_json()); });
  if (tipo == "VoceVocabolario")
    return esito(vocabulary::VoceVocabolario::da_json(v), [](const auto& p) { return testo(p.a_json()); });
  if (tipo == "NuovaVoce")
    return esito(vocabulary::NuovaVoce::da_json(v), [](const auto& p) { return testo(p.a_json()); });
  if (tipo == "Vocabolario")
    return esito(vocabulary::Vocabolario::da_json(v), [](const auto& p) { return testo(p.a_json()); });
  if (tipo == "StoredDocument")
    return esito(storage::leggi_documento(v), [](const auto& d) { return storage::scrivi_json(d); });
  // The reader's list is turned into a span explicitly, which selects the writer for a whole list
  // of documents.
  if (tipo == "StoredDocuments")
    return esito(storage::leggi_documenti(v), [](const auto& d) {
      return storage::scrivi_json(std::span<const storage::StoredDocument>(d));
    });
  if (tipo == "Retention")
    return esito(storage::leggi_retention(v), [](const auto& r) { return storage::scrivi_json(r); });
  if (tipo == "PoliticaRilettura")
    return esito(storage::leggi_politica_rilettura(v),
                 [](const auto& p) { return testo(storage::to_json(p)); });
  if (tipo == "ManifestAggiornamento")
    return esito(updater::ManifestAggiornamento::da_json(v), [](const auto& m) { return descrivi(m); });
  if (tipo == "StatoAggiornamenti")
    return esito(updater::StatoAggiornamenti::da_json(v), [](const auto& s) { return testo(s.a_json()); });
  if (tipo == "DictionarySource")
    return esito(dictionaries::leggi_dictionary_source(v), [](const auto& d) { return descrivi(d); });
  if (tipo == "GenericNerEntity")
    return esito(detection::leggi_entita_ner(v), [](const auto& e) { return descrivi(e); });
  if (tipo == "EncryptedPayload")
    return esito(crypto::leggi_encrypted_payload(v), [](const auto& p) { return descrivi(p); });
#endif
  // Read from the whole text, alike in both trees.
  if (tipo == "ManifestFirmato")
    return esito(updater::ManifestFirmato::leggi(riga),
                 [](const auto& m) { return descrivi(m.manifest) + " " + testo(m.firma); });
  // Although these readers take the text, main has already parsed it as JSON: a text that fails
  // there is answered with "P " and doesn't reach them.
  if (tipo == "PacchettoDizionario")
    return esito(dictionaries::pacchetto::leggi_pacchetto(riga), [](const auto& p) { return descrivi(p); });
  if (tipo == "RispostaNer")
    return esito(detection::leggi_risposta(riga), [](const auto& r) { return descrivi(r); });
  // Described like "EncryptedPayload" but read by the overload that takes text, so giving the same
  // JSON under both names compares the two ways in.
  if (tipo == "EncryptedPayloadTesto")
    return esito(crypto::leggi_encrypted_payload(riga), [](const auto& p) { return descrivi(p); });
  // An unknown name still gives a line, so the output stays in step with the input and the run
  // goes on.
  return "? " + tipo;
}

}  // namespace

int main() {
  std::string riga;
  while (std::getline(std::cin, riga)) {
    // Only the first tab separates, so later ones stay in the JSON. For "Retention\t{}" the tab is
    // at 9: the name is the first 9 characters and the JSON starts at 10. A line without a tab, an
    // empty one included, ends the run with status 2, after the results of the lines before it.
    const std::size_t tab = riga.find('\t');
    if (tab == std::string::npos) return 2;
    const std::string tipo = riga.substr(0, tab);
    // A view into riga, valid until the next getline overwrites it. The view is made before the
    // substr because riga.substr would return a temporary string and leave corpo dangling.
    const std::string_view corpo = std::string_view(riga).substr(tab + 1);
    auto valore = json::analizza(corpo);
    std::string uscita;
    if (!valore) {
      // "P " marks text that isn't JSON, apart from "E ", where the JSON parsed but the record's
      // reader refused it.
      uscita = "P " + valore.error().testo();
    } else {
      uscita = esegui(tipo, *valore, corpo);
    }
    std::cout << uscita << '\n';
  }
  return 0;
}
