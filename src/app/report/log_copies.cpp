#include "app/report/log_copies.h"

namespace kdk {
namespace {

// Whether `copy` may be a copy of `original`, named after it when `later`.
bool begins(const LogText& copy, const LogText& original, bool later) {
  if (copy.length == 0 || copy.length > original.length) return false;
  if (copy.length == original.length && !later) return false;
  return original.start.substr(0, copy.start.size()) == copy.start;
}

}  // namespace

std::vector<std::optional<std::size_t>> find_log_copies(const std::vector<LogText>& logs) {
  std::vector<std::optional<std::size_t>> copy_of(logs.size());
  for (std::size_t i = 0; i < logs.size(); ++i) {
    for (std::size_t j = 0; j < logs.size(); ++j) {
      if (j == i || !begins(logs[i], logs[j], i > j)) continue;
      // The longest it begins is no copy itself (a longer one would begin
      // with the same bytes).
      if (!copy_of[i] || logs[j].length > logs[*copy_of[i]].length) copy_of[i] = j;
    }
  }
  return copy_of;
}

}  // namespace kdk
