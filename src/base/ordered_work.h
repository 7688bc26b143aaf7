// Work items made on several threads and used in order on the calling one:
// a report whose parts take long to work out but must be written in order
// keeps every processor busy without holding all its parts at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kdk {

// Calls make(i) for every i in [0, count), on `threads` threads of its own,
// and use(i, result) for each on the calling thread in order of i. At most
// `ahead` results are made but not yet used at any time. With threads == 0
// (the plain form) each is made and used in turn on the calling thread.
// `make` runs on several threads at once: it must only touch what item i
// owns.
template <typename Make, typename Use>
void make_in_order(std::size_t count, unsigned threads, std::size_t ahead, Make make, Use use) {
  using Result = decltype(make(std::size_t{0}));
  if (threads == 0 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      Result result = make(i);
      use(i, result);
    }
    return;
  }
  if (ahead == 0) ahead = 1;
  std::vector<std::optional<Result>> made(ahead);  // item i waits in made[i % ahead]
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next_to_make = 0;
  std::size_t next_to_use = 0;

  const auto worker = [&] {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      changed.wait(lock,
                   [&] { return next_to_make == count || next_to_make < next_to_use + ahead; });
      if (next_to_make == count) return;
      const std::size_t i = next_to_make++;
      lock.unlock();
      Result result = make(i);
      lock.lock();
      made[i % ahead].emplace(std::move(result));
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) workers.emplace_back(worker);
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<Result> result;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return made[i % ahead].has_value(); });
      result.swap(made[i % ahead]);
      ++next_to_use;
    }
    changed.notify_all();
    use(i, *result);
  }
  for (std::thread& thread : workers) thread.join();
}

}  // namespace kdk
