#include "app/report/report_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "app/report/feature_hint.h"
#include "app/report/log_copies.h"
#include "app/report/log_inputs.h"
#include "app/report/groups_file.h"
#include "app/report/price_file.h"
#include "app/report/report_files.h"
#include "app/report/report_options.h"
#include "app/version.h"
#include "base/platform.h"
#include "compressed/gzip_bytes.h"
#include "engine/scan.h"
#include "engine/selection.h"
#include "report/page_data.h"
#include "report/report_csv.h"
#include "report/report_json.h"
#include "report/report_page.h"
#include "report/report_table.h"
#include "figures/report_period.h"
#include "figures/stamp_time.h"
#include "figures/usage_over_time.h"

namespace kdk {
namespace {

// Logs this large show a progress line on a terminal.
constexpr std::uint64_t kProgressFromBytes = 64ull << 20;

// What the scans found beyond the figures: per log, the bytes of its text
// (decompressed) and, for a compressed log that ended early, why.
struct ScannedTexts {
  std::vector<std::uint64_t> lengths;
  std::vector<std::string> damage;
  std::map<std::string, std::string> damage_by_path;  // the damaged ones, once the scans are done
};

// Takes the copies out of the logs scanned (in the order of `inputs`), each
// with a note and an entry in `skipped`; keeps each damaged log's reason by
// its path, as the logs are ordered next.
void drop_copies(const std::vector<LogInput>& inputs, ScannedTexts& texts,
                 std::vector<LogUsage>& logs, std::vector<SkippedFile>& skipped, Output& err) {
  std::vector<LogText> log_texts;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    log_texts.push_back({inputs[i].content_start, texts.lengths[i]});
  }
  const std::vector<std::optional<std::size_t>> copy_of = find_log_copies(log_texts);
  std::vector<LogUsage> kept;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    if (copy_of[i]) {
      const std::string& original = inputs[*copy_of[i]].path;
      err.print("kdk-report: skipped %s: a copy of %s\n",
                platform::path_for_console(inputs[i].path).c_str(),
                platform::path_for_console(original).c_str());
      skipped.push_back({inputs[i].path, "copy", original});
      continue;
    }
    if (!texts.damage[i].empty()) texts.damage_by_path[inputs[i].path] = texts.damage[i];
    kept.push_back(std::move(logs[i]));
  }
  logs = std::move(kept);
}

// Scans a compressed log through its decompressed bytes, which count as
// complete (no byte limit); the progress counts its compressed bytes.
ScanEnd scan_compressed_log(const LogInput& input, const ScanSettings& settings,
                            GzipBytes::Inflate inflate, ScanState& state, RecordSink& sink,
                            std::atomic<std::uint64_t>& bytes_read, ScannedTexts& texts,
                            std::size_t index) {
  std::FILE* file = platform::open_log(input.path);
  if (file == nullptr) return ScanEnd::kCannotOpen;
  ScanEnd end;
  {
    GzipBytes bytes(file, inflate, &bytes_read);
    end = scan_log(bytes, settings, state, sink);
    // Damage that decompresses into text shows only at the data's check:
    // a scan that ended early on such text is blamed on the damage.
    if (end == ScanEnd::kLineError) {
      std::vector<char> rest(64 * 1024);
      while (bytes.read(rest.data(), rest.size()) > 0) {
      }
    }
    texts.lengths[index] = bytes.bytes_out();
    texts.damage[index] = bytes.damage();
  }
  std::fclose(file);
  return end;
}

// The day numbers of a --from and a --to date.
std::optional<std::int64_t> window_first_day(const DateWindow& window) {
  if ((window.date_window_mode & 1) == 0) return std::nullopt;
  return day_number_of(CivilDate{window.start_year, window.start_month, window.start_day});
}
std::optional<std::int64_t> window_last_day(const DateWindow& window) {
  if ((window.date_window_mode & 2) == 0) return std::nullopt;
  return day_number_of(CivilDate{window.end_year, window.end_month, window.end_day});
}

// The first second of a --from date, where use starts to count.
std::optional<std::int64_t> window_start(const DateWindow& window) {
  const std::optional<std::int64_t> day = window_first_day(window);
  if (!day) return std::nullopt;
  return *day * kSecondsPerDay;
}

