/*
 * Cuts a byte stream into pieces of bounded length, using one block buffer whose unread part lies
 * between begin_ and end_. next() refills that buffer when it holds less than one full lookahead,
 * asks piece_bounds() where the piece ends, and returns a view into it. Refilling goes through
 * read_log_bytes(), which applies the byte limit and raises the progress count.
 */
#include "log/line_reader.h"

#include <algorithm>
#include <cstring>

namespace kdk {

PieceBounds piece_bounds(const char* start, std::size_t available) {
  const std::size_t window = std::min(available, kPieceLookahead);
  if (const auto* lf = static_cast<const char*>(std::memchr(start, '\n', window))) {
    const auto at = static_cast<std::size_t>(lf - start);
    const bool cr_lf = at > 0 && start[at - 1] == '\r';
    // The CR is left out: with kMaxReadChars at 511, a CR LF whose LF is at offset 511 still fits,
    // while a lone LF there makes 512 and starts the next piece.
    const std::size_t chars = cr_lf ? at : at + 1;  // as read, line feed included
    if (chars <= kMaxReadChars) return {cr_lf ? at - 1 : at, at + 1, true};
  }
  const std::size_t text_length = std::min(available, kMaxReadChars);
  return {text_length, text_length, false};
}

std::size_t read_log_bytes(ByteSource& source, char* into, std::size_t count, std::int64_t& remaining,
                           std::atomic<std::uint64_t>* progress) {
  if (remaining >= 0 && static_cast<std::uint64_t>(remaining) < count) {
    count = static_cast<std::size_t>(remaining);
  }
  if (count == 0) return 0;
  const std::size_t n = source.read(into, count);
  if (remaining >= 0) remaining -= static_cast<std::int64_t>(n);
  if (progress != nullptr) progress->fetch_add(n, std::memory_order_relaxed);
  return n;
}

// source_ refers to the object file_bytes_ owns, so file_bytes_ must stay declared before it.
LineReader::LineReader(std::FILE* file, std::size_t block_size, std::int64_t byte_limit,
                       std::atomic<std::uint64_t>* progress)
    : file_bytes_(std::make_unique<FileBytes>(file)),
      source_(*file_bytes_),
      remaining_(byte_limit),
      progress_(progress),
      capacity_(std::max(block_size, 4 * kPieceLookahead)),
      buffer_(new char[std::max(block_size, 4 * kPieceLookahead)]) {}

LineReader::LineReader(ByteSource& source, std::size_t block_size, std::int64_t byte_limit,
                       std::atomic<std::uint64_t>* progress)
    : source_(source),
      remaining_(byte_limit),
      progress_(progress),
      capacity_(std::max(block_size, 4 * kPieceLookahead)),
      buffer_(new char[std::max(block_size, 4 * kPieceLookahead)]) {}

void LineReader::refill() {
  if (begin_ > 0) {
    // The ranges may overlap, and the move invalidates views handed out earlier.
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  // A short read is not the end; only a read of 0 bytes is.
  while (!at_end_ && end_ < capacity_) {
    const std::size_t n = read_log_bytes(source_, buffer_.get() + end_, capacity_ - end_, remaining_, progress_);
    end_ += n;
    if (n == 0) {
      at_end_ = true;
      read_error_ = source_.failed();
    }
  }
}

LineReader::Status LineReader::next(LinePiece& piece) {
  if (end_ - begin_ < kPieceLookahead && !at_end_) refill();
  const std::size_t available = end_ - begin_;
  // A read error is reported only after all buffered bytes were handed out.
  if (available == 0) return read_error_ ? Status::kReadError : Status::kEnd;

  const char* start = buffer_.get() + begin_;
  const PieceBounds bounds = piece_bounds(start, available);
  std::size_t text_length = bounds.text_length;
  bool has_line_end = bounds.has_line_end;
  begin_ += bounds.consumed;

  // A NUL byte ends the text of its piece; the rest of the piece is ignored.
  if (const void* nul = std::memchr(start, '\0', text_length)) {
    text_length = static_cast<std::size_t>(static_cast<const char*>(nul) - start);
    // For "ab", NUL, "cd", LF the piece is "ab" with length() 2, yet all six bytes are consumed.
    has_line_end = false;
  }
  piece.text = std::string_view(start, text_length);
  piece.has_line_end = has_line_end;
  return Status::kPiece;
}

}  // namespace kdk
