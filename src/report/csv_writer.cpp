#include "report/csv_writer.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "app/selection.h"
#include "log/log_format.h"
#include "log/numbers.h"
#include "report/platform.h"
#include "report/text_conversion.h"

namespace kdk {
namespace {

// What a byte asks of its column: quotes (",", a double quote, CR, LF), or a
// conversion to the narrow character set (every byte from 0x80 up).
constexpr std::uint8_t kNeedsQuotes = 1;
constexpr std::uint8_t kNeedsConversion = 2;
constexpr std::array<std::uint8_t, 256> make_byte_classes() {
  std::array<std::uint8_t, 256> classes{};
  for (const unsigned char c : {',', '"', '\r', '\n'}) classes[c] = kNeedsQuotes;
  for (unsigned b = 0x80; b < 256; ++b) classes[b] = kNeedsConversion;
  return classes;
}
constexpr std::array<std::uint8_t, 256> kByteClasses = make_byte_classes();

std::uint8_t classes_of(std::string_view text) {
  std::uint8_t classes = 0;
  for (const char c : text) classes |= kByteClasses[static_cast<unsigned char>(c)];
  return classes;
}

// True when the text is plain ASCII without a byte that needs quotes: the
// common column, tested eight bytes at a time.
bool is_plain_column(std::string_view text) {
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const auto has_byte = [](std::uint64_t word, unsigned char c) {
      const std::uint64_t x = word ^ (kOnes * c);
      return ((x - kOnes) & ~x & kHighs) != 0;
    };
    for (; i + 8 <= text.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if ((word & kHighs) != 0 || has_byte(word, ',') || has_byte(word, '"') ||
          has_byte(word, '\r') || has_byte(word, '\n')) {
        return false;
      }
    }
  }
  return classes_of(text.substr(i)) == 0;
}

// The rare column stays out of line so the common one needs no large frame.
#if defined(__GNUC__) || defined(__clang__)
#define KDK_CSV_OUT_OF_LINE __attribute__((noinline))
#else
#define KDK_CSV_OUT_OF_LINE
#endif

// Rows are handed to the file once this much has been collected.
constexpr std::size_t kFlushBytes = 64 * 1024;

}  // namespace

CsvWriter::CsvWriter(std::FILE* file)
    : file_(file),
      ascii_compatible_(platform::narrow_is_ascii_compatible()),
      rows_(new char[kBufferBytes]) {
  converted_.reserve(2048);
  date_.reserve(64);
}

CsvWriter::~CsvWriter() { finish(); }

void CsvWriter::finish() { write_collected(); }

void CsvWriter::write_collected() {
  if (!write_failed_ && used_ > 0 && std::fwrite(rows_.get(), 1, used_, file_) != used_) {
    write_failed_ = true;
  }
  used_ = 0;
}

void CsvWriter::append(std::string_view text) {
  if (text.size() > kBufferBytes - used_) {
    write_collected();
    if (text.size() > kBufferBytes) {  // larger than any row: straight to the file
      if (!write_failed_ && std::fwrite(text.data(), 1, text.size(), file_) != text.size()) {
        write_failed_ = true;
      }
      return;
    }
  }
  std::memcpy(rows_.get() + used_, text.data(), text.size());
  used_ += text.size();
}

void CsvWriter::add_column(std::string_view text) {
  if (ascii_compatible_ && is_plain_column(text)) {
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
  std::uint8_t classes = classes_of(text);
  if ((classes & kNeedsConversion) != 0 || !ascii_compatible_) {
    converted_.clear();
    convert_column(text, converted_);
    text = converted_;
    classes = classes_of(text);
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

// The locale's date of the values as read; records come in date order, so
// the last date is kept and formatted again only when it changes.
void CsvWriter::append_date(std::int32_t year, std::int32_t month, std::int32_t day) {
  if (!date_valid_ || date_key_[0] != year || date_key_[1] != month || date_key_[2] != day) {
    date_.clear();
    platform::append_short_date(year, month, day, date_);
    date_key_[0] = year;
    date_key_[1] = month;
    date_key_[2] = day;
    date_valid_ = true;
  }
  add_column(date_);
}

int CsvWriter::write_csv_row(const UsageRecord& record, int log_version) {
  KeyParts key;
  StampParts stamp;
  if (!split_feature_key(record.feature_key, key) ||
      !split_stamp(trim_both(record.date_time_stamp), stamp)) {
    return -2;
  }
  const bool details = has_exported_status_details(record.status_code);

  columns_ = 0;
  add_column(key.feature_name);
  add_column(key.version_token.size() == 1 ? std::string_view("-") : key.version_token);
  add_column(stamp.weekday);
  append_date(to_int32(stamp.year), to_int32(month_number(stamp.month_name)),
              to_int32(stamp.day));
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
  if (used_ >= kFlushBytes) write_collected();
  return 0;
}

}  // namespace kdk