// Scans every log into its LogUsage, several at once when there are
// processors for them.
void scan_logs(const std::vector<LogInput>& inputs, const SelectionList& selection,
               const DateWindow& window, std::vector<LogUsage>& logs,
               std::atomic<std::uint64_t>& bytes_read, ScannedTexts& texts,
               UserHandOver hand_over = UserHandOver::kAtScanEnd) {
  texts.lengths.assign(inputs.size(), 0);
  texts.damage.assign(inputs.size(), {});
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t workers = std::min<std::size_t>(processors, inputs.size());
  // One log alone gets the reader thread; several share the processors.
  const ReadAhead read_ahead =
      inputs.size() == 1 && reader_thread_pays() ? ReadAhead::kReaderThread : ReadAhead::kNone;
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < inputs.size(); i = next++) {
      LogUsage& log = logs[i];
      log.path = inputs[i].path;
      log.size = inputs[i].size;
      log.incomplete_last_line = inputs[i].complete_bytes >= 0;
      const auto state = std::make_unique<ScanState>();
      UsageOverTimeSink sink(log, window_start(window), hand_over);
      ScanSettings settings{selection, window, read_ahead};
      if (inputs[i].compressed) {
        // One log alone is decompressed on a thread of its own as well.
        const GzipBytes::Inflate inflate = read_ahead == ReadAhead::kNone
                                               ? GzipBytes::Inflate::kOnReadersThread
                                               : GzipBytes::Inflate::kThreadOfItsOwn;
        if (scan_compressed_log(inputs[i], settings, inflate, *state, sink, bytes_read, texts, i) ==
            ScanEnd::kCannotOpen) {
          log.end = ScanEnd::kCannotOpen;
        }
        log.size = texts.lengths[i];
        continue;
      }
      texts.lengths[i] = inputs[i].size;
      settings.byte_limit = inputs[i].complete_bytes;
      settings.bytes_read = &bytes_read;
      if (scan_log_file(log.path, settings, *state, sink) == ScanEnd::kCannotOpen) {
        log.end = ScanEnd::kCannotOpen;
      }
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  for (std::thread& thread : threads) thread.join();
}

// A line on standard error that shows how far the scans are, erased at the end.
class ProgressLine {
 public:
  ProgressLine(Output& err, std::atomic<std::uint64_t>& bytes_read, std::uint64_t total)
      : err_(err), bytes_read_(bytes_read), total_(total), thread_([this] { show(); }) {}
  ~ProgressLine() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
    err_.write("\r\033[K");
  }

 private:
  void show() {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return done_; })) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      const double mb = static_cast<double>(bytes_read_.load()) / 1e6;
      err_.print("\rkdk-report: read %.0f of %.0f MB, %.0f MB/s", mb,
                 static_cast<double>(total_) / 1e6, seconds > 0 ? mb / seconds : 0.0);
    }
  }

  Output& err_;
  std::atomic<std::uint64_t>& bytes_read_;
  std::uint64_t total_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread thread_;
};

// Logs in the order of their first record's stamp; logs without one keep
// their place after the others, in the order named.
void order_logs(std::vector<LogUsage>& logs) {
  std::stable_sort(logs.begin(), logs.end(), [](const LogUsage& a, const LogUsage& b) {
    if (a.first_record_stamp && b.first_record_stamp) {
      return *a.first_record_stamp < *b.first_record_stamp;
    }
    return a.first_record_stamp.has_value() && !b.first_record_stamp.has_value();
  });
}

// The message that refuses a report over one of the inputs at `path`: a log,
// a file passed over (every file of a folder named is one or the other), or
// the price or groups file (groups.csv in the tables' folder may well be
// the groups file); none when `path` is no input file.
std::optional<std::string> over_an_input(const std::string& path, const LogInputs& inputs,
                                         const ReportOptions& options) {
  const std::optional<platform::FileIdentity> identity = platform::identity_of_path(path);
  if (!identity) return std::nullopt;
  const std::string shown = platform::path_for_console(path);
  for (const auto& [option, file] :
       {std::pair{"--prices", &options.prices_path}, std::pair{"--groups", &options.groups_path}}) {
    if (*file && platform::identity_of_path(**file) == identity) {
      std::string refused = shown;
      refused.append(" is the file of ")
          .append(option)
          .append("; the report is never written over an input");
      return refused;
    }
  }
  if (std::any_of(inputs.logs.begin(), inputs.logs.end(),
                  [&](const LogInput& log) { return log.identity == *identity; })) {
    return shown + " is one of the logs; the report is never written over a log";
  }
  const std::vector<platform::FileIdentity>& others = inputs.skipped_identities;
  if (std::find(others.begin(), others.end(), *identity) != others.end()) {
    return shown + " is one of the input files; the report is never written over an input";
  }
  return std::nullopt;
}

