#include "report/csv_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "log/log_format.h"
#include "log/record_parser.h"
#include "log/tokens.h"
#include "base/platform.h"
#include "report/text_conversion.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace kdk {
namespace {

// Switches LC_ALL for one test and puts the previous locale back.
class LocaleGuard {
 public:
  explicit LocaleGuard(const char* name) : saved_(std::setlocale(LC_ALL, nullptr)) {
    ok_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~LocaleGuard() { std::setlocale(LC_ALL, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

// A status-0 record of a session, with a seed value, as the parser fills it.
UsageRecord base_record() {
  UsageRecord r;
  r.date_time_stamp = "Thu Feb 14 09:30:00 2019";
  r.seed_value = 1550136600;
  r.feature_key = "solverx v2.1";
  r.status_code = 0;
  r.number_field = 1;
  r.duration = 0;
  r.user_name = "alice";
  r.text_field_a = "ws17";
  r.toolkit_version = "9.5.0.0001";
  r.token_count = 1;
  r.text_field_b = "ttyA";
  r.text_field_c = "grpA";
  r.extension_field = "ext";
  return r;
}

const std::string kBaseRow =
    "solverx,v2.1,Thu,02/14/2019,09:30:00,0,1,0,alice,ws17,9.5.0.0001,1,ttyA,-,-,-,grpA,1550136600"
    "\n";

struct Written {
  std::vector<int> results;
  std::string text;
};

// Writes the rows through one writer into a scratch file and reads it back;
// with `sources`, each row is written as the scan writes it (the record's
// source text, the key and stamp split by the selection), else from the
// fields alone.
Written write_rows(const std::vector<UsageRecord>& records, int log_version,
                   bool sources = false, CsvWriteBehind mode = CsvWriteBehind::kNone,
                   const std::vector<BodyCopyNotes>* notes = nullptr) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  Written written;
  if (file == nullptr) return written;
  {
    CsvWriter writer(file, mode);
    const SelectionList all;
    const DateWindow options;
    for (std::size_t i = 0; i < records.size(); ++i) {
      UsageRecord r = records[i];
      RecordTokens tokens;
      const bool split = select_record(r, all, options, tokens) != Selection::kPassedOver;
      if (!sources) r.source_text = {};
      const BodyCopyNotes* noted = sources && notes != nullptr ? &(*notes)[i] : nullptr;
      written.results.push_back(
          writer.write_csv_row(r, log_version, sources && split ? &tokens : nullptr, noted));
    }
    EXPECT_FALSE(writer.write_failed());
  }
  std::fflush(file);
  std::rewind(file);
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) written.text.append(buffer, n);
  std::fclose(file);
  return written;
}

std::string row_of(const UsageRecord& r, int log_version = 1) {
  const Written w = write_rows({r}, log_version);
  EXPECT_EQ(w.results, std::vector<int>{0});
  return w.text;
}

TEST(CsvWriter, ColumnsPerLogVersion) {
  LocaleGuard c_locale("C");
  EXPECT_EQ(row_of(base_record(), 0), kBaseRow);
  EXPECT_EQ(row_of(base_record(), 1), kBaseRow);
  EXPECT_EQ(row_of(base_record(), 2), kBaseRow.substr(0, kBaseRow.size() - 1) + ",ext\n");
  UsageRecord no_extension = base_record();
  no_extension.extension_field = "";
  EXPECT_EQ(row_of(no_extension, 2), kBaseRow.substr(0, kBaseRow.size() - 1) + ",\n");
}

TEST(CsvWriter, RowsFollowEachOther) {
  LocaleGuard c_locale("C");
  const Written w = write_rows({base_record(), base_record()}, 1);
  EXPECT_EQ(w.text, kBaseRow + kBaseRow);
}

TEST(CsvWriter, FinishedRowsAreInTheFileBeforeItIsClosed) {
  // By the time finish() returns every row of the tool's CSV file has been
  // handed to the system, in both modes: closing the file adds nothing.
  LocaleGuard c_locale("C");
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("kdk_csv_writer_test_" + std::to_string(::getpid()) + ".csv");
  constexpr std::size_t kRows = 3000;  // more than one block of rows
  for (const CsvWriteBehind mode : {CsvWriteBehind::kNone, CsvWriteBehind::kWriterThread}) {
    std::FILE* file = platform::create_csv(path.string());
    ASSERT_NE(file, nullptr);
    std::uintmax_t finished_size = 0;
    {
      CsvWriter writer(file, mode);
      for (std::size_t i = 0; i < kRows; ++i) writer.write_csv_row(base_record(), 1);
      writer.finish();
      finished_size = std::filesystem::file_size(path);
    }
    std::fclose(file);
    EXPECT_GE(finished_size, kRows * kBaseRow.size());
    EXPECT_EQ(finished_size, std::filesystem::file_size(path));
  }
  std::filesystem::remove(path);
}

TEST(CsvWriter, RowsAcrossBlockBoundariesMatchRowsWrittenAlone) {
  // Rows of every length, some with quoted columns of up to 500 bytes, so
  // that separators, quotes and whole columns land on the edge of the block
  // the writer collects before it writes.
  LocaleGuard c_locale("C");
  std::vector<UsageRecord> records;
  std::vector<std::string> user_names;
  user_names.reserve(3000);
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    std::string name(static_cast<std::size_t>(1 + (i * 37) % 500), 'a' + static_cast<char>(i % 26));
    if (i % 3 == 0) name[name.size() / 2] = '"';
    user_names.push_back(name);
  }
  for (const std::string& name : user_names) {
    UsageRecord r = base_record();
    r.user_name = name;
    records.push_back(r);
    expected += row_of(r);
  }
  for (const CsvWriteBehind mode : {CsvWriteBehind::kNone, CsvWriteBehind::kWriterThread}) {
    const Written w = write_rows(records, 1, false, mode);
    EXPECT_EQ(w.results, std::vector<int>(records.size(), 0));
    EXPECT_EQ(w.text, expected);
  }
}

// A record body as the server writes it, with random text tokens that now
// and then hold a comma, a double quote, a CR or a byte from 0x80 up.
std::string random_body(std::mt19937& rng, int log_version) {
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> printable(0x21, 0x7E);
  const auto word = [&](std::size_t max_length) {
    std::string w(std::uniform_int_distribution<std::size_t>(1, max_length)(rng), 'x');
    for (char& c : w) {
      const int k = percent(rng);
      c = k == 0 ? ',' : k == 1 ? '"' : static_cast<char>(printable(rng));
      if (k == 2 && percent(rng) < 20) c = '\r';
      if (k == 3 && percent(rng) < 20) c = static_cast<char>(0xC3);
      if (c == ' ') c = '_';
    }
    return w;
  };
  // Numbers near the places where their text gets one digit longer come often.
  const auto number = [&](int low, int high) {
    static const int edges[] = {0, 1, 9, 10, 11, 99, 100, 101, 999, 1000, -1, -9, -10, -11, -100};
    int value = std::uniform_int_distribution<int>(low, high)(rng);
    if (percent(rng) < 30) value = std::clamp(edges[percent(rng) % std::size(edges)], low, high);
    // Now and then with a leading zero: read the same, written without it.
    std::string text = value >= 0 && percent(rng) < 10 ? "0" : "";
    text += std::to_string(value);
    // Sometimes too long for a quick read, or past 32 bits.
    if (value > 0 && percent(rng) < 3) text += "00000000";
    return text;
  };
  // The fourth stamp starts with a tab, which the export drops and the
  // selection keeps in the weekday; the last one's weekday is quoted while
  // the rest of its body may need nothing.
  const char* const stamps[] = {"Tue Jan  1 02:48:47 2019  ", "Wed Jan 16 21:57:49 2019  ",
                                "Fri Mar  1 00:00:00 2024  ", "\tSat Mar  2 00:00:00 2024 ",
                                "T\"u Jan  1 02:48:47 2019  "};
  std::string body = stamps[percent(rng) % 5];
  if (percent(rng) < 50) body += number(0, 2000000000) + " ";
  body += word(20) + (percent(rng) < 10 ? " v " : " v" + number(0, 99) + "." + number(0, 9) + " ");
  body += number(0, log_version >= 2 ? 19 : 7) + " " + number(0, 99999) + " " +
          (percent(rng) < 10 ? "-" : "") + number(0, 99999) + " ";
  body += word(12) + " " + word(60) + " ";
  const bool capacity = percent(rng) < 50;
  body += capacity ? "9.6.0.0028 " : "9.5.0.0001 ";
  body += number(0, 9) + " " + word(12) + " ";
  for (int i = 0; i < 3; ++i) body += (percent(rng) < 40 ? std::string("-") : number(-1, 9999)) + " ";
  body += word(12) + " " + number(-1, 9);
  const auto add = [&body](const std::string& token) {
    body += ' ';
    body += token;
  };
  if (capacity) {
    add(number(0, 1));
    add(percent(rng) < 30 ? std::string("-") : number(-1, 99));
    add(number(0, 9));
  }
  if (log_version >= 2) {
    add(word(4));
    add(word(16));
  }
  // Now and then two spaces part two tokens.
  if (percent(rng) < 10) {
    const std::size_t space = body.find(' ', kStampChars + percent(rng));
    if (space != std::string::npos) body.insert(space, " ");
  }
  return body;
}

TEST(CsvWriter, PlainRowsMatchTheTestedColumns) {
  // Rows written straight from a plain source text against the same rows
  // written column by column, over many random records and every log version;
  // every other record parsed with marks made ahead that note a plain text
  // after the stamp, as an export's reader makes them (its row may then copy
  // the tokens from the status on as they stand).
  LocaleGuard c_locale("C");
  TokenMarks marks;
  std::mt19937 rng(1234);
  for (const int log_version : {0, 1, 2}) {
    std::vector<std::string> bodies;
    bodies.reserve(4000);
    std::vector<UsageRecord> records;
    records.reserve(4000);  // the key views point into each record's own buffer
    std::vector<BodyCopyNotes> notes;
    LeadingGroup group;
    group.first_layout_number = 1;
    while (bodies.size() < 4000) {
      bodies.push_back(random_body(rng, log_version));
      UsageRecord& r = records.emplace_back();
      BodyCopyNotes& noted = notes.emplace_back();
      const std::string_view body = bodies.back();
      const bool ahead = bodies.size() % 2 == 0 && body.size() >= kStampChars &&
                         marks.mark(body.substr(kStampChars), true);
      if (parse_record_body(body, r, group, 1, log_version, ahead ? &marks : nullptr, &noted) !=
          0) {
        bodies.pop_back();
        records.pop_back();
        notes.pop_back();
      }
    }
    const Written tested = write_rows(records, log_version);
    const Written plain = write_rows(records, log_version, true, CsvWriteBehind::kNone, &notes);
    EXPECT_EQ(plain.results, tested.results);
    EXPECT_EQ(plain.text, tested.text) << "log version " << log_version;
    EXPECT_GT(tested.text.size(), 4000u * 80u);
    // Many rows copy the run of columns from the status on as it stands.
    const auto copied = std::count_if(notes.begin(), notes.end(),
                                      [](const BodyCopyNotes& n) { return !n.written_run.empty(); });
    EXPECT_GT(copied, 20);
  }
}

TEST(CsvWriter, EveryPlaceOfTheStampIsSeen) {
  // A byte to quote or convert at each place of the stamp, while the marks
  // note the body after it plain (the row then tests only the stamp): the
  // same row as written column by column.
  LocaleGuard c_locale("C");
  LeadingGroup group;
  TokenMarks marks;
  for (const char special : {',', '"', '\n', '\x80'}) {
    for (std::size_t at = 0; at < kStampChars; ++at) {
      std::string body = "Thu Feb 14 09:30:00 2019  solverx v2.1 0 1 0 usr ws17 9.5.0.0001 1 ttyA - - - grpA -";
      body[at] = special;
      ASSERT_TRUE(marks.mark(std::string_view(body).substr(kStampChars), true));
      std::vector<UsageRecord> records(1);
      std::vector<BodyCopyNotes> notes(1);
      ASSERT_EQ(parse_record_body(body, records[0], group, 1, 1, &marks, &notes[0]), 0);
      const Written plain = write_rows(records, 1, true, CsvWriteBehind::kNone, &notes);
      const Written tested = write_rows(records, 1);
      EXPECT_EQ(plain.results, tested.results) << at;
      EXPECT_EQ(plain.text, tested.text) << at;
    }
  }
}

TEST(CsvWriter, EveryPlaceOfAQuotedByteIsSeen) {
  // A comma, a double quote, a CR or a byte from 0x80 up at each place of a
  // 100-byte column, read from a record body and written with and without
  // the body as the source.
  LocaleGuard c_locale("C");
  LeadingGroup group;
  for (const char special : {',', '"', '\r', '\x80'}) {
    for (std::size_t at = 0; at < 100; ++at) {
      std::string user(100, 'u');
      user[at] = special;
      const std::string body = "Thu Feb 14 09:30:00 2019  solverx v2.1 0 1 0 " + user +
                               " ws17 9.5.0.0001 1 ttyA - - - grpA -";
      std::vector<UsageRecord> records(1);
      ASSERT_EQ(parse_record_body(body, records[0], group, 1, 1), 0);
      std::string quoted = user;
      if (special == '"') quoted.insert(at, 1, '"');
      // A byte from 0x80 up is no character in the C locale: converted, not quoted.
      if (special == '\x80') quoted[at] = '?';
      const std::string expected =
          special == '\x80' ? "," + quoted + "," : ",\"" + quoted + "\",";
      for (const bool sources : {false, true}) {
        const Written w = write_rows(records, 1, sources);
        EXPECT_NE(w.text.find(expected), std::string::npos) << at << ": " << w.text;
      }
    }
  }
}

TEST(CsvWriter, DateFollowsEveryChangeOfTheStampsDate) {
  // The date column is kept while the date tokens stay the same: a change of
  // any one of them, and a change back, gives the date again; also between
  // tokens of the usual lengths (compared as two words) and others.
  LocaleGuard c_locale("C");
  const char* const stamps[] = {
      "Thu Feb 14 09:30:00 2019", "Fri Feb 15 09:30:00 2019",  "Thu Feb 14 10:00:00 2019",
      "Thu Mar 14 09:30:00 2019", "Thu Mar 14 09:30:00 2020",  "Thu Feb 1 09:30:00 2019",
      "Thu Feb 14 09:30:00 2019", "Thu Feb 015 09:30:00 2019", "Thu Feb 14 09:30:00 2019",
      "Thu Feb 015 09:30:00 2019", "Thu Feb 015 09:30:00 2019", "Thu Feb 16 09:30:00 02019",
      "Thu Feb 1 09:30:00 2019",  "Thu Feb 13 09:30:00 2019", "Thu Feb 1 09:30:00 2019"};
  const char* const dates[] = {"02/14/2019", "02/15/2019", "02/14/2019", "03/14/2019",
                               "03/14/2020", "02/01/2019", "02/14/2019", "02/15/2019",
                               "02/14/2019", "02/15/2019", "02/15/2019", "02/16/2019",
                               "02/01/2019", "02/13/2019", "02/01/2019"};
  static_assert(std::size(stamps) == std::size(dates));
  std::vector<UsageRecord> records;
  for (const char* stamp : stamps) {
    UsageRecord r = base_record();
    r.date_time_stamp = stamp;
    records.push_back(r);
  }
  const Written w = write_rows(records, 1);
  std::size_t at = 0;
  for (const char* date : dates) {
    const std::size_t row_end = w.text.find('\n', at);
    ASSERT_NE(row_end, std::string::npos);
    EXPECT_NE(w.text.substr(at, row_end - at).find(std::string(",") + date + ","), std::string::npos)
        << w.text.substr(at, row_end - at);
    at = row_end + 1;
  }
}

TEST(CsvWriter, StatusDetailsExportedOnlyFor3To7) {
  LocaleGuard c_locale("C");
  for (std::uint32_t status : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 19u}) {
    UsageRecord r = base_record();
    r.status_code = status;
    r.status_detail_1 = -1;  // "-" in the log
    r.status_detail_2 = 5;
    r.status_detail_3 = 7;
    const bool exported = status >= 3 && status <= 7;
    const std::string expected = "solverx,v2.1,Thu,02/14/2019,09:30:00," + std::to_string(status) +
                                 ",1,0,alice,ws17,9.5.0.0001,1,ttyA," +
                                 (exported ? "-1,5,7" : "-,-,-") + ",grpA,1550136600\n";
    EXPECT_EQ(row_of(r), expected) << "status " << status;
  }
}

TEST(CsvWriter, FieldsAsTheRecordHoldsThem) {
  LocaleGuard c_locale("C");
  struct Case {
    const char* what;
    void (*change)(UsageRecord&);
    std::string row;
  };
  const Case cases[] = {
      {"bare version prefix", [](UsageRecord& r) { r.feature_key = "solverx v"; },
       "solverx,-,Thu,02/14/"
       "2019,09:30:00,0,1,0,alice,ws17,9.5.0.0001,1,ttyA,-,-,-,grpA,1550136600\n"},
      {"capacity tokens not exported", [](UsageRecord& r) { r.feature_key = "solverx v2.1 1 -"; },
       kBaseRow},
      {"no seed value", [](UsageRecord& r) { r.seed_value = 0; },
       "solverx,v2.1,Thu,02/14/2019,09:30:00,0,1,0,alice,ws17,9.5.0.0001,1,ttyA,-,-,-,grpA,0\n"},
      {"wide numbers",
       [](UsageRecord& r) {
         r.number_field = 4294967295u;
         r.duration = -9000000000;
         r.token_count = 4294967295u;
         r.seed_value = -42;
       },
       "solverx,v2.1,Thu,02/14/2019,09:30:00,0,4294967295,-9000000000,alice,ws17,9.5.0.0001,"
       "4294967295,ttyA,-,-,-,grpA,-42\n"},
      {"upper-case month is December",
       [](UsageRecord& r) { r.date_time_stamp = "Thu FEB 14 09:30:00 2019"; },
       "solverx,v2.1,Thu,12/14/"
       "2019,09:30:00,0,1,0,alice,ws17,9.5.0.0001,1,ttyA,-,-,-,grpA,1550136600\n"},
      {"no calendar check", [](UsageRecord& r) { r.date_time_stamp = "Wed Apr 31 23:59:59 2019"; },
       "solverx,v2.1,Wed,04/31/"
       "2019,23:59:59,0,1,0,alice,ws17,9.5.0.0001,1,ttyA,-,-,-,grpA,1550136600\n"},
      {"negative day as read",
       [](UsageRecord& r) { r.date_time_stamp = "Thu Feb -3 09:30:00 2019"; },
       "solverx,v2.1,Thu,02/-3/"
       "2019,09:30:00,0,1,0,alice,ws17,9.5.0.0001,1,ttyA,-,-,-,grpA,1550136600\n"},
      {"stamp trimmed and split at runs of spaces",
       [](UsageRecord& r) { r.date_time_stamp = "  Thu Feb  4 09:30:00 2019  "; },
       "solverx,v2.1,Thu,02/04/"
       "2019,09:30:00,0,1,0,alice,ws17,9.5.0.0001,1,ttyA,-,-,-,grpA,1550136600\n"},
      {"comma in a column is quoted", [](UsageRecord& r) { r.user_name = "smith,j"; },
       "solverx,v2.1,Thu,02/14/2019,09:30:00,0,1,0,\"smith,j\",ws17,9.5.0.0001,1,ttyA,-,-,-,grpA,"
       "1550136600\n"},
      {"quotes are doubled", [](UsageRecord& r) { r.user_name = "say \"hi\""; },
       "solverx,v2.1,Thu,02/14/2019,09:30:00,0,1,0,\"say \"\"hi\"\"\",ws17,9.5.0.0001,1,ttyA,-,-,-,"
       "grpA,1550136600\n"},
      {"a carriage return is quoted", [](UsageRecord& r) { r.text_field_c = "grp\r"; },
       "solverx,v2.1,Thu,02/14/2019,09:30:00,0,1,0,alice,ws17,9.5.0.0001,1,ttyA,-,-,-,\"grp\r\","
       "1550136600\n"},
  };
  for (const Case& c : cases) {
    UsageRecord r = base_record();
    c.change(r);
    EXPECT_EQ(row_of(r), c.row) << c.what;
  }
}

TEST(CsvWriter, MissingTokensWriteNothing) {
  LocaleGuard c_locale("C");
  UsageRecord no_version = base_record();
  no_version.feature_key = "solverx";
  UsageRecord short_stamp = base_record();
  short_stamp.date_time_stamp = "Thu Feb 14 09:30:00";
  const Written w = write_rows({no_version, short_stamp}, 2);
  EXPECT_EQ(w.results, (std::vector<int>{-2, -2}));
  EXPECT_EQ(w.text, "");
}

// The text field A column of the base row replaced by `column`.
std::string row_with_text_a(const std::string& column) {
  return "solverx,v2.1,Thu,02/14/2019,09:30:00,0,1,0,alice," + column +
         ",9.5.0.0001,1,ttyA,-,-,-,grpA,1550136600\n";
}

// One column's bytes and what the conversion writes for them.
struct ConversionCase {
  const char* what;
  std::string bytes;
  const char* in_utf8;     // in a UTF-8 locale
  const char* in_ascii;    // in the C locale
  const char* in_windows;  // in the ANSI code page 1252; null where not checked
};

// A lead byte starts a character only with the continuation bytes it needs:
// otherwise it is an invalid byte and the bytes after it are read afresh, so
// text in a single-byte code page (E9 is e acute in Latin-1) keeps its letters.
const ConversionCase kConversionCases[] = {
    {"e acute", "caf\xC3\xA9", "caf\xC3\xA9", "caf?", "caf\xE9"},
    {"three-byte lead before two letters",
     "\xE9"
     "ab",
     "?ab", "?ab", "?ab"},
    {"three-byte lead inside a name",
     "Andr\xE9"
     "as",
     "Andr?as", "Andr?as", "Andr?as"},
    {"three-byte lead and one continuation byte before a letter",
     "\xE9\xA9"
     "a",
     "?a", "?a", "?a"},
    {"two-byte lead before a letter",
     "\xC3"
     "A",
     "?A", "?A", "?A"},
    {"two-byte lead at the end of the column", "ab\xC3", "ab?", "ab?", "ab?"},
    {"three-byte lead at the end of the column", "ab\xE9", "ab?", "ab?", "ab?"},
    {"three-byte lead and one continuation byte at the end", "ab\xE9\xA9", "ab?", "ab?", "ab?"},
    {"overlong NUL",
     std::string("ab\xC0\x80"
                 "cd"),
     "ab?cd", "ab?cd", "ab?cd"},
    {"overlong NUL first",
     std::string("\xC0\x80"
                 "cd"),
     "?cd", "?cd", "?cd"},
    {"overlong comma",
     "a\xC0\xAC"
     "b",
     "a?b", "a?b", "a?b"},
    {"overlong quote",
     "a\xC0\xA2"
     "b",
     "a?b", "a?b", "a?b"},
    {"overlong three-byte NUL",
     std::string("ab\xE0\x80\x80"
                 "cd"),
     "ab?cd", "ab?cd", "ab?cd"},
    {"overlong three-byte letter",
     "a\xE0\x81\x81"
     "b",
     "a?b", "a?b", "a?b"},
    {"shortest three-byte character after 0xE0", "\xE0\xA0\x80", "\xE0\xA0\x80", "?", nullptr},
    {"0xC1 and its continuation byte",
     "a\xC1\xBF"
     "b",
     "a?b", "a?b", "a?b"},
    {"invalid byte before a two-byte character",
     "\xE9\xC3\xA9"
     "t",
     "?\xC3\xA9t", "??t", "?\xE9t"},
    {"two-byte character before an invalid byte",
     "\xC3\xA9\xE9"
     "t",
     "\xC3\xA9?t", "??t", "\xE9?t"},
    {"invalid byte before a three-byte character", "\xC3\xE2\x80\x99s", "?\xE2\x80\x99s", "??s",
     "?\x92s"},
    {"three-byte character before an invalid byte", "\xE2\x80\x99\xE9s", "\xE2\x80\x99?s", "??s",
     "\x92?s"},
    {"invalid runs around a character", "\x80\xC3\xA9\x80", "?\xC3\xA9?", "???", "?\xE9?"},
    {"run of invalid bytes is one question mark", "\x80\x80x", "?x", "?x", "?x"},
    {"invalid run of every kind", "x\x80\xBF\xF0\xFFy", "x?y", "x?y", "x?y"},
    {"run of lead bytes", "x\xE9\xC3\xC0\xC1\xF5\xEFy", "x?y", "x?y", "x?y"},
    {"surrogate pair is one character, or two units", "\xED\xA0\xBD\xED\xB8\x80",
     "\xF0\x9F\x98\x80", "??", nullptr},
    {"lone high surrogate", "\xED\xA0\xBDx", "?x", "?x", "?x"},
    {"lone low surrogate", "\xED\xB8\x80x", "?x", "?x", "?x"},
};

#if !defined(_WIN32)
TEST(CsvTextConversion, UnderUtf8Locale) {
  LocaleGuard utf8("C.UTF-8");
  if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
  for (const ConversionCase& c : kConversionCases) {
    UsageRecord r = base_record();
    r.text_field_a = c.bytes;
    EXPECT_EQ(row_of(r), row_with_text_a(c.in_utf8)) << c.what;
  }
}

TEST(CsvTextConversion, UnderCLocale) {
  LocaleGuard c_locale("C");
  for (const ConversionCase& c : kConversionCases) {
    UsageRecord r = base_record();
    r.text_field_a = c.bytes;
    EXPECT_EQ(row_of(r), row_with_text_a(c.in_ascii)) << c.what;
  }
}
#else
// The rows hold Windows' own date there: the column is converted alone.
TEST(WindowsTextConversion, AnsiCodePage1252) {
  if (GetACP() != 1252) GTEST_SKIP() << "needs the ANSI code page 1252";
  for (const ConversionCase& c : kConversionCases) {
    if (c.in_windows == nullptr) continue;
    std::string column = "[";
    convert_column(c.bytes, column);
    EXPECT_EQ(column, std::string("[") + c.in_windows) << c.what;
  }
}
#endif

TEST(CsvTextConversion, LocaleSwitchIsFollowed) {
  UsageRecord r = base_record();
  r.text_field_a = "caf\xC3\xA9";
  {
    LocaleGuard utf8("C.UTF-8");
    if (!utf8.ok()) GTEST_SKIP() << "no C.UTF-8 locale";
    EXPECT_EQ(row_of(r), row_with_text_a("caf\xC3\xA9"));
  }
  LocaleGuard c_locale("C");
  EXPECT_EQ(row_of(r), row_with_text_a("caf?"));
}

TEST(CsvTextConversion, LeadByteNeverSwallowsTheSeparator) {
  LocaleGuard c_locale("C");
  UsageRecord r = base_record();
  r.user_name = "bob\xE9";
  r.text_field_c = "grp\xC3";
  EXPECT_EQ(row_of(r),
            "solverx,v2.1,Thu,02/14/2019,09:30:00,0,1,0,bob?,ws17,9.5.0.0001,1,ttyA,-,-,-,grp?,"
            "1550136600\n");
}

}  // namespace
}  // namespace kdk
