#include "log/scan.h"

#include <array>

#include "integrity/verification.h"
#include "log/line_reader.h"
#include "log/log_format.h"
#include "log/read_ahead.h"
#include "log/numbers.h"
#include "log/record_parser.h"
#include "log/tokens.h"
#include "report/platform.h"
#include "report/summary.h"

namespace kdk {
namespace {

bool second_processor() { return std::thread::hardware_concurrency() > 1; }

// A reader thread splits the log and computes the line checksums ahead of
// the scan when a second processor can run it.
ReadAhead read_ahead_of_run() {
  return second_processor() ? ReadAhead::kReaderThread : ReadAhead::kNone;
}

bool contains(std::string_view line, std::string_view keyword) {
  return line.find(keyword) != std::string_view::npos;
}

// State of one scan; gone when the scan ends.
class Scanner {
 public:
  Scanner(RunState& state, const Console& console, CsvWriter* csv)
      : state_(state), console_(console), csv_(csv) {}

  ScanEnd run(std::FILE* log, ReadAhead read_ahead) {
    state_.statistics.reset();
    // With an export to write, the reader's body marks also note the bodies
    // the rows can copy as they stand.
    if (csv_ != nullptr && read_ahead == ReadAhead::kReaderThread) {
      read_ahead = ReadAhead::kReaderThreadNotingPlain;
    }
    PieceSource source(log, read_ahead);
    PreparedPiece prepared;
    const LinePiece& piece = prepared.piece;
    ScanEnd end = ScanEnd::kEndOfLog;
    for (;;) {
      const LineReader::Status status = source.next(prepared);
      if (status == LineReader::Status::kEnd) break;
      if (status == LineReader::Status::kReadError) {
        console_.out.print("Unable to read %s\n", console_path().c_str());
        end = ScanEnd::kReadError;
        break;
      }
      if (piece.length() < kMinLineChars) continue;
      end = prepared.ahead != nullptr ? handle_record(piece.text, prepared.ahead)
                                      : handle_line(piece.text);
      if (end != ScanEnd::kEndOfLog) break;
    }
    report_open_session();
    if (csv_ == nullptr) print_summary_rows(console_.out, state_.statistics);
    return end;
  }

 private:
  std::string console_path() const { return platform::path_for_console(state_.options.log_path); }

  void report_open_session() {
    if (session_open_ && state_.findings.has_room()) {
      state_.findings.add_formatted(kNoLineNumber,
                                    " Shut down message is missing for session ID %d  .",
                                    state_.verification.session_number);
    }
  }

  ScanEnd handle_line(std::string_view line) {
    if (line.find(kMarkerHash) == std::string_view::npos) return handle_record(line, nullptr);
    bool marker = false;
    VerificationState& v = state_.verification;
    if (contains(line, kStartupKeyword)) {
      report_open_session();
      const StartupCheck check = check_startup_line(state_.findings, line);
      v.session_number = check.session_number;
      log_version_ = check.log_version;
      if (log_version_ >= kLogVersion2) v.chain_value = check.chain_value;
      // The later tests see only the text before the session number.
      line = session_number_of(line, log_version_).text_before;
      v.chain_addend = 0;
      session_open_ = true;
      record_position_ = 0;
      if (log_version_ < kLogVersion2) {
        v.chain_value = 0;
      } else {
        v.chain_addend = kChainAddendV2;
      }
      marker = true;
    }
    if (contains(line, kShutdownKeyword)) {
      if (!session_open_ && state_.findings.has_room()) {
        state_.findings.add_finding(0, " Start up message is missing");
      }
      session_open_ = false;
      v.chain_value = 0;
      state_.session_report.note_session(v.session_number);
      record_position_ = 0;
      marker = true;
    }
    if (contains(line, kSwitchKeyword)) marker = true;
    if (marker) {
      const std::size_t hash = line.find(kMarkerHash);
      if (hash != std::string_view::npos) line = line.substr(0, hash);
      if (line.empty()) return ScanEnd::kEndOfLog;
    }
    return handle_record(line, nullptr);
  }

