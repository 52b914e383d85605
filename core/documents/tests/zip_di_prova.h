// Test packages: ZIP archives written in memory with libzip, archives written byte by byte where a
// test needs a directory that lies, small DOCX packages, and files on disk for `load`.
#pragma once

#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace mirvessa::documents::prova {

using Voci = std::vector<std::pair<std::string, std::string>>;

// The archive of these entries, in this order, deflated.
inline std::string zip_con(const Voci& voci) {
  zip_error_t errore;
  zip_error_init(&errore);
  zip_source_t* sorgente = zip_source_buffer_create(nullptr, 0, 0, &errore);
  if (sorgente == nullptr) std::abort();
  zip_source_keep(sorgente);
  zip_t* archivio = zip_open_from_source(sorgente, ZIP_TRUNCATE, &errore);
  if (archivio == nullptr) std::abort();
  for (const auto& [nome, dati] : voci) {
    zip_source_t* dati_voce = zip_source_buffer(archivio, dati.data(), dati.size(), 0);
    const zip_int64_t indice = zip_file_add(archivio, nome.c_str(), dati_voce, ZIP_FL_ENC_UTF_8);
    if (indice < 0) std::abort();
    zip_set_file_compression(archivio, static_cast<zip_uint64_t>(indice),
                             dati.empty() ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 1);
  }
  if (zip_close(archivio) != 0) std::abort();
  std::string risultato;
  zip_stat_t stato;
  zip_stat_init(&stato);
  if (zip_source_open(sorgente) != 0 || zip_source_stat(sorgente, &stato) != 0) std::abort();
  risultato.resize(stato.size);
  if (zip_source_read(sorgente, risultato.data(), stato.size) != static_cast<zip_int64_t>(stato.size)) {
    std::abort();
  }
  zip_source_close(sorgente);
  zip_source_free(sorgente);
  zip_error_fini(&errore);
  return risultato;
}

// One entry of an archive written by hand: its stored bytes, the method and the sizes and CRC that
// its headers declare, true or not.
struct VoceGrezza {
  std::string nome;
  std::string dati;
  std::uint16_t metodo = 0;  // 0 stored, 8 deflated
  std::uint32_t crc = 0;
  std::uint32_t dichiarata = 0;
};

inline void scrivi_16(std::string& out, std::uint32_t valore) {
  out += static_cast<char>(valore & 0xFF);
  out += static_cast<char>((valore >> 8) & 0xFF);
}
inline void scrivi_32(std::string& out, std::uint32_t valore) {
  scrivi_16(out, valore & 0xFFFF);
  scrivi_16(out, valore >> 16);
}

inline std::string zip_a_mano(const std::vector<VoceGrezza>& voci) {
  std::string out;
  std::string directory;
  for (const VoceGrezza& voce : voci) {
    const auto posizione = static_cast<std::uint32_t>(out.size());
    const auto intestazione = [&](std::string& dove, bool centrale) {
      scrivi_32(dove, centrale ? 0x02014b50 : 0x04034b50);
      if (centrale) scrivi_16(dove, 20);
      scrivi_16(dove, 20);
      scrivi_16(dove, 0);
      scrivi_16(dove, voce.metodo);
      scrivi_16(dove, 0);
      scrivi_16(dove, 0x21);
      scrivi_32(dove, voce.crc);
      scrivi_32(dove, static_cast<std::uint32_t>(voce.dati.size()));
      scrivi_32(dove, voce.dichiarata);
      scrivi_16(dove, static_cast<std::uint32_t>(voce.nome.size()));
      scrivi_16(dove, 0);
      if (centrale) {
        scrivi_16(dove, 0);
        scrivi_16(dove, 0);
        scrivi_16(dove, 0);
        scrivi_32(dove, 0);
        scrivi_32(dove, posizione);
      }
      dove += voce.nome;
    };
    intestazione(out, false);
    out += voce.dati;
    intestazione(directory, true);
  }
  const auto inizio_directory = static_cast<std::uint32_t>(out.size());
  out += directory;
  scrivi_32(out, 0x06054b50);
  scrivi_16(out, 0);
  scrivi_16(out, 0);
  scrivi_16(out, static_cast<std::uint32_t>(voci.size()));
  scrivi_16(out, static_cast<std::uint32_t>(voci.size()));
  scrivi_32(out, static_cast<std::uint32_t>(directory.size()));
  scrivi_32(out, inizio_directory);
  scrivi_16(out, 0);
  return out;
}

inline std::uint32_t crc_di(std::string_view dati) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(dati.data()), static_cast<uInt>(dati.size())));
}

