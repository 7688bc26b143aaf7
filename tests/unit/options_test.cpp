/*
 * Drives the command line of the usage program at three depths: the option scanner by itself, the
 * parse that fills RunOptions, and the whole run up to its exit status. The helpers parse and run
 * put a program name before the arguments, collect ordinary and error output in strings and hand
 * both back with the result, so that the tests can compare exact text. A refused parse prints the
 * usage; the pause text after it comes only from a whole run. Tests that need a log on disk use
 * the RunFiles fixture.
 */
#include "app/usage/options.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/usage/console.h"
#include "app/usage/run.h"
#include "console_texts.h"
#include "base/output.h"

namespace kdk {
namespace {

// The expected diagnostics below spell this name out, so the two must change together.
constexpr std::string_view kProgram = "kdk-usage";

// Puts the program name first, where argv[0] would be, since scanning starts at the element after
// it. The views point into args, which must outlive them.
std::vector<std::string_view> with_program(const std::vector<std::string>& args) {
  std::vector<std::string_view> views{kProgram};
  for (const std::string& arg : args) views.emplace_back(arg);
  return views;
}

// result is 0 for an accepted command line and 1 for a refused one.
struct Parsed {
  int result;
  RunOptions options;
  std::string out;
  std::string err;
};

// With moldrsta left out, the parse sees the variable as unset. The tests read the returned
// options after the argument strings are gone, so they rely on RunOptions holding its own copy of
// each text.
Parsed parse(const std::vector<std::string>& args,
             std::optional<std::string_view> moldrsta = std::nullopt) {
  StringOutput out;
  StringOutput err;
  const Console console{out, err, nullptr};
  Parsed parsed{};
  const std::vector<std::string_view> views = with_program(args);
  parsed.result = parse_command_line(views, moldrsta, parsed.options, console);
  parsed.out = out.text();
  parsed.err = err.text();
  return parsed;
}

struct RunOutcome {
  int status;
  std::string out;
  std::string err;
};

// The null input used by default lets a failing run finish without a key press; the pause text is
// printed all the same.
RunOutcome run(const std::vector<std::string>& args, std::optional<std::string_view> moldrsta,
               std::FILE* input = nullptr) {
  StringOutput out;
  StringOutput err;
  const Console console{out, err, input};
  const std::vector<std::string_view> views = with_program(args);
  const int status = run_kdk_usage(views, moldrsta, console);
  return {status, out.text(), err.text()};
}

// A scratch directory holding an empty, readable usage log.
class RunFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep tests that run at the same time out of each
    // other's directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("kdk_options_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    log_ = (dir_ / "usage.log").string();
    // Opening for output creates the file, and closing it at once leaves zero bytes: a log that
    // can be opened but has no entries.
    std::ofstream(log_).close();
  }
  // Removes the whole directory, and with it whatever the test wrote there, such as out.csv.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Only joins the names. The file need not exist, which the cases with a missing log depend on.
  std::string path(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  std::string log_;
};

// The variable is set to "log" for every case, so a missing log path cannot be the reason for a
// refusal. The diagnostic goes to the error output and the usage to the ordinary one. In "-hl" the
// l counts as an argument of h, which takes none, so flags cannot be run together behind one dash.
TEST(OptionScanner, DiagnosticsNameProgramMessageAndLetter) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string diagnostic;
  };
  const Case cases[] = {
      {"argument letter last", {"-l"}, "kdk-usage : option requires an argument -- l\n"},
      {"plain word after valid options",
       {"-l", "x.log", "word"},
       "kdk-usage : option letter expected \n"},
      {"empty argument", {""}, "kdk-usage : option letter expected \n"},
      {"lone dash", {"-"}, "kdk-usage : option letter expected \n"},
      {"flag with letters after it",
       {"-hl"},
       "kdk-usage : option does not accept an argument -- h\n"},
      {"letter not in the option string", {"-x"}, "kdk-usage : illegal option -- x\n"},
      {"double dash is no end marker", {"--"}, "kdk-usage : illegal option -- -\n"},
      {"the leading colon is no option", {"-:"}, "kdk-usage : illegal option -- :\n"},
      {"upper-case flag is another letter", {"-H"}, "kdk-usage : illegal option -- H\n"},
      {"first error stops the scan", {"-x", "-q"}, "kdk-usage : illegal option -- x\n"},
  };
  for (const Case& c : cases) {
    const Parsed p = parse(c.args, "log");
    EXPECT_EQ(p.result, 1) << c.what;
    EXPECT_EQ(p.err, c.diagnostic) << c.what;
    EXPECT_EQ(p.out, test::usage_for(kProgram)) << c.what;
  }
}

