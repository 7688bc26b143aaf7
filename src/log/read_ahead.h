// The scan's source of line pieces. Splitting the log into pieces and the
// line checksum of a record line's check text depend on the bytes alone, so a
// reader thread can do them ahead of the strictly sequential chain, sequence
// and accounting steps, handing over blocks of pieces through a small ring
// (constant memory). The plain mode does neither and reads on the caller's
// thread; both give the scan the same pieces.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "log/line_reader.h"
#include "log/record_line.h"
#include "log/tokens.h"

namespace kdk {

// What the reader works out for a piece that holds no "#" and so is
// verified as read.
struct LineAhead {
  std::uint32_t checksum = 0;  // the line checksum of its check text
  RecordLineParts parts;
  // The token marks of the body after its stamp when the reader made them
  // (null when it did not, or the line has no such body).
  const TokenMarks* body_marks = nullptr;
};

struct PreparedPiece {
  LinePiece piece;
  // Null when nothing was worked out ahead; else valid until the next piece.
  const LineAhead* ahead = nullptr;
};

// A reader thread also marks the tokens of the record bodies whenever it is
// ahead of the scan (the scan's thread has more to do per record; an export
// more still). With kReaderThreadNotingPlain those marks also note a body an
// export can copy as it stands.
enum class ReadAhead { kNone, kReaderThread, kReaderThreadNotingPlain };

class PieceSource {
 public:
  // Reads `file`, which stays owned by the caller, at most `byte_limit` bytes
  // (negative: to the end). A reader thread falls back to kNone when no
  // thread can be started.
  // `progress`, when given, is raised by the bytes read.
  PieceSource(std::FILE* file, ReadAhead mode, std::int64_t byte_limit = -1,
              std::atomic<std::uint64_t>* progress = nullptr);
  // Reads `source`, which must outlive this object.
  PieceSource(ByteSource& source, ReadAhead mode, std::int64_t byte_limit = -1,
              std::atomic<std::uint64_t>* progress = nullptr);
  // Stops the reader thread, also when the scan ends early.
  ~PieceSource();
  PieceSource(const PieceSource&) = delete;
  PieceSource& operator=(const PieceSource&) = delete;

  // The next piece; its view stays valid until the next call.
  LineReader::Status next(PreparedPiece& out);

 private:
  struct Block;
  struct Entry;
  void read_ahead();
  bool fill(Block& block, const Block& previous);
  // Copies the marks of the pieces in `marked` (bit i: piece first + i) into
  // the block.
  void copy_marks(Block& block, std::size_t first, std::uint64_t marked);
  std::size_t free_blocks() const;  // with mutex_ held

  // The two threads work on separate cache lines: the reader's state, the
  // scan's, and what they share under the mutex. (The source lives on the
  // scan's stack, so its own first line is kept apart from the scan's
  // variables too.)
  alignas(64) std::unique_ptr<FileBytes> file_bytes_;  // when reading a file
  ByteSource& source_;
  std::int64_t remaining_;  // bytes the reader may still read; negative: no limit
  std::atomic<std::uint64_t>* progress_;
  std::unique_ptr<LineReader> reader_;  // plain mode
  bool threaded_ = false;
  bool note_plain_ = false;
  static constexpr std::size_t kBlocks = 4;
  std::unique_ptr<Block[]> blocks_;  // the ring: blocks go from the reader to the scan and back

  // Reader thread only: the log read to its end, and the bytes the last block
  // left for the next one (the start of a piece that needs more text).
  alignas(64) bool at_end_ = false;
  bool ahead_ = false;  // the reader had to wait for room, the scan not yet for it
  bool read_error_ = false;
  std::size_t left_at_ = 0;
  std::size_t left_count_ = 0;
  // The entries of the block being filled, and the marks of its last few
  // pieces, worked out here and copied into the block together (see fill).
  std::unique_ptr<Entry[]> work_entries_;
  static constexpr std::size_t kMarkChunk = 64;
  std::unique_ptr<TokenMarks[]> work_marks_;

  // The scan's thread only; take_at_ and holding_ change under the mutex.
  alignas(64) std::size_t take_at_ = 0;  // block the scan reads
  std::size_t taken_entries_ = 0;        // entries of that block already handed out
  bool holding_ = false;                 // the scan is reading block take_at_

  // Shared, under the mutex.
  alignas(64) std::mutex mutex_;
  std::condition_variable filled_;
  std::condition_variable emptied_;
  std::size_t filled_count_ = 0;  // blocks ready for the scan
  std::size_t fill_at_ = 0;       // next block the reader fills
  bool log_read_ = false;         // the reader has filled the block that ends the log
  bool reader_waiting_ = false;   // the reader waits for free blocks
  bool scan_waiting_ = false;     // the scan waits for filled blocks
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace kdk
