// Reads the usage log in pieces the way the log server's tools always have:
// at most 511 characters per read, through the next line feed, with a CR
// directly before a LF dropped first. Works on one large block buffer and
// hands out views into it, so nothing is copied or allocated per line.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

#include "log/byte_source.h"
#include "log/log_format.h"

namespace kdk {

struct LinePiece {
  std::string_view text;  // without the line end; ends at a NUL byte if one is read
  bool has_line_end;      // the piece ended with a line feed
  // Characters as the piece was read, line feed included.
  std::size_t length() const { return text.size() + (has_line_end ? 1 : 0); }
};

// Where the next piece of a text ends. `available` holds at least
// kPieceLookahead characters unless the log ends within them.
struct PieceBounds {
  std::size_t text_length;  // before a NUL byte is looked for
  std::size_t consumed;     // characters the read takes, line end included
  bool has_line_end;
};
PieceBounds piece_bounds(const char* start, std::size_t available);

// A piece ends at the line feed only when the line feed still fits into the
// 511 characters of one read; the CR of a CR LF pair is not counted.
inline constexpr std::size_t kPieceLookahead = kMaxReadChars + 1;

// Reads up to `count` bytes of `source` into `into`, but never more than
// `remaining` (negative: no limit), which it counts down. Returns the bytes
// read; 0 at the end of the file, at the limit or on a read error.
// `progress`, when given, is raised by the bytes read (another thread may
// read it to show how far the scan is).
std::size_t read_log_bytes(ByteSource& source, char* into, std::size_t count, std::int64_t& remaining,
                           std::atomic<std::uint64_t>* progress = nullptr);

class LineReader {
 public:
  enum class Status { kPiece, kEnd, kReadError };

  // Reads from `file`, which stays owned by the caller, at most `byte_limit`
  // bytes (negative: to the end).
  explicit LineReader(std::FILE* file, std::size_t block_size = kDefaultBlockSize,
                      std::int64_t byte_limit = -1, std::atomic<std::uint64_t>* progress = nullptr);
  // Reads from `source`, which must outlive the reader.
  explicit LineReader(ByteSource& source, std::size_t block_size = kDefaultBlockSize,
                      std::int64_t byte_limit = -1, std::atomic<std::uint64_t>* progress = nullptr);

  // The next piece; its view stays valid until the next call.
  Status next(LinePiece& piece);

  static constexpr std::size_t kDefaultBlockSize = 1 << 20;

 private:
  void refill();

  std::unique_ptr<FileBytes> file_bytes_;  // when reading a file
  ByteSource& source_;
  std::int64_t remaining_;  // bytes still to read; negative: no limit
  std::atomic<std::uint64_t>* progress_;
  std::size_t capacity_;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool at_end_ = false;
  bool read_error_ = false;
};

}  // namespace kdk