// Six arguments follow the program name, yet only l, c, h and Y come back before kEnd: "-f" and
// "2020" are used up as values of the options before them, and "path" is attached to its letter.
TEST(OptionScanner, ReturnsLettersAndArgumentsInOrder) {
  const std::vector<std::string_view> args = {"p", "-lpath", "-c", "-f", "-h", "-Y", "2020"};
  StringOutput err;
  OptionScanner scanner(args, kOptionString, err);
  EXPECT_EQ(scanner.next(), 'l');
  EXPECT_EQ(scanner.argument(), "path");
  EXPECT_EQ(scanner.next(), 'c');
  EXPECT_EQ(scanner.argument(), "-f");  // the next argument, whatever it looks like
  EXPECT_EQ(scanner.next(), 'h');
  EXPECT_EQ(scanner.next(), 'Y');
  EXPECT_EQ(scanner.argument(), "2020");
  EXPECT_EQ(scanner.next(), OptionScanner::kEnd);
  EXPECT_EQ(err.text(), "");
}

TEST(Banners, ExactText) {
  StringOutput usage;
  print_usage(usage, "prog");
  EXPECT_EQ(usage.text(), test::usage_for("prog"));
  // Spelled out once more, so a slip in the shared expectation shows too.
  const std::string usage_banner =
      "\n            =============================================\n"
      "                         Korvane Development Kit 9.6.0.0028 \n"
      "\t\t  Copyright (c) Korvane. All rights reserved.\n\n"
      "                      Application Usage Summary \n"
      "            =============================================\n\n";
  // Only the beginning is compared here; the remaining usage text is covered by the comparison
  // with usage_for above.
  EXPECT_EQ(usage.text().substr(0, usage_banner.size()), usage_banner);

  StringOutput summary;
  print_summary_banner(summary);
  EXPECT_EQ(summary.text(),
            "\n            =============================================\n"
            "                         Korvane Development Kit 9.6.0.0028 \n"
            "\t\t   Copyright (c) Korvane. All rights reserved.\n\n"
            "            =============================================\n\n");
}

