// The usage log format as constants: line kinds, log versions, record layouts,
// status groups and the limits that show in output. Code, tests and the log
// writer share this header; docs/log-format.md describes the same format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kdk {

// One read of the log takes at most this many characters (a longer physical
// line arrives as several pieces, none of them a valid record line).
inline constexpr std::size_t kMaxReadChars = 511;
// Lines shorter than this (line feed included) are empty lines.
inline constexpr std::size_t kMinLineChars = 2;

inline constexpr std::size_t kMaxFeatureEntries = 1000;
inline constexpr std::size_t kMaxFindings = 1000;
inline constexpr std::size_t kMaxFindingTextChars = 511;
// The session report stops appending once a text has reached this length...
inline constexpr std::size_t kSessionTextLimit = 500;
// ...and never lets a text grow beyond this one.
inline constexpr std::size_t kMaxSessionTextChars = 511;
// A -l value from the environment longer than this is refused.
inline constexpr std::size_t kMaxEnvironmentPathChars = 255;

// The first 26 characters of a record body: "Thu Feb 14 09:30:00 2019" and two spaces.
inline constexpr std::size_t kStampChars = 26;

inline constexpr char kMarkerHash = '#';
inline constexpr std::string_view kStartupKeyword = "Startup";
inline constexpr std::string_view kShutdownKeyword = "Shutdown";
inline constexpr std::string_view kSwitchKeyword = "Switched Usage-Log file";

// The first toolkit version whose records carry the capacity fields.
inline constexpr std::string_view kCapacityToolkitVersion = "9.6.0.0028";
inline constexpr std::string_view kServerUserName = "LM_SERVER";

enum class LineKind { kEmpty, kStartup, kShutdown, kSwitch, kRecord };

// Log version of a session, from the startup line's version tag.
inline constexpr int kLogVersion0 = 0;  // no tag
inline constexpr int kLogVersion1 = 1;  // "v1.0"
inline constexpr int kLogVersion2 = 2;  // "v2.0": startup checksum, extension fields
inline constexpr std::string_view kVersionTag1 = "v1.0";
inline constexpr std::string_view kVersionTag2 = "v2.0";

// Highest valid status code per log version.
inline constexpr std::uint32_t kMaxStatusV0 = 9;
inline constexpr std::uint32_t kMaxStatusV1 = 16;
inline constexpr std::uint32_t kMaxStatusV2 = 19;

// Record layouts. Above 4 reads like layout 2, below 0 like layout 0.
inline constexpr int kLayoutPlain0 = 0;        // failures are silent
inline constexpr int kLayoutPlain1 = 1;        // failures are silent
inline constexpr int kLayoutPlain2 = 2;        // failures raise findings
inline constexpr int kLayoutEncodedFields = 3; // number field and token count in Base64
inline constexpr int kLayoutEncodedBody = 4;   // whole body is one Base64 token
// Layouts above this one raise findings when they fail.
inline constexpr int kLastSilentLayout = 1;

// Chain addend of a log version 2 session.
inline constexpr std::uint32_t kChainAddendV2 = 2;
// The variant every caller passes to the line checksum.
inline constexpr std::uint32_t kChecksumVariant = 1;
// Seeding reduces the seed value modulo this number.
inline constexpr std::int64_t kSeedModulus = 4294967295LL;

// Status groups, as the statistics count them.
inline constexpr bool is_issue_status(std::uint32_t s) { return s == 0 || s == 8 || s == 14; }
inline constexpr bool is_duration_status(std::uint32_t s) {
  return s == 2 || s == 9 || s == 10 || s == 11 || s == 12 || s == 16 || s == 19;
}
inline constexpr std::uint32_t kStatusDenied = 1;
inline constexpr std::uint32_t kStatusQueued = 3;
inline constexpr std::uint32_t kStatusDeniedOther = 4;
inline constexpr std::uint32_t kStatusQueueGranted = 5;
inline constexpr std::uint32_t kStatusTokenIssue = 6;
// Status codes whose status details 1 to 3 are exported with their values.
inline constexpr bool has_exported_status_details(std::uint32_t s) { return s >= 3 && s <= 7; }

}  // namespace kdk
