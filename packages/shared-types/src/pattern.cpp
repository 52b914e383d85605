#define PCRE2_CODE_UNIT_WIDTH 8
#include "shared_types/pattern.h"

#include <pcre2.h>

#include <algorithm>
#include <atomic>
#include <cctype>

#include <fmt/format.h>

#include "shared_types/errore.h"
#include "shared_types/utf8.h"

namespace mirvessa::pattern {

namespace {

// Limits of one search. The match limit bounds backtracking work, the depth limit the nesting
// of backtracking points, the heap limit (KiB) the memory the interpreter may take for them; the
// JIT stack bounds the compiled matcher the same way.
constexpr std::uint32_t LIMITE_MATCH = 10'000'000;
constexpr std::uint32_t LIMITE_PROFONDITA = 1'000'000;
constexpr std::uint32_t LIMITE_HEAP_KIB = 128 * 1024;
constexpr std::size_t JIT_STACK_INIZIALE = 32 * 1024;
constexpr std::size_t JIT_STACK_MASSIMO = 8 * 1024 * 1024;

std::atomic<std::uint32_t> limite_match{LIMITE_MATCH};
std::atomic<std::uint32_t> limite_profondita{LIMITE_PROFONDITA};

constexpr std::uint32_t OPZIONI = PCRE2_UTF | PCRE2_UCP | PCRE2_DOLLAR_ENDONLY | PCRE2_ALT_CIRCUMFLEX;

struct CodeDeleter {
  void operator()(pcre2_code* p) const { pcre2_code_free(p); }
};
struct CompileContextDeleter {
  void operator()(pcre2_compile_context* p) const { pcre2_compile_context_free(p); }
};
struct MatchContextDeleter {
  void operator()(pcre2_match_context* p) const { pcre2_match_context_free(p); }
};
struct JitStackDeleter {
  void operator()(pcre2_jit_stack* p) const { pcre2_jit_stack_free(p); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* p) const { pcre2_match_data_free(p); }
};

using MatchData = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

using TabellaNomi = std::vector<std::pair<std::string, std::uint32_t>>;

std::string messaggio_pcre2(int codice) {
  PCRE2_UCHAR buffer[256];
  const int lunghezza = pcre2_get_error_message(codice, buffer, sizeof buffer);
  if (lunghezza < 0) return fmt::format("errore PCRE2 {}", codice);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(lunghezza));
}

// A JIT stack must not be shared by two searches running at once, so each thread has its own
// stack and the match context that carries it and the limits.
pcre2_match_context* contesto_del_thread() {
  struct ContestoThread {
    std::unique_ptr<pcre2_jit_stack, JitStackDeleter> stack{
        pcre2_jit_stack_create(JIT_STACK_INIZIALE, JIT_STACK_MASSIMO, nullptr)};
    std::unique_ptr<pcre2_match_context, MatchContextDeleter> contesto{pcre2_match_context_create(nullptr)};
    ContestoThread() {
      if (!stack || !contesto) invariante_violata("memoria esaurita creando il contesto di ricerca");
      pcre2_jit_stack_assign(contesto.get(), nullptr, stack.get());
      pcre2_set_heap_limit(contesto.get(), LIMITE_HEAP_KIB);
    }
  };
  thread_local ContestoThread locale;
  pcre2_set_match_limit(locale.contesto.get(), limite_match.load(std::memory_order_relaxed));
  pcre2_set_depth_limit(locale.contesto.get(), limite_profondita.load(std::memory_order_relaxed));
  return locale.contesto.get();
}

bool limite_superato(int codice) {
  return codice == PCRE2_ERROR_MATCHLIMIT || codice == PCRE2_ERROR_DEPTHLIMIT ||
         codice == PCRE2_ERROR_HEAPLIMIT || codice == PCRE2_ERROR_JIT_STACKLIMIT;
}

}  // namespace

