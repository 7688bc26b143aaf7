/*
 * Carries out one run from the arguments to the exit status: the logs are gathered, scanned by
 * several threads, put in time order and joined into one UsageReport, which goes to a JSON file,
 * an HTML page or the console table. Each scan fills its own LogUsage; the workers share the index
 * of the next log and a count of bytes read, which the progress thread reads as well. The scans
 * have to be over before the logs are sorted and added. A log that ends early does not stop the
 * run, it only changes the status.
 */
#include "app/report_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/log_inputs.h"
#include "app/report_options.h"
#include "app/version.h"
#include "base/platform.h"
#include "engine/scan.h"
#include "engine/selection.h"
#include "report/page_data.h"
#include "report/report_json.h"
#include "report/report_page.h"
#include "report/report_table.h"
#include "figures/stamp_time.h"
#include "figures/usage_over_time.h"

namespace kdk {
namespace {

// Logs this large show a progress line on a terminal.
constexpr std::uint64_t kProgressFromBytes = 64ull << 20;

// The first second of a --from date, where use starts to count.
std::optional<std::int64_t> window_start(const DateWindow& window) {
  // Bit 1 of the mode marks a given --from. Without it the start fields hold no date to count
  // from, and use counts from the beginning of the logs.
  if ((window.date_window_mode & 1) == 0) return std::nullopt;
  return day_number_of(CivilDate{window.start_year, window.start_month, window.start_day}) *
         kSecondsPerDay;
}

// Scans every log into its LogUsage, several at once when there are
// processors for them.
void scan_logs(const std::vector<LogInput>& inputs, const SelectionList& selection,
               const DateWindow& window, std::vector<LogUsage>& logs,
               std::atomic<std::uint64_t>& bytes_read) {
  // hardware_concurrency may return 0 when the number is unknown; that counts as one processor.
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  // More workers than logs would find nothing to do: 8 processors and 3 logs give 3 workers.
  const std::size_t workers = std::min<std::size_t>(processors, inputs.size());
  // One log alone gets the reader thread; several share the processors.
  const ReadAhead read_ahead =
      inputs.size() == 1 && reader_thread_pays() ? ReadAhead::kReaderThread : ReadAhead::kNone;
  // Each next++ hands out a different index, so one thread alone writes to a given logs[i] and no
  // lock is needed. The caller must have sized logs like inputs beforehand.
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < inputs.size(); i = next++) {
      LogUsage& log = logs[i];
      log.path = inputs[i].path;
      log.size = inputs[i].size;
      // A value of zero or more in complete_bytes marks a log whose last line is unfinished. The
      // same value becomes the scan's byte limit below, so the scan stops before that line.
      log.incomplete_last_line = inputs[i].complete_bytes >= 0;
      // A new state for every log, so that nothing is carried from one log to the next on the same
      // worker.
      const auto state = std::make_unique<ScanState>();
      UsageOverTimeSink sink(log, window_start(window));
      ScanSettings settings{selection, window, read_ahead};
      settings.byte_limit = inputs[i].complete_bytes;
      settings.bytes_read = &bytes_read;
      if (scan_log_file(log.path, settings, *state, sink) == ScanEnd::kCannotOpen) {
        log.end = ScanEnd::kCannotOpen;
      }
    }
  };
  std::vector<std::thread> threads;
  // Counting starts at 1 because the calling thread works too: 4 workers are 3 new threads and
  // this one.
  for (std::size_t i = 1; i < workers; ++i) threads.emplace_back(work);
  work();
  // The threads use next, work and other locals by reference, so they must end before this
  // function returns. After the joins the caller can read logs without a lock.
  for (std::thread& thread : threads) thread.join();
}

// A line on standard error that shows how far the scans are, erased at the end.
class ProgressLine {
 public:
  // The thread starts within the constructor and keeps references to err and bytes_read, so both
  // must outlive this object.
  ProgressLine(Output& err, std::atomic<std::uint64_t>& bytes_read, std::uint64_t total)
      : err_(err), bytes_read_(bytes_read), total_(total), thread_([this] { show(); }) {}
  ~ProgressLine() {
    {
      // The flag changes under the mutex, so the change cannot fall between the other thread's
      // test of done_ and its wait, where the wake-up would be lost.
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    // Joined before the line is erased; otherwise a last progress text could still appear after
    // the erasure.
    thread_.join();
    err_.write("\r\033[K");
  }

 private:
  void show() {
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for returns false when 250 ms pass without done_, and a line is printed; it returns
    // true once done_ is set, and the loop ends. Scans that finish within the first 250 ms show no
    // line.
    while (!wake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return done_; })) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // Megabytes are counted as millions of bytes, so a log right at the 64 << 20 threshold shows
      // as 67 MB.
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
  // Declared last because members are initialised in the order of declaration: the mutex, the
  // condition and done_ have to exist before show() runs.
  std::thread thread_;
};

