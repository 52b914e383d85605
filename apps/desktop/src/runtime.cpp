/*
 * Runs tasks on a fixed set of threads that share one queue. esegui appends under mutex_ and wakes
 * one worker, lavora takes from the front and runs the task outside the lock, and the destructor
 * joins the threads once the queue is drained.
 */
#include "desktop/runtime.h"

#include <utility>

namespace mirvessa::desktop {

Runtime::Runtime(std::size_t lavoratori) {
  lavoratori_.reserve(lavoratori);
  for (std::size_t i = 0; i < lavoratori; ++i) lavoratori_.emplace_back([this] { lavora(); });
}

Runtime::~Runtime() {
  {
    std::lock_guard blocco(mutex_);
    fine_ = true;
  }
  segnale_.notify_all();
  for (std::thread& lavoratore : lavoratori_) lavoratore.join();
}

void Runtime::esegui(std::function<void()> compito) {
  {
    std::lock_guard blocco(mutex_);
    coda_.push_back(std::move(compito));
  }
  segnale_.notify_one();
}

void Runtime::lavora() {
  for (;;) {
    std::function<void()> compito;
    {
      std::unique_lock blocco(mutex_);
      segnale_.wait(blocco, [this] { return fine_ || !coda_.empty(); });
      // The queue is tested, not fine_, so tasks queued before the stop still run.
      if (coda_.empty()) return;
      compito = std::move(coda_.front());
      coda_.pop_front();
    }
    // The tasks are the dispatcher's, which catches every failure of a handler.
    compito();
  }
}

}  // namespace mirvessa::desktop
