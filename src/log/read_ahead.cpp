#include "log/read_ahead.h"

#include <cstring>
#include <system_error>
#include <vector>

#include "integrity/checksum.h"
#include "integrity/verification.h"
#include "log/log_format.h"

namespace kdk {
namespace {

// A block ends when its text or its piece table is full; small enough that
// the ring stays far below a megabyte, large enough that handing a block
// over is rare.
constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr std::size_t kBlockEntries = 1024;

struct Entry {
  std::uint32_t offset;
  std::uint16_t length;
  bool has_line_end;
  bool worked_ahead;  // `ahead` holds the line's checksum and parts
  LineAhead ahead;
};

}  // namespace

struct PieceSource::Block {
  std::unique_ptr<char[]> bytes{new char[kBlockBytes]};
  std::vector<Entry> entries;
  // After the entries: the end of the log or a read error.
  bool ends_log = false;
  LineReader::Status end_status = LineReader::Status::kEnd;
};

PieceSource::PieceSource(std::FILE* file, ReadAhead mode) : reader_(file) {
  if (mode != ReadAhead::kReaderThread) return;
  blocks_.reset(new Block[kBlocks]);
  for (std::size_t i = 0; i < kBlocks; ++i) blocks_[i].entries.reserve(kBlockEntries);
  try {
    thread_ = std::thread([this] { read_ahead(); });
    threaded_ = true;
  } catch (const std::system_error&) {
    blocks_.reset();  // read on the caller's thread instead
  }
}

PieceSource::~PieceSource() {
  if (!threaded_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  emptied_.notify_one();
  thread_.join();
}

// Fills one block from the line reader; true when the log has ended.
bool PieceSource::fill(Block& block) {
  block.entries.clear();
  block.ends_log = false;
  std::size_t used = 0;
  LinePiece piece;
  while (block.entries.size() < kBlockEntries && kBlockBytes - used >= kMaxReadChars) {
    const LineReader::Status status = reader_.next(piece);
    if (status != LineReader::Status::kPiece) {
      block.ends_log = true;
      block.end_status = status;
      return true;
    }
    char* text = block.bytes.get() + used;
    std::memcpy(text, piece.text.data(), piece.text.size());
    Entry& entry = block.entries.emplace_back();
    entry.offset = static_cast<std::uint32_t>(used);
    entry.length = static_cast<std::uint16_t>(piece.text.size());
    entry.has_line_end = piece.has_line_end;
    entry.worked_ahead = false;
    const std::string_view copy(text, piece.text.size());
    if (piece.length() >= kMinLineChars && copy.find(kMarkerHash) == std::string_view::npos) {
      entry.worked_ahead = true;
      entry.ahead.parts = split_record_line(copy);
      entry.ahead.checksum = line_checksum(entry.ahead.parts.check_text.of(copy), kChecksumVariant);
    }
    used += piece.text.size();
  }
  return false;
}

void PieceSource::read_ahead() {
  for (;;) {
    Block* block = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A block is free when it is neither waiting for the scan nor read by it.
      emptied_.wait(lock, [this] { return stop_ || filled_count_ + (holding_ ? 1 : 0) < kBlocks; });
      if (stop_) return;
      block = &blocks_[fill_at_];
    }
    const bool ended = fill(*block);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fill_at_ = (fill_at_ + 1) % kBlocks;
      ++filled_count_;
    }
    filled_.notify_one();
    if (ended) return;
  }
}

LineReader::Status PieceSource::next(PreparedPiece& out) {
  if (!threaded_) {
    out.ahead = nullptr;
    return reader_.next(out.piece);
  }
  for (;;) {
    if (holding_) {
      Block& block = blocks_[take_at_];
      if (taken_entries_ < block.entries.size()) {
        const Entry& e = block.entries[taken_entries_++];
        out.piece.text = std::string_view(block.bytes.get() + e.offset, e.length);
        out.piece.has_line_end = e.has_line_end;
        out.ahead = e.worked_ahead ? &e.ahead : nullptr;
        return LineReader::Status::kPiece;
      }
      if (block.ends_log) return block.end_status;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
        take_at_ = (take_at_ + 1) % kBlocks;
      }
      emptied_.notify_one();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    filled_.wait(lock, [this] { return filled_count_ > 0; });
    --filled_count_;
    holding_ = true;
    taken_entries_ = 0;
  }
}

}  // namespace kdk