// Logs in the order of their first record's stamp; logs without one keep
// their place after the others, in the order named.
void order_logs(std::vector<LogUsage>& logs) {
  // Stamps of none, 20 and 10 end up as 10, 20, none. Two logs without a stamp compare as equal,
  // and the stable sort leaves them in their given order.
  std::stable_sort(logs.begin(), logs.end(), [](const LogUsage& a, const LogUsage& b) {
    if (a.first_record_stamp && b.first_record_stamp) {
      return *a.first_record_stamp < *b.first_record_stamp;
    }
    return a.first_record_stamp.has_value() && !b.first_record_stamp.has_value();
  });
}

bool is_one_of_the_logs(const std::string& path, const std::vector<LogInput>& logs) {
  // The identity of the file is compared, not the spelling of the path, so another path to the
  // same log is recognised. A path that yields no identity matches no log.
  const std::optional<platform::FileIdentity> identity = platform::identity_of_path(path);
  return identity && std::any_of(logs.begin(), logs.end(),
                                 [&](const LogInput& log) { return log.identity == *identity; });
}

// Writes a report file through `write`; false (message printed) when it
// cannot be created or written.
template <typename Write>
bool write_report_file(const std::string& path, Output& err, Write write) {
  std::FILE* file = platform::create_report_file(path);
  if (file == nullptr) {
    err.print("kdk-report: cannot write %s\n", platform::path_for_console(path).c_str());
    return false;
  }
  FileOutput out(file);
  write(out);
  // Output is buffered, so a full disk may show only at the flush; ferror also reports a write
  // that failed earlier. Both are asked before fclose, after which file is no longer valid.
  const bool failed = std::fflush(file) != 0 || std::ferror(file) != 0;
  // fclose stands first in the condition so that the file is closed even when failed is already
  // true.
  if (std::fclose(file) != 0 || failed) {
    err.print("kdk-report: cannot write %s\n", platform::path_for_console(path).c_str());
    return false;
  }
  return true;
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
  const LogInputs inputs = gather_log_inputs(options.inputs);
  if (inputs.error) {
    err.print("kdk-report: %s\n", platform::path_for_console(*inputs.error).c_str());
    return kReportBadInput;
  }
  // Refused before any log is scanned or any report file is created, so that a slip in the command
  // line costs neither a long scan nor a log.
  for (const std::optional<std::string>* output : {&options.json_path, &options.html_path}) {
    if (*output && **output != "-" && is_one_of_the_logs(**output, inputs.logs)) {
      err.print("kdk-report: %s is one of the logs; the report is never written over a log\n",
                platform::path_for_console(**output).c_str());
      return kReportBadInput;
    }
  }
  SelectionList selection;
  if (options.features) selection.build(*options.features, err);

  // One element per input from the start, since the workers write to logs[i] and must not make the
  // vector grow.
  std::vector<LogUsage> logs(inputs.logs.size());
  std::atomic<std::uint64_t> bytes_read{0};
  std::uint64_t total = 0;
  for (const LogInput& log : inputs.logs) total += log.size;
  {
    // Stays null for a quiet run, without a terminal, or below the threshold. The block ends right
    // after the scans, so the progress line is gone before the messages below are printed.
    std::unique_ptr<ProgressLine> progress;
    if (progress_on_terminal && !options.quiet && total >= kProgressFromBytes) {
      progress = std::make_unique<ProgressLine>(err, bytes_read, total);
    }
    scan_logs(inputs.logs, selection, options.window, logs, bytes_read);
  }
  // Sorted before the features are added, so that the report takes in the logs by time and not in
  // the order they were named.
  order_logs(logs);
  UsageReport report;
  for (LogUsage& log : logs) report.add_log_features(log);

  int status = kReportOk;
  for (const LogUsage& log : logs) {
    if (log.end == ScanEnd::kEndOfLog) continue;
    // One log that ended early is enough for this status. The loop goes on, so each such log gets
    // its own message, and the report is still written.
    status = kReportEarlyEnd;
    const std::string path = platform::path_for_console(log.path);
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
  const unsigned processors = std::thread::hardware_concurrency();
  // With one processor, or an unknown number, this is 0; with 8 it is 8.
  const unsigned json_threads = processors > 1 ? processors : 0;
  if (options.json_path) {
    const auto write = [&](Output& to) {
      write_report_json(to, kProjectVersion, shown, logs, report, json_threads);
    };
    // Standard output belongs to the caller, so the JSON goes through out and nothing is opened or
    // closed here.
    if (*options.json_path == "-") {
      write(out);
    } else if (!write_report_file(*options.json_path, err, write)) {
      // A report that cannot be written outweighs a log that ended early: this status replaces
      // kReportEarlyEnd.
      return kReportBadInput;
    }
  }
  if (options.html_path) {
    const auto write = [&](Output& to) {
      write_report_page(to, [&](Output& data) {
        write_report_page_data(data, kProjectVersion, shown, logs, report);
      });
    };
    if (!write_report_file(*options.html_path, err, write)) return kReportBadInput;
  }
  // The table is printed only when no report file was asked for, which also keeps it out of JSON
  // sent to standard output.
  if (!options.json_path && !options.html_path && !options.quiet) {
    print_report_table(out, logs, report, options.verbose);
  }
  return status;
}

}  // namespace kdk