  // `ahead`: the checksum and parts of a line without "#", worked out ahead
  // by the reader; null to find them here.
  ScanEnd handle_record(std::string_view line, const LineAhead* ahead) {
    record_position_ = wrapping_add(record_position_, 1);
    RecordLineParts found;
    const RecordLineParts& parts = ahead != nullptr ? ahead->parts : (found = split_record_line(line));
    group_.first_layout_number = parts.first_layout_number;
    group_.second_layout_number = parts.second_layout_number;
    group_.vendor_code = parts.vendor_code.of(line);
    if (!parts.has_leading_group) {
      console_.out.print("Error in Line number %d of file %s. Exiting\n", record_counter_,
                         console_path().c_str());
      return ScanEnd::kLineError;
    }
    int layout = group_.second_layout_number != 0 ? group_.second_layout_number
                                                  : group_.first_layout_number;
    const VerifyContext context{state_.verification, state_.findings,
                                ahead != nullptr ? &ahead->checksum : nullptr, &parts,
                                body_marks_of(line, parts, ahead)};
    if (verify_and_parse(context, line, work_, record_, group_, layout, log_version_,
                         record_position_) != 0) {
      return ScanEnd::kEndOfLog;
    }
    // Lines of the encoded layouts are verified but never reported.
    if (layout == kLayoutEncodedFields || layout == kLayoutEncodedBody) return ScanEnd::kEndOfLog;

    RecordTokens tokens;
    switch (select_record(record_, state_.selection, state_.options, tokens)) {
      case Selection::kPassedOver:
        return ScanEnd::kEndOfLog;
      case Selection::kRejected:
        record_counter_ = wrapping_add(record_counter_, 1);
        return ScanEnd::kEndOfLog;
      case Selection::kSelected:
        break;
    }
    // An export prints no summary, so its records are not counted; their
    // keys still fill the table as they would.
    AddResult added;
    if (csv_ != nullptr) {
      csv_->write_csv_row(record_, log_version_, &tokens);
      added = state_.statistics.add_key(record_, console_.out);
    } else {
      added = state_.statistics.add_record(record_, console_.out);
    }
    if (added == AddResult::kFull) return ScanEnd::kTableFull;
    record_counter_ = wrapping_add(record_counter_, 1);
    return ScanEnd::kEndOfLog;
  }

  // The token marks of the body after its stamp when made before the parse:
  // by the reader, or here for an export, whose marks also note a body the
  // row can copy as it stands (the row then tests only the stamp).
  const TokenMarks* body_marks_of(std::string_view line, const RecordLineParts& parts,
                                  const LineAhead* ahead) {
    if (ahead != nullptr && ahead->body_marks != nullptr) return ahead->body_marks;
    if (csv_ == nullptr || !mark_record_body(parts.body.of(line), body_marks_, true)) return nullptr;
    return &body_marks_;
  }

  RunState& state_;
  const Console& console_;
  CsvWriter* csv_;
  bool session_open_ = false;
  int log_version_ = kLogVersion0;
  std::int32_t record_position_ = 0;
  std::int32_t record_counter_ = 1;
  LeadingGroup group_;
  UsageRecord record_;
  TokenMarks body_marks_;  // the marks body_marks_of makes
  std::array<char, kMaxReadChars + 1> work_{};  // the line being verified and parsed
};

}  // namespace

ScanEnd scan_log_stream(RunState& state, const Console& console, std::FILE* log, CsvWriter* csv,
                        ReadAhead read_ahead) {
  return Scanner(state, console, csv).run(log, read_ahead);
}

ScanResult scan_usage_log(RunState& state, const Console& console) {
  const RunOptions& options = state.options;
  std::FILE* log = platform::open_log(options.log_path);
  if (log == nullptr) {
    console.out.print("Unable to open %s\n", platform::path_for_console(options.log_path).c_str());
    return {ScanEnd::kCannotOpen, false};
  }
  if (options.csv_path.empty()) {
    const ScanEnd end = scan_log_stream(state, console, log, nullptr, read_ahead_of_run());
    std::fclose(log);
    return {end, false};
  }

  // Creating the CSV file empties it: never when it is the log itself.
  std::FILE* csv_file =
      platform::is_same_file(log, options.csv_path) ? nullptr : platform::create_csv(options.csv_path);
  if (csv_file == nullptr) {
    std::fclose(log);
    console.out.print("Unable to open %s\n", platform::path_for_console(options.csv_path).c_str());
    return {ScanEnd::kCannotOpen, false};
  }
  CsvWriter csv(csv_file, second_processor() ? CsvWriteBehind::kWriterThread : CsvWriteBehind::kNone);
  const ScanEnd end = scan_log_stream(state, console, log, &csv, read_ahead_of_run());
  std::fclose(log);
  csv.finish();
  const bool write_failed = csv.write_failed() || std::fflush(csv_file) != 0 ||
                            std::ferror(csv_file) != 0;
  const bool close_failed = std::fclose(csv_file) != 0;
  return {end, write_failed || close_failed};
}

}  // namespace kdk
