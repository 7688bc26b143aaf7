#include "report/csv_writer.h"

#include "app/selection.h"
#include "log/log_format.h"
#include "log/numbers.h"
#include "report/platform.h"
#include "report/text_conversion.h"

namespace kdk {

CsvWriter::CsvWriter(std::FILE* file) : file_(file) {
  row_.reserve(8192);
  converted_.reserve(2048);
  date_.reserve(64);
}

void CsvWriter::add_column(std::string_view text) {
  if (columns_++ > 0) row_.push_back(',');
  converted_.clear();
  convert_column(text, converted_);
  if (converted_.find_first_of(",\"\r\n") == std::string::npos) {
    row_.append(converted_);
    return;
  }
  row_.push_back('"');
  for (const char c : converted_) {
    if (c == '"') row_.push_back('"');
    row_.push_back(c);
  }
  row_.push_back('"');
}

void CsvWriter::add_number(long long value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%lld", value);
  add_column(std::string_view(text, static_cast<std::size_t>(n)));
}

void CsvWriter::add_unsigned(unsigned long value) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%lu", value);
  add_column(std::string_view(text, static_cast<std::size_t>(n)));
}

int CsvWriter::write_csv_row(const UsageRecord& record, int log_version) {
  KeyParts key;
  StampParts stamp;
  if (!split_feature_key(record.feature_key, key) ||
      !split_stamp(trim_both(record.date_time_stamp), stamp)) {
    return -2;
  }
  date_.clear();
  platform::append_short_date(to_int32(stamp.year), to_int32(month_number(stamp.month_name)),
                              to_int32(stamp.day), date_);
  const bool details = has_exported_status_details(record.status_code);

  row_.clear();
  columns_ = 0;
  add_column(key.feature_name);
  add_column(key.version_token.size() == 1 ? std::string_view("-") : key.version_token);
  add_column(stamp.weekday);
  add_column(date_);
  add_column(stamp.time);
  add_unsigned(record.status_code);
  add_unsigned(record.number_field);
  add_number(record.duration);
  add_column(record.user_name);
  add_column(record.text_field_a);
  add_column(record.toolkit_version);
  add_unsigned(record.token_count);
  add_column(record.text_field_b);
  for (const std::int32_t detail :
       {record.status_detail_1, record.status_detail_2, record.status_detail_3}) {
    if (details) {
      add_number(detail);
    } else {
      add_column("-");
    }
  }
  add_column(record.text_field_c);
  add_number(record.seed_value);
  if (log_version >= kLogVersion2) add_column(record.extension_field);
  row_.push_back('\n');

  if (!write_failed_ && std::fwrite(row_.data(), 1, row_.size(), file_) != row_.size()) {
    write_failed_ = true;
  }
  return 0;
}

}  // namespace kdk
