/*
 * Turns the argument list into run options. The scanner hands out one letter at a time with its
 * argument, and the driver stores the value and marks the letter as given. Only after the last
 * argument does the driver check which letters occurred together, settle the date window and
 * validate the dates. Every refusal prints the usage and returns 1, possibly with the options half
 * filled, so they count only after a 0.
 */
#include "app/usage/options.h"

#include "log/log_format.h"
#include "base/numbers.h"

namespace kdk {

// `pending_` holds the unread rest of the current argument, and `next_index_` stays on that
// argument until it is used up. "-lfile" yields 'l' with "file" at once, while "-l" followed by
// "file" steps on and takes the next argument whole.
int OptionScanner::next() {
  if (pending_.empty()) {
    if (next_index_ >= args_.size()) return kEnd;
    const std::string_view arg = args_[next_index_];
    if (arg.size() < 2 || arg[0] != '-') {
      ++next_index_;
      // The blank stands in for a letter, because diagnose() appends one to every message.
      option_letter_ = ' ';
      diagnose(" : option letter expected");
      return '?';
    }
    pending_ = arg.substr(1);
  }
  option_letter_ = pending_.front();
  pending_.remove_prefix(1);
  const std::size_t at = option_string_.find(option_letter_);
  // The colon is in the option string only as a marker, so without its own test find() would
  // accept it as a letter.
  if (option_letter_ == ':' || option_letter_ == '-' || at == std::string_view::npos) {
    if (pending_.empty()) ++next_index_;
    diagnose(" : illegal option -- ");
    return '?';
  }
  const bool takes_argument = at + 1 < option_string_.size() && option_string_[at + 1] == ':';
  if (takes_argument) {
    if (!pending_.empty()) {  // the argument written straight after the letter
      argument_ = pending_;
      pending_ = {};
      ++next_index_;
      return option_letter_;
    }
    ++next_index_;
    if (next_index_ < args_.size()) {  // the next argument, whatever it looks like
      argument_ = args_[next_index_];
      ++next_index_;
      return option_letter_;
    }
    diagnose(" : option requires an argument -- ");
    return '?';
  }
  argument_ = {};
  if (pending_.empty()) {
    ++next_index_;
    return option_letter_;
  }
  // Reached by "-hx": letters cannot be grouped behind one dash, so text after an option without
  // an argument is an error.
  diagnose(" : option does not accept an argument -- ");
  return '?';
}

void OptionScanner::diagnose(std::string_view message) {
  const std::string_view program = args_.empty() ? std::string_view() : args_[0];
  std::string line;
  line.reserve(program.size() + message.size() + 2);
  line.append(program).append(message).push_back(option_letter_);
  line.push_back('\n');
  err_.write(line);
}

int days_in_month(int month, int year) {
  switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
      return 30;
    case 2:
      // 2000 divides by 400 and gives 29, while 1900 divides by 100 but not by 400 and gives 28.
      return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 29 : 28;
    default:
      return 31;
  }
}

int check_dates(const RunOptions& o, Output& out) {
  const auto outside = [](std::int32_t value, std::int32_t low, std::int32_t high) {
    return value < low || value > high;
  };
  // The day limits depend on month and year, so 29 February passes for 2024 and fails for 2023. A
  // month such as 13 gets the 31-day fallback there but is caught by its own range test.
  const bool invalid =
      o.start_year == 0 || o.start_month == 0 || o.start_day == 0 || o.end_year == 0 ||
      o.end_month == 0 || o.end_day == 0 || outside(o.start_year, 1900, 2099) ||
      outside(o.end_year, 1900, 2099) || outside(o.start_month, 1, 12) ||
      outside(o.end_month, 1, 12) ||
      outside(o.start_day, 1, days_in_month(o.start_month, o.start_year)) ||
      outside(o.end_day, 1, days_in_month(o.end_month, o.end_year));
  if (!invalid) return 0;
  out.write("\n Invalid command-line parameter value specified.\n");
  return 1;
}

namespace {

void mark_given(RunOptions& options, char letter) {
  if (!options.given(letter)) options.given_options.push_back(letter);
}

// A date option: a value without a leading number leaves the field unchanged.
void set_date_field(std::int32_t& field, std::string_view argument) {
  if (has_leading_number(argument)) field = to_int32(argument);
}

// Applies one option; false when an empty path stops the scan.
bool apply_option(RunOptions& o, char letter, std::string_view argument) {
  switch (letter) {
    case 'l':
      if (argument.empty()) return false;
      o.log_path = std::string(argument);
      break;
    case 'd':
      if (argument.empty()) return false;
      break;
    case 'c':
      if (argument.empty()) return false;
      o.csv_path = std::string(argument);
      break;
    case 'f':
      o.feature_list = std::string(argument);
      break;
    case 'y':
      set_date_field(o.start_year, argument);
      break;
    case 'm':
      set_date_field(o.start_month, argument);
      break;
    case 'a':
      set_date_field(o.start_day, argument);
      break;
    case 'Y':
      set_date_field(o.end_year, argument);
      break;
    case 'M':
      // The implied end day uses the end year as it stands now.
      set_date_field(o.end_month, argument);
      // Each -M moves the end day to the last of that month: "-Y 2024 -M 2" gives 29. A -A later
      // on the line can then replace it.
      o.end_day = days_in_month(o.end_month, o.end_year);
      break;
    case 'A':
      set_date_field(o.end_day, argument);
      break;
    default:  // 'h': only marked
      break;
  }
  mark_given(o, letter);
  return true;
}

}  // namespace

int parse_command_line(std::span<const std::string_view> args,
                       std::optional<std::string_view> moldrsta, RunOptions& options,
                       const Console& console) {
  // Letters are appended to `given_options` and the window mode is added to, so values left from
  // an earlier call would distort both.
  options = RunOptions{};
  const std::string_view program = args.empty() ? std::string_view() : args[0];
  const auto refuse = [&] {
    print_usage(console.out, program);
    return 1;
  };

  OptionScanner scanner(args, kOptionString, console.err);
  for (int letter = scanner.next(); letter != OptionScanner::kEnd; letter = scanner.next()) {
    if (letter == '?') return refuse();
    if (!apply_option(options, static_cast<char>(letter), scanner.argument())) return refuse();
  }
  if (options.given('h')) return refuse();
  if (!options.given('l')) {
    // The length limit applies to the environment value alone; a -l path is taken at any length.
    if (!moldrsta || moldrsta->empty() || moldrsta->size() > kMaxEnvironmentPathChars) {
      return refuse();
    }
    options.log_path = std::string(*moldrsta);
    mark_given(options, 'l');
  }
  if (options.given('d')) return refuse();

  const bool start_given = options.given('y') || options.given('m') || options.given('a');
  const bool end_given = options.given('Y') || options.given('M') || options.given('A');
  if ((options.given('a') || options.given('m')) && !options.given('y')) return refuse();
  // A start date adds 1 and an end date adds 2, so both give 3, and a mode of 2 or more below
  // means an end date was given.
  if (start_given) options.date_window_mode += 1;
  if ((options.given('A') || options.given('M')) && !options.given('Y')) return refuse();
  if (end_given) options.date_window_mode += 2;
  if (options.date_window_mode >= 2 && !options.given('M')) {
    options.end_day = days_in_month(options.end_month, options.end_year);
  }
  if (check_dates(options, console.out) != 0) return refuse();
  return 0;
}

}  // namespace kdk