// The entry of these bytes, deflated by zlib (much quicker than the archive writer for large parts).
inline VoceGrezza deflata(std::string nome, std::string_view dati) {
  z_stream flusso{};
  if (deflateInit2(&flusso, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string compressi(deflateBound(&flusso, static_cast<uLong>(dati.size())), '\0');
  flusso.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(dati.data()));
  flusso.avail_in = static_cast<uInt>(dati.size());
  flusso.next_out = reinterpret_cast<Bytef*>(compressi.data());
  flusso.avail_out = static_cast<uInt>(compressi.size());
  if (deflate(&flusso, Z_FINISH) != Z_STREAM_END) std::abort();
  compressi.resize(flusso.total_out);
  deflateEnd(&flusso);
  return {std::move(nome), std::move(compressi), 8, crc_di(dati), static_cast<std::uint32_t>(dati.size())};
}

// A raw deflate stream that inflates to `mebibyte` MiB of zero bytes. Blocks ended by a sync flush
// are byte-aligned and refer only to earlier zeros, so one compressed MiB can be repeated.
inline std::string deflate_di_zeri(std::size_t mebibyte) {
  const std::string zeri(1 << 20, '\0');
  z_stream flusso{};
  if (deflateInit2(&flusso, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  std::string blocco(zeri.size(), '\0');
  flusso.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeri.data()));
  flusso.avail_in = static_cast<uInt>(zeri.size());
  flusso.next_out = reinterpret_cast<Bytef*>(blocco.data());
  flusso.avail_out = static_cast<uInt>(blocco.size());
  if (deflate(&flusso, Z_SYNC_FLUSH) != Z_OK || flusso.avail_in != 0) std::abort();
  blocco.resize(blocco.size() - flusso.avail_out);
  deflateEnd(&flusso);
  std::string risultato;
  risultato.reserve(blocco.size() * mebibyte + 2);
  for (std::size_t i = 0; i < mebibyte; ++i) risultato += blocco;
  risultato += std::string("\x03\x00", 2);  // final empty fixed-Huffman block
  return risultato;
}

inline constexpr std::string_view NS_W =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
inline constexpr std::string_view TIPO_REL =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

inline std::string relazioni(const std::vector<std::pair<std::string, std::string>>& tipo_e_destinazione) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
  int numero = 1;
  for (const auto& [tipo, destinazione] : tipo_e_destinazione) {
    xml += "<Relationship Id=\"rId" + std::to_string(numero++) + "\" Type=\"" + std::string(TIPO_REL) + tipo +
           "\" Target=\"" + destinazione + "\"/>";
  }
  return xml + "</Relationships>";
}

// A paragraph of runs, each a text element.
inline std::string paragrafo(const std::vector<std::string>& runs) {
  std::string xml = "<w:p>";
  for (const std::string& run : runs) xml += "<w:r><w:t xml:space=\"preserve\">" + run + "</w:t></w:r>";
  return xml + "</w:p>";
}

inline std::string parte_w(std::string_view radice, std::string_view contenuto) {
  return "<w:" + std::string(radice) + " " + std::string(NS_W) + ">" + std::string(contenuto) +
         "</w:" + std::string(radice) + ">";
}

// The entries of a DOCX whose body holds `corpo`, followed by `altre`.
inline Voci voci_docx(std::string_view corpo, const Voci& altre = {}) {
  Voci voci = {
      {"_rels/.rels", relazioni({{"officeDocument", "word/document.xml"}})},
      {"word/document.xml", parte_w("document", "<w:body>" + std::string(corpo) + "</w:body>")},
  };
  voci.insert(voci.end(), altre.begin(), altre.end());
  return voci;
}

inline std::string docx(std::string_view corpo, const Voci& altre = {}) {
  return zip_con(voci_docx(corpo, altre));
}

// A file in the test's temporary directory, removed at the end of the test.
class FileDiProva {
 public:
  FileDiProva(std::string_view nome, std::string_view contenuto) {
    static int numero = 0;
    cartella_ = std::filesystem::path(::testing::TempDir()) /
                ("mirvessa-documenti-" + std::to_string(::getpid()) + "-" + std::to_string(numero++));
    std::filesystem::create_directories(cartella_);
    percorso_ = cartella_ / std::string(nome);
    std::ofstream(percorso_, std::ios::binary) << contenuto;
  }
  // Owns the directory: a copy would remove it twice.
  FileDiProva(const FileDiProva&) = delete;
  FileDiProva& operator=(const FileDiProva&) = delete;
  ~FileDiProva() {
    std::error_code ignorato;
    std::filesystem::remove_all(cartella_, ignorato);
  }
  const std::filesystem::path& percorso() const { return percorso_; }

 private:
  std::filesystem::path cartella_;
  std::filesystem::path percorso_;
};

}  // namespace mirvessa::documents::prova