// "3 files skipped: a, b, c", the first few named; "no files in them" for none.
std::string skipped_files_named(const std::vector<SkippedFile>& skipped) {
  constexpr std::size_t kNamed = 5;
  if (skipped.empty()) return "no files in them";
  std::string text = std::to_string(skipped.size()) + (skipped.size() == 1 ? " file" : " files") +
                     " skipped: ";
  for (std::size_t i = 0; i < skipped.size() && i < kNamed; ++i) {
    if (i > 0) text += ", ";
    text += platform::path_for_console(skipped[i].path);
  }
  if (skipped.size() > kNamed) text += " and " + std::to_string(skipped.size() - kNamed) + " more";
  return text;
}

// The features the logs hold, each name and version once, in log order.
std::vector<HeldFeature> features_held(const std::vector<LogInput>& inputs,
                                       const DateWindow& window) {
  std::vector<LogUsage> logs(inputs.size());
  std::atomic<std::uint64_t> bytes_read{0};
  ScannedTexts texts;
  scan_logs(inputs, SelectionList{}, window, logs, bytes_read, texts);
  order_logs(logs);
  std::vector<HeldFeature> held;
  for (const LogUsage& log : logs) {
    for (const auto& feature : log.features) {
      const bool known = std::any_of(held.begin(), held.end(), [&](const HeldFeature& h) {
        return h.name == feature->name && h.version == feature->version;
      });
      if (!known) held.push_back({feature->name, feature->version});
    }
  }
  return held;
}

// Says on `err` which features the logs hold nearest to the list that
// selected nothing (read again without the list).
void hint_at_features_held(const std::string& feature_list, const std::vector<LogInput>& inputs,
                           const DateWindow& window, Output& err) {
  constexpr std::size_t kShown = 5;
  const std::vector<HeldFeature> held = features_held(inputs, window);
  if (held.empty()) {
    err.print("kdk-report: no record matches -f %s; the logs hold no records%s\n",
              feature_list.c_str(), window.date_window_mode != 0 ? " in the date window" : "");
    return;
  }
  std::string names;
  for (const HeldFeature& feature : nearest_features(feature_list, held, kShown)) {
    names += " " + feature.name + "," + feature.version;
  }
  err.print("kdk-report: no record matches -f %s; nearest of the %zu features the logs hold:%s\n",
            feature_list.c_str(), held.size(), names.c_str());
}

}  // namespace

