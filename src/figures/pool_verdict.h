// The answer for one licence pool (or key): does it own the right number of
// licences over the report period, and how many does it need.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "figures/usage_over_time.h"
#include "figures/usage_timeline.h"

namespace kdk {

// In order of precedence: a pool gets the first kind that holds.
enum class VerdictKind : std::uint8_t {
  kShort,          // denials at capacity: users turned away while every licence was taken
  kAboveCapacity,  // more in use than the capacity at some second
  kAtCapacity,     // every licence taken at times, nobody turned away
  kUnused,         // no licence in use in the period
  kNoCapacity,     // no capacity to hold the use against (none, 0 or infinite)
  kSpare,          // never full
};
inline constexpr std::size_t kVerdictKindCount = 6;
inline constexpr std::array<VerdictKind, kVerdictKindCount> kVerdictKinds = {
    VerdictKind::kShort,  VerdictKind::kAboveCapacity, VerdictKind::kAtCapacity,
    VerdictKind::kUnused, VerdictKind::kNoCapacity,    VerdictKind::kSpare};

// "short", "above_capacity", ...: the names the reports use.
std::string_view verdict_name(VerdictKind kind);

struct Verdict {
  VerdictKind kind = VerdictKind::kUnused;
  // The fewest licences that carry the planning share of the use.
  std::uint64_t licences_needed = 0;
  // With a capacity above 0 only: the capacity less the licences needed
  // where that is above 0, or the licences needed less the capacity where
  // that is; never both. A pool turned away at its peaks may show a spare:
  // the share leaves the peaks out.
  std::optional<std::uint64_t> spare;
  std::optional<std::uint64_t> short_by;
  // With a capacity above 0 only.
  std::optional<std::int64_t> seconds_above_capacity;

  bool operator==(const Verdict&) const = default;
};

// The verdict on figures worked out with a SizingQuestion for `capacity`;
// nullopt when they hold no sizing figures (no report period).
std::optional<Verdict> verdict_of(const TimelineFigures& figures, const Capacity& capacity);

// How many pools got each kind, and their spare licences in total.
struct VerdictCounts {
  std::array<std::uint64_t, kVerdictKindCount> pools{};
  std::uint64_t spare_licences = 0;

  void add(const Verdict& verdict);
  std::uint64_t of(VerdictKind kind) const { return pools[static_cast<std::size_t>(kind)]; }
  std::uint64_t total() const;
};

}  // namespace kdk
