// Compressed logs for kdk-report: gzip data (one member, or several one
// after the other as `cat a.gz b.gz` makes) decompressed into the bytes a
// scan reads. A library of its own, beside the log layer, so that only
// kdk-report links zlib; kdk-usage reads its log as it stands.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "log/byte_source.h"

namespace kdk {

// True when `first_bytes` begin as gzip data does (1F 8B), whatever the
// file's name.
bool starts_as_gzip(std::string_view first_bytes);

class GzipBytes final : public ByteSource {
 public:
  // kThreadOfItsOwn decompresses ahead on a second thread, through a ring of
  // a few blocks, while the scan works on the bytes before.
  enum class Inflate { kOnReadersThread, kThreadOfItsOwn };

  // Decompresses `file`, which stays owned by the caller, from where it
  // stands. `compressed_read`, when given, is raised by the compressed bytes
  // read (a progress line counts those). Falls back to kOnReadersThread when
  // no thread can be started.
  GzipBytes(std::FILE* file, Inflate where, std::atomic<std::uint64_t>* compressed_read = nullptr);
  ~GzipBytes() override;
  GzipBytes(const GzipBytes&) = delete;
  GzipBytes& operator=(const GzipBytes&) = delete;

  std::size_t read(char* into, std::size_t count) override;
  // True after the last read when the data is damaged or ends before its
  // end, or the file could not be read.
  bool failed() const override;
  // After the last read: why the bytes ended early ("damaged (found at
  // compressed byte N)", "cut short (...)", "cannot be read"), or empty.
  std::string damage() const;
  // Decompressed bytes handed out so far.
  std::uint64_t bytes_out() const { return bytes_out_; }

 private:
  struct Inflater;
  struct Block;
  void inflate_ahead();

  std::unique_ptr<Inflater> inflater_;
  std::uint64_t bytes_out_ = 0;

  // The thread of its own; the ring's blocks go from it to read() and back.
  bool threaded_ = false;
  static constexpr std::size_t kBlocks = 4;
  std::unique_ptr<Block[]> blocks_;
  std::size_t take_at_ = 0;  // read()'s block
  std::size_t taken_ = 0;    // bytes of it read() has handed out
  bool holding_ = false;     // read() works on block take_at_
  bool ended_ = false;       // read() has reached the last block's end
  std::mutex mutex_;
  std::condition_variable filled_;
  std::condition_variable emptied_;
  std::size_t filled_count_ = 0;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace kdk
