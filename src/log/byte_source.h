// Where a scan's bytes come from: a file as it stands, or another source
// (kdk-report gives a decompressed one) behind the same small interface, so
// that the reader and the scan never know which.
#pragma once

#include <cstddef>
#include <cstdio>

namespace kdk {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `count` bytes into `into` and returns how many; 0 only at
  // the end of the bytes or on a read error (then failed() is true).
  virtual std::size_t read(char* into, std::size_t count) = 0;
  virtual bool failed() const = 0;
};

// The bytes of an open file, which stays owned by the caller, from where it
// stands.
class FileBytes final : public ByteSource {
 public:
  explicit FileBytes(std::FILE* file) : file_(file) {}
  std::size_t read(char* into, std::size_t count) override {
    return std::fread(into, 1, count, file_);
  }
  bool failed() const override { return std::ferror(file_) != 0; }

 private:
  std::FILE* file_;
};

}  // namespace kdk
