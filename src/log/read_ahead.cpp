#include "log/read_ahead.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <system_error>
#include <type_traits>

#include "base/checksum.h"
#include "log/log_format.h"
#include "log/record_parser.h"

namespace kdk {
namespace {

// A block holds the text of one large read, so pieces are handed over as
// views into it without a copy. It ends when fewer characters are left than
// one piece may need or its piece table is full; what is left starts the next
// block. The ring (text, piece tables, body marks) takes about two megabytes.
constexpr std::size_t kBlockBytes = 256 * 1024;
constexpr std::size_t kBlockEntries = 1536;

// The next place of one byte in a block's text, searched for again only
// once the pieces have passed it: NUL bytes and "#" are rare, so most
// pieces need no search of their own.
class NextByte {
 public:
  NextByte(const char* text, std::size_t size, char byte) : text_(text), size_(size), byte_(byte) {}
  // The offset of the byte's first place at or after `from`, or the size.
  std::size_t at_or_after(std::size_t from) {
    if (!known_ || at_ < from) {
      const void* found = std::memchr(text_ + from, byte_, size_ - from);
      at_ = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text_) : size_;
      known_ = true;
    }
    return at_;
  }

 private:
  const char* text_;
  std::size_t size_;
  char byte_;
  bool known_ = false;
  std::size_t at_ = 0;
};

// Hints to fetch the cache line of `at`, to read it or to write it (never a
// fault, whatever `at` is): for memory the other thread used last, on the
// other processor.
inline void prefetch(const void* at) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(at);
#else
  (void)at;
#endif
}
inline void prefetch_to_write(const void* at) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(at, 1);
#else
  (void)at;
#endif
}

// How many entries ahead of the piece being split the reader fetches the
// body marks to write: the scan read them on the other processor one lap of
// the ring before.
constexpr std::size_t kWriteAhead = 6;

}  // namespace

// One cache line: the reader writes it, the scan's thread reads it.
struct alignas(64) PieceSource::Entry {
  std::uint32_t offset;
  std::uint16_t length;
  bool has_line_end;
  bool worked_ahead;  // `ahead` holds the line's checksum and parts
  LineAhead ahead;
};

struct PieceSource::Block {
  std::unique_ptr<char[]> bytes{new char[kBlockBytes]};
  std::unique_ptr<Entry[]> entries{new Entry[kBlockEntries]};
  std::unique_ptr<TokenMarks[]> marks;  // of the entries' bodies, when the reader marks them
  std::size_t entry_count = 0;
  // After the entries: the end of the log or a read error.
  bool ends_log = false;
  LineReader::Status end_status = LineReader::Status::kEnd;
};

PieceSource::PieceSource(std::FILE* file, ReadAhead mode, std::int64_t byte_limit,
                         std::atomic<std::uint64_t>* progress)
    : PieceSource(*new FileBytes(file), mode, byte_limit, progress) {
  file_bytes_.reset(static_cast<FileBytes*>(&source_));
}

