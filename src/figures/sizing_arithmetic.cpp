// The sizing figures' arithmetic: exact weight x seconds, the average and
// the fewest licences that carry a share of the use.
#include <algorithm>
#include <cmath>
#include <utility>

#include "figures/usage_timeline.h"

namespace kdk {

CoveredTime covered_time(std::vector<TimeStretch> stretches, std::int64_t period_start,
                         std::int64_t period_end) {
  CoveredTime covered;
  covered.period_start = period_start;
  covered.stretches = std::move(stretches);
  covered.seconds_before.reserve(covered.stretches.size());
  for (const TimeStretch& stretch : covered.stretches) {
    covered.seconds_before.push_back(covered.seconds);
    covered.seconds += stretch.seconds();
  }
  // An hour a bucket, or longer for a period of centuries: at most about a
  // million buckets.
  constexpr std::int64_t kMostBuckets = std::int64_t{1} << 20;
  const std::int64_t length = std::max<std::int64_t>(period_end - period_start, 1);
  covered.bucket_seconds = std::max<std::int64_t>(3600, length / kMostBuckets + 1);
  const std::int64_t buckets = (length + covered.bucket_seconds - 1) / covered.bucket_seconds + 1;
  covered.first_in_bucket.resize(static_cast<std::size_t>(buckets));
  std::size_t place = 0;
  for (std::int64_t bucket = 0; bucket < buckets; ++bucket) {
    const std::int64_t first_second = period_start + bucket * covered.bucket_seconds;
    while (place < covered.stretches.size() && covered.stretches[place].end <= first_second) {
      ++place;
    }
    covered.first_in_bucket[static_cast<std::size_t>(bucket)] = static_cast<std::uint32_t>(place);
  }
  return covered;
}

void WeightSeconds::add(std::uint64_t amount) {
  low += amount;
  if (low < amount) ++high;
}

void WeightSeconds::add_product(std::uint64_t weight, std::uint64_t seconds) {
  if ((weight | seconds) >> 32 == 0) {
    add(weight * seconds);
    return;
  }
  constexpr std::uint64_t kLowHalf = 0xffffffffu;
  const std::uint64_t low_low = (weight & kLowHalf) * (seconds & kLowHalf);
  const std::uint64_t high_low = (weight >> 32) * (seconds & kLowHalf);
  const std::uint64_t low_high = (weight & kLowHalf) * (seconds >> 32);
  const std::uint64_t high_high = (weight >> 32) * (seconds >> 32);
  // At most 2 * (2^32 - 1) + (2^32 - 1)^2 = 2^64 - 1: nothing carries out.
  const std::uint64_t middle = (low_low >> 32) + (high_low & kLowHalf) + low_high;
  add((middle << 32) | (low_low & kLowHalf));
  high += high_high + (high_low >> 32) + (middle >> 32);
}

WeightSeconds& WeightSeconds::operator+=(const WeightSeconds& other) {
  add(other.low);
  high += other.high;
  return *this;
}

double WeightSeconds::hours() const {
  // Below 2^64 the high part adds an exact 0: the same double, with no call.
  if (high == 0) return static_cast<double>(low) / 3600.0;
  return (std::ldexp(static_cast<double>(high), 64) + static_cast<double>(low)) / 3600.0;
}

namespace {

std::optional<double> average_over(const WeightSeconds& weight_seconds, std::int64_t seconds) {
  if (seconds <= 0) return std::nullopt;
  return (std::ldexp(static_cast<double>(weight_seconds.high), 64) +
          static_cast<double>(weight_seconds.low)) /
         static_cast<double>(seconds);
}

}  // namespace

std::optional<double> SizingFigures::average_in_use() const {
  return average_over(covered_weight_seconds, covered_seconds);
}

std::optional<double> MonthSizing::average_in_use() const {
  return average_over(covered_weight_seconds, covered_seconds);
}

std::uint64_t licences_for_share(const std::vector<LevelSeconds>& seconds_at_level,
                                 std::uint32_t percent) {
  // 128 bits hold any level x seconds sum times 100 (levels < 2^64, a
  // period's seconds < 2^39, at most 2^25 distinct levels are far beyond
  // need: the products stay below 2^128 / 100 for every log that exists).
  __extension__ using Wide = unsigned __int128;
  Wide total = 0;
  Wide seconds_left = 0;
  for (const LevelSeconds& level : seconds_at_level) {
    total += Wide{level.in_use} * static_cast<std::uint64_t>(level.seconds);
    seconds_left += static_cast<std::uint64_t>(level.seconds);
  }
  if (total == 0) return 0;
  const Wide wanted = total * percent;  // 100 x the share of the use
  // Between two levels min(level, N) x seconds grows by the seconds at the
  // higher levels for each licence more: f(N) = below + N x seconds_left.
  Wide below = 0;
  for (const LevelSeconds& level : seconds_at_level) {
    const Wide reach = 100 * (below + Wide{level.in_use} * seconds_left);
    if (reach >= wanted) {
      const Wide per_licence = 100 * seconds_left;
      const Wide missing = wanted - 100 * below;
      return static_cast<std::uint64_t>((missing + per_licence - 1) / per_licence);
    }
    below += Wide{level.in_use} * static_cast<std::uint64_t>(level.seconds);
    seconds_left -= static_cast<std::uint64_t>(level.seconds);
  }
  return seconds_at_level.back().in_use;
}

}  // namespace kdk
