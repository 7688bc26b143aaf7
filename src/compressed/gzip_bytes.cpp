/*
 * Inflates a file of gzip members into the caller's buffers, either inside read() or on a second
 * thread that runs ahead through a ring of blocks. Both ways use the same Inflater, which keeps
 * zlib's state and unused input from call to call. With the thread, the inflater is the thread's
 * until it delivers the last block; only then may failed() and damage() look at it. The mutex
 * guards the block counts, while block contents are written and copied outside it.
 */
#include "compressed/gzip_bytes.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <system_error>

namespace kdk {
namespace {

constexpr std::size_t kInputBytes = 256 * 1024;
constexpr std::size_t kBlockBytes = 1024 * 1024;

}  // namespace

bool starts_as_gzip(std::string_view first_bytes) {
  // Where plain char is signed, 0x8b would read as -117 and never compare equal, hence the casts.
  return first_bytes.size() >= 2 && static_cast<unsigned char>(first_bytes[0]) == 0x1f &&
         static_cast<unsigned char>(first_bytes[1]) == 0x8b;
}

// zlib's stream over the file: inflates into any buffer it is given.
struct GzipBytes::Inflater {
  enum class State { kGoing, kEnd, kDamaged, kTruncated, kReadError };

  Inflater(std::FILE* file, std::atomic<std::uint64_t>* compressed_read)
      : file(file), compressed_read(compressed_read), input(new unsigned char[kInputBytes]) {
    // 15 + 32: a gzip or zlib header, told by zlib from its first bytes.
    if (inflateInit2(&stream, 15 + 32) != Z_OK) state = State::kReadError;
  }
  ~Inflater() { inflateEnd(&stream); }

  // Fills `out` with up to `count` decompressed bytes; fewer only where the
  // data ends (state says how).
  std::size_t produce(char* out, std::size_t count) {
    stream.next_out = reinterpret_cast<unsigned char*>(out);
    stream.avail_out = static_cast<uInt>(count);
    while (stream.avail_out > 0 && state == State::kGoing) {
      if (stream.avail_in == 0 && !refill()) break;
      if (!in_member) {
        // Between members: zeros that pad the file's end are no data.
        while (stream.avail_in > 0 && *stream.next_in == 0) {
          ++stream.next_in;
          --stream.avail_in;
          ++consumed;
        }
        // The zeros ran to the end of the input: refilling with in_member still false lets an end
        // of file here count as kEnd, not kTruncated.
        if (stream.avail_in == 0) continue;
        if (inflateReset(&stream) != Z_OK) {
          state = State::kDamaged;
          break;
        }
        in_member = true;
      }
      const uInt before = stream.avail_in;
      const int result = inflate(&stream, Z_NO_FLUSH);
      // Input still waiting in the buffer is left out, so damage() names the place inflate reached
      // rather than the end of the last read of up to 256 KiB.
      consumed += before - stream.avail_in;
      if (result == Z_STREAM_END) {
        in_member = false;
      } else if (result != Z_OK && result != Z_BUF_ERROR) {
        state = State::kDamaged;
      }
    }
    return count - stream.avail_out;
  }

  // Reads the next compressed bytes; false (state set) at the file's end.
  bool refill() {
    const std::size_t n = std::fread(input.get(), 1, kInputBytes, file);
    if (compressed_read != nullptr) compressed_read->fetch_add(n, std::memory_order_relaxed);
    // A short read is still inflated; only a read of nothing ends the data, and in_member then
    // tells a clean end from a cut one.
    if (n == 0) {
      state = std::ferror(file) != 0 ? State::kReadError
              : in_member            ? State::kTruncated
                                     : State::kEnd;
      return false;
    }
    stream.next_in = input.get();
    stream.avail_in = static_cast<uInt>(n);
    return true;
  }