PieceSource::PieceSource(ByteSource& source, ReadAhead mode, std::int64_t byte_limit,
                         std::atomic<std::uint64_t>* progress)
    : source_(source), remaining_(byte_limit), progress_(progress), note_plain_(mode == ReadAhead::kReaderThreadNotingPlain) {
  if (mode != ReadAhead::kNone) {
    blocks_.reset(new Block[kBlocks]);
    work_entries_.reset(new Entry[kBlockEntries]);
    work_marks_.reset(new TokenMarks[kMarkChunk]());
    // Cleared at once, so the memory a scan uses does not depend on how
    // often the reader was ahead.
    for (std::size_t i = 0; i < kBlocks; ++i) blocks_[i].marks.reset(new TokenMarks[kBlockEntries]());
    try {
      thread_ = std::thread([this] { read_ahead(); });
      threaded_ = true;
      return;
    } catch (const std::system_error&) {
      blocks_.reset();  // read on the caller's thread instead
    }
  }
  reader_ = std::make_unique<LineReader>(source, LineReader::kDefaultBlockSize, byte_limit, progress);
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

void PieceSource::copy_marks(Block& block, std::size_t first, std::uint64_t marked) {
  static_assert(kMarkChunk <= 64, "one bit per piece of a chunk");
  // A body of up to three mask words has all its marks in the first cache line.
  constexpr std::size_t kLineWords = (64 - offsetof(TokenMarks, bits)) / (2 * sizeof(std::uint64_t));
  static_assert(std::is_trivially_copyable_v<TokenMarks> && kLineWords == 3);
  while (marked != 0) {
    const auto slot = static_cast<std::size_t>(std::countr_zero(marked));
    marked &= marked - 1;
    const TokenMarks& marks = work_marks_[slot];
    if (marks.words <= kLineWords) {
      std::memcpy(static_cast<void*>(&block.marks[first + slot]), &marks, 64);
    } else {
      block.marks[first + slot] = marks;
    }
  }
}

// Reads the next block of the log into `block`, after what `previous` left,
// and splits it into pieces exactly as the line reader does; true when the
// log has ended.
bool PieceSource::fill(Block& block, const Block& previous) {
  char* const bytes = block.bytes.get();
  std::memcpy(bytes, previous.bytes.get() + left_at_, left_count_);
  std::size_t size = left_count_;
  while (!at_end_ && size < kBlockBytes) {
    const std::size_t n = read_log_bytes(source_, bytes + size, kBlockBytes - size, remaining_, progress_);
    size += n;
    if (n == 0) {
      at_end_ = true;
      read_error_ = source_.failed();
    }
  }
  block.entry_count = 0;
  block.ends_log = false;

  // The body marks are made while the reader is ahead: from the time it has
  // to wait for room until the scan has to wait for it.
  const bool mark_bodies = ahead_;
  // Checksums are worked out two lines at a time: a line waits here for the
  // next one that needs its checksum.
  constexpr std::size_t kNoEntry = kBlockEntries;
  std::size_t unpaired = kNoEntry;
  // The reader's stores into the block's entries and marks wait for the
  // scan's processor to give up those cache lines (it read them one lap of
  // the ring before); made one by one in this loop, they held up every later
  // load that had to wait for a store. So the entries are worked out in the
  // reader's own array, which stays in its cache, and copied into the block
  // at its end; the marks likewise every kMarkChunk pieces.
  Entry* const work = work_entries_.get();
  const auto check_text = [work, bytes](std::size_t index) {
    const Entry& e = work[index];
    return e.ahead.parts.check_text.of(std::string_view(bytes + e.offset, e.length));
  };
  std::uint64_t marked_in_chunk = 0;
  NextByte nul(bytes, size, '\0');
  NextByte hash(bytes, size, kMarkerHash);
  std::size_t at = 0;
  while (block.entry_count < kBlockEntries) {
    const std::size_t available = size - at;
    if (available == 0 && at_end_) {
      block.ends_log = true;
      block.end_status = read_error_ ? LineReader::Status::kReadError : LineReader::Status::kEnd;
      break;
    }
    if (available < kPieceLookahead && !at_end_) break;
    const PieceBounds bounds = piece_bounds(bytes + at, available);
    std::size_t text_length = bounds.text_length;
    bool has_line_end = bounds.has_line_end;
    // A NUL byte ends the text of its piece; the rest of the piece is ignored.
    const std::size_t nul_at = nul.at_or_after(at);
    if (nul_at < at + text_length) {
      text_length = nul_at - at;
      has_line_end = false;
    }
    if (mark_bodies && block.entry_count + kWriteAhead < kBlockEntries) {
      prefetch_to_write(&block.marks[block.entry_count + kWriteAhead]);
    }
    if (block.entry_count % kMarkChunk == 0 && marked_in_chunk != 0) {
      copy_marks(block, block.entry_count - kMarkChunk, marked_in_chunk);
      marked_in_chunk = 0;
    }
    Entry& entry = work[block.entry_count++];
    entry.offset = static_cast<std::uint32_t>(at);
    entry.length = static_cast<std::uint16_t>(text_length);
    entry.has_line_end = has_line_end;
    entry.worked_ahead = text_length + (has_line_end ? 1 : 0) >= kMinLineChars &&
                         hash.at_or_after(at) >= at + text_length;
    if (entry.worked_ahead) {
      const std::string_view text(bytes + at, text_length);
      LineAhead& ahead = entry.ahead;
      ahead.parts = split_record_line(text);
      if (unpaired == kNoEntry) {
        unpaired = block.entry_count - 1;
      } else {
        line_checksum_pair(check_text(unpaired), ahead.parts.check_text.of(text), kChecksumVariant,
                           work[unpaired].ahead.checksum, ahead.checksum);
        unpaired = kNoEntry;
      }
      ahead.body_marks = nullptr;
      if (mark_bodies) {
        const std::size_t slot = (block.entry_count - 1) % kMarkChunk;
        if (mark_record_body(ahead.parts.body.of(text), work_marks_[slot], note_plain_)) {
          ahead.body_marks = &block.marks[block.entry_count - 1];
          marked_in_chunk |= std::uint64_t{1} << slot;
        }
      }
    }
    at += bounds.consumed;
  }
  if (unpaired != kNoEntry) {
    work[unpaired].ahead.checksum = line_checksum(check_text(unpaired), kChecksumVariant);
  }
  if (marked_in_chunk != 0) {
    copy_marks(block, (block.entry_count - 1) / kMarkChunk * kMarkChunk, marked_in_chunk);
  }
  static_assert(std::is_trivially_copyable_v<Entry>);
  std::memcpy(block.entries.get(), work, block.entry_count * sizeof(Entry));
  left_at_ = at;
  left_count_ = size - at;
  return block.ends_log;
}

// Waking the other thread costs more than handing a block over, so a thread
// that had to wait is woken only once two blocks are ready for it (or the
// log has ended): with two processors each side then runs for two blocks.
constexpr std::size_t kBlocksPerWake = 2;

// How many pieces ahead of the scan their lines are fetched.
constexpr std::size_t kPrefetchAhead = 4;

std::size_t PieceSource::free_blocks() const {
  return kBlocks - filled_count_ - (holding_ ? 1 : 0);
}

void PieceSource::read_ahead() {
  for (;;) {
    Block* block = nullptr;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A block is free when it is neither waiting for the scan nor read by it.
      if (!stop_ && free_blocks() == 0) {
        ahead_ = true;
        reader_waiting_ = true;
        emptied_.wait(lock, [this] { return stop_ || free_blocks() >= kBlocksPerWake; });
        reader_waiting_ = false;
      }
      if (stop_) return;
      block = &blocks_[fill_at_];
    }
    const bool ended = fill(*block, blocks_[(fill_at_ + kBlocks - 1) % kBlocks]);
    bool wake = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      fill_at_ = (fill_at_ + 1) % kBlocks;
      ++filled_count_;
      log_read_ = ended;
      if (scan_waiting_) ahead_ = false;
      wake = scan_waiting_ && (filled_count_ >= kBlocksPerWake || ended);
    }
    if (wake) filled_.notify_one();
    if (ended) return;
  }
}