int run_kdk_report(std::span<const std::string_view> args, Output& out, Output& err,
                   bool progress_on_terminal) {
  ReportOptions options;
  switch (parse_report_command_line(args, options, out, err)) {
    case CommandLine::kDone:
      return kReportOk;
    case CommandLine::kError:
      return kReportBadInput;
    case CommandLine::kRun:
      break;
  }
  std::optional<PriceList> prices;
  if (options.prices_path) {
    prices = read_price_file(*options.prices_path, err);
    if (!prices) return kReportBadInput;
  }
  std::optional<UserGroups> groups;
  if (options.groups_path) {
    groups = read_groups_file(*options.groups_path, err);
    if (!groups) return kReportBadInput;
  }
  const LogInputs inputs = gather_log_inputs(options.inputs);
  if (inputs.error) {
    err.print("kdk-report: %s\n", platform::path_for_console(*inputs.error).c_str());
    return kReportBadInput;
  }
  // Every file a report would write, with its option.
  std::vector<std::pair<std::string_view, std::string>> report_files;
  if (options.json_path) report_files.emplace_back("--json", *options.json_path);
  if (options.html_path) report_files.emplace_back("--html", *options.html_path);
  if (options.csv_folder) {
    for (std::string& table : csv_table_paths(*options.csv_folder, groups.has_value())) {
      report_files.emplace_back("--csv", std::move(table));
    }
  }
  for (const auto& [option, path] : report_files) {
    if (path == "-") continue;
    if (const std::optional<std::string> refused = over_an_input(path, inputs, options)) {
      err.print("kdk-report: %s\n", refused->c_str());
      return kReportBadInput;
    }
  }
  for (std::size_t i = 0; i < report_files.size(); ++i) {
    for (std::size_t j = i + 1; j < report_files.size(); ++j) {
      const auto& [first_option, first] = report_files[i];
      const auto& [second_option, second] = report_files[j];
      if (first_option == second_option || !same_report_file(first, second)) continue;
      err.print("kdk-report: %s and %s both name %s; each report needs a file of its own\n",
                std::string(first_option).c_str(), std::string(second_option).c_str(),
                first == "-" ? "standard output" : platform::path_for_console(second).c_str());
      return kReportBadInput;
    }
  }
  if (inputs.logs.empty()) {
    err.print("kdk-report: no usage log among the inputs (%s)\n",
              skipped_files_named(inputs.skipped).c_str());
    return kReportBadInput;
  }
  SelectionList selection;
  if (options.features) selection.build(without_version_v(*options.features), err);
  std::vector<SkippedFile> skipped = inputs.skipped;
  for (const SkippedFile& file : skipped) {
    err.print("kdk-report: skipped %s: not a usage log\n",
              platform::path_for_console(file.path).c_str());
  }

  const unsigned processors = std::thread::hardware_concurrency();
  // The JSON or the CSV tables of a report's only log are written on several
  // processors while its users are handed to its features (on a hundred
  // thousand keys that takes as long as the JSON's own work).
  const UserHandOver hand_over =
      (options.json_path || options.csv_folder) && inputs.logs.size() == 1 && processors > 1
          ? UserHandOver::kLater
          : UserHandOver::kAtScanEnd;
  std::vector<LogUsage> logs(inputs.logs.size());
  std::atomic<std::uint64_t> bytes_read{0};
  ScannedTexts texts;
  std::uint64_t total = 0;
  for (const LogInput& log : inputs.logs) total += log.size;
  {
    std::unique_ptr<ProgressLine> progress;
    if (progress_on_terminal && !options.quiet && total >= kProgressFromBytes) {
      progress = std::make_unique<ProgressLine>(err, bytes_read, total);
    }
    scan_logs(inputs.logs, selection, options.window, logs, bytes_read, texts, hand_over);
  }
  drop_copies(inputs.logs, texts, logs, skipped, err);
  order_logs(logs);
  ReportScope scope = report_scope(logs, window_first_day(options.window),
                                   window_last_day(options.window));
  scope.share = options.share;
  if (prices) scope.prices = &*prices;
  if (groups) scope.groups = &*groups;
  for (LogUsage& log : logs) {
    if (scope.period) add_early_uses(log, scope.period->start);
    log.covered = std::vector<TimeStretch>();  // the scope holds what the writers need
  }
  UsageReport report;
  std::unique_ptr<UserFigureTable> users_to_hand;
  if (logs.size() == 1 && logs[0].users_to_hand) {
    users_to_hand = report.add_only_log_features(logs[0]);
  } else {
    for (LogUsage& log : logs) report.add_log_features(log);
  }

  int status = kReportOk;
  for (const LogUsage& log : logs) {
    if (log.end == ScanEnd::kEndOfLog) continue;
    status = kReportEarlyEnd;
    const std::string path = platform::path_for_console(log.path);
    if (const auto damage = texts.damage_by_path.find(log.path);
        damage != texts.damage_by_path.end()) {
      err.print("kdk-report: %s: compressed log %s; read up to there\n", path.c_str(),
                damage->second.c_str());
      continue;
    }
    switch (log.end) {
      case ScanEnd::kLineError:
        err.print("kdk-report: %s: record line %d has no leading group; read up to there\n",
                  path.c_str(), log.end_record_counter);
        break;
      case ScanEnd::kCannotOpen:
        err.print("kdk-report: cannot read %s\n", path.c_str());
        break;
      default:
        err.print("kdk-report: %s: could not be read to its end\n", path.c_str());
        break;
    }
  }

  const ReportSelection shown{options.features, options.from, options.to};
  const unsigned writer_threads = processors > 1 ? processors : 0;
  {
    // The users are handed over while the JSON and the tables are written.
    ReadyCount users_handed;
    std::thread handing;
    if (users_to_hand) {
      handing = std::thread([&] {
        users_to_hand->hand_to(report.features(), report.user_names(), &users_handed);
      });
    }
    ReadyCount* const users_in = users_to_hand ? &users_handed : nullptr;
    bool written = true;
    if (options.json_path) {
      written = write_report_file(*options.json_path, out, err, [&](Output& to) {
        write_report_json(to, kProjectVersion, shown, logs, report, writer_threads, skipped,
                          users_in, &scope);
      });
    }
    if (written && options.csv_folder) {
      const auto write_tables = [&](const CsvTableOutputs& tables) {
        write_report_csv(tables, logs, report, scope, skipped, writer_threads, users_in);
      };
      written = write_csv_tables(*options.csv_folder, groups.has_value(), err, write_tables);
    }
    if (handing.joinable()) handing.join();
    if (!written) return kReportBadInput;
  }
  if (options.html_path) {
    const auto write = [&](Output& to) {
      write_report_page(to, [&](Output& data) {
        write_report_page_data(data, kProjectVersion, shown, logs, report, kPagePointBudget, skipped,
                               &scope);
      });
    };
    if (!write_report_file(*options.html_path, out, err, write)) return kReportBadInput;
  }
  if (!options.json_path && !options.html_path && !options.csv_folder && !options.quiet) {
    print_report_table(out, logs, report, scope, skipped, options.verbose);
  }
  if (report.features().empty() && options.features && status == kReportOk) {
    hint_at_features_held(*options.features, inputs.logs, options.window, err);
  }
  return status;
}

}  // namespace kdk