  std::FILE* file;
  std::atomic<std::uint64_t>* compressed_read;
  std::unique_ptr<unsigned char[]> input;
  z_stream stream{};
  State state = State::kGoing;
  bool in_member = false;
  std::uint64_t consumed = 0;  // compressed bytes inflate took
};

struct GzipBytes::Block {
  std::unique_ptr<char[]> bytes{new char[kBlockBytes]};
  std::size_t size = 0;
  bool last = false;  // no block follows
};

GzipBytes::GzipBytes(std::FILE* file, Inflate where, std::atomic<std::uint64_t>* compressed_read)
    : inflater_(std::make_unique<Inflater>(file, compressed_read)) {
  if (where != Inflate::kThreadOfItsOwn) return;
  blocks_.reset(new Block[kBlocks]);
  try {
    thread_ = std::thread([this] { inflate_ahead(); });
    threaded_ = true;
  } catch (const std::system_error&) {
    blocks_.reset();
  }
}

GzipBytes::~GzipBytes() {
  if (!threaded_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock so that the thread cannot miss it between testing its condition and going
    // to sleep.
    stop_ = true;
  }
  emptied_.notify_one();
  thread_.join();
}

void GzipBytes::inflate_ahead() {
  for (std::size_t fill_at = 0;; fill_at = (fill_at + 1) % kBlocks) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The block read() is copying from has left filled_count_ but is not free: with 3 filled and
      // 1 held, all 4 are in use and the thread waits.
      emptied_.wait(lock, [this] { return stop_ || filled_count_ + (holding_ ? 1 : 0) < kBlocks; });
      if (stop_) return;
    }
    Block& block = blocks_[fill_at];
    block.size = inflater_->produce(block.bytes.get(), kBlockBytes);
    // Data that ends exactly with a full block leaves the state at kGoing; the next call then
    // finds the end and yields an empty last block.
    block.last = inflater_->state != Inflater::State::kGoing;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ++filled_count_;
    }
    filled_.notify_one();
    if (block.last) return;
  }
}

std::size_t GzipBytes::read(char* into, std::size_t count) {
  if (!threaded_) {
    const std::size_t n = inflater_->produce(into, count);
    bytes_out_ += n;
    return n;
  }
  std::size_t done = 0;
  while (done < count && !ended_) {
    if (!holding_) {
      std::unique_lock<std::mutex> lock(mutex_);
      filled_.wait(lock, [this] { return filled_count_ > 0; });
      --filled_count_;
      holding_ = true;
      taken_ = 0;
    }
    const Block& block = blocks_[take_at_];
    // A request may span blocks: for 300000 bytes with taken_ at 1000000 of 1048576, this turn
    // copies 48576 and the next block supplies the other 251424.
    const std::size_t n = std::min(count - done, block.size - taken_);
    std::memcpy(into + done, block.bytes.get() + taken_, n);
    done += n;
    taken_ += n;
    if (taken_ == block.size) {
      if (block.last) {
        // Makes later calls return 0 at once instead of waiting for a block that the finished
        // thread will not fill.
        ended_ = true;
        break;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        holding_ = false;
      }
      take_at_ = (take_at_ + 1) % kBlocks;
      emptied_.notify_one();
    }
  }
  bytes_out_ += done;
  return done;
}

// Read only once read() has returned 0, when the thread has ended its work.
bool GzipBytes::failed() const {
  const Inflater::State state = inflater_->state;
  return state != Inflater::State::kGoing && state != Inflater::State::kEnd;
}

std::string GzipBytes::damage() const {
  switch (inflater_->state) {
    case Inflater::State::kDamaged:
      return "damaged (found at compressed byte " + std::to_string(inflater_->consumed) + ")";
    case Inflater::State::kTruncated:
      return "cut short (it ends at compressed byte " + std::to_string(inflater_->consumed) +
             ", within its data)";
    case Inflater::State::kReadError:
      return "cannot be read";
    default:
      return {};
  }
}

}  // namespace kdk
