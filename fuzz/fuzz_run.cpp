// Fuzz target: one whole run of the tool over a log held in memory.
//
// Input: one flags byte, then (flag kMoreArguments) one line of further
// arguments separated by single spaces, then the bytes of the usage log.
// The log and the CSV file are memory files opened through their
// /proc/self/fd paths, so the run opens, checks and creates them exactly as
// it does real files. Beyond the sanitizers the target checks that the run
// ends with a known exit status and never changes the log, and that the scan
// gives the same output, findings and CSV bytes with and without its reader
// thread.
#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/usage/options.h"
#include "app/usage/run.h"
#include "app/usage/run_state.h"
#include "app/usage/usage_scan.h"
#include "report/csv_writer.h"
#include "base/output.h"

namespace {

enum Flags : std::uint8_t {
  kCsvMode = 1 << 0,           // -c onto a memory file
  kPathFromMoldrsta = 1 << 1,  // no -l: the log path comes from MOLDRSTA
  kUtf8Locale = 1 << 2,        // C.UTF-8 instead of C (character set and short date)
  kMoreArguments = 1 << 3,     // a line of further arguments follows the flags
};

struct MemoryFile {
  int fd;
  std::string path;
};

MemoryFile make_memory_file(const char* name) {
  const int fd = memfd_create(name, 0);
  if (fd < 0) std::abort();
  return {fd, "/proc/self/fd/" + std::to_string(fd)};
}

void replace_content(const MemoryFile& file, std::string_view bytes) {
  if (ftruncate(file.fd, 0) != 0) std::abort();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        pwrite(file.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
}

std::string read_content(const MemoryFile& file) {
  std::string bytes;
  char block[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = pread(file.fd, block, sizeof block, at);
    if (n < 0) std::abort();
    if (n == 0) return bytes;
    bytes.append(block, static_cast<std::size_t>(n));
    at += n;
  }
}

// An argument that could name another file to read or write (-l, -c, alone
// or inside a group of letters) would let the fuzzer touch real files.
bool names_a_file(std::string_view argument) {
  return argument.size() > 1 && argument[0] == '-' &&
         argument.find_first_of("cl") != std::string_view::npos;
}

struct ScanOutcome {
  kdk::ScanEnd end;
  std::string out;  // scan messages, summary rows, session report, findings
  std::string csv;
  bool operator==(const ScanOutcome&) const = default;
};

// One scan of `log` straight through scan_log_stream, with the options the
// run would have; nullopt when the command line stops the run.
std::optional<ScanOutcome> scan_directly(std::span<const std::string_view> args,
                                         std::optional<std::string_view> moldrsta,
                                         std::string_view log, bool csv_mode,
                                         kdk::ReadAhead read_ahead) {
  kdk::StringOutput out;
  kdk::StringOutput err;
  const kdk::Console console{out, err, nullptr};
  const auto state = std::make_unique<kdk::RunState>();
  if (kdk::parse_command_line(args, moldrsta, state->options, console) != 0) return std::nullopt;
  if (state->options.given('f')) state->selection.build(state->options.feature_list, out);

  std::string log_bytes(log);
  std::FILE* log_file = fmemopen(log_bytes.data(), log_bytes.size(), "rb");
  if (log_file == nullptr) return std::nullopt;  // an empty buffer
  char* csv_bytes = nullptr;
  std::size_t csv_size = 0;
  std::FILE* csv_file = csv_mode ? open_memstream(&csv_bytes, &csv_size) : nullptr;
  std::optional<kdk::CsvWriter> csv;
  if (csv_file != nullptr) csv.emplace(csv_file);

  ScanOutcome outcome{};
  outcome.end = kdk::scan_log_stream(*state, console, log_file, csv.has_value() ? &*csv : nullptr,
                                     read_ahead);
  std::fclose(log_file);
  if (csv_file != nullptr) {
    std::fclose(csv_file);
    outcome.csv.assign(csv_bytes, csv_size);
    std::free(csv_bytes);
  }
  state->session_report.print_session_report(out, state->findings.finding_count());
  state->findings.print_findings(out);
  outcome.out = out.text();
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const MemoryFile log = make_memory_file("usage.log");
  static const MemoryFile csv = make_memory_file("export.csv");
  if (size == 0) return 0;

  const std::uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string_view more_arguments;
  if ((flags & kMoreArguments) != 0) {
    const std::size_t line_end = rest.find('\n');
    more_arguments = rest.substr(0, line_end);
    rest = line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1);
  }
  replace_content(log, rest);
  replace_content(csv, "stale");

  std::vector<std::string_view> args{"kdk-usage"};
  if ((flags & kPathFromMoldrsta) == 0) {
    args.emplace_back("-l");
    args.emplace_back(log.path);
  }
  if ((flags & kCsvMode) != 0) {
    args.emplace_back("-c");
    args.emplace_back(csv.path);
  }
  if (!more_arguments.empty()) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t space = more_arguments.find(' ', start);
      const std::string_view argument = more_arguments.substr(start, space - start);
      if (!names_a_file(argument)) args.push_back(argument);
      if (space == std::string_view::npos) break;
      start = space + 1;
    }
  }
  const std::optional<std::string_view> moldrsta =
      (flags & kPathFromMoldrsta) != 0 ? std::optional<std::string_view>(log.path) : std::nullopt;

  std::setlocale(LC_ALL, (flags & kUtf8Locale) != 0 ? "C.UTF-8" : "C");
  kdk::StringOutput out;
  kdk::StringOutput err;
  const kdk::Console console{out, err, nullptr};
  const int status = kdk::run_kdk_usage(args, moldrsta, console);

  if (status != kdk::kExitOk && status != kdk::kExitFailure && status != kdk::kExitEarlyEnd) {
    std::abort();
  }
  if (read_content(log) != rest) std::abort();  // the usage log is never changed

  const bool csv_mode = (flags & kCsvMode) != 0;
  const auto plain = scan_directly(args, moldrsta, rest, csv_mode, kdk::ReadAhead::kNone);
  const auto threaded =
      scan_directly(args, moldrsta, rest, csv_mode, kdk::ReadAhead::kReaderThread);
  if (plain.has_value() != threaded.has_value() || (plain.has_value() && !(*plain == *threaded))) {
    std::abort();
  }
  return 0;
}