PatternError::PatternError(Tipo tipo, std::string dettaglio)
    : tipo_(tipo), dettaglio_(std::move(dettaglio)) {}

std::string PatternError::testo() const {
  switch (tipo_) {
    case Tipo::LimiteSuperato:
      return "Analisi interrotta: un'espressione di ricerca ha superato il limite di calcolo";
    case Tipo::Interno:
      break;
  }
  return "Analisi interrotta: errore interno della ricerca: " + dettaglio_;
}

Match::Match(std::vector<std::optional<Intervallo>> gruppi, std::shared_ptr<const void> nomi)
    : gruppi_(std::move(gruppi)), nomi_(std::move(nomi)) {}

std::optional<Intervallo> Match::gruppo(std::size_t numero) const {
  if (numero >= gruppi_.size()) return std::nullopt;
  return gruppi_[numero];
}

std::optional<Intervallo> Match::gruppo(std::string_view nome) const {
  if (!nomi_) return std::nullopt;
  const auto& nomi = *static_cast<const TabellaNomi*>(nomi_.get());
  for (const auto& [testo_nome, numero] : nomi) {
    if (testo_nome == nome) return gruppo(numero);
  }
  return std::nullopt;
}

struct Pattern::Impl {
  std::string sorgente;
  std::unique_ptr<pcre2_code, CodeDeleter> codice;
  std::shared_ptr<const TabellaNomi> nomi;

  // One search from `da`; nullopt when nothing matches.
  std::expected<std::optional<Match>, PatternError> cerca(pcre2_match_data* dati, std::string_view testo,
                                                          std::size_t da) const {
    // The engine's entry points validate the text once; checking it again on every search would
    // make a loop of searches quadratic.
    const int esito = pcre2_match(codice.get(), reinterpret_cast<PCRE2_SPTR>(testo.data()), testo.size(), da,
                                  PCRE2_NO_UTF_CHECK, dati, contesto_del_thread());
    if (esito == PCRE2_ERROR_NOMATCH) return std::nullopt;
    if (esito < 0) {
      if (limite_superato(esito)) {
        return std::unexpected(PatternError(PatternError::Tipo::LimiteSuperato, messaggio_pcre2(esito)));
      }
      return std::unexpected(PatternError(PatternError::Tipo::Interno, messaggio_pcre2(esito)));
    }
    const std::uint32_t coppie = pcre2_get_ovector_count(dati);
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(dati);
    std::uint32_t numero_gruppi = 0;
    pcre2_pattern_info(codice.get(), PCRE2_INFO_CAPTURECOUNT, &numero_gruppi);
    std::vector<std::optional<Intervallo>> gruppi(std::min(coppie, numero_gruppi + 1));
    for (std::size_t i = 0; i < gruppi.size(); ++i) {
      if (ovector[2 * i] == PCRE2_UNSET) continue;
      gruppi[i] = Intervallo{ovector[2 * i], ovector[2 * i + 1]};
    }
    // \K can put the start after the end; a match is still a span.
    if (gruppi[0]->inizio > gruppi[0]->fine) gruppi[0]->inizio = gruppi[0]->fine;
    return Match(std::move(gruppi), nomi);
  }

  MatchData nuovi_dati() const {
    MatchData dati(pcre2_match_data_create_from_pattern(codice.get(), nullptr));
    if (!dati) invariante_violata("memoria esaurita creando i dati di una ricerca");
    return dati;
  }
};

