/*
 * Formats per-feature licence figures as a fixed-width text table. The header goes out on its own,
 * before there are rows; the rows are printed later from a filled StatisticsTable, one entry at a
 * time. Each entry's heading is cut out of its key, while the numbers come from its counters
 * through row_figures, which writes nothing itself. Only matching spacing lines the header up with
 * the rows' format strings, so change them together.
 */
#include "report/summary.h"

#include <string_view>

#include "base/numbers.h"
#include "log/tokens.h"

namespace kdk {
namespace {

constexpr const char* kSeparator =
    "----------------------------------------------------------------------------------------\n";

}  // namespace

void print_summary_header(Output& out) {
  out.write("                      Application Usage Summary \n");
  out.write("                      ------------------------- \n\n");
  out.write(kSeparator);
  out.write(" %age      %age    Total    %age     %age       Min.App.   Avg.App.  Max.App.   Total\n");
  out.write(" Denied   Issued   Tokens   Queued   QRequest   duration  duration  duration   capacity\n");
  out.write("                   Issued   Granted              (mins)    (mins)    (mins)   issued\n");
  out.write(kSeparator);
}

RowFigures row_figures(const FeatureEntry& e) {
  // Zeroed first, so a percentage or average whose divisor is 0 stays 0 and prints as 0.00.
  RowFigures f{};
  const std::uint32_t total = e.issued_count + e.denied1_count + e.queued_count + e.denied4_count;
  // The queue counts enter their two figures as signed values.
  const auto queued = static_cast<std::int32_t>(e.queued_count);
  const auto granted = static_cast<std::int32_t>(e.queue_granted_count);
  if (total != 0) {
    const std::uint32_t denied = e.denied1_count + e.denied4_count;
    // With 6 issued, 1 and 1 denied and 2 queued, total is 10 and the three shares are 20, 60 and
    // 20. If 1 of the 2 queued was granted, queue_granted_percent is 50: its divisor is the queued
    // count, not the total.
    f.denied_percent = static_cast<double>(denied) * 100 / total;
    f.issued_percent = static_cast<double>(e.issued_count) * 100 / total;
    f.queued_percent = static_cast<double>(queued) * 100 / total;
    if (e.queued_count != 0) f.queue_granted_percent = static_cast<double>(granted) * 100 / queued;
  }
  if (e.duration_count != 0) {
    f.min_minutes = static_cast<double>(e.duration_min) / 60;
    // The average is worked out in single precision, as the report always has.
    const float sum = static_cast<float>(e.duration_sum);
    const float count = static_cast<float>(static_cast<std::int32_t>(e.duration_count));
    // A sum of 5400 seconds over 3 gives 30 minutes. Working in double could change the last
    // printed digit for large sums.
    f.avg_minutes = static_cast<double>(sum / count / 60.0f);
  }
  f.max_minutes = static_cast<double>(e.duration_max) / 60;
  return f;
}

void print_summary_rows(Output& out, const StatisticsTable& table) {
  for (std::size_t i = 0; i < table.count(); ++i) {
    const FeatureEntry& e = table.entry(i);
    // The whole key is split, so a long feature name never cuts its version.
    Tokenizer tokens(e.key());
    std::string_view name, version_token, capacity_text;
    // A key without both tokens ends the whole printout: no later rows and no closing separator
    // follow.
    if (!tokens.next(name) || !tokens.next(version_token)) return;
    // The second call overwrites what the first stored, so the capacity is the key's fourth token
    // and the third is skipped.
    if (e.capacity_flag != 0 && (!tokens.next(capacity_text) || !tokens.next(capacity_text))) {
      return;
    }
    // Drops the token's first character: "v2.0" prints as 2.0, and a one-character token as a
    // blank.
    const std::string_view version = version_token.size() == 1 ? std::string_view(" ")
                                                               : version_token.substr(1);
    const int name_len = static_cast<int>(name.size());
    const int version_len = static_cast<int>(version.size());
    if (e.capacity_flag == 0) {
      out.print(" [For Feature Name: %.*s, Version: %.*s]\n\n", name_len, name.data(), version_len,
                version.data());
    } else {
      const std::string_view capacity =
          to_int32(capacity_text) == -1 ? std::string_view(" Infinite") : capacity_text;
      out.print(" [For Feature Name: %.*s, Version: %.*s, Capacity: %.*s ]\n\n", name_len,
                name.data(), version_len, version.data(), static_cast<int>(capacity.size()),
                capacity.data());
    }

    const RowFigures f = row_figures(e);
    const unsigned long tokens_issued = e.tokens_issued;
    if (e.capacity_flag == 0) {
      out.print("%6.2lf    %6.2lf %6lu    %6.2lf    %6.2lf   %7.2f   %7.2f     %7.2f    - \n\n",
                f.denied_percent, f.issued_percent, tokens_issued, f.queued_percent,
                f.queue_granted_percent, f.min_minutes, f.avg_minutes, f.max_minutes);
    } else if (e.capacity_issued == 4294967295u) {
      // 4294967295 is -1 in 32 unsigned bits, matching the -1 that the heading shows as Infinite.
      out.print("%6.2lf    %6.2lf %6lu    %6.2lf    %6.2lf    %7.2f   %7.2f     %7.2f    %s \n\n",
                f.denied_percent, f.issued_percent, tokens_issued, f.queued_percent,
                f.queue_granted_percent, f.min_minutes, f.avg_minutes, f.max_minutes, " Infinite");
    } else {
      out.print("%6.2lf    %6.2lf %6lu    %6.2lf    %6.2lf    %7.2f   %7.2f     %7.2f    %lu \n\n",
                f.denied_percent, f.issued_percent, tokens_issued, f.queued_percent,
                f.queue_granted_percent, f.min_minutes, f.avg_minutes, f.max_minutes,
                static_cast<unsigned long>(e.capacity_issued));
    }
  }
  out.write("\n");
  out.write(kSeparator);
  out.write("\n");
  if (table.count() == 0) out.write(" *** Matching records not found. *** \n\n");
}

}  // namespace kdk
