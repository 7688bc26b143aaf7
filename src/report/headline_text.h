// The console's first lines, the answer a reader acts on: whether every log
// was read whole and what was passed over, and how many pools got each
// verdict; and the verdict's cell in a pool's row.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "figures/licence_prices.h"
#include "figures/pool_verdict.h"
#include "figures/usage_over_time.h"
#include "report/skipped_file.h"

namespace kdk {

// "Logs: 7, 2019-03-04T08:03:46 to 2019-03-06T08:29:42, 37 records: 2
// findings in 1 log; 1 log cut short (a.log.gz); 2 files skipped (README:
// not a usage log, ...)", or "...: no findings, every log read to its end",
// with its line end.
std::string integrity_line(const std::vector<LogUsage>& logs,
                           const std::vector<SkippedFile>& skipped);

// "Answer at 95 % of use, 95 pools: 12 short, 3 above capacity, 40 with
// spare licences, 20 without a capacity; 318 licences spare in all", each
// kind with pools named; or why there is none. With its line end.
std::string answer_line(const VerdictCounts* counts, std::uint32_t share);

// "Spare licences cost 41,250.00 EUR a year; short pools need 2,500.00 EUR
// a year more (12 pools priced)", per currency, with its line end.
std::string cost_line(const CostTotals& totals);

// An amount with its thousands grouped and two decimals: "41,250.00".
std::string grouped_money(double amount);

// "short -2", "spare +3", "at capacity", ...: the kind, and the licences
// short (-) or spare (+) at the share; "-" without a verdict.
std::string verdict_cell(const std::optional<Verdict>& verdict);

// Why a file was passed over: "not a usage log", "a copy of a.log".
std::string skipped_reason(const SkippedFile& file);

}  // namespace kdk
