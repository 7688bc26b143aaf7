#include "report/csv_writer.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <system_error>

#include "base/plain_bytes.h"
#include "engine/selection.h"
#include "log/log_format.h"
#include "base/numbers.h"
#include "base/short_copy.h"
#include "base/platform.h"
#include "report/text_conversion.h"

namespace kdk {
namespace {

// The rare column stays out of line so the common one needs no large frame.
#if defined(__GNUC__) || defined(__clang__)
#define KDK_CSV_OUT_OF_LINE __attribute__((noinline))
#else
#define KDK_CSV_OUT_OF_LINE
#endif

// A date column longer than this (no date picture makes one) is written
// through the tested path.
constexpr std::size_t kLongestDate = 64;

// What a row knows of a record nobody took notes of.
constexpr BodyCopyNotes kNothingNoted;

// Rows are handed to the file once this much has been collected.
constexpr std::size_t kFlushBytes = 256 * 1024;

}  // namespace

CsvWriter::CsvWriter(std::FILE* file, CsvWriteBehind mode)
    : file_(file),
      ascii_compatible_(platform::narrow_is_ascii_compatible()),
      rows_(new char[kBufferBytes]) {
  converted_.reserve(2048);
  date_.reserve(64);
  if (mode != CsvWriteBehind::kWriterThread) return;
  handed_.reset(new char[kBufferBytes]);
  try {
    thread_ = std::thread([this] { write_behind(); });
    threaded_ = true;
  } catch (const std::system_error&) {
    handed_.reset();  // write on the caller's thread instead
  }
}

CsvWriter::~CsvWriter() {
  finish();
  if (!threaded_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  handed_over_.notify_one();
  thread_.join();
}

void CsvWriter::finish() {
  write_collected();
  wait_until_written();
}

void CsvWriter::write_to_file(const char* bytes, std::size_t size) {
  if (!write_failed_.load() && std::fwrite(bytes, 1, size, file_) != size) write_failed_.store(true);
}

void CsvWriter::write_behind() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    handed_over_.wait(lock, [this] { return handing_ || stop_; });
    if (!handing_) return;
    lock.unlock();
    write_to_file(handed_.get(), handed_count_);
    lock.lock();
    handing_ = false;
    written_.notify_one();
  }
}

void CsvWriter::wait_until_written() {
  if (!threaded_) return;
  std::unique_lock<std::mutex> lock(mutex_);
  written_.wait(lock, [this] { return !handing_; });
}

void CsvWriter::write_collected() {
  if (used_ == 0) return;
  if (!threaded_) {
    write_to_file(rows_.get(), used_);
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    written_.wait(lock, [this] { return !handing_; });
    std::swap(rows_, handed_);
    handed_count_ = used_;
    handing_ = true;
    lock.unlock();
    handed_over_.notify_one();
  }
  used_ = 0;
}