// Each of these runs must return kExitFailure and print the pause text last. What stands before it
// shows how far the run came: a refused command line prints the usage, while a log that cannot be
// opened is found after parsing, when summary mode has already printed its banner and header and
// CSV mode nothing.
TEST_F(RunFiles, CommandLineFailuresPrintUsageAndPause) {
  const std::string usage = test::usage_for(kProgram);
  const std::string missing_log = path("missing.log");
  // The parent directory does not exist, so creating the file fails whatever rights the user
  // running the tests has.
  const std::string csv_in_missing_dir = path("no-such-dir/out.csv");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string_view> moldrsta;
    std::string out;
    std::string err;
  };
  // One character more than the 255 that are accepted. The case keeps only a view of this string,
  // so it has to live as long as the cases do.
  const std::string long_env(256, 'x');
  // A -d is refused with an empty path and also with a real one beside a valid -l. Naming the log
  // as its own CSV output ends in the same message as a log that cannot be opened, since writing
  // there could destroy the entries to be read.
  const Case cases[] = {
      {"scanner error", {"-x"}, log_, usage + test::kPause, "kdk-usage : illegal option -- x\n"},
      {"empty -l", {"-l", ""}, log_, usage + test::kPause, ""},
      {"empty -d", {"-l", log_, "-d", ""}, std::nullopt, usage + test::kPause, ""},
      {"empty -c", {"-l", log_, "-c", ""}, std::nullopt, usage + test::kPause, ""},
      {"-h alone", {"-h"}, log_, usage + test::kPause, ""},
      {"-h with valid options",
       {"-l", log_, "-y", "2020", "-h"},
       std::nullopt,
       usage + test::kPause,
       ""},
      {"no -l, MOLDRSTA unset", {}, std::nullopt, usage + test::kPause, ""},
      {"no -l, MOLDRSTA empty", {}, "", usage + test::kPause, ""},
      {"no -l, MOLDRSTA of 256 characters", {}, long_env, usage + test::kPause, ""},
      {"-d with a path next to a valid -l",
       {"-l", log_, "-d", "other.log"},
       std::nullopt,
       usage + test::kPause,
       ""},
      {"-m without -y", {"-l", log_, "-m", "3"}, std::nullopt, usage + test::kPause, ""},
      {"-a without -y", {"-l", log_, "-a", "3"}, std::nullopt, usage + test::kPause, ""},
      {"-M without -Y", {"-l", log_, "-M", "3"}, std::nullopt, usage + test::kPause, ""},
      {"-A without -Y", {"-l", log_, "-A", "3"}, std::nullopt, usage + test::kPause, ""},
      {"date value out of range",
       {"-l", log_, "-y", "1899"},
       std::nullopt,
       test::kInvalidValue + usage + test::kPause,
       ""},
      {"usage log cannot be opened, summary mode",
       {"-l", missing_log},
       std::nullopt,
       test::kSummaryBanner + test::kSummaryHeader + "Unable to open " + missing_log + "\n" +
           test::kPause,
       ""},
      {"usage log cannot be opened, CSV mode",
       {"-l", missing_log, "-c", path("out.csv")},
       std::nullopt,
       "Unable to open " + missing_log + "\n" + test::kPause,
       ""},
      {"usage log is a directory",
       {"-l", dir_.string(), "-c", path("out.csv")},
       std::nullopt,
       "Unable to open " + dir_.string() + "\n" + test::kPause,
       ""},
      {"CSV path names the usage log",
       {"-l", log_, "-c", log_},
       std::nullopt,
       "Unable to open " + log_ + "\n" + test::kPause,
       ""},
      {"output file cannot be created",
       {"-l", log_, "-c", csv_in_missing_dir},
       std::nullopt,
       "Unable to open " + csv_in_missing_dir + "\n" + test::kPause,
       ""},
  };
  for (const Case& c : cases) {
    const RunOutcome r = run(c.args, c.moldrsta);
    EXPECT_EQ(r.status, kExitFailure) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// Of "yz" the pause takes the y and leaves the z, so later input stays in the stream. The run does
// not close the stream either: the test goes on reading it and closes it itself.
TEST(Pause, ReadsExactlyOneCharacter) {
  std::FILE* input = std::tmpfile();
  ASSERT_NE(input, nullptr);
  std::fputs("yz", input);
  // A stream that was just written must be repositioned before it is read, and the run has to
  // start at the y.
  std::rewind(input);
  const RunOutcome r = run({"-h"}, std::nullopt, input);
  EXPECT_EQ(r.status, kExitFailure);
  EXPECT_EQ(std::fgetc(input), 'z');
  std::fclose(input);
}

// The log path comes from the variable alone, and without -c the run prints the summary. The log
// is empty, so the rows are those for no entries.
TEST_F(RunFiles, MoldrstaAloneRunsSummaryModeOverTheLog) {
  const RunOutcome r = run({}, log_);
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_EQ(r.err, "");
  // Only the start of the output is compared; text that follows the rows is not checked here.
  const std::string expected_start =
      test::kSummaryBanner + test::kSummaryHeader + test::kNoEntriesRows;
  EXPECT_EQ(r.out.substr(0, expected_start.size()), expected_start);
}

// An empty log gives a CSV file of zero bytes, without even a heading row. A successful run in
// this mode prints neither a banner nor the pause text.
TEST_F(RunFiles, CsvModePrintsNothingAndCreatesTheFile) {
  const std::string csv = path("out.csv");
  const RunOutcome r = run({"-l", log_, "-c", csv}, std::nullopt);
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  ASSERT_TRUE(std::filesystem::exists(csv));
  EXPECT_EQ(std::filesystem::file_size(csv), 0u);
}

// The longest accepted value has 255 characters. A longer one is refused, not shortened, because a
// shortened path would name a different file.
TEST(Moldrsta, UsedWholeUpTo255Characters) {
  const std::string at_limit(255, 'p');
  const Parsed accepted = parse({}, at_limit);
  EXPECT_EQ(accepted.result, 0);
  EXPECT_EQ(accepted.options.log_path, at_limit);
  // A path taken from the variable is recorded as if -l had been given.
  EXPECT_EQ(accepted.options.given_options, "l");

  const Parsed refused = parse({}, std::string(256, 'p'));
  EXPECT_EQ(refused.result, 1);
  EXPECT_EQ(refused.out, test::usage_for(kProgram));
  EXPECT_EQ(refused.err, "");

  // -l wins over the environment.
  const Parsed explicit_log = parse({"-l", "given.log"}, "env.log");
  EXPECT_EQ(explicit_log.result, 0);
  EXPECT_EQ(explicit_log.options.log_path, "given.log");
}

// The limit of 255 characters for MOLDRSTA does not hold for options: values of 300 and 400
// characters come back uncut, whether attached to the letter or given separately. An option that
// is not given leaves its text empty.
TEST(OptionValues, PathsAndListsKeptWhole) {
  const std::string long_csv(300, 'c');
  const Parsed p = parse({"-l", "x.log", "-c", long_csv});
  ASSERT_EQ(p.result, 0);
  EXPECT_EQ(p.options.csv_path, long_csv);
  EXPECT_EQ(p.options.feature_list, "");

  const std::string long_log(400, 'l');
  const std::string long_list(300, 'f');
  const Parsed q = parse({"-l" + long_log, "-f", long_list});
  ASSERT_EQ(q.result, 0);
  EXPECT_EQ(q.options.log_path, long_log);
  EXPECT_EQ(q.options.feature_list, long_list);
}

TEST(OptionValues, ArgumentSpellingsAndRepeats) {
  const Parsed attached = parse({"-lusage.log"});
  const Parsed separate = parse({"-l", "usage.log"});
  EXPECT_EQ(attached.options.log_path, "usage.log");
  EXPECT_EQ(separate.options.log_path, "usage.log");

  // -l takes the next argument as its path even when that looks like an option, so no CSV output
  // is asked for here.
  const Parsed dash_path = parse({"-l", "-c"});
  EXPECT_EQ(dash_path.result, 0);
  EXPECT_EQ(dash_path.options.log_path, "-c");
  EXPECT_EQ(dash_path.options.csv_path, "");

  // A repeated option overwrites; each letter is marked once, in order of first use.
  const Parsed repeated = parse({"-l", "a.log", "-f", "", "-y", "2001", "-l", "b.log"});
  // The second -l replaces a.log but adds no second letter, which gives "lfy". An empty -f is
  // accepted, unlike an empty -l, -d or -c.
  EXPECT_EQ(repeated.result, 0);
  EXPECT_EQ(repeated.options.log_path, "b.log");
  EXPECT_EQ(repeated.options.given_options, "lfy");
  EXPECT_EQ(repeated.options.feature_list, "");
}

// A year divisible by 100 is a leap year only if 400 divides it too, so February has 28 days in
// 1900 and 2100 but 29 in 2000. A month outside 1 to 12 gives 31 and no error, so a caller that
// needs a valid month must check it separately.
TEST(DaysInMonth, AllMonthsAndLeapYears) {
  struct Case {
    int month, year, days;
  };
  const Case cases[] = {
      {1, 2021, 31},  {2, 2021, 28}, {2, 2020, 29},  {2, 1900, 28},  {2, 2000, 29},
      {2, 2100, 28},  {3, 2021, 31}, {4, 2021, 30},  {5, 2021, 31},  {6, 2021, 30},
      {7, 2021, 31},  {8, 2021, 31}, {9, 2021, 30},  {10, 2021, 31}, {11, 2021, 30},
      {12, 2021, 31}, {0, 2021, 31}, {13, 2021, 31}, {-2, 2020, 31},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(days_in_month(c.month, c.year), c.days) << c.month << "/" << c.year;
  }
}

// The date window after parsing. mode tells which years were given: 0 for none, 1 for -y, 2 for -Y
// and 3 for both.
struct DateFields {
  std::int32_t start_year, start_month, start_day, end_year, end_month, end_day, mode;
};

// A field added to DateFields must be added here too, or the tests will not notice when it
// differs.
bool operator==(const DateFields& a, const DateFields& b) {
  return a.start_year == b.start_year && a.start_month == b.start_month &&
         a.start_day == b.start_day && a.end_year == b.end_year && a.end_month == b.end_month &&
         a.end_day == b.end_day && a.mode == b.mode;
}

// GoogleTest uses this to print both windows when they differ; without it a failure would show
// only the raw bytes.
std::ostream& operator<<(std::ostream& os, const DateFields& d) {
  return os << d.start_year << "-" << d.start_month << "-" << d.start_day << " .. " << d.end_year
            << "-" << d.end_month << "-" << d.end_day << " mode " << d.mode;
}

// The values are matched to DateFields by position, so this order must follow its members; two
// swapped dates would still compile.
DateFields fields_of(const RunOptions& o) {
  return {o.start_year, o.start_month, o.start_day,       o.end_year,
          o.end_month,  o.end_day,     o.date_window_mode};
}

// Options take effect from left to right. -M sets the end day to the last day of its month in the
// end year known at that moment: in "-M 2 -Y 2020" that year is still 2099, so the day becomes 28
// and stays 28 although 2020 is a leap year. An earlier -A is overwritten in the same way, 15
// becoming 30 for April, while a later -A is kept.
TEST(DateOptions, AcceptedWindows) {
  struct Case {
    const char* what;
    std::vector<std::string> dates;
    DateFields fields;
  };
  // A value without digits changes no year or month but is not ignored: "-y word" still sets mode
  // 1, and "-M x" keeps month 12 yet moves the end day from 3 back to 31. The order of start and
  // end is not checked either.
  const Case cases[] = {
      {"no date option", {}, {1900, 1, 1, 2099, 12, 31, 0}},
      {"lowest and highest years", {"-y", "1900", "-Y", "2099"}, {1900, 1, 1, 2099, 12, 31, 3}},
      {"29 February of a leap year",
       {"-y", "2020", "-m", "2", "-a", "29"},
       {2020, 2, 29, 2099, 12, 31, 1}},
      {"-a without -m is a day of January",
       {"-y", "2020", "-a", "15"},
       {2020, 1, 15, 2099, 12, 31, 1}},
      {"-A without -M keeps 31 December",
       {"-Y", "2020", "-A", "15"},
       {1900, 1, 1, 2020, 12, 31, 2}},
      {"-M 2 in 2000 ends on the 29th", {"-Y", "2000", "-M", "2"}, {1900, 1, 1, 2000, 2, 29, 2}},
      {"-M 2 in 1900 ends on the 28th", {"-Y", "1900", "-M", "2"}, {1900, 1, 1, 1900, 2, 28, 2}},
      {"-M before -Y uses the end year of that moment",
       {"-M", "2", "-Y", "2020"},
       {1900, 1, 1, 2020, 2, 28, 2}},
      {"-M replaces an earlier -A",
       {"-Y", "2020", "-A", "15", "-M", "4"},
       {1900, 1, 1, 2020, 4, 30, 2}},
      {"-A after -M is kept", {"-Y", "2020", "-M", "4", "-A", "15"}, {1900, 1, 1, 2020, 4, 15, 2}},
      {"-M without a number still sets the end day",
       {"-Y", "2021", "-A", "3", "-M", "x"},
       {1900, 1, 1, 2021, 12, 31, 2}},
      {"-y word leaves the year but counts", {"-y", "word"}, {1900, 1, 1, 2099, 12, 31, 1}},
      {"trailing letters and leading blanks", {"-y", " 2019xyz"}, {2019, 1, 1, 2099, 12, 31, 1}},
      {"start after end is accepted", {"-y", "2020", "-Y", "2019"}, {2020, 1, 1, 2019, 12, 31, 3}},
  };
  for (const Case& c : cases) {
    // With a log path in every case, the dates alone decide the result.
    std::vector<std::string> args = {"-l", "x.log"};
    args.insert(args.end(), c.dates.begin(), c.dates.end());
    const Parsed p = parse(args);
    EXPECT_EQ(p.result, 0) << c.what;
    EXPECT_EQ(fields_of(p.options), c.fields) << c.what;
    EXPECT_EQ(p.out, "") << c.what;
  }
}

// Most cases stand just outside a limit: years run from 1900 to 2099, months from 1 to 12, and
// days from 1 to the length of that month in that year. "-1" after -A is read as its value, not as
// an option. 99999999999 does not fit 32 bits and is refused like another year out of range. The
// error output stays empty, unlike after a scanner error.
TEST(DateOptions, InvalidValuesPrintTheMessageThenUsage) {
  struct Case {
    const char* what;
    std::vector<std::string> dates;
  };
  const Case cases[] = {
      {"start year 1899", {"-y", "1899"}},
      {"start year 2100", {"-y", "2100"}},
      {"end year 1899", {"-Y", "1899"}},
      {"end year 2100", {"-Y", "2100"}},
      {"29 February 2021", {"-y", "2021", "-m", "2", "-a", "29"}},
      {"end 29 February 2021", {"-Y", "2021", "-M", "2", "-A", "29"}},
      {"31 April", {"-y", "2020", "-m", "4", "-a", "31"}},
      {"month 0", {"-y", "2020", "-m", "0"}},
      {"month 13", {"-Y", "2020", "-M", "13"}},
      {"day 0", {"-y", "2020", "-a", "0"}},
      {"negative end day", {"-Y", "2020", "-M", "4", "-A", "-1"}},
      {"end day 31 in April", {"-Y", "2020", "-M", "4", "-A", "31"}},
      {"year that clamps", {"-y", "99999999999"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-l", "x.log"};
    args.insert(args.end(), c.dates.begin(), c.dates.end());
    const Parsed p = parse(args);
    EXPECT_EQ(p.result, 1) << c.what;
    EXPECT_EQ(p.out, test::kInvalidValue + test::usage_for(kProgram)) << c.what;
    EXPECT_EQ(p.err, "") << c.what;
  }
}

// The value 2 is a valid month, so the refusal comes from the absent -y, and the usage is printed
// without the message that a value out of range gets.
TEST(DateOptions, MissingYearRefusesWithoutTheInvalidValueMessage) {
  const Parsed p = parse({"-l", "x.log", "-m", "2"});
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.out, test::usage_for(kProgram));
}

}  // namespace
}  // namespace kdk
