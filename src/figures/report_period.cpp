#include "figures/report_period.h"

#include "figures/stamp_time.h"

namespace kdk {

std::optional<ReportPeriod> report_period(const std::vector<LogUsage>& logs) {
  std::optional<std::int64_t> first, last;
  for (const LogUsage& log : logs) {
    if (log.first_stamp && (!first || *log.first_stamp < *first)) first = log.first_stamp;
    if (log.last_stamp && (!last || *log.last_stamp > *last)) last = log.last_stamp;
  }
  if (!first || !last) return std::nullopt;
  return ReportPeriod{*first / kSecondsPerDay * kSecondsPerDay,
                      (*last / kSecondsPerDay + 1) * kSecondsPerDay};
}

std::optional<SizingQuestion> sizing_question(const std::optional<ReportPeriod>& period,
                                              const Capacity& capacity) {
  if (!period) return std::nullopt;
  SizingQuestion question{period->start, period->end, 0};
  if (capacity.kind == Capacity::Kind::kNumber && capacity.number > 0) {
    question.capacity = static_cast<std::uint64_t>(capacity.number);
  }
  return question;
}

}  // namespace kdk
