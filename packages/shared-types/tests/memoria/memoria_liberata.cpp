// Reading a record that holds a secret, then wiping the tree, must leave no copy of the secret
// in memory given back to the allocator. Every operator delete of the process is replaced so
// that, while a check runs, each block is searched just before it is freed.
//
// Its own executable: the replaced global allocator would change every other test. It works
// with AddressSanitizer too: the blocks come from malloc, which ASan still instruments, and
// malloc_usable_size gives the requested size of a live block.
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "shared_types/json.h"

namespace {

// Plain globals: the allocator runs before and after every constructor and destructor.
const char* g_cercato = nullptr;
std::size_t g_lunghezza = 0;
bool g_attivo = false;
int g_copie_trovate = 0;

constexpr std::size_t FINESTRA = 24;  // shortest copy that counts: growth leaves prefixes behind

bool contiene_parte(const unsigned char* blocco, std::size_t dimensione) {
  for (std::size_t da = 0; da + FINESTRA <= g_lunghezza; da += FINESTRA / 2) {
    if (::memmem(blocco, dimensione, g_cercato + da, FINESTRA) != nullptr) return true;
  }
  return false;
}

void esamina(void* blocco) {
  if (!g_attivo || blocco == nullptr) return;
  if (contiene_parte(static_cast<unsigned char*>(blocco), ::malloc_usable_size(blocco))) ++g_copie_trovate;
}

// Counts the freed copies while alive.
class Controllo {
 public:
  explicit Controllo(std::string_view segreto) {
    g_cercato = segreto.data();
    g_lunghezza = segreto.size();
    g_copie_trovate = 0;
    g_attivo = true;
  }
  Controllo(const Controllo&) = delete;  // one check at a time
  Controllo& operator=(const Controllo&) = delete;
  ~Controllo() { g_attivo = false; }
  int copie() const { return g_copie_trovate; }
};

}  // namespace

void* operator new(std::size_t dimensione) {
  if (void* blocco = std::malloc(dimensione == 0 ? 1 : dimensione)) return blocco;
  throw std::bad_alloc();
}
void* operator new[](std::size_t dimensione) {
  return operator new(dimensione);
}
void operator delete(void* blocco) noexcept {
  esamina(blocco);
  std::free(blocco);
}
void operator delete[](void* blocco) noexcept {
  operator delete(blocco);
}
void operator delete(void* blocco, std::size_t) noexcept {
  operator delete(blocco);
}
void operator delete[](void* blocco, std::size_t) noexcept {
  operator delete(blocco);
}

namespace mirvessa::json {
namespace {

TEST(MemoriaLiberata, NessunaCopiaDelSegretoDopoLAzzeramento) {
  // 100 characters, no window of which repeats elsewhere in the record.
  std::string segreto = "sk-";
  for (int i = 0; segreto.size() < 100; ++i) segreto += static_cast<char>('A' + (i * 7) % 26);
  segreto.resize(100);

  struct Caso {
    const char* nome;
    std::string testo;
  };
  const Caso casi[] = {
      {"chiave semplice", R"({"fornitori":[{"nome":"uno","chiave":")" + segreto + R"("}]})"},
      {"con sequenze di escape", R"({"chiave":"\u0041\n)" + segreto + R"(\""})"},
      {"forma ad array", R"([["uno",")" + segreto + R"("],["due","x"]])"},
  };
  for (const Caso& caso : casi) {
    SCOPED_TRACE(caso.nome);
    int copie = 0;
    {
      const Controllo controllo(segreto);
      {
        auto albero = analizza(caso.testo);
        ASSERT_TRUE(albero) << albero.error().testo();
        albero->azzera();
      }
      copie = controllo.copie();
    }
    EXPECT_EQ(copie, 0);
  }

  // The check itself finds a copy that was freed unwiped.
  int copie_senza_azzerare = 0;
  {
    const Controllo controllo(segreto);
    { auto albero = analizza(casi[0].testo); }
    copie_senza_azzerare = controllo.copie();
  }
  EXPECT_GE(copie_senza_azzerare, 1);
}

}  // namespace
}  // namespace mirvessa::json
