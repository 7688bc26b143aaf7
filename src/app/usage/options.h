// The command line: the option scanner (":l:d:c:f:y:m:a:Y:M:A:h"), the option
// driver that fills the run options, and the date check.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "app/usage/console.h"
#include "app/usage/run_options.h"

namespace kdk {

inline constexpr std::string_view kOptionString = ":l:d:c:f:y:m:a:Y:M:A:h";

// Scans the arguments one option at a time. Diagnostics go to `err` as
// "<program> : <message><letter>\n".
class OptionScanner {
 public:
  static constexpr int kEnd = -1;
  OptionScanner(std::span<const std::string_view> args, std::string_view option_string, Output& err)
      : args_(args), option_string_(option_string), err_(err) {}
  // The next option letter, '?' after an error (its diagnostic written), or kEnd.
  int next();
  std::string_view argument() const { return argument_; }

 private:
  void diagnose(std::string_view message);

  std::span<const std::string_view> args_;
  std::string_view option_string_;
  Output& err_;
  std::size_t next_index_ = 1;
  std::string_view pending_;
  char option_letter_ = ' ';
  std::string_view argument_;
};

// 28..31; 31 for month numbers out of range.
int days_in_month(int month, int year);

// Fills `options` from the arguments (the first is the program name) and the
// MOLDRSTA value. Returns 0 when the run may go on, 1 when it must stop (the
// usage, and any diagnostic or invalid-value message, already printed).
int parse_command_line(std::span<const std::string_view> args,
                       std::optional<std::string_view> moldrsta, RunOptions& options,
                       const Console& console);

// 0 when all six date fields are valid, else 1 with the invalid-value message.
int check_dates(const RunOptions& options, Output& out);

}  // namespace kdk