void CsvWriter::append(std::string_view text) {
  if (text.size() > kBufferBytes - used_) {
    write_collected();
    if (text.size() > kBufferBytes) {  // larger than any row: straight to the file
      wait_until_written();
      write_to_file(text.data(), text.size());
      return;
    }
  }
  std::memcpy(rows_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

void CsvWriter::add_column(std::string_view text) {
  if (ascii_compatible_ && is_plain_text(text)) {
    // The separator and the text in one step when they fit, as they nearly
    // always do.
    if (text.size() < kBufferBytes - used_) {
      char* out = rows_.get() + used_;
      const std::size_t separator = columns_++ > 0 ? 1 : 0;
      out[0] = ',';
      std::memcpy(out + separator, text.data(), text.size());
      used_ += separator + text.size();
      return;
    }
    if (columns_++ > 0) put(',');
    append(text);
    return;
  }
  if (columns_++ > 0) put(',');
  add_special_column(text);
}

KDK_CSV_OUT_OF_LINE void CsvWriter::add_special_column(std::string_view text) {
  std::uint8_t classes = byte_classes_of(text);
  if ((classes & kNeedsConversion) != 0 || !ascii_compatible_) {
    converted_.clear();
    convert_column(text, converted_);
    text = converted_;
    classes = byte_classes_of(text);
  }
  if ((classes & kNeedsQuotes) == 0) {
    append(text);
    return;
  }
  put('"');
  for (const char c : text) {
    if (c == '"') put('"');
    put(c);
  }
  put('"');
}

// Digits and a minus sign never need quotes; where ASCII is written as itself
// they go straight into the row, written in place with their separator.
template <typename Integer>
void CsvWriter::add_integer(Integer value) {
  constexpr std::size_t kRoom = 24;
  if (ascii_compatible_ && kBufferBytes - used_ > kRoom) {
    char* out = rows_.get() + used_;
    if (columns_++ > 0) *out++ = ',';
    out = std::to_chars(out, out + kRoom - 1, value).ptr;
    used_ = static_cast<std::size_t>(out - rows_.get());
    return;
  }
  char text[kRoom];
  const auto end = std::to_chars(std::begin(text), std::end(text), value).ptr;
  add_column(std::string_view(text, static_cast<std::size_t>(end - text)));
}

bool CsvWriter::pack_date(const StampParts& stamp, PackedDate& packed) {
  const std::size_t day_length = stamp.day.size();
  if (stamp.month_name.size() != 3 || day_length - 1 > 1 || stamp.year.size() != 4) return false;
  // Byte by byte in registers: three bytes copied into a word on the stack
  // would be read back before the copy reaches it.
  const auto byte = [](std::string_view text, std::size_t i) {
    return std::uint64_t{static_cast<unsigned char>(text[i])};
  };
  // The day's length in its own byte: "1" and "1" followed by a NUL differ.
  packed.month_and_day = byte(stamp.month_name, 0) | byte(stamp.month_name, 1) << 8 |
                         byte(stamp.month_name, 2) << 16 | byte(stamp.day, 0) << 24 |
                         (day_length == 2 ? byte(stamp.day, 1) : 0u) << 32 |
                         std::uint64_t{day_length} << 40;
  std::memcpy(&packed.year, stamp.year.data(), 4);
  return true;
}

const std::string& CsvWriter::date_of(const StampParts& stamp) {
  PackedDate packed;
  const bool packs = pack_date(stamp, packed);
  if (packs && packed_valid_ && packed == packed_date_) return date_;
  const std::string_view tokens[3] = {stamp.month_name, stamp.day, stamp.year};
  if (!packs && date_valid_) {
    std::size_t at = 0;
    bool same = true;
    for (std::size_t i = 0; i < 3 && same; ++i) {
      same = equal_short(tokens[i], std::string_view(date_key_.data() + at, date_key_lengths_[i]));
      at += date_key_lengths_[i];
    }
    if (same) return date_;
  }
  date_.clear();
  platform::append_short_date(to_int32(stamp.year), to_int32(month_number(stamp.month_name)),
                              to_int32(stamp.day), date_);
  date_plain_ = is_plain_text(date_);
  packed_valid_ = packs;
  packed_date_ = packed;
  // Kept for the next rows when the three tokens fit the key.
  date_valid_ = tokens[0].size() + tokens[1].size() + tokens[2].size() <= date_key_.size();
  if (date_valid_) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      std::memcpy(date_key_.data() + at, tokens[i].data(), tokens[i].size());
      date_key_lengths_[i] = tokens[i].size();
      at += tokens[i].size();
    }
  }
  return date_;
}

