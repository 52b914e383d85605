// The asynchronous runtime of the commands that wait for the network: a fixed pool of worker
// threads taking tasks in the order they were handed in.
//
// `esegui` is safe from any thread. Destruction lets the tasks already handed in finish.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace mirvessa::desktop {

class Runtime {
 public:
  static constexpr std::size_t LAVORATORI = 4;

  explicit Runtime(std::size_t lavoratori = LAVORATORI);
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  void esegui(std::function<void()> compito);

 private:
  void lavora();

  std::mutex mutex_;
  std::condition_variable segnale_;
  std::deque<std::function<void()>> coda_;
  bool fine_ = false;
  std::vector<std::thread> lavoratori_;
};

}  // namespace mirvessa::desktop
