#include "engine/scan.h"

#include <array>
#include <thread>

#include "base/numbers.h"
#include "base/platform.h"
#include "log/line_reader.h"
#include "log/log_format.h"
#include "log/record_parser.h"
#include "log/tokens.h"

namespace kdk {
namespace {

bool contains(std::string_view line, std::string_view keyword) {
  return line.find(keyword) != std::string_view::npos;
}

// State of one scan; gone when the scan ends.
class Scanner {
 public:
  Scanner(const ScanSettings& settings, ScanState& state, RecordSink& sink)
      : settings_(settings),
        state_(state),
        sink_(sink),
        copy_notes_wanted_(sink.wants_copy_notes()) {}

  ScanEnd run(ByteSource& log) {
    ReadAhead read_ahead = settings_.read_ahead;
    // For an export the reader's body marks also note the bodies its rows
    // can copy as they stand.
    if (copy_notes_wanted_ && read_ahead == ReadAhead::kReaderThread) {
      read_ahead = ReadAhead::kReaderThreadNotingPlain;
    }
    PieceSource source(log, read_ahead, settings_.byte_limit, settings_.bytes_read);
    PreparedPiece prepared;
    const LinePiece& piece = prepared.piece;
    ScanEnd end = ScanEnd::kEndOfLog;
    for (;;) {
      const LineReader::Status status = source.next(prepared);
      if (status == LineReader::Status::kEnd) break;
      if (status == LineReader::Status::kReadError) {
        end = ScanEnd::kReadError;
        break;
      }
      // A line longer than one read arrives as several pieces: the line
      // number moves on after the piece that holds the line end.
      line_number_ = lines_ended_ + 1;
      if (piece.has_line_end) ++lines_ended_;
      if (piece.length() < kMinLineChars) continue;
      end = prepared.ahead != nullptr ? handle_record(piece.text, prepared.ahead)
                                      : handle_line(piece.text);
      report_new_findings(line_number_);
      if (end != ScanEnd::kEndOfLog) break;
    }
    report_open_session();
    report_new_findings(0);
    sink_.on_scan_end({end, left_out_, record_counter_, line_number_});
    return end;
  }

 private:
  void report_open_session() {
    if (session_open_ && state_.findings.has_room()) {
      state_.findings.add_formatted(kNoLineNumber,
                                    " Shut down message is missing for session ID %d  .",
                                    state_.verification.session_number);
    }
  }

  // Hands the findings raised since the last call to the sink; `file_line`
  // is the line that raised them.
  void report_new_findings(std::int64_t file_line) {
    const Findings& findings = state_.findings;
    for (; findings_reported_ < findings.finding_count(); ++findings_reported_) {
      sink_.on_finding({findings.line_number_of(findings_reported_),
                        findings.text_of(findings_reported_), file_line});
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
      sink_.on_session_start({check.session_number, log_version_, line_number_, line});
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
      sink_.on_session_end({v.session_number, line_number_, line});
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
    if (!parts.has_leading_group) return ScanEnd::kLineError;
    int layout = group_.second_layout_number != 0 ? group_.second_layout_number
                                                  : group_.first_layout_number;
    const VerifyContext context{state_.verification,
                                state_.findings,
                                ahead != nullptr ? &ahead->checksum : nullptr,
                                &parts,
                                body_marks_of(line, parts, ahead),
                                copy_notes_wanted_ ? &copy_notes_ : nullptr};
    if (verify_and_parse(context, line, work_, record_, group_, layout, log_version_,
                         record_position_) != 0) {
      ++left_out_.failed_verification;
      return ScanEnd::kEndOfLog;
    }
    // Lines of the encoded layouts are verified but never reported.
    if (layout == kLayoutEncodedFields || layout == kLayoutEncodedBody) {
      ++left_out_.encoded_layout;
      return ScanEnd::kEndOfLog;
    }

    switch (select_record(record_, settings_.selection, settings_.window, tokens_)) {
      case Selection::kPassedOver:
        ++left_out_.not_selected;
        if (unselected_wanted_) sink_.on_unselected_record(record_);
        return ScanEnd::kEndOfLog;
      case Selection::kRejected:
        ++left_out_.not_selected;
        if (unselected_wanted_) sink_.on_unselected_record(record_);
        record_counter_ = wrapping_add(record_counter_, 1);
        return ScanEnd::kEndOfLog;
      case Selection::kSelected:
        break;
    }
    selected_.log_version = log_version_;
    selected_.line_number = line_number_;
    if (sink_.on_record(selected_) == SinkAnswer::kStop) return ScanEnd::kStoppedBySink;
    record_counter_ = wrapping_add(record_counter_, 1);
    return ScanEnd::kEndOfLog;
  }

  // The token marks of the body after its stamp when made before the parse:
  // by the reader, or here for an export, whose marks also note a body the
  // row can copy as it stands (the row then tests only the stamp).
  const TokenMarks* body_marks_of(std::string_view line, const RecordLineParts& parts,
                                  const LineAhead* ahead) {
    if (ahead != nullptr && ahead->body_marks != nullptr) return ahead->body_marks;
    if (!copy_notes_wanted_ || !mark_record_body(parts.body.of(line), body_marks_, true)) {
      return nullptr;
    }
    return &body_marks_;
  }

  const ScanSettings& settings_;
  ScanState& state_;
  RecordSink& sink_;
  const bool copy_notes_wanted_;
  const bool unselected_wanted_ = sink_.wants_unselected_records();
  bool session_open_ = false;
  int log_version_ = kLogVersion0;
  std::int32_t record_position_ = 0;
  std::int32_t record_counter_ = 1;
  std::int32_t findings_reported_ = 0;
  LeftOutLines left_out_;
  std::int64_t line_number_ = 0;  // of the piece being handled
  std::int64_t lines_ended_ = 0;  // line ends read so far
  LeadingGroup group_;
  UsageRecord record_;
  BodyCopyNotes copy_notes_;
  // The selected record as the sink sees it, kept from record to record:
  // the selection rewrites every token of a record it selects, and only the
  // log version and line number change, so nothing is made anew per line.
  RecordTokens tokens_;
  SelectedRecord selected_{record_, kLogVersion0, 0, tokens_,
                           copy_notes_wanted_ ? &copy_notes_ : nullptr};
  TokenMarks body_marks_;  // the marks body_marks_of makes
  std::array<char, kMaxReadChars + 1> work_{};  // the line being verified and parsed
};

}  // namespace

bool reader_thread_pays() { return std::thread::hardware_concurrency() > 1; }

ScanEnd scan_log(std::FILE* log, const ScanSettings& settings, ScanState& state, RecordSink& sink) {
  FileBytes bytes(log);
  return Scanner(settings, state, sink).run(bytes);
}

ScanEnd scan_log(ByteSource& log, const ScanSettings& settings, ScanState& state,
                 RecordSink& sink) {
  return Scanner(settings, state, sink).run(log);
}

ScanEnd scan_log_file(const std::string& path, const ScanSettings& settings, ScanState& state,
                      RecordSink& sink) {
  std::FILE* log = platform::open_log(path);
  if (log == nullptr) return ScanEnd::kCannotOpen;
  const ScanEnd end = scan_log(log, settings, state, sink);
  std::fclose(log);
  return end;
}

}  // namespace kdk
