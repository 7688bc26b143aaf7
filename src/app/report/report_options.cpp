/*
 * Turns the argument list into a ReportOptions in two passes. CLI11 first sorts the arguments into
 * plain strings, a list of logs and two flags; then the strings that were given are checked and
 * copied into the options, the dates also into the numeric fields of the date window. Help and
 * version text end the run early with kDone, and the first bad value ends it with kError and one
 * message. After kError the options may be partly filled, so a caller should use them only after
 * kRun.
 */
#include "app/report/report_options.h"

#include <CLI/CLI.hpp>

#include "app/version.h"
#include "figures/stamp_time.h"

namespace kdk {
namespace {

// Four, two and two digits between dashes, whether or not the day exists.
bool has_date_form(const std::string& text) {
  // The length is tested first, so that positions 4 and 7 exist when they are read. 2024-02-30
  // passes here although the day does not exist; 2024-2-30 fails on its length of 9.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

// The window's bound from an ISO date; false (message written) when it is none.
bool set_bound(const std::string& option, const std::string& text, std::int32_t& year,
               std::int32_t& month, std::int32_t& day, Output& err) {
  // parse_iso_date alone decides whether the date is accepted. has_date_form only picks the
  // wording of the refusal: 2023-02-29 is told "no such day", 29.02.2023 "not a date of the form".
  const std::optional<std::int64_t> day_number = parse_iso_date(text);
  if (!day_number) {
    err.write("kdk-report: " + option + ": " +
              (has_date_form(text) ? "no such day (years 0001 to 9999): "
                                   : "not a date of the form YYYY-MM-DD: ") +
              text + "\n");
    return false;
  }
  // The fixed positions rely on the text having been accepted above: 2024-03-09 gives 2024, 3 and
  // 9. A refused date returns earlier and leaves the three fields as they were.
  year = static_cast<std::int32_t>(std::stoi(text.substr(0, 4)));
  month = static_cast<std::int32_t>(std::stoi(text.substr(5, 2)));
  day = static_cast<std::int32_t>(std::stoi(text.substr(8, 2)));
  return true;
}

// The planning share from a whole percent, 50 to 100; false (message
// written) when it is none.
bool set_share(const std::string& text, std::uint32_t& share, Output& err) {
  std::uint32_t value = 0;
  // At most three characters, so value cannot exceed 999 and cannot overflow. An empty text is
  // refused here too, since the loop would never run for it.
  bool digits = !text.empty() && text.size() <= 3;
  for (const char c : text) {
    // One character that is no digit spoils the whole text, so "95%", "+95" and "9.5" are refused.
    // "095" has three digits and counts as 95.
    if (c < '0' || c > '9') digits = false;
    if (digits) value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (!digits || value < 50 || value > 100) {
    err.write("kdk-report: --share: not a whole percent from 50 to 100: " + text + "\n");
    return false;
  }
  // Stored only after the range check; a refused text leaves the share at its earlier value.
  share = value;
  return true;
}

}  // namespace

CommandLine parse_report_command_line(std::span<const std::string_view> args,
                                      ReportOptions& options, Output& out, Output& err) {
  CLI::App app{
      "Licence use over time from Korvane usage logs: peak in use, denials, users, day "
      "by day.",
      "kdk-report"};
  // The paths go straight into options.inputs, in contrast to the text options below, which are
  // parsed into local strings first.
  app.add_option("LOG", options.inputs,
                 "usage log files, or folders of them (not recursively); other files are skipped")
      ->required()
      ->type_name("");
  // These locals are bound by reference and filled during app.parse, so they have to live until
  // the parse is over. They are copied into the options only afterwards.
  std::string features, from, to, json, html, csv, share, prices, groups;
  // An option given twice: the last one counts, as in kdk-usage.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // Options added from here on take over the last-one-counts policy, so "--share 60 --share 90"
  // leaves "90" in share. LOG was added before the policy was set and does not get it.
  app.add_option("-f,--features", features,
                 "only these features: name or name,version (with or without the version's "
                 "'v'), items separated by ':'")
      ->type_name("LIST");
  app.add_option("--from", from,
                 "first day of the date window and of the report period (where the logs reach "
                 "it); use before it is cut off, and use still held when the window ends is "
                 "not seen (its record comes later)")->type_name("YYYY-MM-DD");
  app.add_option("--to", to,
                 "last day of the date window and of the report period (where the logs reach "
                 "it)")->type_name("YYYY-MM-DD");
  app.add_option("--share", share,
                 "the planning share: a pool needs the fewest licences that carry P % of its "
                 "use (a whole percent, 50 to 100; 100: its peak); default 95")
      ->type_name("P");
  app.add_option("--prices", prices,
                 "a CSV file of licence prices (columns feature, version, price per licence "
                 "and year, currency): what each pool's licences, spare and missing, cost a year")
      ->type_name("FILE");
  app.add_option("--groups", groups,
                 "a CSV file of users' groups (columns user, group: a department, project or "
                 "cost centre): each pool's use per group")
      ->type_name("FILE");
  app.add_option("--json", json, "write the report as JSON to FILE ('-': standard output)")
      ->type_name("FILE");
  app.add_option("--html", html, "write the report as an HTML page to FILE ('-': standard output)")
      ->type_name("FILE");
  app.add_option("--csv", csv,
                 "write the report as CSV tables into the folder DIR (created when missing; "
                 "docs/report-csv.md): pools, keys, days, hours, months, users, (with "
                 "--groups) groups, logs, findings, skipped files")
      ->type_name("DIR");
  app.add_flag("-q,--quiet", options.quiet, "no console table, no progress");
  app.add_flag("-v,--verbose", options.verbose,
               "list under the table each pool's keys and, over two months or more, its "
               "months and trend; each log's left-out record lines and findings");
  // "/x" is a path, never an option, on every system.
  app.allow_windows_style_options(false);
  // CLI11 answers this flag by throwing CallForVersion out of parse, with this text as its what();
  // the handler below writes it.
  app.set_version_flag("--version", std::string("kdk-report ") + std::string(kProjectVersion));

  // A string_view need not end in a null character, which parse expects of each argument, so the
  // arguments are copied into strings. The pointers refer into argv, which must not change until
  // parse returns.
  std::vector<std::string> argv(args.begin(), args.end());
  std::vector<const char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(arg.c_str());
  // CallForHelp and CallForVersion are themselves kinds of ParseError. Their handlers have to
  // stand before the general one, or --help would end as an error on standard error.
  try {
    // The first pointer is taken as the program name and not as a LOG, which is why args has to
    // start with it.
    app.parse(static_cast<int>(pointers.size()), pointers.data());
  } catch (const CLI::CallForHelp&) {
    out.write(app.help());
    return CommandLine::kDone;
  } catch (const CLI::CallForVersion& version) {
    out.write(std::string(version.what()) + "\n");
    return CommandLine::kDone;
  } catch (const CLI::ParseError& error) {
    err.write("kdk-report: " + std::string(error.what()) + " (see kdk-report --help)\n");
    return CommandLine::kError;
  }
  // count tells an option that was given from one that was not. An absent option leaves its
  // optional without a value, which later code can tell apart from a text.
  if (app.count("-f") > 0) options.features = features;
  if (app.count("--json") > 0) options.json_path = json;
  if (app.count("--prices") > 0) options.prices_path = prices;
  if (app.count("--groups") > 0) options.groups_path = groups;
  if (app.count("--html") > 0) options.html_path = html;
  if (app.count("--csv") > 0) {
    // An empty name would put the tables at the top of the file system.
    if (csv.empty()) {
      err.write("kdk-report: --csv: the folder's name is empty\n");
      return CommandLine::kError;
    }
    options.csv_folder = csv;
  }
  // Without --share nothing is checked and the default of ReportOptions stays.
  if (app.count("--share") > 0 && !set_share(share, options.share, err)) return CommandLine::kError;
  DateWindow& window = options.window;
  if (app.count("--from") > 0) {
    if (!set_bound("--from", from, window.start_year, window.start_month, window.start_day, err)) {
      return CommandLine::kError;
    }
    options.from = from;
    // Bit 1 says that the start fields hold a date, bit 2 below that the end fields do. With both
    // options the mode is 3, with --to alone it is 2.
    window.date_window_mode |= 1;
  }
  if (app.count("--to") > 0) {
    if (!set_bound("--to", to, window.end_year, window.end_month, window.end_day, err)) {
      return CommandLine::kError;
    }
    options.to = to;
    window.date_window_mode |= 2;
  }
  // Both texts passed set_bound before they were stored, so parsing them again yields a value to
  // dereference. Equal dates are allowed and give a window of one day.
  if (options.from && options.to && *parse_iso_date(*options.from) > *parse_iso_date(*options.to)) {
    err.write("kdk-report: --from " + *options.from + " is after --to " + *options.to + "\n");
    return CommandLine::kError;
  }
  return CommandLine::kRun;
}

}  // namespace kdk
