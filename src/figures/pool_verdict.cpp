/*
 * Judges from a pool's sizing figures whether its licences suffice, names that judgement and
 * tallies the judgements over many pools.
 */
#include "figures/pool_verdict.h"

namespace kdk {

std::string_view verdict_name(VerdictKind kind) {
  switch (kind) {
    case VerdictKind::kShort:
      return "short";
    case VerdictKind::kAboveCapacity:
      return "above_capacity";
    case VerdictKind::kAtCapacity:
      return "at_capacity";
    case VerdictKind::kUnused:
      return "unused";
    case VerdictKind::kNoCapacity:
      return "no_capacity";
    // Breaking out here instead of using a default lets the final return serve this kind and end
    // every path.
    case VerdictKind::kSpare:
      break;
  }
  return "spare";
}

std::optional<Verdict> verdict_of(const TimelineFigures& figures, const Capacity& capacity) {
  // Without sizing figures there is nothing to judge, so no verdict is given.
  if (!figures.sizing) return std::nullopt;
  const SizingFigures& sizing = *figures.sizing;
  Verdict verdict;
  verdict.licences_needed = sizing.licences_needed;
  const bool has_capacity = capacity.kind == Capacity::Kind::kNumber && capacity.number > 0;
  if (has_capacity) {
    const auto owned = static_cast<std::uint64_t>(capacity.number);
    // Comparing first keeps the unsigned subtraction from wrapping. Owning 10 and needing 7 leaves
    // 3 spare; when both are equal, neither field is set.
    if (owned > verdict.licences_needed) verdict.spare = owned - verdict.licences_needed;
    if (verdict.licences_needed > owned) verdict.short_by = verdict.licences_needed - owned;
    verdict.seconds_above_capacity = sizing.seconds_above_capacity.value_or(0);
  }
  // The first condition that holds decides, so denials at capacity outrank time spent above it.
  // The kind does not depend on short_by, which can be set under another kind.
  if (sizing.denials_at_capacity.value_or(0) > 0) {
    verdict.kind = VerdictKind::kShort;
  } else if (verdict.seconds_above_capacity.value_or(0) > 0) {
    verdict.kind = VerdictKind::kAboveCapacity;
  } else if (sizing.seconds_at_capacity.value_or(0) > 0) {
    verdict.kind = VerdictKind::kAtCapacity;
  } else if (sizing.levels.empty()) {
    verdict.kind = VerdictKind::kUnused;
  } else if (!has_capacity) {
    verdict.kind = VerdictKind::kNoCapacity;
  } else {
    verdict.kind = VerdictKind::kSpare;
  }
  return verdict;
}

void VerdictCounts::add(const Verdict& verdict) {
  // The kind's numeric value is the index of its counter.
  ++pools[static_cast<std::size_t>(verdict.kind)];
  spare_licences += verdict.spare.value_or(0);
}

std::uint64_t VerdictCounts::total() const {
  std::uint64_t sum = 0;
  for (const std::uint64_t count : pools) sum += count;
  return sum;
}

}  // namespace kdk
