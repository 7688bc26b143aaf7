#include "base/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace kdk {
namespace {

// Items made on threads come back in order, each once, with no more than
// `ahead` made and not yet used at any time; the plain form gives the same.
TEST(MakeInOrder, ThreadedFormUsesEveryItemInOrderAsThePlainFormDoes) {
  for (const unsigned threads : {0u, 1u, 2u, 4u}) {
    for (const std::size_t ahead : {1u, 2u, 5u}) {
      std::atomic<int> waiting{0};
      std::atomic<int> most_waiting{0};
      std::vector<std::string> used;
      make_in_order(
          200, threads, ahead,
          [&](std::size_t i) {
            const int now = ++waiting;
            int most = most_waiting.load();
            while (now > most && !most_waiting.compare_exchange_weak(most, now)) {
            }
            return std::to_string(i * i);
          },
          [&](std::size_t i, const std::string& text) {
            --waiting;
            EXPECT_EQ(text, std::to_string(i * i));
            used.push_back(text);
          });
      ASSERT_EQ(used.size(), 200u) << threads << " threads";
      for (std::size_t i = 0; i < used.size(); ++i) EXPECT_EQ(used[i], std::to_string(i * i));
      // The item being used counts as made until its use is done.
      EXPECT_LE(most_waiting.load(), static_cast<int>(threads == 0 ? 1 : ahead + 1));
    }
  }
}

TEST(MakeInOrder, NoItemsMakesNothing) {
  bool called = false;
  make_in_order(
      0, 2, 2,
      [&](std::size_t) {
        called = true;
        return 0;
      },
      [&](std::size_t, int) { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace kdk
