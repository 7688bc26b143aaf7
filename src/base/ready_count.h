// How many parts of a job, in order, one thread has made final, for other
// threads that work on those parts as soon as each is final.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace kdk {

class ReadyCount {
 public:
  // Parts [0, count) are final: what the thread wrote to them before is seen
  // by any thread that then finds the count reached. Never lowers the count.
  void advance_to(std::size_t count) {
    if (count <= count_.load(std::memory_order_relaxed)) return;
    count_.store(count);
    // A waiter counts itself before it looks at the count, and this looks
    // for waiters after the store: one of the two sees the other.
    if (waiting_.load() == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    advanced_.notify_all();
  }

  bool reached(std::size_t count) const {
    return count_.load(std::memory_order_acquire) >= count;
  }

  void wait_for(std::size_t count) {
    if (reached(count)) return;
    std::unique_lock<std::mutex> lock(mutex_);
    waiting_.fetch_add(1);
    advanced_.wait(lock, [&] { return count_.load() >= count; });
    waiting_.fetch_sub(1);
  }

 private:
  std::atomic<std::size_t> count_{0};
  std::atomic<unsigned> waiting_{0};
  std::mutex mutex_;
  std::condition_variable advanced_;
};

}  // namespace kdk