LineReader::Status PieceSource::next(PreparedPiece& out) {
  if (!threaded_) {
    out.ahead = nullptr;
    return reader_->next(out.piece);
  }
  for (;;) {
    if (holding_) {
      Block& block = blocks_[take_at_];
      if (taken_entries_ < block.entry_count) {
        // The reader wrote the pieces ahead on the other processor: their
        // lines are fetched a few pieces before the scan reads them.
        if (taken_entries_ + kPrefetchAhead < block.entry_count) {
          const Entry& later = block.entries[taken_entries_ + kPrefetchAhead];
          const char* text = block.bytes.get() + later.offset;
          prefetch(&later);
          prefetch(text);
          prefetch(text + 64);
          prefetch(text + 128);
          prefetch(&block.marks[taken_entries_ + kPrefetchAhead]);
        }
        const Entry& e = block.entries[taken_entries_++];
        out.piece.text = std::string_view(block.bytes.get() + e.offset, e.length);
        out.piece.has_line_end = e.has_line_end;
        out.ahead = e.worked_ahead ? &e.ahead : nullptr;
        return LineReader::Status::kPiece;
      }
      if (block.ends_log) return block.end_status;
      bool wake = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
        take_at_ = (take_at_ + 1) % kBlocks;
        wake = reader_waiting_ && free_blocks() >= kBlocksPerWake;
      }
      if (wake) emptied_.notify_one();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (filled_count_ == 0) {
      scan_waiting_ = true;
      filled_.wait(lock, [this] { return filled_count_ >= kBlocksPerWake || (log_read_ && filled_count_ > 0); });
      scan_waiting_ = false;
    }
    --filled_count_;
    holding_ = true;
    taken_entries_ = 0;
  }
}

}  // namespace kdk