std::expected<Pattern, std::string> Pattern::compila(std::string_view sorgente) {
  std::unique_ptr<pcre2_compile_context, CompileContextDeleter> contesto(
      pcre2_compile_context_create(nullptr));
  if (!contesto) return std::unexpected(std::string("memoria esaurita"));
  pcre2_set_newline(contesto.get(), PCRE2_NEWLINE_LF);

  int codice_errore = 0;
  PCRE2_SIZE offset_errore = 0;
  pcre2_code* codice = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(sorgente.data()), sorgente.size(), OPZIONI,
                                     &codice_errore, &offset_errore, contesto.get());
  if (codice == nullptr) {
    return std::unexpected(fmt::format("{} (posizione {})", messaggio_pcre2(codice_errore),
                                       static_cast<std::size_t>(offset_errore)));
  }
  auto impl = std::make_shared<Impl>();
  impl->sorgente = std::string(sorgente);
  impl->codice.reset(codice);
  // Without JIT (a platform that lacks it) the interpreter gives the same matches, only slower.
  pcre2_jit_compile(codice, PCRE2_JIT_COMPLETE);

  std::uint32_t quanti = 0;
  std::uint32_t dimensione_voce = 0;
  PCRE2_SPTR tabella = nullptr;
  pcre2_pattern_info(codice, PCRE2_INFO_NAMECOUNT, &quanti);
  pcre2_pattern_info(codice, PCRE2_INFO_NAMEENTRYSIZE, &dimensione_voce);
  pcre2_pattern_info(codice, PCRE2_INFO_NAMETABLE, &tabella);
  auto nomi = std::make_shared<TabellaNomi>();
  for (std::uint32_t i = 0; i < quanti; ++i) {
    PCRE2_SPTR voce = tabella + static_cast<std::size_t>(i) * dimensione_voce;
    const std::uint32_t numero = (static_cast<std::uint32_t>(voce[0]) << 8) | voce[1];
    nomi->emplace_back(reinterpret_cast<const char*>(voce + 2), numero);
  }
  impl->nomi = std::move(nomi);
  return Pattern(std::move(impl));
}

Pattern Pattern::fisso(std::string_view sorgente) {
  auto compilato = compila(sorgente);
  if (!compilato) {
    invariante_violata(fmt::format("espressione fissa non compilabile: {}: {}", compilato.error(), sorgente));
  }
  return std::move(*compilato);
}

std::expected<std::optional<Match>, PatternError> Pattern::cerca(std::string_view testo,
                                                                 std::size_t da) const {
  if (da > testo.size()) return std::nullopt;
  MatchData dati = impl_->nuovi_dati();
  return impl_->cerca(dati.get(), testo, da);
}

std::expected<bool, PatternError> Pattern::trova(std::string_view testo) const {
  auto trovato = cerca(testo);
  if (!trovato) return std::unexpected(std::move(trovato.error()));
  return trovato->has_value();
}

std::expected<std::vector<Match>, PatternError> Pattern::tutte(std::string_view testo) const {
  std::vector<Match> risultato;
  MatchData dati = impl_->nuovi_dati();
  std::size_t da = 0;
  while (da <= testo.size()) {
    auto trovato = impl_->cerca(dati.get(), testo, da);
    if (!trovato) return std::unexpected(std::move(trovato.error()));
    if (!trovato->has_value()) break;
    Match& m = **trovato;
    if (m.end() > m.start()) {
      da = m.end();
    } else if (m.end() < testo.size()) {
      da = utf8::avanza(testo, m.end());
    } else {
      da = testo.size() + 1;
    }
    risultato.push_back(std::move(m));
  }
  return risultato;
}

const std::string& Pattern::sorgente() const {
  return impl_->sorgente;
}

std::string escape(std::string_view testo) {
  std::string risultato;
  risultato.reserve(testo.size() * 2);
  for (const char c : testo) {
    const bool punteggiatura = c > 0x20 && c < 0x7F && !std::isalnum(static_cast<unsigned char>(c));
    if (punteggiatura) risultato.push_back('\\');
    risultato.push_back(c);
  }
  return risultato;
}

void imposta_limiti_per_test(std::uint32_t match, std::uint32_t profondita) {
  limite_match.store(match == 0 ? LIMITE_MATCH : match, std::memory_order_relaxed);
  limite_profondita.store(profondita == 0 ? LIMITE_PROFONDITA : profondita, std::memory_order_relaxed);
}

}  // namespace mirvessa::pattern