int CsvWriter::write_csv_row(const UsageRecord& record, int log_version,
                             const RecordTokens* tokens, const BodyCopyNotes* notes) {
  const BodyCopyNotes& copy = notes != nullptr ? *notes : kNothingNoted;
  // The export reads the stamp without leading non-graphic characters; when
  // it starts with a graphic one the selection's split is the same. Read in
  // place: a copy of the parts would wait for the selection's stores.
  const std::string_view stamp_text = record.date_time_stamp;
  KeyParts own_key;
  StampParts own_stamp;
  const KeyParts* found_key = &own_key;
  const StampParts* found_stamp = &own_stamp;
  if (tokens != nullptr && !stamp_text.empty() && is_graphic(stamp_text.front())) {
    found_key = &tokens->key;
    found_stamp = &tokens->stamp;
  } else if (!split_feature_key(record.feature_key, own_key) ||
             !split_stamp(trim_both(stamp_text), own_stamp)) {
    return -2;
  }
  const KeyParts& key = *found_key;
  const StampParts& stamp = *found_stamp;
  const std::string& date = date_of(stamp);
  const std::string_view source = record.source_text;
  // The parser may have learnt that all but the stamp is plain.
  const bool plain_source =
      copy.plain_after_stamp && source.size() >= kStampChars
          ? is_plain_stamp(source.substr(0, kStampChars))
          : is_plain_text(source);
  if (ascii_compatible_ && date_plain_ && date.size() <= kLongestDate && !source.empty() &&
      source.size() <= kMaxReadChars && plain_source) {
    write_plain_row(record, copy, log_version, key, stamp);
  } else {
    const bool details = has_exported_status_details(record.status_code);
    columns_ = 0;
    add_column(key.feature_name);
    add_column(key.version_token.size() == 1 ? std::string_view("-") : key.version_token);
    add_column(stamp.weekday);
    add_column(date);
    add_column(stamp.time);
    add_integer(record.status_code);
    add_integer(record.number_field);
    add_integer(record.duration);
    add_column(record.user_name);
    add_column(record.text_field_a);
    add_column(record.toolkit_version);
    add_integer(record.token_count);
    add_column(record.text_field_b);
    for (const std::int32_t detail :
         {record.status_detail_1, record.status_detail_2, record.status_detail_3}) {
      if (details) {
        add_integer(detail);
      } else {
        add_column("-");
      }
    }
    add_column(record.text_field_c);
    add_integer(record.seed_value);
    if (log_version >= kLogVersion2) add_column(record.extension_field);
    put('\n');
  }
  if (used_ >= kFlushBytes) write_collected();
  return 0;
}

namespace {

// Copies a column into the row; `out` has room to spare.
inline char* copy_column(char* out, std::string_view text) {
  copy_short(out, text.data(), text.size());
  return out + text.size();
}

// A plain row's text column and number column, each with the separator
// after it, written at `out`, which moves on.
inline void put_text(char*& out, std::string_view column) {
  out = copy_column(out, column);
  *out++ = ',';
}
template <typename Integer>
inline void put_number(char*& out, Integer value) {
  out = std::to_chars(out, out + 24, value).ptr;
  *out++ = ',';
}

// The longest row a line can give: its text fields and key are parts of one
// line (each at most a line), the date, nine numbers and the separators.
constexpr std::size_t kLongestPlainRow = 2 * kMaxReadChars + kLongestDate + 9 * 24 + 20;

}  // namespace

void CsvWriter::write_plain_row(const UsageRecord& record, const BodyCopyNotes& copy,
                                int log_version, const KeyParts& key, const StampParts& stamp) {
  static_assert(kBufferBytes - kFlushBytes >= kLongestPlainRow,
                "a row after the last flush must fit into the collected rows");
  char* out = rows_.get() + used_;
  put_text(out, key.feature_name);
  put_text(out, key.version_token.size() == 1 ? std::string_view("-") : key.version_token);
  put_text(out, stamp.weekday);
  put_text(out, date_);
  put_text(out, stamp.time);
  const bool details = has_exported_status_details(record.status_code);
  constexpr std::uint8_t kAllDashed = 7;
  if (!copy.written_run.empty() && copy.dashed_details == (details ? 0 : kAllDashed)) {
    out = copy_as_columns(out, copy.written_run);
    *out++ = ',';
  } else {
    columns_of_run(out, record, details);
  }
  put_number(out, record.seed_value);
  if (log_version >= kLogVersion2) put_text(out, record.extension_field);
  out[-1] = '\n';  // the last separator ends the row
  used_ = static_cast<std::size_t>(out - rows_.get());
}

void CsvWriter::columns_of_run(char*& out, const UsageRecord& record, bool details) {
  put_number(out, record.status_code);
  put_number(out, record.number_field);
  put_number(out, record.duration);
  put_text(out, record.user_name);
  put_text(out, record.text_field_a);
  put_text(out, record.toolkit_version);
  put_number(out, record.token_count);
  put_text(out, record.text_field_b);
  if (details) {
    put_number(out, record.status_detail_1);
    put_number(out, record.status_detail_2);
    put_number(out, record.status_detail_3);
  } else {
    std::memcpy(out, "-,-,-,", 6);
    out += 6;
  }
  put_text(out, record.text_field_c);
}

}  // namespace kdk
